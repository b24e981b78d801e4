// The markup bound: an HTML text rewritten before gumbo sees it, so that gumbo's stack of open elements, its list
// of formatting elements and each tag's attributes stay small. gumbo's work grows with the square of the nesting
// depth and its tree is freed by recursion, so an unbounded text costs unbounded time and stack.
//
// A follower reads the text as the HTML tokenizer does and keeps a model of gumbo's open elements that never holds
// fewer than gumbo's: where the two could differ it keeps an element open, and where gumbo would ignore a tag it
// leaves the tag out, so that both read the same text the same way. A start tag that would open an element past
// the depth is left out (its text stays); formatting elements that gumbo would open again past the bounds are
// taken off its list by end tags first.
#include "KvHtmlDocument.h"

#include "KvTextRoutines.h"

#include <algorithm>
#include <gumbo.h>
#include <initializer_list>
#include <unordered_map>
#include <string>
#include <vector>

namespace {

using KvHtmlBounds::kMaxAttributes;
using KvHtmlBounds::kMaxDepth;
using KvHtmlBounds::kMaxFormatting;

using TNames = std::initializer_list<std::string_view>;

template <class List>
bool In(std::string_view name, const List& list)
{
    return std::find(std::begin(list), std::end(list), name) != std::end(list);
}
bool In(std::string_view name, TNames list) { return std::find(list.begin(), list.end(), name) != list.end(); }

constexpr std::string_view kVoid[] = {"area", "base",  "basefont", "bgsound", "br",    "col",   "embed",
                                      "frame", "hr",   "image",    "img",     "input", "isindex", "keygen",
                                      "link", "menuitem", "meta",  "param",   "source", "track", "wbr"};
constexpr std::string_view kFormatting[] = {"a",    "b", "big",   "code",   "em",     "font", "i",
                                            "nobr", "s", "small", "strike", "strong", "tt",   "u"};
constexpr std::string_view kMarkers[] = {"applet", "caption", "marquee", "object", "td", "th", "template"};
// Where gumbo's search for an element "in scope" stops (HTML elements; the foreign ones are below).
constexpr std::string_view kScopeBoundaries[] = {"applet", "caption", "html",   "table",   "td",
                                                 "th",     "marquee", "object", "template"};
constexpr std::string_view kMathTextPoints[] = {"mi", "mo", "mn", "ms", "mtext"};
constexpr std::string_view kSvgHtmlPoints[] = {"foreignobject", "desc", "title"};
constexpr std::string_view kSpecial[] = {
    "address", "applet", "area", "article", "aside", "base", "basefont", "bgsound", "blockquote", "body", "br",
    "button", "caption", "center", "col", "colgroup", "dd", "details", "dir", "div", "dl", "dt", "embed",
    "fieldset", "figcaption", "figure", "footer", "form", "frame", "frameset", "h1", "h2", "h3", "h4", "h5", "h6",
    "head", "header", "hgroup", "hr", "html", "iframe", "img", "input", "isindex", "keygen", "li", "link",
    "listing", "main", "marquee", "menu", "menuitem", "meta", "nav", "noembed", "noframes", "noscript", "object",
    "ol", "p", "param", "plaintext", "pre", "script", "section", "select", "source", "style", "summary", "table",
    "tbody", "td", "template", "textarea", "tfoot", "th", "thead", "title", "tr", "track", "ul", "wbr", "xmp"};
constexpr std::string_view kClosesParagraph[] = {
    "address", "article", "aside", "blockquote", "center", "details", "dialog", "dir", "div", "dl", "fieldset",
    "figcaption", "figure", "footer", "header", "hgroup", "main", "menu", "nav", "ol", "p", "section", "summary",
    "ul", "h1", "h2", "h3", "h4", "h5", "h6", "pre", "listing", "form", "plaintext", "xmp", "li", "dd", "dt", "hr"};
// End tags that close their element when it is in scope, whatever lies above it.
constexpr std::string_view kClosedInScope[] = {
    "address", "applet", "article", "aside", "blockquote", "button", "center", "details", "dialog", "dir", "div",
    "dl", "fieldset", "figcaption", "figure", "footer", "header", "hgroup", "listing", "main", "marquee", "menu",
    "nav", "object", "ol", "pre", "section", "summary", "ul", "template"};
// Start tags that take gumbo out of foreign content.
constexpr std::string_view kBreakOut[] = {
    "b", "big", "blockquote", "body", "br", "center", "code", "dd", "div", "dl", "dt", "em", "embed", "h1", "h2",
    "h3", "h4", "h5", "h6", "head", "hr", "i", "img", "li", "listing", "menu", "meta", "nobr", "ol", "p", "pre",
    "ruby", "s", "small", "span", "strong", "strike", "sub", "sup", "table", "tt", "u", "ul", "var"};
// Elements whose text the tokenizer reads raw, to their own end tag.
constexpr std::string_view kRawText[] = {"title",   "textarea", "style",  "xmp",      "iframe",
                                         "noembed", "noframes", "script", "plaintext"};
constexpr std::string_view kHeadings[] = {"h1", "h2", "h3", "h4", "h5", "h6"};
const TNames kTableSections = {"tbody", "thead", "tfoot"};

// The lists above as bits, looked up once per tag.
enum : unsigned {
    kIsVoid = 1u << 0,
    kIsFormatting = 1u << 1,
    kIsMarker = 1u << 2,
    kIsScopeBoundary = 1u << 3,
    kIsMathTextPoint = 1u << 4,
    kIsSvgHtmlPoint = 1u << 5,
    kIsSpecial = 1u << 6,
    kClosesParagraphBit = 1u << 7,
    kIsClosedInScope = 1u << 8,
    kBreaksOut = 1u << 9,
    kIsRawText = 1u << 10,
    kIsHeading = 1u << 11,
    kIsTableSection = 1u << 12,
};

unsigned Categories(std::string_view name)
{
    static const std::unordered_map<std::string_view, unsigned> table = [] {
        std::unordered_map<std::string_view, unsigned> bits;
        auto add = [&](const auto& list, unsigned bit) {
            for (std::string_view item : list) bits[item] |= bit;
        };
        add(kVoid, kIsVoid);
        add(kFormatting, kIsFormatting);
        add(kMarkers, kIsMarker);
        add(kScopeBoundaries, kIsScopeBoundary);
        add(kMathTextPoints, kIsMathTextPoint);
        add(kSvgHtmlPoints, kIsSvgHtmlPoint);
        add(kSpecial, kIsSpecial);
        add(kClosesParagraph, kClosesParagraphBit);
        add(kClosedInScope, kIsClosedInScope);
        add(kBreakOut, kBreaksOut);
        add(kRawText, kIsRawText);
        add(kHeadings, kIsHeading);
        add(std::initializer_list<std::string_view>{"tbody", "thead", "tfoot"}, kIsTableSection);
        return bits;
    }();
    auto found = table.find(name);
    return found == table.end() ? 0 : found->second;
}

enum class TNamespace { Html, Svg, MathMl };

// gumbo tells HTML elements apart by its tag numbers, so every name it does not know matches every other.
constexpr std::string_view kUnknownElement = "\x01";

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }
bool IsAsciiAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

struct TTag {
    std::string name;      // lower case
    std::string htmlName;  // the name as gumbo matches HTML elements: all unknown names are one
    unsigned is = 0;       // the name's categories
    bool selfClosing = false;
    std::size_t start = 0, stop = 0;  // the tag's text in the input
    std::size_t attributes = 0;
    std::size_t keptStop = 0;       // end of the last attribute kept
    std::string key;                // the attributes' text, for telling formatting elements apart
    bool fontAttribute = false;     // color, face or size: a font that leaves foreign content
    bool htmlEncoding = false;      // encoding="text/html" or "application/xhtml+xml"
};

class TMarkupBounder {
public:
    TMarkupBounder(std::string_view text, std::string_view context) : in_(text)
    {
        out_.reserve(text.size() + text.size() / 16);
        stack_.push_back({"html", TNamespace::Html, false, 0});
        stack_.push_back({context.empty() ? std::string("body") : std::string(context), TNamespace::Html, false, 0});
    }

    std::string Run()
    {
        while (pos_ < in_.size()) {
            if (skippedTemplates_ > 0) {
                SkipTemplate();
                continue;
            }
            if (!raw_.empty()) {
                ReadRawText();
                continue;
            }
            std::size_t lt = in_.find('<', pos_);
            if (lt == std::string_view::npos) lt = in_.size();
            if (lt > pos_) Text(in_.substr(pos_, lt - pos_));
            pos_ = lt;
            if (pos_ < in_.size()) Markup();
        }
        return std::move(out_);
    }

private:
    struct TOpen {
        TOpen(std::string name_, TNamespace ns_, bool htmlIntegration_, unsigned formattingId_)
            : name(std::move(name_)), ns(ns_), htmlIntegration(htmlIntegration_), formattingId(formattingId_),
              is(Categories(name))
        {
        }
        std::string name;
        TNamespace ns;
        bool htmlIntegration;   // a foreign element whose content gumbo reads as HTML
        unsigned formattingId;  // the entry of the formatting list this element stands for; 0 for none
        unsigned is;            // the name's categories
        bool IsHtml() const { return ns == TNamespace::Html; }
        bool IsHtml(std::string_view tag) const { return ns == TNamespace::Html && name == tag; }
        bool IsHtmlOf(unsigned category) const { return ns == TNamespace::Html && (is & category); }
        bool IsMathText() const { return ns == TNamespace::MathMl && (is & kIsMathTextPoint); }
        bool IsScopeBoundary() const
        {
            switch (ns) {
            case TNamespace::Html: return is & kIsScopeBoundary;
            case TNamespace::Svg: return is & kIsSvgHtmlPoint;
            case TNamespace::MathMl: return (is & kIsMathTextPoint) || name == "annotation-xml";
            }
            return false;
        }
        bool IsSpecial() const { return ns == TNamespace::Html ? (is & kIsSpecial) != 0 : IsScopeBoundary(); }
    };
    struct TFormatting {
        std::string name;  // empty for a marker
        std::string key;
        unsigned id;
        bool open;  // on the stack
    };

    // ---- reading the text ----

    void Text(std::string_view text)
    {
        bool blank = std::all_of(text.begin(), text.end(), IsSpace);
        if (!blank) LeaveColumnGroup();
        if (TextByHtmlRules() && !(blank && InTableContext())) Reconstruct();
        out_.append(text);
    }

    // At a '<' outside raw text.
    void Markup()
    {
        std::size_t at = pos_;
        if (at + 1 >= in_.size()) return Copy(in_.size());
        char next = in_[at + 1];
        if (IsAsciiAlpha(next)) {
            TTag tag;
            if (ReadTag(at + 1, tag)) return StartTag(tag);
            return Copy(in_.size());  // cut by the end of the text: gumbo drops it
        }
        if (next == '/') {
            if (at + 2 >= in_.size()) return Copy(in_.size());
            char after = in_[at + 2];
            if (IsAsciiAlpha(after)) {
                TTag tag;
                if (ReadTag(at + 2, tag)) return EndTag(tag);
                return Copy(in_.size());
            }
            if (after == '>') return Copy(at + 3);
            return Copy(BogusCommentEnd(at + 2));
        }
        if (next == '!' && in_.substr(at + 2, 7) == "[CDATA[") return CData(at + 2);
        if (next == '!') return Copy(DeclarationEnd(at + 2));
        if (next == '?') return Copy(BogusCommentEnd(at + 1));
        // A '<' that opens nothing is text, written as a reference so that no left-out tag can make it open one.
        LeaveColumnGroup();
        if (TextByHtmlRules()) Reconstruct();
        out_ += "&lt;";
        pos_ = at + 1;
    }

    void Copy(std::size_t to)
    {
        out_.append(in_.substr(pos_, to - pos_));
        pos_ = to;
    }

    std::size_t BogusCommentEnd(std::size_t from) const
    {
        std::size_t gt = in_.find('>', from);
        return gt == std::string_view::npos ? in_.size() : gt + 1;
    }

    // After "<!": a comment, a doctype or a bogus comment.
    std::size_t DeclarationEnd(std::size_t from) const
    {
        if (in_.substr(from, 2) != "--") return BogusCommentEnd(from);
        std::size_t body = from + 2;
        if (in_.substr(body, 1) == ">") return body + 1;
        if (in_.substr(body, 2) == "->") return body + 2;
        for (std::size_t dashes = in_.find("--", body); dashes != std::string_view::npos;
             dashes = in_.find("--", dashes + 1)) {
            if (in_.substr(dashes + 2, 1) == ">") return dashes + 3;
            if (in_.substr(dashes + 2, 2) == "!>") return dashes + 4;
        }
        return in_.size();
    }

    // gumbo reads a CDATA section in foreign content and a bogus comment elsewhere, so what follows depends on
    // where gumbo stands: it gets the section's text, or nothing, in a form that reads the same everywhere.
    void CData(std::size_t from)
    {
        if (Current().IsHtml()) {
            pos_ = BogusCommentEnd(from);
            return;
        }
        std::size_t close = in_.find("]]>", from + 7);
        std::size_t end = close == std::string_view::npos ? in_.size() : close;
        for (char c : in_.substr(from + 7, end - from - 7)) {
            if (c == '<')
                out_ += "&lt;";
            else if (c == '&')
                out_ += "&amp;";
            else
                out_ += c;
        }
        pos_ = close == std::string_view::npos ? in_.size() : close + 3;
    }

    // Reads a tag from its name on, as the tokenizer does; false when the text ends inside it.
    bool ReadTag(std::size_t at, TTag& tag) const
    {
        tag.start = pos_;
        std::size_t i = at;
        while (i < in_.size() && !IsSpace(in_[i]) && in_[i] != '/' && in_[i] != '>') ++i;
        tag.name = kv::LowerAscii(in_.substr(at, i - at));
        bool known = gumbo_tagn_enum(tag.name.data(), static_cast<unsigned>(tag.name.size())) != GUMBO_TAG_UNKNOWN;
        tag.htmlName = known ? tag.name : std::string(kUnknownElement);
        tag.is = Categories(tag.name);
        tag.keptStop = i;
        for (;;) {
            while (i < in_.size() && (IsSpace(in_[i]) || in_[i] == '/')) {
                if (in_[i] == '/') tag.selfClosing = i + 1 < in_.size() && in_[i + 1] == '>';
                ++i;
            }
            if (i >= in_.size()) return false;
            if (in_[i] == '>') break;
            tag.selfClosing = false;
            std::size_t nameStart = i;
            ++i;  // the name's first character may be '='
            while (i < in_.size() && !IsSpace(in_[i]) && in_[i] != '/' && in_[i] != '>' && in_[i] != '=') ++i;
            std::string name = kv::LowerAscii(in_.substr(nameStart, i - nameStart));
            std::size_t valueStart = i, valueStop = i;
            std::size_t j = i;
            while (j < in_.size() && IsSpace(in_[j])) ++j;
            if (j < in_.size() && in_[j] == '=') {
                i = j + 1;
                while (i < in_.size() && IsSpace(in_[i])) ++i;
                if (i >= in_.size()) return false;
                if (in_[i] == '"' || in_[i] == '\'') {
                    std::size_t close = in_.find(in_[i], i + 1);
                    if (close == std::string_view::npos) return false;
                    valueStart = i + 1;
                    valueStop = close;
                    i = close + 1;
                } else {
                    valueStart = i;
                    while (i < in_.size() && !IsSpace(in_[i]) && in_[i] != '>') ++i;
                    valueStop = i;
                }
            }
            if (++tag.attributes <= kMaxAttributes) {
                tag.keptStop = i;
                tag.key.append(in_.substr(nameStart, i - nameStart));
                tag.key += '\n';
                if (name == "color" || name == "face" || name == "size") tag.fontAttribute = true;
                if (name == "encoding") {
                    std::string value = kv::LowerAscii(in_.substr(valueStart, valueStop - valueStart));
                    tag.htmlEncoding = value == "text/html" || value == "application/xhtml+xml";
                }
            }
        }
        tag.stop = i + 1;
        return true;
    }

    void ReadRawText() { Copy(RawTextEnd()); }

    // Where the raw text ends (its end tag's start, or the end of the text); leaves the raw state at an end tag.
    std::size_t RawTextEnd()
    {
        std::size_t end = raw_ == "plaintext" ? in_.size() : raw_ == "script" ? ScriptEnd() : AppropriateEndTag(pos_);
        if (end < in_.size()) raw_.clear();
        return end;
    }

    // A template's content is inert; it is read to find its end and given to gumbo not at all, which spares
    // following gumbo's template modes.
    void SkipTemplate()
    {
        while (pos_ < in_.size() && skippedTemplates_ > 0) {
            if (!raw_.empty()) {
                pos_ = RawTextEnd();
                continue;
            }
            std::size_t lt = in_.find('<', pos_);
            if (lt == std::string_view::npos || lt + 1 >= in_.size()) {
                pos_ = in_.size();
                return;
            }
            pos_ = lt;
            char next = in_[lt + 1];
            bool end = next == '/' && lt + 2 < in_.size() && IsAsciiAlpha(in_[lt + 2]);
            TTag tag;
            if (IsAsciiAlpha(next) || end) {
                if (!ReadTag(lt + (end ? 2 : 1), tag)) {
                    pos_ = in_.size();
                    return;
                }
                pos_ = tag.stop;
                if (tag.name == "template") skippedTemplates_ += end ? -1 : 1;
                if (!end && (tag.is & kIsRawText)) raw_ = tag.name;
            } else if (next == '/') {
                pos_ = lt + 2 < in_.size() && in_[lt + 2] == '>' ? lt + 3 : BogusCommentEnd(lt + 2);
            } else if (next == '!') {
                pos_ = DeclarationEnd(lt + 2);
            } else if (next == '?') {
                pos_ = BogusCommentEnd(lt + 1);
            } else {
                pos_ = lt + 1;
            }
        }
    }

    bool IsAppropriateEndTag(std::size_t at) const
    {
        std::size_t nameEnd = at + 2 + raw_.size();
        return in_.substr(at, 2) == "</" && nameEnd <= in_.size() &&
               kv::SameTextAscii(in_.substr(at + 2, raw_.size()), raw_) &&
               (nameEnd == in_.size() || IsSpace(in_[nameEnd]) || in_[nameEnd] == '/' || in_[nameEnd] == '>');
    }

    // Where the raw text's end tag starts, or the end of the text.
    std::size_t AppropriateEndTag(std::size_t from) const
    {
        for (std::size_t i = from;; i += 2) {
            i = in_.find("</", i);
            if (i == std::string_view::npos) return in_.size();
            if (IsAppropriateEndTag(i)) return i;
        }
    }

    // A script's text ends at "</script" except where "<!--" and "<script" have made it escaped twice over.
    std::size_t ScriptEnd() const
    {
        enum { Data, Escaped, DoubleEscaped } state = Data;
        std::size_t i = pos_;
        while (i < in_.size()) {
            char c = in_[i];
            if (c == '-' && state != Data && in_.substr(i, 3) == "-->") {
                state = Data;
                i += 3;
            } else if (c != '<') {
                ++i;
            } else if (state == Data && in_.substr(i, 4) == "<!--") {
                state = Escaped;
                i += 4;
            } else if (state != DoubleEscaped && IsAppropriateEndTag(i)) {
                return i;
            } else if (ScriptWordAt(i + (in_.substr(i, 2) == "</" ? 2 : 1)) && state != Data) {
                bool closing = in_.substr(i, 2) == "</";
                if (state == Escaped && !closing) state = DoubleEscaped;
                else if (state == DoubleEscaped && closing) state = Escaped;
                i += closing ? 8 : 7;
            } else {
                ++i;
            }
        }
        return in_.size();
    }

    // "script" followed by a blank, '/' or '>'.
    bool ScriptWordAt(std::size_t at) const
    {
        return at + 6 < in_.size() && kv::SameTextAscii(in_.substr(at, 6), "script") &&
               (IsSpace(in_[at + 6]) || in_[at + 6] == '/' || in_[at + 6] == '>');
    }

    // ---- writing tags ----

    void WriteTag(const TTag& tag)
    {
        if (tag.attributes <= kMaxAttributes) {
            out_.append(in_.substr(tag.start, tag.stop - tag.start));
        } else {
            out_.append(in_.substr(tag.start, tag.keptStop - tag.start));
            out_ += tag.selfClosing ? "/>" : ">";
        }
        pos_ = tag.stop;
    }

    void LeaveOut(const TTag& tag) { pos_ = tag.stop; }

    void WriteRaw(const TTag& tag)
    {
        WriteTag(tag);
        raw_ = tag.name;
    }

    // ---- the model of gumbo's open elements ----

    std::size_t Depth() const { return stack_.size(); }
    const TOpen& Current() const { return stack_.back(); }
    bool Full(std::size_t more = 1) const { return Depth() + more > kMaxDepth; }

    bool StartByHtmlRules(const TTag& tag) const
    {
        const TOpen& current = Current();
        if (current.IsHtml() || current.htmlIntegration) return true;
        if (current.IsMathText()) return tag.name != "mglyph" && tag.name != "malignmark";
        return current.ns == TNamespace::MathMl && current.name == "annotation-xml" && tag.name == "svg";
    }
    bool TextByHtmlRules() const
    {
        const TOpen& current = Current();
        return (current.IsHtml() || current.htmlIntegration || current.IsMathText()) && !InSelect() && !frameset_;
    }

    // gumbo's insertion mode among tables, as its reset reads it from the open elements: the nearest table,
    // section, row, cell, caption or column group (elements put before a table stay above it on the stack).
    std::string_view TableMode() const
    {
        for (long i = static_cast<long>(stack_.size()) - 1; i > 1; --i) {
            const TOpen& open = At(i);
            if (!open.IsHtml()) continue;
            if (In(open.name, {"table", "tr", "td", "th", "caption", "colgroup", "select"}) ||
                (open.is & kIsTableSection))
                return open.name;
        }
        return {};
    }
    bool InTableContext() const
    {
        std::string_view mode = TableMode();
        return mode == "table" || mode == "tr" || mode == "tbody" || mode == "thead" || mode == "tfoot";
    }

    // gumbo's "in select" modes: a select with nothing but options above it.
    long SelectIndex() const
    {
        for (long i = static_cast<long>(stack_.size()) - 1; i > 0; --i) {
            const TOpen& open = At(i);
            if (open.IsHtml("option") || open.IsHtml("optgroup")) continue;
            return open.IsHtml("select") ? i : -1;
        }
        return -1;
    }
    bool InSelect() const { return SelectIndex() > 0; }
    bool SelectInTable() const
    {
        for (long i = SelectIndex() - 1; i > 0; --i) {
            if (At(i).IsHtml("template")) return false;
            if (At(i).IsHtml("table")) return true;
        }
        return false;
    }

    const TOpen& At(long index) const { return stack_[static_cast<std::size_t>(index)]; }

    bool HasOpen(std::string_view name) const
    {
        return std::any_of(stack_.begin(), stack_.end(), [&](const TOpen& open) { return open.IsHtml(name); });
    }

    // Index of the nearest open HTML element with that name that gumbo finds "in scope", or -1.
    long FindInScope(std::string_view name, TNames extraBoundaries = {}) const
    {
        for (long i = static_cast<long>(stack_.size()) - 1; i > 0; --i) {
            const TOpen& open = At(i);
            if (open.IsHtml(name)) return i;
            if (open.IsScopeBoundary() || (open.IsHtml() && In(open.name, extraBoundaries))) return -1;
        }
        return -1;
    }

    // Index of the nearest of the named HTML elements, searching no further than a table; -1 when none.
    long FindInTableScope(TNames names) const
    {
        for (long i = static_cast<long>(stack_.size()) - 1; i > 0; --i) {
            const TOpen& open = At(i);
            if (open.IsHtml() && In(open.name, names)) return i;
            if (open.IsHtml("table") || open.IsHtml("template")) return -1;
        }
        return -1;
    }

    void Push(const std::string& name, TNamespace ns = TNamespace::Html, bool htmlIntegration = false,
              unsigned formattingId = 0)
    {
        stack_.push_back({name, ns, htmlIntegration, formattingId});
        if (stack_.back().IsHtmlOf(kIsMarker)) formatting_.push_back({"", "", 0, false});
    }

    // Pops the element at index and everything above it; html and body stay. Closing a cell or a caption takes
    // the formatting elements back to the last marker off the list, once, as gumbo does.
    void PopTo(long index)
    {
        bool cell = false;
        while (static_cast<long>(stack_.size()) > std::max(index, 2L)) {
            const TOpen& open = Current();
            if (open.IsHtml("td") || open.IsHtml("th") || open.IsHtml("caption")) cell = true;
            PopOne();
        }
        if (cell) ClearFormattingToMarker();
    }

    void PopOne()
    {
        if (Current().formattingId) SetFormattingOpen(Current().formattingId, false);
        stack_.pop_back();
    }

    void EraseOpen(std::size_t index)
    {
        if (stack_[index].formattingId) SetFormattingOpen(stack_[index].formattingId, false);
        stack_.erase(stack_.begin() + static_cast<std::ptrdiff_t>(index));
    }

    // ---- the list of formatting elements ----

    void SetFormattingOpen(unsigned id, bool open)
    {
        for (std::size_t i = formatting_.size(); i > 0; --i) {
            if (formatting_[i - 1].id == id && !formatting_[i - 1].name.empty()) {
                formatting_[i - 1].open = open;
                return;
            }
        }
    }

    std::size_t AfterLastMarker() const
    {
        for (std::size_t i = formatting_.size(); i > 0; --i)
            if (formatting_[i - 1].name.empty()) return i;
        return 0;
    }

    void ClearFormattingToMarker()
    {
        while (!formatting_.empty()) {
            bool marker = formatting_.back().name.empty();
            PopFormatting();
            if (marker) break;
        }
    }

    void EraseFormatting(long index)
    {
        if (!formatting_[static_cast<std::size_t>(index)].name.empty()) --formattingCount_;
        formatting_.erase(formatting_.begin() + index);
    }

    void PopFormatting() { EraseFormatting(static_cast<long>(formatting_.size()) - 1); }

    long LastFormatting(std::string_view name) const
    {
        for (std::size_t i = formatting_.size(), from = AfterLastMarker(); i > from; --i)
            if (formatting_[i - 1].name == name) return static_cast<long>(i - 1);
        return -1;
    }

    long OpenIndexOf(unsigned id) const
    {
        for (std::size_t i = stack_.size(); i > 0; --i)
            if (stack_[i - 1].formattingId == id) return static_cast<long>(i - 1);
        return -1;
    }

    void AddFormatting(const TTag& tag)
    {
        // gumbo keeps at most three equal entries after the last marker.
        std::size_t equal = 0, first = formatting_.size();
        for (std::size_t i = formatting_.size(), from = AfterLastMarker(); i > from; --i) {
            const TFormatting& entry = formatting_[i - 1];
            if (entry.name == tag.name && entry.key == tag.key) {
                ++equal;
                first = i - 1;
            }
        }
        if (equal >= 3) EraseFormatting(static_cast<long>(first));
        unsigned id = ++lastId_;
        formatting_.push_back({tag.name, tag.key, id, true});
        ++formattingCount_;
        Push(tag.name, TNamespace::Html, false, id);
    }

    // gumbo opens again, at text and most start tags, the formatting elements that were closed around them.
    void Reconstruct()
    {
        std::size_t start = formatting_.size(), from = AfterLastMarker();
        while (start > from && !formatting_[start - 1].open) --start;
        if (start == formatting_.size()) return;
        std::size_t count = formatting_.size() - start;
        if (Full(count + 1) || reopened_ + count > kReopenAllowance + startTags_) {
            // The end tag of an element that is no longer open only takes it off the list; the last one first.
            while (formatting_.size() > start) {
                out_ += "</" + formatting_.back().name + ">";
                PopFormatting();
            }
            return;
        }
        reopened_ += count;
        for (std::size_t i = start; i < formatting_.size(); ++i) {
            formatting_[i].open = true;
            Push(formatting_[i].name, TNamespace::Html, false, formatting_[i].id);
        }
    }

    // The end tag of a formatting element, leaving at most what gumbo's adoption agency leaves open.
    void FormattingEnd(const std::string& name)
    {
        long entry = LastFormatting(name);
        if (entry < 0) return AnyOtherEnd(name);
        long open = OpenIndexOf(formatting_[static_cast<std::size_t>(entry)].id);
        if (open < 0) return EraseFormatting(entry);
        for (long i = open + 1; i < static_cast<long>(stack_.size()); ++i)
            if (At(i).IsScopeBoundary()) return;  // not in scope: gumbo ignores it
        EraseFormatting(entry);
        Adopt(open);
    }

    // gumbo's adoption agency as it leaves the stack: the element moves past each special element above it, one
    // pass each, a pass taking off the stack what lies between except listed formatting elements among the three
    // nearest; the last pass pops what lies above the last special element. Past eight passes, or where a scope
    // boundary lies above, it stops with the moved element and the rest left open.
    void Adopt(long element)
    {
        std::string name = At(element).name;
        EraseOpen(static_cast<std::size_t>(element));
        long from = element;  // where the moved element stands
        for (int pass = 0; pass < 8; ++pass) {
            long block = -1;
            for (long i = static_cast<long>(stack_.size()) - 1; i >= from; --i) {
                if (pass > 0 && At(i).IsScopeBoundary()) return InsertMoved(from, name);
                if (At(i).IsSpecial()) block = i;
            }
            if (block < 0) return PopTo(from);
            long position = 0;
            for (long i = block - 1; i >= from; --i) {
                unsigned id = At(i).formattingId;
                if (id && ++position <= 3) continue;
                if (!id) ++position;
                if (id) RemoveFormatting(id);
                EraseOpen(static_cast<std::size_t>(i));
                --block;
            }
            from = block + 1;
        }
        InsertMoved(from, name);
    }

    void InsertMoved(long at, const std::string& name)
    {
        unsigned id = ++lastId_;
        formatting_.push_back({name, "", id, true});
        ++formattingCount_;
        stack_.insert(stack_.begin() + at, TOpen{name, TNamespace::Html, false, id});
    }

    void RemoveFormatting(unsigned id)
    {
        for (std::size_t i = formatting_.size(); i > 0; --i)
            if (!formatting_[i - 1].name.empty() && formatting_[i - 1].id == id) return EraseFormatting(static_cast<long>(i - 1));
    }

    void AnyOtherEnd(const std::string& name)
    {
        for (long i = static_cast<long>(stack_.size()) - 1; i > 1; --i) {
            if (At(i).IsHtml(name)) return PopTo(i);
            if (At(i).IsSpecial()) return;
        }
    }

    // ---- start tags ----

    void StartTag(const TTag& tag)
    {
        ++startTags_;
        if (!StartByHtmlRules(tag)) {
            bool breakOut = (tag.is & kBreaksOut) || (tag.name == "font" && tag.fontAttribute);
            if (!breakOut) return ForeignStart(tag, Current().ns);
            // gumbo leaves foreign content here; the end tags make it do so even when the tag is left out below.
            while (Depth() > 2 && !Current().IsHtml() && !Current().htmlIntegration && !Current().IsMathText()) {
                out_ += "</" + Current().name + ">";
                PopOne();
            }
        }
        if (frameset_) return FramesetStart(tag);
        if (InSelect()) return SelectStart(tag);
        BodyStart(tag);
    }

    void ForeignStart(const TTag& tag, TNamespace ns)
    {
        // No foreign element has these names; gumbo's mode changes mistake them for HTML ones and fail.
        if (In(tag.name, {"select", "option", "optgroup", "td", "th", "tr", "tbody", "thead", "tfoot", "caption",
                          "colgroup", "col", "table", "template", "frameset", "html", "head", "body"}))
            return LeaveOut(tag);
        if (tag.selfClosing) return WriteTag(tag);
        if (Full()) return LeaveOut(tag);
        bool htmlIntegration = (ns == TNamespace::Svg && In(tag.name, {"foreignobject", "desc", "title"})) ||
                               (ns == TNamespace::MathMl && tag.name == "annotation-xml" && tag.htmlEncoding);
        Push(tag.name, ns, htmlIntegration);
        WriteTag(tag);
    }

    void SkipTemplateAt(const TTag& tag)
    {
        LeaveOut(tag);
        skippedTemplates_ = 1;
    }

    // After a frameset gumbo reads only frames.
    void FramesetStart(const TTag& tag)
    {
        if (tag.name == "frame") return WriteTag(tag);
        if (tag.name == "noframes") return WriteRaw(tag);
        if (tag.name != "frameset" || Full()) return LeaveOut(tag);
        Push(tag.name);
        WriteTag(tag);
    }

    // In a select gumbo takes options and a few tags that end the select; it ignores the rest.
    void SelectStart(const TTag& tag)
    {
        const std::string& name = tag.htmlName;
        if (name == "script") return WriteRaw(tag);
        if (name == "option" || name == "optgroup") {
            if (Full()) return LeaveOut(tag);
            if (Current().IsHtml("option")) PopOne();
            if (name == "optgroup" && Current().IsHtml("optgroup")) PopOne();
            Push(name);
            return WriteTag(tag);
        }
        if (name == "template") return SkipTemplateAt(tag);
        bool endsSelect = name == "select" || name == "input" || name == "keygen" || name == "textarea";
        bool endsSelectInTable = SelectInTable() && (name == "caption" || name == "table" || name == "tr" ||
                                                     name == "td" || name == "th" || (tag.is & kIsTableSection));
        if (!endsSelect && !endsSelectInTable) return LeaveOut(tag);
        // gumbo ends the select here; the end tag makes it do so even when the tag is left out after all.
        out_ += "</select>";
        PopTo(SelectIndex());
        if (name == "select") return LeaveOut(tag);
        BodyStart(tag);
    }

    // In a column group anything but a column (or blanks) closes the group first.
    void LeaveColumnGroup()
    {
        if (!Current().IsHtml("colgroup") || frameset_) return;
        out_ += "</colgroup>";
        PopOne();
    }

    void BodyStart(const TTag& tag)
    {
        const std::string& name = tag.htmlName;
        if (name != "col" && name != "template") LeaveColumnGroup();
        if (name == "html" || name == "body") {
            bool& seen = name == "html" ? seenHtml_ : seenBody_;
            if (seen) return LeaveOut(tag);  // later ones only add attributes, which gumbo merges one by one
            seen = true;
            return WriteTag(tag);
        }
        if (name == "head") return WriteTag(tag);
        if (name == "template") return SkipTemplateAt(tag);
        if (name == "isindex") return LeaveOut(tag);  // gumbo builds a whole form of its own for it
        if (name == "svg" || name == "math") {
            if (Full()) return LeaveOut(tag);
            Reconstruct();
            return ForeignStart(tag, name == "svg" ? TNamespace::Svg : TNamespace::MathMl);
        }
        if (tag.is & kIsRawText) {
            if (tag.is & kClosesParagraphBit) CloseParagraph();
            if (name == "xmp") Reconstruct();
            return WriteRaw(tag);
        }
        if (name == "col") return ColumnStart(tag);
        if (tag.is & kIsVoid) {
            if (name == "hr") CloseParagraph();
            if (!In(name, {"col", "hr", "link", "meta", "base", "basefont", "bgsound", "param", "source", "track"}))
                Reconstruct();
            return WriteTag(tag);
        }
        if (In(name, {"td", "th", "tr", "caption", "colgroup"}) || (tag.is & kIsTableSection)) return TableStart(tag);
        if (name == "form" && formOpen_) return WriteTag(tag);  // gumbo ignores a form inside a form
        // Objects left among a table's rows leave their markers on the list for good; there is room for so many.
        if ((tag.is & kIsMarker) && formatting_.size() >= kMaxListEntries) return LeaveOut(tag);
        if (name == "form" && InTableContext()) {
            formOpen_ = true;  // among a table's rows gumbo closes the form at once
            return WriteTag(tag);
        }
        // Decided before the model changes, so that a tag left out changes nothing gumbo does not see either.
        if (Full() || ((tag.is & kIsFormatting) && formattingCount_ >= kMaxFormatting)) return LeaveOut(tag);
        if (name == "frameset") frameset_ = true;
        if (tag.is & kClosesParagraphBit) CloseParagraph();
        if (name == "li") CloseListItem({"li"});
        if (name == "dd" || name == "dt") CloseListItem({"dd", "dt"});
        if ((tag.is & kIsHeading) && Current().IsHtmlOf(kIsHeading)) PopOne();
        if (name == "option" || name == "optgroup") {
            if (Current().IsHtml("option")) PopOne();
        }
        if (name == "button") {
            long button = FindInScope("button");
            if (button > 0) PopTo(button);
        }
        if (name == "a" && LastFormatting("a") >= 0) FormattingEnd("a");
        if (name == "nobr" && FindInScope("nobr") > 0) FormattingEnd("nobr");
        if (name == "table") CloseTableOnTable();
        if (!(tag.is & kClosesParagraphBit) && name != "table" && name != "frameset") Reconstruct();
        if (name == "form") formOpen_ = true;
        if (tag.is & kIsFormatting)
            AddFormatting(tag);
        else
            Push(name);
        WriteTag(tag);
    }

    void CloseParagraph()
    {
        long p = FindInScope("p", {"button"});
        if (p > 0) PopTo(p);
    }

    void CloseListItem(TNames names)
    {
        for (long i = static_cast<long>(stack_.size()) - 1; i > 1; --i) {
            const TOpen& open = At(i);
            if (open.IsHtml() && In(open.name, names)) return PopTo(i);
            if (open.IsSpecial() && !(open.IsHtml() && In(open.name, {"address", "div", "p"}))) return;
        }
    }

    // A table started among a table's rows (not in a cell) closes that table first.
    void CloseTableOnTable()
    {
        if (!InTableContext()) return;
        long table = FindInTableScope({"table"});
        if (table > 0) PopTo(table);
    }

    // A column goes into a column group of the table, implied when there is none; in a cell it ends the cell.
    void ColumnStart(const TTag& tag)
    {
        long table = FindInTableScope({"table"});
        if (table <= 0) return WriteTag(tag);  // outside a table gumbo ignores it
        if (Current().IsHtml("colgroup")) return WriteTag(tag);
        if (static_cast<std::size_t>(table) + 2 + 1 > kMaxDepth) return LeaveOut(tag);
        PopTo(table + 1);
        Push("colgroup");
        WriteTag(tag);
    }

    // Rows, cells and sections, with the sections and rows gumbo implies for them.
    void TableStart(const TTag& tag)
    {
        const std::string& name = tag.htmlName;
        long table = FindInTableScope({"table"});
        if (table <= 0) return WriteTag(tag);  // outside a table gumbo ignores it
        long keep = table;                     // the element the new one goes into
        std::vector<std::string> implied;
        if (name == "td" || name == "th") {
            long row = FindInTableScope({"tr"});
            long section = FindInTableScope(kTableSections);
            if (row > 0) {
                keep = row;
            } else if (section > 0) {
                keep = section;
                implied = {"tr"};
            } else {
                implied = {"tbody", "tr"};
            }
        } else if (name == "tr") {
            long section = FindInTableScope(kTableSections);
            if (section > 0)
                keep = section;
            else
                implied = {"tbody"};
        }
        if (static_cast<std::size_t>(keep) + 1 + implied.size() + 1 > kMaxDepth) return LeaveOut(tag);
        PopTo(keep + 1);
        for (const std::string& element : implied) Push(element);
        Push(name);
        WriteTag(tag);
    }

    // ---- end tags ----

    void EndTag(const TTag& tag)
    {
        WriteTag(tag);
        if (!Current().IsHtml()) {
            for (long i = static_cast<long>(stack_.size()) - 1; i > 1; --i) {
                if (At(i).IsHtml()) break;
                if (At(i).name == tag.name) return PopTo(i);
            }
        }
        const std::string& name = tag.htmlName;
        if (name == "template") return;  // templates never reach gumbo
        if (frameset_) {
            if (name == "frameset" && Current().IsHtml("frameset")) PopOne();
            return;
        }
        if (InSelect()) return SelectEnd(name);
        BodyEnd(name);
    }

    void SelectEnd(const std::string& name)
    {
        if (name == "option" || name == "optgroup") {
            if (name == "optgroup" && Current().IsHtml("option") && At(static_cast<long>(Depth()) - 2).IsHtml("optgroup"))
                PopOne();
            if (Current().IsHtml(name)) PopOne();
            return;
        }
        if (name == "select") return PopTo(SelectIndex());
        bool tablePart = name == "caption" || name == "table" || name == "tr" || name == "td" || name == "th" ||
                         name == "tbody" || name == "thead" || name == "tfoot";
        if (tablePart && SelectInTable() && FindInTableScope({name}) > 0) {
            PopTo(SelectIndex());
            BodyEnd(name);
        }
    }

    void BodyEnd(const std::string& name)
    {
        if (name != "colgroup" && name != "template") LeaveColumnGroup();
        if (name == "br") return Reconstruct();  // gumbo reads it as <br>
        if (name == "html" || name == "body" || name == "head") return;
        if (Categories(name) & kIsFormatting) return FormattingEnd(name);
        if (name == "form") {
            // gumbo forgets its form at any form end tag, and takes it off the stack only when in scope.
            formOpen_ = false;
            long form = FindInScope("form");
            if (form <= 0) return;
            while (Current().IsHtml() && In(Current().name, {"dd", "dt", "li", "optgroup", "option", "p", "rb", "rp",
                                                              "rt", "rtc"}))
                PopOne();
            EraseOpen(static_cast<std::size_t>(std::min<long>(form, static_cast<long>(Depth()) - 1)));
            return;
        }
        if (In(name, {"table", "tr", "td", "th", "caption", "colgroup", "select", "tbody", "thead", "tfoot"})) {
            long at = FindInTableScope({name});
            if (at > 0) PopTo(at);
            return;
        }
        if (name == "applet" || name == "marquee" || name == "object") {
            long at = FindInScope(name);
            if (at <= 0) return;
            PopTo(at);
            return ClearFormattingToMarker();
        }
        long at = -1;
        if (name == "p") {
            at = FindInScope("p", {"button"});
        } else if (name == "li") {
            at = FindInScope("li", {"ol", "ul"});
        } else if (Categories(name) & kIsHeading) {
            for (std::string_view heading : kHeadings) at = std::max(at, FindInScope(heading));
        } else if (Categories(name) & kIsClosedInScope) {
            at = FindInScope(name);
        } else {
            return AnyOtherEnd(name);
        }
        if (at > 0) PopTo(at);
    }

    // Reopened formatting elements allowed beyond one per start tag.
    static constexpr std::size_t kReopenAllowance = 4096;
    static constexpr std::size_t kMaxListEntries = 2 * kMaxDepth + kMaxFormatting;

    std::string_view in_;
    std::size_t pos_ = 0;
    std::string out_;
    std::string raw_;  // the element whose text is being read raw
    std::vector<TOpen> stack_;
    std::vector<TFormatting> formatting_;
    std::size_t formattingCount_ = 0;  // entries of the list that are not markers
    unsigned lastId_ = 0;
    bool seenHtml_ = false, seenBody_ = false, frameset_ = false;
    bool formOpen_ = false;  // gumbo's form element pointer is set
    long skippedTemplates_ = 0;  // nesting of the template being skipped
    std::size_t startTags_ = 0;
    std::size_t reopened_ = 0;
};

}  // namespace

namespace KvHtmlBounds {

std::string BoundMarkup(std::string_view html, std::string_view context)
{
    return TMarkupBounder(html.substr(0, std::min(html.size(), kMaxTextBytes)), context).Run();
}

}  // namespace KvHtmlBounds
