// GLib names a struct member "signals", which Qt defines as a keyword: GMime goes first.
#include <gmime/gmime.h>

#include "KvEmailCommon.h"

#include "Codecs.h"
#include "Exception.h"
#include "KvHtmlParser.h"
#include "KvMailNames.h"
#include "KvMailPreview.h"

#include <QDir>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>

std::string TKvContentIdMap::Value(std::string_view name) const
{
    for (const auto& [key, value] : entries_)
        if (kv::SameTextAscii(key, name)) return value;
    return {};
}

std::string InternetCacheFolder()
{
    const char* cacheHome = std::getenv("XDG_CACHE_HOME");
    std::string base = cacheHome && cacheHome[0] == '/' ? std::string(cacheHome)
                                                         : QDir::homePath().toStdString() + "/.cache";
    std::string folder = base + "/Quillmate";
    std::error_code ignored;  // a folder that cannot be made shows when a file is written into it
    std::filesystem::create_directories(folder, ignored);
    return folder;
}

namespace {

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

struct OptionsFree {
    void operator()(GMimeParserOptions* options) const { g_mime_parser_options_free(options); }
};

std::string Str(const char* text) { return text ? std::string(text) : std::string(); }

std::string StreamBytes(GMimeStream* stream)
{
    GByteArray* array = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(stream));
    return array ? std::string(reinterpret_cast<const char*>(array->data), array->len) : std::string();
}

// The decoded content of a part; a forwarded message or a multipart gives its text as it stands.
std::string DecodedBytes(GMimeObject* part)
{
    GRef<GMimeStream> memory(g_mime_stream_mem_new());
    if (GMIME_IS_PART(part)) {
        GMimeDataWrapper* content = g_mime_part_get_content(GMIME_PART(part));
        if (!content) return {};
        g_mime_data_wrapper_write_to_stream(content, memory.get());
    } else if (GMIME_IS_MESSAGE_PART(part)) {
        GMimeMessage* message = g_mime_message_part_get_message(GMIME_MESSAGE_PART(part));
        if (!message) return {};
        g_mime_object_write_to_stream(GMIME_OBJECT(message), nullptr, memory.get());
    } else {
        g_mime_object_write_content_to_stream(part, nullptr, memory.get());
    }
    return StreamBytes(memory.get());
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
    std::string name;
    if (GMIME_IS_PART(part)) {
        name = Str(g_mime_part_get_filename(GMIME_PART(part)));
    } else {
        name = Str(g_mime_object_get_content_disposition_parameter(part, "filename"));
        if (name.empty()) name = Str(g_mime_object_get_content_type_parameter(part, "name"));
    }
    return std::string(kv::TrimBlanks(name));
}

std::string RawContentId(GMimeObject* part)
{
    return std::string(kv::TrimBlanks(Str(g_mime_object_get_header(part, "Content-ID"))));
}

std::vector<GMimeObject*> SubParts(GMimeObject* part)
{
    std::vector<GMimeObject*> subs;
    if (GMIME_IS_MULTIPART(part)) {
        GMimeMultipart* multipart = GMIME_MULTIPART(part);
        int count = g_mime_multipart_get_count(multipart);
        for (int i = 0; i < count; ++i)
            if (GMimeObject* sub = g_mime_multipart_get_part(multipart, i)) subs.push_back(sub);
    } else if (GMIME_IS_MESSAGE_PART(part)) {
        GMimeMessage* message = g_mime_message_part_get_message(GMIME_MESSAGE_PART(part));
        if (GMimeObject* top = message ? g_mime_message_get_mime_part(message) : nullptr) subs.push_back(top);
    }
    return subs;
}

kv::TDateTime MessageDate(GMimeMessage* message)
{
    GDateTime* date = g_mime_message_get_date(message);
    if (!date) return 0;
    qint64 ms = static_cast<qint64>(g_date_time_to_unix(date)) * 1000 + g_date_time_get_microsecond(date) / 1000;
    return kv::DateTimeFromQt(QDateTime::fromMSecsSinceEpoch(ms));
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

bool FileExists(const std::string& path)
{
    std::error_code ignored;
    return std::filesystem::exists(path, ignored);
}

void WriteViewFile(const std::string& path, std::string_view bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (out) out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (out) out.close();
    if (!out) throw Exception("Cannot create file \"" + path + "\". " + std::strerror(errno ? errno : EIO));
}

// ---- the walk over the parts ----

class TMailUnpacker {
public:
    TMailUnpacker(TKvMimeObj& mime, TKvContentIdMap& contentIds)
        : mime_(mime), contentIds_(contentIds), folder_(InternetCacheFolder())
    {
    }

    const std::string& Summary() const { return summary_; }

    // Unpacks the direct sub-parts of part (recursing into multiparts) and answers the body: the last HTML part,
    // else the last plain part, else part itself.
    GMimeObject* Walk(GMimeObject* part)
    {
        GMimeObject* body = nullptr;
        GMimeObject* plain = nullptr;
        for (GMimeObject* sub : SubParts(part)) {
            std::string fileName = FileNameOf(sub);
            std::string contentId = RawContentId(sub);
            std::string type = MediaType(sub), subtype = MediaSubtype(sub);
            if (!fileName.empty() && contentId.empty()) {
                UnpackAttachment(sub, fileName);
                continue;
            }
            // A picture with a content id but no file name is still referenced from the body.
            if (!contentId.empty() && (!fileName.empty() || (type != "MULTIPART" && type != "TEXT" && type != "MESSAGE")))
                UnpackInline(sub, fileName, contentId);
            if (type == "MULTIPART") {
                GMimeObject* found = Walk(sub);
                // A multipart without text must not replace a body found before it.
                if (found != sub && MediaType(found) == "TEXT") body = found;
            } else if (type == "TEXT" && subtype == "HTML") {
                body = sub;
            } else if (type == "TEXT" && subtype == "PLAIN") {
                plain = sub;
            }
        }
        return body ? body : plain ? plain : part;
    }

private:
    void UnpackAttachment(GMimeObject* part, const std::string& fileName)
    {
        std::string bytes = DecodedBytes(part);
        std::string name = KvMailNames::SafeBareName(fileName);
        std::string path = folder_ + "/" + KvMailNames::AttachmentFileName(name, mime_.MailInfo.Date);
        if (!summary_.empty()) summary_ += ';';
        summary_ += name + "=" + std::to_string(bytes.size());
        if (!FileExists(path)) WriteViewFile(path, bytes);
        mime_.Attachments.push_back(name + "=" + std::to_string(bytes.size()) + "=" + path);
    }

    void UnpackInline(GMimeObject* part, const std::string& fileName, const std::string& rawContentId)
    {
        std::string id = kv::TextBetween(rawContentId, "<", ">");
        if (rawContentId.find('<') == std::string::npos || rawContentId.find('>') == std::string::npos) id = rawContentId;
        std::string localName = KvMailNames::InlinePartFileName(rawContentId, fileName);
        contentIds_.Add(std::string(kv::TrimBlanks(id)), localName);
        WriteViewFile(folder_ + "/" + localName, DecodedBytes(part));
    }

    TKvMimeObj& mime_;
    TKvContentIdMap& contentIds_;
    std::string folder_;
    std::string summary_;
};

// The body as a page: HTML in the charset its meta element declares (else the part's), other text as text.
std::string BodyHtml(GMimeObject* part)
{
    if (!part || MediaType(part) != "TEXT") return {};
    std::string bytes = DecodedBytes(part);
    std::string charset = Str(g_mime_object_get_content_type_parameter(part, "charset"));
    if (MediaSubtype(part) == "HTML") {
        std::string declared = MetaCharset(bytes);
        return ToUtf8(bytes, declared.empty() ? charset : declared);
    }
    return KvMailPreview::PlainTextAsHtml(ToUtf8(bytes, charset));
}

struct TCidReference {
    const char* tag;
    const char* attribute;
};
const TCidReference kCidReferences[] = {{"img", "src"},     {"body", "background"}, {"table", "background"},
                                        {"td", "background"}, {"BGSOUND", "src"},    {"embed", "src"}};

// Points every "cid:" reference at the unpacked part; an id no part declared leaves an empty attribute.
void RewriteCidReferences(TKvHtmlParser& parser, const TKvContentIdMap& contentIds)
{
    for (const TCidReference& reference : kCidReferences) {
        for (THtmlNode* element : parser.Elements.Tags(reference.tag)) {
            std::string value(kv::TrimBlanks(element->GetAttribute(reference.attribute)));
            if (kv::LowerAscii(value).compare(0, 4, "cid:") != 0) continue;
            std::string id(kv::TrimBlanks(kv::GetToken(value, 2, ":")));
            element->SetAttribute(reference.attribute, contentIds.Value(id));
        }
    }
}

GRef<GMimeMessage> ParseMessage(std::string_view bytes)
{
    EnsureGMime();
    std::unique_ptr<GMimeParserOptions, OptionsFree> options(g_mime_parser_options_new());
    static const char* fallback[] = {"utf-8", "gb18030", nullptr};
    g_mime_parser_options_set_fallback_charsets(options.get(), fallback);
    g_mime_parser_options_set_rfc2047_compliance_mode(options.get(), GMIME_RFC_COMPLIANCE_LOOSE);
    g_mime_parser_options_set_address_compliance_mode(options.get(), GMIME_RFC_COMPLIANCE_LOOSE);
    g_mime_parser_options_set_parameter_compliance_mode(options.get(), GMIME_RFC_COMPLIANCE_LOOSE);
    GRef<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(bytes.data(), bytes.size()));
    GRef<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
    return GRef<GMimeMessage>(g_mime_parser_construct_message(parser.get(), options.get()));
}

}  // namespace

void LoadMailFromBytes(TKvMimeObj& mime, std::string_view bytes, TKvContentIdMap& contentIds)
{
    contentIds.Clear();
    mime.Attachments.clear();
    GRef<GMimeMessage> message = ParseMessage(bytes);

    TKvMailInfo& info = mime.MailInfo;
    info.Subject = message ? Str(g_mime_message_get_subject(message.get())) : std::string();
    info.From = message ? std::string(kv::TrimBlanks(Str(g_mime_object_get_header(GMIME_OBJECT(message.get()), "From"))))
                        : std::string();
    info.UnRead = true;
    info.IsImportant = false;
    info.Date = message ? MessageDate(message.get()) : 0;
    info.Size = static_cast<std::int64_t>(bytes.size());

    struct ClearBodyPart {
        TKvMimeObj& mime;
        ~ClearBodyPart() { mime.HtmlPart = nullptr; }  // the part dies with the decoded message
    } clearBodyPart{mime};

    TMailUnpacker unpacker(mime, contentIds);
    GMimeObject* top = message ? g_mime_message_get_mime_part(message.get()) : nullptr;
    mime.HtmlPart = top ? unpacker.Walk(top) : nullptr;

    TKvHtmlParser parser;
    parser.LoadFromString(BodyHtml(mime.HtmlPart));
    RewriteCidReferences(parser, contentIds);
    KvMailPreview::MakePreviewSafe(parser.Document());

    std::string previewPath = KvMailNames::PreviewPagePath(info.Subject, info.Date);
    WriteViewFile(previewPath, parser.SaveToString());

    mime.HtmlFile = previewPath;
    mime.Parsed = true;
    info.AttachName = unpacker.Summary();
}

void LoadMailFromStream(TKvMimeObj& mime, std::istream& stream, TKvContentIdMap& contentIds)
{
    LoadMailFromBytes(mime, ReadWholeStream(stream), contentIds);
}
