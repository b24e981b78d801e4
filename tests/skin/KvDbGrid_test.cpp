// The skinned grid over a query of a keyed copy of the ready-made database: the bars' ranges as tables, the bars
// moving the record and the columns under real mouse events, the one-shot flags, and the panel that holds a grid.
#include <gtest/gtest.h>

#include "KvGridTest.h"

#include "KvStdSkinControl.h"

namespace {

class KvDbGridTest : public kvtest::TakingsGridTest<TKvDbGrid> {
protected:
    void SetUp() override
    {
        TakingsGridTest::SetUp();
        // The grid takes 600 by 440 at (40, 40) on the form and the form client is 400 by 300; the
        // three columns add up to 280 pixels, which stays narrower than the grid, so the
        // horizontal bar starts hidden.
        MakeGrid(Bounds(40, 40, 600, 440), Bounds(0, 0, 400, 300));
        grid->Columns().Add("Source", QString::fromUtf8("收款来源"), 100);
        grid->Columns().Add("ZwDate", QString::fromUtf8("收款时间"), 100);
        grid->Columns().Add("Je", QString::fromUtf8("金额"), 80);
        ASSERT_NO_FATAL_FAILURE(ShowForm());
    }

    // Sizes the grid so that exactly Rows data rows are in view.
    void ShowRows(int rows)
    {
        // The extra half row leaves room short of one more full row, so the count in view should
        // come out at Rows; the assertion checks that it did before a test relies on it.
        grid->SetHeight(grid->TitleRowHeight() + rows * grid->RowHeight() + grid->RowHeight() / 2);
        ASSERT_EQ(grid->VisibleRowCount(), rows);
    }
    // Both bars belong to the grid but sit on its parent, so tests reach them through the grid.
    TKvLessScrollBar* Vert() const { return grid->VertBar(); }
    TKvLessScrollBar* Horz() const { return grid->HorzBar(); }
};

TEST_F(KvDbGridTest, TheBarsStandOnTheGridsParentHiddenAndTheGridHasNoBorder)
{
    EXPECT_EQ(grid->BorderStyle(), bsNone);
    // The bars are children of the form and not of the grid, while the grid stays their owner.
    EXPECT_EQ(Vert()->Parent(), form.get());
    EXPECT_EQ(Horz()->Parent(), form.get());
    EXPECT_EQ(Vert()->Owner(), grid);
    EXPECT_EQ(Vert()->Kind(), sbVertical);
    EXPECT_EQ(Vert()->Align(), alRight);
    EXPECT_EQ(Vert()->Width(), 16);
    EXPECT_EQ(Horz()->Kind(), sbHorizontal);
    EXPECT_EQ(Horz()->Align(), alBottom);
    EXPECT_FALSE(Vert()->Visible());
    EXPECT_FALSE(Horz()->Visible());
}

TEST_F(KvDbGridTest, AnEmptyDataSetHidesTheVerticalBar)
{
    // With no records there is nothing to scroll, so the vertical bar stays hidden.
    Open(0);
    EXPECT_FALSE(Vert()->Visible());
}

TEST_F(KvDbGridTest, OneRecordFillsTheTrack)
{
    ShowRows(10);
    Open(1);
    ASSERT_TRUE(Vert()->Visible());
    EXPECT_EQ(Vert()->Min(), 1);
    // Max is Min plus PageSize minus one: 1 + 10 - 1 = 10, so the thumb spans the whole track.
    EXPECT_EQ(Vert()->Max(), 10);
    EXPECT_EQ(Vert()->PageSize(), 10);
    EXPECT_EQ(Vert()->Position(), 1);
}

TEST_F(KvDbGridTest, TheBarShowsTheCurrentRecord)
{
    ShowRows(10);
    Open(100);
    query.SetRecNo(50);
    // 100 records in a 10-row page: Max = 100 + 10 - 1 = 109, so the highest reachable position,
    // Max - PageSize + 1, is record 100.
    EXPECT_EQ(Vert()->Max(), 109);
    EXPECT_EQ(Vert()->Position(), 50);
    EXPECT_EQ(Vert()->PageSize(), 10);
}

TEST_F(KvDbGridTest, TheHorizontalBarCoversTheScrollableColumns)
{
    // Without the indicator column only the three data columns count toward the scrollable width.
    grid->SetOptions(grid->Options() & ~dgIndicator);
    grid->SetWidth(300);
    for (int i = 0; i < 3; ++i)
        grid->Columns().Items(i)->SetWidth(120);
    Open(3);
    ASSERT_TRUE(Horz()->Visible());
    EXPECT_EQ(Horz()->Min(), 0);
    // Each 120-pixel column takes one more pixel for its grid line: 3 * 121 = 363 pixels, and Max
    // is that less one.
    EXPECT_EQ(Horz()->Max(), 362);
    EXPECT_EQ(Horz()->PageSize(), 300);
    EXPECT_EQ(Horz()->Position(), 0);
    grid->SetLeftCol(1);
    // The furthest scroll is 363 - 300 = 63, so asking for column 1 at the left stops at 63.
    EXPECT_EQ(Horz()->Position(), 63) << "no further than the last column at the right edge";
    grid->Columns().Add("Source", "fourth", 120);
    // Four columns: 4 * 121 - 1 = 483.
    EXPECT_EQ(Horz()->Max(), 483);
    grid->SetLeftCol(1);
    // Column 0 with its line is 121 pixels, and now there is room to scroll that far.
    EXPECT_EQ(Horz()->Position(), 121) << "the first visible column 1";
    grid->Columns().Delete(3);
    grid->Columns().Delete(2);
    grid->Columns().Items(0)->SetWidth(100);
    grid->Columns().Items(1)->SetWidth(100);
    // Two 100-pixel columns come to 2 * 101 = 202 pixels, within the 300-pixel page, so the bar
    // hides and the offset returns to 0.
    EXPECT_FALSE(Horz()->Visible());
    EXPECT_EQ(grid->HorzOffset(), 0);
}

TEST_F(KvDbGridTest, WithoutADataSourceTheBarsAreLeftAlone)
{
    // Odd values are set by hand so that any recalculation by the grid would show.
    Vert()->SetParams(3, 30, 7, 5);
    Horz()->SetParams(0, 50, 4, 10);
    grid->SetHeight(200);
    grid->Columns().Items(0)->SetWidth(900);
    // The query is opened directly and not through the fixture's Open, so the grid has no data
    // source and must leave the bars as set.
    query.Open();
    EXPECT_EQ(Vert()->Max(), 30);
    EXPECT_EQ(Vert()->Position(), 7);
    EXPECT_EQ(Horz()->Max(), 50);
    EXPECT_FALSE(Vert()->Visible());
    EXPECT_FALSE(Horz()->Visible());
}

TEST_F(KvDbGridTest, DraggingTheVerticalBarMakesThatRecordCurrent)
{
    Open(100);
    ASSERT_TRUE(Vert()->Visible());
    const TKvScrollBarLayout layout = Vert()->Layout();
    const TPoint thumb((layout.thumb.Left + layout.thumb.Right) / 2, (layout.thumb.Top + layout.thumb.Bottom) / 2);
    const int d = 120;
    // The expected position comes from the same drag function the bar uses, taking the thumb's
    // layout and the bar's range.
    const int expected = ScrollPositionFromDrag(layout, d, layout.offset, Vert()->Min(), Vert()->Max(),
                                                Vert()->PageSize());
    kvtest::MousePress(Vert(), thumb);
    // Two moves: the afterScrolls count below expects one scroll notice for each of them.
    kvtest::MouseMove(Vert(), TPoint(thumb.x(), thumb.y() + d / 2));
    kvtest::MouseMove(Vert(), TPoint(thumb.x(), thumb.y() + d));
    kvtest::MouseRelease(Vert(), TPoint(thumb.x(), thumb.y() + d));
    // An expected position of 1 would not show any movement, so the test demands more than that.
    ASSERT_GT(expected, 1);
    EXPECT_EQ(Vert()->Position(), expected);
    EXPECT_EQ(query.RecNo(), expected);
    EXPECT_EQ(afterScrolls, 2);
    // Once the record has moved, the flag marking a change that came from the bar must be cleared
    // again.
    EXPECT_FALSE(grid->VertChangeFromBar());
    EXPECT_EQ(grid->TopRow(), expected - grid->VisibleRowCount());
}

TEST_F(KvDbGridTest, ARowClickMovesTheRecordAndTheBarFollows)
{
    Open(30);
    // Column 1 is the first data column past the indicator, and row 5 lies under the title row, so
    // the cell belongs to record 5.
    const TRect cell = grid->CellRect(1, 5);
    kvtest::MouseClick(grid, TPoint(cell.Left + 5, cell.Top + 3));
    EXPECT_EQ(query.RecNo(), 5);
    EXPECT_EQ(afterScrolls, 1);
    EXPECT_EQ(Vert()->Position(), 5);
}

TEST_F(KvDbGridTest, ABarChangeThatLeavesTheRecordSetsNoFlag)
{
    Open(30);
    query.SetRecNo(4);
    ASSERT_EQ(Vert()->Position(), 4);
    // The bar already stands at record 4, so this change moves nothing and must not leave the
    // one-shot flag set.
    grid->ScrollBarChange(Vert());
    EXPECT_FALSE(grid->VertChangeFromBar());
    query.Next();
    // If the flag had stayed set it could hold back this update, so the bar's new position shows
    // that it was cleared.
    EXPECT_EQ(Vert()->Position(), 5) << "the next update reaches the bar";
    grid->ScrollBarChange(Horz());
    EXPECT_FALSE(grid->HorzChangeFromBar());
}

TEST_F(KvDbGridTest, TheHorizontalBarScrollsByPixelsBeyondSixteenBits)
{
    for (int i = 0; i < 3; ++i)
        grid->Columns().Items(i)->SetWidth(30000);
    Open(3);
    ASSERT_TRUE(Horz()->Visible());
    // 70000 is beyond the 65535 that a 16-bit position could hold. The three 30000-pixel columns
    // make the scrollable width large enough to reach it.
    Horz()->SetPosition(70000);
    EXPECT_EQ(grid->HorzOffset(), 70000);
    EXPECT_EQ(grid->LeftCol(), 2);
    EXPECT_FALSE(grid->HorzChangeFromBar());
    EXPECT_EQ(Horz()->Position(), 70000);
}

TEST_F(KvDbGridTest, WideningAColumnShowsTheHorizontalBar)
{
    Open(3);
    EXPECT_FALSE(Horz()->Visible());
    // Before this the three columns fit within the grid; 500 pixels for one column pushes the
    // total past the page width.
    grid->Columns().Items(2)->SetWidth(500);
    EXPECT_TRUE(Horz()->Visible());
    EXPECT_EQ(Horz()->Max(), grid->ScrollableWidth() - 1);
    EXPECT_EQ(Horz()->PageSize(), grid->PageWidth());
}

TEST_F(KvDbGridTest, AGridFreedAloneTakesItsBarsAlong)
{
    Open(30);
    const int before = form->ControlCount();
    // The form loses three controls here: the grid and its two bars, which sit on the form and are
    // freed with the grid.
    delete grid;
    EXPECT_EQ(form->ControlCount(), before - 3);
    // Laying out the form after the delete shows that no freed bar is still reached through the
    // form.
    form->SetBounds(40, 40, 500, 400); // the parent lays out what is left
}

// ---- the panel

TEST(KvDbGridEhPanel, HoldsTheGridOverItsClientAreaWithTheBarsAlongItsEdges)
{
    // This test builds its own form because the fixture is not used here.
    auto form = kvtest::MakeForm(Bounds(40, 40, 400, 300));
    auto* panel = new TKvDbGridEh(form.get());
    panel->SetBounds(10, 10, 300, 200);
    panel->SetParent(form.get());
    TKvDbGrid* grid = panel->GetGrid();
    EXPECT_EQ(grid->Parent(), panel);
    EXPECT_EQ(grid->Owner(), panel);
    EXPECT_EQ(grid->Align(), alClient);
    EXPECT_EQ(grid->VertBar()->Parent(), panel);
    // The panel draws double-buffered, and the grid fills its client area.
    EXPECT_TRUE(panel->DoubleBuffered);
    // The panel's frame and its cut corners: the children keep 2 pixels inside on each side.
    EXPECT_EQ(grid->BoundsRect(), Rect(1, 1, 297, 197));
    grid->VertBar()->Show();
    grid->HorzBar()->Show();
    // Once shown, each bar is 16 pixels thick: the horizontal one takes rows 181 to 197 and the
    // vertical one takes columns 281 to 297, above the horizontal bar.
    EXPECT_EQ(grid->HorzBar()->BoundsRect(), Rect(1, 181, 297, 197));
    EXPECT_EQ(grid->VertBar()->BoundsRect(), Rect(281, 1, 297, 181));
    // The grid gives up to the bars the area they now cover.
    EXPECT_EQ(grid->BoundsRect(), Rect(1, 1, 281, 181));

    // Each panel setter passes its value on to the grid, and the checks below read every one back
    // from the grid.
    panel->SetSortLocal(true);
    panel->SetAutoFitColWidths(true);
    panel->SetFlat(true);
    panel->SetTitleHeight(24);
    panel->SetContraColCount(2);
    panel->SetAllowedOperations(alopUpdateEh);
    panel->SetAllowedSelections(gstColumns);
    panel->Columns().Add("Source", "S");
    panel->ColumnDefValues().Title.Alignment = taCenter;
    TFont font;
    font.Color = clRed;
    panel->SetTitleFont(font);
    EXPECT_TRUE(grid->SortLocal());
    EXPECT_TRUE(grid->AutoFitColWidths());
    EXPECT_TRUE(grid->Flat());
    EXPECT_EQ(grid->TitleHeight(), 24);
    EXPECT_EQ(grid->ContraColCount(), 2);
    EXPECT_EQ(grid->AllowedOperations(), alopUpdateEh);
    EXPECT_EQ(grid->AllowedSelections(), gstColumns);
    EXPECT_EQ(grid->Columns().Count(), 1);
    EXPECT_EQ(grid->ColumnDefValues().Title.Alignment, taCenter);
    EXPECT_EQ(grid->TitleFont().Color, clRed);
    TDataSource source;
    // The data source and the image list are forwarded as pointers, and the same objects come back
    // from the grid.
    panel->SetDataSource(&source);
    EXPECT_EQ(grid->DataSource(), &source);
    TImageList images;
    panel->SetTitleImages(&images);
    EXPECT_EQ(grid->TitleImages(), &images);
    // The data source is a local that is destroyed before the form, so the panel is pointed away
    // from it before the test returns.
    panel->SetDataSource(nullptr);
}

} // namespace
