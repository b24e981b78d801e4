// Draws the pictures of the mail windows:
//   KvMailArt <resources folder> [--sheet <sheet.png>]
// into <resources>/IconRes/MailInfo/ (the compose window's tool bar: SendMail.Png, SaveMailCg.png, Attach.png; the
// send dialog's animated SendMailData.gif), <resources>/program/ (the compose window's icon vorazu.ico) and
// <resources>/mail/ (the forms' own pictures: the receive dialog's GetMails.png and the format bar's glyph strip
// FormatBar.png, 26 cells of 16 x 16). Every pixel is computed in integers, and the GIF and icon files are laid out
// here byte by byte, so the files come out the same on every machine.
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

#include "KvSkinArtDraw.h"

using namespace skinart;

namespace {

constexpr Colour kInk{52, 78, 108};       // glyph ink
constexpr Colour kPaper{255, 255, 255};
constexpr Colour kEnvelope{250, 246, 232};
constexpr Colour kEnvelopeLine{150, 120, 60};
constexpr Colour kBlue{40, 108, 176};
constexpr Colour kGreen{46, 150, 70};
constexpr Colour kRed{200, 50, 40};

QImage Clear(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(0);
    return image;
}

// Pixel glyphs: one row per string, '#' in the colour given, other letters from the table.
void Pattern(QImage& image, int x0, int y0, const std::vector<const char*>& rows, const Colour& c,
             const std::map<char, Colour>& more = {})
{
    for (int y = 0; y < int(rows.size()); ++y)
        for (int x = 0; rows[std::size_t(y)][x]; ++x) {
            const char p = rows[std::size_t(y)][x];
            if (p == '#')
                Put(image, x0 + x, y0 + y, c);
            else if (more.count(p))
                Put(image, x0 + x, y0 + y, more.at(p));
        }
}

// An envelope in a box (units): paper, outline and the flap's two lines.
void Envelope(Art& art, int left, int top, int right, int bottom)
{
    art.Fill(RoundRect(left, top, right, bottom, 1_px), kEnvelopeLine);
    art.Fill(RoundRect(left + 1_px, top + 1_px, right - 1_px, bottom - 1_px, 0), kEnvelope);
    const int mid = (left + right) / 2, flap = top + (bottom - top) * 11 / 20;
    art.Fill(Line({left + 1_px, top + 1_px}, {mid, flap}, 0.6_px), kEnvelopeLine);
    art.Fill(Line({right - 1_px, top + 1_px}, {mid, flap}, 0.6_px), kEnvelopeLine);
}

// A filled arrow pointing right (or down) with its tip at (x, y), in units.
void ArrowRight(Art& art, int x, int y, int size, const Colour& c)
{
    art.Fill(Polygon({{x - size, y - size}, {x, y}, {x - size, y + size}}), c);
    art.Fill(RoundRect(x - 2 * size, y - size / 3, x - size + 1_px, y + size / 3, 0), c);
}

void ArrowDown(Art& art, int x, int y, int size, const Colour& c)
{
    art.Fill(Polygon({{x - size, y - size}, {x, y}, {x + size, y - size}}), c);
    art.Fill(RoundRect(x - size / 3, y - 2 * size, x + size / 3, y - size + 1_px, 0), c);
}

// ---- the compose window's tool bar: 24 x 24

QImage SendMail()
{
    Art art(24, 24);
    Envelope(art, 1_px, 6_px, 19_px, 19_px);
    ArrowRight(art, 23_px, 16_px, 4_px, kGreen);
    return art.Image();
}

QImage SaveMailCg()
{
    Art art(24, 24);
    art.Fill(RoundRect(3_px, 2_px, 21_px, 22_px, 2_px), {30, 70, 120});
    art.Fill(RoundRect(4_px, 3_px, 20_px, 21_px, 1.5_px), {70, 126, 190});
    art.Fill(RoundRect(6.5_px, 3_px, 17.5_px, 10_px, 0), {236, 242, 250});
    art.Fill(RoundRect(14_px, 4_px, 16_px, 9_px, 0), {70, 126, 190});
    art.Fill(RoundRect(6_px, 13_px, 18_px, 21_px, 1_px), kPaper);
    for (int y : {15, 17, 19}) art.Fill(RoundRect(7.5_px, Units(y), 16.5_px, Units(y) + 0.8_px, 0), {150, 170, 190});
    return art.Image();
}

QImage Attach()
{
    Art art(24, 24);
    // A paper clip: three nested hairpins drawn as one path of round pen strokes.
    const std::vector<QPoint> path{{9_px, 15_px},  {9_px, 5_px},   {12_px, 2.5_px}, {15_px, 5_px},  {15_px, 18_px},
                                   {12_px, 21.5_px}, {8_px, 21.5_px}, {5.5_px, 18_px}, {5.5_px, 7_px}};
    for (std::size_t i = 1; i < path.size(); ++i) art.Fill(Line(path[i - 1], path[i], 1.1_px), {90, 100, 116});
    const std::vector<QPoint> inner{{12_px, 7_px}, {12_px, 16_px}};
    art.Fill(Line(inner[0], inner[1], 1.1_px), {90, 100, 116});
    art.Fill(Line({12_px, 16_px}, {11_px, 18_px}, 1.1_px), {90, 100, 116});
    art.Fill(Line({9_px, 15_px}, {10_px, 17.5_px}, 1.1_px), {90, 100, 116});
    return art.Image();
}

// ---- the receive dialog's picture: 32 x 32, an envelope with an arrow into the tray

QImage GetMails()
{
    Art art(32, 32);
    art.Fill(RoundRect(2_px, 22_px, 30_px, 30_px, 2_px), {60, 110, 160});
    art.Fill(RoundRect(3_px, 23_px, 29_px, 29_px, 1.5_px), {150, 196, 236});
    Envelope(art, 5_px, 9_px, 27_px, 24_px);
    ArrowDown(art, 16_px, 20_px, 5_px, kBlue);
    return art.Image();
}

// ---- the send dialog's animation: 32 x 32, an envelope flying out to the right, 8 frames

QImage SendFrame(int frame)
{
    Art art(32, 32);
    const int shift = Units(frame * 3) - 6_px;  // -6 .. 15 pixels
    for (int i = 0; i < 3; ++i) {
        const int y = Units(11 + 5 * i);
        const int tail = std::max(0, frame - i) * 2_px;
        if (tail > 0) art.Fill(RoundRect(6_px + shift - tail, y, 6_px + shift, y + 1_px, 0.5_px), {120, 170, 220, 200});
    }
    Envelope(art, 7_px + shift, 8_px, 25_px + shift, 22_px);
    art.Fill(RoundRect(0, 27_px, 32_px, 30_px, 1.5_px), {210, 226, 242});
    art.Fill(RoundRect(0, 27_px, Units(4 * (frame + 1)), 30_px, 1.5_px), kGreen);
    return art.Image();
}

// ---- the format bar's glyphs: a strip of 26 cells of 16 x 16, one per button (spacers and separators empty)

QImage FormatBar()
{
    QImage strip = Clear(26 * 16, 16);
    const auto at = [&](int cell, int x, int y, const std::vector<const char*>& rows, const Colour& c = kInk,
                        const std::map<char, Colour>& more = {}) { Pattern(strip, cell * 16 + x, y, rows, c, more); };
    // 4: block formats ("¶" with a drop mark)
    at(4, 3, 2, {" #####", "#### #", "#### #", " ### #", "   # #", "   # #", "   # #", "   # #", "   # #", "   # #"});
    at(4, 10, 12, {"#####", " ### ", "  #  "});
    // 6 to 9: bold, italic, underline, strike-through
    at(6, 4, 3, {"######", " ##  ##", " ##  ##", " #####", " ##  ##", " ##  ##", " ##  ##", "######"});
    at(7, 5, 3, {"  ####", "   ## ", "   ## ", "  ##  ", "  ##  ", " ##   ", " ##   ", "####  "});
    at(8, 4, 2, {"##   ##", "##   ##", "##   ##", "##   ##", "##   ##", "##   ##", " ##### ", "", "#######"});
    at(9, 4, 3, {" ##### ", "##   ##", "##     ", "#######", "    ###", "##   ##", " ##### "});
    // 11 to 13: text colour, background colour, page colour (the colour under the sign)
    const std::vector<const char*> letterA{"   #   ", "  ###  ", "  # #  ", " ## ## ", " ##### ", "##   ##", "##   ##"};
    at(11, 4, 2, letterA);
    at(11, 2, 11, {"############", "############", "############"}, kRed);
    at(12, 4, 2, letterA);
    at(12, 2, 11, {"############", "############", "############"}, {250, 220, 40});
    at(13, 3, 1, {"######## ", "#......##", "#.......#", "#.#####.#", "#.......#", "#.#####.#", "#.......#", "#########"},
       kInk, {{'.', kPaper}});
    at(13, 2, 11, {"############", "############", "############"}, {120, 190, 240});
    // 15 to 17: align left, centre, right
    at(15, 2, 3, {"############", "", "########", "", "############", "", "########", "", "############"});
    at(16, 2, 3, {"############", "", "  ########", "", "############", "", "  ########", "", "############"});
    at(17, 2, 3, {"############", "", "    ########", "", "############", "", "    ########", "", "############"});
    // 18, 19: numbered and bullet lists
    at(18, 2, 2, {" #", "##  ########", " #", " #", "###", "", "##", "  # ########", " #", "###"});
    at(19, 2, 3, {"##  ########", "##", "", "", "##  ########", "##", "", "", "##  ########", "##"});
    // 20, 21: indent and outdent
    at(20, 2, 3, {"############", "#     ######", "##", "### ########", "##", "#     ######", "", "############"}, kInk);
    at(21, 2, 3, {"############", "  #   ######", " #", "#   ########", " #", "  #   ######", "", "############"}, kInk);
    // 22: horizontal line
    at(22, 1, 7, {"##############", "##############"}, {120, 130, 140});
    // 24: hyperlink (two chain links)
    at(24, 1, 4, {"  ####   ", " #    #  ", "#    ######", "#   #   #  #", " #  #   #   #", "  ######    #", "     #    # ",
                  "      ####  "},
       kBlue);
    // 25: table
    at(25, 1, 2, {"##############", "#....#...#...#", "##############", "#    #   #   #", "##############",
                  "#    #   #   #", "##############", "#    #   #   #", "##############"},
       kInk, {{'.', {150, 190, 230}}});
    return strip;
}

// ---- the compose window's icon: a pen over a sheet, 16 x 16 and 32 x 32

QImage ComposeIcon(int size)
{
    Art art(size, size);
    const int s = Units(size) / 16;  // one sixteenth of the icon
    art.Fill(RoundRect(2 * s, 1 * s, 12 * s, 15 * s, s), {110, 130, 150});
    art.Fill(RoundRect(2 * s + s / 2, 1 * s + s / 2, 12 * s - s / 2, 15 * s - s / 2, s / 2), kPaper);
    for (int y : {4, 7, 10}) art.Fill(RoundRect(4 * s, y * s, 10 * s, y * s + s * 3 / 4, 0), {150, 175, 205});
    art.Fill(Line({14 * s, 3 * s}, {7 * s, 12 * s}, s * 3 / 2), {220, 150, 30});
    art.Fill(Line({14 * s, 3 * s}, {13 * s, 4 * s + s / 3}, s * 3 / 2), {200, 70, 50});
    art.Fill(Polygon({{6 * s, 11 * s}, {8 * s, 13 * s}, {5 * s, 14 * s}}), {60, 50, 40});
    return art.Image();
}

// ---- files laid out by hand

void U16(QByteArray& out, quint16 v)
{
    out.append(char(v & 0xFF));
    out.append(char(v >> 8));
}

void U32(QByteArray& out, quint32 v)
{
    for (int i = 0; i < 4; ++i) out.append(char((v >> (8 * i)) & 0xFF));
}

// An icon file of several images: 32-bit colour with alpha, bottom row first, then the mask of the clear pixels.
QByteArray IconFile(const std::vector<QImage>& images)
{
    QByteArray out;
    U16(out, 0);
    U16(out, 1);
    U16(out, quint16(images.size()));
    std::vector<QByteArray> bodies;
    for (const QImage& image : images) {
        const int w = image.width(), h = image.height(), maskRow = (w + 31) / 32 * 4;
        QByteArray body;
        U32(body, 40);
        U32(body, quint32(w));
        U32(body, quint32(2 * h));
        U16(body, 1);
        U16(body, 32);
        U32(body, 0);
        U32(body, quint32(w * h * 4 + maskRow * h));
        for (int i = 0; i < 4; ++i) U32(body, 0);
        for (int y = h - 1; y >= 0; --y)
            for (int x = 0; x < w; ++x) {
                const Colour c = At(image, x, y);
                body.append(char(c.b));
                body.append(char(c.g));
                body.append(char(c.r));
                body.append(char(c.a));
            }
        for (int y = h - 1; y >= 0; --y) {
            QByteArray row(maskRow, '\0');
            for (int x = 0; x < w; ++x)
                if (At(image, x, y).a == 0) row[x / 8] = char(row[x / 8] | (0x80 >> (x % 8)));
            body.append(row);
        }
        bodies.push_back(body);
    }
    quint32 offset = 6 + 16 * quint32(images.size());
    for (std::size_t i = 0; i < images.size(); ++i) {
        out.append(char(images[i].width()));
        out.append(char(images[i].height()));
        out.append('\0');
        out.append('\0');
        U16(out, 1);
        U16(out, 32);
        U32(out, quint32(bodies[i].size()));
        U32(out, offset);
        offset += quint32(bodies[i].size());
    }
    for (const QByteArray& body : bodies) out.append(body);
    return out;
}

// The GIF palette: a 6 x 6 x 6 colour cube, 38 greys and, last, the transparent entry.
std::vector<Colour> GifPalette()
{
    std::vector<Colour> palette;
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b) palette.push_back({r * 51, g * 51, b * 51});
    for (int i = 1; i <= 38; ++i) palette.push_back({i * 255 / 39, i * 255 / 39, i * 255 / 39});
    palette.push_back({255, 0, 255});
    return palette;
}

int Nearest(const std::vector<Colour>& palette, const Colour& c)
{
    int best = 0;
    long long bestDistance = -1;
    for (int i = 0; i + 1 < int(palette.size()); ++i) {
        const long long dr = c.r - palette[std::size_t(i)].r, dg = c.g - palette[std::size_t(i)].g,
                        db = c.b - palette[std::size_t(i)].b;
        const long long d = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
        if (bestDistance < 0 || d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

// GIF's LZW: variable-length codes from minCodeSize + 1 bits, packed from the low bit, in sub-blocks of 255.
QByteArray Lzw(const std::vector<int>& indices, int minCodeSize)
{
    const int clear = 1 << minCodeSize, end = clear + 1;
    std::map<std::pair<int, int>, int> table;
    int next = end + 1, width = minCodeSize + 1;
    QByteArray bits;
    quint32 buffer = 0;
    int filled = 0;
    const auto put = [&](int code) {
        buffer |= quint32(code) << filled;
        filled += width;
        while (filled >= 8) {
            bits.append(char(buffer & 0xFF));
            buffer >>= 8;
            filled -= 8;
        }
    };
    put(clear);
    int prefix = indices.empty() ? -1 : indices[0];
    for (std::size_t i = 1; i < indices.size(); ++i) {
        const auto key = std::make_pair(prefix, indices[i]);
        const auto found = table.find(key);
        if (found != table.end()) {
            prefix = found->second;
            continue;
        }
        put(prefix);
        if (next < 4096) {
            table[key] = next++;
            if (next > (1 << width) && width < 12) ++width;
        } else {
            put(clear);
            table.clear();
            next = end + 1;
            width = minCodeSize + 1;
        }
        prefix = indices[i];
    }
    if (prefix >= 0) put(prefix);
    put(end);
    if (filled > 0) bits.append(char(buffer & 0xFF));
    QByteArray blocks;
    blocks.append(char(minCodeSize));
    for (int at = 0; at < bits.size(); at += 255) {
        const int n = std::min(255, int(bits.size()) - at);
        blocks.append(char(n));
        blocks.append(bits.mid(at, n));
    }
    blocks.append('\0');
    return blocks;
}

// An animated GIF89a that loops for ever, each frame whole, its clear pixels transparent.
QByteArray GifFile(const std::vector<QImage>& frames, int delayHundredths)
{
    const std::vector<Colour> palette = GifPalette();
    const int transparent = int(palette.size()) - 1;
    const int w = frames[0].width(), h = frames[0].height();
    QByteArray out("GIF89a");
    U16(out, quint16(w));
    U16(out, quint16(h));
    out.append(char(0xF7));  // global table of 256 entries
    out.append('\0');
    out.append('\0');
    for (int i = 0; i < 256; ++i) {
        const Colour c = i < int(palette.size()) ? palette[std::size_t(i)] : Colour{0, 0, 0};
        out.append(char(c.r));
        out.append(char(c.g));
        out.append(char(c.b));
    }
    out.append("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19);
    for (const QImage& frame : frames) {
        out.append("\x21\xF9\x04", 3);
        out.append(char(0x09));  // restore to background, transparent index given
        U16(out, quint16(delayHundredths));
        out.append(char(transparent));
        out.append('\0');
        out.append(char(0x2C));
        U16(out, 0);
        U16(out, 0);
        U16(out, quint16(w));
        U16(out, quint16(h));
        out.append('\0');
        std::vector<int> indices;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const Colour c = At(frame, x, y);
                indices.push_back(c.a < 128 ? transparent : Nearest(palette, c));
            }
        out.append(Lzw(indices, 8));
    }
    out.append(char(0x3B));
    return out;
}

bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

bool SavePng(const QImage& image, const QString& path)
{
    return image.convertToFormat(QImage::Format_ARGB32).save(path, "PNG");
}

// A picture for looking at the art: everything written, enlarged, on the client colour.
QImage Sheet(const QDir& root)
{
    QImage sheet(900, 300, QImage::Format_ARGB32);
    sheet.fill(qRgb(236, 244, 251));
    QPainter p(&sheet);
    int x = 8;
    for (const char* name : {"IconRes/MailInfo/SendMail.Png", "IconRes/MailInfo/SaveMailCg.png",
                             "IconRes/MailInfo/Attach.png", "mail/GetMails.png"}) {
        const QImage image(root.filePath(name));
        p.drawImage(QRect(x, 8, image.width() * 3, image.height() * 3), image);
        x += image.width() * 3 + 12;
    }
    QImageReader icon(root.filePath("program/vorazu.ico"));
    do {
        const QImage image = icon.read();
        p.drawImage(QRect(x, 8, image.width() * 3, image.height() * 3), image);
        x += image.width() * 3 + 12;
    } while (icon.jumpToNextImage());
    QImageReader gif(root.filePath("IconRes/MailInfo/SendMailData.gif"));
    x = 8;
    for (QImage frame = gif.read(); !frame.isNull(); frame = gif.read()) {
        p.drawImage(QRect(x, 120, frame.width() * 2, frame.height() * 2), frame);
        x += frame.width() * 2 + 8;
    }
    const QImage strip(root.filePath("mail/FormatBar.png"));
    for (int cell = 0; cell < strip.width() / 16; ++cell)
        p.drawImage(QRect(8 + (cell % 13) * 66, 200 + (cell / 13) * 48, 32, 32), strip.copy(cell * 16, 0, 16, 16));
    return sheet;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2 && !(argc == 4 && QByteArray(argv[2]) == "--sheet")) {
        std::fprintf(stderr, "usage: KvMailArt <resources folder> [--sheet <sheet.png>]\n");
        return 2;
    }
    const QDir root(QString::fromLocal8Bit(argv[1]));
    for (const char* folder : {"IconRes/MailInfo", "program", "mail"}) root.mkpath(folder);
    const QDir mailInfo(root.filePath("IconRes/MailInfo")), program(root.filePath("program")),
        mail(root.filePath("mail"));
    bool ok = true;
    ok &= SavePng(SendMail(), mailInfo.filePath("SendMail.Png"));
    ok &= SavePng(SaveMailCg(), mailInfo.filePath("SaveMailCg.png"));
    ok &= SavePng(Attach(), mailInfo.filePath("Attach.png"));
    std::vector<QImage> frames;
    for (int frame = 0; frame < 8; ++frame) frames.push_back(SendFrame(frame));
    ok &= WriteFile(mailInfo.filePath("SendMailData.gif"), GifFile(frames, 12));
    ok &= WriteFile(program.filePath("vorazu.ico"), IconFile({ComposeIcon(16), ComposeIcon(32)}));
    ok &= SavePng(GetMails(), mail.filePath("GetMails.png"));
    ok &= SavePng(FormatBar(), mail.filePath("FormatBar.png"));
    if (!ok) {
        std::fprintf(stderr, "KvMailArt: a file could not be written\n");
        return 1;
    }
    if (argc == 4 && !Sheet(root).save(QString::fromLocal8Bit(argv[3]))) return 1;
    return 0;
}
