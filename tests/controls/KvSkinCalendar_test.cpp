// The month calendar: its layout, the month's grid, the footer and title lines, navigation, picking and dragging
// with the window system's own mouse events, the keys, the pop-up mode, reminders and the day hint.
#include <gtest/gtest.h>

#include "KvControlsTest.h"

#include "KvSkinCalendar.h"

namespace {

// Encodes a day through the calendar's own encoder, so an expected date compares exactly with what
// Date() returns; the drag test relies on that exact equality.
kv::TDateTime Day(int y, int m, int d) { return KvCalendarUse::EncodeDate(y, m, d); }

// Formats a date as "yyyy-mm-dd", so failures print readable dates and the recorded changes
// compare as plain strings.
QString Ymd(kv::TDateTime value) { return kv::FormatDateTime(QStringLiteral("yyyy-mm-dd"), value); }

// Integer midpoint, truncated toward zero: Rect(5, 235, 45, 254) gives (25, 244).
TPoint Center(const TRect& r) { return TPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2); }

// A calendar of 300 x 260 on a form, outside pop-up mode, on 2024-02-10; the format settings pinned.
class SkinCalendar : public ::testing::Test {
protected:
    // Builds the calendar on its form and parks the pointer, so each test starts from a known
    // date, format and hover state.
    void SetUp() override
    {
        // The format settings are pinned before anything is built, so the footer and title strings
        // the tests expect do not depend on the machine's locale.
        kv::FormatSettings = kv::TFormatSettings::ChineseDefaults();
        form = kvtest::MakeForm(Bounds(60, 60, 420, 400));
        calendar = new TKvSkinCalendar(form.get());
        calendar->SetParent(form.get());
        calendar->SetDate(Day(2024, 2, 10));
        // The handler is installed after SetDate, so the setup date never enters the list; each
        // later change appends the date as it stands after that change.
        calendar->OnChange = [this](TObject*) { changes.push_back(Ymd(calendar->Date())); };
        calendar->Show();
        kvtest::WindowOf(calendar);
        // (410, 390) lies on the form outside the calendar's 300 x 260 area, so no cell starts hot
        // and the day hint starts empty.
        kvtest::MouseMove(form.get(), TPoint(410, 390));
        kvtest::Pump(5);
    }
    // Resetting the form also destroys the calendar it owns; the pump lets queued events run
    // before the next test builds its own form.
    void TearDown() override
    {
        form.reset();
        kvtest::Pump(5);
    }

    // The cell of a day of the month shown.
    TPoint CellOf(int day) const
    {
        // Scans rows 1 to 6 only, because row 0 holds the weekday headings. Days of other months
        // carry -1, so a day number is unique within the grid. If the day is not shown, the result
        // is (0, 0), which lies in the title area.
        for (int row = 1; row <= 6; ++row)
            for (int column = 0; column < 7; ++column)
                if (calendar->Cell(row, column).Day == day)
                    return Center(calendar->CellRect(row, column));
        return {};
    }

    // Owns the calendar; the calendar pointer below is not deleted by the fixture.
    std::unique_ptr<TForm> form;
    TKvSkinCalendar* calendar = nullptr;
    // Dates in the order OnChange reported them, as formatted by Ymd.
    std::vector<QString> changes;
};

// The day area spans 296 pixels, cut into columns 42 wide: column 3 starts at 2 + 3 * 42 = 128.
// Row 0 is 20 tall and overlaps row 1 by one pixel (64). Rows 1 and 2 are 27 tall. The last column
// and the last row run past the area to 298 and 231 (44 wide, 32 tall). The right buttons mirror
// the left ones: 300 - 5 = 295.
TEST_F(SkinCalendar, At300By260ThePartsLieWhereTheLayoutPutsThem)
{
    EXPECT_EQ(calendar->DayArea(), Rect(2, 45, 298, 230));
    EXPECT_EQ(calendar->ButtonRect(cbPrevYear), Rect(5, 10, 29, 34));
    EXPECT_EQ(calendar->ButtonRect(cbPrevMonth), Rect(30, 10, 46, 34));
    EXPECT_EQ(calendar->ButtonRect(cbNextMonth), Rect(251, 10, 267, 34));
    EXPECT_EQ(calendar->ButtonRect(cbNextYear), Rect(271, 10, 295, 34));
    EXPECT_EQ(calendar->TodayRect(), Rect(5, 235, 45, 254));
    EXPECT_EQ(calendar->CellRect(0, 0), Rect(2, 45, 44, 65));
    EXPECT_EQ(calendar->CellRect(1, 0), Rect(2, 64, 44, 91));
    EXPECT_EQ(calendar->CellRect(2, 3), Rect(128, 91, 170, 118));
    EXPECT_EQ(calendar->CellRect(6, 6), Rect(254, 199, 298, 231));
}

// February 2015 has 28 days and starts in column 0, so the expected day is (row - 1) * 7 + column
// + 1. For example, row 2, column 6 gives 14, the current day. Rows 5 and 6 show only -1 cells.
TEST_F(SkinCalendar, February2015FillsTheFirstFourRowsExactly)
{
    calendar->SetDate(Day(2015, 2, 14));
    for (int row = 1; row <= 6; ++row)
        for (int column = 0; column < 7; ++column) {
            const int expected = row <= 4 ? (row - 1) * 7 + column + 1 : -1;
            EXPECT_EQ(calendar->Cell(row, column).Day, expected) << row << "," << column;
        }
    EXPECT_TRUE(calendar->Cell(2, 6).IsCurrent);
    // The last two cells of row 6 show the current day's sign and stem-branch year in their colours.
    EXPECT_EQ(calendar->CurrentCell()->Xz, QStringLiteral("宝瓶"));
    EXPECT_EQ(calendar->CurrentCell()->GzYear + calendar->CurrentCell()->Animal, QStringLiteral("乙未马"));
    // The same calendar is rendered before and after the two colour setters, so any pixel
    // difference comes from those setters alone.
    const QImage before = kvtest::RenderToPng(calendar, "calendar-2015-02");
    calendar->SetColorBackXz(clBlack);
    calendar->SetColorBackGzYear(clBlack);
    const QImage after = kvtest::RenderToPng(calendar, "calendar-2015-02-black");
    // Each of the two sign cells must change with its background colour.
    for (const TRect& r : {calendar->CellRect(6, 5), calendar->CellRect(6, 6)})
        EXPECT_NE(before.copy(r.ToQRect()), after.copy(r.ToQRect())) << r.Left;
    // A cell elsewhere in the bottom rows serves as the control: it must stay identical, proving
    // the setters reach no further.
    const TRect rest = calendar->CellRect(5, 0);
    EXPECT_EQ(before.copy(rest.ToQRect()), after.copy(rest.ToQRect()));
}

TEST_F(SkinCalendar, TheFooterReadsTheDateTheLunarDayAndTheWeekday)
{
    // The exact string depends on the pinned format settings: date, two spaces, lunar day, comma,
    // weekday, and two trailing spaces.
    EXPECT_EQ(calendar->FooterText(), QStringLiteral("2024-02-10  农历正月初一, 星期六  "));
}

TEST_F(SkinCalendar, AnEraDayShowsItsEraInTheFooter)
{
    calendar->SetDate(Day(1920, 5, 4));
    // ASSERT stops the test if the era name is not there, so the footer check below is only run on
    // an era day.
    ASSERT_TRUE(calendar->CurrentCell()->EraName.startsWith(QStringLiteral("[近、现代]中华民国  民国")));
    // On an era day the era name replaces the leading date and is followed by two spaces before
    // the lunar text.
    EXPECT_TRUE(calendar->FooterText().startsWith(calendar->CurrentCell()->EraName + QStringLiteral("  农历")));
}

// The lunar line describes the selected day: 2024-02-03 is still the twelfth month of 2023.
TEST_F(SkinCalendar, TheTitleLunarLineDescribesTheSelectedDay)
{
    // The lunar line is switched on first; the two dates below share the Gregorian month but fall
    // in different lunar years.
    calendar->SetShowCnTitleDate(true);
    calendar->SetDate(Day(2024, 2, 3));
    EXPECT_EQ(calendar->TitleLunarText(), QStringLiteral("农历：2023年腊月 干支：癸卯年乙丑月"));
    calendar->SetDate(Day(2024, 2, 10));
    EXPECT_EQ(calendar->TitleLunarText(), QStringLiteral("农历：2024年正月 干支：甲辰年丙寅月"));
    // The plain title still names the Gregorian year and month, zero-padded.
    EXPECT_EQ(calendar->TitleText(), QStringLiteral("2024年02月"));
}

TEST_F(SkinCalendar, TheTitleRepaintsWhenTheSelectedDayChanges)
{
    calendar->SetShowCnTitleDate(true);
    calendar->SetDate(Day(2024, 2, 3));
    const QImage before = kvtest::RenderToPng(calendar, "calendar-title-before");
    calendar->SetDate(Day(2024, 2, 10));
    const QImage after = kvtest::RenderToPng(calendar, "calendar-title-after");
    // Only the top 300 x 45 strip is compared; 45 is DayArea().Top, so the strip covers the title
    // alone.
    EXPECT_NE(before.copy(0, 0, 300, 45), after.copy(0, 0, 300, 45));
}

// ---- the title's lunar line

// What the title shows of its lunar line: the line drawn alone on the title's background (white below the title),
// and that background without it.
QImage LunarLineAlone(const TKvSkinCalendar& calendar, bool withText)
{
    // Builds the reference a test compares against: a white bitmap the calendar's size, with the
    // TabControl skin part stretched over the TitleH() rows of the title.
    TBitmap bitmap(calendar.Width(), calendar.Height());
    TCanvas& canvas = bitmap.Canvas();
    canvas.Brush = {clWhite, bsSolid};
    canvas.FillRect(Rect(0, 0, calendar.Width(), calendar.Height()));
    const TKvControlSkinManager& tab = *SkinManagers->GetSkinManager(QStringLiteral("TabControl"));
    tab.DrawPart(canvas, Rect(0, 4, 2, tab.GetHeight() - 1), Rect(0, 0, calendar.Width(), calendar.TitleH()));
    // With text, the lunar line is drawn with the calendar's own font and rectangle and a clear
    // brush. Without text, the result is the bare background, so the two images differ exactly at
    // the glyph pixels.
    if (withText) {
        canvas.Font = calendar.CnTitleFont();
        canvas.Brush.Style = bsClear;
        TRect r = calendar.TitleLunarRect();
        canvas.DrawText(calendar.TitleLunarText(), r, DT_SINGLELINE | DT_CENTER | DT_NOPREFIX);
    }
    // Converted to RGB32 so pixel() returns opaque values that compare with the rendered image.
    return bitmap.Image().convertToFormat(QImage::Format_RGB32);
}

bool Near(QRgb a, QRgb b)
{
    // Allows a difference of one per channel to absorb blending rounding; alpha is not compared.
    return std::abs(qRed(a) - qRed(b)) <= 1 && std::abs(qGreen(a) - qGreen(b)) <= 1 && std::abs(qBlue(a) - qBlue(b)) <= 1;
}

// The name is used both as the test name and in the saved image's file name.
struct TitleCase {
    const char* name;
    bool dateEdits; // the calendar a date edit drops down, else the month calendar alone
};

class CalendarTitleLine : public SkinCalendar, public ::testing::WithParamInterface<TitleCase> {};

// Every pixel of the lunar line's glyphs shows in the title as drawn alone (the weekday row and the frame round the
// days lie below its last glyph row).
TEST_P(CalendarTitleLine, TheLunarLineShowsWholeAboveTheWeekdayRow)
{
    TKvSkinCalendar* shown = calendar;
    // The date edit's drop-down calendar is not given SetShowCnTitleDate here, so this case
    // expects its lunar line without that call. The test waits for the window to be exposed before
    // rendering.
    if (GetParam().dateEdits) {
        auto* edit = new TKvDateEdit(form.get());
        edit->SetBounds(310, 10, 100, 22);
        edit->SetParent(form.get());
        edit->SetDate(Day(2024, 2, 4));
        edit->DropDown();
        shown = edit->Calendar();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(shown->windowHandle(), kvtest::WaitLimitMs()));
    } else {
        calendar->SetShowCnTitleDate(true);
    }
    const QImage image = kvtest::RenderToPng(shown, QStringLiteral("calendar-lunar-line-") + GetParam().name);
    const QImage alone = LunarLineAlone(*shown, true);
    const QImage background = LunarLineAlone(*shown, false);
    ASSERT_EQ(image.size(), alone.size());
    int glyphPixels = 0, lastGlyphRow = -1, wrong = 0;
    QPoint firstWrong;
    for (int y = 0; y < alone.height(); ++y)
        for (int x = 0; x < alone.width(); ++x) {
            // A pixel counts as a glyph pixel only where the text changed the reference.
            if (alone.pixel(x, y) == background.pixel(x, y))
                continue;
            const TPoint p(x, y);
            if (shown->ButtonRect(cbPrevMonth).Contains(p) || shown->ButtonRect(cbNextMonth).Contains(p))
                continue; // the month buttons' triangles are drawn over the title
            ++glyphPixels;
            lastGlyphRow = y;
            // The post-increment makes the comparison true only for the first mismatch, so
            // firstWrong keeps the earliest one while wrong counts them all.
            if (!Near(image.pixel(x, y), alone.pixel(x, y)) && wrong++ == 0)
                firstWrong = QPoint(x, y);
        }
    // More than 300 glyph pixels proves the line was drawn at all; a near-empty line would
    // otherwise pass trivially.
    EXPECT_GT(glyphPixels, 300);
    // For the lone calendar, DayArea().Top is 45, so glyphs may reach row 42 at most. Rows 43 and
    // below are left for the frame round the days.
    EXPECT_LT(lastGlyphRow, shown->DayArea().Top - 2) << "the frame round the days";
    EXPECT_EQ(wrong, 0) << "first at " << firstWrong.x() << "," << firstWrong.y() << " of " << glyphPixels;
}

INSTANTIATE_TEST_SUITE_P(Calendars, CalendarTitleLine,
                         ::testing::Values(TitleCase{"Alone", false}, TitleCase{"DateEdits", true}),
                         [](const ::testing::TestParamInfo<TitleCase>& info) { return std::string(info.param.name); });

struct NavigationCase {
    const char* name;
    TKvCalendarButton button;
    int y, m, d;
    const char* expected;
};

class CalendarNavigation : public SkinCalendar, public ::testing::WithParamInterface<NavigationCase> {};

TEST_P(CalendarNavigation, AClickOnAButtonMovesTheDate)
{
    // The start date is set before changes is cleared, so only the click's change is counted.
    const NavigationCase& c = GetParam();
    calendar->SetDate(Day(c.y, c.m, c.d));
    changes.clear();
    // Moving before clicking gives the button the hover state a real pointer would. Exactly one
    // change must result.
    const TPoint at = Center(calendar->ButtonRect(c.button));
    kvtest::MouseMove(calendar, at);
    kvtest::MouseClick(calendar, at);
    EXPECT_EQ(Ymd(calendar->Date()), QString::fromLatin1(c.expected));
    EXPECT_EQ(changes, std::vector<QString>{QString::fromLatin1(c.expected)});
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, CalendarNavigation,
    ::testing::Values(NavigationCase{"PreviousYearFromALeapDay", cbPrevYear, 2024, 2, 29, "2023-02-28"},
                      NavigationCase{"NextYearFromALeapDay", cbNextYear, 2024, 2, 29, "2025-02-28"},
                      NavigationCase{"PreviousMonthCutsTheDay", cbPrevMonth, 2024, 3, 31, "2024-02-29"},
                      NavigationCase{"NextMonthOverTheYearEnd", cbNextMonth, 2024, 12, 15, "2025-01-15"}),
    [](const ::testing::TestParamInfo<NavigationCase>& info) { return std::string(info.param.name); });

TEST_F(SkinCalendar, DraggingOverThreeDaysFiresOneChangeForEach)
{
    // Day 10 is already the current day, so pressing on it fires no change.
    kvtest::MouseMove(calendar, CellOf(10));
    kvtest::MousePress(calendar, CellOf(10));
    EXPECT_TRUE(changes.empty()); // the day held is already current
    for (int day : {11, 12, 13}) {
        // Two moves per day, both inside the 42-wide cell: the first lands 3 pixels left of the
        // centre, then the second reaches the centre. Each new day held must fire exactly one
        // change.
        kvtest::MouseMove(calendar, CellOf(day) + TPoint(-3, 0));
        kvtest::MouseMove(calendar, CellOf(day));
    }
    // The release on the day already picked adds no further change.
    kvtest::MouseRelease(calendar, CellOf(13));
    EXPECT_EQ(changes, (std::vector<QString>{"2024-02-11", "2024-02-12", "2024-02-13"}));
    EXPECT_EQ(calendar->Date(), Day(2024, 2, 13)); // a picked day is midnight
}

TEST_F(SkinCalendar, ThePointerMakesOneCellHotAndLeavingClearsIt)
{
    kvtest::MouseMove(calendar, CellOf(5));
    ASSERT_NE(calendar->HotCell(), nullptr);
    EXPECT_EQ(calendar->HotCell()->Day, 5);
    kvtest::MouseMove(calendar, CellOf(6));
    EXPECT_EQ(calendar->HotCell()->Day, 6);
    // Counts hot flags over all 42 day cells, to prove the move from day 5 to day 6 cleared the
    // earlier one.
    int hot = 0;
    for (int row = 1; row <= 6; ++row)
        for (int column = 0; column < 7; ++column)
            hot += calendar->Cell(row, column).IsHot ? 1 : 0;
    EXPECT_EQ(hot, 1);
    // The same parking point as in setup; leaving the calendar must clear the hot cell.
    kvtest::MouseMove(form.get(), TPoint(410, 390));
    EXPECT_EQ(calendar->HotCell(), nullptr);
}

struct KeyCase {
    const char* name;
    int key;
    const char* expected;
};

class CalendarKeys : public SkinCalendar, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(CalendarKeys, AnArrowKeyMovesTheDate)
{
    // Keys reach the calendar only once it holds focus; the wait keeps a late focus from turning
    // into a missed key.
    calendar->SetFocus();
    ASSERT_TRUE(kvtest::WaitFor([this] { return calendar->Focused(); }));
    QTest::keyClick(kvtest::WindowOf(calendar), Qt::Key(GetParam().key));
    EXPECT_EQ(Ymd(calendar->Date()), QString::fromLatin1(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(Keys, CalendarKeys,
                         ::testing::Values(KeyCase{"Left", Qt::Key_Left, "2024-02-09"},
                                           KeyCase{"Right", Qt::Key_Right, "2024-02-11"},
                                           KeyCase{"Up", Qt::Key_Up, "2024-02-03"},
                                           KeyCase{"Down", Qt::Key_Down, "2024-02-17"}),
                         [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

TEST_F(SkinCalendar, TheTodayButtonSetsTheDateToNow)
{
    int todays = 0;
    calendar->OnTodayBtnClick = [&](TObject*) { ++todays; };
    const TPoint at = Center(calendar->TodayRect());
    kvtest::MouseMove(calendar, at);
    kvtest::MouseClick(calendar, at);
    EXPECT_EQ(todays, 1);
    // Compared through Ymd, so the time of day in Now() is ignored.
    EXPECT_EQ(Ymd(calendar->Date()), Ymd(kv::Now()));
}

TEST_F(SkinCalendar, ADoubleClickInTheCurrentCellHandsOverItsReminders)
{
    // The reminder is stored at 0.625 of a day past midnight on the 10th, that is 15:00, so it
    // belongs to day 10.
    calendar->AddReminder("拜访客户", "带上合同", Day(2024, 2, 10) + 0.625);
    kvtest::RenderToPng(calendar, "calendar-reminder"); // stores the cell rectangles
    std::vector<QString> titles;
    // The handler receives the cell double-clicked and the reminders of that cell, and records
    // their titles.
    calendar->OnDblClick = [&](TObject*, const TDateCell& cell, const std::vector<const TKvReminder*>& list) {
        EXPECT_EQ(cell.Day, 10);
        for (const TKvReminder* r : list)
            titles.push_back(r->Title);
    };
    kvtest::MouseMove(calendar, CellOf(10));
    kvtest::MouseDoubleClick(calendar, CellOf(10));
    EXPECT_EQ(titles, std::vector<QString>{"拜访客户"});
}

TEST_F(SkinCalendar, AReminderJoinsTheListOfItsDayOnly)
{
    // The two reminders share day 12 and the same time but fall in different months.
    calendar->AddReminder("a", "b", Day(2024, 2, 12) + 0.5);
    calendar->AddReminder("c", "d", Day(2024, 3, 12) + 0.5);
    for (int row = 1; row <= 6; ++row)
        for (int column = 0; column < 7; ++column) {
            const TDateCell& cell = calendar->Cell(row, column);
            // Cells of other months carry Day <= 0 and are skipped. In February only day 12 may
            // hold a reminder.
            if (cell.Day > 0) {
                EXPECT_EQ(cell.CustomDefInfoList.size(), cell.Day == 12 ? 1u : 0u) << cell.Day;
            }
        }
    // After switching to March, the reminder added earlier appears in March's grid, where the 12th
    // lies at row 3, column 2.
    calendar->SetDate(Day(2024, 3, 1));
    EXPECT_EQ(calendar->Cell(3, 2).Day, 12);
    EXPECT_EQ(calendar->Cell(3, 2).CustomDefInfoList.size(), 1u);
}

TEST_F(SkinCalendar, BuildingAMonthCallsOnBuildDateForEachDayWithItsTexts)
{
    std::vector<int> days;
    // Installed after setup, so only the two rebuilds below are counted. The cell already carries
    // its holiday texts when the handler sees it, and its edits stay in the grid.
    calendar->OnBuildDate = [&](TObject*, TDateCell& cell) {
        days.push_back(cell.Day);
        if (cell.Date == Day(2024, 2, 9)) {
            EXPECT_EQ(cell.CnHoliday, QStringLiteral("除夕"));
            cell.Holiday = QStringLiteral("改过");
        }
    };
    // January 31 then February 1 rebuilds both months: 31 calls, then 29 calls, the last one for
    // day 29.
    calendar->SetDate(Day(2024, 1, 31));
    calendar->SetDate(Day(2024, 2, 1));
    ASSERT_EQ(days.size(), 31u + 29u);
    // In this grid, row 2, column 5 is the 9th of February.
    EXPECT_EQ(calendar->Cell(2, 5).CnHoliday, QStringLiteral("除夕"));
    EXPECT_EQ(days.back(), 29);
    EXPECT_EQ(calendar->Cell(2, 5).Holiday, QStringLiteral("改过"));
}

TEST_F(SkinCalendar, ShowBackYearMonthCanBeSwitchedOffAndOnAgain)
{
    const QImage on = kvtest::RenderToPng(calendar, "calendar-back-on");
    calendar->SetShowBackYearMonth(false);
    const QImage off = kvtest::RenderToPng(calendar, "calendar-back-off");
    calendar->SetShowBackYearMonth(true);
    const QImage again = kvtest::RenderToPng(calendar, "calendar-back-again");
    // Switching the option off changes the picture, and switching it back on restores it pixel for
    // pixel.
    EXPECT_NE(on, off);
    EXPECT_EQ(on, again);
}

TEST_F(SkinCalendar, OnDrawWeekCanTakeOverTheDrawingOfACell)
{
    std::vector<int> weekdays;
    // The handler sees the weekday heading cells, whose Day holds 0 to 6, and turns off the
    // default drawing of every cell.
    calendar->OnDrawWeek = [&](TObject*, const TDateCell& cell, bool& defaultDraw) {
        if (cell.IsWeekCell)
            weekdays.push_back(cell.Day);
        defaultDraw = false;
    };
    // The background year and month are hidden, so the cell below should show nothing but its
    // background.
    calendar->SetShowBackYearMonth(false);
    const QImage image = kvtest::RenderToPng(calendar, "calendar-drawweek");
    EXPECT_EQ(weekdays, (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
    // Without the default drawing a day cell that is not current shows only the background.
    const TRect cell = calendar->CellRect(2, 2);
    // Cell (2, 2) is the 6th, not the current day. Its inner pixels, one in from each edge, must
    // all match the sample taken two pixels in.
    const QRgb background = image.pixel(cell.Left + 2, cell.Top + 2);
    for (int y = cell.Top + 1; y < cell.Bottom - 1; ++y)
        for (int x = cell.Left + 1; x < cell.Right - 1; ++x)
            if (image.pixel(x, y) != background)
                ADD_FAILURE() << x << "," << y;
}

// ---- the cells' texts

TEST(DateCellTexts, TextsAreCutToTheirFieldsAtAWholeCharacter)
{
    TKvCalendarInfo info;
    info.CnYear = "2024";
    // Each field is cut to a byte budget, keeping only whole characters (a Han character counts 2
    // bytes here): 6 bytes are cut to 4, and the 5 bytes of "abc" plus one character are cut to
    // "abc".
    info.CnMonth = "十一月";  // 6 bytes into 4
    info.Animal = "ab龙";     // 4 bytes: fits
    info.CnDay = "abc龙";     // 5 bytes: the last character does not fit whole
    // 12 bytes are cut to 10, which is five whole characters.
    info.Xz = "白羊白羊白羊"; // 12 bytes into 10
    TDateCell cell;
    FillDateCell(cell, info);
    EXPECT_EQ(cell.CnYear, QStringLiteral("2024"));
    EXPECT_EQ(cell.CnMonth, QStringLiteral("十一"));
    EXPECT_EQ(cell.Animal, QStringLiteral("ab龙"));
    EXPECT_EQ(cell.CnDay, QStringLiteral("abc"));
    EXPECT_EQ(cell.Xz, QStringLiteral("白羊白羊白"));
}

// ---- the hint

TEST_F(SkinCalendar, TheHintFollowsTheHotDayAndNamesItsLunarDay)
{
    TKvCalendarHint& hint = calendar->DateCellHint();
    // The hint has a fixed size, 250 x 200, rather than sizing itself to its text.
    EXPECT_FALSE(hint.AutoSize);
    EXPECT_EQ(hint.Width, 250);
    EXPECT_EQ(hint.Height, 200);
    kvtest::MouseMove(calendar, CellOf(9));
    ASSERT_NE(hint.GetHintItem(), nullptr);
    // Hovering the 9th makes it the hint's item; the hint text for that cell is its lunar day.
    EXPECT_EQ(hint.GetHintText(hint.GetHintItem()), QStringLiteral("三十"));
    EXPECT_TRUE(hint.HasHint(calendar->HotCell()));
    TDateCell empty;
    // A default-constructed cell has nothing to show.
    EXPECT_FALSE(hint.HasHint(&empty));
    hint.Window().ShowNow();
    ASSERT_TRUE(hint.Window().Visible());
    // The window is 6 pixels wider than the hint's Width of 250.
    EXPECT_EQ(hint.Window().Width(), 256);
    const QImage image = kvtest::RenderToPng(&hint.Window(), "calendar-hint");
    // The top-left pixel is the frame, drawn in FrameColor.
    EXPECT_EQ(ColorFromRgb(image.pixel(0, 0)), hint.FrameColor);
    kvtest::MouseMove(form.get(), TPoint(410, 390));
    EXPECT_EQ(hint.GetHintItem(), nullptr);
}

TEST_F(SkinCalendar, TheHintListsHistoryAndReminders)
{
    calendar->SetDate(Day(1930, 3, 10));
    // Stored at 0.375 of a day past midnight on 12 March 1930 (09:00). That day also carries a
    // memorial day and an era, so the hint lists history as well as the reminder.
    calendar->AddReminder("植树", "带上铁锹", Day(1930, 3, 12) + 0.375);
    TKvCalendarHint& hint = calendar->DateCellHint();
    kvtest::MouseMove(calendar, CellOf(12));
    const auto* cell = static_cast<const TDateCell*>(hint.GetHintItem());
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->MemorialDay, QStringLiteral("植树节"));
    EXPECT_FALSE(cell->EraName.isEmpty());
    ASSERT_EQ(cell->CustomDefInfoList.size(), 1u);
    hint.Window().ShowNow();
    const QImage image = kvtest::RenderToPng(&hint.Window(), "calendar-hint-history");
    // The reminder's heading is drawn in the reminder colour somewhere below the history.
    bool reminderColour = false;
    // Any single pixel in CustomDefineColor is enough; the loops stop at the first one.
    for (int y = 0; y < image.height() && !reminderColour; ++y)
        for (int x = 0; x < image.width() && !reminderColour; ++x)
            reminderColour = ColorFromRgb(image.pixel(x, y)) == calendar->CustomDefineColor();
    EXPECT_TRUE(reminderColour);
}

// ---- pop-up mode

class PopupCalendar : public SkinCalendar {
protected:
    // Runs the base setup, then turns on pop-up mode and shows the calendar at (100, 100). The
    // test waits for exposure so clicks reach a visible window.
    void SetUp() override
    {
        SkinCalendar::SetUp();
        calendar->SetIsPopup(true);
        calendar->PopupAt(100, 100);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(calendar->windowHandle(), kvtest::WaitLimitMs()));
        // (150, 20) lies in the title between the month buttons, so no cell is hot at the start.
        kvtest::MouseMove(calendar, TPoint(150, 20));
    }
};

TEST_F(PopupCalendar, PickingTheCurrentDayKeepsItOpen)
{
    kvtest::MouseMove(calendar, CellOf(10));
    kvtest::MouseClick(calendar, CellOf(10));
    EXPECT_TRUE(calendar->Visible());
    // Picking the day that is already current fires no change and leaves the pop-up open.
    EXPECT_TRUE(changes.empty());
}

TEST_F(PopupCalendar, PickingAnotherDayClosesIt)
{
    kvtest::MouseMove(calendar, CellOf(20));
    kvtest::MouseClick(calendar, CellOf(20));
    EXPECT_FALSE(calendar->Visible());
    // Picking a new day fires one change and closes the pop-up.
    EXPECT_EQ(changes, std::vector<QString>{"2024-02-20"});
}

TEST_F(PopupCalendar, TheMonthButtonsLeaveItOpen)
{
    const TPoint at = Center(calendar->ButtonRect(cbNextMonth));
    kvtest::MouseMove(calendar, at);
    kvtest::MouseClick(calendar, at);
    EXPECT_TRUE(calendar->Visible());
    // The month buttons keep the day of the month: the 10th of February becomes the 10th of March.
    EXPECT_EQ(Ymd(calendar->Date()), QStringLiteral("2024-03-10"));
}

TEST_F(PopupCalendar, KeysDoNotReachAPopUp)
{
    form->activateWindow();
    // The key goes to the active form's window; the pop-up's date must stay as set up.
    QTest::keyClick(form->windowHandle(), Qt::Key_Right);
    EXPECT_EQ(Ymd(calendar->Date()), QStringLiteral("2024-02-10"));
}

TEST_F(PopupCalendar, AClickOnAnotherWindowClosesIt)
{
    // A click on a form point outside the pop-up closes it.
    kvtest::MouseClick(form.get(), TPoint(400, 380));
    EXPECT_FALSE(calendar->Visible());
}

} // namespace
