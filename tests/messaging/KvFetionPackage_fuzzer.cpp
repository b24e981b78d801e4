// The SIP-C packet reader on arbitrary bytes: packets one after another until the bytes end or one breaks, with and
// without the main connection's "." rule, in small pieces.
#include "HttpMemorySource.h"
#include "KvFetionPackage.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    const bool main = data[0] & 1;
    THttpMemorySource source(std::string(reinterpret_cast<const char*>(data + 1), size - 1), (data[0] >> 1) + 1);
    KvFetion::TPackageReadOptions options;
    options.MainConnection = main;
    options.BodyWait = 0;
    options.PieceWait = 0;
    std::string nonce;
    TKvFetionPackage packet;
    for (int i = 0; i < 64; ++i) {
        if (KvFetion::ReadPackage(source, packet, options, &nonce) != KvFetion::Read_Packet) break;
        int code = 0;
        KvFetion::StatusOf(packet.FirstLine, code);
    }
    return 0;
}
