// The edit style of the combo boxes: the frameless inner edit, made and freed with the style, and its message hook.
#include "KvSkinCombobox.h"

#include "StdCtrls.h"

void TKvCustomCombobox::BuildEdit()
{
    if (style_ == KvcbFixedStyle) {
        delete edit_;
        edit_ = nullptr;
        return;
    }
    if (edit_)
        return;
    edit_ = new TEdit(this);
    edit_->DoubleBuffered = true;
    edit_->SetParent(this);
    edit_->OnChange = [this](TObject*) { EditChange(); };
    TWndMethod previous = edit_->WindowProc;
    edit_->WindowProc = [this, previous](TMessage& message) {
        if (!EditMessage(message))
            previous(message);
    };
    EditFollowsBox();
    if (!(ComponentState() & csDesigning))
        edit_->SetTabStop(TabStop());
    edit_->SetText(Text());
    if (Focused())
        FocusEdit();
    edit_->SetAnchors(akLeft | akTop | akRight | akBottom);
}

void TKvCustomCombobox::LayoutEdit()
{
    TCanvas& canvas = Canvas();
    canvas.Font = Font();
    const int th = canvas.TextHeight(QStringLiteral("测试"));
    edit_->SetBounds(4, (Height() - th) / 2, buttonRect_.Left - 5, th);
    textRect_ = edit_->BoundsRect();
}

void TKvCustomCombobox::FocusEdit()
{
    if (edit_ && edit_->CanFocus() && !edit_->Focused())
        edit_->SetFocus();
}

void TKvCustomCombobox::PutItemIntoEdit(int index)
{
    edit_->SetText(list_->Items()[index]);
    edit_->SelectAll();
}

void TKvCustomCombobox::PutTextIntoEdit() { edit_->SetText(Text()); }

void TKvCustomCombobox::SelectAllOfEdit()
{
    if (edit_)
        edit_->SelectAll();
}

void TKvCustomCombobox::EditFollowsBox()
{
    edit_->SetColor(Color());
    TFont font = Font();
    font.Color = Enabled() ? Font().Color : clGrayText;
    edit_->SetFont(font);
}

void TKvCustomCombobox::EditChange()
{
    // The box's text follows first, without reselecting an item or firing OnChange, so the handler reads the new text.
    if (edit_->Text() != Text()) {
        ignoreTextChange_ = true;
        SetText(edit_->Text());
    }
    FireEvent(OnChange, this);
}

bool TKvCustomCombobox::EditMessage(TMessage& message)
{
    switch (message.Msg) {
    case WM_MOUSEWHEEL: {
        const int delta = static_cast<std::int16_t>((message.WParam >> 16) & 0xFFFF);
        if (delta <= 0)
            SelectNext(!list_->Visible());
        else
            SelectPrevious(!list_->Visible());
        return true;
    }
    case WM_CHAR:
        // Enter and Esc close an open list (choosing or not) and go no further.
        if ((message.WParam == 13 || message.WParam == 27) && list_->Visible()) {
            CloseUp(message.WParam == 13);
            return true;
        }
        return false;
    case CM_CANCELMODE: {
        const auto* sender = reinterpret_cast<const TObject*>(message.LParam);
        if (!sender || !IsListOrItsBar(sender))
            CloseUp(false);
        return true;
    }
    default: return false;
    }
}
