// The dialog "添加其他邮箱设置": one extra POP3 mailbox of an account, new or edited in place.
#pragma once

#include "FrmBase1.h"
#include "KvConfig.h"

class TKvCheckBox;
class TKvLabel;
class TKvPasswordEdit;
class TKvSkinEdit;
class TKvSpeedButton;

class TFrmAddPop3Server : public TFormBase1 {
public:
    explicit TFrmAddPop3Server(TComponent* owner);

    TKvSkinEdit* edtName;           // "显示名称："
    TKvSkinEdit* edtPop3Server;     // "接收邮件服务器设置（Pop3）："
    TKvSkinEdit* edtAddress;        // "POP3账户："
    TKvPasswordEdit* edtPassword;   // "密码："
    TKvCheckBox* ChkSaveServer;     // "在服务器保留备份"
    TKvSpeedButton* KvSpeedButton1; // "确定"
    TKvSpeedButton* KvSpeedButton2; // "取消"
    TKvSpeedButton* KvSpeedButton3; // "高级"

    // The box of a new mailbox (zero-filled: port 0, no SSL) until OK fills it.
    TOtherPop3 Pop3Data;
    // The box being edited in place; nullptr for a new one.
    TOtherPop3* EditData = nullptr;
    // Fills the edits from the edited box (name, password, address, server; the check box from its delete flag).
    void LoadEditData();

    void KvSpeedButton1Click(TObject* sender);
    void KvSpeedButton2Click(TObject* sender);
    void KvSpeedButton3Click(TObject* sender);

private:
    TOtherPop3& Target() { return EditData ? *EditData : Pop3Data; }
    void Refuse(const QString& message, TWinControl* field);
};
