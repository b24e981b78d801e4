/*
 * Builds and runs the picture-code dialog. ShowFor closes any earlier dialog, creates one for a
 * client, shows it without waiting and disables the main window. The buttons pass the typed code,
 * or the new-picture constant, to the client through GiveCode. The client's answer comes back
 * through the free CodeAnswered, which hands it only to the dialog of that client. The global
 * FormSetSeriNum, codeGiven_ and accepted_ decide at close whether the client is told to cancel,
 * and both the close and the destructor re-enable the main window and clear the global.
 */
#include "KvFrmSetSeriNum.h"

#include <QByteArray>

#include "ExtImage.h"
#include "KvEdits.h"
#include "KvFetionPictures.h"
#include "KvLabel.h"
#include "KvSpeedButton.h"
#include "PngImage.h"

// A guarded pointer, so it also reads null once the freed dialog is destroyed, besides being
// cleared in FormClose and the destructor.
QPointer<TFormSetSeriNum> FormSetSeriNum;

namespace {

// The caption and frame the window had on the platform it was designed on; the skinned frame draws inside.
constexpr int kDesignedFrameHeight = 34;

// Creates a control owned by the form, names and places it, and parents it to the form so it
// shows. An empty caption leaves the control's own caption untouched.
template <class T>
T* Add(TFormSetSeriNum* form, const char* name, const TRect& bounds, const QString& caption = {})
{
    T* control = new T(form);
    control->SetName(QString::fromLatin1(name));
    control->SetBoundsRect(bounds);
    if (!caption.isEmpty())
        control->SetCaption(caption);
    control->SetParent(form);
    return control;
}

// The main window is disabled while a dialog shows; the dialog itself never is.
void EnableMainWindow(const TCustomForm* dialog, bool enabled)
{
    // Without an application object or main form nothing changes, and a dialog that is itself the
    // main form is left enabled.
    TCustomForm* main = Application ? Application->MainForm() : nullptr;
    if (main && main != dialog)
        main->SetEnabled(enabled);
}

// The form a component shows on: itself when it is a form, else the form its control sits on.
TCustomForm* HostForm(TComponent* owner)
{
    if (auto* form = dynamic_cast<TCustomForm*>(owner))
        return form;
    if (auto* control = dynamic_cast<TControl*>(owner))
        return GetParentForm(control);
    return nullptr;
}

} // namespace

TFormSetSeriNum::TFormSetSeriNum(TComponent* owner) : TFormBase1(owner)
{
    SetName(QStringLiteral("FormSetSeriNum"));
    SetCaption(QStringLiteral("设置验证码"));
    SetClientSize(333, 210 + kDesignedFrameHeight);
    Position = poOwnerFormCenter;
    KvFrmSkin1->SetBorderStyle(bsDialog);
    KvFrmSkin1->SetBorderIcons(biSystemMenu);

    KvLabel1 = Add<TKvLabel>(this, "KvLabel1", Bounds(24, 48, 290, 14),
                             QStringLiteral("您已经连续输入错误密码，为了保障您的账"));
    KvLabel2 = Add<TKvLabel>(this, "KvLabel2", Bounds(24, 68, 290, 14), QStringLiteral("户安全，请输入图形验证码："));
    Image1 = Add<TImage>(this, "Image1", Bounds(24, 94, 98, 23));
    Image1->SetCenter(true);
    KvSkinEdit1 = Add<TKvSkinEdit>(this, "KvSkinEdit1", Bounds(132, 95, 96, 21));
    KvLabel3 = Add<TKvLabel>(this, "KvLabel3", Bounds(240, 99, 60, 14), QStringLiteral("重新获取"));
    KvLabel3->SetLbStyle(Kv_Link);
    KvLabel3->SetCursor(crHandPoint);
    KvLabel6 = Add<TKvLabel>(this, "KvLabel6", Bounds(24, 126, 290, 14), QStringLiteral("输入验证码有误，请重输"));
    // The font is copied, recoloured and set back, so only the error label turns maroon.
    TFont maroon = KvLabel6->Font();
    maroon.Color = clMaroon;
    KvLabel6->SetFont(maroon);
    // Hidden until the user's own code is refused.
    KvLabel6->Hide();
    Image2 = Add<TImage>(this, "Image2", Bounds(24, 152, 32, 32));
    Image2->Picture().SetGraphic(KvFetionPictures::Png(QStringLiteral("SeriNumTip")));
    KvLabel4 = Add<TKvLabel>(this, "KvLabel4", Bounds(62, 154, 262, 14),
                             QStringLiteral("温馨提示：建议您直接用手机编辑短信P发送到12520"));
    KvLabel5 = Add<TKvLabel>(this, "KvLabel5", Bounds(62, 172, 262, 14), QStringLiteral("获取新密码"));
    // The tops given here are replaced just below.
    KvSpeedButton1 = Add<TKvSpeedButton>(this, "KvSpeedButton1", Bounds(166, 200, 72, 21), QStringLiteral("确定"));
    KvSpeedButton2 = Add<TKvSpeedButton>(this, "KvSpeedButton2", Bounds(246, 200, 72, 21), QStringLiteral("取消"));
    // Both buttons sit 6 pixels above the bottom edge of the form.
    for (TKvSpeedButton* button : {KvSpeedButton1, KvSpeedButton2})
        button->SetTop(Height() - button->Height() - 6);

    // Enter presses the confirm button and Escape the cancel one.
    KvSpeedButton1->Default = true;
    KvSpeedButton2->Cancel = true;
    KvSpeedButton1->OnClick = [this](TObject* sender) { KvSpeedButton1Click(sender); };
    KvSpeedButton2->OnClick = [this](TObject* sender) { KvSpeedButton2Click(sender); };
    KvLabel3->OnClick = [this](TObject* sender) { KvLabel3Click(sender); };
    OnClose = [this](TObject* sender, TCloseAction& action) { FormClose(sender, action); };
}

TFormSetSeriNum::~TFormSetSeriNum()
{
    // Covers a dialog destroyed without FormClose; after FormClose it repeats the same steps.
    EnableMainWindow(this, true);
    if (FormSetSeriNum == this)
        FormSetSeriNum = nullptr;
}

void TFormSetSeriNum::SetPicture(const TKvPicture& picture)
{
    Image1->Picture().SetGraphic(KvFetionPictures::Decode(picture));
    // The null check covers a picture that does not decode.
    if (TGraphic* graphic = Image1->Picture().Graphic())
        graphic->SetTransparent(true);
    Image1->Invalidate();
}

void TFormSetSeriNum::GiveCode(const std::string& code)
{
    // Once the dialog has closed, clicks reach no client.
    if (!Client)
        return;
    // Set before the call, so an answer given from within SetSeriNum, which clears the flag, is
    // not overwritten.
    codeGiven_ = true;
    Client->SetSeriNum(code);
}

void TFormSetSeriNum::KvSpeedButton1Click(TObject*) { GiveCode(KvSkinEdit1->Text().toStdString()); }

void TFormSetSeriNum::KvLabel3Click(TObject*)
{
    // Marks the coming refusal as the answer to this request, so CodeAnswered shows no error for
    // it.
    NewPictureAsked = true;
    GiveCode(kNewPictureCode);
}

void TFormSetSeriNum::KvSpeedButton2Click(TObject*) { Close(); }

void TFormSetSeriNum::CodeAnswered(const TKvPicture* newPicture, bool accepted)
{
    // Any answer ends the wait, so a later close cancels the client unless the code was accepted.
    codeGiven_ = false;
    if (accepted) {
        accepted_ = true;
        Close();
        return;
    }
    if (newPicture)
        SetPicture(*newPicture);
    // Nothing hides the error label again once it is shown.
    if (!NewPictureAsked)
        KvLabel6->Show();
    NewPictureAsked = false;
}

void TFormSetSeriNum::FormClose(TObject*, TCloseAction& action)
{
    // A client still waiting for a code gives up; one whose answer is on its way is told when it comes.
    if (Client && !codeGiven_ && !accepted_)
        Client->CancelSetSeriNum();
    // Cleared so that nothing reaches the client while the form is being freed.
    Client = nullptr;
    EnableMainWindow(this, true);
    if (FormSetSeriNum == this)
        FormSetSeriNum = nullptr;
    // caFree frees the form after the close, which runs the destructor.
    action = caFree;
}

namespace KvFrmSetSeriNum {

TFormSetSeriNum* ShowFor(TComponent* owner, TKvFetion& client, const TKvPicture& picture)
{
    // Closing the old dialog runs its FormClose, which may cancel its client's wait and clears the
    // global before the new dialog takes it.
    if (FormSetSeriNum)
        FormSetSeriNum->Close();
    auto* dialog = Create<TFormSetSeriNum>(owner);
    FormSetSeriNum = dialog;
    dialog->Client = &client;
    dialog->SetPicture(picture);
    TCustomForm* host = HostForm(owner);
    // A modal owner blocks every window but those it owns.
    if (host && host->Modal())
        dialog->SetParent(host);
    if (host) {
        const TRect area = host->BoundsRect();
        // poDesigned keeps the bounds set next. For example, a host at Left 100 that is 800 wide
        // and a dialog 333 wide give Left 100 + (800 - 333) / 2 = 333, with integer division
        // dropping the half.
        dialog->Position = poDesigned;
        dialog->SetBounds(area.Left + (area.Width() - dialog->Width()) / 2,
                          area.Top + (area.Height() - dialog->Height()) / 2, dialog->Width(), dialog->Height());
    } else {
        dialog->Position = poScreenCenter;
    }
    dialog->Show();
    EnableMainWindow(dialog, false);
    return dialog;
}

void CodeAnswered(TKvFetion& client, const TKvPicture* newPicture, bool accepted)
{
    // Only the dialog of this client takes the answer, and an answer for another client falls
    // through.
    if (FormSetSeriNum && FormSetSeriNum->Client == &client) {
        FormSetSeriNum->CodeAnswered(newPicture, accepted);
        return;
    }
    // Without a dialog, an accepted code needs nothing more.
    if (!accepted)
        client.CancelSetSeriNum();
}

} // namespace KvFrmSetSeriNum
