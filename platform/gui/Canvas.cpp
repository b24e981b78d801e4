/*
 * Draws onto either a caller's QPainter or, made on first use, its own painter on a QImage,
 * turning the public Pen, Brush, Font and PenPos state into painter settings through Prepare
 * before each call. Lines of width 0 or 1 are plotted pixel by pixel with Bresenham and fixed dash
 * runs; wider lines, shapes and polygons go to QPainter. Text calls map DT_ flags to Qt flags,
 * with a separate layout path when an edit-control wrap must break inside a word. Image copies
 * first clip the source rectangle to the image and shrink the destination by the same proportion.
 * Release drops the owned painter, and the destructor calls it.
 */
#include "Canvas.h"

#include <QFontMetrics>
#include <QTextLayout>
#include <QtMath>
#include <algorithm>
#include <climits>

namespace {

// Any style outside the switch falls back to a solid line.
Qt::PenStyle QtPenStyle(TPenStyle style)
{
    switch (style) {
    case psSolid: return Qt::SolidLine;
    case psDash: return Qt::DashLine;
    case psDot: return Qt::DotLine;
    case psDashDot: return Qt::DashDotLine;
    case psDashDotDot: return Qt::DashDotDotLine;
    case psClear: return Qt::NoPen;
    }
    return Qt::SolidLine;
}

// Center wins over right, else left. Vertical alignment applies only to single-line text;
// multi-line text is always top-aligned and wraps only with DT_WORDBREAK or DT_EDITCONTROL.
// Example: DT_RIGHT|DT_SINGLELINE|DT_VCENTER gives
// AlignRight|TextSingleLine|AlignVCenter|TextShowMnemonic.
int QtTextFlags(unsigned flags)
{
    int qt = 0;
    if (flags & DT_CENTER)
        qt |= Qt::AlignHCenter;
    else if (flags & DT_RIGHT)
        qt |= Qt::AlignRight;
    else
        qt |= Qt::AlignLeft;
    if (flags & DT_SINGLELINE) {
        qt |= Qt::TextSingleLine;
        if (flags & DT_VCENTER)
            qt |= Qt::AlignVCenter;
        else if (flags & DT_BOTTOM)
            qt |= Qt::AlignBottom;
        else
            qt |= Qt::AlignTop;
    } else {
        qt |= Qt::AlignTop;
        if (flags & (DT_WORDBREAK | DT_EDITCONTROL))
            qt |= Qt::TextWordWrap;
    }
    if (flags & DT_EXPANDTABS)
        qt |= Qt::TextExpandTabs;
    // "&" marks an accelerator unless DT_NOPREFIX is given.
    qt |= (flags & DT_NOPREFIX) ? 0 : Qt::TextShowMnemonic;
    return qt;
}

// The source rectangle clipped to the image, with the destination cut in proportion.
bool ClipSource(const QImage& source, TRect& src, TRect& dest)
{
    if (src.IsEmpty() || dest.IsEmpty() || source.isNull())
        return false;
    const TRect inside = src.Intersect(Bounds(0, 0, source.width(), source.height()));
    if (inside.IsEmpty())
        return false;
    if (inside == src)
        return true;
    // Each destination edge moves by the source pixels cut off times the scale. Example: source
    // 0..20 on an image 10 wide, destination 0..40: sx is 2, so destination Right becomes 40 -
    // 10*2 = 20.
    const double sx = double(dest.Width()) / src.Width();
    const double sy = double(dest.Height()) / src.Height();
    dest = {dest.Left + int((inside.Left - src.Left) * sx), dest.Top + int((inside.Top - src.Top) * sy),
            dest.Right - int((src.Right - inside.Right) * sx), dest.Bottom - int((src.Bottom - inside.Bottom) * sy)};
    src = inside;
    // Rounding can leave the destination empty; then the caller draws nothing.
    return !dest.IsEmpty();
}

// Text as shown: "&&" gives "&", a single "&" only marks the next character.
QString StripMnemonics(const QString& text)
{
    QString out;
    for (int i = 0; i < text.size(); ++i) {
        // A trailing "&" has no next character and is kept; "&&x" gives "&x".
        if (text[i] == QLatin1Char('&') && i + 1 < text.size())
            ++i;
        out += text[i];
    }
    return out;
}

// An edit control breaks a word that is wider than the line inside the word, where Qt's word wrap lets it run over
// the edge: such a text is laid out breaking at word boundaries where it can and anywhere else where it must.
QTextOption EditControlWrap(int qtFlags)
{
    // Only the horizontal alignment bits carry over.
    QTextOption option(Qt::Alignment(qtFlags & Qt::AlignHorizontal_Mask));
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return option;
}

QSize EditControlTextSize(const QFont& font, const QString& text, int width, const QTextOption& option)
{
    QTextLayout layout(text, font);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal height = 0;
    qreal widest = 0;
    // Every line gets the full width and is stacked under the last; the size is the widest natural
    // line by the summed heights, rounded up.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, height));
        height += line.height();
        widest = std::max(widest, line.naturalTextWidth());
    }
    layout.endLayout();
    return QSize(qCeil(widest), qCeil(height));
}

// On and off runs of the styled cosmetic pens, in pixels.
std::vector<int> DashPattern(TPenStyle style)
{
    // Runs alternate on and off, starting on.
    switch (style) {
    case psDash: return {18, 6};
    case psDot: return {3, 3};
    case psDashDot: return {9, 6, 3, 6};
    case psDashDotDot: return {9, 3, 3, 3, 3, 3};
    default: return {};
    }
}

} // namespace

TCanvas::TCanvas(QImage* image) : image_(image) {}

TCanvas::TCanvas(QPainter* painter) : painter_(painter) {}

TCanvas::~TCanvas() { Release(); }

QPainter& TCanvas::Painter()
{
    // A caller's painter is used as given; the own painter lives until Release.
    if (painter_)
        return *painter_;
    if (!own_) {
        own_ = std::make_unique<QPainter>(image_);
        own_->setRenderHint(QPainter::Antialiasing, false);
        own_->setRenderHint(QPainter::SmoothPixmapTransform, false);
    }
    return *own_;
}

void TCanvas::Release() { own_.reset(); }

const QImage* TCanvas::Image() const { return image_; }

void TCanvas::Prepare(bool usePen, bool useBrush)
{
    QPainter& p = Painter();
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.setRenderHint(QPainter::Antialiasing, false);
    // Widths 0 and 1 both become a cosmetic pen of width 0.
    if (usePen && Pen.Style != psClear) {
        QPen pen(ToQColor(Pen.Color));
        pen.setWidth(Pen.Width <= 1 ? 0 : Pen.Width);
        pen.setStyle(QtPenStyle(Pen.Style));
        pen.setCapStyle(Qt::FlatCap);
        pen.setJoinStyle(Qt::MiterJoin);
        p.setPen(pen);
    } else {
        p.setPen(Qt::NoPen);
    }
    // Only a solid brush fills shapes.
    if (useBrush && Brush.Style == bsSolid)
        p.setBrush(ToQColor(Brush.Color));
    else
        p.setBrush(Qt::NoBrush);
}

void TCanvas::FillRect(const TRect& r)
{
    // Fills with the brush colour directly, so the painter's brush set by Prepare does not matter.
    if (r.IsEmpty() || Brush.Style == bsClear)
        return;
    Prepare(false, false);
    Painter().fillRect(r.ToQRect(), ToQColor(Brush.Color));
}

void TCanvas::FrameRect(const TRect& r)
{
    if (r.IsEmpty() || Brush.Style == bsClear)
        return;
    Prepare(false, false);
    QPainter& p = Painter();
    const QColor c = ToQColor(Brush.Color);
    // A one-pixel border in the brush colour, Right and Bottom exclusive.
    p.fillRect(QRect(r.Left, r.Top, r.Width(), 1), c);
    p.fillRect(QRect(r.Left, r.Bottom - 1, r.Width(), 1), c);
    p.fillRect(QRect(r.Left, r.Top, 1, r.Height()), c);
    p.fillRect(QRect(r.Right - 1, r.Top, 1, r.Height()), c);
}

void TCanvas::DrawFocusRect(const TRect& r)
{
    if (r.IsEmpty())
        return;
    Prepare(false, false);
    QPainter& p = Painter();
    // NotDestination inverts the pixels, so the same call twice restores them; only pixels with
    // even x+y are touched, giving a dotted frame.
    p.setCompositionMode(QPainter::RasterOp_NotDestination);
    const auto dot = [&p](int x, int y) {
        if (((x + y) & 1) == 0)
            p.fillRect(QRect(x, y, 1, 1), Qt::black);
    };
    for (int x = r.Left; x < r.Right; ++x) {
        dot(x, r.Top);
        // For a one-pixel-high or wide rectangle the second edge is skipped, since inverting the
        // same pixel twice would cancel out.
        if (r.Bottom - 1 > r.Top)
            dot(x, r.Bottom - 1);
    }
    for (int y = r.Top + 1; y < r.Bottom - 1; ++y) {
        dot(r.Left, y);
        if (r.Right - 1 > r.Left)
            dot(r.Right - 1, y);
    }
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void TCanvas::Rectangle(const TRect& r)
{
    if (r.IsEmpty())
        return;
    if (Pen.Style == psClear) {
        // Without a pen the filled area loses its last column and row.
        FillRect({r.Left, r.Top, r.Right - 1, r.Bottom - 1});
        return;
    }
    // The fill leaves the one-pixel outline to Polyline, which moves PenPos; it is put back
    // afterwards.
    FillRect(r.Inflate(-1, -1));
    const TPoint saved = PenPos;
    Polyline({{r.Left, r.Top}, {r.Right - 1, r.Top}, {r.Right - 1, r.Bottom - 1}, {r.Left, r.Bottom - 1}, {r.Left, r.Top}});
    PenPos = saved;
}

void TCanvas::RoundRect(const TRect& r, int cornerW, int cornerH)
{
    if (r.IsEmpty())
        return;
    Prepare(true, true);
    // Shrunk by one so the shape stays inside the exclusive Right and Bottom; corner sizes are
    // diameters, halved to radii.
    Painter().drawRoundedRect(QRect(r.Left, r.Top, r.Width() - 1, r.Height() - 1), cornerW / 2.0, cornerH / 2.0);
}

void TCanvas::Ellipse(const TRect& r)
{
    if (r.IsEmpty())
        return;
    Prepare(true, true);
    Painter().drawEllipse(QRect(r.Left, r.Top, r.Width() - 1, r.Height() - 1));
}

void TCanvas::LineTo(int x, int y)
{
    // A clear pen or a zero-length line draws nothing, but PenPos still moves.
    if (Pen.Style != psClear && TPoint(x, y) != PenPos) {
        if (Pen.Width > 1) {
            Prepare(true, false);
            Painter().drawLine(PenPos, TPoint(x, y));
        } else {
            DrawThinLine(PenPos, {x, y});
        }
    }
    PenPos = {x, y};
}

void TCanvas::DrawThinLine(const TPoint& from, const TPoint& to)
{
    // Bresenham from the start point, stopping before the end point whatever the direction.
    const std::vector<int> pattern = DashPattern(Pen.Style);
    // The period is the sum of the runs; 0 for a solid pen, so every point is on.
    int period = 0;
    for (int run : pattern)
        period += run;
    QList<QPoint> points;
    // dy is kept negative, as the error term of this Bresenham form expects.
    const int dx = std::abs(to.x() - from.x()), dy = -std::abs(to.y() - from.y());
    const int sx = from.x() < to.x() ? 1 : -1, sy = from.y() < to.y() ? 1 : -1;
    int err = dx + dy, x = from.x(), y = from.y();
    for (int step = 0; x != to.x() || y != to.y(); ++step) {
        bool on = true;
        if (period > 0) {
            // The step's place in the period is found by subtracting runs; an even run index is
            // on. Example psDot {3,3}: step 4 gives phase 1 in run 1, off.
            int phase = step % period, k = 0;
            while (phase >= pattern[std::size_t(k)])
                phase -= pattern[std::size_t(k++)];
            on = k % 2 == 0;
        }
        if (on)
            points.append({x, y});
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
    Prepare(false, false);
    QPainter& p = Painter();
    // Set after Prepare, which cleared the pen.
    p.setPen(QPen(ToQColor(Pen.Color), 0));
    p.drawPoints(points.constData(), int(points.size()));
}

void TCanvas::Polyline(const std::vector<TPoint>& points)
{
    if (points.empty())
        return;
    // Each segment leaves out its end pixel, which the next segment starts on; the last end point
    // is not drawn.
    MoveTo(points[0].x(), points[0].y());
    for (std::size_t i = 1; i < points.size(); ++i)
        LineTo(points[i].x(), points[i].y());
}

void TCanvas::Polygon(const std::vector<TPoint>& points)
{
    // Fewer than two points draw nothing.
    if (points.size() < 2)
        return;
    Prepare(true, true);
    Painter().drawPolygon(QPolygon(QList<QPoint>(points.begin(), points.end())), Qt::OddEvenFill);
}

TColor TCanvas::Pixel(int x, int y) const
{
    // Reads the image directly; without an image or outside it the answer is clNone.
    if (!image_ || x < 0 || y < 0 || x >= image_->width() || y >= image_->height())
        return clNone;
    return ColorFromRgb(image_->pixel(x, y));
}

void TCanvas::SetPixel(int x, int y, TColor color)
{
    Prepare(false, false);
    Painter().fillRect(QRect(x, y, 1, 1), ToQColor(color));
}

void TCanvas::TextOut(int x, int y, const QString& text)
{
    // Unless the brush is clear, the text's extent is filled first; the baseline is at y plus the
    // ascent, so y is the top. PenPos moves to the right end.
    const QSize extent = TextExtent(text);
    FillRect(Bounds(x, y, extent.width(), extent.height()));
    Prepare(false, false);
    QPainter& p = Painter();
    const QFont font = Font.ToQFont();
    p.setFont(font);
    p.setPen(ToQColor(Font.Color));
    p.drawText(QPoint(x, y + QFontMetrics(font).ascent()), text);
    PenPos = {x + extent.width(), y};
}

void TCanvas::TextRect(const TRect& r, int x, int y, const QString& text)
{
    // The brush is cleared for the TextOut call so it does not fill its extent again over r; the
    // clip keeps the text inside r.
    FillRect(r);
    QPainter& p = Painter();
    p.save();
    p.setClipRect(r.ToQRect(), Qt::IntersectClip);
    const TBrushStyle style = Brush.Style;
    Brush.Style = bsClear;
    TextOut(x, y, text);
    Brush.Style = style;
    p.restore();
}

void TCanvas::DrawEngravedText(const QString& text, TRect r, unsigned flags, TColor light, TColor dark)
{
    // The light copy sits one pixel down and right, the dark one over it; Font.Color stays dark
    // afterwards.
    TRect raised = r.Offset(1, 1);
    Font.Color = light;
    DrawText(text, raised, flags);
    Font.Color = dark;
    DrawText(text, r, flags);
}

int TCanvas::DrawText(const QString& text, TRect& r, unsigned flags)
{
    const QFont font = Font.ToQFont();
    const QFontMetrics fm(font);
    const int qtFlags = QtTextFlags(flags);
    QString shown = text;
    // Ellipsis applies only to single-line text; a negative width counts as 0.
    if ((flags & DT_END_ELLIPSIS) && (flags & DT_SINGLELINE))
        shown = fm.elidedText(text, Qt::ElideRight, std::max(0, r.Width()), qtFlags & Qt::TextShowMnemonic);

    // Without wrapping a very large width lets boundingRect measure one unbroken line; alignment
    // bits are left out of the measuring flags.
    const int wrapWidth = (qtFlags & Qt::TextWordWrap) ? std::max(1, r.Width()) : INT_MAX / 4;
    QRect needed = fm.boundingRect(QRect(0, 0, wrapWidth, INT_MAX / 4), qtFlags & ~Qt::AlignVertical_Mask &
                                   ~Qt::AlignHorizontal_Mask, shown);
    // The edit-control path is taken only when wrapped text still measures wider than the wrap
    // width, that is, a word did not fit.
    const bool breakWords = (flags & DT_EDITCONTROL) && (qtFlags & Qt::TextWordWrap) && needed.width() > wrapWidth;
    const QTextOption editWrap = breakWords ? EditControlWrap(qtFlags) : QTextOption();
    if (breakWords) {
        // Laid out without the accelerator's underline.
        if (qtFlags & Qt::TextShowMnemonic)
            shown = StripMnemonics(shown);
        needed = QRect(QPoint(0, 0), EditControlTextSize(font, shown, wrapWidth, editWrap));
    }
    // Never less than one line of the font, even for empty text.
    const int height = shown.isEmpty() ? fm.height() : std::max(needed.height(), fm.height());
    // DT_CALCRECT only measures and draws nothing. Example: "&Save" without DT_NOPREFIX is
    // measured as "Save"; empty text gets width 0.
    if (flags & DT_CALCRECT) {
        const QString plain = (qtFlags & Qt::TextShowMnemonic) ? StripMnemonics(shown) : shown;
        const int width = (qtFlags & Qt::TextWordWrap) ? needed.width() : fm.horizontalAdvance(plain);
        r.Right = r.Left + (shown.isEmpty() ? 0 : width);
        r.Bottom = r.Top + height;
        return height;
    }

    QPainter& p = Painter();
    Prepare(false, false);
    // save and restore undo the clip, direction and font for later calls.
    p.save();
    if (!(flags & DT_NOCLIP))
        p.setClipRect(r.ToQRect(), Qt::IntersectClip);
    p.setLayoutDirection((flags & DT_RTLREADING) ? Qt::RightToLeft : Qt::LeftToRight);
    p.setFont(font);
    const QRect box = r.ToQRect();
    if (breakWords) {
        // The background covers only the text's bounding box, not the whole rectangle.
        if (Brush.Style == bsSolid)
            p.fillRect(p.boundingRect(QRectF(box), shown, editWrap), ToQColor(Brush.Color));
        p.setPen(ToQColor(Font.Color));
        p.drawText(QRectF(box), shown, editWrap);
        p.restore();
        return height;
    }
    if (Brush.Style == bsSolid)
        p.fillRect(p.boundingRect(box, qtFlags, shown), ToQColor(Brush.Color));
    p.setPen(ToQColor(Font.Color));
    p.drawText(box, qtFlags, shown);
    p.restore();
    return height;
}

int TCanvas::TextWidth(const QString& text) const { return TextExtent(text).width(); }

int TCanvas::TextHeight(const QString& text) const { return TextExtent(text).height(); }

QSize TCanvas::TextExtent(const QString& text) const
{
    const QFontMetrics fm(Font.ToQFont());
    return QSize(fm.horizontalAdvance(text), fm.height());
}

void TCanvas::Draw(int x, int y, const TGraphic& graphic)
{
    // Drawn at the graphic's own size.
    graphic.Draw(*this, Bounds(x, y, graphic.Width(), graphic.Height()));
}

void TCanvas::StretchDraw(const TRect& dest, const TGraphic& graphic) { graphic.Draw(*this, dest); }

void TCanvas::CopyRect(const TRect& dest, const TCanvas& source, const TRect& sourceRect)
{
    if (!source.Image())
        return;
    // Copying within itself goes through a snapshot, so overlapping rectangles read the old
    // pixels.
    if (&source == this) {
        const QImage copy = image_->copy();
        StretchBlt(dest, copy, sourceRect);
        return;
    }
    StretchBlt(dest, *source.Image(), sourceRect);
}

void TCanvas::DrawImageAt(const TRect& dest, const QImage& image)
{
    QPainter& p = Painter();
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // An image of the destination's size is drawn unscaled, otherwise stretched without smoothing.
    if (image.width() == dest.Width() && image.height() == dest.Height())
        p.drawImage(QPoint(dest.Left, dest.Top), image);
    else
        p.drawImage(dest.ToQRect(), image);
}

void TCanvas::StretchBlt(const TRect& dest, const QImage& source, const TRect& sourceRect)
{
    TRect src = sourceRect, dst = dest;
    if (!ClipSource(source, src, dst))
        return;
    Prepare(false, false);
    QPainter& p = Painter();
    // Source mode replaces the destination pixels; dropping alpha makes the copy opaque.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    QImage part = source.copy(src.ToQRect());
    if (part.hasAlphaChannel())
        part = part.convertToFormat(QImage::Format_RGB32);
    DrawImageAt(dst, part);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void TCanvas::AlphaBlt(const TRect& dest, const QImage& source, const TRect& sourceRect)
{
    TRect src = sourceRect, dst = dest;
    if (!ClipSource(source, src, dst))
        return;
    Prepare(false, false);
    // Prepare leaves SourceOver, so the source's alpha blends over the destination.
    DrawImageAt(dst, source.copy(src.ToQRect()));
}

void TCanvas::TransparentBlt(const TRect& dest, const QImage& source, const TRect& sourceRect, TColor key)
{
    TRect src = sourceRect, dst = dest;
    if (!ClipSource(source, src, dst))
        return;
    QImage part = source.copy(src.ToQRect()).convertToFormat(QImage::Format_ARGB32);
    // Only RGB is compared; key pixels become fully transparent and all others are forced opaque.
    const QRgb keyRgb = ToQColor(key).rgb() & 0xFFFFFF;
    for (int y = 0; y < part.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(part.scanLine(y));
        for (int x = 0; x < part.width(); ++x)
            line[x] = (line[x] & 0xFFFFFF) == keyRgb ? 0 : (line[x] | 0xFF000000);
    }
    Prepare(false, false);
    DrawImageAt(dst, part);
}
