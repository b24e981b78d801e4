// Stands in for the codec units of the socket library: Base64, quoted-printable, digests, hex, charsets, AES.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kv {

std::string EncodeBase64(std::string_view bytes);
// Skips characters outside the alphabet (line breaks, blanks); stops at the first '='.
std::string DecodeBase64(std::string_view text);

// Soft line breaks keep lines at most 76 characters; CR LF pairs of the text stay hard breaks.
std::string EncodeQuotedPrintable(std::string_view bytes);
std::string DecodeQuotedPrintable(std::string_view text);

std::string MD5(std::string_view bytes);                           // 16 raw bytes
std::string SHA1(std::string_view bytes);                          // 20 raw bytes
std::string HMAC_MD5(std::string_view data, std::string_view key); // 16 raw bytes

std::string StrToHex(std::string_view bytes);  // lower-case hex digits
std::string HexToStr(std::string_view hex);    // stops at the first pair that is not hex

// Charset conversion through iconv. Bytes that do not convert become '?'.
std::string ConvertCharset(std::string_view bytes, const char* from, const char* to);
// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or code points past U+10FFFF).
bool IsValidUtf8(std::string_view bytes);
std::string GbkToUtf8(std::string_view gbk);
std::string Utf8ToGbk(std::string_view utf8);
// Lengths the design counts in GBK bytes, on UTF-8 text: a character GBK lacks counts as its '?' (one byte).
std::size_t GbkLength(std::string_view utf8);
// The longest head of the text whose GBK form takes at most maxBytes; never cuts a character in two.
std::string CutToGbkLength(std::string_view utf8, std::size_t maxBytes);

std::string RandomBytes(std::size_t count);

// AES-128 in ECB mode without padding; the data must be a whole number of 16-byte blocks, the key 16 bytes.
std::string Aes128EcbEncrypt(std::string_view key16, std::string_view blocks);
std::string Aes128EcbDecrypt(std::string_view key16, std::string_view blocks);

}  // namespace kv
