// The browser engine's cases once more on a real X server (an Xvfb of the test's own, no window manager): this
// program runs them again under it with the window system's own platform.
#include <gtest/gtest.h>

#include "KvTestSupport.h"

namespace {

TEST(ControlsXvfb, TheBrowserUnderARealXServer)
{
    if (kvtest::InXvfbChild())
        GTEST_SKIP() << "the child runs the cases";
    kvtest::XvfbServer server({"1024x768x24"});
    ASSERT_TRUE(server.Running());
    const std::string log = kvtest::BinaryDir() + "/test-output/browser-xvfb.log";
    EXPECT_EQ(kvtest::RunCasesUnderXvfb(server, "EditorEngine.*:MailViewEngine.*", log), 0) << "see " << log;
    EXPECT_TRUE(kvtest::FileExists(log)) << "the child's output";
}

} // namespace
