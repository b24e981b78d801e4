// The splitter: probing, limits and sizes as plain functions; drags by the mouse in each resize style with the
// neighbouring control, Esc through the application's keys, the veto event, and the bar painted from "Menu".
#include <gtest/gtest.h>

#include "KvControlsTest.h"

#include "FrmBase2.h"
#include "KvCommonFuncs.h"
#include "KvSplitter.h"
#include "SizingLine.h"

namespace {

// ---- plain functions

TEST(SplitterLimits, TheMainWindowsSplitterKeeps120To414)
{
    // 719 wide, the outlook bar 121 and the splitter 5 aligned left, 300 kept for the rest.
    const int max = SplitterMaxSize(719, 300, 121 + 5, 121);
    // 719 less the 300 kept, less the 126 of bar and splitter, plus the bar's own 121 gives 419 −
    // 126 + 121 = 414.
    EXPECT_EQ(max, 414);
    // 121 − 60 = 61 is under the least of 120, so the size becomes 120 and the split shrinks to
    // 120 − 121 = −1.
    EXPECT_EQ(SplitterSizeFor(alLeft, 121, -60, 120, max), (TKvSplitSize{120, -1}));
    // 121 + 500 = 621 is over 414, so the size is cut to 414 and the split to 414 − 121 = 293; at
    // 40 below, 161 lies inside the limits and the split stays.
    EXPECT_EQ(SplitterSizeFor(alLeft, 121, 500, 120, max), (TKvSplitSize{414, 293}));
    EXPECT_EQ(SplitterSizeFor(alLeft, 121, 40, 120, max), (TKvSplitSize{161, 40}));
}

// One row of the table: the control's current extent, the mouse's offset along the drag, and the
// expected size with the split cut to match it; name becomes the test's name.
struct SizeCase {
    const char* name;
    TAlign align;
    int extent, split;
    TKvSplitSize expected;
};

class SplitterSizes : public ::testing::TestWithParam<SizeCase> {};

TEST_P(SplitterSizes, ClampToTheLimitsAndMoveTheSplitAlong)
{
    const SizeCase& c = GetParam();
    // Every row shares the least of 50 and the largest of 200, so only the alignment, extent and
    // offset vary.
    EXPECT_EQ(SplitterSizeFor(c.align, c.extent, c.split, 50, 200), c.expected);
}

// Left and top grow with a positive offset (100 + 30 = 130), right and bottom with a negative one
// (100 − (−30) = 130); once the size is clamped, the split is set back so that it reaches exactly
// the clamped size: 250 clamped to 200 gives −100, and 20 raised to 50 gives +50.
INSTANTIATE_TEST_SUITE_P(
    SplitterLimits, SplitterSizes,
    ::testing::Values(SizeCase{"LeftGrows", alLeft, 100, 30, {130, 30}},
                      SizeCase{"LeftAtItsLeast", alLeft, 100, -80, {50, -50}},
                      SizeCase{"RightGrowsWhenDraggedLeft", alRight, 100, -30, {130, -30}},
                      SizeCase{"RightAtItsLargest", alRight, 100, -150, {200, -100}},
                      SizeCase{"RightAtItsLeast", alRight, 100, 80, {50, 50}},
                      SizeCase{"TopShrinks", alTop, 100, -20, {80, -20}},
                      SizeCase{"BottomAtItsLargest", alBottom, 100, -300, {200, -100}}),
    [](const ::testing::TestParamInfo<SizeCase>& info) { return std::string(info.param.name); });

TEST(SplitterLimits, TheProbeLiesJustOutsideTheSplitterOnItsAlignedSide)
{
    // Bounds takes left, top, width and height, so this bar covers x 121..125 and y 0..299.
    const TRect b = Bounds(121, 0, 5, 300);
    TPoint p;
    // The probe is the first pixel past the bar on its aligned side: x 120 on the left, x 126 on
    // the right, y −1 above, y 300 below; client and none have no side and give false.
    ASSERT_TRUE(SplitterProbePoint(alLeft, b, p));
    EXPECT_EQ(p, TPoint(120, 0));
    ASSERT_TRUE(SplitterProbePoint(alRight, b, p));
    EXPECT_EQ(p, TPoint(126, 0));
    ASSERT_TRUE(SplitterProbePoint(alTop, b, p));
    EXPECT_EQ(p, TPoint(121, -1));
    ASSERT_TRUE(SplitterProbePoint(alBottom, b, p));
    EXPECT_EQ(p, TPoint(121, 300));
    EXPECT_FALSE(SplitterProbePoint(alClient, b, p));
    EXPECT_FALSE(SplitterProbePoint(alNone, b, p));
}

TEST(SplitterLimits, AControlOfNoWidthIsProbedOnePixelWide)
{
    // Rect takes left, top, right and bottom, so these rects are empty; each one is widened by one
    // pixel toward its aligned side, while a rect that already has area comes back unchanged.
    EXPECT_EQ(SplitterProbeBounds(alLeft, Rect(10, 0, 10, 50)), Rect(9, 0, 10, 50));
    EXPECT_EQ(SplitterProbeBounds(alRight, Rect(10, 0, 10, 50)), Rect(10, 0, 11, 50));
    EXPECT_EQ(SplitterProbeBounds(alTop, Rect(0, 10, 50, 10)), Rect(0, 9, 50, 10));
    EXPECT_EQ(SplitterProbeBounds(alBottom, Rect(0, 10, 50, 10)), Rect(0, 10, 50, 11));
    EXPECT_EQ(SplitterProbeBounds(alLeft, Rect(0, 0, 5, 5)), Rect(0, 0, 5, 5));
}

// ---- dragging

// A window 719 x 400 like the main window: a 121-pixel control on the left, the splitter, the rest filled.
class Splitter : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The form mirrors the main window so that the limits from
        // TheMainWindowsSplitterKeeps120To414 apply: least 120, MinSize 300, most 414.
        form = kvtest::MakeForm(Bounds(40, 40, 719, 400));
        left = Add(alLeft, Bounds(0, 0, 121, 400));
        splitter = new TKvSplitter(form.get());
        // Left 200 lies past the 121-pixel control, so alignment stacks the splitter after it at x
        // 121, as IsBuiltAsDesigned checks.
        splitter->SetLeft(200);
        splitter->SetParent(form.get());
        splitter->SetMinSize(300);
        splitter->ClientMinSize = 120;
        // moved counts OnMoved calls, so the tests can tell how many times a drag reported.
        splitter->OnMoved = [this](TObject*) { ++moved; };
        client = Add(alClient, Bounds(0, 0, 10, 10));
        kvtest::WindowOf(form.get());
    }

    // Bounds are set before the alignment so that an aligned control keeps its width or height
    // along the aligned side.
    TCustomControl* Add(TAlign align, const TRect& bounds)
    {
        auto* c = new TCustomControl(form.get());
        c->SetBoundsRect(bounds);
        c->SetAlign(align);
        c->SetParent(form.get());
        return c;
    }

    // Presses the splitter, moves the mouse by (dx, dy) and lets go there. The points are the window's: the
    // splitter itself may move under the mouse.
    void Drag(int dx, int dy, bool release = true)
    {
        // The press lands 2 pixels into the 5-pixel bar: across its width when it stands upright,
        // down its height when it is aligned to the top.
        const TPoint at = splitter->Align() == alTop ? TPoint(50, 2) : TPoint(2, 50);
        QWindow* window = kvtest::WindowOf(splitter);
        from = kvtest::InWindow(splitter, at);
        QTest::mousePress(window, Qt::LeftButton, {}, from);
        MoveBy(dx, dy);
        if (release)
            Release();
    }
    void MoveBy(int dx, int dy)
    {
        // Each move is measured from the press point, not from the last move, so a second MoveBy
        // gives a total offset rather than adding to the first.
        to = from + QPoint(dx, dy);
        QTest::mouseMove(kvtest::WindowOf(splitter), to);
    }
    void Release() { QTest::mouseRelease(kvtest::WindowOf(splitter), Qt::LeftButton, {}, to); }

    std::unique_ptr<TForm> form;
    TCustomControl* left = nullptr;
    TCustomControl* client = nullptr;
    TKvSplitter* splitter = nullptr;
    int moved = 0;
    QPoint from, to;
};

TEST_F(Splitter, IsBuiltAsDesigned)
{
    // Built with no owner and no parent, it shows the constructor's defaults before any alignment
    // has run.
    TKvSplitter fresh(nullptr);
    EXPECT_EQ(fresh.Align(), alLeft);
    EXPECT_EQ(fresh.Width(), 5);
    EXPECT_EQ(fresh.Height(), 100);
    EXPECT_EQ(fresh.Cursor(), crHSplit);
    EXPECT_EQ(fresh.ResizeStyle, Kv_rsPattern);
    EXPECT_EQ(fresh.MinSize(), 30);
    EXPECT_EQ(fresh.ClientMinSize, 50);
    // A MinSize of 0 is raised to 1.
    fresh.SetMinSize(0);
    EXPECT_EQ(fresh.MinSize(), 1);
    fresh.SetAlign(alTop);
    EXPECT_EQ(fresh.Cursor(), crVSplit);
    fresh.SetAlign(alRight);
    EXPECT_EQ(fresh.Cursor(), crHSplit);
    // The fixture's splitter sits right after the 121-pixel control, across the form's full
    // 400-pixel height.
    EXPECT_EQ(splitter->BoundsRect(), Bounds(121, 0, 5, 400));
}

TEST_F(Splitter, NeverMakesTheControlNarrowerThanItsLeastNorTheRestNarrowerThanMinSize)
{
    splitter->ResizeStyle = Kv_rsUpdate;
    // 121 − 100 = 21 is under ClientMinSize, so the control stops at 120; the next drag of 1000
    // stops at 414, leaving 719 − 414 − 5 = 300 for the client.
    Drag(-100, 0);
    EXPECT_EQ(left->Width(), 120);
    Drag(1000, 0);
    EXPECT_EQ(left->Width(), 414);
    EXPECT_EQ(client->Width(), 300);
    EXPECT_EQ(splitter->MaxSize(), 414);
}

TEST_F(Splitter, UpdateStyleResizesAsTheMouseMoves)
{
    splitter->ResizeStyle = Kv_rsUpdate;
    // The button is still down, so the size has already been applied while the drag is in
    // progress: 121 + 40 = 161.
    Drag(40, 0, false);
    EXPECT_TRUE(splitter->Sizing());
    EXPECT_EQ(left->Width(), 161);
    EXPECT_EQ(splitter->Left(), 161);
    // The splitter moved along under the mouse: a further move adds to the new size.
    MoveBy(50, 0);
    // The mouse is now 50 to the right of the press point, so the size becomes 121 + 50 = 171, not
    // 161 + 50.
    EXPECT_EQ(left->Width(), 171);
    Release();
    EXPECT_FALSE(splitter->Sizing());
    EXPECT_EQ(left->Width(), 171);
}

TEST_F(Splitter, LineStylesApplyTheSizeOnReleaseAndTellTwice)
{
    // Both line styles leave the control untouched while dragging and draw a floating bar; the
    // pattern style draws it halftoned.
    for (TKvResizeStyle style : {Kv_rsLine, Kv_rsPattern}) {
        SCOPED_TRACE(style);
        splitter->ResizeStyle = style;
        moved = 0;
        const int before = left->Width();
        Drag(30, 0, false);
        EXPECT_EQ(left->Width(), before);
        ASSERT_NE(splitter->Line(), nullptr);
        EXPECT_TRUE(splitter->Line()->isVisible());
        EXPECT_EQ(splitter->Line()->Halftone(), style == Kv_rsPattern);
        // The floating bar has the splitter's own 5-by-400 size, moved by the mouse's 30.
        EXPECT_EQ(splitter->Line()->Bar(), Bounds(splitter->Left() + 30, 0, 5, 400));
        Release();
        EXPECT_EQ(left->Width(), before + 30);
        EXPECT_EQ(splitter->Line(), nullptr);
        // The second pass starts from the first pass's 151, which is why before is read again
        // inside the loop.
        EXPECT_EQ(moved, 2) << "once applied, once ended";
    }
}

TEST_F(Splitter, EscapeEndsTheDragKeepingTheSizeAndTellsOnce)
{
    splitter->ResizeStyle = Kv_rsPattern;
    Drag(60, 0, false);
    ASSERT_TRUE(splitter->Sizing());
    // Esc is sent to the form's window, not to the splitter, so it reaches the splitter through
    // the application's key handling.
    QTest::keyClick(kvtest::WindowOf(form.get()), Qt::Key_Escape);
    EXPECT_FALSE(splitter->Sizing());
    EXPECT_EQ(splitter->Line(), nullptr);
    EXPECT_EQ(moved, 1);
    MoveBy(80, 0);
    Release();
    // After Esc the drag is over, so the later move and release leave the control at its original
    // 121 and report nothing more.
    EXPECT_EQ(left->Width(), 121);
    EXPECT_EQ(moved, 1);
}

TEST_F(Splitter, EscapeOutsideADragIsLeftToOthers)
{
    bool seen = false;
    // The hook returns false so it only watches messages; it shows that the Esc still reached the
    // message hooks when no drag was running.
    const int hook = AddMessageHook([&](TMsg& m) {
        seen = seen || (m.message == WM_KEYDOWN && m.wParam == VK_ESCAPE);
        return false;
    });
    QTest::keyClick(kvtest::WindowOf(form.get()), Qt::Key_Escape);
    RemoveMessageHook(hook);
    EXPECT_TRUE(seen);
    EXPECT_EQ(moved, 0);
}

TEST_F(Splitter, TheHandlerMayChangeOrRefuseTheSize)
{
    splitter->ResizeStyle = Kv_rsLine;
    std::vector<int> proposed;
    // The handler records every size offered to it, refuses 400 and above, and cuts what it does
    // accept to 250.
    splitter->OnCanResize = [&](TObject*, int& size, bool& accept) {
        proposed.push_back(size);
        accept = size < 400;
        size = std::min(size, 250);
    };
    Drag(200, 0, false);
    MoveBy(300, 0); // 421 is refused: the 250 the handler made of 321 stays
    Release();
    // The second offer is 421 already clamped to MaxSize 414, and the release offers nothing new,
    // so the 250 made from 321 is what gets applied.
    EXPECT_EQ(proposed, (std::vector<int>{321, 414}));
    EXPECT_EQ(left->Width(), 250);
}

TEST_F(Splitter, APressWithNoNeighbourStartsNothing)
{
    // With the neighbouring control hidden, the splitter has nothing to resize, so a press neither
    // starts a drag nor reports.
    left->Hide();
    moved = 0;
    Drag(50, 0);
    EXPECT_FALSE(splitter->Sizing());
    EXPECT_EQ(moved, 0);
    // Nor does the right button.
    left->Show();
    kvtest::MousePress(splitter, TPoint(2, 50), Qt::RightButton);
    EXPECT_FALSE(splitter->Sizing());
    kvtest::MouseRelease(splitter, TPoint(2, 50), Qt::RightButton);
}

TEST_F(Splitter, ARightAlignedControlGrowsLeftwards)
{
    left->Hide();
    // The right-aligned control spans 619..718 and the splitter stacks just to its left at 614.
    auto* right = Add(alRight, Bounds(600, 0, 100, 400));
    splitter->SetAlign(alRight);
    splitter->SetLeft(550);
    form->Realign();
    ASSERT_EQ(splitter->BoundsRect(), Bounds(614, 0, 5, 400));
    splitter->ResizeStyle = Kv_rsLine;
    Drag(-50, 0);
    // Dragging 50 to the left widens the control to 150, so it now starts at 719 − 150 = 569 and
    // the splitter sits at 569 − 5 = 564.
    EXPECT_EQ(right->BoundsRect(), Bounds(569, 0, 150, 400));
    EXPECT_EQ(splitter->Left(), 564);
}

TEST_F(Splitter, OnlyVisibleControlsTakeRoomAlongTheHeightToo)
{
    left->Hide();
    auto* top = Add(alTop, Bounds(0, 0, 719, 100));
    // The hidden bottom control takes no room; if it counted, its 50 would bring the largest size
    // down to 245.
    auto* hidden = Add(alBottom, Bounds(0, 350, 719, 50));
    hidden->Hide();
    splitter->SetAlign(alTop);
    splitter->SetBounds(0, 150, 719, 5);
    splitter->SetMinSize(100);
    splitter->ClientMinSize = 20;
    splitter->ResizeStyle = Kv_rsUpdate;
    ASSERT_EQ(splitter->Top(), 100);
    // 100 + 250 = 350 is past the largest size, so the top control stops at 295.
    Drag(0, 250);
    // 400 less 100 kept, less the top control and the splitter, plus the top control.
    EXPECT_EQ(splitter->MaxSize(), 295);
    EXPECT_EQ(top->Height(), 295);
}

// ---- painting

TEST_F(Splitter, PaintsItsFillAndThreeLinesFromMenu)
{
    // Both the base colour and the middle line come from the first column of "Menu": base from its
    // second-to-last row, the line from its last row.
    const TKvControlSkinManager* menu = SkinManagers->FindSkinManager("Menu");
    ASSERT_NE(menu, nullptr);
    const TColor base = menu->GetPixel(0, menu->GetHeight() - 2);
    const QImage shot = kvtest::RenderToPng(splitter, "splitter-left");
    // Across the 5 columns: base darkened by 5, the Menu line, base brightened by 70 twice, then
    // base darkened by 5 again; the rows checked are the first, the middle and the last of 400.
    for (int y : {0, 200, 399}) {
        EXPECT_EQ(ColorFromRgb(shot.pixel(0, y)), ChangeBrightness(base, -5));
        EXPECT_EQ(ColorFromRgb(shot.pixel(1, y)), menu->GetPixel(0, menu->GetHeight() - 1));
        EXPECT_EQ(ColorFromRgb(shot.pixel(2, y)), ChangeBrightness(base, 70));
        EXPECT_EQ(ColorFromRgb(shot.pixel(3, y)), ChangeBrightness(base, 70));
        EXPECT_EQ(ColorFromRgb(shot.pixel(4, y)), ChangeBrightness(base, -5));
    }
    // A top-aligned splitter paints the same five strips as rows instead of columns.
    TKvSplitter across(form.get());
    across.SetAlign(alTop);
    across.SetHeight(5);
    across.SetParent(form.get());
    const QImage rows = kvtest::RenderToPng(&across, "splitter-top");
    EXPECT_EQ(ColorFromRgb(rows.pixel(100, 0)), ChangeBrightness(base, -5));
    EXPECT_EQ(ColorFromRgb(rows.pixel(100, 1)), menu->GetPixel(0, menu->GetHeight() - 1));
    EXPECT_EQ(ColorFromRgb(rows.pixel(100, 2)), ChangeBrightness(base, 70));
    EXPECT_EQ(ColorFromRgb(rows.pixel(100, 4)), ChangeBrightness(base, -5));
}

TEST_F(Splitter, TheMovingLineLiesOverTheParentsChildren)
{
    // White behind and around the bar means any black that shows can only come from the moving
    // line.
    form->SetColor(clWhite);
    client->SetColor(clWhite);
    for (TKvResizeStyle style : {Kv_rsLine, Kv_rsPattern}) {
        splitter->ResizeStyle = style;
        Drag(100, 0, false);
        // Pumping events lets the pending paints run, so the floating line shows in the shot.
        kvtest::Pump(20);
        const QImage shot =
            kvtest::RenderToPng(form.get(), style == Kv_rsLine ? "splitter-line" : "splitter-pattern");
        // Line styles leave the splitter where it was, so the floating line starts 100 to the
        // right of its Left.
        const int x0 = splitter->Left() + 100;
        const bool evenBlack = ColorFromRgb(shot.pixel(x0, 10)) == clBlack;
        int black = 0;
        for (int y = 10; y < 20; ++y)
            for (int x = x0; x < x0 + 5; ++x) {
                const bool isBlack = ColorFromRgb(shot.pixel(x, y)) == clBlack;
                if (style == Kv_rsLine)
                    ASSERT_TRUE(isBlack) << x << "," << y;
                else
                    ASSERT_EQ(isBlack, ((x + y) % 2 == x0 % 2) == evenBlack) << x << "," << y;
                black += isBlack;
            }
        EXPECT_GT(black, 0);
        // The pixel just past the 5-pixel bar stays white, so the line is no wider than the
        // splitter.
        EXPECT_EQ(ColorFromRgb(shot.pixel(x0 + 5, 15)), clWhite);
        Release();
    }
}

} // namespace
