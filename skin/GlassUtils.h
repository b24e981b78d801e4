// The "glass" fill of the progress bar: frames and two vertical gradients split at half height.
#pragma once

#include "Canvas.h"

// Colours of DrawGlass; clNone in a frame colour means no frame line.
struct TKvGlassColors {
    TColor OuterFrame = clNone;
    TColor InnerFrame = clNone;
    TColor TopBegin = clWhite;
    TColor TopEnd = clWhite;
    TColor BottomBegin = clWhite;
    TColor BottomEnd = clWhite;
};

// Channels of a colour; a negative value is a system colour by its low byte.
void ColorToRGBParts(TColor color, int& r, int& g, int& b);
// One gradient from BeginColor at the top-left to EndColor at the bottom-right, along y when Vertical, else x.
void GradientRect(TCanvas& canvas, const TRect& rect, TColor beginColor, TColor endColor, bool vertical);
void DrawGlass(TCanvas& canvas, const TRect& rect, const TKvGlassColors& colors);
