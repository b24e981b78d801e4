// The cut sheet: every embedded skin element has the kind, size and fixed pixels the controls cut and read, and the
// committed files are what the generator draws.
#include <QDir>
#include <QImage>
#include <gtest/gtest.h>

#include "KvArtTest.h"
#include "KvCommonFuncs.h"
#include "KvGuiTest.h"
#include "KvSkinManager.h"
#include "KvTestSupport.h"
#include "Resources.h"

namespace {

// KindOf returns Kind(-1) for data it does not recognise, which matches none of these three
// values.
enum Kind { Bmp24, PngRgb, PngAlpha };

QByteArray Bytes(const QString& name, const QString& kind)
{
    // An empty load is reported with the element's name, but the bytes are still returned, so the
    // caller's checks go on.
    const QByteArray bytes = LoadResource(HInstance, name, kind);
    EXPECT_FALSE(bytes.isEmpty()) << name.toStdString();
    return bytes;
}

Kind KindOf(const QByteArray& bytes)
{
    // In a BMP header, bytes 28 and 29 hold the bits per pixel as a little-endian word, so 24
    // means 24-bit colour.
    if (bytes.startsWith("BM") && bytes.size() > 30 && bytes[28] == 24 && bytes[29] == 0)
        return Bmp24;
    // Byte 25 is the PNG header's colour type; 6 is RGB with alpha, and any other type counts as
    // plain RGB here.
    if (bytes.startsWith("\x89PNG") && bytes.size() > 26)
        return bytes[25] == 6 ? PngAlpha : PngRgb;
    return Kind(-1);
}

struct Element {
    const char* name;
    Kind kind;
    int w, h;
};

// Each element's name, the kind its stored bytes must have, and its pixel size.
const Element kElements[] = {
    {"SkinForm", Bmp24, 19, 65},      {"SystemButton", PngAlpha, 119, 54}, {"Button", Bmp24, 52, 21},
    {"Menu", PngRgb, 50, 40},         {"ToolBtn", PngAlpha, 78, 78},       {"ScrollBar", PngRgb, 96, 48},
    {"CheckRadiobtn", PngAlpha, 60, 30}, {"Statusbar", Bmp24, 9, 20},      {"TabControl", PngRgb, 14, 24},
    {"Edit", PngAlpha, 64, 22},       {"Combobox", PngRgb, 40, 18},        {"OutLookbar", PngAlpha, 57, 44},
    {"trackbarDrag", PngAlpha, 10, 19}, {"Arrow", Bmp24, 7, 8},            {"ScrollBarBgV", Bmp24, 16, 1},
    {"ScrollBarBgH", Bmp24, 1, 16},
};

QImage Image(const char* name)
{
    // Looks the element up by name to choose RT_BITMAP or RT_PNG when loading it.
    const Element* e = std::find_if(std::begin(kElements), std::end(kElements),
                                    [name](const Element& x) { return qstrcmp(x.name, name) == 0; });
    const QByteArray bytes = Bytes(name, e->kind == Bmp24 ? RT_BITMAP : RT_PNG);
    // Both kinds are converted to ARGB32, so pixel reads work the same way for bitmaps and PNGs.
    return QImage::fromData(bytes).convertToFormat(QImage::Format_ARGB32);
}

TColor At(const QImage& image, int x, int y) { return ColorFromRgb(image.pixel(x, y)); }

// The key colour: pixels in magenta are the ones a cut leaves out.
constexpr TColor kMagenta = RGB(255, 0, 255);

// The pixels an octagon region with 3-pixel corners cuts off at a corner (x, y) running in directions dx, dy.
void ExpectCutCorner(const QImage& image, int x, int y, int dx, int dy, const char* what)
{
    // i + j < 3 covers a triangle of six pixels, for example (18,0), (17,0), (16,0), (18,1),
    // (17,1) and (18,2) for the top-right corner with dx -1.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; i + j < 3; ++j)
            EXPECT_EQ(At(image, x + dx * i, y + dy * j), kMagenta) << what << " " << x + dx * i << "," << y + dy * j;
    // The pixel three steps along each edge must be part of the picture, so the cut is exactly 3
    // pixels deep.
    EXPECT_NE(At(image, x + dx * 3, y), kMagenta) << what;
    EXPECT_NE(At(image, x, y + dy * 3), kMagenta) << what;
}

void ExpectColumnsEqual(const QImage& image, int x0, int x1, int y0, int y1, const char* what)
{
    // Every column after x0, up to x1 - 1, must repeat column x0 on each row, so the strip can be
    // stretched sideways; the ASSERT ends the helper at the first mismatch.
    for (int y = y0; y < y1; ++y)
        for (int x = x0 + 1; x < x1; ++x)
            ASSERT_EQ(image.pixel(x, y), image.pixel(x0, y)) << what << " at " << x << "," << y;
}

void ExpectRowsEqual(const QImage& image, int x0, int x1, int y0, int y1, const char* what)
{
    // The same check turned vertical: rows y0 + 1 up to y1 - 1 repeat row y0.
    for (int x = x0; x < x1; ++x)
        for (int y = y0 + 1; y < y1; ++y)
            ASSERT_EQ(image.pixel(x, y), image.pixel(x, y0)) << what << " at " << x << "," << y;
}

} // namespace

TEST(SkinArt, EveryElementHasItsKindAndSize)
{
    for (const Element& e : kElements) {
        // The kind is read from the stored header bytes, and the size from the decoded picture.
        const QByteArray bytes = Bytes(e.name, e.kind == Bmp24 ? RT_BITMAP : RT_PNG);
        EXPECT_EQ(KindOf(bytes), e.kind) << e.name;
        const QImage image = QImage::fromData(bytes);
        EXPECT_EQ(image.width(), e.w) << e.name;
        EXPECT_EQ(image.height(), e.h) << e.name;
    }
}

TEST(SkinArt, ResourcesAreFoundWithoutRegardToCase)
{
    // Lookup ignores case, and an empty instance handle finds the same resources.
    EXPECT_FALSE(FindResource(HInstance, "skinform", RT_BITMAP).isEmpty());
    EXPECT_FALSE(FindResource({}, "TRACKBARDRAG", RT_PNG).isEmpty());
    EXPECT_FALSE(FindResource({}, "FLoader", RT_WAVE).isEmpty());
    // SkinForm is stored as a bitmap, so it is not found under the PNG type.
    EXPECT_TRUE(FindResource({}, "SkinForm", RT_PNG).isEmpty());
}

TEST(SkinArt, TheRegistryLoadsEveryRegisteredElementAsConfigured)
{
    ASSERT_NE(SkinManagers, nullptr);
    for (const Element& e : kElements) {
        // The two track strips and the arrow are not fetched through the registry here.
        if (QByteArray(e.name).startsWith("ScrollBarBg") || QByteArray(e.name) == "Arrow")
            continue;
        TKvControlSkinManager* image = SkinManagers->GetSkinManager(e.name);
        ASSERT_NE(image, nullptr) << e.name;
        // The registry agrees with the table: PNGs are flagged as such, and partial transparency
        // goes with the alpha kind only.
        EXPECT_EQ(image->IsPng(), e.kind != Bmp24) << e.name;
        EXPECT_EQ(image->GetWidth(), e.w) << e.name;
        if (image->IsPng()) {
            EXPECT_EQ(image->Png().TransparencyMode() == ptmPartial, e.kind == PngAlpha) << e.name;
        }
    }
    EXPECT_EQ(SkinManagers->GetClientColor(), RGB(240, 248, 253));
    // The MenuCuts test derives this same number by blending two Menu pixels.
    EXPECT_EQ(SkinManagers->GetFrameColor(), 13282148);
}

TEST(SkinArt, SkinFormCuts)
{
    const QImage f = Image("SkinForm");
    EXPECT_EQ(At(f, 0, 0), kMagenta); // the size grip's key
    for (int x = 2; x < 5; ++x)
        EXPECT_EQ(At(f, x, 48), RGB(240, 248, 253)); // client colour and fill
    EXPECT_NE(At(f, 3, 33), kMagenta);
    // Columns 8..10 are equal from y 0 to 30, so the title middle can be stretched.
    ExpectColumnsEqual(f, 8, 11, 0, 31, "title middle and page title column");
    // The right strip's pixels at y 10 and y 57 match.
    EXPECT_EQ(At(f, 17, 10), At(f, 17, 57));
    EXPECT_EQ(At(f, 18, 10), At(f, 18, 57));
    // Each bar has a 3-pixel cut at all four corners: the title at the top, the bottom bar ending
    // at y 55, and the tall bar at y 64.
    ExpectCutCorner(f, 0, 0, 1, 1, "title left");
    ExpectCutCorner(f, 18, 0, -1, 1, "title right");
    ExpectCutCorner(f, 0, 55, 1, -1, "bottom bar left");
    ExpectCutCorner(f, 18, 55, -1, -1, "bottom bar right");
    ExpectCutCorner(f, 0, 64, 1, -1, "tall bar left");
    ExpectCutCorner(f, 18, 64, -1, -1, "tall bar right");
    ExpectColumnsEqual(f, 8, 10, 49, 56, "bottom bar middle");
    ExpectColumnsEqual(f, 8, 10, 59, 65, "tall bar middle");
    EXPECT_NE(At(f, 3, 58), At(f, 3, 60)); // the tall bar's body gradient runs between two colours
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{0, 10}, {1, 10}, {0, 6}, {1, 6}, {8, 0}, {8, 63}, {0, 57}})
        EXPECT_NE(At(f, x, y), kMagenta) << x << "," << y;
    ExpectRowsEqual(f, 0, 2, 6, 11, "side strips");
    ExpectRowsEqual(f, 17, 19, 6, 11, "side strips");
    // Counts key pixels in the 8 by 8 grip area (x 9..16, y 41..48): more than 32 of the 64, but
    // not all.
    int keyed = 0;
    for (int y = 41; y < 49; ++y)
        for (int x = 9; x < 17; ++x)
            keyed += At(f, x, y) == kMagenta;
    EXPECT_GT(keyed, 32); // the grip is mostly see-through
    EXPECT_LT(keyed, 64);
}

TEST(SkinArt, ButtonCapsAreRoundedOnTheKey)
{
    const QImage b = Image("Button");
    EXPECT_EQ(At(b, 0, 0), kMagenta);
    for (int s : {0, 13, 26})
        for (const auto& [x, y] : std::vector<std::pair<int, int>>{{s, 0}, {s + 12, 0}, {s, 20}, {s + 12, 20}}) {
            EXPECT_EQ(At(b, x, y), kMagenta) << x << "," << y;
            EXPECT_NE(At(b, s + 6, 10), kMagenta);
        }
    for (int s : {0, 13, 26})
        for (int y = 0; y < 21; ++y)
            EXPECT_EQ(At(b, s + 6, y), At(b, s + 5, y)); // the stretched middle continues the caps
}

TEST(SkinArt, MenuCuts)
{
    const QImage m = Image("Menu");
    EXPECT_EQ(At(m, 0, 6), RGB(25, 85, 95));
    EXPECT_EQ(At(m, 1, 6), RGB(137, 214, 255));
    // This blend is the frame colour the registry reports, and the tree view paints its frame with
    // it.
    EXPECT_EQ(BlendColor(At(m, 0, 6), At(m, 1, 6), 67), 13282148);
    EXPECT_EQ(At(m, 33, 5), RGB(235, 245, 254));
    // Rows behind the first and last items carry the column backgrounds.
    for (int y = 3; y < 8; ++y) {
        ExpectColumnsEqual(m, 3, 29, y, y + 1, "icon column, top");
        EXPECT_EQ(At(m, 3, y), At(m, 4, 7));
        ExpectColumnsEqual(m, 29, 47, y, y + 1, "text column, top");
        EXPECT_EQ(At(m, 29, y), At(m, 29, 7));
    }
    for (int y = 8; y < 15; ++y) {
        EXPECT_EQ(At(m, 3, y), At(m, 5, 9));
        ExpectColumnsEqual(m, 3, 29, y, y + 1, "icon column, bottom");
        EXPECT_EQ(At(m, 29, y), At(m, 29, 9));
        ExpectColumnsEqual(m, 29, 47, y, y + 1, "text column, bottom");
    }
    // Columns 29..41 are equal over the frame area's rows 0..17, so its middle can be stretched.
    ExpectColumnsEqual(m, 29, 42, 0, 18, "stretched middle of the frame");
    ExpectRowsEqual(m, 0, 3, 6, 9, "left side");
    ExpectRowsEqual(m, 47, 50, 6, 9, "right side");
    // Rows 18..37 hold the highlight that the tree view cuts its selection from.
    ExpectColumnsEqual(m, 3, 14, 18, 38, "highlight middle");
    ExpectColumnsEqual(m, 44, 47, 18, 38, "highlight right, inner part");
    EXPECT_EQ(At(m, 3, 20), At(m, 44, 20));
    // The frame area's corners are cut 3 deep; the bottom ones sit on y 17 and run upward.
    ExpectCutCorner(m, 0, 0, 1, 1, "menu top left");
    ExpectCutCorner(m, 49, 0, -1, 1, "menu top right");
    ExpectCutCorner(m, 0, 17, 1, -1, "menu bottom left");
    ExpectCutCorner(m, 49, 17, -1, -1, "menu bottom right");
    // The submenu arrow: a glyph on the key colour.
    int ink = 0;
    for (int y = 18; y < 25; ++y)
        for (int x = 30; x < 34; ++x)
            ink += At(m, x, y) != kMagenta;
    // 16 of the 28 pixels in x 30..33, y 18..24 are ink; the top-right one is key.
    EXPECT_EQ(ink, 16);
    EXPECT_EQ(At(m, 33, 18), kMagenta);
    // The separator is two rows that differ from each other, each one flat across x 0..8.
    ExpectColumnsEqual(m, 0, 9, 38, 40, "separator");
    EXPECT_NE(At(m, 0, 38), At(m, 0, 39));
}

TEST(SkinArt, ToolButtonLooksHaveFlatMiddles)
{
    const QImage t = Image("ToolBtn");
    // Four 39-pixel looks, at offsets 0 and 39 on each axis.
    for (int c : {0, 39})
        for (int r : {0, 39}) {
            // Columns 7..31 and rows 6..28 of each look are flat, so the middle can be stretched
            // both ways.
            ExpectColumnsEqual(t, c + 7, c + 32, r, r + 39, "tool button columns 7..31");
            ExpectRowsEqual(t, c, c + 39, r + 6, r + 29, "tool button rows 6..28");
            EXPECT_LT(qAlpha(t.pixel(c, r)), 128); // rounded corners are see-through
            EXPECT_EQ(qAlpha(t.pixel(c + 19, r + 19)), 255);
        }
}

TEST(SkinArt, ScrollBarThumbsStretchAndTracksMatch)
{
    const QImage s = Image("ScrollBar");
    const QImage v = Image("ScrollBarBgV");
    const QImage h = Image("ScrollBarBgH");
    for (int x0 : {0, 16, 32}) {
        ExpectColumnsEqual(s, x0 + 3, x0 + 13, 16, 32, "horizontal thumb middle");
        // Each horizontal thumb's cap corner has the vertical track's colour.
        EXPECT_EQ(At(s, x0, 16), At(v, 1, 0)); // cap corners in the track colour
    }
    for (int x0 : {48, 64, 80}) {
        ExpectRowsEqual(s, x0, x0 + 16, 19, 29, "vertical thumb middle");
        EXPECT_EQ(At(s, x0, 16), At(h, 0, 1));
    }
    // Six 16-wide buttons in rows 0 and 32; a button's centre differs from a pixel near its left
    // edge, showing a glyph.
    for (int y : {0, 32})
        for (int x0 = 0; x0 < 96; x0 += 16)
            EXPECT_NE(At(s, x0 + 8, y + 8), At(s, x0 + 1, y + 8)); // an arrow glyph in every button
}

TEST(SkinArt, CheckRadioGlyphsFitTheirBoxes)
{
    const QImage c = Image("CheckRadiobtn");
    // Four columns of 15-pixel cells in rows 0 and 15: each centre is opaque and each top-left
    // corner fully transparent.
    for (int col = 0; col < 4; ++col)
        for (int row : {0, 15}) {
            EXPECT_EQ(qAlpha(c.pixel(col * 15 + 7, row + 7)), 255);
            EXPECT_EQ(qAlpha(c.pixel(col * 15, row)), 0);
        }
    EXPECT_NE(c.pixel(7, 22), c.pixel(37, 22)); // checked differs from unchecked
    EXPECT_NE(c.pixel(7, 7), c.pixel(37, 7));
}

TEST(SkinArt, StatusbarTabControlEditComboAndOutlookbar)
{
    const QImage st = Image("Statusbar");
    ExpectColumnsEqual(st, 2, 4, 0, 20, "status bar background");
    const QImage tab = Image("TabControl");
    ExpectColumnsEqual(tab, 0, 4, 0, 24, "tab strip background");
    // The strip's bottom row carries the page frame colour, except under the selected tab, where
    // it matches the tab so the tab opens into the page.
    EXPECT_EQ(At(tab, 0, 23), At(tab, 2, 23)); // the page frame colour under the strip
    EXPECT_NE(At(tab, 9, 0), At(tab, 9, 12));  // the selected tab's band on top
    EXPECT_NE(At(tab, 9, 23), At(tab, 2, 23)); // the selected tab opens into the page
    EXPECT_EQ(At(tab, 9, 23), At(tab, 10, 23));
    const QImage edit = Image("Edit");
    // The corner is white in colour yet fully transparent.
    EXPECT_EQ(At(edit, 0, 0), clWhite);
    EXPECT_EQ(qAlpha(edit.pixel(0, 0)), 0);
    EXPECT_NE(At(edit, 1, 4), clWhite);
    // The normal half ends at x 31, and the hot half starts at x 32 with a different, non-white
    // ring.
    EXPECT_NE(At(edit, 32, 4), At(edit, 33, 4));
    EXPECT_NE(At(edit, 33, 4), clWhite);
    EXPECT_EQ(At(edit, 16, 10), clWhite);
    // The key colour around the rings: the normal half's one-pixel margin and the hot half's outside corner.
    for (int x = 0; x < 32; ++x) {
        EXPECT_EQ(At(edit, x, 0), clWhite) << x;
        EXPECT_EQ(At(edit, x, 21), clWhite) << x;
    }
    for (int y = 0; y < 22; ++y) {
        EXPECT_EQ(At(edit, 0, y), clWhite) << y;
        EXPECT_EQ(At(edit, 31, y), clWhite) << y;
    }
    EXPECT_EQ(At(edit, 32, 0), clWhite);
    const QImage combo = Image("Combobox");
    EXPECT_NE(At(combo, 10, 9), At(combo, 30, 9));
    const QImage o = Image("OutLookbar");
    for (int cell : {0, 19, 38})
        for (int band : {0, 22}) {
            ExpectColumnsEqual(o, cell + 3, cell + 5, band, band + 22, "outlook middle meets its right end");
            EXPECT_LT(qAlpha(o.pixel(cell, band)), 128);
        }
}

TEST(SkinArt, ArrowIsAFilledDiamondOnItsKey)
{
    const QImage a = Image("Arrow");
    // The key is read from a corner that lies outside the diamond.
    const TColor key = At(a, 0, 7);
    // Inked pixels run from x start to x end on each row, giving 1, 3, 5, 7, 7, 5, 3 and 1 pixels.
    const int spans[8][2] = {{3, 3}, {2, 4}, {1, 5}, {0, 6}, {0, 6}, {1, 5}, {2, 4}, {3, 3}};
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 7; ++x)
            EXPECT_EQ(At(a, x, y) != key, x >= spans[y][0] && x <= spans[y][1]) << x << "," << y;
}

TEST(SkinArt, PageSwitchSoundAndSmallIcon)
{
    const QByteArray wav = Bytes("floader", RT_WAVE);
    ASSERT_EQ(wav.size(), 9156);
    EXPECT_TRUE(wav.startsWith("RIFF"));
    EXPECT_EQ(wav.mid(8, 8), QByteArray("WAVEfmt "));
    // Reads four bytes as a little-endian unsigned number, the byte order of a RIFF header.
    auto u32 = [&wav](int at) { return quint32(quint8(wav[at])) | quint32(quint8(wav[at + 1])) << 8 |
                                       quint32(quint8(wav[at + 2])) << 16 | quint32(quint8(wav[at + 3])) << 24; };
    // The RIFF size excludes the first 8 bytes (9156 - 8 = 9148); bytes 24..27 hold the sample
    // rate, and the data size is 9156 - 44 = 9112.
    EXPECT_EQ(u32(4), 9148u);
    EXPECT_EQ(u32(24), 22050u);
    EXPECT_EQ(wav.mid(36, 4), QByteArray("data"));
    EXPECT_EQ(u32(40), 9112u);
    TIcon icon;
    ASSERT_TRUE(icon.LoadFromResourceName(HInstance, "MainIcon"));
    EXPECT_EQ(icon.Width(), 16);
    EXPECT_EQ(icon.Height(), 16);
}

#ifdef KV_SKINART
using kvtest::FileBytes;

TEST(SkinArt, CommittedFilesAreWhatTheGeneratorDraws)
{
    kvtest::TempDir dir;
    // The generator writes into a temporary folder; each file it writes must also exist among the
    // committed skin files.
    const QString out = kvtest::RunPictureGenerator(KV_SKINART, dir, "art");
    ASSERT_FALSE(out.isEmpty());
    const QDir committed(QString::fromStdString(kvtest::SourceDir()) + "/resources/skin");
    for (const QString& name : QDir(out).entryList(QDir::Files)) {
        ASSERT_TRUE(committed.exists(name)) << name.toStdString() << " is not committed";
        const QByteArray fresh = FileBytes(out + "/" + name), kept = FileBytes(committed.filePath(name));
        // Sounds must match byte for byte, while pictures are compared by their pixels only.
        if (name.endsWith(".wav")) {
            EXPECT_EQ(fresh, kept) << name.toStdString();
            continue;
        }
        EXPECT_TRUE(kvtest::SamePixels(fresh, kept)) << name.toStdString() << " differs: run KvSkinArt resources/skin";
    }
}

// The generator computes every pixel itself: Qt's vector code paths for this CPU change no byte.
TEST(SkinArt, TheGeneratorWritesTheSameBytesWithoutTheCpusVectorPaths)
{
    kvtest::TempDir dir;
    const QString plain = kvtest::RunPictureGenerator(KV_SKINART, dir, "plain");
    // The same generator is run twice, once with kWithoutVectorPaths; both runs must give the same
    // 18 file names and identical bytes.
    const QString scalar = kvtest::RunPictureGenerator(KV_SKINART, dir, "scalar", kvtest::kWithoutVectorPaths);
    ASSERT_FALSE(plain.isEmpty());
    ASSERT_FALSE(scalar.isEmpty());
    const QStringList names = QDir(plain).entryList(QDir::Files);
    EXPECT_EQ(names.size(), 18);
    EXPECT_EQ(QDir(scalar).entryList(QDir::Files), names);
    for (const QString& name : names) {
        const QByteArray a = FileBytes(plain + "/" + name);
        EXPECT_FALSE(a.isEmpty()) << name.toStdString();
        EXPECT_EQ(a, FileBytes(scalar + "/" + name)) << name.toStdString();
    }
}
#endif
