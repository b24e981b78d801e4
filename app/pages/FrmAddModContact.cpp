/*
 * Builds the contact dialog from row tables: kFrame places the page control and the three buttons,
 * BuildPages makes the two pages, and kFields then puts labels and fields onto those pages by
 * their names. LoadFrom fills the controls from a contacts row and StoreInto writes them back,
 * with kEditColumns pairing each text edit with its column; sex, relation level, remark and
 * birthday are handled one by one. The loading_ flag keeps LoadFrom's own date change from
 * counting as a user change, so the birthday is written only when the user touched it. 确定 closes
 * with mrOk only when the date edit can read its date.
 */
#include "FrmAddModContact.h"

#include "DataSet.h"
#include "KvControlTable.h"
#include "KvCurFuncLibs.h"
#include "KvEdits.h"
#include "KvLabel.h"
#include "KvSkinCalendar.h"
#include "KvSkinCombobox.h"
#include "KvSkinPageControl.h"
#include "KvSpeedButton.h"

namespace {

using Row = TKvControlRow<TFrmAddContact>;
// Rows made with Label name no member, so the constructor reaches these labels by walking the
// form's components to right-align them.
constexpr auto Label = &KvMake<TKvLabel, TFrmAddContact>;

// The page control and the buttons in front of it at the bottom.
const Row kFrame[] = {
    {&KvPut<&TFrmAddContact::KvSkinPageControl1>, "KvSkinPageControl1", nullptr, Bounds(6, 30, 382, 238)},
    {&KvPut<&TFrmAddContact::KvSpeedButton3>, "KvSpeedButton3", nullptr, Bounds(10, 276, 75, 22), alNone, "编码生成",
     &TFrmAddContact::KvSpeedButton3Click},
    {&KvPut<&TFrmAddContact::KvSpeedButton1>, "KvSpeedButton1", nullptr, Bounds(226, 276, 75, 22), alNone, "确定",
     &TFrmAddContact::KvSpeedButton1Click},
    {&KvPut<&TFrmAddContact::KvSpeedButton2>, "KvSpeedButton2", nullptr, Bounds(308, 276, 75, 22), alNone, "取消",
     &TFrmAddContact::KvSpeedButton2Click},
};

// Two columns of labelled fields on each page.
constexpr int kRow = 27;
// Rows are 27 apart and a label sits 4 below its field's top so its text lines up; row 2, for
// example, puts the label at 64 and the field at 60.
constexpr TRect LeftLabel(int row) { return Bounds(4, 10 + row * kRow, 52, 14); }
constexpr TRect LeftField(int row) { return Bounds(60, 6 + row * kRow, 118, 21); }
constexpr TRect RightLabel(int row) { return Bounds(186, 10 + row * kRow, 58, 14); }
constexpr TRect RightField(int row) { return Bounds(248, 6 + row * kRow, 124, 21); }
// A wide field runs from 60 to 372, the same right edge as a right-hand field (248 + 124).
constexpr TRect WideField(int row) { return Bounds(60, 6 + row * kRow, 312, 21); }

// The parent names are the names BuildPages gives the pages, so this table can only be built after
// BuildPages. The remark memo starts at row 4 and is 84 high, ending at 198.
const Row kFields[] = {
    // "基本信息"
    {Label, "KvLabel1", "KvSkinPage1", LeftLabel(0), alNone, "名称"},
    {&KvPut<&TFrmAddContact::EdtContact>, "EdtContact", "KvSkinPage1", LeftField(0)},
    {Label, "KvLabel2", "KvSkinPage1", LeftLabel(1), alNone, "拼音码"},
    {&KvPut<&TFrmAddContact::EdtPym>, "EdtPym", "KvSkinPage1", LeftField(1)},
    {Label, "KvLabel3", "KvSkinPage1", LeftLabel(2), alNone, "五笔码"},
    {&KvPut<&TFrmAddContact::EdtWbm>, "EdtWbm", "KvSkinPage1", LeftField(2)},
    {Label, "KvLabel4", "KvSkinPage1", LeftLabel(3), alNone, "性别"},
    {&KvPut<&TFrmAddContact::CombSex>, "CombSex", "KvSkinPage1", LeftField(3)},
    {Label, "KvLabel5", "KvSkinPage1", LeftLabel(4), alNone, "移动电话"},
    {&KvPut<&TFrmAddContact::EdtMobile>, "EdtMobile", "KvSkinPage1", LeftField(4)},
    {Label, "KvLabel6", "KvSkinPage1", LeftLabel(5), alNone, "家庭电话"},
    {&KvPut<&TFrmAddContact::EdtFamilyPhone>, "EdtFamilyPhone", "KvSkinPage1", LeftField(5)},
    {Label, "KvLabel7", "KvSkinPage1", LeftLabel(6), alNone, "邮箱"},
    {&KvPut<&TFrmAddContact::EdtMail>, "EdtMail", "KvSkinPage1", LeftField(6)},
    {Label, "KvLabel8", "KvSkinPage1", RightLabel(0), alNone, "办公电话"},
    {&KvPut<&TFrmAddContact::EdtOfficePhone>, "EdtOfficePhone", "KvSkinPage1", RightField(0)},
    {Label, "KvLabel9", "KvSkinPage1", RightLabel(1), alNone, "MSN"},
    {&KvPut<&TFrmAddContact::EdtMsn>, "EdtMsn", "KvSkinPage1", RightField(1)},
    {Label, "KvLabel10", "KvSkinPage1", RightLabel(2), alNone, "QQ"},
    {&KvPut<&TFrmAddContact::EdtQQ>, "EdtQQ", "KvSkinPage1", RightField(2)},
    {Label, "KvLabel11", "KvSkinPage1", RightLabel(3), alNone, "飞信"},
    {&KvPut<&TFrmAddContact::EdtFetion>, "EdtFetion", "KvSkinPage1", RightField(3)},
    {Label, "KvLabel12", "KvSkinPage1", RightLabel(4), alNone, "关系等级"},
    {&KvPut<&TFrmAddContact::CombLevel>, "CombLevel", "KvSkinPage1", RightField(4)},
    {Label, "KvLabel13", "KvSkinPage1", RightLabel(5), alNone, "客户名称"},
    {&KvPut<&TFrmAddContact::EdtCompany>, "EdtCompany", "KvSkinPage1", RightField(5)},
    // "更多信息"
    {Label, "KvLabel14", "KvSkinPage2", LeftLabel(0), alNone, "职位"},
    {&KvPut<&TFrmAddContact::edtJobPositon>, "edtJobPositon", "KvSkinPage2", LeftField(0)},
    {Label, "KvLabel15", "KvSkinPage2", RightLabel(0), alNone, "生日"},
    {&KvPut<&TFrmAddContact::KvDateEdit1>, "KvDateEdit1", "KvSkinPage2", RightField(0)},
    {Label, "KvLabel16", "KvSkinPage2", LeftLabel(1), alNone, "公司网址"},
    {&KvPut<&TFrmAddContact::EdtUrl>, "EdtUrl", "KvSkinPage2", WideField(1)},
    {Label, "KvLabel17", "KvSkinPage2", LeftLabel(2), alNone, "公司地址"},
    {&KvPut<&TFrmAddContact::EdtCompAddr>, "EdtCompAddr", "KvSkinPage2", WideField(2)},
    {Label, "KvLabel18", "KvSkinPage2", LeftLabel(3), alNone, "其他地址"},
    {&KvPut<&TFrmAddContact::EdtOtherAddr>, "EdtOtherAddr", "KvSkinPage2", WideField(3)},
    {Label, "KvLabel19", "KvSkinPage2", LeftLabel(4), alNone, "备注说明"},
    {&KvPut<&TFrmAddContact::MemRemark>, "MemRemark", "KvSkinPage2", Bounds(60, 6 + 4 * kRow, 312, 84)},
};

// The text edits and the columns they show.
struct TEditColumn {
    TKvSkinEdit* TFrmAddContact::*edit;
    const char* column;
};
// EdtCompany fills column Name, while the contact's own name is ContactName.
const TEditColumn kEditColumns[] = {
    {&TFrmAddContact::EdtContact, "ContactName"},
    {&TFrmAddContact::EdtPym, "Pym"},
    {&TFrmAddContact::EdtWbm, "Wbm"},
    {&TFrmAddContact::EdtMobile, "MobilePhone"},
    {&TFrmAddContact::EdtFamilyPhone, "FamilyPhone"},
    {&TFrmAddContact::EdtMail, "Email"},
    {&TFrmAddContact::EdtOfficePhone, "OfficePhone"},
    {&TFrmAddContact::EdtMsn, "MSNContact"},
    {&TFrmAddContact::EdtQQ, "QQContact"},
    {&TFrmAddContact::EdtFetion, "FetionContact"},
    {&TFrmAddContact::EdtCompany, "Name"},
    {&TFrmAddContact::edtJobPositon, "Jobposition"},
    {&TFrmAddContact::EdtUrl, "Website"},
    {&TFrmAddContact::EdtCompAddr, "Address"},
    {&TFrmAddContact::EdtOtherAddr, "ContactAddress"},
};

QString Utf(const std::string& text) { return QString::fromStdString(text); }
std::string Std(const QString& text) { return text.toStdString(); }

} // namespace

// The order matters: kFrame creates KvSkinPageControl1, which BuildPages needs, and kFields needs
// the pages. Default and Cancel let Enter press 确定 and Escape press 取消.
TFrmAddContact::TFrmAddContact(TComponent* owner) : TFormBase1(owner)
{
    SetName(QStringLiteral("FrmAddContact"));
    SetCaption(QStringLiteral("联系人"));
    SetWidth(394);
    SetHeight(310);
    Position = poMainFormCenter;
    KvFrmSkin1->SetBorderStyle(bsDialog);
    KvFrmSkin1->SetMaxBtmHeightStyle(true);

    KvBuildControls<TFrmAddContact>(*this, this, kFrame);
    BuildPages();
    KvBuildControls<TFrmAddContact>(*this, this, kFields);
    KvSpeedButton1->Default = true;
    KvSpeedButton2->Cancel = true;
    // Every component is checked, but only labels are right-aligned.
    for (int i = 0; i < ComponentCount(); ++i)
        if (auto* label = dynamic_cast<TKvLabel*>(Components(i)))
            label->SetAlignment(taRightJustify);
    FillCombos();
    KvSkinPageControl1->SetActivePage(KvSkinPage1);

    // A date change counts as the user's only outside LoadFrom.
    KvDateEdit1->OnDateChange = [this](TObject*) {
        if (!loading_)
            birthChanged_ = true;
    };
    // The frame skin shows itself through OnShow; the first focus comes after it.
    OnShow = [skinShow = OnShow, this](TObject* sender) {
        if (skinShow)
            skinShow(sender);
        FormShow(sender);
    };
}

// The pages are named KvSkinPage1 and KvSkinPage2 to match kFields, and each is stored into its
// member through the pointer array.
void TFrmAddContact::BuildPages()
{
    const char* captions[] = {"基本信息", "更多信息"};
    TKvSkinPage** pages[] = {&KvSkinPage1, &KvSkinPage2};
    for (int i = 0; i < 2; ++i) {
        auto* page = new TKvSkinPage(this);
        page->SetName(QStringLiteral("KvSkinPage%1").arg(i + 1));
        page->SetCaption(QString::fromUtf8(captions[i]));
        page->SetContainer(KvSkinPageControl1);
        *pages[i] = page;
    }
}

// Item indexes are the stored values: sex 0 男, 1 女, 2 未知, and the relation levels in the order of
// kRelationLevels.
void TFrmAddContact::FillCombos()
{
    for (const char* sex : {"男", "女", "未知"})
        CombSex->Items().Add(QString::fromUtf8(sex));
    // A new contact's sex is unknown until chosen, as the table's default says.
    CombSex->SetItemIndex(kUnknownSex);
    for (const char* level : kRelationLevels)
        CombLevel->Items().Add(QString::fromUtf8(level));
    // A new contact starts at level 4, 一般.
    CombLevel->SetItemIndex(kDefaultRelationLevel);
}

// The name field gets the focus only when it can take it.
void TFrmAddContact::FormShow(TObject*)
{
    if (EdtContact->CanFocus())
        EdtContact->SetFocus();
}

// Sex and RelationLevel go straight to item indexes, so a stored RelationLevel of 3 selects 重要. A
// missing or null Birth leaves the date edit as it was. Both flags are reset at the end, so only
// later user changes mark the birthday.
void TFrmAddContact::LoadFrom(TDataSet& contacts)
{
    loading_ = true;
    for (const TEditColumn& row : kEditColumns)
        (this->*row.edit)->SetText(Utf(contacts.FieldByName(row.column).AsString()));
    MemRemark->Memo()->SetText(Utf(contacts.FieldByName("Remark").AsString()));
    CombSex->SetItemIndex(static_cast<int>(contacts.FieldByName("Sex").AsInteger()));
    CombLevel->SetItemIndex(static_cast<int>(contacts.FieldByName("RelationLevel").AsInteger()));
    if (TField* birth = contacts.FindField("Birth"); birth && !birth->IsNull())
        KvDateEdit1->SetDate(birth->AsDateTime());
    loading_ = false;
    birthChanged_ = false;
}

// Sex and RelationLevel are written as the selected item indexes; Birth is left untouched unless
// the user changed the date.
void TFrmAddContact::StoreInto(TDataSet& contacts) const
{
    for (const TEditColumn& row : kEditColumns)
        contacts.FieldByName(row.column).SetAsString(Std((this->*row.edit)->Text()));
    contacts.FieldByName("Remark").SetAsString(Std(MemRemark->Memo()->Text()));
    contacts.FieldByName("Sex").SetAsInteger(CombSex->GetItemIndex());
    contacts.FieldByName("RelationLevel").SetAsInteger(CombLevel->GetItemIndex());
    if (birthChanged_)
        contacts.FieldByName("Birth").SetAsDateTime(KvDateEdit1->GetDate());
}

// A birthday the field does not show as a date keeps the dialog open for the user to mend it.
void TFrmAddContact::KvSpeedButton1Click(TObject*)
{
    if (KvDateEdit1->CheckDateText())
        SetModalResult(mrOk);
}

// Closes with mrCancel and checks nothing.
void TFrmAddContact::KvSpeedButton2Click(TObject*) { SetModalResult(mrCancel); }

// The codes come from the name as typed; a name of blanks leaves them as they are.
void TFrmAddContact::KvSpeedButton3Click(TObject*)
{
    // The codes are made from the name as typed, and they replace whatever the two code fields
    // held.
    const QString name = EdtContact->Text();
    if (name.trimmed().isEmpty())
        return;
    EdtPym->SetText(Utf(KvCurFuncLibs::GetPyInitials(Std(name))));
    EdtWbm->SetText(Utf(KvCurFuncLibs::GetWbInitials(Std(name))));
}
