#include "KvFetionPackage.h"

#include "Codecs.h"
#include "DateTime.h"
#include "Exception.h"
#include "KvFetionXml.h"
#include "KvTextRoutines.h"

#include <pugixml.hpp>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <limits>
#include <sstream>

namespace {

// Used in request lines and in OK replies.
constexpr char kVersionWord[] = "SIP-C/2.0";

// A whole decimal number with an optional sign that fits 32 bits; 0 otherwise.
std::int32_t ToInt(std::string_view text)
{
    // At most 10 digits after the sign, so the long long cannot overflow before the range check.
    // For example, "+42" gives 42, while "-", "12a", "" and "2147483648" all give 0.
    std::size_t i = text.starts_with('-') || text.starts_with('+') ? 1 : 0;
    if (i == text.size() || text.size() - i > 10) return 0;
    long long value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return 0;
        value = value * 10 + (text[i] - '0');
    }
    if (text.starts_with('-')) value = -value;
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
        return 0;
    return static_cast<std::int32_t>(value);
}

// The addition is done on unsigned values, so INT32_MAX plus 1 wraps to INT32_MIN.
std::int32_t Wrapped(std::int32_t value, std::int32_t step)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value) + static_cast<std::uint32_t>(step));
}

using KvFetionXml::XmlText;

// Attributes are appended in the order given.
void SetAttributes(pugi::xml_node node, std::initializer_list<std::pair<const char*, const char*>> attributes)
{
    for (const auto& [name, value] : attributes) node.append_attribute(name) = value;
}

std::string RegisterArguments(TKvOnLineStyle presence)
{
    pugi::xml_document doc;
    pugi::xml_node args = doc.append_child("args");
    SetAttributes(args.append_child("device"), {{"type", "PC"}, {"version", "1"}, {"client-version", "3.5.2570"}});
    SetAttributes(args.append_child("caps"),
                  {{"value", "simple-im;im-session;temp-group;personal-group;im-relay;xeno-im;direct-sms;sms2fetion"}});
    SetAttributes(args.append_child("events"), {{"value", "contact;permission;system-message;personal-group;compact"}});
    SetAttributes(args.append_child("user-info"), {{"attributes", "all"}});
    std::string value = std::to_string(KvFetion::PresenceValue(presence));
    // value outlives the call that receives its c_str().
    SetAttributes(args.append_child("presence").append_child("basic"), {{"value", value.c_str()}, {"desc", ""}});
    return XmlText(doc);
}

std::string PersonalInfoArguments()
{
    pugi::xml_document doc;
    pugi::xml_node args = doc.append_child("args");
    SetAttributes(args.append_child("personal"), {{"attributes", "all"}});
    SetAttributes(args.append_child("services"), {{"version", ""}, {"attributes", "all"}});
    SetAttributes(args.append_child("config"), {{"attributes", "all"}});
    SetAttributes(args.append_child("quota"), {{"attributes", "all"}});
    return XmlText(doc);
}

std::string ContactListArguments()
{
    pugi::xml_document doc;
    pugi::xml_node contacts = doc.append_child("args").append_child("contacts");
    contacts.append_child("buddy-lists");
    SetAttributes(contacts.append_child("buddies"), {{"attributes", "all"}});
    SetAttributes(contacts.append_child("mobile-buddies"), {{"attributes", "all"}});
    contacts.append_child("chat-friends");
    contacts.append_child("blacklist");
    return XmlText(doc);
}

std::string EndSubscriptionArguments()
{
    pugi::xml_document doc;
    doc.append_child("args").append_child("subscription").append_child("groups");
    return XmlText(doc);
}

std::string InviteArguments(const std::string& uri)
{
    pugi::xml_document doc;
    SetAttributes(doc.append_child("args").append_child("contacts").append_child("contact"), {{"uri", uri.c_str()}});
    return XmlText(doc);
}

// ---- reader

std::string_view ValueOf(std::string_view line)
{
    // Returns what follows the first blank, for instance "2 M" for "Q: 2 M". A line without a
    // blank, such as "F:123", gives an empty value.
    std::size_t blank = line.find(' ');
    return blank == std::string_view::npos ? std::string_view() : line.substr(blank + 1);
}

// The body length of an L line: digits only, blanks around them allowed; -1 for anything else, a sign included.
std::int64_t LengthOf(std::string_view text)
{
    // Up to 18 digits, which always fits in 64 bits. For example, " 12 " gives 12, while "" and
    // "-1" give -1.
    text = kv::TrimBlanks(text);
    if (text.empty() || text.size() > 18) return -1;
    std::int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

// The source as one packet's reader sees it: once its time is up, nothing more is read (ETIME), so a peer that
// trickles a packet line by line or byte by byte cannot hold the reader.
class TPacketSource : public KvHttp::THttpSource {
public:
    using Clock = std::chrono::steady_clock;

    // The deadline is fixed at construction, and each read is trimmed to the time left.
    TPacketSource(KvHttp::THttpSource& source, int packetWaitMs)
        : source_(source), until_(Clock::now() + std::chrono::milliseconds(packetWaitMs))
    {
    }
    std::string RecvString(int timeoutMs) override
    {
        const int left = Left();
        return left > 0 ? source_.RecvString(std::min(timeoutMs, left)) : std::string();
    }
    std::string RecvPacket(int timeoutMs, std::size_t maxLength) override
    {
        const int left = Left();
        return left > 0 ? source_.RecvPacket(std::min(timeoutMs, left), maxLength) : std::string();
    }
    // expired_ is updated by each read, so LastError reports ETIME only when the last read found
    // no time left.
    int LastError() const override { return expired_ ? ETIME : source_.LastError(); }

private:
    // Clamped to [0, INT_MAX], so a long wait cannot overflow the int.
    int Left()
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until_ - Clock::now()).count();
        expired_ = left <= 0;
        return static_cast<int>(std::clamp<long long>(left, 0, std::numeric_limits<int>::max()));
    }

    KvHttp::THttpSource& source_;
    Clock::time_point until_;
    bool expired_ = false;
};

// Only lines of the form letter plus colon count, and the letter is compared without case; other
// letters are ignored. A repeated header overwrites the earlier one, so the last L line decides
// the body length.
void ExamineHeader(std::string_view line, TKvFetionPackage& packet, std::int64_t& length, std::string* nonce)
{
    if (line.size() < 2 || line[1] != ':') return;
    std::string_view value = ValueOf(line);
    switch (kv::UpperAscii(line.substr(0, 1))[0]) {
    case 'I': packet.CallId = ToInt(value); break;
    // "Q: 3 M" gives CSeq 3 and Method "M"; a Q value without a blank leaves Method empty.
    case 'Q': {
        std::size_t blank = value.find(' ');
        packet.CSeq = ToInt(value.substr(0, blank));
        packet.Method = blank == std::string_view::npos ? std::string() : std::string(value.substr(blank + 1));
        break;
    }
    case 'N': packet.Event = value; break;
    case 'F': packet.From = value; break;
    case 'D': packet.Date = KvFetion::ParseDate(value); break;
    case 'C': packet.ContentType = value; break;
    case 'W':
        if (nonce) *nonce = kv::TextBetween(value, "nonce=\"", "\"");
        break;
    case 'A': packet.Auth = value; break;
    case 'L': length = LengthOf(value); break;
    default: break;
    }
}

}  // namespace

// ---- packets

void TKvSIPCDataPackage::BuildRequestLine(const std::string& domain)
{
    // Replaces any earlier text.
    Text = Method + " " + domain + " " + kVersionWord + "\r\n";
}

void TKvSIPCDataPackage::NextSequence() { CSeq = Wrapped(CSeq, 1); }

void TKvSIPCDataPackage::NextCallId() { CallId = Wrapped(CallId, 1); }

void TKvFetionPackage::BuildRequestLine(const std::string& domain)
{
    TKvSIPCDataPackage::BuildRequestLine(domain);
    // Writes the current From, CallId and CSeq, so callers set those first.
    Text += "F: " + From + "\r\nI: " + std::to_string(CallId) + "\r\nQ: " + std::to_string(CSeq) + " " + Method +
            "\r\n";
}

// Event and To are rebuilt from the extra lines alone, so "N: GetContactList" sets Event to
// "GetContactList", and a packet with no T line has an empty To.
void TKvFetionPackage::Build(const TKvSipcUser& user, const std::string& method, const std::vector<std::string>& lines,
                             const std::string& body)
{
    Method = method;
    Body = body;
    From = user.Number;
    BuildRequestLine(user.Domain);
    Event.clear();
    To.clear();
    for (const std::string& line : lines) {
        Text += line + "\r\n";
        if (line.starts_with("N:")) Event = line.substr(std::min<std::size_t>(3, line.size()));
        if (line.starts_with("T:")) To = line.substr(std::min<std::size_t>(3, line.size()));
    }
    // Without a body, the blank line ends the packet. With one, L is its size in bytes: a 5-byte
    // body gives "L: 5", a blank line, then the body.
    if (body.empty()) {
        Text += "\r\n";
        return;
    }
    Text += "L: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

void TKvFetionPackage::Clear()
{
    Method.clear();
    CallId = 0;
    Text.clear();
    CSeq = 0;
    ContentType.clear();
    From.clear();
    To.clear();
    Event.clear();
    Body.clear();
    Date = 0;
    Auth.clear();
    FirstLine.clear();
}

bool TKvFetionPackage::IsEmpty() const
{
    return Method.empty() && CallId == 0 && Text.empty() && CSeq == 0 && ContentType.empty() && From.empty() &&
           To.empty() && Event.empty() && Body.empty() && Date == 0 && Auth.empty() && FirstLine.empty();
}

void TKvFetionPackage::BuildRegister(const TKvSipcUser& user, TKvOnLineStyle presence)
{
    // Both ids advance. BuildRegisterWithAuth advances neither, so a register that answers a
    // challenge keeps the ids of the register before it.
    NextCallId();
    NextSequence();
    Build(user, "R", {}, RegisterArguments(presence));
}

void TKvFetionPackage::BuildRegisterWithAuth(const TKvSipcUser& user, TKvOnLineStyle presence,
                                             const std::string& authValue)
{
    Build(user, "R", {"A: " + authValue}, RegisterArguments(presence));
}

// Each of these queries starts a new call, with its sequence back at 1.
void TKvFetionPackage::BuildGetPersonalInfo(const TKvSipcUser& user)
{
    NextCallId();
    CSeq = 1;
    Build(user, "S", {"N: GetPersonalInfo"}, PersonalInfoArguments());
}

void TKvFetionPackage::BuildGetContactList(const TKvSipcUser& user)
{
    NextCallId();
    CSeq = 1;
    Build(user, "S", {"N: GetContactList"}, ContactListArguments());
}

void TKvFetionPackage::BuildGetContactsInfo(const TKvSipcUser& user, const std::string& body, bool repeat)
{
    NextCallId();
    // The call id always advances. repeat advances the sequence as well, instead of resetting it
    // to 1.
    if (repeat)
        NextSequence();
    else
        CSeq = 1;
    Build(user, "S", {"N: GetContactsInfo"}, body);
}

void TKvFetionPackage::BuildSubscribe(const TKvSipcUser& user, const std::string& body)
{
    NextCallId();
    CSeq = 1;
    Build(user, "SUB", {"N: compactlist"}, body);
}

void TKvFetionPackage::BuildEndSubscription(const TKvSipcUser& user)
{
    NextCallId();
    // The sequence is always 3, not counted.
    CSeq = 3;
    Build(user, "SUB", {"N: PGPresence", "X: 0"}, EndSubscriptionArguments());
}

void TKvFetionPackage::BuildUnregister(const TKvSipcUser& user)
{
    NextCallId();
    CSeq = 1;
    Build(user, "R", {"X: 0"}, "");
}

// Keeps the call id, advances the sequence and writes a bodiless packet. Only Text is rebuilt; the
// other fields keep their values.
void TKvFetionPackage::BuildKeepAlive(const std::string& domain)
{
    NextSequence();
    BuildRequestLine(domain);
    Text += "\r\n";
}

void TKvFetionPackage::BuildMessage(const TKvSipcUser& user, const std::string& uri, const std::string& event,
                                    const std::string& text)
{
    // The call id does not advance here, so each message built on one packet shares its call id
    // and sequence.
    CSeq = 1;
    Build(user, "M", {"T: " + uri, "N: " + event}, text);
}

void TKvFetionPackage::BuildStartChat(const TKvSipcUser& user)
{
    CSeq = 1;
    Build(user, "S", {"N: StartChat"}, "");
}

void TKvFetionPackage::BuildInviteBuddy(const TKvSipcUser& user, const std::string& uri)
{
    CSeq = 1;
    Build(user, "S", {"N: InviteBuddy"}, InviteArguments(uri));
}

void TKvFetionPackage::BuildHandleContactRequest(const TKvSipcUser& user, const std::string& body)
{
    CSeq = 1;
    Build(user, "S", {"N: HandleContactRequest"}, body);
}

void TKvFetionPackage::BuildSessionRegister(const TKvSipcUser& user, const std::string& credential, bool receiveHtml)
{
    // The ids are fixed, so each retry of the register sends the same ids.
    CallId = 1;
    CSeq = 0;
    std::vector<std::string> lines{"A: TICKS auth=\"" + credential + "\"", "K: text/plain"};
    if (receiveHtml) lines.push_back("K: text/html-fragment");
    Build(user, "R", lines, "");
}

// A bodiless B request on a new call id; Event, To and Body keep their values.
void TKvFetionPackage::BuildSessionEnd(const TKvSipcUser& user)
{
    Method = "B";
    From = user.Number;
    NextCallId();
    CSeq = 1;
    BuildRequestLine(user.Domain);
    Text += "\r\n";
}

void TKvFetionPackage::BuildOkReply()
{
    // Answers the packet's own From, CallId, CSeq and Method, so it suits a packet that was just
    // read.
    Text = KvFetion::OkReply(From, CallId, CSeq, Method);
    Event.clear();
    To.clear();
}

// ---- the unit's routines

namespace KvFetion {

TReadResult ReadPackage(KvHttp::THttpSource& connection, TKvFetionPackage& packet, const TPackageReadOptions& options,
                        std::string* nonce)
{
    packet.Clear();
    TPacketSource source(connection, options.PacketWait);
    std::size_t headBytes = 0;
    std::int64_t length = 0;
    bool first = true;
    for (;;) {
        std::string line = source.RecvString(options.LineWait);
        // A failure before the first line means no packet arrived; any later failure means a
        // partial packet.
        if (source.LastError() != 0) return first ? Read_Nothing : Read_Broken;
        // The +2 counts the CR LF that the line reader strips. Blank lines before the first line
        // count as well, so an endless run of them ends as Read_Broken.
        headBytes += line.size() + 2;
        if (headBytes > kMaxHeaderSize) return Read_Broken;
        // A leading '.' is removed from each line on the main connection only.
        if (options.MainConnection && line.starts_with('.')) line.erase(0, 1);
        if (line.empty()) {
            if (first) continue;  // the CR LF that follows a packet on the main connection
            break;
        }
        if (first) {
            packet.FirstLine = line;
            first = false;
            continue;
        }
        ExamineHeader(line, packet, length, nonce);
    }
    // A length that is no count of bytes leaves the body's end unknown, and with it the next packet's start.
    if (length < 0) return Read_Broken;
    // A packet without an L header, or with L: 0, has no body.
    if (length == 0) return Read_Packet;
    if (static_cast<std::size_t>(length) > kMaxBodySize) return Read_Broken;
    KvHttp::TReadOptions read;
    read.Timeout = options.BodyWait;
    read.PieceWait = options.PieceWait;
    read.Pump = options.Pump;
    std::string body;
    if (!KvHttp::ReadBytes(source, length, read, static_cast<int64_t>(kMaxBodySize), body)) return Read_Broken;
    packet.Body = std::move(body);
    return Read_Packet;
}

// Accepts SIP-C/2.0 and SIP-C/4.0 status lines. "SIP-C/2.0 200 OK" gives 200, and a status field
// that is not a number still returns true, with code 0.
bool StatusOf(std::string_view firstLine, int& code)
{
    if (!firstLine.starts_with("SIP-C/2.0") && !firstLine.starts_with("SIP-C/4.0")) return false;
    std::string_view rest = ValueOf(firstLine);
    code = ToInt(rest.substr(0, rest.find(' ')));
    return true;
}

bool Answers(const TKvSIPCDataPackage& reply, const TKvSIPCDataPackage& request)
{
    // Matches on sequence, method and call id; From and To play no part.
    return reply.CSeq == request.CSeq && reply.Method == request.Method && reply.CallId == request.CallId;
}

std::string ErrorText(int code, const std::string& text)
{
    switch (code) {
    case 300: return "网络可能已经断开，请检查";
    case 400: return "消息格式错误";
    case 401: return "认证失败";
    case 404: return "用户不存在";
    case 406: return "会话还未建立，无法获取联系人资料";
    case 408: return "命令请求超时";
    case 410: return "用户不存在于当前服务区";
    case 420: return "用户性别设置错误";
    case 442: return "密码不能为空，或格式错误";
    case 443: return "昵称为空，长度超长或格式错误";
    case 444: return "命令格式错误";
    case 452: return "用户尚未开通FETION";
    case 481: return "请求不存在";
    case 486: return "在一个会话中只能得到一次联系人的资料";
    case 500:
    case 504: return "服务器错误";
    case 520: return "超过最大好友数量";
    case 521: return "用户已经添加";
    case 522: return "对方未开通飞信服务";
    case 530: return "服务器维护";
    case 1000: return "用户取消";
    default: return text;
    }
}

// 0 and 200 pass; any other code throws with its error text.
void CheckCode(int code)
{
    if (code != 0 && code != 200) throw Exception(ErrorText(code));
}

std::string OkReply(const std::string& from, std::int32_t callId, std::int32_t cseq, const std::string& method)
{
    return std::string(kVersionWord) + " 200 OK\r\nF: " + from + "\r\nI: " + std::to_string(callId) +
           "\r\nQ: " + std::to_string(cseq) + " " + method + "\r\n\r\n";
}

std::string SessionOkReply(const std::string& peerUri, std::int32_t callId, std::int32_t cseq,
                           const std::string& method)
{
    return OkReply(peerUri, callId, cseq, method);
}

int PresenceValue(TKvOnLineStyle style)
{
    switch (style) {
    case Kv_On: return 400;
    case Kv_Busy: return 600;
    case Kv_Out: return 100;
    case Kv_Hide: return 0;
    }
    // Reached only for a value outside the four styles.
    return 400;
}

std::string PasswordDigest(std::string_view passwordUtf8, std::string_view saltHex)
{
    // The salt is decoded from hex and prefixed to the SHA-1 of the password. The SHA-1 of that
    // whole string is the result, written in hex.
    return kv::BytesToHex(kv::SHA1(kv::HexToStr(saltHex) + kv::SHA1(passwordUtf8)));
}

std::string NewCnonce()
{
    constexpr std::uint32_t kBelow = 0x7FFFFFFF;  // 2^31 - 1
    constexpr std::uint32_t kFloor = 0x10000000;  // 2^28
    const std::string random = kv::RandomBytes(16);
    std::string out;
    for (int i = 0; i < 4; ++i) {
        std::uint32_t v = 0;
        std::memcpy(&v, random.data() + i * 4, 4);
        // Reducing modulo 0x7FFFFFFF and then lifting anything below 0x10000000 keeps every word
        // between 0x10000000 and 0x7FFFFFFE, so "%08X" always writes exactly 8 digits and the
        // cnonce is 32 hex characters. For example, 5 becomes 0x10000005, written "10000005".
        v %= kBelow;
        if (v < kFloor) v += kFloor;
        char digits[9];
        std::snprintf(digits, sizeof digits, "%08X", v);
        out += digits;
    }
    return out;
}

std::string Md5Hex(std::string_view bytes) { return kv::BytesToHex(kv::MD5(bytes)); }

// The key is the digest decoded from hex. h1 is the SHA-1 of "sid:domain:key"; a1 is the MD5 hex
// of "h1:nonce:cnonce"; a2 is the MD5 hex of "REGISTER:sid". The response is the MD5 hex of
// "a1:nonce:a2".
std::string DigestResponse(std::string_view sid, std::string_view domain, std::string_view digest,
                           std::string_view nonce, std::string_view cnonce)
{
    const std::string key = kv::HexToStr(digest);
    const std::string h1 = kv::SHA1(std::string(sid) + ":" + std::string(domain) + ":" + key);
    const std::string a1 = Md5Hex(h1 + ":" + std::string(nonce) + ":" + std::string(cnonce));
    const std::string a2 = Md5Hex("REGISTER:" + std::string(sid));
    return Md5Hex(a1 + ":" + std::string(nonce) + ":" + a2);
}

std::string AuthHeaderValue(std::string_view response, std::string_view cnonce, std::string_view saltHex,
                            std::string_view ssic)
{
    auto param = [](const char* name, std::string_view value) { return std::string(name) + "=\"" + std::string(value) + "\""; };
    // The result reads: Digest algorithm="SHA1-sess",response="…",cnonce="…",salt="…",ssic="…".
    return "Digest " + param("algorithm", "SHA1-sess") + "," + param("response", response) + "," +
           param("cnonce", cnonce) + "," + param("salt", saltHex) + "," + param("ssic", ssic);
}

// Any value that fails to parse gives the current local time. The weekday and the zone are not
// checked.
kv::TDateTime ParseDate(std::string_view value)
{
    const kv::TDateTime now = kv::DateTimeFromQt(QDateTime::currentDateTime());
    static constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // "Thu, 05 Mar 2009 08:30:15 GMT": weekday, day, month, year, time, zone.
    std::istringstream in{std::string(value)};
    std::string weekday, day, month, year, time;
    if (!(in >> weekday >> day >> month >> year >> time)) return now;
    auto found =
        std::find_if(kMonths.begin(), kMonths.end(), [&](std::string_view m) { return kv::SameTextAscii(m, month); });
    int hour = 0, minute = 0, second = 0;
    char extra = 0;
    // The time must be exactly hh:mm:ss. Any trailing character makes sscanf return 4, and the
    // date is rejected.
    if (found == kMonths.end() ||
        std::sscanf(time.c_str(), "%2d:%2d:%2d%c", &hour, &minute, &second, &extra) != 3)
        return now;
    const QDate date(ToInt(year), static_cast<int>(found - kMonths.begin()) + 1, ToInt(day));
    const QTime clock(hour, minute, second);
    if (!date.isValid() || !clock.isValid()) return now;
    // The fields are read as UTC and shifted by 8 hours, so 08:30:15 on 5 Mar 2009 becomes
    // 16:30:15 the same day.
    const QDateTime china = QDateTime(date, clock, Qt::UTC).addSecs(8 * 3600);
    kv::TDateTime result = now;
    kv::TryEncodeDateTime({china.date().year(), china.date().month(), china.date().day(), china.time().hour(),
                           china.time().minute(), china.time().second(), 0},
                          result);
    return result;
}

// The part of the uri between ':' and '@'.
std::string SidOfUri(std::string_view uri) { return kv::TextBetween(uri, ":", "@"); }

std::string DomainOfUri(std::string_view uri)
{
    std::size_t at = uri.find('@');
    if (at == std::string_view::npos) return {};
    std::string_view rest = uri.substr(at + 1);
    return std::string(rest.substr(0, rest.find(';')));
}

}  // namespace KvFetion
