/*
 * Implements the glyph, caption and focus geometry shared by check boxes and radio buttons, and
 * the skinned check box itself. Paint passes the box's state to PaintCheckControl as a
 * TKvCheckLook with radio set to false. A left press toggles the box at once, and a release
 * outside the box reverts it. Space toggles the box and fires Click only when both its press and
 * its release land on the focused box. Mouse enter and leave set the hot look.
 */
#include "KvCheckBox.h"

#include <QApplication>
#include <QPointer>
#include <algorithm>

namespace {

// Side of one glyph cell, in pixels.
constexpr int kGlyph = 15;

} // namespace

// ---- plain functions

TRect CheckGlyphRect(TKvLayout layout, int width, int height)
{
    // t centres the glyph vertically; a height of 17 gives t = 1 and glyph rows 1 to 16.
    const int t = (height - kGlyph) / 2;
    switch (layout) {
    case Kv_LayLeft: return Rect(1, t, 1 + kGlyph, t + kGlyph);
    case Kv_LayRight: return Rect(width - 16, t, width - 1, t + kGlyph);
    default: return {};
    }
}

TRect CheckGlyphSource(bool radio, bool checked, bool hot)
{
    const int top = radio ? 0 : kGlyph;
    // Columns are, in order: checked, checked and hot, unchecked, unchecked and hot. An unchecked,
    // hot check box takes Bounds(45, 15, 15, 15).
    const int column = (checked ? 0 : 2) + (hot ? 1 : 0);
    return Bounds(column * kGlyph, top, kGlyph, kGlyph);
}

TRect CheckCaptionRect(TKvLayout layout, int width, int height, int textHeight)
{
    const int y = (height - textHeight) / 2;
    switch (layout) {
    // Starting the caption at 19 leaves room for the glyph at 1 to 16 plus a gap.
    case Kv_LayLeft: return Rect(19, y, width - 1, height - y);
    case Kv_LayRight: return Rect(1, y, width - 19, height - y);
    default: return {};
    }
}

TRect CheckFocusRect(TKvLayout layout, const TRect& caption, const TRect& glyph, int textW, int textH)
{
    if (textW <= 0)
        return glyph.Inflate(1, 1);
    // The frame is no wider than the caption's rectangle; in the right layout it hugs the right
    // edge.
    const int width = std::min(textW, caption.Width());
    const int left = layout == Kv_LayRight ? caption.Right - width : caption.Left;
    return Rect(left - 1, caption.Top, left + width + 1, caption.Top + std::min(textH, caption.Height()));
}

void PaintCheckControl(TCanvas& canvas, TKvControlSkinManager* image, const TRect& client, const QString& caption,
                       const TFont& font, const TKvCheckLook& look)
{
    // Top and bottom layouts paint neither the glyph nor the caption.
    if (look.layout != Kv_LayLeft && look.layout != Kv_LayRight)
        return;
    const TRect glyph = CheckGlyphRect(look.layout, client.Width(), client.Height());
    if (image) {
        // PNG skins use white as the transparent key; any other skin uses its top-left pixel.
        const TColor key = image->IsPng() ? clWhite : image->GetPixel(0, 0);
        image->DrawTransparent(canvas, CheckGlyphSource(look.radio, look.checked, look.hot && look.enabled), glyph,
                               key, false);
    }
    canvas.Font = font;
    canvas.Brush.Style = bsClear;
    // The height of "Hy" covers both ascenders and descenders, for vertical centring.
    TRect text = CheckCaptionRect(look.layout, client.Width(), client.Height(), canvas.TextHeight(QStringLiteral("Hy")));
    const unsigned flags = DT_WORDBREAK | (look.layout == Kv_LayRight ? DT_RIGHT : DT_LEFT);
    if (look.enabled) {
        canvas.DrawText(caption, text, flags);
    } else {
        // When disabled, the caption is drawn in the highlight colour one pixel down and right,
        // then in the shadow colour on top, which gives an embossed look.
        TRect raised = text.Offset(1, 1);
        canvas.Font.Color = clBtnHighlight;
        canvas.DrawText(caption, raised, flags);
        canvas.Font.Color = clBtnShadow;
        canvas.DrawText(caption, text, flags);
    }
    if (!look.focused)
        return;
    // DT_CALCRECT resizes measured to fit the wrapped caption; an empty caption passes a width of
    // 0, so the frame goes round the glyph.
    TRect measured = text;
    if (!caption.isEmpty())
        canvas.DrawText(caption, measured, flags | DT_CALCRECT);
    canvas.DrawFocusRect(CheckFocusRect(look.layout, text, glyph, caption.isEmpty() ? 0 : measured.Width(),
                                        measured.Height()));
}

bool ApplicationActive() { return QApplication::activeWindow() != nullptr; }

// ---- TKvCheckBox

TKvCheckBox::TKvCheckBox(TComponent* owner) : TKvGraphicControl(owner)
{
    SetControlStyle(csCaptureMouse | csClickEvents | csSetCaption);
    RequestSkin(QStringLiteral("CheckRadiobtn"));
    SetTabFocus(true);
}

void TKvCheckBox::SetChecked(bool checked)
{
    if (checked == checked_)
        return;
    checked_ = checked;
    Invalidate();
}

void TKvCheckBox::SetLayout(TKvLayout layout)
{
    layout_ = layout;
    Invalidate();
}

void TKvCheckBox::Paint()
{
    PaintCheckControl(Canvas(), SkinManager(), ClientRect(), Caption(), Font(),
                      {layout_, false, checked_, hot_, Enabled(), Focused()});
}

void TKvCheckBox::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    // The box toggles on the press itself, and remembers what it showed before in case the release
    // lands outside.
    if (button == mbLeft && Enabled()) {
        pressed_ = true;
        checkedBeforePress_ = checked_;
        SetChecked(!checked_);
    }
    TKvGraphicControl::MouseDown(button, shift, x, y);
}

void TKvCheckBox::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    // A press released outside is no click: the box goes back to what it showed before, without an event.
    if (button == mbLeft && pressed_) {
        pressed_ = false;
        // A release inside the box keeps the toggled state.
        if (!ClientRect().Contains(TPoint(x, y)))
            SetChecked(checkedBeforePress_);
    }
    TKvGraphicControl::MouseUp(button, shift, x, y);
}

void TKvCheckBox::Resize()
{
    Invalidate();
    TKvGraphicControl::Resize();
}

void TKvCheckBox::MouseEnter()
{
    // The box does not turn hot in design mode, while no window of the application is active, when
    // it is already hot, or when it is disabled.
    if (!(ComponentState() & csDesigning) && ApplicationActive() && !hot_ && Enabled()) {
        hot_ = true;
        Invalidate();
    }
    TKvGraphicControl::MouseEnter();
}

void TKvCheckBox::MouseLeave()
{
    hot_ = false;
    // A disabled box never shows the hot look, so there is nothing to repaint.
    if (Enabled())
        Invalidate();
    TKvGraphicControl::MouseLeave();
}

void TKvCheckBox::TextChanged()
{
    // A box with no parent skips the repaint.
    if (Parent())
        Invalidate();
}

void TKvCheckBox::FontChanged() { Invalidate(); }

void TKvCheckBox::KeyDown(unsigned short& key, TShiftState shift)
{
    // Only Space with no modifier counts; the key is cleared to 0 here, and the toggle waits for
    // the release.
    if (key == VK_SPACE && shift == 0 && Enabled()) {
        key = 0;
        spacePressed_ = true;
    }
}

void TKvCheckBox::KeyUp(unsigned short& key, TShiftState)
{
    // The toggle happens only if Space also went down on this box.
    if (key != VK_SPACE || !spacePressed_)
        return;
    key = 0;
    spacePressed_ = false;
    SetChecked(!checked_);
    // Unlike SetChecked, a Space toggle is followed by Click.
    Click();
}

void TKvCheckBox::FocusChanged()
{
    // Losing the focus while Space is held cancels the pending toggle.
    if (!Focused())
        spacePressed_ = false;
    Invalidate();
}
