// The speed button: where picture and caption go, the nine pieces of a tool-bar look, its skin images, clicks under
// real mouse events and the pop-up menu it shows after a click.
#include <gtest/gtest.h>

#include "KvControlsTest.h"

#include "KvComponent.h"
#include "KvSpeedButton.h"

namespace {

// ---- plain functions

struct PlaceCase {
    const char* name;
    TKvLayout layout;
    int width, height, glyphW, glyphH, textW, textH;
    TRect glyph, text;
};

class SpeedButtonPlaces_ : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(SpeedButtonPlaces_, PutPictureAndCaption)
{
    const PlaceCase& c = GetParam();
    const TKvButtonPlaces p = SpeedButtonPlaces(c.layout, c.width, c.height, c.glyphW, c.glyphH, c.textW, c.textH);
    EXPECT_EQ(p.glyph, c.glyph);
    EXPECT_EQ(p.text, c.text);
}

INSTANTIATE_TEST_SUITE_P(
    SpeedButtonGeometry, SpeedButtonPlaces_,
    ::testing::Values(
        PlaceCase{"TopCentresBoth", Kv_LayTop, 70, 60, 32, 32, 24, 12, Rect(19, 7, 51, 39), Rect(0, 41, 70, 53)},
        PlaceCase{"BottomPutsTheTextAbove", Kv_LayBottom, 70, 60, 32, 32, 24, 12, Rect(19, 21, 51, 53),
                  Rect(0, 7, 70, 21)},
        PlaceCase{"TopWithoutText", Kv_LayTop, 70, 60, 32, 32, 0, 0, Rect(19, 14, 51, 46), Rect(0, 48, 70, 48)},
        PlaceCase{"TopTooTallLeavesRoomForTheText", Kv_LayTop, 70, 21, 32, 32, 24, 12, Rect(19, 0, 51, 7),
                  Rect(0, 9, 70, 21)},
        PlaceCase{"LeftCentresTheGroup", Kv_LayLeft, 70, 21, 16, 16, 30, 13, Rect(11, 2, 27, 18),
                  Rect(29, 0, 59, 21)},
        PlaceCase{"RightPutsThePictureAfterTheText", Kv_LayRight, 70, 21, 16, 16, 30, 13, Rect(39, 2, 55, 18),
                  Rect(9, 0, 39, 21)},
        PlaceCase{"LeftTooWide", Kv_LayLeft, 40, 21, 16, 16, 30, 13, Rect(0, 2, 16, 18), Rect(18, 0, 48, 21)}),
    [](const ::testing::TestParamInfo<PlaceCase>& info) { return std::string(info.param.name); });

TEST(SpeedButtonGeometry, TheCaptionAloneSitsInsideTheEdges)
{
    EXPECT_EQ(SpeedButtonTextRect(70, 21), Rect(2, 3, 67, 18));
}

TEST(SpeedButtonGeometry, ToolBtnLooksAreCutInNinePieces)
{
    const TKvNinePiece p = ToolBtnPieces(39, 39, 97, 54);
    EXPECT_EQ(p.source[0], Rect(39, 39, 46, 45));
    EXPECT_EQ(p.dest[0], Rect(0, 0, 7, 6));
    EXPECT_EQ(p.source[4], Rect(46, 45, 56, 68));
    EXPECT_EQ(p.dest[4], Rect(7, 6, 90, 44));
    EXPECT_EQ(p.source[5], Rect(71, 45, 78, 68));
    EXPECT_EQ(p.dest[5], Rect(90, 6, 97, 44));
    EXPECT_EQ(p.source[8], Rect(71, 68, 78, 78));
    EXPECT_EQ(p.dest[8], Rect(90, 44, 97, 54));
}

TEST(SpeedButtonGeometry, StartsAsDesigned)
{
    TKvSpeedButton button(nullptr);
    EXPECT_EQ(button.Width(), 70);
    EXPECT_EQ(button.Height(), 21);
    EXPECT_EQ(button.ControlStyle(), unsigned(csCaptureMouse | csSetCaption));
    EXPECT_EQ(button.GlyLayout(), Kv_LayTop);
    ASSERT_NE(button.SkinManager(), nullptr);
    EXPECT_EQ(button.SkinManager()->GetName(), "Button");
}

TEST(SpeedButtonGeometry, LooksChooseTheirSkinImage)
{
    TKvSpeedButton button(nullptr);
    TKvControlSkinManager* plain = button.SkinManager();
    button.SetFlat(true);
    EXPECT_EQ(button.SkinManager()->GetName(), "ToolBtn");
    const auto listed = [](TKvControlSkinManager* image, TKvSkinClient* c) {
        return std::count(image->Clients().begin(), image->Clients().end(), c);
    };
    EXPECT_EQ(listed(plain, &button), 0);
    EXPECT_EQ(listed(button.SkinManager(), &button), 1);
    // Turning the tool-bar look off goes back to "Button", even for a flat button.
    button.SetToolBarBtnStyle(true);
    button.SetToolBarBtnStyle(false);
    EXPECT_EQ(button.SkinManager()->GetName(), "Button");
}

// ---- the mouse

class SpeedButtonMouse : public ::testing::Test {
protected:
    void SetUp() override
    {
        form = kvtest::MakeForm(Bounds(60, 60, 300, 200));
        button = new TKvSpeedButton(form.get());
        button->SetBounds(20, 20, 70, 21);
        button->SetCaption("OK");
        button->SetParent(form.get());
        button->OnClick = [this](TObject*) { ++clicks; };
        kvtest::WindowOf(button);
        kvtest::MouseMove(button, TPoint(200, 150));
    }

    std::unique_ptr<TForm> form;
    TKvSpeedButton* button = nullptr;
    int clicks = 0;
};

TEST_F(SpeedButtonMouse, ALeftClickClicks)
{
    kvtest::MouseMove(button, TPoint(30, 10));
    EXPECT_TRUE(button->Hot());
    kvtest::MousePress(button, TPoint(30, 10));
    EXPECT_TRUE(button->Pressed());
    kvtest::MouseRelease(button, TPoint(30, 10));
    EXPECT_FALSE(button->Pressed());
    EXPECT_EQ(clicks, 1);
}

TEST_F(SpeedButtonMouse, PressedInsideAndReleasedOutsideItDoesNotClick)
{
    kvtest::MouseMove(button, TPoint(30, 10));
    kvtest::MousePress(button, TPoint(30, 10));
    kvtest::MouseMove(button, TPoint(30, 60));
    EXPECT_FALSE(button->Hot());
    kvtest::MouseRelease(button, TPoint(30, 60));
    EXPECT_FALSE(button->Pressed());
    EXPECT_EQ(clicks, 0);
}

TEST_F(SpeedButtonMouse, AnyButtonClicks)
{
    kvtest::MouseMove(button, TPoint(30, 10));
    kvtest::MouseClick(button, TPoint(30, 10), Qt::RightButton);
    kvtest::MouseClick(button, TPoint(35, 10), Qt::MiddleButton);
    EXPECT_EQ(clicks, 2);
}

TEST_F(SpeedButtonMouse, ADisabledButtonNeitherLightsNorClicks)
{
    button->SetEnabled(false);
    kvtest::MouseMove(button, TPoint(30, 10));
    EXPECT_FALSE(button->Hot());
    kvtest::MouseClick(button, TPoint(30, 10));
    EXPECT_FALSE(button->Pressed());
    EXPECT_EQ(clicks, 0);
}

TEST_F(SpeedButtonMouse, DownStaysWhateverTheMouseDoes)
{
    button->SetDown(true);
    kvtest::MouseMove(button, TPoint(30, 10));
    kvtest::MouseClick(button, TPoint(30, 10));
    EXPECT_TRUE(button->Down());
    EXPECT_EQ(clicks, 1);
}

// ---- the pop-up menu

TEST_F(SpeedButtonMouse, APopupMenuPopsAtTheLowerLeftCornerAfterOnClick)
{
    auto* menu = new TKvMenu(form.get());
    menu->Items()->Add()->SetCaption("甲");
    button->SetPopupMenu(menu);
    bool openInOnClick = true;
    button->OnClick = [&](TObject*) {
        ++clicks;
        openInOnClick = menu->RootWindow() != nullptr;
    };
    kvtest::MouseMove(button, TPoint(30, 10));
    kvtest::MouseClick(button, TPoint(30, 10));
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(openInOnClick);
    ASSERT_NE(menu->RootWindow(), nullptr);
    EXPECT_EQ(menu->RootWindow()->BoundsRect().TopLeft(), button->ClientToScreen(TPoint(0, 21)));
    menu->CloseMenu();
    kvtest::Pump(5);
}

TEST_F(SpeedButtonMouse, ADisabledButtonPopsNothing)
{
    auto* menu = new TKvMenu(form.get());
    menu->Items()->Add()->SetCaption("甲");
    button->SetPopupMenu(menu);
    button->SetEnabled(false);
    kvtest::MouseMove(button, TPoint(30, 10));
    kvtest::MouseClick(button, TPoint(30, 10));
    EXPECT_EQ(menu->RootWindow(), nullptr);
}

TEST_F(SpeedButtonMouse, AFreedPopupMenuIsLetGo)
{
    auto* menu = new TKvMenu(form.get());
    button->SetPopupMenu(menu);
    EXPECT_EQ(button->PopupMenu(), menu);
    delete menu;
    EXPECT_EQ(button->PopupMenu(), nullptr);
    kvtest::MouseMove(button, TPoint(30, 10));
    kvtest::MouseClick(button, TPoint(30, 10));
    EXPECT_EQ(clicks, 1);
}

} // namespace
