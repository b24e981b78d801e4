// Draws the program's skin images, the page-switch sound and the small icon into a folder:
//   KvSkinArt <output folder> [--sheet <sheet.png>]
// Every element has the size, kind and fixed pixels that the controls cut and read; the look is one light theme:
// pale blue client, steel-blue frame, soft gradients, rounded corners and crisp glyphs.
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

const QColor kKey(255, 0, 255);             // outside pixels of the RGB images
const QColor kClient(240, 248, 253);        // the client colour
const QColor kClientTop(214, 232, 247);     // top of the client gradient
const QColor kOutline(28, 78, 112);         // outer line of the window frame
const QColor kSteel(88, 150, 200);          // inner line of the window frame
const QColor kMenuDark(25, 85, 95);         // menu frame, outer
const QColor kMenuLight(137, 214, 255);     // menu frame, inner
const QColor kGroupBack(235, 245, 254);     // group-box background, top of the menu text column
const QColor kEtchLine(156, 186, 214);      // etched separator line
const QColor kPageFrame(130, 170, 205);     // page-control frame
const QColor kGlyph(52, 78, 108);           // dark glyphs
const QColor kTrack(236, 242, 248);         // scroll bar track

QColor Mix(const QColor& a, const QColor& b, double t)
{
    return QColor(int(std::lround(a.red() + (b.red() - a.red()) * t)),
                  int(std::lround(a.green() + (b.green() - a.green()) * t)),
                  int(std::lround(a.blue() + (b.blue() - a.blue()) * t)), int(std::lround(a.alpha() + (b.alpha() - a.alpha()) * t)));
}

QImage Rgb(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(kKey);
    return image;
}

QImage Argb(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

void Px(QImage& image, int x, int y, const QColor& c) { image.setPixelColor(x, y, c); }

// Columns x0..x1-1, rows y0..y1-1: c0 on the first row, c1 on the last.
void VGrad(QImage& image, int x0, int x1, int y0, int y1, const QColor& c0, const QColor& c1)
{
    for (int y = y0; y < y1; ++y) {
        const QColor c = y1 - y0 > 1 ? Mix(c0, c1, double(y - y0) / (y1 - y0 - 1)) : c0;
        for (int x = x0; x < x1; ++x)
            Px(image, x, y, c);
    }
}

void Fill(QImage& image, int x0, int x1, int y0, int y1, const QColor& c) { VGrad(image, x0, x1, y0, y1, c, c); }

// Puts magenta on the pixels that an octagon window region with 3-pixel corners cuts off, for a part whose outer
// corner lies at (cx, cy) and whose edges run away from it in the directions dx and dy (each 1 or -1).
void CutCorner(QImage& image, int cx, int cy, int dx, int dy, const QColor& outline)
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; i + j < 3; ++j)
            Px(image, cx + dx * i, cy + dy * j, kKey);
    for (int i = 0; i <= 3; ++i)
        Px(image, cx + dx * i, cy + dy * (3 - i), outline);
}

QPainterPath RoundRect(const QRectF& r, double radius)
{
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    return path;
}

QLinearGradient Vertical(double y0, double y1, const QColor& c0, const QColor& c1)
{
    QLinearGradient g(0, y0, 0, y1);
    g.setColorAt(0, c0);
    g.setColorAt(1, c1);
    return g;
}

// A glassy rounded box in a cell: a border and a fill that runs top to bottom.
void GlassBox(QPainter& p, const QRectF& r, double radius, const QColor& border, const QColor& top, const QColor& bottom)
{
    p.setPen(QPen(border, 1));
    p.setBrush(Vertical(r.top(), r.bottom(), top, bottom));
    p.drawPath(RoundRect(r, radius));
}

// Turns antialiased art into a keyed 24-bit picture: mostly covered pixels are blended onto the client colour,
// the others become magenta.
QImage Keyed(const QImage& art)
{
    QImage out = Rgb(art.width(), art.height());
    const QImage a = art.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb s = a.pixel(x, y);
            const double t = qAlpha(s) / 255.0;
            if (qAlpha(s) >= 128)
                Px(out, x, y, Mix(kClient, QColor(qRed(s), qGreen(s), qBlue(s)), t));
        }
    return out;
}

// Pixel spans of crisp glyphs: one row per string, '#' drawn.
void Pattern(QImage& image, int x0, int y0, const std::vector<const char*>& rows, const QColor& c)
{
    for (int y = 0; y < int(rows.size()); ++y)
        for (int x = 0; rows[std::size_t(y)][x]; ++x)
            if (rows[std::size_t(y)][x] == '#')
                Px(image, x0 + x, y0 + y, c);
}

bool SaveBmp(const QImage& image, const QString& path) { return image.convertToFormat(QImage::Format_BGR888).save(path, "BMP"); }
bool SaveRgbPng(const QImage& image, const QString& path) { return image.convertToFormat(QImage::Format_RGB32).save(path, "PNG"); }
bool SaveAlphaPng(const QImage& image, const QString& path) { return image.convertToFormat(QImage::Format_ARGB32).save(path, "PNG"); }

// ---- "SkinForm": title, borders, client colours, size grip and bottom bars

QColor TitleRow(int y)
{
    if (y == 0)
        return kOutline;
    if (y == 1)
        return QColor(170, 210, 240);
    if (y <= 14)
        return Mix(QColor(134, 190, 232), QColor(104, 164, 214), (y - 2) / 12.0);
    if (y <= 29)
        return Mix(QColor(80, 144, 200), QColor(62, 126, 184), (y - 15) / 14.0);
    return QColor(50, 106, 160);
}

QImage SkinForm()
{
    QImage img = Rgb(19, 65);
    const QColor body0(236, 244, 251), body1(218, 233, 246);
    // Title rows 0..30: the same gradient in every column, framed at the sides.
    for (int y = 0; y < 31; ++y)
        Fill(img, 0, 19, y, y + 1, TitleRow(y));
    for (int y = 1; y < 31; ++y) {
        Px(img, 0, y, kOutline);
        Px(img, 18, y, kOutline);
        if (y >= 2) {
            Px(img, 1, y, kSteel);
            Px(img, 17, y, kSteel);
        }
    }
    CutCorner(img, 0, 0, 1, 1, kOutline);
    CutCorner(img, 18, 0, -1, 1, kOutline);
    // Client preview rows 31..48: sides, then the 18-row gradient from the top colour to the client colour.
    for (int y = 31; y < 49; ++y) {
        Px(img, 0, y, kOutline);
        Px(img, 1, y, kSteel);
        Px(img, 17, y, kSteel);
        Px(img, 18, y, kOutline);
        const QColor c = y <= 33 ? kClientTop : Mix(kClientTop, kClient, (y - 33) / 15.0);
        Fill(img, 2, 17, y, y + 1, c);
    }
    // Size grip (9, 41)-(17, 49) on the key colour: six raised dots in a triangle.
    Fill(img, 9, 17, 41, 49, kKey);
    const QColor dotDark(112, 140, 168), dotLight(255, 255, 255);
    for (auto [dx, dy] : std::vector<std::pair<int, int>>{{6, 0}, {3, 3}, {6, 3}, {0, 6}, {3, 6}, {6, 6}}) {
        Px(img, 9 + dx, 41 + dy, dotDark);
        Px(img, 10 + dx, 41 + dy, dotDark);
        Px(img, 9 + dx, 42 + dy, dotDark);
        Px(img, 10 + dx, 42 + dy, dotLight);
    }
    // Normal bottom bar rows 49..56 (the eighth row is never shown).
    for (int y = 49; y < 57; ++y) {
        const QColor c = y >= 55 ? kOutline : Mix(QColor(104, 162, 208), QColor(68, 128, 182), (y - 49) / 5.0);
        Fill(img, 0, 19, y, y + 1, c);
        if (y < 55) {
            Px(img, 0, y, kOutline);
            Px(img, 18, y, kOutline);
        }
    }
    CutCorner(img, 0, 55, 1, -1, kOutline);
    CutCorner(img, 18, 55, -1, -1, kOutline);
    Fill(img, 0, 19, 56, 57, kKey);
    // Tall bottom bar: the top strip (line, light, body top) at column 3, the side strips, the body.
    Fill(img, 2, 17, 56, 57, kEtchLine);
    Fill(img, 2, 17, 57, 58, QColor(255, 255, 255));
    Fill(img, 2, 17, 58, 59, body0);
    for (int y = 56; y < 59; ++y) {
        Px(img, 0, y, kOutline);
        Px(img, 1, y, kSteel);
        Px(img, 17, y, kSteel);
        Px(img, 18, y, kOutline);
    }
    // Bottom six rows 59..64 of the tall bar: the body's last colour, then the frame.
    for (int y = 59; y < 65; ++y) {
        QColor c = y <= 61 ? body1 : (y <= 63 ? kSteel : kOutline);
        Fill(img, 0, 19, y, y + 1, c);
        if (y <= 63) {
            Px(img, 0, y, kOutline);
            Px(img, 18, y, kOutline);
        }
        if (y <= 61) {
            Px(img, 1, y, kSteel);
            Px(img, 17, y, kSteel);
        }
    }
    Px(img, 3, 60, body1);
    CutCorner(img, 0, 64, 1, -1, kOutline);
    CutCorner(img, 18, 64, -1, -1, kOutline);
    return img;
}

// ---- "SystemButton": minimise, restore, maximise and close; normal, hot and pressed rows

void DrawCaptionGlyph(QImage& img, int kind, int cx, int top)
{
    const QColor white(255, 255, 255), shade(20, 50, 80, 150);
    auto glyph = [&](int ox, int oy, const QColor& c) {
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
    glyph(0, 0, white);
}

QImage SystemButton()
{
    QImage img = Argb(119, 54);
    struct Cell {
        int x, w, kind;
    };
    const Cell cells[] = {{0, 25, 0}, {25, 26, 1}, {51, 26, 2}, {77, 42, 3}};
    for (int row = 0; row < 3; ++row) {
        const int top = row * 18;
        for (const Cell& cell : cells) {
            QPainter p(&img);
            p.setRenderHint(QPainter::Antialiasing);
            const QRectF box(cell.x + 1.5, top + 0.5, cell.w - 3, 16);
            const bool close = cell.kind == 3;
            if (row == 0 && close)
                GlassBox(p, box, 3, QColor(120, 40, 40, 150), QColor(232, 120, 110, 150), QColor(190, 60, 50, 170));
            else if (row == 1 && close)
                GlassBox(p, box, 3, QColor(120, 30, 25), QColor(246, 130, 115), QColor(212, 55, 40));
            else if (row == 2 && close)
                GlassBox(p, box, 3, QColor(100, 20, 15), QColor(190, 60, 45), QColor(150, 30, 20));
            else if (row == 1)
                GlassBox(p, box, 3, QColor(255, 255, 255, 170), QColor(255, 255, 255, 120), QColor(200, 230, 255, 60));
            else if (row == 2)
                GlassBox(p, box, 3, QColor(20, 60, 100, 170), QColor(20, 60, 110, 110), QColor(40, 90, 140, 80));
            p.end();
            DrawCaptionGlyph(img, cell.kind, cell.x + cell.w / 2, top);
        }
    }
    return img;
}

// ---- "Button": four 13-pixel push-button looks, rounded caps on the key colour

QImage Button()
{
    QImage art = Argb(52, 21);
    QPainter p(&art);
    p.setRenderHint(QPainter::Antialiasing);
    struct Look {
        QColor border, top, bottom;
    };
    const Look looks[] = {{QColor(112, 150, 190), QColor(255, 255, 255), QColor(216, 232, 247)},
                          {QColor(64, 134, 206), QColor(246, 251, 255), QColor(190, 222, 250)},
                          {QColor(56, 112, 170), QColor(184, 212, 238), QColor(222, 238, 251)},
                          {QColor(170, 180, 190), QColor(246, 246, 246), QColor(226, 228, 230)}};
    for (int i = 0; i < 4; ++i) {
        const QRectF r(i * 13 + 0.5, 0.5, 12, 20);
        GlassBox(p, r, 3.5, looks[i].border, looks[i].top, looks[i].bottom);
        p.setPen(QPen(QColor(255, 255, 255, i == 2 ? 60 : 200), 1));
        p.drawLine(QPointF(i * 13 + 3, 1.5), QPointF(i * 13 + 10, 1.5));
    }
    p.end();
    QImage img = Keyed(art);
    for (int i = 0; i < 4; ++i) // the one-pixel middle matches the caps' inner columns
        for (int y = 0; y < 21; ++y)
            Px(img, i * 13 + 6, y, img.pixelColor(i * 13 + 5, y));
    return img;
}

// ---- "Menu": frame, column backgrounds, highlight, submenu arrow and separator

QImage Menu()
{
    QImage img = Rgb(50, 40);
    const QColor inner(248, 252, 255);
    const QColor iconTop(214, 233, 250), iconBottom(188, 216, 241);
    const QColor textTop = kGroupBack, textBottom(252, 253, 255);
    // Top part rows 0..7 and bottom part rows 8..17.
    for (int y = 0; y < 18; ++y) {
        const bool top = y < 8;
        const QColor icon = top ? iconTop : iconBottom, text = top ? textTop : textBottom;
        Fill(img, 3, 29, y, y + 1, icon);
        Fill(img, 29, 47, y, y + 1, text);
        Px(img, 0, y, kMenuDark);
        Px(img, 1, y, kMenuLight);
        Px(img, 2, y, inner);
        Px(img, 49, y, kMenuDark);
        Px(img, 48, y, kMenuLight);
        Px(img, 47, y, inner);
    }
    auto frameRow = [&](int y, const QColor& c) { Fill(img, 0, 50, y, y + 1, c); };
    frameRow(0, kMenuDark);
    frameRow(1, kMenuLight);
    frameRow(2, inner);
    frameRow(17, kMenuDark);
    frameRow(16, kMenuLight);
    frameRow(15, inner);
    for (int y : {2, 15}) {
        Px(img, 0, y, kMenuDark);
        Px(img, 1, y, kMenuLight);
        Px(img, 49, y, kMenuDark);
        Px(img, 48, y, kMenuLight);
    }
    for (int y : {1, 16}) {
        Px(img, 0, y, kMenuDark);
        Px(img, 49, y, kMenuDark);
    }
    CutCorner(img, 0, 0, 1, 1, kMenuDark);
    CutCorner(img, 49, 0, -1, 1, kMenuDark);
    CutCorner(img, 0, 17, 1, -1, kMenuDark);
    CutCorner(img, 49, 17, -1, -1, kMenuDark);
    Px(img, 2, 2, kMenuLight);
    Px(img, 47, 2, kMenuLight);
    Px(img, 2, 15, kMenuLight);
    Px(img, 47, 15, kMenuLight);

    // Highlight rows 18..37: a rounded blue bar, uniform from column 3 to 46.
    QImage bar = Argb(50, 20);
    {
        QPainter p(&bar);
        p.setRenderHint(QPainter::Antialiasing);
        GlassBox(p, QRectF(0.5, 0.5, 49, 19), 3, QColor(38, 104, 168), QColor(104, 170, 228), QColor(52, 124, 194));
        p.setPen(QPen(QColor(255, 255, 255, 90), 1));
        p.drawLine(QPointF(3, 1.5), QPointF(47, 1.5));
    }
    const QColor behind = Mix(textTop, textBottom, 0.5);
    const QImage flatBar = bar.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 50; ++x) {
            const QRgb s = flatBar.pixel(x, y);
            Px(img, x, 18 + y, Mix(behind, QColor(qRed(s), qGreen(s), qBlue(s)), qAlpha(s) / 255.0));
        }
    for (int y = 18; y < 38; ++y) {
        const QColor c = img.pixelColor(10, y);
        for (int x = 3; x < 47; ++x)
            Px(img, x, y, c);
    }
    Fill(img, 14, 44, 18, 38, kKey);
    Pattern(img, 30, 18, {"#", "##", "###", "####", "###", "##", "#"}, kGlyph);
    // Separator lines rows 38 and 39: an etched line.
    Fill(img, 0, 50, 38, 39, kEtchLine);
    Fill(img, 0, 50, 39, 40, QColor(255, 255, 255));
    return img;
}

// ---- "ToolBtn": four 39 x 39 looks with flat middles

QImage ToolBtn()
{
    QImage img = Argb(78, 78);
    struct Look {
        int x, y;
        QColor border, gloss, middle, bottom, light;
    };
    const Look looks[] = {
        {0, 0, QColor(118, 172, 220), QColor(250, 253, 255), QColor(226, 240, 252), QColor(206, 228, 248),
         QColor(255, 255, 255, 220)},
        {39, 0, QColor(84, 140, 198), QColor(196, 222, 244), QColor(208, 230, 249), QColor(222, 238, 252),
         QColor(160, 196, 228, 200)},
        {0, 39, QColor(76, 142, 208), QColor(244, 250, 255), QColor(212, 234, 252), QColor(186, 218, 248),
         QColor(255, 255, 255, 230)},
        {39, 39, QColor(56, 116, 182), QColor(170, 204, 236), QColor(186, 216, 244), QColor(204, 228, 250),
         QColor(140, 180, 220, 200)},
    };
    for (const Look& look : looks) {
        QImage cell = Argb(39, 39);
        QPainter p(&cell);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient g(0, 0, 0, 39);
        g.setColorAt(0, look.gloss);
        g.setColorAt(6.0 / 39, look.middle);
        g.setColorAt(29.0 / 39, look.middle);
        g.setColorAt(1, look.bottom);
        p.setPen(QPen(look.border, 1));
        p.setBrush(g);
        p.drawPath(RoundRect(QRectF(0.5, 0.5, 38, 38), 3.5));
        p.setPen(QPen(look.light, 1));
        p.setBrush(Qt::NoBrush);
        p.drawPath(RoundRect(QRectF(1.5, 1.5, 36, 36), 2.5));
        p.end();
        // Flat middles: rows 6..28 repeat row 6 and columns 7..31 repeat column 7, as the cuts stretch them.
        for (int y = 7; y < 29; ++y)
            for (int x = 0; x < 39; ++x)
                cell.setPixel(x, y, cell.pixel(x, 6));
        for (int y = 0; y < 39; ++y)
            for (int x = 8; x < 32; ++x)
                cell.setPixel(x, y, cell.pixel(7, y));
        QPainter out(&img);
        out.setCompositionMode(QPainter::CompositionMode_Source);
        out.drawImage(look.x, look.y, cell);
    }
    return img;
}

// ---- "ScrollBar": arrow buttons and thumbs, and the two tracks

QImage ScrollBar()
{
    QImage img = Rgb(96, 48);
    Fill(img, 0, 96, 0, 48, kTrack);
    struct State {
        QColor border, top, bottom, glyph;
    };
    const State states[] = {{QColor(184, 204, 224), QColor(250, 252, 255), QColor(224, 235, 246), QColor(84, 104, 128)},
                            {QColor(104, 164, 220), QColor(244, 250, 255), QColor(200, 226, 250), QColor(36, 80, 132)},
                            {QColor(76, 134, 196), QColor(182, 212, 240), QColor(206, 228, 248), QColor(20, 56, 104)}};
    auto cellArt = [&](int x0, int y0, const QRectF& r, const State& s, bool horizontalShade) {
        QImage cell = Argb(16, 16);
        QPainter p(&cell);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(s.border, 1));
        if (horizontalShade) {
            QLinearGradient g(r.left(), 0, r.right(), 0);
            g.setColorAt(0, s.top);
            g.setColorAt(1, s.bottom);
            p.setBrush(g);
        } else {
            p.setBrush(Vertical(r.top(), r.bottom(), s.top, s.bottom));
        }
        p.drawPath(RoundRect(r, 3));
        p.end();
        const QImage a = cell.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                const QRgb c = a.pixel(x, y);
                Px(img, x0 + x, y0 + y, Mix(kTrack, QColor(qRed(c), qGreen(c), qBlue(c)), qAlpha(c) / 255.0));
            }
    };
    const std::vector<const char*> left = {"   #", "  ##", " ###", "####", " ###", "  ##", "   #"};
    const std::vector<const char*> right = {"#", "##", "###", "####", "###", "##", "#"};
    const std::vector<const char*> up = {"   #", "  ###", " #####", "#######"};
    const std::vector<const char*> down = {"#######", " #####", "  ###", "   #"};
    for (int s = 0; s < 3; ++s) {
        const State& st = states[s];
        // Horizontal arrows (Min left, Max right) and vertical arrows (Min up, Max down).
        cellArt(16 * s, 0, QRectF(0.5, 0.5, 15, 15), st, false);
        Pattern(img, 16 * s + 6, 4, left, st.glyph);
        cellArt(16 * s, 32, QRectF(0.5, 0.5, 15, 15), st, false);
        Pattern(img, 16 * s + 6, 36, right, st.glyph);
        cellArt(48 + 16 * s, 0, QRectF(0.5, 0.5, 15, 15), st, true);
        Pattern(img, 48 + 16 * s + 4, 6, up, st.glyph);
        cellArt(48 + 16 * s, 32, QRectF(0.5, 0.5, 15, 15), st, true);
        Pattern(img, 48 + 16 * s + 4, 38, down, st.glyph);
        // Thumbs: horizontal ones shaded top to bottom, vertical ones left to right.
        cellArt(16 * s, 16, QRectF(0.5, 1.5, 15, 13), st, false);
        cellArt(48 + 16 * s, 16, QRectF(1.5, 0.5, 13, 15), st, true);
        // The stretched middles repeat their neighbours: columns s+3.. and rows 19.. are uniform.
        for (int y = 16; y < 32; ++y)
            for (int x = 16 * s + 4; x < 16 * s + 13; ++x)
                Px(img, x, y, img.pixelColor(16 * s + 3, y));
        for (int y = 20; y < 29; ++y)
            for (int x = 48 + 16 * s; x < 64 + 16 * s; ++x)
                Px(img, x, y, img.pixelColor(x, 19));
    }
    return img;
}

QImage TrackV() // 16 x 1, stretched down a vertical bar
{
    QImage img = Rgb(16, 1);
    Fill(img, 0, 16, 0, 1, kTrack);
    Px(img, 0, 0, QColor(220, 230, 240));
    Px(img, 15, 0, QColor(220, 230, 240));
    return img;
}

QImage TrackH() // 1 x 16, stretched along a horizontal bar
{
    QImage img = Rgb(1, 16);
    Fill(img, 0, 1, 0, 16, kTrack);
    Px(img, 0, 0, QColor(220, 230, 240));
    Px(img, 0, 15, QColor(220, 230, 240));
    return img;
}

// ---- "CheckRadiobtn": radio (rows 0..14) and check box (rows 15..29); checked, hot, unchecked, hot

QImage CheckRadio()
{
    QImage img = Argb(60, 30);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    for (int col = 0; col < 4; ++col) {
        const bool checked = col < 2, hot = col % 2 == 1;
        const QColor border = hot ? QColor(60, 132, 212) : QColor(112, 150, 190);
        const QColor top = hot ? QColor(222, 240, 255) : QColor(232, 240, 248);
        const QColor bottom(255, 255, 255);
        const double x = col * 15;
        // Radio.
        p.setPen(QPen(border, 1));
        p.setBrush(Vertical(1, 14, top, bottom));
        p.drawEllipse(QRectF(x + 1.5, 1.5, 12, 12));
        if (checked) {
            p.setPen(Qt::NoPen);
            p.setBrush(Vertical(5, 10, QColor(92, 166, 236), QColor(24, 84, 160)));
            p.drawEllipse(QRectF(x + 4.5, 4.5, 6, 6));
        }
        // Check box.
        p.setPen(QPen(border, 1));
        p.setBrush(Vertical(16, 29, top, bottom));
        p.drawPath(RoundRect(QRectF(x + 1.5, 16.5, 12, 12), 2));
        if (checked) {
            QPen pen(QColor(28, 76, 140), 1.9);
            pen.setCapStyle(Qt::RoundCap);
            pen.setJoinStyle(Qt::RoundJoin);
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            QPainterPath tick;
            tick.moveTo(x + 4.5, 22.5);
            tick.lineTo(x + 6.8, 25);
            tick.lineTo(x + 11, 19.5);
            p.drawPath(tick);
        }
    }
    return img;
}

// ---- "Statusbar": left edge, stretched background, panel separator

QImage Statusbar()
{
    QImage img = Rgb(9, 20);
    VGrad(img, 0, 9, 2, 20, QColor(238, 245, 251), QColor(212, 228, 243));
    Fill(img, 0, 9, 0, 1, kEtchLine);
    Fill(img, 0, 9, 1, 2, QColor(255, 255, 255));
    for (int y = 0; y < 20; ++y)
        Px(img, 0, y, kEtchLine);
    for (int y = 4; y < 17; ++y) {
        Px(img, 4, y, QColor(160, 186, 212));
        Px(img, 5, y, QColor(255, 255, 255));
    }
    return img;
}

// ---- "TabControl": strip background and header, hot tab, selected tab, separator

QImage TabControl()
{
    QImage img = Rgb(14, 24);
    const QColor strip0(242, 247, 252), strip1(210, 227, 244);
    VGrad(img, 0, 14, 0, 23, strip0, strip1);
    Fill(img, 0, 14, 23, 24, kPageFrame);
    // Hot tab, columns 4..7.
    VGrad(img, 5, 7, 1, 23, QColor(252, 254, 255), QColor(214, 234, 252));
    Fill(img, 5, 7, 0, 1, QColor(112, 164, 214));
    for (int y = 1; y < 24; ++y) {
        Px(img, 4, y, QColor(112, 164, 214));
        Px(img, 7, y, QColor(112, 164, 214));
    }
    // Selected tab, columns 8..11: open at the bottom, a green band on top.
    VGrad(img, 9, 11, 3, 24, QColor(255, 255, 255), kClient);
    Fill(img, 9, 11, 0, 1, QColor(58, 142, 62));
    Fill(img, 9, 11, 1, 2, QColor(104, 190, 92));
    Fill(img, 9, 11, 2, 3, QColor(160, 220, 140));
    for (int y = 1; y < 24; ++y) {
        Px(img, 8, y, kPageFrame);
        Px(img, 11, y, kPageFrame);
    }
    Px(img, 8, 1, QColor(58, 142, 62));
    Px(img, 11, 1, QColor(58, 142, 62));
    // Separator, column 12.
    for (int y = 5; y < 20; ++y)
        Px(img, 12, y, QColor(168, 194, 220));
    return img;
}

// ---- "Edit": the normal frame inside a one-pixel key margin, the hot look with an outer glow ring

QImage Edit()
{
    QImage img = Argb(64, 22);
    const QColor frame(140, 172, 204), glow(196, 224, 250), ring(82, 148, 214);
    for (int y = 0; y < 22; ++y)
        for (int x = 0; x < 64; ++x)
            img.setPixel(x, y, qRgba(255, 255, 255, 0)); // the key pixels are white
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(frame, 1));
    p.setBrush(Qt::white);
    p.drawPath(RoundRect(QRectF(1.5, 1.5, 29, 19), 2));
    p.setPen(QPen(glow, 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(RoundRect(QRectF(32.5, 0.5, 31, 21), 3));
    p.setPen(QPen(ring, 1));
    p.setBrush(Qt::white);
    p.drawPath(RoundRect(QRectF(33.5, 1.5, 29, 19), 2));
    p.end();
    QImage out = img.convertToFormat(QImage::Format_ARGB32);
    // The pixels the edits read as colours are exact.
    for (int y = 3; y < 19; ++y) {
        out.setPixel(1, y, frame.rgb());
        out.setPixel(30, y, frame.rgb());
        out.setPixel(32, y, qRgba(glow.red(), glow.green(), glow.blue(), 255));
        out.setPixel(63, y, qRgba(glow.red(), glow.green(), glow.blue(), 255));
        out.setPixel(33, y, ring.rgb());
        out.setPixel(62, y, ring.rgb());
    }
    out.setPixel(0, 0, qRgba(255, 255, 255, 0));
    return out;
}

// ---- "Combobox": the drop button, hot (left half) and pressed (right half)

QImage Combobox()
{
    QImage img = Rgb(40, 18);
    VGrad(img, 0, 20, 0, 18, QColor(244, 250, 255), QColor(200, 226, 250));
    VGrad(img, 20, 40, 0, 18, QColor(182, 212, 240), QColor(212, 232, 250));
    for (int half = 0; half < 2; ++half) {
        const QColor border = half ? QColor(76, 134, 196) : QColor(104, 164, 220);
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
    QImage img = Argb(57, 44);
    struct Look {
        QColor border, top, bottom;
    };
    // [cell][open]
    const Look looks[3][2] = {
        {{QColor(150, 184, 214), QColor(248, 251, 255), QColor(214, 231, 247)},
         {QColor(96, 148, 200), QColor(222, 238, 253), QColor(172, 208, 242)}},
        {{QColor(84, 138, 196), QColor(188, 214, 240), QColor(212, 232, 250)},
         {QColor(70, 122, 184), QColor(160, 198, 236), QColor(190, 218, 246)}},
        {{QColor(104, 164, 220), QColor(252, 254, 255), QColor(198, 226, 252)},
         {QColor(84, 146, 210), QColor(236, 246, 255), QColor(160, 204, 246)}},
    };
    for (int cell = 0; cell < 3; ++cell)
        for (int open = 0; open < 2; ++open) {
            const Look& look = looks[cell][open];
            const int x0 = cell * 19, y0 = open * 22;
            {
                QPainter p(&img);
                p.setRenderHint(QPainter::Antialiasing);
                GlassBox(p, QRectF(x0 + 0.5, y0 + 0.5, 18, 21), 3, look.border, look.top, look.bottom);
            }
            // The middle (column 3) and the right end's body (from column 4) are one look.
            for (int y = y0; y < y0 + 22; ++y)
                for (int x = x0 + 4; x < x0 + 15; ++x)
                    img.setPixel(x, y, img.pixel(x0 + 3, y));
            // A chevron: down for a closed page, up for the open one.
            const std::vector<const char*> downMark = {"#     #", "##   ##", " ## ##", "  ###", "   #"};
            const std::vector<const char*> upMark = {"   #", "  ###", " ## ##", "##   ##", "#     #"};
            Pattern(img, x0 + 7, y0 + 8, open ? upMark : downMark, QColor(60, 100, 150));
        }
    return img;
}

// ---- "trackbarDrag": a slider thumb pointing down

QImage TrackbarDrag()
{
    QImage img = Argb(10, 19);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.moveTo(1, 2.5);
    path.quadTo(1, 0.5, 3, 0.5);
    path.lineTo(7, 0.5);
    path.quadTo(9, 0.5, 9, 2.5);
    path.lineTo(9, 13);
    path.lineTo(5, 18);
    path.lineTo(1, 13);
    path.closeSubpath();
    p.setPen(QPen(QColor(76, 134, 196), 1));
    QLinearGradient g(1, 0, 9, 0);
    g.setColorAt(0, QColor(250, 253, 255));
    g.setColorAt(1, QColor(190, 218, 244));
    p.setBrush(g);
    p.drawPath(path);
    return img;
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
    QImage img = Argb(16, 16);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    GlassBox(p, QRectF(0.5, 0.5, 15, 15), 3, QColor(30, 80, 130), QColor(110, 176, 232), QColor(40, 108, 176));
    QPainterPath feather;
    feather.moveTo(4, 12);
    feather.cubicTo(5, 6, 8, 3, 13, 2.5);
    feather.cubicTo(12.5, 7, 9.5, 10.5, 4.5, 11.5);
    feather.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 235));
    p.drawPath(feather);
    p.setPen(QPen(QColor(40, 100, 160), 1));
    p.drawLine(QPointF(3, 13.5), QPointF(11, 5));
    return img;
}

// ---- "floader": 4,556 16-bit mono samples at 22,050 Hz, a soft two-note chime

QByteArray Chime()
{
    const int rate = 22050, samples = 4556;
    QByteArray wav;
    auto u32 = [&wav](quint32 v) {
        for (int i = 0; i < 4; ++i)
            wav.append(char((v >> (8 * i)) & 0xFF));
    };
    auto u16 = [&wav](quint16 v) {
        wav.append(char(v & 0xFF));
        wav.append(char(v >> 8));
    };
    wav.append("RIFF");
    u32(36 + samples * 2);
    wav.append("WAVEfmt ");
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    wav.append("data");
    u32(samples * 2);
    const double pi = 3.14159265358979323846;
    for (int i = 0; i < samples; ++i) {
        const double t = double(i) / rate;
        auto note = [&](double start, double freq) {
            if (t < start)
                return 0.0;
            const double u = t - start;
            const double attack = std::min(1.0, u / 0.004);
            return attack * std::exp(-u * 22.0) * (std::sin(2 * pi * freq * u) + 0.25 * std::sin(4 * pi * freq * u));
        };
        double v = 0.42 * note(0.0, 1046.5) + 0.36 * note(0.055, 1568.0);
        v *= std::min(1.0, double(samples - 1 - i) / 200.0); // fade to silence at the end
        u16(quint16(qint16(std::lround(std::clamp(v, -1.0, 1.0) * 32767.0 * 0.8))));
    }
    return wav;
}

// Draws a source rectangle of an image into a destination rectangle, scaled by nearest neighbour; Key, when
// valid, is left out.
void Part(QPainter& p, const QImage& image, const QRect& src, const QRect& dest, const QColor& key = QColor())
{
    QImage piece = image.copy(src).convertToFormat(QImage::Format_ARGB32);
    if (key.isValid())
        for (int y = 0; y < piece.height(); ++y)
            for (int x = 0; x < piece.width(); ++x)
                if ((piece.pixel(x, y) & 0xFFFFFF) == (key.rgb() & 0xFFFFFF))
                    piece.setPixel(x, y, 0);
    p.drawImage(dest, piece);
}

// A window put together from the cuts the controls make, to see the skin as a whole.
QImage Mock(const QDir& folder)
{
    auto load = [&](const char* name) { return QImage(folder.filePath(name)).convertToFormat(QImage::Format_ARGB32); };
    const QImage form = load("SkinForm.bmp"), sys = load("SystemButton.png"), button = load("Button.bmp"),
                 menu = load("Menu.png"), tool = load("ToolBtn.png"), scroll = load("ScrollBar.png"),
                 check = load("CheckRadiobtn.png"), status = load("Statusbar.bmp"), tab = load("TabControl.png"),
                 edit = load("Edit.png"), combo = load("Combobox.png"), outlook = load("OutLookbar.png"),
                 arrow = load("Arrow.bmp"), trackV = load("ScrollBarBgV.bmp"), icon = load("MAINICON.ico");
    const int W = 420, H = 300;
    QImage win(W + 20, H + 20, QImage::Format_ARGB32);
    win.fill(QColor(60, 60, 60));
    QPainter p(&win);
    p.translate(10, 10);
    QFont font("Tahoma");
    font.setPixelSize(12);
    p.setFont(font);
    // Client background: 18 rows of gradient, then the client fill.
    const QColor top = form.pixelColor(3, 33), client = form.pixelColor(2, 48);
    for (int y = 0; y < 18; ++y)
        p.fillRect(2, 31 + y, W - 4, 1, QColor::fromRgbF(top.redF() + (client.redF() - top.redF()) * y / 17,
                                                          top.greenF() + (client.greenF() - top.greenF()) * y / 17,
                                                          top.blueF() + (client.blueF() - top.blueF()) * y / 17));
    Part(p, form, QRect(2, 48, 3, 1), QRect(2, 49, W - 4, H - 33 - 49));
    // Title, system buttons, side bars, tall bottom bar with the grip.
    Part(p, form, QRect(0, 0, 8, 31), QRect(0, 0, 8, 31));
    Part(p, form, QRect(8, 0, 2, 31), QRect(8, 0, W - 16, 31));
    Part(p, form, QRect(11, 0, 8, 31), QRect(W - 8, 0, 8, 31));
    p.drawImage(QRect(7, 7, 16, 16), icon);
    p.setPen(Qt::black);
    QFont bold = font;
    bold.setBold(true);
    p.setFont(bold);
    p.drawText(QRect(28, 1, 200, 29), Qt::AlignVCenter, "Quillmate 销售助手");
    p.setPen(Qt::white);
    p.drawText(QRect(28, 0, 200, 29), Qt::AlignVCenter, "Quillmate 销售助手");
    p.setFont(font);
    const int closeX = W - 42 - 6;
    Part(p, sys, QRect(77, 0, 42, 18), QRect(closeX, 0, 42, 18));
    Part(p, sys, QRect(51, 18, 26, 18), QRect(closeX - 26, 0, 26, 18));
    Part(p, sys, QRect(0, 0, 25, 18), QRect(closeX - 51, 0, 25, 18));
    Part(p, form, QRect(0, 10, 2, 1), QRect(0, 31, 2, H - 31 - 33));
    Part(p, form, QRect(17, 10, 2, 1), QRect(W - 2, 31, 2, H - 31 - 33));
    const int by = H - 33;
    Part(p, form, QRect(0, 57, 2, 1), QRect(0, by, 2, 27));
    Part(p, form, QRect(17, 10, 2, 1), QRect(W - 2, by, 2, 27));
    Part(p, form, QRect(3, 56, 1, 3), QRect(2, by, W - 4, 3));
    const QColor b0 = form.pixelColor(3, 58), b1 = form.pixelColor(3, 60);
    for (int y = 0; y < 24; ++y)
        p.fillRect(2, by + 3 + y, W - 4, 1, QColor::fromRgbF(b0.redF() + (b1.redF() - b0.redF()) * y / 23,
                                                              b0.greenF() + (b1.greenF() - b0.greenF()) * y / 23,
                                                              b0.blueF() + (b1.blueF() - b0.blueF()) * y / 23));
    Part(p, form, QRect(0, 59, 8, 6), QRect(0, H - 6, 8, 6));
    Part(p, form, QRect(8, 59, 2, 6), QRect(8, H - 6, W - 17, 6));
    Part(p, form, QRect(10, 59, 9, 6), QRect(W - 9, H - 6, 9, 6));
    Part(p, form, QRect(9, 41, 8, 8), QRect(W - 12, by + 21, 8, 8), form.pixelColor(0, 0));
    // Dialog buttons on the bottom bar: normal and hot.
    for (int i = 0; i < 2; ++i) {
        const int s = i * 13, x0 = W - 170 + i * 80;
        const QRect r(x0, by + 6, 70, 21);
        Part(p, button, QRect(s, 0, 6, 21), QRect(r.left(), r.top(), 6, 21), QColor(255, 0, 255));
        Part(p, button, QRect(s + 6, 0, 1, 21), QRect(r.left() + 6, r.top(), r.width() - 12, 21));
        Part(p, button, QRect(s + 7, 0, 6, 21), QRect(r.right() - 5, r.top(), 6, 21), QColor(255, 0, 255));
        p.setPen(Qt::black);
        p.drawText(r, Qt::AlignCenter, i ? "取消" : "确定");
    }
    // Tool bar: a hot and a pressed button, then its bottom line.
    auto threeSlice = [&](int sx, const QRect& r) {
        Part(p, tool, QRect(sx, 0, 7, 39), QRect(r.left(), r.top(), 7, r.height()));
        Part(p, tool, QRect(sx + 7, 0, 10, 39), QRect(r.left() + 7, r.top(), r.width() - 14, r.height()));
        Part(p, tool, QRect(sx + 32, 0, 7, 39), QRect(r.right() - 6, r.top(), 7, r.height()));
    };
    threeSlice(0, QRect(4, 33, 50, 30));
    threeSlice(39, QRect(54, 33, 50, 30));
    p.setPen(Qt::black);
    p.drawText(QRect(4, 33, 50, 30), Qt::AlignCenter, "新建");
    p.drawText(QRect(54, 33, 50, 30), Qt::AlignCenter, "发送");
    p.drawText(QRect(104, 33, 50, 30), Qt::AlignCenter, "删除");
    Part(p, menu, QRect(0, 38, 6, 2), QRect(2, 63, 6, 2));
    Part(p, menu, QRect(6, 38, 3, 2), QRect(8, 63, W - 10, 2));
    // Outlook bar titles down the left.
    for (int i = 0; i < 3; ++i) {
        const int cell = i == 1 ? 38 : (i == 2 ? 19 : 0), row = i == 0 ? 22 : 0;
        const QRect r(4, 70 + i * 24, 110, 22);
        Part(p, outlook, QRect(cell, row, 4, 22), QRect(r.left() + 1, r.top(), 4, 22));
        Part(p, outlook, QRect(cell + 3, row, 1, 22), QRect(r.left() + 5, r.top(), r.width() - 21, 22));
        Part(p, outlook, QRect(cell + 4, row, 15, 22), QRect(r.right() - 15, r.top(), 15, 22));
        p.drawText(r, Qt::AlignCenter, i == 0 ? "客户资料" : (i == 1 ? "邮件管理" : "工作日志"));
    }
    // Check boxes and radios.
    for (int i = 0; i < 4; ++i) {
        p.drawImage(QRect(124, 72 + i * 18, 15, 15), check.copy(i * 15, 15, 15, 15));
        p.drawImage(QRect(204, 72 + i * 18, 15, 15), check.copy(i * 15, 0, 15, 15));
        p.drawText(142, 84 + i * 18, i < 2 ? "已选" : "未选");
        p.drawText(222, 84 + i * 18, i % 2 ? "悬停" : "普通");
    }
    // Tab strip.
    const QRect strip(124, 150, 200, 24);
    Part(p, tab, QRect(0, 0, 2, 24), strip);
    Part(p, tab, QRect(8, 0, 2, 24), QRect(124, 150, 2, 24));
    Part(p, tab, QRect(10, 0, 1, 24), QRect(126, 150, 56, 24));
    Part(p, tab, QRect(10, 0, 2, 24), QRect(182, 150, 2, 24));
    Part(p, tab, QRect(4, 0, 2, 24), QRect(184, 150, 2, 24));
    Part(p, tab, QRect(5, 0, 1, 24), QRect(186, 150, 54, 24));
    Part(p, tab, QRect(6, 0, 2, 24), QRect(240, 150, 2, 24));
    Part(p, tab, QRect(12, 0, 2, 24), QRect(298, 150, 2, 24));
    p.drawText(QRect(124, 150, 60, 24), Qt::AlignCenter, "基本信息");
    p.drawText(QRect(184, 150, 58, 24), Qt::AlignCenter, "更多信息");
    p.drawText(QRect(242, 150, 58, 24), Qt::AlignCenter, "附件");
    p.setPen(tab.pixelColor(2, 23));
    p.drawRect(124, 150, 199, 70);
    // Edits: normal and hot frames read from their pixels, and a combo drop button.
    for (int i = 0; i < 2; ++i) {
        const QRect r(134, 180 + i * 24, 120, 20);
        p.fillRect(r, Qt::white);
        p.setPen(edit.pixelColor(i ? 32 : 1, 4));
        p.drawRect(r.adjusted(0, 0, -1, -1));
        p.setPen(i ? edit.pixelColor(33, 4) : QColor(Qt::white));
        p.drawRect(r.adjusted(1, 1, -2, -2));
        p.setPen(Qt::black);
        p.drawText(r.adjusted(4, 0, 0, 0), Qt::AlignVCenter, i ? "zhang@example.com" : "张三");
    }
    Part(p, combo, QRect(0, 0, 20, 18), QRect(236, 205, 17, 18));
    Part(p, arrow, QRect(0, 4, 7, 4), QRect(241, 212, 7, 4), arrow.pixelColor(0, 7));
    // A vertical scroll bar.
    Part(p, trackV, QRect(0, 0, 16, 1), QRect(W - 20, 70, 16, 150));
    Part(p, scroll, QRect(48, 0, 16, 16), QRect(W - 20, 70, 16, 16));
    Part(p, scroll, QRect(80, 32, 16, 16), QRect(W - 20, 204, 16, 16));
    Part(p, scroll, QRect(64, 16, 16, 3), QRect(W - 20, 110, 16, 3));
    Part(p, scroll, QRect(64, 19, 16, 1), QRect(W - 20, 113, 16, 34));
    Part(p, scroll, QRect(64, 29, 16, 3), QRect(W - 20, 147, 16, 3));
    // A pop-up menu with a hot item, a separator and a submenu arrow.
    const QRect pop(300, 40, 110, 106);
    QImage popup(pop.size(), QImage::Format_ARGB32);
    popup.fill(Qt::white);
    {
        QPainter m(&popup);
        m.setFont(font);
        const int w = pop.width(), h = pop.height();
        Part(m, menu, QRect(0, 0, 8, 8), QRect(0, 0, 8, 8));
        Part(m, menu, QRect(8, 0, 21, 8), QRect(8, 0, 21, 8));
        Part(m, menu, QRect(29, 0, 13, 8), QRect(29, 0, w - 37, 8));
        Part(m, menu, QRect(42, 0, 8, 8), QRect(w - 8, 0, 8, 8));
        Part(m, menu, QRect(0, 6, 3, 3), QRect(0, 8, 3, h - 18));
        Part(m, menu, QRect(47, 6, 3, 3), QRect(w - 3, 8, 3, h - 18));
        Part(m, menu, QRect(0, 8, 8, 10), QRect(0, h - 10, 8, 10));
        Part(m, menu, QRect(8, 8, 21, 10), QRect(8, h - 10, 21, 10));
        Part(m, menu, QRect(29, 8, 13, 10), QRect(29, h - 10, w - 37, 10));
        Part(m, menu, QRect(42, 8, 8, 10), QRect(w - 8, h - 10, 8, 10));
        auto column = [&](int x0, int x1, const QColor& a, const QColor& b) {
            for (int y = 8; y < h - 10; ++y)
                m.fillRect(x0, y, x1 - x0, 1, QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * (y - 8) / (h - 19),
                                                               a.greenF() + (b.greenF() - a.greenF()) * (y - 8) / (h - 19),
                                                               a.blueF() + (b.blueF() - a.blueF()) * (y - 8) / (h - 19)));
        };
        column(3, 29, menu.pixelColor(4, 7), menu.pixelColor(5, 9));
        column(29, w - 3, menu.pixelColor(29, 7), menu.pixelColor(29, 9));
        const char* items[] = {"回复邮件", "转发", "-", "移动到", "删除"};
        int y = 3;
        for (int i = 0; i < 5; ++i) {
            if (items[i][0] == '-') {
                Part(m, menu, QRect(0, 38, 6, 2), QRect(32, y + 1, 6, 2));
                Part(m, menu, QRect(6, 38, 3, 2), QRect(38, y + 1, w - 1 - 4 - 38, 2));
                y += 4;
                continue;
            }
            const QRect item(1, y, w - 2, 20);
            if (i == 1) {
                Part(m, menu, QRect(0, 18, 6, 20), QRect(3, y, 7, 20));
                Part(m, menu, QRect(3, 18, 11, 20), QRect(10, y, item.right() + 1 - 8 - 10, 20));
                Part(m, menu, QRect(44, 18, 6, 20), QRect(item.right() + 1 - 8, y, 6, 20));
            }
            m.setPen(i == 1 ? Qt::white : Qt::black);
            m.drawText(QRect(33, y, w - 33, 20), Qt::AlignVCenter, QString::fromUtf8(items[i]));
            if (i == 3)
                Part(m, menu, QRect(30, 18, 4, 7), QRect(item.right() + 1 - 10, y + 6, 4, 7), QColor(255, 0, 255));
            y += 20;
        }
    }
    QRegion region(QPolygon({QPoint(0, 3), QPoint(3, 0), QPoint(pop.width() - 3, 0), QPoint(pop.width(), 3),
                             QPoint(pop.width(), pop.height() - 4), QPoint(pop.width() - 4, pop.height()),
                             QPoint(4, pop.height()), QPoint(0, pop.height() - 4)}),
                   Qt::OddEvenFill);
    p.setClipRegion(region.translated(pop.topLeft()));
    p.drawImage(pop.topLeft(), popup);
    p.setClipping(false);
    // Status bar along the bottom of the client area, with one panel separator.
    Part(p, status, QRect(0, 0, 2, 20), QRect(2, by - 20, 2, 20));
    Part(p, status, QRect(2, 0, 2, 20), QRect(4, by - 20, W - 6, 20));
    Part(p, status, QRect(4, 0, 2, 20), QRect(200, by - 20, 2, 20));
    p.setPen(Qt::black);
    p.drawText(QRect(8, by - 20, 180, 20), Qt::AlignVCenter, "就绪");
    p.end();
    // The window region of the form.
    QImage shaped(win.size(), QImage::Format_ARGB32);
    shaped.fill(QColor(60, 60, 60));
    QPainter s(&shaped);
    s.setClipRegion(QRegion(QPolygon({QPoint(0, 3), QPoint(3, 0), QPoint(W - 3, 0), QPoint(W, 3), QPoint(W, H - 4),
                                      QPoint(W - 4, H), QPoint(4, H), QPoint(0, H - 4)}),
                            Qt::OddEvenFill)
                        .translated(10, 10));
    s.drawImage(0, 0, win);
    return shaped;
}

// A sheet of every image enlarged on a checkerboard, for looking at the art.
QImage Sheet(const QDir& folder)
{
    const int zoom = 6;
    const QStringList names = {"SkinForm.bmp", "SystemButton.png", "Button.bmp", "Menu.png", "ToolBtn.png",
                               "ScrollBar.png", "CheckRadiobtn.png", "Statusbar.bmp", "TabControl.png", "Edit.png",
                               "Combobox.png", "OutLookbar.png", "trackbarDrag.png", "Arrow.bmp", "ScrollBarBgV.bmp",
                               "ScrollBarBgH.bmp", "MAINICON.ico"};
    QImage sheet(1500, 1350, QImage::Format_RGB32);
    sheet.fill(QColor(90, 90, 90));
    QPainter p(&sheet);
    int x = 10, y = 10, rowHeight = 0;
    for (const QString& name : names) {
        const QImage image(folder.filePath(name));
        const QSize size = image.size() * zoom;
        if (x + size.width() > sheet.width() - 10) {
            x = 10;
            y += rowHeight + 30;
            rowHeight = 0;
        }
        for (int cy = 0; cy < size.height(); cy += 6)
            for (int cx = 0; cx < size.width(); cx += 6)
                p.fillRect(x + cx, y + cy, 6, 6, ((cx + cy) / 6) % 2 ? QColor(200, 200, 200) : QColor(240, 240, 240));
        p.drawImage(QRect(QPoint(x, y), size), image);
        p.setPen(Qt::white);
        p.drawText(x, y + size.height() + 14, name);
        x += size.width() + 20;
        rowHeight = std::max(rowHeight, size.height());
    }
    return sheet;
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
    ok &= SmallIcon().convertToFormat(QImage::Format_ARGB32).save(out.filePath("MAINICON.ico"), "ICO");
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
