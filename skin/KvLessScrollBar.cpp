/*
 * Implements a windowless scroll bar as pure layout and clamping functions plus a control that
 * keeps Min, Max, Position and PageSize. Every paint, hit test and drag step calls LayoutScrollBar
 * on the current state, so no geometry is cached. A left press picks a part through
 * ScrollBarPartAt, steps once and starts the repeat timer, whose first tick only switches to the
 * fast interval; MouseUp, MouseLeave or the thumb reaching the pointer stop it. Painting copies
 * arrow and thumb cells from the skin image by state column and stretches a bundled bitmap over
 * the track.
 */
#include "KvLessScrollBar.h"

#include <QPointer>
#include <algorithm>
#include <cmath>

#include "Resources.h"

namespace {

constexpr int kArrowSize = 16;
constexpr int kMinThumb = 16;
constexpr int kCap = 3;    // thumb caps along the track
constexpr int kStep = 1;   // every arrow step and every page step

// The track backgrounds, loaded once: "ScrollBarBgH" (1 x 16) and "ScrollBarBgV" (16 x 1).
const TBitmap& TrackBackground(TScrollBarKind kind)
{
    static const TBitmap horizontal = [] {
        TBitmap b;
        b.LoadFromResourceName(HInstance, QStringLiteral("ScrollBarBgH"));
        return b;
    }();
    static const TBitmap vertical = [] {
        TBitmap b;
        b.LoadFromResourceName(HInstance, QStringLiteral("ScrollBarBgV"));
        return b;
    }();
    return kind == sbHorizontal ? horizontal : vertical;
}

} // namespace

// ---- plain functions

int RoundHalfEven(double x)
{
    // Values away from a half round to the nearest integer; exact halves go to the even one: 2.5
    // gives 2, 3.5 gives 4, -0.5 gives 0.
    const double below = std::floor(x);
    const double rest = x - below;
    if (rest != 0.5)
        return int(rest < 0.5 ? below : below + 1);
    return int(std::fmod(below, 2.0) == 0 ? below : below + 1);
}

// Example: Min 0, Max 100, PageSize 10 give a last position of 91, so 95 becomes 91 and -3 becomes
// 0.
int ClampScrollPosition(int value, int min, int max, int pageSize)
{
    // A page larger than the range would give an end below Min: Min wins.
    const int last = pageSize == 0 ? max : max - pageSize + 1;
    return std::max(min, std::min(value, last));
}

int PositionAfterSetMax(int position, int min, int max, int pageSize)
{
    // Without a page the position is only lowered, never raised to Min.
    if (pageSize == 0)
        return std::min(position, max);
    return std::max(min, std::min(position, max - pageSize + 1));
}

bool PageSizeFits(int position, int min, int max, int pageSize)
{
    // Example: Min 0, Max 100, Position 95: a page of 6 fits (101 <= 101), a page of 7 does not.
    return position - min + pageSize <= max - min + 1;
}

// Example: a 168-pixel track with Min 0, Max 99 and PageSize 10 gives 16.8, so 17. An empty count
// (Max = Min - 1) gives 0, hence 16.
int ScrollThumbLength(int trackLength, int min, int max, int pageSize)
{
    if (pageSize == 0)
        return kMinThumb;
    const int count = max - min + 1;
    const double quotient = count == 0 ? 0.0 : double(trackLength) * pageSize / count;
    return std::max(kMinThumb, RoundHalfEven(quotient));
}

TKvScrollBarLayout LayoutScrollBar(TScrollBarKind kind, int width, int height, int min, int max, int position,
                                   int pageSize)
{
    // Arrows take 16 pixels at each end and the track lies between. The thumb's centre moves from
    // half a thumb inside one track end to half inside the other, in proportion to the position.
    // Example: width 200, Min 0, Max 99, PageSize 10, Position 45: track 16..184, length 17, half
    // 8, centres 24..176, ratio 45/90 = 0.5, offset 76, thumb 92..108.
    TKvScrollBarLayout l;
    const bool horizontal = kind == sbHorizontal;
    if (horizontal) {
        l.minArrow = Rect(0, 0, kArrowSize, height);
        l.maxArrow = Rect(width - kArrowSize, 0, width, height);
        l.track = Rect(kArrowSize, 0, width - kArrowSize, height);
    } else {
        l.minArrow = Rect(0, 0, width, kArrowSize);
        l.maxArrow = Rect(0, height - kArrowSize, width, height);
        l.track = Rect(0, kArrowSize, width, height - kArrowSize);
    }
    const int trackStart = horizontal ? l.track.Left : l.track.Top;
    const int trackEnd = horizontal ? l.track.Right : l.track.Bottom;
    l.length = ScrollThumbLength(trackEnd - trackStart, min, max, pageSize);

    // The ratio stays 0 when the range leaves no room, so the thumb rests at the Min end.
    double ratio = 0;
    if (pageSize == 0) {
        if (max != min)
            ratio = double(position - min) / (max - min);
    } else if (max - pageSize + 1 - min > 0) {
        ratio = double(position - min) / (max - pageSize + 1 - min);
    }
    const int half = l.length / 2;
    l.firstCentre = trackStart + half;
    l.lastCentre = trackEnd - half;
    l.offset = RoundHalfEven((l.lastCentre - l.firstCentre) * ratio);
    const int from = l.firstCentre + l.offset - half;
    const int to = l.firstCentre + l.offset + half;
    l.thumb = horizontal ? Rect(from, l.track.Top, to, l.track.Bottom) : Rect(l.track.Left, from, l.track.Right, to);
    return l;
}

// Maps the press offset plus the pointer's travel onto the span of centres, clamped to 0..1, then
// onto the position steps. Continuing the layout example, a drag of 38 pixels gives (38 + 76) /
// 152 = 0.75, and 90 x 0.75 = 67.5 rounds to 68.
int ScrollPositionFromDrag(const TKvScrollBarLayout& layout, int d, int offsetAtPress, int min, int max, int pageSize)
{
    const int span = layout.lastCentre - layout.firstCentre;
    double t = span > 0 ? double(d + offsetAtPress) / span : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    const int steps = pageSize == 0 ? max - min : max - min - pageSize + 1;
    return min + RoundHalfEven(steps * t);
}

int ScrollBarPartAt(const TKvScrollBarLayout& layout, const TPoint& point)
{
    // The thumb is tested first, so it wins where it overlaps an arrow; the bare track counts as
    // no part.
    if (layout.thumb.Contains(point))
        return TKvLessScrollBar::ptThumb;
    if (layout.minArrow.Contains(point))
        return TKvLessScrollBar::ptMinArrow;
    if (layout.maxArrow.Contains(point))
        return TKvLessScrollBar::ptMaxArrow;
    return TKvLessScrollBar::ptNone;
}

// ---- TKvLessScrollBar

TKvLessScrollBar::TKvLessScrollBar(TComponent* owner) : TKvGraphicControl(owner)
{
    SetBounds(0, 0, 200, 16);
    SetControlStyle(ControlStyle() & ~csOpaque); // the parent shows where nothing is drawn
    RequestSkin(QStringLiteral("ScrollBar"));
}

TKvScrollBarLayout TKvLessScrollBar::Layout() const
{
    return LayoutScrollBar(kind_, Width(), Height(), min_, max_, position_, pageSize_);
}

void TKvLessScrollBar::SetPosition(int value)
{
    value = ClampScrollPosition(value, min_, max_, pageSize_);
    if (value == position_)
        return;
    position_ = value;
    Repaint();
    FireEvent(OnChange, this);
}

void TKvLessScrollBar::SetPageSize(int value)
{
    // A size that would not fit is dropped and the old one kept, but the bar still repaints.
    if (PageSizeFits(position_, min_, max_, value))
        pageSize_ = value;
    Invalidate();
}

void TKvLessScrollBar::SetKind(TScrollBarKind kind)
{
    if (kind == kind_)
        return;
    kind_ = kind;
    const TComponentState state = ComponentState();
    // Only in the designer and not while loading: a bar lying the wrong way has its width and
    // height swapped, so 200 x 16 turned vertical becomes 16 x 200.
    if ((state & csDesigning) && !(state & csLoading)) {
        const bool wrongWay = kind == sbVertical ? Width() > Height() : Height() > Width();
        if (wrongWay)
            SetBounds(Left(), Top(), Height(), Width());
    }
    Invalidate();
}

void TKvLessScrollBar::SetMin(int value)
{
    if (value == min_)
        return;
    min_ = value;
    // Raising Min only pulls the position up; neither Max nor the page is checked.
    position_ = std::max(position_, min_);
    Invalidate();
}

void TKvLessScrollBar::SetMax(int value)
{
    if (value == max_)
        return;
    max_ = value;
    position_ = PositionAfterSetMax(position_, min_, max_, pageSize_);
    Invalidate();
}

void TKvLessScrollBar::SetParams(int min, int max, int position, int pageSize)
{
    // Stores the values as given and clamps only the position; the page size is not tested with
    // PageSizeFits and no event fires.
    min_ = min;
    max_ = max;
    pageSize_ = pageSize;
    position_ = ClampScrollPosition(position, min, max, pageSize);
    Invalidate();
}

// ---- mouse

void TKvLessScrollBar::StepArrow(RepeatAction action)
{
    // A set click handler replaces the step entirely, so the position then changes only if the
    // handler changes it.
    if (action == raArrowToMin) {
        if (OnDownButtonClick)
            OnDownButtonClick(this);
        else
            SetPosition(position_ - kStep);
    } else if (OnUpButtonClick) {
        OnUpButtonClick(this);
    } else {
        SetPosition(position_ + kStep);
    }
}

void TKvLessScrollBar::StartRepeat(RepeatAction action)
{
    action_ = action;
    // The first tick after kFirstRepeat only switches the timer to kRepeat, so a held button waits
    // before repeating.
    SetTimer(kRepeatTimer, kFirstRepeat);
}

void TKvLessScrollBar::StopRepeat()
{
    KillTimer(kRepeatTimer);
    action_ = raNone;
}

bool TKvLessScrollBar::BeforeThumb(const TPoint& point) const
{
    const TRect thumb = Layout().thumb;
    return kind_ == sbHorizontal ? point.x() < thumb.Left : point.y() < thumb.Top;
}

bool TKvLessScrollBar::AfterThumb(const TPoint& point) const
{
    const TRect thumb = Layout().thumb;
    return kind_ == sbHorizontal ? point.x() > thumb.Right : point.y() > thumb.Bottom;
}

void TKvLessScrollBar::HotTrack(const TPoint& point)
{
    int hot = ScrollBarPartAt(Layout(), point);
    if (pressedPart_ != ptNone && hot != pressedPart_)
        hot = ptNone; // while a part is pressed no other part becomes hot
    if (hot == hotPart_)
        return;
    if (hotPart_ != ptNone)
        parts_[hotPart_].hot = false;
    if (hot != ptNone)
        parts_[hot].hot = true;
    hotPart_ = hot;
    Invalidate();
}

void TKvLessScrollBar::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    // The QPointer becomes null if the control is destroyed by the inherited handler or by an
    // event fired from here; later steps check it before touching members.
    QPointer<TKvLessScrollBar> guard(this);
    TKvGraphicControl::MouseDown(button, shift, x, y);
    if (!guard || button != mbLeft)
        return;
    const TPoint point(x, y);
    lastPointer_ = point;
    mouseHeld_ = true;
    action_ = raNone;
    firstTick_ = true;
    const TKvScrollBarLayout layout = Layout();
    const int part = ScrollBarPartAt(layout, point);
    if (part != ptNone) {
        pressedPart_ = part;
        parts_[part].pressed = true;
        Invalidate();
        // A thumb press records the pointer's coordinate along the track and the current offset;
        // MouseMove measures drags from them.
        if (part == ptThumb) {
            pressCoord_ = AlongTrack(point);
            pressOffset_ = layout.offset;
            dragging_ = true;
            return;
        }
        const RepeatAction action = part == ptMinArrow ? raArrowToMin : raArrowToMax;
        StepArrow(action);
        if (guard)
            StartRepeat(action);
        return;
    }
    // A press on the track outside the thumb steps towards the pointer's side, starts the page
    // repeat, then fires OnPageUp or OnPageDown.
    if (!layout.track.Contains(point))
        return;
    if (BeforeThumb(point)) {
        SetPosition(position_ - kStep);
        if (!guard)
            return;
        StartRepeat(raPageToMin);
        FireEvent(OnPageUp, this);
    } else {
        SetPosition(position_ + kStep);
        if (!guard)
            return;
        StartRepeat(raPageToMax);
        FireEvent(OnPageDown, this);
    }
}

void TKvLessScrollBar::MouseMove(TShiftState shift, int x, int y)
{
    const TPoint point(x, y);
    lastPointer_ = point;
    HotTrack(point);
    // Each move computes the position from the total travel since the press, not from the last
    // move.
    if (dragging_)
        SetPosition(ScrollPositionFromDrag(Layout(), AlongTrack(point) - pressCoord_, pressOffset_, min_, max_,
                                           pageSize_));
    TKvGraphicControl::MouseMove(shift, x, y);
}

void TKvLessScrollBar::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    QPointer<TKvLessScrollBar> guard(this);
    TKvGraphicControl::MouseUp(button, shift, x, y);
    if (!guard)
        return;
    mouseHeld_ = false;
    // A track press leaves no pressed part, so its repeat must stop here before the early return
    // below.
    if (action_ == raPageToMin || action_ == raPageToMax)
        StopRepeat();
    const int pressed = pressedPart_;
    pressedPart_ = ptNone;
    if (pressed == ptNone)
        return;
    parts_[pressed].pressed = false;
    // The released part stays hot only if the pointer is still over it.
    if (pressed != hotPart_)
        parts_[pressed].hot = false;
    Invalidate();
    if (pressed == ptThumb)
        dragging_ = false;
    else
        StopRepeat();
    if (button == mbLeft && pressed == ptThumb)
        FireEvent(OnLastChange, this);
}

void TKvLessScrollBar::MouseLeave()
{
    if (!(ComponentState() & csDesigning)) {
        // A pressed or dragged part keeps its hot look after the pointer leaves.
        if (hotPart_ != ptNone && pressedPart_ == ptNone && !dragging_) {
            parts_[hotPart_].hot = false;
            hotPart_ = ptNone;
            Invalidate();
        }
        // Paging towards Max stops when the pointer leaves; paging towards Min goes on.
        if (mouseHeld_ && action_ == raPageToMax)
            StopRepeat();
    }
    TKvGraphicControl::MouseLeave();
}

bool TKvLessScrollBar::DoMouseWheel(TShiftState, int wheelDelta, const TPoint&)
{
    TWinControl* parent = Parent();
    // The wheel acts only while the parent is focused; each call moves one step whatever the
    // delta's size, a positive delta towards Min.
    if (!parent || !parent->CanFocus() || !parent->Focused())
        return false;
    SetPosition(position_ + (wheelDelta > 0 ? -kStep : kStep));
    return true;
}

// ---- messages and the repeat timer

void TKvLessScrollBar::WndProc(TMessage& message)
{
    switch (message.Msg) {
    case WM_TIMER: TimerWndProc(message); return;
    case CM_WANTSPECIALKEY:
        TKvGraphicControl::WndProc(message);
        // The arrow keys, VK_LEFT through VK_DOWN, are marked wanted after the inherited handling.
        if (message.WParam >= VK_LEFT && message.WParam <= VK_DOWN)
            message.Result = 1;
        return;
    default: TKvGraphicControl::WndProc(message);
    }
}

void TKvLessScrollBar::TimerWndProc(TMessage& message)
{
    if (message.Msg != WM_TIMER || unsigned(message.WParam) != kRepeatTimer)
        return;
    if (firstTick_) {
        firstTick_ = false;
        KillTimer(kRepeatTimer);
        SetTimer(kRepeatTimer, kRepeat);
        return;
    }
    switch (action_) {
    case raArrowToMin:
    case raArrowToMax: StepArrow(action_); return;
    // Paging re-checks the pointer against the moved thumb on each tick and stops once the thumb
    // reaches it.
    case raPageToMin:
        HotTrack(lastPointer_);
        if (!BeforeThumb(lastPointer_)) {
            StopRepeat();
            return;
        }
        SetPosition(position_ - kStep);
        FireEvent(OnPageUp, this);
        return;
    case raPageToMax:
        HotTrack(lastPointer_);
        if (!AfterThumb(lastPointer_)) {
            StopRepeat();
            return;
        }
        SetPosition(position_ + kStep);
        FireEvent(OnPageDown, this);
        return;
    case raNone: KillTimer(kRepeatTimer); return;
    }
}

// ---- painting

int TKvLessScrollBar::StateColumn(int part) const
{
    if (parts_[part].pressed)
        return 32;
    return parts_[part].hot ? 16 : 0;
}

void TKvLessScrollBar::Paint()
{
    TKvControlSkinManager* image = SkinManager();
    if (Width() <= 0 || Height() <= 0 || !image)
        return;
    TCanvas& canvas = Canvas();
    const TKvScrollBarLayout layout = Layout();
    // PNG skins use white as the transparent colour; other skins use their top-left pixel.
    const TColor key = image->IsPng() ? clWhite : image->GetPixel(0, 0);
    PaintArrow(canvas, layout.minArrow, ptMinArrow, 0, key);
    PaintTrack(canvas);
    PaintThumb(canvas, layout.thumb, key);
    PaintArrow(canvas, layout.maxArrow, ptMaxArrow, 32, key);
}

void TKvLessScrollBar::PaintArrow(TCanvas& canvas, const TRect& rect, int part, int sourceTop, TColor key)
{
    // Horizontal cells start at x 0, vertical ones at x 48, and the state column adds 0, 16 or 32;
    // the min arrow comes from row 0 and the max arrow from row 32.
    const int b = kind_ == sbHorizontal ? 0 : 48;
    const int x = b + StateColumn(part);
    SkinManager()->DrawTransparent(canvas, Rect(x, sourceTop, x + 16, sourceTop + 16), rect, key, false);
}

void TKvLessScrollBar::PaintTrack(TCanvas& canvas)
{
    // The vertical track is drawn 16 pixels wide whatever the bar's width.
    const TBitmap& background = TrackBackground(kind_);
    const TRect dest = kind_ == sbHorizontal ? Rect(kArrowSize, 0, Width() - kArrowSize, Height())
                                             : Rect(0, kArrowSize, 16, Height() - kArrowSize);
    canvas.StretchBlt(dest, background.Image(), Rect(0, 0, background.Width(), background.Height()));
}

// Thumb cells lie in source rows 16..32. Each 3-pixel end cap is drawn transparent, and a
// one-pixel slice between them is stretched over the middle: column s+3 horizontally, row 19
// vertically.
void TKvLessScrollBar::PaintThumb(TCanvas& canvas, const TRect& thumb, TColor key)
{
    TKvControlSkinManager* image = SkinManager();
    const int state = StateColumn(ptThumb);
    if (kind_ == sbHorizontal) {
        const int s = state;
        const int top = thumb.Top, bottom = thumb.Bottom;
        image->DrawTransparent(canvas, Rect(s, 16, s + kCap, 32), Rect(thumb.Left, top, thumb.Left + kCap, bottom),
                               key, false);
        image->DrawPart(canvas, Rect(s + kCap, 16, s + kCap + 1, 32),
                        Rect(thumb.Left + kCap, top, thumb.Right - kCap, bottom));
        image->DrawTransparent(canvas, Rect(s + 13, 16, s + 16, 32), Rect(thumb.Right - kCap, top, thumb.Right, bottom),
                               key, false);
        return;
    }
    const int s = 48 + state;
    const int left = thumb.Left, right = thumb.Right;
    image->DrawTransparent(canvas, Rect(s, 16, s + 16, 19), Rect(left, thumb.Top, right, thumb.Top + kCap), key, false);
    image->DrawPart(canvas, Rect(s, 19, s + 16, 20), Rect(left, thumb.Top + kCap, right, thumb.Bottom - kCap));
    image->DrawTransparent(canvas, Rect(s, 29, s + 16, 32), Rect(left, thumb.Bottom - kCap, right, thumb.Bottom), key,
                           false);
}
