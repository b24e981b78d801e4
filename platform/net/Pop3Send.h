// Stands in for the socket library's POP3 client (TPOP3Send): a blocking POP3 session over TTCPBlockSocket.
//
// Every call runs on the thread that owns the session and reports success as a Boolean; ResultString is the last
// status line (the socket's error text when no whole reply came) and FullResult the lines of the reply.
// A reply that does not arrive whole leaves the session out of step with the server, so the socket is closed.
// Each exchange (connecting with its greeting, or a command with its reply) has a deadline of Timeout, extended
// by one second for every KiB it moves (TTCPBlockSocket::SetDeadline), and a multi-line reply is bounded by
// MaxReplyBytes and MaxReplyLines: a server that never stops is cut off.
#pragma once

#include "BlockSocket.h"
#include "SynaClient.h"

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace kv {

class TPOP3Send : public TSynaClient {
public:
    TPOP3Send();  // TargetPort "110", Timeout 60000 ms per reply line
    ~TPOP3Send() override;

    // Bounds of a multi-line reply: its text (each line counted with its CR LF) and its number of lines.
    static constexpr std::size_t MaxReplyBytes = std::size_t{16} << 20;
    static constexpr std::size_t MaxReplyLines = 1000000;

    // Connects, requires a "+OK" greeting, keeps its time stamp, asks CAPA, upgrades with STLS when AutoTLS is set
    // and the server offers it (the certificate verified; a failure ends the login before any credential), then
    // APOP when the greeting had a time stamp (after an APOP refusal it connects again) or else USER and PASS.
    bool Login();
    // QUIT, then the socket is closed. True when the server said "+OK".
    bool Logout();
    bool List(int value);  // 0: every message, a multi-line reply
    bool Uidl(int value);  // 0: every message, a multi-line reply
    bool Dele(int value);
    bool Top(int value, int maxLines);
    bool Capability();     // CAPA; fills POP3cap
    bool StartTLS();       // STLS, then TLS on the open connection
    bool NoOp();
    bool Reset();

    // TLS from the first byte, with the certificate verified for TargetHost.
    bool FullSSL() const { return fullSsl_; }
    void SetFullSSL(bool value) { fullSsl_ = value; }
    // Without FullSSL: STLS whenever the server offers it, with the certificate verified for TargetHost.
    bool AutoTLS() const { return autoTls_; }
    void SetAutoTLS(bool value) { autoTls_ = value; }

    const std::string& ResultString() const { return resultString_; }
    // A multi-line reply: its lines after the status line, without the final "." and with dot-stuffing undone.
    // A single-line reply: the status line.
    const std::vector<std::string>& FullResult() const { return fullResult_; }
    const std::vector<std::string>& POP3cap() const { return pop3Cap_; }
    const std::string& TimeStamp() const { return timeStamp_; }
    // The server named PIPELINING (RFC 2449) in its CAPA reply at the login, and no command has had to wait for a
    // reply sent ahead since.
    bool Pipelining() const { return pipelining_; }

    TTCPBlockSocket& Sock() { return sock_; }

protected:
    // Closes any previous connection, connects and starts TLS when FullSSL is set. True without a socket error.
    bool Connect();
    // Sends one command line; its deadline starts here.
    void SendCommand(const std::string& line);
    // Reads the status line; with multiLine and a "+OK", the following lines up to ".". True on a whole "+OK" reply.
    bool ReadResult(bool multiLine);
    // Reads one line of a reply; false (and the socket closed) when it did not arrive whole.
    bool ReadReplyLine(std::string& line);
    // ResultString becomes the socket's error text, and the connection is given up.
    void DropAfterSocketError();
    // ResultString becomes reason, and the connection is given up: the rest of the reply is never read.
    void DropReply(const std::string& reason);
    // Any other command first reads off the replies still owed for RETR commands sent ahead.
    bool Command(const std::string& line, bool multiLine);
    // Reads and drops the replies owed for RETR commands sent ahead; false (and the socket closed) when one does
    // not come whole within its limit.
    bool DropAhead();
    // Why the reply of a message was given up: it brought more than the limit allows (with the size the server
    // listed for it, when known).
    static std::string MessageTooLongText(std::int64_t limit, std::int64_t listedSize = -1);

    std::string resultString_;
    std::vector<std::string> fullResult_;
    // RETR commands sent ahead of their turn on a pipelining server, oldest first, with the most text a reply may
    // bring; their replies are read in that order.
    struct TRetrAhead {
        int value = 0;
        std::int64_t limit = 0;
    };
    std::deque<TRetrAhead> ahead_;

private:
    bool ConnectAndGreet();
    // CAPA, then STLS (and CAPA again) when AutoTLS asks for it and the server offers it; false, with the
    // connection closed, when the upgrade fails.
    bool Secure();
    bool Offers(const std::string& capability) const;
    bool AuthApop();
    bool AuthUserPass();

    TTCPBlockSocket sock_;
    bool fullSsl_ = false;
    bool autoTls_ = false;
    std::vector<std::string> pop3Cap_;
    std::string timeStamp_;
    bool pipelining_ = false;
};

}  // namespace kv
