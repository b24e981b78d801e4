// Stands in for the class library's control framework on QWidget: windowless controls (TGraphicControl) and
// windowed ones (TWinControl, TCustomControl) with bounds, alignment, visibility, enabled state, fonts, colours,
// painting through a canvas, the mouse (enter and leave, capture, double clicks, wheel), the keyboard, per-control
// timers and window messages delivered through a replaceable window procedure.
#pragma once

#include <QBasicTimer>
#include <QPointer>
#include <QRegion>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "Canvas.h"
#include "Classes.h"
#include "Cursors.h"
#include "Graphics.h"
#include "Messages.h"
#include "Types.h"

class TWinControl;
class TCustomForm;

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

enum : unsigned { akLeft = 0x1, akTop = 0x2, akRight = 0x4, akBottom = 0x8 };
using TAnchors = unsigned;

// Bits of TControl::ControlStyle.
enum : unsigned {
    csAcceptsControls = 0x1,
    csCaptureMouse = 0x2,
    csClickEvents = 0x8,
    csFramed = 0x10,
    csSetCaption = 0x20,
    csOpaque = 0x40,
    csDoubleClicks = 0x80,
    csNoDesignVisible = 0x400,
    csReplicatable = 0x800,
};
using TControlStyle = unsigned;

enum TMouseButton { mbLeft, mbRight, mbMiddle };

enum : unsigned { ssShift = 0x1, ssAlt = 0x2, ssCtrl = 0x4, ssLeft = 0x8, ssRight = 0x10, ssMiddle = 0x20, ssDouble = 0x40 };
using TShiftState = unsigned;

// Virtual key codes (letters and digits are their upper-case ASCII codes).
constexpr unsigned short VK_BACK = 0x08, VK_TAB = 0x09, VK_RETURN = 0x0D, VK_SHIFT = 0x10, VK_CONTROL = 0x11;
constexpr unsigned short VK_MENU = 0x12, VK_ESCAPE = 0x1B, VK_SPACE = 0x20, VK_PRIOR = 0x21, VK_NEXT = 0x22;
constexpr unsigned short VK_END = 0x23, VK_HOME = 0x24, VK_LEFT = 0x25, VK_UP = 0x26, VK_RIGHT = 0x27;
constexpr unsigned short VK_DOWN = 0x28, VK_INSERT = 0x2D, VK_DELETE = 0x2E, VK_F1 = 0x70;

using TMouseEvent = std::function<void(TObject* sender, TMouseButton button, TShiftState shift, int x, int y)>;
using TMouseMoveEvent = std::function<void(TObject* sender, TShiftState shift, int x, int y)>;
using TKeyEvent = std::function<void(TObject* sender, unsigned short& key, TShiftState shift)>;
using TKeyPressEvent = std::function<void(TObject* sender, QChar& key)>;
using TWndMethod = std::function<void(TMessage& message)>;

// Limits of a control's size; 0 means no limit.
struct TSizeConstraints {
    int MinWidth = 0;
    int MinHeight = 0;
    int MaxWidth = 0;
    int MaxHeight = 0;
    bool operator==(const TSizeConstraints&) const = default;
};

class TControl : public QWidget, public TComponent {
public:
    explicit TControl(TComponent* owner);
    ~TControl() override;

    // ---- parent and position: bounds are in the parent's client coordinates, a window's on the screen
    TWinControl* Parent() const { return parent_; }
    virtual void SetParent(TWinControl* parent);

    int Left() const { return left_; }
    int Top() const { return top_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    void SetLeft(int left) { SetBounds(left, top_, width_, height_); }
    void SetTop(int top) { SetBounds(left_, top, width_, height_); }
    void SetWidth(int width) { SetBounds(left_, top_, width, height_); }
    void SetHeight(int height) { SetBounds(left_, top_, width_, height); }
    virtual void SetBounds(int left, int top, int width, int height);
    TRect BoundsRect() const { return Bounds(left_, top_, width_, height_); }
    void SetBoundsRect(const TRect& r) { SetBounds(r.Left, r.Top, r.Width(), r.Height()); }
    virtual TRect ClientRect() const { return Rect(0, 0, width_, height_); }
    int ClientWidth() const { return ClientRect().Width(); }
    int ClientHeight() const { return ClientRect().Height(); }
    void SetClientSize(int width, int height); // sizes the control so that its client area has that size
    TPoint ClientToScreen(const TPoint& point) const;
    TPoint ScreenToClient(const TPoint& point) const;

    TAlign Align() const { return align_; }
    void SetAlign(TAlign align);
    TAnchors Anchors() const { return anchors_; }
    void SetAnchors(TAnchors anchors);
    const TSizeConstraints& Constraints() const { return constraints_; }
    void SetConstraints(const TSizeConstraints& constraints);

    // ---- state
    bool Visible() const { return visible_; } // the control's own flag; Showing() tells whether it is on screen
    void SetVisible(bool visible) { setVisible(visible); }
    bool Showing() const { return isVisible(); }
    bool IsTopLevel() const { return topLevel_; } // a window of its own (forms, pop-ups, hints)
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    bool Enabled() const { return enabled_; }
    // A control disabled with the focus in it keeps the control that had the focus, which has it again when the
    // control is enabled (unless another one took it meanwhile), as a disabled window keeps its focus.
    void SetEnabled(bool enabled);
    const QString& Caption() const { return caption_; }
    void SetCaption(const QString& caption);
    const TFont& Font() const { return font_; }
    void SetFont(const TFont& font);
    bool ParentFont() const { return parentFont_; }
    void SetParentFont(bool parentFont);
    TColor Color() const { return color_; }
    void SetColor(TColor color);
    bool ParentColor() const { return parentColor_; }
    void SetParentColor(bool parentColor);
    TCursor Cursor() const { return cursor_; }
    void SetCursor(TCursor cursor);
    const QString& Hint() const { return hint_; }
    void SetHint(const QString& hint) { hint_ = hint; }
    TControlStyle ControlStyle() const { return controlStyle_; }
    void SetControlStyle(TControlStyle style);

    // ---- painting
    void Invalidate() { update(); }
    void InvalidateRect(const TRect& rect); // client coordinates
    void Repaint() { repaint(); }
    // During Paint the canvas of the paint; otherwise a canvas for measuring whose drawing goes nowhere. Its font,
    // brush and pen stay from one paint to the next.
    TCanvas& Canvas();

    // Windowless controls stay below the windowed ones of their parent, as on the platform.
    void BringToFront();
    void SendToBack();

    // ---- mouse capture: the control gets the mouse until it lets go
    bool MouseCapture() const;
    void SetMouseCapture(bool capture);

    // ---- messages and timers
    // Sends a message through WindowProc at once and gives back its Result.
    std::intptr_t Perform(unsigned msg, std::intptr_t wParam = 0, std::intptr_t lParam = 0);
    // The control's message handler, WndProc unless replaced; a hook calls the one it replaced.
    TWndMethod WindowProc;
    // A timer of the control: WM_TIMER with the id every interval. Setting a running id again restarts it.
    void SetTimer(unsigned id, int milliseconds);
    void KillTimer(unsigned id);

    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TNotifyEvent OnResize;
    TNotifyEvent OnMouseEnter;
    TNotifyEvent OnMouseLeave;
    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;
    TMouseMoveEvent OnMouseMove;

protected:
    // Dispatches the framework's messages to the handlers below; descendants add their own and call this.
    virtual void WndProc(TMessage& message);
    virtual void Paint() {}
    virtual void Resize();                         // WM_SIZE; fires OnResize
    virtual void Click();                          // fires OnClick
    virtual void DblClick();                       // fires OnDblClick
    virtual void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
    virtual void MouseMove(TShiftState shift, int x, int y);
    virtual void MouseUp(TMouseButton button, TShiftState shift, int x, int y);
    // The wheel turned over the control; false passes it to the parent. Delta 120 is one notch away from the user.
    virtual bool DoMouseWheel(TShiftState shift, int wheelDelta, const TPoint& mousePos);
    virtual void MouseEnter();                     // CM_MOUSEENTER; fires OnMouseEnter
    virtual void MouseLeave();                     // CM_MOUSELEAVE; fires OnMouseLeave
    virtual void TextChanged() {}                  // CM_TEXTCHANGED
    virtual void FontChanged() { Invalidate(); }   // CM_FONTCHANGED
    virtual void ColorChanged() { Invalidate(); }  // CM_COLORCHANGED
    virtual void EnabledChanged() { Invalidate(); } // CM_ENABLEDCHANGED
    virtual void VisibleChanged() {}               // CM_VISIBLECHANGED
    virtual void Timer(unsigned /*id*/) {}         // WM_TIMER
    // Asks the parent to lay out its aligned controls again.
    virtual void RequestAlign();

    // The offset of the client area inside the control (windowed controls with a frame of their own).
    virtual TPoint ClientOrigin() const { return {0, 0}; }
    // Makes the control a window of its own on the screen (forms, pop-ups, hints), keeping its parent as owner of
    // the window; MakeChild puts it back into its parent.
    void MakeWindow(Qt::WindowFlags flags);
    void MakeChild();
    void ApplyGeometry();                          // puts the bounds onto the widget
    virtual void ParentFontChanged();
    virtual void ParentColorChanged();

    // Qt's side.
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void timerEvent(QTimerEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void setVisible(bool visible) override;

private:
    friend class TWinControl;

    // Paints the client area through the canvas: windowed controls erase and then paint, windowless ones paint.
    void PaintClient(QPainter& painter);
    void ConstrainSize(int& width, int& height) const;
    void StayUnderWindowedSiblings(); // windowless controls lie under the windowed ones
    // Children that take their font or colour from this control follow it.
    void TellChildren(bool TControl::*follows, void (TControl::*change)());
    void UpdateAnchorRules();
    void PressMouse(QMouseEvent* e, bool doubleClick);
    TShiftState ShiftOf(const QMouseEvent* e) const;

    TWinControl* parent_ = nullptr;
    bool topLevel_ = false;
    int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    TAlign align_ = alNone;
    TAnchors anchors_ = akLeft | akTop;
    TPoint anchorRules_;
    QSize originalParentSize_;
    bool anchorMove_ = false;
    TSizeConstraints constraints_;
    bool visible_ = true;
    bool enabled_ = true;
    QPointer<QWidget> focusWhileDisabled_; // the control that had the focus when this one was disabled
    QString caption_;
    TFont font_;
    bool parentFont_ = true;
    TColor color_ = clWindow;
    bool parentColor_ = true;
    TCursor cursor_ = crDefault;
    QString hint_;
    TControlStyle controlStyle_ = csCaptureMouse | csClickEvents | csSetCaption | csDoubleClicks;
    bool clicked_ = false;
    QImage measureImage_;
    std::unique_ptr<TCanvas> canvas_;
    TCanvas* paintCanvas_ = nullptr;
    std::map<unsigned, QBasicTimer> timers_;
};

// A windowless control: it has no window of its own. It takes the focus only when it asks to be reached by Tab, and
// then only from the keyboard (Tab, Backtab, or the control's own keys): a click leaves the focus where it is, and a
// window that comes to the front without a focused control gives it to its first windowed tab stop, as before.
class TGraphicControl : public TControl {
public:
    explicit TGraphicControl(TComponent* owner);

    bool TabFocus() const { return focusPolicy() == Qt::TabFocus; }
    bool Focused() const { return hasFocus(); }

protected:
    // Whether Tab reaches the control; a control that has the focus keeps it.
    void SetTabFocus(bool tabFocus);
    // Gives the control the focus as the keyboard does (an arrow key moving in a group of radio buttons).
    void TakeFocus();
    // The keys of the focused control, after its form's preview (KeyPreview). What it leaves (Key not 0) is the
    // form's, as when the form itself has the focus: its OnKeyDown, then Enter, Esc and accelerators as dialog
    // keys. A key held down is released once.
    virtual void KeyDown(unsigned short& key, TShiftState shift);
    virtual void KeyUp(unsigned short& key, TShiftState shift);
    virtual void FocusChanged() { Invalidate(); } // the focus came or went

    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    // Hands a focus the control was given without the keyboard to the first windowed tab stop after it.
    void PassFocusOn();

    bool keyboardFocus_ = false; // the keyboard gave it the focus; it keeps it while its window is in the background
};

// A windowed control: it has a window, holds child controls (aligning them), takes the keyboard focus and may
// have a frame outside its client area.
class TWinControl : public TControl {
public:
    explicit TWinControl(TComponent* owner);
    ~TWinControl() override;

    // Children in the platform's order: windowless ones first, then windowed ones, each back to front.
    int ControlCount() const;
    TControl* Controls(int index) const;
    std::vector<TControl*> ControlList() const;

    // ---- alignment
    void Realign() { AlignControl(nullptr); }
    void DisableAlign() { ++alignLevel_; }
    void EnableAlign();
    void AlignControl(TControl* control); // lays out the aligned children, Control first among equals
    bool Aligning() const { return alignLevel_ > 0; }

    // ---- window
    bool HandleAllocated() const;    // the window exists (a control has one once its window is on screen)
    virtual QString WindowClassName() const; // the class name of the window (the class's own unless changed)
    void SetWindowRgn(const QRegion& region); // the window's shape; an empty region means the whole rectangle
    const QRegion& WindowRgn() const { return windowRgn_; }
    TRect ClientRect() const override;
    void BorderChanged();            // the frame outside the client area changed size

    bool DoubleBuffered = false;     // painting is always buffered here; kept for the designs that set it

    // ---- focus and keys
    bool TabStop() const { return tabStop_; }
    void SetTabStop(bool tabStop);
    bool Focused() const { return hasFocus(); }
    bool CanFocus() const;
    void SetFocus();

    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;
    TKeyEvent OnKeyDown;
    TKeyEvent OnKeyUp;
    TKeyPressEvent OnKeyPress;

protected:
    void WndProc(TMessage& message) override;
    // Lays out the children in Rect (the client rectangle after AdjustClientRect).
    virtual void AlignControls(TControl* control, TRect& rect);
    virtual void AdjustClientRect(TRect& rect) { (void)rect; }
    // The frame outside the client area: Rect comes in as the whole control and leaves as the client area.
    virtual void NCCalcSize(TRect& rect) { (void)rect; }
    virtual void NCPaint(TCanvas& canvas) { (void)canvas; } // in the control's own coordinates
    // Fills the client area before Paint (WM_ERASEBKGND): the control's colour unless a descendant does otherwise.
    virtual void EraseBackground(TCanvas& canvas);
    virtual void KeyDown(unsigned short& key, TShiftState shift);
    virtual void KeyUp(unsigned short& key, TShiftState shift);
    virtual void KeyPress(QChar& key);
    virtual void DoEnter(); // WM_SETFOCUS; fires OnEnter
    virtual void DoExit();  // WM_KILLFOCUS; fires OnExit

    TPoint ClientOrigin() const override { return {nc_.Left, nc_.Top}; }
    void paintEvent(QPaintEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    friend class TControl;
    friend class TGraphicControl;
    void DoAlign(TControl* control, TAlign align, TRect& rect);
    void AlignAnchored(TControl* control);
    void InsertControl(TControl* control);
    void RemoveControl(TControl* control);

    int alignLevel_ = 0;
    bool alignmentNeeded_ = false;
    bool tabStop_ = false;
    TRect nc_;      // widths of the frame on each side (Left, Top, Right, Bottom)
    QRegion windowRgn_;
};

// A windowed control that paints itself on its canvas.
class TCustomControl : public TWinControl {
public:
    explicit TCustomControl(TComponent* owner) : TWinControl(owner) {}
};

// The hint window: a bordered pop-up that shows a text without taking the focus.
class THintWindow : public TCustomControl {
public:
    explicit THintWindow(TComponent* owner);
    // Shows the text in Rect (screen coordinates, frame included), topmost and without activation.
    virtual void ActivateHint(const TRect& rect, const QString& hint);
    // Hides the window; it is made again by the next ActivateHint.
    void ReleaseHandle();

protected:
    void NCCalcSize(TRect& rect) override;
    void NCPaint(TCanvas& canvas) override;
};

// A message of the application's queue as the window system delivers it: mouse buttons, mouse moves and keys.
// Hwnd is the window that takes it (see WindowFromPoint; the focused window for keys).
struct TMsg {
    QWidget* hwnd = nullptr;
    unsigned message = 0;
    std::intptr_t wParam = 0;
    std::intptr_t lParam = 0;
    TPoint pt; // the mouse on the screen
};
// Sees every such message before it is delivered; returning true swallows it. Gives back an id for removal.
using TMessageHook = std::function<bool(TMsg& message)>;
int AddMessageHook(TMessageHook hook);
void RemoveMessageHook(int id);
// Counts the mouse presses of the window system: the press being handled now has the latest number.
std::uint64_t MousePressSerial();
// The window the last mouse press went to while another window had the keys: the window system gives a window that
// is clicked the keys, which the application hears of only after the click has been handled. nullptr once the
// keys went to another window since.
QWindow* WindowActivatedByClick();

// The form a control sits on (its top parent when that is a form), or nullptr.
TCustomForm* GetParentForm(const TControl* control);
// Whether the character is the accelerator of the caption: the letter after a single "&", without regard to case.
bool IsAccel(QChar key, const QString& caption);
// Offers a key that the focused control left to the form: Enter and Esc (only when the form itself has the focus)
// as CM_DIALOGKEY, an accelerator (with Alt, or alone when the form has the focus) as CM_DIALOGCHAR. True when a
// control of the form took it.
bool DialogKeyToForm(TWinControl* focused, unsigned short key, TShiftState shift);
// The control under a screen point: the innermost enabled or disabled control whose window shows there.
TControl* FindControlAt(const TPoint& screenPoint);
// The window (windowed control, or Qt widget that is no control) that takes mouse messages at that point.
QWidget* WindowFromPoint(const TPoint& screenPoint);
// The screen position of the mouse, as the window system last reported it.
TPoint GetCursorPos();
// Lets go of the mouse capture, whoever holds it.
void ReleaseCapture();
// The control holding the mouse capture, or nullptr.
TControl* GetCaptureControl();

// A region from a polygon, filled by the even-odd rule as the platform fills it: each row of pixels runs from where
// the left edge crosses the row's top up to (not including) where the right edge does.
QRegion CreatePolygonRgn(const std::vector<TPoint>& points);
// The virtual key of a Qt key, 0 when it has none.
unsigned short VirtualKeyOf(int qtKey);
// The shift state of Qt's keyboard modifiers: Shift, Ctrl and Alt.
TShiftState ShiftOfModifiers(Qt::KeyboardModifiers modifiers);
