// The browser engine's cases once more on a real X server (an Xvfb of the test's own, no window manager): this
// program runs them again under it with the window system's own platform.
#include <gtest/gtest.h>

#include "KvXvfbCases.h"

namespace {

TEST(ControlsXvfb, TheBrowserUnderARealXServer)
{
    kvtest::RunUnderItsOwnXvfb("EditorEngine.*:MailViewEngine.*", "browser-xvfb");
}

} // namespace
