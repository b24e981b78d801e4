/*
 * Builds a masked edit as a container around a Qt line editor that it owns and watches. Its event
 * filter turns each key the editor receives into KeyDown and KeyPress calls (OnKeyDown,
 * OnKeyPress). Under a mask it then calls TypeChar, Backspace or DeleteForward, which overwrite or
 * blank single places of the edit text instead of letting the editor insert or remove characters.
 * TEditMask converts between the text and that edit text. Under a mask the control writes the
 * editor's text only through PutEditText, and the editor's textChanged signal raises Change, so
 * OnChange follows each actual change.
 */
#include "MaskEdit.h"

#include <QKeyEvent>
#include <QPointer>

#include "SysUtils.h"

// ---- TEditMask

TEditMask::TEditMask(const QString& mask)
{
    // The last two fields are the save flag and the blank; the mask itself may hold ';' escaped.
    QString body = mask;
    // At most two fields are taken from the right, each at an unescaped ';'; "00-00;0;_" leaves
    // the body "00-00" with save flag "0" and blank "_".
    QStringList tail;
    for (int field = 0; field < 2; ++field) {
        const int at = int(body.lastIndexOf(u';'));
        if (at < 0 || (at > 0 && body[at - 1] == u'\\'))
            break;
        tail.prepend(body.mid(at + 1));
        body.truncate(at);
    }
    // Anything but "0" in the save field, an empty field too, keeps the literals in the text.
    if (!tail.isEmpty())
        saveLiterals_ = tail[0] != u"0";
    if (tail.size() > 1 && !tail[1].isEmpty())
        blank_ = tail[1][0];

    // The current case mode is stamped on each place, so in "0>LL" both letters become upper case
    // and the digit is left alone.
    int caseMode = 0;
    for (int i = 0; i < body.size(); ++i) {
        const QChar c = body[i];
        TPlace place;
        place.caseMode = caseMode;
        switch (c.unicode()) {
        case u'!': continue;
        case u'>': caseMode = 1; continue;
        case u'<':
            if (i + 1 < body.size() && body[i + 1] == u'>') {
                caseMode = 0;
                ++i;
            } else {
                caseMode = -1;
            }
            continue;
        case u'\\':
            // A backslash at the very end is dropped.
            if (++i >= body.size())
                continue;
            place.literal = body[i];
            break;
        case u'0': place.kind = mkDigit; place.required = true; break;
        case u'9': place.kind = mkDigit; break;
        case u'#': place.kind = mkDigitSign; break;
        case u'L': place.kind = mkLetter; place.required = true; break;
        case u'l': place.kind = mkLetter; break;
        case u'A': place.kind = mkAlnum; place.required = true; break;
        case u'a': place.kind = mkAlnum; break;
        case u'C': place.kind = mkAny; place.required = true; break;
        case u'c': place.kind = mkAny; break;
        // The separator is copied from the format settings when the mask is parsed.
        case u'/': place.literal = kv::FormatSettings.DateSeparator; break;
        case u':': place.literal = kv::FormatSettings.TimeSeparator; break;
        case u'_': place.literal = u' '; break;
        default: place.literal = c; break;
        }
        places_.push_back(place);
    }
}

QChar TEditMask::Fit(int index, QChar ch) const
{
    // Out-of-range and literal places refuse every character with a null QChar.
    if (index < 0 || index >= Length())
        return {};
    const TPlace& place = places_[size_t(index)];
    const bool digit = ch >= u'0' && ch <= u'9';
    bool fits = false;
    switch (place.kind) {
    case mkLiteral: return {};
    case mkDigit: fits = digit; break;
    case mkDigitSign: fits = digit || ch == u'+' || ch == u'-'; break;
    case mkLetter: fits = ch.isLetter(); break;
    case mkAlnum: fits = ch.isLetterOrNumber(); break;
    // Control characters below 32 fit nowhere.
    case mkAny: fits = ch.unicode() >= 32; break;
    }
    if (!fits)
        return {};
    return place.caseMode > 0 ? ch.toUpper() : place.caseMode < 0 ? ch.toLower() : ch;
}

// Under "00-00;0;_", text "12a4" becomes "12-_4": the literal takes no text character, and the
// unfitting 'a' leaves a blank. With saved literals, one text character is consumed per literal,
// whatever it is.
QString TEditMask::EditTextOf(const QString& text) const
{
    QString out;
    int from = 0; // the next character of Text
    for (int i = 0; i < Length(); ++i) {
        const TPlace& place = places_[size_t(i)];
        if (place.kind == mkLiteral) {
            out += place.literal;
            if (saveLiterals_ && from < text.size())
                ++from;
            continue;
        }
        QChar ch;
        if (from < text.size())
            ch = Fit(i, text[from++]);
        out += ch.isNull() ? blank_ : ch;
    }
    return out;
}

// Under "00-00;0;_", "12-_4" gives "12 4"; only blanks in input places turn into spaces.
QString TEditMask::TextOf(const QString& editText) const
{
    QString out;
    for (int i = 0; i < Length() && i < editText.size(); ++i) {
        if (IsLiteral(i) && !saveLiterals_)
            continue;
        out += !IsLiteral(i) && editText[i] == blank_ ? QChar(u' ') : editText[i];
    }
    return out;
}

// Under "00-00", 2 gives 3 and 5 gives 5.
int TEditMask::NextInput(int index) const
{
    while (index < Length() && IsLiteral(index))
        ++index;
    return std::min(index, Length());
}

// Under "00-00", 3 gives 1 and 0 gives -1.
int TEditMask::PreviousInput(int index) const
{
    --index;
    while (index >= 0 && IsLiteral(index))
        --index;
    return index;
}

// ---- TCustomMaskEdit

TCustomMaskEdit::TCustomMaskEdit(TComponent* owner) : TWinControl(owner), editor_(new QLineEdit(this))
{
    SetColor(clWindow);
    SetTabStop(true);
    // Focus given to the control passes on to the editor, which takes all keyboard input.
    setFocusPolicy(Qt::StrongFocus);
    setFocusProxy(editor_);
    // Without a context menu or drag and drop, the editor has no way to paste or drop text past
    // the mask.
    editor_->setContextMenuPolicy(Qt::NoContextMenu);
    editor_->setDragEnabled(false);
    editor_->setAcceptDrops(false);
    // The filter lets EditorKey see each key before the editor does.
    editor_->installEventFilter(this);
    // Handlers run inside the editor's own code, which an exception must not cross: it goes to the
    // application's default handler here.
    QObject::connect(editor_, &QLineEdit::textChanged, editor_, [this] {
        try {
            Change();
        } catch (const std::exception& error) {
            Application->HandleException(this, error);
        }
    });
    SetBounds(0, 0, 121, 21);
    // The editor takes the control's font, colour and enabled state from the start.
    ApplyLook();
}

TCustomMaskEdit::~TCustomMaskEdit()
{
    // The editor must not report changes into a control that is going.
    editor_->removeEventFilter(this);
    QObject::disconnect(editor_, nullptr, editor_, nullptr);
}

void TCustomMaskEdit::SetEditMask(const QString& mask)
{
    if (mask == editMask_)
        return;
    // The text is read under the old mask, then laid into the new one.
    const QString text = Text();
    editMask_ = mask;
    mask_ = TEditMask(mask);
    SetText(text);
}

QString TCustomMaskEdit::EditText() const { return editor_->text(); }

void TCustomMaskEdit::SetEditText(const QString& value)
{
    // The value is read back to text and laid in again, so characters that do not fit their places
    // become blanks.
    ReplaceText(IsMasked() ? mask_.EditTextOf(mask_.TextOf(value)) : value);
}

QString TCustomMaskEdit::Text() const { return IsMasked() ? mask_.TextOf(editor_->text()) : editor_->text(); }

void TCustomMaskEdit::SetText(const QString& value) { ReplaceText(IsMasked() ? mask_.EditTextOf(value) : value); }

void TCustomMaskEdit::PutEditText(const QString& text, int caret)
{
    // textChanged runs OnChange, whose handler may free the control and the editor with it; the
    // guard checks the editor survived before the caret is moved.
    QPointer<QLineEdit> editor = editor_;
    // An unchanged text is not set again, so no change is reported, but the caret still moves.
    if (text != editor_->text())
        editor_->setText(text); // textChanged: Change
    if (editor)
        editor->setCursorPosition(caret);
}

// Used by SetText and SetEditText; when the text does change the caret goes to the start.
void TCustomMaskEdit::ReplaceText(const QString& text)
{
    // Setting the same text again leaves the caret where it is.
    if (text != editor_->text())
        PutEditText(text, 0);
}

int TCustomMaskEdit::SelStart() const
{
    // With a selection, the start is its left end wherever the caret sits.
    return editor_->hasSelectedText() ? int(editor_->selectionStart()) : int(editor_->cursorPosition());
}

void TCustomMaskEdit::SetSelStart(int value) { editor_->setCursorPosition(value); }

// Counted in characters of the selected text, and 0 without a selection.
int TCustomMaskEdit::SelLength() const { return editor_->hasSelectedText() ? int(editor_->selectedText().size()) : 0; }

// Keeps the selection's start and sets its length from there.
void TCustomMaskEdit::SetSelLength(int value) { editor_->setSelection(SelStart(), value); }

void TCustomMaskEdit::SelectAll() { editor_->selectAll(); }

bool TCustomMaskEdit::ReadOnly() const { return editor_->isReadOnly(); }

void TCustomMaskEdit::SetReadOnly(bool value) { editor_->setReadOnly(value); }

void TCustomMaskEdit::SetBorderStyle(TFormBorderStyle value)
{
    // Every style other than bsNone is kept as bsSingle, since the editor only has a frame on or
    // off.
    borderStyle_ = value == bsNone ? bsNone : bsSingle;
    editor_->setFrame(borderStyle_ != bsNone);
}

void TCustomMaskEdit::Change() { FireEvent(OnChange, this); }

void TCustomMaskEdit::ApplyLook()
{
    editor_->setFont(Font().ToQFont());
    QPalette palette = editor_->palette();
    palette.setColor(QPalette::Base, ToQColor(Color()));
    // Disabled text is drawn in the grey text colour instead of the font colour.
    palette.setColor(QPalette::Text, ToQColor(Enabled() ? Font().Color : clGrayText));
    editor_->setPalette(palette);
    editor_->setEnabled(Enabled());
}

void TCustomMaskEdit::FontChanged()
{
    ApplyLook();
    TWinControl::FontChanged();
}

void TCustomMaskEdit::ColorChanged()
{
    ApplyLook();
    TWinControl::ColorChanged();
}

void TCustomMaskEdit::EnabledChanged()
{
    ApplyLook();
    TWinControl::EnabledChanged();
}

void TCustomMaskEdit::Resize()
{
    // The editor fills the client area, so the control's bounds act as the editor's.
    editor_->setGeometry(ClientRect().ToQRect());
    TWinControl::Resize();
}

// Keys that reach the container itself are accepted so they go no further up to the parent.
void TCustomMaskEdit::keyPressEvent(QKeyEvent* e) { e->accept(); }

bool TCustomMaskEdit::eventFilter(QObject* watched, QEvent* event)
{
    // Events of other watched objects take the usual way.
    if (watched != editor_)
        return TWinControl::eventFilter(watched, event);
    switch (event->type()) {
    // A true result from EditorKey keeps the key from the editor.
    case QEvent::KeyPress: return EditorKey(static_cast<QKeyEvent*>(event));
    // Focus changes are reported to the control, and the editor still gets them.
    case QEvent::FocusIn: Perform(WM_SETFOCUS); return false;
    case QEvent::FocusOut: Perform(WM_KILLFOCUS); return false;
    // Composed input would bypass the mask.
    case QEvent::InputMethod: return IsMasked();
    default: return false;
    }
}

namespace {

TShiftState ShiftOfKey(const QKeyEvent* e)
{
    // Only Shift, Ctrl and Alt are mapped; other modifiers are dropped.
    TShiftState shift = 0;
    if (e->modifiers() & Qt::ShiftModifier)
        shift |= ssShift;
    if (e->modifiers() & Qt::ControlModifier)
        shift |= ssCtrl;
    if (e->modifiers() & Qt::AltModifier)
        shift |= ssAlt;
    return shift;
}

// The character a key types, as the platform passes it to KeyPress: Backspace 8, Enter 13, Esc 27; none for keys
// held with Ctrl or Alt and for keys that type nothing.
QChar CharOfKey(const QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_Backspace: return QChar(8);
    case Qt::Key_Return:
    case Qt::Key_Enter: return QChar(13);
    case Qt::Key_Escape: return QChar(27);
    default: break;
    }
    // Backspace, Enter and Esc are returned before this test, so they give their codes even with
    // Ctrl or Alt held.
    if (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier) || e->text().isEmpty())
        return {};
    const QChar ch = e->text()[0];
    // A key whose text starts with a control character gives none.
    return ch.unicode() >= 32 ? ch : QChar();
}

// Keys with which Qt's editor would change the text past the mask.
bool EditsPastTheMask(const QKeyEvent* e)
{
    for (QKeySequence::StandardKey k : {QKeySequence::Paste, QKeySequence::Cut, QKeySequence::Undo,
                                        QKeySequence::Redo, QKeySequence::DeleteStartOfWord,
                                        QKeySequence::DeleteEndOfWord, QKeySequence::DeleteEndOfLine,
                                        QKeySequence::DeleteCompleteLine})
        if (e->matches(k))
            return true;
    return false;
}

} // namespace

bool TCustomMaskEdit::EditorKey(QKeyEvent* e)
{
    QPointer<TCustomMaskEdit> guard(this);
    // Keys with a virtual key code go to KeyDown first; a handler that clears the key or frees the
    // control ends the key there.
    unsigned short key = VirtualKeyOf(e->key());
    if (key != 0) {
        KeyDown(key, ShiftOfKey(e));
        if (!guard || key == 0)
            return true;
    }
    // When read-only, Qt's own handling is kept, since it cannot change the text.
    if (IsMasked() && !ReadOnly()) {
        if (EditsPastTheMask(e))
            return true;
        // Delete blanks a place here and never reaches the editor.
        if (key == VK_DELETE) {
            DeleteForward();
            return true;
        }
    }
    // Characters then go to KeyPress, which may change or clear them.
    const QChar typed = CharOfKey(e);
    if (typed.isNull())
        return false;
    QChar ch = typed;
    KeyPress(ch);
    if (!guard || ch.isNull())
        return true;
    // For read-only, Enter and Esc, the editor handles the key only if KeyPress left the character
    // as it was; a changed character is swallowed.
    if (ReadOnly() || ch == QChar(13) || ch == QChar(27))
        return ch != typed;
    // Under a mask the editor never inserts the character itself, and other control characters are
    // dropped.
    if (IsMasked()) {
        if (ch == QChar(8))
            Backspace();
        else if (ch.unicode() >= 32)
            TypeChar(ch);
        return true;
    }
    // Unmasked and unchanged, the key goes to the editor as usual.
    if (ch == typed)
        return false;
    // A character changed by KeyPress is applied instead of the key: Backspace through the
    // editor's own backspace, anything else inserted.
    if (ch == QChar(8))
        editor_->backspace();
    else if (ch.unicode() >= 32)
        editor_->insert(ch);
    return true;
}

int TCustomMaskEdit::ClearSelection(QString& text) const
{
    // Without a selection the text is left as it is and the caret is returned.
    if (!editor_->hasSelectedText())
        return int(editor_->cursorPosition());
    const int from = int(editor_->selectionStart());
    const int to = from + int(editor_->selectedText().size());
    // Literals in the selection keep their characters.
    for (int i = from; i < to && i < text.size(); ++i)
        if (!mask_.IsLiteral(i))
            text[i] = mask_.Blank();
    return from;
}

void TCustomMaskEdit::TypeChar(QChar ch)
{
    QString text = editor_->text();
    const int start = SelStart();
    // A separator typed where it stands moves past it.
    if (!editor_->hasSelectedText() && start < mask_.Length() && mask_.IsLiteral(start) &&
        mask_.Place(start).literal == ch) {
        editor_->setCursorPosition(mask_.NextInput(start));
        return;
    }
    // Typing '3' with caret 2 in "12-__" under "00-00" writes place 3 and leaves the caret at 4; a
    // character the place refuses changes nothing.
    const int at = mask_.NextInput(start);
    const QChar fitted = mask_.Fit(at, ch);
    if (fitted.isNull())
        return;
    // The selection is blanked before the character is written, so typing replaces it.
    ClearSelection(text);
    text[at] = fitted;
    PutEditText(text, mask_.NextInput(at + 1));
}

void TCustomMaskEdit::Backspace()
{
    QString text = editor_->text();
    if (editor_->hasSelectedText()) {
        const int at = ClearSelection(text);
        PutEditText(text, at);
        return;
    }
    // With caret 3 in "12-34", the '-' is skipped and place 1 blanked, giving "1_-34" with the
    // caret at 1.
    const int at = mask_.PreviousInput(int(editor_->cursorPosition()));
    if (at < 0)
        return;
    text[at] = mask_.Blank();
    PutEditText(text, at);
}

void TCustomMaskEdit::DeleteForward()
{
    QString text = editor_->text();
    if (editor_->hasSelectedText()) {
        const int at = ClearSelection(text);
        PutEditText(text, at);
        return;
    }
    // The caret does not move: with caret 2 in "12-34", place 3 is blanked and the caret stays at
    // 2.
    const int caret = int(editor_->cursorPosition());
    const int at = mask_.NextInput(caret);
    if (at >= mask_.Length())
        return;
    text[at] = mask_.Blank();
    PutEditText(text, caret);
}
