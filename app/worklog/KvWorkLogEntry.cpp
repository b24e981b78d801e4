// GLib names a struct member "signals", which Qt defines as a keyword: GMime goes first.
#include <gmime/gmime.h>

#include "KvWorkLogEntry.h"

#include "Codecs.h"
#include "Exception.h"
#include "KvFiles.h"
#include "KvHtmlParser.h"
#include "KvMailNames.h"
#include "KvTextRoutines.h"
#include "SysUtils.h"

#include <QDir>
#include <QString>
#include <QUrl>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <mutex>

namespace {

struct GObjectUnref {
    void operator()(gpointer object) const
    {
        if (object) g_object_unref(object);
    }
};
template <class T>
using GRef = std::unique_ptr<T, GObjectUnref>;

std::string Str(const char* text) { return text ? std::string(text) : std::string(); }

GRef<GMimeMessage> ParseMessage(std::string_view bytes)
{
    static std::once_flag once;
    std::call_once(once, [] { g_mime_init(); });
    GMimeParserOptions* options = g_mime_parser_options_new();
    static const char* fallback[] = {"utf-8", "gb18030", nullptr};
    g_mime_parser_options_set_fallback_charsets(options, fallback);
    g_mime_parser_options_set_parameter_compliance_mode(options, GMIME_RFC_COMPLIANCE_LOOSE);
    g_mime_parser_options_set_rfc2047_compliance_mode(options, GMIME_RFC_COMPLIANCE_LOOSE);
    GRef<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(bytes.data(), bytes.size()));
    GRef<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
    GRef<GMimeMessage> message(g_mime_parser_construct_message(parser.get(), options));
    g_mime_parser_options_free(options);
    return message;
}

std::string DecodedBytes(GMimeObject* part)
{
    if (!GMIME_IS_PART(part)) return {};
    GMimeDataWrapper* content = g_mime_part_get_content(GMIME_PART(part));
    if (!content) return {};
    GRef<GMimeStream> memory(g_mime_stream_mem_new());
    g_mime_data_wrapper_write_to_stream(content, memory.get());
    GByteArray* array = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(memory.get()));
    return array ? std::string(reinterpret_cast<const char*>(array->data), array->len) : std::string();
}

std::string MediaType(GMimeObject* part)
{
    GMimeContentType* type = g_mime_object_get_content_type(part);
    return type ? kv::UpperAscii(Str(g_mime_content_type_get_media_type(type))) : std::string("TEXT");
}

std::string MediaSubtype(GMimeObject* part)
{
    GMimeContentType* type = g_mime_object_get_content_type(part);
    return type ? kv::UpperAscii(Str(g_mime_content_type_get_media_subtype(type))) : std::string("PLAIN");
}

std::string FileNameOf(GMimeObject* part)
{
    return std::string(kv::TrimBlanks(GMIME_IS_PART(part) ? Str(g_mime_part_get_filename(GMIME_PART(part))) : ""));
}

// The content id without its angle brackets.
std::string ContentIdOf(GMimeObject* part)
{
    std::string raw(kv::TrimBlanks(Str(g_mime_object_get_header(part, "Content-ID"))));
    if (raw.size() >= 2 && raw.front() == '<' && raw.back() == '>') raw = raw.substr(1, raw.size() - 2);
    return std::string(kv::TrimBlanks(raw));
}

std::vector<GMimeObject*> SubParts(GMimeObject* part)
{
    std::vector<GMimeObject*> subs;
    if (!GMIME_IS_MULTIPART(part)) return subs;
    GMimeMultipart* multipart = GMIME_MULTIPART(part);
    for (int i = 0, count = g_mime_multipart_get_count(multipart); i < count; ++i)
        if (GMimeObject* sub = g_mime_multipart_get_part(multipart, i)) subs.push_back(sub);
    return subs;
}

bool IsUtf8(std::string_view bytes) { return kv::ConvertCharset(bytes, "UTF-8", "UTF-8") == bytes; }

// Text of a part in its declared charset as UTF-8; the Chinese labels all read as GB18030, which holds them all.
std::string ToUtf8(std::string_view bytes, std::string_view declared)
{
    std::string name = kv::LowerAscii(kv::TrimBlanks(declared));
    static const char* const chinese[] = {"gb2312", "gbk", "cp936", "cn-gb", "euc-cn", "x-gbk", "gb18030"};
    std::string from;
    for (const char* alias : chinese)
        if (name == alias) from = "GB18030";
    if (from.empty() && (name == "utf-8" || name == "utf8")) from = "UTF-8";
    if (from.empty()) from = IsUtf8(bytes) ? "UTF-8" : "GB18030";
    return kv::ConvertCharset(bytes, from.c_str(), "UTF-8");
}

std::string EscapeHtml(std::string_view text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '&': out += "&amp;"; break;
        case '\n': out += "<br>\n"; break;
        case '\r': break;
        default: out += c;
        }
    }
    return out;
}

std::string FileAddress(const std::string& path)
{
    return QUrl::fromLocalFile(QString::fromStdString(path)).toString(QUrl::FullyEncoded).toStdString();
}

class TEntryUnpacker {
public:
    explicit TEntryUnpacker(const std::string& folder) : folder_(folder) {}

    std::vector<std::pair<std::string, std::string>> CidMap;

    // The body among the part's sub-parts: the HTML part, else the plain one, else the part itself.
    GMimeObject* Walk(GMimeObject* part)
    {
        const std::vector<GMimeObject*> subs = SubParts(part);
        if (subs.empty() && !FileNameOf(part).empty()) Unpack(part);
        GMimeObject* body = nullptr;
        GMimeObject* plain = nullptr;
        for (GMimeObject* sub : subs) {
            const std::string type = MediaType(sub), subtype = MediaSubtype(sub);
            if (!FileNameOf(sub).empty() || !ContentIdOf(sub).empty()) Unpack(sub);
            if (type == "MULTIPART") {
                GMimeObject* found = Walk(sub);
                if (found != sub) body = found;
            } else if (type == "TEXT" && subtype == "HTML") {
                body = sub;
            } else if (type == "TEXT" && subtype == "PLAIN") {
                plain = sub;
            }
        }
        return body ? body : plain ? plain : part;
    }

private:
    // Always written, so a part never shows another entry's file of the same name or a stale copy.
    void Unpack(GMimeObject* part)
    {
        if (!GMIME_IS_PART(part)) return;
        const std::string id = ContentIdOf(part);
        const std::string name = KvWorkLogEntry::UnpackedName(id, FileNameOf(part));
        CidMap.emplace_back(id, name);
        kv::WriteFileSafely(folder_ + "/" + name, DecodedBytes(part));
    }

    std::string folder_;
};

std::string TextAsHtml(std::string_view text) { return "<html><head></head><body>" + EscapeHtml(text) + "</body></html>"; }

std::string BodyHtml(GMimeObject* part)
{
    if (!GMIME_IS_PART(part) || MediaType(part) != "TEXT") return {};
    const std::string text = ToUtf8(DecodedBytes(part), Str(g_mime_object_get_content_type_parameter(part, "charset")));
    if (MediaSubtype(part) == "HTML") return text;
    return TextAsHtml(text);
}

std::string MappedName(const std::vector<std::pair<std::string, std::string>>& cidMap, std::string_view id)
{
    for (const auto& [cid, name] : cidMap)
        if (kv::SameTextAscii(cid, id)) return name;
    return {};
}

// The file a "cid:" reference names, empty for another reference or an id no part declared.
std::string CidTarget(const TKvWorkLogBody& body, const std::string& folder, std::string_view value, bool& isCid)
{
    const std::string trimmed(kv::TrimBlanks(value));
    isCid = kv::LowerAscii(trimmed).rfind("cid:", 0) == 0;
    if (!isCid) return {};
    const std::string name = MappedName(body.CidMap, kv::TrimBlanks(std::string_view(trimmed).substr(4)));
    return name.empty() ? std::string() : folder + "/" + name;
}

void RewriteReferences(TKvWorkLogBody& body, const std::string& folder)
{
    TKvHtmlParser parser;
    parser.LoadFromString(body.Html);
    struct TReference {
        const char* tag;
        const char* attribute;
    };
    static const TReference kReferences[] = {
        {"img", "src"}, {"body", "background"}, {"table", "background"}, {"td", "background"}, {"embed", "src"}};
    for (const TReference& reference : kReferences) {
        for (THtmlNode* element : parser.Elements.Tags(reference.tag)) {
            bool isCid = false;
            const std::string file = CidTarget(body, folder, element->GetAttribute(reference.attribute), isCid);
            if (!isCid) continue;
            element->SetAttribute(reference.attribute, file.empty() ? std::string() : FileAddress(file));
            if (std::string_view(reference.tag) == "body") body.BackgroundFile = file;
        }
    }
    // The text is UTF-8 now, whatever the message's charset was.
    for (THtmlNode* meta : parser.Elements.Tags("meta")) {
        if (meta->HasAttribute("charset")) meta->SetAttribute("charset", "utf-8");
        if (kv::SameTextAscii(kv::TrimBlanks(meta->GetAttribute("http-equiv")), "content-type"))
            meta->SetAttribute("content", "text/html; charset=utf-8");
    }
    for (THtmlNode* sound : parser.Elements.Tags("bgsound")) {
        bool isCid = false;
        const std::string file = CidTarget(body, folder, sound->GetAttribute("src"), isCid);
        if (!isCid) continue;
        sound->SetAttribute("src", "");
        if (!file.empty()) body.MusicFile = file;
    }
    body.Html = parser.SaveToString();
}

}  // namespace

namespace KvWorkLogEntry {

std::string UnpackedName(std::string_view contentId, std::string_view fileName)
{
    return KvMailNames::TextDigest(contentId) + "_" + (fileName.empty() ? std::string() : KvMailNames::SafeBareName(fileName));
}

std::string PrivateTempFolder()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::string folder = runtime && runtime[0] == '/'
                                   ? std::string(runtime) + "/Quillmate"
                                   : QDir::tempPath().toStdString() + "/Quillmate-" + std::to_string(getuid());
    if (!kv::CreateFolders(folder, kv::kPrivateFolderMode))
        throw Exception("无法创建临时文件夹“" + folder + "”：" + kv::SysErrorMessage(errno));
    struct stat info {};
    if (lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid() ||
        (info.st_mode & 077) != 0)
        throw Exception("临时文件夹“" + folder + "”不是本用户专用的文件夹");
    return folder;
}

TKvWorkLogBody UnpackParts(std::string_view message, const std::string& folder)
{
    TKvWorkLogBody body;
    GRef<GMimeMessage> parsed = ParseMessage(message);
    if (GMimeObject* top = parsed ? g_mime_message_get_mime_part(parsed.get()) : nullptr) {
        TEntryUnpacker unpacker(folder);
        GMimeObject* chosen = unpacker.Walk(top);
        body.CidMap = std::move(unpacker.CidMap);
        body.Html = BodyHtml(chosen);
    }
    // Bytes that are no message at all (or a message without text) stay readable, so a save keeps them.
    if (body.Html.empty() && !kv::TrimBlanks(message).empty()) {
        body.Damaged = true;
        body.Html = TextAsHtml(ToUtf8(message, ""));
    }
    RewriteReferences(body, folder);
    return body;
}

}  // namespace KvWorkLogEntry
