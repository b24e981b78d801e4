/*
 * Draws a form's title strip from the "SkinForm" image, with an optional glyph, a caption and up
 * to two buttons from the "SystemButton" image, and turns presses on the strip into button clicks
 * or a drag of the form. LayoutTitleButtons, TitleCaptionRect and TitleButtonSource are pure
 * geometry over metrics that ReadMetrics loads once from the skin config. TrackButtons sets the
 * hot flags on each move and press; the pressed flags are set on a press and cleared on release.
 * OnBtnClick fires only when press and release land on the same button, and the strip may be freed
 * inside that handler.
 */
#include "KvFrameTitle.h"

#include <QPointer>

#include "Forms.h"

namespace {

int ReadSkinForm(const char* value, int defaultValue)
{
    // Reads an integer from the "SkinForm" section of the skin config; without skin managers the
    // default comes back.
    return SkinManagers ? SkinManagers->Config().ReadInteger("SkinForm", value, defaultValue) : defaultValue;
}

// A 16 x 16 glyph 5 pixels in and centred vertically: a strip 23 high puts its top at 3.
TRect GlyphRect(int height) { return Bounds(5, (height - 16) / 2, 16, 16); }

} // namespace

// ---- plain functions

TKvTitleButtons LayoutTitleButtons(int width, TFrameBtnStyle style, const TKvTitleMetrics& m)
{
    TKvTitleButtons buttons;
    // Without buttons both rects keep their default value.
    if (style == FB_None)
        return buttons;
    // The close button sits 6 pixels in from the right edge: with width 300, closeWidth 40 and
    // minWidth 25, close spans 254..294 and the second button 229..254, both sysBtnH high.
    buttons.close = Rect(width - m.closeWidth - 6, 0, width - 6, m.sysBtnH);
    if (style == FB_All)
        buttons.second = Rect(buttons.close.Left - m.minWidth, 0, buttons.close.Left, m.sysBtnH);
    return buttons;
}

TRect TitleCaptionRect(int width, int height, TFrameBtnStyle style, const TKvTitleButtons& buttons)
{
    // The caption starts past the glyph area at 23 and ends 1 pixel left of the leftmost button,
    // or at the full width without buttons; the rect is then inset 2 pixels on each side.
    int right = width;
    if (style == FB_Close)
        right = buttons.close.Left - 1;
    else if (style == FB_All)
        right = buttons.second.Left - 1;
    return Rect(23, 0, right, height).Inflate(-2, -2);
}

TRect TitleButtonSource(bool close, int closeRectWidth, bool hot, bool pressed, const TKvTitleMetrics& m)
{
    // Image rows: 0 normal, sysBtnH hot, twice sysBtnH hot and pressed; a pressed button the
    // pointer has left goes back to row 0.
    const int row = !hot ? 0 : pressed ? 2 * m.sysBtnH : m.sysBtnH;
    // The close face starts at x 2 * maxWidth + minWidth and is as wide as its place in the strip;
    // the second button's face is the first minWidth columns.
    if (close)
        return Bounds(2 * m.maxWidth + m.minWidth, row, closeRectWidth, m.sysBtnH);
    return Bounds(0, row, m.minWidth, m.sysBtnH);
}

// ---- TKvFrameTitle

TKvFrameTitle::TKvFrameTitle(TComponent* owner) : TKvGraphicControl(owner)
{
    SetBounds(0, 0, 100, 23);
    SetControlStyle(ControlStyle() | csSetCaption);
    TFont font;
    font.Name = QStringLiteral("宋体");
    font.SetSize(9);
    font.Color = clWhite;
    font.Style = fsBold;
    SetFont(font);
    RequestSkin(QStringLiteral("SkinForm"));
    // Only read: the buttons belong to the window frame's image.
    systemButton_ = SkinManagers ? SkinManagers->GetSkinManager(QStringLiteral("SystemButton")) : nullptr;
    // A new glyph repaints only the glyph's square.
    glyph_.OnChange = [this] { InvalidateInParent(GlyphRect(Height())); };
}

void TKvFrameTitle::SetParent(TWinControl* parent)
{
    TKvGraphicControl::SetParent(parent);
    // Double buffering and top alignment are only applied once there is a parent; clearing the
    // parent changes nothing.
    if (!parent)
        return;
    parent->DoubleBuffered = true;
    SetAlign(alTop);
}

void TKvFrameTitle::SetAlignMent(TAlignment value)
{
    if (value == alignMent_)
        return;
    alignMent_ = value;
    Invalidate();
}

void TKvFrameTitle::ReadMetrics()
{
    if (metricsRead_)
        return;
    // Set first so a missing skin manager is not asked again; metrics_ then keeps its initial
    // values.
    metricsRead_ = true;
    if (!SkinManagers)
        return;
    metrics_.closeWidth = SkinManagers->Config().GetCloseWidth();
    metrics_.maxWidth = SkinManagers->Config().GetMaxWidth();
    metrics_.minWidth = ReadSkinForm("MinWidth", 25);
    metrics_.sysBtnH = ReadSkinForm("SysBtnH", 18);
}

void TKvFrameTitle::LayoutButtons()
{
    ReadMetrics();
    buttons_ = LayoutTitleButtons(Width(), btnStyle_, metrics_);
}

// The strip draws into its own window here; a rectangle of the parent at the strip's place is its own rectangle.
void TKvFrameTitle::InvalidateInParent(const TRect& rect)
{
    if (!rect.IsEmpty())
        InvalidateRect(rect);
}

void TKvFrameTitle::RepaintWhenShown()
{
    // Repaints only once the parent has a window handle, so caption and font changes before that
    // do no painting.
    if (Parent() && Parent()->HandleAllocated())
        Invalidate();
}

void TKvFrameTitle::SetBtnStyle(TFrameBtnStyle style)
{
    if (style == btnStyle_)
        return;
    btnStyle_ = style;
    LayoutButtons();
    // Buttons come or go and the caption's room changes with them.
    Invalidate();
}

void TKvFrameTitle::Resize()
{
    // The old button area is repainted before the relayout: the buttons hang from the right edge
    // and move with every change of width.
    if (Parent() && Parent()->HandleAllocated())
        InvalidateInParent(previousButtonArea_);
    LayoutButtons();
    // Saved for the next resize: from the second button's left edge to the close button's right
    // edge, over the full height.
    previousButtonArea_ = Rect(buttons_.second.Left, 0, buttons_.close.Right, Height());
    TKvGraphicControl::Resize();
}

void TKvFrameTitle::TextChanged() { RepaintWhenShown(); }

void TKvFrameTitle::FontChanged() { RepaintWhenShown(); }

// ---- painting

void TKvFrameTitle::Paint()
{
    TCanvas& canvas = Canvas();
    // Read on the first paint; 0 means not read yet, so a config value of 0 is read again on every
    // paint.
    if (titleLeftR_ == 0)
        titleLeftR_ = ReadSkinForm("TitleLeftR", 8);
    // The layers go background, glyph, buttons, then caption, each drawn over the last.
    if (TKvControlSkinManager* image = SkinManager())
        PaintBackground(*image);
    PaintGlyph(canvas);
    if (btnStyle_ != FB_None)
        PaintButtons(canvas);
    canvas.Font = Font();
    canvas.Brush.Style = bsClear;
    unsigned flags = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS;
    if (alignMent_ == taRightJustify)
        flags |= DT_RIGHT;
    else if (alignMent_ == taCenter)
        flags |= DT_CENTER;
    // The caption is bounded by ClientWidth while the buttons are laid out on Width.
    TRect text = TitleCaptionRect(ClientWidth(), Height(), btnStyle_, buttons_);
    canvas.DrawText(Caption(), text, flags);
}

void TKvFrameTitle::PaintBackground(TKvControlSkinManager& image)
{
    TCanvas& canvas = Canvas();
    // l is the image column the title is cut from; each band stretches a 3-pixel-wide source strip
    // over the whole width.
    const int l = titleLeftR_, w = Width(), h = Height();
    // The title height of the skin, 31 without skin managers.
    const int t = SkinManagers ? SkinManagers->Config().GetTitleHeight() : 31;
    // The top band fills the first t - 10 rows, starting at source row 2 when the top frame is
    // hidden.
    image.DrawPart(canvas, Rect(l, showTopFrame_ ? 0 : 2, l + 3, t - 10), Rect(0, 0, w, t - 10));
    // Only a strip taller than t - 10 gets a stretched middle and a 2-row bottom edge: with t 31
    // and height 23 the middle gets no rows and source rows 29..31 fill the last two.
    if (t - 10 < h) {
        image.DrawPart(canvas, Rect(l, t - 10, l + 3, t - 2), Rect(0, t - 10, w, h - 2));
        image.DrawPart(canvas, Rect(l, t - 2, l + 3, t), Rect(0, h - 2, w, h));
    }
    if (!showFrame_)
        return;
    // The frame is 2 top rows plus 2 columns on each side taken from source rows 6..10; the right
    // side comes from the image's own right edge.
    const int iw = image.GetWidth();
    image.DrawPart(canvas, Rect(l, 0, l + 3, 2), Rect(0, 0, w, 2));
    image.DrawPart(canvas, Rect(0, 6, 2, 10), Rect(0, 1, 2, h));
    image.DrawPart(canvas, Rect(iw - 2, 6, iw, 10), Rect(w - 2, 1, w, h));
}

void TKvFrameTitle::PaintGlyph(TCanvas& canvas)
{
    const TGraphic* graphic = glyph_.Graphic();
    if (!graphic || graphic->Empty())
        return;
    const TRect dest = GlyphRect(Height());
    if (auto* bitmap = dynamic_cast<const TBitmap*>(graphic)) {
        // A bitmap is scaled from its full size into the 16 x 16 square, with its transparent
        // colour left out.
        canvas.TransparentBlt(dest, bitmap->Image(), Rect(0, 0, bitmap->Width(), bitmap->Height()),
                              bitmap->TransparentColor());
        return;
    }
    // A PNG draws itself with its alpha; any other picture is stretched in.
    canvas.StretchDraw(dest, *graphic);
}

void TKvFrameTitle::PaintButtons(TCanvas& canvas)
{
    if (!systemButton_)
        return;
    // The colour at (0, 16) of the button image marks its transparent pixels.
    const TColor key = systemButton_->GetPixel(0, 16);
    const TRect closeSource =
        TitleButtonSource(true, buttons_.close.Width(), closeHot_, closePressed_, metrics_);
    systemButton_->DrawTransparent(canvas, closeSource, buttons_.close, key, false);
    // Only FB_All draws the second button.
    if (btnStyle_ != FB_All)
        return;
    const TRect secondSource = TitleButtonSource(false, 0, secondHot_, secondPressed_, metrics_);
    systemButton_->DrawTransparent(canvas, secondSource, buttons_.second, key, false);
}

// ---- mouse

void TKvFrameTitle::TrackButtons(int x, int y)
{
    if (btnStyle_ == FB_None)
        return;
    const TPoint p(x, y);
    const bool closeHot = buttons_.close.Contains(p);
    // Close wins where both rects would contain the point; each button is repainted only when its
    // hot state changes.
    const bool secondHot = !closeHot && buttons_.second.Contains(p);
    if (closeHot != closeHot_) {
        closeHot_ = closeHot;
        InvalidateInParent(buttons_.close);
    }
    if (secondHot != secondHot_) {
        secondHot_ = secondHot;
        InvalidateInParent(buttons_.second);
    }
}

void TKvFrameTitle::MouseMove(TShiftState shift, int x, int y)
{
    TrackButtons(x, y);
    TKvGraphicControl::MouseMove(shift, x, y);
}

void TKvFrameTitle::MouseLeave()
{
    closeHot_ = false;
    secondHot_ = false;
    InvalidateInParent(buttons_.close);
    InvalidateInParent(buttons_.second);
    TKvGraphicControl::MouseLeave();
}

void TKvFrameTitle::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    TrackButtons(x, y); // the press is where the mouse is now
    // The second button is tested before close; a press on neither moves the form when CanMoveForm
    // allows it.
    if (btnStyle_ != FB_None && secondHot_) {
        secondPressed_ = true;
        InvalidateInParent(buttons_.second);
    } else if (btnStyle_ != FB_None && closeHot_) {
        closePressed_ = true;
        InvalidateInParent(buttons_.close);
    } else if (CanMoveForm) {
        MoveForm(x, y);
    }
    TKvGraphicControl::MouseDown(button, shift, x, y);
}

void TKvFrameTitle::MoveForm(int x, int y)
{
    TCustomForm* form = GetParentForm(this);
    // A maximized form is not moved.
    if (!form || form->WindowState() == wsMaximized)
        return;
    // Capture is released so the system move loop gets the mouse, and the point is sent in screen
    // coordinates.
    ReleaseCapture();
    const TPoint screen = ClientToScreen(TPoint(x, y));
    SendMessage(form, WM_SYSCOMMAND, SC_DRAGMOVE, MAKELPARAM(screen.x(), screen.y()));
}

void TKvFrameTitle::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    // OnBtnClick may free the strip; the guard keeps the base class from running on a freed
    // object.
    QPointer<TKvFrameTitle> guard(this);
    if (btnStyle_ != FB_None) {
        const TPoint p(x, y);
        // A button clicks only when the press began on it: a drag that ends on the close button closes nothing.
        const bool secondClick = secondHot_ && secondPressed_ && buttons_.second.Contains(p);
        // Close cannot also click when the second button did; the third FireEvent argument is true
        // for close and false for the second button.
        const bool closeClick = !secondClick && closeHot_ && closePressed_ && buttons_.close.Contains(p);
        // Both pressed looks are dropped whether or not a click follows.
        if (secondPressed_)
            InvalidateInParent(buttons_.second);
        if (closePressed_)
            InvalidateInParent(buttons_.close);
        secondPressed_ = false;
        closePressed_ = false;
        if (secondClick || closeClick)
            FireEvent(OnBtnClick, this, closeClick);
    }
    if (guard)
        TKvGraphicControl::MouseUp(button, shift, x, y);
}
