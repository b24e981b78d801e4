/*
 * Helpers for bitmaps, colours, gradients, parent backgrounds and text replacement. Colours are
 * resolved to channels through ColorToRGB and interpolated with integer steps. GradientFillRect
 * renders each gradient style into a 32-bit image through LinearGradient, BoxGradient or
 * DiagonalGradient, then draws it with StretchBlt. The bitmap functions convert the bitmap's pixel
 * format before they touch the raw scan lines, and call Modified afterwards. FastStringReplace
 * guards ReplaceText, which scans left to right with MatchAt.
 */
#include "KvCommonFuncs.h"

#include <QGuiApplication>
#include <QWidget>
#include <cmath>
#include <vector>

#include "Exception.h"

namespace {

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};

Rgb Channels(TColor color)
{
    // ColorToRGB resolves system colours before the channels are taken.
    const TColor c = ColorToRGB(color);
    return {GetRValue(c), GetGValue(c), GetBValue(c)};
}

QRgb ToRgb(const Rgb& c) { return qRgb(c.r, c.g, c.b); }

// Division truncates toward zero: from 0 to 255 with k = 1 and n = 3 gives 85.
int Step(int from, int to, int k, int n) { return from + (to - from) * k / n; }

// Colours of a span of Length pixels, index 0 at the far end (Start) and the last at the near end (Target). Both
// ends show their own colour; a run shorter than the smallest band keeps the colour its band began with.
std::vector<QRgb> Sweep(int length, TColor start, TColor target, int minBand)
{
    // A zero or negative length yields an empty vector.
    std::vector<QRgb> out(std::size_t(std::max(0, length)));
    if (length <= 0)
        return out;
    const Rgb a = Channels(start), b = Channels(target);
    // With n = length - 1, index length - 1 reaches the target exactly before banding; a length of
    // 1 uses n = 1.
    const int n = std::max(1, length - 1);
    QRgb band = ToRgb(a);
    int bandLength = 0;
    for (int k = 0; k < length; ++k) {
        const QRgb c = qRgb(Step(a.r, b.r, k, n), Step(a.g, b.g, k, n), Step(a.b, b.b, k, n));
        // A new colour is taken only once the current band has lasted minBand pixels. Black to
        // white over 4 pixels gives 0, 85, 170, 255 with minBand 1, but 0, 0, 170, 170 with
        // minBand 2.
        if (c != band && bandLength >= minBand) {
            band = c;
            bandLength = 0;
        }
        out[std::size_t(k)] = band;
        ++bandLength;
    }
    return out;
}

// Up to 8 colours gives a band of that many pixels (at least 1); above that, 255 / colors + 1, so
// 16 gives 16, 64 gives 4 and 255 gives 2.
int MinBand(int colors) { return colors <= 8 ? std::max(1, colors) : 255 / colors + 1; }

void FillRow(QImage& image, int y, QRgb c)
{
    // The pixel cast relies on a 32-bit image, which GradientFillRect creates.
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    std::fill(line, line + image.width(), c);
}

void FillColumn(QImage& image, int x, QRgb c)
{
    for (int y = 0; y < image.height(); ++y)
        reinterpret_cast<QRgb*>(image.scanLine(y))[x] = c;
}

// Rows (or columns) coloured from the edges toward the middle, as the linear styles lay them out.
void LinearGradient(QImage& image, TKvGradientDirection direction, TColor beginColor, TColor endColor, int minBand)
{
    // Horizontal styles vary along y, so their bands are whole rows; vertical styles fill columns.
    const bool rows = direction == gdHorizontalEnd || direction == gdHorizontalCenter;
    const int span = rows ? image.height() : image.width();
    auto put = [&](int i, QRgb c) { rows ? FillRow(image, i, c) : FillColumn(image, i, c); };

    if (direction == gdHorizontalEnd || direction == gdVerticalEnd) {
        // A single line would otherwise take the sweep's start, which is endColor.
        if (span == 1) {
            put(0, ToRgb(Channels(beginColor)));
            return;
        }
        // The sweep runs from endColor to beginColor and is written backwards, so beginColor lands
        // at row or column 0 and endColor at the far edge.
        const auto colors = Sweep(span, endColor, beginColor, minBand);
        for (int k = 0; k < span; ++k)
            put(span - 1 - k, colors[std::size_t(k)]);
        return;
    }
    const int middle = span / 2;
    const auto upper = Sweep(middle + 1, endColor, beginColor, minBand);
    for (int k = 0; k <= middle; ++k)
        put(middle - k, upper[std::size_t(k)]);
    const int lowerLength = span - 1 - middle;
    const auto lower = Sweep(lowerLength, beginColor, endColor, minBand);
    for (int k = 0; k < lowerLength; ++k)
        put(span - 1 - k, lower[std::size_t(k)]);
}

// Nested L-shaped bands in the upper-left quadrant, then mirrored down and across.
void BoxGradient(QImage& image, TKvGradientDirection direction, TColor beginColor, TColor endColor)
{
    const int w = image.width(), h = image.height();
    // Images with w of 5 or less, or h of 4 or less, stay a solid beginColor.
    image.fill(ToRgb(Channels(beginColor)));
    if (w <= 5 || h <= 4)
        return;
    int f = 0, e = 0;
    // f and e enlarge the central end-colour block: the last band covers (tx, ty) to (qw, qh).
    // With w = 20, h = 10 and gdHorizontalBox, f = 5, tx = ty = 4, and after mirroring the centre
    // block spans x 4 to 15 and y 4 to 5.
    if (direction == gdHorizontalBox || direction == gdBigSquareBox)
        f = w / 4;
    if (direction == gdVerticalBox || direction == gdBigSquareBox)
        e = h / 4;
    const int qw = (w + 1) / 2, qh = (h + 1) / 2;
    const int tx = std::max(0, qw - 1 - f), ty = std::max(0, qh - 1 - e);
    // The longer leg of the quadrant gets one band per pixel; each band's corner moves from (0, 0)
    // to (tx, ty) in proportion.
    const int steps = std::max(tx, ty) + 1;
    const Rgb a = Channels(beginColor), b = Channels(endColor);
    for (int i = 0; i < steps; ++i) {
        const int n = std::max(1, steps - 1);
        const QRgb c = qRgb(Step(a.r, b.r, i, n), Step(a.g, b.g, i, n), Step(a.b, b.b, i, n));
        const int x0 = tx * i / n, y0 = ty * i / n;
        for (int y = y0; y < qh; ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            std::fill(line + x0, line + qw, c);
        }
    }
    // The top half is copied to the bottom half; on an odd height the middle row is copied onto
    // itself.
    for (int y = 0; y < qh; ++y)
        std::copy_n(image.constScanLine(y), image.bytesPerLine(), image.scanLine(h - 1 - y));
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        // Each row's left half is mirrored onto its right half.
        for (int x = 0; x < qw; ++x)
            line[w - 1 - x] = line[x];
    }
}

// Bands between lines parallel to one diagonal, in round(diagonal) + 1 steps.
void DiagonalGradient(QImage& image, TKvGradientDirection direction, TColor beginColor, TColor endColor)
{
    const int w = image.width(), h = image.height();
    // A 30x40 image has a diagonal of 50, which gives 51 colour steps.
    const int steps = int(std::lround(std::sqrt(double(w) * w + double(h) * h))) + 1;
    const Rgb a = Channels(beginColor), b = Channels(endColor);
    const int n = std::max(1, steps - 1);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        const double fy = (y + 0.5) / h;
        for (int x = 0; x < w; ++x) {
            const double fx = (x + 0.5) / w;
            // Up: begin at the lower-left corner; down: begin at the upper-left corner.
            const double s = direction == gdDiagonalUp ? (fx + 1.0 - fy) / 2.0 : (fx + fy) / 2.0;
            const int k = int(std::lround(s * n));
            line[x] = qRgb(Step(a.r, b.r, k, n), Step(a.g, b.g, k, n), Step(a.b, b.b, k, n));
        }
    }
}

// Pascal's Round: halves go to the even neighbour.
int RoundHalfEven(double v) { return int(std::nearbyint(v)); }

} // namespace

// ---- bitmaps

void SmoothResize(TBitmap& dest, TBitmap& src)
{
    if (src.Empty())
        return;
    const TPixelFormat f = src.PixelFormat();
    // Palettised and device formats in the source are converted to 24 bits in place, which changes
    // src itself.
    if (f == pfDevice || f == pf1bit || f == pf4bit || f == pf8bit)
        src.SetPixelFormat(pf24bit);
    TPixelFormat destFormat = src.PixelFormat();
    // The destination takes the source's format, except that 15 bits becomes 16 and custom becomes
    // 32.
    if (destFormat == pf15bit)
        destFormat = pf16bit;
    else if (destFormat == pfCustom)
        destFormat = pf32bit;
    dest.SetPixelFormat(destFormat);
    const int dw = dest.Width(), dh = dest.Height();
    // Widths or heights below 2 would make the divisors dw - 1 or dh - 1 zero, so the destination
    // is left as it is after the format change.
    if (dw < 2 || dh < 2)
        return;

    const QImage& s = src.Image();
    QImage& d = dest.Image();
    // Channels are interpolated byte by byte, using the source's bytes per pixel for both images.
    const int bpp = s.depth() / 8;
    const int sw = s.width(), sh = s.height();
    const long long b = dh - 1, dd = dw - 1;
    for (int y = 0; y < dh; ++y) {
        // y0 is the source row above and c is the remainder in units of 1 / (dh - 1). With sh = 3
        // and dh = 5, y = 1 gives y0 = 0 and c = 2, which is halfway to row 1.
        const int y0 = int((sh - 1LL) * y / b), c = int((sh - 1LL) * y % b);
        const uchar* row0 = s.constScanLine(y0);
        // A zero remainder lands exactly on a row, so the next row is never read; this keeps the
        // last row from reading past the image.
        const uchar* row1 = c ? s.constScanLine(y0 + 1) : row0;
        uchar* out = d.scanLine(y);
        for (int x = 0; x < dw; ++x) {
            const int x0 = int((sw - 1LL) * x / dd), g = int((sw - 1LL) * x % dd);
            const int x1 = g ? x0 + 1 : x0;
            for (int k = 0; k < bpp; ++k) {
                const long long q = row0[x0 * bpp + k], r = row0[x1 * bpp + k];
                const long long p = row1[x0 * bpp + k], sv = row1[x1 * bpp + k];
                // This is bilinear weighting of the four neighbours; adding dd * b / 2 rounds to
                // the nearest value instead of truncating.
                const long long v = ((b - c) * ((dd - g) * q + g * r) + c * ((dd - g) * p + g * sv) + dd * b / 2) /
                                    (dd * b);
                out[x * bpp + k] = uchar(v);
            }
        }
    }
    dest.Modified();
}

void GrayBitmap(TBitmap& bitmap)
{
    bitmap.SetPixelFormat(pf24bit);
    QImage& image = bitmap.Image();
    for (int y = 0; y < image.height(); ++y) {
        uchar* line = image.scanLine(y);
        for (int x = 0; x < image.width(); ++x) {
            uchar* px = line + 3 * x; // blue, green, red
            // The weights sum to 256, so white stays 255 and black stays 0.
            const uchar grey = uchar((77 * px[2] + 151 * px[1] + 28 * px[0]) >> 8);
            px[0] = px[1] = px[2] = grey;
        }
    }
    bitmap.Modified();
}

void GrayPng(TPngImage& png)
{
    QImage& image = png.Image();
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // Alpha is kept and only the colour becomes grey, with the same weights as GrayBitmap.
            const int grey = (77 * qRed(line[x]) + 151 * qGreen(line[x]) + 28 * qBlue(line[x])) >> 8;
            line[x] = qRgba(grey, grey, grey, qAlpha(line[x]));
        }
    }
    png.Modified();
}

void BlendBitmap(TBitmap& dest, TBitmap& src, TPoint point, int percent, TColor keyColor)
{
    // Both bitmaps are made 24-bit first, so each pixel is 3 bytes.
    dest.SetPixelFormat(pf24bit);
    src.SetPixelFormat(pf24bit);
    if (src.Empty() || dest.Empty())
        return;
    // -1 takes the source's top-left pixel as the transparent colour.
    const TColor key = keyColor == -1 ? src.Pixel(0, 0) : ColorToRGB(keyColor);
    // percent is taken modulo 100: 150 blends at 50, and 100 blends at 0, which leaves dest
    // unchanged.
    const int p = percent % 100;
    const QImage& s = src.Image();
    QImage& d = dest.Image();
    for (int sy = 0; sy < s.height(); ++sy) {
        const int dy = point.y() + sy;
        if (dy < 0 || dy >= d.height())
            continue;
        const uchar* in = s.constScanLine(sy);
        uchar* out = d.scanLine(dy);
        for (int sx = 0; sx < s.width(); ++sx) {
            const int dx = point.x() + sx;
            const uchar* sp = in + 3 * sx;
            // Pixels outside dest and pixels equal to the key are skipped; the key is compared as
            // RGB built from the bytes in blue, green, red order.
            if (dx < 0 || dx >= d.width() || RGB(sp[2], sp[1], sp[0]) == key)
                continue;
            uchar* dp = out + 3 * dx;
            for (int k = 0; k < 3; ++k)
                dp[k] = ClampByte(((100 - p) * dp[k] + p * sp[k]) / 100);
        }
    }
    dest.Modified();
}

void BlendRectColor(TBitmap& bitmap, const TRect& rect, TColor color, int percent)
{
    if (bitmap.PixelFormat() != pf32bit)
        bitmap.SetPixelFormat(pf32bit);
    const Rgb c = Channels(color);
    const int channel[3] = {c.b, c.g, c.r}; // memory order of a 32-bit pixel
    QImage& image = bitmap.Image();
    // The rectangle is clipped to the image; Right and Bottom are exclusive.
    const int top = std::max(0, rect.Top), bottom = std::min(rect.Bottom, image.height());
    const int left = std::max(0, rect.Left), right = std::min(rect.Right, image.width());
    for (int y = top; y < bottom; ++y) {
        uchar* line = image.scanLine(y);
        for (int x = left; x < right; ++x)
            for (int k = 0; k < 3; ++k) {
                uchar& v = line[4 * x + k];
                // percent is the weight of color: a channel of 200 blended with 100 at 25 becomes
                // 75 * 100 / 100 + 100 = 175; 0 keeps the pixel, and 100 gives the colour.
                v = uchar((100 - percent) * (v - channel[k]) / 100 + channel[k]);
            }
    }
    bitmap.Modified();
}

void TransparentDraw(TCanvas& destCanvas, const TCanvas& srcCanvas, const TRect& destRect, const TRect& srcRect,
                     TColor keyColor)
{
    // A source canvas with no image draws nothing.
    if (const QImage* source = srcCanvas.Image())
        destCanvas.TransparentBlt(destRect, *source, srcRect, keyColor);
}

// ---- colours

TColor BlendColor(TColor color1, TColor color2, int percent)
{
    const Rgb a = Channels(color1), b = Channels(color2);
    // percent 0 gives color1 and 100 gives color2; a red channel going from 0 to 200 at 25 gives
    // 50, truncated toward zero.
    return RGB(a.r + percent * (b.r - a.r) / 100, a.g + percent * (b.g - a.g) / 100, a.b + percent * (b.b - a.b) / 100);
}

TColor ChangeBrightness(TColor color, int offset)
{
    if (offset < -127 || offset > 127)
        throw Exception("偏移值为-127-127之间");
    // Offset 0 returns the colour as given, so a system colour stays one; every other offset
    // returns plain RGB.
    if (offset == 0)
        return color;
    const Rgb c = Channels(color);
    auto shift = [offset](int v) {
        if (offset > 0)
            return v + (((255 - v) * (offset + 1)) >> 7);
        const int a = v * offset; // not above 0: floor of a / 128
        // Darkening subtracts the ceiling of v * |offset| / 128: v = 100 at offset -64 gives 50.
        return v - ((-a + 127) / 128);
    };
    return RGB(shift(c.r), shift(c.g), shift(c.b));
}

void ColorToRGBBytes(TColor color, std::uint8_t& r, std::uint8_t& g, std::uint8_t& b)
{
    const Rgb c = Channels(color);
    r = std::uint8_t(c.r);
    g = std::uint8_t(c.g);
    b = std::uint8_t(c.b);
}

std::uint8_t ClampByte(int value) { return std::uint8_t(value < 0 ? 0 : (value > 255 ? 255 : value)); }

int SwapRedBlue(int value)
{
    const unsigned v = unsigned(value);
    // Bytes 0 and 2 are swapped and bytes 1 and 3 kept: 0x00112233 becomes 0x00332211.
    return int((v & 0xFF00FF00u) | ((v & 0xFFu) << 16) | ((v >> 16) & 0xFFu));
}

int Min(int a, int b) { return a < b ? a : b; }
int Max(int a, int b) { return a > b ? a : b; }
int RectWidth(const TRect& r) { return r.Right - r.Left; }
int RectHeight(const TRect& r) { return r.Bottom - r.Top; }

// This reads Qt's current button state for the left button.
bool IsPrimaryButtonDown() { return QGuiApplication::mouseButtons() & Qt::LeftButton; }

// ---- gradients

void GradientFillRect(TCanvas& canvas, const TRect& rect, TKvGradientDirection direction, TColor beginColor,
                      TColor endColor, std::uint8_t colors)
{
    // Colours that are equal once resolved are filled solid with the brush, which is then
    // restored.
    if (ColorToRGB(beginColor) == ColorToRGB(endColor)) {
        const TBrush saved = canvas.Brush;
        canvas.Brush = {beginColor, bsSolid};
        canvas.FillRect(rect);
        canvas.Brush = saved;
        return;
    }
    // abs gives inverted rectangles a size, but the image is still drawn from Left, Top.
    const int w = std::abs(rect.Right - rect.Left), h = std::abs(rect.Bottom - rect.Top);
    if (w == 0 || h == 0)
        return;
    QImage image(w, h, QImage::Format_RGB32);
    switch (direction) {
    case gdHorizontalEnd:
    case gdHorizontalCenter:
    case gdVerticalEnd:
    // The colors count matters only to the linear styles, through MinBand.
    case gdVerticalCenter: LinearGradient(image, direction, beginColor, endColor, MinBand(colors)); break;
    case gdHorizontalBox:
    case gdVerticalBox:
    case gdSquareBox:
    case gdBigSquareBox: BoxGradient(image, direction, beginColor, endColor); break;
    case gdDiagonalUp:
    case gdDiagonalDown: DiagonalGradient(image, direction, beginColor, endColor); break;
    }
    canvas.StretchBlt(Bounds(rect.Left, rect.Top, w, h), image, Bounds(0, 0, w, h));
}

void GradientLine(TCanvas& canvas, TPoint point, TColor color1, TColor color2, int kind, int length)
{
    // Only the two End kinds draw; every other kind draws nothing.
    if (kind != gdHorizontalEnd && kind != gdVerticalEnd)
        return;
    const Rgb a = Channels(color1), b = Channels(color2);
    // One colour step per unit of the largest channel difference: black to (40, 10, 0) gives n =
    // 40.
    const int n = std::max({std::abs(b.r - a.r), std::abs(b.g - a.g), std::abs(b.b - a.b)});
    // Equal colours draw nothing, not even a line.
    if (n == 0)
        return;
    const bool horizontal = kind == gdHorizontalEnd;
    auto along = [&](int offset) { return horizontal ? TPoint(point.x() + offset, point.y()) : TPoint(point.x(), point.y() + offset); };
    const TPen saved = canvas.Pen;
    const TPoint end = along(length);
    canvas.MoveTo(point.x(), point.y());
    for (int i = 1; i <= n; ++i) {
        canvas.Pen = {RGB(a.r + RoundHalfEven(double(b.r - a.r) * i / n), a.g + RoundHalfEven(double(b.g - a.g) * i / n),
                          a.b + RoundHalfEven(double(b.b - a.b) * i / n)),
                      1, psSolid};
        canvas.LineTo(end.x(), end.y());
        // Each colour runs from its start to the far end and overdraws the ones before it. With
        // length 10 and n = 5, colours 1 and 2 start at offset 0, and colours 3, 4 and 5 at 2, 4
        // and 6.
        const TPoint next = along(RoundHalfEven(double(length) * (i - 1) / n));
        canvas.MoveTo(next.x(), next.y());
    }
    canvas.Pen = saved;
}

// ---- windows

void PaintParentBackground(QWidget* control, TCanvas& canvas, bool invalidateParent)
{
    QWidget* parent = control ? control->parentWidget() : nullptr;
    // With no control or no parent widget there is nothing to paint.
    if (!parent)
        return;
    QPainter& p = canvas.Painter();
    p.save();
    // The painter is shifted by the control's position so that the parent's coordinates land on
    // the control's canvas.
    p.translate(-control->x(), -control->y());
    p.setClipRect(parent->rect(), Qt::IntersectClip);
    // Background and the parent's own painting, without its children (erase, then print the client area).
    parent->render(&p, QPoint(), QRegion(parent->rect()), QWidget::DrawWindowBackground);
    p.restore();
    // The parent is repainted only when asked, and never when it is a top-level window or inherits
    // TCustomControl.
    if (invalidateParent && !parent->isWindow() && !parent->inherits("TCustomControl"))
        parent->update();
}

// ---- text

bool MatchAt(const QString& s, int pos, const QString& pattern, bool ignoreCase)
{
    // The pattern must fit inside s from pos; an empty pattern matches at any pos from 0 to the
    // size of s.
    if (pos < 0 || pos + pattern.size() > s.size())
        return false;
    for (int i = 0; i < pattern.size(); ++i) {
        QChar a = s[pos + i], b = pattern[i];
        if (ignoreCase) {
            // Case is folded only for ASCII characters, so "É" and "é" still differ.
            if (a.unicode() < 128)
                a = a.toLower();
            if (b.unicode() < 128)
                b = b.toLower();
        }
        if (a != b)
            return false;
    }
    return true;
}

QString ReplaceText(const QString& s, const QString& oldPattern, const QString& newPattern, bool all, bool ignoreCase)
{
    QString out;
    out.reserve(s.size());
    int pos = 0;
    bool replaced = false;
    while (pos < s.size()) {
        // Matches are taken left to right without overlap: replacing "aa" with "b" in "aaa" gives
        // "ba". Without all, only the first match is replaced.
        if ((all || !replaced) && MatchAt(s, pos, oldPattern, ignoreCase)) {
            out += newPattern;
            pos += int(oldPattern.size());
            replaced = true;
        } else {
            out += s[pos++];
        }
    }
    return out;
}

QString FastStringReplace(const QString& s, const QString& oldPattern, const QString& newPattern, unsigned flags)
{
    // An empty pattern returns s unchanged; in ReplaceText an empty match would never advance pos.
    if (oldPattern.isEmpty())
        return s;
    // The rfReplaceAll and rfIgnoreCase bits become the two flags of ReplaceText.
    return ReplaceText(s, oldPattern, newPattern, flags & rfReplaceAll, flags & rfIgnoreCase);
}
