/*
 * Builds the accounts page in code: a tool bar, an editor panel for the current taking and a grid
 * over all rows of KVT1_ZW, all tied to one query through one data source. Scrolling the query
 * copies the current row into the editor, and closing it resets the editor to blanks, the present
 * moment and zero. The tool bar appends, deletes, saves the editor into the row, and hands in one
 * row or every row. The flag adding_ marks an appended row that is not posted yet; the save,
 * delete, hand-in-all and scroll paths clear it.
 */
#include "FrameZW.h"

#include "DataSource.h"
#include "KvCheckBox.h"
#include "KvCurFuncLibsForms.h"
#include "KvDataModule.h"
#include "KvEdits.h"
#include "KvFormBuild.h"
#include "KvLabel.h"
#include "KvMsgDlgs.h"
#include "KvPageLayout.h"
#include "KvSkinCalendar.h"
#include "KvStdSkinControl.h"
#include "KvToolBar.h"
#include "SysUtils.h"
#include "UniQuery.h"

#include <QString>

namespace {

const QString kNotice = QStringLiteral("消息");

// Every notice of the page goes through here, with the same caption and only an OK button.
void ShowNotice(const QString& message) { MsgBox(message, kNotice, mtInformation, {mbOK}); }

// Field values arrive as UTF-8 std::string and the controls take QString.
QString Text(const std::string& utf8) { return QString::fromStdString(utf8); }

// The tool bar: hint, caption, picture of the data module's image list, style and handler.
struct TToolRow {
    const char* hint;
    const char* caption;
    int image;
    TToolBtnStyle style;
    // The handler the button calls on this page; nullptr only for the separator, which the build
    // loop skips before reading it.
    void (TFramZw::*click)(TObject*);
};
// Handlers are bound by member pointer, not by index, so the number in a handler's name need not
// be the button's position: 提交修改 is index 2 but calls Buttons3Click, and the separator takes index
// 3.
const TToolRow kToolButtons[] = {
    {"添加账务", "添加账务", 18, Kv_Normal, &TFramZw::KvToolBar1Buttons0Click},
    {"删除账务", "", 20, Kv_Normal, &TFramZw::KvToolBar1Buttons1Click},
    {"提交修改", "", 12, Kv_Normal, &TFramZw::KvToolBar1Buttons3Click},
    {"", "", -1, Kv_Split, nullptr},
    {"上缴本账务", "", 22, Kv_Normal, &TFramZw::KvToolBar1Buttons4Click},
    {"取消上缴", "", 21, Kv_Normal, &TFramZw::KvToolBar1Buttons5Click},
    {"上缴所有未缴账务", "", 23, Kv_Normal, &TFramZw::KvToolBar1Buttons6Click},
};

} // namespace

// The controls are built before the query handlers that write into them, and the grid gets its
// data source before the query is opened.
TFramZw::TFramZw(TComponent* owner) : TKvFrame(owner)
{
    SetName(QStringLiteral("FramZw"));
    SetCaption(QStringLiteral("账务管理"));
    SetBounds(0, 0, 640, 460);
    BuildControls();
    BuildToolBar();

    // The query selects every column of KVT1_ZW; the editor and grid read Source, ZwDate, Je,
    // Descript and GiveToComp from it.
    UniQuery1 = std::make_unique<TUniQuery>(KvDModule->DbConnection);
    UniQuery1->SQL.SetText("Select * from KVT1_ZW");
    UniQuery1->AfterScroll = [this](TDataSet& dataSet) { UniQuery1AfterScroll(dataSet); };
    UniQuery1->AfterClose = [this](TDataSet& dataSet) { UniQuery1AfterClose(dataSet); };
    UniQuery1->BeforeUpdateExecute = [](TDataSet&, TStatementType) {};
    DataSource1 = std::make_unique<TDataSource>();
    DataSource1->SetDataSet(UniQuery1.get());
    KvDbGrid1->SetDataSource(DataSource1.get());
    KvDbGrid1->OnDrawColumnCell = [this](TObject* sender, const TRect& rect, int dataCol, TColumnEh* column,
                                         TGridDrawState state) {
        KvDbGrid1DrawColumnCell(sender, rect, dataCol, column, state);
    };

    adding_ = false;
    UniQuery1->Open();
}

TFramZw::~TFramZw()
{
    // The controls the handlers fill go after the query.
    UniQuery1->AfterScroll = nullptr;
    UniQuery1->AfterClose = nullptr;
    KvDbGrid1->OnDrawColumnCell = nullptr;
}

// Fixed bounds at a 640-wide design size: the tool bar (40 high) and editor panel (132 high) stack
// under the title, so with a 30-high title the editor starts at 70 and the grid panel at 202, and
// the grid panel then fills the rest.
void TFramZw::BuildControls()
{
    // Controls aligned to the top follow the title strip in the order of their tops.
    TWinControl* client = FrameClient;
    const int top = FrameClient->Title()->Height();
    KvToolBar1 = AddControl<TKvToolBar>(this, client, "KvToolBar1", Bounds(0, top, 640, 40));
    KvToolBar1->SetAlign(alTop);

    KvPanel1 = AddControl<TKvPanel>(this, client, "KvPanel1", Bounds(0, top + 40, 640, 132));
    KvPanel1->SetAlign(alTop);
    KvLabel1 = AddControl<TKvLabel>(this, KvPanel1, "KvLabel1", Bounds(10, 12, 60, 17), QStringLiteral("账务来源"));
    EdtSource = AddControl<TKvSkinEdit>(this, KvPanel1, "EdtSource", Bounds(72, 9, 230, 21));
    KvLabel2 = AddControl<TKvLabel>(this, KvPanel1, "KvLabel2", Bounds(320, 12, 60, 17), QStringLiteral("收款时间"));
    KvDateEdit1 = AddControl<TKvDateEdit>(this, KvPanel1, "KvDateEdit1", Bounds(382, 9, 130, 21));
    KvLabel3 = AddControl<TKvLabel>(this, KvPanel1, "KvLabel3", Bounds(10, 41, 60, 17), QStringLiteral("金额"));
    KvSkinNumEdit1 = AddControl<TKvSkinNumEdit>(this, KvPanel1, "KvSkinNumEdit1", Bounds(72, 38, 130, 21));
    // A float value keeps the decimals of an amount such as 12.50.
    KvSkinNumEdit1->SetValueType(vtFloat);
    KvSkinNumEdit1->SetAlignment(taRightJustify);
    KvCheckBox1 = AddControl<TKvCheckBox>(this, KvPanel1, "KvCheckBox1", Bounds(320, 40, 120, 17),
                                          QStringLiteral("上缴到公司"));
    KvLabel4 = AddControl<TKvLabel>(this, KvPanel1, "KvLabel4", Bounds(10, 70, 60, 17), QStringLiteral("款项描述"));
    KvMemo1 = AddControl<TKvMemo>(this, KvPanel1, "KvMemo1", Bounds(72, 67, 440, 56));
    // A narrow page scrolls the editor sideways.
    KvScrollWhenNarrow(KvPanel1);

    KvPanel2 = AddControl<TKvPanel>(this, client, "KvPanel2", Bounds(0, top + 172, 640, 260));
    KvPanel2->SetAlign(alClient);
    KvDbGrid1 = AddControl<TKvDbGrid>(this, KvPanel2, "KvDbGrid1", Bounds(0, 0, 620, 240));
    KvDbGrid1->SetAlign(alClient);
    KvDbGrid1->Columns().Add("Source", QStringLiteral("收款来源"), 200);
    KvDbGrid1->Columns().Add("ZwDate", QStringLiteral("收款时间"), 140);
    // Amounts show with the two decimals the amount edit shows.
    KvDbGrid1->Columns().Add("JE", QStringLiteral("金额"), 100)->SetDisplayFormat(QStringLiteral("0.00"));
}

// One button per row of kToolButtons, in order; a separator gets only its style.
void TFramZw::BuildToolBar()
{
    KvToolBar1->SetShowBtnCaption(true);
    KvToolBar1->SetGlyLayout(Kv_LayLeft);
    KvToolBar1->SetImageList(KvDModule->ImageList1.get());
    for (const TToolRow& row : kToolButtons) {
        TKvToolButton* button = KvToolBar1->Buttons().Add();
        button->SetToolStyle(row.style);
        if (row.style == Kv_Split)
            continue;
        button->SetHint(QString::fromUtf8(row.hint));
        button->SetCaption(QString::fromUtf8(row.caption));
        button->SetImageIndex(row.image);
        // Only 添加账务 has a caption, so it alone is 90 wide and the picture-only buttons are 36.
        button->SetWidth(*row.caption ? 90 : 36);
        button->OnClick = [this, click = row.click](TObject* sender) { (this->*click)(sender); };
    }
    // Laid out once, after every button is added.
    KvToolBar1->LayoutButtons();
}

// ---- the query

void TFramZw::UniQuery1AfterScroll(TDataSet& dataSet)
{
    // A scroll drops an appended row that was never saved, and with it the adding.
    if (dataSet.State() != dsInsert)
        adding_ = false;
    ShowRow(dataSet);
}

// Copies the five shown fields of the current row into the editor; the grid is bound to the same
// row through the data source.
void TFramZw::ShowRow(TDataSet& dataSet)
{
    EdtSource->SetText(Text(dataSet.FieldByName("Source").AsString()));
    KvDateEdit1->SetDate(dataSet.FieldByName("ZwDate").AsDateTime());
    KvSkinNumEdit1->SetValue(dataSet.FieldByName("Je").AsFloat());
    KvMemo1->Memo()->SetText(Text(dataSet.FieldByName("Descript").AsString()));
    KvCheckBox1->SetChecked(dataSet.FieldByName("GiveToComp").AsBoolean());
}

// With no row open the editor shows an empty taking dated now with amount 0, not handed in.
void TFramZw::UniQuery1AfterClose(TDataSet&)
{
    EdtSource->SetText(QString());
    KvMemo1->Memo()->SetText(QString());
    KvDateEdit1->SetDate(kv::Now());
    KvSkinNumEdit1->SetValue(0);
    KvCheckBox1->SetChecked(false);
}

// Rows with GiveToComp set return at once; the others are drawn by the default drawing with a red
// font.
void TFramZw::KvDbGrid1DrawColumnCell(TObject*, const TRect& rect, int dataCol, TColumnEh* column, unsigned state)
{
    if (UniQuery1->FieldByName("GiveToComp").AsBoolean())
        return;
    KvDbGrid1->Canvas().Font.Color = clRed;
    KvDbGrid1->DefaultDrawColumnCell(rect, dataCol, column, state);
}

// ---- the tool bar

void TFramZw::KvToolBar1Buttons0Click(TObject*)
{
    // The flag goes true before Append, so a scroll handler run by the append sees dsInsert and
    // keeps it.
    adding_ = true;
    UniQuery1->Append();
    // The new taking's date starts at the present moment in the editor.
    KvDateEdit1->SetDate(kv::Now());
}

void TFramZw::KvToolBar1Buttons1Click(TObject*)
{
    if (UniQuery1->IsEmpty()) {
        ShowNotice(QStringLiteral("没有信息可删除！"));
        return;
    }
    // Read before Delete so the question can name the row.
    const QString source = Text(UniQuery1->FieldByName("Source").AsString());
    if (KvCurFuncLibs::AskYesNo(QStringLiteral("确实要删除 “") + source + QStringLiteral("” 的款项吗？"))) {
        UniQuery1->Delete();
        // Deleting an appended row only drops it; the editor shows the row that is current now.
        if (!UniQuery1->IsEmpty())
            ShowRow(*UniQuery1);
    }
    // Cleared whether or not the user confirmed.
    adding_ = false;
}

// With no row, handing in or taking back has nothing to change: it says so instead of ticking the box.
bool TFramZw::HasRowToChange()
{
    // An appended row counts even while the table has no saved rows.
    if (adding_ || !UniQuery1->IsEmpty())
        return true;
    ShowNotice(QStringLiteral("没有信息可修改！"));
    return false;
}

// A date the field does not show as a date saves nothing and leaves the row as it was.
void TFramZw::KvToolBar1Buttons3Click(TObject*)
{
    // With neither an appended row nor a current one there is nothing to save, and no notice.
    if (!adding_ && UniQuery1->IsEmpty())
        return;
    if (!KvDateEdit1->CheckDateText())
        return;
    // An appended row is already in insert state; only a saved row has to be put into edit state.
    if (!adding_)
        UniQuery1->Edit();
    const QString source = EdtSource->Text().trimmed();
    // A blank source returns with the row still in edit or insert state, so the user can type one
    // and save again.
    if (source.isEmpty()) {
        ShowNotice(QStringLiteral("请指定一个有效的款源！"));
        EdtSource->SetFocus();
        return;
    }
    // The source is stored trimmed, so "  rent " is saved as "rent".
    UniQuery1->FieldByName("Source").SetAsString(source.toStdString());
    UniQuery1->FieldByName("ZwDate").SetAsDateTime(KvDateEdit1->GetDate());
    UniQuery1->FieldByName("Descript").SetAsString(KvMemo1->Memo()->Text().toStdString());
    UniQuery1->FieldByName("Je").SetAsFloat(KvSkinNumEdit1->Value());
    UniQuery1->FieldByName("GiveToComp").SetAsBoolean(KvCheckBox1->Checked());
    // Post writes the row, and then the row is no longer being added.
    UniQuery1->Post();
    adding_ = false;
    ShowNotice(QStringLiteral("保存成功！"));
}

// The box is ticked or cleared only when the save that follows can read the date.
void TFramZw::KvToolBar1Buttons4Click(TObject* sender)
{
    // An already ticked box does nothing; otherwise the box is ticked and the save posts
    // GiveToComp as true together with the rest of the editor.
    if (KvCheckBox1->Checked() || !HasRowToChange() || !KvDateEdit1->CheckDateText())
        return;
    KvCheckBox1->SetChecked(true);
    KvToolBar1Buttons3Click(sender);
}

void TFramZw::KvToolBar1Buttons5Click(TObject* sender)
{
    // The reverse of handing in: only a ticked box is cleared, and the save posts GiveToComp as
    // false.
    if (!KvCheckBox1->Checked() || !HasRowToChange() || !KvDateEdit1->CheckDateText())
        return;
    KvCheckBox1->SetChecked(false);
    KvToolBar1Buttons3Click(sender);
}

void TFramZw::KvToolBar1Buttons6Click(TObject*)
{
    try {
        // The statement has no where clause, so it sets GiveToComp to 1 on every row of the table,
        // and the refresh then rereads them into the grid.
        KvDModule->DbConnection.ExecuteDirect("update KVT1_ZW set GiveToComp=?", {SqlValue(std::int64_t(1))});
        UniQuery1->Refresh();
    } catch (const std::exception& e) {
        // On failure the message is shown and the editor and flag stay as they were.
        KvCurFuncLibs::ShowErrorBox(QStringLiteral("执行操作发生错误：") + QString::fromUtf8(e.what()));
        return;
    }
    // The refresh dropped an appended row; the editor shows the current row as it is now, so a later save does not
    // take the hand-in back.
    adding_ = false;
    if (!UniQuery1->IsEmpty())
        ShowRow(*UniQuery1);
}

void RegisterAccountsPage()
{
    // The factory creates the page with the given owner; the second member is left empty.
    KvCurFuncLibs::RegisterFrameClass("TFramZw", {[](TComponent* owner) { return new TFramZw(owner); }, {}});
}
