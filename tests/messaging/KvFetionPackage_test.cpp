// SIP-C packets: the exact bytes of every request and reply the client builds, the reader's grammar on received
// bytes, the digests against values computed elsewhere, and the status texts.
#include "Exception.h"
#include "HttpMemorySource.h"
#include "KvFetionPackage.h"

#include <QCoreApplication>
#include <functional>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <regex>

namespace {

// The user as a sign-in would have filled in the domain and the service number.
const TKvSipcUser kUser{"fetion.com.cn", "916098834"};

const std::string kRegisterArgs =
    "<args><device type=\"PC\" version=\"1\" client-version=\"3.5.2570\"/>"
    "<caps value=\"simple-im;im-session;temp-group;personal-group;im-relay;xeno-im;direct-sms;sms2fetion\"/>"
    "<events value=\"contact;permission;system-message;personal-group;compact\"/><user-info attributes=\"all\"/>"
    "<presence><basic value=\"400\" desc=\"\"/></presence></args>";

std::string Head(const std::string& method, int callId, int cseq)
{
    return method + " fetion.com.cn SIP-C/2.0\r\nF: 916098834\r\nI: " + std::to_string(callId) + "\r\nQ: " +
           std::to_string(cseq) + " " + method + "\r\n";
}

// L counts the body's bytes, not its characters. For example, "你好 hi" is 3 + 3 + 1 + 2 = 9 bytes,
// so its line is "L: 9". The blank line that ends the header comes after L and before the body.
std::string WithBody(const std::string& head, const std::string& body)
{
    return head + "L: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// One builder call with the numbers the packet holds before it, the exact text it must write, and
// the CallId and CSeq it must leave.
struct BuildCase {
    const char* name;
    int callId, cseq;  // before the build
    std::function<void(TKvFetionPackage&)> build;
    std::string text;
    // Some builders raise CallId and restart CSeq at 1, some keep both, and one resets them. These
    // two fields tell the cases apart.
    int callIdAfter, cseqAfter;
};

// gtest prints a parameter with this in failure messages. Without it gtest would dump the struct's
// bytes, since it holds a std::function.
void PrintTo(const BuildCase& c, std::ostream* os) { *os << c.name; }

// The function-local static builds the table once, and ValuesIn copies it when the suite is
// instantiated.
const std::vector<BuildCase>& BuildCases()
{
    // Traced from the table: a new request on the main connection raises CallId and sets CSeq to 1
    // (1,2 becomes 2,1). A repeated contacts query raises both (4,1 becomes 5,2). Messages, chats,
    // invites and contact handling keep CallId and set CSeq to 1 (9,4 becomes 9,1). A session
    // register starts at 1,0.
    static const std::vector<BuildCase> cases = {
        {"Register", 0, 0, [](TKvFetionPackage& p) { p.BuildRegister(kUser, Kv_On); },
         WithBody(Head("R", 1, 1), kRegisterArgs), 1, 1},
        {"RegisterWithAnswerKeepsIAndQ", 1, 1,
         [](TKvFetionPackage& p) {
             p.BuildRegisterWithAuth(kUser, Kv_On, "Digest algorithm=\"SHA1-sess\",response=\"AB\"");
         },
         WithBody(Head("R", 1, 1) + "A: Digest algorithm=\"SHA1-sess\",response=\"AB\"\r\n", kRegisterArgs), 1, 1},
        {"PersonalInfo", 1, 2, [](TKvFetionPackage& p) { p.BuildGetPersonalInfo(kUser); },
         WithBody(Head("S", 2, 1) + "N: GetPersonalInfo\r\n",
                  "<args><personal attributes=\"all\"/><services version=\"\" attributes=\"all\"/>"
                  "<config attributes=\"all\"/><quota attributes=\"all\"/></args>"),
         2, 1},
        {"ContactList", 2, 1, [](TKvFetionPackage& p) { p.BuildGetContactList(kUser); },
         WithBody(Head("S", 3, 1) + "N: GetContactList\r\n",
                  "<args><contacts><buddy-lists/><buddies attributes=\"all\"/><mobile-buddies attributes=\"all\"/>"
                  "<chat-friends/><blacklist/></contacts></args>"),
         3, 1},
        {"ContactsInfoFirst", 3, 7, [](TKvFetionPackage& p) { p.BuildGetContactsInfo(kUser, "<args/>", false); },
         WithBody(Head("S", 4, 1) + "N: GetContactsInfo\r\n", "<args/>"), 4, 1},
        {"ContactsInfoRepeat", 4, 1, [](TKvFetionPackage& p) { p.BuildGetContactsInfo(kUser, "<args/>", true); },
         WithBody(Head("S", 5, 2) + "N: GetContactsInfo\r\n", "<args/>"), 5, 2},
        {"Subscribe", 5, 2, [](TKvFetionPackage& p) { p.BuildSubscribe(kUser, "<args><subscription/></args>"); },
         WithBody(Head("SUB", 6, 1) + "N: compactlist\r\n", "<args><subscription/></args>"), 6, 1},
        {"EndOfSubscription", 6, 1, [](TKvFetionPackage& p) { p.BuildEndSubscription(kUser); },
         WithBody(Head("SUB", 7, 3) + "N: PGPresence\r\nX: 0\r\n", "<args><subscription><groups/></subscription></args>"),
         7, 3},
        {"UnregisterHasNoBody", 7, 3, [](TKvFetionPackage& p) { p.BuildUnregister(kUser); },
         Head("R", 8, 1) + "X: 0\r\n\r\n", 8, 1},
        {"MessageCountsUtf8Bytes", 9, 4,
         [](TKvFetionPackage& p) { p.BuildMessage(kUser, "sip:12345@fetion.com.cn;p=1", "CatMsg", "你好 hi"); },
         WithBody(Head("M", 9, 1) + "T: sip:12345@fetion.com.cn;p=1\r\nN: CatMsg\r\n", "你好 hi"), 9, 1},
        {"Sms", 9, 4, [](TKvFetionPackage& p) { p.BuildMessage(kUser, "sip:1@fetion.com.cn", "SendSMS", "x"); },
         Head("M", 9, 1) + "T: sip:1@fetion.com.cn\r\nN: SendSMS\r\nL: 1\r\n\r\nx", 9, 1},
        {"StartChat", 9, 4, [](TKvFetionPackage& p) { p.BuildStartChat(kUser); },
         Head("S", 9, 1) + "N: StartChat\r\n\r\n", 9, 1},
        {"InviteBuddy", 4, 4, [](TKvFetionPackage& p) { p.BuildInviteBuddy(kUser, "sip:7@fetion.com.cn;p=3"); },
         WithBody(Head("S", 4, 1) + "N: InviteBuddy\r\n",
                  "<args><contacts><contact uri=\"sip:7@fetion.com.cn;p=3\"/></contacts></args>"),
         4, 1},
        {"HandleContactRequest", 9, 5, [](TKvFetionPackage& p) { p.BuildHandleContactRequest(kUser, "<args/>"); },
         WithBody(Head("S", 9, 1) + "N: HandleContactRequest\r\n", "<args/>"), 9, 1},
        {"SessionRegister", 4, 4, [](TKvFetionPackage& p) { p.BuildSessionRegister(kUser, "CRED==", false); },
         Head("R", 1, 0) + "A: TICKS auth=\"CRED==\"\r\nK: text/plain\r\n\r\n", 1, 0},
        {"SessionEnd", 1, 3, [](TKvFetionPackage& p) { p.BuildSessionEnd(kUser); }, Head("B", 2, 1) + "\r\n", 2, 1},
        {"KeepAlive", 2, 1,
         [](TKvFetionPackage& p) {
             // The keep-alive takes its method and From from the packet rather than from a user,
             // so the test sets them first. It then raises CSeq by one (1 to 2) and keeps CallId.
             p.Method = "R";
             p.From = "916098834";
             p.BuildKeepAlive(kUser.Domain);
         },
         Head("R", 2, 2) + "\r\n", 2, 2},
        {"OkReply", 12, 3,
         [](TKvFetionPackage& p) {
             p.Method = "M";
             p.From = "sip:5@fetion.com.cn;p=9";
             p.Event = "CatMsg";
             p.To = "x";
             p.BuildOkReply();
         },
         "SIP-C/2.0 200 OK\r\nF: sip:5@fetion.com.cn;p=9\r\nI: 12\r\nQ: 3 M\r\n\r\n", 12, 3},
    };
    return cases;
}

class FetionBuild : public ::testing::TestWithParam<BuildCase> {};

// Setting the starting numbers before the build is what lets the test see whether a builder
// raised, kept or reset them.
TEST_P(FetionBuild, WritesTheExactBytesAndNumbers)
{
    const BuildCase& c = GetParam();
    TKvFetionPackage packet;
    packet.CallId = c.callId;
    packet.CSeq = c.cseq;
    c.build(packet);
    EXPECT_EQ(packet.Text, c.text);
    EXPECT_EQ(packet.CallId, c.callIdAfter);
    EXPECT_EQ(packet.CSeq, c.cseqAfter);
}

// The case name becomes the test name, so each name must be a valid identifier with no spaces.
INSTANTIATE_TEST_SUITE_P(Kinds, FetionBuild, ::testing::ValuesIn(BuildCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FetionPackage, BuildTakesEventAndToFromTheLinesAndKeepsTheNumbers)
{
    TKvFetionPackage p;
    p.CallId = 5;
    p.CSeq = 9;
    p.Event = "old";
    // The generic Build finds the T and N lines among the given lines and copies them into To and
    // Event. It sets From to the user's number and leaves CallId and CSeq as they were. With an
    // empty body no L line is written, and the header ends with just the blank line.
    p.Build(kUser, "M", {"T: sip:1@a;p=2", "N: SendCatSMS", "K: text/plain"}, "");
    EXPECT_EQ(p.To, "sip:1@a;p=2");
    EXPECT_EQ(p.Event, "SendCatSMS");
    EXPECT_EQ(p.From, "916098834");
    EXPECT_EQ(p.Body, "");
    EXPECT_EQ(p.CallId, 5);
    EXPECT_EQ(p.CSeq, 9);
    EXPECT_EQ(p.Text, Head("M", 5, 9) + "T: sip:1@a;p=2\r\nN: SendCatSMS\r\nK: text/plain\r\n\r\n");
}

TEST(FetionPackage, RegisterSendsThePresenceOfTheSignInStyle)
{
    // Each sign-in style maps to the value of the basic presence element in the register body.
    // This is the only place the value differs between registers.
    const std::pair<TKvOnLineStyle, const char*> styles[] = {
        {Kv_On, "400"}, {Kv_Busy, "600"}, {Kv_Out, "100"}, {Kv_Hide, "0"}};
    for (const auto& [style, value] : styles) {
        TKvFetionPackage p;
        p.BuildRegister(kUser, style);
        EXPECT_NE(p.Text.find("<basic value=\"" + std::string(value) + "\" desc=\"\"/>"), std::string::npos) << value;
    }
}

TEST(FetionPackage, SessionRegisterAcceptsHtmlWhenTheClientDoes)
{
    TKvFetionPackage p;
    p.BuildSessionRegister(kUser, "C", true);
    // Passing true adds a second K line after the plain-text one. The session register otherwise
    // matches the case in the table.
    EXPECT_EQ(p.Text, Head("R", 1, 0) + "A: TICKS auth=\"C\"\r\nK: text/plain\r\nK: text/html-fragment\r\n\r\n");
}

TEST(FetionPackage, ClearEmptiesEverythingAndIsEmptySaysSo)
{
    TKvFetionPackage p;
    EXPECT_TRUE(p.IsEmpty());
    p.BuildRegister(kUser, Kv_On);
    EXPECT_FALSE(p.IsEmpty());
    p.Clear();
    EXPECT_TRUE(p.IsEmpty());
    // A date alone makes the packet non-empty, so IsEmpty checks Date as well as the text fields.
    p.Date = 1.5;
    EXPECT_FALSE(p.IsEmpty());
}

TEST(FetionPackage, RepliesOfTheUnit)
{
    // Both replies share the shape of the builder's OK reply. Here the caller passes F, I, the
    // sequence number and the method directly.
    EXPECT_EQ(KvFetion::SessionOkReply("sip:8@fetion.com.cn;p=1", 7, 2, "M"),
              "SIP-C/2.0 200 OK\r\nF: sip:8@fetion.com.cn;p=1\r\nI: 7\r\nQ: 2 M\r\n\r\n");
    EXPECT_EQ(KvFetion::OkReply("123", 4, 1, "I"), "SIP-C/2.0 200 OK\r\nF: 123\r\nI: 4\r\nQ: 1 I\r\n\r\n");
}

// ---- reader

struct ReadCase {
    // The name of the case, which is also the test name.
    const char* name;
    // The received bytes.
    std::string bytes;
    // Selects the main connection's rule, which strips a leading "." from header lines.
    bool main;
    // The result ReadPackage must return for these bytes.
    KvFetion::TReadResult result;
    // This is null where the read breaks, because nothing in the packet is then checked.
    std::function<void(const TKvFetionPackage&, const std::string& nonce)> check;
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

const std::vector<ReadCase>& ReadCases()
{
    static const std::vector<ReadCase> cases = {
        {"Unauthorized", "SIP-C/2.0 401 Unauthoried\r\nI: 1\r\nQ: 1 R\r\nW: Digest algorithm=\"SHA1-sess\",nonce=\"N0NCE\"\r\n\r\n",
         true, KvFetion::Read_Packet,
         [](const TKvFetionPackage& p, const std::string& nonce) {
             EXPECT_EQ(p.FirstLine, "SIP-C/2.0 401 Unauthoried");
             EXPECT_EQ(p.Method, "R");
             EXPECT_EQ(p.CSeq, 1);
             EXPECT_EQ(p.CallId, 1);
             EXPECT_EQ(nonce, "N0NCE");
             int code = 0;
             EXPECT_TRUE(KvFetion::StatusOf(p.FirstLine, code));
             EXPECT_EQ(code, 401);
         }},
        {"MessageWithUtf8Body",
         "M 916098834 SIP-C/2.0\r\nF: sip:5@fetion.com.cn;p=9\r\nI: 61\r\nQ: 2 M\r\nC: text/plain\r\nK: SaveHistory\r\n"
         "N: CatMsg\r\nD: Thu, 10 Sep 2009 08:30:15 GMT\r\nL: 9\r\n\r\n你好吗",
         true, KvFetion::Read_Packet,
         [](const TKvFetionPackage& p, const std::string&) {
             // Nine bytes are three three-byte UTF-8 characters. The date "08:30:15 GMT" reads
             // back as 16:30:15, eight hours later, the same shift the month test shows.
             EXPECT_EQ(p.From, "sip:5@fetion.com.cn;p=9");
             EXPECT_EQ(p.CallId, 61);
             EXPECT_EQ(p.CSeq, 2);
             EXPECT_EQ(p.Method, "M");
             EXPECT_EQ(p.ContentType, "text/plain");
             EXPECT_EQ(p.Event, "CatMsg");
             EXPECT_EQ(p.Body, "你好吗");
             EXPECT_EQ(kv::DateTimeToQt(p.Date), QDateTime(QDate(2009, 9, 10), QTime(16, 30, 15)));
             EXPECT_EQ(p.To, "");  // T and K lines are skipped
         }},
        {"LowerCaseLettersAndAuth", "SIP-C/2.0 200 OK\r\ni: 3\r\nq: 1 S\r\na: CS address=\"1.2.3.4:8080\",credential=\"c\"\r\n\r\n",
         true, KvFetion::Read_Packet,
         [](const TKvFetionPackage& p, const std::string&) {
             // Header letters match in either case, and the A line is kept whole, quotes included.
             EXPECT_EQ(p.CallId, 3);
             EXPECT_EQ(p.Method, "S");
             EXPECT_EQ(p.Auth, "CS address=\"1.2.3.4:8080\",credential=\"c\"");
         }},
        {"DotRuleOnTheMainConnection", "BN 916098834 SIP-C/2.0\r\n.N: PresenceV2\r\n.I: 4\r\n\r\n", true,
         KvFetion::Read_Packet,
         [](const TKvFetionPackage& p, const std::string&) {
             // On the main connection a leading "." before a header letter is dropped, so ".N" and
             // ".I" fill Event and CallId.
             EXPECT_EQ(p.Event, "PresenceV2");
             EXPECT_EQ(p.CallId, 4);
         }},
        {"NoDotRuleOnASession", "BN 916098834 SIP-C/2.0\r\n.N: PresenceV2\r\n\r\n", false, KvFetion::Read_Packet,
         [](const TKvFetionPackage& p, const std::string&) { EXPECT_EQ(p.Event, ""); }},
        {"CrLfBeforeThePacketIsSkipped", "\r\n\r\nSIP-C/2.0 200 OK\r\nI: 2\r\nQ: 1 SUB\r\n\r\n", true,
         KvFetion::Read_Packet,
         [](const TKvFetionPackage& p, const std::string&) {
             // CR LF pairs before the first line are skipped and are not taken as an empty packet.
             EXPECT_EQ(p.FirstLine, "SIP-C/2.0 200 OK");
             EXPECT_EQ(p.Method, "SUB");
         }},
        {"IdThatIsNoNumberIsZero", "SIP-C/2.0 200 OK\r\nI: x\r\n\r\n", true, KvFetion::Read_Packet,
         [](const TKvFetionPackage& p, const std::string&) { EXPECT_EQ(p.CallId, 0); }},
        {"LengthWithBlanksAroundIt", "SIP-C/2.0 200 OK\r\nL:  3 \r\n\r\nabc", true, KvFetion::Read_Packet,
         [](const TKvFetionPackage& p, const std::string&) { EXPECT_EQ(p.Body, "abc"); }},
        // The body's end is unknown: what follows cannot be told from the next packet.
        {"LengthThatIsNoNumber", "SIP-C/2.0 200 OK\r\nL: many\r\n\r\nrest", true, KvFetion::Read_Broken, nullptr},
        {"NegativeLength", "M x SIP-C/2.0\r\nI: 1\r\nL: -5\r\n\r\nhello", true, KvFetion::Read_Broken, nullptr},
        {"SignedLength", "M x SIP-C/2.0\r\nL: +5\r\n\r\nhello", true, KvFetion::Read_Broken, nullptr},
        {"EmptyLength", "M x SIP-C/2.0\r\nL: \r\n\r\nhello", true, KvFetion::Read_Broken, nullptr},
        {"EmptyDateIsNow", "BN x SIP-C/2.0\r\nD: \r\n\r\n", true, KvFetion::Read_Packet,
         [](const TKvFetionPackage& p, const std::string&) {
             // A D line with nothing readable takes the current time, which is checked to within
             // five seconds.
             EXPECT_LE(std::abs(kv::DateTimeToQt(p.Date).secsTo(QDateTime::currentDateTime())), 5);
         }},
        {"NothingAtAll", "", true, KvFetion::Read_Nothing,
         [](const TKvFetionPackage& p, const std::string&) { EXPECT_TRUE(p.IsEmpty()); }},
        {"HeaderCutBeforeItsEnd", "SIP-C/2.0 200 OK\r\nI: 2\r\n", true, KvFetion::Read_Broken, nullptr},
        {"BodyShorterThanItsLength", "SIP-C/2.0 200 OK\r\nL: 10\r\n\r\nshort", true, KvFetion::Read_Broken, nullptr},
        {"LengthPastTheLimit", "SIP-C/2.0 200 OK\r\nL: 4194305\r\n\r\n", true, KvFetion::Read_Broken, nullptr},
        {"EndlessHeader", "SIP-C/2.0 200 OK\r\n" + std::string(70000, 'X') + "\r\n\r\n", true, KvFetion::Read_Broken,
         nullptr},
    };
    return cases;
}

class FetionRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(FetionRead, FillsThePacketByTheGrammar)
{
    const ReadCase& c = GetParam();
    // The 4 splits the bytes into pieces of that size, as the fuzzer does, so the reader has to
    // join lines that arrive in parts.
    THttpMemorySource source(c.bytes, 4);
    TKvFetionPackage packet;
    KvFetion::TPackageReadOptions options;
    options.MainConnection = c.main;
    // BodyWait bounds the wait for a body shorter than its L. This lets BodyShorterThanItsLength
    // fail within 200 ms.
    options.BodyWait = 200;
    std::string nonce;
    EXPECT_EQ(KvFetion::ReadPackage(source, packet, options, &nonce), c.result);
    if (c.check) c.check(packet, nonce);
}

INSTANTIATE_TEST_SUITE_P(Grammar, FetionRead, ::testing::ValuesIn(ReadCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// A peer whose every line comes only as the wait for it ends: one line per wait, for ever.
class TTricklingSource : public KvHttp::THttpSource {
public:
    // Each call sleeps for the whole timeout it is given and then returns one line. The first call
    // gives a start line and later calls give header lines. No blank line ever comes, so the
    // packet never ends.
    std::string RecvString(int timeoutMs) override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs));
        // The count rises before the comparison, so Lines() is the number of calls made so far.
        return lines_++ == 0 ? "M 916098834 SIP-C/2.0" : "X: 1";
    }
    std::string RecvPacket(int, std::size_t) override { return {}; }
    int LastError() const override { return 0; }
    int Lines() const { return lines_; }

private:
    int lines_ = 0;
};

TEST(FetionPackage, APacketTrickledLineByLineEndsAtItsDeadline)
{
    TTricklingSource source;
    TKvFetionPackage packet;
    KvFetion::TPackageReadOptions options;
    options.LineWait = 60000;
    options.PacketWait = 300;
    // LineWait alone would allow a minute per line. Passing the test requires each line wait to be
    // cut to what remains of PacketWait: the first call sleeps about 300 ms, and then the deadline
    // has passed.
    EXPECT_EQ(KvFetion::ReadPackage(source, packet, options), KvFetion::Read_Broken);
    EXPECT_EQ(source.Lines(), 1) << "the one line the whole packet's time allowed";
}

TEST(FetionPackage, TwoPacketsTogetherAreReadAsTwo)
{
    // The body length of 3 ends the first packet exactly after "abc". The reader must take no more
    // than L bytes, or the second packet's first line would be lost.
    THttpMemorySource source("M x SIP-C/2.0\r\nI: 1\r\nQ: 1 M\r\nL: 3\r\n\r\nabcSIP-C/2.0 200 OK\r\nI: 2\r\nQ: 1 S\r\n\r\n");
    TKvFetionPackage first, second;
    KvFetion::TPackageReadOptions options;
    ASSERT_EQ(KvFetion::ReadPackage(source, first, options), KvFetion::Read_Packet);
    ASSERT_EQ(KvFetion::ReadPackage(source, second, options), KvFetion::Read_Packet);
    EXPECT_EQ(first.Body, "abc");
    EXPECT_EQ(second.FirstLine, "SIP-C/2.0 200 OK");
    EXPECT_EQ(second.CallId, 2);
}

TEST(FetionPackage, DatesOfEveryMonth)
{
    const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    for (int m = 0; m < 12; ++m) {
        QDateTime d = kv::DateTimeToQt(KvFetion::ParseDate(std::string("Mon, 01 ") + months[m] + " 2010 20:00:00 GMT"));
        // Each month name must map to its number, and the eight-hour shift carries 20:00 over to
        // the next day.
        EXPECT_EQ(d.date(), QDate(2010, m + 1, 2)) << months[m];  // 20:00 GMT is 04:00 the next day in China
        EXPECT_EQ(d.time(), QTime(4, 0, 0));
    }
    // An impossible day, a free word and an unknown month all fall back to the current time, just
    // as an empty D line does.
    for (const char* unreadable : {"Mon, 31 Feb 2010 20:00:00 GMT", "yesterday", "Mon, 01 Foo 2010 20:00:00 GMT"})
        EXPECT_LE(std::abs(kv::DateTimeToQt(KvFetion::ParseDate(unreadable)).secsTo(QDateTime::currentDateTime())), 5);
}

TEST(FetionPackage, AnswersComparesCSeqMethodAndCallId)
{
    TKvFetionPackage request, reply;
    request.Method = reply.Method = "R";
    request.CSeq = reply.CSeq = 1;
    request.CallId = reply.CallId = 3;
    EXPECT_TRUE(KvFetion::Answers(reply, request));
    // The method compares case-sensitively, so "r" does not answer "R".
    reply.Method = "r";
    EXPECT_FALSE(KvFetion::Answers(reply, request));
    reply.Method = "R";
    // With equal method and CSeq, a different CallId is enough to reject the match.
    reply.CallId = 4;
    EXPECT_FALSE(KvFetion::Answers(reply, request));
}

TEST(FetionPackage, StatusOnlyOfReplies)
{
    int code = -1;
    // A request line has no status, so the call returns false.
    EXPECT_FALSE(KvFetion::StatusOf("M 916 SIP-C/2.0", code));
    // Any version after "SIP-C/" is accepted, and the code is the number after the first blank.
    EXPECT_TRUE(KvFetion::StatusOf("SIP-C/4.0 280 Send SMS OK", code));
    EXPECT_EQ(code, 280);
}

// ---- digests, computed elsewhere with Python's hashlib

TEST(FetionDigest, PasswordDigestOfUtf8Password)
{
    // The result is 40 uppercase hex digits. The password goes in as its UTF-8 bytes, which is why
    // the Chinese characters matter to the expected value.
    EXPECT_EQ(KvFetion::PasswordDigest("Pa55-密码", "5B19C4E2"), "678973E4C228A87DD508732CABCE89E47AF80D66");
    EXPECT_EQ(KvFetion::PasswordDigest("123456", "5B19C4E2"), "580E22FA4C3C82BC06399F54EEDA7A3ACB0C3817");
}

TEST(FetionDigest, RegisterResponse)
{
    // The arguments are the number, the domain, the password digest, the server nonce and the
    // client nonce, giving 32 uppercase hex digits. Md5Hex below uses the same uppercase form.
    EXPECT_EQ(KvFetion::DigestResponse("916098834", "fetion.com.cn", "678973E4C228A87DD508732CABCE89E47AF80D66",
                                       "3D8348924962579418512B8B3966294E", "1A2B3C4D5E6F70811A2B3C4D5E6F7081"),
              "AF29EF1382CA5501C5CC30B538A223A3");
    EXPECT_EQ(KvFetion::Md5Hex("abc"), "900150983CD24FB0D6963F7D28E17F72");
}

TEST(FetionDigest, AuthHeaderValue)
{
    // The parameters always come in this order, with response first and ssic last, and each is
    // quoted.
    EXPECT_EQ(KvFetion::AuthHeaderValue("RESP", "CN", "5B19C4E2", "ssic-1"),
              "Digest algorithm=\"SHA1-sess\",response=\"RESP\",cnonce=\"CN\",salt=\"5B19C4E2\",ssic=\"ssic-1\"");
}

TEST(FetionDigest, CnonceIsFourNumbersOfEightDigitsInRange)
{
    // The cnonce is 32 uppercase hex digits, read below as four numbers of eight digits each.
    const std::regex shape("[0-9A-F]{32}");
    for (int i = 0; i < 200; ++i) {
        std::string c = KvFetion::NewCnonce();
        ASSERT_TRUE(std::regex_match(c, shape)) << c;
        for (int n = 0; n < 4; ++n) {
            // Each eight-digit group must lie in [0x10000000, 0x7FFFFFFF). The leading digit is
            // therefore never 0, and the top bit is never set.
            unsigned long v = std::stoul(c.substr(n * 8, 8), nullptr, 16);
            EXPECT_GE(v, 0x10000000UL);
            EXPECT_LT(v, 0x7FFFFFFFUL);
        }
    }
    // Two calls in a row must differ.
    EXPECT_NE(KvFetion::NewCnonce(), KvFetion::NewCnonce());
}

// ---- status texts

TEST(FetionStatus, TextsOfTheCodes)
{
    const std::pair<int, const char*> texts[] = {
        {300, "网络可能已经断开，请检查"}, {400, "消息格式错误"}, {401, "认证失败"}, {404, "用户不存在"},
        {406, "会话还未建立，无法获取联系人资料"}, {408, "命令请求超时"}, {410, "用户不存在于当前服务区"},
        {420, "用户性别设置错误"}, {442, "密码不能为空，或格式错误"}, {443, "昵称为空，长度超长或格式错误"},
        {444, "命令格式错误"}, {452, "用户尚未开通FETION"}, {481, "请求不存在"},
        {486, "在一个会话中只能得到一次联系人的资料"}, {500, "服务器错误"}, {504, "服务器错误"},
        {520, "超过最大好友数量"}, {521, "用户已经添加"}, {522, "对方未开通飞信服务"}, {530, "服务器维护"},
        {1000, "用户取消"}};
    // A known code gives its own text, and the second argument is ignored.
    for (const auto& [code, text] : texts) EXPECT_EQ(KvFetion::ErrorText(code, "other"), text) << code;
    // For a code outside the table, the second argument comes back unchanged.
    EXPECT_EQ(KvFetion::ErrorText(999, "unchanged"), "unchanged");
}

TEST(FetionStatus, CheckCodeRaisesTheText)
{
    // Neither 200 nor 0 counts as a failure.
    EXPECT_NO_THROW(KvFetion::CheckCode(200));
    EXPECT_NO_THROW(KvFetion::CheckCode(0));
    try {
        // A failing code raises Exception, with the same text ErrorText gives for it as the
        // message.
        KvFetion::CheckCode(401);
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "认证失败");
    }
}

TEST(FetionUri, PartsOfASipAddress)
{
    // The number is the part between "sip:" and "@", and the domain runs from "@" to ";" or to the
    // end.
    EXPECT_EQ(KvFetion::SidOfUri("sip:916098834@fetion.com.cn;p=2242"), "916098834");
    EXPECT_EQ(KvFetion::DomainOfUri("sip:916098834@fetion.com.cn;p=2242"), "fetion.com.cn");
    EXPECT_EQ(KvFetion::DomainOfUri("sip:1@fetion.com.cn"), "fetion.com.cn");
    // An address that is not a SIP address has no number.
    EXPECT_EQ(KvFetion::SidOfUri("tel:13800138000"), "");
}

}  // namespace
