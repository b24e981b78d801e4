#include "Pop3Send.h"

#include "Codecs.h"
#include "KvTextRoutines.h"

#include <QScopeGuard>

#include <algorithm>
#include <cctype>
#include <string_view>

namespace kv {

TPOP3Send::TPOP3Send()
{
    targetPort_ = "110";
    timeout_ = 60000;
}

TPOP3Send::~TPOP3Send() = default;

bool TPOP3Send::Connect()
{
    ahead_.clear();
    pipelining_ = false;
    sock_.CloseSocket();
    sock_.SetDeadline(timeout_);  // the connection, its TLS start and the greeting
    sock_.Bind(ipInterface_, "0");
    sock_.SetConnectionTimeout(timeout_);
    sock_.Connect(targetHost_, targetPort_);
    if (sock_.LastError() == 0 && fullSsl_) sock_.SSLDoConnect("", timeout_);
    if (sock_.LastError() == 0) return true;
    resultString_ = sock_.LastErrorDesc();
    sock_.CloseSocket();
    return false;
}

void TPOP3Send::SendCommand(const std::string& line)
{
    sock_.SetDeadline(timeout_);
    sock_.SendString(line + "\r\n");
}

void TPOP3Send::DropAfterSocketError()
{
    DropReply(sock_.LastErrorDesc());
}

void TPOP3Send::DropReply(const std::string& reason)
{
    resultString_ = reason;
    ahead_.clear();
    sock_.CloseSocket();
}

bool TPOP3Send::DropAhead()
{
    const auto endExchange = qScopeGuard([this] { sock_.ClearDeadline(); });
    while (!ahead_.empty()) {
        const TRetrAhead retr = ahead_.front();
        ahead_.pop_front();
        sock_.SetDeadline(timeout_);
        std::string line;
        if (!ReadReplyLine(line)) return false;
        if (line.rfind("+OK", 0) != 0) continue;
        std::int64_t bytes = 0;
        bool whole = false;
        const bool read = sock_.RecvLines(timeout_, [&](std::string_view text) {
            if (text == ".") {
                whole = true;
                return false;
            }
            bytes += static_cast<std::int64_t>(text.size()) + 2;
            return bytes <= retr.limit;
        });
        if (!read) {
            DropAfterSocketError();
            return false;
        }
        if (!whole) {
            DropReply("第" + std::to_string(retr.value) + "封" + MessageTooLongText(retr.limit));
            return false;
        }
    }
    return true;
}

std::string TPOP3Send::MessageTooLongText(std::int64_t limit, std::int64_t listedSize)
{
    std::string text = "邮件超过了允许的 " + std::to_string(limit) + " 字节";
    if (listedSize >= 0) text += "（服务器列出的大小：" + std::to_string(listedSize) + " 字节）";
    return text + "，连接已断开";
}

bool TPOP3Send::ReadReplyLine(std::string& line)
{
    line = sock_.RecvString(timeout_);
    if (sock_.LastError() == 0) return true;
    DropAfterSocketError();
    return false;
}

bool TPOP3Send::ReadResult(bool multiLine)
{
    const auto endExchange = qScopeGuard([this] { sock_.ClearDeadline(); });
    fullResult_.clear();
    std::string line;
    if (!ReadReplyLine(line)) return false;
    resultString_ = line;
    if (line.rfind("+OK", 0) != 0) return false;
    if (!multiLine) {
        fullResult_.push_back(line);
        return true;
    }
    std::size_t bytes = 0;
    for (;;) {
        if (!ReadReplyLine(line)) return false;
        if (line == ".") return true;
        bytes += line.size() + 2;
        if (bytes > MaxReplyBytes || fullResult_.size() >= MaxReplyLines) {
            fullResult_.clear();
            DropReply("服务器的应答过长（超过 " + std::to_string(MaxReplyBytes >> 20) + " MiB 或 " +
                      std::to_string(MaxReplyLines) + " 行），连接已断开");
            return false;
        }
        if (!line.empty() && line[0] == '.') line.erase(0, 1);
        fullResult_.push_back(std::move(line));
    }
}

bool TPOP3Send::Command(const std::string& line, bool multiLine)
{
    fullResult_.clear();
    if (!ahead_.empty()) {
        // A command between the downloads: what was sent ahead is read off (and fetched again at its turn), and
        // the connection sends nothing ahead any more.
        pipelining_ = false;
        if (!DropAhead()) return false;
    }
    SendCommand(line);
    if (sock_.LastError() != 0) {
        DropAfterSocketError();
        return false;
    }
    return ReadResult(multiLine);
}

bool TPOP3Send::ConnectAndGreet()
{
    fullResult_.clear();
    return Connect() && ReadResult(false);
}

bool TPOP3Send::Login()
{
    timeStamp_.clear();
    pop3Cap_.clear();
    if (!ConnectAndGreet()) return false;
    const std::size_t open = resultString_.find('<');
    const std::size_t close = open == std::string::npos ? open : resultString_.find('>', open);
    if (close != std::string::npos) timeStamp_ = resultString_.substr(open, close - open + 1);
    if (!Secure()) return false;
    const bool pipelining = std::any_of(pop3Cap_.begin(), pop3Cap_.end(), [](const std::string& cap) {
        return SameTextAscii(TrimBlanks(cap), "PIPELINING");
    });
    if (!timeStamp_.empty()) {
        if (AuthApop()) {
            pipelining_ = pipelining;
            return true;
        }
        if (!ConnectAndGreet()) return false;
        // The password must not go out on a connection weaker than the first.
        if (autoTls_ && !fullSsl_ && !Secure()) return false;
    }
    if (!AuthUserPass()) return false;
    pipelining_ = pipelining;
    return true;
}

bool TPOP3Send::Secure()
{
    Capability();  // servers without CAPA answer "-ERR"; the login goes on
    if (fullSsl_ || !autoTls_ || !Offers("STLS")) return true;
    if (!StartTLS()) {
        sock_.CloseSocket();
        return false;
    }
    Capability();  // what the server offers may change under TLS
    return true;
}

bool TPOP3Send::Offers(const std::string& capability) const
{
    for (const std::string& line : pop3Cap_) {
        const std::string_view word = std::string_view(line).substr(0, line.find(' '));
        if (word.size() == capability.size() &&
            std::equal(word.begin(), word.end(), capability.begin(),
                       [](char a, char b) { return std::toupper(static_cast<unsigned char>(a)) == b; }))
            return true;
    }
    return false;
}

bool TPOP3Send::AuthApop()
{
    return Command("APOP " + userName_ + " " + StrToHex(MD5(timeStamp_ + password_)), false);
}

bool TPOP3Send::AuthUserPass()
{
    return Command("USER " + userName_, false) && Command("PASS " + password_, false);
}

bool TPOP3Send::Logout()
{
    const bool ok = Command("QUIT", false);
    sock_.CloseSocket();
    return ok;
}

bool TPOP3Send::List(int value)
{
    return value > 0 ? Command("LIST " + std::to_string(value), false) : Command("LIST", true);
}

bool TPOP3Send::Uidl(int value)
{
    return value > 0 ? Command("UIDL " + std::to_string(value), false) : Command("UIDL", true);
}

bool TPOP3Send::Dele(int value)
{
    return Command("DELE " + std::to_string(value), false);
}

bool TPOP3Send::Top(int value, int maxLines)
{
    return Command("TOP " + std::to_string(value) + " " + std::to_string(maxLines), true);
}

bool TPOP3Send::Capability()
{
    pop3Cap_.clear();
    if (!Command("CAPA", true)) return false;
    pop3Cap_ = fullResult_;
    return true;
}

bool TPOP3Send::StartTLS()
{
    if (!Command("STLS", false)) return false;
    sock_.SetDeadline(timeout_);
    const auto endExchange = qScopeGuard([this] { sock_.ClearDeadline(); });
    sock_.SSLDoConnect("", timeout_);
    if (sock_.LastError() == 0) return true;
    resultString_ = "无法建立安全连接（STLS）：" + sock_.LastErrorDesc();
    return false;
}

bool TPOP3Send::NoOp()
{
    return Command("NOOP", false);
}

bool TPOP3Send::Reset()
{
    return Command("RSET", false);
}

}  // namespace kv
