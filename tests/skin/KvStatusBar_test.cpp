// The status bar and its panels: layout as a plain function, the last panel following the bar's width, repaints of
// one panel or all, copying panels.
#include <QPaintEvent>
#include <gtest/gtest.h>

#include "KvControlsTest.h"
#include "KvTestWaits.h"

#include "KvStatusBar.h"

namespace {

TEST(StatusLayout, PanelsFollowEachOtherAndTheLastReachesTheEdge)
{
    // Each panel starts where the one before it ended; the last one is stretched to the full 719,
    // whatever its own width of 50.
    const std::vector<TRect> rects = LayoutStatusPanels({200, 200, 50}, 719, 20);
    EXPECT_EQ(rects, (std::vector<TRect>{Rect(0, 0, 200, 20), Rect(200, 0, 400, 20), Rect(400, 0, 719, 20)}));
    // A single panel fills the whole bar, and with no panels there are no rects.
    EXPECT_EQ(LayoutStatusPanels({80}, 300, 20), std::vector<TRect>{Rect(0, 0, 300, 20)});
    EXPECT_TRUE(LayoutStatusPanels({}, 300, 20).empty());
}

TEST(StatusLayout, PanelsStartAsDesignedAndCopyByAssign)
{
    TKvStatusPanels panels(nullptr);
    TKvStatusPanel* a = panels.Add();
    // A new panel is 50 wide, left-justified and not owner-drawn; DisplayName gives the class name
    // until the panel has text.
    EXPECT_EQ(a->Width(), 50);
    EXPECT_EQ(a->Alignment(), taLeftJustify);
    EXPECT_FALSE(a->OwnerDraw());
    EXPECT_EQ(a->DisplayName(), "TKvStatusPanel");
    a->SetText("Ready");
    a->SetWidth(120);
    a->SetAlignment(taCenter);
    a->SetOwnerDraw(true);
    EXPECT_EQ(a->DisplayName(), "Ready");
    TKvStatusPanels copy(nullptr);
    // Assign copies text, width, alignment and the owner-draw flag from each panel.
    copy.Assign(panels);
    ASSERT_EQ(copy.Count(), 1);
    EXPECT_EQ(copy.Items(0)->Text(), "Ready");
    EXPECT_EQ(copy.Items(0)->Width(), 120);
    EXPECT_EQ(copy.Items(0)->Alignment(), taCenter);
    EXPECT_TRUE(copy.Items(0)->OwnerDraw());
}

// A status bar that keeps what it was asked to repaint.
class RecordingStatusBar : public TKvStatusBar {
public:
    using TKvStatusBar::TKvStatusBar;
    // painted collects the region of every paint event, so a test can tell which part of the bar
    // was repainted.
    QRegion painted;

protected:
    void paintEvent(QPaintEvent* e) override
    {
        painted += e->region();
        TKvStatusBar::paintEvent(e);
    }
};

// A bar at the bottom of a 719-pixel form, panels 200, 200 and 50 wide.
class StatusBarOnForm : public ::testing::Test {
protected:
    void SetUp() override
    {
        form = kvtest::MakeForm(Bounds(40, 40, 719, 120));
        bar = new RecordingStatusBar(form.get());
        bar->SetParent(form.get());
        for (int width : {200, 200, 50})
            bar->CreatePanel()->SetWidth(width);
        kvtest::WindowOf(bar);
        // The bar's window must already have a paint queued; the tests clear painted before they
        // measure anything.
        ASSERT_TRUE(kvtest::PaintPending(form.get()));
    }
    TKvStatusPanel* Panel(int i) { return bar->Panels().Items(i); }

    std::unique_ptr<TForm> form;
    RecordingStatusBar* bar = nullptr;
};

TEST_F(StatusBarOnForm, SitsAtTheBottomAsDesigned)
{
    EXPECT_EQ(bar->Align(), alBottom);
    // Aligned to the bottom of the 120-pixel form, the 20-pixel bar sits at y 100 and spans the
    // form's full width.
    EXPECT_EQ(bar->BoundsRect(), Bounds(0, 100, 719, 20));
    EXPECT_FALSE(bar->ParentFont());
    EXPECT_EQ(bar->ControlStyle(), unsigned(csCaptureMouse | csClickEvents | csOpaque | csDoubleClicks));
    ASSERT_NE(bar->SkinManager(), nullptr);
    EXPECT_EQ(bar->SkinManager()->GetName(), "Statusbar");
}

TEST_F(StatusBarOnForm, PanelsAreLaidOutFromTheirWidths)
{
    EXPECT_EQ(Panel(0)->PanelRect, Rect(0, 0, 200, 20));
    EXPECT_EQ(Panel(1)->PanelRect, Rect(200, 0, 400, 20));
    EXPECT_EQ(Panel(2)->PanelRect, Rect(400, 0, 719, 20));
    // NominalWidth adds up the panels' own widths, 200 + 200 + 50, not the laid-out 719.
    EXPECT_EQ(bar->NominalWidth(), 450);
}

TEST_F(StatusBarOnForm, TheLastPanelFollowsTheBarsWidth)
{
    form->SetWidth(800);
    // Only the last panel stretches with the bar; the middle one keeps 200..400.
    EXPECT_EQ(Panel(2)->PanelRect, Rect(400, 0, 800, 20));
    EXPECT_EQ(Panel(1)->PanelRect, Rect(200, 0, 400, 20));
}

TEST_F(StatusBarOnForm, AWidthChangeLaysOutEveryPanel)
{
    // Narrowing the first panel by 100 shifts every later panel by 100 and lowers NominalWidth to
    // 350.
    Panel(0)->SetWidth(100);
    EXPECT_EQ(Panel(1)->PanelRect, Rect(100, 0, 300, 20));
    EXPECT_EQ(Panel(2)->PanelRect, Rect(300, 0, 719, 20));
    EXPECT_EQ(bar->NominalWidth(), 350);
}

TEST_F(StatusBarOnForm, ATextChangeRepaintsOnlyItsPanel)
{
    bar->painted = QRegion();
    Panel(1)->SetText("Connected");
    ASSERT_TRUE(kvtest::PassPostedEvents());
    EXPECT_FALSE(bar->painted.isEmpty());
    // The repaint stays inside the second panel's rect, x 200 to 400.
    EXPECT_TRUE(QRegion(200, 0, 200, 20).contains(bar->painted.boundingRect()));
    bar->painted = QRegion();
    // Setting the same text again repaints nothing.
    Panel(1)->SetText("Connected");
    ASSERT_TRUE(kvtest::PassPostedEvents());
    EXPECT_TRUE(bar->painted.isEmpty());
}

TEST_F(StatusBarOnForm, AssigningPanelsReplacesThem)
{
    TKvStatusPanels other(nullptr);
    other.Add()->SetWidth(300);
    bar->SetPanels(other);
    ASSERT_EQ(bar->Panels().Count(), 1);
    // The single 300-wide panel is now the last one, so it reaches the bar's edge at 719.
    EXPECT_EQ(Panel(0)->PanelRect, Rect(0, 0, 719, 20));
    EXPECT_EQ(bar->NominalWidth(), 300);
}

} // namespace
