// Any byte text: no crash, and the results stay within the buffer sizes that callers are told to provide.
#include "KvImeCodeInternal.h"

#include <cstdint>
#include <cstdlib>
#include <string>

using namespace KvImeCode;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    text = text.substr(0, text.find('\0'));  // the exports see a zero-terminated text
    const std::size_t n = text.size();
    const TKvWbCodeTable& table = WbTable();

    if (WbCodes(table, text, true, kMaxLength).size() > n)
        std::abort();
    if (WbCodes(table, text, false, kMaxLength).size() * 2 > n * 5)
        std::abort();
    if (ConvertToPinyin(text, kPyKeepSingleBytes, kMaxLength).size() > n)
        std::abort();
    if (ConvertToPinyin(text, kPyKeepSingleBytes | kPyWholeSyllables, kMaxLength).size() > n * 3)
        std::abort();
    const int limit = size ? data[0] : 0;
    if (ConvertToPinyin(text, size ? data[size - 1] & 7 : 0, limit).size() > static_cast<std::size_t>(limit))
        std::abort();
    if (WbCodes(table, text, false, limit).size() > static_cast<std::size_t>(limit))
        std::abort();
    return 0;
}
