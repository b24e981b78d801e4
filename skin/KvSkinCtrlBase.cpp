/*
 * Ties controls to the skin registry and provides the pop-up machinery. TKvSkinControlClient keeps
 * the manager the registry gives for an element, leaves it on a new request or on destruction, and
 * answers the registry's queries through the wrapped control. TKvPopupOpener records the
 * mouse-press serial when a pop-up closes, so the opener can tell that the same press closed it.
 * TKvPopUpControl listens to application messages and closes on Esc, on a press over a window of
 * another class, or when the application is deactivated.
 */
#include "KvSkinCtrlBase.h"

#include <QGuiApplication>

// ---- TKvSkinControlClient

TKvSkinControlClient::~TKvSkinControlClient()
{
    // Leaving the manager means the registry keeps no pointer to a destroyed client.
    if (skinManager_)
        skinManager_->RemoveControl(this);
}

TKvControlSkinManager* TKvSkinControlClient::RequestSkin(const QString& element, TKvHintInfoClass hintInfoClass)
{
    // Leaves the previous element's manager before joining the new one, so a control belongs to at
    // most one.
    if (skinManager_)
        skinManager_->RemoveControl(this);
    skinManager_ = SkinManagers ? SkinManagers->GetSkinManager(element, this, {}, hintInfoClass) : nullptr;
    return skinManager_;
}

bool TKvSkinControlClient::SkinClientVisible() const { return control_->Visible(); }

bool TKvSkinControlClient::SkinClientWindowed() const { return dynamic_cast<TWinControl*>(control_) != nullptr; }

QObject* TKvSkinControlClient::SkinClientWindow()
{
    auto* window = dynamic_cast<TWinControl*>(control_);
    // nullptr while the windowed control has no handle yet, as well as for windowless controls.
    return window && window->HandleAllocated() ? window : nullptr;
}

void TKvSkinControlClient::SkinClientInvalidate() { control_->Invalidate(); }

// ---- TKvGraphicControl

TKvGraphicControl::TKvGraphicControl(TComponent* owner) : TGraphicControl(owner), TKvSkinControlClient(this)
{
    SetControlStyle(ControlStyle() | csOpaque);
}

// ---- TKvCustomcontrol

TKvCustomcontrol::TKvCustomcontrol(TComponent* owner) : TCustomControl(owner), TKvSkinControlClient(this) {}

void TKvCustomcontrol::InvalidateFrame()
{
    // Strips of 4 pixels on the left and top, 3 at the bottom and 2 on the right, matching the
    // frame's widths.
    InvalidateRect(Rect(0, 0, 4, Height()));
    InvalidateRect(Rect(4, Height() - 3, Width() - 1, Height()));
    InvalidateRect(Rect(4, 0, Width(), 4));
    InvalidateRect(Rect(Width() - 2, 4, Width(), Height()));
}

void TKvCustomcontrol::WndProc(TMessage& message)
{
    if (message.Msg == WM_KVSKINCHANGED) {
        // The message is consumed here and not passed to the base WndProc.
        SkinChanged();
        return;
    }
    TCustomControl::WndProc(message);
}

void TKvCustomcontrol::SkinChanged() { InvalidateRect(Rect(0, 0, ClientWidth(), 18)); }

// ---- TKvPopupOpener

void TKvPopupOpener::PopupClosed(const TRect& openerOnScreen)
{
    const bool pressing = QGuiApplication::mouseButtons() != Qt::NoButton;
    // The serial is kept only when a button is down and the cursor lies over the opener; otherwise
    // it is 0, which PressClosedPopup treats as no press.
    press_ = pressing && openerOnScreen.Contains(GetCursorPos()) ? MousePressSerial() : 0;
}

bool TKvPopupOpener::PressClosedPopup()
{
    const bool closed = press_ != 0 && press_ == MousePressSerial();
    // Cleared after being read, so only the first question about a press can answer true.
    press_ = 0;
    return closed;
}

TPoint PopupPlaceBelow(const TRect& control, int width, int height, const TRect& workArea)
{
    int x = control.Left;
    if (x + width > workArea.Right)
        x = workArea.Right - width;
    if (x < workArea.Left)
        x = workArea.Left;
    // Example: control bottom 700, height 100, work-area bottom 768 puts the pop-up above, at top
    // - 100.
    const int y = control.Bottom + height > workArea.Bottom ? control.Top - height : control.Bottom;
    return {x, y};
}

// ---- TKvPopUpControl

namespace {

// The window flags of a pop-up: a window of its own, on top, that is never activated (a tool-tip window stays
// out of the window manager's hands and out of activation on every platform).
constexpr Qt::WindowFlags kPopupFlags =
    Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus;

QString WindowClassOf(const QWidget* window)
{
    if (const auto* control = dynamic_cast<const TWinControl*>(window))
        return control->WindowClassName();
    // Windows that are not TWinControl are compared by their Qt class name.
    return QString::fromLatin1(window->metaObject()->className());
}

} // namespace

TKvPopUpControl::TKvPopUpControl(TComponent* owner) : TCustomControl(owner), appEvents_(new TApplicationEvents(this))
{
    appEvents_->OnMessage = [this](TMsg& message, bool& handled) { AppMessage(message, handled); };
    appEvents_->OnDeactivate = [this](TObject* sender) { AppDeactivate(sender); };
    SetControlStyle((ControlStyle() | csAcceptsControls | csNoDesignVisible | csReplicatable) & ~csSetCaption);
    setAttribute(Qt::WA_ShowWithoutActivating);
    SetVisible(false);
}

void TKvPopUpControl::SetIsPopup(bool popup)
{
    if (popup == isPopup_)
        return;
    isPopup_ = popup;
    // While designing, only the flag changes; the window is not remade.
    if (ComponentState() & csDesigning)
        return;
    // The control is hidden both before and after the window is remade, so it never shows in its
    // new form until Popup.
    SetVisible(false);
    if (popup)
        MakeWindow(kPopupFlags);
    else
        MakeChild();
    SetVisible(false);
}

void TKvPopUpControl::Popup(const TPoint& point)
{
    if (ComponentState() & csDesigning)
        return;
    const bool outside = !isPopup_ && Parent();
    // Outside popup mode with a parent, the recorded point is converted to screen coordinates;
    // otherwise it is kept as given.
    lastPopupPoint_ = outside ? Parent()->ClientToScreen(point) : point;
    SetBounds(point.x(), point.y(), Width(), Height());
    SetVisible(true);
    raise();
}

void TKvPopUpControl::ClosePopup()
{
    SetVisible(false);
    FireEvent(OnClosePopup, this);
}

void TKvPopUpControl::AppMessage(TMsg& message, bool& handled)
{
    if (!isPopup_ || !Visible())
        return;
    // Esc closes an open pop-up, as the platform's menus do, and goes no further.
    if (message.message == WM_KEYDOWN && message.wParam == VK_ESCAPE) {
        handled = true;
        ClosePopup();
        return;
    }
    if (message.message != WM_NCLBUTTONDOWN && message.message != WM_LBUTTONDOWN &&
        message.message != WM_RBUTTONDOWN)
        return;
    // Presses with no target window, or on the pop-up itself, leave it open.
    if (!message.hwnd || message.hwnd == this)
        return;
    // Pop-ups of one kind (a menu and its submenus) leave each other open.
    const QString target = WindowClassOf(message.hwnd).left(256);
    if (target.compare(WindowClassName().left(256), Qt::CaseInsensitive) != 0)
        ClosePopup();
}

void TKvPopUpControl::AppDeactivate(TObject*)
{
    if (isPopup_ && Visible())
        ClosePopup();
}

// ---- TKvSkinPopUpControl

TKvSkinPopUpControl::TKvSkinPopUpControl(TComponent* owner) : TKvPopUpControl(owner), TKvSkinControlClient(this) {}
