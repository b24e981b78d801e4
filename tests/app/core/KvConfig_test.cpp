/*
 * Checks the enciphered settings file "Config.Data" through TKvProgConfig and KvConfigFile. Its
 * layout, an 8-byte little-endian length followed by zero-filled AES-128-ECB blocks, is checked
 * against the openssl command line both ways, so the program's cipher is not only compared with
 * itself. Other tests cover defaults, round trips of accounts and extra POP3 boxes, setters that
 * write only when needed, damaged or oversized files set aside as ".damaged", file permissions, a
 * failed save, and the key taken from QUILLMATE_CONFIG_KEY. The static hooks RunAccountDialog,
 * RunEditAccountDialog and OnSaveError are set back to nullptr by the tests that set them, so
 * later tests see none.
 */
#include "Codecs.h"
#include "Exception.h"
#include "KvConfig.h"
#include "KvFiles.h"
#include "KvTestSupport.h"

#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace fs = std::filesystem;
using kvtest::ReadFile;
using kvtest::TempDir;
using kvtest::WriteFile;

namespace {

const std::string kKeyHex = "5475726e424c65646765723438323600";  // "TurnBLedger4826" and one zero byte

// Returns the command's standard output, or an empty string when the pipe cannot be opened; the
// command's exit status is not checked.
std::string Run(const std::string& command)
{
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}

// Enciphers with the openssl command line: an independent check of the file layout.
std::string OpensslEncipher(const TempDir& dir, const std::string& plain)
{
    std::string padded = plain;
    // Rounds up to whole blocks and zero-fills, as the program does: 19 bytes become (19 + 15) /
    // 16 * 16 = 32. -nopad keeps openssl from adding padding of its own.
    padded.resize((plain.size() + 15) / 16 * 16, '\0');
    WriteFile(dir.File("plain.bin"), padded);
    Run("openssl enc -aes-128-ecb -nopad -K " + kKeyHex + " -in " + dir.File("plain.bin") + " -out " +
        dir.File("cipher.bin"));
    std::string length(8, '\0');
    // Writes the plain length lowest byte first; for 19 bytes the field is 0x13 followed by seven
    // zero bytes.
    for (int i = 0; i < 8; ++i) length[i] = static_cast<char>((plain.size() >> (8 * i)) & 0xFF);
    return length + ReadFile(dir.File("cipher.bin"));
}

std::string OpensslDecipher(const TempDir& dir, const std::string& file)
{
    std::string data = ReadFile(file);
    // Everything after the 8-byte length field is cipher text.
    WriteFile(dir.File("cipher.bin"), data.substr(8));
    Run("openssl enc -d -aes-128-ecb -nopad -K " + kKeyHex + " -in " + dir.File("cipher.bin") + " -out " +
        dir.File("plain.bin"));
    std::uint64_t length = 0;
    // Walks from byte 7 down to byte 0, so the little-endian field written at 251 is rebuilt.
    for (int i = 7; i >= 0; --i) length = (length << 8) | static_cast<unsigned char>(data[i]);
    // The stated length drops the zero fill of the last block.
    return ReadFile(dir.File("plain.bin")).substr(0, length);
}

// The password holds &, < and a double quote, which must survive XML escaping. The names are not
// ASCII, the interval 7.9 is cut to 7, and the two extra boxes differ in their SSL and delete
// flags.
TMailAccountForm SampleForm()
{
    TMailAccountForm f;
    f.EmailAddress = "li.ming@example.com";
    f.SMTPServer = "smtp.example.com";
    f.Pop3Server = "pop.example.com";
    f.Pop3Port = 110;
    f.SMTPPort = 587;
    f.POP3SSL = true;
    f.SMTPSSL = false;
    f.PWD = "s3cret&<\"";
    f.userName = "李明";
    f.Company = "明远贸易有限公司";
    f.RecivePlace = "reply@example.com";
    f.AlsoSendTo = "boss@example.com";
    f.SeiarSendto = "archive@example.com";
    f.MimeMailFormat = false;
    f.AutoEncode = true;
    f.CanTitle8Bit = true;
    f.ReciveMailOnSend = true;
    f.ReciveDelete = true;
    f.IntervalChecked = true;
    f.IntervalValue = 7.9;
    f.OtherPop3 = {{"家里", "pop.home.cn", "me@home.cn", "pw1", 995, true, false},
                   {"工作", "pop.work.cn", "me@work.cn", "pw2", 110, false, true}};
    return f;
}

// A sound settings document of `blocks` whole cipher blocks: 8 + 16 x blocks bytes once enciphered.
std::string SettingsOfBlocks(std::size_t blocks)
{
    // Pads with an XML comment so the document stays sound at any size. The head is 48 bytes, so
    // blocks must be at least 4 (16 x 4 - 48 - 3 = 13 'x'). Fewer blocks would make the size_t
    // count wrap.
    const std::string head = "<ProgramConfig><MailConfig/></ProgramConfig><!--";
    return head + std::string(16 * blocks - head.size() - 3, 'x') + "-->";
}

// The largest settings file within 4 MB, and the smallest past it.
constexpr std::size_t kBlocksWithin4MB = (4 * 1024 * 1024 - 8) / 16;

// Returns the permission bits only; a missing file gives 0, which fails any 0600 check.
mode_t Mode(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

class ConfigFile : public ::testing::Test {
protected:
    // A key left in the environment by another test or by the shell would otherwise change the key
    // every file here is read with.
    void SetUp() override { unsetenv("QUILLMATE_CONFIG_KEY"); }
    TempDir dir;
    // This works because members start in declaration order, so dir exists before its File is
    // called.
    std::string file = dir.File("Config.Data");
};

}  // namespace

TEST_F(ConfigFile, WrittenFileDeciphersWithOpensslToTheDocument)
{
    {
        // The file is read only after this block closes and config is destroyed; the checks below
        // rely on it having been written by then.
        TKvProgConfig config(file);
        config.SetMailPath("/data/Mails/");
        config.AddMailAccountFrom(SampleForm());
    }
    std::string data = ReadFile(file);
    ASSERT_GE(data.size(), 8u);
    // The cipher text after the length field is whole 16-byte blocks.
    EXPECT_EQ((data.size() - 8) % 16, 0u);
    std::string xml = OpensslDecipher(dir, file);
    EXPECT_EQ(xml.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u) << xml;
    EXPECT_NE(xml.find("<ProgramConfig><MailConfig MailPath=\"/data/Mails/\"><MailConfigNode EmailAddress="),
              std::string::npos)
        << xml;
    // The attributes of a new account come in the order the dialog's values are set.
    const char* order[] = {"EmailAddress", "SMTPServer",   "Pop3Server",     "Pop3Port",       "SMTPPort",
                           "POP3SSL",      "SMTPSSL",      "PWD",            "userName",       "Company",
                           "RecivePlace",  "AlsoSendTo",   "SeiarSendto",    "MimeMailFormat", "AutoEncode",
                           "CanTitle8Bit", "ReciveMailOnSend", "ReciveDelete", "ReciveInterval"};
    // Each attribute must be found after the one before it. The leading space keeps a name from
    // matching the tail of a longer one. find takes the first match, which lies on the account
    // node ahead of OtherPop3List.
    std::size_t last = 0;
    for (const char* name : order) {
        std::size_t at = xml.find(std::string(" ") + name + "=\"");
        ASSERT_NE(at, std::string::npos) << name;
        EXPECT_GT(at, last) << name;
        last = at;
    }
    EXPECT_NE(xml.find("POP3SSL=\"True\""), std::string::npos);
    EXPECT_NE(xml.find("ReciveInterval=\"7\""), std::string::npos) << "the interval is cut to an integer";
    EXPECT_NE(xml.find("<OtherPop3List><OtherPop3Node Name=\"家里\" Pop3Server=\"pop.home.cn\" "
                       "MailAddress=\"me@home.cn\" Password=\"pw1\" Pop3Port=\"995\" SSL=\"True\" "
                       "ReciveDelete=\"False\"/>"),
              std::string::npos)
        << xml;
}

TEST_F(ConfigFile, ReadsAFileEncipheredByOpenssl)
{
    // The second child is named Account, not MailConfigNode, yet it still counts as an account.
    std::string xml = "<?xml version=\"1.0\"?><ProgramConfig ShowDayTip=\"False\"><MailConfig MailPath=\"x\">"
                      "<MailConfigNode EmailAddress=\"a@b.cn\" userName=\"王\"/>"
                      "<Account EmailAddress=\"c@d.cn\" SMTPPort=\"2525\"/></MailConfig></ProgramConfig>";
    WriteFile(file, OpensslEncipher(dir, xml));
    TKvProgConfig config(file);
    EXPECT_TRUE(config.LoadError().empty()) << config.LoadError();
    EXPECT_FALSE(config.GetShowDayTip());
    ASSERT_EQ(config.GetMailConfigCount(), 2) << "every child of MailConfig is an account, whatever its name";
    EXPECT_EQ(config.GetMailConfig(0)->userName(), "王");
    EXPECT_EQ(config.GetMailConfig(1)->SMTPPort(), 2525);
}

TEST(ConfigCipher, BlockCountsAndStatedLength)
{
    const std::string key = "TurnBLedger4826";
    EXPECT_EQ(KvConfigFile::Encipher("", key).size(), 8u);
    EXPECT_EQ(KvConfigFile::Encipher(std::string(16, 'a'), key).size(), 8u + 16u);
    std::string two = KvConfigFile::Encipher(std::string(17, 'a'), key);
    ASSERT_EQ(two.size(), 8u + 32u);
    // ECB enciphers each block alone, so the last block deciphers without the one before it.
    std::string lastBlock = kv::Aes128EcbDecrypt(KvConfigFile::KeyBytes(key), two.substr(8 + 16));
    EXPECT_EQ(lastBlock, std::string("a") + std::string(15, '\0')) << "the last block is zero-filled";

    // A stated length that is not a multiple of 16 reads back exactly that many bytes.
    std::string data = KvConfigFile::Encipher("0123456789abcdefXYZ", key);
    EXPECT_EQ(KvConfigFile::Decipher(data, key), "0123456789abcdefXYZ");

    // Keys are zero-filled to 16 bytes; longer keys are cut at 16.
    EXPECT_EQ(KvConfigFile::KeyBytes("short"), std::string("short") + std::string(11, '\0'));
    EXPECT_EQ(KvConfigFile::KeyBytes("0123456789abcdefXYZ"), "0123456789abcdef");
}

TEST(ConfigCipher, RefusesLengthsThatDoNotFitTheBlocks)
{
    const std::string key = "TurnBLedger4826";
    // Sixteen bytes of text give one block, so good is 8 + 16 = 24 bytes. The cases below reuse
    // its block under a different length field.
    std::string good = KvConfigFile::Encipher("<ProgramConfig/>", key);
    struct Case {
        const char* name;
        std::string data;
    } cases[] = {
        {"shorter than the length field", "abc"},
        {"negative length", std::string("\xff\xff\xff\xff\xff\xff\xff\xff", 8) + good.substr(8)},
        {"length beyond the blocks", std::string("\x40\x00\x00\x00\x00\x00\x00\x00", 8) + good.substr(8)},
        {"a cut block", good.substr(0, good.size() - 3)},
    };
    for (const Case& c : cases) EXPECT_THROW(KvConfigFile::Decipher(c.data, key), Exception) << c.name;
}

TEST_F(ConfigFile, MissingFileGivesDefaults)
{
    TKvProgConfig config(file);
    EXPECT_EQ(config.GetMailConfigCount(), 0);
    EXPECT_TRUE(config.GetShowDayTip());
    EXPECT_TRUE(config.LoadError().empty());
    // Indices outside 0 .. count-1 give nullptr, not an exception.
    EXPECT_EQ(config.GetMailConfig(0), nullptr);
    EXPECT_EQ(config.GetMailConfig(-1), nullptr);
}

TEST_F(ConfigFile, AbsentAttributesTakeTheirDefaults)
{
    WriteFile(file, KvConfigFile::Encipher("<ProgramConfig><MailConfig><MailConfigNode/></MailConfig></ProgramConfig>",
                                           "TurnBLedger4826"));
    TKvProgConfig config(file);
    TKvMailConfig* a = config.GetMailConfig(0);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->SMTPPort(), 25);
    EXPECT_EQ(a->Pop3Port(), 0);
    EXPECT_TRUE(a->MimeMailFormat());
    EXPECT_EQ(a->ReciveInterval(), 15);
    EXPECT_FALSE(a->POP3SSL());
    EXPECT_FALSE(a->ReciveDelete());
    EXPECT_EQ(a->EmailAddress(), "");
    EXPECT_EQ(a->GetOtherPop3(0).Pop3Port, -1) << "outside the range: an empty record with port -1";
}

TEST_F(ConfigFile, AccountsAndBoxesRoundTrip)
{
    {
        TKvProgConfig config(file);
        config.AddMailAccountFrom(SampleForm());
        TMailAccountForm second;
        // This address equals the first one except for case; 461 expects FindMailConfig to return
        // the first of the two.
        second.EmailAddress = "Li.Ming@Example.com";
        config.AddMailAccountFrom(second);
        config.SetShowDayTip(false);
    }
    TKvProgConfig config(file);
    ASSERT_EQ(config.GetMailConfigCount(), 2);
    TKvMailConfig* a = config.GetMailConfig(0);
    EXPECT_EQ(a->EmailAddress(), "li.ming@example.com");
    EXPECT_EQ(a->PWD(), "s3cret&<\"");
    EXPECT_EQ(a->userName(), "李明");
    EXPECT_EQ(a->Company(), "明远贸易有限公司");
    EXPECT_EQ(a->SMTPPort(), 587);
    EXPECT_EQ(a->Pop3Port(), 110);
    EXPECT_TRUE(a->POP3SSL());
    EXPECT_FALSE(a->MimeMailFormat());
    EXPECT_TRUE(a->ReciveMailOnSend());
    EXPECT_EQ(a->ReciveInterval(), 7);
    ASSERT_EQ(a->OtherPop3Count(), 2);
    TOtherPop3 box = a->GetOtherPop3(1);
    EXPECT_EQ(box.Name, "工作");
    EXPECT_EQ(box.Pop3Port, 110);
    EXPECT_TRUE(box.ReciveDelete);
    EXPECT_TRUE(a->FindOtherPop3("POP.HOME.CN"));
    EXPECT_FALSE(a->FindOtherPop3("pop.other.cn"));
    EXPECT_FALSE(config.GetShowDayTip());
    EXPECT_EQ(config.FindMailConfig("LI.MING@EXAMPLE.COM"), a) << "the first of two addresses equal but for case";
    EXPECT_EQ(config.GetMailConfig(1)->ReciveInterval(), 0) << "an unchecked interval is stored as 0";
}

TEST_F(ConfigFile, SettersWriteThroughOnlyWhenNeeded)
{
    WriteFile(file, KvConfigFile::Encipher(
                        "<ProgramConfig><MailConfig><MailConfigNode SMTPPort=\"25\"/></MailConfig></ProgramConfig>",
                        "TurnBLedger4826"));
    TKvProgConfig config(file);
    TKvMailConfig* a = config.GetMailConfig(0);
    pugi::xml_node node = a->Node();

    // The node holds exactly one attribute, SMTPPort, before and after this call, which shows the
    // equal value was not rewritten.
    a->SetSMTPPort(25);  // present and equal: nothing happens
    EXPECT_STREQ(node.first_attribute().name(), "SMTPPort");
    EXPECT_FALSE(node.first_attribute().next_attribute());

    // The getter already answers 0 here, yet the setter writes because the attribute is absent
    // from the node.
    a->SetPop3Port(0);  // equal to the cached default but missing: written
    EXPECT_STREQ(node.attribute("Pop3Port").value(), "0");
    a->SetMimeMailFormat(true);
    EXPECT_STREQ(node.attribute("MimeMailFormat").value(), "True");
    a->SetPWD("Abc");
    a->SetPWD("abc");  // texts compare with case
    EXPECT_STREQ(node.attribute("PWD").value(), "abc");
}

TEST_F(ConfigFile, ExtraBoxesAreCutAndDuplicatesRefused)
{
    TKvProgConfig config(file);
    TKvMailConfig* a = config.AddMailAccountFrom(TMailAccountForm{});
    std::string longName(300, 'n');
    // A 300-byte name is cut to 255.
    a->AddOtherPop3({longName, "pop.a.cn", "x@a.cn", "p", 110, false, false});
    // Same server and address, differing only in case, so refused. The next box has another
    // address and is kept, giving two boxes.
    a->AddOtherPop3({"again", "POP.A.CN", "X@A.CN", "q", 995, true, true});
    a->AddOtherPop3({"other", "pop.a.cn", "y@a.cn", "q", 995, true, true});
    ASSERT_EQ(a->OtherPop3Count(), 2) << "the same server and address is listed once";
    EXPECT_EQ(a->GetOtherPop3(0).Name.size(), 255u);
    // In GBK each of the three Chinese characters takes 2 bytes: 250 + 6 = 256 exceeds 255. The
    // last character is dropped whole, leaving 254 bytes.
    a->AddOtherPop3({std::string(250, 'a') + "中文字", "s", "m", "p", 1, false, false});
    EXPECT_EQ(a->GetOtherPop3(2).Name, std::string(250, 'a') + "中文") << "whole characters within 255 GBK bytes";
    a->ClearOtherPop3();
    EXPECT_EQ(a->OtherPop3Count(), 0);
    EXPECT_FALSE(a->Node().child("OtherPop3List").first_child());
}

TEST_F(ConfigFile, AddMailAccountRunsTheDialogAndEditHandsTheAccountOver)
{
    TKvProgConfig config(file);
    // With no dialog hook set, AddMailAccount adds nothing and returns nullptr.
    EXPECT_EQ(config.AddMailAccount(), nullptr) << "no dialog: nothing added";

    TKvProgConfig::RunAccountDialog = [](TMailAccountForm& f) {
        f = SampleForm();
        return true;
    };
    TKvMailConfig* added = config.AddMailAccount();
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->EmailAddress(), "li.ming@example.com");

    TKvProgConfig::RunAccountDialog = [](TMailAccountForm&) { return false; };
    EXPECT_EQ(config.AddMailAccount(), nullptr) << "a cancelled dialog adds nothing";
    EXPECT_EQ(config.GetMailConfigCount(), 1);

    int edits = 0;
    TKvProgConfig::RunEditAccountDialog = [&](TKvMailConfig& account) {
        ++edits;
        account.SetCompany("新公司");
    };
    // Index 5 is out of range, so the edit hook is not called; only the call for index 0 counts.
    config.EditMailAccount(5);
    config.EditMailAccount(0);
    EXPECT_EQ(edits, 1);
    EXPECT_EQ(added->Company(), "新公司");
    // The hooks are static, so they are cleared here or they would reach later tests.
    TKvProgConfig::RunAccountDialog = nullptr;
    TKvProgConfig::RunEditAccountDialog = nullptr;
}

TEST_F(ConfigFile, DamagedFilesAreSetAsideAndNeverOverwritten)
{
    const std::string key = "TurnBLedger4826";
    struct Case {
        const char* name;
        std::string data;
    } cases[] = {
        {"negative length", std::string("\xf0\xff\xff\xff\xff\xff\xff\xff", 8) + std::string(16, 'x')},
        {"length beyond the blocks", std::string("\x20\0\0\0\0\0\0\0", 8) + std::string(16, 'x')},
        {"another key", KvConfigFile::Encipher("<ProgramConfig><MailConfig/></ProgramConfig>", "AnotherKey12345")},
        {"not XML", KvConfigFile::Encipher("this is not xml <", key)},
        {"a foreign document", KvConfigFile::Encipher("<Other><MailConfig/></Other>", key)},
        {"over 4 MB", KvConfigFile::Encipher(SettingsOfBlocks(kBlocksWithin4MB + 1), key)},
    };
    // Each case gets its own folder, so one case's ".damaged" file cannot meet another's.
    for (const Case& c : cases) {
        TempDir here;
        std::string path = here.File("Config.Data");
        WriteFile(path, c.data);
        {
            TKvProgConfig config(path);
            EXPECT_FALSE(config.LoadError().empty()) << c.name;
            EXPECT_NE(config.LoadError().find("Config.Data.damaged"), std::string::npos) << config.LoadError();
            EXPECT_EQ(config.GetMailConfigCount(), 0) << c.name;
        }
        EXPECT_EQ(ReadFile(path + ".damaged"), c.data) << c.name << ": the damaged file is kept as it was";
        // The first config's destruction left a fresh file at path, and this read of it must
        // succeed.
        TKvProgConfig reread(path);
        EXPECT_TRUE(reread.LoadError().empty()) << c.name << ": the new file is sound";
    }
}

TEST_F(ConfigFile, FileUpToFourMegabytesReads)
{
    WriteFile(file, KvConfigFile::Encipher(SettingsOfBlocks(kBlocksWithin4MB), "TurnBLedger4826"));
    // (4 MB - 8) / 16 rounds down to 262143 blocks, and 8 + 16 x 262143 is exactly 4 MB - 8 bytes.
    // One block more is 4 MB + 8, past the limit.
    ASSERT_EQ(ReadFile(file).size(), 4u * 1024 * 1024 - 8);
    TKvProgConfig config(file);
    EXPECT_TRUE(config.LoadError().empty()) << config.LoadError();
    EXPECT_FALSE(fs::exists(file + ".damaged"));
}

TEST_F(ConfigFile, OversizedFileIsReportedAsDamaged)
{
    WriteFile(file, KvConfigFile::Encipher(SettingsOfBlocks(kBlocksWithin4MB + 1), "TurnBLedger4826"));
    TKvProgConfig config(file);
    // The message names the cause and the path the file was moved to.
    EXPECT_EQ(config.LoadError(), "设置文件已损坏（文件超过 4 MB），已另存为 " + file + ".damaged，程序将使用默认设置。");
}

TEST_F(ConfigFile, FileIsTheUsersAlone)
{
    { TKvProgConfig config(file); }
    EXPECT_EQ(Mode(file), 0600u);
    // Loosens the file to 0644; reopening must bring it back to 0600.
    chmod(file.c_str(), 0644);
    { TKvProgConfig config(file); }
    EXPECT_EQ(Mode(file), 0600u) << "the accounts' passwords are not left readable to others";
}

TEST_F(ConfigFile, ASettingsSaveInANewFolderIsTheUsersAloneWhateverTheUmask)
{
    // Under umask 022 new folders and files would normally be readable by group and others.
    kvtest::UmaskScope umask(022);
    const std::string folder = dir.File("Program");
    ASSERT_TRUE(kv::CreateFolders(folder));
    {
        TKvProgConfig config(folder + "/Config.Data");
        config.SetMailPath("/data/Mails/");
        config.AddMailAccountFrom(SampleForm());
    }
    // PathsNotPrivate lists the paths under folder that others could read; none may remain.
    EXPECT_EQ(kvtest::PathsNotPrivate(folder), std::vector<std::string>{});
}

TEST_F(ConfigFile, DocumentWithoutMailConfigKeepsItsContent)
{
    // No MailConfig element here: adding an account must create one and leave Extra in place.
    WriteFile(file, KvConfigFile::Encipher("<ProgramConfig ShowDayTip=\"False\"><Extra a=\"1\"/></ProgramConfig>",
                                           "TurnBLedger4826"));
    {
        TKvProgConfig config(file);
        EXPECT_TRUE(config.LoadError().empty());
        EXPECT_FALSE(config.GetShowDayTip());
        config.AddMailAccountFrom(SampleForm());
    }
    std::string xml = KvConfigFile::Decipher(ReadFile(file), "TurnBLedger4826");
    EXPECT_NE(xml.find("<Extra a=\"1\"/>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<MailConfig><MailConfigNode"), std::string::npos) << xml;
}

TEST_F(ConfigFile, FailedSaveKeepsTheOldFile)
{
    {
        TKvProgConfig config(file);
        config.AddMailAccountFrom(SampleForm());
    }
    const std::string before = ReadFile(file);
    std::string reported;
    // Records the message the save at destruction reports. It is cleared only after the block
    // closes, so the destructor's save still reaches it.
    TKvProgConfig::OnSaveError = [&](const std::string& m) { reported = m; };
    {
        // A 16-byte file size limit means the new version cannot be written whole; the explicit
        // save throws, and the old file must stay as it was.
        kvtest::FileSizeLimit full(16);  // the new version cannot be written whole
        TKvProgConfig config(file);
        config.SetShowDayTip(false);
        EXPECT_THROW(config.SaveToFile(), Exception);
    }
    TKvProgConfig::OnSaveError = nullptr;
    EXPECT_NE(reported.find("Config.Data"), std::string::npos) << "the save at the end reports its failure";
    EXPECT_EQ(ReadFile(file), before);
    // Only Config.Data may remain in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1)
        << "no temporary file is left behind";
}

TEST_F(ConfigFile, KeyComesFromTheEnvironment)
{
    // The last argument 1 overwrites any value already set.
    setenv("QUILLMATE_CONFIG_KEY", "OtherKey", 1);
    {
        TKvProgConfig config(file);
        config.AddMailAccountFrom(SampleForm());
    }
    EXPECT_EQ(KvConfigFile::Decipher(ReadFile(file), "OtherKey").find("<?xml"), 0u);
    unsetenv("QUILLMATE_CONFIG_KEY");
    TKvProgConfig config(file);
    // With the variable unset the default key applies, which cannot read a file written under
    // OtherKey.
    EXPECT_FALSE(config.LoadError().empty()) << "a file under another key does not read";
}
