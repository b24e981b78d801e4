/*
 * Keeps the list of pages the bar shows, lays their cells out left to right, paints them from the
 * "ToolBtn" image and turns mouse input into hot, active and scrolled states. LayoutFrameBar,
 * FrameBarGlyphRect and FrameBarCellSlices are pure geometry. Relayout feeds the current layout
 * back in as the previous one, so the first index survives resizes. hotIndex_ and activeIndex_ are
 * list indexes while cells are counted from layout_.firstIndex, and CellOf translates between the
 * two. Track must run before a press is read, since MouseDown acts on the hot states it leaves.
 */
#include "KvFrameBar.h"

#include <algorithm>

#include "KvBaseFrame.h"
#include "KvCommonFuncs.h"
#include "Resources.h"

namespace {

// Only A to Z are folded; every other character, accented letters included, compares as it is.
QChar FoldAscii(QChar c) { return c >= u'A' && c <= u'Z' ? QChar(c.unicode() + 32) : c; }

bool SameTextAscii(const QString& a, const QString& b)
{
    // Lengths must match first, then each pair of characters after folding; two empty strings
    // compare equal.
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i)
        if (FoldAscii(a[i]) != FoldAscii(b[i]))
            return false;
    return true;
}

} // namespace

// ---- plain functions

TKvFrameBarLayout LayoutFrameBar(int clientWidth, int clientHeight, int frameBtnWidth, int pageCount,
                                 const TKvFrameBarLayout& previous)
{
    // Starting from the previous layout keeps arrowsShown, the arrow rects and firstIndex as they
    // were when no cell fits and the function returns early.
    TKvFrameBarLayout layout = previous;
    layout.cells.clear();
    // Whole cells only: a width of 200 with cells 55 wide gives 3 cells at x 2..57, 57..112 and
    // 112..167, each 1 pixel short of the top and bottom.
    const int count = clientWidth / frameBtnWidth;
    for (int i = 0; i < count; ++i)
        layout.cells.push_back(Rect(2 + i * frameBtnWidth, 1, 2 + (i + 1) * frameBtnWidth, clientHeight - 1));
    if (count == 0)
        return layout;
    // With more pages than cells the two 16-pixel arrows take the last 32 pixels: for width 200
    // the left arrow is 168..184 and the right 184..200, and the last cell ends at 168 at most.
    if (pageCount > count) {
        layout.arrowsShown = true;
        TRect& last = layout.cells.back();
        last.Right = std::min(last.Right, clientWidth - 32);
        layout.rightArrow = Rect(clientWidth - 16, 1, clientWidth, clientHeight - 1);
        layout.leftArrow = Rect(clientWidth - 32, 1, clientWidth - 16, clientHeight - 1);
        // When the number of cells changed, the first index moves back by one less than the new
        // count: going from 2 cells with firstIndex 4 to 3 cells gives max(0, 4 - 2) = 2.
        if (count != int(previous.cells.size()))
            layout.firstIndex = std::max(0, layout.firstIndex - (count - 1));
    } else {
        // Every page has a cell, so scrolling goes back to the first page.
        layout.arrowsShown = false;
        layout.firstIndex = 0;
    }
    return layout;
}

TRect FrameBarGlyphRect(const TRect& arrow, int clientHeight)
{
    // A 4 x 8 glyph 6 pixels into the arrow and centred vertically: a height of 22 puts its top at
    // 7.
    return Bounds(arrow.Left + 6, (clientHeight - 8) / 2, 4, 8);
}

std::array<TKvCellSlice, 3> FrameBarCellSlices(const TRect& c, bool pressedLook)
{
    // Source columns in the 39-high image: the hot look uses 0..7, 7..19 and 32..39, the pressed
    // look 39..46, 46..56 and 71..78.
    const int x0 = pressedLook ? 39 : 0, x1 = pressedLook ? 46 : 7, x2 = pressedLook ? 56 : 19;
    const int x3 = pressedLook ? 71 : 32, x4 = pressedLook ? 78 : 39;
    // The 7-pixel caps at each end keep their width; only the middle slice stretches over the rest
    // of the cell.
    return {TKvCellSlice{Rect(x0, 0, x1, 39), Rect(c.Left, c.Top, c.Left + 7, c.Bottom)},
            TKvCellSlice{Rect(x1, 0, x2, 39), Rect(c.Left + 7, c.Top, c.Right - 7, c.Bottom)},
            TKvCellSlice{Rect(x3, 0, x4, 39), Rect(c.Right - 7, c.Top, c.Right, c.Bottom)}};
}

// ---- TKvFrameBar

TKvFrameBar::TKvFrameBar(TComponent* owner) : TKvGraphicControl(owner)
{
    SetBounds(0, 0, 100, 22);
    SetAlign(alBottom);
    // The parent's background shows between and behind the cells.
    SetControlStyle(ControlStyle() & ~csOpaque);
    // Without this skin image Paint draws only captions and arrow glyphs.
    RequestSkin(QStringLiteral("ToolBtn"));
}

// The pages hear of the bar going through their free notification, told here while the bar is still whole: they
// compare it with the bar they hold.
TKvFrameBar::~TKvFrameBar() { BeginDestruction(); }

TKvFrame* TKvFrameBar::GetFrame(int index) const
{
    return index >= 0 && index < GetFrameCount() ? frames_[size_t(index)] : nullptr;
}

int TKvFrameBar::IndexOfFrame(const TKvFrame* frame) const
{
    const auto it = std::find(frames_.begin(), frames_.end(), frame);
    return it == frames_.end() ? -1 : int(it - frames_.begin());
}

int TKvFrameBar::IndexOfCaption(const QString& caption) const
{
    for (int i = 0; i < GetFrameCount(); ++i)
        if (SameTextAscii(frames_[size_t(i)]->Caption(), caption))
            return i;
    return -1;
}

TRect TKvFrameBar::CellOf(int index) const
{
    // List index to cell number: with firstIndex 2, page 3 is in cell 1. Pages scrolled out, -1
    // and indexes past the list give an empty rect.
    const int cell = index - layout_.firstIndex;
    if (index < 0 || index >= GetFrameCount() || cell < 0 || cell >= int(layout_.cells.size()))
        return {};
    return layout_.cells[size_t(cell)];
}

void TKvFrameBar::Relayout()
{
    // Passing layout_ as the previous layout keeps the scroll position across resizes and page
    // changes.
    layout_ = LayoutFrameBar(ClientWidth(), ClientHeight(), frameBtnWidth_, GetFrameCount(), layout_);
}

void TKvFrameBar::InvalidateCell(int index)
{
    // An index not in view gives an empty rect and nothing is repainted, so callers may pass -1.
    const TRect cell = CellOf(index);
    if (!cell.IsEmpty())
        InvalidateRect(cell);
}

void TKvFrameBar::InvalidateArrows()
{
    // One rect from the left arrow's left edge to the right arrow's right edge repaints both.
    if (layout_.arrowsShown)
        InvalidateRect(Rect(layout_.leftArrow.Left, layout_.leftArrow.Top, layout_.rightArrow.Right,
                            layout_.rightArrow.Bottom));
}

int TKvFrameBar::LastVisible() const
{
    for (int i = GetFrameCount() - 1; i >= 0; --i)
        if (frames_[size_t(i)]->Visible())
            return i;
    return -1;
}

void TKvFrameBar::AddFrame(TKvFrame* frame)
{
    // Null and already listed pages are ignored.
    if (!frame || IndexOfFrame(frame) >= 0)
        return;
    frames_.push_back(frame);
    // A page that goes without being unlisted leaves the list all the same.
    FreeNotification(frame);
    // The new page, last in the list, becomes active without being brought to the front.
    activeIndex_ = GetFrameCount() - 1;
    Relayout();
    Invalidate();
}

void TKvFrameBar::RemoveFrame(TKvFrame* frame)
{
    const int index = IndexOfFrame(frame);
    if (index < 0)
        return;
    // The free notification stays: a page unlisted by the bar alone still hears of the bar going.
    frames_.erase(frames_.begin() + index);
    // Indexes after the removed page shift down by one, so the hot index is dropped rather than
    // left pointing at another page.
    hotIndex_ = -1;
    // Becomes -1 when no listed page is visible, and then no page is brought forward.
    activeIndex_ = LastVisible();
    if (activeIndex_ >= 0)
        frames_[size_t(activeIndex_)]->BringToFront();
    Relayout();
    Invalidate();
}

void TKvFrameBar::HideFrame(TKvFrame* frame)
{
    if (!frame)
        return;
    frame->Hide();
    // A page the bar does not list is only hidden.
    if (IndexOfFrame(frame) < 0)
        return;
    // The active page moves to the last visible one even when the hidden page was not the active
    // one; the old and new cells are both repainted.
    const int old = activeIndex_;
    const int next = LastVisible();
    InvalidateCell(old);
    activeIndex_ = next;
    if (next < 0)
        return;
    InvalidateCell(next);
    frames_[size_t(next)]->BringToFront();
}

void TKvFrameBar::Notification(TComponent* component, TOperation operation)
{
    TKvGraphicControl::Notification(component, operation);
    if (operation != opRemove)
        return;
    // Returns after the first match, because RemoveFrame erases from frames_ while the loop is
    // still walking it.
    for (TKvFrame* frame : frames_)
        if (static_cast<TComponent*>(frame) == component) {
            RemoveFrame(frame);
            return;
        }
}

void TKvFrameBar::Activate(int index)
{
    // Indexes are not checked here: SetActiveIndex and MouseDown only pass listed pages. An old
    // index of -1 repaints nothing.
    const int old = activeIndex_;
    activeIndex_ = index;
    TKvFrame* frame = frames_[size_t(index)];
    frame->BringToFront();
    frame->Show();
    InvalidateCell(index);
    InvalidateCell(old);
}

void TKvFrameBar::SetActiveIndex(int index)
{
    if (index < 0 || index >= GetFrameCount() || index == activeIndex_)
        return;
    Activate(index);
}

void TKvFrameBar::SetFrameBtnWidth(int value)
{
    // At least 1, so LayoutFrameBar never divides by zero.
    value = std::max(1, value);
    if (value == frameBtnWidth_)
        return;
    frameBtnWidth_ = value;
    Relayout();
    Invalidate();
}

void TKvFrameBar::Resize()
{
    // The cells are fitted to the new client size before the base class handles the resize.
    Relayout();
    TKvGraphicControl::Resize();
}

// ---- painting

void TKvFrameBar::Paint()
{
    TCanvas& canvas = Canvas();
    TKvControlSkinManager* image = SkinManager();
    const int cellCount = int(layout_.cells.size());
    // Pages are drawn from firstIndex, one per cell, stopping at the last page or the last cell,
    // whichever comes first.
    for (int i = layout_.firstIndex; i < GetFrameCount() && i - layout_.firstIndex < cellCount; ++i) {
        const TRect cell = layout_.cells[size_t(i - layout_.firstIndex)];
        // Only the active and the hot page get a background, the active one in the pressed look;
        // there is none without a skin image or when the bar is 39 pixels high or more.
        if (image && Height() < 39 && (i == activeIndex_ || i == hotIndex_))
            PaintSlices(canvas, *image, cell, i == activeIndex_);
        canvas.Font = Font();
        canvas.Brush.Style = bsClear;
        // Captions sit 1 pixel inside the cell, centred on one line and cut short with an
        // ellipsis.
        TRect text = cell.Inflate(-1, -1);
        canvas.DrawText(frames_[size_t(i)]->Caption(), text, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_END_ELLIPSIS);
    }
    if (layout_.arrowsShown)
        PaintArrows(canvas, image);
}

void TKvFrameBar::PaintSlices(TCanvas& canvas, TKvControlSkinManager& image, const TRect& cell, bool pressedLook)
{
    // The image's top-left pixel gives the colour left out as transparent.
    const TColor key = image.GetPixel(0, 0);
    for (const TKvCellSlice& slice : FrameBarCellSlices(cell, pressedLook))
        image.DrawTransparent(canvas, slice.source, slice.dest, key, false);
}

void TKvFrameBar::PaintArrows(TCanvas& canvas, TKvControlSkinManager* image)
{
    // An arrow gets a background only while hot, and the pressed look while pressed.
    if (image && leftHot_)
        PaintSlices(canvas, *image, layout_.leftArrow, leftPressed_);
    if (image && rightHot_)
        PaintSlices(canvas, *image, layout_.rightArrow, rightPressed_);
    TBitmap arrow;
    // The glyph bitmap is loaded on each paint; when it cannot be loaded the arrows keep only
    // their backgrounds.
    if (!arrow.LoadFromResourceName(HInstance, QStringLiteral("Arrow")))
        return;
    const TColor key = arrow.TransparentColor();
    const int h = ClientHeight();
    // The left glyph comes from columns 0..4 of the bitmap, the right one from columns 3..7.
    TransparentDraw(canvas, arrow.Canvas(), FrameBarGlyphRect(layout_.leftArrow, h), Rect(0, 0, 4, 8), key);
    TransparentDraw(canvas, arrow.Canvas(), FrameBarGlyphRect(layout_.rightArrow, h), Rect(3, 0, 7, 8), key);
}

// ---- mouse

void TKvFrameBar::TrackArrows(const TPoint& p)
{
    const bool left = layout_.leftArrow.Contains(p);
    // The left arrow wins where both rects would contain the point.
    const bool right = !left && layout_.rightArrow.Contains(p);
    if (left != leftHot_ || right != rightHot_) {
        leftHot_ = left;
        rightHot_ = right;
        InvalidateArrows();
    }
    // The pointer left the cells: no page cell stays hot under an arrow.
    if (hotIndex_ >= 0) {
        InvalidateCell(hotIndex_);
        hotIndex_ = -1;
    }
}

void TKvFrameBar::TrackCells(const TPoint& p)
{
    // A point over a cell past the last page leaves no page hot.
    int hot = -1;
    for (size_t cell = 0; cell < layout_.cells.size(); ++cell)
        if (layout_.cells[cell].Contains(p)) {
            const int index = layout_.firstIndex + int(cell);
            hot = index < GetFrameCount() ? index : -1;
            break;
        }
    if (hot != hotIndex_) {
        InvalidateCell(hotIndex_);
        hotIndex_ = hot;
        InvalidateCell(hot);
    }
    // Moving over the cells drops any hot arrow.
    if (leftHot_ || rightHot_) {
        leftHot_ = false;
        rightHot_ = false;
        InvalidateArrows();
    }
}

void TKvFrameBar::MouseMove(TShiftState shift, int x, int y)
{
    Track(TPoint(x, y));
    TKvGraphicControl::MouseMove(shift, x, y);
}

void TKvFrameBar::Track(const TPoint& p)
{
    const TRect hotCell = CellOf(hotIndex_);
    // While the pointer stays in the hot cell, or in the active cell when none is hot, nothing is
    // tracked again.
    const TRect current = hotCell.IsEmpty() ? CellOf(activeIndex_) : hotCell;
    if (!current.Contains(p)) {
        // The arrow rects keep their old values while hidden, so they are only tested while shown.
        if (layout_.arrowsShown && (layout_.leftArrow.Contains(p) || layout_.rightArrow.Contains(p)))
            TrackArrows(p);
        else
            TrackCells(p);
    }
}

void TKvFrameBar::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    Track(TPoint(x, y)); // the press is where the mouse is now
    // A press on an arrow only marks it pressed and scrolling waits for the release; rightPressed_
    // is set exactly when the right arrow is the hot one.
    if (leftHot_ || rightHot_) {
        leftPressed_ = leftHot_;
        rightPressed_ = !leftHot_;
        InvalidateArrows();
    } else if (hotIndex_ >= 0 && hotIndex_ != activeIndex_ && CellOf(hotIndex_).Contains(TPoint(x, y))) {
        Activate(hotIndex_);
    }
    TKvGraphicControl::MouseDown(button, shift, x, y);
}

void TKvFrameBar::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    const int cellCount = int(layout_.cells.size());
    // Once an arrow was pressed, the release scrolls by one page wherever it happens.
    if (leftPressed_) {
        leftPressed_ = false;
        // At the first page there is nothing to scroll, so only the arrow is repainted to drop its
        // pressed look.
        if (layout_.firstIndex > 0) {
            --layout_.firstIndex;
            Invalidate();
        } else {
            InvalidateRect(layout_.leftArrow);
        }
    }
    if (rightPressed_) {
        rightPressed_ = false;
        // Scrolls right while pages remain past the last cell: with 5 pages and 3 cells,
        // firstIndex 2 shows pages 2..4 and 2 + 3 = 5 stops it.
        if (layout_.firstIndex + cellCount < GetFrameCount()) {
            ++layout_.firstIndex;
            Invalidate();
        } else {
            InvalidateRect(layout_.rightArrow);
        }
    }
    TKvGraphicControl::MouseUp(button, shift, x, y);
}

void TKvFrameBar::MouseLeave()
{
    // Everything is repainted because the hot cell and both arrows lose their look.
    hotIndex_ = -1;
    leftHot_ = false;
    rightHot_ = false;
    Invalidate();
    TKvGraphicControl::MouseLeave();
}
