/*
 * Paints and drives a windowless skinned button that draws from the "Button" skin image, or from
 * the "ToolBtn" image when flat or in tool-bar style. Mouse, key and focus handlers set the hot_,
 * pressed_ and spacePressed_ flags and call Invalidate; Paint reads those flags and down_ to
 * choose which part of the image to draw. The free functions do the geometry: where the glyph and
 * caption go for each layout, the text and focus insets, and the nine slices of a 39 x 39
 * tool-button look. Click raises the base click and then pops up the attached menu below the
 * button, unless the click destroyed it.
 */
#include "KvSpeedButton.h"

#include <QPointer>
#include <algorithm>

#include "KvCommonFuncs.h"
#include "KvComponent.h"

namespace {

const QString kButton = QStringLiteral("Button");
const QString kToolBtn = QStringLiteral("ToolBtn");
constexpr int kLook = 39; // a look of "ToolBtn" is 39 x 39
constexpr TColor kDisabledText = RGB(128, 128, 128);

void CentreVertically(TRect& g, int height, int gh)
{
    // A glyph at least as tall as the button keeps the full height.
    if (gh >= height)
        return;
    // Example: height 30 and a 16 px glyph give top 7 and bottom 23.
    g.Top = (height - gh) / 2;
    g.Bottom = g.Top + gh;
}

void CentreHorizontally(TRect& g, int width, int gw)
{
    if (gw >= width)
        return;
    g.Left = (width - gw) / 2;
    g.Right = g.Left + gw;
}

} // namespace

// ---- plain functions

TKvButtonPlaces SpeedButtonPlaces(TKvLayout layout, int width, int height, int glyphW, int glyphH, int textW, int textH)
{
    // The glyph is clipped to the button, so a large glyph cannot push the layout outside it.
    const int gw = std::min(glyphW, width), gh = std::min(glyphH, height);
    TRect g = Rect(0, 0, width, height);
    TRect t;
    if (layout == Kv_LayLeft || layout == Kv_LayRight) {
        // The 2 px gap between glyph and text counts only when there is text.
        const int total = textW > 0 ? textW + gw + 2 : gw;
        if (total < width) {
            // Example with layout left, 100 x 30, a 16 x 16 glyph and 40 x 12 text: total 58, the
            // glyph spans 21..37 and is centred to 7..23, and the text gets (39, 0, 79, 30).
            g.Left += (width - total) / 2;
            g.Right = layout == Kv_LayLeft ? g.Left + gw : g.Left + total - 2;
        } else if (layout == Kv_LayLeft) {
            g.Right = g.Left + gw;
        }
        CentreVertically(g, height, gh);
        if (layout == Kv_LayLeft) {
            t = Rect(g.Right + 2, 0, g.Right + 2 + textW, height);
        } else {
            // For the right layout the group is first placed as a whole; the glyph then takes its
            // right end minus 2 px and the text goes to its left, but never left of x = 2.
            g.Left = g.Right - gw - 2;
            g.Right -= 2;
            t = Rect(std::max(2, g.Left - textW), 0, g.Left, height);
        }
        return {g, t};
    }
    const int total = textH > 0 ? textH + gh + 2 : gh;
    if (total < height) {
        g.Top += (height - total) / 2;
        // For top, the glyph comes first. Any other layout reserves the whole group here, and the
        // text then takes its top. Example 60 x 50, 16 x 16 glyph, 12 px text: total 30, top 10,
        // so the top layout gives glyph 10..26 with text at 28..40.
        g.Bottom = layout == Kv_LayTop ? g.Top + gh : g.Top + total;
    } else if (textH > 0) {
        // When the group does not fit, the glyph gives up the text's height plus the gap at the
        // bottom.
        g.Bottom -= textH + 2;
    }
    CentreHorizontally(g, width, gw);
    if (layout == Kv_LayTop) {
        t = Rect(0, g.Bottom + 2, width, g.Bottom + 2 + textH);
    } else {
        t = Rect(0, g.Top, width, textH > 0 ? g.Top + textH + 2 : g.Top);
        // The glyph starts right below the text; with the numbers above the text is 10..24 and the
        // glyph 24..40.
        g.Top = t.Bottom;
    }
    return {g, t};
}

TRect SpeedButtonTextRect(int width, int height) { return Rect(2, 3, width - 3, height - 3); }

TRect SpeedButtonFocusRect(int width, int height) { return Rect(3, 3, width - 3, height - 3); }

TKvNinePiece ToolBtnPieces(int c, int r, int width, int height)
{
    // The three rows of a look are 6, 23 and 10 px high. The edges keep their size and the middle
    // row stretches to height - 16.
    const int srcRows[4] = {r, r + 6, r + 29, r + kLook};
    const int dstRows[4] = {0, 6, height - 10, height};
    // The source columns are 7, 10 and 7 px, taken from c, c + 7 and c + 32, so part of the look
    // between c + 17 and c + 32 is not used.
    const int srcCols[2][3] = {{c, c + 7, c + 32}, {c + 7, c + 17, c + kLook}};
    const int dstCols[2][3] = {{0, 7, width - 7}, {7, width - 7, width}};
    TKvNinePiece pieces;
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            const int i = row * 3 + col;
            // Piece i is row * 3 + col. Example at c = 39, r = 0 on a 60 x 40 button: piece 4
            // copies (46, 6, 56, 29) to (7, 6, 53, 30).
            pieces.source[i] = Rect(srcCols[0][col], srcRows[row], srcCols[1][col], srcRows[row + 1]);
            pieces.dest[i] = Rect(dstCols[0][col], dstRows[row], dstCols[1][col], dstRows[row + 1]);
        }
    return pieces;
}

// ---- TKvSpeedButton

TKvSpeedButton::TKvSpeedButton(TComponent* owner) : TKvGraphicControl(owner)
{
    SetControlStyle(csCaptureMouse | csSetCaption);
    UseSkin(kButton);
    // The default height is the loaded image's height, or 21 when no image could be loaded.
    SetBounds(0, 0, 70, SkinManager() ? SkinManager()->GetHeight() : 21);
    glyph_.OnChange = [this] { Invalidate(); };
    SetTabFocus(true);
}

void TKvSpeedButton::UseSkin(const QString& element)
{
    skinElement_ = element;
    // skinElement_ is recorded so that a later style change can skip a request for the same image.
    RequestSkin(element); // leaves the old image's clients first
}

int TKvSpeedButton::LeftRSplit()
{
    // 0 means not read yet, and the registry's configuration supplies the width.
    if (leftRSplit_ == 0)
        leftRSplit_ = SkinManagers ? SkinManagers->Config().ReadInteger("Button", "LeftRSplit", 6) : 6;
    return leftRSplit_;
}

void TKvSpeedButton::SetToolBarBtnStyle(bool value)
{
    toolBarBtnStyle_ = value;
    const QString& wanted = value ? kToolBtn : kButton;
    // Only a real change of element asks for another image.
    if (skinElement_ != wanted)
        UseSkin(wanted);
    SetTabFocus(Framed());
}

void TKvSpeedButton::SetFlat(bool flat)
{
    if (flat == flat_)
        return;
    flat_ = flat;
    // A button that is flat or in tool-bar style draws from "ToolBtn"; only a plain button uses
    // "Button".
    UseSkin(flat || toolBarBtnStyle_ ? kToolBtn : kButton);
    SetTabFocus(Framed());
    Invalidate();
}

void TKvSpeedButton::SetDown(bool down)
{
    if (down == down_)
        return;
    down_ = down;
    Invalidate();
}

void TKvSpeedButton::SetGlyLayout(TKvLayout layout)
{
    if (layout == glyLayout_)
        return;
    glyLayout_ = layout;
    // A button not yet placed on a parent has nothing to repaint.
    if (Parent())
        Invalidate();
}

// ---- mouse

void TKvSpeedButton::MouseEnter()
{
    // A disabled button keeps whatever hot_ it had.
    if (Enabled()) {
        hot_ = true;
        Invalidate();
    }
    TKvGraphicControl::MouseEnter();
}

void TKvSpeedButton::MouseLeave()
{
    if (Enabled()) {
        hot_ = false;
        Invalidate();
    }
    TKvGraphicControl::MouseLeave();
}

void TKvSpeedButton::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    // Any button presses it.
    if (Enabled()) {
        pressed_ = true;
        Invalidate();
    }
    TKvGraphicControl::MouseDown(button, shift, x, y);
}

void TKvSpeedButton::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    const bool wasPressed = pressed_;
    // The pressed look is cleared on every release, even one that does not click.
    pressed_ = false;
    Invalidate();
    QPointer<TKvSpeedButton> guard(this);
    // The release clicks when the pointer, as the system sees it now, is still on the button.
    if (wasPressed && ClientRect().Contains(ScreenToClient(GetCursorPos())))
        Click();
    // Click may destroy the button, and then the base handler must not run on it.
    if (guard)
        TKvGraphicControl::MouseUp(button, shift, x, y);
}

// ---- keys: only a framed button takes the focus

void TKvSpeedButton::KeyDown(unsigned short& key, TShiftState shift)
{
    // Any modifier, or a disabled button, leaves the key untouched for others.
    if (shift != 0 || !Enabled())
        return;
    if (key == VK_RETURN) {
        // Setting key to 0 consumes it; Return clicks at once, while Space only presses and clicks
        // on release.
        key = 0;
        Click();
        return;
    }
    if (key == VK_SPACE) {
        key = 0;
        spacePressed_ = true;
        pressed_ = true;
        Invalidate();
    }
}

void TKvSpeedButton::KeyUp(unsigned short& key, TShiftState)
{
    // Only a Space that was pressed on this button can release it.
    if (key != VK_SPACE || !spacePressed_)
        return;
    key = 0;
    spacePressed_ = false;
    pressed_ = false;
    Invalidate();
    Click();
}

void TKvSpeedButton::FocusChanged()
{
    // Space let go elsewhere clicks nothing.
    if (spacePressed_ && !Focused()) {
        spacePressed_ = false;
        pressed_ = false;
    }
    Invalidate();
}

void TKvSpeedButton::WndProc(TMessage& message)
{
    // Return clicks a Default button and Escape a Cancel button; a character the caption marks as
    // its accelerator clicks too.
    const bool dialogKey = message.Msg == CM_DIALOGKEY && ((message.WParam == VK_RETURN && Default) ||
                                                          (message.WParam == VK_ESCAPE && Cancel));
    const bool accelerator = message.Msg == CM_DIALOGCHAR && IsAccel(QChar(char16_t(message.WParam)), Caption());
    // A hidden or disabled button lets the message go on to the base handler.
    if ((dialogKey || accelerator) && Showing() && Enabled()) {
        // Taken before the click, which may free the form.
        message.Result = 1;
        Click();
        return;
    }
    TKvGraphicControl::WndProc(message);
}

void TKvSpeedButton::Click()
{
    // Every click path passes through here, so hidden or disabled buttons never click.
    if (!Visible() || !Enabled())
        return;
    QPointer<TKvSpeedButton> guard(this);
    TKvGraphicControl::Click();
    if (guard && popupMenu_)
        popupMenu_->Popup(ClientToScreen(TPoint(0, Height())));
}

void TKvSpeedButton::SetPopupMenu(TKvMenu* menu)
{
    SetComponentReference(this, popupMenu_, menu);
}

void TKvSpeedButton::Notification(TComponent* component, TOperation operation)
{
    TKvGraphicControl::Notification(component, operation);
    // A menu that is removed is forgotten, so Click never pops up a freed menu.
    if (operation == opRemove && component == popupMenu_)
        popupMenu_ = nullptr;
}

void TKvSpeedButton::TextChanged() { Invalidate(); }

void TKvSpeedButton::EnabledChanged()
{
    TKvGraphicControl::EnabledChanged();
    // The canvas font colour is taken again from the control font after the enabled state changes.
    Canvas().Font.Color = Font().Color;
    Invalidate();
}

// ---- painting

void TKvSpeedButton::Paint()
{
    TCanvas& canvas = Canvas();
    PaintBackground(canvas);
    canvas.Font = Font();
    const TGraphic* graphic = glyph_.Graphic();
    if (graphic && !graphic->Empty()) {
        // With no caption the extent is 0 x 0, so the glyph is placed as if alone.
        const QSize extent = Caption().isEmpty() ? QSize(0, 0) : canvas.TextExtent(Caption());
        const TKvButtonPlaces places = SpeedButtonPlaces(glyLayout_, Width(), Height(), graphic->Width(),
                                                         graphic->Height(), extent.width(), extent.height());
        PaintGlyph(canvas, places.glyph);
        PaintCaption(canvas, places.text);
    } else {
        // Without a glyph the caption takes the whole button minus a 2 to 3 px inset.
        PaintCaption(canvas, SpeedButtonTextRect(Width(), Height()));
    }
    // The focus rectangle is drawn last, over the glyph and caption.
    if (Focused() && Framed())
        canvas.DrawFocusRect(SpeedButtonFocusRect(Width(), Height()));
}

void TKvSpeedButton::PaintBackground(TCanvas& canvas)
{
    // Without a loaded image no background is drawn at all.
    if (!SkinManager())
        return;
    const bool down = pressed_ || down_;
    // A flat button draws a look only while hot or down; at rest it draws none.
    if (flat_) {
        if (down)
            PaintToolBtn(canvas, kLook, 0);
        else if (hot_)
            PaintToolBtn(canvas, 0, 0);
        return;
    }
    if (toolBarBtnStyle_) {
        // In tool-bar style the looks lie on a grid of 39 px cells: rest at (0, 0), hot at (0, 39)
        // and down at (39, 39). A flat button's down look is at (39, 0).
        if (down)
            PaintToolBtn(canvas, kLook, kLook);
        else
            PaintToolBtn(canvas, 0, hot_ ? kLook : 0);
        return;
    }
    PaintButtonLook(canvas);
}

void TKvSpeedButton::PaintToolBtn(TCanvas& canvas, int c, int r)
{
    TKvControlSkinManager* image = SkinManager();
    // The image's top-left pixel serves as the transparent key colour.
    const TColor key = image->GetPixel(0, 0);
    const TKvNinePiece pieces = ToolBtnPieces(c, r, Width(), Height());
    for (int i = 0; i < 9; ++i)
        image->DrawTransparent(canvas, pieces.source[i], pieces.dest[i], key, false);
}

void TKvSpeedButton::PaintButtonLook(TCanvas& canvas)
{
    TKvControlSkinManager* image = SkinManager();
    // The three looks sit side by side, 13 px apart: rest at 0, hot at 13, pressed or down at 26.
    const int s = pressed_ || down_ ? 26 : hot_ ? 13 : 0;
    const int e = LeftRSplit(), h = Height(), w = Width();
    const TColor key = image->GetPixel(0, 0);
    // Each look is a left cap of e px, one stretchable column and a right cap of e px. Example: e
    // = 6 and hot: the cap (13..19) goes to 0..6, column 19..20 fills 6..w - 6 opaque, and the cap
    // (20..26) goes to w - 6..w.
    image->DrawTransparent(canvas, Rect(s, 0, s + e, h), Rect(0, 0, e, h), key, false);
    image->DrawTransparent(canvas, Rect(s + e + 1, 0, s + 2 * e + 1, h), Rect(w - e, 0, w, h), key, false);
    image->DrawPart(canvas, Rect(s + e, 0, s + e + 1, h), Rect(e, 0, w - e, h));
}

void TKvSpeedButton::PaintGlyph(TCanvas& canvas, const TRect& place)
{
    const TGraphic* graphic = glyph_.Graphic();
    if (Enabled()) {
        // An enabled glyph is stretched into its place as it is.
        canvas.StretchDraw(place, *graphic);
        return;
    }
    // Disabled pictures are drawn from a grey copy, which goes again after drawing.
    if (const auto* bitmap = dynamic_cast<const TBitmap*>(graphic)) {
        TBitmap grey(*bitmap);
        // The grey copy is a local, so the glyph itself is never greyed.
        GrayBitmap(grey);
        TransparentDraw(canvas, grey.Canvas(), place, Rect(0, 0, grey.Width(), grey.Height()), grey.TransparentColor());
    } else if (const auto* png = dynamic_cast<const TPngImage*>(graphic)) {
        TPngImage grey(*png);
        GrayPng(grey);
        canvas.StretchDraw(place, grey);
    } else {
        // A glyph that is neither a bitmap nor a PNG is drawn in full colour even when disabled.
        canvas.StretchDraw(place, *graphic);
    }
}

void TKvSpeedButton::PaintCaption(TCanvas& canvas, const TRect& place)
{
    if (Caption().isEmpty())
        return;
    // A clear brush keeps the skin background under the text.
    canvas.Brush.Style = bsClear;
    // A caption too long for its place is cut with an ellipsis.
    const unsigned flags = DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_END_ELLIPSIS;
    TRect r = place;
    if (Enabled()) {
        canvas.DrawText(Caption(), r, flags);
        return;
    }
    // A disabled caption is drawn engraved in grey with a white highlight.
    canvas.DrawEngravedText(Caption(), r, flags, clWhite, kDisabledText);
}
