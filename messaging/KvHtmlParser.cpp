/*
 * Wraps one shared HTML document: Load parses text into a new document and rebinds Elements to all
 * of its nodes, while only LoadFromString also points Tables at it. SaveToString returns the
 * document's HTML cut at the first zero byte.
 */
#include "KvHtmlParser.h"

#include <iterator>

TKvHtmlParser::TKvHtmlParser() : document_(THtmlDocument::Empty()) { Tables.SetDocument(document_); }

void TKvHtmlParser::Load(std::string_view text)
{
    document_ = THtmlDocument::Parse(text);
    Elements = TKvWebElementCollection(document_, document_->All());
}

void TKvHtmlParser::LoadFromString(std::string_view text)
{
    Load(text);
    Tables.SetDocument(document_);
}

void TKvHtmlParser::LoadFromStream(std::istream& stream) { Load(ReadWholeStream(stream)); }

std::string TKvHtmlParser::SaveToString() const
{
    std::string html = document_->Html();
    std::size_t zero = html.find('\0');
    if (zero != std::string::npos) html.resize(zero);
    return html;
}

std::string ReadWholeStream(std::istream& stream)
{
    stream.clear();
    stream.seekg(0, std::ios::beg);
    if (stream.fail()) stream.clear();  // not seekable: read what is left
    std::string bytes{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
    // Leaves only eofbit set, so the stream reads as exhausted rather than failed.
    stream.clear(std::ios::eofbit);
    return bytes;
}
