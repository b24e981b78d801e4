// Where the program finds its files: the program folder (beside the running program) and the data folder.
#pragma once

#include <string>

struct TKvFolders {
    std::string Program;  // with its trailing '/': the program, its libraries and pictures
    std::string Data;     // with its trailing '/': "Config.Data", "KvUseData.DB", "Mails/"
};

namespace KvProgramFolder {
// The data folder is the program folder when it is writable; otherwise $XDG_DATA_HOME/Quillmate
// (~/.local/share/Quillmate, the home folder taken from the password database when HOME is unset), made for the
// user alone (0700) and seeded with the program folder's "KvUseData.DB" and "Config.Data" when it lacks them; a
// database left empty is seeded again.
TKvFolders Resolve(const std::string& programFolder);
TKvFolders Resolve(const std::string& programFolder, bool programFolderWritable);
// The user's data folder, with its trailing '/': $XDG_DATA_HOME/Quillmate when that is an absolute path, else
// .local/share/Quillmate in the home folder ($HOME, or the password database's entry when HOME is unset).
std::string UserDataFolder();
}  // namespace KvProgramFolder
