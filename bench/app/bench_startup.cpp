// From the start of the program's process to its password prompt on the screen, on an X display of the bench's
// own, from a fresh program folder.
#include "KvTestSupport.h"
#include "KvXdo.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <memory>

namespace fs = std::filesystem;

namespace {

void BM_StartToPasswordPrompt(benchmark::State& state)
{
    kvtest::XvfbServer xvfb({"1024x768x24"});
    if (!xvfb.Running()) {
        state.SkipWithError("no X server");
        return;
    }
    kvtest::XDisplay x(xvfb.Display());
    kvtest::TempDir dir;
    for (const char* name : {"KvQuillmate", "libGlyphkey.so", "libKvDbEngine.so", "KvUseData.DB", "Quillmate.chm"})
        fs::copy_file(kvtest::ProgramDir() + "/" + name, dir.File(name));
    // The browser engine's module, which the prompt does not load (programs built before it was one have none).
    if (fs::exists(kvtest::ProgramDir() + "/libKvWebEngine.so"))
        fs::copy_file(kvtest::ProgramDir() + "/libKvWebEngine.so", dir.File("libKvWebEngine.so"));
    for (auto _ : state) {
        auto program = std::make_unique<kvtest::ChildProcess>(
            std::vector<std::string>{dir.File("KvQuillmate")},
            std::map<std::string, std::string>{{"DISPLAY", xvfb.Display()}, {"QT_QPA_PLATFORM", "xcb"}}, "/dev/null");
        const bool shown = !x.WaitForWindow("初始密码").empty();
        state.PauseTiming();
        program.reset(); // killed at the prompt
        fs::remove(dir.File("Config.Data"));
        state.ResumeTiming();
        if (!shown) {
            state.SkipWithError("the prompt did not show");
            return;
        }
    }
}
BENCHMARK(BM_StartToPasswordPrompt)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
