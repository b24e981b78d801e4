// The progress bar: fill arithmetic, glass colours, the integer HSV conversion, the writers' clamps, the four
// styles composed over a known background, and a caption that reads over the fill and over the empty part.
#include <QDir>
#include <gtest/gtest.h>

#include "KvControlsTest.h"

#include "KvCommonFuncs.h"
#include "KvProgressBar.h"
#include "KvSkinManager.h"

namespace {

// ---- plain functions

struct FillCase {
    const char* name;
    int position, min, max, width;
    TProgressStyle style;
    int filled, edge;
};

class ProgressFills : public ::testing::TestWithParam<FillCase> {};

// Each case runs one position through ProgressFilledLength and hands the result straight to
// ProgressFillEdge, so a wrong filled length also shows up as a wrong edge.
TEST_P(ProgressFills, ReachTheirEdge)
{
    const FillCase& c = GetParam();
    const int filled = ProgressFilledLength(c.position, c.min, c.max, c.width);
    EXPECT_EQ(filled, c.filled);
    EXPECT_EQ(ProgressFillEdge(filled, c.width, c.style), c.edge);
}

// The expected lengths match truncating width * (position - min) / (max - min): 241 * 50 / 100 =
// 120.5 gives 120, 241 * 3 / 100 = 7.23 gives 7, and with min 10 and max 20 the position 15 is
// half of 100, so 50. The edge depends on the style: glass and HSV keep their full widths here,
// while Normal at full length stops at 239, two short of 241.
INSTANTIATE_TEST_SUITE_P(
    ProgressArithmetic, ProgressFills,
    ::testing::Values(FillCase{"GlassHalfWay", 50, 0, 100, 241, prs_Glass, 120, 120},
                      FillCase{"GlassAtTwoHasNoFill", 2, 0, 100, 241, prs_Glass, 4, 2},
                      FillCase{"SevenPixelsAreDrawn", 3, 0, 100, 241, prs_Glass, 7, 7},
                      FillCase{"GlassFullReachesTheEdge", 100, 0, 100, 241, prs_Glass, 241, 241},
                      FillCase{"OthersStopTwoShort", 100, 0, 100, 241, Prs_Normal, 241, 239},
                      FillCase{"MinNotZero", 15, 10, 20, 100, Prs_HSV, 50, 50}),
    [](const ::testing::TestParamInfo<FillCase>& info) { return std::string(info.param.name); });

// TopEnd keeps the start colour, and BottomEnd and InnerFrame keep the end colour. TopBegin is
// paler than the start colour on every channel. BottomBegin lies between the two given colours on
// every channel. OuterFrame is clNone, so glass draws no outer frame of its own.
TEST(ProgressArithmetic, GlassColoursBlendTheStartColour)
{
    const TKvGlassColors c = ProgressGlassColors(RGB(153, 204, 127), RGB(113, 183, 0));
    EXPECT_EQ(c.TopBegin, RGB(234, 244, 229));
    EXPECT_EQ(c.TopEnd, RGB(153, 204, 127));
    EXPECT_EQ(c.BottomBegin, RGB(137, 196, 77));
    EXPECT_EQ(c.BottomEnd, RGB(113, 183, 0));
    EXPECT_EQ(c.InnerFrame, RGB(113, 183, 0));
    EXPECT_EQ(c.OuterFrame, clNone);
}

struct HsvCase {
    const char* name;
    int hue, saturation, value;
    TColor rgb;
};

class HsvColours : public ::testing::TestWithParam<HsvCase> {};

TEST_P(HsvColours, ConvertInIntegers)
{
    const HsvCase& c = GetParam();
    EXPECT_EQ(HsvToRgb(c.hue, c.saturation, c.value), c.rgb);
}

// Hue is in degrees, and saturation and value run 0 to 255; 360 wraps round to red. With zero
// saturation every channel equals the value, as in Grey. The two orange cases differ only in
// saturation, 255 against 180, the pair the HSV style uses for its body and its rims.
INSTANTIATE_TEST_SUITE_P(ProgressArithmetic, HsvColours,
                         ::testing::Values(HsvCase{"Red", 0, 255, 255, RGB(255, 0, 0)},
                                           HsvCase{"Yellow", 60, 255, 255, RGB(255, 255, 0)},
                                           HsvCase{"Green", 120, 255, 255, RGB(0, 255, 0)},
                                           HsvCase{"Blue", 240, 255, 255, RGB(0, 0, 255)},
                                           HsvCase{"FullCircleIsRedAgain", 360, 255, 255, RGB(255, 0, 0)},
                                           HsvCase{"Orange", 37, 255, 255, RGB(255, 158, 0)},
                                           HsvCase{"PaleOrange", 37, 180, 255, RGB(255, 186, 75)},
                                           HsvCase{"Grey", 200, 0, 128, RGB(128, 128, 128)}),
                         [](const ::testing::TestParamInfo<HsvCase>& info) { return std::string(info.param.name); });

// 360 * 10 / 98 = 36.73 gives 37, plus one half in each sign rounds away from zero. A zero divisor
// gives -1 rather than a fault.
TEST(ProgressArithmetic, MulDivRoundsHalvesAwayFromZero)
{
    EXPECT_EQ(MulDiv(360, 10, 98), 37);
    EXPECT_EQ(MulDiv(1, 1, 2), 1);
    EXPECT_EQ(MulDiv(-1, 1, 2), -1);
    EXPECT_EQ(MulDiv(5, 5, 0), -1);
}

// ---- the bar

class ProgressBarState : public ::testing::Test {
protected:
    // A bar with no owner; each test gets a fresh bar with its designed defaults.
    TKvProgressBar bar{nullptr};
};

TEST_F(ProgressBarState, StartsAsDesigned)
{
    EXPECT_EQ(bar.Width(), 100);
    EXPECT_EQ(bar.Height(), 13);
    EXPECT_EQ(bar.Min(), 0);
    EXPECT_EQ(bar.Max(), 100);
    EXPECT_EQ(bar.ProgressStyle(), Prs_Normal);
    EXPECT_EQ(bar.FrameColor(), SkinManagers->GetFrameColor());
    // Colour defaults are compared as raw TColor numbers.
    EXPECT_EQ(bar.GropressColorStart(), 8375449);
    EXPECT_EQ(bar.GropressColorEnd(), 46961);
    EXPECT_EQ(bar.HighColor(), 2948570);
    // The bar does not claim csOpaque; the compose tests below expect the background to show
    // through its corners and empty part.
    EXPECT_FALSE(bar.ControlStyle() & csOpaque);
}

// A position above Max is clamped to Max. A range that would leave Max not above Min is refused
// and the old bound stays. Narrowing Max below the position pulls the position down to 80, so the
// whole width fills. After Min becomes -10, a position of -50 clamps to -10 and fills nothing.
TEST_F(ProgressBarState, PositionsAreClampedAndRangesRefusedWhenEmpty)
{
    bar.SetPosition(150);
    EXPECT_EQ(bar.Position(), 100);
    bar.SetMax(0); // not above Min
    EXPECT_EQ(bar.Max(), 100);
    bar.SetMin(100); // not below Max
    EXPECT_EQ(bar.Min(), 0);
    bar.SetMax(80);
    EXPECT_EQ(bar.Position(), 80);
    EXPECT_EQ(bar.FilledLength(), 100);
    bar.SetMin(90 - 100);
    bar.SetPosition(-50);
    EXPECT_EQ(bar.Position(), -10);
    EXPECT_EQ(bar.FilledLength(), 0);
}

// The filled length is recomputed on a resize: 50 of 100 at width 100 is 50 pixels, and at width
// 241 it is 120.
TEST_F(ProgressBarState, TheFilledLengthFollowsResizes)
{
    bar.SetPosition(50);
    EXPECT_EQ(bar.FilledLength(), 50);
    bar.SetWidth(241);
    EXPECT_EQ(bar.FilledLength(), 120);
}

// SetColors and the named writers share one indexed table: index 3 is the high colour and index 0
// is the frame colour.
TEST_F(ProgressBarState, ColoursShareOneIndexedWriter)
{
    bar.SetColors(3, clRed);
    EXPECT_EQ(bar.HighColor(), clRed);
    bar.SetFrameColor(clBlue);
    EXPECT_EQ(bar.Colors(0), clBlue);
}

// ---- the styles over a plain background

constexpr TColor kUnder = RGB(240, 248, 253);

class ProgressCompose : public ::testing::Test {
protected:
    // Resizes and restyles the same bar, then composes it over a plain kUnder image. The result is
    // kept in shot so At can read it.
    QImage Compose(TProgressStyle style, int position, int width, int height = 13)
    {
        bar.SetBounds(0, 0, width, height);
        bar.SetProgressStyle(style);
        bar.SetPosition(position);
        QImage under(width, height, QImage::Format_RGB32);
        under.fill(ToQColor(kUnder));
        shot = bar.Compose(under);
        return shot;
    }
    TColor At(int x, int y) const { return ColorFromRgb(shot.pixel(x, y)); }
    TColor Frame() const { return bar.FrameColor(); }
    // Mixes a pixel with the frame colour at the given percentage; the corner and rim expectations
    // are built from it.
    TColor Blended(TColor pixel, int percent) const { return BlendColor(pixel, Frame(), percent); }

    TKvProgressBar bar{nullptr};
    QImage shot;
};

// At position 50 over 241 the fill is 120 wide, from 0 to 119. Its inner frame in the end colour
// runs on column 1 and column 118. Column 119 stays background because the glass outer frame is
// clNone. The bar's own frame covers the border, and its four corners are the frame blended 30
// percent with the background.
TEST_F(ProgressCompose, GlassFillsUpToTheFilledLengthInsideTheFrame)
{
    Compose(prs_Glass, 50, 241);
    EXPECT_EQ(At(1, 1), bar.GropressColorEnd());   // the inner frame of the fill (0, 0, 120, 13)
    EXPECT_EQ(At(118, 11), bar.GropressColorEnd());
    EXPECT_EQ(At(2, 2), RGB(234, 244, 229));         // TopBegin
    EXPECT_EQ(At(60, 6), RGB(137, 196, 77));         // BottomBegin, below half of the 9 inner rows
    EXPECT_EQ(At(119, 5), kUnder);                  // past the fill
    EXPECT_EQ(At(200, 5), kUnder);
    for (TPoint p : {TPoint(100, 0), TPoint(0, 6), TPoint(240, 6), TPoint(100, 12)})
        EXPECT_EQ(At(p.x(), p.y()), Frame()) << p.x() << "," << p.y();
    for (TPoint p : {TPoint(0, 0), TPoint(240, 0), TPoint(0, 12), TPoint(240, 12)})
        EXPECT_EQ(At(p.x(), p.y()), Blended(kUnder, 30)) << p.x() << "," << p.y();
}

// Position 2 fills 4 pixels, but the glass edge is only 2. No fill is drawn, so the whole interior
// inside the frame stays background.
TEST_F(ProgressCompose, GlassAtTwoDrawsOnlyTheFrame)
{
    Compose(prs_Glass, 2, 241);
    for (int x = 1; x < 240; ++x)
        for (int y = 1; y < 12; ++y)
            ASSERT_EQ(At(x, y), kUnder) << x << "," << y;
}

TEST_F(ProgressCompose, TheCaptionShowsInTheMiddle)
{
    // The same bar is composed twice, and only the caption flag changes between the shots.
    const QImage plain = Compose(prs_Glass, 2, 241);
    bar.SetShowPositionCaption(true);
    const QImage captioned = Compose(prs_Glass, 2, 241);
    int changed = 0, outside = 0;
    for (int y = 0; y < 13; ++y)
        for (int x = 0; x < 241; ++x)
            if (plain.pixel(x, y) != captioned.pixel(x, y))
                ++(x > 100 && x < 140 ? changed : outside);
    EXPECT_GT(changed, 10);
    EXPECT_EQ(outside, 0);
}

// Each column x takes the hue MulDiv(360, x, 98), 98 being the width less two. The inner rows use
// full saturation. The top rim row and the column two before the edge E (50) use 180. Column E is
// still drawn and column 51 is background.
TEST_F(ProgressCompose, HsvRunsTheHuesWithPaleRims)
{
    Compose(Prs_HSV, 50, 100);
    EXPECT_EQ(At(10, 5), HsvToRgb(MulDiv(360, 10, 98), 255, 255));
    EXPECT_EQ(At(10, 1), HsvToRgb(MulDiv(360, 10, 98), 180, 255));
    EXPECT_EQ(At(48, 5), HsvToRgb(MulDiv(360, 48, 98), 180, 255)); // column E - 2
    EXPECT_EQ(At(50, 5), HsvToRgb(MulDiv(360, 50, 98), 255, 255)); // E itself is drawn
    EXPECT_EQ(At(51, 5), kUnder);
    EXPECT_EQ(At(30, 0), Frame());
    EXPECT_EQ(At(0, 0), Blended(kUnder, 30));
}

// The start colour runs flat up to column 26, which is E - 24. From there the tip brightens
// towards white and reaches an 80 percent blend at column 49. Column 50 is background and the
// right border is frame.
TEST_F(ProgressCompose, WarIIIEndsInABrightTip)
{
    Compose(Prs_WarIII, 50, 100);
    EXPECT_EQ(At(10, 5), bar.GropressColorStart());
    EXPECT_EQ(At(26, 5), bar.GropressColorStart());                           // the tip starts at E - 24
    EXPECT_EQ(At(49, 5), BlendColor(bar.GropressColorStart(), clWhite, 80)); // and ends at E
    EXPECT_EQ(At(50, 5), kUnder);
    EXPECT_EQ(At(99, 5), Frame());
}

// The top and bottom rows carry the frame from 6 to w - 8 and fade outwards in 80, 40 and 10
// percent blends. Rows 1 to 3 step the rounded ends inwards with 50 and 30 percent blends. The
// fill spans rows 2 to 10 from column 2 to the fill end. Its highlight row 3 is softened to a 70
// percent blend at column 3.
TEST_F(ProgressCompose, NormalIsACapsuleWithSoftEnds)
{
    Compose(Prs_Normal, 50, 100);
    const int w = 100, h = 13;
    for (int y : {0, h - 1}) {
        EXPECT_EQ(At(6, y), Frame());
        EXPECT_EQ(At(w - 8, y), Frame());
        EXPECT_EQ(At(5, y), Blended(kUnder, 80));
        EXPECT_EQ(At(4, y), Blended(kUnder, 40));
        EXPECT_EQ(At(3, y), Blended(kUnder, 10));
        EXPECT_EQ(At(w - 7, y), Blended(kUnder, 80));
        EXPECT_EQ(At(w - 5, y), Blended(kUnder, 10));
        EXPECT_EQ(At(2, y), kUnder);
    }
    EXPECT_EQ(At(3, 1), Frame());
    EXPECT_EQ(At(2, 1), Blended(kUnder, 50));
    EXPECT_EQ(At(w - 4, 1), Blended(kUnder, 50));
    EXPECT_EQ(At(2, 2), Frame());
    EXPECT_EQ(At(1, 2), Blended(kUnder, 50));
    EXPECT_EQ(At(w - 2, 2), Blended(kUnder, 50));
    EXPECT_EQ(At(1, 3), Frame());
    EXPECT_EQ(At(0, 3), Blended(kUnder, 30));
    EXPECT_EQ(At(1, 6), Frame());
    EXPECT_EQ(At(w - 2, 6), Frame());
    // The fill (2, 2, 50, 11): start colour at the top, end colour at the bottom, the highlight along row 3.
    EXPECT_EQ(At(20, 2), bar.GropressColorStart());
    EXPECT_EQ(At(20, 10), bar.GropressColorEnd());
    EXPECT_EQ(At(20, 3), bar.HighColor());
    EXPECT_EQ(At(49, 3), bar.HighColor());
    EXPECT_EQ(At(3, 3), Blended(bar.HighColor(), 70));
    EXPECT_EQ(At(60, 6), kUnder);
    // No corner blend: the corners lie outside the capsule.
    EXPECT_EQ(At(0, 0), kUnder);
}

// At position 0 nothing is drawn inside the capsule.
TEST_F(ProgressCompose, NormalWithoutFillLeavesTheInsideAlone)
{
    Compose(Prs_Normal, 0, 100);
    EXPECT_EQ(At(20, 3), kUnder);
    EXPECT_EQ(At(50, 6), kUnder);
}

// ---- the caption over the fill and over the empty part

struct CaptionColorCase {
    const char* name;
    TColor frame;
    int darkest, lightest;
    TColor expected;
};

class ProgressCaptionColors : public ::testing::TestWithParam<CaptionColorCase> {};

// The frame's luminance here is 153. Against an all-client range (246) the frame colour is kept. A
// light fill gets black and a dark fill (40 to 120) gets white. The last two cases pin the
// boundary: a darkest luminance of 217, 64 above the frame, keeps the frame colour, while 216, 63
// above, switches to black.
TEST_P(ProgressCaptionColors, StandOutFromWhatTheyCover)
{
    const CaptionColorCase& c = GetParam();
    EXPECT_EQ(ProgressCaptionColor(c.frame, c.darkest, c.lightest), c.expected);
}

// Luminances: RGB(100, 171, 202) 153; the client colour RGB(240, 248, 253) 246; the glass fill 141 .. 240.
INSTANTIATE_TEST_SUITE_P(
    ProgressArithmetic, ProgressCaptionColors,
    ::testing::Values(CaptionColorCase{"FrameColourOverTheClientColour", RGB(100, 171, 202), 246, 246, RGB(100, 171, 202)},
                      CaptionColorCase{"BlackOverTheGlassFill", RGB(100, 171, 202), 141, 240, clBlack},
                      CaptionColorCase{"WhiteOverADarkFill", RGB(100, 171, 202), 40, 120, clWhite},
                      CaptionColorCase{"FrameColourJustFarEnough", RGB(100, 171, 202), 217, 230, RGB(100, 171, 202)},
                      CaptionColorCase{"OneStepTooClose", RGB(100, 171, 202), 216, 230, clBlack}),
    [](const ::testing::TestParamInfo<CaptionColorCase>& info) { return std::string(info.param.name); });

struct CaptionCase {
    const char* name;
    TProgressStyle style;
    int position;
};

// The send's progress dialog: a 300 x 18 glass bar with its caption over the form's client colour.
class ProgressCaption : public ::testing::TestWithParam<CaptionCase> {
protected:
    // The sizes of the dialog's bar; Ink draws into an image of the same size so its pixels line
    // up with the composed ones.
    static constexpr int kWidth = 300, kHeight = 18;

    // Composes over the skin's client colour and converts to RGB32, so pixel reads and comparisons
    // use one format for both shots.
    QImage Compose(bool caption)
    {
        bar.SetBounds(0, 0, kWidth, kHeight);
        bar.SetProgressStyle(GetParam().style);
        bar.SetPosition(GetParam().position);
        bar.SetShowPositionCaption(caption);
        QImage under(kWidth, kHeight, QImage::Format_RGB32);
        under.fill(ToQColor(SkinManagers->GetClientColor()));
        return bar.Compose(under).convertToFormat(QImage::Format_RGB32);
    }

    // The caption's ink as the bar's font lays it out, white on black: the red channel is each pixel's coverage.
    QImage Ink()
    {
        // Draws the caption with the bar's own font, flags and text, in white on black. Ink and
        // the composed bar then place the glyphs in the same pixels.
        QImage ink(kWidth, kHeight, QImage::Format_RGB32);
        ink.fill(Qt::black);
        TCanvas canvas(&ink);
        canvas.Font = bar.Font();
        canvas.Font.Color = clWhite;
        canvas.Brush.Style = bsClear;
        TRect r = Rect(0, 0, kWidth, kHeight);
        // The caption text is the position followed by '%', centred on a single line.
        canvas.DrawText(QString::number(GetParam().position) + '%', r, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
        canvas.Release();
        return ink;
    }

    static int Luminance(QRgb pixel) { return ProgressLuminance(ColorFromRgb(pixel)); }

    // Writes the shot four times enlarged as a PNG under test-output beside the test binary, for a
    // person to inspect; the folder is created first.
    static void Save(const QImage& image, const std::string& name)
    {
        const QString folder = QString::fromStdString(kvtest::BinaryDir()) + "/test-output";
        QDir().mkpath(folder);
        image.scaled(image.size() * 4).save(folder + "/" + QString::fromStdString(name) + ".png", "PNG");
    }

    TKvProgressBar bar{nullptr};
};

// Every pixel the caption mostly covers differs clearly in luminance from the bar's own pixel under it, whether the
// fill or the empty part lies there.
TEST_P(ProgressCaption, ReadsOverWhatLiesUnderIt)
{
    // Both shots come from the same bar, so any difference between them is the caption.
    const QImage plain = Compose(false);
    const QImage shown = Compose(true);
    const QImage ink = Ink();
    int covered = 0;
    QStringList faint;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            // Only pixels the ink covers at least 192 of 255, about three quarters, are judged;
            // the fainter glyph edges are skipped.
            if (qRed(ink.pixel(x, y)) < 192)
                continue;
            ++covered;
            const int difference = std::abs(Luminance(shown.pixel(x, y)) - Luminance(plain.pixel(x, y)));
            // A covered pixel passes when its luminance moves by at least 40 from the plain bar.
            if (difference < 40)
                faint << QStringLiteral("(%1,%2) %3").arg(x).arg(y).arg(difference);
        }
    EXPECT_GE(covered, 10);
    // Only the first 12 faint pixels are listed, to keep the failure message short.
    EXPECT_TRUE(faint.isEmpty()) << faint.size() << " of " << covered
                                 << " covered pixels barely differ from the bar: " << faint.mid(0, 12).join(' ').toStdString();
    Save(shown, std::string("progress-caption-") + GetParam().name);
}

// Where the frame colour stands out (the empty part over the client colour), the caption looks as it always did:
// drawn in the frame colour (Qt's antialiased text: one step per channel allowed).
TEST_P(ProgressCaption, KeepsTheFrameColourOverTheEmptyPart)
{
    const QImage plain = Compose(false);
    const QImage shown = Compose(true);
    // The expected picture draws the caption in the frame colour over a copy of the plain shot.
    // The braces below end that canvas before framed is read.
    QImage framed = plain.copy();
    {
        TCanvas canvas(&framed);
        canvas.Font = bar.Font();
        canvas.Font.Color = bar.FrameColor();
        canvas.Brush.Style = bsClear;
        TRect r = Rect(0, 0, kWidth, kHeight);
        canvas.DrawText(QString::number(GetParam().position) + '%', r, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    }
    // Columns after the fill edge belong to the empty part, and only they are compared against the
    // frame-coloured caption.
    const int edge = ProgressFillEdge(bar.FilledLength(), kWidth, GetParam().style);
    int inked = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = edge + 1; x < kWidth; ++x) {
            const QRgb want = framed.pixel(x, y), got = shown.pixel(x, y);
            if (want != plain.pixel(x, y)) ++inked;
            // Each channel may differ by one step, as antialiased text may land one step apart.
            ASSERT_LE(std::abs(qRed(got) - qRed(want)), 1) << x << "," << y;
            ASSERT_LE(std::abs(qGreen(got) - qGreen(want)), 1) << x << "," << y;
            ASSERT_LE(std::abs(qBlue(got) - qBlue(want)), 1) << x << "," << y;
        }
    // At 100 the fill reaches the caption, so no ink is required past the edge.
    if (GetParam().position < 100) {
        EXPECT_GT(inked, 10) << "the caption lies over the empty part";
    }
}

// Glass is checked empty, half and full, and Normal and HSV once each, which covers captions
// wholly over the empty part, split by the edge, and wholly over the fill.
INSTANTIATE_TEST_SUITE_P(Styles, ProgressCaption,
                         ::testing::Values(CaptionCase{"GlassEmpty", prs_Glass, 0}, CaptionCase{"GlassHalf", prs_Glass, 50},
                                           CaptionCase{"GlassFull", prs_Glass, 100},
                                           CaptionCase{"NormalHalf", Prs_Normal, 50},
                                           CaptionCase{"HsvFull", Prs_HSV, 100}),
                         [](const ::testing::TestParamInfo<CaptionCase>& info) { return std::string(info.param.name); });

} // namespace
