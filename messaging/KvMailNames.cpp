/*
 * Builds the file names and paths the mail code stores messages and their parts under. Most names
 * start with TextDigest, an MD5 hex digest of text converted to GB18030. The digested text
 * includes DateStamp, so the same inputs always give the same name. Names taken from a mail first
 * pass through SafeBareName, and the path functions join InternetCacheFolder and "/" to a bare
 * name.
 */
#include "KvMailNames.h"

#include "Codecs.h"
#include "KvEmailCommon.h"
#include "KvTextRoutines.h"

#include <charconv>
#include <cstdio>

namespace KvMailNames {

namespace {
// Leaves room for the 49 digits, "-" and "_" put in front of inline part names.
constexpr std::size_t kMaxBareName = 200;
// An extension longer than this is not kept when a long name is shortened.
constexpr std::size_t kMaxKeptExtension = 16;

// Cuts UTF-8 text to at most max bytes without splitting a character.
std::string CutUtf8(std::string_view text, std::size_t max)
{
    if (text.size() <= max) return std::string(text);
    std::size_t end = max;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return std::string(text.substr(0, end));
}
}  // namespace

std::string DateStamp(kv::TDateTime date)
{
    kv::TDateTimeParts p = kv::DecodeDateTime(date);
    // With fields in range the stamp is 23 characters; snprintf truncates anything longer to fit
    // the buffer.
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d:%03d", p.year, p.month, p.day, p.hour, p.minute,
                  p.second, p.msec);
    return text;
}

std::string SafeBareName(std::string_view name)
{
    // Invalid bytes become '?'.
    std::string clean = kv::IsValidUtf8(name) ? std::string(name) : kv::ConvertCharset(name, "UTF-8", "UTF-8");
    for (char& c : clean) {
        unsigned char u = static_cast<unsigned char>(c);
        // Bytes from 0x80 up are left alone, so UTF-8 characters survive.
        if (u < 0x20 || u == 0x7F || c == ';' || c == '=') c = '_';
    }
    std::size_t slash = clean.find_last_of("/\\");
    // Keeps only what follows the last slash or backslash, so "a/b\\c.txt" becomes "c.txt".
    if (slash != std::string::npos) clean.erase(0, slash + 1);
    std::string bare(kv::TrimBlanks(clean));
    if (bare.size() > kMaxBareName) {
        std::string ext = FileExtension(bare);
        if (ext.size() > kMaxKeptExtension) ext.clear();
        // Example: a 250-byte name ending in ".pdf" becomes its first 196 bytes followed by
        // ".pdf", 200 bytes in all. An extension over 16 bytes is dropped, and the name is simply
        // cut to 200.
        bare = CutUtf8(bare, kMaxBareName - ext.size()) + ext;
    }
    while (!bare.empty() && (static_cast<unsigned char>(bare.back()) <= ' ' || bare.back() == '.')) bare.pop_back();
    if (bare.empty()) return "_";
    return bare;
}

std::string FileExtension(std::string_view bareName)
{
    std::size_t dot = bareName.rfind('.');
    return dot == std::string_view::npos ? std::string() : std::string(bareName.substr(dot));
}

std::string TextDigest(std::string_view text)
{
    // The digest is taken over the GB18030 bytes, not over the UTF-8 input.
    return kv::BytesToHex(kv::MD5(kv::ConvertCharset(text, "UTF-8", "GB18030")));
}

std::string PreviewPageName(std::string_view subject, kv::TDateTime date)
{
    return TextDigest(std::string(subject) + DateStamp(date)) + ".html";
}

// 16 hex digits are the digest's first 8 bytes.
std::string BytesDigest(std::string_view bytes) { return kv::BytesToHex(kv::MD5(bytes)).substr(0, 16); }

std::string AttachmentFileName(std::string_view fileName, kv::TDateTime date, std::size_t index, std::uint64_t size)
{
    std::string bare = SafeBareName(fileName);
    // The number in the name counts from 1. Example: "a.txt" at index 0 with size 1234 gives
    // "<digest>-1-1234.txt".
    return TextDigest(bare + DateStamp(date)) + "-" + std::to_string(index + 1) + "-" + std::to_string(size) +
           FileExtension(bare);
}

std::string InlinePartFileName(std::string_view rawContentId, std::string_view fileName, std::string_view bytes)
{
    // A part without a file name (allowed for pictures) keeps the bare "digests_" name.
    return TextDigest(rawContentId) + "-" + BytesDigest(bytes) + "_" +
           (fileName.empty() ? std::string() : SafeBareName(fileName));
}

std::string PreviewPagePath(std::string_view subject, kv::TDateTime date)
{
    return InternetCacheFolder() + "/" + PreviewPageName(subject, date);
}

std::string AttachmentPath(std::string_view fileName, kv::TDateTime date, std::size_t index, std::uint64_t size)
{
    return InternetCacheFolder() + "/" + AttachmentFileName(fileName, date, index, size);
}

std::string AttachmentFileNameOfEntry(std::string_view entry, kv::TDateTime date, std::size_t index)
{
    std::string size = kv::GetToken(entry, 2, "=");
    std::uint64_t bytes = 0;
    auto [end, error] = std::from_chars(size.data(), size.data() + size.size(), bytes);
    // Rejects a size that is empty, has anything but digits, or overflows 64 bits.
    if (size.empty() || error != std::errc() || end != size.data() + size.size()) return {};
    if (index >= static_cast<std::size_t>(KvEmailCommon::kMaxUnpackedParts)) return {};
    return AttachmentFileName(kv::GetToken(entry, 1, "="), date, index, bytes);
}

std::string AttachmentPathOfEntry(std::string_view entry, kv::TDateTime date, std::size_t index)
{
    std::string name = AttachmentFileNameOfEntry(entry, date, index);
    // A rejected entry yields an empty path, not just the folder followed by "/".
    return name.empty() ? name : InternetCacheFolder() + "/" + name;
}

std::string MailFileName(std::string_view from, std::string_view subject, kv::TDateTime date, int mailNo)
{
    // The parts are joined without separators before the digest is taken.
    return TextDigest(std::string(from) + std::string(subject) + DateStamp(date) + std::to_string(mailNo)) + ".eml";
}

}  // namespace KvMailNames
