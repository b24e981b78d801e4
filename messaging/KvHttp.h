// HTTP/1.x request object in the manner of an XMLHTTP object, on one blocking TCP connection kept between requests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kv {
class TTCPBlockSocket;
}

enum THttpProtocoStyle { Http_09, Http_10, Http_11 };

namespace KvHttp {

// Longest body kept in memory, and the longest status and header part of a response.
constexpr int64_t kMaxBodySize = int64_t{64} << 20;
constexpr std::size_t kMaxHeaderSize = std::size_t{1} << 20;

struct TUrl {
    std::string Protocol = "http";
    std::string User;
    std::string Password;
    std::string Host;
    std::string Port = "80";
    std::string Path;
    std::string Params;
    std::string Target;  // path and parameters as the request line carries them
};

TUrl ParseUrl(std::string_view url);

// Joins continuation lines (beginning with a blank, a tab, '"', ':' or '=') to the line before with one blank.
std::vector<std::string> UnfoldHeader(const std::vector<std::string>& lines);

// What the response reader needs of a connection: the socket, or bytes in memory.
class THttpSource {
public:
    virtual ~THttpSource() = default;
    // A line without its end (CR, LF or CR LF); empty with LastError set when none came within timeoutMs.
    virtual std::string RecvString(int timeoutMs) = 0;
    // What is buffered, or else what arrives first within timeoutMs; at most maxLength bytes.
    virtual std::string RecvPacket(int timeoutMs, std::size_t maxLength) = 0;
    // 0 after success; ETIMEDOUT when nothing came; ECONNRESET when the peer closed; else another errno value.
    virtual int LastError() const = 0;
};

// The socket as such a source.
class TSocketSource : public THttpSource {
public:
    explicit TSocketSource(kv::TTCPBlockSocket& socket) : socket_(socket) {}
    std::string RecvString(int timeoutMs) override;
    std::string RecvPacket(int timeoutMs, std::size_t maxLength) override;
    int LastError() const override;

private:
    kv::TTCPBlockSocket& socket_;
};

struct TResponse {
    int ResultCode = 0;
    std::string ResultString;
    std::vector<std::string> Headers;  // status lines and unfolded header lines
    std::string Body;
    std::string ContentType;
    bool CloseConnection = false;  // asked for by the version or the peer, or the read went wrong
    bool Complete = false;         // status, headers and the whole body arrived
    bool TooLarge = false;         // the body, announced or read, passed TReadOptions::MaxBodySize
    std::string Failure;           // why the response is not complete, for the user; empty when it is
};

struct TReadOptions {
    bool HeadOnly = false;       // no body follows (an answer to HEAD or to CONNECT)
    bool KeepAlive = true;       // false: the connection closes after the response (HTTP/1.0 and 0.9)
    bool ViaProxy = false;       // "Proxy-Connection" also decides whether the connection closes
    int Timeout = 50000;         // ms for each line, and without any body data
    int PieceWait = 1;           // ms of each body read between pumps
    std::function<void()> Pump;  // runs between body pieces
    int64_t MaxBodySize = kMaxBodySize;  // a longer body ends the read (TResponse::TooLarge)
};

// Reads one response: the status line (HTTP/0.9 answers have none), the header lines and the body.
TResponse ReadResponse(THttpSource& source, const TReadOptions& options);

// Appends `want` bytes to out (want < 0: everything up to the peer's close), taking pieces as they come and running
// options.Pump between them. False at a socket error, after options.Timeout ms without data, or when out would
// pass `limit` bytes (then *overLimit is set, when given).
bool ReadBytes(THttpSource& source, int64_t want, const TReadOptions& options, int64_t limit, std::string& out,
               bool* overLimit = nullptr);

}  // namespace KvHttp

// The caller opens a request, sets headers, writes a body into Document, sends, and reads the answer at once
// (synchronous) or polls ReadResponse while the event loop runs (asynchronous).
class TKvHttpRequest {
public:
    TKvHttpRequest();
    ~TKvHttpRequest();
    TKvHttpRequest(const TKvHttpRequest&) = delete;
    TKvHttpRequest& operator=(const TKvHttpRequest&) = delete;

    const std::string& About() const { return about_; }
    void SetAbout(const std::string& v) { about_ = v; }
    const std::string& ProxyHost() const { return proxyHost_; }
    void SetProxyHost(const std::string& v) { proxyHost_ = v; }
    const std::string& ProxyPort() const { return proxyPort_; }
    void SetProxyPort(const std::string& v) { proxyPort_ = v; }
    const std::string& ProxyUser() const { return proxyUser_; }
    void SetProxyUser(const std::string& v) { proxyUser_ = v; }
    const std::string& ProxyPass() const { return proxyPass_; }
    void SetProxyPass(const std::string& v) { proxyPass_ = v; }
    THttpProtocoStyle Protocol() const { return protocol_; }
    void SetProtocol(THttpProtocoStyle v) { protocol_ = v; }
    const std::string& UserName() const { return userName_; }
    void SetUserName(const std::string& v) { userName_ = v; }
    const std::string& Password() const { return password_; }
    void SetPassword(const std::string& v) { password_ = v; }
    int Timeout() const { return timeout_; }
    void SetTimeout(int ms) { timeout_ = ms; }
    // The longest response body taken; a longer one is an error (ResultCode 0). KvHttp::kMaxBodySize by default.
    int64_t MaxBodySize() const { return maxBodySize_; }
    void SetMaxBodySize(int64_t bytes) { maxBodySize_ = bytes; }
    // The status of the last response: 0 without a status line, and 0 with the reason in ResultString when the
    // response did not come whole (cut off in its headers or body, a header part or line past kMaxHeaderSize),
    // passed MaxBodySize or its deadline (Timeout, plus one second per KiB received), or when no connection (or
    // proxy tunnel) could be made for the request.
    int ResultCode() const { return resultCode_; }
    const std::string& ResultString() const { return resultString_; }
    // The last response passed MaxBodySize: asking again would only bring it again.
    bool ResultTooLarge() const { return resultTooLarge_; }

    void Open(const std::string& method, const std::string& url, bool async);
    void SetRequestHeader(const std::string& name, const std::string& value);
    void Send();
    // True once the response is read; timedOut when nothing came and Timeout has passed since Send.
    bool ReadResponse(int waitMs, bool& timedOut);
    std::string GetHeader(const std::string& name) const;
    void ParseCookies();

    // The request body between Open and Send; the response body after the read.
    std::string& Document() { return document_; }
    std::vector<std::string>& RequestHeaders() { return requestHeaders_; }
    const std::vector<std::string>& ResponseHeaders() const { return responseHeaders_; }
    const std::vector<std::pair<std::string, std::string>>& Cookies() const { return cookies_; }
    std::string Cookie(const std::string& name) const;
    const std::string& ResponseContentType() const { return contentType_; }
    int ReadyState() const { return readyState_; }
    bool Async() const { return async_; }
    // The connection, for its TLS settings (trusted certificates) and its monitor.
    kv::TTCPBlockSocket& Sock() { return *socket_; }

private:
    struct TConnectionKey {
        bool tls = false;
        std::string host, port;  // where the TCP connection goes: the server or the proxy
        std::string origin;      // host:port of a CONNECT tunnel, empty without one
        bool operator==(const TConnectionKey&) const = default;
    };

    void CheckNotReading() const;
    std::string BuildHead(const KvHttp::TUrl& url, const std::string& user, const std::string& password);
    bool EnsureConnection(const TConnectionKey& key, const KvHttp::TUrl& url);
    bool OpenTunnel(const KvHttp::TUrl& url);
    void CloseConnection();
    void ReadAnswer();
    void SetCookie(const std::string& name, const std::string& value);

    std::unique_ptr<kv::TTCPBlockSocket> socket_;
    std::string about_;
    std::string proxyHost_, proxyPort_, proxyUser_, proxyPass_;
    THttpProtocoStyle protocol_ = Http_11;
    std::string userName_, password_;
    int resultCode_ = 0;
    std::string resultString_;
    bool resultTooLarge_ = false;
    int timeout_ = 50000;
    int64_t maxBodySize_ = KvHttp::kMaxBodySize;

    std::vector<std::string> requestHeaders_;
    std::vector<std::string> responseHeaders_;
    std::string document_;
    std::vector<std::pair<std::string, std::string>> cookies_;
    std::string method_, url_;
    bool async_ = false;
    int readyState_ = 0;
    bool connected_ = false;
    TConnectionKey kept_;
    std::string contentType_;
    bool viaProxy_ = false;
    bool clockStarted_ = false;
    int64_t startTick_ = 0;
    int readWait_ = 0;
    bool reading_ = false;  // a read is pumping events: a new request must wait
};
