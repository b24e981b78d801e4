/*
 * Makes the test certificates once per process with the openssl command and starts loopback
 * servers as child processes. MakeCertificates creates a CA, signs a localhost certificate and an
 * other-name certificate with it, and makes a separate self-signed localhost one; any failing step
 * throws with openssl's log. LoopbackServer takes a free port at construction, and Start launches
 * the child with its output in server.log, then waits until the port accepts or the child exits.
 * SmtpTestServer turns its options into command-line flags for a Python script and reads accepted
 * messages back from its mails folder as .eml and .env pairs.
 */
#include "KvTestServers.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

namespace kvtest {

namespace {

void Openssl(const std::vector<std::string>& args, const std::string& log)
{
    std::vector<std::string> argv{"openssl"};
    argv.insert(argv.end(), args.begin(), args.end());
    // Every step writes to the same log, which RunCommand truncates on each run, so the message
    // carries only the failing step's output.
    if (RunCommand(argv, log) != 0) throw std::runtime_error("openssl failed: " + ReadFile(log));
}

TestCertificates MakeCertificates(const TempDir& dir)
{
    TestCertificates c;
    c.caFile = dir.File("ca.pem");
    c.serverCertFile = dir.File("server.pem");
    c.serverKeyFile = dir.File("server.key");
    c.untrustedCertFile = dir.File("untrusted.pem");
    c.untrustedKeyFile = dir.File("untrusted.key");
    c.wrongNameCertFile = dir.File("wrongname.pem");
    c.wrongNameKeyFile = dir.File("wrongname.key");
    const std::string caKey = dir.File("ca.key");
    const std::string csr = dir.File("server.csr");
    const std::string ext = dir.File("server.ext");
    const std::string log = dir.File("openssl.log");
    // Each key is a new P-256 EC key written without a passphrase (-nodes), so servers load it
    // without prompting.
    const std::vector<std::string> ecKey{"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
    const std::string names = "subjectAltName=DNS:localhost,IP:127.0.0.1";

    // Joins two argument lists; a is taken by value, so the nested calls below build each command
    // without changing ecKey.
    auto with = [](std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // The self-signed CA, with critical CA:TRUE and certificate-signing key usage, so clients
    // accept it as an issuer.
    Openssl(with({"req", "-x509"}, with(ecKey, {"-keyout", caKey, "-out", c.caFile, "-days", "30", "-subj",
                                                "/CN=Quillmate Test CA", "-addext",
                                                "basicConstraints=critical,CA:TRUE", "-addext",
                                                "keyUsage=critical,keyCertSign,cRLSign"})),
            log);
    // The server key and request; its names are added at signing, through the extension file
    // written next.
    Openssl(with({"req"}, with(ecKey, {"-keyout", c.serverKeyFile, "-out", csr, "-subj", "/CN=localhost"})), log);
    // The same csr and ext files are rewritten for the wrong-name certificate, so each
    // write-then-sign pair must stay in this order.
    WriteFile(ext, names + "\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n");
    // -CAcreateserial creates the serial file on the first signing, and the second signing goes on
    // from it.
    Openssl({"x509", "-req", "-in", csr, "-CA", c.caFile, "-CAkey", caKey, "-CAcreateserial", "-out",
             c.serverCertFile, "-days", "30", "-extfile", ext},
            log);
    Openssl(with({"req"}, with(ecKey, {"-keyout", c.wrongNameKeyFile, "-out", csr, "-subj", "/CN=other.example"})),
            log);
    WriteFile(ext, "subjectAltName=DNS:other.example\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n");
    Openssl({"x509", "-req", "-in", csr, "-CA", c.caFile, "-CAkey", caKey, "-CAcreateserial", "-out",
             c.wrongNameCertFile, "-days", "30", "-extfile", ext},
            log);
    // Self-signed with the same localhost names, so only its issuer differs from the server
    // certificate.
    Openssl(with({"req", "-x509"}, with(ecKey, {"-keyout", c.untrustedKeyFile, "-out", c.untrustedCertFile, "-days",
                                                "30", "-subj", "/CN=localhost", "-addext", names})),
            log);
    return c;
}

}  // namespace

const TestCertificates& SharedTestCertificates()
{
    // Function-local statics make the files on the first call only; the folder is built first and
    // destroyed last, so it outlives the paths that point into it.
    static const TempDir dir;  // the files the servers read; removed when the process ends
    static const TestCertificates certs = MakeCertificates(dir);
    return certs;
}

// The port is only probed as free: nothing holds it until the server binds it.
LoopbackServer::LoopbackServer() : port_(FreeLoopbackPort()) {}

LoopbackServer::~LoopbackServer() { Stop(); }

// Resetting the pointer destroys the ChildProcess, which stops the server; a second Stop does
// nothing.
void LoopbackServer::Stop() { process_.reset(); }

std::string LoopbackServer::Log() const
{
    // Empty before Start, while server.log does not exist yet.
    return FileExists(dir_.File("server.log")) ? ReadFile(dir_.File("server.log")) : std::string();
}

void LoopbackServer::Start(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env)
{
    process_ = std::make_unique<ChildProcess>(argv, env, dir_.File("server.log"));
    // Up once it accepts connections; a server that ends meanwhile has failed.
    bool up = false;
    // Each check makes one connect attempt with no wait of its own, and WaitUntil repeats it every
    // 20 ms up to its limit. up records whether the port answered, because the wait also ends when
    // the child exits.
    WaitUntil([&] { return !process_->Running() || (up = WaitForPort(port_, std::chrono::milliseconds(0))); });
    // Throws when the port never opened or the child ended anyway; the reset stops a child still
    // running before its log is read into the message.
    if (!up || !process_->Running()) {
        process_.reset();
        throw std::runtime_error("server did not start: " + argv[0] + "\n" + Log());
    }
}

SmtpTestServer::SmtpTestServer(const SmtpServerOptions& options)
{
    const std::string store = Dir().File("mails");
    // The mails folder must exist before the server starts writing messages into it.
    std::filesystem::create_directories(store);
    std::vector<std::string> argv{Python3(), SourceDir() + "/tests/support/smtp_test_server.py",
                                  "--port", PortText(), "--store", store, "--size",
                                  std::to_string(options.sizeLimit)};
    // Each account becomes one --user user:password pair.
    for (const auto& [user, password] : options.users) argv.insert(argv.end(), {"--user", user + ":" + password});
    if (options.implicitTls || options.startTls) {
        const auto& certs = SharedTestCertificates();
        // untrustedCertificate wins when both flags are set; wrongName applies only without it.
        const bool wrongName = options.wrongNameCertificate && !options.untrustedCertificate;
        // Certificate and key are chosen by the same rule, so they always form a matching pair.
        argv.insert(argv.end(), {"--cert",
                                 options.untrustedCertificate ? certs.untrustedCertFile
                                 : wrongName                  ? certs.wrongNameCertFile
                                                              : certs.serverCertFile,
                                 "--key",
                                 options.untrustedCertificate ? certs.untrustedKeyFile
                                 : wrongName                  ? certs.wrongNameKeyFile
                                                              : certs.serverKeyFile});
    }
    if (options.implicitTls) argv.push_back("--implicit-tls");
    if (options.startTls) argv.push_back("--starttls");
    if (options.authRequired) argv.push_back("--auth-required");
    for (const auto& mechanism : options.excludeAuth) argv.insert(argv.end(), {"--exclude-auth", mechanism});
    // Blocks until the server accepts connections, or throws.
    Start(argv);
}

std::vector<ReceivedMail> SmtpTestServer::Mails() const
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Dir().File("mails")))
        if (entry.path().extension() == ".eml") names.push_back(entry.path().string());
    // Sorted by name, because directory_iterator lists entries in no set order.
    std::sort(names.begin(), names.end());
    std::vector<ReceivedMail> mails;
    for (const auto& name : names) {
        // Replaces the 4-character ".eml" with ".env", so "mails/0001.eml" gives "mails/0001.env";
        // a missing .env file makes ReadFile throw.
        std::string env = name.substr(0, name.size() - 4) + ".env";
        mails.push_back({ReadFile(name), ReadFile(env)});
    }
    return mails;
}

}  // namespace kvtest
