// The skinned list box and its pop-up: rows, bars, the top row, keys, wheel and mouse selection under the window
// system's own events, owner drawing and the pop-up that never takes the focus.
#include <gtest/gtest.h>

#include <QApplication>

#include "KvControlsTest.h"
#include "KvTestWaits.h"

#include "KvSkinListBox.h"

namespace {

// Builds a string list of count entries, each being the prefix followed by its position. For
// example, Lines(3) gives "Item 0", "Item 1" and "Item 2", and a count of zero or less gives an
// empty list.
TStringList Lines(int count, const QString& prefix = QStringLiteral("Item "))
{
    TStringList lines;
    for (int i = 0; i < count; ++i)
        lines.Add(prefix + QString::number(i));
    return lines;
}

class SkinListBox : public ::testing::Test {
protected:
    // Each test gets a fresh form with a 200 x 120 list at (10, 10). The form is shown and its
    // window fetched before any test sends keys, wheel turns or mouse events.
    void SetUp() override
    {
        // The skin manager is set up in every test, before any control is built.
        KvSkinManagerInitialization();
        form = kvtest::MakeForm(Bounds(100, 100, 400, 400));
        list = new TKvSkinListBox(form.get());
        list->SetBounds(10, 10, 200, 120);
        list->SetParent(form.get());
        // Both handlers append every index they report. Tests can therefore check how many times
        // each event fired and in what order. The lambdas capture this, so the vectors live
        // exactly as long as the fixture.
        list->OnChange = [this](TObject*, int index) { changes.push_back(index); };
        list->OnClick = [this](TObject*, int index) { clicks.push_back(index); };
        form->Show();
        kvtest::WindowOf(form.get());
    }

    // The item indexes the list draws in one synchronous repaint.
    std::vector<int> Painted()
    {
        std::vector<int> drawn;
        // Owner drawing is turned on only for this one repaint. Then OnDrawItem receives the index
        // of each row the list actually draws.
        list->SetOwnDrawItem(true);
        list->OnDrawItem = [&drawn](TObject*, int index, const TRect&, bool, TCanvas&) { drawn.push_back(index); };
        // repaint() paints synchronously, so the vector is complete when it returns.
        list->repaint();
        // The handler holds a reference to the local vector, so it is removed before the function
        // returns. Owner drawing is switched back off so that later paints behave as before.
        list->OnDrawItem = nullptr;
        list->SetOwnDrawItem(false);
        return drawn;
    }

    void Key(Qt::Key key)
    {
        // The list is focused first, as it would be for a user, before the key is sent to it.
        list->SetFocus();
        QTest::keyClick(list, key);
    }

    std::unique_ptr<TForm> form;
    TKvSkinListBox* list = nullptr;
    std::vector<int> changes;
    std::vector<int> clicks;
};

TEST_F(SkinListBox, ANewListHasIndexZeroAndNoItemsAndClearingSetsMinusOne)
{
    // A new list reports index 0 even though it has no items. RowCount is the 120-pixel height
    // divided by the 17-pixel item height, rounded down to 7. Adding an item keeps the index at 0,
    // and clearing the items drops it to -1.
    EXPECT_EQ(list->ItemIndex(), 0);
    EXPECT_EQ(list->Count(), 0);
    EXPECT_EQ(list->ItemHeight(), 17);
    EXPECT_EQ(list->RowCount(), 120 / 17);
    list->Items().Add("one");
    EXPECT_EQ(list->ItemIndex(), 0);
    list->Items().Clear();
    EXPECT_EQ(list->ItemIndex(), -1);
}

TEST_F(SkinListBox, RowCountSetsTheHeightAndTheRowsFollowTheItemHeight)
{
    list->SetRowCount(8);
    // Eight rows of 17 pixels plus one-pixel borders at top and bottom give 8 * 17 + 2 = 138.
    EXPECT_EQ(list->Height(), 138);
    EXPECT_EQ(list->RowCount(), 8);
    ASSERT_EQ(list->RowRects().size(), 8u);
    // Rows start inside the one-pixel frame and end one pixel short of the 200 width. So row 0
    // spans 1..18 and row 7 spans 1 + 7 * 17 = 120 to 137.
    EXPECT_EQ(list->RowRects()[0], Rect(1, 1, 199, 18));
    EXPECT_EQ(list->RowRects()[7], Rect(1, 120, 199, 137));
}

TEST_F(SkinListBox, AnItemHeightBelowOneIsOne)
{
    // An item height of zero or below is clamped to 1, so the 120-pixel height then holds 120
    // rows.
    list->SetItemHeight(0);
    EXPECT_EQ(list->ItemHeight(), 1);
    list->SetItemHeight(-5);
    EXPECT_EQ(list->ItemHeight(), 1);
    EXPECT_EQ(list->RowCount(), 120);
}

TEST_F(SkinListBox, TenItemsInFiveRowsShowTheVerticalBarAndEndScrollsToTheLast)
{
    list->SetRowCount(5);
    list->SetScrollBars(ssVertical);
    list->SetItems(Lines(10));
    TKvLessScrollBar* bar = list->VertScrollBar();
    ASSERT_TRUE(bar->Visible());
    EXPECT_EQ(bar->Min(), 0);
    // Ten items shown five at a time give the bar a range of 0..9 with a page of 5.
    EXPECT_EQ(bar->Max(), 9);
    EXPECT_EQ(bar->PageSize(), 5);
    // The bar is 17 pixels wide against the right frame. Its bottom is 86 = 1 + 5 * 17, since
    // SetRowCount(5) made the list 87 high.
    EXPECT_EQ(bar->BoundsRect(), Rect(200 - 17, 1, 199, 86));
    // The rows give up the bar's width, so they now end at 183 instead of 199.
    EXPECT_EQ(list->RowRects()[0].Right, 199 - 16);
    // Whatever was recorded before the key is dropped, so that only the End key's change is
    // compared.
    changes.clear();
    Key(Qt::Key_End);
    EXPECT_EQ(list->ItemIndex(), 9);
    // End selects item 9 and scrolls until it sits on the bottom row: the top row becomes 9 - 5 +
    // 1 = 5, and the bar and the repaint (items 5 to 9) follow it.
    EXPECT_EQ(list->TopRow(), 5);
    EXPECT_EQ(bar->Position(), 5);
    EXPECT_EQ(changes, std::vector<int>{9});
    EXPECT_EQ(Painted(), (std::vector<int>{5, 6, 7, 8, 9}));
}

// One row of the key table: the key pressed from a start selection, and the selection and top row
// expected afterwards.
struct KeyCase {
    const char* name;
    int start; // ItemIndex before the key (set while the top row is 0)
    Qt::Key key;
    // index is the expected ItemIndex after the key. top is the expected top row, which the
    // vertical bar's position must equal as well.
    int index;
    int top;
};

class SkinListBoxKeys : public SkinListBox, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(SkinListBoxKeys, MoveTheSelectionAndTheTopRow)
{
    const KeyCase& c = GetParam();
    list->SetRowCount(5);
    list->SetScrollBars(ssVertical);
    // There are 20 items in 5 rows. For example, Down from 4 selects 5, which is below the visible
    // rows 0..4, so the top row advances by one. End selects 19 and puts it on the bottom row,
    // giving a top row of 19 - 5 + 1 = 15.
    list->SetItems(Lines(20));
    list->SetItemIndex(c.start);
    Key(c.key);
    EXPECT_EQ(list->ItemIndex(), c.index);
    EXPECT_EQ(list->TopRow(), c.top);
    EXPECT_EQ(list->VertScrollBar()->Position(), c.top);
}

// The last argument turns each case's name field into its test name.
INSTANTIATE_TEST_SUITE_P(
    SkinListBox, SkinListBoxKeys,
    ::testing::Values(KeyCase{"DownMovesOne", 2, Qt::Key_Down, 3, 0},
                      KeyCase{"DownPastTheLastRowScrollsOne", 4, Qt::Key_Down, 5, 1},
                      KeyCase{"UpAtTheFirstStays", 0, Qt::Key_Up, 0, 0},
                      KeyCase{"PageDownGoesAPageAndSelectsTheTopRow", 0, Qt::Key_PageDown, 5, 5},
                      KeyCase{"PageUpFromTheTopSelectsZero", 3, Qt::Key_PageUp, 0, 0},
                      KeyCase{"HomeSelectsZero", 3, Qt::Key_Home, 0, 0},
                      KeyCase{"EndSelectsTheLast", 0, Qt::Key_End, 19, 15}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

TEST_F(SkinListBox, AListRefilledShorterWhileScrolledPaintsFromTheTop)
{
    list->SetScrollBars(ssVertical);
    list->SetItems(Lines(100));
    Key(Qt::Key_End);
    // After End on 100 items, the top row is 100 minus the number of visible rows.
    ASSERT_EQ(list->TopRow(), 100 - list->RowCount());
    // Refilling with five items must reset the top row and the bar position to 0. It must also
    // hide the bar, since all five items fit. Painting then starts at item 0, not at the old top
    // row.
    list->SetItems(Lines(5));
    EXPECT_EQ(list->TopRow(), 0);
    EXPECT_EQ(list->VertScrollBar()->Position(), 0);
    EXPECT_FALSE(list->VertScrollBar()->Visible());
    EXPECT_EQ(Painted(), (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST_F(SkinListBox, WithoutBarsTheWheelStillScrollsAndLeavesTheSelection)
{
    list->SetItems(Lines(30));
    ASSERT_FALSE(list->VertScrollBar()->Visible());
    const QPoint at = kvtest::InWindow(list, TPoint(50, 50));
    // The wheel event is built by hand and sent straight to the list. A delta of -120 is one notch
    // toward the user.
    QWheelEvent down(at, list->window()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    QApplication::sendEvent(list, &down);
    // One notch moves the top row by one even though no bar is shown. The opposite notch moves it
    // back, and the selection stays at 0 throughout.
    EXPECT_EQ(list->TopRow(), 1);
    QWheelEvent up(at, list->window()->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
    QApplication::sendEvent(list, &up);
    EXPECT_EQ(list->TopRow(), 0);
    EXPECT_EQ(list->ItemIndex(), 0);
}

TEST_F(SkinListBox, AClickSelectsTheRowUnderThePointerAndFiresOnClickOnce)
{
    list->SetItems(Lines(10));
    // The point y = 1 + 3 * 17 + 8 = 60 lies in the middle of row 3, because rows start one pixel
    // down and are 17 high. The click therefore selects 3, fires OnChange and OnClick once each,
    // and gives the list the focus.
    kvtest::MouseClick(list, TPoint(40, 1 + 3 * 17 + 8));
    EXPECT_EQ(list->ItemIndex(), 3);
    EXPECT_EQ(changes, std::vector<int>{3});
    EXPECT_EQ(clicks, std::vector<int>{3});
    EXPECT_TRUE(list->Focused());
    EXPECT_EQ(list->ItemAtPos(TPoint(40, 1 + 3 * 17 + 8)), 3);
    // The corner (0, 0) is on the frame, outside every row, so ItemAtPos returns -1.
    EXPECT_EQ(list->ItemAtPos(TPoint(0, 0)), -1);
}

TEST_F(SkinListBox, DraggingBelowTheLastRowScrollsOneRowPerMoveAndSelectsTheLastVisible)
{
    list->SetScrollBars(ssVertical);
    list->CanMouseDownMove = true;
    list->SetItems(Lines(20));
    kvtest::MousePress(list, TPoint(40, 10));
    // y = 130 is below the list's 120-pixel height. With CanMouseDownMove set and the button held,
    // this move scrolls one row and selects the last visible item.
    kvtest::MouseMove(list, TPoint(40, 130));
    EXPECT_EQ(list->TopRow(), 1);
    EXPECT_EQ(list->ItemIndex(), 1 + list->RowCount() - 1);
    // A further move of just one pixel scrolls another row, so each move event below the rows
    // counts, not the distance moved.
    kvtest::MouseMove(list, TPoint(40, 131));
    EXPECT_EQ(list->TopRow(), 2);
    kvtest::MouseRelease(list, TPoint(40, 131));
    // Once the button is released, moving below the rows no longer scrolls.
    kvtest::MouseMove(list, TPoint(40, 132));
    EXPECT_EQ(list->TopRow(), 2);
}

TEST_F(SkinListBox, WithoutCanMouseDownMoveADragDoesNotSelect)
{
    list->SetItems(Lines(5));
    kvtest::MousePress(list, TPoint(40, 10));
    // y = 60 is in row 3, but without CanMouseDownMove the drag leaves the selection at 0.
    kvtest::MouseMove(list, TPoint(40, 60));
    kvtest::MouseRelease(list, TPoint(40, 60));
    EXPECT_EQ(list->ItemIndex(), 0);
}

TEST_F(SkinListBox, TheHorizontalBarShowsWhenTheWidestItemPassesTheList)
{
    list->SetScrollBars(ssBoth);
    TStringList lines;
    // Eighty characters are wider than the 200-pixel list, so the widest item needs the horizontal
    // bar.
    lines.Add(QString(80, 'W'));
    lines.Add("short");
    list->SetItems(lines);
    TKvLessScrollBar* bar = list->HorzScrollBar();
    ASSERT_TRUE(bar->Visible());
    // The bar's page is the list width less 5, and its maximum exceeds the width.
    EXPECT_EQ(bar->PageSize(), 200 - 5);
    EXPECT_GT(bar->Max(), 200);
    // The horizontal bar takes 16 pixels off the height, which leaves (120 - 16) / 17 = 6 rows.
    EXPECT_EQ(list->RowCount(), (120 - 16) / 17);
    list->SetScrollBars(ssVertical);
    EXPECT_FALSE(bar->Visible());
}

TEST_F(SkinListBox, ItemReadsPastTheItemsPaintNothing)
{
    list->SetItems(Lines(3));
    // ItemIndex accepts 7 even though only three items exist.
    list->SetItemIndex(7);
    EXPECT_EQ(list->ItemIndex(), 7);
    // This first repaint draws with the out-of-range selection. Painted then shows that only rows
    // 0..2 are drawn.
    list->repaint();
    EXPECT_EQ(Painted(), (std::vector<int>{0, 1, 2}));
}

TEST_F(SkinListBox, AnUpdateBracketHoldsBackTheRows)
{
    list->BeginUpdate();
    list->SetItemHeight(20);
    // Inside the update bracket, a new item height leaves the rows as they were.
    EXPECT_NE(list->RowRects().size(), size_t(6));
    list->EndUpdate();
    // EndUpdate rebuilds the rows: 120 / 20 = 6.
    EXPECT_EQ(list->RowRects().size(), size_t(6));
}

TEST_F(SkinListBox, APopupListLeavesFocusAndActiveWindowAlone)
{
    list->SetItems(Lines(5));
    // The form is made the active window and the list focused before the pop-up opens. The later
    // checks then show that neither PopupAt nor CloseUp moved them.
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get(), kvtest::WaitLimitMs()));
    list->SetFocus();
    auto* popup = new TKvPopupListBox(form.get());
    popup->SetParent(list);
    popup->SetItems(Lines(4));
    // Filling the pop-up does not show it; only PopupAt does.
    EXPECT_FALSE(popup->Visible());
    popup->PopupAt(TPoint(300, 300));
    // The pop-up appears only after the posted events are processed. It is then a top-level window
    // placed at the given point.
    ASSERT_TRUE(kvtest::PassPostedEvents());
    EXPECT_TRUE(popup->isVisible());
    EXPECT_TRUE(popup->isWindow());
    EXPECT_EQ(popup->geometry().topLeft(), QPoint(300, 300));
    EXPECT_EQ(QApplication::focusWidget(), list);
    EXPECT_EQ(QApplication::activeWindow(), form.get());
    EXPECT_EQ(popup->ScrollBars(), ssBoth);
    EXPECT_TRUE(popup->UseFrame());
    EXPECT_EQ(popup->FrameColor(), RGB(51, 102, 153));
    popup->CloseUp();
    EXPECT_FALSE(popup->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), list);
}

} // namespace
