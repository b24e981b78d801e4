// A scripted Fetion service on 127.0.0.1 for the client's tests: the navigation host (plain HTTP: the system
// configuration and new verification pictures), the sign-in host (HTTPS with the test certificate) and the SIP-C
// proxy. It answers with the service's bytes and checks what the client proves: the password digest of the
// sign-in and the digest answer of the register. Hooks let a test change single answers or go on talking on the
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
// A relay server of conversations is a plain ScriptedPeer whose script reads and answers through a SipcLink; the
// proxy names it in its answer to "N: StartChat" (options.sipc) or in an invitation sent from options.signedIn.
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

// The proxy's end of one client connection.
class SipcLink {
public:
    explicit SipcLink(PeerConnection& connection, std::function<void(const SipcPacket&)> record = {})
        : connection_(connection), record_(std::move(record))
    {
    }
    // One packet; the CR LF that the client puts after each packet on this connection is skipped.
    std::optional<SipcPacket> Read(int timeoutMs = 10000);
    bool Send(std::string_view bytes) { return connection_.Send(bytes); }
    PeerConnection& Connection() { return connection_; }

private:
    PeerConnection& connection_;
    std::function<void(const SipcPacket&)> record_;
};

// "SIP-C/2.0 <status>" answering request with its I and Q lines, the given lines, and L and body when given.
std::string SipcReply(const SipcPacket& request, const std::string& status, const std::vector<std::string>& lines = {},
                      const std::string& body = "");
// A packet of the peer's own: the first line, the given lines, L and body when given.
std::string SipcRequest(const std::string& firstLine, const std::vector<std::string>& lines,
                        const std::string& body = "");

struct FetionPeerOptions {
    // First say on every HTTP request.
    std::function<FetionHttpReply(const FetionHttpRequest&)> http;
    // First say on every SIP-C packet; true when the hook dealt with it (answered or left it unanswered).
    std::function<bool(SipcLink&, const SipcPacket&)> sipc;
    // Runs on the proxy connection once the subscription is answered; the peer's own answers go on after it.
    std::function<void(SipcLink&)> signedIn;
    std::string pictureCode;            // not empty: the sign-in asks for a picture and takes this code
    bool untrustedCertificate = false;  // the sign-in host shows a certificate that no client trusts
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
    bool WaitSipcPackets(std::size_t count, int timeoutMs = 10000) const;
    // Waits until every proxy connection has ended (the client closed it).
    void WaitSipcClosed();
    int SipcConnections() const;
    int FailedHandshakes() const;
    // The verification pictures served so far, in order.
    std::vector<std::string> Pictures() const;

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

}  // namespace kvtest
