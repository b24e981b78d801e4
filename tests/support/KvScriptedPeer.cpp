/*
 * Runs a loopback TCP listener. Its accept thread wraps each new socket in a PeerConnection, with
 * a TLS session from the shared context when there is one, and starts a script thread for it. That
 * thread runs Handshake, then the test's script, then Close; when the handshake fails it counts
 * the failure instead of running the script. PeerConnection reads through ReadSome into a pending
 * buffer that ReadUntil, ReadLine and ReadExact consume from the front, and every byte read is
 * also appended to received_ under lock_ for Received. The ScriptedPeer destructor stops the
 * accept thread before it shuts down sockets and joins scripts, so no connection is added while
 * they are joined.
 */
#include "KvScriptedPeer.h"

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace kvtest {

PeerConnection::~PeerConnection()
{
    // Only the SSL object is freed here; the socket is shut down by Close and closed by
    // ScriptedPeer's destructor, which holds it in fds_.
    if (ssl_) SSL_free(ssl_);
}

bool PeerConnection::Handshake()
{
    if (!ssl_) return true;
    timeval limit{10, 0};  // a client that stops half-way does not hold the script for ever
    // Both timeouts bound the blocking reads and writes of SSL_accept. They stay set after the
    // handshake, so later blocking writes in Send are limited to 10 s as well.
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    // Empties this thread's OpenSSL error queue, so a failed accept leaves only its own errors
    // there.
    ERR_clear_error();
    // SSL_accept returns 1 only for a completed handshake; 0 or a negative value, including a
    // timeout, counts as failure.
    return SSL_accept(ssl_) == 1;
}

bool PeerConnection::Send(std::string_view bytes)
{
    // sendLock_ serialises whole sends, so the byte strings of two threads never interleave.
    std::lock_guard<std::mutex> guard(sendLock_);
    while (!bytes.empty()) {
        // A partial write leaves the rest in bytes for the next pass. MSG_NOSIGNAL turns a send to
        // a closed client into a failed return instead of SIGPIPE.
        long n = ssl_ ? SSL_write(ssl_, bytes.data(), static_cast<int>(bytes.size()))
                      : ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        // Zero or negative means the client went away or an error occurred; bytes already written
        // stay written.
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

long PeerConnection::ReadSome(char* to, std::size_t capacity, int timeoutMs)
{
    // poll cannot see data OpenSSL has already decrypted into its buffer, so it polls only when
    // the session holds none; otherwise a buffered record would wait for new bytes on the socket.
    if (!ssl_ || SSL_pending(ssl_) == 0) {
        pollfd p{fd_, POLLIN, 0};
        // A timeout and a poll error both report 0: nothing came.
        if (::poll(&p, 1, timeoutMs) <= 0) return 0;
    }
    if (!ssl_) {
        ssize_t n = ::recv(fd_, to, capacity, 0);
        // recv returns 0 on an orderly close; that and an error both become -1, the closed marker.
        return n > 0 ? n : -1;
    }
    int n = SSL_read(ssl_, to, static_cast<int>(capacity));
    if (n > 0) return n;
    int error = SSL_get_error(ssl_, n);
    // WANT_READ or WANT_WRITE after poll means a partial or non-data TLS record arrived, which
    // counts as nothing yet; any other error, including a close_notify from the client, counts as
    // closed.
    return error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE ? 0 : -1;
}

bool PeerConnection::Fill(int timeoutMs)
{
    // Each Fill adds the bytes of at most one ReadSome, up to 64 KiB.
    char buf[65536];
    long n = ReadSome(buf, sizeof buf, timeoutMs);
    if (n <= 0) return false;
    pending_.append(buf, static_cast<std::size_t>(n));
    // pending_ is used without a lock; only received_, which Received reads from other threads,
    // takes lock_.
    std::lock_guard<std::mutex> lock(lock_);
    received_.append(buf, static_cast<std::size_t>(n));
    return true;
}

std::optional<std::string> PeerConnection::ReadUntil(std::string_view terminator, int timeoutMs)
{
    for (;;) {
        // The whole buffer is searched on each pass, so a terminator split across two Fills is
        // found once both halves are in pending_.
        std::size_t at = pending_.find(terminator);
        if (at != std::string::npos) {
            // Example: pending_ "ab\r\ncd" with terminator "\r\n" gives at = 2; "ab\r\n" is
            // returned and "cd" stays for the next read.
            std::string out = pending_.substr(0, at + terminator.size());
            pending_.erase(0, at + terminator.size());
            return out;
        }
        // On timeout or close, a partial line stays in pending_ and nullopt is returned; a later
        // read can still consume it.
        if (!Fill(timeoutMs)) return std::nullopt;
    }
}

std::optional<std::string> PeerConnection::ReadLine(int timeoutMs)
{
    auto line = ReadUntil("\n", timeoutMs);
    if (!line) return line;
    // Drops the "\n" that ReadUntil kept, then a "\r" before it, so "ok\r\n" and "ok\n" both give
    // "ok".
    line->pop_back();
    if (!line->empty() && line->back() == '\r') line->pop_back();
    return line;
}

std::optional<std::string> PeerConnection::ReadExact(std::size_t count, int timeoutMs)
{
    // Fills until at least count bytes are buffered and leaves any surplus for the next read; a
    // count of 0 returns an empty string at once.
    while (pending_.size() < count)
        if (!Fill(timeoutMs)) return std::nullopt;
    std::string out = pending_.substr(0, count);
    pending_.erase(0, count);
    return out;
}

bool PeerConnection::WaitClosed(int timeoutMs)
{
    // Reads in 20 ms slices, so the deadline is checked often even while the client is silent.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < until) {
        char buf[4096];
        long n = ReadSome(buf, sizeof buf, 20);
        // Nothing arrived yet: keep waiting until the deadline.
        if (n == 0) continue;
        // A close or a read error ends the wait with true.
        if (n < 0) return true;
        // Bytes that arrive while waiting go only to received_, not pending_, so later reads never
        // see them.
        std::lock_guard<std::mutex> lock(lock_);
        received_.append(buf, static_cast<std::size_t>(n));
    }
    // The deadline passed with the client still open.
    return false;
}

void PeerConnection::Close()
{
    // close_notify is sent only after a finished handshake. ::shutdown then wakes any read blocked
    // on the socket, while the descriptor stays open for the destructor to close.
    if (ssl_ && SSL_is_init_finished(ssl_)) SSL_shutdown(ssl_);
    ::shutdown(fd_, SHUT_RDWR);
}

std::string PeerConnection::Received() const
{
    // Returns a copy taken under lock_, so a caller never sees a half-appended buffer.
    std::lock_guard<std::mutex> lock(lock_);
    return received_;
}

ScriptedPeer::ScriptedPeer(Script script, const PeerTls& tls) : script_(std::move(script))
{
    // An empty certFile means plain TCP: tls_ stays null and connections get no SSL object.
    if (!tls.certFile.empty()) {
        std::signal(SIGPIPE, SIG_IGN);  // OpenSSL writes without MSG_NOSIGNAL: a closed client is an error
        tls_ = SSL_CTX_new(TLS_server_method());
        // Any failure frees the context before throwing, because the destructor does not run when
        // the constructor throws.
        if (!tls_ || SSL_CTX_use_certificate_chain_file(tls_, tls.certFile.c_str()) != 1 ||
            SSL_CTX_use_PrivateKey_file(tls_, tls.keyFile.c_str(), SSL_FILETYPE_PEM) != 1) {
            if (tls_) SSL_CTX_free(tls_);
            throw std::runtime_error("scripted peer: cannot load " + tls.certFile);
        }
    }
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    // SO_REUSEADDR lets the bind succeed beside sockets of earlier runs still in TIME_WAIT.
    setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    // The port stays 0 from the zeroed addr, so the kernel picks a free loopback port; getsockname
    // reads it back below.
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listenFd_, 16) != 0) {
        ::close(listenFd_);
        if (tls_) SSL_CTX_free(tls_);
        throw std::runtime_error("scripted peer: cannot listen");
    }
    socklen_t len = sizeof addr;
    getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    // The accept thread starts last, once listenFd_, tls_ and port_ are set.
    acceptThread_ = std::thread([this] { AcceptLoop(); });
}

void ScriptedPeer::AcceptLoop()
{
    // The 20 ms poll bounds how long the destructor waits for the loop to notice stopping_.
    while (!stopping_.load()) {
        pollfd p{listenFd_, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0) continue;
        int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        // A failed accept is skipped and the loop keeps listening.
        if (fd < 0) continue;
        // lock_ covers fds_, connections_ and scripts_ together, so WaitScripts, Received and the
        // destructor see them consistent.
        std::lock_guard<std::mutex> lock(lock_);
        // Indexes run 0, 1, 2 in accept order and match positions in connections_.
        int index = accepted_.fetch_add(1);
        fds_.push_back(fd);
        SSL* ssl = nullptr;
        if (tls_) {
            ssl = SSL_new(tls_);
            SSL_set_fd(ssl, fd);
        }
        // The unique_ptr keeps each connection at a fixed address while connections_ grows, so the
        // raw pointer c stays valid for the script thread.
        connections_.push_back(std::make_unique<PeerConnection>(fd, index, ssl));
        PeerConnection* c = connections_.back().get();
        // Handshake, script and Close all run on this thread, so a slow or silent client holds up
        // only its own connection.
        scripts_.emplace_back([this, c] {
            if (c->Handshake())
                script_(*c);
            else
                failedHandshakes_.fetch_add(1);
            c->Close();
        });
    }
}

void ScriptedPeer::WaitScripts()
{
    // scripts_.size() is read again under lock_ on each pass, so threads added while earlier ones
    // are joined are waited for too; join runs outside the lock so the accept loop can go on.
    for (std::size_t i = 0;; ++i) {
        std::thread* t = nullptr;
        {
            std::lock_guard<std::mutex> lock(lock_);
            if (i >= scripts_.size()) return;
            t = &scripts_[i];
        }
        // joinable skips threads that an earlier call has already joined.
        if (t->joinable()) t->join();
    }
}

std::string ScriptedPeer::Received(int index) const
{
    std::lock_guard<std::mutex> lock(lock_);
    // An index out of range yields an empty string rather than throwing.
    if (index < 0 || index >= static_cast<int>(connections_.size())) return {};
    return connections_[static_cast<std::size_t>(index)]->Received();
}

ScriptedPeer::~ScriptedPeer()
{
    // The accept loop ends first, so no connection is added after the sockets are shut down.
    // Shutdown wakes blocked reads so the joins can finish, and descriptors close only after every
    // script thread is done with them.
    stopping_.store(true);
    acceptThread_.join();
    {
        std::lock_guard<std::mutex> lock(lock_);
        for (int fd : fds_) ::shutdown(fd, SHUT_RDWR);
    }
    for (auto& t : scripts_)
        if (t.joinable()) t.join();
    for (int fd : fds_) ::close(fd);
    ::close(listenFd_);
    // Connections, and their SSL objects with them, are freed before the context they were made
    // from.
    connections_.clear();
    if (tls_) SSL_CTX_free(tls_);
}

}  // namespace kvtest
