// Include (instead of KvGuiTest.h) in tests of the control framework and the skinned controls: the application is
// the program's TGuiApplication (made by the test's main), and the helpers drive controls with the window system's own mouse events (through
// the window, as a user's would arrive) and render them to PNG. Link Qt6::Test.
#pragma once

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QPainter>
#include <QPointer>
#include <QTest>
#include <QWindow>
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Forms.h"
#include "KvTestApplication.h"
#include "KvTestSupport.h"
#include "KvTestWaits.h"

namespace kvtest {

// The application's exception box in a test: the running case fails with the exception's message, and the loop goes
// on at once. No modal box waits for an answer nobody gives; a case that expects a box sets its own and puts this one
// back (ExceptionBoxScope).
inline void FailTheCaseForAnExceptionBox(const QString& message, const QString& title)
{
    ADD_FAILURE() << "an exception reached the application's box \"" << title.toStdString()
                  << "\": " << message.toStdString();
}

inline QCoreApplication* MakeControlsApplication(int& argc, char** argv)
{
    auto* application = new TGuiApplication(argc, argv);
    Application->ExceptionBox = FailTheCaseForAnExceptionBox;
    return application;
}

inline const bool kControlsApplicationAsked = AskForApplication(ApplicationKind::Controls, MakeControlsApplication);

// While it lives, the application's exception box is the one given (none: the platform's message box); then the
// test's own comes back.
class ExceptionBoxScope {
public:
    explicit ExceptionBoxScope(TExceptionBox box) : saved_(std::exchange(Application->ExceptionBox, std::move(box))) {}
    ~ExceptionBoxScope() { Application->ExceptionBox = std::move(saved_); }
    ExceptionBoxScope(const ExceptionBoxScope&) = delete;
    ExceptionBoxScope& operator=(const ExceptionBoxScope&) = delete;

private:
    TExceptionBox saved_;
};

// Exceptions a case expects to reach the application's box: while it lives, the box keeps their messages for the
// case to look at instead of failing it; then the test's own box comes back, and any later exception fails the case.
class ExpectedExceptions {
public:
    ExpectedExceptions()
        : box_([this](const QString& message, const QString&) { messages.push_back(message.toStdString()); })
    {
    }
    std::vector<std::string> messages;

private:
    ExceptionBoxScope box_;
};

// A form without a frame at the given place, to hold the controls of a test.
inline std::unique_ptr<TForm> MakeForm(const TRect& bounds)
{
    auto form = std::make_unique<TForm>(nullptr);
    form->SetBorderStyle(bsNone);
    form->SetBoundsRect(bounds);
    return form;
}

// The window that shows a control, created and exposed.
inline QWindow* WindowOf(TControl* control)
{
    QWidget* top = control->window();
    if (!top->isVisible())
        top->show();
    (void)QTest::qWaitForWindowExposed(top->windowHandle(), WaitLimitMs());
    return top->windowHandle();
}

// A point of the control's client area in its window's coordinates.
inline QPoint InWindow(TControl* control, const TPoint& client)
{
    return control->window()->mapFromGlobal(control->ClientToScreen(client));
}

inline void MouseMove(TControl* control, const TPoint& client)
{
    QTest::mouseMove(WindowOf(control), InWindow(control, client));
}

inline void MousePress(TControl* control, const TPoint& client, Qt::MouseButton button = Qt::LeftButton)
{
    QTest::mousePress(WindowOf(control), button, {}, InWindow(control, client));
}

inline void MouseRelease(TControl* control, const TPoint& client, Qt::MouseButton button = Qt::LeftButton)
{
    QTest::mouseRelease(WindowOf(control), button, {}, InWindow(control, client));
}

inline void MouseClick(TControl* control, const TPoint& client, Qt::MouseButton button = Qt::LeftButton)
{
    QTest::mouseClick(WindowOf(control), button, {}, InWindow(control, client));
}

inline void MouseDoubleClick(TControl* control, const TPoint& client)
{
    QTest::mouseDClick(WindowOf(control), Qt::LeftButton, {}, InWindow(control, client));
}

// Runs the event loop until the condition holds (true) or the wait limit passes (false).
inline bool WaitFor(const std::function<bool()>& condition, int timeoutMs = WaitLimitMs())
{
    return RunLoopUntil(condition, timeoutMs);
}

// Lets the event loop run for a while (deferred deletions, timers that should not fire).
inline void Pump(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTest::qSleep(1);
    }
}

// What the widget shows (children included, white outside the window's shape), saved as PNG under the build's test
// output folder.
inline QImage RenderToPng(QWidget* widget, const QString& name)
{
    QImage image = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRegion shape = widget->mask();
    if (!shape.isEmpty())
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (!shape.contains(QPoint(x, y)))
                    image.setPixel(x, y, qRgb(255, 255, 255));
    const QString folder = QString::fromStdString(BinaryDir()) + "/test-output";
    QDir().mkpath(folder);
    image.save(folder + "/" + name + ".png", "PNG");
    return image;
}

// The window with the box over it, where the box shows on the screen, saved as PNG under the build's test output
// folder.
inline QImage RenderWithBox(QWidget* window, QWidget* box, const QString& name)
{
    QImage image = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    {
        QPainter painter(&image);
        painter.drawImage(box->mapToGlobal(QPoint(0, 0)) - window->mapToGlobal(QPoint(0, 0)), box->grab().toImage());
    }
    const QString folder = QString::fromStdString(BinaryDir()) + "/test-output";
    QDir().mkpath(folder);
    image.save(folder + "/" + name + ".png", "PNG");
    return image;
}

// A control of a window by the name a test gives it.
struct NamedControl {
    std::string name;
    const QWidget* control;
};

// The control the window's focus is on: the first of Known that the focused widget is or lies in, walking out from it;
// "(none)" without a focus, "?" and the class of the focused widget when it lies in none of them.
inline std::string FocusedControl(const QWidget* window, const std::vector<NamedControl>& known)
{
    const QWidget* focus = window->focusWidget();
    if (!focus || !focus->hasFocus())
        return "(none)";
    for (const QWidget* w = focus; w && w != window; w = w->parentWidget())
        for (const NamedControl& k : known)
            if (k.control == w)
                return k.name;
    return std::string("? ") + focus->metaObject()->className();
}

// Where one press of Tab after another takes the keys of the active window, from where they are, once round: the
// controls in the order Tab reaches them, starting at the first of Known when Tab reaches it (at most Limit presses).
inline std::vector<std::string> TabRound(QWidget* window, const std::vector<NamedControl>& known,
                                         Qt::KeyboardModifiers modifiers = Qt::NoModifier, int limit = 60)
{
    std::vector<std::string> round;
    for (int i = 0; i < limit; ++i) {
        QTest::keyClick(window->windowHandle(), Qt::Key_Tab, modifiers);
        const std::string at = FocusedControl(window, known);
        if (!round.empty() && at == round.front())
            break;
        round.push_back(at);
    }
    if (!known.empty())
        if (const auto first = std::find(round.begin(), round.end(), known.front().name); first != round.end())
            std::rotate(round.begin(), first, round.end());
    return round;
}

// Ends a modal window as its close button would, whatever it answers to a close: a dialog is rejected; a form's
// modal loop ends with mrCancel, its close query and OnClose overruled (a window that refuses every close but OK,
// as the screen lock does, ends too). Meant for a test that has failed: the form keeps them overruled.
inline void EndModal(QWidget* window)
{
    if (!window || !window->isVisible())
        return;
    if (auto* dialog = qobject_cast<QDialog*>(window)) {
        dialog->reject();
        return;
    }
    auto* form = dynamic_cast<TCustomForm*>(window);
    if (!form || !form->Modal()) {
        window->close();
        return;
    }
    form->OnCloseQuery = nullptr;
    form->OnClose = [onClose = form->OnClose](TObject* sender, TCloseAction& action) {
        if (onClose)
            onClose(sender, action);
        if (action == caNone)
            action = caHide;
    };
    form->SetModalResult(mrCancel);
}

// Guards a check inside a callback. A failed ASSERT_* inside a callback (a timer, a step that answers a modal
// window) only returns from the callback: the modal loop the callback was to end would run on until CTest's limit.
// While the guard lives in such a callback and the callback leaves after a failed ASSERT_*, the window is ended
// (EndModal), so its modal loop returns and the test goes on to its end with the failure.
class EndModalOnFatalFailure {
public:
    explicit EndModalOnFatalFailure(QWidget* window) : window_(window), failures_(FatalFailureCount()) {}
    ~EndModalOnFatalFailure()
    {
        if (Failed())
            EndModal(window_);
    }
    EndModalOnFatalFailure(const EndModalOnFatalFailure&) = delete;
    EndModalOnFatalFailure& operator=(const EndModalOnFatalFailure&) = delete;
    // Whether an ASSERT_* failed since the guard was made.
    bool Failed() const { return FatalFailureCount() > failures_; }

private:
    QPointer<QWidget> window_;
    int failures_;
};

} // namespace kvtest
