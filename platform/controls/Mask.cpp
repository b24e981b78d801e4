/*
 * Parses an edit mask into one place per character shown, and runs a masked edit window on top of
 * the platform edit. TEditMask turns a text into the edit text shown (EditTextOf) and back
 * (TextOf), and says which characters each place takes. TCustomMaskEdit keeps the edit text laid
 * out place for place, so typing, Backspace, Delete, cut and clear overwrite or blank single
 * places and never shift the text. Under a mask, each change this code makes goes through
 * PutEditText. That raises putting_ so its own WM_SETTEXT passes WndProc unchanged, while any
 * other text set is laid into the mask first.
 */
#include "Mask.h"

#include <QPointer>
#include <QScopeGuard>
#include <QStringList>

#include "Forms.h"
#include "SysUtils.h"

// ---- TEditMask

TEditMask::TEditMask(const QString& mask)
{
    // The last two fields are the save flag and the blank; the mask itself may hold ';' escaped.
    QString body = mask;
    // Fields are peeled from the right, at most two; for "00-00;0;_" the first pass takes "_" and
    // the second "0", leaving the body "00-00". A mask with no unescaped ';' keeps the defaults:
    // literals saved, blank '_'.
    QStringList tail;
    for (int field = 0; field < 2; ++field) {
        const int at = int(body.lastIndexOf(u';'));
        if (at < 0 || (at > 0 && body[at - 1] == u'\\'))
            break;
        tail.prepend(body.mid(at + 1));
        body.truncate(at);
    }
    // Any save field other than "0", an empty one too, keeps the literals in the text.
    if (!tail.isEmpty())
        saveLiterals_ = tail[0] != u"0";
    // An empty blank field keeps the default '_'.
    if (tail.size() > 1 && !tail[1].isEmpty())
        blank_ = tail[1][0];

    // The case mode set by '>' or '<' is stamped on every place after it until changed again, so
    // "0>LL" makes both letters upper case.
    int caseMode = 0;
    for (int i = 0; i < body.size(); ++i) {
        const QChar c = body[i];
        TPlace place;
        place.caseMode = caseMode;
        switch (c.unicode()) {
        // '!', '>', '<' and '<>' add no place of their own.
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
            // A backslash at the very end adds no place.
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
    // An index outside the places, or a literal place, takes no character, which callers see as a
    // null QChar.
    if (index < 0 || index >= Length())
        return {};
    const TPlace& place = places_[size_t(index)];
    // Only ASCII digits count as digits, while letters follow Qt's Unicode classification.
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

// Each input place consumes at most one character of the text, in order; a character that does not
// fit is dropped and its place blanked. With "00-00;0;_", the text "12a4" gives "12-_4": '1' and
// '2' fill places 0 and 1, '-' is written without consuming text, 'a' fails place 3 and becomes
// '_', and '4' fills place 4.
QString TEditMask::EditTextOf(const QString& text) const
{
    QString out;
    int from = 0; // the next character of Text
    for (int i = 0; i < Length(); ++i) {
        const TPlace& place = places_[size_t(i)];
        if (place.kind == mkLiteral) {
            out += place.literal;
            // With saved literals the text carries one character for each literal, which is
            // skipped whatever it is.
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

// Reverses EditTextOf place for place: "12-_4" under "00-00;0;_" gives "12 4". Only blanks in
// input places become spaces, so a literal equal to the blank character is kept; edit text past
// the mask's length is ignored.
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

// Under "00-00", NextInput(2) is 3 and NextInput(5) is 5.
int TEditMask::NextInput(int index) const
{
    while (index < Length() && IsLiteral(index))
        ++index;
    return std::min(index, Length());
}

// Under "00-00", PreviousInput(3) skips the '-' at 2 and gives 1; PreviousInput(0) gives -1.
int TEditMask::PreviousInput(int index) const
{
    --index;
    while (index >= 0 && IsLiteral(index))
        --index;
    return index;
}

// ---- TCustomMaskEdit

void TCustomMaskEdit::SetEditMask(const QString& mask)
{
    // Setting the same mask again leaves the edit text and caret untouched.
    if (mask == editMask_)
        return;
    // The text is read under the old mask before the mask is replaced, so that it can be laid into
    // the new one.
    const QString text = Text();
    editMask_ = mask;
    mask_ = TEditMask(mask);
    SetText(text);
}

void TCustomMaskEdit::SetEditText(const QString& value)
{
    // The edit text is read back to text and laid in again by SetText, so characters that do not
    // fit their places end up as blanks.
    SetText(IsMasked() ? mask_.TextOf(value) : value);
}

QString TCustomMaskEdit::Text() const { return IsMasked() ? mask_.TextOf(EditText()) : EditText(); }

void TCustomMaskEdit::SetText(const QString& value)
{
    if (!IsMasked()) {
        TCustomEdit::SetText(value);
        return;
    }
    // Setting a text whose edit text is already shown does nothing; otherwise the caret goes to
    // the start.
    const QString edit = mask_.EditTextOf(value);
    if (edit != EditText())
        PutEditText(edit, 0);
}

void TCustomMaskEdit::PutEditText(const QString& text, int caret)
{
    // A handler of OnChange may free this control, so the guard tells whether members may still be
    // touched afterwards.
    QPointer<TCustomMaskEdit> guard(this);
    {
        // Raised around the set so WndProc passes this laid-out edit text through instead of
        // laying it into the mask again. The scope guard lowers it even when a handler throws, but
        // only if the control still exists.
        putting_ = true;
        const auto done = qScopeGuard([this, guard] {
            if (guard)
                putting_ = false;
        });
        TCustomEdit::SetText(text); // the change: OnChange
    }
    if (guard)
        SetSelStart(caret);
}

void TCustomMaskEdit::Change()
{
    try {
        TCustomEdit::Change();
    } catch (const std::exception& error) {
        Application->HandleException(this, error);
    }
}

void TCustomMaskEdit::WndProc(TMessage& message)
{
    // Unmasked, or while PutEditText sets its own text, every message goes to the plain edit
    // unchanged.
    if (!IsMasked() || putting_) {
        TCustomEdit::WndProc(message);
        return;
    }
    switch (message.Msg) {
    case WM_SETTEXT: {
        // LParam carries a pointer to the QString being set; a zero LParam is taken as an empty
        // text, which lays out only literals and blanks.
        const QString text = message.LParam ? *reinterpret_cast<const QString*>(message.LParam) : QString();
        PutEditText(mask_.EditTextOf(text), 0);
        message.Result = 1;
        return;
    }
    case WM_PASTE:
    case WM_UNDO: return;
    case WM_CUT:
    case WM_CLEAR: {
        // Cut first copies the selection through the plain edit, then blanks it in place like
        // clear instead of removing it.
        if (message.Msg == WM_CUT) {
            TMessage copy(WM_COPY);
            TCustomEdit::WndProc(copy);
        }
        QString text = EditText();
        const int at = BlankSelection(text);
        PutEditText(text, at);
        return;
    }
    default: TCustomEdit::WndProc(message);
    }
}

void TCustomMaskEdit::KeyDown(unsigned short& key, TShiftState shift)
{
    // The base call runs OnKeyDown first, and a handler there may clear the key so the mask does
    // nothing.
    TCustomEdit::KeyDown(key, shift);
    if (key != VK_DELETE || !IsMasked())
        return;
    // Shift+Delete cuts: the cut blanks the selection.
    if (shift & ssShift)
        return;
    DeleteForward();
    // Clearing the key keeps the plain edit from deleting the character itself.
    key = 0;
}

void TCustomMaskEdit::KeyPress(QChar& key)
{
    TCustomEdit::KeyPress(key);
    if (key.isNull() || !IsMasked())
        return;
    const char16_t code = key.unicode();
    // Ctrl+C copies; Enter, Esc and Tab are no characters of the text.
    if (code == 3 || code == 9 || code == 13 || code == 27)
        return;
    // Backspace blanks a place instead of removing a character, and every character from space
    // upward overwrites a place.
    if (code == 8)
        Backspace();
    else if (code >= 32)
        TypeChar(key);
    // Paste, cut and undo would go past the mask.
    key = QChar();
}

int TCustomMaskEdit::BlankSelection(QString& text) const
{
    // The loop is bounded by both the text and the mask, and literal places in the selection keep
    // their characters.
    const int from = SelStart();
    const int to = from + SelLength();
    for (int i = from; i < to && i < text.size() && i < mask_.Length(); ++i)
        if (!mask_.IsLiteral(i))
            text[i] = mask_.Blank();
    return from;
}

void TCustomMaskEdit::TypeChar(QChar ch)
{
    QString text = EditText();
    const int start = SelStart();
    // A separator typed where it stands moves past it.
    if (SelLength() == 0 && start < mask_.Length() && mask_.IsLiteral(start) && mask_.Place(start).literal == ch) {
        SetSelStart(mask_.NextInput(start));
        return;
    }
    // Typing '3' with caret 2 in "12-__" under "00-00" goes past the '-' to place 3, gives "12-3_"
    // and moves the caret to 4. A character the place refuses leaves text and caret as they are.
    const int at = mask_.NextInput(start);
    const QChar fitted = mask_.Fit(at, ch);
    if (fitted.isNull() || at >= text.size())
        return;
    // The selection is blanked before the character is written, so typing over a selection
    // replaces it.
    BlankSelection(text);
    text[at] = fitted;
    PutEditText(text, mask_.NextInput(at + 1));
}

void TCustomMaskEdit::Backspace()
{
    QString text = EditText();
    if (SelLength() > 0) {
        const int at = BlankSelection(text);
        PutEditText(text, at);
        return;
    }
    // With caret 3 in "12-34" under "00-00", the '-' is skipped, place 1 is blanked to "1_-34" and
    // the caret moves to 1; at the start nothing changes.
    const int at = mask_.PreviousInput(SelStart());
    if (at < 0 || at >= text.size())
        return;
    text[at] = mask_.Blank();
    PutEditText(text, at);
}

void TCustomMaskEdit::DeleteForward()
{
    QString text = EditText();
    if (SelLength() > 0) {
        const int at = BlankSelection(text);
        PutEditText(text, at);
        return;
    }
    const int caret = SelStart();
    // Unlike Backspace the caret stays put: with caret 2 in "12-34", place 3 becomes blank and the
    // caret remains at 2.
    const int at = mask_.NextInput(caret);
    if (at >= mask_.Length() || at >= text.size())
        return;
    text[at] = mask_.Blank();
    PutEditText(text, caret);
}
