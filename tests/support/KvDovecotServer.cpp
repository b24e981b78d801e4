/*
 * Runs a Dovecot POP3 server on the loopback interface for tests, with its configuration, runtime
 * folders, password file and maildirs inside the server's temporary folder. The constructor picks
 * the user and group identities from whether the process runs as root, writes the configuration
 * with the chosen certificate and both ports, starts Dovecot in the foreground and returns once
 * the TLS port accepts. AddUser builds a user's maildir tree and appends a password-file entry.
 * AddMessage writes into the tmp folder that AddUser creates, so a user must be added first.
 * Messages reads the mailbox back in delivery order.
 */
#include "KvDovecotServer.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <grp.h>
#include <pwd.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace kvtest {

namespace {

std::string UserName(uid_t uid)
{
    const passwd* pw = getpwuid(uid);
    if (!pw) throw std::runtime_error("dovecot: no passwd entry for uid " + std::to_string(uid));
    return pw->pw_name;
}

std::string GroupName(gid_t gid)
{
    const group* gr = getgrgid(gid);
    if (!gr) throw std::runtime_error("dovecot: no group entry for gid " + std::to_string(gid));
    return gr->gr_name;
}

// getpwnam returns static storage that the next getpwnam or getpwuid call overwrites, so callers
// copy the fields they need at once, as the constructor does with pw_uid and pw_gid.
const passwd& SystemUser(const char* name)
{
    const passwd* pw = getpwnam(name);
    if (!pw) throw std::runtime_error(std::string("dovecot: the system user ") + name + " is missing");
    return *pw;
}

}  // namespace

// The plain POP3 port comes from LoopbackServer (PortText); only the TLS port is picked here.
DovecotTestServer::DovecotTestServer(const DovecotOptions& options) : tlsPort_(FreeLoopbackPort())
{
    asRoot_ = geteuid() == 0;
    std::string internalUser, internalGroup, loginUser;
    if (asRoot_) {
        // Copied before the next SystemUser call overwrites the shared passwd record.
        const passwd& nobody = SystemUser("nobody");
        mailUid_ = nobody.pw_uid;
        mailGid_ = nobody.pw_gid;
        internalUser = "dovecot";
        internalGroup = GroupName(SystemUser("dovecot").pw_gid);
        loginUser = "dovenull";
        // The mail user and Dovecot's own users must reach the maildirs and the password file.
        chmod(Dir().Path().c_str(), 0755);
    } else {
        mailUid_ = getuid();
        mailGid_ = getgid();
        internalUser = loginUser = UserName(mailUid_);
        internalGroup = GroupName(mailGid_);
    }
    std::filesystem::create_directories(Dir().File("mail"));
    GiveToMailUser(Dir().File("mail"));
    // An empty password file lets passdb and userdb open before any user exists; AddUser appends
    // to it.
    WriteFile(Dir().File("passwd"), "");

    const auto& certs = SharedTestCertificates();
    // The untrusted certificate wins when both options are set; with neither set, the test CA's
    // server certificate is served.
    const std::string cert = options.untrustedCertificate   ? certs.untrustedCertFile
                             : options.wrongNameCertificate ? certs.wrongNameCertFile
                                                            : certs.serverCertFile;
    const std::string key = options.untrustedCertificate   ? certs.untrustedKeyFile
                            : options.wrongNameCertificate ? certs.wrongNameKeyFile
                                                           : certs.serverKeyFile;
    // The "<" before a path makes Dovecot read the file's contents. first_valid_uid and
    // first_valid_gid equal the mail user's ids, so that user is allowed. The passdb scheme PLAIN
    // matches the {PLAIN} prefix that AddUser writes.
    const std::string conf =
        "base_dir = " + Dir().File("run") + "\n"
        "state_dir = " + Dir().File("state") + "\n"
        "log_path = /dev/stderr\n"
        "protocols = pop3\n"
        "listen = 127.0.0.1\n"
        "ssl = yes\n"
        "ssl_cert = <" + cert + "\n"
        "ssl_key = <" + key + "\n"
        "disable_plaintext_auth = no\n"
        "auth_mechanisms = plain" + std::string(options.apop ? " apop" : "") + "\n"
        "auth_failure_delay = 0\n"
        "login_trusted_networks = 127.0.0.1/32\n"  // no penalty delay after a refused login

        "default_internal_user = " + internalUser + "\n"
        "default_internal_group = " + internalGroup + "\n"
        "default_login_user = " + loginUser + "\n"
        "first_valid_uid = " + std::to_string(mailUid_) + "\n"
        "first_valid_gid = " + std::to_string(mailGid_) + "\n"
        "mail_location = maildir:~/Maildir\n"
        "mail_fsync = never\n"
        "passdb {\n  driver = passwd-file\n  args = scheme=PLAIN username_format=%u " + Dir().File("passwd") + "\n}\n"
        "userdb {\n  driver = passwd-file\n  args = username_format=%u " + Dir().File("passwd") + "\n}\n"
        "service pop3-login {\n"
        "  chroot =\n"
        "  inet_listener pop3 {\n    address = 127.0.0.1\n    port = " + PortText() + "\n  }\n"
        "  inet_listener pop3s {\n    address = 127.0.0.1\n    port = " + TlsPortText() + "\n    ssl = yes\n  }\n"
        "}\n"
        "service anvil {\n  chroot =\n}\n";
    WriteFile(Dir().File("dovecot.conf"), conf);
    Start({"dovecot", "-F", "-c", Dir().File("dovecot.conf")});
    // Only the TLS port is waited on; on a timeout, the exception carries Dovecot's log.
    if (!WaitForPort(tlsPort_)) throw std::runtime_error("dovecot: no TLS port\n" + Log());
}

// Matches mail_location ~/Maildir with the home of mail/<user> that AddUser writes into the entry.
std::string DovecotTestServer::Maildir(const std::string& user) const
{
    return Dir().File("mail/" + user + "/Maildir");
}

// A no-op for a normal user, who already owns everything created.
void DovecotTestServer::GiveToMailUser(const std::string& path) const
{
    if (asRoot_ && chown(path.c_str(), mailUid_, mailGid_) != 0)
        throw std::runtime_error("dovecot: cannot hand " + path + " to the mail user");
}

void DovecotTestServer::AddUser(const std::string& user, const std::string& password)
{
    const std::string home = Dir().File("mail/" + user);
    // The home is created and handed over first, so the mail user can reach each folder below it.
    for (const std::string& dir : {home, Maildir(user), Maildir(user) + "/new", Maildir(user) + "/cur",
                                   Maildir(user) + "/tmp"}) {
        std::filesystem::create_directories(dir);
        GiveToMailUser(dir);
    }
    // passwd-file fields: user, password with scheme, uid, gid, an empty field, home, an empty
    // field, and extra fields.
    const std::string entry = user + ":{PLAIN}" + password + ":" + std::to_string(mailUid_) + ":" +
                              std::to_string(mailGid_) + "::" + home + "::nodelay=yes\n";
    WriteFile(Dir().File("passwd"), ReadFile(Dir().File("passwd")) + entry);
}

void DovecotTestServer::AddMessage(const std::string& user, const std::string& bytes)
{
    char name[64];
    // The counter is zero-padded to ten digits, so sorting by name follows delivery order: the
    // first message becomes "0000000001.M1P<pid>...".
    std::snprintf(name, sizeof name, "%010d.M1P%d.quillmate", ++delivered_, static_cast<int>(getpid()));
    const std::string temp = Maildir(user) + "/tmp/" + name;
    WriteFile(temp, bytes);
    GiveToMailUser(temp);
    // Maildir delivery: written in tmp, then moved into new in one step.
    std::filesystem::rename(temp, Maildir(user) + "/new/" + name);
}

std::vector<std::string> DovecotTestServer::Messages(const std::string& user) const
{
    std::vector<std::filesystem::path> files;
    // Both folders are read, since Dovecot moves seen messages to cur and appends flags after the
    // name; the numbered prefix is unchanged. Deleted messages are simply absent.
    for (const char* box : {"/new", "/cur"})
        for (const auto& entry : std::filesystem::directory_iterator(Maildir(user) + box))
            files.push_back(entry.path());
    std::sort(files.begin(), files.end(),
              [](const auto& a, const auto& b) { return a.filename() < b.filename(); });
    std::vector<std::string> messages;
    for (const auto& file : files) messages.push_back(ReadFile(file.string()));
    return messages;
}

}  // namespace kvtest
