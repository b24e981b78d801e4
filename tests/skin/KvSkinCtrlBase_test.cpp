// The control bases: clients of their skin image, the skin-change broadcast, the frame strips; the pop-up base that
// closes on a press outside it and stays open for pop-ups of its own kind.
#include <QPaintEvent>
#include <gtest/gtest.h>

#include "KvControlsTest.h"
#include "KvTestWaits.h"

#include "KvSkinCtrlBase.h"

namespace {

std::unique_ptr<TForm> MakeForm() { return kvtest::MakeForm(Bounds(50, 50, 400, 300)); }

// A windowless control that only counts its paints, to show when a broadcast reaches it through a
// repaint.
class SkinnedGraphic : public TKvGraphicControl {
public:
    SkinnedGraphic(TComponent* owner, const QString& element) : TKvGraphicControl(owner) { RequestSkin(element); }
    int paints = 0;

protected:
    void Paint() override { ++paints; }
};

// A windowed skinned control that records what it repaints.
class SkinnedWindow : public TKvCustomcontrol {
public:
    SkinnedWindow(TComponent* owner, const QString& element) : TKvCustomcontrol(owner) { RequestSkin(element); }
    int skinChanges = 0;
    QRegion painted;

protected:
    // Counts each notice and still runs the base handler, so the control's own reaction stays in
    // place.
    void SkinChanged() override
    {
        ++skinChanges;
        TKvCustomcontrol::SkinChanged();
    }
    // Adds up the regions Qt asks it to repaint; PaintedBy clears this before each action.
    void paintEvent(QPaintEvent* e) override
    {
        painted += e->region();
        TKvCustomcontrol::paintEvent(e);
    }
};

// Two controls asking for the same element share one image manager, and each is listed in it
// exactly once. Destroying a control removes it from the list and leaves the other listed.
TEST(ControlBases, SkinnedControlsAreClientsOfTheirImageUntilTheyGo)
{
    auto form = MakeForm();
    auto* a = new SkinnedGraphic(form.get(), "SkinForm");
    auto* b = new SkinnedWindow(form.get(), "SkinForm");
    TKvControlSkinManager* image = a->SkinManager();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(b->SkinManager(), image);
    const auto listed = [image](TKvSkinClient* c) {
        return std::count(image->Clients().begin(), image->Clients().end(), c);
    };
    EXPECT_EQ(listed(a), 1);
    EXPECT_EQ(listed(b), 1);
    // The address is kept only to count it in the list after the delete; it is never dereferenced.
    TKvSkinClient* gone = a;
    delete a;
    EXPECT_EQ(listed(gone), 0);
    EXPECT_EQ(listed(b), 1);
    delete b;
    EXPECT_EQ(listed(b), 0);
}

// An unknown element leaves the manager null, and destroying such a control must still work.
TEST(ControlBases, AMissingElementLeavesNoImageAndDestroyingIsFine)
{
    auto* c = new SkinnedGraphic(nullptr, "NoSuchElement");
    EXPECT_EQ(c->SkinManager(), nullptr);
    delete c;
}

TEST(ControlBases, WindowlessSkinnedControlsAreOpaque)
{
    SkinnedGraphic c(nullptr, "SkinForm");
    EXPECT_TRUE(c.ControlStyle() & csOpaque);
}

// ImageChanged calls SkinChanged on the visible windowed client before returning, and not on the
// hidden one. The windowless client is only repainted later through the event loop, so the test
// waits for its paint count to rise.
TEST(ControlBases, ASkinChangeReachesAVisibleWindowedClientBeforeTheBroadcastReturns)
{
    auto form = MakeForm();
    auto* shown = new SkinnedWindow(form.get(), "SkinForm");
    shown->SetBounds(0, 0, 100, 100);
    shown->SetParent(form.get());
    auto* hidden = new SkinnedWindow(form.get(), "SkinForm");
    hidden->SetParent(form.get());
    hidden->Hide();
    auto* windowless = new SkinnedGraphic(form.get(), "SkinForm");
    windowless->SetBounds(120, 0, 50, 50);
    windowless->SetParent(form.get());
    form->Show();
    ASSERT_TRUE(kvtest::PaintPending(form.get()));
    const int paintsBefore = windowless->paints;
    shown->SkinManager()->ImageChanged();
    EXPECT_EQ(shown->skinChanges, 1);
    EXPECT_EQ(hidden->skinChanges, 0);
    ASSERT_TRUE(kvtest::WaitFor([&] { return windowless->paints > paintsBefore; }));
}

// A windowed client whose window handle was never allocated gets no SkinChanged call.
TEST(ControlBases, AWindowedClientWithoutItsWindowIsSkipped)
{
    SkinnedWindow alone(nullptr, "SkinForm");
    EXPECT_FALSE(alone.HandleAllocated());
    alone.SkinManager()->ImageChanged();
    EXPECT_EQ(alone.skinChanges, 0);
}

// Repaints a shown control after an action and gives back the region Qt painted.
QRegion PaintedBy(SkinnedWindow* c, const std::function<void()>& action)
{
    // Clears the recorded region, runs the action, and lets the posted events, repaints included,
    // be processed before returning what was painted.
    EXPECT_TRUE(kvtest::PaintPending(c->window()));
    c->painted = QRegion();
    action();
    EXPECT_TRUE(kvtest::PassPostedEvents());
    return c->painted;
}

TEST(ControlBases, InvalidateFrameRepaintsTheFourStrips)
{
    auto form = MakeForm();
    auto* c = new SkinnedWindow(form.get(), "SkinForm");
    c->SetBounds(10, 10, 100, 80);
    c->SetParent(form.get());
    form->Show();
    const QRegion region = PaintedBy(c, [c] { c->InvalidateFrame(); });
    QRegion expected;
    expected += QRect(0, 0, 4, 80);
    expected += QRect(4, 77, 95, 3);
    expected += QRect(4, 0, 96, 4);
    expected += QRect(98, 4, 2, 76);
    // Only requires the four strips to be inside the painted region, plus the middle point to be
    // left out; extra painted area elsewhere is allowed.
    EXPECT_TRUE((expected - region).isEmpty());
    EXPECT_FALSE(region.contains(QPoint(50, 40)));
}

// A WM_KVSKINCHANGED message repaints a band whose bounds are the control's full width and its top
// 18 rows.
TEST(ControlBases, ASkinChangeRepaintsTheGradientRowsOfAWindowedControl)
{
    auto form = MakeForm();
    auto* c = new SkinnedWindow(form.get(), "SkinForm");
    c->SetBounds(10, 10, 100, 80);
    c->SetParent(form.get());
    form->Show();
    const QRegion region = PaintedBy(c, [c] { SendMessage(c, WM_KVSKINCHANGED); });
    EXPECT_EQ(region.boundingRect(), QRect(0, 0, 100, 18));
}

// ---- pop-ups

class Menuish : public TKvSkinPopUpControl {
public:
    explicit Menuish(TComponent* owner) : TKvSkinPopUpControl(owner)
    {
        RequestSkin("Menu");
        SetBounds(0, 0, 80, 60);
    }
    int closes = 0;
    // Counts closes while still running the base close.
    void ClosePopup() override
    {
        ++closes;
        TKvSkinPopUpControl::ClosePopup();
    }
};

// A pop-up of another kind; a press on it counts as a press outside a Menuish.
class Calendarish : public TKvPopUpControl {
public:
    explicit Calendarish(TComponent* owner) : TKvPopUpControl(owner) { SetBounds(0, 0, 80, 60); }
};

class PopUps : public ::testing::Test {
protected:
    // The target counts the presses that reach it, and the form must be active before the menu is
    // made a pop-up.
    void SetUp() override
    {
        form = MakeForm();
        target = new TCustomControl(form.get());
        target->SetBounds(10, 10, 100, 100);
        target->SetParent(form.get());
        target->OnMouseDown = [this](TObject*, TMouseButton, TShiftState, int, int) { ++targetPresses; };
        form->Show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get(), kvtest::WaitLimitMs()));
        menu = new Menuish(form.get());
        menu->SetParent(form.get());
        menu->SetIsPopup(true);
    }
    std::unique_ptr<TForm> form;
    TCustomControl* target = nullptr;
    Menuish* menu = nullptr;
    int targetPresses = 0;
};

// As a pop-up, Popup takes screen coordinates and shows a top-level topmost window. Clicking
// inside it leaves the form active.
TEST_F(PopUps, APopupIsATopmostWindowThatTakesNoActivation)
{
    EXPECT_FALSE(menu->Visible());
    menu->Popup(TPoint(600, 400));
    EXPECT_TRUE(menu->Visible());
    EXPECT_TRUE(menu->isWindow());
    EXPECT_EQ(menu->BoundsRect(), Bounds(600, 400, 80, 60));
    EXPECT_EQ(menu->LastPopupPoint(), TPoint(600, 400));
    EXPECT_TRUE(menu->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(menu->testAttribute(Qt::WA_ShowWithoutActivating));
    kvtest::MouseClick(menu, TPoint(5, 5));
    EXPECT_EQ(QApplication::activeWindow(), form.get());
}

// The outside press closes the pop-up once and is still delivered to the target underneath.
TEST_F(PopUps, APressOutsideClosesItAndStillReachesItsTarget)
{
    menu->Popup(TPoint(600, 400));
    kvtest::MouseClick(target, TPoint(5, 5));
    EXPECT_EQ(menu->closes, 1);
    EXPECT_FALSE(menu->Visible());
    EXPECT_EQ(targetPresses, 1);
}

TEST_F(PopUps, APressOnItselfOrOnAPopupOfItsKindLeavesItOpen)
{
    auto* submenu = new Menuish(form.get());
    submenu->SetParent(form.get());
    submenu->SetIsPopup(true);
    menu->Popup(TPoint(600, 400));
    submenu->Popup(TPoint(700, 400));
    kvtest::MouseClick(menu, TPoint(5, 5));
    kvtest::MouseClick(submenu, TPoint(5, 5));
    EXPECT_EQ(menu->closes, 0);
    EXPECT_TRUE(menu->Visible());
}

TEST_F(PopUps, APressOnAPopupOfAnotherKindClosesIt)
{
    auto* calendar = new Calendarish(form.get());
    calendar->SetParent(form.get());
    calendar->SetIsPopup(true);
    menu->Popup(TPoint(600, 400));
    calendar->Popup(TPoint(700, 400));
    kvtest::MouseClick(calendar, TPoint(5, 5));
    EXPECT_EQ(menu->closes, 1);
}

TEST_F(PopUps, TheRightButtonClosesItTooButAMoveDoesNot)
{
    menu->Popup(TPoint(600, 400));
    kvtest::MouseMove(target, TPoint(5, 5));
    EXPECT_TRUE(menu->Visible());
    kvtest::MouseClick(target, TPoint(5, 5), Qt::RightButton);
    EXPECT_FALSE(menu->Visible());
}

// Out of pop-up mode the control stays a child window. Popup places it in the form's client
// coordinates, but records the point in screen coordinates.
TEST_F(PopUps, OutsidePopupModeNothingClosesIt)
{
    menu->SetIsPopup(false);
    EXPECT_FALSE(menu->isWindow());
    menu->Popup(TPoint(200, 150));
    EXPECT_EQ(menu->BoundsRect(), Bounds(200, 150, 80, 60));
    EXPECT_EQ(menu->LastPopupPoint(), form->ClientToScreen(TPoint(200, 150)));
    kvtest::MouseClick(target, TPoint(5, 5));
    EXPECT_TRUE(menu->Visible());
}

// While designing, the flag is stored but the control never becomes a top-level window, and Popup
// does not show it.
TEST(PopUpMode, WhileDesigningTheFlagIsStoredAndTheWindowStays)
{
    class Designed : public TKvPopUpControl {
    public:
        explicit Designed(TComponent* owner) : TKvPopUpControl(owner) { SetComponentState(csDesigning); }
    };
    Designed c(nullptr);
    c.SetIsPopup(true);
    EXPECT_TRUE(c.IsPopup());
    EXPECT_FALSE(c.IsTopLevel());
    c.Popup(TPoint(10, 10));
    EXPECT_FALSE(c.Visible());
}

TEST_F(PopUps, LosingTheApplicationsActivationClosesIt)
{
    menu->Popup(TPoint(600, 400));
    // The offscreen platform keeps its application active; tell the application as the window system would.
    Q_EMIT qApp->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_FALSE(menu->Visible());
    EXPECT_EQ(menu->closes, 1);
}

// The pop-up releases itself from its own ClosePopup. Deferred deletes are pumped until the
// QPointer goes null, and the press must still reach the target.
TEST_F(PopUps, APopupThatFreesItselfWhenClosedGoesSafely)
{
    class SelfFreeing : public Menuish {
    public:
        using Menuish::Menuish;
        void ClosePopup() override
        {
            Menuish::ClosePopup();
            Release();
        }
    };
    auto* once = new SelfFreeing(form.get());
    once->SetParent(form.get());
    once->SetIsPopup(true);
    QPointer<SelfFreeing> guard(once);
    once->Popup(TPoint(600, 400));
    kvtest::MouseClick(target, TPoint(5, 5));
    EXPECT_TRUE(kvtest::WaitFor([&guard] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return guard.isNull();
    })) << "the pop-up freed itself";
    EXPECT_EQ(targetPresses, 1);
}

} // namespace
