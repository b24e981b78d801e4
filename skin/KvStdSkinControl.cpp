/*
 * Lays out and paints the skinned containers: the plain panel, the skinned panel, the framed panel
 * with a title, and the group box. Each constructor requests its skin image by name, lets the
 * control hold children, double-buffers it and gives it a default size. Setters compare first,
 * store the value, then realign the children and/or repaint. The children's rectangle comes from
 * AdjustClientRect; for TKvPanel, NCCalcSize and NCPaint also handle a frame outside the client
 * area. Paint fills the client area from skin colours and draws the frame over it. The plain
 * functions hold geometry that needs no control state.
 */
#include "KvStdSkinControl.h"

#include "KvCommonFuncs.h"
#include "KvFrmSkin.h"

namespace {

// The skin's frame colour: 67 % of the way from "Menu" pixel (0, 6) to pixel (1, 6).
TColor MenuFrameColor(const TKvControlSkinManager* menu)
{
    // Fallback order: the given image, then the global SkinManagers' frame colour, then a fixed
    // RGB(100, 171, 202) when neither exists.
    if (menu)
        return BlendColor(menu->GetPixel(0, 6), menu->GetPixel(1, 6), 67);
    return SkinManagers ? SkinManagers->GetFrameColor() : RGB(100, 171, 202);
}

// A line of the pen from one point to (not including) the other; nothing when it would run backwards.
void Line(TCanvas& canvas, int x1, int y1, int x2, int y2)
{
    // An empty caption rectangle (0, 0, 0, 0) in PaintEtchedFrame gives a left top segment from x
    // 2 to x -2. That segment is skipped here, and the right one, from 2 to w - 2, then draws the
    // whole top line.
    if (x2 < x1 || y2 < y1)
        return;
    canvas.MoveTo(x1, y1);
    canvas.LineTo(x2, y2);
}

} // namespace

// ---- plain functions

std::vector<TPoint> PanelRegionPolygon(int w, int h)
{
    // Points go clockwise from the top left. For example w = 100, h = 50 gives (0,2) (2,0) (98,0)
    // (100,2) (100,47) (97,50) (2,50) (0,47).
    return {{0, 2}, {2, 0}, {w - 2, 0}, {w, 2}, {w, h - 3}, {w - 3, h}, {2, h}, {0, h - 3}};
}

TRect GroupBoxClientRect(TRect rect, int textHeight, bool showTitle, int borderWidth, int& titleHeight)
{
    // TitleHeight is always written; without a strip it stays the bare text height.
    titleHeight = textHeight;
    if (showTitle) {
        // The strip is the text height plus 6, and children start below it. For example textHeight
        // 15 gives titleHeight 21 and Top += 21.
        titleHeight = textHeight + 6;
        rect.Top += textHeight + 6;
    } else if (textHeight / 2 - 1 < borderWidth) {
        rect.Top += textHeight / 2 - 1;
    } else {
        rect.Top += textHeight - borderWidth;
    }
    // After the top shift, all four sides shrink by one pixel for the frame line.
    return rect.Inflate(-1, -1);
}

QString StripAccelChars(const QString& text)
{
    QString out;
    const int last = int(text.size()) - 1;
    for (int i = 0; i <= last; ++i) {
        // Any character other than '&' is copied. So is a '&' at the last index, which keeps
        // text[i + 1] below in range.
        if (text[i] != u'&' || i == last) {
            out += text[i];
            continue;
        }
        // "&&" gives one '&' and skips the second. A lone '&' is dropped, and the character after
        // it is copied on the next pass. For example "&File && Edit&" gives "File & Edit&".
        if (text[i + 1] == u'&') {
            out += u'&';
            ++i;
        }
    }
    return out;
}

// ---- TKvPanel

TKvPanel::TKvPanel(TComponent* owner) : TKvCustomcontrol(owner)
{
    // The "Menu" image supplies the frame colour through MenuFrameColor(SkinManager()).
    RequestSkin(QStringLiteral("Menu"));
    SetControlStyle(ControlStyle() | csAcceptsControls);
    // Color is the background only once UseSkinFrame is false; see BackgroundColor.
    SetColor(RGB(240, 248, 253));
    DoubleBuffered = true;
    SetBounds(0, 0, 100, 100);
    BorderChanged();
}

TColor TKvPanel::BackgroundColor() const
{
    // With the skin frame on, the skin's client colour is used, falling back to the same RGB(240,
    // 248, 253) the constructor sets.
    if (!useSkinFrame_)
        return Color();
    return SkinManagers ? SkinManagers->GetClientColor() : RGB(240, 248, 253);
}

// The edge colour feeds both NCPaint's outer frame and the four corner pixels in Paint.
TColor TKvPanel::EdgeColor() const { return useSkinFrame_ ? MenuFrameColor(SkinManager()) : frameColor_; }

void TKvPanel::SetClipRgn(bool value)
{
    // Each setter returns early on an equal value, so there is no relayout or repaint.
    if (value == clipRgn_)
        return;
    clipRgn_ = value;
    // The shape is the window's own here, with or without a parent: it follows at once.
    Realign();
    // A zero width or height skips the region; Resize rebuilds it once the control has a size.
    if (Width() > 0 && Height() > 0)
        UpdateRegion();
    InvalidateEdges();
}

void TKvPanel::SetShowFrame(bool value)
{
    if (value == showFrame_)
        return;
    showFrame_ = value;
    // Showing or hiding the frame changes how much NCCalcSize takes off, hence BorderChanged
    // before the repaint.
    BorderChanged();
    InvalidateEdges();
}

void TKvPanel::SetFrameColor(TColor value)
{
    if (value == frameColor_)
        return;
    frameColor_ = value;
    InvalidateEdges();
}

void TKvPanel::SetUseSkinFrame(bool value)
{
    if (value == useSkinFrame_)
        return;
    useSkinFrame_ = value;
    // Only colours change, so a repaint is enough and no relayout happens.
    InvalidateEdges();
}

void TKvPanel::UpdateRegion()
{
    // The polygon follows the current Width and Height, so it has to be rebuilt on every resize,
    // as Resize does.
    SetWindowRgn(clipRgn_ ? CreatePolygonRgn(PanelRegionPolygon(Width(), Height())) : QRegion());
}

// The frame lies outside the client area here too: repainting the control repaints both.
void TKvPanel::InvalidateEdges()
{
    // Nothing is repainted until the control has a parent.
    if (Parent())
        update();
}

void TKvPanel::AdjustClientRect(TRect& rect)
{
    // Children keep clear of the cut corners.
    if (clipRgn_)
        rect = rect.Inflate(-1, -1);
}

void TKvPanel::NCCalcSize(TRect& rect)
{
    // One pixel comes off each side for the frame that NCPaint draws around the full Width x
    // Height.
    if (showFrame_)
        rect = rect.Inflate(-1, -1);
}

void TKvPanel::NCPaint(TCanvas& canvas)
{
    if (!showFrame_)
        return;
    canvas.Brush = {EdgeColor(), bsSolid};
    canvas.FrameRect(Rect(0, 0, Width(), Height()));
}

void TKvPanel::Paint()
{
    TCanvas& canvas = Canvas();
    const TRect client = ClientRect();
    canvas.Brush = {BackgroundColor(), bsSolid};
    canvas.FillRect(client);
    // Corner pixels only matter with the clipped shape; an empty client rectangle also skips them.
    if (!clipRgn_ || client.IsEmpty())
        return;
    const TColor edge = EdgeColor();
    // Each client corner pixel, where the shape is cut, is painted in the edge colour rather than
    // the background.
    canvas.SetPixel(0, 0, edge);
    canvas.SetPixel(client.Right - 1, 0, edge);
    canvas.SetPixel(0, client.Bottom - 1, edge);
    canvas.SetPixel(client.Right - 1, client.Bottom - 1, edge);
}

void TKvPanel::Resize()
{
    // The region is rebuilt before the base resize handling runs, so the shape matches the new
    // size.
    UpdateRegion();
    TKvCustomcontrol::Resize();
}

void TKvPanel::SkinChanged() { InvalidateEdges(); }

// ---- TKvSkinPanel

TKvSkinPanel::TKvSkinPanel(TComponent* owner) : TKvCustomcontrol(owner)
{
    // The "SkinForm" image supplies both the client fill, through PaintSkinClientArea, and the
    // frame strips.
    RequestSkin(QStringLiteral("SkinForm"));
    SetControlStyle(ControlStyle() | csAcceptsControls);
    DoubleBuffered = true;
    SetBounds(0, 0, 100, 100);
}

void TKvSkinPanel::SetShowFrame(bool value)
{
    if (value == showFrame_)
        return;
    showFrame_ = value;
    // The frame takes room from the children.
    Realign();
    InvalidateEdges();
}

void TKvSkinPanel::SetShowTopFrame(bool value)
{
    if (value == showTopFrame_)
        return;
    showTopFrame_ = value;
    // The top frame decides whether the children lose two pixels at the top, so the layout is
    // redone.
    Realign();
    InvalidateEdges();
}

void TKvSkinPanel::SetSkinFrame(bool value)
{
    if (value == skinFrame_)
        return;
    skinFrame_ = value;
    InvalidateFrame();
}

void TKvSkinPanel::InvalidateEdges()
{
    if (Parent())
        update();
}

void TKvSkinPanel::AdjustClientRect(TRect& rect)
{
    // Two pixels come off each side; without the top frame the top is restored. For example
    // (0,0,100,50) gives (2,2,98,48), or (2,0,98,48) without it.
    if (!showFrame_)
        return;
    const int top = rect.Top;
    rect = rect.Inflate(-2, -2);
    if (!showTopFrame_)
        rect.Top = top;
}

void TKvSkinPanel::Resize()
{
    // The frame is drawn against Width and Height, so a resize repaints all of it.
    InvalidateEdges();
    TKvCustomcontrol::Resize();
}

void TKvSkinPanel::Paint()
{
    TCanvas& canvas = Canvas();
    // The client area is painted first and the frame is drawn over it.
    PaintSkinClientArea(canvas, SkinManager(), ClientRect());
    if (!showFrame_)
        return;
    // skinFrame_ true draws a one-pixel rectangle in the global frame colour, with the same
    // fallback as MenuFrameColor. False draws strips from the image, and nothing when there is no
    // image.
    if (skinFrame_) {
        canvas.Brush = {SkinManagers ? SkinManagers->GetFrameColor() : RGB(100, 171, 202), bsSolid};
        canvas.FrameRect(Rect(0, 0, Width(), Height()));
        return;
    }
    if (TKvControlSkinManager* image = SkinManager())
        PaintSkinnedFrame(*image);
}

void TKvSkinPanel::PaintSkinnedFrame(TKvControlSkinManager& image)
{
    TCanvas& canvas = Canvas();
    // t is where the side strips start: row 1 under the top strip, or row 0 without it.
    const int w = Width(), h = Height(), t = showTopFrame_ ? 1 : 0;
    // Columns 0-2 and 17-19 of image rows 6-10 are stretched down the left and right two-pixel
    // edges. Rows 63-65 of columns 8-10 are stretched along the bottom, and rows 0-2 across the
    // top.
    image.DrawPart(canvas, Rect(0, 6, 2, 10), Rect(0, t, 2, h));
    image.DrawPart(canvas, Rect(17, 6, 19, 10), Rect(w - 2, t, w, h));
    // Without the top strip, pixels (1, 0) and (w - 2, 0) take the colour of image pixel (0, 6).
    if (!showTopFrame_) {
        const TColor corner = image.GetPixel(0, 6);
        canvas.SetPixel(1, 0, corner);
        canvas.SetPixel(w - 2, 0, corner);
    }
    image.DrawPart(canvas, Rect(8, 63, 10, 65), Rect(1, h - 2, w - 1, h));
    if (showTopFrame_)
        image.DrawPart(canvas, Rect(8, 0, 10, 2), Rect(1, 0, w - 1, 2));
}

// ---- TKvSkinFramePanel

TKvSkinFramePanel::TKvSkinFramePanel(TComponent* owner) : TKvSkinPanel(owner), title_(new TKvFrameTitle(this))
{
    // Unlike TKvSkinPanel, which starts without a frame, this panel starts framed.
    SetShowFrame(true);
}

void TKvSkinFramePanel::SetParent(TWinControl* parent)
{
    TKvSkinPanel::SetParent(parent);
    // The title is reparented only once the panel has a parent; clearing the parent leaves the
    // title where it is.
    if (parent)
        title_->SetParent(this);
}

// ---- TKvSkinGroupBox

TKvSkinGroupBox::TKvSkinGroupBox(TComponent* owner) : TKvCustomcontrol(owner)
{
    RequestSkin(QStringLiteral("TabControl"));
    // "Menu" is looked up only for colours and is null when there are no SkinManagers.
    menu_ = SkinManagers ? SkinManagers->GetSkinManager(QStringLiteral("Menu")) : nullptr;
    SetControlStyle(ControlStyle() | csAcceptsControls);
    DoubleBuffered = true;
    SetBounds(0, 0, 200, 200);
}

TColor TKvSkinGroupBox::BackgroundColor() const
{
    // The background is "Menu" pixel (33, 5), which needs both images; otherwise it is Color.
    return SkinManager() && menu_ ? menu_->GetPixel(33, 5) : Color();
}

// With the "TabControl" image, the edge follows the "Menu" blend, or its fallbacks when menu_ is
// null. FrameColor counts only without "TabControl".
TColor TKvSkinGroupBox::EdgeColor() const { return SkinManager() ? MenuFrameColor(menu_) : frameColor_; }

void TKvSkinGroupBox::SetShowTitle(bool value)
{
    if (value == showTitle_)
        return;
    showTitle_ = value;
    Realign();
    // Both the top area and the bottom rows change between the title look and the etched look.
    InvalidateRect(Rect(0, 0, Width(), TitleHeight + 10));
    InvalidateRect(Rect(0, Height() - 5, Width(), Height()));
}

void TKvSkinGroupBox::SetFrameColor(TColor value)
{
    if (value == frameColor_)
        return;
    frameColor_ = value;
    // FrameColor is drawn only without the "TabControl" image, so only then does it need a
    // repaint.
    if (!SkinManager())
        InvalidateFrame();
}

void TKvSkinGroupBox::InvalidateFrame()
{
    // The repainted band is the title plus 10 pixels across the top, 4-pixel strips down both
    // sides, and 4 rows along the bottom. The middle is left alone.
    const int w = Width(), h = Height(), t = TitleHeight + 10;
    InvalidateRect(Rect(0, 0, w, t));
    InvalidateRect(Rect(0, t, 4, h));
    InvalidateRect(Rect(w - 4, t, w, h));
    InvalidateRect(Rect(0, h - 4, w, h));
}

void TKvSkinGroupBox::AdjustClientRect(TRect& rect)
{
    TCanvas& canvas = Canvas();
    canvas.Font = Font();
    // The sample height drives the layout, with a border of 0. TitleHeight is written back as a
    // side effect.
    rect = GroupBoxClientRect(rect, canvas.TextHeight(QStringLiteral("测y")), showTitle_, 0, TitleHeight);
}

void TKvSkinGroupBox::FontChanged()
{
    // The title's height follows the font; so do the children.
    Realign();
    InvalidateRect(Rect(0, 0, Width(), TitleHeight));
}

void TKvSkinGroupBox::TextChanged() { InvalidateRect(Rect(0, 0, Width(), TitleHeight)); }

void TKvSkinGroupBox::SkinChanged() { Invalidate(); }

TRect TKvSkinGroupBox::CaptionRect(TCanvas& canvas) const
{
    // No caption gives an empty rectangle, which PaintEtchedFrame turns into one unbroken top
    // line.
    if (Caption().isEmpty())
        return {};
    // With a strip, the text spans it less 8 pixels each side. Otherwise a box starts at x 20,
    // sized to the caption without '&' marks. For example text 40 wide gives (20, 0, 60, height).
    if (showTitle_)
        return Rect(8, 0, Width() - 8, TitleHeight);
    const QSize size = canvas.TextExtent(StripAccelChars(Caption()));
    return Rect(20, 0, 20 + size.width(), size.height());
}

void TKvSkinGroupBox::Paint()
{
    TCanvas& canvas = Canvas();
    const TColor edge = EdgeColor();
    canvas.Brush = {BackgroundColor(), bsSolid};
    canvas.FillRect(ClientRect());
    canvas.Font = Font();
    // h is used only by the etched frame, to place its top line.
    const int h = canvas.TextHeight(QStringLiteral("测p"));
    const TRect caption = CaptionRect(canvas);
    if (showTitle_)
        PaintTitle(canvas, caption, edge);
    else
        PaintEtchedFrame(canvas, caption, edge, h);
}

void TKvSkinGroupBox::PaintTitle(TCanvas& canvas, const TRect& caption, TColor edge)
{
    const TRect strip = Rect(0, 0, Width(), TitleHeight);
    if (TKvControlSkinManager* image = SkinManager())
        image->DrawPart(canvas, Rect(0, 4, 2, 23), strip);
    // A clear brush keeps the strip image behind the caption.
    canvas.Brush.Style = bsClear;
    TRect text = caption;
    canvas.DrawText(Caption(), text, DT_SINGLELINE | DT_VCENTER);
    // FrameRect draws with the brush, so the brush takes the edge colour. One frame goes round the
    // strip and one round the whole box.
    canvas.Brush = {edge, bsSolid};
    canvas.FrameRect(strip);
    canvas.FrameRect(Rect(0, 0, Width(), Height()));
}

void TKvSkinGroupBox::PaintEtchedFrame(TCanvas& canvas, const TRect& caption, TColor edge, int textHeight)
{
    // The top line is at half the text height minus one; for example height 16 gives y 7. Lines
    // stop 2 pixels short of each corner, where a single pixel closes the diagonal.
    const int w = Width(), h = Height(), top = textHeight / 2 - 1;
    canvas.Pen = {edge, 1, psSolid};
    Line(canvas, 0, top + 2, 0, h - 2);
    // The top line breaks 2 pixels either side of the caption. For example caption (20, 0, 60, 16)
    // gives segments from x 2 to 18 and from 62 to w - 2.
    Line(canvas, 2, top, caption.Left - 2, top);
    Line(canvas, caption.Right + 2, top, w - 2, top);
    Line(canvas, w - 1, top + 2, w - 1, h - 2);
    Line(canvas, 2, h - 1, w - 2, h - 1);
    for (TPoint p : {TPoint(1, top + 1), TPoint(w - 2, top + 1), TPoint(w - 2, h - 2), TPoint(1, h - 2)})
        canvas.SetPixel(p.x(), p.y(), edge);
    // A disabled box shows its caption in the system grey text colour, while the frame keeps its
    // colour.
    if (!Enabled())
        canvas.Font.Color = clGrayText;
    canvas.Brush.Style = bsClear;
    TRect text = caption;
    // DT_NOCLIP lets the caption run past its measured rectangle.
    canvas.DrawText(Caption(), text, DT_SINGLELINE | DT_VCENTER | DT_NOCLIP);
}
