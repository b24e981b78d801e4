/*
 * Decides where the program's files live. The data folder is the program folder when that folder
 * is writable. Otherwise it is a per-user folder, which is created and then seeded with copies of
 * shipped files. Both returned paths end in '/', so callers can append file names directly.
 */
#include "KvProgramFolder.h"

#include "Exception.h"
#include "KvFiles.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string WithSlash(std::string path)
{
    // Appends '/' only when it is missing: "a" becomes "a/" and "a/" stays as it is.
    if (path.empty() || path.back() != '/') path += '/';
    return path;
}

bool MissingOrEmpty(const std::string& path)
{
    struct stat st {};
    // A failed stat counts as missing only for ENOENT. Any other failure counts as present, so
    // nothing is copied over it. An existing entry that is not a regular file is never treated as
    // empty.
    return stat(path.c_str(), &st) != 0 ? errno == ENOENT : S_ISREG(st.st_mode) && st.st_size == 0;
}

// Seeds the data folder with a file of the program folder when it lacks one. An empty file holds nothing (an empty
// database is what an open that created the file left behind) and is seeded too.
void Seed(const TKvFolders& folders, const std::string& name)
{
    const std::string own = folders.Data + name;
    const std::string shipped = folders.Program + name;
    // A data file that already has content is kept. Nothing is done when the program folder ships
    // no such file.
    if (!MissingOrEmpty(own) || !fs::exists(shipped)) return;
    try {
        kv::CopyFileSafely(shipped, own);
    } catch (const Exception& e) {
        // The copy's own message is kept after the file name, so the user sees both what failed
        // and why.
        throw Exception("无法复制“" + name + "”到数据文件夹：" + e.Message());
    }
}

}  // namespace

namespace KvProgramFolder {

std::string UserDataFolder()
{
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is ignored, as the XDG rules require, and the home folder is used
    // instead.
    if (xdg && xdg[0] == '/') return WithSlash(xdg) + "Quillmate/";
    std::string home;
    if (const char* env = std::getenv("HOME"); env && *env) {
        home = env;
    } else if (const passwd* user = getpwuid(getuid()); user && user->pw_dir && *user->pw_dir) {
        home = user->pw_dir;
    } else {
        throw Exception("无法确定用户的主文件夹，找不到数据文件夹。");
    }
    return WithSlash(home) + ".local/share/Quillmate/";
}

TKvFolders Resolve(const std::string& programFolder)
{
    // access tests whether the running user may write to the folder itself.
    return Resolve(programFolder, access(WithSlash(programFolder).c_str(), W_OK) == 0);
}

TKvFolders Resolve(const std::string& programFolder, bool programFolderWritable)
{
    TKvFolders folders;
    folders.Program = WithSlash(programFolder);
    if (programFolderWritable) {
        folders.Data = folders.Program;
        return folders;
    }
    folders.Data = UserDataFolder();
    if (!kv::CreateFolders(folders.Data)) throw Exception("无法创建数据文件夹：" + folders.Data);
    Seed(folders, "KvUseData.DB");
    Seed(folders, "Config.Data");
    return folders;
}

}  // namespace KvProgramFolder
