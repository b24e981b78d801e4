/*
 * Decides where the program reads its files and where it keeps its data. The data folder is the
 * program folder when the process may write there. Otherwise it is a per-user folder, which is
 * created when missing and receives one copy of the shipped database.
 */
#include "KvProgramFolder.h"

#include "Exception.h"

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string WithSlash(std::string path)
{
    if (path.empty() || path.back() != '/') path += '/';
    return path;
}

// XDG_DATA_HOME is used when it is set and not empty, else HOME, else /tmp; for example,
// HOME=/home/u gives "/home/u/.local/share/Quillmate/".
std::string UserDataFolder()
{
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg) return WithSlash(xdg) + "Quillmate/";
    const char* home = std::getenv("HOME");
    return WithSlash(home && *home ? home : "/tmp") + ".local/share/Quillmate/";
}

}  // namespace

namespace KvProgramFolder {

TKvFolders Resolve(const std::string& programFolder)
{
    // Writability is tested on the folder with access(W_OK) at the moment of the call.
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
    std::error_code ec;
    fs::create_directories(folders.Data, ec);
    if (ec) throw Exception("无法创建数据文件夹：" + folders.Data);
    const std::string shipped = folders.Program + "KvUseData.DB";
    const std::string own = folders.Data + "KvUseData.DB";
    // A database already in the data folder is never replaced; when no database was shipped,
    // nothing is copied.
    if (!fs::exists(own) && fs::exists(shipped)) {
        fs::copy_file(shipped, own, ec);
        if (ec) throw Exception("无法复制数据库到数据文件夹：" + own);
    }
    return folders;
}

}  // namespace KvProgramFolder
