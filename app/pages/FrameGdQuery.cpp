/*
 * Lists the companies that have follow-up records, or feedback once SetFeedbackMode has run, dated
 * within a range, and shows the current company's records in a second grid below. "查询" binds the
 * range to the company query and opens it; in feedback mode it also binds the solved filter.
 * UniQuery1AfterScroll then copies those bound values and the company's key into the record query
 * and reopens it. SetFeedbackMode swaps both statements, shows the filter choices and points the
 * two record columns at feedback fields, and the record grid's draw handler paints unsolved
 * feedback in red.
 */
#include "FrameGdQuery.h"

#include <cmath>

#include "KvControlTable.h"
#include "KvDataModule.h"
#include "KvLabel.h"
#include "KvPageLayout.h"
#include "KvRadioButton.h"
#include "KvSkinCalendar.h"
#include "KvSpeedButton.h"
#include "KvSplitter.h"
#include "KvStdSkinControl.h"
#include "SysUtils.h"

namespace {

// A record lies in the range when its date is at or after the from-date's midnight and at or before the to-date's
// last second; the solved filter is a bound value, so one statement serves all three choices.
constexpr const char* kGdCompanies =
    "select DJID, CompName, Address, Yb, PhoneNum, Contact from KvT1_GDInfo where Djid in "
    "(select distinct djid from KvT1_GDInfoMx where Djrq between date(:FromDate) and datetime(:ToDate))";
// Repeats the company statement's date range for one company key; the follow-up statements have no
// :Solved.
constexpr const char* kGdRecords =
    "select InfoDes, GdResult from KvT1_GDInfoMx where DjID=:Key and Djrq between date(:FromDate) and "
    "datetime(:ToDate)";
// Bound to a TSolvedFilter value: 0 keeps every row, 1 keeps only rows with a nonzero
// FeedBackSolve, and 2 keeps only rows where it is 0.
constexpr const char* kSolvedFilter =
    "(:Solved=0 or (:Solved=1 and FeedBackSolve<>0) or (:Solved=2 and FeedBackSolve=0))";
// The filter sits inside the subquery, so a company is listed only when at least one of its
// feedback rows matches both the range and the solved choice.
const std::string kFeedbackCompanies =
    std::string("select ID, CompName, Address, Yb, PhoneNum, Contact from KvT1_FeedBack where id in "
                "(select distinct id from KvT1_FeedBackMx where FeedBackDate between date(:FromDate) and "
                "datetime(:ToDate) and ") +
    kSolvedFilter + ")";
// The same range and filter applied to one company, so the rows shown are those that made the
// company appear above.
const std::string kFeedbackRecords =
    std::string("select FeedBackPeople, FeedBackDes, FeedBackSolve from KvT1_FeedBackMx where ID=:Key and "
                "FeedBackDate between date(:FromDate) and datetime(:ToDate) and ") +
    kSolvedFilter;

using Row = TKvControlRow<TFramGdQuery>;
constexpr auto Label = &KvMake<TKvLabel, TFramGdQuery>;

const Row kControls[] = {
    {&KvPut<&TFramGdQuery::Panel1>, "Panel1", "FrameClient", Bounds(0, 22, 600, 36), alTop},
    {&KvPut<&TFramGdQuery::KvLabel2>, "KvLabel2", "Panel1", Bounds(8, 12, 66, 14), alNone, "跟单时间从"},
    {&KvPut<&TFramGdQuery::KvDateEdit1>, "KvDateEdit1", "Panel1", Bounds(76, 8, 104, 22)},
    {&KvPut<&TFramGdQuery::KvLabel1>, "KvLabel1", "Panel1", Bounds(186, 12, 14, 14), alNone, "到"},
    {&KvPut<&TFramGdQuery::KvDateEdit2>, "KvDateEdit2", "Panel1", Bounds(204, 8, 104, 22)},
    {&KvPut<&TFramGdQuery::KvRadioButton1>, "KvRadioButton1", "Panel1", Bounds(320, 10, 52, 18), alNone, "全部"},
    {&KvPut<&TFramGdQuery::KvRadioButton3>, "KvRadioButton3", "Panel1", Bounds(376, 10, 62, 18), alNone, "已解决"},
    {&KvPut<&TFramGdQuery::KvRadioButton2>, "KvRadioButton2", "Panel1", Bounds(442, 10, 62, 18), alNone, "未解决"},
    {&KvPut<&TFramGdQuery::KvSpeedButton1>, "KvSpeedButton1", "Panel1", Bounds(512, 8, 60, 22), alNone, "查询",
     &TFramGdQuery::KvSpeedButton1Click},
    {&KvPut<&TFramGdQuery::KvDbGrid1>, "KvDbGrid1", "FrameClient", Bounds(0, 58, 600, 160), alTop},
    {&KvPut<&TFramGdQuery::KvSplitter1>, "KvSplitter1", "FrameClient", Bounds(0, 218, 600, 4), alTop},
    {&KvPut<&TFramGdQuery::KvDbGrid2>, "KvDbGrid2", "FrameClient", Bounds(0, 222, 600, 100), alClient},
};

const TKvGridColumn kCompanyColumns[] = {
    {"CompName", "公司名称", 160}, {"Address", "地址", 160}, {"Yb", "邮编", 60},
    {"PhoneNum", "电话", 100},     {"Contact", "联系人", 80},
};
const TKvGridColumn kRecordColumns[] = {{"InfoDes", "跟单描述", 200}, {"GdResult", "跟单结果", 200}};

// The date part of a date edit's value as the statements take it.
std::string DayText(kv::TDateTime value, const char* timeOfDay)
{
    // std::floor drops the time of day, so an edit value at 18:00 gives just its day; with
    // timeOfDay " 23:59:59" the to-date becomes that day's last second.
    return kv::FormatDateTime(QStringLiteral("yyyy-mm-dd"), std::floor(value)).toStdString() + timeOfDay;
}

} // namespace

TFramGdQuery::TFramGdQuery(TComponent* owner)
    : TKvFrame(owner),
      UniQuery1(std::make_unique<TUniQuery>(KvDModule->DbConnection)),
      UniQuery2(std::make_unique<TUniQuery>(KvDModule->DbConnection))
{
    // Both queries pages live under one owner.
    SetName(QString());
    BuildControls();
    BuildGrids();
    UniQuery1->SQL.Add(kGdCompanies);
    UniQuery2->SQL.Add(kGdRecords);
    // Only the company query reacts to scrolling; the record query is reopened solely from this
    // handler.
    UniQuery1->AfterScroll = [this](TDataSet& dataSet) { UniQuery1AfterScroll(dataSet); };
}

// The grids go before the queries and data sources they show.
TFramGdQuery::~TFramGdQuery() { BeginDestruction(); }

void TFramGdQuery::BuildControls()
{
    KvBuildControls<TFramGdQuery>(*this, FrameClient, kControls);
    KvLabel2->SetAlignment(taRightJustify);
    // "全部" starts checked, so SolvedFilter gives sfAll; the three choices stay hidden until
    // SetFeedbackMode shows them.
    KvRadioButton1->SetChecked(true);
    for (TKvRadioButton* radio : {KvRadioButton1, KvRadioButton3, KvRadioButton2})
        radio->Hide();
    KvSplitter1->ResizeStyle = Kv_rsUpdate;
    // A narrow page scrolls the query bar sideways to its button.
    KvScrollWhenNarrow(Panel1);
}

void TFramGdQuery::BuildGrids()
{
    DataSource1.SetDataSet(UniQuery1.get());
    DataSource2.SetDataSet(UniQuery2.get());
    for (TKvDbGridEh* grid : {KvDbGrid1, KvDbGrid2}) {
        grid->GetGrid()->SetOptions(grid->GetGrid()->Options() | dgRowSelect);
        grid->SetAllowedOperations(0);
        grid->SetAutoFitColWidths(true);
    }
    KvAddColumns(KvDbGrid1->Columns(), kCompanyColumns);
    KvAddColumns(KvDbGrid2->Columns(), kRecordColumns);
    KvDbGrid1->SetDataSource(&DataSource1);
    KvDbGrid2->SetDataSource(&DataSource2);
    KvDbGrid2->GetGrid()->OnDrawColumnCell = [this](TObject* sender, const TRect& rect, int dataCol,
                                                    TColumnEh* column, TGridDrawState state) {
        KvDbGrid2DrawColumnCell(sender, rect, dataCol, column, state);
    };
}

void TFramGdQuery::SetFeedbackMode()
{
    feedbackMode_ = true;
    // Both queries are closed before their statements change; the feedback results appear only at
    // the next "查询".
    UniQuery1->Close();
    UniQuery2->Close();
    UniQuery1->SQL.SetText(kFeedbackCompanies);
    KvLabel2->SetCaption(QStringLiteral("时间从"));
    UniQuery2->SQL.SetText(kFeedbackRecords);
    for (TKvRadioButton* radio : {KvRadioButton1, KvRadioButton3, KvRadioButton2})
        radio->Show();
    TDBGridColumnsEh& columns = KvDbGrid2->Columns();
    // The record grid keeps its two columns and only changes their fields and titles;
    // FeedBackSolve is selected but not shown and only decides the row colour.
    columns.Items(0)->SetFieldName("FeedBackPeople");
    columns.Items(0)->SetTitleCaption(QStringLiteral("反馈人"));
    columns.Items(1)->SetFieldName("FeedBackDes");
    columns.Items(1)->SetTitleCaption(QStringLiteral("反馈内容"));
}

TFramGdQuery::TSolvedFilter TFramGdQuery::SolvedFilter() const
{
    // Checking in this order makes "已解决" win over "未解决"; with neither checked the result is sfAll,
    // whose value 0 the statement treats as no filter.
    if (KvRadioButton3->Checked())
        return sfSolved;
    if (KvRadioButton2->Checked())
        return sfUnsolved;
    return sfAll;
}

// A range the fields do not show as dates runs no query; the last results stay.
void TFramGdQuery::KvSpeedButton1Click(TObject*)
{
    if (!KvDateEdit1->CheckDateText() || !KvDateEdit2->CheckDateText())
        return;
    // Both queries are closed before the new range is bound; the records are reopened only in
    // UniQuery1AfterScroll, using the values bound here.
    UniQuery2->Close();
    UniQuery1->Close();
    UniQuery1->ParamByName("FromDate").SetAsString(DayText(KvDateEdit1->GetDate(), ""));
    UniQuery1->ParamByName("ToDate").SetAsString(DayText(KvDateEdit2->GetDate(), " 23:59:59"));
    // Only the feedback statement has :Solved, so it is bound in feedback mode alone.
    if (feedbackMode_)
        UniQuery1->ParamByName("Solved").SetAsInteger(SolvedFilter());
    UniQuery1->Open();
}

// The records follow the range and filter of the last "查询", not what the controls show since.
void TFramGdQuery::UniQuery1AfterScroll(TDataSet& dataSet)
{
    UniQuery2->Close();
    // The key column follows the mode and matches the first column of each company statement.
    const SqlValue key = dataSet.FieldByName(feedbackMode_ ? "ID" : "DJID").Value();
    UniQuery2->ParamByName("Key").SetValue(key);
    // FindParam skips names the company statement lacks, such as Solved in follow-up mode, where
    // the record statement has no :Solved either.
    for (const char* name : {"FromDate", "ToDate", "Solved"})
        if (TParam* param = UniQuery1->Params().FindParam(name))
            UniQuery2->ParamByName(name).SetValue(param->Value());
    UniQuery2->Open();
}

void TFramGdQuery::KvDbGrid2DrawColumnCell(TObject*, const TRect& rect, int dataCol, TColumnEh* column,
                                           TGridDrawState state)
{
    // Follow-up rows and solved feedback rows return without drawing here; unsolved feedback is
    // drawn by DefaultDrawColumnCell with a red font.
    if (!feedbackMode_)
        return;
    TDBGridEh* grid = KvDbGrid2->GetGrid();
    if (grid->DataSet()->FieldByName("FeedBackSolve").AsBoolean())
        return;
    grid->Canvas().Font.Color = clRed;
    grid->DefaultDrawColumnCell(rect, dataCol, column, state);
}
