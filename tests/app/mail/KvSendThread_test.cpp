// The send thread against aiosmtpd and a scripted SMTP peer on 127.0.0.1: the dialogue of one send, the kept
// connection, refused recipients, failures and the abort.
#include "KvSendThread.h"

#include "KvConfig.h"
#include "KvCoreTest.h"
#include "KvScriptedPeer.h"
#include "KvSmtpScript.h"
#include "KvTestServers.h"
#include "Thread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <pugixml.hpp>
#include <set>
#include <string>
#include <vector>

using kv::TKvSmtpSend;
using kvtest::PeerConnection;
using kvtest::ScriptedPeer;
using kvtest::ServeSmtp;
using kvtest::SmtpScript;

namespace {

// The one account the test servers accept: PointAt gives these credentials to the client, and the
// tests that use an authenticating server register the same pair there.
const std::string User = "sales@example.com";
const std::string Password = "S3cret-pw";

// The line that begins with a dot tests that the data arrives with that line exactly as written,
// since the first test compares the server's stored data with these lines.
std::vector<std::string> MessageLines(const std::string& subject)
{
    return {"From: " + User, "To: a@x.com", "Subject: " + subject, "", "Hello,", ".a line with a dot", "Bye."};
}

// Counts each line plus its CRLF, then takes off the last CRLF, because no line end follows the
// final line. For example, lines "ab" and "c" give (2+2)+(1+2)-2 = 5, the length of "ab\r\nc". Job
// always passes seven lines, so the -2 an empty list would give never comes up.
std::int64_t SizeOf(const std::vector<std::string>& lines)
{
    std::int64_t size = 0;
    for (const std::string& line : lines) size += static_cast<std::int64_t>(line.size()) + 2;
    return size - 2;
}

// Unlike SizeOf, every line here ends with CRLF, the last one included, which is how the test
// server stores the data.
std::string AsReceived(const std::vector<std::string>& lines)
{
    std::string out;
    for (const std::string& line : lines) out += line + "\r\n";
    return out;
}

class SendThreadTest : public ::testing::Test {
protected:
    // The CA file lets the socket verify the test certificates whenever TLS is used. The password
    // parameter lets a test log in with a wrong one.
    void PointAt(int port, const std::string& password = Password)
    {
        client->SetTargetHost("127.0.0.1");
        client->SetTargetPort(std::to_string(port));
        client->SetUserName(User);
        client->SetPassword(password);
        client->Sock().SetSSLCAFile(kvtest::SharedTestCertificates().caFile);
    }

    // Size comes from SizeOf, so the SIZE= option the server sees in MAIL FROM is that sum.
    TSendJob Job(const std::string& subject, std::vector<std::string> to, std::vector<std::string> cc = {})
    {
        TSendJob job;
        job.To = std::move(to);
        job.CC = std::move(cc);
        job.Lines = MessageLines(subject);
        job.Size = SizeOf(job.Lines);
        return job;
    }

    // Runs one send to its end, as the compose window does; the abort hook runs once the thread has started.
    struct Outcome {
        bool succeeded = false;
        bool aborted = false;
        std::vector<std::string> statuses;
        std::vector<std::string> accepted;
    };
    // The thread gets the fixture's client and logedIn flag, so a connection and login made by one
    // call stay for the next call in the same test. The time stamp gives each call its own abort
    // event name. WaitPumping runs the main loop until OnTerminate sets ended. Only after that are
    // the thread's results read, because the callbacks write into the locals here.
    Outcome Send(TSendJob job, const std::function<void(TSendThread&)>& whileRunning = {})
    {
        Outcome out;
        bool ended = false;
        auto thread = std::make_unique<TSendThread>(*client, logedIn, std::move(job),
                                                    "SmtpTest" + kv::EventTimeStamp() + "Abort");
        thread->OnStepStatus = [&](const std::string& text) { out.statuses.push_back(text); };
        thread->OnTerminate = [&](kv::TThread*) { ended = true; };
        thread->Start();
        if (whileRunning) whileRunning(*thread);
        EXPECT_TRUE(kv::WaitPumping([&] { return ended; }, kvtest::WaitLimitMs()));
        out.succeeded = thread->Succeeded();
        out.aborted = thread->Aborted();
        out.accepted = thread->Accepted();
        return out;
    }

    // Tests replace this client when the connection should not be reused. The thread sets the
    // shared logedIn flag to true once it has logged in.
    std::unique_ptr<TKvSmtpSend> client = std::make_unique<TKvSmtpSend>();
    std::shared_ptr<std::atomic<bool>> logedIn = std::make_shared<std::atomic<bool>>(false);
};

TEST_F(SendThreadTest, OneSendLogsInSendsSenderWithSizeEveryToThenCcAndTheData)
{
    kvtest::SmtpServerOptions options;
    options.users[User] = Password;
    options.authRequired = true;
    kvtest::SmtpTestServer server(options);
    PointAt(server.Port());
    TSendJob job = Job("Offer", {"a@x.com", " b@y.com "}, {"c@z.com"});
    const std::vector<std::string> lines = job.Lines;
    const Outcome out = Send(std::move(job));
    EXPECT_TRUE(out.succeeded);
    EXPECT_TRUE(out.statuses.empty());
    EXPECT_TRUE(logedIn->load());
    const auto mails = server.Mails();
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0].data, AsReceived(lines));
    EXPECT_EQ(mails[0].envelope, "MAIL FROM:<" + User + ">\nMAIL OPTION: SIZE=" + std::to_string(SizeOf(lines)) +
                                     "\nRCPT TO:<a@x.com>\nRCPT TO:<b@y.com>\nRCPT TO:<c@z.com>\nAUTH: " + User + "\n");
}

// The second send reuses the client's open connection. Resetting the client closes that
// connection, which lets the peer's script end. No QUIT is counted, so dropping the client sends
// none.
TEST_F(SendThreadTest, TwoSendsShareOneConnectionWithoutASecondLogin)
{
    ScriptedPeer peer([](PeerConnection& c) { ServeSmtp(c, SmtpScript{}); });
    PointAt(peer.Port());
    EXPECT_TRUE(Send(Job("first", {"a@x.com"})).succeeded);
    EXPECT_TRUE(Send(Job("second", {"a@x.com"})).succeeded);
    client.reset();
    peer.WaitScripts();
    EXPECT_EQ(peer.Connections(), 1);
    const std::string received = peer.Received(0);
    EXPECT_EQ(kvtest::Occurrences(received, "EHLO "), 1);
    EXPECT_EQ(kvtest::Occurrences(received, "AUTH PLAIN"), 1);
    EXPECT_EQ(kvtest::Occurrences(received, "Subject: "), 2);
    EXPECT_EQ(kvtest::Occurrences(received, "QUIT"), 0);
}

// The peer closes the connection after one message. The second send must notice the dead
// connection and connect and log in again without showing a status.
TEST_F(SendThreadTest, AConnectionTheServerClosedWhileIdleIsFoundAndTheNextSendLogsInAgain)
{
    SmtpScript script;
    script.closeAfterMessages = 1;
    ScriptedPeer peer([&](PeerConnection& c) { ServeSmtp(c, script); });
    PointAt(peer.Port());
    EXPECT_TRUE(Send(Job("first", {"a@x.com"})).succeeded);
    peer.WaitScripts();  // the server has closed the first connection
    const Outcome second = Send(Job("second", {"a@x.com"}));
    EXPECT_TRUE(second.succeeded);
    EXPECT_TRUE(second.statuses.empty());
    client.reset();
    peer.WaitScripts();
    ASSERT_EQ(peer.Connections(), 2);
    EXPECT_NE(peer.Received(1).find("Subject: second"), std::string::npos);
}

// Each refusal is reported as the Chinese prefix, the address and the server's reply line.
// Accepted keeps the recipients the server took, in order, and the message still goes in a single
// DATA.
TEST_F(SendThreadTest, ARefusedRecipientIsToldAndTheOthersStillGetTheMessage)
{
    SmtpScript script;
    script.refused = {"b@y.com"};
    ScriptedPeer peer([&](PeerConnection& c) { ServeSmtp(c, script); });
    PointAt(peer.Port());
    const Outcome out = Send(Job("Offer", {"a@x.com", "b@y.com"}, {"c@z.com"}));
    EXPECT_TRUE(out.succeeded);
    EXPECT_EQ(out.statuses,
              std::vector<std::string>{"收件人被拒绝：b@y.com 550 5.1.1 <b@y.com>: Recipient address rejected"});
    EXPECT_EQ(out.accepted, (std::vector<std::string>{"a@x.com", "c@z.com"}));
    client.reset();
    peer.WaitScripts();
    EXPECT_EQ(kvtest::Occurrences(peer.Received(0), "DATA\r\n"), 1);
}

TEST_F(SendThreadTest, WhenEveryRecipientIsRefusedNoDataGoesAndTheSendFails)
{
    SmtpScript script;
    script.refused = {"a@x.com", "c@z.com"};
    ScriptedPeer peer([&](PeerConnection& c) { ServeSmtp(c, script); });
    PointAt(peer.Port());
    const Outcome out = Send(Job("Offer", {"a@x.com"}, {"c@z.com"}));
    EXPECT_FALSE(out.succeeded);
    ASSERT_EQ(out.statuses.size(), 2u);
    EXPECT_EQ(out.statuses[1], "收件人被拒绝：c@z.com 550 5.1.1 <c@z.com>: Recipient address rejected");
    client.reset();
    peer.WaitScripts();
    EXPECT_EQ(kvtest::Occurrences(peer.Received(0), "DATA"), 0);
}

// A failed login gives one status: the "错误信息：" prefix followed by the server's 535 line. logedIn
// stays false, so once the password is right the next send logs in again on the same client.
TEST_F(SendThreadTest, ARefusedLoginShowsTheServersLineAndTheNextSendLogsInAfresh)
{
    kvtest::SmtpServerOptions options;
    options.users[User] = Password;
    options.authRequired = true;
    kvtest::SmtpTestServer server(options);
    PointAt(server.Port(), "wrong");
    const Outcome out = Send(Job("Offer", {"a@x.com"}));
    EXPECT_FALSE(out.succeeded);
    ASSERT_EQ(out.statuses.size(), 1u);
    EXPECT_EQ(out.statuses[0].rfind("错误信息：", 0), 0u) << out.statuses[0];
    EXPECT_NE(out.statuses[0].find("535 "), std::string::npos) << out.statuses[0];
    EXPECT_FALSE(logedIn->load());
    EXPECT_TRUE(server.Mails().empty());

    client->SetPassword(Password);  // the account mended
    EXPECT_TRUE(Send(Job("Offer", {"a@x.com"})).succeeded);
    EXPECT_EQ(server.Mails().size(), 1u);
}

// Nothing listens on this port, so the status is the error prefix plus the socket's own last error
// text. That text must not be empty.
TEST_F(SendThreadTest, NoServerShowsTheSocketsText)
{
    PointAt(kvtest::FreeLoopbackPort());
    const Outcome out = Send(Job("Offer", {"a@x.com"}));
    EXPECT_FALSE(out.succeeded);
    ASSERT_EQ(out.statuses.size(), 1u);
    EXPECT_EQ(out.statuses[0], "错误信息：" + client->Sock().LastErrorDesc());
    EXPECT_GT(client->Sock().LastErrorDesc().size(), 0u);
}

TEST_F(SendThreadTest, AnAbortMidDataEndsTheSendAndANewClientDeliversTheNext)
{
    std::atomic<int> stalled{0};
    SmtpScript stall;
    stall.stallInData = {0};
    stall.stalled = &stalled;
    ScriptedPeer stalling([&](PeerConnection& c) { ServeSmtp(c, stall); });
    PointAt(stalling.Port());
    const Outcome out = Send(Job("stalled", {"a@x.com"}), [&](TSendThread& thread) {
        // The server has taken DATA and the text; the thread waits for its reply.
        ASSERT_TRUE(kv::WaitPumping([&] { return stalled.load() == 1; }, kvtest::WaitLimitMs()));
        // The thread's abort event, the client's abort and the socket close all happen while the
        // thread waits for the reply to the data. The outcome must count as aborted, with no
        // status text.
        thread.AbortEvent().SetEvent();
        client->Abort();
        client->Sock().CloseSocket();
    });
    EXPECT_TRUE(out.aborted);
    EXPECT_FALSE(out.succeeded);
    EXPECT_TRUE(out.statuses.empty());

    // The window drops its client after an abort.
    client = std::make_unique<TKvSmtpSend>();
    // A new client has never logged in, so the shared flag is cleared to match it.
    logedIn->store(false);
    kvtest::SmtpTestServer server;
    PointAt(server.Port());
    EXPECT_TRUE(Send(Job("after", {"a@x.com"})).succeeded);
    ASSERT_EQ(server.Mails().size(), 1u);
    EXPECT_NE(server.Mails()[0].data.find("Subject: after"), std::string::npos);
}

}  // namespace

// The account's settings as the compose window gives them: without the SSL flag, STARTTLS whenever the server
// offers it, and the certificate checked before any credential goes out.
TEST_F(SendThreadTest, AnAccountWithoutTheSslFlagUsesStartTlsWhenOfferedAndChecksTheCertificateFirst)
{
    // The certificate with the wrong name must fail verification, so nothing is delivered for that
    // row.
    struct Row {
        const char* name;
        bool wrongName;
        bool delivered;
    } rows[] = {{"a certificate for the server", false, true}, {"a certificate for another name", true, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        kvtest::SmtpServerOptions options;
        options.users[User] = Password;
        options.authRequired = true;
        options.startTls = true;
        options.wrongNameCertificate = row.wrongName;
        kvtest::SmtpTestServer server(options);
        pugi::xml_document settings;
        // The account sits on a fresh XML node. SetSmtpAccount moves its settings into the new
        // client, and with no SSL flag set, FullSSL stays false.
        TKvMailConfig account(settings.append_child("MailConfigNode"));
        account.SetEmailAddress(User);
        account.SetPWD(Password);
        account.SetSMTPServer("127.0.0.1");
        account.SetSMTPPort(server.Port());
        client = std::make_unique<TKvSmtpSend>();
        logedIn->store(false);
        SetSmtpAccount(*client, &account);
        EXPECT_FALSE(client->FullSSL());
        client->Sock().SetSSLCAFile(kvtest::SharedTestCertificates().caFile);
        std::mutex lock;
        std::vector<std::pair<bool, std::string>> writes;  // (under TLS, text), from the send thread
        // The monitor runs on the send thread, so the lock guards writes. Each write records
        // whether TLS was active when the text went out.
        client->Sock().SetOnMonitor([&](kv::TTCPBlockSocket& socket, bool writing, std::string_view data) {
            std::lock_guard guard(lock);
            if (writing) writes.emplace_back(socket.SSLActive(), std::string(data));
        });
        const Outcome out = Send(Job("Offer", {"a@x.com"}));
        EXPECT_EQ(out.succeeded, row.delivered);
        EXPECT_EQ(server.Mails().size(), row.delivered ? 1u : 0u);
        std::lock_guard guard(lock);
        const auto sent = [&](const std::string& prefix) {
            return std::any_of(writes.begin(), writes.end(), [&](const auto& w) { return w.second.rfind(prefix, 0) == 0; });
        };
        EXPECT_TRUE(sent("STARTTLS"));
        // Every write that starts with AUTH must have been made under TLS.
        for (const auto& [tls, text] : writes) {
            if (text.rfind("AUTH", 0) == 0) {
                EXPECT_TRUE(tls) << "a credential went out in the clear";
            }
        }
        // For the failing row, no AUTH goes out and the status names the STARTTLS failure together
        // with the verification error.
        if (row.delivered) {
            EXPECT_TRUE(sent("AUTH"));
        } else {
            EXPECT_FALSE(sent("AUTH"));
            ASSERT_EQ(out.statuses.size(), 1u);
            EXPECT_EQ(out.statuses[0].rfind("错误信息：无法建立安全连接（STARTTLS）：", 0), 0u) << out.statuses[0];
            EXPECT_NE(out.statuses[0].find("certificate verification failed"), std::string::npos) << out.statuses[0];
        }
        // The monitor captures this loop pass's locals, so it is cleared before they go out of
        // scope.
        client->Sock().SetOnMonitor(nullptr);
    }
}
