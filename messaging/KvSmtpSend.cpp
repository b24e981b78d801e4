#include "KvSmtpSend.h"

#include "Codecs.h"

#include <QScopeGuard>

#include <algorithm>
#include <cctype>
#include <unistd.h>

namespace kv {

namespace {

const char* const CRLF = "\r\n";
constexpr std::size_t MaxBlock = 1500;  // every write of the message data stays below this
const char* const kReplyTooLong = "服务器的应答过长，连接已断开";
const char* const kReplyTooSlow = "服务器的应答超时，连接已断开";
const char* const kTextTooSlow = "邮件内容发送超时，连接已断开";

std::string Upper(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

std::string Trim(const std::string& s)
{
    std::size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    std::size_t e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

bool AllDigits(const std::string& s)
{
    return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); });
}

int NumberOr0(const std::string& s)
{
    return AllDigits(s) && s.size() <= 9 ? std::stoi(s) : 0;
}

std::string LocalHostName()
{
    char name[256] = "";
    if (gethostname(name, sizeof name - 1) != 0 || !*name) return "localhost";
    return name;
}

bool HasControlCharacter(const std::string& s)
{
    return std::any_of(s.begin(), s.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; });
}

// The lines of the message as they go on the wire: a line break inside a given line starts a new line, so that
// dot-stuffing sees every line and no bare CR or LF reaches the server.
template <typename Visit>
void ForEachWireLine(const std::vector<std::string>& lines, Visit visit)
{
    for (const std::string& line : lines) {
        std::size_t start = 0;
        for (;;) {
            std::size_t end = line.find_first_of("\r\n", start);
            if (end == std::string::npos) {
                if (!visit(std::string_view(line).substr(start))) return;
                break;
            }
            if (!visit(std::string_view(line).substr(start, end - start))) return;
            start = end + ((line[end] == '\r' && end + 1 < line.size() && line[end + 1] == '\n') ? 2 : 1);
        }
    }
}

}  // namespace

TKvSmtpSend::TKvSmtpSend()
{
    targetPort_ = "25";
    timeout_ = 60000;
    systemName_ = LocalHostName();
    sock_.SetMaxLineLength(MaxReplyBytes);
}

TKvSmtpSend::~TKvSmtpSend() { sock_.CloseSocket(); }

void TKvSmtpSend::Abort() { aborted_.store(true); }

void TKvSmtpSend::SendCommand(const std::string& line)
{
    sock_.SetDeadline(timeout_);
    sock_.SendString(line + CRLF);
}

int TKvSmtpSend::ReadResult()
{
    const auto endExchange = qScopeGuard([this] { sock_.ClearDeadline(); });
    fullResult_.clear();
    resultString_.clear();
    if (const char* refused = ReadReplyLines()) {
        CutReply(refused);
        return resultCode_;
    }
    const std::string first = fullResult_.empty() ? std::string() : fullResult_.front();
    resultCode_ = first.size() >= 3 && AllDigits(first.substr(0, 3)) ? std::stoi(first.substr(0, 3)) : 0;
    EnhancedCode(first);
    // A reply that did not come whole leaves the dialogue out of step: a late answer would be taken as the
    // answer to the next command. Nothing more can be said on this connection.
    if (sock_.LastError() != 0 && sock_.IsOpen()) sock_.CloseSocket();
    return resultCode_;
}

const char* TKvSmtpSend::ReadReplyLines()
{
    std::size_t bytes = 0;
    for (;;) {
        std::string line = sock_.RecvString(timeout_);
        if (sock_.LastError() == TTCPBlockSocket::ErrLineTooLong) return kReplyTooLong;
        // Lines that came too slowly may announce success: they are no answer. With no line at all the
        // deadline is like any time-out.
        if (sock_.LastError() == TTCPBlockSocket::ErrDeadline) return fullResult_.empty() ? nullptr : kReplyTooSlow;
        if (sock_.LastError() != 0) return nullptr;
        bytes += line.size() + 2;
        if (bytes > MaxReplyBytes) return kReplyTooLong;
        resultString_ = line;
        fullResult_.push_back(line);
        if (line.find('-') != 3) return nullptr;
    }
}

// A reply that was refused as too long or too slow: whatever its first lines said, it is no answer.
void TKvSmtpSend::CutReply(const std::string& reason)
{
    resultCode_ = 0;
    enhCode1_ = enhCode2_ = enhCode3_ = 0;
    resultString_ = reason;
    sock_.CloseSocket();
}

void TKvSmtpSend::EnhancedCode(const std::string& line)
{
    enhCode1_ = enhCode2_ = enhCode3_ = 0;
    if (line.size() < 5) return;
    const std::string rest = line.substr(4);
    const std::size_t dot1 = rest.find('.');
    if (dot1 == std::string::npos) return;
    const std::string part1 = Trim(rest.substr(0, dot1));
    if (part1.size() != 1 || NumberOr0(part1) == 0) return;
    const std::size_t dot2 = rest.find('.', dot1 + 1);
    if (dot2 == std::string::npos) return;
    const std::string part2 = rest.substr(dot1 + 1, dot2 - dot1 - 1);
    if (part2.empty() || part2.size() > 3) return;
    const std::size_t blank = rest.find(' ', dot2 + 1);
    const std::string part3 = rest.substr(dot2 + 1, blank == std::string::npos ? std::string::npos : blank - dot2 - 1);
    if (part3.empty() || part3.size() > 3) return;
    enhCode1_ = NumberOr0(part1);
    enhCode2_ = NumberOr0(part2);
    enhCode3_ = NumberOr0(part3);
}

std::string TKvSmtpSend::FindCap(const std::string& name) const
{
    const std::string wanted = Upper(name);
    for (const std::string& cap : esmtpCap_)
        if (Upper(cap).compare(0, wanted.size(), wanted) == 0) return cap;
    return {};
}

bool TKvSmtpSend::Connect()
{
    sock_.CloseSocket();
    sock_.SetDeadline(timeout_);  // the connection, its TLS start and the greeting
    sock_.Bind(ipInterface_, "0");
    sock_.SetConnectionTimeout(timeout_);
    sock_.Connect(targetHost_, targetPort_);
    if (sock_.LastError() == 0 && fullSsl_) sock_.SSLDoConnect(targetHost_, timeout_);
    return sock_.LastError() == 0;
}

bool TKvSmtpSend::Ehlo()
{
    SendCommand("EHLO " + systemName_);
    int code = ReadResult();
    return code >= 250 && code <= 259;
}

bool TKvSmtpSend::Helo()
{
    SendCommand("HELO " + systemName_);
    int code = ReadResult();
    return code >= 250 && code <= 259;
}

bool TKvSmtpSend::StartTLS()
{
    SendCommand("STARTTLS");
    if (ReadResult() != 220 || sock_.LastError() != 0) return false;
    sock_.SetDeadline(timeout_);
    const auto endExchange = qScopeGuard([this] { sock_.ClearDeadline(); });
    sock_.SSLDoConnect(targetHost_, timeout_);
    if (sock_.LastError() == 0) return true;
    // The reply said go ahead; what failed is the handshake or the certificate, and that is what the user reads.
    resultCode_ = 0;
    resultString_ = "无法建立安全连接（STARTTLS）：" + sock_.LastErrorDesc();
    return false;
}

bool TKvSmtpSend::AuthCram()
{
    SendCommand("AUTH CRAM-MD5");
    if (ReadResult() != 334) return false;
    const std::string challenge = DecodeBase64(resultString_.size() > 4 ? resultString_.substr(4) : std::string());
    SendCommand(EncodeBase64(userName_ + " " + StrToHex(HMAC_MD5(challenge, password_))));
    return ReadResult() == 235;
}

bool TKvSmtpSend::AuthPlain()
{
    SendCommand("AUTH PLAIN " + EncodeBase64(std::string(1, '\0') + userName_ + std::string(1, '\0') + password_));
    return ReadResult() == 235;
}

bool TKvSmtpSend::AuthLogin()
{
    SendCommand("AUTH LOGIN");
    if (ReadResult() != 334) return false;
    SendCommand(EncodeBase64(userName_));
    if (ReadResult() != 334) return false;
    SendCommand(EncodeBase64(password_));
    return ReadResult() == 235;
}

void TKvSmtpSend::ReadCapabilities()
{
    esmtpCap_.clear();
    for (std::size_t i = 1; i < fullResult_.size(); ++i)
        esmtpCap_.push_back(fullResult_[i].size() > 4 ? fullResult_[i].substr(4) : std::string());
}

void TKvSmtpSend::Authenticate()
{
    std::string auth = FindCap("AUTH ");
    if (auth.empty()) auth = FindCap("AUTH=");
    if (auth.empty()) return;
    auth = Upper(auth);
    const struct {
        const char* name;
        bool (TKvSmtpSend::*run)();
    } methods[] = {{"CRAM-MD5", &TKvSmtpSend::AuthCram}, {"PLAIN", &TKvSmtpSend::AuthPlain},
                   {"LOGIN", &TKvSmtpSend::AuthLogin}};
    for (const auto& method : methods) {
        if (authDone_ || auth.find(method.name) == std::string::npos) continue;
        authDone_ = (this->*method.run)();
        if (!authDone_) authRefusal_ = std::string("AUTH ") + method.name + " " + resultString_;
    }
    if (authDone_) authRefusal_.clear();
}

void TKvSmtpSend::ReadSize()
{
    const std::string size = FindCap("SIZE");
    if (size.empty()) return;
    esmtpSize_ = true;
    const std::string number = size.size() > 5 ? Trim(size.substr(5)) : std::string();
    maxSize_ = AllDigits(number) && number.size() <= 18 ? std::stoll(number) : 0;
}

bool TKvSmtpSend::Login()
{
    aborted_.store(false);  // a new send begins
    esmtp_ = true;
    authDone_ = false;
    esmtpCap_.clear();
    esmtpSize_ = false;
    maxSize_ = 0;
    transactionOpen_ = false;
    authRefusal_.clear();
    fullResult_.clear();
    resultString_.clear();
    resultCode_ = 0;

    if (!Connect()) return false;
    if (ReadResult() != 220) return false;
    if (!Ehlo()) {
        esmtp_ = false;
        // An EHLO reply cut off closed the connection: HELO would only hide the reason.
        if (!sock_.IsOpen() || !Helo()) return false;
    }
    if (aborted_.load()) return false;
    if (!esmtp_) return true;
    ReadCapabilities();
    if (!fullSsl_ && autoTls_ && !FindCap("STARTTLS").empty()) {
        if (!StartTLS()) return false;
        Ehlo();
        ReadCapabilities();
    }
    if (aborted_.load()) return false;
    if (!userName_.empty() || !password_.empty()) Authenticate();
    if (aborted_.load()) return false;
    ReadSize();
    return true;
}

bool TKvSmtpSend::RefuseAddress(const std::string& address)
{
    if (!HasControlCharacter(address)) return false;
    // Such an address would end the command early and smuggle the rest in as a command of its own.
    fullResult_.clear();
    resultCode_ = 0;
    enhCode1_ = enhCode2_ = enhCode3_ = 0;
    resultString_ = "邮件地址中含有控制字符";
    return true;
}

bool TKvSmtpSend::Refused()
{
    // After a refused authentication the server's refusal of the mail is most likely its consequence: say so.
    if (!authRefusal_.empty() && resultCode_ >= 400)
        resultString_ = "服务器拒绝了身份验证（" + authRefusal_ + "）：" + resultString_;
    return false;
}

bool TKvSmtpSend::MailFrom(const std::string& address, std::int64_t size)
{
    aborted_.store(false);  // a new send begins
    if (RefuseAddress(address)) return false;
    if (transactionOpen_) {
        SendCommand("RSET");
        ReadResult();
        transactionOpen_ = false;
    }
    std::string command = "MAIL FROM:<" + address + ">";
    if (esmtpSize_ && size > 0) command += " SIZE=" + std::to_string(size);
    SendCommand(command);
    transactionOpen_ = true;
    return ReadResult() / 100 == 2 || Refused();
}

bool TKvSmtpSend::MailTo(const std::string& address)
{
    if (RefuseAddress(address)) return false;
    SendCommand("RCPT TO:<" + address + ">");
    return ReadResult() / 100 == 2 || Refused();
}

void TKvSmtpSend::DropInsideData()
{
    // The server still reads message text: every later command would become part of the message.
    sock_.CloseSocket();
}

bool TKvSmtpSend::SendBlock(const std::string& block)
{
    sock_.SendString(block);
    return sock_.LastError() == 0;
}

bool TKvSmtpSend::MailData(const std::vector<std::string>& lines)
{
    SendCommand("DATA");
    if (ReadResult() != 354) return Refused();
    // The text and the reply to its final "." are one exchange, however long the text: a slow but steady
    // transfer goes on, a server that stops taking it is cut off.
    sock_.SetDeadline(timeout_);

    std::string block;
    block.reserve(MaxBlock);
    bool ok = true;
    ForEachWireLine(lines, [&](std::string_view line) {
        if (aborted_.load()) return ok = false;
        const bool stuff = !line.empty() && line.front() == '.';
        const std::size_t length = line.size() + (stuff ? 1 : 0) + 2;
        if (!block.empty() && block.size() + length >= MaxBlock) {
            if (!SendBlock(block)) return ok = false;
            block.clear();
        }
        if (stuff) block += '.';
        block.append(line);
        block += CRLF;
        return true;
    });
    if (ok && aborted_.load()) ok = false;
    if (ok && !block.empty()) ok = SendBlock(block);
    if (!ok) {
        sock_.ClearDeadline();
        if (sock_.LastError() == TTCPBlockSocket::ErrDeadline)
            CutReply(kTextTooSlow);
        else
            DropInsideData();
        return false;
    }
    sock_.SendString(std::string(".") + CRLF);
    if (ReadResult() / 100 != 2) return Refused();
    transactionOpen_ = false;
    return true;
}

}  // namespace kv
