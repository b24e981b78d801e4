/*
 * Copies the engine library and the ready-made database into a fresh temporary folder, and
 * supplies the build's database key.
 */
#include "KvTestDatabase.h"

#include <filesystem>

namespace kvtest {

std::string DatabaseKey() { return KV_DEFAULT_DB_KEY; }

DatabaseFolder::DatabaseFolder()
{
    for (const char* name : {"libKvDbEngine.so", "KvUseData.DB"})
        std::filesystem::copy_file(ProgramDir() + "/" + name, dir_.File(name));
}

}  // namespace kvtest
