// The page bar: cells, arrows and glyph places as plain functions; listing, hiding, removing and activating pages;
// clicks on cells and arrows; the bar rendered against "ToolBtn" and "Arrow".
#include <QPointer>
#include <gtest/gtest.h>

#include "KvControlsTest.h"

#include "FrmBase2.h"
#include "KvBaseFrame.h"
#include "KvFrameBar.h"
#include "Resources.h"

namespace {

// ---- plain functions

TEST(FrameBarLayout, A593PixelBarWith11PagesHasTenCellsAndArrows)
{
    // Arguments: bar width, bar height, cell width, page count and the previous layout. 593 div 55
    // = 10 cells starting at x = 2, each spanning rows 1 to 21.
    const TKvFrameBarLayout layout = LayoutFrameBar(593, 22, 55, 11, {});
    ASSERT_EQ(layout.cells.size(), 10u);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(layout.cells[size_t(i)], Rect(2 + 55 * i, 1, 57 + 55 * i, 21)) << i;
    // The tenth cell ends at 552, short of 593 - 32 = 561: it keeps its edge.
    EXPECT_TRUE(layout.arrowsShown);
    // Each arrow is 16 pixels wide, at the right end of the bar: 561 to 577 and 577 to 593.
    EXPECT_EQ(layout.leftArrow, Rect(561, 1, 577, 21));
    EXPECT_EQ(layout.rightArrow, Rect(577, 1, 593, 21));
    // The glyph is 4 by 8, centred in its arrow: 561 + (16 - 4) / 2 = 567, and (22 - 8) / 2 = 7.
    EXPECT_EQ(FrameBarGlyphRect(layout.leftArrow, 22), Rect(567, 7, 571, 15));
    EXPECT_EQ(FrameBarGlyphRect(layout.rightArrow, 22), Rect(583, 7, 587, 15));
    EXPECT_EQ(layout.firstIndex, 0);
}

TEST(FrameBarLayout, TheCellCountIgnoresTheTwoPixelStart)
{
    // 110 div 55 = 2 cells although the second ends at 112.
    const TKvFrameBarLayout fits = LayoutFrameBar(110, 22, 55, 2, {});
    ASSERT_EQ(fits.cells.size(), 2u);
    // The second cell runs past the bar's 110 pixels, because the 2-pixel start is not counted
    // when the cells are counted.
    EXPECT_EQ(fits.cells[1], Rect(57, 1, 112, 21));
    EXPECT_FALSE(fits.arrowsShown);
    // With arrows the last cell is cut where the arrows begin.
    const TKvFrameBarLayout cut = LayoutFrameBar(110, 22, 55, 3, {});
    // Three pages need the arrows, which begin at 110 - 32 = 78, so the second cell ends there.
    EXPECT_EQ(cut.cells[1], Rect(57, 1, 78, 21));
}

TEST(FrameBarLayout, FewerPagesThanCellsHideTheArrowsAndScrollBack)
{
    // With 11 pages in 10 cells, a first index of 1 is the furthest scroll.
    TKvFrameBarLayout before = LayoutFrameBar(593, 22, 55, 11, {});
    before.firstIndex = 1;
    // Ten pages fit in ten cells, so the arrows hide and the first index goes back to 0.
    const TKvFrameBarLayout after = LayoutFrameBar(593, 22, 55, 10, before);
    EXPECT_FALSE(after.arrowsShown);
    EXPECT_EQ(after.firstIndex, 0);
}

TEST(FrameBarLayout, AChangeInTheCellCountMovesTheFirstIndexBack)
{
    TKvFrameBarLayout before = LayoutFrameBar(593, 22, 55, 20, {});
    before.firstIndex = 12;
    EXPECT_EQ(LayoutFrameBar(593, 22, 55, 20, before).firstIndex, 12) << "same cells";
    // 300 div 55 = 5 cells, and the index moves back by the new count less one: 12 - 4 = 8. For
    // 700 pixels there are 12 cells: 12 - 11 = 1.
    EXPECT_EQ(LayoutFrameBar(300, 22, 55, 20, before).firstIndex, 8) << "five cells: back by four";
    EXPECT_EQ(LayoutFrameBar(700, 22, 55, 20, before).firstIndex, 1) << "twelve cells: back by eleven";
    // Without room for a cell the arrows and the first index stay.
    const TKvFrameBarLayout none = LayoutFrameBar(40, 22, 55, 20, before);
    EXPECT_TRUE(none.cells.empty());
    EXPECT_TRUE(none.arrowsShown);
    EXPECT_EQ(none.firstIndex, 12);
}

TEST(FrameBarLayout, CellBackgroundsAreThreeSlicesOfToolBtn)
{
    // The true argument asks for the pressed look, and false for the hot look.
    const auto pressed = FrameBarCellSlices(Rect(2, 1, 57, 21), true);
    EXPECT_EQ(pressed[0].source, Rect(39, 0, 46, 39));
    // Each end slice keeps 7 pixels at its side of the cell, and the middle slice stretches over 9
    // to 50.
    EXPECT_EQ(pressed[0].dest, Rect(2, 1, 9, 21));
    EXPECT_EQ(pressed[1].source, Rect(46, 0, 56, 39));
    EXPECT_EQ(pressed[1].dest, Rect(9, 1, 50, 21));
    EXPECT_EQ(pressed[2].source, Rect(71, 0, 78, 39));
    EXPECT_EQ(pressed[2].dest, Rect(50, 1, 57, 21));
    // The hot look cuts its slices from the left part of the same image.
    const auto hot = FrameBarCellSlices(Rect(2, 1, 57, 21), false);
    EXPECT_EQ(hot[0].source, Rect(0, 0, 7, 39));
    EXPECT_EQ(hot[1].source, Rect(7, 0, 19, 39));
    EXPECT_EQ(hot[2].source, Rect(32, 0, 39, 39));
}

// ---- pages in a bar

// A client area 593 wide with the bar along its bottom, as in the main window.
class FrameBar : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The form is 597 wide, which leaves the 593-pixel client area named above.
        form = Create<TFormBase2>(nullptr);
        form->SetBounds(60, 60, 597, 338);
        client = form->KvFormClient1;
        bar = new TKvFrameBar(form);
        bar->SetParent(client);
        // The window must be exposed before the tests send mouse events or render it.
        form->Show();
        (void)QTest::qWaitForWindowExposed(form->windowHandle(), kvtest::WaitLimitMs());
    }
    // Pages and the bar are owned by the form or its client area, so freeing the form frees them
    // too.
    void TearDown() override { delete form; }

    TKvFrame* Open(const QString& caption)
    {
        // Open makes each new page through SetFrameBar alone, which lists it in the bar; the tests
        // rely on that.
        auto* page = new TKvFrame(client);
        page->SetParent(client);
        page->SetCaption(caption);
        page->SetFrameBar(bar);
        return page;
    }
    // The centre of cell Cell, 55 pixels wide from x = 2, halfway down the 22-pixel bar.
    TPoint CellCentre(int cell) const { return TPoint(2 + 55 * cell + 27, 11); }
    void ClickCell(int cell)
    {
        // The pointer is moved over the cell before the click.
        kvtest::MouseMove(bar, CellCentre(cell));
        kvtest::MouseClick(bar, CellCentre(cell));
    }

    TFormBase2* form = nullptr;
    KvFormClient* client = nullptr;
    TKvFrameBar* bar = nullptr;
};

TEST_F(FrameBar, LiesAlongTheBottomOfTheClientArea)
{
    // The bar lies along the bottom of the client area, 22 pixels high and as wide as the area.
    EXPECT_EQ(bar->BoundsRect(), Bounds(0, client->Height() - 22, 593, 22));
    EXPECT_EQ(bar->FrameBtnWidth(), 55);
    // The bar is not opaque, so the client area shows through where it draws nothing.
    EXPECT_FALSE(bar->ControlStyle() & csOpaque);
    EXPECT_EQ(bar->ActiveIndex(), -1);
    EXPECT_EQ(bar->GetFrame(0), nullptr);
}

TEST_F(FrameBar, APageAddedTwiceIsListedOnce)
{
    TKvFrame* page = Open("人脉管理");
    // The page is already listed through SetFrameBar in Open; adding it again must not list it a
    // second time.
    bar->AddFrame(page);
    EXPECT_EQ(bar->GetFrameCount(), 1);
    EXPECT_EQ(bar->GetFrame(0), page);
    EXPECT_EQ(bar->ActiveIndex(), 0);
}

TEST_F(FrameBar, TheNewestPageIsActive)
{
    Open("a");
    Open("b");
    TKvFrame* c = Open("c");
    EXPECT_EQ(bar->ActiveIndex(), 2);
    EXPECT_EQ(bar->GetFrame(2), c);
    // An index past either end of the list gives no page rather than failing.
    EXPECT_EQ(bar->GetFrame(3), nullptr);
    EXPECT_EQ(bar->GetFrame(-1), nullptr);
}

TEST_F(FrameBar, CaptionsAreFoundWithoutRegardToAsciiCase)
{
    Open("Mail");
    Open("人脉管理");
    Open("Ärger");
    EXPECT_EQ(bar->IndexOfCaption("MAIL"), 0);
    EXPECT_EQ(bar->IndexOfCaption("mail"), 0);
    EXPECT_EQ(bar->IndexOfCaption("人脉管理"), 1);
    // Only ASCII letters are folded, so the umlaut in a different case does not match, and a
    // prefix is no match either.
    EXPECT_EQ(bar->IndexOfCaption("ärger"), -1) << "only ASCII letters fold";
    EXPECT_EQ(bar->IndexOfCaption("Mai"), -1);
}

TEST_F(FrameBar, HidingTheOnlyPageLeavesNoneActiveAndAClickOnItsCellShowsIt)
{
    TKvFrame* page = Open("人脉管理");
    bar->HideFrame(page);
    EXPECT_FALSE(page->Visible());
    EXPECT_EQ(bar->ActiveIndex(), -1);
    EXPECT_EQ(bar->GetFrameCount(), 1) << "a hidden page keeps its cell";
    // The page's cell is still there, so a click on it shows the page again and makes it active.
    ClickCell(0);
    EXPECT_TRUE(page->Visible());
    EXPECT_EQ(bar->ActiveIndex(), 0);
}

TEST_F(FrameBar, HidingTheActivePageBringsTheLastVisibleOneToTheFront)
{
    TKvFrame* a = Open("a");
    Open("b");
    TKvFrame* c = Open("c");
    bar->HideFrame(c);
    // c was active and newest; b is the last visible page left, at index 1.
    EXPECT_EQ(bar->ActiveIndex(), 1);
    bar->HideFrame(a);
    // Hiding a page that is not active leaves b active.
    EXPECT_EQ(bar->ActiveIndex(), 1);
}

TEST_F(FrameBar, HidingAPageTheBarDoesNotListOnlyHidesIt)
{
    Open("a");
    auto* stranger = new TKvFrame(client);
    stranger->SetParent(client);
    // The bar only hides a page it does not list, and the active page is unchanged.
    bar->HideFrame(stranger);
    EXPECT_FALSE(stranger->Visible());
    EXPECT_EQ(bar->ActiveIndex(), 0);
}

TEST_F(FrameBar, RemovingTheActivePageActivatesTheLastVisibleOne)
{
    TKvFrame* a = Open("a");
    TKvFrame* b = Open("b");
    TKvFrame* c = Open("c");
    bar->HideFrame(b);
    // c becomes active while b stays hidden.
    bar->SetActiveIndex(2);
    bar->RemoveFrame(c);
    EXPECT_EQ(bar->GetFrameCount(), 2);
    // With c removed and b hidden, a is the last visible page, at index 0.
    EXPECT_EQ(bar->ActiveIndex(), 0);
    EXPECT_EQ(bar->GetFrame(0), a);
    bar->HideFrame(a);
    bar->RemoveFrame(b);
    // The only page in the list, a, is hidden, so no page is active.
    EXPECT_EQ(bar->ActiveIndex(), -1) << "no visible page left";
    // Removing a page that is no longer listed changes nothing.
    bar->RemoveFrame(b);
    EXPECT_EQ(bar->GetFrameCount(), 1);
}

TEST_F(FrameBar, SetActiveIndexIgnoresIndexesOutsideTheList)
{
    TKvFrame* a = Open("a");
    Open("b");
    for (int index : {-1, 2, 99})
        bar->SetActiveIndex(index);
    EXPECT_EQ(bar->ActiveIndex(), 1);
    a->Hide();
    // An index in range shows the page at it, even a hidden one.
    bar->SetActiveIndex(0);
    EXPECT_EQ(bar->ActiveIndex(), 0);
    EXPECT_TRUE(a->Visible());
}

TEST_F(FrameBar, AClickOnAnotherPagesCellBringsItToTheFront)
{
    TKvFrame* a = Open("a");
    Open("b");
    ClickCell(0);
    EXPECT_EQ(bar->ActiveIndex(), 0);
    // The widget at a point inside the client area shows which page is in front.
    QWidget* top = client->childAt(100, 100);
    EXPECT_TRUE(top == a || a->isAncestorOf(top)) << "a is in front";
    ClickCell(0); // the active cell: nothing
    EXPECT_EQ(bar->ActiveIndex(), 0);
    ClickCell(5); // no page there
    EXPECT_EQ(bar->ActiveIndex(), 0);
}

TEST_F(FrameBar, TheArrowsScrollOnePageAClick)
{
    for (int i = 0; i < 11; ++i)
        Open(QString("页%1").arg(i));
    ASSERT_TRUE(bar->Layout().arrowsShown);
    // These points fall inside the right arrow (577 to 593) and the left arrow (561 to 577).
    const TPoint right(585, 11), left(569, 11);
    kvtest::MouseMove(bar, right);
    EXPECT_TRUE(bar->RightArrowHot());
    kvtest::MousePress(bar, right);
    EXPECT_TRUE(bar->RightArrowPressed());
    kvtest::MouseRelease(bar, right);
    EXPECT_EQ(bar->Layout().firstIndex, 1);
    // With a first index of 1, page 10 takes the tenth cell: 2 + 55 * 9 = 497.
    EXPECT_EQ(bar->CellOf(10), Rect(497, 1, 552, 21)) << "the eleventh page shows in the last cell";
    kvtest::MouseClick(bar, right);
    EXPECT_EQ(bar->Layout().firstIndex, 1) << "the last page is in view already";
    kvtest::MouseMove(bar, left);
    EXPECT_TRUE(bar->LeftArrowHot());
    EXPECT_FALSE(bar->RightArrowHot());
    kvtest::MouseClick(bar, left);
    // The first left click goes back to 0; the second finds nothing further and stays there.
    kvtest::MouseClick(bar, left);
    EXPECT_EQ(bar->Layout().firstIndex, 0);
    // Moving the pointer onto the client area, off the bar, clears the hot arrow.
    kvtest::MouseMove(form->KvFormClient1, TPoint(100, 100));
    EXPECT_FALSE(bar->LeftArrowHot());
}

TEST_F(FrameBar, TheHotCellFollowsTheMouse)
{
    Open("a");
    Open("b");
    kvtest::MouseMove(bar, CellCentre(0));
    EXPECT_EQ(bar->HotIndex(), 0);
    kvtest::MouseMove(bar, CellCentre(1)); // the active cell: it becomes hot too
    EXPECT_EQ(bar->HotIndex(), 1);
    // Only two pages exist, so cell 4 holds no page and nothing is hot.
    kvtest::MouseMove(bar, CellCentre(4));
    EXPECT_EQ(bar->HotIndex(), -1);
    kvtest::MouseMove(bar, CellCentre(0));
    kvtest::MouseMove(form->KvFormClient1, TPoint(100, 100));
    EXPECT_EQ(bar->HotIndex(), -1);
}

TEST_F(FrameBar, APageFreedWithoutUnlistingLeavesTheList)
{
    Open("a");
    TKvFrame* b = Open("b");
    // Deleting a page takes it out of the bar's list without a call to RemoveFrame.
    delete b;
    EXPECT_EQ(bar->GetFrameCount(), 1);
    EXPECT_EQ(bar->ActiveIndex(), 0);
    // Pending events are run with the page gone, so nothing queued for it may fail.
    kvtest::Pump(10);
}

TEST_F(FrameBar, PagesForgetABarThatGoesFirst)
{
    TKvFrame* a = Open("a");
    delete bar;
    // Clearing the fixture's pointer leaves no dangling bar pointer behind.
    bar = nullptr;
    EXPECT_EQ(a->FrameBar(), nullptr);
    // Clearing the bar of a page that has already dropped it must do nothing.
    a->SetFrameBar(nullptr);
}

TEST_F(FrameBar, FrameBtnWidthIsOneAtLeast)
{
    bar->SetFrameBtnWidth(0);
    // A width of 0 is raised to 1.
    EXPECT_EQ(bar->FrameBtnWidth(), 1);
    bar->SetFrameBtnWidth(80);
    Open("a");
    // The new width applies to the cells: 2 + 80 = 82.
    EXPECT_EQ(bar->CellOf(0), Rect(2, 1, 82, 21));
}

// ---- rendered

class FrameBarRender : public FrameBar {
protected:
    // The bar as it shows on the client area (the area shows through where the bar draws nothing).
    QImage Shot(const QString& name)
    {
        // Pending paints are run first so that the renders show the current state.
        kvtest::Pump(20);
        const QImage whole = kvtest::RenderToPng(client, name + "-client");
        kvtest::RenderToPng(bar, name);
        // The client area is rendered whole and cropped to the bar, because the bar alone would
        // not show what is behind it; the bar's own image is only saved to a file.
        return whole.copy(bar->BoundsRect().ToQRect());
    }
    // Checks the slices of a cell against "ToolBtn" where the image is opaque, scaled as the canvas scales
    // (nearest neighbour, pixel centres); Skip is left out (a glyph drawn on top).
    void ExpectSlices(const QImage& shot, const TRect& cell, bool pressedLook, const TRect& skip = {})
    {
        const TKvControlSkinManager* tool = SkinManagers->FindSkinManager("ToolBtn");
        ASSERT_NE(tool, nullptr);
        int compared = 0;
        for (const TKvCellSlice& slice : FrameBarCellSlices(cell, pressedLook)) {
            for (int dy = 0; dy < slice.dest.Height(); ++dy) {
                // Nearest-neighbour sampling maps the centre of each destination pixel into the
                // source, with integer division doing the floor. For example, a 41-pixel middle
                // drawn from the 10-pixel slice 46 to 56 gives 46 for dx = 0 and 46 + 81 * 10 / 82
                // = 55 for dx = 40.
                const int sy = slice.source.Top + (2 * dy + 1) * slice.source.Height() / (2 * slice.dest.Height());
                for (int dx = 0; dx < slice.dest.Width(); ++dx) {
                    const int sx =
                        slice.source.Left + (2 * dx + 1) * slice.source.Width() / (2 * slice.dest.Width());
                    const TPoint at(slice.dest.Left + dx, slice.dest.Top + dy);
                    // Pixels that are not fully opaque blend with the background, so only opaque
                    // ones can be compared exactly.
                    if (tool->Png().Alpha(sx, sy) != 255 || skip.Contains(at))
                        continue;
                    ASSERT_EQ(ColorFromRgb(shot.pixel(at)), tool->GetPixel(sx, sy))
                        << "slice at " << slice.dest.Left << ": " << dx << "," << dy;
                    ++compared;
                }
            }
        }
        // At least one pixel must have been compared, so that the test cannot pass without
        // checking anything.
        EXPECT_GT(compared, 0);
    }
};

TEST_F(FrameBarRender, TheActiveCellAndTheHotCellAreCutFromToolBtn)
{
    // Blank captions: nothing is drawn over the slices.
    for (int i = 0; i < 3; ++i)
        Open("");
    // The pointer over cell 0 makes it hot, while cell 2, the newest, is active.
    kvtest::MouseMove(bar, CellCentre(0));
    const QImage shot = Shot("framebar-blank");
    ExpectSlices(shot, bar->CellOf(2), true);
    ExpectSlices(shot, bar->CellOf(0), false);
    // The cell of a page neither active nor hot is the client area behind the bar.
    bar->Hide();
    kvtest::Pump(20);
    const QImage behind = kvtest::RenderToPng(client, "framebar-behind").copy(bar->BoundsRect().ToQRect());
    // Cell 1, from 57 to 112, is neither active nor hot, so the bar draws nothing there.
    for (int x = 57; x < 112; ++x)
        EXPECT_EQ(shot.pixel(x, 10), behind.pixel(x, 10)) << x;
}

TEST_F(FrameBarRender, PagesWithTheirCaptions)
{
    for (const char* caption : {"人脉管理", "邮件管理", "飞信", "商机资料", "业务跟随"})
        Open(QString::fromUtf8(caption));
    // Cell 1 is active and cell 3 is hot, which leaves cell 0 in the plain look.
    bar->SetActiveIndex(1);
    kvtest::MouseMove(bar, CellCentre(3));
    const QImage shot = Shot("framebar");
    // Captions are drawn inside their cells, in the font's colour.
    const TRect cell = bar->CellOf(0);
    bool text = false;
    // The test only requires that some pixel of the cell has the font's colour.
    for (int y = cell.Top; y < cell.Bottom; ++y)
        for (int x = cell.Left; x < cell.Right; ++x)
            text = text || ColorFromRgb(shot.pixel(x, y)) == ColorToRGB(bar->Font().Color);
    EXPECT_TRUE(text);
}

TEST_F(FrameBarRender, TheArrowsAndTheirGlyphs)
{
    for (int i = 0; i < 11; ++i)
        Open(QString("页面%1").arg(i));
    kvtest::MouseMove(bar, TPoint(585, 11));
    // The press gives the right arrow its pressed look; the mouse is released at the end so the
    // bar is not left held.
    kvtest::MousePress(bar, TPoint(585, 11));
    const QImage shot = Shot("framebar-arrows");
    // The glyph is drawn over the arrow's slices, so its rectangle is left out of the slice check.
    ExpectSlices(shot, bar->Layout().rightArrow, true, FrameBarGlyphRect(bar->Layout().rightArrow, 22));
    TBitmap arrow;
    ASSERT_TRUE(arrow.LoadFromResourceName(HInstance, "Arrow"));
    const TColor key = arrow.TransparentColor();
    int drawn = 0;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 4; ++x) {
            if (arrow.Pixel(x, y) != key) {
                // The left glyph comes from columns 0 to 3 of "Arrow" and sits at (567, 7), where
                // FrameBarGlyphRect puts it.
                EXPECT_EQ(ColorFromRgb(shot.pixel(567 + x, 7 + y)), arrow.Pixel(x, y)) << x << "," << y;
                ++drawn;
            }
            if (arrow.Pixel(3 + x, y) != key) {
                // The right glyph comes from columns 3 to 6 of the same image, at (583, 7).
                EXPECT_EQ(ColorFromRgb(shot.pixel(583 + x, 7 + y)), arrow.Pixel(3 + x, y)) << x << "," << y;
            }
        }
    EXPECT_GT(drawn, 0);
    kvtest::MouseRelease(bar, TPoint(585, 11));
}

} // namespace
