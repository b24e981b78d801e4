#pragma once
// The parent's side of cases that need a real X server: they run as a child of the same test program under an Xvfb
// of their own (with openbox where the window manager matters), and the parent's case fails when one failed there.

#include <gtest/gtest.h>

#include <QGuiApplication>

#include "KvTestSupport.h"

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kvtest {

// Runs the cases Filter as the child, its output in test-output/<LogName>.log, on the screens given, after Prepare
// (the screens' work areas, say). In the child itself it skips: the child runs the cases.
inline void RunUnderItsOwnXvfb(const std::string& filter, const std::string& logName, bool windowManager = false,
                               const std::vector<std::string>& screens = {"1024x768x24"},
                               const std::function<bool(XvfbServer&)>& prepare = {})
{
    if (InXvfbChild())
        GTEST_SKIP() << "the child runs the cases";
    XvfbServer server(screens);
    ASSERT_TRUE(server.Running());
    if (prepare) {
        ASSERT_TRUE(prepare(server));
    }
    std::unique_ptr<WindowManager> manager;
    if (windowManager) {
        manager = std::make_unique<WindowManager>(server);
        ASSERT_TRUE(manager->Running());
    }
    const std::string log = BinaryDir() + "/test-output/" + logName + ".log";
    EXPECT_EQ(RunCasesUnderXvfb(server, filter, log), 0) << "see " << log;
    EXPECT_TRUE(FileExists(log)) << "the child's output";
}

// The desktops a test runs on: the test's X server alone, and with a window manager.
struct Desktop {
    const char* name;
    bool windowManager;
};
inline auto Desktops() { return ::testing::Values(Desktop{"NoWindowManager", false}, Desktop{"Openbox", true}); }
inline std::string DesktopName(const ::testing::TestParamInfo<Desktop>& info) { return info.param.name; }

// RunUnderItsOwnXvfb on the desktop, the log named LogPrefix + the desktop's name; the child finds that name in
// DesktopOfTheRun (for the names of its screenshots).
inline void RunOnDesktop(const Desktop& desktop, const std::string& filter, const std::string& logPrefix)
{
    setenv("KV_XVFB_DESKTOP", desktop.name, 1);
    struct Unset {
        ~Unset() { unsetenv("KV_XVFB_DESKTOP"); }
    } unset;
    RunUnderItsOwnXvfb(filter, logPrefix + desktop.name, desktop.windowManager);
}
inline std::string DesktopOfTheRun()
{
    const char* desktop = std::getenv("KV_XVFB_DESKTOP");
    return desktop ? desktop : "xvfb";
}

} // namespace kvtest

// The first line of a child case's SetUp: outside the child the case is skipped (its parent's case runs it under the
// Xvfb), and in the child it stops unless the application is on that X server. A macro, so that the skip and the
// failed check end the SetUp they stand in, not a helper around them.
#define KV_ONLY_IN_XVFB_CHILD()                                                                                    \
    do {                                                                                                           \
        if (!::kvtest::InXvfbChild())                                                                              \
            GTEST_SKIP() << "runs under the test's own Xvfb";                                                      \
        ASSERT_EQ(QGuiApplication::platformName(), "xcb");                                                         \
    } while (false)
