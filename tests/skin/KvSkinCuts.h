// Checks of rendered controls against the cuts of skin images they draw from.
#pragma once

#include <QImage>
#include <vector>
#include <gtest/gtest.h>

#include "KvSkinManager.h"

namespace kvtest {

// The source pixels a destination pixel may take when scaled nearest-neighbour by pixel centres: one, or the two
// neighbours when the centre falls exactly on their border.
inline std::vector<int> NearestSources(int d, int sourceStart, int sourceLength, int destLength)
{
    const int numerator = (2 * d + 1) * sourceLength, denominator = 2 * destLength;
    const int s = sourceStart + numerator / denominator;
    if (numerator % denominator == 0 && numerator > 0)
        return {s, s - 1};
    return {s};
}

// Compares Dest of a rendered image with Source of a skin image scaled into it as the canvas scales (nearest
// neighbour, pixel centres), on the pixels where the image is opaque and outside Skip (drawn over). Gives the
// number of pixels compared.
inline int ExpectCut(const QImage& shot, const TKvControlSkinManager& image, const TRect& source, const TRect& dest,
                     const TRect& skip = {})
{
    int compared = 0;
    for (int dy = 0; dy < dest.Height(); ++dy) {
        const std::vector<int> sys = NearestSources(dy, source.Top, source.Height(), dest.Height());
        for (int dx = 0; dx < dest.Width(); ++dx) {
            const std::vector<int> sxs = NearestSources(dx, source.Left, source.Width(), dest.Width());
            const int sx = sxs[0], sy = sys[0];
            if (image.IsPng() && image.Png().Alpha(sx, sy) != 255)
                continue;
            const QPoint at(dest.Left + dx, dest.Top + dy);
            if (skip.Contains(at))
                continue;
            bool same = false;
            for (int x : sxs)
                for (int y : sys)
                    same = same || ColorFromRgb(shot.pixel(at)) == image.GetPixel(x, y);
            if (!same) {
                ADD_FAILURE() << "cut (" << source.Left << "," << source.Top << ") at " << at.x() << "," << at.y()
                              << ": " << std::hex << ColorFromRgb(shot.pixel(at)) << " instead of "
                              << image.GetPixel(sx, sy);
                return compared;
            }
            ++compared;
        }
    }
    return compared;
}

} // namespace kvtest
