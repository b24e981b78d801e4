// The advanced mail settings dialog "邮件高级设置": the SMTP and POP3 ports and their SSL flags.
#pragma once

#include "FrmBase1.h"

class TKvCheckBox;
class TKvLabel;
class TKvSkinGroupBox;
class TKvSkinNumEdit;
class TKvSpeedButton;

class TFrmAdvanceMailCfg : public TFormBase1 {
public:
    explicit TFrmAdvanceMailCfg(TComponent* owner);

    TKvSkinGroupBox* KvSkinGroupBox1; // "服务器高级设置"
    TKvLabel* KvLabel1;               // "SMTP  服务器端口："
    TKvSkinNumEdit* EdtSMtpPort;
    TKvCheckBox* ChkSmtpSSL;
    TKvLabel* KvLabel2;               // "Pop3   服务器端口："
    TKvSkinNumEdit* EdtPop3Port;
    TKvCheckBox* ChkPop3SSL;
    TKvSpeedButton* KvSpeedButton1;   // "默认设置"
    TKvSpeedButton* KvSpeedButton2;   // "确定"
    TKvSpeedButton* KvSpeedButton3;   // "取消"

    // Ports as the edits hold them, taken to the nearest integer.
    int SmtpPort() const;
    int Pop3Port() const;
    void SetSmtpPort(int port);
    void SetPop3Port(int port);
    // Only the POP3 values count (an extra mailbox): the SMTP port, its SSL box and its label are disabled.
    void DisableSmtp();

    void KvSpeedButton1Click(TObject* sender);
    void KvSpeedButton2Click(TObject* sender);
};
