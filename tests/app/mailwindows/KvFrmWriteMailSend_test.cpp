// Sends from the compose window, driven with the mouse on its "发送" and on the progress dialog's button, against
// aiosmtpd and a scripted SMTP server on 127.0.0.1: the kept connection, the abort mid-DATA, a connection the server
// closed meanwhile, a refused login, the progress the dialog shows, one send at a time, and the window closed while
// it sends.
#include "KvWriteMailTest.h"
#include "KvTestWaits.h"

#include "KvLabel.h"
#include "KvProgressBar.h"
#include "KvSmtpScript.h"
#include "KvSmtpSend.h"

#include <QRegularExpression>

#include <atomic>

using kvtest::PeerConnection;
using kvtest::ScriptedPeer;
using kvtest::SmtpScript;

namespace {

using kvtest::Occurrences;

class WriteMailSend : public kvtest::WriteMailWindow {
protected:
    // The window's kept connection dropped, so the scripted server's connections end and their bytes can be read.
    static void DropConnection()
    {
        if (kv::TKvSmtpSend* client = window->SmtpClient()) client->Sock().CloseSocket();
    }
    static QString State() { return window->ProgressDialog()->KvLabel3->Caption(); }
    // A fresh body for the next mail of the same case.
    static void NewMail(const QString& subject)
    {
        CloseProgressDialog();
        window->KvHtmlEditor1->WriteHtml("<html><head></head><body></body></html>");
        WriteShortMail(subject);
    }
};

TEST_F(WriteMailSend, TwoSendsFromTheWindowShareOneConnectionAndOneLogin)
{
    SmtpScript script;
    ScriptedPeer peer([&](PeerConnection& c) { kvtest::ServeSmtp(c, script); });
    PointAt(peer.Port());
    WriteShortMail("first");
    ClickSend();
    ASSERT_TRUE(SendEnded());
    EXPECT_TRUE(window->LogedIn());
    NewMail("second");
    ClickSend();
    ASSERT_TRUE(SendEnded());
    EXPECT_EQ(State(), "正在发送邮件");
    EXPECT_TRUE(window->Enabled());
    EXPECT_TRUE(boxes.Texts.empty());

    DropConnection();
    peer.WaitScripts();
    ASSERT_EQ(peer.Connections(), 1);
    const std::string received = peer.Received(0);
    EXPECT_EQ(Occurrences(received, "EHLO "), 1);
    EXPECT_EQ(Occurrences(received, "AUTH PLAIN"), 1);
    EXPECT_EQ(Occurrences(received, "MAIL FROM:<bob@example.com>"), 2);
    EXPECT_EQ(Occurrences(received, "\r\n.\r\n"), 2);
    EXPECT_LT(received.find("Subject: first"), received.find("Subject: second"));
    EXPECT_EQ(Occurrences(received, "QUIT"), 0);
}

TEST_F(WriteMailSend, AfterAnAbortMidDataThroughTheDialogTheNextSendIsDelivered)
{
    std::atomic<int> stalled{0};
    SmtpScript script;
    script.stallInData = {0};
    script.stalled = &stalled;
    ScriptedPeer peer([&](PeerConnection& c) { kvtest::ServeSmtp(c, script); });
    PointAt(peer.Port());
    WriteShortMail("stalled");
    ClickSend();
    QPointer<TFrmGetMails> dialog = window->ProgressDialog();
    // The text is written; the server keeps its reply.
    ASSERT_TRUE(kvtest::WaitFor([&] { return stalled.load() == 1 && dialog->KvProgressBar1->Position() == 100; }));
    EXPECT_FALSE(window->Enabled());
    CancelSend();
    ASSERT_TRUE(kvtest::WaitFor([&] { return !window->ThreadRunning() && dialog.isNull(); }));
    EXPECT_TRUE(window->Enabled());
    EXPECT_FALSE(window->LogedIn());
    ASSERT_TRUE(kvtest::PassPostedEvents());
    EXPECT_TRUE(boxes.Texts.empty()) << boxes.Texts[0].toStdString();  // the cancelled socket's error is no news

    NewMail("after");
    ClickSend();
    ASSERT_TRUE(SendEnded());
    EXPECT_EQ(State(), "正在发送邮件");
    DropConnection();
    peer.WaitScripts();
    ASSERT_EQ(peer.Connections(), 2);
    EXPECT_EQ(Occurrences(peer.Received(0), "QUIT"), 0);
    const std::string second = peer.Received(1);
    EXPECT_EQ(Occurrences(second, "AUTH PLAIN"), 1);
    EXPECT_NE(second.find("Subject: after"), std::string::npos);
    EXPECT_EQ(Occurrences(second, "\r\n.\r\n"), 1);
}

TEST_F(WriteMailSend, AfterTheServerClosedTheIdleConnectionTheNextSendLogsInAgainAndIsDelivered)
{
    SmtpScript script;
    script.closeAfterMessages = 1;
    ScriptedPeer peer([&](PeerConnection& c) { kvtest::ServeSmtp(c, script); });
    PointAt(peer.Port());
    WriteShortMail("first");
    ClickSend();
    ASSERT_TRUE(SendEnded());
    peer.WaitScripts();  // the server has closed the connection

    NewMail("second");
    ClickSend();
    ASSERT_TRUE(SendEnded());
    EXPECT_EQ(State(), "正在发送邮件");
    EXPECT_TRUE(window->LogedIn());
    EXPECT_TRUE(boxes.Texts.empty()) << boxes.Texts[0].toStdString();
    DropConnection();
    peer.WaitScripts();
    ASSERT_EQ(peer.Connections(), 2);
    const std::string second = peer.Received(1);
    EXPECT_EQ(Occurrences(second, "AUTH PLAIN"), 1);
    EXPECT_NE(second.find("Subject: second"), std::string::npos);
    EXPECT_EQ(Occurrences(second, "\r\n.\r\n"), 1);
}

TEST_F(WriteMailSend, ARefusedLoginShowsTheServersLineAndTheMendedAccountSendsAfresh)
{
    kvtest::SmtpServerOptions options;
    options.users["bob@example.com"] = "S3cret-pw";
    options.authRequired = true;
    kvtest::SmtpTestServer smtp(options);
    PointAt(smtp.Port());
    account->Config->SetPWD("wrong");
    WriteShortMail("refused");
    ClickSend();
    ASSERT_TRUE(SendEnded());
    // The client tells the refused authentication beside the refusal of the sender that follows it.
    EXPECT_EQ(State().toStdString(),
              "错误信息：服务器拒绝了身份验证（AUTH LOGIN 535 5.7.8 Authentication credentials invalid）："
              "530 5.7.0 Authentication required");
    EXPECT_TRUE(window->Enabled());
    EXPECT_FALSE(window->LogedIn());
    EXPECT_TRUE(smtp.Mails().empty());
    EXPECT_TRUE(boxes.Texts.empty()) << boxes.Texts[0].toStdString();
    kvtest::RenderToPng(window->ProgressDialog(), "FrmGetMails_send_refused");

    account->Config->SetPWD("S3cret-pw");
    ClickSend();
    ASSERT_TRUE(SendEnded());
    EXPECT_EQ(State(), "正在发送邮件");
    ASSERT_EQ(smtp.Mails().size(), 1u);
    EXPECT_NE(smtp.Mails()[0].envelope.find("AUTH: bob@example.com"), std::string::npos);
}

// The "错误" box of a send that cannot connect comes while the send runs; when the send ends the window comes forward
// with its progress dialog, and the box stays above both and keeps the keys.
TEST_F(WriteMailSend, AFailedSendsErrorBoxStaysAboveTheWindowAndTakesTheKeys)
{
    boxes.Stop();
    PointAt(kvtest::FreeLoopbackPort()); // nobody listens there
    WriteShortMail("nobody");
    QString caption;
    QWidget* owner = nullptr;
    bool activeAfterTheSend = false, closedByEnter = false;
    kvtest::ModalDriver<TMsgForm> answer([&](TMsgForm* box) {
        QPointer<TMsgForm> guard(box);
        caption = box->Caption();
        owner = box->PopupParent();
        EXPECT_TRUE(SendEnded());
        activeAfterTheSend = kvtest::WaitFor([box] { return QApplication::activeWindow() == box; });
        kvtest::RenderToPng(window, "compose-failed-send");
        if (QWindow* focus = QGuiApplication::focusWindow())
            QTest::keyClick(focus, Qt::Key_Return);
        closedByEnter = guard && box->ModalResult() == mrOk;
        if (guard && box->ModalResult() == mrNone)
            box->SetModalResult(mrOk); // the keys went elsewhere: the case ends anyway
    });
    ClickSend();
    ASSERT_TRUE(kvtest::WaitFor([&] { return answer.Acted(); }));
    ASSERT_TRUE(SendEnded());
    EXPECT_EQ(caption, QStringLiteral("错误"));
    EXPECT_EQ(owner, window->ProgressDialog()) << "the box belongs to the send's progress dialog";
    EXPECT_EQ(window->ProgressDialog()->PopupParent(), window);
    EXPECT_TRUE(activeAfterTheSend) << "the box keeps the activation when the window comes forward";
    EXPECT_TRUE(closedByEnter) << "Enter reaches the box";
    EXPECT_TRUE(window->Enabled());
}

TEST_F(WriteMailSend, TheDialogCountsTheTextAfterDataToOneHundredPercentAndShowsTheRate)
{
    kvtest::SmtpTestServer smtp;
    PointAt(smtp.Port());
    window->EdtSEndTo->SetText("a@x.com");
    window->EdtSubject->SetText("progress");
    // Some kilobytes of text, so the data goes in several writes.
    QStringList lines;
    for (int i = 0; i < 60; ++i) lines << QStringLiteral("第%1行：报价单的内容，a line of the offer.").arg(i);
    const QString text = lines.join(QLatin1Char(' '));
    TypeIntoEditor(text);
    ClickSend();
    ASSERT_TRUE(SendEnded());
    TFrmGetMails* dialog = window->ProgressDialog();
    ASSERT_EQ(smtp.Mails().size(), 1u);
    ASSERT_TRUE(dialog->Watch);
    // Counting began with the "DATA" line; the text's writes make up the message as it went on the wire
    // (dot-stuffed), the final "." is left out.
    const std::string data = smtp.Mails()[0].data;
    EXPECT_EQ(static_cast<std::int64_t>(data.size()), window->MessageSize() + 2);
    const std::int64_t stuffed = (data.rfind('.', 0) == 0 ? 1 : 0) + Occurrences(data, "\r\n.");
    EXPECT_TRUE(dialog->Watch->Counting);
    EXPECT_EQ(dialog->Watch->Bytes, window->MessageSize() + 2 + stuffed);
    EXPECT_GT(window->MessageSize(), 3000);
    EXPECT_TRUE(kvtest::WaitFor([&] { return dialog->KvProgressBar1->Position() == 100; }));
    EXPECT_TRUE(QRegularExpression("^\\d+\\.\\d\\dKB/S$").match(dialog->KvLabel4->Caption()).hasMatch())
        << dialog->KvLabel4->Caption().toStdString();
    EXPECT_EQ(dialog->KvLabel2->Caption(), "127.0.0.1");
    EXPECT_EQ(dialog->KvSpeedButton1->Caption(), "完成");
    kvtest::RenderToPng(dialog, "FrmGetMails_sent");
}

TEST_F(WriteMailSend, NoSecondSendStartsWhileOneRuns)
{
    std::atomic<int> stalled{0};
    SmtpScript script;
    script.stallInData = {0};
    script.stalled = &stalled;
    ScriptedPeer peer([&](PeerConnection& c) { kvtest::ServeSmtp(c, script); });
    PointAt(peer.Port());
    WriteShortMail("one");
    ClickSend();
    QPointer<TFrmGetMails> dialog = window->ProgressDialog();
    ASSERT_TRUE(kvtest::WaitFor([&] { return stalled.load() == 1; }));

    // The window is disabled: a click on "发送" reaches nothing.
    kvtest::ClickToolButton(window->KvToolBar1, 0);
    // The menu's "立即发送" path, were it reached, starts nothing either: not even the recipient check.
    window->EdtSEndTo->SetText("bad");
    window->KvToolBar1Buttons0Click(window);
    ASSERT_TRUE(kvtest::PassPostedEvents());
    EXPECT_EQ(window->ProgressDialog(), dialog.data());
    EXPECT_TRUE(window->ThreadRunning());
    EXPECT_TRUE(boxes.Texts.empty()) << boxes.Texts[0].toStdString();
    EXPECT_EQ(peer.Connections(), 1);

    CancelSend();
    ASSERT_TRUE(kvtest::WaitFor([&] { return !window->ThreadRunning(); }));
    peer.WaitScripts();
    EXPECT_EQ(Occurrences(peer.Received(0), "MAIL FROM:"), 1);
}

// An empty mail the user does not want to send: nothing goes out, and the body has the keys for its text.
TEST_F(WriteMailSend, AnEmptyMailAnsweredNoGoesNowhereAndTheBodyTakesTheKeys)
{
    SmtpScript script;
    ScriptedPeer peer([&](PeerConnection& c) { kvtest::ServeSmtp(c, script); });
    PointAt(peer.Port());
    window->EdtSEndTo->SetText("a@x.com");
    window->EdtSubject->SetText("empty");
    ActivateWindow();
    window->EdtSubject->SetFocus();
    boxes.SetAnswer(mrNo);
    ClickSend();
    ASSERT_TRUE(kvtest::PassPostedEvents());
    EXPECT_EQ(boxes.Texts, std::vector<QString>{"确定要发送空白邮件？"});
    EXPECT_EQ(window->ProgressDialog(), nullptr);
    EXPECT_EQ(peer.Connections(), 0);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window, kvtest::WaitLimitMs()));
    for (const char c : std::string("xyz")) QTest::keyClick(window->windowHandle(), c);
    EXPECT_TRUE(kvtest::WaitFor([] { return Browser()->GetBodyText().contains("xyz"); }))
        << "the keys went elsewhere: " << Browser()->GetBodyText().toStdString() << "; the editor's page "
        << int(Browser()->EditorState()) << (Browser()->HoldingKeys() ? ", holding keys" : "") << "; focus on "
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
    EXPECT_EQ(window->EdtSubject->Text(), "empty");
}

// ---- the window closed while it sends

enum class Ending { Closed, Freed };

class WriteMailClosedMidSend : public WriteMailSend, public ::testing::WithParamInterface<Ending> {};

TEST_P(WriteMailClosedMidSend, AbortsTheSendAndWaitsForItsThread)
{
    std::atomic<int> stalled{0};
    SmtpScript script;
    script.stallInData = {0};
    script.stalled = &stalled;
    ScriptedPeer peer([&](PeerConnection& c) { kvtest::ServeSmtp(c, script); });
    PointAt(peer.Port());
    QPointer<TFrmWriteMail> other = OpenWindow();
    ASSERT_TRUE(other);
    other->EdtSEndTo->SetText("a@x.com");
    other->EdtSubject->SetText("closing");
    other->KvHtmlEditor1->WriteHtml("<html><head></head><body><p>text</p></body></html>");
    kvtest::ClickToolButton(other->KvToolBar1, 0);
    ASSERT_TRUE(kvtest::WaitFor([&] { return stalled.load() == 1; }));
    ASSERT_TRUE(other->ThreadRunning());
    QPointer<TFrmGetMails> dialog = other->ProgressDialog();

    if (GetParam() == Ending::Closed) {
        other->close();  // as the window system closes it
        EXPECT_EQ(FrmWriteMail, nullptr);
        ASSERT_TRUE(kvtest::WaitFor([&] { return other.isNull(); }));
    } else {
        delete other.data();
    }
    EXPECT_TRUE(dialog.isNull());
    // The connection went without a reply to the text and without QUIT.
    peer.WaitScripts();
    EXPECT_EQ(Occurrences(peer.Received(0), "QUIT"), 0);
    ASSERT_TRUE(kvtest::PassPostedEvents());
    EXPECT_TRUE(boxes.Texts.empty()) << boxes.Texts[0].toStdString();
}

INSTANTIATE_TEST_SUITE_P(Endings, WriteMailClosedMidSend, ::testing::Values(Ending::Closed, Ending::Freed),
                         [](const auto& info) { return info.param == Ending::Closed ? "Closed" : "Freed"; });

}  // namespace
