// The program settings and the mail accounts, kept in the enciphered settings file "Config.Data".
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <pugixml.hpp>
#include <string>
#include <vector>

// One extra POP3 box of an account (a value copied in and out). Texts hold at most 255 GBK bytes.
struct TOtherPop3 {
    std::string Name;
    std::string Pop3Server;
    std::string MailAddress;
    std::string Password;
    std::int32_t Pop3Port = 0;
    bool SSL = false;
    bool ReciveDelete = false;
};

// What the account dialog hands over when it closes with OK.
struct TMailAccountForm {
    std::string EmailAddress, SMTPServer, Pop3Server;
    std::int32_t Pop3Port = 0, SMTPPort = 25;
    bool POP3SSL = false, SMTPSSL = false;
    std::string PWD, userName, Company, RecivePlace, AlsoSendTo, SeiarSendto;
    bool MimeMailFormat = true, AutoEncode = false, CanTitle8Bit = false, ReciveMailOnSend = false,
         ReciveDelete = false;
    bool IntervalChecked = false;
    double IntervalValue = 0;
    std::vector<TOtherPop3> OtherPop3;
};

// One mail account: a thin object over its "MailConfigNode" element; every setter writes through at once.
class TKvMailConfig {
public:
    explicit TKvMailConfig(pugi::xml_node node);

    const std::string& userName() const { return userName_; }
    const std::string& Company() const { return company_; }
    const std::string& EmailAddress() const { return emailAddress_; }
    const std::string& PWD() const { return pwd_; }
    const std::string& RecivePlace() const { return recivePlace_; }
    const std::string& AlsoSendTo() const { return alsoSendTo_; }
    const std::string& SeiarSendto() const { return seiarSendto_; }
    bool AutoEncode() const { return autoEncode_; }
    bool POP3SSL() const { return pop3SSL_; }
    std::int32_t SMTPPort() const { return smtpPort_; }
    bool MimeMailFormat() const { return mimeMailFormat_; }
    std::int32_t ReciveInterval() const { return reciveInterval_; }
    bool SMTPSSL() const { return smtpSSL_; }
    const std::string& Pop3Server() const { return pop3Server_; }
    bool ReciveMailOnSend() const { return reciveMailOnSend_; }
    bool ReciveDelete() const { return reciveDelete_; }
    const std::string& SMTPServer() const { return smtpServer_; }
    bool CanTitle8Bit() const { return canTitle8Bit_; }
    std::int32_t Pop3Port() const { return pop3Port_; }

    void SetuserName(const std::string& v);
    void SetCompany(const std::string& v);
    void SetEmailAddress(const std::string& v);
    void SetPWD(const std::string& v);
    void SetRecivePlace(const std::string& v);
    void SetAlsoSendTo(const std::string& v);
    void SetSeiarSendto(const std::string& v);
    void SetAutoEncode(bool v);
    void SetPOP3SSL(bool v);
    void SetSMTPPort(std::int32_t v);
    void SetMimeMailFormat(bool v);
    void SetReciveInterval(std::int32_t v);
    void SetSMTPSSL(bool v);
    void SetPop3Server(const std::string& v);
    void SetReciveMailOnSend(bool v);
    void SetReciveDelete(bool v);
    void SetSMTPServer(const std::string& v);
    void SetCanTitle8Bit(bool v);
    void SetPop3Port(std::int32_t v);

    // Appends the box unless one with the same POP3 server and address (without regard to case) is listed.
    void AddOtherPop3(const TOtherPop3& box);
    void ClearOtherPop3();
    bool FindOtherPop3(const std::string& pop3Server) const;
    // A copy of the box; outside the range an empty record whose port is -1.
    TOtherPop3 GetOtherPop3(int index) const;
    int OtherPop3Count() const { return static_cast<int>(otherPop3_.size()); }

    pugi::xml_node Node() const { return node_; }

private:
    void Load();
    void WriteText(std::string& field, const char* attribute, const std::string& value);
    void WriteBool(bool& field, const char* attribute, bool value);
    void WriteInt(std::int32_t& field, const char* attribute, std::int32_t value);

    pugi::xml_node node_;
    std::string userName_, company_, emailAddress_, pwd_, recivePlace_, alsoSendTo_, seiarSendto_, pop3Server_,
        smtpServer_;
    bool autoEncode_ = false, pop3SSL_ = false, mimeMailFormat_ = true, smtpSSL_ = false, reciveMailOnSend_ = false,
         reciveDelete_ = false, canTitle8Bit_ = false;
    std::int32_t smtpPort_ = 25, reciveInterval_ = 15, pop3Port_ = 0;
    std::vector<TOtherPop3> otherPop3_;
};

// The program settings and the list of mail accounts.
class TKvProgConfig {
public:
    // Shows the account dialog modally: fills the form and answers true on OK. Set by the application.
    using AccountDialog = std::function<bool(TMailAccountForm& form)>;
    // Shows the account dialog for an existing account, which it edits through the setters.
    using EditAccountDialog = std::function<void(TKvMailConfig& account)>;
    static AccountDialog RunAccountDialog;
    static EditAccountDialog RunEditAccountDialog;
    // Told when the file cannot be written while the object is freed (the destructor raises nothing).
    static std::function<void(const std::string&)> OnSaveError;

    // Reads the file when it exists. A file that cannot be read as settings (one over 4 MB among them) is moved
    // aside (see LoadError) and the settings start empty, so it is never replaced by an empty document.
    explicit TKvProgConfig(const std::string& fileName);
    ~TKvProgConfig();  // writes the file
    TKvProgConfig(const TKvProgConfig&) = delete;
    TKvProgConfig& operator=(const TKvProgConfig&) = delete;

    // Replaces the file whole (written beside it, then renamed), readable by the user alone.
    void SaveToFile();

    int GetMailConfigCount() const { return static_cast<int>(accounts_.size()); }
    TKvMailConfig* GetMailConfig(int index) const;
    TKvMailConfig* FindMailConfig(const std::string& address) const;
    TKvMailConfig* AddMailAccount();
    // The account part of AddMailAccount, for a dialog that closed with OK.
    TKvMailConfig* AddMailAccountFrom(const TMailAccountForm& form);
    void EditMailAccount(int index);
    void ClearMailConfigs();
    void LoadMailConfigs();

    bool GetShowDayTip() const;
    void SetShowDayTip(bool show);
    const std::string& MailPath() const { return mailPath_; }
    void SetMailPath(const std::string& path);

    const std::string& FileName() const { return fileName_; }
    // The message of a settings file that could not be read, and where it was moved; empty when all was well.
    const std::string& LoadError() const { return loadError_; }

private:
    void NewDocument();
    void LoadFromFile();
    void SetAside(const std::string& reason);

    std::string fileName_;
    pugi::xml_document doc_;
    pugi::xml_node mailConfig_;
    std::vector<std::unique_ptr<TKvMailConfig>> accounts_;
    std::string mailPath_;
    std::string loadError_;
    bool saveBlocked_ = false;
};

// The settings file's cipher: 8-byte little-endian length, then AES-128-ECB blocks of the text, zero-filled.
namespace KvConfigFile {
std::string KeyBytes(const std::string& keyText);  // cut after 16 bytes, filled with zero bytes
std::string Encipher(const std::string& plain, const std::string& keyText);
// Raises Exception with "Decrypt stream error." for data that do not hold a valid length and whole blocks.
std::string Decipher(const std::string& data, const std::string& keyText);
}  // namespace KvConfigFile
