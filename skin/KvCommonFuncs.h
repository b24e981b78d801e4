// Bitmap resampling and blending, colour arithmetic, gradients, parent backgrounds, transparent copies and a fast
// string replace: the free drawing routines every skinned control shares.
#pragma once

#include <QString>
#include <cstdint>

#include "Canvas.h"
#include "PngImage.h"

class QWidget;

// Styles of GradientFillRect.
enum TKvGradientDirection {
    gdDiagonalUp,
    gdDiagonalDown,
    gdHorizontalEnd,
    gdHorizontalCenter,
    gdHorizontalBox,
    gdVerticalEnd,
    gdVerticalCenter,
    gdVerticalBox,
    gdSquareBox,
    gdBigSquareBox
};

// Bits of FastStringReplace's Flags.
enum : unsigned { rfReplaceAll = 1, rfIgnoreCase = 2 };

// Bilinear resampling of Src into Dest's size (Dest at least 2 x 2; an empty Src leaves Dest as it is).
void SmoothResize(TBitmap& dest, TBitmap& src);
// Grey = (77 R + 151 G + 28 B) shr 8 on every pixel; the bitmap becomes 24-bit.
void GrayBitmap(TBitmap& bitmap);
// The same grey on the colour of every pixel of a PNG image; alpha stays.
void GrayPng(TPngImage& png);
// Lays Src on Dest at Point, Percent (mod 100) of the way to Src; KeyColor pixels (-1: Src's pixel (0, 0)) skipped.
void BlendBitmap(TBitmap& dest, TBitmap& src, TPoint point, int percent, TColor keyColor);
// Moves the pixels of Rect Percent of the way back toward Color (selected rows); the bitmap becomes 32-bit.
void BlendRectColor(TBitmap& bitmap, const TRect& rect, TColor color, int percent);
// Copies SrcRect of SrcCanvas (an image canvas) into DestRect, scaled, leaving out KeyColor.
void TransparentDraw(TCanvas& destCanvas, const TCanvas& srcCanvas, const TRect& destRect, const TRect& srcRect,
                     TColor keyColor);

// Per channel c1 + Percent * (c2 - c1) div 100.
TColor BlendColor(TColor color1, TColor color2, int percent);
// Lightens (Offset > 0) or darkens (< 0) a colour; Offset outside -127..127 raises Exception.
TColor ChangeBrightness(TColor color, int offset);
void ColorToRGBBytes(TColor color, std::uint8_t& r, std::uint8_t& g, std::uint8_t& b);
std::uint8_t ClampByte(int value);
int SwapRedBlue(int value); // exchanges the low and the third byte
int Min(int a, int b);
int Max(int a, int b);
int RectWidth(const TRect& r);
int RectHeight(const TRect& r);
bool IsPrimaryButtonDown();

// Fills Rect with a gradient from BeginColor to EndColor; Colors sets the shortest band (1: every colour change).
void GradientFillRect(TCanvas& canvas, const TRect& rect, TKvGradientDirection direction, TColor beginColor,
                      TColor endColor, std::uint8_t colors);
// A colour ramp from Point along Length pixels: horizontal for Kind gdHorizontalEnd, vertical for gdVerticalEnd.
void GradientLine(TCanvas& canvas, TPoint point, TColor color1, TColor color2, int kind, int length);

// Paints the parent's own background and client drawing (not its children) under the control onto the canvas.
void PaintParentBackground(QWidget* control, TCanvas& canvas, bool invalidateParent);

// Replaces the first (or, with rfReplaceAll, every) OldPattern; rfIgnoreCase folds ASCII letters only.
QString FastStringReplace(const QString& s, const QString& oldPattern, const QString& newPattern, unsigned flags);
bool MatchAt(const QString& s, int pos, const QString& pattern, bool ignoreCase);
QString ReplaceText(const QString& s, const QString& oldPattern, const QString& newPattern, bool all, bool ignoreCase);
