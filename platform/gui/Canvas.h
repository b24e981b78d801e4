// Stands in for the class library's canvas: GDI drawing rules on QPainter (no antialiasing, lines without their end
// pixel, nearest-neighbour stretching, Windows text flags).
#pragma once

#include <QPainter>
#include <QPolygon>
#include <memory>
#include <vector>

#include "Graphics.h"

// Flags of DrawText.
enum : unsigned {
    DT_TOP = 0x0,
    DT_LEFT = 0x0,
    DT_CENTER = 0x1,
    DT_RIGHT = 0x2,
    DT_VCENTER = 0x4,
    DT_BOTTOM = 0x8,
    DT_WORDBREAK = 0x10,
    DT_SINGLELINE = 0x20,
    DT_EXPANDTABS = 0x40,
    DT_NOCLIP = 0x100,
    DT_CALCRECT = 0x400,
    DT_NOPREFIX = 0x800,
    DT_EDITCONTROL = 0x2000,
    DT_END_ELLIPSIS = 0x8000,
    DT_RTLREADING = 0x20000,
};

class TCanvas {
public:
    // A canvas over an image that begins painting on demand (bitmaps).
    explicit TCanvas(QImage* image);
    // A canvas over a painter that someone else began (widgets in their paint event).
    explicit TCanvas(QPainter* painter);
    ~TCanvas();
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    TBrush Brush;
    TPen Pen;
    TFont Font;
    TPoint PenPos;

    void FillRect(const TRect& r);                       // brush colour, Right and Bottom outside
    void FrameRect(const TRect& r);                      // 1-pixel outline in the brush colour
    void DrawFocusRect(const TRect& r);                  // the dotted outline of the focus: (x + y) even, inverted
    void Rectangle(const TRect& r);                      // pen outline and brush interior
    void RoundRect(const TRect& r, int cornerW, int cornerH);
    void Ellipse(const TRect& r);
    void MoveTo(int x, int y) { PenPos = {x, y}; }
    void LineTo(int x, int y);                           // the end pixel is not drawn
    void Polyline(const std::vector<TPoint>& points);
    void Polygon(const std::vector<TPoint>& points);     // brush interior and pen outline

    TColor Pixel(int x, int y) const;                    // image canvases only; clNone elsewhere
    void SetPixel(int x, int y, TColor color);

    void TextOut(int x, int y, const QString& text);
    void TextRect(const TRect& r, int x, int y, const QString& text); // clipped to r
    // Windows DrawText; with DT_CALCRECT r is resized to the text and nothing is drawn. Returns the text height.
    int DrawText(const QString& text, TRect& r, unsigned flags);
    // The text as a disabled control shows it: in Light one pixel down and right, then in Dark in its place. The
    // font's colour is Dark afterwards.
    void DrawEngravedText(const QString& text, TRect r, unsigned flags, TColor light, TColor dark);
    int TextWidth(const QString& text) const;
    int TextHeight(const QString& text) const;
    QSize TextExtent(const QString& text) const;

    void Draw(int x, int y, const TGraphic& graphic);
    void StretchDraw(const TRect& dest, const TGraphic& graphic);
    // Copies a rectangle of another canvas (an image canvas) scaled into Dest, opaque.
    void CopyRect(const TRect& dest, const TCanvas& source, const TRect& sourceRect);

    // Block transfers from an image; scaling is nearest neighbour with GDI's pixel mapping.
    void StretchBlt(const TRect& dest, const QImage& source, const TRect& sourceRect);   // opaque
    void AlphaBlt(const TRect& dest, const QImage& source, const TRect& sourceRect);     // per-pixel alpha
    void TransparentBlt(const TRect& dest, const QImage& source, const TRect& sourceRect, TColor key);

    // The image under the canvas (image canvases), or nullptr.
    const QImage* Image() const;
    // Ends painting so that the image can be touched directly; the next drawing begins it again.
    void Release();
    QPainter& Painter();

private:
    void Prepare(bool usePen, bool useBrush);
    void DrawThinLine(const TPoint& from, const TPoint& to);
    void DrawImageAt(const TRect& dest, const QImage& image);

    QImage* image_ = nullptr;
    QPainter* painter_ = nullptr;
    std::unique_ptr<QPainter> own_;
};
