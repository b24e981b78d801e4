// The HTTP request object against peers on 127.0.0.1: scripted peers for exact bytes and misbehaviour, a real
// HTTP/1.1 server with and without TLS, and a proxy with CONNECT.
#include "BlockSocket.h"
#include "Exception.h"
#include "KvHttp.h"
#include "KvScriptedPeer.h"
#include "KvTestServers.h"

#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <functional>
#include <set>
#include <sstream>
#include <gtest/gtest.h>
#include <thread>

namespace {

using kvtest::PeerConnection;
using kvtest::ScriptedPeer;

std::string Url(int port, const std::string& target, const std::string& scheme = "http")
{
    return scheme + "://127.0.0.1:" + std::to_string(port) + target;
}

std::string Lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// One request as the peer received it: the head and the body its Content-Length announces. Empty at the end.
std::string ReadRequest(PeerConnection& c)
{
    auto head = c.ReadUntil("\r\n\r\n");
    if (!head) return {};
    std::size_t at = Lower(*head).find("\r\ncontent-length: ");
    if (at == std::string::npos) return *head;
    std::size_t length = std::stoul(head->substr(at + 18));
    auto body = c.ReadExact(length);
    return *head + body.value_or("");
}

std::string Ok(const std::string& body, const std::string& headers = "")
{
    return "HTTP/1.1 200 OK\r\n" + headers + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// A peer that answers every request of a connection with `answer`, the same for all.
ScriptedPeer::Script AnswerAll(const std::string& answer)
{
    return [answer](PeerConnection& c) {
        while (!ReadRequest(c).empty()) c.Send(answer);
    };
}

// Polls the way the sign-in does: short reads while the event loop runs, until read or timed out.
bool Poll(TKvHttpRequest& http, bool& timedOut)
{
    while (true) {
        if (http.ReadResponse(1, timedOut)) return true;
        if (timedOut) return false;
        std::this_thread::yield();
    }
}

class HttpRequestTest : public ::testing::Test {
protected:
    void Get(const std::string& url)
    {
        http.Open("GET", url, false);
        http.Send();
    }

    TKvHttpRequest http;
};

// ---- exact request bytes

struct RequestCase {
    const char* name;
    std::function<void(TKvHttpRequest&, int port)> make;
    std::function<std::string(int port)> expected;
};

void PrintTo(const RequestCase& c, std::ostream* os) { *os << c.name; }

std::string HostLine(int port) { return "Host: 127.0.0.1:" + std::to_string(port) + "\r\n"; }

const std::vector<RequestCase>& RequestCases()
{
    static const std::vector<RequestCase> cases = {
        {"GetWithHeadersInOrder",
         [](TKvHttpRequest& h, int port) {
             h.Open("get", Url(port, "/ssi?mobileno=1&digest=AB"), false);
             h.SetRequestHeader("User-Agent", "IIC2.0/PC 3.5.2570");
             h.SetRequestHeader("Connection", "Keep-Alive");
         },
         [](int port) {
             return "GET /ssi?mobileno=1&digest=AB HTTP/1.1\r\n" + HostLine(port) +
                    "User-Agent: IIC2.0/PC 3.5.2570\r\nConnection: Keep-Alive\r\n\r\n";
         }},
        {"HeaderSetAgainIsReplacedInPlace",
         [](TKvHttpRequest& h, int port) {
             h.Open("GET", Url(port, "/"), false);
             h.SetRequestHeader("Accept", "*/*");
             h.SetRequestHeader("Connection", "Keep-Alive");
             h.SetRequestHeader("accept", "text/xml");
         },
         [](int port) { return "GET / HTTP/1.1\r\n" + HostLine(port) + "accept: text/xml\r\nConnection: Keep-Alive\r\n\r\n"; }},
        {"PostBodyGetsItsLengthBeforeTheEmptyLine",
         [](TKvHttpRequest& h, int port) {
             h.Open("POST", Url(port, "/nav/getsystemconfig.aspx"), false);
             h.SetRequestHeader("Content-Type", "application/oct-stream");
             h.Document() = "<config/>";
         },
         [](int port) {
             return "POST /nav/getsystemconfig.aspx HTTP/1.1\r\n" + HostLine(port) +
                    "Content-Type: application/oct-stream\r\nContent-Length: 9\r\n\r\n<config/>";
         }},
        {"CallersContentLengthIsReplacedInPlace",
         [](TKvHttpRequest& h, int port) {
             h.Open("POST", Url(port, "/search.asp"), false);
             h.SetRequestHeader("Content-Length", "999");
             h.SetRequestHeader("Connection", "keep-alive");
             h.Document() = "nr=a+b";
         },
         [](int port) {
             return "POST /search.asp HTTP/1.1\r\n" + HostLine(port) + "Content-Length: 6\r\nConnection: keep-alive\r\n\r\nnr=a+b";
         }},
        {"UserOfTheUrl",
         [](TKvHttpRequest& h, int port) {
             h.SetUserName("other");
             h.Open("GET", "http://a:b@127.0.0.1:" + std::to_string(port) + "/", false);
         },
         [](int port) { return "GET / HTTP/1.1\r\n" + HostLine(port) + "Authorization: Basic YTpi\r\n\r\n"; }},
        {"UserOfTheProperties",
         [](TKvHttpRequest& h, int port) {
             h.SetUserName("u");
             h.SetPassword("p");
             h.Open("GET", Url(port, "/"), false);
         },
         [](int port) { return "GET / HTTP/1.1\r\n" + HostLine(port) + "Authorization: Basic dTpw\r\n\r\n"; }},
        {"Http10",
         [](TKvHttpRequest& h, int port) {
             h.SetProtocol(Http_10);
             h.Open("GET", Url(port, "/a"), false);
         },
         [](int port) { return "GET /a HTTP/1.0\r\n" + HostLine(port) + "\r\n"; }},
        {"AsteriskTarget",
         [](TKvHttpRequest& h, int port) { h.Open("OPTIONS", Url(port, "/*"), false); },
         [](int port) { return "OPTIONS * HTTP/1.1\r\n" + HostLine(port) + "\r\n"; }},
    };
    return cases;
}

class RequestBytesTest : public HttpRequestTest, public ::testing::WithParamInterface<RequestCase> {};

TEST_P(RequestBytesTest, AreSentExactly)
{
    ScriptedPeer peer(AnswerAll(Ok("hello")));
    GetParam().make(http, peer.Port());
    http.Send();
    EXPECT_EQ(http.ReadyState(), 4);
    EXPECT_EQ(http.ResultCode(), 200);
    EXPECT_EQ(http.ResultString(), "OK");
    EXPECT_EQ(http.Document(), "hello");
    http.Sock().CloseSocket();
    peer.WaitScripts();
    EXPECT_EQ(peer.Received(0), GetParam().expected(peer.Port()));
}

INSTANTIATE_TEST_SUITE_P(Requests, RequestBytesTest, ::testing::ValuesIn(RequestCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HttpRequestTest, Http09SendsOnlyTheRequestLineAndReadsAnAnswerWithoutStatus)
{
    ScriptedPeer peer([](PeerConnection& c) {
        ReadRequest(c);
        c.Send("plain text\r\nmore");
        c.Close();
    });
    http.SetProtocol(Http_09);
    http.Open("GET", Url(peer.Port(), "/old"), false);
    http.SetRequestHeader("User-Agent", "x");
    http.Send();
    EXPECT_EQ(http.ReadyState(), 4);
    EXPECT_EQ(http.ResultCode(), 0);
    EXPECT_EQ(http.Document(), "plain text\r\nmore");
    peer.WaitScripts();
    EXPECT_EQ(peer.Received(0), "GET /old\r\n\r\n");
}

TEST_F(HttpRequestTest, BodyUpTo65536BytesGoesInTheSameWriteAsTheHead)
{
    for (std::size_t size : {std::size_t{65536}, std::size_t{65537}}) {
        ScriptedPeer peer(AnswerAll(Ok("ok")));
        TKvHttpRequest http;
        int writes = 0;
        http.Sock().SetOnMonitor([&](kv::TTCPBlockSocket&, bool writing, std::string_view) { writes += writing; });
        http.Open("POST", Url(peer.Port(), "/"), false);
        http.Document() = std::string(size, 'b');
        http.Send();
        EXPECT_EQ(http.Document(), "ok");
        EXPECT_EQ(writes, size == 65536 ? 1 : 2) << size;
    }
}

TEST_F(HttpRequestTest, SetRequestHeaderOnlyAfterOpen)
{
    try {
        http.SetRequestHeader("A", "1");
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "在Open之后才可执行操作");
    }
    ScriptedPeer peer(AnswerAll(Ok("x")));
    http.Open("GET", Url(peer.Port(), "/"), false);
    http.SetRequestHeader("A", "1");
    http.Send();
    EXPECT_THROW(http.SetRequestHeader("B", "2"), Exception);
}

// ---- the connection

TEST_F(HttpRequestTest, SecondRequestReusesTheConnection)
{
    ScriptedPeer peer([](PeerConnection& c) {
        while (!ReadRequest(c).empty()) c.Send(Ok(std::to_string(c.Index())));
    });
    for (int i = 0; i < 3; ++i) {
        Get(Url(peer.Port(), "/"));
        EXPECT_EQ(http.Document(), "0");
    }
    EXPECT_EQ(peer.Connections(), 1);
}

struct CloseCase {
    const char* name;
    std::string answer;
    THttpProtocoStyle protocol;
};

void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }

class ConnectionCloseTest : public HttpRequestTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(ConnectionCloseTest, NextRequestConnectsAnew)
{
    ScriptedPeer peer(AnswerAll(GetParam().answer));
    http.SetProtocol(GetParam().protocol);
    for (int i = 0; i < 2; ++i) {
        Get(Url(peer.Port(), "/"));
        EXPECT_EQ(http.ResultCode(), 200);
        EXPECT_EQ(http.Document(), "bye");
    }
    EXPECT_EQ(peer.Connections(), 2);
}

INSTANTIATE_TEST_SUITE_P(
    Closes, ConnectionCloseTest,
    ::testing::Values(CloseCase{"ConnectionCloseHeader", Ok("bye", "Connection: close\r\n"), Http_11},
                      CloseCase{"Http10", Ok("bye"), Http_10}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HttpRequestTest, IdleConnectionClosedByThePeerIsNotReused)
{
    ScriptedPeer peer([](PeerConnection& c) {
        ReadRequest(c);
        c.Send(Ok("once"));
        c.Close();
    });
    for (int i = 0; i < 2; ++i) {
        peer.WaitScripts();
        Get(Url(peer.Port(), "/"));
        EXPECT_EQ(http.Document(), "once");
    }
    EXPECT_EQ(peer.Connections(), 2);
}

// ---- answers

TEST_F(HttpRequestTest, ChunkedAnswerArrivingInPiecesThenTheNextOnTheSameConnection)
{
    ScriptedPeer peer([](PeerConnection& c) {
        ReadRequest(c);
        c.Send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhel");
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        c.Send("lo\r\n3\r\n, w\r\n4;x=1\r\norld\r\n0\r\n");
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        c.Send("\r\n");
        ReadRequest(c);
        c.Send(Ok("second"));
        ReadRequest(c);
    });
    Get(Url(peer.Port(), "/"));
    EXPECT_EQ(http.Document(), "hello, world");
    Get(Url(peer.Port(), "/"));
    EXPECT_EQ(http.Document(), "second");
    EXPECT_EQ(peer.Connections(), 1);
}

TEST_F(HttpRequestTest, ContinueBeforeTheRealStatusIsSkipped)
{
    ScriptedPeer peer(AnswerAll("HTTP/1.1 100 Continue\r\n\r\n" + Ok("done")));
    http.Open("POST", Url(peer.Port(), "/"), false);
    http.Document() = "x";
    http.Send();
    EXPECT_EQ(http.ResultCode(), 200);
    EXPECT_EQ(http.Document(), "done");
    EXPECT_EQ(http.ResponseHeaders().front(), "HTTP/1.1 100 Continue");
}

TEST_F(HttpRequestTest, RedirectIsReturnedNotFollowedAndCookiesAreKept)
{
    ScriptedPeer peer([](PeerConnection& c) {
        ReadRequest(c);
        c.Send("HTTP/1.1 302 Found\r\nLocation: /next\r\nSet-Cookie: a=1; path=/\r\nset-cookie: ssic = xyz ; "
               "HttpOnly\r\nContent-Length: 0\r\n\r\n");
        ReadRequest(c);
        c.Send(Ok("", "Set-Cookie: a=; expires=Thu, 01 Jan 1970 00:00:00 GMT\r\n"));
        ReadRequest(c);
    });
    Get(Url(peer.Port(), "/ssi"));
    EXPECT_EQ(http.ResultCode(), 302);
    EXPECT_EQ(http.ResultString(), "Found");
    EXPECT_EQ(http.GetHeader("location"), "/next");
    EXPECT_EQ(http.GetHeader("Set-Cookie"), "a=1; path=/");
    EXPECT_EQ(http.GetHeader("X-None"), "");
    EXPECT_EQ(http.Cookie("a"), "1");
    EXPECT_EQ(http.Cookie("ssic"), "xyz");

    Get(Url(peer.Port(), "/again"));
    EXPECT_EQ(http.Cookie("a"), "");
    ASSERT_EQ(http.Cookies().size(), 1u);
    EXPECT_EQ(http.Cookies()[0].first, "ssic");
}

TEST_F(HttpRequestTest, HeadReadsNoBody)
{
    ScriptedPeer peer([](PeerConnection& c) {
        ReadRequest(c);
        c.Send("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 1000\r\n\r\n");
        ReadRequest(c);
        c.Send(Ok("next"));
        ReadRequest(c);
    });
    http.Open("HEAD", Url(peer.Port(), "/"), false);
    http.Send();
    EXPECT_EQ(http.ReadyState(), 4);
    EXPECT_EQ(http.Document(), "");
    EXPECT_EQ(http.ResponseContentType(), "text/html");
    Get(Url(peer.Port(), "/"));
    EXPECT_EQ(http.Document(), "next");
    EXPECT_EQ(peer.Connections(), 1);
}

// ---- polling, time-outs and broken peers

TEST_F(HttpRequestTest, AsynchronousRequestIsPolledUntilRead)
{
    ScriptedPeer peer([](PeerConnection& c) {
        ReadRequest(c);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        c.Send(Ok("late"));
        ReadRequest(c);
    });
    http.Open("GET", Url(peer.Port(), "/"), true);
    http.Send();
    EXPECT_EQ(http.ReadyState(), 3);
    bool timedOut = true;
    EXPECT_TRUE(Poll(http, timedOut));
    EXPECT_FALSE(timedOut);
    EXPECT_EQ(http.ReadyState(), 4);
    EXPECT_EQ(http.Document(), "late");
}

TEST_F(HttpRequestTest, SilentServerIsReportedAsTimedOut)
{
    ScriptedPeer peer([](PeerConnection& c) {
        ReadRequest(c);
        c.WaitClosed();
    });
    http.SetTimeout(2000);
    http.Open("GET", Url(peer.Port(), "/"), true);
    http.Send();
    bool timedOut = false;
    EXPECT_FALSE(Poll(http, timedOut));
    EXPECT_TRUE(timedOut);
    EXPECT_EQ(http.ReadyState(), 3);
}

TEST_F(HttpRequestTest, FailedConnectLeavesReadyState2AndTimesOut)
{
    http.SetTimeout(200);
    const int port = kvtest::FreeLoopbackPort();
    Get(Url(port, "/"));
    EXPECT_EQ(http.ReadyState(), 2);
    EXPECT_EQ(http.ResultString().rfind("无法连接到 127.0.0.1:" + std::to_string(port) + "：", 0), 0u)
        << http.ResultString();
    bool timedOut = false;
    EXPECT_FALSE(Poll(http, timedOut));
    EXPECT_TRUE(timedOut);
}

struct BrokenCase {
    const char* name;
    std::string answer;                              // what the peer sends first
    std::function<void(PeerConnection&)> misbehave;  // then
    std::string reason;                              // empty: a time-out, whichever of the two comes first
};

void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.name; }

class BrokenAnswerTest : public HttpRequestTest, public ::testing::WithParamInterface<BrokenCase> {};

// An answer that does not come whole is no answer, whatever its status line said: status 0 and the reason.
TEST_P(BrokenAnswerTest, IsAnErrorWithItsReasonAndTheConnectionIsDropped)
{
    const BrokenCase& broken = GetParam();
    ScriptedPeer peer([&broken](PeerConnection& c) {
        if (c.Index() == 0) {
            ReadRequest(c);
            c.Send(broken.answer);
            broken.misbehave(c);
            return;
        }
        while (!ReadRequest(c).empty()) c.Send(Ok("fresh"));
    });
    // Only a peer that stalls needs the time-out to end the answer.
    http.SetTimeout(broken.reason.empty() ? 2000 : kvtest::WaitLimitMs());
    Get(Url(peer.Port(), "/"));
    EXPECT_EQ(http.ReadyState(), 4);
    EXPECT_EQ(http.ResultCode(), 0);
    if (broken.reason.empty())
        EXPECT_TRUE(http.ResultString() == "应答内容不完整：等待超时" || http.ResultString() == "读取应答超时，已放弃读取")
            << http.ResultString();
    else
        EXPECT_EQ(http.ResultString(), broken.reason);
    EXPECT_FALSE(http.ResultTooLarge());
    http.SetTimeout(kvtest::WaitLimitMs());
    Get(Url(peer.Port(), "/"));
    EXPECT_EQ(http.ResultCode(), 200);
    EXPECT_EQ(http.Document(), "fresh");
    EXPECT_EQ(peer.Connections(), 2);
}

const std::string kCutBody = "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabcd";

std::string ManyHeaderLines()
{
    std::string head = "HTTP/1.1 200 OK\r\n";
    for (int i = 0; i < 2000; ++i) head += "X-Filler: " + std::string(600, 'f') + "\r\n";
    return head + "Content-Length: 2\r\n\r\nok";
}

INSTANTIATE_TEST_SUITE_P(
    Broken, BrokenAnswerTest,
    ::testing::Values(
        BrokenCase{"StallsMidBody", kCutBody, [](PeerConnection& c) { c.WaitClosed(); }, ""},
        BrokenCase{"ClosesMidBody", kCutBody, [](PeerConnection& c) { c.Close(); }, "应答内容不完整：连接已断开"},
        BrokenCase{"ClosesMidChunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n10\r\nabc",
                   [](PeerConnection& c) { c.Close(); }, "应答内容不完整：连接已断开"},
        BrokenCase{"ClosesMidHeaders", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\nX-Cut: ab",
                   [](PeerConnection& c) { c.Close(); }, "应答头部不完整：连接已断开"},
        BrokenCase{"HeaderPartOverOneMegabyte", ManyHeaderLines(), [](PeerConnection& c) { c.WaitClosed(); },
                   "应答头部超过 1 MB"},
        BrokenCase{"HeaderLineThatNeverEnds", "HTTP/1.1 200 OK\r\nX-Long: " + std::string((1 << 20) + 100, 'x'),
                   [](PeerConnection& c) { c.WaitClosed(); }, "应答头部有一行超过 1 MB 仍未结束"},
        BrokenCase{"ChunkSizeThatIsNoNumber", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n",
                   [](PeerConnection& c) { c.WaitClosed(); }, "应答的分块长度无效"},
        BrokenCase{"LengthThatIsNoNumber", "HTTP/1.1 200 OK\r\nContent-Length: ten\r\n\r\nabcd",
                   [](PeerConnection& c) { c.WaitClosed(); }, "应答的 Content-Length 无效"}),
    [](const auto& info) { return std::string(info.param.name); });

struct OversizeCase {
    const char* name;
    std::string answer;  // a body of 2000 bytes, against a limit of 1000
};

void PrintTo(const OversizeCase& c, std::ostream* os) { *os << c.name; }

class OversizeAnswerTest : public HttpRequestTest, public ::testing::WithParamInterface<OversizeCase> {};

TEST_P(OversizeAnswerTest, IsAnErrorNotA200)
{
    ScriptedPeer peer([answer = GetParam().answer](PeerConnection& c) {
        if (c.Index() == 0) {
            ReadRequest(c);
            c.Send(answer);
            c.WaitClosed();
            return;
        }
        while (!ReadRequest(c).empty()) c.Send(Ok("fresh"));
    });
    http.SetMaxBodySize(1000);
    Get(Url(peer.Port(), "/"));
    EXPECT_EQ(http.ReadyState(), 4);
    EXPECT_EQ(http.ResultCode(), 0);
    EXPECT_EQ(http.ResultString(), "应答内容超过了上限，已放弃读取");
    EXPECT_TRUE(http.ResultTooLarge());
    Get(Url(peer.Port(), "/"));
    EXPECT_EQ(http.ResultCode(), 200) << "the rest of the long body is never read as the next answer";
    EXPECT_EQ(http.Document(), "fresh");
    EXPECT_EQ(peer.Connections(), 2);
}

INSTANTIATE_TEST_SUITE_P(
    Bodies, OversizeAnswerTest,
    ::testing::Values(OversizeCase{"Announced", Ok(std::string(2000, 'a'))},
                      OversizeCase{"Chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n7D0\r\n" +
                                                  std::string(2000, 'c') + "\r\n0\r\n\r\n"},
                      OversizeCase{"ReadToTheClose", "HTTP/1.1 200 OK\r\n\r\n" + std::string(2000, 'z')}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HttpRequestTest, ABodyTrickledWithinEveryReadTimeoutIsCutOffByTheDeadline)
{
    ScriptedPeer peer([](PeerConnection& c) {
        ReadRequest(c);
        // A byte every 50 ms, far within the read time-out of 2 s; the 120 bytes take at least 6 s, far past the
        // deadline of 2 s and 120 ms.
        c.Send("HTTP/1.1 200 OK\r\nContent-Length: 120\r\n\r\n");
        for (char ch : std::string(120, 't'))
            if (!c.Send(std::string(1, ch)) || c.WaitClosed(50)) return;
    });
    http.SetTimeout(2000);
    Get(Url(peer.Port(), "/"));
    EXPECT_EQ(http.ReadyState(), 4);
    EXPECT_EQ(http.ResultCode(), 0);
    EXPECT_EQ(http.ResultString(), "读取应答超时，已放弃读取");
    EXPECT_FALSE(http.Sock().IsOpen());
}

TEST_F(HttpRequestTest, ServerClosingBeforeAnyAnswerEndsTheRead)
{
    ScriptedPeer peer([](PeerConnection& c) {
        ReadRequest(c);
        c.Close();
    });
    Get(Url(peer.Port(), "/"));
    EXPECT_EQ(http.ReadyState(), 4);
    EXPECT_EQ(http.ResultCode(), 0);
    EXPECT_EQ(http.ResultString(), "应答头部不完整：连接已断开");
    EXPECT_EQ(http.Document(), "");
}

TEST_F(HttpRequestTest, RequestStartedWhileABodyIsReadIsRefused)
{
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    // The rest of the body comes only once the second request was tried, from the loop the body's read runs.
    std::atomic<bool> tried{false};
    ScriptedPeer peer([&tried](PeerConnection& c) {
        ReadRequest(c);
        c.Send("HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nfir");
        kvtest::WaitUntil([&tried] { return tried.load(); });
        c.Send("st one");
        ReadRequest(c);
    });
    std::string refusal;
    QTimer::singleShot(0, [&] {
        try {
            http.Open("GET", Url(peer.Port(), "/other"), false);
        } catch (const Exception& e) {
            refusal = e.Message();
        }
        tried = true;
    });
    Get(Url(peer.Port(), "/first"));
    EXPECT_FALSE(refusal.empty());
    EXPECT_EQ(http.Document(), "first one");
    EXPECT_EQ(http.ReadyState(), 4);
}

// ---- proxy, scripted: the exact form of a proxied request

TEST_F(HttpRequestTest, PlainRequestThroughAProxyCarriesTheFullUrlAndProxyCredentials)
{
    ScriptedPeer proxy(AnswerAll(Ok("via proxy", "Proxy-Connection: close\r\n")));
    http.SetProxyHost("127.0.0.1");
    http.SetProxyPort(std::to_string(proxy.Port()));
    http.SetProxyUser("u");
    http.SetProxyPass("p");
    for (int i = 0; i < 2; ++i) {
        Get("http://nav.example/nav/GetPicCode.aspx?x=1");
        EXPECT_EQ(http.Document(), "via proxy");
    }
    EXPECT_EQ(proxy.Connections(), 2);
    proxy.WaitScripts();
    EXPECT_EQ(proxy.Received(0), "GET http://nav.example:80/nav/GetPicCode.aspx?x=1 HTTP/1.1\r\nHost: nav.example\r\n"
                                 "Proxy-Authorization: Basic dTpw\r\n\r\n");
}

// ---- a real HTTP/1.1 server, TLS, and a proxy with CONNECT

enum class ServerKind { Plain, Tls, UntrustedTls, WrongNameTls, Proxy };

class HttpTestServer : public kvtest::LoopbackServer {
public:
    // A proxy given `auth` (user:password) asks for those credentials.
    explicit HttpTestServer(ServerKind kind = ServerKind::Plain, const std::string& auth = "")
    {
        std::vector<std::string> argv{kvtest::Python3(), kvtest::SourceDir() + "/tests/messaging/http_test_server.py",
                                      "--port", PortText(), "--log", Dir().File("requests.log")};
        if (kind == ServerKind::Proxy) argv.push_back("--proxy");
        if (!auth.empty()) argv.insert(argv.end(), {"--auth", auth});
        const auto& certs = kvtest::SharedTestCertificates();
        if (kind == ServerKind::Tls) argv.insert(argv.end(), {"--cert", certs.serverCertFile, "--key", certs.serverKeyFile});
        if (kind == ServerKind::UntrustedTls)
            argv.insert(argv.end(), {"--cert", certs.untrustedCertFile, "--key", certs.untrustedKeyFile});
        if (kind == ServerKind::WrongNameTls)
            argv.insert(argv.end(), {"--cert", certs.wrongNameCertFile, "--key", certs.wrongNameKeyFile});
        Start(argv);
    }
    std::string Requests() const
    {
        return kvtest::FileExists(Dir().File("requests.log")) ? kvtest::ReadFile(Dir().File("requests.log")) : "";
    }
    // Connections that carried requests (the start-up check connects too, and sends nothing).
    int Connections() const
    {
        std::set<std::string> numbers;
        std::istringstream lines(Requests());
        for (std::string line; std::getline(lines, line);) numbers.insert(line.substr(0, line.find(' ')));
        return static_cast<int>(numbers.size());
    }
};

class RealServerTest : public HttpRequestTest {
protected:
    void TrustTestCa() { http.Sock().SetSSLCAFile(kvtest::SharedTestCertificates().caFile); }
    void UseProxy(const HttpTestServer& proxy)
    {
        http.SetProxyHost("127.0.0.1");
        http.SetProxyPort(proxy.PortText());
    }
};

TEST_F(RealServerTest, PlainGetPostChunkedAndKeepAlive)
{
    HttpTestServer server;
    Get(Url(server.Port(), "/hello"));
    EXPECT_EQ(http.ResultCode(), 200);
    EXPECT_EQ(http.Document(), "hello");
    EXPECT_EQ(http.GetHeader("Content-Type"), "text/plain");

    Get(Url(server.Port(), "/chunked"));
    EXPECT_EQ(http.Document(), "<config>" + std::string(70000, 'x') + "</config>");

    http.Open("POST", Url(server.Port(), "/echo?a=1"), false);
    http.SetRequestHeader("Content-Type", "application/oct-stream");
    const std::string body(100000, 'p');
    http.Document() = body;
    http.Send();
    EXPECT_EQ(http.ResultCode(), 200);
    EXPECT_NE(http.Document().find("POST /echo?a=1\n"), std::string::npos);
    EXPECT_NE(http.Document().find("Content-Length: 100000\n"), std::string::npos);
    EXPECT_TRUE(http.Document().ends_with("\n" + body));

    Get(Url(server.Port(), "/conn"));
    std::string first = http.Document();
    Get(Url(server.Port(), "/conn"));
    EXPECT_EQ(http.Document(), first);
    EXPECT_EQ(server.Connections(), 1);

    Get(Url(server.Port(), "/redirect"));
    EXPECT_EQ(http.ResultCode(), 302);
    EXPECT_EQ(http.GetHeader("Location"), "/hello");
}

TEST_F(RealServerTest, SlowBodyIsReadWhilePolling)
{
    HttpTestServer server;
    http.Open("GET", Url(server.Port(), "/slow"), true);
    http.Send();
    bool timedOut = false;
    ASSERT_TRUE(Poll(http, timedOut));
    EXPECT_EQ(http.Document(), "slow body...");
}

TEST_F(RealServerTest, HttpsWithTheTrustedTestCa)
{
    HttpTestServer server(ServerKind::Tls);
    TrustTestCa();
    for (const char* host : {"127.0.0.1", "localhost"}) {
        Get("https://" + std::string(host) + ":" + server.PortText() + "/cookie");
        EXPECT_EQ(http.ResultCode(), 200) << host;
        EXPECT_EQ(http.Document(), "ok");
        EXPECT_EQ(http.Cookie("ssic"), "abc123");
    }
    Get(Url(server.Port(), "/conn", "https"));
    std::string first = http.Document();
    Get(Url(server.Port(), "/conn", "https"));
    EXPECT_EQ(http.Document(), first);
    Get(Url(server.Port(), "/chunked", "https"));
    EXPECT_EQ(http.Document().size(), 70017u);
}

class RefusedCertificateTest : public RealServerTest, public ::testing::WithParamInterface<ServerKind> {};

TEST_P(RefusedCertificateTest, GivesNoAnswer)
{
    HttpTestServer server(GetParam());
    TrustTestCa();
    http.SetTimeout(2000);
    Get(Url(server.Port(), "/hello", "https"));
    EXPECT_EQ(http.ReadyState(), 2);
    EXPECT_EQ(http.ResultCode(), 0);
    EXPECT_EQ(http.Document(), "");
    EXPECT_FALSE(http.Sock().IsOpen());
    EXPECT_EQ(http.Sock().LastError(), kv::TTCPBlockSocket::ErrTlsVerify) << http.Sock().LastErrorDesc();
}

INSTANTIATE_TEST_SUITE_P(Certificates, RefusedCertificateTest,
                         ::testing::Values(ServerKind::UntrustedTls, ServerKind::WrongNameTls),
                         [](const auto& info) { return info.param == ServerKind::UntrustedTls ? "Untrusted" : "WrongName"; });

TEST_F(RealServerTest, SystemRootsDoNotTrustTheTestCa)
{
    HttpTestServer server(ServerKind::Tls);
    Get(Url(server.Port(), "/hello", "https"));
    EXPECT_EQ(http.ReadyState(), 2);
}

TEST_F(RealServerTest, HttpsThroughAProxyTunnelWithCredentials)
{
    HttpTestServer server(ServerKind::Tls);
    HttpTestServer proxy(ServerKind::Proxy, "u:p");
    TrustTestCa();
    UseProxy(proxy);
    http.SetProxyUser("u");
    http.SetProxyPass("p");
    Get(Url(server.Port(), "/conn", "https"));
    EXPECT_EQ(http.ResultCode(), 200);
    std::string first = http.Document();
    Get(Url(server.Port(), "/conn", "https"));
    EXPECT_EQ(http.Document(), first);
    EXPECT_EQ(proxy.Connections(), 1);
    EXPECT_NE(proxy.Requests().find("CONNECT 127.0.0.1:" + server.PortText() + " HTTP/1.1"), std::string::npos);
}

TEST_F(RealServerTest, ProxyRefusingTheCredentialsGivesNoAnswer)
{
    HttpTestServer server(ServerKind::Tls);
    HttpTestServer proxy(ServerKind::Proxy, "u:p");
    TrustTestCa();
    UseProxy(proxy);
    http.SetProxyUser("u");
    http.SetProxyPass("wrong");
    Get(Url(server.Port(), "/hello", "https"));
    EXPECT_EQ(http.ReadyState(), 2);
    EXPECT_EQ(http.ResultCode(), 0);
    EXPECT_EQ(http.ResultString(), "代理服务器拒绝建立隧道：407 Proxy Authentication Required");
}

TEST_F(RealServerTest, HttpsNeverReusesAPlainProxyConnection)
{
    HttpTestServer server(ServerKind::Tls);
    HttpTestServer proxy(ServerKind::Proxy);
    TrustTestCa();
    UseProxy(proxy);
    Get("http://127.0.0.1:" + server.PortText() + "/plain");
    EXPECT_EQ(http.ResultCode(), 200);
    EXPECT_EQ(proxy.Connections(), 1);
    Get(Url(server.Port(), "/hello", "https"));
    EXPECT_EQ(http.Document(), "hello");
    EXPECT_EQ(proxy.Connections(), 2);
    Get("http://127.0.0.1:" + server.PortText() + "/plain");
    EXPECT_EQ(http.ResultCode(), 200);
    EXPECT_EQ(proxy.Connections(), 3);
}

}  // namespace
