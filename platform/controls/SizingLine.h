// Stands in for a bar inverted on a window's device context (PatBlt with PATINVERT), as a splitter draws its moving
// line: a child window raised over the window's children, solid or in the 8 x 8 halftone pattern, that the mouse
// passes through.
#pragma once

#include <QWidget>

#include "Controls.h"

class TSizingLine : public QWidget {
public:
    // Halftone: every other pixel, in a checkerboard that stays put on the window as the bar moves.
    TSizingLine(TWinControl* window, bool halftone);

    bool Halftone() const { return halftone_; }
    // Shows the bar over Rect, in the window's client coordinates, above every child of the window.
    void ShowAt(const TRect& rect);
    // Where the bar is, in the window's client coordinates.
    TRect Bar() const { return bar_; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    TWinControl* window_;
    bool halftone_;
    TRect bar_;
};
