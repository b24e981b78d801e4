/*
 * Tests the ready-made database file and the data module's start-up: the schema and seed rows,
 * keys assigned by the database, one query from KvQueries, and how TKvDModule opens the database
 * in a program folder, reads the lock password, creates the mail folder and writes Config.Data
 * when it is destroyed. Start-up failures are provoked in a forked child, so a hang or a crash
 * shows up as a wait status instead of ending the test run. Each failure must reach the error
 * handler as exactly one Chinese message. The last fixture checks how KvProgramFolder picks the
 * data folder, both for a writable and a read-only program folder, and how the user folder comes
 * from XDG_DATA_HOME, HOME or the password database.
 */
#include "KvDataModule.h"
#include "KvQueries.h"
#include "KvTestConnection.h"
#include "KvTestSupport.h"
#include "LiteConnection.h"
#include "UniConnection.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <gtest/gtest.h>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <pwd.h>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using kvtest::QueryRows;
using kvtest::SqlText;
using kvtest::TempDir;

namespace {

// Lower-cases ASCII only. Column names are compared this way, so a column passes whatever case its
// declaration uses.
std::string Lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

std::string Engine() { return kvtest::ProgramDir() + "/libKvDbEngine.so"; }
std::string ShippedDb() { return kvtest::ProgramDir() + "/KvUseData.DB"; }

// A program folder of its own: the engine and a copy of the ready-made database.
class ProgramFolder : public ::testing::Test {
protected:
    // The key variables are cleared so the built-in keys apply unless a case sets one. The engine
    // and database are copied so each test may damage or remove them. The program folder and the
    // data folder are the same.
    void SetUp() override
    {
        unsetenv("QUILLMATE_DB_KEY");
        unsetenv("QUILLMATE_CONFIG_KEY");
        fs::copy_file(Engine(), dir.File("libKvDbEngine.so"));
        fs::copy_file(ShippedDb(), dir.File("KvUseData.DB"));
        folders.Program = folders.Data = dir.Path() + "/";
    }

    // Opens the folder's database directly, by default with the built-in key. The planted cases
    // use this to alter the file the way any program that knows the key could.
    void Open(TLiteConnection& c, const std::string& key = "KemPra3817")
    {
        c.ClientLibrary = dir.File("libKvDbEngine.so");
        c.Database = dir.File("KvUseData.DB");
        c.Password = key;
        c.Connect();
    }

    TempDir dir;
    TKvFolders folders;
    std::vector<std::string> errors;
    // Collects each message the data module reports, so tests can demand none or exactly one.
    TKvDModule::ErrorHandler recordErrors = [this](const std::string& m) { errors.push_back(m); };
};

}  // namespace

// Each listed table must exist, since table_info gives no rows for a missing table, and must hold
// the listed columns. KVT1_Tip is only checked for existence. The count of twelve user tables
// matches the map, so there are no extra tables.
TEST_F(ProgramFolder, ShippedDatabaseHasEveryTableAndColumnThePagesUse)
{
    const std::map<std::string, std::vector<std::string>> expected = {
        {"Quillmate", {"PassWord"}},
        {"KVT1_Tip", {}},
        {"KVT0_Contact", {"ContactName", "Pym", "Wbm", "Sex", "RelationLevel", "Jobposition", "Name", "Website",
                          "Address", "ContactAddress", "FetionContact", "MSNContact", "QQContact", "OfficePhone",
                          "MobilePhone", "FamilyPhone", "Email", "Remark", "Birth"}},
        {"KvT1_SjSC", {"CompName", "PYM", "SjSource", "Address", "Yb", "PhoneNum", "Remark", "QH", "Status"}},
        {"KvT0_ChinaS", {"ID", "Name"}},
        {"KVT0_ChinaSMx", {"SID", "Name", "QH"}},
        {"KvT1_GDInfo", {"DJID", "CompName", "AddRess", "Yb", "PhoneNum", "Remark", "Contact"}},
        {"KvT1_GDInfoMx", {"DJID", "DJRq", "GDHour", "InfoDes", "GDResult"}},
        {"KvT1_FeedBack", {"ID", "CompName", "AddRess", "Yb", "PhoneNum", "Remark", "Contact"}},
        {"KvT1_FeedBackMx", {"ID", "FeedBackDate", "BackHour", "FeedBackPeople", "FeedBackDes", "FeedBackSolve"}},
        {"KVT1_ZW", {"ID", "Source", "ZwDate", "Descript", "Je", "GiveToComp"}},
        {"KvT1_WorkLog", {"RecordDate", "Weather", "subject", "Context"}},
    };
    TLiteConnection c;
    Open(c);
    // The count excludes the engine's own sqlite_ tables.
    EXPECT_EQ(QueryRows(c, "select count(*) from sqlite_master where type='table' and name not like 'sqlite_%'")[0][0],
              "12");
    for (const auto& [table, columns] : expected) {
        std::set<std::string> have;
        for (const auto& row : QueryRows(c, "PRAGMA table_info(" + table + ")")) have.insert(Lower(row[1]));
        EXPECT_FALSE(have.empty()) << table;
        for (const std::string& column : columns) EXPECT_TRUE(have.count(Lower(column))) << table << "." << column;
    }
}

TEST_F(ProgramFolder, ShippedDatabaseSeedRows)
{
    TLiteConnection c;
    Open(c);
    auto password = QueryRows(c, "select PassWord from Quillmate");
    ASSERT_EQ(password.size(), 1u);
    EXPECT_EQ(password[0][0], "4629");
    EXPECT_GE(std::stoi(QueryRows(c, "select count(*) from KVT1_Tip")[0][0]), 10);
    // Every province must have a city and every city a province. Each city code must be six
    // characters beginning with its province ID; for example, ID 44 and code 440300.
    EXPECT_EQ(QueryRows(c, "select count(*) from KvT0_ChinaS")[0][0], "34");
    EXPECT_EQ(QueryRows(c, "select Name from KvT0_ChinaS where ID=44")[0][0], "广东省");
    EXPECT_EQ(QueryRows(c, "select count(*) from KVT0_ChinaSMx m where not exists "
                      "(select 1 from KvT0_ChinaS s where s.ID = m.SID)")[0][0],
              "0")
        << "every city belongs to a province";
    EXPECT_EQ(QueryRows(c, "select count(*) from KvT0_ChinaS s where not exists "
                      "(select 1 from KVT0_ChinaSMx m where s.ID = m.SID)")[0][0],
              "0")
        << "every province has a city";
    EXPECT_EQ(QueryRows(c, "select QH from KVT0_ChinaSMx where Name='深圳市'")[0][0], "440300");
    EXPECT_EQ(QueryRows(c, "select count(*) from KVT0_ChinaSMx where length(QH) <> 6 or substr(QH,1,2) <> SID")[0][0],
              "0")
        << "city codes are six digits beginning with their province's code";
    // All user-data tables start empty.
    for (const char* table : {"KVT0_Contact", "KvT1_SjSC", "KvT1_GDInfo", "KvT1_FeedBack", "KVT1_ZW", "KvT1_WorkLog"})
        EXPECT_EQ(QueryRows(c, std::string("select count(*) from ") + table)[0][0], "0") << table;
}

// The two inserts get consecutive rowids, and the second one's DJID equals its rowid, so DJID is
// assigned by the database. The ledger row shows that Je keeps a real value and that GiveToComp
// defaults to 0.
TEST_F(ProgramFolder, KeysAreAssignedByTheDatabase)
{
    TLiteConnection c;
    Open(c);
    c.ExecuteDirect("insert into KvT1_GDInfo (CompName) values (?)", {std::string("甲公司")});
    std::int64_t first = c.LastInsertRowId();
    c.ExecuteDirect("insert into KvT1_GDInfo (CompName) values (?)", {std::string("乙公司")});
    EXPECT_EQ(c.LastInsertRowId(), first + 1);
    EXPECT_EQ(QueryRows(c, "select DJID from KvT1_GDInfo where CompName='乙公司'")[0][0], std::to_string(first + 1));
    c.ExecuteDirect("insert into KVT1_ZW (Source, Je) values (?, ?)", {std::string("销售"), 12.5});
    TLiteStatement s(c, "select Je, GiveToComp from KVT1_ZW");
    ASSERT_TRUE(s.Step());
    EXPECT_EQ(std::get<double>(s.Column(0)), 12.5);
    EXPECT_EQ(std::get<std::int64_t>(s.Column(1)), 0) << "not handed in until said so";
}

TEST_F(ProgramFolder, ContactsQueryNamesEverySex)
{
    TLiteConnection c;
    Open(c);
    // Sex values 0, 1 and 2 each get their text in the query's last column; ordering by Sex gives
    // them in that order.
    for (int sex : {0, 1, 2})
        c.ExecuteDirect("insert into KVT0_Contact (ContactName, Sex) values (?, ?)",
                        {std::string("c") + std::to_string(sex), std::int64_t(sex)});
    TLiteStatement s(c, std::string(KvQueries::ContactsWithSex) + " order by Sex");
    std::vector<std::string> texts;
    while (s.Step()) texts.push_back(SqlText(s.Column(s.ColumnCount() - 1)));
    EXPECT_EQ(texts, (std::vector<std::string>{"男", "女", "未知"}));
}

// While the module lives, it is the global KvDModule, its connection is open, the password is read
// and the Mails folder exists. With no Config.Data yet, it uses defaults. The settings file
// appears only when the module is destroyed, the global is then cleared, and rereading the file
// gives the same mail path.
TEST_F(ProgramFolder, DataModuleStartsAndEndsWritingTheSettings)
{
    {
        TKvDModule dm(folders, recordErrors);
        EXPECT_EQ(KvDModule, &dm);
        EXPECT_TRUE(errors.empty()) << errors[0];
        ASSERT_TRUE(dm.LockPassword.has_value());
        EXPECT_EQ(*dm.LockPassword, "4629");
        EXPECT_TRUE(dm.DbConnection.Connected());
        EXPECT_TRUE(fs::is_directory(dir.File("Mails")));
        EXPECT_EQ(dm.ProgConfig()->MailPath(), dir.File("Mails/"));
        EXPECT_TRUE(dm.ProgConfig()->GetShowDayTip()) << "a missing Config.Data gives defaults";
        EXPECT_FALSE(fs::exists(dir.File("Config.Data"))) << "written at the end, not at the start";
    }
    EXPECT_EQ(KvDModule, nullptr);
    EXPECT_TRUE(fs::exists(dir.File("Config.Data")));
    TKvProgConfig reread(dir.File("Config.Data"));
    EXPECT_EQ(reread.MailPath(), dir.File("Mails/"));
}

// An empty column value gives an engaged optional holding "", which differs from an unread
// password, where the optional stays empty.
TEST_F(ProgramFolder, EmptyPasswordColumnIsAnEmptyPassword)
{
    {
        TLiteConnection c;
        Open(c);
        c.ExecuteDirect("update Quillmate set PassWord=?", {std::string()});
    }
    TKvDModule dm(folders, recordErrors);
    ASSERT_TRUE(dm.LockPassword.has_value());
    EXPECT_EQ(*dm.LockPassword, "");
}

// What the start-up of a fresh data module reports, run in a child process that an alarm ends should a planted
// file hold it for good.
struct StartUpOutcome {
    int status = 0;  // the child's wait status
    std::vector<std::string> errors;
    bool passwordRead = false;
};

// Builds the module in a forked child. An alarm ends the child after the wait limit, so a hanging
// start-up cannot block the test. Messages are written to a report file, each ending in a NUL,
// because the child's memory is lost when it exits. Exit code 0 means the password was read and 3
// that it was not. The report is only read when the child exited normally, so a killed child gives
// no errors and passwordRead false.
StartUpOutcome StartUp(const TKvFolders& folders, const std::string& reportFile)
{
    StartUpOutcome outcome;
    outcome.status = kvtest::RunInChild([&] {
        alarm(static_cast<unsigned>(kvtest::WaitLimitMs() / 1000));
        std::string report;
        bool read = false;
        {
            TKvDModule dm(folders, [&report](const std::string& m) { report += m + '\0'; });
            read = dm.LockPassword.has_value();
        }
        kvtest::WriteFile(reportFile, report);
        return read ? 0 : 3;
    });
    if (WIFEXITED(outcome.status)) {
        outcome.passwordRead = WEXITSTATUS(outcome.status) == 0;
        const std::string report = kvtest::ReadFile(reportFile);
        // Splits the report at each NUL. Every message ends in one, so nothing is left after the
        // last NUL; for example, "a\0b\0" gives "a" and "b".
        for (std::size_t at = 0, end; (end = report.find('\0', at)) != std::string::npos; at = end + 1)
            outcome.errors.push_back(report.substr(at, end - at));
    }
    return outcome;
}

TEST_F(ProgramFolder, StartUpErrorsAreShownInChineseNamingTheFileAndLeaveThePasswordUnread)
{
    // Every damaged-file message has this text naming the file, followed by the engine's own
    // message, which each case appends.
    const std::string damaged = "数据库文件“" + dir.File("KvUseData.DB") +
                                "”已损坏，或不是本程序的数据库，无法读取。请退出程序，用备份的数据库文件替换它后重新启动。"
                                "\n详细信息：";
    // The holder lives outside the case lambdas, so its exclusive lock lasts while the child
    // starts up; it is reset after each case.
    std::unique_ptr<TLiteConnection> holder;  // a connection of another process's kind that holds the file
    struct Case {
        const char* name;
        std::function<void()> prepare;
        std::string message;
    } cases[] = {
        {"missing engine", [&] { fs::remove(dir.File("libKvDbEngine.so")); },
         "无法加载数据库引擎，程序文件缺失或已损坏，请重新安装本程序（Cannot load client DLL: " +
             dir.File("libKvDbEngine.so") + "）"},
        {"wrong key", [&] { setenv("QUILLMATE_DB_KEY", "WrongKey99", 1); }, damaged + "file is not a database"},
        {"no database at all", [&] { kvtest::WriteFile(dir.File("KvUseData.DB"), std::string(8192, '\x5A')); },
         damaged + "file is not a database"},
        {"missing table",
         [&] {
             TLiteConnection c;
             Open(c);
             c.ExecuteDirect("drop table Quillmate");
         },
         damaged + "no such table: Quillmate"},
        {"an endless view planted with the built-in key",
         [&] {
             TLiteConnection c;
             Open(c);
             c.ExecuteDirect("drop table Quillmate");
             // The view's recursion never ends, and its filter lets no row through, so reading it
             // can only stop by interruption.
             c.ExecuteDirect("create view Quillmate as with recursive r(n) as (select 1 union all select n + 1 "
                             "from r) select n as PassWord from r where n < 0");
         },
         damaged + "interrupted"},
        {"a password of two megabytes",
         [&] {
             TLiteConnection c;
             Open(c);
             // 2 << 20 makes the password 2097152 bytes.
             c.ExecuteDirect("update Quillmate set PassWord = ?", {std::string(2 << 20, '7')});
         },
         damaged + "string or blob too big"},
        {"a file another program holds",
         [&] {
             holder = std::make_unique<TLiteConnection>();
             Open(*holder);
             holder->ExecuteDirect("begin exclusive");
         },
         "数据库文件“" + dir.File("KvUseData.DB") +
             "”正被其他程序使用。请关闭其他正在运行的本程序后重新启动。\n详细信息：database is locked"},
    };
    // TearDown and SetUp are run by hand, so every case starts from a rebuilt folder holding a
    // fresh engine and database, with the key variables cleared.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        fs::remove_all(dir.Path());
        fs::create_directories(dir.Path());
        SetUp();
        c.prepare();
        const StartUpOutcome outcome = StartUp(folders, dir.File("report"));
        holder.reset();
        // A child that did not exit normally was ended by the alarm or by a signal.
        ASSERT_TRUE(WIFEXITED(outcome.status)) << "the start-up was held or died";
        ASSERT_EQ(outcome.errors.size(), 1u);
        EXPECT_EQ(outcome.errors[0], c.message);
        EXPECT_FALSE(outcome.passwordRead);
        // Config.Data is written on destruction even when the start-up failed.
        EXPECT_TRUE(fs::exists(dir.File("Config.Data"))) << "settings are still written at the end";
        unsetenv("QUILLMATE_DB_KEY");
    }
}

TEST_F(ProgramFolder, TheBoundsOfTheStartUpAreLiftedOnceThePasswordIsRead)
{
    // Once the password has been read, a million-row recursion and a 3000000-byte blob must run.
    // Both exceed what made the planted view and the 2097152-byte password fail, so those bounds
    // applied only while the password was read.
    TKvDModule dm(folders, recordErrors);
    ASSERT_TRUE(errors.empty()) << errors[0];
    EXPECT_EQ(dm.LockPassword, "4629");
    TLiteConnection& c = dm.DbConnection.Lite();
    EXPECT_EQ(QueryRows(c, "with recursive r(n) as (select 1 union all select n + 1 from r where n < 1000000) "
                           "select count(*), length(zeroblob(3000000)) from r")[0],
              (std::vector<std::string>{"1000000", "3000000"}));
}

TEST_F(ProgramFolder, TheFilesAndFoldersOfTheStartUpAreTheUsersAloneWhateverTheUmask)
{
    // With umask 022 new files would normally be readable by group and others. The Mails folder
    // and Config.Data must still come out private, and PathsNotPrivate must list none of them.
    kvtest::UmaskScope umask(022);
    { TKvDModule dm(folders, recordErrors); }
    ASSERT_TRUE(errors.empty()) << errors[0];
    EXPECT_EQ(kvtest::PathsNotPrivate(dir.File("Mails")), std::vector<std::string>{});
    EXPECT_EQ(kvtest::PathsNotPrivate(dir.File("Config.Data")), std::vector<std::string>{});
}

TEST_F(ProgramFolder, MissingDatabaseIsReportedAndNotCreated)
{
    fs::remove(dir.File("KvUseData.DB"));
    // The check is repeated on a second start, which proves the first start did not leave an empty
    // database file for the second to open.
    for (int start = 0; start < 2; ++start) {
        errors.clear();
        TKvDModule dm(folders, recordErrors);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0], "数据库文件不存在：" + dir.File("KvUseData.DB")) << "start " << start;
        EXPECT_FALSE(dm.LockPassword.has_value());
        EXPECT_FALSE(fs::exists(dir.File("KvUseData.DB")));
    }
}

// A database file planted with the public default key whose statistics make the query planner divide by zero
// (CVE-2019-16168): the start-up reads the lock password through it and must not die of it.
TEST_F(ProgramFolder, PlantedStatisticsDoNotCrashTheStartUp)
{
    {
        TLiteConnection c;
        Open(c);
        c.ExecuteDirect("drop table Quillmate");
        c.ExecuteDirect("create table Quillmate (PassWord varchar(20) primary key) without rowid");
        c.ExecuteDirect("insert into Quillmate values ('4629')");
        c.ExecuteDirect("analyze");
        c.ExecuteDirect("insert into sqlite_stat1 values ('Quillmate', null, '1 sz=1')");
    }
    // Runs in a child, so a crash becomes a signal in the wait status. Exit 2 means the start-up
    // survived but did not read the seeded password.
    int status = kvtest::RunInChild([&] {
        TKvDModule dm(folders, [](const std::string&) {});
        return dm.LockPassword == "4629" ? 0 : 2;
    });
    ASSERT_TRUE(WIFEXITED(status)) << "the start-up died of signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the password was not read";
}

TEST_F(ProgramFolder, ExistingMailsFolderIsKept)
{
    // Existing content of the Mails folder must be left as it was.
    fs::create_directories(dir.File("Mails/a@b.cn"));
    kvtest::WriteFile(dir.File("Mails/a@b.cn/MailRs.Cfg"), "x");
    TKvDModule dm(folders, recordErrors);
    EXPECT_EQ(kvtest::ReadFile(dir.File("Mails/a@b.cn/MailRs.Cfg")), "x");
}

TEST_F(ProgramFolder, DamagedSettingsAreReportedAndStartUpGoesOn)
{
    // Unreadable settings produce one message naming a Config.Data.damaged path, and the database
    // still opens.
    kvtest::WriteFile(dir.File("Config.Data"), "garbage that is no settings file");
    TKvDModule dm(folders, recordErrors);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("Config.Data.damaged"), std::string::npos) << errors[0];
    EXPECT_TRUE(dm.LockPassword.has_value()) << "the database still opens";
}

// A read-only program folder with its ready-made files, and the user's data folder under a home of the test's own.
class ProgramFolderResolve : public ::testing::Test {
protected:
    // The placeholder contents "db" and "accounts" let copies be recognised. XDG_DATA_HOME points
    // at the test's own folder, so the expected data folder is its Quillmate subfolder.
    void SetUp() override
    {
        kvtest::WriteFile(program.File("KvUseData.DB"), "db");
        kvtest::WriteFile(program.File("Config.Data"), "accounts");
        setenv("XDG_DATA_HOME", xdg.Path().c_str(), 1);
    }
    // HOME is restored from the value saved when the fixture was built, because the last test
    // changes it.
    void TearDown() override
    {
        unsetenv("XDG_DATA_HOME");
        if (savedHome) setenv("HOME", savedHome->c_str(), 1);
    }
    // Returns the permission bits only, or 0 when stat fails, so a missing path never matches 0700
    // or 0600.
    mode_t Mode(const std::string& p) const
    {
        struct stat st {};
        return stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
    }
    static void SetOrUnset(const char* name, const char* value)
    {
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }

    TempDir program, xdg;
    std::string data = xdg.Path() + "/Quillmate/";
    std::optional<std::string> savedHome = std::getenv("HOME") ? std::optional<std::string>(std::getenv("HOME"))
                                                               : std::nullopt;
};

TEST_F(ProgramFolderResolve, WritableProgramFolderHoldsTheData)
{
    // With default arguments, both folders are the program folder with a trailing slash, and no
    // user data folder is made.
    TKvFolders f = KvProgramFolder::Resolve(program.Path());
    EXPECT_EQ(f.Program, program.Path() + "/");
    EXPECT_EQ(f.Data, program.Path() + "/");
    EXPECT_FALSE(fs::exists(data));
}

TEST_F(ProgramFolderResolve, ReadOnlyProgramFolderSeedsTheUserDataFolderOnce)
{
    // With false as the second argument, the data folder is the user's Quillmate folder. It is
    // created with mode 0700 and seeded with copies of both files at mode 0600.
    TKvFolders f = KvProgramFolder::Resolve(program.Path(), false);
    EXPECT_EQ(f.Program, program.Path() + "/");
    EXPECT_EQ(f.Data, data);
    EXPECT_EQ(Mode(data), 0700u) << "the data folder is the user's alone";
    EXPECT_EQ(kvtest::ReadFile(data + "KvUseData.DB"), "db") << "seeded with the ready-made database";
    EXPECT_EQ(kvtest::ReadFile(data + "Config.Data"), "accounts") << "and with the program folder's accounts";
    EXPECT_EQ(Mode(data + "KvUseData.DB"), 0600u);
    EXPECT_EQ(Mode(data + "Config.Data"), 0600u);

    kvtest::WriteFile(data + "KvUseData.DB", "the user's data");
    kvtest::WriteFile(data + "Config.Data", "the user's accounts");
    // A second call must not copy over files that already exist.
    KvProgramFolder::Resolve(program.Path(), false);
    EXPECT_EQ(kvtest::ReadFile(data + "KvUseData.DB"), "the user's data") << "seeded only once";
    EXPECT_EQ(kvtest::ReadFile(data + "Config.Data"), "the user's accounts");
}

TEST_F(ProgramFolderResolve, MissingOrEmptyDatabaseIsSeededAgain)
{
    KvProgramFolder::Resolve(program.Path(), false);
    struct Case {
        const char* name;
        std::function<void()> damage;
    } cases[] = {
        {"missing", [&] { fs::remove(data + "KvUseData.DB"); }},
        {"left empty by an open that created it", [&] { kvtest::WriteFile(data + "KvUseData.DB", ""); }},
    };
    // A missing database and an empty one are both treated as absent and copied again from the
    // program folder.
    for (const Case& c : cases) {
        c.damage();
        KvProgramFolder::Resolve(program.Path(), false);
        EXPECT_EQ(kvtest::ReadFile(data + "KvUseData.DB"), "db") << c.name;
    }
}

TEST_F(ProgramFolderResolve, UserDataFolderComesFromXdgHomeOrThePasswordDatabase)
{
    const passwd* user = getpwuid(getuid());
    ASSERT_NE(user, nullptr);
    std::string home = user->pw_dir;
    // A trailing slash is added so the password database's home joins with
    // ".local/share/Quillmate/".
    if (!home.ends_with('/')) home += '/';
    struct Case {
        const char* name;
        const char* xdgDataHome;
        const char* home;
        std::string expected;
    } cases[] = {
        {"XDG_DATA_HOME", "/srv/xdg/", "/home/li", "/srv/xdg/Quillmate/"},
        {"a relative XDG_DATA_HOME is ignored", "rel/xdg", "/home/li", "/home/li/.local/share/Quillmate/"},
        {"HOME", nullptr, "/home/li", "/home/li/.local/share/Quillmate/"},
        {"neither: the password database", nullptr, nullptr, home + ".local/share/Quillmate/"},
        {"an empty HOME: the password database", nullptr, "", home + ".local/share/Quillmate/"},
    };
    // XDG_DATA_HOME is used only when it is absolute; otherwise HOME with ".local/share" is used.
    // When HOME is unset or empty, the home from the password database is used instead.
    for (const Case& c : cases) {
        SetOrUnset("XDG_DATA_HOME", c.xdgDataHome);
        SetOrUnset("HOME", c.home);
        EXPECT_EQ(KvProgramFolder::UserDataFolder(), c.expected) << c.name;
    }
}
