// Debian's Dovecot as a POP3 server for tests: its own configuration, runtime folders, password file and maildirs
// under the server's temporary folder; POP3 and POP3 over TLS on 127.0.0.1 only; run in the foreground.
//
// Run as root, Dovecot's login processes use its "dovenull" user and the mail belongs to "nobody", since
// Dovecot refuses root for both; run as a normal user, everything runs as that user.
#pragma once

#include "KvTestServers.h"

#include <string>
#include <vector>

namespace kvtest {

struct DovecotOptions {
    bool apop = false;                  // APOP offered: the greeting carries a time stamp
    bool untrustedCertificate = false;  // POP3 over TLS serves the self-signed certificate
    bool wrongNameCertificate = false;  // TLS serves the test CA's certificate for another name
};

class DovecotTestServer : public LoopbackServer {
public:
    explicit DovecotTestServer(const DovecotOptions& options = {});

    int TlsPort() const { return tlsPort_; }
    std::string TlsPortText() const { return std::to_string(tlsPort_); }

    // A mailbox with its password; Dovecot reads the changed password file at the next login.
    void AddUser(const std::string& user, const std::string& password);
    // Delivers a message; messages are numbered in the order they were added.
    void AddMessage(const std::string& user, const std::string& bytes);
    // The messages still in the mailbox, in the order they were added.
    std::vector<std::string> Messages(const std::string& user) const;

private:
    std::string Maildir(const std::string& user) const;
    void GiveToMailUser(const std::string& path) const;

    int tlsPort_;
    unsigned mailUid_;
    unsigned mailGid_;
    bool asRoot_;
    int delivered_ = 0;
};

}  // namespace kvtest
