// Enumerations and the event type shared by the controls, and the hand cursor.
#pragma once

#include <functional>

#include "Classes.h"
#include "Cursors.h"
#include "Types.h"

// How a background picture fills a view.
enum TKvViewBackStyle { VS_Fill, VS_Stretch, VS_None };

// Where a control puts its picture (or glyph) beside its caption.
enum TKvLayout { Kv_LayLeft, Kv_LayRight, Kv_LayTop, Kv_LayBottom };

// Combo boxes: an edit field, or a fixed list.
enum TKvSkinComboboxStyle { KvcbEditStyle, KvcbFixedStyle };

// The drop-down button of a combo box or date edit: its rectangle.
using TKvCBButton = TRect;

using TDrawButtonEvent = std::function<void(TObject* sender, TKvCBButton button)>;

// The hand cursor shown over link labels: number 1 of the screen's cursors.
constexpr TCursor crKvHand = 1;

// Start-up of the unit: puts the system hand cursor under crKvHand.
void KvCommonTypesInitialization();
