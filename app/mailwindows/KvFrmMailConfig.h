// The mail account dialog "邮箱账户设置": five sections (personal details, servers, sending, receiving, extra
// POP3 mailboxes) chosen from a list, the checks of OK, and the write-back into an edited account. The settings
// object runs it through its account-dialog hooks, which InstallMailAccountDialogs sets.
#pragma once

#include <vector>

#include "FrmBase1.h"
#include "KvConfig.h"

class TKvCheckBox;
class TKvExpandListBox;
class TKvExpandListItem;
class TKvLabel;
class TKvListBoxItem;
class TKvMemo;
class TKvNoteBook;
class TKvNoteBookList;
class TKvPasswordEdit;
class TKvRadioButton;
class TKvSkinEdit;
class TKvSkinGroupBox;
class TKvSkinNumEdit;
class TKvSpeedButton;

class TFormMailConfig : public TFormBase1 {
public:
    // The sections, in the order of their rows and pages.
    enum Section { Personal, Servers, Sending, Receiving, ExtraBoxes, SectionCount };

    explicit TFormMailConfig(TComponent* owner);
    ~TFormMailConfig() override;

    TKvLabel* LbUserName;
    TKvExpandListBox* ListConfig;
    TKvNoteBookList* KvNoteBookList1;
    TKvNoteBook* KvNoteBook1; // the sections' pages, in order
    TKvNoteBook* KvNoteBook2;
    TKvNoteBook* KvNoteBook3;
    TKvNoteBook* KvNoteBook4;
    TKvNoteBook* KvNoteBook5;
    TKvNoteBook* Page(Section section) const;
    // personal
    TKvSkinEdit* edtUserName;
    TKvSkinEdit* edtCompany;
    TKvSkinEdit* edtMailAddr1;
    TKvSkinEdit* edtRecivePlace;
    // servers
    TKvSkinEdit* edtSmtpServer;
    TKvSkinEdit* edtPop3Server;
    TKvSkinEdit* edtMailAddr2;
    TKvPasswordEdit* edtPassword;
    TKvSpeedButton* KvSpeedButton3; // "高级设置"
    // sending
    TKvSkinGroupBox* KvSkinGroupBox1; // "邮件格式"
    TKvRadioButton* ChkMime;
    TKvCheckBox* ChkAutoEncode;
    TKvCheckBox* ChkUse8Bit;
    TKvRadioButton* ChkUUEncode;
    TKvCheckBox* ChkSendRecive;
    TKvCheckBox* ChkDefaultSend;
    TKvSkinEdit* edtAlsoSend;
    TKvCheckBox* ChkSecSend;
    TKvSkinEdit* edtSecretSend;
    // receiving
    TKvRadioButton* ChkSaveServerMail;
    TKvRadioButton* ChkRemoveSerMail;
    TKvCheckBox* ChkInterval;
    TKvSkinNumEdit* EdtInterval;
    // extra mailboxes
    TKvExpandListBox* KvExpandListBox1;
    TKvSpeedButton* KvSpeedButton4; // "新建"
    TKvSpeedButton* KvSpeedButton5; // "编辑"
    TKvSpeedButton* KvSpeedButton6; // "删除"
    TKvMemo* KvMemo1;
    TKvSpeedButton* KvSpeedButton1; // "确定"
    TKvSpeedButton* KvSpeedButton2; // "取消"

    // The account being edited; nullptr for a new one.
    TKvMailConfig* MailConfig = nullptr;
    // The accounts an address is checked against; none: no check.
    const TKvProgConfig* Settings = nullptr;
    // Dialog state.
    bool Pop3SSL = false;
    bool SmtpSSL = false;
    int Pop3Port = 110;
    int SmtpPort = 25;
    std::vector<TOtherPop3> OtherPop3;

    // What a new account takes from the dialog (after OK).
    TMailAccountForm AccountForm() const;

    void FormCreate(TObject* sender);
    void FormShow(TObject* sender);
    void ListConfigChange(TObject* sender, TKvListBoxItem* item);
    void ChkMimeClick(TObject* sender);
    void KvSpeedButton1Click(TObject* sender);
    void KvSpeedButton2Click(TObject* sender);
    void KvSpeedButton3Click(TObject* sender);
    void KvSpeedButton4Click(TObject* sender);
    void KvSpeedButton5Click(TObject* sender);
    void KvSpeedButton6Click(TObject* sender);
    void KvExpandListBox1Change(TObject* sender, TKvListBoxItem* item);
    void ApplyToAccount();

private:
    void WireHandlers();
    // A failed check: the error box (or the notice box "消息"), the section shown and the field focused.
    void Refuse(const QString& message, Section section, TWinControl* field, bool notice = false);
    bool AddressTaken(const QString& address) const;
    void DrawListRow(TObject* sender, TBitmap* buffer, TKvExpandListItem* item, TRect itemRect, bool selected,
                     bool& defaultDraw);
    int SelectedBox() const;

};

// Sets the settings object's account-dialog hooks to this dialog: a new account (checked against the settings'
// accounts) and an edited one.
void InstallMailAccountDialogs(TKvProgConfig& settings);
