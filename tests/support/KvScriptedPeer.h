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

namespace kvtest {

class PeerConnection {
public:
    PeerConnection(int fd, int index) : fd_(fd), index_(index) {}
    int Index() const { return index_; }

    bool Send(std::string_view bytes);
    // One line without its CR LF (or LF).
    std::optional<std::string> ReadLine(int timeoutMs = 10000);
    std::optional<std::string> ReadExact(std::size_t count, int timeoutMs = 10000);
    // Everything up to and including terminator.
    std::optional<std::string> ReadUntil(std::string_view terminator, int timeoutMs = 10000);
    // True when the client closes (or nothing arrives) within timeoutMs.
    bool WaitClosed(int timeoutMs = 10000);
    void Close();
    // Every byte read so far on this connection.
    std::string Received() const;

private:
    bool Fill(int timeoutMs);

    int fd_;
    int index_;
    std::string pending_;
    std::string received_;
    mutable std::mutex lock_;
};

class ScriptedPeer {
public:
    using Script = std::function<void(PeerConnection&)>;
    explicit ScriptedPeer(Script script);
    ~ScriptedPeer();
    ScriptedPeer(const ScriptedPeer&) = delete;
    ScriptedPeer& operator=(const ScriptedPeer&) = delete;

    int Port() const { return port_; }
    int Connections() const { return accepted_.load(); }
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
    std::thread acceptThread_;
    mutable std::mutex lock_;
    std::vector<std::unique_ptr<PeerConnection>> connections_;
    std::deque<std::thread> scripts_;  // a deque keeps references valid while it grows
    std::vector<int> fds_;
};

}  // namespace kvtest
