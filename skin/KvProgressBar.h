// The progress bar in four styles drawn from colours of its own (no skin image): a capsule with soft ends, an HSV
// rainbow, a solid fill with a bright tip, and the "glass" fill, optionally with the position as a caption. The fill
// arithmetic and the colour conversions are plain functions.
#pragma once

#include "Controls.h"
#include "GlassUtils.h"

enum TProgressStyle { Prs_Normal, Prs_HSV, Prs_WarIII, prs_Glass };

// (Position - Min) x Width div (Max - Min), toward zero.
int ProgressFilledLength(int position, int min, int max, int width);
// The fill's right edge E: 2 up to a length of 6, the length below the width, then the width (glass) or width - 2.
int ProgressFillEdge(int filledLength, int width, TProgressStyle style);
// The glass colours of a bar: inner frame GropressColorEnd, top from 80 % towards white to the start colour,
// bottom from 40 % of the way to the end colour to the end colour.
TKvGlassColors ProgressGlassColors(TColor start, TColor end);
// Hue 0..360 (360 is 0 again), saturation and value 0..255, in integers.
TColor HsvToRgb(int hue, int saturation, int value);
// MulDiv: A x B / C rounded half away from zero; -1 when C is 0.
int MulDiv(int a, int b, int c);
// Luminance 0..255 of a colour (0.299 R + 0.587 G + 0.114 B, in integers).
int ProgressLuminance(TColor color);
// The caption's colour over pixels of these luminances: the frame colour when it stands out from each of them by
// at least ProgressCaptionContrast, else black or white, whichever stands out more from the closest of them.
constexpr int ProgressCaptionContrast = 64;
TColor ProgressCaptionColor(TColor frame, int darkest, int lightest);

class TKvProgressBar : public TGraphicControl {
public:
    explicit TKvProgressBar(TComponent* owner);

    int Max() const { return max_; }
    void SetMax(int value); // refused when not above Min
    int Min() const { return min_; }
    void SetMin(int value); // refused when not below Max
    int Position() const { return position_; }
    void SetPosition(int value); // clamped to Min .. Max
    bool ShowPositionCaption() const { return showCaption_; }
    void SetShowPositionCaption(bool show);
    TProgressStyle ProgressStyle() const { return style_; }
    void SetProgressStyle(TProgressStyle style);

    // The colours, by index: 0 FrameColor, 1 GropressColorStart, 2 GropressColorEnd, 3 HighColor.
    TColor Colors(int index) const { return colors_[index & 3]; }
    void SetColors(int index, TColor color);
    TColor FrameColor() const { return colors_[0]; }
    TColor GropressColorStart() const { return colors_[1]; }
    TColor GropressColorEnd() const { return colors_[2]; }
    TColor HighColor() const { return colors_[3]; }
    void SetFrameColor(TColor c) { SetColors(0, c); }
    void SetGropressColorStart(TColor c) { SetColors(1, c); }
    void SetGropressColorEnd(TColor c) { SetColors(2, c); }
    void SetHighColor(TColor c) { SetColors(3, c); }

    int FilledLength() const { return filled_; }

    // Composes the bar over Background (what lies under it, the bar's size) and gives the picture.
    QImage Compose(const QImage& background);

protected:
    void Paint() override;
    void Resize() override;

private:
    void Recompute();
    void ComposeGlass(TBitmap& bar, int edge);
    void ComposeHsv(TBitmap& bar, int edge);
    void ComposeWarIII(TBitmap& bar, int edge);
    void ComposeNormal(TBitmap& bar, int edge);
    void FrameAndCorners(TBitmap& bar, const TColor corners[4]);
    void DrawCaption(TBitmap& bar);

    int max_ = 100;
    int min_ = 0;
    int position_ = 0;
    bool showCaption_ = false;
    TProgressStyle style_ = Prs_Normal;
    TColor colors_[4];
    int filled_ = 5;
};
