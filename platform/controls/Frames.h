// Stands in for the class library's frame: a windowed container whose controls are designed as one unit and that
// is placed on a form or another container; the pages of the main window derive from it.
#pragma once

#include "Controls.h"

class TFrame : public TCustomControl {
public:
    explicit TFrame(TComponent* owner);
};
