/*
 * Builds the control layer on Qt widgets: windowless and windowed controls, layout by Align and
 * Anchors, mouse, key and focus handling, hint windows, and helpers that turn Qt keys and geometry
 * into the platform's terms. One application-wide event filter, created by the first control,
 * watches each window's input. It follows the control under the cursor to send CM_MOUSEENTER and
 * CM_MOUSELEAVE, keeps the press capture and cursor position, and offers mouse, wheel and key
 * messages to registered hooks before delivery. Perform calls a control's WindowProc directly, and
 * TMessage events reach it through event(); WndProc turns messages into virtual handlers that
 * raise the On... events. A windowed parent lays out its children in AlignControl, and
 * ApplyGeometry pushes each control's own Left, Top, Width and Height to Qt, offset by the
 * parent's client origin.
 */
#include "Controls.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QStyleHints>
#include <QTimerEvent>
#include <QWheelEvent>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <utility>

#include "Exception.h"
#include "Forms.h"

// ---- the application's message filter: mouse enter and leave, message hooks

// Sees the window system's input before the widgets do. Follows the control under the mouse and sends CM_MOUSEENTER and CM_MOUSELEAVE as the platform does: while a
// control holds the capture, only it hears of the mouse leaving and coming back. Also hands every mouse and key
// message of the window system to the message hooks before delivery.
class TApplicationFilter : public QObject {
public:
    // The filter is created on first use, by a control's constructor or by any free function
    // below. It filters the whole application and follows focus-window changes from then on.
    static TApplicationFilter& Instance()
    {
        if (!instance_) {
            instance_ = new TApplicationFilter();
            qApp->installEventFilter(instance_);
            QObject::connect(qGuiApp, &QGuiApplication::focusWindowChanged, instance_,
                             [](QWindow* focus) { instance_->FocusMoved(focus); });
        }
        return *instance_;
    }
    // This is null before the first Instance call, so the control destructor can use it without
    // creating the filter.
    static TApplicationFilter* Existing() { return instance_; }

    // A control that goes away or hides stops being the mouse control without hearing of it.
    void Forget(TControl* control)
    {
        // A hidden control is still alive, so the QPointers do not clear themselves; it has to be
        // dropped by hand.
        if (mouseControl_ == control)
            mouseControl_ = nullptr;
        if (captureControl_ == control)
            captureControl_ = nullptr;
    }

    // This capture is taken by a press on a control with csCaptureMouse, or by SetMouseCapture. It
    // ends when the last button comes up (see Filter) or on ReleaseCapture.
    void SetPressCapture(TControl* control) { captureControl_ = control; }
    TControl* CaptureControl() const
    {
        // A Qt mouse grab wins over the press capture, but only when the grabbing widget is a
        // control; any other grabber falls through to captureControl_.
        if (auto* grabber = dynamic_cast<TControl*>(QWidget::mouseGrabber()))
            return grabber;
        return captureControl_;
    }
    void ReleaseCapture()
    {
        // Both kinds of capture are cleared, including a Qt grab held by a widget that is not a
        // control.
        captureControl_ = nullptr;
        if (QWidget* grabber = QWidget::mouseGrabber())
            grabber->releaseMouse();
    }
    // Until the filter has seen a mouse move, press or release, the position comes from Qt's
    // cursor. After that it is the point of the last such event.
    TPoint CursorPos() const { return cursorKnown_ ? cursor_ : QCursor::pos(); }
    // Grows by one on each press the filter sees.
    std::uint64_t PressSerial() const { return pressSerial_; }
    QWindow* ActivatedByClick() const { return activatedByClick_; }

    int AddHook(TMessageHook hook)
    {
        // IDs count up from 1 and a removed ID does not come back. Hooks run in the order they
        // were added.
        hooks_.push_back({++lastHookId_, std::move(hook)});
        return lastHookId_;
    }
    void RemoveHook(int id)
    {
        // An unknown ID is ignored. A hook may remove itself or another hook during RunHooks,
        // which walks a copy of the list.
        hooks_.erase(std::remove_if(hooks_.begin(), hooks_.end(), [id](const Hook& h) { return h.id == id; }),
                     hooks_.end());
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Events reach the window first, then its widgets: the window's copy is the one message of the queue.
        auto* window = qobject_cast<QWindow*>(watched);
        if (!window)
            return false;
        // Pressed runs before the hooks, so ActivatedByClick already names the clicked window when
        // a hook reads it.
        if (event->type() == QEvent::MouseButtonPress)
            Pressed(window);
        // The hooks and the controls' enter and leave handlers run from here.
        try {
            return Filter(event);
        } catch (...) {
            // An exception from a hook or from an enter or leave handler is reported, and the
            // event goes on to Qt as not filtered.
            HandleEventException(Application);
            return false;
        }
    }

private:
    // Returning true stops Qt from delivering the event; only a hook can ask for that.
    bool Filter(QEvent* event)
    {
        switch (event->type()) {
        case QEvent::MouseMove:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // The cursor is recorded before the hooks run, so GetCursorPos inside a hook gives
            // this event's point.
            cursor_ = mouse->globalPosition().toPoint();
            cursorKnown_ = true;
            if (event->type() == QEvent::MouseButtonPress)
                ++pressSerial_;
            const bool swallowed = RunHooks(MouseMessage(mouse));
            // The press capture ends only when no button is held, so releasing one of two held
            // buttons keeps it.
            if (event->type() == QEvent::MouseButtonRelease && mouse->buttons() == Qt::NoButton)
                captureControl_ = nullptr;
            // Track runs after the capture may have ended. From the final release on, enter and
            // leave go to every control again.
            Track(FindControlAt(cursor_));
            return swallowed;
        }
        case QEvent::Wheel: {
            auto* wheel = static_cast<QWheelEvent*>(event);
            // The wheel delta goes in the high word of WParam, as in WM_MOUSEWHEEL: one notch up,
            // 120, gives 120 << 16 = 7864320. LParam stays 0, and the target is the window under
            // the point, not the focused one.
            TMsg msg{WindowFromPoint(wheel->globalPosition().toPoint()), WM_MOUSEWHEEL,
                     std::intptr_t(wheel->angleDelta().y()) << 16, 0, wheel->globalPosition().toPoint()};
            return RunHooks(msg);
        }
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            auto* key = static_cast<QKeyEvent*>(event);
            // Key messages go to the focused widget with the virtual key in WParam. Keys
            // VirtualKeyOf does not know arrive with 0, and the point is the last recorded cursor
            // position.
            TMsg msg{QApplication::focusWidget(), event->type() == QEvent::KeyPress ? WM_KEYDOWN : WM_KEYUP,
                     VirtualKeyOf(key->key()), 0, cursor_};
            return RunHooks(msg);
        }
        case QEvent::Leave:
            // With no capture, the mouse control is dropped and hears CM_MOUSELEAVE. While a
            // capture holds, nothing changes until the next mouse event.
            if (!CaptureControl())
                Track(nullptr);
            return false;
        default:
            return false;
        }
    }

    // A registered hook with the ID that RemoveHook matches.
    struct Hook {
        int id;
        TMessageHook hook;
    };

    // A press in a window that can take the keys gives it them, as the window system does for a click.
    void Pressed(QWindow* window)
    {
        // A press may land in a child window, so this climbs to the top-level one.
        while (window->parent())
            window = window->parent();
        QWindow* focus = QGuiApplication::focusWindow();
        // A press in the window that already has the keys, or in a tooltip, a pop-up or a window
        // that refuses focus, activates nothing, and ActivatedByClick becomes null.
        const bool takesKeys = window != focus && !(window->flags() & Qt::WindowDoesNotAcceptFocus) &&
                               window->type() != Qt::ToolTip && window->type() != Qt::Popup;
        activatedByClick_ = takesKeys ? window : nullptr;
        // The focus window at the press is kept so that FocusMoved can tell the press's own focus
        // change from others.
        focusAtClick_ = focus;
    }
    // The keys went to a window: the clicked one (the application has heard of it now) or another one. The keys
    // leaving the window that had them at the click, or coming back to it, leave the click's activation on its way.
    void FocusMoved(QWindow* focus)
    {
        // Focus going nowhere (null) or back to the window that had it at the press keeps the
        // activation. Focus reaching any other window, including the clicked one, clears it.
        if (focus && focus != focusAtClick_)
            activatedByClick_ = nullptr;
    }

    TMsg MouseMessage(const QMouseEvent* mouse) const
    {
        TMsg msg;
        msg.pt = mouse->globalPosition().toPoint();
        TControl* capture = CaptureControl();
        // Moves and releases go to the capturing control; a press always goes to the window under
        // the point.
        msg.hwnd = capture && mouse->type() != QEvent::MouseButtonPress ? capture : WindowFromPoint(msg.pt);
        // A TGraphicControl is not a message target, so the message names its nearest ancestor
        // that is not one.
        while (msg.hwnd && dynamic_cast<TGraphicControl*>(msg.hwnd))
            msg.hwnd = msg.hwnd->parentWidget();
        const Qt::MouseButton button = mouse->button();
        // Button messages are built from the down message of the left, right or middle button: a
        // press gives it, and a release gives it plus one. So a right release is WM_RBUTTONDOWN +
        // 1. Any other button counts as the left one.
        const unsigned base = button == Qt::RightButton ? WM_RBUTTONDOWN
                              : button == Qt::MiddleButton ? WM_MBUTTONDOWN
                                                           : WM_LBUTTONDOWN;
        if (mouse->type() == QEvent::MouseMove)
            msg.message = WM_MOUSEMOVE;
        else
            msg.message = mouse->type() == QEvent::MouseButtonPress ? base : base + 1;
        // With no window under the point, LParam stays 0. Otherwise it packs the point in the
        // target widget's coordinates, x in the low word and y in the high word.
        if (msg.hwnd) {
            const QPoint local = msg.hwnd->mapFromGlobal(msg.pt);
            msg.lParam = MAKELPARAM(local.x(), local.y());
        }
        return msg;
    }

    // Every hook gets the same message object, so a change one hook makes is seen by the hooks
    // after it.
    bool RunHooks(TMsg msg)
    {
        // The list is copied so hooks can add or remove hooks while running. A hook removed by an
        // earlier one is skipped, and a hook added now waits for the next message. The first hook
        // that returns true swallows the message and stops the rest.
        const std::vector<Hook> hooks = hooks_;
        for (const Hook& h : hooks) {
            const bool still = std::any_of(hooks_.begin(), hooks_.end(), [&h](const Hook& x) { return x.id == h.id; });
            if (still && h.hook(msg))
                return true;
        }
        return false;
    }

    void Track(TControl* control)
    {
        // Nothing is sent while the control under the mouse stays the same. With captured button
        // A, moving onto B sends A CM_MOUSELEAVE and B nothing; moving back onto A sends A
        // CM_MOUSEENTER.
        if (control == mouseControl_)
            return;
        TControl* capture = CaptureControl();
        QPointer<TControl> previous = mouseControl_;
        mouseControl_ = control;
        if (previous && (!capture || previous == capture))
            previous->Perform(CM_MOUSELEAVE);
        // mouseControl_ is a QPointer. If the leave handler deleted the new control, it is null
        // here and no enter is sent.
        if (mouseControl_ && (!capture || mouseControl_ == capture))
            mouseControl_->Perform(CM_MOUSEENTER);
    }

    static inline TApplicationFilter* instance_ = nullptr;
    QPointer<TControl> mouseControl_;
    QPointer<TControl> captureControl_;
    TPoint cursor_;
    bool cursorKnown_ = false;
    std::uint64_t pressSerial_ = 0;
    // The top-level window that the latest press activated. It is cleared by a press that
    // activates nothing and by FocusMoved.
    QPointer<QWindow> activatedByClick_;
    QPointer<QWindow> focusAtClick_;
    std::vector<Hook> hooks_;
    int lastHookId_ = 0;
};

// Each of these goes through Instance, so the first call creates the filter if no control has done
// so yet.
int AddMessageHook(TMessageHook hook) { return TApplicationFilter::Instance().AddHook(std::move(hook)); }
std::uint64_t MousePressSerial() { return TApplicationFilter::Instance().PressSerial(); }
QWindow* WindowActivatedByClick() { return TApplicationFilter::Instance().ActivatedByClick(); }
void RemoveMessageHook(int id) { TApplicationFilter::Instance().RemoveHook(id); }
TPoint GetCursorPos() { return TApplicationFilter::Instance().CursorPos(); }
void ReleaseCapture() { TApplicationFilter::Instance().ReleaseCapture(); }
TControl* GetCaptureControl() { return TApplicationFilter::Instance().CaptureControl(); }

namespace {

// The control of the last press: a double click counts only on the control that had the first click.
QPointer<TControl>& LastPressed()
{
    // Kept as a QPointer, so a deleted control never matches a later double click.
    static QPointer<TControl> last;
    return last;
}

TMouseButton ButtonOf(Qt::MouseButton button)
{
    switch (button) {
    case Qt::RightButton: return mbRight;
    case Qt::MiddleButton: return mbMiddle;
    // NoButton and any button other than right or middle count as the left one.
    default: return mbLeft;
    }
}

bool Contains(const std::vector<TControl*>& list, const TControl* control)
{
    return std::find(list.begin(), list.end(), control) != list.end();
}

// Edges are added in 64 bits: a control parked at Top 2147483647 (below everything) must sort lowest.
bool InsertBefore(const TControl* c1, const TControl* c2, TAlign align)
{
    const auto bottom = [](const TControl* c) { return std::int64_t(c->Top()) + c->Height(); };
    const auto right = [](const TControl* c) { return std::int64_t(c->Left()) + c->Width(); };
    // Top and left order by ascending Top or Left, and ties go after the controls already listed.
    // Bottom and right order by descending bottom or right edge, and ties go before them. DoAlign
    // places the list from the edge inward, so with bottoms of 300 and 250, the 300 one ends up
    // lowest.
    switch (align) {
    case alTop: return c1->Top() < c2->Top();
    case alBottom: return bottom(c1) >= bottom(c2);
    case alLeft: return c1->Left() < c2->Left();
    case alRight: return right(c1) >= right(c2);
    default: return false;
    }
}

// Qt's geometry holds a little less than the platform's coordinates: a widget placed far outside shows nowhere.
int WidgetCoordinate(std::int64_t value)
{
    // QWIDGETSIZE_MAX is 16777215, so 2147483647 becomes 16777215 and -2147483648 becomes
    // -16777215. Width and height are not clamped.
    constexpr std::int64_t kLimit = QWIDGETSIZE_MAX;
    return int(std::clamp(value, -kLimit, kLimit));
}

// A press on a control ends the modes of the form's focused control (a drop-down list closes): CM_CANCELMODE with
// the pressed control in LParam.
void SendCancelMode(TControl* sender)
{
    TCustomForm* form = GetParentForm(sender);
    TControl* active = nullptr;
    // The focused widget may be windowless or may not be a control at all; the nearest TWinControl
    // above it stands for it.
    for (QWidget* w = form ? form->focusWidget() : nullptr; w && !active; w = w->parentWidget())
        active = dynamic_cast<TWinControl*>(w);
    // A press on the focused control itself sends nothing.
    if (active && active != sender)
        active->Perform(CM_CANCELMODE, 0, reinterpret_cast<std::intptr_t>(sender));
}

TAnchors AnchorsOfAlign(TAlign align)
{
    // Anchors follow the edges the alignment holds to; any alignment not listed keeps the default
    // left and top.
    switch (align) {
    case alTop: return akLeft | akTop | akRight;
    case alBottom: return akLeft | akRight | akBottom;
    case alLeft: return akLeft | akTop | akBottom;
    case alRight: return akRight | akTop | akBottom;
    case alClient: return akLeft | akTop | akRight | akBottom;
    default: return akLeft | akTop;
    }
}

// A control that answers WM_NCHITTEST with HTTRANSPARENT hands the mouse over its own surface to its parent.
bool HitTransparent(QWidget* widget, const QPoint& screenPoint)
{
    // A widget that is not a control is never transparent. The screen point goes in LParam, x in
    // the low word and y in the high word.
    auto* control = dynamic_cast<TControl*>(widget);
    return control && control->Perform(WM_NCHITTEST, 0, MAKELPARAM(screenPoint.x(), screenPoint.y())) == HTTRANSPARENT;
}

// Qt hands an ignored mouse event on to the parent widget.
bool PassedToParent(TControl* control, QInputEvent* e, const QPoint& screenPoint)
{
    if (!HitTransparent(control, screenPoint))
        return false;
    // Ignoring is enough to hand the event on; the caller must then leave the event alone.
    e->ignore();
    return true;
}

} // namespace

// ---- TControl

TControl::TControl(TComponent* owner) : QWidget(nullptr), TComponent(owner), measureImage_(1, 1, QImage::Format_ARGB32)
{
    // WindowProc starts as this control's WndProc. Perform and TMessage events both call
    // WindowProc, so a replacement sees every message they carry.
    WindowProc = [this](TMessage& message) { WndProc(message); };
    // Moves arrive even with no button held; Qt's hover events stay off.
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover, false);
    // Controls take no focus by default; SetTabStop and SetTabFocus change this.
    setFocusPolicy(Qt::NoFocus);
    QWidget::setFont(font_.ToQFont());
    // The first control creates the application filter, so enter and leave tracking is running
    // before any control shows.
    TApplicationFilter::Instance();
}

TControl::~TControl()
{
    // The filter drops this control before destruction goes on, so it sends nothing to a control
    // being torn down.
    if (TApplicationFilter* tracker = TApplicationFilter::Existing())
        tracker->Forget(this);
    BeginDestruction();
    // The parent is told while it still holds this control, and it realigns if the control was
    // aligned.
    if (parent_)
        parent_->RemoveControl(this);
    parent_ = nullptr;
}

void TControl::SetParent(TWinControl* parent)
{
    if (parent == parent_)
        return;
    if (parent == this)
        throw Exception("A control cannot be its own parent");
    // The old parent is told while the control is still its child.
    if (parent_)
        parent_->RemoveControl(this);
    parent_ = parent;
    if (topLevel_)
        QWidget::setParent(parent, windowFlags()); // windows keep their flags; the parent owns the window
    else
        QWidget::setParent(parent);
    // A child's widget position includes its parent's client origin, so the geometry is applied
    // again for the new parent.
    ApplyGeometry();
    if (!parent)
        return;
    // Inherited font and colour are taken before InsertControl lays the control out.
    if (parentFont_)
        ParentFontChanged();
    if (parentColor_)
        ParentColorChanged();
    parent->InsertControl(this);
    // A control hidden before it had a parent stays hidden when the parent shows.
    QWidget::setVisible(visible_);
}

void TControl::ConstrainSize(int& width, int& height) const
{
    // Maximums apply first, then minimums, so when MinWidth 200 exceeds MaxWidth 100, a width of
    // 150 becomes 100 and then 200, and the minimum wins. A maximum of 0 means none, and no size
    // drops below 0.
    if (constraints_.MaxWidth > 0)
        width = std::min(width, constraints_.MaxWidth);
    if (constraints_.MaxHeight > 0)
        height = std::min(height, constraints_.MaxHeight);
    width = std::max({width, constraints_.MinWidth, 0});
    height = std::max({height, constraints_.MinHeight, 0});
}

void TControl::SetBounds(int left, int top, int width, int height)
{
    ConstrainSize(width, height);
    // The comparison comes after constraining, so a request that the constraints turn into the
    // current size does nothing.
    if (left == left_ && top == top_ && width == width_ && height == height_)
        return;
    // A size change sends only WM_SIZE, even when the position changed too; a pure move sends
    // WM_MOVE.
    const bool resized = width != width_ || height != height_;
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    ApplyGeometry();
    // The anchor rules are taken again for the new bounds, unless the parent itself is placing the
    // control.
    UpdateAnchorRules();
    if (resized)
        Perform(WM_SIZE, 0, MAKELPARAM(width, height));
    else
        Perform(WM_MOVE, 0, MAKELPARAM(left, top));
    // The parent lays its children out again around the new bounds.
    RequestAlign();
}

void TControl::MakeWindow(Qt::WindowFlags flags)
{
    // Parent_ stays the Qt parent, and Left and Top become window coordinates (see ApplyGeometry).
    topLevel_ = true;
    QWidget::setParent(parent_, flags);
    ApplyGeometry();
}

void TControl::MakeChild()
{
    topLevel_ = false;
    QWidget::setParent(parent_, Qt::WindowFlags());
    ApplyGeometry();
    // Qt hides a widget whose parent changes, so a control meant to be visible is shown again.
    if (parent_ && visible_)
        QWidget::setVisible(true);
}

void TControl::ApplyGeometry()
{
    // Windows and parentless controls use Left and Top as they are. A child sits at its parent's
    // client origin plus Left and Top, summed in 64 bits: origin (2,2) and Left 10 give widget x
    // 12.
    if (topLevel_ || !parent_) {
        setGeometry(WidgetCoordinate(left_), WidgetCoordinate(top_), width_, height_);
        return;
    }
    const TPoint origin = parent_->ClientOrigin();
    setGeometry(WidgetCoordinate(std::int64_t(left_) + origin.x()), WidgetCoordinate(std::int64_t(top_) + origin.y()),
                width_, height_);
}

void TControl::SetClientSize(int width, int height)
{
    // The frame is the bounds minus the client rectangle. With bounds 100×50 and client 98×48,
    // asking for 200×100 sets the bounds to 202×102.
    const TRect client = ClientRect();
    SetBounds(left_, top_, width_ - client.Width() + width, height_ - client.Height() + height);
}

// Client points are shifted by ClientOrigin because the widget's own coordinates include the
// frame.
TPoint TControl::ClientToScreen(const TPoint& point) const { return mapToGlobal(point + ClientOrigin()); }

TPoint TControl::ScreenToClient(const TPoint& point) const { return mapFromGlobal(point) - ClientOrigin(); }

void TControl::SetAlign(TAlign align)
{
    if (align == align_)
        return;
    const TAlign old = align_;
    align_ = align;
    // A new alignment resets the anchors, so anchors set earlier with SetAnchors are lost.
    anchors_ = AnchorsOfAlign(align);
    if (old != alNone || align != alNone)
        RequestAlign();
}

void TControl::SetAnchors(TAnchors anchors)
{
    if (anchors == anchors_)
        return;
    anchors_ = anchors;
    UpdateAnchorRules();
}

void TControl::UpdateAnchorRules()
{
    // While the parent places the control, the recorded rules and parent size stay the ones taken
    // when the bounds were last set from outside the layout.
    if (anchorMove_)
        return;
    // The default left-and-top anchoring needs no rules. An empty parent size tells AlignAnchored
    // to leave the control alone.
    if (anchors_ == (akLeft | akTop) || !parent_) {
        originalParentSize_ = {};
        return;
    }
    // One number per axis is kept for AlignAnchored to use: the width when both side anchors hold,
    // the Left when only the right one does, and the centre when neither does.
    if (anchors_ & akRight)
        anchorRules_.setX((anchors_ & akLeft) ? width_ : left_);
    else
        anchorRules_.setX(left_ + width_ / 2);
    if (anchors_ & akBottom)
        anchorRules_.setY((anchors_ & akTop) ? height_ : top_);
    else
        anchorRules_.setY(top_ + height_ / 2);
    // The parent's client size now is the reference that later sizes are measured against.
    const TRect client = parent_->ClientRect();
    originalParentSize_ = QSize(client.Width(), client.Height());
}

void TControl::SetConstraints(const TSizeConstraints& constraints)
{
    if (constraints == constraints_)
        return;
    constraints_ = constraints;
    // Only a window hands the constraints to Qt, so resizing by the window manager keeps them;
    // children are held by ConstrainSize alone.
    if (topLevel_) {
        setMinimumSize(constraints.MinWidth, constraints.MinHeight);
        setMaximumSize(constraints.MaxWidth > 0 ? constraints.MaxWidth : QWIDGETSIZE_MAX,
                       constraints.MaxHeight > 0 ? constraints.MaxHeight : QWIDGETSIZE_MAX);
    }
    // The current bounds are applied again, so a control now outside the limits is resized at
    // once.
    SetBounds(left_, top_, width_, height_);
}

void TControl::setVisible(bool visible)
{
    const bool changed = visible != visible_;
    visible_ = visible;
    // A hidden control stops being the mouse or capture control.
    if (!visible)
        TApplicationFilter::Instance().Forget(this);
    else if (topLevel_)
        ApplyGeometry();
    // Without a parent and without being a window, the control only records the flag, and
    // SetParent applies visible_ later.
    if (parent_ || topLevel_)
        QWidget::setVisible(visible);
    // Qt's visibility is set even when unchanged, but CM_VISIBLECHANGED and the realign follow
    // only a real change.
    if (!changed)
        return;
    Perform(CM_VISIBLECHANGED, visible);
    RequestAlign();
}

void TControl::SetEnabled(bool enabled)
{
    if (enabled == enabled_)
        return;
    enabled_ = enabled;
    // Qt takes the focus from a widget that is disabled and gives it to no one when it is enabled again.
    if (!enabled) {
        QWidget* focused = window()->focusWidget();
        // The focused widget is remembered only when it is this control or inside it.
        focusWhileDisabled_ = focused && (focused == this || isAncestorOf(focused)) ? focused : nullptr;
    }
    QWidget::setEnabled(enabled);
    if (enabled) {
        const QPointer<QWidget> focused = std::exchange(focusWhileDisabled_, nullptr);
        // Focus is given back only if the window has no focused widget by then and the remembered
        // widget is enabled and visible.
        if (focused && focused->isEnabled() && focused->isVisible() && !window()->focusWidget())
            focused->setFocus(Qt::OtherFocusReason);
    }
    Perform(CM_ENABLEDCHANGED);
}

void TControl::SetCaption(const QString& caption)
{
    if (caption == caption_)
        return;
    caption_ = caption;
    // Only a window shows the caption as its title; CM_TEXTCHANGED goes out either way.
    if (topLevel_)
        setWindowTitle(caption);
    Perform(CM_TEXTCHANGED);
}

void TControl::SetFont(const TFont& font)
{
    // Setting a font, even an equal one, stops following the parent's font.
    parentFont_ = false;
    if (font == font_)
        return;
    font_ = font;
    QWidget::setFont(font_.ToQFont());
    Perform(CM_FONTCHANGED);
    // Children that follow this control's font take the new one and pass it on to their own
    // followers, down the tree.
    TellChildren(&TControl::parentFont_, &TControl::ParentFontChanged);
}

void TControl::SetParentFont(bool parentFont)
{
    if (parentFont == parentFont_)
        return;
    parentFont_ = parentFont;
    if (parentFont && parent_)
        ParentFontChanged();
}

void TControl::ParentFontChanged()
{
    if (!parent_)
        return;
    // SetFont clears parentFont_, so it is set again afterwards to keep following the parent.
    SetFont(parent_->Font());
    parentFont_ = true;
}

void TControl::SetColor(TColor color)
{
    parentColor_ = false;
    if (color == color_)
        return;
    color_ = color;
    Perform(CM_COLORCHANGED);
    // Children that follow this control's colour take the new one, down the tree, as with fonts.
    TellChildren(&TControl::parentColor_, &TControl::ParentColorChanged);
}

void TControl::TellChildren(bool TControl::*follows, void (TControl::*change)())
{
    // Only a windowed control has children. For each child whose flag (parentFont_ or
    // parentColor_) is set, the change method runs.
    if (auto* self = dynamic_cast<TWinControl*>(this))
        for (TControl* child : self->ControlList())
            if (child->*follows)
                (child->*change)();
}

void TControl::SetParentColor(bool parentColor)
{
    if (parentColor == parentColor_)
        return;
    parentColor_ = parentColor;
    if (parentColor && parent_)
        ParentColorChanged();
}

void TControl::ParentColorChanged()
{
    if (!parent_)
        return;
    // SetColor clears parentColor_, so it is set again afterwards to keep following the parent.
    SetColor(parent_->Color());
    parentColor_ = true;
}

void TControl::SetCursor(TCursor cursor)
{
    if (cursor == cursor_)
        return;
    cursor_ = cursor;
    // crDefault unsets the cursor, so the widget shows its parent's.
    if (cursor == crDefault)
        unsetCursor();
    else
        QWidget::setCursor(ScreenCursor(cursor));
}

// csOpaque stays a flag: Qt leaves opaque widgets out of their parent's repaints, while a windowless control of
// the platform is part of its parent's painting.
void TControl::SetControlStyle(TControlStyle style) { controlStyle_ = style; }

// The rectangle is in client coordinates and is shifted by ClientOrigin into the widget's own.
void TControl::InvalidateRect(const TRect& rect) { update(rect.ToQRect().translated(ClientOrigin())); }

TCanvas& TControl::Canvas()
{
    // During painting this is the painter's canvas. Otherwise it is a lasting canvas on a 1×1
    // image, made on first use for measuring. PaintClient carries font, brush, pen and pen
    // position between the two.
    if (paintCanvas_)
        return *paintCanvas_;
    if (!canvas_)
        canvas_ = std::make_unique<TCanvas>(&measureImage_);
    return *canvas_;
}

void TControl::StayUnderWindowedSiblings()
{
    // A windowless child is stacked under the first windowed sibling in Qt's child order, which is
    // lowest first, so it stays under every windowed sibling. Windowed siblings that are windows
    // are passed over.
    if (dynamic_cast<TWinControl*>(this) || topLevel_ || !parentWidget())
        return;
    for (QObject* sibling : parentWidget()->children())
        if (auto* win = dynamic_cast<TWinControl*>(sibling); win && !win->IsTopLevel()) {
            stackUnder(win);
            return;
        }
}

void TControl::BringToFront()
{
    // Raise puts the control over all its siblings; a windowless one then drops back under the
    // windowed ones, so it comes first only among windowless siblings.
    raise();
    StayUnderWindowedSiblings();
    Invalidate();
}

void TControl::SendToBack()
{
    lower();
    Invalidate();
}

// This is also true when the control holds a Qt mouse grab.
bool TControl::MouseCapture() const { return GetCaptureControl() == this; }

void TControl::SetMouseCapture(bool capture)
{
    // Capturing both grabs the mouse in Qt and records the press capture. Releasing acts only when
    // this control holds the capture, and then clears every capture.
    if (capture) {
        grabMouse();
        TApplicationFilter::Instance().SetPressCapture(this);
    } else if (MouseCapture()) {
        ReleaseCapture();
    }
}

std::intptr_t TControl::Perform(unsigned msg, std::intptr_t wParam, std::intptr_t lParam)
{
    // The message goes straight to WindowProc with no event queue. Its Result comes back, and it
    // is 0 when no handler set it.
    TMessage message(msg, wParam, lParam);
    WindowProc(message);
    return message.Result;
}

// Each ID has its own timer and a negative interval becomes 0; timerEvent turns each tick into
// WM_TIMER with the ID in WParam.
void TControl::SetTimer(unsigned id, int milliseconds) { timers_[id].start(std::max(milliseconds, 0), this); }

void TControl::KillTimer(unsigned id)
{
    // An unknown ID is ignored.
    const auto it = timers_.find(id);
    if (it != timers_.end()) {
        it->second.stop();
        timers_.erase(it);
    }
}

void TControl::WndProc(TMessage& message)
{
    // Messages not listed are dropped here, and Result stays 0.
    switch (message.Msg) {
    case WM_SIZE: Resize(); break;
    case WM_TIMER: Timer(unsigned(message.WParam)); break;
    case CM_MOUSEENTER: MouseEnter(); break;
    case CM_MOUSELEAVE: MouseLeave(); break;
    case CM_TEXTCHANGED: TextChanged(); break;
    case CM_FONTCHANGED: FontChanged(); break;
    case CM_COLORCHANGED: ColorChanged(); break;
    case CM_ENABLEDCHANGED: EnabledChanged(); break;
    case CM_VISIBLECHANGED: VisibleChanged(); break;
    default: break;
    }
}

void TControl::Resize() { FireEvent(OnResize, this); }

void TControl::Click() { FireEvent(OnClick, this); }

void TControl::DblClick() { FireEvent(OnDblClick, this); }

void TControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    FireEvent(OnMouseDown, this, button, shift, x, y);
}

void TControl::MouseMove(TShiftState shift, int x, int y) { FireEvent(OnMouseMove, this, shift, x, y); }

void TControl::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    FireEvent(OnMouseUp, this, button, shift, x, y);
}

bool TControl::DoMouseWheel(TShiftState, int, const TPoint&) { return false; }

void TControl::MouseEnter() { FireEvent(OnMouseEnter, this); }

void TControl::MouseLeave() { FireEvent(OnMouseLeave, this); }

void TControl::RequestAlign()
{
    // A parentless control does nothing.
    if (parent_)
        parent_->AlignControl(this);
}

bool TControl::event(QEvent* e)
{
    // Every event of the control passes here: what its handlers raise goes to the application's handler here.
    try {
        if (e->type() == TMessage::EventType()) {
            // A TMessage delivered by SendMessage comes here and goes to WindowProc just as
            // Perform's does.
            WindowProc(*static_cast<TMessage*>(e));
            return true;
        }
        // The framework sends its own enter and leave (see TApplicationFilter).
        if (e->type() == QEvent::Enter || e->type() == QEvent::Leave)
            return true;
        return QWidget::event(e);
    } catch (...) {
        HandleEventException(this);
        // The event counts as handled, so Qt does not pass it on after a failure.
        return true;
    }
}

void TControl::paintEvent(QPaintEvent*)
{
    // The whole widget is the client here, so no translation is needed.
    QPainter painter(this);
    PaintClient(painter);
}

void TControl::PaintClient(QPainter& painter)
{
    TCanvas canvas(&painter);
    // kept is taken before paintCanvas_ is set, so it is the lasting canvas and not the painter's.
    TCanvas& kept = Canvas();
    canvas.Font = kept.Font;
    canvas.Brush = kept.Brush;
    canvas.Pen = kept.Pen;
    canvas.PenPos = kept.PenPos;
    paintCanvas_ = &canvas;
    // The restore runs even if Paint throws. Canvas() then stops pointing at the dead painter
    // canvas, and settings made while painting carry on to the next use.
    struct Restore {
        TControl* control;
        TCanvas& kept;
        TCanvas& canvas;
        ~Restore()
        {
            control->paintCanvas_ = nullptr;
            kept.Font = canvas.Font;
            kept.Brush = canvas.Brush;
            kept.Pen = canvas.Pen;
            kept.PenPos = canvas.PenPos;
        }
    } restore{this, kept, canvas};
    // Windowed controls fill their client with Color before Paint draws.
    if (auto* win = dynamic_cast<TWinControl*>(this))
        win->EraseBackground(canvas);
    Paint();
}

TShiftState TControl::ShiftOf(const QMouseEvent* e) const
{
    // The held buttons are added to the key modifiers. During a press, Qt's buttons() includes the
    // pressed button; during a release, it leaves out the released one.
    TShiftState shift = ShiftOfModifiers(e->modifiers());
    if (e->buttons() & Qt::LeftButton)
        shift |= ssLeft;
    if (e->buttons() & Qt::RightButton)
        shift |= ssRight;
    if (e->buttons() & Qt::MiddleButton)
        shift |= ssMiddle;
    return shift;
}

void TControl::PressMouse(QMouseEvent* e, bool doubleClick)
{
    e->accept();
    QPointer<TControl> pressed(this);
    // The cancel mode goes out first and may delete this control, and then the press is dropped.
    SendCancelMode(this);
    if (!pressed)
        return;
    // A double click counts only when this control also took the previous press; otherwise it is a
    // plain press.
    doubleClick = doubleClick && LastPressed() == this;
    LastPressed() = this;
    // With the press capture set, the filter routes hook messages and enter and leave to this
    // control until the buttons are up.
    if (controlStyle_ & csCaptureMouse)
        TApplicationFilter::Instance().SetPressCapture(this);
    // Qt positions include the frame; subtracting ClientOrigin gives client coordinates.
    const TPoint p = e->position().toPoint() - ClientOrigin();
    const TMouseButton button = ButtonOf(e->button());
    // With csDoubleClicks, a double click gives DblClick (left button and csClickEvents only) and
    // a MouseDown with ssDouble, and arms no click for the release. Without csDoubleClicks, the
    // second press is a plain one.
    if (doubleClick && (controlStyle_ & csDoubleClicks)) {
        if (button == mbLeft && (controlStyle_ & csClickEvents))
            DblClick();
        MouseDown(button, ShiftOf(e) | ssDouble, p.x(), p.y());
        return;
    }
    // A left press arms the click that the release completes.
    if (button == mbLeft && (controlStyle_ & csClickEvents))
        clicked_ = true;
    MouseDown(button, ShiftOf(e), p.x(), p.y());
}

void TControl::mousePressEvent(QMouseEvent* e)
{
    if (!PassedToParent(this, e, e->globalPosition().toPoint()))
        PressMouse(e, false);
}

// Qt gives the second press of a double click as this event alone.
void TControl::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (!PassedToParent(this, e, e->globalPosition().toPoint()))
        PressMouse(e, true);
}

void TControl::mouseReleaseEvent(QMouseEvent* e)
{
    if (PassedToParent(this, e, e->globalPosition().toPoint()))
        return;
    e->accept();
    const TPoint p = e->position().toPoint() - ClientOrigin();
    const TMouseButton button = ButtonOf(e->button());
    // Click may delete the control, and MouseUp is then skipped.
    QPointer<TControl> guard(this);
    // The click fires only when the left button comes up inside the client rectangle after an
    // armed press. A press at (5,5) and a release at (-3,5) give MouseUp but no Click.
    if (button == mbLeft && clicked_) {
        clicked_ = false;
        if (ClientRect().Contains(p))
            Click();
    }
    if (guard)
        MouseUp(button, ShiftOf(e), p.x(), p.y());
}

void TControl::mouseMoveEvent(QMouseEvent* e)
{
    if (PassedToParent(this, e, e->globalPosition().toPoint()))
        return;
    e->accept();
    const TPoint p = e->position().toPoint() - ClientOrigin();
    MouseMove(ShiftOf(e), p.x(), p.y());
}

void TControl::wheelEvent(QWheelEvent* e)
{
    // A control that does not take the wheel passes it to its parent, up to the form.
    if (PassedToParent(this, e, e->globalPosition().toPoint()))
        return;
    e->accept();
    const int delta = e->angleDelta().y();
    // Movement that is only horizontal has no vertical delta and is dropped.
    if (delta == 0)
        return;
    const TShiftState shift = ShiftOfModifiers(e->modifiers());
    const TPoint at = e->globalPosition().toPoint();
    // The wheel climbs from this control through its parents until one DoMouseWheel returns true;
    // the base returns false, so it passes the wheel up.
    for (TControl* c = this; c; c = c->Parent())
        if (c->DoMouseWheel(shift, delta, at))
            return;
}

void TControl::timerEvent(QTimerEvent* e)
{
    // Timers started on this widget by other code fall through to QWidget.
    for (auto& [id, timer] : timers_)
        if (timer.timerId() == e->timerId()) {
            Perform(WM_TIMER, id);
            return;
        }
    QWidget::timerEvent(e);
}

void TControl::moveEvent(QMoveEvent* e)
{
    // Only windows are moved from outside (by the window manager); children move through SetBounds.
    if (!topLevel_ || !isWindow() || !e->spontaneous() || (e->pos().x() == left_ && e->pos().y() == top_))
        return;
    left_ = e->pos().x();
    top_ = e->pos().y();
    Perform(WM_MOVE, 0, MAKELPARAM(left_, top_));
}

void TControl::resizeEvent(QResizeEvent* e)
{
    // Any resize of a window to a size different from the fields is recorded, whoever made it; one
    // made by SetBounds matches the fields and is ignored.
    if (!topLevel_ || !isWindow() || (e->size().width() == width_ && e->size().height() == height_))
        return;
    width_ = e->size().width();
    height_ = e->size().height();
    Perform(WM_SIZE, 0, MAKELPARAM(width_, height_));
}

// ---- TGraphicControl

TGraphicControl::TGraphicControl(TComponent* owner) : TControl(owner) {}

void TGraphicControl::SetTabFocus(bool tabFocus)
{
    if (tabFocus == TabFocus())
        return;
    // A windowless control can join the tab order. It then takes focus by Tab only, not by a
    // click.
    setFocusPolicy(tabFocus ? Qt::TabFocus : Qt::NoFocus);
}

void TGraphicControl::TakeFocus()
{
    // Nothing happens, and no error is raised, when the control is out of the tab order, hidden or
    // disabled.
    if (TabFocus() && isVisible() && isEnabled())
        setFocus(Qt::OtherFocusReason);
}

void TGraphicControl::KeyDown(unsigned short&, TShiftState) {}

void TGraphicControl::KeyUp(unsigned short&, TShiftState) {}

void TGraphicControl::keyPressEvent(QKeyEvent* e)
{
    e->accept();
    unsigned short key = VirtualKeyOf(e->key());
    // A key that VirtualKeyOf does not know is swallowed with no event.
    if (key == 0)
        return;
    const TShiftState shift = ShiftOfModifiers(e->modifiers());
    QPointer<TGraphicControl> guard(this);
    TCustomForm* parentForm = GetParentForm(this);
    const QPointer<TWinControl> form = parentForm;
    // With KeyPreview, the form's KeyDown comes first and may zero the key to stop it. Without it,
    // the form hears the key after the control.
    const bool preview = parentForm && parentForm->KeyPreview;
    if (preview) {
        form->KeyDown(key, shift);
        // After each handler, the control or the form may be gone or the key zeroed, and then
        // processing stops.
        if (!guard || key == 0)
            return;
    }
    KeyDown(key, shift);
    if (!guard || key == 0 || !form)
        return;
    if (!preview) {
        form->KeyDown(key, shift);
        if (!guard || !form || key == 0)
            return;
    }
    // Passing the form as the focused control makes plain letters and digits dialog characters
    // too, as if the form had the focus. A key taken this way produces no KeyPress.
    if (DialogKeyToForm(form, key, shift) || !guard || !form)
        return;
    // The character comes from Qt's text, so changing key in KeyDown does not change it, and it
    // goes to the form's KeyPress.
    if (!e->text().isEmpty()) {
        QChar ch = e->text().at(0);
        form->KeyPress(ch);
    }
}

void TGraphicControl::keyReleaseEvent(QKeyEvent* e)
{
    e->accept();
    unsigned short key = VirtualKeyOf(e->key());
    // Auto-repeat releases are dropped, so a held key gives one KeyUp. The form's KeyUp follows
    // unless the control zeroed the key.
    if (key == 0 || e->isAutoRepeat())
        return;
    const TShiftState shift = ShiftOfModifiers(e->modifiers());
    QPointer<TGraphicControl> guard(this);
    KeyUp(key, shift);
    if (!guard || key == 0)
        return;
    if (TWinControl* form = GetParentForm(this))
        form->KeyUp(key, shift);
}

void TGraphicControl::focusInEvent(QFocusEvent* e)
{
    QWidget::focusInEvent(e);
    switch (e->reason()) {
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    // Tab, Shift+Tab and focus set by code count as the keyboard's choice.
    case Qt::OtherFocusReason: keyboardFocus_ = true; break;
    default:
        // The window came to the front and Qt chose its first control that Tab reaches: the keyboard did not.
        if (!keyboardFocus_) {
            PassFocusOn();
            return;
        }
    }
    FocusChanged();
}

void TGraphicControl::focusOutEvent(QFocusEvent* e)
{
    QWidget::focusOutEvent(e);
    // The window going to the background keeps its focused control.
    if (e->reason() != Qt::ActiveWindowFocusReason && e->reason() != Qt::PopupFocusReason)
        keyboardFocus_ = false;
    FocusChanged();
}

void TGraphicControl::PassFocusOn()
{
    QWidget* top = window();
    // Qt's focus chain is walked from the next widget round to this one. The focus goes to the
    // first widget in the same window that Tab reaches, that is not windowless, has no focus
    // proxy, and is visible and enabled. If there is none, the focus is cleared.
    for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
        const bool candidate = (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !w->focusProxy() &&
                               !dynamic_cast<TGraphicControl*>(w) && w != top && top->isAncestorOf(w) &&
                               w->isVisibleTo(top) && w->isEnabled();
        if (candidate) {
            w->setFocus(Qt::ActiveWindowFocusReason);
            return;
        }
    }
    clearFocus();
}

// ---- TWinControl

TWinControl::TWinControl(TComponent* owner) : TControl(owner) {}

TWinControl::~TWinControl()
{
    // Children go with their parent, while the parent is still whole enough for them to leave it.
    BeginDestruction();
    // The list is built once, before any child is deleted.
    for (TControl* child : ControlList())
        delete child;
}

std::vector<TControl*> TWinControl::ControlList() const
{
    std::vector<TControl*> graphic;
    std::vector<TControl*> windowed;
    // Only controls whose parent_ is this one count. The windowless ones come first, then the
    // windowed ones, each group in Qt's child order.
    for (QObject* object : children()) {
        auto* control = dynamic_cast<TControl*>(object);
        if (!control || control->parent_ != this)
            continue;
        (dynamic_cast<TWinControl*>(control) ? windowed : graphic).push_back(control);
    }
    graphic.insert(graphic.end(), windowed.begin(), windowed.end());
    return graphic;
}

// ControlCount and Controls build the whole list on every call.
int TWinControl::ControlCount() const { return int(ControlList().size()); }

TControl* TWinControl::Controls(int index) const
{
    const std::vector<TControl*> list = ControlList();
    // An index out of range gives null rather than an error.
    return index >= 0 && index < int(list.size()) ? list[size_t(index)] : nullptr;
}

void TWinControl::InsertControl(TControl* control)
{
    // A new child goes under its windowed siblings, takes its anchor rules against this client
    // size, and is laid out at once if aligned.
    control->StayUnderWindowedSiblings();
    control->UpdateAnchorRules();
    if (control->Align() != alNone)
        AlignControl(control);
}

void TWinControl::RemoveControl(TControl* control)
{
    if (Destroying())
        return;
    // Only an aligned child holds space that others take over; anchored and free children leave
    // the layout as it is.
    if (control->Align() != alNone)
        Realign();
}

void TWinControl::EnableAlign()
{
    // At level 0 already, this does nothing. Reaching 0 with a request pending runs Realign.
    if (alignLevel_ > 0 && --alignLevel_ == 0 && alignmentNeeded_)
        Realign();
}

void TWinControl::AlignControl(TControl* control)
{
    if (Destroying())
        return;
    // While aligning is disabled, including during this method's own passes, a request is only
    // noted.
    if (alignLevel_ != 0) {
        alignmentNeeded_ = true;
        return;
    }
    DisableAlign();
    // A child that shows or hides a sibling while it is laid out (a grid and its bars) asks again: the children are
    // laid out again, a few times at most.
    // Only the first pass favours the control that asked; later passes take every child where it now lies.
    for (int pass = 0; pass < 4; ++pass) {
        alignmentNeeded_ = false;
        TRect rect = ClientRect();
        AlignControls(pass == 0 ? control : nullptr, rect);
        if (!alignmentNeeded_)
            break;
    }
    // A request still pending after the fourth pass is dropped, so EnableAlign does not start
    // aligning again.
    alignmentNeeded_ = false;
    EnableAlign();
}

void TWinControl::AlignControls(TControl* control, TRect& rect)
{
    // AdjustClientRect narrows the area first. Then each alignment in turn takes slices from what
    // is left, so top and bottom controls span the full width and left and right ones only the
    // height between them.
    AdjustClientRect(rect);
    for (TAlign align : {alTop, alBottom, alLeft, alRight, alClient})
        DoAlign(control, align, rect);
    // Anchored children are placed last, against the whole client rectangle rather than the area
    // the aligned ones left.
    for (TControl* child : ControlList())
        if (child->Align() == alNone && child->Anchors() != (akLeft | akTop))
            AlignAnchored(child);
}

void TWinControl::DoAlign(TControl* control, TAlign align, TRect& rect)
{
    std::vector<TControl*> list;
    // The control that asked heads the list if it is a visible child with this alignment; the
    // others are inserted by position.
    if (control && control->parent_ == this && control->Visible() && control->Align() == align)
        list.push_back(control);
    for (TControl* child : ControlList()) {
        if (child == control || child->Align() != align || !child->Visible())
            continue;
        size_t j = 0;
        while (j < list.size() && !InsertBefore(child, list[j], align))
            ++j;
        list.insert(list.begin() + long(j), child);
    }
    for (TControl* child : list) {
        // A handler run by an earlier SetBounds may have taken a child away, and such a child is
        // skipped.
        if (!Contains(ControlList(), child))
            continue;
        // Left and right controls keep their width, top and bottom ones their height, and the
        // other dimension fills the area left. In a 300×200 client, a top control 30 high gets
        // (0,0,300,30), and the area then starts at top 30.
        int width = rect.Right - rect.Left;
        if (width < 0 || align == alLeft || align == alRight)
            width = child->Width();
        int height = rect.Bottom - rect.Top;
        if (height < 0 || align == alTop || align == alBottom)
            height = child->Height();
        int left = rect.Left;
        int top = rect.Top;
        switch (align) {
        case alTop: rect.Top += height; break;
        case alBottom: rect.Bottom -= height; top = rect.Bottom; break;
        case alLeft: rect.Left += width; break;
        case alRight: rect.Right -= width; left = rect.Right; break;
        default: break;
        }
        // SetBounds asks this parent to align again. Inside AlignControl that only sets
        // alignmentNeeded_, so a child whose bounds changed costs another pass.
        child->anchorMove_ = true;
        child->SetBounds(left, top, width, height);
        child->anchorMove_ = false;
        // A control held back by its constraints gives back what it did not take.
        switch (align) {
        case alTop: rect.Top -= height - child->Height(); break;
        case alBottom: rect.Bottom += height - child->Height(); break;
        case alLeft: rect.Left -= width - child->Width(); break;
        case alRight: rect.Right += width - child->Width(); break;
        case alClient:
            // An alClient control takes the whole remainder from its top-left corner. With
            // MaxHeight 100 in an area 150 high, rect.Bottom moves up by 50.
            rect.Right -= width - child->Width();
            rect.Bottom -= height - child->Height();
            break;
        default: break;
        }
    }
}

void TWinControl::AlignAnchored(TControl* control)
{
    const QSize original = control->originalParentSize_;
    // No reference size was recorded (default anchors, or no parent at the time), so the control
    // stays where it is.
    if (original.width() == 0 || original.height() == 0)
        return;
    const TRect client = ClientRect();
    const TAnchors anchors = control->Anchors();
    int left = control->Left(), top = control->Top(), width = control->Width(), height = control->Height();
    const TPoint rules = control->anchorRules_;
    // Take a 400-wide client, Left 300 and width 80. Right anchor only: the rule is 300, and at
    // 500 wide, left = 500 - (400 - 300) = 400, so the right gap stays 20. Left and right: the
    // rule is 80, and width = 500 - (400 - 80) = 180. Neither: the rule is 340, and left =
    // 340*500/400 - 40 = 385.
    if (anchors & akRight) {
        if (anchors & akLeft)
            width = client.Width() - (original.width() - rules.x());
        else
            left = client.Width() - (original.width() - rules.x());
    } else if (!(anchors & akLeft)) {
        left = rules.x() * client.Width() / original.width() - width / 2;
    }
    if (anchors & akBottom) {
        if (anchors & akTop)
            height = client.Height() - (original.height() - rules.y());
        else
            top = client.Height() - (original.height() - rules.y());
    } else if (!(anchors & akTop)) {
        top = rules.y() * client.Height() / original.height() - height / 2;
    }
    control->anchorMove_ = true;
    control->SetBounds(left, top, width, height);
    control->anchorMove_ = false;
}

// True once Qt has created the widget's window state.
bool TWinControl::HandleAllocated() const { return testAttribute(Qt::WA_WState_Created); }

QString TWinControl::WindowClassName() const { return QString::fromStdString(ClassName()); }

void TWinControl::SetWindowRgn(const QRegion& region)
{
    windowRgn_ = region;
    // An empty region removes the mask; any other clips the widget, frame included, in widget
    // coordinates.
    if (region.isEmpty())
        clearMask();
    else
        setMask(region);
    update();
}

TRect TWinControl::ClientRect() const
{
    // The frame widths in nc_ are taken off each side, and a frame larger than the control gives
    // an empty rectangle, not a negative one. 100×50 with a 1-pixel frame gives (0,0,98,48).
    return Rect(0, 0, std::max(0, Width() - nc_.Left - nc_.Right), std::max(0, Height() - nc_.Top - nc_.Bottom));
}

void TWinControl::BorderChanged()
{
    TRect client = Rect(0, 0, Width(), Height());
    NCCalcSize(client);
    // NCCalcSize shrinks the full rectangle to the client, and nc_ keeps the width of each side.
    // THintWindow's inflate by -1 makes all four sides 1.
    const TRect nc{client.Left, client.Top, Width() - client.Right, Height() - client.Bottom};
    if (nc == nc_)
        return;
    nc_ = nc;
    // Child positions are offset by the client origin, so every child is placed again.
    for (TControl* child : ControlList())
        child->ApplyGeometry();
    Realign();
    update();
}

void TWinControl::SetTabStop(bool tabStop)
{
    tabStop_ = tabStop;
    // A control out of the tab order takes the focus only when it asks for it (SetFocus): a click on it, or on a
    // windowless control on it, leaves the focus where it is.
    setFocusPolicy(tabStop ? Qt::StrongFocus : Qt::NoFocus);
}

bool TWinControl::CanFocus() const
{
    // Every control up the parent chain must be visible and enabled.
    for (const TControl* c = this; c; c = c->Parent())
        if (!c->Visible() || !c->Enabled())
            return false;
    return true;
}

void TWinControl::SetFocus()
{
    if (!CanFocus())
        throw Exception("Cannot focus a disabled or invisible window");
    setFocus(Qt::OtherFocusReason);
}

void TWinControl::WndProc(TMessage& message)
{
    switch (message.Msg) {
    case WM_SIZE:
        // The frame may depend on the size; the children are laid out before the control hears of it.
        BorderChanged();
        Realign();
        Resize();
        return;
    case WM_SETFOCUS: DoEnter(); return;
    case WM_KILLFOCUS: DoExit(); return;
    case CM_BORDERCHANGED: BorderChanged(); return;
    case CM_DIALOGKEY:
    case CM_DIALOGCHAR:
        // Enter, Esc, accelerators and the like go round the children until one takes the key (a non-zero Result).
        for (TControl* child : ControlList()) {
            // Each child sees the same message through its own WindowProc. A windowed child goes
            // round its own children by default, so the search runs depth first.
            child->WindowProc(message);
            if (message.Result != 0)
                return;
        }
        return;
    default: TControl::WndProc(message);
    }
}

void TWinControl::EraseBackground(TCanvas& canvas)
{
    // Only the client is filled; paintEvent has already moved the painter to the client origin.
    canvas.Brush.Color = Color();
    canvas.Brush.Style = bsSolid;
    canvas.FillRect(ClientRect());
}

void TWinControl::KeyDown(unsigned short& key, TShiftState shift) { FireEvent(OnKeyDown, this, key, shift); }

void TWinControl::KeyUp(unsigned short& key, TShiftState shift) { FireEvent(OnKeyUp, this, key, shift); }

void TWinControl::KeyPress(QChar& key) { FireEvent(OnKeyPress, this, key); }

void TWinControl::DoEnter() { FireEvent(OnEnter, this); }

void TWinControl::DoExit() { FireEvent(OnExit, this); }

void TWinControl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The frame is painted in widget coordinates, and only when there is one. Then the painter
    // moves to the client origin and clips to it, so Paint cannot draw over the frame.
    if (nc_ != TRect{}) {
        TCanvas frame(&painter);
        NCPaint(frame);
    }
    painter.translate(nc_.Left, nc_.Top);
    painter.setClipRect(ClientRect().ToQRect());
    PaintClient(painter);
}

void TWinControl::keyPressEvent(QKeyEvent* e)
{
    unsigned short key = VirtualKeyOf(e->key());
    const TShiftState shift = ShiftOfModifiers(e->modifiers());
    QPointer<TWinControl> guard(this);
    // The control's own key handling comes first; a key it takes goes no further.
    if (key != 0 && Perform(CN_KEYDOWN, key, std::intptr_t(shift)) != 0) {
        e->accept();
        return;
    }
    if (!guard)
        return;
    // A form with KeyPreview sees the keys of its controls first.
    TWinControl* form = GetParentForm(this);
    // The form hears KeyDown before the control only with KeyPreview; without it, the form never
    // gets this KeyDown.
    if (key != 0 && form && form != this && static_cast<TCustomForm*>(form)->KeyPreview) {
        form->KeyDown(key, shift);
        if (!guard)
            return;
    }
    if (key != 0) {
        KeyDown(key, shift);
        if (!guard)
            return;
    }
    // A key that a handler zeroed cannot be a dialog key.
    if (key != 0 && DialogKeyToForm(this, key, shift)) {
        e->accept();
        return;
    }
    if (!guard)
        return;
    // Unknown or zeroed keys give no KeyPress, even with text.
    if (key != 0 && !e->text().isEmpty()) {
        QChar ch = e->text().at(0);
        KeyPress(ch);
    }
    e->accept();
}

void TWinControl::keyReleaseEvent(QKeyEvent* e)
{
    unsigned short key = VirtualKeyOf(e->key());
    // Only the control's own KeyUp runs; the form does not hear of the release.
    if (key != 0)
        KeyUp(key, ShiftOfModifiers(e->modifiers()));
    e->accept();
}

void TWinControl::focusInEvent(QFocusEvent* e)
{
    QWidget::focusInEvent(e);
    // Qt's focus changes become WM_SETFOCUS and WM_KILLFOCUS, so a replaced WindowProc sees them.
    // By default they reach OnEnter and OnExit.
    Perform(WM_SETFOCUS);
}

void TWinControl::focusOutEvent(QFocusEvent* e)
{
    QWidget::focusOutEvent(e);
    Perform(WM_KILLFOCUS);
}

// ---- THintWindow

THintWindow::THintWindow(TComponent* owner) : TCustomControl(owner)
{
    SetVisible(false);
    // The hint is a frameless tooltip that stays on top and never takes the keys, so showing it
    // leaves focus and activation alone. Pressed also ignores presses in it.
    MakeWindow(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
    SetColor(clInfoBk);
    // Run here because the base constructor cannot reach this class's NCCalcSize; the hint gets
    // its 1-pixel frame.
    BorderChanged();
}

void THintWindow::ActivateHint(const TRect& rect, const QString& hint)
{
    SetCaption(hint);
    // The rectangle is in screen coordinates, since the hint is a window.
    SetBounds(rect.Left, rect.Top, rect.Width(), rect.Height());
    Show();
    raise();
    Invalidate();
}

// The widget is only hidden, and it stays for the next hint.
void THintWindow::ReleaseHandle() { Hide(); }

// A 1-pixel frame on each side: 100×20 bounds give a 98×18 client.
void THintWindow::NCCalcSize(TRect& rect) { rect = rect.Inflate(-1, -1); }

void THintWindow::NCPaint(TCanvas& canvas)
{
    // The frame is drawn round the whole widget, in widget coordinates.
    canvas.Brush.Color = clWindowFrame;
    canvas.FrameRect(Rect(0, 0, Width(), Height()));
}

// ---- free functions

TCustomForm* GetParentForm(const TControl* control)
{
    const TControl* top = control;
    // A form placed inside another control is passed by; only the topmost control can be the
    // answer, and it must be a form.
    while (top && top->Parent())
        top = top->Parent();
    return top ? dynamic_cast<TCustomForm*>(const_cast<TControl*>(top)) : nullptr;
}

bool IsAccel(QChar key, const QString& caption)
{
    // The first '&' that is not doubled marks the accelerator, compared without case; '&&' is a
    // literal ampersand and the search skips two places on. Key 'S' with "Save && &Send" passes
    // the doubled one and matches the S of Send.
    for (qsizetype i = caption.indexOf(QLatin1Char('&')); i >= 0 && i + 1 < caption.size();
         i = caption.indexOf(QLatin1Char('&'), i + 2)) {
        const QChar next = caption.at(i + 1);
        if (next != QLatin1Char('&'))
            return next.toUpper() == key.toUpper();
    }
    return false;
}

bool DialogKeyToForm(TWinControl* focused, unsigned short key, TShiftState shift)
{
    TCustomForm* form = GetParentForm(focused);
    if (!form)
        return false;
    const bool formFocused = static_cast<TWinControl*>(form) == focused;
    unsigned msg = 0;
    // Enter and Esc count only with no modifiers and only when the form itself has the focus.
    // Letters and digits count with Alt alone from anywhere, or with no modifier when the form has
    // the focus: Alt+S in an edit becomes CM_DIALOGCHAR and a plain S does not. The form's Result
    // must be non-zero for the key to count as taken.
    if (key == VK_RETURN || key == VK_ESCAPE) {
        if (formFocused && shift == 0)
            msg = CM_DIALOGKEY;
    } else if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z')) {
        if (shift == ssAlt || (shift == 0 && formFocused))
            msg = CM_DIALOGCHAR;
    }
    return msg != 0 && form->Perform(msg, key, std::intptr_t(shift)) != 0;
}

TControl* FindControlAt(const TPoint& screenPoint)
{
    // This starts at Qt's widget under the point and climbs to the first control that is not
    // hit-transparent, passing plain Qt widgets. It gives null over no application widget.
    for (QWidget* w = QApplication::widgetAt(screenPoint); w; w = w->parentWidget())
        if (auto* control = dynamic_cast<TControl*>(w); control && !HitTransparent(control, screenPoint))
            return control;
    return nullptr;
}

QWidget* WindowFromPoint(const TPoint& screenPoint)
{
    QWidget* w = QApplication::widgetAt(screenPoint);
    // Unlike FindControlAt, this stops at any widget that is neither windowless nor transparent,
    // whether or not it is a control.
    while (w && (dynamic_cast<TGraphicControl*>(w) || HitTransparent(w, screenPoint)))
        w = w->parentWidget();
    return w;
}

QRegion CreatePolygonRgn(const std::vector<TPoint>& points)
{
    // Fewer than three points give an empty region.
    if (points.size() < 3)
        return {};
    int minY = points[0].y(), maxY = points[0].y();
    for (const TPoint& p : points) {
        minY = std::min(minY, p.y());
        maxY = std::max(maxY, p.y());
    }
    QRegion region;
    const size_t n = points.size();
    // Rows run from the smallest y up to, but not including, the largest. Each row is filled
    // between pairs of crossings, with both ends rounded up, so a pixel is in when it starts at or
    // after the left crossing and before the right one. For the triangle (0,0),(4,0),(0,4), row 1
    // crosses at 0 and 3 and fills pixels 0 to 2.
    for (int y = minY; y < maxY; ++y) {
        // Where the edges cross the top of the row; an edge owns its upper end, not its lower one.
        std::vector<double> xs;
        for (size_t i = 0; i < n; ++i) {
            const TPoint& a = points[i];
            const TPoint& b = points[(i + 1) % n];
            if (a.y() == b.y() || y < std::min(a.y(), b.y()) || y >= std::max(a.y(), b.y()))
                continue;
            xs.push_back(a.x() + double(y - a.y()) * (b.x() - a.x()) / double(b.y() - a.y()));
        }
        std::sort(xs.begin(), xs.end());
        for (size_t i = 0; i + 1 < xs.size(); i += 2) {
            const int from = int(std::ceil(xs[i]));
            const int to = int(std::ceil(xs[i + 1]));
            if (to > from)
                region += QRect(from, y, to - from, 1);
        }
    }
    return region;
}

unsigned short VirtualKeyOf(int qtKey)
{
    // Digits and letters share codes with the virtual keys, so Qt::Key_A passes through as 'A'. F1
    // to F24 map by offset, and the named keys one by one. Anything else gives 0, which callers
    // take as no key.
    if ((qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) || (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z))
        return static_cast<unsigned short>(qtKey);
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return static_cast<unsigned short>(VK_F1 + (qtKey - Qt::Key_F1));
    switch (qtKey) {
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Tab: return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    default: return 0;
    }
}

TShiftState ShiftOfModifiers(Qt::KeyboardModifiers modifiers)
{
    // Meta and keypad modifiers are not carried over.
    TShiftState shift = 0;
    if (modifiers & Qt::ShiftModifier)
        shift |= ssShift;
    if (modifiers & Qt::ControlModifier)
        shift |= ssCtrl;
    if (modifiers & Qt::AltModifier)
        shift |= ssAlt;
    return shift;
}
