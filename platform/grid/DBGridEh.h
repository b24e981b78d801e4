// Stands in for the grid pack's data grid: a windowed control over a data source, with a title row, an indicator
// column, columns by field, row selection, fitted columns and a sort in memory by a title click. A scroll area whose
// own bars stay off holds the scroll state (rows vertically, pixels horizontally); its viewport paints the rows in
// view straight from the data set, so binding, scrolling and painting cost nothing per record.
#pragma once

#include <QFontMetrics>
#include <QImage>
#include <QStringList>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DataSource.h"
#include "Forms.h"
#include "ImgList.h"

class QAbstractScrollArea;
class TDBGridEh;

// Bits of TDBGridEh::Options.
enum : unsigned {
    dgEditing = 0x1,
    dgTitles = 0x4,
    dgIndicator = 0x8,
    dgColumnResize = 0x10,
    dgColLines = 0x20,
    dgRowLines = 0x40,
    dgTabs = 0x80,
    dgRowSelect = 0x100,
    dgAlwaysShowSelection = 0x200,
    dgConfirmDelete = 0x400,
    dgCancelOnExit = 0x800,
    dgMultiSelect = 0x1000,
};
using TDBGridOptions = unsigned;

// Bits of TDBGridEh::AllowedOperations.
enum : unsigned { alopInsertEh = 0x1, alopUpdateEh = 0x2, alopDeleteEh = 0x4, alopAppendEh = 0x8 };
using TDBGridEhAllowedOperations = unsigned;

// Bits of TDBGridEh::AllowedSelections.
enum : unsigned { gstRecordBookmarks = 0x1, gstRectangle = 0x2, gstColumns = 0x4, gstAll = 0x8 };
using TDBGridEhAllowedSelections = unsigned;

// The mark a title shows for the order of the rows.
enum TSortMarkerEh { smNoneEh, smUpEh /* ascending */, smDownEh /* descending */ };

// Bits of a cell's state as the draw event gets it.
enum : unsigned { gdSelected = 0x1, gdFocused = 0x2, gdFixed = 0x4 };
using TGridDrawState = unsigned;

// ---- plain functions

// The text a cell shows for a value of a field of that kind: date-times as "YYYY-MM-DD" and, unless it is
// midnight, " HH:MM:SS"; numbers as their shortest text; truth values as "True" and "False"; NULL as nothing.
std::string GridCellText(const SqlValue& value, TFieldType type);
// A number in a fixed-point display format: "0.00" shows two digits after the point, "0" none (the format's zeros
// after its "." count; nothing else of it is read). Rounded to the nearest, a tie of the exact value to the even
// digit, as the number edit rounds.
std::string FixedPointText(double value, const QString& displayFormat);
// The widths columns are drawn with when fitted columns share what the others leave of Available (each column
// takes its width plus LineWidth), in proportion to their own widths; the others keep theirs.
std::vector<int> FitColumnWidths(const std::vector<int>& widths, const std::vector<bool>& fitted, int available,
                                 int lineWidth);
// Where the scrollable columns (drawn widths, each plus LineWidth) are scrolled to when FirstVisible is the first
// column shown, PartialOffset pixels of it hidden.
int ColumnsOffset(const std::vector<int>& widths, int lineWidth, int firstVisible, int partialOffset);
// The first column shown when the scrollable columns (drawn widths, each plus LineWidth) are scrolled by Offset
// pixels: the first whose right edge lies beyond it; the count of columns when none does.
int FirstVisibleColumn(const std::vector<int>& widths, int lineWidth, int offset);

// ---- columns

struct TColumnTitleEh {
    QString Caption;
    TAlignment Alignment = taLeftJustify;
    bool AlignmentSet = false; // otherwise the default values' alignment
    int ImageIndex = -1;       // a picture of TitleImages in place of the caption
};

// The text as a cell of that width shows it: whole when it fits inside the cell's insets, else cut to end with "…".
QString GridShownText(const QString& text, const QFontMetrics& metrics, int cellWidth);

class TColumnEh : public TCollectionItem {
public:
    explicit TColumnEh(TCollection* collection) : TCollectionItem(collection) {}

    const std::string& FieldName() const { return fieldName_; }
    void SetFieldName(const std::string& name);
    const TColumnTitleEh& Title() const { return title_; }
    void SetTitle(const TColumnTitleEh& title);
    void SetTitleCaption(const QString& caption);
    int Width() const { return width_; }
    void SetWidth(int width);
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment alignment);
    bool AutoFitColWidth() const { return autoFit_; } // shares the free width when the grid fits its columns
    void SetAutoFitColWidth(bool value);
    bool Visible() const { return visible_; }
    void SetVisible(bool value);
    // Stored values and the texts shown for them, pair by pair (EhLib's KeyList and PickList): a cell whose
    // value is in KeyList shows the PickList text at the same place.
    const QStringList& KeyList() const { return keyList_; }
    const QStringList& PickList() const { return pickList_; }
    void SetKeyPickLists(const QStringList& keys, const QStringList& picks);
    // The text the column shows for a stored text.
    QString DisplayText(const QString& stored) const;
    // The fixed-point format its numbers show in (FixedPointText); empty: as GridCellText writes them.
    const QString& DisplayFormat() const { return displayFormat_; }
    void SetDisplayFormat(const QString& format);
    // The text the column shows for a value of its field.
    QString CellText(const SqlValue& value, TFieldType type) const;
    // The field of the grid's data set this column shows, or nullptr.
    TField* Field() const;
    TDBGridEh* Grid() const;
    void Assign(const TPersistent& source) override;

private:
    std::string fieldName_;
    TColumnTitleEh title_;
    int width_ = 64;
    TAlignment alignment_ = taLeftJustify;
    bool autoFit_ = true;
    bool visible_ = true;
    QStringList keyList_;
    QStringList pickList_;
    QString displayFormat_;
};

class TDBGridColumnsEh : public TCollection {
public:
    explicit TDBGridColumnsEh(TDBGridEh* grid);
    TColumnEh* Add() { return static_cast<TColumnEh*>(TCollection::Add()); }
    // A column of the field with its title and width (0 keeps the default).
    TColumnEh* Add(const std::string& fieldName, const QString& title, int width = 0);
    TColumnEh* Items(int index) const { return static_cast<TColumnEh*>(TCollection::Items(index)); }
    TDBGridEh* Grid() const { return grid_; }

protected:
    void Update(TCollectionItem* item) override;

private:
    TDBGridEh* grid_;
};

// What columns take when they do not say otherwise.
struct TColumnDefValuesEh {
    struct {
        TAlignment Alignment = taLeftJustify;
    } Title;
};

// ---- the grid

// A cell of the grid under a point: the title row, the indicator column, a data cell or nothing.
struct TGridHit {
    enum Area { None, Title, Indicator, Cell } area = None;
    int column = -1; // index in Columns
    int recNo = 0;   // 1-based record of a data row, 0 for the title row
};

using TDrawColumnCellEvent = std::function<void(TObject* sender, const TRect& rect, int dataCol, TColumnEh* column,
                                                TGridDrawState state)>;

// The question a grid asks before Ctrl+Delete deletes a row; true for Yes. Empty: a plain Yes/No question box.
using TGridConfirmFunc = std::function<bool(const QString& question)>;
extern TGridConfirmFunc GridConfirmDelete;

class TDBGridEh : public TCustomControl {
public:
    static constexpr int kIndicatorWidth = 11;
    static constexpr TDBGridOptions kDefaultOptions =
        dgEditing | dgTitles | dgIndicator | dgColumnResize | dgColLines | dgRowLines | dgTabs | dgCancelOnExit;

    explicit TDBGridEh(TComponent* owner);
    ~TDBGridEh() override;

    TDataSource* DataSource() const;
    void SetDataSource(TDataSource* source);
    TDataSet* DataSet() const; // the source's data set when it is open, else nullptr

    TDBGridColumnsEh& Columns() { return *columns_; }
    TColumnDefValuesEh& ColumnDefValues() { return columnDefValues_; }
    TDBGridOptions Options() const { return options_; }
    void SetOptions(TDBGridOptions options);
    TDBGridEhAllowedOperations AllowedOperations() const { return allowedOperations_; }
    void SetAllowedOperations(TDBGridEhAllowedOperations value) { allowedOperations_ = value; }
    TDBGridEhAllowedSelections AllowedSelections() const { return allowedSelections_; } // kept, not used
    void SetAllowedSelections(TDBGridEhAllowedSelections value) { allowedSelections_ = value; }
    int ContraColCount() const { return contraColCount_; } // kept, not used
    void SetContraColCount(int value) { contraColCount_ = value; }
    bool AutoFitColWidths() const { return autoFitColWidths_; }
    void SetAutoFitColWidths(bool value);
    bool Flat() const { return flat_; }
    void SetFlat(bool value);
    const TFont& TitleFont() const { return titleFont_; }
    void SetTitleFont(const TFont& font);
    int TitleHeight() const { return titleHeight_; } // 0: from the title font
    void SetTitleHeight(int value);
    TImageList* TitleImages() const { return titleImages_; } // not owned
    void SetTitleImages(TImageList* images);
    bool SortLocal() const { return sortLocal_; }
    void SetSortLocal(bool value);
    TFormBorderStyle BorderStyle() const { return borderStyle_; } // bsNone or bsSingle
    void SetBorderStyle(TFormBorderStyle style);
    TColor FixedColor() const { return fixedColor_; }

    // ---- geometry and scroll state
    int RowHeight() const;        // a data row with its line
    int TitleRowHeight() const;   // the title row with its line; 0 without titles
    int LineWidth() const;        // between columns
    int VisibleRowCount() const;  // data rows wholly in view
    int TopRow() const;           // the 0-based record shown in the first data row
    int HorzOffset() const;       // pixels the scrollable columns are scrolled by
    void ScrollHorzTo(int pixels); // within the range
    int FixedWidth() const;       // the indicator column with its line
    int PageWidth() const;        // what the scrollable columns have: the client width less the fixed part
    int ScrollableWidth() const;  // every shown column with its line, as drawn
    int ColumnDrawWidth(int column) const; // as drawn (fitted or not)
    int LeftCol() const;          // the first shown column at the left edge
    void SetLeftCol(int column);
    int SelectedIndex() const { return selectedIndex_; } // the current column
    void SetSelectedIndex(int column);
    TGridHit HitTest(int x, int y) const;
    TRect CellRect(int column, int recNo) const; // empty when not in view
    QAbstractScrollArea* ScrollArea() const;
    QWidget* Viewport() const;
    // The order the rows show in by a title click; SortLocal makes a click do it.
    TSortMarkerEh SortMarker(int column) const;
    void TitleClick(int column);

    // While the grid paints, the canvas it paints on (the draw event paints there); otherwise one for measuring.
    TCanvas& Canvas();
    // Fills the cell with the canvas's brush and writes the column's text of the row being drawn in its font.
    void DefaultDrawColumnCell(const TRect& rect, int dataCol, TColumnEh* column, TGridDrawState state);
    TDrawColumnCellEvent OnDrawColumnCell;

    // The columns changed: fields, widths, ranges and the view again.
    void LayoutChanged();

protected:
    // Called whenever the scroll state may have changed; the grid's own bars are off, so nothing shows here.
    virtual void UpdateVertScrollBar() {}
    virtual void UpdateHorzScrollBar() {}

    void Resize() override;
    void FontChanged() override;
    void ColorChanged() override;
    void KeyDown(unsigned short& key, TShiftState shift) override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    bool DoMouseWheel(TShiftState shift, int wheelDelta, const TPoint& mousePos) override;
    void DoEnter() override;
    void DoExit() override;
    void NCCalcSize(TRect& rect) override;
    void NCPaint(TCanvas& canvas) override;

private:
    class TGridLink;
    class TGridArea;
    struct TTextFont;
    friend class TGridLink;
    friend class TGridArea;
    struct TColumnPlace {
        int column;
        int left;
        int width;
    };

    // Data link events.
    void LinkActiveChanged();
    void LinkDataSetChanged();
    void LinkDataSetScrolled();

    void ScrollStateChanged(); // ranges, the bars' updates, a repaint
    void UpdateScrollRanges();
    void KeepCurrentInView();
    void SetTopRow(int row);
    void PlaceArea();
    void MeasureFonts();
    std::vector<TColumnPlace> ShownColumns() const;
    std::vector<int> ShownColumnIndexes() const;
    int ShownColumnLeft(int column) const;
    void ResolveFields();
    void DeleteAfterQuestion();
    void MoveBy(int distance);
    void MakeColumnVisible(int column);
    bool ShowsSelection() const;

    void PaintViewport(QWidget* viewport);
    void RenderBuffer(bool withRows);
    void DrawTitles(TCanvas& canvas, const std::vector<TColumnPlace>& places);
    void DrawRows(TCanvas& canvas, const std::vector<TColumnPlace>& places);
    void DrawIndicatorColumn(TCanvas& canvas);
    void DrawFixedCell(TCanvas& canvas, const TRect& rect);
    void DrawSortMark(TCanvas& canvas, const TRect& rect, TSortMarkerEh marker);
    void DrawCellText(TCanvas& canvas, const TRect& rect, const QString& text, TAlignment alignment);

    std::unique_ptr<TGridLink> link_;
    std::unique_ptr<TDBGridColumnsEh> columns_;
    std::unique_ptr<TTextFont> textFont_;
    TColumnDefValuesEh columnDefValues_;
    TGridArea* area_;
    std::vector<int> fieldIndexes_; // of each column, -1 without a field
    std::vector<int> drawWidths_;   // of each column, fitted or not
    QImage buffer_;
    bool bufferValid_ = false;
    TCanvas* drawCanvas_ = nullptr;
    int pressedTitle_ = -1;
    int selectedIndex_ = 0;
    int textHeight_ = 13;
    int titleTextHeight_ = 13;

    TDBGridOptions options_ = kDefaultOptions;
    TDBGridEhAllowedOperations allowedOperations_ = alopInsertEh | alopUpdateEh | alopDeleteEh | alopAppendEh;
    TDBGridEhAllowedSelections allowedSelections_ = gstRecordBookmarks | gstRectangle | gstColumns | gstAll;
    int contraColCount_ = 0;
    bool autoFitColWidths_ = false;
    bool flat_ = false;
    TFont titleFont_;
    int titleHeight_ = 0;
    TImageList* titleImages_ = nullptr;
    bool sortLocal_ = false;
    TFormBorderStyle borderStyle_ = bsSingle;
    TColor fixedColor_ = clBtnFace;
};
