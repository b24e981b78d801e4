// Stands in for the class library's graphics unit: colours, pens, brushes, fonts, bitmaps and pictures on QImage.
#pragma once

#include <QFont>
#include <QImage>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

#include "Types.h"

class TCanvas;

// A colour: red in the low byte, blue in the third; negative values name a system colour by its low byte.
using TColor = std::int32_t;

constexpr TColor RGB(int r, int g, int b) { return TColor((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16)); }
constexpr int GetRValue(TColor c) { return c & 0xFF; }
constexpr int GetGValue(TColor c) { return (c >> 8) & 0xFF; }
constexpr int GetBValue(TColor c) { return (c >> 16) & 0xFF; }

constexpr TColor clSystemColor = TColor(0xFF000000);
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;

constexpr TColor clBlack = 0x000000, clMaroon = 0x000080, clGreen = 0x008000, clOlive = 0x008080;
constexpr TColor clNavy = 0x800000, clPurple = 0x800080, clTeal = 0x808000, clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0, clRed = 0x0000FF, clLime = 0x00FF00, clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000, clFuchsia = 0xFF00FF, clAqua = 0xFFFF00, clWhite = 0xFFFFFF;
constexpr TColor clMoneyGreen = 0xC0DCC0, clSkyBlue = 0xF0CAA6, clCream = 0xF0FBFF, clMedGray = 0xA4A0A0;

// System colours, by the index of the platform's colour table.
constexpr TColor clScrollBar = clSystemColor | 0, clBackground = clSystemColor | 1;
constexpr TColor clActiveCaption = clSystemColor | 2, clInactiveCaption = clSystemColor | 3;
constexpr TColor clMenu = clSystemColor | 4, clWindow = clSystemColor | 5, clWindowFrame = clSystemColor | 6;
constexpr TColor clMenuText = clSystemColor | 7, clWindowText = clSystemColor | 8;
constexpr TColor clCaptionText = clSystemColor | 9, clActiveBorder = clSystemColor | 10;
constexpr TColor clInactiveBorder = clSystemColor | 11, clAppWorkSpace = clSystemColor | 12;
constexpr TColor clHighlight = clSystemColor | 13, clHighlightText = clSystemColor | 14;
constexpr TColor clBtnFace = clSystemColor | 15, clBtnShadow = clSystemColor | 16;
constexpr TColor clGrayText = clSystemColor | 17, clBtnText = clSystemColor | 18;
constexpr TColor clInactiveCaptionText = clSystemColor | 19, clBtnHighlight = clSystemColor | 20;
constexpr TColor cl3DDkShadow = clSystemColor | 21, cl3DLight = clSystemColor | 22;
constexpr TColor clInfoText = clSystemColor | 23, clInfoBk = clSystemColor | 24;
constexpr TColor clHotLight = clSystemColor | 26, clGradientActiveCaption = clSystemColor | 27;
constexpr TColor clGradientInactiveCaption = clSystemColor | 28, clMenuHighlight = clSystemColor | 29;
constexpr TColor clMenuBar = clSystemColor | 30;

TColor GetSysColor(int index);   // the fixed system colour table (0 for an unknown index)
TColor ColorToRGB(TColor color); // resolves a system colour; other values pass unchanged
QColor ToQColor(TColor color);   // resolved, opaque
TColor ColorFromRgb(QRgb rgb);   // the colour of a pixel, alpha dropped

enum TBrushStyle { bsSolid, bsClear };
struct TBrush {
    TColor Color = clWhite;
    TBrushStyle Style = bsSolid;
};

enum TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear };
struct TPen {
    TColor Color = clBlack;
    int Width = 1;
    TPenStyle Style = psSolid;
};

enum TFontStyle : unsigned { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = unsigned;

// Height < 0 is the character height in pixels, > 0 the cell height; Size is in points at 96 pixels per inch.
struct TFont {
    QString Name = QStringLiteral("Tahoma");
    int Height = -11;
    TColor Color = clWindowText;
    TFontStyles Style = 0;

    int Size() const;
    void SetSize(int points);
    QFont ToQFont() const;
    bool operator==(const TFont&) const = default;
};

// Layouts of the bitmap's pixels; pfDevice and pfCustom are stored as 32-bit.
enum TPixelFormat { pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfCustom };

// A picture that can draw itself into a rectangle of a canvas.
class TGraphic {
public:
    virtual ~TGraphic();
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    bool Empty() const { return Width() <= 0 || Height() <= 0; }
    // Draws the whole picture scaled into Dest (nearest neighbour), honouring transparency.
    virtual void Draw(TCanvas& canvas, const TRect& dest) const = 0;
    // The pixels as 32-bit ARGB (not premultiplied).
    virtual QImage ToImage() const = 0;
    virtual bool LoadFromFile(const QString& path) = 0;
    virtual std::unique_ptr<TGraphic> Clone() const = 0;

    bool Transparent() const { return transparent_; }
    void SetTransparent(bool value);

    std::function<void()> OnChange;

protected:
    void Changed();
    bool transparent_ = false;
};

// An off-screen bitmap with its own canvas; pixels live in a QImage of the bitmap's pixel format.
class TBitmap : public TGraphic {
public:
    TBitmap();
    TBitmap(int width, int height, TPixelFormat format = pf24bit);
    TBitmap(const TBitmap& other);
    ~TBitmap() override;
    TBitmap& operator=(const TBitmap& other);

    int Width() const override { return image_.width(); }
    int Height() const override { return image_.height(); }
    void SetSize(int width, int height);
    void SetWidth(int width) { SetSize(width, Height()); }
    void SetHeight(int height) { SetSize(Width(), height); }

    TPixelFormat PixelFormat() const { return format_; }
    void SetPixelFormat(TPixelFormat format);

    TCanvas& Canvas();
    // Direct access to the pixels; finishes any drawing in progress on the canvas first.
    QImage& Image();
    const QImage& Image() const;
    uchar* ScanLine(int row);

    TColor Pixel(int x, int y) const; // clNone outside the bitmap
    void SetPixel(int x, int y, TColor color);

    // The colour left out when Transparent: clDefault means the lower-left pixel.
    TColor TransparentColor() const;
    void SetTransparentColor(TColor color) { transparentColor_ = color; }

    void Assign(const TGraphic& source);
    void AssignImage(const QImage& image); // keeps 24-bit when the image is opaque, else 32-bit
    bool LoadFromFile(const QString& path) override;
    bool LoadFromData(const QByteArray& bytes);
    bool LoadFromResourceName(const QString& module, const QString& name);
    bool SaveToFile(const QString& path) const;

    void Draw(TCanvas& canvas, const TRect& dest) const override;
    QImage ToImage() const override;
    std::unique_ptr<TGraphic> Clone() const override { return std::make_unique<TBitmap>(*this); }

    // Tells the bitmap that its pixels were changed directly.
    void Modified() { Changed(); }

private:
    void EndPaint() const;

    QImage image_;
    TPixelFormat format_ = pf24bit;
    TColor transparentColor_ = clDefault;
    mutable std::unique_ptr<TCanvas> canvas_;
};

// A small icon (the program's own, form icons).
class TIcon : public TGraphic {
public:
    int Width() const override { return image_.width(); }
    int Height() const override { return image_.height(); }
    void Draw(TCanvas& canvas, const TRect& dest) const override;
    QImage ToImage() const override { return image_; }
    bool LoadFromFile(const QString& path) override;
    bool LoadFromResourceName(const QString& module, const QString& name);
    std::unique_ptr<TGraphic> Clone() const override { return std::make_unique<TIcon>(*this); }
    void SetImage(const QImage& image);

private:
    QImage image_;
};

// Holds one graphic of any kind, loaded from a file by its extension.
class TPicture {
public:
    TPicture() = default;
    TPicture(const TPicture& other) { Assign(other); }
    TPicture& operator=(const TPicture& other);

    TGraphic* Graphic() const { return graphic_.get(); }
    void SetGraphic(std::unique_ptr<TGraphic> graphic);
    void Assign(const TPicture& source);
    bool LoadFromFile(const QString& path); // false, and empty, when the file does not load
    int Width() const { return graphic_ ? graphic_->Width() : 0; }
    int Height() const { return graphic_ ? graphic_->Height() : 0; }

    std::function<void()> OnChange;

private:
    std::unique_ptr<TGraphic> graphic_;
};
