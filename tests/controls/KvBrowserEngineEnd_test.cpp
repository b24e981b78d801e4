// How a program with the browser engine ends: the engine's compositor, its I/O threads and the service of its pool
// stop while the application is deleted, before the exit handlers free the libraries' static objects that they use.
// (The pool's idle workers are left to the process's end by the engine itself.)
// The case runs this program again for a page load and reads which threads were still there when the first exit
// handler ran.
#include <gtest/gtest.h>

#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>

#include "KvControlsTest.h"
#include "KvSkinWebBrowser.h"

namespace {

const char* const kThreadsFile = "KV_THREADS_AT_EXIT";

// The names of this process's threads, one per line.
std::string ThreadNames()
{
    std::string names;
    if (DIR* tasks = opendir("/proc/self/task")) {
        while (const dirent* task = readdir(tasks)) {
            if (task->d_name[0] == '.')
                continue;
            std::ifstream comm(std::string("/proc/self/task/") + task->d_name + "/comm");
            std::string name;
            std::getline(comm, name);
            names += name + "\n";
        }
        closedir(tasks);
    }
    return names;
}

void WriteThreadsAtExit()
{
    std::ofstream(std::getenv(kThreadsFile)) << ThreadNames();
}

// Run only by the case below, in its own process.
TEST(BrowserEngineEnd, DISABLED_LoadAPageAndRecordTheThreadsAtExit)
{
    ASSERT_NE(std::getenv(kThreadsFile), nullptr);
    kvtest::TempDir folder;
    kvtest::WriteFile(folder.File("page.htm"), "<html><body><p>page</p></body></html>");
    auto form = kvtest::MakeForm(Bounds(0, 0, 300, 200));
    auto* view = new TKvWebBrowser(form.get());
    view->SetParent(form.get());
    view->SetBounds(0, 0, 300, 200);
    form->Show();
    view->Navigate(QString::fromStdString(folder.File("page.htm")));
    ASSERT_TRUE(kvtest::WaitFor([&] { return view->Browser()->ReadyState() == READYSTATE_COMPLETE; }));
    // Handlers run in the reverse order of their registration: this one before those of the libraries.
    std::atexit(WriteThreadsAtExit);
}

TEST(BrowserEngineEnd, ThePageThreadsHaveStoppedWhenTheExitHandlersRun)
{
    kvtest::TempDir folder;
    const std::string threads = folder.File("threads.txt");
    kvtest::ChildProcess child({kvtest::SelfPath(), "--gtest_also_run_disabled_tests",
                                "--gtest_filter=BrowserEngineEnd.DISABLED_LoadAPageAndRecordTheThreadsAtExit"},
                               {{kThreadsFile, threads}}, folder.File("child.log"));
    ASSERT_EQ(child.Wait(), 0) << kvtest::ReadFile(folder.File("child.log"));
    const std::string names = kvtest::ReadFile(threads);
    ASSERT_FALSE(names.empty()) << kvtest::ReadFile(folder.File("child.log"));
    // Named as the engine names them: Chrome_IOThread, Chrome_InProcGpuThread, VizCompositorThread, ...
    for (const char* engine : {"Chrome_", "VizCompositor", "CompositorTile", "ThreadPoolServi"})
        EXPECT_EQ(names.find(engine), std::string::npos) << engine << " still runs at exit; threads:\n" << names;
}

} // namespace
