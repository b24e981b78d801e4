// The SMTP client against a real SMTP server (aiosmtpd) on 127.0.0.1: the message the server stored is compared
// byte for byte with what was sent.
#include "KvSmtpSend.h"

#include "Event.h"
#include "KvTestServers.h"
#include "Thread.h"

#include "KvCoreTest.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

using namespace kv;
using kvtest::SmtpServerOptions;
using kvtest::SmtpTestServer;

namespace {

const std::string User = "sales@example.com";
const std::string Password = "S3cret-pw";

SmtpServerOptions WithUser()
{
    SmtpServerOptions o;
    // The server knows this account, and PointAt gives the client the same credentials.
    o.users[User] = Password;
    return o;
}

// Sets the CA file of the shared test certificates so TLS verification accepts the server; with
// credentials false the client is left without a user name and password.
void PointAt(TKvSmtpSend& smtp, const SmtpTestServer& server, bool credentials = true)
{
    smtp.SetTargetHost("127.0.0.1");
    smtp.SetTargetPort(server.PortText());
    smtp.Sock().SetSSLCAFile(kvtest::SharedTestCertificates().caFile);
    if (credentials) {
        smtp.SetUserName(User);
        smtp.SetPassword(Password);
    }
}

// A message of about `size` bytes whose lines put dot-stuffing to work.
std::vector<std::string> Message(std::size_t size, const std::string& subject = "Offer")
{
    std::vector<std::string> lines{"From: " + User, "To: buyer@example.com", "Subject: " + subject,
                                   "MIME-Version: 1.0", "Content-Type: text/plain; charset=utf-8", ""};
    const char* specials[] = {".", "..", ".leading dot", "", " .", "x.", "\xe4\xb8\xad\xe6\x96\x87 text"};
    std::size_t total = 0;
    // Every 50th line (i = 0, 50, 100 …) takes the next special in turn; the others repeat one
    // letter 20 to 76 times, e.g. i = 1 gives 21 'B's. total counts each body line plus its CRLF
    // but not the headers, and the loop stops only once total reaches size, so the body can run
    // over by one line.
    for (std::size_t i = 0; total < size; ++i) {
        std::string line = i % 50 == 0 ? specials[(i / 50) % 7] : std::string(20 + i % 57, static_cast<char>('A' + i % 26));
        total += line.size() + 2;
        lines.push_back(std::move(line));
    }
    return lines;
}

// Joins every line with CRLF, the form the server stores after undoing dot-stuffing; an empty
// vector gives "".
std::string AsReceived(const std::vector<std::string>& lines)
{
    std::string out;
    for (const auto& l : lines) out += l + "\r\n";
    return out;
}

bool Send(TKvSmtpSend& smtp, const std::vector<std::string>& lines, const std::vector<std::string>& to)
{
    // The declared SIZE is exactly the stored byte count, which the envelope check in the first
    // test relies on.
    std::int64_t size = static_cast<std::int64_t>(AsReceived(lines).size());
    if (!smtp.MailFrom(User, size)) return false;
    // MailTo results are ignored; only MailFrom and MailData decide the outcome.
    for (const auto& r : to) smtp.MailTo(r);
    return smtp.MailData(lines);
}

// The client against the server of the tests, started by Start with the options a test sets.
class KvSmtpSendServer : public ::testing::Test {
protected:
    // Must run after a test has set options, since the server is built from them.
    void Start()
    {
        server = std::make_unique<SmtpTestServer>(options);
        PointAt(smtp, *server);
    }
    void RecordWrites()
    {
        // Keeps only written chunks; Wrote matches a whole chunk exactly, so a command split over
        // two writes would not be found.
        smtp.Sock().SetOnMonitor([this](TTCPBlockSocket&, bool w, std::string_view d) {
            if (w) writes.emplace_back(d);
        });
    }
    bool Wrote(const std::string& text) const { return std::find(writes.begin(), writes.end(), text) != writes.end(); }

    SmtpServerOptions options = WithUser();
    std::unique_ptr<SmtpTestServer> server;
    TKvSmtpSend smtp;
    std::vector<std::string> writes;
};

}  // namespace

TEST_F(KvSmtpSendServer, SendsWithAuthenticationAndTheServerStoresTheSameBytes)
{
    Start();
    ASSERT_TRUE(smtp.Login()) << smtp.ResultString();
    EXPECT_TRUE(smtp.ESMTP());
    EXPECT_TRUE(smtp.AuthDone());
    EXPECT_TRUE(smtp.ESMTPSize());
    EXPECT_EQ(smtp.MaxSize(), 33554432);
    const auto lines = Message(20000);
    ASSERT_TRUE(Send(smtp, lines, {"buyer@example.com", "cc@example.com"})) << smtp.ResultString();
    EXPECT_EQ(smtp.ResultCode(), 250);
    EXPECT_EQ(smtp.EnhCode1(), 2);
    auto mails = server->Mails();
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0].data, AsReceived(lines));
    // The server's envelope lists each entry on its own newline-terminated line, with SIZE equal
    // to the CRLF-joined length.
    EXPECT_EQ(mails[0].envelope, "MAIL FROM:<" + User + ">\nMAIL OPTION: SIZE=" +
                                     std::to_string(AsReceived(lines).size()) +
                                     "\nRCPT TO:<buyer@example.com>\nRCPT TO:<cc@example.com>\nAUTH: " + User + "\n");
}

TEST_F(KvSmtpSendServer, LoginMechanismWhenPlainIsNotOffered)
{
    options.excludeAuth = {"PLAIN"};
    Start();
    RecordWrites();
    ASSERT_TRUE(smtp.Login());
    EXPECT_TRUE(smtp.AuthDone());
    EXPECT_TRUE(Wrote("AUTH LOGIN\r\n"));
    ASSERT_TRUE(Send(smtp, Message(100), {"buyer@example.com"}));
    EXPECT_NE(server->Mails().at(0).envelope.find("AUTH: " + User), std::string::npos);
}

TEST_F(KvSmtpSendServer, FiveMegabytesAndMoreMessagesOverTheKeptConnection)
{
    Start();
    ASSERT_TRUE(smtp.Login());
    // 5 << 20 is 5,242,880 bytes, the least size the first stored mail is checked against.
    const auto big = Message(5u << 20, "Catalogue");
    const auto small = Message(3000, "Follow-up");
    ASSERT_TRUE(Send(smtp, big, {"buyer@example.com"})) << smtp.ResultString();
    ASSERT_TRUE(Send(smtp, small, {"buyer@example.com"})) << smtp.ResultString();
    // An empty line vector still completes a transaction, and the server stores an empty body.
    ASSERT_TRUE(Send(smtp, {}, {"buyer@example.com"})) << "an empty message" << smtp.ResultString();
    auto mails = server->Mails();
    ASSERT_EQ(mails.size(), 3u);
    EXPECT_GE(mails[0].data.size(), 5u << 20);
    EXPECT_TRUE(mails[0].data == AsReceived(big)) << "the 5 MB message differs";
    EXPECT_EQ(mails[1].data, AsReceived(small));
    EXPECT_EQ(mails[2].data, "");
}

TEST_F(KvSmtpSendServer, ImplicitTlsWithAVerifiedCertificate)
{
    options.implicitTls = true;
    Start();
    smtp.SetFullSSL(true);
    ASSERT_TRUE(smtp.Login()) << smtp.Sock().LastErrorDesc();
    EXPECT_TRUE(smtp.Sock().SSLActive());
    EXPECT_TRUE(smtp.AuthDone());
    const auto lines = Message(50000);
    ASSERT_TRUE(Send(smtp, lines, {"buyer@example.com"}));
    EXPECT_EQ(server->Mails().at(0).data, AsReceived(lines));
}

TEST_F(KvSmtpSendServer, ImplicitTlsRefusesAnUntrustedCertificateBeforeAnyPassword)
{
    options.implicitTls = true;
    options.untrustedCertificate = true;
    Start();
    smtp.SetFullSSL(true);
    RecordWrites();
    EXPECT_FALSE(smtp.Login());
    // Verification fails before any SMTP reply is read, so the result string stays empty and no
    // write is recorded.
    EXPECT_EQ(smtp.Sock().LastError(), TTCPBlockSocket::ErrTlsVerify);
    EXPECT_EQ(smtp.ResultString(), "");
    EXPECT_TRUE(writes.empty()) << "nothing, no password above all, was written";
}

TEST_F(KvSmtpSendServer, StartTlsBeforeAuthentication)
{
    options.startTls = true;
    Start();
    smtp.SetAutoTLS(true);
    std::vector<std::pair<bool, std::string>> writes;  // (under TLS, text)
    smtp.Sock().SetOnMonitor([&](TTCPBlockSocket& s, bool w, std::string_view d) {
        if (w) writes.emplace_back(s.SSLActive(), std::string(d));
    });
    ASSERT_TRUE(smtp.Login()) << smtp.ResultString() << smtp.Sock().LastErrorDesc();
    EXPECT_TRUE(smtp.Sock().SSLActive());
    EXPECT_TRUE(smtp.AuthDone());
    // After STARTTLS the capabilities come from the second EHLO, which no longer offers STARTTLS.
    EXPECT_EQ(smtp.FindCap("STARTTLS"), "") << "capabilities are those of the second EHLO";
    for (const auto& [tls, text] : writes) {
        // rfind from position 0 is a prefix test, so only writes that start with AUTH are checked.
        if (text.rfind("AUTH", 0) == 0) {
            EXPECT_TRUE(tls) << "the password went out in the clear";
        }
    }
    ASSERT_TRUE(Send(smtp, Message(1000), {"buyer@example.com"}));
    EXPECT_EQ(server->Mails().size(), 1u);
}

TEST_F(KvSmtpSendServer, WithoutAutoTlsStartTlsIsNotUsed)
{
    options.startTls = true;
    Start();
    ASSERT_TRUE(smtp.Login());
    EXPECT_FALSE(smtp.Sock().SSLActive());
    EXPECT_EQ(smtp.FindCap("STARTTLS"), "STARTTLS");
}

TEST_F(KvSmtpSendServer, WrongPasswordLogsInButTheRefusalNamesTheAuthentication)
{
    options.authRequired = true;
    Start();
    smtp.SetPassword("wrong");
    // Login succeeds even though authentication fails; the failure shows up only when MAIL is
    // refused with 530, and the result string then names the earlier AUTH LOGIN 535.
    EXPECT_TRUE(smtp.Login());
    EXPECT_FALSE(smtp.AuthDone());
    EXPECT_FALSE(smtp.MailFrom(User, 10));
    EXPECT_EQ(smtp.ResultCode(), 530);
    EXPECT_NE(smtp.ResultString().find("AUTH LOGIN 535"), std::string::npos) << smtp.ResultString();
    EXPECT_TRUE(server->Mails().empty());
}

TEST_F(KvSmtpSendServer, AbandonedTransactionIsResetBeforeTheNextSend)
{
    Start();
    ASSERT_TRUE(smtp.Login());
    // MAIL is accepted but no DATA follows; Send's own MailFrom must still succeed, so the client
    // resets the open transaction first.
    ASSERT_TRUE(smtp.MailFrom(User, 10));  // the send stops here
    const auto lines = Message(500);
    ASSERT_TRUE(Send(smtp, lines, {"buyer@example.com"})) << "no nested MAIL: " << smtp.ResultString();
    EXPECT_EQ(server->Mails().at(0).data, AsReceived(lines));
}

TEST_F(KvSmtpSendServer, ServerGoneClosesTheSocketAndTheNextLoginReportsIt)
{
    Start();
    ASSERT_TRUE(smtp.Login());
    int closes = 0;
    // Counts HR_SocketClose reports only; the failing MailFrom must close the socket exactly once.
    smtp.Sock().SetOnStatus([&](TTCPBlockSocket&, THookSocketReason r, const std::string&) { closes += r == HR_SocketClose; });
    server->Stop();
    EXPECT_FALSE(smtp.MailFrom(User, 10));
    EXPECT_FALSE(smtp.Sock().IsOpen());
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(smtp.Login());
}

// The send road: a worker thread drives the client, the progress reaches the main thread through synchronized
// calls, and the main thread may abort (abort flag, abort event, socket close) as the progress dialog does.
namespace {

// Runs Login, MailFrom, MailTo and MailData in order, checking the named abort event between steps
// and stopping at the first failure or abort.
class SendThread : public TThread {
public:
    SendThread(TKvSmtpSend& smtp, std::vector<std::string> lines, const std::string& abortName)
        : smtp_(smtp), lines_(std::move(lines)), abort_(abortName)
    {
    }
    // Joins in the destructor so the thread never outlives the client and lines it works on.
    ~SendThread() override { WaitFor(); }
    std::atomic<bool> result{false};
    std::string failure;  // read on the main thread after WaitFor

protected:
    void Execute() override
    {
        // Each check waits up to 10 ms on the event, so an unset event delays every step by that
        // much.
        auto aborted = [&] { return abort_.WaitFor(10); };
        bool ok = smtp_.Login();
        if (ok && !aborted()) ok = smtp_.MailFrom(User, static_cast<std::int64_t>(AsReceived(lines_).size()));
        if (ok && !aborted()) smtp_.MailTo("buyer@example.com");
        if (ok && !aborted()) ok = smtp_.MailData(lines_);
        if (!ok) {
            std::string text = smtp_.ResultString();
            // failure is written through Synchronize so the main thread reads it without a race
            // after WaitFor.
            Synchronize([&] { failure = text; });
        }
        // Even when every step succeeded, a set abort event makes the result false.
        result.store(ok && !abort_.IsSet());
    }

private:
    TKvSmtpSend& smtp_;
    std::vector<std::string> lines_;
    TEvent abort_;
};

using KvSmtpSendThreaded = KvSmtpSendServer;  // the application comes from KvCoreTest.h

// Hooks the socket as the progress dialog does: counts the DATA bytes on the send thread and shows the percent
// on the main thread.
struct Progress {
    // Only writes after a chunk that starts with DATA\r\n are counted, so the commands before it
    // never add to the bytes.
    std::atomic<bool> counting{false};
    std::atomic<long long> bytes{0};
    // Defaults to 1 so the percent division never divides by zero; the tests set the real
    // CRLF-joined size.
    long long total = 1;
    int shownPercent = 0;   // main thread only
    int updates = 0;        // main thread only
    void Hook(TKvSmtpSend& smtp)
    {
        smtp.Sock().SetOnMonitor([this](TTCPBlockSocket&, bool writing, std::string_view d) {
            if (writing && d.substr(0, 6) == "DATA\r\n") counting.store(true);
        });
        smtp.Sock().SetOnStatus([this](TTCPBlockSocket&, THookSocketReason r, const std::string& v) {
            // The status value is the decimal count of bytes written; writes of 10 bytes or fewer
            // are skipped, such as short trailers after the body.
            if (r != HR_WriteCount || !counting.load()) return;
            long long n = std::stoll(v);
            if (n <= 10) return;
            long long sent = bytes += n;
            // Capped at 100; e.g. 30,000 of 300,000 bytes sent gives 10.
            int percent = static_cast<int>(std::min<long long>(100, sent * 100 / total));
            // Runs on the main thread, so shownPercent and updates need no atomics.
            TThread::Synchronize([this, percent] {
                shownPercent = percent;
                ++updates;
            });
        });
    }
};

}  // namespace

TEST_F(KvSmtpSendThreaded, SendThreadReportsProgressOnTheMainThread)
{
    Start();
    const auto lines = Message(300000);
    Progress progress;
    progress.total = static_cast<long long>(AsReceived(lines).size());
    progress.Hook(smtp);
    // The time stamp keeps the event name unique per run; the thread's TEvent and any test TEvent
    // made with this name refer to the same event.
    const std::string abortName = "SmtpFrmWriteMail" + EventTimeStamp() + "Abort";
    SendThread thread(smtp, lines, abortName);
    thread.Start();
    thread.WaitFor();
    EXPECT_TRUE(thread.result.load()) << thread.failure;
    EXPECT_EQ(progress.shownPercent, 100);
    // A 300,000-byte message is expected to be written in more than 100 counted blocks, each
    // producing one update.
    EXPECT_GT(progress.updates, 100) << "one report per written block";
    EXPECT_EQ(server->Mails().at(0).data, AsReceived(lines));
}

TEST_F(KvSmtpSendThreaded, MainThreadAbortStopsTheSendAndTheClientSendsAgain)
{
    Start();
    const auto lines = Message(2u << 20);
    Progress progress;
    progress.total = static_cast<long long>(AsReceived(lines).size());
    progress.Hook(smtp);
    const std::string abortName = "SmtpFrmWriteMail" + EventTimeStamp() + "Abort";
    TEvent abort(abortName);
    SendThread thread(smtp, lines, abortName);
    thread.Start();
    // The close button: once a tenth is out, set the abort event, abort the client and close its socket.
    ASSERT_TRUE(WaitPumping([&] { return progress.shownPercent >= 10; }, kvtest::WaitLimitMs()));
    // The event is set first so the thread's next check sees it, then Abort and closing the socket
    // stop a write already in progress.
    abort.SetEvent();
    smtp.Abort();
    smtp.Sock().CloseSocket();
    thread.WaitFor();
    EXPECT_FALSE(thread.result.load());
    EXPECT_LT(progress.shownPercent, 100);
    EXPECT_TRUE(server->Mails().empty()) << "an aborted message is not delivered";

    // Without the reset the new thread would see the event still set and report false even after a
    // good send.
    abort.ResetEvent();
    // The same client is reused after the abort; its Login must reconnect over a fresh socket.
    SendThread again(smtp, Message(1000), abortName);
    again.Start();
    again.WaitFor();
    EXPECT_TRUE(again.result.load()) << again.failure;
    EXPECT_EQ(server->Mails().size(), 1u);
}
