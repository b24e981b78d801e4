// The page title: button layout, caption room and button cells as plain functions; hot and pressed buttons and
// their clicks under the mouse; the window moved by a drag; the strip rendered against "SkinForm" and
// "SystemButton".
#include <gtest/gtest.h>

#include "KvControlsTest.h"

#include "FrmBase2.h"
#include "KvFrameTitle.h"

namespace {

// ---- plain functions

TEST(TitleLayout, A300PixelTitleWithBothButtons)
{
    // The close button is 42 by 18 and ends 6 pixels short of the right edge; the second button is
    // 25 wide and sits just left of it.
    const TKvTitleButtons buttons = LayoutTitleButtons(300, FB_All, TKvTitleMetrics{});
    EXPECT_EQ(buttons.close, Rect(252, 0, 294, 18));
    EXPECT_EQ(buttons.second, Rect(227, 0, 252, 18));
    // The caption starts at x = 25 and ends 3 pixels before the leftmost button (227 - 3 = 224),
    // running from 2 pixels below the top to 2 pixels above the bottom.
    EXPECT_EQ(TitleCaptionRect(300, 23, FB_All, buttons), Rect(25, 2, 224, 21));
}

TEST(TitleLayout, CloseAloneAndNoButtons)
{
    const TKvTitleButtons close = LayoutTitleButtons(300, FB_Close, TKvTitleMetrics{});
    EXPECT_EQ(close.close, Rect(252, 0, 294, 18));
    EXPECT_TRUE(close.second.IsEmpty());
    // With only the close button, the caption runs to 252 - 3 = 249.
    EXPECT_EQ(TitleCaptionRect(300, 23, FB_Close, close), Rect(25, 2, 249, 21));
    const TKvTitleButtons none = LayoutTitleButtons(300, FB_None, TKvTitleMetrics{});
    EXPECT_TRUE(none.close.IsEmpty());
    // With no buttons the caption runs to 2 pixels short of both the right edge and the bottom:
    // 298 and 28.
    EXPECT_EQ(TitleCaptionRect(300, 30, FB_None, none), Rect(25, 2, 298, 28));
}

struct SourceCase {
    const char* name;
    bool close, hot, pressed;
    TRect expected;
};

class TitleButtonSources : public ::testing::TestWithParam<SourceCase> {};

TEST_P(TitleButtonSources, CutFromSystemButton)
{
    const SourceCase& c = GetParam();
    // The close button is cut from x = 77 with width 42, and the second button from x = 0 with
    // width 25. The rows are 0 for normal, 18 for hot and 36 for hot and pressed.
    EXPECT_EQ(TitleButtonSource(c.close, 42, c.hot, c.pressed, TKvTitleMetrics{}), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    TitleLayout, TitleButtonSources,
    ::testing::Values(SourceCase{"CloseNormal", true, false, false, Bounds(77, 0, 42, 18)},
                      SourceCase{"CloseHot", true, true, false, Bounds(77, 18, 42, 18)},
                      SourceCase{"CloseHotAndPressed", true, true, true, Bounds(77, 36, 42, 18)},
                      SourceCase{"PressedButNotHotLooksNormal", true, false, true, Bounds(77, 0, 42, 18)},
                      SourceCase{"SecondNormal", false, false, false, Bounds(0, 0, 25, 18)},
                      SourceCase{"SecondHot", false, true, false, Bounds(0, 18, 25, 18)},
                      SourceCase{"SecondPressed", false, true, true, Bounds(0, 36, 25, 18)}),
    [](const ::testing::TestParamInfo<SourceCase>& info) { return std::string(info.param.name); });

// ---- a title on a window

// A TFormBase2 at (100, 80) with a 300-pixel panel in its client area and a title on the panel.
class Title : public ::testing::Test {
protected:
    void SetUp() override
    {
        form = Create<TFormBase2>(nullptr);
        form->SetBounds(100, 80, 340, 200);
        holder = new TCustomControl(form);
        holder->SetBounds(10, 10, 300, 120);
        holder->SetParent(form->KvFormClient1);
        title = new TKvFrameTitle(form);
        title->SetParent(holder);
        title->SetCaption("人脉管理");
        title->SetBtnStyle(FB_All);
        // Each click on a button is recorded with whether it was the close button, and the sender
        // must be the title itself.
        title->OnBtnClick = [this](TObject* sender, bool closeClick) {
            EXPECT_EQ(sender, title);
            clicks.push_back(closeClick);
        };
        form->Show();
        (void)QTest::qWaitForWindowExposed(form->windowHandle(), kvtest::WaitLimitMs());
    }
    void TearDown() override { delete form; }

    // These points lie inside the close button (252 to 294) and the second button (227 to 252) of
    // a 300-pixel title.
    TPoint CloseAt() const { return TPoint(260, 5); }
    TPoint SecondAt() const { return TPoint(235, 5); }

    TFormBase2* form = nullptr;
    TCustomControl* holder = nullptr;
    TKvFrameTitle* title = nullptr;
    std::vector<bool> clicks;
};

TEST_F(Title, IsAlignedToTheTopAndLaysOutItsButtons)
{
    EXPECT_EQ(title->BoundsRect(), Bounds(0, 0, 300, 23));
    EXPECT_EQ(title->CloseRect(), Rect(252, 0, 294, 18));
    EXPECT_EQ(title->SecondRect(), Rect(227, 0, 252, 18));
    EXPECT_TRUE(holder->DoubleBuffered);
    EXPECT_EQ(title->Font().Name, "宋体");
    EXPECT_EQ(title->Font().Size(), 9);
    EXPECT_EQ(title->Font().Color, clWhite);
    EXPECT_EQ(title->Font().Style, unsigned(fsBold));
    holder->SetWidth(200);
    // The buttons follow the holder's width: 200 - 48 = 152.
    EXPECT_EQ(title->CloseRect(), Rect(152, 0, 194, 18));
}

TEST_F(Title, OneButtonIsHotAtATimeAndLeavingClearsIt)
{
    kvtest::MouseMove(title, CloseAt());
    EXPECT_TRUE(title->CloseHot());
    EXPECT_FALSE(title->SecondHot());
    kvtest::MouseMove(title, SecondAt());
    EXPECT_FALSE(title->CloseHot());
    EXPECT_TRUE(title->SecondHot());
    // Moving onto the client area, off the title, clears the hot button.
    kvtest::MouseMove(form->KvFormClient1, TPoint(100, 150));
    EXPECT_FALSE(title->SecondHot());
}

TEST_F(Title, ClicksReportWhichButton)
{
    kvtest::MouseMove(title, CloseAt());
    kvtest::MouseClick(title, CloseAt());
    kvtest::MouseMove(title, SecondAt());
    kvtest::MouseClick(title, SecondAt());
    EXPECT_EQ(clicks, (std::vector<bool>{true, false}));
    // Neither button stays pressed after its click.
    EXPECT_FALSE(title->ClosePressed());
    EXPECT_FALSE(title->SecondPressed());
}

TEST_F(Title, ADragThatEndsOnTheCloseButtonClicksNothing)
{
    kvtest::MouseMove(title, TPoint(100, 10));
    kvtest::MousePress(title, TPoint(100, 10));
    // The press began on the strip itself, so reaching the button only makes it hot.
    kvtest::MouseMove(title, CloseAt());
    EXPECT_TRUE(title->CloseHot());
    kvtest::MouseRelease(title, CloseAt());
    // Nor does a press that began on the other button.
    kvtest::MouseMove(title, SecondAt());
    kvtest::MousePress(title, SecondAt());
    kvtest::MouseMove(title, CloseAt());
    kvtest::MouseRelease(title, CloseAt());
    EXPECT_TRUE(clicks.empty());
}

TEST_F(Title, APressedButtonStaysPressedOutsideAndClicksWhenTheMouseComesBack)
{
    kvtest::MouseMove(title, CloseAt());
    kvtest::MousePress(title, CloseAt());
    EXPECT_TRUE(title->ClosePressed());
    kvtest::MouseMove(title, TPoint(100, 10));
    EXPECT_FALSE(title->CloseHot());
    EXPECT_TRUE(title->ClosePressed());
    kvtest::MouseMove(title, CloseAt());
    kvtest::MouseRelease(title, CloseAt());
    // The press began on close and the release also came on close, so the click counts even though
    // the pointer left the button in between.
    EXPECT_EQ(clicks, std::vector<bool>{true});
}

TEST_F(Title, ReleasedElsewhereAPressedButtonLetsGoWithoutAClick)
{
    kvtest::MouseMove(title, CloseAt());
    kvtest::MousePress(title, CloseAt());
    kvtest::MouseMove(title, TPoint(100, 10));
    // A release away from the button lets it go without a click.
    kvtest::MouseRelease(title, TPoint(100, 10));
    EXPECT_FALSE(title->ClosePressed());
    EXPECT_TRUE(clicks.empty());
}

TEST_F(Title, WithoutButtonsTheMouseChangesNothing)
{
    title->SetBtnStyle(FB_None);
    kvtest::MouseMove(title, CloseAt());
    // The move and click land where the close button would be, yet nothing becomes hot and nothing
    // is clicked.
    kvtest::MouseClick(title, CloseAt());
    EXPECT_FALSE(title->CloseHot());
    EXPECT_TRUE(clicks.empty());
}

TEST_F(Title, DraggingTheStripMovesTheWindowWhenAsked)
{
    kvtest::MousePress(title, TPoint(100, 10));
    kvtest::MouseMove(title, TPoint(140, 40));
    kvtest::MouseRelease(title, TPoint(140, 40));
    // With CanMoveForm off, the drag leaves the window where it was.
    EXPECT_EQ(form->BoundsRect(), Bounds(100, 80, 340, 200)) << "CanMoveForm is off";
    title->CanMoveForm = true;
    kvtest::MousePress(title, TPoint(100, 10));
    kvtest::MouseMove(title, TPoint(140, 40));
    // The window has followed the pointer by (40, 30), so title point (100, 10) is where the
    // pointer now sits.
    kvtest::MouseRelease(title, TPoint(100, 10));
    EXPECT_EQ(form->BoundsRect(), Bounds(140, 110, 340, 200));
}

TEST_F(Title, AMaximisedWindowDoesNotMove)
{
    title->CanMoveForm = true;
    form->SetWindowState(wsMaximized);
    const TRect maximised = form->BoundsRect();
    kvtest::MousePress(title, TPoint(100, 10));
    kvtest::MouseMove(title, TPoint(140, 40));
    kvtest::MouseRelease(title, TPoint(140, 40));
    // A maximised window stays put even when the strip is dragged.
    EXPECT_EQ(form->BoundsRect(), maximised);
}

// ---- the strip rendered

class TitleRender : public Title {
protected:
    QImage Shot(const QString& name)
    {
        kvtest::Pump(20);
        return kvtest::RenderToPng(title, name);
    }
    // The pixel of the strip against the "SystemButton" pixel drawn over it with its alpha: exact where the cell is
    // opaque, and none of the cell where it is fully transparent.
    void ExpectCell(const QImage& shot, const TRect& dest, const TRect& source)
    {
        // No scaling is involved, because a button cell is drawn at its source size.
        const TKvControlSkinManager* buttons = SkinManagers->FindSkinManager("SystemButton");
        ASSERT_NE(buttons, nullptr);
        int opaque = 0;
        for (int y = 0; y < dest.Height(); ++y)
            for (int x = 0; x < dest.Width(); ++x)
                if (buttons->Png().Alpha(source.Left + x, source.Top + y) == 255) {
                    ASSERT_EQ(ColorFromRgb(shot.pixel(dest.Left + x, dest.Top + y)),
                              buttons->GetPixel(source.Left + x, source.Top + y))
                        << x << "," << y;
                    ++opaque;
                }
        EXPECT_GT(opaque, 0);
    }
};

TEST_F(TitleRender, TheCloseCellInEachLook)
{
    ExpectCell(Shot("frametitle-normal"), title->CloseRect(), Bounds(77, 0, 42, 18));
    kvtest::MouseMove(title, CloseAt());
    ExpectCell(Shot("frametitle-close-hot"), title->CloseRect(), Bounds(77, 18, 42, 18));
    kvtest::MousePress(title, CloseAt());
    // A button looks pressed only while it is also hot.
    ExpectCell(Shot("frametitle-close-pressed"), title->CloseRect(), Bounds(77, 36, 42, 18));
    kvtest::MouseMove(title, SecondAt());
    const QImage shot = Shot("frametitle-close-pressed-outside");
    // Once the pointer moves to the second button, close is pressed but no longer hot, so it looks
    // normal, and the second button looks hot.
    ExpectCell(shot, title->CloseRect(), Bounds(77, 0, 42, 18));
    ExpectCell(shot, title->SecondRect(), Bounds(0, 18, 25, 18));
    // The release over the second button clicks nothing, because the press began on close.
    kvtest::MouseRelease(title, SecondAt());
}

TEST_F(TitleRender, ButtonsComeAndGoWithTheStyleAtOnce)
{
    title->SetBtnStyle(FB_None);
    const QImage none = Shot("frametitle-no-buttons");
    title->SetBtnStyle(FB_Close);
    EXPECT_EQ(title->CloseRect(), Rect(252, 0, 294, 18));
    EXPECT_TRUE(title->SecondRect().IsEmpty());
    ExpectCell(Shot("frametitle-close-only"), title->CloseRect(), Bounds(77, 0, 42, 18));
    title->SetBtnStyle(FB_All);
    EXPECT_EQ(title->SecondRect(), Rect(227, 0, 252, 18));
    title->SetBtnStyle(FB_None);
    // The image is the same as the first one without buttons, so the buttons leave no trace
    // behind.
    EXPECT_EQ(Shot("frametitle-no-buttons-again"), none);
}

TEST_F(TitleRender, TheBackgroundIsTheTitleColumnOfSkinForm)
{
    const TKvControlSkinManager* skin = SkinManagers->FindSkinManager("SkinForm");
    const auto fromColumn = [skin](TColor c, int row) {
        // Any of columns 8 to 10 of the skin at a given row is accepted for the strip.
        return c == skin->GetPixel(8, row) || c == skin->GetPixel(9, row) || c == skin->GetPixel(10, row);
    };
    const QImage shot = Shot("frametitle-background");
    for (int y = 0; y < 21; ++y)
        EXPECT_TRUE(fromColumn(ColorFromRgb(shot.pixel(120, y)), y)) << y;
    // The last two rows come from the bottom of the title rows.
    EXPECT_TRUE(fromColumn(ColorFromRgb(shot.pixel(120, 21)), 29));
    EXPECT_TRUE(fromColumn(ColorFromRgb(shot.pixel(120, 22)), 30));
    // Without the top frame the first rows are cut off the source.
    title->SetShowTopFrame(false);
    title->Invalidate();
    const QImage cut = Shot("frametitle-no-top-frame");
    // Without the top frame, the strip's first row comes from source row 2.
    EXPECT_TRUE(fromColumn(ColorFromRgb(cut.pixel(120, 0)), 2));
    // A frame line on top and at both sides.
    title->SetShowFrame(true);
    title->Invalidate();
    const QImage framed = Shot("frametitle-frame");
    // The side frame is checked at column 0 against the skin's column 0, rows 6 to 9.
    const TColor side = ColorFromRgb(framed.pixel(0, 10));
    EXPECT_TRUE(side == skin->GetPixel(0, 6) || side == skin->GetPixel(0, 7) || side == skin->GetPixel(0, 8) ||
                side == skin->GetPixel(0, 9));
    EXPECT_TRUE(fromColumn(ColorFromRgb(framed.pixel(120, 0)), 0));
}

TEST_F(TitleRender, TheCaptionStaysLeftOfTheButtons)
{
    title->SetCaption("");
    const QImage empty = Shot("frametitle-empty");
    title->SetCaption(QString(40, QChar(u'页')));
    const QImage full = Shot("frametitle-long-caption");
    // A caption of 40 wide characters cannot fit, so this shows where it gets cut.
    const TRect room = TitleCaptionRect(300, 23, FB_All, {title->CloseRect(), title->SecondRect()});
    bool drawn = false;
    for (int y = 0; y < 23; ++y)
        for (int x = 0; x < 300; ++x)
            if (full.pixel(x, y) != empty.pixel(x, y)) {
                drawn = true;
                ASSERT_TRUE(room.Contains(TPoint(x, y))) << x << "," << y;
            }
    EXPECT_TRUE(drawn);
}

TEST_F(TitleRender, AGlyphSitsAtTheLeftWithItsTransparentColourLeftOut)
{
    auto bitmap = std::make_unique<TBitmap>(16, 16);
    bitmap->Canvas().Brush = {clFuchsia, bsSolid};
    bitmap->Canvas().FillRect(Rect(0, 0, 16, 16));
    bitmap->Canvas().Brush = {clRed, bsSolid};
    // A red 8-by-8 square in the middle of a fuchsia 16-by-16 bitmap.
    bitmap->Canvas().FillRect(Rect(4, 4, 12, 12));
    bitmap->SetTransparent(true);
    const QImage before = Shot("frametitle-no-glyph");
    TPicture picture;
    picture.SetGraphic(std::move(bitmap));
    title->SetGlyph(picture);
    const QImage shot = Shot("frametitle-glyph");
    // The glyph is centred vertically: (23 - 16) / 2 = 3, and it starts at x = 5.
    const int top = (23 - 16) / 2;
    EXPECT_EQ(ColorFromRgb(shot.pixel(5 + 8, top + 8)), clRed);
    // A corner pixel of the bitmap is fuchsia, and the test expects the strip there to match the
    // image taken before the glyph was set.
    EXPECT_EQ(shot.pixel(5 + 1, top + 1), before.pixel(5 + 1, top + 1));
}

} // namespace
