// The common routines that show no window: backup and compaction, texts, initials, the account check, the lock
// password's storage and the help topics.
#include "KvCurFuncLibs.h"
#include "KvDataModule.h"
#include "KvTestDatabase.h"
#include "KvTestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Each test gets a fresh database folder and an empty output folder. The account dialog hooks are
// static members, so they are cleared before and after every test; otherwise a lambda that
// captured one test's locals could be called later from another test.
class CurFuncLibs : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both folder members get the database folder with a trailing slash, so the data module
        // finds its database and settings there.
        folders = {db.Path() + "/", db.Path() + "/"};
        TKvProgConfig::RunAccountDialog = nullptr;
        TKvProgConfig::RunEditAccountDialog = nullptr;
    }
    void TearDown() override
    {
        TKvProgConfig::RunAccountDialog = nullptr;
        TKvProgConfig::RunEditAccountDialog = nullptr;
    }

    // The KvCurFuncLibs calls take no module argument, so the returned module must stay alive
    // while they run. errors.front() is only evaluated when the expectation fails, so it is never
    // read from an empty list.
    std::unique_ptr<TKvDModule> OpenDataModule()
    {
        auto dm = std::make_unique<TKvDModule>(folders, [this](const std::string& m) { errors.push_back(m); });
        EXPECT_TRUE(errors.empty()) << errors.front();
        return dm;
    }

    // A second connection on the same database, as another program would hold it.
    std::unique_ptr<TLiteConnection> OtherConnection()
    {
        // Opens an independent connection with the same engine, file and key as the test database.
        // Locks and writes made through it are separate from the data module's connection, and
        // reads through it see what is really in the file.
        auto c = std::make_unique<TLiteConnection>();
        c->ClientLibrary = db.Engine();
        c->Database = db.Database();
        c->Password = kvtest::DatabaseKey();
        c->Connect();
        return c;
    }

    // Byte i is (7*i + i/1000) & 0xFF. For example, i = 1000 gives 7001 & 0xFF = 89. The i/1000
    // term shifts the sequence every thousand bytes, so the content does not simply repeat every
    // 256 bytes.
    static std::string Pattern(std::size_t size)
    {
        std::string bytes(size, '\0');
        for (std::size_t i = 0; i < size; ++i) bytes[i] = char((i * 7 + i / 1000) & 0xFF);
        return bytes;
    }

    // Returns the sorted names of a folder's direct entries, so whole listings compare equal
    // regardless of directory order.
    static std::vector<std::string> FolderEntries(const std::string& path)
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(path)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    kvtest::DatabaseFolder db;
    kvtest::TempDir out;
    TKvFolders folders;
    std::vector<std::string> errors;
};

// The expected backup trailer is one flag byte followed by the 16 characters "KV_UserData_Back",
// which makes the 17 bytes the tests subtract. Flag 0 marks a file stored as is and flag 1 a bzip2
// stream.
std::string Trailer(char flag) { return std::string(1, flag) + "KV_UserData_Back"; }

}  // namespace

// ---- backup

TEST_F(CurFuncLibs, BackupOfAtMostTheLimitStoresTheFileUnchanged)
{
    // The sizes cover the empty file, a one-byte file and 1024000 bytes, the largest size still
    // stored uncompressed; 1024001 in the next test is compressed.
    struct Row {
        std::size_t size;
    } rows[] = {{0}, {1}, {1024000}};
    for (const Row& row : rows) {
        const std::string source = out.File("db-" + std::to_string(row.size)), target = source + ".bak";
        const std::string bytes = Pattern(row.size);
        kvtest::WriteFile(source, bytes);
        KvCurFuncLibs::BackupFile(source, target);
        const std::string backup = kvtest::ReadFile(target);
        // The size is checked first, so the two substr comparisons split the backup exactly into
        // the source bytes and the trailer.
        ASSERT_EQ(backup.size(), row.size + 17) << row.size;
        EXPECT_EQ(backup.substr(0, row.size), bytes) << row.size;
        EXPECT_EQ(backup.substr(row.size), Trailer(0)) << row.size;
    }
}

TEST_F(CurFuncLibs, BackupOverTheLimitIsABzip2StreamThatRestoresTheFile)
{
    const std::string source = out.File("db"), target = out.File("db.bak");
    const std::string bytes = Pattern(1024001);
    kvtest::WriteFile(source, bytes);
    KvCurFuncLibs::BackupFile(source, target);
    const std::string backup = kvtest::ReadFile(target);
    ASSERT_GT(backup.size(), 17u);
    // "BZh" followed by a block-size digit is the bzip2 stream header, so the part before the
    // trailer must be a plain bzip2 stream.
    EXPECT_EQ(backup.substr(0, 4), "BZh6");
    EXPECT_EQ(backup.substr(backup.size() - 17), Trailer(1));

    // The trailer is cut off and the rest is decoded by the system bunzip2, which writes "stream"
    // beside its input ("-k" keeps the input). The decoded bytes must equal the source.
    kvtest::WriteFile(out.File("stream.bz2"), backup.substr(0, backup.size() - 17));
    ASSERT_EQ(kvtest::RunCommand({"bunzip2", "-k", out.File("stream.bz2")}), 0);
    EXPECT_EQ(kvtest::ReadFile(out.File("stream")), bytes);
}

TEST_F(CurFuncLibs, BackupOfTheOpenDatabaseGoesThroughTheDataModule)
{
    // BackupDatabase takes only the target; the source file comes from the open data module.
    auto dm = OpenDataModule();
    KvCurFuncLibs::BackupDatabase(out.File("backup"));
    const std::string database = kvtest::ReadFile(db.Database()), backup = kvtest::ReadFile(out.File("backup"));
    // The test database is below the store limit, so its backup is the file itself followed by a
    // trailer with flag 0.
    ASSERT_LE(database.size(), std::size_t(KvCurFuncLibs::kBackupStoreLimit));
    EXPECT_EQ(backup, database + Trailer(0));
}

// Every path that reaches the database file must be refused: the file itself, a symbolic link, a
// hard link and a path containing "/./". Each gives the same message and the database bytes stay
// unchanged.
TEST_F(CurFuncLibs, BackupRefusesTheDatabaseItselfAndItsLinks)
{
    const std::string bytes = kvtest::ReadFile(db.Database());
    fs::create_symlink(db.Database(), out.File("symbolic"));
    fs::create_hard_link(db.Database(), db.File("hard"));
    for (const std::string& target : {db.Database(), out.File("symbolic"), db.File("hard"),
                                      db.Path() + "/./KvUseData.DB"}) {
        try {
            KvCurFuncLibs::BackupFile(db.Database(), target);
            ADD_FAILURE() << target << " was accepted";
        } catch (const Exception& e) {
            EXPECT_STREQ(e.what(), "不能备份到正在使用的数据库文件") << target;
        }
    }
    EXPECT_EQ(kvtest::ReadFile(db.Database()), bytes);
    // The listing proves that nothing but the hard link was added to the database folder, so no
    // temporary or partial file is left behind.
    EXPECT_EQ(FolderEntries(db.Path()), (std::vector<std::string>{"KvUseData.DB", "hard", "libKvDbEngine.so"}));
}

TEST_F(CurFuncLibs, FailedBackupLeavesNoFile)
{
    // At 300000 bytes the source is below the store limit, so the backup is a plain copy that
    // crosses the 100000-byte limit partway.
    kvtest::WriteFile(out.File("db"), Pattern(300000));
    // A device that is no regular file is refused before anything is written.
    EXPECT_THROW(KvCurFuncLibs::BackupFile(out.File("db"), "/dev/full"), Exception);
    // A disk that fills up midway leaves neither the target nor its temporary file.
    {
        // The size limit lasts only for this block, so the later writes in the test are not cut
        // short.
        kvtest::FileSizeLimit limit(100000);
        EXPECT_THROW(KvCurFuncLibs::BackupFile(out.File("db"), out.File("db.bak")), Exception);
    }
    // Only the source remains: the target and any temporary file were removed after the failure.
    EXPECT_EQ(FolderEntries(out.Path()), std::vector<std::string>{"db"});
    // A file of that name stays as it was.
    kvtest::WriteFile(out.File("old.bak"), "old");
    {
        kvtest::FileSizeLimit limit(100000);
        // The same failing write is aimed at an existing file. Its old content must survive, so
        // the backup cannot be written over the target in place.
        EXPECT_THROW(KvCurFuncLibs::BackupFile(out.File("db"), out.File("old.bak")), Exception);
    }
    EXPECT_EQ(kvtest::ReadFile(out.File("old.bak")), "old");
}

TEST_F(CurFuncLibs, MissingDatabaseRaisesTheFileError)
{
    // A source that does not exist throws before the target is created.
    EXPECT_THROW(KvCurFuncLibs::BackupFile(out.File("none"), out.File("b")), Exception);
    EXPECT_FALSE(kvtest::FileExists(out.File("b")));
}

// ---- compaction

TEST_F(CurFuncLibs, CompactionShrinksTheFile)
{
    // The 200 rows of 4000 bytes, about 800000 bytes, are deleted again. Their pages stay in the
    // file until compaction, so the file must then shrink by more than 500000 bytes.
    auto dm = OpenDataModule();
    TLiteConnection& c = dm->DbConnection.Lite();
    c.ExecuteDirect("create table Filler (x)");
    for (int i = 0; i < 200; ++i) c.ExecuteDirect("insert into Filler values (?)", {std::string(4000, 'x')});
    c.ExecuteDirect("delete from Filler");
    const auto before = fs::file_size(db.Database());
    KvCurFuncLibs::CompactDatabase();
    EXPECT_LT(fs::file_size(db.Database()) + 500000, before);
}

TEST_F(CurFuncLibs, CompactionUnderAnotherConnectionsWriteLockRaises)
{
    auto dm = OpenDataModule();
    auto other = OtherConnection();
    // "begin immediate" takes the write lock on the other connection, so compaction must fail with
    // the engine error. The rollback then releases the lock before the fixture closes.
    other->ExecuteDirect("begin immediate");
    EXPECT_THROW(KvCurFuncLibs::CompactDatabase(), ESQLiteError);
    other->ExecuteDirect("rollback");
}

// ---- texts

TEST_F(CurFuncLibs, Gb2312PagesDecodeGbkBytesToo)
{
    EXPECT_EQ(KvCurFuncLibs::GB2312ToText("\xD6\xD0\xB9\xFA"), "中国");
    EXPECT_EQ(KvCurFuncLibs::GB2312ToText("\x81\x40"), "丂");  // GBK only
    // Plain ASCII passes through unchanged, and an empty input stays empty.
    EXPECT_EQ(KvCurFuncLibs::GB2312ToText("<td>a</td>"), "<td>a</td>");
    EXPECT_EQ(KvCurFuncLibs::GB2312ToText(""), "");
}

TEST_F(CurFuncLibs, Scanners)
{
    // Positions are 1-based and 0 means not found. "b" in "abcb" is found at 2 from start 1 and at
    // 4 from start 3, and start 5 lies past the end. An empty pattern, an empty text, start 0 and
    // a pattern running past the end all give 0.
    struct PosRow {
        const char *pattern, *text;
        std::size_t start, expected;
    } positions[] = {
        {"b", "abcb", 1, 2}, {"b", "abcb", 3, 4}, {"b", "abcb", 5, 0}, {"", "abc", 1, 0},
        {"a", "", 1, 0},     {"a", "abc", 0, 0},  {"bcd", "abc", 2, 0},
    };
    for (const PosRow& row : positions)
        EXPECT_EQ(KvCurFuncLibs::PosFrom(row.pattern, row.text, row.start), row.expected)
            << row.pattern << " in " << row.text << " from " << row.start;

    // The result runs from after the first start marker to the next end marker after it. A missing
    // start marker or an unclosed one gives an empty result, and an end marker before the start
    // marker is ignored, as the last row shows.
    struct BetweenRow {
        const char *text, *start, *end, *expected;
    } betweens[] = {
        {"<b>x</b> y", "<b>", "</b>", "x"},
        {"key=value; rest", "key=", "", "value; rest"},  // an empty end marker takes the rest
        {"no marker", "<b>", "</b>", ""},
        {"<b>open", "<b>", "</b>", ""},
        {"</b> then <b>x</b>", "<b>", "</b>", "x"},
    };
    for (const BetweenRow& row : betweens)
        EXPECT_EQ(KvCurFuncLibs::TextBetween(row.text, row.start, row.end), row.expected) << row.text;

    // A missing marker or a missing terminator both give an empty result, so "size=12" with no ";"
    // yields nothing.
    struct AfterRow {
        const char *text, *marker, *terminator, *expected;
    } afters[] = {
        {"\"Arial Black\"", "\"", "\"", "Arial Black"},  // a quoted font name loses its quotes
        {"size=12;color=red", "size=", ";", "12"},
        {"size=12", "size=", ";", ""},
        {"size=12;", "width=", ";", ""},
    };
    for (const AfterRow& row : afters)
        EXPECT_EQ(KvCurFuncLibs::TextAfter(row.text, row.marker, row.terminator), row.expected) << row.text;
}

TEST_F(CurFuncLibs, EmailAddressAnywhereInTheText)
{
    // An address is also found inside other text, as in the angle-bracket form. A domain without a
    // dot, an empty local part and an empty text are refused.
    struct Row {
        const char* text;
        bool expected;
    } rows[] = {
        {"张三 <zs@example.com>", true}, {"zs@example.com", true}, {"a.b-c+d@mail.example.co.uk", true},
        {"a@b", false},                   {"", false},              {"@example.com", false},
        {"zs@example", false},
    };
    for (const Row& row : rows) EXPECT_EQ(KvCurFuncLibs::IsEmailAddress(row.text), row.expected) << row.text;
}

TEST_F(CurFuncLibs, InitialsComeFromTheInputCodeLibrary)
{
    // Each Chinese character yields one letter of its input code, while ASCII letters are kept as
    // they are, as "ABC" shows. The 400-character name would give 400 letters, but the result is
    // cut to 255.
    EXPECT_EQ(KvCurFuncLibs::GetPyInitials("中国"), "zg");
    EXPECT_EQ(KvCurFuncLibs::GetWbInitials("中国"), "kl");
    EXPECT_EQ(KvCurFuncLibs::GetPyInitials("ABC贸易"), "ABCmy");
    EXPECT_EQ(KvCurFuncLibs::GetPyInitials(""), "");
    // A name of any length from a web page fits: the result is cut at 255 bytes.
    std::string longName;
    for (int i = 0; i < 400; ++i) longName += "国";
    EXPECT_EQ(KvCurFuncLibs::GetPyInitials(longName), std::string(255, 'g'));
}

// ---- mail accounts

TEST_F(CurFuncLibs, AccountCheckOffersTheDialogOnlyWithoutAnAccount)
{
    auto dm = OpenDataModule();
    int dialogs = 0, edits = 0;
    bool answer = false;
    // The hook stands in for the window. It fills in an address and returns answer, so the first
    // check (answer false) stores nothing and returns false, and the second stores an account.
    // After that the check finds the account and does not call the hook again.
    TKvProgConfig::RunAccountDialog = [&](TMailAccountForm& form) {
        ++dialogs;
        form.EmailAddress = "zs@example.com";
        return answer;
    };
    TKvProgConfig::RunEditAccountDialog = [&](TKvMailConfig&) { ++edits; };

    EXPECT_FALSE(KvCurFuncLibs::CheckMailAccount());  // the dialog is cancelled
    EXPECT_EQ(dialogs, 1);
    answer = true;
    EXPECT_TRUE(KvCurFuncLibs::CheckMailAccount());
    EXPECT_EQ(dialogs, 2);
    EXPECT_TRUE(KvCurFuncLibs::CheckMailAccount());  // an account exists: no dialog
    EXPECT_EQ(dialogs, 2);
    KvCurFuncLibs::ConfigMailAccount();  // edits account 0
    EXPECT_EQ(edits, 1);
    // One account in total shows that the cancelled dialog stored nothing, although it had filled
    // in an address.
    EXPECT_EQ(dm->ProgConfig()->GetMailConfigCount(), 1);
}

// ---- lock password

TEST_F(CurFuncLibs, LockPasswordIsStoredByteExact)
{
    auto dm = OpenDataModule();
    // Quotes and SQL comment characters, an empty string and non-ASCII text must all round-trip
    // exactly, so the value has to be bound as data. Reading through another connection checks the
    // file, not the module's memory. Exactly one row after every store shows the existing row is
    // replaced, not added to.
    for (const char* password : {"a'b\";--", "", "Abc 中文"}) {
        KvCurFuncLibs::StoreLockPassword(password);
        EXPECT_EQ(dm->LockPassword, password);
        auto other = OtherConnection();
        TLiteStatement s(*other, "select PassWord from Quillmate");
        ASSERT_TRUE(s.Step());
        EXPECT_EQ(std::get<std::string>(s.Column(0)), password);
        EXPECT_FALSE(s.Step());
    }
}

TEST_F(CurFuncLibs, PasswordChangeOnAnEmptyTableInsertsTheRow)
{
    auto dm = OpenDataModule();
    // With the table emptied, storing must insert a row, since an update would change nothing;
    // exactly one row must result.
    dm->DbConnection.ExecuteDirect("delete from Quillmate");
    KvCurFuncLibs::StoreLockPassword("new");
    auto other = OtherConnection();
    TLiteStatement s(*other, "select PassWord from Quillmate");
    ASSERT_TRUE(s.Step());
    EXPECT_EQ(std::get<std::string>(s.Column(0)), "new");
    EXPECT_FALSE(s.Step());
}

TEST_F(CurFuncLibs, FailedPasswordWriteKeepsThePasswordInMemory)
{
    auto dm = OpenDataModule();
    const auto before = dm->LockPassword;
    // query_only makes every write on this connection fail. The in-memory password must then keep
    // its old value, so memory and file still agree.
    dm->DbConnection.ExecuteDirect("PRAGMA query_only = 1");  // the database is read-only to this connection
    EXPECT_THROW(KvCurFuncLibs::StoreLockPassword("other"), ESQLiteError);
    EXPECT_EQ(dm->LockPassword, before);
}

// ---- help topics

TEST_F(CurFuncLibs, HelpTopicsOfThePageCaptions)
{
    // Each page caption maps to its own help file, and the empty caption has a topic of its own. A
    // caption that is not in the table is returned unchanged, as "foo" shows.
    struct Row {
        const char* caption;
        std::string topic;
    } rows[] = {
        {"", "oueiuoeueoe.htm"},        {"人脉管理", "eeaoe.htm"},     {"邮件管理", "oeueai.htm"},
        {"飞信", "edaida.htm"},          {"商机搜索", "eiuenn.htm"},    {"商机资料", "eiueai.htm"},
        {"业务跟随", "oinueae.htm"},     {"客户反馈", "\x69\xA7\x61\x2E\x68\x74\x6D"},
        {"跟单查询", "oinuy2en.htm"},    {"工作日志", "eooe.htm"},      {"账务管理", "oinoein.htm"},
        {"反馈查询", "a2en.htm"},        {"foo", "foo"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(KvCurFuncLibs::HelpTopic(QString::fromUtf8(row.caption)), row.topic) << row.caption;
}
