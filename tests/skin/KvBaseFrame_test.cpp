// The page base: its stored description, its caption and page bar, its title's buttons under the mouse (close
// frees the page once the loop turns, the other hides it), and a window laid out like the main window rendered
// with pages, panels, group boxes, the splitter and the page bar.
#include <QPointer>
#include <gtest/gtest.h>

#include "KvControlsTest.h"

#include "FrmBase2.h"
#include "KvBaseFrame.h"
#include "KvCommonFuncs.h"
#include "KvSplitter.h"

namespace {

constexpr TColor kClientColor = RGB(240, 248, 253);
constexpr TColor kFrameColor = RGB(100, 171, 202);
constexpr TColor kGroupColor = RGB(235, 245, 254);

// A window laid out like the main window: a panel on the left, the splitter, and a client area that holds the pages
// and, along its bottom, the page bar.
class Pages : public ::testing::Test {
protected:
    void SetUp() override
    {
        form = Create<TFormBase2>(nullptr);
        form->SetBounds(30, 30, 723, 541);
        outlook = new TKvPanel(form);
        outlook->SetBounds(0, 0, 121, 100);
        outlook->SetAlign(alLeft);
        outlook->SetParent(form->KvFormClient1);
        splitter = new TKvSplitter(form);
        splitter->SetLeft(200);
        splitter->SetMinSize(300);
        splitter->ClientMinSize = 120;
        splitter->SetParent(form->KvFormClient1);
        pagesArea = new KvFormClient(form);
        pagesArea->SetAlign(alClient);
        pagesArea->SetParent(form->KvFormClient1);
        bar = new TKvFrameBar(form);
        bar->SetParent(pagesArea);
        form->Show();
        (void)QTest::qWaitForWindowExposed(form->windowHandle(), kvtest::WaitLimitMs());
    }
    void TearDown() override { delete form; }

    // Opens a page as the page factory does.
    TKvFrame* Open(const QString& caption)
    {
        auto* page = new TKvFrame(pagesArea);
        page->SetParent(pagesArea);
        page->SetCaption(caption);
        page->SetFrameBar(bar);
        return page;
    }
    TKvFrameTitle* TitleOf(TKvFrame* page) const { return page->FrameClient->Title(); }
    void ClickButton(TKvFrame* page, bool close)
    {
        TKvFrameTitle* title = TitleOf(page);
        const TRect r = close ? title->CloseRect() : title->SecondRect();
        const TPoint at(r.Left + 5, r.Top + 5);
        kvtest::MouseMove(title, at);
        kvtest::MouseClick(title, at);
    }

    TFormBase2* form = nullptr;
    TKvPanel* outlook = nullptr;
    TKvSplitter* splitter = nullptr;
    KvFormClient* pagesArea = nullptr;
    TKvFrameBar* bar = nullptr;
};

TEST_F(Pages, APageIsBuiltAsStored)
{
    TKvFrame page(nullptr);
    EXPECT_EQ(page.Width(), 451);
    EXPECT_EQ(page.Height(), 304);
    EXPECT_EQ(page.Align(), alClient);
    TKvSkinFramePanel* fc = page.FrameClient;
    EXPECT_EQ(fc->Name(), "FrameClient");
    EXPECT_EQ(fc->Parent(), &page);
    EXPECT_EQ(fc->Align(), alClient);
    EXPECT_EQ(fc->BoundsRect(), Bounds(0, 0, 451, 304));
    EXPECT_TRUE(fc->ShowFrame());
    EXPECT_FALSE(fc->ShowTopFrame());
    EXPECT_EQ(fc->TitleFont().Color, clWhite);
    EXPECT_EQ(fc->TitleFont().Height, -12);
    EXPECT_EQ(fc->TitleFont().Name, "宋体");
    EXPECT_EQ(fc->TitleFont().Style, unsigned(fsBold));
    EXPECT_EQ(fc->TitleAlignMent(), taLeftJustify);
    EXPECT_EQ(fc->BtnStyle(), FB_All);
    EXPECT_TRUE(fc->CanMoveForm());
    EXPECT_EQ(fc->Title()->BoundsRect(), Bounds(2, 0, 447, 23));
    EXPECT_EQ(page.FrameBar(), nullptr);
}

TEST_F(Pages, TheCaptionIsTheTitlesTextAndThePagesOwn)
{
    TKvFrame* page = Open("人脉管理");
    EXPECT_EQ(page->FrameClient->Caption(), "人脉管理");
    EXPECT_EQ(page->Caption(), "人脉管理");
    EXPECT_EQ(bar->IndexOfCaption("人脉管理"), 0);
}

TEST_F(Pages, APageFillsTheClientAreaAboveTheBar)
{
    TKvFrame* page = Open("人脉管理");
    EXPECT_EQ(page->BoundsRect(), Rect(0, 0, pagesArea->Width(), pagesArea->Height() - 22));
}

TEST_F(Pages, SetFrameBarListsAndUnlists)
{
    TKvFrame* page = Open("a");
    EXPECT_EQ(page->FrameBar(), bar);
    page->SetFrameBar(bar);
    EXPECT_EQ(bar->GetFrameCount(), 1);
    page->SetFrameBar(nullptr);
    EXPECT_EQ(bar->GetFrameCount(), 0);
    EXPECT_EQ(page->FrameBar(), nullptr);
    // Unlisted by the bar itself, the page can be listed again.
    page->SetFrameBar(bar);
    bar->RemoveFrame(page);
    page->SetFrameBar(bar);
    EXPECT_EQ(bar->GetFrameCount(), 1);
}

TEST_F(Pages, TheCloseButtonFreesThePageAfterTheLoopTurns)
{
    TKvFrame* first = Open("人脉管理");
    QPointer<TKvFrame> page = Open("邮件管理");
    // Still whole when the handler returns into the title's mouse handling.
    bool wholeAfterHandler = false;
    const TFrameBtnClickEvent handler = page->FrameClient->OnBtnClick();
    page->FrameClient->SetOnBtnClick([&, handler](TObject* sender, bool closeClick) {
        handler(sender, closeClick);
        wholeAfterHandler = !page.isNull() && page->FrameClient->Title()->Visible();
    });
    ClickButton(page, true);
    EXPECT_TRUE(wholeAfterHandler);
    EXPECT_EQ(bar->GetFrameCount(), 1);
    EXPECT_EQ(bar->ActiveIndex(), 0);
    EXPECT_EQ(bar->GetFrame(0), first);
    ASSERT_TRUE(kvtest::WaitFor([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return page.isNull();
    }));
    kvtest::Pump(10);
}

TEST_F(Pages, TheOtherTitleButtonOnlyHidesThePage)
{
    TKvFrame* first = Open("人脉管理");
    TKvFrame* second = Open("邮件管理");
    ClickButton(second, false);
    EXPECT_FALSE(second->Visible());
    EXPECT_EQ(bar->GetFrameCount(), 2);
    EXPECT_EQ(bar->ActiveIndex(), 0);
    EXPECT_TRUE(first->Visible());
    // A click on its cell shows it again.
    const TRect cell = bar->CellOf(1);
    const TPoint at(cell.Left + 10, cell.Top + 5);
    kvtest::MouseMove(bar, at);
    kvtest::MouseClick(bar, at);
    EXPECT_TRUE(second->Visible());
    EXPECT_EQ(bar->ActiveIndex(), 1);
}

TEST_F(Pages, APageWithoutABarHidesItself)
{
    auto* page = new TKvFrame(pagesArea);
    page->SetParent(pagesArea);
    ClickButton(page, false);
    EXPECT_FALSE(page->Visible());
}

TEST_F(Pages, DraggingAPagesTitleMovesTheWindow)
{
    TKvFrame* page = Open("人脉管理");
    TKvFrameTitle* title = TitleOf(page);
    kvtest::MousePress(title, TPoint(100, 10));
    kvtest::MouseMove(title, TPoint(130, 30));
    kvtest::MouseRelease(title, TPoint(100, 10));
    EXPECT_EQ(form->BoundsRect(), Bounds(60, 50, 723, 541));
}

TEST_F(Pages, TheSplitterSizesTheLeftPanelWithinItsLimits)
{
    splitter->ResizeStyle = Kv_rsUpdate;
    QWindow* window = kvtest::WindowOf(splitter);
    const QPoint from = kvtest::InWindow(splitter, TPoint(2, 100));
    QTest::mousePress(window, Qt::LeftButton, {}, from);
    QTest::mouseMove(window, from + QPoint(400, 0));
    QTest::mouseRelease(window, Qt::LeftButton, {}, from + QPoint(400, 0));
    // 719 wide: 300 stay for the pages.
    EXPECT_EQ(outlook->Width(), 414);
    EXPECT_EQ(pagesArea->Width(), 300);
}

// ---- the window rendered

TEST_F(Pages, RendersPagesPanelsGroupBoxesSplitterAndBarFromTheSkin)
{
    TKvFrame* contacts = Open("人脉管理");
    auto* group = new TKvSkinGroupBox(contacts);
    group->SetBounds(10, 30, 220, 150);
    group->SetCaption("联系人");
    group->SetParent(contacts->FrameClient);
    auto* etched = new TKvSkinGroupBox(contacts);
    etched->SetBounds(240, 30, 200, 150);
    etched->SetShowTitle(false);
    etched->SetCaption("&Notes");
    etched->SetParent(contacts->FrameClient);
    auto* inner = new TKvPanel(contacts);
    inner->SetBounds(10, 40, 100, 60);
    inner->SetParent(group);
    auto* plain = new TKvSkinPanel(contacts);
    plain->SetBounds(10, 200, 200, 80);
    plain->SetShowFrame(true);
    plain->SetShowTopFrame(true);
    plain->SetParent(contacts->FrameClient);
    Open("邮件管理");
    TKvFrame* active = Open("飞信");
    bar->SetActiveIndex(0);
    kvtest::MouseMove(TitleOf(contacts), TPoint(TitleOf(contacts)->CloseRect().Left + 5, 5));
    kvtest::Pump(30);
    const QImage shot = kvtest::RenderToPng(form, "mainwindow-pages");
    const auto px = [&](const TControl* c, int x, int y) {
        return ColorFromRgb(shot.pixel(c->mapTo(form, QPoint(x, y))));
    };

    // The page title's close cell, hot, where "SystemButton" is opaque.
    const TKvControlSkinManager* buttons = SkinManagers->FindSkinManager("SystemButton");
    const TRect close = TitleOf(contacts)->CloseRect();
    int opaque = 0;
    for (int y = 0; y < 18; ++y)
        for (int x = 0; x < close.Width(); ++x)
            if (buttons->Png().Alpha(77 + x, 18 + y) == 255) {
                ASSERT_EQ(px(TitleOf(contacts), close.Left + x, y), buttons->GetPixel(77 + x, 18 + y)) << x << "," << y;
                ++opaque;
            }
    EXPECT_GT(opaque, 0);

    // The active cell of the page bar: the left slice's opaque pixels from "ToolBtn" rows 0..39.
    const TKvControlSkinManager* tool = SkinManagers->FindSkinManager("ToolBtn");
    const TRect cell = bar->CellOf(0);
    for (int dy = 0; dy < cell.Height(); ++dy) {
        const int sy = (2 * dy + 1) * 39 / (2 * cell.Height());
        for (int dx = 0; dx < 4; ++dx) // left of the caption
            if (tool->Png().Alpha(39 + dx, sy) == 255) {
                EXPECT_EQ(px(bar, cell.Left + dx, cell.Top + dy), tool->GetPixel(39 + dx, sy)) << dx << "," << dy;
            }
    }
    EXPECT_NE(px(bar, bar->CellOf(2).Left + 3, 10), px(bar, cell.Left + 3, 10)) << "only the active cell";
    (void)active;

    // Panels: client colour with frame and corners in the frame colour.
    EXPECT_EQ(px(outlook, 60, 200), kClientColor);
    EXPECT_EQ(px(outlook, 0, 200), kFrameColor);
    EXPECT_EQ(px(outlook, 1, 1), kFrameColor);
    EXPECT_EQ(px(inner, 50, 30), kClientColor);
    EXPECT_EQ(px(inner, 98, 58), kFrameColor);
    // Group boxes: their background and frame.
    EXPECT_EQ(px(group, 180, 120), kGroupColor);
    EXPECT_EQ(px(group, 0, 100), kFrameColor);
    EXPECT_EQ(px(etched, 100, 100), kGroupColor);
    EXPECT_EQ(px(etched, 0, 100), kFrameColor);

    // The splitter's three lines and its fill.
    const TKvControlSkinManager* menu = SkinManagers->FindSkinManager("Menu");
    const TColor base = menu->GetPixel(0, menu->GetHeight() - 2);
    EXPECT_EQ(px(splitter, 0, 250), ChangeBrightness(base, -5));
    EXPECT_EQ(px(splitter, 1, 250), menu->GetPixel(0, menu->GetHeight() - 1));
    EXPECT_EQ(px(splitter, 2, 250), ChangeBrightness(base, 70));
    EXPECT_EQ(px(splitter, 4, 250), ChangeBrightness(base, -5));
}

} // namespace
