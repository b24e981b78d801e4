// TKvSmtpSend: the SMTP client that sends prepared messages over one kept connection.
//
// Calling order: Login once, then per message MailFrom, MailTo per recipient, MailData. No QUIT is sent; the
// connection stays open for the next message and closes with the client or Sock().CloseSocket(). Every call but
// Abort runs on the one thread that owns the client for the send; Abort may come from any thread.
//
// A server that never stops is cut off: every command with its reply (and the connection with the greeting) has a
// deadline of Timeout, extended by one second for every KiB it moves (TTCPBlockSocket::SetDeadline); the message
// text of DATA with the reply to its final "." is one such exchange. A reply is at most MaxReplyBytes. A reply cut
// off either way gives ResultCode 0 with the reason in ResultString, and the connection is closed.
#pragma once

#include "BlockSocket.h"
#include "SynaClient.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kv {

class TKvSmtpSend : public TSynaClient {
public:
    TKvSmtpSend();
    ~TKvSmtpSend() override;

    // The longest reply, its lines counted with their CR LF.
    static constexpr std::size_t MaxReplyBytes = 64 * 1024;

    // Connects, reads the greeting, says EHLO (HELO when refused), starts TLS when asked, authenticates when a
    // user name or password is set. True when greeted and EHLO or HELO was accepted and no abort came; a refused
    // authentication alone leaves it true with AuthDone false.
    bool Login();
    // MAIL FROM, with " SIZE=" + size when the server announced SIZE and size > 0. True on a 2xx reply.
    bool MailFrom(const std::string& address, std::int64_t size);
    bool MailTo(const std::string& address);
    // DATA with the message lines (without their line ends), dot-stuffed, in writes of whole lines below 1500
    // bytes, then "." on its own. True on a 2xx reply to the final ".".
    bool MailData(const std::vector<std::string>& lines);
    void Abort();
    // The first capability line that begins with name (compared in upper case); empty when none.
    std::string FindCap(const std::string& name) const;

    int ResultCode() const { return resultCode_; }
    const std::string& ResultString() const { return resultString_; }
    const std::vector<std::string>& FullResult() const { return fullResult_; }
    const std::vector<std::string>& ESMTPcap() const { return esmtpCap_; }
    bool ESMTP() const { return esmtp_; }
    bool AuthDone() const { return authDone_; }
    bool ESMTPSize() const { return esmtpSize_; }
    std::int64_t MaxSize() const { return maxSize_; }
    int EnhCode1() const { return enhCode1_; }
    int EnhCode2() const { return enhCode2_; }
    int EnhCode3() const { return enhCode3_; }

    const std::string& SystemName() const { return systemName_; }
    void SetSystemName(const std::string& name) { systemName_ = name; }
    bool AutoTLS() const { return autoTls_; }
    void SetAutoTLS(bool value) { autoTls_ = value; }
    bool FullSSL() const { return fullSsl_; }
    void SetFullSSL(bool value) { fullSsl_ = value; }

    // The connection; its status and monitor events are free for the caller.
    TTCPBlockSocket& Sock() { return sock_; }

protected:
    bool Connect();
    int ReadResult();
    void EnhancedCode(const std::string& line);
    bool Ehlo();
    bool Helo();
    bool StartTLS();
    bool AuthCram();
    bool AuthPlain();
    bool AuthLogin();

private:
    void SendCommand(const std::string& line);
    // Reads the lines of one reply; the reason when it is refused as too long or too slow, else null.
    const char* ReadReplyLines();
    void CutReply(const std::string& reason);
    void ReadCapabilities();
    void Authenticate();
    void ReadSize();
    bool RefuseAddress(const std::string& address);
    bool Refused();
    bool SendBlock(const std::string& block);
    void DropInsideData();

    TTCPBlockSocket sock_;
    int resultCode_ = 0;
    std::string resultString_;
    std::vector<std::string> fullResult_;
    std::vector<std::string> esmtpCap_;
    bool esmtp_ = false;
    bool authDone_ = false;
    bool esmtpSize_ = false;
    std::int64_t maxSize_ = 0;
    int enhCode1_ = 0;
    int enhCode2_ = 0;
    int enhCode3_ = 0;
    std::string systemName_;
    bool autoTls_ = false;
    bool fullSsl_ = false;

    std::atomic<bool> aborted_{false};
    bool transactionOpen_ = false;  // MAIL was sent and no DATA ended it: the next send begins with RSET
    std::string authRefusal_;       // the method and reply line of a refused authentication
};

}  // namespace kv
