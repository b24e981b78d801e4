/*
 * Builds the modal dialog that collects one company's six texts, and moves those texts between the
 * dialog, a TGdCompany and a data set's current row. The constructor lays out labels, edits, a
 * memo and two buttons from a control table, then right-aligns every label. A caller fills the
 * dialog with SetCompany, may hand it CompanyQuery and EditMode, and reads Company() after an OK
 * result. The OK handler refuses a name that is empty after trimming, or one that FindOtherCompany
 * finds on another row of CompanyQuery. ReadCompany and WriteCompany map the same six texts to and
 * from a data set's columns.
 */
#include "KvFrmAddGdInfo.h"

#include "DataSet.h"
#include "KvControlTable.h"
#include "KvEdits.h"
#include "KvFormBuild.h"
#include "KvLabel.h"
#include "KvMsgDlgs.h"
#include "KvSpeedButton.h"

namespace {

using Row = TKvControlRow<TFrmGDInfo>;
// The labels have no fields of their own, so their rows use this plain factory, and the
// constructor later finds them by type.
constexpr auto Label = &KvMake<TKvLabel, TFrmGDInfo>;

// Each row gives the creator, the component name, no parent name, the bounds and, where set, the
// alignment, the caption and the click handler.
const Row kControls[] = {
    {Label, "KvLabel1", nullptr, Bounds(12, 44, 56, 14), alNone, "公司名称"},
    {&KvPut<&TFrmGDInfo::EdtCompName>, "EdtCompName", nullptr, Bounds(74, 40, 302, 21)},
    {Label, "KvLabel2", nullptr, Bounds(12, 72, 56, 14), alNone, "地址"},
    {&KvPut<&TFrmGDInfo::EdtAddress>, "EdtAddress", nullptr, Bounds(74, 68, 302, 21)},
    {Label, "KvLabel3", nullptr, Bounds(12, 100, 56, 14), alNone, "邮编"},
    {&KvPut<&TFrmGDInfo::EdtYb>, "EdtYb", nullptr, Bounds(74, 96, 110, 21)},
    {Label, "KvLabel4", nullptr, Bounds(196, 100, 40, 14), alNone, "电话"},
    {&KvPut<&TFrmGDInfo::EdtPhone>, "EdtPhone", nullptr, Bounds(240, 96, 136, 21)},
    {Label, "KvLabel5", nullptr, Bounds(12, 128, 56, 14), alNone, "联系人"},
    {&KvPut<&TFrmGDInfo::EdtContact>, "EdtContact", nullptr, Bounds(74, 124, 302, 21)},
    {Label, "KvLabel6", nullptr, Bounds(12, 156, 56, 14), alNone, "备注"},
    {&KvPut<&TFrmGDInfo::MemRemark>, "MemRemark", nullptr, Bounds(74, 152, 302, 112)},
    {&KvPut<&TFrmGDInfo::KvSpeedButton1>, "KvSpeedButton1", nullptr, Bounds(220, 284, 75, 22), alNone, "确定",
     &TFrmGDInfo::KvSpeedButton1Click},
    {&KvPut<&TFrmGDInfo::KvSpeedButton2>, "KvSpeedButton2", nullptr, Bounds(301, 284, 75, 22), alNone, "取消",
     &TFrmGDInfo::KvSpeedButton2Click},
};

// The data set's strings are read as UTF-8.
QString Utf(const std::string& text) { return QString::fromStdString(text); }

void Notice(const QString& text) { MsgBox(text, QStringLiteral("消息"), mtInformation, {mbOK}); }

} // namespace

// The braces follow TGdCompany's member order, so Remark comes before Contact here, as it does in
// Company().
TGdCompany ReadCompany(TDataSet& companies)
{
    auto text = [&companies](const char* column) { return Utf(companies.FieldByName(column).AsString()); };
    return {text("CompName"), text("AddRess"), text("Yb"), text("PhoneNum"), text("Remark"), text("Contact")};
}

// Writes to the same column names that ReadCompany reads, so a company written and read back comes
// out unchanged.
void WriteCompany(TDataSet& companies, const TGdCompany& company)
{
    auto set = [&companies](const char* column, const QString& value) {
        companies.FieldByName(column).SetAsString(value.toStdString());
    };
    set("CompName", company.CompName);
    set("AddRess", company.AddRess);
    set("Yb", company.Yb);
    set("PhoneNum", company.PhoneNum);
    set("Remark", company.Remark);
    set("Contact", company.Contact);
}

TFrmGDInfo::TFrmGDInfo(TComponent* owner) : TFormBase1(owner)
{
    SetName(QStringLiteral("FrmGDInfo"));
    SetCaption(QStringLiteral("添加跟单公司信息"));
    // The designed client height of 316 is added to kDesignedFrameHeight.
    SetClientSize(393, 316 + kDesignedFrameHeight);
    Position = poOwnerFormCenter;
    KvFrmSkin1->SetBorderStyle(bsDialog);
    KvFrmSkin1->SetMaxBtmHeightStyle(true);
    KvBuildControls<TFrmGDInfo>(*this, this, kControls);
    KvSpeedButton1->Default = true;
    KvSpeedButton2->Cancel = true;
    // The labels are found among all the components by their type, so any TKvLabel added to the
    // table is right-aligned too.
    for (int i = 0; i < ComponentCount(); ++i)
        if (auto* label = dynamic_cast<TKvLabel*>(Components(i)))
            label->SetAlignment(taRightJustify);
    OnCreate = [this](TObject* sender) { FormCreate(sender); };
}

// The window is made 35 pixels lower once created.
void TFrmGDInfo::FormCreate(TObject*)
{
    // OnCreate clears EditMode, so edit mode holds only when a caller sets it after this handler
    // has run.
    EditMode = false;
    SetHeight(Height() - 35);
}

TGdCompany TFrmGDInfo::Company() const
{
    // The remark is read from the memo's inner editor, not from the skinned control itself.
    return {EdtCompName->Text(), EdtAddress->Text(), EdtYb->Text(),
            EdtPhone->Text(),    MemRemark->Memo()->Text(), EdtContact->Text()};
}

void TFrmGDInfo::SetCompany(const TGdCompany& company)
{
    EdtCompName->SetText(company.CompName);
    EdtAddress->SetText(company.AddRess);
    EdtYb->SetText(company.Yb);
    EdtPhone->SetText(company.PhoneNum);
    MemRemark->Memo()->SetText(company.Remark);
    EdtContact->SetText(company.Contact);
}

// The rows already read are searched without moving the list, so the page's records stay with its company.
int TFrmGDInfo::FindOtherCompany(const QString& name) const
{
    // Without an open list there is nothing to search, and no name counts as taken.
    if (!CompanyQuery || !CompanyQuery->Active())
        return 0;
    // Only the typed name is trimmed; stored names must match it exactly, case included.
    const std::string wanted = name.trimmed().toStdString();
    // In edit mode the list's current row is the company being edited, so its own name never
    // counts as a duplicate. For example, with row 3 being edited and named "A", typing "A" finds
    // nothing, but a second "A" on row 5 returns 5.
    const int edited = EditMode ? CompanyQuery->RecNo() : 0;
    TField& field = CompanyQuery->FieldByName("CompName");
    // Record numbers run from 1 to RecordCount, and the first matching row is returned.
    for (int rec = 1; rec <= CompanyQuery->RecordCount(); ++rec)
        if (rec != edited && field.AsStringAt(rec) == wanted)
            return rec;
    return 0;
}

void TFrmGDInfo::KvSpeedButton1Click(TObject*)
{
    // A blank name leaves the dialog open with the focus back in the name field.
    if (EdtCompName->Text().trimmed().isEmpty()) {
        Notice(QStringLiteral("请指定一个有效的公司名称"));
        EdtCompName->SetFocus();
        return;
    }
    // In edit mode too: renaming a company to another's name would make two of one.
    if (FindOtherCompany(EdtCompName->Text()) > 0) {
        Notice(QStringLiteral("指定的公司已经存在"));
        return;
    }
    // The modal result ends the dialog; the caller then reads Company().
    SetModalResult(mrOk);
}

void TFrmGDInfo::KvSpeedButton2Click(TObject*) { SetModalResult(mrCancel); }
