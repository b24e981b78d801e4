// The insert-table dialog "表格属性": caption, rows, columns, border, width, colours, background pictures and cell
// alignment of a table an HTML editor inserts; and the editors' table button that runs it.
#pragma once

#include <cstdint>

#include "FrmBase1.h"

class TKvCheckBox;
class TKvHtmlEditor;
class TKvLabel;
class TKvRadioButton;
class TKvSkinColorBox;
class TKvSkinEdit;
class TKvSkinGroupBox;
class TKvSkinNumEdit;
class TKvSpeedButton;

class TFrmTableProp : public TFormBase1 {
public:
    // The most rows and columns a table may have.
    static constexpr int kMaxRowsCols = 100;

    explicit TFrmTableProp(TComponent* owner);

    TKvSkinGroupBox* KvSkinGroupBox1; // "表格"
    TKvSkinEdit* EditCaption;
    TKvSkinNumEdit* EditRows;
    TKvSkinNumEdit* EditCols;
    TKvSkinNumEdit* EditBorderWidth;
    TKvSkinNumEdit* EditTableWidth;
    TKvCheckBox* CheckBoxTableWidthPercent;
    TKvSkinColorBox* CmbBorderColor;
    TKvSkinColorBox* CmbBgColor;
    TKvSkinEdit* EditBackground;
    TKvSpeedButton* KvSpeedButton1; // "浏览" (no action)
    TKvSkinGroupBox* KvSkinGroupBox2; // "单元格属性"
    TKvSkinGroupBox* KvSkinGroupBox3; // "水平对齐方式"
    TKvRadioButton* HRadioBtnDef;
    TKvRadioButton* HRadioBtnLeft;
    TKvRadioButton* HRadioBtnCenter;
    TKvRadioButton* KvRadioButton4;
    TKvSkinGroupBox* KvSkinGroupBox4; // "垂直对齐方式"
    TKvRadioButton* VRadioBtnDef;
    TKvRadioButton* VRadioBtnTop;
    TKvRadioButton* VRadioBtnCenter;
    TKvRadioButton* KvRadioButton8;
    TKvSkinEdit* EditCellBackground;
    TKvSpeedButton* KvSpeedButton2; // "浏览" (no action)
    TKvSpeedButton* BtnOk;
    TKvSpeedButton* BtnCancle;

    // The alignment codes OK sets: the values of the editor's THTMLAlign and THTMLVAlign.
    std::uint8_t HAlign = 0;
    std::uint8_t VAlign = 0;
    // The editor the dialog serves (set by its opener; the dialog does not use it).
    TKvHtmlEditor* Editor = nullptr;

    void FormCreate(TObject* sender);
    void BtnOkClick(TObject* sender);
    void BtnCancleClick(TObject* sender);
};

// The table button of an editor window: the dialog owned by the window, shown modally; on OK its values become the
// editor's table and cell attributes and the table goes in place of the selection. True when a table was inserted.
// An editor's page that is not there or cannot be read takes no table, which the error box tells, naming the page's
// content (content, "邮件正文").
bool InsertTableByDialog(TCustomForm* window, TKvHtmlEditor* editor, const QString& content);
