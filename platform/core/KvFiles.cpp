/*
 * Writes files with the rights of kPrivateFileMode and makes folders with those of
 * kPrivateFolderMode, whatever the umask. TSafeFileWriter writes to a temporary file beside the
 * target; Commit then flushes it, renames it over the target and flushes the folder, and Fail or
 * the destructor removes the temporary file if no commit happened. WriteFileSafely and
 * CopyFileSafely go through that writer. WriteFileInPlace and AppendToFile open the file directly
 * through OpenPrivateFile, and CreateFolders and ClosePrivateFolder fix the rights of folders.
 */
#include "KvFiles.h"
#include "SysUtils.h"

#include <QScopeGuard>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kv {

namespace {

std::string FolderOf(const std::string& path)
{
    // For "a/b/c" this gives "a/b"; for "/c" it gives "/"; for a bare name it gives ".".
    std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The file a write goes to: a symbolic link's target; empty with errno set when it cannot be told.
std::string ResolveTarget(const std::string& path)
{
    struct stat st {};
    // A file that does not exist yet is its own target, so the writer creates it.
    if (lstat(path.c_str(), &st) != 0) return errno == ENOENT ? path : std::string();
    if (!S_ISLNK(st.st_mode)) return path;
    char resolved[PATH_MAX];
    if (!realpath(path.c_str(), resolved)) return {};
    return resolved;
}

// Writes all the bytes to the handle; false with errno set.
bool WriteAll(int fd, std::string_view bytes)
{
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        // A write that returns zero would otherwise repeat forever, so it is reported as EIO.
        if (n == 0) {
            errno = EIO;
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

void WriteOpened(const std::string& path, int flags, std::string_view bytes, mode_t mode)
{
    int fd = OpenPrivateFile(path, flags, mode);
    if (fd < 0) throw EFileError(path, SysErrorMessage(errno));
    // The write error is kept first; a close error is reported only when every write succeeded.
    int error = WriteAll(fd, bytes) ? 0 : errno;
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error != 0) throw EFileError(path, SysErrorMessage(error));
}

void FlushFolder(const std::string& folder)
{
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    // Some file systems cannot flush a folder; the rename itself has happened either way.
    (void)fsync(fd);
    ::close(fd);
}

}  // namespace

TSafeFileWriter::TSafeFileWriter(const std::string& path, mode_t mode) : path_(path)
{
    std::string target = ResolveTarget(path);
    // Nothing is open yet at this point, so Fail only throws.
    if (target.empty()) Fail(errno);
    struct stat st {};
    if (stat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) throw EFileError(path_, "不是普通文件");
    path_ = target;
    // The temporary file sits in the target's folder, so the rename in Commit stays within one
    // file system.
    tempPath_ = target + ".tmp-XXXXXX";
    fd_ = mkostemp(tempPath_.data(), O_CLOEXEC);
    if (fd_ < 0) {
        int error = errno;
        tempPath_.clear();
        Fail(error);
    }
    // mkostemp fills in the XXXXXX within tempPath_ and creates the file with mode 0600; fchmod
    // then gives it exactly `mode`.
    if (fchmod(fd_, mode) != 0) Fail(errno);
}

TSafeFileWriter::~TSafeFileWriter()
{
    if (fd_ >= 0) ::close(fd_);
    // After Commit the temporary name has become the file itself, so committed_ keeps it from
    // being removed.
    if (!committed_ && !tempPath_.empty()) ::unlink(tempPath_.c_str());
}

void TSafeFileWriter::Fail(int error)
{
    if (fd_ >= 0) ::close(fd_);
    // After a failure, fd_ is -1 and tempPath_ is empty, so later calls to Write or Commit raise
    // EBADF.
    fd_ = -1;
    if (!tempPath_.empty()) ::unlink(tempPath_.c_str());
    tempPath_.clear();
    throw EFileError(path_, SysErrorMessage(error));
}

void TSafeFileWriter::Write(std::string_view bytes)
{
    if (fd_ < 0 || committed_) throw EFileError(path_, SysErrorMessage(EBADF));
    if (!WriteAll(fd_, bytes)) Fail(errno);
}

void TSafeFileWriter::Commit()
{
    if (fd_ < 0 || committed_) throw EFileError(path_, SysErrorMessage(EBADF));
    // The data reaches the disk before the name points to it, so a crash cannot leave the new name
    // on partial contents.
    if (fsync(fd_) != 0) Fail(errno);
    if (::rename(tempPath_.c_str(), path_.c_str()) != 0) Fail(errno);
    // committed_ is set before the folder flush, and fd_ stays open so that TakeHandle can hand it
    // over.
    committed_ = true;
    FlushFolder(FolderOf(path_));
}

int TSafeFileWriter::TakeHandle()
{
    if (!committed_) return -1;
    int fd = fd_;
    // A second call returns -1, so the handle has only one owner.
    fd_ = -1;
    return fd;
}

void WriteFileSafely(const std::string& path, std::string_view bytes, mode_t mode)
{
    TSafeFileWriter out(path, mode);
    out.Write(bytes);
    out.Commit();
}

void CopyFileSafely(const std::string& from, const std::string& to, mode_t mode)
{
    int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) throw Exception("无法读取文件“" + from + "”：" + SysErrorMessage(errno));
    // On any throw, the guard closes the input and the writer's destructor removes its temporary
    // file.
    auto closeInput = qScopeGuard([in] { ::close(in); });
    TSafeFileWriter out(to, mode);
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw Exception("无法读取文件“" + from + "”：" + SysErrorMessage(errno));
        if (n == 0) break;
        out.Write(std::string_view(buffer, static_cast<std::size_t>(n)));
    }
    out.Commit();
}

bool CreateFolders(const std::string& path, mode_t mode)
{
    if (path.empty()) {
        errno = ENOENT;
        return false;
    }
    struct stat existing {};
    if (stat(path.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode)) return true;  // the usual case, at one call
    std::size_t at = 0;
    // Each pass builds the prefix up to the next '/'. For "/a/b/" the passes give "/a", "/a/b",
    // then "/a/b/", which is skipped because of its trailing slash. The search starts at at + 1,
    // so a leading '/' never yields an empty prefix.
    while (at != std::string::npos) {
        at = path.find('/', at + 1);
        std::string folder = path.substr(0, at);
        if (folder.empty() || folder.back() == '/') continue;
        if (::mkdir(folder.c_str(), mode) == 0) {
            // The umask may have taken bits the mode asks for.
            if (::chmod(folder.c_str(), mode) != 0) return false;
            continue;
        }
        if (errno != EEXIST) return false;
        struct stat st {};
        if (stat(folder.c_str(), &st) != 0) return false;
        if (!S_ISDIR(st.st_mode)) {
            errno = ENOTDIR;
            return false;
        }
    }
    return true;
}

bool ClosePrivateFolder(const std::string& path, mode_t mode)
{
    struct stat st {};
    // A missing path, something that is not a folder, or a folder of another user needs no change,
    // so these count as success.
    if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) return true;
    return (st.st_mode & 07777) == mode || ::chmod(path.c_str(), mode) == 0;
}

int OpenPrivateFile(const std::string& path, int flags, mode_t mode)
{
    int fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
    if (fd < 0) return -1;
    // A file just made has `mode` less the umask, which takes rights away and gives none to others.
    if ((flags & (O_CREAT | O_EXCL)) == (O_CREAT | O_EXCL)) return fd;
    struct stat st {};
    // A file created without O_EXCL also passes through here. For example, with mode 0660 and
    // umask 027 it is made 0640, and fchmod sets it to 0660.
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 07777) != mode && st.st_uid == geteuid() &&
        fchmod(fd, mode) != 0) {
        int error = errno;
        ::close(fd);
        // errno is restored because close may overwrite the fchmod error.
        errno = error;
        return -1;
    }
    return fd;
}

void WriteFileInPlace(const std::string& path, std::string_view bytes, mode_t mode)
{
    // O_TRUNC empties the file before writing, so a failure partway through leaves a shortened
    // file rather than the old one.
    WriteOpened(path, O_WRONLY | O_CREAT | O_TRUNC, bytes, mode);
}

void AppendToFile(const std::string& path, std::string_view bytes, mode_t mode)
{
    WriteOpened(path, O_WRONLY | O_CREAT | O_APPEND, bytes, mode);
}

}  // namespace kv
