// Stands in for the PNG unit's image: a PNG decoded to 32-bit ARGB that keeps its per-pixel alpha.
#pragma once

#include "Graphics.h"

// How the file carried transparency: none, one transparent colour, or an alpha channel.
enum TPngTransparencyMode { ptmNone, ptmBit, ptmPartial };

class TPngImage : public TGraphic {
public:
    int Width() const override { return image_.width(); }
    int Height() const override { return image_.height(); }
    void Draw(TCanvas& canvas, const TRect& dest) const override; // alpha-blended onto what is there
    QImage ToImage() const override { return image_; }
    std::unique_ptr<TGraphic> Clone() const override { return std::make_unique<TPngImage>(*this); }

    bool LoadFromFile(const QString& path) override;
    bool LoadFromData(const QByteArray& bytes); // false, and empty, when the bytes are not a PNG
    bool LoadFromResourceName(const QString& module, const QString& name);
    void Assign(const TPngImage& source);

    TPngTransparencyMode TransparencyMode() const { return mode_; }
    // Gives the image an alpha channel where it has none: opaque everywhere but at a transparent colour.
    void CreateAlpha();
    bool HasAlpha() const { return hasAlpha_; }

    TColor Pixel(int x, int y) const; // clNone outside the image
    int Alpha(int x, int y) const;
    const QImage& Image() const { return image_; }
    QImage& Image() { return image_; }
    void Modified() { Changed(); }

private:
    QImage image_; // Format_ARGB32
    TPngTransparencyMode mode_ = ptmNone;
    bool hasAlpha_ = false;
};
