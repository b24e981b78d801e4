#include "Forms.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMessageBox>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QScopeGuard>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>
#include <xcb/xcb.h>

#include "Exception.h"

TApplication* Application = new TApplication();
TScreen* Screen = new TScreen();

namespace {

// The modal forms whose loops run, the innermost last.
std::vector<QPointer<TCustomForm>>& ModalForms()
{
    static std::vector<QPointer<TCustomForm>> forms;
    return forms;
}

// Whether the window belongs to the other one: it is that window or one of its transient windows, at any depth.
bool BelongsTo(const QWindow* window, const QWindow* owner)
{
    return window && owner && (window == owner || owner->isAncestorOf(window, QWindow::IncludeTransients));
}

// The form the program has asked the window system to activate, until the window system gives a window the
// activation: the platform's activation changes at once, the window system's answer comes late, and meanwhile that
// form is the active one.
QPointer<TCustomForm>& ActivationAskedFor()
{
    static QPointer<TCustomForm> form;
    return form;
}

void AskToActivate(TCustomForm* form)
{
    static const bool watching = [] {
        QObject::connect(qApp, &QGuiApplication::focusWindowChanged, qApp, [](QWindow* window) {
            // A window that has gone already may report the activation it had.
            if (window && window->isVisible())
                ActivationAskedFor() = nullptr;
        });
        return true;
    }();
    (void)watching;
    ActivationAskedFor() = QApplication::activeWindow() == form ? nullptr : form;
    form->activateWindow();
}

TCustomForm* FormOfWindow(const QWindow* window)
{
    if (!window)
        return nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->windowHandle() == window)
            return dynamic_cast<TCustomForm*>(w);
    return nullptr;
}

unsigned StyleOf(TFormBorderStyle style, TBorderIcons icons)
{
    unsigned boxes = 0;
    if (icons & biSystemMenu) {
        boxes |= WS_SYSMENU;
        if (icons & biMinimize)
            boxes |= WS_MINIMIZEBOX;
        if (icons & biMaximize)
            boxes |= WS_MAXIMIZEBOX;
    }
    switch (style) {
    case bsNone: return WS_POPUP;
    case bsSingle: return WS_CAPTION | boxes;
    case bsSizeable: return WS_CAPTION | WS_THICKFRAME | boxes;
    case bsDialog: return WS_CAPTION | WS_DLGFRAME | (boxes & WS_SYSMENU);
    case bsToolWindow: return WS_CAPTION | (boxes & WS_SYSMENU);
    case bsSizeToolWin: return WS_CAPTION | WS_THICKFRAME | (boxes & WS_SYSMENU);
    }
    return WS_CAPTION;
}

Qt::WindowFlags FlagsOf(unsigned style)
{
    Qt::WindowFlags flags = Qt::Window;
    if (!(style & WS_CAPTION))
        flags |= Qt::FramelessWindowHint;
    return flags;
}

// Moves or sizes a window by the mouse when the window manager cannot (or there is none): follows the mouse
// until the button is let go.
class TMoveSizeDragger : public QObject {
public:
    TMoveSizeDragger(TCustomForm* form, Qt::Edges edges, const TPoint& start)
        : form_(form), edges_(edges), start_(start), bounds_(form->BoundsRect())
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!qobject_cast<QWindow*>(watched))
            return false;
        if (!form_) {
            deleteLater();
            return false;
        }
        try {
            if (event->type() == QEvent::MouseMove) {
                auto* mouse = static_cast<QMouseEvent*>(event);
                if (!(mouse->buttons() & Qt::LeftButton)) {
                    Finish();
                    return false;
                }
                Follow(mouse->globalPosition().toPoint());
            } else if (event->type() == QEvent::MouseButtonRelease) {
                Follow(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
                Finish();
            }
        } catch (...) {
            HandleEventException(form_.data());
        }
        return false;
    }

private:
    void Finish()
    {
        qApp->removeEventFilter(this);
        deleteLater();
    }

    void Follow(const TPoint& at)
    {
        const int dx = at.x() - start_.x();
        const int dy = at.y() - start_.y();
        if (!edges_) {
            form_->SetBounds(bounds_.Left + dx, bounds_.Top + dy, bounds_.Width(), bounds_.Height());
            return;
        }
        const int minW = std::max(1, form_->Constraints().MinWidth);
        const int minH = std::max(1, form_->Constraints().MinHeight);
        TRect r = bounds_;
        if (edges_ & Qt::LeftEdge)
            r.Left = std::min(bounds_.Left + dx, r.Right - minW);
        if (edges_ & Qt::RightEdge)
            r.Right = std::max(bounds_.Right + dx, r.Left + minW);
        if (edges_ & Qt::TopEdge)
            r.Top = std::min(bounds_.Top + dy, r.Bottom - minH);
        if (edges_ & Qt::BottomEdge)
            r.Bottom = std::max(bounds_.Bottom + dy, r.Top + minH);
        form_->SetBoundsRect(r);
    }

    QPointer<TCustomForm> form_;
    Qt::Edges edges_;
    TPoint start_;
    TRect bounds_;
};

// Tells the X window manager to stop the move or size it runs for the window (_NET_WM_MOVERESIZE_CANCEL); nothing
// off X.
void CancelWindowManagerMove(QWindow* window)
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !window)
        return;
    xcb_connection_t* connection = x11->connection();
    const auto windowId = xcb_window_t(window->winId());
    static const char kMoveResize[] = "_NET_WM_MOVERESIZE";
    const xcb_intern_atom_cookie_t atomAsked = xcb_intern_atom(connection, 0, std::strlen(kMoveResize), kMoveResize);
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(connection, atomAsked, nullptr);
    xcb_get_geometry_reply_t* geometry =
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, windowId), nullptr);
    const auto freeReplies = qScopeGuard([atom, geometry] {
        std::free(atom);
        std::free(geometry);
    });
    if (!atom || !geometry)
        return;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = windowId;
    message.type = atom->atom;
    message.data.data32[2] = 11; // _NET_WM_MOVERESIZE_CANCEL
    message.data.data32[4] = 1;  // asked by an application
    xcb_send_event(connection, 0, geometry->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection);
}

// A move or size the window manager runs takes the mouse from the press on and ends with the release, which the
// window manager then hears of. A release that comes here instead came before the window manager took the mouse
// (a tap, whose press and release the window system sends together): the window manager would wait for a release
// that never comes, the window following the pointer until the next click, so it is told to stop. The watch ends
// at the first mouse message that shows the window manager let go.
class TSystemMoveWatch : public QObject {
public:
    explicit TSystemMoveWatch(TCustomForm* form) : form_(form) { qApp->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!qobject_cast<QWindow*>(watched))
            return false;
        switch (event->type()) {
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
                if (form_)
                    CancelWindowManagerMove(form_->windowHandle());
                Finish();
            }
            return false;
        case QEvent::MouseButtonPress: Finish(); return false;
        case QEvent::MouseMove:
            if (!(static_cast<QMouseEvent*>(event)->buttons() & Qt::LeftButton))
                Finish();
            return false;
        default: return false;
        }
    }

private:
    void Finish()
    {
        qApp->removeEventFilter(this);
        deleteLater();
    }

    QPointer<TCustomForm> form_;
};

Qt::Edges EdgesOf(unsigned command)
{
    switch (command & 0xF) {
    case WMSZ_LEFT: return Qt::LeftEdge;
    case WMSZ_RIGHT: return Qt::RightEdge;
    case WMSZ_TOP: return Qt::TopEdge;
    case WMSZ_TOPLEFT: return Qt::TopEdge | Qt::LeftEdge;
    case WMSZ_TOPRIGHT: return Qt::TopEdge | Qt::RightEdge;
    case WMSZ_BOTTOM: return Qt::BottomEdge;
    case WMSZ_BOTTOMLEFT: return Qt::BottomEdge | Qt::LeftEdge;
    case WMSZ_BOTTOMRIGHT: return Qt::BottomEdge | Qt::RightEdge;
    default: return {};
    }
}

TRect CenteredIn(const TRect& area, int width, int height)
{
    return Bounds(area.Left + (area.Width() - width) / 2, area.Top + (area.Height() - height) / 2, width, height);
}

} // namespace

TRect WorkAreaOf(const TControl* control)
{
    QScreen* screen = control ? control->window()->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? TRect::FromQRect(screen->availableGeometry()) : TRect{};
}

// ---- TCustomForm

TCustomForm::TCustomForm(TComponent* owner) : TCustomControl(owner)
{
    SetVisible(false);
    windowStyle_ = StyleOf(borderStyle_, borderIcons_);
    MakeWindow(FlagsOf(windowStyle_));
    SetControlStyle(csAcceptsControls | csCaptureMouse | csClickEvents | csSetCaption | csDoubleClicks);
    SetColor(clBtnFace);
    SetFont(TFont{});
    SetBounds(0, 0, 320, 240);
}

TCustomForm::~TCustomForm()
{
    // A form freed while it is modal ends its modal loop; ShowModal sees it gone.
    if (modalLoop_)
        modalLoop_->quit();
    if (OnDestroy)
        OnDestroy(this);
    // The components may still reach into the form while they go (the frame skin unhooks it).
    BeginDestruction();
    if (Application && Application->MainForm() == this)
        Application->SetMainForm(nullptr);
}

void TCustomForm::AfterConstruction()
{
    LoadComponents();
    if (OnCreate)
        OnCreate(this);
}

void TCustomForm::LoadComponents()
{
    if (loaded_)
        return;
    loaded_ = true;
    Loaded();
    for (int i = 0; i < ComponentCount(); ++i)
        Components(i)->Loaded();
}

void TCustomForm::SetBorderStyle(TFormBorderStyle style)
{
    if (style == borderStyle_)
        return;
    borderStyle_ = style;
    SetWindowStyle(StyleOf(borderStyle_, borderIcons_));
}

void TCustomForm::SetBorderIcons(TBorderIcons icons)
{
    if (icons == borderIcons_)
        return;
    borderIcons_ = icons;
    SetWindowStyle(StyleOf(borderStyle_, borderIcons_));
}

void TCustomForm::SetWindowStyle(unsigned style)
{
    const bool frameChanged = (style & WS_CAPTION) != (windowStyle_ & WS_CAPTION);
    windowStyle_ = style;
    if (frameChanged)
        ApplyWindowFlags();
}

void TCustomForm::SetFormStyle(TFormStyle style)
{
    if (style == formStyle_)
        return;
    formStyle_ = style;
    ApplyWindowFlags();
}

void TCustomForm::ApplyWindowFlags()
{
    const bool shown = isVisible();
    const Qt::WindowModality modality = windowModality();
    Qt::WindowFlags flags = FlagsOf(windowStyle_);
    if (formStyle_ == fsStayOnTop)
        flags |= Qt::WindowStaysOnTopHint;
    // A dialog of another window: the window system keeps it above that one.
    if (popupParent_)
        flags = (flags & ~Qt::WindowType_Mask) | Qt::Dialog;
    setWindowFlags(flags);
    setWindowModality(modality);
    ApplyPopupParent();
    ApplyGeometry();
    if (shown)
        QWidget::setVisible(true);
}

void TCustomForm::SetPopupParent(QWidget* window)
{
    QWidget* top = window ? window->window() : nullptr;
    if (top == this)
        top = nullptr;
    autoPopupParent_ = false;
    if (top == popupParent_)
        return;
    const bool kindChanged = bool(top) != bool(popupParent_);
    popupParent_ = top;
    if (kindChanged)
        ApplyWindowFlags();
    else
        ApplyPopupParent();
}

// The window system's owner of the form: the modal form it joined, else its popup parent.
void TCustomForm::ApplyPopupParent()
{
    QWidget* owner = host_ ? static_cast<QWidget*>(host_.data()) : popupParent_.data();
    if (!owner && !windowHandle())
        return;
    winId();
    QWindow* ownerWindow = nullptr;
    if (owner) {
        owner->winId();
        ownerWindow = owner->windowHandle();
    }
    if (windowHandle()->transientParent() != ownerWindow)
        windowHandle()->setTransientParent(ownerWindow);
}

TCustomForm* TCustomForm::ModalForm()
{
    std::vector<QPointer<TCustomForm>>& forms = ModalForms();
    while (!forms.empty() && !forms.back())
        forms.pop_back();
    return forms.empty() ? nullptr : forms.back().data();
}

bool TCustomForm::BlockedByModal() const
{
    const QWindow* modal = QGuiApplication::modalWindow();
    return modal && windowHandle() && !BelongsTo(windowHandle(), modal);
}

void TCustomForm::JoinModalForm(TCustomForm* modal)
{
    // Never the guest of a form that belongs to this one.
    if (!modal || modal == this || modal_ || !modal->windowHandle())
        return;
    winId();
    if (BelongsTo(windowHandle(), modal->windowHandle()) || BelongsTo(modal->windowHandle(), windowHandle()))
        return;
    host_ = modal;
    ApplyPopupParent();
}

void TCustomForm::ReleaseGuests()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* guest = dynamic_cast<TCustomForm*>(w); guest && guest->host_ == this) {
            guest->host_ = nullptr;
            guest->ApplyPopupParent();
        }
}

// Without a window manager nothing keeps a window above its owner: the form raises its own windows (modal ones
// last) after itself.
void TCustomForm::RaiseOwnedWindows()
{
    const QWindow* mine = windowHandle();
    if (raisingOwned_ || !mine)
        return;
    raisingOwned_ = true;
    const auto done = qScopeGuard([this] { raisingOwned_ = false; });
    std::vector<QPointer<TCustomForm>> owned, modal;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* form = dynamic_cast<TCustomForm*>(w);
        if (!form || form == this || !form->isVisible() || !form->windowHandle() ||
            form->windowHandle()->transientParent() != mine)
            continue;
        (form->Modal() ? modal : owned).emplace_back(form);
    }
    for (const auto& list : {owned, modal})
        for (const QPointer<TCustomForm>& form : list)
            if (form) {
                form->raise();
                form->RaiseOwnedWindows();
            }
}

void TCustomForm::BringToFront()
{
    winId();
    if (TCustomForm* modal = ModalForm(); modal && BlockedByModal())
        JoinModalForm(modal);
    raise();
    RaiseOwnedWindows();
    // A modal window of this one takes the keys.
    QWindow* modal = QGuiApplication::modalWindow();
    if (modal && modal != windowHandle() && BelongsTo(modal, windowHandle())) {
        if (TCustomForm* form = FormOfWindow(modal)) {
            AskToActivate(form);
        } else {
            ActivationAskedFor() = nullptr;
            modal->requestActivate();
        }
        return;
    }
    AskToActivate(this);
}

bool TCustomForm::HasActivation() const
{
    // The window system may have given this window the keys before the application's activation arrived, as it
    // does for a window that is clicked.
    if (QApplication::activeWindow() == this)
        return true;
    const QWindow* mine = windowHandle();
    return mine && (QGuiApplication::focusWindow() == mine || WindowActivatedByClick() == mine);
}

TCustomForm* TCustomForm::WindowToActivateAfter() const
{
    const auto usable = [this](TCustomForm* form) {
        return form && form != this && form->isVisible() && !form->isMinimized();
    };
    // A form given an owner belongs to it, and the owner has the activation back first: the window that was active
    // when the form showed may be one the activation had not yet left (the window system answers late).
    TCustomForm* owner = dynamic_cast<TCustomForm*>(popupParent_.data());
    TCustomForm* target = nullptr;
    for (TCustomForm* form : {autoPopupParent_ ? nullptr : owner, openedFrom_.data(), host_.data(), owner,
                              ModalForm(), Application->MainForm()})
        if (usable(form)) {
            target = form;
            break;
        }
    if (TCustomForm* modal = ModalForm(); target && target->BlockedByModal() && usable(modal))
        return modal;
    return target;
}

void TCustomForm::HandActivationBack()
{
    if (TCustomForm* target = WindowToActivateAfter())
        target->BringToFront();
}

bool TCustomForm::event(QEvent* e)
{
    // A window made again by the window system library (one that takes a browser) keeps its owner.
    if (e->type() == QEvent::WinIdChange && (host_ || popupParent_) && windowHandle())
        ApplyPopupParent();
    // A window the modal one blocks passes the activation on to it, as the platform's disabled windows do.
    if (e->type() == QEvent::WindowActivate && BlockedByModal())
        if (QWindow* modal = QGuiApplication::modalWindow())
            QTimer::singleShot(0, modal, [modal] {
                if (TCustomForm* form = FormOfWindow(modal))
                    form->BringToFront();
                else if (modal->isVisible())
                    modal->requestActivate();
            });
    return TCustomControl::event(e);
}

TRect TCustomForm::NormalBounds() const { return windowState_ == wsMaximized ? normalBounds_ : BoundsRect(); }

void TCustomForm::SetWindowState(TWindowState state)
{
    if (state == windowState_)
        return;
    const TWindowState old = windowState_;
    if (state == wsMaximized) {
        if (old == wsNormal)
            normalBounds_ = BoundsRect();
        windowState_ = wsMaximized;
        if (old == wsMinimized && isMinimized())
            QWidget::setWindowState(Qt::WindowNoState);
        const TRect area = WorkAreaOf(this);
        TMinMaxInfo info{QPoint(area.Width(), area.Height()), area.TopLeft()};
        Perform(WM_GETMINMAXINFO, 0, reinterpret_cast<std::intptr_t>(&info));
        SetBounds(info.ptMaxPosition.x(), info.ptMaxPosition.y(), info.ptMaxSize.x(), info.ptMaxSize.y());
        return;
    }
    if (state == wsMinimized) {
        if (old == wsNormal)
            normalBounds_ = BoundsRect();
        windowState_ = wsMinimized;
        if (isVisible())
            QWidget::setWindowState(Qt::WindowMinimized);
        return;
    }
    windowState_ = wsNormal;
    if (isMinimized())
        QWidget::setWindowState(Qt::WindowNoState);
    SetBoundsRect(normalBounds_);
}

void TCustomForm::SetModalResult(TModalResult result)
{
    modalResult_ = result;
    if (result != mrNone && modalLoop_)
        modalLoop_->quit();
}

TModalResult TCustomForm::ShowModal()
{
    if (Visible() || !Enabled() || modal_)
        throw Exception("Cannot make a visible window modal");
    QPointer<TCustomForm> guard(this);
    modalResult_ = mrNone;
    if (!popupParent_ || autoPopupParent_) {
        // The dialog of the window it was opened from.
        QWidget* owner = Screen->ActiveForm();
        if (!owner || owner == this || !owner->isVisible())
            owner = ModalForm();
        if (!owner && Application->MainForm() && Application->MainForm()->isVisible())
            owner = Application->MainForm();
        if (owner != this) {
            SetPopupParent(owner);
            autoPopupParent_ = owner != nullptr;
        }
    }
    modal_ = true;
    ModalForms().emplace_back(this);
    setWindowModality(Qt::ApplicationModal);
    Show();
    QEventLoop loop;
    modalLoop_ = &loop;
    for (;;) {
        if (modalResult_ == mrNone && !Application->Terminated())
            loop.exec();
        if (!guard)
            return mrCancel;
        if (Application->Terminated()) {
            modalResult_ = mrCancel;
            break;
        }
        if (modalResult_ != mrNone && CloseModal())
            break;
    }
    modalLoop_ = nullptr;
    modal_ = false;
    std::vector<QPointer<TCustomForm>>& forms = ModalForms();
    forms.erase(std::remove(forms.begin(), forms.end(), QPointer<TCustomForm>(this)), forms.end());
    ReleaseGuests();
    Hide();
    setWindowModality(Qt::NonModal);
    if (autoPopupParent_)
        SetPopupParent(nullptr);
    return modalResult_;
}

bool TCustomForm::CloseModal()
{
    TCloseAction action = caNone;
    if (CloseQuery()) {
        action = caHide;
        DoClose(action);
    }
    if (action == caNone)
        modalResult_ = mrNone;
    else if (action == caFree)
        Release();
    return modalResult_ != mrNone;
}

void TCustomForm::Close()
{
    if (modal_) {
        SetModalResult(mrCancel);
        return;
    }
    if (!CloseQuery())
        return;
    TCloseAction action = caHide;
    DoClose(action);
    if (action == caNone)
        return;
    if (Application->MainForm() == this) {
        Application->Terminate();
    } else if (action == caHide) {
        Hide();
    } else if (action == caMinimize) {
        SetWindowState(wsMinimized);
    } else {
        // The window stays until it is freed: the activation goes back now.
        if (isVisible() && HasActivation())
            HandActivationBack();
        Release();
    }
}

bool TCustomForm::CloseQuery()
{
    bool canClose = true;
    if (OnCloseQuery)
        OnCloseQuery(this, canClose);
    return canClose;
}

void TCustomForm::DoClose(TCloseAction& action) { FireEvent(OnClose, this, action); }

void TCustomForm::DoShow() { FireEvent(OnShow, this); }

void TCustomForm::DoHide() { FireEvent(OnHide, this); }

void TCustomForm::PlaceOnFirstShow()
{
    if (placed_)
        return;
    placed_ = true;
    TRect area;
    if (Position == poScreenCenter) {
        area = WorkAreaOf(this);
    } else if (Position == poMainFormCenter || Position == poOwnerFormCenter) {
        const TCustomForm* other = Position == poMainFormCenter ? Application->MainForm()
                                                                : dynamic_cast<const TCustomForm*>(Owner());
        area = other && other != this ? other->BoundsRect() : WorkAreaOf(this);
    } else {
        return;
    }
    const TRect r = CenteredIn(area, Width(), Height());
    SetBounds(r.Left, r.Top, r.Width(), r.Height());
}

void TCustomForm::setVisible(bool visible)
{
    const bool wasVisible = Visible();
    const bool handBack = !visible && wasVisible && HasActivation();
    if (visible && !wasVisible) {
        // A disabled window takes no keys, though the window system may not yet have told that another window (one
        // of its own) took them: no form is opened from it.
        TCustomForm* active = Screen->ActiveForm();
        openedFrom_ = active != this && active && active->Enabled() ? active : nullptr;
        LoadComponents();
        PlaceOnFirstShow();
        // Opened while a modal form runs: it takes input at once.
        if (!modal_)
            if (TCustomForm* modal = ModalForm()) {
                winId();
                if (BlockedByModal())
                    JoinModalForm(modal);
            }
        DoShow();
    }
    TCustomControl::setVisible(visible);
    // Mapping a window does not raise it, and without a window manager nobody else does: a form that shows comes on
    // top, its own windows above it.
    if (visible && !wasVisible && isVisible()) {
        raise();
        RaiseOwnedWindows();
    }
    if (!visible && wasVisible) {
        DoHide();
        if (handBack)
            HandActivationBack();
    }
}

void TCustomForm::closeEvent(QCloseEvent* e)
{
    e->ignore();
    Close();
}

void TCustomForm::Paint() { FireEvent(OnPaint, this); }

void TCustomForm::WndProc(TMessage& message)
{
    switch (message.Msg) {
    case WM_SYSCOMMAND:
        switch (unsigned(message.WParam) & 0xFFF0) {
        case SC_MINIMIZE: SetWindowState(wsMinimized); return;
        case SC_MAXIMIZE: SetWindowState(wsMaximized); return;
        case SC_RESTORE: SetWindowState(wsNormal); return;
        case SC_CLOSE: Close(); return;
        case SC_MOVE:
        case SC_SIZE: StartMoveSize(unsigned(message.WParam), message.LParam); return;
        default: return;
        }
    case WM_CLOSE: Close(); return;
    case WM_GETMINMAXINFO: return;
    default: TCustomControl::WndProc(message);
    }
}

void TCustomForm::StartMoveSize(unsigned command, std::intptr_t lParam)
{
    const bool move = (command & 0xFFF0) == SC_MOVE;
    const Qt::Edges edges = move ? Qt::Edges() : EdgesOf(command);
    if (!move && !edges)
        return;
    // The window manager does it when there is one; otherwise the form follows the mouse itself.
    QWindow* window = windowHandle();
    if (window && (move ? window->startSystemMove() : window->startSystemResize(edges))) {
        new TSystemMoveWatch(this);
        return;
    }
    const TPoint start = lParam ? TPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)) : GetCursorPos();
    new TMoveSizeDragger(this, edges, start);
}

// ---- TApplication

TApplication::TApplication() : TComponent(nullptr) {}

void TApplication::Notification(TComponent* component, TOperation operation)
{
    TComponent::Notification(component, operation);
    if (operation == opRemove && component == mainForm_)
        mainForm_ = nullptr;
}

void TApplication::Run()
{
    if (!mainForm_)
        return;
    mainForm_->Show();
    // The program's first window takes the keys, as the platform gives a program that starts the foreground;
    // without a window manager nobody else would.
    mainForm_->BringToFront();
    if (!terminated_)
        QApplication::exec();
}

void TApplication::Terminate()
{
    terminated_ = true;
    QCoreApplication::exit(0);
}

void TApplication::ProcessMessages() { QCoreApplication::processEvents(); }

void TApplication::HandleException(TObject* sender, const std::exception& error)
{
    if (OnException)
        OnException(sender, error);
    else
        ShowException(error, sender);
}

void HandleEventException(TObject* sender)
{
    try {
        throw;
    } catch (const std::exception& error) {
        Application->HandleException(sender, error);
    } catch (...) {
        Application->HandleException(sender, Exception("发生未知错误"));
    }
}

TCustomForm* SenderForm(TObject* sender)
{
    for (auto* component = dynamic_cast<TComponent*>(sender); component; component = component->Owner())
        if (auto* control = dynamic_cast<TControl*>(component))
            if (TCustomForm* form = GetParentForm(control))
                return form;
    return nullptr;
}

void TApplication::ShowException(const std::exception& error, TObject* sender)
{
    const QString title = Title.isEmpty() ? QCoreApplication::applicationName() : Title;
    // The form whose handler failed may not be the active one (right after a file dialog the activation has not
    // come back yet): the box goes over that form all the same.
    TCustomForm* form = SenderForm(sender);
    const QPointer<TCustomForm> outer = std::exchange(exceptionForm_, form && form->isVisible() ? form : nullptr);
    const auto restore = qScopeGuard([this, outer] { exceptionForm_ = outer; });
    if (ExceptionBox) {
        ExceptionBox(QString::fromUtf8(error.what()), title);
        return;
    }
    QMessageBox box(QMessageBox::Critical, title, QString::fromUtf8(error.what()), QMessageBox::Ok,
                    exceptionForm_.data());
    box.exec();
}

bool TApplication::HelpContext(int context) { return OnHelp && OnHelp(context); }

// ---- TGuiApplication

// QtGui's setter of the context every GL context may share with; exported, though not in the public headers.
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);

static void FreeSharedGlContext()
{
    delete QOpenGLContext::globalShareContext();
    qt_gl_set_global_share_context(nullptr);
}

// The browser engine asks for shared GL contexts before the application exists (it warns when they were not). Its
// views draw in software, so the shared context is held unmade: no GL driver starts.
static void WithSharedGlContexts()
{
    if (!QOpenGLContext::globalShareContext()) {
        qt_gl_set_global_share_context(new QOpenGLContext);
        qAddPostRoutine(FreeSharedGlContext);
    }
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

// The variable by which the X11 platform chooses its GL integration, read at its first GL question; what it held
// before the application.
static const char kGlIntegration[] = "QT_XCB_GL_INTEGRATION";
static std::optional<QByteArray>& GlIntegrationBefore()
{
    static std::optional<QByteArray> value;
    return value;
}

// The program draws nothing with GL, so the X11 platform loads no GL integration: with one, the browser engine's
// start asks it for a GL configuration, which loads Mesa's driver for nothing, and the driver, unloaded again when
// the display closes, leaves blocks behind that nobody can name.
static void WithoutGlIntegration()
{
    GlIntegrationBefore() = qEnvironmentVariableIsSet(kGlIntegration)
                                ? std::optional<QByteArray>(qgetenv(kGlIntegration))
                                : std::nullopt;
    qputenv(kGlIntegration, "none");
}

// The platform's first GL question, so that it chooses now; then the programs started from here (a browser for a
// link) get the variable as it was.
static void PutBackGlIntegration()
{
    (void)QOpenGLContext::supportsThreadedOpenGL();
    if (GlIntegrationBefore())
        qputenv(kGlIntegration, *GlIntegrationBefore());
    else
        qunsetenv(kGlIntegration);
}

static int& BeforeTheApplication(int& argc)
{
    WithSharedGlContexts();
    WithoutGlIntegration();
    return argc;
}

TGuiApplication::TGuiApplication(int& argc, char** argv) : QApplication(BeforeTheApplication(argc), argv)
{
    PutBackGlIntegration();
}

TGuiApplication::~TGuiApplication() { Application->DestroyComponents(); }

bool TGuiApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        HandleEventException(dynamic_cast<TObject*>(receiver));
    }
    return false;
}

// ---- TScreen

TCustomForm* TScreen::ActiveForm() const
{
    if (TCustomForm* asked = ActivationAskedFor(); asked && asked->isVisible())
        return asked;
    return dynamic_cast<TCustomForm*>(QApplication::activeWindow());
}

TRect TScreen::DesktopRect() const
{
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? TRect::FromQRect(screen->virtualGeometry()) : TRect{};
}

TRect TScreen::WorkAreaRect() const
{
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? TRect::FromQRect(screen->availableGeometry()) : TRect{};
}

TRect TScreen::MonitorRectAt(const TPoint& point) const
{
    QScreen* screen = QGuiApplication::screenAt(point);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? TRect::FromQRect(screen->geometry()) : TRect{};
}
