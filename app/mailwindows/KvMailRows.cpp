/*
 * Paints a row's selection band from three slices of the menu skin image, then rounds off its
 * corners by copying each corner pixel inwards.
 */
#include "KvMailRows.h"

#include "Canvas.h"
#include "KvSkinManager.h"

namespace KvMailRows {

void DrawSelectionBand(TCanvas& canvas, const TKvControlSkinManager* menu, const TRect& row)
{
    constexpr int kCap = 6;
    // A row narrower than 12 pixels cannot hold both 6-pixel caps, so nothing is drawn.
    if (!menu || row.Width() < 2 * kCap || row.Height() < 2)
        return;
    menu->DrawPart(canvas, Rect(0, 18, 6, 38), Rect(row.Left, row.Top, row.Left + kCap, row.Bottom));
    menu->DrawPart(canvas, Rect(3, 18, 5, 38), Rect(row.Left + kCap, row.Top, row.Right - kCap, row.Bottom));
    menu->DrawPart(canvas, Rect(44, 18, 50, 38), Rect(row.Right - kCap, row.Top, row.Right, row.Bottom));
    // r and b are the last column and row inside the band.
    const int l = row.Left, t = row.Top, r = row.Right - 1, b = row.Bottom - 1;
    canvas.SetPixel(l + 1, t + 1, canvas.Pixel(l, t));
    canvas.SetPixel(r - 1, t + 1, canvas.Pixel(r, t));
    canvas.SetPixel(l + 1, b - 1, canvas.Pixel(l, b));
    canvas.SetPixel(r - 1, b - 1, canvas.Pixel(r, b));
}

} // namespace KvMailRows
