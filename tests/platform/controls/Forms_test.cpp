// Forms: ShowModal and modal results, closing with its actions, window states, moving and sizing by the mouse
// without a window manager, placement; the application's default exception handler.
#include <QMessageBox>
#include <QScopeGuard>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "KvControlsTest.h"

#include "Exception.h"
#include "ExtCtrls.h"

namespace {

std::unique_ptr<TForm> MakeForm() { return kvtest::MakeForm(Bounds(100, 100, 300, 200)); }

// Runs the action once the modal loop is running.
void Later(std::function<void()> action) { QTimer::singleShot(0, qApp, std::move(action)); }

// Runs the action once the form's modal loop is running, then ends the loop (mrOk) unless the action did: also when
// one of its ASSERT_* fails and returns early, so a failed check never leaves the loop running.
void WhileModal(TCustomForm* form, std::function<void()> action)
{
    Later([form, action = std::move(action)] {
        const auto end = qScopeGuard([form] {
            if (form->ModalResult() == mrNone)
                form->SetModalResult(mrOk);
        });
        action();
    });
}

TEST(Modal, ShowModalReturnsTheModalResultSetWhileItRuns)
{
    auto form = MakeForm();
    bool visibleInside = false;
    Later([&] {
        visibleInside = form->Visible() && form->Modal();
        form->SetModalResult(mrOk);
    });
    EXPECT_EQ(form->ShowModal(), mrOk);
    EXPECT_TRUE(visibleInside);
    EXPECT_FALSE(form->Visible());
    EXPECT_FALSE(form->Modal());
}

TEST(Modal, CloseEndsAModalFormWithCancel)
{
    auto form = MakeForm();
    Later([&] { form->Close(); });
    EXPECT_EQ(form->ShowModal(), mrCancel);
}

TEST(Modal, OnCloseQueryCanKeepAModalFormOpen)
{
    auto form = MakeForm();
    int asked = 0;
    form->OnCloseQuery = [&asked](TObject*, bool& canClose) { canClose = ++asked > 1; };
    Later([&] {
        form->SetModalResult(mrYes); // refused: the form stays
        Later([&] {
            EXPECT_TRUE(form->Visible());
            EXPECT_EQ(form->ModalResult(), mrNone);
            form->SetModalResult(mrNo);
        });
    });
    EXPECT_EQ(form->ShowModal(), mrNo);
    EXPECT_EQ(asked, 2);
}

TEST(Modal, AFormFreedWhileItIsModalEndsItsLoop)
{
    auto form = MakeForm();
    TForm* shown = form.get();
    Later([&] { form.reset(); });
    // A loop that never ends cannot be left from here: the test program stops, saying why.
    QTimer stuck;
    stuck.setSingleShot(true);
    QObject::connect(&stuck, &QTimer::timeout, [] {
        std::fprintf(stderr, "the modal loop of a freed form did not end\n");
        std::_Exit(1);
    });
    stuck.start(kvtest::WaitLimitMs());
    EXPECT_EQ(shown->ShowModal(), mrCancel);
    stuck.stop();
    EXPECT_EQ(form, nullptr);
    EXPECT_EQ(TCustomForm::ModalForm(), nullptr);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST(Modal, AVisibleFormCannotBeMadeModal)
{
    auto form = MakeForm();
    form->Show();
    EXPECT_THROW(form->ShowModal(), Exception);
}

struct CloseCase {
    const char* name;
    TCloseAction action;
    bool visibleAfter;
    bool existsAfter;
};

class Closing : public ::testing::TestWithParam<CloseCase> {};

TEST_P(Closing, OnCloseDecidesWhatHappens)
{
    auto* form = new TForm(nullptr);
    QPointer<TForm> guard(form);
    form->OnClose = [](TObject*, TCloseAction& action) { action = GetParam().action; };
    form->Show();
    form->Close();
    kvtest::Pump(20);
    EXPECT_EQ(bool(guard), GetParam().existsAfter);
    if (guard) {
        EXPECT_EQ(form->Visible(), GetParam().visibleAfter);
        delete form;
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, Closing,
                         ::testing::Values(CloseCase{"Hide", caHide, false, true}, CloseCase{"None", caNone, true, true},
                                           CloseCase{"Free", caFree, false, false}),
                         [](const ::testing::TestParamInfo<CloseCase>& info) { return std::string(info.param.name); });

TEST(Forms, OnShowRunsBeforeTheFormIsOnScreenAndOnHideAfter)
{
    auto form = MakeForm();
    std::vector<std::string> log;
    form->OnShow = [&](TObject*) { log.push_back(form->isVisible() ? "show on screen" : "show"); };
    form->OnHide = [&](TObject*) { log.push_back("hide"); };
    form->Show();
    form->Hide();
    const std::vector<std::string> expected{"show", "hide"};
    EXPECT_EQ(log, expected);
}

TEST(Forms, MaximiseTakesTheWorkAreaAndRestoreGivesTheBoundsBack)
{
    auto form = MakeForm();
    form->Show();
    form->SetWindowState(wsMaximized);
    EXPECT_EQ(form->BoundsRect(), WorkAreaOf(form.get()));
    EXPECT_EQ(form->NormalBounds(), Bounds(100, 100, 300, 200));
    form->SetWindowState(wsNormal);
    EXPECT_EQ(form->BoundsRect(), Bounds(100, 100, 300, 200));
}

TEST(Forms, GetMinMaxInfoHandlersShapeTheMaximisedBounds)
{
    auto form = MakeForm();
    TWndMethod saved = form->WindowProc;
    form->WindowProc = [saved](TMessage& m) {
        saved(m);
        if (m.Msg == WM_GETMINMAXINFO) {
            auto* info = reinterpret_cast<TMinMaxInfo*>(m.LParam);
            info->ptMaxSize = TPoint(200, 150);
            info->ptMaxPosition = TPoint(5, 6);
        }
    };
    form->SetWindowState(wsMaximized);
    EXPECT_EQ(form->BoundsRect(), Bounds(5, 6, 200, 150));
}

TEST(Forms, SysCommandsMinimiseMaximiseAndRestore)
{
    auto form = MakeForm();
    form->Show();
    SendMessage(form.get(), WM_SYSCOMMAND, SC_MAXIMIZE);
    EXPECT_EQ(form->WindowState(), wsMaximized);
    SendMessage(form.get(), WM_SYSCOMMAND, SC_RESTORE);
    EXPECT_EQ(form->WindowState(), wsNormal);
    SendMessage(form.get(), WM_SYSCOMMAND, SC_MINIMIZE);
    EXPECT_EQ(form->WindowState(), wsMinimized);
}

// Without a window manager (offscreen has none) the form follows the mouse itself.
TEST(Forms, DragMoveFollowsTheMouseUntilTheButtonIsLetGo)
{
    auto form = MakeForm();
    form->Show();
    kvtest::MousePress(form.get(), TPoint(50, 10));
    const TPoint start = form->ClientToScreen(TPoint(50, 10));
    SendMessage(form.get(), WM_SYSCOMMAND, SC_DRAGMOVE, MAKELPARAM(start.x(), start.y()));
    kvtest::MouseMove(form.get(), TPoint(80, 30));
    EXPECT_EQ(form->BoundsRect(), Bounds(130, 120, 300, 200));
    kvtest::MouseRelease(form.get(), TPoint(50, 10)); // the form moved under the mouse: this is its new place
    EXPECT_EQ(form->BoundsRect(), Bounds(130, 120, 300, 200));
    kvtest::MouseMove(form.get(), TPoint(10, 10));
    EXPECT_EQ(form->BoundsRect(), Bounds(130, 120, 300, 200));
}

TEST(Forms, EdgeSizingKeepsTheOtherEdgesAndTheMinimumSize)
{
    auto form = MakeForm();
    form->SetConstraints({250, 150, 0, 0});
    form->Show();
    const TPoint start = form->ClientToScreen(TPoint(299, 199));
    kvtest::MousePress(form.get(), TPoint(299, 199));
    SendMessage(form.get(), WM_SYSCOMMAND, SC_SIZE + WMSZ_BOTTOMRIGHT, MAKELPARAM(start.x(), start.y()));
    kvtest::MouseMove(form.get(), TPoint(339, 219));
    EXPECT_EQ(form->BoundsRect(), Bounds(100, 100, 340, 220));
    kvtest::MouseRelease(form.get(), TPoint(339, 219));

    const TPoint left = form->ClientToScreen(TPoint(0, 50));
    kvtest::MousePress(form.get(), TPoint(0, 50));
    SendMessage(form.get(), WM_SYSCOMMAND, SC_SIZE + WMSZ_LEFT, MAKELPARAM(left.x(), left.y()));
    kvtest::MouseMove(form.get(), TPoint(200, 50));
    EXPECT_EQ(form->BoundsRect(), Rect(190, 100, 440, 320)) << "no narrower than the minimum width";
    kvtest::MouseRelease(form.get(), TPoint(200, 50));
}

TEST(Forms, ScreenCentredFormsAreCentredOnTheirFirstShow)
{
    auto form = MakeForm();
    form->Position = poScreenCenter;
    form->Show();
    const TRect area = WorkAreaOf(form.get());
    EXPECT_EQ(form->Left(), area.Left + (area.Width() - 300) / 2);
    EXPECT_EQ(form->Top(), area.Top + (area.Height() - 200) / 2);
}

// ---- windows of a modal form: guests, popup parents, activation

// A control that counts the clicks the window system delivers to it.
class Counter : public TCustomControl {
public:
    explicit Counter(TComponent* owner) : TCustomControl(owner)
    {
        SetControlStyle(ControlStyle() & ~csDoubleClicks);
        SetBounds(10, 10, 60, 30);
    }
    int clicks = 0;

protected:
    void Click() override { ++clicks; }
};

// A form elsewhere on the screen with a counter on it.
struct Other {
    Other() : form(kvtest::MakeForm(Bounds(500, 100, 200, 120))), counter(new Counter(form.get()))
    {
        counter->SetParent(form.get());
    }
    // Shown and activated: it has the keys.
    bool ShowActive()
    {
        form->Show();
        form->activateWindow();
        return QTest::qWaitForWindowActive(form.get(), kvtest::WaitLimitMs());
    }
    // A click of the window system on the counter; false when it never arrived (the window was blocked).
    bool Clicked()
    {
        const int before = counter->clicks;
        kvtest::MouseClick(counter, TPoint(5, 5));
        return counter->clicks == before + 1;
    }
    std::unique_ptr<TForm> form;
    Counter* counter;
};

TEST(ModalWindows, AFormShownWhileAModalFormRunsTakesTheMouseAtOnce)
{
    auto modal = MakeForm();
    Other other;
    bool clickedInside = false;
    QWindow* ownerInside = nullptr;
    WhileModal(modal.get(), [&] {
        other.form->Show(); // as help opened by F1 in the lead search, or compose by the about box's link
        clickedInside = other.Clicked();
        ownerInside = other.form->windowHandle()->transientParent();
    });
    modal->ShowModal();
    EXPECT_TRUE(clickedInside);
    EXPECT_EQ(ownerInside, modal->windowHandle()) << "the modal form's guest";
    EXPECT_EQ(other.form->windowHandle()->transientParent(), nullptr) << "let go when the modal form closes";
    EXPECT_TRUE(other.Clicked());
}

TEST(ModalWindows, AVisibleFormBroughtToTheFrontWhileAModalFormRunsTakesTheMouse)
{
    Other other;
    other.form->Show();
    auto modal = MakeForm();
    bool blockedBefore = false, clickedAfter = false;
    WhileModal(modal.get(), [&] {
        blockedBefore = !other.Clicked();
        other.form->BringToFront();
        clickedAfter = other.Clicked();
    });
    modal->ShowModal();
    EXPECT_TRUE(blockedBefore) << "the modal form blocks the windows that were there";
    EXPECT_TRUE(clickedAfter);
    EXPECT_EQ(other.form->windowHandle()->transientParent(), nullptr);
}

TEST(ModalWindows, AModalFormIsTheDialogOfTheActiveFormWhileItRuns)
{
    Other owner;
    ASSERT_TRUE(owner.ShowActive());
    auto modal = MakeForm();
    QWidget* parentInside = nullptr;
    Qt::WindowType typeInside = Qt::Widget;
    QWindow* transientInside = nullptr;
    WhileModal(modal.get(), [&] {
        parentInside = modal->PopupParent();
        typeInside = modal->windowType();
        transientInside = modal->windowHandle()->transientParent();
    });
    modal->ShowModal();
    EXPECT_EQ(parentInside, owner.form.get());
    EXPECT_EQ(typeInside, Qt::Dialog) << "the window system keeps a dialog above its owner";
    EXPECT_EQ(transientInside, owner.form->windowHandle());
    EXPECT_EQ(modal->PopupParent(), nullptr);
    EXPECT_EQ(modal->windowType(), Qt::Window);
}

TEST(ModalWindows, AFormThatIsActivatedHandsTheActivationToItsModalDialog)
{
    Other owner;
    owner.form->Show();
    auto box = MakeForm();
    box->SetPopupParent(owner.form.get());
    std::vector<QWindow*> activated;
    const QMetaObject::Connection watch = QObject::connect(
        qApp, &QGuiApplication::focusWindowChanged, [&activated](QWindow* window) { activated.push_back(window); });
    WhileModal(box.get(), [&] {
        ASSERT_TRUE(QTest::qWaitForWindowActive(box.get(), kvtest::WaitLimitMs()));
        activated.clear();
        owner.form->activateWindow(); // as the compose window did when its send ended
        kvtest::WaitFor([&] { return activated.size() >= 2; });
    });
    box->ShowModal();
    QObject::disconnect(watch);
    EXPECT_EQ(activated, (std::vector<QWindow*>{owner.form->windowHandle(), box->windowHandle()}));
}

TEST(ModalWindows, BringToFrontActivatesTheModalDialogOfTheForm)
{
    Other owner;
    owner.form->Show();
    auto box = MakeForm();
    box->SetPopupParent(owner.form.get());
    QWidget* activeAfter = nullptr;
    WhileModal(box.get(), [&] {
        owner.form->BringToFront();
        kvtest::WaitFor([&] { return QApplication::activeWindow() == box.get(); });
        activeAfter = QApplication::activeWindow();
    });
    box->ShowModal();
    EXPECT_EQ(activeAfter, box.get());
}

// The window a form was opened from is active again when the form goes: a modal one that ends, one that hides, one
// that frees itself.
TEST(ModalWindows, AFormThatGoesGivesTheActivationBackToTheWindowItWasOpenedFrom)
{
    Other owner;
    ASSERT_TRUE(owner.ShowActive());
    const auto ownerActive = [&owner] {
        return kvtest::WaitFor([&owner] { return QApplication::activeWindow() == owner.form.get(); });
    };

    auto box = MakeForm();
    WhileModal(box.get(), [&] { ASSERT_TRUE(QTest::qWaitForWindowActive(box.get(), kvtest::WaitLimitMs())); });
    box->ShowModal();
    EXPECT_TRUE(ownerActive()) << "after a modal form";

    for (const TCloseAction action : {caHide, caFree}) {
        auto* other = new TForm(nullptr);
        QPointer<TForm> guard(other);
        other->SetBounds(150, 150, 200, 100);
        other->OnClose = [action](TObject*, TCloseAction& closeAction) { closeAction = action; };
        other->Show();
        other->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(other, kvtest::WaitLimitMs()));
        other->Close();
        EXPECT_TRUE(ownerActive()) << "after a form closed with action " << action;
        delete guard.data();  // a form that frees itself may not have gone yet
    }
}

// A window disabled while another of its own takes the keys (the compose window while its progress dialog shows)
// is no window a box was opened from, even while the window system has not yet told that the keys moved: the box
// opened meanwhile over the dialog gives the activation back to the dialog when it goes, also when the window was
// enabled again while the box showed.
TEST(ModalWindows, ABoxOpenedWhileTheActiveWindowIsDisabledGivesTheActivationToItsOwner)
{
    Other window;
    ASSERT_TRUE(window.ShowActive());
    auto dialog = MakeForm();
    dialog->SetPopupParent(window.form.get());
    dialog->Show();
    dialog->BringToFront();
    window.form->SetEnabled(false);
    ASSERT_EQ(QApplication::activeWindow(), window.form.get()) << "the dialog's activation has not arrived yet";
    auto box = MakeForm();
    box->SetPopupParent(dialog.get());
    WhileModal(box.get(), [&] {
        ASSERT_TRUE(QTest::qWaitForWindowActive(box.get(), kvtest::WaitLimitMs()));
        window.form->SetEnabled(true);
    });
    box->ShowModal();
    EXPECT_TRUE(kvtest::WaitFor([&] { return QApplication::activeWindow() == dialog.get(); }))
        << "the keys went to " << (QApplication::activeWindow() ? QApplication::activeWindow()->objectName().toStdString()
                                                                : std::string("no window"));
}

// A form brought to the front is the active form at once, as on the platform, though the window system tells it
// later: a modal form shown meanwhile (a question right after a file dialog) is that form's dialog. Once the window
// system has spoken, its activation counts again.
TEST(ModalWindows, AFormBroughtToTheFrontIsTheActiveFormAtOnce)
{
    Other window;
    ASSERT_TRUE(window.ShowActive());
    auto dialog = MakeForm();
    dialog->Show();
    dialog->BringToFront();
    ASSERT_EQ(QApplication::activeWindow(), window.form.get()) << "the window system has not told yet";
    EXPECT_EQ(Screen->ActiveForm(), dialog.get());
    auto box = MakeForm();
    QWindow* owner = nullptr;
    WhileModal(box.get(), [&] { owner = box->windowHandle()->transientParent(); });
    box->ShowModal();
    EXPECT_EQ(owner, dialog->windowHandle());
    ASSERT_TRUE(kvtest::WaitFor([&] { return QApplication::activeWindow() == dialog.get(); }));
    window.form->activateWindow();
    EXPECT_TRUE(kvtest::WaitFor([&] { return Screen->ActiveForm() == window.form.get(); }));
}

// ---- the default exception handler

// A control whose click raises.
class Raiser : public TCustomControl {
public:
    // Two quick clicks are two clicks here, not a double click.
    explicit Raiser(TComponent* owner) : TCustomControl(owner) { SetControlStyle(ControlStyle() & ~csDoubleClicks); }
    int clicks = 0;

protected:
    void Click() override
    {
        ++clicks;
        throw Exception("密码错误");
    }
};

TEST(DefaultHandler, AnExceptionInAHandlerIsShownAndTheLoopGoesOn)
{
    kvtest::ExceptionBoxScope platformBox(nullptr);
    auto form = MakeForm();
    auto* raiser = new Raiser(form.get());
    raiser->SetBounds(10, 10, 50, 30);
    raiser->SetParent(form.get());
    form->Show();
    QString shown;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&shown] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            shown = box->text();
            box->accept();
        }
    });
    closer.start(5);
    kvtest::MouseClick(raiser, TPoint(5, 5));
    ASSERT_TRUE(kvtest::WaitFor([&shown] { return !shown.isEmpty(); }));
    EXPECT_EQ(shown, "密码错误");
    shown.clear();
    kvtest::MouseClick(raiser, TPoint(5, 5));
    ASSERT_TRUE(kvtest::WaitFor([&shown] { return !shown.isEmpty(); }));
    EXPECT_EQ(raiser->clicks, 2);
}

TEST(DefaultHandler, TheExceptionBoxOfTheProgramShowsTheMessage)
{
    std::vector<std::pair<QString, QString>> shown;
    kvtest::ExceptionBoxScope programBox([&shown](const QString& message, const QString& title) {
        shown.emplace_back(message, title);
    });
    Application->Title = QStringLiteral("Quillmate");
    Application->HandleException(nullptr, Exception("“2023-02-31”不是有效的日期"));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].first, QStringLiteral("“2023-02-31”不是有效的日期"));
    EXPECT_EQ(shown[0].second, QStringLiteral("Quillmate"));
}

// While the box shows an exception, the application names the form whose handler raised it (the form of a control,
// of a timer's owner), so that the box goes over that form; none for the application's own hooks.
TEST(DefaultHandler, TheBoxKnowsTheFormWhoseHandlerRaisedIt)
{
    auto form = MakeForm();
    auto* raiser = new Raiser(form.get());
    raiser->SetBounds(10, 10, 50, 30);
    raiser->SetParent(form.get());
    auto* timer = new TTimer(form.get());
    form->Show();
    std::vector<TCustomForm*> owners;
    kvtest::ExceptionBoxScope programBox(
        [&owners](const QString&, const QString&) { owners.push_back(Application->ExceptionForm()); });
    kvtest::MouseClick(raiser, TPoint(5, 5));
    Application->HandleException(timer, Exception("超时"));
    Application->HandleException(Application, Exception("钩子"));
    EXPECT_EQ(owners, (std::vector<TCustomForm*>{form.get(), form.get(), nullptr}));
    EXPECT_EQ(Application->ExceptionForm(), nullptr) << "only while the box shows";
}

// In a test program the box fails the running case with the message, and nothing waits for an answer: an exception
// nobody expected is a failure at once, not a modal box that holds the suite until its time-out.
TEST(DefaultHandler, InATestTheExceptionBoxFailsTheRunningCaseAndTheLoopGoesOn)
{
    auto form = MakeForm();
    auto* raiser = new Raiser(form.get());
    raiser->SetBounds(10, 10, 50, 30);
    raiser->SetParent(form.get());
    form->Show();
    EXPECT_NONFATAL_FAILURE(kvtest::MouseClick(raiser, TPoint(5, 5)), "密码错误");
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_NONFATAL_FAILURE(kvtest::MouseClick(raiser, TPoint(5, 5)), "密码错误");
    EXPECT_EQ(raiser->clicks, 2);
}

TEST(DefaultHandler, OnExceptionTakesTheExceptionInstead)
{
    auto form = MakeForm();
    auto* raiser = new Raiser(form.get());
    raiser->SetBounds(10, 10, 50, 30);
    raiser->SetParent(form.get());
    form->Show();
    std::string caught;
    TObject* sender = nullptr;
    Application->OnException = [&](TObject* s, const std::exception& e) {
        caught = e.what();
        sender = s;
    };
    kvtest::MouseClick(raiser, TPoint(5, 5));
    Application->OnException = nullptr;
    EXPECT_EQ(caught, "密码错误");
    EXPECT_EQ(sender, raiser);
}

// Handlers that the event loop calls outside a control's events are caught where the framework calls them too:
// the sender is the framework's object, not the Qt object the event went to.
TEST(DefaultHandler, ATimersExceptionNamesTheTimer)
{
    TTimer timer(nullptr);
    std::vector<TObject*> senders;
    Application->OnException = [&](TObject* s, const std::exception&) { senders.push_back(s); };
    timer.SetInterval(1);
    timer.SetOnTimer([&timer](TObject*) {
        timer.SetEnabled(false);
        throw Exception("超时");
    });
    const bool fired = kvtest::WaitFor([&senders] { return !senders.empty(); });
    Application->OnException = nullptr;
    ASSERT_TRUE(fired);
    EXPECT_EQ(senders, std::vector<TObject*>{&timer});
}

TEST(DefaultHandler, AMessageHooksExceptionGoesToTheApplicationAndTheMouseStillArrives)
{
    auto form = MakeForm();
    int moves = 0;
    form->OnMouseMove = [&moves](TObject*, TShiftState, int, int) { ++moves; };
    form->Show();
    const int hook = AddMessageHook([](TMsg& message) -> bool {
        if (message.message == WM_MOUSEMOVE)
            throw Exception("钩子");
        return false;
    });
    std::vector<TObject*> senders;
    Application->OnException = [&](TObject* s, const std::exception&) { senders.push_back(s); };
    kvtest::MouseMove(form.get(), TPoint(20, 20));
    Application->OnException = nullptr;
    RemoveMessageHook(hook);
    ASSERT_FALSE(senders.empty());
    EXPECT_EQ(senders.front(), Application);
    EXPECT_GT(moves, 0);
}

} // namespace
