/*
 * Draws colour gradients and the framed "glass" fill. GradientRect computes a one-pixel strip of
 * colours and stretches it over the rectangle. DrawGlass draws up to two frame lines, then fills
 * the area two pixels in with a top gradient and a bottom gradient. It restores the caller's brush
 * and pen when it is done.
 */
#include "GlassUtils.h"

void ColorToRGBParts(TColor color, int& r, int& g, int& b)
{
    // A negative TColor is looked up with GetSysColor by its low byte; any other value is used as
    // it is.
    const TColor c = color < 0 ? GetSysColor(color & 0xFF) : color;
    r = GetRValue(c);
    g = GetGValue(c);
    b = GetBValue(c);
}

void GradientRect(TCanvas& canvas, const TRect& rect, TColor beginColor, TColor endColor, bool vertical)
{
    const int w = rect.Width(), h = rect.Height();
    // An empty or inverted rectangle draws nothing.
    if (w <= 0 || h <= 0)
        return;
    int r1, g1, b1, r2, g2, b2;
    ColorToRGBParts(beginColor, r1, g1, b1);
    ColorToRGBParts(endColor, r2, g2, b2);
    // Channels widened to 16 bits and interpolated from the first to the last vertex, as the platform fills.
    const int span = vertical ? h : w;
    // The index i runs from 0 to span - 1, so the last pixel falls one step short of c2; for
    // example, with span 4 and channels 0 to 255, i = 3 gives (65280 * 3 / 4) >> 8 = 191.
    auto at = [span](int c1, int c2, int i) { return (c1 * 256 + (c2 * 256 - c1 * 256) * i / span) >> 8; };
    // One column or row of pixels holds the whole gradient, and StretchBlt spreads it across the
    // other dimension.
    QImage image(vertical ? 1 : w, vertical ? h : 1, QImage::Format_RGB32);
    for (int i = 0; i < span; ++i) {
        const QRgb c = qRgb(at(r1, r2, i), at(g1, g2, i), at(b1, b2, i));
        image.setPixel(vertical ? 0 : i, vertical ? i : 0, c);
    }
    canvas.StretchBlt(rect, image, Bounds(0, 0, image.width(), image.height()));
}

void DrawGlass(TCanvas& canvas, const TRect& rect, const TKvGlassColors& colors)
{
    // The brush and pen are saved so that the caller's canvas is returned unchanged.
    const TBrush savedBrush = canvas.Brush;
    const TPen savedPen = canvas.Pen;
    // A clear brush makes Rectangle draw only the outline.
    canvas.Brush.Style = bsClear;
    if (colors.OuterFrame != clNone) {
        canvas.Pen = {colors.OuterFrame, 1, psSolid};
        canvas.Rectangle(rect);
    }
    if (colors.InnerFrame != clNone) {
        canvas.Pen = {colors.InnerFrame, 1, psSolid};
        canvas.Rectangle(rect.Inflate(-1, -1));
    }
    const TRect inner = rect.Inflate(-2, -2);
    // On an odd height the extra row goes to the bottom half; an inner height of 7 gives 3 rows on
    // top and 4 below.
    const int half = inner.Height() / 2;
    GradientRect(canvas, {inner.Left, inner.Top, inner.Right, inner.Top + half}, colors.TopBegin, colors.TopEnd, true);
    GradientRect(canvas, {inner.Left, inner.Top + half, inner.Right, inner.Bottom}, colors.BottomBegin,
                 colors.BottomEnd, true);
    canvas.Brush = savedBrush;
    canvas.Pen = savedPen;
}
