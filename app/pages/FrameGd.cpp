/*
 * Builds the follow-ups page on the shared base. Two memos, the description and the result, sit
 * side by side in the editor panel. The overrides move their texts between the memos and the
 * current record. Unlike the feedback page, this page clears both memos for a new record.
 */
#include "FrameGd.h"

#include "KvControlTable.h"
#include "KvEdits.h"
#include "KvLabel.h"
#include "KvStdSkinControl.h"

#include <algorithm>

#include <algorithm>

namespace {

const TGdPageSpec kSpec = {
    "KvT1_GDInfo",    "KvT1_GDInfoMx", "DJID",         "DJRq",         "GDHour",   "添加",
    "添加跟单记录",   "修改跟单记录",  "删除跟单记录", "跟单时间：", "没有任何公司信息可供跟单", false,
};

using Row = TKvControlRow<TFramGD>;
// LayoutMemos replaces the left edges and widths given here, both in the constructor and on every
// resize.
const Row kEditor[] = {
    {&KvPut<&TFramGD::KvLabel3>, "KvLabel3", "Panel3", Bounds(4, 38, 70, 14), alNone, "跟单说明："},
    {&KvPut<&TFramGD::KvMemo1>, "KvMemo1", "Panel3", Bounds(76, 34, 200, 104)},
    {&KvPut<&TFramGD::KvLabel4>, "KvLabel4", "Panel3", Bounds(282, 38, 70, 14), alNone, "跟单结果："},
    {&KvPut<&TFramGdBase::KvMemo2, TFramGD>, "KvMemo2", "Panel3", Bounds(354, 34, 200, 104)},
};

// The date and the hour keep their widths, wide enough for a whole date; the texts share the rest.
const TKvGridColumn kRecordColumns[] = {{"DJRQ", "跟单日期", 80, false},
                                        {"GDHour", "跟单时间", 60, false},
                                        {"InfoDes", "跟单描述", 160},
                                        {"GDResult", "跟单结果", 160}};

std::string Std(const QString& text) { return text.toStdString(); }

} // namespace

// QueryGD and QueryGDMX only point at the base's queries and do not own them.
TFramGD::TFramGD(TComponent* owner) : TFramGdBase(owner, kSpec), QueryGD(&CompanyQuery()), QueryGDMX(&RecordQuery())
{
    SetName(QStringLiteral("FramGD"));
    SetCaption(QStringLiteral("业务跟随"));
    KvBuildControls<TFramGD>(*this, FrameClient, kEditor);
    for (TKvLabel* label : {KvLabel3, KvLabel4})
        label->SetAlignment(taRightJustify);
    KvAddColumns(KvDbGrid1->Columns(), kRecordColumns);
    Panel3->OnResize = [this](TObject*) { LayoutMemos(); };
    LayoutMemos();
    // Companies open only after the memos exist, because opening disables the memos and may clear
    // them.
    OpenCompanies();
}

// The two memos share the editor's width, each after its label.
void TFramGD::LayoutMemos()
{
    constexpr int labelWidth = 72, gap = 6, margin = 8;
    // For a client width of 400, half is 196 and each memo is 118 wide. The first memo starts at x
    // = 76, the second label at 196, and its memo runs from 268 to 386. Only the left edges and
    // widths change; tops and heights stay as built.
    const int half = (Panel3->ClientWidth() - margin) / 2;
    const int memoWidth = std::max(40, half - labelWidth - gap);
    KvMemo1->SetBounds(KvLabel3->Left() + labelWidth, KvMemo1->Top(), memoWidth, KvMemo1->Height());
    KvLabel4->SetLeft(half);
    KvMemo2->SetBounds(half + labelWidth, KvMemo2->Top(), memoWidth, KvMemo2->Height());
}

void TFramGD::ShowRecordTexts(TDataSet& records)
{
    KvMemo1->Memo()->SetText(QString::fromStdString(records.FieldByName("InfoDes").AsString()));
    KvMemo2->Memo()->SetText(QString::fromStdString(records.FieldByName("GDResult").AsString()));
}

void TFramGD::WriteRecordTexts(TDataSet& records)
{
    records.FieldByName("InfoDes").SetAsString(Std(KvMemo1->Memo()->Text()));
    records.FieldByName("GDResult").SetAsString(Std(KvMemo2->Memo()->Text()));
}

std::vector<TControl*> TFramGD::RecordTextControls() const { return {KvMemo1, KvMemo2}; }

void TFramGD::ClearForNewRecord() { ClearRecordTexts(); }

void TFramGD::ClearRecordTexts()
{
    KvMemo1->Memo()->SetText(QString());
    KvMemo2->Memo()->SetText(QString());
}
