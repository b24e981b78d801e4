// Stands in for the class library's masked edit (TCustomMaskEdit, TMaskEdit) on QLineEdit: the text follows an
// edit mask in the class library's meaning, not Qt's input mask (where 0 and 9 mean the opposite), and typing
// overwrites. Keys reach KeyDown and KeyPress (OnKeyDown, OnKeyPress) before the edit acts on them.
#pragma once

#include <QLineEdit>
#include <vector>

#include "Forms.h"

// A parsed edit mask: "mask;save literals;blank", e.g. "!0000/99/99;1; ". Mask letters: 0 digit, 9 digit or blank,
// # digit, sign or blank, L letter, l letter or blank, A letter or digit, a the same or blank, C any character,
// c any or blank; > upper case and < lower case from there on, <> neither; \ takes the next character as it
// stands; / is the date separator and : the time separator of the format settings; _ a blank that stays; !
// is read (it places the blanks of a shorter text, and texts here are always set whole). Anything else stands
// as it is.
class TEditMask {
public:
    enum TKind { mkLiteral, mkDigit, mkDigitSign, mkLetter, mkAlnum, mkAny };
    struct TPlace {
        TKind kind = mkLiteral;
        bool required = false;
        QChar literal;  // for mkLiteral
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

class TCustomMaskEdit : public TWinControl {
public:
    explicit TCustomMaskEdit(TComponent* owner);
    ~TCustomMaskEdit() override;

    const QString& EditMask() const { return editMask_; }
    void SetEditMask(const QString& mask); // the text is laid into the new mask
    bool IsMasked() const { return !mask_.Empty(); }
    const TEditMask& Mask() const { return mask_; }

    // The text with the mask's literals and blanks, as shown.
    QString EditText() const;
    void SetEditText(const QString& value);
    // The text: without a mask what is shown; with one, see TEditMask::TextOf.
    QString Text() const;
    void SetText(const QString& value);

    int SelStart() const;
    void SetSelStart(int value); // an empty selection there
    int SelLength() const;
    void SetSelLength(int value);
    void SelectAll();

    bool ReadOnly() const;
    void SetReadOnly(bool value);
    TFormBorderStyle BorderStyle() const { return borderStyle_; } // bsNone or bsSingle
    void SetBorderStyle(TFormBorderStyle value);

    QLineEdit* EditorWidget() const { return editor_; }

    TNotifyEvent OnChange;

protected:
    virtual void Change(); // the text changed (typed or set): fires OnChange
    void FontChanged() override;
    void ColorChanged() override;
    void EnabledChanged() override;
    void Resize() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Keys are taken from the editor as they arrive; those the editor passes on end here.
    void keyPressEvent(QKeyEvent* e) override;

private:
    bool EditorKey(QKeyEvent* e);
    void TypeChar(QChar ch);
    void Backspace();
    void DeleteForward();
    // Blanks the selected places; returns where the selection began (the caret when none).
    int ClearSelection(QString& text) const;
    void PutEditText(const QString& text, int caret);
    void ReplaceText(const QString& text);
    void ApplyLook();

    QLineEdit* editor_;
    QString editMask_;
    TEditMask mask_;
    TFormBorderStyle borderStyle_ = bsSingle;
};

class TMaskEdit : public TCustomMaskEdit {
public:
    explicit TMaskEdit(TComponent* owner) : TCustomMaskEdit(owner) {}
};
