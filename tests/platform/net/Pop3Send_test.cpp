// The POP3 client session: STLS against Dovecot, and replies that do not arrive whole.
#include "Pop3Send.h"

#include "KvDovecotServer.h"
#include "KvScriptedPeer.h"

#include <gtest/gtest.h>

using namespace kv;
using kvtest::PeerConnection;
using kvtest::ScriptedPeer;

namespace {

// Opens the protected steps, to drive a session by hand.
class Pop3Session : public TPOP3Send {
public:
    Pop3Session(const std::string& port, int timeoutMs = kvtest::WaitLimitMs())
    {
        SetTargetHost("127.0.0.1");
        SetTargetPort(port);
        SetTimeout(timeoutMs);
    }
    bool Open() { return Connect() && ReadResult(false); }
    using TPOP3Send::Command;
};

TEST(Pop3Send, StlsTurnsThePlainSessionIntoAVerifiedTlsOne)
{
    kvtest::DovecotTestServer server;
    server.AddUser("carol", "pw-3");
    server.AddMessage("carol", "Subject: x\r\n\r\nbody\r\n");
    Pop3Session s(server.PortText());
    s.Sock().SetSSLCAFile(kvtest::SharedTestCertificates().caFile);
    ASSERT_TRUE(s.Open()) << s.ResultString();
    ASSERT_TRUE(s.StartTLS()) << s.ResultString();
    EXPECT_TRUE(s.Sock().SSLActive());
    s.SetUserName("carol");
    EXPECT_TRUE(s.Command("USER carol", false));
    EXPECT_TRUE(s.Command("PASS pw-3", false)) << s.ResultString();
    EXPECT_TRUE(s.List(0));
    EXPECT_EQ(s.FullResult(), std::vector<std::string>{"1 20"});
    EXPECT_TRUE(s.Logout());
    EXPECT_FALSE(s.Sock().IsOpen());
}

TEST(Pop3Send, StlsWithAnUntrustedCertificateFailsAndCloses)
{
    kvtest::DovecotTestServer server({.untrustedCertificate = true});
    Pop3Session s(server.PortText());
    s.Sock().SetSSLCAFile(kvtest::SharedTestCertificates().caFile);
    ASSERT_TRUE(s.Open());
    EXPECT_FALSE(s.StartTLS());
    EXPECT_NE(s.ResultString().find("certificate verification failed"), std::string::npos) << s.ResultString();
    EXPECT_FALSE(s.Sock().IsOpen());
}

// With AutoTLS the login upgrades whenever the server offers STLS, and checks the certificate before any
// credential: a certificate for another name ends the login with the reason.
TEST(Pop3Send, AutoTlsLogsInOverStlsAndAWrongNameStopsBeforeTheCredentials)
{
    struct Row {
        const char* name;
        bool wrongName;
    } rows[] = {{"the server's certificate", false}, {"a certificate for another name", true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        kvtest::DovecotTestServer server({.wrongNameCertificate = row.wrongName});
        server.AddUser("carol", "pw-3");
        Pop3Session s(server.PortText());
        s.Sock().SetSSLCAFile(kvtest::SharedTestCertificates().caFile);
        s.SetUserName("carol");
        s.SetPassword("pw-3");
        s.SetAutoTLS(true);
        std::vector<std::pair<bool, std::string>> writes;
        s.Sock().SetOnMonitor([&](TTCPBlockSocket& socket, bool writing, std::string_view data) {
            if (writing) writes.emplace_back(socket.SSLActive(), std::string(data));
        });
        EXPECT_EQ(s.Login(), !row.wrongName) << s.ResultString();
        ASSERT_FALSE(writes.empty());
        EXPECT_EQ(writes[0].second, "CAPA\r\n");
        EXPECT_EQ(writes[1].second, "STLS\r\n");
        for (const auto& [tls, text] : writes) {
            if (text.rfind("USER", 0) == 0 || text.rfind("PASS", 0) == 0 || text.rfind("APOP", 0) == 0) {
                EXPECT_TRUE(tls) << text;
            }
        }
        if (row.wrongName) {
            EXPECT_EQ(writes.size(), 2u) << "nothing after STLS";
            EXPECT_EQ(s.ResultString().rfind("无法建立安全连接（STLS）：服务器证书验证失败", 0), 0u)
                << s.ResultString();
            EXPECT_FALSE(s.Sock().IsOpen());
        } else {
            EXPECT_TRUE(s.Sock().SSLActive());
            EXPECT_EQ(writes[2].second, "CAPA\r\n") << "asked again under TLS";
            EXPECT_TRUE(s.Logout());
        }
    }
}

TEST(Pop3Send, WithoutAutoTlsTheSessionStaysAsItWas)
{
    kvtest::DovecotTestServer server;
    server.AddUser("carol", "pw-3");
    Pop3Session s(server.PortText());
    s.SetUserName("carol");
    s.SetPassword("pw-3");
    ASSERT_TRUE(s.Login()) << s.ResultString();
    EXPECT_FALSE(s.Sock().SSLActive());
    EXPECT_TRUE(s.Logout());
}

TEST(Pop3Send, AMultiLineReplyCutShortClosesTheSession)
{
    ScriptedPeer peer([](PeerConnection& c) {
        c.Send("+OK hi\r\n");
        c.ReadLine();
        c.Send("+OK\r\n1 10\r\n2 2");
        c.WaitClosed();
    });
    Pop3Session s(std::to_string(peer.Port()), 200);
    ASSERT_TRUE(s.Open());
    EXPECT_FALSE(s.List(0));
    EXPECT_NE(s.ResultString().find("timed out"), std::string::npos) << s.ResultString();
    EXPECT_FALSE(s.Sock().IsOpen());  // a late rest of the reply can never pass for the next answer
}

struct EndlessCase {
    const char* name;
    std::string line;  // repeated for ever after "+OK"
};

void PrintTo(const EndlessCase& c, std::ostream* os) { *os << c.name; }

class Pop3SendEndless : public ::testing::TestWithParam<EndlessCase> {};

TEST_P(Pop3SendEndless, AReplyThatNeverEndsIsCutAtItsBoundAndCloses)
{
    const std::string line = GetParam().line;
    ScriptedPeer peer([&](PeerConnection& c) {
        c.Send("+OK hi\r\n");
        c.ReadLine();
        std::string lines;
        while (lines.size() < 65536) lines += line;
        c.Send("+OK\r\n");
        while (c.Send(lines)) {
        }
    });
    Pop3Session s(std::to_string(peer.Port()));
    ASSERT_TRUE(s.Open());
    EXPECT_FALSE(s.List(0));
    EXPECT_EQ(s.ResultString(), "服务器的应答过长（超过 16 MiB 或 1000000 行），连接已断开");
    EXPECT_TRUE(s.FullResult().empty());
    EXPECT_FALSE(s.Sock().IsOpen());  // the rest of the reply can never pass for the next answer
}

INSTANTIATE_TEST_SUITE_P(Replies, Pop3SendEndless,
                         ::testing::Values(EndlessCase{"LongLinesPassTheBytes", "1 " + std::string(1000, '9') + "\r\n"},
                                           EndlessCase{"ShortLinesPassTheLineCount", "\r\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Pop3Send, AReplyTrickledWithinEveryReadTimeoutIsCutOffByTheDeadline)
{
    ScriptedPeer peer([](PeerConnection& c) {
        c.Send("+OK hi\r\n");
        c.ReadLine();
        c.Send("+OK\r\n");
        // A byte every 50 ms, far within the read time-out of 2 s; the 154 bytes take at least 7.7 s, far past
        // the deadline of 2 s and 150 ms.
        std::string lines;
        for (int n = 1; n <= 20; ++n) lines += std::to_string(n) + " 100\r\n";
        for (char ch : lines + ".\r\n")
            if (!c.Send(std::string(1, ch)) || c.WaitClosed(50)) return;
    });
    Pop3Session s(std::to_string(peer.Port()), 2000);
    ASSERT_TRUE(s.Open());
    EXPECT_FALSE(s.List(0));
    EXPECT_NE(s.ResultString().find("whole exchange took too long"), std::string::npos) << s.ResultString();
    EXPECT_FALSE(s.Sock().IsOpen());
}

TEST(Pop3Send, SingleLineRepliesAreTheirOwnFullResult)
{
    ScriptedPeer peer([](PeerConnection& c) {
        c.Send("+OK hi\r\n");
        c.ReadLine();
        c.Send("+OK 2 abc\r\n");
        c.ReadLine();
        c.Send("-ERR no such message\r\n");
        c.WaitClosed();
    });
    Pop3Session s(std::to_string(peer.Port()));
    ASSERT_TRUE(s.Open());
    EXPECT_TRUE(s.Uidl(2));
    EXPECT_EQ(s.ResultString(), "+OK 2 abc");
    EXPECT_EQ(s.FullResult(), std::vector<std::string>{"+OK 2 abc"});
    EXPECT_FALSE(s.Dele(9));
    EXPECT_EQ(s.ResultString(), "-ERR no such message");
    EXPECT_TRUE(s.FullResult().empty());
    EXPECT_TRUE(s.Sock().IsOpen());  // a whole refusal leaves the session usable
}

}  // namespace
