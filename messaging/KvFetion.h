// TKvFetion: the Fetion client component. The sign-in asks the navigation host for the system configuration (plain
// HTTP), signs in at the HTTPS sign-in address (with verification pictures when the service asks for them),
// connects to the SIP-C proxy that the configuration names, registers with a digest answer, loads the user's own
// data and contact list, and subscribes to the contacts' presence. Everything runs on the main thread; every wait
// pumps the event loop, so the page stays usable and its cancel button works.
//
//   TKvFetion fetion("KvFetion1");
//   fetion.SetNavigationHost(...); fetion.SetSignInHost(...); fetion.SetServiceDomains({...});
//   fetion.OnError = [](TKvFetion&, int& code, std::string& text) { ...; code = 200; };  // 200: no exception
//   fetion.OnLogedSeirNum = [](TKvFetion& f, const TKvPicture& pic) { ... later f.SetSeriNum(typed); };
//   fetion.SetPhoneNum("13800138000");
//   fetion.Login(password);   // returns when signed in (OnLoged), failed (OnError, exception) or aborted
//   fetion.SendMsg(*fetion.FindContactByUri(uri), "text", !contact.OnLine);  // OnSendUnSuccessEvent when it fails
//   ...                       // a listener thread and the session threads dispatch what arrives (OnRecivedMsg, ...)
//   fetion.Logout();          // OnLogOut
#pragma once

#include "Event.h"
#include "KvFetionContact.h"
#include "KvFetionPackage.h"
#include "KvHttp.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QTimer;
class TKvListenThread;
class TKvSessionSocketPool;
class TKvSessionWorkItem;  // a conversation on a relay connection

namespace kv {
class TTCPBlockSocket;
}

namespace pugi {
class xml_document;
class xml_node;
}

enum TFriendRequestHStyle { KVFH_Deny, KVFH_Accept, KVFH_Ignore };

// A verification picture as the service sent it; the kind names the decoder its first bytes call for.
enum TKvPictureKind { Kv_PicBitmap, Kv_PicJpeg, Kv_PicGif, Kv_PicPng };
struct TKvPicture {
    TKvPictureKind Kind = Kv_PicPng;
    std::string Bytes;
};

// Somebody who asks to add the user.
struct TRequestContact {
    std::string Uri;
    std::string Desc;
    kv::TDateTime Time = 0;
    bool TypeFlag = false;  // the type attribute equals 1
    int PhraseId = 0;
    std::string UserId;
};

// The SIP side of the client: the user's SIP domain.
class TKvSIPC {
public:
    virtual ~TKvSIPC() = default;
    const std::string& SipDomain() const { return sipDomain_; }

protected:
    std::string sipDomain_;
};

class TKvFetion : public TKvSIPC {
public:
    using TNotifyEvent = std::function<void(TKvFetion& sender)>;
    using TLogFetionEvent = std::function<void(TKvFetion& sender, const std::string& logMsg)>;
    using TErrorEvent = std::function<void(TKvFetion& sender, int& errCode, std::string& contMsg)>;
    using TLogedOnSeirNumEvent = std::function<void(TKvFetion& sender, const TKvPicture& pic)>;
    // A refused code comes with the new picture and false, an accepted one with null and true.
    using TOnSetSeriNumRet = std::function<void(TKvFetion& sender, const TKvPicture* seriNumPic, bool setSeriNumRight)>;
    using TRecivedMsgEvent =
        std::function<void(TKvFetion& sender, const std::string& from, kv::TDateTime recDate, const std::string& msg)>;
    using TGetSystemMsg = std::function<void(TKvFetion& sender, const std::string& from, kv::TDateTime getDate,
                                             const std::string& msgContentType, const std::string& msg)>;
    using TContactChangeEvent = std::function<void(TKvFetion& sender, TKvFetionContact& contact)>;
    using TFriendAddRequestEvnet =
        std::function<void(TKvFetion& sender, const TRequestContact& reqContact, TFriendRequestHStyle& accept,
                           std::string& localDisplayName, TContactGroup*& group)>;
    using TSendUnSuccessEvent = std::function<void(TKvFetion& sender, const std::string& toSid, const std::string& msg)>;
    using TUnParserPackEvnet = std::function<void(TKvFetion& sender, TKvFetionPackage& package)>;

    // The name goes into the names of the client's events, which keeps two clients of one process apart.
    explicit TKvFetion(const std::string& name = "KvFetion");
    ~TKvFetion() override;
    TKvFetion(const TKvFetion&) = delete;
    TKvFetion& operator=(const TKvFetion&) = delete;

    // ---- properties
    const std::string& Name() const { return name_; }
    const std::string& About() const { return about_; }
    void SetAbout(const std::string& v) { about_ = v; }
    bool ReceiveHtmlMsg() const { return receiveHtmlMsg_; }  // sessions also accept "text/html-fragment"
    void SetReceiveHtmlMsg(bool v) { receiveHtmlMsg_ = v; }
    bool DoCheck() const { return doCheck_; }
    void SetDoCheck(bool v) { doCheck_ = v; }
    bool MsgWithNewServer() const { return msgWithNewServer_; }  // instant messages go through a session
    void SetMsgWithNewServer(bool v) { msgWithNewServer_ = v; }
    bool LongMsgSend() const { return longMsgSend_; }  // SMS go out as "SendCatSMS"
    void SetLongMsgSend(bool v) { longMsgSend_ = v; }
    int Timeout() const { return timeout_; }  // ms: the wait for an answer; also the HTTP object's
    void SetTimeout(int ms);
    const std::string& PhoneNum() const { return phoneNum_; }
    // Another number drops a service number that an earlier sign-in filled in.
    void SetPhoneNum(const std::string& v);
    const std::string& FetionNum() const { return fetionNum_; }  // when set, the sign-in uses it
    void SetFetionNum(const std::string& v);
    TKvOnLineStyle LoginOnLineStyle() const { return loginOnLineStyle_; }
    void SetLoginOnLineStyle(TKvOnLineStyle v) { loginOnLineStyle_ = v; }
    unsigned KeepActiveTime() const { return keepActiveTime_; }  // s between keep-alives
    void SetKeepActiveTime(unsigned seconds) { keepActiveTime_ = seconds; }

    // ---- service settings: host[:port] of the navigation and sign-in hosts, the service domains, the salt
    const std::string& NavigationHost() const { return navigationHost_; }
    void SetNavigationHost(const std::string& v) { navigationHost_ = v; }
    const std::string& SignInHost() const { return signInHost_; }
    void SetSignInHost(const std::string& v) { signInHost_ = v; }
    const std::vector<std::string>& ServiceDomains() const { return serviceDomains_; }
    void SetServiceDomains(const std::vector<std::string>& v) { serviceDomains_ = v; }
    const std::string& Salt() const { return salt_; }  // 8 hex digits
    void SetSalt(const std::string& v) { salt_ = v; }

    // ---- events
    TLogFetionEvent OnLoging;
    TErrorEvent OnError;
    TLogedOnSeirNumEvent OnLogedSeirNum;
    TOnSetSeriNumRet OnSetSeriNumRet;
    TNotifyEvent OnLoged;
    TNotifyEvent OnLogOut;
    TRecivedMsgEvent OnRecivedMsg;
    TGetSystemMsg OnGetSystemMsg;
    TContactChangeEvent OnContactChange;
    TFriendAddRequestEvnet OnFriendAddRequest;
    TNotifyEvent OnUserLogetOtherSpace;
    TSendUnSuccessEvent OnSendUnSuccessEvent;
    TUnParserPackEvnet OnUnParserPack;

    // ---- what the pages read
    TContactList& ContactList() { return contactList_; }
    const TContactList& ContactList() const { return contactList_; }
    TKvFetionContact* OwnContact() const { return ownContact_.get(); }  // null when signed out
    bool LogedIn() const { return logedIn_; }
    // The last status code: a reply code, an HTTP result, a socket error number, 408 for a time-out, 1000 for a
    // cancelled code or an aborted sign-in.
    int StatusCode() const { return statusCode_; }

    // ---- operations
    void Login(const std::string& password);
    void Logout();
    // Ends every session, sets Stopped and AbortEvent: running waits give up. Signs nothing out.
    void Abort();
    void SetSeriNum(const std::string& code);
    void CancelSetSeriNum();
    // Null when signed out; the own contact (case ignored), an ungrouped contact (exact), a grouped one (case
    // ignored).
    TKvFetionContact* FindContactByUri(const std::string& uri) const;

    // Sends a message, or an SMS, to the contact: on its conversation when it has one; an SMS, or any message
    // without MsgWithNewServer, on the main connection in pieces of at most 180 GBK bytes; else on a new
    // conversation. False, after OnSendUnSuccessEvent, when it could not go out.
    bool SendMsg(TKvFetionContact& contact, const std::string& text, bool sms);

    // The HTTP object, for its TLS settings (the trusted certificates) and its proxy.
    TKvHttpRequest& Http() { return http_; }

    // The clock of the pending table and the session pool: milliseconds, 32 bits, wrapping. Tests set their own.
    std::uint32_t TickCount() const;
    void SetTickCount(std::function<std::uint32_t()> clock) { tickCount_ = std::move(clock); }
    // The interval of the keep-alive tick (60000 ms); each tick counts as 60 s of KeepActiveTime.
    void SetKeepAliveInterval(int ms);

    // ---- the ground of the listener, the sessions and the dispatch
    bool Stopped() const { return stopped_.load(); }
    bool Busy() const { return busy_.load(); }  // an invitation reads its first packet: no tick
    // A read of the listener, of a conversation or of a wait for a reply runs on the main thread and pumps its
    // loop: the client must not be freed until it has returned.
    bool Reading() const { return readDepth_ > 0; }
    int KeepAliveElapsed() const { return keepAliveElapsed_; }
    kv::TTCPBlockSocket& MainSocket() { return *mainSocket_; }
    TKvSessionSocketPool& SessionPool() { return *sessionPool_; }
    // The user as the requests name them: the SIP domain and the service number.
    TKvSipcUser SipcUser() const { return {sipDomain_, fetionNum_}; }
    // The packet of every request on the main connection; its CallId and CSeq run on from request to request.
    TKvFetionPackage& MainPacket() { return mainPacket_; }
    kv::TEvent& AbortEvent() { return abortEvent_; }
    kv::TEvent& ListenWaitEvent() { return listenWaitEvent_; }
    // Routes a read packet of the main connection (session null) or of a conversation; packets nothing handles
    // reach OnUnParserPack.
    void Dispatch(TKvFetionPackage& packet, TKvSessionWorkItem* session);
    // True as soon as bytes are buffered or the connection is readable (or closed); pumps the event loop between
    // 1-ms polls. False when ms passed or AbortEvent is set.
    bool WaitForData(kv::TTCPBlockSocket& socket, int ms);
    // One packet of the main connection; firstWait 0 means Timeout. A broken packet closes the connection.
    KvFetion::TReadResult ReadPackage(TKvFetionPackage& packet, int firstWait);
    // One packet of any connection with the grammar's options, after waiting firstWait ms for it to begin.
    KvFetion::TReadResult ReadPackage(kv::TTCPBlockSocket& socket, TKvFetionPackage& packet, int firstWait,
                                      const KvFetion::TPackageReadOptions& options);
    // Sends the main packet's text on the main connection, with the CR LF that ends every packet there.
    void SendMain(const TKvFetionPackage& packet);
    // Waits for the reply to the main packet (method: its method), dispatching other packets meanwhile; pauses the
    // listener. True when it came: text is its A value or else its body, code its status. False: code is 408 for
    // a time-out, 400 for a broken packet, 300 when the connection closed, 1000 when aborted.
    bool WaitAnswer(const std::string& method, std::string& text, int& code);
    // The same on a conversation: waits for the reply to the session's packet, dispatching other packets as
    // packets of the session. True only for 200 and 280. The packet is cleared when the reply came, and kept as
    // built when it did not.
    bool WaitSessionAnswer(TKvSessionWorkItem& session, const std::string& method, int& code, std::string& text);
    // Sends the text on the main connection, with the CR LF that ends every packet there.
    void SendMainText(const std::string& text);

    // The table of sent commands that wait for a reply: lines "cmd:M;I:5;Q:1=Msg:...".
    const std::vector<std::string>& PendingTable() const { return pendingTable_; }
    // text empty: the packet's body up to its first line break, cut to 24 GBK bytes, "......" after it.
    void AddPending(const TKvFetionPackage& packet, const std::string& command, const std::string& text,
                    bool mustHandle);
    // Removes the first entry of the reply's name; false when there is none. value gets the entry's value.
    bool RemovePending(const TKvFetionPackage& reply, std::string* value = nullptr);
    // The 60-s tick. With Stopped set it empties the table of commands that wait for a reply.
    void OnKeepAliveTimer();

private:
    static constexpr int kSipcRequests = 6;       // sends of one SIP-C request before it gives up
    static constexpr int kKeepAliveTick = 60000;  // ms between the ticks of the keep-alive timer

    // A failure that ends the sign-in; raise: an exception with the text follows unless OnError set the code to 0
    // or 200.
    void Fail(int code, const std::string& text, bool raise);
    bool Aborted();
    void DoLoging(const std::string& text);
    void SignIn();
    void EndSignIn();
    void SignOut(bool notify);
    void DropConnection();

    // HTTP steps
    struct THttpCall;
    enum class THttpResult { Answered, Failed, Aborted };
    THttpResult HttpRequest(const THttpCall& call, pugi::xml_document& doc, int& code);
    bool DownloadSystemConfig();
    void TakeSystemConfig(const pugi::xml_document& doc);
    bool SsiSignIn();
    std::string SignInUrl() const;
    bool TakeSignInAnswer(const pugi::xml_document& doc, int& code);
    bool PictureExchanges(const pugi::xml_document& challenge, const std::string& url, int& code);
    int WaitForCode();
    bool AcceptSignInUrl(const std::string& url) const;
    std::string DefaultSsiUrl() const;
    std::string DefaultPicCodeUrl() const;

    // SIP-C steps
    bool ConnectProxy();
    bool Register();
    bool Request(const std::function<void(bool repeat)>& build, const std::string& method, const char* retryText,
                 std::string& text);
    bool RequestXml(const std::function<void(bool repeat)>& build, const char* retryText, pugi::xml_document& doc);
    bool GetPersonalInfo();
    bool GetContactList();
    bool GetContactsInfo(const pugi::xml_document& request);
    bool Subscribe();

    // Joins of the session pool and the listener thread.
    void CloseSessions();
    void StartListening();
    void JoinListener();
    bool AwaitReply(kv::TTCPBlockSocket& socket, const TKvSIPCDataPackage& request, TKvSessionWorkItem* session,
                    TKvFetionPackage& reply, int& code);
    KvFetion::TPackageReadOptions SessionReadOptions() const;
    bool RegisterSession(TKvSessionWorkItem& item, const std::string& credential, int& code);
    // Sets the status code and fires OnError; no exception.
    void ReportError(int code, const std::string& text);
    friend class TKvListenThread;
    friend class TKvSessionSocketPool;
    friend class TKvSessionWorkItem;
    // A read of the listener or a session that runs inside another one's pumps only looks for data: the outer one
    // waits, so the main thread never stacks up waits.
    struct TReadScope {
        TKvFetion& client;
        const bool nested;
        explicit TReadScope(TKvFetion& c) : client(c), nested(c.readDepth_ > 0) { ++client.readDepth_; }
        ~TReadScope() { --client.readDepth_; }
    };

    // Dispatch
    enum class TStopReason { Deregistered, Disconnected, Dropped };
    void Stop(TStopReason reason);
    void HandleOkReply(TKvFetionPackage& reply);
    void HandleReply(TKvFetionPackage& reply, int code);
    void HandleMessage(TKvFetionPackage& packet, TKvSessionWorkItem* session);
    void HandleBN(TKvFetionPackage& packet, TKvSessionWorkItem* session);
    void HandlePresence(const pugi::xml_node& event);
    void HandleFriendRequest(const pugi::xml_node& event);
    void HandleFriendReply(const TKvFetionPackage& reply);
    void HandleInvite(TKvFetionPackage& packet);
    void SendOnSession(TKvSessionWorkItem& item);
    void ReportUnsent(const std::string& sid, const std::string& text);
    void SendInPieces(const std::string& uri, const std::string& command, const std::string& text);

    std::string name_;
    std::string about_;
    bool receiveHtmlMsg_ = false;
    bool doCheck_ = false;
    bool msgWithNewServer_ = true;
    bool longMsgSend_ = false;
    int timeout_ = 60000;
    std::string phoneNum_;
    std::string fetionNum_;
    bool fetionNumFromAnswer_ = false;
    TKvOnLineStyle loginOnLineStyle_ = Kv_On;
    unsigned keepActiveTime_ = 300;
    std::string navigationHost_;
    std::string signInHost_;
    std::vector<std::string> serviceDomains_;
    std::string salt_ = "5B19C4E2";

    std::unique_ptr<kv::TTCPBlockSocket> mainSocket_;
    TKvHttpRequest http_;
    TKvFetionPackage mainPacket_;
    TKvFetionPackage keepAlivePacket_;
    std::vector<std::string> pendingTable_;  // name=value lines of sent commands that wait for a reply
    TContactList contactList_{this};
    std::unique_ptr<TKvFetionContact> ownContact_;
    std::unique_ptr<QTimer> keepAliveTimer_;
    std::function<std::uint32_t()> tickCount_;
    std::unique_ptr<TKvSessionSocketPool> sessionPool_;
    std::unique_ptr<TKvListenThread> listenThread_;
    int listenerCalls_ = 0;  // depth of the listener's reads on the main thread
    int readDepth_ = 0;      // reads of the listener and the sessions running on the main thread
    bool stopping_ = false;
    kv::TEvent abortEvent_;
    kv::TEvent listenWaitEvent_;
    kv::TEvent setSeriNumEvent_;
    kv::TEvent cancelSetSeriNumEvent_;

    std::string ssiUrl_;
    std::string picCodeUrl_;
    std::string proxyHost_;
    std::string proxyPort_;
    std::string password_;  // UTF-8, kept while signing in
    std::string digest_;    // 40 hex digits, kept while signing in
    std::string cookie_;
    std::string nonce_;
    std::string selfUri_;
    std::string seriNum_;
    std::string subscription_;  // the subscription body the contact list builds
    int statusCode_ = 0;
    std::string statusText_;  // the socket layer's text of a failed connection
    std::atomic<bool> stopped_{false};
    std::atomic<bool> busy_{false};
    int keepAliveElapsed_ = 0;
    bool destroying_ = false;
    bool logedIn_ = false;
    bool signingIn_ = false;
};

namespace KvFetion {

// A process-wide unique event name: owner name, creation time "HH:MM:SS:ZZZ", a sequence number, suffix.
std::string UniqueEventName(const std::string& owner, const std::string& suffix);

// The longest piece of a message or SMS on the main connection, in GBK bytes.
constexpr std::size_t kMessagePiece = 180;
// The text is cut into pieces of at most maxBytes GBK bytes, never inside a character; empty text: none.
std::vector<std::string> SplitByGbkBytes(const std::string& text, std::size_t maxBytes);
// The n-th (0-based) ";"-separated field of a pending value, the part after its first ":".
std::string PendingField(const std::string& value, int n);

}  // namespace KvFetion
