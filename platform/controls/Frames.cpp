/*
 * Sets up a frame as a container that accepts child controls, 320 by 240 by default.
 */
#include "Frames.h"

TFrame::TFrame(TComponent* owner) : TCustomControl(owner)
{
    SetControlStyle(csAcceptsControls | csCaptureMouse | csClickEvents | csSetCaption | csDoubleClicks);
    SetBounds(0, 0, 320, 240);
}
