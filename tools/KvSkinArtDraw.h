// Integer drawing for the skin art: colours, ramps and antialiased shapes sampled on a fixed grid, so that every
// pixel comes out the same on every machine (no floating point, no CPU-dependent painter paths).
#pragma once

#include <QImage>
#include <QPoint>
#include <cstdint>
#include <functional>
#include <vector>

namespace skinart {

// A straight (not premultiplied) colour.
struct Colour {
    int r = 0, g = 0, b = 0, a = 255;
    Colour Opaque() const { return {r, g, b, 255}; }
};

// x / d rounded to the nearest integer, halves away from zero; d > 0.
constexpr long long RoundDiv(long long x, long long d)
{
    return x >= 0 ? (2 * x + d) / (2 * d) : -((-2 * x + d) / (2 * d));
}

// a + (b - a) * num / den per channel, alpha included, rounded half up; num runs from 0 to den.
Colour Mix(const Colour& a, const Colour& b, int num, int den);

// Pixel access on Format_RGB32 and Format_ARGB32 images (straight alpha).
void Put(QImage& image, int x, int y, const Colour& c);
Colour At(const QImage& image, int x, int y);

// Shapes are sampled kGrid x kGrid times per pixel. Coordinates are in units, kUnit to the pixel, so that every
// sample centre and every half or tenth of a pixel lies on a whole unit.
constexpr int kGrid = 16;
constexpr int kUnit = 480;

constexpr int Units(int pixels) { return pixels * kUnit; }

// Pixel lengths written as literals: 1.5_px, 6.8_px; turned into units by the compiler.
consteval int operator""_px(long double pixels) { return int(pixels * kUnit + 0.5L); }
consteval int operator""_px(unsigned long long pixels) { return int(pixels) * kUnit; }

// A set of points, with bounds (in units) outside of which it holds none.
struct Region {
    int left = 0, top = 0, right = 0, bottom = 0;
    std::function<bool(int x, int y)> contains;
};

// A rectangle with quarter-circle corners of the given radius (0 for square corners).
Region RoundRect(int left, int top, int right, int bottom, int radius);
Region Disc(int cx, int cy, int radius);
// A filled polygon (even-odd rule).
Region Polygon(const std::vector<QPoint>& points);
// A pen of the given half width with round ends, from a to b.
Region Line(QPoint a, QPoint b, int halfWidth);

// What a 1-pixel pen lights along a path: as a thin antialiased line does, one pixel's worth across the path per
// column where it runs flat and per row where it runs steep.
Region RoundRectOutline(int left, int top, int right, int bottom, int radius);
Region Circle(int cx, int cy, int radius);
Region PolygonOutline(const std::vector<QPoint>& points);
// With square ends: half a pixel past each end.
Region ThinLine(QPoint a, QPoint b);

Region Union(const Region& a, const Region& b);

// Curves flattened into 16 points each (the start point left out), for polygons.
void AddQuad(std::vector<QPoint>& points, QPoint p0, QPoint p1, QPoint p2);
void AddCubic(std::vector<QPoint>& points, QPoint p0, QPoint p1, QPoint p2, QPoint p3);

// The colour of a pixel (x, y), asked once per pixel: the value at its centre.
using Paint = std::function<Colour(int x, int y)>;

struct Stop {
    int at; // units
    Colour colour;
};

// A colour ramp down (or across) the picture through its stops; outside them it keeps the end colours.
Paint Vertical(std::vector<Stop> stops);
Paint Horizontal(std::vector<Stop> stops);
Paint Solid(const Colour& c);

// A picture painted shape by shape onto transparent samples (source over, premultiplied per sample) and read out
// as the straight-alpha average of each pixel's samples.
class Art {
public:
    Art(int width, int height);
    void Fill(const Region& region, const Paint& paint);
    void Fill(const Region& region, const Colour& c) { Fill(region, Solid(c)); }
    QImage Image() const;

private:
    struct Sample {
        std::uint8_t r = 0, g = 0, b = 0, a = 0;
    };
    int width_, height_;
    std::vector<Sample> samples_;
};

// A rounded box with a 1-pixel border and a fill that runs from top to bottom colour between the border's centres.
void GlassBox(Art& art, int left, int top, int right, int bottom, int radius, const Colour& border,
              const Colour& topColour, const Colour& bottomColour);

} // namespace skinart
