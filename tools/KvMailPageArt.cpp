// Draws the pictures of the mail page into the resources folder:
//   KvMailPageArt <resources folder> [--sheet <sheet.png>]
// mailpage/MailTree.png: the account tree's pictures (account, inbox, outbox, sent mail, junk; 16 x 16 side by
// side); IconRes/EmailManager.gif, IconRes/Up.png, IconRes/Down.png; IconRes/MailInfo/: the tool bar's 24 x 24
// pictures (the compose window's art draws "SendMail.Png") and the mail list's small bitmaps. Transparent bitmaps
// stand on magenta. Every pixel is computed in integers (skinart), so the files come out byte for byte the same on
// every machine.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cstdio>
#include <functional>
#include <map>
#include <vector>

#include "KvSkinArtDraw.h"

using namespace skinart;

namespace {

// Magenta is the background that main hands to OnBackground for most of the small bitmaps, so
// their clear pixels come out in this colour; unReadMail.bmp uses white instead.
constexpr Colour kKey{255, 0, 255};
constexpr Colour kWhite{255, 255, 255};
constexpr Colour kPaper{255, 252, 240};
constexpr Colour kCream{250, 236, 190};
constexpr Colour kEnvelopeLine{150, 120, 60};
constexpr Colour kNavy{28, 78, 112};
constexpr Colour kBlue{58, 130, 200};
constexpr Colour kSky{150, 200, 240};
constexpr Colour kPale{222, 238, 252};
constexpr Colour kGreen{62, 160, 72};
constexpr Colour kDarkGreen{30, 110, 40};
constexpr Colour kRed{214, 62, 52};
constexpr Colour kDarkRed{150, 30, 25};
constexpr Colour kOrange{242, 150, 40};
constexpr Colour kDarkOrange{180, 95, 20};
constexpr Colour kGrey{116, 128, 140};
constexpr Colour kLightGrey{206, 212, 218};
constexpr Colour kDarkGrey{70, 78, 88};
constexpr Colour kSkin{246, 204, 166};
constexpr Colour kGold{226, 168, 40};

// Whole and half pixels in units.
constexpr int U(int pixels) { return pixels * kUnit; }
// Multiplies before dividing, so H(3) is one and a half pixels in units. P and PH below build
// points from whole and half pixels the same way.
constexpr int H(int halfPixels) { return halfPixels * kUnit / 2; }
QPoint P(int x, int y) { return {U(x), U(y)}; }
QPoint PH(int hx, int hy) { return {H(hx), H(hy)}; }

using Drawing = std::function<void(Art&)>;

// ---- shapes (in pixels of the picture)

// A closed envelope in the box (l, t)-(r, b): paper with a border and the flap's V.
void Envelope(Art& art, int l, int t, int r, int b, const Colour& paper, const Colour& line, int radius = H(1))
{
    // The outline is a filled rounded box. The inside, inset by one pixel on each side, is painted
    // over it, so a one-pixel border of the line colour is left.
    art.Fill(RoundRect(U(l), U(t), U(r), U(b), radius), line);
    art.Fill(RoundRect(U(l) + U(1), U(t) + U(1), U(r) - U(1), U(b) - U(1), 0),
             Vertical({{U(t), kWhite}, {U(b), paper}}));
    // The flap's ends sit one pixel in from the top corners. For Envelope(0, 5, 12, 14) they are
    // (1, 6) and (11, 6).
    const QPoint left = PH(2 * l + 2, 2 * t + 2), right = PH(2 * r - 2, 2 * t + 2);
    // The V's point is at the middle in x and at (t + b + (b - t) / 3) half pixels in y, with
    // integer division. For (0, 5, 12, 14) that is 22 halves, so the point is at (6, 11).
    const QPoint middle = PH(l + r, t + b + (b - t) / 3);
    art.Fill(ThinLine(left, middle), line);
    art.Fill(ThinLine(middle, right), line);
}

// An opened envelope: the flap stands up above the body.
void OpenEnvelope(Art& art, int l, int t, int r, int b, const Colour& paper, const Colour& line)
{
    // The body takes the lower three fifths. For (0, 0, 14, 11), body = 22 / 5 = 4, so the flap
    // triangle rises from row 4 to row 0.
    const int body = t + (b - t) * 2 / 5;
    art.Fill(Polygon({P(l, body), PH(l + r, 2 * t), P(r, body)}), line);
    // A white triangle inset by a pixel at the base and a pixel and a half at the apex leaves the
    // flap as an outlined shape.
    art.Fill(Polygon({PH(2 * l + 2, 2 * body), PH(l + r, 2 * t + 3), PH(2 * r - 2, 2 * body)}), kWhite);
    art.Fill(RoundRect(U(l), U(body), U(r), U(b), U(2)), line);
    art.Fill(RoundRect(U(l) + U(1), U(body) + U(1), U(r) - U(1), U(b) - U(1), 0), paper);
    // These two lines run from the body's lower corners, a pixel in, up to just under the flap,
    // inside the paper.
    art.Fill(ThinLine(PH(2 * l + 2, 2 * b - 2), PH(l + r, 2 * body + 3)), line);
    art.Fill(ThinLine(PH(l + r, 2 * body + 3), PH(2 * r - 2, 2 * b - 2)), line);
}

// A thick arrow from (x1, y1) to (x2, y2) with a head of the given size (pixels).
void Arrow(Art& art, int x1, int y1, int x2, int y2, int width, int head, const Colour& fill, const Colour& dark)
{
    const int dx = x2 - x1, dy = y2 - y1;
    const int len = std::max(std::abs(dx), std::abs(dy));
    // ux and uy are the signs of dx and dy, so the head is only shaped right for horizontal,
    // vertical or diagonal arrows.
    const int ux = dx == 0 ? 0 : dx / std::abs(dx), uy = dy == 0 ? 0 : dy / std::abs(dy);
    const QPoint tip = P(x2, y2);
    // The base is head pixels back from the tip. side1 and side2 stand head pixels to either side
    // of it. For Arrow(8, 0, 8, 10, 3, 3, …): tip (8, 10), base (8, 7), sides (11, 7) and (5, 7).
    const QPoint base = P(x2 - ux * head, y2 - uy * head);
    const QPoint side1{base.x() + uy * U(head), base.y() - ux * U(head)};
    const QPoint side2{base.x() - uy * U(head), base.y() + ux * U(head)};
    (void)len;
    // Dark goes down first with half a pixel more in Line's width argument, and the fill is drawn
    // over it. This order leaves a dark rim around the shaft.
    art.Fill(Line(P(x1, y1), base, U(width) / 2 + kUnit / 2), dark);
    art.Fill(Polygon({tip, side1, side2}), dark);
    art.Fill(Line(P(x1, y1), base, U(width) / 2), fill);
    // The inner head's corners are each three quarters of the way from its side corner to the tip,
    // pulled a fifth toward the base. Its tip is one and a half pixels back, so a dark edge stays
    // around the fill.
    const QPoint in1{(side1.x() * 3 + tip.x()) / 4 + (base.x() - side1.x()) / 5,
                     (side1.y() * 3 + tip.y()) / 4 + (base.y() - side1.y()) / 5};
    const QPoint in2{(side2.x() * 3 + tip.x()) / 4 + (base.x() - side2.x()) / 5,
                     (side2.y() * 3 + tip.y()) / 4 + (base.y() - side2.y()) / 5};
    const QPoint inTip{tip.x() - ux * kUnit * 3 / 2, tip.y() - uy * kUnit * 3 / 2};
    art.Fill(Polygon({inTip, in1, in2}), fill);
}

// The head radius is size * 2 / 9 whole pixels. For Person(11, 1, 9, …) that gives a radius of 2,
// centred at y = 3.5 with a half-pixel dark-orange rim. The shirt covers rows 5 to 10 and x from 7
// to 15.
void Person(Art& art, int cx, int top, int size, const Colour& shirt, const Colour& dark)
{
    const int head = size * 2 / 9;
    art.Fill(RoundRect(U(cx) - U(size) * 4 / 9, U(top + size / 2), U(cx) + U(size) * 4 / 9, U(top + size),
                       U(size) / 3),
             Vertical({{U(top + size / 2), shirt}, {U(top + size), dark}}));
    art.Fill(Disc(U(cx), U(top) + U(head) + kUnit / 2, U(head) + kUnit / 2), kDarkOrange);
    art.Fill(Disc(U(cx), U(top) + U(head) + kUnit / 2, U(head)), kSkin);
}

void Tray(Art& art, int l, int t, int r, int b, const Colour& fill, const Colour& dark)
{
    // The tray's one-pixel dark edge is left by the inner gradient box, which runs pale to the
    // fill colour.
    art.Fill(RoundRect(U(l), U(t), U(r), U(b), U(1)), dark);
    art.Fill(RoundRect(U(l + 1), U(t + 1), U(r - 1), U(b - 1), H(1)), Vertical({{U(t), kPale}, {U(b), fill}}));
    // The slot is centred and half the tray wide. For Tray(1, 8, 15, 15) it spans x 5 to 11 and
    // rows 9 to 11.
    const int slot = (l + r) / 2;
    art.Fill(RoundRect(U(slot - (r - l) / 4), U(t + 1), U(slot + (r - l) / 4), U(t + 3), H(1)), dark);
}

void Cross(Art& art, int cx, int cy, int half, int width)
{
    // Dark strokes half a pixel wider come first, and the red strokes go on top, giving each bar
    // an outline.
    art.Fill(Line(P(cx - half, cy - half), P(cx + half, cy + half), U(width) / 2 + H(1)), kDarkRed);
    art.Fill(Line(P(cx + half, cy - half), P(cx - half, cy + half), U(width) / 2 + H(1)), kDarkRed);
    art.Fill(Line(P(cx - half, cy - half), P(cx + half, cy + half), U(width) / 2), kRed);
    art.Fill(Line(P(cx + half, cy - half), P(cx - half, cy + half), U(width) / 2), kRed);
}

void Pencil(Art& art, int x1, int y1, int x2, int y2)
{
    // The tip disc is at (x2, y2), so the second point is the pencil's point.
    art.Fill(Line(P(x1, y1), P(x2, y2), U(2)), kDarkOrange);
    art.Fill(Line(P(x1, y1), P(x2, y2), U(3) / 2), kGold);
    art.Fill(Disc(U(x2), U(y2), U(1)), kDarkGrey);
}

// ---- the pictures

std::vector<Drawing> TreePictures()
{
    // The order of the drawings is their left-to-right order in MailTree.png: account, inbox,
    // outbox, sent mail, junk. Drawing i lands at x = 16 i.
    return {
        [](Art& a) { // an account
            Envelope(a, 0, 5, 12, 14, kCream, kEnvelopeLine);
            Person(a, 11, 1, 9, kBlue, kNavy);
        },
        [](Art& a) { // inbox
            Tray(a, 1, 8, 15, 15, kSky, kNavy);
            Arrow(a, 8, 0, 8, 10, 3, 3, kGreen, kDarkGreen);
        },
        [](Art& a) { // outbox
            Tray(a, 1, 8, 15, 15, kSky, kNavy);
            Arrow(a, 8, 10, 8, 0, 3, 3, kOrange, kDarkOrange);
        },
        [](Art& a) { // sent mail
            Envelope(a, 0, 3, 13, 13, kCream, kEnvelopeLine);
            // Two strokes make a tick over the envelope's lower right corner.
            a.Fill(Line(P(8, 12), P(10, 14), U(1)), kDarkGreen);
            a.Fill(Line(P(10, 14), P(15, 8), U(1)), kDarkGreen);
        },
        [](Art& a) { // junk
            // The lid and its handle come first. Then a dark trapezoid and a lighter one a pixel
            // inside it form the bin, and three dark slats are drawn over it.
            a.Fill(RoundRect(U(2), U(2), U(14), U(5), H(1)), kDarkGrey);
            a.Fill(RoundRect(U(6), U(0), U(10), U(3), H(1)), kDarkGrey);
            a.Fill(Polygon({P(3, 5), P(13, 5), P(12, 16), P(4, 16)}), kDarkGrey);
            a.Fill(Polygon({P(4, 6), P(12, 6), P(11, 15), P(5, 15)}),
                   Horizontal({{U(4), kLightGrey}, {U(12), kGrey}}));
            for (int x : {6, 8, 10})
                a.Fill(RoundRect(U(x), U(7), U(x) + U(1), U(14), 0), kDarkGrey);
        },
    };
}

// Each name is used as the file name under IconRes/MailInfo/ exactly as spelt, including the
// ".Png" case. main draws every entry at 24 x 24.
std::vector<std::pair<QString, Drawing>> ToolPictures()
{
    return {
        {"GetMail.Png",
         [](Art& a) {
             Envelope(a, 1, 9, 19, 22, kCream, kEnvelopeLine);
             Arrow(a, 17, 1, 17, 13, 4, 5, kGreen, kDarkGreen);
         }},
        {"WriteMail.Png",
         [](Art& a) {
             Envelope(a, 1, 6, 19, 19, kCream, kEnvelopeLine);
             Pencil(a, 22, 3, 12, 17);
         }},
        {"ReciveMail.Png",
         [](Art& a) {
             Envelope(a, 5, 4, 23, 17, kCream, kEnvelopeLine);
             // The arrow is drawn from x 14 to x 1, so ux is -1 and it points left.
             Arrow(a, 14, 18, 1, 18, 4, 5, kBlue, kNavy);
         }},
        {"ForwardMail.Png",
         [](Art& a) {
             Envelope(a, 1, 4, 19, 17, kPale, kNavy);
             Arrow(a, 10, 18, 23, 18, 4, 5, kOrange, kDarkOrange);
         }},
        {"DelMail.Png",
         [](Art& a) {
             Envelope(a, 1, 4, 19, 17, kCream, kEnvelopeLine);
             Cross(a, 17, 17, 4, 3);
         }},
    };
}

void UpChevron(Art& a, bool up)
{
    // For up the tip is at row 4 and the base at row 11. Down mirrors this.
    const int tipY = up ? 4 : 12, baseY = up ? 11 : 5;
    // The outer navy triangle is a pixel larger at the tip and the base than the inner one, so a
    // navy edge shows.
    a.Fill(Polygon({P(8, tipY - (up ? 1 : -1)), P(14, baseY + (up ? 1 : -1)), P(2, baseY + (up ? 1 : -1))}), kNavy);
    // The gradient flips with the direction, so the sky colour always sits at the tip.
    a.Fill(Polygon({P(8, tipY + (up ? 1 : -1)), P(12, baseY), P(4, baseY)}),
           Vertical({{U(4), up ? kSky : kBlue}, {U(12), up ? kBlue : kSky}}));
}

// ---- output

QImage Strip(const std::vector<Drawing>& drawings, int size)
{
    QImage strip(size * int(drawings.size()), size, QImage::Format_ARGB32);
    strip.fill(Qt::transparent);
    QPainter painter(&strip);
    // Source mode copies each cell's pixels into the strip, partial alpha included, instead of
    // blending them.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    for (size_t i = 0; i < drawings.size(); ++i) {
        Art art(size, size);
        drawings[i](art);
        painter.drawImage(int(i) * size, 0, art.Image());
    }
    return strip;
}

QImage Single(int w, int h, const Drawing& drawing)
{
    Art art(w, h);
    drawing(art);
    return art.Image();
}

// A bitmap on a plain background: pixels at least half covered take their colour over the background, the others
// are the background (the key colour of a transparent bitmap).
QImage OnBackground(const QImage& argb, const Colour& background)
{
    // Half-covered pixels are mixed with white by weight a / 255, whatever background is passed.
    // Only the pixels under half coverage take the background.
    QImage out(argb.size(), QImage::Format_RGB32);
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x) {
            const Colour c = At(argb, x, y);
            Put(out, x, y, c.a < 128 ? background : Mix(kWhite, c.Opaque(), c.a, 255));
        }
    return out;
}

// A GIF of a picture of at most 255 colours; pixels under half covered become the transparent index 0.
QByteArray Gif(const QImage& argb)
{
    // Index 0 is white and is also the transparent index. The other colours follow in the order
    // they are first met, after the same white mix as OnBackground.
    std::vector<QRgb> palette{qRgb(255, 255, 255)};
    std::map<QRgb, int> index;
    std::vector<int> pixels;
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x) {
            const Colour c = At(argb, x, y);
            if (c.a < 128) {
                pixels.push_back(0);
                continue;
            }
            const Colour o = Mix(kWhite, c.Opaque(), c.a, 255);
            const QRgb rgb = qRgb(o.r, o.g, o.b);
            auto it = index.find(rgb);
            if (it == index.end()) {
                it = index.emplace(rgb, int(palette.size())).first;
                palette.push_back(rgb);
            }
            pixels.push_back(it->second);
        }
    // More than 256 entries cannot be written. The empty array returned here makes SaveBytes
    // report a failure.
    if (palette.size() > 256)
        return {};
    // The table is padded to 256 entries because the header byte 0xF7 below declares a global
    // table of that size.
    palette.resize(256, qRgb(0, 0, 0));
    QByteArray out("GIF89a");
    auto word = [&out](int v) {
        out.append(char(v & 0xFF));
        out.append(char((v >> 8) & 0xFF));
    };
    word(argb.width());
    word(argb.height());
    out.append(char(0xF7)); // global table of 256 colours, 8 bits
    out.append(char(0));
    out.append(char(0));
    for (QRgb c : palette) {
        out.append(char(qRed(c)));
        out.append(char(qGreen(c)));
        out.append(char(qBlue(c)));
    }
    // The packed byte 01 sets the transparent flag, followed by no delay and index 0 as the
    // transparent colour.
    out.append(QByteArray::fromHex("21F9040100000000")); // graphic control: index 0 transparent
    // The image descriptor covers the whole picture at (0, 0) with no local table.
    out.append(char(0x2C));
    word(0);
    word(0);
    word(argb.width());
    word(argb.height());
    out.append(char(0));
    // LZW with 9-bit codes throughout: a clear code before every run of 250 literals keeps the table under 512.
    constexpr int kClear = 256, kEnd = 257;
    QByteArray data;
    unsigned bits = 0;
    int count = 0;
    auto put = [&](int code) {
        bits |= unsigned(code) << count;
        count += 9;
        while (count >= 8) {
            data.append(char(bits & 0xFF));
            bits >>= 8;
            count -= 8;
        }
    };
    // Only literal codes are written. The decoder adds one table entry per code after each clear,
    // so 250 literals bring its next code to 258 + 249 = 507. That stays under 512, so the code
    // width never leaves 9 bits.
    for (size_t i = 0; i < pixels.size(); ++i) {
        if (i % 250 == 0)
            put(kClear);
        put(pixels[i]);
    }
    put(kEnd);
    // The last code's leftover bits are flushed as a final byte.
    if (count > 0)
        data.append(char(bits & 0xFF));
    // The minimum code size of 8 is why the codes start at 9 bits.
    out.append(char(8));
    // The data goes out in sub-blocks of at most 255 bytes, each with its length in front. A zero
    // block and the trailer 0x3B then end the file.
    for (int at = 0; at < data.size(); at += 255) {
        const QByteArray block = data.mid(at, 255);
        out.append(char(block.size()));
        out.append(block);
    }
    out.append(char(0));
    out.append(char(0x3B));
    return out;
}

bool Save(const QImage& image, const QString& path, const char* format)
{
    if (image.save(path, format))
        return true;
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
}

bool SaveBytes(const QByteArray& bytes, const QString& path)
{
    QFile file(path);
    // An empty array counts as a failure, which covers Gif's too-many-colours case.
    if (!bytes.isEmpty() && file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size())
        return true;
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
}

// Every picture three times enlarged on the client colour, one row each, for looking at.
QImage Sheet(const std::vector<QImage>& pictures)
{
    // The sheet is as wide as the widest picture tripled plus 8-pixel margins. Its height adds
    // each tripled picture plus an 8-pixel gap.
    int width = 8, height = 8;
    for (const QImage& p : pictures) {
        width = std::max(width, p.width() * 3 + 16);
        height += p.height() * 3 + 8;
    }
    QImage sheet(width, height, QImage::Format_RGB32);
    sheet.fill(qRgb(240, 248, 253));
    QPainter painter(&sheet);
    int y = 8;
    for (const QImage& p : pictures) {
        painter.drawImage(QRect(8, y, p.width() * 3, p.height() * 3), p);
        y += p.height() * 3 + 8;
    }
    return sheet;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    // Only the folder is required. Any further arguments are only scanned for --sheet at the end.
    if (argc < 2) {
        std::fprintf(stderr, "usage: KvMailPageArt <resources folder> [--sheet <sheet.png>]\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    out.mkpath(QStringLiteral("IconRes/MailInfo"));
    out.mkpath(QStringLiteral("mailpage"));
    const QString info = QStringLiteral("IconRes/MailInfo/");
    std::vector<QImage> shown;
    bool ok = true;
    // Save runs before the && with ok, so every file is still attempted after a failure. Each
    // picture is also queued for the sheet.
    auto png = [&](const QImage& image, const QString& name) {
        shown.push_back(image);
        ok = Save(image, out.filePath(name), "PNG") && ok;
    };
    // The flattened RGB picture is both what is written and what the sheet shows.
    auto bmp = [&](const QImage& image, const QString& name, const Colour& background) {
        const QImage rgb = OnBackground(image, background);
        shown.push_back(rgb);
        ok = Save(rgb, out.filePath(name), "BMP") && ok;
    };

    png(Strip(TreePictures(), 16), QStringLiteral("mailpage/MailTree.png"));
    for (const auto& [name, drawing] : ToolPictures())
        png(Single(24, 24, drawing), info + name);
    png(Single(16, 16, [](Art& a) { UpChevron(a, true); }), QStringLiteral("IconRes/Up.png"));
    png(Single(16, 16, [](Art& a) { UpChevron(a, false); }), QStringLiteral("IconRes/Down.png"));
    // The sheet shows the ARGB picture, while the file on disk is the GIF made from it.
    const QImage manager = Single(16, 16, [](Art& a) {
        Envelope(a, 0, 3, 16, 14, kCream, kEnvelopeLine);
        a.Fill(Disc(U(12), U(12), U(3) + H(1)), kNavy);
        a.Fill(Disc(U(12), U(12), U(3)), kBlue);
        a.Fill(RoundRect(U(11), U(10), U(13), U(14), 0), kWhite);
    });
    shown.push_back(manager);
    ok = SaveBytes(Gif(manager), out.filePath(QStringLiteral("IconRes/EmailManager.gif"))) && ok;

    // mail.bmp stands on magenta, but unReadMail.bmp below stands on white.
    bmp(Single(14, 11, [](Art& a) { Envelope(a, 0, 0, 14, 11, kPale, kNavy, U(2)); }), info + "mail.bmp", kKey);
    bmp(Single(14, 11, [](Art& a) { Envelope(a, 0, 0, 14, 11, kCream, kEnvelopeLine, U(2)); }), info + "unReadMail.bmp",
        kWhite);
    bmp(Single(14, 11, [](Art& a) { OpenEnvelope(a, 0, 0, 14, 11, kWhite, kGrey); }), info + "ReadMail.bmp", kKey);
    bmp(Single(6, 11,
               [](Art& a) {
                   // Two rounded outlines, one inside the other, form a paper clip in a 6 x 11
                   // cell.
                   a.Fill(RoundRectOutline(H(1), H(1), U(6) - H(1), U(11) - H(1), U(2) + H(1)), kDarkGrey);
                   a.Fill(RoundRectOutline(U(2) + H(1), U(3) + H(1), U(4) - H(1), U(9) - H(1), U(1)), kDarkGrey);
               }),
        info + "AttatchFile.bmp", kKey);
    bmp(Single(12, 12,
               [](Art& a) {
                   a.Fill(RoundRect(U(2), U(1), U(3), U(12), 0), kDarkGrey);
                   a.Fill(Polygon({P(3, 1), P(11, 1), P(8, 4), P(11, 7), P(3, 7)}), kGrey);
               }),
        info + "UnImportant.bmp", kKey);
    bmp(Single(8, 8, [](Art& a) { a.Fill(Disc(U(4), U(4), U(3) + H(1)), Vertical({{0, kSky}, {U(8), kBlue}})); }),
        info + "unReadMailBj.bmp", kKey);
    bmp(Single(8, 8,
               [](Art& a) {
                   a.Fill(Disc(U(4), U(4), U(2) + H(1)), kLightGrey);
                   a.Fill(Disc(U(4), U(4), U(1) + H(1)), kWhite);
               }),
        info + "ReadMailBj.bmp", kKey);

    // Each "--sheet <path>" pair found after the folder writes a sheet of everything shown. A
    // failed sheet also makes the exit code 1.
    for (int i = 2; i + 1 < argc; ++i)
        if (QByteArray(argv[i]) == "--sheet")
            ok = Save(Sheet(shown), QString::fromLocal8Bit(argv[i + 1]), "PNG") && ok;
    return ok ? 0 : 1;
}
