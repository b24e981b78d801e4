/*
 * Records typing as a list of editing pieces in pieces_, each a string list of a kind ("text",
 * "paragraph", "line", "delete", "move" or "command") followed by its arguments. Key maps a key
 * and its modifiers to one piece or to none, and reports whether one was kept. Commit and Key both
 * route text through AddText, which extends a trailing "text" piece rather than starting a new
 * one. Text replays the pieces into plain text, applying only the backward deletions.
 */
#include "WebTypedText.h"

#include <QClipboard>
#include <QGuiApplication>

namespace {

// Text a key types into the page: characters that print, as the page would insert them.
bool TypesText(const QString& text)
{
    // A key that types no text is never kept as text.
    if (text.isEmpty())
        return false;
    // Checking code points from toUcs4 treats a surrogate pair as one character; a single control
    // character such as a carriage return rejects the whole text.
    for (const char32_t c : text.toUcs4())
        if (!QChar::isPrint(c))
            return false;
    return true;
}

} // namespace

bool TWebTypedText::Key(int key, Qt::KeyboardModifiers modifiers, const QString& text)
{
    // Any key held with Alt or Meta is not kept, whatever else it is.
    if (modifiers & (Qt::AltModifier | Qt::MetaModifier))
        return false;
    const bool shift = modifiers & Qt::ShiftModifier;
    const bool control = modifiers & Qt::ControlModifier;
    // Shift extends the selection and Ctrl widens the unit; for example, Ctrl+Shift+Left gives
    // {"move", "extend", "backward", "word"}, and Ctrl+End gives {"move", "move", "forward",
    // "documentboundary"}.
    const QString alter = shift ? QStringLiteral("extend") : QStringLiteral("move");
    const QString unit = control ? QStringLiteral("word") : QStringLiteral("character");
    const QString boundary = control ? QStringLiteral("documentboundary") : QStringLiteral("lineboundary");
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Shift+Enter breaks the line, Enter begins a paragraph; Ctrl+Enter types nothing.
        if (control)
            return false;
        Add({shift ? QStringLiteral("line") : QStringLiteral("paragraph")});
        return true;
    case Qt::Key_Backspace:
        // Shift is ignored here, so Shift+Backspace deletes the same as Backspace, and
        // Ctrl+Backspace deletes a word.
        Add({QStringLiteral("delete"), QStringLiteral("backward"), unit});
        return true;
    case Qt::Key_Delete:
        if (shift)
            return false; // a cut
        Add({QStringLiteral("delete"), QStringLiteral("forward"), unit});
        return true;
    case Qt::Key_Tab:
        if (control || shift)
            return false;
        // The tab goes through AddText, so it joins the text typed around it.
        AddText(QStringLiteral("\t"));
        return true;
    case Qt::Key_Left: Add({QStringLiteral("move"), alter, QStringLiteral("backward"), unit}); return true;
    case Qt::Key_Right: Add({QStringLiteral("move"), alter, QStringLiteral("forward"), unit}); return true;
    // Ctrl has no effect on Up and Down: their unit is always a line.
    case Qt::Key_Up: Add({QStringLiteral("move"), alter, QStringLiteral("backward"), QStringLiteral("line")}); return true;
    case Qt::Key_Down: Add({QStringLiteral("move"), alter, QStringLiteral("forward"), QStringLiteral("line")}); return true;
    case Qt::Key_Home: Add({QStringLiteral("move"), alter, QStringLiteral("backward"), boundary}); return true;
    case Qt::Key_End: Add({QStringLiteral("move"), alter, QStringLiteral("forward"), boundary}); return true;
    default: break;
    }
    // The editing shortcuts of the page: formats, select all, undo and redo.
    if (control) {
        // Shift must match exactly, so Ctrl+Z is undo and Ctrl+Shift+Z is redo, while Ctrl+Shift+B
        // matches nothing and falls through to the paste test.
        static const struct {
            int key;
            bool shift;
            const char* command;
        } shortcuts[] = {{Qt::Key_B, false, "bold"},      {Qt::Key_I, false, "italic"}, {Qt::Key_U, false, "underline"},
                         {Qt::Key_A, false, "selectAll"}, {Qt::Key_Z, false, "undo"},   {Qt::Key_Z, true, "redo"},
                         {Qt::Key_Y, false, "redo"}};
        for (const auto& shortcut : shortcuts)
            if (shortcut.key == key && shortcut.shift == shift) {
                Add({QStringLiteral("command"), QString::fromLatin1(shortcut.command)});
                return true;
            }
    }
    // A paste brings the clipboard's text as it is now.
    const bool paste = (key == Qt::Key_V && control && !shift) || (key == Qt::Key_Insert && shift && !control);
    if (paste) {
        const QClipboard* clipboard = QGuiApplication::clipboard();
        const QString pasted = clipboard ? clipboard->text() : QString();
        if (!pasted.isEmpty())
            AddText(pasted);
        // A paste reports true even when the clipboard held no text and nothing was added.
        return true;
    }
    // Any other Ctrl combination, and any text with a character that does not print, is not kept.
    if (control || !TypesText(text))
        return false;
    AddText(text);
    return true;
}

void TWebTypedText::Commit(const QString& text)
{
    // An empty commit adds nothing.
    if (!text.isEmpty())
        AddText(text);
}

void TWebTypedText::AddText(const QString& text)
{
    // Text typed one key after another is one piece.
    if (!pieces_.isEmpty()) {
        // Only a two-element "text" piece is extended, so typing "a" then "b" leaves one {"text",
        // "ab"}, while a paragraph between them starts a new text piece.
        QStringList last = pieces_.last().toStringList();
        if (last.size() == 2 && last.first() == QLatin1String("text")) {
            last[1] += text;
            pieces_.last() = last;
            return;
        }
    }
    Add({QStringLiteral("text"), text});
}

// Each piece is stored as a QVariant holding a QStringList, so Pieces can be handed on as one
// QVariantList.
void TWebTypedText::Add(const QStringList& piece) { pieces_.append(QVariant(piece)); }

QString TWebTypedText::Text() const
{
    QString text;
    for (const QVariant& item : pieces_) {
        const QStringList piece = item.toStringList();
        // Every piece built by Key and AddText has at least its kind, so first() always has an
        // element to return.
        const QString& kind = piece.first();
        if (kind == QLatin1String("text")) {
            text += piece.at(1);
        } else if (kind == QLatin1String("paragraph") || kind == QLatin1String("line")) {
            text += QLatin1Char('\n');
        } else if (kind == QLatin1String("delete") && piece.at(1) == QLatin1String("backward")) {
            // A word deletion drops trailing white space and then the word before it: "foo bar  "
            // becomes "foo ".
            if (piece.at(2) == QLatin1String("word")) {
                while (!text.isEmpty() && text.back().isSpace())
                    text.chop(1);
                while (!text.isEmpty() && !text.back().isSpace())
                    text.chop(1);
            } else if (!text.isEmpty()) {
                // A character outside the basic plane is two units.
                text.chop(text.size() > 1 && text.back().isLowSurrogate() ? 2 : 1);
            }
        }
    }
    return text;
}
