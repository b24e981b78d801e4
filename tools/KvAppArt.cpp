// Draws the program's own pictures into a folder:
//   KvAppArt <output folder> [--sheet <sheet.png>]
// ImageList1.png: the data module's 24 pictures of 24 x 24 side by side (tool bars and trees of the pages);
// Main*.png: the 32 x 32 pictures of the main window's tool bar and outlook buttons; Tip.png (48 x 48) and
// About.png (64 x 64); and beside the output folder, in ../IconRes/ (the pictures the program reads from its folder),
// RM.bmp, the 16 x 16 title picture of the contacts page, keyed in magenta. Every pixel is computed here in integers
// (skinart), so the files come out byte for byte the same on every machine.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cstdio>
#include <functional>
#include <vector>

#include "KvSkinArtDraw.h"

using namespace skinart;

namespace {

// ---- colours

constexpr Colour kNavy{28, 78, 112};
constexpr Colour kBlue{58, 130, 200};
constexpr Colour kSky{150, 200, 240};
constexpr Colour kPale{222, 238, 252};
constexpr Colour kGreen{62, 160, 72};
constexpr Colour kDarkGreen{30, 110, 40};
constexpr Colour kLightGreen{150, 215, 140};
constexpr Colour kRed{214, 62, 52};
constexpr Colour kDarkRed{150, 30, 25};
constexpr Colour kOrange{242, 150, 40};
constexpr Colour kDarkOrange{180, 95, 20};
constexpr Colour kYellow{252, 214, 84};
constexpr Colour kGold{226, 168, 40};
constexpr Colour kDarkGold{150, 100, 20};
constexpr Colour kPaper{253, 253, 249};
constexpr Colour kRule{160, 184, 208};
constexpr Colour kGrey{116, 128, 140};
constexpr Colour kLightGrey{206, 212, 218};
constexpr Colour kWhite{255, 255, 255};
constexpr Colour kSkin{246, 204, 166};
constexpr Colour kBrown{164, 108, 58};
constexpr Colour kPink{236, 150, 160};

// ---- drawing on a 240 x 240 design grid

// A pen over a picture: design coordinates (0..240 across the picture) scaled to the picture's size, moved and
// shrunk for a shape drawn small in a corner.
class Pen
{
public:
    // scale_ is twice the picture size, so the design width of 240 maps to 480 * size Art units;
    // for a 24-pixel picture X(240) = 240 * 48 = 11520.
    Pen(Art& art, int size) : art_(art), scale_(size * 2) {}
    // Returns a copy whose origin moves by (dx, dy) in the current design units and whose scale
    // becomes percent of the current one, so Small calls nest. For example Moved(60, 90, 60) on a
    // fresh pen puts design x 0..240 at 60..204 and design y 0..240 at 90..234.
    Pen Moved(int dx, int dy, int percent) const
    {
        Pen p = *this;
        p.ox_ = ox_ + dx * k_ / 100;
        p.oy_ = oy_ + dy * k_ / 100;
        p.k_ = k_ * percent / 100;
        return p;
    }

    // Offset and percentage are applied with integer division before multiplying by scale_, so a
    // shrunk shape lands on whole design units and every machine gets the same numbers.
    int X(int x) const { return (ox_ + x * k_ / 100) * scale_; }
    int Y(int y) const { return (oy_ + y * k_ / 100) * scale_; }
    // Lengths take only the percentage, never the offset.
    int L(int length) const { return length * k_ / 100 * scale_; }
    QPoint P(int x, int y) const { return {X(x), Y(y)}; }
    // Picture rows for a gradient between two design rows.
    int Row(int y) const { return Y(y); }

    Region Rect(int l, int t, int r, int b, int radius = 0) const
    {
        return RoundRect(X(l), Y(t), X(r), Y(b), L(radius));
    }
    // Centre and radius share one scale, so a circle stays round when drawn small.
    Region Circle(int cx, int cy, int r) const { return Disc(X(cx), Y(cy), L(r)); }
    Region Oval(int cx, int cy, int rx, int ry) const
    {
        // Works in long long because the ellipse test multiplies four scaled lengths: for a
        // 64-pixel picture scale_ is 128, so L(90) = 11520 and a*a*b*b reaches about 1.8e16, far
        // past int.
        const long long x0 = X(cx), y0 = Y(cy), a = L(rx), b = L(ry);
        // The bounds are the ellipse's box; a point is inside when dx²b² + dy²a² ≤ a²b², the
        // ellipse equation multiplied out to stay in integers.
        return {int(x0 - a), int(y0 - b), int(x0 + a), int(y0 + b), [=](int x, int y) {
                    const long long dx = x - x0, dy = y - y0;
                    return dx * dx * b * b + dy * dy * a * a <= a * a * b * b;
                }};
    }
    // Points are scaled one by one and passed on in the given order.
    Region Poly(std::initializer_list<QPoint> design) const
    {
        std::vector<QPoint> points;
        for (const QPoint& d : design)
            points.push_back(P(d.x(), d.y()));
        return Polygon(points);
    }
    // width is the stroke's full design width; Line receives half of it after scaling.
    Region Stroke(int x1, int y1, int x2, int y2, int width) const { return Line(P(x1, y1), P(x2, y2), L(width) / 2); }

    void Fill(const Region& region, const Colour& c) { art_.Fill(region, c); }
    void Fill(const Region& region, const Paint& paint) { art_.Fill(region, paint); }
    Paint Down(int top, const Colour& a, int bottom, const Colour& b) const
    {
        return Vertical({{Row(top), a}, {Row(bottom), b}});
    }

private:
    // The pen does not own the Art; every copy made by Moved refers to the same one, which must
    // outlive them, as in Draw.
    Art& art_;
    // Art units per design unit at full size.
    int scale_;
    // Origin in design units and size in percent; a fresh pen has no offset and 100 percent.
    int ox_ = 0, oy_ = 0, k_ = 100;
};

Region Minus(const Region& a, const Region& b)
{
    // Keeps a's bounds, since removing b can only shrink a; the lambda holds its own copies of
    // both regions.
    return {a.left, a.top, a.right, a.bottom, [a, b](int x, int y) { return a.contains(x, y) && !b.contains(x, y); }};
}

Region Intersect(const Region& a, const Region& b)
{
    // Bounds are the overlap of the two boxes; a point must lie in both regions.
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom),
            [a, b](int x, int y) { return a.contains(x, y) && b.contains(x, y); }};
}

// A ring from radius r0 to r1 without the wedge from direction (ax, ay) turning clockwise (on screen) to (bx, by).
Region RingWithGap(const Pen& pen, int cx, int cy, int r0, int r1, QPoint a, QPoint b)
{
    // The ring is the outer disc minus the inner one; x0, y0 is the centre in Art units.
    const Region ring = Minus(pen.Circle(cx, cy, r1), pen.Circle(cx, cy, r0));
    const long long x0 = pen.X(cx), y0 = pen.Y(cy);
    return {ring.left, ring.top, ring.right, ring.bottom, [=](int x, int y) {
                if (!ring.contains(x, y))
                    return false;
                const long long qx = x - x0, qy = y - y0;
                // Each cross product picks a half-plane through the centre: with y growing
                // downward, a × q ≥ 0 holds on the clockwise side of a and q × b ≥ 0 on the
                // counter-clockwise side of b; ring points in both are dropped.
                const bool afterA = a.x() * qy - a.y() * qx >= 0, beforeB = qx * b.y() - qy * b.x() >= 0;
                return !(afterA && beforeB);
            }};
}

// A shape with a dark border: the border shape, then the inside shrunk by a design width.
void Framed(Pen& pen, const std::function<Region(int inset)>& shape, const Colour& border, const Paint& fill, int width)
{
    // The inside is filled after the border and covers it, so only a band of the given design
    // width keeps the border colour.
    pen.Fill(shape(0), border);
    pen.Fill(shape(width), fill);
}

// ---- shapes

void Person(Pen& pen, const Colour& shirt, const Colour& dark)
{
    // The body is a rounded rectangle reaching below the picture, to row 330, cut at design row
    // 226 - i, so its bottom edge is straight and the border band runs along it too; the head is
    // drawn second and overlaps the shoulders.
    Framed(
        pen,
        [&](int i) { return Intersect(pen.Rect(34 + i, 128 + i, 206 - i, 330, 86 - i), pen.Rect(0, 0, 240, 226 - i)); },
        dark, pen.Down(128, shirt, 226, dark), 12);
    Framed(
        pen, [&](int i) { return pen.Circle(120, 72, 50 - i); }, kDarkOrange, pen.Down(22, kSkin, 122, kSkin), 10);
}

void Badge(Pen& pen, const Colour& fill, const Colour& dark)
{
    // Badges sit in the lower-right corner, centred at 178, 178 with radius 58, reaching design
    // 236.
    Framed(
        pen, [&](int i) { return pen.Circle(178, 178, 58 - i); }, dark, pen.Down(120, fill, 236, dark), 10);
}

void PlusBadge(Pen& pen)
{
    Badge(pen, kGreen, kDarkGreen);
    pen.Fill(pen.Rect(148, 168, 208, 188, 4), kWhite);
    pen.Fill(pen.Rect(168, 148, 188, 208, 4), kWhite);
}

void CrossBadge(Pen& pen)
{
    Badge(pen, kRed, kDarkRed);
    pen.Fill(pen.Stroke(154, 154, 202, 202, 22), kWhite);
    pen.Fill(pen.Stroke(202, 154, 154, 202, 22), kWhite);
}

void MinusBadge(Pen& pen)
{
    Badge(pen, kRed, kDarkRed);
    pen.Fill(pen.Rect(148, 168, 208, 188, 4), kWhite);
}

void UpBadge(Pen& pen)
{
    Badge(pen, kBlue, kNavy);
    pen.Fill(pen.Poly({{178, 138}, {212, 176}, {192, 176}, {192, 212}, {164, 212}, {164, 176}, {144, 176}}), kWhite);
}

void Cross(Pen& pen)
{
    pen.Fill(pen.Stroke(50, 50, 190, 190, 58), kDarkRed);
    pen.Fill(pen.Stroke(190, 50, 50, 190, 58), kDarkRed);
    pen.Fill(pen.Stroke(50, 50, 190, 190, 36), kRed);
    pen.Fill(pen.Stroke(190, 50, 50, 190, 36), kRed);
}

void Page(Pen& pen, bool lines = true)
{
    Framed(
        pen,
        [&](int i) {
            // The folded corner's points move by only i / 2 on one axis, so the diagonal stays at
            // 45 degrees: (158, 16)-(196, 54) outside, (153, 26)-(186, 59) for i = 10.
            return pen.Poly({{44 + i, 16 + i},
                             {158 - i / 2, 16 + i},
                             {196 - i, 54 + i / 2},
                             {196 - i, 226 - i},
                             {44 + i, 226 - i}});
        },
        kGrey, pen.Down(16, kWhite, 226, kPale), 10);
    pen.Fill(pen.Poly({{156, 16}, {196, 56}, {156, 56}}), kLightGrey);
    // Four rules, at design rows 86, 114, 142 and 170.
    if (lines)
        for (int y = 86; y <= 190; y += 28)
            pen.Fill(pen.Rect(72, y, 168, y + 10), kRule);
}

void Pencil(Pen& pen)
{
    pen.Fill(pen.Stroke(70, 170, 176, 64, 58), kDarkOrange);
    pen.Fill(pen.Stroke(70, 170, 176, 64, 38), kYellow);
    pen.Fill(pen.Stroke(176, 64, 198, 42, 52), kPink);
    pen.Fill(pen.Poly({{52, 146}, {94, 188}, {30, 210}}), kSkin);
    pen.Fill(pen.Poly({{40, 184}, {56, 200}, {30, 210}}), kNavy);
}

void Envelope(Pen& pen, const Colour& top, const Colour& bottom)
{
    Framed(
        pen, [&](int i) { return pen.Rect(16 + i, 52 + i, 224 - i, 190 - i, 12); }, kNavy,
        pen.Down(52, top, 190, bottom), 10);
    pen.Fill(pen.Stroke(28, 66, 120, 136, 14), kNavy);
    pen.Fill(pen.Stroke(120, 136, 212, 66, 14), kNavy);
    pen.Fill(pen.Stroke(28, 178, 96, 118, 8), kRule);
    pen.Fill(pen.Stroke(212, 178, 144, 118, 8), kRule);
}

void Sheet(Pen& pen)
{
    Framed(
        pen, [&](int i) { return pen.Rect(28 + i, 28 + i, 176 - i, 212 - i, 6); }, kDarkGreen,
        pen.Down(28, kWhite, 212, kPale), 10);
    pen.Fill(pen.Rect(38, 38, 166, 72), kGreen);
    for (int y = 102; y < 212; y += 32)
        pen.Fill(pen.Rect(38, y, 166, y + 6), kLightGreen);
    for (int x = 80; x < 170; x += 42)
        pen.Fill(pen.Rect(x, 72, x + 6, 202), kLightGreen);
}

void ArrowRight(Pen& pen, const Colour& fill, const Colour& dark)
{
    pen.Fill(pen.Poly({{110, 104}, {170, 104}, {170, 70}, {230, 130}, {170, 190}, {170, 156}, {110, 156}}), dark);
    pen.Fill(pen.Poly({{122, 116}, {182, 116}, {182, 98}, {214, 130}, {182, 162}, {182, 144}, {122, 144}}), fill);
}

void ArrowLeftInto(Pen& pen)
{
    pen.Fill(pen.Poly({{236, 104}, {176, 104}, {176, 70}, {116, 130}, {176, 190}, {176, 156}, {236, 156}}), kNavy);
    pen.Fill(pen.Poly({{224, 116}, {164, 116}, {164, 98}, {132, 130}, {164, 162}, {164, 144}, {224, 144}}), kSky);
}

void Magnifier(Pen& pen)
{
    pen.Fill(pen.Stroke(150, 150, 212, 212, 40), kNavy);
    pen.Fill(pen.Stroke(156, 156, 206, 206, 22), kBrown);
    pen.Fill(pen.Circle(100, 100, 82), kNavy);
    pen.Fill(pen.Circle(100, 100, 66), pen.Down(34, kWhite, 166, kSky));
    pen.Fill(Minus(pen.Circle(86, 86, 40), pen.Circle(96, 96, 40)), kWhite);
}

void Folder(Pen& pen, bool open)
{
    pen.Fill(pen.Poly({{16, 56}, {90, 56}, {108, 76}, {224, 76}, {224, 206}, {16, 206}}), kDarkOrange);
    pen.Fill(pen.Poly({{26, 66}, {86, 66}, {104, 86}, {214, 86}, {214, 196}, {26, 196}}),
             pen.Down(66, kYellow, 196, kGold));
    if (open) {
        pen.Fill(pen.Rect(40, 92, 200, 150), kPaper);
        pen.Fill(pen.Poly({{50, 120}, {236, 120}, {208, 206}, {16, 206}}), kDarkOrange);
        pen.Fill(pen.Poly({{60, 130}, {222, 130}, {200, 196}, {30, 196}}), pen.Down(130, kYellow, 196, kOrange));
    } else {
        pen.Fill(pen.Rect(26, 106, 214, 196), pen.Down(106, kYellow, 196, kOrange));
    }
}

void Floppy(Pen& pen)
{
    Framed(
        pen,
        [&](int i) {
            return pen.Poly({{24 + i, 24 + i},
                             {190 - i / 2, 24 + i},
                             {216 - i, 50 + i / 2},
                             {216 - i, 216 - i},
                             {24 + i, 216 - i}});
        },
        kNavy, pen.Down(24, kBlue, 216, kNavy), 12);
    pen.Fill(pen.Rect(58, 36, 172, 104, 4), kLightGrey);
    pen.Fill(pen.Rect(138, 46, 160, 94, 2), kGrey);
    pen.Fill(pen.Rect(50, 134, 190, 216, 6), kPaper);
    for (int y = 154; y <= 194; y += 20)
        pen.Fill(pen.Rect(66, y, 174, y + 6), kRule);
}

void Refresh(Pen& pen, const Colour& fill, const Colour& dark)
{
    // a = (1, -1) and b = (1, 0) drop the eighth between up-right and right, where the arrowhead
    // below is drawn.
    pen.Fill(RingWithGap(pen, 120, 120, 56, 94, {1, -1}, {1, 0}), dark);
    pen.Fill(RingWithGap(pen, 120, 120, 66, 84, {1, -1}, {1, 0}), fill);
    pen.Fill(pen.Poly({{150, 120}, {232, 120}, {191, 168}}), dark);
    pen.Fill(pen.Poly({{166, 128}, {216, 128}, {191, 156}}), fill);
}

void Target(Pen& pen)
{
    pen.Fill(pen.Circle(120, 120, 100), kDarkRed);
    pen.Fill(pen.Circle(120, 120, 90), kRed);
    pen.Fill(pen.Circle(120, 120, 66), kWhite);
    pen.Fill(pen.Circle(120, 120, 44), kRed);
    pen.Fill(pen.Circle(120, 120, 22), kWhite);
    pen.Fill(pen.Stroke(120, 120, 218, 22, 16), kNavy);
    pen.Fill(pen.Poly({{204, 14}, {232, 8}, {226, 36}}), kGreen);
}

void Notebook(Pen& pen)
{
    Framed(
        pen, [&](int i) { return pen.Rect(40 + i, 16 + i, 204 - i, 226 - i, 10); }, kNavy,
        pen.Down(16, kSky, 226, kBlue), 12);
    pen.Fill(pen.Rect(76, 28, 192, 214, 4), kPaper);
    for (int y = 64; y <= 184; y += 30)
        pen.Fill(pen.Rect(92, y, 178, y + 8), kRule);
    for (int y = 40; y <= 200; y += 32) {
        pen.Fill(pen.Rect(30, y, 66, y + 14, 7), kGrey);
        pen.Fill(pen.Rect(34, y + 3, 62, y + 10, 4), kLightGrey);
    }
}

void Coin(Pen& pen, int cx, int cy, int r)
{
    pen.Fill(pen.Circle(cx, cy, r), kDarkGold);
    // The face is 86 percent of the radius, so a coin of radius 90 has a rim of 90 - 77 = 13
    // design units; s = 43 for that coin, and its strokes are 15 and 11 wide.
    pen.Fill(pen.Circle(cx, cy, r * 86 / 100), pen.Down(cy - r, kYellow, cy + r, kGold));
    // The yuan sign.
    const int s = r * 48 / 100;
    pen.Fill(pen.Stroke(cx - s, cy - s, cx, cy, r / 6), kDarkGold);
    pen.Fill(pen.Stroke(cx + s, cy - s, cx, cy, r / 6), kDarkGold);
    pen.Fill(pen.Stroke(cx, cy, cx, cy + s * 3 / 2, r / 6), kDarkGold);
    pen.Fill(pen.Stroke(cx - s * 3 / 4, cy + s / 4, cx + s * 3 / 4, cy + s / 4, r / 8), kDarkGold);
    pen.Fill(pen.Stroke(cx - s * 3 / 4, cy + s * 3 / 4, cx + s * 3 / 4, cy + s * 3 / 4, r / 8), kDarkGold);
}

void CoinStack(Pen& pen)
{
    for (int i = 0; i < 4; ++i) {
        // Coins are drawn from the bottom up (rows 196, 166, 136, 106), each covering the top of
        // the one below; the last oval is a dark inset in the top coin's face.
        const int y = 196 - i * 30;
        pen.Fill(pen.Oval(104, y, 84, 30), kDarkGold);
        pen.Fill(pen.Oval(104, y - 4, 78, 24), pen.Down(y - 28, kYellow, y + 20, kGold));
    }
    pen.Fill(pen.Oval(104, 102, 60, 16), kDarkGold);
}

void Calculator(Pen& pen)
{
    Framed(
        pen, [&](int i) { return pen.Rect(48 + i, 14 + i, 192 - i, 226 - i, 14); }, kNavy,
        pen.Down(14, kGrey, 226, kNavy), 12);
    pen.Fill(pen.Rect(66, 34, 174, 82, 4), kLightGreen);
    // Four rows of three keys; the last key is orange.
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 3; ++col)
            pen.Fill(pen.Rect(66 + col * 38, 98 + row * 30, 94 + col * 38, 118 + row * 30, 4),
                     row == 3 && col == 2 ? kOrange : kLightGrey);
}

void UndoArrow(Pen& pen)
{
    // Here the half-planes are qy ≤ 0 and qx ≥ 0, so the quarter above and right of the centre is
    // left out.
    pen.Fill(RingWithGap(pen, 130, 140, 50, 86, {-1, 0}, {0, 1}), kDarkOrange);
    pen.Fill(RingWithGap(pen, 130, 140, 60, 76, {-1, 0}, {0, 1}), kOrange);
    pen.Fill(pen.Poly({{16, 140}, {90, 90}, {90, 190}}), kDarkOrange);
    pen.Fill(pen.Poly({{34, 140}, {80, 110}, {80, 170}}), kOrange);
}

void Bubble(Pen& pen, const Colour& fill, const Colour& dark)
{
    Framed(
        pen,
        [&](int i) {
            return Union(pen.Rect(16 + i, 24 + i, 224 - i, 170 - i, 40), pen.Poly({{60, 150}, {120, 150}, {50, 220}}));
        },
        dark, pen.Down(24, fill, 170, dark), 12);
}

void Clipboard(Pen& pen)
{
    Framed(
        pen, [&](int i) { return pen.Rect(34 + i, 30 + i, 206 - i, 228 - i, 14); }, kDarkOrange,
        pen.Down(30, kBrown, 228, kDarkOrange), 10);
    pen.Fill(pen.Rect(52, 52, 188, 214, 4), kPaper);
    pen.Fill(pen.Rect(88, 14, 152, 56, 10), kGrey);
    pen.Fill(pen.Rect(100, 24, 140, 46, 6), kLightGrey);
    for (int y = 92; y <= 172; y += 40) {
        pen.Fill(pen.Stroke(66, y, 78, y + 12, 10), kGreen);
        pen.Fill(pen.Stroke(78, y + 12, 98, y - 10, 10), kGreen);
        pen.Fill(pen.Rect(110, y - 2, 172, y + 8), kRule);
    }
}

void Globe(Pen& pen)
{
    pen.Fill(pen.Circle(120, 120, 100), kNavy);
    pen.Fill(pen.Circle(120, 120, 90), pen.Down(30, kSky, 210, kBlue));
    pen.Fill(pen.Poly({{70, 60}, {110, 50}, {120, 90}, {90, 120}, {100, 160}, {70, 150}, {50, 100}}), kGreen);
    pen.Fill(pen.Poly({{150, 110}, {190, 100}, {200, 150}, {160, 180}}), kGreen);
    pen.Fill(Minus(pen.Oval(120, 120, 44, 90), pen.Oval(120, 120, 38, 84)), kPale);
    pen.Fill(pen.Rect(30, 117, 210, 123), kPale);
}

void Database(Pen& pen)
{
    // Drawn from the lowest segment up, so each segment's curved bottom is painted over the top of
    // the one below; the lid goes last at row 70.
    for (int i = 2; i >= 0; --i) {
        const int y = 70 + i * 56;
        pen.Fill(Union(pen.Rect(34, y, 206, y + 56), pen.Oval(120, y + 56, 86, 26)), kNavy);
        pen.Fill(Union(pen.Rect(44, y, 196, y + 52), pen.Oval(120, y + 52, 76, 20)), pen.Down(y, kSky, y + 70, kBlue));
    }
    pen.Fill(pen.Oval(120, 70, 86, 26), kNavy);
    pen.Fill(pen.Oval(120, 70, 76, 18), kPale);
}

void Wrench(Pen& pen)
{
    pen.Fill(pen.Stroke(70, 170, 160, 80, 44), kNavy);
    pen.Fill(pen.Stroke(70, 170, 160, 80, 28), kLightGrey);
    // The head is a disc with a wedge cut away to the upper right; the lighter fill also cuts a
    // hole of radius 18 and a narrower wedge, so the dark outline shows around the jaw.
    pen.Fill(Minus(pen.Circle(172, 68, 56), pen.Poly({{172, 68}, {240, 30}, {240, 0}, {210, 0}})), kNavy);
    pen.Fill(Minus(pen.Circle(172, 68, 44),
                   Union(pen.Circle(172, 68, 18), pen.Poly({{172, 68}, {240, 20}, {240, 0}, {220, 0}}))),
             kLightGrey);
    pen.Fill(pen.Circle(56, 184, 36), kNavy);
    pen.Fill(pen.Circle(56, 184, 24), kLightGrey);
    pen.Fill(pen.Circle(56, 184, 10), kNavy);
}

void Power(Pen& pen)
{
    pen.Fill(pen.Circle(120, 124, 108), kDarkRed);
    pen.Fill(pen.Circle(120, 124, 98), pen.Down(16, kRed, 232, kDarkRed));
    // a = (-1, -2) and b = (1, -2) leave out the wedge above the centre, where the vertical stroke
    // goes.
    pen.Fill(RingWithGap(pen, 120, 128, 50, 70, {-1, -2}, {1, -2}), kWhite);
    pen.Fill(pen.Stroke(120, 44, 120, 118, 22), kWhite);
}

void Bulb(Pen& pen)
{
    pen.Fill(pen.Stroke(120, 8, 120, 22, 12), kOrange);
    pen.Fill(pen.Stroke(40, 44, 52, 54, 12), kOrange);
    pen.Fill(pen.Stroke(200, 44, 188, 54, 12), kOrange);
    pen.Fill(pen.Stroke(14, 104, 30, 104, 12), kOrange);
    pen.Fill(pen.Stroke(226, 104, 210, 104, 12), kOrange);
    pen.Fill(pen.Circle(120, 100, 66), kDarkOrange);
    pen.Fill(pen.Circle(120, 100, 58), pen.Down(42, kWhite, 158, kYellow));
    pen.Fill(pen.Poly({{86, 150}, {154, 150}, {146, 180}, {94, 180}}), kYellow);
    pen.Fill(pen.Rect(90, 176, 150, 222, 8), kGrey);
    for (int y = 186; y <= 206; y += 10)
        pen.Fill(pen.Rect(90, y, 150, y + 4), kLightGrey);
    pen.Fill(pen.Rect(106, 220, 134, 232, 6), kNavy);
    // A disc minus the same disc shifted down-right leaves a crescent of highlight.
    pen.Fill(Minus(pen.Circle(100, 84, 30), pen.Circle(110, 94, 30)), kWhite);
}

void Logo(Pen& pen)
{
    pen.Fill(pen.Rect(8, 8, 232, 232, 44), kNavy);
    pen.Fill(pen.Rect(16, 16, 224, 224, 38), pen.Down(16, kSky, 224, kBlue));
    pen.Fill(Minus(pen.Circle(112, 112, 72), pen.Circle(112, 112, 46)), kWhite);
    pen.Fill(pen.Stroke(140, 140, 196, 196, 28), kWhite);
    pen.Fill(pen.Poly({{150, 40}, {214, 24}, {196, 88}, {168, 80}}), kYellow);
}

// ---- the pictures

using Drawing = std::function<void(Pen&)>;

QImage Draw(int size, const Drawing& drawing)
{
    // The pen refers to art, which lives only for this call.
    Art art(size, size);
    Pen pen(art, size);
    drawing(pen);
    return art.Image();
}

// A main shape with a small one in its lower right.
Drawing With(Drawing main, Drawing corner)
{
    // The corner drawing runs second, so it is painted over the main one.
    return [main, corner](Pen& pen) {
        main(pen);
        corner(pen);
    };
}

Drawing Small(Drawing drawing, int dx, int dy, int percent)
{
    // The moved pen is a copy, so the caller's pen keeps its origin and scale for the drawings
    // that follow.
    return [=](Pen& pen) {
        Pen small = pen.Moved(dx, dy, percent);
        drawing(small);
    };
}

const Drawing kPerson = [](Pen& p) { Person(p, kSky, kBlue); };

// The 24 pictures of ImageList1, by index.
std::vector<Drawing> ImageList1()
{
    // Picture i is drawn at x = i * 24 in the strip; inserting or reordering entries shifts every
    // picture after it.
    return {
        [](Pen& p) { Refresh(p, kLightGreen, kDarkGreen); },                       // 0 refresh
        With(Small(kPerson, 0, 0, 86), PlusBadge),                                 // 1 add contact
        With(Small([](Pen& p) { Page(p); }, 0, 0, 90), Small(Pencil, 60, 40, 80)), // 2 edit
        Cross,                                                                     // 3 delete
        With(Small([](Pen& p) { Envelope(p, kWhite, kPale); }, 0, -10, 90),
             Small([](Pen& p) { ArrowRight(p, kLightGreen, kDarkGreen); }, 60, 90, 60)), // 4 send mail
        With(Sheet, [](Pen& p) { ArrowRight(p, kLightGreen, kDarkGreen); }),             // 5 export
        With(Small(Sheet, 60, 0, 100), Small(ArrowLeftInto, -110, 0, 100)),              // 6 import
        Magnifier,                                                                       // 7 search
        [](Pen& p) { Folder(p, false); },                                                // 8 folder
        [](Pen& p) { Folder(p, true); },                                                 // 9 open folder
        With(Small([](Pen& p) { Page(p); }, 0, 0, 90), PlusBadge),                       // 10 new
        With(Small([](Pen& p) { Page(p); }, 0, 0, 90), CrossBadge),                      // 11 delete
        Floppy,                                                                          // 12 save
        [](Pen& p) { Refresh(p, kSky, kNavy); },                                         // 13 refresh
        Target,                                                                          // 14 follow the lead
        With(Small(Notebook, 0, 0, 90), PlusBadge),                                      // 15 new log
        Pencil,                                                                          // 16 edit
        With(Small(Notebook, 0, 0, 90), CrossBadge),                                     // 17 delete log
        With([](Pen& p) { Coin(p, 100, 100, 90); }, PlusBadge),                          // 18 add takings
        Calculator,                                                                      // 19 calculator
        With([](Pen& p) { Coin(p, 100, 100, 90); }, MinusBadge),                         // 20 delete takings
        UndoArrow,                                                                       // 21 take back
        With([](Pen& p) { Coin(p, 100, 100, 90); }, UpBadge),                            // 22 hand in
        With(Small(CoinStack, 0, 0, 90), UpBadge),                                       // 23 hand in all
    };
}

struct Named {
    // File base name, to which main appends ".png".
    const char* name;
    // Width and height in pixels.
    int size;
    Drawing drawing;
};

std::vector<Named> Pictures()
{
    return {
        {"MainContacts", 32,
         With(Small([](Pen& p) { Person(p, kLightGreen, kGreen); }, 90, 0, 70), Small(kPerson, 0, 40, 82))},
        {"MainMail", 32, [](Pen& p) { Envelope(p, kWhite, kSky); }},
        {"MainFetion", 32,
         [](Pen& p) {
             Bubble(p, kLightGreen, kDarkGreen);
             for (int x = 70; x <= 170; x += 50)
                 p.Fill(p.Circle(x, 98, 16), kWhite);
         }},
        {"MainLeadSearch", 32, With(Small(Globe, 0, 0, 80), Small(Magnifier, 90, 90, 62))},
        {"MainLeads", 32, Database},
        {"MainFollowUp", 32, Clipboard},
        {"MainFeedback", 32,
         [](Pen& p) {
             Bubble(p, kYellow, kDarkOrange);
             p.Fill(p.Rect(110, 44, 130, 114, 8), kDarkRed);
             p.Fill(p.Circle(120, 140, 13), kDarkRed);
         }},
        {"MainFollowUpQuery", 32, With(Small(Clipboard, 0, 0, 88), Small(Magnifier, 100, 100, 58))},
        {"MainFeedbackQuery", 32,
         With(Small([](Pen& p) { Bubble(p, kYellow, kDarkOrange); }, 0, 0, 90), Small(Magnifier, 100, 100, 58))},
        {"MainWorkLog", 32, With(Small(Notebook, 0, 0, 92), Small(Pencil, 70, 50, 76))},
        {"MainAccounts", 32, With(CoinStack, [](Pen& p) { Coin(p, 176, 176, 58); })},
        {"MainImprove", 32, Wrench},
        {"MainExit", 32, Power},
        {"Tip", 48, Bulb},
        {"About", 64, Logo},
    };
}

QImage Strip(const std::vector<Drawing>& drawings, int size)
{
    // ImageList1 gives a strip 24 * 24 = 576 pixels wide; the background starts fully transparent.
    QImage strip(size * int(drawings.size()), size, QImage::Format_ARGB32);
    strip.fill(Qt::transparent);
    for (int i = 0; i < int(drawings.size()); ++i) {
        const QImage one = Draw(size, drawings[std::size_t(i)]);
        // Copies pixel by pixel, so each picture's pixels replace the background rather than blend
        // with it.
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                strip.setPixel(i * size + x, y, one.pixel(x, y));
    }
    return strip;
}

// Every picture on the client colour, three times enlarged, for looking at; wide ones in rows of eight.
QImage Sheet(const QDir& folder)
{
    // kWidth = 8 * 24 * 3 + 8 = 584: eight 24-pixel pictures enlarged three times, plus a margin
    // of 4 on each side.
    constexpr int kScale = 3, kWidth = 8 * 24 * kScale + 8;
    // Only PNGs in name order; RM.bmp is written to ../IconRes and so is not on the sheet.
    const QStringList names = folder.entryList({"*.png"}, QDir::Files, QDir::Name);
    std::vector<QImage> rows;
    std::vector<QString> labels;
    for (const QString& name : names) {
        const QImage image(folder.filePath(name));
        // Wider images are cut into pieces 192 pixels wide: ImageList1's 576 give three rows, each
        // labelled with the file name.
        for (int x = 0; x < image.width(); x += 8 * 24) {
            rows.push_back(image.copy(x, 0, std::min(8 * 24, image.width() - x), image.height()));
            labels.push_back(name);
        }
    }
    int height = 0;
    for (const QImage& row : rows)
        height += row.height() * kScale + 24;
    QImage sheet(kWidth, height, QImage::Format_RGB32);
    sheet.fill(qRgb(240, 248, 253));
    QPainter painter(&sheet);
    int y = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // The label's baseline is 16 below the row top and the picture starts at 20.
        painter.drawText(4, y + 16, labels[i]);
        painter.drawImage(QRect(4, y + 20, rows[i].width() * kScale, rows[i].height() * kScale), rows[i]);
        y += rows[i].height() * kScale + 24;
    }
    return sheet;
}

bool SavePng(const QImage& image, const QString& path)
{
    // Every PNG is written from ARGB32, whatever format the image arrived in.
    return image.convertToFormat(QImage::Format_ARGB32).save(path, "PNG");
}

// The pictures the program reads from its folder's "IconRes\" at run time: 24-bit BMPs whose outside is magenta,
// the lower-left pixel being the key colour a bitmap is drawn transparent with.
struct Keyed {
    const char* file;
    // Width and height in pixels.
    int size;
    Drawing drawing;
};

std::vector<Keyed> IconRes()
{
    return {
        {"RM.bmp", 16,
         With(Small([](Pen& p) { Person(p, kLightGreen, kGreen); }, 90, 0, 70), Small(kPerson, 0, 40, 82))},
    };
}

bool SaveKeyedBmp(const QImage& image, const QString& path)
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    QImage flat(argb.size(), QImage::Format_RGB888);
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x) {
            const QRgb p = argb.pixel(x, y);
            // Pixels at least half opaque keep their colour with the alpha dropped, the rest
            // become magenta: alpha 127 gives (255, 0, 255), alpha 128 the pixel's own RGB. RGB888
            // has no alpha, so the BMP has three bytes per pixel.
            flat.setPixel(x, y, qAlpha(p) >= 128 ? qRgb(qRed(p), qGreen(p), qBlue(p)) : qRgb(255, 0, 255));
        }
    return flat.save(path, "BMP");
}

} // namespace

int main(int argc, char** argv)
{
    // Set before the application object exists so no display is needed; the application object
    // itself is needed for the text the sheet draws.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2 && !(argc == 4 && QByteArray(argv[2]) == "--sheet")) {
        std::fprintf(stderr, "usage: KvAppArt <output folder> [--sheet <sheet.png>]\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    // The result is not checked here; if the folder cannot be made, the saves below fail and are
    // reported.
    QDir().mkpath(out.path());
    // ok is combined with &= so every file is still attempted after a failure, and one message
    // then covers them all.
    bool ok = SavePng(Strip(ImageList1(), 24), out.filePath("ImageList1.png"));
    for (const Named& picture : Pictures())
        ok &= SavePng(Draw(picture.size, picture.drawing), out.filePath(QString::fromLatin1(picture.name) + ".png"));
    // IconRes sits beside the output folder, not inside it: for an output folder res/images the
    // bitmap goes to res/IconRes.
    const QDir iconRes(out.filePath("../IconRes"));
    ok &= iconRes.mkpath(".");
    for (const Keyed& picture : IconRes())
        ok &= SaveKeyedBmp(Draw(picture.size, picture.drawing), iconRes.filePath(QString::fromLatin1(picture.file)));
    if (!ok) {
        std::fprintf(stderr, "KvAppArt: could not write every file into %s\n", argv[1]);
        return 1;
    }
    // The sheet is made only after every file is written, since it reads the PNGs back from the
    // folder; failing to save it exits with 1 and no message.
    if (argc == 4 && !Sheet(out).save(QString::fromLocal8Bit(argv[3])))
        return 1;
    return 0;
}
