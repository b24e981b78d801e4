#include "KvMailIndex.h"

#include "KvTextRoutines.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <utility>

namespace KvMailIndex {

namespace {

// The name the root goes by while pugixml reads the document.
constexpr std::string_view kRootStandIn = "MailRs";

struct TStringWriter : pugi::xml_writer {
    std::string text;
    void write(const void* data, size_t size) override { text.append(static_cast<const char*>(data), size); }
};

bool IsNameEnd(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '/' || c == '>'; }

// Where the root element's start tag begins: after a byte-order mark, the declaration, comments and doctype.
std::size_t RootStart(std::string_view text)
{
    static const std::pair<std::string_view, std::string_view> kSkipped[] = {{"<?", "?>"}, {"<!--", "-->"}, {"<!", ">"}};
    std::size_t at = text.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
    while (at < text.size()) {
        if (std::isspace(static_cast<unsigned char>(text[at]))) {
            ++at;
            continue;
        }
        const auto* skipped = std::find_if(std::begin(kSkipped), std::end(kSkipped),
                                           [&](const auto& pair) { return text.substr(at, pair.first.size()) == pair.first; });
        if (skipped == std::end(kSkipped)) return at;
        std::size_t end = text.find(skipped->second, at + skipped->first.size());
        if (end == std::string_view::npos) return end;
        at = end + skipped->second.size();
    }
    return std::string_view::npos;
}

// Reads digits [at, at + count) as a number; false when they are not all digits.
bool Digits(std::string_view text, std::size_t at, std::size_t count, int& value)
{
    if (at + count > text.size()) return false;
    value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

std::string_view AttributeOr(pugi::xml_node record, const char* name, const char* defaultValue)
{
    pugi::xml_attribute attribute = record.attribute(name);
    return attribute ? attribute.value() : defaultValue;
}

}  // namespace

std::string BoxElement(std::string_view treeName)
{
    if (treeName == kInboxFolder) return kInbox;
    if (treeName == kJunkFolder) return kJunk;
    if (treeName == kOutboxFolder || treeName == kSentFolder) return kOutbox;
    return {};
}

std::string BoxFolder(std::string_view boxElement)
{
    if (boxElement == kInbox) return kInboxFolder;
    if (boxElement == kJunk) return kJunkFolder;
    if (boxElement == kOutbox) return kOutboxFolder;
    return {};
}

std::string DateText(kv::TDateTime date)
{
    const kv::TDateTimeParts p = kv::DecodeDateTime(date);
    char text[48];
    if (p.hour == 0 && p.minute == 0 && p.second == 0 && p.msec == 0)
        std::snprintf(text, sizeof text, "%.4d-%.2d-%.2d", p.year, p.month, p.day);
    else
        std::snprintf(text, sizeof text, "%.4d-%.2d-%.2dT%.2d:%.2d:%.2d.%.3dZ", p.year, p.month, p.day, p.hour,
                      p.minute, p.second, p.msec);
    return text;
}

bool ParseDateText(std::string_view text, kv::TDateTime& date)
{
    text = kv::TrimBlanks(text);
    kv::TDateTimeParts p;
    if (!Digits(text, 0, 4, p.year) || text.size() < 10 || text[4] != '-' || !Digits(text, 5, 2, p.month) ||
        text[7] != '-' || !Digits(text, 8, 2, p.day))
        return false;
    std::size_t at = 10;
    if (at < text.size() && (text[at] == 'T' || text[at] == 't' || text[at] == ' ')) {
        if (!Digits(text, at + 1, 2, p.hour) || at + 3 >= text.size() || text[at + 3] != ':' ||
            !Digits(text, at + 4, 2, p.minute))
            return false;
        at += 6;
        if (at < text.size() && text[at] == ':') {
            if (!Digits(text, at + 1, 2, p.second)) return false;
            at += 3;
        }
        if (at < text.size() && text[at] == '.') {
            // Milliseconds: the first three digits count, further ones are dropped.
            int scale = 100;
            std::size_t digits = 0;
            for (++at; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at, ++digits)
                if (digits < 3) p.msec += (text[at] - '0') * scale, scale /= 10;
            if (digits == 0) return false;
        }
    }
    // A zone letter or offset may follow; the time is local as written, so it is not applied.
    if (at < text.size() && text[at] != 'Z' && text[at] != 'z' && text[at] != '+' && text[at] != '-') return false;
    return kv::TryEncodeDateTime(p, date);
}

bool ReadBool(std::string_view text, bool defaultValue)
{
    if (text.empty()) return defaultValue;
    switch (std::toupper(static_cast<unsigned char>(text[0]))) {
    case 'T':
    case 'Y':
        return true;
    case 'F':
    case 'N':
        return false;
    default:
        return defaultValue;
    }
}

namespace {

const char* const kNoRoom = "内存不足";

// Parses the text in place. The root's name becomes a stand-in of the same length in its start tag and, when the
// document's last end tag closes that root, there too; the element gets its name back after the parse.
bool ParseText(pugi::xml_document& document, char* text, std::size_t size, bool owned, std::string& error)
{
    const std::string_view bytes(text, size);
    auto fail = [&](std::string why) {
        if (owned) pugi::get_memory_deallocation_function()(text);
        error = std::move(why);
        return false;
    };
    const std::size_t start = RootStart(bytes);
    if (start == std::string_view::npos || bytes[start] != '<') return fail("没有根元素");
    std::size_t nameEnd = start + 1;
    while (nameEnd < bytes.size() && !IsNameEnd(bytes[nameEnd])) ++nameEnd;
    const std::string rootName(bytes.substr(start + 1, nameEnd - start - 1));

    auto standIn = [&](std::size_t at) {
        for (std::size_t i = 0; i < rootName.size(); ++i) text[at + i] = kRootStandIn[i % kRootStandIn.size()];
    };
    const std::size_t close = bytes.rfind("</");
    const std::size_t closeEnd = close == std::string_view::npos ? close : bytes.find('>', close);
    const std::size_t afterName = close + 2 + rootName.size();
    if (close > nameEnd && closeEnd != std::string_view::npos && afterName <= closeEnd &&
        bytes.substr(close + 2, rootName.size()) == rootName &&
        kv::TrimBlanks(bytes.substr(afterName, closeEnd - afterName)).empty())
        standIn(close + 2);
    standIn(start + 1);

    const unsigned options = pugi::parse_default | pugi::parse_declaration;
    pugi::xml_parse_result result = owned ? document.load_buffer_inplace_own(text, size, options, pugi::encoding_utf8)
                                          : document.load_buffer_inplace(text, size, options, pugi::encoding_utf8);
    if (result.status == pugi::status_out_of_memory) {
        error = kNoRoom;
        return false;
    }
    if (!result) {
        // The parser's own text follows the program's.
        error = "XML 格式错误，第 " + std::to_string(result.offset) + " 字节：" + result.description();
        return false;
    }
    document.document_element().set_name(rootName.c_str());
    return true;
}

}  // namespace

bool Parse(pugi::xml_document& document, std::string_view bytes, std::string& error)
{
    char* text = static_cast<char*>(pugi::get_memory_allocation_function()(bytes.size() + 1));
    if (!text) {
        error = kNoRoom;
        return false;
    }
    std::memcpy(text, bytes.data(), bytes.size());
    return ParseText(document, text, bytes.size(), true, error);
}

bool ParseInPlace(pugi::xml_document& document, char* text, std::size_t size, std::string& error)
{
    return ParseText(document, text, size, false, error);
}

std::string Serialize(const pugi::xml_document& document)
{
    TStringWriter writer;
    document.save(writer, "\t", pugi::format_indent, pugi::encoding_utf8);
    return std::move(writer.text);
}

pugi::xml_node AppendRecord(pugi::xml_node box, const TKvMailInfo& info)
{
    pugi::xml_node record = box.append_child(kRecord);
    record.append_attribute("HasRead") = info.UnRead ? "False" : "True";
    record.append_attribute("AttachName") = info.AttachName.c_str();
    record.append_attribute("Subject") = info.Subject.c_str();
    record.append_attribute("IsImportant") = info.IsImportant ? "True" : "False";
    record.append_attribute("From") = info.From.c_str();
    record.append_attribute("Date") = DateText(info.Date).c_str();
    record.append_attribute("Size") = std::to_string(info.Size).c_str();
    record.append_attribute("MailFile") = info.MailFile.c_str();
    return record;
}

void SetMark(pugi::xml_node record, const char* name, bool value)
{
    pugi::xml_attribute attribute = record.attribute(name);
    if (!attribute) {
        pugi::xml_attribute subject = record.attribute("Subject");
        if (std::string_view(name) == "HasRead")
            attribute = record.prepend_attribute(name);
        else if (std::string_view(name) == "IsImportant" && subject)
            attribute = record.insert_attribute_after(name, subject);
        else
            attribute = record.append_attribute(name);
    }
    attribute = value ? "True" : "False";
}

void ReadRecord(pugi::xml_node record, TKvMailInfo& info, kv::TDateTime now)
{
    info.UnRead = !ReadBool(AttributeOr(record, "HasRead", "True"), true);
    info.AttachName = AttributeOr(record, "AttachName", "");
    info.Subject = AttributeOr(record, "Subject", "无主题");
    info.IsImportant = ReadBool(AttributeOr(record, "IsImportant", "False"), false);
    info.From = AttributeOr(record, "From", "未知");
    if (!ParseDateText(AttributeOr(record, "Date", ""), info.Date)) info.Date = now;
    const std::string_view size = kv::TrimBlanks(AttributeOr(record, "Size", "0"));
    info.Size = 0;
    std::from_chars(size.data(), size.data() + size.size(), info.Size);
    info.MailFile = AttributeOr(record, "MailFile", "");
}

std::vector<std::string> AttachmentEntries(std::string_view attachName)
{
    std::vector<std::string> entries;
    std::size_t start = 0;
    while (start < attachName.size()) {
        std::size_t end = attachName.find(';', start);
        std::string_view entry = attachName.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (entry.empty()) break;
        entries.emplace_back(entry);
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return entries;
}

}  // namespace KvMailIndex
