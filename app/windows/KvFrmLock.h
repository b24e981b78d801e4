// The small password window: the prompt at start, the password change of "安全设置" and the screen lock of
// "系统锁定".
#pragma once

#include "FrmBase1.h"

class TKvLabel;
class TKvPasswordEdit;
class TKvSpeedButton;

class TFormLock : public TFormBase1 {
public:
    explicit TFormLock(TComponent* owner);

    TKvLabel* KvLabel1;
    TKvPasswordEdit* KvPasswordEdit1;
    TKvLabel* KvLabel2;
    TKvPasswordEdit* KvPasswordEdit2;
    TKvLabel* KvLabel3;
    TKvPasswordEdit* KvPasswordEdit3;
    TKvSpeedButton* KvSpeedButton1;
    TKvSpeedButton* KvSpeedButton2;

    // The change mode: the old password, the new one and its confirmation.
    bool ChangeMode = false;
    // The screen lock: nothing but the right password ends the window.
    bool LockMode = false;

    // Puts "取消" 6 pixels above the bottom edge and "确定" at the same top.
    void PlaceButtonsAtBottom();

    void FormCreate(TObject* sender);
    void FormKeyDown(TObject* sender, unsigned short& key, TShiftState shift);
    void FormCloseQuery(TObject* sender, bool& canClose);
    void KvSpeedButton1Click(TObject* sender);
    void KvSpeedButton2Click(TObject* sender);
    void KvPasswordEdit1KeyPress(TObject* sender, QChar& key);
    void KvPasswordEdit2KeyPress(TObject* sender, QChar& key);
    void KvPasswordEdit3KeyPress(TObject* sender, QChar& key);
    void CheckNewPassword();

protected:
    void setVisible(bool visible) override;
    // A close asked for by the window system (Alt+F4 under a window manager) is refused, as the key is.
    void closeEvent(QCloseEvent* e) override;
};
