#include "BlockSocket.h"
#include "Event.h"

#include "KvScriptedPeer.h"
#include "KvTestServers.h"
#include "KvTestSupport.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

using namespace kv;
using kvtest::PeerConnection;
using kvtest::ScriptedPeer;

namespace {

void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

void ConnectTo(TTCPBlockSocket& s, const ScriptedPeer& peer)
{
    s.Connect("127.0.0.1", std::to_string(peer.Port()));
    ASSERT_EQ(s.LastError(), 0) << s.LastErrorDesc();
}

struct StatusLog {
    std::vector<std::pair<THookSocketReason, std::string>> entries;
    std::mutex lock;
    void Hook(TTCPBlockSocket& s)
    {
        s.SetOnStatus([this](TTCPBlockSocket&, THookSocketReason r, const std::string& v) {
            std::lock_guard<std::mutex> l(lock);
            entries.emplace_back(r, v);
        });
    }
    int Count(THookSocketReason reason)
    {
        std::lock_guard<std::mutex> l(lock);
        int n = 0;
        for (auto& e : entries) n += e.first == reason;
        return n;
    }
};

}  // namespace

TEST(BlockSocket, LinesEndInCrLfOrCrOrLfEvenWhenSplitAcrossReads)
{
    ScriptedPeer peer([](PeerConnection& c) {
        c.Send("a\r\nb\nc\rd\r\n\r\nlast");
        Pause(30);
        c.Send("\r");  // CR now, its LF in the next packet
        Pause(30);
        c.Send("\nafter\r\n");
    });
    TTCPBlockSocket s;
    ConnectTo(s, peer);
    const char* expected[] = {"a", "b", "c", "d", "", "last", "after"};
    for (const char* line : expected) {
        EXPECT_EQ(s.RecvString(kvtest::WaitLimitMs()), line);
        EXPECT_EQ(s.LastError(), 0);
    }
}

TEST(BlockSocket, ExactReadsAfterALineTakeTheBodyBytesUnchanged)
{
    const std::string body = std::string("\r\n.\0x\n", 6) + std::string(100000, 'z');
    ScriptedPeer peer([&](PeerConnection& c) {
        c.Send("L: " + std::to_string(body.size()) + "\r\n\r\n");
        c.Send(body.substr(0, 10));
        Pause(20);
        c.Send(body.substr(10));
    });
    TTCPBlockSocket s;
    ConnectTo(s, peer);
    EXPECT_EQ(s.RecvString(kvtest::WaitLimitMs()), "L: " + std::to_string(body.size()));
    EXPECT_EQ(s.RecvString(kvtest::WaitLimitMs()), "");
    EXPECT_EQ(s.RecvBufferStr(body.size(), kvtest::WaitLimitMs()), body);
    EXPECT_EQ(s.LastError(), 0);
}

TEST(BlockSocket, ReadTimeoutKeepsThePartialLine)
{
    TEvent more;
    ScriptedPeer peer([&](PeerConnection& c) {
        c.Send("250-par");
        more.WaitFor(kvtest::WaitLimitMs());
        c.Send("tial\r\n");
    });
    TTCPBlockSocket s;
    ConnectTo(s, peer);
    EXPECT_EQ(s.RecvString(50), "");
    EXPECT_EQ(s.LastError(), TTCPBlockSocket::ErrTimeout);
    EXPECT_TRUE(s.IsOpen()) << "a time-out does not close";
    more.SetEvent();
    EXPECT_EQ(s.RecvString(kvtest::WaitLimitMs()), "250-partial");
    EXPECT_EQ(s.LastError(), 0);
}

TEST(BlockSocket, PeerCloseIsAnErrorAndClosesButReceivedBytesStayReadable)
{
    ScriptedPeer peer([](PeerConnection& c) { c.Send("one\r\ntwo\r\nhalf"); });
    TTCPBlockSocket s;
    StatusLog log;
    log.Hook(s);
    ConnectTo(s, peer);
    peer.WaitScripts();
    EXPECT_TRUE(s.CanRead(kvtest::WaitLimitMs()));
    EXPECT_EQ(s.RecvString(kvtest::WaitLimitMs()), "one");
    EXPECT_EQ(s.RecvString(kvtest::WaitLimitMs()), "two");
    EXPECT_EQ(s.RecvString(kvtest::WaitLimitMs()), "");
    EXPECT_EQ(s.LastError(), TTCPBlockSocket::ErrConnReset);
    EXPECT_FALSE(s.IsOpen());
    EXPECT_EQ(log.Count(HR_SocketClose), 1);
    EXPECT_GE(log.Count(HR_Error), 1);
    EXPECT_TRUE(s.CanRead(0)) << "a closed socket reads at once";
    s.SendString("x");
    EXPECT_EQ(s.LastError(), TTCPBlockSocket::ErrNotConnected);
}

TEST(BlockSocket, CanReadReportsBufferedArrivingAndNothing)
{
    TEvent go;
    ScriptedPeer peer([&](PeerConnection& c) {
        go.WaitFor(kvtest::WaitLimitMs());
        c.Send("x\r\ny\r\n");
        c.WaitClosed();
    });
    TTCPBlockSocket s;
    ConnectTo(s, peer);
    EXPECT_FALSE(s.CanRead(1));
    EXPECT_EQ(s.LastError(), 0) << "an empty test is no error";
    go.SetEvent();
    EXPECT_TRUE(s.CanRead(kvtest::WaitLimitMs()));
    EXPECT_EQ(s.RecvString(kvtest::WaitLimitMs()), "x");
    EXPECT_EQ(s.WaitingData(), 3u);
    EXPECT_TRUE(s.CanRead(0));
    EXPECT_EQ(s.RecvPacket(kvtest::WaitLimitMs()), "y\r\n");
}

TEST(BlockSocket, IdleOpenIsFalseOnceThePeerSpokeOrClosedAndRaisesNothing)
{
    TEvent speak, close;
    ScriptedPeer peer([&](PeerConnection& c) {
        speak.WaitFor(kvtest::WaitLimitMs());
        c.Send("421 closing\r\n");
        close.WaitFor(kvtest::WaitLimitMs());
        c.Close();
    });
    TTCPBlockSocket s;
    StatusLog log;
    ConnectTo(s, peer);
    log.Hook(s);
    EXPECT_TRUE(s.IdleOpen());
    speak.SetEvent();
    ASSERT_TRUE(s.CanRead(kvtest::WaitLimitMs()));
    EXPECT_FALSE(s.IdleOpen()) << "unread bytes";
    EXPECT_EQ(s.RecvString(kvtest::WaitLimitMs()), "421 closing");
    close.SetEvent();
    peer.WaitScripts();
    EXPECT_TRUE(kvtest::WaitUntil([&s] { return !s.IdleOpen(); })) << "the peer closed";
    EXPECT_TRUE(s.IsOpen()) << "nothing was read";
    EXPECT_EQ(log.Count(HR_Error), 0);
    EXPECT_EQ(log.Count(HR_ReadCount), 1);
    s.CloseSocket();
    EXPECT_FALSE(s.IdleOpen());
}

TEST(BlockSocket, EachWriteIsOneMonitorCallAndOneWriteCount)
{
    ScriptedPeer peer([](PeerConnection& c) {
        c.ReadExact(6 + 70000);
        c.Send("ok\r\n");
    });
    TTCPBlockSocket s;
    std::vector<std::string> writes, reads;
    std::vector<std::string> counts;
    s.SetOnMonitor([&](TTCPBlockSocket&, bool writing, std::string_view data) {
        (writing ? writes : reads).emplace_back(data);
    });
    s.SetOnStatus([&](TTCPBlockSocket&, THookSocketReason r, const std::string& v) {
        if (r == HR_WriteCount) counts.push_back(v);
    });
    ConnectTo(s, peer);
    s.SendString("DATA\r\n");
    s.SendString(std::string(70000, 'm'));
    EXPECT_EQ(s.RecvString(kvtest::WaitLimitMs()), "ok");
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0], "DATA\r\n");
    EXPECT_EQ(writes[1].size(), 70000u);
    EXPECT_EQ(counts, (std::vector<std::string>{"6", "70000"}));
    std::string read;
    for (auto& r : reads) read += r;
    EXPECT_EQ(read, "ok\r\n");
}

TEST(BlockSocket, CloseFromAnotherThreadWakesABlockedRead)
{
    // Part of a line, then nothing: the read takes it and waits for the rest.
    ScriptedPeer peer([](PeerConnection& c) {
        c.Send("250-par");
        c.WaitClosed();
    });
    TTCPBlockSocket s;
    StatusLog log;
    log.Hook(s);
    ConnectTo(s, peer);
    // The close comes once the read has taken the part: the read is under way, and blocked or about to block.
    std::thread closer([&] {
        EXPECT_TRUE(kvtest::WaitUntil([&log] { return log.Count(HR_ReadCount) >= 1; }));
        s.CloseSocket();
    });
    EXPECT_EQ(s.RecvString(kvtest::WaitLimitMs()), "");
    closer.join();
    EXPECT_EQ(s.LastError(), TTCPBlockSocket::ErrAborted);
    EXPECT_FALSE(s.IsOpen());
    EXPECT_EQ(log.Count(HR_SocketClose), 1);
    // The socket serves a new connection afterwards.
    ScriptedPeer again([](PeerConnection& c) { c.Send("hi\n"); });
    ConnectTo(s, again);
    EXPECT_EQ(s.RecvString(kvtest::WaitLimitMs()), "hi");
}

TEST(BlockSocket, OverlongLineIsRefused)
{
    ScriptedPeer peer([](PeerConnection& c) {
        c.Send(std::string(5000, 'a'));
        c.WaitClosed();
    });
    TTCPBlockSocket s;
    s.SetMaxLineLength(1000);
    ConnectTo(s, peer);
    EXPECT_EQ(s.RecvString(kvtest::WaitLimitMs()), "");
    EXPECT_EQ(s.LastError(), TTCPBlockSocket::ErrLineTooLong);
    EXPECT_EQ(s.LastErrorDesc(), "服务器发来的一行过长（Received line is too long）");
}

TEST(BlockSocket, WriteToAPeerThatTakesNothingTimesOut)
{
    TEvent done;
    ScriptedPeer peer([&](PeerConnection&) { done.WaitFor(kvtest::WaitLimitMs()); });  // reads nothing
    TTCPBlockSocket s;
    s.SetSendTimeout(100);
    s.SetSizeSendBuffer(4096);
    ConnectTo(s, peer);
    s.SendString(std::string(64 << 20, 'q'));
    EXPECT_EQ(s.LastError(), TTCPBlockSocket::ErrTimeout);
    done.SetEvent();
}

TEST(BlockSocket, ADeadlineCutsOffAPeerThatSendsWithinEveryReadTimeout)
{
    ScriptedPeer peer([](PeerConnection& c) {
        // A byte every 50 ms; the line ends only after 5 s, far past the deadline.
        c.Send("250-");
        for (int i = 0; i < 100; ++i)
            if (!c.Send("x") || c.WaitClosed(50)) return;
        c.Send("\r\n");
        c.WaitClosed();
    });
    TTCPBlockSocket s;
    ConnectTo(s, peer);
    s.SetDeadline(300);
    EXPECT_EQ(s.RecvString(kvtest::WaitLimitMs()), "");
    EXPECT_EQ(s.LastError(), TTCPBlockSocket::ErrDeadline);
    EXPECT_NE(s.LastErrorDesc().find("timed out"), std::string::npos) << s.LastErrorDesc();
}

TEST(BlockSocket, ATransferThatKeepsTheRateGoesOnPastTheDeadlinesBase)
{
    const std::string piece(16 * 1024, 'r');
    const int pieces = 25;  // 2.4 s at least from the first to the last
    ScriptedPeer peer([&](PeerConnection& c) {
        if (c.ReadLine() != "go") return;
        for (int i = 0; i < pieces; ++i) {
            if (i > 0) Pause(100);
            c.Send(piece);
        }
        c.WaitClosed();
    });
    TTCPBlockSocket s;
    ConnectTo(s, peer);
    s.SetDeadline(2000);  // plus one second for every KiB that comes
    s.SendString("go\r\n");
    ASSERT_EQ(s.LastError(), 0) << s.LastErrorDesc();
    EXPECT_EQ(s.RecvBufferStr(pieces * piece.size(), kvtest::WaitLimitMs()).size(), pieces * piece.size());
    EXPECT_EQ(s.LastError(), 0) << s.LastErrorDesc();
}

TEST(BlockSocket, APassedDeadlineFailsTheNextWriteAndRead)
{
    ScriptedPeer peer([](PeerConnection& c) {
        c.Send("ready\r\n");
        c.WaitClosed();
    });
    TTCPBlockSocket s;
    ConnectTo(s, peer);
    ASSERT_TRUE(s.CanRead(kvtest::WaitLimitMs()));
    s.SetDeadline(20);
    Pause(60);
    s.SendString("QUIT\r\n");
    EXPECT_EQ(s.LastError(), TTCPBlockSocket::ErrDeadline);
    EXPECT_EQ(s.RecvString(kvtest::WaitLimitMs()), "ready") << "what is buffered is still read";
    EXPECT_EQ(s.RecvString(kvtest::WaitLimitMs()), "");
    EXPECT_EQ(s.LastError(), TTCPBlockSocket::ErrDeadline);
}

TEST(BlockSocket, ClearDeadlineLiftsIt)
{
    ScriptedPeer peer([](PeerConnection& c) {
        Pause(150);
        c.Send("late\r\n");
        c.WaitClosed();
    });
    TTCPBlockSocket s;
    ConnectTo(s, peer);
    s.SetDeadline(20);
    s.ClearDeadline();
    EXPECT_EQ(s.RecvString(kvtest::WaitLimitMs()), "late");
    EXPECT_EQ(s.LastError(), 0) << s.LastErrorDesc();
}

TEST(BlockSocket, ConnectFailuresAreReported)
{
    TTCPBlockSocket s;
    s.Connect("127.0.0.1", std::to_string(kvtest::FreeLoopbackPort()));
    EXPECT_EQ(s.LastError(), ECONNREFUSED);
    EXPECT_EQ(s.LastErrorDesc(), "服务器拒绝连接（Connection refused）");
    EXPECT_FALSE(s.IsOpen());
    s.Connect("127.0.0.1", "not-a-port");
    EXPECT_EQ(s.LastError(), TTCPBlockSocket::ErrHostNotFound);
    EXPECT_EQ(s.LastErrorDesc().rfind("找不到服务器（Host not found: 127.0.0.1 (", 0), 0u) << s.LastErrorDesc();
}

TEST(BlockSocket, ConnectTimesOutWhenTheListenerTakesNoMore)
{
    // A listener with a full backlog drops further handshakes, so connect waits.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(fd, 0), 0);
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    const std::string port = std::to_string(ntohs(addr.sin_port));
    std::vector<std::unique_ptr<TTCPBlockSocket>> fillers;
    bool timedOut = false;
    for (int i = 0; i < 8 && !timedOut; ++i) {
        fillers.push_back(std::make_unique<TTCPBlockSocket>());
        fillers.back()->SetConnectionTimeout(300);
        fillers.back()->Connect("127.0.0.1", port);
        timedOut = fillers.back()->LastError() == TTCPBlockSocket::ErrTimeout;
    }
    EXPECT_TRUE(timedOut);
    ::close(fd);
}

TEST(BlockSocket, BindsToTheGivenInterface)
{
    std::string seenFrom;
    ScriptedPeer peer([&](PeerConnection& c) { c.Send("x\n"); });
    TTCPBlockSocket s;
    StatusLog log;
    log.Hook(s);
    s.Bind("127.0.0.1", "0");
    ConnectTo(s, peer);
    EXPECT_EQ(log.Count(HR_Bind), 1);
    EXPECT_EQ(s.RecvString(kvtest::WaitLimitMs()), "x");
    s.Bind("::1", "0");
    s.Connect("127.0.0.1", std::to_string(peer.Port()));
    EXPECT_NE(s.LastError(), 0) << "an IPv6 interface cannot reach an IPv4 address";
    // An address this machine does not have: an error the common list does not name is told as a network error,
    // the system's words after it.
    s.Bind("192.0.2.1", "0");
    s.Connect("127.0.0.1", std::to_string(peer.Port()));
    EXPECT_EQ(s.LastError(), EADDRNOTAVAIL);
    EXPECT_EQ(s.LastErrorDesc(), "网络错误（Cannot assign requested address）");
}

// TLS against the real SMTP server of the tests, which speaks TLS from the first byte or after STARTTLS.
TEST(BlockSocketTls, ImplicitTlsWithAVerifiedCertificate)
{
    kvtest::SmtpServerOptions o;
    o.implicitTls = true;
    kvtest::SmtpTestServer server(o);
    TTCPBlockSocket s;
    s.SetSSLCAFile(kvtest::SharedTestCertificates().caFile);
    std::vector<std::string> plainWrites;
    s.SetOnMonitor([&](TTCPBlockSocket&, bool writing, std::string_view d) {
        if (writing) plainWrites.emplace_back(d);
    });
    s.Connect("127.0.0.1", server.PortText());
    s.SSLDoConnect();
    ASSERT_EQ(s.LastError(), 0) << s.LastErrorDesc();
    EXPECT_TRUE(s.SSLActive());
    EXPECT_EQ(s.RecvString(kvtest::WaitLimitMs()).substr(0, 4), "220 ");
    EXPECT_FALSE(s.CanRead(50)) << "TLS records without data are not readable data";
    s.SendString("NOOP\r\n");
    EXPECT_EQ(s.RecvString(kvtest::WaitLimitMs()).substr(0, 3), "250");
    EXPECT_EQ(plainWrites, std::vector<std::string>{"NOOP\r\n"}) << "the monitor sees plain text";
    s.SendString("QUIT\r\n");
    EXPECT_EQ(s.RecvString(kvtest::WaitLimitMs()).substr(0, 3), "221");
    EXPECT_EQ(s.RecvString(kvtest::WaitLimitMs()), "");
    EXPECT_EQ(s.LastError(), TTCPBlockSocket::ErrConnReset);
    EXPECT_FALSE(s.IsOpen());
}

TEST(BlockSocketTls, TlsStartedOnAnOpenConnection)
{
    kvtest::SmtpServerOptions o;
    o.startTls = true;
    kvtest::SmtpTestServer server(o);
    TTCPBlockSocket s;
    s.SetSSLCAFile(kvtest::SharedTestCertificates().caFile);
    s.Connect("localhost", server.PortText());
    ASSERT_EQ(s.LastError(), 0) << s.LastErrorDesc();
    EXPECT_EQ(s.RecvString(kvtest::WaitLimitMs()).substr(0, 4), "220 ");
    s.SendString("EHLO me\r\n");
    std::string line;
    do line = s.RecvString(kvtest::WaitLimitMs());
    while (line.size() > 3 && line[3] == '-');
    s.SendString("STARTTLS\r\n");
    EXPECT_EQ(s.RecvString(kvtest::WaitLimitMs()).substr(0, 3), "220");
    s.SSLDoConnect();
    ASSERT_EQ(s.LastError(), 0) << s.LastErrorDesc();
    s.SendString("NOOP\r\n");
    EXPECT_EQ(s.RecvString(kvtest::WaitLimitMs()).substr(0, 3), "250");
}

struct RefusedCase {
    const char* name;
    bool untrusted;
    std::string verifyHost;
    bool trustTestCa;
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class BlockSocketTlsRefused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(BlockSocketTlsRefused, UnverifiedPeerIsRefusedAndClosed)
{
    const RefusedCase& c = GetParam();
    kvtest::SmtpServerOptions o;
    o.implicitTls = true;
    o.untrustedCertificate = c.untrusted;
    kvtest::SmtpTestServer server(o);
    TTCPBlockSocket s;
    if (c.trustTestCa) s.SetSSLCAFile(kvtest::SharedTestCertificates().caFile);
    s.Connect("127.0.0.1", server.PortText());
    s.SSLDoConnect(c.verifyHost);
    EXPECT_EQ(s.LastError(), TTCPBlockSocket::ErrTlsVerify) << s.LastErrorDesc();
    EXPECT_EQ(s.LastErrorDesc().rfind("服务器证书验证失败（TLS certificate verification failed: ", 0), 0u)
        << s.LastErrorDesc();
    EXPECT_FALSE(s.IsOpen());
}

INSTANTIATE_TEST_SUITE_P(Cases, BlockSocketTlsRefused,
                         ::testing::Values(RefusedCase{"SelfSigned", true, "", true},
                                           RefusedCase{"WrongHostName", false, "mail.example.org", true},
                                           RefusedCase{"SystemRootsOnly", false, "", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BlockSocketTls, VerificationCanBeTurnedOff)
{
    kvtest::SmtpServerOptions o;
    o.implicitTls = true;
    o.untrustedCertificate = true;
    kvtest::SmtpTestServer server(o);
    TTCPBlockSocket s;
    s.SetSSLVerify(false);
    s.Connect("127.0.0.1", server.PortText());
    s.SSLDoConnect();
    ASSERT_EQ(s.LastError(), 0) << s.LastErrorDesc();
    EXPECT_EQ(s.RecvString(kvtest::WaitLimitMs()).substr(0, 4), "220 ");
}

TEST(BlockSocketTls, TlsAgainstAPlainPeerFails)
{
    ScriptedPeer peer([](PeerConnection& c) {
        c.Send("220 plain text is no TLS record\r\n");
        c.WaitClosed();
    });
    TTCPBlockSocket s;
    ConnectTo(s, peer);
    s.SSLDoConnect("localhost", kvtest::WaitLimitMs());
    EXPECT_EQ(s.LastError(), TTCPBlockSocket::ErrTls) << s.LastErrorDesc();
    EXPECT_EQ(s.LastErrorDesc().rfind("安全连接失败（TLS handshake failed", 0), 0u) << s.LastErrorDesc();
    EXPECT_FALSE(s.IsOpen());
}

TEST(BlockSocketTls, PlainBytesPipelinedBeforeTheHandshakeAreRefused)
{
    ScriptedPeer peer([](PeerConnection& c) {
        c.ReadLine();
        c.Send("220 Ready to start TLS\r\n250 injected\r\n");
        c.WaitClosed();
    });
    TTCPBlockSocket s;
    ConnectTo(s, peer);
    s.SendString("STARTTLS\r\n");
    EXPECT_EQ(s.RecvString(kvtest::WaitLimitMs()), "220 Ready to start TLS");
    s.SSLDoConnect("localhost", kvtest::WaitLimitMs());
    EXPECT_EQ(s.LastError(), TTCPBlockSocket::ErrTls) << s.LastErrorDesc();
    EXPECT_EQ(s.LastErrorDesc(), "安全连接失败（Plain text received before the TLS handshake）");
    EXPECT_FALSE(s.IsOpen());
}
