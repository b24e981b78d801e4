// The compose window on real widgets (offscreen) with the real HTML editor, one window for every case: the recipient
// check, the send through aiosmtpd with the progress dialog, the same bytes received from Dovecot, drafts and the
// font boxes.
#include "KvWriteMailTest.h"

#include "Dialogs.h"
#include "Exception.h"
#include "Forms.h"
#include "KvComboTest.h"
#include "KvDovecotServer.h"
#include "KvEditorPageTest.h"
#include "KvEdits.h"
#include "KvFrmGetMails.h"
#include "KvFrmInsertTable.h"
#include "KvFrmWriteMail.h"
#include "KvHtmlDialogs.h"
#include "KvHtmlEditor.h"
#include "KvConfig.h"
#include "KvLabel.h"
#include "KvListView.h"
#include "KvMailStore.h"
#include "KvMsgDlgs.h"
#include "KvSkinCombobox.h"
#include "KvSmtpScript.h"
#include "KvSmtpSend.h"
#include "KvSpeedButton.h"
#include "KvSplitter.h"
#include "KvTestServers.h"
#include "KvToolBar.h"
#include "Menus.h"
#include "SynBigTable.h"

#include <QInputMethodEvent>
#include <QScopeGuard>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

void WritePicture(const std::string& path, QRgb colour)
{
    QImage image(40, 40, QImage::Format_RGB32);
    image.fill(colour);
    image.save(QString::fromStdString(path), "PNG");
}

using kvtest::ModalDriver;
using kvtest::PeerConnection;
using kvtest::ScriptedPeer;
using kvtest::SmtpScript;

class WriteMail : public kvtest::WriteMailWindow {};

// ---- the recipient check

struct RecipientRow {
    const char* name;
    const char* to;
    const char* cc;
    const char* message;  // the notice; empty when the check passes
};

class WriteMailRecipients : public WriteMail, public ::testing::WithParamInterface<RecipientRow> {};

TEST_P(WriteMailRecipients, EachFieldMustBeOneWholeAddress)
{
    const RecipientRow& r = GetParam();
    window->EdtSEndTo->SetText(QString::fromUtf8(r.to));
    window->EdtCs->SetText(QString::fromUtf8(r.cc));
    const bool passed = window->CheckRecipients();
    EXPECT_EQ(passed, *r.message == 0);
    if (*r.message) {
        ASSERT_TRUE(kvtest::WaitFor([&] { return !boxes.Texts.empty(); }));
        EXPECT_EQ(boxes.Texts[0], QString::fromUtf8(r.message));
        EXPECT_EQ(boxes.Captions[0], "消息");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Fields, WriteMailRecipients,
    ::testing::Values(RecipientRow{"Bad", "bad", "", "发送地址中有无效的邮箱地址:\"bad\""},
                      RecipientRow{"Empty", "", "", "未指定任何有效的Email发送地址"},
                      RecipientRow{"BadCc", "a@x.com", "x", "抄送地址中有无效的邮箱地址:\"x\""},
                      RecipientRow{"DisplayName", "Name <a@x.com>", "", "发送地址中有无效的邮箱地址:\"Name <a@x.com>\""},
                      RecipientRow{"TwoAndOne", "a@x.com;b@y.com", "c@z.com", ""},
                      RecipientRow{"AfterAnEmptyField", "a@x.com;;bad", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WriteMail, TheWindowAsDrawn)
{
    window->AddAttachFile(QString::fromStdString(kvtest::ProgramDir()) + "/IconRes/MailInfo/Attach.png");
    kvtest::Pump(100);
    kvtest::RenderToPng(window, "FrmWriteMail");
    EXPECT_EQ(window->Caption(), "撰写邮件");
    EXPECT_EQ(window->KvToolBar1->Buttons().Count(), 4);
    EXPECT_EQ(window->KvToolBar2->Buttons().Count(), 26);
    EXPECT_TRUE(window->ListViewAttach->Visible());
}

TEST_F(WriteMail, TheSizeBoxShowsTwelvePointForHtmlSizeThree)
{
    window->KvHtmlEditor1->WriteHtml("<html><head></head><body><p><font size=\"3\">x</font></p></body></html>");
    window->KvHtmlEditor1->GetEmbeddedWB()->SelectRange(0, 1);
    window->UpdateEditorState(window);
    EXPECT_EQ(window->CmbFontSize->Text(), "12pt");
}

// ---- the send and the receive

class WriteMailEndToEnd : public WriteMail, public ::testing::WithParamInterface<bool> {};

TEST_P(WriteMailEndToEnd, OneMessageGoesOutAndComesBackWhole)
{
    const bool ssl = GetParam();
    kvtest::SmtpServerOptions options;
    options.users["bob@example.com"] = "S3cret-pw";
    options.authRequired = true;
    options.implicitTls = ssl;
    kvtest::SmtpTestServer smtp(options);
    PointAt(smtp.Port(), ssl);

    const std::string picture = files->File("red.png");
    WritePicture(picture, qRgb(255, 0, 0));
    const std::string attachment = files->File("报价单.txt");
    kvtest::WriteFile(attachment, "第一行\r\nsecond line\r\n");
    TOpenDialog::Answer = [&](TOpenDialog& dialog) {
        dialog.FileName = QString::fromStdString(attachment);
        return true;
    };

    window->EdtSEndTo->SetText("a@x.com;b@y.com");
    window->EdtCs->SetText("c@z.com");
    window->activateWindow();
    (void)QTest::qWaitForWindowActive(window, kvtest::WaitLimitMs());
    window->EdtSubject->SetFocus();
    QWidget* subjectInput = window->EdtSubject->focusProxy() ? window->EdtSubject->focusProxy() : window->EdtSubject;
    QInputMethodEvent subject;
    subject.setCommitString(QString::fromUtf8("报价"));
    QCoreApplication::sendEvent(subjectInput, &subject);
    ASSERT_EQ(window->EdtSubject->Text(), QString::fromUtf8("报价"));
    TypeIntoEditor(QString::fromUtf8("您好，这是报价。"));
    {
        ModalDriver<TFrmHtmlPicture> pick([&](TFrmHtmlPicture* dialog) {
            dialog->EdtSource->SetText(QString::fromStdString(picture));
            kvtest::MouseClick(dialog->BtnOk, kvtest::CentreOf(dialog->BtnOk));
        });
        ChooseMenu("插入", "普通图片");
        EXPECT_TRUE(pick.Acted());
    }
    // The tool bar's "附件" does what the menu's "添加附件" does.
    kvtest::ClickToolButton(window->KvToolBar1, 3);
    ASSERT_EQ(window->AttachmentPaths().size(), 1u);
    ClickSend();
    ASSERT_TRUE(SendEnded()) << smtp.Log() << " enabled " << window->Enabled() << " running "
                             << window->ThreadRunning() << " dialog " << (window->ProgressDialog() != nullptr)
                             << " boxes " << boxes.Texts.size() << " "
                             << (boxes.Texts.empty() ? std::string() : boxes.Texts.back().toStdString());
    EXPECT_TRUE(window->Enabled());
    EXPECT_TRUE(boxes.Texts.empty()) << boxes.Texts[0].toStdString();

    const auto mails = smtp.Mails();
    ASSERT_EQ(mails.size(), 1u) << smtp.Log();
    EXPECT_EQ(mails[0].envelope, "MAIL FROM:<bob@example.com>\nMAIL OPTION: SIZE=" +
                                     std::to_string(window->MessageSize()) +
                                     "\nRCPT TO:<a@x.com>\nRCPT TO:<b@y.com>\nRCPT TO:<c@z.com>\nAUTH: bob@example.com\n");
    EXPECT_EQ(static_cast<std::int64_t>(mails[0].data.size()), window->MessageSize() + 2);

    // Those bytes, delivered to Dovecot, come back through the receive dialog.
    kvtest::DovecotTestServer dovecot;
    dovecot.AddUser("bob@example.com", "S3cret-pw");
    dovecot.AddMessage("bob@example.com", mails[0].data);
    account->Config->SetPop3Port(ssl ? dovecot.TlsPort() : dovecot.Port());
    account->Config->SetPOP3SSL(ssl);
    kvtest::FakeMailPage page;
    page.ListedInbox = "bob@example.com";
    QPointer<TFrmGetMails> receive = Create<TFrmGetMails>(nullptr, false);
    receive->CurMailFrame = &page;
    const kvtest::TempDir mailFolder;
    receive->BeginReceive(*account->Config, mailFolder.Path());
    ASSERT_TRUE(kvtest::WaitFor([&] { return receive->KvSpeedButton1->Caption() == "完成"; })) << dovecot.Log();
    ASSERT_EQ(page.Mails.size(), 1u);
    const TKvMimeObj& mail = *page.Mails[0];
    EXPECT_EQ(kvtest::ReadFile(mail.MailInfo.MailFile), mails[0].data);
    EXPECT_EQ(mail.MailInfo.Subject, "报价");
    EXPECT_FALSE(receive->Store()->FindInboxRecord(mail.MailInfo.MailFile).empty());
    EXPECT_EQ(receive->Store()->Uidl().Count(), 1);
    ASSERT_EQ(mail.Attachments.size(), 1u);
    const std::string unpacked = QString::fromStdString(mail.Attachments[0]).section('=', 2).toStdString();
    EXPECT_EQ(kvtest::ReadFile(unpacked), kvtest::ReadFile(attachment));

    // A mail view shows the text and the picture.
    auto form = kvtest::MakeForm(Bounds(40, 40, 420, 300));
    auto* view = new TKvWebBrowser(form.get());
    view->SetParent(form.get());
    view->SetBounds(0, 0, 400, 280);
    view->Browser()->SetViewFolder(QString::fromStdString(InternetCacheFolder()));
    form->Show();
    (void)QTest::qWaitForWindowExposed(form.get(), kvtest::WaitLimitMs());
    view->Navigate(QString::fromStdString(mail.HtmlFile));
    ASSERT_TRUE(kvtest::WaitFor([&] { return view->Browser()->ReadyState() == READYSTATE_COMPLETE; }));
    EXPECT_TRUE(kvtest::WaitFor([&] {
        return view->Browser()->Document()->BodyText().contains(QString::fromUtf8("您好，这是报价。"));
    }));
    const auto hasRed = [&] {
        const QImage shot = view->Browser()->View()->grab().toImage();
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                if (shot.pixel(x, y) == qRgb(255, 0, 0)) return true;
        return false;
    };
    EXPECT_TRUE(kvtest::WaitFor(hasRed));
    kvtest::RenderToPng(form.get(), ssl ? "FrmWriteMail_received_tls" : "FrmWriteMail_received");
    delete receive.data();
}

INSTANTIATE_TEST_SUITE_P(Ssl, WriteMailEndToEnd, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? std::string("Tls") : std::string("Plain"); });

TEST_F(WriteMail, AnUntrustedCertificateSendsNothing)
{
    kvtest::SmtpServerOptions options;
    options.implicitTls = true;
    options.untrustedCertificate = true;
    kvtest::SmtpTestServer smtp(options);
    PointAt(smtp.Port(), true);
    window->EdtSEndTo->SetText("a@x.com");
    window->EdtSubject->SetText("x");
    TypeIntoEditor("text");
    ClickSend();
    ASSERT_TRUE(SendEnded());
    EXPECT_TRUE(window->ProgressDialog()->KvLabel3->Caption().startsWith("错误信息："));
    EXPECT_TRUE(smtp.Mails().empty());
    EXPECT_FALSE(window->LogedIn());
}

// ---- drafts

TEST_F(WriteMail, HtmlAndTextDraftsSavedOverOldOnesLoadBackNew)
{
    const std::string draft = files->File("mail.mbk");
    TOpenDialog::Answer = [&](TOpenDialog& dialog) {
        dialog.FileName = QString::fromStdString(draft);
        return true;
    };
    boxes.SetAnswer(mrYes);
    window->EdtSEndTo->SetText("old@x.com");
    window->SaveDraft();
    window->EdtSEndTo->SetText("new@x.com");
    window->EdtSubject->SetText(QString::fromUtf8("新的"));
    window->KvHtmlEditor1->WriteHtml(QString::fromUtf8("<html><head></head><body><p>新正文</p></body></html>"));
    window->SaveDraft();
    EXPECT_EQ(boxes.Texts.back(), "文件已经存在，确实覆盖吗？");

    window->EdtSEndTo->SetText(QString());
    window->EdtSubject->SetText(QString());
    window->KvHtmlEditor1->WriteHtml("<html><head></head><body></body></html>");
    window->LoadDraft();
    EXPECT_EQ(window->EdtSEndTo->Text(), "new@x.com");
    EXPECT_EQ(window->EdtSubject->Text(), QString::fromUtf8("新的"));
    EXPECT_TRUE(window->KvHtmlEditor1->GetHtml().contains(QString::fromUtf8("新正文")));

    window->SwitchToText();
    window->KvMemo1->Memo()->SetText(QString::fromUtf8("纯文本\n第二行"));
    window->SaveDraft();
    window->KvMemo1->Memo()->SetText(QString());
    window->LoadDraft();
    EXPECT_FALSE(window->HtmlShown());
    EXPECT_EQ(window->KvMemo1->Memo()->Text(), QString::fromUtf8("纯文本\r\n第二行"));
}

TEST_F(WriteMail, ADraftIsSavedForTheUserAloneWhateverTheUmask)
{
    kvtest::UmaskScope umask(022);
    const std::string draft = files->File("private.mbk");
    TOpenDialog::Answer = [&](TOpenDialog& dialog) {
        dialog.FileName = QString::fromStdString(draft);
        return true;
    };
    window->EdtSEndTo->SetText("a@x.com");
    window->SaveDraft();
    EXPECT_EQ(kvtest::PathsNotPrivate(draft), std::vector<std::string>{});
}

// A file that is no draft is told in the draft reader's own words, and the mail being written stays as it was.
TEST_F(WriteMail, AFileThatIsNoDraftIsToldAndTheMailBeingWrittenStaysAsItWas)
{
    kvtest::ExpectedExceptions shown;
    struct Row {
        const char* name;
        std::string bytes;
    } rows[] = {{"notes.txt", "To: someone@x.com\r\nnot a draft at all\r\n"}, {"empty.mbk", ""}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string file = files->File(row.name);
        kvtest::WriteFile(file, row.bytes);
        TOpenDialog::Answer = [&](TOpenDialog& dialog) {
            dialog.FileName = QString::fromStdString(file);
            return true;
        };
        if (!window->HtmlShown()) window->SwitchToHtml();
        window->EdtSEndTo->SetText("keep@x.com");
        window->EdtCs->SetText("copy@x.com");
        window->EdtSubject->SetText(QString::fromUtf8("保留的主题"));
        window->KvHtmlEditor1->WriteHtml(QString::fromUtf8("<html><head></head><body><p>正在写的正文</p></body></html>"));
        shown.messages.clear();
        ChooseMenu(QStringLiteral("邮件"), QStringLiteral("从草稿加载"));
        ASSERT_TRUE(kvtest::WaitFor([&] { return !shown.messages.empty(); }));
        EXPECT_EQ(shown.messages, std::vector<std::string>{"文件“" + file + "”不是有效的草稿文件，或者已经损坏。"});
        EXPECT_EQ(window->EdtSEndTo->Text(), "keep@x.com");
        EXPECT_EQ(window->EdtCs->Text(), "copy@x.com");
        EXPECT_EQ(window->EdtSubject->Text(), QString::fromUtf8("保留的主题"));
        EXPECT_TRUE(window->HtmlShown());
        EXPECT_TRUE(window->KvHtmlEditor1->GetHtml().contains(QString::fromUtf8("正在写的正文")));
        EXPECT_EQ(kvtest::ReadFile(file), row.bytes) << "the file is left as it was";
    }
}

// What reaches the application's default handler is told in the program's own box as every error is, titled "错误":
// a damaged settings file as the start-up tells it, and from "从草稿加载" a file that is no draft and a draft whose
// attachment count is no number, those two over the compose window whose command failed.
TEST_F(WriteMail, WhatReachesTheDefaultHandlerIsToldInABoxTitledError)
{
    kvtest::ExceptionBoxScope programBox(nullptr);
    UseMessageDialogForExceptions();
    const std::string settings = files->File("Config.Data"), noDraft = files->File("no-draft.txt"),
                      badCount = files->File("bad-count.mbk");
    kvtest::WriteFile(settings, "short");
    kvtest::WriteFile(noDraft, "To: someone@x.com\r\nnot a draft at all\r\n");
    {
        TSynBigTableString draft(badCount, 128);
        draft.Add("someone@example.com", "SendTo");
        draft.Add("x", "AttacheCount");
        draft.UpdateToFile(true);
    }
    const auto loadDraft = [](const std::string& file) {
        TOpenDialog::Answer = [file](TOpenDialog& dialog) {
            dialog.FileName = QString::fromStdString(file);
            return true;
        };
        ChooseMenu(QStringLiteral("邮件"), QStringLiteral("从草稿加载"));
    };
    struct Cause {
        const char* name;
        std::function<void()> bring;
        bool overTheWindow;
    };
    const Cause causes[] = {
        {"ADamagedSettingsFile", [&] { Application->ShowException(Exception(TKvProgConfig(settings).LoadError())); },
         false},
        {"AFileThatIsNoDraft", [&] { loadDraft(noDraft); }, true},
        {"ADraftWhoseCountIsNoNumber", [&] { loadDraft(badCount); }, true},
    };
    for (const Cause& c : causes) {
        SCOPED_TRACE(c.name);
        const std::size_t before = boxes.Captions.size();
        c.bring();
        ASSERT_TRUE(kvtest::WaitFor([&] { return boxes.Captions.size() > before; }));
        EXPECT_EQ(boxes.Captions.back(), "错误");
        EXPECT_FALSE(boxes.Texts.back().isEmpty());
        if (c.overTheWindow) {
            EXPECT_EQ(boxes.Owners.back(), window);
        }
    }
}

// ---- an editor whose page cannot be read

enum class EditorPage { NotReady, Gone };
enum class Keeping { Send, SaveDraft, SaveDraftOver };

struct UnreadablePageRow {
    const char* name;
    EditorPage page;
    Keeping action;
};

// A compose window of the case's own whose editor's page cannot be read: not there yet (a window just opened, its
// page still loading) or gone (its process ended); the window's account points at a scripted SMTP server.
class WriteMailPage : public WriteMail {
protected:
    void SetUp() override
    {
        WriteMail::SetUp();
        peer = std::make_unique<ScriptedPeer>([this](PeerConnection& c) { kvtest::ServeSmtp(c, script); });
        PointAt(peer->Port());
    }
    void TearDown() override
    {
        delete fresh.data();
        peer.reset();
        WriteMail::TearDown();
    }
    // The last box is the error box, telling that the page was not there yet or could not be read, and what it refused.
    void ExpectRefused(EditorPage page, const QString& refused)
    {
        ASSERT_FALSE(boxes.Captions.empty());
        EXPECT_EQ(boxes.Captions.back(), "错误");
        // The refusal; the editor tells of its page's end once besides.
        QString told;
        int pageTold = 0;
        for (const QString& text : boxes.Texts)
            (text.startsWith(QString::fromUtf8("编辑器的网页")) ? ++pageTold : (told = text, 0));
        EXPECT_LE(pageTold, 1);
        EXPECT_TRUE(told.startsWith(page == EditorPage::NotReady ? QString::fromUtf8("编辑器中的邮件正文尚未载入完成，")
                                                                : QString::fromUtf8("无法读取编辑器中的邮件正文")))
            << told.toStdString();
        EXPECT_TRUE(told.endsWith(refused)) << told.toStdString();
    }
    // A window whose page has not loaded (nothing ran the event loop since it was shown), or one whose page's process
    // ended after the user typed into it.
    TFrmWriteMail* WindowWithUnreadablePage(EditorPage page)
    {
        if (page == EditorPage::NotReady) {
            fresh = Create<TFrmWriteMail>(Application);
            fresh->Account = account->Config.get();
            fresh->KvSkinCombobox1->Items().Add(QStringLiteral("bob@example.com"));
            fresh->KvSkinCombobox1->SetItemIndex(0);
            fresh->Show();
            EXPECT_EQ(fresh->KvHtmlEditor1->Browser()->Document(), nullptr);
            return fresh;
        }
        fresh = OpenWindow();
        fresh->activateWindow();
        (void)QTest::qWaitForWindowActive(fresh, kvtest::WaitLimitMs());
        TKVEmWeb* browser = fresh->KvHtmlEditor1->GetEmbeddedWB();
        browser->View()->setFocus();
        kvtest::CommitText(browser->View()->focusProxy(), QStringLiteral("lost with the page"));
        EXPECT_TRUE(kvtest::WaitFor([browser] { return browser->GetBodyText().contains("lost with the page"); }));
        if (!kvtest::EndPageProcess(browser, window->KvHtmlEditor1->GetEmbeddedWB())) return nullptr;
        return fresh;
    }
    // The send of Mail ends (its progress says 完成), and the peer has heard all of it.
    void WaitForTheSend(TFrmWriteMail* mail)
    {
        ASSERT_TRUE(kvtest::WaitFor([mail] {
            return !mail->ThreadRunning() && mail->ProgressDialog() &&
                   mail->ProgressDialog()->KvSpeedButton1->Caption() == "完成";
        }));
        if (kv::TKvSmtpSend* client = mail->SmtpClient()) client->Sock().CloseSocket();
        peer->WaitScripts();
    }

    QPointer<TFrmWriteMail> fresh;
    SmtpScript script;
    std::unique_ptr<ScriptedPeer> peer;
};

// The editor's page not there yet or gone: a send or a draft save is refused in the error box, nothing goes out or is
// written, and what the user typed stays.
class WriteMailUnreadablePage : public WriteMailPage, public ::testing::WithParamInterface<UnreadablePageRow> {};

TEST_P(WriteMailUnreadablePage, IsRefusedInTheErrorBoxAndNothingGoesOutOrIsWritten)
{
    const UnreadablePageRow& row = GetParam();
    const std::string draft = files->File(std::string(row.name) + ".mbk");
    const std::string oldDraft = "an old draft's bytes";
    if (row.action == Keeping::SaveDraftOver) kvtest::WriteFile(draft, oldDraft);
    TOpenDialog::Answer = [&](TOpenDialog& dialog) {
        dialog.FileName = QString::fromStdString(draft);
        return true;
    };
    // The empty mail and the overwrite are wanted.
    boxes.SetAnswer(mrYes);

    TFrmWriteMail* mail = WindowWithUnreadablePage(row.page);
    ASSERT_NE(mail, nullptr);
    mail->EdtSEndTo->SetText("a@x.com");
    mail->EdtCs->SetText("c@x.com");
    mail->EdtSubject->SetText(QString::fromUtf8("报价"));
    if (row.action == Keeping::Send)
        kvtest::ClickToolButton(mail->KvToolBar1, 0);
    else
        mail->SaveDraft();  // as the menu's "保存为草稿" does, before anything lets a page load
    ASSERT_TRUE(kvtest::PassPostedEvents());

    ExpectRefused(row.page, row.action == Keeping::Send ? QString::fromUtf8("邮件未发送。")
                                                        : QString::fromUtf8("草稿未保存。"));
    EXPECT_EQ(mail->ProgressDialog(), nullptr);
    EXPECT_FALSE(mail->ThreadRunning());
    EXPECT_EQ(peer->Connections(), 0) << "a mail went out";
    if (row.action == Keeping::SaveDraftOver)
        EXPECT_EQ(kvtest::ReadFile(draft), oldDraft) << "the old draft was replaced";
    else
        EXPECT_FALSE(fs::exists(draft)) << "a draft was written";
    EXPECT_FALSE(fs::exists(draft + ".new"));
    EXPECT_EQ(mail->EdtSEndTo->Text(), "a@x.com");
    EXPECT_EQ(mail->EdtCs->Text(), "c@x.com");
    EXPECT_EQ(mail->EdtSubject->Text(), QString::fromUtf8("报价"));
    EXPECT_TRUE(mail->HtmlShown());
}

INSTANTIATE_TEST_SUITE_P(
    Pages, WriteMailUnreadablePage,
    ::testing::Values(UnreadablePageRow{"SendNotReady", EditorPage::NotReady, Keeping::Send},
                      UnreadablePageRow{"SendGone", EditorPage::Gone, Keeping::Send},
                      UnreadablePageRow{"SaveNotReady", EditorPage::NotReady, Keeping::SaveDraft},
                      UnreadablePageRow{"SaveGone", EditorPage::Gone, Keeping::SaveDraft},
                      UnreadablePageRow{"SaveOverGone", EditorPage::Gone, Keeping::SaveDraftOver}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- what was typed before the editor's page was ready

struct TypedAheadRow {
    const char* name;
    Keeping action;
};

// An addressed compose window whose editor's page has completed and is not set up yet: what is typed into the body
// then waits for the page. A send or a draft save in that gap is refused in the error box, and nothing goes out or is
// written; once the page is set up, the text is in the body and the same command carries it.
class WriteMailTypedAhead : public WriteMailPage, public ::testing::WithParamInterface<TypedAheadRow> {
protected:
    // The window, with what inGap does as its editor hears that the page completed: before the page is asked
    // whether it answers.
    TFrmWriteMail* WindowWithAGap(std::function<void(TFrmWriteMail*)> inGap)
    {
        fresh = Create<TFrmWriteMail>(Application);
        fresh->Account = account->Config.get();
        fresh->KvSkinCombobox1->Items().Add(QStringLiteral("bob@example.com"));
        fresh->KvSkinCombobox1->SetItemIndex(0);
        fresh->EdtSEndTo->SetText("a@x.com");
        fresh->EdtSubject->SetText(QStringLiteral("typed ahead"));
        auto completed = std::make_shared<bool>(false);
        fresh->KvHtmlEditor1->OnNewDocumentComplete = [mail = fresh.data(), inGap, completed](TObject*,
                                                                                                const QString&) {
            if (*completed) return;
            *completed = true;
            inGap(mail);
        };
        fresh->Show();
        EXPECT_TRUE(kvtest::WaitFor([completed] { return *completed; }));
        return fresh;
    }
    // The row's command, as the "发送" button or the menu's "保存为草稿" gives it; its boxes are answered before it
    // returns. In the gap nothing may let the page answer first: the mouse's moves to the button let events run.
    static void Act(TFrmWriteMail* mail, Keeping action, bool inTheGap)
    {
        if (action == Keeping::SaveDraft)
            mail->SaveDraft();
        else if (inTheGap)
            mail->KvToolBar1Buttons0Click(mail->KvToolBar1);
        else
            kvtest::ClickToolButton(mail->KvToolBar1, 0);
    }
};

TEST_P(WriteMailTypedAhead, IsRefusedInTheGapAndCarriesTheTextOnceItIsIn)
{
    const TypedAheadRow& row = GetParam();
    const std::string draft = files->File(std::string(row.name) + ".mbk");
    TOpenDialog::Answer = [&](TOpenDialog& dialog) {
        dialog.FileName = QString::fromStdString(draft);
        return true;
    };
    // An empty mail would go.
    boxes.SetAnswer(mrYes);
    bool heldInTheGap = false;
    TFrmWriteMail* mail = WindowWithAGap([&](TFrmWriteMail* gap) {
        TKVEmWeb* browser = gap->KvHtmlEditor1->GetEmbeddedWB();
        EXPECT_FALSE(browser->IsLoaded()) << "not set up yet";
        QTest::keyClicks(browser->View()->focusProxy(), "words typed ahead");
        heldInTheGap = browser->HoldsTypedText();
        Act(gap, row.action, true);
    });
    ASSERT_NE(mail, nullptr);
    TKVEmWeb* browser = mail->KvHtmlEditor1->GetEmbeddedWB();
    EXPECT_TRUE(heldInTheGap);
    ASSERT_TRUE(kvtest::PassPostedEvents());
    const QString refused = row.action == Keeping::Send ? QString::fromUtf8("邮件未发送。") : QString::fromUtf8("草稿未保存。");
    EXPECT_EQ(boxes.Texts, std::vector<QString>{QString::fromUtf8("刚才输入的邮件正文还没有放入编辑器，") + refused +
                                                QString::fromUtf8("请稍候再试。")});
    EXPECT_EQ(boxes.Captions, std::vector<QString>{QString::fromUtf8("错误")});
    EXPECT_EQ(mail->ProgressDialog(), nullptr);
    EXPECT_EQ(peer->Connections(), 0) << "a mail went out";
    EXPECT_FALSE(fs::exists(draft)) << "a draft was written";

    ASSERT_TRUE(kvtest::WaitFor([browser] { return browser->IsLoaded() && !browser->HoldsTypedText(); }));
    EXPECT_TRUE(browser->GetBodyText().contains("words typed ahead")) << browser->GetBodyText().toStdString();
    Act(mail, row.action, false);
    ASSERT_TRUE(kvtest::PassPostedEvents());
    EXPECT_EQ(boxes.Texts.size(), 1u) << boxes.Texts.back().toStdString();
    if (row.action == Keeping::Send) {
        ASSERT_NO_FATAL_FAILURE(WaitForTheSend(mail));
        ASSERT_EQ(peer->Connections(), 1);
        EXPECT_NE(peer->Received(0).find("words typed ahead"), std::string::npos) << peer->Received(0);
    } else {
        TSynBigTableString table(draft, 128);
        std::string source;
        ASSERT_TRUE(table.Get("Source", source));
        EXPECT_NE(source.find("words typed ahead"), std::string::npos) << source;
    }
    kvtest::RenderToPng(mail, QStringLiteral("write-mail-typed-ahead-") + QString::fromLatin1(row.name));
}

INSTANTIATE_TEST_SUITE_P(Pages, WriteMailTypedAhead,
                         ::testing::Values(TypedAheadRow{"Send", Keeping::Send},
                                           TypedAheadRow{"SaveDraft", Keeping::SaveDraft}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- what the editor's page cannot give or take stays out of the mail

enum class Command { TextMail, HtmlMail, Table, SaveBody, HtmlDraft };

struct KeptRow {
    const char* name;
    EditorPage page;
    Command command;
    const char* refused;  // how the error box's text ends
};

// A draft file as the window writes one, addressed to draft@x.com.
void WriteDraft(const std::string& path, const char* format, const QString& source)
{
    TSynBigTableString table(path, 128);
    ASSERT_TRUE(table.IsOpen());
    const auto put = [&table](const char* key, const QString& value) { table.Add(value.toStdString(), key); };
    put("SendTo", "draft@x.com");
    put("CsTo", "");
    put("Subject", QString::fromUtf8("草稿"));
    put("EmailFormat", QString::fromLatin1(format));
    put("Source", source);
    put("AttacheCount", "0");
    table.UpdateToFile(true);
}

// A command that reads the editor's page or writes into it, given while the page is not there yet or gone: the error
// box says so, and the window stays as it was (its form, the memo, the fields, the page, no file written). A later
// 发送 sends nothing the page could not give: it refuses while the editor shows, and sends the memo's text while the
// memo does. A text draft opened meanwhile needs no page.
class WriteMailUnreadablePageKeeps : public WriteMailPage, public ::testing::WithParamInterface<KeptRow> {};

TEST_P(WriteMailUnreadablePageKeeps, TheMailAsItWasAndALaterSendSendsNoneOfThePage)
{
    const KeptRow& row = GetParam();
    const std::string textDraft = files->File(std::string(row.name) + "-text.mbk");
    const std::string htmlDraft = files->File(std::string(row.name) + "-html.mbk");
    const std::string bodyFile = files->File(std::string(row.name) + ".txt");
    WriteDraft(textDraft, "TextFormat", "written in the memo");
    WriteDraft(htmlDraft, "HtmlFormat", QString::fromUtf8("<html><head></head><body><p>草稿正文</p></body></html>"));
    std::string answer = row.command == Command::SaveBody ? bodyFile : row.command == Command::HtmlDraft ? htmlDraft
                                                                                                         : textDraft;
    TOpenDialog::Answer = [&](TOpenDialog& dialog) {
        dialog.FileName = QString::fromStdString(answer);
        return true;
    };
    // An empty mail is not wanted.
    boxes.SetAnswer(mrNo);
    // The table dialog, were it to show: its OK.
    ModalDriver<TFrmTableProp> table(
        [](TFrmTableProp* dialog) { kvtest::MouseClick(dialog->BtnOk, kvtest::CentreOf(dialog->BtnOk)); });

    TFrmWriteMail* mail = WindowWithUnreadablePage(row.page);
    ASSERT_NE(mail, nullptr);
    if (row.command == Command::HtmlMail) {
        ChooseMenuOf(mail, QStringLiteral("邮件"), QStringLiteral("从草稿加载"));
        ASSERT_FALSE(mail->HtmlShown()) << "a text draft needs no page";
        ASSERT_EQ(mail->KvMemo1->Memo()->Text(), "written in the memo");
    } else {
        mail->EdtSEndTo->SetText("a@x.com");
        mail->EdtCs->SetText("c@x.com");
        mail->EdtSubject->SetText(QString::fromUtf8("报价"));
        // What the memo held when the mail was last plain text.
        mail->KvMemo1->Memo()->SetText("older text");
    }
    // Nothing told yet but, of a page gone, the editor's word on it.
    for (const QString& text : boxes.Texts)
        ASSERT_TRUE(text.startsWith(QString::fromUtf8("编辑器的网页已意外关闭"))) << text.toStdString();
    const bool html = mail->HtmlShown();
    const QString memo = mail->KvMemo1->Memo()->Text(), to = mail->EdtSEndTo->Text(), cc = mail->EdtCs->Text(),
                  subject = mail->EdtSubject->Text();

    switch (row.command) {
    case Command::TextMail: ChooseMenuOf(mail, QStringLiteral("格式"), QStringLiteral("纯文本邮件")); break;
    case Command::HtmlMail: ChooseMenuOf(mail, QStringLiteral("格式"), QStringLiteral("HTML邮件")); break;
    case Command::Table: kvtest::ClickToolButton(mail->KvToolBar2, 25); break;
    case Command::SaveBody: ChooseMenuOf(mail, QStringLiteral("邮件"), QStringLiteral("保存邮件正文为")); break;
    case Command::HtmlDraft: ChooseMenuOf(mail, QStringLiteral("邮件"), QStringLiteral("从草稿加载")); break;
    }
    ASSERT_TRUE(kvtest::PassPostedEvents());
    if (row.command == Command::TextMail)
        kvtest::RenderToPng(mail, QStringLiteral("FrmWriteMail-plain-text-refused-") + row.name);

    ExpectRefused(row.page, QString::fromUtf8(row.refused));
    EXPECT_EQ(mail->HtmlShown(), html);
    EXPECT_EQ(mail->KvMemo1->Visible(), !html);
    EXPECT_EQ(mail->KvMemo1->Memo()->Text(), memo);
    EXPECT_EQ(mail->EdtSEndTo->Text(), to);
    EXPECT_EQ(mail->EdtCs->Text(), cc);
    EXPECT_EQ(mail->EdtSubject->Text(), subject);
    EXPECT_FALSE(mail->KvHtmlEditor1->GetHtml().contains(QStringLiteral("<table"), Qt::CaseInsensitive));
    EXPECT_FALSE(fs::exists(bodyFile)) << "the body was saved";

    // The later send.
    const std::size_t toldBefore = boxes.Texts.size();
    kvtest::ClickToolButton(mail->KvToolBar1, 0);
    if (html) {
        ASSERT_TRUE(kvtest::PassPostedEvents());
        EXPECT_EQ(mail->ProgressDialog(), nullptr);
        EXPECT_EQ(peer->Connections(), 0) << "a mail went out";
        EXPECT_GT(boxes.Texts.size(), toldBefore) << "the send said nothing";
        return;
    }
    ASSERT_NO_FATAL_FAILURE(WaitForTheSend(mail));
    ASSERT_EQ(peer->Connections(), 1);
    // The memo's text alone, as its one part.
    const std::string memoPart = QByteArray("written in the memo\r\n").toBase64().toStdString();
    EXPECT_NE(peer->Received(0).find("\r\n" + memoPart + "\r\n"), std::string::npos) << peer->Received(0);
    EXPECT_EQ(peer->Received(0).find("text/html"), std::string::npos) << peer->Received(0);
}

INSTANTIATE_TEST_SUITE_P(
    Pages, WriteMailUnreadablePageKeeps,
    ::testing::Values(KeptRow{"TextMailNotReady", EditorPage::NotReady, Command::TextMail, "未切换为纯文本邮件。"},
                      KeptRow{"TextMailGone", EditorPage::Gone, Command::TextMail, "未切换为纯文本邮件。"},
                      KeptRow{"HtmlMailNotReady", EditorPage::NotReady, Command::HtmlMail, "未切换为HTML邮件。"},
                      KeptRow{"HtmlMailGone", EditorPage::Gone, Command::HtmlMail, "未切换为HTML邮件。"},
                      KeptRow{"TableNotReady", EditorPage::NotReady, Command::Table, "表格未插入。"},
                      KeptRow{"TableGone", EditorPage::Gone, Command::Table, "表格未插入。"},
                      KeptRow{"SaveBodyNotReady", EditorPage::NotReady, Command::SaveBody, "正文未保存。"},
                      KeptRow{"SaveBodyGone", EditorPage::Gone, Command::SaveBody, "正文未保存。"},
                      KeptRow{"HtmlDraftNotReady", EditorPage::NotReady, Command::HtmlDraft, "草稿未载入。"},
                      KeptRow{"HtmlDraftGone", EditorPage::Gone, Command::HtmlDraft, "草稿未载入。"}),
    [](const auto& info) { return std::string(info.param.name); });

// Before the page is there, the font box shows no placeholder of the editor's: a format button, which refreshes the
// boxes from the editor, leaves it empty.
TEST_F(WriteMailPage, TheFontBoxShowsNoPlaceholderBeforeThePageIsThere)
{
    TFrmWriteMail* mail = WindowWithUnreadablePage(EditorPage::NotReady);
    kvtest::ClickToolButton(mail->KvToolBar2, 6);
    EXPECT_EQ(mail->KvHtmlEditor1->GetFontName(), "BUSY") << "the page came before the click";
    EXPECT_EQ(mail->CmbFont->Text(), "");
    kvtest::RenderToPng(mail, "FrmWriteMail-font-box-before-the-page");
}

// ---- a page that stops answering while the user works, or ends behind the plain-text form

// The texts of a mail's base64 parts, decoded, one after the other.
std::string DecodedTexts(const std::string& mail)
{
    std::string texts;
    const std::string marker = "Content-Transfer-Encoding: base64";
    for (std::size_t at = mail.find(marker); at != std::string::npos; at = mail.find(marker, at + 1)) {
        const std::size_t start = mail.find("\r\n\r\n", at);
        if (start == std::string::npos) break;
        const std::size_t end = mail.find("\r\n--", start + 4);
        texts += QByteArray::fromBase64(QByteArray::fromStdString(mail.substr(start + 4, end - start - 4))).toStdString();
        texts += '\n';
    }
    return texts;
}

// Letters typed into the window's focused edit with the keyboard.
void TypeInto(TFrmWriteMail* mail, TKvSkinEdit* edit, const char* letters)
{
    mail->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(mail, kvtest::WaitLimitMs()));
    edit->SetFocus();
    ASSERT_TRUE(kvtest::WaitFor([edit] { return edit->Focused(); }));
    for (const char* c = letters; *c; ++c) QTest::keyClick(mail->windowHandle(), *c);
}

// An item of a font box's list chosen with the mouse.
void ChooseFromBox(TKvSkinCombobox* box, int index)
{
    ASSERT_NO_FATAL_FAILURE(kvtest::PressTheListOpen(box));
    ASSERT_NO_FATAL_FAILURE(kvtest::ReleaseOnItem(box, index));
}

// The editor's page stops after it answered, while the user works: 粗体, a font size and a key in the body wait for
// nothing, so 主题 takes its letters at once; once the page has owed its answer for a call's time-out the "错误" box
// tells it, once. A font size chosen then is refused in that box. The page that goes on takes what was given
// meanwhile, and 发送 delivers the body with the key typed into it.
TEST_F(WriteMailPage, AStoppedPageHoldsNoCommandAndIsToldOnce)
{
    fresh = OpenWindow();
    fresh->EdtSEndTo->SetText("a@x.com");
    fresh->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(fresh, kvtest::WaitLimitMs()));
    TKVEmWeb* browser = fresh->KvHtmlEditor1->GetEmbeddedWB();
    browser->View()->setFocus();
    kvtest::CommitText(browser->View()->focusProxy(), QStringLiteral("kept body "));
    ASSERT_TRUE(kvtest::WaitFor([browser] { return browser->GetBodyText().contains("kept body"); }));
    // The window shows the state the page pushed after the text: what it sent before it stops is in.
    ASSERT_TRUE(kvtest::WaitFor([this] { return fresh->KvHtmlEditor1->StateAtHand(); }));
    ASSERT_TRUE(kvtest::PassPostedEvents());
    bool rendered = false;
    boxes.OnBox = [&](TMsgForm* box) {
        if (!std::exchange(rendered, true)) kvtest::RenderWithBox(fresh, box, "FrmWriteMail-page-not-answering");
    };

    browser->ScriptTimeout = 3000; // the box comes sooner than after ten seconds
    kvtest::StoppedPage page(browser, window->KvHtmlEditor1->GetEmbeddedWB());
    ASSERT_TRUE(page.Stopped());
    const int waits = browser->ScriptWaits();
    kvtest::ClickToolButton(fresh->KvToolBar2, 6);
    ASSERT_NO_FATAL_FAILURE(ChooseFromBox(fresh->CmbFontSize, 4));
    QTest::keyClick(browser->View()->focusProxy(), Qt::Key_X);
    ASSERT_NO_FATAL_FAILURE(TypeInto(fresh, fresh->EdtSubject, "Offer"));
    EXPECT_EQ(fresh->EdtSubject->Text(), "Offer");
    EXPECT_EQ(browser->ScriptWaits(), waits) << "a call waited on the stopped page";
    EXPECT_TRUE(boxes.Texts.empty()) << "told before the page owed its answer for a call's time-out";

    ASSERT_TRUE(kvtest::WaitFor([this] { return !boxes.Texts.empty(); })) << "nothing was told";
    EXPECT_EQ(boxes.Captions, std::vector<QString>{"错误"});
    EXPECT_TRUE(boxes.Texts.front().contains(QString::fromUtf8("没有响应"))) << boxes.Texts.front().toStdString();
    EXPECT_EQ(boxes.Owners.front(), fresh.data());
    EXPECT_EQ(browser->EditorState(), wpsNotAnswering);
    ASSERT_NO_FATAL_FAILURE(ChooseFromBox(fresh->CmbFontSize, 5));
    ASSERT_TRUE(kvtest::PassPostedEvents());
    ASSERT_EQ(boxes.Texts.size(), 2u);
    EXPECT_EQ(boxes.Texts.back(), QString::fromUtf8("无法读取编辑器中的邮件正文，字号未更改。"));
    EXPECT_EQ(browser->ScriptWaits(), waits) << "a call waited on the stopped page";

    page.Resume();
    ASSERT_TRUE(kvtest::WaitFor([browser] { return browser->EditorState() == wpsReady; }));
    ASSERT_TRUE(kvtest::WaitFor([browser] { return browser->GetBodyText().contains("kept body x"); }))
        << browser->GetBodyText().toStdString();
    kvtest::ClickToolButton(fresh->KvToolBar1, 0);
    ASSERT_NO_FATAL_FAILURE(WaitForTheSend(fresh));
    ASSERT_EQ(peer->Connections(), 1);
    EXPECT_NE(peer->Received(0).find("Subject: Offer"), std::string::npos) << peer->Received(0);
    EXPECT_NE(DecodedTexts(peer->Received(0)).find("kept body x"), std::string::npos) << DecodedTexts(peer->Received(0));
    EXPECT_EQ(boxes.Texts.size(), 2u);
}

// A font box on a page that cannot be read changes nothing, and says so in the "错误" box as the commands that read
// the page do.
struct FontBoxRow {
    const char* name;
    EditorPage page;
    bool sizeBox;
    const char* told;
};

class WriteMailFontBoxes : public WriteMailPage, public ::testing::WithParamInterface<FontBoxRow> {};

TEST_P(WriteMailFontBoxes, OnAPageThatCannotBeReadAreToldInTheErrorBox)
{
    const FontBoxRow& row = GetParam();
    TFrmWriteMail* mail = WindowWithUnreadablePage(row.page);
    ASSERT_NE(mail, nullptr);
    // The editor tells of its page's end first.
    if (row.page == EditorPage::Gone) {
        ASSERT_TRUE(kvtest::WaitFor([this] { return !boxes.Texts.empty(); }));
    }
    ASSERT_TRUE(kvtest::PassPostedEvents());
    const std::size_t before = boxes.Texts.size();
    TKvSkinCombobox* box = row.sizeBox ? mail->CmbFontSize : mail->CmbFont;
    // An item in view other than the one the box shows.
    const int top = box->List()->TopRow();
    ASSERT_NO_FATAL_FAILURE(ChooseFromBox(box, top + (box->GetItemIndex() == top + 1 ? 2 : 1)));
    ASSERT_TRUE(kvtest::PassPostedEvents());
    ASSERT_EQ(boxes.Texts.size(), before + 1) << "the page's state: " << int(mail->KvHtmlEditor1->GetEmbeddedWB()->EditorState());
    EXPECT_EQ(boxes.Captions.back(), "错误");
    EXPECT_EQ(boxes.Texts.back(), QString::fromUtf8(row.told));
    EXPECT_EQ(boxes.Owners.back(), mail);
}

INSTANTIATE_TEST_SUITE_P(
    Pages, WriteMailFontBoxes,
    ::testing::Values(FontBoxRow{"NameNotReady", EditorPage::NotReady, false, "编辑器中的邮件正文尚未载入完成，字体未更改。"},
                      FontBoxRow{"NameGone", EditorPage::Gone, false, "无法读取编辑器中的邮件正文，字体未更改。"},
                      FontBoxRow{"SizeNotReady", EditorPage::NotReady, true, "编辑器中的邮件正文尚未载入完成，字号未更改。"},
                      FontBoxRow{"SizeGone", EditorPage::Gone, true, "无法读取编辑器中的邮件正文，字号未更改。"}),
    [](const auto& info) { return std::string(info.param.name); });

// In the plain-text form the memo holds the mail: a page that ends behind it is told in words that fit, that the text
// is kept and can be sent (closing the window would lose it), and 发送 delivers the memo's text.
TEST_F(WriteMailPage, APageThatEndsBehindThePlainTextFormIsToldThatTheTextIsKept)
{
    fresh = OpenWindow();
    fresh->EdtSEndTo->SetText("a@x.com");
    fresh->EdtSubject->SetText("plain");
    ChooseMenuOf(fresh, QStringLiteral("格式"), QStringLiteral("纯文本邮件"));
    ASSERT_FALSE(fresh->HtmlShown());
    fresh->KvMemo1->Memo()->SetText("the memo's text");
    bool rendered = false;
    boxes.OnBox = [&](TMsgForm* box) {
        if (!std::exchange(rendered, true)) kvtest::RenderWithBox(fresh, box, "FrmWriteMail-plain-text-page-ended");
    };
    ASSERT_TRUE(kvtest::EndPageProcess(fresh->KvHtmlEditor1->GetEmbeddedWB(), window->KvHtmlEditor1->GetEmbeddedWB()));
    ASSERT_TRUE(kvtest::WaitFor([this] { return !boxes.Texts.empty(); })) << "nothing was told";
    ASSERT_EQ(boxes.Texts.size(), 1u);
    EXPECT_EQ(boxes.Captions.front(), "错误");
    EXPECT_EQ(boxes.Texts.front(),
              QString::fromUtf8("编辑器的网页已意外关闭。纯文本邮件的正文不受影响，已保留，可以照常编辑和发送。"));
    EXPECT_FALSE(boxes.Texts.front().contains(QString::fromUtf8("关闭本窗口")));
    kvtest::ClickToolButton(fresh->KvToolBar1, 0);
    ASSERT_NO_FATAL_FAILURE(WaitForTheSend(fresh));
    ASSERT_EQ(peer->Connections(), 1);
    EXPECT_NE(DecodedTexts(peer->Received(0)).find("the memo's text"), std::string::npos) << peer->Received(0);
    EXPECT_EQ(boxes.Texts.size(), 1u);
}

TEST_F(WriteMail, ADraftsLocalFilesAreAskedAboutAndDroppedOnNo)
{
    const std::string draft = files->File("foreign.mbk");
    const std::string secret = files->File("secret.txt");
    kvtest::WriteFile(secret, "private");
    TOpenDialog::Answer = [&](TOpenDialog& dialog) {
        dialog.FileName = QString::fromStdString(draft);
        return true;
    };
    window->AddAttachFile(QString::fromStdString(secret));
    window->SaveDraft();
    window->ListViewAttach->ListItems().Clear();

    boxes.SetAnswer(mrNo);
    window->LoadDraft();
    ASSERT_FALSE(boxes.Texts.empty());
    EXPECT_TRUE(boxes.Texts.back().startsWith("草稿引用了以下本机文件，是否保留？"));
    EXPECT_TRUE(boxes.Texts.back().contains(QString::fromStdString(secret)));
    EXPECT_TRUE(window->AttachmentPaths().empty());

    boxes.SetAnswer(mrYes);
    window->LoadDraft();
    ASSERT_EQ(window->AttachmentPaths().size(), 1u);
    EXPECT_EQ(window->AttachmentPaths()[0], QString::fromStdString(secret));
}

}  // namespace
