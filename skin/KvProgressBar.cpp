/*
 * Draws a progress bar by composing a bitmap over the parent's painting. Paint renders the
 * parent's background into an image, and Compose fills the bar in the chosen style up to the fill
 * edge. Compose then frames the bar, adds the optional caption, and the result is stretched onto
 * the control's canvas. The Min, Max and Position setters keep Position inside the range and
 * refresh filled_ through ProgressFilledLength; Resize refreshes it too, since it depends on the
 * width. The free functions hold the arithmetic: fill length and edge, glass colours, HSV
 * conversion, rounding MulDiv, luminance and the caption-colour choice.
 */
#include "KvProgressBar.h"

#include <QPainter>
#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <utility>
#include <vector>

#include "KvCommonFuncs.h"
#include "KvSkinManager.h"

namespace {

constexpr TColor kDefaultStart = 8375449;  // RGB 153, 204, 127
constexpr TColor kDefaultEnd = 46961;      // RGB 113, 183, 0
constexpr TColor kDefaultHigh = 2948570;   // RGB 218, 253, 44
// The percent handed to BlendColor with each corner's original pixel and the frame colour in
// FrameAndCorners.
constexpr int kCornerBlend = 30;
// Width in pixels of the gradient tip in ComposeWarIII; the tip is used only when the edge passes
// 32.
constexpr int kTip = 24;                   // the bright tip of Prs_WarIII

// Pixel work on the composed bar: b(x, p) blends towards the frame colour, frame sets it.
class BarPixels {
public:
    // Holds a reference to the bitmap, so it must not outlive the bar it was made for.
    BarPixels(TBitmap& bar, TColor frame) : bar_(bar), frame_(frame) {}
    void Blend(int x, int y, int percent) { bar_.SetPixel(x, y, BlendColor(bar_.Pixel(x, y), frame_, percent)); }
    void Frame(int x, int y) { bar_.SetPixel(x, y, frame_); }
    // A line of frame pixels from x1 to x2, both included.
    void Row(int y, int x1, int x2)
    {
        for (int x = x1; x <= x2; ++x)
            Frame(x, y);
    }

private:
    TBitmap& bar_;
    TColor frame_;
};

} // namespace

// ---- plain functions

int ProgressFilledLength(int position, int min, int max, int width)
{
    // Equal bounds give an empty fill instead of a division by zero; the setters keep Max above
    // Min, so this arises only for direct callers.
    if (max == min)
        return 0;
    // The product is taken in 64 bits so large ranges cannot overflow. Example: position 30, min
    // 0, max 100, width 150 gives 30 * 150 / 100 = 45.
    return int((long long)(position - min) * width / (max - min));
}

// Examples for width 100: a length of 4 gives 2, 50 gives 50, and 100 gives 98 (normal) or 100
// (glass). The compose methods treat an edge of 2 as an empty fill.
int ProgressFillEdge(int filledLength, int width, TProgressStyle style)
{
    if (filledLength <= 6)
        return 2;
    if (filledLength < width)
        return filledLength;
    return style == prs_Glass ? width : width - 2;
}

TKvGlassColors ProgressGlassColors(TColor start, TColor end)
{
    TKvGlassColors colors;
    colors.OuterFrame = clNone;
    colors.InnerFrame = end;
    colors.TopBegin = BlendColor(start, clWhite, 80);
    colors.TopEnd = start;
    colors.BottomBegin = BlendColor(start, end, 40);
    colors.BottomEnd = end;
    return colors;
}

// Example: hue 90, saturation 255, value 255 gives sector 1 and f 30. Then p = 0 and q = 255 *
// (255 - 127) / 255 = 128, so the result is RGB(128, 255, 0).
TColor HsvToRgb(int hue, int saturation, int value)
{
    if (saturation == 0)
        return RGB(value, value, value);
    // Folds any hue, negative included, into 0..359: -30 becomes 330, and 360 becomes 0.
    const int h = ((hue % 360) + 360) % 360;
    const int sector = h / 60, f = h % 60;
    const int p = value * (255 - saturation) / 255;
    const int q = value * (255 - saturation * f / 60) / 255;
    const int t = value * (255 - saturation * (60 - f) / 60) / 255;
    switch (sector) {
    case 0: return RGB(value, t, p);
    case 1: return RGB(q, value, p);
    case 2: return RGB(p, value, t);
    case 3: return RGB(p, q, value);
    case 4: return RGB(t, p, value);
    default: return RGB(value, p, q);
    }
}

int MulDiv(int a, int b, int c)
{
    if (c == 0)
        return -1;
    const long long n = (long long)a * b, d = c;
    // The half divisor is added before dividing magnitudes, so halves round away from zero: 5 / 2
    // gives 3, and -5 / 2 gives -3.
    const long long q = (std::llabs(n) + std::llabs(d) / 2) / std::llabs(d);
    return int((n < 0) != (d < 0) ? -q : q);
}

int ProgressLuminance(TColor color)
{
    color = ColorToRGB(color);
    // The weights sum to 1000, so white gives 255 and black gives 0.
    return (GetRValue(color) * 299 + GetGValue(color) * 587 + GetBValue(color) * 114) / 1000;
}

TColor ProgressCaptionColor(TColor frame, int darkest, int lightest)
{
    const int own = ProgressLuminance(frame);
    // Example: a frame of luminance 128 over pixels from 100 to 200 is only 28 from the darkest,
    // which is below 64, so black or white is chosen instead.
    if (std::min(std::abs(own - darkest), std::abs(own - lightest)) >= ProgressCaptionContrast)
        return frame;
    // Black stands out from the darkest pixel by its luminance, white from the lightest by the rest.
    return darkest >= 255 - lightest ? clBlack : clWhite;
}

// ---- TKvProgressBar

TKvProgressBar::TKvProgressBar(TComponent* owner) : TGraphicControl(owner)
{
    // The frame colour comes from the skin registry when one exists, and is gray otherwise.
    colors_[0] = SkinManagers ? SkinManagers->GetFrameColor() : clGray;
    colors_[1] = kDefaultStart;
    colors_[2] = kDefaultEnd;
    colors_[3] = kDefaultHigh;
    SetControlStyle(ControlStyle() & ~csOpaque);
    SetBounds(0, 0, 100, 13);
}

void TKvProgressBar::Recompute() { filled_ = ProgressFilledLength(position_, min_, max_, Width()); }

void TKvProgressBar::SetMax(int value)
{
    // A maximum not above Min is ignored, which keeps the divisor in ProgressFilledLength
    // positive. The position is pulled down into the new range.
    if (value == max_ || value <= min_)
        return;
    max_ = value;
    position_ = std::min(position_, max_);
    Recompute();
    Invalidate();
}

void TKvProgressBar::SetMin(int value)
{
    if (value == min_ || value >= max_)
        return;
    min_ = value;
    position_ = std::max(position_, min_);
    Recompute();
    Invalidate();
}

void TKvProgressBar::SetPosition(int value)
{
    // Clamping comes before the comparison, so an out-of-range value that clamps to the current
    // position neither repaints nor recomputes.
    value = std::clamp(value, min_, max_);
    if (value == position_)
        return;
    position_ = value;
    Recompute();
    Invalidate();
}

void TKvProgressBar::SetShowPositionCaption(bool show)
{
    if (show == showCaption_)
        return;
    showCaption_ = show;
    Invalidate();
}

void TKvProgressBar::SetProgressStyle(TProgressStyle style)
{
    if (style == style_)
        return;
    style_ = style;
    Invalidate();
}

void TKvProgressBar::SetColors(int index, TColor color)
{
    // The mask folds any index into 0..3: index 5 sets colour 1, the start colour.
    colors_[index & 3] = color;
    Invalidate();
}

void TKvProgressBar::Resize()
{
    // The fill length scales with Width, so it is refreshed before the base class handles the new
    // size.
    Recompute();
    TGraphicControl::Resize();
}

// ---- painting

void TKvProgressBar::Paint()
{
    if (Width() <= 0 || Height() <= 0)
        return;
    // What lies under the bar is the parent's painting; a child cannot read the screen.
    QImage under(Width(), Height(), QImage::Format_RGB32);
    // White remains wherever the parent's painting leaves pixels untouched.
    under.fill(Qt::white);
    {
        // The canvas is scoped so that its drawing is finished before Compose reads the image.
        TCanvas canvas(&under);
        PaintParentBackground(this, canvas, false);
    }
    const QImage bar = Compose(under);
    Canvas().StretchBlt(Rect(0, 0, Width(), Height()), bar, Rect(0, 0, bar.width(), bar.height()));
}

QImage TKvProgressBar::Compose(const QImage& background)
{
    TBitmap bar;
    bar.AssignImage(background.convertToFormat(QImage::Format_RGB32));
    const int w = bar.Width(), h = bar.Height();
    // The corners are read before any style draws, so FrameAndCorners can blend the original
    // background into the frame's corners.
    const TColor corners[4] = {bar.Pixel(0, 0), bar.Pixel(w - 1, 0), bar.Pixel(0, h - 1), bar.Pixel(w - 1, h - 1)};
    const int edge = ProgressFillEdge(filled_, w, style_);
    switch (style_) {
    case prs_Glass:
        ComposeGlass(bar, edge);
        FrameAndCorners(bar, corners);
        break;
    case Prs_HSV:
        ComposeHsv(bar, edge);
        FrameAndCorners(bar, corners);
        break;
    case Prs_WarIII:
        ComposeWarIII(bar, edge);
        FrameAndCorners(bar, corners);
        break;
    // The normal style draws its own rounded frame, so it skips FrameAndCorners.
    case Prs_Normal: ComposeNormal(bar, edge); break;
    }
    if (showCaption_)
        DrawCaption(bar);
    return bar.Image();
}

// The position centred in the frame colour; where the frame colour would not stand out from what the caption
// covers (the fill, mostly), the columns there take black or white instead, so the text reads over both parts.
void TKvProgressBar::DrawCaption(TBitmap& bar)
{
    const QString text = QString::number(position_) + QLatin1Char('%');
    constexpr unsigned flags = DT_SINGLELINE | DT_CENTER | DT_VCENTER;
    const int w = bar.Width(), h = bar.Height();
    const auto draw = [&](TCanvas& canvas, TColor color) {
        canvas.Font = Font();
        canvas.Font.Color = color;
        canvas.Brush.Style = bsClear;
        TRect r = Rect(0, 0, w, h);
        canvas.DrawText(text, r, flags);
    };
    // Where the caption puts ink, drawn alone in white on black.
    QImage ink(w, h, QImage::Format_RGB32);
    // A white-on-black mask of the text: any non-zero red marks a pixel the caption inks,
    // including anti-aliased edges.
    ink.fill(Qt::black);
    {
        TCanvas canvas(&ink);
        draw(canvas, clWhite);
    }
    QImage& image = bar.Image();
    std::vector<TColor> columns(w, clNone);
    for (int x = 0; x < w; ++x) {
        // The sentinels mean a column with no ink keeps lightest at -1 and stays clNone, so
        // nothing is drawn there.
        int darkest = 256, lightest = -1;
        for (int y = 0; y < h; ++y) {
            if (qRed(ink.pixel(x, y)) == 0)
                continue;
            const int luminance = ProgressLuminance(ColorFromRgb(image.pixel(x, y)));
            darkest = std::min(darkest, luminance);
            lightest = std::max(lightest, luminance);
        }
        if (lightest >= 0)
            columns[x] = ProgressCaptionColor(FrameColor(), darkest, lightest);
    }
    // Each run of columns of one colour gets the caption clipped to it.
    QPainter painter(&image);
    // The columns are grouped into runs. For example, [none, black, black, frame] draws the text
    // in black clipped to columns 1 and 2, and in the frame colour at column 3.
    for (int x = 0; x < w;) {
        int end = x + 1;
        while (end < w && columns[end] == columns[x])
            ++end;
        if (columns[x] != clNone) {
            painter.setClipRect(QRect(x, 0, end - x, h));
            TCanvas canvas(&painter);
            draw(canvas, columns[x]);
        }
        x = end;
    }
    // The painter is ended before Modified, so the bitmap only sees finished pixels.
    painter.end();
    bar.Modified();
}

void TKvProgressBar::FrameAndCorners(TBitmap& bar, const TColor corners[4])
{
    const int w = bar.Width(), h = bar.Height();
    TCanvas& canvas = bar.Canvas();
    canvas.Brush = {FrameColor(), bsSolid};
    // FrameRect draws a one-pixel border in the brush colour; the corner pixels are then
    // overwritten below.
    canvas.FrameRect(Rect(0, 0, w, h));
    const TPoint at[4] = {{0, 0}, {w - 1, 0}, {0, h - 1}, {w - 1, h - 1}};
    for (int i = 0; i < 4; ++i)
        bar.SetPixel(at[i].x(), at[i].y(), BlendColor(corners[i], FrameColor(), kCornerBlend));
}

void TKvProgressBar::ComposeGlass(TBitmap& bar, int edge)
{
    // An edge of 2 or less is an empty fill, so the glass gradient is skipped.
    if (edge > 2)
        DrawGlass(bar.Canvas(), Rect(0, 0, edge, bar.Height()),
                  ProgressGlassColors(GropressColorStart(), GropressColorEnd()));
}

void TKvProgressBar::ComposeHsv(TBitmap& bar, int edge)
{
    const int w = bar.Width(), h = bar.Height();
    QImage& image = bar.Image();
    // Only the interior is filled (rows 1..H-2, columns 1..edge, kept below W). The frame pass
    // afterwards covers the outer ring.
    for (int y = 1; y <= h - 2; ++y)
        for (int x = 1; x <= edge && x < w; ++x) {
            const bool rim = y == 1 || y == h - 2 || x == 1 || x == edge - 2;
            // The hue follows the column across the full bar. For W = 100 and x = 49, MulDiv(360,
            // 49, 98) gives 180. Rim pixels use saturation 180 instead of 255.
            const TColor c = HsvToRgb(w - 2 > 0 ? MulDiv(360, x, w - 2) : 0, rim ? 180 : 255, 255);
            image.setPixel(x, y, qRgb(GetRValue(c), GetGValue(c), GetBValue(c)));
        }
    // The pixels were written straight into the QImage, so the bitmap is told of the change.
    bar.Modified();
}

void TKvProgressBar::ComposeWarIII(TBitmap& bar, int edge)
{
    const int h = bar.Height();
    TCanvas& canvas = bar.Canvas();
    const TColor tip = BlendColor(GropressColorStart(), clWhite, 80);
    // Example: edge 50 fills solid from 0 to 26, then draws a gradient tip from 26 to 50. A short
    // fill is a single gradient.
    if (edge > 32) {
        canvas.Brush = {GropressColorStart(), bsSolid};
        canvas.FillRect(Rect(0, 0, edge - kTip, h));
        GradientFillRect(canvas, Rect(edge - kTip, 0, edge, h), gdVerticalEnd, GropressColorStart(), tip, 1);
    } else {
        GradientFillRect(canvas, Rect(0, 0, edge, h), gdVerticalEnd, GropressColorStart(), tip, 1);
    }
}

void TKvProgressBar::ComposeNormal(TBitmap& bar, int edge)
{
    const int w = bar.Width(), h = bar.Height();
    BarPixels px(bar, FrameColor());
    // Columns counted from the right are written W - n as -n; a percentage of 100 sets the frame colour.
    using Touches = std::initializer_list<std::pair<int, int>>;
    const auto touch = [&px, w](int y, Touches touches) {
        for (const auto& [x, percent] : touches) {
            // Example for W = 100: column -7 is 93.
            const int column = x < 0 ? w + x : x;
            if (percent == 100)
                px.Frame(column, y);
            else
                px.Blend(column, y, percent);
        }
    };
    // The capsule's top and bottom lines with their soft ends.
    for (int y : {0, h - 1}) {
        // The full-strength frame runs from column 6 to W - 8; the touches below soften the pixels
        // just outside it.
        px.Row(y, 6, w - 8);
        touch(y, {{5, 80}, {4, 40}, {3, 10}, {-7, 80}, {-6, 40}, {-5, 10}});
    }
    for (int y : {1, h - 2}) {
        px.Row(y, 3, w - 5);
        touch(y, {{2, 50}, {-4, 50}});
    }
    // The fill covers rows 2..H-3 and is then crossed by a one-row highlight at row 3 in
    // HighColor.
    if (edge > 2) {
        TCanvas& canvas = bar.Canvas();
        GradientFillRect(canvas, Rect(2, 2, edge, h - 2), gdHorizontalEnd, GropressColorStart(), GropressColorEnd(), 1);
        canvas.Brush = {HighColor(), bsSolid};
        canvas.FillRect(Rect(2, 3, edge, 4));
    }
    // The rounded ends, row by row.
    for (int y : {2, h - 3})
        touch(y, {{2, 100}, {3, 100}, {-4, 100}, {-3, 100}, {1, 50}, {4, 60}, {5, 30}, {6, 10}, {-2, 50}, {-5, 60},
                  {-6, 30}, {-7, 10}});
    for (int y : {3, h - 4})
        touch(y, {{1, 100}, {2, 100}, {-3, 100}, {-2, 100}, {0, 30}, {3, 70}, {4, 40}, {5, 10}, {-1, 30}, {-4, 70},
                  {-5, 40}, {-6, 10}});
    for (int y = 4; y <= h - 5; ++y)
        touch(y, {{1, 100}, {-2, 100}});
    // The outer columns fade from their row-3 pixel to the frame colour and back to their row H - 4 pixel.
    const int first = (h - 8) / 2, second = h - 8 - first;
    for (int x : {0, w - 1}) {
        const TColor top = bar.Pixel(x, 3), bottom = bar.Pixel(x, h - 4);
        GradientLine(bar.Canvas(), TPoint(x, 4), top, FrameColor(), gdVerticalEnd, first);
        GradientLine(bar.Canvas(), TPoint(x, 4 + first), FrameColor(), bottom, gdVerticalEnd, second);
    }
    // These blends come after the gradients, so they soften the inner columns that lie over the
    // fill and its ends.
    for (int y = 4; y <= h - 5; ++y)
        touch(y, {{2, 60}, {3, 30}, {4, 5}, {-3, 60}, {-4, 30}, {-5, 5}});
}
