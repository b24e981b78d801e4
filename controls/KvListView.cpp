#include "KvListView.h"

#include <QPointer>
#include <algorithm>

#include "KvCommonFuncs.h"
#include "KvCommonTypes.h"

namespace {

constexpr int kMinColumnWidth = 30;   // a sized column goes no narrower
constexpr int kSizingStrip = 2;       // pixels left of a column's right edge that start sizing
constexpr int kLinkWidth = 24;        // the link strip of the check view's second column
const QString kLinkText = QStringLiteral("启动");

TColor RegistryFrameColor() { return SkinManagers ? SkinManagers->GetFrameColor() : RGB(100, 171, 202); }

} // namespace

// ---- plain functions

void DrawColumnSeparator(TCanvas& canvas, int right, int top, int bottom, TColor colour)
{
    const TBrush saved = canvas.Brush;
    TRect block = Rect(right - 2, top + 2, right, top + 4);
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
    if (itemHeight <= 0 || h <= 0)
        return 0;
    return h / itemHeight;
}

// ---- TKvListColumn

TKvListColumn::TKvListColumn(TKvListColumns* owner) : owner_(owner) {}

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
    if (control->ShowColumnSplit() && Index() < owner_->Count() - 1)
        DrawColumnSeparator(canvas, rect_.Right, rect_.Top, rect_.Bottom, RegistryFrameColor());
    canvas.Brush.Style = bsClear;
    canvas.Font = control->HeaderFont();
    TRect r = rect_;
    canvas.DrawText(caption_, r, flags);
}

void TKvListColumn::Assign(const TPersistent& source)
{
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
    std::unique_ptr<TKvListColumn> owned(column ? column : new TKvListColumn(this));
    if (index < 0 || index > Count())
        index = Count();
    TKvListColumn* result = owned.get();
    columns_.insert(columns_.begin() + index, std::move(owned));
    UpdateRects();
    return result;
}

void TKvListColumns::UpdateRects()
{
    for (auto& column : columns_)
        column->UpdateRect();
}

void TKvListColumns::Clear()
{
    while (!columns_.empty())
        columns_.pop_back();
}

TKvListColumn* TKvListColumns::Items(int index) const
{
    return index >= 0 && index < Count() ? columns_[size_t(index)].get() : nullptr;
}

int TKvListColumns::IndexOf(const TKvListColumn* column) const
{
    for (int i = 0; i < Count(); ++i)
        if (columns_[size_t(i)].get() == column)
            return i;
    return -1;
}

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
    if (other == this)
        return;
    Clear();
    for (const auto& column : other->columns_) {
        auto* copy = new TKvListColumn(this);
        copy->Assign(*column);
        Insert(copy, -1);
    }
}

// ---- TKvListItem

TKvListItem::TKvListItem(TKvListItems* owner) : owner_(owner)
{
    subItems_.OnChange = [this](TObject*) { InvalidateSubItems(-1); };
}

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
    SetCaption(other->caption_);
    ImageIndex = other->ImageIndex;
}

void TKvListItem::InvalidateItem(bool captionOnly)
{
    TKvListView* view = View();
    if (!view)
        return;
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
    if (!view || view->Columns().Count() < 2)
        return;
    const int row = index_ - view->TopIndex();
    if (row < 0 || row >= int(view->RowRects().size()))
        return;
    TRect r = view->RowRects()[size_t(row)];
    const TKvListColumns& columns = view->Columns();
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
    const bool selected = index_ == view->ItemIndex() && view->ShowSelection();
    if (selected) {
        canvas.Font = view->SelectFont();
    } else {
        canvas.Font = view->Font();
        canvas.Brush.Color = view->OddColor();
    }
    const TColor fontColor = canvas.Font.Color;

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
    canvas.Font.Color = fontColor;
    PaintSubItems(canvas, r);
    canvas.Font.Color = fontColor;
}

// The caption over the whole row (no columns).
void TKvListItem::PaintCaption(TCanvas& canvas, const TRect& row)
{
    TKvListView* view = View();
    bool defaultDraw = true;
    FireEvent(view->OnDrawItem, view, this, row, defaultDraw);
    if (!defaultDraw)
        return;
    TImageList* images = view->ImageList();
    TRect text = row;
    if (ImageIndex != -1 && images) {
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
    canvas.DrawText(caption_, text, ItemTextFlags(SubItemAlignment));
}

// The caption in column 0's cell.
void TKvListItem::PaintCaptionInCell(TCanvas& canvas, const TRect& row)
{
    TKvListView* view = View();
    const TRect& column = view->Columns().Items(0)->ColumnRect();
    const TRect cell = Rect(column.Left, row.Top, column.Right - 1, row.Bottom);
    bool defaultDraw = true;
    FireEvent(view->OnDrawItem, view, this, cell, defaultDraw);
    if (!defaultDraw)
        return;
    TImageList* images = view->ImageList();
    const bool withImage = ImageIndex != -1 && images;
    const int imageWidth = withImage ? images->Width() : 0;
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
    owned->owner_ = this;
    if (AddLinkText)
        owned->subItems_.Add(kLinkText);
    if (index < 0 || index > Count())
        index = Count();
    TKvListItem* result = owned.get();
    items_.insert(items_.begin() + index, std::move(owned));
    for (int i = index; i < Count(); ++i)
        items_[size_t(i)]->index_ = i;
    Changed();
    return result;
}

void TKvListItems::Clear()
{
    while (!items_.empty())
        items_.pop_back();
}

TKvListItem* TKvListItems::Items(int index) const
{
    return index >= 0 && index < Count() ? items_[size_t(index)].get() : nullptr;
}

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
    if (other == this)
        return;
    Clear();
    for (const auto& item : other->items_) {
        auto* copy = new TKvListItem(this);
        copy->Assign(*item);
        Insert(copy, -1);
    }
}

// ---- TKvHeadHasControl

TKvHeadHasControl::TKvHeadHasControl(TComponent* owner)
    : TKvCustomcontrol(owner), columns_(std::make_unique<TKvListColumns>(this))
{
    RequestSkin(QStringLiteral("TabControl"));
    SetColor(15592941);
    DoubleBuffered = true;
    bitmap_.SetPixelFormat(pf32bit);
}

TKvHeadHasControl::~TKvHeadHasControl()
{
    BeginDestruction();
    columns_.reset();
}

void TKvHeadHasControl::SetShowColumnSplit(bool value) { showColumnSplit_ = value; }

void TKvHeadHasControl::InvalidateColumn(const TKvListColumn& column) { InvalidateRect(column.ColumnRect()); }

void TKvHeadHasControl::PaintHeader()
{
    TCanvas& canvas = bitmap_.Canvas();
    if (TKvControlSkinManager* tab = SkinManager()) {
        tab->DrawPart(canvas, Rect(0, 4, 2, tab->GetHeight() - 1), headRect_);
    } else {
        canvas.Brush = {HeaderColor(), bsSolid};
        canvas.Font = HeaderFont();
        canvas.FillRect(headRect_);
    }
    for (int i = 0; i < columns_->Count(); ++i)
        columns_->Items(i)->Paint();
}

void TKvHeadHasControl::Paint()
{
    bitmap_.SetSize(ClientWidth(), ClientHeight());
    TCanvas& canvas = bitmap_.Canvas();
    canvas.Brush = {Color(), bsSolid};
    canvas.FillRect(Rect(0, 0, bitmap_.Width(), bitmap_.Height()));
    PaintHeader();
    const TRect client = ClientRect();
    Canvas().StretchBlt(client, bitmap_.Image(), client);
}

void TKvHeadHasControl::Resize()
{
    columns_->UpdateRects();
    TKvCustomcontrol::Resize();
}

// ---- TKvListView

TKvListView::TKvListView(TComponent* owner) : TKvHeadHasControl(owner), items_(std::make_unique<TKvListItems>(this))
{
    menu_ = SkinManagers ? SkinManagers->GetSkinManager(QStringLiteral("Menu")) : nullptr;
    SetColor(clWhite);
    selectFont_ = Font();
    columnFont_ = Font();
    SetControlStyle((ControlStyle() & ~(csAcceptsControls | csSetCaption)) | csOpaque);
    setAttribute(Qt::WA_OpaquePaintEvent); // the view paints all of itself
    vertBar_ = new TKvLessScrollBar(this);
    vertBar_->SetKind(sbVertical);
    vertBar_->SetWidth(16);
    vertBar_->SetVisible(false);
    vertBar_->SetAlign(alRight);
    vertBar_->SetParent(this);
    vertBar_->OnChange = [this](TObject* bar) { ScrollChanged(bar); };
    horzBar_ = new TKvLessScrollBar(this);
    horzBar_->SetHeight(16);
    horzBar_->SetVisible(false);
    horzBar_->SetAlign(alBottom);
    horzBar_->SetParent(this);
    horzBar_->OnChange = [this](TObject* bar) { ScrollChanged(bar); };
    SetBounds(Left(), Top(), 100, 120);
    SetItemHeight(17);
}

TKvListView::~TKvListView()
{
    BeginDestruction();
    items_.reset();
}

// ---- geometry and bars

int TKvListView::ScrollX() const { return horzBar_->Visible() ? horzBar_->Position() : 0; }

void TKvListView::RecalcRowsPerPage()
{
    if (viewStyle_ == KvVs_Report)
        rowsPerPage_ = ListRowsPerPage(Height(), columnVisible_, columnHeight_, itemHeight_);
    else
        rowsPerPage_ = ListRowsPerPage(Height(), false, 0, itemHeight_);
}

void TKvListView::BuildRowRects()
{
    if (updateCount_ > 0)
        return;
    int y = 0;
    if (columnVisible_) {
        headRect_ = Rect(0, 0, Width(), columnHeight_);
        y = columnHeight_;
    }
    const int right = vertBar_->Visible() ? Width() - vertBar_->Width() - 1 : Width() - 1;
    rowRects_.clear();
    for (int i = 0; i < rowsPerPage_; ++i, y += itemHeight_)
        rowRects_.push_back(Rect(0, y, right, y + itemHeight_));
}

void TKvListView::UpdateVertScrollBar()
{
    const int count = items_->Count();
    const bool wanted = scrollBars_ == ssVertical || scrollBars_ == ssBoth;
    if (rowsPerPage_ >= count || !wanted) {
        vertBar_->SetVisible(false);
        BuildRowRects();
    } else {
        vertBar_->SetVisible(true);
        vertBar_->SetLeft(Width());
        vertBar_->SetAlign(alRight);
        BuildRowRects();
        vertBar_->SetParams(0, count - 1, vertBar_->Position(), rowsPerPage_);
        vertBar_->Invalidate();
    }
    KeepTopIndexInRange();
}

void TKvListView::KeepTopIndexInRange()
{
    const int count = items_->Count();
    const int top = std::clamp(topIndex_, 0, std::max(0, count - rowsPerPage_));
    vertBar_->SetParams(0, std::max(0, count - 1), top, rowsPerPage_);
    if (top == topIndex_)
        return;
    topIndex_ = top;
    InvalidateItems();
}

void TKvListView::UpdateHorzScrollBar()
{
    const int total = Columns().TotalWidth();
    const int available = vertBar_->Visible() ? Width() - vertBar_->Width() : Width();
    if (available - 5 >= total || !(scrollBars_ == ssBoth || scrollBars_ == ssHorizontal)) {
        horzBar_->SetVisible(false);
        return;
    }
    horzBar_->SetVisible(true);
    horzBar_->SetParams(0, total, horzBar_->Position(), available - 5);
    horzBar_->Invalidate();
    headRect_.Right = total + vertBar_->Width();
}

void TKvListView::ItemsChanged()
{
    UpdateVertScrollBar();
    if (items_->Count() == 0)
        SetItemIndex(-1);
    UpdateHorzScrollBar();
}

void TKvListView::ScrollChanged(TObject* bar)
{
    if (bar == vertBar_)
        topIndex_ = vertBar_->Position();
    InvalidateItems();
}

void TKvListView::InvalidateItems()
{
    if (vertBar_->Visible())
        InvalidateRect(Rect(0, 0, Width() - vertBar_->Width(), Height()));
    else
        Invalidate();
}

void TKvListView::InvalidateFrameStrips()
{
    const int cw = ClientWidth(), ch = ClientHeight();
    InvalidateRect(Rect(0, 0, 4, ch));
    InvalidateRect(Rect(4, ch - 3, cw - 1, ch));
    InvalidateRect(Rect(4, 0, cw, 4));
    InvalidateRect(Rect(cw - 2, 4, cw, ch));
}

void TKvListView::AdjustClientRect(TRect& rect)
{
    if (showFrame_)
        rect = rect.Inflate(-1, -1);
}

// ---- selection

void TKvListView::EndUpdate()
{
    if (updateCount_ > 0 && --updateCount_ == 0)
        InvalidateItems();
}

TKvListItem* TKvListView::GetSelected() const { return items_->Items(itemIndex_); }

void TKvListView::SetSelected(TKvListItem* item) { SetItemIndex(item ? item->Index() : -1); }

int TKvListView::GetItemIndexAt(const TPoint& point) const
{
    for (size_t row = 0; row < rowRects_.size(); ++row)
        if (rowRects_[row].Contains(point)) {
            const int index = topIndex_ + int(row);
            return index < items_->Count() ? index : -1;
        }
    return -1;
}

void TKvListView::SetItemIndex(int index)
{
    if (index == itemIndex_)
        return;
    itemIndex_ = index;
    if (index > topIndex_ + rowsPerPage_ - 1)
        vertBar_->SetPosition(index - rowsPerPage_ + 1);
    if (!showSelection_)
        return;
    InvalidateItems();
    FireEvent(OnChange, this, itemIndex_);
}

// ---- painting

TColor TKvListView::SkinFrameColor() const
{
    return useSkin_ && menu_ ? RegistryFrameColor() : frameColor_;
}

void TKvListView::Paint()
{
    if (updateCount_ > 0)
        return;
    const int width = horzBar_->Visible()
                          ? 2 * horzBar_->Max() + (vertBar_->Visible() ? vertBar_->Width() : 6)
                          : ClientWidth();
    bitmap_.SetSize(width, ClientHeight());
    TCanvas& canvas = bitmap_.Canvas();
    const TColor background = useSkin_ && SkinManagers ? SkinManagers->GetClientColor() : Color();
    canvas.Brush = {background, bsSolid};
    canvas.FillRect(Rect(0, 0, bitmap_.Width(), bitmap_.Height()));
    if (columnVisible_)
        PaintHeader();
    const int last = std::min(items_->Count(), topIndex_ + rowsPerPage_);
    for (int i = topIndex_; i < last; ++i)
        items_->Items(i)->Paint();

    TCanvas& target = Canvas();
    const int x = ScrollX();
    target.StretchBlt(Rect(0, 0, ClientWidth(), ClientHeight()), bitmap_.Image(),
                      Rect(x, 0, x + ClientWidth(), ClientHeight()));
    if (showFrame_) {
        target.Brush = {SkinFrameColor(), bsSolid};
        target.FrameRect(Rect(0, 0, Width(), Height()));
    }
}

// ---- properties

void TKvListView::SetItemHeight(int value)
{
    if (value == itemHeight_ || viewStyle_ != KvVs_Report)
        return;
    if (imageList_ && value < imageList_->Height())
        value = imageList_->Height();
    itemHeight_ = value;
    const int before = rowsPerPage_;
    RecalcRowsPerPage();
    if (rowsPerPage_ == before) {
        BuildRowRects();
    } else {
        UpdateVertScrollBar();
        BuildRowRects();
        if (items_->Count() == 0)
            SetItemIndex(-1);
    }
    Invalidate();
}

void TKvListView::SetScrollBars(TScrollStyle value)
{
    if (value == scrollBars_)
        return;
    scrollBars_ = value;
    UpdateVertScrollBar();
    BuildRowRects();
    if (items_->Count() == 0)
        SetItemIndex(-1);
}

void TKvListView::SetColumnVisible(bool value)
{
    if (value == columnVisible_)
        return;
    columnVisible_ = value;
    RecalcRowsPerPage();
    BuildRowRects();
    InvalidateItems();
}

void TKvListView::SetColumnHeight(int value)
{
    if (value == columnHeight_)
        return;
    columnHeight_ = value;
    RecalcRowsPerPage();
    BuildRowRects();
}

void TKvListView::SetViewStyle(TKvViewStyle value)
{
    if (value == viewStyle_)
        return;
    viewStyle_ = value;
    columnVisible_ = value == KvVs_Report;
    RecalcRowsPerPage();
    if (value == KvVs_Report)
        BuildRowRects();
    InvalidateItems();
}

void TKvListView::SetImageList(TImageList* value)
{
    imageList_ = value;
    if (value && value->Height() > itemHeight_)
        SetItemHeight(value->Height());
}

void TKvListView::SetListItems(const TKvListItems& value) { items_->Assign(value); }

void TKvListView::SetColumnColor(TColor value)
{
    if (value == columnColor_)
        return;
    columnColor_ = value;
    if (columnVisible_ && columnHeight_ > 0)
        InvalidateRect(headRect_);
}

void TKvListView::SetColumnFont(const TFont& font)
{
    columnFont_ = font;
    if (columnVisible_ && columnHeight_ > 0)
        InvalidateRect(headRect_);
}

void TKvListView::SetShowFrame(bool value)
{
    if (value == showFrame_)
        return;
    showFrame_ = value;
    // Each shown bar goes and comes back, so that it lines up inside the new client rectangle.
    for (TKvLessScrollBar* bar : {vertBar_, horzBar_})
        if (bar->Visible()) {
            bar->SetVisible(false);
            bar->SetVisible(true);
        }
    Realign();
    InvalidateFrameStrips();
}

void TKvListView::SetFrameColor(TColor value)
{
    if (value == frameColor_)
        return;
    frameColor_ = value;
    InvalidateFrameStrips();
}

void TKvListView::SetOddColor(TColor value)
{
    if (value == oddColor_)
        return;
    oddColor_ = value;
    if (showOddColor_)
        InvalidateItems();
}

void TKvListView::SetShowOddColor(bool value)
{
    if (value == showOddColor_)
        return;
    showOddColor_ = value;
    InvalidateItems();
}

void TKvListView::SetSelectedColorStart(TColor value)
{
    if (value == selectedColorStart_)
        return;
    selectedColorStart_ = value;
    Invalidate();
}

void TKvListView::SetSelectedColorEnd(TColor value)
{
    if (value == selectedColorEnd_)
        return;
    selectedColorEnd_ = value;
    Invalidate();
}

void TKvListView::SetSelectFont(const TFont& font)
{
    selectFont_ = font;
    if (!showSelection_)
        return;
    const int row = itemIndex_ - topIndex_;
    if (itemIndex_ >= 0 && row >= 0 && row < int(rowRects_.size()))
        InvalidateRect(rowRects_[size_t(row)].Offset(-ScrollX(), 0));
}

void TKvListView::SetUseSkin(bool value)
{
    if (value == useSkin_)
        return;
    useSkin_ = value;
    if (!value)
        menu_ = nullptr; // borrowed only: there is no client entry to leave
    Invalidate();
}

void TKvListView::SetShowColumnSplit(bool value) { TKvHeadHasControl::SetShowColumnSplit(value); }

// ---- messages

void TKvListView::WndProc(TMessage& message)
{
    if (message.Msg == CN_KEYDOWN && NavigationKey(static_cast<unsigned short>(message.WParam))) {
        message.Result = 1;
        return;
    }
    TKvHeadHasControl::WndProc(message);
}

void TKvListView::FontChanged()
{
    TKvHeadHasControl::FontChanged();
    InvalidateItems();
}

void TKvListView::SkinChanged()
{
    if (useSkin_)
        Invalidate();
    else
        InvalidateFrameStrips();
}

void TKvListView::Resize()
{
    TKvHeadHasControl::Resize();
    if (Height() == layoutHeight_) {
        if (columnVisible_)
            headRect_ = Rect(0, 0, Width(), columnHeight_);
        if (columnVisible_ || RelayColumnsWithoutHeader())
            Columns().UpdateRects();
        if (horzBar_->Visible())
            UpdateHorzScrollBar();
    } else {
        RecalcRowsPerPage();
        const int count = items_->Count();
        if (rowsPerPage_ < count && count < rowsPerPage_ + topIndex_)
            --topIndex_;
        else if (rowsPerPage_ >= count)
            topIndex_ = 0;
        items_->Changed();
        layoutHeight_ = Height();
    }
    InvalidateItems();
}

// ---- keys and wheel

bool TKvListView::NavigationKey(unsigned short key)
{
    const int count = items_->Count();
    const bool scrollable = vertBar_->Visible();
    const bool stepScrolls = scrollable || scrollBars_ == ssNone || scrollBars_ == ssHorizontal;
    switch (key) {
    case VK_PRIOR:
        if (count == 0)
            return true;
        if (scrollable)
            vertBar_->SetPosition(topIndex_ - rowsPerPage_ < 0 ? 0 : vertBar_->Position() - vertBar_->PageSize());
        SetItemIndex(topIndex_);
        return true;
    case VK_NEXT:
        if (count == 0)
            return true;
        if (scrollable)
            vertBar_->SetPosition(count < 2 * rowsPerPage_ + topIndex_ ? vertBar_->Max()
                                                                      : vertBar_->Position() + vertBar_->PageSize());
        SetItemIndex(topIndex_);
        return true;
    case VK_END:
        if (count == 0)
            return true;
        if (scrollable)
            vertBar_->SetPosition(vertBar_->Max());
        SetItemIndex(count - 1);
        return true;
    case VK_HOME:
        if (count == 0)
            return true;
        if (scrollable)
            vertBar_->SetPosition(0);
        SetItemIndex(0);
        return true;
    case VK_UP:
        if (itemIndex_ <= 0)
            return true;
        if (stepScrolls && itemIndex_ == topIndex_ && topIndex_ > 0)
            vertBar_->SetPosition(vertBar_->Position() - 1);
        SetItemIndex(itemIndex_ - 1);
        return true;
    case VK_DOWN:
        if (itemIndex_ >= count - 1)
            return true;
        if (stepScrolls && itemIndex_ >= topIndex_ + rowsPerPage_ - 1)
            vertBar_->SetPosition(vertBar_->Position() + 1);
        SetItemIndex(itemIndex_ + 1);
        return true;
    default: return false;
    }
}

bool TKvListView::DoMouseWheel(TShiftState, int wheelDelta, const TPoint&)
{
    if (ComponentState() & csDesigning)
        return true;
    if (!vertBar_->Visible() && (scrollBars_ == ssVertical || scrollBars_ == ssBoth))
        return true;
    const int count = items_->Count();
    if (wheelDelta < 0) {
        if (count == topIndex_ + rowsPerPage_ && vertBar_->Visible())
            vertBar_->SetPosition(vertBar_->Max());
        else if (topIndex_ + rowsPerPage_ < count)
            vertBar_->SetPosition(vertBar_->Position() + 1);
    } else if (topIndex_ > 0) {
        vertBar_->SetPosition(vertBar_->Position() - 1);
    }
    InvalidateItems();
    return true;
}

// ---- mouse

void TKvListView::FocusSelf()
{
    if (!Focused() && CanFocus())
        SetFocus();
}

void TKvListView::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    if (button == mbLeft && items_->Count() > 0) {
        FocusSelf();
        buttonHeld_ = true;
        MouseSelect(x, y);
    }
    TKvHeadHasControl::MouseDown(button, shift, x, y);
}

void TKvListView::MouseMove(TShiftState shift, int x, int y)
{
    TKvHeadHasControl::MouseMove(shift, x, y);
    if (Cursor() == crHSplit && !buttonHeld_)
        SetCursor(crDefault);
    if (headRect_.Contains(TPoint(x, y))) {
        ColumnSizing(x, y);
    } else if (buttonHeld_ && CanMouseDownMove) {
        dragging_ = true;
        MouseSelect(x, y);
    }
}

void TKvListView::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    TKvHeadHasControl::MouseUp(button, shift, x, y);
    if (button == mbLeft)
        buttonHeld_ = false;
    dragging_ = false;
    SetCursor(crDefault);
}

void TKvListView::MouseSelect(int x, int y)
{
    const int count = items_->Count();
    if (count == 0 || rowRects_.empty())
        return;
    const int old = itemIndex_;
    const int lastRow = std::min(rowsPerPage_, count) - 1;
    const TRect& last = rowRects_[size_t(std::max(0, lastRow))];
    if (y >= last.Bottom) {
        if (vertBar_->Visible()) {
            vertBar_->SetPosition(vertBar_->Position() + 1);
            itemIndex_ = topIndex_ + rowsPerPage_ - 1;
        }
        FocusSelf();
        InvalidateItems();
    } else if (y < rowRects_.front().Top) {
        if (vertBar_->Visible())
            vertBar_->SetPosition(vertBar_->Position() - 1);
        if (itemIndex_ > 0)
            --itemIndex_;
        FocusSelf();
        InvalidateItems();
    } else {
        for (size_t row = 0; row < rowRects_.size(); ++row)
            if (rowRects_[row].Contains(TPoint(x, y))) {
                itemIndex_ = topIndex_ + int(row);
                break;
            }
        FocusSelf();
        InvalidateItems();
    }
    itemIndex_ = std::min(itemIndex_, count - 1);
    if (showSelection_ && itemIndex_ != old)
        FireEvent(OnChange, this, itemIndex_);
}

void TKvListView::ColumnSizing(int x, int y)
{
    if (!columnVisible_)
        return;
    const TPoint point(x, y);
    if (Cursor() != crHSplit) {
        const int p = ScrollX();
        for (int i = 0; i < Columns().Count(); ++i) {
            const TRect& r = Columns().Items(i)->ColumnRect();
            if (Rect(r.Right - p - kSizingStrip, r.Top, r.Right - p, r.Bottom).Contains(point)) {
                SetCursor(crHSplit);
                sizingColumn_ = i;
                lastX_ = x;
                break;
            }
        }
    }
    TKvListColumn* sizing = Columns().Items(sizingColumn_);
    if (Cursor() == crHSplit && buttonHeld_ && sizing) {
        sizing->SetWidth(std::max(kMinColumnWidth, sizing->Width() + x - lastX_));
        lastX_ = x;
        Columns().UpdateRects();
        InvalidateItems();
    }
}

void TKvListView::Click()
{
    TKvHeadHasControl::Click();
    FocusSelf();
    FireEvent(OnClick, this, itemIndex_);
}

void TKvListView::DblClick()
{
    TKvHeadHasControl::DblClick();
    if (GetItemIndexAt(ScreenToClient(GetCursorPos())) != -1)
        FireEvent(OnDblClick, this, itemIndex_);
}

// ---- TKvGameCheckView

TKvGameCheckView::TKvGameCheckView(TComponent* owner) : TKvListView(owner)
{
    // Its links are never switched on: the drawer leaves the link cell empty.
    OnDrawSubItem = [](TObject*, TKvListItem*, TRect, int, bool& defaultDraw) { defaultDraw = false; };
    ListItems().AddLinkText = true;
    SetShowSelection(false);
    Columns().Add();
    Columns().Add();
    SetScrollBars(ssVertical);
    SetItemHeightField(21);
}

TKvListItem* TKvGameCheckView::LinkHitTest(const TPoint& point)
{
    TKvListColumn* linkColumn = Columns().Items(1);
    if (!linkColumn)
        return nullptr;
    const int left = linkColumn->ColumnRect().Left;
    for (size_t row = 0; row < RowRects().size(); ++row) {
        const TRect& r = RowRects()[row];
        const TRect strip = Rect(left, r.Top, left + kLinkWidth, r.Bottom);
        TKvListItem* item = ListItems().Items(TopIndex() + int(row));
        if (!item || !strip.Contains(point))
            continue;
        SetItemIndex(item->Index()); // quietly: the view shows no selection
        InvalidateRect(strip);
        SetCursor(crKvHand);
        return item;
    }
    return nullptr;
}

void TKvGameCheckView::ScrollChanged(TObject* bar)
{
    TKvListView::ScrollChanged(bar);
    const TPoint p = ScreenToClient(GetCursorPos());
    MouseMove(0, p.x(), p.y());
}

void TKvGameCheckView::Resize()
{
    if (TKvListColumn* first = Columns().Items(0))
        first->SetWidth(ClientWidth() - 30 - (VertScrollBar()->Visible() ? VertScrollBar()->Width() : 0));
    TKvListView::Resize();
}

void TKvGameCheckView::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    QPointer<TKvGameCheckView> guard(this);
    TKvListView::MouseDown(button, shift, x, y);
    if (guard)
        LinkHitTest(TPoint(x, y));
}
