/*
 * Asks for a password in a small dialog that closes with mrOk only when the typed text equals the
 * data module's LockPassword. FormCreate hides the new-password rows and clears ChangeMode, so
 * change mode is switched on after creation. In change mode CheckNewPassword also requires the two
 * new entries to match. In LockMode nothing but mrOk lets the window close, and both Alt+F4 and
 * close requests from the window system are refused.
 */
#include "KvFrmLock.h"

#include <QCloseEvent>

#include "KvCurFuncLibsForms.h"
#include "KvDataModule.h"
#include "KvEdits.h"
#include "KvFormBuild.h"
#include "KvLabel.h"
#include "KvSecrets.h"
#include "KvSpeedButton.h"

namespace {

// Labels are right-justified in a 70-pixel box so their text ends next to the edit at x 95.
TKvLabel* AddLabel(TFormLock* form, const char* name, int left, int top, const QString& caption)
{
    auto* label = AddControl<TKvLabel>(form, form, name, Bounds(left, top, 70, 14), caption);
    label->SetAlignment(taRightJustify);
    return label;
}

// Each password edit gets the same 13-pixel font, set explicitly rather than inherited.
TKvPasswordEdit* AddPasswordEdit(TFormLock* form, const char* name, int top)
{
    auto* edit = AddControl<TKvPasswordEdit>(form, form, name, Bounds(95, top, 178, 20));
    TFont font = edit->Font();
    font.Name = QStringLiteral("宋体");
    font.Height = -13;
    font.Color = clBlack;
    edit->SetFont(font);
    return edit;
}

} // namespace

TFormLock::TFormLock(TComponent* owner) : TFormBase1(owner)
{
    SetName(QStringLiteral("FormLock"));
    SetCaption(QStringLiteral("系统锁定"));
    SetClientSize(296, 161 + kDesignedFrameHeight);
    KeyPreview = true;
    Position = poScreenCenter;
    KvFrmSkin1->SetBorderStyle(bsDialog);
    KvFrmSkin1->SetMaxBtmHeightStyle(true);

    KvLabel1 = AddLabel(this, "KvLabel1", 22, 45, QStringLiteral("请输入密码："));
    KvPasswordEdit1 = AddPasswordEdit(this, "KvPasswordEdit1", 43);
    KvLabel2 = AddLabel(this, "KvLabel2", 22, 71, QStringLiteral("新密码："));
    KvPasswordEdit2 = AddPasswordEdit(this, "KvPasswordEdit2", 69);
    KvLabel3 = AddLabel(this, "KvLabel3", 22, 99, QStringLiteral("确认新密码："));
    KvPasswordEdit3 = AddPasswordEdit(this, "KvPasswordEdit3", 97);
    KvSpeedButton1 = AddControl<TKvSpeedButton>(this, this, "KvSpeedButton1", Bounds(144, 134, 57, 21), "确定");
    KvSpeedButton2 = AddControl<TKvSpeedButton>(this, this, "KvSpeedButton2", Bounds(216, 134, 57, 21), "取消");

    // The handlers are bound here, once the controls they use exist.
    OnCreate = [this](TObject* sender) { FormCreate(sender); };
    OnKeyDown = [this](TObject* sender, unsigned short& key, TShiftState shift) { FormKeyDown(sender, key, shift); };
    OnCloseQuery = [this](TObject* sender, bool& canClose) { FormCloseQuery(sender, canClose); };
    // Enter in the edits already acts (their key handlers); Esc is "取消" where it shows.
    KvSpeedButton2->Cancel = true;
    KvSpeedButton1->OnClick = [this](TObject* sender) { KvSpeedButton1Click(sender); };
    KvSpeedButton2->OnClick = [this](TObject* sender) { KvSpeedButton2Click(sender); };
    KvPasswordEdit1->OnKeyPress = [this](TObject* sender, QChar& key) { KvPasswordEdit1KeyPress(sender, key); };
    KvPasswordEdit2->OnKeyPress = [this](TObject* sender, QChar& key) { KvPasswordEdit2KeyPress(sender, key); };
    KvPasswordEdit3->OnKeyPress = [this](TObject* sender, QChar& key) { KvPasswordEdit3KeyPress(sender, key); };
}

void TFormLock::FormCreate(TObject*)
{
    // Only the old-password row stays visible; the form loses 40 pixels, the room the two hidden
    // rows leave.
    for (TControl* control : {static_cast<TControl*>(KvLabel2), static_cast<TControl*>(KvLabel3),
                              static_cast<TControl*>(KvPasswordEdit2), static_cast<TControl*>(KvPasswordEdit3)})
        control->Hide();
    ChangeMode = false;
    SetHeight(Height() - 40);
}

void TFormLock::PlaceButtonsAtBottom()
{
    KvSpeedButton2->SetTop(ClientHeight() - KvSpeedButton2->Height() - 6);
    KvSpeedButton1->SetTop(KvSpeedButton2->Top());
}

void TFormLock::FormKeyDown(TObject*, unsigned short& key, TShiftState shift)
{
    // Alt with key 115, the virtual-key code of F4, is swallowed by zeroing the key, so the
    // keyboard cannot close the form.
    if (shift == ssAlt && key == 115)
        key = 0;
}

void TFormLock::FormCloseQuery(TObject*, bool& canClose)
{
    // Outside LockMode any close is allowed; in it only the result set by a right password is.
    if (LockMode)
        canClose = ModalResult() == mrOk;
}

void TFormLock::KvSpeedButton1Click(TObject*)
{
    if (ChangeMode) {
        CheckNewPassword();
        return;
    }
    // A missing data module or an unset password counts as no password, so every entry is then
    // rejected.
    const auto& password = KvDModule ? KvDModule->LockPassword : std::optional<std::string>();
    if (password && KvPasswordEdit1->Text().toStdString() == *password) {
        SetModalResult(mrOk);
        return;
    }
    KvCurFuncLibs::ShowErrorBox(QStringLiteral("输入的密码错误,请重新输入"));
}

void TFormLock::KvSpeedButton2Click(TObject*) { SetModalResult(mrCancel); }

void TFormLock::KvPasswordEdit1KeyPress(TObject* sender, QChar& key)
{
    // Only Enter (character 13) acts: in change mode it moves to the new password, otherwise it
    // checks the entry.
    if (key != QChar(13))
        return;
    if (ChangeMode)
        KvPasswordEdit2->SetFocus();
    else
        KvSpeedButton1Click(sender);
}

void TFormLock::KvPasswordEdit2KeyPress(TObject*, QChar& key)
{
    if (key == QChar(13))
        KvPasswordEdit3->SetFocus();
}

void TFormLock::KvPasswordEdit3KeyPress(TObject*, QChar& key)
{
    if (key == QChar(13))
        CheckNewPassword();
}

void TFormLock::CheckNewPassword()
{
    // The old password is checked first, and a failure shows the initial password from KvSecrets
    // in the message. Matching new entries then end with mrOk; the new text stays in the edits for
    // whoever opened the window.
    const auto& password = KvDModule ? KvDModule->LockPassword : std::optional<std::string>();
    if (!password || KvPasswordEdit1->Text().toStdString() != *password) {
        KvCurFuncLibs::ShowErrorBox(QStringLiteral("旧密码错误！提示：初始密码为") +
                                    QString::fromStdString(KvSecrets::InitialPassword()));
        return;
    }
    if (KvPasswordEdit2->Text() != KvPasswordEdit3->Text()) {
        KvCurFuncLibs::ShowErrorBox(QStringLiteral("两次输入的新密码不一致！"));
        // Focus returns to the confirmation so only that entry has to be typed again.
        KvPasswordEdit3->SetFocus();
        return;
    }
    SetModalResult(mrOk);
}

void TFormLock::setVisible(bool visible)
{
    TFormBase1::setVisible(visible);
    if (!visible)
        return;
    // Each time the window is shown it is activated and the first edit takes the focus, if it can
    // take it.
    activateWindow();
    if (KvPasswordEdit1->CanFocus())
        KvPasswordEdit1->SetFocus();
}

// The event is always ignored; the window ends only through its modal result.
void TFormLock::closeEvent(QCloseEvent* e) { e->ignore(); }
