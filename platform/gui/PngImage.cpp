#include "PngImage.h"

#include <QFile>

#include "Canvas.h"
#include "Resources.h"

namespace {

// The colour type in the header and whether a tRNS chunk comes before the image data.
TPngTransparencyMode ModeFromHeader(const QByteArray& bytes)
{
    if (bytes.size() < 33)
        return ptmNone;
    const int colorType = static_cast<unsigned char>(bytes[25]);
    if (colorType == 4 || colorType == 6)
        return ptmPartial;
    const int data = bytes.indexOf("IDAT");
    const int trns = bytes.indexOf("tRNS");
    return (trns >= 0 && (data < 0 || trns < data)) ? ptmBit : ptmNone;
}

} // namespace

void TPngImage::Draw(TCanvas& canvas, const TRect& dest) const
{
    if (!Empty())
        canvas.AlphaBlt(dest, image_, Bounds(0, 0, Width(), Height()));
}

bool TPngImage::LoadFromFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        LoadFromData({});
        return false;
    }
    return LoadFromData(file.readAll());
}

bool TPngImage::LoadFromData(const QByteArray& bytes)
{
    QImage image;
    const bool ok = bytes.startsWith("\x89PNG\r\n\x1a\n") && image.loadFromData(bytes, "PNG");
    image_ = ok ? image.convertToFormat(QImage::Format_ARGB32) : QImage();
    mode_ = ok ? ModeFromHeader(bytes) : ptmNone;
    hasAlpha_ = ok && mode_ == ptmPartial;
    Changed();
    return ok;
}

bool TPngImage::LoadFromResourceName(const QString& module, const QString& name)
{
    const QString path = FindResource(module, name, RT_PNG);
    if (path.isEmpty()) {
        LoadFromData({});
        return false;
    }
    return LoadFromFile(path);
}

void TPngImage::Assign(const TPngImage& source)
{
    image_ = source.image_;
    mode_ = source.mode_;
    hasAlpha_ = source.hasAlpha_;
    Changed();
}

void TPngImage::CreateAlpha()
{
    // The decoder already turned a transparent colour into alpha 0; everything else is opaque.
    hasAlpha_ = true;
}

TColor TPngImage::Pixel(int x, int y) const
{
    if (x < 0 || y < 0 || x >= Width() || y >= Height())
        return clNone;
    return ColorFromRgb(image_.pixel(x, y));
}

int TPngImage::Alpha(int x, int y) const
{
    if (x < 0 || y < 0 || x >= Width() || y >= Height())
        return 0;
    return qAlpha(image_.pixel(x, y));
}
