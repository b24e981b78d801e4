/*
 * Checks TLiteConnection against a fresh copy of the ready-made encrypted database in a folder of
 * each test's own. The checks cover how a wrong key and a missing file are reported, how the
 * engine library is loaded and counted, statements run directly with bound parameters, rekeying,
 * the engine's version, and opening a file written by an older cipher release. Engine errors reach
 * the tests as ESQLiteError: a Chinese message with the engine's text in full-width brackets, a
 * Detail holding that text alone, and a Kind naming what went wrong with the file. Each test
 * connects through the fixture's Open, which hands the folder and a key to kvtest::ConnectDirect.
 */
#include "Exception.h"
#include "KvTestConnection.h"
#include "KvTestSupport.h"
#include "LiteConnection.h"

#include <cstdio>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using kvtest::QueryRows;

// The engine library and a copy of the ready-made database in a folder of the test's own.
class LiteConnection : public ::testing::Test {
protected:
    // Connects c to the folder's copy of the database; the key defaults to the one the copy was
    // written with, so only tests of keys pass another.
    void Open(TLiteConnection& c, const std::string& key = kvtest::DatabaseKey())
    {
        kvtest::ConnectDirect(c, folder, key);
    }

    // A new folder per test, so rekeying, changed modes or damaged bytes never reach another test;
    // the engine library is loaded from here too, as LoadedLibraryName shows.
    kvtest::DatabaseFolder folder;
};

}  // namespace

// Connect itself accepts the wrong key; the first Step on a statement is what fails, so the try
// block covers both.
TEST_F(LiteConnection, WrongKeyIsRefused)
{
    TLiteConnection c;
    try {
        Open(c, "WrongKey99");
        // The engine takes any key; the first read tells.
        TLiteStatement s(c, "select PassWord from Quillmate");
        s.Step();
        // Reached only if the wrong key read the table.
        FAIL() << "a wrong key must not read the database";
    } catch (const ESQLiteError& e) {
        // The message is the Chinese text for a damaged or foreign file, followed by the engine's
        // own text in full-width brackets, the same text Detail returns.
        EXPECT_EQ(e.Message(), "数据库文件已损坏，或不是本程序的数据库，操作未完成，请退出程序，用备份的数据库文件替换它后重新启动"
                               "（file is not a database）");
        EXPECT_EQ(e.Detail(), "file is not a database");
    }
}

// Only one engine library path may be in use across live connections: UsersCount counts
// connections sharing it. A second path is refused without adding a user, and the count drops
// again when the last user is destroyed.
TEST_F(LiteConnection, EngineLibraryIsLoadedByFileNameAndCounted)
{
    // Taken first, so connections made elsewhere do not upset the counts below.
    int before = TLiteConnection::UsersCount();
    {
        TLiteConnection c;
        Open(c);
        EXPECT_EQ(TLiteConnection::UsersCount(), before + 1);
        EXPECT_EQ(TLiteConnection::LoadedLibraryName(), folder.File("libKvDbEngine.so"));

        TLiteConnection other;
        // The same file name in another folder is refused, so the full path is compared, not the
        // file name alone.
        other.ClientLibrary = kvtest::ProgramDir() + "/libKvDbEngine.so";
        other.Database = folder.File("KvUseData.DB");
        try {
            other.Connect();
            FAIL();
        } catch (const Exception& e) {
            EXPECT_STREQ(e.what(), "Connection ClientLibrary differs from already active connections");
        }
        // The refused connection added no user.
        EXPECT_EQ(TLiteConnection::UsersCount(), before + 1);
    }
    EXPECT_EQ(TLiteConnection::UsersCount(), before);

    // A library path that does not exist fails with the Chinese install message and the path in
    // brackets.
    TLiteConnection missing;
    missing.ClientLibrary = folder.File("nothere/libKvDbEngine.so");
    missing.Database = folder.File("KvUseData.DB");
    try {
        missing.Connect();
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(std::string(e.what()), "无法加载数据库引擎，程序文件缺失或已损坏，请重新安装本程序（Cannot load client DLL: " +
                                             folder.File("nothere/libKvDbEngine.so") + "）");
    }
    EXPECT_EQ(TLiteConnection::UsersCount(), before) << "a failed load leaves no user behind";
}

// Before Connect, CheckSQL returns false with the no-database message and ExecuteDirect throws;
// once connected, ExecuteDirect returns true for a statement that runs to its end.
TEST_F(LiteConnection, ExecuteDirectAndCheckSQL)
{
    TLiteConnection c;
    std::string error;
    EXPECT_FALSE(c.CheckSQL("select 1", error));
    EXPECT_EQ(error, "未指定任何数据库");
    EXPECT_THROW(c.ExecuteDirect("select 1"), Exception);

    Open(c);
    EXPECT_TRUE(c.ExecuteDirect("update Quillmate set PassWord='x'"));
    EXPECT_EQ(QueryRows(c, "select PassWord from Quillmate")[0][0], "x");

    // Values with quotes and Chinese go in as bound parameters, unchanged.
    const std::string tricky = "O'Brien\"; drop table Quillmate; --李";
    // Each ? is bound from the vector in order, so quotes, semicolons and the comment marker stay
    // data and the value reads back byte for byte.
    EXPECT_TRUE(c.ExecuteDirect("update Quillmate set PassWord=?", {tricky}));
    EXPECT_EQ(QueryRows(c, "select PassWord from Quillmate")[0][0], tricky);
    // The like pattern ending in the Chinese character finds the row, so the last multi-byte
    // character survived.
    EXPECT_EQ(QueryRows(c, "select hex(PassWord) from Quillmate where PassWord like '%李'").size(), 1u);
    // A ? with no value in the list throws rather than binding NULL.
    EXPECT_THROW(c.ExecuteDirect("update Quillmate set PassWord=?", {}), Exception) << "a parameter left unbound";

    try {
        c.ExecuteDirect("update NoSuchTable set a=1");
        FAIL();
    } catch (const ESQLiteError& e) {
        // The engine's text goes in full-width brackets after a general Chinese failure message.
        EXPECT_EQ(e.Message(), "数据库操作失败（no such table: NoSuchTable）");
    }
    // ExecuteDirect wants a statement that finishes without rows, so one that answers a row
    // throws.
    EXPECT_THROW(c.ExecuteDirect("select 1"), ESQLiteError) << "a statement that answers a row is not done";
    EXPECT_TRUE(c.CheckSQL("select * from KVT0_Contact", error));
    // CheckSQL compiles without running; on failure, error holds the engine's text, here a syntax
    // error at the misspelt keyword.
    EXPECT_FALSE(c.CheckSQL("select * form KVT0_Contact", error));
    EXPECT_NE(error.find("syntax error"), std::string::npos) << error;

    // Only the first statement of a text runs.
    c.ExecuteDirect("update Quillmate set PassWord='a'; update Quillmate set PassWord='b'");
    EXPECT_EQ(QueryRows(c, "select PassWord from Quillmate")[0][0], "a");
}

// The first connection rekeys and closes at the end of its scope; a new connection opened under
// the new key reads the stored value, so the file itself was rewritten.
TEST_F(LiteConnection, ChangeKeyRekeysTheFile)
{
    {
        TLiteConnection c;
        Open(c);
        EXPECT_TRUE(c.ChangeKey("NewKey1234"));
    }
    TLiteConnection c;
    Open(c, "NewKey1234");
    EXPECT_EQ(QueryRows(c, "select PassWord from Quillmate")[0][0], "4629");
}

TEST_F(LiteConnection, EngineIsSQLCipherFourSixOrLater)
{
    TLiteConnection c;
    Open(c);
    std::string version = QueryRows(c, "PRAGMA cipher_version")[0][0];
    int major = 0, minor = 0;
    ASSERT_EQ(std::sscanf(version.c_str(), "%d.%d", &major, &minor), 2) << version;
    EXPECT_GE(major * 100 + minor, 406) << version;
}

// The fixture file is copied so the write below never touches the source tree.
TEST_F(LiteConnection, DatabaseWrittenBySQLCipherThreeOpens)
{
    // Written by Debian 12's SQLCipher 3.4.1 under the key below.
    const std::string file = folder.File("old.db");
    std::filesystem::copy_file(kvtest::SourceDir() + "/tests/platform/data/fixtures/sqlcipher3.db", file);
    TLiteConnection c;
    c.ClientLibrary = folder.Engine();
    c.Database = file;
    c.Password = "KvOld3Key1";
    // Connect succeeds with this key and no setting beyond the library, file and password.
    c.Connect();
    EXPECT_EQ(QueryRows(c, "select PassWord from Quillmate")[0][0], "旧密码3");
    EXPECT_EQ(QueryRows(c, "select ContactName, Remark from KVT0_Contact"),
              (std::vector<std::vector<std::string>>{{"王经理", "SQLCipher 3.4.1 写入"}}));
    // One row plus the inserted one makes the count of 2 checked after reconnecting.
    c.ExecuteDirect("insert into KVT0_Contact (ContactName) values (?)", {std::string("李")});
    c.Disconnect();
    c.Connect();
    EXPECT_EQ(QueryRows(c, "select count(*) from KVT0_Contact")[0][0], "2") << "written back in the same settings";
}

// Connect checks that the file exists before opening it, so nothing is created at that path, the
// connection stays closed and no library user is left counted.
TEST_F(LiteConnection, MissingDatabaseIsReportedAndNotCreated)
{
    const std::string missing = folder.File("gone.DB");
    TLiteConnection c;
    c.ClientLibrary = folder.Engine();
    c.Database = missing;
    c.Password = kvtest::DatabaseKey();
    int before = TLiteConnection::UsersCount();
    try {
        c.Connect();
        FAIL() << "a missing database was opened";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "数据库文件不存在：" + missing);
    }
    EXPECT_FALSE(c.Connected());
    EXPECT_FALSE(std::filesystem::exists(missing));
    EXPECT_EQ(TLiteConnection::UsersCount(), before);
}

// Each case gets a fresh copy of the database, makes it unusable in one way, and runs a statement
// that must fail. The thrown ESQLiteError must carry the expected Chinese message and Kind, and
// that message must equal its Chinese part followed by Detail in full-width brackets.
TEST_F(LiteConnection, WhatHappenedToTheFileIsSaidInChineseWithTheEnginesTextInBrackets)
{
    const std::string write = "update Quillmate set PassWord='x'";
    // Declared outside the lambdas so its exclusive lock is still held while c writes; reset after
    // each case.
    std::unique_ptr<TLiteConnection> holder;  // another program's connection
    struct Case {
        const char* name;
        std::function<void(TLiteConnection&)> run;  // fails with the engine's error
        std::string message;
        ESQLiteError::TKind kind;
    } cases[] = {
        {"a read-only file",
         [&](TLiteConnection& c) {
             // ASSERT inside a lambda only returns from the lambda; the missing error is then
             // reported after run.
             ASSERT_EQ(chmod(folder.Database().c_str(), 0444), 0);
             Open(c);
             // The file's mode does not hold the superuser back; the connection is made read-only as well.
             if (geteuid() == 0) c.ExecuteDirect("PRAGMA query_only = 1");
             c.ExecuteDirect(write);
         },
         "数据库文件是只读的或没有写入权限，数据未能保存，请检查该文件的读写权限后再试（attempt to write a readonly database）",
         ESQLiteError::FileNotUsable},
        {"a file another connection holds",
         [&](TLiteConnection& c) {
             Open(c);
             holder = std::make_unique<TLiteConnection>();
             Open(*holder);
             // The exclusive transaction on the second connection makes c's write fail as locked.
             holder->ExecuteDirect("begin exclusive");
             c.ExecuteDirect(write);
         },
         "数据库文件正被其他程序使用，操作未完成，请关闭使用它的其他程序或稍后再试（database is locked）",
         ESQLiteError::FileInUse},
        {"a full file",
         [&](TLiteConnection& c) {
             Open(c);
             QueryRows(c, "PRAGMA max_page_count = " + QueryRows(c, "PRAGMA page_count")[0][0]);
             c.ExecuteDirect("insert into KVT0_Contact (ContactName) values (?)", {std::string(256 * 1024, 'x')});
         },
         "磁盘已满或数据库文件已达到大小上限，操作未完成，请腾出磁盘空间后再试（database or disk is full）",
         ESQLiteError::FileNotUsable},
        {"a file that may grow no more on the disk",
         [&](TLiteConnection& c) {
             Open(c);
             // Caps the size of files this process may write at the database's present size for
             // the scope of limit, so the same insert fails as an I/O error rather than as a full
             // database.
             kvtest::FileSizeLimit limit(std::filesystem::file_size(folder.Database()));
             c.ExecuteDirect("insert into KVT0_Contact (ContactName) values (?)", {std::string(256 * 1024, 'x')});
         },
         "读写数据库文件时出错，操作未完成，请检查磁盘是否已满或已损坏后再试（disk I/O error）", ESQLiteError::FileNotUsable},
        {"a damaged file",
         [&](TLiteConnection& c) {
             // The file is replaced by 8192 copies of one byte; the connection still opens, and
             // only the first read fails.
             kvtest::WriteFile(folder.Database(), std::string(8192, '\x5A'));
             Open(c);
             QueryRows(c, "select PassWord from Quillmate");
         },
         "数据库文件已损坏，或不是本程序的数据库，操作未完成，请退出程序，用备份的数据库文件替换它后重新启动"
         "（file is not a database）",
         ESQLiteError::FileDamaged},
    };
    // A copy taken before any case runs; each case restores the database from it.
    const std::string original = folder.File("original.DB");
    std::filesystem::copy_file(folder.Database(), original);
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        std::filesystem::remove(folder.Database());
        std::filesystem::copy_file(original, folder.Database());
        TLiteConnection c;
        try {
            row.run(c);
            ADD_FAILURE() << "no error";
        } catch (const ESQLiteError& e) {
            EXPECT_EQ(e.Message(), row.message);
            EXPECT_EQ(e.Kind(), row.kind);
            // The Chinese part is everything before the first full-width bracket, so this holds
            // for every case whatever the engine's text.
            EXPECT_EQ(e.Message(), row.message.substr(0, row.message.find("（")) + "（" + e.Detail() + "）");
        }
        // Releases the second connection's lock before the next case copies the file.
        holder.reset();
    }
}
