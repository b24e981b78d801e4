// What can still be read of a damaged index: each record's tag on its own, so one broken record (or a file cut off
// in the middle) loses that record's marks only. The scan reads each byte of the text once.
#include "KvMailIndex.h"

#include "KvTextRoutines.h"

namespace KvMailIndex {

namespace {

constexpr std::string_view kRecordTag = "<MailRecord";

std::string_view BareName(std::string_view path)
{
    std::size_t slash = path.find_last_of("/\\");
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The end of the tag that begins at `start`: the first '>' outside quotes. npos, with `resume` where the scan may
// go on, when the tag is broken: a '<' comes first (the next tag begins there) or the text ends.
std::size_t TagEnd(std::string_view text, std::size_t start, std::size_t& resume)
{
    char quote = 0;
    for (std::size_t i = start + 1; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '<') {
            resume = i;
            return std::string_view::npos;
        }
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            return i;
        }
    }
    resume = text.size();
    return std::string_view::npos;
}

// The attribute read as ReadRecord reads it; unset when the record lacks it.
std::optional<bool> MarkOf(pugi::xml_node record, const char* name, bool defaultValue)
{
    pugi::xml_attribute attribute = record.attribute(name);
    if (!attribute) return std::nullopt;
    return ReadBool(attribute.value(), defaultValue);
}

}  // namespace

std::unordered_map<std::string, TRecordMarks> ReadableMarks(std::string_view text)
{
    std::unordered_map<std::string, TRecordMarks> marks;
    std::size_t at = text.find(kRecordTag);
    while (at != std::string_view::npos) {
        std::size_t resume = 0;
        const std::size_t end = TagEnd(text, at, resume);
        if (end == std::string_view::npos) {
            at = text.find(kRecordTag, resume);
            continue;
        }
        // The tag alone, closed whether or not it was written as an empty element.
        std::string tag(text.substr(at, end - at));
        if (tag.back() != '/') tag += '/';
        tag += '>';
        pugi::xml_document document;
        pugi::xml_node record;
        if (document.load_buffer(tag.data(), tag.size(), pugi::parse_default, pugi::encoding_utf8))
            record = document.child("MailRecord");
        const std::string name = kv::LowerAscii(BareName(record.attribute("MailFile").value()));
        if (record && !name.empty()) 
            marks.emplace(name, TRecordMarks{MarkOf(record, "HasRead", true), MarkOf(record, "IsImportant", false)});
        at = text.find(kRecordTag, end);
    }
    return marks;
}

}  // namespace KvMailIndex
