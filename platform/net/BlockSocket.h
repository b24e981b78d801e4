// Stands in for the socket library's blocking TCP client socket (TTCPBlockSocket), with TLS through OpenSSL.
//
// Calls block the calling thread and report failure through LastError/LastErrorDesc (0 and "" after success),
// never by exceptions; each call clears the previous error. One thread does the I/O of a socket at a time;
// CloseSocket alone may be called from any other thread: it wakes a call that is blocked in connect, read or
// write, and the socket is then closed by that call as it returns.
//
// Use:
//   TTCPBlockSocket s;
//   s.Bind("0.0.0.0", "0");            // optional: the local interface (wildcard: any, IPv4 or IPv6)
//   s.Connect(host, port);             // s.LastError() != 0 on failure
//   s.SSLDoConnect();                  // optional TLS: implicit right after Connect, or later (STARTTLS)
//   s.SendString("EHLO me\r\n");       // one write: one monitor call, one HR_WriteCount status
//   std::string line = s.RecvString(60000);        // without its end: CR, LF or CR LF
//   s.RecvLines(60000, [&](std::string_view l) { return l != "."; });  // line after line, without copies
//   std::string body = s.RecvBufferStr(n, 60000);  // exactly n bytes (fewer with an error)
//   if (s.CanRead(1)) ...              // buffered data, data within 1 ms, or a peer that closed
//
// Timeouts are the longest time without progress: a read that keeps receiving keeps going. A deadline
// (SetDeadline) bounds a whole exchange on top of that, so a peer that trickles is cut off too. A peer that closes
// or resets the connection gives LastError ErrConnReset and closes the socket (HR_SocketClose), but bytes
// already received stay readable.
#pragma once

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

struct addrinfo;
typedef struct ssl_st SSL;
typedef struct ssl_ctx_st SSL_CTX;

namespace kv {

// Reasons of the status callback; the value text is given with each.
enum THookSocketReason {
    HR_ResolvingBegin,  // host:port
    HR_ResolvingEnd,    // the address found
    HR_SocketCreate,    // "IPv4" or "IPv6"
    HR_SocketClose,     // ""
    HR_Bind,            // ip:port
    HR_Connect,         // host:port
    HR_ReadCount,       // the number of bytes just received, in decimal
    HR_WriteCount,      // the number of bytes of the write, in decimal
    HR_Error,           // LastErrorDesc
};

class TTCPBlockSocket {
public:
    // LastError values: errno codes of the system, and these of the socket layer.
    static constexpr int ErrTimeout = ETIMEDOUT;
    static constexpr int ErrConnReset = ECONNRESET;    // the peer closed or reset the connection
    static constexpr int ErrNotConnected = ENOTCONN;
    static constexpr int ErrAborted = ECONNABORTED;    // closed by CloseSocket from another thread
    static constexpr int ErrLineTooLong = ENOBUFS;
    static constexpr int ErrDeadline = ETIME;          // the exchange passed the deadline set by SetDeadline
    static constexpr int ErrHostNotFound = 11001;
    static constexpr int ErrBindAddress = EADDRNOTAVAIL; // the address to bind to does not resolve
    static constexpr int ErrTls = 12001;               // TLS handshake or record failure
    static constexpr int ErrTlsVerify = 12002;         // the certificate or host name did not verify

    using StatusEvent = std::function<void(TTCPBlockSocket& sender, THookSocketReason reason, const std::string& value)>;
    // Every write and every received piece, before a write and after a read; plain text also under TLS.
    using MonitorEvent = std::function<void(TTCPBlockSocket& sender, bool writing, std::string_view data)>;

    TTCPBlockSocket();
    ~TTCPBlockSocket();
    TTCPBlockSocket(const TTCPBlockSocket&) = delete;
    TTCPBlockSocket& operator=(const TTCPBlockSocket&) = delete;

    // Settings, used by the next Connect.
    void Bind(const std::string& ip, const std::string& port);
    void SetConnectionTimeout(int ms) { connectionTimeout_ = ms; }  // 0: no limit of ours
    int ConnectionTimeout() const { return connectionTimeout_; }
    void SetSendTimeout(int ms) { sendTimeout_ = ms; }              // a peer that takes nothing; default 60000
    void SetMaxLineLength(std::size_t bytes) { maxLineLength_ = bytes; }  // default 16 MiB
    void SetSizeRecvBuffer(int bytes) { recvBufferSize_ = bytes; }
    void SetSizeSendBuffer(int bytes) { sendBufferSize_ = bytes; }

    // Bytes per second a transfer must keep up to stay within its deadline.
    static constexpr std::int64_t DeadlineBytesPerSecond = 1024;
    // Bounds what follows as one exchange: from now on, once timeoutMs have passed plus one second for every
    // DeadlineBytesPerSecond bytes received or sent since, connects, TLS starts, reads and writes fail with
    // ErrDeadline (bytes already buffered still read). A transfer of any length that keeps that rate goes on; a
    // peer that trickles is cut off. Sent bytes count when the system takes them, so a peer that stops reading
    // meets the send timeout first. The I/O thread's own setting, like the timeouts; it holds until
    // ClearDeadline or the next SetDeadline.
    void SetDeadline(int timeoutMs);
    void ClearDeadline() { deadlineSet_ = false; }

    // TLS settings. Certificates are verified by default against the system's trusted roots, or against the
    // certificates of a PEM file when one is given.
    void SetSSLCAFile(const std::string& pemFile) { caFile_ = pemFile; }
    void SetSSLVerify(bool verify) { verifyPeer_ = verify; }

    void Connect(const std::string& host, const std::string& port);
    // Starts TLS on the open connection. The certificate must name verifyHost, by default the host given to
    // Connect (pass the origin host when the connection goes through a proxy tunnel). Plain bytes still unread
    // when TLS starts are refused (ErrTls): they would pass for protected ones. A failed start closes the socket.
    void SSLDoConnect(const std::string& verifyHost = "", int timeoutMs = 60000);
    bool SSLActive() const { return ssl_ != nullptr; }
    bool IsOpen() const { return fd_.load() >= 0; }  // safe from any thread

    // Safe from any thread. Drops buffered bytes; HR_SocketClose when the socket was open.
    void CloseSocket();

    void SendString(std::string_view data);
    std::string RecvString(int timeoutMs);
    // Reads lines as RecvString does and hands each to line(), which answers whether to go on; once the lines of
    // what has arrived are handed over, piece() is called before the next wait. True when line() answered false,
    // false when a read failed. line() must not use the socket; the text it gets lives until it returns.
    bool RecvLines(int timeoutMs, const std::function<bool(std::string_view line)>& line,
                   const std::function<void()>& piece = {});
    std::string RecvBufferStr(std::size_t length, int timeoutMs);
    // What is buffered, or else what arrives first within timeoutMs; at most maxLength bytes.
    std::string RecvPacket(int timeoutMs, std::size_t maxLength = 65536);
    bool CanRead(int timeoutMs);
    // Whether a kept connection is still fit for a new request: open, nothing unread, and nothing arrived from the
    // peer meanwhile (no data, no close). Reads nothing and raises no status.
    bool IdleOpen();
    std::size_t WaitingData() const { return buffer_.size() - readPos_; }  // bytes received and not yet read

    int LastError() const { return lastError_; }
    const std::string& LastErrorDesc() const { return lastErrorDesc_; }
    void ResetLastError();

    // Safe to change from any thread; the callback runs on the thread doing the I/O.
    void SetOnStatus(StatusEvent handler);
    void SetOnMonitor(MonitorEvent handler);

private:
    class IoScope;
    enum class Wait { Ready, Timeout, Woken, Failed, Deadline };

    void SetError(int code, const std::string& desc);
    static std::string ErrorText(int code, const std::string& english);
    void SetSystemError(int code);
    void SetTlsError(const std::string& what);
    void SetDeadlineError();
    // Milliseconds left before the deadline, <= 0 once it passed; only with a deadline set.
    std::int64_t DeadlineLeft() const;
    bool DeadlinePassed() const { return deadlineSet_ && DeadlineLeft() <= 0; }
    void CountTransferred(long bytes) { deadlineBytes_ += bytes; }
    void Status(THookSocketReason reason, const std::string& value);
    void Monitor(bool writing, std::string_view data);
    bool CloseLocked(bool dropBuffer);  // lock_ held; true when the socket was open
    void PeerClosed();                  // the connection ended: close, keep what was received
    void CloseAfterFailure();           // a failed TLS start leaves nothing usable
    Wait WaitFd(short events, int timeoutMs);
    bool ConnectTo(const addrinfo& ai, const addrinfo* local, const std::string& hostPort);
    bool DoTlsHandshake(int timeoutMs);
    // Appends what arrives within timeoutMs to the buffer: >0 bytes read, 0 timeout, <0 error set.
    long FillBuffer(int timeoutMs, bool timeoutIsError);
    long ReadSome(char* to, std::size_t capacity, int timeoutMs, bool timeoutIsError);
    bool WriteAll(std::string_view data);
    void ConsumePendingLf();
    std::string TakeBuffered(std::size_t count);

    std::atomic<int> fd_{-1};
    int wakeFd_ = -1;  // written by CloseSocket to wake a blocked call
    SSL* ssl_ = nullptr;
    SSL_CTX* sslCtx_ = nullptr;
    bool tlsBroken_ = false;  // no close_notify after a failed TLS record or handshake
    std::string connectedHost_;
    std::string bindIp_ = "0.0.0.0";
    std::string bindPort_ = "0";
    int connectionTimeout_ = 0;
    int sendTimeout_ = 60000;
    std::size_t maxLineLength_ = 16u << 20;
    int recvBufferSize_ = 0;
    bool deadlineSet_ = false;
    std::chrono::steady_clock::time_point deadlineStart_;
    std::int64_t deadlineMs_ = 0;
    std::int64_t deadlineBytes_ = 0;  // received and sent since SetDeadline
    int sendBufferSize_ = 0;
    std::string caFile_;
    bool verifyPeer_ = true;

    std::string readChunk_;
    std::string buffer_;
    std::size_t readPos_ = 0;
    bool dropLf_ = false;  // the last line ended in CR: a LF right after it belongs to that end

    int lastError_ = 0;
    std::string lastErrorDesc_;

    std::mutex lock_;                    // guards the fields below and the close from another thread
    int ioDepth_ = 0;
    std::thread::id ioThread_;
    bool closeRequested_ = false;
    std::atomic<bool> wakeRequested_{false};
    StatusEvent onStatus_;
    MonitorEvent onMonitor_;
};

}  // namespace kv
