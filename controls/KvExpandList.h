// The expandable list box: main items that expand to show their child items, both with a caption, sub-item texts
// for further columns and a data pointer; an optional column header with hot, pressed and sized columns; an expander
// box; owner-draw events for every part; a background picture. Rows are painted into an off-screen bitmap and
// scrolled by windowless bars. The rows (TKvExpandListItems), the columns (TKvExpandListColumns) and the selection
// rules (the plain functions below) work without a box, so they are tested without painting.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "KvCommonTypes.h"
#include "KvLessScrollBar.h"
#include "KvOwnedList.h"
#include "KvSkinCtrlBase.h"
#include "StdCtrls.h"
#include "StringList.h"

class TKvExpandListBox;
class TKvExpandListItems;
class TKvExpandListItem;
class TKvExpandChildItem;
class TKvExpandListColumn;
class TKvExpandListColumns;
class TKvListBoxItem;

using TChangeEvent = std::function<void(TObject* sender, TKvListBoxItem* curItem)>;
using TDrawMainItemEvent = std::function<void(TObject* sender, TBitmap* buffer, TKvExpandListItem* item,
                                              TRect itemRect, bool isItemSelected, bool& defaultDraw)>;
using TDrawChildItemEvent = std::function<void(TObject* sender, TBitmap* buffer, TKvExpandChildItem* item,
                                               TRect itemRect, bool isItemSelected, bool& defaultDraw)>;
using TDrawColumnEvent = std::function<void(TObject* sender, TCanvas* columnCanvas, TKvExpandListColumn* column,
                                            TRect columnRect, bool& defaultDraw)>;
using TAdvDrawColumnEvent = std::function<void(TObject* sender, TCanvas* canvas, TRect cRect, bool& defaultDraw)>;
using TDrawSubItemEvent = std::function<void(TObject* sender, TBitmap* buffer, TKvListBoxItem* subOwner,
                                             int subIndex, TRect subRect, bool isItemSelected, bool& defaultDraw)>;
using TKvDblClickEvent = std::function<void(TObject* sender, TKvListBoxItem* clickItem)>;
using TKvMouseDownInSubItem = std::function<void(TObject* sender, TKvListBoxItem* item, int subItemIndex,
                                                 const TRect& subRect, TPoint mousePos, bool& changeSelected)>;
using TColumnClickEvent = std::function<void(TObject* sender, TKvExpandListColumn* column)>;

// ---- rules of rows and selection

// Rows that fit in a client Height (less the horizontal bar when it shows): the header taken off when shown.
int ExpandRowsPerPage(int height, bool columnVisible, int columnHeight, int itemHeight);
// TopIndex after the rows or the page changed: 0 when a page holds every row, else one less when the last page
// would not be full.
int TopIndexAfterRelayout(int topIndex, int rowCount, int rowsPerPage);
// TopIndex kept where the last page is full: 0 .. max(0, rows - RowsPerPage).
int ClampTopIndex(int topIndex, int rowCount, int rowsPerPage);

// Where a press or a drag over the rows takes the selection.
struct TKvRowSelection {
    int selectedIndex = -1; // the new selected row (limited to the rows)
    int scroll = 0;         // rows the vertical bar moves: -1, 0 or +1
};
// A point at Y over RowRects (the visible rows, header above them): below the last row with a vertical bar it
// scrolls one row and selects the last visible row, without a bar it clears the selection; above the first row it
// scrolls up when it can and moves the selection up one; on a row it selects that row.
TKvRowSelection SelectRowAt(const std::vector<TRect>& rowRects, const TPoint& point, int rowCount, int topIndex,
                            int rowsPerPage, int selectedIndex, bool barVisible);

// ---- items

class TKvListBoxItem : public TPersistent {
public:
    TKvListBoxItem();
    ~TKvListBoxItem() override = default;

    const QString& Caption() const { return caption_; }
    virtual void SetCaption(const QString& value) = 0;
    TStringList& SubItems() { return subItems_; } // its change repaints the item
    const TStringList& SubItems() const { return subItems_; }
    void* Data = nullptr;

    virtual int RowIndex() const { return -1; }
    virtual bool IsSelected() const { return false; }
    virtual void UpdateItem() = 0;
    void Assign(const TPersistent& source) override; // Data, SubItems and Caption

protected:
    friend class TKvExpandListItems;
    QString caption_;
    TStringList subItems_;
    int rowIndex_ = -1; // the item's place among the rows, kept by its list
};

class TKvExpandListItem : public TKvListBoxItem {
public:
    explicit TKvExpandListItem(TKvExpandListItems* owner);
    ~TKvExpandListItem() override;

    void SetCaption(const QString& value) override;
    int RowIndex() const override { return rowIndex_; }
    bool IsSelected() const override;
    void UpdateItem() override;

    bool Expanded() const { return expanded_; }
    // Without children the item stays collapsed; otherwise a change rebuilds the rows and repaints the box.
    void SetExpanded(bool value);
    TKvExpandChildItem* AddChild() { return InsertChild(nullptr, -1); }
    // Inserts the child (a new one for nullptr) at Index (negative: at the end), taking it; then the list changes.
    TKvExpandChildItem* InsertChild(TKvExpandChildItem* child, int index);
    int GetChildCount() const { return int(children_.size()); }
    TKvExpandChildItem* GetChild(int index) const; // nullptr outside
    int IndexOfChild(const TKvExpandChildItem* child) const;
    // Frees the children, the last first; rows that showed them go.
    void ClearChildren();
    // Takes the child out and frees it.
    void DeleteChild(TKvExpandChildItem* child);
    TKvExpandListItems* Owner() const { return owner_; }
    TKvExpandListBox* Box() const;

    virtual void DrawChildItem(const TRect& rect, TKvExpandChildItem* child);
    virtual void DrawItem(const TRect& rect);

private:
    friend class TKvExpandListItems;
    TKvExpandListItems* owner_;
    bool expanded_ = false;
    TKvOwnedList<TKvExpandChildItem> children_;
};

class TKvExpandChildItem : public TKvListBoxItem {
public:
    explicit TKvExpandChildItem(TKvExpandListItem* mainItem);

    void SetCaption(const QString& value) override;
    int RowIndex() const override { return rowIndex_; }
    bool IsSelected() const override;
    void UpdateItem() override;
    TKvExpandListItem* MainItem() const { return mainItem_; }
    TKvExpandListBox* Box() const { return mainItem_ ? mainItem_->Box() : nullptr; }

    virtual void DrawItem(const TRect& rect);

private:
    friend class TKvExpandListItem;
    TKvExpandListItem* mainItem_;
};

class TKvExpandListItems : public TPersistent {
public:
    explicit TKvExpandListItems(TKvExpandListBox* box);
    ~TKvExpandListItems() override;

    TKvExpandListItem* Add() { return Insert(nullptr, -1); }
    // Inserts the item (a new one for nullptr) at Index (negative: at the end), taking it; then Changed.
    TKvExpandListItem* Insert(TKvExpandListItem* item, int index);
    // Takes the main item and its children out of the rows, frees them and moves the selection (see the box).
    void Delete(int index);
    void Clear(); // frees the main items and empties the rows
    int GetCount() const { return int(items_.size()); }
    TKvExpandListItem* GetItem(int index) const; // nullptr outside
    int GetRowCount() const { return int(rows_.size()); }
    TKvListBoxItem* GetRow(int index) const; // nullptr outside
    TKvExpandListBox* Box() const { return box_; }

    // The rows: every main item in order, each followed by its children while expanded.
    void RebuildRowItems();
    // Children left the rows without a rebuild (freed): they go, the rows after them move up.
    void DropRows(const std::vector<TKvListBoxItem*>& gone);
    // Rows rebuilt and, in a box, the vertical bar and the row rectangles; nothing while the box updates.
    virtual void Changed();

private:
    TKvExpandListBox* box_;
    TKvOwnedList<TKvExpandListItem> items_;
    std::vector<TKvListBoxItem*> rows_;
};

// ---- columns

class TKvExpandListColumn : public TPersistent {
public:
    explicit TKvExpandListColumn(TKvExpandListColumns* owner) : owner_(owner) {}

    int Width() const { return width_; }
    void SetWidth(int value) { width_ = value; }
    const QString& Caption() const { return caption_; }
    void SetCaption(const QString& value) { caption_ = value; }
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment value) { alignment_ = value; }
    const TRect& ColumnRect() const { return rect_; }
    bool Hot = false;
    bool Pressed = false;

    // Single line, vertically centred, end ellipsis, placed by the alignment.
    unsigned GetDrawTextFlags() const;
    int GetIndex() const;
    void Assign(const TPersistent& source) override; // width and Alignment

private:
    friend class TKvExpandListColumns;
    TKvExpandListColumns* owner_;
    int width_ = 50;
    QString caption_;
    TAlignment alignment_ = taCenter;
    TRect rect_;
};

class TKvExpandListColumns : public TPersistent {
public:
    explicit TKvExpandListColumns(TKvExpandListBox* box);
    ~TKvExpandListColumns() override;

    TKvExpandListColumn* Add(); // at the end; the columns are laid out again
    int Count() const { return int(columns_.size()); }
    TKvExpandListColumn* GetItem(int index) const; // nullptr outside
    int IndexOf(const TKvExpandListColumn* column) const;
    void Clear();
    void Assign(const TPersistent& source) override;

    // Lays the columns side by side from 0, ColumnHeight high; the column at UnlockIndex first takes the change of
    // the box's width since the last layout, keeping at least 25 pixels. BoxWidth is remembered.
    void Layout(int boxWidth, int unlockIndex, int columnHeight);
    int LayoutWidth() const { return layoutWidth_; }
    // The column whose rectangle holds the point, -1 when none.
    int ColumnAt(const TPoint& point) const;
    // Whether the point lies in the column's sizing strip (its right 2 pixels).
    bool InSizingStrip(int index, const TPoint& point) const;
    // The cell of a row under X, walking the widths from the row's left: gives the sub-item index (column - 1, so
    // -1 for the caption column and right of every column) and the cell (the rest of the row right of them all).
    int SubItemAt(int x, const TRect& row, TRect& cell) const;
    // Left edge of a column: the widths before it added up.
    int LeftOf(int index) const;

private:
    TKvExpandListBox* box_;
    TKvOwnedList<TKvExpandListColumn> columns_;
    int layoutWidth_ = 0;
};

// ---- the box

class TKvExpandListBox : public TKvCustomcontrol {
public:
    explicit TKvExpandListBox(TComponent* owner);
    ~TKvExpandListBox() override;

    // ---- properties
    TKvExpandListColumns& Columns() { return *columns_; }
    bool ColumnVisible() const { return columnVisible_; }
    void SetColumnVisible(bool value);
    int ColumnHeight() const { return columnHeight_; }
    void SetColumnHeight(int value);
    TColor ColumnColor() const { return columnColor_; }
    void SetColumnColor(TColor value);
    const TFont& ColumnFont() const { return columnFont_; }
    void SetColumnFont(const TFont& value);
    TKvViewBackStyle BkgrndStyle() const { return bkgrndStyle_; }
    void SetBkgrndStyle(TKvViewBackStyle value);
    TKvExpandListItems& ListItems() { return *items_; }
    TBitmap& BackGround() { return backGround_; }
    void SetBackGround(const TBitmap& value) { backGround_.Assign(value); }
    TScrollStyle ScrollBars = ssBoth;
    bool ShowSelected() const { return showSelected_; }
    void SetShowSelected(bool value);
    int ItemHeight() const { return itemHeight_; }
    void SetItemHeight(int value);
    bool FrameVisible() const { return frameVisible_; }
    void SetFrameVisible(bool value);
    TColor FrameColor() const { return frameColor_; }
    void SetFrameColor(TColor value);
    bool CanMouseDownMove = false;
    const TFont& ChildFont() const { return childFont_; }
    void SetChildFont(const TFont& value) { childFont_ = value; }
    TColor MainItemLineColor() const { return mainItemLineColor_; }
    void SetMainItemLineColor(TColor value);
    bool SplitMainItem() const { return splitMainItem_; }
    void SetSplitMainItem(bool value);
    TColor ChildItemLineColor() const { return childItemLineColor_; }
    void SetChildItemLineColor(TColor value);
    int UnLockColumnIndex = -1; // the column that takes up changes of the box's width

    TChangeEvent OnChange;
    TDrawMainItemEvent OnDrawMainItemEvent;
    TDrawChildItemEvent OnDrawChildItemEvent;
    TDrawSubItemEvent OnDrawSubItemEvent;
    TDrawColumnEvent OnDrawColumn;
    TAdvDrawColumnEvent OnAdvDrawColumn;
    TColumnClickEvent OnColumnClick;
    TKvDblClickEvent OnDblClick;
    TKvMouseDownInSubItem OnMouseDownInSubItem;

    // ---- operations
    void BeginUpdate() { updating_ = true; }
    void EndUpdate(bool repaint, bool rebuildRows, bool layoutColumns, bool relayout);
    bool Updating() const { return updating_; }
    void Clear(bool repaint); // the scroll bars stay as they are
    void DeleteChildItem(TKvListBoxItem* item);
    TKvListBoxItem* GetSelected() const;
    void InvalidateItem(TKvListBoxItem* item);
    TKvListBoxItem* GetItemAt(const TPoint& point) const;
    int SelectedIndex() const { return selectedIndex_; }
    void SetSelectedIndex(int index);
    void SelectItem(TKvListBoxItem* item) { SetSelectedIndex(item ? item->RowIndex() : -1); }
    bool GetRowRect(TKvListBoxItem* item, TRect& rect) const; // false when the item is not in view
    void InvalidateItems();
    void InvalidateColumn(int index);
    void InvalidateFrame() override;

    int TopIndex() const { return topIndex_; }
    int RowsPerPage() const { return rowsPerPage_; }
    const std::vector<TRect>& RowRects() const { return rowRects_; }
    const TRect& HeadRect() const { return headRect_; }
    TKvLessScrollBar* VertScrollBar() const { return vertBar_; }
    TKvLessScrollBar* HorzScrollBar() const { return horzBar_; }
    TKvExpandListColumn* HotColumn() const { return columns_->GetItem(hotColumn_); }
    TKvExpandListColumn* PressedColumn() const { return columns_->GetItem(pressedColumn_); }
    bool ColumnSizing() const { return sizing_; }
    TKvControlSkinManager* TabImage() const { return tab_; }
    TBitmap& Buffer() { return bitmap_; }

    // The rows changed: the vertical bar, TopIndex within the rows, the row rectangles.
    void RowsChanged();
    void CalcRowsPerPage();
    void LayoutColumns();
    // The colour of the frames: from "Menu" when the skin has it, else FrameColor.
    TColor EdgeColor() const;

    void SetParent(TWinControl* parent) override;

protected:
    virtual void BuildRowRects();
    virtual void ScrollChanged(TObject* bar);
    virtual void PaintHeader();

    void AdjustClientRect(TRect& rect) override;
    void EraseBackground(TCanvas&) override {}
    void Paint() override;
    void Resize() override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseLeave() override;
    void DblClick() override;
    bool DoMouseWheel(TShiftState shift, int wheelDelta, const TPoint& mousePos) override;
    void SkinChanged() override { Invalidate(); }

private:
    friend class TKvExpandListItem;
    friend class TKvExpandListItems;

    void Relayout();
    void KeepTopIndexInRange();
    void PaintBackground(TCanvas& canvas);
    void PaintColumn(TCanvas& canvas, TKvExpandListColumn& column);
    void PaintSelection(TCanvas& canvas, const TRect& row);
    void PaintSubItems(TCanvas& canvas, TKvListBoxItem* item, const TRect& row, int captionEnd, bool selected);
    void DrawMain(TKvExpandListItem* item, const TRect& row);
    void DrawChild(TKvExpandChildItem* child, const TRect& row);
    void ColumnHeaderMouse(int x, int y);
    void MouseSelect(int x, int y);
    void ToggleUnder(const TPoint& point);
    void UnhotColumn();
    void RepaintColumn(int index);
    void FocusSelf();
    int BitmapItemTop() const { return columnVisible_ ? columnHeight_ : 0; }

    std::unique_ptr<TKvExpandListColumns> columns_;
    std::unique_ptr<TKvExpandListItems> items_;
    bool columnVisible_ = true;
    int columnHeight_ = 17;
    TColor columnColor_ = clBtnFace;
    TFont columnFont_;
    TKvViewBackStyle bkgrndStyle_ = VS_Fill;
    TBitmap backGround_;
    bool showSelected_ = true;
    int itemHeight_ = 0;
    bool frameVisible_ = true;
    TColor frameColor_ = 11117733;
    TFont childFont_;
    TColor mainItemLineColor_ = clBlue;
    bool splitMainItem_ = false;
    TColor childItemLineColor_ = clGrayText;

    int selectedIndex_ = -1;
    int topIndex_ = 0;
    int rowsPerPage_ = 0;
    std::vector<TRect> rowRects_;
    TRect headRect_;
    bool updating_ = false;
    TBitmap bitmap_;
    TKvLessScrollBar* vertBar_ = nullptr;
    TKvLessScrollBar* horzBar_ = nullptr;
    int hotColumn_ = -1;
    int pressedColumn_ = -1;
    int sizingColumn_ = -1;
    TPoint lastPoint_;
    bool sizing_ = false;
    bool buttonHeld_ = false;
    TKvControlSkinManager* tab_ = nullptr; // borrowed: the box is not one of its clients
};
