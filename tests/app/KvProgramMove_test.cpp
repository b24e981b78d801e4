// The whole program on an X display of the test's own, without a window manager and with one (openbox): a click
// whose press and release come together (xdotool's click, as a touchpad's tap) on the main window's title strip or on
// a page's title strip leaves the window where it is, and the mouse is the program's again at once: a tool bar
// button under it lights up. A window manager that got the move and never heard of the release would carry the
// window with the mouse until the next click. Screenshots of the steps are kept under the build's test-output folder.
#include <QImage>

#include "KvProgramOnXvfb.h"
#include "KvTestSupport.h"
#include "KvXdo.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using kvtest::program::kMain;

// Where things are, in the main window's own coordinates.
namespace at {
// The title strip, between the caption and the system buttons; the outlook's "人脉", which opens the contacts page,
// and that page's title strip; the tool bar's first button and a place of the status bar.
const QPoint kWindowTitle(400, 14), kContacts(61, 150), kPageTitle(300, 110);
const QRect kFirstToolButton(6, 50, 44, 44);
const QPoint kStatusBar(360, 558);
} // namespace at

struct StripCase {
    const char* name;
    bool page;
    QPoint at;
};

class QuillmateMove : public kvtest::ProgramOnDesktop {
protected:
    QuillmateMove() : ProgramOnDesktop("quillmate-move-") {}

    QImage ToolButton(const std::string& main, const std::string& name)
    {
        return Region(main, at::kFirstToolButton, name);
    }
    // Puts the mouse on the first tool bar button and waits until it shows the look given (or any other than
    // Idle's): the program has the mouse.
    bool ToolButtonLooks(const std::string& main, const QImage& look, const std::string& name)
    {
        const kvtest::XWindowGeometry g = x.Geometry(main);
        const QPoint on = at::kFirstToolButton.center();
        int step = 0;
        return kvtest::WaitUntil([&] {
            x.MoveMouse(g.x + on.x() + step++ % 2, g.y + on.y());
            return ToolButton(main, name) == look;
        });
    }
};

TEST_P(QuillmateMove, ATapOnATitleStripLeavesTheWindowWhereItIs)
{
    ASSERT_NO_FATAL_FAILURE(SignInPastTheTip());
    const std::string main = Window(kMain);
    const QImage bar = Shot("00-before-the-page");
    ClickIn(kMain, at::kContacts);
    ASSERT_TRUE(kvtest::WaitUntil([&] { return Shot("01-contacts-page") != bar; })) << Log();

    // The button's look under the mouse and away from it.
    ClickIn(kMain, at::kStatusBar.x(), at::kStatusBar.y());
    const kvtest::XWindowGeometry start = x.Geometry(main);
    const QImage idle = ToolButton(main, "02-button-idle");
    QImage lit;
    ASSERT_TRUE(kvtest::WaitUntil([&] {
        x.MoveMouse(start.x + at::kFirstToolButton.center().x(), start.y + at::kFirstToolButton.center().y());
        lit = ToolButton(main, "03-button-lit");
        return lit != idle;
    })) << "the tool bar button does not light up under the mouse";

    const StripCase strips[] = {{"window", false, at::kWindowTitle}, {"page", true, at::kPageTitle}};
    for (const StripCase& strip : strips) {
        x.Click(start.x + strip.at.x(), start.y + strip.at.y());
        EXPECT_TRUE(ToolButtonLooks(main, lit, std::string("04-after-a-tap-on-the-") + strip.name + "-title"))
            << "after a tap on the " << strip.name << "'s title the program has not the mouse: the window follows it";
        EXPECT_TRUE(kvtest::WaitUntil([&] {
            const kvtest::XWindowGeometry g = x.Geometry(main);
            return g.x == start.x && g.y == start.y;
        })) << "the tap on the " << strip.name << "'s title moved the window";
        Shot(std::string("05-after-the-") + strip.name + "-title");
    }
    x.Raise(main);
    ClickIn(kMain, 368, 71); // "退出"
    EXPECT_EQ(program->Wait(), 0) << Log();
}

INSTANTIATE_TEST_SUITE_P(Desktops, QuillmateMove, kvtest::Desktops(), kvtest::DesktopName);

} // namespace
