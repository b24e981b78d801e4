// The colour pickers: the colour arithmetic and the sets as plain functions; the swatch grid, the hue and saturation
// square and the luminance bar under the window system's own mouse events.
#include <gtest/gtest.h>

#include "KvControlsTest.h"

#include "KvHSVControls.h"
#include "KvSkinManager.h"

namespace {

// ---- arithmetic

struct HslCase {
    // Each case's name becomes the suffix of its generated test name through the lambda given to
    // INSTANTIATE_TEST_SUITE_P.
    const char* name;
    int h, s, l;
    TColor rgb;
};

class HslToRgb : public ::testing::TestWithParam<HslCase> {};

TEST_P(HslToRgb, UsesTheCommonFormulaOnTheRanges)
{
    const HslCase& c = GetParam();
    // Each case converts its h, s and l with HSLRangeToRGB and compares the whole TColor.
    EXPECT_EQ(HSLRangeToRGB(c.h, c.s, c.l), c.rgb);
}

// Saturation and luminance run to 240. GreyRoundsHalfUp: l = 120 is half of 240, so each channel
// is 255 / 2 = 127.5, which rounds to 128. PaleRed: l = 180 with full saturation gives a red of
// 255 and green and blue of 127.5, again 128.
INSTANTIATE_TEST_SUITE_P(Colours, HslToRgb,
                         ::testing::Values(HslCase{"Red", 0, 240, 120, RGB(255, 0, 0)},
                                           HslCase{"White", 0, 240, 240, RGB(255, 255, 255)},
                                           HslCase{"Black", 100, 240, 0, RGB(0, 0, 0)},
                                           HslCase{"GreyRoundsHalfUp", 0, 0, 120, RGB(128, 128, 128)},
                                           HslCase{"HueIsOutOf239", 80, 240, 120, RGB(0, 255, 2)},
                                           HslCase{"PaleRed", 0, 240, 180, RGB(255, 128, 128)}),
                         [](const ::testing::TestParamInfo<HslCase>& info) { return std::string(info.param.name); });

TEST(Colours, RgbToHslIsTheInverseRounded)
{
    // Pure blue gets hue 159, which shows the hue scale is not the one saturation and luminance
    // use.
    EXPECT_EQ(RGBToHSLRange(RGB(255, 0, 0)), (TKvHsl{0, 240, 120}));
    EXPECT_EQ(RGBToHSLRange(RGB(255, 255, 255)), (TKvHsl{0, 0, 240}));
    EXPECT_EQ(RGBToHSLRange(RGB(0, 0, 255)), (TKvHsl{159, 240, 120}));
    // Luminance is (max + min) / 2 on the 0..240 scale: (204 + 0) / 2 = 102, and 102 / 255 * 240 =
    // 96.
    EXPECT_EQ(RGBToHSLRange(RGB(0, 204, 153)), (TKvHsl{110, 240, 96}));
    // A system colour such as clWindow must give the same result as its resolved RGB value.
    EXPECT_EQ(RGBToHSLRange(clWindow), RGBToHSLRange(ColorToRGB(clWindow))); // system colours resolved first
}

struct SetCase {
    const char* name;
    TColorSet set;
    int index;
    TColor color;
};

class ColorSets : public ::testing::TestWithParam<SetCase> {};

TEST_P(ColorSets, FillTheirCellsRowByRow)
{
    const SetCase& c = GetParam();
    // Each set case passes an empty custom list in hex notation, so only csCustomColors reads the
    // list.
    EXPECT_EQ(ColorSetColor(c.set, c.index, TStringList(), ccHex), c.color);
}

// Safe colours are laid out 12 per row, so row 2, column 3 is index 2 * 12 + 3 = 27. In the sweep,
// entry 1 has green round(1 * 255 / 60) = round(4.25) = 4. Past yellow at 60, entry 61 loses the
// same 4 from red: 255 - 4 = 251.
INSTANTIATE_TEST_SUITE_P(
    Colours, ColorSets,
    ::testing::Values(SetCase{"SafeRow0Col5IsBlue", csSafeColors, 5, RGB(0, 0, 255)},
                      SetCase{"SafeRow0Col6IsDarkGreen", csSafeColors, 6, RGB(0, 51, 0)},
                      SetCase{"SafeRow2Col3", csSafeColors, 2 * 12 + 3, RGB(0, 204, 153)},
                      SetCase{"SafeLastIsWhite", csSafeColors, 17 * 12 + 11, RGB(255, 255, 255)},
                      SetCase{"SixteenSecondIsMaroon", cs16Colors, 1, clMaroon},
                      SetCase{"SixteenLastIsWhite", cs16Colors, 15, clWhite},
                      SetCase{"GreyStepsByOne", csGrayColors, 77, RGB(77, 77, 77)},
                      SetCase{"SweepStartsRed", csRedGreenColors, 0, RGB(255, 0, 0)},
                      SetCase{"SweepStepsRoundK255Over60", csRedGreenColors, 1, RGB(255, 4, 0)},
                      SetCase{"SweepReachesYellowAt60", csRedGreenColors, 60, RGB(255, 255, 0)},
                      SetCase{"SweepLosesRedAfterIt", csRedGreenColors, 61, RGB(251, 255, 0)},
                      SetCase{"SweepEntry139", csRedGreenColors, 139, RGB(0, 255, 81)},
                      SetCase{"HsbIsNeverFilled", csHSBColors, 10, clBlack},
                      SetCase{"AnEmptyCustomListIsWindow", csCustomColors, 0, clWindow}),
    [](const ::testing::TestParamInfo<SetCase>& info) { return std::string(info.param.name); });

// Lines are parsed by the notation passed in. "#GG0000" is not hex, and "#00ff8" has five digits;
// both give clWindow. "255" read as decimal is RGB(255, 0, 0). Index 4 is past the four lines and
// also gives clWindow. A set value outside the enum gives clNone.
TEST(Colours, CustomLinesReadByTheirNotation)
{
    TStringList custom;
    custom.Add("#FF0000");
    custom.Add("#GG0000");
    custom.Add("255");
    custom.Add("#00ff8");
    EXPECT_EQ(ColorSetColor(csCustomColors, 0, custom, ccHex), RGB(255, 0, 0));
    EXPECT_EQ(ColorSetColor(csCustomColors, 0, custom, ccHtml), RGB(255, 0, 0));
    EXPECT_EQ(ColorSetColor(csCustomColors, 1, custom, ccHex), clWindow);
    EXPECT_EQ(ColorSetColor(csCustomColors, 2, custom, ccDec), RGB(255, 0, 0));
    EXPECT_EQ(ColorSetColor(csCustomColors, 3, custom, ccHex), clWindow);
    EXPECT_EQ(ColorSetColor(csCustomColors, 4, custom, ccHex), clWindow);
    EXPECT_EQ(ColorSetColor(TColorSet(99), 0, custom, ccHex), clNone);
}

// With a bar height of 252, positions 0..240 map to luminance 240..0, so the usable span is the
// height minus 12. For a height of 237 that span is 225, so luminance 0 sits at position 225.
// Positions past the end clamp to luminance 0.
TEST(Colours, TheBarMapsLuminanceAndPositionBothWays)
{
    EXPECT_EQ(PositionToLuminance(0, 252), 240);
    EXPECT_EQ(PositionToLuminance(240, 252), 0);
    EXPECT_EQ(LuminanceToPosition(120, 252), 120);
    EXPECT_EQ(LuminanceToPosition(240, 252), 0);
    EXPECT_EQ(LuminanceToPosition(0, 252), 240);
    EXPECT_EQ(LuminanceToPosition(0, 237), 225);
    EXPECT_EQ(PositionToLuminance(999, 252), 0);
}

// ---- the controls

class ColorControls : public ::testing::Test {
protected:
    // The skin manager is initialised before the form is made, and the form is shown before any
    // control is added.
    void SetUp() override
    {
        KvSkinManagerInitialization();
        form = kvtest::MakeForm(Bounds(100, 100, 500, 320));
        form->Show();
        kvtest::WindowOf(form.get());
    }

    // The form owns each control, and the bounds are set before the control is parented to the
    // form.
    template <class T>
    T* Add(const TRect& bounds)
    {
        T* control = new T(form.get());
        control->SetBoundsRect(bounds);
        control->SetParent(form.get());
        return control;
    }

    std::unique_ptr<TForm> form;
};

// Cells start one pixel in. The last column ends at 1 + 12 * 14 = 169. The last row would end at 1
// + 18 * 15 = 271 but is clipped to 269. The sampled pixel lies 6 pixels right and 7 down inside
// cell (0, 5), which is pure blue.
TEST_F(ColorControls, ANewGridHasSafeColoursIn15By14Cells)
{
    auto* grid = Add<TKvColorGrid>(Bounds(10, 10, 170, 270));
    EXPECT_EQ(grid->RowCount(), 18);
    EXPECT_EQ(grid->ColCount(), 12);
    EXPECT_EQ(grid->RowHeight(), 15);
    EXPECT_EQ(grid->ColWidth(), 14);
    EXPECT_EQ(grid->CellColor(0, 5), RGB(0, 0, 255));
    EXPECT_EQ(grid->CellColor(0, 6), RGB(0, 51, 0));
    EXPECT_EQ(grid->CellColor(17, 11), RGB(255, 255, 255));
    EXPECT_EQ(grid->CellRect(0, 0), Rect(1, 1, 15, 16));
    EXPECT_EQ(grid->CellRect(17, 11), Rect(1 + 11 * 14, 1 + 17 * 15, 169, 269));
    const QImage image = kvtest::RenderToPng(grid, "color-grid");
    const QRgb cell = image.pixel(1 + 5 * 14 + 6, 1 + 7);
    EXPECT_EQ(cell, qRgb(0, 0, 255));
}

// With HotTrace off, a move selects nothing. Every click fires, even a second click on the same
// cell. Changing the set resets the selection to (0, 0) and relays the grid, so the 16-colour set
// becomes 2 rows of 8.
TEST_F(ColorControls, WithoutHotTraceOnlyAPressSelectsAndEveryHitFires)
{
    auto* grid = Add<TKvColorGrid>(Bounds(10, 10, 170, 270));
    grid->HotTrace = false;
    std::vector<TColor> hits;
    grid->OnSelectedColor = [&hits](TObject*, TColor color) { hits.push_back(color); };
    const TRect cell = grid->CellRect(2, 3);
    kvtest::MouseMove(grid, cell.TopLeft() + TPoint(3, 3));
    EXPECT_TRUE(hits.empty());
    kvtest::MouseClick(grid, cell.TopLeft() + TPoint(3, 3));
    kvtest::MouseClick(grid, cell.TopLeft() + TPoint(4, 4));
    EXPECT_EQ(hits, (std::vector<TColor>{RGB(0, 204, 153), RGB(0, 204, 153)}));
    EXPECT_EQ(grid->SelectedRow(), 2);
    EXPECT_EQ(grid->SelectedCol(), 3);
    EXPECT_EQ(grid->SelectedColor(), RGB(0, 204, 153));
    grid->SetColorSet(cs16Colors);
    EXPECT_EQ(grid->SelectedRow(), 0);
    EXPECT_EQ(grid->SelectedCol(), 0);
    EXPECT_EQ(grid->RowCount(), 2);
    EXPECT_EQ(grid->ColCount(), 8);
}

// HotTrace is left at its default here, and a bare move selects the cell under the pointer.
TEST_F(ColorControls, WithHotTraceTheMovingPointerSelects)
{
    auto* grid = Add<TKvColorGrid>(Bounds(10, 10, 170, 270));
    kvtest::MouseMove(grid, grid->CellRect(4, 4).TopLeft() + TPoint(2, 2));
    EXPECT_EQ(grid->SelectedRow(), 4);
    EXPECT_EQ(grid->SelectedCol(), 4);
}

// With no row or column count the custom grid has no rows, and the repaint must cope with that.
// Once counts are set, cells past the list's end and unparsable lines show clWindow.
TEST_F(ColorControls, ACustomGridWithoutCountsHasNoCellsAndPaints)
{
    auto* grid = Add<TKvColorGrid>(Bounds(10, 10, 170, 270));
    grid->SetColorSet(csCustomColors);
    EXPECT_TRUE(grid->Rows().empty());
    grid->repaint();
    grid->SetRowCount(2);
    grid->SetColCount(2);
    grid->CustomColors().Add("#FF0000");
    grid->CustomColors().Add("bad");
    EXPECT_EQ(grid->Rows().size(), 2u);
    EXPECT_EQ(grid->CellColor(0, 0), RGB(255, 0, 0));
    EXPECT_EQ(grid->CellColor(0, 1), clWindow);
    EXPECT_EQ(grid->CellColor(1, 1), clWindow);
    grid->repaint();
}

// A press, a move and a release each fire OnChange once, and a repaint fires nothing. A pointer
// past the right edge clamps the marker to x 205, and the colour is taken from bitmap column 239.
// The release also gives up the mouse capture.
TEST_F(ColorControls, ThePanelPicksFromItsOwnPixelsAndFiresOncePerPick)
{
    auto* panel = Add<TKvHsvPanel>(Bounds(10, 10, 206, 224));
    int changes = 0;
    panel->OnChange = [&changes](TObject*) { ++changes; };
    kvtest::MousePress(panel, TPoint(0, 0));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(panel->GetColor(), RGB(255, 0, 0));
    EXPECT_EQ(panel->Hue(), 0);
    EXPECT_EQ(panel->Saturation(), 240);
    // Past the right edge the pick stays in the edge column.
    kvtest::MouseMove(panel, TPoint(260, 0));
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(panel->MarkerPoint(), TPoint(205, 0));
    EXPECT_EQ(panel->GetColor(), panel->Bitmap().Pixel(239, 0));
    kvtest::MouseRelease(panel, TPoint(260, 0));
    EXPECT_EQ(changes, 3);
    panel->repaint();
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(GetCaptureControl(), nullptr);
}

// Luminance 120 puts the arrow tip at y 126, 6 pixels below its position. A click at y 6 is
// therefore position 0, which is luminance 240, white. Press and release fire once each. Dragging
// past the bottom clamps to luminance 0, with the tip held at 252 - 7. SetColor fires once and
// takes its hue and luminance from the colour. SetLuminance clamps 500 to 240.
TEST_F(ColorControls, TheBarTopIsWhiteItsBottomBlackAndTheArrowFollows)
{
    auto* bar = Add<TKvLColorPanel>(Bounds(10, 10, 22, 252));
    EXPECT_EQ(bar->Luminance(), 120);
    EXPECT_EQ(bar->ArrowTipY(), 126);
    int changes = 0;
    bar->OnChange = [&changes](TObject*) { ++changes; };
    kvtest::MouseClick(bar, TPoint(5, 6));
    EXPECT_EQ(bar->Luminance(), 240);
    EXPECT_EQ(bar->GetColor(), RGB(255, 255, 255));
    EXPECT_EQ(changes, 2); // the press and the release
    kvtest::MousePress(bar, TPoint(5, 100));
    kvtest::MouseMove(bar, TPoint(5, 400));
    EXPECT_EQ(bar->Luminance(), 0);
    EXPECT_EQ(bar->GetColor(), RGB(0, 0, 0));
    kvtest::MouseRelease(bar, TPoint(5, 400));
    EXPECT_EQ(bar->ArrowTipY(), 252 - 7); // the tip stays above the bar's end
    bar->repaint();
    const int before = changes;
    bar->SetColor(RGB(0, 204, 153));
    EXPECT_EQ(changes, before + 1);
    EXPECT_EQ(bar->Hue(), 110);
    EXPECT_EQ(bar->Luminance(), 96);
    bar->SetLuminance(500);
    EXPECT_EQ(bar->Luminance(), 240);
}

} // namespace
