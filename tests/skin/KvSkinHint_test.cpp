// The skinned hint: shown after the hint pause beside the mouse, hidden after the hide pause, restarted per item,
// never for an empty text or a control that is gone; its background, picture blending and frame.
#include <gtest/gtest.h>
#include <map>

#include "KvControlsTest.h"
#include "KvTestWaits.h"

#include "KvSkinHint.h"

namespace {

// A hint whose items are keys of a table of texts.
class TextHint : public TKvHintInfo {
public:
    std::map<const void*, QString> texts;
    // True for any non-null item that has an entry, even one whose text is empty as item3's is, so
    // an empty text gets past this check and AnEmptyTextIsNeverShown relies on it being refused
    // later.
    bool HasHint(const void* item) override { return item && texts.count(item); }
    // count is checked first because operator[] on a std::map inserts an empty entry for a missing
    // key; an unknown item gives an empty string and leaves texts unchanged.
    QString GetHintText(const void* item) override { return texts.count(item) ? texts[item] : QString(); }
};

class Hints : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Short pauses keep each WaitFor brief; the hide pause is ten times the show pause, so the
        // shown state can be observed before it goes.
        Application->HintPause = 40;
        Application->HintHidePause = 400;
        hint = std::make_unique<TextHint>();
        // item1 and item2 share a text, so switching between them shows that a new item restarts
        // the hint even with the same words.
        hint->texts = {{&item1, "保存"}, {&item2, "保存"}, {&item3, ""}};
        form = kvtest::MakeForm(Bounds(100, 100, 300, 200));
        bar = new TCustomControl(form.get());
        bar->SetBounds(0, 0, 300, 40);
        bar->SetParent(form.get());
        form->Show();
        // The expected bounds below start 16 pixels right of and below this cursor: 120 + 16 = 136
        // and 110 + 16 = 126.
        kvtest::MouseMove(bar, TPoint(20, 10)); // the cursor at (120, 110) on the screen
    }
    bool Shown() { return hint->Window().Visible(); }

    int item1 = 0, item2 = 0, item3 = 0, other = 0;
    std::unique_ptr<TextHint> hint;
    std::unique_ptr<TForm> form;
    TCustomControl* bar = nullptr;
};

TEST_F(Hints, AHintShowsAfterThePauseBesideTheMouse)
{
    // Measured before showing, on the canvas the hint draws with, so the expected size follows the
    // font actually used.
    const QSize text = hint->GetHintBitmap().Canvas().TextExtent("保存");
    hint->ShowHintFor(&item1, bar);
    EXPECT_FALSE(Shown());
    EXPECT_EQ(hint->GetHintItem(), &item1);
    ASSERT_TRUE(kvtest::WaitFor([this] { return Shown(); }));
    EXPECT_EQ(hint->GetHintBitmap().Canvas().Font.Name, "宋体") << "measured in the font it is drawn in";
    // Width is the text width plus 6; height is the text height plus 4, since the bottom is 110 +
    // height + 20 and the top is 126.
    EXPECT_EQ(hint->Window().BoundsRect(), Rect(136, 126, 136 + text.width() + 6, 110 + text.height() + 20));
    EXPECT_EQ(hint->Window().Caption(), "保存");
    EXPECT_FALSE(hint->Window().ShowTimer().Running()) << "it shows once per item";
}

TEST_F(Hints, ItGoesAfterTheHidePause)
{
    hint->ShowHintFor(&item1, bar);
    ASSERT_TRUE(kvtest::WaitFor([this] { return Shown(); }));
    // The hint goes by itself once the hide pause set in SetUp runs out after it appeared.
    ASSERT_TRUE(kvtest::WaitFor([this] { return !Shown(); }));
    EXPECT_EQ(hint->GetHintItem(), &item1) << "the item stays current, so the hint does not come back";
    ASSERT_TRUE(kvtest::OutlastTimers(Application->HintPause)) << "a hint pause has passed";
    EXPECT_FALSE(Shown());
}

TEST_F(Hints, AnotherItemWithTheSameTextHidesItAndShowsItAgainAfterThePause)
{
    hint->ShowHintFor(&item1, bar);
    ASSERT_TRUE(kvtest::WaitFor([this] { return Shown(); }));
    hint->ShowHintFor(&item2, bar);
    // The switch hides the shown hint before returning; the new one appears only after another
    // pause.
    EXPECT_FALSE(Shown());
    ASSERT_TRUE(kvtest::WaitFor([this] { return Shown(); }));
    EXPECT_EQ(hint->GetHintItem(), &item2);
}

TEST_F(Hints, TheSameItemAgainChangesNothing)
{
    hint->ShowHintFor(&item1, bar);
    ASSERT_TRUE(kvtest::WaitFor([this] { return Shown(); }));
    hint->ShowHintFor(&item1, bar);
    EXPECT_TRUE(Shown());
}

TEST_F(Hints, AnEmptyTextIsNeverShown)
{
    hint->ShowHintFor(&item3, bar);
    ASSERT_TRUE(kvtest::OutlastTimers(Application->HintPause)) << "a hint pause has passed";
    EXPECT_FALSE(Shown());
    EXPECT_FALSE(hint->Window().ShowTimer().Running());
}

TEST_F(Hints, AnItemWithoutAHintClearsTheCurrentItem)
{
    hint->ShowHintFor(&item1, bar);
    hint->ShowHintFor(&other, bar);
    // The pending item1 is dropped, so its pause ends with nothing to show.
    EXPECT_EQ(hint->GetHintItem(), nullptr);
    ASSERT_TRUE(kvtest::OutlastTimers(Application->HintPause)) << "a hint pause has passed";
    EXPECT_FALSE(Shown());
}

TEST_F(Hints, TheItemsOfAControlThatIsGoneAreForgotten)
{
    auto* shortLived = new TCustomControl(form.get());
    shortLived->SetParent(form.get());
    hint->ShowHintFor(&item1, shortLived);
    delete shortLived;
    // Deleting the control handed to ShowHintFor clears Data() and the current item before any
    // pause has run.
    EXPECT_EQ(hint->Data(), nullptr);
    EXPECT_EQ(hint->GetHintItem(), nullptr);
    ASSERT_TRUE(kvtest::OutlastTimers(Application->HintPause)) << "a hint pause has passed";
    EXPECT_FALSE(Shown());
}

TEST_F(Hints, AnInactiveHintFollowsNothingAndSwitchingOffHidesIt)
{
    hint->ShowHintFor(&item1, bar);
    ASSERT_TRUE(kvtest::WaitFor([this] { return Shown(); }));
    hint->SetActive(false);
    // Switching off hides at once, and while inactive ShowHintFor leaves the current item as it
    // was.
    EXPECT_FALSE(Shown());
    hint->ShowHintFor(&item2, bar);
    EXPECT_EQ(hint->GetHintItem(), &item1);
}

TEST_F(Hints, HideHintTakesItAwayAtOnce)
{
    hint->ShowHintFor(&item1, bar);
    ASSERT_TRUE(kvtest::WaitFor([this] { return Shown(); }));
    hint->HideHint();
    EXPECT_FALSE(Shown());
    // The hide timer is stopped too, so no later timeout acts on the hidden window.
    EXPECT_FALSE(hint->Window().HideTimer().Running());
}

TEST_F(Hints, WithoutAutoSizeTheHintTakesItsWidthAndHeight)
{
    hint->AutoSize = false;
    hint->Width = 120;
    hint->Height = 30;
    hint->ShowHintFor(&item1, bar);
    ASSERT_TRUE(kvtest::WaitFor([this] { return Shown(); }));
    // The fixed size gets the same padding as a measured one: 120 + 6 = 126 wide, and a bottom of
    // 110 + 30 + 20 = 160, i.e. 30 + 4 high.
    EXPECT_EQ(hint->Window().BoundsRect(), Rect(136, 126, 136 + 126, 110 + 50));
}

// ---- drawing

// Shows the hint of a fresh item with the text and renders the window.
QImage ShownHint(TextHint& hint, TCustomControl* bar, const QString& name, const QString& text = "提示")
{
    // Every call uses the hint's own address as the item; clearing the tracked item first makes it
    // count as new, whereas the same item again would change nothing and keep the old text.
    hint.Window().TrackItem(nullptr);
    hint.texts[&hint] = text;
    hint.ShowHintFor(&hint, bar);
    kvtest::WaitFor([&hint] { return hint.Window().Visible(); });
    return kvtest::RenderToPng(&hint.Window(), name);
}

TEST_F(Hints, TheHintIsAGradientInItsFrameColour)
{
    const QImage image = ShownHint(*hint, bar, "hint-plain");
    ASSERT_FALSE(image.isNull());
    // Both corners are in the frame colour, and the gradient colours start one pixel in, so the
    // frame is one pixel wide.
    const QRgb frame = ToQColor(hint->FrameColor).rgb();
    EXPECT_EQ(image.pixel(0, 0), frame);
    EXPECT_EQ(image.pixel(image.width() - 1, image.height() - 1), frame);
    // Left to right from BackBeginColor to BackEndColor.
    EXPECT_EQ(image.pixel(1, 1), ToQColor(hint->BackBeginColor).rgb());
    EXPECT_EQ(image.pixel(image.width() - 2, 1), ToQColor(hint->BackEndColor).rgb());
}

TEST_F(Hints, APictureIsBlendedByAlphaBlendAndAHundredMeansNone)
{
    TextHint pictured;
    // Both hints get the same fixed 60 x 30 size so their renders can be compared pixel for pixel.
    for (TextHint* h : {hint.get(), &pictured}) {
        h->AutoSize = false;
        h->Width = 60;
        h->Height = 30;
    }
    const QImage reference = ShownHint(*hint, bar, "hint-sized", ".");
    auto picture = std::make_unique<TBitmap>(20, 10);
    picture->Canvas().Brush = {clRed, bsSolid};
    picture->Canvas().FillRect(Rect(0, 0, 20, 10));
    pictured.BackGround().SetGraphic(std::move(picture));
    // At 100 the picture must leave no mark at all: the render equals the reference without a
    // picture.
    pictured.AlphaBlend = 100;
    EXPECT_EQ(ShownHint(pictured, bar, "hint-alpha100", "."), reference);
    pictured.AlphaBlend = 50;
    const QImage half = ShownHint(pictured, bar, "hint-alpha50", ".");
    // The picture lies centred in the 60 x 30 hint: its red is half blended in; the white around it is left out.
    const QRgb blended = half.pixel(22, 12);
    const QRgb under = reference.pixel(22, 12);
    EXPECT_EQ(qRed(blended), (qRed(under) + 255) / 2);
    EXPECT_EQ(half.pixel(5, 5), reference.pixel(5, 5));
}

TEST_F(Hints, OnPaintDrawsInsteadOfTheHint)
{
    int painted = 0;
    // Filling the given rect lime and finding lime at the centre shows the handler's drawing
    // replaces the default gradient.
    hint->OnPaint = [&painted](TObject*, const TRect& r, TCanvas& canvas, const void*) {
        ++painted;
        canvas.Brush = {clLime, bsSolid};
        canvas.FillRect(r);
    };
    const QImage image = ShownHint(*hint, bar, "hint-onpaint");
    EXPECT_GT(painted, 0);
    EXPECT_EQ(image.pixel(image.width() / 2, image.height() / 2), ToQColor(clLime).rgb());
}

// One FitRect call: picture size, box size, whether to centre, and the rectangle expected back.
struct FitCase {
    int picW, picH, boxW, boxH;
    bool center;
    TRect expected;
};

class FitRects : public ::testing::TestWithParam<FitCase> {};

TEST_P(FitRects, KeepThePicturesShapeInTheBox)
{
    const FitCase& c = GetParam();
    EXPECT_EQ(TKvHintInfo::FitRect(c.picW, c.picH, c.boxW, c.boxH, c.center), c.expected);
}

// For 100 x 50 in 250 x 200 the width limits the scale to 2.5, giving 250 x 125; centred, the top
// is (200 - 125) / 2 = 37 in integer division and the bottom 37 + 125 = 162. A zero picture height
// gives an empty rectangle.
INSTANTIATE_TEST_SUITE_P(Hints, FitRects,
                         ::testing::Values(FitCase{100, 50, 250, 200, true, Rect(0, 37, 250, 162)},
                                           FitCase{100, 50, 250, 200, false, Rect(0, 0, 250, 125)},
                                           FitCase{50, 100, 250, 200, true, Rect(75, 0, 175, 200)},
                                           FitCase{400, 100, 250, 200, true, Rect(0, 68, 250, 131)},
                                           FitCase{100, 100, 250, 200, true, Rect(25, 0, 225, 200)},
                                           FitCase{100, 0, 250, 200, true, TRect{}}));

} // namespace
