// libFuzzer target: any bytes as a received message; the parse gives a record, keeps every file it writes in the
// view folder, writes no more files than its bound, and gives each listed part a file of the listed size.
#include "KvEmailCommon.h"
#include "KvTextRoutines.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {
std::string gCacheHome;
int gRuns = 0;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::string folder = (std::filesystem::temp_directory_path() / "kvfuzz-mail-XXXXXX").string();
    if (!mkdtemp(folder.data())) std::abort();
    gCacheHome = folder;
    setenv("XDG_CACHE_HOME", folder.c_str(), 1);
    std::atexit([] { std::filesystem::remove_all(gCacheHome); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::filesystem::path folder = gCacheHome + "/Quillmate";
    if (++gRuns % 1000 == 0) std::filesystem::remove_all(folder);
    TKvMimeObj mime;
    TKvContentIdMap contentIds;
    LoadMailFromBytes(mime, std::string(reinterpret_cast<const char*>(data), size), contentIds);
    if (!mime.Parsed || mime.HtmlPart) std::abort();
    if (std::filesystem::path(mime.HtmlFile).parent_path() != folder) std::abort();
    int unpacked = 0;
    for (const std::string& entry : mime.Attachments) {
        std::string path = entry.substr(entry.rfind('=') + 1);
        if (path.empty()) continue;
        ++unpacked;
        if (std::filesystem::path(path).parent_path() != folder) std::abort();
        std::string listedSize = kv::GetToken(entry, 2, "=");
        if (std::to_string(std::filesystem::file_size(path)) != listedSize && !listedSize.empty()) std::abort();
    }
    if (unpacked > KvEmailCommon::kMaxUnpackedParts) std::abort();
    for (const auto& [id, localName] : contentIds.Entries())
        if (localName.find('/') != std::string::npos) std::abort();
    return 0;
}
