#include "KvFiles.h"

#include "KvTestSupport.h"
#include "SysUtils.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class KvFiles : public ::testing::Test {
protected:
    mode_t Mode(const std::string& p) const
    {
        struct stat st {};
        return stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
    }
    std::vector<std::string> Entries() const
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir.Path())) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    kvtest::TempDir dir;
    std::string path = dir.File("Config.Data");
};

}  // namespace

TEST_F(KvFiles, NewFilesAreTheUsersAloneAndReplacedFilesTakeTheGivenMode)
{
    kv::WriteFileSafely(path, "one");
    EXPECT_EQ(kvtest::ReadFile(path), "one");
    EXPECT_EQ(Mode(path), 0600u);

    chmod(path.c_str(), 0644);
    kv::WriteFileSafely(path, "two");
    EXPECT_EQ(kvtest::ReadFile(path), "two");
    EXPECT_EQ(Mode(path), 0600u) << "a file holding secrets is tightened when it is written again";

    kv::WriteFileSafely(path, "three", 0640);
    EXPECT_EQ(Mode(path), 0640u);
    EXPECT_EQ(Entries(), std::vector<std::string>{"Config.Data"}) << "no temporary file is left behind";
}

TEST_F(KvFiles, WriterDroppedWithoutCommitLeavesTheFile)
{
    kv::WriteFileSafely(path, "old");
    {
        kv::TSafeFileWriter out(path);
        out.Write("new and unfinished");
    }
    EXPECT_EQ(kvtest::ReadFile(path), "old");
    EXPECT_EQ(Entries(), std::vector<std::string>{"Config.Data"});
}

TEST_F(KvFiles, CommittedHandleReadsAndWritesTheNewFile)
{
    kv::WriteFileSafely(path, "old");
    kv::TSafeFileWriter out(path);
    out.Write("new");
    EXPECT_EQ(out.TakeHandle(), -1) << "no handle before the commit";
    out.Commit();
    int fd = out.TakeHandle();
    ASSERT_GE(fd, 0);
    char buf[8] = {};
    EXPECT_EQ(pread(fd, buf, sizeof buf, 0), 3);
    EXPECT_EQ(std::string(buf, 3), "new");
    EXPECT_EQ(pwrite(fd, "!", 1, 3), 1);
    close(fd);
    EXPECT_EQ(kvtest::ReadFile(path), "new!");
}

TEST_F(KvFiles, LinkStaysAndItsTargetIsReplaced)
{
    const std::string target = dir.File("real.mbk");
    kv::WriteFileSafely(target, "old");
    const std::string link = dir.File("link.mbk");
    fs::create_symlink(target, link);
    kv::WriteFileSafely(link, "new");
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(kvtest::ReadFile(target), "new");
}

TEST_F(KvFiles, OnlyRegularFilesAreReplaced)
{
    fs::create_directories(path);
    EXPECT_THROW(kv::WriteFileSafely(path, "x"), kv::EFileError);
    EXPECT_TRUE(fs::is_directory(path));
    EXPECT_THROW(kv::WriteFileSafely("/dev/null", "x"), kv::EFileError);
    struct stat st {};
    ASSERT_EQ(stat("/dev/null", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    EXPECT_THROW(kv::WriteFileSafely(dir.File("no/such/folder/x"), "x"), kv::EFileError);
}

TEST_F(KvFiles, FailedWriteKeepsTheFileAndSaysWhy)
{
    kv::WriteFileSafely(path, "old");
    try {
        kvtest::FileSizeLimit limit(10);
        kv::WriteFileSafely(path, std::string(100, 'x'));
        ADD_FAILURE() << "a write past the limit was reported as done";
    } catch (const kv::EFileError& e) {
        EXPECT_EQ(e.Reason(), "File too large");
        EXPECT_EQ(e.Message(), "无法写入文件“" + path + "”：File too large");
    }
    EXPECT_EQ(kvtest::ReadFile(path), "old");
    EXPECT_EQ(Entries(), std::vector<std::string>{"Config.Data"});
}

TEST_F(KvFiles, WriteCutShortAtAnyByteLeavesTheOldFile)
{
    const std::string oldBytes(300, 'o');
    const std::string newBytes(500, 'n');
    kv::WriteFileSafely(path, oldBytes);
    for (std::size_t cut = 0; cut < newBytes.size(); cut += 7) {
        int status = kvtest::RunWithWritesCutAt(cut, [&] {
            kv::WriteFileSafely(path, newBytes);
            return 0;
        });
        ASSERT_TRUE(WIFSIGNALED(status)) << cut;
        ASSERT_EQ(kvtest::ReadFile(path), oldBytes) << cut;
    }
    int status = kvtest::RunWithWritesCutAt(newBytes.size(), [&] {
        kv::WriteFileSafely(path, newBytes);
        return 0;
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(kvtest::ReadFile(path), newBytes);
}

TEST_F(KvFiles, CopyTakesTheBytesAndTheGivenMode)
{
    const std::string from = dir.File("ready.db");
    std::string bytes;
    for (int i = 0; i < 200000; ++i) bytes += static_cast<char>(i * 7);
    kvtest::WriteFile(from, bytes);
    chmod(from.c_str(), 0644);
    kv::CopyFileSafely(from, path);
    EXPECT_EQ(kvtest::ReadFile(path), bytes);
    EXPECT_EQ(Mode(path), 0600u);
    EXPECT_THROW(kv::CopyFileSafely(dir.File("missing"), dir.File("copy")), Exception);
    EXPECT_FALSE(fs::exists(dir.File("copy")));
}

TEST_F(KvFiles, FoldersAreMadeForTheUserAloneAndExistingOnesLeftAsTheyAre)
{
    const std::string existing = dir.File("share");
    fs::create_directories(existing);
    chmod(existing.c_str(), 0755);
    ASSERT_TRUE(kv::CreateFolders(existing + "/Quillmate/Mails/"));
    EXPECT_EQ(Mode(existing), 0755u);
    EXPECT_EQ(Mode(existing + "/Quillmate"), 0700u);
    EXPECT_EQ(Mode(existing + "/Quillmate/Mails"), 0700u);
    EXPECT_TRUE(kv::CreateFolders(existing + "/Quillmate")) << "already there";

    kvtest::WriteFile(dir.File("file"), "x");
    errno = 0;
    EXPECT_FALSE(kv::CreateFolders(dir.File("file/below")));
    EXPECT_EQ(errno, ENOTDIR);
}

// A folder an earlier version made under umask 022 is closed; what is already closed, no folder, missing or another
// user's is left as it is.
TEST_F(KvFiles, AFolderOfTheUsersOwnLeftOpenIsClosedAndNothingElseIsTouched)
{
    struct Row {
        const char* name;
        bool folder;
        mode_t before;
        bool others;  // owned by another user (only where the test may give it away)
        mode_t after;
    } rows[] = {
        {"open", true, 0755, false, 0700},       {"readable by the group", true, 0750, false, 0700},
        {"closed", true, 0700, false, 0700},     {"no write of the owner's", true, 0500, false, 0700},
        {"a file", false, 0644, false, 0644},    {"another user's", true, 0755, true, 0755},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.others && geteuid() != 0) continue;
        const std::string target = dir.File(row.name);
        if (row.folder)
            fs::create_directory(target);
        else
            kvtest::WriteFile(target, "x");
        ASSERT_EQ(chmod(target.c_str(), row.before), 0);
        if (row.others) {
            ASSERT_EQ(chown(target.c_str(), 65534, 65534), 0);
        }
        EXPECT_TRUE(kv::ClosePrivateFolder(target));
        EXPECT_EQ(Mode(target), row.after);
    }
    EXPECT_TRUE(kv::ClosePrivateFolder(dir.File("missing")));
    EXPECT_FALSE(fs::exists(dir.File("missing")));
}

// The umasks a user may run the program under: the usual one, a stricter one, and one that would even take the
// owner's own write right from what mkdir and open make.
TEST_F(KvFiles, EveryPathTheHelpersMakeIsPrivateWhateverTheUmask)
{
    for (unsigned mask : {022u, 077u, 0277u}) {
        SCOPED_TRACE(mask);
        kvtest::TempDir root;
        {
            kvtest::UmaskScope umask(mask);
            ASSERT_TRUE(kv::CreateFolders(root.File("Mails/a@b.cn/收件箱")));
            kv::WriteFileInPlace(root.File("Mails/a@b.cn/收件箱/A.eml"), "mail");
            kv::AppendToFile(root.File("Mails/a@b.cn/收件箱/UIDL"), "U1\r\n");
            kv::AppendToFile(root.File("Mails/a@b.cn/收件箱/UIDL"), "U2\r\n");
            kv::WriteFileSafely(root.File("Mails/a@b.cn/MailRs.Cfg"), "<index/>");
            const int fd = kv::OpenPrivateFile(root.File("Mails/a@b.cn/opened"), O_WRONLY | O_CREAT);
            ASSERT_GE(fd, 0);
            close(fd);
        }
        EXPECT_EQ(kvtest::ReadFile(root.File("Mails/a@b.cn/收件箱/UIDL")), "U1\r\nU2\r\n");
        EXPECT_EQ(kvtest::ReadFile(root.File("Mails/a@b.cn/收件箱/A.eml")), "mail");
        EXPECT_EQ(kvtest::PathsNotPrivate(root.File("Mails")), std::vector<std::string>{});
    }
}

TEST_F(KvFiles, AFileLeftOpenToOthersBecomesPrivateWhenWrittenInPlaceOrAppendedTo)
{
    kvtest::WriteFile(path, "old");
    chmod(path.c_str(), 0644);
    kv::AppendToFile(path, "+more");
    EXPECT_EQ(Mode(path), 0600u);
    chmod(path.c_str(), 0666);
    kv::WriteFileInPlace(path, "new");
    EXPECT_EQ(kvtest::ReadFile(path), "new");
    EXPECT_EQ(Mode(path), 0600u);
}

TEST_F(KvFiles, InPlaceWritesSayWhyTheyFailed)
{
    const std::string missing = dir.File("no/such/folder/x");
    try {
        kv::WriteFileInPlace(missing, "x");
        ADD_FAILURE() << "a write into a missing folder was reported as done";
    } catch (const kv::EFileError& e) {
        EXPECT_EQ(e.Reason(), kv::SysErrorMessage(ENOENT));
    }
    EXPECT_THROW(kv::AppendToFile(missing, "x"), kv::EFileError);
    errno = 0;
    EXPECT_EQ(kv::OpenPrivateFile(missing, O_WRONLY | O_CREAT), -1);
    EXPECT_EQ(errno, ENOENT);
}
