/*
 * Keeps pictures of one fixed size as 32-bit ARGB images in a vector. Every Add variant turns its
 * source into ARGB, makes the masked pixels fully transparent, and passes it to AddCut, which
 * slices it into pieces. Draw greys disabled pictures before alpha blending, and GetBitmap reuses
 * Draw on a bitmap's canvas. Each change that alters the list fires OnChange.
 */
#include "ImgList.h"

TImageList::TImageList(int width, int height) : width_(width), height_(height) {}

void TImageList::SetSize(int width, int height)
{
    // Stored pictures keep their old size, so a new size discards them all.
    if (width == width_ && height == height_)
        return;
    width_ = width;
    height_ = height;
    images_.clear();
    Changed();
}

void TImageList::Changed()
{
    if (OnChange)
        OnChange();
}

int TImageList::AddCut(const QImage& argb)
{
    // Returns -1 for a null image or a non-positive list size.
    if (argb.isNull() || width_ <= 0 || height_ <= 0)
        return -1;
    const int first = Count();
    // A 48-wide strip with width 16 gives 3 pictures. A 20-wide strip gives 1, dropping the last 4
    // columns. A 10-wide strip gives 1 with its right side transparent. Only the top rows, up to
    // the list height, are used.
    const int pieces = std::max(1, argb.width() / width_);
    for (int i = 0; i < pieces; ++i) {
        QImage piece(width_, height_, QImage::Format_ARGB32);
        piece.fill(Qt::transparent);
        QPainter p(&piece);
        // Source mode copies alpha instead of blending it over the transparent fill.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(QPoint(0, 0), argb, QRect(i * width_, 0, width_, height_));
        p.end();
        images_.push_back(piece);
    }
    Changed();
    return first;
}

int TImageList::AddMasked(const TBitmap& bitmap, TColor maskColor)
{
    if (bitmap.Empty())
        return -1;
    QImage argb = bitmap.Image().convertToFormat(QImage::Format_ARGB32);
    // clDefault uses the lower-left pixel. Matching ignores alpha, and a match becomes fully
    // transparent black.
    const TColor key = maskColor == clDefault ? bitmap.Pixel(0, bitmap.Height() - 1) : ColorToRGB(maskColor);
    const QRgb keyRgb = ToQColor(key).rgb() & 0xFFFFFF;
    for (int y = 0; y < argb.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(argb.scanLine(y));
        for (int x = 0; x < argb.width(); ++x)
            if ((line[x] & 0xFFFFFF) == keyRgb)
                line[x] = 0;
    }
    return AddCut(argb);
}

int TImageList::Add(const TBitmap& bitmap, const TBitmap* mask)
{
    if (bitmap.Empty())
        return -1;
    QImage argb = bitmap.Image().convertToFormat(QImage::Format_ARGB32);
    if (mask && !mask->Empty()) {
        const QImage m = mask->Image().convertToFormat(QImage::Format_RGB32);
        // Only the area shared by image and mask is masked.
        for (int y = 0; y < std::min(argb.height(), m.height()); ++y)
            for (int x = 0; x < std::min(argb.width(), m.width()); ++x)
                if ((m.pixel(x, y) & 0xFFFFFF) != 0)
                    argb.setPixel(x, y, 0);
    }
    return AddCut(argb);
}

int TImageList::AddImage(const QImage& image)
{
    if (image.isNull())
        return -1;
    QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    // Nearest-neighbour scaling, ignoring the aspect ratio.
    if (argb.size() != QSize(width_, height_))
        argb = argb.scaled(width_, height_, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    images_.push_back(argb);
    Changed();
    return Count() - 1;
}

void TImageList::Delete(int index)
{
    if (index < 0 || index >= Count())
        return;
    images_.erase(images_.begin() + index);
    Changed();
}

void TImageList::Clear()
{
    if (images_.empty())
        return;
    images_.clear();
    Changed();
}

QImage TImageList::Image(int index) const
{
    if (index < 0 || index >= Count())
        return {};
    return images_[std::size_t(index)];
}

void TImageList::Draw(TCanvas& canvas, int x, int y, int index, bool enabled) const
{
    QImage image = Image(index);
    if (image.isNull())
        return;
    if (!enabled) {
        for (int row = 0; row < image.height(); ++row) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(row));
            for (int col = 0; col < image.width(); ++col) {
                // The weights sum to 256. The grey moves halfway to white and alpha is halved:
                // black at 255 becomes 127 at 127.
                const int grey = (qRed(line[col]) * 77 + qGreen(line[col]) * 151 + qBlue(line[col]) * 28) >> 8;
                const int light = grey + (255 - grey) / 2;
                line[col] = qRgba(light, light, light, qAlpha(line[col]) / 2);
            }
        }
    }
    canvas.AlphaBlt(Bounds(x, y, width_, height_), image, Bounds(0, 0, width_, height_));
}

bool TImageList::GetBitmap(int index, TBitmap& bitmap) const
{
    if (index < 0 || index >= Count())
        return false;
    // SetSize keeps the existing pixels, so the picture is blended over them. Release ends the
    // painter before the caller reads the image.
    bitmap.SetSize(width_, height_);
    Draw(bitmap.Canvas(), 0, 0, index);
    bitmap.Canvas().Release();
    return true;
}
