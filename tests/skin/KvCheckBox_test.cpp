// Check box and radio button: glyph cells and places as plain functions; toggling, clicks, sibling radios and hot
// tracking under real mouse events; Tab, Space and the arrow keys, and the focus frame round the caption.
#include <gtest/gtest.h>

#include "KvControlsTest.h"

#include "KvRadioButton.h"

namespace {

// ---- plain functions

struct GlyphCase {
    // Used only to name the generated test case, so every case needs a distinct name that is a
    // valid test-name identifier.
    const char* name;
    bool radio, checked, hot;
    // The cell of the skin image that CheckGlyphSource must return for this radio, checked and hot
    // combination.
    TRect source;
};

class CheckGlyphCells : public ::testing::TestWithParam<GlyphCase> {};

TEST_P(CheckGlyphCells, AreCutFromCheckRadiobtn)
{
    const GlyphCase& c = GetParam();
    EXPECT_EQ(CheckGlyphSource(c.radio, c.checked, c.hot), c.source);
}

// The expected cells form a grid of 15-pixel squares, with radios on the top row and boxes on the
// row below it. The columns run checked, checked hot, unchecked and unchecked hot, so a box that
// is unchecked and hot sits at x 45 on the second row.
INSTANTIATE_TEST_SUITE_P(
    CheckGeometry, CheckGlyphCells,
    ::testing::Values(GlyphCase{"RadioChecked", true, true, false, Rect(0, 0, 15, 15)},
                      GlyphCase{"RadioCheckedHot", true, true, true, Rect(15, 0, 30, 15)},
                      GlyphCase{"RadioUnchecked", true, false, false, Rect(30, 0, 45, 15)},
                      GlyphCase{"RadioUncheckedHot", true, false, true, Rect(45, 0, 60, 15)},
                      GlyphCase{"BoxChecked", false, true, false, Rect(0, 15, 15, 30)},
                      GlyphCase{"BoxUncheckedHot", false, false, true, Rect(45, 15, 60, 30)}),
    [](const ::testing::TestParamInfo<GlyphCase>& info) { return std::string(info.param.name); });

TEST(CheckGeometry, GlyphAndCaptionSitOnTheLayoutsSide)
{
    // With a control 100 wide and 21 high, the 15-square glyph sits 1 pixel in from its side and
    // is centred vertically: (21 - 15) / 2 = 3, and on the right 100 - 1 - 15 = 84.
    EXPECT_EQ(CheckGlyphRect(Kv_LayLeft, 100, 21), Rect(1, 3, 16, 18));
    EXPECT_EQ(CheckGlyphRect(Kv_LayRight, 100, 21), Rect(84, 3, 99, 18));
    // The caption keeps a 3-pixel gap from the glyph (16 + 3 = 19 on the left, 84 - 3 = 81 on the
    // right) and centres the 13-pixel text height: (21 - 13) / 2 = 4 to 17.
    EXPECT_EQ(CheckCaptionRect(Kv_LayLeft, 100, 21, 13), Rect(19, 4, 99, 17));
    EXPECT_EQ(CheckCaptionRect(Kv_LayRight, 100, 21, 13), Rect(1, 4, 81, 17));
    // The top and bottom layouts draw nothing.
    EXPECT_TRUE(CheckGlyphRect(Kv_LayTop, 100, 21).IsEmpty());
    EXPECT_TRUE(CheckCaptionRect(Kv_LayBottom, 100, 21, 13).IsEmpty());
}

TEST(CheckGeometry, TheFocusFrameGoesRoundTheCaptionsText)
{
    const TRect caption = Rect(19, 1, 119, 16), glyph = Rect(1, 1, 16, 16);
    // The frame is the text size plus one pixel on each side, placed against the caption's glyph
    // side. On the left it runs 19 - 1 = 18 to 18 + 30 + 2 = 50; on the right it ends at 119 + 1 =
    // 120 and starts 32 earlier at 88.
    EXPECT_EQ(CheckFocusRect(Kv_LayLeft, caption, glyph, 30, 13), Rect(18, 1, 50, 14));
    EXPECT_EQ(CheckFocusRect(Kv_LayRight, caption, glyph, 30, 13), Rect(88, 1, 120, 14));
    // Text of 300 by 40 is cut to the caption's own span: 18 to 120 across, and down to the
    // caption bottom of 16.
    EXPECT_EQ(CheckFocusRect(Kv_LayLeft, caption, glyph, 300, 40), Rect(18, 1, 120, 16)) << "no wider than the caption";
    // Zero text width switches to the glyph, grown by one pixel on every side: (1, 1, 16, 16)
    // becomes (0, 0, 17, 17).
    EXPECT_EQ(CheckFocusRect(Kv_LayLeft, caption, glyph, 0, 13), Rect(0, 0, 17, 17)) << "round the glyph without text";
}

TEST(CheckGeometry, ControlsStartAsDesigned)
{
    // Built with no owner, so only the constructor's defaults are seen.
    TKvCheckBox box(nullptr);
    EXPECT_EQ(box.ControlStyle(), unsigned(csCaptureMouse | csClickEvents | csSetCaption));
    ASSERT_NE(box.SkinManager(), nullptr);
    EXPECT_EQ(box.SkinManager()->GetName(), "CheckRadiobtn");
    EXPECT_FALSE(box.Checked());
    EXPECT_EQ(box.Layout(), Kv_LayLeft);
    TKvRadioButton radio(nullptr);
    EXPECT_EQ(radio.Width(), 100);
    EXPECT_EQ(radio.Height(), 15);
    EXPECT_FALSE(radio.ControlStyle() & csOpaque);
    EXPECT_TRUE(radio.ControlStyle() & csSetCaption);
    // Pointer equality: both kinds of control draw from the same skin manager object.
    EXPECT_EQ(radio.SkinManager(), box.SkinManager());
}

// ---- the mouse

// A check box and three radio buttons on a shown, active form; clicks recorded with the Checked seen then.
class CheckMouse : public ::testing::Test {
protected:
    void SetUp() override
    {
        form = kvtest::MakeForm(Bounds(60, 60, 300, 200));
        box = new TKvCheckBox(form.get());
        box->SetBounds(10, 10, 120, 17);
        box->SetCaption("box");
        box->SetParent(form.get());
        // The lambda records Checked at the moment of the click, so the tests can tell a click
        // fired before toggling from one fired after it.
        box->OnClick = [this](TObject*) { clicks.push_back(box->Checked()); };
        for (int i = 0; i < 3; ++i) {
            radios[i] = new TKvRadioButton(form.get());
            radios[i]->SetBounds(10, 40 + 20 * i, 120, 15);
            // The group indices differ on purpose, and the sibling tests below still expect the
            // three radios to act as one group.
            radios[i]->GroupIndex = i; // every radio of a parent is one group anyway
            radios[i]->SetParent(form.get());
        }
        // Only radios[0] records into clicks, so clicks on the other radios leave the vector
        // untouched.
        radios[0]->OnClick = [this](TObject*) { clicks.push_back(radios[0]->Checked()); };
        kvtest::WindowOf(box);
        form->activateWindow();
        // An assertion failing in SetUp ends the test before its body runs, so no test acts on an
        // inactive window.
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get(), kvtest::WaitLimitMs()));
        // The pointer starts far outside every control, so nothing is hot when a test begins.
        kvtest::MouseMove(box, TPoint(250, 150));
    }

    std::unique_ptr<TForm> form;
    TKvCheckBox* box = nullptr;
    TKvRadioButton* radios[3] = {};
    std::vector<bool> clicks;
};

TEST_F(CheckMouse, ACheckBoxTogglesOnThePressAndClicksOnTheRelease)
{
    kvtest::MouseMove(box, TPoint(8, 8));
    // Checked changes already on the press, while OnClick waits for the release.
    kvtest::MousePress(box, TPoint(8, 8));
    EXPECT_TRUE(box->Checked());
    EXPECT_TRUE(clicks.empty());
    kvtest::MouseRelease(box, TPoint(8, 8));
    EXPECT_EQ(clicks, std::vector<bool>{true});
    // The second click lands on the caption rather than the glyph and still toggles the box.
    kvtest::MouseClick(box, TPoint(30, 8));
    EXPECT_FALSE(box->Checked());
    EXPECT_EQ(clicks, (std::vector<bool>{true, false}));
}

TEST_F(CheckMouse, ACheckBoxReleasedOutsideGoesBackWithoutAnEvent)
{
    kvtest::MouseMove(box, TPoint(8, 8));
    kvtest::MousePress(box, TPoint(8, 8));
    EXPECT_TRUE(box->Checked());
    // y 80 lies outside the 17-pixel-high box, so the release there undoes the toggle made by the
    // press.
    kvtest::MouseMove(box, TPoint(8, 80));
    kvtest::MouseRelease(box, TPoint(8, 80));
    EXPECT_FALSE(box->Checked());
    EXPECT_TRUE(clicks.empty());
}

TEST_F(CheckMouse, SettingCheckedFiresNoEvent)
{
    box->SetChecked(true);
    EXPECT_TRUE(box->Checked());
    EXPECT_TRUE(clicks.empty());
}

TEST_F(CheckMouse, DisabledControlsIgnoreTheMouse)
{
    box->SetEnabled(false);
    radios[1]->SetEnabled(false);
    kvtest::MouseMove(box, TPoint(8, 8));
    EXPECT_FALSE(box->Hot());
    // Neither control changes state and neither fires OnClick while disabled.
    kvtest::MouseClick(box, TPoint(8, 8));
    kvtest::MouseClick(radios[1], TPoint(8, 8));
    EXPECT_FALSE(box->Checked());
    EXPECT_FALSE(radios[1]->Checked());
    EXPECT_TRUE(clicks.empty());
}

TEST_F(CheckMouse, HotFollowsThePointer)
{
    kvtest::MouseMove(box, TPoint(8, 8));
    EXPECT_TRUE(box->Hot());
    // Entering another control clears hot on the one the pointer left.
    kvtest::MouseMove(radios[2], TPoint(8, 8));
    EXPECT_FALSE(box->Hot());
    EXPECT_TRUE(radios[2]->Hot());
    kvtest::MouseMove(radios[2], TPoint(200, 100));
    EXPECT_FALSE(radios[2]->Hot());
}

TEST_F(CheckMouse, AClickOnAnUncheckedRadioClicksTwiceAndUnchecksEverySibling)
{
    // radios[2] is set unchecked explicitly, so the group starts with only radios[1] checked.
    radios[1]->SetChecked(true);
    radios[2]->SetChecked(false);
    EXPECT_TRUE(radios[1]->Checked());
    kvtest::MouseMove(radios[0], TPoint(8, 8));
    kvtest::MouseClick(radios[0], TPoint(8, 8));
    // The platform's click first, while still unchecked; then the one of checking.
    EXPECT_EQ(clicks, (std::vector<bool>{false, true}));
    EXPECT_TRUE(radios[0]->Checked());
    EXPECT_FALSE(radios[1]->Checked());
    EXPECT_FALSE(radios[2]->Checked());
    // Clicking the radio that is already checked fires one more click and leaves it checked.
    kvtest::MouseClick(radios[0], TPoint(30, 8));
    EXPECT_EQ(clicks, (std::vector<bool>{false, true, true}));
}

TEST_F(CheckMouse, CheckingARadioInCodeClicksItAndUnchecksTheOthersSilently)
{
    int otherClicks = 0;
    // radios[1] gets its own counter because clicks only hears radios[0].
    radios[1]->OnClick = [&otherClicks](TObject*) { ++otherClicks; };
    radios[1]->SetChecked(true);
    // Checking in code fires the radio's OnClick once.
    EXPECT_EQ(otherClicks, 1);
    radios[0]->SetChecked(true);
    // The radio that is unchecked as a sibling fires nothing.
    EXPECT_EQ(otherClicks, 1);
    EXPECT_FALSE(radios[1]->Checked());
    EXPECT_EQ(clicks, std::vector<bool>{true});
    radios[0]->SetChecked(false);
    // Unchecking in code fires nothing.
    EXPECT_EQ(clicks, std::vector<bool>{true});
}

TEST_F(CheckMouse, ARadioReleasedOutsideStaysUnchecked)
{
    kvtest::MouseMove(radios[2], TPoint(8, 8));
    kvtest::MousePress(radios[2], TPoint(8, 8));
    // Pressed stays true while the button is held, which is what separates this from a plain move.
    EXPECT_TRUE(radios[2]->Pressed());
    kvtest::MouseMove(radios[2], TPoint(8, 60));
    kvtest::MouseRelease(radios[2], TPoint(8, 60));
    EXPECT_FALSE(radios[2]->Pressed());
    EXPECT_FALSE(radios[2]->Checked());
}

// ---- the keyboard

class CheckKeys : public CheckMouse {
protected:
    // Sends the key to the form's window, so it reaches whichever control holds the focus.
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(form->windowHandle(), key, modifiers);
    }
    // The controls Tab brings the focus to, in order, from where it is, until it comes back round.
    std::vector<TControl*> TabRound()
    {
        // At most ten Tabs are sent. The loop stops when the first control reached comes back, so
        // the result is one full cycle that starts after the current focus.
        std::vector<TControl*> round;
        for (int i = 0; i < 10; ++i) {
            Key(Qt::Key_Tab);
            // A focus widget that is not a TControl is recorded as null.
            auto* focused = dynamic_cast<TControl*>(QApplication::focusWidget());
            if (!round.empty() && focused == round.front())
                break;
            round.push_back(focused);
        }
        return round;
    }
};

TEST_F(CheckKeys, TabReachesTheBoxAndOneRadioOfTheGroupTheCheckedOne)
{
    // With nothing checked, the group's stop is its first radio. The round ends with the focus
    // back on the box, so the next round starts from the box's successor.
    EXPECT_EQ(TabRound(), (std::vector<TControl*>{box, radios[0]})) << "none checked: the first radio";
    radios[1]->SetChecked(true);
    // From the box, Tab now goes to the checked radios[1] and then wraps round to the box.
    EXPECT_EQ(TabRound(), (std::vector<TControl*>{radios[1], box}));
}

TEST_F(CheckKeys, SpaceTogglesTheBoxWhenLetGo)
{
    Key(Qt::Key_Tab);
    ASSERT_TRUE(box->Focused());
    // The press alone leaves the box unchecked; the toggle and the click come on the release.
    QTest::keyPress(form->windowHandle(), Qt::Key_Space);
    EXPECT_FALSE(box->Checked());
    QTest::keyRelease(form->windowHandle(), Qt::Key_Space);
    EXPECT_TRUE(box->Checked());
    Key(Qt::Key_Space);
    EXPECT_FALSE(box->Checked());
    EXPECT_EQ(clicks, (std::vector<bool>{true, false}));
}

TEST_F(CheckKeys, TheArrowsMoveTheCheckAndTheFocusRoundTheGroupPastADisabledRadio)
{
    std::vector<int> clicked;
    for (int i = 0; i < 3; ++i)
        radios[i]->OnClick = [&clicked, i](TObject*) { clicked.push_back(i); };
    radios[1]->SetChecked(true);
    clicked.clear();
    // The first Tab reaches the box and the second reaches the group's checked radio.
    Key(Qt::Key_Tab);
    Key(Qt::Key_Tab);
    ASSERT_TRUE(radios[1]->Focused());
    const struct {
        Qt::Key key;
        int to;
    } steps[] = {{Qt::Key_Down, 2}, {Qt::Key_Right, 0}, {Qt::Key_Up, 2}, {Qt::Key_Left, 1}};
    for (const auto& step : steps) {
        Key(step.key);
        EXPECT_TRUE(radios[step.to]->Focused()) << step.to;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(radios[i]->Checked(), i == step.to) << step.to;
    }
    // Each move fires OnClick once, on the radio that receives the check.
    EXPECT_EQ(clicked, (std::vector<int>{2, 0, 2, 1}));
    radios[2]->SetEnabled(false);
    // From radios[1], Down skips the disabled radios[2] and wraps to radios[0].
    Key(Qt::Key_Down);
    EXPECT_TRUE(radios[0]->Focused() && radios[0]->Checked()) << "the disabled radio is passed by";
}

TEST_F(CheckKeys, SpaceChecksTheFocusedRadio)
{
    Key(Qt::Key_Tab);
    Key(Qt::Key_Tab);
    // With no radio checked, the second Tab lands on the first radio.
    ASSERT_TRUE(radios[0]->Focused());
    ASSERT_FALSE(radios[0]->Checked());
    Key(Qt::Key_Space);
    EXPECT_TRUE(radios[0]->Checked());
    EXPECT_EQ(clicks, std::vector<bool>{true});
}

// The focused box and radio show a dotted frame round their captions' text, pixels inverted; nothing else changes.
TEST_F(CheckKeys, TheFocusShowsAsADottedFrameRoundTheCaption)
{
    // A non-ASCII caption checks that the text is measured and framed the same way for any script.
    radios[0]->SetCaption("向上");
    for (TControl* control : std::vector<TControl*>{box, radios[0]}) {
        const QRect place = control->BoundsRect().ToQRect();
        // Captured before the control takes the focus, then cut to the control's own area.
        const QImage before = form->grab().toImage().copy(place);
        Key(Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), control);
        const QImage after = kvtest::RenderToPng(form.get(), control == box ? "check-box-focused" : "radio-focused")
                                 .copy(place);
        // A 1-by-1 bitmap serves only to measure the caption with the control's font, using the
        // same rectangles the control computes.
        TBitmap scratch(1, 1);
        scratch.Canvas().Font = control->Font();
        const TRect caption =
            CheckCaptionRect(Kv_LayLeft, place.width(), place.height(), scratch.Canvas().TextHeight("Hy"));
        TRect text = caption;
        // DT_CALCRECT makes DrawText measure without drawing, shrinking text to the wrapped size
        // of the caption.
        scratch.Canvas().DrawText(control->Caption(), text, DT_WORDBREAK | DT_CALCRECT);
        const TRect glyph = CheckGlyphRect(Kv_LayLeft, place.width(), place.height());
        const TRect frame = CheckFocusRect(Kv_LayLeft, caption, glyph, text.Width(), text.Height());
        int changed = 0;
        // Every pixel of the control is compared, so any change outside the frame fails the test.
        for (int y = 0; y < before.height(); ++y)
            for (int x = 0; x < before.width(); ++x) {
                // A pixel counts as outline when it lies on one of the frame's four edges, with
                // Right and Bottom exclusive.
                const bool outline =
                    (x == frame.Left || x == frame.Right - 1 || y == frame.Top || y == frame.Bottom - 1) &&
                    frame.Contains(TPoint(x, y));
                const QRgb was = before.pixel(x, y) & 0xFFFFFF;
                // Only outline pixels where x + y is even are inverted, which gives the dots;
                // alpha is masked off on both sides.
                const QRgb expected = outline && (x + y) % 2 == 0 ? ~was & 0xFFFFFF : was;
                ASSERT_EQ(after.pixel(x, y) & 0xFFFFFF, expected)
                    << control->Caption().toStdString() << " " << x << ", " << y;
                changed += expected != was;
            }
        // The expected count, width + height - 2, is half of the 2 × (width + height) - 4 pixels
        // on the frame's border.
        EXPECT_EQ(changed, frame.Width() + frame.Height() - 2);
    }
}

} // namespace
