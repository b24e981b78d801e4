/*
 * Builds the customer feedback page on the shared company-and-records base. The spec gives the
 * tables, the key and the texts. The constructor adds the person edit, the solved check box and
 * the memo to the base's editor panel, then opens the companies. The overrides move the person,
 * text and solved flag between these controls and the current record, and the base calls them when
 * a record is shown, saved, started or cleared. A grid hook draws unsolved records in red.
 */
#include "FrameFeedBack.h"

#include "KvCheckBox.h"
#include "KvControlTable.h"
#include "KvEdits.h"
#include "KvLabel.h"
#include "KvStdSkinControl.h"

#include <algorithm>

namespace {

const TGdPageSpec kSpec = {
    "KvT1_FeedBack", "KvT1_FeedBackMx", "ID",           "FeedBackDate", "BackHour", "添加公司信息",
    "添加反馈记录",  "修改反馈记录",    "删除反馈记录", "反馈时间：", "没有任何公司信息能够添加反馈！", true,
};

using Row = TKvControlRow<TFramFeedBack>;
// Each row builds one editor control into the base's Panel3. KvMemo2 belongs to the base, so its
// setter is named through TFramGdBase. LayoutMemo replaces the memo's width given here.
const Row kEditor[] = {
    {&KvPut<&TFramFeedBack::KvLabel3>, "KvLabel3", "Panel3", Bounds(4, 36, 70, 14), alNone, "反馈人："},
    {&KvPut<&TFramFeedBack::EdtPeople>, "EdtPeople", "Panel3", Bounds(76, 32, 110, 21)},
    {&KvPut<&TFramFeedBack::KvCheckBox1>, "KvCheckBox1", "Panel3", Bounds(196, 34, 70, 18), alNone, "已解决"},
    {&KvPut<&TFramFeedBack::KvLabel4>, "KvLabel4", "Panel3", Bounds(4, 62, 70, 14), alNone, "反馈内容："},
    {&KvPut<&TFramGdBase::KvMemo2, TFramFeedBack>, "KvMemo2", "Panel3", Bounds(76, 58, 316, 80)},
};

// The date and the hour keep their widths, wide enough for a whole date; the others share the rest.
const TKvGridColumn kRecordColumns[] = {{"FeedBackDate", "反馈日期", 80, false},
                                        {"BackHour", "反馈时间", 60, false},
                                        {"FeedBackPeople", "反馈人", 80},
                                        {"FeedBackDes", "反馈内容", 200}};

std::string Std(const QString& text) { return text.toStdString(); }

} // namespace

// QueryFeedBack and QueryFeedBackMX only point at the company and record queries that the base
// owns.
TFramFeedBack::TFramFeedBack(TComponent* owner)
    : TFramGdBase(owner, kSpec), QueryFeedBack(&CompanyQuery()), QueryFeedBackMX(&RecordQuery())
{
    SetName(QStringLiteral("FramFeedBack"));
    SetCaption(QStringLiteral("客户反馈"));
    // Panel3 already exists here, because the base constructor has built its own controls by this
    // point.
    KvBuildControls<TFramFeedBack>(*this, FrameClient, kEditor);
    for (TKvLabel* label : {KvLabel3, KvLabel4})
        label->SetAlignment(taRightJustify);
    KvAddColumns(KvDbGrid1->Columns(), kRecordColumns);
    Panel3->OnResize = [this](TObject*) { LayoutMemo(); };
    // The first layout runs here, because no resize event has come yet.
    LayoutMemo();
    KvDbGrid1->GetGrid()->OnDrawColumnCell = [this](TObject* sender, const TRect& rect, int dataCol,
                                                    TColumnEh* column, TGridDrawState state) {
        KvDbGrid1DrawColumnCell(sender, rect, dataCol, column, state);
    };
    // Opening is left to this constructor. Opening disables the editor, and may clear it, through
    // the overrides, and these reach this page's controls only once the controls are built and the
    // base constructor has finished.
    OpenCompanies();
}

// The memo takes the editor's width after its label.
void TFramFeedBack::LayoutMemo()
{
    // With a client width of 400 and the memo at 76, the memo gets 316, the width it was built
    // with. Below a client width of 124 it stays 40 wide.
    KvMemo2->SetWidth(std::max(40, Panel3->ClientWidth() - KvMemo2->Left() - 8));
}

void TFramFeedBack::ShowRecordTexts(TDataSet& records)
{
    EdtPeople->SetText(QString::fromStdString(records.FieldByName("FeedBackPeople").AsString()));
    KvMemo2->Memo()->SetText(QString::fromStdString(records.FieldByName("FeedBackDes").AsString()));
    KvCheckBox1->SetChecked(records.FieldByName("FeedBackSolve").AsBoolean());
}

void TFramFeedBack::WriteRecordTexts(TDataSet& records)
{
    // The base calls this during a save, between Append or Edit and Post, so the fields are
    // written into the open row.
    records.FieldByName("FeedBackPeople").SetAsString(Std(EdtPeople->Text()));
    records.FieldByName("FeedBackDes").SetAsString(Std(KvMemo2->Memo()->Text()));
    records.FieldByName("FeedBackSolve").SetAsBoolean(KvCheckBox1->Checked());
}

// The solved state can be changed only while a record is added or edited, like the other texts.
std::vector<TControl*> TFramFeedBack::RecordTextControls() const { return {KvMemo2, EdtPeople, KvCheckBox1}; }

// A new feedback is unsolved until the user says otherwise; the person stays for the next record.
void TFramFeedBack::ClearForNewRecord()
{
    KvMemo2->Memo()->SetText(QString());
    KvCheckBox1->SetChecked(false);
}

void TFramFeedBack::ClearRecordTexts()
{
    EdtPeople->SetText(QString());
    KvMemo2->Memo()->SetText(QString());
    KvCheckBox1->SetChecked(false);
}

void TFramFeedBack::KvDbGrid1DrawColumnCell(TObject*, const TRect& rect, int dataCol, TColumnEh* column,
                                            TGridDrawState state)
{
    TDBGridEh* grid = KvDbGrid1->GetGrid();
    // The flag comes from the current row of the record data set. For an unsolved record the font
    // turns red before the grid's own cell drawing runs.
    if (grid->DataSet()->FieldByName("FeedBackSolve").AsBoolean())
        return;
    grid->Canvas().Font.Color = clRed;
    grid->DefaultDrawColumnCell(rect, dataCol, column, state);
}
