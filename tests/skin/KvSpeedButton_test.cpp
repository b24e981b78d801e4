// The speed button: where picture and caption go, the nine pieces of a tool-bar look, its skin images, clicks under
// real mouse events and the pop-up menu it shows after a click; the framed button under the keyboard (Tab, Enter,
// Space, Esc) and its focus frame.
#include <gtest/gtest.h>

#include "KvControlsTest.h"

#include "KvComponent.h"
#include "KvSpeedButton.h"

namespace {

// ---- plain functions

struct PlaceCase {
    // The layout and button size, the picture and caption sizes, and the two rectangles expected
    // back.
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

// Top: the stack is 32 + 2 + 12 = 46 high, so it starts at (60 - 46) / 2 = 7, the picture at x =
// (70 - 32) / 2 = 19 and the caption across the full width from 41 to 53. Without text the picture
// alone sits at (60 - 32) / 2 = 14. Too tall, the picture keeps only the 7 rows above a 12-row
// caption placed at the bottom. Left puts 16 + 2 + 30 = 48 pixels at (70 - 48) / 2 = 11; wider
// than the button, the group starts at 0 and the caption runs past the edge.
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
    // The caption rect is inset 2 on the left and 3 elsewhere; the focus rect is inset 3 on every
    // side, 64 x 15 for 70 x 21.
    EXPECT_EQ(SpeedButtonTextRect(70, 21), Rect(2, 3, 67, 18));
    EXPECT_EQ(SpeedButtonFocusRect(70, 21), Rect(3, 3, 67, 18));
}

TEST(SpeedButtonGeometry, ToolBtnLooksAreCutInNinePieces)
{
    // Corners keep their source size, 7 x 6 at the top left; the 10 x 23 middle of the source is
    // stretched to 83 x 38, and the right column stays 7 wide from 90 to 97.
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
    // The style is exactly mouse capture and caption setting, nothing more.
    EXPECT_EQ(button.ControlStyle(), unsigned(csCaptureMouse | csSetCaption));
    EXPECT_EQ(button.GlyLayout(), Kv_LayTop);
    ASSERT_NE(button.SkinManager(), nullptr);
    EXPECT_EQ(button.SkinManager()->GetName(), "Button");
}

TEST(SpeedButtonGeometry, LooksChooseTheirSkinImage)
{
    TKvSpeedButton button(nullptr);
    TKvControlSkinManager* plain = button.SkinManager();
    // Going flat switches to the ToolBtn image and moves the button's client entry from Button to
    // it.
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
        // The fixture leaves the mouse at (200, 150), far outside the 70 x 21 button, so the
        // button starts neither hot nor pressed.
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
    // Pressing sets Pressed; releasing inside clears it and clicks once.
    EXPECT_TRUE(button->Pressed());
    kvtest::MouseRelease(button, TPoint(30, 10));
    EXPECT_FALSE(button->Pressed());
    EXPECT_EQ(clicks, 1);
}

TEST_F(SpeedButtonMouse, PressedInsideAndReleasedOutsideItDoesNotClick)
{
    kvtest::MouseMove(button, TPoint(30, 10));
    kvtest::MousePress(button, TPoint(30, 10));
    // Row 60 is below the 21-pixel height, so the pointer has left: the hot state goes and the
    // release out there does not click.
    kvtest::MouseMove(button, TPoint(30, 60));
    EXPECT_FALSE(button->Hot());
    kvtest::MouseRelease(button, TPoint(30, 60));
    EXPECT_FALSE(button->Pressed());
    EXPECT_EQ(clicks, 0);
}

TEST_F(SpeedButtonMouse, AnyButtonClicks)
{
    kvtest::MouseMove(button, TPoint(30, 10));
    // Right and middle buttons click as well as the left one.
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
    // Down survives a full click, which still fires OnClick.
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
    // OnClick ran with no menu open, so the menu pops only after the handler returns.
    EXPECT_FALSE(openInOnClick);
    ASSERT_NE(menu->RootWindow(), nullptr);
    // Lower-left corner: the button's client point (0, 21), 21 being its height, taken to the
    // screen.
    EXPECT_EQ(menu->RootWindow()->BoundsRect().TopLeft(), button->ClientToScreen(TPoint(0, 21)));
    menu->CloseMenu();
    // Pumping events lets the close take effect before the fixture destroys the form.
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
    // Deleting the menu clears the button's reference, and a later click just runs OnClick.
    EXPECT_EQ(button->PopupMenu(), nullptr);
    kvtest::MouseMove(button, TPoint(30, 10));
    kvtest::MouseClick(button, TPoint(30, 10));
    EXPECT_EQ(clicks, 1);
}

// ---- the keyboard

// A windowed control in the tab order, where the keys are before Tab takes them on.
class TabStopControl : public TCustomControl {
public:
    explicit TabStopControl(TComponent* owner) : TCustomControl(owner) { SetTabStop(true); }
};

// An edit-like tab stop, then "确定" (the default button) and "取消" (the cancel button) on an active form.
class SpeedButtonKeys : public ::testing::Test {
protected:
    void SetUp() override
    {
        form = kvtest::MakeForm(Bounds(60, 60, 300, 200));
        edit = new TabStopControl(form.get());
        edit->SetBounds(20, 10, 100, 20);
        edit->SetParent(form.get());
        ok = AddButton("确定", Bounds(20, 50, 70, 21));
        cancel = AddButton("取消", Bounds(100, 50, 70, 21));
        ok->Default = true;
        cancel->Cancel = true;
        kvtest::WindowOf(edit);
        form->activateWindow();
        // The form must be active for focus and keys to land; the edit, first in the tab order,
        // takes the focus.
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get(), kvtest::WaitLimitMs()));
        ASSERT_TRUE(edit->Focused());
    }
    TKvSpeedButton* AddButton(const char* caption, const TRect& bounds)
    {
        auto* button = new TKvSpeedButton(form.get());
        button->SetBoundsRect(bounds);
        button->SetCaption(QString::fromUtf8(caption));
        button->SetParent(form.get());
        // Each click appends the button's caption, so tests check both which buttons clicked and
        // in what order.
        button->OnClick = [this, caption](TObject*) { clicks.push_back(caption); };
        return button;
    }
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // Sent to the form's window so the key reaches the focused widget like a real key press.
        QTest::keyClick(form->windowHandle(), key, modifiers);
    }
    void SendKey(QEvent::Type type, Qt::Key key, bool autoRepeat)
    {
        // Built by hand to set the autoRepeat flag and to send press and release halves separately
        // to whatever has the focus; Space carries its text.
        QKeyEvent e(type, key, Qt::NoModifier, key == Qt::Key_Space ? QStringLiteral(" ") : QString(), autoRepeat);
        QApplication::sendEvent(QApplication::focusWidget(), &e);
    }

    std::unique_ptr<TForm> form;
    TabStopControl* edit = nullptr;
    TKvSpeedButton* ok = nullptr;
    TKvSpeedButton* cancel = nullptr;
    std::vector<std::string> clicks;
};

struct LookCase {
    const char* name;
    bool flat;
    bool toolBar;
    bool reached;
};

class SpeedButtonLooks : public SpeedButtonKeys, public ::testing::WithParamInterface<LookCase> {};

TEST_P(SpeedButtonLooks, TabReachesTheFramedLookOnly)
{
    const LookCase& c = GetParam();
    ok->SetFlat(c.flat);
    ok->SetToolBarBtnStyle(c.toolBar);
    Key(Qt::Key_Tab);
    // Only a button that is neither flat nor in tool-bar style takes the focus; otherwise Tab
    // skips it and lands on the cancel button.
    EXPECT_EQ(ok->Focused(), c.reached);
    EXPECT_EQ(cancel->Focused(), !c.reached);
}

INSTANTIATE_TEST_SUITE_P(SpeedButtonKeys, SpeedButtonLooks,
                         ::testing::Values(LookCase{"Framed", false, false, true}, LookCase{"Flat", true, false, false},
                                           LookCase{"ToolBar", false, true, false},
                                           LookCase{"FlatAndToolBar", true, true, false}),
                         [](const ::testing::TestParamInfo<LookCase>& info) { return std::string(info.param.name); });

TEST_F(SpeedButtonKeys, EnterClicksTheFocusedButtonNotTheDefaultOne)
{
    Key(Qt::Key_Tab);
    Key(Qt::Key_Tab);
    ASSERT_TRUE(cancel->Focused());
    // Enter clicks the focused cancel button even though ok is the default.
    Key(Qt::Key_Return);
    Key(Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_TRUE(ok->Focused());
    Key(Qt::Key_Return);
    EXPECT_EQ(clicks, (std::vector<std::string>{"取消", "确定"}));
}

TEST_F(SpeedButtonKeys, SpacePressesTheFocusedButtonAndClicksItWhenLetGoOnce)
{
    Key(Qt::Key_Tab);
    ASSERT_TRUE(ok->Focused());
    SendKey(QEvent::KeyPress, Qt::Key_Space, false);
    // The press alone sets Pressed but does not click.
    EXPECT_TRUE(ok->Pressed());
    // Held down, the key repeats: the window system sends releases and presses marked as repeated.
    for (int i = 0; i < 3; ++i) {
        SendKey(QEvent::KeyRelease, Qt::Key_Space, true);
        SendKey(QEvent::KeyPress, Qt::Key_Space, true);
    }
    // Repeated releases do not click; only the final release not marked as repeated does.
    EXPECT_TRUE(clicks.empty());
    SendKey(QEvent::KeyRelease, Qt::Key_Space, false);
    EXPECT_FALSE(ok->Pressed());
    EXPECT_EQ(clicks, std::vector<std::string>{"确定"});
}

TEST_F(SpeedButtonKeys, SpaceLetGoAfterTheFocusLeftClicksNothing)
{
    Key(Qt::Key_Tab);
    SendKey(QEvent::KeyPress, Qt::Key_Space, false);
    ASSERT_TRUE(ok->Pressed());
    edit->SetFocus();
    // Moving the focus away clears Pressed, so the later release finds nothing to click.
    EXPECT_FALSE(ok->Pressed());
    SendKey(QEvent::KeyRelease, Qt::Key_Space, false);
    EXPECT_TRUE(clicks.empty());
}

TEST_F(SpeedButtonKeys, EscOnAFocusedButtonIsTheFormsCancelAndAShiftedEnterNothing)
{
    Key(Qt::Key_Tab);
    ASSERT_TRUE(ok->Focused());
    Key(Qt::Key_Return, Qt::ShiftModifier);
    // Shift+Enter on the focused button clicks nothing; Esc clicks the cancel button even while ok
    // holds the focus.
    EXPECT_TRUE(clicks.empty());
    Key(Qt::Key_Escape);
    EXPECT_EQ(clicks, std::vector<std::string>{"取消"});
}

TEST_F(SpeedButtonKeys, ADisabledButtonIsPassedBy)
{
    ok->SetEnabled(false);
    Key(Qt::Key_Tab);
    // A disabled button is skipped in the tab order.
    EXPECT_TRUE(cancel->Focused());
}

// The focus frame inverts every other pixel of (3, 3, Width - 3, Height - 3) and changes nothing else.
TEST_F(SpeedButtonKeys, TheFocusShowsAsADottedFrameInsideTheEdges)
{
    const QRect place = ok->BoundsRect().ToQRect();
    const QImage before = kvtest::RenderToPng(form.get(), "speed-button-unfocused").copy(place);
    Key(Qt::Key_Tab);
    ASSERT_TRUE(ok->Focused());
    const QImage after = kvtest::RenderToPng(form.get(), "speed-button-focused").copy(place);
    ASSERT_EQ(before.size(), after.size());
    const TRect frame = SpeedButtonFocusRect(ok->Width(), ok->Height());
    int inverted = 0;
    for (int y = 0; y < before.height(); ++y)
        for (int x = 0; x < before.width(); ++x) {
            // A pixel is on the outline when it lies on one of the frame's four edge lines (Right
            // and Bottom being exclusive) and inside the frame.
            const bool outline = (x == frame.Left || x == frame.Right - 1 || y == frame.Top || y == frame.Bottom - 1) &&
                                 frame.Contains(TPoint(x, y));
            const QRgb was = before.pixel(x, y) & 0xFFFFFF;
            // Outline pixels with an even x + y are expected inverted in their RGB bits; alpha is
            // masked off on both sides.
            const QRgb expected = outline && (x + y) % 2 == 0 ? ~was & 0xFFFFFF : was;
            ASSERT_EQ(after.pixel(x, y) & 0xFFFFFF, expected) << x << ", " << y;
            inverted += expected != was;
        }
    // For 70 x 21 the frame is 64 x 15, its outline 2 * 64 + 2 * 13 = 154 pixels; every other one,
    // 64 + 15 - 2 = 77, is inverted.
    EXPECT_EQ(inverted, frame.Width() + frame.Height() - 2);
}

} // namespace
