// The outlook bar: where its titles stand, what a title click does and in which order, loading a bar built in code,
// removing pages, title heights and the skin cells a title is drawn from.
#include <gtest/gtest.h>

#include <QPainter>

#include "KvControlsTest.h"
#include "KvListsTest.h"
#include "KvTestWaits.h"

#include "KvLessScrollBar.h"
#include "KvOutLookBar.h"
#include "KvSpeedButton.h"
#include "MMSystem.h"

namespace {

// Keeps the sounds played, in the same log as the events.
class SoundRecorder : public TSoundSink {
public:
    // Writes "sound <name>" into the vector the fixture logs its events to, so a test sees
    // OnChanged, the sound and OnTitleClick in the order they happened.
    explicit SoundRecorder(std::vector<std::string>* log) : log_(log) {}
    void PlayWave(const QString& name, const QString&) override { log_->push_back("sound " + name.toStdString()); }

private:
    std::vector<std::string>* log_;
};

class OutLookBar : public ::testing::Test {
protected:
    // The recorder is installed as the sound sink before the bar exists. The bar is 121 x 400, and
    // OnChanged logs "changed N" with the active index at that moment.
    void SetUp() override
    {
        SetSoundSink(&recorder);
        form = kvtest::MakeForm(Bounds(40, 40, 400, 500));
        bar = new TKvOutLookBar(form.get());
        bar->SetBounds(0, 0, 121, 400);
        bar->SetParent(form.get());
        bar->OnChanged = [this](TObject* sender) {
            EXPECT_EQ(sender, bar);
            log.push_back("changed " + std::to_string(bar->ActivePageIndex()));
        };
    }
    // The form, and with it the bar and its pages, is freed before the sink is cleared, so the
    // global sink points at no recorder once the fixture ends.
    void TearDown() override
    {
        form.reset();
        SetSoundSink(nullptr);
    }

    // The page is owned by the form. Its OnTitleClick logs the page's index at click time, and
    // joining the bar comes last, after both handlers are set. Outside loading a joining page
    // opens at once.
    TKvOutLookPage* AddPage(const QString& name, const QString& caption)
    {
        auto* page = new TKvOutLookPage(form.get());
        page->SetName(name);
        page->SetCaption(caption);
        page->OnTitleClick = [this](TObject* sender) {
            log.push_back("title " + std::to_string(static_cast<TKvOutLookPage*>(sender)->PageIndex()));
        };
        page->SetOutLookBar(bar);
        return page;
    }
    // Names run OutLookPage1, OutLookPage2 and so on; the load cases match against these names.
    void AddPages(int count)
    {
        for (int i = 0; i < count; ++i)
            AddPage(QStringLiteral("OutLookPage%1").arg(i + 1), QStringLiteral("页面%1").arg(i + 1));
    }
    int TitleTop(int index) const { return bar->Pages(index)->Title()->Top(); }
    // The centre of the title in the bar's coordinates, which the mouse helpers are given together
    // with the bar.
    TPoint TitleCentre(int index) const
    {
        const TKvOutLookPageTitle* title = bar->Pages(index)->Title();
        return TPoint(title->Left() + title->Width() / 2, title->Top() + title->Height() / 2);
    }
    void Show()
    {
        form->Show();
        (void)QTest::qWaitForWindowExposed(form->windowHandle(), kvtest::WaitLimitMs());
    }

    // log is declared before recorder, so the pointer recorder keeps is to an already constructed
    // vector.
    std::vector<std::string> log;
    SoundRecorder recorder{&log};
    std::unique_ptr<TForm> form;
    TKvOutLookBar* bar = nullptr;
};

TEST_F(OutLookBar, StartsAsDesigned)
{
    TKvOutLookBar fresh(nullptr);
    EXPECT_EQ(fresh.Width(), 200);
    EXPECT_EQ(fresh.Height(), 200);
    EXPECT_EQ(fresh.Color(), 15263976);
    EXPECT_EQ(fresh.PageTitleHeight(), 22);
    EXPECT_FALSE(fresh.FrameVisible());
    EXPECT_EQ(fresh.ActivePageIndex(), -1);
    EXPECT_FALSE(fresh.ControlStyle() & csAcceptsControls);
    ASSERT_NE(fresh.SkinManager(), nullptr);
    EXPECT_EQ(fresh.SkinManager()->GetName(), "OutLookbar");
    EXPECT_EQ(fresh.SkinManager()->GetWidth(), 57);
    EXPECT_EQ(fresh.SkinManager()->GetHeight(), 44);
}

TEST_F(OutLookBar, TitlesUpToTheOpenPageStandAtTheTopTheRestAtTheBottom)
{
    // With a title height of 22 and h = 400, titles 0 to 2 stand at 0, 22 and 44. Page 2 runs from
    // 66 down to 355 (h - 45). Titles 3 and 4 follow at 355 and 377, and the last ends at 399.
    AddPages(5);
    bar->SetActivePageIndex(2);
    const int h = bar->Height();
    EXPECT_EQ(TitleTop(0), 0);
    EXPECT_EQ(TitleTop(1), 22);
    EXPECT_EQ(TitleTop(2), 44);
    EXPECT_EQ(TitleTop(3), h - 45) << "the client area ends one pixel up";
    EXPECT_EQ(TitleTop(4), h - 23);
    EXPECT_EQ(bar->Pages(2)->BoundsRect(), Rect(0, 66, 121, h - 45));
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(bar->Pages(i)->Title()->Tag, i);
        EXPECT_EQ(bar->Pages(i)->Visible(), i == 2) << "only the open page shows";
    }
    // Opening page 4 brings titles 3 and 4 up to 66 and 88. Opening page 0 sends titles 1 to 4
    // down from h - 89 = 400 - 1 - 4 * 22.
    bar->SetActivePageIndex(4);
    EXPECT_EQ(TitleTop(3), 66);
    EXPECT_EQ(TitleTop(4), 88);
    bar->SetActivePageIndex(0);
    EXPECT_EQ(TitleTop(0), 0);
    EXPECT_EQ(TitleTop(1), h - 89);
    EXPECT_EQ(TitleTop(4), h - 23);
}

TEST_F(OutLookBar, APageAddedAtRunTimeOpensAtOnce)
{
    // Each page added outside loading opens at once, so two pages give two OnChanged calls.
    AddPages(2);
    EXPECT_EQ(bar->ActivePageIndex(), 1);
    EXPECT_EQ(log, (std::vector<std::string>{"changed 0", "changed 1"}));
}

TEST_F(OutLookBar, AClosedTitleOpensItsPageFiresOnChangedPlaysTheSoundThenOnTitleClick)
{
    // Hovering first lets the title see the mouse before the click. The click then logs the
    // switch, the sound "floader" and the title click, in that order.
    AddPages(3);
    bar->SetActivePageIndex(0);
    Show();
    log.clear();
    kvtest::Hover(bar, TitleCentre(2));
    kvtest::MouseClick(bar, TitleCentre(2));
    EXPECT_EQ(bar->ActivePageIndex(), 2);
    EXPECT_EQ(log, (std::vector<std::string>{"changed 2", "sound floader", "title 2"}));
}

// After AddPages(3), page 2 is already open: its title click fires OnTitleClick alone, with no
// switch and no sound.
TEST_F(OutLookBar, TheOpenTitleFiresOnlyOnTitleClick)
{
    AddPages(3);
    Show();
    log.clear();
    kvtest::MouseClick(bar, TitleCentre(2));
    EXPECT_EQ(log, std::vector<std::string>{"title 2"});
}

TEST_F(OutLookBar, SwitchingInCodeIsSilent)
{
    AddPages(3);
    log.clear();
    // Only the first call changes the page. nullptr, 5 and -1 are all ignored, page 0 stays open,
    // and no sound plays for a switch made in code.
    bar->SetActivePage(bar->Pages(0));
    bar->SetActivePage(nullptr);
    bar->SetActivePageIndex(5);
    bar->SetActivePageIndex(-1);
    EXPECT_EQ(log, std::vector<std::string>{"changed 0"});
    EXPECT_EQ(bar->ActivePageIndex(), 0);
}

struct LoadCase {
    const char* name;
    const char* activePageName;
    int expectedPage;
};

class OutLookLoad : public OutLookBar, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(OutLookLoad, EndLoadOpensTheNamedPageElseTheLast)
{
    // Setting the name starts loading. With three pages and none open, the titles stand at 400 - 1
    // - 66 = 333, 355 and 377.
    bar->SetActivePageName(QString::fromUtf8(GetParam().activePageName));
    EXPECT_TRUE(bar->Loading());
    AddPages(3);
    EXPECT_EQ(bar->ActivePageIndex(), -1) << "pages that join while loading stay closed";
    EXPECT_TRUE(log.empty());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(TitleTop(i), bar->Height() - 1 - 22 * (3 - i)) << "with no page open every title is at the bottom";
    // EndLoad opens the page whose name matches regardless of case. An empty name or one that no
    // page has opens the last page, 2.
    bar->EndLoad();
    EXPECT_FALSE(bar->Loading());
    EXPECT_EQ(bar->ActivePageIndex(), GetParam().expectedPage);
    EXPECT_EQ(bar->ActivePageName(), bar->Pages(GetParam().expectedPage)->Name());
}

INSTANTIATE_TEST_SUITE_P(OutLookBar, OutLookLoad,
                         ::testing::Values(LoadCase{"NameIgnoringCase", "outlookpage1", 0},
                                           LoadCase{"ExactName", "OutLookPage2", 1},
                                           LoadCase{"EmptyName", "", 2}, LoadCase{"NoSuchPage", "客户关系", 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(OutLookBar, AFormsLoadedClosesABracketLeftOpen)
{
    // Loaded ends the bracket BeginLoad opened and opens the last page, 1. Called with no bracket
    // open, it keeps page 0.
    bar->BeginLoad();
    AddPages(2);
    bar->Loaded();
    EXPECT_EQ(bar->ActivePageIndex(), 1);
    EXPECT_FALSE(bar->Loading());
    bar->SetActivePageIndex(0);
    bar->Loaded();
    EXPECT_EQ(bar->ActivePageIndex(), 0) << "outside a bracket Loaded changes nothing";
}

TEST_F(OutLookBar, RemovingTheOpenPageOpensTheFirstAndTheOnlyPageLeavesNone)
{
    // Freeing the open page 2 opens page 0 and sends title 1 to the bottom at h - 23. Detaching
    // page 1 and then freeing page 0 leaves no page and index -1.
    AddPages(3);
    delete bar->Pages(2);
    EXPECT_EQ(bar->PageCount(), 2);
    EXPECT_EQ(bar->ActivePageIndex(), 0);
    EXPECT_EQ(TitleTop(0), 0);
    EXPECT_EQ(TitleTop(1), bar->Height() - 23);
    bar->Pages(1)->SetOutLookBar(nullptr);
    delete bar->Pages(0);
    EXPECT_EQ(bar->PageCount(), 0);
    EXPECT_EQ(bar->ActivePage(), nullptr);
    EXPECT_EQ(bar->ActivePageIndex(), -1);
}

TEST_F(OutLookBar, RemovingTheFirstPageRenumbersAndReseatsTheNewFirst)
{
    // Page indexes and title tags shift down by one. The new first page stays open from 22 to h -
    // 23, above the one title left at the bottom.
    AddPages(3);
    bar->SetActivePageIndex(1);
    TKvOutLookPage* second = bar->Pages(1);
    delete bar->Pages(0);
    EXPECT_EQ(bar->Pages(0), second);
    EXPECT_EQ(second->Title()->Tag, 0);
    EXPECT_EQ(bar->Pages(1)->Title()->Tag, 1);
    EXPECT_EQ(TitleTop(0), 0);
    EXPECT_EQ(second->BoundsRect(), Rect(0, 22, 121, bar->Height() - 23));
}

TEST_F(OutLookBar, TitleHeightSetsEveryTitleAndThePagesLeastHeights)
{
    // Setting the current 22 again writes no MinHeight. Setting 30 gives page 0 a MinHeight of 30
    // and page 1 one of 50, and moves title 1 to 30. Only pages already in the bar get these
    // heights.
    AddPages(2);
    bar->SetPageTitleHeight(22);
    EXPECT_EQ(bar->Pages(0)->Constraints().MinHeight, 0) << "an unchanged height sets nothing";
    bar->SetPageTitleHeight(30);
    EXPECT_EQ(bar->Pages(1)->Constraints().MinHeight, 50);
    EXPECT_EQ(bar->Pages(0)->Constraints().MinHeight, 30);
    EXPECT_EQ(bar->Pages(0)->Title()->Height(), 30);
    EXPECT_EQ(TitleTop(1), 30);
    EXPECT_EQ(AddPage("late", "后来")->Constraints().MinHeight, 0) << "a page that joins later gets none";
}

TEST_F(OutLookBar, TheTitleFollowsTheMouseAndTellsTheOwnerDrawnOverIt)
{
    // Keeps each OndrawPageTitle call. Title 0's last drawing is (4, 0, 117, 22), 4 pixels in from
    // each side of the 121-wide bar, with the mouse in and the left button down.
    AddPages(2);
    struct Drawn {
        int page;
        TRect rect;
        bool in;
        bool down;
    };
    std::vector<Drawn> drawn;
    bar->OndrawPageTitle = [&drawn](TKvOutLookPage* page, TCanvas* canvas, TRect rect, bool in, bool down) {
        EXPECT_NE(canvas, nullptr);
        drawn.push_back({page->PageIndex(), rect, in, down});
    };
    Show();
    TKvOutLookPageTitle* title = bar->Pages(0)->Title();
    kvtest::Hover(bar, TitleCentre(0));
    EXPECT_TRUE(title->MouseIn());
    kvtest::MousePress(bar, TitleCentre(0));
    EXPECT_TRUE(title->MousePressed());
    ASSERT_TRUE(kvtest::PassPostedEvents());
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(drawn.back().page, 0);
    EXPECT_EQ(drawn.back().rect, Rect(4, 0, 117, 22));
    EXPECT_TRUE(drawn.back().in);
    EXPECT_TRUE(drawn.back().down);
    kvtest::MouseRelease(bar, TitleCentre(0));
    EXPECT_FALSE(title->MousePressed());
    kvtest::MouseMove(bar, TPoint(60, 200));
    EXPECT_FALSE(title->MouseIn());
    // A right press on title 1 does not mark it pressed; only the left button does.
    kvtest::MousePress(bar, TitleCentre(1), Qt::RightButton);
    EXPECT_FALSE(bar->Pages(1)->Title()->MousePressed()) << "only the left button presses a title";
    kvtest::MouseRelease(bar, TitleCentre(1), Qt::RightButton);
}

TEST_F(OutLookBar, TitleCellsForEachLook)
{
    // Passing true as the first argument alone picks the hot cell, 42. Passing true as the second
    // argument alone keeps the plain middle cell, 3, and both together give left 19 and right 23.
    // These match the art columns the rendering test samples.
    EXPECT_EQ(OutLookTitleCells(false, false).left, 0);
    EXPECT_EQ(OutLookTitleCells(false, true).middle, 3) << "the button alone is not a look";
    EXPECT_EQ(OutLookTitleCells(true, true).left, 19);
    EXPECT_EQ(OutLookTitleCells(true, true).right, 23);
    EXPECT_EQ(OutLookTitleCells(true, false).middle, 42);
    EXPECT_EQ(OutLookTitleCells(true, false).right, 42);
}

// Expected colour of a title pixel: the image's pixel laid over the bar's colour with its alpha.
QRgb Over(const QImage& image, int x, int y, TColor background)
{
    // QPainter's default SourceOver blends the art pixel onto the filled background, so the
    // expected value carries the art's alpha the way the bar's painting does.
    QImage out(1, 1, QImage::Format_RGB32);
    out.fill(ToQColor(background));
    QPainter p(&out);
    p.drawImage(0, 0, image, x, y, 1, 1);
    p.end();
    return out.pixel(0, 0);
}

void ExpectNear(QRgb actual, QRgb expected, const std::string& what)
{
    // Allows 1 per channel, for rounding when the alpha is blended.
    EXPECT_LE(std::abs(qRed(actual) - qRed(expected)), 1) << what;
    EXPECT_LE(std::abs(qGreen(actual) - qGreen(expected)), 1) << what;
    EXPECT_LE(std::abs(qBlue(actual) - qBlue(expected)), 1) << what;
}

TEST_F(OutLookBar, TitlesAreCutFromTheClosedAndOpenBandsAndTheHotCell)
{
    // Page 1 is open and the mouse is over title 2, so the titles show the closed, open and hot
    // looks. Pump lets the hover be handled before the render.
    AddPages(3);
    bar->SetActivePageIndex(1);
    Show();
    kvtest::Hover(bar, TitleCentre(2));
    kvtest::Pump(20);
    ASSERT_TRUE(bar->Pages(2)->Title()->MouseIn());
    const QImage shot = kvtest::RenderToPng(bar, "outlookbar-titles");
    // In the art the closed band takes rows 0 to 21 and the open band starts at row 22, as the
    // Over calls below read them.
    const QImage& art = bar->SkinManager()->Png().Image();
    const TColor back = bar->Color();
    // The stretched middle column, away from the caption: x 7, rows 1 and 20 of each title.
    for (int row : {1, 20}) {
        ExpectNear(shot.pixel(7, TitleTop(0) + row), Over(art, 3, row, back), "closed, normal");
        ExpectNear(shot.pixel(7, TitleTop(1) + row), Over(art, 3, 22 + row, back), "open, normal");
        ExpectNear(shot.pixel(7, TitleTop(2) + row), Over(art, 42, row, back), "closed, hot");
        // Right end: source column 4 + 15 - 1 = 18 lands on x = W - 2.
        ExpectNear(shot.pixel(119, TitleTop(0) + row), Over(art, 18, row, back), "closed right end");
    }
    // Columns 0 and 120 lie outside the title's cells and keep the bar's own colour.
    EXPECT_EQ(ColorFromRgb(shot.pixel(0, TitleTop(0) + 10)), back) << "column 0 is the bar's";
    EXPECT_EQ(ColorFromRgb(shot.pixel(120, TitleTop(0) + 10)), back) << "column W - 1 is the bar's";
}

// A control that takes the focus with the tab key.
class Focusable : public TCustomControl {
public:
    explicit Focusable(TComponent* owner) : TCustomControl(owner)
    {
        SetTabStop(true);
        SetBounds(10, 10, 60, 20);
    }
};

TEST_F(OutLookBar, TheFocusFollowsTheOpenPage)
{
    // Opening page 1 takes the focus from the control on page 0 to the control on page 1.
    AddPages(2);
    auto* first = new Focusable(form.get());
    first->SetParent(bar->Pages(0));
    auto* second = new Focusable(form.get());
    second->SetParent(bar->Pages(1));
    bar->SetActivePageIndex(0);
    form->Show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get(), kvtest::WaitLimitMs()));
    first->SetFocus();
    ASSERT_TRUE(first->Focused());
    bar->SetActivePageIndex(1);
    EXPECT_TRUE(second->Focused()) << "the first control of the new page";
}

TEST_F(OutLookBar, WithItsFrameTheBarPaintsTheSkinFrameAroundTheClientColour)
{
    // With the frame on, column 0 and row 399 take the frame colour and the inside takes the
    // client colour. Title 0 is inset by 1 on each side, at (1, 1, 120, 23).
    bar->SetFrameVisible(true);
    AddPages(1);
    Show();
    kvtest::Pump(10);
    const QImage shot = kvtest::RenderToPng(bar, "outlookbar-frame");
    EXPECT_EQ(ColorFromRgb(shot.pixel(0, 200)), SkinManagers->GetFrameColor());
    EXPECT_EQ(ColorFromRgb(shot.pixel(60, 399)), SkinManagers->GetFrameColor());
    EXPECT_EQ(ColorFromRgb(shot.pixel(60, 398)), SkinManagers->GetClientColor()) << "below the page, the bar's fill";
    EXPECT_EQ(ColorFromRgb(shot.pixel(60, 200)), SkinManagers->GetClientColor()) << "the page";
    EXPECT_EQ(bar->Pages(0)->Title()->BoundsRect(), Rect(1, 1, 120, 23));
}

TEST_F(OutLookBar, ACaptionChangeRepaintsTheTitle)
{
    // PaintPending waits out the first painting before the count is reset, so only the repaint the
    // new caption asks for is counted: exactly one.
    AddPages(1);
    int drawn = 0;
    bar->OndrawPageTitle = [&drawn](TKvOutLookPage*, TCanvas*, TRect, bool, bool) { ++drawn; };
    Show();
    ASSERT_TRUE(kvtest::PaintPending(form.get()));
    drawn = 0;
    bar->Pages(0)->SetCaption("新标题");
    ASSERT_TRUE(kvtest::PassPostedEvents());
    EXPECT_EQ(drawn, 1);
}

TEST_F(OutLookBar, FreeingTheBarFreesItsPagesWithoutSwitching)
{
    // The QPointer goes null when the page is freed along with the bar, and no OnChanged is logged
    // while the bar goes.
    AddPages(3);
    QPointer<TKvOutLookPage> page = bar->Pages(0);
    log.clear();
    delete bar;
    EXPECT_FALSE(page);
    EXPECT_TRUE(log.empty());
}

// A page stacked with the main window's six buttons, 97 x 54 from y = 16, anchored left, top and right.
class OutLookScroll : public OutLookBar {
protected:
    // Six buttons on page 0 with a pitch of 62: the last one ends at 16 + 5 * 62 + 54 = 380, and
    // three titles take 66 pixels of the bar.
    void SetUp() override
    {
        OutLookBar::SetUp();
        AddPages(3);
        page = bar->Pages(0);
        for (int row = 0; row < 6; ++row) {
            auto* button = new TKvSpeedButton(form.get());
            button->SetBounds(12, 16 + row * 62, 97, 54);
            button->SetAnchors(akLeft | akTop | akRight);
            button->SetCaption(QStringLiteral("按钮%1").arg(row + 1));
            button->SetParent(page);
            buttons.push_back(button);
        }
        bar->SetActivePageIndex(0);
    }
    // The bar as tall as the page needs, or shorter.
    void SetPageHeight(int height) { bar->SetHeight(height + 3 * 22 + 1); }

    TKvOutLookPage* page = nullptr;
    std::vector<TKvSpeedButton*> buttons;
};

TEST_F(OutLookScroll, APageTallEnoughShowsNoBarAndKeepsItsButtonsWidth)
{
    // A page of 380 + 8 = 388 holds every button, so there is no scroll bar, the client width is
    // the full 121 and the buttons keep their width of 97.
    SetPageHeight(16 + 5 * 62 + 54 + 8);
    EXPECT_FALSE(page->ScrollBar()->Visible());
    EXPECT_EQ(page->ClientWidth(), 121);
    EXPECT_EQ(buttons[0]->BoundsRect(), Bounds(12, 16, 97, 54));
}

TEST_F(OutLookScroll, AShortPageShowsTheBarBesideNarrowedButtonsAndTheWheelReachesTheLast)
{
    // At 230 the bar is 16 wide at x 105 and the client width drops to 105. The right-anchored
    // buttons keep their 12-pixel margin and end at 93, and the last one, ending at 380, is cut
    // off.
    SetPageHeight(230);
    Show();
    ASSERT_EQ(page->Height(), 230);
    TKvLessScrollBar* scroll = page->ScrollBar();
    ASSERT_TRUE(scroll->Visible());
    EXPECT_EQ(scroll->BoundsRect(), Bounds(105, 0, 16, 230)) << "in the strip the client area gave way to";
    EXPECT_EQ(page->ClientWidth(), 105);
    for (TKvSpeedButton* button : buttons)
        EXPECT_EQ(button->BoundsRect().Right, 105 - 12) << "the anchored buttons narrow";
    EXPECT_GT(buttons[5]->BoundsRect().Bottom, 230);
    // Wheel turns over a button scroll the page, a step at a time, until the last button shows whole.
    int turns = 0;
    // The 20-turn limit stops the loop if scrolling stalls. It ends when the last button's bottom
    // is 230 - kScrollMargin, which gives an offset of 380 + kScrollMargin - 230.
    while (buttons[5]->BoundsRect().Bottom > 230 && turns < 20) {
        kvtest::Wheel(page, TPoint(50, 100), -120);
        ++turns;
    }
    EXPECT_EQ(buttons[5]->BoundsRect().Bottom, 230 - TKvOutLookPage::kScrollMargin);
    EXPECT_EQ(page->ScrollOffset(), 16 + 5 * 62 + 54 + TKvOutLookPage::kScrollMargin - 230);
    EXPECT_EQ(buttons[0]->Top(), 16 - page->ScrollOffset());
    kvtest::Wheel(page, TPoint(50, 100), -120);
    EXPECT_EQ(buttons[5]->BoundsRect().Bottom, 230 - TKvOutLookPage::kScrollMargin) << "no further";
    kvtest::RenderToPng(form.get(), "outlook-scrolled");
    // Scrolling back by more steps than were taken stops at offset 0, and the buttons return to
    // their places.
    page->ScrollSteps(-100);
    EXPECT_EQ(page->ScrollOffset(), 0);
    EXPECT_EQ(buttons[0]->Top(), 16);
}

TEST_F(OutLookScroll, GrowingTallEnoughTakesTheBarAwayAndPutsTheButtonsBack)
{
    // Three positive steps scroll the page down. Growing the page to 400 removes the bar and puts
    // the offset back at 0.
    SetPageHeight(230);
    page->ScrollSteps(3);
    ASSERT_GT(page->ScrollOffset(), 0);
    SetPageHeight(400);
    EXPECT_FALSE(page->ScrollBar()->Visible());
    EXPECT_EQ(page->ScrollOffset(), 0);
    EXPECT_EQ(buttons[0]->BoundsRect(), Bounds(12, 16, 97, 54));
    EXPECT_EQ(buttons[5]->BoundsRect(), Bounds(12, 16 + 5 * 62, 97, 54));
}

TEST_F(OutLookScroll, AClosedPageDecidesItsBarWhenItOpens)
{
    // Page 0 is closed while the bar shrinks. When it opens again it takes the height of 230 and
    // shows its scroll bar.
    bar->SetActivePageIndex(1);
    SetPageHeight(230);
    bar->SetActivePageIndex(0);
    EXPECT_TRUE(page->ScrollBar()->Visible());
    EXPECT_EQ(page->Height(), 230);
}

TEST_F(OutLookBar, APlayWithoutTheSoundPlaysNothing)
{
    // A name the play does not find reaches no sink, so only "floader" is logged.
    PlayWavResource("nosuchsound");
    PlayWavResource("floader");
    EXPECT_EQ(log, std::vector<std::string>{"sound floader"});
}

} // namespace
