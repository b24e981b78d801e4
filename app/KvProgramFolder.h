// Where the program finds its files: the program folder (beside the running program) and the data folder.
#pragma once

#include <string>

struct TKvFolders {
    std::string Program;  // with its trailing '/': the program, its libraries and pictures
    std::string Data;     // with its trailing '/': "Config.Data", "KvUseData.DB", "Mails/"
};

namespace KvProgramFolder {
// The data folder is the program folder when it is writable; otherwise $XDG_DATA_HOME/Quillmate
// (~/.local/share/Quillmate), seeded with the ready-made database on first start.
TKvFolders Resolve(const std::string& programFolder);
TKvFolders Resolve(const std::string& programFolder, bool programFolderWritable);
}  // namespace KvProgramFolder
