/*
 * Draws a label as a caption, an underlined link or a two-pixel divider, choosing among them on
 * every paint. Setters store state and invalidate; the mouse hooks switch a link's hot flag and
 * cursor, and the change hooks repaint once the label has a parent.
 */
#include "KvLabel.h"

#include "KvCommonTypes.h"
#include "KvSkinManager.h"

namespace {

TColor FrameColor() { return SkinManagers ? SkinManagers->GetFrameColor() : clGray; }

} // namespace

// Wrapping text breaks at words and is not centred vertically; single-line text is centred
// vertically and ends in an ellipsis when too wide. Left alignment adds no flag.
unsigned LabelTextFlags(TAlignment alignment, bool wordWrap)
{
    unsigned flags = wordWrap ? DT_EDITCONTROL | DT_WORDBREAK : DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS;
    if (alignment == taRightJustify)
        flags |= DT_RIGHT;
    else if (alignment == taCenter)
        flags |= DT_CENTER;
    return flags;
}

TKvLabel::TKvLabel(TComponent* owner) : TGraphicControl(owner)
{
    SetControlStyle(csCaptureMouse | csClickEvents | csSetCaption);
    SetBounds(0, 0, 100, 17);
}

// Dividers ignore alignment, so only the text styles repaint.
void TKvLabel::SetAlignment(TAlignment alignment)
{
    if (alignment == alignment_)
        return;
    alignment_ = alignment;
    if (style_ == Kv_None || style_ == Kv_Link)
        Invalidate();
}

// Leaving a line style keeps the 2-pixel size.
void TKvLabel::SetLbStyle(TKvLabelStyle style)
{
    if (style == style_)
        return;
    style_ = style;
    if (style == Kv_HSplit)
        SetHeight(2);
    else if (style == Kv_VSplit)
        SetWidth(2);
    Invalidate();
}

void TKvLabel::SetWordWap(bool wordWrap)
{
    if (wordWrap == wordWrap_)
        return;
    wordWrap_ = wordWrap;
    Invalidate();
}

void TKvLabel::Paint()
{
    TCanvas& canvas = Canvas();
    if (style_ == Kv_HSplit || style_ == Kv_VSplit)
        PaintLine(canvas);
    else
        PaintText(canvas);
}

void TKvLabel::PaintText(TCanvas& canvas)
{
    canvas.Font = Font();
    // fsUnderline replaces the font's other styles; the frame colour shows only while hot and
    // enabled.
    if (style_ == Kv_Link) {
        canvas.Font.Style = fsUnderline;
        if (hot_ && Enabled())
            canvas.Font.Color = FrameColor();
    }
    canvas.Brush.Style = bsClear;
    const unsigned flags = LabelTextFlags(alignment_, wordWrap_);
    TRect r = ClientRect();
    if (Enabled()) {
        canvas.DrawText(Caption(), r, flags);
        return;
    }
    // A disabled label, link or not, is drawn engraved in the button highlight and shadow colours.
    canvas.DrawEngravedText(Caption(), r, flags, clBtnHighlight, clBtnShadow);
}

void TKvLabel::PaintLine(TCanvas& canvas)
{
    // The first pixel row or column takes the frame colour and the second white.
    canvas.Brush.Style = bsSolid;
    const bool horizontal = style_ == Kv_HSplit;
    canvas.Brush.Color = FrameColor();
    canvas.FillRect(horizontal ? Rect(0, 0, Width(), 1) : Rect(0, 0, 1, Height()));
    canvas.Brush.Color = clWhite;
    canvas.FillRect(horizontal ? Rect(0, 1, Width(), 2) : Rect(1, 0, 2, Height()));
}

void TKvLabel::MouseEnter()
{
    if (style_ == Kv_Link) {
        hot_ = true;
        SetCursor(crKvHand);
        if (Enabled())
            Invalidate();
    }
    TGraphicControl::MouseEnter();
}

void TKvLabel::MouseLeave()
{
    if (style_ == Kv_Link) {
        hot_ = false;
        SetCursor(crDefault);
        if (Enabled())
            Invalidate();
    }
    TGraphicControl::MouseLeave();
}

// A disabled label repaints too: its embossed caption shows the new text or font.
void TKvLabel::TextChanged()
{
    if (Parent())
        Invalidate();
}

void TKvLabel::FontChanged()
{
    if (Parent())
        Invalidate();
}

void TKvLabel::EnabledChanged()
{
    if (Parent())
        Invalidate();
}
