/*
 * Provides byte-string codecs: Base64, quoted-printable and hex encoding, MD5, SHA1 and HMAC-MD5
 * digests, random bytes and AES-128-ECB through OpenSSL, and charset conversion through iconv.
 * Conversion takes its converter from a per-thread cache of open iconv handles, moved to the front
 * on each use, and small texts are converted in a per-thread scratch buffer. GBK length counting
 * and cutting convert one UTF-8 character at a time through the same cache. An unknown charset
 * pair, failed random generation and cipher errors raise Exception.
 */
#include "Codecs.h"

#include "Exception.h"

#include <algorithm>
#include <cerrno>
#include <iconv.h>
#include <memory>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/md5.h>
#include <openssl/rand.h>
#include <openssl/sha.h>
#include <vector>

namespace kv {

namespace {
// Indexed by a 6-bit value, 0 to 63.
const char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Inverse of kBase64Alphabet; -1 marks characters that DecodeBase64 skips.
int Base64Value(unsigned char c)
{
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// len is set to the digest's size: 16 bytes for MD5, 20 for SHA1.
std::string EvpDigest(const EVP_MD* md, std::string_view bytes)
{
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_Digest(bytes.data(), bytes.size(), out, &len, md, nullptr);
    return std::string(reinterpret_cast<char*>(out), len);
}

// A digest fetched once for the program's life: EVP_md5() and the like make the digest fetch its implementation
// from the provider on every use.
const EVP_MD* FetchedDigest(const char* name, const EVP_MD* builtin)
{
    const EVP_MD* fetched = EVP_MD_fetch(nullptr, name, nullptr);
    return fetched ? fetched : builtin;
}
}  // namespace

std::string EncodeBase64(std::string_view bytes)
{
    std::string out;
    // Rounds up to whole 4-character groups: 4 bytes need 8 characters.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    // Runs only while a full group of three bytes remains; one or two leftover bytes go to the
    // tail below.
    for (; i + 2 < bytes.size(); i += 3) {
        unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                     static_cast<unsigned char>(bytes[i + 2]);
        out += kBase64Alphabet[(v >> 18) & 63];
        out += kBase64Alphabet[(v >> 12) & 63];
        out += kBase64Alphabet[(v >> 6) & 63];
        out += kBase64Alphabet[v & 63];
    }
    // Example "Ma": v = 0x4D6100 gives 19, 22 and 4, so "TWE" plus one '='; one leftover byte gets
    // two '='.
    std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        if (rest == 2) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        out += kBase64Alphabet[(v >> 18) & 63];
        out += kBase64Alphabet[(v >> 12) & 63];
        out += rest == 2 ? kBase64Alphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::string DecodeBase64(std::string_view text)
{
    std::string out;
    out.reserve(text.size() / 4 * 3);
    unsigned acc = 0;
    int bits = 0;
    for (unsigned char c : text) {
        // Stops at the first '=', and characters outside the alphabet, such as line breaks, are
        // skipped.
        if (c == '=') break;
        int v = Base64Value(c);
        if (v < 0) continue;
        acc = (acc << 6) | static_cast<unsigned>(v);
        bits += 6;
        // Each character adds 6 bits and a byte goes out once 8 are held; "TWE=" gives 18 bits,
        // two bytes and 2 discarded bits.
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((acc >> bits) & 0xFF);
        }
    }
    return out;
}

std::string EncodeQuotedPrintable(std::string_view bytes)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    std::size_t lineLen = 0;
    auto put = [&](const std::string& piece) {
        // Wraps before a piece would pass 75 characters; the soft break's '=' brings the line to
        // 76. An escape is never split across lines.
        if (lineLen + piece.size() > 75) {
            out += "=\r\n";
            lineLen = 0;
        }
        out += piece;
        lineLen += piece.size();
    };
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        // Only CR LF pairs pass as hard line breaks; a lone CR or LF is escaped as =0D or =0A.
        if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
            out += "\r\n";
            lineLen = 0;
            ++i;
            continue;
        }
        bool lineEndFollows = i + 1 == bytes.size() || bytes[i + 1] == '\r';
        // A blank before CR or at the end of the text is escaped, so a trailing space becomes =20.
        bool plain = (c >= 33 && c <= 126 && c != '=') || ((c == ' ' || c == '\t') && !lineEndFollows);
        if (plain) {
            put(std::string(1, static_cast<char>(c)));
        } else {
            put(std::string{'=', hex[c >> 4], hex[c & 15]});
        }
    }
    return out;
}

std::string DecodeQuotedPrintable(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c != '=') {
            out += c;
            continue;
        }
        // Soft line break: '=' then optional blanks, then CR LF or LF.
        std::size_t j = i + 1;
        while (j < text.size() && (text[j] == ' ' || text[j] == '\t')) ++j;
        if (j < text.size() && (text[j] == '\r' || text[j] == '\n')) {
            // A bare LF also ends a soft break; CR LF is consumed as one break.
            if (text[j] == '\r' && j + 1 < text.size() && text[j + 1] == '\n') ++j;
            i = j;
            continue;
        }
        // An '=' followed only by blanks at the end of the text is dropped.
        if (j == text.size()) {
            i = j;
            continue;
        }
        // "=3D" decodes to '='. An '=' without two hex digits is kept as written and the
        // characters after it are copied normally.
        if (i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

std::string MD5(std::string_view bytes)
{
    // The static is initialised once, so the fetch runs on the first call only.
    static const EVP_MD* const md5 = FetchedDigest("MD5", EVP_md5());
    return EvpDigest(md5, bytes);
}

std::string SHA1(std::string_view bytes)
{
    static const EVP_MD* const sha1 = FetchedDigest("SHA1", EVP_sha1());
    return EvpDigest(sha1, bytes);
}

std::string HMAC_MD5(std::string_view data, std::string_view key)
{
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    // The result is 16 bytes for MD5; the key is passed with an int length.
    HMAC(EVP_md5(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(data.data()),
         data.size(), out, &len);
    return std::string(reinterpret_cast<char*>(out), len);
}

std::string StrToHex(std::string_view bytes)
{
    static const char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    // Lowercase digits, two per byte, high nibble first.
    for (unsigned char c : bytes) {
        out += hex[c >> 4];
        out += hex[c & 15];
    }
    return out;
}

std::string HexToStr(std::string_view hex)
{
    std::string out;
    // Stops at the first pair that is not hex and ignores an odd trailing digit, so "4a6" gives
    // one byte, 0x4A.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        int hi = HexValue(hex[i]), lo = HexValue(hex[i + 1]);
        if (hi < 0 || lo < 0) break;
        out += static_cast<char>(hi * 16 + lo);
    }
    return out;
}

namespace {

// Converters stay open for the life of their thread, one per charset pair: opening one loads glibc's module for
// the charset, and closing the last converter of a module unloads it again, which costs far more than converting.
class TConverters {
public:
    TConverters() = default;
    TConverters(const TConverters&) = delete;
    TConverters& operator=(const TConverters&) = delete;
    ~TConverters()
    {
        // Runs at thread exit and closes every converter cached by that thread.
        for (const Entry& entry : entries_) iconv_close(entry.cd);
    }

    // The pair's converter in its initial state; (iconv_t)-1 when iconv does not know the pair.
    iconv_t Get(const char* from, const char* to)
    {
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            // A hit is rotated to the front, so the back holds the least recently used entry.
            if (entries_[i].from != from || entries_[i].to != to) continue;
            std::rotate(entries_.begin(), entries_.begin() + static_cast<std::ptrdiff_t>(i),
                        entries_.begin() + static_cast<std::ptrdiff_t>(i) + 1);
            // Null arguments reset the converter's shift state, so the previous conversion's state
            // cannot carry over.
            iconv(entries_.front().cd, nullptr, nullptr, nullptr, nullptr);
            return entries_.front().cd;
        }
        // iconv_open takes the target charset first.
        iconv_t cd = iconv_open(to, from);
        if (cd == reinterpret_cast<iconv_t>(-1)) return cd;
        // Charset names come from mail: the least recently used converter makes room.
        if (entries_.size() == kMaxOpen) {
            iconv_close(entries_.back().cd);
            entries_.pop_back();
        }
        entries_.insert(entries_.begin(), Entry{from, to, cd});
        return cd;
    }

    // Room for the converted text, kept between conversions of small texts.
    std::string& Scratch() { return scratch_; }

private:
    // The cap on open converters per thread.
    static constexpr std::size_t kMaxOpen = 16;

    struct Entry {
        std::string from, to;
        iconv_t cd;
    };
    std::vector<Entry> entries_;
    std::string scratch_;
};

TConverters& Converters()
{
    // Each thread has its own converters and scratch buffer, so no handle is used by two threads.
    thread_local TConverters converters;
    return converters;
}

iconv_t OpenConverter(const char* from, const char* to)
{
    iconv_t cd = Converters().Get(from, to);
    // An unknown charset pair reaches callers as Exception.
    if (cd == reinterpret_cast<iconv_t>(-1)) throw Exception(std::string("不支持的字符集转换：") + from + " -> " + to);
    return cd;
}

// A text up to this size converts in the thread's scratch room; a larger one in room of its own.
constexpr std::size_t kMaxScratchInput = 64 * 1024;

}  // namespace

std::string ConvertCharset(std::string_view bytes, const char* from, const char* to)
{
    iconv_t cd = OpenConverter(from, to);
    std::string own;
    // A large input gets its own buffer so the scratch buffer, which only grows, does not keep it.
    std::string& out = bytes.size() <= kMaxScratchInput ? Converters().Scratch() : own;
    // Room for four output bytes per input byte plus 16; the E2BIG branch grows it when that is
    // not enough.
    if (out.size() < bytes.size() * 4 + 16) out.resize(bytes.size() * 4 + 16);
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    char* dst = out.data();
    size_t outLeft = out.size();
    while (inLeft > 0) {
        size_t r = iconv(cd, &in, &inLeft, &dst, &outLeft);
        // Success means all the input was converted.
        if (r != static_cast<size_t>(-1)) break;
        if (errno == E2BIG) {
            // Work from the offset, because resize may move the buffer.
            size_t used = static_cast<size_t>(dst - out.data());
            out.resize(out.size() * 2);
            dst = out.data() + used;
            outLeft = out.size() - used;
            continue;
        }
        // An invalid or cut sequence: one '?' for the offending byte, then go on.
        ++in;
        --inLeft;
        // Makes room for the '?' written below.
        if (outLeft == 0) {
            size_t used = static_cast<size_t>(dst - out.data());
            out.resize(out.size() * 2);
            dst = out.data() + used;
            outLeft = out.size() - used;
        }
        *dst++ = '?';
        --outLeft;
        // Resets the shift state after the failed sequence before conversion resumes.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    // Returns a copy of the used part, so the scratch buffer is free for the next call.
    return std::string(out.data(), static_cast<size_t>(dst - out.data()));
}

bool IsValidUtf8(std::string_view bytes)
{
    for (std::size_t i = 0; i < bytes.size();) {
        const unsigned char lead = static_cast<unsigned char>(bytes[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        std::size_t length;
        char32_t code, min;
        // The lead byte gives the length and its payload bits; continuation bytes (10xxxxxx) and
        // leads F8 and above end in the else branch.
        if ((lead & 0xE0) == 0xC0) {
            length = 2, code = lead & 0x1F, min = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3, code = lead & 0x0F, min = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4, code = lead & 0x07, min = 0x10000;
        } else {
            return false;
        }
        if (i + length > bytes.size()) return false;
        for (std::size_t k = 1; k < length; ++k) {
            const unsigned char next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            code = (code << 6) | (next & 0x3F);
        }
        // Rejects overlong forms, values above U+10FFFF and surrogates: C0 80 decodes to 0, below
        // 0x80, and ED A0 80 decodes to 0xD800.
        if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        i += length;
    }
    return true;
}

std::string GbkToUtf8(std::string_view gbk) { return ConvertCharset(gbk, "GBK", "UTF-8"); }
std::string Utf8ToGbk(std::string_view utf8) { return ConvertCharset(utf8, "UTF-8", "GBK"); }

namespace {
std::size_t Utf8CharLength(unsigned char lead)
{
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return 4;
    // An invalid lead counts as one byte so the scan still advances.
    return 1;
}

// Calls visit(offset, utf8Length, gbkLength) for each character; stops when visit answers false.
template <typename Visit>
void ForEachGbkChar(std::string_view utf8, Visit visit)
{
    iconv_t cd = OpenConverter("UTF-8", "GBK");
    for (std::size_t pos = 0; pos < utf8.size();) {
        // Clamped so a truncated sequence at the end stays inside the text.
        std::size_t len = std::min(Utf8CharLength(static_cast<unsigned char>(utf8[pos])), utf8.size() - pos);
        // ASCII counts one byte without calling iconv; a character that fails to convert also
        // counts one.
        std::size_t gbk = 1;
        if (len > 1) {
            char out[8];
            char* in = const_cast<char*>(utf8.data() + pos);
            size_t inLeft = len;
            char* dst = out;
            size_t outLeft = sizeof out;
            if (iconv(cd, &in, &inLeft, &dst, &outLeft) != static_cast<size_t>(-1))
                gbk = sizeof out - outLeft;
            // Each character starts from a reset state.
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
        if (!visit(pos, len, gbk)) return;
        pos += len;
    }
}
}  // namespace

std::size_t GbkLength(std::string_view utf8)
{
    std::size_t total = 0;
    // Example "a中" gives 1 + 2 = 3 GBK bytes.
    ForEachGbkChar(utf8, [&](std::size_t, std::size_t, std::size_t gbk) {
        total += gbk;
        return true;
    });
    return total;
}

std::string CutToGbkLength(std::string_view utf8, std::size_t maxBytes)
{
    std::size_t total = 0, end = 0;
    // Only whole characters are kept: "a中b" with maxBytes 2 stops at 中 (1 + 2 > 2) and returns
    // "a".
    ForEachGbkChar(utf8, [&](std::size_t pos, std::size_t len, std::size_t gbk) {
        if (total + gbk > maxBytes) return false;
        total += gbk;
        end = pos + len;
        return true;
    });
    return std::string(utf8.substr(0, end));
}

std::string RandomBytes(std::size_t count)
{
    std::string out(count, '\0');
    // RAND_bytes returns 1 on success; a zero count skips the call and returns an empty string.
    if (count > 0 && RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(count)) != 1)
        throw Exception("无法取得随机数据");
    return out;
}

namespace {
std::string AesEcb(std::string_view key16, std::string_view blocks, bool encrypt)
{
    // The key must be exactly 16 bytes, and the data must be whole 16-byte blocks because padding
    // is off.
    if (key16.size() != 16 || blocks.size() % 16 != 0) throw Exception(encrypt ? "Encrypt stream error." : "Decrypt stream error.");
    std::unique_ptr<EVP_CIPHER_CTX, void (*)(EVP_CIPHER_CTX*)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    // The extra 16 bytes leave room for EVP_CipherFinal_ex's output after the update.
    std::string out(blocks.size() + 16, '\0');
    int len = 0, fin = 0;
    bool ok = ctx && EVP_CipherInit_ex(ctx.get(), EVP_aes_128_ecb(), nullptr,
                                       reinterpret_cast<const unsigned char*>(key16.data()), nullptr, encrypt ? 1 : 0) == 1;
    // Without padding the output has the same length as the input.
    ok = ok && EVP_CIPHER_CTX_set_padding(ctx.get(), 0) == 1;
    ok = ok && EVP_CipherUpdate(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &len,
                                reinterpret_cast<const unsigned char*>(blocks.data()), static_cast<int>(blocks.size())) == 1;
    ok = ok && EVP_CipherFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(out.data()) + len, &fin) == 1;
    if (!ok) throw Exception(encrypt ? "Encrypt stream error." : "Decrypt stream error.");
    out.resize(static_cast<size_t>(len + fin));
    return out;
}
}  // namespace

std::string Aes128EcbEncrypt(std::string_view key16, std::string_view blocks) { return AesEcb(key16, blocks, true); }
std::string Aes128EcbDecrypt(std::string_view key16, std::string_view blocks) { return AesEcb(key16, blocks, false); }

}  // namespace kv
