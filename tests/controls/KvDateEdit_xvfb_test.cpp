// The date edit's drop-down on a real X server of 1920 x 1080 without a window manager (the test's own Xvfb) whose
// work area leaves 40 pixels for a task bar at the bottom: near the right edge the calendar ends at the edge, near
// the bottom of the work area it opens above the field, as the combo box's list does. The test starts its Xvfb and
// runs the cases of this program again under it.
#include <gtest/gtest.h>

#include "KvControlsTest.h"

#include "KvSkinCalendar.h"

namespace {

TEST(ControlsXvfb, TheDropDownUnderARealXServer)
{
    if (kvtest::InXvfbChild())
        GTEST_SKIP() << "the child runs the cases";
    kvtest::XvfbServer server({"1920x1080x24"});
    ASSERT_TRUE(server.Running());
    ASSERT_TRUE(server.SetWorkArea(0, 0, 0, 1920, 1040));
    const std::string log = kvtest::BinaryDir() + "/test-output/dateedit-xvfb.log";
    EXPECT_EQ(kvtest::RunCasesUnderXvfb(server, "XvfbChildDateEdit.*", log), 0) << "see " << log;
}

// A date edit of 100 x 22 alone on a form without a frame, placed by the bottom-left corner of the field.
class XvfbChildDateEdit : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!kvtest::InXvfbChild())
            GTEST_SKIP() << "runs under the test's own Xvfb";
        ASSERT_EQ(QGuiApplication::platformName(), "xcb");
        ASSERT_EQ(Screen->DesktopRect(), Rect(0, 0, 1920, 1080));
        ASSERT_EQ(Screen->WorkAreaRect(), Rect(0, 0, 1920, 1040));
        kv::FormatSettings = kv::TFormatSettings::ChineseDefaults();
    }
    void TearDown() override { form.reset(); }

    // Shows the field with its bottom-left corner at the point and drops the calendar with a click on the button.
    TPoint DropAt(int left, int bottom)
    {
        form = kvtest::MakeForm(Bounds(left, bottom - 22, 100, 22));
        edit = new TKvDateEdit(form.get());
        edit->SetParent(form.get());
        form->Show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form->windowHandle(), kvtest::WaitLimitMs()));
        EXPECT_TRUE(kvtest::WaitFor(
            [this] { return form->windowHandle()->geometry().topLeft() == form->BoundsRect().TopLeft(); }));
        const TRect button = edit->ButtonRect();
        const TPoint at((button.Left + button.Right) / 2, (button.Top + button.Bottom) / 2);
        kvtest::MouseMove(edit, at);
        kvtest::MouseClick(edit, at);
        TKvSkinCalendar* calendar = edit->Calendar();
        EXPECT_TRUE(calendar->Visible());
        EXPECT_TRUE(kvtest::WaitFor(
            [calendar] { return calendar->windowHandle() && calendar->windowHandle()->isExposed(); }));
        EXPECT_TRUE(kvtest::WaitFor(
            [calendar] { return calendar->windowHandle()->geometry().topLeft() == calendar->BoundsRect().TopLeft(); }));
        return calendar->windowHandle()->geometry().topLeft();
    }

    std::unique_ptr<TForm> form;
    TKvDateEdit* edit = nullptr;
};

TEST_F(XvfbChildDateEdit, BelowTheFieldWhereThereIsRoom)
{
    EXPECT_EQ(DropAt(300, 500), TPoint(300, 500));
}

TEST_F(XvfbChildDateEdit, NearTheRightEdgeTheCalendarEndsAtTheEdge)
{
    EXPECT_EQ(DropAt(1800, 500), TPoint(1620, 500));
}

TEST_F(XvfbChildDateEdit, NearTheBottomTheCalendarOpensAboveTheField)
{
    EXPECT_EQ(DropAt(100, 900), TPoint(100, 618));
}

// Room down to the desktop's bottom, but the task bar's strip is no room: the work area's bottom counts.
TEST_F(XvfbChildDateEdit, ATaskBarAtTheBottomIsNoRoomForTheCalendar)
{
    const int height = 260; // the calendar's
    EXPECT_EQ(DropAt(300, 1080 - height), TPoint(300, 1080 - height - 22 - height));
}

} // namespace
