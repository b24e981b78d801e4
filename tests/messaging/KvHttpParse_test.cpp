// URL parsing, header unfolding and the response reader over bytes in memory.
#include "HttpMemorySource.h"
#include "KvHttp.h"

#include <gtest/gtest.h>

namespace {

// expected lists the TUrl fields in order: Protocol, User, Password, Host, Port, Path, Params,
// Target.
struct UrlCase {
    const char* url;
    KvHttp::TUrl expected;
};

// gtest uses this to print a failing parameter as its URL instead of raw bytes.
void PrintTo(const UrlCase& c, std::ostream* os) { *os << c.url; }

class ParseUrlTest : public ::testing::TestWithParam<UrlCase> {};

TEST_P(ParseUrlTest, SplitsTheUrl)
{
    const KvHttp::TUrl& e = GetParam().expected;
    KvHttp::TUrl u = KvHttp::ParseUrl(GetParam().url);
    EXPECT_EQ(u.Protocol, e.Protocol);
    EXPECT_EQ(u.User, e.User);
    EXPECT_EQ(u.Password, e.Password);
    EXPECT_EQ(u.Host, e.Host);
    EXPECT_EQ(u.Port, e.Port);
    EXPECT_EQ(u.Path, e.Path);
    EXPECT_EQ(u.Params, e.Params);
    EXPECT_EQ(u.Target, e.Target);
}

INSTANTIATE_TEST_SUITE_P(
    Urls, ParseUrlTest,
    ::testing::Values(
        UrlCase{"http://a:b@h:8080/p/q?x=1", {"http", "a", "b", "h", "8080", "/p/q", "x=1", "/p/q?x=1"}},
        UrlCase{"h/x", {"http", "", "", "h", "80", "/x", "", "/x"}},
        UrlCase{"http://[::1]:81/", {"http", "", "", "::1", "81", "/", "", "/"}},
        UrlCase{"http://[fe80::1]/a", {"http", "", "", "fe80::1", "80", "/a", "", "/a"}},
        UrlCase{"HTTPS://Host.Example", {"HTTPS", "", "", "Host.Example", "443", "/", "", "/"}},
        UrlCase{"https://h:8443/ssiportal/SSIAppSignInV2.aspx?mobileno=1&digest=AB",
                {"https", "", "", "h", "8443", "/ssiportal/SSIAppSignInV2.aspx", "mobileno=1&digest=AB",
                 "/ssiportal/SSIAppSignInV2.aspx?mobileno=1&digest=AB"}},
        UrlCase{"ftp://h/f", {"ftp", "", "", "h", "21", "/f", "", "/f"}},
        UrlCase{"http://user@h", {"http", "user", "", "h", "80", "/", "", "/"}},
        UrlCase{"http://h/mail@x", {"http", "", "", "h", "80", "/mail@x", "", "/mail@x"}},
        UrlCase{"http:///p", {"http", "", "", "localhost", "80", "/p", "", "/p"}},
        UrlCase{"http://h:/p", {"http", "", "", "h", "80", "/p", "", "/p"}},
        UrlCase{"http://h/p?a=1?b", {"http", "", "", "h", "80", "/p", "a=1?b", "/p?a=1?b"}}));

TEST(UnfoldHeaderTest, JoinsContinuationLinesWithOneBlank)
{
    // A line led by a blank or tab joins the previous one with a single blank, and a tab inside it
    // becomes a blank too ("\t3\tx" adds " 3 x"). Lines such as "\"q\"", ":c" and "=d" also join
    // the header before them. A continuation with nothing before it stays as it is.
    std::vector<std::string> lines{" lonely", "A: 1", "  2", "\t3\tx", "B: x", "\"q\"", ":c", "=d", "C: y"};
    std::vector<std::string> expected{" lonely", "A: 1 2 3 x", "B: x \"q\" :c =d", "C: y"};
    EXPECT_EQ(KvHttp::UnfoldHeader(lines), expected);
}

// One response to read. code, body, complete and close are the expected ResultCode, Body, Complete
// and CloseConnection. headOnly, keepAlive and viaProxy set the read options.
struct ReadCase {
    const char* name;
    std::string bytes;
    int code;
    std::string body;
    bool complete;
    bool close;
    std::string rest = "";  // bytes left for the next response
    bool headOnly = false;
    bool keepAlive = true;
    bool viaProxy = false;
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

// Appended after a response to check that the reader stops where that response ends and leaves the
// next one unread in the source.
const std::string kNext = "HTTP/1.1 200 OK\r\n\r\n";

std::vector<ReadCase> ReadCases()
{
    std::string hugeHeader = "HTTP/1.1 200 OK\r\n";
    // Each filler line is 62 bytes, so the header part is about 1.24 MB.
    for (int i = 0; i < 20000; ++i) hugeHeader += "X-Filler: " + std::string(50, 'f') + "\r\n";
    return {
        {"ContentLength", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello" + kNext, 200, "hello", true, false, kNext},
        {"ZeroLength", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n" + kNext, 200, "", true, false, kNext},
        {"Chunked",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n7;ext=1\r\n, world\r\n0\r\n\r\n" + kNext,
         200, "hello, world", true, false, kNext},
        {"ChunkedWithTrailer", "HTTP/1.1 200 OK\r\nTransfer-Encoding: Chunked\r\n\r\na \r\n0123456789\r\n0\r\nX-T: 1\r\n\r\n" + kNext,
         200, "0123456789", true, false, kNext},
        {"ChunkedWinsOverLength",
         "HTTP/1.1 200 OK\r\nContent-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n4\r\nabcd\r\n0\r\n\r\n", 200, "abcd",
         true, false},
        {"ContinueSkipped", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 201 Created\r\nContent-Length: 2\r\n\r\nok", 201, "ok",
         true, false},
        {"ContinueWithHeadersSkipped",
         "HTTP/1.1 100 Continue\r\nX-A: 1\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", 200, "ok", true, false},
        {"BlankLinesBeforeStatus", "\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\nx", 200, "x", true, false},
        {"Http09", "hello\nworld", 0, "hello\r\nworld", true, true},
        {"ReadToClose", "HTTP/1.1 200 OK\r\n\r\nall of it\r\n", 200, "all of it\r\n", true, true},
        {"Head", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n" + kNext, 200, "", true, false, kNext, true},
        {"NoContent", "HTTP/1.1 204 No Content\r\nContent-Length: 3\r\n\r\n" + kNext, 204, "", true, false, kNext},
        {"NotModified", "HTTP/1.1 304 Not Modified\r\n\r\n" + kNext, 304, "", true, false, kNext},
        {"ConnectionClose", "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 1\r\n\r\nx", 200, "x", true, true},
        {"Http10ClosesAfter", "HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\nx", 200, "x", true, true, "", false, false},
        {"ProxyConnectionIgnoredDirect", "HTTP/1.1 200 OK\r\nProxy-Connection: close\r\nContent-Length: 1\r\n\r\nx",
         200, "x", true, false},
        {"ProxyConnectionClosesViaProxy", "HTTP/1.1 200 OK\r\nProxy-Connection: close\r\nContent-Length: 1\r\n\r\nx",
         200, "x", true, true, "", false, true, true},
        {"LengthCutShort", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabcd", 200, "abcd", false, true},
        {"LengthNotANumber", "HTTP/1.1 200 OK\r\nContent-Length: 1x\r\n\r\nabcd", 200, "", false, true},
        {"LengthTooLarge", "HTTP/1.1 200 OK\r\nContent-Length: 99999999999999\r\n\r\nabcd", 200, "", false, true},
        {"ChunkCutShort", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n10\r\nabc", 200, "abc", false, true},
        {"ChunkSizeNotHex", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nabc\r\n0\r\n\r\n", 200, "",
         false, true},
        {"ChunkSizeTooLarge", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nFFFFFFFFFFFFFFFF\r\nabc\r\n", 200,
         "", false, true},
        {"ChunkedWithoutLastCrLf", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n", 200, "abc",
         false, true},
        {"CutInHeaders", "HTTP/1.1 200 OK\r\nContent-Le", 200, "", false, true},
        {"NothingAtAll", "", 0, "", false, true},
        {"HeaderPartTooLarge", hugeHeader + "\r\n", 200, "", false, true},
    };
}

class ReadResponseTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadResponseTest, ReadsOneResponse)
{
    const ReadCase& c = GetParam();
    // Each case runs once with the whole input in one piece and once a byte at a time, so every
    // field must be assembled across reads.
    for (std::size_t pieceSize : {std::size_t{65536}, std::size_t{1}}) {
        THttpMemorySource source(c.bytes, pieceSize);
        KvHttp::TReadOptions options;
        options.HeadOnly = c.headOnly;
        options.KeepAlive = c.keepAlive;
        options.ViaProxy = c.viaProxy;
        options.Timeout = 1000;
        KvHttp::TResponse r = KvHttp::ReadResponse(source, options);
        EXPECT_EQ(r.ResultCode, c.code) << pieceSize;
        EXPECT_EQ(r.Body, c.body) << pieceSize;
        EXPECT_EQ(r.Complete, c.complete) << pieceSize;
        EXPECT_EQ(r.CloseConnection, c.close) << pieceSize;
        // The leftover bytes are checked only for complete reads, because incomplete ones end by
        // closing the connection.
        if (c.complete) {
            EXPECT_EQ(source.Rest(), c.rest) << pieceSize;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Responses, ReadResponseTest, ::testing::ValuesIn(ReadCases()),
                         [](const auto& info) { return std::string(info.param.name); });

struct LimitCase {
    const char* name;
    std::string bytes;
    bool tooLarge;
};

void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }

class BodyLimitTest : public ::testing::TestWithParam<LimitCase> {};

TEST_P(BodyLimitTest, ABodyPastTheLimitEndsTheReadAsTooLarge)
{
    const LimitCase& c = GetParam();
    for (std::size_t pieceSize : {std::size_t{65536}, std::size_t{1}}) {
        THttpMemorySource source(c.bytes, pieceSize);
        KvHttp::TReadOptions options;
        // With MaxBodySize 8, every case has TooLarge as the opposite of Complete, and the body
        // kept never exceeds 8 bytes.
        options.MaxBodySize = 8;
        KvHttp::TResponse r = KvHttp::ReadResponse(source, options);
        EXPECT_EQ(r.TooLarge, c.tooLarge) << pieceSize;
        EXPECT_EQ(r.Complete, !c.tooLarge) << pieceSize;
        EXPECT_LE(r.Body.size(), 8u) << pieceSize;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Bodies, BodyLimitTest,
    ::testing::Values(
        LimitCase{"LengthAtTheLimit", "HTTP/1.1 200 OK\r\nContent-Length: 8\r\n\r\n12345678", false},
        LimitCase{"LengthPastTheLimit", "HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\n123456789", true},
        LimitCase{"NoContentAnnouncingMoreReadsNoBody", "HTTP/1.1 204 No Content\r\nContent-Length: 99\r\n\r\n", false},
        LimitCase{"ChunksPastTheLimit", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n7\r\n", true},
        LimitCase{"ChunkFramingPastTheLimit",
                  "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n\r\n\r\n\r\n\r\n\r\n1\r\na\r\n0\r\n\r\n", true},
        LimitCase{"ReadToClosePastTheLimit", "HTTP/1.1 200 OK\r\n\r\n123456789", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReadResponseHeadersTest, KeepsStatusReasonTypeAndUnfoldedHeaders)
{
    // The reason keeps its double blank and ContentType drops the blanks around the value. Headers
    // keep each line as received, except that the folded X-Long becomes one line.
    THttpMemorySource source(
        "HTTP/1.1 404 Not  Found\r\nContent-Type:  text/xml; charset=utf-8 \r\nX-Long: a\r\n b\r\n"
        "Set-Cookie: a=1; path=/\r\nContent-Length: 0\r\n\r\n");
    KvHttp::TResponse r = KvHttp::ReadResponse(source, {});
    EXPECT_EQ(r.ResultCode, 404);
    EXPECT_EQ(r.ResultString, "Not  Found");
    EXPECT_EQ(r.ContentType, "text/xml; charset=utf-8");
    std::vector<std::string> expected{"HTTP/1.1 404 Not  Found", "Content-Type:  text/xml; charset=utf-8 ",
                                      "X-Long: a b", "Set-Cookie: a=1; path=/", "Content-Length: 0"};
    EXPECT_EQ(r.Headers, expected);
}

TEST(ReadResponseHeadersTest, StatusLinesWithoutCodeOrReason)
{
    struct Case {
        const char* line;
        int code;
        const char* reason;
    };
    // A code that is not a number reads as 0, and the reason is still the text after it.
    // Lower-case "http" is accepted. With runs of blanks, one blank after the code is dropped and
    // the rest stay in the reason ("  Found").
    for (const Case& c : {Case{"HTTP/1.0 200", 200, ""}, Case{"HTTP/1.1 abc def", 0, "def"}, Case{"HTTP/1.1", 0, ""},
                          Case{"http/1.1  302   Found", 302, "  Found"}}) {
        THttpMemorySource source(std::string(c.line) + "\r\nContent-Length: 0\r\n\r\n");
        KvHttp::TResponse r = KvHttp::ReadResponse(source, {});
        EXPECT_EQ(r.ResultCode, c.code) << c.line;
        EXPECT_EQ(r.ResultString, c.reason) << c.line;
    }
}

TEST(ReadResponseHeadersTest, PumpRunsBetweenBodyPieces)
{
    // The 6-byte body arrives in 2-byte pieces, giving three pumps. The count of 3 also shows Pump
    // does not run while the header pieces are read.
    THttpMemorySource source("HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\nabcdef", 2);
    int pumps = 0;
    KvHttp::TReadOptions options;
    options.Pump = [&] { ++pumps; };
    KvHttp::TResponse r = KvHttp::ReadResponse(source, options);
    EXPECT_EQ(r.Body, "abcdef");
    EXPECT_EQ(pumps, 3);
}

}  // namespace
