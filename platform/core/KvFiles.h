// Files replaced whole, so a crash leaves the old file or the new one and never a mix, and folders of the user's own.
#pragma once

#include "Exception.h"

#include <string>
#include <string_view>
#include <sys/types.h>

namespace kv {

// Files holding passwords or mail are the user's alone, and so are the folders the program makes for them.
constexpr mode_t kPrivateFileMode = 0600;
constexpr mode_t kPrivateFolderMode = 0700;

// A file that could not be written; Reason() is the system's word for why.
class EFileError : public Exception {
public:
    EFileError(const std::string& path, const std::string& reason)
        : Exception("无法写入文件“" + path + "”：" + reason), reason_(reason)
    {
    }
    const std::string& Reason() const { return reason_; }

private:
    std::string reason_;
};

// Writes a new version of a file beside it: the bytes go to a temporary file in the same folder, and Commit flushes
// it to the disk, renames it over the file and flushes the folder. Dropped without Commit, it removes its temporary
// file and the file stays as it was. A symbolic link is followed, so the link stays and its target is replaced.
// Only a regular file (or none) is replaced. Every failure raises EFileError.
class TSafeFileWriter {
public:
    explicit TSafeFileWriter(const std::string& path, mode_t mode = kPrivateFileMode);
    ~TSafeFileWriter();
    TSafeFileWriter(const TSafeFileWriter&) = delete;
    TSafeFileWriter& operator=(const TSafeFileWriter&) = delete;

    void Write(std::string_view bytes);
    void Commit();
    // After Commit: the new file's read-write handle, now the caller's to close.
    int TakeHandle();

private:
    [[noreturn]] void Fail(int error);

    std::string path_;
    std::string tempPath_;
    int fd_ = -1;
    bool committed_ = false;
};

// Replaces the file with these bytes through TSafeFileWriter.
void WriteFileSafely(const std::string& path, std::string_view bytes, mode_t mode = kPrivateFileMode);
// Copies a file through TSafeFileWriter; the copy gets `mode`, not the source's.
void CopyFileSafely(const std::string& from, const std::string& to, mode_t mode = kPrivateFileMode);
// Creates the folder and its missing parents with `mode`, whatever the umask; folders that exist are left as they
// are. False with errno set when a folder cannot be made.
bool CreateFolders(const std::string& path, mode_t mode = kPrivateFolderMode);
// Gives a folder of the user's own that exists `mode` when it has other rights, as one an earlier version made under
// the umask has; what is no folder, or another user's, is left as it is. False with errno set when the rights
// cannot be changed.
bool ClosePrivateFolder(const std::string& path, mode_t mode = kPrivateFolderMode);

// Opens a file of the user's own with open(2)'s flags (O_CREAT among them to make it): a new file gets `mode`
// whatever the umask, and an existing one the user owns is set to it; one made with O_EXCL is not looked at again
// (the umask can only narrow it). The handle, or -1 with errno set.
int OpenPrivateFile(const std::string& path, int flags, mode_t mode = kPrivateFileMode);
// Writes the file in place, truncated, through OpenPrivateFile: for files that can be made again (the view folder's
// pages and parts), where TSafeFileWriter's rename and flush would only cost. Raises EFileError.
void WriteFileInPlace(const std::string& path, std::string_view bytes, mode_t mode = kPrivateFileMode);
// Appends the bytes to the file (made when missing) through OpenPrivateFile. Raises EFileError.
void AppendToFile(const std::string& path, std::string_view bytes, mode_t mode = kPrivateFileMode);

}  // namespace kv
