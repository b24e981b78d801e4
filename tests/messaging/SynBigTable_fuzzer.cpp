// Feeds arbitrary bytes to the container reader as a draft file: it must refuse or read, never crash.
#include "SynBigTable.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

// Creates one temporary file on first use and returns its path for every input; each input then
// overwrites that file.
std::string TempPath()
{
    static const std::string path = [] {
        std::string tmpl = (std::filesystem::temp_directory_path() / "kvfuzz-mbk-XXXXXX").string();
        int fd = mkstemp(tmpl.data());
        if (fd >= 0) close(fd);
        return std::string(tmpl);
    }();
    return path;
}

void WriteAll(const std::string& path, const uint8_t* data, size_t size)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
}

template <typename Table>
void ReadEverything(Table& table)
{
    std::string record;
    // IDs are capped at 4096, so a huge last ID read from the input cannot keep one run looping
    // for long.
    for (int id = 0; id <= table.LastID() && id < 4096; ++id) table.Get(id, record);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = TempPath();
    WriteAll(path, data, size);
    {
        // The same bytes are read as a keyed and as a plain table, each with a 4-entry cache; IDOf
        // runs a key search.
        TSynBigTableString keyed(path, 4);
        ReadEverything(keyed);
        std::string record;
        for (const std::string& key : keyed.Keys()) keyed.Get(key, record);
        keyed.IDOf("Subject");
    }
    {
        TSynBigTable plain(path, 4);
        ReadEverything(plain);
    }
    return 0;
}
