// The shared drawing routines: colour arithmetic, gradients, resampling, blending and the string replace.
#include <gtest/gtest.h>

#include "KvGuiTest.h"

#include "Exception.h"
#include "GlassUtils.h"
#include "KvCommonFuncs.h"

namespace {

// A bitmap filled with one colour serves as a background, so any pixel a routine leaves alone
// keeps that colour.
TBitmap Filled(int w, int h, TColor color)
{
    TBitmap b(w, h);
    b.Canvas().Brush.Color = color;
    b.Canvas().FillRect(Bounds(0, 0, w, h));
    return b;
}

// Collects the red channel along row fixed when alongRow is true, or down column fixed otherwise.
// The grey and red-only colours used make red enough to check a ramp.
std::vector<int> Reds(const TBitmap& b, bool alongRow, int fixed)
{
    std::vector<int> out;
    const int n = alongRow ? b.Width() : b.Height();
    for (int i = 0; i < n; ++i)
        out.push_back(GetRValue(alongRow ? b.Pixel(i, fixed) : b.Pixel(fixed, i)));
    return out;
}

TColor Grey(int v) { return RGB(v, v, v); }

} // namespace

struct BlendCase {
    TColor a, b;
    int percent;
    TColor expected;
};

class BlendColorTable : public ::testing::TestWithParam<BlendCase> {};

TEST_P(BlendColorTable, MixesEachChannel)
{
    const BlendCase& c = GetParam();
    EXPECT_EQ(BlendColor(c.a, c.b, c.percent), c.expected);
}

// Percent 0 gives a and 100 gives b, so percent is the weight of b. For RGB(200, 0, 0) into black
// at 33: 200 × 67 / 100 = 134. clWindow is resolved first, and 255 at 50 rounds to 128.
INSTANTIATE_TEST_SUITE_P(KvCommonFuncs, BlendColorTable,
                         ::testing::Values(BlendCase{RGB(25, 85, 95), RGB(137, 214, 255), 67, 13282148},
                                           BlendCase{RGB(25, 85, 95), RGB(137, 214, 255), 0, RGB(25, 85, 95)},
                                           BlendCase{RGB(25, 85, 95), RGB(137, 214, 255), 100, RGB(137, 214, 255)},
                                           BlendCase{RGB(200, 0, 0), clBlack, 33, RGB(134, 0, 0)},
                                           BlendCase{clWindow, clBlack, 50, Grey(128)}));

struct BrightnessCase {
    TColor color;
    int offset;
    TColor expected;
};

class ChangeBrightnessTable : public ::testing::TestWithParam<BrightnessCase> {};

TEST_P(ChangeBrightnessTable, ShiftsEachChannel)
{
    const BrightnessCase& c = GetParam();
    EXPECT_EQ(ChangeBrightness(c.color, c.offset), c.expected);
}

INSTANTIATE_TEST_SUITE_P(KvCommonFuncs, ChangeBrightnessTable,
                         ::testing::Values(BrightnessCase{clWhite, -127, Grey(1)},
                                           BrightnessCase{clBlack, 127, Grey(255)},
                                           BrightnessCase{Grey(100), 64, Grey(178)},
                                           BrightnessCase{Grey(100), -64, Grey(50)},
                                           BrightnessCase{Grey(1), -1, Grey(0)},
                                           BrightnessCase{clBtnFace, 0, clBtnFace}));

TEST(KvCommonFuncs, ChangeBrightnessRefusesOffsetsOutsideItsRange)
{
    // Only -127 to 127 are accepted; anything outside throws an Exception with a fixed message.
    for (int offset : {128, -128, 1000}) {
        try {
            ChangeBrightness(clWhite, offset);
            FAIL() << offset;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), "偏移值为-127-127之间");
        }
    }
}

TEST(KvCommonFuncs, SmallColourHelpers)
{
    EXPECT_EQ(ClampByte(-5), 0);
    EXPECT_EQ(ClampByte(300), 255);
    EXPECT_EQ(ClampByte(77), 77);
    // The lowest and third bytes trade places and the top byte stays.
    EXPECT_EQ(SwapRedBlue(0x44112233), 0x44332211);
    std::uint8_t r, g, b;
    // System colours are resolved to their RGB parts here: clWindow gives 255 in each channel.
    ColorToRGBBytes(clWindow, r, g, b);
    EXPECT_EQ(r + g + b, 3 * 255);
    EXPECT_EQ(RectWidth(Rect(3, 4, 10, 20)), 7);
    EXPECT_EQ(RectHeight(Rect(3, 4, 10, 20)), 16);
    EXPECT_EQ(Min(2, -3), -3);
    EXPECT_EQ(Max(2, -3), 2);
    int ir, ig, ib;
    ColorToRGBParts(clWindowText, ir, ig, ib);
    EXPECT_EQ(ir + ig + ib, 0);
}

TEST(GradientFillRect, EqualColoursAfterResolvingFillPlainly)
{
    TBitmap b = Filled(4, 4, clBlack);
    // clWindow and clWhite resolve to the same colour, so the rectangle is filled flat.
    GradientFillRect(b.Canvas(), Rect(0, 0, 4, 4), gdDiagonalUp, clWindow, clWhite, 1);
    EXPECT_EQ(b.Pixel(0, 0), clWhite);
    EXPECT_EQ(b.Pixel(3, 3), clWhite);
}

TEST(GradientFillRect, HorizontalEndRunsFromTopToBottom)
{
    TBitmap b = Filled(3, 4, clBlue);
    GradientFillRect(b.Canvas(), Rect(0, 0, 3, 4), gdHorizontalEnd, Grey(0), Grey(30), 1);
    // The last row reaches the end colour: begin + (end - begin) × y / (height - 1), giving 0, 10,
    // 20, 30 over 4 rows.
    EXPECT_EQ(Reds(b, false, 0), (std::vector<int>{0, 10, 20, 30}));
    EXPECT_EQ(Reds(b, false, 2), (std::vector<int>{0, 10, 20, 30}));
}

TEST(GradientFillRect, OnePixelHighShowsTheBeginColour)
{
    TBitmap b = Filled(3, 2, clBlue);
    // With a single row there is no ramp, and the begin colour is drawn; the row below it is left
    // untouched.
    GradientFillRect(b.Canvas(), Rect(0, 0, 3, 1), gdHorizontalEnd, Grey(10), Grey(200), 1);
    EXPECT_EQ(b.Pixel(1, 0), Grey(10));
    EXPECT_EQ(b.Pixel(1, 1), clBlue);
}

TEST(GradientFillRect, ZeroSizedDrawsNothing)
{
    TBitmap b = Filled(3, 3, clBlue);
    // A zero-width rectangle and a zero-height one both leave the bitmap as it was.
    GradientFillRect(b.Canvas(), Rect(1, 0, 1, 3), gdHorizontalEnd, Grey(10), Grey(200), 1);
    GradientFillRect(b.Canvas(), Rect(0, 1, 3, 1), gdVerticalCenter, Grey(10), Grey(200), 1);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(b.Pixel(x, y), clBlue);
}

TEST(GradientFillRect, HorizontalCenterPeaksAtTheMiddleRow)
{
    TBitmap b = Filled(2, 5, clBlue);
    GradientFillRect(b.Canvas(), Rect(0, 0, 2, 5), gdHorizontalCenter, Grey(0), Grey(40), 1);
    // The ramp reaches the end colour by the middle row and holds there; the last row goes back to
    // the begin colour, for odd and even heights alike.
    EXPECT_EQ(Reds(b, false, 0), (std::vector<int>{0, 20, 40, 40, 0}));
    TBitmap even = Filled(1, 6, clBlue);
    GradientFillRect(even.Canvas(), Rect(0, 0, 1, 6), gdHorizontalCenter, Grey(0), Grey(60), 1);
    EXPECT_EQ(Reds(even, false, 0), (std::vector<int>{0, 20, 40, 60, 60, 0}));
}

TEST(GradientFillRect, VerticalStylesRunAlongTheWidth)
{
    TBitmap b = Filled(4, 2, clBlue);
    GradientFillRect(b.Canvas(), Rect(0, 0, 4, 2), gdVerticalEnd, Grey(0), Grey(30), 1);
    EXPECT_EQ(Reds(b, true, 1), (std::vector<int>{0, 10, 20, 30}));
    TBitmap c = Filled(5, 1, clBlue);
    GradientFillRect(c.Canvas(), Rect(0, 0, 5, 1), gdVerticalCenter, Grey(0), Grey(40), 1);
    EXPECT_EQ(Reds(c, true, 0), (std::vector<int>{0, 20, 40, 40, 0}));
}

TEST(GradientFillRect, IsDrawnAtTheRectanglesCorner)
{
    TBitmap b = Filled(5, 5, clBlue);
    // Drawn from the rectangle's own corner. Right and bottom are exclusive, so column 4 and row 3
    // stay blue.
    GradientFillRect(b.Canvas(), Rect(2, 1, 4, 3), gdHorizontalEnd, Grey(0), Grey(100), 1);
    EXPECT_EQ(b.Pixel(2, 1), Grey(0));
    EXPECT_EQ(b.Pixel(3, 2), Grey(100));
    EXPECT_EQ(b.Pixel(1, 1), clBlue);
    EXPECT_EQ(b.Pixel(4, 2), clBlue);
    EXPECT_EQ(b.Pixel(2, 3), clBlue);
}

TEST(GradientFillRect, BoxStylesRunFromTheEdgeToTheCentre)
{
    for (TKvGradientDirection d : {gdSquareBox, gdBigSquareBox, gdHorizontalBox, gdVerticalBox}) {
        TBitmap b = Filled(21, 21, clBlue);
        // For every box style, the corners take the begin colour and the centre takes the end
        // colour.
        GradientFillRect(b.Canvas(), Rect(0, 0, 21, 21), d, Grey(0), Grey(200), 1);
        EXPECT_EQ(b.Pixel(0, 0), Grey(0)) << d;
        EXPECT_EQ(b.Pixel(20, 20), Grey(0)) << d;
        EXPECT_EQ(b.Pixel(10, 10), Grey(200)) << d;
        EXPECT_EQ(b.Pixel(3, 10), b.Pixel(17, 10)) << d; // mirrored across
        EXPECT_EQ(b.Pixel(10, 3), b.Pixel(10, 17)) << d; // and down
    }
    TBitmap square = Filled(21, 21, clBlue);
    GradientFillRect(square.Canvas(), Rect(0, 0, 21, 21), gdHorizontalBox, Grey(0), Grey(200), 1);
    EXPECT_EQ(square.Pixel(8, 10), Grey(200)); // the centre is a bar across the middle half
    EXPECT_NE(square.Pixel(10, 8), Grey(200));
}

TEST(GradientFillRect, SmallBoxesFillWithTheBeginColour)
{
    TBitmap b = Filled(5, 9, clBlue);
    // A box 5 wide is too small for a ramp, and even its centre keeps the begin colour.
    GradientFillRect(b.Canvas(), Rect(0, 0, 5, 9), gdSquareBox, Grey(7), Grey(200), 1);
    EXPECT_EQ(b.Pixel(2, 4), Grey(7));
}

TEST(GradientFillRect, DiagonalsRunBetweenOppositeCorners)
{
    TBitmap up = Filled(20, 10, clBlue);
    // gdDiagonalUp runs from the bottom-left corner (begin) to the top-right (end), so the
    // top-left sits near halfway, about 100.
    GradientFillRect(up.Canvas(), Rect(0, 0, 20, 10), gdDiagonalUp, Grey(0), Grey(200), 1);
    EXPECT_LT(GetRValue(up.Pixel(0, 9)), 15);
    EXPECT_GT(GetRValue(up.Pixel(19, 0)), 185);
    EXPECT_NEAR(GetRValue(up.Pixel(0, 0)), 100, 15);
    TBitmap down = Filled(20, 10, clBlue);
    // gdDiagonalDown runs from the top-left to the bottom-right.
    GradientFillRect(down.Canvas(), Rect(0, 0, 20, 10), gdDiagonalDown, Grey(0), Grey(200), 1);
    EXPECT_LT(GetRValue(down.Pixel(0, 0)), 15);
    EXPECT_GT(GetRValue(down.Pixel(19, 9)), 185);
}

struct LineCase {
    int to;
    int length;
    std::vector<int> reds;
};

class GradientLineTable : public ::testing::TestWithParam<LineCase> {};

TEST_P(GradientLineTable, LaysARampWithoutTheEndPixel)
{
    const LineCase& c = GetParam();
    TBitmap b = Filled(6, 1, clWhite);
    // Each case draws a horizontal ramp from black toward a small red, starting at the bitmap's
    // left edge.
    GradientLine(b.Canvas(), TPoint(0, 0), clBlack, RGB(c.to, 0, 0), gdHorizontalEnd, c.length);
    EXPECT_EQ(Reds(b, true, 0), c.reds);
}

INSTANTIATE_TEST_SUITE_P(KvCommonFuncs, GradientLineTable,
                         ::testing::Values(LineCase{4, 4, {2, 3, 4, 4, 255, 255}},
                                           LineCase{2, 4, {2, 2, 2, 2, 255, 255}},
                                           LineCase{1, 5, {1, 1, 1, 1, 1, 255}},
                                           LineCase{0, 5, {255, 255, 255, 255, 255, 255}}));

TEST(KvCommonFuncs, GradientLineVerticalAndOtherKinds)
{
    TBitmap b = Filled(1, 5, clWhite);
    GradientLine(b.Canvas(), TPoint(0, 0), clBlack, RGB(4, 0, 0), gdVerticalEnd, 4);
    // gdVerticalEnd lays the same ramp as the horizontal case, down the column instead.
    EXPECT_EQ(Reds(b, false, 0), (std::vector<int>{2, 3, 4, 4, 255}));
    TBitmap c = Filled(4, 1, clWhite);
    // A box direction is not a line kind, and the line leaves the bitmap untouched.
    GradientLine(c.Canvas(), TPoint(0, 0), clBlack, RGB(4, 0, 0), gdSquareBox, 4);
    EXPECT_EQ(c.Pixel(0, 0), clWhite);
}

TEST(GlassUtils, GradientRectWidensChannelsTo16Bits)
{
    TBitmap b = Filled(1, 4, clBlue);
    GradientRect(b.Canvas(), Rect(0, 0, 1, 4), Grey(0), Grey(255), true);
    // 255 is spread over 4 steps, y × 255 / 4 truncated: 0, 63, 127, 191. The end colour is never
    // reached.
    EXPECT_EQ(Reds(b, false, 0), (std::vector<int>{0, 63, 127, 191}));
    TBitmap h = Filled(4, 1, clBlue);
    GradientRect(h.Canvas(), Rect(0, 0, 4, 1), Grey(0), Grey(255), false);
    EXPECT_EQ(Reds(h, true, 0), (std::vector<int>{0, 63, 127, 191}));
}

TEST(GlassUtils, DrawGlassFramesThenSplitsAtHalfHeight)
{
    TBitmap b = Filled(10, 10, clBlue);
    TKvGlassColors colors{RGB(1, 0, 0), RGB(2, 0, 0), RGB(10, 0, 0), RGB(10, 0, 0), RGB(20, 0, 0), RGB(20, 0, 0)};
    DrawGlass(b.Canvas(), Rect(0, 0, 10, 10), colors);
    // Down column 5 the outer and inner frames take rows 0 and 1 and rows 9 and 8. Inside them,
    // the third and fourth colours fill rows 2 to 4, and the fifth and sixth fill from half
    // height, 10 / 2 = 5, to row 7.
    EXPECT_EQ(Reds(b, false, 5), (std::vector<int>{1, 2, 10, 10, 10, 20, 20, 20, 2, 1}));
    TBitmap n = Filled(10, 10, clBlue);
    // With clNone frames nothing is drawn on the frame rows, and the fill does not spread over
    // them.
    colors.OuterFrame = clNone;
    colors.InnerFrame = clNone;
    DrawGlass(n.Canvas(), Rect(0, 0, 10, 10), colors);
    EXPECT_EQ(n.Pixel(0, 5), clBlue);
    EXPECT_EQ(n.Pixel(1, 5), clBlue);
}

TEST(SmoothResize, InterpolatesBilinearly)
{
    TBitmap src(2, 2);
    src.SetPixel(0, 0, Grey(0));
    src.SetPixel(1, 0, Grey(100));
    src.SetPixel(0, 1, Grey(200));
    src.SetPixel(1, 1, Grey(40));
    TBitmap dest(3, 3);
    SmoothResize(dest, src);
    // Corners map onto corners. (1, 0) is halfway between 0 and 100, giving 50, and the centre is
    // the mean of all four, (0 + 100 + 200 + 40) / 4 = 85.
    EXPECT_EQ(dest.Pixel(0, 0), Grey(0));
    EXPECT_EQ(dest.Pixel(1, 0), Grey(50));
    EXPECT_EQ(dest.Pixel(1, 1), Grey(85));
    EXPECT_EQ(dest.Pixel(2, 2), Grey(40));
    EXPECT_EQ(dest.PixelFormat(), pf24bit);
}

TEST(SmoothResize, TinyDestinationsAndEmptySourcesAreLeftAlone)
{
    TBitmap src = Filled(4, 4, clBlack);
    TBitmap thin = Filled(5, 1, clBlue);
    // A destination only one pixel high is not resampled.
    SmoothResize(thin, src);
    EXPECT_EQ(thin.Pixel(2, 0), clBlue);
    TBitmap empty;
    TBitmap dest = Filled(3, 3, clBlue);
    SmoothResize(dest, empty);
    EXPECT_EQ(dest.Width(), 3);
    EXPECT_EQ(dest.Pixel(1, 1), clBlue);
}

TEST(SmoothResize, FormatsFollowTheSource)
{
    TBitmap src(2, 2, pf8bit);
    TBitmap dest(4, 4, pf32bit);
    SmoothResize(dest, src);
    // An 8-bit source is converted to 24-bit in place, and the destination follows it.
    EXPECT_EQ(src.PixelFormat(), pf24bit);
    EXPECT_EQ(dest.PixelFormat(), pf24bit);
    TBitmap s15(2, 2, pf15bit);
    TBitmap d15(3, 3);
    SmoothResize(d15, s15);
    // A 15-bit source gives a 16-bit destination.
    EXPECT_EQ(d15.PixelFormat(), pf16bit);
}

TEST(GrayBitmap, WeighsTheChannels)
{
    TBitmap b = Filled(1, 1, RGB(100, 150, 200));
    GrayBitmap(b);
    // The result, 140, lies below the plain mean of 150, so the channels carry unequal weights.
    EXPECT_EQ(b.Pixel(0, 0), Grey(140));
    EXPECT_EQ(b.PixelFormat(), pf24bit);
}

TEST(GrayPng, KeepsAlpha)
{
    TPngImage png;
    QImage image(1, 1, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgba(100, 150, 200, 77));
    png.Image() = image;
    GrayPng(png);
    // Only the colour channels are greyed; the alpha of 77 stays.
    EXPECT_EQ(png.Pixel(0, 0), Grey(140));
    EXPECT_EQ(png.Alpha(0, 0), 77);
}

TEST(BlendBitmap, BlendsSkipsTheKeyAndClips)
{
    TBitmap dest = Filled(3, 1, Grey(100));
    TBitmap src = Filled(2, 1, Grey(200));
    src.SetPixel(0, 0, clFuchsia);
    BlendBitmap(dest, src, TPoint(1, 0), 50, -1);
    EXPECT_EQ(dest.Pixel(1, 0), Grey(100)); // Src's (0, 0) is the key
    // Blending 200 over 100 at 50 gives 150. The source's offset of 1 puts its second pixel on
    // column 2.
    EXPECT_EQ(dest.Pixel(2, 0), Grey(150));
    BlendBitmap(dest, src, TPoint(-1, 0), 100, clNone); // 100 behaves like 0
    EXPECT_EQ(dest.Pixel(0, 0), Grey(100));
    // An offset of -1 clips the source's first pixel. The second pixel lands on column 0, giving
    // 100 + (200 - 100) × 25 / 100 = 125.
    BlendBitmap(dest, src, TPoint(-1, 0), 25, clFuchsia);
    EXPECT_EQ(dest.Pixel(0, 0), Grey(125));
}

TEST(BlendRectColor, BlendsTheRectangleOnly)
{
    TBitmap b = Filled(14, 4, Grey(100));
    // Blending turns the bitmap 32-bit, and only pixels inside the half-open rectangle change, to
    // (100 + 200) / 2 = 150.
    BlendRectColor(b, Rect(10, 1, 12, 3), Grey(200), 50);
    EXPECT_EQ(b.PixelFormat(), pf32bit);
    EXPECT_EQ(b.Pixel(9, 1), Grey(100));
    EXPECT_EQ(b.Pixel(10, 1), Grey(150));
    EXPECT_EQ(b.Pixel(11, 2), Grey(150));
    EXPECT_EQ(b.Pixel(12, 1), Grey(100));
    EXPECT_EQ(b.Pixel(10, 3), Grey(100)); // the bottom row lies outside, as for the columns
    EXPECT_EQ(b.Pixel(10, 0), Grey(100));
    BlendRectColor(b, Rect(-5, -5, 50, 50), clBlack, 100); // clipped, no failure
    // Here 100 means full colour, unlike BlendBitmap, and a rectangle larger than the bitmap is
    // cut to its edges.
    EXPECT_EQ(b.Pixel(13, 3), clBlack);
}

TEST(TransparentDraw, LeavesOutTheKeyColour)
{
    TBitmap src = Filled(2, 1, clFuchsia);
    src.SetPixel(1, 0, clRed);
    TBitmap dest = Filled(4, 1, clWhite);
    // The 2-pixel source is stretched over 4 destination pixels. Pixels of the key colour leave
    // the destination as it was.
    TransparentDraw(dest.Canvas(), src.Canvas(), Rect(0, 0, 4, 1), Rect(0, 0, 2, 1), clFuchsia);
    // White and red share full red, so the channel alone cannot tell them apart; the two pixel
    // checks below do.
    EXPECT_EQ(Reds(dest, true, 0), (std::vector<int>{255, 255, 255, 255}));
    EXPECT_EQ(dest.Pixel(0, 0), clWhite);
    EXPECT_EQ(dest.Pixel(3, 0), clRed);
}

struct ReplaceCase {
    const char* s;
    const char* oldPattern;
    const char* newPattern;
    unsigned flags;
    const char* expected;
};

class FastStringReplaceTable : public ::testing::TestWithParam<ReplaceCase> {};

TEST_P(FastStringReplaceTable, Replaces)
{
    const ReplaceCase& c = GetParam();
    // Every string passes through fromUtf8, so the non-ASCII literals reach the function as whole
    // characters.
    EXPECT_EQ(FastStringReplace(QString::fromUtf8(c.s), QString::fromUtf8(c.oldPattern), QString::fromUtf8(c.newPattern),
                                c.flags),
              QString::fromUtf8(c.expected));
}

INSTANTIATE_TEST_SUITE_P(KvCommonFuncs, FastStringReplaceTable,
                         ::testing::Values(ReplaceCase{"aaa", "aa", "b", rfReplaceAll, "ba"},
                                           ReplaceCase{"aAa", "a", "x", rfReplaceAll | rfIgnoreCase, "xxx"},
                                           ReplaceCase{"aAa", "A", "x", rfReplaceAll, "axa"},
                                           ReplaceCase{"abab", "ab", "", 0, "ab"},
                                           ReplaceCase{"say \"hi\"", "\"", "", rfReplaceAll, "say hi"},
                                           ReplaceCase{"text", "", "x", rfReplaceAll, "text"},
                                           ReplaceCase{"中文中", "中", "文", rfReplaceAll, "文文文"},
                                           ReplaceCase{"", "a", "b", rfReplaceAll, ""}));
