// The receive and send progress dialog on real widgets (offscreen): receives from a scripted POP3 server with exact
// ids and from Dovecot through a relay that holds a download back, the texts and states of both uses, the button,
// and the send progress from the socket's own hooks.
#include "KvControlsTest.h"
#include "KvMailWindowsTest.h"
#include "KvSmtpScript.h"

#include "KvDovecotServer.h"
#include "KvFrmGetMails.h"
#include "KvLabel.h"
#include "KvMailIndex.h"
#include "KvMailStore.h"
#include "KvPop3Component.h"
#include "KvProgressBar.h"
#include "KvSendThread.h"
#include "KvSmtpSend.h"
#include "KvSpeedButton.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QScopeGuard>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

namespace fs = std::filesystem;
using kvtest::PeerConnection;
using kvtest::Pop3Script;
using kvtest::ScriptedPeer;

namespace {

// Lists the .eml files directly in a folder, sorted by path. The error_code overload makes a
// missing folder give an empty list rather than throw.
std::vector<std::string> EmlFiles(const std::string& folder)
{
    std::vector<std::string> files;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        if (entry.path().extension() == ".eml") files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

// Where the commands stand in what the server received; npos when absent.
std::size_t At(const std::string& received, const std::string& command) { return received.find(command + "\r\n"); }

// Between the dialog and a real server on 127.0.0.1: every byte goes through both ways, except that of what the
// server sends once the client has sent the line `held`, only the first `passed` bytes go on; the rest is kept back
// until the client goes. One connection.
class HoldingRelay {
public:
    // peer_ is declared last, so the fields Relay reads are initialized before peer_ is built with
    // the lambda that calls Relay.
    HoldingRelay(int serverPort, std::string held, std::size_t passed)
        : serverPort_(serverPort), held_(std::move(held)), passed_(passed), peer_([this](PeerConnection& c) { Relay(c); })
    {
    }
    int Port() const { return peer_.Port(); }
    // Becomes true once the down thread has forwarded passed_ bytes after the held line and
    // stopped reading from the server.
    bool Holding() const { return holding_.load(); }
    // Every byte the client sent, once it has gone.
    std::string FromClient()
    {
        // Waits for the connection scripts to finish and returns connection 0 only, the relay's
        // one connection.
        peer_.WaitScripts();
        return peer_.Received(0);
    }

private:
    // Runs for the client's connection. It opens its own socket to the server on loopback; if that
    // connect fails, it returns without relaying anything.
    void Relay(PeerConnection& c)
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in server{};
        server.sin_family = AF_INET;
        server.sin_port = htons(static_cast<std::uint16_t>(serverPort_));
        server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&server), sizeof server) != 0) {
            ::close(fd);
            return;
        }
        // heldSent is set by the loop reading the client and read by the down thread. clientGone
        // ends the down thread's wait once it holds back the rest.
        std::atomic<bool> heldSent{false}, clientGone{false};
        // Carries server to client, in chunks of up to 16 KiB.
        std::thread down([&] {
            std::size_t forwarded = 0;
            char buffer[16384];
            for (;;) {
                const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
                if (n <= 0) return;
                std::size_t give = static_cast<std::size_t>(n);
                // Only bytes read after heldSent is seen are counted and capped. With passed_
                // 50000, forwarded 49000 and a chunk of 16384, give becomes 1000 and forwarded
                // reaches 50000.
                if (heldSent) {
                    give = std::min(give, passed_ - forwarded);
                    forwarded += give;
                }
                if (give > 0) c.Send(std::string_view(buffer, give));
                // Once the cap is reached, the thread reads nothing more from the server and
                // sleeps until the client has gone, so the server's rest stays unread.
                if (heldSent && forwarded == passed_) {
                    holding_ = true;
                    while (!clientGone) std::this_thread::sleep_for(std::chrono::milliseconds(5));
                    return;
                }
            }
        });
        // Carries client to server line by line; ReadLine returns lines without their CR LF, which
        // are added back before forwarding.
        while (auto line = c.ReadLine()) {
            // The server's capabilities are kept from the client: it sees no STLS, and the session stays plain for
            // the relay to read.
            if (*line == "CAPA") {
                c.Send("-ERR no capabilities\r\n");
                continue;
            }
            // The flag is set before the held line is forwarded, so the server's whole answer to
            // it already falls under the cap.
            if (*line == held_) heldSent = true;
            const std::string out = *line + "\r\n";
            // MSG_NOSIGNAL turns a write to a closed server into an error that ends the loop
            // instead of a SIGPIPE.
            if (::send(fd, out.data(), out.size(), MSG_NOSIGNAL) < 0) break;
        }
        // The shutdown makes the down thread's pending recv return, so the join cannot hang; the
        // fd is closed only after the join, once no thread uses it.
        clientGone = true;
        ::shutdown(fd, SHUT_RDWR);
        down.join();
        ::close(fd);
    }

    const int serverPort_;
    // The client line, without CR LF, after which the server's bytes are capped.
    const std::string held_;
    // How many of the server's bytes after the held line reach the client.
    const std::size_t passed_;
    std::atomic<bool> holding_{false};
    ScriptedPeer peer_;
};

// Every receive test gets its own temporary cache and mail folders, a fake mail page that lists
// the test account's inbox, and a box answerer that records message boxes.
class FrmGetMails : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The cache goes into the test's own folder; one test checks that the receive creates only
        // private paths there.
        setenv("XDG_CACHE_HOME", view.Path().c_str(), 1);
        // Dovecot offers STLS with a certificate of the test CA.
        setenv("SSL_CERT_FILE", kvtest::SharedTestCertificates().caFile.c_str(), 1);
        // The page lists the test account's inbox, so stored messages also become rows on it; one
        // test switches this to another address.
        page.ListedInbox = account.Config->EmailAddress();
    }
    void TearDown() override
    {
        // Deleting through the QPointer's data is a no-op when the dialog has already freed
        // itself.
        delete dialog.data();
        unsetenv("XDG_CACHE_HOME");
        unsetenv("SSL_CERT_FILE");
    }

    std::string Inbox() const { return mail.Path() + "/bob@example.com/收件箱"; }
    // Writes the bytes as given, so a test controls the line ends: one writes "U1" with no CR LF
    // and later finds it rewritten as "U1\r\n" followed by the new ids.
    void PutUidl(const std::string& bytes)
    {
        fs::create_directories(Inbox());
        kvtest::WriteFile(Inbox() + "/UIDL", bytes);
    }

    // The receive as the mail page starts it, against the scripted server.
    void Receive(const ScriptedPeer& peer, bool deleteAfter = false) { ReceiveFrom(peer.Port(), deleteAfter); }
    // Port and delete-after-receive are set on the account before the dialog reads it. The false
    // of Create is the receive use, as in every receive test here; the send fixture passes true.
    void ReceiveFrom(int port, bool deleteAfter)
    {
        account.Config->SetPop3Port(port);
        account.Config->SetReciveDelete(deleteAfter);
        dialog = Create<TFrmGetMails>(nullptr, false);
        dialog->CurMailFrame = &page;
        dialog->BeginReceive(*account.Config, mail.Path());
    }
    // The dialog is checked for null inside the wait because some dialogs free themselves.
    bool Done() { return kvtest::WaitFor([&] { return dialog && dialog->KvSpeedButton1->Caption() == "完成"; }); }
    // The state line is KvLabel3; Counts reads the count line, KvLabel4.
    QString State() const { return dialog->KvLabel3->Caption(); }
    QString Counts() const { return dialog->KvLabel4->Caption(); }

    kvtest::TempDir view, mail;
    kvtest::TestAccount account;
    kvtest::FakeMailPage page;
    // Answers each message box and records its text and caption; tests that answer boxes with
    // their own timer call Stop first.
    kvtest::BoxAnswerer boxes;
    // A QPointer, so Done and TearDown see a dialog that freed itself as null.
    QPointer<TFrmGetMails> dialog;
};

TEST_F(FrmGetMails, OnlyMessagesTheUidlFileDoesNotKnowAreFetchedStoredAndListedThenQuit)
{
    Pop3Script script;
    script.Messages = {{"U1", kvtest::TestMessage(1)}, {"U2", kvtest::TestMessage(2)}, {"U3", kvtest::TestMessage(3)}};
    ScriptedPeer peer([&](PeerConnection& c) { kvtest::ServePop3(c, script); });
    // U1 is already known, so only U2 and U3 may be asked for.
    PutUidl("U1");
    Receive(peer);
    ASSERT_TRUE(Done());
    peer.WaitScripts();
    const std::string received = peer.Received(0);
    // A known message is never asked for; the rest come after UIDL, in the server's order, and
    // before QUIT.
    EXPECT_EQ(At(received, "RETR 1"), std::string::npos);
    EXPECT_LT(At(received, "UIDL"), At(received, "RETR 2"));
    EXPECT_LT(At(received, "RETR 2"), At(received, "RETR 3"));
    EXPECT_LT(At(received, "RETR 3"), At(received, "QUIT"));
    // No DELE, since delete-after-receive is off by default.
    EXPECT_EQ(received.find("DELE"), std::string::npos);
    // The id file is rewritten with every known and new id, each ending in CR LF, although the
    // known one was written without it.
    EXPECT_EQ(kvtest::ReadFile(Inbox() + "/UIDL"), "U1\r\nU2\r\nU3\r\n");

    EXPECT_EQ(State(), "信件全部下载完成");
    // Two new messages and none left.
    EXPECT_EQ(Counts(), "共2，还剩：0");
    EXPECT_EQ(dialog->Caption(), "收取完成");
    // The page hears the receive start and end, in that order.
    EXPECT_EQ(page.ReceivingChanges, (std::vector<bool>{true, false}));
    ASSERT_EQ(page.Mails.size(), 2u);
    EXPECT_EQ(kvtest::ReadFile(page.Mails[0]->MailInfo.MailFile), kvtest::TestMessage(2));
    EXPECT_EQ(kvtest::ReadFile(page.Mails[1]->MailInfo.MailFile), kvtest::TestMessage(3));
    EXPECT_EQ(page.Mails[0]->MailInfo.Subject, "报价 2");
    EXPECT_EQ(EmlFiles(Inbox()).size(), 2u);
    // The store's inbox index has one record per stored message, and the first is marked unread.
    const pugi::xml_node inbox = dialog->Store()->Box(KvMailIndex::kInbox);
    EXPECT_EQ(std::distance(inbox.children().begin(), inbox.children().end()), 2);
    EXPECT_STREQ(inbox.first_child().attribute("HasRead").value(), "False");
    kvtest::RenderToPng(dialog, "FrmGetMails_received");
}

TEST_F(FrmGetMails, NothingNewCountsZeroFillsTheBarAndQuitsWithoutTouchingTheUidlFile)
{
    Pop3Script script;
    script.Messages = {{"U1", kvtest::TestMessage(1)}};
    ScriptedPeer peer([&](PeerConnection& c) { kvtest::ServePop3(c, script); });
    // The id file already knows the only message; its write time is taken before the receive.
    PutUidl("U1\r\n");
    const auto written = fs::last_write_time(Inbox() + "/UIDL");
    Receive(peer);
    ASSERT_TRUE(Done());
    peer.WaitScripts();
    EXPECT_EQ(Counts(), "共0，还剩：0");
    // With nothing to fetch, the bar still ends at 100.
    EXPECT_EQ(dialog->KvProgressBar1->Position(), 100);
    EXPECT_EQ(State(), "信件全部下载完成");
    EXPECT_NE(At(peer.Received(0), "QUIT"), std::string::npos);
    EXPECT_EQ(peer.Received(0).find("RETR"), std::string::npos);
    EXPECT_EQ(kvtest::ReadFile(Inbox() + "/UIDL"), "U1\r\n");
    // An unchanged write time shows the id file was not rewritten at all.
    EXPECT_EQ(fs::last_write_time(Inbox() + "/UIDL"), written);
}

TEST_F(FrmGetMails, ARefusedDownloadIsShownTheRestAreStoredAndTheNextReceiveFetchesIt)
{
    Pop3Script script;
    script.Messages = {{"U1", kvtest::TestMessage(1)}, {"U2", kvtest::TestMessage(2)}, {"U3", kvtest::TestMessage(3)}};
    // The server answers RETR 2 with an error.
    script.RefusedRetr = {2};
    ScriptedPeer peer([&](PeerConnection& c) { kvtest::ServePop3(c, script); });
    PutUidl("U1\r\n");
    Receive(peer);
    ASSERT_TRUE(Done());
    peer.WaitScripts();
    EXPECT_EQ(State(), "第2封邮件下载失败：-ERR Message not available");
    EXPECT_EQ(Counts(), "共2，还剩：0");
    EXPECT_NE(At(peer.Received(0), "QUIT"), std::string::npos);
    // The refused message's id is not recorded, so the next receive asks for it again; the file
    // stored is message 3's.
    EXPECT_EQ(kvtest::ReadFile(Inbox() + "/UIDL"), "U1\r\nU3\r\n");
    EXPECT_EQ(EmlFiles(Inbox()).size(), 1u);

    // The first dialog is deleted and the refusal lifted before the second receive against a new
    // server.
    delete dialog.data();
    script.RefusedRetr.clear();
    ScriptedPeer again([&](PeerConnection& c) { kvtest::ServePop3(c, script); });
    Receive(again);
    ASSERT_TRUE(Done());
    again.WaitScripts();
    EXPECT_NE(At(again.Received(0), "RETR 2"), std::string::npos);
    EXPECT_EQ(again.Received(0).find("RETR 3"), std::string::npos);
    // U2 is appended after U3, in the order of fetching, not the server's.
    EXPECT_EQ(kvtest::ReadFile(Inbox() + "/UIDL"), "U1\r\nU3\r\nU2\r\n");
    EXPECT_EQ(State(), "信件全部下载完成");
}

// A server that lists a message with its own size and then sends 1.4 MB for it: the download is cut off and the
// connection closed with what was queued behind it.
struct LongerCase {
    // Used as the instance's test name and as part of the picture's name.
    const char* name;
    // Message numbers 1 to 3 that the server sends longer than listed.
    std::set<int> longer;  // of the three messages
    bool pipelining;
    // Delete-after-receive for the first receive only; the second receive always runs without it.
    bool deleteAfter;
    std::vector<int> stored;  // in their order
    int connections;          // the first receive's; one more than it has failures when anything follows them
    friend void PrintTo(const LongerCase& c, std::ostream* os) { *os << c.name; }
};

class FrmGetMailsLonger : public FrmGetMails, public ::testing::WithParamInterface<LongerCase> {
protected:
    // What the state tells of message n, listed with the size of kvtest::TestMessage(n).
    static QString TooLong(int n)
    {
        const std::size_t listed = kvtest::TestMessage(n).size();
        return QStringLiteral("第%1封邮件下载失败：邮件超过了允许的 %2 字节（服务器列出的大小：%3 字节），连接已断开")
            .arg(n)
            .arg((std::size_t{1} << 20) + 2 * listed)
            .arg(listed);
    }
    // One text per message, in ascending order, joined with the full-width semicolon.
    static QString TooLongAll(const std::set<int>& messages)
    {
        QStringList told;
        for (int n : messages) told << TooLong(n);
        return told.join(QStringLiteral("；"));
    }
    // Every command of every connection, in order.
    static std::string AllReceived(ScriptedPeer& peer)
    {
        peer.WaitScripts();
        std::string all;
        for (int i = 0; i < peer.Connections(); ++i) all += peer.Received(i);
        return all;
    }
    // The contents of the files behind the page's rows, in row order.
    std::vector<std::string> StoredMails() const
    {
        std::vector<std::string> stored;
        for (const auto& m : page.Mails) stored.push_back(kvtest::ReadFile(m->MailInfo.MailFile));
        return stored;
    }
    // The expected id file: {2, 3} gives "U2\r\nU3\r\nU3" minus nothing else, i.e. U2 and U3 each
    // followed by CR LF.
    static std::string Ids(const std::vector<int>& messages)
    {
        std::string ids;
        for (int n : messages) ids += "U" + std::to_string(n) + "\r\n";
        return ids;
    }
};

// The receive goes on past each message cut off, on a new connection for the rest, and ends telling each of them;
// none is asked for twice within one receive, none is deleted, and no connection stays open. The next receive
// meets them again, tells them again and fetches what came meanwhile behind them.
TEST_P(FrmGetMailsLonger, TheReceiveEndsTellingEachMessageCutOffAndStoresTheRest)
{
    const LongerCase& c = GetParam();
    Pop3Script script;
    script.Pipelining = c.pipelining;
    script.Messages = {{"U1", kvtest::TestMessage(1)}, {"U2", kvtest::TestMessage(2)}, {"U3", kvtest::TestMessage(3)}};
    // Each chosen message is sent as 1,400,000 bytes although it is listed with its own size.
    for (int n : c.longer) script.Longer[n] = 1400 * 1000;
    const QString told = TooLongAll(c.longer);
    std::vector<std::string> stored;
    for (int n : c.stored) stored.push_back(kvtest::TestMessage(n));
    {
        ScriptedPeer peer([&](PeerConnection& pc) { kvtest::ServePop3(pc, script); });
        Receive(peer, c.deleteAfter);
        ASSERT_TRUE(Done()) << State().toStdString() << " " << Counts().toStdString();
        // The state names every cut-off message, so cutting one off does not end the receive.
        EXPECT_EQ(State(), told);
        EXPECT_EQ(Counts(), "共3，还剩：0");
        EXPECT_EQ(dialog->Caption(), "收取完成");
        EXPECT_FALSE(page.Receiving);
        EXPECT_EQ(StoredMails(), stored);
        EXPECT_EQ(EmlFiles(Inbox()).size(), c.stored.size());
        // With nothing stored, the id file may not exist, which counts as empty.
        EXPECT_EQ(fs::exists(Inbox() + "/UIDL") ? kvtest::ReadFile(Inbox() + "/UIDL") : "", Ids(c.stored));
        kvtest::RenderToPng(dialog, QStringLiteral("FrmGetMails_longer_") + QString::fromLatin1(c.name));

        const std::string all = AllReceived(peer);
        EXPECT_EQ(peer.Connections(), c.connections);
        // A cut-off message is asked for once in all connections together and never deleted.
        for (int n = 1; n <= 3; ++n) {
            const std::string retr = "RETR " + std::to_string(n) + "\r\n", dele = "DELE " + std::to_string(n) + "\r\n";
            if (c.longer.count(n)) {
                EXPECT_EQ(kvtest::Occurrences(all, retr), 1) << retr;
                EXPECT_EQ(kvtest::Occurrences(all, dele), 0) << dele;
            }
        }
        // What was stored goes from the server with the QUIT of the last connection, whichever connection
        // fetched it; a last connection that was cut off has nothing left to quit.
        const std::string last = peer.Received(peer.Connections() - 1);
        // QUIT is expected in the last connection exactly when something was stored.
        EXPECT_EQ(At(last, "QUIT") != std::string::npos, !c.stored.empty());
        for (int n : c.stored)
            EXPECT_EQ(At(last, "DELE " + std::to_string(n)) < At(last, "QUIT"), c.deleteAfter) << n;
    }

    // The next receive: the same messages are cut off and told again, and one come meanwhile is fetched.
    delete dialog.data();
    // The rows are cleared so that StoredMails shows only what the second receive stores.
    page.Mails.clear();
    // A message that came after the first receive, behind the cut-off ones.
    script.Messages.push_back({"U4", kvtest::TestMessage(4)});
    ScriptedPeer again([&](PeerConnection& pc) { kvtest::ServePop3(pc, script); });
    Receive(again);
    ASSERT_TRUE(Done()) << State().toStdString() << " " << Counts().toStdString();
    EXPECT_EQ(State(), told);
    // New ones are the cut-off messages plus U4: for FirstOfThree, 1 + 1 = 2.
    EXPECT_EQ(Counts(), QStringLiteral("共%1，还剩：0").arg(c.longer.size() + 1));
    EXPECT_EQ(StoredMails(), std::vector<std::string>{kvtest::TestMessage(4)});
    // The earlier ids stay, and U4 is appended after them.
    std::vector<int> ids = c.stored;
    ids.push_back(4);
    EXPECT_EQ(kvtest::ReadFile(Inbox() + "/UIDL"), Ids(ids));
    const std::string all = AllReceived(again);
    // One connection per cut-off message plus the one that ends with QUIT.
    EXPECT_EQ(again.Connections(), static_cast<int>(c.longer.size()) + 1);
    for (int n : c.longer) EXPECT_EQ(kvtest::Occurrences(all, "RETR " + std::to_string(n) + "\r\n"), 1) << n;
    EXPECT_NE(At(again.Received(again.Connections() - 1), "QUIT"), std::string::npos);
}

// The fifth field is the first receive's connection count: a single cut-off gives 2, all three cut
// off give 3.
INSTANTIATE_TEST_SUITE_P(
    Servers, FrmGetMailsLonger,
    ::testing::Values(LongerCase{"FirstOfThree", {1}, false, false, {2, 3}, 2},
                      LongerCase{"FirstOfThreePipelined", {1}, true, false, {2, 3}, 2},
                      LongerCase{"LastOfThreeDeletingAfterReceive", {3}, false, true, {1, 2}, 2},
                      LongerCase{"AllThree", {1, 2, 3}, false, false, {}, 3}),
    [](const auto& info) { return std::string(info.param.name); });

// The connection for the rest is refused: the receive ends with the login's error, the counts as far as they came.
TEST_F(FrmGetMails, ALoginRefusedForTheRestEndsTheReceiveWithItsError)
{
    // Message 1 is cut off, so the rest needs a second connection.
    Pop3Script script;
    script.Messages = {{"U1", kvtest::TestMessage(1)}, {"U2", kvtest::TestMessage(2)}, {"U3", kvtest::TestMessage(3)}};
    script.Longer[1] = 1400 * 1000;
    ScriptedPeer peer([&](PeerConnection& pc) {
        // A copy per connection, so RefuseLogin applies only to connections after the first and
        // the shared script stays unchanged.
        Pop3Script served = script;
        served.RefuseLogin = pc.Index() > 0;
        kvtest::ServePop3(pc, served);
    });
    Receive(peer);
    ASSERT_TRUE(Done());
    ASSERT_TRUE(kvtest::WaitFor([&] { return !boxes.Texts.empty(); }));
    EXPECT_EQ(boxes.Texts, std::vector<QString>{"发生错误：-ERR [AUTH] Authentication failed."});
    EXPECT_EQ(State(), "收取发生错误");
    // Three were new; the two after the cut-off were never fetched.
    EXPECT_EQ(Counts(), "共3，还剩：2");
    EXPECT_FALSE(page.Receiving);
    // Nothing was stored: the first message was cut off and the rest never came.
    EXPECT_TRUE(EmlFiles(Inbox()).empty());
    peer.WaitScripts();
    EXPECT_EQ(peer.Connections(), 2);
}

// A connection that settles nothing is not opened again: the one for the rest is lost at its first DELE, and the
// receive ends there with the socket's error, what it stored kept and left on the server.
TEST_F(FrmGetMails, AConnectionForTheRestThatSettlesNothingIsNotOpenedAgain)
{
    Pop3Script script;
    script.Messages = {{"U1", kvtest::TestMessage(1)}, {"U2", kvtest::TestMessage(2)}, {"U3", kvtest::TestMessage(3)}};
    // Message 3 is cut off, and the server drops any connection that sends DELE.
    script.Longer[3] = 1400 * 1000;
    script.DropAtDele = true;
    ScriptedPeer peer([&](PeerConnection& pc) { kvtest::ServePop3(pc, script); });
    Receive(peer, true);
    ASSERT_TRUE(Done());
    EXPECT_TRUE(State().startsWith("发生错误：")) << State().toStdString();
    EXPECT_EQ(Counts(), "共3，还剩：0");
    EXPECT_FALSE(page.Receiving);
    // Messages 1 and 2 were stored and their ids kept, although their deletion failed.
    EXPECT_EQ(kvtest::ReadFile(Inbox() + "/UIDL"), "U1\r\nU2\r\n");
    peer.WaitScripts();
    EXPECT_EQ(peer.Connections(), 2);
    // The connection for the rest began with DELE 1 and was lost there.
    EXPECT_NE(At(peer.Received(1), "DELE 1"), std::string::npos);
    // Neither connection sent QUIT: the first was cut off and the second dropped.
    for (int i = 0; i < 2; ++i) EXPECT_EQ(peer.Received(i).find("QUIT"), std::string::npos) << i;
}

// Forty refused downloads tell more than the screen holds: the state counts them, and the box at the end names each.
TEST_F(FrmGetMails, FailuresBeyondTheScreenAreCountedInTheStateAndEachIsToldInTheBox)
{
    // 40 refused downloads, followed by one message that is stored.
    constexpr int kRefused = 40;
    Pop3Script script;
    for (int n = 1; n <= kRefused + 1; ++n) {
        script.Messages.push_back({"U" + std::to_string(n), kvtest::TestMessage(n)});
        if (n <= kRefused) script.RefusedRetr.insert(n);
    }
    ScriptedPeer peer([&](PeerConnection& pc) { kvtest::ServePop3(pc, script); });
    // The fixture's answerer stops, so only this timer answers boxes.
    boxes.Stop();
    std::vector<QString> texts;
    QTimer answer;
    // Every 5 ms the timer picks the active modal box. A box already given a result is skipped, so
    // one that has not closed yet is not recorded twice.
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* box = dynamic_cast<TMsgForm*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || box->ModalResult() != mrNone) return;
        texts.push_back(box->Message() ? box->Message()->Caption() : QString());
        box->SetModalResult(mrOk);
    });
    answer.start(5);
    Receive(peer);
    ASSERT_TRUE(Done());
    ASSERT_TRUE(kvtest::WaitFor([&] { return !texts.empty(); }));
    QStringList refused;
    for (int n = 1; n <= kRefused; ++n) refused << QStringLiteral("第%1封邮件下载失败：-ERR Message not available").arg(n);
    // One single box, its 40 lines joined with newlines in message order.
    EXPECT_EQ(texts, std::vector<QString>{refused.join(QLatin1Char('\n'))});
    // The state line reports only the count of refused downloads.
    EXPECT_EQ(State(), QStringLiteral("%1封邮件收取失败，已留在服务器上").arg(kRefused));
    EXPECT_EQ(Counts(), QStringLiteral("共%1，还剩：0").arg(kRefused + 1));
    ASSERT_EQ(page.Mails.size(), 1u);
    EXPECT_EQ(kvtest::ReadFile(page.Mails[0]->MailInfo.MailFile), kvtest::TestMessage(kRefused + 1));
    kvtest::RenderToPng(dialog, "FrmGetMails_failuresCounted");
}

TEST_F(FrmGetMails, WithDeleteAfterReceiveEachDeleComesAfterItsFileRecordAndId)
{
    Pop3Script script;
    script.Messages = {{"U1", kvtest::TestMessage(1)}, {"U2", kvtest::TestMessage(2)}, {"U3", kvtest::TestMessage(3)}};
    std::vector<std::string> atDele;  // on the server's thread, before each answer: is the message stored?
    // Runs on the server's thread before each DELE is answered. It records whether the message's
    // id is already in the id file and whether an .eml file with exactly its bytes exists.
    script.OnDele = [&](int n) {
        const std::string id = "U" + std::to_string(n) + "\r\n";
        const bool known = kvtest::ReadFile(Inbox() + "/UIDL").find(id) != std::string::npos;
        bool filed = false;
        for (const std::string& file : EmlFiles(Inbox())) filed = filed || kvtest::ReadFile(file) == kvtest::TestMessage(n);
        atDele.push_back(std::to_string(n) + (filed ? " filed" : "") + (known ? " known" : ""));
    };
    ScriptedPeer peer([&](PeerConnection& c) { kvtest::ServePop3(c, script); });
    Receive(peer, true);
    ASSERT_TRUE(Done());
    peer.WaitScripts();
    // Every message was filed and its id recorded before its DELE.
    EXPECT_EQ(atDele, (std::vector<std::string>{"1 filed known", "2 filed known", "3 filed known"}));
    // The last DELE comes before QUIT, so the server deletes when the session ends.
    EXPECT_LT(At(peer.Received(0), "DELE 3"), At(peer.Received(0), "QUIT"));
    EXPECT_EQ(State(), "信件全部下载完成");
}

TEST_F(FrmGetMails, CancelMidDownloadDropsTheConnectionWithoutQuitAndFreesTheDialog)
{
    Pop3Script script;
    std::string big = kvtest::TestMessage(2);
    // The same 200,000-byte padding as above, so the stall falls within the second download.
    for (int i = 0; i < 2000; ++i) big += std::string(98, 'x') + "\r\n";
    script.Messages = {{"U1", kvtest::TestMessage(1)}, {"U2", big}};
    script.StallRetr = 2;
    ScriptedPeer peer([&](PeerConnection& c) { kvtest::ServePop3(c, script); });
    Receive(peer, true);
    // The receive is within message 2: one remains and the bar has moved.
    ASSERT_TRUE(kvtest::WaitFor([&] { return dialog->Remaining() == 1 && dialog->KvProgressBar1->Position() > 0; }))
        << dialog->Remaining() << " " << dialog->KvProgressBar1->Position() << " " << State().toStdString() << " " << Counts().toStdString();
    EXPECT_EQ(dialog->KvSpeedButton1->Caption(), "取消");
    kvtest::MouseClick(dialog->KvSpeedButton1, TPoint(20, 10));
    ASSERT_TRUE(kvtest::WaitFor([&] { return dialog.isNull(); }));
    peer.WaitScripts();
    const std::string received = peer.Received(0);
    EXPECT_EQ(received.find("QUIT"), std::string::npos);  // a DELE asked in it would never be committed
    // Only the first message's id was recorded before the cancel.
    EXPECT_EQ(kvtest::ReadFile(Inbox() + "/UIDL"), "U1\r\n");
    EXPECT_FALSE(page.Receiving);
}

TEST_F(FrmGetMails, CancelMidDownloadFromDovecotSendsNoQuitAndDeletesNothing)
{
    kvtest::DovecotTestServer dovecot;
    const std::string user = account.Config->EmailAddress();
    dovecot.AddUser(user, "pw");
    std::string big = kvtest::TestMessage(2);
    for (int i = 0; i < 2000; ++i) big += std::string(98, 'x') + "\r\n";
    dovecot.AddMessage(user, kvtest::TestMessage(1));
    dovecot.AddMessage(user, big);
    // Dovecot's answer to RETR 2 is cut at 50,000 bytes by the relay, far less than the padded
    // message, so the download stays partial until the cancel.
    HoldingRelay relay(dovecot.Port(), "RETR 2", 50000);
    ReceiveFrom(relay.Port(), true);
    ASSERT_TRUE(kvtest::WaitFor([&] {
        return relay.Holding() && dialog->Remaining() == 1 && dialog->KvProgressBar1->Position() > 0;
    })) << State().toStdString() << " " << Counts().toStdString() << dovecot.Log();
    // The bar is inside the download, not at its end.
    EXPECT_LT(dialog->KvProgressBar1->Position(), 100);
    EXPECT_EQ(dialog->KvSpeedButton1->Caption(), "取消");
    kvtest::MouseClick(dialog->KvSpeedButton1, TPoint(20, 10));
    ASSERT_TRUE(kvtest::WaitFor([&] { return dialog.isNull(); }));

    const std::string sent = relay.FromClient();
    EXPECT_NE(At(sent, "RETR 2"), std::string::npos);
    EXPECT_EQ(sent.find("QUIT"), std::string::npos);
    // Both messages are still on the server, although the receive had delete-after-receive on.
    EXPECT_EQ(dovecot.Messages(user), (std::vector<std::string>{kvtest::TestMessage(1), big}));
    // The first message was stored whole before the cancel; the second not at all.
    ASSERT_EQ(EmlFiles(Inbox()).size(), 1u);
    EXPECT_EQ(kvtest::ReadFile(EmlFiles(Inbox())[0]), kvtest::TestMessage(1));
    // One CR LF means one id line, the first message's.
    EXPECT_EQ(kvtest::Occurrences(kvtest::ReadFile(Inbox() + "/UIDL"), "\r\n"), 1);
    EXPECT_FALSE(page.Receiving);

    // The next receive fetches what the cancel left.
    ReceiveFrom(dovecot.Port(), false);
    ASSERT_TRUE(Done()) << dovecot.Log();
    EXPECT_EQ(State(), "信件全部下载完成");
    // Only the message the cancel left is new.
    EXPECT_EQ(Counts(), "共1，还剩：0");
    ASSERT_EQ(EmlFiles(Inbox()).size(), 2u);
    EXPECT_EQ(kvtest::Occurrences(kvtest::ReadFile(Inbox() + "/UIDL"), "\r\n"), 2);
    ASSERT_EQ(page.Mails.size(), 2u);
    EXPECT_EQ(kvtest::ReadFile(page.Mails[1]->MailInfo.MailFile), big);
}

TEST_F(FrmGetMails, ARefusedLoginShowsTheErrorAndStaysUntilClosed)
{
    Pop3Script script;
    script.RefuseLogin = true;
    ScriptedPeer peer([&](PeerConnection& c) { kvtest::ServePop3(c, script); });
    Receive(peer);
    ASSERT_TRUE(Done());
    // A receive that ended before counting shows this count text instead of the total and
    // remainder.
    EXPECT_EQ(Counts(), "共收取0封邮件");
    EXPECT_EQ(State(), "收取发生错误");
    ASSERT_TRUE(kvtest::WaitFor([&] { return !boxes.Texts.empty(); }));
    EXPECT_EQ(boxes.Texts[0], "发生错误：-ERR [AUTH] Authentication failed.");
    EXPECT_EQ(boxes.Captions[0], "错误");
    // The dialog stays open after the error until its button is clicked.
    EXPECT_TRUE(dialog->isVisible());
    // "完成" only closes.
    kvtest::MouseClick(dialog->KvSpeedButton1, TPoint(20, 10));
    ASSERT_TRUE(kvtest::WaitFor([&] { return dialog.isNull(); }));
}

TEST_F(FrmGetMails, ARefusedUidlEndsTheReceiveWithTheServersReply)
{
    Pop3Script script;
    script.Messages = {{"U1", kvtest::TestMessage(1)}};
    script.RefuseUidl = true;
    ScriptedPeer peer([&](PeerConnection& c) { kvtest::ServePop3(c, script); });
    Receive(peer);
    ASSERT_TRUE(Done());
    ASSERT_TRUE(kvtest::WaitFor([&] { return !boxes.Texts.empty(); }));
    EXPECT_EQ(boxes.Texts[0], "发生错误：-ERR UIDL not supported");
    EXPECT_EQ(State(), "收取发生错误");
    peer.WaitScripts();
    // No download is attempted after the refused UIDL, but the session is still ended with QUIT.
    EXPECT_EQ(peer.Received(0).find("RETR"), std::string::npos);
    EXPECT_NE(At(peer.Received(0), "QUIT"), std::string::npos);
    EXPECT_EQ(State(), "收取发生错误");
}

TEST_F(FrmGetMails, RecordsGoToTheAccountTheReceiveBeganWithRowsOnlyWhileThePageListsItsInbox)
{
    Pop3Script script;
    script.Messages = {{"U1", kvtest::TestMessage(1)}};
    ScriptedPeer peer([&](PeerConnection& c) { kvtest::ServePop3(c, script); });
    // The page lists another account's inbox during the receive.
    page.ListedInbox = "other@example.com";  // the page switched accounts meanwhile
    Receive(peer);
    ASSERT_TRUE(Done());
    EXPECT_TRUE(page.Mails.empty());
    EXPECT_EQ(EmlFiles(Inbox()).size(), 1u);
    EXPECT_EQ(dialog->Store()->Address(), "bob@example.com");
    // The file and its record go to the store of the account the receive began with.
    EXPECT_FALSE(dialog->Store()->FindInboxRecord(EmlFiles(Inbox())[0]).empty());
}

TEST_F(FrmGetMails, PortZeroMeansTheProtocolsOwnAndTheSslBoxIsHonoured)
{
    account.Config->SetPop3Port(0);
    account.Config->SetPOP3SSL(true);
    dialog = Create<TFrmGetMails>(nullptr, false);
    // With no server on 995, a short timeout ends the receive quickly.
    dialog->Pop3Component->Pop3()->SetTimeout(1);  // no server on 995 here: end at once
    dialog->BeginReceive(*account.Config, mail.Path());
    // Port 0 with SSL gives 995 and full SSL; without SSL, 110.
    EXPECT_EQ(dialog->Pop3Component->Port(), "995");
    EXPECT_TRUE(dialog->Pop3Component->FullSSL());
    EXPECT_EQ(dialog->KvLabel2->Caption(), "127.0.0.1");
    ASSERT_TRUE(Done());

    account.Config->SetPOP3SSL(false);
    delete dialog.data();
    dialog = Create<TFrmGetMails>(nullptr, false);
    dialog->Pop3Component->Pop3()->SetTimeout(1);
    dialog->BeginReceive(*account.Config, mail.Path());
    EXPECT_EQ(dialog->Pop3Component->Port(), "110");
    EXPECT_FALSE(dialog->Pop3Component->FullSSL());
    ASSERT_TRUE(Done());
}

TEST_F(FrmGetMails, EveryPathAReceiveMakesIsTheUsersAloneWhateverTheUmask)
{
    // A 022 umask would leave new files readable by group and others, so the expectations rely on
    // the receive setting the permissions itself.
    kvtest::UmaskScope umask(022);
    Pop3Script script;
    script.Messages = {{"U1", kvtest::TestMessage(1)}, {"U2", kvtest::TestMessage(2)}};
    ScriptedPeer peer([&](PeerConnection& c) { kvtest::ServePop3(c, script); });
    Receive(peer);
    ASSERT_TRUE(Done());
    // The flush writes the index, MailRs.Cfg, which is then expected to exist.
    dialog->Store()->Flush();
    EXPECT_TRUE(fs::exists(mail.Path() + "/bob@example.com/MailRs.Cfg"));
    EXPECT_EQ(EmlFiles(Inbox()).size(), 2u);
    // Both the account's mail folder and the cache folder are expected to contain no path that
    // PathsNotPrivate reports.
    EXPECT_EQ(kvtest::PathsNotPrivate(mail.Path() + "/bob@example.com"), std::vector<std::string>{});
    EXPECT_EQ(kvtest::PathsNotPrivate(view.Path() + "/Quillmate"), std::vector<std::string>{});
}

// The receive of the case below, in a process of its own so that its peak memory is the receive's alone. The peak is
// the process's own high-water mark, which it writes to the file named in KV_CEILING_TEST_PEAK_FILE (in KiB):
// getrusage's peak of a spawned process keeps its parent's across the exec.
TEST_F(FrmGetMails, ChildReceiveOfAServerListingAMessageOverTheCeiling)
{
    // Only the parent test sets the port, so a plain run skips this test.
    const char* port = std::getenv("KV_CEILING_TEST_PORT");
    if (!port) GTEST_SKIP() << "run by MessageOverTheCeilingStaysOnTheServerAndTheNextIsStored";
    ReceiveFrom(std::atoi(port), true);
    ASSERT_TRUE(Done());
    // The listed 2 GiB is shown as 2048.0 MB.
    EXPECT_EQ(State(), "第1封邮件过大（2048.0 MB），已留在服务器上");
    EXPECT_EQ(Counts(), "共1，还剩：0");
    EXPECT_EQ(dialog->Caption(), "收取完成");
    ASSERT_EQ(page.Mails.size(), 1u);
    EXPECT_EQ(kvtest::ReadFile(page.Mails[0]->MailInfo.MailFile), kvtest::TestMessage(2));
    EXPECT_EQ(kvtest::ReadFile(Inbox() + "/UIDL"), "U2\r\n");
    const char* peakFile = std::getenv("KV_CEILING_TEST_PEAK_FILE");
    std::ifstream status("/proc/self/status");
    // The VmHWM line's text after its six-character prefix is written, e.g. "   123456 kB"; the
    // parent's atol skips the spaces and reads 123456.
    for (std::string line; peakFile && std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) kvtest::WriteFile(peakFile, line.substr(6));
}

TEST_F(FrmGetMails, MessageOverTheCeilingStaysOnTheServerAndTheNextIsStored)
{
    Pop3Script script;
    script.Messages = {{"U1", "never sent"}, {"U2", kvtest::TestMessage(2)}};
    // Message 1 is listed as 2 GiB, over the default ceiling.
    script.Huge[1] = std::int64_t{2} << 30;
    ScriptedPeer peer([&](PeerConnection& c) { kvtest::ServePop3(c, script); });

    const std::string self = kvtest::SelfPath();
    // The child runs only the child test, from this same binary.
    const std::string filter = "--gtest_filter=FrmGetMails.ChildReceiveOfAServerListingAMessageOverTheCeiling";
    const std::string portSetting = "KV_CEILING_TEST_PORT=" + std::to_string(peer.Port());
    const kvtest::TempDir peakDir;
    const std::string peakFile = peakDir.File("peak");
    const std::string peakSetting = "KV_CEILING_TEST_PEAK_FILE=" + peakFile;
    std::vector<char*> argv{const_cast<char*>(self.c_str()), const_cast<char*>(filter.c_str()), nullptr};
    // The two settings come ahead of the inherited environment, which is appended after them with
    // the terminating null.
    std::vector<char*> envp{const_cast<char*>(portSetting.c_str()), const_cast<char*>(peakSetting.c_str())};
    for (char** e = environ; *e; ++e) envp.push_back(*e);
    envp.push_back(nullptr);
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, self.c_str(), nullptr, nullptr, argv.data(), envp.data()), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the child's receive failed";
    ASSERT_TRUE(fs::exists(peakFile));
    // The child's peak must stay below 300 × 1024 KiB, 300 MiB, far less than the listed 2 GiB.
    EXPECT_LT(std::atol(kvtest::ReadFile(peakFile).c_str()), 300L * 1024) << "peak RSS in KiB";

    peer.WaitScripts();
    const std::string received = peer.Received(0);
    // Message 1 was neither asked for nor deleted, while message 2 was fetched, deleted and the
    // session quit.
    EXPECT_EQ(At(received, "RETR 1"), std::string::npos) << "left on the server";
    EXPECT_EQ(At(received, "DELE 1"), std::string::npos) << "and not deleted";
    EXPECT_NE(At(received, "RETR 2"), std::string::npos);
    EXPECT_NE(At(received, "DELE 2"), std::string::npos);
    EXPECT_NE(At(received, "QUIT"), std::string::npos);
}

struct LeftOnServerCase {
    const char* name;
    std::set<int> refusedRetr;
    // The expected state line; a failed download takes precedence over the left-on-server texts.
    const char* state;  // the state line at the end
};

class FrmGetMailsLeftOnServer : public FrmGetMails, public ::testing::WithParamInterface<LeftOnServerCase> {};

// Two messages over a ceiling of 1 MB stay on the server: the box at the end names each of them, whether or not a
// download failed meanwhile, whose failure then keeps the state line.
TEST_P(FrmGetMailsLeftOnServer, EveryMessageLeftOnTheServerIsTold)
{
    const LeftOnServerCase& c = GetParam();
    // The ceiling is lowered to 1 MB; the guard unsets it on any exit, including a failed ASSERT.
    setenv("QUILLMATE_MAIL_CEILING_MB", "1", 1);
    const auto restore = qScopeGuard([] { unsetenv("QUILLMATE_MAIL_CEILING_MB"); });
    Pop3Script script;
    script.Messages = {{"U1", "never sent"}, {"U2", kvtest::TestMessage(2)}, {"U3", "never sent"},
                       {"U4", kvtest::TestMessage(4)}};
    // 3 << 20 bytes show as 3.0 MB, and 3 << 19 as 1.5 MB; both are above the 1 MB ceiling.
    script.Huge[1] = std::int64_t{3} << 20;
    script.Huge[3] = std::int64_t{3} << 19;
    script.RefusedRetr = c.refusedRetr;
    ScriptedPeer peer([&](PeerConnection& pc) { kvtest::ServePop3(pc, script); });
    // The box is answered here, once it has been seen as the user sees it.
    boxes.Stop();
    std::vector<QString> texts, captions;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* box = dynamic_cast<TMsgForm*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || box->ModalResult() != mrNone) return;
        texts.push_back(box->Message() ? box->Message()->Caption() : QString());
        captions.push_back(box->Caption());
        kvtest::RenderToPng(box, QStringLiteral("FrmGetMails_leftOnServer_box_") + QString::fromLatin1(c.name));
        box->SetModalResult(mrOk);
    });
    answer.start(5);
    Receive(peer);
    ASSERT_TRUE(Done());
    ASSERT_TRUE(kvtest::WaitFor([&] { return !texts.empty(); }));
    EXPECT_EQ(texts, std::vector<QString>{"第1封邮件过大（3.0 MB），已留在服务器上\n"
                                          "第3封邮件过大（1.5 MB），已留在服务器上"});
    // A single box with the caption "消息", naming both messages.
    EXPECT_EQ(captions, std::vector<QString>{"消息"});
    EXPECT_EQ(State(), c.state);
    EXPECT_EQ(Counts(), "共2，还剩：0");
    EXPECT_EQ(dialog->Caption(), "收取完成");
    peer.WaitScripts();
    const std::string received = peer.Received(0);
    for (const char* never : {"RETR 1", "RETR 3"}) EXPECT_EQ(At(received, never), std::string::npos) << never;
    EXPECT_LT(At(received, "RETR 4"), At(received, "QUIT"));
    // With message 2 refused, only U4 is recorded.
    EXPECT_EQ(kvtest::ReadFile(Inbox() + "/UIDL"), c.refusedRetr.empty() ? "U2\r\nU4\r\n" : "U4\r\n");
    kvtest::RenderToPng(dialog, QStringLiteral("FrmGetMails_leftOnServer_") + QString::fromLatin1(c.name));
}

INSTANTIATE_TEST_SUITE_P(
    Downloads, FrmGetMailsLeftOnServer,
    ::testing::Values(LeftOnServerCase{"AllStored", {},
                                       "第1封邮件过大（3.0 MB），已留在服务器上；第3封邮件过大（1.5 MB），已留在服务器上"},
                      LeftOnServerCase{"OneFailed", {2}, "第2封邮件下载失败：-ERR Message not available"}),
    [](const auto& info) { return std::string(info.param.name); });

// With RETR sent ahead, a message over the ceiling is never asked for: the ones after it come, and are stored and
// listed, in the server's order.
TEST_F(FrmGetMails, APipelinedReceiveLeavesAMessageOverTheCeilingAndKeepsTheOrderOfTheRest)
{
    Pop3Script script;
    script.Pipelining = true;
    script.Messages = {{"U1", kvtest::TestMessage(1)}, {"U2", "never sent"}, {"U3", kvtest::TestMessage(3)},
                       {"U4", kvtest::TestMessage(4)}};
    // Message 2 is over the ceiling, between messages that are fetched.
    script.Huge[2] = std::int64_t{2} << 30;
    ScriptedPeer peer([&](PeerConnection& c) { kvtest::ServePop3(c, script); });
    Receive(peer, true);
    ASSERT_TRUE(Done());
    peer.WaitScripts();
    const std::string received = peer.Received(0);
    // Under pipelining, the RETRs sent are 1, 3 and 4, in order, and never 2.
    EXPECT_LT(At(received, "RETR 1"), At(received, "RETR 3"));
    EXPECT_LT(At(received, "RETR 3"), At(received, "RETR 4"));
    EXPECT_EQ(At(received, "RETR 2"), std::string::npos) << "left on the server";
    EXPECT_EQ(At(received, "DELE 2"), std::string::npos) << "and not deleted";
    EXPECT_LT(At(received, "DELE 4"), At(received, "QUIT"));
    EXPECT_EQ(State(), "第2封邮件过大（2048.0 MB），已留在服务器上");
    EXPECT_EQ(Counts(), "共3，还剩：0");
    ASSERT_EQ(page.Mails.size(), 3u);
    // Rows in server order: index 0 is message 1, indexes 1 and 2 are messages 3 and 4.
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(kvtest::ReadFile(page.Mails[i]->MailInfo.MailFile), kvtest::TestMessage(i == 0 ? 1 : static_cast<int>(i) + 2));
    EXPECT_EQ(kvtest::ReadFile(Inbox() + "/UIDL"), "U1\r\nU3\r\nU4\r\n");
    // After the flush, the order of the index records must match the order of the page's rows,
    // compared by file name.
    dialog->Store()->Flush();
    const pugi::xml_node inbox = dialog->Store()->Box(KvMailIndex::kInbox);
    std::vector<std::string> files;
    for (const pugi::xml_node record : inbox.children()) files.push_back(fs::path(record.attribute("MailFile").value()).filename().string());
    std::vector<std::string> stored;
    for (const auto& mailObj : page.Mails) stored.push_back(fs::path(mailObj->MailInfo.MailFile).filename().string());
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files, stored) << "records in the order of the files";
}

// Writes of the dialog's POP3 session as (under TLS, text), from the worker thread.
struct TWrites {
    std::mutex lock;
    std::vector<std::pair<bool, std::string>> lines;
    // True when any write starts with the prefix.
    bool Any(const std::string& prefix)
    {
        std::lock_guard guard(lock);
        return std::any_of(lines.begin(), lines.end(), [&](const auto& w) { return w.second.rfind(prefix, 0) == 0; });
    }
    // True when every write starting with the prefix went out under TLS; it is also true when no
    // such write exists, hence the separate check that a credential was written at all.
    bool AllUnderTls(const std::string& prefix)
    {
        std::lock_guard guard(lock);
        return std::all_of(lines.begin(), lines.end(), [&](const auto& w) { return w.first || w.second.rfind(prefix, 0) != 0; });
    }
};

class FrmGetMailsStls : public FrmGetMails {
protected:
    // The monitor is installed before BeginReceive, so the session's first write is already
    // recorded; only writes are kept.
    void ReceiveRecorded(int port)
    {
        account.Config->SetPop3Port(port);
        dialog = Create<TFrmGetMails>(nullptr, false);
        dialog->CurMailFrame = &page;
        dialog->Pop3Component->Pop3()->Sock().SetOnMonitor([this](kv::TTCPBlockSocket& s, bool writing, std::string_view d) {
            if (!writing) return;
            std::lock_guard guard(writes.lock);
            writes.lines.emplace_back(s.SSLActive(), std::string(d));
        });
        dialog->BeginReceive(*account.Config, mail.Path());
    }
    TWrites writes;
};

TEST_F(FrmGetMailsStls, AnAccountWithoutTheSslFlagUpgradesWithStlsBeforeItsCredentials)
{
    kvtest::DovecotTestServer dovecot;
    dovecot.AddUser("bob@example.com", "pw");
    dovecot.AddMessage("bob@example.com", kvtest::TestMessage(1));
    ReceiveRecorded(dovecot.Port());
    ASSERT_TRUE(Done()) << dovecot.Log();
    EXPECT_EQ(State(), "信件全部下载完成") << dovecot.Log();
    ASSERT_EQ(page.Mails.size(), 1u);
    // STLS was written, and so was some credential.
    EXPECT_TRUE(writes.Any("STLS"));
    EXPECT_TRUE(writes.Any("USER") || writes.Any("AUTH"));
    for (const char* credential : {"USER", "PASS", "APOP", "AUTH"})
        EXPECT_TRUE(writes.AllUnderTls(credential)) << credential << " went out in the clear";
}

TEST_F(FrmGetMailsStls, ACertificateForAnotherNameStopsTheReceiveBeforeAnyCredential)
{
    // Dovecot presents a certificate for another host name.
    kvtest::DovecotTestServer dovecot({.wrongNameCertificate = true});
    dovecot.AddUser("bob@example.com", "pw");
    dovecot.AddMessage("bob@example.com", kvtest::TestMessage(1));
    ReceiveRecorded(dovecot.Port());
    // The socket's own error may come first and end the dialog; the failed login's box follows it.
    ASSERT_TRUE(kvtest::WaitFor([&] { return !boxes.Texts.empty(); }));
    EXPECT_EQ(State(), "收取发生错误");
    EXPECT_EQ(dialog->KvSpeedButton1->Caption(), "完成");
    EXPECT_TRUE(boxes.Texts[0].startsWith(QStringLiteral("发生错误：无法建立安全连接（STLS）：")))
        << boxes.Texts[0].toStdString();
    EXPECT_TRUE(boxes.Texts[0].contains("certificate verification failed")) << boxes.Texts[0].toStdString();
    EXPECT_TRUE(writes.Any("STLS"));
    // No credential command was written at all, and the message stays on the server.
    for (const char* credential : {"USER", "PASS", "APOP", "AUTH"}) EXPECT_FALSE(writes.Any(credential)) << credential;
    EXPECT_EQ(dovecot.Messages("bob@example.com").size(), 1u);
}

// ---- send

class FrmGetMailsSend : public ::testing::Test {
protected:
    // The send use of the dialog. The watch shares logedIn with the test, and WatchSend ties the
    // client and the watch to this dialog.
    void SetUp() override
    {
        dialog = Create<TFrmGetMails>(nullptr, true);
        watch = std::make_shared<TSendWatch>(logedIn);
        dialog->WatchSend(client, watch);
    }
    void TearDown() override { delete dialog.data(); }

    // Starts true, so the socket-close test can see it cleared.
    std::shared_ptr<std::atomic<bool>> logedIn = std::make_shared<std::atomic<bool>>(true);
    kv::TKvSmtpSend client;
    std::shared_ptr<TSendWatch> watch;
    QPointer<TFrmGetMails> dialog;
    kvtest::BoxAnswerer boxes;
};

TEST_F(FrmGetMailsSend, ASendMakesNoPop3ComponentAndCountsOnlyAfterData)
{
    EXPECT_EQ(dialog->Pop3Component, nullptr);
    watch->SendMailSize = 4200;
    // Writes before DATA are not counted; SendMailSize is the total the percentage divides by.
    TFrmGetMails::SendStatus(watch, kv::HR_WriteCount, "1400");  // before DATA: not counted
    EXPECT_EQ(dialog->KvProgressBar1->Position(), 0);
    // The monitor sees the DATA line; here it is lowercase, and the 64-bit test passes it in
    // uppercase.
    TFrmGetMails::SendMonitor(*watch, true, "data\r\n");
    for (int i = 0; i < 3; ++i) TFrmGetMails::SendStatus(watch, kv::HR_WriteCount, "1400");
    // The final ".", CR LF write of 3 bytes is not counted, so Bytes ends at exactly 3 × 1400 =
    // 4200, which is 100 percent.
    TFrmGetMails::SendStatus(watch, kv::HR_WriteCount, "3");  // ".", CR LF: ignored
    EXPECT_EQ(watch->Bytes, 4200);
    EXPECT_EQ(dialog->KvProgressBar1->Position(), 100);
    // The rate label shows digits, two decimals and "KB/S".
    EXPECT_TRUE(QRegularExpression("^\\d+\\.\\d\\dKB/S$").match(dialog->KvLabel4->Caption()).hasMatch())
        << dialog->KvLabel4->Caption().toStdString();
}

TEST_F(FrmGetMailsSend, ThreeWritesOf1400BytesOfA4200ByteMessageOnTheSocketMakeOneHundredPercent)
{
    kvtest::SmtpScript script;
    ScriptedPeer peer([&](PeerConnection& c) { kvtest::ServeSmtp(c, script); });
    client.SetTargetHost("127.0.0.1");
    client.SetTargetPort(std::to_string(peer.Port()));
    // Each line of 1398 characters with its CR LF is one write of 1400 bytes.
    TSendJob job;
    job.To = {"a@x.com"};
    job.Lines = {std::string(1398, 'a'), std::string(1398, 'b'), std::string(1398, 'c')};
    job.Size = 4200;
    watch->SendMailSize = job.Size;
    bool ended = false;
    // The abort event's name carries a timestamp, so each run's name differs.
    auto thread = std::make_unique<TSendThread>(client, logedIn, std::move(job),
                                                "SmtpTest" + kv::EventTimeStamp() + "Abort");
    thread->OnTerminate = [&](kv::TThread*) { ended = true; };
    thread->Start();
    ASSERT_TRUE(kvtest::WaitFor([&] { return ended; }));
    // On a real socket, counting began and all 4200 bytes were counted.
    EXPECT_TRUE(thread->Succeeded());
    EXPECT_TRUE(watch->Counting);
    EXPECT_EQ(watch->Bytes, 4200);
    EXPECT_TRUE(kvtest::WaitFor([&] { return dialog->KvProgressBar1->Position() == 100; }));
    EXPECT_TRUE(QRegularExpression("^\\d+\\.\\d\\dKB/S$").match(dialog->KvLabel4->Caption()).hasMatch())
        << dialog->KvLabel4->Caption().toStdString();
    // The client's socket is closed so that the server's script ends and WaitScripts returns.
    client.Sock().CloseSocket();
    peer.WaitScripts();
    EXPECT_EQ(kvtest::Occurrences(peer.Received(0), "DATA\r\n"), 1);
}

struct RateRow {
    const char* name;
    // In KB per second, as RateText receives it.
    double rate;
    const char* text;
};

class FrmGetMailsRates : public ::testing::TestWithParam<RateRow> {};

TEST_P(FrmGetMailsRates, RateIsWrittenWithTwoDecimalsAndKbPerSecond)
{
    // Two decimals with rounding: 4.1015625 gives 4.10, and 123456.789 gives 123456.79.
    EXPECT_EQ(TFrmGetMails::RateText(GetParam().rate), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Rates, FrmGetMailsRates,
                         ::testing::Values(RateRow{"Zero", 0, "0.00KB/S"}, RateRow{"Rounded", 4.1015625, "4.10KB/S"},
                                           RateRow{"Large", 123456.789, "123456.79KB/S"}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- keys, the state's lines and the boxes

// Esc is the button whatever it reads: while the send runs it cancels it. Enter is the button once it reads "完成"
// and leaves a running send alone. Either closes a finished dialog.
TEST_F(FrmGetMailsSend, EscIsTheButtonAlwaysAndEnterOnceItReadsDone)
{
    struct Case {
        const char* what;
        const char* caption;
        Qt::Key key;
        bool closes;
        bool cancels;
    };
    const Case cases[] = {
        {"Esc while it runs", "取消", Qt::Key_Escape, true, true},
        {"Enter while it runs", "取消", Qt::Key_Return, false, false},
        {"Enter when done", "完成", Qt::Key_Return, true, false},
        {"Esc when done", "完成", Qt::Key_Escape, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh dialog; deleting the previous one is a no-op when it has already
        // freed itself.
        delete dialog.data();
        dialog = Create<TFrmGetMails>(nullptr, true);
        // The abort event is local to one iteration, while the dialog may live into the next; the
        // pointer is cleared at the end so the dialog does not keep it.
        kv::TEvent abort;
        dialog->SendAbortEvent = &abort;
        // The caption alone sets which state the keys are tested in.
        dialog->KvSpeedButton1->SetCaption(QString::fromUtf8(c.caption));
        dialog->Show();
        dialog->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.data(), kvtest::WaitLimitMs()));
        QTest::keyClick(dialog->windowHandle(), c.key);
        EXPECT_EQ(abort.IsSet(), c.cancels);
        if (c.closes) {
            EXPECT_TRUE(kvtest::WaitFor([&] { return dialog.isNull(); }));
            continue;
        }
        // For a dialog that must stay, posted events are let run first, so a close it had posted
        // would have taken effect.
        ASSERT_TRUE(kvtest::PassPostedEvents());
        ASSERT_FALSE(dialog.isNull());
        EXPECT_TRUE(dialog->isVisible());
        dialog->SendAbortEvent = nullptr;
    }
}

// A state longer than its line wraps, and a word longer than the line breaks: the state's label holds the text
// whole, what lies below it moves down and the dialog grows by as much. A short state gives the room back.
TEST_F(FrmGetMailsSend, ALongStateIsShownWholeAndTheDialogGrowsUnderIt)
{
    TKvLabel* state = dialog->KvLabel3;
    // The controls that must move down by exactly the state's growth.
    const std::vector<TControl*> below{dialog->KvProgressBar1, dialog->KvLabel4, dialog->KvLabel1,
                                       dialog->KvSpeedButton1};
    const int height = dialog->Height();
    const int stateHeight = state->Height();
    std::vector<int> tops;
    for (TControl* control : below) tops.push_back(control->Top());

    const QString reply = QStringLiteral("错误信息：500 Error: (FileNotFound) MailboxFileOfThisAccountIsMissing, the "
                                         "mailbox could not be opened");
    state->SetCaption(reply);
    TCanvas& canvas = state->Canvas();
    canvas.Font = state->Font();
    TRect needed = Rect(0, 0, state->Width(), 0);
    // DT_CALCRECT measures the wrapped text at the label's width without drawing it, giving the
    // height it needs.
    const int textHeight = canvas.DrawText(reply, needed, LabelTextFlags(state->Alignment(), true) | DT_CALCRECT);
    EXPECT_LE(needed.Width(), state->Width()) << "a word runs over the edge";
    EXPECT_GE(state->Height(), textHeight);
    const int growth = state->Height() - stateHeight;
    // At least two lines more than before.
    EXPECT_GE(growth, 2 * canvas.TextHeight(reply));
    // The dialog grows by the same amount as the label.
    EXPECT_EQ(dialog->Height(), height + growth);
    for (std::size_t i = 0; i < below.size(); ++i) EXPECT_EQ(below[i]->Top(), tops[i] + growth) << i;
    EXPECT_LE(state->BoundsRect().Bottom, dialog->KvProgressBar1->Top());
    EXPECT_LE(dialog->KvSpeedButton1->BoundsRect().Bottom, dialog->ClientHeight());

    // The last lines are drawn in the room the dialog made.
    dialog->Show();
    ASSERT_TRUE(kvtest::PaintPending(dialog.data()));
    const QImage shot = kvtest::RenderToPng(dialog, "FrmGetMails_longState");
    int inked = 0;
    // Counts dark pixels, grey below 100, in the band below the label's old height; more than 20
    // means text was drawn in the new room.
    for (int y = state->Top() + stateHeight; y < state->BoundsRect().Bottom; ++y)
        for (int x = state->Left(); x < state->BoundsRect().Right; ++x) inked += qGray(shot.pixel(x, y)) < 100;
    EXPECT_GT(inked, 20);

    state->SetCaption(QStringLiteral("正在发送邮件"));
    // A short state gives the label's old height, the dialog's old height and the old positions
    // back.
    EXPECT_EQ(state->Height(), stateHeight);
    EXPECT_EQ(dialog->Height(), height);
    for (std::size_t i = 0; i < below.size(); ++i) EXPECT_EQ(below[i]->Top(), tops[i]) << i;
}

// The login's error box belongs to the dialog, which it comes over, also when the main window is the active one.
TEST_F(FrmGetMails, TheLoginsErrorBoxBelongsToTheDialog)
{
    Pop3Script script;
    script.RefuseLogin = true;
    std::promise<void> mainActive;
    std::shared_future<void> greet = mainActive.get_future().share();
    // The server's script waits until the main window is active, so the error box comes while the
    // main window is the active one.
    ScriptedPeer peer([&](PeerConnection& c) {
        greet.wait();
        kvtest::ServePop3(c, script);
    });
    bool greeted = false;
    // std::exchange lets the promise be fulfilled only once, whether by the test or by the guard.
    const auto letGreet = [&] {
        if (!std::exchange(greeted, true)) mainActive.set_value();
    };
    // Releases the server on any exit, including a failed ASSERT, so its thread does not wait
    // forever.
    const auto greetOnLeaving = qScopeGuard(letGreet);
    const std::unique_ptr<TForm> main = kvtest::MakeForm(Bounds(0, 0, 600, 400));
    Application->SetMainForm(main.get());
    const auto noMain = qScopeGuard([] { Application->SetMainForm(nullptr); });
    boxes.Stop();
    std::vector<QWidget*> owners;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* box = dynamic_cast<TMsgForm*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || box->ModalResult() != mrNone) return;
        // Records the popup parent of each box answered.
        owners.push_back(box->PopupParent());
        box->SetModalResult(mrOk);
    });
    answer.start(5);
    main->Show();
    Receive(peer);
    // The main window clicked while the server has not answered yet.
    main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main.get(), kvtest::WaitLimitMs()));
    letGreet();
    ASSERT_TRUE(kvtest::WaitFor([&] { return !owners.empty(); }));
    // The one box has the receive dialog as its parent, not the active main window.
    EXPECT_EQ(owners, std::vector<QWidget*>{dialog.data()});
}

// Esc while the login waits for a silent server cancels the receive: the connection goes, and what the component
// still reports of it (the login it cut off) shows no box.
TEST_F(FrmGetMails, EscCancelsALoginThatWaitsAndItsEchoShowsNoBox)
{
    // A silent server that never greets and only waits for the connection to close.
    ScriptedPeer peer([](PeerConnection& c) { c.WaitClosed(); });
    Receive(peer);
    ASSERT_TRUE(kvtest::WaitFor([&] { return peer.Connections() == 1; }));
    dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.data(), kvtest::WaitLimitMs()));
    // Run from the event loop, as the key and the component's report come; the dialog goes once both are done.
    QEventLoop loop;
    // The key and the component's report are run from the event loop, as they would arrive; the
    // guard quits the loop even when an ASSERT inside ends the lambda early.
    QTimer::singleShot(0, &loop, [&] {
        const auto quit = qScopeGuard([&loop] { loop.quit(); });
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(dialog.data(), &esc);
        ASSERT_FALSE(dialog.isNull());
        // After Esc the dialog is hidden but not yet freed.
        EXPECT_FALSE(dialog->isVisible());
        // Stands in for the login failure the component reports for the connection the cancel cut
        // off.
        dialog->MailLoged(nullptr, false, "连接被重置（Connection reset by peer）");
    });
    loop.exec();
    ASSERT_TRUE(kvtest::WaitFor([&] { return dialog.isNull(); }));
    peer.WaitScripts();
    EXPECT_FALSE(page.Receiving);
    EXPECT_EQ(boxes.Texts, std::vector<QString>{});
}

TEST_F(FrmGetMailsSend, PercentIsComputedInSixtyFourBitsAndNeverAboveOneHundred)
{
    // Three billion bytes exceed a 32-bit int.
    watch->SendMailSize = 3'000'000'000LL;
    TFrmGetMails::SendMonitor(*watch, true, "DATA\r\n");
    TFrmGetMails::SendStatus(watch, kv::HR_WriteCount, "1500000000");
    // 1,500,000,000 of 3,000,000,000 is 50 percent.
    EXPECT_EQ(dialog->KvProgressBar1->Position(), 50);
    TFrmGetMails::SendStatus(watch, kv::HR_WriteCount, "2000000000");
    // Another 2,000,000,000 brings the count to 3,500,000,000, past the size, and the bar stops at
    // 100.
    EXPECT_EQ(dialog->KvProgressBar1->Position(), 100);
}

TEST_F(FrmGetMailsSend, ASocketCloseClearsTheWindowsLoginAndAnErrorIsShownButNoReceiveFlagChanges)
{
    kvtest::FakeMailPage page;
    dialog->CurMailFrame = &page;
    // A socket close clears the login flag shared with the window.
    TFrmGetMails::SendStatus(watch, kv::HR_SocketClose, "");
    EXPECT_FALSE(logedIn->load());
    TFrmGetMails::SendStatus(watch, kv::HR_Error, "Connection reset by peer");
    ASSERT_TRUE(kvtest::WaitFor([&] { return !boxes.Texts.empty(); }));
    EXPECT_EQ(boxes.Texts[0], "Connection reset by peer");
    EXPECT_EQ(boxes.Captions[0], "错误");
    // The page's receiving flag never changes for a send.
    EXPECT_TRUE(page.ReceivingChanges.empty());
}

TEST_F(FrmGetMailsSend, CancelSetsTheAbortEventAbortsTheClientAndFreesTheDialog)
{
    kv::TEvent abort;
    // Both the abort event and the client are set, so the cancel can reach both.
    dialog->SendAbortEvent = &abort;
    dialog->SmtpSend = &client;
    dialog->KvLabel3->SetCaption("正在发送邮件");
    dialog->KvLabel2->SetCaption("smtp.example.com");
    dialog->KvLabel4->SetCaption("准备上传");
    dialog->ShowSendPicture(QString::fromStdString(kvtest::ProgramDir()) + "/IconRes/MailInfo/SendMailData.gif");
    dialog->Show();
    kvtest::Pump(50);
    kvtest::RenderToPng(dialog, "FrmGetMails_send");
    kvtest::MouseClick(dialog->KvSpeedButton1, TPoint(20, 10));
    EXPECT_TRUE(abort.IsSet());
    // The cancel also marks the watch as cancelled.
    EXPECT_TRUE(watch->Cancelled);
    ASSERT_TRUE(kvtest::WaitFor([&] { return dialog.isNull(); }));
    // An error of the cancelled socket is no news.
    TFrmGetMails::SendStatus(watch, kv::HR_Error, "Software caused connection abort");
    ASSERT_TRUE(kvtest::PassPostedEvents());
    EXPECT_TRUE(boxes.Texts.empty());
}

}  // namespace
