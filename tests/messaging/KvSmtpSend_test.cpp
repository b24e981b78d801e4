// The SMTP client against a scripted server: the exact dialogue, and what a real server will not do.
#include "KvSmtpSend.h"

#include "Codecs.h"
#include "KvScriptedPeer.h"
#include "KvTestSupport.h"

#include <gtest/gtest.h>

#include <set>

using namespace kv;
using kvtest::PeerConnection;
using kvtest::ScriptedPeer;

namespace {

// A small SMTP server played by a scripted peer; its replies are set per test.
struct FakeSmtp {
    // Default EHLO reply: three lines joined by Join, the last with a space after its code so it
    // ends the reply. It announces SIZE with a limit but no AUTH, so a default login does no
    // authentication.
    std::vector<std::string> ehlo{"250-fake.example", "250-PIPELINING", "250 SIZE 10240000"};
    std::string helo = "250 fake.example";
    // Methods that get 235; any other attempted method gets 535 after its exchange, and so do all
    // of them while the set is empty.
    std::set<std::string> acceptAuth;  // "CRAM-MD5", "PLAIN", "LOGIN"
    // Sent base64-encoded after AUTH CRAM-MD5; the CRAM-MD5 test expects a digest computed over
    // exactly this text, so changing it breaks that test.
    std::string cramChallenge = "<1896.697170952@postoffice.reston.mci.net>";
    // Replies are stored without CR LF, which Serve and Data append; a test may put several lines
    // joined by CR LF here, as the reply table does for MAIL.
    std::string mailReply = "250 2.1.0 Ok";
    std::string rcptReply = "250 2.1.5 Ok";
    // Data reads a message only when this starts with 354; any other reply ends the DATA exchange
    // at once.
    std::string dataReply = "354 End data with <CR><LF>.<CR><LF>";
    std::string endReply = "250 2.0.0 Ok: queued";
    bool answerEnd = true;          // false: the final "." is never answered
    bool trickleEnd = false;        // the answer to the final "." comes one byte every 50 ms, for 6 s at least
    bool cutInsideData = false;     // close the connection after the first bytes of the message

    // Filled by the script; read after ScriptedPeer::WaitScripts.
    std::vector<std::string> commands;
    std::vector<std::string> messages;  // data as sent, terminator removed, stuffing kept

    // The script captures this, so the FakeSmtp must outlive the ScriptedPeer running it.
    ScriptedPeer::Script Script()
    {
        return [this](PeerConnection& c) { Serve(c); };
    }

    // Appends CR LF to every line, so the caller marks continuation lines with "250-" and the last
    // line with "250 "; an empty vector yields an empty string and sends nothing.
    static std::string Join(const std::vector<std::string>& lines)
    {
        std::string out;
        for (const auto& l : lines) out += l + "\r\n";
        return out;
    }

    // Lines a method reads beyond the AUTH command (the CRAM answer, the LOGIN user and password)
    // are appended to commands, so tests can check what the client sent; if the client closes
    // mid-exchange it returns without a reply.
    void Auth(PeerConnection& c, const std::string& command)
    {
        // Drops "AUTH " to leave the mechanism and any initial response.
        const std::string up = command.substr(5);
        bool ok = false;
        if (up == "CRAM-MD5") {
            c.Send("334 " + EncodeBase64(cramChallenge) + "\r\n");
            auto answer = c.ReadLine();
            if (!answer) return;
            commands.push_back(*answer);
            ok = acceptAuth.count("CRAM-MD5") > 0;
        } else if (up.rfind("PLAIN", 0) == 0) {
            // PLAIN is matched as a prefix because the client sends its credentials in the same
            // command, so no 334 round is played.
            ok = acceptAuth.count("PLAIN") > 0;
        } else if (up == "LOGIN") {
            // Fixed base64 prompts for the two LOGIN rounds; the client's answers are recorded as
            // sent, still encoded.
            c.Send("334 VXNlcm5hbWU6\r\n");
            auto user = c.ReadLine();
            if (!user) return;
            commands.push_back(*user);
            c.Send("334 UGFzc3dvcmQ6\r\n");
            auto password = c.ReadLine();
            if (!password) return;
            commands.push_back(*password);
            ok = acceptAuth.count("LOGIN") > 0;
        } else {
            // A method outside the three gets 504, with no exchange and no extra recorded line.
            c.Send("504 5.5.4 Unrecognized authentication type\r\n");
            return;
        }
        c.Send(ok ? "235 2.7.0 Authentication successful\r\n" : "535 5.7.8 Authentication credentials invalid\r\n");
    }

    // Answers DATA with dataReply and, on a 354, collects the message lines up to a lone "." into
    // messages; the answer to the terminator then depends on trickleEnd and answerEnd.
    void Data(PeerConnection& c)
    {
        c.Send(dataReply + "\r\n");
        if (dataReply.rfind("354", 0) != 0) return;
        // Reads only 10 bytes of the message and closes, so the client's remaining writes of a
        // long message meet a closed connection.
        if (cutInsideData) {
            c.ReadExact(10);
            c.Close();
            return;
        }
        std::string data;
        for (;;) {
            auto line = c.ReadLine();
            if (!line) return;
            // A stuffed line such as ".." never equals ".", so only the real terminator ends the
            // loop, and stuffing stays in data.
            if (*line == ".") break;
            data += *line + "\r\n";
        }
        messages.push_back(data);
        // A "250-" line opens a multi-line reply whose last line then arrives byte by byte:
        // endReply, a space, 100 'q' and CR LF make 123 bytes, with a 50 ms wait after each, about
        // 6.15 s in all. It stops as soon as a send fails or the client closes.
        if (trickleEnd) {
            c.Send("250-2.0.0 queued\r\n");
            for (char ch : endReply + " " + std::string(100, 'q') + "\r\n")
                if (!c.Send(std::string(1, ch)) || c.WaitClosed(50)) return;
        }
        // Without trickleEnd this is the only answer to "."; after a trickle that ran to its end,
        // it follows as a further reply.
        if (answerEnd) c.Send(endReply + "\r\n");
    }

    // Greets with 220, then answers each line by its first four characters, upper-cased so verbs
    // match in any case. Every line read here, AUTH lines included, goes into commands; message
    // lines are read by Data and never appear there.
    void Serve(PeerConnection& c)
    {
        c.Send("220 fake.example ESMTP\r\n");
        // The loop ends when ReadLine gives nothing, which Finish brings about by closing the
        // client socket.
        while (auto line = c.ReadLine()) {
            commands.push_back(*line);
            std::string verb = line->substr(0, 4);
            for (auto& ch : verb) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            if (verb == "EHLO") c.Send(Join(ehlo));
            else if (verb == "HELO") c.Send(helo + "\r\n");
            else if (verb == "AUTH") Auth(c, *line);
            else if (verb == "MAIL") c.Send(mailReply + "\r\n");
            else if (verb == "RCPT") c.Send(rcptReply + "\r\n");
            else if (verb == "DATA") Data(c);
            else if (verb == "RSET") c.Send("250 2.0.0 Ok\r\n");
            else c.Send("502 5.5.2 Error: command not recognized\r\n");
            // After the cut there is nothing more to read, so the script ends instead of waiting
            // on ReadLine.
            if (cutInsideData && verb == "DATA") return;
        }
    }
};

// Points the client at the peer on loopback; the port is passed as text, the form SetTargetPort
// takes.
void PointAt(TKvSmtpSend& smtp, const ScriptedPeer& peer)
{
    smtp.SetTargetHost("127.0.0.1");
    smtp.SetTargetPort(std::to_string(peer.Port()));
}

// Collects each outgoing write as its own entry, so tests can see how the client split its output
// into socket writes; incoming data is ignored.
void Writes(TKvSmtpSend& smtp, std::vector<std::string>& into)
{
    smtp.Sock().SetOnMonitor([&into](TTCPBlockSocket&, bool writing, std::string_view d) {
        if (writing) into.emplace_back(d);
    });
}

bool Contains(const std::vector<std::string>& v, const std::string& s)
{
    return std::find(v.begin(), v.end(), s) != v.end();
}

// The client against the fake server, whose replies a test sets in `fake` before Serve.
class FakeServerTest : public ::testing::Test {
protected:
    // Starts the peer only now, so a test must set its replies in fake before calling Serve or
    // LoggedIn.
    void Serve()
    {
        peer_ = std::make_unique<ScriptedPeer>(fake.Script());
        PointAt(smtp, *peer_);
    }
    // Serves and logs in; with a transaction also MAIL FROM and RCPT TO.
    void LoggedIn(bool transaction = false)
    {
        Serve();
        ASSERT_TRUE(smtp.Login()) << smtp.ResultString();
        if (!transaction) return;
        ASSERT_TRUE(smtp.MailFrom("a@example.com", 0)) << smtp.ResultString();
        ASSERT_TRUE(smtp.MailTo("b@example.com")) << smtp.ResultString();
    }
    // Ends the dialogue: fake.commands and fake.messages are complete afterwards.
    void Finish()
    {
        // Closing the client socket ends Serve's ReadLine loop, so WaitScripts returns once the
        // script has stopped touching fake.
        smtp.Sock().CloseSocket();
        peer_->WaitScripts();
    }

    FakeSmtp fake;
    TKvSmtpSend smtp;

private:
    std::unique_ptr<ScriptedPeer> peer_;  // goes first: its scripts use `fake`
};

// Fixture for table-driven tests: the fake server, with the case type as the GoogleTest parameter.
template <typename Case>
class FakeServerTable : public FakeServerTest, public ::testing::WithParamInterface<Case> {};

// Table cases carry a name, shown by GoogleTest.
template <typename Case, typename = decltype(Case::name)>
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}
// Names each instantiated test after its case's name field instead of an index.
const auto CaseName = [](const auto& info) { return std::string(info.param.name); };

}  // namespace

// The port is kept as a string and the time-out in milliseconds, so the default is 60 s.
TEST(KvSmtpSend, DefaultsAfterConstruction)
{
    TKvSmtpSend smtp;
    EXPECT_EQ(smtp.TargetPort(), "25");
    EXPECT_EQ(smtp.TargetHost(), "127.0.0.1");
    EXPECT_EQ(smtp.IPInterface(), "0.0.0.0");
    EXPECT_EQ(smtp.Timeout(), 60000);
    EXPECT_EQ(smtp.UserName(), "");
    EXPECT_EQ(smtp.Password(), "");
    EXPECT_FALSE(smtp.SystemName().empty());
    EXPECT_FALSE(smtp.AutoTLS());
    EXPECT_FALSE(smtp.FullSSL());
}

// The single 502 line refuses EHLO, so the client falls back to HELO. With no extensions it skips
// authentication despite the credentials, and sends MAIL FROM without SIZE even for a size of 100,
// as the exact command list confirms.
TEST_F(FakeServerTest, EhloRefusedThenHeloGivesALoginWithoutExtensions)
{
    fake.ehlo = {"502 5.5.2 Error: command not recognized"};
    smtp.SetSystemName("client.example");
    smtp.SetUserName("tim");
    smtp.SetPassword("secret");
    LoggedIn();
    EXPECT_FALSE(smtp.ESMTP());
    EXPECT_FALSE(smtp.AuthDone());
    EXPECT_FALSE(smtp.ESMTPSize());
    EXPECT_TRUE(smtp.ESMTPcap().empty());
    EXPECT_TRUE(smtp.MailFrom("tim@example.com", 100));
    Finish();
    EXPECT_EQ(fake.commands, (std::vector<std::string>{"EHLO client.example", "HELO client.example",
                                                       "MAIL FROM:<tim@example.com>"}));
}

// One way a login fails before any mail: the greeting, EHLO reply lines and HELO reply the peer
// plays, and the ResultString expected afterwards.
struct LoginFailure {
    const char* name;
    std::string greeting;  // empty: the server says nothing
    std::vector<std::string> ehlo;
    std::string helo;
    std::string resultString;
};

class KvSmtpSendLoginFailure : public ::testing::TestWithParam<LoginFailure> {};

TEST_P(KvSmtpSendLoginFailure, LoginIsFalseWithTheLastReplyLine)
{
    const LoginFailure& c = GetParam();
    // Plays the greeting, the EHLO reply and the HELO reply in turn, stopping when the client
    // closes; an empty greeting keeps the peer silent until the client gives up.
    ScriptedPeer peer([&](PeerConnection& conn) {
        if (c.greeting.empty()) {
            conn.WaitClosed();
            return;
        }
        conn.Send(c.greeting + "\r\n");
        if (!conn.ReadLine()) return;
        conn.Send(FakeSmtp::Join(c.ehlo));
        if (!conn.ReadLine()) return;
        conn.Send(c.helo + "\r\n");
        conn.WaitClosed();
    });
    TKvSmtpSend smtp;
    PointAt(smtp, peer);
    // Only a server that says nothing needs the time-out to end the login.
    smtp.SetTimeout(c.greeting.empty() ? 2000 : kvtest::WaitLimitMs());
    // ResultString holds the last reply line the client read: the 554 greeting, or the HELO
    // refusal after the 500 to EHLO; a silent server leaves it empty.
    EXPECT_FALSE(smtp.Login());
    EXPECT_EQ(smtp.ResultString(), c.resultString);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KvSmtpSendLoginFailure,
    ::testing::Values(LoginFailure{"GreetingNot220", "554 5.3.2 No service for you", {}, "", "554 5.3.2 No service for you"},
                      LoginFailure{"EhloAndHeloRefused", "220 hi", {"500 no"}, "501 5.5.4 Syntax: HELO hostname",
                                   "501 5.5.4 Syntax: HELO hostname"},
                      LoginFailure{"ServerNeverAnswers", "", {}, "", ""}),
    CaseName);

// A server whose EHLO reply never ends; piece is repeated without pause.
struct EndlessEhlo {
    const char* name;
    std::string piece;  // sent for ever after EHLO
};

class KvSmtpSendEndlessEhlo : public ::testing::TestWithParam<EndlessEhlo> {};

TEST_P(KvSmtpSendEndlessEhlo, AReplyThatNeverEndsFailsTheLoginAndCloses)
{
    const std::string piece = GetParam().piece;
    // Builds a burst of at least 65536 bytes, either 4096 copies of the 16-byte continuation line
    // or 66 copies of the 1004-byte piece that never holds a line end. Send repeats it until it
    // fails once the client has closed.
    ScriptedPeer peer([&](PeerConnection& conn) {
        conn.Send("220 hi\r\n");
        if (!conn.ReadLine()) return;
        std::string burst;
        while (burst.size() < 65536) burst += piece;
        while (conn.Send(burst)) {
        }
    });
    TKvSmtpSend smtp;
    PointAt(smtp, peer);
    EXPECT_FALSE(smtp.Login());
    // No complete reply was read, so the code stays 0 and ResultString is the client's own message
    // for an over-long reply, not a server line; the client's close is what stops the flood.
    EXPECT_EQ(smtp.ResultCode(), 0);
    EXPECT_EQ(smtp.ResultString(), "服务器的应答过长，连接已断开");
    EXPECT_FALSE(smtp.Sock().IsOpen());
}

INSTANTIATE_TEST_SUITE_P(Cases, KvSmtpSendEndlessEhlo,
                         ::testing::Values(EndlessEhlo{"ContinuationLines", "250-PIPELINING\r\n"},
                                           EndlessEhlo{"OneLineWithoutEnd", "250-" + std::string(1000, 'x')}),
                         CaseName);

TEST(KvSmtpSend, AnEhloReplyTrickledWithinEveryReadTimeoutIsCutOffByTheDeadline)
{
    ScriptedPeer peer([](PeerConnection& conn) {
        conn.Send("220 hi\r\n");
        if (!conn.ReadLine()) return;
        conn.Send("250-fake.example\r\n");
        // A byte every 50 ms, far within the read time-out of 2 s; the 120 bytes take at least 6 s, far past the
        // deadline of 2 s and 120 ms.
        for (char ch : "250 SIZE 1000 " + std::string(104, 's') + "\r\n")
            if (!conn.Send(std::string(1, ch)) || conn.WaitClosed(50)) return;
    });
    TKvSmtpSend smtp;
    PointAt(smtp, peer);
    // Each byte arrives well inside this 2 s read time-out, so only an overall deadline for the
    // reply can end the login before the 6 s the line takes.
    smtp.SetTimeout(2000);
    EXPECT_FALSE(smtp.Login());
    EXPECT_EQ(smtp.ResultCode(), 0) << "the first line's 250 is no answer";
    EXPECT_EQ(smtp.ResultString(), "服务器的应答超时，连接已断开");
    EXPECT_FALSE(smtp.Sock().IsOpen());
}

TEST(KvSmtpSend, ConnectionRefusedGivesFalseAndNoReply)
{
    TKvSmtpSend smtp;
    smtp.SetTargetPort(std::to_string(kvtest::FreeLoopbackPort()));
    EXPECT_FALSE(smtp.Login());
    EXPECT_EQ(smtp.ResultString(), "");
    EXPECT_EQ(smtp.ResultCode(), 0);
}

// commands holds EHLO, AUTH CRAM-MD5 and then the client's single answer line: the user name, a
// space and a 32-digit hex HMAC-MD5 digest of the challenge keyed with the password,
// base64-encoded together.
TEST_F(FakeServerTest, CramMd5AnswersTheRfc2195Vector)
{
    fake.ehlo = {"250-fake.example", "250 AUTH CRAM-MD5"};
    fake.acceptAuth = {"CRAM-MD5"};
    smtp.SetUserName("tim");
    smtp.SetPassword("tanstaaftanstaaf");
    LoggedIn();
    EXPECT_TRUE(smtp.AuthDone());
    Finish();
    ASSERT_GE(fake.commands.size(), 3u);
    EXPECT_EQ(fake.commands[1], "AUTH CRAM-MD5");
    EXPECT_EQ(fake.commands[2], EncodeBase64("tim b913a602c7eda7a495b4e6e7334d3890"));
}

// One authentication scenario: the AUTH capability line, the methods the fake accepts, the user
// name, and the AUTH commands the fake should see.
struct AuthCase {
    const char* name;
    std::string authLine;
    std::set<std::string> accept;
    std::string user;
    std::vector<std::string> expectedAuthCommands;  // the AUTH commands in order
    bool done;
};

using KvSmtpSendAuth = FakeServerTable<AuthCase>;

// The client tries announced methods in its own order, CRAM-MD5, PLAIN, LOGIN, moving on only
// after a refusal and stopping at the first success; methods not announced are never tried. Only
// lines starting with AUTH are compared, leaving out the CRAM answer and the LOGIN answers.
TEST_P(KvSmtpSendAuth, MethodsAreTriedCramThenPlainThenLogin)
{
    const AuthCase& c = GetParam();
    fake.ehlo = {"250-fake.example", "250 " + c.authLine};
    fake.acceptAuth = c.accept;
    smtp.SetUserName(c.user);
    smtp.SetPassword(c.user.empty() ? "" : "pw");
    LoggedIn();  // a refused authentication alone does not fail the login
    EXPECT_EQ(smtp.AuthDone(), c.done);
    Finish();
    std::vector<std::string> auth;
    for (const auto& cmd : fake.commands)
        if (cmd.rfind("AUTH", 0) == 0) auth.push_back(cmd);
    EXPECT_EQ(auth, c.expectedAuthCommands);
}

// PLAIN goes as one command with its initial response, the base64 of NUL, user, NUL, password; the
// length 7 keeps the embedded NULs that a C string would cut.
const std::string PlainTimPw = "AUTH PLAIN " + EncodeBase64(std::string("\0tim\0pw", 7));

// AuthEqualsLoginOnly shows the "AUTH=" form is read as a capability. AllRefused shows that
// lower-case names are matched and tried in the client's order, PLAIN before LOGIN. Without a user
// name, or without an AUTH line, no AUTH command is sent.
INSTANTIATE_TEST_SUITE_P(
    Cases, KvSmtpSendAuth,
    ::testing::Values(
        AuthCase{"AuthEqualsLoginOnly", "AUTH=LOGIN", {"LOGIN"}, "tim", {"AUTH LOGIN"}, true},
        AuthCase{"CramRefusedThenPlain", "AUTH CRAM-MD5 PLAIN LOGIN", {"PLAIN"}, "tim", {"AUTH CRAM-MD5", PlainTimPw}, true},
        AuthCase{"CramAndPlainRefusedThenLogin", "AUTH CRAM-MD5 PLAIN LOGIN", {"LOGIN"}, "tim",
                 {"AUTH CRAM-MD5", PlainTimPw, "AUTH LOGIN"}, true},
        AuthCase{"AllRefused", "AUTH login plain", {}, "tim", {PlainTimPw, "AUTH LOGIN"}, false},
        AuthCase{"NoCredentialsNoAuth", "AUTH PLAIN LOGIN", {"PLAIN"}, "", {}, false},
        AuthCase{"NoAuthCapability", "8BITMIME", {"PLAIN"}, "tim", {}, false}),
    CaseName);

// Exactly four commands: EHLO, AUTH LOGIN and the two answers; the password's UTF-8 bytes are
// base64-encoded as they are.
TEST_F(FakeServerTest, LoginSendsUserAndPasswordInBase64)
{
    fake.ehlo = {"250-fake.example", "250 AUTH=LOGIN"};
    fake.acceptAuth = {"LOGIN"};
    smtp.SetUserName("sales@example.com");
    smtp.SetPassword("p\xc3\xa4ss");
    LoggedIn();
    Finish();
    ASSERT_EQ(fake.commands.size(), 4u);
    EXPECT_EQ(fake.commands[2], EncodeBase64("sales@example.com"));
    EXPECT_EQ(fake.commands[3], EncodeBase64("p\xc3\xa4ss"));
}

// The capability announced, the size passed to MailFrom, the expected MAIL command, and the
// expected ESMTPSize and MaxSize.
struct SizeCase {
    const char* name;
    std::string capability;  // empty: none announced
    std::int64_t size;
    std::string mailCommand;
    bool esmtpSize;
    std::int64_t maxSize;
};

using KvSmtpSendSize = FakeServerTable<SizeCase>;

TEST_P(KvSmtpSendSize, MailFromCarriesTheSizeWhenAnnounced)
{
    const SizeCase& c = GetParam();
    fake.ehlo = {"250-fake.example", "250 " + (c.capability.empty() ? std::string("8BITMIME") : c.capability)};
    LoggedIn();
    EXPECT_EQ(smtp.ESMTPSize(), c.esmtpSize);
    EXPECT_EQ(smtp.MaxSize(), c.maxSize);
    EXPECT_TRUE(smtp.MailFrom("a@example.com", c.size));
    Finish();
    EXPECT_EQ(fake.commands.back(), c.mailCommand);
}

// SIZE= depends only on SIZE being announced and the size being above 0. MaxSize keeps the
// announced number, or 0 when it is missing or not a number; BigLimit's 52428800000 needs more
// than 32 bits.
INSTANTIATE_TEST_SUITE_P(
    Cases, KvSmtpSendSize,
    ::testing::Values(SizeCase{"WithLimit", "SIZE 35882577", 500, "MAIL FROM:<a@example.com> SIZE=500", true, 35882577},
                      SizeCase{"BigLimit", "SIZE 52428800000", 7, "MAIL FROM:<a@example.com> SIZE=7", true, 52428800000},
                      SizeCase{"WithoutNumber", "SIZE", 500, "MAIL FROM:<a@example.com> SIZE=500", true, 0},
                      SizeCase{"NotANumber", "SIZE lots", 500, "MAIL FROM:<a@example.com> SIZE=500", true, 0},
                      SizeCase{"SizeZero", "SIZE 1000", 0, "MAIL FROM:<a@example.com>", true, 1000},
                      SizeCase{"NotAnnounced", "", 500, "MAIL FROM:<a@example.com>", false, 0}),
    CaseName);

// The first EHLO line, the server's greeting, is not a capability; the others lose their "250-" or
// "250 ". FindCap ignores case: "8bit" finds 8BITMIME, "auth " finds "AUTH PLAIN", and no match
// gives an empty string.
TEST_F(FakeServerTest, CapabilitiesAreTheEhloLinesWithoutTheirCode)
{
    fake.ehlo = {"250-fake.example greets you", "250-SIZE 1000", "250-AUTH PLAIN", "250-8BITMIME", "250 ENHANCEDSTATUSCODES"};
    LoggedIn();
    EXPECT_EQ(smtp.ESMTPcap(), (std::vector<std::string>{"SIZE 1000", "AUTH PLAIN", "8BITMIME", "ENHANCEDSTATUSCODES"}));
    EXPECT_EQ(smtp.FindCap("8bit"), "8BITMIME");
    EXPECT_EQ(smtp.FindCap("auth "), "AUTH PLAIN");
    EXPECT_EQ(smtp.FindCap("STARTTLS"), "");
}

// The fake's reply to MAIL, the expected code, enhanced code parts and result text, and the number
// of lines FullResult should hold.
struct ReplyCase {
    const char* name;
    std::string reply;  // lines separated by CR LF, without the last CR LF
    int code;
    int e1, e2, e3;
    std::string resultString;
    std::size_t lines;
};

using KvSmtpSendReply = FakeServerTable<ReplyCase>;

// MailFrom succeeds only for a 2xx code taken from the first line. The enhanced code also comes
// from the first line and ResultString from the last, so MultiLineCodeFromFirst fails with 550
// even though its last line says 250.
TEST_P(KvSmtpSendReply, CodesComeFromTheFirstLineAndTheTextFromTheLast)
{
    const ReplyCase& c = GetParam();
    fake.mailReply = c.reply;
    LoggedIn();
    EXPECT_EQ(smtp.MailFrom("a@example.com", 0), c.code / 100 == 2);
    EXPECT_EQ(smtp.ResultCode(), c.code);
    EXPECT_EQ(smtp.EnhCode1(), c.e1);
    EXPECT_EQ(smtp.EnhCode2(), c.e2);
    EXPECT_EQ(smtp.EnhCode3(), c.e3);
    EXPECT_EQ(smtp.ResultString(), c.resultString);
    EXPECT_EQ(smtp.FullResult().size(), c.lines);
    EXPECT_TRUE(smtp.Sock().IsOpen()) << "a whole reply keeps the connection";
}

// The enhanced code is read only as three dot-separated numbers, subject and detail up to three
// digits; two parts, class 0 or 22, or subject 1234 leave all three at 0 while the code stays. A
// reply shorter than three digits, or one without leading digits, gives code 0; a dash after
// position 4 is text, not a continuation.
INSTANTIATE_TEST_SUITE_P(
    Cases, KvSmtpSendReply,
    ::testing::Values(
        ReplyCase{"Enhanced", "250 2.1.0 Ok", 250, 2, 1, 0, "250 2.1.0 Ok", 1},
        ReplyCase{"EnhancedRefusal", "550 5.7.1 Relaying denied", 550, 5, 7, 1, "550 5.7.1 Relaying denied", 1},
        ReplyCase{"EnhancedWithoutText", "451 4.3.0", 451, 4, 3, 0, "451 4.3.0", 1},
        ReplyCase{"ThreeDigitParts", "250 2.123.456 Ok", 250, 2, 123, 456, "250 2.123.456 Ok", 1},
        ReplyCase{"PlainText", "250 Ok", 250, 0, 0, 0, "250 Ok", 1},
        ReplyCase{"TwoPartsOnly", "250 2.1", 250, 0, 0, 0, "250 2.1", 1},
        ReplyCase{"ClassZero", "250 0.1.0 Ok", 250, 0, 0, 0, "250 0.1.0 Ok", 1},
        ReplyCase{"ClassTwoDigits", "250 22.1.0 Ok", 250, 0, 0, 0, "250 22.1.0 Ok", 1},
        ReplyCase{"SubjectFourDigits", "250 2.1234.0 Ok", 250, 0, 0, 0, "250 2.1234.0 Ok", 1},
        ReplyCase{"ShortCode", "25", 0, 0, 0, 0, "25", 1},
        ReplyCase{"NotANumber", "abc def", 0, 0, 0, 0, "abc def", 1},
        ReplyCase{"MultiLine", "250-2.1.0 first\r\n250-second\r\n250 last", 250, 2, 1, 0, "250 last", 3},
        ReplyCase{"MultiLineCodeFromFirst", "550-5.1.1 no such user\r\n250 but this says yes", 550, 5, 1, 1,
                  "250 but this says yes", 2},
        ReplyCase{"DashLaterIsNoContinuation", "250 a-b", 250, 0, 0, 0, "250 a-b", 1}),
    CaseName);

// MailData splits the body into writes. After DATA, each write holds whole stuffed lines, several
// lines only while under 1500 bytes, a longer line alone, and ".\r\n" last by itself.
TEST_F(FakeServerTest, MailDataWritesWholeLinesInBlocksBelow1500Bytes)
{
    LoggedIn(true);
    std::vector<std::string> lines;
    // 200 short lines, each of 0 to 96 copies of one letter, enough to fill several blocks.
    for (int i = 0; i < 200; ++i) lines.push_back(std::string(static_cast<std::size_t>(i % 97), 'a' + i % 26));
    lines.push_back(".");
    // A leading dot gets one more, so this goes out as "...two dots".
    lines.push_back("..two dots");
    lines.push_back(".leading dot");
    lines.push_back(std::string(1497, 'x'));  // with CR LF 1499 bytes: still one block of its own
    lines.push_back(std::string(1498, 'y'));  // with CR LF 1500 bytes: alone in its block
    lines.push_back(std::string(3000, 'z'));  // longer than a block: alone in its block
    lines.push_back("");
    lines.push_back("end");
    std::vector<std::string> writes;
    Writes(smtp, writes);
    ASSERT_TRUE(smtp.MailData(lines));

    ASSERT_GE(writes.size(), 3u);
    EXPECT_EQ(writes.front(), "DATA\r\n");
    EXPECT_EQ(writes.back(), ".\r\n") << "the terminator goes alone";
    std::string stuffed;
    // The expected wire text: a dot before every line starting with ".", then CR LF. The fake
    // keeps the stuffing, so its stored message must equal this too.
    for (const auto& line : lines) stuffed += (line.rfind(".", 0) == 0 ? "." : "") + line + "\r\n";
    std::string joined;
    // Skips the first write (DATA) and the last (the terminator).
    for (std::size_t i = 1; i + 1 < writes.size(); ++i) {
        const std::string& block = writes[i];
        joined += block;
        ASSERT_GE(block.size(), 2u);
        EXPECT_EQ(block.substr(block.size() - 2), "\r\n") << "blocks hold whole lines";
        // A block holds a single line when its first CR LF is its last two bytes.
        const bool singleLine = block.find("\r\n") == block.size() - 2;
        if (!singleLine) {
            EXPECT_LT(block.size(), 1500u) << "block " << i;
        }
        if (block.size() >= 1500) {
            EXPECT_TRUE(singleLine) << "only a line alone may reach 1500 bytes";
        }
    }
    EXPECT_EQ(joined, stuffed);
    // The 1498- and 3000-character lines each appear as a write of their own.
    EXPECT_TRUE(Contains(writes, std::string(1498, 'y') + "\r\n"));
    EXPECT_TRUE(Contains(writes, std::string(3000, 'z') + "\r\n"));
    Finish();
    ASSERT_EQ(fake.messages.size(), 1u);
    EXPECT_EQ(fake.messages[0], stuffed);
}

// Bare LF, bare CR and CR LF inside an element all split it, and each resulting line is stuffed:
// the lone "." becomes "..", so the embedded MAIL FROM stays message text.
TEST_F(FakeServerTest, LineBreaksInsideALineBecomeLinesOfTheirOwn)
{
    LoggedIn(true);
    // A bare line end followed by a dot would otherwise end the message early.
    ASSERT_TRUE(smtp.MailData({"first\n.\nMAIL FROM:<x@y>", "cr\ronly", "crlf\r\nin"}));
    Finish();
    ASSERT_EQ(fake.messages.size(), 1u);
    EXPECT_EQ(fake.messages[0], "first\r\n..\r\nMAIL FROM:<x@y>\r\ncr\r\nonly\r\ncrlf\r\nin\r\n");
}

// An empty vector still sends DATA and then the terminator, two writes in all.
TEST_F(FakeServerTest, EmptyBodyStillSendsTheTerminator)
{
    LoggedIn(true);
    std::vector<std::string> writes;
    Writes(smtp, writes);
    EXPECT_TRUE(smtp.MailData({}));
    EXPECT_EQ(writes, (std::vector<std::string>{"DATA\r\n", ".\r\n"}));
}

TEST_F(FakeServerTest, AbortInsideDataSendsNoTerminatorAndDropsTheConnection)
{
    // Keeps the fake from answering a terminator; none should arrive here.
    fake.answerEnd = false;
    LoggedIn(true);
    std::vector<std::string> writes;
    smtp.Sock().SetOnMonitor([&](TTCPBlockSocket&, bool writing, std::string_view d) {
        if (!writing) return;
        writes.emplace_back(d);
        if (writes.size() == 3) smtp.Abort();  // after DATA and two blocks
    });
    // 2000 lines of 72 bytes, 144000 in all, leave most of the message unsent when the abort
    // comes; MailData returns false and writes nothing more.
    EXPECT_FALSE(smtp.MailData(std::vector<std::string>(2000, std::string(70, 'm'))));
    EXPECT_EQ(writes.size(), 3u);
    EXPECT_FALSE(Contains(writes, ".\r\n"));
    EXPECT_FALSE(smtp.Sock().IsOpen()) << "the server still reads the message: the connection is useless";
}

// An Abort before Login or between steps does not carry over: the next Login or MailFrom starts
// afresh, and the whole send succeeds.
TEST_F(FakeServerTest, AnAbortedClientSendsAgain)
{
    Serve();
    smtp.Abort();
    EXPECT_TRUE(smtp.Login()) << "a new login starts a new send";
    smtp.Abort();
    EXPECT_TRUE(smtp.MailFrom("a@example.com", 0)) << "so does a new MAIL FROM";
    EXPECT_TRUE(smtp.MailTo("b@example.com"));
    EXPECT_TRUE(smtp.MailData({"body"}));
}

// Abort is called from the monitor hook while EHLO is being written, so Login stops after that
// command and returns false.
TEST_F(FakeServerTest, AbortDuringLoginEndsItAfterEhlo)
{
    Serve();
    smtp.Sock().SetOnMonitor([&](TTCPBlockSocket&, bool writing, std::string_view d) {
        if (writing && d.substr(0, 4) == "EHLO") smtp.Abort();
    });
    EXPECT_FALSE(smtp.Login());
}

// A step that fails, given by the fake's RCPT and DATA replies, before the next MailFrom.
struct FailedStep {
    const char* name;
    std::string rcptReply;
    std::string dataReply;
    bool skipData;  // the send stops after MAIL FROM (an abort between steps)
};

using KvSmtpSendAfterFailure = FakeServerTable<FailedStep>;

// When the previous transaction did not end with an accepted message, the next MailFrom sends RSET
// before MAIL FROM, as the fake's last two commands show. The MailTo result is not checked because
// its refusal is part of a case.
TEST_P(KvSmtpSendAfterFailure, NextSendOnTheKeptConnectionResetsTheTransaction)
{
    const FailedStep& c = GetParam();
    fake.rcptReply = c.rcptReply;
    fake.dataReply = c.dataReply;
    LoggedIn();
    ASSERT_TRUE(smtp.MailFrom("a@example.com", 0));
    if (!c.skipData) {
        smtp.MailTo("b@example.com");
        EXPECT_FALSE(smtp.MailData({"first"}));
    }
    EXPECT_TRUE(smtp.MailFrom("a@example.com", 0));
    Finish();
    ASSERT_GE(fake.commands.size(), 2u);
    EXPECT_EQ(fake.commands[fake.commands.size() - 2], "RSET");
    EXPECT_EQ(fake.commands.back(), "MAIL FROM:<a@example.com>");
}

// With RCPT refused the fake's DATA reply is 503, with DATA refused it is 554; neither is 354, so
// Data reads no message.
INSTANTIATE_TEST_SUITE_P(Cases, KvSmtpSendAfterFailure,
                         ::testing::Values(FailedStep{"RecipientRefused", "550 5.1.1 No such user",
                                                      "503 5.5.1 Error: need RCPT command", false},
                                           FailedStep{"DataRefused", "250 Ok", "554 5.5.1 Error: no valid recipients",
                                                      false},
                                           FailedStep{"StoppedAfterMailFrom", "250 Ok", "354 go", true}),
                         CaseName);

// Two complete sends in a row each end with an accepted message, so no RSET appears and the fake
// stores two messages.
TEST_F(FakeServerTest, ASuccessfulSendNeedsNoReset)
{
    LoggedIn();
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(smtp.MailFrom("a@example.com", 0));
        ASSERT_TRUE(smtp.MailTo("b@example.com"));
        ASSERT_TRUE(smtp.MailData({"body"}));
    }
    Finish();
    EXPECT_FALSE(Contains(fake.commands, "RSET"));
    EXPECT_EQ(fake.messages.size(), 2u);
}

using KvSmtpSendAddress = FakeServerTable<std::string>;

// An address holding CR, LF, TAB, NUL or DEL is refused by both MailFrom and MailTo before
// anything is written: code 0, a client-side message in ResultString, and no write seen by the
// monitor hook.
TEST_P(KvSmtpSendAddress, ControlCharactersAreRefusedBeforeAnythingIsSent)
{
    LoggedIn();
    std::vector<std::string> writes;
    Writes(smtp, writes);
    EXPECT_FALSE(smtp.MailFrom(GetParam(), 10));
    EXPECT_EQ(smtp.ResultCode(), 0);
    EXPECT_FALSE(smtp.ResultString().empty());
    EXPECT_FALSE(smtp.MailTo(GetParam()));
    EXPECT_TRUE(writes.empty());
}

// The first address would otherwise put a second command, RCPT TO, on the line; the NUL case needs
// the explicit length 6.
INSTANTIATE_TEST_SUITE_P(Cases, KvSmtpSendAddress,
                         ::testing::Values("a@b.c>\r\nRCPT TO:<victim@example.com", "a@b.c\n", "a\r@b.c", "a\t@b.c",
                                           std::string("a\0@b.c", 6), "a\x7f@b.c"));

// The methods the fake accepts, its MAIL reply, the code expected, and text that ResultString must
// contain.
struct RefusalCase {
    const char* name;
    std::set<std::string> acceptAuth;
    std::string mailReply;
    int code;
    std::string resultString;  // found in ResultString
};

using KvSmtpSendRefusal = FakeServerTable<RefusalCase>;

// With PLAIN and LOGIN both refused, AuthDone is false and the refusal of MAIL FROM carries the
// last failed attempt, LOGIN with its 535 line, besides the server's own reply. After an accepted
// PLAIN, only the server's reply is expected.
TEST_P(KvSmtpSendRefusal, RefusalAfterARefusedAuthenticationNamesIt)
{
    const RefusalCase& c = GetParam();
    fake.ehlo = {"250-fake.example", "250 AUTH PLAIN LOGIN"};
    fake.acceptAuth = c.acceptAuth;
    fake.mailReply = c.mailReply;
    smtp.SetUserName("tim");
    smtp.SetPassword("pw");
    LoggedIn();
    EXPECT_EQ(smtp.AuthDone(), !c.acceptAuth.empty());
    EXPECT_FALSE(smtp.MailFrom("tim@example.com", 10));
    EXPECT_EQ(smtp.ResultCode(), c.code);
    EXPECT_NE(smtp.ResultString().find(c.resultString), std::string::npos) << smtp.ResultString();
    EXPECT_NE(smtp.ResultString().find(c.mailReply), std::string::npos) << "the server's own line stays";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KvSmtpSendRefusal,
    ::testing::Values(RefusalCase{"AuthRefused", {}, "530 5.7.0 Authentication required", 530,
                                  "AUTH LOGIN 535 5.7.8 Authentication credentials invalid"},
                      RefusalCase{"AuthAccepted", {"PLAIN"}, "550 5.7.1 Sender refused", 550, "550 5.7.1 Sender refused"}),
    CaseName);

// With a 2 s time-out and no answer to the terminator, MailData fails with code 0 and an empty
// ResultString. The socket is closed, so the next MailFrom fails without a connection.
TEST_F(FakeServerTest, UnansweredEndOfDataFailsAndDropsTheConnection)
{
    fake.answerEnd = false;
    LoggedIn(true);
    smtp.SetTimeout(2000);
    EXPECT_FALSE(smtp.MailData({"body"}));
    EXPECT_EQ(smtp.ResultCode(), 0);
    EXPECT_EQ(smtp.ResultString(), "");
    // A late "250" must not be read as the answer to the next command.
    EXPECT_FALSE(smtp.Sock().IsOpen());
    EXPECT_FALSE(smtp.MailFrom("a@example.com", 0));
}

// The fake's 123-byte trickle takes about 6 s, each byte well inside the 2 s read time-out; the
// reply deadline ends MailData with code 0 and the client's time-out message, and closes the
// socket.
TEST_F(FakeServerTest, AnEndOfDataReplyTrickledWithinEveryReadTimeoutIsCutOffByTheDeadline)
{
    fake.trickleEnd = true;
    LoggedIn(true);
    smtp.SetTimeout(2000);
    EXPECT_FALSE(smtp.MailData({"body"}));
    EXPECT_EQ(smtp.ResultCode(), 0);
    EXPECT_EQ(smtp.ResultString(), "服务器的应答超时，连接已断开");
    EXPECT_FALSE(smtp.Sock().IsOpen());
}

// The fake closes after 10 bytes of a 1.44 MB message (20000 lines of 72 bytes). MailData fails,
// the socket ends closed, and the status hook reports HR_SocketClose once, however many writes
// fail.
TEST_F(FakeServerTest, LineCutInsideDataFails)
{
    fake.cutInsideData = true;
    LoggedIn(true);
    int closes = 0;
    smtp.Sock().SetOnStatus([&](TTCPBlockSocket&, THookSocketReason r, const std::string&) { closes += r == HR_SocketClose; });
    EXPECT_FALSE(smtp.MailData(std::vector<std::string>(20000, std::string(70, 'c'))));
    EXPECT_FALSE(smtp.Sock().IsOpen());
    EXPECT_EQ(closes, 1) << "the owner learns of the close through the status event";
}
