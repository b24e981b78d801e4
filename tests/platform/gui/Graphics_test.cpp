// The drawing core: colours, GDI drawing rules of the canvas, blits, bitmaps, PNG images, image lists, messages.
#include <QCoreApplication>
#include <QDir>
#include <QFontInfo>
#include <QFontMetrics>
#include <gtest/gtest.h>

#include "KvGuiTest.h"

#include "Canvas.h"
#include "ImgList.h"
#include "KvTestSupport.h"
#include "Messages.h"
#include "PngImage.h"
#include "Resources.h"

namespace {

// One-letter aliases keep each expected row short enough to line up with the bitmap's columns; M
// (fuchsia) serves as the key colour in the transparent blit and image-list tests.
constexpr TColor W = clWhite;
constexpr TColor K = clBlack;
constexpr TColor R = clRed;
constexpr TColor M = clFuchsia;

// A white bitmap of w x h.
TBitmap Blank(int w, int h)
{
    // FillRect paints with the brush, so the colour is set first. The tests read rows of untouched
    // pixels as W, which relies on this fill covering all w x h pixels.
    TBitmap b(w, h);
    b.Canvas().Brush.Color = clWhite;
    b.Canvas().FillRect(Bounds(0, 0, w, h));
    return b;
}

// The pixels of one row, for readable expectations.
std::vector<TColor> Row(const TBitmap& b, int y)
{
    // Reads left to right through Pixel, so the index in the vector is the x coordinate.
    std::vector<TColor> out;
    for (int x = 0; x < b.Width(); ++x)
        out.push_back(b.Pixel(x, y));
    return out;
}

// Same as Row, but down one column, so the index is the y coordinate. It checks the vertical line,
// where a row check would not do.
std::vector<TColor> Column(const TBitmap& b, int x)
{
    std::vector<TColor> out;
    for (int y = 0; y < b.Height(); ++y)
        out.push_back(b.Pixel(x, y));
    return out;
}

} // namespace

TEST(Colors, RedLivesInTheLowByte)
{
    // Red sits in the lowest byte and blue in bits 16 to 23, so RGB(1, 2, 3) packs to 0x030201.
    EXPECT_EQ(RGB(1, 2, 3), 0x030201);
    EXPECT_EQ(GetRValue(RGB(10, 20, 30)), 10);
    EXPECT_EQ(GetGValue(RGB(10, 20, 30)), 20);
    EXPECT_EQ(GetBValue(RGB(10, 20, 30)), 30);
    EXPECT_EQ(clRed, RGB(255, 0, 0));
}

TEST(Colors, SystemColoursResolveThroughTheTable)
{
    EXPECT_EQ(ColorToRGB(clWindow), RGB(255, 255, 255));
    EXPECT_EQ(ColorToRGB(clWindowText), RGB(0, 0, 0));
    EXPECT_EQ(ColorToRGB(clBtnFace), GetSysColor(15));
    EXPECT_EQ(ColorToRGB(RGB(1, 2, 3)), RGB(1, 2, 3));
    EXPECT_LT(clBtnFace, 0);
}

TEST(Canvas, FillRectLeavesRightAndBottomOutside)
{
    TBitmap b = Blank(4, 3);
    b.Canvas().Brush.Color = K;
    b.Canvas().FillRect(Rect(1, 0, 3, 2));
    EXPECT_EQ(Row(b, 0), (std::vector<TColor>{W, K, K, W}));
    EXPECT_EQ(Row(b, 1), (std::vector<TColor>{W, K, K, W}));
    EXPECT_EQ(Row(b, 2), (std::vector<TColor>{W, W, W, W}));
}

TEST(Canvas, FrameRectIsOnePixelInsideTheRectangle)
{
    // The frame sits on pixels 0 and 3, inside the exclusive edge at 4, which leaves column 4 and
    // row 4 white.
    TBitmap b = Blank(5, 5);
    b.Canvas().Brush.Color = K;
    b.Canvas().FrameRect(Rect(0, 0, 4, 4));
    EXPECT_EQ(Row(b, 0), (std::vector<TColor>{K, K, K, K, W}));
    EXPECT_EQ(Row(b, 1), (std::vector<TColor>{K, W, W, K, W}));
    EXPECT_EQ(Row(b, 3), (std::vector<TColor>{K, K, K, K, W}));
    EXPECT_EQ(Row(b, 4), (std::vector<TColor>{W, W, W, W, W}));
}

// The focus frame inverts every other pixel of the outline, those whose x + y is even, and leaves the inside; drawn
// twice it is gone.
TEST(Canvas, AFocusRectInvertsEveryOtherPixelOfTheOutline)
{
    // Only the left half is red, so the test sees both red and white being inverted; white
    // inverted is black. Trace of row 1: only x = 0 and x = 5 lie on the outline. (0,1) has an odd
    // sum and stays R, while (5,1) sums to 6 and becomes K.
    TBitmap b = Blank(6, 5);
    b.Canvas().Brush.Color = R;
    b.Canvas().FillRect(Rect(0, 0, 3, 5));
    // Inversion flips each channel, so (255, 0, 0) becomes (0, 255, 255).
    const TColor C = RGB(0, 255, 255); // red inverted
    b.Canvas().DrawFocusRect(Rect(0, 0, 6, 5));
    EXPECT_EQ(Row(b, 0), (std::vector<TColor>{C, R, C, W, K, W}));
    EXPECT_EQ(Row(b, 1), (std::vector<TColor>{R, R, R, W, W, K}));
    EXPECT_EQ(Row(b, 2), (std::vector<TColor>{C, R, R, W, W, W}));
    EXPECT_EQ(Row(b, 3), (std::vector<TColor>{R, R, R, W, W, K}));
    EXPECT_EQ(Row(b, 4), (std::vector<TColor>{C, R, C, W, K, W}));
    // Inversion undoes itself, so a second draw restores the red and white fill exactly.
    b.Canvas().DrawFocusRect(Rect(0, 0, 6, 5));
    EXPECT_EQ(Row(b, 0), (std::vector<TColor>{R, R, R, W, W, W}));
    EXPECT_EQ(Row(b, 4), (std::vector<TColor>{R, R, R, W, W, W}));
}

TEST(Canvas, LinesLeaveOutTheirEndPixel)
{
    TBitmap b = Blank(6, 6);
    TCanvas& c = b.Canvas();
    c.Pen.Color = K;
    // Three lines are drawn, each checked for its missing end pixel. The horizontal one covers x
    // 0..3 and the vertical one y 1..3. The diagonal covers (0,2), (1,3) and (2,4) but not (3,5).
    c.MoveTo(0, 0);
    c.LineTo(4, 0);
    c.MoveTo(5, 1);
    c.LineTo(5, 4);
    c.MoveTo(0, 2);
    c.LineTo(3, 5);
    EXPECT_EQ(Row(b, 0), (std::vector<TColor>{K, K, K, K, W, W}));
    EXPECT_EQ(Column(b, 5), (std::vector<TColor>{W, K, K, K, W, W}));
    EXPECT_EQ(b.Pixel(0, 2), K);
    EXPECT_EQ(b.Pixel(1, 3), K);
    EXPECT_EQ(b.Pixel(2, 4), K);
    EXPECT_EQ(b.Pixel(3, 5), W);
    // The pen still moves to the unpainted end point, so a following LineTo starts there.
    EXPECT_EQ(c.PenPos, TPoint(3, 5));
}

TEST(Canvas, RectangleOutlinesWithThePenAndFillsWithTheBrush)
{
    TBitmap b = Blank(5, 4);
    TCanvas& c = b.Canvas();
    c.Pen.Color = K;
    c.Brush.Color = R;
    // The pen outlines pixels 0..3, inside the exclusive edge at 4, and the brush fills the
    // inside. Column 4 stays white.
    c.Rectangle(Rect(0, 0, 4, 4));
    EXPECT_EQ(Row(b, 0), (std::vector<TColor>{K, K, K, K, W}));
    EXPECT_EQ(Row(b, 1), (std::vector<TColor>{K, R, R, K, W}));
    EXPECT_EQ(Row(b, 3), (std::vector<TColor>{K, K, K, K, W}));
}

TEST(Canvas, RectangleWithoutAPenLosesItsLastRowAndColumn)
{
    TBitmap b = Blank(4, 4);
    TCanvas& c = b.Canvas();
    // With psClear there is no outline, and the fill alone still stops one short. It covers 0..2
    // of a 0..4 rectangle.
    c.Pen.Style = psClear;
    c.Brush.Color = R;
    c.Rectangle(Rect(0, 0, 4, 4));
    EXPECT_EQ(Row(b, 0), (std::vector<TColor>{R, R, R, W}));
    EXPECT_EQ(Row(b, 3), (std::vector<TColor>{W, W, W, W}));
}

TEST(Canvas, PolygonFillsInsideItsEdges)
{
    TBitmap b = Blank(6, 6);
    TCanvas& c = b.Canvas();
    c.Pen.Style = psClear;
    c.Brush.Color = K;
    // Edges at 4 fill x and y 0..3 only, the same exclusive rule as FillRect.
    c.Polygon({{0, 0}, {4, 0}, {4, 4}, {0, 4}});
    EXPECT_EQ(Row(b, 0), (std::vector<TColor>{K, K, K, K, W, W}));
    EXPECT_EQ(Row(b, 3), (std::vector<TColor>{K, K, K, K, W, W}));
    EXPECT_EQ(Row(b, 4), (std::vector<TColor>{W, W, W, W, W, W}));
}

TEST(Canvas, PixelsReadAndWrite)
{
    TBitmap b = Blank(2, 2);
    // A pixel written through the canvas is seen by both readers, so canvas and bitmap share one
    // image.
    b.Canvas().SetPixel(1, 0, RGB(1, 2, 3));
    EXPECT_EQ(b.Canvas().Pixel(1, 0), RGB(1, 2, 3));
    EXPECT_EQ(b.Pixel(1, 0), RGB(1, 2, 3));
    // Reading outside the bitmap gives clNone rather than failing.
    EXPECT_EQ(b.Pixel(5, 5), clNone);
}

TEST(Blits, StretchIsNearestNeighbour)
{
    TBitmap src(2, 1);
    src.SetPixel(0, 0, R);
    src.SetPixel(1, 0, K);
    TBitmap b = Blank(6, 1);
    // Two source pixels are stretched over four destination pixels, x 1..4. Each source pixel
    // covers two of them: R at 1–2 and K at 3–4.
    b.Canvas().StretchBlt(Rect(1, 0, 5, 1), src.Image(), Rect(0, 0, 2, 1));
    EXPECT_EQ(Row(b, 0), (std::vector<TColor>{W, R, R, K, K, W}));
}

TEST(Blits, OneColumnStretchesAcross)
{
    TBitmap src(3, 2);
    src.SetPixel(1, 0, R);
    src.SetPixel(1, 1, K);
    TBitmap b = Blank(4, 4);
    // The source rectangle is the single column x = 1, two rows high. Stretched to 4 x 4, each
    // source row fills two whole destination rows.
    b.Canvas().StretchBlt(Rect(0, 0, 4, 4), src.Image(), Rect(1, 0, 2, 2));
    EXPECT_EQ(Row(b, 0), (std::vector<TColor>{R, R, R, R}));
    EXPECT_EQ(Row(b, 1), (std::vector<TColor>{R, R, R, R}));
    EXPECT_EQ(Row(b, 2), (std::vector<TColor>{K, K, K, K}));
    EXPECT_EQ(Row(b, 3), (std::vector<TColor>{K, K, K, K}));
}

TEST(Blits, KeyColourIsLeftOut)
{
    TBitmap src(3, 1);
    src.SetPixel(0, 0, M);
    src.SetPixel(1, 0, K);
    src.SetPixel(2, 0, M);
    TBitmap b = Blank(6, 1);
    // Three pixels stretch to six: source 0 covers x 0–1, source 1 covers x 2–3, and source 2
    // covers x 4–5. The fuchsia ones are skipped, so the white beneath shows through.
    b.Canvas().TransparentBlt(Rect(0, 0, 6, 1), src.Image(), Rect(0, 0, 3, 1), M);
    EXPECT_EQ(Row(b, 0), (std::vector<TColor>{W, W, K, K, W, W}));
}

TEST(Blits, AlphaBlendsOntoWhatIsThere)
{
    QImage src(2, 1, QImage::Format_ARGB32);
    src.setPixel(0, 0, qRgba(0, 0, 0, 255));
    src.setPixel(1, 0, qRgba(0, 0, 0, 0));
    TBitmap b = Blank(3, 1);
    // Pixel 2 is prefilled with (200, 100, 0) so the half-transparent black can be checked.
    // 128/255 of black blended over it leaves about 200 × 0.498 ≈ 100 red and 50 green, and the
    // tolerance of 1 absorbs rounding.
    b.Canvas().Brush.Color = RGB(200, 100, 0);
    b.Canvas().FillRect(Rect(2, 0, 3, 1));
    QImage half(1, 1, QImage::Format_ARGB32);
    half.setPixel(0, 0, qRgba(0, 0, 0, 128));
    // The opaque black pixel replaces the white, and the fully transparent one leaves the white as
    // it was.
    b.Canvas().AlphaBlt(Rect(0, 0, 2, 1), src, Rect(0, 0, 2, 1));
    b.Canvas().AlphaBlt(Rect(2, 0, 3, 1), half, Rect(0, 0, 1, 1));
    EXPECT_EQ(b.Pixel(0, 0), K);
    EXPECT_EQ(b.Pixel(1, 0), W);
    EXPECT_NEAR(GetRValue(b.Pixel(2, 0)), 100, 1);
    EXPECT_NEAR(GetGValue(b.Pixel(2, 0)), 50, 1);
}

TEST(Blits, OpaqueCopyIgnoresTheSourceAlpha)
{
    QImage src(1, 1, QImage::Format_ARGB32);
    src.setPixel(0, 0, qRgba(255, 0, 0, 0));
    TBitmap b = Blank(1, 1);
    // StretchBlt copies colour only, so a red pixel whose alpha is 0 still lands as solid red.
    b.Canvas().StretchBlt(Rect(0, 0, 1, 1), src, Rect(0, 0, 1, 1));
    EXPECT_EQ(b.Pixel(0, 0), R);
}

TEST(Blits, SourceOutsideTheImageIsClipped)
{
    TBitmap src(2, 2);
    src.Canvas().Brush.Color = K;
    src.Canvas().FillRect(Rect(0, 0, 2, 2));
    TBitmap b = Blank(4, 1);
    // The source rectangle asks for 4 columns of a 2-wide image, at 1:1 scale. The missing part is
    // dropped rather than stretched, and destination columns 2–3 keep their white.
    b.Canvas().StretchBlt(Rect(0, 0, 4, 1), src.Image(), Rect(0, 0, 4, 1));
    EXPECT_EQ(Row(b, 0), (std::vector<TColor>{K, K, W, W}));
}

TEST(Blits, CopyRectBetweenCanvases)
{
    TBitmap src(2, 2);
    src.Canvas().Brush.Color = R;
    src.Canvas().FillRect(Rect(0, 0, 2, 2));
    TBitmap b = Blank(3, 3);
    // The 2 x 2 red block lands at (1,1)–(2,2). Row 0 and column 0 are not touched.
    b.Canvas().CopyRect(Rect(1, 1, 3, 3), src.Canvas(), Rect(0, 0, 2, 2));
    EXPECT_EQ(Row(b, 1), (std::vector<TColor>{W, R, R}));
    EXPECT_EQ(Row(b, 0), (std::vector<TColor>{W, W, W}));
}

TEST(Bitmap, ResizingKeepsPixelsAndFillsNewAreaWhite)
{
    TBitmap b(2, 1);
    b.SetPixel(0, 0, R);
    // Growing from 2 x 1 to 3 x 2 keeps the one set pixel, and the added column and row come out
    // white.
    b.SetSize(3, 2);
    EXPECT_EQ(b.Pixel(0, 0), R);
    EXPECT_EQ(b.Pixel(2, 1), W);
}

TEST(Bitmap, TransparentBitmapDrawsWithoutItsLowerLeftColour)
{
    TBitmap glyph(2, 2);
    glyph.SetPixel(0, 1, M);
    glyph.SetPixel(1, 1, K);
    glyph.SetPixel(0, 0, M);
    glyph.SetPixel(1, 0, K);
    // The transparent colour comes from the lower-left pixel, (0, 1) here, which is M. Draw then
    // skips every M pixel, so (0,0) shows the white beneath.
    glyph.SetTransparent(true);
    EXPECT_EQ(glyph.TransparentColor(), M);
    TBitmap b = Blank(2, 2);
    b.Canvas().Draw(0, 0, glyph);
    EXPECT_EQ(Row(b, 0), (std::vector<TColor>{W, K}));
}

TEST(Bitmap, PixelFormatsConvert)
{
    TBitmap b(2, 2, pf32bit);
    b.SetPixel(1, 1, RGB(10, 20, 30));
    // After conversion each pixel is three bytes, blue first. Pixel 1 of row 1 therefore occupies
    // bytes 3..5, with blue 30 at byte 3 and red 10 at byte 5.
    b.SetPixelFormat(pf24bit);
    EXPECT_EQ(b.Image().format(), QImage::Format_BGR888);
    EXPECT_EQ(b.Pixel(1, 1), RGB(10, 20, 30));
    const uchar* line = b.ScanLine(1);
    EXPECT_EQ(line[3], 30); // blue first, as in device-independent bitmaps
    EXPECT_EQ(line[5], 10);
}

TEST(Bitmap, ChangesAreAnnounced)
{
    TBitmap b;
    int changes = 0;
    // OnChange fires once for SetSize and once for Assign, which also takes the other bitmap's 1 x
    // 1 size.
    b.OnChange = [&] { ++changes; };
    b.SetSize(2, 2);
    TBitmap other(1, 1);
    b.Assign(other);
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(b.Width(), 1);
}

TEST(Resources, FoundByNameAndKindWithoutRegardToCase)
{
    // The module here is a folder, and a file in it, "Arrow.BMP", is found by the name "arrow".
    // The same name asked for as RT_PNG finds nothing, and so does a partial name.
    kvtest::TempDir dir;
    QImage img(3, 2, QImage::Format_RGB32);
    img.fill(Qt::red);
    ASSERT_TRUE(img.save(QString::fromStdString(dir.File("Arrow.BMP")), "BMP"));
    const QString module = QString::fromStdString(dir.Path());
    EXPECT_FALSE(FindResource(module, "arrow", RT_BITMAP).isEmpty());
    EXPECT_TRUE(FindResource(module, "arrow", RT_PNG).isEmpty());
    EXPECT_TRUE(FindResource(module, "arro", RT_BITMAP).isEmpty());
    TBitmap b;
    ASSERT_TRUE(b.LoadFromResourceName(module, "ARROW"));
    EXPECT_EQ(b.Width(), 3);
    // The saved file came from a 32-bit image, but it loads back as pf24bit.
    EXPECT_EQ(b.PixelFormat(), pf24bit);
    EXPECT_EQ(b.Pixel(2, 1), R);
    EXPECT_FALSE(b.LoadFromResourceName(module, "Missing"));
}

TEST(PngImage, KeepsAlphaAndKnowsHowItWasStored)
{
    kvtest::TempDir dir;
    QImage rgb(2, 1, QImage::Format_RGB32);
    rgb.fill(Qt::blue);
    QImage argb(2, 1, QImage::Format_ARGB32);
    argb.fill(qRgba(255, 0, 0, 100));
    rgb.save(QString::fromStdString(dir.File("Rgb.png")));
    argb.save(QString::fromStdString(dir.File("Alpha.png")));
    const QString module = QString::fromStdString(dir.Path());

    // The file saved without alpha reports ptmNone. The one saved with alpha 100 on every pixel
    // reports ptmPartial and gives that alpha back.
    TPngImage a, b;
    ASSERT_TRUE(a.LoadFromResourceName(module, "rgb"));
    ASSERT_TRUE(b.LoadFromResourceName(module, "ALPHA"));
    EXPECT_EQ(a.TransparencyMode(), ptmNone);
    EXPECT_EQ(b.TransparencyMode(), ptmPartial);
    EXPECT_EQ(a.Pixel(0, 0), clBlue);
    EXPECT_EQ(a.Alpha(0, 0), 255);
    EXPECT_EQ(b.Alpha(1, 0), 100);
}

TEST(PngImage, BadBytesLeaveItEmpty)
{
    TPngImage png;
    // Bytes that start like a PNG header but end early fail to load and leave the image empty.
    // Data in another format and an unknown resource name also fail.
    EXPECT_FALSE(png.LoadFromData("\x89PNG\r\n\x1a\nbroken"));
    EXPECT_TRUE(png.Empty());
    EXPECT_FALSE(png.LoadFromData("GIF89a"));
    EXPECT_FALSE(png.LoadFromResourceName(HInstance, "NoSuchImage"));
}

TEST(ImageList, CutsAStripAndLeavesOutTheMaskColour)
{
    // The strip is M except for one R pixel at (0,0) and one K at (3,0). Cut into 2 x 2 pictures,
    // picture 0 is x 0..1 and picture 1 is x 2..3. No mask colour is given (clDefault), yet the M
    // background is still left out, as the rows below show.
    TBitmap strip(4, 2);
    strip.Canvas().Brush.Color = M;
    strip.Canvas().FillRect(Rect(0, 0, 4, 2));
    strip.SetPixel(0, 0, R);
    strip.SetPixel(3, 0, K);
    TImageList list(2, 2);
    // AddMasked returns the index of the first picture it added, and the 4-wide strip yields two
    // pictures.
    EXPECT_EQ(list.AddMasked(strip, clDefault), 0);
    ASSERT_EQ(list.Count(), 2);

    TBitmap b = Blank(2, 2);
    list.Draw(b.Canvas(), 0, 0, 1);
    // Picture 1 holds K at its local (1,0); every other pixel is masked, so the white beneath
    // remains.
    EXPECT_EQ(Row(b, 0), (std::vector<TColor>{W, K}));
    EXPECT_EQ(Row(b, 1), (std::vector<TColor>{W, W}));

    // The scratch bitmap starts at 5 x 5 so the test can see GetBitmap resize it to the picture's
    // 2 x 2. Masked pixels come back white. Index 2 equals Count and fails.
    TBitmap scratch = Blank(5, 5);
    ASSERT_TRUE(list.GetBitmap(0, scratch));
    EXPECT_EQ(scratch.Width(), 2);
    EXPECT_EQ(Row(scratch, 0), (std::vector<TColor>{R, W}));
    EXPECT_FALSE(list.GetBitmap(2, scratch));
    // No assertion follows, so the check is only that the call returns.
    list.Draw(b.Canvas(), 0, 0, 7); // a bad index draws nothing
}

TEST(ImageList, DisabledPicturesAreFaint)
{
    TBitmap one(1, 1);
    one.SetPixel(0, 0, K);
    TImageList list(1, 1);
    list.AddMasked(one, M);
    TBitmap b = Blank(1, 1);
    // The final false asks for the disabled look: black comes out faint, with red above 150.
    list.Draw(b.Canvas(), 0, 0, 0, false);
    EXPECT_GT(GetRValue(b.Pixel(0, 0)), 150);
}

TEST(Text, MeasuresAndCalculatesRectangles)
{
    TBitmap b = Blank(200, 40);
    TCanvas& c = b.Canvas();
    c.Font.Name = QStringLiteral("Tahoma");
    c.Font.SetSize(9);
    // The size in points becomes a negative Height; 12 equals 9 × 96 / 72.
    EXPECT_EQ(c.Font.Height, -12);
    const int w = c.TextWidth(QStringLiteral("Hello"));
    EXPECT_GT(w, 10);
    TRect r = Rect(5, 5, 100, 5);
    // DT_CALCRECT draws nothing. It sets r's width to the text width and returns the text height.
    const int h = c.DrawText(QStringLiteral("Hello"), r, DT_SINGLELINE | DT_CALCRECT);
    EXPECT_EQ(r.Width(), w);
    EXPECT_EQ(h, c.TextHeight(QStringLiteral("Hello")));
    TRect amp = Rect(0, 0, 100, 0);
    // With prefix handling, "&&" stands for one literal '&'; DT_NOPREFIX measures both characters.
    c.DrawText(QStringLiteral("&&"), amp, DT_SINGLELINE | DT_CALCRECT);
    EXPECT_EQ(amp.Width(), c.TextWidth(QStringLiteral("&")));
    TRect raw = Rect(0, 0, 100, 0);
    c.DrawText(QStringLiteral("&&"), raw, DT_SINGLELINE | DT_CALCRECT | DT_NOPREFIX);
    EXPECT_EQ(raw.Width(), c.TextWidth(QStringLiteral("&&")));
}

TEST(Text, EllipsisKeepsTheTextInsideAndTransparentBrushLeavesTheBackground)
{
    TBitmap b = Blank(60, 20);
    TCanvas& c = b.Canvas();
    c.Font.Color = clBlack;
    // bsClear leaves the background alone, so any non-white pixel is ink. All ink must fall left
    // of 30, and more than 5 inked pixels shows that something was drawn.
    c.Brush.Style = bsClear;
    TRect r = Rect(0, 0, 30, 20);
    c.DrawText(QStringLiteral("A very long caption indeed"), r, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
    int inked = 0;
    for (int x = 0; x < 60; ++x)
        for (int y = 0; y < 20; ++y)
            if (b.Pixel(x, y) != W) {
                ++inked;
                EXPECT_LT(x, 30);
            }
    EXPECT_GT(inked, 5);
}

// Word-wrapped like an edit control: a word wider than the line breaks inside it and goes on in the lines below;
// plain word wrap keeps it on a line of its own, cut at the edge.
TEST(Text, AnEditControlsWrapBreaksAWordWiderThanTheLine)
{
    const QString text = QStringLiteral("Error: MailboxFileNotFoundExceptionRaisedHere");
    struct Case {
        const char* what;
        unsigned flags;
        bool broken;
    };
    // The single long word is wider than the 90-pixel line. Only the edit-control flag is expected
    // to break it.
    for (const Case& c : {Case{"edit control", DT_EDITCONTROL | DT_WORDBREAK, true},
                          Case{"word break", DT_WORDBREAK, false}}) {
        SCOPED_TRACE(c.what);
        TBitmap b = Blank(200, 120);
        TCanvas& canvas = b.Canvas();
        canvas.Font.Color = clBlack;
        canvas.Brush.Style = bsClear;
        const int line = canvas.TextHeight(text);
        TRect measured = Rect(0, 0, 90, 0);
        // Edit-control wrap keeps the measured width within 90, while plain word break widens the
        // rectangle to fit the long word.
        const int height = canvas.DrawText(text, measured, c.flags | DT_CALCRECT);
        EXPECT_EQ(measured.Width() <= 90, c.broken) << measured.Width();
        TRect r = Rect(0, 0, 90, 120);
        // DT_NOCLIP turns off clipping to r, so the ink scan below shows where each wrap really
        // puts its pixels.
        canvas.DrawText(text, r, c.flags | DT_NOCLIP);
        int right = -1;
        int bottom = -1;
        for (int x = 0; x < 200; ++x)
            for (int y = 0; y < 120; ++y)
                if (b.Pixel(x, y) != W) {
                    right = std::max(right, x);
                    bottom = std::max(bottom, y);
                }
        EXPECT_LT(right, 90);
        // "Error:" takes one line and the broken word at least two more, giving three or more
        // lines; plain word break stays under three.
        EXPECT_EQ(height >= 3 * line, c.broken) << height;
        EXPECT_LT(bottom, height);
        // The lowest ink must fall within the last measured line, so the drawn and measured
        // layouts agree.
        EXPECT_GE(bottom, height - line);
    }
}

TEST(Text, SolidBrushFillsBehindTextOut)
{
    TBitmap b = Blank(60, 20);
    TCanvas& c = b.Canvas();
    c.Brush.Color = R;
    // The default solid brush fills the text cell, so (2,2) is red. TextOut also moves PenPos.x on
    // by the text width.
    c.TextOut(2, 2, QStringLiteral("ab"));
    EXPECT_EQ(b.Pixel(2, 2), R);
    EXPECT_EQ(c.PenPos.x(), 2 + c.TextWidth(QStringLiteral("ab")));
}

namespace {
// Handles only TMessage events. It records Msg and answers WParam + LParam so the sender can check
// the result; every other event goes to QObject.
class Receiver : public QObject {
public:
    bool event(QEvent* e) override
    {
        if (e->type() != TMessage::EventType())
            return QObject::event(e);
        auto* m = static_cast<TMessage*>(e);
        seen = m->Msg;
        m->Result = m->WParam + m->LParam;
        return true;
    }
    unsigned seen = 0;
};
} // namespace

TEST(GuiMessages, SendMessageIsSynchronousAndReturnsTheResult)
{
    Receiver r;
    // A result of 3 + 4 = 7 shows SendMessage delivered the message and returned Result before
    // coming back. A null target gives 0.
    EXPECT_EQ(SendMessage(&r, WM_USER + 2010, 3, 4), 7);
    EXPECT_EQ(r.seen, WM_USER + 2010);
    EXPECT_EQ(SendMessage(nullptr, WM_USER), 0);
}

TEST(Fonts, DesignFontNamesResolveToInstalledFonts)
{
    // The install script puts the aliases in place; Chinese text must never fall back to boxes.
    for (const char* name : {"宋体", "Tahoma", "Arial"}) {
        // Each name must resolve to a font holding both a CJK glyph and 'A'. On failure the
        // message names the family it resolved to.
        TFont font;
        font.Name = QString::fromUtf8(name);
        font.SetSize(9);
        const QFont qfont = font.ToQFont();
        const QFontMetrics fm(qfont);
        EXPECT_TRUE(fm.inFontUcs4(U'测')) << name << " resolves to " << QFontInfo(qfont).family().toStdString();
        EXPECT_TRUE(fm.inFontUcs4(U'A')) << name;
    }
    // Beyond covering CJK, this name must resolve to a family containing "WenQuanYi".
    TFont song;
    song.Name = QStringLiteral("宋体");
    EXPECT_TRUE(QFontInfo(song.ToQFont()).family().contains(QStringLiteral("WenQuanYi")))
        << QFontInfo(song.ToQFont()).family().toStdString();
}
