// What is typed for a page that cannot be edited yet: keys and input-method text kept as the editing they stand for
// (text, a new paragraph or line, a deletion, a move of the caret, an editing shortcut), in order, for our helpers to
// apply once the page can be edited, whatever has the keys by then. Keys that edit nothing are not kept.
#pragma once

#include <QString>
#include <QVariantList>
#include <Qt>

class TWebTypedText {
public:
    // A key pressed, with the text it types (after the key filter); true when it was kept.
    bool Key(int key, Qt::KeyboardModifiers modifiers, const QString& text);
    // Text an input method committed.
    void Commit(const QString& text);

    bool Empty() const { return pieces_.isEmpty(); }
    void Clear() { pieces_.clear(); }
    // The pieces as our helpers take them, each a list of its kind and its arguments.
    const QVariantList& Pieces() const { return pieces_; }
    // The text typed, for a user who must type it again: a line for each new paragraph or line, deletions applied at
    // the end of the text; moves of the caret are left out.
    QString Text() const;

private:
    void AddText(const QString& text);
    void Add(const QStringList& piece);

    QVariantList pieces_;
};
