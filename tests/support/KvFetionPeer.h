// A scripted Fetion service on 127.0.0.1 for the client's tests: the navigation host (plain HTTP: the system
// configuration and new verification pictures), the sign-in host (HTTPS with the test certificate) and the SIP-C
// proxy. It answers with the service's bytes and checks what the client proves: the password digest of the
// sign-in, the digest answer of the register, and how packets end (one CR LF more on the main connection, none on
// a session: anything else fails the running test). Hooks let a test change single answers or go on talking on the
// proxy connection once the client is signed in.
//
//   kvtest::FetionAccount account;                 // number, password, service number, groups, buddies
//   kvtest::FetionPeer peer(account);
//   client.SetNavigationHost(peer.NavigationHost()); client.SetSignInHost(peer.SignInHost());
//   client.SetServiceDomains(kvtest::FetionPeer::ServiceDomains());
//   client.Http().Sock().SetSSLCAFile(peer.CaFile());
//   client.SetPhoneNum(account.mobileNo); client.Login(account.password);
//   peer.HttpRequests();  peer.SipcPackets();     // what the client sent, in order
//
// After the sign-in a test talks on through the proxy connection: Push sends the service's packets (notices,
// messages, invitations), DropSipc drops the line, WaitSipc waits for what the client answers. A FetionRelay is a
// relay server of conversations; the proxy names it in its answer to "N: StartChat" (options.relay) and a test
// names it in the invitations it pushes.
#pragma once

#include "KvScriptedPeer.h"

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kvtest {

struct FetionGroup {
    std::string id;
    std::string name;
};

struct FetionBuddy {
    std::string uri;         // "sip:<sid>@fetion.com.cn;p=<n>"
    std::string localName;
    std::string buddyLists;  // the buddy-lists attribute: a group id, empty for none
    std::string nickname;
    std::string mobileNo;    // empty: not disclosed (no attribute)
    std::string impresa;
    bool answered = true;    // the contacts information names this buddy
    std::string birthDate = "1985-05-04";
    bool birthdayValid = true;
};

struct FetionAccount {
    std::string mobileNo = "13912345678";
    std::string password = "Pa55-\xE5\xAF\x86\xE7\xA0\x81";  // "Pa55-密码"
    std::string sid = "916098834";
    std::string domain = "fetion.com.cn";
    std::string nickname = "\xE5\xB0\x8F\xE6\x98\x8E";  // "小明"
    std::string ssic = "ssic-7F3A9C";
    std::string nonce = "3D8348924962579418512B8B3966294E";
    std::string salt = "5B19C4E2";
    std::vector<FetionGroup> groups;
    std::vector<FetionBuddy> buddies;
    std::string Uri() const { return "sip:" + sid + "@" + domain + ";p=2242"; }
};

// One HTTP request as the navigation ("nav") or sign-in ("ssi") host received it.
struct FetionHttpRequest {
    std::string host;
    std::string method;
    std::string target;
    std::string head;  // request line and header lines, CR LF each, and the empty line
    std::string body;
    std::string Param(const std::string& name) const;  // a query parameter, percent-decoded; empty when absent
};

// What a hook makes of an HTTP request: the peer's own answer, these bytes, silence, or a closed connection.
struct FetionHttpReply {
    enum Kind { Default, Answer, Silent, Close } kind = Default;
    std::string bytes;
};

struct SipcPacket {
    std::string raw;        // the bytes of the packet as received
    std::string firstLine;
    std::vector<std::string> lines;  // header lines in order
    std::string body;
    std::string Header(std::string_view name) const;  // value of the first line "name: value"; empty when none
    std::string Method() const;                       // first word of the first line
};

// How the client ends its packets: on the main connection with one CR LF more, on a session as built.
enum class SipcFraming { MainConnection, Session };

// The service's end of one client connection: the proxy's (main connection) or a relay's (session).
class SipcLink {
public:
    SipcLink(PeerConnection& connection, SipcFraming framing, std::function<void(const SipcPacket&)> record = {})
        : connection_(connection), framing_(framing), record_(std::move(record))
    {
    }
    // One packet. A CR LF missing after a packet of the main connection, a second one there, or one between the
    // packets of a session fails the running test; the link reads on in step.
    std::optional<SipcPacket> Read(int timeoutMs = WaitLimitMs());
    bool Send(std::string_view bytes) { return connection_.Send(bytes); }
    PeerConnection& Connection() { return connection_; }

private:
    void Fault(const std::string& what) const;

    PeerConnection& connection_;
    SipcFraming framing_;
    std::function<void(const SipcPacket&)> record_;
    std::string carried_;     // a line read in place of the CR LF after a packet: the next packet's first
    std::string lastPacket_;  // first line of the packet read last, for the fault's text
};

// "SIP-C/2.0 <status>" answering request with its I and Q lines, the given lines, and L and body when given.
std::string SipcReply(const SipcPacket& request, const std::string& status, const std::vector<std::string>& lines = {},
                      const std::string& body = "");
// A packet of the peer's own: the first line, the given lines, L and body when given.
std::string SipcRequest(const std::string& firstLine, const std::vector<std::string>& lines,
                        const std::string& body = "");
// A "BN" notice with the event (N) and one <event type="..."> holding inner.
std::string SipcNotice(const std::string& event, const std::string& type, const std::string& inner = "",
                       int callId = 1);

using SipcMatch = std::function<bool(const SipcPacket&)>;

struct FetionPeerOptions {
    // First say on every HTTP request.
    std::function<FetionHttpReply(const FetionHttpRequest&)> http;
    // First say on every SIP-C packet; true when the hook dealt with it (answered or left it unanswered).
    std::function<bool(SipcLink&, const SipcPacket&)> sipc;
    // Runs on the proxy connection once the subscription is answered; the peer's own answers go on after it.
    std::function<void(SipcLink&)> signedIn;
    std::string pictureCode;            // not empty: the sign-in asks for a picture and takes this code
    // The bytes of the n-th verification picture served (1 first); by default a PNG signature and a name.
    std::function<std::string(int number)> picture;
    bool untrustedCertificate = false;  // the sign-in host shows a certificate that no client trusts
    // Not empty ("host:port"): "N: StartChat" is answered with this relay and relayCredential.
    std::string relay;
    std::string relayCredential = "relay-credential-1";
};

class FetionPeer {
public:
    explicit FetionPeer(FetionAccount account = {}, FetionPeerOptions options = {});
    ~FetionPeer();
    FetionPeer(const FetionPeer&) = delete;
    FetionPeer& operator=(const FetionPeer&) = delete;

    std::string NavigationHost() const;  // "127.0.0.1:<port>"
    std::string SignInHost() const;      // "localhost:<port>", as the test certificate names it
    std::string SignInUrl() const;       // what the configuration names
    std::string PictureUrl() const;
    static std::vector<std::string> ServiceDomains();
    int ProxyPort() const;
    const std::string& CaFile() const;
    const FetionAccount& Account() const { return account_; }

    std::vector<FetionHttpRequest> HttpRequests() const;
    // The bytes the proxy received on a connection (0: the first), as they came.
    std::string SipcReceived(int connection = 0) const;
    // Every SIP-C packet the proxy read, in order, over all connections.
    std::vector<SipcPacket> SipcPackets() const;
    // Waits until the proxy has read at least count packets; false after timeoutMs.
    bool WaitSipcPackets(std::size_t count, int timeoutMs = WaitLimitMs()) const;
    // Waits until every proxy connection has ended (the client closed it).
    void WaitSipcClosed();
    int SipcConnections() const;
    int FailedHandshakes() const;
    // The verification pictures served so far, in order.
    std::vector<std::string> Pictures() const;

    // Sends bytes to the client on the newest proxy connection; false when there is none.
    bool Push(const std::string& bytes);
    // Drops the newest proxy connection.
    void DropSipc();
    // The first packet the proxy read, from number `from` on, that matches; waits up to timeoutMs for it.
    std::optional<SipcPacket> WaitSipc(const SipcMatch& match, std::size_t from = 0,
                                       int timeoutMs = WaitLimitMs()) const;

    // The service's answers, for hooks that change one thing of them.
    std::string SignInAnswer() const;
    std::string PersonalInfoAnswer() const;
    std::string ContactListAnswer() const;

private:
    struct Impl;
    FetionAccount account_;
    FetionPeerOptions options_;
    std::unique_ptr<Impl> impl_;
};

struct RelayPacket {
    int connection;  // 0 for the first connection the relay accepted
    SipcPacket packet;
};

struct FetionRelayOptions {
    // First say on every packet; true when the hook dealt with it.
    std::function<bool(SipcLink&, const SipcPacket&, int connection)> hook;
    bool enterOnInvite = true;  // the peer's "UserEntered" follows the answer to "N: InviteBuddy"
    std::string credential = "relay-credential-1";
};

// A relay server of conversations on 127.0.0.1. By default it answers a register that shows its credential, an
// invitation of a buddy (then the buddy enters) and every message with 200 OK, and ends a connection on "B".
class FetionRelay {
public:
    explicit FetionRelay(FetionRelayOptions options = {});
    ~FetionRelay();
    FetionRelay(const FetionRelay&) = delete;
    FetionRelay& operator=(const FetionRelay&) = delete;

    std::string Address() const;  // "127.0.0.1:<port>"
    int Connections() const;
    std::vector<RelayPacket> Packets() const;
    std::optional<RelayPacket> Wait(const SipcMatch& match, std::size_t from = 0, int timeoutMs = WaitLimitMs()) const;
    bool Push(int connection, const std::string& bytes);
    void Drop(int connection);
    // True when the client closed the connection (after its script ended).
    bool Ended(int connection) const;

private:
    struct Impl;
    FetionRelayOptions options_;
    std::unique_ptr<Impl> impl_;
};

}  // namespace kvtest
