// The frame: a windowed container placed in another, holding and aligning its own controls.
#include <gtest/gtest.h>

#include "KvControlsTest.h"

#include "Frames.h"
#include "SizingLine.h"

namespace {

// A frame made with no owner starts at the origin with a 320 by 240 box, takes child controls, is
// not opaque and is a TWinControl.
TEST(Frames, AFrameIsAWindowedContainer)
{
    TFrame frame(nullptr);
    EXPECT_EQ(frame.BoundsRect(), Bounds(0, 0, 320, 240));
    EXPECT_TRUE(frame.ControlStyle() & csAcceptsControls);
    EXPECT_FALSE(frame.ControlStyle() & csOpaque);
    EXPECT_NE(dynamic_cast<TWinControl*>(&frame), nullptr);
}

// The client-aligned frame fills the 400 by 300 form, and its top-aligned child keeps its height
// of 30 but spans the frame's width; resizing the form to 500 wide carries through the frame to
// the child.
TEST(Frames, AFrameFillsItsPlaceAndAlignsItsControls)
{
    auto form = kvtest::MakeForm(Bounds(20, 20, 400, 300));
    form->SetColor(clYellow);
    auto* frame = new TFrame(form.get());
    frame->SetAlign(alClient);
    frame->SetParent(form.get());
    auto* top = new TCustomControl(frame);
    top->SetBounds(0, 0, 10, 30);
    top->SetAlign(alTop);
    top->SetParent(frame);
    EXPECT_EQ(frame->BoundsRect(), Bounds(0, 0, 400, 300));
    EXPECT_EQ(top->BoundsRect(), Bounds(0, 0, 400, 30));
    // The frame is never given a colour of its own, so yellow can only come from the form.
    EXPECT_EQ(frame->Color(), clYellow) << "the parent's colour";
    form->SetBounds(20, 20, 500, 200);
    EXPECT_EQ(top->BoundsRect(), Bounds(0, 0, 500, 30));
}

TEST(SizingLine, ABarOverTheWindowsChildrenThatTheMousePassesThrough)
{
    auto form = kvtest::MakeForm(Bounds(20, 20, 200, 100));
    form->SetColor(clWhite);
    auto* child = new TCustomControl(form.get());
    child->SetBounds(0, 0, 200, 100);
    child->SetColor(clWhite);
    child->SetParent(form.get());
    kvtest::WindowOf(form.get());
    // Each pass builds a solid bar, then a halftone one, over a white child that covers the whole
    // form.
    for (bool halftone : {false, true}) {
        auto* line = new TSizingLine(form.get(), halftone);
        line->ShowAt(Bounds(50, 0, 4, 100));
        EXPECT_EQ(line->Bar(), Bounds(50, 0, 4, 100));
        kvtest::Pump(10);
        const QImage shot = kvtest::RenderToPng(form.get(), halftone ? "sizingline-halftone" : "sizingline-solid");
        int black = 0;
        // The bar is 4 pixels wide, and 8 rows of it give 32 pixels: a solid bar blackens all 32,
        // and a halftone one blackens every other pixel, 16.
        for (int y = 0; y < 8; ++y)
            for (int x = 50; x < 54; ++x)
                black += ColorFromRgb(shot.pixel(x, y)) == clBlack;
        EXPECT_EQ(black, halftone ? 16 : 32);
        // Column 54 is the first one past the bar (50 + 4), so it must stay white.
        EXPECT_EQ(ColorFromRgb(shot.pixel(54, 5)), clWhite);
        // Halftone pixels alternate along a row and down a column.
        if (halftone) {
            EXPECT_NE(shot.pixel(50, 3), shot.pixel(51, 3));
            EXPECT_NE(shot.pixel(50, 3), shot.pixel(50, 4));
        }
        // The point lies under the bar, yet the hit test still finds the child, so the bar does
        // not catch the mouse.
        EXPECT_EQ(FindControlAt(child->ClientToScreen(TPoint(51, 50))), child);
        // Each bar is freed before the next pass makes a new one.
        delete line;
    }
}

} // namespace
