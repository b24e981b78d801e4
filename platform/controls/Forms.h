// Stands in for the class library's forms unit: top-level forms with their window style, states, modal results and
// ShowModal; the application object with its main form, hint timing and default exception handler; the screen.
#pragma once

#include <QApplication>
#include <QEventLoop>
#include <QPointer>
#include <QWindow>
#include <exception>
#include <functional>

#include "Controls.h"

enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };

enum : unsigned { biSystemMenu = 0x1, biMinimize = 0x2, biMaximize = 0x4, biHelp = 0x8 };
using TBorderIcons = unsigned;

enum TWindowState { wsNormal, wsMinimized, wsMaximized };
enum TFormStyle { fsNormal, fsStayOnTop };
enum TCloseAction { caNone, caHide, caFree, caMinimize };
enum TPosition { poDesigned, poScreenCenter, poMainFormCenter, poOwnerFormCenter };

// The direction of a scroll bar.
enum TScrollBarKind { sbHorizontal, sbVertical };

using TModalResult = int;
constexpr TModalResult mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6,
                       mrNo = 7, mrAll = 8, mrNoToAll = 9, mrYesToAll = 10;

// Window styles of a form (GetWindowLong GWL_STYLE); a form without WS_CAPTION has no frame of the window manager.
constexpr unsigned WS_POPUP = 0x80000000u, WS_CAPTION = 0x00C00000u, WS_BORDER = 0x00800000u;
constexpr unsigned WS_DLGFRAME = 0x00400000u, WS_SYSMENU = 0x00080000u, WS_THICKFRAME = 0x00040000u;
constexpr unsigned WS_MINIMIZEBOX = 0x00020000u, WS_MAXIMIZEBOX = 0x00010000u;

// WM_GETMINMAXINFO: the LParam points to it. The form fills the maximised size and place before handlers adjust.
struct TMinMaxInfo {
    TPoint ptMaxSize;
    TPoint ptMaxPosition;
};

using TCloseEvent = std::function<void(TObject* sender, TCloseAction& action)>;
using TCloseQueryEvent = std::function<void(TObject* sender, bool& canClose)>;

class TCustomForm : public TCustomControl {
public:
    explicit TCustomForm(TComponent* owner);
    ~TCustomForm() override;

    // Runs Loaded on the form's components and then OnCreate (forms made with Create<T>()).
    void AfterConstruction() override;

    TFormBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TFormBorderStyle style);
    TBorderIcons BorderIcons() const { return borderIcons_; }
    void SetBorderIcons(TBorderIcons icons);
    // The window style as the platform keeps it; styles without WS_CAPTION make a window without a frame.
    unsigned WindowStyle() const { return windowStyle_; }
    void SetWindowStyle(unsigned style);

    TFormStyle FormStyle() const { return formStyle_; }
    void SetFormStyle(TFormStyle style); // fsStayOnTop keeps the window above the others

    TWindowState WindowState() const { return windowState_; }
    void SetWindowState(TWindowState state);
    // Where the form goes back to when it is restored (its bounds while it is maximised).
    TRect NormalBounds() const;

    TIcon& Icon() { return icon_; }
    TPosition Position = poDesigned;
    bool KeyPreview = false;
    bool Active() const { return isActiveWindow(); }

    TModalResult ModalResult() const { return modalResult_; }
    void SetModalResult(TModalResult result);
    bool Modal() const { return modal_; }
    // Shows the form modally and runs the message loop until its modal result is set; hides it again, and its owner
    // (else the window it was opened from) has the keys again. A form without a popup parent takes the active form
    // (else the modal, else the main form) as one while it runs.
    TModalResult ShowModal();
    // The innermost modal form that runs, nullptr when none.
    static TCustomForm* ModalForm();

    // The window this form belongs to: the form stays above it (the window system is told it is a dialog of
    // it), and takes input while that window is modal. nullptr: none.
    QWidget* PopupParent() const { return popupParent_; }
    void SetPopupParent(QWidget* window);
    // Brings the form in front of the user: raised, with the windows that belong to it above it again, and
    // activated; a modal window that belongs to it takes the activation. While another modal form runs that
    // blocks this one, the form becomes that form's guest (it takes input at once) until that form closes.
    void BringToFront();
    // Closes the form: a modal one ends with mrCancel; otherwise OnCloseQuery and OnClose decide (hide by
    // default, free with caFree); closing the main form ends the application. A form that goes with the activation
    // gives it back to its owner, else to the window it was opened from.
    void Close();
    virtual bool CloseQuery();

    TNotifyEvent OnCreate;
    TNotifyEvent OnDestroy;
    TNotifyEvent OnShow;
    TNotifyEvent OnHide;
    TNotifyEvent OnPaint;
    TCloseEvent OnClose;
    TCloseQueryEvent OnCloseQuery;

protected:
    void WndProc(TMessage& message) override;
    void Paint() override;
    virtual void DoShow();
    virtual void DoHide();
    virtual void DoClose(TCloseAction& action);
    void setVisible(bool visible) override;
    void closeEvent(QCloseEvent* e) override;
    bool event(QEvent* e) override;

private:
    void LoadComponents();
    void PlaceOnFirstShow();
    void ApplyWindowFlags();
    void StartMoveSize(unsigned command, std::intptr_t lParam);
    bool CloseModal();
    // Windows that belong to a modal form (transient) take input while it runs; a form shown meanwhile joins it.
    bool BlockedByModal() const;
    void JoinModalForm(TCustomForm* modal);
    void ReleaseGuests();
    void ApplyPopupParent();
    void RaiseOwnedWindows();
    // A form that goes off the screen with the activation (also one it is about to get from a click on it) gives it
    // back, as the platform does when an active window is hidden or destroyed: to the owner it was given, else the
    // window it was opened from, the modal form it joined, the owner it took for a modal run, the modal form or the
    // main form, whichever still shows (the modal form when a modal form blocks that one).
    bool HasActivation() const;
    TCustomForm* WindowToActivateAfter() const;
    void HandActivationBack();

    TFormBorderStyle borderStyle_ = bsSizeable;
    TBorderIcons borderIcons_ = biSystemMenu | biMinimize | biMaximize;
    unsigned windowStyle_ = 0;
    TFormStyle formStyle_ = fsNormal;
    TWindowState windowState_ = wsNormal;
    TRect normalBounds_;
    TIcon icon_;
    TModalResult modalResult_ = mrNone;
    bool modal_ = false;
    bool loaded_ = false;
    bool placed_ = false;
    QPointer<QEventLoop> modalLoop_;
    QPointer<QWidget> popupParent_;
    bool autoPopupParent_ = false; // set by ShowModal for the time it runs
    QPointer<TCustomForm> host_;    // the modal form this form joined
    QPointer<TCustomForm> openedFrom_; // the active form when this one was shown, unless it was disabled
    bool raisingOwned_ = false;     // against a ring of owners
};

class TForm : public TCustomForm {
public:
    explicit TForm(TComponent* owner) : TCustomForm(owner) {}
};

using TExceptionEvent = std::function<void(TObject* sender, const std::exception& error)>;
// Shows an exception's message in a box with the given title and waits for the user.
using TExceptionBox = std::function<void(const QString& message, const QString& title)>;
// Shows the help topic of a context; true when it was shown.
using THelpEvent = std::function<bool(int context)>;

// The application object: owns the forms made with CreateForm, knows the main form and the hint timing, and
// handles exceptions that leave an event handler.
class TApplication : public TComponent {
public:
    TApplication();

    template <class T>
    void CreateForm(T*& reference)
    {
        reference = Create<T>(this);
        if (!mainForm_)
            mainForm_ = reference;
    }
    TCustomForm* MainForm() const { return mainForm_; }
    void SetMainForm(TCustomForm* form) { mainForm_ = form; }

    QString Title;
    int HintPause = 500;      // ms before a hint shows
    int HintHidePause = 2500; // ms a hint stays
    bool MainFormOnTaskBar = false;
    TExceptionEvent OnException;

    // Shows the main form, which takes the keys, and runs the message loop until Terminate.
    void Run();
    void Terminate();
    bool Terminated() const { return terminated_; }
    void ProcessMessages();
    // The default handler of an exception that left an event handler: OnException when set, else ShowException.
    void HandleException(TObject* sender, const std::exception& error);
    // Shows the message with the application's title in ExceptionBox, else in the platform's message box; the
    // loop goes on. Sender is the object whose handler raised it.
    void ShowException(const std::exception& error, TObject* sender = nullptr);
    TExceptionBox ExceptionBox;
    // While ShowException shows an exception: the visible form its sender belongs to, which the box belongs over;
    // nullptr when there is none.
    TCustomForm* ExceptionForm() const { return exceptionForm_; }
    // Asks the program's help (OnHelp) for the topic of a context; false when there is no help.
    bool HelpContext(int context);
    THelpEvent OnHelp;

protected:
    void Notification(TComponent* component, TOperation operation) override;

private:
    TCustomForm* mainForm_ = nullptr;
    bool terminated_ = false;
    QPointer<TCustomForm> exceptionForm_;
};

extern TApplication* Application;

// Hands the exception being handled (call it inside a catch) to the application's default handler, Sender being the
// object whose handler raised it. The framework calls it wherever the event loop enters our code (a control's
// events, the application's filters, timers), so that no exception travels on through Qt's event dispatch.
void HandleEventException(TObject* sender);

// The form an event's sender belongs to: a control's form (a pop-up's is the form it was opened from), else that of
// the component's owner; nullptr when none.
TCustomForm* SenderForm(TObject* sender);

// The QApplication of the program: an exception that still reaches Qt's dispatch (from code outside the framework's
// own boundaries) goes to the application's default handler and the message loop goes on. Freeing it frees the
// application's forms first.
class TGuiApplication : public QApplication {
public:
    TGuiApplication(int& argc, char** argv);
    ~TGuiApplication() override;
    bool notify(QObject* receiver, QEvent* event) override;
};

// The screen: the active form and the desktop's areas.
class TScreen {
public:
    // The form with the activation; a form brought to the front has it at once, before the window system tells.
    TCustomForm* ActiveForm() const;
    TRect DesktopRect() const;  // every monitor together
    TRect WorkAreaRect() const; // the primary monitor without the task bar
    TRect MonitorRectAt(const TPoint& point) const; // the whole monitor holding the point, else the primary one
};

extern TScreen* Screen;

// The work area of the monitor a control's window is on (the whole monitor less the task bar and panels).
TRect WorkAreaOf(const TControl* control);
