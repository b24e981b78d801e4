// The import of Fetion buddies as contacts: the dialog signs in with a client of its own and writes the user's
// buddies into the contacts page's query, so that they show at once.
#pragma once

#include <memory>

#include "FrmBase1.h"
#include "KvFetion.h"

class TFrameRenMai;
class TKvLabel;
class TKvNoteBook;
class TKvNoteBookList;
class TKvPasswordEdit;
class TKvProgressBar;
class TKvSkinEdit;
class TKvSpeedButton;
class TTimer;

class TFrmImportFetion : public TFormBase1 {
public:
    explicit TFrmImportFetion(TComponent* owner);
    ~TFrmImportFetion() override;

    TKvNoteBookList* KvNoteBookList1;
    TKvNoteBook* KvNoteBook1; // number and password
    TKvNoteBook* KvNoteBook2; // the import's progress
    TKvLabel* KvLabel1;
    TKvSkinEdit* KvSkinEdit1;
    TKvLabel* KvLabel2;
    TKvPasswordEdit* KvPasswordEdit1;
    TKvSpeedButton* KvSpeedButton1; // "登录"
    TKvSpeedButton* KvSpeedButton2; // "取消"
    TKvLabel* KvLabel3;
    TKvProgressBar* KvProgressBar1;
    TKvSpeedButton* KvSpeedButton3; // "完成"
    TTimer* Timer1;
    std::unique_ptr<TKvFetion> KvFetion1;

    // The contacts page, set by the page before it shows the dialog: the import writes through its query, so the
    // rows show at once. Not owned.
    TFrameRenMai* Page = nullptr;

    void FormCreate(TObject* sender);
    void FormShow(TObject* sender);
    void FormClose(TObject* sender, TCloseAction& action);
    void KvSpeedButton1Click(TObject* sender);
    void KvSpeedButton2Click(TObject* sender);
    void KvSpeedButton3Click(TObject* sender);
    void Timer1Timer(TObject* sender);

    void KvFetion1Loging(TKvFetion& sender, const std::string& text);
    void KvFetion1Error(TKvFetion& sender, int& code, std::string& text);
    void KvFetion1Loged(TKvFetion& sender);
    void KvFetion1LogOut(TKvFetion& sender);
    void KvFetion1LogedSeirNum(TKvFetion& sender, const TKvPicture& picture);
    void KvFetion1SetSeriNumRet(TKvFetion& sender, const TKvPicture* picture, bool accepted);

private:
    void BuildControls();
    void BindClient();
    void SignIn();
};
