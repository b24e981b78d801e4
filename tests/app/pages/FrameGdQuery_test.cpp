// The queries page over a keyed copy of the ready-made database: the range's ends, the solved filter, the records of
// the company clicked, red unsolved feedback, and two pages side by side.
#include "KvPagesTest.h"

#include "FrameGdQuery.h"
#include "KvLabel.h"
#include "KvRadioButton.h"
#include "KvSkinCalendar.h"
#include "KvSpeedButton.h"
#include "KvStdSkinControl.h"

namespace {

// Builds the date at midnight. If the encode fails, the test is marked failed through EXPECT_TRUE
// and the function returns 0 rather than aborting.
kv::TDateTime Day(int year, int month, int day)
{
    kv::TDateTime value = 0;
    EXPECT_TRUE(kv::TryEncodeDateTime({year, month, day}, value));
    return value;
}

// Four companies are inserted into both the follow-up and the feedback tables, taking keys 1 to 4
// in insert order. 丁公司 gets no record of either kind here.
class GdQueryPage : public kvtest::PagesTest {
protected:
    void SetUp() override
    {
        PagesTest::SetUp();
        // Companies 1..4 with follow-up records, 1..3 with feedback.
        for (const char* name : {"甲公司", "乙公司", "丙公司", "丁公司"}) {
            Exec("insert into KvT1_GDInfo (CompName, Address, Contact) values (?, ?, ?)",
                 {std::string(name), std::string("地址"), std::string("张三")});
            Exec("insert into KvT1_FeedBack (CompName) values (?)", {std::string(name)});
        }
        // The record times sit on the edges of the ranges tested: 18:00 on the 5th, midnight of
        // the 6th, midnight of the 1st, and one second before that midnight. Each range test
        // therefore decides which side of a boundary a record falls on.
        Record(1, "2024-03-05 18:00:00", "五日傍晚");
        Record(2, "2024-03-06 00:00:00", "六日零点");
        Record(3, "2024-03-01 00:00:00", "一日零点");
        Record(3, "2024-02-29 23:59:59", "二月末");
        Feedback(1, "2024-03-02 09:00:00", "李四", 0);
        Feedback(1, "2024-03-03 09:00:00", "王五", 1);
        Feedback(2, "2024-03-04 10:00:00", "赵六", 1);
        // std::monostate stores 钱七's solved state as NULL, which is neither 0 nor 1.
        Feedback(3, "2024-03-04 11:00:00", "钱七", std::monostate{});
    }

    void Record(int company, const char* date, const char* text)
    {
        // GDHour is fixed at 9 and GDResult at an empty string, so only the company, date and text
        // vary between records.
        Exec("insert into KvT1_GDInfoMx (DJID, DJRq, GDHour, InfoDes, GDResult) values (?, ?, 9, ?, '')",
             {std::int64_t(company), std::string(date), std::string(text)});
    }
    void Feedback(int company, const char* date, const char* people, SqlValue solved)
    {
        Exec("insert into KvT1_FeedBackMx (ID, FeedBackDate, BackHour, FeedBackPeople, FeedBackDes, FeedBackSolve) "
             "values (?, ?, 9, ?, '内容', ?)",
             {std::int64_t(company), std::string(date), std::string(people), solved});
    }

    // Sets the range and clicks "查询".
    void Query(TFramGdQuery* page, kv::TDateTime from, kv::TDateTime to)
    {
        // Both ends are set straight on the date edits. The search button then gets a real click
        // at its centre, so the page's own handler runs the query.
        page->KvDateEdit1->SetDate(from);
        page->KvDateEdit2->SetDate(to);
        TKvSpeedButton* button = page->KvSpeedButton1;
        kvtest::MouseClick(button, TPoint(button->Width() / 2, button->Height() / 2));
    }
    // Reads the field from each record by 1-based position. An inactive dataset gives an empty
    // vector, so a query that was never opened compares equal to an empty list.
    static std::vector<std::string> Column(TDataSet& dataSet, const char* field)
    {
        std::vector<std::string> values;
        if (!dataSet.Active())
            return values;
        for (int rec = 1; rec <= dataSet.RecordCount(); ++rec)
            values.push_back(dataSet.FieldByName(field).AsStringAt(rec));
        return values;
    }
    // Clicks 8 pixels in, at mid-height, with a real mouse event so the radio's own click handling
    // runs.
    static void Click(TKvRadioButton* radio) { kvtest::MouseClick(radio, TPoint(8, radio->Height() / 2)); }
};

using Names = std::vector<std::string>;

// With the range 5th to 5th, 甲公司's record at 18:00 on the 5th is inside. 乙公司's record at midnight
// of the 6th is outside. The to-date therefore covers its whole day and stops before the next
// midnight.
TEST_F(GdQueryPage, TheToDateHoldsSixInTheEveningButNotTheNextMidnight)
{
    auto* page = Open<TFramGdQuery>(QStringLiteral("跟单查询"));
    Query(page, Day(2024, 3, 5), Day(2024, 3, 5));
    EXPECT_EQ(Column(*page->UniQuery1, "CompName"), Names{"甲公司"});
    EXPECT_EQ(Column(*page->UniQuery2, "InfoDes"), Names{"五日傍晚"});
}

// With the range 1st to 1st, 丙公司's midnight record is included and its record at 23:59:59 on 29
// February, one second earlier, is not.
TEST_F(GdQueryPage, TheFromDateHoldsItsMidnight)
{
    auto* page = Open<TFramGdQuery>(QStringLiteral("跟单查询"));
    Query(page, Day(2024, 3, 1), Day(2024, 3, 1));
    EXPECT_EQ(Column(*page->UniQuery1, "CompName"), Names{"丙公司"});
    EXPECT_EQ(Column(*page->UniQuery2, "InfoDes"), Names{"一日零点"});
}

// With a reversed range, the master query is still opened but returns no rows, and the detail list
// is empty.
TEST_F(GdQueryPage, AFromDateAfterTheToDateListsNothing)
{
    auto* page = Open<TFramGdQuery>(QStringLiteral("跟单查询"));
    Query(page, Day(2024, 3, 6), Day(2024, 3, 5));
    ASSERT_TRUE(page->UniQuery1->Active());
    EXPECT_TRUE(page->UniQuery1->IsEmpty());
    EXPECT_TRUE(Column(*page->UniQuery2, "InfoDes").empty());
}

// From 1 February to 31 March, companies 1 to 3 are listed in key order; 丁公司 has no record and is
// absent. A click in column 0 of row 3 makes 丙公司 current, and the detail query reloads with both
// of its records, newest first.
TEST_F(GdQueryPage, ClickingACompanyListsItsRecordsInTheRange)
{
    auto* page = Open<TFramGdQuery>(QStringLiteral("跟单查询"));
    Query(page, Day(2024, 2, 1), Day(2024, 3, 31));
    EXPECT_EQ(Column(*page->UniQuery1, "CompName"), (Names{"甲公司", "乙公司", "丙公司"}));
    TDBGridEh* grid = page->KvDbGrid1->GetGrid();
    const TRect third = grid->CellRect(0, 3);
    // An empty rect means row 3 is not on screen, and the click would land somewhere else.
    ASSERT_FALSE(third.IsEmpty());
    kvtest::MouseClick(grid, TPoint(third.Left + 5, third.Top + 3));
    EXPECT_EQ(page->UniQuery1->FieldByName("CompName").AsString(), "丙公司");
    EXPECT_EQ(Column(*page->UniQuery2, "InfoDes"), (Names{"一日零点", "二月末"}));
}

// One filter case: a label for the test name, an index into the radio array built in the test, and
// the companies expected.
struct SolvedRow {
    const char* name;
    int radio; // 0 全部, 1 已解决, 2 未解决
    Names companies;
};
// Makes gtest print the case by its label instead of dumping the struct's bytes.
void PrintTo(const SolvedRow& row, std::ostream* os) { *os << row.name; }

class GdQuerySolvedFilter : public GdQueryPage, public ::testing::WithParamInterface<SolvedRow> {};

// Over March, All lists every company with feedback. Solved keeps 甲公司 (王五) and 乙公司 (赵六). Unsolved
// keeps only 甲公司 (李四). 丙公司's single NULL record only passes All.
TEST_P(GdQuerySolvedFilter, ListsTheCompaniesWhoseFeedbackPasses)
{
    auto* page = Open<TFramGdQuery>(QStringLiteral("反馈查询"));
    page->SetFeedbackMode();
    // The array order maps index 1 to KvRadioButton3 and index 2 to KvRadioButton2, matching the
    // meanings noted on SolvedRow::radio.
    TKvRadioButton* radios[] = {page->KvRadioButton1, page->KvRadioButton3, page->KvRadioButton2};
    Click(radios[GetParam().radio]);
    ASSERT_TRUE(radios[GetParam().radio]->Checked());
    Query(page, Day(2024, 3, 1), Day(2024, 3, 31));
    EXPECT_EQ(Column(*page->UniQuery1, "CompName"), GetParam().companies);
}

// A NULL solved state passes neither filter; 乙公司's only feedback is solved.
INSTANTIATE_TEST_SUITE_P(FeedbackMode, GdQuerySolvedFilter,
                         ::testing::Values(SolvedRow{"All", 0, {"甲公司", "乙公司", "丙公司"}},
                                           SolvedRow{"Solved", 1, {"甲公司", "乙公司"}},
                                           SolvedRow{"Unsolved", 2, {"甲公司"}}),
                         [](const auto& info) { return std::string(info.param.name); });

// Before SetFeedbackMode the filter radios are hidden. The call sets the mode flag, relabels the
// range, shows the three radios with the first one checked, and points the detail grid's first two
// columns at the feedback person and description fields.
TEST_F(GdQueryPage, FeedbackModeRetitlesTheRecordsAndShowsTheFilter)
{
    auto* page = Open<TFramGdQuery>(QStringLiteral("反馈查询"));
    EXPECT_FALSE(page->KvRadioButton1->Visible());
    page->SetFeedbackMode();
    EXPECT_TRUE(page->FeedbackMode());
    EXPECT_EQ(page->KvLabel2->Caption(), QStringLiteral("时间从"));
    for (TKvRadioButton* radio : {page->KvRadioButton1, page->KvRadioButton3, page->KvRadioButton2})
        EXPECT_TRUE(radio->Visible());
    EXPECT_TRUE(page->KvRadioButton1->Checked());
    TDBGridColumnsEh& columns = page->KvDbGrid2->Columns();
    EXPECT_EQ(columns.Items(0)->Title().Caption, QStringLiteral("反馈人"));
    EXPECT_EQ(columns.Items(0)->FieldName(), "FeedBackPeople");
    EXPECT_EQ(columns.Items(1)->Title().Caption, QStringLiteral("反馈内容"));
    EXPECT_EQ(columns.Items(1)->FieldName(), "FeedBackDes");
}

// Over March, company 1 is current and its feedback lists 李四 (unsolved) before 王五 (solved). Red is
// counted in column 0 of the detail grid with the same thresholds as the feedback page's test.
TEST_F(GdQueryPage, UnsolvedFeedbackIsDrawnInRed)
{
    auto* page = Open<TFramGdQuery>(QStringLiteral("反馈查询"));
    page->SetFeedbackMode();
    Query(page, Day(2024, 3, 1), Day(2024, 3, 31));
    ASSERT_EQ(Column(*page->UniQuery2, "FeedBackPeople"), (Names{"李四", "王五"}));
    // Lets pending repaints finish before the window is captured.
    kvtest::Pump(20);
    const QImage shot = kvtest::RenderToPng(window, "queries-page-feedback");
    TDBGridEh* grid = page->KvDbGrid2->GetGrid();
    // Cell rectangles are in grid coordinates, so each pixel is offset by the grid's origin in the
    // window shot.
    const QPoint origin = grid->mapTo(window, QPoint(0, 0));
    auto redPixels = [&](int recNo) {
        const TRect cell = grid->CellRect(0, recNo);
        int count = 0;
        for (int y = cell.Top; y < cell.Bottom; ++y)
            for (int x = cell.Left; x < cell.Right; ++x) {
                const QRgb p = shot.pixel(origin.x() + x, origin.y() + y);
                count += qRed(p) > 180 && qGreen(p) < 80 && qBlue(p) < 80;
            }
        return count;
    };
    EXPECT_GT(redPixels(1), 0) << "李四's feedback is not solved";
    EXPECT_EQ(redPixels(2), 0) << "王五's is";
}

// Two pages of one class are opened, and neither gets an object name. One is queried, hidden, and
// then the other is queried. Each must keep its own dates and results.
TEST_F(GdQueryPage, TwoPagesSideBySideKeepTheirOwnDatesAndResults)
{
    auto* followUps = Open<TFramGdQuery>(QStringLiteral("跟单查询"));
    auto* feedback = Open<TFramGdQuery>(QStringLiteral("反馈查询"));
    feedback->SetFeedbackMode();
    EXPECT_TRUE(followUps->Name().isEmpty());
    EXPECT_TRUE(feedback->Name().isEmpty());
    feedback->Show();
    Query(feedback, Day(2024, 3, 4), Day(2024, 3, 4));
    feedback->Hide();
    followUps->Show();
    Query(followUps, Day(2024, 3, 5), Day(2024, 3, 6));
    // The feedback page on the 4th lists 乙公司 (10:00) and 丙公司 (11:00). The follow-ups page from the
    // 5th to the 6th lists 甲公司 (18:00 on the 5th) and 乙公司 (midnight of the 6th).
    EXPECT_EQ(Column(*feedback->UniQuery1, "CompName"), (Names{"乙公司", "丙公司"}));
    EXPECT_EQ(Column(*followUps->UniQuery1, "CompName"), (Names{"甲公司", "乙公司"}));
    EXPECT_EQ(feedback->KvDateEdit1->GetDate(), Day(2024, 3, 4));
    EXPECT_EQ(followUps->KvDateEdit1->GetDate(), Day(2024, 3, 5));
    kvtest::RenderToPng(window, "queries-page-follow-ups");
}

// The end of the range typed over 2024-03-05 as a user types it (a click into the field, Home, the eight digits) is
// the date typed, 2024-03-31, though "35" is no day: 丁公司's record of the 20th is in the range.
TEST_F(GdQueryPage, ADateTypedIntoTheRangeIsTheDateTyped)
{
    auto* page = Open<TFramGdQuery>(QStringLiteral("跟单查询"));
    Record(4, "2024-03-20 10:00:00", "二十日");
    page->KvDateEdit1->SetDate(Day(2024, 3, 1));
    page->KvDateEdit2->SetDate(Day(2024, 3, 5));
    TMaskEdit* to = page->KvDateEdit2->Edit();
    kvtest::MouseClick(to, TPoint(4, to->Height() / 2));
    // Keys are sent to the window and reach whichever widget has focus, so typing waits until the
    // edit has taken focus from the click.
    ASSERT_TRUE(kvtest::WaitFor([to] { return to->Focused(); }));
    // Home puts the caret at the first position, so the eight digits overwrite the masked text
    // from the start and the mask supplies the dashes.
    kvtest::Key(window, Qt::Key_Home);
    kvtest::Type(window, QStringLiteral("20240331"));
    EXPECT_EQ(to->Text(), QStringLiteral("2024-03-31"));
    // A plain click rather than Query, because Query would overwrite the typed to-date through
    // SetDate.
    kvtest::Click(page->KvSpeedButton1);
    EXPECT_EQ(page->KvDateEdit2->GetDate(), Day(2024, 3, 31));
    // From the 1st to the 31st, 甲公司 (5th), 乙公司 (6th), 丙公司 (1st) and 丁公司 (the 20th, added above)
    // are all in range. 丙公司's record of 29 February is outside it, but its record of the 1st keeps
    // the company listed.
    EXPECT_EQ(Column(*page->UniQuery1, "CompName"), (Names{"甲公司", "乙公司", "丙公司", "丁公司"}));
    kvtest::RenderToPng(window, "queries-page-typed-range");
}

} // namespace
