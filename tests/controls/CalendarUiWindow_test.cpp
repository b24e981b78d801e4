// A window with a month calendar on 2024-02-10, a date edit with its calendar dropped, a notebook list and a page
// control with a hot tab, rendered to PNG and compared with the cuts and pixels of the skin images; every character
// drawn is one its font shows.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QPainter>

#include "KvControlsTest.h"

#include "KvCommonFuncs.h"
#include "KvNoteBook.h"
#include "KvSkinCalendar.h"
#include "KvSkinPageControl.h"

namespace {

// The plain client colour that the footer and the page show below their gradients.
constexpr TColor kClientColor = RGB(240, 248, 253);

// What a skin part looks like stretched into a rectangle of the given size.
QImage PartImage(const TKvControlSkinManager& image, const TRect& source, int width, int height)
{
    TBitmap bitmap(width, height);
    // The skin manager does the stretching, so the reference matches the control's own drawing of
    // the part.
    image.DrawPart(bitmap.Canvas(), source, Rect(0, 0, width, height));
    return bitmap.Image().copy();
}

QImage GradientImage(TColor begin, TColor end, int width, int height)
{
    TBitmap bitmap(width, height);
    // The tests make this one pixel wide and read it down column 0, so only the run from top to
    // bottom is compared.
    GradientFillRect(bitmap.Canvas(), Rect(0, 0, width, height), gdHorizontalEnd, begin, end, 1);
    return bitmap.Image().copy();
}

TColor At(const QImage& image, const TPoint& origin, int x, int y)
{
    // Offsets are taken from a control's origin within the rendered window and returned as TColor
    // for comparison with skin pixels.
    return ColorFromRgb(image.pixel(origin.x() + x, origin.y() + y));
}

class CalendarUiWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Chinese settings give the day names and the "2024-02-04" form that the date edit shows.
        kv::FormatSettings = kv::TFormatSettings::ChineseDefaults();
        form = kvtest::MakeForm(Bounds(20, 20, 900, 560));
        form->SetColor(clWhite);
        calendar = new TKvSkinCalendar(form.get());
        calendar->SetBounds(10, 10, 420, 380);
        calendar->SetParent(form.get());
        // 2024-02-10 becomes the current cell, which the green mark test expects.
        calendar->SetDate(KvCalendarUse::EncodeDate(2024, 2, 10));
        calendar->Show();

        dateEdit = new TKvDateEdit(form.get());
        dateEdit->SetBounds(450, 10, 130, 22);
        dateEdit->SetParent(form.get());
        dateEdit->SetDate(KvCalendarUse::EncodeDate(2024, 2, 4));

        notebooks = new TKvNoteBookList(form.get());
        notebooks->SetBounds(450, 320, 200, 120);
        notebooks->SetParent(form.get());
        // Two notebooks share the list, each holding one panel; the second panel is 40 pixels
        // further right.
        for (int i = 0; i < 2; ++i) {
            auto* notebook = new TKvNoteBook(form.get());
            notebook->SetNoteBookList(notebooks);
            auto* panel = new TKvPanel(form.get());
            panel->SetBounds(10 + 40 * i, 10, 100, 60);
            panel->SetParent(notebook);
        }

        pages = new TKvSkinPageControl(form.get());
        pages->SetBounds(660, 320, 230, 200);
        pages->SetParent(form.get());
        for (const char* caption : {"基本信息", "更多信息"}) {
            auto* page = new TKvSkinPage(form.get());
            page->SetCaption(QString::fromUtf8(caption));
            page->SetContainer(pages);
        }
        // With page 0 active, tab 0 is the selected one and tab 1 can be made hot.
        pages->SetActivePageIndex(0);

        form->Show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get(), kvtest::WaitLimitMs()));
        // The pointer is first put far away so that the later move onto the second tab is reported
        // as a change.
        kvtest::MouseMove(form.get(), TPoint(880, 20));
        // The tab rectangles are read only after this render, which lays them out.
        kvtest::RenderToPng(pages, "calendarui-pages-layout"); // lays out the tabs
        // The point 20, 12 inside the second tab makes that tab hot.
        kvtest::MouseMove(pages, pages->Tabs().Items(1)->TabRect.TopLeft() + TPoint(20, 12));
        dateEdit->DropDown();
        // The dropped calendar is its own window and must be exposed before it can be rendered.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dateEdit->Calendar()->windowHandle(), kvtest::WaitLimitMs()));
        window = Render();
    }
    void TearDown() override { form.reset(); }

    // The form with the dropped calendar painted where it lies on the screen.
    QImage Render()
    {
        QImage image = kvtest::RenderToPng(form.get(), "calendarui-form");
        const QImage dropped = kvtest::RenderToPng(dateEdit->Calendar(), "calendarui-dropped");
        // The dropped calendar is not part of the form's render, so it is placed at its offset
        // from the form in screen coordinates; if the form image is 540 high and the calendar
        // starts at 32 and is 600 high, the whole image is 632 high, and the part below the form
        // stays white.
        const QPoint at = dateEdit->Calendar()->mapToGlobal(QPoint(0, 0)) - form->mapToGlobal(QPoint(0, 0));
        QImage whole(image.width(), std::max(image.height(), at.y() + dropped.height()), QImage::Format_RGB32);
        whole.fill(Qt::white);
        QPainter painter(&whole);
        painter.drawImage(0, 0, image);
        painter.drawImage(at, dropped);
        painter.end();
        whole.save(QString::fromStdString(kvtest::BinaryDir()) + "/test-output/calendarui-window.png");
        return whole;
    }
    // Left and Top are relative to the parent, so this gives window coordinates only for controls
    // placed directly on the form.
    TPoint Origin(const TControl* control) const { return TPoint(control->Left(), control->Top()); }

    std::unique_ptr<TForm> form;
    TKvSkinCalendar* calendar = nullptr;
    TKvDateEdit* dateEdit = nullptr;
    TKvNoteBookList* notebooks = nullptr;
    TKvSkinPageControl* pages = nullptr;
    // Rendered once in SetUp and read by every test.
    QImage window;
};

TEST_F(CalendarUiWindow, TheTitleIsTheTabControlStripStretched)
{
    const TKvControlSkinManager& tab = *SkinManagers->GetSkinManager("TabControl");
    // Rows 4 to 26 of the two-column TabControl strip, stretched to the calendar's width and a
    // 45-pixel title; columns 48 to 89 of rows 1 to 42 are compared.
    const QImage title = PartImage(tab, Rect(0, 4, 2, 23), 420, 45);
    const TPoint o = Origin(calendar);
    for (int y = 1; y < 43; ++y)
        for (int x = 48; x < 90; ++x)
            ASSERT_EQ(At(window, o, x, y), ColorFromRgb(title.pixel(x, y))) << x << "," << y;
}

TEST_F(CalendarUiWindow, TheFrameAndTheClientTakeTheSkinsColours)
{
    const TKvControlSkinManager& tab = *SkinManagers->GetSkinManager("TabControl");
    const TPoint o = Origin(calendar);
    // TabControl pixel (2, 23) is the frame colour, sampled at the middle of each of the four
    // edges.
    EXPECT_EQ(calendar->FrameColorInUse(), tab.GetPixel(2, 23));
    for (TPoint p : {TPoint(0, 200), TPoint(419, 200), TPoint(200, 379), TPoint(200, 0)})
        EXPECT_EQ(At(window, o, p.x(), p.y()), tab.GetPixel(2, 23)) << p.x() << "," << p.y();
    const TRect footer = calendar->FooterRect();
    EXPECT_EQ(At(window, o, 60, footer.Top + 3), kClientColor);
}

TEST_F(CalendarUiWindow, TheWeekdayRowRunsFromTheClientTopColourToTheClientColour)
{
    const TKvControlSkinManager& skin = *SkinManagers->GetSkinManager("SkinForm");
    const TRect area = calendar->DayArea();
    // The reference runs from SkinForm pixel (3, 33) to pixel (2, 48) over the weekday row's
    // height; its first and last rows are not compared.
    const QImage row = GradientImage(skin.GetPixel(3, 33), skin.GetPixel(2, 48), 1, calendar->WeekH());
    const TPoint o = Origin(calendar);
    for (int y = 1; y < calendar->WeekH() - 1; ++y)
        EXPECT_EQ(At(window, o, area.Left + 1, area.Top + y), ColorFromRgb(row.pixel(0, y))) << y;
}

TEST_F(CalendarUiWindow, TheCurrentDayIsAGreenGradientFramedInBlue)
{
    const TDateCell& cell = *calendar->CurrentCell();
    // The current cell must be the date set in SetUp.
    ASSERT_EQ(cell.Day, 10);
    // The mark starts one pixel inside the cell's left and top edges and reaches its right and
    // bottom.
    const TRect mark = Rect(cell.Rect.Left + 1, cell.Rect.Top + 1, cell.Rect.Right, cell.Rect.Bottom);
    const TPoint o = Origin(calendar);
    for (int y = mark.Top; y < mark.Bottom; ++y) {
        EXPECT_EQ(At(window, o, mark.Left, y), clBlue) << y;
        EXPECT_EQ(At(window, o, mark.Right - 1, y), clBlue) << y;
    }
    // The blue bottom line, checked three pixels in from the left border.
    EXPECT_EQ(At(window, o, mark.Left + 3, mark.Bottom - 1), clBlue);
    const QImage fill = GradientImage(RGB(208, 226, 116), RGB(167, 195, 74), 1, mark.Height());
    // The column just inside the left border follows the green gradient from top to bottom,
    // leaving out its first and last rows.
    for (int y = 1; y < mark.Height() - 1; ++y)
        EXPECT_EQ(At(window, o, mark.Left + 1, mark.Top + y), ColorFromRgb(fill.pixel(0, y))) << y;
}

TEST_F(CalendarUiWindow, TheDaysShowTheirFestivalsInTheCalendarsFonts)
{
    // Looks up the cell of a day in rows 1 to 6; if no cell holds it, cell (0, 0) is returned so
    // the checks fail on its fields.
    auto dayOf = [&](int day) -> const TDateCell& {
        for (int row = 1; row <= 6; ++row)
            for (int column = 0; column < 7; ++column)
                if (calendar->Cell(row, column).Day == day)
                    return calendar->Cell(row, column);
        return calendar->Cell(0, 0);
    };
    // The 9th is New Year's Eve and the 10th the Spring Festival; the 4th is the start of spring,
    // and the 24th is the Lantern Festival.
    EXPECT_EQ(dayOf(9).CnHoliday, QStringLiteral("除夕"));
    EXPECT_EQ(dayOf(10).CnHoliday, QStringLiteral("春节"));
    EXPECT_EQ(dayOf(4).SolarTerm, QStringLiteral("立春"));
    EXPECT_EQ(dayOf(24).CnHoliday, QStringLiteral("元宵节"));
    EXPECT_EQ(dayOf(12).CnDay, QStringLiteral("初三"));

    // Every text drawn, with the font it is drawn in.
    std::vector<std::pair<QString, TFont>> drawn;
    const TFont font = calendar->Font();
    drawn.push_back({calendar->TitleText(), calendar->TitleFont()});
    drawn.push_back({calendar->TitleLunarText(), calendar->CnTitleFont()});
    // "今天" is appended because the footer draws it in the same font.
    drawn.push_back({calendar->FooterText() + QStringLiteral("今天"), font});
    for (const QString& name : kv::FormatSettings.LongDayNames)
        drawn.push_back({name, calendar->WeekFont()});
    for (int row = 1; row <= 6; ++row)
        for (int column = 0; column < 7; ++column) {
            const TDateCell& c = calendar->Cell(row, column);
            // Cells whose Day is not above zero are skipped.
            if (c.Day > 0)
                drawn.push_back({QString::number(c.Day) + c.CnDay + c.Holiday + c.CnHoliday + c.MemorialDay +
                                     c.SolarTerm + c.Xz + c.GzYear + c.Animal + QStringLiteral("年"),
                                 font});
        }
    // "2024" is also checked in 48-point Arial Black.
    TFont big;
    big.Name = QStringLiteral("Arial Black");
    big.SetSize(48);
    drawn.push_back({QStringLiteral("2024"), big});
    for (int i = 0; i < pages->PageCount(); ++i)
        drawn.push_back({pages->Pages(i)->Caption(), pages->Font()});
    // Every character of each text except blanks must be one the font has; a failure names the
    // character, its text and the font.
    for (const auto& [text, f] : drawn) {
        const QFontMetrics metrics(f.ToQFont());
        for (QChar ch : text)
            EXPECT_TRUE(ch.isSpace() || metrics.inFont(ch))
                << QString(ch).toStdString() << " of " << text.toStdString() << " in " << f.Name.toStdString();
    }
}

TEST_F(CalendarUiWindow, TheDroppedCalendarLiesBelowTheDateEdit)
{
    TKvSkinCalendar* dropped = dateEdit->Calendar();
    EXPECT_TRUE(dropped->Visible());
    // The list opens at the date edit's bottom edge, since the edit is 22 pixels high.
    EXPECT_EQ(dropped->BoundsRect().TopLeft(), dateEdit->ClientToScreen(TPoint(0, 22)));
    EXPECT_EQ(dateEdit->Edit()->Text(), QStringLiteral("2024-02-04"));
    // 4 February 2024 is still in the twelfth month of lunar 2023, but the stem-branch year has
    // already turned to 甲辰 with the start of spring on that day.
    EXPECT_EQ(dropped->TitleLunarText(), QStringLiteral("农历：2023年腊月 干支：甲辰年丙寅月"));
}

TEST_F(CalendarUiWindow, TheTabsAreCutFromTheTabControlImage)
{
    const TKvControlSkinManager& tab = *SkinManagers->GetSkinManager("TabControl");
    const TPoint o = Origin(pages);
    const TRect strip = pages->TabStripRect();
    // The strip is rows 0 to 23 of the two-column TabControl strip, stretched; it is checked five
    // columns in from the right, past the tabs.
    const QImage background = PartImage(tab, Rect(0, 0, 2, 24), strip.Width(), strip.Height());
    for (int y = 1; y < 24; ++y)
        EXPECT_EQ(At(window, o, strip.Right - 5, y), ColorFromRgb(background.pixel(strip.Width() - 5, y))) << y;
    const TRect selected = pages->Tabs().Items(0)->TabRect;
    ASSERT_TRUE(pages->Tabs().Items(0)->Selected);
    // (Column 8 of the first tab lies under the control's frame.)
    for (int y = 1; y < 24; ++y) {
        // The selected tab's left cap is skin columns 9 and 10, and its right cap is columns 10
        // and 11; the middle stretches column 10.
        EXPECT_EQ(At(window, o, selected.Left + 1, y), tab.GetPixel(9, y)) << y;
        EXPECT_EQ(At(window, o, selected.Left + 2, y), tab.GetPixel(10, y)) << y;
        EXPECT_EQ(At(window, o, selected.Right - 2, y), tab.GetPixel(10, y)) << y;
        EXPECT_EQ(At(window, o, selected.Right - 1, y), tab.GetPixel(11, y)) << y;
    }
    // The second tab is hot after the selected one: its face is columns 5 and 6 stretched.
    ASSERT_EQ(pages->Tabs().Hot, pages->Tabs().Items(1));
    const TRect hot = pages->Tabs().Items(1)->TabRect;
    const TColor face = At(window, o, hot.Left + 3, 2);
    // Either of the two stretched columns may land at this point.
    EXPECT_TRUE(face == tab.GetPixel(5, 2) || face == tab.GetPixel(6, 2));
}

TEST_F(CalendarUiWindow, ThePagesTopRowsRunFromTheClientTopColourToTheClientColour)
{
    const TKvControlSkinManager& skin = *SkinManagers->GetSkinManager("SkinForm");
    // The page's first 18 rows use the same two SkinForm pixels as the weekday row, and row 40 is
    // plain client colour.
    const QImage top = GradientImage(skin.GetPixel(3, 33), skin.GetPixel(2, 48), 1, 18);
    // The page's position inside the control is added to the control's own position in the window.
    const TPoint o = Origin(pages) + pages->ActivePage()->BoundsRect().TopLeft();
    for (int y = 0; y < 18; ++y)
        EXPECT_EQ(At(window, o, 5, y), ColorFromRgb(top.pixel(0, y))) << y;
    EXPECT_EQ(At(window, o, 5, 40), kClientColor);
}

} // namespace
