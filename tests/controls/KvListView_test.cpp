// The list view driven by real keys, mouse and wheel: what is selected, where the list stands, which events fire,
// and what it paints.
#include <gtest/gtest.h>

#include "KvControlsTest.h"
#include "KvListsTest.h"
#include "KvTestWaits.h"

#include "KvListView.h"

namespace {

using kvtest::ListsKey;
using kvtest::Wheel;

// The 136-pixel height holds exactly 8 rows of 17 pixels without a header, which the numbers in
// most tests below rely on.
class ListView : public ::testing::Test {
protected:
    void SetUp() override
    {
        form = kvtest::MakeForm(Bounds(40, 40, 500, 400));
        view = new TKvListView(form.get());
        view->SetBounds(10, 10, 300, 136);
        view->SetParent(form.get());
        // Every OnChange is recorded in order, and each one also checks that the list itself is
        // the sender.
        view->OnChange = [this](TObject* sender, int index) {
            EXPECT_EQ(sender, view);
            changes.push_back(index);
        };
    }

    // Captions carry their index, so each item is distinct.
    void Fill(int count)
    {
        for (int i = 0; i < count; ++i)
            view->ListItems().Add()->SetCaption(QStringLiteral("第 %1 项").arg(i));
    }
    // Widths 100, 120 and 60 put column lefts at 0, 100 and 220, with 280 in all. So column 0's
    // right edge is at x 99, which the column-sizing tests grab.
    void AddColumns()
    {
        for (int width : {100, 120, 60}) {
            TKvListColumn* column = view->Columns().Add();
            column->SetWidth(width);
            column->SetCaption(QStringLiteral("列"));
        }
    }
    // Keys go to the form's window, so the form must be active before the view takes focus. A
    // failed ASSERT here leaves only this helper, not the calling test.
    void ShowActive()
    {
        form->Show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get(), kvtest::WaitLimitMs()));
        view->SetFocus();
    }
    // The key reaches the view only through the window's focus, as a real key press would.
    void Key(Qt::Key key) { ListsKey(form.get(), key); }
    // Position of the vertical bar, TopIndex, ItemIndex.
    std::tuple<int, int, int> State() const
    {
        return {view->VertScrollBar()->Position(), view->TopIndex(), view->ItemIndex()};
    }

    std::unique_ptr<TForm> form;
    TKvListView* view = nullptr;
    std::vector<int> changes;
};

// A parentless list still builds its defaults. RowsPerPage 7 is 120 div 17 (7 rows take 119
// pixels). The count check shows the list does not register itself among MenuImage's clients.
TEST_F(ListView, StartsAsDesigned)
{
    TKvListView fresh(nullptr);
    EXPECT_EQ(fresh.Width(), 100);
    EXPECT_EQ(fresh.Height(), 120);
    EXPECT_EQ(fresh.ItemHeight(), 17);
    EXPECT_EQ(fresh.RowsPerPage(), 7);
    EXPECT_EQ(fresh.ColumnHeight(), 21);
    EXPECT_EQ(fresh.ColumnColor(), 4533529);
    EXPECT_EQ(fresh.OddColor(), 15722191);
    EXPECT_EQ(fresh.SelectedColorStart(), 11899235);
    EXPECT_EQ(fresh.Color(), clWhite);
    EXPECT_FALSE(fresh.ColumnVisible());
    EXPECT_FALSE(fresh.VertScrollBar()->Visible());
    EXPECT_FALSE(fresh.HorzScrollBar()->Visible());
    EXPECT_EQ(fresh.VertScrollBar()->Kind(), sbVertical);
    EXPECT_EQ(fresh.ItemIndex(), -1);
    ASSERT_NE(fresh.SkinManager(), nullptr);
    EXPECT_EQ(fresh.SkinManager()->GetName(), "TabControl");
    ASSERT_NE(fresh.MenuImage(), nullptr);
    const auto& clients = fresh.MenuImage()->Clients();
    EXPECT_EQ(std::count(clients.begin(), clients.end(), static_cast<TKvSkinClient*>(&fresh)), 0)
        << "the selection band's image is borrowed, not subscribed to";
}

struct KeyStep {
    Qt::Key key;
    std::tuple<int, int, int> after; // bar position, TopIndex, ItemIndex
};

// 30 items, 8 rows of 17 pixels in 136, no header.
TEST_F(ListView, KeysMoveTheSelectionAndScrollAPageOrARowAtATime)
{
    // With 30 items and 8 rows the last page starts at 30 - 8 = 22. The bar's position always
    // equals TopIndex in these steps.
    Fill(30);
    ShowActive();
    ASSERT_EQ(view->RowsPerPage(), 8);
    ASSERT_TRUE(view->VertScrollBar()->Visible());
    const std::vector<KeyStep> steps{
        {Qt::Key_End, {22, 22, 29}},      // the last item, the last page
        {Qt::Key_Home, {0, 0, 0}},        // the first item, the first page
        {Qt::Key_Down, {0, 0, 1}},        {Qt::Key_Down, {0, 0, 2}},
        {Qt::Key_Up, {0, 0, 1}},          // mid-page: the selection only moves
        {Qt::Key_PageDown, {8, 8, 8}},    // one page on; the new top item
        {Qt::Key_Up, {7, 7, 7}},          // on the top row: one row up
        {Qt::Key_PageUp, {0, 0, 0}},      // back to the first page
        {Qt::Key_Up, {0, 0, 0}},          // nothing above the first item
    };
    for (const KeyStep& step : steps) {
        Key(step.key);
        EXPECT_EQ(State(), step.after) << "after key " << std::hex << step.key;
    }
    // From item 0, seven Down keys reach item 7 on row 8, the page's last row.
    for (int i = 0; i < 7; ++i)
        Key(Qt::Key_Down);
    EXPECT_EQ(State(), std::make_tuple(0, 0, 7)) << "the bottom row of the page";
    Key(Qt::Key_Down);
    EXPECT_EQ(State(), std::make_tuple(1, 1, 8)) << "a step below the page scrolls one row";
    Key(Qt::Key_End);
    Key(Qt::Key_Down);
    EXPECT_EQ(State(), std::make_tuple(22, 22, 29)) << "nothing below the last item";
}

// The second End leaves the selection at 29, so it fires nothing; only real moves are reported.
TEST_F(ListView, EachKeyThatMovesTheSelectionFiresOnChangeOnce)
{
    Fill(30);
    ShowActive();
    Key(Qt::Key_End);
    Key(Qt::Key_End);
    Key(Qt::Key_Home);
    EXPECT_EQ(changes, (std::vector<int>{29, 0}));
}

// An empty list keeps ItemIndex at -1 and the top at 0 for every navigation key.
TEST_F(ListView, NavigationKeysOnAnEmptyListChangeNothing)
{
    ShowActive();
    for (Qt::Key key : {Qt::Key_Home, Qt::Key_End, Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_Up, Qt::Key_Down}) {
        Key(key);
        EXPECT_EQ(State(), std::make_tuple(0, 0, -1)) << std::hex << key;
    }
    EXPECT_TRUE(changes.empty()) << "no OnChange for an item that does not exist";
}

// Down is consumed by the list, so only the A key, as the code 'A', reaches OnKeyDown.
TEST_F(ListView, AKeyTheListTakesDoesNotReachOnKeyDown)
{
    Fill(5);
    std::vector<unsigned short> keys;
    view->OnKeyDown = [&keys](TObject*, unsigned short& key, TShiftState) { keys.push_back(key); };
    ShowActive();
    Key(Qt::Key_Down);
    Key(Qt::Key_A);
    EXPECT_EQ(keys, std::vector<unsigned short>{'A'});
}

// At height 140 the 8 full rows end at y 136, and y 138 falls in the partial row below them. The
// list scrolls one row and selects 8, the last row at top 1 (1 + 8 - 1).
TEST_F(ListView, AClickBelowTheRowsScrollsOneRowAndSelectsTheLastVisible)
{
    view->SetHeight(140);
    Fill(30);
    ShowActive();
    kvtest::MouseClick(view, TPoint(50, 138));
    EXPECT_EQ(State(), std::make_tuple(1, 1, 8));
    EXPECT_EQ(changes, std::vector<int>{8});
}

// y 20 lies in row 1 (17 to 33). y 120 lies below the three items with no scroll bar, so neither
// the selection nor the top moves and no second OnChange fires.
TEST_F(ListView, AClickBelowTheRowsWithoutAScrollBarChangesNothing)
{
    Fill(3);
    ShowActive();
    kvtest::MouseClick(view, TPoint(50, 20));
    ASSERT_EQ(view->ItemIndex(), 1);
    kvtest::MouseClick(view, TPoint(50, 120));
    EXPECT_EQ(State(), std::make_tuple(0, 0, 1));
    EXPECT_EQ(changes, std::vector<int>{1});
}

// The header is 21 pixels, so (136 - 21) div 17 gives 6 rows. y 77 is 21 + 3 rows + 5, which is
// row 3. A press in the header steps from 3 to 2 without scrolling. After End (top 24, item 29) it
// steps to 28 and scrolls the top to 23.
TEST_F(ListView, APressInTheHeaderMovesTheSelectionUpAndScrollsWhenItCan)
{
    view->SetColumnVisible(true);
    AddColumns();
    Fill(30);
    ShowActive();
    ASSERT_EQ(view->RowsPerPage(), 6); // (136 - 21) div 17
    kvtest::MouseClick(view, TPoint(50, 21 + 17 * 3 + 5));
    ASSERT_EQ(State(), std::make_tuple(0, 0, 3));
    kvtest::MouseClick(view, TPoint(50, 10));
    EXPECT_EQ(State(), std::make_tuple(0, 0, 2));
    Key(Qt::Key_End);
    kvtest::MouseClick(view, TPoint(50, 10));
    EXPECT_EQ(State(), std::make_tuple(23, 23, 28));
}

// The press at y 5 selects row 0 and the move with the button held to y 73 selects row 4. After
// the release, moving over row 6 selects nothing.
TEST_F(ListView, ARowDraggedOverFollowsTheMouse)
{
    Fill(10);
    ShowActive();
    kvtest::MousePress(view, TPoint(50, 5));
    kvtest::MouseMove(view, TPoint(50, 17 * 4 + 5));
    EXPECT_EQ(view->ItemIndex(), 4);
    kvtest::MouseRelease(view, TPoint(50, 17 * 4 + 5));
    kvtest::MouseMove(view, TPoint(50, 17 * 6 + 5));
    EXPECT_EQ(view->ItemIndex(), 4) << "no button, no dragging";
    EXPECT_EQ(changes, (std::vector<int>{0, 4}));
}

// Hovering at x 99, column 0's right edge, shows the split cursor. Dragging 20 pixels right makes
// the width 120 and moves column 1's left to 120. Dragging far left clamps the width at 30.
TEST_F(ListView, AColumnEdgeDragsTheWidthAndStopsAt30)
{
    view->SetColumnVisible(true);
    AddColumns();
    Fill(3);
    ShowActive();
    kvtest::Hover(view, TPoint(99, 8));
    EXPECT_EQ(view->Cursor(), crHSplit);
    kvtest::MousePress(view, TPoint(99, 8));
    kvtest::MouseMove(view, TPoint(119, 8));
    EXPECT_EQ(view->Columns().Items(0)->Width(), 120);
    EXPECT_EQ(view->Columns().Items(1)->ColumnRect().Left, 120);
    kvtest::MouseMove(view, TPoint(10, 8));
    EXPECT_EQ(view->Columns().Items(0)->Width(), 30);
    kvtest::MouseMove(view, TPoint(5, 8));
    EXPECT_EQ(view->Columns().Items(0)->Width(), 30) << "never narrower than 30";
    kvtest::MouseRelease(view, TPoint(5, 8));
    EXPECT_EQ(view->Cursor(), crDefault);
}

// The same edge drag as above, but with no items the width stays 100.
TEST_F(ListView, AnEmptyListCannotSizeItsColumns)
{
    view->SetColumnVisible(true);
    AddColumns();
    ShowActive();
    kvtest::Hover(view, TPoint(99, 8));
    kvtest::MousePress(view, TPoint(99, 8));
    kvtest::MouseMove(view, TPoint(140, 8));
    kvtest::MouseRelease(view, TPoint(140, 8));
    EXPECT_EQ(view->Columns().Items(0)->Width(), 100);
}

// 10 items in 8 rows allow tops 0 to 2. A turn toward the user (-120) scrolls one row down and
// selects nothing, the third turn stops at 2, and +120 scrolls back up one row.
TEST_F(ListView, TheWheelScrollsOneRowWithinTheList)
{
    Fill(10);
    ShowActive();
    Wheel(view, TPoint(50, 50), -120);
    EXPECT_EQ(State(), std::make_tuple(1, 1, -1));
    Wheel(view, TPoint(50, 50), -120);
    Wheel(view, TPoint(50, 50), -120);
    EXPECT_EQ(State(), std::make_tuple(2, 2, -1)) << "stops at the last page";
    Wheel(view, TPoint(50, 50), 120);
    EXPECT_EQ(State(), std::make_tuple(1, 1, -1));
}

// Before any showing, selecting 8 with top 0 scrolls so that 8 is the last row: 8 - 8 + 1 = 1.
// Item 3 already shows in rows 1 to 8, so the top stays at 1.
TEST_F(ListView, SelectingBelowThePageScrollsTheItemIntoTheLastRow)
{
    Fill(30);
    view->SetItemIndex(8);
    EXPECT_EQ(State(), std::make_tuple(1, 1, 8));
    view->SetItemIndex(3);
    EXPECT_EQ(State(), std::make_tuple(1, 1, 3)) << "above the page it does not scroll";
}

// y 37 lies in row 2. The click before the double click makes OnClick report 2 first.
TEST_F(ListView, DoubleClickOnARowFiresOnDblClickWithTheItem)
{
    Fill(5);
    std::vector<int> doubles;
    view->OnDblClick = [&doubles](TObject*, int index) { doubles.push_back(index); };
    std::vector<int> clicks;
    view->OnClick = [&clicks](TObject*, int index) { clicks.push_back(index); };
    ShowActive();
    kvtest::MouseClick(view, TPoint(40, 17 * 2 + 3));
    kvtest::MouseDoubleClick(view, TPoint(40, 17 * 2 + 3));
    EXPECT_EQ(doubles, std::vector<int>{2});
    EXPECT_FALSE(clicks.empty());
    EXPECT_EQ(clicks.front(), 2);
}

// 100 items end at top 100 - 8 = 92. Clear alone keeps that state. Refilling five items inside
// BeginUpdate/EndUpdate resets the top to 0 and hides the bar, since 5 rows fit in 8. Pixels are
// sampled mid-row (row * 17 + 8) near the right edge.
TEST_F(ListView, ClearTouchesNothingAndTheNextFillStartsFromTheTop)
{
    Fill(100);
    ShowActive();
    Key(Qt::Key_End);
    ASSERT_EQ(State(), std::make_tuple(92, 92, 99));
    view->ListItems().Clear();
    EXPECT_EQ(State(), std::make_tuple(92, 92, 99)) << "clearing alone leaves the view as it was";
    view->BeginUpdate();
    Fill(5);
    view->EndUpdate();
    EXPECT_EQ(view->TopIndex(), 0);
    EXPECT_EQ(view->VertScrollBar()->Position(), 0);
    EXPECT_FALSE(view->VertScrollBar()->Visible());
    kvtest::Pump(10);
    const QImage shot = kvtest::RenderToPng(view, "listview-refilled");
    // Every one of the five rows is painted from the top: row 1 and row 3 carry the odd colour.
    for (int row : {1, 3})
        EXPECT_EQ(ColorFromRgb(shot.pixel(290, row * 17 + 8)), RGB(207, 230, 239)) << "row " << row;
}

// Height 8 fits 136 / 8 = 17 rows, so the last page of 30 starts at 30 - 17 = 13, and the top is
// pulled back there from 22.
TEST_F(ListView, ASmallerItemHeightKeepsTheTopWithinTheRows)
{
    Fill(30);
    ShowActive();
    Key(Qt::Key_End);
    ASSERT_EQ(view->TopIndex(), 22);
    view->SetItemHeight(8); // 17 rows fit: the last page starts at 13
    EXPECT_EQ(view->RowsPerPage(), 17);
    EXPECT_EQ(view->TopIndex(), 13);
    EXPECT_EQ(view->VertScrollBar()->Position(), 13);
}

// With ssNone the bar stays hidden, but the rows still scroll. Nine Down keys go from -1 to 8,
// past the 8-row page, so the top becomes 1. End then brings the top to 22.
TEST_F(ListView, WithoutScrollBarsTheArrowKeysStillScroll)
{
    view->SetScrollBars(ssNone);
    Fill(30);
    ShowActive();
    EXPECT_FALSE(view->VertScrollBar()->Visible());
    for (int i = 0; i < 9; ++i)
        Key(Qt::Key_Down);
    EXPECT_EQ(view->ItemIndex(), 8);
    EXPECT_EQ(view->TopIndex(), 1);
    Key(Qt::Key_End);
    EXPECT_EQ(view->ItemIndex(), 29) << "End moves the selection";
    EXPECT_EQ(view->TopIndex(), 22) << "and the selection brings its row into view";
}

// The 20-pixel images raise the item height from 17 to 20, so 136 div 20 gives 6 rows. The picture
// spans x 12 to 31 and y 0 to 19, so pixels (12, 0) and (31, 19) are red and (11, 10) is not.
TEST_F(ListView, AnImageListRaisesTheItemHeightAndItsPicturesAreDrawn)
{
    TImageList images(20, 20);
    QImage square(20, 20, QImage::Format_ARGB32);
    square.fill(qRgb(200, 30, 40));
    images.AddImage(square);
    view->SetImageList(&images);
    EXPECT_EQ(view->ItemHeight(), 20);
    EXPECT_EQ(view->RowsPerPage(), 6);
    TKvListItem* item = view->ListItems().Add();
    item->SetCaption("图");
    item->ImageIndex = 0;
    ShowActive();
    kvtest::Pump(10);
    const QImage shot = kvtest::RenderToPng(view, "listview-image");
    // Left alignment without columns: the picture goes at row left + 2 + 4 + 6 = 12.
    EXPECT_EQ(ColorFromRgb(shot.pixel(12, 0)), RGB(200, 30, 40));
    EXPECT_EQ(ColorFromRgb(shot.pixel(31, 19)), RGB(200, 30, 40));
    EXPECT_NE(ColorFromRgb(shot.pixel(11, 10)), RGB(200, 30, 40));
}

// The header takes y 0 to 20, so the first row's cells start at y 21. OnDrawItem takes the caption
// cell over by clearing defaultDraw. OnDrawSubItem reports only two cells per paint, one for each
// column after the first, so the third sub-item goes undrawn. The size is checked as even because
// each repaint adds two entries.
TEST_F(ListView, DrawEventsGetTheCellsAndMayTakeThemOver)
{
    AddColumns();
    view->SetColumnVisible(true);
    TKvListItem* item = view->ListItems().Add();
    item->SetCaption("公司");
    item->SubItems().Add("地址");
    item->SubItems().Add("邮编");
    item->SubItems().Add("多余"); // no column for it
    std::vector<TRect> captions;
    std::vector<std::pair<int, TRect>> subs;
    view->OnDrawItem = [&captions](TObject*, TKvListItem*, TRect rect, bool& defaultDraw) {
        captions.push_back(rect);
        defaultDraw = false;
    };
    view->OnDrawSubItem = [&subs](TObject*, TKvListItem*, TRect rect, int index, bool&) { subs.push_back({index, rect}); };
    ShowActive();
    view->Repaint();
    ASSERT_FALSE(captions.empty());
    EXPECT_EQ(captions.back(), Rect(0, 21, 99, 38));
    ASSERT_EQ(subs.size() % 2, 0u);
    EXPECT_EQ(subs[0], std::make_pair(0, Rect(100, 21, 219, 38)));
    EXPECT_EQ(subs[1], std::make_pair(1, Rect(220, 21, 279, 38)));
}

// Adding an item to the check view gives it the sub-item "启动". Column 0 is 150 - 30 = 120 wide. A
// hit 5 pixels into the link column returns the item and sets ItemIndex to 1, yet fires no
// OnChange. A hit 25 pixels in returns nothing.
TEST_F(ListView, TheCheckViewShowsCaptionsWithALinkColumnThatNeverLightsUp)
{
    auto* check = new TKvGameCheckView(form.get());
    check->SetBounds(320, 10, 150, 200);
    check->SetParent(form.get());
    EXPECT_EQ(check->Columns().Count(), 2);
    EXPECT_EQ(check->ItemHeight(), 21);
    EXPECT_EQ(check->ScrollBars(), ssVertical);
    EXPECT_FALSE(check->ShowSelection());
    std::vector<int> checkChanges;
    check->OnChange = [&checkChanges](TObject*, int index) { checkChanges.push_back(index); };
    for (const char* name : {"扫雷", "纸牌"})
        check->ListItems().Add()->SetCaption(QString::fromUtf8(name));
    EXPECT_EQ(check->ListItems().Items(0)->SubItems()[0], "启动");
    EXPECT_EQ(check->Columns().Items(0)->Width(), 120) << "client width less 30";
    ShowActive();
    const int linkLeft = check->Columns().Items(1)->ColumnRect().Left;
    const TRect& secondRow = check->RowRects()[1];
    EXPECT_EQ(check->LinkHitTest(TPoint(linkLeft + 5, secondRow.Top + 3)), check->ListItems().Items(1));
    EXPECT_EQ(check->ItemIndex(), 1);
    EXPECT_EQ(check->LinkHitTest(TPoint(linkLeft + 25, secondRow.Top + 3)), nullptr);
    EXPECT_TRUE(checkChanges.empty()) << "the check view shows no selection and tells of none";
    EXPECT_FALSE(check->ListItems().Items(1)->LinkHot);
    kvtest::Pump(10);
    const QImage shot = kvtest::RenderToPng(check, "checkview");
    EXPECT_EQ(ColorFromRgb(shot.pixel(linkLeft + 10, secondRow.Top + 10)), check->OddColor())
        << "the link cell stays empty and the selected (odd) row has no band";
}

// Paints counted up to the end of the bracket, including any from Repaint inside it, are
// subtracted, so only what EndUpdate causes is compared. The bar shows because 45 items exceed 8
// rows.
TEST_F(ListView, NothingPaintsInsideTheUpdateBracketAndEndUpdatePaintsOnce)
{
    Fill(5);
    ShowActive();
    ASSERT_TRUE(kvtest::PaintPending(form.get()));
    kvtest::PaintCounter paints(view);
    view->BeginUpdate();
    for (int i = 0; i < 40; ++i)
        view->ListItems().Add()->SetCaption("x");
    view->Repaint();
    ASSERT_TRUE(kvtest::PassPostedEvents());
    const int duringBracket = paints.painted;
    view->EndUpdate();
    ASSERT_TRUE(kvtest::PassPostedEvents());
    EXPECT_EQ(paints.painted - duringBracket, 1);
    EXPECT_TRUE(view->VertScrollBar()->Visible());
}

// Height 170 gives 10 rows, so the last page of 30 starts at 20. Height 600 fits all 30 rows, so
// the top returns to 0 and the bar hides.
TEST_F(ListView, GrowingTheViewKeepsTheLastPageFull)
{
    Fill(30);
    ShowActive();
    Key(Qt::Key_End);
    view->SetHeight(170);
    EXPECT_EQ(view->RowsPerPage(), 10);
    EXPECT_EQ(view->TopIndex(), 20);
    EXPECT_EQ(view->VertScrollBar()->Position(), 20);
    view->SetHeight(600);
    EXPECT_EQ(view->TopIndex(), 0);
    EXPECT_FALSE(view->VertScrollBar()->Visible());
}

// Max is the sum of the column widths: 100 + 120 + 200 = 420.
TEST_F(ListView, WideColumnsShowTheHorizontalBar)
{
    view->SetColumnVisible(true);
    AddColumns();
    EXPECT_FALSE(view->HorzScrollBar()->Visible());
    view->Columns().Items(2)->SetWidth(200);
    ASSERT_TRUE(view->HorzScrollBar()->Visible());
    EXPECT_EQ(view->HorzScrollBar()->Max(), 420);
    EXPECT_EQ(view->HorzScrollBar()->PageSize(), 295);
}

// Works without showing. y 20 is row 1, and y 53 is row 3, which has no item. Items and Columns
// return nullptr for an index out of range.
TEST_F(ListView, ItemIndexAtAPointAndTheSelectedItem)
{
    Fill(3);
    EXPECT_EQ(view->GetItemIndexAt(TPoint(10, 20)), 1);
    EXPECT_EQ(view->GetItemIndexAt(TPoint(10, 17 * 3 + 2)), -1) << "a row without item";
    view->SetSelected(view->ListItems().Items(2));
    EXPECT_EQ(view->ItemIndex(), 2);
    EXPECT_EQ(view->Selected(), view->ListItems().Items(2));
    EXPECT_EQ(view->ListItems().Items(3), nullptr);
    EXPECT_EQ(view->Columns().Items(0), nullptr);
}

// AddLinkText makes Add put "启动" before the item's own sub-items, so the copy has two. Copies take
// the target collection as Owner. Column 0 has no width set, and column 1's left comes out at 50.
TEST_F(ListView, ItemsAndColumnsCopyWhatTheyShould)
{
    TKvListItems source(nullptr);
    source.AddLinkText = true;
    TKvListItem* item = source.Add();
    item->SetCaption("公司");
    item->SubItems().Add("地址");
    item->ImageIndex = 3;
    item->SubItemAlignment = 0;
    view->SetListItems(source);
    ASSERT_EQ(view->ListItems().Count(), 1);
    const TKvListItem* copy = view->ListItems().Items(0);
    EXPECT_EQ(copy->Caption(), "公司");
    EXPECT_EQ(copy->SubItems().Count(), 2) << "启动, then 地址";
    EXPECT_EQ(copy->SubItems()[1], "地址");
    EXPECT_EQ(copy->ImageIndex, 3);
    EXPECT_EQ(copy->SubItemAlignment, 0);
    EXPECT_EQ(copy->Owner(), &view->ListItems());

    TKvListColumns columns(nullptr);
    columns.Add()->SetCaption("名称");
    columns.Add()->SetWidth(120);
    columns.Items(1)->AutoSize = true;
    view->Columns().Assign(columns);
    ASSERT_EQ(view->Columns().Count(), 2);
    EXPECT_EQ(view->Columns().Items(0)->Caption(), "名称");
    EXPECT_EQ(view->Columns().Items(1)->Width(), 120);
    EXPECT_TRUE(view->Columns().Items(1)->AutoSize);
    EXPECT_EQ(view->Columns().Items(1)->Owner(), &view->Columns());
    EXPECT_EQ(view->Columns().Items(1)->ColumnRect().Left, 50) << "laid out after the first";
}

} // namespace
