// Stands in for the class library's masked edit (TCustomMaskEdit): the single-line edit window with an edit mask
// that is kept but never applied (no window of the program sets one).
#pragma once

#include "StdCtrls.h"

class TCustomMaskEdit : public TCustomEdit {
public:
    explicit TCustomMaskEdit(TComponent* owner) : TCustomEdit(owner, false) {}

    const QString& EditMask() const { return editMask_; }
    void SetEditMask(const QString& mask) { editMask_ = mask; }
    // The mask character of the text (EM_SETPASSWORDCHAR); #0 shows the text itself.
    QChar PasswordChar() const
    {
        return QChar(static_cast<char16_t>(const_cast<TCustomMaskEdit*>(this)->Perform(EM_GETPASSWORDCHAR)));
    }
    void SetPasswordChar(QChar ch) { Perform(EM_SETPASSWORDCHAR, ch.unicode()); }

private:
    QString editMask_;
};
