// GLib names a struct member "signals", which Qt defines as a keyword: GMime goes first.
#include <gmime/gmime.h>

#include "KvEmailCommon.h"

#include "Codecs.h"
#include "Exception.h"
#include "KvFiles.h"
#include "KvHtmlDocument.h"
#include "KvHtmlParser.h"
#include "KvMailFraming.h"
#include "KvMailNames.h"
#include "KvMailPreview.h"
#include "SysUtils.h"

#include <QDir>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

std::string TKvContentIdMap::Value(std::string_view name) const
{
    for (const auto& [key, value] : entries_)
        if (kv::SameTextAscii(key, name)) return value;
    return {};
}

namespace {

std::string ViewFolderPath()
{
    const char* cacheHome = std::getenv("XDG_CACHE_HOME");
    std::string base = cacheHome && cacheHome[0] == '/' ? std::string(cacheHome)
                                                         : QDir::homePath().toStdString() + "/.cache";
    return base + "/Quillmate";
}

// A folder that cannot be made shows when a file is written into it. One left open to others by an earlier version
// is closed: the pages and parts in it are the user's mail.
void MakeViewFolder(const std::string& folder)
{
    kv::CreateFolders(folder);
    kv::ClosePrivateFolder(folder);
}

}  // namespace

std::string InternetCacheFolder()
{
    // Made once per path; a folder removed since is made again when a file is written into it.
    static std::mutex lock;
    static std::string made;
    std::string folder = ViewFolderPath();
    std::lock_guard<std::mutex> guard(lock);
    if (folder != made) {
        MakeViewFolder(folder);
        made = folder;
    }
    return folder;
}

namespace {

// ---- encoded words and Base64 ----

int Base64Value(char c)
{
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// Longer than any word a mailer writes; keeps the search for a word's end short.
constexpr std::size_t kMaxWordText = 1024;

struct TEncodedWord {
    std::size_t start = 0, stop = 0;  // "=?" to past "?="
    std::string charset;              // without a language
    char encoding = 'B';
    std::string_view text;
};

bool IsWordCharsetChar(char c)
{
    return static_cast<unsigned char>(c) > ' ' && c != '?' && c != '"' && c != '(' && c != ')' && c != '<' &&
           c != '>' && c != ',' && c != ';' && c != ':' && c != '\\' && c != '[' && c != ']' && c != '=';
}

// The encoded word that starts at "=?" at the position, if one does.
bool ReadEncodedWord(std::string_view text, std::size_t at, TEncodedWord& word)
{
    if (text.substr(at, 2) != "=?") return false;
    std::size_t i = at + 2;
    while (i < text.size() && IsWordCharsetChar(text[i])) ++i;
    if (i == at + 2 || i + 3 > text.size() || text[i] != '?') return false;
    char encoding = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i + 1])));
    if ((encoding != 'B' && encoding != 'Q') || text[i + 2] != '?') return false;
    std::size_t payload = i + 3;
    std::size_t end = text.substr(0, payload + kMaxWordText).find("?=", payload);
    if (end == std::string_view::npos) return false;
    for (std::size_t j = payload; j < end; ++j)
        if (text[j] == ' ' || text[j] == '\t' || text[j] == '\r' || text[j] == '\n') return false;
    std::string charset(text.substr(at + 2, i - at - 2));
    charset = charset.substr(0, charset.find('*'));
    if (charset.empty()) return false;
    word = {at, end + 2, kv::LowerAscii(charset), encoding, text.substr(payload, end - payload)};
    return true;
}

std::string WordBytes(const TEncodedWord& word)
{
    if (word.encoding == 'B') return KvEmailCommon::DecodeBase64Text(word.text);
    std::string bytes;
    for (std::size_t i = 0; i < word.text.size(); ++i) {
        char c = word.text[i];
        if (c == '_') {
            bytes += ' ';
        } else if (c == '=' && i + 2 < word.text.size() && std::isxdigit(static_cast<unsigned char>(word.text[i + 1])) &&
                   std::isxdigit(static_cast<unsigned char>(word.text[i + 2]))) {
            bytes += static_cast<char>(std::stoi(std::string(word.text.substr(i + 1, 2)), nullptr, 16));
            i += 2;
        } else {
            bytes += c;
        }
    }
    return bytes;
}

// ---- GMime plumbing ----

void EnsureGMime()
{
    static std::once_flag once;
    std::call_once(once, [] { g_mime_init(); });
}

struct GObjectUnref {
    void operator()(gpointer object) const
    {
        if (object) g_object_unref(object);
    }
};
template <class T>
using GRef = std::unique_ptr<T, GObjectUnref>;

struct GFree {
    void operator()(gpointer memory) const { g_free(memory); }
};

struct OptionsFree {
    void operator()(GMimeParserOptions* options) const { g_mime_parser_options_free(options); }
};
using TParserOptions = std::unique_ptr<GMimeParserOptions, OptionsFree>;

// Loose reading everywhere; raw 8-bit text is UTF-8 when it is valid UTF-8, else GBK. Made once per thread.
GMimeParserOptions* ParserOptions()
{
    EnsureGMime();
    thread_local const TParserOptions options = [] {
        TParserOptions made(g_mime_parser_options_new());
        static const char* fallback[] = {"utf-8", "gb18030", nullptr};
        g_mime_parser_options_set_fallback_charsets(made.get(), fallback);
        g_mime_parser_options_set_rfc2047_compliance_mode(made.get(), GMIME_RFC_COMPLIANCE_LOOSE);
        g_mime_parser_options_set_address_compliance_mode(made.get(), GMIME_RFC_COMPLIANCE_LOOSE);
        g_mime_parser_options_set_parameter_compliance_mode(made.get(), GMIME_RFC_COMPLIANCE_LOOSE);
        return made;
    }();
    return options.get();
}

// The room of this thread's that holds the bytes of the message being read, reused from message to message; one
// grown past a megabyte is let go once its message is.
class TMessageRoom {
public:
    TMessageRoom() = default;
    TMessageRoom(const TMessageRoom&) = delete;
    TMessageRoom& operator=(const TMessageRoom&) = delete;
    ~TMessageRoom()
    {
        if (Array()->len > kKeptBytes) {
            g_byte_array_unref(Array());
            Array() = nullptr;
        }
    }
    GByteArray* Fill(std::string_view bytes)
    {
        g_byte_array_set_size(Array(), 0);
        return g_byte_array_append(Array(), reinterpret_cast<const guint8*>(bytes.data()),
                                   static_cast<guint>(bytes.size()));
    }

private:
    static constexpr guint kKeptBytes = 1u << 20;
    static GByteArray*& Array()
    {
        thread_local struct TKept {
            GByteArray* array = nullptr;
            ~TKept() { if (array) g_byte_array_unref(array); }
        } kept;
        if (!kept.array) kept.array = g_byte_array_new();
        return kept.array;
    }
};

// The message's content streams read the room's bytes: the room outlives the message.
GRef<GMimeMessage> ParseMessage(TMessageRoom& room, std::string_view bytes, GMimeParserOptions* options)
{
    GRef<GMimeStream> stream(g_mime_stream_mem_new_with_byte_array(room.Fill(bytes)));
    g_mime_stream_mem_set_owner(GMIME_STREAM_MEM(stream.get()), FALSE);
    // One parser per thread, set to each message's stream in turn: a new one allocates its buffers each time.
    thread_local const GRef<GMimeParser> parser(g_mime_parser_new());
    thread_local const GRef<GMimeStream> nothing(g_mime_stream_mem_new());
    g_mime_parser_init_with_stream(parser.get(), stream.get());
    GRef<GMimeMessage> message(g_mime_parser_construct_message(parser.get(), options));
    // The parser lets go of the message's stream here, not at the next message, when the room may have gone.
    g_mime_parser_init_with_stream(parser.get(), nothing.get());
    return message;
}

std::string Str(const char* text) { return text ? std::string(text) : std::string(); }

std::string StreamBytes(GMimeStream* stream)
{
    GByteArray* array = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(stream));
    return array ? std::string(reinterpret_cast<const char*>(array->data), array->len) : std::string();
}

// What is left of a stream, read straight into a string: sized from the stream's length where it knows it.
std::string ReadWholeGStream(GMimeStream* stream)
{
    std::string bytes;
    const gint64 length = g_mime_stream_length(stream);
    if (length > 0) bytes.reserve(static_cast<std::size_t>(length));
    char buffer[4096];
    while (!g_mime_stream_eos(stream)) {
        const ssize_t got = g_mime_stream_read(stream, buffer, sizeof buffer);
        if (got <= 0) break;
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    return bytes;
}

// The header's value as it stands in the mail, unfolded; empty when the object has no such header.
std::string RawHeader(GMimeObject* object, const char* name)
{
    GMimeHeaderList* headers = object ? g_mime_object_get_header_list(object) : nullptr;
    GMimeHeader* header = headers ? g_mime_header_list_get_header(headers, name) : nullptr;
    const char* raw = header ? g_mime_header_get_raw_value(header) : nullptr;
    if (!raw) return {};
    std::unique_ptr<char, GFree> unfolded(g_mime_utils_header_unfold(raw));
    return std::string(kv::TrimBlanks(Str(unfolded.get())));
}

// A header's text with its encoded words decoded, adjacent words of one charset as one run of bytes.
std::string DecodedHeader(GMimeParserOptions* options, GMimeObject* object, const char* name)
{
    std::string raw = RawHeader(object, name);
    if (raw.empty()) return {};
    std::unique_ptr<char, GFree> text(
        g_mime_utils_header_decode_text(options, KvEmailCommon::JoinEncodedWords(raw).c_str()));
    return std::string(kv::TrimBlanks(Str(text.get())));
}

// The Date header's time: a zone written against the time ("11:36:12+0000") is read as the zone.
kv::TDateTime HeaderDate(GMimeObject* object)
{
    std::string raw = RawHeader(object, "Date");
    if (raw.empty()) return 0;
    std::string date;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        char c = raw[i];
        if (i > 0 && std::isdigit(static_cast<unsigned char>(raw[i - 1])) &&
            (c == '+' || c == '-' || std::isalpha(static_cast<unsigned char>(c)))) {
            std::size_t j = i;
            while (j > 0 && (std::isdigit(static_cast<unsigned char>(raw[j - 1])) || raw[j - 1] == ':')) --j;
            if (raw.substr(j, i - j).find(':') != std::string::npos) date += ' ';
        }
        date += c;
    }
    GDateTime* when = g_mime_utils_header_decode_date(date.c_str());
    if (!when) return 0;
    qint64 ms = static_cast<qint64>(g_date_time_to_unix(when)) * 1000 + g_date_time_get_microsecond(when) / 1000;
    g_date_time_unref(when);
    return kv::DateTimeFromEpochMs(ms);
}

// The parameter of a header's value (charset=, name=, filename=), read with its encoded words joined.
std::string HeaderParameter(GMimeParserOptions* options, GMimeObject* object, const char* header, const char* name)
{
    std::string raw = RawHeader(object, header);
    if (raw.empty()) return {};
    // A parameter's name is never encoded: a value that does not spell it has no such parameter.
    const std::string_view wanted(name);
    const auto spelled = std::search(raw.begin(), raw.end(), wanted.begin(), wanted.end(), [](char a, char b) {
        return g_ascii_tolower(a) == g_ascii_tolower(b);
    });
    if (spelled == raw.end()) return {};
    std::string joined = KvEmailCommon::JoinEncodedWords(raw);
    if (std::strcmp(header, "Content-Disposition") == 0) {
        GRef<GMimeContentDisposition> disposition(g_mime_content_disposition_parse(options, joined.c_str()));
        return disposition ? Str(g_mime_content_disposition_get_parameter(disposition.get(), name)) : std::string();
    }
    GRef<GMimeContentType> type(g_mime_content_type_parse(options, joined.c_str()));
    return type ? Str(g_mime_content_type_get_parameter(type.get(), name)) : std::string();
}

// The media type as the walk reads it, upper case. A Content-Type that does not parse is text/plain.
struct TMediaType {
    std::string type, subtype;
    bool Is(std::string_view t) const { return type == t; }
    bool Is(std::string_view t, std::string_view s) const { return type == t && subtype == s; }
};

TMediaType MediaTypeOf(GMimeObject* part)
{
    GMimeContentType* type = g_mime_object_get_content_type(part);
    if (!type) return {"TEXT", "PLAIN"};
    TMediaType media{kv::UpperAscii(Str(g_mime_content_type_get_media_type(type))),
                     kv::UpperAscii(Str(g_mime_content_type_get_media_subtype(type)))};
    // GMime reads a value it cannot parse as application/octet-stream.
    if (media.Is("APPLICATION", "OCTET-STREAM")) {
        std::string raw = kv::LowerAscii(RawHeader(part, "Content-Type"));
        std::string declared(kv::TrimBlanks(raw.substr(0, raw.find(';'))));
        if (!raw.empty() && declared != "application/octet-stream") return {"TEXT", "PLAIN"};
    }
    return media;
}

// The charset a part declares; for a Content-Type that does not parse, what its text says after "charset=".
std::string DeclaredCharset(GMimeObject* part)
{
    std::string charset = Str(g_mime_object_get_content_type_parameter(part, "charset"));
    if (!charset.empty()) return charset;
    std::string raw = kv::LowerAscii(RawHeader(part, "Content-Type"));
    std::size_t at = raw.find("charset");
    if (at == std::string::npos) return {};
    std::size_t i = raw.find_first_not_of(" \t", at + 7);
    if (i == std::string::npos || raw[i] != '=') return {};
    i = raw.find_first_not_of(" \t\"'", i + 1);
    if (i == std::string::npos) return {};
    std::size_t end = raw.find_first_of(" \t\"';", i);
    return raw.substr(i, end == std::string::npos ? std::string::npos : end - i);
}

// The decoded content of a part; a forwarded message or a multipart gives its text as it stands. Base64 is
// decoded here so that a cut last group keeps its whole bytes.
std::string DecodedBytes(GMimeObject* part)
{
    if (GMIME_IS_PART(part)) {
        GMimeDataWrapper* content = g_mime_part_get_content(GMIME_PART(part));
        if (!content) return {};
        if (g_mime_data_wrapper_get_encoding(content) == GMIME_CONTENT_ENCODING_BASE64) {
            GMimeStream* encoded = g_mime_data_wrapper_get_stream(content);
            g_mime_stream_reset(encoded);
            std::string text = ReadWholeGStream(encoded);
            g_mime_stream_reset(encoded);
            return KvEmailCommon::DecodeBase64Text(text);
        }
        GRef<GMimeStream> memory(g_mime_stream_mem_new());
        g_mime_data_wrapper_write_to_stream(content, memory.get());
        return StreamBytes(memory.get());
    }
    GRef<GMimeStream> memory(g_mime_stream_mem_new());
    if (GMIME_IS_MESSAGE_PART(part)) {
        GMimeMessage* message = g_mime_message_part_get_message(GMIME_MESSAGE_PART(part));
        if (!message) return {};
        g_mime_object_write_to_stream(GMIME_OBJECT(message), nullptr, memory.get());
    } else {
        g_mime_object_write_content_to_stream(part, nullptr, memory.get());
    }
    return StreamBytes(memory.get());
}

std::string FileNameOf(GMimeParserOptions* options, GMimeObject* part)
{
    std::string name = HeaderParameter(options, part, "Content-Disposition", "filename");
    if (name.empty()) name = HeaderParameter(options, part, "Content-Type", "name");
    return std::string(kv::TrimBlanks(name));
}

std::string RawContentId(GMimeObject* part)
{
    return std::string(kv::TrimBlanks(Str(g_mime_object_get_header(part, "Content-ID"))));
}

GMimeMessage* ForwardedMessage(GMimeObject* part)
{
    return GMIME_IS_MESSAGE_PART(part) ? g_mime_message_part_get_message(GMIME_MESSAGE_PART(part)) : nullptr;
}

std::vector<GMimeObject*> SubParts(GMimeObject* part)
{
    std::vector<GMimeObject*> subs;
    if (GMIME_IS_MULTIPART(part)) {
        GMimeMultipart* multipart = GMIME_MULTIPART(part);
        int count = g_mime_multipart_get_count(multipart);
        for (int i = 0; i < count; ++i)
            if (GMimeObject* sub = g_mime_multipart_get_part(multipart, i)) subs.push_back(sub);
    } else if (GMimeMessage* message = ForwardedMessage(part)) {
        if (GMimeObject* top = g_mime_message_get_mime_part(message)) subs.push_back(top);
    }
    return subs;
}

// The boundaries of every multipart in the part's tree, forwarded messages' included.
void CollectBoundaries(GMimeObject* part, std::vector<std::string>& boundaries, int depth = 0)
{
    constexpr int kMaxDepth = 64;
    if (!part || depth > kMaxDepth) return;
    if (GMIME_IS_MULTIPART(part))
        // The parameter as the mail spells it: asking the multipart would make and encode a boundary for one
        // that has none.
        if (const char* boundary = g_mime_object_get_content_type_parameter(part, "boundary"))
            boundaries.emplace_back(boundary);
    for (GMimeObject* sub : SubParts(part)) CollectBoundaries(sub, boundaries, depth + 1);
}

// The message parsed from its bytes as mail readers frame it (KvMailFraming): a header block ends at its first line
// that is no header field, a close delimiter matches by its beginning. Each pass can bring out the boundaries of
// a part whose header block was mis-read.
GRef<GMimeMessage> ParseAsReadersDo(TMessageRoom& room, std::string_view bytes, GMimeParserOptions* options)
{
    constexpr int kMaxPasses = 4;
    std::string framed;
    std::string_view text = bytes;
    if (std::optional<std::string> top = KvMailFraming::FrameTopHeaders(text)) {
        framed = std::move(*top);
        text = framed;
    }
    GRef<GMimeMessage> message = ParseMessage(room, text, options);
    for (int pass = 0; message && pass < kMaxPasses; ++pass) {
        std::vector<std::string> boundaries;
        CollectBoundaries(g_mime_message_get_mime_part(message.get()), boundaries);
        std::optional<std::string> parts = KvMailFraming::FrameParts(text, boundaries);
        if (!parts) break;
        framed = std::move(*parts);
        text = framed;
        message.reset();
        message = ParseMessage(room, text, options);
    }
    return message;
}

// ---- charsets ----

bool IsUtf8(std::string_view bytes) { return kv::ConvertCharset(bytes, "UTF-8", "UTF-8") == bytes; }

// The iconv name for a declared charset; empty when the bytes must tell.
std::string IconvName(std::string_view declared)
{
    std::string name = kv::LowerAscii(kv::TrimBlanks(declared));
    if (name.empty() || name == "us-ascii" || name == "ascii") return {};
    static const char* const gbk[] = {"gb2312", "gbk", "x-gbk", "cp936", "ms936", "windows-936", "euc-cn",
                                      "x-euc-cn", "gb_2312-80", "csgb2312", "chinese", "gb18030"};
    for (const char* alias : gbk)
        if (name == alias) return "GB18030";  // the superset that mail labelled GB2312 really uses
    if (name == "big5" || name == "x-big5" || name == "cn-big5" || name == "csbig5") return "CP950";
    if (name == "utf8" || name == "unicode-1-1-utf-8") return "UTF-8";
    if (name == "iso-8859-1" || name == "latin1") return "WINDOWS-1252";
    if (name == "ks_c_5601-1987") return "CP949";
    return name;
}

// Text in the declared charset as UTF-8. An unknown or absent charset: UTF-8 when the bytes are, else GBK.
std::string ToUtf8(std::string_view bytes, std::string_view declared)
{
    std::string from = IconvName(declared);
    if (from.empty()) from = IsUtf8(bytes) ? "UTF-8" : "GB18030";
    try {
        return kv::ConvertCharset(bytes, from.c_str(), "UTF-8");
    } catch (const Exception&) {
        return kv::ConvertCharset(bytes, IsUtf8(bytes) ? "UTF-8" : "GB18030", "UTF-8");
    }
}

// The charset a content-type meta element of the page declares, or empty.
std::string MetaCharset(std::string_view html)
{
    std::string lower = kv::LowerAscii(html);
    std::size_t at = 0;
    while ((at = lower.find("<meta", at)) != std::string::npos) {
        std::size_t end = lower.find('>', at);
        if (end == std::string::npos) end = lower.size();
        std::string_view tag = std::string_view(lower).substr(at, end - at);
        std::size_t charset = tag.find("charset");
        at = end;
        if (charset == std::string_view::npos) continue;
        std::size_t i = charset + 7;
        while (i < tag.size() && (tag[i] == ' ' || tag[i] == '\t')) ++i;
        if (i >= tag.size() || tag[i] != '=') continue;
        ++i;
        while (i < tag.size() && (tag[i] == ' ' || tag[i] == '\t' || tag[i] == '"' || tag[i] == '\'')) ++i;
        std::size_t start = i;
        while (i < tag.size() && (std::isalnum(static_cast<unsigned char>(tag[i])) || std::strchr("-_.:", tag[i]))) ++i;
        if (i > start) return std::string(tag.substr(start, i - start));
    }
    return {};
}

// ---- files in the view folder ----

[[noreturn]] void FailViewFile(const std::string& path, int error)
{
    throw Exception("无法创建文件“" + path + "”：" + kv::SysErrorMessage(error ? error : EIO));
}

// Opens a view file for writing; its folder is made when it has gone. -1 with errno set on failure.
int OpenViewFile(const std::string& path, int flags)
{
    flags |= O_WRONLY | O_CREAT;
    int fd = kv::OpenPrivateFile(path, flags);
    if (fd < 0 && errno == ENOENT) {
        MakeViewFolder(path.substr(0, path.rfind('/')));
        fd = kv::OpenPrivateFile(path, flags);
    }
    return fd;
}

void WriteAndClose(const std::string& path, int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            const int error = written < 0 ? errno : EIO;
            ::close(fd);
            FailViewFile(path, error);
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    if (::close(fd) != 0 && errno != EINTR) FailViewFile(path, errno);
}

void WriteViewFile(const std::string& path, std::string_view bytes)
{
    // A new page is made in one go; one there already (this message's, or an earlier version's) is closed to others.
    int fd = OpenViewFile(path, O_EXCL);
    if (fd < 0 && errno == EEXIST) fd = OpenViewFile(path, O_TRUNC);
    if (fd < 0) FailViewFile(path, errno);
    WriteAndClose(path, fd, bytes);
}

// A file named after its part is written once; one of another size is not that part's (cut short, or left by
// another message) and is written again, so that a record's size is always its file's size. A new file is made
// and written in one go, without looking first.
void KeepViewFile(const std::string& path, std::string_view bytes)
{
    int fd = OpenViewFile(path, O_EXCL);
    if (fd < 0 && errno == EEXIST) {
        struct stat existing {};
        if (::stat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode) &&
            static_cast<std::uintmax_t>(existing.st_size) == bytes.size()) {
            if ((existing.st_mode & 07777) != kv::kPrivateFileMode && existing.st_uid == geteuid())
                ::chmod(path.c_str(), kv::kPrivateFileMode);  // kept as an earlier version left it: closed
            return;
        }
        fd = OpenViewFile(path, O_TRUNC);
    }
    if (fd < 0) FailViewFile(path, errno);
    WriteAndClose(path, fd, bytes);
}

// ---- the walk over the parts ----

class TMailUnpacker {
public:
    TMailUnpacker(TKvMimeObj& mime, TKvContentIdMap& contentIds, GMimeParserOptions* options)
        : mime_(mime), contentIds_(contentIds), options_(options), folder_(InternetCacheFolder())
    {
    }

    const std::string& Summary() const { return summary_; }
    const std::string& Folder() const { return folder_; }

    // Unpacks the direct sub-parts of part (recursing into multiparts) and answers the text parts of the body in
    // order: in an alternative (or related) multipart the last HTML part, else the last plain part; in any other
    // multipart every inline text part. A part without sub-parts answers itself.
    std::vector<GMimeObject*> Walk(GMimeObject* part, int depth = 0)
    {
        std::vector<GMimeObject*> subs = SubParts(part);
        if (subs.empty()) return {part};
        TMediaType type = MediaTypeOf(part);
        bool inOrder = !type.Is("MULTIPART", "ALTERNATIVE") && !type.Is("MULTIPART", "RELATED");
        std::vector<GMimeObject*> shown, chosen, blank;
        GMimeObject* plain = nullptr;
        for (GMimeObject* sub : subs) {
            std::string fileName = FileNameOf(options_, sub);
            std::string contentId = RawContentId(sub);
            TMediaType subType = MediaTypeOf(sub);
            if (!fileName.empty() && contentId.empty()) {
                Attach(sub, fileName);
                continue;
            }
            if (fileName.empty() && GMIME_IS_MESSAGE_PART(sub) && subType.Is("MESSAGE", "RFC822")) {
                Attach(sub, ForwardedMessageName(sub));
                continue;
            }
            // A picture with a content id but no file name is still referenced from the body.
            if (!contentId.empty() && (!fileName.empty() || !(subType.Is("MULTIPART") || subType.Is("TEXT") ||
                                                              subType.Is("MESSAGE"))))
                UnpackInline(sub, fileName, contentId);
            if (subType.Is("MULTIPART")) {
                if (depth >= kMaxMultipartDepth) continue;
                std::vector<GMimeObject*> found = Walk(sub, depth + 1);
                // A multipart without text must not replace a body found before it.
                std::erase_if(found, [&](GMimeObject* piece) { return piece == sub || !MediaTypeOf(piece).Is("TEXT"); });
                if (found.empty()) continue;
                if (inOrder) shown.insert(shown.end(), found.begin(), found.end());
                (inOrder || ShowsSomething(found) ? chosen : blank) = found;
            } else if (subType.Is("TEXT", "HTML") || (inOrder && subType.Is("TEXT", "PLAIN"))) {
                shown.push_back(sub);
                (inOrder || ShowsSomething({sub}) ? chosen : blank) = {sub};
            } else if (subType.Is("TEXT", "PLAIN")) {
                plain = sub;
            }
        }
        if (inOrder && !shown.empty()) return shown;
        // An HTML alternative without text or pictures does not hide the plain one.
        if (!chosen.empty()) return chosen;
        if (plain) return {plain};
        if (!blank.empty()) return blank;
        return {part};
    }

    // A body part too large to show: listed and unpacked as an attachment named after the subject.
    std::string AttachBody(GMimeObject* part, std::string_view bytes)
    {
        std::string name = KvMailNames::SafeBareName(
            (mime_.MailInfo.Subject.empty() ? std::string("message") : mime_.MailInfo.Subject) +
            (MediaTypeOf(part).Is("TEXT", "HTML") ? ".html" : ".txt"));
        AttachBytes(name, bytes);
        return name;
    }

private:
    // Deeper multiparts are not looked into; GMime has built them all the same.
    static constexpr int kMaxMultipartDepth = 64;

    // Whether the pieces of a body show anything; a plain text always counts.
    static bool ShowsSomething(const std::vector<GMimeObject*>& pieces)
    {
        return std::any_of(pieces.begin(), pieces.end(), [](GMimeObject* piece) {
            return !MediaTypeOf(piece).Is("TEXT", "HTML") || KvMailPreview::ShowsSomething(DecodedBytes(piece));
        });
    }

    std::string ForwardedMessageName(GMimeObject* part)
    {
        GMimeMessage* message = ForwardedMessage(part);
        std::string subject = message ? DecodedHeader(options_, GMIME_OBJECT(message), "Subject") : std::string();
        return (subject.empty() ? std::string("message") : subject) + ".eml";
    }

    void Attach(GMimeObject* part, const std::string& fileName) { AttachBytes(KvMailNames::SafeBareName(fileName), DecodedBytes(part)); }

    void AttachBytes(const std::string& name, std::string_view bytes)
    {
        std::string size = std::to_string(bytes.size());
        std::string path;
        if (unpacked_ < KvEmailCommon::kMaxUnpackedParts) {
            path = folder_ + "/" + KvMailNames::AttachmentFileName(name, mime_.MailInfo.Date, mime_.Attachments.size(),
                                                                   bytes.size());
            KeepViewFile(path, bytes);
            ++unpacked_;
        }
        if (!summary_.empty()) summary_ += ';';
        summary_ += name + "=" + size;
        mime_.Attachments.push_back(name + "=" + size + "=" + path);
    }

    void UnpackInline(GMimeObject* part, const std::string& fileName, const std::string& rawContentId)
    {
        if (unpacked_ >= KvEmailCommon::kMaxUnpackedParts) return;
        std::string id = kv::TextBetween(rawContentId, "<", ">");
        if (rawContentId.find('<') == std::string::npos || rawContentId.find('>') == std::string::npos) id = rawContentId;
        std::string bytes = DecodedBytes(part);
        std::string localName = KvMailNames::InlinePartFileName(rawContentId, fileName, bytes);
        contentIds_.Add(std::string(kv::TrimBlanks(id)), localName);
        KeepViewFile(folder_ + "/" + localName, bytes);
        ++unpacked_;
    }

    TKvMimeObj& mime_;
    TKvContentIdMap& contentIds_;
    GMimeParserOptions* options_;
    std::string folder_;
    std::string summary_;
    int unpacked_ = 0;
};

// A body part as a page: HTML in the charset its meta element declares (else the part's), other text as text.
std::string PieceHtml(GMimeObject* part, std::string_view bytes)
{
    std::string charset = DeclaredCharset(part);
    if (MediaTypeOf(part).Is("TEXT", "HTML")) {
        std::string declared = MetaCharset(bytes);
        return ToUtf8(bytes, declared.empty() ? charset : declared);
    }
    return KvMailPreview::PlainTextAsHtml(ToUtf8(bytes, charset));
}

// The note shown where a body part was too large to show.
std::string TooLargeNote(const std::string& attachmentName)
{
    return "<p>邮件正文过大，未在此显示，已作为附件“" + EscapeHtml(attachmentName, false) + "”列出。</p>";
}

// Moves the head and body content of a later part's page to the end of the page's head and body.
void AppendPage(THtmlDocument& page, THtmlDocument& later)
{
    auto moveChildren = [](THtmlNode* from, THtmlNode* to) {
        if (!from || !to) return;
        while (!from->Children().empty()) to->AppendChild(from->RemoveChild(from->Children().front().get()));
    };
    moveChildren(later.Head(), page.Head());
    moveChildren(later.Body(), page.Body());
}

// The body's pieces in order, each parsed; a piece too large (or too costly) to show becomes an attachment.
std::shared_ptr<THtmlDocument> BodyPage(const std::vector<GMimeObject*>& pieces, TMailUnpacker& unpacker)
{
    std::shared_ptr<THtmlDocument> page;
    std::string notes;
    for (GMimeObject* piece : pieces) {
        if (!piece || !MediaTypeOf(piece).Is("TEXT")) continue;
        std::string bytes = DecodedBytes(piece);
        std::shared_ptr<THtmlDocument> document;
        if (bytes.size() <= KvEmailCommon::kMaxShownBodyBytes) {
            document = THtmlDocument::Parse(PieceHtml(piece, bytes));
            if (document->Overflowed()) document.reset();
        }
        if (!document) document = THtmlDocument::Parse(TooLargeNote(unpacker.AttachBody(piece, bytes)));
        if (!page)
            page = document;
        else
            AppendPage(*page, *document);
    }
    return page ? page : THtmlDocument::Parse("");
}

struct TCidReference {
    const char* tag;
    const char* attribute;
};
const TCidReference kCidReferences[] = {{"img", "src"},     {"body", "background"}, {"table", "background"},
                                        {"td", "background"}, {"BGSOUND", "src"},    {"embed", "src"}};

// Points every "cid:" reference at the unpacked part; an id no part declared leaves an empty attribute.
void RewriteCidReferences(THtmlDocument& document, const TKvContentIdMap& contentIds)
{
    for (THtmlNode* element : document.All()) {
        for (const TCidReference& reference : kCidReferences) {
            if (!element->IsTag(reference.tag)) continue;
            std::string value(kv::TrimBlanks(element->GetAttribute(reference.attribute)));
            if (value.size() < 4 || !kv::SameTextAscii(std::string_view(value).substr(0, 4), "cid:")) continue;
            std::string id(kv::TrimBlanks(kv::GetToken(value, 2, ":")));
            element->SetAttribute(reference.attribute, contentIds.Value(id));
        }
    }
}

}  // namespace

namespace KvEmailCommon {

std::string DecodeBase64Text(std::string_view text)
{
    std::string bytes;
    bytes.reserve(text.size() / 4 * 3 + 3);
    unsigned group = 0;
    int count = 0;
    auto flush = [&] {
        if (count >= 2) bytes += static_cast<char>(group >> (6 * count - 8));
        if (count >= 3) bytes += static_cast<char>(group >> (6 * count - 16));
        group = 0;
        count = 0;
    };
    int pads = 0;
    for (char c : text) {
        if (c == '=') {
            // Padding that completes a group ends the data, as readers take it; a stray one is skipped.
            if (count >= 2 && count + ++pads >= 4) break;
            continue;
        }
        int value = Base64Value(c);
        if (value < 0) continue;
        pads = 0;
        group = (group << 6) | static_cast<unsigned>(value);
        if (++count == 4) {
            bytes += static_cast<char>(group >> 16);
            bytes += static_cast<char>(group >> 8);
            bytes += static_cast<char>(group);
            group = 0;
            count = 0;
        }
    }
    flush();
    return bytes;
}

std::string JoinEncodedWords(std::string_view text)
{
    std::string out;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t start = text.find("=?", at);
        TEncodedWord word;
        while (start != std::string_view::npos && !ReadEncodedWord(text, start, word)) start = text.find("=?", start + 1);
        if (start == std::string_view::npos) break;
        out.append(text.substr(at, start - at));
        // The run: words of this charset with nothing but blanks between them.
        std::string bytes = WordBytes(word);
        std::size_t end = word.stop;
        int words = 1;
        for (;;) {
            std::size_t next = text.find_first_not_of(" \t\r\n", end);
            TEncodedWord following;
            if (next == std::string_view::npos || !ReadEncodedWord(text, next, following) ||
                following.charset != word.charset)
                break;
            bytes += WordBytes(following);
            end = following.stop;
            ++words;
        }
        if (words == 1)
            out.append(text.substr(start, end - start));
        else
            out += "=?" + word.charset + "?B?" + kv::EncodeBase64(bytes) + "?=";
        at = end;
    }
    out.append(text.substr(std::min(at, text.size())));
    return out;
}

}  // namespace KvEmailCommon

void LoadMailFromBytes(TKvMimeObj& mime, std::string_view bytes, TKvContentIdMap& contentIds)
{
    contentIds.Clear();
    mime.Attachments.clear();
    GMimeParserOptions* options = ParserOptions();
    TMessageRoom room;
    std::string cut;
    GRef<GMimeMessage> message = ParseAsReadersDo(room, KvEmailCommon::BoundHeaders(bytes, cut), options);
    GMimeObject* headers = message ? GMIME_OBJECT(message.get()) : nullptr;

    TKvMailInfo& info = mime.MailInfo;
    info.Subject = DecodedHeader(options, headers, "Subject");
    info.From = DecodedHeader(options, headers, "From");
    info.UnRead = true;
    info.IsImportant = false;
    info.Date = HeaderDate(headers);
    info.Size = static_cast<std::int64_t>(bytes.size());

    struct ClearBodyPart {
        TKvMimeObj& mime;
        ~ClearBodyPart() { mime.HtmlPart = nullptr; }  // the part dies with the decoded message
    } clearBodyPart{mime};

    TMailUnpacker unpacker(mime, contentIds, options);
    GMimeObject* top = message ? g_mime_message_get_mime_part(message.get()) : nullptr;
    std::vector<GMimeObject*> pieces = top ? unpacker.Walk(top) : std::vector<GMimeObject*>();
    mime.HtmlPart = pieces.empty() ? nullptr : pieces.front();

    std::shared_ptr<THtmlDocument> page = BodyPage(pieces, unpacker);
    RewriteCidReferences(*page, contentIds);
    KvMailPreview::MakePreviewSafe(*page);

    std::string previewPath = unpacker.Folder() + "/" + KvMailNames::PreviewPageName(info.Subject, info.Date);
    std::string html = page->Html();
    WriteViewFile(previewPath, std::string_view(html).substr(0, html.find('\0')));

    mime.HtmlFile = previewPath;
    mime.Parsed = true;
    info.AttachName = unpacker.Summary();
}

void LoadMailFromStream(TKvMimeObj& mime, std::istream& stream, TKvContentIdMap& contentIds)
{
    LoadMailFromBytes(mime, ReadWholeStream(stream), contentIds);
}
