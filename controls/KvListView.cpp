/*
 * Implements the list view's columns and items. Columns lay themselves out left to right, each
 * after the one before, and paint their captions onto the owner control's off-screen canvas. Items
 * paint their row band, caption cell and sub-item cells, and ask the view to repaint only the part
 * that changed. Each item holds its index in its list, renumbered on insert, and finds its screen
 * row by subtracting the view's TopIndex and looking in RowRects. The two collections own their
 * entries and free them last first; Assign on either empties it and rebuilds it from copies.
 */
#include "KvListView.h"

#include <algorithm>

#include "KvCommonFuncs.h"

namespace {

const QString kLinkText = QStringLiteral("启动");

// A fixed colour is used when no skin manager exists.
TColor RegistryFrameColor() { return SkinManagers ? SkinManagers->GetFrameColor() : RGB(100, 171, 202); }

// The list's entries become copies of Entries, in order: each a new entry of the list given Assign, then Insert.
template <class List, class Entry>
void CopyEntries(List& list, const TKvOwnedList<Entry>& entries)
{
    list.Clear();
    for (const auto& entry : entries) {
        // Each copy is built with the target list as owner before Assign, then handed to the list
        // by Insert. For items, Insert runs after Assign, so with AddLinkText set each copy gets
        // the link sub-item after the copied ones.
        auto copy = std::make_unique<Entry>(&list);
        copy->Assign(*entry);
        list.Insert(copy.release(), -1);
    }
}

} // namespace

// ---- plain functions

void DrawColumnSeparator(TCanvas& canvas, int right, int top, int bottom, TColor colour)
{
    const TBrush saved = canvas.Brush;
    TRect block = Rect(right - 2, top + 2, right, top + 4);
    // The loop condition is tested before each move, so the last block can end below Bottom - 2.
    // With top 0 and bottom 20, the blocks cover 5–7, 10–12 and 15–17 in Colour and 7–9, 12–14 and
    // 17–19 in white. The caller's brush is restored afterwards.
    for (int step = 0; block.Bottom < bottom - 2; ++step) {
        const bool even = step % 2 == 0;
        block = block.Offset(0, even ? 3 : 2);
        canvas.Brush = {even ? colour : clWhite, bsSolid};
        canvas.FillRect(block);
    }
    canvas.Brush = saved;
}

unsigned ColumnTextFlags(TAlignment alignment)
{
    switch (alignment) {
    case taRightJustify: return DT_SINGLELINE | DT_VCENTER | DT_RIGHT;
    case taCenter: return DT_SINGLELINE | DT_VCENTER | DT_CENTER;
    default: return DT_SINGLELINE | DT_VCENTER;
    }
}

unsigned ItemTextFlags(std::uint8_t alignment)
{
    // Any value other than 1 or 2 leaves the text on the left.
    unsigned flags = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS;
    if (alignment == 1)
        flags |= DT_RIGHT;
    else if (alignment == 2)
        flags |= DT_CENTER;
    return flags;
}

int ListRowsPerPage(int height, bool columnVisible, int columnHeight, int itemHeight)
{
    const int h = columnVisible ? height - columnHeight : height;
    // Gives 0 instead of dividing by a non-positive item height, or when the header takes the
    // whole height. For example, height 200, a shown header of 21 and item height 20 give 179 / 20
    // = 8 rows.
    if (itemHeight <= 0 || h <= 0)
        return 0;
    return h / itemHeight;
}

// ---- TKvListColumn

TKvListColumn::TKvListColumn(TKvListColumns* owner) : owner_(owner) {}

// -1 for a column that has no owner list.
int TKvListColumn::Index() const { return owner_ ? owner_->IndexOf(this) : -1; }

TCanvas* TKvListColumn::Canvas() const
{
    return owner_ && owner_->Owner() ? &owner_->Owner()->GetCanvas() : nullptr;
}

void TKvListColumn::SetWidth(int value)
{
    if (value == width_)
        return;
    width_ = value;
    UpdateRect();
    if (owner_ && owner_->Owner())
        owner_->Owner()->ColumnWidthChanged();
}

void TKvListColumn::SetCaption(const QString& value)
{
    if (value == caption_)
        return;
    caption_ = value;
    if (owner_ && owner_->Owner())
        owner_->Owner()->InvalidateColumn(*this);
}

void TKvListColumn::UpdateRect()
{
    // Left is the previous column's Right, so columns must be laid out in index order, as
    // UpdateRects does. The height is the owner's header height. For example, widths 50 and 80
    // give spans 0–50 and 50–130. owner_ is dereferenced only when index > 0, which implies an
    // owner.
    const int index = Index();
    const TKvListColumn* previous = index > 0 ? owner_->Items(index - 1) : nullptr;
    const int left = previous ? previous->rect_.Right : 0;
    const int bottom = owner_ && owner_->Owner() ? owner_->Owner()->HeaderHeight() : 0;
    rect_ = Rect(left, 0, left + width_, bottom);
}

void TKvListColumn::Paint()
{
    TKvHeadHasControl* control = owner_ ? owner_->Owner() : nullptr;
    if (!control)
        return;
    TCanvas& canvas = control->GetCanvas();
    const unsigned flags = ColumnTextFlags(Alignment);
    // A separator is drawn at every column's right edge except the last one's, and only while
    // ShowColumnSplit is set.
    if (control->ShowColumnSplit() && Index() < owner_->Count() - 1)
        DrawColumnSeparator(canvas, rect_.Right, rect_.Top, rect_.Bottom, RegistryFrameColor());
    // The caption is drawn transparently over whatever the header painted below it.
    canvas.Brush.Style = bsClear;
    canvas.Font = control->HeaderFont();
    TRect r = rect_;
    canvas.DrawText(caption_, r, flags);
}

void TKvListColumn::Assign(const TPersistent& source)
{
    // A source of another type goes to TPersistent::Assign. The owner is never copied.
    const auto* other = dynamic_cast<const TKvListColumn*>(&source);
    if (!other) {
        TPersistent::Assign(source);
        return;
    }
    width_ = other->width_;
    caption_ = other->caption_;
    rect_ = other->rect_;
    AutoSize = other->AutoSize;
}

// ---- TKvListColumns

TKvListColumns::TKvListColumns(TKvHeadHasControl* owner) : owner_(owner) {}

TKvListColumns::~TKvListColumns() { Clear(); }

TKvListColumn* TKvListColumns::Insert(TKvListColumn* column, int index)
{
    // A null argument gets a new column owned by this list. Every column is laid out again, since
    // an insert shifts the ones after it.
    std::unique_ptr<TKvListColumn> owned(column ? column : new TKvListColumn(this));
    TKvListColumn* result = owned.get();
    InsertOwned(columns_, std::move(owned), index);
    UpdateRects();
    return result;
}

void TKvListColumns::UpdateRects()
{
    for (auto& column : columns_)
        column->UpdateRect();
}

void TKvListColumns::Clear() { FreeLastFirst(columns_); }

TKvListColumn* TKvListColumns::Items(int index) const { return OwnedAt(columns_, index); }

int TKvListColumns::IndexOf(const TKvListColumn* column) const { return OwnedIndexOf(columns_, column); }

int TKvListColumns::TotalWidth() const
{
    int total = 0;
    for (const auto& column : columns_)
        total += column->Width();
    return total;
}

void TKvListColumns::Assign(const TPersistent& source)
{
    const auto* other = dynamic_cast<const TKvListColumns*>(&source);
    if (!other) {
        TPersistent::Assign(source);
        return;
    }
    // Without this check, CopyEntries would clear the source before copying from it.
    if (other == this)
        return;
    CopyEntries(*this, other->columns_);
}

// ---- TKvListItem

TKvListItem::TKvListItem(TKvListItems* owner) : owner_(owner)
{
    // Any change to the sub-items repaints all sub-item cells of this row (-1).
    subItems_.OnChange = [this](TObject*) { InvalidateSubItems(-1); };
}

// nullptr when the item has no owner list or that list has no view.
TKvListView* TKvListItem::View() const { return owner_ ? owner_->Owner() : nullptr; }

void TKvListItem::SetCaption(const QString& value)
{
    if (value == caption_)
        return;
    caption_ = value;
    InvalidateItem(true);
}

void TKvListItem::SetAlignment(std::uint8_t value)
{
    if (value == alignment_)
        return;
    alignment_ = value;
    InvalidateItem(true);
}

void TKvListItem::Assign(const TPersistent& source)
{
    const auto* other = dynamic_cast<const TKvListItem*>(&source);
    if (!other) {
        TPersistent::Assign(source);
        return;
    }
    subItems_.Assign(other->subItems_);
    SubItemAlignment = other->SubItemAlignment;
    // The caption goes through SetCaption so that its cell repaints when it differs; the other
    // fields are set without a repaint.
    SetCaption(other->caption_);
    ImageIndex = other->ImageIndex;
}

void TKvListItem::InvalidateItem(bool captionOnly)
{
    TKvListView* view = View();
    if (!view)
        return;
    // The screen row is the index minus TopIndex (e.g. index 12 with TopIndex 10 is row 2). Rows
    // above the top or past the built row rectangles are not repainted. The rectangle is shifted
    // left by the horizontal scroll.
    const int row = index_ - view->TopIndex();
    if (row < 0 || row >= int(view->RowRects().size()))
        return;
    TRect r = view->RowRects()[size_t(row)];
    if (captionOnly && view->Columns().Count() > 0)
        r.Right = view->Columns().Items(0)->ColumnRect().Right;
    view->InvalidateRect(r.Offset(-view->ScrollX(), 0));
}

void TKvListItem::InvalidateSubItems(int subIndex)
{
    TKvListView* view = View();
    // With fewer than two columns there are no sub-item cells to repaint.
    if (!view || view->Columns().Count() < 2)
        return;
    const int row = index_ - view->TopIndex();
    if (row < 0 || row >= int(view->RowRects().size()))
        return;
    TRect r = view->RowRects()[size_t(row)];
    const TKvListColumns& columns = view->Columns();
    // -1 covers everything right of column 0. Index i covers only column i + 1's cell, e.g. 0
    // gives column 1. Any other index repaints the whole row.
    if (subIndex == -1) {
        r.Left = columns.Items(0)->ColumnRect().Right;
    } else if (subIndex >= 0 && subIndex < columns.Count() - 1) {
        const TRect& cell = columns.Items(subIndex + 1)->ColumnRect();
        r.Left = cell.Left;
        r.Right = cell.Right;
    }
    view->InvalidateRect(r.Offset(-view->ScrollX(), 0));
}

void TKvListItem::Paint()
{
    TKvListView* view = View();
    if (!view)
        return;
    const int row = index_ - view->TopIndex();
    if (row < 0 || row >= int(view->RowRects().size()))
        return;
    TRect r = view->RowRects()[size_t(row)];
    TCanvas& canvas = view->GetCanvas();
    // A row is selected only when it is the view's ItemIndex and the view shows its selection.
    const bool selected = index_ == view->ItemIndex() && view->ShowSelection();
    if (selected) {
        canvas.Font = view->SelectFont();
    } else {
        canvas.Font = view->Font();
        canvas.Brush.Color = view->OddColor();
    }
    const TColor fontColor = canvas.Font.Color;

    // The band runs from the row's left to the bitmap's right edge, so a highlight reaches past
    // the last column.
    const TRect band = Rect(r.Left, r.Top, view->Bitmap().Width(), r.Bottom);
    if (selected) {
        if (view->UseSkin() && view->MenuImage()) {
            view->MenuImage()->DrawPart(canvas, Rect(3, 18, 5, 38), band);
        } else if (view->SelectedColorStart() == view->SelectedColorEnd()) {
            canvas.Brush = {view->SelectedColorStart(), bsSolid};
            canvas.FillRect(band);
        } else {
            GradientFillRect(canvas, band, gdVerticalEnd, view->SelectedColorStart(), view->SelectedColorEnd(), 1);
        }
    } else if (index_ % 2 == 1 && view->ShowOddColor()) {
        canvas.Brush = {view->OddColor(), bsSolid};
        canvas.FillRect(band);
    }
    canvas.Brush.Style = bsClear;
    r.Left += 2;
    if (view->Columns().Count() == 0)
        PaintCaption(canvas, r);
    else
        PaintCaptionInCell(canvas, r);
    // The font colour is restored after each part, so a colour set while painting the caption does
    // not carry into the sub-items.
    canvas.Font.Color = fontColor;
    PaintSubItems(canvas, r);
    canvas.Font.Color = fontColor;
}

// The caption over the whole row (no columns).
void TKvListItem::PaintCaption(TCanvas& canvas, const TRect& row)
{
    TKvListView* view = View();
    bool defaultDraw = true;
    // The handler gets the whole row and can stop default drawing by clearing defaultDraw.
    FireEvent(view->OnDrawItem, view, this, row, defaultDraw);
    if (!defaultDraw)
        return;
    TImageList* images = view->ImageList();
    TRect text = row;
    if (ImageIndex != -1 && images) {
        // With an image, d is the text width plus the image width, capped at the row width minus
        // 4. The image goes 6 pixels right of x and the text starts 2 pixels after the image. For
        // example, a 0–300 row, text width 60, image width 16 and alignment 2 give d 76, x 111,
        // image at 117 and text from 135.
        const int d = std::min(canvas.TextWidth(caption_) + images->Width(), row.Width() - 4);
        int x = row.Left + 4;
        if (alignment_ == 1)
            x = row.Right - d - 2;
        else if (alignment_ == 2)
            x = row.Left + (row.Width() - d - 2) / 2;
        images->Draw(canvas, x + 6, row.Top + (view->ItemHeight() - images->Height()) / 2, ImageIndex);
        text.Left = x + 6 + images->Width() + 2;
        canvas.DrawText(caption_, text, ItemTextFlags(0));
        return;
    }
    text.Left = row.Left + 6;
    // Without an image the caption starts 6 pixels in and is placed by SubItemAlignment, not by
    // the item's own alignment.
    canvas.DrawText(caption_, text, ItemTextFlags(SubItemAlignment));
}

// The caption in column 0's cell.
void TKvListItem::PaintCaptionInCell(TCanvas& canvas, const TRect& row)
{
    TKvListView* view = View();
    const TRect& column = view->Columns().Items(0)->ColumnRect();
    // Column 0's span, one pixel short on the right, at the row's height.
    const TRect cell = Rect(column.Left, row.Top, column.Right - 1, row.Bottom);
    bool defaultDraw = true;
    FireEvent(view->OnDrawItem, view, this, cell, defaultDraw);
    if (!defaultDraw)
        return;
    TImageList* images = view->ImageList();
    const bool withImage = ImageIndex != -1 && images;
    const int imageWidth = withImage ? images->Width() : 0;
    // Without an image, d is the plain text width, and the text starts 6 pixels after x. With an
    // image, the image sits at x and the text starts 3 pixels after it. For example, a 0–99 cell
    // with text width 40, no image and alignment 2 gives x 28 and text from 34.
    const int d = withImage ? std::min(canvas.TextWidth(caption_) + imageWidth, cell.Width() - 4)
                            : canvas.TextWidth(caption_);
    int x = cell.Left + 4;
    if (alignment_ == 1)
        x = cell.Right - d - 2;
    else if (alignment_ == 2)
        x = cell.Left + (cell.Width() - d - 2) / 2;
    TRect text = cell;
    if (withImage) {
        images->Draw(canvas, x, row.Top + (view->ItemHeight() - images->Height()) / 2, ImageIndex);
        text.Left = x + imageWidth + 3;
    } else {
        text.Left = x + 6;
    }
    canvas.DrawText(caption_, text, ItemTextFlags(0));
}

void TKvListItem::PaintSubItems(TCanvas& canvas, const TRect& row)
{
    TKvListView* view = View();
    const TKvListColumns& columns = view->Columns();
    const TColor fontColor = canvas.Font.Color;
    // Sub-item i goes into column i + 1, so only as many sub-items are painted as there are
    // columns after the first. For example, 3 sub-items with 3 columns paint 2.
    const int cells = std::min(subItems_.Count(), columns.Count() - 1);
    for (int i = 0; i < cells; ++i) {
        const TRect& column = columns.Items(i + 1)->ColumnRect();
        TRect cell = Rect(column.Left, row.Top, column.Right - 1, row.Bottom);
        bool defaultDraw = true;
        FireEvent(view->OnDrawSubItem, view, this, cell, i, defaultDraw);
        if (defaultDraw)
            canvas.DrawText(subItems_[i], cell, ItemTextFlags(SubItemAlignment));
        canvas.Font.Color = fontColor;
    }
}

// ---- TKvListItems

TKvListItems::TKvListItems(TKvListView* owner) : owner_(owner) {}

TKvListItems::~TKvListItems() { Clear(); }

TKvListItem* TKvListItems::Insert(TKvListItem* item, int index)
{
    std::unique_ptr<TKvListItem> owned(item ? item : new TKvListItem(this));
    // The owner is set even on an item that was passed in, so an item built for another list now
    // belongs to this one.
    owned->owner_ = this;
    if (AddLinkText)
        owned->subItems_.Add(kLinkText);
    TKvListItem* result = owned.get();
    index = InsertOwned(items_, std::move(owned), index);
    // Items from the insertion point on are renumbered so that each index_ matches its position.
    // For example, inserting at 2 into 5 items makes the new item 2 and moves the old 2–4 to 3–5.
    for (int i = index; i < Count(); ++i)
        items_[size_t(i)]->index_ = i;
    // Lets the view update its bars, rows and selection.
    Changed();
    return result;
}

void TKvListItems::Clear() { FreeLastFirst(items_); }

TKvListItem* TKvListItems::Items(int index) const { return OwnedAt(items_, index); }

void TKvListItems::Changed()
{
    if (owner_)
        owner_->ItemsChanged();
}

void TKvListItems::Assign(const TPersistent& source)
{
    const auto* other = dynamic_cast<const TKvListItems*>(&source);
    if (!other) {
        TPersistent::Assign(source);
        return;
    }
    // Without this check, CopyEntries would clear the source before copying from it.
    if (other == this)
        return;
    CopyEntries(*this, other->items_);
}
