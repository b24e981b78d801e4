/*
 * Wraps one chmlib handle, opened in the constructor and closed in the destructor. Read resolves a
 * single object by path and copies all of its bytes. Objects walks the archive and collects the
 * paths of its normal files. Both return an empty result when the open failed.
 */
#include "KvHelpFile.h"

#include <chm_lib.h>

TKvHelpFile::TKvHelpFile(const std::string& path) : path_(path), file_(chm_open(path.c_str())) {}

TKvHelpFile::~TKvHelpFile()
{
    if (file_) chm_close(file_);
}

std::optional<std::string> TKvHelpFile::Read(const std::string& objectPath) const
{
    if (!file_ || objectPath.empty()) return std::nullopt;
    // chmlib resolves paths from the archive root, so "page.htm" becomes "/page.htm".
    const std::string path = objectPath.front() == '/' ? objectPath : "/" + objectPath;
    chmUnitInfo unit {};
    if (chm_resolve_object(file_, path.c_str(), &unit) != CHM_RESOLVE_SUCCESS) return std::nullopt;
    std::string bytes(static_cast<std::size_t>(unit.length), '\0');
    // A zero-length object is returned as an empty string without a retrieve call.
    if (unit.length == 0) return bytes;
    const LONGINT64 read =
        chm_retrieve_object(file_, &unit, reinterpret_cast<unsigned char*>(bytes.data()), 0, unit.length);
    // A short read gives nothing rather than a truncated object.
    if (read != static_cast<LONGINT64>(unit.length)) return std::nullopt;
    return bytes;
}

std::vector<std::string> TKvHelpFile::Objects() const
{
    std::vector<std::string> paths;
    if (!file_) return paths;
    chm_enumerate(
        file_, CHM_ENUMERATE_FILES | CHM_ENUMERATE_NORMAL,
        [](chmFile*, chmUnitInfo* unit, void* context) {
            static_cast<std::vector<std::string>*>(context)->push_back(unit->path);
            return CHM_ENUMERATOR_CONTINUE;
        },
        &paths);
    return paths;
}
