/*
 * Implements the shared routines declared in the header. Backup opens the database, refuses a
 * target that is the same file, then streams it into a TSafeFileWriter, as is or through bzip2 by
 * size, and ends with a flag byte and the trailer before committing. The text routines mostly
 * forward to kv helpers. Initials pass through GBK for the input-code library. The account and
 * password routines reach the settings and the connection through DataModule(), so the data module
 * must exist before any of them is called.
 */
#include "KvCurFuncLibs.h"

#include "Codecs.h"
#include "KvDataModule.h"
#include "KvFiles.h"
#include "KvImeCode.h"
#include "KvTextRoutines.h"
#include "SysUtils.h"

#include <QScopeGuard>
#include <array>
#include <bzlib.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <regex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The library speaks GBK: a zeroed 256-byte buffer, the first-letters flag, the result read up to its first zero.
template <typename Lookup>
std::string Initials(const std::string& text, Lookup lookup)
{
    // The buffer is zeroed and the lookup gets one byte less than its size, so the last byte stays
    // zero and the result is always terminated.
    char buffer[256];
    std::memset(buffer, 0, sizeof buffer);
    const std::string gbk = kv::Utf8ToGbk(text);
    lookup(gbk.c_str(), 1, buffer, sizeof buffer - 1);
    return kv::GbkToUtf8(std::string(buffer, strnlen(buffer, sizeof buffer)));
}

TKvDModule& DataModule()
{
    // A missing data module raises an Exception rather than giving a null reference to the caller.
    if (!KvDModule) throw Exception("数据模块尚未创建");
    return *KvDModule;
}

[[noreturn]] void FailReading(const std::string& path, int error)
{
    throw Exception("无法读取文件“" + path + "”：" + kv::SysErrorMessage(error));
}

// Reads up to Size bytes; fewer only at the end of the file.
std::size_t ReadSome(int fd, const std::string& path, char* buffer, std::size_t size)
{
    // A read cut short by a signal (EINTR) is retried; any other error raises, and a return of 0
    // means end of file.
    for (;;) {
        const ssize_t n = ::read(fd, buffer, size);
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno != EINTR) FailReading(path, errno);
    }
}

bool SameFile(const struct stat& a, const std::string& path)
{
    struct stat b {};
    // Device and inode are compared, so another path or link to the same file counts as the same;
    // a target that does not exist yet fails stat and is not the same.
    return ::stat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

void CopyStored(int in, const std::string& path, kv::TSafeFileWriter& out)
{
    std::array<char, 65536> buffer;
    while (std::size_t n = ReadSome(in, path, buffer.data(), buffer.size()))
        out.Write(std::string_view(buffer.data(), n));
}

// bzip2 at block size 6, work factor 0.
void CopyCompressed(int in, const std::string& path, kv::TSafeFileWriter& out)
{
    bz_stream stream {};
    if (BZ2_bzCompressInit(&stream, 6, 0, 0) != BZ_OK) throw Exception("无法初始化压缩");
    // Frees the compressor on every exit, including an exception thrown by a read or by Write.
    auto end = qScopeGuard([&stream] { BZ2_bzCompressEnd(&stream); });
    std::array<char, 65536> input;
    std::array<char, 65536> output;
    bool finished = false;
    while (!finished) {
        const std::size_t n = ReadSome(in, path, input.data(), input.size());
        stream.next_in = input.data();
        stream.avail_in = static_cast<unsigned>(n);
        // The first empty read (end of file) switches to BZ_FINISH, which flushes what the
        // compressor still holds.
        const int action = n == 0 ? BZ_FINISH : BZ_RUN;
        // Under BZ_RUN this repeats until all input is taken; under BZ_FINISH until BZ_STREAM_END,
        // since one finish may fill the output buffer several times.
        do {
            stream.next_out = output.data();
            stream.avail_out = static_cast<unsigned>(output.size());
            const int rc = BZ2_bzCompress(&stream, action);
            if (rc != BZ_RUN_OK && rc != BZ_FINISH_OK && rc != BZ_STREAM_END) throw Exception("压缩数据时出错");
            // Only the bytes produced are written: with 65000 bytes of room left, 536 bytes go
            // out.
            out.Write(std::string_view(output.data(), output.size() - stream.avail_out));
            finished = rc == BZ_STREAM_END;
        } while (stream.avail_in > 0 || (action == BZ_FINISH && !finished));
    }
}

}  // namespace

namespace KvCurFuncLibs {

// ---- backup and compaction

void BackupDatabase(const std::string& targetFile) { BackupFile(DataModule().DbConnection.Database, targetFile); }

void BackupFile(const std::string& databaseFile, const std::string& targetFile)
{
    const int in = ::open(databaseFile.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) FailReading(databaseFile, errno);
    auto closeInput = qScopeGuard([in] { ::close(in); });
    struct stat database {};
    if (::fstat(in, &database) != 0) FailReading(databaseFile, errno);
    // The check uses the stat of the opened descriptor, so it concerns the file actually being
    // read.
    if (SameFile(database, targetFile)) throw Exception("不能备份到正在使用的数据库文件");

    kv::TSafeFileWriter out(targetFile);
    char flag = 0;
    // A database of exactly 1,024,000 bytes is stored; one of 1,024,001 bytes is compressed and
    // gets flag 1.
    if (database.st_size <= kBackupStoreLimit) {
        CopyStored(in, databaseFile, out);
    } else {
        CopyCompressed(in, databaseFile, out);
        flag = 1;
    }
    out.Write(std::string_view(&flag, 1));
    out.Write(kBackupTrailer);
    // Commit comes only after the flag and trailer, so an exception raised earlier never leaves a
    // finished target.
    out.Commit();
}

void CompactDatabase() { DataModule().DbConnection.ExecuteDirect("VACUUM"); }

// ---- texts

std::string GB2312ToText(std::string_view bytes) { return kv::ConvertCharset(bytes, "GB18030", "UTF-8"); }

std::size_t PosFrom(std::string_view pattern, std::string_view text, std::size_t start)
{
    return kv::PosFrom(pattern, text, start);
}

std::string TextBetween(std::string_view text, std::string_view startMarker, std::string_view endMarker)
{
    return kv::TextBetweenOrRest(text, startMarker, endMarker);
}

std::string TextAfter(std::string_view text, std::string_view marker, std::string_view terminator)
{
    return kv::TextAfter(text, marker, terminator);
}

namespace {
const std::regex& AddressPattern()
{
    static const std::regex address(R"(\w+([-+.]\w+)*@\w+([-.]\w+)*\.\w+([-.]\w+)*)");
    return address;
}
}  // namespace

bool IsEmailAddress(std::string_view text)
{
    return std::regex_search(text.begin(), text.end(), AddressPattern());
}

bool IsWholeEmailAddress(std::string_view text)
{
    return std::regex_match(text.begin(), text.end(), AddressPattern());
}

std::string GetPyInitials(const std::string& text) { return Initials(text, KvGetPyCodeBounded); }
std::string GetWbInitials(const std::string& text) { return Initials(text, KvGetWbCodeBounded); }

// ---- mail accounts

void ConfigMailAccount()
{
    TKvProgConfig* config = DataModule().ProgConfig();
    if (!config) return;
    if (config->GetMailConfigCount() == 0)
        config->AddMailAccount();
    else
        config->EditMailAccount(0);
}

bool CheckMailAccount()
{
    TKvProgConfig* config = DataModule().ProgConfig();
    if (!config) return false;
    if (config->GetMailConfigCount() > 0) return true;
    // The count is read again because the dialog may close without adding an account.
    ConfigMailAccount();
    return config->GetMailConfigCount() > 0;
}

// ---- lock password

void StoreLockPassword(const std::string& password)
{
    TLiteConnection& db = DataModule().DbConnection.Lite();
    db.ExecuteDirect("update Quillmate set PassWord = ?", {password});
    // An empty table takes the password as its first row; the update alone would have changed nothing.
    if (db.Changes() == 0) db.ExecuteDirect("insert into Quillmate (PassWord) values (?)", {password});
    DataModule().LockPassword = password;
}

// ---- help topics

std::string HelpTopic(const QString& caption)
{
    struct Row {
        const char* caption;
        const char* topic;
    };
    static constexpr Row kTopics[] = {
        {"人脉管理", "eeaoe.htm"},    {"邮件管理", "oeueai.htm"},     {"飞信", "edaida.htm"},
        {"商机搜索", "eiuenn.htm"},   {"商机资料", "eiueai.htm"},     {"业务跟随", "oinueae.htm"},
        {"客户反馈", "i\xA7" "a.htm"}, {"跟单查询", "oinuy2en.htm"},   {"工作日志", "eooe.htm"},
        {"账务管理", "oinoein.htm"},  {"反馈查询", "a2en.htm"},       {"", "oueiuoeueoe.htm"},
    };
    // A linear search over the table; a caption with no row returns its own UTF-8 bytes as the
    // topic name.
    for (const Row& row : kTopics)
        if (caption == QString::fromUtf8(row.caption)) return row.topic;
    return caption.toStdString();
}

}  // namespace KvCurFuncLibs
