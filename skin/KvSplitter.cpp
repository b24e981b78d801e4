/*
 * Drives a splitter bar. A left press finds the visible, enabled control just outside the
 * splitter's edge and computes the size limit. Each mouse move then becomes a clamped new size and
 * split offset through the plain functions above. Depending on ResizeStyle, the drag shows as a
 * sizing line or resizes the control live, and release applies the size. control_ doubles as the
 * dragging flag, and a message hook lets Esc end the drag from anywhere.
 */
#include "KvSplitter.h"

#include "KvCommonFuncs.h"
#include "SizingLine.h"

namespace {

// The bar moves along x for alLeft and alRight, and along y for every other alignment.
bool Horizontal(TAlign align) { return align == alLeft || align == alRight; }

} // namespace

// ---- plain functions

bool SplitterProbePoint(TAlign align, const TRect& b, TPoint& point)
{
    // The probe sits on the side facing the control: one pixel left of Left or above Top, or at
    // Right or Bottom.
    switch (align) {
    case alLeft: point = TPoint(b.Left - 1, b.Top); return true;
    case alRight: point = TPoint(b.Right, b.Top); return true;
    case alTop: point = TPoint(b.Left, b.Top - 1); return true;
    case alBottom: point = TPoint(b.Left, b.Bottom); return true;
    default: return false;
    }
}

TRect SplitterProbeBounds(TAlign align, TRect r)
{
    const bool towardsStart = align == alTop || align == alLeft;
    // Without this widening, a control with zero width or height could never contain the probe
    // point and would not be found.
    if (r.Right == r.Left) {
        if (towardsStart)
            --r.Left;
        else
            ++r.Right;
    }
    if (r.Bottom == r.Top) {
        if (towardsStart)
            --r.Top;
        else
            ++r.Bottom;
    }
    return r;
}

int SplitterMaxSize(int parentClientExtent, int minSize, int alignedExtents, int controlExtent)
{
    // Example: client width 400, MinSize 30, aligned widths 155 (the splitter's 5 and the
    // control's 150), control 150: 400 - 30 - 155 + 150 = 365.
    return parentClientExtent - minSize - alignedExtents + controlExtent;
}

TKvSplitSize SplitterSizeFor(TAlign align, int controlExtent, int split, int clientMinSize, int maxSize)
{
    // For right- and bottom-aligned controls, a move towards the end shrinks the control, so the
    // split is subtracted.
    const bool fromEnd = align == alRight || align == alBottom;
    const int s = fromEnd ? controlExtent - split : controlExtent + split;
    int size = s;
    if (size < clientMinSize)
        size = clientMinSize;
    else if (size > maxSize)
        size = maxSize;
    // The split gives back what the clamp took off. For example, alRight with extent 150, split
    // -20 and max 160 gives s = 170, size 160 and split -20 + 10 = -10.
    return {size, fromEnd ? split + (s - size) : split + (size - s)};
}

// ---- TKvSplitter

TKvSplitter::TKvSplitter(TComponent* owner) : TKvGraphicControl(owner)
{
    SetBounds(0, 0, 5, 100);
    SetCursor(crHSplit);
    SetAlign(alLeft);
    RequestSkin(QStringLiteral("Menu"));
}

// A splitter destroyed mid-drag still removes its Esc hook and its line.
TKvSplitter::~TKvSplitter() { StopWatching(); }

void TKvSplitter::SetMinSize(int value) { minSize_ = std::max(1, value); }

bool TKvSplitter::CanResize(int& newSize)
{
    bool accept = true;
    // accept starts true, so without a handler every size passes; a handler may also change
    // newSize.
    FireEvent(OnCanResize, this, newSize, accept);
    return accept;
}

bool TKvSplitter::DoCanResize(int& newSize) { return CanResize(newSize); }

void TKvSplitter::RequestAlign()
{
    TKvGraphicControl::RequestAlign();
    // Only a split cursor is switched, so any other cursor set on the splitter survives a change
    // of alignment.
    if (Cursor() == crHSplit || Cursor() == crVSplit)
        SetCursor(Align() == alTop || Align() == alBottom ? crVSplit : crHSplit);
}

TControl* TKvSplitter::FindControl() const
{
    TPoint probe;
    if (!Parent() || !SplitterProbePoint(Align(), BoundsRect(), probe))
        return nullptr;
    // The first qualifying control in the parent's list order wins.
    for (TControl* control : Parent()->ControlList()) {
        if (!control->Visible() || !control->Enabled())
            continue;
        if (SplitterProbeBounds(Align(), control->BoundsRect()).Contains(probe))
            return control;
    }
    return nullptr;
}

int TKvSplitter::ComputeMaxSize() const
{
    // Only the visible controls take room, along both axes alike.
    const bool horizontal = Horizontal(Align());
    int aligned = 0;
    // Parent() is not checked here because this runs only after FindControl has found a control,
    // which needs a parent.
    for (TControl* control : Parent()->ControlList()) {
        if (!control->Visible())
            continue;
        if (horizontal && (control->Align() == alLeft || control->Align() == alRight))
            aligned += control->Width();
        else if (!horizontal && (control->Align() == alTop || control->Align() == alBottom))
            aligned += control->Height();
    }
    const TRect client = Parent()->ClientRect();
    return horizontal ? SplitterMaxSize(client.Width(), minSize_, aligned, control_->Width())
                      : SplitterMaxSize(client.Height(), minSize_, aligned, control_->Height());
}

TKvSplitSize TKvSplitter::SizeAt(int x, int y) const
{
    // The split is the mouse's distance from the press point along the bar's axis.
    if (Horizontal(Align()))
        return SplitterSizeFor(Align(), control_->Width(), x - downPos_.x(), ClientMinSize, maxSize_);
    return SplitterSizeFor(Align(), control_->Height(), y - downPos_.y(), ClientMinSize, maxSize_);
}

void TKvSplitter::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    TKvGraphicControl::MouseDown(button, shift, x, y);
    // A second press during a drag is ignored, as is any button but the left.
    if (button != mbLeft || control_)
        return;
    control_ = FindControl();
    downPos_ = TPoint(x, y);
    // downPos_ is set even when no control is found; control_ then stays null, so moves and the
    // release do nothing.
    if (!control_)
        return;
    maxSize_ = ComputeMaxSize();
    const TKvSplitSize size = SizeAt(x, y);
    newSize_ = size.newSize;
    split_ = size.split;
    if (LineStyle())
        line_ = new TSizingLine(Parent(), ResizeStyle == Kv_rsPattern);
    // Esc ends the drag whichever control has the keyboard.
    escapeHook_ = AddMessageHook([this](TMsg& message) {
        if (message.message != WM_KEYDOWN || message.wParam != VK_ESCAPE || !control_)
            return false;
        EndSizing();
        return true;
    });
    // DrawLine toggles, so this first call shows the line at the starting split.
    if (LineStyle())
        DrawLine();
}

void TKvSplitter::MouseMove(TShiftState shift, int x, int y)
{
    TKvGraphicControl::MouseMove(shift, x, y);
    if (!(shift & ssLeft) || !control_)
        return;
    const TKvSplitSize size = SizeAt(x, y);
    int newSize = size.newSize;
    // A refused size leaves the size, the split and the line as they were.
    if (!DoCanResize(newSize))
        return;
    // The first toggle hides the line at the old split; the one below shows it at the new split.
    if (LineStyle())
        DrawLine();
    newSize_ = newSize;
    split_ = size.split;
    if (ResizeStyle == Kv_rsUpdate)
        UpdateControlSize();
    if (LineStyle())
        DrawLine();
}

void TKvSplitter::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    TKvGraphicControl::MouseUp(button, shift, x, y);
    if (!control_)
        return;
    if (LineStyle() && lineVisible_)
        DrawLine();
    Invalidate();
    UpdateControlSize();
    EndSizing();
}

void TKvSplitter::DrawLine()
{
    if (!line_)
        return;
    // Each call flips the state, so only paired calls keep the line showing.
    lineVisible_ = !lineVisible_;
    if (!lineVisible_) {
        line_->hide();
        return;
    }
    const TRect bar = Horizontal(Align()) ? Bounds(Left() + split_, Top(), Width(), Height())
                                          : Bounds(Left(), Top() + split_, Width(), Height());
    line_->ShowAt(bar);
}

void TKvSplitter::UpdateControlSize()
{
    // oldSize_ is the last size applied, so an unchanged size skips both the resize and OnMoved.
    if (newSize_ == oldSize_ || !control_)
        return;
    TControl* c = control_;
    switch (Align()) {
    case alLeft: c->SetWidth(newSize_); break;
    case alTop: c->SetHeight(newSize_); break;
    case alRight:
        // The near edge moves so the far edge stays put: Left 250, Width 150 and new size 170 give
        // Left 230, keeping the right edge at 400. Alignment is held off while position and size
        // change together.
        Parent()->DisableAlign();
        c->SetBounds(c->Left() + c->Width() - newSize_, c->Top(), newSize_, c->Height());
        Parent()->EnableAlign();
        break;
    case alBottom:
        Parent()->DisableAlign();
        c->SetBounds(c->Left(), c->Top() + c->Height() - newSize_, c->Width(), newSize_);
        Parent()->EnableAlign();
        break;
    default: break;
    }
    Repaint();
    FireEvent(OnMoved, this);
    oldSize_ = newSize_;
}

void TKvSplitter::StopWatching()
{
    if (escapeHook_) {
        RemoveMessageHook(escapeHook_);
        escapeHook_ = 0;
    }
    // QPointer turns null once its object is deleted, so with no line this deletes nothing.
    delete line_.data();
    lineVisible_ = false;
}

void TKvSplitter::EndSizing()
{
    if (control_) {
        if (lineVisible_)
            DrawLine();
        control_ = nullptr;
        StopWatching();
    }
    // OnMoved fires even when no drag was going on.
    FireEvent(OnMoved, this);
}

void TKvSplitter::Paint()
{
    TKvControlSkinManager* image = SkinManager();
    if (!image)
        return;
    TCanvas& canvas = Canvas();
    const int ih = image->GetHeight();
    // The fill is this pixel brightened; the outer lines are slightly darker.
    const TColor base = image->GetPixel(0, ih - 2);
    const TColor edge = ChangeBrightness(base, -5);
    const int w = Width(), h = Height();
    canvas.Brush = {ChangeBrightness(base, 70), bsSolid};
    canvas.FillRect(ClientRect());
    // The lines lie at the first pixel, the second pixel (in the image's bottom-left colour) and
    // the last pixel across the bar.
    const TColor lines[3] = {edge, image->GetPixel(0, ih - 1), edge};
    const bool vertical = Align() == alLeft || Align() == alRight;
    const int at[3] = {0, 1, (vertical ? w : h) - 1};
    for (int i = 0; i < 3; ++i) {
        canvas.Pen.Color = lines[i];
        canvas.Pen.Style = psSolid;
        if (vertical) {
            canvas.MoveTo(at[i], 0);
            canvas.LineTo(at[i], h);
        } else {
            canvas.MoveTo(0, at[i]);
            canvas.LineTo(w, at[i]);
        }
    }
}
