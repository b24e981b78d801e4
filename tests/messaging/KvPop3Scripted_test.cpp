// The POP3 component against a scripted peer: what Dovecot will not do (no UIDL, odd replies, stalls, cut lines).
#include "KvPop3TestKit.h"
#include "KvScriptedPeer.h"

#include "Exception.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

using namespace kv;
using kvtest::PeerConnection;
using kvtest::Pop3Recorder;
using kvtest::PumpFor;
using kvtest::PumpUntil;
using kvtest::ScriptedPeer;

namespace {

// Greets, refuses CAPA like an old server, takes USER and PASS and reads LIST.
bool ServeUpToList(PeerConnection& c)
{
    // Every step reads one line and gives up at the first mismatch, so a client that goes astray
    // stops the script instead of getting answers meant for other commands. Refusing CAPA leaves
    // the client with no capability list, and the greeting carries no angle-bracket timestamp, so
    // it logs in with USER and PASS.
    c.Send("+OK scripted POP3 server\r\n");
    auto capa = c.ReadLine();
    if (!capa || *capa != "CAPA") return false;
    c.Send("-ERR unknown command\r\n");
    // A connection the client closed yields an empty optional, which also counts as a mismatch
    // here.
    if (c.ReadLine() != std::optional<std::string>("USER bob")) return false;
    c.Send("+OK\r\n");
    if (c.ReadLine() != std::optional<std::string>("PASS pw")) return false;
    c.Send("+OK Logged in.\r\n");
    // Only reports that LIST arrived and does not answer it, so a test can follow with a reply
    // that never ends.
    return c.ReadLine() == std::optional<std::string>("LIST");
}

// The login above, answering LIST with the given lines.
bool ServeLogin(PeerConnection& c, const std::string& listLines)
{
    if (!ServeUpToList(c)) return false;
    // The list lines go out exactly as given between "+OK" and the closing dot line, so callers
    // end each with CRLF and may send malformed entries on purpose.
    c.Send("+OK\r\n" + listLines + ".\r\n");
    return true;
}

// A login of a server that names PIPELINING in its CAPA reply, answering LIST with the given lines.
bool ServePipeliningLogin(PeerConnection& c, const std::string& listLines)
{
    c.Send("+OK scripted POP3 server\r\n");
    if (c.ReadLine() != std::optional<std::string>("CAPA")) return false;
    // The capability list names PIPELINING, which lets the client send later RETR commands ahead
    // of their replies.
    c.Send("+OK\r\nUSER\r\nPIPELINING\r\nUIDL\r\n.\r\n");
    if (c.ReadLine() != std::optional<std::string>("USER bob")) return false;
    c.Send("+OK\r\n");
    if (c.ReadLine() != std::optional<std::string>("PASS pw")) return false;
    c.Send("+OK Logged in.\r\n");
    if (c.ReadLine() != std::optional<std::string>("LIST")) return false;
    c.Send("+OK\r\n" + listLines + ".\r\n");
    return true;
}

// The reply to "RETR n" of the pipelining tests: a small message naming its number.
std::string PipelinedReply(int n)
{
    // The body line is dot-stuffed on the wire, so the client must hand over ".body n"; for n = 2
    // the wire is "+OK", "Subject: 2", an empty line, "..body 2" and the dot line.
    return "+OK\r\nSubject: " + std::to_string(n) + "\r\n\r\n..body " + std::to_string(n) + "\r\n.\r\n";
}

// Sends line after line until the client gives up.
void SendForever(PeerConnection& c, const std::string& line)
{
    // Repeats the whole line until the block holds at least 64 KiB, so the block ends on a line
    // boundary and each Send carries many lines; a 100-byte line gives 656 copies, 65600 bytes.
    std::string lines;
    while (lines.size() < 65536) lines += line;
    // Sends the same block over and over; the loop ends only when a send fails after the client
    // has closed the connection.
    while (c.Send(lines)) {
    }
}

// Sends one byte, then waits 50 ms, far within every read time-out of 2 s; ends when the client closes.
void Trickle(PeerConnection& c, const std::string& bytes)
{
    // WaitClosed(50) is both the pause between bytes and the way out: it ends the loop as soon as
    // the client closes, as does a failed send.
    for (char ch : bytes)
        if (!c.Send(std::string(1, ch)) || c.WaitClosed(50)) return;
}

// Answers "RETR n" with the message as it goes on the wire.
bool ServeRetr(PeerConnection& c, int n, const std::string& wire)
{
    // An empty optional from a closed connection compares unequal to the expected line, so the
    // script stops without answering.
    if (c.ReadLine() != "RETR " + std::to_string(n)) return false;
    // The wire text must carry its own closing dot line; the result of the send is passed back to
    // the caller.
    return c.Send("+OK message follows\r\n" + wire);
}

// Each test gets a fresh fixture, so the recorder and every handler it installs start empty.
class Pop3Scripted : public ::testing::Test {
protected:
    // Points the component at the scripted peer on loopback with the user and password the scripts
    // expect. The per-read time-out defaults to the kit's wait limit, so only tests that pass a
    // value such as 2000 or 200 ms rely on a read timing out.
    std::unique_ptr<TKvPop3Component> Component(const ScriptedPeer& peer, int timeoutMs = kvtest::WaitLimitMs())
    {
        auto pop = std::make_unique<TKvPop3Component>();
        pop->SetHost("127.0.0.1");
        pop->SetPort(std::to_string(peer.Port()));
        pop->SetUser("bob");
        pop->SetPassword("pw");
        pop->Pop3()->SetTimeout(timeoutMs);
        // Binding before the component is handed back means that events raised by the first Login
        // already reach the recorder.
        rec.Bind(*pop);
        return pop;
    }

    // Collects every event of the component; the handlers the tests set on it run on the main
    // thread while the loop is pumped.
    Pop3Recorder rec;
};

TEST_F(Pop3Scripted, OddListLinesGiveTheirSizesOrZeroAndSizesPastTwoGigabytes)
{
    ScriptedPeer peer([](PeerConnection& c) {
        // Each entry tests one parsing case: a double space, a size that is not a number, a
        // missing size, a size past 32 bits, a trailing word, and a dot-stuffed line.
        ServeLogin(c, "1 120\r\n2  340\r\n3 abc\r\n4\r\n5 3000000000\r\n6 12 extra\r\n..7 8\r\n");
        c.WaitClosed();
    });
    auto pop = Component(peer);
    pop->Login();
    ASSERT_TRUE(PumpUntil([&] { return rec.logedCount == 1; }));
    EXPECT_TRUE(rec.logedIn) << rec.logedMsg;
    // The greeting sent by ServeUpToList has no angle-bracket stamp, so there is nothing to keep
    // for APOP.
    EXPECT_TRUE(pop->Pop3()->TimeStamp().empty());
    ASSERT_EQ(pop->GetMailCount(), 7);
    // Per the expected values, "2  340" still reads as 340, "abc", a missing size and "12 extra"
    // all give 0, 3000000000 needs the 64-bit type, and the stuffed "..7 8" counts as the seventh
    // message with size 8.
    const std::int64_t expected[] = {120, 340, 0, 0, 3000000000LL, 0, 8};
    for (int n = 1; n <= 7; ++n) EXPECT_EQ(pop->GetMailSize(n), expected[n - 1]) << n;
}

TEST_F(Pop3Scripted, AServerWithoutUidlGivesFalseAndAnEmptyId)
{
    ScriptedPeer peer([](PeerConnection& c) {
        ServeLogin(c, "1 10\r\n");
        // The peer refuses UIDL as an unknown command, the way a server without UIDL answers.
        if (c.ReadLine() == "UIDL 1") c.Send("-ERR unknown command\r\n");
        c.WaitClosed();
    });
    auto pop = Component(peer);
    bool result = true;
    std::string id = "stale";
    // Uidl is called from inside the login event; result starts true and id starts "stale", so the
    // checks below prove the call overwrote both.
    rec.onLoged = [&] { result = pop->Uidl(1, id); };
    pop->Login();
    ASSERT_TRUE(PumpUntil([&] { return rec.logedCount == 1; }));
    EXPECT_FALSE(result);
    EXPECT_EQ(id, "");
    // A refused UIDL fails only that call; the session stays logged in.
    EXPECT_TRUE(pop->LogedIn());
}

// One dot-unstuffing case: the bytes the peer sends after "+OK" and the text the received stream
// must hold.
struct DotCase {
    const char* name;
    std::string wire;      // what follows "+OK" on the wire, "." line included
    std::string expected;  // what the stream holds
};

class Pop3ScriptedDots : public Pop3Scripted, public ::testing::WithParamInterface<DotCase> {};

TEST_P(Pop3ScriptedDots, StuffedLinesLoseOneDotAndTheLoneDotEndsTheMessage)
{
    const DotCase& d = GetParam();
    ScriptedPeer peer([&](PeerConnection& c) {
        // The listed size matches the expected text, so progress and the size ceiling play no part
        // in these cases.
        ServeLogin(c, "1 " + std::to_string(d.expected.size()) + "\r\n");
        ServeRetr(c, 1, d.wire);
        c.WaitClosed();
    });
    auto pop = Component(peer);
    rec.onLoged = [&] { pop->RetrStream(1); };
    pop->Login();
    // Waiting for an error as well lets a failing case end at once instead of running to the wait
    // limit.
    ASSERT_TRUE(PumpUntil([&] { return rec.received.size() == 1 || !rec.errors.empty(); }));
    // The streamed rec.errors[0] is only evaluated when the assertion fails, that is, when the
    // vector holds an error.
    ASSERT_TRUE(rec.errors.empty()) << rec.errors[0];
    EXPECT_EQ(rec.received[1], d.expected);
}

// In the last case, "b" follows the end line and must be left on the connection, not added to the
// message.
INSTANTIATE_TEST_SUITE_P(
    Lines, Pop3ScriptedDots,
    ::testing::Values(DotCase{"TwoDots", "..x\r\n.\r\n", ".x\r\n"},
                      DotCase{"DotOnlyStuffed", "a\r\n..\r\nb\r\n.\r\n", "a\r\n.\r\nb\r\n"},
                      DotCase{"ThreeDots", "...\r\n.\r\n", "..\r\n"},
                      DotCase{"EmptyMessage", ".\r\n", ""},
                      DotCase{"EmptyLinesKept", "\r\n\r\nx\r\n.\r\n", "\r\n\r\nx\r\n"},
                      DotCase{"LinesAfterTheEndAreNotTaken", "a\r\n.\r\nb\r\n", "a\r\n"}),
    [](const auto& info) { return info.param.name; });

struct PercentCase {
    const char* name;
    std::string listedSize;
    // Each line "12345678\r\n" is 10 bytes. With 30 listed the values are 10/30, 20/30 and 30/30,
    // cut to whole numbers: 33, 66 and 100. With 15 listed, 10/15 gives 66 and more is held at
    // 100. A listed size of 0, or one that is not a number, gives 100. With 3000000000 listed,
    // every value is 0.
    std::vector<int> percents;  // the value after each of the 3 lines of 10 bytes
};

class Pop3ScriptedPercent : public Pop3Scripted, public ::testing::WithParamInterface<PercentCase> {};

// Updates are coalesced: what arrives is some of the values in order, and always the last one, before the receive.
TEST_P(Pop3ScriptedPercent, PercentIsBytesOfTheListedSizeAtMostOneHundred)
{
    const PercentCase& p = GetParam();
    ScriptedPeer peer([&](PeerConnection& c) {
        ServeLogin(c, "1 " + p.listedSize + "\r\n");
        ServeRetr(c, 1, "12345678\r\n12345678\r\n12345678\r\n.\r\n");
        c.WaitClosed();
    });
    auto pop = Component(peer);
    rec.onLoged = [&] { pop->RetrStream(1); };
    // Adding progress to the event order lets the test check that a value arrives just before the
    // receive.
    rec.onProgress = [&] { rec.order.push_back("progress"); };
    pop->Login();
    ASSERT_TRUE(PumpUntil([&] { return rec.received.size() == 1 || !rec.errors.empty(); }));
    ASSERT_FALSE(rec.percents.empty());
    EXPECT_EQ(rec.percents.back(), p.percents.back());
    // Each value that arrived is looked up from the place of the last match on, so the values must
    // form an in-order part of the expected list; looking from the match itself allows repeats
    // such as 100, 100.
    auto next = p.percents.begin();
    for (int percent : rec.percents) {
        next = std::find(next, p.percents.end(), percent);
        EXPECT_NE(next, p.percents.end()) << percent << " is not one of the values, in order";
    }
    // The last two events must be a progress value and then the receive, so the final value is
    // never lost to coalescing.
    ASSERT_GE(rec.order.size(), 2u);
    EXPECT_EQ(rec.order[rec.order.size() - 2], "progress");
    EXPECT_EQ(rec.order.back(), "received 1");
    for (float r : rec.rates) EXPECT_GT(r, 0.0f);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, Pop3ScriptedPercent,
    ::testing::Values(PercentCase{"Exact", "30", {33, 66, 100}},
                      PercentCase{"ListedZero", "0", {100, 100, 100}},
                      PercentCase{"ListedTooSmall", "15", {66, 100, 100}},
                      PercentCase{"PastTwoGigabytes", "3000000000", {0, 0, 0}},
                      PercentCase{"NotANumber", "many", {100, 100, 100}}),
    [](const auto& info) { return info.param.name; });

struct ReadCase {
    const char* name;
    std::string listedSize;
    std::vector<int> percents;  // one per line of 10 bytes
};

class Pop3ScriptedReads : public Pop3Scripted, public ::testing::WithParamInterface<ReadCase> {};

// The peer sends each line in a write of its own once the value of the line before has reached OnProgress, and the
// "." line last, in a write of its own: each line's value is told once, and a read that brings only the end adds
// none.
TEST_P(Pop3ScriptedReads, EachLineIsToldOnceAndTheEndLineAloneTellsNothingMore)
{
    const ReadCase& p = GetParam();
    // Counts OnProgress calls; the peer thread reads it while the main thread raises it, hence the
    // atomic.
    std::atomic<int> shown{0};
    ScriptedPeer peer([&](PeerConnection& c) {
        ServeLogin(c, "1 " + p.listedSize + "\r\n");
        if (c.ReadLine() != std::optional<std::string>("RETR 1")) return;
        c.Send("+OK\r\n");
        for (int line = 1; line <= 3; ++line) {
            c.Send("12345678\r\n");
            // Holding back the next line until this line's value has been shown makes each read
            // bring exactly one line; if it never shows, the script gives up.
            if (!kvtest::WaitUntil([&] { return shown.load() >= line; })) return;
        }
        // The end line comes alone in its own write, so the read that brings it has no new bytes
        // to report.
        c.Send(".\r\n");
        c.WaitClosed();
    });
    auto pop = Component(peer);
    rec.onLoged = [&] { pop->RetrStream(1); };
    rec.onProgress = [&] { ++shown; };
    pop->Login();
    ASSERT_TRUE(PumpUntil([&] { return rec.received.size() == 1 || !rec.errors.empty(); }));
    ASSERT_TRUE(rec.errors.empty()) << rec.errors[0];
    EXPECT_EQ(rec.received[1], "12345678\r\n12345678\r\n12345678\r\n");
    // Exact equality: one value per line with none dropped, and no extra value for the read that
    // brought only the end line.
    EXPECT_EQ(rec.percents, p.percents);
}

INSTANTIATE_TEST_SUITE_P(Sizes, Pop3ScriptedReads,
                         ::testing::Values(ReadCase{"Exact", "30", {33, 66, 100}},
                                           ReadCase{"ListedTooSmall", "15", {66, 100, 100}},
                                           ReadCase{"ListedZero", "0", {100, 100, 100}}),
                         [](const auto& info) { return info.param.name; });

TEST_F(Pop3Scripted, ALineCutMidMessageIsNotReceivedAndTheNextReceiveGetsIt)
{
    const std::string message = "Subject: cut\r\n\r\nfirst half\r\nsecond half\r\n";
    ScriptedPeer peer([&](PeerConnection& c) {
        // Message 2 is listed only so that a second download is queued behind the one that gets
        // cut.
        ServeLogin(c, "1 " + std::to_string(message.size()) + "\r\n2 5\r\n");
        // Index 0 is the first connection; later connections skip this branch and serve a whole
        // message.
        if (c.Index() == 0) {
            // The DELE is answered but never committed, because the session ends without QUIT.
            if (c.ReadLine() != "DELE 1") return;  // asked before the download, taken back by the drop
            c.Send("+OK\r\n");
            if (c.ReadLine() != "RETR 1") return;
            // Breaks off in the middle of a line and returns, which closes the connection.
            c.Send("+OK\r\nSubject: cut\r\n\r\nfirst ha");
            return;  // the line drops
        }
        ServeRetr(c, 1, message + ".\r\n");
        c.WaitClosed();
    });
    auto pop = Component(peer);
    rec.onLoged = [&] {
        // Delete is asked first and succeeds, so the test can later prove that the dropped session
        // left message 1 on the server.
        EXPECT_TRUE(pop->Delete(1));
        pop->RetrStream(1);
        pop->RetrStream(2);
    };
    pop->Login();
    // Waits until the component has logged out and at least two errors have been reported.
    ASSERT_TRUE(PumpUntil([&] { return !pop->LogedIn() && rec.errors.size() >= 2; }));
    // Pumping a little longer lets any late event arrive, so the empty checks below mean
    // something.
    PumpFor(50);
    EXPECT_TRUE(rec.received.empty());
    EXPECT_EQ(rec.begins, std::vector<int>{1});  // message 2 went with the connection
    // The queued download of message 2 is dropped along with the connection, not kept for the next
    // session.
    EXPECT_EQ(pop->QueuedCount(), 0);
    EXPECT_FALSE(pop->Pop3()->Sock().IsOpen());

    // A fresh recorder starts the counts over; the same peer serves the second connection with
    // Index 1.
    rec = Pop3Recorder();
    auto again = Component(peer);
    rec.onLoged = [&] { again->RetrStream(1); };
    again->Login();
    ASSERT_TRUE(PumpUntil([&] { return rec.received.size() == 1 || !rec.errors.empty(); }));
    EXPECT_EQ(rec.received[1], message);
    // The first connection's traffic holds no QUIT, so the DELE it carried never took effect.
    EXPECT_EQ(peer.Received(0).find("QUIT"), std::string::npos);  // the dropped session never committed
}

TEST_F(Pop3Scripted, AStalledDownloadTimesOutAndClosesTheConnection)
{
    ScriptedPeer peer([](PeerConnection& c) {
        ServeLogin(c, "1 100\r\n2 100\r\n");
        if (c.ReadLine() != "RETR 1") return;
        // A partial line, then silence: only the 2000 ms read time-out can end the download.
        c.Send("+OK\r\nSubject: stalled\r\npart of a li");
        c.WaitClosed();  // and then nothing
    });
    // A short read time-out keeps the test brief while a stalled read is waited out.
    auto pop = Component(peer, 2000);
    rec.onLoged = [&] {
        pop->RetrStream(1);
        pop->RetrStream(2);
    };
    pop->Login();
    ASSERT_TRUE(PumpUntil([&] { return !pop->LogedIn() && rec.errors.size() >= 2; }));
    EXPECT_TRUE(rec.received.empty());
    EXPECT_EQ(rec.begins, std::vector<int>{1});
    // The last error names the time-out; message 2 never began because it went with the closed
    // connection.
    EXPECT_NE(rec.errors.back().find("timed out"), std::string::npos) << rec.errors.back();
    EXPECT_FALSE(pop->Pop3()->Sock().IsOpen());
}

TEST_F(Pop3Scripted, AListThatNeverEndsFailsTheLoginAndCloses)
{
    ScriptedPeer peer([](PeerConnection& c) {
        if (!ServeUpToList(c)) return;
        c.Send("+OK\r\n");
        // The LIST reply starts with "+OK" but its lines never end, until the client gives up and
        // closes.
        SendForever(c, "1 100\r\n");
    });
    auto pop = Component(peer);
    pop->Login();
    ASSERT_TRUE(PumpUntil([&] { return rec.logedCount == 1; }));
    EXPECT_FALSE(rec.logedIn);
    // The reason is compared word for word, so any change to the limits or the text must be made
    // here too.
    EXPECT_EQ(rec.logedMsg, "服务器的应答过长（超过 16 MiB 或 1000000 行），连接已断开");
    // No partial list is kept after the failure.
    EXPECT_EQ(pop->GetMailCount(), 0);
    EXPECT_FALSE(pop->Pop3()->Sock().IsOpen());
}

struct OverlongCase {
    const char* name;
    // Picks whether RetrStream gets the test's own stream or uses the component's stream.
    bool givenStream;  // the download goes into the caller's stream, not the component's own
};

class Pop3ScriptedOverlong : public Pop3Scripted, public ::testing::WithParamInterface<OverlongCase> {};

TEST_P(Pop3ScriptedOverlong, AMessageFarLongerThanListedIsNeitherReceivedNorDeletedAndCloses)
{
    ScriptedPeer peer([](PeerConnection& c) {
        ServeLogin(c, "1 100\r\n2 100\r\n");
        if (c.ReadLine() != "RETR 1") return;
        c.Send("+OK\r\n");
        // Lines of 100 bytes without end, against a listed size of 100.
        SendForever(c, std::string(98, 'm') + "\r\n");
    });
    auto pop = Component(peer);
    std::stringstream mine;
    // Deleting every received message, as the receive dialog does, turns a wrongly received
    // partial message into a DELE that the check at the end would catch.
    rec.onReceived = [&](int no, std::stringstream&) { pop->Delete(no); };  // as the receive dialog does
    rec.onLoged = [&] {
        if (GetParam().givenStream)
            pop->RetrStream(1, &mine);
        else
            pop->RetrStream(1);
        pop->RetrStream(2);
    };
    pop->Login();
    ASSERT_TRUE(PumpUntil([&] { return !pop->LogedIn() && !rec.errors.empty(); }));
    PumpFor(50);
    EXPECT_TRUE(rec.received.empty());
    ASSERT_EQ(rec.errors.size(), 1u);
    EXPECT_EQ(rec.errors[0], "邮件超过了允许的 1048776 字节（服务器列出的大小：100 字节），连接已断开");
    EXPECT_EQ(rec.begins, std::vector<int>{1});  // message 2 went with the connection
    // None of the partial download is written into the caller's stream.
    EXPECT_EQ(mine.str(), "");
    EXPECT_FALSE(pop->Pop3()->Sock().IsOpen());
    // Freeing the component and waiting for the scripts makes the peer's record of the first
    // connection complete before it is searched.
    pop.reset();
    peer.WaitScripts();
    EXPECT_EQ(peer.Received(0).find("DELE"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Streams, Pop3ScriptedOverlong,
                         ::testing::Values(OverlongCase{"OwnStream", false}, OverlongCase{"GivenStream", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The connection that a message far longer than listed closed took its queue along. From inside the error event a
// command of that session is refused, and a login opens a new session, which fetches the rest and runs the commands
// asked in it.
TEST_F(Pop3Scripted, ALoginFromTheErrorOfAClosedConnectionFetchesTheRestOnANewOne)
{
    ScriptedPeer peer([](PeerConnection& c) {
        // Message 2 is listed as 8 bytes, the size of "second\r\n".
        ServeLogin(c, "1 100\r\n2 8\r\n");
        // Only the first connection overflows; the second serves message 2, then NOOP, then QUIT.
        if (c.Index() == 0) {
            if (c.ReadLine() != "RETR 1") return;
            c.Send("+OK\r\n");
            SendForever(c, std::string(98, 'm') + "\r\n");
            return;
        }
        ServeRetr(c, 2, "second\r\n.\r\n");
        if (c.ReadLine() != "NOOP") return;
        c.Send("+OK\r\n");
        if (c.ReadLine() != "QUIT") return;
        c.Send("+OK bye\r\n");
    });
    auto pop = Component(peer);
    int queuedAtError = -1;
    bool refusedAtError = false, takenInSession = false;
    rec.onLoged = [&] {
        // Message 1 is asked for only at the first login; the login from the error handler asks
        // for message 2 alone.
        if (rec.logedCount == 1) pop->RetrStream(1);
        pop->RetrStream(2);
    };
    // Inside the error event the old queue is already empty and a session command is refused;
    // Login called from here opens the second connection.
    rec.onError = [&] {
        queuedAtError = pop->QueuedCount();
        refusedAtError = !pop->AddSessionCommand("Noop");
        pop->Login();
    };
    // Called in the second session, so AddSessionCommand takes the NOOP and reports success.
    rec.onReceived = [&](int, std::stringstream&) { takenInSession = pop->AddSessionCommand("Noop"); };
    pop->Login();
    // The NOOP result is the last event of the session before the logout is asked.
    ASSERT_TRUE(PumpUntil([&] { return rec.commands.size() == 1; }));
    pop->Logout();
    ASSERT_TRUE(PumpUntil([&] { return rec.logoutCount == 1; }));
    EXPECT_EQ(queuedAtError, 0);
    EXPECT_TRUE(refusedAtError);
    EXPECT_TRUE(takenInSession);
    EXPECT_EQ(rec.logedCount, 2);
    ASSERT_EQ(rec.errors.size(), 1u);
    EXPECT_EQ(rec.errors[0], "邮件超过了允许的 1048776 字节（服务器列出的大小：100 字节），连接已断开");
    EXPECT_EQ(rec.begins, (std::vector<int>{1, 2}));
    EXPECT_EQ(rec.received, (std::map<int, std::string>{{2, "second\r\n"}}));
    EXPECT_EQ(rec.commands[0].command, "Noop");
    EXPECT_TRUE(rec.commands[0].ok);
    EXPECT_TRUE(rec.logoutOk);
    EXPECT_FALSE(rec.offMainThread);
    pop.reset();
    peer.WaitScripts();
    // Two connections: the overflowed one and the one opened from the error handler.
    EXPECT_EQ(peer.Connections(), 2);
    // The refused NOOP never reached the first connection.
    EXPECT_EQ(peer.Received(0).find("NOOP"), std::string::npos);
}

// A server that lists a message small and sends it without end is cut off at the ceiling, whatever twice its listed
// size would allow.
TEST_F(Pop3Scripted, AMessageListedSmallIsCutOffAtTheCeiling)
{
    ScriptedPeer peer([](PeerConnection& c) {
        // The listed size is far above the ceiling set below, so it is the ceiling that ends the
        // download.
        ServeLogin(c, "1 1000000\r\n");
        if (c.ReadLine() != "RETR 1") return;
        c.Send("+OK\r\n");
        SendForever(c, std::string(98, 'm') + "\r\n");
    });
    auto pop = Component(peer);
    pop->SetMessageCeiling(200000);
    rec.onLoged = [&] { pop->RetrStream(1); };
    pop->Login();
    ASSERT_TRUE(PumpUntil([&] { return !pop->LogedIn() && !rec.errors.empty(); }));
    EXPECT_TRUE(rec.received.empty());
    // The error names both the ceiling, 200000, and the listed size, 1000000.
    EXPECT_EQ(rec.errors[0], "邮件超过了允许的 200000 字节（服务器列出的大小：1000000 字节），连接已断开");
}

TEST_F(Pop3Scripted, ADownloadTrickledWithinEveryReadTimeoutIsCutOffByItsDeadline)
{
    ScriptedPeer peer([](PeerConnection& c) {
        ServeLogin(c, "1 100\r\n");
        if (c.ReadLine() != "RETR 1") return;
        c.Send("+OK\r\n");
        // 120 bytes take at least 6 s, far past the deadline of 2 s and 120 ms.
        Trickle(c, "Subject: slow\r\n\r\n" + std::string(100, 'b') + "\r\n.\r\n");
    });
    // With a 2000 ms read time-out, no single read times out, since a byte comes every 50 ms; only
    // the deadline for the whole exchange can stop the download.
    auto pop = Component(peer, 2000);
    // Deleting on receive makes any wrongly finished download show up as a DELE on the wire.
    rec.onReceived = [&](int no, std::stringstream&) { pop->Delete(no); };
    rec.onLoged = [&] { pop->RetrStream(1); };
    pop->Login();
    ASSERT_TRUE(PumpUntil([&] { return !pop->LogedIn() && !rec.errors.empty(); }));
    PumpFor(50);
    EXPECT_TRUE(rec.received.empty());
    // The error must name the deadline, not a read time-out.
    EXPECT_NE(rec.errors.back().find("whole exchange took too long"), std::string::npos) << rec.errors.back();
    EXPECT_FALSE(pop->Pop3()->Sock().IsOpen());
    pop.reset();
    peer.WaitScripts();
    EXPECT_EQ(peer.Received(0).find("DELE"), std::string::npos);
}

TEST_F(Pop3Scripted, ASlowButSteadyDownloadLongerThanTheTimeoutArrivesWhole)
{
    std::string piece;
    // One piece is 40 lines of 100 bytes, 4000 bytes, with each line a letter from a to z in turn;
    // 50 pieces make a 200000-byte message.
    for (int i = 0; i < 40; ++i) piece += std::string(98, 'a' + i % 26) + "\r\n";
    const int pieces = 50;  // one every 50 ms: 2.5 s in all, against a time-out of 2 s
    std::string message;
    for (int i = 0; i < pieces; ++i) message += piece;
    ScriptedPeer peer([&](PeerConnection& c) {
        ServeLogin(c, "1 " + std::to_string(message.size()) + "\r\n");
        if (c.ReadLine() != "RETR 1") return;
        c.Send("+OK\r\n");
        for (int i = 0; i < pieces; ++i)
            if (!c.Send(piece) || c.WaitClosed(50)) return;
        c.Send(".\r\n");
        c.WaitClosed();
    });
    auto pop = Component(peer, 2000);
    rec.onLoged = [&] { pop->RetrStream(1); };
    pop->Login();
    ASSERT_TRUE(PumpUntil([&] { return rec.received.size() == 1 || !rec.errors.empty(); }));
    ASSERT_TRUE(rec.errors.empty()) << rec.errors[0];
    // Unlike the trickled download, steady pieces keep this one alive past 2 s, and the whole
    // message arrives.
    EXPECT_EQ(rec.received[1], message);
}

TEST_F(Pop3Scripted, AServerSilentAfterConnectingFailsTheLoginWithTheTimeout)
{
    // Accepts the connection but never greets; a 200 ms read time-out ends the wait.
    ScriptedPeer peer([](PeerConnection& c) { c.WaitClosed(); });
    auto pop = Component(peer, 200);
    pop->Login();
    ASSERT_TRUE(PumpUntil([&] { return rec.logedCount == 1; }));
    EXPECT_FALSE(rec.logedIn);
    EXPECT_NE(rec.logedMsg.find("timed out"), std::string::npos) << rec.logedMsg;
}

TEST_F(Pop3Scripted, NoServerListeningFailsTheLoginWithTheSocketsText)
{
    int port = 0;
    {
        // The peer is freed at the end of this block, so nothing listens on the port it had.
        ScriptedPeer gone([](PeerConnection&) {});
        port = gone.Port();
    }
    // Built by hand, with no user, password or time-out set, since the connection is refused
    // before any of them is used.
    auto pop = std::make_unique<TKvPop3Component>();
    pop->SetHost("127.0.0.1");
    pop->SetPort(std::to_string(port));
    rec.Bind(*pop);
    pop->Login();
    ASSERT_TRUE(PumpUntil([&] { return rec.logedCount == 1; }));
    EXPECT_FALSE(rec.logedIn);
    // The text is compared exactly, including the socket's reason in parentheses.
    EXPECT_EQ(rec.logedMsg, "服务器拒绝连接（Connection refused）");
}

TEST_F(Pop3Scripted, AGreetingThatIsNotOkRefusesTheLogin)
{
    ScriptedPeer peer([](PeerConnection& c) {
        c.Send("-ERR too many connections\r\n");
        c.WaitClosed();
    });
    auto pop = Component(peer);
    pop->Login();
    ASSERT_TRUE(PumpUntil([&] { return rec.logedCount == 1; }));
    EXPECT_FALSE(rec.logedIn);
    EXPECT_EQ(rec.logedMsg, "-ERR too many connections");
    // After a greeting that is not "+OK" the client sends nothing at all.
    EXPECT_EQ(peer.Received(0), "");  // no command after a refused greeting
}

TEST_F(Pop3Scripted, AFailedListFailsTheLoginAndClosesTheSocket)
{
    ScriptedPeer peer([](PeerConnection& c) {
        c.Send("+OK hi\r\n");
        // The lines are read but not checked: CAPA is refused, USER and PASS pass, and LIST is
        // refused.
        c.ReadLine();
        c.Send("-ERR\r\n");
        c.ReadLine();
        c.Send("+OK\r\n");
        c.ReadLine();
        c.Send("+OK\r\n");
        c.ReadLine();
        c.Send("-ERR mailbox locked\r\n");
        c.WaitClosed();
    });
    auto pop = Component(peer);
    pop->Login();
    ASSERT_TRUE(PumpUntil([&] { return rec.logedCount == 1; }));
    EXPECT_FALSE(rec.logedIn);
    // The reported message is the server's reply line without its CRLF.
    EXPECT_EQ(rec.logedMsg, "-ERR mailbox locked");
    EXPECT_FALSE(pop->Pop3()->Sock().IsOpen());
}

TEST_F(Pop3Scripted, ADownloadRefusedByTheServerReportsItsReplyAndTheNextOneFollows)
{
    ScriptedPeer peer([](PeerConnection& c) {
        ServeLogin(c, "1 3\r\n2 3\r\n");
        if (c.ReadLine() != "RETR 1") return;
        // The refusal ends only this download; the script goes on to serve message 2 on the same
        // connection.
        c.Send("-ERR no such message\r\n");
        ServeRetr(c, 2, "ok\r\n.\r\n");
        c.WaitClosed();
    });
    auto pop = Component(peer);
    rec.onLoged = [&] {
        pop->RetrStream(1);
        pop->RetrStream(2);
    };
    pop->Login();
    ASSERT_TRUE(PumpUntil([&] { return rec.received.size() == 1; }));
    EXPECT_EQ(rec.errors, std::vector<std::string>{"-ERR no such message"});
    EXPECT_EQ(rec.received[2], "ok\r\n");
    // Message 1 still raised its begin event, which is raised before the reply is known.
    EXPECT_EQ(rec.begins, (std::vector<int>{1, 2}));
}

TEST_F(Pop3Scripted, ADownloadAskedBeforeTheWorkerEverRanStartsIt)
{
    // The component has no host or user and Login is never called; the test checks only that a
    // download request alone starts the worker.
    auto pop = std::make_unique<TKvPop3Component>();
    rec.Bind(*pop);
    pop->RetrStream(4);
    // Waits for at least two errors, since the download cannot succeed without a server.
    ASSERT_TRUE(PumpUntil([&] { return rec.errors.size() >= 2; }));
    EXPECT_EQ(rec.begins, std::vector<int>{4});
    EXPECT_TRUE(rec.received.empty());
}

TEST_F(Pop3Scripted, AbortWhileIdleIsNoticedOnlyWhenTheNextCommandIsDue)
{
    ScriptedPeer peer([](PeerConnection& c) {
        ServeLogin(c, "1 3\r\n");
        c.WaitClosed();
    });
    auto pop = Component(peer);
    pop->Login();
    ASSERT_TRUE(PumpUntil([&] { return rec.logedCount == 1; }));
    // Abort while the worker waits for work: nothing reacts until a command is due.
    pop->Abort();
    PumpFor(30);
    // Thirty milliseconds later the abort has still not been acted on and the session is still up.
    EXPECT_FALSE(pop->Aborted());
    EXPECT_TRUE(pop->LogedIn());
    // The next command is what makes the worker notice the abort; it ends the session without
    // starting the download.
    pop->RetrStream(1);
    ASSERT_TRUE(PumpUntil([&] { return pop->Aborted(); }));
    EXPECT_FALSE(pop->LogedIn());
    EXPECT_TRUE(rec.begins.empty());
    peer.WaitScripts();
    // Neither RETR nor QUIT reached the server.
    EXPECT_EQ(peer.Received(0).find("RETR"), std::string::npos);
    EXPECT_EQ(peer.Received(0).find("QUIT"), std::string::npos);
}

TEST_F(Pop3Scripted, AnExceptionOfAHandlerGoesToOnErrorAndTheWorkerGoesOn)
{
    ScriptedPeer peer([](PeerConnection& c) {
        ServeLogin(c, "1 4\r\n");
        ServeRetr(c, 1, "abc\r\n.\r\n");
        c.WaitClosed();
    });
    auto pop = Component(peer);
    // A handler that throws: its text must come out through the error event, and the download goes
    // on.
    pop->OnBeginDownMail = [](TObject*, int) { throw Exception("handler failed"); };
    rec.onLoged = [&] { pop->RetrStream(1); };
    pop->Login();
    ASSERT_TRUE(PumpUntil([&] { return rec.received.size() == 1; }));
    EXPECT_EQ(rec.errors, std::vector<std::string>{"handler failed"});
    EXPECT_EQ(rec.received[1], "abc\r\n");
}

TEST_F(Pop3Scripted, TheReceivedStreamStaysWholeWhenTheLineDropsDuringADeleteInTheHandler)
{
    ScriptedPeer peer([](PeerConnection& c) {
        ServeLogin(c, "1 9\r\n");
        ServeRetr(c, 1, "message\r\n.\r\n");
        // Reads the DELE and returns without an answer, which closes the connection.
        c.ReadLine();  // DELE 1, and the line drops
    });
    auto pop = Component(peer);
    std::string afterDelete;
    rec.onReceived = [&](int no, std::stringstream& stream) {
        // Delete fails because the connection drops; reading the stream afterwards proves the
        // failed delete left the received text whole.
        EXPECT_FALSE(pop->Delete(no));
        afterDelete = stream.str();
    };
    rec.onLoged = [&] { pop->RetrStream(1); };
    pop->Login();
    ASSERT_TRUE(PumpUntil([&] { return rec.received.size() == 1; }));
    EXPECT_EQ(afterDelete, "message\r\n");
    EXPECT_FALSE(pop->LogedIn());
}

// A server that pipelines is asked for the next downloads before the first reply: it answers only once it has
// them all, and everything arrives whole, in order, each begun before it is received.
TEST_F(Pop3Scripted, APipeliningServerGetsTheNextDownloadsAheadOfTheirTurn)
{
    ScriptedPeer peer([](PeerConnection& c) {
        ServePipeliningLogin(c, "1 40\r\n2 40\r\n3 40\r\n");
        // The peer reads all three RETR commands before answering any, which only works if the
        // client sends them ahead.
        for (int n = 1; n <= 3; ++n)
            if (c.ReadLine() != "RETR " + std::to_string(n)) return;
        c.Send(PipelinedReply(1) + PipelinedReply(2) + PipelinedReply(3));
        if (c.ReadLine() == "QUIT") c.Send("+OK bye\r\n");
        c.WaitClosed();
    });
    auto pop = Component(peer);
    rec.onLoged = [&] {
        for (int n = 1; n <= 3; ++n) pop->RetrStream(n);
    };
    rec.onReceived = [&](int no, std::stringstream&) {
        // Logging out from the third receive makes QUIT the last command.
        if (no == 3) pop->Logout();
    };
    pop->Login();
    ASSERT_TRUE(PumpUntil([&] { return rec.logoutCount == 1 || !rec.errors.empty(); }));
    EXPECT_TRUE(rec.errors.empty()) << rec.errors.front();
    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ(rec.received[n], "Subject: " + std::to_string(n) + "\r\n\r\n.body " + std::to_string(n) + "\r\n");
    // Each begin comes right before its own receive, even though all three replies arrived in a
    // single write.
    EXPECT_EQ(rec.order, (std::vector<std::string>{"loged", "begin 1", "received 1", "begin 2", "received 2", "begin 3",
                                                   "received 3", "logout"}));
    EXPECT_EQ(rec.logoutMsg, "+OK bye");
}

// A server that does not name PIPELINING gets one command at a time.
TEST_F(Pop3Scripted, AServerWithoutPipeliningGetsOneRetrAtATime)
{
    // Set by the peer thread and read by the test, hence the atomic.
    std::atomic<bool> early{false};
    ScriptedPeer peer([&](PeerConnection& c) {
        ServeLogin(c, "1 40\r\n2 40\r\n");
        for (int n = 1; n <= 2; ++n) {
            if (c.ReadLine() != "RETR " + std::to_string(n)) return;
            // Waits 100 ms for any further line; one arriving before the reply means the client
            // sent ahead.
            if (c.ReadLine(100)) early = true;  // nothing more may come before the reply
            c.Send(PipelinedReply(n));
        }
        c.WaitClosed();
    });
    auto pop = Component(peer);
    rec.onLoged = [&] {
        pop->RetrStream(1);
        pop->RetrStream(2);
    };
    pop->Login();
    ASSERT_TRUE(PumpUntil([&] { return rec.received.size() == 2 || !rec.errors.empty(); }));
    EXPECT_FALSE(early);
    EXPECT_TRUE(rec.errors.empty());
}

// A command between pipelined downloads (a DELE from the receive event, a logout) waits until the replies sent
// ahead are read off; a download whose reply was read off is asked for again at its turn, one at a time.
TEST_F(Pop3Scripted, ACommandBetweenPipelinedDownloadsWaitsForTheRepliesSentAhead)
{
    std::atomic<bool> early{false};
    ScriptedPeer peer([&](PeerConnection& c) {
        ServePipeliningLogin(c, "1 40\r\n2 40\r\n3 40\r\n");
        for (int n = 1; n <= 3; ++n)
            if (c.ReadLine() != "RETR " + std::to_string(n)) return;
        c.Send(PipelinedReply(1) + PipelinedReply(2) + PipelinedReply(3));
        // The DELE from the first receive comes only after all three replies sent ahead have been
        // read off.
        if (c.ReadLine() != "DELE 1") return;
        c.Send("+OK deleted\r\n");
        for (int n = 2; n <= 3; ++n) {
            if (c.ReadLine() != "RETR " + std::to_string(n)) return;
            // After the DELE, downloads are asked one at a time: nothing may follow RETR 2 before
            // its reply.
            if (n == 2 && c.ReadLine(100)) early = true;  // nothing goes ahead any more
            c.Send(PipelinedReply(n));
        }
        if (c.ReadLine() == "QUIT") c.Send("+OK bye\r\n");
        c.WaitClosed();
    });
    auto pop = Component(peer);
    bool deleted = false;
    rec.onLoged = [&] {
        for (int n = 1; n <= 3; ++n) pop->RetrStream(n);
    };
    rec.onReceived = [&](int no, std::stringstream&) {
        // Deleting from the first receive puts a command between the downloads that were sent
        // ahead.
        if (no == 1) deleted = pop->Delete(1);
        if (no == 3) pop->Logout();
    };
    pop->Login();
    ASSERT_TRUE(PumpUntil([&] { return rec.logoutCount == 1 || !rec.errors.empty(); }));
    EXPECT_TRUE(rec.errors.empty()) << rec.errors.front();
    EXPECT_TRUE(deleted);
    EXPECT_EQ(rec.received.size(), 3u);
    EXPECT_EQ(rec.received[2], "Subject: 2\r\n\r\n.body 2\r\n");
    EXPECT_EQ(rec.logoutMsg, "+OK bye");
    EXPECT_FALSE(early) << "no more sent ahead";
}

// A reply sent ahead that a command must read off, and that brings far more than its message was listed with, ends
// the connection with the reason in Chinese.
TEST_F(Pop3Scripted, AReplySentAheadThatNeverEndsFailsTheCommandAfterItAndCloses)
{
    ScriptedPeer peer([](PeerConnection& c) {
        ServePipeliningLogin(c, "1 40\r\n2 40\r\n");
        for (int n = 1; n <= 2; ++n)
            if (c.ReadLine() != "RETR " + std::to_string(n)) return;
        // Reply 1 is whole, and reply 2 begins but never ends.
        c.Send(PipelinedReply(1) + "+OK\r\n");
        SendForever(c, std::string(98, 'm') + "\r\n");
    });
    auto pop = Component(peer);
    bool deleted = true;
    std::string reason;
    rec.onLoged = [&] {
        for (int n = 1; n <= 2; ++n) pop->RetrStream(n);
    };
    rec.onReceived = [&](int, std::stringstream&) {
        // The Delete must first read off reply 2, which overflows; the result string is taken at
        // once, before anything else can replace it.
        deleted = pop->Delete(1);
        reason = pop->Pop3()->ResultString();
    };
    pop->Login();
    ASSERT_TRUE(PumpUntil([&] { return rec.received.size() == 1 && !pop->LogedIn(); }));
    EXPECT_FALSE(deleted);
    // The reason names message 2, the one whose reply ran over, and is compared exactly.
    EXPECT_EQ(reason, "第2封邮件超过了允许的 1048656 字节，连接已断开");
    EXPECT_FALSE(pop->Pop3()->Sock().IsOpen());
}

// A logout asked in the receive event goes next: the downloads sent ahead are read off, QUIT gets its own reply,
// and nothing more begins.
TEST_F(Pop3Scripted, ALogoutBetweenPipelinedDownloadsGetsItsOwnReply)
{
    ScriptedPeer peer([](PeerConnection& c) {
        ServePipeliningLogin(c, "1 40\r\n2 40\r\n3 40\r\n");
        for (int n = 1; n <= 3; ++n)
            if (c.ReadLine() != "RETR " + std::to_string(n)) return;
        c.Send(PipelinedReply(1) + PipelinedReply(2) + PipelinedReply(3));
        if (c.ReadLine() == "QUIT") c.Send("+OK bye\r\n");
        c.WaitClosed();
    });
    auto pop = Component(peer);
    rec.onLoged = [&] {
        for (int n = 1; n <= 3; ++n) pop->RetrStream(n);
    };
    // Logs out from the first receive; replies 2 and 3 are read off without raising their begin
    // events.
    rec.onReceived = [&](int, std::stringstream&) { pop->Logout(); };
    pop->Login();
    ASSERT_TRUE(PumpUntil([&] { return rec.logoutCount == 1; }));
    PumpFor(50);
    EXPECT_TRUE(rec.logoutOk);
    EXPECT_EQ(rec.logoutMsg, "+OK bye");
    // No begin follows the logout.
    EXPECT_EQ(rec.order, (std::vector<std::string>{"loged", "begin 1", "received 1", "logout"}));
}

TEST_F(Pop3Scripted, ApopSendsTheDigestOfTheTimeStampAndPassword)
{
    ScriptedPeer peer([](PeerConnection& c) {
        // The angle-bracket part of the greeting is the timestamp the client keeps for APOP.
        c.Send("+OK POP3 server ready <1896.697170952@dbc.mtview.ca.us>\r\n");
        c.ReadLine();
        // The capability list lacks PIPELINING; with a timestamp present, the client goes on to
        // APOP.
        c.Send("+OK\r\nUSER\r\n.\r\n");
        // The expected digest is fixed by the timestamp and password set below; any other line
        // ends the script.
        if (c.ReadLine() != "APOP mrose c4c9334bac560ecc979e58001b3e22fb") return;
        c.Send("+OK maildrop has 0 messages\r\n");
        if (c.ReadLine() == "LIST") c.Send("+OK\r\n.\r\n");
        c.WaitClosed();
    });
    auto pop = Component(peer);
    // These override the user and password that Component set.
    pop->SetUser("mrose");
    pop->SetPassword("tanstaaf");
    pop->Login();
    ASSERT_TRUE(PumpUntil([&] { return rec.logedCount == 1; }));
    EXPECT_TRUE(rec.logedIn) << rec.logedMsg;
    EXPECT_EQ(pop->Pop3()->TimeStamp(), "<1896.697170952@dbc.mtview.ca.us>");
    EXPECT_EQ(pop->GetMailCount(), 0);
}

TEST_F(Pop3Scripted, ARefusedApopConnectsAgainForUserAndPass)
{
    ScriptedPeer peer([](PeerConnection& c) {
        if (c.Index() == 0) {
            // The first connection greets with a timestamp, refuses CAPA, and then refuses APOP.
            c.Send("+OK ready <1.2@host>\r\n");
            c.ReadLine();
            c.Send("-ERR\r\n");
            if (c.ReadLine()->rfind("APOP bob ", 0) != 0) return;
            c.Send("-ERR [AUTH] no APOP secret\r\n");
            c.WaitClosed();
            return;
        }
        // On the second connection the client sends USER straight after the greeting, without CAPA
        // or APOP, even though this greeting also carries a timestamp.
        c.Send("+OK ready again <3.4@host>\r\n");
        if (c.ReadLine() != "USER bob") return;
        c.Send("+OK\r\n");
        if (c.ReadLine() != "PASS pw") return;
        c.Send("+OK\r\n");
        if (c.ReadLine() == "LIST") c.Send("+OK\r\n1 5\r\n.\r\n");
        c.WaitClosed();
    });
    auto pop = Component(peer);
    pop->Login();
    ASSERT_TRUE(PumpUntil([&] { return rec.logedCount == 1; }));
    EXPECT_TRUE(rec.logedIn) << rec.logedMsg;
    // One connection for the refused APOP, and a second for USER and PASS.
    EXPECT_EQ(peer.Connections(), 2);
    EXPECT_EQ(pop->GetMailCount(), 1);
}

TEST_F(Pop3Scripted, FreeingTheComponentDuringAStalledDownloadWakesTheRead)
{
    ScriptedPeer peer([](PeerConnection& c) {
        ServeLogin(c, "1 100\r\n");
        if (c.ReadLine() != "RETR 1") return;
        c.Send("+OK\r\nhalf a message\r\n");
        c.WaitClosed();
    });
    auto pop = Component(peer);  // the default line time-out, the wait limit
    rec.onLoged = [&] { pop->RetrStream(1); };
    pop->Login();
    // The first progress value shows the worker is inside the download, blocked on the stalled
    // read.
    ASSERT_TRUE(PumpUntil([&] { return rec.percents.size() == 1; }));
    // Freeing the component here must end that read; afterwards no error and no receive may be
    // reported.
    pop.reset();
    EXPECT_TRUE(rec.errors.empty());
    EXPECT_TRUE(rec.received.empty());
    peer.WaitScripts();
    // The freed session sends no QUIT.
    EXPECT_EQ(peer.Received(0).find("QUIT"), std::string::npos);
}

// The main thread serves only synchronized calls here, never the posted updates: the worker still gets through
// every line, and the one value that arrives is the last, handed over with the receive event.
TEST_F(Pop3Scripted, ProgressNeverHoldsTheWorkerAndItsLastValueComesBeforeTheReceive)
{
    // 5000 lines of 100 bytes, 500000 bytes in all, sent in a single write.
    const std::string line = std::string(98, 'x') + "\r\n";
    const int lines = 5000;
    ScriptedPeer peer([&](PeerConnection& c) {
        ServeLogin(c, "1 " + std::to_string(lines * line.size()) + "\r\n");
        if (c.ReadLine() != "RETR 1") return;
        std::string wire = "+OK\r\n";
        for (int i = 0; i < lines; ++i) wire += line;
        c.Send(wire + ".\r\n");
        c.WaitClosed();
    });
    auto pop = Component(peer);
    rec.onLoged = [&] { pop->RetrStream(1); };
    rec.onProgress = [&] { rec.order.push_back("progress"); };
    pop->Login();
    const auto until = std::chrono::steady_clock::now() + kvtest::WaitLimit();
    // Only CheckSynchronize runs here, so synchronized calls are served and posted updates are
    // not.
    while (rec.received.empty() && rec.errors.empty() && std::chrono::steady_clock::now() < until) {
        TThread::CheckSynchronize();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(rec.errors.empty()) << rec.errors[0];
    ASSERT_EQ(rec.received.size(), 1u);
    EXPECT_EQ(rec.received[1].size(), lines * line.size());
    // Exactly one value arrives, 100, with the receive event.
    EXPECT_EQ(rec.percents, std::vector<int>{100});
    EXPECT_EQ(rec.order, (std::vector<std::string>{"loged", "begin 1", "progress", "received 1"}));
    // The update posted meanwhile finds nothing new.
    PumpFor(50);
    // The update posted during the download is finally run here, and since the value did not
    // change, nothing more is reported.
    EXPECT_EQ(rec.percents, std::vector<int>{100});
}

TEST_F(Pop3Scripted, TheLatestValueOfADownloadThatStallsStillArrives)
{
    // 40 lines of 25 bytes come at once, then nothing: the last of them must still reach the handler.
    const std::string line = std::string(23, 'y') + "\r\n";
    ScriptedPeer peer([&](PeerConnection& c) {
        ServeLogin(c, "1 2000\r\n");
        if (c.ReadLine() != "RETR 1") return;
        std::string wire = "+OK\r\n";
        // 40 lines of 25 bytes make 1000 bytes, half of the 2000 listed, so the last value is 50.
        for (int i = 0; i < 40; ++i) wire += line;
        c.Send(wire);
        c.WaitClosed();
    });
    auto pop = Component(peer);
    rec.onLoged = [&] { pop->RetrStream(1); };
    pop->Login();
    // Each update reports the newest value, so after the stall the handler must still see 50.
    EXPECT_TRUE(PumpUntil([&] { return !rec.percents.empty() && rec.percents.back() == 50; }));
    EXPECT_TRUE(rec.received.empty());
}

TEST_F(Pop3Scripted, AnUpdateStillOnItsWayWhenTheComponentGoesCallsNothing)
{
    ScriptedPeer peer([](PeerConnection& c) {
        ServeLogin(c, "1 100\r\n");
        if (c.ReadLine() != "RETR 1") return;
        c.Send("+OK\r\nhalf a message\r\n");
        c.WaitClosed();
    });
    auto pop = Component(peer);
    rec.onLoged = [&] { pop->RetrStream(1); };
    pop->Login();
    // Once the begin event has arrived, the first line's update is on its way.
    ASSERT_TRUE(PumpUntil([&] { return !rec.begins.empty(); }));
    // The first line's update is posted meanwhile; the component goes before the loop runs it.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    pop.reset();
    PumpFor(50);
    // The update still queued after the component was freed calls no handler.
    EXPECT_TRUE(rec.percents.empty());
    EXPECT_TRUE(rec.errors.empty());
}

TEST_F(Pop3Scripted, FreeingAComponentThatNeverRanEndsAtOnce)
{
    auto pop = std::make_unique<TKvPop3Component>();
    rec.Bind(*pop);
    // Logout without a session does nothing and raises no event.
    pop->Logout();  // not logged in: nothing
    pop.reset();
    EXPECT_TRUE(rec.order.empty());
}

TEST_F(Pop3Scripted, ComponentsWithoutANameGetNamesOfTheirOwn)
{
    TKvPop3Component a, b;
    TKvPop3Component named("Receiver");
    EXPECT_NE(a.Name(), b.Name());
    // A match at position 0 means the generated name starts with "KvPop3Component".
    EXPECT_EQ(a.Name().rfind("KvPop3Component", 0), 0u);
    EXPECT_EQ(named.Name(), "Receiver");
}

}  // namespace
