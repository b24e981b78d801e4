// Check box and radio button: glyph cells and places as plain functions; toggling, clicks, sibling radios and hot
// tracking under real mouse events.
#include <gtest/gtest.h>

#include "KvControlsTest.h"

#include "KvRadioButton.h"

namespace {

// ---- plain functions

struct GlyphCase {
    const char* name;
    bool radio, checked, hot;
    TRect source;
};

class CheckGlyphCells : public ::testing::TestWithParam<GlyphCase> {};

TEST_P(CheckGlyphCells, AreCutFromCheckRadiobtn)
{
    const GlyphCase& c = GetParam();
    EXPECT_EQ(CheckGlyphSource(c.radio, c.checked, c.hot), c.source);
}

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
    EXPECT_EQ(CheckGlyphRect(Kv_LayLeft, 100, 21), Rect(1, 3, 16, 18));
    EXPECT_EQ(CheckGlyphRect(Kv_LayRight, 100, 21), Rect(84, 3, 99, 18));
    EXPECT_EQ(CheckCaptionRect(Kv_LayLeft, 100, 21, 13), Rect(19, 4, 99, 17));
    EXPECT_EQ(CheckCaptionRect(Kv_LayRight, 100, 21, 13), Rect(1, 4, 81, 17));
    // The top and bottom layouts draw nothing.
    EXPECT_TRUE(CheckGlyphRect(Kv_LayTop, 100, 21).IsEmpty());
    EXPECT_TRUE(CheckCaptionRect(Kv_LayBottom, 100, 21, 13).IsEmpty());
}

TEST(CheckGeometry, ControlsStartAsDesigned)
{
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
        box->OnClick = [this](TObject*) { clicks.push_back(box->Checked()); };
        for (int i = 0; i < 3; ++i) {
            radios[i] = new TKvRadioButton(form.get());
            radios[i]->SetBounds(10, 40 + 20 * i, 120, 15);
            radios[i]->GroupIndex = i; // every radio of a parent is one group anyway
            radios[i]->SetParent(form.get());
        }
        radios[0]->OnClick = [this](TObject*) { clicks.push_back(radios[0]->Checked()); };
        kvtest::WindowOf(box);
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get(), kvtest::WaitLimitMs()));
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
    kvtest::MousePress(box, TPoint(8, 8));
    EXPECT_TRUE(box->Checked());
    EXPECT_TRUE(clicks.empty());
    kvtest::MouseRelease(box, TPoint(8, 8));
    EXPECT_EQ(clicks, std::vector<bool>{true});
    kvtest::MouseClick(box, TPoint(30, 8));
    EXPECT_FALSE(box->Checked());
    EXPECT_EQ(clicks, (std::vector<bool>{true, false}));
}

TEST_F(CheckMouse, ACheckBoxReleasedOutsideGoesBackWithoutAnEvent)
{
    kvtest::MouseMove(box, TPoint(8, 8));
    kvtest::MousePress(box, TPoint(8, 8));
    EXPECT_TRUE(box->Checked());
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
    kvtest::MouseMove(radios[2], TPoint(8, 8));
    EXPECT_FALSE(box->Hot());
    EXPECT_TRUE(radios[2]->Hot());
    kvtest::MouseMove(radios[2], TPoint(200, 100));
    EXPECT_FALSE(radios[2]->Hot());
}

TEST_F(CheckMouse, AClickOnAnUncheckedRadioClicksTwiceAndUnchecksEverySibling)
{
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
    kvtest::MouseClick(radios[0], TPoint(30, 8));
    EXPECT_EQ(clicks, (std::vector<bool>{false, true, true}));
}

TEST_F(CheckMouse, CheckingARadioInCodeClicksItAndUnchecksTheOthersSilently)
{
    int otherClicks = 0;
    radios[1]->OnClick = [&otherClicks](TObject*) { ++otherClicks; };
    radios[1]->SetChecked(true);
    EXPECT_EQ(otherClicks, 1);
    radios[0]->SetChecked(true);
    EXPECT_EQ(otherClicks, 1);
    EXPECT_FALSE(radios[1]->Checked());
    EXPECT_EQ(clicks, std::vector<bool>{true});
    radios[0]->SetChecked(false);
    EXPECT_EQ(clicks, std::vector<bool>{true});
}

TEST_F(CheckMouse, ARadioReleasedOutsideStaysUnchecked)
{
    kvtest::MouseMove(radios[2], TPoint(8, 8));
    kvtest::MousePress(radios[2], TPoint(8, 8));
    EXPECT_TRUE(radios[2]->Pressed());
    kvtest::MouseMove(radios[2], TPoint(8, 60));
    kvtest::MouseRelease(radios[2], TPoint(8, 60));
    EXPECT_FALSE(radios[2]->Pressed());
    EXPECT_FALSE(radios[2]->Checked());
}

} // namespace
