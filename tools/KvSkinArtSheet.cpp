// Pictures for looking at the skin art, made from the files in a folder: a sheet of every image enlarged, and a
// window put together from the cuts the controls make. They are not part of the output the program embeds.
#include "KvSkinArtSheet.h"

#include <QPainter>
#include <QRegion>

namespace skinart {

namespace {

// Draws a source rectangle of an image into a destination rectangle, scaled by nearest neighbour; Key, when
// valid, is left out.
void Part(QPainter& p, const QImage& image, const QRect& src, const QRect& dest, const QColor& key = QColor())
{
    // Copies the piece to ARGB32 so that keyed pixels can be cleared to transparent. Only the low
    // 24 bits are compared, so a pixel of the key's colour is cleared whatever its alpha.
    QImage piece = image.copy(src).convertToFormat(QImage::Format_ARGB32);
    if (key.isValid())
        for (int y = 0; y < piece.height(); ++y)
            for (int x = 0; x < piece.width(); ++x)
                if ((piece.pixel(x, y) & 0xFFFFFF) == (key.rgb() & 0xFFFFFF))
                    piece.setPixel(x, y, 0);
    // drawImage stretches the piece to dest. A 1-pixel source stretched across a wide dest is how
    // the edges and middles are tiled below.
    p.drawImage(dest, piece);
}

} // namespace

// A window put together from the cuts the controls make, to see the skin as a whole.
QImage Mock(const QDir& folder)
{
    // Each file is converted to ARGB32 so that pixelColor and copies work on one format.
    auto load = [&](const char* name) { return QImage(folder.filePath(name)).convertToFormat(QImage::Format_ARGB32); };
    const QImage form = load("SkinForm.bmp"), sys = load("SystemButton.png"), button = load("Button.bmp"),
                 menu = load("Menu.png"), tool = load("ToolBtn.png"), scroll = load("ScrollBar.png"),
                 check = load("CheckRadiobtn.png"), status = load("Statusbar.bmp"), tab = load("TabControl.png"),
                 edit = load("Edit.png"), combo = load("Combobox.png"), outlook = load("OutLookbar.png"),
                 arrow = load("Arrow.bmp"), trackV = load("ScrollBarBgV.bmp"), icon = load("MAINICON.ico");
    // W and H are the window's size. The image adds a 10-pixel dark margin on each side, and
    // translate(10, 10) makes every later coordinate a window coordinate.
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
    // A 3 x 1 strip is stretched over the rest of the client area, from row 49 down to the bottom
    // bar at H - 33.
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
    // The title is drawn twice, black one pixel lower and then white on top, which gives a shadow.
    p.drawText(QRect(28, 1, 200, 29), Qt::AlignVCenter, "Quillmate 销售助手");
    p.setPen(Qt::white);
    p.drawText(QRect(28, 0, 200, 29), Qt::AlignVCenter, "Quillmate 销售助手");
    p.setFont(font);
    // System buttons are laid right to left from closeX, 6 pixels in from the right edge: a
    // 42-wide piece, then pieces 26 and 25 wide, each against the previous one.
    const int closeX = W - 42 - 6;
    Part(p, sys, QRect(77, 0, 42, 18), QRect(closeX, 0, 42, 18));
    Part(p, sys, QRect(51, 18, 26, 18), QRect(closeX - 26, 0, 26, 18));
    Part(p, sys, QRect(0, 0, 25, 18), QRect(closeX - 51, 0, 25, 18));
    // Side borders are 2-pixel columns stretched from the title bar down to the bottom bar.
    Part(p, form, QRect(0, 10, 2, 1), QRect(0, 31, 2, H - 31 - 33));
    Part(p, form, QRect(17, 10, 2, 1), QRect(W - 2, 31, 2, H - 31 - 33));
    // by is the top of the 33-pixel bottom bar: 3 rows from the form, a 24-row gradient between
    // two sampled colours, then the 6-row sliced bottom edge.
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
    // The form's top-left pixel colour is the key, so that colour comes out transparent around the
    // grip.
    Part(p, form, QRect(9, 41, 8, 8), QRect(W - 12, by + 21, 8, 8), form.pixelColor(0, 0));
    // Dialog buttons on the bottom bar: normal and hot.
    for (int i = 0; i < 2; ++i) {
        // The two buttons are 80 pixels apart. s picks a 13-pixel state cell: 6-pixel caps keyed
        // on magenta around a 1-pixel middle stretched to the width.
        const int s = i * 13, x0 = W - 170 + i * 80;
        const QRect r(x0, by + 6, 70, 21);
        Part(p, button, QRect(s, 0, 6, 21), QRect(r.left(), r.top(), 6, 21), QColor(255, 0, 255));
        Part(p, button, QRect(s + 6, 0, 1, 21), QRect(r.left() + 6, r.top(), r.width() - 12, 21));
        // QRect::right() is left + width - 1, so r.right() - 5 puts the 6-pixel cap flush with the
        // rectangle's last column.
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
    // Two buttons use cells 0 and 39. The third label below has no button behind it.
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
        // cell and row choose where each title's pieces are read from; only the first title reads
        // from row 22.
        const int cell = i == 1 ? 38 : (i == 2 ? 19 : 0), row = i == 0 ? 22 : 0;
        const QRect r(4, 70 + i * 24, 110, 22);
        // The three pieces sit end to end from one pixel in: 4 pixels, then r.width() - 21 = 89,
        // then 15.
        Part(p, outlook, QRect(cell, row, 4, 22), QRect(r.left() + 1, r.top(), 4, 22));
        Part(p, outlook, QRect(cell + 3, row, 1, 22), QRect(r.left() + 5, r.top(), r.width() - 21, 22));
        Part(p, outlook, QRect(cell + 4, row, 15, 22), QRect(r.right() - 15, r.top(), 15, 22));
        p.drawText(r, Qt::AlignCenter, i == 0 ? "客户资料" : (i == 1 ? "邮件管理" : "工作日志"));
    }
    // Check boxes and radios.
    for (int i = 0; i < 4; ++i) {
        // Each state is a 15 x 15 cell and i picks its column. The left column of controls reads
        // the image's second row, the right column its first.
        p.drawImage(QRect(124, 72 + i * 18, 15, 15), check.copy(i * 15, 15, 15, 15));
        p.drawImage(QRect(204, 72 + i * 18, 15, 15), check.copy(i * 15, 0, 15, 15));
        p.drawText(142, 84 + i * 18, i < 2 ? "已选" : "未选");
        p.drawText(222, 84 + i * 18, i % 2 ? "悬停" : "普通");
    }
    // Tab strip.
    const QRect strip(124, 150, 200, 24);
    // The strip's background is one 2-pixel slice stretched to 200 pixels. The tab pieces are then
    // drawn over it from left to right.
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
    // The page frame takes its colour from a pixel of the tab image. With a 1-pixel pen, drawRect
    // covers 200 x 71 pixels for a 199 x 70 rectangle.
    p.setPen(tab.pixelColor(2, 23));
    p.drawRect(124, 150, 199, 70);
    // Edits: normal and hot frames read from their pixels, and a combo drop button.
    for (int i = 0; i < 2; ++i) {
        const QRect r(134, 180 + i * 24, 120, 20);
        p.fillRect(r, Qt::white);
        // Each frame is two nested rectangles in colours read from the edit image, and the normal
        // state's inner one is white. adjusted(0, 0, -1, -1) keeps the outline inside r, because
        // the pen draws one pixel past the width and height.
        p.setPen(edit.pixelColor(i ? 32 : 1, 4));
        p.drawRect(r.adjusted(0, 0, -1, -1));
        p.setPen(i ? edit.pixelColor(33, 4) : QColor(Qt::white));
        p.drawRect(r.adjusted(1, 1, -2, -2));
        p.setPen(Qt::black);
        p.drawText(r.adjusted(4, 0, 0, 0), Qt::AlignVCenter, i ? "zhang@example.com" : "张三");
    }
    Part(p, combo, QRect(0, 0, 20, 18), QRect(236, 205, 17, 18));
    // The arrow is keyed on the colour of its image's pixel at (0, 7).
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
    // The menu is drawn into its own image first so that it can be clipped to a cut-corner shape
    // when it is placed.
    QImage popup(pop.size(), QImage::Format_ARGB32);
    popup.fill(Qt::white);
    {
        QPainter m(&popup);
        m.setFont(font);
        const int w = pop.width(), h = pop.height();
        // The frame has four 8-pixel top pieces and four 10-pixel bottom pieces, with 3-pixel
        // sides stretched between. The third piece of each row stretches to w - 37, so the last
        // 8-pixel piece starts at w - 8.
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
        // Fills x0 to x1 with a gradient from a at row 8 to b at row h - 11, the last row above
        // the bottom frame, where (y - 8) / (h - 19) is 1.
        auto column = [&](int x0, int x1, const QColor& a, const QColor& b) {
            for (int y = 8; y < h - 10; ++y)
                m.fillRect(x0, y, x1 - x0, 1, QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * (y - 8) / (h - 19),
                                                               a.greenF() + (b.greenF() - a.greenF()) * (y - 8) / (h - 19),
                                                               a.blueF() + (b.blueF() - a.blueF()) * (y - 8) / (h - 19)));
        };
        column(3, 29, menu.pixelColor(4, 7), menu.pixelColor(5, 9));
        column(29, w - 3, menu.pixelColor(29, 7), menu.pixelColor(29, 9));
        // An entry starting with '-' is a 4-pixel separator and the others are 20 pixels tall,
        // starting 3 pixels down: 3 + 4 × 20 + 4 = 87 of the 106 pixels.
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
            // Item 1 gets a highlight three-sliced from the menu image, and its text is white.
            if (i == 1) {
                Part(m, menu, QRect(0, 18, 6, 20), QRect(3, y, 7, 20));
                Part(m, menu, QRect(3, 18, 11, 20), QRect(10, y, item.right() + 1 - 8 - 10, 20));
                Part(m, menu, QRect(44, 18, 6, 20), QRect(item.right() + 1 - 8, y, 6, 20));
            }
            m.setPen(i == 1 ? Qt::white : Qt::black);
            m.drawText(QRect(33, y, w - 33, 20), Qt::AlignVCenter, QString::fromUtf8(items[i]));
            // Item 3 gets an arrow 10 pixels in from the item's right edge, keyed on magenta.
            if (i == 3)
                Part(m, menu, QRect(30, 18, 4, 7), QRect(item.right() + 1 - 10, y + 6, 4, 7), QColor(255, 0, 255));
            y += 20;
        }
    }
    // The outline cuts 3 pixels off the top corners and 4 off the bottom ones.
    QRegion region(QPolygon({QPoint(0, 3), QPoint(3, 0), QPoint(pop.width() - 3, 0), QPoint(pop.width(), 3),
                             QPoint(pop.width(), pop.height() - 4), QPoint(pop.width() - 4, pop.height()),
                             QPoint(4, pop.height()), QPoint(0, pop.height() - 4)}),
                   Qt::OddEvenFill);
    // The region is moved to the menu's place in window coordinates before drawing. Clipping is
    // then switched off so that later drawing is not clipped.
    p.setClipRegion(region.translated(pop.topLeft()));
    p.drawImage(pop.topLeft(), popup);
    p.setClipping(false);
    // Status bar along the bottom of the client area, with one panel separator.
    Part(p, status, QRect(0, 0, 2, 20), QRect(2, by - 20, 2, 20));
    Part(p, status, QRect(2, 0, 2, 20), QRect(4, by - 20, W - 6, 20));
    Part(p, status, QRect(4, 0, 2, 20), QRect(200, by - 20, 2, 20));
    p.setPen(Qt::black);
    p.drawText(QRect(8, by - 20, 180, 20), Qt::AlignVCenter, "就绪");
    // Ends the painter before win is drawn into another image below.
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
    // Each image is drawn 6 times its size over 6-pixel checker squares, one per source pixel, so
    // transparent pixels show the pattern.
    const int zoom = 6;
    const QStringList names = {"SkinForm.bmp", "SystemButton.png", "Button.bmp", "Menu.png", "ToolBtn.png",
                               "ScrollBar.png", "CheckRadiobtn.png", "Statusbar.bmp", "TabControl.png", "Edit.png",
                               "Combobox.png", "OutLookbar.png", "trackbarDrag.png", "Arrow.bmp", "ScrollBarBgV.bmp",
                               "ScrollBarBgH.bmp", "MAINICON.ico"};
    // Images are laid left to right on a fixed 1500 x 1350 canvas, 20 pixels apart, and wrap when
    // the next one would come within 10 pixels of the right edge.
    QImage sheet(1500, 1350, QImage::Format_RGB32);
    sheet.fill(QColor(90, 90, 90));
    QPainter p(&sheet);
    int x = 10, y = 10, rowHeight = 0;
    for (const QString& name : names) {
        // Images are drawn as stored, without conversion. One that fails to load has size 0 and
        // takes up only its label and the 20-pixel gap.
        const QImage image(folder.filePath(name));
        const QSize size = image.size() * zoom;
        if (x + size.width() > sheet.width() - 10) {
            x = 10;
            // rowHeight is the tallest image in the row. The next row starts 30 pixels below it,
            // leaving room for the labels drawn 14 pixels under each image.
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

} // namespace skinart
