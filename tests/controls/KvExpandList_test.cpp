// The expandable list: its rows, columns and selection rules on their own, then the box driven by real mouse and
// wheel events, its events and what it paints.
#include <gtest/gtest.h>

#include "KvControlsTest.h"
#include "KvListsTest.h"
#include "KvTestWaits.h"

#include "KvExpandList.h"

namespace {

// Captions of the visible rows in row order, with an expanded item's children after it.
std::vector<QString> RowCaptions(const TKvExpandListItems& items)
{
    std::vector<QString> out;
    for (int i = 0; i < items.GetRowCount(); ++i)
        out.push_back(items.GetRow(i)->Caption());
    return out;
}

// A with three children, then B.
void FillAB(TKvExpandListItems& items)
{
    // Two main items: A with children a1, a2 and a3, then B with none.
    TKvExpandListItem* a = items.Add();
    a->SetCaption("A");
    for (const char* c : {"a1", "a2", "a3"})
        a->AddChild()->SetCaption(c);
    items.Add()->SetCaption("B");
}

// ---- rows, columns and selection without a box

TEST(ExpandRows, ExpandingInsertsTheChildrenAfterTheirItemAndCollapsingTakesThemOut)
{
    TKvExpandListItems items(nullptr);
    FillAB(items);
    EXPECT_EQ(RowCaptions(items), (std::vector<QString>{"A", "B"}));
    // Expanded, the rows are A 0, a1 1, a2 2, a3 3 and B 4, so a2 sits at row 2 and B at row 4.
    TKvExpandListItem* a = items.GetItem(0);
    a->SetExpanded(true);
    EXPECT_EQ(RowCaptions(items), (std::vector<QString>{"A", "a1", "a2", "a3", "B"}));
    EXPECT_EQ(a->GetChild(1)->RowIndex(), 2);
    EXPECT_EQ(items.GetItem(1)->RowIndex(), 4);
    a->SetExpanded(false);
    EXPECT_EQ(RowCaptions(items), (std::vector<QString>{"A", "B"}));
    EXPECT_EQ(a->GetChild(1)->RowIndex(), -1) << "a hidden child has no row";
    // Collapsing moves B back up to row 1.
    EXPECT_EQ(items.GetItem(1)->RowIndex(), 1);
}

TEST(ExpandRows, AnItemWithoutChildrenStaysCollapsed)
{
    TKvExpandListItems items(nullptr);
    FillAB(items);
    TKvExpandListItem* b = items.GetItem(1);
    // An expand request on an item without children is ignored and adds no rows.
    b->SetExpanded(true);
    EXPECT_FALSE(b->Expanded());
    EXPECT_EQ(items.GetRowCount(), 2);
}

TEST(ExpandRows, ReadsOutsideTheListsGiveNothing)
{
    TKvExpandListItems items(nullptr);
    FillAB(items);
    // Indexes past either end of the items, rows or children give null instead of failing.
    EXPECT_EQ(items.GetItem(2), nullptr);
    EXPECT_EQ(items.GetItem(-1), nullptr);
    EXPECT_EQ(items.GetRow(2), nullptr);
    EXPECT_EQ(items.GetItem(0)->GetChild(3), nullptr);
    items.Delete(5); // nothing
    EXPECT_EQ(items.GetCount(), 2);
}

TEST(ExpandRows, ClearingTheChildrenOfAnOpenItemTakesTheirRows)
{
    TKvExpandListItems items(nullptr);
    FillAB(items);
    items.GetItem(0)->SetExpanded(true);
    // Clearing the children of an expanded item removes their rows at once, and B moves back to
    // row 1.
    items.GetItem(0)->ClearChildren();
    EXPECT_EQ(RowCaptions(items), (std::vector<QString>{"A", "B"}));
    EXPECT_EQ(items.GetItem(1)->RowIndex(), 1);
}

TEST(ExpandRows, AssignCopiesDataSubItemsAndCaption)
{
    TKvExpandListItems items(nullptr);
    FillAB(items);
    int mail = 7;
    TKvExpandChildItem* from = items.GetItem(0)->GetChild(0);
    from->Data = &mail;
    from->SubItems().Add("张三");
    TKvExpandChildItem* to = items.GetItem(0)->GetChild(2);
    // Assign copies the caption, the Data pointer itself and the sub-items onto another child.
    to->Assign(*from);
    EXPECT_EQ(to->Caption(), "a1");
    EXPECT_EQ(to->Data, &mail);
    EXPECT_EQ(to->SubItems()[0], "张三");
}

struct PageCase {
    const char* name;
    int height;
    bool header;
    int expected;
};

class RowsPerPage : public ::testing::TestWithParam<PageCase> {};

TEST_P(RowsPerPage, ComeFromTheHeightLessTheHeader)
{
    // Header and items are both 17 high: (100 − 17) / 17 = 4 rows with the header, 100 / 17 = 5
    // without, and a 10-pixel box under a header gives none.
    EXPECT_EQ(ExpandRowsPerPage(GetParam().height, GetParam().header, 17, 17), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(ExpandList, RowsPerPage,
                         ::testing::Values(PageCase{"HeaderOn100", 100, true, 4},
                                           PageCase{"HeaderOff100", 100, false, 5},
                                           PageCase{"LessThanTheHeader", 10, true, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ExpandTopIndex, StaysWhereTheLastPageIsFull)
{
    // The top row is held in 0..count − page so the last page stays full: 3 rows in a page of 4
    // give 0, 5 give 1, 30 give 26, a negative top gives 0. After a relayout a top of 10 falls to
    // 0 when a page of 40 holds all 30 rows, 27 falls to 26, and 5 stays.
    EXPECT_EQ(ClampTopIndex(92, 3, 4), 0);
    EXPECT_EQ(ClampTopIndex(92, 5, 4), 1);
    EXPECT_EQ(ClampTopIndex(92, 30, 4), 26);
    EXPECT_EQ(ClampTopIndex(-3, 30, 4), 0);
    EXPECT_EQ(TopIndexAfterRelayout(10, 30, 40), 0);
    EXPECT_EQ(TopIndexAfterRelayout(27, 30, 4), 26);
    EXPECT_EQ(TopIndexAfterRelayout(5, 30, 4), 5);
}

struct SelectCase {
    const char* name;
    TPoint point;
    int topIndex;
    int selected;
    bool bar;
    int expectedSelected;
    int expectedScroll;
};

class RowSelection : public ::testing::TestWithParam<SelectCase> {};

// Four rows of 17 under a 17-pixel header; 10 rows in the list.
TEST_P(RowSelection, FollowsThePoint)
{
    // Four visible row rectangles, 17 pixels high, starting under the 17-pixel header.
    const std::vector<TRect> rows{Rect(0, 17, 100, 34), Rect(0, 34, 100, 51), Rect(0, 51, 100, 68),
                                  Rect(0, 68, 100, 85)};
    const SelectCase& c = GetParam();
    // The arguments are the rows, the point, 10 rows in all, the top index, 4 rows per page, the
    // current selection and whether the scroll bar shows.
    const TKvRowSelection to = SelectRowAt(rows, c.point, 10, c.topIndex, 4, c.selected, c.bar);
    EXPECT_EQ(to.selectedIndex, c.expectedSelected);
    EXPECT_EQ(to.scroll, c.expectedScroll);
}

// Traced: y 40 lies in the second rectangle, so with top 3 row 4 is chosen; below the rows with a
// bar and top 3 the list scrolls one and takes the last visible row, 4 + 3 = 7; with top 6 the
// last page is shown, so row 9 is taken without scrolling; in the header the selection moves up
// one, scrolling up only when the top is above 0, and row 0 stays.
INSTANTIATE_TEST_SUITE_P(
    ExpandList, RowSelection,
    ::testing::Values(SelectCase{"OnARow", TPoint(5, 40), 3, -1, true, 4, 0},
                      SelectCase{"BelowWithABarScrollsAndTakesTheLastVisible", TPoint(5, 90), 3, 1, true, 7, 1},
                      SelectCase{"BelowAtTheEndOnlySelects", TPoint(5, 90), 6, 1, true, 9, 0},
                      SelectCase{"BelowWithoutABarClears", TPoint(5, 90), 0, 2, false, -1, 0},
                      SelectCase{"InTheHeaderScrollsUpAndMovesUp", TPoint(5, 5), 3, 5, true, 4, -1},
                      SelectCase{"InTheHeaderAtTheTopOnlyMovesUp", TPoint(5, 5), 0, 2, true, 1, 0},
                      SelectCase{"InTheHeaderOnTheFirstRowStays", TPoint(5, 5), 0, 0, true, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ExpandColumns, TheUnlockedColumnTakesUpTheWidthAndKeeps25)
{
    TKvExpandListColumns columns(nullptr);
    for (int i = 0; i < 4; ++i)
        columns.Add()->SetWidth(60);
    columns.Layout(300, -1, 17); // as a box lays out its columns while they are added
    EXPECT_EQ(columns.GetItem(2)->Width(), 60);
    // The rows agree with the unlocked column changing by the box width's change since the last
    // layout: 60 + (340 − 300) = 100, which puts column 3 at 60 + 60 + 100 = 220.
    columns.Layout(340, 2, 17);
    EXPECT_EQ(columns.GetItem(2)->Width(), 100);
    EXPECT_EQ(columns.GetItem(3)->ColumnRect(), Rect(220, 0, 280, 17));
    // 100 + (200 − 340) is negative, so column 2 falls to its floor of 25 while the others keep
    // 60.
    columns.Layout(200, 2, 17);
    EXPECT_EQ(columns.GetItem(2)->Width(), 25);
    EXPECT_EQ(columns.GetItem(1)->Width(), 60);
}

TEST(ExpandColumns, HitsCellsAndSizingStrips)
{
    TKvExpandListColumns columns(nullptr);
    for (int width : {36, 120, 200})
        columns.Add()->SetWidth(width);
    // Widths 36, 120 and 200 put the columns at 0..36, 36..156 and 156..356.
    columns.Layout(400, -1, 17);
    EXPECT_EQ(columns.ColumnAt(TPoint(40, 5)), 1);
    // y 20 is below the 17-pixel header, so no column is hit.
    EXPECT_EQ(columns.ColumnAt(TPoint(40, 20)), -1);
    // Column 1's sizing strip lies just inside its right edge at 156: x 154 is in it, 153 is not.
    EXPECT_TRUE(columns.InSizingStrip(1, TPoint(154, 5)));
    EXPECT_FALSE(columns.InSizingStrip(1, TPoint(153, 5)));
    TRect cell;
    // x 10 is in the first column, which holds the main item, so no sub-item is hit though the
    // cell is still filled in; x 200 in the third column is sub-item 1, one less than the column
    // index.
    EXPECT_EQ(columns.SubItemAt(10, Rect(0, 17, 399, 34), cell), -1);
    EXPECT_EQ(cell, Rect(0, 17, 36, 34));
    EXPECT_EQ(columns.SubItemAt(200, Rect(0, 17, 399, 34), cell), 1);
    EXPECT_EQ(cell, Rect(156, 17, 356, 34));
    EXPECT_EQ(columns.SubItemAt(380, Rect(0, 17, 399, 34), cell), -1) << "right of every column";
    // The second column's caption is drawn on one line, centred both ways, with an ellipsis when
    // cut.
    EXPECT_EQ(columns.GetItem(1)->GetDrawTextFlags(), unsigned(DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_CENTER));
}

// ---- the box on a window

class ExpandBox : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A 300 by 100 box on a form; every OnChange is checked to come from the box and recorded
        // as the new item's caption, or "nil" when there is none.
        form = kvtest::MakeForm(Bounds(40, 40, 500, 400));
        box = new TKvExpandListBox(form.get());
        box->SetBounds(10, 10, 300, 100);
        box->SetParent(form.get());
        box->OnChange = [this](TObject* sender, TKvListBoxItem* item) {
            EXPECT_EQ(sender, box);
            changes.push_back(item ? item->Caption() : QStringLiteral("nil"));
        };
    }
    // Columns of 60 pixels, each captioned with its index.
    void AddColumns(int count = 4)
    {
        for (int i = 0; i < count; ++i) {
            TKvExpandListColumn* column = box->Columns().Add();
            column->SetWidth(60);
            column->SetCaption(QStringLiteral("列%1").arg(i));
        }
    }
    void Show()
    {
        form->Show();
        (void)QTest::qWaitForWindowExposed(form->windowHandle(), kvtest::WaitLimitMs());
    }
    TKvExpandListItem* A() { return box->ListItems().GetItem(0); }
    // The point in the middle of a visible row, X pixels from the left.
    TPoint RowPoint(int row, int x = 60) const
    {
        // Row rectangles are indexed by visible row, so the row must be on screen.
        const TRect& r = box->RowRects()[size_t(row)];
        return TPoint(x, (r.Top + r.Bottom) / 2);
    }

    std::unique_ptr<TForm> form;
    TKvExpandListBox* box = nullptr;
    std::vector<QString> changes;
};

TEST_F(ExpandBox, StartsAsDesigned)
{
    TKvExpandListBox fresh(nullptr);
    EXPECT_EQ(fresh.Width(), 120);
    EXPECT_EQ(fresh.Height(), 100);
    EXPECT_EQ(fresh.ItemHeight(), 17);
    EXPECT_EQ(fresh.ColumnHeight(), 17);
    EXPECT_TRUE(fresh.ColumnVisible());
    EXPECT_TRUE(fresh.FrameVisible());
    EXPECT_EQ(fresh.FrameColor(), 11117733);
    EXPECT_EQ(fresh.MainItemLineColor(), clBlue);
    EXPECT_EQ(fresh.ChildFont().Color, clGrayText);
    EXPECT_EQ(fresh.SelectedIndex(), -1);
    // The box starts with no unlocked column.
    EXPECT_EQ(fresh.UnLockColumnIndex, -1);
    ASSERT_NE(fresh.SkinManager(), nullptr);
    EXPECT_EQ(fresh.SkinManager()->GetName(), "Menu");
    ASSERT_NE(fresh.TabImage(), nullptr);
    const auto& clients = fresh.TabImage()->Clients();
    // The box is not among the tab image's clients.
    EXPECT_EQ(std::count(clients.begin(), clients.end(), static_cast<TKvSkinClient*>(&fresh)), 0);
}

TEST_F(ExpandBox, WithTheHeaderOnA100PixelBoxShowsFourRows)
{
    EXPECT_EQ(box->RowsPerPage(), 4);
    // The first row starts under the 17-pixel header and spans 299 pixels of the 300-pixel box.
    EXPECT_EQ(box->RowRects().front(), Rect(0, 17, 299, 34));
    box->SetColumnVisible(false);
    // Without the header a fifth row fits: 100 / 17 = 5.
    EXPECT_EQ(box->RowsPerPage(), 5);
}

TEST_F(ExpandBox, TheUnlockedColumnFollowsTheBoxWidth)
{
    AddColumns();
    // Four columns laid out at the box's 300 pixels; widening by 40 gives column 2 60 + 40 = 100,
    // and narrowing to 100 would give 100 − 240, so it stops at 25.
    box->UnLockColumnIndex = 2;
    box->SetWidth(340);
    EXPECT_EQ(box->Columns().GetItem(2)->Width(), 100);
    EXPECT_EQ(box->Columns().GetItem(1)->Width(), 60);
    box->SetWidth(100);
    EXPECT_EQ(box->Columns().GetItem(2)->Width(), 25);
}

TEST_F(ExpandBox, APressAtTheLeftEdgeTogglesTheItemAndSelectsIt)
{
    FillAB(box->ListItems());
    Show();
    // x 10 is within 14 pixels of the left edge, so the press expands A and selects it; A's three
    // children make five rows.
    kvtest::MouseClick(box, RowPoint(0, 10));
    EXPECT_TRUE(A()->Expanded());
    EXPECT_EQ(box->SelectedIndex(), 0);
    EXPECT_EQ(box->ListItems().GetRowCount(), 5);
    kvtest::MouseClick(box, RowPoint(0, 30));
    EXPECT_TRUE(A()->Expanded()) << "past 14 pixels a press only selects";
    // The second press lands on the row already selected, so OnChange fired only once.
    EXPECT_EQ(changes, std::vector<QString>{"A"});
}

TEST_F(ExpandBox, ADoubleClickAtTheLeftEdgeTogglesTwiceAndFiresOnDblClick)
{
    FillAB(box->ListItems());
    std::vector<QString> doubles;
    box->OnDblClick = [&doubles](TObject*, TKvListBoxItem* item) { doubles.push_back(item->Caption()); };
    Show();
    // The first press of the double click expands A and the double click collapses it again.
    kvtest::MouseDoubleClick(box, RowPoint(0, 10));
    EXPECT_FALSE(A()->Expanded()) << "expanded by the first press, collapsed by the double click";
    EXPECT_EQ(doubles, std::vector<QString>{"A"});
    EXPECT_EQ(box->SelectedIndex(), 0);
}

TEST_F(ExpandBox, ADoubleClickOnAChildFiresWithTheChild)
{
    FillAB(box->ListItems());
    A()->SetExpanded(true);
    std::vector<QString> doubles;
    box->OnDblClick = [&doubles](TObject*, TKvListBoxItem* item) { doubles.push_back(item->Caption()); };
    Show();
    // With A expanded, row 2 is the child a2; a double click there fires with the child and leaves
    // A open.
    kvtest::MouseDoubleClick(box, RowPoint(2));
    EXPECT_EQ(doubles, std::vector<QString>{"a2"});
    EXPECT_TRUE(A()->Expanded());
}

TEST_F(ExpandBox, AColumnClickNeedsPressAndReleaseInOneColumnWithoutSizing)
{
    AddColumns();
    std::vector<int> clicks;
    box->OnColumnClick = [&clicks](TObject*, TKvExpandListColumn* column) { clicks.push_back(column->GetIndex()); };
    Show();
    // Hovering first makes column 1 (60..120) hot; the press marks it pressed, and a release in
    // the same column fires one click.
    kvtest::Hover(box, TPoint(90, 8));
    EXPECT_EQ(box->HotColumn(), box->Columns().GetItem(1));
    kvtest::MousePress(box, TPoint(90, 8));
    EXPECT_EQ(box->PressedColumn(), box->Columns().GetItem(1));
    kvtest::MouseRelease(box, TPoint(90, 8));
    EXPECT_EQ(clicks, std::vector<int>{1});

    kvtest::Hover(box, TPoint(90, 8));
    kvtest::MousePress(box, TPoint(90, 8));
    // Moving into column 2 (120..180) before releasing cancels the click.
    kvtest::MouseMove(box, TPoint(150, 8));
    kvtest::MouseRelease(box, TPoint(150, 8));
    EXPECT_EQ(clicks, std::vector<int>{1}) << "released in another column";

    // x 119 is in the sizing strip at column 1's right edge, shown by the split cursor.
    kvtest::Hover(box, TPoint(119, 8));
    EXPECT_EQ(box->Cursor(), crHSplit);
    kvtest::MousePress(box, TPoint(119, 8));
    kvtest::MouseMove(box, TPoint(110, 8));
    EXPECT_TRUE(box->ColumnSizing());
    // Dragging that edge from 119 to 110 narrows the column by 9: 60 − 9 = 51.
    EXPECT_EQ(box->Columns().GetItem(1)->Width(), 51);
    kvtest::MouseRelease(box, TPoint(110, 8));
    EXPECT_EQ(clicks, std::vector<int>{1}) << "a sized column is not clicked";
    EXPECT_FALSE(box->ColumnSizing());
}

TEST_F(ExpandBox, ASizedColumnStopsAt30)
{
    AddColumns();
    Show();
    kvtest::Hover(box, TPoint(59, 8));
    kvtest::MousePress(box, TPoint(59, 8));
    // Dragging column 0's edge from 59 to 5 asks for 60 − 54 = 6 pixels; the width stops at 30 and
    // column 1 starts there.
    kvtest::MouseMove(box, TPoint(5, 8));
    kvtest::MouseRelease(box, TPoint(5, 8));
    EXPECT_EQ(box->Columns().GetItem(0)->Width(), 30);
    EXPECT_EQ(box->Columns().GetItem(1)->ColumnRect().Left, 30);
}

TEST_F(ExpandBox, ARightPressArmsNeitherSizingNorDragging)
{
    AddColumns();
    FillAB(box->ListItems());
    box->CanMouseDownMove = true;
    Show();
    kvtest::Hover(box, TPoint(59, 8));
    // A right press on the sizing strip followed by a drag leaves the width at 60.
    kvtest::MousePress(box, TPoint(59, 8), Qt::RightButton);
    kvtest::MouseMove(box, TPoint(20, 8));
    kvtest::MouseRelease(box, TPoint(20, 8), Qt::RightButton);
    EXPECT_EQ(box->Columns().GetItem(0)->Width(), 60);
    // A right press and drag over the rows, even with dragging allowed, selects nothing.
    kvtest::MousePress(box, RowPoint(0), Qt::RightButton);
    kvtest::MouseMove(box, RowPoint(1));
    kvtest::MouseRelease(box, RowPoint(1), Qt::RightButton);
    EXPECT_EQ(box->SelectedIndex(), -1);
}

TEST_F(ExpandBox, MouseDownInSubItemReportsTheCellAndMayKeepTheSelection)
{
    AddColumns();
    FillAB(box->ListItems());
    struct Seen {
        QString item;
        int sub;
        TRect cell;
    };
    std::vector<Seen> seen;
    bool change = false;
    // The handler records the row, sub-item and cell it is given and sets the out flag from
    // change, which decides whether the press also selects.
    box->OnMouseDownInSubItem = [&](TObject*, TKvListBoxItem* item, int sub, const TRect& cell, TPoint, bool& cs) {
        seen.push_back({item->Caption(), sub, cell});
        cs = change;
    };
    Show();
    // x 130 on row 1 (B) falls in column 2, 120..180, which is sub-item 1; the cell is that column
    // within the row, 34..51.
    kvtest::MouseClick(box, RowPoint(1, 130));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].item, "B");
    EXPECT_EQ(seen[0].sub, 1);
    EXPECT_EQ(seen[0].cell, Rect(120, 34, 180, 51));
    EXPECT_EQ(box->SelectedIndex(), -1) << "the handler kept the selection";
    change = true;
    // x 30 is in the first column, the main item, so the sub-item is −1, and this time the handler
    // lets the press select row 1.
    kvtest::MouseClick(box, RowPoint(1, 30));
    EXPECT_EQ(seen.back().sub, -1);
    EXPECT_EQ(box->SelectedIndex(), 1);
}

TEST_F(ExpandBox, AClickBelowTheRowsWithoutABarClearsTheSelection)
{
    FillAB(box->ListItems());
    Show();
    kvtest::MouseClick(box, RowPoint(1));
    // y 90 is below the two rows, which end at 51, and two rows need no bar, so the selection
    // clears and OnChange reports none.
    kvtest::MouseClick(box, TPoint(60, 90));
    EXPECT_EQ(box->SelectedIndex(), -1);
    EXPECT_EQ(changes, (std::vector<QString>{"B", "nil"}));
}

TEST_F(ExpandBox, TheWheelScrollsWhenTheBarShows)
{
    for (int i = 0; i < 10; ++i)
        box->ListItems().Add()->SetCaption(QString::number(i));
    Show();
    box->SetFocus();
    // Ten rows in a page of four need the bar.
    ASSERT_TRUE(box->VertScrollBar()->Visible());
    kvtest::Wheel(box, TPoint(60, 50), -120);
    // One notch down (−120) scrolls one row.
    EXPECT_EQ(box->TopIndex(), 1);
    for (int i = 0; i < 10; ++i)
        kvtest::Wheel(box, TPoint(60, 50), -120);
    // Ten more notches stop at 10 − 4 = 6, the top of the last full page.
    EXPECT_EQ(box->TopIndex(), 6);
    kvtest::Wheel(box, TPoint(60, 50), 120);
    EXPECT_EQ(box->TopIndex(), 5);
}

TEST_F(ExpandBox, WhileUpdatingRowsAndBarsWaitUntilEndUpdate)
{
    Show();
    ASSERT_TRUE(kvtest::PaintPending(form.get()));
    box->BeginUpdate();
    for (int i = 0; i < 10; ++i)
        box->ListItems().Add()->SetCaption(QString::number(i));
    // While updating, added items make no rows and the bar stays hidden.
    EXPECT_EQ(box->ListItems().GetRowCount(), 0);
    EXPECT_FALSE(box->VertScrollBar()->Visible());
    ASSERT_TRUE(kvtest::PassPostedEvents());
    kvtest::PaintCounter paints(box);
    // With rows rebuilt and the layout redone, the ten rows and the bar appear together in one
    // paint.
    box->EndUpdate(true, true, false, true);
    EXPECT_EQ(box->ListItems().GetRowCount(), 10);
    EXPECT_TRUE(box->VertScrollBar()->Visible());
    ASSERT_TRUE(kvtest::PassPostedEvents());
    EXPECT_EQ(paints.painted, 1);
}

TEST_F(ExpandBox, SelectingRepaintsTheOldAndTheNewRowsOnly)
{
    // Three items with one child each; with item 1 expanded the rows are 0, 1, c1, 2, all within
    // the 200-pixel box.
    for (int i = 0; i < 3; ++i) {
        TKvExpandListItem* item = box->ListItems().Add();
        item->SetCaption(QString::number(i));
        item->AddChild()->SetCaption(QStringLiteral("c%1").arg(i));
    }
    box->SetHeight(200);
    box->ListItems().GetItem(1)->SetExpanded(true);
    Show();
    box->SetSelectedIndex(1);
    ASSERT_TRUE(kvtest::PaintPending(form.get()));
    QRegion painted;
    struct Recorder : QObject {
        QRegion* region;
        // Gathers each paint event's region and returns false so the box still paints.
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Paint)
                *region += static_cast<QPaintEvent*>(e)->region();
            return false;
        }
    } recorder;
    recorder.region = &painted;
    box->installEventFilter(&recorder);
    box->SetSelectedIndex(3); // main item 2 (rows: 0, 1, c1, 2)
    ASSERT_TRUE(kvtest::PassPostedEvents());
    box->removeEventFilter(&recorder);
    // Only the old and new selected rows, 1 and 3, are repainted.
    const QRegion expected = QRegion(box->RowRects()[1].ToQRect()) + QRegion(box->RowRects()[3].ToQRect());
    EXPECT_EQ(painted, expected);
    EXPECT_EQ(changes.back(), "2");
}

TEST_F(ExpandBox, DeletingAMainItemSelectsTheFirstRow)
{
    FillAB(box->ListItems());
    A()->SetExpanded(true);
    // Row 4 is B while A is expanded.
    box->SetSelectedIndex(4);
    changes.clear();
    // Deleting A removes its rows; the selection moves to the first row, B, and OnChange reports
    // it.
    box->ListItems().Delete(0);
    EXPECT_EQ(RowCaptions(box->ListItems()), std::vector<QString>{"B"});
    EXPECT_EQ(box->SelectedIndex(), 0);
    EXPECT_EQ(changes, std::vector<QString>{"B"});
    box->ListItems().Delete(0);
    // Deleting the last item leaves nothing to select.
    EXPECT_EQ(box->SelectedIndex(), -1);
    EXPECT_EQ(changes.back(), "nil");
}

TEST_F(ExpandBox, DeletingAChildRebuildsTheRows)
{
    FillAB(box->ListItems());
    A()->SetExpanded(true);
    // Deleting the child a2 of the expanded A rebuilds the rows without it.
    box->DeleteChildItem(A()->GetChild(1));
    EXPECT_EQ(RowCaptions(box->ListItems()), (std::vector<QString>{"A", "a1", "a3", "B"}));
    box->DeleteChildItem(A()); // not a child: nothing
    EXPECT_EQ(box->ListItems().GetCount(), 2);
}

TEST_F(ExpandBox, ASelectedChildsCellsAreReportedSelected)
{
    AddColumns();
    FillAB(box->ListItems());
    // Child a1 gets two sub-items, drawn in columns 1 and 2.
    A()->GetChild(0)->SubItems().Add("x");
    A()->GetChild(0)->SubItems().Add("y");
    A()->SetExpanded(true);
    // Row 1 is a1 once A is expanded.
    box->SetSelectedIndex(1);
    std::vector<std::pair<int, bool>> cells;
    box->OnDrawSubItemEvent = [&cells](TObject*, TBitmap*, TKvListBoxItem* owner, int sub, TRect, bool selected,
                                       bool&) {
        if (owner->Caption() == "a1")
            cells.push_back({sub, selected});
    };
    Show();
    box->Repaint();
    ASSERT_FALSE(cells.empty());
    // Both of a1's sub-items are drawn with the selected flag.
    EXPECT_EQ(cells[0], std::make_pair(0, true));
    EXPECT_EQ(cells[1], std::make_pair(1, true));
}

TEST_F(ExpandBox, ARefillAfterScrollingToTheEndShowsFromTheTop)
{
    for (int i = 0; i < 30; ++i)
        box->ListItems().Add()->SetCaption(QString::number(i));
    Show();
    // With 30 rows and 4 per page, the position 100 is held at 30 − 4 = 26.
    box->VertScrollBar()->SetPosition(100);
    ASSERT_EQ(box->TopIndex(), 26);
    box->Clear(true);
    EXPECT_EQ(box->TopIndex(), 26) << "Clear alone touches nothing";
    box->BeginUpdate();
    for (int i = 0; i < 3; ++i)
        box->ListItems().Add()->SetCaption(QStringLiteral("新%1").arg(i));
    box->EndUpdate(true, true, false, true);
    // Three new rows fit in a page of four, so the top comes back to 0 and the bar follows.
    EXPECT_EQ(box->TopIndex(), 0);
    EXPECT_EQ(box->VertScrollBar()->Position(), 0);
    // A fourth row still fits the page, so the top stays 0.
    box->ListItems().Add()->SetCaption("more");
    EXPECT_EQ(box->TopIndex(), 0);
    for (int i = 0; i < 30; ++i)
        box->ListItems().Add()->SetCaption(QString::number(i));
    box->VertScrollBar()->SetPosition(100);
    box->SetHeight(200);
    // 34 rows; a 200-pixel box holds (200 − 17) / 17 = 10, so the end is at top 24 and the bar's
    // position follows it.
    EXPECT_EQ(box->TopIndex(), 34 - box->RowsPerPage());
    EXPECT_EQ(box->VertScrollBar()->Position(), box->TopIndex());
}

TEST_F(ExpandBox, EndUpdateDoesWhatItsFlagsAsk)
{
    box->BeginUpdate();
    FillAB(box->ListItems());
    // The second flag rebuilds the rows, while the fourth, left off, skips the layout.
    box->EndUpdate(false, true, false, false);
    EXPECT_EQ(box->ListItems().GetRowCount(), 2) << "rows rebuilt";
    box->BeginUpdate();
    for (int i = 0; i < 10; ++i)
        box->ListItems().Add();
    box->EndUpdate(false, true, false, false);
    EXPECT_EQ(box->ListItems().GetRowCount(), 12);
    EXPECT_FALSE(box->VertScrollBar()->Visible()) << "no relayout asked: the bar waits";
    box->BeginUpdate();
    // An empty update with only the fourth flag lays out the bar for the 12 rows, its maximum
    // being the last row index, 11.
    box->EndUpdate(false, false, false, true);
    EXPECT_TRUE(box->VertScrollBar()->Visible());
    EXPECT_EQ(box->VertScrollBar()->Max(), 11);
}

TEST_F(ExpandBox, DrawEventsTakeOverTheirPart)
{
    AddColumns();
    FillAB(box->ListItems());
    box->ListItems().GetItem(1)->SubItems().Add("b1");
    // With the main item split, its drawing gets only the first column's part of the row.
    box->SetSplitMainItem(true);
    std::vector<TRect> mains;
    std::vector<std::pair<int, TRect>> subs;
    int columns = 0;
    box->OnDrawMainItemEvent = [&mains](TObject*, TBitmap* buffer, TKvExpandListItem* item, TRect rect, bool,
                                        bool& defaultDraw) {
        EXPECT_NE(buffer, nullptr);
        mains.push_back(rect);
        // Only A's default drawing is taken over; B's is still drawn.
        defaultDraw = item->Caption() != "A";
    };
    box->OnDrawSubItemEvent = [&subs](TObject*, TBitmap*, TKvListBoxItem*, int sub, TRect rect, bool, bool&) {
        subs.push_back({sub, rect});
    };
    box->OnDrawColumn = [&columns](TObject*, TCanvas*, TKvExpandListColumn*, TRect, bool&) { ++columns; };
    Show();
    box->Repaint();
    ASSERT_GE(mains.size(), 2u);
    EXPECT_EQ(mains[0], Rect(0, 17, 60, 34)) << "split: the first column's part of the row";
    ASSERT_FALSE(subs.empty());
    // The first sub-item drawn is B's sub-item 0, in column 1 (60..120) on row 1.
    EXPECT_EQ(subs[0], std::make_pair(0, Rect(60, 34, 120, 51)));
    // Each paint draws all four columns, so the count is a multiple of four.
    EXPECT_EQ(columns % 4, 0);
    EXPECT_GE(columns, 4);
    // The whole header left to its owner: no column is drawn.
    columns = 0;
    // The header handler gets the whole header, 300 by 17, and declines the default drawing.
    box->OnAdvDrawColumn = [](TObject*, TCanvas*, TRect rect, bool& defaultDraw) {
        EXPECT_EQ(rect, Rect(0, 0, 300, 17));
        defaultDraw = false;
    };
    box->Repaint();
    EXPECT_EQ(columns, 0);
}

TEST_F(ExpandBox, ABackgroundPictureTilesStretchesOrGivesWayToWhite)
{
    // Without header and frame the picture starts at the box's corner.
    box->SetColumnVisible(false);
    box->SetFrameVisible(false);
    // A 10 by 10 green picture with its top-left 5 by 5 quarter in yellow.
    TBitmap picture(10, 10, pf32bit);
    picture.Canvas().Brush = {RGB(10, 200, 30), bsSolid};
    picture.Canvas().FillRect(Rect(0, 0, 10, 10));
    picture.Canvas().Brush = {RGB(250, 250, 0), bsSolid};
    picture.Canvas().FillRect(Rect(0, 0, 5, 5));
    box->SetBackGround(picture);
    Show();
    struct StyleCase {
        TKvViewBackStyle style;
        TPoint at;
        TColor expected;
    };
    // Tiled, (12, 12) falls at (2, 2) of a tile, yellow, and (17, 17) at (7, 7), green; stretched
    // over 300 by 100 each picture pixel covers 30 by 10, so (100, 30) maps to (3, 3), yellow, and
    // (200, 80) to (6, 8), green; with no style the box is white.
    for (const StyleCase& c : {StyleCase{VS_Fill, TPoint(12, 12), RGB(250, 250, 0)},
                               StyleCase{VS_Fill, TPoint(17, 17), RGB(10, 200, 30)},
                               StyleCase{VS_Stretch, TPoint(100, 30), RGB(250, 250, 0)},
                               StyleCase{VS_Stretch, TPoint(200, 80), RGB(10, 200, 30)},
                               StyleCase{VS_None, TPoint(50, 50), clWhite}}) {
        box->SetBkgrndStyle(c.style);
        // Lets the repaint caused by the style change happen before the shot.
        kvtest::Pump(10);
        const QImage shot = kvtest::RenderToPng(box, QStringLiteral("expandlist-background-%1").arg(int(c.style)));
        EXPECT_EQ(ColorFromRgb(shot.pixel(c.at)), c.expected) << "style " << c.style;
    }
}

TEST_F(ExpandBox, ASmallerItemHeightKeepsTheTopWithinTheRows)
{
    for (int i = 0; i < 30; ++i)
        box->ListItems().Add()->SetCaption(QString::number(i));
    // 30 rows in a page of 4 hold the position at 26.
    box->VertScrollBar()->SetPosition(100);
    ASSERT_EQ(box->TopIndex(), 26);
    box->SetItemHeight(8); // (100 - 17) div 8 = 10 rows
    EXPECT_EQ(box->RowsPerPage(), 10);
    // With 10 rows per page the top falls to 30 − 10 = 20, and the bar's position and page size
    // follow.
    EXPECT_EQ(box->TopIndex(), 20);
    EXPECT_EQ(box->VertScrollBar()->Position(), 20);
    EXPECT_EQ(box->VertScrollBar()->PageSize(), 10);
}

// The main rows take the box's font (not whatever the canvas held last), white on the selection band.
TEST_F(ExpandBox, MainRowsAreWrittenInTheBoxFont)
{
    TFont font = box->Font();
    font.Color = clRed;
    box->SetFont(font);
    box->ListItems().Add()->SetCaption("甲乙丙丁");
    box->ListItems().Add()->SetCaption("甲乙丙丁");
    // Row 1 is selected so row 0 shows the font colour and row 1 the selected text colour.
    box->SetSelectedIndex(1);
    Show();
    kvtest::Pump(20);
    const QImage shot = kvtest::RenderToPng(box, "expandlist-fonts");
    // True once any pixel in the area comes within four steps of the colour on every channel.
    auto hasColour = [&shot](const TRect& area, QRgb colour) {
        for (int y = area.Top; y < area.Bottom; ++y)
            for (int x = area.Left; x < area.Right; ++x) {
                const QRgb p = shot.pixel(x, y);
                // Glyphs are antialiased: their solid middle comes within a few steps of the colour.
                if (std::abs(qRed(p) - qRed(colour)) <= 4 && std::abs(qGreen(p) - qGreen(colour)) <= 4 &&
                    std::abs(qBlue(p) - qBlue(colour)) <= 4)
                    return true;
            }
        return false;
    };
    // The areas lie inside rows 0 (17..34) and 1 (34..51), a pixel in from their top and bottom
    // edges.
    EXPECT_TRUE(hasColour(Rect(2, 18, 80, 33), qRgb(255, 0, 0))) << "unselected main row in red";
    EXPECT_TRUE(hasColour(Rect(2, 35, 80, 50), qRgb(255, 255, 255))) << "selected main row in white";
}

} // namespace
