// The POP3 component against a real Dovecot on 127.0.0.1, started by the test, with and without TLS.
#include "KvDovecotServer.h"
#include "KvPop3TestKit.h"

#include <gtest/gtest.h>

#include <memory>

using namespace kv;
using kvtest::DovecotOptions;
using kvtest::DovecotTestServer;
using kvtest::Pop3Recorder;
using kvtest::PumpFor;
using kvtest::PumpUntil;

namespace {

// A message of about bodyBytes with the lines that need care: dots at the start, empty lines, 8-bit text.
std::string MakeMessage(int n, std::size_t bodyBytes = 600)
{
    std::string m = "From: sender" + std::to_string(n) + "@example.org\r\nTo: alice@example.org\r\n"
                    "Subject: message " + std::to_string(n) + "\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n";
    m += ".starts with a dot\r\n..two dots\r\n.\r\n\r\n\xe4\xbd\xa0\xe5\xa5\xbd \xff\xfe bytes\r\n";
    for (std::size_t i = 0; m.size() < bodyBytes; ++i)
        m += "line " + std::to_string(i) + " of message " + std::to_string(n) + " " + std::string(i % 70, 'x') + "\r\n";
    return m + "end\r\n";
}

// A large message of long lines, so that it takes few progress events.
std::string MakeBigMessage(int n, std::size_t bytes)
{
    std::string m = "Subject: big " + std::to_string(n) + "\r\n\r\n";
    const std::string line = std::string(900, 'b') + "\r\n";
    while (m.size() < bytes) m += line;
    return m;
}

class Pop3Dovecot : public ::testing::Test {
protected:
    void SetUpServer(const DovecotOptions& options = {})
    {
        server = std::make_unique<DovecotTestServer>(options);
        server->AddUser("alice", "secret-1");
    }

    // A component for alice; TLS on the POP3-over-TLS port with the test CA trusted.
    std::unique_ptr<TKvPop3Component> Component(bool tls = false, const std::string& password = "secret-1")
    {
        auto pop = std::make_unique<TKvPop3Component>();
        pop->SetHost("127.0.0.1");
        pop->SetPort(tls ? server->TlsPortText() : server->PortText());
        pop->SetUser("alice");
        pop->SetPassword(password);
        pop->SetFullSSL(tls);
        pop->Pop3()->Sock().SetSSLCAFile(kvtest::SharedTestCertificates().caFile);
        rec.Bind(*pop);
        return pop;
    }

    std::vector<std::string> AddMessages(int count, std::size_t bodyBytes = 600)
    {
        std::vector<std::string> messages;
        for (int i = 1; i <= count; ++i) {
            messages.push_back(MakeMessage(i, bodyBytes));
            server->AddMessage("alice", messages.back());
        }
        return messages;
    }

    // Logs in and queues a download of every listed message from inside OnLoged.
    void ReceiveAll(TKvPop3Component& pop)
    {
        rec.onLoged = [&] {
            for (int n = 1; n <= pop.GetMailCount(); ++n) pop.RetrStream(n);
        };
        pop.Login();
    }

    std::unique_ptr<DovecotTestServer> server;
    Pop3Recorder rec;
};

TEST_F(Pop3Dovecot, LoginListsEveryMessageWithItsSizeAndUidl)
{
    SetUpServer();
    const auto messages = AddMessages(3);
    auto pop = Component();
    std::vector<std::string> uidls;
    rec.onLoged = [&] {
        for (int n = 1; n <= pop->GetMailCount(); ++n) {
            std::string id;
            EXPECT_TRUE(pop->Uidl(n, id));
            uidls.push_back(id);
        }
    };
    pop->Login();
    ASSERT_TRUE(PumpUntil([&] { return rec.logedCount == 1; })) << server->Log();
    EXPECT_TRUE(rec.logedIn) << rec.logedMsg;
    EXPECT_EQ(rec.logedMsg, "+OK 3 messages:");  // the last reply: LIST
    EXPECT_TRUE(pop->LogedIn());
    ASSERT_EQ(pop->GetMailCount(), 3);
    for (int n = 1; n <= 3; ++n) EXPECT_EQ(pop->GetMailSize(n), static_cast<std::int64_t>(messages[n - 1].size()));
    EXPECT_EQ(pop->GetMailSize(0), 0);
    EXPECT_EQ(pop->GetMailSize(4), 0);
    ASSERT_EQ(uidls.size(), 3u);
    for (int n = 1; n <= 3; ++n) {
        const std::string prefix = "+OK " + std::to_string(n) + " ";
        EXPECT_EQ(uidls[n - 1].rfind(prefix, 0), 0u) << uidls[n - 1];
        EXPECT_GT(uidls[n - 1].size(), prefix.size());
    }
    EXPECT_NE(uidls[0], uidls[1]);
    EXPECT_FALSE(rec.offMainThread);
}

class Pop3DovecotTls : public Pop3Dovecot, public ::testing::WithParamInterface<bool> {};

TEST_P(Pop3DovecotTls, ManyMessagesArriveByteExactInOrderWithProgress)
{
    SetUpServer();
    const auto messages = AddMessages(60, 3000);
    auto pop = Component(GetParam());
    ReceiveAll(*pop);
    ASSERT_TRUE(PumpUntil([&] { return rec.received.size() == messages.size() || !rec.errors.empty(); }))
        << server->Log();
    ASSERT_TRUE(rec.errors.empty()) << rec.errors[0];
    for (int n = 1; n <= 60; ++n) ASSERT_EQ(rec.received[n], messages[n - 1]) << "message " << n;
    for (bool own : rec.receivedOwn) EXPECT_TRUE(own);
    ASSERT_EQ(rec.begins.size(), 60u);
    for (int n = 1; n <= 60; ++n) EXPECT_EQ(rec.begins[n - 1], n);
    // The progress of each message climbs to 100 and is never above it.
    EXPECT_GE(rec.percents.size(), 60u);
    EXPECT_EQ(std::count(rec.percents.begin(), rec.percents.end(), 100), 60);
    EXPECT_LE(*std::max_element(rec.percents.begin(), rec.percents.end()), 100);
    EXPECT_GT(rec.rates.back(), 0.0f);

    pop->Logout();
    ASSERT_TRUE(PumpUntil([&] { return rec.logoutCount == 1; }));
    EXPECT_TRUE(rec.logoutOk);
    EXPECT_EQ(rec.logoutMsg, "+OK Logging out.");
    EXPECT_FALSE(pop->LogedIn());
    EXPECT_EQ(pop->GetMailCount(), 0);
    EXPECT_EQ(server->Messages("alice").size(), 60u);  // nothing deleted
    EXPECT_FALSE(rec.offMainThread);
}

INSTANTIATE_TEST_SUITE_P(PlainAndTls, Pop3DovecotTls, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Tls" : "Plain"; });

TEST_F(Pop3Dovecot, MessagesDeletedFromTheReceiveEventAreGoneAfterLogout)
{
    SetUpServer();
    const auto messages = AddMessages(4);
    auto pop = Component();
    rec.onReceived = [&](int no, std::stringstream&) {
        if (no % 2 == 0) {
            EXPECT_TRUE(pop->Delete(no));
        }
        if (no == 4) pop->Logout();
    };
    ReceiveAll(*pop);
    ASSERT_TRUE(PumpUntil([&] { return rec.logoutCount == 1; })) << server->Log();
    EXPECT_TRUE(rec.logoutOk);
    EXPECT_EQ(server->Messages("alice"), (std::vector<std::string>{messages[0], messages[2]}));
}

TEST_F(Pop3Dovecot, LogoutGoesAheadOfQueuedDownloadsAndTheCloseDropsThem)
{
    SetUpServer();
    AddMessages(5);
    auto pop = Component();
    rec.onLoged = [&] {
        for (int n = 1; n <= 5; ++n) pop->RetrStream(n);
        pop->Logout();
        EXPECT_EQ(pop->QueuedCount(), 6);
    };
    pop->Login();
    ASSERT_TRUE(PumpUntil([&] { return rec.logoutCount == 1; }));
    PumpFor(50);
    EXPECT_TRUE(rec.begins.empty());
    EXPECT_TRUE(rec.received.empty());
    EXPECT_EQ(pop->QueuedCount(), 0);
    EXPECT_EQ(rec.order, (std::vector<std::string>{"loged", "logout"}));
}

TEST_F(Pop3Dovecot, QueuedDownloadsAreServedFirstInFirstOut)
{
    SetUpServer();
    const auto messages = AddMessages(3);
    auto pop = Component();
    std::stringstream mine;
    rec.onLoged = [&] {
        pop->RetrStream(3);
        pop->RetrStream(1, &mine);
        pop->RetrStream(2);
    };
    pop->Login();
    ASSERT_TRUE(PumpUntil([&] { return rec.received.size() == 3; }));
    EXPECT_EQ(rec.begins, (std::vector<int>{3, 1, 2}));
    EXPECT_EQ(rec.receivedOwn, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(mine.str(), messages[0]);
    EXPECT_EQ(rec.received[3], messages[2]);
}

TEST_F(Pop3Dovecot, ApopIsUsedWhenTheGreetingCarriesATimeStamp)
{
    SetUpServer({.apop = true});
    AddMessages(1);
    auto pop = Component();
    pop->Login();
    ASSERT_TRUE(PumpUntil([&] { return rec.logedCount == 1; }));
    EXPECT_TRUE(rec.logedIn) << rec.logedMsg;
    EXPECT_FALSE(pop->Pop3()->TimeStamp().empty());
    EXPECT_TRUE(PumpUntil([&] { return server->Log().find("method=APOP") != std::string::npos; }))
        << server->Log();
}

class Pop3DovecotWrongPassword : public Pop3Dovecot, public ::testing::WithParamInterface<bool> {};

TEST_P(Pop3DovecotWrongPassword, IsRefusedWithTheServersReplyAndTheSocketClosed)
{
    SetUpServer({.apop = GetParam()});
    AddMessages(1);
    auto pop = Component(false, "wrong");
    pop->Login();
    ASSERT_TRUE(PumpUntil([&] { return rec.logedCount == 1; }));
    EXPECT_FALSE(rec.logedIn);
    EXPECT_EQ(rec.logedMsg.rfind("-ERR", 0), 0u) << rec.logedMsg;
    EXPECT_NE(rec.logedMsg.find("Authentication failed"), std::string::npos) << rec.logedMsg;
    EXPECT_FALSE(pop->LogedIn());
    EXPECT_FALSE(pop->Pop3()->Sock().IsOpen());
    EXPECT_EQ(pop->GetMailCount(), 0);
    // A failed APOP is followed by USER and PASS on a new connection.
    if (GetParam()) {
        EXPECT_TRUE(PumpUntil([&] { return server->Log().find("method=PLAIN") != std::string::npos; }));
    }
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutApop, Pop3DovecotWrongPassword, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Apop" : "UserPass"; });

TEST_F(Pop3Dovecot, AnUntrustedCertificateRefusesTheLogin)
{
    SetUpServer({.untrustedCertificate = true});
    auto pop = Component(true);
    pop->Login();
    ASSERT_TRUE(PumpUntil([&] { return rec.logedCount == 1; }));
    EXPECT_FALSE(rec.logedIn);
    EXPECT_NE(rec.logedMsg.find("certificate verification failed"), std::string::npos) << rec.logedMsg;
    EXPECT_EQ(server->Log().find("Login: user=<alice>"), std::string::npos);
}

TEST_F(Pop3Dovecot, AbortMidDownloadDropsTheConnectionAndTheNextReceiveGetsEverything)
{
    SetUpServer();
    std::vector<std::string> messages = AddMessages(1);
    messages.push_back(MakeBigMessage(2, 4 << 20));
    server->AddMessage("alice", messages.back());
    auto pop = Component();
    rec.onReceived = [&](int no, std::stringstream&) { EXPECT_TRUE(pop->Delete(no)); };
    // Progress is posted, so it may come too late to stop a fast download: the abort comes as message 2 begins.
    rec.onBegin = [&](int no) {
        if (no == 2) pop->Abort();
    };
    ReceiveAll(*pop);
    ASSERT_TRUE(PumpUntil([&] { return !rec.errors.empty(); }));
    EXPECT_EQ(rec.errors.back(), "下载已取消");
    EXPECT_EQ(rec.received.count(2), 0u);
    EXPECT_FALSE(pop->Aborted());  // nothing was due yet
    pop->Logout();                 // the due logout carries out the abort: no QUIT
    ASSERT_TRUE(PumpUntil([&] { return pop->Aborted(); }));
    EXPECT_FALSE(pop->LogedIn());
    EXPECT_EQ(rec.logoutCount, 0);
    EXPECT_FALSE(pop->Pop3()->Sock().IsOpen());

    // The deletion of message 1 was never committed; a new receive gets both, whole.
    rec = Pop3Recorder();
    auto again = Component();
    ReceiveAll(*again);
    ASSERT_TRUE(PumpUntil([&] { return rec.received.size() == 2 || !rec.errors.empty(); }));
    EXPECT_EQ(rec.received[1], messages[0]);
    EXPECT_EQ(rec.received[2], messages[1]);
    EXPECT_EQ(server->Messages("alice").size(), 2u);
}

TEST_F(Pop3Dovecot, AServerStoppedMidDownloadReportsTheErrorAndNothingHalfReceived)
{
    SetUpServer();
    server->AddMessage("alice", MakeBigMessage(1, 32 << 20));
    AddMessages(2);
    auto pop = Component();
    rec.onProgress = [&] {
        if (rec.percents.size() == 1) server->Stop();
    };
    ReceiveAll(*pop);
    ASSERT_TRUE(PumpUntil([&] { return !pop->LogedIn() && rec.errors.size() >= 2; }));
    PumpFor(50);
    EXPECT_TRUE(rec.received.empty());
    EXPECT_EQ(rec.begins, std::vector<int>{1});  // the queued downloads went with the connection
    EXPECT_EQ(pop->QueuedCount(), 0);
    EXPECT_EQ(pop->GetMailCount(), 0);
}

TEST_F(Pop3Dovecot, FreeingTheComponentDuringADownloadAbortsItWithoutFurtherEvents)
{
    SetUpServer();
    server->AddMessage("alice", MakeBigMessage(1, 32 << 20));
    auto pop = Component();
    ReceiveAll(*pop);
    // The download's first update, posted as soon as its first piece is in: the rest is still on its way.
    ASSERT_TRUE(PumpUntil([&] { return !rec.percents.empty(); }));
    const std::size_t eventsBefore = rec.order.size() + rec.percents.size();
    pop.reset();
    PumpFor(50);
    EXPECT_EQ(rec.order.size() + rec.percents.size(), eventsBefore);
    EXPECT_TRUE(rec.received.empty());
}

TEST_F(Pop3Dovecot, QueuedCommandsReportTheirRepliesThroughCommandReturn)
{
    SetUpServer();
    const auto messages = AddMessages(2);
    auto pop = Component();
    rec.onLoged = [&] {
        pop->AddCommand("Noop");
        pop->AddCommand("list=2");
        pop->AddCommand("UIDL=0");
        pop->AddCommand("top=1;0");
        pop->AddCommand("capa");
        pop->AddCommand("CustomCommand=STAT;False");
        pop->AddCommand("Delete=1");
        pop->AddCommand("Reset");
        pop->AddCommand("CustomCommand=XNOTHING;True");
    };
    pop->Login();
    ASSERT_TRUE(PumpUntil([&] { return rec.commands.size() == 9; }));
    const auto& c = rec.commands;
    EXPECT_EQ(c[0].command, "Noop");
    EXPECT_TRUE(c[0].ok);
    EXPECT_EQ(c[1].command, "list");
    EXPECT_EQ(c[1].mailNo, 2);
    EXPECT_EQ(c[1].retstr, "+OK 2 " + std::to_string(messages[1].size()));
    EXPECT_EQ(c[2].mailNo, 0);
    EXPECT_EQ(c[2].lines.size(), 2u);
    EXPECT_EQ(c[3].command, "top");
    EXPECT_EQ(c[3].mailNo, 1);
    ASSERT_FALSE(c[3].lines.empty());
    EXPECT_EQ(c[3].lines[0], "From: sender1@example.org");
    EXPECT_EQ(c[3].lines.back(), "");  // the header ends at the empty line
    EXPECT_NE(std::find(c[4].lines.begin(), c[4].lines.end(), "UIDL"), c[4].lines.end());
    EXPECT_EQ(c[5].command, "STAT");
    EXPECT_EQ(c[5].retstr.rfind("+OK 2 ", 0), 0u);
    EXPECT_EQ(c[6].command, "Delete");
    EXPECT_EQ(c[6].mailNo, 1);
    EXPECT_TRUE(c[6].ok);
    EXPECT_TRUE(c[7].ok);  // RSET takes the deletion back
    EXPECT_EQ(c[8].command, "XNOTHING");
    EXPECT_FALSE(c[8].ok);
    EXPECT_EQ(c[8].retstr.rfind("-ERR", 0), 0u);
    pop->Logout();
    ASSERT_TRUE(PumpUntil([&] { return rec.logoutCount == 1; }));
    EXPECT_EQ(server->Messages("alice").size(), 2u);
}

}  // namespace
