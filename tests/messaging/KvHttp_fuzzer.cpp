// Feeds arbitrary bytes to the HTTP response reader as a connection's answer: it must read or give up, never crash.
#include "HttpMemorySource.h"
#include "KvHttp.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    const uint8_t flags = data[0];
    THttpMemorySource source(std::string(reinterpret_cast<const char*>(data) + 1, size - 1), (flags >> 3) + 1);
    KvHttp::TReadOptions options;
    options.HeadOnly = flags & 1;
    options.KeepAlive = flags & 2;
    options.ViaProxy = flags & 4;
    options.Timeout = 10;
    KvHttp::TResponse r = KvHttp::ReadResponse(source, options);
    if (r.Body.size() > static_cast<std::size_t>(KvHttp::kMaxBodySize)) __builtin_trap();
    if (!r.Complete && !r.CloseConnection) __builtin_trap();
    return 0;
}
