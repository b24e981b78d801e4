// The list view's controls: the header base, the list view and the check view.
#include "KvListView.h"

#include <QPointer>
#include <algorithm>

#include "KvCommonFuncs.h"
#include "KvCommonTypes.h"

namespace {

// Column sizing in ColumnSizing clamps every dragged width to this value.
constexpr int kMinColumnWidth = 30; // a sized column goes no narrower
constexpr int kSizingStrip = 2;     // pixels left of a column's right edge that start sizing
constexpr int kLinkWidth = 24;      // the link strip of the check view's second column

// With no skin registry this returns a fixed colour; SkinFrameColor calls it only when useSkin_ is
// set and a menu skin was found.
TColor RegistryFrameColor() { return SkinManagers ? SkinManagers->GetFrameColor() : RGB(100, 171, 202); }

} // namespace

// ---- TKvHeadHasControl

TKvHeadHasControl::TKvHeadHasControl(TComponent* owner)
    : TKvCustomcontrol(owner), columns_(std::make_unique<TKvListColumns>(this))
{
    // PaintHeader draws the header strip from this tab-control skin, through SkinManager(),
    // whenever one is available.
    RequestSkin(QStringLiteral("TabControl"));
    SetColor(15592941);
    DoubleBuffered = true;
    // Every frame is first drawn into bitmap_ and then copied to the screen, so the bitmap needs a
    // pixel format before Paint sizes it.
    bitmap_.SetPixelFormat(pf32bit);
}

TKvHeadHasControl::~TKvHeadHasControl()
{
    // The columns are released here, after BeginDestruction, rather than later by the member's own
    // destructor.
    BeginDestruction();
    columns_.reset();
}

void TKvHeadHasControl::SetShowColumnSplit(bool value) { showColumnSplit_ = value; }

void TKvHeadHasControl::InvalidateColumn(const TKvListColumn& column) { InvalidateRect(column.ColumnRect()); }

// This draws only into bitmap_, never on screen; each Paint that calls it copies the bitmap out
// afterwards. With a skin, a skin part is drawn over headRect_; without one, headRect_ is filled
// with the header colour and font. The columns then paint themselves in index order on top.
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
    // The bitmap is resized to the client on every paint, cleared with the control colour, and the
    // header is drawn on it.
    bitmap_.SetSize(ClientWidth(), ClientHeight());
    TCanvas& canvas = bitmap_.Canvas();
    canvas.Brush = {Color(), bsSolid};
    canvas.FillRect(Rect(0, 0, bitmap_.Width(), bitmap_.Height()));
    PaintHeader();
    const TRect client = ClientRect();
    // Source and destination are the same client rectangle, so the copy is one to one and nothing
    // is scaled.
    Canvas().StretchBlt(client, bitmap_.Image(), client);
}

void TKvHeadHasControl::Resize()
{
    // Column rectangles follow the new size before the base class handles the resize.
    columns_->UpdateRects();
    TKvCustomcontrol::Resize();
}

// ---- TKvListView

TKvListView::TKvListView(TComponent* owner) : TKvHeadHasControl(owner), items_(std::make_unique<TKvListItems>(this))
{
    // menu_ is borrowed from the skin registry and is null without one; SkinFrameColor uses the
    // registry colour only while it is set.
    menu_ = SkinManagers ? SkinManagers->GetSkinManager(QStringLiteral("Menu")) : nullptr;
    SetColor(clWhite);
    selectFont_ = Font();
    columnFont_ = Font();
    // The view takes no child controls and no caption, and it is marked opaque because Paint
    // covers every pixel.
    SetControlStyle((ControlStyle() & ~(csAcceptsControls | csSetCaption)) | csOpaque);
    setAttribute(Qt::WA_OpaquePaintEvent); // the view paints all of itself
    vertBar_ = new TKvLessScrollBar(this);
    vertBar_->SetKind(sbVertical);
    vertBar_->SetWidth(16);
    vertBar_->SetVisible(false);
    vertBar_->SetAlign(alRight);
    vertBar_->SetParent(this);
    // Both bars report to ScrollChanged; only the vertical bar moves topIndex_, while the
    // horizontal offset is read at paint time through ScrollX.
    vertBar_->OnChange = [this](TObject* bar) { ScrollChanged(bar); };
    horzBar_ = new TKvLessScrollBar(this);
    horzBar_->SetHeight(16);
    horzBar_->SetVisible(false);
    horzBar_->SetAlign(alBottom);
    horzBar_->SetParent(this);
    horzBar_->OnChange = [this](TObject* bar) { ScrollChanged(bar); };
    SetBounds(Left(), Top(), 100, 120);
    // Setting the default row height lays out rowsPerPage_ and the row rectangles through
    // SetItemHeight.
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
    // Only the report style subtracts the header height; every other style spreads its rows over
    // the whole height.
    if (viewStyle_ == KvVs_Report)
        rowsPerPage_ = ListRowsPerPage(Height(), columnVisible_, columnHeight_, itemHeight_);
    else
        rowsPerPage_ = ListRowsPerPage(Height(), false, 0, itemHeight_);
}

void TKvListView::BuildRowRects()
{
    // While updates are batched (updateCount_ > 0) the row rectangles are left as they were.
    if (updateCount_ > 0)
        return;
    int y = 0;
    if (columnVisible_) {
        headRect_ = Rect(0, 0, Width(), columnHeight_);
        y = columnHeight_;
    }
    // Rows stop one pixel short of the vertical bar when it is shown. For example, a width of 200
    // with a 16-pixel bar gives row rectangles ending at x = 183.
    const int right = vertBar_->Visible() ? Width() - vertBar_->Width() - 1 : Width() - 1;
    rowRects_.clear();
    // One rectangle is built per page row, whatever the item count. Each row is stacked under the
    // header: with a 20-pixel header and 17-pixel rows, they span y 20–37, 37–54, and so on.
    for (int i = 0; i < rowsPerPage_; ++i, y += itemHeight_)
        rowRects_.push_back(Rect(0, y, right, y + itemHeight_));
}

void TKvListView::UpdateVertScrollBar()
{
    const int count = items_->Count();
    const bool wanted = scrollBars_ == ssVertical || scrollBars_ == ssBoth;
    // The bar is shown only when the items overflow one page and the scroll style asks for a
    // vertical bar.
    if (rowsPerPage_ >= count || !wanted) {
        vertBar_->SetVisible(false);
        BuildRowRects();
    } else {
        if (!vertBar_->Visible()) {
            // Shown at the right edge: the alignment puts it last among the right-aligned controls.
            vertBar_->SetVisible(true);
            vertBar_->SetLeft(Width());
            vertBar_->SetAlign(alRight);
        }
        // The row rectangles are rebuilt after the visibility change, because their right edge
        // depends on whether the bar is shown.
        BuildRowRects();
        vertBar_->SetParams(0, count - 1, vertBar_->Position(), rowsPerPage_);
        vertBar_->Invalidate();
    }
    // This runs on both branches, so topIndex_ is clamped whether or not the bar ended up visible.
    KeepTopIndexInRange();
}

void TKvListView::KeepTopIndexInRange()
{
    const int count = items_->Count();
    // The top index may not pass count − rowsPerPage_, so the last page stays full. With 50 items
    // and 10 rows, a topIndex_ of 45 becomes 40; with fewer items than rows it becomes 0.
    const int top = std::clamp(topIndex_, 0, std::max(0, count - rowsPerPage_));
    // The bar is resynchronised on every call, including when the top index did not change.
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
    // A 5-pixel slack is kept. At a width of 300 with no vertical bar and 296 pixels of columns,
    // 295 < 296, so the bar is shown.
    if (available - 5 >= total || !(scrollBars_ == ssBoth || scrollBars_ == ssHorizontal)) {
        horzBar_->SetVisible(false);
        return;
    }
    horzBar_->SetVisible(true);
    horzBar_->SetParams(0, total, horzBar_->Position(), available - 5);
    horzBar_->Invalidate();
    // The header is widened to the total column width, so scrolled-in columns still lie inside
    // headRect_.
    headRect_.Right = total + vertBar_->Width();
}

void TKvListView::ItemsChanged()
{
    // The vertical bar goes first because the room that UpdateHorzScrollBar measures depends on
    // whether it is visible.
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
    // The vertical bar's strip is left out, so it does not repaint on every row change.
    if (vertBar_->Visible())
        InvalidateRect(Rect(0, 0, Width() - vertBar_->Width(), Height()));
    else
        Invalidate();
}

void TKvListView::InvalidateFrameStrips()
{
    const int cw = ClientWidth(), ch = ClientHeight();
    // Only the four edge strips are repainted, not the whole control: 4 pixels on the left and
    // top, 3 at the bottom and 2 on the right.
    InvalidateRect(Rect(0, 0, 4, ch));
    InvalidateRect(Rect(4, ch - 3, cw - 1, ch));
    InvalidateRect(Rect(4, 0, cw, 4));
    InvalidateRect(Rect(cw - 2, 4, cw, ch));
}

void TKvListView::AdjustClientRect(TRect& rect)
{
    // A shown frame takes one pixel on each side, so bars aligned by the base class sit inside it.
    if (showFrame_)
        rect = rect.Inflate(-1, -1);
}

// ---- selection

void TKvListView::EndUpdate()
{
    // Only the call that brings the count back to zero repaints; extra calls made at zero change
    // nothing.
    if (updateCount_ > 0 && --updateCount_ == 0)
        InvalidateItems();
}

TKvListItem* TKvListView::GetSelected() const { return items_->Items(itemIndex_); }

void TKvListView::SetSelected(TKvListItem* item) { SetItemIndex(item ? item->Index() : -1); }

int TKvListView::GetItemIndexAt(const TPoint& point) const
{
    // Only the visible page is searched. A row past the last item yields −1, and so does a point
    // outside every row.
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
    // Only a move below the page scrolls, and it puts the item on the last row. With topIndex_ 0,
    // 10 rows and index 15, the bar goes to 6.
    if (index > topIndex_ + rowsPerPage_ - 1)
        vertBar_->SetPosition(index - rowsPerPage_ + 1);
    // With the selection hidden, the index changes without a repaint or OnChange; LinkHitTest
    // depends on this.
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
    // When horizontal scrolling is on, the bitmap is twice the bar's Max plus the vertical bar's
    // width (or 6), so scrolled columns have room. For example, Max 400 with a 16-pixel bar gives
    // 816.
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
    // Only items from topIndex_ up to one page are painted, and never past the item count.
    const int last = std::min(items_->Count(), topIndex_ + rowsPerPage_);
    for (int i = topIndex_; i < last; ++i)
        items_->Items(i)->Paint();

    TCanvas& target = Canvas();
    const int x = ScrollX();
    // The visible slice of the bitmap, starting at the horizontal scroll offset, is copied to the
    // client.
    target.StretchBlt(Rect(0, 0, ClientWidth(), ClientHeight()), bitmap_.Image(),
                      Rect(x, 0, x + ClientWidth(), ClientHeight()));
    // The frame is drawn straight on the control after the copy, so it does not scroll with the
    // content.
    if (showFrame_) {
        target.Brush = {SkinFrameColor(), bsSolid};
        target.FrameRect(Rect(0, 0, Width(), Height()));
    }
}

// ---- properties

void TKvListView::SetItemHeight(int value)
{
    // Row height changes are ignored outside the report style.
    if (value == itemHeight_ || viewStyle_ != KvVs_Report)
        return;
    // The image list height is a floor: icons are never clipped by a row shorter than they are.
    if (imageList_ && value < imageList_->Height())
        value = imageList_->Height();
    itemHeight_ = value;
    const int before = rowsPerPage_;
    RecalcRowsPerPage();
    // If the row count per page is unchanged, only the rectangles are rebuilt; otherwise the bar's
    // visibility and range are updated too.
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
    // Showing or hiding the bar changes the rows' right edge, so the rectangles follow.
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
    // Showing or hiding the header adds or removes its height from the rows, so the page row count
    // is recomputed.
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
    // The header is shown only in the report style, and only that style gets row rectangles
    // rebuilt here.
    columnVisible_ = value == KvVs_Report;
    RecalcRowsPerPage();
    if (value == KvVs_Report)
        BuildRowRects();
    InvalidateItems();
}

void TKvListView::SetImageList(TImageList* value)
{
    imageList_ = value;
    // A list taller than the rows raises the height; a shorter one leaves it as it is.
    if (value && value->Height() > itemHeight_)
        SetItemHeight(value->Height());
}

// The view's items become a copy of value's items through Assign; value itself is not kept.
void TKvListView::SetListItems(const TKvListItems& value) { items_->Assign(value); }

void TKvListView::SetColumnColor(TColor value)
{
    if (value == columnColor_)
        return;
    columnColor_ = value;
    // The header is repainted only when it is shown and has a height.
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
    // Realign lays the bars out inside the new client rectangle given by AdjustClientRect.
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
    // Only the selected row is repainted, and only when it lies on the visible page, shifted by
    // the horizontal scroll.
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

// This forwards to the header base; the view adds nothing of its own.
void TKvListView::SetShowColumnSplit(bool value) { TKvHeadHasControl::SetShowColumnSplit(value); }

// ---- messages

void TKvListView::WndProc(TMessage& message)
{
    // Navigation keys are consumed at CN_KEYDOWN with Result set to 1, so the base never sees
    // them. NavigationKey claims them even when the selection cannot move.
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
    // Without a skin, only the frame strips can change look, so only they are repainted.
    if (useSkin_)
        Invalidate();
    else
        InvalidateFrameStrips();
}

void TKvListView::Resize()
{
    TKvHeadHasControl::Resize();
    // A resize that keeps layoutHeight_ is a width change: the header, columns and horizontal bar
    // are laid out again, but the rows are not.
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
        // A taller page pulls the top back by one row. With 25 items, rows grown to 10 and top 16:
        // 10 < 25 and 25 < 26, so top becomes 15. A page holding every item resets top to 0.
        if (rowsPerPage_ < count && count < rowsPerPage_ + topIndex_)
            --topIndex_;
        else if (rowsPerPage_ >= count)
            topIndex_ = 0;
        items_->Changed();
        // This height is remembered so the next resize can tell a width-only change from a height
        // change.
        layoutHeight_ = Height();
    }
    InvalidateItems();
}

// ---- keys and wheel

bool TKvListView::NavigationKey(unsigned short key)
{
    const int count = items_->Count();
    const bool scrollable = vertBar_->Visible();
    // Arrow keys scroll the bar when it is visible, or when the scroll style has no vertical bar
    // at all.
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
        // Up scrolls one row only when the selection is already on the top row.
        if (stepScrolls && itemIndex_ == topIndex_ && topIndex_ > 0)
            vertBar_->SetPosition(vertBar_->Position() - 1);
        SetItemIndex(itemIndex_ - 1);
        return true;
    case VK_DOWN:
        if (itemIndex_ >= count - 1)
            return true;
        // Down scrolls one row only when the selection is on the last page row.
        if (stepScrolls && itemIndex_ >= topIndex_ + rowsPerPage_ - 1)
            vertBar_->SetPosition(vertBar_->Position() + 1);
        SetItemIndex(itemIndex_ + 1);
        return true;
    // Keys not handled here return false so they reach the base class.
    default: return false;
    }
}

bool TKvListView::DoMouseWheel(TShiftState, int wheelDelta, const TPoint&)
{
    // The wheel is swallowed at design time. It is also swallowed when a vertical bar is wanted
    // but hidden, which means every item fits.
    if (ComponentState() & csDesigning)
        return true;
    if (!vertBar_->Visible() && (scrollBars_ == ssVertical || scrollBars_ == ssBoth))
        return true;
    const int count = items_->Count();
    if (wheelDelta < 0) {
        // Exactly at the end with the bar visible, the bar is pinned to Max; otherwise it steps
        // one row while items remain below.
        if (count == topIndex_ + rowsPerPage_ && vertBar_->Visible())
            vertBar_->SetPosition(vertBar_->Max());
        else if (topIndex_ + rowsPerPage_ < count)
            vertBar_->SetPosition(vertBar_->Position() + 1);
    } else if (topIndex_ > 0) {
        vertBar_->SetPosition(vertBar_->Position() - 1);
    }
    InvalidateItems();
    // The wheel is always reported as handled, so it never passes to a parent.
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
    // Only the left button selects, and only when there are items; the base handler runs for every
    // button.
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
    // A split cursor left from header hovering is reset unless a column is being dragged;
    // ColumnSizing may set it again just below.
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
    // Only the left button releases the hold, but dragging and the cursor are reset on any
    // release.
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
    // lastRow is the last row that holds an item, clamped to the rectangles that exist.
    const int lastRow = std::clamp(std::min(rowsPerPage_, count) - 1, 0, int(rowRects_.size()) - 1);
    const TRect& last = rowRects_[size_t(lastRow)];
    // Dragging past the last row scrolls down one row. With the bar shown, the selection becomes
    // the new last page row, using the topIndex_ that applies after the scroll.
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
        // A point in no row, such as right of the rows, leaves the index unchanged.
        for (size_t row = 0; row < rowRects_.size(); ++row)
            if (rowRects_[row].Contains(TPoint(x, y))) {
                itemIndex_ = topIndex_ + int(row);
                break;
            }
        FocusSelf();
        InvalidateItems();
    }
    // itemIndex_ is written directly rather than through SetItemIndex, so the index is clamped
    // here and OnChange is fired only on a real change.
    itemIndex_ = std::min(itemIndex_, count - 1);
    if (showSelection_ && itemIndex_ != old)
        FireEvent(OnChange, this, itemIndex_);
}

void TKvListView::ColumnSizing(int x, int y)
{
    if (!columnVisible_)
        return;
    const TPoint point(x, y);
    // The sizing column is chosen only while the cursor is not already a split. It is the first
    // column whose 2-pixel strip left of its right edge, shifted by the scroll offset, holds the
    // pointer.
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
        // Each move adds the distance since the last move, down to the minimum width. For example,
        // width 80, lastX_ 200 and x 190 give 70, and lastX_ becomes 190.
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
    // OnClick carries the current index, which can be −1.
    FireEvent(OnClick, this, itemIndex_);
}

void TKvListView::DblClick()
{
    TKvHeadHasControl::DblClick();
    // A double click fires only when the cursor is over a row holding an item.
    if (GetItemIndexAt(ScreenToClient(GetCursorPos())) != -1)
        FireEvent(OnDblClick, this, itemIndex_);
}

// ---- TKvGameCheckView

TKvGameCheckView::TKvGameCheckView(TComponent* owner) : TKvListView(owner)
{
    // Its links are never switched on: the drawer leaves the link cell empty.
    OnDrawSubItem = [](TObject*, TKvListItem*, TRect, int, bool& defaultDraw) { defaultDraw = false; };
    // Two columns are added: the first holds the text, and the second holds a link strip of
    // kLinkWidth pixels at its left edge.
    ListItems().AddLinkText = true;
    SetShowSelection(false);
    Columns().Add();
    Columns().Add();
    SetScrollBars(ssVertical);
    SetItemHeightField(21);
}

TKvListItem* TKvGameCheckView::LinkHitTest(const TPoint& point)
{
    // Without a second column there is no link strip to hit.
    TKvListColumn* linkColumn = Columns().Items(1);
    if (!linkColumn)
        return nullptr;
    const int left = linkColumn->ColumnRect().Left;
    // Each visible row's strip is tested, and rows with no item are skipped; the first hit selects
    // its item, repaints the strip and shows the hand cursor.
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
    // After a scroll, a move is replayed at the cursor so the hover state matches the row now
    // under the pointer.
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
    // The view may be destroyed during the base handler; the link test runs only if it still
    // exists.
    QPointer<TKvGameCheckView> guard(this);
    TKvListView::MouseDown(button, shift, x, y);
    if (guard)
        LinkHitTest(TPoint(x, y));
}
