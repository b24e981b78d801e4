/*
 * Resolves colours through a fixed system table, turns fonts into QFont, and implements the
 * graphics on QImage. A TBitmap keeps its pixels in a QImage of its pixel format, with a canvas
 * created on first use. Every direct access goes through Image(), which first ends the canvas's
 * painting, so the painter never holds the image while it is replaced or read. Changes are
 * reported through Changed() to OnChange. TPicture owns one graphic and picks its kind from a
 * file's extension.
 */
#include "Graphics.h"

#include <QFileInfo>
#include <array>
#include <cmath>

#include "Canvas.h"
#include "PngImage.h"
#include "Resources.h"

namespace {

// The platform's default colour scheme, by system colour index.
constexpr std::array<TColor, 31> kSystemColors = {
    RGB(200, 200, 200), // scroll bar
    RGB(0, 0, 0),       // background
    RGB(153, 180, 209), // active caption
    RGB(191, 205, 219), // inactive caption
    RGB(240, 240, 240), // menu
    RGB(255, 255, 255), // window
    RGB(100, 100, 100), // window frame
    RGB(0, 0, 0),       // menu text
    RGB(0, 0, 0),       // window text
    RGB(0, 0, 0),       // caption text
    RGB(180, 180, 180), // active border
    RGB(244, 247, 252), // inactive border
    RGB(171, 171, 171), // application work space
    RGB(51, 153, 255),  // highlight
    RGB(255, 255, 255), // highlight text
    RGB(240, 240, 240), // button face
    RGB(160, 160, 160), // button shadow
    RGB(109, 109, 109), // grey text
    RGB(0, 0, 0),       // button text
    RGB(67, 78, 84),    // inactive caption text
    RGB(255, 255, 255), // button highlight
    RGB(105, 105, 105), // 3D dark shadow
    RGB(227, 227, 227), // 3D light
    RGB(0, 0, 0),       // info text
    RGB(255, 255, 225), // info background
    RGB(0, 0, 0),       // (unused)
    RGB(0, 102, 204),   // hot light
    RGB(185, 209, 234), // gradient active caption
    RGB(215, 228, 242), // gradient inactive caption
    RGB(51, 153, 255),  // menu highlight
    RGB(240, 240, 240), // menu bar
};

// QImage has no 4-bit format, so pf4bit shares Indexed8. The last return covers values outside the
// enum.
QImage::Format QtFormat(TPixelFormat format)
{
    switch (format) {
    case pf1bit: return QImage::Format_Mono;
    case pf4bit:
    case pf8bit: return QImage::Format_Indexed8;
    case pf15bit: return QImage::Format_RGB555;
    case pf16bit: return QImage::Format_RGB16;
    case pf24bit: return QImage::Format_BGR888;
    case pf32bit:
    case pfDevice:
    case pfCustom: return QImage::Format_RGB32;
    }
    return QImage::Format_RGB32;
}

// A 32-bit bitmap keeps the alpha of a source that has it; every other case drops to the opaque Qt
// format.
QImage Converted(const QImage& image, TPixelFormat format)
{
    if (format == pf32bit && image.hasAlphaChannel())
        return image.convertToFormat(QImage::Format_ARGB32);
    return image.convertToFormat(QtFormat(format));
}

} // namespace

TColor GetSysColor(int index)
{
    // An unknown index gives 0, which is black.
    if (index < 0 || index >= int(kSystemColors.size()))
        return 0;
    return kSystemColors[std::size_t(index)];
}

TColor ColorToRGB(TColor color)
{
    // A negative colour carries its table index in the low byte: clBtnFace (0xFF00000F) gives
    // index 15, RGB(240, 240, 240). clNone and clDefault are positive and pass through unchanged.
    if (color < 0)
        return GetSysColor(color & 0xFF);
    return color;
}

QColor ToQColor(TColor color)
{
    const TColor c = ColorToRGB(color);
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

TColor ColorFromRgb(QRgb rgb) { return RGB(qRed(rgb), qGreen(rgb), qBlue(rgb)); }

int TFont::Size() const
{
    // Positive and negative heights are treated alike here. Height -11 gives 11 * 72 / 96 = 8.25,
    // which rounds to 8 points.
    const int pixels = Height < 0 ? -Height : Height;
    return int(std::lround(pixels * 72.0 / 96.0));
}

// 8 points gives 8 * 96 / 72 = 10.67, which rounds to 11, stored as -11, a character height.
void TFont::SetSize(int points) { Height = -int(std::lround(points * 96.0 / 72.0)); }

QFont TFont::ToQFont() const
{
    QFont font(Name);
    // A cell height is a little more than the character height; the glyphs are sized by the latter.
    const int pixels = Height < 0 ? -Height : (Height > 0 ? std::max(1, Height * 7 / 8) : 12);
    font.setPixelSize(pixels);
    font.setBold(Style & fsBold);
    font.setItalic(Style & fsItalic);
    font.setUnderline(Style & fsUnderline);
    font.setStrikeOut(Style & fsStrikeOut);
    return font;
}

// ---- TGraphic

TGraphic::~TGraphic() = default;

void TGraphic::SetTransparent(bool value)
{
    // OnChange fires only on a real change.
    if (transparent_ == value)
        return;
    transparent_ = value;
    Changed();
}

void TGraphic::Changed()
{
    if (OnChange)
        OnChange();
}

// ---- TBitmap

TBitmap::TBitmap() = default;

TBitmap::TBitmap(int width, int height, TPixelFormat format) : format_(format) { SetSize(width, height); }

// other.Image() ends the other bitmap's painting, so pending drawing is copied. The canvas is not
// copied, and the copy makes its own on demand. transparent_ belongs to the base, so it is set in
// the body.
TBitmap::TBitmap(const TBitmap& other)
    : TGraphic(), image_(other.Image()), format_(other.format_), transparentColor_(other.transparentColor_)
{
    transparent_ = other.transparent_;
}

TBitmap::~TBitmap() = default;

TBitmap& TBitmap::operator=(const TBitmap& other)
{
    if (this != &other)
        Assign(other);
    return *this;
}

void TBitmap::EndPaint() const
{
    // Releasing the painter lets image_ be read or replaced while no QPainter is active on it.
    if (canvas_)
        canvas_->Release();
}

void TBitmap::SetSize(int width, int height)
{
    // Negative sizes clamp to 0. The early return needs a non-null image, so a null 0x0 bitmap is
    // still rebuilt.
    width = std::max(0, width);
    height = std::max(0, height);
    if (width == Width() && height == Height() && !image_.isNull())
        return;
    EndPaint();
    QImage grown(width, height, QtFormat(format_));
    // Indexed and mono images are filled in 32-bit white and then converted, which gives them a
    // colour table.
    if (grown.format() == QImage::Format_Indexed8 || grown.format() == QImage::Format_Mono) {
        grown = QImage(width, height, QImage::Format_RGB32);
        grown.fill(Qt::white);
        grown = Converted(grown, format_);
    } else {
        grown.fill(Qt::white);
    }
    // Old pixels go to the top-left in Source mode, so they are copied rather than blended.
    // Growing leaves a white margin and shrinking crops.
    if (!image_.isNull() && width > 0 && height > 0) {
        QPainter p(&grown);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(0, 0, image_.convertToFormat(QImage::Format_ARGB32));
    }
    image_ = grown;
    Changed();
}

void TBitmap::SetPixelFormat(TPixelFormat format)
{
    if (format == format_)
        return;
    EndPaint();
    format_ = format;
    if (!image_.isNull())
        image_ = Converted(image_, format);
    Changed();
}

TCanvas& TBitmap::Canvas()
{
    // Created once over image_. Its painter begins only when something is drawn.
    if (!canvas_)
        canvas_ = std::make_unique<TCanvas>(&image_);
    return *canvas_;
}

QImage& TBitmap::Image()
{
    EndPaint();
    return image_;
}

const QImage& TBitmap::Image() const
{
    // Allowed on a const bitmap because canvas_ is mutable.
    EndPaint();
    return image_;
}

uchar* TBitmap::ScanLine(int row) { return Image().scanLine(row); }

TColor TBitmap::Pixel(int x, int y) const
{
    if (x < 0 || y < 0 || x >= Width() || y >= Height())
        return clNone;
    return ColorFromRgb(Image().pixel(x, y));
}

void TBitmap::SetPixel(int x, int y, TColor color)
{
    if (x < 0 || y < 0 || x >= Width() || y >= Height())
        return;
    Image().setPixel(x, y, ToQColor(color).rgb());
}

TColor TBitmap::TransparentColor() const
{
    if (transparentColor_ != clDefault)
        return transparentColor_;
    // With no colour set, a 10x10 bitmap uses pixel (0, 9). An empty bitmap gives clNone.
    return Empty() ? clNone : Pixel(0, Height() - 1);
}

void TBitmap::Assign(const TGraphic& source)
{
    if (&source == this)
        return;
    EndPaint();
    // A bitmap source copies pixels, format and both transparency settings. Any other graphic
    // comes through ToImage, gets a format chosen by its alpha, and keeps this bitmap's
    // transparent colour.
    if (auto* bitmap = dynamic_cast<const TBitmap*>(&source)) {
        image_ = bitmap->Image();
        format_ = bitmap->format_;
        transparentColor_ = bitmap->transparentColor_;
        transparent_ = bitmap->transparent_;
    } else {
        const QImage image = source.ToImage();
        format_ = image.hasAlphaChannel() ? pf32bit : pf24bit;
        image_ = Converted(image, format_);
        transparent_ = source.Transparent();
    }
    Changed();
}

void TBitmap::AssignImage(const QImage& image)
{
    EndPaint();
    // A null image empties the bitmap but keeps format_.
    if (image.isNull()) {
        image_ = QImage();
    } else {
        format_ = image.hasAlphaChannel() ? pf32bit : pf24bit;
        image_ = Converted(image, format_);
    }
    Changed();
}

bool TBitmap::LoadFromFile(const QString& path)
{
    QImage image(path);
    if (image.isNull())
        return false;
    AssignImage(image);
    return true;
}

bool TBitmap::LoadFromData(const QByteArray& bytes)
{
    QImage image;
    if (!image.loadFromData(bytes))
        return false;
    AssignImage(image);
    return true;
}

bool TBitmap::LoadFromResourceName(const QString& module, const QString& name)
{
    const QString path = FindResource(module, name, RT_BITMAP);
    return !path.isEmpty() && LoadFromFile(path);
}

// Always written as BMP, whatever the extension.
bool TBitmap::SaveToFile(const QString& path) const { return Image().save(path, "BMP"); }

void TBitmap::Draw(TCanvas& canvas, const TRect& dest) const
{
    if (Empty())
        return;
    const TRect all = Bounds(0, 0, Width(), Height());
    // Transparent bitmaps leave out the key colour. Others are stretched opaque.
    if (transparent_)
        canvas.TransparentBlt(dest, Image(), all, TransparentColor());
    else
        canvas.StretchBlt(dest, Image(), all);
}

QImage TBitmap::ToImage() const { return Image().convertToFormat(QImage::Format_ARGB32); }

// ---- TIcon

void TIcon::Draw(TCanvas& canvas, const TRect& dest) const
{
    // Drawn with per-pixel alpha. An icon has no canvas, so there is no painting to end.
    if (!Empty())
        canvas.AlphaBlt(dest, image_, Bounds(0, 0, Width(), Height()));
}

bool TIcon::LoadFromFile(const QString& path)
{
    QImage image(path);
    if (image.isNull())
        return false;
    SetImage(image);
    return true;
}

bool TIcon::LoadFromResourceName(const QString& module, const QString& name)
{
    const QString path = FindResource(module, name, RT_ICON);
    return !path.isEmpty() && LoadFromFile(path);
}

void TIcon::SetImage(const QImage& image)
{
    image_ = image.convertToFormat(QImage::Format_ARGB32);
    Changed();
}

// ---- TPicture

TPicture& TPicture::operator=(const TPicture& other)
{
    if (this != &other)
        Assign(other);
    return *this;
}

void TPicture::SetGraphic(std::unique_ptr<TGraphic> graphic)
{
    // The previous graphic is destroyed. OnChange fires even when the new one is null.
    graphic_ = std::move(graphic);
    if (OnChange)
        OnChange();
}

void TPicture::Assign(const TPicture& source)
{
    // A deep copy through Clone. A null source empties this picture.
    SetGraphic(source.graphic_ ? source.graphic_->Clone() : nullptr);
}

bool TPicture::LoadFromFile(const QString& path)
{
    // The extension is compared in lower case. Anything other than png or ico, including no
    // extension, loads as a bitmap.
    const QString ext = QFileInfo(path).suffix().toLower();
    std::unique_ptr<TGraphic> graphic;
    if (ext == QLatin1String("png"))
        graphic = std::make_unique<TPngImage>();
    else if (ext == QLatin1String("ico"))
        graphic = std::make_unique<TIcon>();
    else
        graphic = std::make_unique<TBitmap>();
    if (!graphic->LoadFromFile(path)) {
        // A failed load leaves the picture empty, not holding its previous graphic.
        SetGraphic(nullptr);
        return false;
    }
    SetGraphic(std::move(graphic));
    return true;
}
