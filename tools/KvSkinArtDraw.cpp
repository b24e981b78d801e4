/*
 * Turns shapes into membership tests over integer unit coordinates and paints them into an Art's
 * grid of samples, using only integer arithmetic. Each shape builder returns a Region: a bounding
 * box in units plus a contains predicate closed over the shape's parameters. The outline shapes
 * share the thin-pen tests in the anonymous namespace. Art::Fill walks the pixels under a region's
 * box, asks the Paint once per pixel, and composites that colour source-over into each sample
 * whose centre the predicate accepts. Art::Image averages each pixel's samples back to straight
 * alpha, so it shows only the Fill calls made before it.
 */
#include "KvSkinArtDraw.h"

#include <algorithm>
#include <cstdlib>

namespace skinart {

namespace {

// Rounds toward negative infinity for d > 0, where C++ division truncates toward zero.
// FloorDiv(-1, 480) is -1, not 0, so a region starting just left of the picture maps to pixel -1
// before it is clamped.
int FloorDiv(int x, int d) { return x >= 0 ? x / d : -((-x + d - 1) / d); }
// CeilDiv(481, 480) is 2, so a right edge one unit into pixel 1 still includes that pixel in the
// half-open range.
int CeilDiv(int x, int d) { return -FloorDiv(-x, d); }

// Rounds x / 255 to the nearest integer for x >= 0, on channel products up to 255 * 255:
// Div255(127) is 0 and Div255(128) is 1.
int Div255(int x) { return (x + 127) / 255; }

// Works in 64-bit so that channel values times a large den cannot overflow. num = 0 gives a and
// num = den gives b.
int Lerp(int a, int b, int num, int den)
{
    return int(RoundDiv(static_cast<long long>(a) * (den - num) + static_cast<long long>(b) * num, den));
}

// Whether (x, y) lies within halfWidth of the segment a-b, round ends included.
bool NearSegment(int x, int y, QPoint a, QPoint b, int halfWidth)
{
    // Works in 64-bit because cross * cross and h2 * len2 grow far past the int range for
    // distances of a few pixels in units.
    const long long dx = b.x() - a.x(), dy = b.y() - a.y(), px = x - a.x(), py = y - a.y();
    const long long len2 = dx * dx + dy * dy, h2 = static_cast<long long>(halfWidth) * halfWidth;
    // dot is the projection onto the segment times its length. At dot <= 0 the nearest point is a,
    // at dot >= len2 it is b, and between them it is the perpendicular foot.
    const long long dot = px * dx + py * dy;
    // A zero-length segment reduces to a disc around a.
    if (len2 == 0 || dot <= 0)
        return px * px + py * py <= h2;
    if (dot >= len2) {
        const long long ex = x - b.x(), ey = y - b.y();
        return ex * ex + ey * ey <= h2;
    }
    // cross / sqrt(len2) is the perpendicular distance, so comparing cross² with h2 * len2 avoids
    // the square root.
    const long long cross = px * dy - py * dx;
    return cross * cross <= h2 * len2;
}

// A 1-pixel pen lights one pixel's worth per column of a flat line (per row of a steep one), split between the
// two pixels the line passes between; so it covers the points within half a pixel of the line along the minor
// axis, from end to end along the major axis, and ext beyond each end.
bool NearThinLine(int x, int y, QPoint a, QPoint b, int ext)
{
    const long long dx = b.x() - a.x(), dy = b.y() - a.y();
    const long long cross = static_cast<long long>(x - a.x()) * dy - static_cast<long long>(y - a.y()) * dx;
    // flat picks the major axis; a 45-degree line counts as flat.
    const bool flat = std::abs(dx) >= std::abs(dy);
    const int along = flat ? x : y, from = flat ? std::min(a.x(), b.x()) : std::min(a.y(), b.y()),
              to = flat ? std::max(a.x(), b.x()) : std::max(a.y(), b.y());
    // 2 * |cross| <= kUnit * major says the offset along the minor axis is at most half a pixel.
    // Example: a flat line from (0,0) to (4800,0) gives cross = -4800y, which accepts |y| <= 240
    // units.
    return along >= from - ext && along <= to + ext &&
           2 * std::abs(cross) <= kUnit * std::max(std::abs(dx), std::abs(dy));
}

// Integer square root rounded down, for v >= 0, found digit by digit. bit starts at the largest
// power of four not above v, and each step settles one bit of the root. Example: v = 10 starts bit
// at 4, subtracts 4 and then 5, and returns 3.
long long ISqrt(long long v)
{
    long long root = 0, bit = 1LL << 62;
    while (bit > v)
        bit >>= 2;
    for (; bit != 0; bit >>= 2) {
        if (v >= root + bit) {
            v -= root + bit;
            root = (root >> 1) + bit;
        } else {
            root >>= 1;
        }
    }
    return root;
}

// The same for a circle of the given radius around the origin at offset (qx, qy): the point's distance from the
// circle, d - radius, within half a pixel times the larger share of the normal, max(|qx|, |qy|) / d.
bool NearCircle(long long qx, long long qy, int radius)
{
    // d is the distance rounded down. d > 0 leaves out the exact centre, where the normal has no
    // direction. Example: with radius 4800, the point (5040, 0) passes (2 * 240 * 5040 <= 480 *
    // 5040) and (5041, 0) fails.
    const long long d = ISqrt(qx * qx + qy * qy);
    return d > 0 &&
           2 * std::abs(d - radius) * d <= static_cast<long long>(kUnit) * std::max(std::abs(qx), std::abs(qy));
}

// Builds the points' box grown by margin on every side and carries contains through unchanged. The
// predicate is never checked against the box, so margin must cover whatever the predicate reaches
// past the points. The list needs at least one point.
Region Bounded(const std::vector<QPoint>& points, int margin, std::function<bool(int, int)> contains)
{
    Region r{points.front().x(), points.front().y(), points.front().x(), points.front().y(), std::move(contains)};
    for (const QPoint& p : points) {
        r.left = std::min(r.left, p.x());
        r.top = std::min(r.top, p.y());
        r.right = std::max(r.right, p.x());
        r.bottom = std::max(r.bottom, p.y());
    }
    r.left -= margin;
    r.top -= margin;
    r.right += margin;
    r.bottom += margin;
    return r;
}

// Gradients mix premultiplied colours, so a clear end lends its colour less.
Colour MixPremultiplied(const Colour& a, const Colour& b, int num, int den)
{
    // wa and wb weight each end by its alpha times its share of den. The colour is an
    // alpha-weighted average, and alpha is the plain lerp (wa + wb) / den. Example: opaque red to
    // fully clear blue at num 1, den 2 stays red with alpha 128.
    const long long wa = static_cast<long long>(a.a) * (den - num), wb = static_cast<long long>(b.a) * num;
    // Both ends are clear at this position; returning early avoids dividing by zero.
    if (wa + wb == 0)
        return {0, 0, 0, 0};
    auto channel = [&](int ca, int cb) { return int(RoundDiv(ca * wa + cb * wb, wa + wb)); };
    return {channel(a.r, b.r), channel(a.g, b.g), channel(a.b, b.b), int(RoundDiv(wa + wb, den))};
}

// Stops must be non-empty and sorted by at. Positions outside them clamp to the end colours. A
// position equal to a stop's at takes the segment ending there, with num = den. Two stops at the
// same position make a hard edge: their zero-width segment is never chosen, so nothing divides by
// zero.
Colour Ramp(const std::vector<Stop>& stops, int at)
{
    if (at <= stops.front().at)
        return stops.front().colour;
    for (std::size_t i = 1; i < stops.size(); ++i)
        if (at <= stops[i].at)
            return MixPremultiplied(stops[i - 1].colour, stops[i].colour, at - stops[i - 1].at,
                                    stops[i].at - stops[i - 1].at);
    return stops.back().colour;
}

} // namespace

// A straight-alpha lerp per channel, unlike the premultiplied mix that ramps use, so a clear end's
// colour counts fully.
Colour Mix(const Colour& a, const Colour& b, int num, int den)
{
    return {Lerp(a.r, b.r, num, den), Lerp(a.g, b.g, num, den), Lerp(a.b, b.b, num, den), Lerp(a.a, b.a, num, den)};
}

void Put(QImage& image, int x, int y, const Colour& c) { image.setPixel(x, y, qRgba(c.r, c.g, c.b, c.a)); }

Colour At(const QImage& image, int x, int y)
{
    const QRgb p = image.pixel(x, y);
    return {qRed(p), qGreen(p), qBlue(p), qAlpha(p)};
}

Region RoundRect(int left, int top, int right, int bottom, int radius)
{
    // Caps the radius at half the shorter side so the corner arcs never overlap, and at 0 when it
    // is negative.
    radius = std::max(0, std::min({radius, (right - left) / 2, (bottom - top) / 2}));
    return {left, top, right, bottom, [=](int x, int y) {
                if (x < left || x > right || y < top || y > bottom)
                    return false;
                // The nearest point of the rectangle shrunk by the radius: the point itself except in a corner.
                const long long dx = x - std::clamp(x, left + radius, right - radius);
                const long long dy = y - std::clamp(y, top + radius, bottom - radius);
                return dx * dx + dy * dy <= static_cast<long long>(radius) * radius;
            }};
}

Region RoundRectOutline(int left, int top, int right, int bottom, int radius)
{
    radius = std::max(0, std::min({radius, (right - left) / 2, (bottom - top) / 2}));
    // The pen lights up to half a pixel on either side of the edge, so the box grows by half a
    // pixel.
    const int half = kUnit / 2;
    return {left - half, top - half, right + half, bottom + half, [=](int x, int y) {
                // From the nearest point of the rectangle shrunk by the radius: the edge lies at the radius.
                const long long qx = x - std::clamp(x, left + radius, right - radius);
                const long long qy = y - std::clamp(y, top + radius, bottom - radius);
                // Points inside the shrunk rectangle have both offsets 0, so d = 0 and they are
                // never lit. Along a straight edge one offset is 0, and the test becomes |distance
                // - radius| <= 240 units.
                return NearCircle(qx, qy, radius);
            }};
}

Region Disc(int cx, int cy, int radius)
{
    // Points on the boundary count as inside.
    return {cx - radius, cy - radius, cx + radius, cy + radius, [=](int x, int y) {
                const long long dx = x - cx, dy = y - cy;
                return dx * dx + dy * dy <= static_cast<long long>(radius) * radius;
            }};
}

Region Circle(int cx, int cy, int radius)
{
    // The ring reaches half a pixel beyond the radius, so the box grows by that much.
    const int reach = radius + kUnit / 2;
    return {cx - reach, cy - reach, cx + reach, cy + reach,
            [=](int x, int y) { return NearCircle(x - cx, y - cy, radius); }};
}

Region Polygon(const std::vector<QPoint>& points)
{
    // The lambda holds its own copy of points, so the region outlives the caller's vector.
    return Bounded(points, 0, [points](int x, int y) {
        bool inside = false;
        // j trails i by one and starts at the last point, so the closing edge from the last point
        // back to the first is tested too.
        for (std::size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
            const QPoint a = points[i], b = points[j];
            // Skips edges that do not straddle the sample's row. The half-open test counts a
            // vertex shared by two edges once and ignores horizontal edges.
            if ((a.y() > y) == (b.y() > y))
                continue;
            // Left of the edge's crossing with the row: x < a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y).
            const long long lhs = static_cast<long long>(x - a.x()) * (b.y() - a.y());
            const long long rhs = static_cast<long long>(y - a.y()) * (b.x() - a.x());
            // The comparison flips with the sign of b.y - a.y because the inequality was
            // multiplied through by it, which avoids a division.
            if (b.y() > a.y() ? lhs < rhs : lhs > rhs)
                inside = !inside;
        }
        return inside;
    });
}

Region PolygonOutline(const std::vector<QPoint>& points)
{
    // Edges get no extension past their ends (ext 0), and the half-pixel margin matches the pen's
    // reach across an edge.
    return Bounded(points, kUnit / 2, [points](int x, int y) {
        for (std::size_t i = 0, j = points.size() - 1; i < points.size(); j = i++)
            if (NearThinLine(x, y, points[j], points[i], 0))
                return true;
        return false;
    });
}

Region Line(QPoint a, QPoint b, int halfWidth)
{
    // A margin of 1.5 times halfWidth covers the round ends and the sides, which reach halfWidth
    // beyond the endpoints.
    return Bounded({a, b}, halfWidth * 3 / 2, [=](int x, int y) { return NearSegment(x, y, a, b, halfWidth); });
}

Region ThinLine(QPoint a, QPoint b)
{
    // An ext of half a pixel gives the square ends, and the margin matches it.
    return Bounded({a, b}, kUnit / 2, [=](int x, int y) { return NearThinLine(x, y, a, b, kUnit / 2); });
}

// Both regions are copied into the predicate. The box is the smallest one holding both boxes, so
// it can include points of neither.
Region Union(const Region& a, const Region& b)
{
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom),
            [a, b](int x, int y) { return a.contains(x, y) || b.contains(x, y); }};
}

// Bernstein weights scaled by n² keep each point exact in integers until a single rounding. At k =
// 8 the weights are 64, 128 and 64 over 256, the midpoint (p0 + 2p1 + p2) / 4. k starts at 1 so
// the start point is not repeated, and k = n lands exactly on p2.
void AddQuad(std::vector<QPoint>& points, QPoint p0, QPoint p1, QPoint p2)
{
    const long long n = 16;
    for (long long k = 1; k <= n; ++k) {
        const long long w0 = (n - k) * (n - k), w1 = 2 * (n - k) * k, w2 = k * k;
        auto at = [&](int v0, int v1, int v2) { return int(RoundDiv(w0 * v0 + w1 * v1 + w2 * v2, n * n)); };
        points.emplace_back(at(p0.x(), p1.x(), p2.x()), at(p0.y(), p1.y(), p2.y()));
    }
}

// Same scheme with cubic weights over n³ = 4096. At k = 8 they are 512, 1536, 1536 and 512, the
// midpoint (p0 + 3p1 + 3p2 + p3) / 8.
void AddCubic(std::vector<QPoint>& points, QPoint p0, QPoint p1, QPoint p2, QPoint p3)
{
    const long long n = 16;
    for (long long k = 1; k <= n; ++k) {
        const long long m = n - k, w0 = m * m * m, w1 = 3 * m * m * k, w2 = 3 * m * k * k, w3 = k * k * k;
        auto at = [&](int v0, int v1, int v2, int v3) {
            return int(RoundDiv(w0 * v0 + w1 * v1 + w2 * v2 + w3 * v3, n * n * n));
        };
        points.emplace_back(at(p0.x(), p1.x(), p2.x(), p3.x()), at(p0.y(), p1.y(), p2.y(), p3.y()));
    }
}

Paint Vertical(std::vector<Stop> stops)
{
    // y is a pixel row, and the ramp is read half a pixel into it, at the row's centre in units.
    // Example: row 2 is read at 1200.
    return [stops = std::move(stops)](int, int y) { return Ramp(stops, Units(y) + kUnit / 2); };
}

Paint Horizontal(std::vector<Stop> stops)
{
    return [stops = std::move(stops)](int x, int) { return Ramp(stops, Units(x) + kUnit / 2); };
}

Paint Solid(const Colour& c)
{
    return [c](int, int) { return c; };
}

// Holds kGrid x kGrid clear samples per pixel, stored by sample rows: sample row y * kGrid + j
// spans width * kGrid entries.
Art::Art(int width, int height)
    : width_(width), height_(height), samples_(std::size_t(width) * height * kGrid * kGrid)
{
}

void Art::Fill(const Region& region, const Paint& paint)
{
    // step is 30 units, so sample i of a pixel sits 15 + 30i units in, spread evenly across the
    // pixel.
    constexpr int step = kUnit / kGrid;
    // Visits only the pixels the region's box touches, clipped to the picture. A box wholly
    // outside gives an empty range.
    const int x0 = std::max(0, FloorDiv(region.left, kUnit)), x1 = std::min(width_, CeilDiv(region.right, kUnit));
    const int y0 = std::max(0, FloorDiv(region.top, kUnit)), y1 = std::min(height_, CeilDiv(region.bottom, kUnit));
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const Colour c = paint(x, y);
            // A clear paint colour would leave every sample unchanged, so the per-sample tests are
            // skipped.
            if (c.a == 0)
                continue;
            // Source over on premultiplied samples: the premultiplied source plus the destination
            // times (255 - alpha) / 255. Example: (255, 0, 0, 128) over a clear sample gives r =
            // 128 and a = 128; over opaque white it gives r = 255, g = 127 and a = 255.
            const int r = Div255(c.r * c.a), g = Div255(c.g * c.a), b = Div255(c.b * c.a), keep = 255 - c.a;
            for (int j = 0; j < kGrid; ++j) {
                const int sy = Units(y) + j * step + step / 2;
                // Points at this pixel's first sample in sample row y * kGrid + j.
                Sample* row = &samples_[(std::size_t(y) * kGrid + j) * width_ * kGrid + std::size_t(x) * kGrid];
                for (int i = 0; i < kGrid; ++i) {
                    if (!region.contains(Units(x) + i * step + step / 2, sy))
                        continue;
                    Sample& s = row[i];
                    // Sums never exceed 255: the first term is at most c.a and the second at most
                    // keep, because channels are at most 255.
                    s.r = std::uint8_t(r + Div255(s.r * keep));
                    s.g = std::uint8_t(g + Div255(s.g * keep));
                    s.b = std::uint8_t(b + Div255(s.b * keep));
                    s.a = std::uint8_t(c.a + Div255(s.a * keep));
                }
            }
        }
}

QImage Art::Image() const
{
    constexpr int n = kGrid * kGrid;
    QImage image(width_, height_, QImage::Format_ARGB32);
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) {
            int r = 0, g = 0, b = 0, a = 0;
            for (int j = 0; j < kGrid; ++j) {
                const Sample* row = &samples_[(std::size_t(y) * kGrid + j) * width_ * kGrid + std::size_t(x) * kGrid];
                for (int i = 0; i < kGrid; ++i) {
                    r += row[i].r;
                    g += row[i].g;
                    b += row[i].b;
                    a += row[i].a;
                }
            }
            // Alpha is the rounded mean of the 256 sample alphas. A pixel whose mean rounds to 0
            // is written fully clear, so no colour is divided out of almost nothing.
            const int alpha = (a + n / 2) / n;
            if (alpha == 0) {
                Put(image, x, y, {0, 0, 0, 0});
                continue;
            }
            // The samples' premultiplied sums divided by their alpha sum give the straight colour.
            auto straight = [a](int sum) { return std::min(255, (sum * 255 + a / 2) / a); };
            Put(image, x, y, {straight(r), straight(g), straight(b), alpha});
        }
    return image;
}

void GlassBox(Art& art, int left, int top, int right, int bottom, int radius, const Colour& border,
              const Colour& topColour, const Colour& bottomColour)
{
    // The gradient runs from top to bottom in units, the border's centre lines. The outline is
    // filled second so that it is composited over the fill.
    art.Fill(RoundRect(left, top, right, bottom, radius), Vertical({{top, topColour}, {bottom, bottomColour}}));
    art.Fill(RoundRectOutline(left, top, right, bottom, radius), border);
}

} // namespace skinart
