// Draws the pictures of the Fetion buddy tree and the picture-code dialog into a folder:
//   KvFetionArt <output folder>
// Face.bmp (40 x 40, 24-bit): a buddy's picture; Busy.png and Out.png (11 x 11, with alpha): the overlays of a busy
// and an away buddy; Expand.png (9 x 14, with alpha): the group arrows, pointing down in rows 9 to 13 (9 x 5) and
// right in the top-left 5 x 9; SeriNumTip.png (32 x 32, with alpha): the picture-code dialog's shield. Every pixel
// is computed in integers (skinart), so the files come out byte for byte the same on every machine.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <cstdio>

#include "KvSkinArtDraw.h"

using namespace skinart;

namespace {

constexpr Colour kSkyTop{214, 236, 252};
constexpr Colour kSkyBottom{150, 198, 238};
constexpr Colour kFrame{92, 140, 190};
constexpr Colour kShirtTop{66, 134, 206};
constexpr Colour kShirtBottom{34, 92, 164};
constexpr Colour kSkin{248, 212, 178};
constexpr Colour kSkinShade{226, 180, 140};
constexpr Colour kHair{70, 52, 40};
constexpr Colour kWhite{255, 255, 255};
constexpr Colour kRed{214, 52, 44};
constexpr Colour kDarkRed{150, 28, 22};
constexpr Colour kAmber{246, 178, 40};
constexpr Colour kDarkAmber{170, 104, 10};
constexpr Colour kArrow{78, 98, 122};
constexpr Colour kShield{58, 130, 200};
constexpr Colour kShieldDark{28, 78, 130};

// A buddy: head and shoulders on a sky square with a thin frame.
QImage Face()
{
    Art art(40, 40);
    art.Fill(RoundRect(0, 0, Units(40), Units(40), 0), kWhite);
    art.Fill(RoundRect(0, 0, Units(40), Units(40), 4_px), kFrame);
    art.Fill(RoundRect(1_px, 1_px, Units(39), Units(39), 3_px),
             Vertical({{Units(1), kSkyTop}, {Units(39), kSkyBottom}}));
    const Region shoulders = RoundRect(7_px, 27_px, 33_px, Units(46), 11_px);
    const Region frameInside = RoundRect(1_px, 1_px, Units(39), Units(39), 3_px);
    art.Fill({shoulders.left, shoulders.top, shoulders.right, frameInside.bottom,
              [=](int x, int y) { return shoulders.contains(x, y) && frameInside.contains(x, y); }},
             Vertical({{Units(27), kShirtTop}, {Units(39), kShirtBottom}}));
    art.Fill(RoundRect(17_px, 22_px, 23_px, 29_px, 2_px), kSkinShade);
    art.Fill(Disc(Units(20), 16_px, 8_px), Vertical({{Units(8), kSkin}, {Units(24), kSkinShade}}));
    // Hair over the top of the head.
    const Region head = Disc(Units(20), 16_px, 8_px);
    art.Fill({head.left, head.top, head.right, 14_px, [=](int x, int y) { return head.contains(x, y) && y < 13_px; }},
             kHair);
    return art.Image();
}

QImage Disc11(const Colour& rim, const Colour& fill)
{
    Art art(11, 11);
    art.Fill(Disc(5.5_px, 5.5_px, 5.5_px), rim);
    art.Fill(Disc(5.5_px, 5.5_px, 4.5_px), fill);
    return art.Image();
}

// Busy: a red disc with a white bar.
QImage Busy()
{
    QImage image = Disc11(kDarkRed, kRed);
    for (int x = 3; x <= 7; ++x)
        for (int y = 5; y <= 5; ++y)
            Put(image, x, y, kWhite);
    return image;
}

// Away: an amber disc with the hands of a clock.
QImage Out()
{
    QImage image = Disc11(kDarkAmber, kAmber);
    for (int y = 2; y <= 5; ++y)
        Put(image, 5, y, kWhite);
    for (int x = 6; x <= 7; ++x)
        Put(image, x, 5, kWhite);
    return image;
}

// The group arrows as whole pixels: down (9 x 5) in rows 9 to 13, right (5 x 9) at the top left.
QImage Expand()
{
    QImage image(9, 14, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    for (int row = 0; row < 5; ++row)
        for (int x = row; x < 9 - row; ++x)
            Put(image, x, 9 + row, kArrow);
    for (int column = 0; column < 5; ++column)
        for (int y = column; y < 9 - column; ++y)
            Put(image, column, y, kArrow);
    return image;
}

// The picture-code dialog's picture: a shield with a tick.
QImage SeriNumTip()
{
    Art art(32, 32);
    std::vector<QPoint> outline;
    outline.push_back({Units(16), 2_px});
    outline.push_back({29_px, 7_px});
    AddCubic(outline, {29_px, 7_px}, {29_px, 19_px}, {24_px, 26_px}, {Units(16), 30_px});
    AddCubic(outline, {Units(16), 30_px}, {8_px, 26_px}, {3_px, 19_px}, {3_px, 7_px});
    art.Fill(Polygon(outline), kShieldDark);
    std::vector<QPoint> inner;
    inner.push_back({Units(16), 4_px});
    inner.push_back({27_px, 8_px});
    AddCubic(inner, {27_px, 8_px}, {27_px, 18_px}, {23_px, 24_px}, {Units(16), 28_px});
    AddCubic(inner, {Units(16), 28_px}, {9_px, 24_px}, {5_px, 18_px}, {5_px, 8_px});
    art.Fill(Polygon(inner), Vertical({{Units(4), {112, 176, 236}}, {Units(28), kShield}}));
    art.Fill(Line({10_px, 16_px}, {14_px, 20_px}, 1.5_px), kWhite);
    art.Fill(Line({14_px, 20_px}, {22_px, 11_px}, 1.5_px), kWhite);
    return art.Image();
}

bool SaveBmp(const QImage& image, const QString& path) { return image.convertToFormat(QImage::Format_BGR888).save(path, "BMP"); }
bool SaveAlphaPng(const QImage& image, const QString& path) { return image.convertToFormat(QImage::Format_ARGB32).save(path, "PNG"); }

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: KvFetionArt <output folder>\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    QDir().mkpath(out.path());
    bool ok = SaveBmp(Face(), out.filePath("Face.bmp"));
    ok &= SaveAlphaPng(Busy(), out.filePath("Busy.png"));
    ok &= SaveAlphaPng(Out(), out.filePath("Out.png"));
    ok &= SaveAlphaPng(Expand(), out.filePath("Expand.png"));
    ok &= SaveAlphaPng(SeriNumTip(), out.filePath("SeriNumTip.png"));
    if (!ok) {
        std::fprintf(stderr, "KvFetionArt: could not write every file into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
