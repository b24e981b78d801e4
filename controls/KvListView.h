// The skinned list view in report style: a column header from "TabControl", rows of items with a caption and
// sub-items, odd rows coloured, a selection band from "Menu", two windowless scroll bars, column sizing, keys,
// wheel and owner-draw events; everything is painted into an off-screen bitmap and copied once.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "ImgList.h"
#include "KvLessScrollBar.h"
#include "KvOwnedList.h"
#include "KvSkinCtrlBase.h"
#include "StdCtrls.h"
#include "StringList.h"

class TKvHeadHasControl;
class TKvListView;
class TKvListItem;
class TKvListItems;
class TKvListColumns;

using TNotifyClick = std::function<void(TObject* sender, int itemIndex)>;
using TDrawListItemEvent = std::function<void(TObject* sender, TKvListItem* item, TRect drawRect, bool& defaultDraw)>;
using TDrawListSubItemEvent =
    std::function<void(TObject* sender, TKvListItem* item, TRect drawRect, int subIndex, bool& defaultDraw)>;

enum TKvViewStyle { KvVs_Report, KvVs_Icon, KvVs_Thum, KvVs_Tile };

// The dotted separator at a column's right edge: 2 x 2 blocks from (Right - 2, Top + 2) down, moved by 3 and
// filled in Colour, then by 2 and filled white, while a block's bottom lies above Bottom - 2.
void DrawColumnSeparator(TCanvas& canvas, int right, int top, int bottom, TColor colour);
// Single line, vertically centred, with the horizontal placement of the alignment (left adds nothing).
unsigned ColumnTextFlags(TAlignment alignment);
// Single line, vertically centred, end ellipsis, plus left (0), right (1) or centred (2).
unsigned ItemTextFlags(std::uint8_t alignment);
// Rows that fit: (Height - the header when shown) div ItemHeight.
int ListRowsPerPage(int height, bool columnVisible, int columnHeight, int itemHeight);

// ---- columns

class TKvListColumn : public TPersistent {
public:
    explicit TKvListColumn(TKvListColumns* owner);

    int Width() const { return width_; }
    void SetWidth(int value); // recomputes its own rectangle; in a list view, the horizontal bar
    const QString& Caption() const { return caption_; }
    void SetCaption(const QString& value); // repaints the column
    bool AutoSize = false;
    TAlignment Alignment = taCenter;
    TCanvas* Canvas() const; // the owner control's off-screen canvas
    const TRect& ColumnRect() const { return rect_; }
    int Index() const;
    TKvListColumns* Owner() const { return owner_; }

    void UpdateRect();
    virtual void Paint();
    void Assign(const TPersistent& source) override; // width, caption, rectangle and AutoSize

private:
    TKvListColumns* owner_;
    int width_ = 50;
    QString caption_;
    TRect rect_;
};

class TKvListColumns : public TPersistent {
public:
    explicit TKvListColumns(TKvHeadHasControl* owner);
    ~TKvListColumns() override;

    TKvListColumn* Add() { return Insert(nullptr, -1); }
    // Inserts the column (a new one for nullptr) at Index (negative: at the end), taking it, and lays out all.
    TKvListColumn* Insert(TKvListColumn* column, int index);
    void UpdateRects();
    void Clear(); // frees all, the last first
    int Count() const { return int(columns_.size()); }
    TKvListColumn* Items(int index) const; // nullptr outside
    int IndexOf(const TKvListColumn* column) const;
    int TotalWidth() const;
    TKvHeadHasControl* Owner() const { return owner_; }
    void Assign(const TPersistent& source) override;

private:
    TKvHeadHasControl* owner_;
    TKvOwnedList<TKvListColumn> columns_;
};

// ---- items

class TKvListItem : public TPersistent {
public:
    explicit TKvListItem(TKvListItems* owner);

    const QString& Caption() const { return caption_; }
    void SetCaption(const QString& value); // repaints the caption cell
    TStringList& SubItems() { return subItems_; } // any change repaints the sub-item cells
    const TStringList& SubItems() const { return subItems_; }
    int ImageIndex = -1;
    std::uint8_t Alignment() const { return alignment_; }
    void SetAlignment(std::uint8_t value); // caption position 0 left, 1 right, 2 centre; repaints the caption cell
    std::uint8_t SubItemAlignment = 2;
    TNotifyEvent OnLinkClick;
    bool LinkHot = false;
    bool LinkPressed = false;

    int Index() const { return index_; }
    TKvListItems* Owner() const { return owner_; }
    TKvListView* View() const;

    virtual void Paint();
    // Repaint requests; nothing when the row is not in view.
    void InvalidateItem(bool captionOnly);
    void InvalidateSubItems(int subIndex);
    void Assign(const TPersistent& source) override; // sub-items, SubItemAlignment, caption and ImageIndex

private:
    friend class TKvListItems;
    void PaintCaption(TCanvas& canvas, const TRect& row);
    void PaintCaptionInCell(TCanvas& canvas, const TRect& cell);
    void PaintSubItems(TCanvas& canvas, const TRect& row);

    TKvListItems* owner_;
    int index_ = -1;
    QString caption_;
    TStringList subItems_;
    std::uint8_t alignment_ = 0;
};

class TKvListItems : public TPersistent {
public:
    explicit TKvListItems(TKvListView* owner);
    ~TKvListItems() override;

    TKvListItem* Add() { return Insert(nullptr, -1); }
    // Inserts the item (a new one for nullptr) at Index (negative: at the end), taking it; then Changed.
    TKvListItem* Insert(TKvListItem* item, int index);
    // Frees every item, the last first, and nothing more: no repaint, the selection and bars stay.
    void Clear();
    int Count() const { return int(items_.size()); }
    TKvListItem* Items(int index) const; // nullptr outside
    bool AddLinkText = false;            // each inserted item gets the sub-item "启动"
    TKvListView* Owner() const { return owner_; }

    virtual void Changed();
    void Assign(const TPersistent& source) override;

private:
    TKvListView* owner_;
    TKvOwnedList<TKvListItem> items_;
};

// ---- controls

// A windowed control with a column header over an off-screen bitmap.
class TKvHeadHasControl : public TKvCustomcontrol {
public:
    explicit TKvHeadHasControl(TComponent* owner);
    ~TKvHeadHasControl() override;

    TKvListColumns& Columns() { return *columns_; }
    const TKvListColumns& Columns() const { return *columns_; }
    bool ShowColumnSplit() const { return showColumnSplit_; }
    virtual void SetShowColumnSplit(bool value);
    const TRect& HeadRect() const { return headRect_; }
    TCanvas& GetCanvas() { return bitmap_.Canvas(); }
    TBitmap& Bitmap() { return bitmap_; }

    // What the header paints with: the list view's column height, colour and font, else the control's own.
    virtual int HeaderHeight() const { return Height(); }
    virtual TColor HeaderColor() const { return Color(); }
    virtual const TFont& HeaderFont() const { return Font(); }
    // A column's width changed: a list view updates its horizontal bar.
    virtual void ColumnWidthChanged() {}
    // A column's caption changed.
    void InvalidateColumn(const TKvListColumn& column);

protected:
    virtual void PaintHeader();
    void Paint() override;
    void Resize() override; // re-lays the columns

    TRect headRect_;
    TBitmap bitmap_;

private:
    std::unique_ptr<TKvListColumns> columns_;
    bool showColumnSplit_ = true;
};

class TKvListView : public TKvHeadHasControl {
public:
    explicit TKvListView(TComponent* owner);
    ~TKvListView() override;

    // ---- properties
    int ItemHeight() const { return itemHeight_; }
    virtual void SetItemHeight(int value);
    TScrollStyle ScrollBars() const { return scrollBars_; }
    void SetScrollBars(TScrollStyle value);
    bool ColumnVisible() const { return columnVisible_; }
    virtual void SetColumnVisible(bool value);
    TImageList* ImageList() const { return imageList_; }
    void SetImageList(TImageList* value); // not owned
    TKvViewStyle ViewStyle() const { return viewStyle_; }
    void SetViewStyle(TKvViewStyle value);
    TKvListItems& ListItems() { return *items_; }
    const TKvListItems& ListItems() const { return *items_; }
    void SetListItems(const TKvListItems& value); // the view's own items become copies
    int ColumnHeight() const { return columnHeight_; }
    virtual void SetColumnHeight(int value);
    TColor ColumnColor() const { return columnColor_; }
    void SetColumnColor(TColor value);
    bool ShowFrame() const { return showFrame_; }
    void SetShowFrame(bool value);
    TColor FrameColor() const { return frameColor_; }
    void SetFrameColor(TColor value);
    bool CanMouseDownMove = true;
    TColor OddColor() const { return oddColor_; }
    void SetOddColor(TColor value);
    TColor SelectedColorStart() const { return selectedColorStart_; }
    void SetSelectedColorStart(TColor value);
    TColor SelectedColorEnd() const { return selectedColorEnd_; }
    void SetSelectedColorEnd(TColor value);
    TKvListItem* Selected() const { return GetSelected(); }
    void SetSelected(TKvListItem* item);
    bool ShowOddColor() const { return showOddColor_; }
    void SetShowOddColor(bool value);
    const TFont& SelectFont() const { return selectFont_; }
    void SetSelectFont(const TFont& font);
    const TFont& ColumnFont() const { return columnFont_; }
    void SetColumnFont(const TFont& font);
    bool UseSkin() const { return useSkin_; }
    void SetUseSkin(bool value);

    TNotifyClick OnDblClick;
    TNotifyClick OnChange;
    TNotifyClick OnClick;
    TDrawListItemEvent OnDrawItem;
    TDrawListSubItemEvent OnDrawSubItem;

    // ---- operations
    void BeginUpdate() { ++updateCount_; }
    void EndUpdate(); // repaints the rows when the last bracket closes
    int UpdateCount() const { return updateCount_; }
    TKvListItem* GetSelected() const;
    int GetItemIndexAt(const TPoint& point) const; // -1 when no row holds the point or the row has no item
    int ItemIndex() const { return itemIndex_; }
    void SetItemIndex(int index);
    int TopIndex() const { return topIndex_; }
    int RowsPerPage() const { return rowsPerPage_; }
    const std::vector<TRect>& RowRects() const { return rowRects_; }
    bool ShowSelection() const { return showSelection_; }
    TKvLessScrollBar* VertScrollBar() const { return vertBar_; }
    TKvLessScrollBar* HorzScrollBar() const { return horzBar_; }
    TKvControlSkinManager* MenuImage() const { return menu_; }

    void InvalidateItems();
    virtual void InvalidateFrameStrips();
    void UpdateHorzScrollBar();
    // The items changed: the vertical bar, the rows, the selection of an empty list, the horizontal bar.
    void ItemsChanged();

    int HeaderHeight() const override { return columnHeight_; }
    TColor HeaderColor() const override { return columnColor_; }
    const TFont& HeaderFont() const override { return columnFont_; }
    void ColumnWidthChanged() override { UpdateHorzScrollBar(); }
    void SetShowColumnSplit(bool value) override;

protected:
    virtual void ScrollChanged(TObject* bar);
    virtual void BuildRowRects();
    // Whether a resize at an unchanged height re-lays the columns even without a header.
    virtual bool RelayColumnsWithoutHeader() const { return false; }
    void SetShowSelection(bool value) { showSelection_ = value; }
    void SetItemHeightField(int value) { itemHeight_ = value; }

    void WndProc(TMessage& message) override;
    void AdjustClientRect(TRect& rect) override;
    void EraseBackground(TCanvas&) override {}
    void Paint() override;
    void Resize() override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void Click() override;
    void DblClick() override;
    bool DoMouseWheel(TShiftState shift, int wheelDelta, const TPoint& mousePos) override;
    void FontChanged() override;
    void ColorChanged() override { Invalidate(); }
    void SkinChanged() override;

private:
    friend class TKvListItem;

    void UpdateVertScrollBar();
    // Keeps TopIndex within the rows and the vertical bar's position on it.
    void KeepTopIndexInRange();
    void RecalcRowsPerPage();
    bool NavigationKey(unsigned short key);
    void MouseSelect(int x, int y);
    void ColumnSizing(int x, int y);
    void FocusSelf();
    int ScrollX() const; // the horizontal bar's position while it shows
    TColor SkinFrameColor() const;

    int itemHeight_ = 0;
    TScrollStyle scrollBars_ = ssBoth;
    bool columnVisible_ = false;
    TImageList* imageList_ = nullptr;
    TKvViewStyle viewStyle_ = KvVs_Report;
    std::unique_ptr<TKvListItems> items_;
    int columnHeight_ = 21;
    TColor columnColor_ = 4533529;
    bool showFrame_ = false;
    TColor frameColor_ = 0;
    TColor oddColor_ = 15722191;
    TColor selectedColorStart_ = 11899235;
    TColor selectedColorEnd_ = 0;
    bool showOddColor_ = true;
    TFont selectFont_;
    TFont columnFont_;
    bool useSkin_ = true;

    int itemIndex_ = -1;
    int topIndex_ = 0;
    int rowsPerPage_ = 0;
    std::vector<TRect> rowRects_;
    int updateCount_ = 0;
    bool showSelection_ = true;
    TKvLessScrollBar* vertBar_ = nullptr;
    TKvLessScrollBar* horzBar_ = nullptr;
    TKvControlSkinManager* menu_ = nullptr; // borrowed: the view is not one of its clients
    int sizingColumn_ = -1; // the column being sized
    int lastX_ = 0;
    bool buttonHeld_ = false;
    bool dragging_ = false;
    int layoutHeight_ = 100;
};

// A list of captions with a link column; its links never become hot, so it shows captions only.
class TKvGameCheckView : public TKvListView {
public:
    explicit TKvGameCheckView(TComponent* owner);

    // The item whose link strip (the first 24 pixels of the second column of a visible row) holds the point; it
    // becomes ItemIndex without an event, its strip repaints and the cursor becomes the hand. nullptr when none.
    TKvListItem* LinkHitTest(const TPoint& point);

protected:
    void ScrollChanged(TObject* bar) override;
    bool RelayColumnsWithoutHeader() const override { return true; }
    void Resize() override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
};
