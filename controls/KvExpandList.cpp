/*
 * Keeps the expandable list box's data apart from its painting: plain functions decide rows per
 * page, the top row and where a click puts the selection; the item classes own main items and
 * their children; the column classes lay out and hit-test the header. TKvExpandListItems owns each
 * main item, which owns its children, while rows_ is a flat list of borrowed pointers that
 * RebuildRowItems fills with every main item followed, when expanded, by its children, writing
 * each rowIndex_ and leaving -1 on items not shown. Edits call Changed, which rebuilds the rows
 * and tells the box unless it is updating; single items repaint through the box's InvalidateItem.
 */
#include "KvExpandList.h"

#include <algorithm>

namespace {

constexpr int kMinUnlockedWidth = 25; // the column that takes up the box's width changes

} // namespace

// ---- rules of rows and selection

int ExpandRowsPerPage(int height, bool columnVisible, int columnHeight, int itemHeight)
{
    // A non-positive item height or space gives 0 rows. Example: height 100, header 17 shown,
    // items 20 high give 83 / 20 = 4.
    const int h = columnVisible ? height - columnHeight : height;
    if (itemHeight <= 0 || h <= 0)
        return 0;
    return h / itemHeight;
}

int TopIndexAfterRelayout(int topIndex, int rowCount, int rowsPerPage)
{
    // Steps back at most one row: 10 rows, 4 per page and top 7 would run past the last row, so
    // top becomes 6.
    if (rowsPerPage >= rowCount)
        return 0;
    if (rowCount < rowsPerPage + topIndex)
        return topIndex - 1;
    return topIndex;
}

int ClampTopIndex(int topIndex, int rowCount, int rowsPerPage)
{
    // The upper bound is the top of the last full page, never below 0: 10 rows at 4 per page allow
    // 0 to 6; with 3 rows every top gives 0.
    return std::clamp(topIndex, 0, std::max(0, rowCount - rowsPerPage));
}

TKvRowSelection SelectRowAt(const std::vector<TRect>& rowRects, const TPoint& point, int rowCount, int topIndex,
                            int rowsPerPage, int selectedIndex, bool barVisible)
{
    // The selection stays as it was and nothing scrolls unless a case below changes it.
    TKvRowSelection out{selectedIndex, 0};
    if (rowCount == 0 || rowRects.empty())
        return out;
    // The last visible row's rectangle, limited to the rectangles there are: 5 per page with 3
    // rows uses index 2.
    const int lastRow = std::clamp(std::min(rowsPerPage, rowCount) - 1, 0, int(rowRects.size()) - 1);
    if (point.y() >= rowRects[size_t(lastRow)].Bottom) {
        if (barVisible) {
            // Scrolls one row unless already at the bottom: 10 rows, 4 per page, top 2 gives
            // scroll 1 and row 6; top 6 gives scroll 0 and row 9.
            const int top = ClampTopIndex(topIndex + 1, rowCount, rowsPerPage);
            out.scroll = top - topIndex;
            out.selectedIndex = top + rowsPerPage - 1;
        } else {
            out.selectedIndex = -1;
        }
    } else if (point.y() < rowRects.front().Top) {
        // Above the rows the selection moves up one unless it is 0 or none.
        if (barVisible && topIndex > 0)
            out.scroll = -1;
        if (out.selectedIndex > 0)
            --out.selectedIndex;
    } else {
        // The first rectangle holding the point wins; a point between rectangles keeps the
        // selection.
        for (size_t row = 0; row < rowRects.size(); ++row)
            if (rowRects[row].Contains(point)) {
                out.selectedIndex = topIndex + int(row);
                break;
            }
    }
    // A selection past the rows falls back to the last row; -1 stays -1.
    out.selectedIndex = std::min(out.selectedIndex, rowCount - 1);
    return out;
}

// ---- TKvListBoxItem

TKvListBoxItem::TKvListBoxItem()
{
    // Any sub-item change repaints the item through its box.
    subItems_.OnChange = [this](TObject*) { UpdateItem(); };
}

void TKvListBoxItem::Assign(const TPersistent& source)
{
    const auto* other = dynamic_cast<const TKvListBoxItem*>(&source);
    if (!other) {
        TPersistent::Assign(source);
        return;
    }
    // Data copies the pointer, not what it points to; the caption goes through SetCaption so a
    // change repaints.
    Data = other->Data;
    subItems_.Assign(other->subItems_);
    SetCaption(other->caption_);
}

// ---- TKvExpandListItem

TKvExpandListItem::TKvExpandListItem(TKvExpandListItems* owner) : owner_(owner) {}

TKvExpandListItem::~TKvExpandListItem() { FreeLastFirst(children_); }

TKvExpandListBox* TKvExpandListItem::Box() const { return owner_ ? owner_->Box() : nullptr; }

void TKvExpandListItem::SetCaption(const QString& value)
{
    if (value == caption_)
        return;
    caption_ = value;
    UpdateItem();
}

bool TKvExpandListItem::IsSelected() const
{
    const TKvExpandListBox* box = Box();
    // rowIndex_ -1 marks an item not in the rows, so it is never selected, even while the
    // selection is -1 too.
    return box && rowIndex_ != -1 && rowIndex_ == box->SelectedIndex();
}

void TKvExpandListItem::UpdateItem()
{
    TKvExpandListBox* box = Box();
    // Nothing repaints while the box is updating.
    if (box && !box->Updating())
        box->InvalidateItem(this);
}

void TKvExpandListItem::SetExpanded(bool value)
{
    // A childless item is forced collapsed, even if it was expanded before its children went.
    if (children_.empty()) {
        expanded_ = false;
        return;
    }
    if (value == expanded_)
        return;
    expanded_ = value;
    // The rows are rebuilt so the children enter or leave, then the whole box repaints.
    if (owner_)
        owner_->Changed();
    if (TKvExpandListBox* box = Box())
        box->Invalidate();
}

TKvExpandChildItem* TKvExpandListItem::InsertChild(TKvExpandChildItem* child, int index)
{
    // The child is owned here from now on and its main item reset to this one; the list rebuilds
    // even while this item is collapsed.
    std::unique_ptr<TKvExpandChildItem> owned(child ? child : new TKvExpandChildItem(this));
    owned->mainItem_ = this;
    TKvExpandChildItem* result = owned.get();
    InsertOwned(children_, std::move(owned), index);
    if (owner_)
        owner_->Changed();
    return result;
}

TKvExpandChildItem* TKvExpandListItem::GetChild(int index) const { return OwnedAt(children_, index); }

int TKvExpandListItem::IndexOfChild(const TKvExpandChildItem* child) const { return OwnedIndexOf(children_, child); }

void TKvExpandListItem::ClearChildren()
{
    // Only children now in the rows are dropped, and before they are freed, so rows_ never holds a
    // freed pointer and later rows are renumbered.
    std::vector<TKvListBoxItem*> shown;
    for (const auto& child : children_)
        if (child->rowIndex_ != -1)
            shown.push_back(child.get());
    if (owner_ && !shown.empty())
        owner_->DropRows(shown);
    FreeLastFirst(children_);
}

void TKvExpandListItem::DeleteChild(TKvExpandChildItem* child)
{
    const int index = IndexOfChild(child);
    if (index < 0)
        return;
    // The row goes first while the pointer is still valid; DropRows renumbers the rest without a
    // rebuild.
    if (child->rowIndex_ != -1 && owner_)
        owner_->DropRows({child});
    children_.erase(children_.begin() + index);
}

void TKvExpandListItem::DrawItem(const TRect& rect)
{
    // Main and child items both draw through the box, so its drawing and owner-draw events apply
    // to each.
    if (TKvExpandListBox* box = Box())
        box->DrawMain(this, rect);
}

void TKvExpandListItem::DrawChildItem(const TRect& rect, TKvExpandChildItem* child)
{
    if (TKvExpandListBox* box = Box())
        box->DrawChild(child, rect);
}

// ---- TKvExpandChildItem

TKvExpandChildItem::TKvExpandChildItem(TKvExpandListItem* mainItem) : mainItem_(mainItem) {}

void TKvExpandChildItem::SetCaption(const QString& value)
{
    if (value == caption_)
        return;
    caption_ = value;
    UpdateItem();
}

bool TKvExpandChildItem::IsSelected() const
{
    const TKvExpandListBox* box = Box();
    return box && rowIndex_ != -1 && rowIndex_ == box->SelectedIndex();
}

void TKvExpandChildItem::UpdateItem()
{
    TKvExpandListBox* box = Box();
    if (box && !box->Updating())
        box->InvalidateItem(this);
}

void TKvExpandChildItem::DrawItem(const TRect& rect)
{
    // Goes through the main item's virtual DrawChildItem, so a subclass of the main item can draw
    // its children.
    if (mainItem_)
        mainItem_->DrawChildItem(rect, this);
}

// ---- TKvExpandListItems

TKvExpandListItems::TKvExpandListItems(TKvExpandListBox* box) : box_(box) {}

TKvExpandListItems::~TKvExpandListItems()
{
    // rows_ only borrows, so it is emptied before the items it points into are freed.
    rows_.clear();
    FreeLastFirst(items_);
}

TKvExpandListItem* TKvExpandListItems::Insert(TKvExpandListItem* item, int index)
{
    // As with InsertChild: the item is owned here, its owner reset, and the rows rebuilt.
    std::unique_ptr<TKvExpandListItem> owned(item ? item : new TKvExpandListItem(this));
    owned->owner_ = this;
    TKvExpandListItem* result = owned.get();
    InsertOwned(items_, std::move(owned), index);
    Changed();
    return result;
}

void TKvExpandListItems::Delete(int index)
{
    // An index outside the items is ignored.
    if (index < 0 || index >= GetCount())
        return;
    TKvExpandListItem* item = items_[size_t(index)].get();
    // The main item and every child, shown or not, leave the rows before being freed; DropRows
    // passes over those not present.
    std::vector<TKvListBoxItem*> gone{item};
    for (int i = 0; i < item->GetChildCount(); ++i)
        gone.push_back(item->GetChild(i));
    DropRows(gone);
    items_.erase(items_.begin() + index);
    if (!box_)
        return;
    // Example: deleting item 5 with 5 rows left selects row 4; deleting item 2 selects row 0.
    const int rows = GetRowCount();
    // An index past the last row selects the last row; otherwise the first row, or none without rows.
    box_->selectedIndex_ = index > rows - 1 ? rows - 1 : (rows == 0 ? -1 : 0);
    box_->InvalidateItems();
    // OnChange gets nullptr when the selection is -1.
    FireEvent(box_->OnChange, box_, GetRow(box_->selectedIndex_));
}

void TKvExpandListItems::Clear()
{
    // Items leave the rows before they are freed; the box is not told and its selection is left as
    // it was.
    for (TKvListBoxItem* row : rows_)
        row->rowIndex_ = -1;
    rows_.clear();
    FreeLastFirst(items_);
}

TKvExpandListItem* TKvExpandListItems::GetItem(int index) const { return OwnedAt(items_, index); }

TKvListBoxItem* TKvExpandListItems::GetRow(int index) const
{
    return index >= 0 && index < GetRowCount() ? rows_[size_t(index)] : nullptr;
}

void TKvExpandListItems::RebuildRowItems()
{
    // Old rows are reset first, so children of collapsed items end with -1.
    for (TKvListBoxItem* row : rows_)
        row->rowIndex_ = -1;
    rows_.clear();
    for (const auto& item : items_) {
        item->rowIndex_ = int(rows_.size());
        rows_.push_back(item.get());
        if (!item->Expanded())
            continue;
        for (int i = 0; i < item->GetChildCount(); ++i) {
            TKvExpandChildItem* child = item->GetChild(i);
            child->rowIndex_ = int(rows_.size());
            rows_.push_back(child);
        }
    }
}

void TKvExpandListItems::DropRows(const std::vector<TKvListBoxItem*>& gone)
{
    for (TKvListBoxItem* item : gone)
        item->rowIndex_ = -1;
    // The remaining rows keep their order and are renumbered from 0.
    rows_.erase(std::remove_if(rows_.begin(), rows_.end(),
                               [&gone](TKvListBoxItem* row) {
                                   return std::find(gone.begin(), gone.end(), row) != gone.end();
                               }),
                rows_.end());
    for (int i = 0; i < GetRowCount(); ++i)
        rows_[size_t(i)]->rowIndex_ = i;
}

void TKvExpandListItems::Changed()
{
    // While the box updates, the rows are left as they were.
    if (box_ && box_->Updating())
        return;
    RebuildRowItems();
    if (box_)
        box_->RowsChanged();
}

// ---- TKvExpandListColumn

unsigned TKvExpandListColumn::GetDrawTextFlags() const
{
    // Left alignment adds no flag, left being the default.
    unsigned flags = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS;
    if (alignment_ == taRightJustify)
        flags |= DT_RIGHT;
    else if (alignment_ == taCenter)
        flags |= DT_CENTER;
    return flags;
}

// Without an owner the index is -1.
int TKvExpandListColumn::GetIndex() const { return owner_ ? owner_->IndexOf(this) : -1; }

void TKvExpandListColumn::Assign(const TPersistent& source)
{
    const auto* other = dynamic_cast<const TKvExpandListColumn*>(&source);
    if (!other) {
        TPersistent::Assign(source);
        return;
    }
    // Caption, rectangle and the Hot and Pressed flags stay as they were.
    width_ = other->width_;
    alignment_ = other->alignment_;
}

// ---- TKvExpandListColumns

TKvExpandListColumns::TKvExpandListColumns(TKvExpandListBox* box) : box_(box) {}

TKvExpandListColumns::~TKvExpandListColumns() { Clear(); }

TKvExpandListColumn* TKvExpandListColumns::Add()
{
    // Each added column lays the box's columns out again.
    columns_.push_back(std::make_unique<TKvExpandListColumn>(this));
    if (box_)
        box_->LayoutColumns();
    return columns_.back().get();
}

TKvExpandListColumn* TKvExpandListColumns::GetItem(int index) const { return OwnedAt(columns_, index); }

int TKvExpandListColumns::IndexOf(const TKvExpandListColumn* column) const { return OwnedIndexOf(columns_, column); }

void TKvExpandListColumns::Clear() { FreeLastFirst(columns_); }

void TKvExpandListColumns::Assign(const TPersistent& source)
{
    const auto* other = dynamic_cast<const TKvExpandListColumns*>(&source);
    if (!other) {
        TPersistent::Assign(source);
        return;
    }
    // Self-assignment returns early, since Clear would free the columns being copied.
    if (other == this)
        return;
    Clear();
    for (const auto& column : other->columns_)
        Add()->Assign(*column);
}

void TKvExpandListColumns::Layout(int boxWidth, int unlockIndex, int columnHeight)
{
    int left = 0;
    // Example: widths 50, 100, 60, last layout at 200, now 250, column 1 unlocked: it becomes 150
    // and the rects run 0-50, 50-200, 200-260; a result of 0 would become 25. The first layout,
    // from 0, adds the whole box width to it.
    for (int i = 0; i < Count(); ++i) {
        TKvExpandListColumn& column = *columns_[size_t(i)];
        if (i == unlockIndex)
            column.width_ = std::max(kMinUnlockedWidth, column.width_ + boxWidth - layoutWidth_);
        column.rect_ = Rect(left, 0, left + column.width_, columnHeight);
        left = column.rect_.Right;
    }
    layoutWidth_ = boxWidth;
}

int TKvExpandListColumns::ColumnAt(const TPoint& point) const
{
    // Uses the rectangles from the last Layout; the first match wins.
    for (int i = 0; i < Count(); ++i)
        if (columns_[size_t(i)]->rect_.Contains(point))
            return i;
    return -1;
}

bool TKvExpandListColumns::InSizingStrip(int index, const TPoint& point) const
{
    const TKvExpandListColumn* column = GetItem(index);
    if (!column)
        return false;
    const TRect& r = column->rect_;
    // The strip runs from Right - 2 to Right over the column's full height.
    return Rect(r.Right - 2, r.Top, r.Right, r.Bottom).Contains(point);
}

int TKvExpandListColumns::SubItemAt(int x, const TRect& row, TRect& cell) const
{
    // X is measured against the row's own left edge, not the header rectangles. Example: widths 50
    // and 100, row.Left 0, x 70 give the cell 50 to 150 and sub-item 0.
    int left = row.Left;
    for (int i = 0; i < Count(); ++i) {
        const int right = left + columns_[size_t(i)]->width_;
        if (x >= left && x < right) {
            cell = Rect(left, row.Top, right, row.Bottom);
            return i - 1;
        }
        left = right;
    }
    // Right of every column the cell runs to the row's right edge, never with a negative width.
    cell = Rect(left, row.Top, std::max(left, row.Right), row.Bottom);
    return -1;
}

int TKvExpandListColumns::LeftOf(int index) const
{
    int left = 0;
    // An index past the last column gives the sum of all widths.
    for (int i = 0; i < index && i < Count(); ++i)
        left += columns_[size_t(i)]->width_;
    return left;
}
