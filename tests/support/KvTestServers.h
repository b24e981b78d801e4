// Real servers for protocol tests, started by the test itself on 127.0.0.1, and the test certificates for TLS.
//
// A new kind of server follows LoopbackServer: a free port, a folder of its own, a child process started with
// Start (which waits until the port accepts and throws with the server's log when it does not), stopped when the
// object goes. SmtpTestServer is the example.
#pragma once

#include "KvTestSupport.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kvtest {

// A test CA and a server certificate it signed for "localhost" and 127.0.0.1, a self-signed certificate for the
// same names that no client trusts, and one the CA signed for another name only ("other.example"). Made once per
// test process with the openssl command.
struct TestCertificates {
    std::string caFile;           // PEM of the CA: the trusted file clients are given
    std::string serverCertFile;   // PEM chain: server certificate
    std::string serverKeyFile;
    std::string untrustedCertFile;
    std::string untrustedKeyFile;
    std::string wrongNameCertFile;
    std::string wrongNameKeyFile;
};
const TestCertificates& SharedTestCertificates();

class LoopbackServer {
public:
    LoopbackServer();
    virtual ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    int Port() const { return port_; }
    std::string PortText() const { return std::to_string(port_); }
    const TempDir& Dir() const { return dir_; }
    std::string Log() const;
    void Stop();

protected:
    // Starts the server; throws std::runtime_error with its log when the port does not open within 20 s.
    void Start(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env = {});

private:
    TempDir dir_;
    int port_;
    std::unique_ptr<ChildProcess> process_;
};

struct SmtpServerOptions {
    std::map<std::string, std::string> users;  // AUTH PLAIN and LOGIN accounts; none: no AUTH offered
    bool implicitTls = false;                  // TLS from the first byte
    bool startTls = false;                     // STARTTLS offered
    bool authRequired = false;                 // MAIL refused before a successful AUTH
    std::vector<std::string> excludeAuth;      // mechanisms not offered ("PLAIN" or "LOGIN")
    bool untrustedCertificate = false;         // serve the self-signed certificate
    bool wrongNameCertificate = false;         // serve the test CA's certificate for another name
    long long sizeLimit = 33554432;            // announced with SIZE
};

// One message the SMTP server accepted.
struct ReceivedMail {
    std::string data;      // as received, dot-stuffing undone
    std::string envelope;  // "MAIL FROM:<...>", "MAIL OPTION: ...", "RCPT TO:<...>", "AUTH: user" lines
};

// Debian's python3-aiosmtpd, run by python3 from tests/support/smtp_test_server.py.
class SmtpTestServer : public LoopbackServer {
public:
    explicit SmtpTestServer(const SmtpServerOptions& options = {});
    std::vector<ReceivedMail> Mails() const;  // in the order received
};

}  // namespace kvtest
