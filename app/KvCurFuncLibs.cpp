#include "KvCurFuncLibs.h"

#include "Codecs.h"
#include "KvImeCode.h"

#include <cstring>

namespace {
// The library speaks GBK: a zeroed 256-byte buffer, the first-letters flag, the result read up to its first zero.
template <typename Lookup>
std::string Initials(const std::string& text, Lookup lookup)
{
    char buffer[256];
    std::memset(buffer, 0, sizeof buffer);
    const std::string gbk = kv::Utf8ToGbk(text);
    lookup(gbk.c_str(), 1, buffer, sizeof buffer - 1);
    return kv::GbkToUtf8(std::string(buffer, strnlen(buffer, sizeof buffer)));
}
}  // namespace

namespace KvCurFuncLibs {
std::string GetPyInitials(const std::string& text) { return Initials(text, KvGetPyCodeBounded); }
std::string GetWbInitials(const std::string& text) { return Initials(text, KvGetWbCodeBounded); }
}  // namespace KvCurFuncLibs
