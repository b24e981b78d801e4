// SIP-C packets of the Fetion client: the packet object and the text of every request and reply the client sends,
// the reader that turns received bytes into a packet, the register digest, and the status texts.
//
// A request as built (every line ends in CR LF):
//   R fetion.com.cn SIP-C/2.0        method, the user's SIP domain, "SIP-C/2.0"
//   F: 916098834                     the user's service number
//   I: 1                             CallId
//   Q: 1 R                           CSeq and method
//   ...                              extra lines in the order given ("N: GetPersonalInfo", "T: sip:...", "A: ...")
//   L: 312                           only with a body: its length in UTF-8 bytes
//                                    empty line
//   <args>...</args>                 the body
// On the main connection every packet goes out with one more CR LF after it; on a session as built.
#pragma once

#include "DateTime.h"
#include "KvFetionContact.h"
#include "KvHttp.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The user as a request names them: the SIP domain of its request line and the service number of its F line.
struct TKvSipcUser {
    std::string Domain;
    std::string Number;
};

class TKvSIPCDataPackage {
public:
    virtual ~TKvSIPCDataPackage() = default;

    // Text := the request line: method, the user's SIP domain, "SIP-C/2.0".
    virtual void BuildRequestLine(const std::string& domain);
    void NextSequence();
    void NextCallId();

    std::string Method;  // request word, or in a read packet the method of its Q line
    std::int32_t CallId = 0;
    std::string Text;    // the built packet
    std::int32_t CSeq = 0;
    std::string ContentType;
};

class TKvFetionPackage : public TKvSIPCDataPackage {
public:
    // Text := the request line and the F (From), I and Q lines.
    void BuildRequestLine(const std::string& domain) override;
    // Sets Method and Body, From from the user's service number, writes the request line, F, I and Q, the extra
    // lines in order (Event from an "N:" line, To from a "T:" line), then L, the empty line and the body, or only
    // the empty line without a body. Changes neither CallId nor CSeq.
    void Build(const TKvSipcUser& user, const std::string& method, const std::vector<std::string>& lines,
               const std::string& body);
    void Clear();
    bool IsEmpty() const;  // every field empty or 0: nothing was read

    // The requests. Each sets CallId and CSeq as its comment says before it builds. The register carries the
    // presence of the sign-in.
    void BuildRegister(const TKvSipcUser& user, TKvOnLineStyle presence);  // I + 1, Q + 1
    // I and Q of the register it answers.
    void BuildRegisterWithAuth(const TKvSipcUser& user, TKvOnLineStyle presence, const std::string& authValue);
    void BuildGetPersonalInfo(const TKvSipcUser& user);                     // I + 1, Q 1
    void BuildGetContactList(const TKvSipcUser& user);                      // I + 1, Q 1
    // I + 1, Q 1 (a repeat: Q + 1).
    void BuildGetContactsInfo(const TKvSipcUser& user, const std::string& body, bool repeat);
    void BuildSubscribe(const TKvSipcUser& user, const std::string& body);  // I + 1, Q 1
    void BuildEndSubscription(const TKvSipcUser& user);                     // I + 1, Q 3
    void BuildUnregister(const TKvSipcUser& user);                          // I + 1, Q 1
    // The keep-alive register: Q + 1, the request line with F (From as set), I, Q and the empty line.
    void BuildKeepAlive(const std::string& domain);
    // A message or SMS to uri with the event "CatMsg", "SendSMS" or "SendCatSMS": Q 1, I unchanged.
    void BuildMessage(const TKvSipcUser& user, const std::string& uri, const std::string& event,
                      const std::string& text);
    void BuildStartChat(const TKvSipcUser& user);                           // Q 1, I unchanged
    void BuildInviteBuddy(const TKvSipcUser& user, const std::string& uri);  // Q 1, I unchanged
    void BuildHandleContactRequest(const TKvSipcUser& user, const std::string& body);  // Q 1, I unchanged
    // The register of a session at a relay: I 1, Q 0; text/html-fragment too when the client receives HTML.
    void BuildSessionRegister(const TKvSipcUser& user, const std::string& credential, bool receiveHtml);
    void BuildSessionEnd(const TKvSipcUser& user);                          // "B": I + 1, Q 1, no body
    // "SIP-C/2.0 200 OK" with this packet's From, CallId, CSeq and Method; clears Event and To.
    void BuildOkReply();

    std::string From;
    std::string To;
    std::string Event;
    std::string Body;       // UTF-8 text
    kv::TDateTime Date = 0;  // China time; 0 when none was read
    std::string Auth;
    std::string FirstLine;  // first line of a read packet
};

namespace KvFetion {

// Longest body a peer may announce, and the longest header part of a received packet.
constexpr std::size_t kMaxBodySize = std::size_t{4} << 20;
constexpr std::size_t kMaxHeaderSize = std::size_t{64} << 10;

enum TReadResult {
    Read_Nothing,  // no line came: the packet stays empty
    Read_Packet,   // a whole packet
    Read_Broken,   // the packet ended early, or its header or body passed the limits: the stream is out of step
};

struct TPackageReadOptions {
    bool MainConnection = true;  // a line that begins with "." loses that character
    int LineWait = 60000;        // ms for each line
    int BodyWait = 60000;        // ms without body data before the read gives up
    int PacketWait = 60000;      // ms for the whole packet, from the read's start
    int PieceWait = 1;           // ms of each body read between pumps
    std::function<void()> Pump;  // runs between body pieces
};

// Reads one packet: lines up to the first empty line (empty lines before the first are skipped), the first stored
// as FirstLine, header lines by their letter (I Q N F D C W A L), then exactly L bytes of body. The nonce of a W
// line goes to *nonce when given. An L value that is not a count of bytes, or a packet not whole within PacketWait,
// is Read_Broken.
TReadResult ReadPackage(KvHttp::THttpSource& source, TKvFetionPackage& packet, const TPackageReadOptions& options,
                        std::string* nonce = nullptr);

// The status of a reply: true when firstLine begins "SIP-C/2.0" or "SIP-C/4.0"; code is the number after it.
bool StatusOf(std::string_view firstLine, int& code);
// True when the reply answers the request: the same CSeq, Method (exact case) and CallId.
bool Answers(const TKvSIPCDataPackage& reply, const TKvSIPCDataPackage& request);

// The Chinese text of a status code; any other code gives `text` unchanged.
std::string ErrorText(int code, const std::string& text = "");
// Raises Exception with the code's text unless the code is 0 or 200.
void CheckCode(int code);

// "SIP-C/2.0 200 OK" with F, I and "Q: cseq method", and the empty line.
std::string OkReply(const std::string& from, std::int32_t callId, std::int32_t cseq, const std::string& method);
// The reply to a message on a session: F is the SIP address of the session's peer.
std::string SessionOkReply(const std::string& peerUri, std::int32_t callId, std::int32_t cseq,
                           const std::string& method);

// The presence number of the register: 400, 600, 100 or 0.
int PresenceValue(TKvOnLineStyle style);

// The sign-in digest: upper-case hex of SHA1 over the salt's 4 bytes and SHA1 of the UTF-8 password.
std::string PasswordDigest(std::string_view passwordUtf8, std::string_view saltHex);
// 32 upper-case hex digits from four random numbers, each at least 2^28 and below 2^31 - 1.
std::string NewCnonce();
std::string Md5Hex(std::string_view bytes);  // upper-case hex of MD5
// The register answer's response from the service number, the SIP domain, the sign-in digest, nonce and cnonce.
std::string DigestResponse(std::string_view sid, std::string_view domain, std::string_view digest,
                           std::string_view nonce, std::string_view cnonce);
// Digest algorithm="SHA1-sess",response="...",cnonce="...",salt="...",ssic="..."
std::string AuthHeaderValue(std::string_view response, std::string_view cnonce, std::string_view saltHex,
                            std::string_view ssic);

// An RFC 1123 date in GMT as China time (GMT + 8); the current time when empty or unreadable.
kv::TDateTime ParseDate(std::string_view value);

// Parts of a SIP address "sip:916098834@fetion.com.cn;p=1234": the service number between ":" and "@", the
// domain between "@" and ";".
std::string SidOfUri(std::string_view uri);
std::string DomainOfUri(std::string_view uri);

}  // namespace KvFetion
