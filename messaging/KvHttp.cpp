/*
 * Implements an HTTP/1.x client in two layers. The KvHttp functions parse URLs and read one
 * response from any THttpSource: TResponseReader takes the status line, unfolded headers and a
 * body framed by Content-Length, by chunks or by the peer's close, keeps header and body byte
 * limits, and records the first failure. TKvHttpRequest moves a request through readyState 1
 * (Open), 2 and 3 (Send, connecting and writing) and 4 (answer read), and reuses one socket while
 * the connection key matches. Reads run under a socket deadline and pump events between body
 * pieces, and the reading_ flag rejects Open, Send and ReadResponse calls made from inside that
 * pump.
 */
#include "KvHttp.h"

#include "BlockSocket.h"
#include "Codecs.h"
#include "Exception.h"
#include "Thread.h"

#include <QScopeGuard>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <limits>
#include <thread>

namespace KvHttp {

namespace {

// ASCII only, so bytes of UTF-8 text pass unchanged and no locale affects the case-insensitive
// comparisons below.
char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string Upper(std::string_view s)
{
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), UpperAscii);
    return out;
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix)
{
    if (s.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (UpperAscii(s[i]) != UpperAscii(prefix[i])) return false;
    return true;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string Trim(std::string_view s)
{
    // Every byte up to ' ' counts as blank, control characters included; the unsigned cast keeps
    // bytes of 0x80 and above as text.
    std::size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
    return std::string(s.substr(b, e - b));
}

// A decimal number of digits only; -1 when the text is not one or passes `limit`.
int64_t ParseDecimal(std::string_view s, int64_t limit)
{
    // With at most 18 digits v stays below 10^18, so v * 10 + digit cannot overflow int64_t; e.g.
    // "123" gives 123, while "", "12a" or "+5" give -1.
    if (s.empty() || s.size() > 18) return -1;
    int64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return -1;
        v = v * 10 + (c - '0');
    }
    return v > limit ? -1 : v;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A chunk size: hexadecimal, before the first blank and the first ';'. -1 when not a number.
int64_t ParseChunkSize(std::string_view line)
{
    // Cuts at the first blank, tab or ';', so a chunk extension is ignored: "1a;x=y" gives the
    // digits "1a" = 26. Fifteen hex digits keep v below 16^15, far inside int64_t.
    std::string_view digits = line.substr(0, line.find_first_of(" \t;"));
    if (digits.empty() || digits.size() > 15) return -1;
    int64_t v = 0;
    for (char c : digits) {
        int d = HexDigit(c);
        if (d < 0) return -1;
        v = v * 16 + d;
    }
    return v;
}

void ParseStatusLine(const std::string& line, TResponse& r)
{
    // For "HTTP/1.1 404 Not Found", rest is "404 Not Found", the code is 404 and ResultString is
    // "Not Found"; a line without a blank or with a non-numeric code gives 0, and a bare code
    // leaves ResultString empty.
    std::size_t blank = line.find(' ');
    std::string rest = blank == std::string::npos ? std::string() : Trim(std::string_view(line).substr(blank + 1));
    std::size_t split = rest.find(' ');
    int64_t code = ParseDecimal(std::string_view(rest).substr(0, split), 999999999);
    r.ResultCode = code < 0 ? 0 : static_cast<int>(code);
    r.ResultString = split == std::string::npos ? std::string() : rest.substr(split + 1);
}

using Clock = std::chrono::steady_clock;

const char kTooLargeText[] = "应答内容超过了上限，已放弃读取";

// Reads one response into r_ in a fixed order: the status (skipping 100 Continue blocks), the
// headers, then the body by framing mode. Each step returns false after Fail has noted a reason,
// and Read then marks the connection for closing. headBytes_ counts the head against
// kMaxHeaderSize, and framing_ counts chunk lines against the body limit. It holds references to
// the source and the options, so it lives only for one ReadResponse call.
class TResponseReader {
public:
    TResponseReader(THttpSource& source, const TReadOptions& options) : src_(source), opt_(options) {}

    TResponse Read()
    {
        // Starts from what the version asks for; later steps can only turn closing on.
        r_.CloseConnection = !opt_.KeepAlive;
        bool statusRead = false;
        if (!ReadStatus(statusRead)) return Failed();
        int64_t length = -1;
        // Body framing: 0 reads to the peer's close, 1 takes Content-Length bytes, 2 reads chunks.
        int mode = 0;
        // An HTTP/0.9 answer has no header part, so its body is read to the close (mode 0).
        if (statusRead && !ReadHeaders(length, mode)) return Failed();
        if (HasBody() && !ReadBody(mode, length)) return Failed();
        r_.Complete = true;
        return std::move(r_);
    }

private:
    TResponse Failed()
    {
        r_.CloseConnection = true;  // what is left on the line cannot be told apart from the next response
        return std::move(r_);
    }

    // A line of the status and header part; false on a socket error or when the part grows too large.
    bool HeadLine(std::string& line)
    {
        line = src_.RecvString(opt_.Timeout);
        // Two bytes per line stand for the line end that the source strips, so the limit covers
        // the whole head, including blank lines and 100 Continue blocks.
        headBytes_ += line.size() + 2;
        // The source's error is checked first, so a failed read reports the socket's reason even
        // when the count also passed the limit.
        if (src_.LastError() != 0) return Fail(HeadFailure(src_.LastError()));
        if (headBytes_ > kMaxHeaderSize) return Fail("应答头部超过 1 MB");
        return true;
    }

    static std::string HeadFailure(int error)
    {
        if (error == ENOBUFS) return "应答头部有一行超过 1 MB 仍未结束";
        if (error == ECONNRESET) return "应答头部不完整：连接已断开";
        if (error == ETIMEDOUT || error == ETIME) return "应答头部不完整：等待超时";
        return "应答头部不完整：" + std::string(std::strerror(error));
    }

    static std::string BodyFailure(int error)
    {
        if (error == ECONNRESET) return "应答内容不完整：连接已断开";
        // Error 0 is taken as a timeout because ReadBytes can give up on its own inactivity timer
        // while the source reports no error.
        if (error == 0 || error == ETIMEDOUT || error == ETIME) return "应答内容不完整：等待超时";
        return "应答内容不完整：" + std::string(std::strerror(error));
    }

    // Notes why the response is not complete (the first reason counts); false.
    bool Fail(const std::string& reason)
    {
        if (r_.Failure.empty()) r_.Failure = reason;
        return false;
    }

    bool ReadStatus(bool& statusRead)
    {
        do {
            std::string line;
            // Empty lines before a status line are skipped, and each still counts against the head
            // limit.
            do {
                if (!HeadLine(line)) return false;
            } while (line.empty());
            if (StartsWithNoCase(line, "HTTP/")) {
                r_.Headers.push_back(line);
                ParseStatusLine(line, r_);
                statusRead = true;
                // A 100 Continue is followed by its own block ended by an empty line and then the
                // real status line, so the outer loop reads again; the interim status line stays
                // in Headers.
                if (r_.ResultCode == 100 && !SkipInterimHeaders()) return false;
            } else {
                // HTTP/0.9: no status line, the line is the start of the body.
                r_.Body += line + "\r\n";
                // A code of 0 also ends the outer loop, so a line without "HTTP/" after a 100
                // Continue is taken as body.
                r_.ResultCode = 0;
                statusRead = false;
            }
        } while (r_.ResultCode == 100);
        return true;
    }

    // Header lines of a "100 Continue" up to its empty line.
    bool SkipInterimHeaders()
    {
        std::string line;
        do {
            if (!HeadLine(line)) return false;
        } while (!line.empty());
        return true;
    }

    bool ReadHeaders(int64_t& length, int& mode)
    {
        std::vector<std::string> lines;
        std::string line;
        while (true) {
            if (!HeadLine(line)) return false;
            if (line.empty()) break;
            lines.push_back(line);
        }
        bool badLength = false;
        // Unfolding first keeps a continuation line with its header; prefixes are matched on an
        // upper-cased copy, while Headers keeps the original case.
        for (std::string& header : UnfoldHeader(lines)) {
            std::string upper = Upper(header);
            // Without a colon, find returns npos and npos + 1 wraps to 0, so value is the whole
            // line; such a line matches no prefix below.
            std::string_view value = std::string_view(upper).substr(upper.find(':') + 1);
            if (upper.starts_with("CONTENT-LENGTH:")) {
                length = ParseDecimal(Trim(value), std::numeric_limits<int64_t>::max());
                badLength = length < 0;
                // Content-Length sets mode 1 only when chunked has not been seen, and a later
                // chunked header sets 2, so chunked framing wins in either order.
                if (mode == 0) mode = 1;
            } else if (upper.starts_with("CONTENT-TYPE:")) {
                r_.ContentType = Trim(std::string_view(header).substr(header.find(':') + 1));
            } else if (upper.starts_with("TRANSFER-ENCODING:")) {
                // Searched anywhere in the value, so "gzip, chunked" also selects chunked framing.
                if (value.find("CHUNKED") != std::string_view::npos) mode = 2;
            } else if (upper.starts_with("CONNECTION:") || (opt_.ViaProxy && upper.starts_with("PROXY-CONNECTION:"))) {
                // This only turns closing on; a keep-alive value never undoes the default of
                // HTTP/1.0.
                if (value.find("CLOSE") != std::string_view::npos) r_.CloseConnection = true;
            }
            r_.Headers.push_back(std::move(header));
        }
        // A length that is not a number leaves the body's end unknown.
        return !(mode == 1 && badLength) || Fail("应答的 Content-Length 无效");
    }

    bool HasBody() const
    {
        // Answers to HEAD, 204 and 304 are taken as bodiless even when they announce a length, so
        // no body read is attempted for them.
        return !opt_.HeadOnly && r_.ResultCode != 204 && r_.ResultCode != 304;
    }

    bool ReadBody(int mode, int64_t length)
    {
        // An announced length over MaxBodySize fails before any body byte is read.
        if (mode == 1 && length > opt_.MaxBodySize) return TooLarge();
        if (mode == 1) return ReadBytes(length);
        if (mode == 2) return ReadChunks();
        r_.CloseConnection = true;  // the peer's close ends the body
        return ReadBytes(-1);
    }

    bool ReadChunks()
    {
        while (true) {
            std::string line;
            // Empty lines are skipped. The first one is the CR LF that ends the previous chunk's
            // data, which ReadBytes leaves unread because it takes exactly size bytes.
            do {
                if (!BodyLine(line)) return false;
            } while (line.empty());
            int64_t size = ParseChunkSize(line);
            if (size < 0) return Fail("应答的分块长度无效");
            // Written as size > limit - used so that a huge size cannot overflow; e.g. with limit
            // 100, 90 bytes used and size 20, the read fails here before any of the chunk is read.
            if (size > opt_.MaxBodySize - Used()) return TooLarge();
            // The zero-size last chunk passes the limit check and ends the data; its trailer
            // follows.
            if (size == 0) break;
            if (!ReadBytes(size)) return false;
        }
        // The trailer part ends with an empty line; reading it leaves the connection at the next response.
        std::string line;
        do {
            if (!BodyLine(line)) return false;
        } while (!line.empty());
        return true;
    }

    // Chunk framing counts against the body limit, so an endless stream of it ends too.
    bool BodyLine(std::string& line)
    {
        line = src_.RecvString(opt_.Timeout);
        framing_ += static_cast<int64_t>(line.size()) + 2;
        if (src_.LastError() != 0) return Fail(BodyFailure(src_.LastError()));
        if (Used() > opt_.MaxBodySize) return TooLarge();
        return true;
    }

    bool TooLarge()
    {
        r_.TooLarge = true;
        return Fail(kTooLargeText);
    }

    // Body bytes plus chunk framing bytes: the total that MaxBodySize bounds.
    int64_t Used() const { return static_cast<int64_t>(r_.Body.size()) + framing_; }

    bool ReadBytes(int64_t want)
    {
        // The limit handed over is MaxBodySize less framing_, so body and framing together stay
        // within MaxBodySize; e.g. limit 100 with 12 framing bytes leaves 88 for the body.
        if (KvHttp::ReadBytes(src_, want, opt_, opt_.MaxBodySize - framing_, r_.Body, &r_.TooLarge)) return true;
        // The TooLarge flag, set through the pointer, tells an over-limit read apart from a socket
        // or timeout failure.
        return r_.TooLarge ? Fail(kTooLargeText) : Fail(BodyFailure(src_.LastError()));
    }

    THttpSource& src_;
    const TReadOptions& opt_;
    TResponse r_;
    // Bytes of every status and header line read so far, checked against kMaxHeaderSize.
    std::size_t headBytes_ = 0;
    // Bytes of chunk size, separator and trailer lines, counted together with the body.
    int64_t framing_ = 0;
};

}  // namespace

TUrl ParseUrl(std::string_view url)
{
    TUrl u;
    std::string_view rest = url;
    // Without "://" the whole text is the rest, and Protocol keeps its default "http".
    std::size_t scheme = url.find("://");
    if (scheme != std::string_view::npos) {
        u.Protocol = std::string(url.substr(0, scheme));
        rest = url.substr(scheme + 3);
    }
    std::string protocol = Upper(u.Protocol);
    // Only HTTPS and FTP change the default port, compared in any case; every other scheme keeps
    // "80".
    if (protocol == "HTTPS") u.Port = "443";
    if (protocol == "FTP") u.Port = "21";

    std::size_t slash = rest.find('/');
    std::size_t at = rest.find('@');
    // An '@' ends the user info only when it comes before the first '/', so one in the path is
    // left alone; slash is searched again after the user info.
    if (at != std::string_view::npos && (slash == std::string_view::npos || at < slash)) {
        std::string_view userInfo = rest.substr(0, at);
        std::size_t colon = userInfo.find(':');
        u.User = std::string(userInfo.substr(0, colon));
        if (colon != std::string_view::npos) u.Password = std::string(userInfo.substr(colon + 1));
        rest = rest.substr(at + 1);
        slash = rest.find('/');
    }

    std::string_view authority = rest.substr(0, slash);
    std::string_view pathText = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    std::string_view portText;
    bool hasPort = false;
    // A bracketed host keeps its colons: "[::1]:8080" gives Host "::1" and Port "8080"; a missing
    // ']' takes the rest of the authority as the host.
    if (authority.starts_with('[')) {
        std::size_t close = authority.find(']');
        u.Host = std::string(authority.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
        if (close != std::string_view::npos && close + 1 < authority.size() && authority[close + 1] == ':') {
            hasPort = true;
            portText = authority.substr(close + 2);
        }
    } else {
        std::size_t colon = authority.find(':');
        u.Host = std::string(authority.substr(0, colon));
        if (colon != std::string_view::npos) {
            hasPort = true;
            portText = authority.substr(colon + 1);
        }
    }
    // An empty port after ':' keeps the scheme's default.
    if (hasPort && !portText.empty()) u.Port = std::string(portText);

    // The first '/' after the authority is dropped and then put back, so a URL without a path gets
    // "/" for both Target and Path.
    u.Target = "/" + std::string(pathText);
    std::size_t query = pathText.find('?');
    u.Path = "/" + std::string(pathText.substr(0, query));
    if (query != std::string_view::npos) u.Params = std::string(pathText.substr(query + 1));
    if (u.Host.empty()) u.Host = "localhost";
    return u;
}

std::vector<std::string> UnfoldHeader(const std::vector<std::string>& lines)
{
    std::vector<std::string> out;
    for (const std::string& line : lines) {
        // Besides the blank and tab of folded headers, a line starting with '"', ':' or '=' is
        // joined too; a continuation with no line before it is kept as its own line.
        bool continuation = !line.empty() && (IsBlank(line[0]) || line[0] == '"' || line[0] == ':' || line[0] == '=');
        if (!continuation || out.empty()) {
            out.push_back(line);
            continue;
        }
        std::string part = line;
        // Tabs become blanks and leading blanks are dropped, so " \tgzip" joins as " gzip"; an
        // all-blank line adds a single blank.
        std::replace(part.begin(), part.end(), '\t', ' ');
        part.erase(0, part.find_first_not_of(' '));
        out.back() += " " + part;
    }
    return out;
}

std::string TSocketSource::RecvString(int timeoutMs) { return socket_.RecvString(timeoutMs); }

std::string TSocketSource::RecvPacket(int timeoutMs, std::size_t maxLength)
{
    return socket_.RecvPacket(timeoutMs, maxLength);
}

int TSocketSource::LastError() const { return socket_.LastError(); }

TResponse ReadResponse(THttpSource& source, const TReadOptions& options)
{
    return TResponseReader(source, options).Read();
}

// Pieces are taken as they come and the read gives up when no data came for options.Timeout.
bool ReadBytes(THttpSource& source, int64_t want, const TReadOptions& options, int64_t limit, std::string& out,
               bool* overLimit)
{
    // The inactivity clock restarts with each piece, so a slow but steady body does not time out
    // here; only a gap of Timeout ms ends the read.
    Clock::time_point lastData = Clock::now();
    while (want != 0) {
        // Asks for at most 64 KiB, and never more than what remains of want, so a sized read takes
        // no bytes of whatever follows.
        std::size_t most = want < 0 ? 65536 : static_cast<std::size_t>(std::min<int64_t>(want, 65536));
        std::string piece = source.RecvPacket(std::max(options.PieceWait, 0), most);
        if (!piece.empty()) {
            // Checked as a subtraction to avoid overflow; the over-limit piece is dropped, and out
            // keeps only what fit before it.
            if (static_cast<int64_t>(piece.size()) > limit - static_cast<int64_t>(out.size())) {
                if (overLimit) *overLimit = true;
                return false;
            }
            out += piece;
            if (want > 0) want -= static_cast<int64_t>(piece.size());
            lastData = Clock::now();
        } else {
            int error = source.LastError();
            // The close means success only for a read to the close; a sized read cut short fails.
            if (error == ECONNRESET) return want < 0;  // the close ends a body read to the close
            // Other errors end the read. A timeout is only a short piece wait, and the read goes
            // on until Timeout ms have passed since the last data.
            if (error != 0 && error != ETIMEDOUT) return false;
            if (Clock::now() - lastData >= std::chrono::milliseconds(options.Timeout)) return false;
        }
        // Pump runs after every piece and every empty wait, so the caller's events keep flowing
        // during a long body.
        if (options.Pump) options.Pump();
        std::this_thread::yield();
    }
    return true;
}

}  // namespace KvHttp

// ---- the request object

namespace {

using KvHttp::StartsWithNoCase;
using KvHttp::Upper;

const char kOpenFirst[] = "在Open之后才可执行操作";
const char kStillReading[] = "上一个请求的应答还在读取中，不能开始新的请求";
const char kTooSlow[] = "读取应答超时，已放弃读取";

// Brackets a host containing ':' (IPv6) wherever host and port are joined; e.g. "::1" and "443"
// give "[::1]:443".
std::string HostText(const std::string& host)
{
    return host.find(':') != std::string::npos ? "[" + host + "]" : host;
}

std::string HeaderName(const std::string& line) { return line.substr(0, line.find(':')); }

// Case-insensitive equality of ASCII letters; the sizes must match first.
bool SameNoCase(std::string_view a, std::string_view b) { return a.size() == b.size() && StartsWithNoCase(a, b); }

// Monotonic milliseconds, so changes to the system clock do not move the read timeout.
int64_t NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

using KvHttp::TSocketSource;

}  // namespace

TKvHttpRequest::TKvHttpRequest() : socket_(std::make_unique<kv::TTCPBlockSocket>())
{
    socket_->SetSizeRecvBuffer(65536);
    socket_->SetSizeSendBuffer(65536);
    // Lines read from the socket are bounded by the same size as the whole head.
    socket_->SetMaxLineLength(KvHttp::kMaxHeaderSize);
}

TKvHttpRequest::~TKvHttpRequest() = default;

void TKvHttpRequest::CheckNotReading() const
{
    // reading_ is set while ReadAnswer pumps events; a call made from such an event would start a
    // request on a socket that is still being read.
    if (reading_) throw Exception(kStillReading);
}

// Clears the request headers and body but keeps the cookies, the connection and the last
// response's data until Send.
void TKvHttpRequest::Open(const std::string& method, const std::string& url, bool async)
{
    CheckNotReading();
    requestHeaders_.clear();
    document_.clear();
    method_ = method;
    url_ = url;
    async_ = async;
    readyState_ = 1;
}

void TKvHttpRequest::SetRequestHeader(const std::string& name, const std::string& value)
{
    // Allowed only between Open and Send (state 1); a name already present, in any case, is
    // replaced in place and keeps its position.
    if (readyState_ != 1) throw Exception(kOpenFirst);
    std::string line = name + ": " + value;
    for (std::string& existing : requestHeaders_) {
        if (SameNoCase(HeaderName(existing), name)) {
            existing = line;
            return;
        }
    }
    requestHeaders_.push_back(line);
}

std::string TKvHttpRequest::GetHeader(const std::string& name) const
{
    // Returns the trimmed value of the first matching line; lines without a colon are skipped, and
    // a missing header gives "".
    for (const std::string& line : responseHeaders_) {
        std::size_t colon = line.find(':');
        if (colon != std::string::npos && SameNoCase(std::string_view(line).substr(0, colon), name))
            return KvHttp::Trim(std::string_view(line).substr(colon + 1));
    }
    return {};
}

void TKvHttpRequest::Send()
{
    CheckNotReading();
    // Outside state 1 (not opened, or already sent) Send does nothing.
    if (readyState_ != 1) return;
    readyState_ = 2;
    responseHeaders_.clear();
    resultCode_ = 0;
    resultString_.clear();
    resultTooLarge_ = false;
    // The timeout clock of ReadResponse starts at its first poll after this send.
    clockStarted_ = true;

    KvHttp::TUrl url = KvHttp::ParseUrl(url_);
    // Credentials in the URL win over UserName and Password.
    std::string user = url.User, password = url.Password;
    if (user.empty()) {
        user = userName_;
        password = password_;
    }
    const bool tls = Upper(url.Protocol) == "HTTPS";
    const bool proxy = !proxyHost_.empty();
    // Through a proxy, plain HTTP is sent in absolute form with Proxy-Authorization, while HTTPS
    // goes through a CONNECT tunnel with ordinary targets.
    viaProxy_ = proxy && !tls;
    TConnectionKey key;
    key.tls = tls;
    key.host = proxy ? proxyHost_ : url.Host;
    key.port = proxy ? proxyPort_ : url.Port;
    // The origin in the key stops a tunnel to one server from being reused for another server
    // through the same proxy.
    if (proxy && tls) key.origin = HostText(url.Host) + ":" + url.Port;

    // Built before the body is moved out below, since it reads document_ for Content-Length and
    // viaProxy_ for the target form.
    std::string head = BuildHead(url, user, password);
    // Connecting (with a tunnel and TLS) and writing the request are one exchange with its deadline.
    socket_->SetDeadline(timeout_);
    // The guard clears the deadline on every return path.
    const auto endExchange = qScopeGuard([this] { socket_->ClearDeadline(); });
    // On failure resultString_ holds the reason, resultCode_ is 0 and readyState_ stays 2.
    if (!EnsureConnection(key, url)) return;
    readyState_ = 3;
    // Moving the body out leaves document_ free for the response body.
    std::string body = std::move(document_);
    document_.clear();
    // Up to 64 KiB goes in one write together with the head; a larger body is a second write, made
    // only if the head went out.
    if (body.size() <= 65536) {
        socket_->SendString(head + body);
    } else {
        socket_->SendString(head);
        if (socket_->LastError() == 0) socket_->SendString(body);
    }
    // An asynchronous request returns in state 3 and is read through ReadResponse polls.
    if (async_) return;
    // A failed write closes the connection and ends in state 4 with no response read.
    if (socket_->LastError() != 0) {
        CloseConnection();
        readyState_ = 4;
        return;
    }
    ReadAnswer();
}

// Puts the request line and the generated headers before the caller's, and returns the whole head as sent.
std::string TKvHttpRequest::BuildHead(const KvHttp::TUrl& url, const std::string& user, const std::string& password)
{
    std::string target = url.Target;
    if (viaProxy_) target = url.Protocol + "://" + HostText(url.Host) + ":" + url.Port + target;
    if (target == "/*") target = "*";
    std::string requestLine = Upper(method_) + " " + target;

    if (protocol_ == Http_09) {
        // HTTP/0.9 sends the request line alone, and the caller's headers are dropped.
        requestHeaders_.assign(1, requestLine);
    } else {
        requestLine += protocol_ == Http_10 ? " HTTP/1.0" : " HTTP/1.1";
        // Port 80 is left out of Host; any other port, 443 included, is written.
        std::string host = HostText(url.Host) + (url.Port != "80" ? ":" + url.Port : "");
        std::vector<std::string> front{requestLine, "Host: " + host};
        if (viaProxy_ && !proxyUser_.empty())
            front.push_back("Proxy-Authorization: Basic " + kv::EncodeBase64(proxyUser_ + ":" + proxyPass_));
        if (!user.empty()) front.push_back("Authorization: Basic " + kv::EncodeBase64(user + ":" + password));
        // The generated lines go in front of the caller's headers, which keep their order.
        requestHeaders_.insert(requestHeaders_.begin(), front.begin(), front.end());
    }
    // requestHeaders_ is never empty here; one empty line is appended unless the list already ends
    // with one, and afterwards the list holds the head as sent.
    if (requestHeaders_.back() != "") requestHeaders_.push_back("");

    if (!document_.empty()) {
        std::string length = "Content-Length: " + std::to_string(document_.size());
        auto isLength = [](const std::string& line) { return SameNoCase(HeaderName(line), "Content-Length"); };
        // The search starts past the request line; the body's length replaces the caller's
        // Content-Length or goes just before the closing empty line.
        auto existing = std::find_if(requestHeaders_.begin() + 1, requestHeaders_.end(), isLength);
        if (existing != requestHeaders_.end())
            *existing = length;
        else
            requestHeaders_.insert(requestHeaders_.end() - 1, length);
    }
    std::string head;
    for (const std::string& line : requestHeaders_) head += line + "\r\n";
    return head;
}

// Reuses the open connection only for the same scheme, server or proxy, and tunnelled origin, and only when
// nothing is waiting on it (a peer that closed shows as readable).
bool TKvHttpRequest::EnsureConnection(const TConnectionKey& key, const KvHttp::TUrl& url)
{
    if (connected_ && kept_ == key && socket_->IsOpen() && !socket_->CanRead(0)) return true;
    CloseConnection();
    // Any local address and port 0 let the system choose the local end.
    socket_->Bind("0.0.0.0", "0");
    socket_->SetConnectionTimeout(timeout_);
    socket_->SetSendTimeout(timeout_);
    socket_->Connect(key.host, key.port);
    bool ok = socket_->LastError() == 0;
    if (!ok) resultString_ = "无法连接到 " + HostText(key.host) + ":" + key.port + "：" + socket_->LastErrorDesc();
    // The tunnel comes before TLS, so the handshake runs with the origin through the proxy.
    if (ok && !key.origin.empty()) ok = OpenTunnel(url);
    if (ok && key.tls) {
        // The TLS server name is the origin's host, never the proxy's.
        socket_->SSLDoConnect(url.Host, timeout_);
        ok = socket_->LastError() == 0;
        if (!ok) resultString_ = "无法建立安全连接：" + socket_->LastErrorDesc();
    }
    if (!ok) {
        CloseConnection();
        return false;
    }
    // The key is kept only after every step has succeeded, so a half-made connection is not
    // reused.
    kept_ = key;
    connected_ = true;
    return true;
}

bool TKvHttpRequest::OpenTunnel(const KvHttp::TUrl& url)
{
    std::string origin = HostText(url.Host) + ":" + url.Port;
    // Host carries the origin as well.
    std::string request = "CONNECT " + origin + " HTTP/1.1\r\nHost: " + origin + "\r\n";
    if (!proxyUser_.empty())
        request += "Proxy-Authorization: Basic " + kv::EncodeBase64(proxyUser_ + ":" + proxyPass_) + "\r\n";
    socket_->SendString(request + "\r\n");
    if (socket_->LastError() != 0) {
        resultString_ = "无法连接到代理服务器：" + socket_->LastErrorDesc();
        return false;
    }
    KvHttp::TReadOptions options;
    // A 2xx answer to CONNECT has no body and the tunnel starts right after its empty line, so
    // only the head is read.
    options.HeadOnly = true;
    options.Timeout = timeout_;
    TSocketSource source(*socket_);
    KvHttp::TResponse answer = KvHttp::ReadResponse(source, options);
    const bool open = answer.Complete && answer.ResultCode >= 200 && answer.ResultCode < 300;
    if (open && socket_->WaitingData() == 0) return true;
    // Bytes behind the answer would pass for the server's own once TLS runs.
    if (!answer.Complete)
        resultString_ = "代理服务器没有答复隧道请求：" + answer.Failure;
    else if (!open)
        resultString_ = "代理服务器拒绝建立隧道：" + std::to_string(answer.ResultCode) +
                        (answer.ResultString.empty() ? std::string() : " " + answer.ResultString);
    else
        resultString_ = "代理服务器在隧道答复之后多发了数据";
    return false;
}

void TKvHttpRequest::CloseConnection()
{
    // Clearing kept_ as well makes the next EnsureConnection connect afresh.
    socket_->CloseSocket();
    connected_ = false;
    kept_ = {};
}

// Polled for asynchronous requests: in state 3 it waits up to waitMs for data, otherwise it only
// sleeps, and once data is readable it reads the whole answer at once. E.g. with Timeout 50000 and
// the first poll at t, a poll at t + 50001 ms without data reports timedOut.
bool TKvHttpRequest::ReadResponse(int waitMs, bool& timedOut)
{
    CheckNotReading();
    if (clockStarted_) {
        clockStarted_ = false;
        startTick_ = NowMs();
    }
    timedOut = false;
    // readWait_ becomes the piece wait of the read, at least 1 ms.
    readWait_ = waitMs;
    bool arrived = false;
    if (readyState_ == 3)
        arrived = socket_->CanRead(std::max(waitMs, 0));
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(std::max(waitMs, 0)));
    if (!arrived) {
        timedOut = NowMs() - startTick_ > timeout_;
        return false;
    }
    ReadAnswer();
    return true;
}

void TKvHttpRequest::ReadAnswer()
{
    // The flag is cleared on every way out of the read, exceptions included.
    struct TReadingFlag {
        bool& flag;
        explicit TReadingFlag(bool& f) : flag(f) { flag = true; }
        ~TReadingFlag() { flag = false; }
    } reading(reading_);

    KvHttp::TReadOptions options;
    options.HeadOnly = Upper(method_) == "HEAD";
    // Only HTTP/1.1 keeps the connection after the response.
    options.KeepAlive = protocol_ == Http_11;
    options.ViaProxy = viaProxy_;
    options.Timeout = timeout_;
    options.PieceWait = std::max(readWait_, 1);
    options.Pump = kv::ProcessMessages;  // waits for body data keep the user interface running
    options.MaxBodySize = maxBodySize_;
    TSocketSource source(*socket_);
    socket_->SetDeadline(timeout_);
    KvHttp::TResponse answer = KvHttp::ReadResponse(source, options);
    // Taken before the deadline is cleared, while the socket's error still comes from the read.
    const bool tooSlow = !answer.Complete && socket_->LastError() == kv::TTCPBlockSocket::ErrDeadline;
    socket_->ClearDeadline();

    // Appended to the list that Send cleared, so only this response's lines are in it.
    responseHeaders_.insert(responseHeaders_.end(), answer.Headers.begin(), answer.Headers.end());
    resultCode_ = answer.ResultCode;
    resultString_ = answer.ResultString;
    resultTooLarge_ = answer.TooLarge;
    // A response that did not come whole is no answer, whatever its status line said.
    if (!answer.Complete) {
        resultCode_ = 0;
        // The deadline message wins over the reader's reason unless the body was too large.
        resultString_ = tooSlow && !answer.TooLarge ? kTooSlow : answer.Failure;
    }
    contentType_ = answer.ContentType;
    document_ = std::move(answer.Body);
    if (answer.CloseConnection) CloseConnection();
    // Cookies from this response update the list kept across requests.
    ParseCookies();
    readyState_ = 4;
}

void TKvHttpRequest::ParseCookies()
{
    for (const std::string& line : responseHeaders_) {
        if (!StartsWithNoCase(line, "set-cookie:")) continue;
        // Only the name=value before the first ';' is taken and attributes are dropped:
        // "Set-Cookie: a=1; Path=/" sets a to "1", and "a=" removes a.
        std::string_view text = std::string_view(line).substr(line.find(':') + 1);
        text = text.substr(0, text.find(';'));
        std::string pair = KvHttp::Trim(text);
        std::size_t eq = pair.find('=');
        std::string name = KvHttp::Trim(std::string_view(pair).substr(0, eq));
        std::string value = eq == std::string::npos ? "" : KvHttp::Trim(std::string_view(pair).substr(eq + 1));
        if (!name.empty()) SetCookie(name, value);
    }
}

// A name=value list: the name keeps its place, an empty value removes it.
void TKvHttpRequest::SetCookie(const std::string& name, const std::string& value)
{
    // Names match in any case, and the first one found is the one changed.
    auto at = std::find_if(cookies_.begin(), cookies_.end(), [&](const auto& c) { return SameNoCase(c.first, name); });
    if (value.empty()) {
        if (at != cookies_.end()) cookies_.erase(at);
    } else if (at != cookies_.end()) {
        at->second = value;
    } else {
        cookies_.emplace_back(name, value);
    }
}

std::string TKvHttpRequest::Cookie(const std::string& name) const
{
    for (const auto& [n, v] : cookies_)
        if (SameNoCase(n, name)) return v;
    return {};
}
