// The signed-in Fetion client against the scripted Fetion service and relay servers on 127.0.0.1: messages and SMS
// on the main connection and on conversations, invitations, friend requests, presence, system messages, the
// listener and the session threads, the pool and its clean-up, the keep-alive tick and the report of commands
// left unanswered (on a test clock), and lines that drop.
#include "BlockSocket.h"
#include "Codecs.h"
#include "KvCoreTest.h"
#include "KvFetion.h"
#include "KvFetionPeer.h"
#include "KvFetionSession.h"
#include "KvTestSupport.h"
#include "Thread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using kvtest::FetionAccount;
using kvtest::FetionPeer;
using kvtest::FetionPeerOptions;
using kvtest::FetionRelay;
using kvtest::FetionRelayOptions;
using kvtest::RelayPacket;
using kvtest::SipcLink;
using kvtest::SipcPacket;
using kvtest::SipcNotice;
using kvtest::SipcReply;
using kvtest::SipcRequest;

// The digits between "sip:" and "@" are what the client reports as the Sid in unsent events, e.g.
// "100000001" for kZhang.
const std::string kZhang = "sip:100000001@fetion.com.cn;p=101";  // group "同事" (id 1)
const std::string kLi = "sip:100000002@fetion.com.cn;p=102";     // group "朋友" (id 2)
const std::string kSan = "sip:100000003@fetion.com.cn;p=103";    // no group

FetionAccount Account(int extraBuddies = 0)
{
    FetionAccount a;
    a.groups = {{"2", "朋友"}, {"1", "同事"}};
    a.buddies = {
        {kZhang, "老张", "1", "zhang", "13800000001", "忙", true},
        {kLi, "", "2", "li", "", "", true},
        {kSan, "小三", "", "san", "13800000003", "", true},
    };
    for (int i = 0; i < extraBuddies; ++i) {
        const std::string sid = std::to_string(300000000 + i);
        a.buddies.push_back({"sip:" + sid + "@fetion.com.cn;p=" + std::to_string(i), "", "", "n" + sid, "", "", true});
    }
    return a;
}

// Waits with the event loop running, as the main thread of the program does.
bool Pump(const std::function<bool()>& done, int timeoutMs = kvtest::WaitLimitMs())
{
    // Callers treat a false result as the time-out having passed before done held.
    return kv::WaitPumping(done, timeoutMs);
}

// An empty event matches any N header. IsMethod(p, "S") accepts every S packet, while IsMethod(p,
// "S", "StartChat") accepts only those naming that event.
bool IsMethod(const SipcPacket& p, const std::string& method, const std::string& event = "")
{
    return p.Method() == method && (event.empty() || p.Header("N") == event);
}

// What the client told its handlers.
struct Heard {
    // Each vector keeps the handler calls in the order they came, so tests can compare whole
    // sequences as well as counts.
    std::vector<std::pair<int, std::string>> errors;
    std::vector<std::pair<std::string, std::string>> received;  // from, text
    std::vector<std::tuple<std::string, std::string, std::string>> system;  // from, type, text
    std::vector<std::pair<std::string, std::string>> unsent;    // sid, text
    std::vector<std::string> changed;                           // uris
    std::vector<std::string> unparsed;                          // first lines
    // logout counts OnLogOut calls; elsewhere counts OnUserLogetOtherSpace calls.
    int logout = 0;
    int elsewhere = 0;
};

class FetionConversation : public ::testing::Test {
protected:
    // Each call builds a fresh scripted service and a fresh client, so a test may sign in again
    // after resetting the client.
    void SignIn(FetionPeerOptions options = {}, int extraBuddies = 0)
    {
        if (options.relay.empty()) options.relay = relay ? relay->Address() : "127.0.0.1:9";
        peer = std::make_unique<FetionPeer>(Account(extraBuddies), options);
        client = std::make_unique<TKvFetion>("KvFetion1");
        TKvFetion& f = *client;
        f.SetNavigationHost(peer->NavigationHost());
        f.SetSignInHost(peer->SignInHost());
        f.SetServiceDomains(FetionPeer::ServiceDomains());
        f.Http().Sock().SetSSLCAFile(peer->CaFile());
        f.SetTimeout(kvtest::WaitLimitMs());
        f.SetPhoneNum(peer->Account().mobileNo);
        // The client's tick count comes from now. Tests move time by changing now, with no
        // sleeping; the keep-alive, idle and unanswered-command tests rely on this.
        f.SetTickCount([this] { return now.load(); });
        f.SessionPool().SetReadWait(50);  // the 5-s look of a session read, sooner
        f.OnError = [this](TKvFetion&, int& code, std::string& text) { heard.errors.emplace_back(code, text); };
        f.OnRecivedMsg = [this](TKvFetion&, const std::string& from, kv::TDateTime, const std::string& msg) {
            heard.received.emplace_back(from, msg);
        };
        f.OnGetSystemMsg = [this](TKvFetion&, const std::string& from, kv::TDateTime, const std::string& type,
                                  const std::string& msg) { heard.system.emplace_back(from, type, msg); };
        f.OnSendUnSuccessEvent = [this](TKvFetion&, const std::string& sid, const std::string& msg) {
            heard.unsent.emplace_back(sid, msg);
        };
        f.OnContactChange = [this](TKvFetion&, TKvFetionContact& c) { heard.changed.push_back(c.Uri); };
        f.OnUnParserPack = [this](TKvFetion&, TKvFetionPackage& p) { heard.unparsed.push_back(p.FirstLine); };
        f.OnLogOut = [this](TKvFetion&) { ++heard.logout; };
        f.OnUserLogetOtherSpace = [this](TKvFetion&) { ++heard.elsewhere; };
        // An ASSERT here only leaves SignIn. The calling test goes on after a failed sign-in, with
        // the failure already recorded.
        ASSERT_NO_THROW(f.Login(peer->Account().password));
        // On failure the message shows the last error text the client reported.
        ASSERT_TRUE(f.LogedIn()) << (heard.errors.empty() ? "" : heard.errors.back().second);
        // Records how many proxy packets the sign-in produced. Later searches and counts start
        // past them, so sign-in traffic never matches.
        signedIn = peer->SipcPackets().size();
    }

    TKvFetionContact& Contact(const std::string& uri)
    {
        TKvFetionContact* c = client->FindContactByUri(uri);
        EXPECT_NE(c, nullptr) << uri;
        return *c;
    }

    // The next packet the proxy reads from the client after the sign-in, or after `from`.
    SipcPacket NextSipc(const kvtest::SipcMatch& match, std::size_t from = 0)
    {
        std::optional<SipcPacket> p;
        // A from of 0 falls back to signedIn. Pump repeats the one-shot check while the event loop
        // runs, so packets the client sends from its handlers can arrive meanwhile.
        Pump([&] { return (p = peer->WaitSipc(match, from ? from : signedIn, 0)).has_value(); });
        EXPECT_TRUE(p.has_value());
        // After a time-out an empty packet comes back, so the comparisons that follow fail instead
        // of crashing.
        return p.value_or(SipcPacket{});
    }

    RelayPacket NextRelay(const kvtest::SipcMatch& match, std::size_t from = 0)
    {
        std::optional<RelayPacket> p;
        // Unlike NextSipc, from counts from the relay's very first packet, since the relay sees
        // nothing during the sign-in.
        Pump([&] { return (p = relay->Wait(match, from, 0)).has_value(); });
        EXPECT_TRUE(p.has_value());
        // A connection of -1 marks the empty result after a time-out.
        return p.value_or(RelayPacket{-1, {}});
    }

    std::size_t CountSipc(const std::string& method, const std::string& event = "")
    {
        auto all = peer->SipcPackets();
        // Only packets after the sign-in are counted.
        return std::count_if(all.begin() + signedIn, all.end(), [&](const SipcPacket& p) { return IsMethod(p, method, event); });
    }

    // Sends a message on a new conversation and waits until its reply came back through the session thread.
    void Converse(const std::string& uri, const std::string& text = "hello")
    {
        ASSERT_TRUE(client->SendMsg(Contact(uri), text, false));
        // The pending table empties only once the answer to the message has come back. With a
        // relay, that answer is read by the session's thread, so the session is fully open when
        // Converse returns.
        ASSERT_TRUE(Pump([&] { return client->PendingTable().empty(); }));
    }

    // Starts at 1000, which is the StartTick the pending entry records in the unanswered-command
    // test.
    std::atomic<std::uint32_t> now{1000};
    Heard heard;
    std::unique_ptr<FetionRelay> relay;
    std::unique_ptr<FetionPeer> peer;
    std::unique_ptr<TKvFetion> client;
    std::size_t signedIn = 0;
};

std::string Head(const std::string& method, int callId, int cseq)
{
    return method + " fetion.com.cn SIP-C/2.0\r\nF: 916098834\r\nI: " + std::to_string(callId) + "\r\nQ: " +
           std::to_string(cseq) + " " + method + "\r\n";
}

std::string IncomingMessage(const std::string& from, int callId, const std::string& text,
                            const std::string& type = "text/plain", const std::string& event = "")
{
    std::vector<std::string> lines{"F: " + from, "I: " + std::to_string(callId), "Q: 2 M", "C: " + type,
                                   "D: Thu, 05 Mar 2009 08:30:15 GMT"};
    if (!event.empty()) lines.push_back("N: " + event);
    return SipcRequest("M 916098834 SIP-C/2.0", lines, text);
}

// ---- the routines under the dispatch

TEST(FetionRelayAddress, FirstAddressAndCredentialOrNothing)
{
    struct Case {
        std::string text;
        bool ok;
        std::string host, port, credential;
    };
    // Only the first of the semicolon-separated addresses is taken, split at its colon. Each of
    // these gives false: a missing port, a port with a non-digit, an empty credential, no comma
    // before the credential, or empty text.
    const Case cases[] = {
        {"CS address=\"10.1.2.3:8080;10.1.2.4:9090\",credential=\"abc.123\"", true, "10.1.2.3", "8080", "abc.123"},
        {"CS address=\"relay.example:443\",credential=\"x\"", true, "relay.example", "443", "x"},
        {"CS address=\"10.1.2.3\",credential=\"x\"", false, "", "", ""},         // no port
        {"CS address=\"10.1.2.3:80x\",credential=\"x\"", false, "", "", ""},     // port not a number
        {"CS address=\"10.1.2.3:80\",credential=\"\"", false, "", "", ""},       // no credential
        {"CS address=\"10.1.2.3:80\"", false, "", "", ""},                        // no comma
        {"", false, "", "", ""},
    };
    for (const Case& c : cases) {
        std::string host, port, credential;
        EXPECT_EQ(KvFetion::ParseRelay(c.text, host, port, credential), c.ok) << c.text;
        // On false the outputs are not compared, so this test leaves their contents open.
        if (!c.ok) continue;
        EXPECT_EQ(host, c.host);
        EXPECT_EQ(port, c.port);
        EXPECT_EQ(credential, c.credential);
    }
}

TEST(FetionPendingTable, FieldsArePartsAfterTheirFirstColon)
{
    // Fields are split at ';' and each gives the text after its first colon, so later colons stay.
    // "Msg:a:b_Return" yields "a:b_Return". An index past the last field gives "".
    const std::string value = "Msg:a:b_Return;T:100000003;StartTick:42;MustHandle:-1;PackageInfo:SendSMS";
    EXPECT_EQ(KvFetion::PendingField(value, 0), "a:b_Return");
    EXPECT_EQ(KvFetion::PendingField(value, 1), "100000003");
    EXPECT_EQ(KvFetion::PendingField(value, 2), "42");
    EXPECT_EQ(KvFetion::PendingField(value, 3), "-1");
    EXPECT_EQ(KvFetion::PendingField(value, 4), "SendSMS");
    EXPECT_EQ(KvFetion::PendingField(value, 5), "");
}

TEST(FetionSplit, EmptyTextIsOnePieceAndNoCharacterIsCut)
{
    // Pieces are cut by GBK byte length: two bytes for each of these Chinese characters, one for
    // ASCII. With a limit of 3, "汉字" (4 bytes) gives one character per piece. "ab汉" gives "ab" and
    // "汉", because the character would bring the first piece to 4.
    EXPECT_EQ(KvFetion::SplitByGbkBytes("", 180), std::vector<std::string>{""});
    EXPECT_EQ(KvFetion::SplitByGbkBytes("汉字", 3), (std::vector<std::string>{"汉", "字"}));
    EXPECT_EQ(KvFetion::SplitByGbkBytes("ab汉", 3), (std::vector<std::string>{"ab", "汉"}));
    // A limit smaller than one character still yields that character whole.
    EXPECT_EQ(KvFetion::SplitByGbkBytes("汉", 1), std::vector<std::string>{"汉"});  // a piece never goes empty
}

// ---- messages on the main connection

TEST_F(FetionConversation, IncomingMessageIsShownAndAnsweredOnTheMainConnection)
{
    SignIn();
    // The body carries quotes, a CR LF pair and full-width punctuation, and the handler gets it
    // unchanged.
    ASSERT_TRUE(peer->Push(IncomingMessage(kZhang, 7, "你好，\"老王\"\r\n第二行")));
    ASSERT_TRUE(Pump([&] { return !heard.received.empty(); }));
    EXPECT_EQ(heard.received[0], std::make_pair(kZhang, std::string("你好，\"老王\"\r\n第二行")));
    const SipcPacket ok = NextSipc([](const SipcPacket& p) { return p.firstLine.starts_with("SIP-C/2.0 200"); });
    EXPECT_EQ(ok.raw, "SIP-C/2.0 200 OK\r\nF: " + kZhang + "\r\nI: 7\r\nQ: 2 M\r\n\r\n");
}

TEST_F(FetionConversation, SystemMessageFiresOnlyItsEventAndIsNotAnswered)
{
    SignIn();
    // N "system-message" routes the packet to OnGetSystemMsg only. The type comes from the content
    // element, not from the C header. The text is the validity begin and end, each after a fixed
    // label, followed by the content text.
    peer->Push(IncomingMessage("sip:10000@fetion.com.cn", 8,
                               "<notification><validity begin=\"2009-01-01\" end=\"2009-12-31\"/>"
                               "<content type=\"text/html\">维护通知</content></notification>",
                               "text/xml", "system-message"));
    // Serves as a marker. Once its own 200 OK (I 9) has gone out, the earlier system message has
    // been handled.
    peer->Push(IncomingMessage(kZhang, 9, "after"));
    ASSERT_TRUE(Pump([&] { return heard.received.size() == 1; }));
    ASSERT_EQ(heard.system.size(), 1u);
    EXPECT_EQ(std::get<0>(heard.system[0]), "sip:10000@fetion.com.cn");
    EXPECT_EQ(std::get<1>(heard.system[0]), "text/html");
    EXPECT_EQ(std::get<2>(heard.system[0]), "开始时间：2009-01-01 结束时间：2009-12-31维护通知");
    EXPECT_EQ(heard.received[0].second, "after");
    NextSipc([](const SipcPacket& p) { return p.Header("I") == "9"; });
    // No 200 OK was ever sent for the system message with I 8.
    for (const SipcPacket& p : peer->SipcPackets()) EXPECT_NE(p.Header("I") + p.firstLine, "8SIP-C/2.0 200 OK");
}

TEST_F(FetionConversation, HtmlFragmentGivesTheTextOfItsStyleElements)
{
    SignIn();
    // For text/html-fragment the handler gets the text inside B and U joined. With neither
    // present, it gets the Font element's text.
    peer->Push(IncomingMessage(kZhang, 7, "<Font face=\"宋体\"><B>粗</B><U>线</U></Font>", "text/html-fragment"));
    peer->Push(IncomingMessage(kZhang, 8, "<Font face=\"宋体\">plain</Font>", "text/html-fragment"));
    ASSERT_TRUE(Pump([&] { return heard.received.size() == 2; }));
    EXPECT_EQ(heard.received[0].second, "粗线");
    EXPECT_EQ(heard.received[1].second, "plain");
}

// gbkLengths lists the expected GBK byte size of each piece in order. Its size is also the number
// of M packets and pending entries. command is the N header every piece carries.
struct PieceCase {
    const char* name;
    std::string text;
    bool sms;
    bool longSms;
    std::vector<std::size_t> gbkLengths;
    const char* command;
};

void PrintTo(const PieceCase& c, std::ostream* os) { *os << c.name; }

class FetionPieces : public FetionConversation, public ::testing::WithParamInterface<PieceCase> {};

TEST_P(FetionPieces, GoOnTheMainConnectionWithOwnEntries)
{
    const PieceCase& c = GetParam();
    SignIn();
    // With long SMS on, the pieces go out as SendCatSMS instead of SendSMS.
    client->SetLongMsgSend(c.longSms);
    // Off keeps a plain message on the main connection as CatMsg, with no conversation opened. No
    // relay exists in these cases.
    client->SetMsgWithNewServer(false);
    const std::int32_t cseq = client->MainPacket().CSeq;
    ASSERT_TRUE(client->SendMsg(Contact(kSan), c.text, c.sms));
    // Every piece goes out with I 5 and Q 1 (see Head below). The main packet's CSeq is left as it
    // was, while each piece gets its own pending entry.
    EXPECT_EQ(client->MainPacket().CSeq, cseq);
    ASSERT_EQ(client->PendingTable().size(), c.gbkLengths.size());
    std::string joined;
    for (std::size_t i = 0; i < c.gbkLengths.size(); ++i) {
        // Each search starts one packet further on, so the i-th M after sign-in is taken as the
        // i-th piece.
        const SipcPacket p = NextSipc([](const SipcPacket& p) { return p.Method() == "M"; }, signedIn + i);
        EXPECT_EQ(p.raw, Head("M", 5, 1) + "T: " + kSan + "\r\nN: " + c.command + "\r\nL: " +
                             std::to_string(p.body.size()) + "\r\n\r\n" + p.body);
        EXPECT_EQ(kv::GbkLength(p.body), c.gbkLengths[i]) << i;
        EXPECT_EQ(kv::Utf8ToGbk(p.body).find('?'), std::string::npos);  // no character cut in two
        joined += p.body;
    }
    // The pieces joined give back the text exactly: nothing is dropped or doubled at the cuts.
    EXPECT_EQ(joined, c.text);
    EXPECT_TRUE(Pump([&] { return client->PendingTable().empty(); }));  // one reply for each piece
    EXPECT_TRUE(heard.unsent.empty());
}

// 400 ASCII bytes at 180 per piece give 180, 180 and 40, and exactly 180 gives one piece. 181
// bytes with long SMS on give 180 and 1 under SendCatSMS. A non-SMS with the new server off goes
// whole as CatMsg.
INSTANTIATE_TEST_SUITE_P(
    Sends, FetionPieces,
    ::testing::Values(PieceCase{"FourHundredBytes", std::string(400, 'x'), true, false, {180, 180, 40}, "SendSMS"},
                      PieceCase{"OneHundredEighty", std::string(180, 'y'), true, false, {180}, "SendSMS"},
                      PieceCase{"LongSms", std::string(181, 'z'), true, true, {180, 1}, "SendCatSMS"},
                      PieceCase{"MessageWithoutNewServer", "hi", false, false, {2}, "CatMsg"},
                      PieceCase{"ChineseAtAnOddByte",
                                [] {
                                    // "a" plus 100 two-byte characters is 201 bytes. "a" and 89
                                    // characters make 179, and a 90th would make 181, past 180, so
                                    // the first piece stops at 179. The remaining 11 characters
                                    // make 22.
                                    std::string s = "a";
                                    for (int i = 0; i < 100; ++i) s += "汉";
                                    return s;
                                }(),
                                true, false, {179, 22}, "SendSMS"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- conversations on relays

TEST_F(FetionConversation, MessageOpensAConversationAndTheNextOneReusesIt)
{
    relay = std::make_unique<FetionRelay>();
    SignIn();
    Converse(kZhang, "hello");
    // StartChat goes out once on the main connection, with I 5 and Q 1, before anything reaches
    // the relay.
    const SipcPacket start = NextSipc([](const SipcPacket& p) { return IsMethod(p, "S", "StartChat"); });
    EXPECT_EQ(start.raw, Head("S", 5, 1) + "N: StartChat\r\n\r\n");

    auto packets = relay->Packets();
    ASSERT_GE(packets.size(), 3u);
    const std::string invite = "<args><contacts><contact uri=\"" + kZhang + "\"/></contacts></args>";
    // The register carries the credential the service handed out, with I 1 and Q 0.
    EXPECT_EQ(packets[0].packet.raw, Head("R", 1, 0) + "A: TICKS auth=\"relay-credential-1\"\r\nK: text/plain\r\n\r\n");
    // The answered register cleared the session's packet: what follows goes out with I 0.
    EXPECT_EQ(packets[1].packet.raw, Head("S", 0, 1) + "N: InviteBuddy\r\nL: " + std::to_string(invite.size()) +
                                         "\r\n\r\n" + invite);
    EXPECT_EQ(packets[2].packet.raw, Head("M", 0, 1) + "T: " + kZhang + "\r\nN: CatMsg\r\nL: 5\r\n\r\nhello");
    // The session is found by the contact's URI. It refers to the same contact object the list
    // holds.
    TKvSessionWorkItem* session = client->SessionPool().FindByAddress(kZhang);
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(session->Contact, &Contact(kZhang));
    // The session's thread is reading the relay once the first exchange is over.
    EXPECT_TRUE(Pump([&] { return session->IsReading(); }));

    // The next message, and an SMS, go on the same conversation.
    ASSERT_TRUE(client->SendMsg(Contact(kZhang), "again", false));
    ASSERT_TRUE(client->SendMsg(Contact(kZhang), "短信", true));
    const RelayPacket again = NextRelay([](const SipcPacket& p) { return p.body == "again"; });
    EXPECT_EQ(again.packet.raw, Head("M", 0, 1) + "T: " + kZhang + "\r\nN: CatMsg\r\nL: 5\r\n\r\nagain");
    const RelayPacket sms = NextRelay([](const SipcPacket& p) { return p.Header("N") == "SendSMS"; });
    EXPECT_EQ(sms.packet.raw, Head("M", 0, 1) + "T: " + kZhang + "\r\nN: SendSMS\r\nL: 6\r\n\r\n短信");
    // Both later messages went on connection 0, the relay saw one connection and StartChat went
    // out once, so the open session was reused.
    EXPECT_EQ(sms.connection, 0);
    EXPECT_EQ(relay->Connections(), 1);
    EXPECT_EQ(CountSipc("S", "StartChat"), 1u);
    EXPECT_TRUE(Pump([&] { return client->PendingTable().empty(); }));

    // The peer writes back on the conversation.
    relay->Push(0, IncomingMessage(kZhang, 3, "回复"));
    ASSERT_TRUE(Pump([&] { return !heard.received.empty(); }));
    EXPECT_EQ(heard.received[0], std::make_pair(kZhang, std::string("回复")));
    // The 200 OK for a message read on a conversation goes back on the relay, not on the main
    // connection.
    const RelayPacket ok = NextRelay([](const SipcPacket& p) { return p.firstLine.starts_with("SIP-C"); });
    EXPECT_EQ(ok.packet.raw, "SIP-C/2.0 200 OK\r\nF: " + kZhang + "\r\nI: 3\r\nQ: 2 M\r\n\r\n");
}

TEST_F(FetionConversation, PeerThatLeavesEndsTheConversationAndTheNextMessageStartsAnother)
{
    relay = std::make_unique<FetionRelay>();
    SignIn();
    Converse(kZhang);
    // UserLeft from the relay removes kZhang's session.
    relay->Push(0, SipcNotice("Conversation", "UserLeft", "<member uri=\"" + kZhang + "\"/>"));
    ASSERT_TRUE(Pump([&] { return client->SessionPool().FindByAddress(kZhang) == nullptr; }));
    // The next message opens a second relay connection and sends a second StartChat.
    Converse(kZhang);
    EXPECT_EQ(relay->Connections(), 2);
    EXPECT_EQ(CountSipc("S", "StartChat"), 2u);
}

TEST_F(FetionConversation, RelayThatDropsTheLineEndsOnlyThatConversation)
{
    relay = std::make_unique<FetionRelay>();
    SignIn();
    Converse(kZhang);
    Converse(kLi);
    // Dropping connection 0 ends kZhang's session only. The client stays signed in, and kLi's
    // session keeps carrying messages.
    relay->Drop(0);
    ASSERT_TRUE(Pump([&] { return client->SessionPool().FindByAddress(kZhang) == nullptr; }));
    EXPECT_NE(client->SessionPool().FindByAddress(kLi), nullptr);
    EXPECT_TRUE(client->LogedIn());
    Converse(kLi, "still here");
    // kLi's message went on its existing session, so the relay still counts two connections.
    EXPECT_EQ(relay->Connections(), 2);
}

TEST_F(FetionConversation, FailureAnswerToAMessageIsReportedAndNotTakenForAMessage)
{
    FetionRelayOptions options;
    // A hook returning true takes the packet out of the relay's own handling. Here every M gets
    // 486 and nothing else.
    options.hook = [](SipcLink& link, const SipcPacket& p, int) {
        if (p.Method() != "M") return false;
        link.Send(SipcReply(p, "486 Busy Here"));
        return true;
    };
    relay = std::make_unique<FetionRelay>(options);
    SignIn();
    ASSERT_TRUE(client->SendMsg(Contact(kZhang), "hello; there\nmore", false));
    ASSERT_TRUE(Pump([&] { return !heard.unsent.empty(); }));
    // The unsent report gives the Sid and the message text. In the text ';' became ',', everything
    // from the line break on is dropped, and "......_Return" is appended.
    EXPECT_EQ(heard.unsent[0], std::make_pair(std::string("100000001"), std::string("hello, there......_Return")));
    EXPECT_TRUE(client->PendingTable().empty());
    peer->Push(IncomingMessage(kLi, 9, "marker"));  // everything before it has been dispatched
    ASSERT_TRUE(Pump([&] { return !heard.received.empty(); }));
    EXPECT_EQ(heard.received.size(), 1u);
    // The client sent no answer to the failure reply, so it was not read as an incoming message.
    for (const RelayPacket& p : relay->Packets()) EXPECT_FALSE(p.packet.firstLine.starts_with("SIP-C")) << p.packet.raw;
}

// A register whose wait ends without the relay's answer, or with a refusal, goes out again whole; the answered one
// clears the session's packet, so the conversation goes on with I 0 and ends with I 1.
struct RetryCase {
    const char* name;
    const char* firstAnswer;  // the relay's answer to the first register; empty: none
};

void PrintTo(const RetryCase& c, std::ostream* os) { *os << c.name; }

class FetionRelayRetry : public FetionConversation, public ::testing::WithParamInterface<RetryCase> {};

TEST_P(FetionRelayRetry, RegisterGoesOutAgainWholeAndTheConversationKeepsItsBytes)
{
    const RetryCase& c = GetParam();
    std::atomic<int> registers{0};
    FetionRelayOptions options;
    options.hook = [&](SipcLink& link, const SipcPacket& p, int) {
        // Only the first R is held back. From the second on, the relay handles the register
        // normally.
        if (p.Method() != "R" || registers++ > 0) return false;
        // With an empty firstAnswer nothing is sent, and the client waits out its time-out.
        if (*c.firstAnswer) link.Send(SipcReply(p, c.firstAnswer));
        return true;
    };
    relay = std::make_unique<FetionRelay>(options);
    SignIn();
    // Only the unanswered register needs the time-out to end its wait.
    client->SetTimeout(*c.firstAnswer ? kvtest::WaitLimitMs() : 2000);
    Converse(kZhang);
    client->SessionPool().CloseByAddress(kZhang);
    // Closing sends B. Waiting for it makes the relay's packet list complete before it is
    // compared.
    NextRelay([](const SipcPacket& p) { return p.Method() == "B"; });

    const std::string registerBytes =
        Head("R", 1, 0) + "A: TICKS auth=\"relay-credential-1\"\r\nK: text/plain\r\n\r\n";
    const std::string invite = "<args><contacts><contact uri=\"" + kZhang + "\"/></contacts></args>";
    // Two identical registers, then the invite and the message with I 0, then the bye with I 1 and
    // Q 1.
    const std::vector<std::string> expected = {
        registerBytes,
        registerBytes,
        Head("S", 0, 1) + "N: InviteBuddy\r\nL: " + std::to_string(invite.size()) + "\r\n\r\n" + invite,
        Head("M", 0, 1) + "T: " + kZhang + "\r\nN: CatMsg\r\nL: 5\r\n\r\nhello",
        Head("B", 1, 1) + "\r\n",
    };
    const auto packets = relay->Packets();
    ASSERT_EQ(packets.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // All on connection 0: the repeated register reuses the connection rather than opening
        // another.
        EXPECT_EQ(packets[i].connection, 0) << i;
        EXPECT_EQ(packets[i].packet.raw, expected[i]) << i;
    }
    // A register that succeeds on its second try reports no error and no unsent message.
    EXPECT_TRUE(heard.errors.empty());
    EXPECT_TRUE(heard.unsent.empty());
}

INSTANTIATE_TEST_SUITE_P(FirstRegister, FetionRelayRetry,
                         ::testing::Values(RetryCase{"Unanswered", ""}, RetryCase{"Refused", "401 Unauthorized"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FetionConversation, MessageWhoseConversationCannotOpenIsReportedAsNotSent)
{
    SignIn();  // the relay named by the service takes no connection
    // SendMsg returns false and has already reported the message unsent by the time it returns. It
    // leaves no session and no pending entry, and the sign-in stays.
    ASSERT_FALSE(client->SendMsg(Contact(kZhang), "lost", false));
    ASSERT_EQ(heard.unsent.size(), 1u);
    EXPECT_EQ(heard.unsent[0], std::make_pair(std::string("100000001"), std::string("lost......_Return")));
    EXPECT_EQ(client->SessionPool().FindByAddress(kZhang), nullptr);
    EXPECT_TRUE(client->PendingTable().empty());
    EXPECT_TRUE(client->LogedIn());
}

TEST_F(FetionConversation, RelayThatNeverTakesTheRegisterFailsWith408AfterSixTries)
{
    FetionRelayOptions options;
    // Every R is consumed and never answered. With a 50 ms time-out, each try ends quickly.
    options.hook = [](SipcLink&, const SipcPacket& p, int) { return p.Method() == "R"; };
    relay = std::make_unique<FetionRelay>(options);
    SignIn();
    client->SetTimeout(50);
    ASSERT_FALSE(client->SendMsg(Contact(kZhang), "lost", false));
    // The relay's thread may not have read the last one yet.
    const auto registers = [&] {
        auto packets = relay->Packets();
        return std::count_if(packets.begin(), packets.end(), [](const RelayPacket& p) { return p.packet.Method() == "R"; });
    };
    // The count is waited for first and then read again, which shows that no seventh register
    // followed the sixth.
    EXPECT_TRUE(Pump([&] { return registers() >= 6; }));
    EXPECT_EQ(registers(), 6);
    ASSERT_EQ(heard.errors.size(), 1u);
    // One 408 error with its fixed text, StatusCode set to 408, and one unsent report for the
    // message.
    EXPECT_EQ(heard.errors[0], std::make_pair(408, std::string("命令请求超时")));
    EXPECT_EQ(client->StatusCode(), 408);
    EXPECT_EQ(heard.unsent.size(), 1u);
}

TEST_F(FetionConversation, PeerThatEntersLateStillGetsTheMessage)
{
    FetionRelayOptions options;
    // The relay keeps the peer out of the conversation until the test sends UserEntered.
    options.enterOnInvite = false;
    relay = std::make_unique<FetionRelay>(options);
    SignIn();
    ASSERT_TRUE(client->SendMsg(Contact(kZhang), "wait for me", false));
    ASSERT_EQ(client->PendingTable().size(), 1u);  // reported at 60 s if the peer never comes
    // Pumps 200 ms with a condition that never holds. This gives the client time to send the
    // message too early if it would.
    Pump([] { return false; }, 200);
    for (const RelayPacket& p : relay->Packets()) EXPECT_NE(p.packet.Method(), "M");
    // UserEntered alone releases the held message, which then goes out on the relay and gets
    // answered.
    relay->Push(0, SipcNotice("Conversation", "UserEntered", "<member uri=\"" + kZhang + "\"/>"));
    const RelayPacket m = NextRelay([](const SipcPacket& p) { return p.Method() == "M"; });
    EXPECT_EQ(m.packet.body, "wait for me");
    EXPECT_TRUE(Pump([&] { return client->PendingTable().empty(); }));
}

// ---- invitations

TEST_F(FetionConversation, InvitationJoinsTheRelayAndKeepsReadingUntilThePeerEnters)
{
    FetionRelayOptions options;
    // The register is answered at once. The entry notice and the peer's message follow from a
    // detached thread 300 ms later, on the same link.
    options.hook = [](SipcLink& link, const SipcPacket& p, int) {
        if (p.Method() != "R") return false;
        link.Send(SipcReply(p, "200 OK"));
        std::thread([&link] {  // the peer enters well after the client's first look
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            link.Send(SipcNotice("Conversation", "UserEntered", "<member uri=\"" + kZhang + "\"/>"));
            link.Send(IncomingMessage(kZhang, 21, "我邀请你"));
        }).detach();
        return true;
    };
    relay = std::make_unique<FetionRelay>(options);
    SignIn();
    // The invitation names two relay addresses. As in ParseRelay, only the first is joined.
    peer->Push(SipcRequest("I 916098834 SIP-C/2.0",
                           {"F: " + kZhang, "I: 11", "Q: 1 I",
                            "A: CS address=\"" + relay->Address() + ";127.0.0.1:9\",credential=\"relay-credential-1\"",
                            "K: text/plain"}));
    // The client answers the invitation with 200 OK on the main connection.
    const SipcPacket ok = NextSipc([](const SipcPacket& p) { return p.firstLine.starts_with("SIP-C/2.0 200"); });
    EXPECT_EQ(ok.raw, "SIP-C/2.0 200 OK\r\nF: " + kZhang + "\r\nI: 11\r\nQ: 1 I\r\n\r\n");
    ASSERT_TRUE(Pump([&] { return !heard.received.empty(); }));
    EXPECT_EQ(heard.received[0], std::make_pair(kZhang, std::string("我邀请你")));
    // The 200 OK for the peer's message (I 21) goes back on the relay.
    NextRelay([](const SipcPacket& p) { return p.firstLine.starts_with("SIP-C/2.0 200") && p.Header("I") == "21"; });
    // The first packet on the relay is the register with the invitation's credential, I 1 and Q 0.
    EXPECT_EQ(relay->Packets()[0].packet.raw,
              Head("R", 1, 0) + "A: TICKS auth=\"relay-credential-1\"\r\nK: text/plain\r\n\r\n");

    // The user's answer goes on the invited conversation.
    ASSERT_TRUE(client->SendMsg(Contact(kZhang), "收到", false));
    EXPECT_EQ(NextRelay([](const SipcPacket& p) { return p.Method() == "M"; }).packet.raw,
              Head("M", 0, 1) + "T: " + kZhang + "\r\nN: CatMsg\r\nL: 6\r\n\r\n收到");
    // No StartChat and still one connection: the invited conversation is reused.
    EXPECT_EQ(CountSipc("S", "StartChat"), 0u);
    EXPECT_EQ(relay->Connections(), 1);
}

TEST_F(FetionConversation, InvitationThatCannotRegisterIsReportedWithTimeOut)
{
    FetionRelayOptions options;
    // Every R is consumed and never answered, so joining the invitation cannot complete.
    options.hook = [](SipcLink&, const SipcPacket& p, int) { return p.Method() == "R"; };
    relay = std::make_unique<FetionRelay>(options);
    SignIn();
    client->SetTimeout(50);
    peer->Push(SipcRequest("I 916098834 SIP-C/2.0",
                           {"F: " + kZhang, "I: 11", "Q: 1 I",
                            "A: CS address=\"" + relay->Address() + "\",credential=\"relay-credential-1\""}));
    ASSERT_TRUE(Pump([&] { return !heard.errors.empty(); }));
    // The code is 408, as on the sending path, but with a different text.
    EXPECT_EQ(heard.errors[0], std::make_pair(408, std::string("超时")));
    EXPECT_EQ(client->SessionPool().FindByAddress(kZhang), nullptr);
    // The failed join leaves no session for the contact and the pool back at its base number of
    // items.
    EXPECT_EQ(client->SessionPool().Count(), TKvSessionSocketPool::kBaseItems);
}

// ---- the pool

TEST_F(FetionConversation, PoolGrowsPastNineAndIsTrimmedBackAfterTheConversationsEnd)
{
    relay = std::make_unique<FetionRelay>();
    SignIn({}, 8);
    TKvSessionSocketPool& pool = client->SessionPool();
    // Eleven buddies in all, and nine pool items before any conversation.
    EXPECT_EQ(pool.Count(), 9);
    std::vector<std::string> uris;
    for (const auto& b : peer->Account().buddies) uris.push_back(b.uri);
    ASSERT_EQ(uris.size(), 11u);
    for (std::size_t i = 0; i < uris.size(); ++i) {
        Converse(uris[i]);
        // The pool grows only once every existing item is in use. After conversation i (counting
        // from 0) it holds max(9, i + 1): 9 after the ninth and 11 after the eleventh.
        EXPECT_EQ(pool.Count(), std::max<int>(9, static_cast<int>(i) + 1));
    }
    EXPECT_EQ(pool.SessionCount(), 11);
    pool.OnCleanupTimer();  // nothing is idle, nothing is free
    EXPECT_EQ(pool.Count(), 11);
    EXPECT_EQ(pool.SessionCount(), 11);

    // UserLeft on each of the eleven relay connections, one per conversation, ends every session.
    for (int c = 0; c < 11; ++c) relay->Push(c, SipcNotice("Conversation", "UserLeft"));
    ASSERT_TRUE(Pump([&] {
        for (int i = 0; i < pool.Count(); ++i)
            if (!pool.Item(i)->IsFree()) return false;
        return pool.SessionCount() == 0;
    }));
    pool.SetCleanupInterval(10);  // the 12-minute tick, sooner
    // Once the sessions are gone, the cleanup tick brings the count back to nine.
    ASSERT_TRUE(Pump([&] { return pool.Count() == 9; }));
    // A conversation still opens on the trimmed pool.
    Converse(kZhang, "after the trim");
}

TEST_F(FetionConversation, ConversationIdleForTwentyMinutesIsEndedByTheCleanUp)
{
    relay = std::make_unique<FetionRelay>();
    SignIn();
    Converse(kZhang);
    TKvSessionSocketPool& pool = client->SessionPool();
    const std::uint32_t lastRead = pool.FindByAddress(kZhang)->LastRead;
    // Setting now to exactly lastRead plus kIdleTime leaves the session. One more tick ends it, so
    // only a session idle for more than kIdleTime is closed.
    now = lastRead + TKvSessionSocketPool::kIdleTime;
    pool.OnCleanupTimer();
    ASSERT_NE(pool.FindByAddress(kZhang), nullptr);
    now = lastRead + TKvSessionSocketPool::kIdleTime + 1;
    pool.OnCleanupTimer();
    EXPECT_EQ(pool.FindByAddress(kZhang), nullptr);
    const RelayPacket bye = NextRelay([](const SipcPacket& p) { return p.Method() == "B"; });
    // The cleanup sends the bye with I 1 and Q 1, and the relay connection then ends.
    EXPECT_EQ(bye.packet.raw, Head("B", 1, 1) + "\r\n");
    EXPECT_TRUE(Pump([&] { return relay->Ended(0); }));
}

TEST_F(FetionConversation, AbortEndsEveryConversationAndThreadAndASignInAfterItConversesAgain)
{
    relay = std::make_unique<FetionRelay>();
    SignIn();
    Converse(kZhang);
    Converse(kLi);
    client->Abort();
    // Abort ends every session before it returns.
    EXPECT_EQ(client->SessionPool().SessionCount(), 0);
    NextRelay([](const SipcPacket& p) { return p.Method() == "B"; });
    // Both relay connections end.
    EXPECT_TRUE(Pump([&] { return relay->Ended(0) && relay->Ended(1); }));
    TKvSessionSocketPool& pool = client->SessionPool();
    // Waits until no pool item is still reading, so every session thread has stopped its read.
    ASSERT_TRUE(Pump([&] {
        for (int i = 0; i < pool.Count(); ++i)
            if (pool.Item(i)->IsReading()) return false;
        return true;
    }));

    // The same client object can sign in again after Abort.
    ASSERT_NO_THROW(client->Login(peer->Account().password));
    ASSERT_TRUE(client->LogedIn());
    Converse(kZhang, "back");  // the reply is read by a session thread
}

// ---- notices

TEST_F(FetionConversation, PresenceChangesSetStateAndPersonalText)
{
    SignIn();
    TKvFetionContact& zhang = Contact(kZhang);
    TKvFetionContact& li = Contact(kLi);
    TKvFetionContact& san = Contact(kSan);
    // Wraps contact elements in a PresenceChanged notice.
    auto notice = [](const std::string& contacts) { return SipcNotice("PresenceV2", "PresenceChanged", contacts); };
    // Value 600 gives Kv_Busy and online, and the device type and nickname are taken. Value 100
    // gives Kv_Out and leaves the device at "PC". The third URI is on no list, so only two changes
    // are reported.
    peer->Push(notice("<contact uri=\"" + kZhang + "\"><presence><basic value=\"600\" device-type=\"MOBILE\"/></presence>"
                      "<personal nickname=\"张三丰\"/></contact>"
                      "<contact uri=\"" + kLi + "\"><presence><basic value=\"100\"/></presence></contact>"
                      "<contact uri=\"sip:9@fetion.com.cn\"><presence><basic value=\"400\"/></presence></contact>"));
    ASSERT_TRUE(Pump([&] { return heard.changed.size() == 2; }));
    EXPECT_EQ(zhang.State, Kv_Busy);
    EXPECT_TRUE(zhang.OnLine);
    EXPECT_EQ(zhang.DeviceType, "MOBILE");
    EXPECT_EQ(zhang.NickName, "张三丰");
    EXPECT_EQ(zhang.Impresa, "忙");  // kept
    EXPECT_EQ(li.State, Kv_Out);
    EXPECT_EQ(li.DeviceType, "PC");
    // Changes are reported in the order the notice lists its contacts.
    EXPECT_EQ(heard.changed, (std::vector<std::string>{kZhang, kLi}));

    // Value 500 leaves the state as it was. Value 0 gives Kv_Hide and offline. Value 400 gives
    // Kv_On and online, and the impresa is taken.
    peer->Push(notice("<contact uri=\"" + kZhang + "\"><presence><basic value=\"500\"/></presence></contact>"
                      "<contact uri=\"" + kLi + "\"><presence><basic value=\"0\"/></presence></contact>"
                      "<contact uri=\"" + kSan + "\"><presence><basic value=\"400\"/></presence>"
                      "<personal impresa=\"在线\"/></contact>"));
    // Five changes in all: the unknown URI never counts.
    ASSERT_TRUE(Pump([&] { return heard.changed.size() == 5; }));
    EXPECT_EQ(zhang.State, Kv_Busy);  // 500 changes nothing
    EXPECT_TRUE(zhang.OnLine);
    EXPECT_EQ(li.State, Kv_Hide);
    EXPECT_FALSE(li.OnLine);
    EXPECT_EQ(san.State, Kv_On);
    EXPECT_TRUE(san.OnLine);
    EXPECT_EQ(san.Impresa, "在线");

    // A notice of personal data alone leaves the presence.
    peer->Push(notice("<contact uri=\"" + kZhang + "\"><personal impresa=\"新签名\"/></contact>"));
    ASSERT_TRUE(Pump([&] { return heard.changed.size() == 6; }));
    EXPECT_EQ(zhang.State, Kv_Busy);
    EXPECT_EQ(zhang.Impresa, "新签名");
}

std::string FriendRequest(const std::string& uri)
{
    // The request carries a fixed desc, a time, type 1, phrase id 2 and user id 777. The tests
    // below compare the client's parse against these values.
    return SipcNotice("contact", "AddBuddyApplication",
                      "<application uri=\"" + uri + "\" desc=\"老王\" time=\"2009-03-05 16:30:15\" type=\"1\" "
                      "addbuddy-phrase-id=\"2\" user-id=\"777\"/>");
}

TEST_F(FetionConversation, FriendRequestAcceptedAddsTheBuddyToTheChosenGroup)
{
    SignIn();
    std::vector<TRequestContact> asked;
    client->OnFriendAddRequest = [&](TKvFetion& f, const TRequestContact& r, TFriendRequestHStyle& accept,
                                     std::string&, TContactGroup*& group) {
        asked.push_back(r);
        accept = KVFH_Accept;
        // Group index 0 holds id 2, which becomes the buddy-lists value in the answer.
        group = f.ContactList().GetGroup(0);  // "朋友", id 2
    };
    const std::int32_t cseq = client->MainPacket().CSeq;
    const std::string newcomer = "sip:200000009@fetion.com.cn;p=9";
    peer->Push(FriendRequest(newcomer));
    const SipcPacket answer = NextSipc([](const SipcPacket& p) { return IsMethod(p, "S", "HandleContactRequest"); });
    // result 1 for accept and buddy-lists from the chosen group. local-name carries the request's
    // desc, since the handler left the name untouched.
    const std::string body = "<args><contacts><buddies><buddy uri=\"" + newcomer +
                             "\" result=\"1\" buddy-lists=\"2\" expose-mobile-no=\"0\" expose-name=\"0\" "
                             "local-name=\"老王\"/></buddies></contacts></args>";
    EXPECT_EQ(answer.raw, Head("S", 5, 1) + "N: HandleContactRequest\r\nL: " + std::to_string(body.size()) +
                              "\r\n\r\n" + body);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].Uri, newcomer);
    EXPECT_EQ(asked[0].Desc, "老王");
    // type "1" gives TypeFlag true, and the time parses to hour 16.
    EXPECT_TRUE(asked[0].TypeFlag);
    EXPECT_EQ(asked[0].PhraseId, 2);
    EXPECT_EQ(asked[0].UserId, "777");
    EXPECT_EQ(kv::DecodeDateTime(asked[0].Time).hour, 16);

    // The new buddy is added at the end of the chosen group, with its Sid taken from the URI's
    // digits.
    ASSERT_TRUE(Pump([&] { return client->PendingTable().empty(); }));
    const TContactGroup* friends = client->ContactList().GetGroup(0);
    ASSERT_EQ(friends->GetCount(), 2);
    EXPECT_EQ(friends->GetContact(1)->Uri, newcomer);
    EXPECT_EQ(friends->GetContact(1)->Sid, "200000009");
    EXPECT_EQ(friends->GetContact(1)->LocalName, "老王");
    // The answer used Q 1 and its own pending entry, leaving the main packet's CSeq as it was.
    EXPECT_EQ(client->MainPacket().CSeq, cseq);
}

TEST_F(FetionConversation, FriendRequestDeniedSendsResultZeroAndIgnoredSendsNothing)
{
    SignIn();
    TFriendRequestHStyle choice = KVFH_Deny;
    client->OnFriendAddRequest = [&](TKvFetion&, const TRequestContact&, TFriendRequestHStyle& accept, std::string&,
                                     TContactGroup*&) { accept = choice; };
    peer->Push(FriendRequest("sip:200000009@fetion.com.cn;p=9"));
    const SipcPacket answer = NextSipc([](const SipcPacket& p) { return IsMethod(p, "S", "HandleContactRequest"); });
    // A denial carries result 0 and no other attribute.
    EXPECT_EQ(answer.body, "<args><contacts><buddies><buddy uri=\"sip:200000009@fetion.com.cn;p=9\" result=\"0\"/>"
                           "</buddies></contacts></args>");
    ASSERT_TRUE(Pump([&] { return client->PendingTable().empty(); }));
    // GetContactCount counts ungrouped contacts only. kSan is the single one, so nothing was
    // added.
    EXPECT_EQ(client->ContactList().GetContactCount(), 1);
    EXPECT_TRUE(heard.errors.empty());

    // An ignored request sends no answer at all. The marker message shows that the request was
    // handled before the count is taken.
    choice = KVFH_Ignore;
    peer->Push(FriendRequest("sip:200000008@fetion.com.cn;p=8"));
    peer->Push(IncomingMessage(kZhang, 9, "marker"));
    ASSERT_TRUE(Pump([&] { return !heard.received.empty(); }));
    EXPECT_EQ(CountSipc("S", "HandleContactRequest"), 1u);
    EXPECT_TRUE(client->PendingTable().empty());
}

TEST_F(FetionConversation, FailureAnswerToAnAcceptedRequestIsReported)
{
    FetionPeerOptions options;
    options.sipc = [](SipcLink& link, const SipcPacket& p) {
        if (!IsMethod(p, "S", "HandleContactRequest")) return false;
        link.Send(SipcReply(p, "521 Already Added"));
        return true;
    };
    SignIn(options);
    client->OnFriendAddRequest = [](TKvFetion&, const TRequestContact&, TFriendRequestHStyle& accept, std::string& name,
                                    TContactGroup*&) {
        accept = KVFH_Accept;
        name = "王";
    };
    peer->Push(FriendRequest("sip:200000009@fetion.com.cn;p=9"));
    ASSERT_TRUE(Pump([&] { return !heard.errors.empty(); }));
    // The 521 reply becomes an error with its fixed text. The pending entry is removed, the
    // sign-in stays and no contact is added.
    EXPECT_EQ(heard.errors[0], std::make_pair(521, std::string("用户已经添加")));
    EXPECT_TRUE(client->PendingTable().empty());
    EXPECT_TRUE(client->LogedIn());
    EXPECT_EQ(client->ContactList().GetContactCount(), 1);
}

TEST_F(FetionConversation, PacketThatNothingHandlesReachesItsEvent)
{
    SignIn();
    // A failure reply no command waits for, and an unknown method, both reach OnUnParserPack in
    // their order. A 200 OK no command waits for is dropped silently.
    peer->Push(SipcRequest("SIP-C/2.0 404 Not Found", {"I: 77", "Q: 1 S"}));
    peer->Push(SipcRequest("SIP-C/2.0 200 OK", {"I: 78", "Q: 1 S"}));  // nothing waits for it: dropped
    peer->Push(SipcRequest("O 916098834 SIP-C/2.0", {"I: 79", "Q: 1 O"}));
    ASSERT_TRUE(Pump([&] { return heard.unparsed.size() == 2; }));
    EXPECT_EQ(heard.unparsed, (std::vector<std::string>{"SIP-C/2.0 404 Not Found", "O 916098834 SIP-C/2.0"}));
}

// ---- the tick

TEST_F(FetionConversation, KeepAliveGoesOutAfterKeepActiveTime)
{
    SignIn();
    // Each timer call adds 60000 ms to the elapsed time, so four calls give 240000.
    for (int tick = 1; tick <= 4; ++tick) client->OnKeepAliveTimer();
    EXPECT_EQ(client->KeepAliveElapsed(), 240000);
    // The fifth call sends the keep-alive register with I 1 and Q 2, and resets the elapsed time
    // to 0.
    client->OnKeepAliveTimer();
    EXPECT_EQ(client->KeepAliveElapsed(), 0);
    EXPECT_EQ(NextSipc([](const SipcPacket& p) { return p.Method() == "R"; }).raw, Head("R", 1, 2) + "\r\n");
    const std::size_t before = peer->SipcPackets().size();
    client->SetKeepActiveTime(60);
    client->SetKeepAliveInterval(10);  // the timer itself, sooner
    // Once the interval is short, the timer itself sends the next one, numbered Q 3, with no
    // direct call.
    EXPECT_EQ(NextSipc([](const SipcPacket& p) { return p.Method() == "R"; }, before).raw, Head("R", 1, 3) + "\r\n");
}

TEST_F(FetionConversation, CommandUnansweredForSixtySecondsIsReportedOnce)
{
    FetionPeerOptions options;
    // Every M is consumed and never answered, so the SMS stays pending.
    options.sipc = [](SipcLink&, const SipcPacket& p) { return p.Method() == "M"; };  // never answered
    SignIn(options);
    ASSERT_TRUE(client->SendMsg(Contact(kSan), "短信;测试\nsecond line", true));
    ASSERT_EQ(client->PendingTable().size(), 1u);
    EXPECT_EQ(client->PendingTable()[0],
              "cmd:M;I:5;Q:1=Msg:短信,测试......_Return;T:100000003;StartTick:1000;MustHandle:-1;PackageInfo:SendSMS");
    // At exactly 60000 ms nothing is reported; at 60001 the report comes, once, and the entry is
    // removed.
    now += 60000;
    client->OnKeepAliveTimer();
    EXPECT_TRUE(heard.unsent.empty());
    now += 1;
    client->OnKeepAliveTimer();
    ASSERT_EQ(heard.unsent.size(), 1u);
    EXPECT_EQ(heard.unsent[0], std::make_pair(std::string("100000003"), std::string("短信,测试......_Return")));
    client->OnKeepAliveTimer();
    EXPECT_EQ(heard.unsent.size(), 1u);
    EXPECT_TRUE(client->PendingTable().empty());
}

// ---- the client stops

TEST_F(FetionConversation, SignInElsewhereTellsTheOwnerWhileTheContactsStillExist)
{
    SignIn();
    int groupsSeen = -1;
    TKvFetionContact* zhang = &Contact(kZhang);
    std::string seenName;
    // The handler runs while the groups and contacts still exist. Afterwards the list is empty and
    // the own contact is null.
    client->OnUserLogetOtherSpace = [&](TKvFetion& f) {
        ++heard.elsewhere;
        groupsSeen = f.ContactList().GetGroupCount();
        seenName = zhang->LocalName;  // the page's node still points here
    };
    peer->Push(SipcNotice("registration", "deregistered"));
    ASSERT_TRUE(Pump([&] { return !client->LogedIn(); }));
    EXPECT_EQ(heard.elsewhere, 1);
    EXPECT_EQ(groupsSeen, 2);
    EXPECT_EQ(seenName, "老张");
    // Being signed in elsewhere stops the client without calling OnLogOut, and the proxy
    // connection is closed.
    EXPECT_EQ(heard.logout, 0);
    EXPECT_TRUE(client->Stopped());
    EXPECT_EQ(client->ContactList().GetGroupCount(), 0);
    EXPECT_EQ(client->OwnContact(), nullptr);
    peer->WaitSipcClosed();
}

TEST_F(FetionConversation, DisconnectNoticeSignsOutWithAnError)
{
    SignIn();
    int groupsSeen = -1;
    client->OnError = [&](TKvFetion& f, int& code, std::string& text) {
        heard.errors.emplace_back(code, text);
        groupsSeen = f.ContactList().GetGroupCount();
    };
    peer->Push(SipcNotice("registration", "disconnect"));
    ASSERT_TRUE(Pump([&] { return !client->LogedIn(); }));
    ASSERT_EQ(heard.errors.size(), 1u);
    // A disconnect notice gives error 300 while the groups still exist, and it does not call
    // OnLogOut.
    EXPECT_EQ(heard.errors[0], std::make_pair(300, std::string("网络可能已经断开，请检查")));
    EXPECT_EQ(groupsSeen, 2);
    EXPECT_EQ(heard.logout, 0);
}

// A length that is no count of bytes leaves the stream out of step: the session ends as a dropped line does.
TEST_F(FetionConversation, APacketWhoseLengthIsNegativeOrNoNumberEndsTheSessionWith300)
{
    for (const char* length : {"-5", "five"}) {
        SCOPED_TRACE(length);
        // Each round clears what was heard and resets the client, so the second sign-in starts
        // clean.
        heard = Heard{};
        SignIn();
        peer->Push("M 916098834 SIP-C/2.0\r\nF: " + kZhang + "\r\nI: 7\r\nQ: 2 M\r\nL: " + length +
                   "\r\n\r\nhello");
        ASSERT_TRUE(Pump([&] { return !client->LogedIn(); }, kvtest::WaitLimitMs()));
        ASSERT_EQ(heard.errors.size(), 1u);
        EXPECT_EQ(heard.errors[0], std::make_pair(300, std::string("网络可能已经断开，请检查")));
        // The packet with the bad length never reaches the message handler.
        EXPECT_TRUE(heard.received.empty());
        client.reset();
    }
}

// A peer that sends a packet's header one short line at a time, each well within the wait for a line, cannot hold
// the reader past the client's time-out for the whole packet.
TEST_F(FetionConversation, APacketTrickledLineByLineEndsTheSessionWith300AtTheTimeOut)
{
    SignIn();
    // The time-out is lowered to 2000 ms, so the trickle has to be cut off by it.
    client->SetTimeout(2000);
    std::atomic<bool> stop{false};
    // One header line every 50 ms, until stop is set or a push fails because the line has closed.
    std::thread trickle([&] {
        peer->Push("M 916098834 SIP-C/2.0\r\n");
        while (!stop && peer->Push("X: 1\r\n")) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    });
    const bool ended = Pump([&] { return !client->LogedIn(); }, kvtest::WaitLimitMs());
    stop = true;
    trickle.join();
    ASSERT_TRUE(ended) << "the reader was held";
    ASSERT_EQ(heard.errors.size(), 1u);
    EXPECT_EQ(heard.errors[0].first, 300);
}

TEST_F(FetionConversation, LineDroppedMidConversationReportsUnsentMessagesAndEndsTheConversations)
{
    relay = std::make_unique<FetionRelay>();
    FetionPeerOptions options;
    // Every M on the main connection is consumed, so the SMS stays in the pending table.
    options.sipc = [](SipcLink&, const SipcPacket& p) { return p.Method() == "M"; };  // the SMS stays unanswered
    SignIn(options);
    Converse(kZhang);
    ASSERT_TRUE(client->SendMsg(Contact(kSan), "on its way", true));
    int groupsSeen = -1;
    client->OnError = [&](TKvFetion& f, int& code, std::string& text) {
        heard.errors.emplace_back(code, text);
        groupsSeen = f.ContactList().GetGroupCount();
        // Calls Abort inside the error handler while the session threads are still running.
        f.Abort();  // as the page does
    };
    peer->DropSipc();
    ASSERT_TRUE(Pump([&] { return !client->LogedIn(); }));
    ASSERT_EQ(heard.errors.size(), 1u);
    EXPECT_EQ(heard.errors[0].first, 300);
    EXPECT_EQ(groupsSeen, 2);
    // The pending SMS is reported unsent exactly once. The conversation ends with a bye, and the
    // contacts and pending entries are gone.
    ASSERT_EQ(heard.unsent.size(), 1u);
    EXPECT_EQ(heard.unsent[0], std::make_pair(std::string("100000003"), std::string("on its way......_Return")));
    EXPECT_EQ(client->SessionPool().SessionCount(), 0);
    NextRelay([](const SipcPacket& p) { return p.Method() == "B"; });
    EXPECT_TRUE(client->PendingTable().empty());
    EXPECT_EQ(client->ContactList().GetContactCount(), 0);

    // Sending now reports at once.
    TKvFetionContact stranger;
    // A contact on no list, carrying kZhang's URI. SendMsg returns false and reports it unsent at
    // once.
    stranger.Uri = kZhang;
    EXPECT_FALSE(client->SendMsg(stranger, "late", false));
    EXPECT_EQ(heard.unsent.size(), 2u);
}

TEST_F(FetionConversation, SignOutEndsConversationsAndTheListener)
{
    relay = std::make_unique<FetionRelay>();
    SignIn();
    Converse(kZhang);
    // Logout calls OnLogOut once, ends the sessions with a bye and closes the proxy connection.
    client->Logout();
    EXPECT_EQ(heard.logout, 1);
    EXPECT_EQ(client->SessionPool().SessionCount(), 0);
    NextRelay([](const SipcPacket& p) { return p.Method() == "B"; });
    peer->WaitSipcClosed();
    client.reset();  // the pool's threads end with it
}

}  // namespace
