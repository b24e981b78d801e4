// The feedback mail, from the about box and the main window's commands, and the contacts page's "发送邮件" on the real
// compose window: the account question, the window addressed and in HTML mode, a send to a local SMTP server, an open
// window reused, and sends that touch no mail page, also while one receives and after it closed.
#include "KvPagesTest.h"

#include <QInputMethodEvent>

#include "FrameEmail.h"
#include "FrameRenM.h"
#include "FrmMain.h"
#include "KvCurFuncLibsForms.h"
#include "KvCurFuncLibsMail.h"
#include "KvFrmAbout.h"
#include "KvFrmGetMails.h"
#include "KvFrmSkin.h"
#include "KvFrmWriteMail.h"
#include "KvHtmlEditor.h"
#include "KvLabel.h"
#include "KvMailWindowsTest.h"
#include "KvOutLookBar.h"
#include "KvTestServers.h"

namespace {

// The feedback recipient. SetUpTestSuite exports it as QUILLMATE_FEEDBACK_MAILBOX, and every
// feedback test expects the compose window's recipient and the SMTP envelope's RCPT TO to equal
// it.
constexpr const char* kFeedbackMailbox = "feedback@quillmate.example";
// The only account address in this suite. The SMTP server of SetUp accepts it with the same
// password AddAccount gives, and the tests expect it as the sole sender entry and as the
// envelope's MAIL FROM.
constexpr const char* kSender = "me@example.com";

// Each test gets a fresh SMTP server that requires a login. The global compose window
// FrmWriteMail, whoever opened it, is deleted in TearDown, so no test inherits another's window.
class FeedbackMail : public kvtest::PagesTest {
protected:
    // Runs once, before any window exists. It points the cache into the suite's temporary folder,
    // exports the feedback recipient, and aims the compose window's program folder at the test
    // program directory.
    static void SetUpTestSuite()
    {
        // Owned by the suite and deleted in TearDownTestSuite, after the environment variable is
        // unset.
        files = new kvtest::TempDir();
        setenv("XDG_CACHE_HOME", files->File("cache").c_str(), 1);
        setenv("QUILLMATE_FEEDBACK_MAILBOX", kFeedbackMailbox, 1);
        // A static of the compose window class, so setting it once here holds for every test of
        // the suite.
        TFrmWriteMail::ProgramFolder = QString::fromStdString(kvtest::ProgramDir());
    }
    static void TearDownTestSuite()
    {
        unsetenv("QUILLMATE_FEEDBACK_MAILBOX");
        delete files;
    }
    // PagesTest::SetUp runs first and the compose window is registered after it. The SMTP server
    // is built last, so AddAccount can read its port.
    void SetUp() override
    {
        PagesTest::SetUp();
        KvCurFuncLibs::RegisterComposeWindow();
        kvtest::SmtpServerOptions options;
        options.users[kSender] = "S3cret-pw";
        // With authRequired, a mail only counts in smtp->Mails() after the client logs in as
        // kSender with this password, so a successful send also proves the account's credentials
        // were used.
        options.authRequired = true;
        smtp = std::make_unique<kvtest::SmtpTestServer>(options);
    }
    void TearDown() override
    {
        // FrmWriteMail is only deleted when a test left one open; tests that ended without a
        // compose window skip the pump.
        if (FrmWriteMail) {
            // The editor's state reports still on their way arrive first; the window goes at once, as the
            // application frees it at the end (its sends have ended).
            kvtest::Pump(300);
            delete FrmWriteMail;
        }
        // The compose opener is cleared before the base tears down, so no opener set during a test
        // is still registered for the next one.
        KvCurFuncLibs::RegisterComposeOpener({});
        PagesTest::TearDown();
    }

    TKvMailConfig* AddAccount()
    {
        TMailAccountForm form;
        form.EmailAddress = kSender;
        form.SMTPServer = "127.0.0.1";
        form.SMTPPort = smtp->Port();
        form.Pop3Server = "127.0.0.1";
        form.PWD = "S3cret-pw";
        return dm->ProgConfig()->AddMailAccountFrom(form);
    }
    // Uses EXPECT rather than ASSERT, so on a timeout it still returns FrmWriteMail, possibly
    // null. Every caller therefore checks the result with ASSERT_NE or ASSERT_EQ before using it.
    static TFrmWriteMail* Compose()
    {
        EXPECT_TRUE(kvtest::WaitFor([] { return FrmWriteMail && FrmWriteMail->isVisible(); }));
        return FrmWriteMail;
    }
    // Waits until the editor's embedded browser reports its page as loaded; tests assert this
    // before typing, since the typed text is read back from that page's body.
    static bool EditorLoaded(TFrmWriteMail* window)
    {
        return kvtest::WaitFor([window] { return window->KvHtmlEditor1->GetEmbeddedWB()->IsLoaded(); });
    }
    // Delivers text as an input method would commit it: one QInputMethodEvent carrying a commit
    // string, sent to the view's focus proxy. Because the ASSERT sits in a void helper, a failure
    // returns only from here and the calling test goes on.
    static void TypeIntoEditor(TFrmWriteMail* window, const QString& text)
    {
        TKVEmWeb* browser = window->KvHtmlEditor1->GetEmbeddedWB();
        // The window is activated and the view focused first; the activation wait's result is
        // deliberately ignored, and only the final check on the body text decides.
        window->activateWindow();
        (void)QTest::qWaitForWindowActive(window, kvtest::WaitLimitMs());
        browser->View()->setFocus();
        QInputMethodEvent event;
        event.setCommitString(text);
        QCoreApplication::sendEvent(browser->View()->focusProxy(), &event);
        ASSERT_TRUE(kvtest::WaitFor([&] { return browser->GetBodyText().contains(text); }));
    }
    // Gives the mail a subject when it has none, clicks "发送" and waits until the send's dialog says it is done; the dialog is closed afterwards.
    static bool Send(TFrmWriteMail* window)
    {
        window->activateWindow();
        (void)QTest::qWaitForWindowActive(window, kvtest::WaitLimitMs());
        // Only an empty subject is filled in; a subject the window already has, such as a reply's,
        // is kept.
        if (window->EdtSubject->Text().isEmpty())
            kvtest::TypeInto(window->EdtSubject, "Feedback");
        // Item 0 of the first toolbar is the button that is clicked to send. Its centre comes from
        // the rectangle: a Left of 0 and a Width of 40 give x 20, a Top of 0 and a Height of 30
        // give y 15.
        const TRect r = window->KvToolBar1->Buttons().GetItem(0)->ButtonRect;
        const TPoint centre(r.Left + r.Width() / 2, r.Top + r.Height() / 2);
        // The pointer first rests 40 pixels right of the button on the same row and then moves
        // onto its centre, so it arrives at the button from outside before the click.
        kvtest::MouseMove(window->KvToolBar1, TPoint(r.Right + 40, centre.y()));
        kvtest::MouseMove(window->KvToolBar1, centre);
        kvtest::MouseClick(window->KvToolBar1, centre);
        // A send counts as ended only when the send thread has stopped and the progress dialog
        // exists with its button reading "完成". ProgressDialog() is tested for null before its
        // button is read.
        const bool ended = kvtest::WaitFor(
            [window] {
                return !window->ThreadRunning() && window->ProgressDialog() &&
                       window->ProgressDialog()->KvSpeedButton1->Caption() == "完成";
            });
        // The progress dialog is closed whenever one exists, even after a timed-out wait, and the
        // helper waits until the window no longer reports it. The return value remains the first
        // wait's result.
        if (TFrmGetMails* dialog = window->ProgressDialog()) {
            kvtest::MouseClick(dialog->KvSpeedButton1, TPoint(20, 10));
            kvtest::WaitFor([window] { return window->ProgressDialog() == nullptr; });
        }
        return ended;
    }
    // Copies the sender combobox's entries in order, so tests compare the whole list and a
    // duplicated entry shows up as a mismatch.
    static std::vector<QString> Senders(TFrmWriteMail* window)
    {
        std::vector<QString> senders;
        for (int i = 0; i < window->KvSkinCombobox1->Items().Count(); ++i)
            senders.push_back(window->KvSkinCombobox1->Items()[i]);
        return senders;
    }

    // Inline static: there is one folder for the whole suite, created in SetUpTestSuite.
    static inline kvtest::TempDir* files = nullptr;
    // Rebuilt in every SetUp, so each test's count of received mails starts at zero.
    std::unique_ptr<kvtest::SmtpTestServer> smtp;
};

TEST_F(FeedbackMail, FromTheAboutBoxItReachesTheFeedbackMailbox)
{
    AddAccount();
    kvtest::ModalScript script;
    // Answers the about box when it comes up modally: it clicks the label 10 pixels from its left
    // edge at half its height, then clicks the button.
    script.On<TFrmAbout>([](TFrmAbout* about) {
        kvtest::MouseClick(about->KvLabel4, TPoint(10, about->KvLabel4->Height() / 2));
        kvtest::Click(about->KvSpeedButton1);
    });
    // ShowAbout runs under the script, and the compose window is expected to open from the label
    // click.
    script.Run([] { KvCurFuncLibs::ShowAbout(); });
    TFrmWriteMail* window = Compose();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->EdtSEndTo->Text(), kFeedbackMailbox);
    // Exactly one sender entry, the account's, and it is selected.
    EXPECT_EQ(Senders(window), std::vector<QString>{kSender});
    EXPECT_EQ(window->KvSkinCombobox1->GetItemIndex(), 0);
    // These checks cover HTML mode: the editor fills the client area without a frame, the
    // formatting toolbar and font boxes are shown, and the plain memo is hidden.
    EXPECT_TRUE(window->HtmlShown());
    EXPECT_FALSE(window->KvHtmlEditor1->ShowFrame());
    EXPECT_EQ(window->KvHtmlEditor1->Align(), alClient);
    EXPECT_TRUE(window->KvToolBar2->Visible());
    EXPECT_TRUE(window->CmbFont->Visible());
    EXPECT_TRUE(window->CmbFontSize->Visible());
    EXPECT_FALSE(window->KvMemo1->Visible());
    // Opened from the about box, so no mail page is attached.
    EXPECT_EQ(window->MailPage, nullptr);
    ASSERT_TRUE(EditorLoaded(window));
    TypeIntoEditor(window, QStringLiteral("建议：加上导出。"));
    kvtest::RenderToPng(window, "FrmWriteMail_feedback");
    // The SMTP log is printed on failure, for both the send and the mail count.
    ASSERT_TRUE(Send(window)) << smtp->Log();
    const auto mails = smtp->Mails();
    ASSERT_EQ(mails.size(), 1u) << smtp->Log();
    // The envelope holds the SMTP commands as the server received them, so a find of the full RCPT
    // TO and MAIL FROM commands checks both addresses.
    EXPECT_NE(mails[0].envelope.find(std::string("RCPT TO:<") + kFeedbackMailbox + ">"), std::string::npos)
        << mails[0].envelope;
    EXPECT_NE(mails[0].envelope.find(std::string("MAIL FROM:<") + kSender + ">"), std::string::npos);
}

// The main window's three feedback commands: "给作者写信" of the help menu, "改进反馈" of its own menu and the outlook
// bar's "反馈改进".
TEST_F(FeedbackMail, TheMainWindowsFeedbackCommandsAddressTheFeedbackMailbox)
{
    AddAccount();
    // The day tip is switched off before the main window is created.
    dm->ProgConfig()->SetShowDayTip(false);
    std::unique_ptr<TFormMain> main(Create<TFormMain>(nullptr));
    main->Show();
    // Finds the menu item by name and its parent menu's index in MainMenu1. It then reads the item
    // at the same position in the menu bar entry with that index, so it checks the bar's copy of
    // the command, not only the menu item.
    auto enabledInBar = [&](const char* name) {
        const TMenuItem* item = main->MenuItem(QString::fromLatin1(name));
        const TMenuItem* menu = item->Parent();
        const int entry = main->MainMenu1->Items()->IndexOf(menu);
        return main->KvMenuBar1->Entry(entry).Menu->Items()->GetItem(menu->IndexOf(item))->Enabled();
    };
    EXPECT_TRUE(enabledInBar("N40"));
    EXPECT_TRUE(enabledInBar("Bug1"));
    ASSERT_TRUE(main->KvSpeedButton10->Enabled());
    // The three commands in the order the loop runs them; the first opens the window, and the
    // later ones meet it already open.
    const std::function<void()> commands[] = {
        [&] { main->MenuItem(QStringLiteral("N40"))->Click(); },
        [&] { main->MenuItem(QStringLiteral("Bug1"))->Click(); },
        [&] {
            // Page 2 of the outlook bar is made active and the events are pumped before its button
            // is clicked.
            main->KvOutLookBar1->SetActivePageIndex(2);
            kvtest::Pump(10);
            kvtest::Click(main->KvSpeedButton10);
        },
    };
    for (const auto& command : commands) {
        // From the second command on, the open window is first readdressed to another recipient,
        // so each later command must replace the recipient of the reused window.
        if (FrmWriteMail)
            FrmWriteMail->EdtSEndTo->SetText(QStringLiteral("someone@example.com"));
        command();
        TFrmWriteMail* window = Compose();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->EdtSEndTo->Text(), kFeedbackMailbox);
        EXPECT_TRUE(window->HtmlShown());
    }
}

TEST_F(FeedbackMail, WithoutAnAccountItAsksAndANoWritesNothing)
{
    kvtest::ModalScript script;
    // The account question is answered No.
    script.Box(mbNo);
    script.Run([] { KvCurFuncLibs::WriteFeedbackMail(); });
    EXPECT_EQ(script.boxTexts, std::vector<QString>{QStringLiteral("您还没有相应的邮箱设置，请先设置！")});
    EXPECT_EQ(script.boxCaptions, std::vector<QString>{QStringLiteral("询问")});
    // Posted events are let run first, so a compose window opened through a posted event would
    // exist by the check.
    ASSERT_TRUE(kvtest::PassPostedEvents());
    EXPECT_EQ(FrmWriteMail, nullptr);
}

TEST_F(FeedbackMail, WithoutAnAccountAYesSetsOneUpAndWrites)
{
    // The account dialog hook is replaced: it fills the form with the test's sender and SMTP
    // server instead of showing a dialog, and returns true as a confirmed dialog would. The lambda
    // captures this to read the server's port.
    TKvProgConfig::RunAccountDialog = [this](TMailAccountForm& form) {
        form.EmailAddress = kSender;
        form.SMTPServer = "127.0.0.1";
        form.SMTPPort = smtp->Port();
        return true;
    };
    kvtest::ModalScript script;
    script.Box(mbYes);
    script.Run([] { KvCurFuncLibs::WriteFeedbackMail(); });
    // The hook is reset straight after the run and before any assertion, so a failing check cannot
    // leave it set for later tests.
    TKvProgConfig::RunAccountDialog = nullptr;
    ASSERT_EQ(dm->ProgConfig()->GetMailConfigCount(), 1);
    TFrmWriteMail* window = Compose();
    ASSERT_NE(window, nullptr);
    // The window's account is the one the Yes created, index 0 of the program config.
    EXPECT_EQ(window->Account, dm->ProgConfig()->GetMailConfig(0));
    EXPECT_EQ(window->EdtSEndTo->Text(), kFeedbackMailbox);
}

// An open window is reused: its recipient is replaced, its sender list keeps its entries without a second copy,
// what its editor holds stays, and it leaves the mail page that opened it.
TEST_F(FeedbackMail, AnOpenWindowIsReusedAndLeavesItsMailPage)
{
    TKvMailConfig* account = AddAccount();
    // The mail page's tree lists two accounts, which the window offers as senders.
    struct TwoAccountsPage : kvtest::FakeMailPage {
        // The page's account tree as this fake reports it, kSender second.
        std::vector<std::string> AccountAddresses() const override { return {"other@example.com", kSender}; }
    } page;
    // A compose window opened from a mail page, owned by Application; FrmWriteMail is expected to
    // point at it.
    auto* window = Create<TFrmWriteMail>(Application);
    window->Account = account;
    window->MailPage = &page;
    window->EdtSEndTo->SetText(QStringLiteral("someone@example.com"));
    window->Show();
    // Before the feedback command, the senders are the page's two addresses in the page's order.
    ASSERT_EQ(Senders(window), (std::vector<QString>{QStringLiteral("other@example.com"), kSender}));
    ASSERT_TRUE(EditorLoaded(window));
    TypeIntoEditor(window, QStringLiteral("写了一半"));
    // Called while this window is open with a mail page attached and half-written text in its
    // editor.
    KvCurFuncLibs::WriteFeedbackMail();
    EXPECT_EQ(FrmWriteMail, window);
    EXPECT_EQ(window->EdtSEndTo->Text(), kFeedbackMailbox);
    EXPECT_EQ(Senders(window), (std::vector<QString>{QStringLiteral("other@example.com"), kSender}));
    // Index 1 is kSender, the window's account address, so the selection follows the account and
    // not the first entry.
    EXPECT_EQ(window->KvSkinCombobox1->GetItemIndex(), 1);
    EXPECT_EQ(window->MailPage, nullptr);
    EXPECT_TRUE(window->KvHtmlEditor1->GetEmbeddedWB()->GetBodyText().contains(QStringLiteral("写了一半")));
}

// A receive of the mail page runs (stalled in its second message) while the feedback mail goes out, and the page
// hears nothing of the send; once the receive and the page are gone, another send goes out as well.
TEST_F(FeedbackMail, SendsTouchNoMailPageWhileItReceivesOrAfterItClosed)
{
    // The account whose POP3 port the scripted server takes over below; the same account also
    // sends through the SMTP server.
    TKvMailConfig* account = AddAccount();
    auto page = std::make_unique<kvtest::FakeMailPage>();
    page->ListedInbox = kSender;
    kvtest::Pop3Script script;
    // Message 2 is padded with 2000 lines of 98 characters plus CR LF, 200,000 bytes more.
    // StallRetr stops the server within that download, so the receive stays running.
    std::string big = kvtest::TestMessage(2);
    for (int i = 0; i < 2000; ++i)
        big += std::string(98, 'x') + "\r\n";
    script.Messages = {{"U1", kvtest::TestMessage(1)}, {"U2", big}};
    script.StallRetr = 2;
    kvtest::ScriptedPeer pop3([&](kvtest::PeerConnection& c) { kvtest::ServePop3(c, script); });
    account->SetPop3Port(pop3.Port());
    const kvtest::TempDir mailFolder;
    // A QPointer, because the dialog frees itself on cancel and isNull then tells the test it has
    // gone.
    QPointer<TFrmGetMails> receive = Create<TFrmGetMails>(nullptr, false);
    receive->CurMailFrame = page.get();
    receive->BeginReceive(*account, mailFolder.Path());
    // One message is stored and listed on the page while one remains, so the receive is stalled in
    // the second download.
    ASSERT_TRUE(kvtest::WaitFor([&] { return receive->Remaining() == 1 && page->Mails.size() == 1; }));
    ASSERT_TRUE(page->Receiving);

    // The compose window was opened from the mail page before.
    auto* window = Create<TFrmWriteMail>(Application);
    // The compose window is tied to the same page that is receiving, before the feedback command
    // is given.
    window->MailPage = page.get();
    KvCurFuncLibs::WriteFeedbackMail();
    ASSERT_EQ(Compose(), window);
    ASSERT_TRUE(EditorLoaded(window));
    TypeIntoEditor(window, QStringLiteral("收信时发送"));
    ASSERT_TRUE(Send(window)) << smtp->Log();
    // The only change the page saw is the true from the receive's start; the send added neither a
    // true nor a false.
    EXPECT_EQ(page->ReceivingChanges, std::vector<bool>{true}) << "the send told the page nothing";
    EXPECT_EQ(page->Mails.size(), 1u);
    // The receive dialog's button still reads "取消", so it has not finished.
    EXPECT_TRUE(receive->KvSpeedButton1->Caption() == "取消") << "the receive still runs";

    // Clicking "取消" cancels the receive, and the dialog deletes itself.
    kvtest::MouseClick(receive->KvSpeedButton1, TPoint(20, 10));
    ASSERT_TRUE(kvtest::WaitFor([&] { return receive.isNull(); }));
    // The page is destroyed next, so the second send runs with neither the receive nor the page
    // left.
    page.reset();
    TypeIntoEditor(window, QStringLiteral("页面关闭后"));
    ASSERT_TRUE(Send(window)) << smtp->Log();
    // Both feedback mails reached the server.
    EXPECT_EQ(smtp->Mails().size(), 2u);
}

// The mail page opens the compose window and closes; the window forgets it, and its next send is clean.
TEST_F(FeedbackMail, AComposeWindowOutlivesTheMailPageThatOpenedIt)
{
    TKvMailConfig* account = AddAccount();
    // The mail page is created and parented in the KvFormClient1 of the base fixture's window.
    auto* page = new TFrameEmailManage(window->KvFormClient1);
    page->SetParent(window->KvFormClient1);
    // A reply request carrying account, subject and recipient; the recipient becomes the
    // envelope's RCPT TO checked at the end.
    TKvComposeRequest request;
    request.Account = account;
    request.Reply = true;
    request.Subject = QStringLiteral("Re: 报价");
    request.Recipient = QStringLiteral("li@example.com");
    page->OpenComposeWindow(request);
    TFrmWriteMail* compose = Compose();
    ASSERT_NE(compose, nullptr);
    // The compose window holds the page through its TKvMailFrameLink base.
    EXPECT_EQ(compose->MailPage, static_cast<TKvMailFrameLink*>(page));
    // Deleting the page is what clears the window's link; nothing else runs between the delete and
    // the check.
    delete page;
    EXPECT_EQ(compose->MailPage, nullptr);
    ASSERT_TRUE(EditorLoaded(compose));
    TypeIntoEditor(compose, QStringLiteral("页面已关"));
    ASSERT_TRUE(Send(compose)) << smtp->Log();
    ASSERT_EQ(smtp->Mails().size(), 1u);
    EXPECT_NE(smtp->Mails()[0].envelope.find("RCPT TO:<li@example.com>"), std::string::npos);
}

TEST_F(FeedbackMail, TheContactsPageWritesToTheCurrentContact)
{
    AddAccount();
    // Two contacts with mail addresses; the test expects the second one's address after selecting
    // grid row 2.
    Exec("insert into KVT0_Contact (ContactName, Email) values ('张三', 'zhang@example.com'), ('李四', 'li@example.com')");
    auto* page = Open<TFrameRenMai>(QStringLiteral("人脉管理"));
    // The mail button is enabled before any row is clicked.
    ASSERT_TRUE(page->KvToolBar1->Buttons().GetItem(TFrameRenMai::kMailButton)->Enabled());
    kvtest::ClickGridRow(page->KvDbGrid1, 2);
    // TFrameRenMai::kMailButton is the index of the toolbar button whose click opens the compose
    // window.
    kvtest::ClickToolButton(page->KvToolBar1, TFrameRenMai::kMailButton);
    TFrmWriteMail* window = Compose();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->EdtSEndTo->Text(), "li@example.com");
    EXPECT_EQ(Senders(window), std::vector<QString>{kSender});
    EXPECT_TRUE(window->HtmlShown());
}

} // namespace
