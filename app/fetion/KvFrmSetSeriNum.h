// The picture-code dialog: shows the verification picture the Fetion service asks for during a sign-in and hands
// the code the user types to the client. Modeless, one at a time, freed when it closes.
#pragma once

#include <QPointer>

#include "FrmBase1.h"
#include "KvFetion.h"

class TImage;
class TKvLabel;
class TKvSkinEdit;
class TKvSpeedButton;

class TFormSetSeriNum : public TFormBase1 {
public:
    explicit TFormSetSeriNum(TComponent* owner);
    ~TFormSetSeriNum() override;

    TKvLabel* KvLabel1;
    TKvLabel* KvLabel2;
    TImage* Image1;
    TKvSkinEdit* KvSkinEdit1;
    TKvLabel* KvLabel3;
    TKvLabel* KvLabel6;
    TKvLabel* KvLabel4;
    TKvLabel* KvLabel5;
    TImage* Image2;
    TKvSpeedButton* KvSpeedButton1;
    TKvSpeedButton* KvSpeedButton2;

    TKvFetion* Client = nullptr; // not owned; the owner of the dialog owns it
    bool NewPictureAsked = false;

    // The picture as the service sent it; a picture that does not decode leaves Image1 empty.
    void SetPicture(const TKvPicture& picture);
    // The client's answer to a code: an accepted one closes the dialog; a refused one brings the new picture and,
    // unless the user asked for it, the error label.
    void CodeAnswered(const TKvPicture* newPicture, bool accepted);

    void KvSpeedButton1Click(TObject* sender); // "确定"
    void KvLabel3Click(TObject* sender);       // "重新获取"
    void KvSpeedButton2Click(TObject* sender); // "取消"
    void FormClose(TObject* sender, TCloseAction& action);

    // The code the service refuses, sent for a new picture.
    static constexpr const char* kNewPictureCode = "orvane";

private:
    void GiveCode(const std::string& code);

    bool codeGiven_ = false; // a code went to the client and its answer has not come
    bool accepted_ = false;
};

// The one dialog at a time: set when a client's picture demand opens it, cleared when it goes.
extern QPointer<TFormSetSeriNum> FormSetSeriNum;

namespace KvFrmSetSeriNum {

// A client's picture demand (OnLogedSeirNum): the dialog owned by Owner, given the client and the picture, shown
// without waiting, centred on Owner's window; the main window is disabled until the dialog goes.
TFormSetSeriNum* ShowFor(TComponent* owner, TKvFetion& client, const TKvPicture& picture);
// The client's answer to a code (OnSetSeriNumRet). When the dialog is gone a refused code cancels the sign-in, as
// the client would otherwise wait for a code nobody can type.
void CodeAnswered(TKvFetion& client, const TKvPicture* newPicture, bool accepted);

} // namespace KvFrmSetSeriNum
