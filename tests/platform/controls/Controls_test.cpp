// The control framework: components and their owners, alignment, anchors and constraints, the mouse (click, double
// click, enter and leave, capture, wheel), keys and focus, timers, window messages and hooks, deferred freeing.
#include <QWheelEvent>
#include <gtest/gtest.h>

#include "KvControlsTest.h"

#include "AppEvnts.h"
#include "Exception.h"
#include "ExtCtrls.h"

using kvtest::MouseClick;
using kvtest::MouseMove;
using kvtest::MousePress;
using kvtest::MouseRelease;

namespace {

// ---- components

// A component that records its own end and what it heard. Removals are told from ~TComponent, when only the
// component's base part is left: the log names it by its TComponent name.
class Probe : public TComponent {
public:
    Probe(TComponent* owner, std::vector<std::string>* log, std::string name)
        : TComponent(owner), log_(log), name_(std::move(name))
    {
        // Setting the TComponent name is what lets other probes' Notification log this one by
        // name, since name_ is already gone when ~TComponent reports the removal.
        SetName(QString::fromStdString(name_));
    }
    // The entry is pushed in the derived destructor, before ~TComponent frees the owned
    // components, so "free owner" comes ahead of the owned probes in the log.
    ~Probe() override { log_->push_back("free " + name_); }
    void AfterConstruction() override { log_->push_back("constructed " + name_); }

protected:
    void Notification(TComponent* component, TOperation operation) override
    {
        TComponent::Notification(component, operation);
        // Only removals are logged, so the log holds just frees, constructions and removal
        // notices, which the tests search for.
        if (operation == opRemove)
            log_->push_back(name_ + " heard removal of " + component->Name().toStdString());
    }

private:
    std::vector<std::string>* log_;
    std::string name_;
};

TEST(Components, OwnerFreesItsComponentsLastFirst)
{
    std::vector<std::string> log;
    auto* owner = new Probe(nullptr, &log, "owner");
    new Probe(owner, &log, "a");
    new Probe(owner, &log, "b");
    EXPECT_EQ(owner->ComponentCount(), 2);
    delete owner;
    // The owner's own destructor body logs first; then the owned probes go in reverse order of
    // creation: b was added after a, so b is freed before a.
    const std::vector<std::string> expected{"free owner", "free b", "free a"};
    EXPECT_EQ(log, expected);
}

TEST(Components, AComponentFreedEarlyLeavesItsOwnerAndTheOthersHearOfIt)
{
    std::vector<std::string> log;
    Probe owner(nullptr, &log, "owner");
    auto* a = new Probe(&owner, &log, "a");
    auto* b = new Probe(&owner, &log, "b");
    delete a;
    EXPECT_EQ(owner.ComponentCount(), 1);
    EXPECT_EQ(owner.Components(0), b);
    // The entries are searched for rather than compared as a whole log, because the log also holds
    // "free a" and the order of the two notices is not fixed by the test.
    EXPECT_NE(std::find(log.begin(), log.end(), "owner heard removal of a"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "b heard removal of a"), log.end());
}

TEST(Components, FreeNotificationTellsTheOneThatAsked)
{
    std::vector<std::string> log;
    Probe watcher(nullptr, &log, "watcher");
    auto* watched = new Probe(nullptr, &log, "watched");
    // The watched probe has no owner, so FreeNotification is the only link through which the
    // watcher can hear of its end.
    watcher.FreeNotification(watched);
    delete watched;
    EXPECT_NE(std::find(log.begin(), log.end(), "watcher heard removal of watched"), log.end());
}

// The handler runs on a copy of the event: freeing the object that holds the event leaves the handler's captures
// whole to its end.
TEST(Components, AHandlerMayFreeTheObjectThatHoldsIt)
{
    struct Holder {
        TNotifyEvent OnChange;
    };
    std::vector<std::string> log;
    auto* holder = new Holder;
    holder->OnChange = [holder, &log](TObject*) {
        delete holder;
        log.push_back("after the free");
    };
    // The member itself is passed to FireEvent; the lambda deletes holder, and with it this very
    // member, and then still uses its captured log.
    FireEvent(holder->OnChange, nullptr);
    EXPECT_EQ(log, std::vector<std::string>{"after the free"});
}

TEST(Components, CreateRunsAfterConstruction)
{
    std::vector<std::string> log;
    // Create forwards the arguments after the owner to the Probe constructor; the first log entry
    // shows AfterConstruction ran, after the constructor had finished.
    std::unique_ptr<Probe> probe(Create<Probe>(nullptr, &log, "p"));
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), "constructed p");
}

TEST(Components, ReleaseFreesOnceTheLoopRuns)
{
    std::vector<std::string> log;
    auto* probe = new Probe(nullptr, &log, "p");
    probe->Release();
    // Release frees nothing at once: the log stays empty until the event loop is pumped.
    EXPECT_TRUE(log.empty());
    kvtest::Pump(20);
    const std::vector<std::string> expected{"free p"};
    EXPECT_EQ(log, expected);
}

TEST(Components, ReleaseIsCancelledWhenTheOwnerFreesFirst)
{
    std::vector<std::string> log;
    auto* owner = new Probe(nullptr, &log, "owner");
    auto* probe = new Probe(owner, &log, "p");
    probe->Release();
    delete owner;
    kvtest::Pump(20);
    // The owner frees p before the pending release is handled; exactly one "free p" shows the
    // release did not free it a second time.
    EXPECT_EQ(std::count(log.begin(), log.end(), "free p"), 1);
}

// ---- controls

// A form to hold controls: 400 x 300, at a fixed place.
std::unique_ptr<TForm> MakeForm() { return kvtest::MakeForm(Bounds(100, 100, 400, 300)); }

// A windowless control that logs what reaches it.
class LogControl : public TGraphicControl {
public:
    explicit LogControl(TComponent* owner, std::vector<std::string>* log = nullptr) : TGraphicControl(owner), log_(log)
    {
    }
    bool consumeWheel = false;
    int wheelDelta = 0;

protected:
    void Add(const std::string& s)
    {
        if (log_)
            log_->push_back(Name().toStdString() + " " + s);
    }
    void MouseDown(TMouseButton b, TShiftState shift, int x, int y) override
    {
        Add(std::string("down") + (shift & ssDouble ? " double" : "") + " " + std::to_string(x) + "," +
            std::to_string(y) + (b == mbRight ? " right" : ""));
        TGraphicControl::MouseDown(b, shift, x, y);
    }
    void MouseUp(TMouseButton b, TShiftState shift, int x, int y) override
    {
        Add("up");
        TGraphicControl::MouseUp(b, shift, x, y);
    }
    void Click() override
    {
        Add("click");
        TGraphicControl::Click();
    }
    void DblClick() override { Add("dblclick"); }
    void MouseEnter() override { Add("enter"); }
    void MouseLeave() override { Add("leave"); }
    bool DoMouseWheel(TShiftState, int delta, const TPoint&) override
    {
        wheelDelta = delta;
        return consumeWheel;
    }

private:
    std::vector<std::string>* log_;
};

LogControl* AddControl(TWinControl* parent, const QString& name, TRect bounds, TAlign align = alNone,
                       std::vector<std::string>* log = nullptr)
{
    // The parent is also the owner, so the form frees the control; bounds and align are set before
    // SetParent, so the control joins its parent with the Top and Left that the alignment cases
    // use to order it.
    auto* control = new LogControl(parent, log);
    control->SetName(name);
    control->SetBoundsRect(bounds);
    control->SetAlign(align);
    control->SetParent(parent);
    return control;
}

struct AlignCase {
    const char* name;
    // Each entry's bounds matter only for the control's place in the stacking order and for the
    // side the alignment leaves alone, such as a top control's height.
    std::vector<std::pair<TAlign, TRect>> controls; // align and the bounds given before alignment
    // Index i holds the bounds expected for the control at index i of controls.
    std::vector<TRect> expected;
};

class Alignment : public ::testing::TestWithParam<AlignCase> {};

TEST_P(Alignment, LaysOutControlsByAlignAndStackingOrder)
{
    auto form = MakeForm();
    std::vector<LogControl*> controls;
    for (size_t i = 0; i < GetParam().controls.size(); ++i) {
        const auto& [align, bounds] = GetParam().controls[i];
        // Controls are named by their index so a failure message points at the entry in the case.
        controls.push_back(AddControl(form.get(), QString::number(i), bounds, align));
    }
    for (size_t i = 0; i < controls.size(); ++i)
        EXPECT_EQ(controls[i]->BoundsRect(), GetParam().expected[i]) << "control " << i;
}

// On the 400 x 300 client: top takes 0..30 at full width; bottom takes 280..300; left, 40 wide,
// and right, 50 wide at 350, span 30..280, a height of 250; client gets the rest, 40..350, a width
// of 310. Among tops, a lower Top goes higher: at equal Top the new one goes first, Top 100 goes
// below, Top -1 goes above 0. A 0-wide left control still gets full height and leaves client all
// 400.
INSTANTIATE_TEST_SUITE_P(
    Controls, Alignment,
    ::testing::Values(
        AlignCase{"TopBottomLeftRightClient",
                  {{alTop, Bounds(0, 0, 10, 30)},
                   {alBottom, Bounds(0, 0, 10, 20)},
                   {alLeft, Bounds(0, 0, 40, 10)},
                   {alRight, Bounds(0, 0, 50, 10)},
                   {alClient, Bounds(0, 0, 1, 1)}},
                  {Bounds(0, 0, 400, 30), Bounds(0, 280, 400, 20), Bounds(0, 30, 40, 250), Bounds(350, 30, 50, 250),
                   Bounds(40, 30, 310, 250)}},
        AlignCase{"ANewTopAtTheSamePlaceGoesFirst",
                  {{alTop, Bounds(0, 0, 10, 30)}, {alTop, Bounds(0, 0, 10, 20)}},
                  {Bounds(0, 20, 400, 30), Bounds(0, 0, 400, 20)}},
        AlignCase{"ANewTopFurtherDownGoesBelow",
                  {{alTop, Bounds(0, 0, 10, 30)}, {alTop, Bounds(0, 100, 10, 20)}},
                  {Bounds(0, 0, 400, 30), Bounds(0, 30, 400, 20)}},
        AlignCase{"TopAtMinusOneStaysAboveEveryOtherTop",
                  {{alTop, Bounds(0, 0, 10, 20)}, {alTop, Bounds(0, -1, 10, 31)}},
                  {Bounds(0, 31, 400, 20), Bounds(0, 0, 400, 31)}},
        AlignCase{"HiddenByZeroSizeStillTakesNoExtra",
                  {{alLeft, Bounds(0, 0, 0, 10)}, {alClient, Bounds(0, 0, 1, 1)}},
                  {Bounds(0, 0, 0, 300), Bounds(0, 0, 400, 300)}}),
    [](const ::testing::TestParamInfo<AlignCase>& info) { return std::string(info.param.name); });

// A control parked at the largest Top (as a new page title is) goes below every other bottom-aligned control.
TEST(Controls, ABottomControlParkedAtTheLargestTopGoesLowest)
{
    auto form = MakeForm();
    auto* first = AddControl(form.get(), "first", Bounds(0, 0, 10, 20), alBottom);
    auto* parked = new LogControl(form.get());
    // 2147483647 is the largest int; the test checks that Top holds it before the control has a
    // parent.
    parked->SetBounds(0, 2147483647, 10, 22);
    EXPECT_EQ(parked->Top(), 2147483647);
    parked->SetParent(form.get());
    parked->SetAlign(alBottom);
    // Bottom controls stack by Top: the parked one, with the larger Top, takes the lowest 22
    // pixels, 300 - 22 = 278, and first moves up above it to 278 - 20 = 258.
    EXPECT_EQ(parked->BoundsRect(), Bounds(0, 278, 400, 22));
    EXPECT_EQ(first->BoundsRect(), Bounds(0, 258, 400, 20));
    // geometry() is the Qt widget's own rectangle, so this checks that the widget moved too, not
    // only the control's bounds.
    EXPECT_EQ(parked->geometry(), QRect(0, 278, 400, 22));
}

// A control hidden before it has a parent stays hidden when that parent is shown.
TEST(Controls, AControlHiddenBeforeItsParentStaysHiddenWhenTheParentShows)
{
    auto form = MakeForm();
    auto* hidden = new LogControl(form.get());
    hidden->SetBounds(0, 0, 20, 20);
    hidden->SetVisible(false);
    hidden->SetParent(form.get());
    auto* shown = AddControl(form.get(), "shown", Bounds(30, 0, 20, 20));
    form->Show();
    (void)QTest::qWaitForWindowExposed(form->windowHandle(), kvtest::WaitLimitMs());
    // Visible is the control's own flag and stays false; Showing is false too, while its sibling
    // added visible does show.
    EXPECT_FALSE(hidden->Visible());
    EXPECT_FALSE(hidden->Showing());
    EXPECT_TRUE(shown->Showing());
    hidden->Show();
    EXPECT_TRUE(hidden->Showing());
}

TEST(Controls, HiddenControlsTakeNoRoomAndShowingThemRealigns)
{
    auto form = MakeForm();
    auto* top = AddControl(form.get(), "top", Bounds(0, 0, 10, 40), alTop);
    auto* client = AddControl(form.get(), "client", Bounds(0, 0, 1, 1), alClient);
    top->Hide();
    EXPECT_EQ(client->BoundsRect(), Bounds(0, 0, 400, 300));
    top->Show();
    EXPECT_EQ(client->BoundsRect(), Bounds(0, 40, 400, 260));
}

TEST(Controls, AControlHiddenBeforeItHadAParentStaysHiddenWhenTheParentShows)
{
    auto form = MakeForm();
    auto* hidden = new LogControl(form.get(), nullptr);
    hidden->SetVisible(false);
    hidden->SetParent(form.get());
    form->Show();
    EXPECT_FALSE(hidden->Visible());
    // isVisible is the Qt widget's view, which agrees with the control's own Visible flag.
    EXPECT_FALSE(hidden->isVisible());
}

// Shows its sibling when it is made narrower than 300, as a grid shows its bar.
class SiblingShower : public TCustomControl {
public:
    SiblingShower(TComponent* owner, TControl* sibling) : TCustomControl(owner), sibling_(sibling) {}

protected:
    void Resize() override
    {
        // Resize runs while the form aligns its controls, so the sibling's visibility changes in
        // the middle of an alignment.
        sibling_->SetVisible(Width() < 300);
        TCustomControl::Resize();
    }

private:
    TControl* sibling_;
};

TEST(Controls, AControlShownWhileItsParentAlignsIsLaidOutToo)
{
    auto form = MakeForm();
    auto* bottom = AddControl(form.get(), "bottom", Bounds(0, 0, 50, 16), alBottom);
    bottom->Hide();
    auto* shower = new SiblingShower(form.get(), bottom);
    shower->SetAlign(alClient);
    shower->SetParent(form.get());
    form->SetBounds(100, 100, 250, 300);
    EXPECT_TRUE(bottom->Visible());
    // The form narrowed to 250 makes the shower narrower than 300, so it shows bottom; bottom is
    // then laid out at the foot, 300 - 16 = 284, and the shower shrinks to 284 high.
    EXPECT_EQ(bottom->BoundsRect(), Bounds(0, 284, 250, 16));
    EXPECT_EQ(shower->BoundsRect(), Bounds(0, 0, 250, 284));
}

TEST(Controls, ResizingTheParentRealignsAndMovesAnchoredControls)
{
    auto form = MakeForm();
    auto* client = AddControl(form.get(), "client", Bounds(0, 0, 1, 1), alClient);
    auto* right = AddControl(form.get(), "right", Bounds(300, 10, 50, 20));
    right->SetAnchors(akRight | akTop);
    auto* stretch = AddControl(form.get(), "stretch", Bounds(10, 250, 380, 20));
    stretch->SetAnchors(akLeft | akRight | akBottom);
    // The form grows by 100 across and 50 down: right, anchored right, moves from 300 to 400;
    // stretch, anchored left, right and bottom, widens from 380 to 480 and moves from 250 down to
    // 300; client fills the new 500 x 350.
    form->SetBounds(100, 100, 500, 350);
    EXPECT_EQ(client->BoundsRect(), Bounds(0, 0, 500, 350));
    EXPECT_EQ(right->BoundsRect(), Bounds(400, 10, 50, 20));
    EXPECT_EQ(stretch->BoundsRect(), Bounds(10, 300, 480, 20));
}

TEST(Controls, ConstraintsHoldInAlignmentAndTheRestGoesOn)
{
    auto form = MakeForm();
    auto* left = AddControl(form.get(), "left", Bounds(0, 0, 10, 10), alLeft);
    // The left control asked for 10 but ends 30 wide, so the first constraint acts as a lower
    // bound on width, and client starts after it at 30 with 400 - 30 = 370 left.
    left->SetConstraints({30, 0, 0, 0});
    auto* client = AddControl(form.get(), "client", Bounds(0, 0, 1, 1), alClient);
    EXPECT_EQ(left->BoundsRect(), Bounds(0, 0, 30, 300));
    EXPECT_EQ(client->BoundsRect(), Bounds(30, 0, 370, 300));
}

TEST(Controls, TheShiftStateOfTheKeyboardModifiers)
{
    EXPECT_EQ(ShiftOfModifiers(Qt::NoModifier), 0u);
    EXPECT_EQ(ShiftOfModifiers(Qt::ShiftModifier), ssShift);
    EXPECT_EQ(ShiftOfModifiers(Qt::ControlModifier | Qt::AltModifier), ssCtrl | ssAlt);
    // Meta and Keypad modifiers add no shift state, so of the three only Shift is left.
    EXPECT_EQ(ShiftOfModifiers(Qt::ShiftModifier | Qt::MetaModifier | Qt::KeypadModifier), ssShift);
}

// A container whose client rectangle is smaller than itself: a 1-pixel frame outside and 5 pixels inside.
class Framed : public TCustomControl {
public:
    using TCustomControl::TCustomControl;

protected:
    // Takes one pixel off each side: the 100 x 80 box has a 98 x 78 client rectangle.
    void NCCalcSize(TRect& r) override { r = r.Inflate(-1, -1); }
    // Five more pixels off each side leave children the area (5,5)-(93,73) in client coordinates.
    void AdjustClientRect(TRect& r) override { r = r.Inflate(-5, -5); }
};

TEST(Controls, FrameAndAdjustClientRectShapeTheClientArea)
{
    auto form = MakeForm();
    auto* box = new Framed(form.get());
    box->SetBounds(10, 10, 100, 80);
    box->SetParent(form.get());
    // The border change is sent before the client rectangle is read, so the frame from NCCalcSize
    // is counted.
    box->Perform(CM_BORDERCHANGED);
    EXPECT_EQ(box->ClientRect(), Rect(0, 0, 98, 78));
    auto* inner = AddControl(box, "inner", Bounds(0, 0, 1, 1), alClient);
    EXPECT_EQ(inner->BoundsRect(), Rect(5, 5, 93, 73));
    // The frame shifts the child on the screen, not in its own coordinates.
    EXPECT_EQ(inner->geometry(), QRect(6, 6, 88, 68));
}

TEST(Controls, ParentFontAndColourFollowTheParentUntilSet)
{
    auto form = MakeForm();
    auto* child = AddControl(form.get(), "child", Bounds(0, 0, 10, 10));
    TFont big = form->Font();
    big.Height = -20;
    form->SetFont(big);
    // The child has not set its own font, so it takes the form's Height of -20.
    EXPECT_EQ(child->Font().Height, -20);
    TFont own = child->Font();
    own.Height = -9;
    child->SetFont(own);
    form->SetFont(TFont{});
    // Once the child sets its own font, a later change of the form's font no longer reaches it;
    // its colour, never set, still follows the form.
    EXPECT_EQ(child->Font().Height, -9);
    form->SetColor(clRed);
    EXPECT_EQ(child->Color(), clRed);
}

// ---- mouse

class Mouse : public ::testing::Test {
protected:
    void SetUp() override
    {
        form = MakeForm();
        a = AddControl(form.get(), "a", Bounds(10, 10, 100, 50), alNone, &log);
        b = AddControl(form.get(), "b", Bounds(200, 10, 100, 50), alNone, &log);
        form->Show();
        // The point (150,200) on the form lies outside a, at 10..110 by 10..60, and outside b, at
        // 200..300, so each test starts with the mouse over neither, and a move onto a control
        // logs an enter.
        kvtest::MouseMove(form.get(), TPoint(150, 200));
        log.clear();
    }
    std::vector<std::string> log;
    std::unique_ptr<TForm> form;
    LogControl* a = nullptr;
    LogControl* b = nullptr;
};

TEST_F(Mouse, AClickGivesDownClickUpInClientCoordinates)
{
    MouseClick(a, TPoint(5, 6));
    // Click comes before up: the click is raised before MouseUp reaches the control.
    const std::vector<std::string> expected{"a enter", "a down 5,6", "a click", "a up"};
    EXPECT_EQ(log, expected);
}

TEST_F(Mouse, ReleasingOutsideTheControlIsNoClick)
{
    MousePress(a, TPoint(5, 6));
    // The release at x 150 in a's own coordinates lies beyond a's width of 100, so there is no
    // click, yet a still hears the release.
    MouseRelease(a, TPoint(150, 6));
    EXPECT_EQ(std::count(log.begin(), log.end(), "a click"), 0);
    EXPECT_EQ(std::count(log.begin(), log.end(), "a up"), 1);
}

TEST_F(Mouse, WithoutClickEventsThereIsNoClick)
{
    // Clearing csClickEvents leaves the presses and releases but gives no click.
    a->SetControlStyle(a->ControlStyle() & ~csClickEvents);
    MouseClick(a, TPoint(5, 6));
    EXPECT_EQ(std::count(log.begin(), log.end(), "a click"), 0);
}

TEST_F(Mouse, ADoubleClickGivesDblClickAndADoublePressNotASecondClick)
{
    kvtest::MouseDoubleClick(a, TPoint(5, 6));
    // The first press and release give a whole click; the second press fires DblClick first and
    // then arrives as a down marked double, with no second click.
    const std::vector<std::string> expected{"a enter", "a down 5,6", "a click", "a up", "a dblclick",
                                            "a down double 5,6", "a up"};
    EXPECT_EQ(log, expected);
}

TEST_F(Mouse, WithoutDoubleClicksASecondPressIsAnotherClick)
{
    // Without csDoubleClicks the second press is a plain press, so each press and release gives
    // its own click.
    a->SetControlStyle(a->ControlStyle() & ~csDoubleClicks);
    kvtest::MouseDoubleClick(a, TPoint(5, 6));
    EXPECT_EQ(std::count(log.begin(), log.end(), "a click"), 2);
    EXPECT_EQ(std::count(log.begin(), log.end(), "a dblclick"), 0);
}

TEST_F(Mouse, EnterAndLeaveFollowTheMouse)
{
    MouseMove(a, TPoint(5, 5));
    MouseMove(a, TPoint(6, 5));
    MouseMove(b, TPoint(5, 5));
    MouseMove(form.get(), TPoint(150, 200));
    // The second move within a gives no second enter; the last move, back to the form's empty
    // point, takes the mouse off b.
    const std::vector<std::string> expected{"a enter", "a leave", "b enter", "b leave"};
    EXPECT_EQ(log, expected);
}

TEST_F(Mouse, TheCaptureControlAloneHearsOfLeavingWhileTheButtonIsHeld)
{
    MousePress(a, TPoint(5, 5));
    EXPECT_EQ(GetCaptureControl(), a);
    MouseMove(b, TPoint(5, 5));
    MouseMove(a, TPoint(5, 5));
    MouseRelease(a, TPoint(5, 5));
    EXPECT_EQ(GetCaptureControl(), nullptr);
    // While a holds the mouse after the press, moving onto b gives a leave but no enter for b;
    // back over a gives an enter, and the release inside a still gives a click.
    const std::vector<std::string> expected{"a enter", "a down 5,5", "a leave", "a enter", "a click", "a up"};
    EXPECT_EQ(log, expected);
}

TEST_F(Mouse, WithoutCaptureOtherControlsHearTheMouseWhileTheButtonIsHeld)
{
    a->SetControlStyle(a->ControlStyle() & ~csCaptureMouse);
    MousePress(a, TPoint(5, 5));
    EXPECT_EQ(GetCaptureControl(), nullptr);
    MouseMove(b, TPoint(5, 5));
    MouseRelease(b, TPoint(5, 5));
    // Without csCaptureMouse the press takes no capture, so the move onto b is heard by b.
    EXPECT_NE(std::find(log.begin(), log.end(), "a leave"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "b enter"), log.end());
}

TEST_F(Mouse, AnExplicitCaptureHoldsTheMouseUntilLetGo)
{
    a->SetMouseCapture(true);
    EXPECT_TRUE(a->MouseCapture());
    MouseMove(b, TPoint(5, 5));
    // With the capture held, b hears no enter though the mouse moves over it; ReleaseCapture ends
    // the capture.
    EXPECT_EQ(std::count(log.begin(), log.end(), "b enter"), 0);
    ReleaseCapture();
    EXPECT_FALSE(a->MouseCapture());
}

TEST_F(Mouse, TheWheelGoesToTheParentUnlessTheControlTakesIt)
{
    int formDelta = 0;
    // The form always takes the wheel; delta must be set before a wheel event reaches it.
    class WheelForm : public TForm {
    public:
        using TForm::TForm;
        int* delta = nullptr;

    protected:
        bool DoMouseWheel(TShiftState, int d, const TPoint&) override
        {
            *delta = d;
            return true;
        }
    };
    WheelForm wheelForm(nullptr);
    wheelForm.delta = &formDelta;
    wheelForm.SetBounds(0, 0, 200, 200);
    auto* c = AddControl(&wheelForm, "c", Bounds(0, 0, 50, 50));
    auto send = [c] {
        // The event carries local position (5,5), its global point, no pixel delta and an angle
        // delta of 120 vertically; 120 is what both handlers then see as delta.
        QWheelEvent wheel(QPointF(5, 5), QPointF(c->mapToGlobal(QPoint(5, 5))), QPoint(), QPoint(0, 120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(c, &wheel);
    };
    send();
    EXPECT_EQ(c->wheelDelta, 120);
    // c returns consumeWheel, still false, so the wheel goes on to its parent form.
    EXPECT_EQ(formDelta, 120);
    formDelta = 0;
    c->consumeWheel = true;
    send();
    // With c taking the wheel, the form hears nothing.
    EXPECT_EQ(formDelta, 0);
}

TEST_F(Mouse, MessageHooksSeeButtonPressesAimedAtTheWindowedControl)
{
    TApplicationEvents events(nullptr);
    std::vector<TMsg> seen;
    events.OnMessage = [&seen](TMsg& msg, bool& handled) {
        if (msg.message == WM_LBUTTONDOWN) {
            seen.push_back(msg);
            // Setting handled marks the press as taken, so it is not passed on to the control.
            handled = true;
        }
    };
    MouseClick(a, TPoint(5, 5));
    ASSERT_EQ(seen.size(), 1u);
    // The windowless control has no window: the press is aimed at its form.
    EXPECT_EQ(seen[0].hwnd, form.get());
    // The x is in the form's coordinates: a sits at 10 and the press is at 5, which gives 15.
    EXPECT_EQ(GET_X_LPARAM(seen[0].lParam), 15);
    EXPECT_EQ(std::count(log.begin(), log.end(), "a down 5,5"), 0) << "a handled message is swallowed";
}

// A control that frees itself in its own click handler.
TEST_F(Mouse, AControlReleasedInItsOwnHandlerGoesOnceTheHandlerIsDone)
{
    // The QPointer becomes null once the control is destroyed, so it shows whether the control
    // still exists.
    QPointer<LogControl> guard(a);
    bool aliveAfterRelease = false;
    a->OnClick = [this, &guard, &aliveAfterRelease](TObject*) {
        a->Release();
        a->SetCaption("still here");
        // Read inside the handler, after Release and after the caption was set on the released
        // control.
        aliveAfterRelease = guard;
    };
    MouseClick(a, TPoint(5, 5));
    EXPECT_TRUE(aliveAfterRelease);
    EXPECT_EQ(std::count(log.begin(), log.end(), "a up"), 1) << "the handler's caller finished with the control";
    kvtest::Pump(20);
    EXPECT_FALSE(guard);
}

// ---- keys and focus

class KeyControl : public TCustomControl {
public:
    using TCustomControl::TCustomControl;
    std::vector<std::string> log;

protected:
    // Logs the key without changing it, so the key also goes on to a KeyPress.
    void KeyDown(unsigned short& key, TShiftState) override { log.push_back("down " + std::to_string(key)); }
    void KeyPress(QChar& key) override { log.push_back(std::string("press ") + char(key.unicode())); }
    void DoEnter() override { log.push_back("enter"); }
    void DoExit() override { log.push_back("exit"); }
};

TEST(Keys, FocusAndKeysReachTheFocusedControlAfterTheFormWithKeyPreview)
{
    auto form = MakeForm();
    std::vector<unsigned short> formKeys;
    form->KeyPreview = true;
    form->OnKeyDown = [&formKeys](TObject*, unsigned short& key, TShiftState) {
        formKeys.push_back(key);
        if (key == VK_ESCAPE)
            key = 0;
    };
    auto* first = new KeyControl(form.get());
    first->SetBounds(0, 0, 50, 20);
    first->SetTabStop(true);
    first->SetParent(form.get());
    auto* second = new KeyControl(form.get());
    second->SetBounds(0, 30, 50, 20);
    second->SetParent(form.get());
    form->Show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get(), kvtest::WaitLimitMs()));
    first->SetFocus();
    EXPECT_TRUE(first->Focused());
    QTest::keyClick(form->windowHandle(), Qt::Key_A);
    QTest::keyClick(form->windowHandle(), Qt::Key_Escape);
    QTest::keyClick(form->windowHandle(), Qt::Key_Down);
    second->SetFocus();
    // A gives down 65 and its press; the form zeroes Esc in its preview, so it never reaches the
    // control; Down arrives as 40; exit comes when second takes the focus.
    const std::vector<std::string> expected{"enter", "down 65", "press a", "down 40", "exit"};
    EXPECT_EQ(first->log, expected);
    // With KeyPreview the form sees every key before the control, Esc included before it zeroes
    // it.
    const std::vector<unsigned short> expectedForm{'A', VK_ESCAPE, VK_DOWN};
    EXPECT_EQ(formKeys, expectedForm);
    second->SetEnabled(false);
    // A disabled control cannot take the focus: SetFocus throws.
    EXPECT_THROW(second->SetFocus(), Exception);
}

// A click takes the focus from the focused control only to a control in the tab order: a windowless control (a
// speed button that opens a dialog) and the panel out of the tab order it lies on leave it where it is.
TEST(Keys, AClickTakesTheFocusOnlyToAControlInTheTabOrder)
{
    auto form = MakeForm();
    auto* focused = new KeyControl(form.get());
    focused->SetBounds(10, 10, 80, 20);
    focused->SetTabStop(true);
    focused->SetParent(form.get());
    auto* panel = new KeyControl(form.get());
    panel->SetBounds(10, 50, 200, 100);
    panel->SetTabStop(false);
    panel->SetParent(form.get());
    // TShape has no window of its own, so it stands for the windowless button.
    auto* button = new TShape(form.get()); // windowless
    button->SetBounds(10, 10, 60, 20);
    button->SetParent(panel);
    auto* other = new KeyControl(form.get());
    other->SetBounds(10, 200, 80, 20);
    other->SetTabStop(true);
    other->SetParent(form.get());
    form->Show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get(), kvtest::WaitLimitMs()));
    focused->SetFocus();
    const struct {
        const char* name;
        TControl* control;
    } clicks[] = {{"the windowless control", button}, {"the panel", panel}};
    for (const auto& click : clicks) {
        // The point (30,5) lies in the button, which starts at x 10 and is 60 wide; in the panel
        // it lies above the button, which starts at y 10, so the second click lands on the panel
        // itself.
        kvtest::MouseClick(click.control, TPoint(30, 5));
        EXPECT_TRUE(focused->Focused()) << click.name << " took the focus";
    }
    // An empty log shows the panel got no DoEnter: it never had the focus.
    EXPECT_EQ(panel->log, std::vector<std::string>{});
    kvtest::MouseClick(other, TPoint(5, 5));
    EXPECT_TRUE(other->Focused()) << "a control in the tab order takes it";
    panel->SetFocus();
    EXPECT_TRUE(panel->Focused()) << "out of the tab order, it still takes the focus it asks for";
}

// ---- windowless controls that Tab reaches

// A windowless control that asks to be reached by Tab; it takes Space and logs its keys and its focus.
class TabGraphic : public TGraphicControl {
public:
    // Asking for tab focus in the constructor puts the control in the Tab order from the start.
    explicit TabGraphic(TComponent* owner) : TGraphicControl(owner) { SetTabFocus(true); }
    std::vector<std::string> log;

protected:
    void KeyDown(unsigned short& key, TShiftState) override
    {
        log.push_back("down " + std::to_string(key));
        // Zeroing Space marks it taken, so it goes no further.
        if (key == VK_SPACE)
            key = 0;
    }
    void KeyUp(unsigned short& key, TShiftState) override { log.push_back("up " + std::to_string(key)); }
    // Logs both gaining and losing the focus.
    void FocusChanged() override { log.push_back(Focused() ? "focus" : "no focus"); }
};

// Takes the dialog key Esc as a form's cancel button does, and the accelerator X.
class CancelTaker : public TGraphicControl {
public:
    using TGraphicControl::TGraphicControl;
    std::vector<std::string> log;

protected:
    void WndProc(TMessage& message) override
    {
        if ((message.Msg == CM_DIALOGKEY && message.WParam == VK_ESCAPE) ||
            (message.Msg == CM_DIALOGCHAR && message.WParam == 'X')) {
            log.push_back(message.Msg == CM_DIALOGKEY ? "cancel" : "accelerator");
            // A non-zero result marks the key taken; other messages go on to the base.
            message.Result = 1;
            return;
        }
        TGraphicControl::WndProc(message);
    }
};

class WindowlessFocus : public ::testing::Test {
protected:
    void SetUp() override
    {
        form = MakeForm();
        // Tab order follows creation: first, graphic, shape, last, then cancel, each 30 pixels
        // below the last.
        first = Add<KeyControl>(0);
        first->SetTabStop(true);
        graphic = Add<TabGraphic>(30);
        shape = Add<TShape>(60); // windowless, out of the tab order
        last = Add<KeyControl>(90);
        last->SetTabStop(true);
        cancel = Add<CancelTaker>(120);
    }
    template <class T>
    T* Add(int top)
    {
        auto* control = new T(form.get());
        control->SetBounds(0, top, 50, 20);
        control->SetParent(form.get());
        return control;
    }
    void Activate(TCustomForm* f)
    {
        f->Show();
        f->activateWindow();
        // A fatal failure here only leaves this helper, so callers wrap it in
        // ASSERT_NO_FATAL_FAILURE to stop the test too.
        ASSERT_TRUE(QTest::qWaitForWindowActive(f, kvtest::WaitLimitMs()));
    }
    void Tab(Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(form->windowHandle(), Qt::Key_Tab, modifiers);
    }
    // Qt's focus widget: a windowless control that has the focus shows up here too.
    QWidget* Focus() const { return QApplication::focusWidget(); }

    std::unique_ptr<TForm> form;
    KeyControl* first = nullptr;
    TabGraphic* graphic = nullptr;
    TShape* shape = nullptr;
    KeyControl* last = nullptr;
    CancelTaker* cancel = nullptr;
};

TEST_F(WindowlessFocus, TabAndBacktabReachAWindowlessControlThatAsksForIt)
{
    ASSERT_NO_FATAL_FAILURE(Activate(form.get()));
    ASSERT_EQ(Focus(), first);
    // From first, Tab goes to graphic, skips shape, goes to last, skips cancel, wraps to first and
    // reaches graphic again.
    const std::vector<QWidget*> forward{graphic, last, first, graphic};
    for (QWidget* expected : forward) {
        Tab();
        EXPECT_EQ(Focus(), expected);
    }
    // Backtab from graphic goes to first, then wraps back to last.
    Tab(Qt::ShiftModifier);
    EXPECT_EQ(Focus(), first);
    Tab(Qt::ShiftModifier);
    EXPECT_EQ(Focus(), last);
    EXPECT_TRUE(last->Focused());
    EXPECT_FALSE(graphic->Focused());
    std::vector<std::string> focusLog;
    // Keeps only the entries with "focus" in them, which also match "no focus", dropping any key
    // entries.
    std::copy_if(graphic->log.begin(), graphic->log.end(), std::back_inserter(focusLog),
                 [](const std::string& entry) { return entry.find("focus") != std::string::npos; });
    // Two rounds of gaining and losing: the focus came to graphic twice by Tab and once by
    // Shift+Tab went from it.
    EXPECT_EQ(focusLog, (std::vector<std::string>{"focus", "no focus", "focus", "no focus"}));
}

TEST_F(WindowlessFocus, AClickLeavesTheFocusWhereItIs)
{
    ASSERT_NO_FATAL_FAILURE(Activate(form.get()));
    Tab();
    ASSERT_TRUE(graphic->Focused());
    // The click on last, a windowed tab stop, moves the focus to it.
    MouseClick(last, TPoint(5, 5));
    ASSERT_TRUE(last->Focused());
    MouseClick(graphic, TPoint(5, 5));
    EXPECT_TRUE(last->Focused()) << "a click gave the windowless control the focus";
}

// A window that comes to the front without a focused control gives the keys to its first windowed tab stop, or
// keeps them itself, as it did before windowless controls took the focus; a windowless control that Tab gave the
// focus has it again when its window comes back.
TEST_F(WindowlessFocus, AWindowThatComesToTheFrontGivesNoWindowlessControlTheFocus)
{
    const std::unique_ptr<TForm> dialog = kvtest::MakeForm(Bounds(300, 0, 200, 100));
    auto* button = new TabGraphic(dialog.get()); // first in the tab order
    button->SetBounds(0, 0, 50, 20);
    button->SetParent(dialog.get());
    auto* edit = new KeyControl(dialog.get());
    edit->SetBounds(0, 30, 50, 20);
    edit->SetTabStop(true);
    edit->SetParent(dialog.get());
    ASSERT_NO_FATAL_FAILURE(Activate(dialog.get()));
    EXPECT_TRUE(edit->Focused()) << "the first windowed tab stop has the keys";
    // From edit, Shift+Tab goes back to the button, first in the tab order.
    QTest::keyClick(dialog->windowHandle(), Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_TRUE(button->Focused());
    ASSERT_NO_FATAL_FAILURE(Activate(form.get()));
    ASSERT_NO_FATAL_FAILURE(Activate(dialog.get()));
    // The dialog loses the focus to form and is then activated again.
    EXPECT_TRUE(button->Focused()) << "Tab gave it the focus, so it has it again";

    const std::unique_ptr<TForm> buttonsOnly = kvtest::MakeForm(Bounds(300, 200, 100, 100));
    auto* alone = new TabGraphic(buttonsOnly.get());
    alone->SetBounds(0, 0, 50, 20);
    alone->SetParent(buttonsOnly.get());
    ASSERT_NO_FATAL_FAILURE(Activate(buttonsOnly.get()));
    // Only a windowless control is in this form, so activating it gives no widget the focus.
    EXPECT_EQ(buttonsOnly->focusWidget(), nullptr) << "the form keeps the keys";
    QTest::keyClick(buttonsOnly->windowHandle(), Qt::Key_Tab);
    EXPECT_TRUE(alone->Focused());
}

// The focused windowless control's keys: the form's preview first (it may take them), then the control, then the
// form as if it had the focus itself: its OnKeyDown, Esc to its cancel button, accelerators, OnKeyPress.
struct WindowlessKeysCase {
    const char* name;
    bool keyPreview;
    std::vector<std::string> formLog;
    std::vector<std::string> controlLog;
};

class WindowlessKeys : public WindowlessFocus, public ::testing::WithParamInterface<WindowlessKeysCase> {};

TEST_P(WindowlessKeys, GoToThePreviewTheControlAndTheForm)
{
    const WindowlessKeysCase& c = GetParam();
    std::vector<std::string> formLog;
    form->KeyPreview = c.keyPreview;
    form->OnKeyDown = [&formLog](TObject*, unsigned short& key, TShiftState) {
        formLog.push_back("form " + std::to_string(key));
        // F2 is zeroed in OnKeyDown: it is taken and goes no further.
        if (key == VK_F1 + 1) // F2
            key = 0;
    };
    form->OnKeyPress = [&formLog](TObject*, QChar& key) {
        formLog.push_back(std::string("press ") + char(key.unicode()));
    };
    ASSERT_NO_FATAL_FAILURE(Activate(form.get()));
    Tab();
    ASSERT_TRUE(graphic->Focused());
    graphic->log.clear();
    // F2, Space, A, Esc and X in turn; each click gives a key down and a key up.
    for (Qt::Key key : {Qt::Key_F2, Qt::Key_Space, Qt::Key_A, Qt::Key_Escape, Qt::Key_X})
        QTest::keyClick(form->windowHandle(), key);
    EXPECT_EQ(formLog, c.formLog);
    EXPECT_EQ(graphic->log, c.controlLog);
    // Esc and X reach cancel as a dialog key and an accelerator in both cases.
    EXPECT_EQ(cancel->log, (std::vector<std::string>{"cancel", "accelerator"}));
}

// With preview the form sees F2 (113) first and zeroes it, so graphic hears only its release;
// without preview graphic hears F2 down before the form takes it. Space (32) is taken by graphic,
// so without preview the form never sees it. A reaches graphic, the form's OnKeyDown and its
// OnKeyPress, while Esc (27) and X (88) give no key press: cancel takes them.
INSTANTIATE_TEST_SUITE_P(
    WindowlessFocus, WindowlessKeys,
    ::testing::Values(
        WindowlessKeysCase{"WithKeyPreview",
                           true,
                           {"form 113", "form 32", "form 65", "press a", "form 27", "form 88"},
                           {"up 113", "down 32", "up 32", "down 65", "up 65", "down 27", "up 27", "down 88", "up 88"}},
        WindowlessKeysCase{"WithoutKeyPreview",
                           false,
                           {"form 113", "form 65", "press a", "form 27", "form 88"},
                           {"down 113", "up 113", "down 32", "up 32", "down 65", "up 65", "down 27", "up 27",
                            "down 88", "up 88"}}),
    [](const ::testing::TestParamInfo<WindowlessKeysCase>& info) { return std::string(info.param.name); });

// What is disabled and enabled again while a control in it has the focus (the compose window while it sends), and
// what happens meanwhile.
struct DisabledCase {
    const char* name;
    // If true the panel holding the focused control is disabled, else the whole form.
    bool panel;           // the panel holding the control, else the whole form
    bool formInactive;    // another window is active meanwhile; the form is activated again after
    bool otherTakesFocus; // a control outside the panel takes the focus meanwhile
};

class FocusAfterDisabled : public ::testing::TestWithParam<DisabledCase> {};

// The control that had the focus has it again once enabled, as a disabled window keeps its focused control on the
// platform; unless another control took the focus meanwhile. The control before it in the tab order is where a
// window without a focused control would put the focus when it is activated.
TEST_P(FocusAfterDisabled, TheControlThatHadTheFocusHasItAgain)
{
    const DisabledCase& c = GetParam();
    auto form = MakeForm();
    auto* before = new KeyControl(form.get());
    before->SetBounds(10, 10, 80, 20);
    before->SetTabStop(true);
    before->SetParent(form.get());
    auto* panel = new KeyControl(form.get());
    panel->SetBounds(10, 50, 200, 100);
    panel->SetParent(form.get());
    auto* focused = new KeyControl(form.get());
    // The same bounds as before, but inside the panel, so it lies elsewhere on the form.
    focused->SetBounds(10, 10, 80, 20);
    focused->SetTabStop(true);
    focused->SetParent(panel);
    form->Show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get(), kvtest::WaitLimitMs()));
    focused->SetFocus();
    auto other = kvtest::MakeForm(Bounds(600, 100, 100, 100));
    // The cast picks a common type for the conditional's two pointers.
    TControl* disabled = c.panel ? static_cast<TControl*>(panel) : form.get();

    disabled->SetEnabled(false);
    if (c.formInactive) {
        other->Show();
        other->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(other.get(), kvtest::WaitLimitMs()));
    }
    // The control before the panel takes the focus while the panel or form is disabled.
    if (c.otherTakesFocus)
        before->SetFocus();
    disabled->SetEnabled(true);
    if (c.formInactive) {
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get(), kvtest::WaitLimitMs()));
    }
    // The control that took the focus last keeps it; without that step the control focused before
    // the disable has it again.
    TControl* expected = c.otherTakesFocus ? before : focused;
    EXPECT_TRUE(static_cast<TWinControl*>(expected)->Focused()) << c.name;
    // Qt's focus widget must agree with the control's own Focused.
    EXPECT_EQ(form->focusWidget(), expected) << c.name;
}

// Four cases: the form and the panel alone, the form with another window active meanwhile, and the
// panel while another control took the focus.
INSTANTIATE_TEST_SUITE_P(Keys, FocusAfterDisabled,
                         ::testing::Values(DisabledCase{"TheForm", false, false, false},
                                           DisabledCase{"ThePanel", true, false, false},
                                           DisabledCase{"TheFormWhileAnotherWindowIsActive", false, true, false},
                                           DisabledCase{"ThePanelWhileAnotherControlTookTheFocus", true, false, true}),
                         [](const ::testing::TestParamInfo<DisabledCase>& info) { return std::string(info.param.name); });

// Takes the arrow keys in CN_KEYDOWN: they reach neither the form's preview nor KeyDown.
class ArrowTaker : public KeyControl {
public:
    using KeyControl::KeyControl;

protected:
    void WndProc(TMessage& message) override
    {
        // Taking Up and Down here stops them before the form's preview: the test shows Down (40)
        // logged only as "cn 40".
        if (message.Msg == CN_KEYDOWN && (message.WParam == VK_UP || message.WParam == VK_DOWN)) {
            log.push_back("cn " + std::to_string(message.WParam));
            // A non-zero result marks the key taken; other keys go on to KeyControl's handling.
            message.Result = 1;
            return;
        }
        KeyControl::WndProc(message);
    }
};

TEST(Keys, AKeyTakenInCnKeyDownGoesNoFurther)
{
    auto form = MakeForm();
    std::vector<unsigned short> formKeys;
    form->KeyPreview = true;
    form->OnKeyDown = [&formKeys](TObject*, unsigned short& key, TShiftState) { formKeys.push_back(key); };
    auto* taker = new ArrowTaker(form.get());
    taker->SetBounds(0, 0, 50, 20);
    taker->SetParent(form.get());
    form->Show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get(), kvtest::WaitLimitMs()));
    taker->SetFocus();
    QTest::keyClick(form->windowHandle(), Qt::Key_Down);
    QTest::keyClick(form->windowHandle(), Qt::Key_Home);
    // Home (36) is not taken, so it reaches KeyDown; "enter" comes from SetFocus.
    const std::vector<std::string> expected{"enter", "cn 40", "down 36"};
    EXPECT_EQ(taker->log, expected);
    // The form's preview sees only Home: Down was taken in CN_KEYDOWN first.
    EXPECT_EQ(formKeys, std::vector<unsigned short>{VK_HOME});
}

// ---- messages, hooks, timers

class MessageControl : public TCustomControl {
public:
    using TCustomControl::TCustomControl;
    std::vector<unsigned> messages;
    std::vector<unsigned> ticks;
    int textChanges = 0;

protected:
    void WndProc(TMessage& message) override
    {
        // Only messages from WM_USER up to CM_BASE are taken and answered 42; control messages at
        // CM_BASE and above go on to the base.
        if (message.Msg >= WM_USER && message.Msg < CM_BASE) {
            messages.push_back(message.Msg);
            message.Result = 42;
            return;
        }
        TCustomControl::WndProc(message);
    }
    void Timer(unsigned id) override { ticks.push_back(id); }
    void TextChanged() override { ++textChanges; }
};

TEST(ControlMessages, SendMessageIsHandledBeforeItReturns)
{
    auto form = MakeForm();
    auto* c = new MessageControl(form.get());
    c->SetParent(form.get());
    // SendMessage returns the Result set in WndProc, and the message is in the log once the call
    // has returned.
    EXPECT_EQ(SendMessage(c, WM_USER + 2010), 42);
    EXPECT_EQ(c->messages, std::vector<unsigned>{WM_USER + 2010});
}

TEST(ControlMessages, AHookedWindowProcSeesTheMessagesAndPassesThemOn)
{
    auto form = MakeForm();
    auto* c = new MessageControl(form.get());
    c->SetParent(form.get());
    std::vector<unsigned> hooked;
    // The original WindowProc is kept and called from the hook, so the control's own handling
    // still runs: textChanges counts one.
    TWndMethod saved = c->WindowProc;
    c->WindowProc = [&hooked, saved](TMessage& m) {
        hooked.push_back(m.Msg);
        // Without this call the control would never see the messages.
        saved(m);
    };
    c->SetCaption("x");
    c->SetBounds(0, 0, 30, 30);
    EXPECT_NE(std::find(hooked.begin(), hooked.end(), CM_TEXTCHANGED), hooked.end());
    EXPECT_NE(std::find(hooked.begin(), hooked.end(), WM_SIZE), hooked.end());
    EXPECT_EQ(c->textChanges, 1);
}

TEST(ControlMessages, PropertyWritersDoNothingWhenTheValueIsUnchanged)
{
    auto form = MakeForm();
    auto* c = new MessageControl(form.get());
    c->SetParent(form.get());
    c->SetCaption("same");
    c->SetCaption("same");
    // The second SetCaption gives no second change because the text is the same.
    EXPECT_EQ(c->textChanges, 1);
}

TEST(Timers, ControlTimersTickWithTheirIdUntilKilled)
{
    auto form = MakeForm();
    auto* c = new MessageControl(form.get());
    c->SetParent(form.get());
    // Timer id 7 with an interval of 1; each tick reaches Timer with its id.
    c->SetTimer(7, 1);
    // Waits for two ticks to see the timer repeat, not fire once.
    ASSERT_TRUE(kvtest::WaitFor([c] { return c->ticks.size() >= 2; }));
    EXPECT_EQ(c->ticks[0], 7u);
    c->KillTimer(7);
    const size_t count = c->ticks.size();
    kvtest::Pump(30);
    // After KillTimer no tick comes, however long the loop runs.
    EXPECT_EQ(c->ticks.size(), count);
}

TEST(Timers, TheTimerComponentRunsOnlyWithAHandlerAnIntervalAndEnabled)
{
    TTimer timer(nullptr);
    EXPECT_FALSE(timer.Running());
    int fired = 0;
    timer.SetInterval(1);
    timer.SetOnTimer([&fired](TObject*) { ++fired; });
    // It starts enabled: setting an interval and a handler is enough to run it.
    EXPECT_TRUE(timer.Running());
    ASSERT_TRUE(kvtest::WaitFor([&fired] { return fired > 0; }));
    timer.SetEnabled(false);
    EXPECT_FALSE(timer.Running());
    timer.SetEnabled(true);
    timer.SetOnTimer(nullptr);
    // Enabled again but with no handler, it still does not run.
    EXPECT_FALSE(timer.Running());
}

TEST(Controls, DestroyingAParentFreesItsChildrenWhateverTheirOwner)
{
    auto owner = std::make_unique<TComponent>(nullptr);
    auto* panel = new TCustomControl(nullptr);
    auto* child = new LogControl(owner.get());
    // The child is owned by one component and parented by another that has no owner.
    child->SetParent(panel);
    QPointer<LogControl> guard(child);
    delete panel;
    EXPECT_FALSE(guard);
    // Freeing the child through its parent also takes it off its owner's list.
    EXPECT_EQ(owner->ComponentCount(), 0);
}

TEST(Regions, PolygonRegionsRunFromTheLeftEdgeToBeforeTheRightEdge)
{
    const QRegion square = CreatePolygonRgn({{0, 0}, {10, 0}, {10, 5}, {0, 5}});
    // The square from 0 to 10 by 0 to 5 covers x 0..9 and y 0..4: the right and bottom edges are
    // outside.
    EXPECT_EQ(square, QRegion(0, 0, 10, 5));
    const QRegion cut = CreatePolygonRgn({{0, 3}, {3, 0}, {7, 0}, {10, 3}, {10, 6}, {6, 10}, {4, 10}, {0, 6}});
    EXPECT_FALSE(cut.contains(QPoint(0, 0)));
    EXPECT_FALSE(cut.contains(QPoint(2, 0)));
    EXPECT_FALSE(cut.contains(QPoint(1, 1)));
    EXPECT_FALSE(cut.contains(QPoint(9, 0)));
    EXPECT_FALSE(cut.contains(QPoint(7, 0)));
    EXPECT_FALSE(cut.contains(QPoint(0, 9)));
    EXPECT_FALSE(cut.contains(QPoint(9, 9)));
    // On the top edge, running from 3 to 7, the left end 3 is inside and the right end 7 outside;
    // (2,0) and (1,1) lie in the cut corner.
    EXPECT_TRUE(cut.contains(QPoint(3, 0)));
    EXPECT_TRUE(cut.contains(QPoint(0, 3)));
    EXPECT_TRUE(cut.contains(QPoint(5, 5)));
}

TEST(HintWindow, TheFrameLiesOutsideTheClientArea)
{
    THintWindow hint(nullptr);
    hint.ActivateHint(Bounds(50, 60, 100, 20), "text");
    EXPECT_TRUE(hint.Visible());
    EXPECT_EQ(hint.BoundsRect(), Bounds(50, 60, 100, 20));
    // The 100 x 20 hint has a 98 x 18 client area, one pixel of frame on each side.
    EXPECT_EQ(hint.ClientRect(), Rect(0, 0, 98, 18));
    EXPECT_EQ(hint.Caption(), "text");
    hint.ReleaseHandle();
    // Releasing the handle hides the hint.
    EXPECT_FALSE(hint.Visible());
}

} // namespace
