// The account dialog driven by real clicks and keys: the checks of OK with their messages, sections and fields,
// loading and writing back an account, the advanced settings and the extra mailboxes, and its rendering.
#include "KvMailDialogsTest.h"

#include <sstream>

#include "ImgList.h"
#include "KvCheckBox.h"
#include "KvFrmAddPop3s.h"
#include "KvFrmAdvanceMailCfg.h"
#include "KvLabel.h"
#include "KvMailPictures.h"
#include "KvNoteBook.h"
#include "KvRadioButton.h"
#include "KvSkinManager.h"

using namespace kvmailtest;
using S = TFormMailConfig;

namespace {

// Prints the node with pugi::format_raw and no indent, so two equal trees give equal strings and
// the later tests can compare XML before and after an edit as plain text.
std::string NodeXml(pugi::xml_node node)
{
    std::ostringstream out;
    node.print(out, "", pugi::format_raw);
    return out.str();
}

// The section's enum value doubles as the row index in ListConfig, which the check rows rely on
// when they compare SelectedIndex against a Section.
void Section(S* d, S::Section section) { ClickRow(d->ListConfig, section); }

// Fills a valid new account the way a user would.
void FillValid(S* d)
{
    // Each field lives on its own section's page, so the section is selected before typing. The
    // Personal page takes name, company and address.
    Section(d, S::Personal);
    TypeInto(d->edtUserName, "李四");
    TypeInto(d->edtCompany, "Acme");
    TypeInto(d->edtMailAddr1, "li.si@example.com");
    // The Servers page holds both servers and the password. Once these are filled, a single spoilt
    // field in the check rows is the only thing left for OK to refuse.
    Section(d, S::Servers);
    TypeInto(d->edtSmtpServer, "smtp.example.com");
    TypeInto(d->edtPop3Server, "pop.example.com");
    TypeInto(d->edtPassword, "secret");
}

// Adds dialogs owned by the test on top of MailDialogs. Each one made by NewDialog stays in a
// vector of unique_ptr until TearDown.
class MailConfigDialog : public MailDialogs {
protected:
    void TearDown() override
    {
        // The owned dialogs are destroyed before MailDialogs::TearDown runs.
        dialogs.clear();
        MailDialogs::TearDown();
    }
    // A dialog of the test's own, freed at the end of the case.
    S* NewDialog()
    {
        // The dialog is made with no owner, so the vector below is what frees it.
        S* d = Create<S>(nullptr);
        dialogs.emplace_back(d);
        return d;
    }
    std::vector<std::unique_ptr<S>> dialogs;
};

// A fresh dialog must come up at 504×350 with five section rows and row 0 and page 0 active. The
// MIME checks start on, the ports start at 110 and 25 without SSL, and the mailbox edit and delete
// buttons start disabled while no mailbox row is selected.
TEST_F(MailConfigDialog, CreationShowsTheFiveSectionsWithTheFirstSelected)
{
    S* d = NewDialog();
    EXPECT_EQ(d->Caption(), "邮箱账户设置");
    EXPECT_EQ(d->Width(), 504);
    EXPECT_EQ(d->Height(), 350);
    EXPECT_EQ(d->WindowClassName(), "KvForm");
    ASSERT_EQ(d->ListConfig->ListItems().GetCount(), 5);
    const QStringList captions = {"个人信息", "邮件服务器", "发送设置", "接收设置", "其他Pop3设置"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(d->ListConfig->ListItems().GetItem(i)->Caption(), captions[i]);
    EXPECT_EQ(d->ListConfig->SelectedIndex(), 0);
    EXPECT_EQ(d->KvNoteBookList1->ActiveIndex(), 0);
    EXPECT_EQ(d->ListConfig->ItemHeight(), 32);
    EXPECT_FALSE(d->ListConfig->ColumnVisible());
    EXPECT_EQ(d->LbUserName->Caption(), "尚未指定账户");
    EXPECT_TRUE(d->ChkMime->Checked());
    EXPECT_TRUE(d->ChkAutoEncode->Checked());
    EXPECT_TRUE(d->ChkSaveServerMail->Checked());
    EXPECT_EQ(d->Pop3Port, 110);
    EXPECT_EQ(d->SmtpPort, 25);
    EXPECT_FALSE(d->Pop3SSL);
    EXPECT_FALSE(d->SmtpSSL);
    EXPECT_FALSE(d->KvSpeedButton5->Enabled());
    EXPECT_FALSE(d->KvSpeedButton6->Enabled());
}

TEST_F(MailConfigDialog, ClickingASectionRowShowsItsPage)
{
    S* d = NewDialog();
    // The handler runs inside the modal loop once the dialog shows. Visiting the rows out of order
    // proves the selected row, the notebook page and the visible page follow each click rather
    // than merely advancing.
    script.On<S>([](S* d) {
        for (int s : {4, 2, 1, 3, 0}) {
            ClickRow(d->ListConfig, s);
            EXPECT_EQ(d->ListConfig->SelectedIndex(), s);
            EXPECT_EQ(d->KvNoteBookList1->ActiveIndex(), s);
            EXPECT_TRUE(d->Page(S::Section(s))->isVisible()) << s;
        }
        // Closing through KvSpeedButton2 is what makes ShowModally return mrCancel below.
        Click(d->KvSpeedButton2);
    });
    EXPECT_EQ(ShowModally(script, d), mrCancel);
}

// A check of OK: what spoils a valid form, the message and the caption of the program's box that tells it, the
// section and field.
struct CheckRow {
    const char* name;
    // Applied after FillValid, so the form carries exactly this one fault when OK is clicked.
    std::function<void(S*)> spoil;
    QString message;
    QString caption;
    S::Section section;
    // Returns the control that must hold the focus once the message box is dismissed.
    std::function<TWinControl*(S*)> field;
};

TEST_F(MailConfigDialog, EachFailedCheckShowsItsMessageSelectsItsSectionAndFocusesItsField)
{
    const std::vector<CheckRow> rows = {
        {"no user name", [](S* d) { Section(d, S::Personal), TypeInto(d->edtUserName, ""); },
         "请指定一个有效的用户名", "错误", S::Personal, [](S* d) { return d->edtUserName; }},
        {"blank user name", [](S* d) { Section(d, S::Personal), TypeInto(d->edtUserName, "   "); },
         "请指定一个有效的用户名", "错误", S::Personal, [](S* d) { return d->edtUserName; }},
        {"no address", [](S* d) { Section(d, S::Personal), TypeInto(d->edtMailAddr1, ""); },
         "请指定一个有效的邮箱账户", "错误", S::Personal, [](S* d) { return d->edtMailAddr1; }},
        {"no address in it", [](S* d) { Section(d, S::Personal), TypeInto(d->edtMailAddr1, "li.si at example"); },
         "请指定一个有效的邮箱账户", "错误", S::Personal, [](S* d) { return d->edtMailAddr1; }},
        {"another account's address",
         [](S* d) { Section(d, S::Personal), TypeInto(d->edtMailAddr1, "Taken@Example.com"); },
         "邮箱地址 Taken@Example.com 已经创建相应的账户！", "消息", S::Personal, [](S* d) { return d->edtMailAddr1; }},
        {"no SMTP server", [](S* d) { Section(d, S::Servers), TypeInto(d->edtSmtpServer, " "); },
         "请指定一个有效的SMTP邮件发送服务器", "错误", S::Servers, [](S* d) { return d->edtSmtpServer; }},
        {"no POP3 server", [](S* d) { Section(d, S::Servers), TypeInto(d->edtPop3Server, ""); },
         "请指定一个有效的接收邮件服务器", "错误", S::Servers, [](S* d) { return d->edtPop3Server; }},
        {"no password", [](S* d) { Section(d, S::Servers), TypeInto(d->edtPassword, ""); },
         "请指定一个有效的密码", "错误", S::Servers, [](S* d) { return d->edtPassword; }},
    };
    for (const CheckRow& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row gets its own script, so boxTexts and boxCaptions record only that row's
        // message.
        kvtest::ModalScript rowScript;
        rowScript.On<S>([&row](S* d) {
            FillValid(d);
            row.spoil(d);
            // OK is pressed from the last section, so the expectations below show that the failed
            // check itself moves the list and the notebook back to the faulty section.
            Section(d, S::ExtraBoxes);
            Click(d->KvSpeedButton1);
            EXPECT_EQ(d->ModalResult(), mrNone) << "the dialog stays open";
            EXPECT_EQ(d->ListConfig->SelectedIndex(), row.section);
            EXPECT_EQ(d->KvNoteBookList1->ActiveIndex(), row.section);
            // The focus arrives after the click returns, so it is polled instead of read once.
            EXPECT_TRUE(kvtest::WaitFor([&] { return HasFocus(row.field(d)); }));
            Click(d->KvSpeedButton2);
        });
        // The answer to the message box is registered on the row's script before the dialog shows,
        // so the box raised by the failed check is dismissed and recorded.
        PressOk(rowScript);
        S* d = NewDialog();
        // The dialog gets the fixture's settings, which is how the duplicate-address check sees
        // the existing account.
        d->Settings = settings;
        EXPECT_EQ(ShowModally(rowScript, d), mrCancel);
        EXPECT_EQ(rowScript.boxTexts, std::vector<QString>{row.message});
        EXPECT_EQ(rowScript.boxCaptions, std::vector<QString>{row.caption});
        // The count stays at the fixture's single account, because a refused OK adds nothing.
        EXPECT_EQ(settings->GetMailConfigCount(), 1);
    }
}

TEST_F(MailConfigDialog, EditingAnAccountToAnotherAccountsAddressIsRefusedWithTheSameNotice)
{
    settings->AddMailAccountFrom(SampleAccount("mine@example.com"));
    TKvMailConfig* mine = settings->GetMailConfig(1);
    script.On<S>([](S* d) {
        EXPECT_EQ(d->edtMailAddr1->Text(), "mine@example.com");
        TypeInto(d->edtMailAddr1, "TAKEN@example.com");
        Click(d->KvSpeedButton1);
        EXPECT_EQ(d->ListConfig->SelectedIndex(), S::Personal);
        EXPECT_TRUE(kvtest::WaitFor([&] { return HasFocus(d->edtMailAddr1); }));
        // Its own address, in another case, is no conflict.
        TypeInto(d->edtMailAddr1, "MINE@example.com");
        Click(d->KvSpeedButton1);
    });
    // The message box handler renders the box and then dismisses it with OK. The recorded texts
    // below show it is raised only once, for the clash.
    script.On<TMsgForm>([](TMsgForm* box) {
        kvtest::RenderToPng(box, "mail_config_address_taken");
        ASSERT_NE(box->Button(mbOK), nullptr);
        Click(box->Button(mbOK));
    });
    // EditMailAccount shows the dialog modally, and the handlers above act on it and on the box it
    // raises.
    script.Run([this] { settings->EditMailAccount(1); });
    EXPECT_EQ(script.boxTexts, std::vector<QString>{"邮箱地址 TAKEN@example.com 已经创建相应的账户！"});
    EXPECT_EQ(script.boxCaptions, std::vector<QString>{"消息"});
    // The second OK is accepted, so the change of case is written into the account.
    EXPECT_EQ(mine->EmailAddress(), "MINE@example.com");
}

TEST_F(MailConfigDialog, ANewAccountTakesWhatTheUserEntered)
{
    script.On<S>([](S* d) {
        FillValid(d);
        Section(d, S::Personal);
        TypeInto(d->edtRecivePlace, "answer@example.com");
        Section(d, S::Sending);
        // Picking the UU radio unchecks MIME, which is why MimeMailFormat reads false afterwards.
        Click(d->ChkUUEncode);
        Click(d->ChkDefaultSend);
        TypeInto(d->edtAlsoSend, "copy@example.com");
        Section(d, S::Receiving);
        Click(d->ChkRemoveSerMail);
        Click(d->ChkInterval);
        TypeInto(d->EdtInterval, "30");
        Click(d->KvSpeedButton1);
    });
    // AddMailAccount returns the new account when OK is clicked and nullptr when the dialog is
    // cancelled, as CancelAddsNoAccount checks.
    TKvMailConfig* account = script.Run<TKvMailConfig*>([this] { return settings->AddMailAccount(); });
    ASSERT_NE(account, nullptr);
    EXPECT_EQ(settings->GetMailConfigCount(), 2);
    EXPECT_EQ(account->userName(), "李四");
    EXPECT_EQ(account->Company(), "Acme");
    EXPECT_EQ(account->EmailAddress(), "li.si@example.com");
    EXPECT_EQ(account->RecivePlace(), "answer@example.com");
    EXPECT_EQ(account->SMTPServer(), "smtp.example.com");
    EXPECT_EQ(account->Pop3Server(), "pop.example.com");
    EXPECT_EQ(account->PWD(), "secret");
    // The advanced dialog was never opened, so the ports keep their defaults of 110 and 25.
    EXPECT_EQ(account->Pop3Port(), 110);
    EXPECT_EQ(account->SMTPPort(), 25);
    EXPECT_FALSE(account->MimeMailFormat());
    EXPECT_EQ(account->AlsoSendTo(), "copy@example.com");
    EXPECT_TRUE(account->ReciveDelete());
    EXPECT_EQ(account->ReciveInterval(), 30);
}

TEST_F(MailConfigDialog, CancelAddsNoAccount)
{
    script.On<S>([](S* d) {
        FillValid(d);
        Click(d->KvSpeedButton2);
    });
    EXPECT_EQ(script.Run<TKvMailConfig*>([this] { return settings->AddMailAccount(); }), nullptr);
    EXPECT_EQ(settings->GetMailConfigCount(), 1);
}

TEST_F(MailConfigDialog, EditingLoadsTheAccountAndItsTitleLine)
{
    script.On<S>([](S* d) {
        EXPECT_EQ(d->LbUserName->Caption(), "张三");
        EXPECT_EQ(d->edtUserName->Text(), "张三");
        EXPECT_EQ(d->edtCompany->Text(), "明远贸易");
        EXPECT_EQ(d->edtMailAddr1->Text(), "taken@example.com");
        // The second address edit mirrors the first, so loading fills both with the same address.
        EXPECT_EQ(d->edtMailAddr2->Text(), "taken@example.com");
        EXPECT_EQ(d->edtRecivePlace->Text(), "reply@example.com");
        EXPECT_EQ(d->edtSmtpServer->Text(), "smtp.example.com");
        EXPECT_EQ(d->edtPop3Server->Text(), "pop.example.com");
        EXPECT_EQ(d->edtPassword->Text(), "pw");
        EXPECT_TRUE(d->ChkMime->Checked());
        EXPECT_FALSE(d->ChkUUEncode->Checked());
        EXPECT_TRUE(d->ChkDefaultSend->Checked());
        EXPECT_EQ(d->edtAlsoSend->Text(), "boss@example.com");
        EXPECT_FALSE(d->ChkSecSend->Checked());
        EXPECT_EQ(d->edtSecretSend->Text(), "");
        EXPECT_TRUE(d->ChkRemoveSerMail->Checked());
        EXPECT_TRUE(d->ChkInterval->Checked());
        EXPECT_EQ(d->EdtInterval->Text(), "20");
        // The port and SSL fields are loaded from account 0, here 995 and 465 with SSL on.
        EXPECT_EQ(d->Pop3Port, 995);
        EXPECT_EQ(d->SmtpPort, 465);
        EXPECT_TRUE(d->Pop3SSL);
        EXPECT_TRUE(d->SmtpSSL);
        // The extra mailboxes are listed in their stored order, by name.
        ASSERT_EQ(d->KvExpandListBox1->ListItems().GetCount(), 2);
        EXPECT_EQ(d->KvExpandListBox1->ListItems().GetItem(0)->Caption(), "家里");
        EXPECT_EQ(d->KvExpandListBox1->ListItems().GetItem(1)->Caption(), "工作");
        // The login edit shows the address as it is typed, and takes no typing of its own.
        TypeInto(d->edtMailAddr1, "new@example.com");
        EXPECT_EQ(d->edtMailAddr2->Text(), "new@example.com");
        // The Servers page is selected first because the login edit sits there, and typing into it
        // is tried and ignored.
        Section(d, S::Servers);
        TypeInto(d->edtMailAddr2, "other@example.com");
        EXPECT_EQ(d->edtMailAddr2->Text(), "new@example.com");
        Click(d->KvSpeedButton2);
    });
    script.Run([this] { settings->EditMailAccount(0); });
    // Cancelling leaves the stored address unchanged even though the edit showed another one.
    EXPECT_EQ(settings->GetMailConfig(0)->EmailAddress(), "taken@example.com") << "cancel keeps the account";
}

TEST_F(MailConfigDialog, AnUnchangedEditWritesOnlyTheExtraMailboxes)
{
    // A pugi::xml_node is a handle into the live settings tree, so after the edit this node shows
    // what was written.
    pugi::xml_node node = settings->GetMailConfig(0)->Node();
    // The list's serialisation is kept before any mark is added. A copy of the account without its
    // list is kept too, for comparing every other attribute afterwards.
    const std::string listBefore = NodeXml(node.child("OtherPop3List"));
    pugi::xml_document before;
    before.append_copy(node).remove_child("OtherPop3List");
    // A mark on the list element: it stays, while its boxes are written again.
    node.child("OtherPop3List").append_attribute("mark") = "kept";
    // This mark on the first box can only disappear if the boxes are removed and written again.
    node.child("OtherPop3List").first_child().append_attribute("mark") = "gone";

    script.On<S>([](S* d) { Click(d->KvSpeedButton1); });
    script.Run([this] { settings->EditMailAccount(0); });

    pugi::xml_node list = node.child("OtherPop3List");
    EXPECT_STREQ(list.attribute("mark").value(), "kept");
    EXPECT_FALSE(list.first_child().attribute("mark")) << "the boxes were cleared and added again";
    // With the list's own mark removed, the rewritten boxes must serialise exactly as they did
    // before.
    list.remove_attribute("mark");
    EXPECT_EQ(NodeXml(list), listBefore);
    pugi::xml_document after;
    after.append_copy(node).remove_child("OtherPop3List");
    EXPECT_EQ(NodeXml(after.first_child()), NodeXml(before.first_child())) << "no attribute of the account changed";
}

// A stored interval of 0 loads as the check off with the edit showing 15. Saving without touching
// either writes 0 back, not 15.
TEST_F(MailConfigDialog, AnIntervalOfNoneLeavesEveryOffAndFifteen)
{
    settings->GetMailConfig(0)->SetReciveInterval(0);
    script.On<S>([](S* d) {
        EXPECT_FALSE(d->ChkInterval->Checked());
        EXPECT_EQ(d->EdtInterval->Text(), "15");
        Click(d->KvSpeedButton1);
    });
    script.Run([this] { settings->EditMailAccount(0); });
    EXPECT_EQ(settings->GetMailConfig(0)->ReciveInterval(), 0);
}

TEST_F(MailConfigDialog, TheFormatRadiosEnableTheMimeChecksOnlyForMime)
{
    S* d = NewDialog();
    script.On<S>([](S* d) {
        Section(d, S::Sending);
        // ChkUUEncode and ChkMime act as a pair, each unchecking the other. The auto-encode and
        // 8-bit checks are enabled only while MIME is chosen.
        Click(d->ChkUUEncode);
        EXPECT_FALSE(d->ChkMime->Checked());
        EXPECT_FALSE(d->ChkAutoEncode->Enabled());
        EXPECT_FALSE(d->ChkUse8Bit->Enabled());
        Click(d->ChkMime);
        EXPECT_FALSE(d->ChkUUEncode->Checked());
        EXPECT_TRUE(d->ChkAutoEncode->Enabled());
        EXPECT_TRUE(d->ChkUse8Bit->Enabled());
        Click(d->KvSpeedButton2);
    });
    ShowModally(script, d);
}

TEST_F(MailConfigDialog, DefaultsOfTheAdvancedDialogAreTwentyFiveAndOneTenWithoutSsl)
{
    script.On<S>([](S* d) {
        Section(d, S::Servers);
        // KvSpeedButton3 on the Servers page opens the advanced dialog modally, and its handler
        // below runs inside this click. By the next line, that dialog's OK has copied its values
        // into the dialog's port and SSL fields.
        Click(d->KvSpeedButton3);
        EXPECT_EQ(d->SmtpPort, 25);
        EXPECT_EQ(d->Pop3Port, 110);
        EXPECT_FALSE(d->SmtpSSL);
        EXPECT_FALSE(d->Pop3SSL);
        // Only this OK writes the fields into the account, which the expectations after Run read
        // back.
        Click(d->KvSpeedButton1);
    });
    script.On<TFrmAdvanceMailCfg>([](TFrmAdvanceMailCfg* a) {
        EXPECT_EQ(a->Caption(), "邮件高级设置");
        EXPECT_EQ(a->EdtSMtpPort->Text(), "465");
        EXPECT_EQ(a->EdtPop3Port->Text(), "995");
        EXPECT_TRUE(a->ChkSmtpSSL->Checked());
        EXPECT_TRUE(a->ChkPop3SSL->Checked());
        // For account 0 the advanced dialog opens at 465 and 995 with SSL. KvSpeedButton1 resets
        // it to 25, 110 and no SSL, and KvSpeedButton2 keeps those values.
        Click(a->KvSpeedButton1);
        EXPECT_EQ(a->EdtSMtpPort->Text(), "25");
        EXPECT_EQ(a->EdtPop3Port->Text(), "110");
        EXPECT_FALSE(a->ChkSmtpSSL->Checked());
        EXPECT_FALSE(a->ChkPop3SSL->Checked());
        kvtest::RenderToPng(a, "mail-advanced-dialog");
        Click(a->KvSpeedButton2);
    });
    script.Run([this] { settings->EditMailAccount(0); });
    const TKvMailConfig* a = settings->GetMailConfig(0);
    EXPECT_EQ(a->SMTPPort(), 25);
    EXPECT_EQ(a->Pop3Port(), 110);
    EXPECT_FALSE(a->SMTPSSL());
    EXPECT_FALSE(a->POP3SSL());
}

TEST_F(MailConfigDialog, PortEditsTakeZeroToSixtyFiveThousandFiveHundredThirtyFive)
{
    std::unique_ptr<TFrmAdvanceMailCfg> a(Create<TFrmAdvanceMailCfg>(nullptr));
    script.On<TFrmAdvanceMailCfg>([](TFrmAdvanceMailCfg* a) {
        // 70000 is above the range, so the port reads as the upper bound 65535.
        TypeInto(a->EdtSMtpPort, "70000");
        EXPECT_EQ(a->SmtpPort(), 65535);
        // After typing '-' and then 5, the port reads 0.
        TypeInto(a->EdtPop3Port, "-");
        Type("5");
        EXPECT_EQ(a->Pop3Port(), 0);
        // The dialog is closed with KvSpeedButton3, giving mrCancel, yet the SMTP edit still shows
        // the bounded text afterwards.
        Click(a->KvSpeedButton3);
    });
    EXPECT_EQ(ShowModally(script, a.get()), mrCancel);
    EXPECT_EQ(a->EdtSMtpPort->Text(), "65535");
}

TEST_F(MailConfigDialog, AMailboxFromAdvancedTakesOnlyThePop3Values)
{
    S* d = NewDialog();
    script.On<S>([](S* d) {
        Section(d, S::ExtraBoxes);
        // KvSpeedButton4 opens the add-mailbox dialog. The Cancel click that follows runs only
        // after that dialog and the advanced dialog it opens have closed.
        Click(d->KvSpeedButton4);
        Click(d->KvSpeedButton2);
    });
    script.On<TFrmAddPop3Server>([](TFrmAddPop3Server* box) {
        EXPECT_EQ(box->Caption(), "添加其他邮箱设置");
        TypeInto(box->edtName, "备用");
        TypeInto(box->edtPop3Server, "pop.spare.cn");
        TypeInto(box->edtAddress, "me@spare.cn");
        TypeInto(box->edtPassword, "pw");
        kvtest::RenderToPng(box, "mail-extra-box-dialog");
        // The mailbox dialog's KvSpeedButton3 opens the advanced dialog, with the SMTP edit, its
        // SSL check and a label disabled. KvSpeedButton1 then confirms the mailbox.
        Click(box->KvSpeedButton3);
        Click(box->KvSpeedButton1);
    });
    script.On<TFrmAdvanceMailCfg>([](TFrmAdvanceMailCfg* a) {
        EXPECT_FALSE(a->EdtSMtpPort->Enabled());
        EXPECT_FALSE(a->ChkSmtpSSL->Enabled());
        EXPECT_FALSE(a->KvLabel1->Enabled());
        // Defaults are applied first, then the POP3 port and SSL are set. Only these two values
        // reach the mailbox record.
        Click(a->KvSpeedButton1);
        TypeInto(a->EdtPop3Port, "995");
        Click(a->ChkPop3SSL);
        Click(a->KvSpeedButton2);
    });
    ShowModally(script, d);
    // The main dialog was cancelled, yet OtherPop3 still holds the box. The list lives in the
    // dialog and is written to an account only on OK.
    ASSERT_EQ(d->OtherPop3.size(), 1u);
    EXPECT_EQ(d->OtherPop3[0].Pop3Port, 995);
    EXPECT_TRUE(d->OtherPop3[0].SSL);
    EXPECT_EQ(d->SmtpPort, 25) << "the account's own ports stay";
    EXPECT_EQ(d->Pop3Port, 110);
}

TEST_F(MailConfigDialog, AMailboxSavedWithoutAdvancedHasPortZeroAndTheMemoShowsIt)
{
    S* d = NewDialog();
    script.On<S>([](S* d) {
        Section(d, S::ExtraBoxes);
        EXPECT_FALSE(d->KvSpeedButton5->Enabled());
        EXPECT_FALSE(d->KvSpeedButton6->Enabled());
        Click(d->KvSpeedButton4);
        // The record is checked as soon as the add dialog closes, before any row is selected.
        ASSERT_EQ(d->OtherPop3.size(), 1u);
        EXPECT_EQ(d->OtherPop3[0].Pop3Port, 0);
        EXPECT_FALSE(d->OtherPop3[0].SSL);
        // ChkSaveServer was left unchecked, yet ReciveDelete is true: the record stores the
        // opposite of that check. The memo below accordingly shows "no" for keeping server copies.
        EXPECT_TRUE(d->OtherPop3[0].ReciveDelete);
        // The name typed with surrounding spaces is stored trimmed.
        EXPECT_EQ(d->OtherPop3[0].Name, "备用");
        EXPECT_EQ(d->OtherPop3[0].Pop3Server, "");
        EXPECT_EQ(d->KvMemo1->Memo()->Text(), "") << "no row selected yet";

        // Selecting a mailbox row enables the edit and delete buttons and fills the memo with that
        // record, one \r\n-separated line per field.
        ClickRow(d->KvExpandListBox1, 0);
        EXPECT_TRUE(d->KvSpeedButton5->Enabled());
        EXPECT_TRUE(d->KvSpeedButton6->Enabled());
        const QStringList lines = d->KvMemo1->Memo()->Text().split("\r\n");
        EXPECT_EQ(lines, (QStringList{"显示名称：备用", "邮箱账户：me@spare.cn", "接收服务器：", "端口：0",
                                      "需要SSL验证：否", "保留服务器上的邮件备份：否"}));
        // Deleting the only box empties the list and the record vector, disables both buttons
        // again and clears the memo.
        Click(d->KvSpeedButton6);
        EXPECT_EQ(d->KvExpandListBox1->ListItems().GetCount(), 0);
        EXPECT_TRUE(d->OtherPop3.empty());
        EXPECT_FALSE(d->KvSpeedButton5->Enabled());
        EXPECT_FALSE(d->KvSpeedButton6->Enabled());
        EXPECT_EQ(d->KvMemo1->Memo()->Text(), "");
        Click(d->KvSpeedButton2);
    });
    script.On<TFrmAddPop3Server>([](TFrmAddPop3Server* box) {
        TypeInto(box->edtName, "  备用  ");
        TypeInto(box->edtAddress, "me@spare.cn");
        TypeInto(box->edtPassword, "pw");
        EXPECT_FALSE(box->ChkSaveServer->Checked());
        Click(box->KvSpeedButton1);
    });
    ShowModally(script, d);
}

TEST_F(MailConfigDialog, EditingAMailboxChangesItInPlaceAndDeletingMovesTheRestUp)
{
    script.On<S>([](S* d) {
        Section(d, S::ExtraBoxes);
        ClickRow(d->KvExpandListBox1, 0);
        // KvSpeedButton5 opens the mailbox dialog filled from the selected record. After it
        // closes, the new name replaces the row in place.
        Click(d->KvSpeedButton5);
        EXPECT_EQ(d->KvExpandListBox1->ListItems().GetItem(0)->Caption(), "老家");
        EXPECT_TRUE(d->KvMemo1->Memo()->Text().startsWith("显示名称：老家"));
        ClickRow(d->KvExpandListBox1, 0);
        // Deleting row 0 moves 工作 up to index 0.
        Click(d->KvSpeedButton6);
        ASSERT_EQ(d->OtherPop3.size(), 1u);
        EXPECT_EQ(d->OtherPop3[0].Name, "工作");
        // OK writes the edited list to the account. The rename is lost to the delete, so only 工作
        // remains.
        Click(d->KvSpeedButton1);
    });
    script.On<TFrmAddPop3Server>([](TFrmAddPop3Server* box) {
        EXPECT_EQ(box->edtName->Text(), "家里");
        EXPECT_EQ(box->edtAddress->Text(), "me@home.cn");
        EXPECT_EQ(box->edtPop3Server->Text(), "pop.home.cn");
        EXPECT_EQ(box->edtPassword->Text(), "pw1");
        EXPECT_TRUE(box->ChkSaveServer->Checked());
        TypeInto(box->edtName, "老家");
        TypeInto(box->edtPop3Server, "pop.typed.cn");
        Click(box->KvSpeedButton3);
        EXPECT_EQ(box->edtPop3Server->Text(), "pop.home.cn") << "the server edit is reset to the record's";
        Click(box->KvSpeedButton1);
    });
    script.On<TFrmAdvanceMailCfg>([](TFrmAdvanceMailCfg* a) {
        EXPECT_TRUE(a->ChkPop3SSL->Checked());
        EXPECT_EQ(a->EdtPop3Port->Text(), "995");
        // Cancelling the advanced dialog leaves the record's port and SSL as they were.
        Click(a->KvSpeedButton3);
    });
    script.Run([this] { settings->EditMailAccount(0); });
    const TKvMailConfig* a = settings->GetMailConfig(0);
    ASSERT_EQ(a->OtherPop3Count(), 1);
    EXPECT_EQ(a->GetOtherPop3(0).Name, "工作");
}

TEST_F(MailConfigDialog, AMailboxNeedsANameAnAddressAndAPassword)
{
    struct Row {
        const char* name;
        QString boxName, address, password;
        QString message;
        std::function<TWinControl*(TFrmAddPop3Server*)> field;
    };
    const std::vector<Row> rows = {
        {"no name", "  ", "me@a.cn", "pw", "请指定一个有效的用户名", [](TFrmAddPop3Server* b) { return b->edtName; }},
        {"no address", "n", "", "pw", "请指定一个有效的邮箱账户", [](TFrmAddPop3Server* b) { return b->edtAddress; }},
        {"bad address", "n", "me at a", "pw", "请指定一个有效的邮箱账户",
         [](TFrmAddPop3Server* b) { return b->edtAddress; }},
        {"no password", "n", "me@a.cn", "", "请指定一个有效的密码",
         [](TFrmAddPop3Server* b) { return b->edtPassword; }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row uses a fresh mailbox dialog with no owner, so no earlier row's input carries
        // over.
        std::unique_ptr<TFrmAddPop3Server> box(Create<TFrmAddPop3Server>(nullptr));
        kvtest::ModalScript rowScript;
        rowScript.On<TFrmAddPop3Server>([&row](TFrmAddPop3Server* b) {
            TypeInto(b->edtName, row.boxName);
            TypeInto(b->edtAddress, row.address);
            TypeInto(b->edtPassword, row.password);
            Click(b->KvSpeedButton1);
            EXPECT_EQ(b->ModalResult(), mrNone);
            EXPECT_TRUE(kvtest::WaitFor([&] { return HasFocus(row.field(b)); }));
            Click(b->KvSpeedButton2);
        });
        PressOk(rowScript);
        EXPECT_EQ(ShowModally(rowScript, box.get()), mrCancel);
        EXPECT_EQ(rowScript.boxTexts, std::vector<QString>{row.message});
        EXPECT_EQ(rowScript.boxCaptions, std::vector<QString>{"错误"});
        // A refused OK leaves Pop3Data empty.
        EXPECT_EQ(box->Pop3Data.Name, "");
    }
}

TEST_F(MailConfigDialog, RendersWithTheSelectedSectionDrawnFromTheMenuCuts)
{
    S* d = NewDialog();
    // The account and the title line are set directly, without going through settings, so the
    // picture has fixed content.
    d->MailConfig = settings->GetMailConfig(0);
    d->LbUserName->SetCaption("张三");
    script.On<S>([](S* d) {
        ClickRow(d->ListConfig, 4);
        ClickRow(d->KvExpandListBox1, 1);
        // The mouse rests on a button and events are pumped, so hover drawing has settled before
        // the shot.
        kvtest::MouseMove(d->KvSpeedButton2, TPoint(1, 1));
        kvtest::Pump(20);
        kvtest::RenderToPng(d, "mail-config-dialog");
        for (int s : {0, 1, 2, 3}) {
            ClickRow(d->ListConfig, s);
            kvtest::RenderToPng(d, QString("mail-config-dialog-%1").arg(s));
        }
        ClickRow(d->ListConfig, 4);
        kvtest::Pump(20);
        // Only the section list is grabbed; the coordinates below are relative to it.
        const QImage shot = d->ListConfig->grab().toImage();
        // The band of the selected row from the three cuts of "Menu", each stretched to the row's height; the
        // picture and the caption lie between x = 10 and the text's end, so the edges are compared (the list's
        // frame covers x = 0).
        const TKvControlSkinManager* menu = SkinManagers->FindSkinManager("Menu");
        ASSERT_NE(menu, nullptr);
        const TRect row = d->ListConfig->RowRects()[4];
        const int w = row.Width(), h = row.Height();
        TBitmap expected(w, h);
        // The left and right cuts are drawn 6 px wide and the middle cut is stretched across w −
        // 12. The source rectangles are the skin's coordinates, used as they stand.
        menu->DrawPart(expected.Canvas(), Rect(0, 18, 6, 38), Rect(0, 0, 6, h));
        menu->DrawPart(expected.Canvas(), Rect(3, 18, 5, 38), Rect(6, 0, w - 6, h));
        menu->DrawPart(expected.Canvas(), Rect(44, 18, 50, 38), Rect(w - 6, 0, w, h));
        // Converts a row-relative point to list coordinates and returns the shot's pixel there as
        // a TColor.
        auto at = [&](int x, int y) { return ColorFromRgb(shot.pixel(row.Left + x, row.Top + y)); };
        int compared = 0;
        for (int y = 0; y < h; ++y)
            for (int x : {1, 2, 3, 4, 5, 6, 7, 8, w - 6, w - 5, w - 4, w - 3, w - 2, w - 1}) {
                // The four corner pixels are skipped here and checked on their own after the loop.
                const bool softened = (x == 1 || x == w - 2) && (y == 1 || y == h - 2);
                if (softened)
                    continue;
                EXPECT_EQ(at(x, y), expected.Pixel(x, y)) << x << "," << y;
                ++compared;
            }
        // At the item height of 32 checked at creation, that is 14 columns × 32 rows − 4 corners =
        // 444 comparisons.
        EXPECT_GT(compared, 400);
        // The corners softened: each corner pixel copied one step inwards.
        EXPECT_EQ(at(1, 1), expected.Pixel(0, 0));
        EXPECT_EQ(at(w - 2, 1), expected.Pixel(w - 1, 0));
        EXPECT_EQ(at(1, h - 2), expected.Pixel(0, h - 1));
        EXPECT_EQ(at(w - 2, h - 2), expected.Pixel(w - 1, h - 1));
        // The section's picture (image 4 of the shared list) at x = 10, centred; white caption text after it.
        const QImage picture = KvDModule->ImageList1->Image(4);
        int opaque = 0;
        // Only fully opaque pixels are compared. The offset of 4 is the 24-px picture centred in a
        // 32-px row: (32 − 24) / 2 = 4.
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 24; ++x)
                if (qAlpha(picture.pixel(x, y)) == 255) {
                    EXPECT_EQ(at(10 + x, 4 + y), ColorFromRgb(picture.pixel(x, y))) << x << "," << y;
                    ++opaque;
                }
        EXPECT_GT(opaque, 50);
        bool white = false;
        // Looks for any near-white pixel, with all channels above 230, to the right of the
        // picture.
        for (int x = 39; x < 100 && !white; ++x)
            for (int y = 8; y < 24 && !white; ++y) {
                const TColor c = at(x, y);
                white = GetRValue(c) > 230 && GetGValue(c) > 230 && GetBValue(c) > 230;
            }
        EXPECT_TRUE(white);
        // "接收设置" shows the mail page's "收取" picture, not the shared list's delete cross at its index.
        const TRect receiveRow = d->ListConfig->RowRects()[3];
        const QImage receive = KvMailPictures::IconRes("MailInfo/GetMail.Png").Graphic()->ToImage();
        ASSERT_FALSE(receive.isNull());
        // Centres the picture vertically using the shared image list's height. For example, a
        // 32-px row with 24-px images gives 4.
        const int top = (receiveRow.Height() - KvDModule->ImageList1->Height()) / 2;
        int drawn = 0;
        for (int y = 0; y < receive.height(); ++y)
            for (int x = 0; x < receive.width(); ++x)
                if (qAlpha(receive.pixel(x, y)) == 255 && receiveRow.Top + top + y < receiveRow.Bottom) {
                    EXPECT_EQ(ColorFromRgb(shot.pixel(receiveRow.Left + 10 + x, receiveRow.Top + top + y)),
                              ColorFromRgb(receive.pixel(x, y)))
                        << x << "," << y;
                    ++drawn;
                }
        EXPECT_GT(drawn, 50);
        // Image 3 of the shared list is the one at the receiving row's own index.
        const QImage cross = KvDModule->ImageList1->Image(3);
        int same = 0, opaqueCross = 0;
        for (int y = 0; y < cross.height(); ++y)
            for (int x = 0; x < cross.width(); ++x)
                if (qAlpha(cross.pixel(x, y)) == 255) {
                    ++opaqueCross;
                    same += shot.pixel(receiveRow.Left + 10 + x, receiveRow.Top + top + y) == cross.pixel(x, y);
                }
        // If fewer than half of the cross's opaque pixels match the shot, the cross was not drawn.
        EXPECT_LT(same, opaqueCross / 2) << "the cross is not drawn";
        kvtest::RenderToPng(d->ListConfig, "mail-config-sections");
        Click(d->KvSpeedButton2);
    });
    ShowModally(script, d);
}

} // namespace
