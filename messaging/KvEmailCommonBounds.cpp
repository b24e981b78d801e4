// The header parts of a received message cut to their bounds before GMime reads it: GMime's header reader takes
// time and memory far beyond the length of one long line, so no line of a header part may pass kMaxHeaderLine, no
// header part kMaxHeaderPart, and all header parts together kMaxHeaderBytes.
//
// The header parts are the message's own, each part's after a boundary line of a multipart the message declares,
// and a forwarded message's after its part's header. The scan reads each line once.
#include "KvEmailCommon.h"

#include "KvTextRoutines.h"

#include <cstring>
#include <string>
#include <unordered_set>

namespace {

using KvEmailCommon::kMaxHeaderBytes;
using KvEmailCommon::kMaxHeaderLine;
using KvEmailCommon::kMaxHeaderPart;

// Boundaries longer than RFC 2046 allows by far are not looked for; nor are more of them than a mail nests.
constexpr std::size_t kMaxBoundaryLength = 256;
constexpr std::size_t kMaxBoundaries = 64;

bool IsLinearBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && kv::SameTextAscii(text.substr(0, prefix.size()), prefix);
}

// What a header part's Content-Type says about what follows it.
struct TDeclared {
    std::string boundary;  // a multipart's, empty for other types
    bool message = false;  // a forwarded message: a header part of its own follows the part's
};

TDeclared ReadContentType(std::string_view value)
{
    TDeclared declared;
    value = kv::TrimBlanks(value);
    const std::string_view type = kv::TrimBlanks(value.substr(0, value.find(';')));
    declared.message = StartsWithNoCase(type, "message/rfc822") || StartsWithNoCase(type, "message/global") ||
                       StartsWithNoCase(type, "message/news");
    if (!StartsWithNoCase(type, "multipart/")) return declared;
    for (std::size_t at = value.find(';'); at != std::string_view::npos; at = value.find(';', at + 1)) {
        std::string_view parameter = kv::TrimBlanks(value.substr(at + 1));
        if (!StartsWithNoCase(parameter, "boundary")) continue;
        parameter = kv::TrimBlanks(parameter.substr(8));
        if (parameter.empty() || parameter[0] != '=') continue;
        parameter = kv::TrimBlanks(parameter.substr(1));
        std::size_t end = 0;
        if (!parameter.empty() && parameter[0] == '"') {
            parameter.remove_prefix(1);
            end = parameter.find('"');
        } else {
            end = parameter.find_first_of("; \t\r\n");
        }
        declared.boundary = std::string(parameter.substr(0, end));
        break;
    }
    return declared;
}

class THeaderBounds {
public:
    THeaderBounds(std::string_view bytes, std::string& out) : in_(bytes), out_(out) {}

    std::string_view Run()
    {
        std::size_t at = 0;
        while (at < in_.size()) {
            const char* newline = static_cast<const char*>(std::memchr(in_.data() + at, '\n', in_.size() - at));
            const std::size_t end = newline ? static_cast<std::size_t>(newline - in_.data()) + 1 : in_.size();
            Line(at, end);
            at = end;
        }
        if (!cut_) return in_;
        Keep(kept_, in_.size());
        return out_;
    }

private:
    // [start, end): one line with its line end.
    void Line(std::size_t start, std::size_t end)
    {
        std::size_t textEnd = end;
        while (textEnd > start && (in_[textEnd - 1] == '\n' || in_[textEnd - 1] == '\r')) --textEnd;
        const std::string_view text = in_.substr(start, textEnd - start);
        if (inHeader_)
            HeaderLine(start, end, text);
        else if (text.starts_with("--"))
            MaybeBoundary(text);
    }

    void HeaderLine(std::size_t start, std::size_t end, std::string_view text)
    {
        if (text.empty()) {
            EndHeaderPart();
            return;
        }
        const std::size_t kept = std::min(text.size(), kMaxHeaderLine);
        partBytes_ += kept;
        totalBytes_ += kept;
        const bool continuation = text[0] == ' ' || text[0] == '\t';
        if (partBytes_ > kMaxHeaderPart || totalBytes_ > kMaxHeaderBytes) {
            Drop(start, end);
            return;
        }
        if (!continuation) contentType_ = StartsWithNoCase(text, "content-type:");
        if (contentType_) declaredType_.append(continuation ? text.substr(0, kept) : text.substr(13, kept - 13));
        // The line's first bytes and its own line end stay.
        if (kept < text.size()) Drop(start + kept, start + text.size());
    }

    void EndHeaderPart()
    {
        const TDeclared declared = ReadContentType(declaredType_);
        if (!declared.boundary.empty() && declared.boundary.size() <= kMaxBoundaryLength &&
            boundaries_.size() < kMaxBoundaries)
            boundaries_.insert("--" + declared.boundary);
        // A forwarded message's own header part follows its part's.
        inHeader_ = declared.message;
        partBytes_ = 0;
        contentType_ = false;
        declaredType_.clear();
    }

    // A boundary line of a declared multipart opens a part, and with it a header part (not so its closing line).
    void MaybeBoundary(std::string_view text)
    {
        if (boundaries_.empty()) return;
        while (!text.empty() && IsLinearBlank(text.back())) text.remove_suffix(1);
        if (text.size() > kMaxBoundaryLength + 4 || !boundaries_.count(std::string(text))) return;
        inHeader_ = true;
        partBytes_ = 0;
    }

    // Copies what is kept up to `to`, from `from` on.
    void Keep(std::size_t from, std::size_t to)
    {
        if (to > from) out_.append(in_.substr(from, to - from));
    }

    // Leaves [from, to) out of the copy.
    void Drop(std::size_t from, std::size_t to)
    {
        if (!cut_) {
            cut_ = true;
            out_.clear();
            out_.reserve(in_.size());
        }
        Keep(kept_, from);
        kept_ = to;
    }

    std::string_view in_;
    std::string& out_;
    bool cut_ = false;
    std::size_t kept_ = 0;  // where the copy goes on from
    bool inHeader_ = true;
    std::size_t partBytes_ = 0;
    std::size_t totalBytes_ = 0;
    bool contentType_ = false;  // the header line read last is a Content-Type
    std::string declaredType_;
    std::unordered_set<std::string> boundaries_;
};

}  // namespace

namespace KvEmailCommon {

std::string_view BoundHeaders(std::string_view bytes, std::string& cut)
{
    return THeaderBounds(bytes, cut).Run();
}

}  // namespace KvEmailCommon
