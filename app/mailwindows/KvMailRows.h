// What the owner-drawn lists of the mail dialogs and the mail page share: the selection band of a row.
#pragma once

#include "Types.h"

class TCanvas;
class TKvControlSkinManager;

namespace KvMailRows {

// The selection band of a row from the "Menu" image: its left cap (0, 18, 6, 38), middle (3, 18, 5, 38) stretched,
// and right cap (44, 18, 50, 38), each stretched to the row's height; then each corner pixel of the row is copied
// one step inwards, which softens the corners. Nothing without the image.
void DrawSelectionBand(TCanvas& canvas, const TKvControlSkinManager* menu, const TRect& row);

} // namespace KvMailRows
