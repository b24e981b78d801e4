// Draws the program's skin images, the page-switch sound and the small icon into a folder:
//   KvSkinArt <output folder> [--sheet <sheet.png>]
// Every element has the size, kind and fixed pixels that the controls cut and read; the look is one light theme:
// pale blue client, steel-blue frame, soft gradients, rounded corners and crisp glyphs.
// Every pixel and every sample of the sound is computed here in integers, so the files come out byte for byte the
// same on every machine.
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "KvSkinArtDraw.h"
#include "KvSkinArtSheet.h"

using namespace skinart;

namespace {

constexpr Colour kKey{255, 0, 255};         // outside pixels of the RGB images
constexpr Colour kWhite{255, 255, 255};
constexpr Colour kClient{240, 248, 253};    // the client colour
constexpr Colour kClientTop{214, 232, 247}; // top of the client gradient
constexpr Colour kOutline{28, 78, 112};     // outer line of the window frame
constexpr Colour kSteel{88, 150, 200};      // inner line of the window frame
constexpr Colour kMenuDark{25, 85, 95};     // menu frame, outer
constexpr Colour kMenuLight{137, 214, 255}; // menu frame, inner
constexpr Colour kGroupBack{235, 245, 254}; // group-box background, top of the menu text column
constexpr Colour kEtchLine{156, 186, 214};  // etched separator line
constexpr Colour kPageFrame{130, 170, 205}; // page-control frame
constexpr Colour kGlyph{52, 78, 108};       // dark glyphs
constexpr Colour kTrack{236, 242, 248};     // scroll bar track

QImage Rgb(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(qRgb(kKey.r, kKey.g, kKey.b));
    return image;
}

// Columns x0..x1-1, rows y0..y1-1: c0 on the first row, c1 on the last.
void VGrad(QImage& image, int x0, int x1, int y0, int y1, const Colour& c0, const Colour& c1)
{
    for (int y = y0; y < y1; ++y) {
        const Colour c = y1 - y0 > 1 ? Mix(c0, c1, y - y0, y1 - y0 - 1) : c0;
        for (int x = x0; x < x1; ++x)
            Put(image, x, y, c);
    }
}

void Fill(QImage& image, int x0, int x1, int y0, int y1, const Colour& c) { VGrad(image, x0, x1, y0, y1, c, c); }

// Puts magenta on the pixels that an octagon window region with 3-pixel corners cuts off, for a part whose outer
// corner lies at (cx, cy) and whose edges run away from it in the directions dx and dy (each 1 or -1).
void CutCorner(QImage& image, int cx, int cy, int dx, int dy, const Colour& outline)
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; i + j < 3; ++j)
            Put(image, cx + dx * i, cy + dy * j, kKey);
    for (int i = 0; i <= 3; ++i)
        Put(image, cx + dx * i, cy + dy * (3 - i), outline);
}

// Turns antialiased art into a keyed 24-bit picture: mostly covered pixels are blended onto the client colour,
// the others become magenta.
QImage Keyed(const QImage& art)
{
    QImage out = Rgb(art.width(), art.height());
    for (int y = 0; y < art.height(); ++y)
        for (int x = 0; x < art.width(); ++x) {
            const Colour s = At(art, x, y);
            if (s.a >= 128)
                Put(out, x, y, Mix(kClient, s.Opaque(), s.a, 255));
        }
    return out;
}

// Art over an opaque colour, pixel for pixel into an RGB picture at (x0, y0).
void Flatten(QImage& image, int x0, int y0, const QImage& art, const Colour& behind)
{
    for (int y = 0; y < art.height(); ++y)
        for (int x = 0; x < art.width(); ++x) {
            const Colour s = At(art, x, y);
            Put(image, x0 + x, y0 + y, Mix(behind, s.Opaque(), s.a, 255));
        }
}

// Pixel spans of crisp glyphs: one row per string, '#' drawn.
void Pattern(QImage& image, int x0, int y0, const std::vector<const char*>& rows, const Colour& c)
{
    for (int y = 0; y < int(rows.size()); ++y)
        for (int x = 0; rows[std::size_t(y)][x]; ++x)
            if (rows[std::size_t(y)][x] == '#')
                Put(image, x0 + x, y0 + y, c);
}

bool SaveBmp(const QImage& image, const QString& path) { return image.convertToFormat(QImage::Format_BGR888).save(path, "BMP"); }
bool SaveRgbPng(const QImage& image, const QString& path) { return image.convertToFormat(QImage::Format_RGB32).save(path, "PNG"); }
bool SaveAlphaPng(const QImage& image, const QString& path) { return image.convertToFormat(QImage::Format_ARGB32).save(path, "PNG"); }

// ---- "SkinForm": title, borders, client colours, size grip and bottom bars

Colour TitleRow(int y)
{
    if (y == 0)
        return kOutline;
    if (y == 1)
        return {170, 210, 240};
    if (y <= 14)
        return Mix({134, 190, 232}, {104, 164, 214}, y - 2, 12);
    if (y <= 29)
        return Mix({80, 144, 200}, {62, 126, 184}, y - 15, 14);
    return {50, 106, 160};
}

QImage SkinForm()
{
    QImage img = Rgb(19, 65);
    const Colour body0{236, 244, 251}, body1{218, 233, 246};
    // Title rows 0..30: the same gradient in every column, framed at the sides.
    for (int y = 0; y < 31; ++y)
        Fill(img, 0, 19, y, y + 1, TitleRow(y));
    for (int y = 1; y < 31; ++y) {
        Put(img, 0, y, kOutline);
        Put(img, 18, y, kOutline);
        if (y >= 2) {
            Put(img, 1, y, kSteel);
            Put(img, 17, y, kSteel);
        }
    }
    CutCorner(img, 0, 0, 1, 1, kOutline);
    CutCorner(img, 18, 0, -1, 1, kOutline);
    // Client preview rows 31..48: sides, then the 18-row gradient from the top colour to the client colour.
    for (int y = 31; y < 49; ++y) {
        Put(img, 0, y, kOutline);
        Put(img, 1, y, kSteel);
        Put(img, 17, y, kSteel);
        Put(img, 18, y, kOutline);
        const Colour c = y <= 33 ? kClientTop : Mix(kClientTop, kClient, y - 33, 15);
        Fill(img, 2, 17, y, y + 1, c);
    }
    // Size grip (9, 41)-(17, 49) on the key colour: six raised dots in a triangle.
    Fill(img, 9, 17, 41, 49, kKey);
    const Colour dotDark{112, 140, 168}, dotLight = kWhite;
    for (auto [dx, dy] : std::vector<std::pair<int, int>>{{6, 0}, {3, 3}, {6, 3}, {0, 6}, {3, 6}, {6, 6}}) {
        Put(img, 9 + dx, 41 + dy, dotDark);
        Put(img, 10 + dx, 41 + dy, dotDark);
        Put(img, 9 + dx, 42 + dy, dotDark);
        Put(img, 10 + dx, 42 + dy, dotLight);
    }
    // Normal bottom bar rows 49..56 (the eighth row is never shown).
    for (int y = 49; y < 57; ++y) {
        const Colour c = y >= 55 ? kOutline : Mix({104, 162, 208}, {68, 128, 182}, y - 49, 5);
        Fill(img, 0, 19, y, y + 1, c);
        if (y < 55) {
            Put(img, 0, y, kOutline);
            Put(img, 18, y, kOutline);
        }
    }
    CutCorner(img, 0, 55, 1, -1, kOutline);
    CutCorner(img, 18, 55, -1, -1, kOutline);
    Fill(img, 0, 19, 56, 57, kKey);
    // Tall bottom bar: the top strip (line, light, body top) at column 3, the side strips, the body.
    Fill(img, 2, 17, 56, 57, kEtchLine);
    Fill(img, 2, 17, 57, 58, kWhite);
    Fill(img, 2, 17, 58, 59, body0);
    for (int y = 56; y < 59; ++y) {
        Put(img, 0, y, kOutline);
        Put(img, 1, y, kSteel);
        Put(img, 17, y, kSteel);
        Put(img, 18, y, kOutline);
    }
    // Bottom six rows 59..64 of the tall bar: the body's last colour, then the frame.
    for (int y = 59; y < 65; ++y) {
        const Colour c = y <= 61 ? body1 : (y <= 63 ? kSteel : kOutline);
        Fill(img, 0, 19, y, y + 1, c);
        if (y <= 63) {
            Put(img, 0, y, kOutline);
            Put(img, 18, y, kOutline);
        }
        if (y <= 61) {
            Put(img, 1, y, kSteel);
            Put(img, 17, y, kSteel);
        }
    }
    Put(img, 3, 60, body1);
    CutCorner(img, 0, 64, 1, -1, kOutline);
    CutCorner(img, 18, 64, -1, -1, kOutline);
    return img;
}

// ---- "SystemButton": minimise, restore, maximise and close; normal, hot and pressed rows

void DrawCaptionGlyph(QImage& img, int kind, int cx, int top)
{
    const Colour shade{20, 50, 80, 150};
    auto glyph = [&](int ox, int oy, const Colour& c) {
        switch (kind) {
        case 0: // minimise: a bar
            Pattern(img, cx - 4 + ox, top + 10 + oy, {"########", "########"}, c);
            break;
        case 1: // restore: two windows
            Pattern(img, cx - 5 + ox, top + 4 + oy,
                    {"   ######", "   ######", "   #    #", "######  #", "######  #", "#    ####", "#    #", "#    #",
                     "######"},
                    c);
            break;
        case 2: // maximise: one window
            Pattern(img, cx - 5 + ox, top + 4 + oy,
                    {"##########", "##########", "#        #", "#        #", "#        #", "#        #",
                     "#        #", "##########"},
                    c);
            break;
        default: // close: a cross two pixels thick
            Pattern(img, cx - 5 + ox, top + 4 + oy,
                    {"##      ##", "###    ###", " ###  ###", "  ######", "   ####", "  ######", " ###  ###",
                     "###    ###", "##      ##"},
                    c);
        }
    };
    glyph(0, 1, shade);
    glyph(1, 0, shade);
    glyph(0, 0, kWhite);
}

QImage SystemButton()
{
    Art art(119, 54);
    struct Cell {
        int x, w, kind;
    };
    const Cell cells[] = {{0, 25, 0}, {25, 26, 1}, {51, 26, 2}, {77, 42, 3}};
    for (int row = 0; row < 3; ++row)
        for (const Cell& cell : cells) {
            const int left = Units(cell.x) + 1.5_px, top = Units(row * 18) + 0.5_px;
            auto box = [&](const Colour& border, const Colour& c0, const Colour& c1) {
                GlassBox(art, left, top, left + Units(cell.w - 3), top + 16_px, 3_px, border, c0, c1);
            };
            const bool close = cell.kind == 3;
            if (row == 0 && close)
                box({120, 40, 40, 150}, {232, 120, 110, 150}, {190, 60, 50, 170});
            else if (row == 1 && close)
                box({120, 30, 25}, {246, 130, 115}, {212, 55, 40});
            else if (row == 2 && close)
                box({100, 20, 15}, {190, 60, 45}, {150, 30, 20});
            else if (row == 1)
                box({255, 255, 255, 170}, {255, 255, 255, 120}, {200, 230, 255, 60});
            else if (row == 2)
                box({20, 60, 100, 170}, {20, 60, 110, 110}, {40, 90, 140, 80});
        }
    QImage img = art.Image();
    for (int row = 0; row < 3; ++row)
        for (const Cell& cell : cells)
            DrawCaptionGlyph(img, cell.kind, cell.x + cell.w / 2, row * 18);
    return img;
}

// ---- "Button": four 13-pixel push-button looks, rounded caps on the key colour

QImage Button()
{
    Art art(52, 21);
    struct Look {
        Colour border, top, bottom;
    };
    const Look looks[] = {{{112, 150, 190}, {255, 255, 255}, {216, 232, 247}},
                          {{64, 134, 206}, {246, 251, 255}, {190, 222, 250}},
                          {{56, 112, 170}, {184, 212, 238}, {222, 238, 251}},
                          {{170, 180, 190}, {246, 246, 246}, {226, 228, 230}}};
    for (int i = 0; i < 4; ++i) {
        const int x = Units(i * 13);
        GlassBox(art, x + 0.5_px, 0.5_px, x + 12.5_px, 20.5_px, 3.5_px, looks[i].border, looks[i].top, looks[i].bottom);
        art.Fill(ThinLine({x + 3_px, 1.5_px}, {x + 10_px, 1.5_px}), Colour{255, 255, 255, i == 2 ? 60 : 200});
    }
    QImage img = Keyed(art.Image());
    for (int i = 0; i < 4; ++i) // the one-pixel middle matches the caps' inner columns
        for (int y = 0; y < 21; ++y)
            img.setPixel(i * 13 + 6, y, img.pixel(i * 13 + 5, y));
    return img;
}

// ---- "Menu": frame, column backgrounds, highlight, submenu arrow and separator

QImage Menu()
{
    QImage img = Rgb(50, 40);
    const Colour inner{248, 252, 255};
    const Colour iconTop{214, 233, 250}, iconBottom{188, 216, 241};
    const Colour textTop = kGroupBack, textBottom{252, 253, 255};
    // Top part rows 0..7 and bottom part rows 8..17.
    for (int y = 0; y < 18; ++y) {
        const bool top = y < 8;
        const Colour icon = top ? iconTop : iconBottom, text = top ? textTop : textBottom;
        Fill(img, 3, 29, y, y + 1, icon);
        Fill(img, 29, 47, y, y + 1, text);
        Put(img, 0, y, kMenuDark);
        Put(img, 1, y, kMenuLight);
        Put(img, 2, y, inner);
        Put(img, 49, y, kMenuDark);
        Put(img, 48, y, kMenuLight);
        Put(img, 47, y, inner);
    }
    auto frameRow = [&](int y, const Colour& c) { Fill(img, 0, 50, y, y + 1, c); };
    frameRow(0, kMenuDark);
    frameRow(1, kMenuLight);
    frameRow(2, inner);
    frameRow(17, kMenuDark);
    frameRow(16, kMenuLight);
    frameRow(15, inner);
    for (int y : {2, 15}) {
        Put(img, 0, y, kMenuDark);
        Put(img, 1, y, kMenuLight);
        Put(img, 49, y, kMenuDark);
        Put(img, 48, y, kMenuLight);
    }
    for (int y : {1, 16}) {
        Put(img, 0, y, kMenuDark);
        Put(img, 49, y, kMenuDark);
    }
    CutCorner(img, 0, 0, 1, 1, kMenuDark);
    CutCorner(img, 49, 0, -1, 1, kMenuDark);
    CutCorner(img, 0, 17, 1, -1, kMenuDark);
    CutCorner(img, 49, 17, -1, -1, kMenuDark);
    Put(img, 2, 2, kMenuLight);
    Put(img, 47, 2, kMenuLight);
    Put(img, 2, 15, kMenuLight);
    Put(img, 47, 15, kMenuLight);

    // Highlight rows 18..37: a rounded blue bar, uniform from column 3 to 46.
    Art bar(50, 20);
    GlassBox(bar, 0.5_px, 0.5_px, 49.5_px, 19.5_px, 3_px, {38, 104, 168}, {104, 170, 228}, {52, 124, 194});
    bar.Fill(ThinLine({3_px, 1.5_px}, {47_px, 1.5_px}), Colour{255, 255, 255, 90});
    Flatten(img, 0, 18, bar.Image(), Mix(textTop, textBottom, 1, 2));
    for (int y = 18; y < 38; ++y) {
        const QRgb c = img.pixel(10, y);
        for (int x = 3; x < 47; ++x)
            img.setPixel(x, y, c);
    }
    Fill(img, 14, 44, 18, 38, kKey);
    Pattern(img, 30, 18, {"#", "##", "###", "####", "###", "##", "#"}, kGlyph);
    // Separator lines rows 38 and 39: an etched line.
    Fill(img, 0, 50, 38, 39, kEtchLine);
    Fill(img, 0, 50, 39, 40, kWhite);
    return img;
}

// ---- "ToolBtn": four 39 x 39 looks with flat middles

QImage ToolBtn()
{
    QImage img(78, 78, QImage::Format_ARGB32);
    img.fill(0);
    struct Look {
        int x, y;
        Colour border, gloss, middle, bottom, light;
    };
    const Look looks[] = {
        {0, 0, {118, 172, 220}, {250, 253, 255}, {226, 240, 252}, {206, 228, 248}, {255, 255, 255, 220}},
        {39, 0, {84, 140, 198}, {196, 222, 244}, {208, 230, 249}, {222, 238, 252}, {160, 196, 228, 200}},
        {0, 39, {76, 142, 208}, {244, 250, 255}, {212, 234, 252}, {186, 218, 248}, {255, 255, 255, 230}},
        {39, 39, {56, 116, 182}, {170, 204, 236}, {186, 216, 244}, {204, 228, 250}, {140, 180, 220, 200}},
    };
    for (const Look& look : looks) {
        Art art(39, 39);
        art.Fill(RoundRect(0.5_px, 0.5_px, 38.5_px, 38.5_px, 3.5_px),
                 Vertical({{0, look.gloss}, {6_px, look.middle}, {29_px, look.middle}, {39_px, look.bottom}}));
        art.Fill(RoundRectOutline(0.5_px, 0.5_px, 38.5_px, 38.5_px, 3.5_px), look.border);
        art.Fill(RoundRectOutline(1.5_px, 1.5_px, 37.5_px, 37.5_px, 2.5_px), look.light);
        QImage cell = art.Image();
        // Flat middles: rows 6..28 repeat row 6 and columns 7..31 repeat column 7, as the cuts stretch them.
        for (int y = 7; y < 29; ++y)
            for (int x = 0; x < 39; ++x)
                cell.setPixel(x, y, cell.pixel(x, 6));
        for (int y = 0; y < 39; ++y)
            for (int x = 8; x < 32; ++x)
                cell.setPixel(x, y, cell.pixel(7, y));
        for (int y = 0; y < 39; ++y)
            for (int x = 0; x < 39; ++x)
                img.setPixel(look.x + x, look.y + y, cell.pixel(x, y));
    }
    return img;
}

// ---- "ScrollBar": arrow buttons and thumbs, and the two tracks

QImage ScrollBar()
{
    QImage img = Rgb(96, 48);
    Fill(img, 0, 96, 0, 48, kTrack);
    struct State {
        Colour border, top, bottom, glyph;
    };
    const State states[] = {{{184, 204, 224}, {250, 252, 255}, {224, 235, 246}, {84, 104, 128}},
                            {{104, 164, 220}, {244, 250, 255}, {200, 226, 250}, {36, 80, 132}},
                            {{76, 134, 196}, {182, 212, 240}, {206, 228, 248}, {20, 56, 104}}};
    // A rounded cell from (left, top) to (right, bottom) in units, on the track.
    auto cellArt = [&](int x0, int y0, int left, int top, int right, int bottom, const State& s, bool horizontalShade) {
        Art art(16, 16);
        art.Fill(RoundRect(left, top, right, bottom, 3_px),
                 horizontalShade ? Horizontal({{left, s.top}, {right, s.bottom}})
                                 : Vertical({{top, s.top}, {bottom, s.bottom}}));
        art.Fill(RoundRectOutline(left, top, right, bottom, 3_px), s.border);
        Flatten(img, x0, y0, art.Image(), kTrack);
    };
    const std::vector<const char*> left = {"   #", "  ##", " ###", "####", " ###", "  ##", "   #"};
    const std::vector<const char*> right = {"#", "##", "###", "####", "###", "##", "#"};
    const std::vector<const char*> up = {"   #", "  ###", " #####", "#######"};
    const std::vector<const char*> down = {"#######", " #####", "  ###", "   #"};
    for (int s = 0; s < 3; ++s) {
        const State& st = states[s];
        // Horizontal arrows (Min left, Max right) and vertical arrows (Min up, Max down).
        cellArt(16 * s, 0, 0.5_px, 0.5_px, 15.5_px, 15.5_px, st, false);
        Pattern(img, 16 * s + 6, 4, left, st.glyph);
        cellArt(16 * s, 32, 0.5_px, 0.5_px, 15.5_px, 15.5_px, st, false);
        Pattern(img, 16 * s + 6, 36, right, st.glyph);
        cellArt(48 + 16 * s, 0, 0.5_px, 0.5_px, 15.5_px, 15.5_px, st, true);
        Pattern(img, 48 + 16 * s + 4, 6, up, st.glyph);
        cellArt(48 + 16 * s, 32, 0.5_px, 0.5_px, 15.5_px, 15.5_px, st, true);
        Pattern(img, 48 + 16 * s + 4, 38, down, st.glyph);
        // Thumbs: horizontal ones shaded top to bottom, vertical ones left to right.
        cellArt(16 * s, 16, 0.5_px, 1.5_px, 15.5_px, 14.5_px, st, false);
        cellArt(48 + 16 * s, 16, 1.5_px, 0.5_px, 14.5_px, 15.5_px, st, true);
        // The stretched middles repeat their neighbours: columns s+3.. and rows 19.. are uniform.
        for (int y = 16; y < 32; ++y)
            for (int x = 16 * s + 4; x < 16 * s + 13; ++x)
                img.setPixel(x, y, img.pixel(16 * s + 3, y));
        for (int y = 20; y < 29; ++y)
            for (int x = 48 + 16 * s; x < 64 + 16 * s; ++x)
                img.setPixel(x, y, img.pixel(x, 19));
    }
    return img;
}

QImage TrackV() // 16 x 1, stretched down a vertical bar
{
    QImage img = Rgb(16, 1);
    Fill(img, 0, 16, 0, 1, kTrack);
    Put(img, 0, 0, {220, 230, 240});
    Put(img, 15, 0, {220, 230, 240});
    return img;
}

QImage TrackH() // 1 x 16, stretched along a horizontal bar
{
    QImage img = Rgb(1, 16);
    Fill(img, 0, 1, 0, 16, kTrack);
    Put(img, 0, 0, {220, 230, 240});
    Put(img, 0, 15, {220, 230, 240});
    return img;
}

// ---- "CheckRadiobtn": radio (rows 0..14) and check box (rows 15..29); checked, hot, unchecked, hot

QImage CheckRadio()
{
    Art art(60, 30);
    for (int col = 0; col < 4; ++col) {
        const bool checked = col < 2, hot = col % 2 == 1;
        const Colour border = hot ? Colour{60, 132, 212} : Colour{112, 150, 190};
        const Colour top = hot ? Colour{222, 240, 255} : Colour{232, 240, 248};
        const int x = Units(col * 15);
        // Radio.
        art.Fill(Disc(x + 7.5_px, 7.5_px, 6_px), Vertical({{1_px, top}, {14_px, kWhite}}));
        art.Fill(Circle(x + 7.5_px, 7.5_px, 6_px), border);
        if (checked)
            art.Fill(Disc(x + 7.5_px, 7.5_px, 3_px), Vertical({{5_px, {92, 166, 236}}, {10_px, {24, 84, 160}}}));
        // Check box, its tick a 1.9-pixel pen with round ends.
        art.Fill(RoundRect(x + 1.5_px, 16.5_px, x + 13.5_px, 28.5_px, 2_px), Vertical({{16_px, top}, {29_px, kWhite}}));
        art.Fill(RoundRectOutline(x + 1.5_px, 16.5_px, x + 13.5_px, 28.5_px, 2_px), border);
        if (checked) {
            const QPoint a(x + 4.5_px, 22.5_px), b(x + 6.8_px, 25_px), c(x + 11_px, 19.5_px);
            art.Fill(Union(Line(a, b, 0.95_px), Line(b, c, 0.95_px)), Colour{28, 76, 140});
        }
    }
    return art.Image();
}

// ---- "Statusbar": left edge, stretched background, panel separator

QImage Statusbar()
{
    QImage img = Rgb(9, 20);
    VGrad(img, 0, 9, 2, 20, {238, 245, 251}, {212, 228, 243});
    Fill(img, 0, 9, 0, 1, kEtchLine);
    Fill(img, 0, 9, 1, 2, kWhite);
    for (int y = 0; y < 20; ++y)
        Put(img, 0, y, kEtchLine);
    for (int y = 4; y < 17; ++y) {
        Put(img, 4, y, {160, 186, 212});
        Put(img, 5, y, kWhite);
    }
    return img;
}

// ---- "TabControl": strip background and header, hot tab, selected tab, separator

QImage TabControl()
{
    QImage img = Rgb(14, 24);
    VGrad(img, 0, 14, 0, 23, {242, 247, 252}, {210, 227, 244});
    Fill(img, 0, 14, 23, 24, kPageFrame);
    // Hot tab, columns 4..7.
    const Colour hotFrame{112, 164, 214}, green{58, 142, 62};
    VGrad(img, 5, 7, 1, 23, {252, 254, 255}, {214, 234, 252});
    Fill(img, 5, 7, 0, 1, hotFrame);
    for (int y = 1; y < 24; ++y) {
        Put(img, 4, y, hotFrame);
        Put(img, 7, y, hotFrame);
    }
    // Selected tab, columns 8..11: open at the bottom, a green band on top.
    VGrad(img, 9, 11, 3, 24, kWhite, kClient);
    Fill(img, 9, 11, 0, 1, green);
    Fill(img, 9, 11, 1, 2, {104, 190, 92});
    Fill(img, 9, 11, 2, 3, {160, 220, 140});
    for (int y = 1; y < 24; ++y) {
        Put(img, 8, y, kPageFrame);
        Put(img, 11, y, kPageFrame);
    }
    Put(img, 8, 1, green);
    Put(img, 11, 1, green);
    // Separator, column 12.
    for (int y = 5; y < 20; ++y)
        Put(img, 12, y, {168, 194, 220});
    return img;
}

// ---- "Edit": the normal frame inside a one-pixel key margin, the hot look with an outer glow ring

QImage Edit()
{
    const Colour frame{140, 172, 204}, glow{196, 224, 250}, ring{82, 148, 214};
    Art art(64, 22);
    art.Fill(RoundRect(1.5_px, 1.5_px, 30.5_px, 20.5_px, 2_px), kWhite);
    art.Fill(RoundRectOutline(1.5_px, 1.5_px, 30.5_px, 20.5_px, 2_px), frame);
    art.Fill(RoundRectOutline(32.5_px, 0.5_px, 63.5_px, 21.5_px, 3_px), glow);
    art.Fill(RoundRect(33.5_px, 1.5_px, 62.5_px, 20.5_px, 2_px), kWhite);
    art.Fill(RoundRectOutline(33.5_px, 1.5_px, 62.5_px, 20.5_px, 2_px), ring);
    QImage out = art.Image();
    // The pixels the edits read as colours are exact.
    for (int y = 3; y < 19; ++y) {
        Put(out, 1, y, frame);
        Put(out, 30, y, frame);
        Put(out, 32, y, glow);
        Put(out, 63, y, glow);
        Put(out, 33, y, ring);
        Put(out, 62, y, ring);
    }
    // Every pixel outside the drawn rings carries the key colour, white (pixel (0, 0)): the memo draws the
    // pieces leaving it out.
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x)
            if (qAlpha(out.pixel(x, y)) == 0)
                Put(out, x, y, {255, 255, 255, 0});
    return out;
}

// ---- "Combobox": the drop button, hot (left half) and pressed (right half)

QImage Combobox()
{
    QImage img = Rgb(40, 18);
    VGrad(img, 0, 20, 0, 18, {244, 250, 255}, {200, 226, 250});
    VGrad(img, 20, 40, 0, 18, {182, 212, 240}, {212, 232, 250});
    for (int half = 0; half < 2; ++half) {
        const Colour border = half ? Colour{76, 134, 196} : Colour{104, 164, 220};
        const int x0 = half * 20;
        Fill(img, x0, x0 + 20, 0, 1, border);
        Fill(img, x0, x0 + 20, 17, 18, border);
        Fill(img, x0, x0 + 1, 0, 18, border);
        Fill(img, x0 + 19, x0 + 20, 0, 18, border);
    }
    return img;
}

// ---- "OutLookbar": titles of closed and open pages; normal, pressed and hot cells

QImage OutLookbar()
{
    struct Look {
        Colour border, top, bottom;
    };
    // [cell][open]
    const Look looks[3][2] = {
        {{{150, 184, 214}, {248, 251, 255}, {214, 231, 247}}, {{96, 148, 200}, {222, 238, 253}, {172, 208, 242}}},
        {{{84, 138, 196}, {188, 214, 240}, {212, 232, 250}}, {{70, 122, 184}, {160, 198, 236}, {190, 218, 246}}},
        {{{104, 164, 220}, {252, 254, 255}, {198, 226, 252}}, {{84, 146, 210}, {236, 246, 255}, {160, 204, 246}}},
    };
    Art art(57, 44);
    for (int cell = 0; cell < 3; ++cell)
        for (int open = 0; open < 2; ++open) {
            const Look& look = looks[cell][open];
            const int left = Units(cell * 19) + 0.5_px, top = Units(open * 22) + 0.5_px;
            GlassBox(art, left, top, left + 18_px, top + 21_px, 3_px, look.border, look.top, look.bottom);
        }
    QImage img = art.Image();
    const std::vector<const char*> downMark = {"#     #", "##   ##", " ## ##", "  ###", "   #"};
    const std::vector<const char*> upMark = {"   #", "  ###", " ## ##", "##   ##", "#     #"};
    for (int cell = 0; cell < 3; ++cell)
        for (int open = 0; open < 2; ++open) {
            const int x0 = cell * 19, y0 = open * 22;
            // The middle (column 3) and the right end's body (from column 4) are one look.
            for (int y = y0; y < y0 + 22; ++y)
                for (int x = x0 + 4; x < x0 + 15; ++x)
                    img.setPixel(x, y, img.pixel(x0 + 3, y));
            // A chevron: down for a closed page, up for the open one.
            Pattern(img, x0 + 7, y0 + 8, open ? upMark : downMark, {60, 100, 150});
        }
    return img;
}

// ---- "trackbarDrag": a slider thumb pointing down

QImage TrackbarDrag()
{
    std::vector<QPoint> outline{{1_px, 2.5_px}};
    AddQuad(outline, {1_px, 2.5_px}, {1_px, 0.5_px}, {3_px, 0.5_px});
    outline.emplace_back(7_px, 0.5_px);
    AddQuad(outline, {7_px, 0.5_px}, {9_px, 0.5_px}, {9_px, 2.5_px});
    outline.emplace_back(9_px, 13_px);
    outline.emplace_back(5_px, 18_px);
    outline.emplace_back(1_px, 13_px);
    Art art(10, 19);
    art.Fill(Polygon(outline), Horizontal({{1_px, {250, 253, 255}}, {9_px, {190, 218, 244}}}));
    art.Fill(PolygonOutline(outline), Colour{76, 134, 196});
    return art.Image();
}

// ---- "Arrow": a filled diamond, so that its halves are the left, right and down arrows

QImage Arrow()
{
    QImage img = Rgb(7, 8);
    Pattern(img, 0, 0, {"   #", "  ###", " #####", "#######", "#######", " #####", "  ###", "   #"}, kGlyph);
    return img;
}

// ---- the small icon: a white quill on a rounded blue square

QImage SmallIcon()
{
    Art art(16, 16);
    GlassBox(art, 0.5_px, 0.5_px, 15.5_px, 15.5_px, 3_px, {30, 80, 130}, {110, 176, 232}, {40, 108, 176});
    std::vector<QPoint> feather{{4_px, 12_px}};
    AddCubic(feather, {4_px, 12_px}, {5_px, 6_px}, {8_px, 3_px}, {13_px, 2.5_px});
    AddCubic(feather, {13_px, 2.5_px}, {12.5_px, 7_px}, {9.5_px, 10.5_px}, {4.5_px, 11.5_px});
    art.Fill(Polygon(feather), Colour{255, 255, 255, 235});
    art.Fill(ThinLine({3_px, 13.5_px}, {11_px, 5_px}), Colour{40, 100, 160});
    return art.Image();
}

// ---- little-endian writers for the files laid out by hand

void U16(QByteArray& out, quint16 v)
{
    out.append(char(v & 0xFF));
    out.append(char(v >> 8));
}

void U32(QByteArray& out, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        out.append(char((v >> (8 * i)) & 0xFF));
}

// A one-image icon file: 32-bit colour with alpha, bottom row first, then the mask of the clear pixels.
QByteArray IconFile(const QImage& image)
{
    const int w = image.width(), h = image.height(), maskRow = (w + 31) / 32 * 4;
    const quint32 pixels = quint32(w * h * 4 + maskRow * h);
    QByteArray out;
    U16(out, 0);
    U16(out, 1); // an icon
    U16(out, 1); // one image
    out.append(char(w));
    out.append(char(h));
    out.append('\0'); // no palette
    out.append('\0');
    U16(out, 1);  // planes
    U16(out, 32); // bits per pixel
    U32(out, 40 + pixels);
    U32(out, 22); // where the image starts
    U32(out, 40);
    U32(out, quint32(w));
    U32(out, quint32(2 * h)); // colour and mask
    U16(out, 1);
    U16(out, 32);
    U32(out, 0); // no compression
    U32(out, pixels);
    for (int i = 0; i < 4; ++i)
        U32(out, 0);
    for (int y = h - 1; y >= 0; --y)
        for (int x = 0; x < w; ++x) {
            const Colour c = At(image, x, y);
            out.append(char(c.b));
            out.append(char(c.g));
            out.append(char(c.r));
            out.append(char(c.a));
        }
    for (int y = h - 1; y >= 0; --y) {
        QByteArray row(maskRow, '\0');
        for (int x = 0; x < w; ++x)
            if (At(image, x, y).a == 0)
                row[x / 8] = char(row[x / 8] | (0x80 >> (x % 8)));
        out.append(row);
    }
    return out;
}

// ---- "floader": 4,556 16-bit mono samples at 22,050 Hz, a soft two-note chime

constexpr long long kOne = 1LL << 30; // fixed point: values scaled by 2^30

// A note: a sine with its octave at a quarter, a 4 ms attack and a decay of e^(-22 t). It runs in quarter
// samples, so that it can strike between two samples.
class Note {
public:
    // start: the quarter sample it strikes at; cosStep and sinStep: cosine and sine of the angle it turns per
    // quarter sample, scaled by 2^30.
    Note(int start, long long cosStep, long long sinStep) : start_(start), cosStep_(cosStep), sinStep_(sinStep) {}

    // The note's value at sample i (scaled by 2^30); samples are asked in order.
    long long Sample(int i)
    {
        const int age = 4 * i - start_;
        if (age < 0)
            return 0;
        for (; age_ < age; ++age_) {
            const long long c = RoundDiv(c_ * cosStep_ - s_ * sinStep_, kOne);
            s_ = RoundDiv(c_ * sinStep_ + s_ * cosStep_, kOne);
            c_ = c;
            envelope_ = RoundDiv(envelope_ * kDecay, kOne);
        }
        const long long tone = s_ + RoundDiv(s_ * c_, 2 * kOne); // sin + sin(2 angle) / 4
        return RoundDiv(RoundDiv(envelope_ * tone, kOne) * std::min(10 * age, 3528), 3528);
    }

private:
    static constexpr long long kDecay = 1073474031; // e^(-22 / 88200), a quarter sample's decay, scaled by 2^30
    int start_;
    long long cosStep_, sinStep_;
    int age_ = 0;
    long long c_ = kOne, s_ = 0, envelope_ = kOne;
};

QByteArray Chime()
{
    const int rate = 22050, samples = 4556;
    QByteArray wav;
    wav.append("RIFF");
    U32(wav, 36 + samples * 2);
    wav.append("WAVEfmt ");
    U32(wav, 16);
    U16(wav, 1);
    U16(wav, 1);
    U32(wav, rate);
    U32(wav, rate * 2);
    U16(wav, 2);
    U16(wav, 16);
    wav.append("data");
    U32(wav, samples * 2);
    Note low(0, 1070759397, 79973854);     // 1,046.5 Hz at once
    Note high(4851, 1067050178, 119688855); // 1,568 Hz after 55 ms
    for (int i = 0; i < samples; ++i) {
        long long v = RoundDiv(42 * low.Sample(i) + 36 * high.Sample(i), 100);
        v = RoundDiv(v * std::min(samples - 1 - i, 200), 200); // fade to silence at the end
        v = std::clamp(v, -kOne, kOne);
        U16(wav, quint16(qint16(RoundDiv(v * 262136, 10 * kOne)))); // full scale 32,767 * 0.8
    }
    return wav;
}

bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2 && !(argc == 4 && QByteArray(argv[2]) == "--sheet")) {
        std::fprintf(stderr, "usage: KvSkinArt <output folder> [--sheet <sheet.png>]\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    QDir().mkpath(out.path());
    bool ok = true;
    ok &= SaveBmp(SkinForm(), out.filePath("SkinForm.bmp"));
    ok &= SaveAlphaPng(SystemButton(), out.filePath("SystemButton.png"));
    ok &= SaveBmp(Button(), out.filePath("Button.bmp"));
    ok &= SaveRgbPng(Menu(), out.filePath("Menu.png"));
    ok &= SaveAlphaPng(ToolBtn(), out.filePath("ToolBtn.png"));
    ok &= SaveRgbPng(ScrollBar(), out.filePath("ScrollBar.png"));
    ok &= SaveAlphaPng(CheckRadio(), out.filePath("CheckRadiobtn.png"));
    ok &= SaveBmp(Statusbar(), out.filePath("Statusbar.bmp"));
    ok &= SaveRgbPng(TabControl(), out.filePath("TabControl.png"));
    ok &= SaveAlphaPng(Edit(), out.filePath("Edit.png"));
    ok &= SaveRgbPng(Combobox(), out.filePath("Combobox.png"));
    ok &= SaveAlphaPng(OutLookbar(), out.filePath("OutLookbar.png"));
    ok &= SaveAlphaPng(TrackbarDrag(), out.filePath("trackbarDrag.png"));
    ok &= SaveBmp(Arrow(), out.filePath("Arrow.bmp"));
    ok &= SaveBmp(TrackV(), out.filePath("ScrollBarBgV.bmp"));
    ok &= SaveBmp(TrackH(), out.filePath("ScrollBarBgH.bmp"));
    ok &= WriteFile(out.filePath("MAINICON.ico"), IconFile(SmallIcon()));
    ok &= WriteFile(out.filePath("floader.wav"), Chime());
    if (!ok) {
        std::fprintf(stderr, "KvSkinArt: could not write every file into %s\n", argv[1]);
        return 1;
    }
    if (argc == 4) {
        const QString sheet = QString::fromLocal8Bit(argv[3]);
        QImage mock = Mock(out);
        if (!Sheet(out).save(sheet) || !mock.scaled(mock.size() * 2).save(QString(sheet).replace(".png", "-window.png")))
            return 1;
    }
    return 0;
}
