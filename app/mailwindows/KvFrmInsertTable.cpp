/*
 * Builds the table-properties dialog from a table of control rows and turns its choices into the
 * HTML editor's table and cell attributes before a table is inserted. The constructor lays out the
 * controls and sets their defaults, FormCreate resets the alignment codes and the editor pointer
 * and trims the height, and the OK handler turns the checked radio buttons into alignment codes.
 * InsertTableByDialog reads the editor's page, shows the dialog modally, copies the fields into
 * the editor's TableAttrs and TableCellAttrs and calls InsertTable. When the insert is refused, it
 * reads the page again to decide which message the user sees.
 */
#include "KvFrmInsertTable.h"

#include <QFileInfo>
#include <cmath>
#include <limits>

#include "KvCheckBox.h"
#include "KvControlTable.h"
#include "KvCurFuncLibsForms.h"
#include "KvCurFuncLibsMail.h"
#include "KvDataModule.h"
#include "KvEdits.h"
#include "KvFormBuild.h"
#include "KvHtmlEditor.h"
#include "KvLabel.h"
#include "KvRadioButton.h"
#include "KvSkinCombobox.h"
#include "KvSpeedButton.h"
#include "KvStdSkinControl.h"

namespace {

using Form = TFrmTableProp;
using Row = TKvControlRow<Form>;
// Every caption row shares this one label maker; the other rows name the form member each control
// belongs to.
constexpr auto Label = &KvMake<TKvLabel, Form>;

// Two columns of a caption and a field, rows 22 pixels apart, inside "表格".
constexpr TRect LeftCaption(int row) { return Bounds(10, 27 + row * 22, 52, 14); }
// A field sits 3 pixels above its caption's top and is 20 high against the caption's 14; the left
// field of row 2, for example, starts at y 24 + 2*22 = 68 and is 86 wide by default.
constexpr TRect LeftField(int row, int width = 86) { return Bounds(64, 24 + row * 22, width, 20); }
// The right column starts at x 158; its default field runs from 212 to 298, inside the 308-wide
// "表格" group.
constexpr TRect RightCaption(int row) { return Bounds(158, 27 + row * 22, 52, 14); }
constexpr TRect RightField(int row, int width = 86) { return Bounds(212, 24 + row * 22, width, 20); }
// Four radio buttons side by side in an alignment group.
constexpr TRect Radio(int column) { return Bounds(8 + column * 72, 14, 70, 17); }

// Each row gives the control's maker, its name, its parent's name (null for the form), its bounds,
// its alignment, its caption and, for the two buttons, a click handler.
const Row kControls[] = {
    {&KvPut<&Form::KvSkinGroupBox1>, "KvSkinGroupBox1", nullptr, Bounds(8, 35, 308, 134), alNone, "表格"},
    {Label, "KvLabel1", "KvSkinGroupBox1", LeftCaption(0), alNone, "标题"},
    {&KvPut<&Form::EditCaption>, "EditCaption", "KvSkinGroupBox1", LeftField(0, 234)},
    {Label, "KvLabel2", "KvSkinGroupBox1", LeftCaption(1), alNone, "行数"},
    {&KvPut<&Form::EditRows>, "EditRows", "KvSkinGroupBox1", LeftField(1)},
    {Label, "KvLabel3", "KvSkinGroupBox1", RightCaption(1), alNone, "列数"},
    {&KvPut<&Form::EditCols>, "EditCols", "KvSkinGroupBox1", RightField(1)},
    {Label, "KvLabel4", "KvSkinGroupBox1", LeftCaption(2), alNone, "边宽"},
    {&KvPut<&Form::EditBorderWidth>, "EditBorderWidth", "KvSkinGroupBox1", LeftField(2)},
    {Label, "KvLabel5", "KvSkinGroupBox1", RightCaption(2), alNone, "宽度"},
    {&KvPut<&Form::EditTableWidth>, "EditTableWidth", "KvSkinGroupBox1", RightField(2, 50)},
    {&KvPut<&Form::CheckBoxTableWidthPercent>, "CheckBoxTableWidthPercent", "KvSkinGroupBox1",
     Bounds(266, 26 + 2 * 22, 36, 17), alNone, "%"},
    {Label, "KvLabel6", "KvSkinGroupBox1", LeftCaption(3), alNone, "边线颜色"},
    {&KvPut<&Form::CmbBorderColor>, "CmbBorderColor", "KvSkinGroupBox1", LeftField(3)},
    {Label, "KvLabel7", "KvSkinGroupBox1", RightCaption(3), alNone, "背景色"},
    {&KvPut<&Form::CmbBgColor>, "CmbBgColor", "KvSkinGroupBox1", RightField(3)},
    {Label, "KvLabel8", "KvSkinGroupBox1", LeftCaption(4), alNone, "图片"},
    {&KvPut<&Form::EditBackground>, "EditBackground", "KvSkinGroupBox1", LeftField(4, 182)},
    {&KvPut<&Form::KvSpeedButton1>, "KvSpeedButton1", "KvSkinGroupBox1", Bounds(250, 24 + 4 * 22, 48, 20), alNone,
     "浏览"},

    {&KvPut<&Form::KvSkinGroupBox2>, "KvSkinGroupBox2", nullptr, Bounds(8, 171, 308, 114), alNone, "单元格属性"},
    {&KvPut<&Form::KvSkinGroupBox3>, "KvSkinGroupBox3", "KvSkinGroupBox2", Bounds(6, 23, 296, 34), alNone,
     "水平对齐方式"},
    {&KvPut<&Form::HRadioBtnDef>, "HRadioBtnDef", "KvSkinGroupBox3", Radio(0), alNone, "默认"},
    {&KvPut<&Form::HRadioBtnLeft>, "HRadioBtnLeft", "KvSkinGroupBox3", Radio(1), alNone, "左对齐"},
    {&KvPut<&Form::HRadioBtnCenter>, "HRadioBtnCenter", "KvSkinGroupBox3", Radio(2), alNone, "居中对齐"},
    {&KvPut<&Form::KvRadioButton4>, "KvRadioButton4", "KvSkinGroupBox3", Radio(3), alNone, "右对齐"},
    {&KvPut<&Form::KvSkinGroupBox4>, "KvSkinGroupBox4", "KvSkinGroupBox2", Bounds(6, 57, 296, 34), alNone,
     "垂直对齐方式"},
    {&KvPut<&Form::VRadioBtnDef>, "VRadioBtnDef", "KvSkinGroupBox4", Radio(0), alNone, "默认"},
    {&KvPut<&Form::VRadioBtnTop>, "VRadioBtnTop", "KvSkinGroupBox4", Radio(1), alNone, "顶部对齐"},
    {&KvPut<&Form::VRadioBtnCenter>, "VRadioBtnCenter", "KvSkinGroupBox4", Radio(2), alNone, "居中对齐"},
    {&KvPut<&Form::KvRadioButton8>, "KvRadioButton8", "KvSkinGroupBox4", Radio(3), alNone, "底部对齐"},
    {Label, "KvLabel9", "KvSkinGroupBox2", Bounds(10, 94, 52, 14), alNone, "图片"},
    {&KvPut<&Form::EditCellBackground>, "EditCellBackground", "KvSkinGroupBox2", Bounds(64, 91, 182, 20)},
    {&KvPut<&Form::KvSpeedButton2>, "KvSpeedButton2", "KvSkinGroupBox2", Bounds(250, 91, 48, 20), alNone, "浏览"},

    {&KvPut<&Form::BtnOk>, "BtnOk", nullptr, Bounds(166, 291, 72, 22), alNone, "确定", &Form::BtnOkClick},
    {&KvPut<&Form::BtnCancle>, "BtnCancle", nullptr, Bounds(244, 291, 72, 22), alNone, "取消",
     &Form::BtnCancleClick},
};

// Turns the edit into an integer edit with the given limits and starting value.
void MakeNumberEdit(TKvSkinNumEdit* edit, int minValue, int maxValue, int value)
{
    edit->SetValueType(vtInteger);
    edit->SetMinValue(minValue);
    edit->SetMaxValue(maxValue);
    edit->SetValue(value);
}

// The value is rounded to the nearest integer, not cut off: 2.4 gives 2 and 2.5 gives 3, since
// lround rounds halves away from zero.
int IntOf(const TKvSkinNumEdit* edit) { return static_cast<int>(std::lround(edit->Value())); }

// The window icon beside the program.
void LoadWindowIcon(TCustomForm* form)
{
    // Without the data module there is no program folder, so the window keeps its default icon.
    if (!KvDModule)
        return;
    // The program folder is joined without a separator, so it must already end in one.
    const QString icon = QString::fromStdString(KvDModule->Folders().Program) + QStringLiteral("vorazu.ico");
    // A missing icon file is skipped without a message.
    if (QFileInfo::exists(icon))
        form->Icon().LoadFromFile(icon);
}

} // namespace

TFrmTableProp::TFrmTableProp(TComponent* owner) : TFormBase1(owner)
{
    SetName(QStringLiteral("FrmTableProp"));
    SetCaption(QStringLiteral("表格属性"));
    // The client height is the designed 318 plus the frame's height.
    SetClientSize(324, 318 + kDesignedFrameHeight);
    Position = poOwnerFormCenter;
    KvFrmSkin1->SetBorderStyle(bsDialog);
    KvBuildControls<Form>(*this, this, kControls);
    BtnOk->Default = true;
    BtnCancle->Cancel = true;

    for (TKvSkinGroupBox* alignment : {KvSkinGroupBox3, KvSkinGroupBox4})
        alignment->SetShowTitle(false);
    // The border width is limited to 0..255 and the table width to 0..65535, so the casts into
    // BorderSize and Width in InsertTableByDialog cannot overflow.
    MakeNumberEdit(EditRows, 1, kMaxRowsCols, 2);
    MakeNumberEdit(EditCols, 1, kMaxRowsCols, 5);
    MakeNumberEdit(EditBorderWidth, 0, std::numeric_limits<std::uint8_t>::max(), 1);
    MakeNumberEdit(EditTableWidth, 0, std::numeric_limits<std::uint16_t>::max(), 75);
    CheckBoxTableWidthPercent->SetChecked(true);
    CmbBorderColor->SetColorValue(clBlack);
    CmbBgColor->SetColorValue(clWhite);
    HRadioBtnDef->SetChecked(true);
    VRadioBtnDef->SetChecked(true);
    // FormCreate runs on the OnCreate event, so its resets of HAlign, VAlign and Editor come after
    // the constructor's work.
    OnCreate = [this](TObject* sender) { FormCreate(sender); };
}

void TFrmTableProp::FormCreate(TObject*)
{
    HAlign = 0;
    VAlign = 0;
    Editor = nullptr;
    LoadWindowIcon(this);
    // The form is made 30 pixels shorter than the height it was built with.
    SetHeight(Height() - 30);
    // The buttons are raised above the group boxes that share the form with them.
    BtnOk->BringToFront();
    BtnCancle->BringToFront();
}

void TFrmTableProp::BtnOkClick(TObject*)
{
    const std::pair<TKvRadioButton*, THTMLAlign> horizontal[] = {
        {HRadioBtnDef, haDefault}, {HRadioBtnLeft, haLeft}, {HRadioBtnCenter, haCenter}, {KvRadioButton4, haRight}};
    const std::pair<TKvRadioButton*, THTMLVAlign> vertical[] = {
        {VRadioBtnDef, haVDefault}, {VRadioBtnTop, haTop}, {VRadioBtnCenter, haMiddle}, {KvRadioButton8, haBottom}};
    // When several buttons are checked the last one in the table wins. When none is checked,
    // HAlign keeps the 0 that FormCreate gave it, and VAlign behaves the same way below.
    for (const auto& [radio, code] : horizontal)
        if (radio->Checked())
            HAlign = std::uint8_t(code);
    for (const auto& [radio, code] : vertical)
        if (radio->Checked())
            VAlign = std::uint8_t(code);
    // InsertTableByDialog goes on only when this result is mrOk; Esc and Cancel give mrCancel.
    SetModalResult(mrOk);
}

void TFrmTableProp::BtnCancleClick(TObject*) { SetModalResult(mrCancel); }

// Returns true only when the editor took the table. It returns false for a null editor, a page
// that cannot be read, a cancelled dialog or a refused insert.
bool InsertTableByDialog(TCustomForm* window, TKvHtmlEditor* editor, const QString& content)
{
    if (!editor)
        return false;
    // A page that cannot take the table is told before the dialog asks for one, and after it when it went meanwhile.
    const QString refused = QStringLiteral("表格未插入。");
    QString html;
    if (!KvCurFuncLibs::ReadEditorPage(*editor, content, refused, window, html))
        return false;
    TFrmTableProp* dialog = Create<TFrmTableProp>(window);
    // From here on, the dialog is deleted on every return, including a cancel.
    const auto free = qScopeGuard([dialog] { delete dialog; });
    dialog->Editor = editor;
    if (dialog->ShowModal() != mrOk)
        return false;
    TKvWebTableAttrs& table = editor->TableAttrs();
    table.Width = static_cast<unsigned short>(IntOf(dialog->EditTableWidth));
    table.WidthInPercent = dialog->CheckBoxTableWidthPercent->Checked();
    table.BorderSize = static_cast<unsigned char>(IntOf(dialog->EditBorderWidth));
    // The cell padding is always 2, since the dialog has no field for it.
    table.CellPadding = 2;
    table.BorderColor = dialog->CmbBorderColor->ColorValue();
    table.BgColor = dialog->CmbBgColor->ColorValue();
    table.Background = dialog->EditBackground->Text();
    TKvWebTableCellAttrs& cell = editor->TableCellAttrs();
    // The byte codes from BtnOkClick are turned back into the editor's alignment enums.
    cell.Align = THTMLAlign(dialog->HAlign);
    cell.VAlign = THTMLVAlign(dialog->VAlign);
    cell.Background = dialog->EditCellBackground->Text();
    // The rows and columns come rounded from their edits, so they are always in 1..kMaxRowsCols.
    if (editor->InsertTable(IntOf(dialog->EditRows), IntOf(dialog->EditCols), dialog->EditCaption->Text()))
        return true;
    // A page that can no longer be read says so; one that can be took no table all the same.
    if (KvCurFuncLibs::ReadEditorPage(*editor, content, refused, window, html))
        KvCurFuncLibs::ShowErrorBox(QStringLiteral("编辑器中的") + content + QStringLiteral("没有接受插入的表格，") + refused,
                                    window);
    // This point is reached both when the page can no longer be read and when an error box was
    // shown.
    return false;
}
