// The mail page's owner drawing: the mail list's column header, its group rows and message rows, and the
// attachment rows. Drawing never shows a message box: a picture that fails to draw is left out.
#include "FrameEmail.h"

#include <QFileIconProvider>
#include <QFileInfo>
#include <map>

#include "KvCommonFuncs.h"
#include "KvExpandList.h"
#include "KvListView.h"
#include "KvMailPictures.h"
#include "KvMailRows.h"

namespace {

// Colour of the dotted separator that DrawColumn draws at each header column's right edge.
constexpr TColor kHeaderDots = 10066329;
constexpr TColor kExpanderPen = 13408665;
// Side in pixels of the square expander box on a group row; it sits 5 px in, so it spans 5 to 14
// and clears the caption at kGroupCaptionLeft.
constexpr int kExpander = 9;
constexpr int kGroupCaptionLeft = 20;
constexpr int kEnvelopeLeft = 15;
constexpr int kAttachmentIconLeft = 8;

// Which corner pixel of a picture gives its transparent colour; NoKey draws the picture opaque.
enum TKeyCorner { NoKey, BottomLeft, BottomRight, TopLeft };

// A picture of "IconRes/MailInfo/" as an image, made once.
const QImage& MailInfoImage(const QString& name)
{
    // Cached by name on first use; a missing graphic is cached as a null image, which DrawPicture
    // then skips, so the lookup is not repeated.
    static std::map<QString, QImage> images;
    auto it = images.find(name);
    if (it == images.end()) {
        const TGraphic* graphic = KvMailPictures::IconRes(QStringLiteral("MailInfo/") + name).Graphic();
        it = images.emplace(name, graphic ? graphic->ToImage() : QImage()).first;
    }
    return it->second;
}

// The importance picture moved half way to red, its key colour (the bottom-right pixel) kept.
const QImage& ImportantImage()
{
    // Built on the first call only; converted to RGB32 so pixels compare as plain values, and
    // pixels equal to the key are left alone so the BottomRight keying in the callers still drops
    // the background.
    static const QImage tinted = [] {
        QImage image = MailInfoImage(QStringLiteral("UnImportant.bmp")).convertToFormat(QImage::Format_RGB32);
        // A missing source picture stays null for the life of the program.
        if (image.isNull())
            return image;
        const QRgb key = image.pixel(image.width() - 1, image.height() - 1);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) != key)
                    image.setPixel(x, y, ToQColor(BlendColor(ColorFromRgb(image.pixel(x, y)), clRed, 50)).rgb());
        return image;
    }();
    return tinted;
}

QPoint KeyPixel(const QImage& image, TKeyCorner corner)
{
    switch (corner) {
    case BottomRight: return {image.width() - 1, image.height() - 1};
    case TopLeft: return {0, 0};
    // Covers BottomLeft and also NoKey, though DrawPicture never asks for a key when the corner is
    // NoKey.
    default: return {0, image.height() - 1};
    }
}

// Draws the picture with its top-left at (x, y), leaving out the colour of a corner pixel unless opaque.
void DrawPicture(TCanvas& canvas, const QImage& image, int x, int y, TKeyCorner corner)
{
    if (image.isNull())
        return;
    // Destination and source are the same size, so neither blit scales the picture.
    const TRect dest = Bounds(x, y, image.width(), image.height());
    const TRect source = Rect(0, 0, image.width(), image.height());
    if (corner == NoKey)
        canvas.StretchBlt(dest, image, source);
    else
        canvas.TransparentBlt(dest, image, source, ColorFromRgb(image.pixel(KeyPixel(image, corner))));
}

void DrawCentred(TCanvas& canvas, const QImage& image, const TRect& cell, TKeyCorner corner)
{
    // Integer centring: a 16 px picture in a 30 px cell starts 7 px in; a picture wider than the
    // cell gets a negative offset and overhangs both sides.
    DrawPicture(canvas, image, cell.Left + (cell.Width() - image.width()) / 2,
                cell.Top + (cell.Height() - image.height()) / 2, corner);
}

TRect CellOf(TKvExpandListBox& box, int column, const TRect& row)
{
    // Horizontal extent comes from the column's header rectangle, vertical extent from the row
    // being drawn.
    const TRect& c = box.Columns().GetItem(column)->ColumnRect();
    return Rect(c.Left, row.Top, c.Right, row.Bottom);
}

void DrawCellText(TCanvas& canvas, TKvExpandListBox& box, int column, const TRect& row, const QString& text)
{
    TRect cell = CellOf(box, column, row);
    // 2 px inset on each side keeps text off the column separators.
    cell.Left += 2;
    cell.Right -= 2;
    // DT_NOPREFIX makes an "&" in a sender or subject draw literally instead of underlining the
    // next character.
    canvas.DrawText(text, cell, box.Columns().GetItem(column)->GetDrawTextFlags() | DT_NOPREFIX);
}

} // namespace

void TFrameEmailManage::DrawColumn(TObject*, TCanvas* canvas, TKvExpandListColumn* column, TRect rect,
                                   bool& defaultDraw)
{
    // Set before the try, so the list skips its own drawing even when the painting below throws.
    defaultDraw = false;
    try {
        // A hot column that is not pressed is filled by stretching the one-pixel-wide strip from x
        // 5 to 6 of the tab image across the whole header cell.
        if (TKvControlSkinManager* tab = MailList->TabImage(); tab && column->Hot && !column->Pressed)
            tab->DrawPart(*canvas, Rect(5, 0, 6, tab->GetHeight()), rect);
        DrawColumnSeparator(*canvas, rect.Right, rect.Top, MailList->HeadRect().Bottom, kHeaderDots);
        // Columns 0, 1 and 3 show pictures (mail, importance, read state); every other index shows
        // its caption.
        switch (column->GetIndex()) {
        case 0: DrawCentred(*canvas, MailInfoImage(QStringLiteral("mail.bmp")), rect, BottomLeft); break;
        case 1: DrawCentred(*canvas, ImportantImage(), rect, BottomRight); break;
        case 3: DrawCentred(*canvas, MailInfoImage(QStringLiteral("unReadMailBj.bmp")), rect, TopLeft); break;
        default: {
            canvas->Brush.Style = bsClear;
            canvas->Font = MailList->ColumnFont();
            TRect text = rect;
            canvas->DrawText(column->Caption(), text, column->GetDrawTextFlags());
        }
        }
    } catch (...) {
        // A header that cannot be drawn stays as it is.
    }
}

void TFrameEmailManage::DrawGroupItem(TObject*, TBitmap* buffer, TKvExpandListItem* item, TRect rect, bool selected,
                                      bool& defaultDraw)
{
    defaultDraw = false;
    TCanvas& canvas = buffer->Canvas();
    canvas.Font = MailList->Font();
    if (selected && MailList->ShowSelected() && MailList->SkinManager()) {
        KvMailRows::DrawSelectionBand(canvas, MailList->SkinManager(), rect);
        canvas.Font.Color = clWhite;
    }
    // An empty group gets no expander; the minus stroke is drawn every time and the vertical
    // stroke only when collapsed, turning it into a plus.
    if (item->GetChildCount() > 0) {
        const TRect box = Bounds(rect.Left + 5, rect.Top + (rect.Height() - kExpander) / 2, kExpander, kExpander);
        canvas.Pen = {kExpanderPen, 1, psSolid};
        canvas.Brush = {clWhite, bsSolid};
        canvas.Rectangle(box);
        // With a 9 px box, the bar runs at 4 px down from the top, from 2 px in to 2 px short of
        // the right edge.
        canvas.MoveTo(box.Left + 2, box.Top + 4);
        canvas.LineTo(box.Right - 2, box.Top + 4);
        if (!item->Expanded()) {
            canvas.MoveTo(box.Left + 4, box.Top + 2);
            canvas.LineTo(box.Left + 4, box.Bottom - 2);
        }
    }
    canvas.Brush.Style = bsClear;
    TRect text = Rect(rect.Left + kGroupCaptionLeft, rect.Top, rect.Right, rect.Bottom);
    canvas.DrawText(item->Caption(), text, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
    canvas.Pen = {MailList->MainItemLineColor(), 1, psSolid};
    canvas.MoveTo(rect.Left, rect.Bottom);
    canvas.LineTo(rect.Right, rect.Bottom);
}

void TFrameEmailManage::DrawMailItem(TObject*, TBitmap* buffer, TKvExpandChildItem* item, TRect rect, bool selected,
                                     bool& defaultDraw)
{
    defaultDraw = false;
    try {
        // PaintMailRow can stop partway; whatever it drew before an exception is kept in the
        // buffer.
        PaintMailRow(buffer->Canvas(), item, rect, selected);
    } catch (...) {
        // A row that cannot be drawn stays as far as it got.
    }
}

void TFrameEmailManage::PaintMailRow(TCanvas& canvas, TKvExpandChildItem* item, const TRect& rect, bool selected)
{
    // Group rows have no message, so nothing is drawn for them here.
    const TKvMimeObj* mail = MailOf(item);
    if (!mail)
        return;
    const TKvMailInfo& info = mail->MailInfo;
    // Worked out once and used twice: once for the band background, and once to force white text
    // after the red for an important message, so white wins on a selected important row.
    const bool band = selected && MailList->ShowSelected() && MailList->SkinManager();
    if (band)
        KvMailRows::DrawSelectionBand(canvas, MailList->SkinManager(), rect);

    const QImage& envelope = MailInfoImage(info.UnRead ? QStringLiteral("unReadMail.bmp") : QStringLiteral("ReadMail.bmp"));
    const int envelopeLeft = rect.Left + kEnvelopeLeft;
    // The unread envelope is drawn opaque and the read one keyed by its bottom-left pixel; both
    // sit at a fixed offset in column 0 rather than in its cell.
    DrawPicture(canvas, envelope, envelopeLeft, rect.Top + (rect.Height() - envelope.height()) / 2,
                info.UnRead ? NoKey : BottomLeft);
    // An attachment name of only blanks counts as none; otherwise the clip goes right after the
    // envelope.
    if (!QString::fromStdString(info.AttachName).trimmed().isEmpty()) {
        const QImage& clip = MailInfoImage(QStringLiteral("AttatchFile.bmp"));
        DrawPicture(canvas, clip, envelopeLeft + envelope.width(), rect.Top + (rect.Height() - clip.height()) / 2,
                    BottomLeft);
    }

    canvas.Font = MailList->ChildFont();
    if (info.UnRead)
        canvas.Font.Style |= fsBold;
    if (info.IsImportant)
        canvas.Font.Color = clRed;
    if (band)
        canvas.Font.Color = clWhite;
    canvas.Brush.Style = bsClear;
    TKvExpandListBox& box = *MailList;
    // Column 1 shows the red-tinted picture for an important message and the plain one otherwise.
    if (info.IsImportant)
        DrawCentred(canvas, ImportantImage(), CellOf(box, 1, rect), BottomRight);
    else
        DrawCentred(canvas, MailInfoImage(QStringLiteral("UnImportant.bmp")), CellOf(box, 1, rect), BottomRight);
    // Text columns: 2 the sender, 4 the subject, 5 the date, 6 the size; column 3 holds the
    // read-state picture.
    DrawCellText(canvas, box, 2, rect, QString::fromStdString(info.From));
    DrawCentred(canvas,
                MailInfoImage(info.UnRead ? QStringLiteral("unReadMailBj.bmp") : QStringLiteral("ReadMailBj.bmp")),
                CellOf(box, 3, rect), TopLeft);
    DrawCellText(canvas, box, 4, rect, QString::fromStdString(info.Subject));
    DrawCellText(canvas, box, 5, rect, KvMailPage::MailDateText(info.Date));
    DrawCellText(canvas, box, 6, rect, KvMailPage::MailSizeText(info.Size));
    canvas.Pen = {box.ChildItemLineColor(), 1, psSolid};
    canvas.MoveTo(rect.Left + 5, rect.Bottom);
    canvas.LineTo(rect.Right, rect.Bottom);
}

void TFrameEmailManage::ListViewAttachDrawItem(TObject*, TKvListItem* item, TRect rect, bool& defaultDraw)
{
    defaultDraw = false;
    // Draws straight onto the list view's canvas, not a buffer, and paints no selection state.
    TCanvas& canvas = ListViewAttach->GetCanvas();
    constexpr int kIcon = 16;
    static const QFileIconProvider icons;
    // The icon is looked up from the caption taken as a file name, so it follows the name's
    // extension; the provider is created once and shared by every call.
    const QIcon icon = icons.icon(QFileInfo(item->Caption()));
    const QImage image = icon.pixmap(kIcon, kIcon).toImage();
    if (!image.isNull())
        canvas.AlphaBlt(Bounds(rect.Left + kAttachmentIconLeft, rect.Top + (rect.Height() - kIcon) / 2, kIcon, kIcon),
                        image.convertToFormat(QImage::Format_ARGB32), Rect(0, 0, image.width(), image.height()));
    canvas.Brush.Style = bsClear;
    // Text starts after the icon and a 4 px gap: 8 + 16 + 4 = 28 px from the row's left edge.
    TRect text = Rect(rect.Left + kAttachmentIconLeft + kIcon + 4, rect.Top, rect.Right, rect.Bottom);
    canvas.DrawText(item->Caption(), text, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
}
