// TKvFetion once signed in: reads and waits on its connections, the table of commands that wait for a reply, the
// keep-alive tick, the dispatch of what arrives, invitations, sending, and the stop of a client whose line ends.
#include "KvFetion.h"

#include "BlockSocket.h"
#include "Codecs.h"
#include "KvFetionSession.h"
#include "KvFetionXml.h"
#include "KvTextRoutines.h"
#include "Thread.h"

#include <QTimer>

#include <pugixml.hpp>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
using KvFetionXml::Attribute;
using KvFetionXml::FindElement;
using KvFetionXml::LoadXml;
using KvFetionXml::XmlText;

// The socket as the packet reader's source, pumping the event loop while a line is slow to come.
class TPumpedSource : public KvHttp::THttpSource {
public:
    // Only references are kept, so the socket and the abort event must outlive this source.
    TPumpedSource(kv::TTCPBlockSocket& socket, const kv::TEvent& abort) : socket_(socket), abort_(abort) {}

    // Polls in one-millisecond reads and pumps the event loop between them. The first read that
    // ends in anything but a time-out returns its line, and LastError then reports that read's
    // result. On abort or once timeoutMs has passed it returns an empty line.
    std::string RecvString(int timeoutMs) override
    {
        const auto until = Clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            std::string line = socket_.RecvString(1);
            if (socket_.LastError() != kv::TTCPBlockSocket::ErrTimeout) return line;
            if (abort_.IsSet() || Clock::now() >= until) return {};
            kv::ProcessMessages();
        }
    }
    // Body reads pass straight through, without pumping.
    std::string RecvPacket(int timeoutMs, std::size_t maxLength) override
    {
        return socket_.RecvPacket(timeoutMs, maxLength);
    }
    int LastError() const override { return socket_.LastError(); }

private:
    kv::TTCPBlockSocket& socket_;
    const kv::TEvent& abort_;
};

}  // namespace

// ---- the main connection

void TKvFetion::SendMain(const TKvFetionPackage& packet) { SendMainText(packet.Text); }

// Text sent while the socket is closed is dropped without notice. The CR LF appended here follows
// the packet's own blank line, and the reader skips that extra empty line before the next packet's
// first line.
void TKvFetion::SendMainText(const std::string& text)
{
    if (mainSocket_->IsOpen()) mainSocket_->SendString(text + "\r\n");
}

// Returns true as soon as the socket is readable. With ms of 0 or less it checks once and then
// returns false, because the deadline has already passed.
bool TKvFetion::WaitForData(kv::TTCPBlockSocket& socket, int ms)
{
    const auto until = Clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        if (socket.CanRead(1)) return true;
        if (abortEvent_.IsSet() || Clock::now() >= until) return false;
        kv::ProcessMessages();
        std::this_thread::yield();
    }
}

// A firstWait of 0 means the client's timeout_; the line, body and whole-packet limits are all
// timeout_.
KvFetion::TReadResult TKvFetion::ReadPackage(TKvFetionPackage& packet, int firstWait)
{
    KvFetion::TPackageReadOptions options;
    options.LineWait = timeout_;
    options.BodyWait = timeout_;
    options.PacketWait = timeout_;
    options.Pump = kv::ProcessMessages;
    const KvFetion::TReadResult result = ReadPackage(*mainSocket_, packet, firstWait == 0 ? timeout_ : firstWait, options);
    // Once a packet is broken, the stream position no longer matches a packet boundary.
    if (result == KvFetion::Read_Broken) mainSocket_->CloseSocket();  // what follows cannot be told apart
    return result;
}

// Clearing first means that a Read_Nothing result leaves the packet empty. Only reads on the main
// socket record the W header's nonce.
KvFetion::TReadResult TKvFetion::ReadPackage(kv::TTCPBlockSocket& socket, TKvFetionPackage& packet, int firstWait,
                                             const KvFetion::TPackageReadOptions& options)
{
    packet.Clear();
    if (!WaitForData(socket, firstWait)) return KvFetion::Read_Nothing;
    TPumpedSource source(socket, abortEvent_);
    return KvFetion::ReadPackage(source, packet, options, &socket == mainSocket_.get() ? &nonce_ : nullptr);
}

// listenWaitEvent_ stays set for the whole wait, and TResume resets it on every return path. After
// an abort it returns 1000 without reading and leaves statusCode_ as it was. The text is the
// reply's A header when it has one, otherwise its body.
bool TKvFetion::WaitAnswer(const std::string& method, std::string& text, int& code)
{
    (void)method;  // the main packet's method, which the reply must name
    listenWaitEvent_.SetEvent();
    struct TResume {
        kv::TEvent& event;
        ~TResume() { event.ResetEvent(); }
    } resume{listenWaitEvent_};

    if (Aborted()) {
        code = 1000;
        return false;
    }
    TKvFetionPackage reply;
    const bool answered = AwaitReply(*mainSocket_, mainPacket_, nullptr, reply, code);
    if (answered) text = reply.Auth.empty() ? reply.Body : reply.Auth;
    statusCode_ = code;
    return answered;
}

// Only 200 and 280 count as success. Any other answered status still clears the packet and returns
// false, so RegisterSession rebuilds the packet before each retry.
bool TKvFetion::WaitSessionAnswer(TKvSessionWorkItem& session, const std::string& method, int& code,
                                  std::string& text)
{
    (void)method;  // the session packet's method, which the reply must name
    TKvFetionPackage reply;
    // Without its answer the packet stays as built, so a retry sends it again.
    if (!AwaitReply(session.Socket(), session.Packet(), &session, reply, code)) return false;
    session.Packet().Clear();  // what follows on the session goes out with I 0, its end with I 1
    text = reply.Auth.empty() ? reply.Body : reply.Auth;
    return code == 200 || code == 280;
}

// Reads until the reply to request comes; packets that come before it are dispatched and it may follow them until
// Timeout has passed. True with the reply's status in code (200 for a reply without one); false with 408 for a
// time-out, 400 for a broken packet, 300 when the connection closed, 1000 when aborted.
bool TKvFetion::AwaitReply(kv::TTCPBlockSocket& socket, const TKvSIPCDataPackage& request, TKvSessionWorkItem* session,
                           TKvFetionPackage& reply, int& code)
{
    TReadScope scope(*this);  // the session reads that its pumps run only look for data
    // The deadline is fixed on entry. The first read waits the full timeout_, and each later read
    // waits only what is left.
    const auto until = Clock::now() + std::chrono::milliseconds(timeout_);
    auto read = [&](int wait) {
        return session ? ReadPackage(socket, reply, wait, SessionReadOptions()) : ReadPackage(reply, wait);
    };
    KvFetion::TReadResult result = read(timeout_);
    while (result == KvFetion::Read_Packet) {
        if (KvFetion::Answers(reply, request)) {
            code = 200;
            // StatusOf leaves code untouched when the matching packet has no status line, so such
            // a match keeps the 200 set just above.
            KvFetion::StatusOf(reply.FirstLine, code);
            return true;
        }
        // The session pointer goes along so that a message arriving on a session is acknowledged
        // on that session's socket.
        Dispatch(reply, session);
        kv::ProcessMessages();
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
        // The wait has a floor of 10 ms, so a read still happens once the deadline is near. For
        // example, with 4 ms left the read waits 10 ms.
        result = read(static_cast<int>(std::max<long long>(left, 10)));
    }
    // An abort takes precedence over the other causes. A broken read is reported as 400 even
    // though the main-socket read has already closed that socket.
    if (abortEvent_.IsSet())
        code = 1000;
    else if (result == KvFetion::Read_Broken)
        code = 400;
    else if (!socket.IsOpen())
        code = 300;
    else
        code = 408;
    return false;
}

// MainConnection false keeps a leading '.' on session lines. Each line waits at most 5000 ms,
// while the body and the whole packet wait timeout_.
KvFetion::TPackageReadOptions TKvFetion::SessionReadOptions() const
{
    KvFetion::TPackageReadOptions options;
    options.MainConnection = false;
    options.LineWait = 5000;
    options.BodyWait = timeout_;
    options.PacketWait = timeout_;
    options.Pump = kv::ProcessMessages;
    return options;
}

// ---- the pending table

namespace KvFetion {

// The result always has at least one piece; empty text gives one empty piece. Each step removes a
// non-empty prefix whenever rest is non-empty, so the loop always ends.
std::vector<std::string> SplitByGbkBytes(const std::string& text, std::size_t maxBytes)
{
    std::vector<std::string> pieces;
    std::string_view rest = text;
    do {
        std::string piece = kv::CutToGbkLength(rest, maxBytes);
        // The fallback takes the first byte together with each following byte of the form
        // 10xxxxxx.
        if (piece.empty() && !rest.empty()) {  // a character longer than the piece: it goes whole
            std::size_t n = 1;
            while (n < rest.size() && (static_cast<unsigned char>(rest[n]) & 0xC0) == 0x80) ++n;
            piece = std::string(rest.substr(0, n));
        }
        rest.remove_prefix(piece.size());
        pieces.push_back(std::move(piece));
    } while (!rest.empty());
    return pieces;
}

// n counts the ';'-separated fields of a pending value from 0, and the result is what follows the
// field's first colon; a field without a colon gives an empty string. For
// "Msg:hi_Return;T:123;StartTick:456;MustHandle:-1;PackageInfo:CatMsg", field 0 is "hi_Return", 1
// is "123", 2 is "456", 3 is "-1" and 4 is "CatMsg".
std::string PendingField(const std::string& value, int n)
{
    const std::string field = kv::GetToken(value, static_cast<std::size_t>(n) + 1, ";");
    const std::size_t colon = field.find(':');
    return colon == std::string::npos ? std::string() : field.substr(colon + 1);
}

}  // namespace KvFetion

namespace {

constexpr char kHandleContactRequest[] = "HandleContactRequest";
constexpr std::uint32_t kUnansweredTime = 60000;  // ms a command waits for its reply before it is reported

std::string PendingName(const TKvSIPCDataPackage& packet)
{
    return "cmd:" + packet.Method + ";I:" + std::to_string(packet.CallId) + ";Q:" + std::to_string(packet.CSeq);
}

// What the reports show of a message: its first line, cut to 24 GBK bytes, with "......" after it.
std::string ShownText(const std::string& body)
{
    // A body without a line break is taken whole.
    const std::string line = body.substr(0, body.find_first_of("\r\n"));
    return kv::CutToGbkLength(line, 24) + "......";
}

bool IsMessageCommand(const std::string& command)
{
    return command == "CatMsg" || command == "SendSMS" || command == "SendCatSMS";
}

// The text of an HTML fragment: its B, I, U and S elements in that order; the whole text when it has none.
std::string FragmentText(const std::string& body)
{
    // A body that does not parse as XML is returned unchanged. Each of B, I, U and S contributes
    // its own text followed by the text of each of its direct child elements.
    pugi::xml_document doc;
    if (!LoadXml(doc, body)) return body;
    const pugi::xml_node root = doc.document_element();
    std::string text;
    bool found = false;
    for (const char* name : {"B", "I", "U", "S"}) {
        const pugi::xml_node part = root.child(name);
        if (!part) continue;
        found = true;
        text += part.text().empty() ? std::string(part.child_value()) : part.text().get();
        for (pugi::xml_node inner : part.children())
            if (inner.type() == pugi::node_element) text += inner.text().get();
    }
    if (found) return text;
    std::string all;
    // The fallback joins the root's top-level text nodes and the text of each of its child
    // elements, in document order.
    for (pugi::xml_node node = root.first_child(); node; node = node.next_sibling()) {
        if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) all += node.value();
        if (node.type() == pugi::node_element) all += node.text().get();
    }
    return all;
}

// The time of a friend request: "yyyy-MM-dd hh:mm:ss" or ISO 8601; 0 when unreadable.
kv::TDateTime RequestTime(const std::string& text)
{
    // Text that fits neither format gives 0.
    QDateTime when = QDateTime::fromString(QString::fromStdString(text), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!when.isValid()) when = QDateTime::fromString(QString::fromStdString(text), Qt::ISODate);
    return when.isValid() ? kv::DateTimeFromQt(when) : 0;
}

}  // namespace

void TKvFetion::AddPending(const TKvFetionPackage& packet, const std::string& command, const std::string& text,
                           bool mustHandle)
{
    // Semicolons in the shown text become commas, so the shown text cannot shift the field numbers
    // that PendingField relies on. Empty text falls back to the first line of the body.
    const std::string shown = kv::ReplaceText(text.empty() ? ShownText(packet.Body) : text, ";", ",", false, true);
    // Entries are appended in order, so the table stays ordered by StartTick, and the tick loop
    // relies on that. MustHandle is "-1" or "0", and the T field is the recipient's sid.
    pendingTable_.push_back(PendingName(packet) + "=Msg:" + shown + "_Return;T:" + KvFetion::SidOfUri(packet.To) +
                            ";StartTick:" + std::to_string(TickCount()) + ";MustHandle:" + (mustHandle ? "-1" : "0") +
                            ";PackageInfo:" + command);
}

// Matching on the key plus "=" keeps "Q:1" from matching an entry with "Q:12". When several
// entries share a key, the oldest is removed first; every piece sent by SendInPieces has the same
// key, for instance.
bool TKvFetion::RemovePending(const TKvFetionPackage& reply, std::string* value)
{
    const std::string name = PendingName(reply) + "=";
    auto found = std::find_if(pendingTable_.begin(), pendingTable_.end(),
                              [&](const std::string& line) { return line.starts_with(name); });
    if (found == pendingTable_.end()) return false;
    if (value) *value = found->substr(name.size());
    pendingTable_.erase(found);
    return true;
}

// The handler receives copies, so it may change them without touching the caller's strings.
void TKvFetion::ReportError(int code, const std::string& text)
{
    statusCode_ = code;
    int c = code;
    std::string t = text;
    if (OnError) OnError(*this, c, t);
}

void TKvFetion::ReportUnsent(const std::string& sid, const std::string& text)
{
    if (OnSendUnSuccessEvent) OnSendUnSuccessEvent(*this, sid, ShownText(text) + "_Return");
}

// ---- the tick

void TKvFetion::OnKeepAliveTimer()
{
    // A stopped client drops its pending entries without reporting them; Stop relies on this.
    if (stopped_.load()) {
        pendingTable_.clear();
        return;
    }
    // keepAliveElapsed_ grows by kKeepAliveTick on each call, and a keep-alive goes out on the
    // call where it reaches keepActiveTime_ seconds. With keepActiveTime_ at 70, that is the call
    // where it reaches 70000 ms.
    keepAliveElapsed_ += kKeepAliveTick;
    if (static_cast<std::uint64_t>(keepAliveElapsed_) >= std::uint64_t{keepActiveTime_} * 1000) {
        keepAliveElapsed_ = 0;
        keepAlivePacket_.BuildKeepAlive(sipDomain_);
        SendMain(keepAlivePacket_);
    }
    const std::uint32_t now = TickCount();
    // The loop stops at the first entry that is not yet overdue. Unsigned subtraction keeps the
    // age right across a tick wrap. A StartTick that does not parse reads as 0.
    while (!pendingTable_.empty()) {
        const std::string& line = pendingTable_.front();
        const std::string value = line.substr(line.find('=') + 1);
        const std::uint32_t started = static_cast<std::uint32_t>(std::strtoul(KvFetion::PendingField(value, 2).c_str(), nullptr, 10));
        if (now - started <= kUnansweredTime) break;
        pendingTable_.erase(pendingTable_.begin());
        // Every overdue entry is reported as unsent with its sid and shown text, whatever command
        // it was.
        if (OnSendUnSuccessEvent)
            OnSendUnSuccessEvent(*this, KvFetion::PendingField(value, 1), KvFetion::PendingField(value, 0));
    }
}

// ---- dispatch

void TKvFetion::Dispatch(TKvFetionPackage& packet, TKvSessionWorkItem* session)
{
    int code = 0;
    // Status replies are handled here: 280 removes its pending entry silently, 200 may complete a
    // friend request, and any other status goes to HandleReply.
    if (KvFetion::StatusOf(packet.FirstLine, code)) {
        // Replies; a failure that answers a message is no incoming message.
        if (code == 280)
            RemovePending(packet);
        else if (code == 200)
            HandleOkReply(packet);
        else
            HandleReply(packet, code);
        return;
    }
    if (packet.Method == "M")
        HandleMessage(packet, session);
    else if (packet.Method == "BN")
        HandleBN(packet, session);
    else if (packet.Method == "I")
        HandleInvite(packet);
    else if (OnUnParserPack)
        OnUnParserPack(*this, packet);
}

// Only an accepted friend request, which AddPending marks with MustHandle "-1", adds the returned
// buddies to the contact list.
void TKvFetion::HandleOkReply(TKvFetionPackage& reply)
{
    std::string value;
    if (!RemovePending(reply, &value)) return;  // nothing waits for it
    if (KvFetion::PendingField(value, 3) == "-1" && KvFetion::PendingField(value, 4) == kHandleContactRequest)
        HandleFriendReply(reply);
}

// A non-200 reply with no pending entry goes to OnUnParserPack. Entries with MustHandle "0", such
// as a refused friend request, are dropped silently.
void TKvFetion::HandleReply(TKvFetionPackage& reply, int code)
{
    std::string value;
    if (!RemovePending(reply, &value)) {
        if (OnUnParserPack) OnUnParserPack(*this, reply);
        return;
    }
    if (KvFetion::PendingField(value, 3) != "-1") return;
    const std::string command = KvFetion::PendingField(value, 4);
    // A message command is reported as unsent only for codes of 300 and above; any other code just
    // removes its entry.
    if (command == kHandleContactRequest)
        ReportError(code, KvFetion::ErrorText(code, reply.FirstLine));
    else if (IsMessageCommand(command) && code >= 300 && OnSendUnSuccessEvent)
        OnSendUnSuccessEvent(*this, KvFetion::PendingField(value, 1), KvFetion::PendingField(value, 0));
}

void TKvFetion::HandleMessage(TKvFetionPackage& packet, TKvSessionWorkItem* session)
{
    // A missing validity or content element reads as a null node, which has no attributes and
    // empty text, so only the parts that are present go into the text. The type defaults to
    // text/plain.
    if (kv::SameTextAscii(packet.Event, "system-message")) {
        std::string type = "text/plain", text;
        pugi::xml_document doc;
        if (LoadXml(doc, packet.Body)) {
            const pugi::xml_node validity = FindElement(doc, "validity");
            if (validity.attribute("begin")) text += "开始时间：" + Attribute(validity, "begin");
            if (validity.attribute("end")) text += " 结束时间：" + Attribute(validity, "end");
            const pugi::xml_node content = FindElement(doc, "content");
            if (content.attribute("type")) type = Attribute(content, "type");
            text += content.text().get();
        } else {
            text = packet.Body;
        }
        if (OnGetSystemMsg) OnGetSystemMsg(*this, packet.From, packet.Date, type, text);
        return;
    }
    if (OnRecivedMsg) {
        // Parameters after ';' in the content type are cut off before it is compared, so
        // "text/html-fragment; charset=utf-8" still counts as a fragment.
        const std::string type(kv::TrimBlanks(packet.ContentType.substr(0, packet.ContentType.find(';'))));
        const std::string text = kv::SameTextAscii(type, "text/html-fragment") ? FragmentText(packet.Body) : packet.Body;
        OnRecivedMsg(*this, packet.From, packet.Date, text);
    }
    // The handler hears the message before the OK goes back. The OK goes back on the connection
    // the message came in on.
    if (session) {
        if (session->Socket().IsOpen())
            session->Socket().SendString(KvFetion::SessionOkReply(session->Peer, packet.CallId, packet.CSeq, "M"));
    } else {
        SendMainText(KvFetion::OkReply(packet.From, packet.CallId, packet.CSeq, "M"));
    }
}

// BN events that are not listed here are ignored. UserEntered and UserLeft act only on a session
// connection.
void TKvFetion::HandleBN(TKvFetionPackage& packet, TKvSessionWorkItem* session)
{
    pugi::xml_document doc;
    if (!LoadXml(doc, packet.Body)) {
        if (OnUnParserPack) OnUnParserPack(*this, packet);
        return;
    }
    const pugi::xml_node event = FindElement(doc, "event");
    const std::string type = Attribute(event, "type");
    if (type == "deregistered") {
        Stop(TStopReason::Deregistered);
    } else if (type == "disconnect") {
        Stop(TStopReason::Disconnected);
    } else if (type == "PresenceChanged") {
        HandlePresence(event);
    } else if (type == "AddBuddyApplication") {
        HandleFriendRequest(event);
    } else if (type == "UserEntered" && session) {
        session->PeerEntered = true;
        session->StartWork();
        // A message that SendMsg queued before the peer entered goes out now.
        if (session->MessageWaiting) SendOnSession(*session);
    } else if (type == "UserLeft" && session) {
        session->Release();
    }
}

// Entries whose uri matches no contact are skipped.
void TKvFetion::HandlePresence(const pugi::xml_node& event)
{
    for (pugi::xml_node entry : event.children()) {
        if (entry.type() != pugi::node_element) continue;
        TKvFetionContact* contact = FindContactByUri(Attribute(entry, "uri"));
        if (!contact) continue;
        // A notice of personal data only leaves the presence as it is.
        if (const pugi::xml_node basic = FindElement(entry, "basic")) {
            // A missing device-type is taken as "PC". An unknown presence value keeps the old
            // State, but OnLine is still recomputed from it.
            contact->DeviceType = basic.attribute("device-type") ? Attribute(basic, "device-type") : "PC";
            switch (basic.attribute("value").as_int(0)) {
            case 0: contact->State = Kv_Hide; break;
            case 100: contact->State = Kv_Out; break;
            case 400: contact->State = Kv_On; break;
            case 600: contact->State = Kv_Busy; break;
            default: break;
            }
            contact->OnLine = contact->State != Kv_Hide;
        }
        if (const pugi::xml_node personal = FindElement(entry, "personal")) {
            if (personal.attribute("nickname")) contact->NickName = Attribute(personal, "nickname");
            if (personal.attribute("impresa")) contact->Impresa = Attribute(personal, "impresa");
        }
        if (OnContactChange) OnContactChange(*this, *contact);
        if (!logedIn_) return;  // the handler signed out
    }
}

// Nothing is sent unless the handler changes accept from KVFH_Ignore, or when the client has
// stopped or signed out while the handler ran.
void TKvFetion::HandleFriendRequest(const pugi::xml_node& event)
{
    const pugi::xml_node application = FindElement(event, "application");
    TRequestContact request;
    request.Uri = Attribute(application, "uri");
    request.Desc = Attribute(application, "desc");
    request.Time = RequestTime(Attribute(application, "time"));
    request.TypeFlag = Attribute(application, "type") == "1";
    request.PhraseId = application.attribute("addbuddy-phrase-id").as_int();
    request.UserId = Attribute(application, "user-id");

    TFriendRequestHStyle accept = KVFH_Ignore;
    std::string displayName;
    TContactGroup* group = nullptr;
    if (OnFriendAddRequest) OnFriendAddRequest(*this, request, accept, displayName, group);
    if (accept == KVFH_Ignore || stopped_.load() || !logedIn_) return;

    pugi::xml_document doc;
    pugi::xml_node buddy = doc.append_child("args").append_child("contacts").append_child("buddies").append_child("buddy");
    buddy.append_attribute("uri") = request.Uri.c_str();
    if (accept == KVFH_Accept) {
        buddy.append_attribute("result") = "1";
        // Without a group the buddy-lists attribute is empty. Without a display name the request's
        // desc becomes the local name.
        buddy.append_attribute("buddy-lists") = group ? std::to_string(group->Id).c_str() : "";
        buddy.append_attribute("expose-mobile-no") = "0";
        buddy.append_attribute("expose-name") = "0";
        buddy.append_attribute("local-name") = (displayName.empty() ? request.Desc : displayName).c_str();
    } else {
        buddy.append_attribute("result") = "0";
    }
    // BuildHandleContactRequest sets CSeq to 1, and restoring CSeq afterwards lets the main
    // packet's sequence continue from where it was.
    const std::int32_t cseq = mainPacket_.CSeq;
    mainPacket_.BuildHandleContactRequest(SipcUser(), XmlText(doc));
    // MustHandle is set only when the request is accepted, so only an accepted request's 200 reply
    // adds contacts, and a failure is reported for an accepted request only.
    AddPending(mainPacket_, kHandleContactRequest, kHandleContactRequest, accept == KVFH_Accept);
    SendMain(mainPacket_);
    mainPacket_.CSeq = cseq;
}

void TKvFetion::HandleFriendReply(const TKvFetionPackage& reply)
{
    pugi::xml_document doc;
    if (!LoadXml(doc, reply.Body)) return;
    for (pugi::xml_node buddy : FindElement(doc, "buddies").children()) {
        if (buddy.type() != pugi::node_element) continue;
        const std::string uri = Attribute(buddy, "uri");
        const std::string lists = Attribute(buddy, "buddy-lists");
        // A buddy-lists value that names no known group puts the contact in the list at large.
        TContactGroup* group = lists.empty() ? nullptr : contactList_.FindGroupById(std::atoi(lists.c_str()));
        TKvFetionContact* contact = group ? group->AddContact(uri) : contactList_.AddContact(uri);
        contact->Sid = KvFetion::SidOfUri(uri);
        contact->LocalName = Attribute(buddy, "local-name");
    }
}

// Tries up to kSipcRequests times and stops early if the client stops. code holds the status from
// the last attempt.
bool TKvFetion::RegisterSession(TKvSessionWorkItem& item, const std::string& credential, int& code)
{
    for (int attempt = 0; attempt < kSipcRequests; ++attempt) {
        if (stopped_.load()) return false;
        // The same register each time: an answer that refused the last one has cleared the packet.
        item.Packet().BuildSessionRegister(SipcUser(), credential, receiveHtmlMsg_);
        item.SendPacket();
        std::string text;
        if (WaitSessionAnswer(item, "R", code, text)) return true;
    }
    return false;
}

void TKvFetion::HandleInvite(TKvFetionPackage& packet)
{
    // The invite gets its OK before the relay is parsed, so an invite whose relay is unreadable is
    // still acknowledged.
    SendMainText(KvFetion::OkReply(packet.From, packet.CallId, packet.CSeq, "I"));
    std::string host, port, credential;
    if (!KvFetion::ParseRelay(packet.Auth, host, port, credential)) return;

    TKvSessionSocketPool& pool = *sessionPool_;
    // The pool lock is held for the rest of the call; being recursive, the same thread may take it
    // again in the dispatch below.
    std::lock_guard<std::recursive_mutex> guard(pool.Lock());
    std::unique_ptr<TKvSessionWorkItem> fresh;
    const int index = pool.FindFreeIndex();
    // A free item is reused. Otherwise a new one is made, and it joins the pool only after it has
    // registered and read its first packet; if connecting or registering fails first, it is
    // destroyed on return.
    if (index < 0) fresh = pool.NewItem();
    TKvSessionWorkItem* item = fresh ? fresh.get() : pool.Item(index);
    if (!item->Connect(host, port)) {
        item->Disconnect();
        return;
    }
    item->Peer = packet.From;
    int code = 0;
    if (!RegisterSession(*item, credential, code)) {
        item->Disconnect();
        if (!stopped_.load()) ReportError(code, "超时");
        return;
    }
    {
        // busy_ is true only while the first session packet is read and dispatched, and TIdle
        // clears it on every way out.
        busy_.store(true);
        struct TIdle {
            std::atomic<bool>& busy;
            ~TIdle() { busy.store(false); }
        } idle{busy_};
        TKvFetionPackage first;
        // The first read waits only 10 ms for data to arrive.
        if (ReadPackage(item->Socket(), first, 10, SessionReadOptions()) == KvFetion::Read_Packet)
            Dispatch(first, item);
    }
    if (fresh) item = pool.Add(std::move(fresh));
    if (item->Peer.empty() || stopped_.load()) return;  // the peer left at once, or the client stopped
    pool.Enter(*item);
    item->StartWork();  // it reads until the peer enters, and on
}

// ---- sending

void TKvFetion::SendOnSession(TKvSessionWorkItem& item)
{
    // The flag is cleared before sending, so a later UserEntered does not send the same message a
    // second time.
    item.MessageWaiting = false;
    item.SendPacket();
}

// Each piece of at most kMessagePiece bytes is its own M packet with its own pending entry. CSeq
// is restored afterwards so that the main sequence continues.
void TKvFetion::SendInPieces(const std::string& uri, const std::string& command, const std::string& text)
{
    const std::int32_t cseq = mainPacket_.CSeq;
    for (const std::string& piece : KvFetion::SplitByGbkBytes(text, KvFetion::kMessagePiece)) {
        mainPacket_.BuildMessage(SipcUser(), uri, command, piece);
        AddPending(mainPacket_, command, "", true);
        SendMain(mainPacket_);
    }
    mainPacket_.CSeq = cseq;
}

// A true result means the message was sent or queued; a failure that comes later is reported
// through the pending table. Without sms the command is CatMsg; with sms it is SendCatSMS when
// longMsgSend_ is set and SendSMS otherwise.
bool TKvFetion::SendMsg(TKvFetionContact& contact, const std::string& text, bool sms)
{
    const std::string command = !sms ? "CatMsg" : longMsgSend_ ? "SendCatSMS" : "SendSMS";
    const std::string uri = contact.Uri;  // the contact may go while the waits below dispatch
    const std::string sid = KvFetion::SidOfUri(uri);
    if (!logedIn_ || stopped_.load()) {
        ReportUnsent(sid, text);
        return false;
    }
    // An open session for the uri carries the whole text in one packet.
    if (TKvSessionWorkItem* session = sessionPool_->FindByAddress(uri)) {
        session->EventName = command;
        session->Packet().BuildMessage(SipcUser(), uri, command, text);
        AddPending(session->Packet(), command, "", true);
        SendOnSession(*session);
        return true;
    }
    if (sms || !msgWithNewServer_) {
        SendInPieces(uri, command, text);
        return true;
    }
    // Opening a new session costs an InviteBuddy request and a wait for its answer. If either
    // fails, the session is closed and the message reported as unsent.
    TKvSessionWorkItem* session = sessionPool_->OpenSession(contact);
    if (!session || stopped_.load()) {
        ReportUnsent(sid, text);
        return false;
    }
    session->EventName = command;
    session->Packet().BuildInviteBuddy(SipcUser(), uri);
    session->SendPacket();
    int code = 0;
    std::string answer;
    if (!WaitSessionAnswer(*session, "S", code, answer) || stopped_.load()) {
        session->Close();
        ReportUnsent(sid, text);
        return false;
    }
    session->StartWork();
    // The message goes out when the peer enters; its entry reports it if that never happens.
    session->Packet().BuildMessage(SipcUser(), uri, command, text);
    AddPending(session->Packet(), command, "", true);
    if (session->PeerEntered)
        SendOnSession(*session);
    else
        session->MessageWaiting = true;
    return true;
}

// ---- the client stops: a deregistration, a disconnect notice, or a dropped line

void TKvFetion::Stop(TStopReason reason)
{
    // stopping_ blocks re-entry from callbacks made during the stop, and a client that is not
    // signed in has nothing to stop.
    if (stopping_ || !logedIn_) return;
    stopping_ = true;
    // stopped_ is set before anything is closed, so any callback or wait that runs during the stop
    // already sees it.
    stopped_.store(true);
    keepAliveTimer_->stop();
    CloseSessions();
    // Messages that wait for a reply when the line drops reached nobody.
    if (reason == TStopReason::Dropped) {
        // The table is moved out and then cleared, since a moved-from vector's contents are
        // unspecified. This keeps the reports below from seeing entries change under them.
        const std::vector<std::string> unanswered = std::move(pendingTable_);
        pendingTable_.clear();
        for (const std::string& line : unanswered) {
            const std::string value = line.substr(line.find('=') + 1);
            if (IsMessageCommand(KvFetion::PendingField(value, 4)) && OnSendUnSuccessEvent)
                OnSendUnSuccessEvent(*this, KvFetion::PendingField(value, 1), KvFetion::PendingField(value, 0));
        }
    }
    OnKeepAliveTimer();  // empties the pending table
    // logedIn_ is cleared before the socket closes and before the owner is told.
    logedIn_ = false;
    mainSocket_->CloseSocket();
    // The owner hears of it while the contacts it shows still exist.
    if (reason == TStopReason::Deregistered) {
        if (OnUserLogetOtherSpace) OnUserLogetOtherSpace(*this);
    } else {
        ReportError(300, KvFetion::ErrorText(300));
    }
    DropConnection();
    stopping_ = false;
}
