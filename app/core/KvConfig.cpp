/*
 * Keeps the program settings as an XML document that is enciphered on disk. On load the file is
 * read whole, deciphered and parsed, and each element under MailConfig becomes a TKvMailConfig
 * bound to its node. Setters write both the cached field and the node's attribute, so the document
 * always holds what SaveToFile will write; the destructor saves it. A file that cannot be read,
 * deciphered or parsed is renamed aside and replaced by a fresh document. On disk, the plain
 * length is stored as 8 little-endian bytes, followed by AES-128-ECB blocks of the zero-padded
 * text.
 */
#include "KvConfig.h"

#include "Codecs.h"
#include "Exception.h"
#include "KvFiles.h"
#include "KvSecrets.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

// Hooks the window layer sets. While one is unset, AddMailAccount returns nullptr, EditMailAccount
// does nothing, and a failed save in the destructor goes unreported.
TKvProgConfig::AccountDialog TKvProgConfig::RunAccountDialog;
TKvProgConfig::EditAccountDialog TKvProgConfig::RunEditAccountDialog;
std::function<void(const std::string&)> TKvProgConfig::OnSaveError;

namespace {

// The limit handed to kv::CutToGbkLength for each text of an extra mailbox.
constexpr std::size_t kBoxTextLimit = 255;

// Texts of different length are unequal at once; otherwise each pair of bytes is compared through
// tolower, so "Pop.X" equals "pop.x".
bool SameText(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// The only two texts written for a flag; ReadBool accepts them in any case.
const char* BoolText(bool value) { return value ? "True" : "False"; }

// A missing attribute gives the fallback, and so does a text that is neither True nor False in any
// case nor a whole integer. With an integer, nonzero counts as true: "2" gives true, "0" false.
// "2x" gives the fallback because stol stops early, and a text stol cannot read throws, which is
// caught.
bool ReadBool(pugi::xml_node node, const char* name, bool fallback)
{
    pugi::xml_attribute a = node.attribute(name);
    if (!a) return fallback;
    std::string v = a.value();
    if (SameText(v, "True")) return true;
    if (SameText(v, "False")) return false;
    try {
        std::size_t used = 0;
        long n = std::stol(v, &used);
        if (used == v.size()) return n != 0;
    } catch (...) {
    }
    return fallback;
}

// The whole text must be an integer within int32: "12" gives 12, while "12a" and "3000000000" give
// the fallback.
std::int32_t ReadInt(pugi::xml_node node, const char* name, std::int32_t fallback)
{
    pugi::xml_attribute a = node.attribute(name);
    if (!a) return fallback;
    try {
        std::string v = a.value();
        std::size_t used = 0;
        long long n = std::stoll(v, &used);
        if (used == v.size() && n >= INT32_MIN && n <= INT32_MAX) return static_cast<std::int32_t>(n);
    } catch (...) {
    }
    return fallback;
}

// A missing attribute reads as an empty text.
std::string ReadText(pugi::xml_node node, const char* name) { return node.attribute(name).value(); }

// Reuses the attribute where it exists, so its place among the attributes stays the same; only a
// missing one is appended.
void SetAttribute(pugi::xml_node node, const char* name, const std::string& value)
{
    pugi::xml_attribute a = node.attribute(name);
    if (!a) a = node.append_attribute(name);
    a.set_value(value.c_str());
}

// Cuts only the four texts; the port and the flags pass through unchanged. Both Load and
// AddOtherPop3 apply this cut, so no box in memory exceeds the limit.
TOtherPop3 CutBox(TOtherPop3 box)
{
    box.Name = kv::CutToGbkLength(box.Name, kBoxTextLimit);
    box.Pop3Server = kv::CutToGbkLength(box.Pop3Server, kBoxTextLimit);
    box.MailAddress = kv::CutToGbkLength(box.MailAddress, kBoxTextLimit);
    box.Password = kv::CutToGbkLength(box.Password, kBoxTextLimit);
    return box;
}

// Byte i holds bits 8i to 8i+7, so 300 becomes 2C 01 followed by six zero bytes.
std::string LittleEndian64(std::int64_t value)
{
    std::string out(8, '\0');
    auto u = static_cast<std::uint64_t>(value);
    for (int i = 0; i < 8; ++i) out[static_cast<std::size_t>(i)] = static_cast<char>((u >> (8 * i)) & 0xFF);
    return out;
}

// Reads bytes 7 down to 0 back into one value, so the data must have at least 8 bytes; Decipher
// checks this before calling.
std::int64_t ReadLittleEndian64(const std::string& data)
{
    std::uint64_t u = 0;
    for (int i = 7; i >= 0; --i) u = (u << 8) | static_cast<unsigned char>(data[static_cast<std::size_t>(i)]);
    return static_cast<std::int64_t>(u);
}

// A settings file is a few kilobytes; one past this is not a settings file, and reading it would take the memory
// and the minutes its size asks for.
constexpr std::uintmax_t kConfigFileLimit = 4 * 1024 * 1024;

// When the size can be taken, a file over the limit is refused before any byte is read. When it
// cannot be taken, the open decides. An error during the read shows as bad() and raises as well.
std::string ReadWholeFile(const std::string& path)
{
    std::error_code ec;
    std::uintmax_t size = fs::file_size(path, ec);
    if (!ec && size > kConfigFileLimit) throw Exception("文件超过 4 MB");
    std::ifstream in(path, std::ios::binary);
    if (!in) throw Exception("无法读取设置文件：" + path);
    std::ostringstream ss;
    ss << in.rdbuf();
    if (in.bad()) throw Exception("无法读取设置文件：" + path);
    return ss.str();
}

}  // namespace

// ---- the file's cipher ----

namespace KvConfigFile {

// Takes the first 16 bytes of the key text and pads a shorter text with zero bytes: "abc" becomes
// abc followed by 13 zeros.
std::string KeyBytes(const std::string& keyText)
{
    std::string key = keyText.substr(0, 16);
    key.resize(16, '\0');
    return key;
}

// A 20-byte text is padded to 32 bytes, and the result has 8 + 32 = 40 bytes, the first 8 holding
// 20.
std::string Encipher(const std::string& plain, const std::string& keyText)
{
    std::string blocks = plain;
    blocks.resize((plain.size() + 15) / 16 * 16, '\0');
    return LittleEndian64(static_cast<std::int64_t>(plain.size())) + kv::Aes128EcbEncrypt(KeyBytes(keyText), blocks);
}

std::string Decipher(const std::string& data, const std::string& keyText)
{
    if (data.size() < 8) throw Exception("Decrypt stream error.");
    std::int64_t length = ReadLittleEndian64(data);
    std::size_t blockBytes = data.size() - 8;
    // Refuses a negative length, a length beyond the block bytes, and block bytes that are not
    // whole 16-byte blocks. So 40 bytes holding 20 pass, while 41 bytes, or 40 bytes holding 33,
    // raise.
    if (length < 0 || static_cast<std::uint64_t>(length) > blockBytes || blockBytes % 16 != 0)
        throw Exception("Decrypt stream error.");
    std::string plain = kv::Aes128EcbDecrypt(KeyBytes(keyText), std::string_view(data).substr(8));
    // Drops the zero padding Encipher added, keeping exactly the stored length.
    plain.resize(static_cast<std::size_t>(length));
    return plain;
}

}  // namespace KvConfigFile

// ---- TKvMailConfig ----

TKvMailConfig::TKvMailConfig(pugi::xml_node node) : node_(node) { Load(); }

// An attribute that is missing takes the default given here: SMTP port 25, receive interval 15,
// MIME format on, POP3 port 0, texts empty, and the other flags off.
void TKvMailConfig::Load()
{
    userName_ = ReadText(node_, "userName");
    company_ = ReadText(node_, "Company");
    emailAddress_ = ReadText(node_, "EmailAddress");
    pwd_ = ReadText(node_, "PWD");
    recivePlace_ = ReadText(node_, "RecivePlace");
    alsoSendTo_ = ReadText(node_, "AlsoSendTo");
    seiarSendto_ = ReadText(node_, "SeiarSendto");
    autoEncode_ = ReadBool(node_, "AutoEncode", false);
    pop3SSL_ = ReadBool(node_, "POP3SSL", false);
    smtpPort_ = ReadInt(node_, "SMTPPort", 25);
    mimeMailFormat_ = ReadBool(node_, "MimeMailFormat", true);
    reciveInterval_ = ReadInt(node_, "ReciveInterval", 15);
    smtpSSL_ = ReadBool(node_, "SMTPSSL", false);
    pop3Server_ = ReadText(node_, "Pop3Server");
    reciveMailOnSend_ = ReadBool(node_, "ReciveMailOnSend", false);
    reciveDelete_ = ReadBool(node_, "ReciveDelete", false);
    smtpServer_ = ReadText(node_, "SMTPServer");
    canTitle8Bit_ = ReadBool(node_, "CanTitle8Bit", false);
    pop3Port_ = ReadInt(node_, "Pop3Port", 0);

    // Every child node of OtherPop3List is read, whatever its name.
    for (pugi::xml_node box : node_.child("OtherPop3List").children()) {
        TOtherPop3 record;
        record.Name = ReadText(box, "Name");
        record.Pop3Server = ReadText(box, "Pop3Server");
        record.MailAddress = ReadText(box, "MailAddress");
        record.Password = ReadText(box, "Password");
        record.Pop3Port = ReadInt(box, "Pop3Port", 0);
        record.SSL = ReadBool(box, "SSL", false);
        record.ReciveDelete = ReadBool(box, "ReciveDelete", false);
        otherPop3_.push_back(CutBox(record));
    }
}

// The node is left alone only when the value is unchanged and the attribute already exists. A
// missing attribute is written even when the value equals the loaded default, so setting SMTPPort
// to 25 on a node without it adds SMTPPort="25". WriteBool and WriteInt follow the same rule.
void TKvMailConfig::WriteText(std::string& field, const char* attribute, const std::string& value)
{
    if (field == value && node_.attribute(attribute)) return;
    field = value;
    SetAttribute(node_, attribute, value);
}

void TKvMailConfig::WriteBool(bool& field, const char* attribute, bool value)
{
    if (field == value && node_.attribute(attribute)) return;
    field = value;
    SetAttribute(node_, attribute, BoolText(value));
}

void TKvMailConfig::WriteInt(std::int32_t& field, const char* attribute, std::int32_t value)
{
    if (field == value && node_.attribute(attribute)) return;
    field = value;
    SetAttribute(node_, attribute, std::to_string(value));
}

void TKvMailConfig::SetuserName(const std::string& v) { WriteText(userName_, "userName", v); }
void TKvMailConfig::SetCompany(const std::string& v) { WriteText(company_, "Company", v); }
void TKvMailConfig::SetEmailAddress(const std::string& v) { WriteText(emailAddress_, "EmailAddress", v); }
void TKvMailConfig::SetPWD(const std::string& v) { WriteText(pwd_, "PWD", v); }
void TKvMailConfig::SetRecivePlace(const std::string& v) { WriteText(recivePlace_, "RecivePlace", v); }
void TKvMailConfig::SetAlsoSendTo(const std::string& v) { WriteText(alsoSendTo_, "AlsoSendTo", v); }
void TKvMailConfig::SetSeiarSendto(const std::string& v) { WriteText(seiarSendto_, "SeiarSendto", v); }
void TKvMailConfig::SetAutoEncode(bool v) { WriteBool(autoEncode_, "AutoEncode", v); }
void TKvMailConfig::SetPOP3SSL(bool v) { WriteBool(pop3SSL_, "POP3SSL", v); }
void TKvMailConfig::SetSMTPPort(std::int32_t v) { WriteInt(smtpPort_, "SMTPPort", v); }
void TKvMailConfig::SetMimeMailFormat(bool v) { WriteBool(mimeMailFormat_, "MimeMailFormat", v); }
void TKvMailConfig::SetReciveInterval(std::int32_t v) { WriteInt(reciveInterval_, "ReciveInterval", v); }
void TKvMailConfig::SetSMTPSSL(bool v) { WriteBool(smtpSSL_, "SMTPSSL", v); }
void TKvMailConfig::SetPop3Server(const std::string& v) { WriteText(pop3Server_, "Pop3Server", v); }
void TKvMailConfig::SetReciveMailOnSend(bool v) { WriteBool(reciveMailOnSend_, "ReciveMailOnSend", v); }
void TKvMailConfig::SetReciveDelete(bool v) { WriteBool(reciveDelete_, "ReciveDelete", v); }
void TKvMailConfig::SetSMTPServer(const std::string& v) { WriteText(smtpServer_, "SMTPServer", v); }
void TKvMailConfig::SetCanTitle8Bit(bool v) { WriteBool(canTitle8Bit_, "CanTitle8Bit", v); }
void TKvMailConfig::SetPop3Port(std::int32_t v) { WriteInt(pop3Port_, "Pop3Port", v); }

// The box is cut before the duplicate check, so two boxes that are equal after cutting count as
// duplicates.
void TKvMailConfig::AddOtherPop3(const TOtherPop3& box)
{
    TOtherPop3 record = CutBox(box);
    // A box whose POP3 server and address both equal a listed box's, ignoring case, is dropped
    // without notice, and nothing is written to the document.
    for (const TOtherPop3& listed : otherPop3_)
        if (SameText(listed.Pop3Server, record.Pop3Server) && SameText(listed.MailAddress, record.MailAddress)) return;
    otherPop3_.push_back(record);
    pugi::xml_node list = node_.child("OtherPop3List");
    // The list element is made on the first box added.
    if (!list) list = node_.append_child("OtherPop3List");
    pugi::xml_node n = list.append_child("OtherPop3Node");
    n.append_attribute("Name") = record.Name.c_str();
    n.append_attribute("Pop3Server") = record.Pop3Server.c_str();
    n.append_attribute("MailAddress") = record.MailAddress.c_str();
    n.append_attribute("Password") = record.Password.c_str();
    n.append_attribute("Pop3Port") = std::to_string(record.Pop3Port).c_str();
    n.append_attribute("SSL") = BoolText(record.SSL);
    n.append_attribute("ReciveDelete") = BoolText(record.ReciveDelete);
}

// Removes the boxes from memory and every child of the list element, but keeps the OtherPop3List
// element itself.
void TKvMailConfig::ClearOtherPop3()
{
    otherPop3_.clear();
    pugi::xml_node list = node_.child("OtherPop3List");
    while (list && list.first_child()) list.remove_child(list.first_child());
}

// Matches on the POP3 server alone, ignoring case.
bool TKvMailConfig::FindOtherPop3(const std::string& pop3Server) const
{
    return std::any_of(otherPop3_.begin(), otherPop3_.end(),
                       [&](const TOtherPop3& box) { return SameText(box.Pop3Server, pop3Server); });
}

// An index out of range gives an empty box whose Pop3Port is -1, a value no loaded box gets from
// this code's defaults.
TOtherPop3 TKvMailConfig::GetOtherPop3(int index) const
{
    if (index < 0 || index >= OtherPop3Count()) {
        TOtherPop3 empty;
        empty.Pop3Port = -1;
        return empty;
    }
    return otherPop3_[static_cast<std::size_t>(index)];
}

// ---- TKvProgConfig ----

TKvProgConfig::TKvProgConfig(const std::string& fileName) : fileName_(fileName)
{
    // A missing file starts a new document, while an existing one is loaded; a load that fails
    // sets the file aside and also ends with a new document.
    if (fs::exists(fileName_)) {
        LoadFromFile();
    } else {
        NewDocument();
    }
}

// Accounts go first, since each one holds a node of doc_. A save error is passed to OnSaveError
// and never leaves the destructor.
TKvProgConfig::~TKvProgConfig()
{
    accounts_.clear();
    try {
        SaveToFile();
    } catch (const std::exception& e) {
        if (OnSaveError) OnSaveError(e.what());
    }
}

// Builds the declaration and ProgramConfig/MailConfig, and points mailConfig_ at the new
// MailConfig element.
void TKvProgConfig::NewDocument()
{
    doc_.reset();
    pugi::xml_node decl = doc_.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "UTF-8";
    mailConfig_ = doc_.append_child("ProgramConfig").append_child("MailConfig");
}

// Reads, deciphers, parses and then binds the accounts. Each failing step calls SetAside and
// returns, so the program goes on with a fresh document and a message in loadError_.
void TKvProgConfig::LoadFromFile()
{
    std::string data;
    try {
        data = ReadWholeFile(fileName_);
    } catch (const Exception& e) {
        SetAside(e.Message());
        return;
    }
    // The cipher's and the parser's own texts follow the program's.
    std::string plain;
    try {
        plain = KvConfigFile::Decipher(data, KvSecrets::ConfigKey());
    } catch (const Exception& e) {
        SetAside("无法解密：" + e.Message());
        return;
    }
    // parse_declaration keeps the declaration in doc_, so the next save writes it back;
    // encoding_auto lets the parser detect the encoding of the text.
    pugi::xml_parse_result parsed = doc_.load_buffer(plain.data(), plain.size(), pugi::parse_default | pugi::parse_declaration,
                                                     pugi::encoding_auto);
    // A document that parses but has no ProgramConfig root is treated as damaged like a parse
    // error.
    pugi::xml_node root = doc_.child("ProgramConfig");
    if (!parsed || !root) {
        SetAside(parsed ? std::string("没有 ProgramConfig 元素") : "XML 格式错误：" + std::string(parsed.description()));
        return;
    }
    mailConfig_ = root.child("MailConfig");
    // A missing MailConfig is added, not treated as damage, so a file without accounts still
    // loads.
    if (!mailConfig_) mailConfig_ = root.append_child("MailConfig");
    mailPath_ = mailConfig_.attribute("MailPath").value();
    LoadMailConfigs();
}

// Renames the damaged file to a free name and starts a new document, so the defaults are used and
// the old file is kept.
void TKvProgConfig::SetAside(const std::string& reason)
{
    std::string aside = fileName_ + ".damaged";
    // Takes the first free name: "x.damaged", then "x.damaged1", "x.damaged2" and so on.
    for (int n = 1; fs::exists(aside); ++n) aside = fileName_ + ".damaged" + std::to_string(n);
    std::error_code ec;
    fs::rename(fileName_, aside, ec);
    if (ec) {
        // The damaged file stays where it is; writing over it would lose it, so this run saves nothing.
        saveBlocked_ = true;
        loadError_ = "设置文件已损坏（" + reason + "），无法另存，本次运行不会保存设置：" + fileName_;
    } else {
        loadError_ = "设置文件已损坏（" + reason + "），已另存为 " + aside + "，程序将使用默认设置。";
    }
    // Runs after either outcome of the rename, so the program always continues on a fresh
    // document.
    NewDocument();
}

// Does nothing once saveBlocked_ is set. Otherwise it writes the whole document unindented as
// UTF-8, enciphered with the config key, and raises Exception when the write fails.
void TKvProgConfig::SaveToFile()
{
    if (saveBlocked_) return;
    std::ostringstream xml;
    doc_.save(xml, "", pugi::format_raw, pugi::encoding_utf8);
    std::string data = KvConfigFile::Encipher(xml.str(), KvSecrets::ConfigKey());

    // Written beside the file and put in its place whole, so a failed or cut write never loses the accounts. The
    // file holds the accounts' passwords: it is the user's alone.
    try {
        kv::WriteFileSafely(fileName_, data, kv::kPrivateFileMode);
    } catch (const kv::EFileError& e) {
        throw Exception("无法写入设置文件：" + fileName_ + "（" + e.Reason() + "）");
    }
}

// Returns nullptr for an index out of range. The account belongs to this object and its pointer
// dies with ClearMailConfigs or the destructor.
TKvMailConfig* TKvProgConfig::GetMailConfig(int index) const
{
    if (index < 0 || index >= GetMailConfigCount()) return nullptr;
    return accounts_[static_cast<std::size_t>(index)].get();
}

// Returns the first account whose address matches, ignoring case; none gives nullptr.
TKvMailConfig* TKvProgConfig::FindMailConfig(const std::string& address) const
{
    for (const auto& account : accounts_)
        if (SameText(account->EmailAddress(), address)) return account.get();
    return nullptr;
}

// When the hook is missing or the dialog is cancelled, it returns nullptr and leaves the document
// unchanged.
TKvMailConfig* TKvProgConfig::AddMailAccount()
{
    if (!RunAccountDialog) return nullptr;
    TMailAccountForm form;
    if (!RunAccountDialog(form)) return nullptr;
    return AddMailAccountFrom(form);
}

// Appends a MailConfigNode under MailConfig and fills it through the setters. On a new node no
// attribute exists yet, so every setter writes its attribute.
TKvMailConfig* TKvProgConfig::AddMailAccountFrom(const TMailAccountForm& form)
{
    auto account = std::make_unique<TKvMailConfig>(mailConfig_.append_child("MailConfigNode"));
    account->SetEmailAddress(form.EmailAddress);
    account->SetSMTPServer(form.SMTPServer);
    account->SetPop3Server(form.Pop3Server);
    account->SetPop3Port(form.Pop3Port);
    account->SetSMTPPort(form.SMTPPort);
    account->SetPOP3SSL(form.POP3SSL);
    account->SetSMTPSSL(form.SMTPSSL);
    account->SetPWD(form.PWD);
    account->SetuserName(form.userName);
    account->SetCompany(form.Company);
    account->SetRecivePlace(form.RecivePlace);
    account->SetAlsoSendTo(form.AlsoSendTo);
    account->SetSeiarSendto(form.SeiarSendto);
    account->SetMimeMailFormat(form.MimeMailFormat);
    account->SetAutoEncode(form.AutoEncode);
    account->SetCanTitle8Bit(form.CanTitle8Bit);
    account->SetReciveMailOnSend(form.ReciveMailOnSend);
    account->SetReciveDelete(form.ReciveDelete);
    // An unchecked interval is stored as 0.
    account->SetReciveInterval(form.IntervalChecked ? static_cast<std::int32_t>(form.IntervalValue) : 0);
    // Boxes go through AddOtherPop3, so duplicates within the form are dropped.
    for (const TOtherPop3& box : form.OtherPop3) account->AddOtherPop3(box);
    accounts_.push_back(std::move(account));
    return accounts_.back().get();
}

// An index out of range, or no edit hook, does nothing; the hook edits the account in place.
void TKvProgConfig::EditMailAccount(int index)
{
    TKvMailConfig* account = GetMailConfig(index);
    if (!account || !RunEditAccountDialog) return;
    RunEditAccountDialog(*account);
}

// Drops only the account objects; their nodes stay in the document and are still saved.
void TKvProgConfig::ClearMailConfigs()
{
    while (!accounts_.empty()) accounts_.pop_back();
}

// Each element child of MailConfig becomes an account, whatever its name.
void TKvProgConfig::LoadMailConfigs()
{
    ClearMailConfigs();
    for (pugi::xml_node node : mailConfig_.children()) {
        // Comments and text nodes under MailConfig are skipped.
        if (node.type() != pugi::node_element) continue;
        accounts_.push_back(std::make_unique<TKvMailConfig>(node));
    }
}

// The tip shows when the attribute is missing or cannot be read.
bool TKvProgConfig::GetShowDayTip() const
{
    return ReadBool(doc_.child("ProgramConfig"), "ShowDayTip", true);
}

// Writes "True" or "False" on the root element.
void TKvProgConfig::SetShowDayTip(bool show)
{
    SetAttribute(doc_.child("ProgramConfig"), "ShowDayTip", BoolText(show));
}

// A new path that differs from the current one only in letter case is ignored, leaving both the
// field and the attribute unchanged.
void TKvProgConfig::SetMailPath(const std::string& path)
{
    if (SameText(path, mailPath_)) return;
    mailPath_ = path;
    SetAttribute(mailConfig_, "MailPath", path);
}
