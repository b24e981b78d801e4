// Stands in for the class library's masked edit (TCustomMaskEdit, TMaskEdit): the single-line edit window whose
// text follows an edit mask in the class library's meaning, not Qt's input mask (where 0 and 9 mean the opposite).
// With a mask, typing overwrites place by place and skips the literals; KeyDown and KeyPress (OnKeyDown,
// OnKeyPress) see each key before the mask acts on it. Without one it is the plain edit window.
#pragma once

#include <vector>

#include "StdCtrls.h"

// A parsed edit mask: "mask;save literals;blank", e.g. "!0000/99/99;1; ". Mask letters: 0 digit, 9 digit or blank,
// # digit, sign or blank, L letter, l letter or blank, A letter or digit, a the same or blank, C any character,
// c any or blank; > upper case and < lower case from there on, <> neither; \ takes the next character as it
// stands; / is the date separator and : the time separator of the format settings; _ a blank that stays; ! is
// read (it places the blanks of a shorter text, and texts here are always laid in whole). Anything else stands as
// it is.
class TEditMask {
public:
    enum TKind { mkLiteral, mkDigit, mkDigitSign, mkLetter, mkAlnum, mkAny };
    struct TPlace {
        TKind kind = mkLiteral;
        bool required = false;
        QChar literal;    // for mkLiteral
        int caseMode = 0; // 1 upper, -1 lower
    };

    TEditMask() = default;
    explicit TEditMask(const QString& mask);

    bool Empty() const { return places_.empty(); }
    int Length() const { return int(places_.size()); }
    const TPlace& Place(int index) const { return places_[size_t(index)]; }
    bool IsLiteral(int index) const { return places_[size_t(index)].kind == mkLiteral; }
    bool SaveLiterals() const { return saveLiterals_; }
    QChar Blank() const { return blank_; }

    // The character as it goes into the place (case applied), or a null QChar when it does not fit there.
    QChar Fit(int index, QChar ch) const;
    // The edit text of a text: literals in their places, the text's characters that fit elsewhere, else blanks.
    // With saved literals the text holds the literals too; without, only the characters typed.
    QString EditTextOf(const QString& text) const;
    // The text of an edit text: blanks as spaces, and the literals only when they are saved.
    QString TextOf(const QString& editText) const;
    // The first place that takes a character at or after Index (Length() when none).
    int NextInput(int index) const;
    // The last place that takes a character before Index (-1 when none).
    int PreviousInput(int index) const;

private:
    std::vector<TPlace> places_;
    bool saveLiterals_ = true;
    QChar blank_ = u'_';
};

class TCustomMaskEdit : public TCustomEdit {
public:
    explicit TCustomMaskEdit(TComponent* owner) : TCustomEdit(owner, false) {}

    const QString& EditMask() const { return editMask_; }
    void SetEditMask(const QString& mask); // the text is laid into the new mask
    bool IsMasked() const { return !mask_.Empty(); }
    const TEditMask& Mask() const { return mask_; }

    // The text as shown, with the mask's literals and blanks.
    QString EditText() const { return TCustomEdit::Text(); }
    void SetEditText(const QString& value);
    // The text: with a mask, blanks as spaces and the literals only when the mask saves them.
    QString Text() const;
    void SetText(const QString& value); // laid into the mask; nothing when the edit text stays the same

    // The mask character of the text (EM_SETPASSWORDCHAR); #0 shows the text itself.
    QChar PasswordChar() const
    {
        return QChar(static_cast<char16_t>(const_cast<TCustomMaskEdit*>(this)->Perform(EM_GETPASSWORDCHAR)));
    }
    void SetPasswordChar(QChar ch) { Perform(EM_SETPASSWORDCHAR, ch.unicode()); }

protected:
    // With a mask: a text set is laid into it; paste and undo are refused; cut and clear blank the selection.
    void WndProc(TMessage& message) override;
    void KeyDown(unsigned short& key, TShiftState shift) override; // Delete blanks places, with a mask
    void KeyPress(QChar& key) override;                          // overwrite typing, with a mask
    // Handlers of OnChange run inside the Qt editor's own code, which an exception must not cross: it goes to
    // the application's default handler here.
    void Change() override;

private:
    void TypeChar(QChar ch);
    void Backspace();
    void DeleteForward();
    // Blanks the selected places of Text; returns where the selection began (the caret when none).
    int BlankSelection(QString& text) const;
    // Shows an edit text as it stands and puts the caret at Caret.
    void PutEditText(const QString& text, int caret);

    QString editMask_;
    TEditMask mask_;
    bool putting_ = false; // an edit text of ours is being set: WM_SETTEXT passes it as it stands
};

class TMaskEdit : public TCustomMaskEdit {
public:
    explicit TMaskEdit(TComponent* owner) : TCustomMaskEdit(owner) {}
};
