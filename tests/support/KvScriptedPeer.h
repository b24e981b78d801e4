// A scripted TCP peer on 127.0.0.1 for protocol tests: it speaks the exact bytes a test gives it, including what a
// real server will not do (odd replies, a line cut in the middle, silence).
//
//   kvtest::ScriptedPeer peer([](kvtest::PeerConnection& c) {
//       c.Send("220 hello\r\n");
//       auto line = c.ReadLine();          // std::nullopt when the client closed or went silent
//       ...
//   });
//   client.Connect("127.0.0.1", std::to_string(peer.Port()));
//
// Each accepted connection runs the script on a thread of its own (Index() counts them from 0). The destructor
// stops accepting, wakes blocked reads and waits for the scripts.
//
// With a certificate and key (PeerTls) the peer speaks TLS: each connection first completes the handshake, and a
// client that refuses it (say, because it does not trust the certificate) never reaches the script.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <deque>
#include <memory>
#include <vector>

#include "KvTestSupport.h"

typedef struct ssl_st SSL;
typedef struct ssl_ctx_st SSL_CTX;

namespace kvtest {

// The server certificate chain and key of a TLS peer (PEM files); empty: plain TCP.
struct PeerTls {
    std::string certFile;
    std::string keyFile;
};

class PeerConnection {
public:
    PeerConnection(int fd, int index, SSL* ssl = nullptr) : fd_(fd), index_(index), ssl_(ssl) {}
    ~PeerConnection();
    PeerConnection(const PeerConnection&) = delete;
    PeerConnection& operator=(const PeerConnection&) = delete;
    int Index() const { return index_; }
    // The TLS handshake of a TLS connection; true at once for plain TCP.
    bool Handshake();

    // Safe from another thread than the script's (plain TCP): one send at a time.
    bool Send(std::string_view bytes);
    // One line without its CR LF (or LF).
    std::optional<std::string> ReadLine(int timeoutMs = WaitLimitMs());
    std::optional<std::string> ReadExact(std::size_t count, int timeoutMs = WaitLimitMs());
    // Everything up to and including terminator.
    std::optional<std::string> ReadUntil(std::string_view terminator, int timeoutMs = WaitLimitMs());
    // True when the client closes (or nothing arrives) within timeoutMs.
    bool WaitClosed(int timeoutMs = WaitLimitMs());
    void Close();
    // Every byte read so far on this connection.
    std::string Received() const;

private:
    bool Fill(int timeoutMs);
    // Bytes that arrive within timeoutMs: >0 read, 0 nothing came, <0 the client closed.
    long ReadSome(char* to, std::size_t capacity, int timeoutMs);

    int fd_;
    int index_;
    SSL* ssl_;
    std::string pending_;
    std::string received_;
    mutable std::mutex lock_;
    std::mutex sendLock_;
};

class ScriptedPeer {
public:
    using Script = std::function<void(PeerConnection&)>;
    explicit ScriptedPeer(Script script, const PeerTls& tls = {});
    ~ScriptedPeer();
    ScriptedPeer(const ScriptedPeer&) = delete;
    ScriptedPeer& operator=(const ScriptedPeer&) = delete;

    int Port() const { return port_; }
    int Connections() const { return accepted_.load(); }
    int FailedHandshakes() const { return failedHandshakes_.load(); }
    // Waits until every accepted connection's script has returned.
    void WaitScripts();
    // Received bytes of connection index (after its script ended: call WaitScripts first).
    std::string Received(int index) const;

private:
    void AcceptLoop();

    Script script_;
    int listenFd_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> accepted_{0};
    std::atomic<int> failedHandshakes_{0};
    SSL_CTX* tls_ = nullptr;
    std::thread acceptThread_;
    mutable std::mutex lock_;
    std::vector<std::unique_ptr<PeerConnection>> connections_;
    std::deque<std::thread> scripts_;  // a deque keeps references valid while it grows
    std::vector<int> fds_;
};

}  // namespace kvtest
