// The date edit's drop-down on a real X server of 1920 x 1080 without a window manager (the test's own Xvfb) whose
// work area leaves 40 pixels for a task bar at the bottom: near the right edge the calendar ends at the edge, near
// the bottom of the work area it opens above the field, as the combo box's list does; once the calendar closed, the
// keys the X server sends go to the field's text. The test starts its Xvfb and runs the cases of this program again
// under it.
#include <gtest/gtest.h>

#include <cstdlib>

#include "KvControlsTest.h"
#include "KvXvfbCases.h"
#include "KvXdo.h"

#include "KvSkinCalendar.h"

namespace {

TEST(ControlsXvfb, TheDropDownUnderARealXServer)
{
    kvtest::RunUnderItsOwnXvfb("XvfbChildDateEdit.*:*/XvfbChildDateEditKeys.*", "dateedit-xvfb", false,
                               {"1920x1080x24"},
                               [](kvtest::XvfbServer& server) { return server.SetWorkArea(0, 0, 0, 1920, 1040); });
}

// A date edit of 100 x 22 alone on a form without a frame, placed by the bottom-left corner of the field.
class XvfbChildDateEdit : public ::testing::Test {
protected:
    void SetUp() override
    {
        KV_ONLY_IN_XVFB_CHILD();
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

// The keys of the X server (xdotool), after the calendar was dropped and closed with the X server's mouse and keys.
struct ClosingCase {
    const char* name;
    bool pickDay; // a click on the 20th, else Esc
    const char* keys;
    const char* typed;
    const char* shown;
};
void PrintTo(const ClosingCase& c, std::ostream* os) { *os << c.name; }

class XvfbChildDateEditKeys : public XvfbChildDateEdit, public ::testing::WithParamInterface<ClosingCase> {
protected:
    kvtest::XDisplay x{std::getenv("DISPLAY") ? std::getenv("DISPLAY") : ""};
};

TEST_P(XvfbChildDateEditKeys, AfterTheCalendarTheKeysGoToTheText)
{
    const ClosingCase& c = GetParam();
    form = kvtest::MakeForm(Bounds(300, 300, 300, 100));
    edit = new TKvDateEdit(form.get());
    edit->SetBounds(20, 20, 120, 22);
    edit->SetParent(form.get());
    edit->SetDate(KvCalendarUse::EncodeDate(2024, 2, 10));
    form->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form->windowHandle(), kvtest::WaitLimitMs()));
    // Away from where the case before left the pointer: xdotool waits in vain for a move to where it already is.
    x.MoveMouse(1900, 1000);
    const TRect button = edit->ButtonRect();
    const TPoint at =
        edit->ClientToScreen(TPoint((button.Left + button.Right) / 2, (button.Top + button.Bottom) / 2));
    x.Click(at.x(), at.y());
    TKvSkinCalendar* calendar = edit->Calendar();
    ASSERT_TRUE(kvtest::WaitFor([calendar] {
        return calendar->Visible() && calendar->windowHandle() && calendar->windowHandle()->isExposed();
    }));
    ASSERT_TRUE(kvtest::WaitFor(
        [calendar] { return calendar->windowHandle()->geometry().topLeft() == calendar->BoundsRect().TopLeft(); }));
    if (c.pickDay) {
        TPoint day;
        for (int row = 1; row <= 6; ++row)
            for (int column = 0; column < 7; ++column)
                if (calendar->Cell(row, column).Day == 20) {
                    const TRect r = calendar->CellRect(row, column);
                    day = calendar->ClientToScreen(TPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
                }
        x.Click(day.x(), day.y());
    } else {
        x.Key("Escape");
    }
    ASSERT_TRUE(kvtest::WaitFor([calendar] { return !calendar->Visible(); }));
    x.Key(c.keys);
    x.Type(c.typed);
    const QString shown = QString::fromLatin1(c.shown);
    EXPECT_TRUE(kvtest::WaitFor([this, shown] { return edit->Edit()->EditText() == shown; }))
        << edit->Edit()->EditText().toStdString();
    EXPECT_TRUE(edit->Edit()->Focused());
}

const ClosingCase kClosings[] = {
    {"EscThenADateFromHome", false, "Home", "19850228", "1985-02-28"},
    {"EscThenTheDayFromTheEnd", false, "End Left Left", "15", "2024-02-15"},
    {"PickedDayThenADateFromHome", true, "Home", "19850228", "1985-02-28"},
    {"PickedDayThenTheMonthPastTheYear", true, "Home Right Right Right Right Right", "03", "2024-03-20"},
};

INSTANTIATE_TEST_SUITE_P(Closings, XvfbChildDateEditKeys, ::testing::ValuesIn(kClosings),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
