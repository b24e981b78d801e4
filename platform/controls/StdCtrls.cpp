/*
 * Implements the label and the single- and multi-line edit controls on top of QLineEdit and
 * QPlainTextEdit, turning the editors' Qt events into the platform's window messages. Each Qt
 * editor is wrapped in THostedEditor, which offers every event to its adapter and so to
 * TCustomEdit::EditorEvent; only what the control does not take gets Qt's own handling.
 * EditorEvent records the event in currentEvent_ and sends key, character, mouse, focus, wheel and
 * paint messages through Perform, so WndProc runs the class library's handlers before DefaultEvent
 * or the control's defaults let the editor act. The adapters hide the differences between the two
 * editors, including the memo's CR LF line breaks and the positions that count them. TCustomMemo
 * adds scrolling, access to laid-out lines and its own rules for Enter and Tab.
 */
#include "StdCtrls.h"

#include <QAbstractTextDocumentLayout>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProxyStyle>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QWheelEvent>
#include <algorithm>
#include <climits>
#include <optional>

#include "Forms.h"

namespace {

// Only Shift, Ctrl and Alt carry over; mouse buttons and any other flags of the shift state are
// dropped.
Qt::KeyboardModifiers ModifiersOfShift(TShiftState shift)
{
    Qt::KeyboardModifiers modifiers;
    if (shift & ssShift)
        modifiers |= Qt::ShiftModifier;
    if (shift & ssCtrl)
        modifiers |= Qt::ControlModifier;
    if (shift & ssAlt)
        modifiers |= Qt::AltModifier;
    return modifiers;
}

// VK_F10 is counted nine codes on from VK_F1.
constexpr unsigned short VK_APPS = 0x5D, VK_F10 = VK_F1 + 9;

// The navigation keys the edit window moves its caret with, and their Qt keys.
int NavigationQtKey(unsigned short key)
{
    // Any other key answers 0, which DefaultKeyDown reads as a key that does not go straight to
    // the editor.
    switch (key) {
    case VK_LEFT: return Qt::Key_Left;
    case VK_RIGHT: return Qt::Key_Right;
    case VK_UP: return Qt::Key_Up;
    case VK_DOWN: return Qt::Key_Down;
    case VK_HOME: return Qt::Key_Home;
    case VK_END: return Qt::Key_End;
    case VK_PRIOR: return Qt::Key_PageUp;
    case VK_NEXT: return Qt::Key_PageDown;
    default: return 0;
    }
}

// Line breaks of the platform's edit text (CR LF) and of Qt's plain text (LF).
QString ToCrLf(QString text) { return text.replace(QLatin1Char('\n'), QLatin1String("\r\n")); }

// CR LF pairs are joined first, so a lone CR left afterwards also becomes one LF: "a\r\nb\rc"
// gives "a\nb\nc".
QString FromCrLf(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

// A key the control sent itself: its virtual key and character ride on the event.
class TSelfKeyEvent : public QKeyEvent {
public:
    // Only digits and capital letters get a real Qt key; the control reads VirtualKey and Char
    // from the event instead, so other keys still arrive whole.
    TSelfKeyEvent(QEvent::Type type, unsigned short key, QChar ch)
        : QKeyEvent(type, QtKeyOf(key), Qt::NoModifier, ch.isNull() ? QString() : QString(ch)), VirtualKey(key),
          Char(ch)
    {
    }
    unsigned short VirtualKey;
    QChar Char;

private:
    static int QtKeyOf(unsigned short key)
    {
        // Digit and letter virtual keys have the same codes as Qt's keys, so they pass through
        // unchanged.
        if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z'))
            return key;
        return Qt::Key_unknown;
    }
};

// The character a press of the virtual key types without shift keys.
QChar PlainCharOf(unsigned short key)
{
    // A letter's virtual key is its capital, so without Shift it types the small letter: 'A' gives
    // 'a'. Every other key types nothing, a null QChar.
    if (key >= '0' && key <= '9')
        return QChar(key);
    if (key >= 'A' && key <= 'Z')
        return QChar(key - 'A' + 'a');
    return {};
}

// Draws the password mask with the control's own character.
class TMaskStyle : public QProxyStyle {
public:
    explicit TMaskStyle(QChar mask) : mask_(mask) {}
    void SetMask(QChar mask) { mask_ = mask; }
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        // Qt asks the style for the character it draws in place of each hidden one; a delay of 0
        // hides each character as soon as it is typed.
        if (hint == SH_LineEdit_PasswordCharacter)
            return mask_.unicode();
        if (hint == SH_LineEdit_PasswordMaskDelay)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

private:
    QChar mask_;
};

} // namespace

// The lookup runs in three stages: VirtualKeyOf first, then keypad operators by the keypad
// modifier, then shifted symbols mapped back to their unshifted key. A result of 0 means no
// virtual key, and callers then send no key message.
unsigned short VirtualKeyOfEvent(int qtKey, Qt::KeyboardModifiers modifiers)
{
    if (const unsigned short key = VirtualKeyOf(qtKey))
        return key;
    // The keypad is checked first because Qt reports keypad operators with the same key codes as
    // the main keyboard's.
    if (modifiers & Qt::KeypadModifier) {
        switch (qtKey) {
        case Qt::Key_Asterisk: return 0x6A;
        case Qt::Key_Plus: return 0x6B;
        case Qt::Key_Minus: return 0x6D;
        case Qt::Key_Period: return 0x6E;
        case Qt::Key_Slash: return 0x6F;
        default: break;
        }
    }
    // A shifted digit arrives as its symbol, so it is mapped back to the digit key: Shift+1
    // arrives as Key_Exclam and gives '1'. Each punctuation pair below shares one key code.
    switch (qtKey) {
    case Qt::Key_Exclam: return '1';
    case Qt::Key_At: return '2';
    case Qt::Key_NumberSign: return '3';
    case Qt::Key_Dollar: return '4';
    case Qt::Key_Percent: return '5';
    case Qt::Key_AsciiCircum: return '6';
    case Qt::Key_Ampersand: return '7';
    case Qt::Key_Asterisk: return '8';
    case Qt::Key_ParenLeft: return '9';
    case Qt::Key_ParenRight: return '0';
    case Qt::Key_Semicolon:
    case Qt::Key_Colon: return 0xBA;
    case Qt::Key_Equal:
    case Qt::Key_Plus: return 0xBB;
    case Qt::Key_Comma:
    case Qt::Key_Less: return 0xBC;
    case Qt::Key_Minus:
    case Qt::Key_Underscore: return 0xBD;
    case Qt::Key_Period:
    case Qt::Key_Greater: return 0xBE;
    case Qt::Key_Slash:
    case Qt::Key_Question: return 0xBF;
    case Qt::Key_QuoteLeft:
    case Qt::Key_AsciiTilde: return 0xC0;
    case Qt::Key_BracketLeft:
    case Qt::Key_BraceLeft: return 0xDB;
    case Qt::Key_Backslash:
    case Qt::Key_Bar: return 0xDC;
    case Qt::Key_BracketRight:
    case Qt::Key_BraceRight: return 0xDD;
    case Qt::Key_Apostrophe:
    case Qt::Key_QuoteDbl: return 0xDE;
    case Qt::Key_Menu: return VK_APPS;
    default: return 0;
    }
}

// Answers the character a key types, as WM_CHAR carries it, or a null QChar when it types none.
QChar CharOfKey(int qtKey, Qt::KeyboardModifiers modifiers, const QString& text)
{
    // Ctrl held together with Alt does not count as Ctrl here, so such a key falls through to its
    // text.
    const bool ctrl = (modifiers & Qt::ControlModifier) && !(modifiers & Qt::AltModifier);
    // Ctrl and a letter types the control character of the letter's place in the alphabet: Ctrl+A
    // gives 1 and Ctrl+C gives 3.
    if (ctrl && qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return QChar(qtKey - Qt::Key_A + 1);
    // These keys type their control characters whatever the modifiers, even under Ctrl.
    switch (qtKey) {
    case Qt::Key_Backspace: return QChar(8);
    case Qt::Key_Tab: return QChar(9);
    case Qt::Key_Return:
    case Qt::Key_Enter: return QChar(13);
    case Qt::Key_Escape: return QChar(27);
    default: break;
    }
    // Under Ctrl any other key types nothing. Otherwise the first character of the event's text
    // counts, unless it is a control character or DEL (127).
    if (ctrl || text.isEmpty())
        return {};
    const QChar ch = text.at(0);
    return ch.unicode() >= 32 && ch.unicode() != 127 ? ch : QChar();
}

// ---- TLabel

TLabel::TLabel(TComponent* owner) : TGraphicControl(owner)
{
    // The label starts opaque, with csOpaque set until SetTransparent clears it, and sized 65 by
    // 17.
    SetControlStyle(ControlStyle() | csOpaque | csReplicatable);
    SetBounds(0, 0, 65, 17);
}

unsigned TLabel::DrawTextFlags() const
{
    // Tabs are always expanded. Word break, no-prefix and alignment follow the properties, and
    // left alignment adds no flag.
    unsigned flags = DT_EXPANDTABS;
    if (wordWrap_)
        flags |= DT_WORDBREAK;
    if (!showAccelChar_)
        flags |= DT_NOPREFIX;
    if (alignment_ == taRightJustify)
        flags |= DT_RIGHT;
    else if (alignment_ == taCenter)
        flags |= DT_CENTER;
    return flags;
}

// With DT_CALCRECT this measures the caption into R; otherwise it draws it there. Both use the
// control's font, and a disabled label is drawn engraved in the highlight and shadow colours.
void TLabel::DoDrawText(TRect& r, unsigned flags)
{
    TCanvas& canvas = Canvas();
    canvas.Font = Font();
    if (flags & DT_CALCRECT) {
        // An empty caption measures as high as a line.
        canvas.DrawText(Caption().isEmpty() ? QStringLiteral(" ") : Caption(), r, flags);
        return;
    }
    if (Enabled()) {
        canvas.DrawText(Caption(), r, flags);
        return;
    }
    canvas.DrawEngravedText(Caption(), r, flags, clBtnHighlight, clBtnShadow);
}

void TLabel::Paint()
{
    TCanvas& canvas = Canvas();
    // An opaque label fills its client area with its colour first. The text is then always drawn
    // with a clear brush, so it never paints a box behind itself.
    if (!transparent_) {
        canvas.Brush.Color = Color();
        canvas.Brush.Style = bsSolid;
        canvas.FillRect(ClientRect());
    }
    canvas.Brush.Style = bsClear;
    TRect r = ClientRect();
    DoDrawText(r, DrawTextFlags());
}

// Fits the label to its caption, only when AutoSize is on. A word-wrapped label keeps its width
// and takes the measured height; any other label takes both measured sizes.
void TLabel::AdjustBounds()
{
    if (!autoSize_)
        return;
    // A width of 0 lets an unwrapped caption measure its natural width, while a wrapped one is
    // measured within the current width.
    TRect r = Rect(0, 0, wordWrap_ ? Width() : 0, 0);
    DoDrawText(r, DrawTextFlags() | DT_CALCRECT);
    int left = Left();
    // A right-justified unwrapped label keeps its right edge: with Left 10, Width 100 and a
    // measured width of 60, Left becomes 50.
    if (alignment_ == taRightJustify && !wordWrap_)
        left += Width() - r.Width();
    SetBounds(left, Top(), wordWrap_ ? Width() : r.Width(), r.Height());
}

// Each setter returns early when the value is unchanged, so it neither refits nor repaints.
void TLabel::SetAutoSize(bool value)
{
    if (value == autoSize_)
        return;
    autoSize_ = value;
    AdjustBounds();
}

void TLabel::SetWordWrap(bool value)
{
    if (value == wordWrap_)
        return;
    wordWrap_ = value;
    // Wrapping changes the measurement, so the bounds are refitted before the repaint.
    AdjustBounds();
    Invalidate();
}

void TLabel::SetTransparent(bool value)
{
    if (value == transparent_)
        return;
    transparent_ = value;
    // csOpaque is kept as the opposite of Transparent.
    SetControlStyle(value ? ControlStyle() & ~csOpaque : ControlStyle() | csOpaque);
    Invalidate();
}

void TLabel::SetAlignment(TAlignment value)
{
    if (value == alignment_)
        return;
    alignment_ = value;
    Invalidate();
}

void TLabel::SetShowAccelChar(bool value)
{
    if (value == showAccelChar_)
        return;
    showAccelChar_ = value;
    // DT_NOPREFIX changes how the caption measures, so the bounds are fitted again.
    AdjustBounds();
    Invalidate();
}

// A new caption or font can change the measured size, so the label refits before it repaints.
void TLabel::TextChanged()
{
    AdjustBounds();
    Invalidate();
}

void TLabel::FontChanged()
{
    AdjustBounds();
    Invalidate();
}

// ---- the Qt editors

// What the edit window asks of its Qt editor; one for QLineEdit, one for QPlainTextEdit.
class TEditorAdapter {
public:
    // The host can be detached before the adapter goes; after that Event hands every event to Qt
    // and HostChanged reaches nothing.
    explicit TEditorAdapter(TCustomEdit* host) : host_(host) {}
    virtual ~TEditorAdapter() = default;
    TEditorAdapter(const TEditorAdapter&) = delete;
    TEditorAdapter& operator=(const TEditorAdapter&) = delete;

    // The editor's events go to the control first; false lets Qt have them.
    bool Event(QEvent* e) { return host_ && host_->EditorEvent(e); }
    // The control calls this from its destructor, so events the editor raises while it is being
    // deleted no longer reach the control.
    void Detach() { host_ = nullptr; }

    virtual QWidget* Widget() const = 0;
    virtual void Default(QEvent* e) = 0; // Qt's own handling of the event
    virtual QString Text() const = 0;    // line breaks as CR LF
    virtual void SetText(const QString& text) = 0;
    virtual int SelStart() const = 0;
    virtual int SelEnd() const = 0;
    virtual void Select(int start, int end) = 0; // the caret at End
    virtual void Insert(const QString& text) = 0; // replaces the selection
    virtual void Backspace() = 0;
    virtual void DeleteForward() = 0;
    virtual void RemoveSelection() = 0;
    virtual void Copy() = 0;
    virtual void Cut() = 0;
    virtual void Paste() = 0;
    virtual void Undo() = 0;
    virtual bool CanUndo() const = 0;
    virtual bool ReadOnly() const = 0;
    virtual bool Modified() const = 0;
    virtual void SetModified(bool value) = 0;
    // These defaults make the maximum length, formatting rectangle and margins no-ops; only the
    // single-line adapter overrides them.
    virtual void SetMaxLength(int) {}
    virtual void SetAlignment(TAlignment alignment) = 0;
    virtual TRect FormatRect() const = 0;
    virtual void SetFormatRect(const TRect&) {}
    virtual void SetMargins(int, int) {}
    virtual int LeftMargin() const { return 0; }
    virtual int RightMargin() const { return 0; }

protected:
    // Passes a change of the editor's text on to the control's Change, unless the adapter is
    // detached.
    void HostChanged()
    {
        if (host_)
            host_->Change();
    }

    TCustomEdit* host_;
};

namespace {

// A Qt editor whose events go to its control first; Default gives them Qt's handling.
template <class Base>
class THostedEditor : public Base {
public:
    // The adapter is not owned here; the adapter owns this editor and deletes it in its own
    // destructor.
    explicit THostedEditor(TEditorAdapter* adapter) : adapter_(adapter) {}

    // Calls the base class's handler directly, skipping this class's overrides, so the event is
    // not routed to the control a second time. Types not listed are ignored.
    void Default(QEvent* e)
    {
        switch (e->type()) {
        case QEvent::KeyPress: Base::keyPressEvent(static_cast<QKeyEvent*>(e)); break;
        case QEvent::KeyRelease: Base::keyReleaseEvent(static_cast<QKeyEvent*>(e)); break;
        case QEvent::FocusIn: Base::focusInEvent(static_cast<QFocusEvent*>(e)); break;
        case QEvent::FocusOut: Base::focusOutEvent(static_cast<QFocusEvent*>(e)); break;
        case QEvent::MouseButtonPress: Base::mousePressEvent(static_cast<QMouseEvent*>(e)); break;
        case QEvent::MouseButtonRelease: Base::mouseReleaseEvent(static_cast<QMouseEvent*>(e)); break;
        case QEvent::MouseButtonDblClick: Base::mouseDoubleClickEvent(static_cast<QMouseEvent*>(e)); break;
        case QEvent::MouseMove: Base::mouseMoveEvent(static_cast<QMouseEvent*>(e)); break;
        case QEvent::Wheel: Base::wheelEvent(static_cast<QWheelEvent*>(e)); break;
        case QEvent::Paint: Base::paintEvent(static_cast<QPaintEvent*>(e)); break;
        case QEvent::InputMethod: Base::inputMethodEvent(static_cast<QInputMethodEvent*>(e)); break;
        default: break;
        }
    }

protected:
    // Each override offers the event to the control and lets Qt handle it only when the control
    // does not take it.
    void keyPressEvent(QKeyEvent* e) override { Route(e, [&] { Base::keyPressEvent(e); }); }
    void keyReleaseEvent(QKeyEvent* e) override { Route(e, [&] { Base::keyReleaseEvent(e); }); }
    void focusInEvent(QFocusEvent* e) override { Route(e, [&] { Base::focusInEvent(e); }); }
    void focusOutEvent(QFocusEvent* e) override { Route(e, [&] { Base::focusOutEvent(e); }); }
    void mousePressEvent(QMouseEvent* e) override { Route(e, [&] { Base::mousePressEvent(e); }); }
    void mouseReleaseEvent(QMouseEvent* e) override { Route(e, [&] { Base::mouseReleaseEvent(e); }); }
    void mouseDoubleClickEvent(QMouseEvent* e) override { Route(e, [&] { Base::mouseDoubleClickEvent(e); }); }
    void mouseMoveEvent(QMouseEvent* e) override { Route(e, [&] { Base::mouseMoveEvent(e); }); }
    void wheelEvent(QWheelEvent* e) override { Route(e, [&] { Base::wheelEvent(e); }); }
    void paintEvent(QPaintEvent* e) override { Route(e, [&] { Base::paintEvent(e); }); }
    void inputMethodEvent(QInputMethodEvent* e) override { Route(e, [&] { Base::inputMethodEvent(e); }); }
    // Never Qt's own menu: the control decides (WM_CONTEXTMENU).
    void contextMenuEvent(QContextMenuEvent* e) override
    {
        // Accepting the event first keeps Qt from passing it on to a parent, and Qt's default menu
        // never runs.
        e->accept();
        adapter_->Event(e);
    }

private:
    template <class Own>
    void Route(QEvent* e, Own own)
    {
        if (!adapter_->Event(e))
            own();
    }

    TEditorAdapter* adapter_;
};

// The single-line editor on QLineEdit. Its text sits at the top of the formatting rectangle.
class TLineAdapter : public TEditorAdapter {
public:
    // The editor is a frameless child of the control with drag and drop off. It has no length
    // limit until SetMaxLength sets one, and its text is aligned to the top so that the formatting
    // rectangle places it.
    explicit TLineAdapter(TCustomEdit* host) : TEditorAdapter(host), edit_(new THostedEditor<QLineEdit>(this))
    {
        edit_->setParent(host);
        edit_->setFrame(false);
        edit_->setAcceptDrops(false);
        edit_->setDragEnabled(false);
        edit_->setMaxLength(INT_MAX);
        edit_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        edit_->setContextMenuPolicy(Qt::DefaultContextMenu);
        // The proxy style is parented to the editor, so it is deleted with it. '*' is the drawn
        // character until a password character is set.
        maskStyle_ = new TMaskStyle(QLatin1Char('*'));
        maskStyle_->setParent(edit_);
        edit_->setStyle(maskStyle_);
        // textChanged fires for typed and set text alike, so Change runs in both cases.
        QObject::connect(edit_.data(), &QLineEdit::textChanged, edit_.data(), [this] { Changed(); });
    }
    // The QPointer is null if the editor was already deleted along with its parent control, and
    // then nothing is deleted here.
    ~TLineAdapter() override { delete edit_.data(); }

    QWidget* Widget() const override { return edit_; }
    void Default(QEvent* e) override { edit_->Default(e); }
    QString Text() const override { return edit_->text(); }
    // As the platform's edit window, a new text shows from its start, the caret before its first character (Qt's
    // puts the caret at the end and scrolls a text wider than the edit to it).
    void SetText(const QString& text) override
    {
        edit_->setText(text);
        edit_->setCursorPosition(0);
    }
    // Without a selection, both ends are the caret.
    int SelStart() const override
    {
        return edit_->hasSelectedText() ? edit_->selectionStart() : edit_->cursorPosition();
    }
    int SelEnd() const override
    {
        return edit_->hasSelectedText() ? edit_->selectionEnd() : edit_->cursorPosition();
    }
    void Select(int start, int end) override { edit_->setSelection(start, end - start); }
    void Insert(const QString& text) override { edit_->insert(text); }
    void Backspace() override { edit_->backspace(); }
    void DeleteForward() override { edit_->del(); }
    // Without a selection, del() would erase the character after the caret, so it is called only
    // when something is selected.
    void RemoveSelection() override
    {
        if (edit_->hasSelectedText())
            edit_->del();
    }
    void Copy() override { edit_->copy(); }
    void Cut() override { edit_->cut(); }
    void Paste() override { edit_->paste(); }
    void Undo() override { edit_->undo(); }
    bool CanUndo() const override { return edit_->isUndoAvailable(); }
    // This editor never reports read-only, so the control's read-only checks always let cut,
    // paste, clear, undo and typing reach it.
    bool ReadOnly() const override { return false; }
    bool Modified() const override { return edit_->isModified(); }
    void SetModified(bool value) override { edit_->setModified(value); }
    // Zero or a negative length means no limit.
    void SetMaxLength(int length) override { edit_->setMaxLength(length > 0 ? length : INT_MAX); }
    void SetAlignment(TAlignment alignment) override
    {
        const Qt::Alignment h = alignment == taRightJustify ? Qt::AlignRight
                                : alignment == taCenter     ? Qt::AlignHCenter
                                                            : Qt::AlignLeft;
        edit_->setAlignment(h | Qt::AlignTop);
    }
    // Until a rectangle is set, the formatting rectangle is the editor's whole area.
    TRect FormatRect() const override { return formatRect_ ? *formatRect_ : TRect::FromQRect(edit_->rect()); }
    void SetFormatRect(const TRect& rect) override
    {
        formatRect_ = rect;
        ApplyMargins();
    }
    void SetMargins(int left, int right) override
    {
        left_ = left;
        right_ = right;
        ApplyMargins();
    }
    int LeftMargin() const override { return left_; }
    int RightMargin() const override { return right_; }
    // The right margin depends on the editor's width, so the margins are applied again after each
    // resize.
    void Resized() { ApplyMargins(); }

    // A null character turns masking off and leaves the style's last mask character in place; any
    // other character becomes the one drawn.
    void SetPasswordChar(QChar ch)
    {
        passwordChar_ = ch;
        if (!ch.isNull())
            maskStyle_->SetMask(ch);
        edit_->setEchoMode(ch.isNull() ? QLineEdit::Normal : QLineEdit::Password);
        edit_->update();
    }
    QChar PasswordChar() const { return passwordChar_; }

private:
    void Changed();
    // QLineEdit keeps 2 pixels left and right of its text and 1 above it; the margins place the text where the
    // formatting rectangle and the margins say.
    void ApplyMargins()
    {
        // Example: with a rectangle of left 4, top 3 and right 96 on a 100-pixel editor and no
        // margins, the text margins are 2 left, 2 top and 2 right. The left and right sides are
        // clamped at 0; the top is not.
        const TRect r = FormatRect();
        const int width = edit_->width();
        edit_->setTextMargins(std::max(0, r.Left + left_ - 2), r.Top - 1, std::max(0, width - r.Right + right_ - 2), 0);
    }

    QPointer<THostedEditor<QLineEdit>> edit_;
    TMaskStyle* maskStyle_;
    std::optional<TRect> formatRect_;
    int left_ = 0;
    int right_ = 0;
    QChar passwordChar_;
};

// The multi-line editor on QPlainTextEdit, without a frame or bars of its own.
class TPlainAdapter : public TEditorAdapter {
public:
    static constexpr int kMargin = 1; // pixels between the window's edges and the text

    // Both scroll bars are off, and GetScrollInfo and Scroll report and drive scrolling instead.
    // Tab moves the focus until SetWantTabs changes that.
    explicit TPlainAdapter(TCustomEdit* host)
        : TEditorAdapter(host), edit_(new THostedEditor<QPlainTextEdit>(this))
    {
        edit_->setParent(host);
        edit_->setFrameShape(QFrame::NoFrame);
        edit_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        edit_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        edit_->setAcceptDrops(false);
        edit_->setTabChangesFocus(true);
        // The document margin of kMargin is the gap that FormatRect and VerticalInfo allow for.
        edit_->document()->setDocumentMargin(kMargin);
        edit_->viewport()->setAcceptDrops(false);
        QObject::connect(edit_.data(), &QPlainTextEdit::textChanged, edit_.data(), [this] { Changed(); });
    }
    ~TPlainAdapter() override { delete edit_.data(); }

    QPlainTextEdit* Edit() const { return edit_; }
    QWidget* Widget() const override { return edit_; }
    void Default(QEvent* e) override { edit_->Default(e); }
    // Qt's text uses LF, but the text is returned with CR LF, so lengths count each line break as
    // two characters.
    QString Text() const override { return ToCrLf(edit_->toPlainText()); }
    void SetText(const QString& text) override { edit_->setPlainText(FromCrLf(text)); }
    // Positions count line breaks as two characters (CR LF), as the window's text does.
    int SelStart() const override { return ToWindow(edit_->textCursor().selectionStart()); }
    int SelEnd() const override { return ToWindow(edit_->textCursor().selectionEnd()); }
    void Select(int start, int end) override
    {
        QTextCursor cursor = edit_->textCursor();
        cursor.setPosition(FromWindow(start));
        cursor.setPosition(FromWindow(end), QTextCursor::KeepAnchor);
        edit_->setTextCursor(cursor);
    }
    // These edits go through a QTextCursor, which does not consult the editor's read-only flag, so
    // each edit checks that flag first.
    void Insert(const QString& text) override
    {
        if (edit_->isReadOnly())
            return;
        edit_->textCursor().insertText(FromCrLf(text));
        edit_->ensureCursorVisible();
    }
    void Backspace() override
    {
        if (edit_->isReadOnly())
            return;
        // The edited copy of the cursor is set back on the editor, so the caret moves with the
        // deletion.
        QTextCursor cursor = edit_->textCursor();
        cursor.deletePreviousChar();
        edit_->setTextCursor(cursor);
    }
    void DeleteForward() override
    {
        if (edit_->isReadOnly())
            return;
        QTextCursor cursor = edit_->textCursor();
        cursor.deleteChar();
        edit_->setTextCursor(cursor);
    }
    void RemoveSelection() override
    {
        if (!edit_->isReadOnly())
            edit_->textCursor().removeSelectedText();
    }
    void Copy() override { edit_->copy(); }
    void Cut() override { edit_->cut(); }
    void Paste() override { edit_->paste(); }
    void Undo() override { edit_->undo(); }
    bool CanUndo() const override { return edit_->document()->isUndoAvailable(); }
    bool ReadOnly() const override { return edit_->isReadOnly(); }
    bool Modified() const override { return edit_->document()->isModified(); }
    void SetModified(bool value) override { edit_->document()->setModified(value); }
    void SetAlignment(TAlignment alignment) override
    {
        QTextOption option = edit_->document()->defaultTextOption();
        option.setAlignment(alignment == taRightJustify ? Qt::AlignRight
                            : alignment == taCenter     ? Qt::AlignHCenter
                                                        : Qt::AlignLeft);
        edit_->document()->setDefaultTextOption(option);
    }
    // The viewport's geometry is inset by the document margin. Right and bottom are exclusive
    // here, hence the + 1 on Qt's inclusive edges.
    TRect FormatRect() const override
    {
        const QRect r = edit_->viewport()->geometry();
        return Rect(r.left() + kMargin, r.top() + kMargin, r.right() + 1 - kMargin, r.bottom() + 1 - kMargin);
    }

    // Lays out every paragraph, so that line counts and ranges are those of the text as it is wrapped now.
    void LayOutAll() const
    {
        QTextDocument* doc = edit_->document();
        QAbstractTextDocumentLayout* layout = doc->documentLayout();
        for (QTextBlock block = doc->begin(); block.isValid(); block = block.next())
            layout->blockBoundingRect(block);
    }

    // The vertical range in lines as Qt reckons it for a shown editor: the page is the number of whole lines that
    // fit from the end of the text.
    TScrollInfo VerticalInfo() const
    {
        LayOutAll();
        QTextDocument* doc = edit_->document();
        QAbstractTextDocumentLayout* layout = doc->documentLayout();
        // This is the height left for text after the top margin and one pixel.
        const qreal visible = edit_->viewport()->rect().height() - doc->documentMargin() - 1;
        qreal y = 0;
        int fromBottom = 0;
        // The walk starts at the last block and adds each block's height until the total overflows
        // the view. In the block that overflows, its first lines are dropped until the rest fits,
        // so only whole lines count. Hidden blocks are skipped.
        for (QTextBlock block = doc->lastBlock(); block.isValid(); block = block.previous()) {
            if (!block.isVisible())
                continue;
            y += layout->blockBoundingRect(block).height();
            const QTextLayout* lines = block.layout();
            const int count = lines->lineCount();
            // Example: with a 50-pixel view and a last block of 4 lines of 15 pixels each, y
            // reaches 60, dropping the first line brings it to 45, and fromBottom becomes 3.
            if (y > visible) {
                int line = 0;
                while (count > line && y > visible) {
                    y -= lines->lineAt(line).height();
                    ++line;
                }
                fromBottom += count - line;
                break;
            }
            fromBottom += count;
        }
        // Max is the first line of the last page. With 10 lines and 3 that fit, the position runs
        // from 0 to 7, nPage is 3 and nMax is 9.
        const int max = std::max(0, doc->lineCount() - fromBottom);
        TScrollInfo info;
        info.nPage = fromBottom;
        info.nMax = max + fromBottom - 1;
        // The scroll bar's value is clamped to the range just computed.
        info.nPos = std::clamp(edit_->verticalScrollBar()->value(), 0, max);
        return info;
    }

    // A wrapped text has nothing to scroll sideways: its lines break at the window's width (the layout's widest line
    // may be one laid out at an earlier width, while the window was hidden).
    TScrollInfo HorizontalInfo() const
    {
        LayOutAll();
        // Here the page and range are in pixels, unlike the vertical range, which is in lines.
        const int width = edit_->viewport()->width();
        const int documentWidth = edit_->lineWrapMode() == QPlainTextEdit::NoWrap
                                      ? int(edit_->document()->documentLayout()->documentSize().width())
                                      : width;
        // Example: a text 300 pixels wide in a 200-pixel view gives a maximum of 100 and an nMax
        // of 299.
        const int max = std::max(0, documentWidth - width);
        TScrollInfo info;
        info.nPage = width;
        info.nMax = max + width - 1;
        info.nPos = std::clamp(edit_->horizontalScrollBar()->value(), 0, max);
        return info;
    }

    int LineCount() const
    {
        LayOutAll();
        return edit_->document()->lineCount();
    }

    // Answers the text of one laid-out (wrapped) line, or an empty string for an index outside the
    // document.
    QString LaidOutLine(int index) const
    {
        LayOutAll();
        const QTextBlock block = edit_->document()->findBlockByLineNumber(index);
        if (!block.isValid() || index < 0)
            return {};
        // Line numbers count through the whole document, so the block's first line number is
        // subtracted to get the line within the block.
        const QTextLine line = block.layout()->lineAt(index - block.firstLineNumber());
        if (!line.isValid())
            return {};
        return block.text().mid(line.textStart(), line.textLength());
    }

private:
    void Changed();
    // Each block before the position adds one character, turning its LF into CR LF: position 7 in
    // the third block maps to 9.
    int ToWindow(int position) const
    {
        const QTextBlock block = edit_->document()->findBlock(position);
        return position + std::max(0, block.blockNumber());
    }
    // The walk subtracts each block's length plus two (for CR LF) from the window position. A
    // position between a CR and its LF maps to the end of that block's text: in a block "abc", 4
    // becomes 4 - 5 = -1 and the answer is 3. A position past the end answers the document's last
    // position.
    int FromWindow(int position) const
    {
        int plain = 0;
        for (QTextBlock block = edit_->document()->begin(); block.isValid(); block = block.next()) {
            const int length = block.length() - 1; // without its break
            if (position <= length)
                return plain + std::max(0, position);
            position -= length + 2;
            plain += length + 1;
            if (position < 0)
                return plain - 1;
        }
        return std::max(0, edit_->document()->characterCount() - 1);
    }

    QPointer<THostedEditor<QPlainTextEdit>> edit_;
};

} // namespace

// ---- TCustomEdit

TCustomEdit::TCustomEdit(TComponent* owner, bool multiLine) : TWinControl(owner), multiLine_(multiLine)
{
    // The kind of editor is fixed at construction: a memo gets the plain-text editor and a
    // single-line edit gets the line editor.
    if (multiLine)
        editor_ = std::make_unique<TPlainAdapter>(this);
    else
        editor_ = std::make_unique<TLineAdapter>(this);
    QWidget* widget = editor_->Widget();
    widget->setFocusPolicy(Qt::StrongFocus);
    // Focus given to the control passes to the Qt editor, which takes focus both by click and by
    // Tab.
    setFocusProxy(widget);
    SetTabStop(true);
    SetColor(clWindow);
    SetBounds(0, 0, 121, 21);
    widget->setFont(Font().ToQFont());
    // The Qt editor's colours follow Color and Font, so they must be applied again whenever either
    // changes.
    ApplyPalette();
    widget->show();
}

TCustomEdit::~TCustomEdit()
{
    // The Qt editor goes first, while the control can still hear of it.
    editor_->Detach();
    editor_.reset();
}

QWidget* TCustomEdit::EditorWidget() const { return editor_->Widget(); }

// The text is read through WM_GETTEXTLENGTH and WM_GETTEXT, so a subclass's WndProc sees every
// read. WM_GETTEXT's size leaves room for a terminator, hence length + 1. Perform is not const,
// hence the cast.
QString TCustomEdit::Text() const
{
    auto* self = const_cast<TCustomEdit*>(this);
    const std::intptr_t length = self->Perform(WM_GETTEXTLENGTH);
    QString text;
    if (length > 0)
        self->Perform(WM_GETTEXT, length + 1, reinterpret_cast<std::intptr_t>(&text));
    return text;
}

// An unchanged text is not set again, so it fires no OnChange and the caret stays where it is.
void TCustomEdit::SetText(const QString& text)
{
    if (text == Text())
        return;
    Perform(WM_SETTEXT, 0, reinterpret_cast<std::intptr_t>(&text));
}

// A negative value becomes 0, which means no limit.
void TCustomEdit::SetMaxLength(int value)
{
    maxLength_ = std::max(0, value);
    editor_->SetMaxLength(maxLength_);
}

bool TCustomEdit::Modified() const { return editor_->Modified(); }

void TCustomEdit::SetModified(bool value) { editor_->SetModified(value); }

int TCustomEdit::SelStart() const { return editor_->SelStart(); }

// The selection collapses to a caret at the new start.
void TCustomEdit::SetSelStart(int value) { Perform(EM_SETSEL, value, value); }

int TCustomEdit::SelLength() const { return editor_->SelEnd() - editor_->SelStart(); }

// The selection runs from the current start; a negative length selects nothing.
void TCustomEdit::SetSelLength(int value)
{
    const int start = SelStart();
    Perform(EM_SETSEL, start, start + std::max(0, value));
}

// This uses the CR LF text, and both editors report positions that count line breaks the same way.
QString TCustomEdit::SelText() const { return Text().mid(SelStart(), SelLength()); }

// An end of -1 selects to the end of the text; see EM_SETSEL.
void TCustomEdit::SelectAll() { Perform(EM_SETSEL, 0, -1); }

void TCustomEdit::ClearSelection() { Perform(WM_CLEAR); }

void TCustomEdit::CopyToClipboard() { Perform(WM_COPY); }

void TCustomEdit::CutToClipboard() { Perform(WM_CUT); }

void TCustomEdit::PasteFromClipboard() { Perform(WM_PASTE); }

void TCustomEdit::Undo() { Perform(WM_UNDO); }

bool TCustomEdit::CanUndo() const { return const_cast<TCustomEdit*>(this)->Perform(EM_CANUNDO) != 0; }

// The formatting rectangle is read through EM_GETRECT, so a subclass's WndProc can answer it.
TRect TCustomEdit::EditRect() const
{
    TRect r;
    const_cast<TCustomEdit*>(this)->Perform(EM_GETRECT, 0, reinterpret_cast<std::intptr_t>(&r));
    return r;
}

// Posts a press and a release of the key to the editor, so both arrive later through the event
// queue. They carry KF_SELFSENT so handlers can tell them from the user's keys, and the character
// is the key's unshifted one.
void TCustomEdit::PostSelfKey(unsigned short key)
{
    QWidget* widget = editor_->Widget();
    QCoreApplication::postEvent(widget, new TSelfKeyEvent(QEvent::KeyPress, key, PlainCharOf(key)));
    QCoreApplication::postEvent(widget, new TSelfKeyEvent(QEvent::KeyRelease, key, PlainCharOf(key)));
}

// Fires for typed and set text alike, since both come through the editor's text-change signal.
void TCustomEdit::Change() { FireEvent(OnChange, this); }

void TCustomEdit::SetTextAlignment(TAlignment alignment) { editor_->SetAlignment(alignment); }

// Base and window colours are set in every colour group, so the background stays the same whether
// or not the window is active. Disabled text is always clGrayText.
void TCustomEdit::ApplyPalette()
{
    QWidget* widget = editor_->Widget();
    QPalette palette = widget->palette();
    const QColor base = ToQColor(Color());
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Base, base);
        palette.setColor(group, QPalette::Window, base);
        palette.setColor(group, QPalette::Text, ToQColor(group == QPalette::Disabled ? clGrayText : Font().Color));
    }
    widget->setPalette(palette);
}

void TCustomEdit::FontChanged()
{
    editor_->Widget()->setFont(Font().ToQFont());
    ApplyPalette();
    Perform(WM_SETFONT, 0, 1);
    TWinControl::FontChanged();
}

void TCustomEdit::ColorChanged()
{
    ApplyPalette();
    TWinControl::ColorChanged();
}

void TCustomEdit::EnabledChanged()
{
    editor_->Widget()->update();
    TWinControl::EnabledChanged();
}

// Both a resize and a realignment fit the editor to the client area again.
void TCustomEdit::Resize()
{
    PlaceEditor();
    TWinControl::Resize();
}

void TCustomEdit::AlignControls(TControl* control, TRect& rect)
{
    TWinControl::AlignControls(control, rect);
    PlaceEditor();
}

// Fits the editor to the client area. If the geometry is unchanged, it returns before anything
// else is done.
void TCustomEdit::PlaceEditor()
{
    const TRect client = ClientRect();
    const QRect place(ClientOrigin(), QSize(client.Width(), client.Height()));
    QWidget* widget = editor_->Widget();
    const QSize old = widget->size();
    if (widget->geometry() == place)
        return;
    widget->setGeometry(place);
    // A widget not yet shown hears of its size only when it shows; the editor lays out its text now, as the
    // platform's window does, so that its line counts and ranges hold at once.
    if (!widget->isVisible()) {
        QResizeEvent resize(place.size(), old);
        QCoreApplication::sendEvent(widget, &resize);
    }
    // The line editor's right margin depends on its width, so its margins are applied again.
    if (!multiLine_)
        static_cast<TLineAdapter&>(*editor_).Resized();
}

// Gives the event now being handled to Qt's own handler; outside an editor event it does nothing.
void TCustomEdit::DefaultEvent()
{
    if (currentEvent_)
        editor_->Default(currentEvent_);
}

// ---- the editor's events as messages

bool TCustomEdit::EditorEvent(QEvent* e)
{
    // Handlers reached through Perform may free the control, so the guard is checked before the
    // control is touched again.
    QPointer<TCustomEdit> guard(this);
    // Events can nest when a handler makes the editor handle another event, so the outer event is
    // restored on the way out.
    QEvent* outer = currentEvent_;
    currentEvent_ = e;
    // Event types not listed are left to Qt's normal handling.
    bool taken = true;
    switch (e->type()) {
    case QEvent::KeyPress: EditorKey(static_cast<QKeyEvent*>(e)); break;
    case QEvent::KeyRelease: {
        auto* key = static_cast<QKeyEvent*>(e);
        const auto* self = dynamic_cast<const TSelfKeyEvent*>(key);
        const unsigned short vk = self ? self->VirtualKey : VirtualKeyOfEvent(key->key(), key->modifiers());
        // The key-up data is a repeat count of 1 with the top two bits set, plus KF_SELFSENT for a
        // key the control posted itself.
        if (vk != 0)
            Perform(WM_KEYUP, vk, std::intptr_t(1) | (std::intptr_t(3) << 30) | (self ? KF_SELFSENT : 0));
        break;
    }
    // Qt handles focus changes first, so the editor's state is current before WM_SETFOCUS or
    // WM_KILLFOCUS handlers run.
    case QEvent::FocusIn:
        DefaultEvent();
        Perform(WM_SETFOCUS);
        break;
    case QEvent::FocusOut:
        DefaultEvent();
        Perform(WM_KILLFOCUS);
        break;
    case QEvent::ContextMenu: {
        auto* menu = static_cast<QContextMenuEvent*>(e);
        // A menu requested by keyboard has no position and is sent as -1, -1; DefaultContextMenu
        // then centres it on the control.
        const TPoint at = menu->reason() == QContextMenuEvent::Keyboard ? TPoint(-1, -1) : menu->globalPos();
        Perform(WM_CONTEXTMENU, 0, MAKELPARAM(at.x(), at.y()));
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: EditorMouse(static_cast<QMouseEvent*>(e)); break;
    case QEvent::Wheel: {
        auto* wheel = static_cast<QWheelEvent*>(e);
        const TPoint at = wheel->globalPosition().toPoint();
        // The wheel's vertical delta rides in the high 16 bits of WParam.
        Perform(WM_MOUSEWHEEL, std::intptr_t(wheel->angleDelta().y()) << 16, MAKELPARAM(at.x(), at.y()));
        break;
    }
    case QEvent::Paint: Perform(WM_PAINT); break;
    case QEvent::InputMethod: {
        // What an input method commits is typed character by character; the rest (its preview) is Qt's.
        auto* input = static_cast<QInputMethodEvent*>(e);
        const QString commit = input->commitString();
        // The preview is rebuilt without the commit string, so Qt shows the composition but does
        // not insert the committed text a second time.
        QInputMethodEvent preview(input->preeditString(), input->attributes());
        EditorInput(commit);
        // The control may be gone once the handlers of the committed characters have run.
        if (guard)
            editor_->Default(&preview);
        break;
    }
    default: taken = false; break;
    }
    if (guard)
        currentEvent_ = outer;
    return taken;
}

void TCustomEdit::EditorKey(QKeyEvent* e)
{
    // A key the control posted itself carries its own virtual key and character; for any other
    // key, both come from the Qt event.
    const auto* self = dynamic_cast<const TSelfKeyEvent*>(e);
    const unsigned short vk = self ? self->VirtualKey : VirtualKeyOfEvent(e->key(), e->modifiers());
    std::intptr_t data = 1;
    // Bit 30 marks an auto-repeated press.
    if (e->isAutoRepeat())
        data |= std::intptr_t(1) << 30;
    if (self)
        data |= KF_SELFSENT;
    QPointer<TCustomEdit> guard(this);
    // A key with no virtual key sends no WM_KEYDOWN, but it can still type a character.
    if (vk != 0) {
        Perform(WM_KEYDOWN, vk, data);
        if (!guard)
            return;
    }
    // WM_CHAR follows even when a KeyDown handler zeroed the key, since that zero stays inside
    // WndProc; only freeing the control stops it.
    const QChar ch = self ? self->Char : CharOfKey(e->key(), e->modifiers(), e->text());
    if (!ch.isNull())
        Perform(WM_CHAR, ch.unicode(), data);
}

// Sends each committed character as its own WM_CHAR and stops if a handler frees the control.
void TCustomEdit::EditorInput(const QString& commit)
{
    QPointer<TCustomEdit> guard(this);
    for (const QChar ch : commit) {
        if (!guard)
            return;
        Perform(WM_CHAR, ch.unicode(), 1);
    }
}

// The position is in client coordinates, and each held button and modifier sets its own bit in
// WParam.
void TCustomEdit::EditorMouse(QMouseEvent* e)
{
    const TPoint p = ScreenToClient(e->globalPosition().toPoint());
    std::intptr_t keys = 0;
    if (e->buttons() & Qt::LeftButton)
        keys |= 0x1;
    if (e->buttons() & Qt::RightButton)
        keys |= 0x2;
    if (e->modifiers() & Qt::ShiftModifier)
        keys |= 0x4;
    if (e->modifiers() & Qt::ControlModifier)
        keys |= 0x8;
    if (e->buttons() & Qt::MiddleButton)
        keys |= 0x10;
    unsigned msg = WM_MOUSEMOVE;
    // Press, release and double click of one button are consecutive messages, so release is base +
    // 1 and double click is base + 2. Any button other than right or middle counts as left.
    if (e->type() != QEvent::MouseMove) {
        const unsigned base = e->button() == Qt::RightButton    ? WM_RBUTTONDOWN
                              : e->button() == Qt::MiddleButton ? WM_MBUTTONDOWN
                                                                : WM_LBUTTONDOWN;
        msg = e->type() == QEvent::MouseButtonPress ? base : e->type() == QEvent::MouseButtonRelease ? base + 1 : base + 2;
    }
    Perform(msg, keys, MAKELPARAM(p.x(), p.y()));
}

// Hands a navigation key straight to Qt's handler as a press with the given modifiers, without
// sending it through the control's key messages again.
void TCustomEdit::PassKeyToEditor(unsigned short key, TShiftState shift)
{
    QKeyEvent press(QEvent::KeyPress, NavigationQtKey(key), ModifiersOfShift(shift), QString());
    editor_->Default(&press);
}

// ---- the edit window's own handling

namespace {

// Reaches a form's protected key handler (the form previews the keys of its controls).
struct FormKeys : TWinControl {
    // Takes a pointer to the inherited protected KeyDown inside a derived class, which the access
    // rules allow, and calls it on the form.
    static void Down(TWinControl* form, unsigned short& key, TShiftState shift)
    {
        (form->*(&FormKeys::KeyDown))(key, shift);
    }
};

// The shift state comes from the event in progress: a key event's modifiers, a mouse event's
// modifiers plus its held buttons, and otherwise the keyboard's current modifiers.
TShiftState ShiftOfCurrent(const QEvent* e)
{
    if (e && (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease))
        return ShiftOfModifiers(static_cast<const QKeyEvent*>(e)->modifiers());
    if (e && (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonRelease ||
              e->type() == QEvent::MouseButtonDblClick || e->type() == QEvent::MouseMove)) {
        const auto* mouse = static_cast<const QMouseEvent*>(e);
        TShiftState shift = ShiftOfModifiers(mouse->modifiers());
        if (mouse->buttons() & Qt::LeftButton)
            shift |= ssLeft;
        if (mouse->buttons() & Qt::RightButton)
            shift |= ssRight;
        if (mouse->buttons() & Qt::MiddleButton)
            shift |= ssMiddle;
        return shift;
    }
    return ShiftOfModifiers(QGuiApplication::queryKeyboardModifiers());
}

// Every message outside the right and middle ranges, including WM_MOUSEMOVE, answers left.
TMouseButton ButtonOfMessage(unsigned msg)
{
    if (msg >= WM_RBUTTONDOWN && msg <= WM_RBUTTONDBLCLK)
        return mbRight;
    if (msg >= WM_MBUTTONDOWN && msg <= WM_MBUTTONDBLCLK)
        return mbMiddle;
    return mbLeft;
}

} // namespace

void TCustomEdit::WndProc(TMessage& message)
{
    const unsigned msg = message.Msg;
    switch (msg) {
    case WM_KEYDOWN: {
        // Key-down handling runs in order: the form's preview when KeyPreview is on, then the
        // control's KeyDown, then Alt accelerators, then the edit's default. If any stage zeroes
        // the key or frees the control, the rest is skipped.
        auto key = static_cast<unsigned short>(message.WParam);
        const TShiftState shift = ShiftOfCurrent(currentEvent_);
        QPointer<TCustomEdit> guard(this);
        TCustomForm* form = GetParentForm(this);
        if (form && form->KeyPreview) {
            FormKeys::Down(form, key, shift);
            if (!guard || key == 0)
                return;
        }
        KeyDown(key, shift);
        if (!guard || key == 0)
            return;
        // Alt and a letter is the accelerator of a button on the form.
        if (shift == ssAlt && DialogKeyToForm(this, key, shift))
            return;
        if (guard)
            DefaultKeyDown(key, shift);
        return;
    }
    case WM_CHAR: {
        // KeyPress may change the character, or null it to swallow the key.
        QChar ch(static_cast<char16_t>(message.WParam));
        QPointer<TCustomEdit> guard(this);
        KeyPress(ch);
        if (guard && !ch.isNull())
            DefaultChar(ch);
        return;
    }
    case WM_KEYUP: {
        auto key = static_cast<unsigned short>(message.WParam);
        KeyUp(key, ShiftOfCurrent(currentEvent_));
        return;
    }
    // Copy works even in a read-only editor; cut, paste, clear and undo do not.
    case WM_COPY: editor_->Copy(); return;
    case WM_CUT:
        if (!editor_->ReadOnly())
            editor_->Cut();
        return;
    case WM_PASTE:
        if (!editor_->ReadOnly())
            editor_->Paste();
        return;
    case WM_CLEAR:
        if (!editor_->ReadOnly())
            editor_->RemoveSelection();
        return;
    case WM_UNDO:
        if (!editor_->ReadOnly())
            editor_->Undo();
        // WM_UNDO answers 1 even when nothing was undone.
        message.Result = 1;
        return;
    case EM_CANUNDO: message.Result = editor_->CanUndo() ? 1 : 0; return;
    // The length is that of the CR LF text.
    case WM_GETTEXTLENGTH: message.Result = editor_->Text().size(); return;
    case WM_GETTEXT: {
        // WParam is the buffer size with one place for a terminator, so at most WParam - 1
        // characters come back; a WParam of 0 or 1 gives an empty string.
        const QString text = editor_->Text().left(std::max<std::intptr_t>(0, message.WParam - 1));
        // LParam carries a pointer to a QString.
        if (message.LParam)
            *reinterpret_cast<QString*>(message.LParam) = text;
        message.Result = text.size();
        return;
    }
    case WM_SETTEXT:
        editor_->SetText(message.LParam ? *reinterpret_cast<const QString*>(message.LParam) : QString());
        message.Result = 1;
        return;
    case EM_GETSEL: {
        const int start = editor_->SelStart(), end = editor_->SelEnd();
        if (message.WParam)
            *reinterpret_cast<int*>(message.WParam) = start;
        if (message.LParam)
            *reinterpret_cast<int*>(message.LParam) = end;
        // The result packs each end into 16 bits; the pointers receive the positions whole.
        message.Result = MAKELPARAM(start, end);
        return;
    }
    case EM_SETSEL: {
        const int length = int(editor_->Text().size());
        int start = int(message.WParam), end = int(message.LParam);
        // A negative start drops the selection and leaves the caret at its former end.
        if (start < 0) {
            editor_->Select(editor_->SelEnd(), editor_->SelEnd());
            return;
        }
        // An end of -1 or past the text means the end of the text, and the start is capped at the
        // length, so 0, -1 selects everything.
        if (end < 0 || end > length)
            end = length;
        start = std::min(start, length);
        editor_->Select(start, end);
        return;
    }
    case EM_SETPASSWORDCHAR:
        // Password characters apply only to single-line edits; a memo ignores them and reports 0.
        if (!multiLine_)
            static_cast<TLineAdapter&>(*editor_).SetPasswordChar(QChar(static_cast<char16_t>(message.WParam)));
        return;
    case EM_GETPASSWORDCHAR:
        message.Result = multiLine_ ? 0 : static_cast<TLineAdapter&>(*editor_).PasswordChar().unicode();
        return;
    case EM_GETRECT:
        if (message.LParam)
            *reinterpret_cast<TRect*>(message.LParam) = editor_->FormatRect();
        return;
    case EM_SETRECT:
        if (message.LParam)
            editor_->SetFormatRect(*reinterpret_cast<const TRect*>(message.LParam));
        return;
    // Only the margins named in WParam change: left from LParam's low word, right from its high
    // word.
    case EM_SETMARGINS: {
        int left = editor_->LeftMargin(), right = editor_->RightMargin();
        if (message.WParam & EC_LEFTMARGIN)
            left = GET_X_LPARAM(message.LParam);
        if (message.WParam & EC_RIGHTMARGIN)
            right = GET_Y_LPARAM(message.LParam);
        editor_->SetMargins(left, right);
        return;
    }
    case EM_GETMARGINS: message.Result = MAKELPARAM(editor_->LeftMargin(), editor_->RightMargin()); return;
    // A new font resets both margins to zero.
    case WM_SETFONT: editor_->SetMargins(0, 0); return;
    case WM_CONTEXTMENU: DefaultContextMenu(message.LParam); return;
    case WM_PAINT:
    // Paint and wheel events get Qt's handling at once, and no class library handler runs for them
    // here.
    case WM_MOUSEWHEEL: DefaultEvent(); return;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK:
    case WM_MOUSEMOVE: {
        // Qt handles the mouse first, so the caret and selection already follow a click by the
        // time MouseDown runs.
        const TMouseButton button = ButtonOfMessage(msg);
        // The middle button pastes nothing here, as on the platform.
        if (button != mbMiddle || msg == WM_MOUSEMOVE)
            DefaultEvent();
        const TShiftState shift = ShiftOfCurrent(currentEvent_);
        const int x = GET_X_LPARAM(message.LParam), y = GET_Y_LPARAM(message.LParam);
        QPointer<TCustomEdit> guard(this);
        if (msg == WM_MOUSEMOVE) {
            MouseMove(shift, x, y);
        } else if (msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN || msg == WM_MBUTTONDOWN) {
            // Only a left press arms Click, and only a left release inside the client area fires
            // it.
            if (button == mbLeft)
                leftPressed_ = true;
            MouseDown(button, shift, x, y);
        } else if (msg == WM_LBUTTONDBLCLK || msg == WM_RBUTTONDBLCLK || msg == WM_MBUTTONDBLCLK) {
            // A double click fires DblClick and then MouseDown with ssDouble, unless DblClick
            // freed the control.
            if (button == mbLeft)
                DblClick();
            if (guard)
                MouseDown(button, shift | ssDouble, x, y);
        } else {
            if (button == mbLeft && leftPressed_) {
                leftPressed_ = false;
                if (ClientRect().Contains(TPoint(x, y)))
                    Click();
            }
            if (guard)
                MouseUp(button, shift, x, y);
        }
        return;
    }
    // Every other message goes to the base window.
    default: TWinControl::WndProc(message);
    }
}

void TCustomEdit::DefaultKeyDown(unsigned short key, TShiftState shift)
{
    // A read-only text scrolls by the keys that move through it (Home and End to its first and last lines); Qt's
    // read-only editor hands Ctrl+Home and Ctrl+End to a caret that it does not move.
    if (multiLine_ && editor_->ReadOnly() && shift == ssCtrl && (key == VK_HOME || key == VK_END)) {
        Perform(WM_VSCROLL, key == VK_HOME ? SB_TOP : SB_BOTTOM);
        return;
    }
    // Navigation keys go straight to Qt's handler with their modifiers.
    if (NavigationQtKey(key) != 0) {
        PassKeyToEditor(key, shift);
        return;
    }
    const bool selected = editor_->SelEnd() > editor_->SelStart();
    switch (key) {
    // Delete clears a selection, or cuts it with Shift. Without a selection, it deletes the next
    // character unless the editor is read-only.
    case VK_DELETE:
        if (selected)
            Perform((shift & ssShift) ? WM_CUT : WM_CLEAR);
        else if (!editor_->ReadOnly())
            editor_->DeleteForward();
        return;
    case VK_INSERT:
        // Shift+Insert pastes and Ctrl+Insert copies; Insert with any other shift state does
        // nothing.
        if (shift == ssShift)
            Perform(WM_PASTE);
        else if (shift == ssCtrl)
            Perform(WM_COPY);
        return;
    // Shift+F10 and the menu key open the context menu at the keyboard position -1, -1.
    case VK_F10:
        if (shift == ssShift)
            Perform(WM_CONTEXTMENU, 0, MAKELPARAM(-1, -1));
        return;
    // Ctrl+A selects everything; letters themselves are typed through WM_CHAR, not here.
    case 'A':
        if (shift == ssCtrl)
            SelectAll();
        return;
    case VK_APPS: Perform(WM_CONTEXTMENU, 0, MAKELPARAM(-1, -1)); return;
    default: return;
    }
}

// Builds and shows the context menu. Each entry is enabled by the selection, the read-only state,
// the clipboard and undo as they stand when the menu opens, and it sends its message when chosen.
void TCustomEdit::DefaultContextMenu(std::intptr_t lParam)
{
    TPoint at(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
    // A keyboard request (-1, -1) opens the menu at the control's centre, in screen coordinates.
    if (at.x() < 0 || at.y() < 0)
        at = ClientToScreen(TPoint(Width() / 2, Height() / 2));
    const bool selected = editor_->SelEnd() > editor_->SelStart();
    const bool readOnly = editor_->ReadOnly();
    const QClipboard* clipboard = QGuiApplication::clipboard();
    const bool clipboardText = clipboard && !clipboard->text().isEmpty();
    const int length = int(Text().size());
    // Open until a choice or a click elsewhere; it goes when it closes.
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<TCustomEdit> guard(this);
    // Each action captures the guard, so a choice made after the control is gone does nothing.
    const auto add = [&](const char* caption, bool enabled, unsigned msg) {
        QAction* action = menu->addAction(QString::fromUtf8(caption));
        action->setEnabled(enabled);
        QObject::connect(action, &QAction::triggered, this, [this, guard, msg] {
            if (guard)
                Perform(msg);
        });
    };
    add("撤销(&U)", !readOnly && editor_->CanUndo(), WM_UNDO);
    menu->addSeparator();
    add("剪切(&T)", selected && !readOnly, WM_CUT);
    add("复制(&C)", selected, WM_COPY);
    add("粘贴(&P)", clipboardText && !readOnly, WM_PASTE);
    add("删除(&D)", selected && !readOnly, WM_CLEAR);
    menu->addSeparator();
    QAction* all = menu->addAction(QStringLiteral("全选(&A)"));
    // Select all is disabled for an empty text and when everything is already selected.
    all->setEnabled(!(editor_->SelStart() == 0 && editor_->SelEnd() == length) && length > 0);
    QObject::connect(all, &QAction::triggered, this, [this, guard] {
        if (guard)
            SelectAll();
    });
    menu->popup(at);
}

// Lets the form's dialog-key handling take the key; with no parent form the key goes nowhere.
void TCustomEdit::OfferDialogKey(unsigned short key)
{
    if (TCustomForm* form = GetParentForm(this))
        form->Perform(CM_DIALOGKEY, key, 0);
}

void TCustomEdit::DefaultChar(QChar ch)
{
    // The control characters typed by Ctrl letters (see CharOfKey) run commands: 3 (C) copies, 22
    // (V) pastes, 24 (X) cuts and 26 (Z) undoes.
    switch (ch.unicode()) {
    case 3: Perform(WM_COPY); return;
    case 22: Perform(WM_PASTE); return;
    case 24: Perform(WM_CUT); return;
    case 26: Perform(WM_UNDO); return;
    case 8:
        if (!editor_->ReadOnly())
            editor_->Backspace();
        return;
    // Tab is typed only in a memo; a single-line edit drops it.
    case 9:
        if (multiLine_)
            break;
        return;
    case 13:
        // Enter breaks a line where one can be typed; elsewhere it is the form's (its default button).
        if (multiLine_ && !editor_->ReadOnly())
            break;
        OfferDialogKey(VK_RETURN);
        return;
    case 27:
        OfferDialogKey(VK_ESCAPE); // the form's cancel button
        return;
    default:
        // Any other control character types nothing.
        if (ch.unicode() < 32)
            return;
        break;
    }
    if (editor_->ReadOnly())
        return;
    // Enter types CR LF, the window's line break.
    const QString typed = ch.unicode() == 13 ? QStringLiteral("\r\n") : QString(ch);
    // A memo checks its limit here because only the line editor enforces one itself. The length
    // after typing is the current length, less the selection, plus what is typed: with 10
    // characters, 2 selected and a limit of 9, a letter gives 9 and is typed, while a line break
    // gives 10 and is refused.
    if (multiLine_ && maxLength_ > 0) {
        const int after = int(editor_->Text().size()) - (editor_->SelEnd() - editor_->SelStart()) + int(typed.size());
        if (after > maxLength_)
            return;
    }
    editor_->Insert(typed);
}

// ---- changes of the text

void TLineAdapter::Changed() { HostChanged(); }

// Both adapters report text changes through HostChanged, which reaches the control's Change.
void TPlainAdapter::Changed() { HostChanged(); }

// ---- TMemoLines

int TMemoLines::Count() const
{
    // Lines are counted in the CR LF text, and a trailing break ends the last line rather than
    // starting an empty one: "a\r\nb" and "a\r\nb\r\n" both count 2, and an empty text counts 0.
    const QString text = memo_->Text();
    if (text.isEmpty())
        return 0;
    const int breaks = int(text.count(QLatin1String("\r\n")));
    return text.endsWith(QLatin1String("\r\n")) ? breaks : breaks + 1;
}

QString TMemoLines::Strings(int index) const
{
    // The index is checked against Count, so the empty piece after a trailing break is never
    // returned.
    const QStringList lines = memo_->Text().split(QLatin1String("\r\n"));
    return index >= 0 && index < Count() ? lines.at(index) : QString();
}

// A break goes before the new line only when the text does not already end in one, and one always
// goes after it.
void TMemoLines::Add(const QString& line)
{
    QString text = memo_->Text();
    if (!text.isEmpty() && !text.endsWith(QLatin1String("\r\n")))
        text += QLatin1String("\r\n");
    memo_->SetText(text + line + QLatin1String("\r\n"));
}

void TMemoLines::Clear() { memo_->SetText({}); }

// Unless it is empty, the text always ends with a line break.
QString TMemoLines::Text() const
{
    const QString text = memo_->Text();
    return text.isEmpty() || text.endsWith(QLatin1String("\r\n")) ? text : text + QLatin1String("\r\n");
}

void TMemoLines::SetText(const QString& text) { memo_->SetText(text); }

// ---- TCustomMemo

namespace {

TPlainAdapter& PlainOf(TEditorAdapter& editor) { return static_cast<TPlainAdapter&>(editor); }

} // namespace

// A memo starts with AutoSelect off and wraps its lines at the editor's width.
TCustomMemo::TCustomMemo(TComponent* owner) : TCustomEdit(owner, true), lines_(this)
{
    SetBounds(0, 0, 185, 89);
    AutoSelect = false;
    PlainOf(Editor()).Edit()->setLineWrapMode(QPlainTextEdit::WidgetWidth);
}

// The read-only state lives on the plain editor, and the adapter's ReadOnly reports the same flag.
bool TCustomMemo::ReadOnly() const { return PlainOf(Editor()).Edit()->isReadOnly(); }

void TCustomMemo::SetReadOnly(bool value) { PlainOf(Editor()).Edit()->setReadOnly(value); }

void TCustomMemo::SetWordWrap(bool value)
{
    wordWrap_ = value;
    // With wrapping off, lines can run past the width, which gives HorizontalInfo a range.
    PlainOf(Editor()).Edit()->setLineWrapMode(value ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}

void TCustomMemo::SetWantTabs(bool value)
{
    wantTabs_ = value;
    // With WantTabs on, the editor keeps Tab instead of moving the focus, and the memo's WM_CHAR
    // handling follows the same flag.
    PlainOf(Editor()).Edit()->setTabChangesFocus(!value);
}

void TCustomMemo::SetAlignment(TAlignment value)
{
    alignment_ = value;
    SetTextAlignment(value);
}

// Any bar other than SB_VERT answers the horizontal range.
TScrollInfo TCustomMemo::GetScrollInfo(int bar) const
{
    const TPlainAdapter& editor = PlainOf(Editor());
    return bar == SB_VERT ? editor.VerticalInfo() : editor.HorizontalInfo();
}

// Goes through EM_GETFIRSTVISIBLELINE, which answers the vertical scroll position in lines.
int TCustomMemo::FirstVisibleLine() const { return const_cast<TCustomMemo*>(this)->Perform(EM_GETFIRSTVISIBLELINE); }

int TCustomMemo::LaidOutLineCount() const { return PlainOf(Editor()).LineCount(); }

QString TCustomMemo::LaidOutLine(int index) const { return PlainOf(Editor()).LaidOutLine(index); }

QWidget* TCustomMemo::Viewport() const { return PlainOf(Editor()).Edit()->viewport(); }

// Turns a scroll request into a scroll bar value. Line requests move by one step and page requests
// by one page; thumb requests go to the given position and top and bottom to the ends. Unknown
// requests do nothing.
void TCustomMemo::Scroll(int bar, unsigned request, std::intptr_t position)
{
    QPlainTextEdit* edit = PlainOf(Editor()).Edit();
    QScrollBar* scrollBar = bar == SB_VERT ? edit->verticalScrollBar() : edit->horizontalScrollBar();
    const TScrollInfo info = GetScrollInfo(bar);
    // The highest position is nMax - nPage + 1: with nMax 9 and nPage 3 it is 7.
    const int last = std::max(0, info.nMax - std::max(info.nPage, 1) + 1);
    // Horizontal steps are the font's average character width in pixels.
    const int step = bar == SB_VERT ? 1 : std::max(1, QFontMetrics(edit->font()).averageCharWidth());
    const int page = std::max(1, bar == SB_VERT ? info.nPage : info.nPage);
    int target = info.nPos;
    switch (request) {
    case SB_LINEUP: target -= step; break;
    case SB_LINEDOWN: target += step; break;
    case SB_PAGEUP: target -= page; break;
    case SB_PAGEDOWN: target += page; break;
    case SB_THUMBPOSITION:
    // The thumb position is first clamped into int, and then to the range like every other target.
    case SB_THUMBTRACK: target = int(std::clamp<std::intptr_t>(position, INT_MIN, INT_MAX)); break;
    case SB_TOP: target = 0; break;
    case SB_BOTTOM: target = last; break;
    default: return;
    }
    scrollBar->setValue(std::clamp(target, 0, last));
}

void TCustomMemo::WndProc(TMessage& message)
{
    switch (message.Msg) {
    case WM_VSCROLL:
    case WM_HSCROLL:
        // The position lies above the request's 16 bits, whole: a long text scrolls past line 65535.
        Scroll(message.Msg == WM_VSCROLL ? SB_VERT : SB_HORZ, unsigned(message.WParam & 0xFFFF),
               message.WParam >> 16);
        return;
    case EM_LINESCROLL: {
        QPlainTextEdit* edit = PlainOf(Editor()).Edit();
        // Lines scroll vertically and characters horizontally, each character the average width;
        // the scroll bars keep both values within their own ranges.
        const int chars = int(message.WParam), lines = int(message.LParam);
        edit->verticalScrollBar()->setValue(edit->verticalScrollBar()->value() + lines);
        edit->horizontalScrollBar()->setValue(edit->horizontalScrollBar()->value() +
                                              chars * QFontMetrics(edit->font()).averageCharWidth());
        message.Result = 1;
        return;
    }
    case EM_GETFIRSTVISIBLELINE: message.Result = PlainOf(Editor()).Edit()->verticalScrollBar()->value(); return;
    case WM_CHAR:
        // Enter and Tab reach the text only when the memo wants them; otherwise they stay with the form.
        if ((message.WParam == 13 && !WantReturns) || (message.WParam == 9 && !wantTabs_)) {
            QChar ch(static_cast<char16_t>(message.WParam));
            // Only KeyPress sees the character; DefaultChar does not run, so the character is
            // neither typed nor offered to the form as a dialog key here.
            KeyPress(ch);
            return;
        }
        TCustomEdit::WndProc(message);
        return;
    default: TCustomEdit::WndProc(message);
    }
}
