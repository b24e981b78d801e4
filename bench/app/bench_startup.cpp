// From the start of the program's process to its password prompt on the screen, on an X display of the bench's
// own: a warm start (a program folder started before, its files in the page cache) and the first start of a fresh
// program folder with the program's own files and every file it maps (libraries, plugins, fonts, translations) put
// out of the page cache first. Dropping the pages takes no rights (posix_fadvise after a sync), but the system
// keeps the pages another process maps; the counters say how much of those files stayed cached.
#include "KvTestSupport.h"
#include "KvXdo.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

const char* const kProgramFiles[] = {"KvQuillmate", "libGlyphkey.so", "libKvDbEngine.so", "KvUseData.DB",
                                     "Quillmate.chm"};

// A program folder as the build lays it out, copied into a folder of the bench's own.
void CopyProgramFolder(const kvtest::TempDir& dir)
{
    for (const char* name : kProgramFiles) fs::copy_file(kvtest::ProgramDir() + "/" + name, dir.File(name));
    // The browser engine's module, which the prompt does not load (programs built before it was one have none).
    if (fs::exists(kvtest::ProgramDir() + "/libKvWebEngine.so"))
        fs::copy_file(kvtest::ProgramDir() + "/libKvWebEngine.so", dir.File("libKvWebEngine.so"));
}

std::unique_ptr<kvtest::ChildProcess> StartProgram(const kvtest::TempDir& dir, const kvtest::XvfbServer& xvfb)
{
    return std::make_unique<kvtest::ChildProcess>(
        std::vector<std::string>{dir.File("KvQuillmate")},
        std::map<std::string, std::string>{{"DISPLAY", xvfb.Display()}, {"QT_QPA_PLATFORM", "xcb"}}, "/dev/null");
}

// The files a running process maps, from /proc/<pid>/maps.
std::set<std::string> MappedFiles(int pid)
{
    std::set<std::string> files;
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    for (std::string line; std::getline(maps, line);) {
        const std::size_t path = line.find('/');
        if (path == std::string::npos || line.find(" (deleted)") != std::string::npos) continue;
        std::error_code ec;
        if (fs::is_regular_file(line.substr(path), ec)) files.insert(line.substr(path));
    }
    return files;
}

struct TCachedPages {
    std::size_t cached = 0;
    std::size_t total = 0;
};

// The file's pages in the page cache now.
TCachedPages CachedPages(const std::string& path)
{
    TCachedPages pages;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return pages;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_size > 0) {
        const std::size_t pageSize = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
        const std::size_t length = static_cast<std::size_t>(st.st_size);
        void* mapping = ::mmap(nullptr, length, PROT_READ, MAP_SHARED, fd, 0);
        if (mapping != MAP_FAILED) {
            std::vector<unsigned char> resident((length + pageSize - 1) / pageSize);
            if (::mincore(mapping, length, resident.data()) == 0) {
                pages.total = resident.size();
                for (unsigned char r : resident) pages.cached += r & 1;
            }
            ::munmap(mapping, length);
        }
    }
    ::close(fd);
    return pages;
}

// Asks the system to drop the file's clean pages from the page cache; pages another process maps stay.
void DropFromCache(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

void BM_StartToPasswordPrompt(benchmark::State& state)
{
    kvtest::XvfbServer xvfb({"1024x768x24"});
    if (!xvfb.Running()) {
        state.SkipWithError("no X server");
        return;
    }
    kvtest::XDisplay x(xvfb.Display());
    kvtest::TempDir dir;
    CopyProgramFolder(dir);
    for (auto _ : state) {
        auto program = StartProgram(dir, xvfb);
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

// Each iteration starts a program folder copied just before, once its files and every file the program mapped at a
// start before are out of the page cache as far as the system lets them go. cached_% is the share of those files'
// pages still cached when the program starts; files counts them.
void BM_FirstStartOfAFreshProgramFolder(benchmark::State& state)
{
    kvtest::XvfbServer xvfb({"1024x768x24"});
    if (!xvfb.Running()) {
        state.SkipWithError("no X server");
        return;
    }
    kvtest::XDisplay x(xvfb.Display());
    // What the program maps besides its own folder: read off one start at its prompt.
    std::set<std::string> mapped;
    {
        kvtest::TempDir dir;
        CopyProgramFolder(dir);
        auto program = StartProgram(dir, xvfb);
        if (x.WaitForWindow("初始密码").empty()) {
            state.SkipWithError("the prompt did not show");
            return;
        }
        for (const std::string& file : MappedFiles(program->Pid()))
            if (file.rfind(dir.Path() + "/", 0) != 0) mapped.insert(file);
    }
    double cachedShare = 0;
    std::size_t files = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto dir = std::make_unique<kvtest::TempDir>();
        CopyProgramFolder(*dir);
        std::vector<std::string> cold(mapped.begin(), mapped.end());
        for (const auto& entry : fs::directory_iterator(dir->Path())) cold.push_back(entry.path().string());
        ::sync();  // only clean pages can be dropped
        TCachedPages pages;
        for (const std::string& file : cold) {
            DropFromCache(file);
            const TCachedPages left = CachedPages(file);
            pages.cached += left.cached;
            pages.total += left.total;
        }
        cachedShare = pages.total ? 100.0 * static_cast<double>(pages.cached) / static_cast<double>(pages.total) : 0;
        files = cold.size();
        state.ResumeTiming();
        auto program = StartProgram(*dir, xvfb);
        const bool shown = !x.WaitForWindow("初始密码").empty();
        state.PauseTiming();
        program.reset(); // killed at the prompt
        dir.reset();
        state.ResumeTiming();
        if (!shown) {
            state.SkipWithError("the prompt did not show");
            return;
        }
    }
    state.counters["files"] = static_cast<double>(files);
    state.counters["cached_%"] = cachedShare;
}
BENCHMARK(BM_FirstStartOfAFreshProgramFolder)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
