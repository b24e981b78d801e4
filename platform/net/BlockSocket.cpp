#include "BlockSocket.h"
#include "SysUtils.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kv {

namespace {

std::string ErrnoText(int code)
{
    char buf[256];
    return strerror_r(code, buf, sizeof buf);
}

bool IsIpAddress(const std::string& host)
{
    unsigned char addr[sizeof(in6_addr)];
    return inet_pton(AF_INET, host.c_str(), addr) == 1 || inet_pton(AF_INET6, host.c_str(), addr) == 1;
}

bool IsWildcard(const std::string& ip, const std::string& port)
{
    return (ip.empty() || ip == "0.0.0.0" || ip == "::") && (port.empty() || port == "0");
}

std::string TlsErrorQueueText()
{
    std::string text;
    while (unsigned long e = ERR_get_error()) {
        char buf[256];
        ERR_error_string_n(e, buf, sizeof buf);
        if (!text.empty()) text += "; ";
        text += buf;
    }
    return text;
}

}  // namespace

// Marks the socket busy with one call on this thread; a close asked for meanwhile by another thread is carried
// out when the outermost call returns.
class TTCPBlockSocket::IoScope {
public:
    explicit IoScope(TTCPBlockSocket& s) : s_(s)
    {
        std::lock_guard<std::mutex> lock(s_.lock_);
        if (s_.ioDepth_++ == 0) s_.ioThread_ = std::this_thread::get_id();
    }
    ~IoScope()
    {
        bool wasOpen = false;
        {
            std::lock_guard<std::mutex> lock(s_.lock_);
            if (--s_.ioDepth_ != 0 || !s_.closeRequested_) return;
            wasOpen = s_.CloseLocked(true);
        }
        if (wasOpen) s_.Status(HR_SocketClose, "");
    }

private:
    TTCPBlockSocket& s_;
};

TTCPBlockSocket::TTCPBlockSocket()
{
    static std::once_flag once;
    // TLS writes go through OpenSSL's send(), which has no MSG_NOSIGNAL: a closed peer must be an error, not a
    // signal that ends the program.
    std::call_once(once, [] { std::signal(SIGPIPE, SIG_IGN); });
    wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    readChunk_.resize(65536);
}

TTCPBlockSocket::~TTCPBlockSocket()
{
    {
        std::lock_guard<std::mutex> lock(lock_);
        CloseLocked(true);
    }
    if (wakeFd_ >= 0) ::close(wakeFd_);
}

void TTCPBlockSocket::Bind(const std::string& ip, const std::string& port)
{
    bindIp_ = ip;
    bindPort_ = port;
}

void TTCPBlockSocket::ResetLastError()
{
    lastError_ = 0;
    lastErrorDesc_.clear();
}

void TTCPBlockSocket::SetDeadline(int timeoutMs)
{
    deadlineSet_ = true;
    deadlineStart_ = std::chrono::steady_clock::now();
    deadlineMs_ = timeoutMs;
    deadlineBytes_ = 0;
}

std::int64_t TTCPBlockSocket::DeadlineLeft() const
{
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                              deadlineStart_);
    return deadlineMs_ + deadlineBytes_ * 1000 / DeadlineBytesPerSecond - elapsed.count();
}

void TTCPBlockSocket::SetOnStatus(StatusEvent handler)
{
    std::lock_guard<std::mutex> lock(lock_);
    onStatus_ = std::move(handler);
}

void TTCPBlockSocket::SetOnMonitor(MonitorEvent handler)
{
    std::lock_guard<std::mutex> lock(lock_);
    onMonitor_ = std::move(handler);
}

void TTCPBlockSocket::Status(THookSocketReason reason, const std::string& value)
{
    StatusEvent handler;
    {
        std::lock_guard<std::mutex> lock(lock_);
        handler = onStatus_;
    }
    if (handler) handler(*this, reason, value);
}

void TTCPBlockSocket::Monitor(bool writing, std::string_view data)
{
    MonitorEvent handler;
    {
        std::lock_guard<std::mutex> lock(lock_);
        handler = onMonitor_;
    }
    if (handler) handler(*this, writing, data);
}

// The Chinese a user reads for every failure, with the English text kept whole as the detail.
std::string TTCPBlockSocket::ErrorText(int code, const std::string& english)
{
    switch (code) {
        case ErrHostNotFound: return "找不到服务器（" + english + "）";
        case ErrTlsVerify: return "服务器证书验证失败（" + english + "）";
        case ErrTls: return "安全连接失败（" + english + "）";
        case ErrDeadline: return "连接超时（" + english + "）";
        case ErrLineTooLong: return "服务器发来的一行过长（" + english + "）";
        default: break;
    }
    // A system error the common list does not name is still told as what it is to the user: a network failure.
    std::string text = LocalizedErrorText(code, english);
    return text == english ? "网络错误（" + english + "）" : text;
}

void TTCPBlockSocket::SetError(int code, const std::string& desc)
{
    lastError_ = code;
    lastErrorDesc_ = ErrorText(code, desc);
    Status(HR_Error, lastErrorDesc_);
}

void TTCPBlockSocket::SetSystemError(int code)
{
    SetError(code, ErrnoText(code));
}

void TTCPBlockSocket::SetDeadlineError()
{
    SetError(ErrDeadline, "Connection timed out: the whole exchange took too long");
}

void TTCPBlockSocket::SetTlsError(const std::string& what)
{
    std::string queue = TlsErrorQueueText();
    SetError(ErrTls, queue.empty() ? what : what + ": " + queue);
    tlsBroken_ = true;
}

bool TTCPBlockSocket::CloseLocked(bool dropBuffer)
{
    const bool wasOpen = fd_.load() >= 0;
    if (ssl_) {
        if (!tlsBroken_) SSL_shutdown(ssl_);  // best effort close_notify on the non-blocking socket
        SSL_free(ssl_);
        ssl_ = nullptr;
    }
    if (sslCtx_) {
        SSL_CTX_free(sslCtx_);
        sslCtx_ = nullptr;
    }
    tlsBroken_ = false;
    if (wasOpen) ::close(fd_.exchange(-1));
    closeRequested_ = false;
    if (wakeRequested_.exchange(false)) {
        uint64_t drained;
        [[maybe_unused]] auto n = ::read(wakeFd_, &drained, sizeof drained);
    }
    if (dropBuffer) {
        buffer_.clear();
        readPos_ = 0;
        dropLf_ = false;
    }
    return wasOpen;
}

void TTCPBlockSocket::CloseSocket()
{
    bool wasOpen = false;
    {
        std::lock_guard<std::mutex> lock(lock_);
        if (ioDepth_ > 0 && ioThread_ != std::this_thread::get_id()) {
            closeRequested_ = true;
            if (!wakeRequested_.exchange(true)) {
                uint64_t one = 1;
                [[maybe_unused]] auto n = ::write(wakeFd_, &one, sizeof one);
            }
            return;
        }
        wasOpen = CloseLocked(true);
    }
    if (wasOpen) Status(HR_SocketClose, "");
}

void TTCPBlockSocket::PeerClosed()
{
    if (lastError_ == 0) SetError(ErrConnReset, ErrnoText(ErrConnReset));
    bool wasOpen = false;
    {
        std::lock_guard<std::mutex> lock(lock_);
        wasOpen = CloseLocked(false);
    }
    if (wasOpen) Status(HR_SocketClose, "");
}

TTCPBlockSocket::Wait TTCPBlockSocket::WaitFd(short events, int timeoutMs)
{
    if (wakeRequested_.load()) return Wait::Woken;
    pollfd fds[2] = {{fd_.load(), events, 0}, {wakeFd_, POLLIN, 0}};
    for (;;) {
        int wait = timeoutMs < 0 ? -1 : timeoutMs;
        bool deadlineFirst = false;
        if (deadlineSet_) {
            const std::int64_t left = DeadlineLeft();
            if (left <= 0) return Wait::Deadline;
            if (wait < 0 || left < wait) {
                wait = static_cast<int>(std::min<std::int64_t>(left, INT_MAX));
                deadlineFirst = true;
            }
        }
        int r = ::poll(fds, 2, wait);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) {
            SetSystemError(errno);
            return Wait::Failed;
        }
        if (r == 0) return deadlineFirst ? Wait::Deadline : Wait::Timeout;
        if (fds[1].revents) return Wait::Woken;
        return Wait::Ready;
    }
}

bool TTCPBlockSocket::ConnectTo(const addrinfo& ai, const addrinfo* local, const std::string& hostPort)
{
    int fd = ::socket(ai.ai_family, ai.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, ai.ai_protocol);
    if (fd < 0) {
        SetSystemError(errno);
        return false;
    }
    fd_.store(fd);
    Status(HR_SocketCreate, ai.ai_family == AF_INET6 ? "IPv6" : "IPv4");
    int one = 1;
    // Commands are single writes followed by a read: Nagle's delay would only stall them.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (recvBufferSize_ > 0) setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &recvBufferSize_, sizeof recvBufferSize_);
    if (sendBufferSize_ > 0) setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &sendBufferSize_, sizeof sendBufferSize_);
    if (local) {
        if (::bind(fd, local->ai_addr, local->ai_addrlen) != 0) {
            SetSystemError(errno);
            return false;
        }
        Status(HR_Bind, bindIp_ + ":" + bindPort_);
    }
    if (::connect(fd, ai.ai_addr, ai.ai_addrlen) != 0) {
        if (errno != EINPROGRESS) {
            SetSystemError(errno);
            return false;
        }
        switch (WaitFd(POLLOUT, connectionTimeout_ > 0 ? connectionTimeout_ : -1)) {
        case Wait::Ready: break;
        case Wait::Timeout: SetError(ErrTimeout, ErrnoText(ErrTimeout)); return false;
        case Wait::Woken: SetError(ErrAborted, ErrnoText(ErrAborted)); return false;
        case Wait::Deadline: SetDeadlineError(); return false;
        case Wait::Failed: return false;
        }
        int err = 0;
        socklen_t len = sizeof err;
        getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
        if (err != 0) {
            SetSystemError(err);
            return false;
        }
    }
    Status(HR_Connect, hostPort);
    return true;
}

void TTCPBlockSocket::Connect(const std::string& host, const std::string& port)
{
    IoScope io(*this);
    ResetLastError();
    bool wasOpen = false;
    {
        std::lock_guard<std::mutex> lock(lock_);
        wasOpen = CloseLocked(true);
    }
    if (wasOpen) Status(HR_SocketClose, "");
    connectedHost_ = host;
    const std::string hostPort = host + ":" + port;

    Status(HR_ResolvingBegin, hostPort);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (int rc = ::getaddrinfo(host.c_str(), port.c_str(), &hints, &found); rc != 0) {
        SetError(ErrHostNotFound, std::string("Host not found: ") + host + " (" + gai_strerror(rc) + ")");
        return;
    }
    addrinfo* local = nullptr;
    if (!IsWildcard(bindIp_, bindPort_)) {
        addrinfo lh{};
        lh.ai_family = AF_UNSPEC;
        lh.ai_socktype = SOCK_STREAM;
        lh.ai_flags = AI_PASSIVE | AI_NUMERICHOST;
        if (int rc = ::getaddrinfo(bindIp_.empty() ? nullptr : bindIp_.c_str(), bindPort_.c_str(), &lh, &local); rc != 0) {
            ::freeaddrinfo(found);
            SetError(ErrBindAddress, std::string("Cannot bind to ") + bindIp_ + " (" + gai_strerror(rc) + ")");
            return;
        }
    }
    bool connected = false;
    bool tried = false;
    for (addrinfo* ai = found; ai && !connected; ai = ai->ai_next) {
        if (local && ai->ai_family != local->ai_family) continue;
        if (tried) ResetLastError();
        tried = true;
        char text[INET6_ADDRSTRLEN] = "";
        const void* addr = ai->ai_family == AF_INET6
                               ? static_cast<const void*>(&reinterpret_cast<sockaddr_in6*>(ai->ai_addr)->sin6_addr)
                               : static_cast<const void*>(&reinterpret_cast<sockaddr_in*>(ai->ai_addr)->sin_addr);
        inet_ntop(ai->ai_family, addr, text, sizeof text);
        Status(HR_ResolvingEnd, text);
        connected = ConnectTo(*ai, local, hostPort);
        if (!connected) {
            std::lock_guard<std::mutex> lock(lock_);
            if (fd_.load() >= 0) ::close(fd_.exchange(-1));
            if (lastError_ == ErrAborted) break;
        }
    }
    ::freeaddrinfo(found);
    if (local) ::freeaddrinfo(local);
    if (!tried) SetError(ErrHostNotFound, "No address of " + host + " matches the bound interface " + bindIp_);
}

bool TTCPBlockSocket::DoTlsHandshake(int timeoutMs)
{
    for (;;) {
        ERR_clear_error();
        int r = SSL_connect(ssl_);
        if (r == 1) return true;
        int err = SSL_get_error(ssl_, r);
        Wait w;
        if (err == SSL_ERROR_WANT_READ)
            w = WaitFd(POLLIN, timeoutMs);
        else if (err == SSL_ERROR_WANT_WRITE)
            w = WaitFd(POLLOUT, timeoutMs);
        else {
            long verify = SSL_get_verify_result(ssl_);
            if (verify != X509_V_OK) {
                SetError(ErrTlsVerify, std::string("TLS certificate verification failed: ") +
                                           X509_verify_cert_error_string(verify));
                tlsBroken_ = true;
                ERR_clear_error();
            } else {
                SetTlsError("TLS handshake failed");
            }
            return false;
        }
        if (w == Wait::Ready) continue;
        if (w == Wait::Timeout) SetError(ErrTimeout, "TLS handshake timed out");
        if (w == Wait::Woken) SetError(ErrAborted, ErrnoText(ErrAborted));
        if (w == Wait::Deadline) SetDeadlineError();
        tlsBroken_ = true;
        return false;
    }
}

void TTCPBlockSocket::SSLDoConnect(const std::string& verifyHost, int timeoutMs)
{
    IoScope io(*this);
    ResetLastError();
    if (fd_.load() < 0) {
        SetError(ErrNotConnected, ErrnoText(ErrNotConnected));
        return;
    }
    if (ssl_) return;
    ConsumePendingLf();
    if (WaitingData() > 0) {
        // Plain bytes sent after the answer to a TLS start would later read as if they came through TLS.
        SetError(ErrTls, "Plain text received before the TLS handshake");
        CloseAfterFailure();
        return;
    }
    ERR_clear_error();
    sslCtx_ = SSL_CTX_new(TLS_client_method());
    if (!sslCtx_) {
        SetTlsError("TLS is not available");
        return;
    }
    SSL_CTX_set_min_proto_version(sslCtx_, TLS1_2_VERSION);
    if (verifyPeer_) {
        SSL_CTX_set_verify(sslCtx_, SSL_VERIFY_PEER, nullptr);
        int loaded = caFile_.empty() ? SSL_CTX_set_default_verify_paths(sslCtx_)
                                     : SSL_CTX_load_verify_locations(sslCtx_, caFile_.c_str(), nullptr);
        if (loaded != 1) {
            SetTlsError("Cannot load the trusted certificates " + caFile_);
            CloseAfterFailure();
            return;
        }
    }
    ssl_ = SSL_new(sslCtx_);
    SSL_set_fd(ssl_, fd_.load());
    SSL_set_mode(ssl_, SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER | SSL_MODE_ENABLE_PARTIAL_WRITE);
    const std::string name = verifyHost.empty() ? connectedHost_ : verifyHost;
    if (IsIpAddress(name)) {
        X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl_), name.c_str());
    } else {
        SSL_set_tlsext_host_name(ssl_, name.c_str());
        SSL_set1_host(ssl_, name.c_str());
    }
    if (!DoTlsHandshake(timeoutMs)) CloseAfterFailure();
}

void TTCPBlockSocket::CloseAfterFailure()
{
    bool wasOpen = false;
    {
        std::lock_guard<std::mutex> lock(lock_);
        wasOpen = CloseLocked(true);
    }
    if (wasOpen) Status(HR_SocketClose, "");
}

long TTCPBlockSocket::ReadSome(char* to, std::size_t capacity, int timeoutMs, bool timeoutIsError)
{
    if (fd_.load() < 0) {
        SetError(ErrNotConnected, ErrnoText(ErrNotConnected));
        return -1;
    }
    for (;;) {
        // A peer that sends without pause never makes the read wait: the deadline is looked at here too.
        if (DeadlinePassed()) {
            SetDeadlineError();
            return -1;
        }
        short waitFor = POLLIN;
        if (ssl_) {
            ERR_clear_error();
            int n = SSL_read(ssl_, to, static_cast<int>(capacity));
            if (n > 0) return n;
            int err = SSL_get_error(ssl_, n);
            if (err == SSL_ERROR_WANT_WRITE)
                waitFor = POLLOUT;
            else if (err == SSL_ERROR_ZERO_RETURN || (err == SSL_ERROR_SYSCALL && ERR_peek_error() == 0)) {
                tlsBroken_ = err != SSL_ERROR_ZERO_RETURN;
                PeerClosed();
                return -1;
            } else if (err != SSL_ERROR_WANT_READ) {
                if (err == SSL_ERROR_SSL && ERR_GET_REASON(ERR_peek_error()) == SSL_R_UNEXPECTED_EOF_WHILE_READING) {
                    tlsBroken_ = true;
                    ERR_clear_error();
                    PeerClosed();
                    return -1;
                }
                SetTlsError("TLS read failed");
                PeerClosed();
                return -1;
            }
        } else {
            ssize_t n = ::recv(fd_.load(), to, capacity, 0);
            if (n > 0) return n;
            if (n == 0) {
                PeerClosed();
                return -1;
            }
            if (errno == EINTR) continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) {
                int code = errno;
                SetSystemError(code);
                PeerClosed();
                return -1;
            }
        }
        switch (WaitFd(waitFor, timeoutMs)) {
        case Wait::Ready: continue;
        case Wait::Timeout:
            if (timeoutIsError) SetError(ErrTimeout, ErrnoText(ErrTimeout));
            return 0;
        case Wait::Woken: SetError(ErrAborted, ErrnoText(ErrAborted)); return -1;
        case Wait::Deadline: SetDeadlineError(); return -1;
        case Wait::Failed: return -1;
        }
    }
}

long TTCPBlockSocket::FillBuffer(int timeoutMs, bool timeoutIsError)
{
    long n = ReadSome(readChunk_.data(), readChunk_.size(), timeoutMs, timeoutIsError);
    if (n <= 0) return n;
    CountTransferred(n);
    std::string_view piece(readChunk_.data(), static_cast<std::size_t>(n));
    if (readPos_ > 0 && readPos_ >= buffer_.size() / 2) {
        buffer_.erase(0, readPos_);
        readPos_ = 0;
    }
    buffer_.append(piece);
    Monitor(false, piece);
    Status(HR_ReadCount, std::to_string(n));
    return n;
}

void TTCPBlockSocket::ConsumePendingLf()
{
    if (!dropLf_ || readPos_ >= buffer_.size()) return;
    if (buffer_[readPos_] == '\n') ++readPos_;
    dropLf_ = false;
}

std::string TTCPBlockSocket::TakeBuffered(std::size_t count)
{
    count = std::min(count, WaitingData());
    std::string out = buffer_.substr(readPos_, count);
    readPos_ += count;
    return out;
}

std::string TTCPBlockSocket::RecvString(int timeoutMs)
{
    IoScope io(*this);
    ResetLastError();
    std::size_t scanned = 0;
    for (;;) {
        ConsumePendingLf();
        std::size_t end = buffer_.find_first_of("\r\n", readPos_ + scanned);
        if (end != std::string::npos) {
            std::string line = buffer_.substr(readPos_, end - readPos_);
            dropLf_ = buffer_[end] == '\r';
            readPos_ = end + 1;
            ConsumePendingLf();
            return line;
        }
        scanned = WaitingData();
        if (scanned > maxLineLength_) {
            SetError(ErrLineTooLong, "Received line is too long");
            return {};
        }
        if (FillBuffer(timeoutMs, true) <= 0) return {};
    }
}

bool TTCPBlockSocket::RecvLines(int timeoutMs, const std::function<bool(std::string_view line)>& line,
                                const std::function<void()>& piece)
{
    IoScope io(*this);
    ResetLastError();
    for (;;) {
        ConsumePendingLf();
        while (readPos_ < buffer_.size()) {
            const char* start = buffer_.data() + readPos_;
            const std::size_t left = buffer_.size() - readPos_;
            const char* lf = static_cast<const char*>(std::memchr(start, '\n', left));
            const char* cr = static_cast<const char*>(std::memchr(start, '\r', lf ? static_cast<std::size_t>(lf - start) : left));
            const char* end = cr ? cr : lf;
            if (!end) break;
            const std::string_view text(start, static_cast<std::size_t>(end - start));
            dropLf_ = *end == '\r';
            readPos_ += text.size() + 1;
            if (!line(text)) {
                ConsumePendingLf();
                return true;
            }
            ConsumePendingLf();
        }
        if (piece) piece();
        if (WaitingData() > maxLineLength_) {
            SetError(ErrLineTooLong, "Received line is too long");
            return false;
        }
        if (FillBuffer(timeoutMs, true) <= 0) return false;
    }
}

std::string TTCPBlockSocket::RecvBufferStr(std::size_t length, int timeoutMs)
{
    IoScope io(*this);
    ResetLastError();
    for (;;) {
        ConsumePendingLf();
        if (WaitingData() >= length) return TakeBuffered(length);
        if (FillBuffer(timeoutMs, true) <= 0) return TakeBuffered(length);
    }
}

std::string TTCPBlockSocket::RecvPacket(int timeoutMs, std::size_t maxLength)
{
    IoScope io(*this);
    ResetLastError();
    ConsumePendingLf();
    if (WaitingData() == 0) {
        if (FillBuffer(timeoutMs, true) <= 0) return {};
        ConsumePendingLf();
    }
    return TakeBuffered(maxLength);
}

bool TTCPBlockSocket::CanRead(int timeoutMs)
{
    IoScope io(*this);
    ConsumePendingLf();
    if (WaitingData() > 0 || fd_.load() < 0) return true;
    for (;;) {
        long n = FillBuffer(timeoutMs, false);
        if (n < 0) return true;
        if (n == 0) return false;
        ConsumePendingLf();
        if (WaitingData() > 0) return true;
    }
}

bool TTCPBlockSocket::IdleOpen()
{
    IoScope io(*this);
    const int fd = fd_.load();
    if (fd < 0 || WaitingData() > 0 || (ssl_ && SSL_pending(ssl_) > 0)) return false;
    pollfd pfd{fd, static_cast<short>(POLLIN | POLLRDHUP), 0};
    int r;
    do r = ::poll(&pfd, 1, 0);
    while (r < 0 && errno == EINTR);
    return r == 0;
}

bool TTCPBlockSocket::WriteAll(std::string_view data)
{
    std::size_t done = 0;
    while (done < data.size()) {
        if (DeadlinePassed()) {
            SetDeadlineError();
            return false;
        }
        short waitFor = POLLOUT;
        if (ssl_) {
            ERR_clear_error();
            int n = SSL_write(ssl_, data.data() + done, static_cast<int>(std::min<std::size_t>(data.size() - done, 1 << 30)));
            if (n > 0) {
                done += static_cast<std::size_t>(n);
                CountTransferred(n);
                continue;
            }
            int err = SSL_get_error(ssl_, n);
            if (err == SSL_ERROR_WANT_READ)
                waitFor = POLLIN;
            else if (err != SSL_ERROR_WANT_WRITE) {
                if (err == SSL_ERROR_SYSCALL && errno != 0)
                    SetSystemError(errno);
                else
                    SetTlsError("TLS write failed");
                tlsBroken_ = true;
                PeerClosed();
                return false;
            }
        } else {
            ssize_t n = ::send(fd_.load(), data.data() + done, data.size() - done, MSG_NOSIGNAL);
            if (n > 0) {
                done += static_cast<std::size_t>(n);
                CountTransferred(static_cast<long>(n));
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
                SetSystemError(errno);
                PeerClosed();
                return false;
            }
        }
        switch (WaitFd(waitFor, sendTimeout_)) {
        case Wait::Ready: continue;
        case Wait::Timeout: SetError(ErrTimeout, ErrnoText(ErrTimeout)); return false;
        case Wait::Woken: SetError(ErrAborted, ErrnoText(ErrAborted)); return false;
        case Wait::Deadline: SetDeadlineError(); return false;
        case Wait::Failed: return false;
        }
    }
    return true;
}

void TTCPBlockSocket::SendString(std::string_view data)
{
    IoScope io(*this);
    ResetLastError();
    if (fd_.load() < 0) {
        SetError(ErrNotConnected, ErrnoText(ErrNotConnected));
        return;
    }
    Monitor(true, data);
    if (WriteAll(data)) Status(HR_WriteCount, std::to_string(data.size()));
}

}  // namespace kv
