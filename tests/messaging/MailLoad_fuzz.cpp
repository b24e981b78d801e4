// libFuzzer target: any bytes as a received message; the parse gives a record and keeps every file it writes in
// the view folder.
#include "KvEmailCommon.h"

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
    for (const std::string& entry : mime.Attachments)
        if (std::filesystem::path(entry.substr(entry.rfind('=') + 1)).parent_path() != folder) std::abort();
    for (const auto& [id, localName] : contentIds.Entries())
        if (localName.find('/') != std::string::npos) std::abort();
    return 0;
}
