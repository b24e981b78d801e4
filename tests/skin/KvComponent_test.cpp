// The skinned pop-up menu: placement on the desktop as plain functions; the item tree; layout, hot tracking, the
// submenu timers and the click rules with the window system's own mouse events on two offscreen screens (1920 x 1080
// and 1280 x 1024 right of it); the rendered menu against the cuts of "Menu".
#include "MenuTestScreens.h"

#include <QTimer>
#include <gtest/gtest.h>
#include <stdexcept>

#include "KvControlsTest.h"
#include "KvTestWaits.h"

#include "KvComponent.h"

namespace {

// ---- placement

const TRect kDesktop = Rect(0, 0, 1920, 1080);
// The size every placement case passes. Against kDesktop, a menu fits at x only while x + 100 <=
// 1920, and at y only while y + 50 <= 1080.
const QSize kMenuSize(100, 50);

// One placement case: a label that becomes the case's name, a function that computes a placement,
// and the top-left corner that function must return.
struct PlaceCase {
    const char* name;
    // A plain function pointer, so each case's lambda captures nothing and can only reach the
    // file's constants.
    TPoint (*place)();
    TPoint expected;
};

class Placement : public ::testing::TestWithParam<PlaceCase> {};

// Each case runs its own placement function and compares only the resulting top-left corner with
// the expected one.
TEST_P(Placement, OfA100By50MenuOn1920By1080)
{
    EXPECT_EQ(GetParam().place(), GetParam().expected);
}

// Popup: from (1900, 1060) a 100 x 50 menu would end at 2000 and 1110, so it flips to 1800 and
// 1010. At (1820, 1030) it ends exactly on 1920 and 1080, so it stays. Below a button: the top is
// the button's bottom less 2 (120 gives 118), and the menu's right aligns to the button's right
// (1910 - 100 = 1810). If that still overflows, it aligns to the desktop's right (1920 - 100 =
// 1820). Past the bottom it goes above (1040 - 50 = 990). Submenu: x is the window's right, y is
// window top + item top - 3 (100 + 23 - 3 = 120).
INSTANTIATE_TEST_SUITE_P(
    Menu, Placement,
    ::testing::Values(
        PlaceCase{"PopupNearTheBottomRightCornerGoesLeftAndUp",
                  [] { return MenuPopupPlace(TPoint(1900, 1060), kMenuSize, kDesktop); }, TPoint(1800, 1010)},
        PlaceCase{"PopupInsideStaysAtThePoint", [] { return MenuPopupPlace(TPoint(500, 400), kMenuSize, kDesktop); },
                  TPoint(500, 400)},
        PlaceCase{"PopupTouchingTheEdgesStays", [] { return MenuPopupPlace(TPoint(1820, 1030), kMenuSize, kDesktop); },
                  TPoint(1820, 1030)},
        PlaceCase{"PopupBelowAtTheRightEdgeAlignsToTheButtonsRight",
                  [] { return MenuPopupBelowPlace(Rect(1880, 100, 1910, 120), kMenuSize, kDesktop); },
                  TPoint(1810, 118)},
        PlaceCase{"PopupBelowPastTheDesktopAlignsToTheDesktopsRight",
                  [] { return MenuPopupBelowPlace(Rect(1880, 100, 1950, 120), kMenuSize, kDesktop); },
                  TPoint(1820, 118)},
        PlaceCase{"PopupBelowOverlapsTheButtonsLastTwoRows",
                  [] { return MenuPopupBelowPlace(Rect(300, 100, 340, 120), kMenuSize, kDesktop); }, TPoint(300, 118)},
        PlaceCase{"PopupBelowFromANegativeLeftStartsAt0",
                  [] { return MenuPopupBelowPlace(Rect(-20, 100, 20, 120), kMenuSize, kDesktop); }, TPoint(0, 118)},
        PlaceCase{"PopupBelowAtTheBottomGoesAboveTheButton",
                  [] { return MenuPopupBelowPlace(Rect(300, 1040, 340, 1060), kMenuSize, kDesktop); },
                  TPoint(300, 990)},
        PlaceCase{"SubmenuRightOfItsItemLevelWithIt",
                  [] { return SubmenuPlace(Rect(100, 100, 220, 150), Rect(1, 23, 119, 43), kMenuSize, 3, kDesktop); },
                  TPoint(220, 120)},
        PlaceCase{"SubmenuAtTheRightEdgeGoesLeftOfTheWindow",
                  [] { return SubmenuPlace(Rect(1850, 100, 1920, 150), Rect(1, 3, 69, 23), kMenuSize, 3, kDesktop); },
                  TPoint(1750, 100)},
        PlaceCase{"SubmenuAtTheBottomGoesAboveTheWindow",
                  [] { return SubmenuPlace(Rect(100, 1040, 220, 1080), Rect(1, 23, 119, 43), kMenuSize, 3, kDesktop); },
                  TPoint(220, 990)}),
    [](const ::testing::TestParamInfo<PlaceCase>& info) { return std::string(info.param.name); });

// ---- the item tree

TEST(MenuItems, AddAppendsVisibleChildrenAndIndexesOutsideGiveNothing)
{
    // A menu with no owner; the item tree is built and read without any window being shown.
    TKvMenu menu(nullptr);
    // Items() is the root item, and its children are the menu's top-level entries.
    TKvMenuItem* root = menu.Items();
    TKvMenuItem* a = root->Add();
    TKvMenuItem* b = root->Add();
    EXPECT_EQ(root->GetCount(), 2);
    EXPECT_EQ(root->GetItem(0), a);
    // Indexes outside 0 .. count - 1, on either side, return null rather than failing.
    EXPECT_EQ(root->GetItem(2), nullptr);
    EXPECT_EQ(root->GetItem(-1), nullptr);
    EXPECT_EQ(a->Parent(), root);
    EXPECT_EQ(a->Menu(), &menu);
    // A new item starts with no picture (-1), visible and enabled.
    EXPECT_EQ(a->ImageIndex(), -1);
    EXPECT_TRUE(a->Visible());
    EXPECT_TRUE(a->Enabled());
    EXPECT_EQ(root->VisibleItems(), (std::vector<TKvMenuItem*>{a, b}));
    // Deleting at an index outside the range is ignored, so the count stays 2.
    root->Delete(2);
    root->Delete(-1);
    EXPECT_EQ(root->GetCount(), 2);
    root->Delete(0);
    EXPECT_EQ(root->GetCount(), 1);
    EXPECT_EQ(root->VisibleItems(), std::vector<TKvMenuItem*>{b});
    // Clear empties both the full child list and the visible list.
    root->Clear();
    EXPECT_EQ(root->GetCount(), 0);
    EXPECT_EQ(root->VisibleCount(), 0);
}

TEST(MenuItems, HidingTakesAnItemOffTheVisibleChildrenAndShowingPutsItBackLast)
{
    TKvMenu menu(nullptr);
    TKvMenuItem* a = menu.Items()->Add();
    TKvMenuItem* b = menu.Items()->Add();
    a->SetVisible(false);
    EXPECT_EQ(menu.Items()->VisibleItems(), std::vector<TKvMenuItem*>{b});
    // Hiding an item that is already hidden must not remove a second entry; the visible count
    // stays 1.
    a->SetVisible(false);
    EXPECT_EQ(menu.Items()->VisibleCount(), 1);
    // Showing it again appends it to the end of the visible list instead of restoring its old
    // place, while GetItem keeps the order the items were added in.
    a->SetVisible(true);
    EXPECT_EQ(menu.Items()->VisibleItems(), (std::vector<TKvMenuItem*>{b, a}));
    EXPECT_EQ(menu.Items()->GetItem(0), a) << "the order of all children stays";
}

TEST(MenuItems, AClickGivesTheItemItselfAsSender)
{
    TKvMenu menu(nullptr);
    std::vector<QString> clicked;
    // The handler reads the caption through the sender, so a single handler shared by both items
    // can tell them apart.
    const TNotifyEvent handler = [&](TObject* sender) {
        clicked.push_back(static_cast<TKvMenuItem*>(sender)->Caption());
    };
    for (const char* caption : {"删除", "修改"}) {
        TKvMenuItem* item = menu.Items()->Add();
        item->SetCaption(caption);
        item->OnClick = handler;
    }
    // Clicked in reverse order, so the recorded captions follow the clicks rather than the order
    // the items were added.
    menu.Items()->GetItem(1)->Click();
    menu.Items()->GetItem(0)->Click();
    EXPECT_EQ(clicked, (std::vector<QString>{"修改", "删除"}));
}

// ---- the menu on the screen

TPoint Center(const TKvMenuItem* item)
{
    // Midpoint by integer division; for example, an item spanning rows 3 to 23 gives row 13.
    const TRect r = item->ItemRect;
    return TPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
}

int TextWidthIn(const TControl* control, const QString& text)
{
    // A 1 x 1 bitmap is enough, since only its canvas is used to measure text in the control's
    // font; the layout cases compare window widths against these measurements.
    TBitmap scratch(1, 1);
    scratch.Canvas().Font = control->Font();
    return scratch.Canvas().TextWidth(text);
}

class PopupMenu : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The form must be shown and active before any menu pops up; the assertion stops the case
        // if activation does not arrive within the wait limit.
        form = kvtest::MakeForm(Bounds(100, 100, 600, 400));
        form->Show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get(), kvtest::WaitLimitMs()));
        // Owned by the form, so the menu's windows take the form as their parent, as the layout
        // case checks.
        menu = new TKvMenu(form.get());
        // Every hide is recorded, so cases can check that closing happens once and comes before
        // any click.
        menu->OnHide = [this](TObject* sender) {
            EXPECT_EQ(sender, menu);
            events.push_back("hide");
        };
        // The window system drops a move to where the mouse already is: start each case from elsewhere.
        kvtest::MouseMove(form.get(), TPoint(2, 2));
        kvtest::MouseMove(form.get(), TPoint(3, 3));
    }
    void TearDown() override
    {
        // Runs even when a case left the menu open. Cases that delete the menu create a new one so
        // this call has an object to work on.
        menu->CloseMenu();
        // Lets the closed windows handle their pending events before the form goes away.
        kvtest::Pump(10);
    }

    TKvMenuItem* Add(TKvMenuItem* parent, const QString& caption)
    {
        TKvMenuItem* item = parent->Add();
        item->SetCaption(caption);
        // Each click asserts that the root window is already gone when the handler runs, then
        // records the item's caption after the "hide".
        item->OnClick = [this](TObject* sender) {
            EXPECT_EQ(menu->RootWindow(), nullptr) << "every level closed first";
            events.push_back("click " + static_cast<TKvMenuItem*>(sender)->Caption().toStdString());
        };
        return item;
    }
    // "打开", "-", "更多" > ("子项一", "子项二"), "禁用" (disabled), "空" > (a hidden "隐藏").
    void BuildTree()
    {
        open = Add(menu->Items(), "打开");
        separator = Add(menu->Items(), "-");
        more = Add(menu->Items(), "更多");
        first = Add(more, "子项一");
        second = Add(more, "子项二");
        disabled = Add(menu->Items(), "禁用");
        disabled->SetEnabled(false);
        empty = Add(menu->Items(), "空");
        // The hidden child leaves "空" with children but none of them visible; this is the case
        // where clicking a parent closes the menu.
        Add(empty, "隐藏")->SetVisible(false);
    }
    TKvMenuPopWindow* Root() const { return menu->RootWindow(); }
    // Rests the mouse on an item with children until its submenu shows.
    TKvMenuPopWindow* OpenSubmenu(TKvMenuItem* item)
    {
        // First a move one pixel to the left, then to the centre, so the second move is a real
        // change even if the mouse was already resting on the centre.
        kvtest::MouseMove(item->OwnerWindow, Center(item) - TPoint(1, 0));
        kvtest::MouseMove(item->OwnerWindow, Center(item));
        // Throws rather than returning null, so the case stops at once instead of using a window
        // that did not open.
        if (!kvtest::WaitFor([item] { return item->SubWindow && item->SubWindow->Visible(); }))
            throw std::runtime_error("the submenu did not open");
        return item->SubWindow;
    }

    // A move that reaches the window without the event loop running after it: moves made this way one after the
    // other come as a quick hand's do, with no timer between them.
    static void MoveBeforeTheLoopRuns(TControl* control, const TPoint& client)
    {
        QWindow* window = kvtest::WindowOf(control);
        const QPoint local = kvtest::InWindow(control, client);
        // Stepping the shared timestamp keeps it increasing across these hand-made moves and the
        // helper's other mouse events.
        QTest::lastMouseTimestamp += 1;
        // Handing the event straight to the window delivers it synchronously; the local and global
        // positions are both derived from the control's client point.
        qt_handleMouseEvent(window, local, window->mapToGlobal(local), Qt::NoButton, Qt::NoButton, QEvent::MouseMove,
                            Qt::NoModifier, QTest::lastMouseTimestamp);
    }
    // Runs the event loop until the windows that closed have freed themselves.
    template <class... Windows>
    static bool Freed(const Windows&... windows)
    {
        return kvtest::WaitFor([&] {
            // Closed windows free themselves through deferred deletion. Sending those posted
            // events directly lets the guarded pointers turn null.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            // The fold is true only when every guarded pointer is null.
            return (windows.isNull() && ...);
        });
    }

    // Owns the form, which every menu window in these cases takes as its parent.
    std::unique_ptr<TForm> form;
    TKvMenu* menu = nullptr;
    // The "hide" and "click" entries in the order the handlers recorded them; cases compare the
    // whole list.
    std::vector<std::string> events;
    TKvMenuItem *open = nullptr, *separator = nullptr, *more = nullptr, *first = nullptr, *second = nullptr;
    TKvMenuItem *disabled = nullptr, *empty = nullptr;
};

TEST_F(PopupMenu, ItemsAreLaidOutOneUnderTheOtherAndTheWindowFitsThem)
{
    Add(menu->Items(), "A");
    Add(menu->Items(), "-");
    Add(menu->Items(), "B");
    menu->Popup(TPoint(300, 300));
    TKvMenuPopWindow* root = Root();
    ASSERT_NE(root, nullptr);
    const int w = root->Width();
    const int widest = std::max({TextWidthIn(root, "A"), TextWidthIn(root, "-"), TextWidthIn(root, "B")});
    EXPECT_EQ(w, widest + 55);
    // 50 = 3 frame rows + 20 for "A" + 4 for the separator + 20 for "B" + 3 below, matching the
    // item rects checked next.
    EXPECT_EQ(root->Height(), 50);
    // Items span from x 1 to w - 1, leaving one frame column on each side.
    EXPECT_EQ(menu->Items()->GetItem(0)->ItemRect, Rect(1, 3, w - 1, 23));
    EXPECT_EQ(menu->Items()->GetItem(1)->ItemRect, Rect(1, 23, w - 1, 27));
    EXPECT_EQ(menu->Items()->GetItem(2)->ItemRect, Rect(1, 27, w - 1, 47));
    EXPECT_TRUE(menu->Items()->GetItem(1)->IsSeparator);
    EXPECT_FALSE(menu->Items()->GetItem(0)->IsSeparator);
    EXPECT_EQ(root->BoundsRect(), Bounds(300, 300, w, 50));
    // The window shape cuts 3-pixel corners at the top and 4-pixel corners at the bottom, measured
    // from the window's full size.
    EXPECT_EQ(root->WindowRgn(), CreatePolygonRgn({{0, 3}, {3, 0}, {w - 3, 0}, {w, 3}, {w, 46}, {w - 4, 50},
                                                   {4, 50}, {0, 46}}));
    EXPECT_EQ(root->Parent(), form.get());
    EXPECT_EQ(root->WindowClassName(), "TKvMenuPopWindow");
}

TEST_F(PopupMenu, AnItemWithChildrenIsSixPixelsWiderAndHiddenItemsTakeNoRoom)
{
    TKvMenuItem* parent = Add(menu->Items(), "A");
    Add(parent, "x");
    TKvMenuItem* hidden = Add(menu->Items(), QString(40, QChar(u'宽')));
    hidden->SetVisible(false);
    Add(menu->Items(), "B");
    menu->Popup(TPoint(300, 300));
    // "A" counts 6 pixels more because it has a child. The 40-character hidden caption would be
    // the widest, but it is left out of the width.
    EXPECT_EQ(Root()->Width(), std::max(TextWidthIn(Root(), "A") + 6, TextWidthIn(Root(), "B")) + 55);
    EXPECT_EQ(hidden->ItemRect, TRect{});
    EXPECT_EQ(menu->Items()->GetItem(2)->ItemRect.Top, 23);
    // 46 = 3 + 20 + 20 + 3: the hidden item takes no rows, so "B" starts at row 23.
    EXPECT_EQ(Root()->Height(), 46);
}

TEST_F(PopupMenu, TheDesktopIsTheScreenThatHoldsThePoint)
{
    Add(menu->Items(), "A");
    Add(menu->Items(), "-");
    Add(menu->Items(), "B");
    menu->Popup(TPoint(500, 500));
    // The widths come from this first popup because they depend on the font; three items give a
    // height of 50, as in the layout case.
    const int w = Root()->Width(), h = Root()->Height();
    ASSERT_EQ(h, 50);
    menu->Popup(TPoint(1900, 1060));
    // The point lies on the first screen, so that screen's right edge of 1920 decides: 1900 + w
    // passes it and the menu moves left by w. The room past 1920 on the next screen does not
    // count.
    EXPECT_EQ(Root()->BoundsRect(), Bounds(1900 - w, 1010, w, h)) << "not onto the screen right of it";
    menu->Popup(TPoint(3150, 1000));
    // The second screen ends at 1920 + 1280 = 3200 across and at 1024 down. 1000 + 50 passes 1024,
    // so the menu moves up to 950.
    EXPECT_EQ(Root()->BoundsRect(), Bounds(3150 - w, 950, w, h)) << "the second screen is 1024 high";
    menu->PopupBelow(Rect(1880, 100, 1910, 120));
    // Right-aligned to the button's right at 1910 on the first screen, with its top at 120 - 2.
    EXPECT_EQ(Root()->BoundsRect(), Bounds(1910 - w, 118, w, h));
    menu->PopupBelow(Rect(1940, 100, 1980, 120));
    // The button starts on the second screen, where 1940 + w fits, so the menu stays at the
    // button's left.
    EXPECT_EQ(Root()->BoundsRect(), Bounds(1940, 118, w, h));
}

TEST_F(PopupMenu, ASecondPopupClosesTheFirst)
{
    Add(menu->Items(), "A");
    menu->Popup(TPoint(300, 300));
    // A QPointer shows whether the old window was freed; here it must still exist and report
    // itself closed.
    QPointer<TKvMenuPopWindow> before = Root();
    menu->Popup(TPoint(400, 300));
    EXPECT_NE(Root(), before.data());
    EXPECT_TRUE(before && before->Closed());
    // Only one hide, for the first popup that was closed; the new popup sends none.
    EXPECT_EQ(events, std::vector<std::string>{"hide"});
    // The root item's SubWindow is the current root window.
    EXPECT_EQ(menu->Items()->SubWindow, Root());
}

TEST_F(PopupMenu, HoveringAnEnabledItemMakesItHot)
{
    BuildTree();
    menu->Popup(TPoint(300, 300));
    kvtest::MouseMove(Root(), Center(open));
    EXPECT_TRUE(open->Hot);
    EXPECT_EQ(Root()->HotItem(), open);
    EXPECT_EQ(Root()->HotIndex(), 0);
    // Moving onto a disabled item cools the previous hot item and leaves no hot item at all (index
    // -1).
    kvtest::MouseMove(Root(), Center(disabled));
    EXPECT_FALSE(open->Hot);
    EXPECT_FALSE(disabled->Hot);
    EXPECT_EQ(Root()->HotItem(), nullptr);
    EXPECT_EQ(Root()->HotIndex(), -1);
}

TEST_F(PopupMenu, ASubmenuOpensAfter200MsNotAt150)
{
    BuildTree();
    menu->Popup(TPoint(300, 300));
    // Timers due together fire in the order of their times, however late the loop gets to them: a look due 150 ms
    // after a moment before the mouse arrives comes before the item's timer, one due 250 ms after a moment after it
    // comes after, on any machine at any load.
    std::vector<std::string> seen;
    // Records whether the submenu exists at the moment each single-shot timer fires.
    const auto look = [&](const char* when) {
        seen.push_back(std::string(when) + (more->SubWindow ? " open" : " shut"));
    };
    QTimer::singleShot(150, [&] { look("150"); });
    kvtest::MouseMove(Root(), Center(more));
    QTimer::singleShot(250, [&] { look("250"); });
    EXPECT_TRUE(more->Hot);
    // SubPending stays 0 while the mouse rests on the item; the next case shows it becoming 1 once
    // the mouse leaves.
    EXPECT_EQ(more->SubPending, 0);
    ASSERT_TRUE(kvtest::WaitFor([&] { return seen.size() == 2; }));
    EXPECT_EQ(seen, (std::vector<std::string>{"150 shut", "250 open"}));
    ASSERT_NE(more->SubWindow, nullptr);
    EXPECT_TRUE(more->SubOpen);
    EXPECT_TRUE(more->SubWindow->Visible());
    // A submenu window is not a root. It points back at its item, and the item's children name it
    // as their owner window.
    EXPECT_FALSE(more->SubWindow->IsRoot);
    EXPECT_EQ(more->SubWindow->Item(), more);
    EXPECT_EQ(first->OwnerWindow, more->SubWindow);
    EXPECT_EQ(more->SubWidth(), more->SubWindow->Width());
    // 46 = 3 + two 20-row children + 3.
    EXPECT_EQ(more->SubHeight(), 46);
}

TEST_F(PopupMenu, ASubmenuSitsRightOfItsItemLevelWithIt)
{
    Add(menu->Items(), "A");
    TKvMenuItem* parent = Add(menu->Items(), "B");
    Add(parent, "C");
    menu->Popup(TPoint(100, 100));
    // The first popup only measures w; the second places the root so its right edge falls at 220.
    const int w = Root()->Width();
    menu->Popup(TPoint(220 - w, 100));
    TKvMenuPopWindow* sub = OpenSubmenu(parent);
    ASSERT_NE(sub, nullptr);
    // x = 220, the root's right edge; y = 100 + 23 - 3, the second item's top less 3, as in the
    // placement case.
    EXPECT_EQ(sub->BoundsRect().TopLeft(), TPoint(220, 120));
    EXPECT_EQ(sub->Parent(), form.get());
}

TEST_F(PopupMenu, MovingToAnotherItemClosesTheSubmenuOnItsNextTick)
{
    BuildTree();
    menu->Popup(TPoint(300, 300));
    QPointer<TKvMenuPopWindow> sub = OpenSubmenu(more);
    // It closes on the item's next tick, after a timer of 100 ms started before the mouse left the item (timers
    // fire in the order of their times, however late the loop gets to them).
    bool openAt100 = false;
    // At 100 ms the submenu must still exist, which shows the close waits for the item's timer
    // tick rather than happening on the move.
    QTimer::singleShot(100, [&] { openAt100 = more->SubWindow != nullptr; });
    kvtest::MouseMove(Root(), Center(open));
    EXPECT_FALSE(more->Hot);
    // SubPending set to 1 marks the close as pending until that tick.
    EXPECT_EQ(more->SubPending, 1);
    ASSERT_TRUE(kvtest::WaitFor([&] { return !more->SubWindow; }));
    EXPECT_TRUE(openAt100);
    EXPECT_FALSE(more->SubOpen);
    // The window may already be freed, so either null or closed passes.
    EXPECT_TRUE(!sub || sub->Closed());
    EXPECT_TRUE(Root()->Visible());
}

TEST_F(PopupMenu, GoingBackToTheItemInTimeKeepsItsSubmenu)
{
    BuildTree();
    menu->Popup(TPoint(300, 300));
    TKvMenuPopWindow* sub = OpenSubmenu(more);
    // Both moves arrive before any timer can fire, so the mouse leaves the item and returns
    // between two ticks.
    MoveBeforeTheLoopRuns(Root(), Center(open));
    MoveBeforeTheLoopRuns(Root(), Center(more));
    // Outlasting 200 ms gives the item's timer at least one tick, in which a pending close would
    // have run.
    ASSERT_TRUE(kvtest::OutlastTimers(200)) << "the item's timer has ticked";
    EXPECT_EQ(more->SubWindow, sub);
    EXPECT_TRUE(sub->Visible());
}

TEST_F(PopupMenu, LeavingASubmenuForTheDesktopKeepsItButLeavingItsColdItemClosesIt)
{
    BuildTree();
    menu->Popup(TPoint(300, 300));
    QPointer<TKvMenuPopWindow> sub = OpenSubmenu(more);
    kvtest::MouseMove(sub, Center(first));
    EXPECT_TRUE(first->Hot);
    EXPECT_TRUE(more->Hot) << "the root keeps its item hot while the submenu shows";
    // Leaving the submenu for the form while its item is still hot keeps the submenu open.
    kvtest::MouseMove(form.get(), TPoint(5, 5));
    EXPECT_TRUE(sub->Visible());
    // The mouse crosses another item of the root and comes into the submenu again before the timer: leaving the
    // submenu now closes it, since its item went cold.
    MoveBeforeTheLoopRuns(Root(), Center(open));
    ASSERT_TRUE(sub && !sub->Closed());
    MoveBeforeTheLoopRuns(sub, Center(first));
    // This time leaving the submenu closes it synchronously; the check follows the move with no
    // loop run in between.
    MoveBeforeTheLoopRuns(form.get(), TPoint(5, 5));
    EXPECT_TRUE(!sub || sub->Closed());
    EXPECT_EQ(more->SubWindow, nullptr);
    EXPECT_TRUE(Root()->Visible());
    // Runs the work queued by these direct moves before tear-down.
    QCoreApplication::processEvents();
}

TEST_F(PopupMenu, AClickOnADisabledItemOrASeparatorDoesNothing)
{
    BuildTree();
    menu->Popup(TPoint(300, 300));
    // For both the disabled item and the separator: move, then click; the root must still be shown
    // after each.
    for (TKvMenuItem* item : {disabled, separator}) {
        kvtest::MouseMove(Root(), Center(item));
        kvtest::MouseClick(Root(), Center(item));
        EXPECT_TRUE(Root() && Root()->Visible());
    }
    // Neither a hide nor a click was recorded.
    EXPECT_TRUE(events.empty());
}

TEST_F(PopupMenu, AClickOnAParentWithoutVisibleChildrenClosesWithoutAClick)
{
    BuildTree();
    menu->Popup(TPoint(300, 300));
    kvtest::MouseMove(Root(), Center(empty));
    ASSERT_TRUE(kvtest::OutlastTimers(200)) << "the item's timer has ticked";
    EXPECT_EQ(empty->SubWindow, nullptr) << "nothing to show";
    kvtest::MouseClick(Root(), Center(empty));
    // The click closes the whole menu with a single hide.
    EXPECT_EQ(Root(), nullptr);
    // No "click 空": an item whose children are all hidden closes the menu but is not treated as a
    // leaf.
    EXPECT_EQ(events, std::vector<std::string>{"hide"});
}

TEST_F(PopupMenu, AClickOnAParentWithVisibleChildrenKeepsTheMenuOpen)
{
    BuildTree();
    menu->Popup(TPoint(300, 300));
    OpenSubmenu(more);
    // Clicking the parent whose submenu is showing changes nothing.
    kvtest::MouseClick(Root(), Center(more));
    EXPECT_TRUE(Root()->Visible());
    EXPECT_TRUE(more->SubWindow->Visible());
    EXPECT_TRUE(events.empty());
}

TEST_F(PopupMenu, AClickOnALeafClosesEveryLevelAndThenFiresItsClickOnce)
{
    BuildTree();
    menu->Popup(TPoint(300, 300));
    QPointer<TKvMenuPopWindow> root = Root();
    QPointer<TKvMenuPopWindow> sub = OpenSubmenu(more);
    kvtest::MouseMove(sub, Center(second));
    kvtest::MouseClick(sub, Center(second));
    // The hide comes before the click, and the click handler itself checks that RootWindow is
    // already null.
    EXPECT_EQ(events, (std::vector<std::string>{"hide", "click 子项二"}));
    EXPECT_TRUE(!root || root->Closed());
    EXPECT_TRUE(!sub || sub->Closed());
    // Closing also resets the hot and open state along the whole path, not just the windows.
    EXPECT_FALSE(more->Hot);
    EXPECT_FALSE(more->SubOpen);
    EXPECT_FALSE(second->Hot);
    EXPECT_EQ(menu->Items()->SubWindow, nullptr);
    // The windows free themselves once the loop gets to it.
    EXPECT_TRUE(Freed(root, sub));
}

TEST_F(PopupMenu, AClickOnARootLeafFiresOnce)
{
    BuildTree();
    menu->Popup(TPoint(300, 300));
    kvtest::MouseMove(Root(), Center(open));
    kvtest::MouseClick(Root(), Center(open));
    // A leaf in the root gives the same hide-then-click order as a leaf in a submenu.
    EXPECT_EQ(events, (std::vector<std::string>{"hide", "click 打开"}));
}

TEST_F(PopupMenu, AHandlerThatFreesTheMenuIsSafe)
{
    BuildTree();
    // The handler deletes the menu from inside its own click; pumping afterwards runs whatever the
    // closed windows still had queued, with the menu already gone.
    open->OnClick = [this](TObject*) {
        delete menu;
        menu = nullptr;
    };
    menu->Popup(TPoint(300, 300));
    kvtest::MouseMove(Root(), Center(open));
    kvtest::MouseClick(Root(), Center(open));
    kvtest::Pump(20);
    EXPECT_EQ(menu, nullptr);
    menu = new TKvMenu(form.get()); // for the fixture's tear-down
}

TEST_F(PopupMenu, APressOutsideClosesEveryLevelOnce)
{
    BuildTree();
    menu->Popup(TPoint(300, 300));
    QPointer<TKvMenuPopWindow> sub = OpenSubmenu(more);
    // A click on the form, outside both menu windows.
    kvtest::MouseClick(form.get(), TPoint(5, 5));
    EXPECT_EQ(Root(), nullptr);
    EXPECT_TRUE(!sub || sub->Closed());
    EXPECT_EQ(more->SubWindow, nullptr);
    // A single hide, although two windows closed.
    EXPECT_EQ(events, std::vector<std::string>{"hide"});
}

TEST_F(PopupMenu, APressInTheSubmenuLeavesTheRootOpen)
{
    BuildTree();
    menu->Popup(TPoint(300, 300));
    TKvMenuPopWindow* sub = OpenSubmenu(more);
    // A press at (2, 2), above the submenu's first item, which begins on row 3.
    kvtest::MousePress(sub, TPoint(2, 2));
    EXPECT_TRUE(Root()->Visible());
    EXPECT_TRUE(sub->Visible());
    // The release pairs the press so the mouse is not left held down for later cases.
    kvtest::MouseRelease(sub, TPoint(2, 2));
}

TEST_F(PopupMenu, CloseMenuClosesTheOpenMenuOnlyOnce)
{
    BuildTree();
    // CloseMenu with nothing open sends no hide; repeated after a popup, it still sends only one.
    menu->CloseMenu();
    menu->Popup(TPoint(300, 300));
    menu->CloseMenu();
    menu->CloseMenu();
    EXPECT_EQ(events, std::vector<std::string>{"hide"});
}

TEST_F(PopupMenu, ClearingAnItemClosesItsOpenSubmenuFirst)
{
    BuildTree();
    menu->Popup(TPoint(300, 300));
    QPointer<TKvMenuPopWindow> sub = OpenSubmenu(more);
    kvtest::MouseMove(sub, Center(first));
    // Clearing the children closes their open submenu at once, even while the mouse rests in it.
    more->Clear();
    EXPECT_TRUE(sub->Closed());
    EXPECT_EQ(more->SubWindow, nullptr);
    EXPECT_TRUE(Root()->Visible());
    // The root goes on working with the item that lost its children.
    kvtest::MouseMove(Root(), Center(more));
    ASSERT_TRUE(kvtest::OutlastTimers(200)) << "the item's timer has ticked";
    EXPECT_EQ(more->SubWindow, nullptr);
    kvtest::MouseClick(Root(), Center(more));
    EXPECT_EQ(Root(), nullptr);
    // With no children at all the item is a leaf again, so its click fires after the hide, unlike
    // "空", whose children are only hidden.
    EXPECT_EQ(events, (std::vector<std::string>{"hide", "click 更多"}));
}

TEST_F(PopupMenu, DeletingAShownItemClosesTheWindowThatListsIt)
{
    BuildTree();
    menu->Popup(TPoint(300, 300));
    QPointer<TKvMenuPopWindow> root = Root();
    QPointer<TKvMenuPopWindow> sub = OpenSubmenu(more);
    // IndexOf finds the item among all children. Deleting it closes both the root window that
    // lists it and its submenu, with a single hide.
    menu->Items()->Delete(menu->Items()->IndexOf(more));
    EXPECT_TRUE(root->Closed());
    EXPECT_TRUE(sub->Closed());
    EXPECT_EQ(events, std::vector<std::string>{"hide"});
    EXPECT_TRUE(Freed(root, sub));
}

TEST_F(PopupMenu, FreeingTheMenuWhileOpenFreesItsWindows)
{
    BuildTree();
    menu->Popup(TPoint(300, 300));
    QPointer<TKvMenuPopWindow> root = Root();
    QPointer<TKvMenuPopWindow> sub = OpenSubmenu(more);
    // Deleting the menu frees its windows immediately, so the guarded pointers are null without
    // running the loop.
    delete menu;
    EXPECT_FALSE(root);
    EXPECT_FALSE(sub);
    menu = new TKvMenu(form.get());
}

TEST_F(PopupMenu, AHiddenItemShownAgainIsDrawnAndStillOpensItsSubmenu)
{
    BuildTree();
    more->SetVisible(false);
    menu->Popup(TPoint(300, 300));
    // A hidden item keeps an empty rect; once shown again, the next popup gives it a real rect and
    // a working submenu.
    EXPECT_EQ(more->ItemRect, TRect{});
    menu->CloseMenu();
    more->SetVisible(true);
    menu->Popup(TPoint(300, 300));
    EXPECT_FALSE(more->ItemRect.IsEmpty());
    EXPECT_NE(OpenSubmenu(more), nullptr);
}

TEST_F(PopupMenu, LosingTheApplicationsActivationClosesTheMenu)
{
    BuildTree();
    menu->Popup(TPoint(300, 300));
    OpenSubmenu(more);
    // The signal is emitted directly rather than by deactivating a window, and the menu closes on
    // it.
    Q_EMIT qApp->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_EQ(Root(), nullptr);
    EXPECT_EQ(more->SubWindow, nullptr);
    EXPECT_EQ(events, std::vector<std::string>{"hide"});
    // Restores the active state so later cases start from it.
    Q_EMIT qApp->applicationStateChanged(Qt::ApplicationActive);
}

TEST_F(PopupMenu, AnOwnerDrawnMenuDrawsNothingButWhatTheHandlerDraws)
{
    BuildTree();
    std::vector<std::pair<QString, TRect>> drawn;
    // With OwneDraw set, each visible item goes through OnDrawItem with its rect, and this handler
    // fills the rect red.
    menu->OwneDraw = true;
    menu->OnDrawItem = [&](TCanvas& canvas, const TRect& r, TKvMenuItem* item) {
        drawn.push_back({item->Caption(), r});
        canvas.Brush = {clRed, bsSolid};
        canvas.FillRect(r);
    };
    menu->Popup(TPoint(300, 300));
    const QImage shot = kvtest::RenderToPng(Root(), "menu-ownerdraw");
    // Five visible top-level items, separator included; the hidden child of "空" belongs to a
    // submenu that is not shown.
    ASSERT_EQ(drawn.size(), 5u);
    EXPECT_EQ(drawn[0], std::make_pair(QString("打开"), open->ItemRect));
    EXPECT_EQ(drawn[1].first, "-");
    const TPoint c = Center(more);
    EXPECT_EQ(ColorFromRgb(shot.pixel(c.x(), c.y())), clRed);
    // The arrow would cover columns Right - 10 to Right - 7, so a red pixel at Right - 8 shows
    // nothing was drawn over the handler's fill.
    EXPECT_EQ(ColorFromRgb(shot.pixel(more->ItemRect.Right - 8, c.y())), clRed) << "no submenu arrow";
}

TEST_F(PopupMenu, AMenuWithoutVisibleItemsOpensAndClosesSafely)
{
    Add(menu->Items(), "A")->SetVisible(false);
    menu->Popup(TPoint(300, 300));
    ASSERT_NE(Root(), nullptr);
    // 6 = 3 frame rows above + 3 below, with no item rows between them.
    EXPECT_EQ(Root()->Height(), 6);
    kvtest::MouseClick(form.get(), TPoint(5, 5));
    EXPECT_EQ(Root(), nullptr);
    EXPECT_EQ(events, std::vector<std::string>{"hide"});
}

TEST(MenuWithoutForm, PopsUpAsAWindowOfItsOwn)
{
    TKvMenu menu(nullptr);
    menu.Items()->Add()->SetCaption("A");
    menu.Popup(TPoint(300, 300));
    ASSERT_NE(menu.RootWindow(), nullptr);
    EXPECT_EQ(menu.RootWindow()->Parent(), nullptr);
    EXPECT_TRUE(menu.RootWindow()->isWindow());
    // At (300, 300) on the first screen the menu fits, so it sits exactly at the point.
    EXPECT_EQ(menu.RootWindow()->BoundsRect().TopLeft(), TPoint(300, 300));
    menu.CloseMenu();
    EXPECT_EQ(menu.RootWindow(), nullptr);
}

TEST_F(PopupMenu, AnItemsPictureIsCentredInTheIconColumn)
{
    QImage red(16, 16, QImage::Format_ARGB32);
    red.fill(qRgb(255, 0, 0));
    // The picture gets index 0 in the menu's image list, the index the item uses.
    ASSERT_EQ(menu->ImageList()->AddImage(red), 0);
    TKvMenuItem* item = Add(menu->Items(), "图片");
    item->SetImageIndex(0);
    Add(menu->Items(), "无图");
    menu->Popup(TPoint(300, 300));
    const QImage shot = kvtest::RenderToPng(Root(), "menu-picture");
    // (4 .. 29) is 25 wide: the 16-pixel picture starts at 4 + 4; the 20-row item puts it 2 rows down.
    const TRect r = item->ItemRect;
    EXPECT_EQ(ColorFromRgb(shot.pixel(8, r.Top + 2)), clRed);
    // Columns 8 and 23 with rows Top + 2 and Top + 17 are the picture's corners; columns 7 and 24
    // lie just outside it.
    EXPECT_EQ(ColorFromRgb(shot.pixel(23, r.Top + 17)), clRed);
    EXPECT_NE(ColorFromRgb(shot.pixel(7, r.Top + 2)), clRed);
    EXPECT_NE(ColorFromRgb(shot.pixel(24, r.Top + 17)), clRed);
    // The item without a picture shows no red in its icon column.
    EXPECT_NE(ColorFromRgb(shot.pixel(15, menu->Items()->GetItem(1)->ItemRect.Top + 10)), clRed);
    // Once the image list is dropped, the item still holds index 0 but no picture is drawn for it.
    menu->SetImageList(nullptr);
    EXPECT_EQ(menu->ImageList(), nullptr);
    menu->Popup(TPoint(300, 300));
    EXPECT_NE(ColorFromRgb(kvtest::RenderToPng(Root(), "menu-no-picture").pixel(15, r.Top + 10)), clRed);
}

// ---- the rendered menu against the cuts of "Menu"

class RenderedMenu : public PopupMenu {
protected:
    // Set by the case to the "Menu" skin manager, whose picture Skin reads at cut coordinates.
    const TKvControlSkinManager* skin = nullptr;
    QImage shot;
    // Px reads the rendered window and Skin reads the source picture, so the assertions compare
    // the two at matching points.
    TColor Px(int x, int y) const { return ColorFromRgb(shot.pixel(x, y)); }
    TColor Skin(int x, int y) const { return skin->GetPixel(x, y); }
};

TEST_F(RenderedMenu, FrameHighlightSeparatorAndArrowComeFromTheSkin)
{
    BuildTree();
    menu->Popup(TPoint(300, 300));
    TKvMenuPopWindow* root = Root();
    kvtest::MouseMove(root, Center(open));
    // Lets the hover repaint before the render is taken.
    kvtest::Pump(20);
    shot = kvtest::RenderToPng(root, "menu-popup");
    skin = SkinManagers->FindSkinManager("Menu");
    ASSERT_NE(skin, nullptr);
    // iw and ih are used below as the skin picture's width and height, and icon as the right edge
    // of the icon column.
    const int w = root->Width(), h = root->Height(), iw = 50, ih = 40, icon = 29;
    const QRegion shape = root->WindowRgn();
    // Frame: the top and bottom parts in place at the corners (where the shape shows them and no item lies over
    // them: the items begin on row 3 and end 3 rows from the bottom, the highlight 3 pixels from either side).
    const auto inFrame = [&](int x, int y) {
        // A pixel belongs to the frame when it lies inside the window shape and within the outer 3
        // rows or columns.
        return shape.contains(QPoint(x, y)) && (y < 3 || y >= h - 3 || x < 3 || x >= w - 3);
    };
    // Top corners: 8 x 8 blocks copied from the picture's top-left and top-right.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            if (inFrame(x, y)) {
                EXPECT_EQ(Px(x, y), Skin(x, y)) << x << "," << y;
            }
            if (inFrame(w - 8 + x, y)) {
                EXPECT_EQ(Px(w - 8 + x, y), Skin(iw - 8 + x, y)) << x << "," << y;
            }
        }
    // Bottom corners: the window's last 10 rows come from picture rows 8 to 17.
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 8; ++x) {
            if (inFrame(x, h - 10 + y)) {
                EXPECT_EQ(Px(x, h - 10 + y), Skin(x, 8 + y)) << x << "," << y;
            }
            if (inFrame(w - 8 + x, h - 10 + y)) {
                EXPECT_EQ(Px(w - 8 + x, h - 10 + y), Skin(iw - 8 + x, 8 + y)) << x << "," << y;
            }
        }
    // Top edge, row 1: left of the icon column it is copied column by column; to the right it is
    // stretched from picture column 30.
    for (int x = 8; x < w - 8; ++x)
        EXPECT_EQ(Px(x, 1), Skin(x < icon ? x : 30, 1)) << x;
    // The left and right edges at mid height come from picture row 7.
    for (int x = 0; x < 3; ++x)
        EXPECT_EQ(Px(x, h / 2), Skin(x, 7)) << x;
    EXPECT_EQ(Px(w - 1, h / 2), Skin(iw - 1, 7));
    // Hot item: the highlight's caps and middle, on rows the caption leaves free.
    const TRect hot = open->ItemRect;
    // Checks the item's first two and last two rows, where the caption text does not fall.
    for (int row : {0, 1, 18, 19}) {
        // The right cap covers columns Right - 8 to Right - 3 and is taken from the picture's last
        // 6 columns, rows 18 to 37.
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(Px(hot.Right - 8 + x, hot.Top + row), Skin(iw - 6 + x, 18 + row)) << x << "," << row;
        // The middle is stretched from picture column 10, and the left cap starts at x 3 from
        // column 0.
        EXPECT_EQ(Px(hot.Right - 9, hot.Top + row), Skin(10, 18 + row)) << row;
        EXPECT_EQ(Px(3, hot.Top + row), Skin(0, 18 + row)) << row;
    }
    // Separator: its two rows from the skin's last two rows, from IconW + 3 to the right less 4.
    const TRect sep = separator->ItemRect;
    // The separator draws rows 1 and 2 of its 4-row rect: 6 columns from x 32 (29 + 3) onward,
    // then column 6 stretched up to Right - 5.
    for (int row : {0, 1}) {
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(Px(icon + 3 + x, sep.Top + 1 + row), Skin(x, ih - 2 + row)) << x;
        EXPECT_EQ(Px(sep.Right - 5, sep.Top + 1 + row), Skin(6, ih - 2 + row));
    }
    // Submenu arrow of "更多": the picture's pixels where it is not magenta, the column behind it elsewhere.
    const TRect parent = more->ItemRect;
    int arrow = 0, behind = 0;
    // The arrow is a 4 x 7 cut at (30, 18), drawn at Right - 10, Top + 6. Where the cut is
    // magenta, the column at Right - 12 must show through instead.
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 4; ++x) {
            const TColor source = Skin(30 + x, 18 + y);
            const TColor shown = Px(parent.Right - 10 + x, parent.Top + 6 + y);
            if (source != clFuchsia) {
                EXPECT_EQ(shown, source) << x << "," << y;
                ++arrow;
            } else {
                EXPECT_EQ(shown, Px(parent.Right - 12, parent.Top + 6 + y)) << x << "," << y;
                ++behind;
            }
        }
    // Both counts being above 0 means the cut has opaque and transparent pixels, so both branches
    // were actually checked.
    EXPECT_GT(arrow, 0);
    EXPECT_GT(behind, 0);
    // No magenta pixel survives anywhere in the render.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            ASSERT_NE(shot.pixel(x, y), qRgb(255, 0, 255)) << x << "," << y;
}

} // namespace
