/*
 * Plays a chat service's three servers on loopback ports for client tests: a navigation HTTP
 * server, a sign-in HTTPS server and a SIP-C proxy, each a ScriptedPeer that runs one Impl script
 * per connection. The scripts record every HTTP request and SIP-C packet under one mutex and
 * notify one condition variable, so the test thread can read the records or wait for them. Option
 * callbacks may replace any built-in answer. SipcLink parses packets and reports framing faults as
 * test failures. FetionRelay plays the relay for chat sessions the same way. Both destructors stop
 * their peers before the records go.
 */
#include "KvFetionPeer.h"

#include "KvTestServers.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <utility>

namespace kvtest {

namespace {

// Read timeout for each request or packet; when it passes, the connection's script ends.
constexpr int kIdleWait = 600000;  // a signed-in client may stay quiet for long

// Returns the raw digest bytes; UpperHex turns them into text where needed.
std::string Digest(const EVP_MD* md, std::string_view bytes)
{
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), out, &length, md, nullptr);
    return std::string(reinterpret_cast<char*>(out), length);
}

// Each byte becomes two uppercase digits, for example 0x3A becomes "3A".
std::string UpperHex(std::string_view bytes)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        out += kHex[c >> 4];
        out += kHex[c & 15];
    }
    return out;
}

// Reads two digits at a time; a trailing odd digit is ignored, and std::stoi throws on a pair it
// cannot parse.
std::string FromHex(std::string_view hex)
{
    std::string out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
    return out;
}

std::string Md5Hex(std::string_view bytes) { return UpperHex(Digest(EVP_md5(), bytes)); }

std::string Base64(std::string_view bytes)
{
    // EVP_EncodeBlock writes 4 characters for every started group of 3 bytes, plus a NUL. For 8
    // bytes the buffer is 4*3+1 = 13 characters, n is 12, and the resize drops the NUL.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                            reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    out.resize(static_cast<std::size_t>(n));
    return out;
}

// Escapes the characters that matter inside the double-quoted attributes the answers build;
// apostrophes stay as they are.
std::string Xml(std::string_view text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string PercentDecode(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A '%' counts only when two hex digits follow; any other '%' is copied as it is. '+' is
        // not turned into a space.
        if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// A parameter of the digest answer: name="value".
std::string AuthParam(const std::string& value, const std::string& name)
{
    // Empty when the parameter is absent. The value ends at the next quote; with no closing quote,
    // it runs to the end.
    std::string marker = name + "=\"";
    std::size_t at = value.find(marker);
    if (at == std::string::npos) return {};
    at += marker.size();
    return value.substr(at, value.find('"', at) - at);
}

std::string HttpAnswer(int code, const std::string& reason, const std::string& body, const std::string& headers = "")
{
    // Each header passed in must end with CR LF. Content-Length counts the body's bytes.
    return "HTTP/1.1 " + std::to_string(code) + " " + reason + "\r\n" + headers +
           "Content-Type: text/xml\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// Returns nullopt when the head or the body does not arrive, which ends the connection's script.
std::optional<FetionHttpRequest> ReadHttpRequest(PeerConnection& c, const std::string& host)
{
    auto head = c.ReadUntil("\r\n\r\n", kIdleWait);
    if (!head) return std::nullopt;
    FetionHttpRequest r;
    r.host = host;
    r.head = *head;
    std::string first = head->substr(0, head->find("\r\n"));
    r.method = first.substr(0, first.find(' '));
    std::size_t start = first.find(' ') + 1;
    r.target = first.substr(start, first.find(' ', start) - start);
    // Header names are matched without regard to case through a lowercased copy. The 18 skips
    // "\r\ncontent-length: ", and std::stoul on the original head stops at the CR after the
    // number.
    std::string lower = *head;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char ch) { return std::tolower(ch); });
    std::size_t at = lower.find("\r\ncontent-length: ");
    if (at != std::string::npos) {
        auto body = c.ReadExact(std::stoul(head->substr(at + 18)));
        if (!body) return std::nullopt;
        r.body = *body;
    }
    return r;
}

}  // namespace

// Returns the first pair whose name matches, percent-decoded. For "?sid=12&digest=A%2B",
// Param("digest") gives "A+". A missing name and a name without '=' both give an empty string.
std::string FetionHttpRequest::Param(const std::string& name) const
{
    std::size_t query = target.find('?');
    if (query == std::string::npos) return {};
    std::string rest = target.substr(query + 1);
    std::size_t pos = 0;
    // Using <= keeps an empty pair after a trailing '&' in the loop; the npos check is what ends
    // it.
    while (pos <= rest.size()) {
        std::size_t end = rest.find('&', pos);
        std::string pair = rest.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        std::size_t eq = pair.find('=');
        if (pair.substr(0, eq) == name) return eq == std::string::npos ? std::string() : PercentDecode(pair.substr(eq + 1));
        if (end == std::string::npos) break;
        pos = end + 1;
    }
    return {};
}

// Matches a line of the form "name: value" and returns what follows the colon and space. "L: 12"
// gives "12" for "L", while "ID: x" does not match "I", since the letter after the name must be
// ':'.
std::string SipcPacket::Header(std::string_view name) const
{
    for (const std::string& line : lines)
        if (line.size() > name.size() + 1 && line.compare(0, name.size(), name) == 0 && line[name.size()] == ':')
            return line.substr(std::min(line.size(), name.size() + 2));
    return {};
}

std::string SipcPacket::Method() const { return firstLine.substr(0, firstLine.find(' ')); }

// ADD_FAILURE does not stop the test, so reading goes on after a framing fault.
void SipcLink::Fault(const std::string& what) const
{
    const char* where = framing_ == SipcFraming::MainConnection ? "the main connection" : "a session";
    ADD_FAILURE() << "SIP-C framing on " << where << ": " << what << " (the packet before: \"" << lastPacket_ << "\")";
}

// A packet is its header lines up to an empty line, then the body whose length the L header gives.
// On the main connection one more CR LF must follow each packet; in a session nothing follows.
// record_ sees each packet after these checks, before the caller does.
std::optional<SipcPacket> SipcLink::Read(int timeoutMs)
{
    SipcPacket p;
    for (;;) {
        std::optional<std::string> line;
        // A line read in place of the expected trailing CR LF is the next packet's first line, so
        // it is used before anything new is read.
        if (!carried_.empty())
            line = std::exchange(carried_, std::string());
        else
            line = connection_.ReadUntil("\r\n", timeoutMs);
        if (!line) return std::nullopt;
        // A CR LF before any header line is a framing fault and is skipped, so the packet still
        // gets parsed.
        if (*line == "\r\n" && p.raw.empty()) {
            Fault(framing_ == SipcFraming::MainConnection ? "a second CR LF after a packet"
                                                          : "a CR LF after a packet");
            continue;
        }
        p.raw += *line;
        if (*line == "\r\n") break;
        std::string text = line->substr(0, line->size() - 2);
        if (p.firstLine.empty())
            p.firstLine = text;
        else
            p.lines.push_back(text);
    }
    std::string length = p.Header("L");
    if (!length.empty()) {
        // std::stoul throws if the L header is not a number.
        auto body = connection_.ReadExact(std::stoul(length), timeoutMs);
        if (!body) return std::nullopt;
        p.body = *body;
        p.raw += *body;
    }
    lastPacket_ = p.firstLine;
    if (framing_ == SipcFraming::MainConnection) {
        auto end = connection_.ReadUntil("\r\n", timeoutMs);
        if (!end) {
            Fault("the connection ended without the CR LF after a packet");
        } else if (*end != "\r\n") {
            Fault("no CR LF after a packet");
            // The line belongs to the next packet, so the next Read starts from it.
            carried_ = *end;
        }
    }
    if (record_) record_(p);
    return p;
}

// Adds an L header only for a non-empty body; the empty line ends the headers. A body "abc" adds
// "L: 3".
std::string SipcRequest(const std::string& firstLine, const std::vector<std::string>& lines, const std::string& body)
{
    std::string out = firstLine + "\r\n";
    for (const std::string& line : lines) out += line + "\r\n";
    if (!body.empty()) out += "L: " + std::to_string(body.size()) + "\r\n";
    return out + "\r\n" + body;
}

std::string SipcReply(const SipcPacket& request, const std::string& status, const std::vector<std::string>& lines,
                      const std::string& body)
{
    std::vector<std::string> all{"I: " + request.Header("I"), "Q: " + request.Header("Q")};
    all.insert(all.end(), lines.begin(), lines.end());
    return SipcRequest("SIP-C/2.0 " + status, all, body);
}

std::string SipcNotice(const std::string& event, const std::string& type, const std::string& inner, int callId)
{
    return SipcRequest("BN 916098834 SIP-C/2.0", {"N: " + event, "I: " + std::to_string(callId), "Q: 1 BN"},
                       "<events><event type=\"" + type + "\">" + inner + "</event></events>");
}

namespace {

// The first recorded packet from `from` on that matches, waiting on changed for it.
template <typename T, typename Get>
std::optional<T> WaitRecorded(std::mutex& lock, std::condition_variable& changed, const std::vector<T>& records,
                              const SipcMatch& match, std::size_t from, int timeoutMs, Get packetOf)
{
    // The predicate runs under the lock at the start and again on every notification, so match
    // must not take the same lock. from skips records the test has already seen. On a timeout,
    // found stays empty.
    std::unique_lock<std::mutex> guard(lock);
    std::optional<T> found;
    changed.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] {
        for (std::size_t i = from; i < records.size(); ++i)
            if (match(packetOf(records[i]))) {
                found = records[i];
                return true;
            }
        return false;
    });
    return found;
}

}  // namespace

struct FetionPeer::Impl {
    FetionPeer& owner;
    mutable std::mutex lock;
    mutable std::condition_variable changed;
    std::vector<FetionHttpRequest> http;
    std::vector<SipcPacket> sipc;
    // Only the newest connection is kept: Push and DropSipc act on it, and a connection made
    // earlier is no longer reachable.
    PeerConnection* current = nullptr;  // the newest proxy connection, while its script runs
    std::vector<std::string> pictures;
    std::string currentPictureId;
    // Declared last: the peers stop (and their scripts end) before the records go.
    std::unique_ptr<ScriptedPeer> nav, ssi, proxy;

    explicit Impl(FetionPeer& o) : owner(o) {}

    void Record(const FetionHttpRequest& r)
    {
        std::lock_guard<std::mutex> guard(lock);
        http.push_back(r);
    }

    void Record(const SipcPacket& p)
    {
        {
            std::lock_guard<std::mutex> guard(lock);
            sipc.push_back(p);
        }
        // Notifies after the lock is released, so woken waiters can take it at once.
        changed.notify_all();
    }

    // A new picture: its id and bytes, remembered as the one the next code answers.
    std::pair<std::string, std::string> NewPicture()
    {
        std::lock_guard<std::mutex> guard(lock);
        // Ids and default bytes are numbered from 1 by the pictures so far; the first picture is
        // "pid-1". Only the newest id is remembered, so SignIn accepts only the latest picture.
        std::string id = "pid-" + std::to_string(pictures.size() + 1);
        const int number = int(pictures.size()) + 1;
        std::string bytes = owner.options_.picture ? owner.options_.picture(number)
                                                   : std::string("\x89PNG\r\n\x1a\n", 8) + "picture-" +
                                                         std::to_string(number);
        pictures.push_back(bytes);
        currentPictureId = id;
        return {id, bytes};
    }

    void ServeHttp(PeerConnection& c, const std::string& host)
    {
        // Close ends the connection, Silent records the request without answering, Default uses
        // the built-in answer for this host, and any other kind sends the hook's bytes as they
        // are.
        while (auto request = ReadHttpRequest(c, host)) {
            Record(*request);
            FetionHttpReply reply;
            if (owner.options_.http) reply = owner.options_.http(*request);
            if (reply.kind == FetionHttpReply::Close) return;
            if (reply.kind == FetionHttpReply::Silent) continue;
            if (reply.kind == FetionHttpReply::Default) reply.bytes = host == "nav" ? Navigation(*request) : SignIn(*request);
            if (!c.Send(reply.bytes)) return;
        }
    }

    std::string Navigation(const FetionHttpRequest& r)
    {
        std::string path = r.target.substr(0, r.target.find('?'));
        // The system configuration points the client at the proxy's port and at this peer's own
        // picture and sign-in URLs.
        if (r.method == "POST" && path == "/nav/getsystemconfig.aspx") {
            std::string body = "<config><servers version=\"4.6\"><sipc-proxy>127.0.0.1:" +
                               std::to_string(proxy->Port()) + "</sipc-proxy><get-pic-code>" + owner.PictureUrl() +
                               "</get-pic-code><ssi-app-sign-in-v2>" + owner.SignInUrl() +
                               "</ssi-app-sign-in-v2></servers></config>";
            return HttpAnswer(200, "OK", body);
        }
        if (r.method == "GET" && path == "/nav/GetPicCode.aspx") {
            auto [id, bytes] = NewPicture();
            return HttpAnswer(200, "OK", "<results><pic-certificate id=\"" + id + "\" pic=\"" + Base64(bytes) + "\"/></results>");
        }
        return HttpAnswer(404, "Not Found", "");
    }

    std::string SignIn(const FetionHttpRequest& r)
    {
        const FetionAccount& a = owner.account_;
        // The expected digest is the salt in hex followed by the uppercase hex of SHA1(salt bytes
        // + SHA1(password)).
        const std::string digest = a.salt + UpperHex(Digest(EVP_sha1(), FromHex(a.salt) + Digest(EVP_sha1(), a.password)));
        const bool who = r.Param("mobileno") == a.mobileNo || r.Param("sid") == a.sid;
        // The target must start with the sign-in path followed by '?'; the account is matched by
        // mobileno or by sid.
        if (r.target.rfind("/ssiportal/SSIAppSignInV2.aspx?", 0) != 0 || !who || r.Param("digest") != digest)
            return HttpAnswer(401, "Unauthorized", "<results status-code=\"401\"/>");
        if (!owner.options_.pictureCode.empty()) {
            std::string pid = r.Param("pid");
            // When picture codes are on, a request without a pid gets a new picture with status
            // 422; a later request must carry that newest id and the right code, or it gets 420.
            if (pid.empty()) {
                auto [id, bytes] = NewPicture();
                return HttpAnswer(422, "Unprocessable", "<results><verification picture-id=\"" + id + "\">" +
                                                            Base64(bytes) + "</verification></results>");
            }
            // Taken only here, since NewPicture locks for itself.
            std::lock_guard<std::mutex> guard(lock);
            if (pid != currentPictureId || r.Param("pic") != owner.options_.pictureCode)
                return HttpAnswer(420, "Wrong Code", "<results status-code=\"420\"/>");
        }
        return HttpAnswer(200, "OK", owner.SignInAnswer(), "Set-Cookie: ssic=" + a.ssic + "; path=/\r\n");
    }

    void ServeSipc(PeerConnection& c)
    {
        {
            std::lock_guard<std::mutex> guard(lock);
            current = &c;
        }
        // Clears current on any way out of the script, unless a newer connection has replaced it
        // meanwhile.
        struct TGone {
            Impl& impl;
            PeerConnection& c;
            ~TGone()
            {
                std::lock_guard<std::mutex> guard(impl.lock);
                if (impl.current == &c) impl.current = nullptr;
            }
        } gone{*this, c};
        SipcLink link(c, SipcFraming::MainConnection, [this](const SipcPacket& p) { Record(p); });
        // Registration belongs to one connection; a new connection has to register again.
        bool registered = false;
        while (auto p = link.Read(kIdleWait)) {
            // A hook that returns true has handled the packet itself, so the built-in answer is
            // skipped.
            if (owner.options_.sipc && owner.options_.sipc(link, *p)) continue;
            if (!Answer(link, *p, registered)) return;
        }
    }

    // The service's answer to a packet; false when the connection failed.
    bool Answer(SipcLink& link, const SipcPacket& p, bool& registered)
    {
        // An unregister gets no answer. A register without credentials gets the nonce challenge,
        // or 200 when already registered. A register with credentials is checked by AuthOk. Every
        // other packet needs registration first.
        const FetionAccount& a = owner.account_;
        const std::string method = p.Method(), event = p.Header("N");
        if (method == "R" && p.Header("X") == "0") return true;  // unregister: no answer
        if (method == "R" && p.Header("A").empty()) {
            if (registered) return link.Send(SipcReply(p, "200 OK"));
            return link.Send(SipcReply(p, "401 Unauthorized", {"W: Digest algorithm=\"SHA1-sess\",nonce=\"" + a.nonce + "\""}));
        }
        if (method == "R") {
            registered = AuthOk(p.Header("A"));
            if (!registered) return link.Send(SipcReply(p, "401 Unauthorized"));
            return link.Send(SipcReply(p, "200 OK", {}, "<results><client public-ip=\"127.0.0.1\"/></results>"));
        }
        if (!registered) return link.Send(SipcReply(p, "401 Unauthorized"));
        if (method == "S" && event == "GetPersonalInfo") return link.Send(SipcReply(p, "200 OK", {}, owner.PersonalInfoAnswer()));
        if (method == "S" && event == "GetContactList") return link.Send(SipcReply(p, "200 OK", {}, owner.ContactListAnswer()));
        if (method == "S" && event == "GetContactsInfo") return link.Send(SipcReply(p, "200 OK", {}, ContactsInfo(p.body)));
        // Without a relay option, StartChat falls through to the end and gets no answer.
        if (method == "S" && event == "StartChat" && !owner.options_.relay.empty())
            return link.Send(SipcReply(p, "200 OK",
                                       {"A: CS address=\"" + owner.options_.relay + ";127.0.0.1:9\",credential=\"" +
                                        owner.options_.relayCredential + "\""}));
        // CatMsg gets 200; any other message method gets 280.
        if (method == "M") return link.Send(SipcReply(p, event == "CatMsg" ? "200 OK" : "280 Send SMS OK"));
        if (method == "S" && event == "HandleContactRequest") {
            // An accepted buddy comes back as the service keeps it.
            if (p.body.find("result=\"1\"") == std::string::npos) return link.Send(SipcReply(p, "200 OK"));
            std::string body = p.body;
            // Expects the body to open with a 6-character tag and close with a 7-character one:
            // "<args>...</args>" becomes "<results>...</results>".
            body.replace(0, 6, "<results>");
            body.replace(body.size() - 7, 7, "</results>");
            return link.Send(SipcReply(p, "200 OK", {}, body));
        }
        // The signedIn hook runs after the reply to this subscription, so the test can push
        // notices to a client that has signed in.
        if (method == "SUB" && event == "compactlist") {
            if (!link.Send(SipcReply(p, "200 OK"))) return false;
            if (owner.options_.signedIn) owner.options_.signedIn(link);
        }
        // Packets not matched above get no answer, and the connection stays open.
        return true;
    }

    bool AuthOk(const std::string& value)
    {
        const FetionAccount& a = owner.account_;
        // key is SHA1(salt bytes + SHA1(password)) and h1 is SHA1(sid:domain:key), both raw. a1 is
        // the MD5 of h1:nonce:cnonce and a2 is the MD5 of "REGISTER:"+sid, both in uppercase hex.
        // The response must be the uppercase MD5 hex of a1:nonce:a2. Salt and ssic must match the
        // account, and cnonce must be 32 characters long.
        const std::string key = Digest(EVP_sha1(), FromHex(a.salt) + Digest(EVP_sha1(), a.password));
        const std::string cnonce = AuthParam(value, "cnonce");
        const std::string h1 = Digest(EVP_sha1(), a.sid + ":" + a.domain + ":" + key);
        const std::string a1 = Md5Hex(h1 + ":" + a.nonce + ":" + cnonce);
        const std::string a2 = Md5Hex("REGISTER:" + a.sid);
        return value.rfind("Digest ", 0) == 0 && AuthParam(value, "algorithm") == "SHA1-sess" &&
               AuthParam(value, "response") == Md5Hex(a1 + ":" + a.nonce + ":" + a2) &&
               AuthParam(value, "salt") == a.salt && AuthParam(value, "ssic") == a.ssic && cnonce.size() == 32;
    }

    std::string ContactsInfo(const std::string& request) const
    {
        std::string body = "<results><contacts>";
        for (const FetionBuddy& b : owner.account_.buddies) {
            // Only buddies marked answered, and named in the request as uri="..." in escaped form,
            // are returned; any other buddy is left out.
            if (!b.answered || request.find("uri=\"" + Xml(b.uri) + "\"") == std::string::npos) continue;
            body += "<contact uri=\"" + Xml(b.uri) + "\" status-code=\"200\"><personal nickname=\"" + Xml(b.nickname) +
                    "\" impresa=\"" + Xml(b.impresa) + "\"";
            if (!b.mobileNo.empty()) body += " mobile-no=\"" + Xml(b.mobileNo) + "\"";
            body += " city=\"21\" province=\"sh\" nation=\"CN\" birth-date=\"" + Xml(b.birthDate) +
                    "\" birthday-valid=\"" + (b.birthdayValid ? "1" : "0") + "\"/></contact>";
        }
        return body + "</contacts></results>";
    }
};

FetionPeer::FetionPeer(FetionAccount account, FetionPeerOptions options)
    : account_(std::move(account)), options_(std::move(options)), impl_(std::make_unique<Impl>(*this))
{
    const TestCertificates& certs = SharedTestCertificates();
    // Only the sign-in peer uses TLS; the untrusted option makes it serve the self-signed
    // certificate.
    PeerTls tls{options_.untrustedCertificate ? certs.untrustedCertFile : certs.serverCertFile,
                options_.untrustedCertificate ? certs.untrustedKeyFile : certs.serverKeyFile};
    // impl_ already exists here, since it is built in the initializer list. The navigation peer
    // comes last because its answer needs the proxy's port and the sign-in URL.
    impl_->proxy = std::make_unique<ScriptedPeer>([this](PeerConnection& c) { impl_->ServeSipc(c); });
    impl_->ssi = std::make_unique<ScriptedPeer>([this](PeerConnection& c) { impl_->ServeHttp(c, "ssi"); }, tls);
    impl_->nav = std::make_unique<ScriptedPeer>([this](PeerConnection& c) { impl_->ServeHttp(c, "nav"); });
}

FetionPeer::~FetionPeer()
{
    // The peers stop before impl_ goes, so their scripts end while the records and options they
    // use still exist.
    impl_->nav.reset();
    impl_->ssi.reset();
    impl_->proxy.reset();
}

std::string FetionPeer::NavigationHost() const { return "127.0.0.1:" + std::to_string(impl_->nav->Port()); }

std::string FetionPeer::SignInHost() const { return "localhost:" + std::to_string(impl_->ssi->Port()); }

std::string FetionPeer::SignInUrl() const { return "https://" + SignInHost() + "/ssiportal/SSIAppSignInV2.aspx"; }

std::string FetionPeer::PictureUrl() const { return "http://" + NavigationHost() + "/nav/GetPicCode.aspx"; }

// The same list on every call; it does not depend on the account.
std::vector<std::string> FetionPeer::ServiceDomains()
{
    return {"fetion.com.cn", "m161.com.cn", "www.ikuwa.cn"};
}

int FetionPeer::ProxyPort() const { return impl_->proxy->Port(); }

const std::string& FetionPeer::CaFile() const { return SharedTestCertificates().caFile; }

std::vector<FetionHttpRequest> FetionPeer::HttpRequests() const
{
    std::lock_guard<std::mutex> guard(impl_->lock);
    return impl_->http;
}

// False when no proxy connection is running its script, or when the send fails.
bool FetionPeer::Push(const std::string& bytes)
{
    std::lock_guard<std::mutex> guard(impl_->lock);
    return impl_->current && impl_->current->Send(bytes);
}

void FetionPeer::DropSipc()
{
    std::lock_guard<std::mutex> guard(impl_->lock);
    // Closing makes the script's Read fail, so ServeSipc returns.
    if (impl_->current) impl_->current->Close();
}

std::optional<SipcPacket> FetionPeer::WaitSipc(const SipcMatch& match, std::size_t from, int timeoutMs) const
{
    return WaitRecorded(impl_->lock, impl_->changed, impl_->sipc, match, from, timeoutMs,
                        [](const SipcPacket& p) -> const SipcPacket& { return p; });
}

std::string FetionPeer::SipcReceived(int connection) const { return impl_->proxy->Received(connection); }

std::vector<SipcPacket> FetionPeer::SipcPackets() const
{
    std::lock_guard<std::mutex> guard(impl_->lock);
    return impl_->sipc;
}

// Counts the packets recorded over all proxy connections, not only the newest one.
bool FetionPeer::WaitSipcPackets(std::size_t count, int timeoutMs) const
{
    std::unique_lock<std::mutex> guard(impl_->lock);
    return impl_->changed.wait_for(guard, std::chrono::milliseconds(timeoutMs),
                                   [&] { return impl_->sipc.size() >= count; });
}

void FetionPeer::WaitSipcClosed() { impl_->proxy->WaitScripts(); }

int FetionPeer::SipcConnections() const { return impl_->proxy->Connections(); }

int FetionPeer::FailedHandshakes() const { return impl_->ssi->FailedHandshakes(); }

std::vector<std::string> FetionPeer::Pictures() const
{
    std::lock_guard<std::mutex> guard(impl_->lock);
    return impl_->pictures;
}

std::string FetionPeer::SignInAnswer() const
{
    return "<results status-code=\"200\"><user uri=\"" + Xml(account_.Uri()) + "\" mobile-no=\"" +
           Xml(account_.mobileNo) + "\" user-status=\"101\" user-id=\"3501\"><credentials><credential domain=\"" +
           Xml(account_.domain) + "\" c=\"CRED\"/></credentials></user></results>";
}

std::string FetionPeer::PersonalInfoAnswer() const
{
    return "<results><personal version=\"326\" user-id=\"3501\" nickname=\"" + Xml(account_.nickname) +
           "\" impresa=\"hello\" mobile-no=\"" + Xml(account_.mobileNo) +
           "\" city=\"10\" province=\"bj\" nation=\"CN\" birth-date=\"1980-01-02\" birthday-valid=\"1\"/>"
           "<quotas><quota-limit/></quotas></results>";
}

// Groups come first, then the buddies; each buddy is listed whether or not it is marked answered.
std::string FetionPeer::ContactListAnswer() const
{
    std::string body = "<results><contacts version=\"7\"><buddy-lists>";
    for (const FetionGroup& g : account_.groups)
        body += "<buddy-list id=\"" + Xml(g.id) + "\" name=\"" + Xml(g.name) + "\"/>";
    body += "</buddy-lists><buddies>";
    for (const FetionBuddy& b : account_.buddies)
        body += "<buddy uri=\"" + Xml(b.uri) + "\" local-name=\"" + Xml(b.localName) + "\" buddy-lists=\"" +
                Xml(b.buddyLists) + "\" relation-status=\"1\"/>";
    return body + "</buddies><mobile-buddies/><chat-friends/><blacklist/></contacts></results>";
}

// ---- the relay

struct FetionRelay::Impl {
    FetionRelay& owner;
    mutable std::mutex lock;
    mutable std::condition_variable changed;
    std::vector<RelayPacket> packets;
    // connections[i] is null once connection i's script has ended; ended[i] is true only when the
    // client closed that connection.
    std::vector<PeerConnection*> connections;  // by index; null once its script ended
    std::vector<bool> ended;
    std::unique_ptr<ScriptedPeer> peer;  // last: it stops before the records go

    explicit Impl(FetionRelay& o) : owner(o) {}

    void Serve(PeerConnection& c)
    {
        const int index = c.Index();
        {
            std::lock_guard<std::mutex> guard(lock);
            // Grows both vectors to index+1, since the connections' scripts may reach this point
            // in any order.
            if (connections.size() <= static_cast<std::size_t>(index)) {
                connections.resize(index + 1, nullptr);
                ended.resize(index + 1, false);
            }
            connections[index] = &c;
        }
        SipcLink link(c, SipcFraming::Session, [this, index](const SipcPacket& p) {
            {
                std::lock_guard<std::mutex> guard(lock);
                packets.push_back({index, p});
            }
            changed.notify_all();
        });
        bool closedByClient = false;
        while (auto p = link.Read(kIdleWait)) {
            if (owner.options_.hook && owner.options_.hook(link, *p, index)) continue;
            const std::string method = p->Method();
            // B ends the session loop without a reply, and the script then waits for the client to
            // close.
            if (method == "B") break;
            if (method == "R") {
                // A register is accepted only with A equal to TICKS auth="<credential>"; any other
                // value gets 401.
                const bool known = p->Header("A") == "TICKS auth=\"" + owner.options_.credential + "\"";
                link.Send(SipcReply(*p, known ? "200 OK" : "401 Unauthorized"));
            } else if (method == "S" && p->Header("N") == "InviteBuddy") {
                link.Send(SipcReply(*p, "200 OK"));
                if (owner.options_.enterOnInvite)
                    link.Send(SipcNotice("Conversation", "UserEntered", "<member uri=\"sip:peer@fetion.com.cn\"/>"));
            } else if (method == "M") {
                link.Send(SipcReply(*p, "200 OK"));
            }
        }
        closedByClient = c.WaitClosed();
        std::lock_guard<std::mutex> guard(lock);
        // Cleared under the lock, so Push and Drop no longer reach the connection once its script
        // ends.
        connections[index] = nullptr;
        ended[index] = closedByClient;
        changed.notify_all();
    }
};

FetionRelay::FetionRelay(FetionRelayOptions options) : options_(std::move(options)), impl_(std::make_unique<Impl>(*this))
{
    impl_->peer = std::make_unique<ScriptedPeer>([this](PeerConnection& c) { impl_->Serve(c); });
}

// Stops the peer first, so its scripts end before the records they write go.
FetionRelay::~FetionRelay() { impl_->peer.reset(); }

std::string FetionRelay::Address() const { return "127.0.0.1:" + std::to_string(impl_->peer->Port()); }

int FetionRelay::Connections() const { return impl_->peer->Connections(); }

std::vector<RelayPacket> FetionRelay::Packets() const
{
    std::lock_guard<std::mutex> guard(impl_->lock);
    return impl_->packets;
}

std::optional<RelayPacket> FetionRelay::Wait(const SipcMatch& match, std::size_t from, int timeoutMs) const
{
    return WaitRecorded(impl_->lock, impl_->changed, impl_->packets, match, from, timeoutMs,
                        [](const RelayPacket& p) -> const SipcPacket& { return p.packet; });
}

// False for an unknown index, for a connection whose script has ended, or when the send fails.
bool FetionRelay::Push(int connection, const std::string& bytes)
{
    std::lock_guard<std::mutex> guard(impl_->lock);
    if (connection < 0 || static_cast<std::size_t>(connection) >= impl_->connections.size()) return false;
    PeerConnection* c = impl_->connections[connection];
    return c && c->Send(bytes);
}

void FetionRelay::Drop(int connection)
{
    std::lock_guard<std::mutex> guard(impl_->lock);
    if (connection >= 0 && static_cast<std::size_t>(connection) < impl_->connections.size() &&
        impl_->connections[connection])
        impl_->connections[connection]->Close();
}

// False for an unknown index, and for a connection whose script is still running.
bool FetionRelay::Ended(int connection) const
{
    std::lock_guard<std::mutex> guard(impl_->lock);
    return connection >= 0 && static_cast<std::size_t>(connection) < impl_->ended.size() && impl_->ended[connection];
}

}  // namespace kvtest
