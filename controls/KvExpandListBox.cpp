// The expandable list box itself: layout, operations, painting and the mouse.
#include "KvExpandList.h"

#include <QPointer>
#include <algorithm>

#include "KvCommonFuncs.h"
#include "KvListView.h"

namespace {

// The expander box is drawn 3 pixels in from the row's left edge and is 9 pixels wide, so its
// right side is at x = 12. This strip of 14 pixels covers the whole box plus a little slack.
constexpr int kExpanderStrip = 14; // a press this far from the left edge toggles the row's main item
constexpr int kExpander = 9;       // the expander box, square
constexpr int kChildIndent = 15;   // where a child's text starts
// ColumnHeaderMouse clamps a dragged column to this width, so a drag can never shrink a column
// below it.
constexpr int kMinSizedWidth = 30; // a column sized with the mouse
constexpr TColor kExpanderFrame = 13408665;
constexpr TColor kHeaderDots = 0x999999;

// Used for captions when no column governs the text: a single line, vertically centred, left
// aligned, and cut short with an ellipsis when it does not fit.
unsigned CaptionFlags() { return DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_END_ELLIPSIS; }

} // namespace

// ---- TKvExpandListBox: construction and layout

TKvExpandListBox::TKvExpandListBox(TComponent* owner)
    : TKvCustomcontrol(owner), columns_(std::make_unique<TKvExpandListColumns>(this)),
      items_(std::make_unique<TKvExpandListItems>(this))
{
    // The "Menu" skin is what SkinManager() returns later. EdgeColor, PaintSelection and the
    // selected-text colour all test it, and fall back to plain colours when it is absent.
    RequestSkin(QStringLiteral("Menu"));
    // tab_ stays null when there is no SkinManagers. The header and hot-column painting then take
    // their unskinned paths.
    tab_ = SkinManagers ? SkinManagers->GetSkinManager(QStringLiteral("TabControl")) : nullptr;
    columnFont_ = Font();
    childFont_ = Font();
    childFont_.Color = clGrayText;
    SetColor(clWindow);
    DoubleBuffered = true;
    setAttribute(Qt::WA_OpaquePaintEvent); // the box paints all of itself
    bitmap_.SetPixelFormat(pf32bit);
    vertBar_ = new TKvLessScrollBar(this);
    vertBar_->SetVisible(false);
    // Both bars report to ScrollChanged. Only the vertical bar moves topIndex_. Paint reads the
    // horizontal bar's position directly as the x offset of the copy from bitmap_.
    vertBar_->OnChange = [this](TObject* bar) { ScrollChanged(bar); };
    horzBar_ = new TKvLessScrollBar(this);
    horzBar_->SetVisible(false);
    horzBar_->OnChange = [this](TObject* bar) { ScrollChanged(bar); };
    SetBounds(Left(), Top(), 120, 100);
    // Going through the setter means CalcRowsPerPage and RowsChanged run, which size the page and
    // build rowRects_.
    SetItemHeight(17);
}

TKvExpandListBox::~TKvExpandListBox()
{
    // Items are released before columns, after destruction has begun.
    BeginDestruction();
    items_.reset();
    columns_.reset();
}

void TKvExpandListBox::SetParent(TWinControl* parent)
{
    TKvCustomcontrol::SetParent(parent);
    // Without a parent only the base class is updated. The bars get their parent, kind, size and
    // alignment once the box has one.
    if (!parent)
        return;
    horzBar_->SetParent(this);
    horzBar_->SetKind(sbHorizontal);
    horzBar_->SetHeight(16);
    horzBar_->SetAlign(alBottom);
    vertBar_->SetParent(this);
    vertBar_->SetKind(sbVertical);
    vertBar_->SetWidth(16);
    vertBar_->SetAlign(alRight);
}

void TKvExpandListBox::CalcRowsPerPage()
{
    // Before a handle exists the outer height stands in for the client height. A visible
    // horizontal bar takes its height away from the rows.
    int h = HandleAllocated() ? ClientHeight() : Height();
    if (horzBar_->Visible())
        h -= horzBar_->Height();
    rowsPerPage_ = ExpandRowsPerPage(h, columnVisible_, columnHeight_, itemHeight_);
}

void TKvExpandListBox::BuildRowRects()
{
    // Rows start directly under the header when it is shown. For example, with a header of 20 and
    // rows of 17, slot 0 spans y 20 to 37 and slot 1 spans 37 to 54.
    int y = 0;
    if (columnVisible_) {
        headRect_ = Rect(0, 0, Width(), columnHeight_);
        y = columnHeight_;
        LayoutColumns();
    }
    // The right edge stops one pixel short of the vertical bar, or of the full width when the bar
    // is hidden.
    const int right = vertBar_->Visible() ? Width() - vertBar_->Width() - 1 : Width() - 1;
    rowRects_.clear();
    // rowRects_ holds one rectangle per page slot, not per item. Callers index it with rowIndex -
    // topIndex_.
    for (int i = 0; i < rowsPerPage_; ++i, y += itemHeight_)
        rowRects_.push_back(Rect(0, y, right, y + itemHeight_));
}

void TKvExpandListBox::LayoutColumns()
{
    // While updating_ is set, the column layout is put off. EndUpdate clears the flag before it
    // lays the columns out.
    if (updating_)
        return;
    columns_->Layout(Width(), UnLockColumnIndex, columnHeight_);
}

void TKvExpandListBox::RowsChanged()
{
    const int rows = items_->GetRowCount();
    const bool wanted = ScrollBars == ssVertical || ScrollBars == ssBoth;
    // The bar is hidden when all rows fit on one page or when ScrollBars asks for no vertical bar.
    // The list is then shown from row 0. max(0, rows - 1) keeps the bar's maximum from going
    // negative when the list is empty.
    if (rowsPerPage_ >= rows || !wanted) {
        vertBar_->SetVisible(false);
        vertBar_->SetParams(0, std::max(0, rows - 1), 0, rowsPerPage_);
        if (topIndex_ != 0) {
            topIndex_ = 0;
            InvalidateItems();
        }
    } else {
        if (!vertBar_->Visible()) {
            // Shown at the right edge: the alignment puts it last among the right-aligned controls.
            vertBar_->SetVisible(true);
            vertBar_->SetLeft(Width());
            vertBar_->SetAlign(alRight);
        }
        KeepTopIndexInRange();
        vertBar_->Invalidate();
    }
    BuildRowRects();
}

void TKvExpandListBox::KeepTopIndexInRange()
{
    const int rows = items_->GetRowCount();
    const int top = ClampTopIndex(topIndex_, rows, rowsPerPage_);
    // The bar's range and position are updated even when the top index was already valid.
    vertBar_->SetParams(0, rows - 1, top, rowsPerPage_);
    if (top == topIndex_)
        return;
    topIndex_ = top;
    InvalidateItems();
}

void TKvExpandListBox::Relayout()
{
    // The order matters here. The page size must be known before TopIndexAfterRelayout can adjust
    // the top index, and both must be settled before the row rectangles are rebuilt.
    CalcRowsPerPage();
    topIndex_ = TopIndexAfterRelayout(topIndex_, items_->GetRowCount(), rowsPerPage_);
    BuildRowRects();
    items_->Changed();
    // An index of -1 makes InvalidateColumn invalidate the whole control.
    if (columnVisible_)
        InvalidateColumn(-1);
}

void TKvExpandListBox::Resize()
{
    TKvCustomcontrol::Resize();
    Relayout();
}

void TKvExpandListBox::AdjustClientRect(TRect& rect)
{
    // Shrinking the client area by one pixel on each side keeps aligned children, such as the
    // scroll bars, inside the frame. SetFrameVisible calls Realign for this reason.
    if (frameVisible_)
        rect = rect.Inflate(-1, -1);
}

void TKvExpandListBox::ScrollChanged(TObject* bar)
{
    if (bar == vertBar_)
        topIndex_ = vertBar_->Position();
    InvalidateItems();
}

// ---- operations

void TKvExpandListBox::EndUpdate(bool repaint, bool rebuildRows, bool layoutColumns, bool relayout)
{
    // LayoutColumns and Paint both do nothing while updating_ is set, so the flag is cleared
    // before any of the optional steps run.
    updating_ = false;
    if (rebuildRows)
        items_->RebuildRowItems();
    if (layoutColumns)
        LayoutColumns();
    if (relayout)
        Relayout();
    if (repaint)
        InvalidateItems();
}

void TKvExpandListBox::Clear(bool repaint)
{
    // The selection is dropped without firing OnChange.
    selectedIndex_ = -1;
    items_->Clear();
    if (repaint)
        InvalidateItems();
}

void TKvExpandListBox::DeleteChildItem(TKvListBoxItem* item)
{
    BeginUpdate();
    // Only a child item that has a main item is removed. Any other item is left alone, but the
    // rows are still rebuilt and the list repainted.
    if (auto* child = dynamic_cast<TKvExpandChildItem*>(item); child && child->MainItem())
        child->MainItem()->DeleteChild(child);
    EndUpdate(true, true, false, false);
}

TKvListBoxItem* TKvExpandListBox::GetSelected() const { return items_->GetRow(selectedIndex_); }

bool TKvExpandListBox::GetRowRect(TKvListBoxItem* item, TRect& rect) const
{
    if (!item || item->RowIndex() < 0)
        return false;
    // This maps a row index to a page slot. For example, RowIndex 12 with topIndex_ 10 gives slot
    // 2, and rows above or below the page return false.
    const int row = item->RowIndex() - topIndex_;
    if (row < 0 || row >= int(rowRects_.size()))
        return false;
    rect = rowRects_[size_t(row)];
    return true;
}

void TKvExpandListBox::InvalidateItem(TKvListBoxItem* item)
{
    TRect rect;
    // An item that is off the page, or has no row, causes the whole control to be repainted.
    if (GetRowRect(item, rect))
        InvalidateRect(rect);
    else
        Invalidate();
}

TKvListBoxItem* TKvExpandListBox::GetItemAt(const TPoint& point) const
{
    for (size_t row = 0; row < rowRects_.size(); ++row)
        if (rowRects_[row].Contains(point))
            return items_->GetRow(topIndex_ + int(row));
    return nullptr;
}

void TKvExpandListBox::SetSelectedIndex(int index)
{
    if (index == selectedIndex_)
        return;
    // Both the old and the new selected row are repainted, but only when they lie on the current
    // page.
    for (int row : {selectedIndex_, index}) {
        const int visible = row - topIndex_;
        if (row != -1 && visible >= 0 && visible < int(rowRects_.size()))
            InvalidateRect(rowRects_[size_t(visible)]);
    }
    selectedIndex_ = index;
    // OnChange fires here whenever the index changes. MouseSelect, by contrast, also requires
    // showSelected_.
    FireEvent(OnChange, this, items_->GetRow(index));
}

void TKvExpandListBox::InvalidateItems()
{
    // Without a parent nothing is invalidated.
    if (!Parent())
        return;
    // The area covers the header and the rows but leaves out both scroll bars.
    const int right = ClientWidth() - (vertBar_->Visible() ? vertBar_->Width() : 0);
    const int bottom = ClientHeight() - (horzBar_->Visible() ? horzBar_->Height() : 0);
    InvalidateRect(Rect(0, 0, right, bottom));
}

void TKvExpandListBox::InvalidateColumn(int index)
{
    // An out-of-range index, including -1, falls back to invalidating everything.
    if (index < 0 || index >= columns_->Count()) {
        Invalidate();
        return;
    }
    const int left = columns_->LeftOf(index);
    // The strip runs the full client height, so the rows under the column repaint along with its
    // header cell.
    InvalidateRect(Rect(left, 0, left + columns_->GetItem(index)->Width(), ClientHeight()));
}

void TKvExpandListBox::InvalidateFrame()
{
    if (Parent())
        TKvCustomcontrol::InvalidateFrame();
}

// ---- property writers

void TKvExpandListBox::SetColumnVisible(bool value)
{
    if (value == columnVisible_)
        return;
    columnVisible_ = value;
    // The header takes vertical space, so the page size and the row rectangles must be recomputed.
    CalcRowsPerPage();
    BuildRowRects();
    InvalidateItems();
}

void TKvExpandListBox::SetColumnHeight(int value)
{
    if (value == columnHeight_)
        return;
    BeginUpdate();
    columnHeight_ = value;
    CalcRowsPerPage();
    BuildRowRects();
    // EndUpdate is asked only to repaint. The rows are not rebuilt and the columns are not laid
    // out again here.
    EndUpdate(true, false, false, false);
}

void TKvExpandListBox::SetItemHeight(int value)
{
    if (value == itemHeight_)
        return;
    itemHeight_ = value;
    CalcRowsPerPage();
    // The page changed: the bar and TopIndex follow it (RowsChanged builds the row rectangles).
    RowsChanged();
}

void TKvExpandListBox::SetColumnColor(TColor value)
{
    columnColor_ = value;
    // There is no equality check here. Only the header strip is repainted, and only when the
    // header is shown with a positive height.
    if (columnVisible_ && columnHeight_ > 0)
        InvalidateRect(headRect_);
}

void TKvExpandListBox::SetColumnFont(const TFont& value)
{
    columnFont_ = value;
    if (columnVisible_ && columnHeight_ > 0)
        InvalidateRect(headRect_);
}

void TKvExpandListBox::SetFrameColor(TColor value)
{
    if (value == frameColor_)
        return;
    frameColor_ = value;
    InvalidateFrame();
}

void TKvExpandListBox::SetFrameVisible(bool value)
{
    if (value == frameVisible_)
        return;
    frameVisible_ = value;
    Realign();
    InvalidateFrame();
}

void TKvExpandListBox::SetBkgrndStyle(TKvViewBackStyle value)
{
    if (value == bkgrndStyle_)
        return;
    bkgrndStyle_ = value;
    InvalidateItems();
}

void TKvExpandListBox::SetMainItemLineColor(TColor value)
{
    if (value == mainItemLineColor_)
        return;
    mainItemLineColor_ = value;
    InvalidateItems();
}

void TKvExpandListBox::SetChildItemLineColor(TColor value)
{
    if (value == childItemLineColor_)
        return;
    childItemLineColor_ = value;
    InvalidateItems();
}

void TKvExpandListBox::SetSplitMainItem(bool value)
{
    if (value == splitMainItem_)
        return;
    splitMainItem_ = value;
    InvalidateItems();
}

void TKvExpandListBox::SetShowSelected(bool value)
{
    if (value == showSelected_)
        return;
    showSelected_ = value;
    // This repaints the whole control, not just the item area.
    Invalidate();
}

// ---- painting

TColor TKvExpandListBox::EdgeColor() const
{
    // With the menu skin, the edge colour is mixed from two pixels of the skin image by
    // BlendColor. Without the skin, frameColor_ is used.
    if (const TKvControlSkinManager* menu = SkinManager())
        return BlendColor(menu->GetPixel(0, 6), menu->GetPixel(1, 6), 67);
    return frameColor_;
}

void TKvExpandListBox::PaintBackground(TCanvas& canvas)
{
    const int itemTop = BitmapItemTop();
    const TRect area = Rect(0, itemTop, bitmap_.Width(), bitmap_.Height());
    if (backGround_.Empty()) {
        // The skin's client colour is used only when both the box's skin and SkinManagers exist.
        // Otherwise the fill is white.
        const TColor fill = SkinManager() && SkinManagers ? SkinManagers->GetClientColor() : clWhite;
        canvas.Brush = {fill, bsSolid};
        canvas.FillRect(area);
        return;
    }
    switch (bkgrndStyle_) {
    case VS_Fill: {
        const int w = backGround_.Width(), h = backGround_.Height();
        // Tiles are counted with an extra one in each direction so the right and bottom edges are
        // covered. For example, a width of 100 with tiles 40 wide draws at x 0, 40 and 80.
        for (int x = 0; x <= bitmap_.Width() / w; ++x)
            for (int y = 0; y <= area.Height() / h; ++y)
                canvas.Draw(x * w, itemTop + y * h, backGround_);
        break;
    }
    case VS_Stretch: canvas.StretchDraw(area, backGround_); break;
    case VS_None:
        canvas.Brush = {clWhite, bsSolid};
        // Unlike the other styles, this fills the whole bitmap, including the header area.
        canvas.FillRect(Rect(0, 0, bitmap_.Width(), bitmap_.Height()));
        break;
    }
}

void TKvExpandListBox::PaintHeader()
{
    TCanvas& canvas = bitmap_.Canvas();
    if (tab_) {
        tab_->DrawPart(canvas, Rect(0, 4, 2, tab_->GetHeight() - 1), headRect_);
    } else {
        canvas.Brush = {columnColor_, bsSolid};
        canvas.Font = columnFont_;
        canvas.FillRect(headRect_);
    }
    bool defaultDraw = true;
    // A handler that clears defaultDraw takes over the whole header. No columns and no outline are
    // drawn after it.
    FireEvent(OnAdvDrawColumn, this, &canvas, headRect_, defaultDraw);
    if (!defaultDraw)
        return;
    for (int i = 0; i < columns_->Count(); ++i)
        PaintColumn(canvas, *columns_->GetItem(i));
    canvas.Brush = {EdgeColor(), bsSolid};
    canvas.FrameRect(headRect_);
}

void TKvExpandListBox::PaintColumn(TCanvas& canvas, TKvExpandListColumn& column)
{
    const TRect r = column.ColumnRect();
    bool defaultDraw = true;
    FireEvent(OnDrawColumn, this, &canvas, &column, r, defaultDraw);
    if (!defaultDraw)
        return;
    // The tab skin highlight is drawn only for a hot column that is not pressed, and only when the
    // tab skin exists.
    if (column.Hot && !column.Pressed && tab_)
        tab_->DrawPart(canvas, Rect(5, 0, 6, tab_->GetHeight()), r);
    // The dotted separator runs down the column's right edge to the bottom of the header.
    DrawColumnSeparator(canvas, r.Right, r.Top, headRect_.Bottom, kHeaderDots);
    canvas.Brush.Style = bsClear;
    canvas.Font = columnFont_;
    TRect text = r;
    canvas.DrawText(column.Caption(), text, column.GetDrawTextFlags());
}

void TKvExpandListBox::Paint()
{
    if (updating_)
        return;
    const bool horz = horzBar_->Visible();
    const int height = ClientHeight() - (horz ? horzBar_->Height() : 0);
    // When scrolling sideways, the bitmap is made as wide as the bar's maximum plus the vertical
    // bar width (or 6), so the full scrollable width is painted. Only a client-wide slice is then
    // copied out.
    const int width = horz ? horzBar_->Max() + (vertBar_->Visible() ? vertBar_->Width() : 6) : ClientWidth();
    bitmap_.SetSize(width, std::max(0, height));
    TCanvas& canvas = bitmap_.Canvas();
    PaintBackground(canvas);
    if (columnVisible_)
        PaintHeader();
    // The loop stops at whichever comes first: the last row, the end of the page, or the last row
    // rectangle. This keeps the index into rowRects_ in range. For example, 5 rows with topIndex_
    // 0 and a page of 6 paints rows 0 to 4.
    const int last = std::min({items_->GetRowCount(), topIndex_ + rowsPerPage_, topIndex_ + int(rowRects_.size())});
    for (int i = topIndex_; i < last; ++i) {
        const TRect& row = rowRects_[size_t(i - topIndex_)];
        TKvListBoxItem* item = items_->GetRow(i);
        // Main items and child items are drawn through their own DrawItem. A row of any other type
        // is skipped.
        if (auto* main = dynamic_cast<TKvExpandListItem*>(item))
            main->DrawItem(row);
        else if (auto* child = dynamic_cast<TKvExpandChildItem*>(item))
            child->DrawItem(row);
        canvas.Brush.Color = clWhite;
    }

    TCanvas& target = Canvas();
    // Everything is drawn into bitmap_ first and copied to the screen in one step. The frame is
    // then drawn on the screen canvas, over the copy.
    if (horz) {
        const int x = horzBar_->Position();
        target.StretchBlt(Rect(0, 0, ClientWidth(), height), bitmap_.Image(), Rect(x, 0, x + ClientWidth(), height));
    } else {
        const TRect client = ClientRect();
        target.StretchBlt(client, bitmap_.Image(), client);
    }
    if (frameVisible_) {
        target.Brush = {EdgeColor(), bsSolid};
        target.FrameRect(ClientRect());
    }
}

void TKvExpandListBox::PaintSelection(TCanvas& canvas, const TRect& row)
{
    if (TKvControlSkinManager* menu = SkinManager()) {
        // There are three cases: a skinned highlight, a solid highlight fill on a plain
        // background, or a 50% blend over an image background so the image stays visible.
        menu->DrawPart(canvas, Rect(3, 18, 5, 38), row);
    } else if (backGround_.Empty()) {
        canvas.Brush = {clHighlight, bsSolid};
        canvas.FillRect(row);
    } else {
        BlendRectColor(bitmap_, row, clHighlight, 50);
    }
}

// Sub-item cells after the caption's, each running on for its column's width.
void TKvExpandListBox::PaintSubItems(TCanvas& canvas, TKvListBoxItem* item, const TRect& row, int captionEnd,
                                     bool selected)
{
    // The number of cells is capped by both the sub-items and the columns. With 2 sub-items and 4
    // columns, b runs over 1 and 2. With 5 sub-items and 3 columns, b still runs only over 1 and
    // 2.
    const int cells = std::min(item->SubItems().Count() + 1, columns_->Count());
    int left = captionEnd;
    for (int b = 1; b < cells; ++b) {
        TRect cell = Rect(left, row.Top, left + columns_->GetItem(b)->Width(), row.Bottom);
        left = cell.Right;
        bool defaultDraw = true;
        // The handler receives the zero-based sub-item index, b - 1, along with the cell, which is
        // as wide as column b.
        FireEvent(OnDrawSubItemEvent, this, &bitmap_, item, b - 1, cell, selected, defaultDraw);
        if (defaultDraw)
            canvas.DrawText(item->SubItems()[b - 1], cell, columns_->GetItem(b - 1)->GetDrawTextFlags());
    }
}

void TKvExpandListBox::DrawMain(TKvExpandListItem* item, const TRect& row)
{
    TCanvas& canvas = bitmap_.Canvas();
    const bool selected = item->RowIndex() == selectedIndex_;
    const bool split = splitMainItem_ && columns_->Count() > 0;
    if (OnDrawMainItemEvent) {
        TRect itemRect = row;
        // In split mode, the handler's rectangle is narrowed to the first column.
        if (split)
            itemRect.Right = row.Left + columns_->GetItem(0)->Width();
        bool defaultDraw = true;
        OnDrawMainItemEvent(this, &bitmap_, item, itemRect, selected, defaultDraw);
        // When the handler takes over, nothing else is drawn, not even the separator line.
        if (!defaultDraw)
            return;
    }
    canvas.Font = Font();
    if (selected && showSelected_) {
        if (SkinManager())
            canvas.Font.Color = clWhite;
        PaintSelection(canvas, row);
    }
    canvas.Brush.Style = bsClear;
    int textLeft = 2;
    if (item->GetChildCount() > 0) {
        // The 9x9 box is centred vertically. With a row height of 17, it sits 4 pixels below the
        // row's top.
        const TRect box = Bounds(row.Left + 3, row.Top + (row.Height() - kExpander) / 2, kExpander, kExpander);
        canvas.Pen = {kExpanderFrame, 1, psSolid};
        canvas.Brush = {clWhite, bsSolid};
        canvas.Rectangle(box);
        // The horizontal stroke is always drawn. The vertical stroke is added only while the item
        // is collapsed, which gives a plus for collapsed and a minus for expanded.
        canvas.MoveTo(box.Left + 2, box.Top + 4);
        canvas.LineTo(box.Left + 6, box.Top + 4);
        if (!item->Expanded()) {
            canvas.MoveTo(box.Left + 4, box.Top + 2);
            canvas.LineTo(box.Left + 4, box.Top + 6);
        }
        canvas.Brush.Style = bsClear;
        // Captions of items with children start just past the box, at row.Left + 14. Captions of
        // items without children start at x = 2.
        textLeft = box.Right + 2;
    }
    if (!split) {
        TRect text = Rect(textLeft, row.Top, row.Right, row.Bottom);
        canvas.DrawText(item->Caption(), text, CaptionFlags());
    } else {
        const int captionEnd = columns_->GetItem(0)->Width();
        TRect text = Rect(textLeft, row.Top, captionEnd, row.Bottom);
        canvas.DrawText(item->Caption(), text, columns_->GetItem(0)->GetDrawTextFlags());
        PaintSubItems(canvas, item, row, captionEnd, selected);
    }
    // The separator is drawn at row.Bottom, which is the next row's top.
    canvas.Pen = {mainItemLineColor_, 1, psSolid};
    canvas.MoveTo(row.Left, row.Bottom);
    canvas.LineTo(row.Right, row.Bottom);
}

void TKvExpandListBox::DrawChild(TKvExpandChildItem* child, const TRect& row)
{
    TCanvas& canvas = bitmap_.Canvas();
    const bool selected = child->RowIndex() == selectedIndex_;
    if (OnDrawChildItemEvent) {
        TRect itemRect = row;
        if (splitMainItem_ && columns_->Count() > 0)
            itemRect.Right = row.Left + columns_->GetItem(0)->Width();
        bool defaultDraw = true;
        OnDrawChildItemEvent(this, &bitmap_, child, itemRect, selected, defaultDraw);
        if (!defaultDraw)
            return;
    }
    if (selected && showSelected_)
        PaintSelection(canvas, row);
    const int textLeft = row.Left + kChildIndent;
    canvas.Font = childFont_;
    // With a skin, the text of a selected child turns white even when showSelected_ hides the
    // highlight.
    if (selected && SkinManager())
        canvas.Font.Color = clWhite;
    canvas.Brush.Style = bsClear;
    // Children use the column layout whenever any columns exist, whatever splitMainItem_ says.
    if (columns_->Count() > 0) {
        const int captionEnd = columns_->GetItem(0)->Width();
        TRect text = Rect(textLeft, row.Top, captionEnd, row.Bottom);
        canvas.DrawText(child->Caption(), text, columns_->GetItem(0)->GetDrawTextFlags());
        PaintSubItems(canvas, child, row, captionEnd, selected);
    } else {
        TRect text = Rect(textLeft, row.Top, row.Right, row.Bottom);
        canvas.DrawText(child->Caption(), text, CaptionFlags());
    }
    canvas.Pen = {childItemLineColor_, 1, psSolid};
    // The child separator is inset 5 pixels on the left and 1 on the right.
    canvas.MoveTo(row.Left + 5, row.Bottom);
    canvas.LineTo(row.Right - 1, row.Bottom);
}

// ---- mouse

void TKvExpandListBox::FocusSelf()
{
    if (!Focused() && CanFocus())
        SetFocus();
}

void TKvExpandListBox::RepaintColumn(int index)
{
    // Nothing is repainted when GetItem finds no column for the index.
    if (TKvExpandListColumn* column = columns_->GetItem(index))
        InvalidateRect(column->ColumnRect());
}

void TKvExpandListBox::UnhotColumn()
{
    if (TKvExpandListColumn* hot = columns_->GetItem(hotColumn_)) {
        hot->Hot = false;
        RepaintColumn(hotColumn_);
    }
    // hotColumn_ is reset even when there was no hot column.
    hotColumn_ = -1;
}

void TKvExpandListBox::ToggleUnder(const TPoint& point)
{
    TKvListBoxItem* item = GetItemAt(point);
    auto* main = dynamic_cast<TKvExpandListItem*>(item);
    // A click on a child row expands or collapses its main item, not the child.
    if (auto* child = dynamic_cast<TKvExpandChildItem*>(item))
        main = child->MainItem();
    if (main)
        main->SetExpanded(!main->Expanded());
}

void TKvExpandListBox::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    // The expander strip: the press toggles the row's main item before it selects (a double click's second press
    // toggles through DblClick instead).
    if (button == mbLeft && !(shift & ssDouble) && x <= kExpanderStrip)
        ToggleUnder(TPoint(x, y));
    if (button == mbLeft)
        buttonHeld_ = true;
    FocusSelf();
    // A press on a hot header column marks that column pressed instead of selecting a row. MouseUp
    // decides whether the press counts as a click.
    if (TKvExpandListColumn* hot = columns_->GetItem(hotColumn_)) {
        pressedColumn_ = hotColumn_;
        hot->Pressed = true;
        RepaintColumn(hotColumn_);
    } else if (items_->GetRowCount() > 0 && button == mbLeft) {
        bool changeSelected = true;
        const TPoint point(x, y);
        // The handler can clear changeSelected to keep the selection where it is.
        if (OnMouseDownInSubItem) {
            for (size_t row = 0; row < rowRects_.size(); ++row) {
                if (!rowRects_[row].Contains(point))
                    continue;
                TRect cell;
                const int sub = columns_->SubItemAt(x, rowRects_[row], cell);
                TKvListBoxItem* item =
                    items_->GetRow(std::min(topIndex_ + int(row), items_->GetRowCount() - 1));
                OnMouseDownInSubItem(this, item, sub, cell, point, changeSelected);
                break;
            }
        }
        if (changeSelected)
            MouseSelect(x, y);
    }
    TKvCustomcontrol::MouseDown(button, shift, x, y);
}

void TKvExpandListBox::MouseMove(TShiftState shift, int x, int y)
{
    TKvCustomcontrol::MouseMove(shift, x, y);
    // A split cursor left over from the header is dropped once no button is held.
    if (Cursor() == crHSplit && !buttonHeld_)
        SetCursor(crDefault);
    // While sizing_ is set, the drag keeps going to ColumnHeaderMouse even after the pointer
    // leaves the header.
    if (headRect_.Contains(TPoint(x, y)) || sizing_)
        ColumnHeaderMouse(x, y);
    else if (buttonHeld_ && CanMouseDownMove)
        MouseSelect(x, y);
    else
        UnhotColumn();
}

void TKvExpandListBox::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    // The base MouseUp can run handlers that destroy the control. The guard stops any member from
    // being touched afterwards.
    QPointer<TKvExpandListBox> guard(this);
    TKvCustomcontrol::MouseUp(button, shift, x, y);
    if (!guard)
        return;
    if (button == mbLeft)
        buttonHeld_ = false;
    TKvExpandListColumn* clicked = nullptr;
    if (TKvExpandListColumn* pressed = columns_->GetItem(pressedColumn_)) {
        pressed->Pressed = false;
        RepaintColumn(pressedColumn_);
        pressedColumn_ = -1;
        // A press counts as a click only when no column was being resized and the button is
        // released inside the pressed column.
        if (!sizing_ && pressed->ColumnRect().Contains(TPoint(x, y)))
            clicked = pressed;
    }
    sizing_ = false;
    if (clicked)
        FireEvent(OnColumnClick, this, clicked);
}

void TKvExpandListBox::MouseLeave()
{
    UnhotColumn();
    TKvCustomcontrol::MouseLeave();
}

void TKvExpandListBox::ColumnHeaderMouse(int x, int y)
{
    if (!columnVisible_)
        return;
    const TPoint point(x, y);
    // Hot tracking is frozen while the split cursor is shown, so the column being sized stays
    // fixed for the whole drag.
    if (Cursor() != crHSplit) {
        const int under = columns_->ColumnAt(point);
        if (under == -1) {
            UnhotColumn();
        } else {
            const bool wasHot = under == hotColumn_;
            if (!wasHot) {
                UnhotColumn();
                hotColumn_ = under;
                columns_->GetItem(under)->Hot = true;
            }
            if (columns_->InSizingStrip(under, point)) {
                SetCursor(crHSplit);
                sizingColumn_ = under;
                lastPoint_ = point;
            }
            if (!wasHot)
                RepaintColumn(under);
        }
    }
    TKvExpandListColumn* column = columns_->GetItem(sizingColumn_);
    if (Cursor() == crHSplit && buttonHeld_ && column) {
        sizing_ = true;
        // Each move adds the horizontal distance since the last point. For example, a width of 80
        // dragged from x 200 to 215 becomes 95. Dragging it to x 140 gives 20, which is raised to
        // 30.
        column->SetWidth(std::max(kMinSizedWidth, column->Width() + x - lastPoint_.x()));
        lastPoint_ = point;
        LayoutColumns();
        InvalidateItems();
    }
}

void TKvExpandListBox::MouseSelect(int x, int y)
{
    const int rows = items_->GetRowCount();
    if (rows == 0)
        return;
    const int old = selectedIndex_;
    const TKvRowSelection to =
        SelectRowAt(rowRects_, TPoint(x, y), rows, topIndex_, rowsPerPage_, selectedIndex_, vertBar_->Visible());
    // Scrolling is done through the bar's position, so the bar stays the one place where the top
    // index is set.
    if (to.scroll != 0)
        vertBar_->SetPosition(vertBar_->Position() + to.scroll);
    selectedIndex_ = to.selectedIndex;
    InvalidateItems();
    // OnChange fires only when selection is shown and the index actually changed.
    if (showSelected_ && selectedIndex_ != old)
        FireEvent(OnChange, this, items_->GetRow(selectedIndex_));
}

void TKvExpandListBox::DblClick()
{
    const TPoint point = ScreenToClient(GetCursorPos());
    TKvListBoxItem* item = GetItemAt(point);
    if (!item)
        return;
    // Only main items expand or collapse here. A child row does not toggle its main item, although
    // OnDblClick still fires for it.
    if (auto* main = dynamic_cast<TKvExpandListItem*>(item))
        main->SetExpanded(!main->Expanded());
    FireEvent(OnDblClick, this, item);
}

bool TKvExpandListBox::DoMouseWheel(TShiftState, int wheelDelta, const TPoint&)
{
    // The wheel is always reported as handled. In design mode it does nothing.
    if (ComponentState() & csDesigning)
        return true;
    if (!vertBar_->Visible() && (ScrollBars == ssVertical || ScrollBars == ssBoth))
        return true;
    const int rows = items_->GetRowCount();
    if (wheelDelta < 0) {
        // Scrolling down snaps the bar to its maximum when the page ends exactly at the last row.
        // For example, 20 rows with top 14 and a page of 6 does this. Otherwise it steps one row
        // while rows remain below the page.
        if (rows == topIndex_ + rowsPerPage_ && vertBar_->Visible())
            vertBar_->SetPosition(vertBar_->Max());
        else if (topIndex_ + rowsPerPage_ < rows)
            vertBar_->SetPosition(vertBar_->Position() + 1);
    } else if (topIndex_ > 0) {
        // Scrolling up steps one row while the list is not already at the top.
        vertBar_->SetPosition(vertBar_->Position() - 1);
    }
    return true;
}
