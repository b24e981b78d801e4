// The browser engine's cases once more on a real X server (an Xvfb of the test's own, no window manager): the
// engine test program runs under it with the window system's own platform.
#include <gtest/gtest.h>

#include "KvTestSupport.h"

namespace {

std::string SelfFolder()
{
    const std::string self = kvtest::SelfPath();
    return self.substr(0, self.rfind('/'));
}

TEST(Xvfb, TheBrowserUnderARealXServer)
{
    kvtest::XvfbServer server({"1024x768x24"});
    ASSERT_TRUE(server.Running());
    const std::string log = kvtest::BinaryDir() + "/test-output/browser-xvfb.log";
    kvtest::ChildProcess child({SelfFolder() + "/controls_browser_engine_test"},
                               {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", server.Display()}}, log);
    EXPECT_EQ(child.Wait(), 0) << "see " << log;
}

} // namespace
