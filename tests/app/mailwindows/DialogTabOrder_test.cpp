// The keyboard goes round every control of the program's dialogs: Tab brings the keys to each edit, combo box, memo,
// push button, check box and the checked radio button of a group, in order and once round, Shift+Tab the other way;
// the sections of the mail settings and the pages of the contact dialog each on their own. The lists that take only
// the mouse (the sections' list, the other POP3 boxes) are left out, as are disabled buttons. Each dialog is rendered
// with the keys on a push button.
#include <gtest/gtest.h>

#include "KvMailDialogsTest.h"

#include "FrmAddModContact.h"
#include "KvCheckBox.h"
#include "KvEdits.h"
#include "KvFrmAbout.h"
#include "KvFrmAddGdInfo.h"
#include "KvFrmAddPop3s.h"
#include "KvFrmAdvanceMailCfg.h"
#include "KvFrmGetMails.h"
#include "KvFrmImportFromFetion.h"
#include "KvFrmInsertTable.h"
#include "KvFrmLock.h"
#include "KvFrmMailConfig.h"
#include "KvFrmSetSeriNum.h"
#include "KvFrmSjSx.h"
#include "KvFrmTip.h"
#include "KvNoteBook.h"
#include "KvRadioButton.h"
#include "KvSkinCalendar.h"
#include "KvSkinCombobox.h"
#include "KvSkinPageControl.h"
#include "KvStdSkinControl.h"

namespace {

using kvtest::NamedControl;

struct AppDialogCase {
    const char* name;
    // Makes the dialog and gives its controls in the order Tab goes round them; the first push button of the round
    // is the one the picture shows focused.
    std::function<TCustomForm*(std::vector<NamedControl>& round)> make;
};

TFormMailConfig* MailSettingsAt(int section)
{
    auto* d = Create<TFormMailConfig>(Application);
    d->KvNoteBookList1->SetActiveIndex(section);
    return d;
}

const AppDialogCase kAppDialogs[] = {
    {"AddPop3",
     [](std::vector<NamedControl>& round) -> TCustomForm* {
         auto* d = Create<TFrmAddPop3Server>(Application);
         round = {{"显示名称", d->edtName},     {"服务器", d->edtPop3Server}, {"账户", d->edtAddress},
                  {"密码", d->edtPassword},     {"保留备份", d->ChkSaveServer}, {"高级", d->KvSpeedButton3},
                  {"确定", d->KvSpeedButton1}, {"取消", d->KvSpeedButton2}};
         return d;
     }},
    {"AdvancedMailSettings",
     [](std::vector<NamedControl>& round) -> TCustomForm* {
         auto* d = Create<TFrmAdvanceMailCfg>(Application);
         round = {{"SMTP端口", d->EdtSMtpPort}, {"SMTP SSL", d->ChkSmtpSSL},     {"POP3端口", d->EdtPop3Port},
                  {"POP3 SSL", d->ChkPop3SSL},  {"默认设置", d->KvSpeedButton1}, {"确定", d->KvSpeedButton2},
                  {"取消", d->KvSpeedButton3}};
         return d;
     }},
    {"Receive",
     [](std::vector<NamedControl>& round) -> TCustomForm* {
         auto* d = new TFrmGetMails(Application, false);
         round = {{"取消", d->KvSpeedButton1}};
         return d;
     }},
    {"InsertTable",
     [](std::vector<NamedControl>& round) -> TCustomForm* {
         auto* d = Create<TFrmTableProp>(Application);
         round = {{"标题", d->EditCaption},
                  {"行数", d->EditRows},
                  {"列数", d->EditCols},
                  {"边框", d->EditBorderWidth},
                  {"宽度", d->EditTableWidth},
                  {"%", d->CheckBoxTableWidthPercent},
                  {"边框颜色", d->CmbBorderColor},
                  {"背景色", d->CmbBgColor},
                  {"背景图片", d->EditBackground},
                  {"浏览", d->KvSpeedButton1},
                  {"水平对齐", d->HRadioBtnDef},
                  {"垂直对齐", d->VRadioBtnDef},
                  {"单元格背景", d->EditCellBackground},
                  {"浏览2", d->KvSpeedButton2},
                  {"确定", d->BtnOk},
                  {"取消", d->BtnCancle}};
         return d;
     }},
    {"MailSettingsPersonal",
     [](std::vector<NamedControl>& round) -> TCustomForm* {
         auto* d = MailSettingsAt(0);
         round = {{"姓名", d->edtUserName},      {"公司", d->edtCompany},     {"地址", d->edtMailAddr1},
                  {"回复", d->edtRecivePlace},   {"确定", d->KvSpeedButton1}, {"取消", d->KvSpeedButton2}};
         return d;
     }},
    {"MailSettingsServers",
     [](std::vector<NamedControl>& round) -> TCustomForm* {
         auto* d = MailSettingsAt(1);
         round = {{"SMTP", d->edtSmtpServer},     {"POP3", d->edtPop3Server},  {"账户", d->edtMailAddr2},
                  {"密码", d->edtPassword},       {"高级设置", d->KvSpeedButton3}, {"确定", d->KvSpeedButton1},
                  {"取消", d->KvSpeedButton2}};
         return d;
     }},
    {"MailSettingsSending",
     [](std::vector<NamedControl>& round) -> TCustomForm* {
         auto* d = MailSettingsAt(2);
         round = {{"MIME", d->ChkMime},           {"自动编码", d->ChkAutoEncode},  {"8Bit", d->ChkUse8Bit},
                  {"立即收取", d->ChkSendRecive}, {"抄送", d->ChkDefaultSend},     {"抄送给", d->edtAlsoSend},
                  {"密送", d->ChkSecSend},        {"密送给", d->edtSecretSend},    {"确定", d->KvSpeedButton1},
                  {"取消", d->KvSpeedButton2}};
         return d;
     }},
    {"MailSettingsReceiving",
     [](std::vector<NamedControl>& round) -> TCustomForm* {
         auto* d = MailSettingsAt(3);
         round = {{"保留备份", d->ChkSaveServerMail}, {"每隔", d->ChkInterval},    {"分钟", d->EdtInterval},
                  {"确定", d->KvSpeedButton1},       {"取消", d->KvSpeedButton2}};
         return d;
     }},
    {"MailSettingsOtherBoxes",
     [](std::vector<NamedControl>& round) -> TCustomForm* {
         auto* d = MailSettingsAt(4);
         round = {{"新建", d->KvSpeedButton4}, {"说明", d->KvMemo1}, {"确定", d->KvSpeedButton1},
                  {"取消", d->KvSpeedButton2}};
         return d;
     }},
    {"Company",
     [](std::vector<NamedControl>& round) -> TCustomForm* {
         auto* d = Create<TFrmGDInfo>(Application);
         round = {{"公司", d->EdtCompName}, {"地址", d->EdtAddress},      {"邮编", d->EdtYb},
                  {"电话", d->EdtPhone},    {"联系人", d->EdtContact},    {"备注", d->MemRemark},
                  {"确定", d->KvSpeedButton1}, {"取消", d->KvSpeedButton2}};
         return d;
     }},
    {"ContactBasics",
     [](std::vector<NamedControl>& round) -> TCustomForm* {
         auto* d = Create<TFrmAddContact>(Application);
         round = {{"姓名", d->EdtContact},    {"拼音码", d->EdtPym},          {"五笔码", d->EdtWbm},
                  {"性别", d->CombSex},       {"手机", d->EdtMobile},         {"家庭电话", d->EdtFamilyPhone},
                  {"邮件", d->EdtMail},       {"办公电话", d->EdtOfficePhone}, {"MSN", d->EdtMsn},
                  {"QQ", d->EdtQQ},           {"飞信", d->EdtFetion},         {"级别", d->CombLevel},
                  {"公司", d->EdtCompany},    {"编码生成", d->KvSpeedButton3}, {"确定", d->KvSpeedButton1},
                  {"取消", d->KvSpeedButton2}};
         return d;
     }},
    {"ContactMore",
     [](std::vector<NamedControl>& round) -> TCustomForm* {
         auto* d = Create<TFrmAddContact>(Application);
         d->KvSkinPageControl1->SetActivePage(d->KvSkinPage2);
         round = {{"职位", d->edtJobPositon},      {"生日", d->KvDateEdit1},       {"网址", d->EdtUrl},
                  {"公司地址", d->EdtCompAddr},    {"其他地址", d->EdtOtherAddr},  {"备注", d->MemRemark},
                  {"编码生成", d->KvSpeedButton3}, {"确定", d->KvSpeedButton1},    {"取消", d->KvSpeedButton2}};
         return d;
     }},
    {"FetionNumber",
     [](std::vector<NamedControl>& round) -> TCustomForm* {
         auto* d = Create<TFormSetSeriNum>(Application);
         round = {{"编号", d->KvSkinEdit1}, {"确定", d->KvSpeedButton1}, {"取消", d->KvSpeedButton2}};
         return d;
     }},
    {"FetionImport",
     [](std::vector<NamedControl>& round) -> TCustomForm* {
         auto* d = Create<TFrmImportFetion>(Application);
         round = {{"号码", d->KvSkinEdit1}, {"密码", d->KvPasswordEdit1}, {"登录", d->KvSpeedButton1},
                  {"取消", d->KvSpeedButton2}};
         return d;
     }},
    {"Lock",
     [](std::vector<NamedControl>& round) -> TCustomForm* {
         auto* d = Create<TFormLock>(Application);
         round = {{"密码", d->KvPasswordEdit1}, {"确定", d->KvSpeedButton1}, {"取消", d->KvSpeedButton2}};
         return d;
     }},
    {"Tip",
     [](std::vector<NamedControl>& round) -> TCustomForm* {
         auto* d = Create<TFrmTip>(Application);
         round = {{"总是显示", d->KvCheckBox1}, {"下一条", d->KvSpeedButton1}, {"关闭", d->KvSpeedButton2}};
         return d;
     }},
    {"About",
     [](std::vector<NamedControl>& round) -> TCustomForm* {
         auto* d = Create<TFrmAbout>(Application);
         round = {{"说明", d->KvMemo1}, {"确定", d->KvSpeedButton1}};
         return d;
     }},
    {"LeadSearch",
     [](std::vector<NamedControl>& round) -> TCustomForm* {
         auto* d = Create<TFormSjSx>(Application);
         round = {{"关键字", d->EdtSearch},      {"省", d->CompMainAdd}, {"市", d->CmbSmallAddr},
                  {"搜索", d->KvSpeedButton1}, {"结果", d->KvDbGrid1}};
         return d;
     }},
};

class AppDialogTabOrder : public kvmailtest::MailDialogs, public ::testing::WithParamInterface<AppDialogCase> {
protected:
    void SetUp() override
    {
        MailDialogs::SetUp();
        if (HasFatalFailure())
            return;
        dialog = GetParam().make(round);
        dialog->Show();
        dialog->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog, kvtest::WaitLimitMs()));
    }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const NamedControl& c : round)
            names.push_back(c.name);
        return names;
    }

    TCustomForm* dialog = nullptr; // the application owns it
    std::vector<NamedControl> round;
};

TEST_P(AppDialogTabOrder, TabGoesRoundEveryControlOnce)
{
    EXPECT_EQ(kvtest::TabRound(dialog, round), Names());
}

TEST_P(AppDialogTabOrder, ShiftTabGoesRoundTheOtherWay)
{
    std::vector<std::string> back = Names();
    std::reverse(back.begin() + 1, back.end());
    EXPECT_EQ(kvtest::TabRound(dialog, round, Qt::ShiftModifier), back);
}

TEST_P(AppDialogTabOrder, TheFocusedButtonShowsItsFrame)
{
    const auto button = std::find_if(round.begin(), round.end(), [](const NamedControl& c) {
        return dynamic_cast<const TKvSpeedButton*>(c.control) != nullptr;
    });
    ASSERT_NE(button, round.end());
    for (int i = 0; i < 40 && dialog->focusWidget() != button->control; ++i)
        QTest::keyClick(dialog->windowHandle(), Qt::Key_Tab);
    ASSERT_TRUE(button->control->hasFocus());
    kvtest::RenderToPng(dialog, QString("app-dialog-tab-") + GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(Dialogs, AppDialogTabOrder, ::testing::ValuesIn(kAppDialogs),
                         [](const ::testing::TestParamInfo<AppDialogCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
