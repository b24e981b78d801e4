// The part tree of a MIME message as a parser sees it, one line per part, for tests to compare.
#pragma once

// GLib names a struct member "signals", which Qt defines as a keyword: GMime goes first.
#include <gmime/gmime.h>

#include <string>
#include <vector>

namespace kvtest {

// One line per part, indented by depth: "type/subtype encoding charset <content id>".
inline void DumpTree(GMimeObject* part, int depth, std::vector<std::string>& out)
{
    GMimeContentType* type = g_mime_object_get_content_type(part);
    std::string line(static_cast<std::size_t>(depth) * 2, ' ');
    char* mime = g_mime_content_type_get_mime_type(type);
    line += mime;
    g_free(mime);
    if (GMIME_IS_PART(part)) {
        line += std::string(" ") + g_mime_content_encoding_to_string(g_mime_part_get_content_encoding(GMIME_PART(part)));
        if (const char* charset = g_mime_object_get_content_type_parameter(part, "charset"))
            line += std::string(" ") + charset;
        if (const char* id = g_mime_object_get_content_id(part)) line += std::string(" <") + id + ">";
    }
    out.push_back(line);
    if (GMIME_IS_MULTIPART(part))
        for (int i = 0; i < g_mime_multipart_get_count(GMIME_MULTIPART(part)); ++i)
            DumpTree(g_mime_multipart_get_part(GMIME_MULTIPART(part), i), depth + 1, out);
}

inline std::vector<std::string> PartTree(const std::string& message)
{
    g_mime_init();
    GMimeStream* stream = g_mime_stream_mem_new_with_buffer(message.data(), message.size());
    GMimeParser* parser = g_mime_parser_new_with_stream(stream);
    GMimeMessage* parsed = g_mime_parser_construct_message(parser, nullptr);
    std::vector<std::string> tree;
    if (parsed) DumpTree(g_mime_message_get_mime_part(parsed), 0, tree);
    if (parsed) g_object_unref(parsed);
    g_object_unref(parser);
    g_object_unref(stream);
    return tree;
}

} // namespace kvtest
