// The windowless scroll bar: geometry, clamps and drag arithmetic as plain functions; the writers and their events;
// arrows, track and thumb under real mouse events, with the repeat timer.
#include <QWheelEvent>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "KvControlsTest.h"
#include "KvTestWaits.h"

#include "KvLessScrollBar.h"

namespace {

// ---- plain functions

TEST(ScrollBarArithmetic, NearestRoundsHalvesToTheEvenNeighbour)
{
    EXPECT_EQ(RoundHalfEven(0.5), 0);
    EXPECT_EQ(RoundHalfEven(1.5), 2);
    EXPECT_EQ(RoundHalfEven(2.5), 2);
    EXPECT_EQ(RoundHalfEven(16.8), 17);
    EXPECT_EQ(RoundHalfEven(-0.5), 0);
    EXPECT_EQ(RoundHalfEven(-1.5), -2);
    EXPECT_EQ(RoundHalfEven(-2.6), -3);
}

struct LayoutCase {
    const char* name;
    TScrollBarKind kind;
    int width, height, min, max, position, pageSize;
    int length;
    TRect thumb;
};

class ScrollBarLayouts : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(ScrollBarLayouts, PlaceTheThumb)
{
    const LayoutCase& c = GetParam();
    const TKvScrollBarLayout l = LayoutScrollBar(c.kind, c.width, c.height, c.min, c.max, c.position, c.pageSize);
    EXPECT_EQ(l.length, c.length);
    EXPECT_EQ(l.thumb, c.thumb);
}

INSTANTIATE_TEST_SUITE_P(
    ScrollBarArithmetic, ScrollBarLayouts,
    ::testing::Values(
        // Track 16 .. 184, centres 24 .. 176, offset nearest(152 x 0.5) = 76.
        LayoutCase{"HalfWayWithoutAPage", sbHorizontal, 200, 16, 0, 100, 50, 0, 16, Rect(92, 0, 108, 16)},
        // nearest(168 x 10 / 100) = 17, drawn one pixel shorter.
        LayoutCase{"PageOfTenIsDrawnSixteenLong", sbHorizontal, 200, 16, 0, 99, 0, 10, 17, Rect(16, 0, 32, 16)},
        LayoutCase{"PageOfTenAtTheEnd", sbHorizontal, 200, 16, 0, 99, 90, 10, 17, Rect(168, 0, 184, 16)},
        LayoutCase{"PageAsLargeAsTheRangeFillsTheTrack", sbHorizontal, 200, 16, 0, 99, 0, 100, 168,
                   Rect(16, 0, 184, 16)},
        LayoutCase{"LargerPageRunsOnUnderTheArrow", sbHorizontal, 200, 16, 0, 9, 0, 50, 840, Rect(16, 0, 856, 16)},
        LayoutCase{"EmptyRangeHasTheThumbAtTheStart", sbHorizontal, 200, 16, 5, 5, 5, 0, 16, Rect(16, 0, 32, 16)},
        LayoutCase{"VerticalAtTheEnd", sbVertical, 16, 200, 0, 100, 100, 0, 16, Rect(0, 168, 16, 184)},
        LayoutCase{"MinNotZero", sbHorizontal, 200, 16, 1, 10, 6, 5, 84, Rect(100, 0, 184, 16)}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

TEST(ScrollBarArithmetic, ArrowsAndTrackLieAtTheEnds)
{
    const TKvScrollBarLayout h = LayoutScrollBar(sbHorizontal, 200, 16, 0, 100, 0, 0);
    EXPECT_EQ(h.minArrow, Rect(0, 0, 16, 16));
    EXPECT_EQ(h.maxArrow, Rect(184, 0, 200, 16));
    EXPECT_EQ(h.track, Rect(16, 0, 184, 16));
    EXPECT_EQ(h.firstCentre, 24);
    EXPECT_EQ(h.lastCentre, 176);
    const TKvScrollBarLayout v = LayoutScrollBar(sbVertical, 16, 150, 0, 100, 0, 0);
    EXPECT_EQ(v.minArrow, Rect(0, 0, 16, 16));
    EXPECT_EQ(v.maxArrow, Rect(0, 134, 16, 150));
    EXPECT_EQ(v.track, Rect(0, 16, 16, 134));
}

struct ClampCase {
    const char* name;
    int value, min, max, pageSize, expected;
};

class ScrollClamps : public ::testing::TestWithParam<ClampCase> {};

TEST_P(ScrollClamps, KeepThePositionInItsRange)
{
    const ClampCase& c = GetParam();
    EXPECT_EQ(ClampScrollPosition(c.value, c.min, c.max, c.pageSize), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    ScrollBarArithmetic, ScrollClamps,
    ::testing::Values(ClampCase{"InsideStays", 50, 0, 100, 0, 50}, ClampCase{"BelowMin", -3, 0, 100, 0, 0},
                      ClampCase{"AboveMax", 101, 0, 100, 0, 100},
                      ClampCase{"PageOfTenEndsAtNinety", 99, 0, 99, 10, 90},
                      ClampCase{"PageWithMinOne", 9, 1, 10, 5, 6},
                      // A page larger than the range: Min, not an end below it.
                      ClampCase{"PageLargerThanTheRangeGivesMin", 0, 0, 2, 10, 0}),
    [](const ::testing::TestParamInfo<ClampCase>& info) { return std::string(info.param.name); });

TEST(ScrollBarArithmetic, PositionsFollowADragOfTheThumb)
{
    const TKvScrollBarLayout l = LayoutScrollBar(sbHorizontal, 200, 16, 0, 99, 0, 10);
    EXPECT_EQ(ScrollPositionFromDrag(l, 76, 0, 0, 99, 10), 45); // t = 76 / 152, nearest(90 x 0.5)
    EXPECT_EQ(ScrollPositionFromDrag(l, 400, 0, 0, 99, 10), 90);
    EXPECT_EQ(ScrollPositionFromDrag(l, -30, 0, 0, 99, 10), 0);
    const TKvScrollBarLayout n = LayoutScrollBar(sbHorizontal, 200, 16, 0, 100, 50, 0);
    EXPECT_EQ(ScrollPositionFromDrag(n, 0, n.offset, 0, 100, 0), 50);
    EXPECT_EQ(ScrollPositionFromDrag(n, 38, n.offset, 0, 100, 0), 75);
}

TEST(ScrollBarArithmetic, PartsAreHitThumbFirst)
{
    const TKvScrollBarLayout l = LayoutScrollBar(sbHorizontal, 200, 16, 0, 100, 0, 0);
    EXPECT_EQ(ScrollBarPartAt(l, TPoint(20, 8)), TKvLessScrollBar::ptThumb); // the thumb at 16 .. 32
    EXPECT_EQ(ScrollBarPartAt(l, TPoint(15, 8)), TKvLessScrollBar::ptMinArrow);
    EXPECT_EQ(ScrollBarPartAt(l, TPoint(184, 8)), TKvLessScrollBar::ptMaxArrow);
    EXPECT_EQ(ScrollBarPartAt(l, TPoint(100, 8)), TKvLessScrollBar::ptNone);
}

// ---- the bar's writers

class ScrollBarState : public ::testing::Test {
protected:
    void SetUp() override
    {
        bar.OnChange = [this](TObject*) { ++changes; };
    }
    TKvLessScrollBar bar{nullptr};
    int changes = 0;
};

TEST_F(ScrollBarState, StartsAsDesigned)
{
    EXPECT_EQ(bar.Width(), 200);
    EXPECT_EQ(bar.Height(), 16);
    EXPECT_EQ(bar.Min(), 0);
    EXPECT_EQ(bar.Max(), 100);
    EXPECT_EQ(bar.Position(), 0);
    EXPECT_EQ(bar.PageSize(), 0);
    EXPECT_EQ(bar.Kind(), sbHorizontal);
    EXPECT_FALSE(bar.ControlStyle() & csOpaque);
    ASSERT_NE(bar.SkinManager(), nullptr);
    EXPECT_EQ(bar.SkinManager()->GetName(), "ScrollBar");
}

TEST_F(ScrollBarState, PositionWritesClampAndFireOnChangeOnlyWhenItMoves)
{
    bar.SetPosition(150);
    EXPECT_EQ(bar.Position(), 100);
    EXPECT_EQ(changes, 1);
    bar.SetPosition(100);
    EXPECT_EQ(changes, 1);
    bar.SetPosition(-5);
    EXPECT_EQ(bar.Position(), 0);
    EXPECT_EQ(changes, 2);
}

TEST_F(ScrollBarState, SetParamsClampsWithoutAnEvent)
{
    bar.SetParams(0, 99, 500, 10);
    EXPECT_EQ(bar.Position(), 90);
    EXPECT_EQ(bar.PageSize(), 10);
    EXPECT_EQ(changes, 0);
}

TEST_F(ScrollBarState, MinAndMaxMoveThePositionWithoutAnEvent)
{
    bar.SetPosition(50);
    changes = 0;
    bar.SetMin(60);
    EXPECT_EQ(bar.Position(), 60);
    bar.SetMax(55);
    EXPECT_EQ(bar.Position(), 55);
    EXPECT_EQ(changes, 0);
}

TEST_F(ScrollBarState, SetMaxWithAPageClampsToTheLastPagePositionWhenMinIsNotZero)
{
    bar.SetParams(1, 20, 8, 5);
    bar.SetMax(10);
    EXPECT_EQ(bar.Position(), 6); // 10 - 5 + 1, not 5
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(PositionAfterSetMax(8, 1, 10, 5), 6);
    EXPECT_EQ(PositionAfterSetMax(3, 1, 10, 5), 3);
    EXPECT_EQ(PositionAfterSetMax(3, 4, 6, 5), 4); // then at least Min
}

TEST_F(ScrollBarState, APageSizeIsTakenOnlyWhenItFitsAfterThePosition)
{
    bar.SetParams(1, 10, 6, 0);
    bar.SetPageSize(5); // 6 - 1 + 5 <= 10
    EXPECT_EQ(bar.PageSize(), 5);
    bar.SetPageSize(6); // 6 - 1 + 6 > 10
    EXPECT_EQ(bar.PageSize(), 5);
    EXPECT_TRUE(PageSizeFits(6, 1, 10, 5));
    EXPECT_FALSE(PageSizeFits(6, 1, 10, 6));
}

TEST_F(ScrollBarState, WantsTheArrowKeys)
{
    for (unsigned short key : {VK_LEFT, VK_UP, VK_RIGHT, VK_DOWN})
        EXPECT_EQ(bar.Perform(CM_WANTSPECIALKEY, key), 1) << key;
    EXPECT_EQ(bar.Perform(CM_WANTSPECIALKEY, VK_NEXT), 0);
}

// ---- the mouse

// A 200 x 16 bar on a shown form, events recorded by name in order.
class ScrollBarMouse : public ::testing::Test {
protected:
    void SetUp() override
    {
        form = kvtest::MakeForm(Bounds(60, 60, 300, 120));
        bar = new TKvLessScrollBar(form.get());
        bar->SetBounds(20, 40, 200, 16);
        bar->SetParent(form.get());
        bar->SetPosition(50);
        bar->OnChange = [this](TObject*) { events.push_back("change"); };
        bar->OnPageUp = [this](TObject*) { events.push_back("pageup"); };
        bar->OnPageDown = [this](TObject*) { events.push_back("pagedown"); };
        bar->OnLastChange = [this](TObject*) { events.push_back("lastchange"); };
        kvtest::WindowOf(bar);
        // The window system drops a move to where the pointer already is: start from a spot off the bar.
        kvtest::MouseMove(bar, TPoint(250, 70));
    }
    int Count(const std::string& name) const { return int(std::count(events.begin(), events.end(), name)); }

    std::unique_ptr<TForm> form;
    TKvLessScrollBar* bar = nullptr;
    std::vector<std::string> events;
};

TEST_F(ScrollBarMouse, AHeldArrowStepsAtOnceThenRepeatsUntilReleased)
{
    kvtest::MouseMove(bar, TPoint(8, 8));
    kvtest::MousePress(bar, TPoint(8, 8));
    EXPECT_EQ(bar->Position(), 49); // at once
    EXPECT_EQ(bar->PressedPart(), TKvLessScrollBar::ptMinArrow);
    ASSERT_TRUE(kvtest::WaitFor([this] { return bar->Position() <= 46; }));
    kvtest::MouseRelease(bar, TPoint(8, 8));
    const int released = bar->Position();
    ASSERT_TRUE(kvtest::OutlastTimers(TKvLessScrollBar::kRepeat)) << "a repeat's time has passed";
    EXPECT_EQ(bar->Position(), released);
    EXPECT_EQ(bar->Action(), TKvLessScrollBar::raNone);
    EXPECT_EQ(bar->PressedPart(), TKvLessScrollBar::ptNone);
}

TEST_F(ScrollBarMouse, TheFirstTickOnlyResetsTheTimerAndLaterTicksStep)
{
    kvtest::MouseMove(bar, TPoint(192, 8));
    kvtest::MousePress(bar, TPoint(192, 8));
    EXPECT_EQ(bar->Position(), 51);
    bar->Perform(WM_TIMER, TKvLessScrollBar::kRepeatTimer); // the 500-ms tick: nothing but the switch to 50 ms
    EXPECT_EQ(bar->Position(), 51);
    bar->Perform(WM_TIMER, TKvLessScrollBar::kRepeatTimer);
    EXPECT_EQ(bar->Position(), 52);
    bar->Perform(WM_TIMER, TKvLessScrollBar::kRepeatTimer);
    EXPECT_EQ(bar->Position(), 53);
    EXPECT_EQ(Count("change"), 3);
    kvtest::MouseRelease(bar, TPoint(192, 8));
}

TEST_F(ScrollBarMouse, ArrowEventsReplaceTheirSteps)
{
    int down = 0, up = 0;
    bar->OnDownButtonClick = [&down](TObject*) { ++down; };
    bar->OnUpButtonClick = [&up](TObject*) { ++up; };
    kvtest::MouseClick(bar, TPoint(8, 8));
    kvtest::MouseClick(bar, TPoint(192, 8));
    EXPECT_EQ(down, 1);
    EXPECT_EQ(up, 1);
    EXPECT_EQ(bar->Position(), 50);
}

TEST_F(ScrollBarMouse, ATrackClickAfterTheThumbChangesBeforeItPagesDown)
{
    kvtest::MouseMove(bar, TPoint(150, 8));
    kvtest::MousePress(bar, TPoint(150, 8));
    kvtest::MouseRelease(bar, TPoint(150, 8));
    EXPECT_EQ(events, (std::vector<std::string>{"change", "pagedown"}));
    EXPECT_EQ(bar->Position(), 51);
    kvtest::MouseMove(bar, TPoint(40, 8));
    kvtest::MouseClick(bar, TPoint(40, 8));
    EXPECT_EQ(events, (std::vector<std::string>{"change", "pagedown", "change", "pageup"}));
}

TEST_F(ScrollBarMouse, PagingStopsWhenTheThumbReachesThePointer)
{
    kvtest::MouseMove(bar, TPoint(120, 8));
    kvtest::MousePress(bar, TPoint(120, 8));
    ASSERT_TRUE(kvtest::WaitFor([this] { return bar->Action() == TKvLessScrollBar::raNone; }));
    kvtest::MouseRelease(bar, TPoint(120, 8));
    EXPECT_GE(bar->Layout().thumb.Right, 120);
    const TKvScrollBarLayout before = LayoutScrollBar(sbHorizontal, 200, 16, 0, 100, bar->Position() - 1, 0);
    EXPECT_LT(before.thumb.Right, 120);
    EXPECT_EQ(Count("pagedown"), bar->Position() - 50);
}

TEST_F(ScrollBarMouse, LeavingStopsPagingDownButNotPagingUp)
{
    kvtest::MouseMove(bar, TPoint(150, 8));
    kvtest::MousePress(bar, TPoint(150, 8));
    EXPECT_EQ(bar->Action(), TKvLessScrollBar::raPageToMax);
    kvtest::MouseMove(bar, TPoint(150, 60));
    EXPECT_EQ(bar->Action(), TKvLessScrollBar::raNone);
    kvtest::MouseRelease(bar, TPoint(150, 60));

    kvtest::MouseMove(bar, TPoint(40, 8));
    kvtest::MousePress(bar, TPoint(40, 8));
    EXPECT_EQ(bar->Action(), TKvLessScrollBar::raPageToMin);
    kvtest::MouseMove(bar, TPoint(40, 60));
    EXPECT_EQ(bar->Action(), TKvLessScrollBar::raPageToMin);
    kvtest::MouseRelease(bar, TPoint(40, 60));
    EXPECT_EQ(bar->Action(), TKvLessScrollBar::raNone);
}

TEST_F(ScrollBarMouse, DraggingTheThumbFollowsThePointerAndTheLeftReleaseReportsIt)
{
    bar->SetParams(0, 99, 0, 10);
    kvtest::MouseMove(bar, TPoint(24, 8));
    kvtest::MousePress(bar, TPoint(24, 8));
    EXPECT_TRUE(bar->Dragging());
    kvtest::MouseMove(bar, TPoint(100, 8)); // +76 pixels
    EXPECT_EQ(bar->Position(), 45);
    kvtest::MouseMove(bar, TPoint(100, 40)); // off the bar the drag goes on
    EXPECT_EQ(bar->Position(), 45);
    kvtest::MouseRelease(bar, TPoint(100, 40));
    EXPECT_FALSE(bar->Dragging());
    EXPECT_EQ(Count("lastchange"), 1);
    EXPECT_EQ(events.back(), "lastchange");
}

TEST_F(ScrollBarMouse, ARightReleaseEndsALeftDragWithoutLastChange)
{
    QWindow* window = kvtest::WindowOf(bar);
    const QPoint at = kvtest::InWindow(bar, TPoint(100, 8));
    kvtest::MouseMove(bar, TPoint(100, 8));
    QTest::mousePress(window, Qt::LeftButton, {}, at);
    EXPECT_TRUE(bar->Dragging());
    QTest::mousePress(window, Qt::RightButton, Qt::NoModifier, at);
    QTest::mouseRelease(window, Qt::RightButton, Qt::NoModifier, at);
    EXPECT_FALSE(bar->Dragging());
    QTest::mouseRelease(window, Qt::LeftButton, {}, at);
    EXPECT_EQ(Count("lastchange"), 0);
}

TEST_F(ScrollBarMouse, ARightPressDoesNothing)
{
    kvtest::MouseMove(bar, TPoint(8, 8));
    kvtest::MouseClick(bar, TPoint(8, 8), Qt::RightButton);
    EXPECT_EQ(bar->Position(), 50);
    EXPECT_TRUE(events.empty());
}

TEST_F(ScrollBarMouse, HotPartsFollowThePointerAndClearOnLeaving)
{
    kvtest::MouseMove(bar, TPoint(8, 8));
    EXPECT_EQ(bar->HotPart(), TKvLessScrollBar::ptMinArrow);
    kvtest::MouseMove(bar, TPoint(100, 8));
    EXPECT_EQ(bar->HotPart(), TKvLessScrollBar::ptThumb);
    kvtest::MouseMove(bar, TPoint(60, 8));
    EXPECT_EQ(bar->HotPart(), TKvLessScrollBar::ptNone);
    kvtest::MouseMove(bar, TPoint(192, 8));
    EXPECT_EQ(bar->HotPart(), TKvLessScrollBar::ptMaxArrow);
    kvtest::MouseMove(bar, TPoint(192, 60));
    EXPECT_EQ(bar->HotPart(), TKvLessScrollBar::ptNone);
}

TEST_F(ScrollBarMouse, TheWheelStepsOnlyWhileTheParentHasTheFocus)
{
    const auto wheel = [this](int delta) {
        const QPointF local(100, 8);
        QWheelEvent e(local, bar->mapToGlobal(local), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(bar, &e);
    };
    wheel(120);
    EXPECT_EQ(bar->Position(), 50);
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get(), kvtest::WaitLimitMs()));
    form->SetFocus();
    ASSERT_TRUE(kvtest::WaitFor([this] { return form->Focused(); }));
    wheel(120);
    EXPECT_EQ(bar->Position(), 49);
    wheel(-120);
    wheel(-120);
    EXPECT_EQ(bar->Position(), 51);
}

} // namespace
