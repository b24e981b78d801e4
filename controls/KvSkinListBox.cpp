/*
 * Implements a skinned single-selection list that draws its visible rows into an off-screen bitmap
 * and copies it to the control, with two TKvLessScrollBar children along the right and bottom
 * edges. Item edits, resizes and scroll-style changes run through UpdateVertScrollBar,
 * BuildRowRects and UpdateHorzScrollBar, in that order. Together they keep topRow_, rowCount_ and
 * the cached row rectangles in rows_ consistent, and Paint, ItemAtPos and SelectAt then read
 * rows_. BeginUpdate/EndUpdate defer the row rebuild, the horizontal-bar check and repaints until
 * the outermost EndUpdate. TKvPopupListBox reuses all of it as a top-level window that refuses
 * activation.
 */
#include "KvSkinListBox.h"

#include <algorithm>

namespace {

// Thickness in pixels that both scroll bars get when they are first placed.
constexpr int kBarSize = 16;
// Source rectangle in the "Menu" skin image that DrawPart stretches across the selected row.
const TRect kSelectionBand = Rect(3, 18, 5, 38); // of "Menu"

// A window of its own, on top, that is never activated (the pop-up base's kind of window).
constexpr Qt::WindowFlags kPopupFlags =
    Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus;

} // namespace

// Example: with 10 items and 4 rows, a top row of 8 clamps to 6, so rows 6..9 fill the view. With
// fewer items than rows, max(0, negative) makes the upper bound 0, which keeps std::clamp's bounds
// ordered.
int ClampTopRow(int topRow, int count, int rowCount) { return std::clamp(topRow, 0, std::max(0, count - rowCount)); }

// ---- TKvSkinListBox

TKvSkinListBox::TKvSkinListBox(TComponent* owner)
    : TCustomControl(owner), TKvSkinControlClient(this), vertBar_(new TKvLessScrollBar(this)),
      horzBar_(new TKvLessScrollBar(this))
{
    // Double buffering, csOpaque and the claimed WM_ERASEBKGND together leave every pixel to
    // Paint.
    DoubleBuffered = true;
    SetControlStyle((ControlStyle() & ~csSetCaption) | csOpaque);
    SetParentColor(false);
    SetColor(clWindow);
    // The bars are the list's children from the start, hidden until the items need them.
    vertBar_->SetKind(sbVertical);
    // The bars only get a nominal size here; the alRight/alBottom alignment then stretches them
    // along their edges.
    vertBar_->SetBounds(0, 0, kBarSize, 100);
    vertBar_->SetParent(this);
    vertBar_->SetVisible(false);
    vertBar_->SetAlign(alRight);
    horzBar_->SetKind(sbHorizontal);
    horzBar_->SetBounds(0, 0, 100, kBarSize);
    horzBar_->SetParent(this);
    horzBar_->SetVisible(false);
    horzBar_->SetAlign(alBottom);
    // Both bars report to one handler, which tells them apart by sender.
    vertBar_->OnChange = [this](TObject* sender) { ScrollBarChange(sender); };
    horzBar_->OnChange = [this](TObject* sender) { ScrollBarChange(sender); };
    // Any edit of the item list runs the full row refresh, which also clears the selection once
    // the list is empty.
    items_.OnChange = [this](TObject*) { ItemsChanged(); };
    // A new background picture only needs the item area repainted.
    backBitmap_.OnChange = [this] { InvalidateItems(); };
    RenewTextFlags();
    // The "Menu" skin is also the source image for kSelectionBand.
    RequestSkin(QStringLiteral("Menu"));
    SetBounds(0, 0, 100, 120);
}

TKvSkinListBox::~TKvSkinListBox()
{
    // Detaches the lambdas that capture this, so no change notification raised while members and
    // child bars are torn down can reach a half-destroyed list.
    items_.OnChange = nullptr;
    backBitmap_.OnChange = nullptr;
    vertBar_->OnChange = nullptr;
    horzBar_->OnChange = nullptr;
}

// ---- properties

void TKvSkinListBox::SetItemIndex(int value)
{
    if (value == itemIndex_)
        return;
    const int old = itemIndex_;
    itemIndex_ = value;
    // Scrolls so the new selection is visible. Past the bottom, moving up (value < old) advances
    // the bar one row; otherwise the new index becomes the last visible row. For example, topRow_
    // 0, rowCount_ 5 and value 7 give position 3, which shows rows 3..7. At or above the top row,
    // the index becomes the top row.
    if (value > topRow_ && value >= topRow_ + rowCount_)
        vertBar_->SetPosition(value < old ? topRow_ + 1 : value - rowCount_ + 1);
    else if (value <= topRow_)
        vertBar_->SetPosition(value);
    // -1 means nothing was selected, so there is no old row to repaint.
    if (old != -1)
        InvalidateItem(old);
    InvalidateItem(value);
    // Reached only on a real change, after the scroll position is final.
    FireEvent(OnChange, this, itemIndex_);
}

void TKvSkinListBox::SetItemHeight(int value)
{
    // Clamped to 1 because the height is divided by it.
    value = std::max(1, value);
    if (value == itemHeight_)
        return;
    itemHeight_ = value;
    // Example: a height of 120 with items of 17 gives 7 whole rows, and the 1-pixel remainder
    // stays blank.
    rowCount_ = Height() / itemHeight_;
    BuildRowRects();
}

void TKvSkinListBox::SetRowCount(int value)
{
    rowCount_ = value;
    // The extra 2 pixels hold the 1-pixel inset on each side that BuildRowRects starts from.
    // Dividing the height by ItemHeight, as HandleSize does, gives the same count back: 5 rows of
    // 17 → 87 → 87/17 = 5.
    SetHeight(value * itemHeight_ + 2);
}

void TKvSkinListBox::SetScrollBars(TScrollStyle value)
{
    if (value == scrollBars_)
        return;
    scrollBars_ = value;
    // The vertical bar goes first, because BuildRowRects narrows rows by its width when it shows
    // and the horizontal check subtracts that width too.
    UpdateVertScrollBar();
    BuildRowRects();
    UpdateHorzScrollBar();
    if (Count() == 0)
        SetItemIndex(-1);
}

void TKvSkinListBox::SetItemAlignment(TAlignment value)
{
    if (value == itemAlignment_)
        return;
    itemAlignment_ = value;
    // Alignment only changes the DrawText flags, so the flags are rebuilt before the repaint.
    RenewTextFlags();
    InvalidateItems();
}

// Plain look properties: each stores the value and repaints the item area only on change.
void TKvSkinListBox::SetBkgrndStyle(TKvViewBackStyle value) { SetAndInvalidate(bkgrndStyle_, value); }
void TKvSkinListBox::SetFrameColor(TColor value) { SetAndInvalidate(frameColor_, value); }
void TKvSkinListBox::SetOwnDrawItem(bool value) { SetAndInvalidate(ownDrawItem_, value); }
void TKvSkinListBox::SetItemColorBegin(TColor value) { SetAndInvalidate(itemColorBegin_, value); }
void TKvSkinListBox::SetItemColorEnd(TColor value) { SetAndInvalidate(itemColorEnd_, value); }
void TKvSkinListBox::SetItemGradientDirection(TKvGradientDirection value)
{
    SetAndInvalidate(itemGradientDirection_, value);
}
void TKvSkinListBox::SetFrameItem(bool value) { SetAndInvalidate(frameItem_, value); }
void TKvSkinListBox::SetItemFrameColor(TColor value) { SetAndInvalidate(itemFrameColor_, value); }
void TKvSkinListBox::SetuseBackBmp(bool value) { SetAndInvalidate(useBackBmp_, value); }
void TKvSkinListBox::SetUseGradient(bool value) { SetAndInvalidate(useGradient_, value); }
void TKvSkinListBox::SetGradientDirection(TKvGradientDirection value) { SetAndInvalidate(gradientDirection_, value); }
void TKvSkinListBox::SetUseFrame(bool value) { SetAndInvalidate(useFrame_, value); }

// The gradient colours show only when useGradient_ is on, so other changes skip the repaint.
void TKvSkinListBox::SetGradiendColorBegin(TColor value)
{
    if (value == gradiendColorBegin_)
        return;
    gradiendColorBegin_ = value;
    if (useGradient_)
        InvalidateItems();
}

void TKvSkinListBox::SetGradiendColorEnd(TColor value)
{
    if (value == gradiendColorEnd_)
        return;
    gradiendColorEnd_ = value;
    if (useGradient_)
        InvalidateItems();
}

void TKvSkinListBox::SetUseSkin(bool value)
{
    if (value == useSkin_)
        return;
    // Unregisters from the current skin manager before turning the skin off; turning it on
    // requests "Menu" again.
    if (useSkin_ && SkinManager())
        SkinManager()->RemoveControl(this);
    useSkin_ = value;
    if (useSkin_)
        RequestSkin(QStringLiteral("Menu"));
}

void TKvSkinListBox::RenewTextFlags()
{
    // Single line, vertically centred, with an end ellipsis. Left alignment is the DrawText
    // default, so only right and centre add a flag.
    textFlags_ = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS;
    if (itemAlignment_ == taRightJustify)
        textFlags_ |= DT_RIGHT;
    else if (itemAlignment_ == taCenter)
        textFlags_ |= DT_CENTER;
}

// ---- routines

void TKvSkinListBox::BeginUpdate() { ++updateCount_; }

void TKvSkinListBox::EndUpdate()
{
    // An EndUpdate at zero is ignored. Only the outermost call rebuilds the rows and the
    // horizontal bar, which were skipped while updateCount_ was positive, and then repaints
    // everything.
    if (updateCount_ == 0 || --updateCount_ > 0)
        return;
    BuildRowRects();
    UpdateHorzScrollBar();
    Invalidate();
}

int TKvSkinListBox::ItemAtPos(const TPoint& point) const
{
    // On-screen row r shows item topRow_ + r. A click on an empty row below the last item can
    // therefore give an index past the end, which SelectAt clamps.
    for (int r = 0; r < int(rows_.size()); ++r)
        if (rows_[r].Contains(point))
            return topRow_ + r;
    return -1;
}

void TKvSkinListBox::InvalidateItem(int index)
{
    // Suppressed during updates and before a window exists; items scrolled out of view have no row
    // rectangle and need no repaint.
    if (updateCount_ > 0 || !HandleAllocated())
        return;
    const int r = index - topRow_;
    if (r >= 0 && r < int(rows_.size()))
        InvalidateRect(rows_[r]);
}

void TKvSkinListBox::InvalidateItems()
{
    if (updateCount_ > 0 || !HandleAllocated())
        return;
    // Leaves the vertical bar's strip out of the repaint.
    if (VertShows())
        InvalidateRect(Rect(0, 0, vertBar_->Left(), Height()));
    else
        Invalidate();
}

void TKvSkinListBox::InvalidateFrame()
{
    if (updateCount_ > 0 || !HandleAllocated())
        return;
    // Repaints the four thin border strips (left, bottom, top, right) rather than the whole
    // control.
    InvalidateRect(Rect(0, 0, 4, Height()));
    InvalidateRect(Rect(4, Height() - 3, Width() - 1, Height()));
    InvalidateRect(Rect(4, 0, Width(), 4));
    InvalidateRect(Rect(Width() - 2, 4, Width(), Height()));
}

void TKvSkinListBox::BuildRowRects()
{
    if (updateCount_ > 0)
        return;
    rows_.clear();
    // Rows start at (1,1), inside the 1-pixel border, and stop short of a visible vertical bar.
    // Example: width 100, bar 16 and item height 17 give row 0 = (1,1,83,18) and row 1 =
    // (1,18,83,35).
    const int right = Width() - 1 - (VertShows() ? vertBar_->Width() : 0);
    // One rectangle per visible row, whether or not an item fills it; Paint stops at Count().
    for (int r = 0; r < rowCount_; ++r)
        rows_.push_back(Rect(1, 1 + r * itemHeight_, right, 1 + (r + 1) * itemHeight_));
    InvalidateItems();
}

// The vertical bar is pushed the list's state even while hidden: the top row always lies within the items and
// equals the bar's position.
void TKvSkinListBox::UpdateVertScrollBar()
{
    const int count = Count();
    // The bar shows only when the items overflow the rows and the style allows a vertical bar.
    const bool show = rowCount_ < count && (scrollBars_ == ssVertical || scrollBars_ == ssBoth);
    // Range 0..count-1 with a page of rowCount_; the current position is kept for the moment.
    vertBar_->SetParams(0, std::max(0, count - 1), vertBar_->Position(), std::max(0, rowCount_));
    vertBar_->SetVisible(show);
    // The position is then clamped so the last page stays full, and the bar is reset only if that
    // moved it. For example, with 20 items and 5 rows, position 18 becomes 15.
    const int top = ClampTopRow(vertBar_->Position(), count, rowCount_);
    if (top != vertBar_->Position())
        vertBar_->SetParams(0, std::max(0, count - 1), top, std::max(0, rowCount_));
    // topRow_ follows the clamped position; only an actual change repaints.
    if (top != topRow_) {
        topRow_ = top;
        InvalidateItems();
    }
}

void TKvSkinListBox::ItemsChanged() { RefreshRows(true); }

void TKvSkinListBox::RefreshRows(bool emptyClearsIndex)
{
    // An emptied list resets the top row before the bar update, so the clamp starts from 0.
    if (Count() == 0)
        topRow_ = 0;
    // Order matters: the vertical bar's visibility sets the row width, and both feed the
    // horizontal-bar check.
    UpdateVertScrollBar();
    BuildRowRects();
    if (emptyClearsIndex && Count() == 0)
        SetItemIndex(-1);
    UpdateHorzScrollBar();
}

void TKvSkinListBox::UpdateHorzScrollBar()
{
    if (updateCount_ > 0)
        return;
    // Measures only the item with the most characters, not the widest rendered text; ties keep the
    // first such item.
    int longest = -1;
    qsizetype length = 0;
    for (int i = 0; i < items_.Count(); ++i)
        if (items_[i].size() > length) {
            longest = i;
            length = items_[i].size();
        }
    // With no items, or only empty strings, the horizontal bar keeps its current visibility.
    if (longest < 0)
        return;
    TCanvas& canvas = Canvas();
    canvas.Font = Font();
    const int w = canvas.TextWidth(items_[longest]);
    // The text room leaves out the vertical bar and a 5-pixel margin: width 100 with a 16-pixel
    // bar gives 79.
    const int v = Width() - (VertShows() ? vertBar_->Width() : 0) - 5;
    if (w > v && (scrollBars_ == ssHorizontal || scrollBars_ == ssBoth)) {
        horzBar_->SetVisible(true);
        // The bar takes height away, so fewer rows fit: height 120, bar 16 and items of 17 give
        // 104/17 = 6 rows.
        rowCount_ = (Height() - horzBar_->Height()) / itemHeight_;
        // The range is the text width with a page equal to the visible width, so the position is
        // the pixel offset that Paint copies from.
        horzBar_->SetParams(0, w, horzBar_->Position(), v);
    } else {
        horzBar_->SetVisible(false);
    }
}

void TKvSkinListBox::ScrollBarChange(TObject* sender)
{
    // Only the vertical bar drives topRow_. A horizontal change just repaints, because Paint reads
    // horzBar_'s position directly.
    if (sender == vertBar_)
        topRow_ = vertBar_->Position();
    InvalidateItems();
}

void TKvSkinListBox::SelectAt(const TPoint& point)
{
    const int count = Count();
    // last is the last on-screen row that can hold an item; nothing happens if that row is missing
    // from rows_.
    const int last = std::min(rowCount_, count) - 1;
    if (count == 0 || last < 0 || last >= int(rows_.size()))
        return;
    const int old = itemIndex_;
    int index = old;
    // Below the last row (dragging past the bottom), the list scrolls one step down and picks the
    // bottom visible row. Above the first row, it scrolls up and moves the selection one item up.
    if (point.y() > rows_[last].Bottom) {
        if (VertShows())
            vertBar_->SetPosition(vertBar_->Position() + 1);
        index = topRow_ + rowCount_ - 1;
    } else if (point.y() < rows_[0].Top) {
        if (VertShows())
            vertBar_->SetPosition(vertBar_->Position() - 1);
        if (index > 0)
            --index;
    } else {
        const int at = ItemAtPos(point);
        if (at < 0)
            return;
        index = at;
    }
    // Keeps a hit on an empty row below the items from selecting past the end.
    index = std::min(index, count - 1);
    if (index == old)
        return;
    // Sets the field directly rather than through SetItemIndex, so it adds no further scrolling.
    itemIndex_ = index;
    InvalidateItem(old);
    InvalidateItem(index);
    FireEvent(OnChange, this, itemIndex_);
}

// ---- messages

void TKvSkinListBox::WndProc(TMessage& message)
{
    switch (message.Msg) {
    // Claims the erase so the background is never cleared ahead of Paint.
    case WM_ERASEBKGND: message.Result = 1; return;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_MOVE:
        TCustomControl::WndProc(message);
        InvalidateItems();
        return;
    case WM_SIZE:
        // Wrapping the resize in an update defers the row rebuilds inside HandleSize to a single
        // EndUpdate pass.
        BeginUpdate();
        TCustomControl::WndProc(message);
        HandleSize();
        EndUpdate();
        return;
    case CN_KEYDOWN:
        // Navigation keys are consumed with Result 1; other keys fall through to the base handler.
        if (KeyDownList(static_cast<unsigned short>(message.WParam))) {
            message.Result = 1;
            return;
        }
        break;
    case CM_COLORCHANGED: InvalidateItems(); return;
    case WM_KVSKINCHANGED:
        // A skin change affects only the frame and the selection band.
        InvalidateFrame();
        InvalidateItem(itemIndex_);
        return;
    default: break;
    }
    TCustomControl::WndProc(message);
}

void TKvSkinListBox::HandleSize()
{
    rowCount_ = Height() / itemHeight_;
    const int count = Count();
    // When the view grows while items still overflow, the top row is pulled back one step if the
    // view ran past the end. For example, 10 items, top 6 and rows going from 3 to 5 give top 5;
    // UpdateVertScrollBar clamps any remainder.
    if (rowCount_ < count && count < rowCount_ + topRow_)
        --topRow_;
    if (rowCount_ >= count)
        topRow_ = 0;
    // Pushes topRow_ into the bar and keeps its range and page.
    vertBar_->SetParams(vertBar_->Min(), vertBar_->Max(), topRow_, vertBar_->PageSize());
    // A new list keeps its ItemIndex 0: only a change of the items clears the index of an empty list.
    RefreshRows(false);
}

bool TKvSkinListBox::KeyDownList(unsigned short key)
{
    switch (key) {
    // Page Up goes to 0 when less than a page lies above, otherwise up one page. The selection
    // then becomes the top row.
    case VK_PRIOR:
        if (VertShows())
            vertBar_->SetPosition(topRow_ - rowCount_ < 0 ? 0 : vertBar_->Position() - vertBar_->PageSize());
        SetItemIndex(topRow_);
        return true;
    // Page Down jumps to the bar's maximum when fewer than two pages remain from the top row,
    // otherwise down one page.
    case VK_NEXT:
        if (VertShows())
            vertBar_->SetPosition(Count() < topRow_ + 2 * rowCount_ ? vertBar_->Max()
                                                                     : vertBar_->Position() + vertBar_->PageSize());
        SetItemIndex(topRow_);
        return true;
    case VK_END:
        if (VertShows())
            vertBar_->SetPosition(vertBar_->Max());
        SetItemIndex(Count() - 1);
        return true;
    case VK_HOME:
        if (VertShows())
            vertBar_->SetPosition(0);
        SetItemIndex(0);
        return true;
    case VK_UP:
        // Up and Down stop at the ends but still report the key as handled.
        if (itemIndex_ > 0)
            SetItemIndex(itemIndex_ - 1);
        return true;
    case VK_DOWN:
        if (itemIndex_ < Count() - 1)
            SetItemIndex(itemIndex_ + 1);
        return true;
    default: return false;
    }
}

bool TKvSkinListBox::DoMouseWheel(TShiftState, int wheelDelta, const TPoint&)
{
    // When the style allows a vertical bar but it is hidden, everything fits, so the wheel is left
    // unhandled.
    if (!VertShows() && (scrollBars_ == ssVertical || scrollBars_ == ssBoth))
        return false;
    if (ComponentState() & csDesigning)
        return false;
    const int count = Count();
    // Only the sign of the delta counts: each notch scrolls one row, and upward scrolling stops at
    // the top.
    if (wheelDelta < 0) {
        if (count == topRow_ + rowCount_ && VertShows())
            vertBar_->SetPosition(vertBar_->Max());
        else if (topRow_ + rowCount_ < count)
            vertBar_->SetPosition(vertBar_->Position() + 1);
    } else if (wheelDelta > 0 && topRow_ > 0) {
        vertBar_->SetPosition(vertBar_->Position() - 1);
    }
    InvalidateItems();
    return true;
}

// Shrinks the client area by 1 pixel on each side for the frame.
void TKvSkinListBox::AdjustClientRect(TRect& rect) { rect = rect.Inflate(-1, -1); }

void TKvSkinListBox::Loaded()
{
    TCustomControl::Loaded();
    // Row rectangles are built once the streamed properties are in place.
    BuildRowRects();
}

// ---- mouse

void TKvSkinListBox::Click()
{
    TCustomControl::Click();
    // An embedded list (not top-level) takes the focus before reporting the clicked index.
    if (!Focused() && !IsTopLevel() && CanFocus())
        SetFocus();
    FireEvent(OnClick, this, itemIndex_);
}

void TKvSkinListBox::DblClick() { FireEvent(OnDblClick, this, itemIndex_); }

void TKvSkinListBox::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    if (button == mbLeft && Count() > 0) {
        // The drop-down list never takes the focus.
        if (!IsTopLevel() && CanFocus())
            SetFocus();
        // leftHeld_ turns on drag selection in MouseMove until the left button is released.
        leftHeld_ = true;
        SelectAt({x, y});
    }
    TCustomControl::MouseDown(button, shift, x, y);
}

void TKvSkinListBox::MouseMove(TShiftState shift, int x, int y)
{
    TCustomControl::MouseMove(shift, x, y);
    // Drag selection works only when CanMouseDownMove is set.
    if (leftHeld_ && CanMouseDownMove)
        SelectAt({x, y});
}

void TKvSkinListBox::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    if (button == mbLeft)
        leftHeld_ = false;
    TCustomControl::MouseUp(button, shift, x, y);
}

// ---- painting

void TKvSkinListBox::FillBackground(TCanvas& canvas, const TRect& rect, TColor plain)
{
    canvas.Brush.Style = bsSolid;
    // Equal gradient endpoints reduce to a solid fill in that colour.
    if (!useGradient_ || gradiendColorBegin_ == gradiendColorEnd_) {
        canvas.Brush.Color = useGradient_ ? gradiendColorBegin_ : plain;
        canvas.FillRect(rect);
        return;
    }
    GradientFillRect(canvas, rect, gradientDirection_, gradiendColorBegin_, gradiendColorEnd_, 1);
}

void TKvSkinListBox::DrawBackBitmap(TBitmap& bitmap, TColor)
{
    TCanvas& canvas = bitmap.Canvas();
    // VS_None fills the bitmap with the plain or gradient background instead of the picture.
    if (bkgrndStyle_ == VS_None) {
        FillBackground(canvas, Rect(0, 0, bitmap.Width(), bitmap.Height()), Color());
        return;
    }
    // The picture is rendered once into a tile of its own size, which is then stretched over the
    // bitmap or repeated.
    const TGraphic& picture = *backBitmap_.Graphic();
    TBitmap tile(picture.Width(), picture.Height());
    picture.Draw(tile.Canvas(), Rect(0, 0, tile.Width(), tile.Height()));
    if (bkgrndStyle_ == VS_Stretch) {
        canvas.StretchBlt(Rect(0, 0, bitmap.Width(), bitmap.Height()), tile.Image(),
                          Rect(0, 0, tile.Width(), tile.Height()));
        return;
    }
    // The <= bounds add one extra tile per axis to cover the partial last column and row: width
    // 100 with a 30-pixel tile draws columns 0..3.
    for (int col = 0; col <= bitmap.Width() / tile.Width(); ++col)
        for (int row = 0; row <= bitmap.Height() / tile.Height(); ++row)
            canvas.StretchBlt(Bounds(col * tile.Width(), row * tile.Height(), tile.Width(), tile.Height()),
                              tile.Image(), Rect(0, 0, tile.Width(), tile.Height()));
}

void TKvSkinListBox::Paint()
{
    TCanvas& canvas = Canvas();
    const TRect client = ClientRect();
    // When skinned, the skin's client colour replaces Color.
    const TColor back = useSkin_ && SkinManagers ? SkinManagers->GetClientColor() : Color();
    canvas.Brush = {back, bsSolid};
    canvas.FillRect(client);

    // With horizontal scrolling, the off-screen bitmap is as wide as the longest text plus the
    // vertical bar (or 10 pixels), so rows are drawn at full length and scrolled by copying.
    int width = client.Width();
    if (HorzShows())
        width = horzBar_->Max() + (VertShows() ? vertBar_->Width() : 10);
    // At least 1x1, so the bitmap never gets a zero size.
    TBitmap bitmap(std::max(1, width), std::max(1, client.Height()));
    TCanvas& off = bitmap.Canvas();
    off.Brush = {back, bsSolid};
    off.FillRect(Rect(0, 0, bitmap.Width(), bitmap.Height()));
    const TGraphic* picture = backBitmap_.Graphic();
    // The background picture takes precedence over the gradient; with neither, the flat fill
    // stays.
    if (useBackBmp_ && picture && !picture->Empty())
        DrawBackBitmap(bitmap, back);
    else if (useGradient_)
        FillBackground(off, client, back);

    off.Font = Font();
    const int count = Count();
    // Only rows backed by an item are drawn, and the row whose index equals itemIndex_ is drawn
    // selected.
    for (int r = 0; r < int(rows_.size()) && topRow_ + r < count; ++r)
        DrawItem(topRow_ + r, rows_[r], bitmap, topRow_ + r == itemIndex_);

    TRect source = client;
    TRect dest = client;
    // The source window shifts by the horizontal position and stops above the bar. For example,
    // position 40 and client width 100 copy source x 40..140.
    if (HorzShows()) {
        const int x = horzBar_->Position();
        source = Rect(x, 0, x + client.Width(), horzBar_->Top());
        dest.Bottom = horzBar_->Top();
    }
    if (VertShows()) {
        // The bar's column is removed from both rectangles so the bar is not painted over, and the
        // copy stays 1:1.
        source.Right -= vertBar_->Width();
        dest.Right -= vertBar_->Width();
    }
    // Skipped when the bars leave no room.
    if (!dest.IsEmpty())
        canvas.StretchBlt(dest, bitmap.Image(), source);

    if (useFrame_) {
        canvas.Brush.Color = useSkin_ && SkinManagers ? SkinManagers->GetFrameColor() : frameColor_;
        canvas.FrameRect(client);
    }
}

void TKvSkinListBox::DrawItem(int index, const TRect& rect, TBitmap& bitmap, bool selected)
{
    // With OwnDrawItem set, the handler gets the bitmap canvas and draws the whole row, including
    // the selected background.
    if (ownDrawItem_) {
        FireEvent(OnDrawItem, this, index, rect, selected, bitmap.Canvas());
        return;
    }
    DrawItemDefault(index, rect, bitmap, selected);
}

void TKvSkinListBox::DrawItemDefault(int index, const TRect& rect, TBitmap& bitmap, bool selected)
{
    // Guards against row indices beyond the items.
    if (index < 0 || index >= Count())
        return;
    TCanvas& canvas = bitmap.Canvas();
    // The selection background is the skin band when skinned and a manager exists, otherwise a
    // solid fill or a gradient of the item colours.
    if (selected) {
        TKvControlSkinManager* menu = useSkin_ ? SkinManager() : nullptr;
        if (menu) {
            // With horizontal scrolling, the band spans the whole bitmap width.
            const int right = HorzShows() ? bitmap.Width() : bitmap.Width() - 1;
            menu->DrawPart(canvas, kSelectionBand, Rect(rect.Left, rect.Top, right, rect.Bottom));
        } else if (itemColorBegin_ == itemColorEnd_) {
            canvas.Brush = {itemColorBegin_, bsSolid};
            canvas.FillRect(rect);
        } else {
            GradientFillRect(canvas, rect, itemGradientDirection_, itemColorBegin_, itemColorEnd_, 1);
        }
        if (frameItem_) {
            TRect band = rect;
            // The item frame is narrowed by a visible vertical bar and widened by 5 pixels while
            // scrolling horizontally.
            if (VertShows())
                band.Right -= vertBar_->Width();
            if (HorzShows())
                band.Right += 5;
            canvas.Brush = {itemFrameColor_, bsSolid};
            canvas.FrameRect(band);
        }
    }
    const QString& text = items_[index];
    canvas.Brush.Style = bsClear;
    canvas.Font = Font();
    const int textHeight = canvas.TextHeight(text);
    // The text box starts at x=4 and is centred by the measured text height. While scrolling
    // horizontally it reaches the bitmap's edge, so long text is not cut short.
    TRect box = Rect(4, rect.Top + (rect.Height() - textHeight) / 2, HorzShows() ? bitmap.Width() : rect.Right - 1,
                     rect.Bottom - 3);
    // Disabled text is drawn as a highlight copy offset by (1,1), then in the shadow colour on
    // top, giving an etched look.
    if (!Enabled()) {
        canvas.Font.Color = clBtnHighlight;
        TRect shadow = box.Offset(1, 1);
        canvas.DrawText(text, shadow, textFlags_);
        canvas.Font.Color = clBtnShadow;
    } else if (selected) {
        canvas.Font.Color = clWhite;
    }
    canvas.DrawText(text, box, textFlags_);
}

// ---- TKvPopupListBox

TKvPopupListBox::TKvPopupListBox(TComponent* owner) : TKvSkinListBox(owner)
{
    SetControlStyle(ControlStyle() | csAcceptsControls | csNoDesignVisible | csReplicatable);
    SetUseFrame(true);
    SetScrollBars(ssBoth);
    SetFrameColor(RGB(51, 102, 153));
    // Becomes a frameless, topmost top-level window that takes no focus.
    MakeWindow(kPopupFlags);
    // Shows without activation, so the focus stays with the owning control.
    setAttribute(Qt::WA_ShowWithoutActivating);
    SetVisible(false);
    SetParentFont(false);
}

void TKvPopupListBox::PopupAt(const TPoint& screenPoint)
{
    // Keeps the current size and only moves to the screen point.
    SetBounds(screenPoint.x(), screenPoint.y(), Width(), Height());
    SetVisible(true);
    raise();
}

void TKvPopupListBox::CloseUp() { SetVisible(false); }

bool TKvPopupListBox::PointInScrollBar(const TPoint& point) const
{
    // The bars are child controls, so their BoundsRect is in this list's client coordinates.
    return (VertScrollBar()->Visible() && VertScrollBar()->BoundsRect().Contains(point)) ||
           (HorzScrollBar()->Visible() && HorzScrollBar()->BoundsRect().Contains(point));
}

void TKvPopupListBox::WndProc(TMessage& message)
{
    if (message.Msg == WM_MOUSEACTIVATE) {
        // A click does not activate the pop-up window.
        message.Result = MA_NOACTIVATE;
        return;
    }
    TKvSkinListBox::WndProc(message);
}
