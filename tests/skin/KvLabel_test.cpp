// The label: text flags, dividing lines, the link under the mouse, and repainting of disabled labels.
#include <gtest/gtest.h>

#include "KvControlsTest.h"
#include "KvTestWaits.h"

#include "KvCommonTypes.h"
#include "KvLabel.h"
#include "KvSkinManager.h"

namespace {

class CountingLabel : public TKvLabel {
public:
    using TKvLabel::TKvLabel;
    int paints = 0;

protected:
    void Paint() override
    {
        ++paints;
        TKvLabel::Paint();
    }
};

TEST(LabelText, FlagsFollowAlignmentAndWrapping)
{
    EXPECT_EQ(LabelTextFlags(taLeftJustify, false), unsigned(DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS));
    EXPECT_EQ(LabelTextFlags(taRightJustify, false), unsigned(DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_RIGHT));
    EXPECT_EQ(LabelTextFlags(taCenter, true), unsigned(DT_EDITCONTROL | DT_WORDBREAK | DT_CENTER));
}

TEST(LabelText, StartsAsDesigned)
{
    TKvLabel label(nullptr);
    EXPECT_EQ(label.Width(), 100);
    EXPECT_EQ(label.Height(), 17);
    EXPECT_EQ(label.ControlStyle(), unsigned(csCaptureMouse | csClickEvents | csSetCaption));
    EXPECT_EQ(label.LbStyle(), Kv_None);
    EXPECT_FALSE(label.WordWap());
}

// Labels on a shown, active form.
class LabelOnForm : public ::testing::Test {
protected:
    void SetUp() override
    {
        form = kvtest::MakeForm(Bounds(60, 60, 300, 200));
        form->SetColor(RGB(220, 230, 240));
        label = new CountingLabel(form.get());
        label->SetBounds(10, 10, 120, 17);
        label->SetCaption("Label");
        label->SetParent(form.get());
        kvtest::WindowOf(label);
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get(), kvtest::WaitLimitMs()));
        kvtest::MouseMove(label, TPoint(250, 150));
        ASSERT_TRUE(kvtest::PaintPending(form.get()));
    }
    QImage Shot() { return label->grab().toImage(); }

    std::unique_ptr<TForm> form;
    CountingLabel* label = nullptr;
};

TEST_F(LabelOnForm, AHorizontalLineIsTwoPixelsHighFrameColourOverWhite)
{
    label->SetLbStyle(Kv_HSplit);
    EXPECT_EQ(label->Height(), 2);
    EXPECT_EQ(label->Width(), 120);
    const QImage shot = Shot();
    for (int x : {0, 60, 119}) {
        EXPECT_EQ(ColorFromRgb(shot.pixel(x, 0)), SkinManagers->GetFrameColor()) << x;
        EXPECT_EQ(ColorFromRgb(shot.pixel(x, 1)), clWhite) << x;
    }
}

TEST_F(LabelOnForm, AVerticalLineIsTwoPixelsWide)
{
    label->SetLbStyle(Kv_VSplit);
    EXPECT_EQ(label->Width(), 2);
    const QImage shot = Shot();
    EXPECT_EQ(ColorFromRgb(shot.pixel(0, 8)), SkinManagers->GetFrameColor());
    EXPECT_EQ(ColorFromRgb(shot.pixel(1, 8)), clWhite);
}

TEST_F(LabelOnForm, ALinkTurnsTheFrameColourUnderThePointer)
{
    label->SetLbStyle(Kv_Link);
    int enters = 0, leaves = 0;
    label->OnMouseEnter = [&enters](TObject*) { ++enters; };
    label->OnMouseLeave = [&leaves](TObject*) { ++leaves; };
    kvtest::MouseMove(label, TPoint(10, 8));
    EXPECT_TRUE(label->Hot());
    EXPECT_EQ(label->Cursor(), crKvHand);
    const QImage hot = Shot();
    int frameColoured = 0;
    for (int y = 0; y < hot.height(); ++y)
        for (int x = 0; x < hot.width(); ++x)
            frameColoured += ColorFromRgb(hot.pixel(x, y)) == SkinManagers->GetFrameColor();
    EXPECT_GT(frameColoured, 10);
    kvtest::MouseMove(label, TPoint(10, 100));
    EXPECT_FALSE(label->Hot());
    EXPECT_EQ(label->Cursor(), crDefault);
    EXPECT_EQ(enters, 1);
    EXPECT_EQ(leaves, 1);
}

TEST_F(LabelOnForm, PlainLabelsFireEnterAndLeaveButNeverTurnHot)
{
    int enters = 0;
    label->OnMouseEnter = [&enters](TObject*) { ++enters; };
    kvtest::MouseMove(label, TPoint(10, 8));
    EXPECT_EQ(enters, 1);
    EXPECT_FALSE(label->Hot());
}

TEST_F(LabelOnForm, ADisabledLabelIsEmbossed)
{
    // Highlight one pixel down and right, shadow on top: the darkest ink is the shadow colour (the glyphs are
    // antialiased, so within a margin) and the highlight shows beside it.
    label->SetEnabled(false);
    kvtest::RenderToPng(form.get(), "label-disabled");
    const QImage shot = form->grab(label->BoundsRect().ToQRect()).toImage();
    const TColor shadow = ColorToRGB(clBtnShadow), highlight = ColorToRGB(clBtnHighlight);
    int darkest = 3 * 255, highlights = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QRgb c = shot.pixel(x, y);
            darkest = std::min(darkest, qRed(c) + qGreen(c) + qBlue(c));
            highlights += ColorFromRgb(c) == highlight;
        }
    const int shadowSum = GetRValue(shadow) + GetGValue(shadow) + GetBValue(shadow);
    EXPECT_GE(darkest, shadowSum - 3);
    EXPECT_LE(darkest, shadowSum + 60);
    EXPECT_GT(highlights, 0);
}

TEST_F(LabelOnForm, ADisabledLabelRepaintsWhenItsTextOrFontChanges)
{
    label->SetEnabled(false);
    ASSERT_TRUE(kvtest::PassPostedEvents());
    int before = label->paints;
    label->SetCaption("Changed");
    ASSERT_TRUE(kvtest::PassPostedEvents());
    EXPECT_GT(label->paints, before);
    before = label->paints;
    TFont font = label->Font();
    font.Style = fsBold;
    label->SetFont(font);
    ASSERT_TRUE(kvtest::PassPostedEvents());
    EXPECT_GT(label->paints, before);
}

} // namespace
