// The data grid over a query of a keyed copy of the ready-made database: cell texts and fitted widths as plain
// functions; the scroll state; clicks, keys and the wheel moving the current record; the draw event reading the row
// it draws; painting held back while the data set holds its controls back; Ctrl+Delete; the sort by a title click.
#include <QAbstractScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include "KvGridTest.h"
#include "KvTestWaits.h"

namespace {

// ---- plain functions

struct TextCase {
    const char* name;
    SqlValue value;
    TFieldType type;
    std::string text;
};

class CellTexts : public ::testing::TestWithParam<TextCase> {};

// Each case's value and type go straight to GridCellText, and the text must match exactly.
TEST_P(CellTexts, ShowTheValueOnOneLine)
{
    // GridCellText is compared with a std::string, so the expected texts are byte strings; the 深圳
    // case checks that UTF-8 passes through unchanged.
    EXPECT_EQ(GridCellText(GetParam().value, GetParam().type), GetParam().text);
}

// The fourth case is worked as a day count: 40299.5 gives 2010-05-01 plus half a day, so 12:00:00.
// In "FifteenDigits", 0.1 + 0.2 is not exactly 0.3 in binary, and fifteen significant digits round
// it back to "0.3".
INSTANTIATE_TEST_SUITE_P(
    GridText, CellTexts,
    ::testing::Values(
        TextCase{"MidnightShowsTheDateOnly", std::string("2010-05-01 00:00:00"), ftDateTime, "2010-05-01"},
        TextCase{"ATimeOfDayFollowsTheDate", std::string("2010-05-01 08:30:05"), ftDateTime, "2010-05-01 08:30:05"},
        TextCase{"ADateWithoutTime", std::string("2010-05-01"), ftDateTime, "2010-05-01"},
        TextCase{"ANumberInADateColumnIsADay", 40299.5, ftDateTime, "2010-05-01 12:00:00"},
        TextCase{"TextThatIsNoDateStays", std::string("soon"), ftDateTime, "soon"},
        TextCase{"FloatsWithoutTrailingZeros", 12.5, ftFloat, "12.5"},
        TextCase{"WholeFloats", 100.0, ftFloat, "100"},
        TextCase{"FifteenDigits", 0.1 + 0.2, ftFloat, "0.3"},
        TextCase{"Integers", std::int64_t(-42), ftInteger, "-42"},
        TextCase{"TruthValues", std::int64_t(1), ftBoolean, "True"},
        TextCase{"FalseValues", std::int64_t(0), ftBoolean, "False"},
        TextCase{"NullIsNothing", SqlValue{}, ftString, ""},
        TextCase{"Texts", std::string("深圳"), ftString, "深圳"},
        TextCase{"Blobs", SqlBlob{"\x01\x02"}, ftBlob, "(BLOB)"}),
    [](const ::testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

TEST(GridCellText, ATextWiderThanItsCellEndsWithAnEllipsisAndFits)
{
    QFont font(QString::fromUtf8("宋体"));
    font.setPixelSize(12);
    const QFontMetrics metrics(font);
    const QString date = QStringLiteral("2026-12-18");
    // The cell is given the text's own width plus 5. The bound checked below takes those 5 pixels
    // back as the cell's margin, so at this width the whole date must still show.
    const int whole = metrics.horizontalAdvance(date) + 5;
    EXPECT_EQ(GridShownText(date, metrics, whole), date);
    // A cell 8 pixels too narrow has to lose characters.
    const QString cut = GridShownText(date, metrics, whole - 8);
    EXPECT_TRUE(cut.endsWith(QChar(0x2026))) << cut.toStdString();
    // The cut text, ellipsis included, must fit in the narrower width less the same 5-pixel
    // margin: whole - 13.
    EXPECT_LE(metrics.horizontalAdvance(cut), whole - 8 - 5);
    // Dropping the ellipsis must leave a prefix of the date, so characters are taken off the end
    // only.
    EXPECT_TRUE(date.startsWith(cut.chopped(1)));
}

TEST(GridColumns, KeyAndPickListsShowTheTextOfAStoredValue)
{
    // A grid with no parent and no data set is enough for the column's text mapping.
    TDBGridEh grid(nullptr);
    TColumnEh* column = grid.Columns().Add("SjSource", QString::fromUtf8("商机来源"));
    // Before any lists are set, a stored value shows as itself.
    EXPECT_EQ(column->DisplayText("1"), "1");
    // Keys and texts pair up by position: "0" with the first text, "2" with the third.
    column->SetKeyPickLists({"0", "1", "2"}, {QString::fromUtf8("网络"), QString::fromUtf8("别人介绍"),
                                              QString::fromUtf8("其他渠道")});
    EXPECT_EQ(column->DisplayText("0"), QString::fromUtf8("网络"));
    EXPECT_EQ(column->DisplayText("2"), QString::fromUtf8("其他渠道"));
    EXPECT_EQ(column->DisplayText("7"), "7") << "a value outside the list shows itself";
}

TEST(GridColumns, FittedColumnsShareWhatTheOthersLeaveInProportion)
{
    // 400 less 60 + 100 + four lines leaves 236: 64 / 124 and 60 / 124 of it, the rest to the last.
    EXPECT_EQ(FitColumnWidths({60, 64, 100, 60}, {false, true, false, true}, 400, 1),
              (std::vector<int>{60, 121, 100, 115}));
    // With no fitted column, the spare 400 pixels are left unused and the widths stay as given.
    EXPECT_EQ(FitColumnWidths({60, 64}, {false, false}, 400, 1), (std::vector<int>{60, 64}));
    // When the fixed columns already take more than the total, the fitted column gets 0 and the
    // fixed one is not shrunk.
    EXPECT_EQ(FitColumnWidths({300, 64}, {false, true}, 200, 1), (std::vector<int>{300, 0}));
    // With both widths zero and no lines, the test expects an even split of 101: 50, and the last
    // column takes the odd pixel.
    EXPECT_EQ(FitColumnWidths({0, 0}, {true, true}, 101, 0), (std::vector<int>{50, 51}));
}

TEST(GridColumns, TheOffsetOfTheFirstVisibleColumnIsTheWidthsBeforeIt)
{
    // The offset of column 1 is one 120-pixel column plus its 1-pixel line: 121.
    EXPECT_EQ(ColumnsOffset({120, 120, 120}, 1, 1, 0), 121);
    // Two columns give 2 × 121 = 242, and the last argument, 5, is added as is to make 247.
    EXPECT_EQ(ColumnsOffset({120, 120, 120}, 1, 2, 5), 247);
    // With no columns before it, the offset is just the added 7.
    EXPECT_EQ(ColumnsOffset({120, 120, 120}, 0, 0, 7), 7);
}

TEST(GridColumns, TheFirstVisibleColumnIsTheFirstWhoseRightEdgePassesTheOffset)
{
    const std::vector<int> widths{120, 120, 120};
    EXPECT_EQ(FirstVisibleColumn(widths, 1, 0), 0);
    // Column 0 with its line spans 0..120, so an offset of 120 still falls inside it.
    EXPECT_EQ(FirstVisibleColumn(widths, 1, 120), 0);
    // At 121 the first column's right edge no longer passes the offset, so column 1 is the first
    // visible.
    EXPECT_EQ(FirstVisibleColumn(widths, 1, 121), 1);
    // 363 is 3 × 121, the full width, so the result is the column count, one past the last column.
    EXPECT_EQ(FirstVisibleColumn(widths, 1, 363), 3);
}

// ---- the grid over a query

class DBGrid : public kvtest::TakingsGridTest<TDBGridEh> {
protected:
    void SetUp() override
    {
        TakingsGridTest::SetUp();
        // The form is at 40,40 and 500×400, and the grid inside it is at 10,10 and 400×300. That
        // grid size gives the 398×298 scroll area checked below.
        MakeGrid(Bounds(40, 40, 500, 400), Bounds(10, 10, 400, 300));
        // Widths 120, 120 and 80 become 121, 121 and 81 with the 1-pixel column lines. The tests'
        // width arithmetic relies on these numbers.
        grid->Columns().Add("Source", QString::fromUtf8("收款来源"), 120);
        grid->Columns().Add("ZwDate", QString::fromUtf8("收款时间"), 120);
        grid->Columns().Add("Je", QString::fromUtf8("金额"), 80)->SetAlignment(taRightJustify);
        // Wrapped so that a fatal failure inside ShowForm also stops SetUp.
        ASSERT_NO_FATAL_FAILURE(ShowForm());
    }
    // GridConfirmDelete is a global hook that the delete tests fill with lambdas capturing their
    // locals by reference. It is cleared here so no later test calls into a finished test's stack.
    void TearDown() override { GridConfirmDelete = nullptr; }

    // The middle of a data row's cell in a column.
    TPoint CellPoint(int column, int recNo) const
    {
        // CellRect takes a column and a 1-based record number and gives the rectangle in the
        // grid's coordinates.
        const TRect r = grid->CellRect(column, recNo);
        return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
    }
    QImage Shot(const QString& name)
    {
        // Pending events are run first, so the picture holds every paint asked for up to now.
        EXPECT_TRUE(kvtest::PassPostedEvents());
        return kvtest::RenderToPng(grid, name);
    }
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // Keys are sent to the grid's window, not to the grid itself. The key tests therefore give
        // the grid the focus first.
        QTest::keyClick(kvtest::WindowOf(grid), key, modifiers);
    }
    void Wheel(int delta)
    {
        // The wheel is turned over column 0 of the second visible row, mapped into window
        // coordinates.
        const QPoint local = kvtest::InWindow(grid, CellPoint(0, grid->TopRow() + 1));
        // The angle delta is (0, delta). 120 is one notch, and the wheel test shows that a
        // negative delta moves down.
        QWheelEvent event(local, grid->window()->mapToGlobal(local), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(kvtest::WindowOf(grid), &event);
    }
    std::vector<std::string> Sources()
    {
        std::vector<std::string> texts;
        // Records are numbered from 1. The sort test checks the current record after this loop, so
        // reading with AsStringAt must leave the current record where it was.
        for (int r = 1; r <= query.RecordCount(); ++r) texts.push_back(query.FieldByName("Source").AsStringAt(r));
        return texts;
    }
};

TEST_F(DBGrid, StartsAsDesigned)
{
    TDBGridEh fresh(nullptr);
    // The default options leave dgConfirmDelete out, so Ctrl+Delete is off until a test sets it.
    EXPECT_EQ(fresh.Options(), TDBGridEh::kDefaultOptions);
    EXPECT_FALSE(fresh.Options() & dgConfirmDelete);
    EXPECT_EQ(fresh.AllowedOperations(), alopInsertEh | alopUpdateEh | alopDeleteEh | alopAppendEh);
    EXPECT_EQ(fresh.BorderStyle(), bsSingle);
    EXPECT_EQ(fresh.TitleHeight(), 0);
    EXPECT_FALSE(fresh.SortLocal());
    EXPECT_FALSE(fresh.AutoFitColWidths());
    EXPECT_FALSE(fresh.Flat());
    EXPECT_TRUE(fresh.TabStop());
    EXPECT_EQ(fresh.DataSet(), nullptr);
    // The scroll area's own bars stay off and it takes neither focus nor the mouse.
    EXPECT_EQ(fresh.ScrollArea()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(fresh.ScrollArea()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(fresh.ScrollArea()->focusPolicy(), Qt::NoFocus);
    EXPECT_TRUE(fresh.ScrollArea()->testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST_F(DBGrid, TheScrollAreaFillsTheClientAreaAndHoldsTheScrollState)
{
    Open(100);
    // The bsSingle border takes one pixel on each side of the 400×300 grid.
    EXPECT_EQ(grid->ScrollArea()->geometry(), QRect(1, 1, 398, 298));
    const int rows = grid->VisibleRowCount();
    // Only whole rows count: the height left under the title row is divided by the row height and
    // rounded down.
    EXPECT_EQ(rows, (298 - grid->TitleRowHeight()) / grid->RowHeight());
    // The range ends where the last full page shows records up to 100.
    EXPECT_EQ(grid->ScrollArea()->verticalScrollBar()->maximum(), 100 - rows);
    query.SetRecNo(60);
    // Moving down to record 60 scrolls just far enough that it becomes the bottom row. TopRow is
    // 0-based, so it is 60 - rows.
    EXPECT_EQ(grid->TopRow(), 60 - rows);
    EXPECT_EQ(grid->ScrollArea()->verticalScrollBar()->value(), 60 - rows);
    query.SetRecNo(10);
    // Moving above the view makes record 10 the top row, 0-based 9.
    EXPECT_EQ(grid->TopRow(), 9);
    EXPECT_EQ(grid->FixedWidth(), TDBGridEh::kIndicatorWidth + 1);
    // Each scrollable column is its width plus its line: 121 + 121 + 81.
    EXPECT_EQ(grid->ScrollableWidth(), 121 + 121 + 81);
}

TEST_F(DBGrid, ARowClickMakesItsRecordCurrentAndFiresAfterScrollOnce)
{
    Open(20);
    // afterScrolls, kept by the fixture, counts the data set's after-scroll events.
    kvtest::MouseClick(grid, CellPoint(1, 4));
    EXPECT_EQ(query.RecNo(), 4);
    EXPECT_EQ(afterScrolls, 1);
    // The clicked column becomes the selected one.
    EXPECT_EQ(grid->SelectedIndex(), 1);
    EXPECT_TRUE(grid->Focused());
    // A click on another column of the same record fires no further after-scroll.
    kvtest::MouseClick(grid, CellPoint(2, 4));
    EXPECT_EQ(afterScrolls, 1) << "the same record";
    // x = 5 lies in the indicator column, and a click there still moves to the row.
    kvtest::MouseClick(grid, TPoint(5, CellPoint(0, 6).y()));
    EXPECT_EQ(query.RecNo(), 6) << "the indicator column";
    // y = 3 is in the title row, which moves no record while sorting is off.
    kvtest::MouseClick(grid, TPoint(60, 3));
    EXPECT_EQ(query.RecNo(), 6) << "the title row";
    std::vector<TMouseButton> downs;
    grid->OnMouseDown = [&](TObject*, TMouseButton button, TShiftState, int, int) { downs.push_back(button); };
    // The right button reaches OnMouseDown but does not change the current record.
    kvtest::MouseClick(grid, CellPoint(0, 2), Qt::RightButton);
    EXPECT_EQ(downs, (std::vector<TMouseButton>{mbRight}));
    EXPECT_EQ(query.RecNo(), 6) << "the right button moves nothing";
}

TEST_F(DBGrid, ADoubleClickReachesOnDblClick)
{
    Open(5);
    int clicks = 0;
    grid->OnDblClick = [&](TObject*) { ++clicks; };
    kvtest::MouseDoubleClick(grid, CellPoint(0, 3));
    EXPECT_EQ(clicks, 1);
    // The first click of the double click also makes record 3 current.
    EXPECT_EQ(query.RecNo(), 3);
}

TEST_F(DBGrid, KeysMoveTheCurrentRecord)
{
    Open(100);
    grid->SetFocus();
    const int rows = grid->VisibleRowCount();
    Key(Qt::Key_Down);
    EXPECT_EQ(query.RecNo(), 2);
    // From record 2 at the top, PageDown moves by the visible row count and scrolls so that the
    // new record is the bottom row. That makes the top row (2 + rows) - rows = 2.
    Key(Qt::Key_PageDown);
    EXPECT_EQ(query.RecNo(), 2 + rows);
    EXPECT_EQ(grid->TopRow(), 2);
    Key(Qt::Key_Up);
    EXPECT_EQ(query.RecNo(), 1 + rows);
    // PageUp goes back by a page, from 1 + rows to 1.
    Key(Qt::Key_PageUp);
    EXPECT_EQ(query.RecNo(), 1);
    Key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(query.RecNo(), 100);
    // Ctrl+End puts the last record on the bottom row.
    EXPECT_EQ(grid->TopRow(), 100 - rows);
    Key(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(query.RecNo(), 1);
    EXPECT_EQ(grid->TopRow(), 0);
}

TEST_F(DBGrid, NoKeyAppendsOrInsertsARow)
{
    Open(3);
    grid->SetFocus();
    query.Last();
    // Down on the last record and Insert both leave the data set browsing with its three rows.
    Key(Qt::Key_Down);
    Key(Qt::Key_Insert);
    EXPECT_EQ(query.State(), dsBrowse);
    EXPECT_EQ(query.RecordCount(), 3);
}

TEST_F(DBGrid, TheWheelMovesOneRecordANotch)
{
    Open(20);
    grid->SetFocus();
    // Two notches down from record 1 reach record 3.
    Wheel(-120);
    Wheel(-120);
    EXPECT_EQ(query.RecNo(), 3);
    Wheel(120);
    EXPECT_EQ(query.RecNo(), 2);
}

TEST_F(DBGrid, LeftAndRightMoveTheCurrentColumnOrScrollWithRowSelect)
{
    Open(3);
    // Widened so that the second column runs past the page and needs scrolling.
    grid->Columns().Items(0)->SetWidth(300);
    grid->Columns().Items(1)->SetWidth(500);
    grid->SetFocus();
    Key(Qt::Key_Right);
    EXPECT_EQ(grid->SelectedIndex(), 1);
    EXPECT_GT(grid->HorzOffset(), 0) << "the column is brought into view";
    Key(Qt::Key_Left);
    EXPECT_EQ(grid->SelectedIndex(), 0);
    EXPECT_EQ(grid->HorzOffset(), 0);
    // With dgRowSelect there is no current column, so Right scrolls by one column instead.
    grid->SetOptions(grid->Options() | dgRowSelect);
    Key(Qt::Key_Right);
    EXPECT_EQ(grid->LeftCol(), 1);
    // The offset is column 0's 300 pixels plus its line.
    EXPECT_EQ(grid->HorzOffset(), 301);
}

TEST_F(DBGrid, WideningAColumnGivesAHorizontalRange)
{
    Open(3);
    // 121 + 121 + 81 fits in the page, so there is no horizontal range.
    EXPECT_EQ(grid->ScrollArea()->horizontalScrollBar()->maximum(), 0);
    grid->Columns().Items(1)->SetWidth(500);
    EXPECT_EQ(grid->ScrollArea()->horizontalScrollBar()->maximum(), 121 + 501 + 81 - grid->PageWidth());
    grid->SetLeftCol(1);
    // Starting at column 1 skips column 0's 121 pixels.
    EXPECT_EQ(grid->HorzOffset(), 121);
    EXPECT_EQ(grid->LeftCol(), 1);
    grid->ScrollHorzTo(100000);
    // A far-out offset is clamped to the range's end.
    EXPECT_EQ(grid->HorzOffset(), 121 + 501 + 81 - grid->PageWidth());
    grid->Columns().Items(1)->SetWidth(100);
    // Narrowing the column removes the range, and the offset is pulled back to 0.
    EXPECT_EQ(grid->HorzOffset(), 0) << "back within the range";
}

TEST_F(DBGrid, FittedColumnsFillTheWidth)
{
    Open(3);
    // Column 0 keeps its 120 pixels; the other two share what is left.
    grid->Columns().Items(0)->SetAutoFitColWidth(false);
    grid->SetAutoFitColWidths(true);
    EXPECT_EQ(grid->ColumnDrawWidth(0), 120);
    EXPECT_EQ(grid->ScrollableWidth(), grid->PageWidth());
    // The fitted pair fill the page less column 0's 121 and their own two lines.
    EXPECT_EQ(grid->ColumnDrawWidth(1) + grid->ColumnDrawWidth(2), grid->PageWidth() - 121 - 2);
    // The 120:80 ratio must hold. The values are compared in tens so that rounding does not fail
    // the test: for example 100 × 120 / 80 / 10 = 15 and 150 / 10 = 15.
    EXPECT_EQ(grid->ColumnDrawWidth(2) * 120 / 80 / 10, grid->ColumnDrawWidth(1) / 10);
}

TEST_F(DBGrid, ADrawHandlerReadsTheRowItDraws)
{
    Open(6);
    std::vector<int> drawn;
    grid->OnDrawColumnCell = [&](TObject*, const TRect& rect, int dataCol, TColumnEh* column, TGridDrawState state) {
        // Inside the handler, the data set stands on the record being drawn.
        TDataSet* dataSet = grid->DataSet();
        if (dataCol == 0)
            drawn.push_back(int(dataSet->FieldByName("Je").AsFloat()));
        // Rows with GiveToComp false get a red font and the default drawing.
        if (!dataSet->FieldByName("GiveToComp").AsBoolean()) {
            grid->Canvas().Font.Color = clRed;
            grid->DefaultDrawColumnCell(rect, dataCol, column, state);
        }
    };
    ASSERT_TRUE(kvtest::PassPostedEvents()) << "the paints asked for before are done";
    // Only the draws from the render below are counted.
    drawn.clear();
    const QImage shot = kvtest::RenderToPng(grid, "dbgrid-red-rows");
    EXPECT_EQ(drawn, (std::vector<int>{10, 11, 12, 13, 14, 15}));
    // Drawing leaves the current record and fires no after-scroll, and DrawingRecord is back at 0
    // once the paint is done.
    EXPECT_EQ(query.RecNo(), 1);
    EXPECT_EQ(afterScrolls, 0);
    EXPECT_EQ(query.DrawingRecord(), 0);
    // Rows 1, 3 and 5 (amounts 10, 12, 14) are not handed in: their texts are red, the others' are not.
    for (int recNo = 1; recNo <= 6; ++recNo) {
        const TRect cell = grid->CellRect(0, recNo).Offset(1, 1); // the frame
        int red = 0;
        for (int y = cell.Top; y < cell.Bottom; ++y)
            for (int x = cell.Left; x < cell.Right; ++x) {
                const QRgb p = shot.pixel(x, y);
                // A pixel counts as red when its red exceeds both green and blue by more than 60.
                red += qRed(p) - qGreen(p) > 60 && qRed(p) - qBlue(p) > 60;
            }
        if (recNo % 2 == 1)
            EXPECT_GT(red, 5) << recNo;
        else
            EXPECT_EQ(red, 0) << recNo;
    }
}

TEST_F(DBGrid, PaintingWaitsForEnableControls)
{
    Open(6);
    const QImage before = Shot("dbgrid-before-disable");
    // While controls are disabled, the delete and refresh below must not show.
    query.DisableControls();
    // Amounts 10, 11 and 12 go, so the first three rows change.
    db.ExecuteDirect("delete from KVT1_ZW where Je < 13");
    query.Refresh();
    grid->Viewport()->update();
    const QImage held = Shot("dbgrid-held-back");
    // Even an explicit update of the viewport repaints nothing new.
    EXPECT_EQ(held, before);
    query.EnableControls();
    const QImage after = Shot("dbgrid-after-enable");
    EXPECT_NE(after, before);
    // After EnableControls the grid repaints the shorter data and scrolls back to the top.
    EXPECT_EQ(grid->TopRow(), 0);
}

TEST_F(DBGrid, CtrlDeleteAsksAndDeletesOnlyOnYes)
{
    Open(4);
    grid->SetOptions(grid->Options() | dgConfirmDelete);
    std::vector<QString> questions;
    bool answer = false;
    GridConfirmDelete = [&](const QString& question) {
        questions.push_back(question);
        return answer;
    };
    grid->SetFocus();
    query.SetRecNo(2);
    Key(Qt::Key_Delete, Qt::ControlModifier);
    // The question is asked once, and answering no keeps all four records.
    EXPECT_EQ(questions, (std::vector<QString>{QString::fromUtf8("删除当前记录吗？")}));
    EXPECT_EQ(query.RecordCount(), 4);
    answer = true;
    Key(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(query.RecordCount(), 3);
    // Record 2, source S1, is the one removed.
    EXPECT_EQ(Sources(), (std::vector<std::string>{"S0", "S2", "S3"}));
    // Plain Delete neither asks nor deletes, so the count of questions stays at 2.
    Key(Qt::Key_Delete);
    EXPECT_EQ(questions.size(), 2u) << "Delete alone does nothing";
}

TEST_F(DBGrid, CtrlDeleteDoesNothingWithoutConfirmDeleteOrWithoutDeleting)
{
    Open(4);
    int asked = 0;
    // The hook always answers yes and counts calls, so any deletion would show up here.
    GridConfirmDelete = [&](const QString&) { return ++asked > 0; };
    grid->SetFocus();
    // Without dgConfirmDelete, Ctrl+Delete neither asks nor deletes.
    Key(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(query.RecordCount(), 4);
    grid->SetOptions(grid->Options() | dgConfirmDelete);
    // With the option set but deleting not allowed, it still neither asks nor deletes.
    grid->SetAllowedOperations(alopInsertEh | alopUpdateEh | alopAppendEh);
    Key(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(query.RecordCount(), 4);
}

TEST_F(DBGrid, ATitleClickSortsAscendingThenDescendingWithAMark)
{
    Open(12); // S0 .. S11: "S10" and "S11" sort before "S2"
    grid->SetSortLocal(true);
    // The point is 30 pixels into column 0 at y = 3, in the title row.
    const TPoint title(grid->CellRect(0, 1).Left + 30, 3);
    // Record 3 is S2 before the sort.
    query.SetRecNo(3);
    kvtest::MouseClick(grid, title);
    EXPECT_EQ(grid->SortMarker(0), smUpEh);
    // The order is by text, so ascending gives S0, S1, S10 and S10 is third.
    EXPECT_EQ(Sources()[2], "S10");
    EXPECT_EQ(query.FieldByName("Source").AsString(), "S2") << "the current record stays";
    kvtest::MouseMove(grid, TPoint(300, 200));
    kvtest::MouseClick(grid, title);
    // A second click on the same title reverses the order, and text order puts S9 first.
    EXPECT_EQ(grid->SortMarker(0), smDownEh);
    EXPECT_EQ(Sources().front(), "S9");
    kvtest::MouseMove(grid, TPoint(300, 200));
    const TPoint amountTitle(grid->CellRect(2, 1).Left + 30, 3);
    // A click on another title clears the first column's mark and sorts by amount. S0 has the
    // smallest amount.
    kvtest::MouseClick(grid, amountTitle);
    EXPECT_EQ(grid->SortMarker(0), smNoneEh);
    EXPECT_EQ(grid->SortMarker(2), smUpEh);
    EXPECT_EQ(Sources().front(), "S0");
    Shot("dbgrid-sorted");
}

TEST_F(DBGrid, WithoutSortLocalATitleClickSortsNothing)
{
    Open(12);
    kvtest::MouseClick(grid, TPoint(grid->CellRect(0, 1).Left + 30, 3));
    // With SortLocal off, the data set's index field names stay empty.
    EXPECT_EQ(query.IndexFieldNames(), "");
    EXPECT_EQ(grid->SortMarker(0), smNoneEh);
}

TEST_F(DBGrid, TheCurrentRowIsHighlightedWhileTheGridHasTheFocus)
{
    Open(4);
    grid->SetOptions(grid->Options() | dgRowSelect);
    query.SetRecNo(2);
    grid->SetFocus();
    const QImage focused = Shot("dbgrid-row-select");
    for (int column = 0; column < 3; ++column) {
        const TRect cell = grid->CellRect(column, 2).Offset(1, 1);
        // The top-right pixel of each cell in row 2 is the highlight colour, across all three
        // columns.
        EXPECT_EQ(ColorFromRgb(focused.pixel(cell.Right - 1, cell.Top)), ColorToRGB(clHighlight)) << column;
    }
    const TRect other = grid->CellRect(0, 3).Offset(1, 1);
    // The next row keeps the window colour.
    EXPECT_EQ(ColorFromRgb(focused.pixel(other.Right - 1, other.Top)), ColorToRGB(clWindow));
    // The indicator marks the current row.
    const TRect row = grid->CellRect(0, 2).Offset(1, 1);
    int black = 0;
    for (int y = row.Top; y < row.Bottom; ++y)
        for (int x = 1; x < 1 + TDBGridEh::kIndicatorWidth; ++x)
            black += ColorFromRgb(focused.pixel(x, y)) == clBlack;
    // The indicator beside the current row holds more than six black pixels.
    EXPECT_GT(black, 6);
}

TEST_F(DBGrid, TheIndicatorMarksBrowsingEditingAndInserting)
{
    Open(4);
    query.SetRecNo(2);
    const TRect row = grid->CellRect(0, 2).Offset(1, 1);
    auto indicator = [&](const QString& name) {
        const QImage shot = Shot(name);
        return shot.copy(QRect(1, row.Top, TDBGridEh::kIndicatorWidth, row.Height()));
    };
    const QImage browsing = indicator("dbgrid-indicator-browse");
    query.Edit();
    const QImage editing = indicator("dbgrid-indicator-edit");
    query.Cancel();
    // The appended row is drawn after the four existing ones, as position 5.
    query.Append();
    const TRect appended = grid->CellRect(0, 5).Offset(1, 1);
    const QImage shot = Shot("dbgrid-indicator-insert");
    const QImage inserting = shot.copy(QRect(1, appended.Top, TDBGridEh::kIndicatorWidth, appended.Height()));
    query.Cancel();
    // Browsing, editing and inserting each draw a different indicator.
    EXPECT_NE(browsing, editing);
    EXPECT_NE(browsing, inserting);
    EXPECT_NE(editing, inserting);
    for (const QImage* image : {&browsing, &editing, &inserting}) {
        int black = 0;
        for (int y = 0; y < image->height(); ++y)
            for (int x = 0; x < image->width(); ++x)
                black += ColorFromRgb(image->pixel(x, y)) == clBlack;
        EXPECT_GT(black, 6);
    }
}

TEST_F(DBGrid, TitlesTakeTheirHeightLookAndPictures)
{
    Open(2);
    grid->SetTitleHeight(30);
    // The title row is the set height plus its 1-pixel line, and data rows start under it at 31.
    EXPECT_EQ(grid->TitleRowHeight(), 31);
    EXPECT_EQ(grid->CellRect(0, 1).Top, 31);
    const TRect title = Rect(grid->CellRect(1, 1).Left, 0, grid->CellRect(1, 1).Right, 30).Offset(1, 1);
    const QImage raised = Shot("dbgrid-titles-raised");
    // Raised titles have a highlight top edge and a shadow bottom edge.
    EXPECT_EQ(ColorFromRgb(raised.pixel(title.Left + 5, title.Top)), ColorToRGB(clBtnHighlight));
    EXPECT_EQ(ColorFromRgb(raised.pixel(title.Left + 5, title.Bottom - 1)), ColorToRGB(clBtnShadow));
    grid->SetFlat(true);
    const QImage flat = Shot("dbgrid-titles-flat");
    // Flat titles draw their top edge in the face colour.
    EXPECT_EQ(ColorFromRgb(flat.pixel(title.Left + 5, title.Top)), ColorToRGB(clBtnFace));

    TImageList pictures(16, 16);
    QImage square(16, 16, QImage::Format_ARGB32);
    square.fill(qRgb(0, 160, 0));
    pictures.AddImage(square);
    grid->SetTitleImages(&pictures);
    // The title is copied, changed and set back through SetTitle.
    TColumnTitleEh withPicture = grid->Columns().Items(1)->Title();
    withPicture.ImageIndex = 0;
    grid->Columns().Items(1)->SetTitle(withPicture);
    const QImage pictured = Shot("dbgrid-title-picture");
    const QPoint centre((title.Left + title.Right) / 2, (title.Top + title.Bottom) / 2);
    // Image 0 covers the centre of column 1's title.
    EXPECT_EQ(pictured.pixel(centre), qRgb(0, 160, 0));
    // pictures is local, so the grid's pointer to it is cleared before it goes away.
    grid->SetTitleImages(nullptr);
}

TEST_F(DBGrid, AClosedOrMissingDataSetShowsNoRows)
{
    Open(4);
    query.Close();
    // While the query is closed, the grid reports no data set.
    EXPECT_EQ(grid->DataSet(), nullptr);
    // Below the title, where rows would be, the hit test finds nothing.
    EXPECT_EQ(grid->HitTest(CellPoint(0, 1).x(), 30).area, TGridHit::None);
    Shot("dbgrid-closed");
    query.Open();
    // Reopening the query reconnects the grid to it.
    EXPECT_EQ(grid->DataSet(), &query);
    grid->SetDataSource(nullptr);
    // Removing the data source also leaves the grid with no data set.
    EXPECT_EQ(grid->DataSet(), nullptr);
    Shot("dbgrid-no-source");
}

} // namespace
