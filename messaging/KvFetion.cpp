// TKvFetion: the component, its properties, the sign-in road and the sign-out (dispatch and sending are in
// KvFetionDispatch.cpp).
#include "KvFetion.h"

#include "BlockSocket.h"
#include "KvFetionSession.h"
#include "KvFetionXml.h"
#include "Codecs.h"
#include "Exception.h"
#include "KvTextRoutines.h"
#include "Thread.h"

#include <QTimer>

#include <pugixml.hpp>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
using KvFetionXml::Attribute;
using KvFetionXml::FindElement;
using KvFetionXml::FirstElement;
using KvFetionXml::LoadXml;
using KvFetionXml::XmlText;

// Sent as the User-Agent header of every HTTP step; the same version string goes into the client
// element of ConfigRequest.
constexpr char kUserAgent[] = "IIC2.0/PC 3.5.2570";
// Texts passed to Request as retryText and shown through DoLoging before a request that timed out
// is sent again.
constexpr char kInfoRetryText[] = "获取自身信息失败！获取超时";
constexpr char kListRetryText[] = "获取好友列表失败！网络超时";
// Stands in for the mobile number of a contact whose answer in GetContactsInfo has no mobile-no
// attribute.
constexpr char kUndisclosed[] = "未公开";
// Status text set by HttpRequest when a URL has no host.
constexpr char kNoHostText[] = "服务器地址未设置";
// HttpRequest counts failed sends and unparsable answers apart, each stopping at six, so one call
// can send eleven times when both kinds occur (five of one, six of the other).
constexpr int kHttpSends = 6;      // sends of one HTTP request before the step gives up

// Percent-encodes every byte outside the unreserved set of letters, digits and "-._~", in
// upper-case hex. A space gives "%20" and ';' gives "%3B"; a multi-byte UTF-8 character gives one
// triple per byte.
std::string UrlEncode(std::string_view text)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    // The byte is taken as unsigned so that c >> 4 stays in 0..15 for bytes of 0x80 and above:
    // 0xE4 gives "%E4".
    for (unsigned char c : text) {
        bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                          c == '.' || c == '_' || c == '~';
        if (unreserved) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

// An owned copy, so the text can be kept in members after the XML document it was read from is
// gone.
std::string Trimmed(std::string_view s) { return std::string(kv::TrimBlanks(s)); }

// Used to accept subdomains of the sign-in host: with tail ".h", the host "a.h" matches and "xh"
// does not.
bool EndsWithNoCase(std::string_view s, std::string_view tail)
{
    return s.size() >= tail.size() && kv::SameTextAscii(s.substr(s.size() - tail.size()), tail);
}

// The request body of the system configuration.
std::string ConfigRequest(const std::string& mobileNo)
{
    // Builds a config element holding the user's mobile number, a client element, and one element
    // per name in versions, each carrying that version attribute.
    pugi::xml_document doc;
    pugi::xml_node config = doc.append_child("config");
    config.append_child("user").append_attribute("mobile-no") = mobileNo.c_str();
    pugi::xml_node client = config.append_child("client");
    client.append_attribute("type") = "PC";
    client.append_attribute("version") = "3.5.2570";
    client.append_attribute("platform") = "W5.1";
    const std::pair<const char*, const char*> versions[] = {
        {"servers", "0"}, {"service-no", "69"}, {"parameters", "81"}, {"hints", "72"},
        {"http-applications", "109"}, {"client-config", "2.0.0.0"}, {"services", "0"}, {"banners", "0"}};
    for (const auto& [name, version] : versions) config.append_child(name).append_attribute("version") = version;
    return XmlText(doc);
}

// The picture's first bytes choose its decoder; false for any other kind.
bool DecodePicture(std::string_view base64, TKvPicture& picture)
{
    // The whole text is decoded before the kind is chosen, so Bytes stays filled even when the
    // result is false. Only the first two bytes are compared, against four fixed prefixes.
    picture.Bytes = kv::DecodeBase64(base64);
    const std::string& b = picture.Bytes;
    if (b.starts_with("BM"))
        picture.Kind = Kv_PicBitmap;
    else if (b.starts_with("\xFF\xD8"))
        picture.Kind = Kv_PicJpeg;
    else if (b.starts_with("GI"))
        picture.Kind = Kv_PicGif;
    else if (b.starts_with("\x89P"))
        picture.Kind = Kv_PicPng;
    else
        return false;
    return true;
}

// Fills a contact from an element of the service's personal attributes.
void TakePersonal(TKvFetionContact& contact, const pugi::xml_node& personal)
{
    // A missing birthday-valid attribute reads as false, the pugixml default of as_bool.
    contact.NickName = Attribute(personal, "nickname");
    contact.City = Attribute(personal, "city");
    contact.Impresa = Attribute(personal, "impresa");
    contact.BirthDate = Attribute(personal, "birth-date");
    contact.BirthdayValid = personal.attribute("birthday-valid").as_bool();
    contact.Nation = Attribute(personal, "nation");
    contact.Province = Attribute(personal, "province");
}

}  // namespace

// Filled positionally at each call site: method, URL, headers, body, then parseCode. With -1 no
// HTTP code requires a parsed body.
struct TKvFetion::THttpCall {
    std::string method;
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    int parseCode = -1;  // an answer with this code must parse, or the request is sent again
};

namespace KvFetion {

// The owner name, a time stamp, a dot, a process-wide counter and the suffix: for owner "c1" and
// suffix "Abort" the name is "c1", the stamp, ".1Abort". The atomic counter keeps names apart for
// clients built in the same tick and from several threads.
std::string UniqueEventName(const std::string& owner, const std::string& suffix)
{
    static std::atomic<unsigned> sequence{0};
    return owner + kv::EventTimeStamp() + "." + std::to_string(++sequence) + suffix;
}

}  // namespace KvFetion

// ---- construction

TKvFetion::TKvFetion(const std::string& name)
    : name_(name),
      mainSocket_(std::make_unique<kv::TTCPBlockSocket>()),
      keepAliveTimer_(std::make_unique<QTimer>()),
      abortEvent_(KvFetion::UniqueEventName(name, "Abort")),
      listenWaitEvent_(KvFetion::UniqueEventName(name, "ListenWait")),
      setSeriNumEvent_(KvFetion::UniqueEventName(name, "SetSeriNum")),
      cancelSetSeriNumEvent_(KvFetion::UniqueEventName(name, "CancelSetSeriNum"))
{
    // The HTTP client starts with timeout_; SetTimeout keeps the two in step afterwards.
    http_.SetTimeout(timeout_);
    keepAliveTimer_->setInterval(kKeepAliveTick);
    // A tick that arrives while busy_ is set is skipped, not queued for later.
    QObject::connect(keepAliveTimer_.get(), &QTimer::timeout, [this] {
        if (!busy_.load()) OnKeepAliveTimer();
    });
    // The pool gets a reference to this client, so it is made last, once the sockets and events
    // exist.
    sessionPool_ = std::make_unique<TKvSessionSocketPool>(*this);
}

TKvFetion::~TKvFetion()
{
    // With destroying_ set, Logout signs out without raising OnLogOut from the destructor.
    destroying_ = true;
    Logout();
    // The threads wait on this client's events: they end before the events go.
    JoinListener();
    listenThread_.reset();
    sessionPool_.reset();
}

std::uint32_t TKvFetion::TickCount() const
{
    // A set tickCount_ replaces the clock. Otherwise steady-clock milliseconds are cut to 32 bits,
    // so the value wraps about every 49.7 days (2^32 ms).
    if (tickCount_) return tickCount_();
    return static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count());
}

void TKvFetion::SetKeepAliveInterval(int ms) { keepAliveTimer_->setInterval(ms); }

void TKvFetion::SetTimeout(int ms)
{
    // timeout_ is also read by ConnectProxy, so a change takes effect on the socket at the next
    // sign-in.
    timeout_ = ms;
    http_.SetTimeout(ms);
}

void TKvFetion::SetPhoneNum(const std::string& v)
{
    // Setting the same number again keeps the service number; a service number set through
    // SetFetionNum survives any change of phone number.
    if (v == phoneNum_) return;
    phoneNum_ = v;
    // The service number of the earlier sign-in belongs to the earlier number.
    if (fetionNumFromAnswer_) {
        fetionNum_.clear();
        fetionNumFromAnswer_ = false;
    }
}

void TKvFetion::SetFetionNum(const std::string& v)
{
    // A service number set here is not cleared by SetPhoneNum. While it is non-empty, SsiSignIn
    // skips the system configuration and SignInUrl signs in by sid.
    fetionNum_ = v;
    fetionNumFromAnswer_ = false;
}

// ---- operations

void TKvFetion::Login(const std::string& password)
{
    // Guards against re-entry: a Login that arrives while a sign-in runs (for instance from a
    // handler called during message pumping) or while stopping returns at once.
    if (signingIn_ || stopping_) return;
    // A listener left from an earlier session is waited for before any state is reset.
    JoinListener();
    // A client that an abort stopped while signed in is signed out before it signs in again.
    if (logedIn_ && stopped_.load()) SignOut(false);
    // The abort is cleared before the checks below, so even a Login that then returns without
    // signing in clears an earlier Logout or Abort.
    abortEvent_.ResetEvent();
    stopped_.store(false);
    if (logedIn_ || (phoneNum_.empty() && fetionNum_.empty()) || password.empty()) return;

    signingIn_ = true;
    password_ = password;
    // Runs EndSignIn however SignIn ends, including when Fail throws, so the password stored above
    // is always wiped.
    struct TEnd {
        TKvFetion* client;
        ~TEnd() { client->EndSignIn(); }
    } end{this};
    SignIn();
}

void TKvFetion::SignIn()
{
    // A nonce left from an earlier sign-in is not reused by the digest that Register builds.
    nonce_.clear();
    // Fail raises here unless the sign-in was aborted or the status code is 0 or 200.
    if (!SsiSignIn()) {
        Fail(statusCode_, statusText_, true);
        return;
    }
    DoLoging("开始连接通信服务器....");
    // ConnectProxy and Register report their own failures through Fail, so they just return here.
    if (Aborted() || !ConnectProxy() || !Register()) return;

    // The keep-alive packet reuses the registered From and CallId, and its sequence starts again
    // at 1.
    keepAlivePacket_.Method = "R";
    keepAlivePacket_.From = mainPacket_.From;
    keepAlivePacket_.CallId = mainPacket_.CallId;
    keepAlivePacket_.CSeq = 1;

    DoLoging("开始获取用户信息....");
    if (!GetPersonalInfo()) return;
    DoLoging("开始获取用户好友信息");
    if (!GetContactList()) return;
    // Signing in with the hidden style skips the presence subscription.
    if (loginOnLineStyle_ != Kv_Hide && !Subscribe()) return;

    if (Aborted()) return;
    DoLoging("登录成功");
    // Pumps pending messages so that a Logout or Abort queued by the UI is seen by the check
    // below, before the client counts as signed in.
    kv::ProcessMessages();
    if (Aborted()) return;
    // The flag is set before the listener and timer start, and OnLoged fires last, so its handlers
    // find both running.
    logedIn_ = true;
    keepAliveElapsed_ = 0;
    StartListening();
    keepAliveTimer_->start();
    if (OnLoged) OnLoged(*this);
}

// Whatever way the sign-in ended, the secrets go; a client that is not signed in keeps nothing of it.
void TKvFetion::EndSignIn()
{
    // The secrets are overwritten with zeros before clear, since clear keeps the buffer and its
    // bytes.
    signingIn_ = false;
    password_.assign(password_.size(), '\0');
    password_.clear();
    digest_.assign(digest_.size(), '\0');
    digest_.clear();
    // A failed or aborted sign-in drops the connection and every contact read so far.
    if (!logedIn_) DropConnection();
}

void TKvFetion::DropConnection()
{
    // Shared by a failed sign-in and by SignOut: the main socket, the sessions' contacts, the
    // list, the own contact and the subscription body all go.
    mainSocket_->CloseSocket();
    sessionPool_->ForgetContacts();
    contactList_.Clear();
    ownContact_.reset();
    subscription_.clear();
}

void TKvFetion::Logout()
{
    // The stop and the abort event are set even when not signed in, so a sign-in still running
    // sees them at its next check and ends.
    stopped_.store(true);
    abortEvent_.SetEvent();
    if (!logedIn_) return;
    SignOut(!destroying_);
}

void TKvFetion::SignOut(bool notify)
{
    // Sessions close and the listener is joined before the end-subscription and unregister packets
    // go out, so no other thread uses the main socket meanwhile.
    CloseSessions();
    JoinListener();
    mainPacket_.BuildEndSubscription(SipcUser());
    SendMain(mainPacket_);
    keepAliveTimer_->stop();
    mainPacket_.BuildUnregister(SipcUser());
    SendMain(mainPacket_);
    OnKeepAliveTimer();
    // logedIn_ goes false before the contacts are dropped, so FindContactByUri returns null from
    // then on.
    logedIn_ = false;
    DropConnection();
    if (notify && OnLogOut) OnLogOut(*this);
}

void TKvFetion::Abort()
{
    CloseSessions();
    stopped_.store(true);
    abortEvent_.SetEvent();
}

void TKvFetion::SetSeriNum(const std::string& code)
{
    // The code is stored before the event is set, so WaitForCode never sees the event without the
    // code.
    seriNum_ = code;
    setSeriNumEvent_.SetEvent();
}

void TKvFetion::CancelSetSeriNum() { cancelSetSeriNumEvent_.SetEvent(); }

TKvFetionContact* TKvFetion::FindContactByUri(const std::string& uri) const
{
    // A contact list filled during a sign-in is not searched until the sign-in completes.
    if (!logedIn_) return nullptr;
    if (ownContact_ && kv::SameTextAscii(ownContact_->Uri, uri)) return ownContact_.get();
    // The search order is the own contact, then ungrouped contacts, then each group in turn; the
    // first match is returned.
    for (int i = 0; i < contactList_.GetContactCount(); ++i)
        if (contactList_.GetContact(i)->Uri == uri) return contactList_.GetContact(i);
    for (int g = 0; g < contactList_.GetGroupCount(); ++g) {
        const TContactGroup* group = contactList_.GetGroup(g);
        for (int i = 0; i < group->GetCount(); ++i)
            if (kv::SameTextAscii(group->GetContact(i)->Uri, uri)) return group->GetContact(i);
    }
    return nullptr;
}

// An abort ends the sign-in wherever it is, without an event.
bool TKvFetion::Aborted()
{
    if (!abortEvent_.IsSet()) return false;
    // 1000 is the status of every aborted step, as also set by HttpRequest and PictureExchanges.
    statusCode_ = 1000;
    return true;
}

void TKvFetion::DoLoging(const std::string& text)
{
    if (OnLoging) OnLoging(*this, text);
}

void TKvFetion::Fail(int code, const std::string& text, bool raise)
{
    // An aborted sign-in fires no OnError and raises nothing.
    if (Aborted()) return;
    statusCode_ = code;
    // With an empty text the message is a default one ending in the code, for example "...404".
    std::string message = KvFetion::ErrorText(code, text.empty() ? "登录失败，错误代码：" + std::to_string(code) : text);
    if (OnError) OnError(*this, code, message);
    // Codes 0 and 200 still reach OnError but never raise.
    if (raise && code != 0 && code != 200) throw Exception(KvFetion::ErrorText(code, message));
}

// ---- HTTP steps

// Sends until an answer comes; a time-out, a connection that fails or drops, or an answer with call.parseCode
// whose body does not parse sends again, six times at most for each. False with statusCode_ set: 408 after
// time-outs or bodies that do not parse, 300 after dropped connections, the socket error after failed connects,
// 1000 when aborted.
TKvFetion::THttpResult TKvFetion::HttpRequest(const THttpCall& call, pugi::xml_document& doc, int& code)
{
    // The hosts are settings: without one the request would go to this machine's web server.
    if (call.url.find(":///") != std::string::npos) {
        statusCode_ = kv::TTCPBlockSocket::ErrHostNotFound;
        statusText_ = kNoHostText;
        return THttpResult::Failed;
    }
    int failures = 0, parseFailures = 0;
    for (;;) {
        // Checked before each send; an abort seen after a send returns through here via the
        // continue below.
        if (abortEvent_.IsSet()) {
            statusCode_ = 1000;
            return THttpResult::Aborted;
        }
        http_.Open(call.method, call.url, true);
        for (const auto& [name, value] : call.headers) http_.SetRequestHeader(name, value);
        http_.Document() = call.body;
        http_.Send();
        bool read = false, timedOut = false;
        // Below ready state 3 the request never got through, and the socket's own error is taken
        // as the status.
        if (http_.ReadyState() >= 3) {
            // Polls the response one unit at a time while pumping messages, until it is read,
            // times out or an abort is set.
            while (!(read = http_.ReadResponse(1, timedOut)) && !timedOut && !abortEvent_.IsSet()) {
                kv::ProcessMessages();
                std::this_thread::yield();
            }
        }
        if (abortEvent_.IsSet()) continue;
        code = http_.ResultCode();
        // A response with code 0 counts as a failed send even when it was read.
        if (!read || code == 0) {
            if (http_.ReadyState() < 3) {
                statusCode_ = http_.Sock().LastError();
                statusText_ = http_.Sock().LastErrorDesc();
            } else {
                statusCode_ = timedOut ? 408 : 300;
                statusText_.clear();
            }
            if (++failures >= kHttpSends) return THttpResult::Failed;
            continue;
        }
        // Parsing is tried for every code, but only an answer with call.parseCode has to parse.
        const bool parsed = LoadXml(doc, http_.Document());
        if (code == call.parseCode && !parsed) {
            statusCode_ = 408;
            statusText_.clear();
            if (++parseFailures >= kHttpSends) return THttpResult::Failed;
            continue;
        }
        // A body that is not XML leaves the caller an empty document rather than a partly filled
        // one.
        if (!parsed) doc.reset();
        return THttpResult::Answered;
    }
}

std::string TKvFetion::DefaultSsiUrl() const { return "https://" + signInHost_ + "/ssiportal/SSIAppSignInV2.aspx"; }

std::string TKvFetion::DefaultPicCodeUrl() const { return "http://" + navigationHost_ + "/nav/GetPicCode.aspx"; }

// The digest goes to the sign-in address, so only an HTTPS address on the sign-in host or below it is taken.
bool TKvFetion::AcceptSignInUrl(const std::string& url) const
{
    // Without a sign-in host nothing is accepted, nor is a URL without a scheme.
    if (signInHost_.empty() || url.find("://") == std::string::npos) return false;
    const KvHttp::TUrl u = KvHttp::ParseUrl(url);
    const std::string domain = KvHttp::ParseUrl("https://" + signInHost_).Host;
    return kv::SameTextAscii(u.Protocol, "https") &&
           (kv::SameTextAscii(u.Host, domain) || EndsWithNoCase(u.Host, "." + domain));
}

// False when the step timed out or could not reach the host (statusCode_ tells), or was aborted.
bool TKvFetion::DownloadSystemConfig()
{
    // parseCode 200: a 200 answer whose body is not XML is sent again instead of being read as
    // empty.
    THttpCall call{"POST",
                   "http://" + navigationHost_ + "/nav/getsystemconfig.aspx",
                   {{"Content-Type", "application/oct-stream"},
                    {"User-Agent", kUserAgent},
                    {"Connection", "Keep-Alive"},
                    {"Cache-Control", "no-cache"}},
                   ConfigRequest(phoneNum_),
                   200};
    try {
        pugi::xml_document doc;
        int code = 0;
        if (HttpRequest(call, doc, code) != THttpResult::Answered) return false;
        // Any other answered code still counts as success, with the default sign-in URL; the
        // picture URL and proxy keep their earlier values.
        if (code == 200)
            TakeSystemConfig(doc);
        else
            ssiUrl_ = DefaultSsiUrl();
    } catch (const Exception&) {
        ssiUrl_ = DefaultSsiUrl();
    }
    return true;
}

void TKvFetion::TakeSystemConfig(const pugi::xml_document& doc)
{
    const std::string pic = Trimmed(FindElement(doc, "get-pic-code").child_value());
    const std::string scheme = KvHttp::ParseUrl(pic).Protocol;
    const bool web = pic.find("://") != std::string::npos &&
                     (kv::SameTextAscii(scheme, "http") || kv::SameTextAscii(scheme, "https"));
    // Only an http or https URL is taken for the picture code; anything else falls back to the
    // default.
    picCodeUrl_ = web ? pic : DefaultPicCodeUrl();

    const std::string ssi = Trimmed(FindElement(doc, "ssi-app-sign-in-v2").child_value());
    ssiUrl_ = AcceptSignInUrl(ssi) ? ssi : DefaultSsiUrl();

    const std::string proxy = Trimmed(FindElement(doc, "sipc-proxy").child_value());
    // An empty proxy element keeps the earlier proxy host and port.
    if (proxy.empty()) return;
    const std::size_t colon = proxy.find(':');
    // Without a colon only the host changes and the earlier port stays.
    proxyHost_ = proxy.substr(0, colon);
    if (colon == std::string::npos) return;
    const std::string port = proxy.substr(colon + 1);
    // At most five digits keeps stoi in range. "8080x", "70000" and an empty port after "h:" all
    // give "8080".
    const bool number = !port.empty() && port.size() <= 5 && port.find_first_not_of("0123456789") == std::string::npos &&
                        std::stoi(port) <= 65535;
    proxyPort_ = number ? port : "8080";
}

std::string TKvFetion::SignInUrl() const
{
    const std::string base = ssiUrl_.empty() ? DefaultSsiUrl() : ssiUrl_;
    std::string domains;
    // Domains are joined with an encoded ';': {"a", "b"} gives "a%3bb".
    for (const std::string& domain : serviceDomains_) domains += (domains.empty() ? "" : "%3b") + UrlEncode(domain);
    // A known service number is sent as sid and takes the place of the mobile number.
    const std::string who = fetionNum_.empty() ? "?mobileno=" + UrlEncode(phoneNum_) : "?sid=" + UrlEncode(fetionNum_);
    return base + who + "&domains=" + domains + "&digest=" + UrlEncode(salt_ + digest_);
}

bool TKvFetion::SsiSignIn()
{
    // The code events are reset here so that a code typed or a cancel left from an earlier sign-in
    // does not end the next wait.
    statusCode_ = 0;
    statusText_.clear();
    seriNum_.clear();
    setSeriNumEvent_.ResetEvent();
    cancelSetSeriNumEvent_.ResetEvent();
    DoLoging("准备登录信息.....");
    // The system configuration is fetched only when no service number is known; otherwise the URLs
    // already stored are used.
    if (fetionNum_.empty() && !DownloadSystemConfig()) return false;
    // Kept in digest_ because Register needs it again for the SIP-C challenge; EndSignIn wipes it.
    digest_ = KvFetion::PasswordDigest(password_, salt_);
    const std::string url = SignInUrl();
    DoLoging("开始验证用户身份.....");
    pugi::xml_document doc;
    int code = 0;
    // parseCode 422: a challenge answer must carry XML, or it is sent again.
    THttpCall call{"GET", url, {{"User-Agent", kUserAgent}, {"Connection", "Keep-Alive"}}, "", 422};
    if (HttpRequest(call, doc, code) != THttpResult::Answered) return false;
    if (code == 422) return PictureExchanges(doc, url, code);
    if (code == 200) return TakeSignInAnswer(doc, code);
    statusCode_ = code;
    return false;
}

// A 200 answer: its status-code attribute, the cookie, and the user's SIP address, service number and domain.
bool TKvFetion::TakeSignInAnswer(const pugi::xml_document& doc, int& code)
{
    const pugi::xml_node root = doc.document_element();
    if (!root) {
        statusCode_ = code = 400;
        return false;
    }
    // The status-code attribute overrides the HTTP 200; a missing attribute gives 0 and fails.
    code = root.attribute("status-code").as_int(0);
    std::string cookie = http_.GetHeader("Set-Cookie");
    // Keeps the value of the first cookie: "k=abc; path=/" gives "abc". Without '=', find gives
    // npos and npos + 1 wraps to 0, so the whole first pair is kept.
    cookie = cookie.substr(0, cookie.find("; "));
    cookie_ = cookie.substr(cookie.find('=') + 1);
    statusCode_ = code;
    if (code != 200) return false;

    const std::string uri = Attribute(root.child("user"), "uri");
    // A URI without "sip:" gives no service number and fails with 400.
    const std::string sid = uri.find("sip:") == std::string::npos ? std::string() : KvFetion::SidOfUri(uri);
    const std::string domain = KvFetion::DomainOfUri(uri);
    if (sid.empty() || domain.empty()) {
        statusCode_ = code = 400;
        return false;
    }
    selfUri_ = uri;
    fetionNum_ = sid;
    // Marks the number as the service's answer, so a later SetPhoneNum clears it.
    fetionNumFromAnswer_ = true;
    sipDomain_ = domain;
    return true;
}

bool TKvFetion::PictureExchanges(const pugi::xml_document& challenge, const std::string& url, int& code)
{
    const pugi::xml_node verification = FindElement(challenge, "verification");
    TKvPicture picture;
    // Without a verification element, a handler to show the picture, or a picture of a known kind,
    // the sign-in fails with 422.
    if (!verification || !OnLogedSeirNum || !DecodePicture(verification.child_value(), picture)) {
        statusCode_ = 422;
        return false;
    }
    std::string pictureId = Attribute(verification, "picture-id");
    // The first round hands the picture to OnLogedSeirNum; later rounds hand the new one to
    // OnSetSeriNumRet with false. Rounds go on as long as the service answers 420.
    for (bool first = true;; first = false) {
        if (first)
            OnLogedSeirNum(*this, picture);
        else if (OnSetSeriNumRet)
            OnSetSeriNumRet(*this, &picture, false);
        // A cancel and an abort both end the exchange with 1000.
        if (WaitForCode() != 0) {
            statusCode_ = 1000;
            return false;
        }
        pugi::xml_document doc;
        // The picture id and the typed code are appended to the same sign-in URL; any answer is
        // taken (parseCode -1).
        THttpCall exchange{"GET", url + "&pid=" + UrlEncode(pictureId) + "&pic=" + UrlEncode(seriNum_),
                           {{"User-Agent", kUserAgent}, {"Connection", "Keep-Alive"}}, "", -1};
        if (HttpRequest(exchange, doc, code) != THttpResult::Answered) return false;
        if (code == 200) {
            if (OnSetSeriNumRet) OnSetSeriNumRet(*this, nullptr, true);
            return TakeSignInAnswer(doc, code);
        }
        // Only 420 leads to another round with a new picture; every other code ends the sign-in.
        if (code != 420) {
            statusCode_ = code;
            return false;
        }
        THttpCall newPicture{"GET", picCodeUrl_.empty() ? DefaultPicCodeUrl() : picCodeUrl_,
                             {{"User-Agent", kUserAgent}, {"Connection", "Keep-Alive"}}, "", 200};
        if (HttpRequest(newPicture, doc, code) != THttpResult::Answered) return false;
        const pugi::xml_node certificate = FindElement(doc, "pic-certificate");
        if (code != 200 || !certificate || !DecodePicture(Attribute(certificate, "pic"), picture)) {
            // A 200 answer without a usable certificate or picture fails with 422.
            statusCode_ = code == 200 ? 422 : code;
            return false;
        }
        pictureId = Attribute(certificate, "id");
    }
}

// 0 when a code was typed, 1 when the user cancelled, 2 when aborted; the code events are reset after the wait.
int TKvFetion::WaitForCode()
{
    int which = -1;
    kv::WaitPumping(
        [&] {
            // When several events are set, a typed code wins over a cancel, and a cancel over an
            // abort.
            if (setSeriNumEvent_.IsSet())
                which = 0;
            else if (cancelSetSeriNumEvent_.IsSet())
                which = 1;
            else if (abortEvent_.IsSet())
                which = 2;
            return which >= 0;
        },
        kv::INFINITE_WAIT, 1);
    // Reset so the next round waits for a new code instead of returning at once.
    setSeriNumEvent_.ResetEvent();
    cancelSetSeriNumEvent_.ResetEvent();
    return which;
}

// ---- SIP-C steps

bool TKvFetion::ConnectProxy()
{
    // Any earlier connection is closed; the socket binds to any local address and port and takes
    // timeout_ for connecting and sending.
    mainSocket_->CloseSocket();
    mainSocket_->Bind("0.0.0.0", "0");
    mainSocket_->SetConnectionTimeout(timeout_);
    mainSocket_->SetSendTimeout(timeout_);
    mainSocket_->Connect(proxyHost_, proxyPort_);
    // Any socket error raises through Fail unless the sign-in was aborted.
    if (mainSocket_->LastError() == 0) return true;
    Fail(mainSocket_->LastError(), mainSocket_->LastErrorDesc(), true);
    return false;
}

bool TKvFetion::Register()
{
    std::string text;
    int code = 0;
    mainPacket_.BuildRegister(SipcUser(), loginOnLineStyle_);
    SendMain(mainPacket_);
    // No answer at all fails without raising.
    if (!WaitAnswer("R", text, code)) {
        Fail(code, "", false);
        return false;
    }
    // The first REGISTER must be challenged with 401; any other answer, 200 included, fails and
    // raises.
    if (code != 401) {
        Fail(code, "", true);
        return false;
    }
    const std::string cnonce = KvFetion::NewCnonce();
    const std::string response = KvFetion::DigestResponse(fetionNum_, sipDomain_, digest_, nonce_, cnonce);
    mainPacket_.BuildRegisterWithAuth(SipcUser(), loginOnLineStyle_,
                                      KvFetion::AuthHeaderValue(response, cnonce, salt_, cookie_));
    SendMain(mainPacket_);
    if (!WaitAnswer("R", text, code) || code != 200) {
        Fail(code, "", false);
        return false;
    }
    return true;
}

// Sends the main packet that build makes and awaits its answer, six times at most while the answer times out
// (retryText between the tries). True with the answer's text when it came with 200.
bool TKvFetion::Request(const std::function<void(bool repeat)>& build, const std::string& method,
                        const char* retryText, std::string& text)
{
    int code = 0;
    for (int attempt = 1;; ++attempt) {
        // repeat is true from the second attempt on, so a builder can mark a packet as sent again.
        build(attempt > 1);
        SendMain(mainPacket_);
        if (WaitAnswer(method, text, code)) break;
        // Only a time-out (408) is retried, and only up to kSipcRequests attempts; any other
        // failure ends at once.
        if (code != 408 || attempt == kSipcRequests) {
            Fail(code, "", false);
            return false;
        }
        DoLoging(retryText);
    }
    // An answer with a code other than 200 also fails.
    if (code != 200) {
        Fail(code, "", false);
        return false;
    }
    return true;
}

// Request, whose answer must be XML.
bool TKvFetion::RequestXml(const std::function<void(bool repeat)>& build, const char* retryText,
                           pugi::xml_document& doc)
{
    std::string text;
    if (!Request(build, "S", retryText, text)) return false;
    if (LoadXml(doc, text)) return true;
    // An answer that came with 200 but is not XML fails as 400.
    Fail(400, "", false);
    return false;
}

bool TKvFetion::GetPersonalInfo()
{
    pugi::xml_document doc;
    if (!RequestXml([this](bool) { mainPacket_.BuildGetPersonalInfo(SipcUser()); }, kInfoRetryText, doc)) return false;
    const pugi::xml_node personal = FindElement(doc, "personal");
    // The own contact is created once and kept across sign-ins until DropConnection releases it.
    if (!ownContact_) {
        ownContact_ = std::make_unique<TKvFetionContact>();
        ownContact_->Owner = this;
        ownContact_->OnLine = true;
    }
    TKvFetionContact& own = *ownContact_;
    // Without a mobile-no attribute the number given for sign-in is used.
    own.MobileNo = personal.attribute("mobile-no") ? Attribute(personal, "mobile-no") : phoneNum_;
    own.Sid = fetionNum_;
    own.Uri = selfUri_;
    TakePersonal(own, personal);
    return true;
}

bool TKvFetion::GetContactList()
{
    pugi::xml_document doc;
    if (!RequestXml([this](bool) { mainPacket_.BuildGetContactList(SipcUser()); }, kListRetryText, doc)) return false;
    contactList_.Clear();
    // Groups are made first, so each buddy below can find its group by id.
    for (pugi::xml_node list : FindElement(doc, "buddy-lists").children()) {
        if (list.type() != pugi::node_element) continue;
        TContactGroup* group = contactList_.AddGroup(Attribute(list, "name"));
        group->Id = list.attribute("id").as_int();
    }

    pugi::xml_document subscription;
    pugi::xml_node subscribed = subscription.append_child("args").append_child("subscription").append_child("contacts");
    // The subscription lists the user's own URI first, then every buddy, each with type 3.
    pugi::xml_node own = subscribed.append_child("contact");
    own.append_attribute("uri") = selfUri_.c_str();
    own.append_attribute("type") = "3";

    pugi::xml_document info;
    pugi::xml_node asked = info.append_child("args").append_child("contacts");
    asked.append_attribute("attributes") = "all";
    for (pugi::xml_node buddy : FindElement(doc, "buddies").children()) {
        if (buddy.type() != pugi::node_element) continue;
        const std::string uri = Attribute(buddy, "uri");
        pugi::xml_node entry = subscribed.append_child("contact");
        entry.append_attribute("uri") = uri.c_str();
        entry.append_attribute("type") = "3";
        asked.append_child("contact").append_attribute("uri") = uri.c_str();

        const int listId = buddy.attribute("buddy-lists").as_int();
        // A buddy with a missing or zero list id, or an id no group has, goes into the ungrouped
        // list.
        TContactGroup* group = listId > 0 ? contactList_.FindGroupById(listId) : nullptr;
        TKvFetionContact* contact = group ? group->AddContact(uri) : contactList_.AddContact(uri);
        contact->LocalName = Attribute(buddy, "local-name");
        contact->Sid = KvFetion::SidOfUri(uri);
    }
    // Contact details are asked only when there is at least one buddy; a failure there leaves
    // subscription_ unset.
    if (asked.first_child() && !GetContactsInfo(info)) return false;
    subscription_ = XmlText(subscription);
    return true;
}

bool TKvFetion::GetContactsInfo(const pugi::xml_document& request)
{
    const std::string body = XmlText(request);
    pugi::xml_document doc;
    auto build = [&](bool repeat) { mainPacket_.BuildGetContactsInfo(SipcUser(), body, repeat); };
    if (!RequestXml(build, kListRetryText, doc)) return false;
    for (pugi::xml_node answer : FindElement(doc, "contacts").children()) {
        if (answer.type() != pugi::node_element) continue;
        const std::string uri = Attribute(answer, "uri");
        // The first element child of each answer is taken as the personal attributes.
        const pugi::xml_node personal = FirstElement(answer);
        // Every contact with exactly this URI, grouped or not, is filled, so a URI listed twice
        // gets the same details twice.
        auto fill = [&](TKvFetionContact* contact) {
            if (contact->Uri != uri) return;
            contact->MobileNo = personal.attribute("mobile-no") ? Attribute(personal, "mobile-no") : kUndisclosed;
            TakePersonal(*contact, personal);
            contact->Sid = KvFetion::SidOfUri(contact->Uri);
        };
        for (int i = 0; i < contactList_.GetContactCount(); ++i) fill(contactList_.GetContact(i));
        for (int g = 0; g < contactList_.GetGroupCount(); ++g)
            for (int i = 0; i < contactList_.GetGroup(g)->GetCount(); ++i) fill(contactList_.GetGroup(g)->GetContact(i));
    }
    return true;
}

// The answer is not examined, but a connection that broke or closed ends the sign-in.
bool TKvFetion::Subscribe()
{
    std::string text;
    int code = 0;
    mainPacket_.BuildSubscribe(SipcUser(), subscription_);
    SendMain(mainPacket_);
    // A timed-out answer still counts as success; a broken or closed connection gives another code
    // and fails.
    if (WaitAnswer("SUB", text, code) || code == 408) return true;
    Fail(code, "", false);
    return false;
}

// ---- joins of the session pool and the listener

void TKvFetion::CloseSessions() { sessionPool_->CloseAll(); }

void TKvFetion::StartListening()
{
    // A new listener thread is made for each sign-in; the one before was joined in Login.
    listenThread_ = std::make_unique<TKvListenThread>(*this);
    listenThread_->Start();
}

// The listener ends once the client is stopped; it is waited for unless this runs inside one of its own reads
// (it then ends on its own and the next sign-in, sign-out or the destructor waits for it).
void TKvFetion::JoinListener()
{
    if (!listenThread_ || listenerCalls_ > 0) return;
    listenThread_->WaitFor();
    // Freed after the wait, so a later call returns at once and the next StartListening makes a
    // fresh thread.
    listenThread_.reset();
}
