/*
 * Writes a parsed HTML document back as text in the editor's form. SerializeDocument finds the one
 * html element, clears the set of written nodes and passes the element to SerializeElement, which
 * recurses through the children one depth deeper each level. Text children go to Text together
 * with their neighbouring siblings, so CollapseWhiteSpace can tell whether a blank at either end
 * would sit where a line starts. Attributes filters and rewrites each attribute through
 * AttributeValue. The written_ set is shared across the recursion and keeps an element other than
 * param from being written twice; an EKvSerializeError thrown anywhere in it makes the whole
 * result "ERROR".
 */
#include "KvHtmlSerializer.h"

#include <QSet>

#include "KvSkinWebBrowser.h"

namespace {

using Names = QSet<QString>;

// Elements written in the flow of the text; any tag not in this set counts as a block and gets its
// own indented line.
const Names& InlineElements()
{
    static const Names names = {"a",      "abbr", "acronym", "b",     "basefont", "bdo",      "big",    "br",
                                "cite",   "code", "dfn",     "em",    "font",     "i",        "img",    "input",
                                "kbd",    "label", "q",      "s",     "samp",     "select",   "small",  "span",
                                "strike", "strong", "sub",   "sup",   "textarea", "tt",       "u",      "var"};
    return names;
}

// Elements without end tag: those of the design and the others a browser's parser closes at once, whose end tag
// (and a "&nbsp;" before it) would come back as text on the next load.
const Names& VoidElements()
{
    static const Names names = {"area", "base",  "basefont", "bgsound", "br",     "col",   "embed",
                                "frame", "hr",   "img",      "input",   "isindex", "keygen", "link",
                                "meta",  "param", "source",  "track",   "wbr"};
    return names;
}

// Elements written empty when they have no content. Besides those of the design: structure that cannot hold text
// (a "&nbsp;" there would move out on the next load) and scripts.
const Names& KeptEmpty()
{
    static const Names names = {"button", "form",  "iframe", "marquee", "object", "select", "style",
                                "tbody",  "textarea", "title", "head",  "table",  "thead",  "tfoot",
                                "tr",     "colgroup", "ul",    "ol",    "dl",     "dir",    "menu",
                                "script"};
    return names;
}

// Attributes written as name="name" whatever value the parser holds, e.g. a checked attribute
// becomes checked="checked".
const Names& BooleanAttributes()
{
    static const Names names = {"checked",  "compact",  "declare", "defer",   "disabled", "ismap",
                                "multiple", "noresize", "noshade", "nowrap",  "readonly", "selected"};
    return names;
}

// Text written as it is: the content of scripts and styles.
const Names& RawTextElements()
{
    static const Names names = {"script", "style", "xmp", "iframe", "noembed", "noframes", "plaintext"};
    return names;
}

// Where white space is content.
const Names& PreformattedElements()
{
    static const Names names = {"pre", "textarea", "listing", "plaintext", "xmp"};
    return names;
}

// The code page of the system's 8-bit text.
constexpr int kAnsiCodePage = 936;

// Lower-cased, so every set lookup matches tags of any case in the source.
QString NameOf(const THtmlNode& node) { return QString::fromStdString(node.LocalName()).toLower(); }

// These elements get no tags of their own: base, and any name with a prefix. SerializeElement
// still writes their content.
bool IsSkipped(const QString& tag) { return tag == QLatin1String("base") || tag.contains(QLatin1Char(':')); }

// An element written on a line of its own.
bool StartsLine(const THtmlNode* node)
{
    if (!node || !node->IsElement())
        return false;
    const QString tag = NameOf(*node);
    if (IsSkipped(tag))
        return false;
    // Void elements start a line even when they are inline (br, img), because SerializeElement
    // writes them through OnNewLine.
    return !InlineElements().contains(tag) || VoidElements().contains(tag);
}

bool IsBlockParent(const THtmlNode* node)
{
    if (!node || !node->IsElement())
        return false;
    const QString tag = NameOf(*node);
    // Used for a text node with no sibling on one side: next to a block parent's tag, a blank is
    // dropped; next to an inline parent's tag, it is kept.
    return !IsSkipped(tag) && !InlineElements().contains(tag);
}

bool Inside(const THtmlNode& node, const Names& names)
{
    // Only the ancestors are checked, never the node itself. On a text node this tells whether any
    // enclosing element keeps white space.
    for (const THtmlNode* p = node.Parent(); p; p = p->Parent())
        if (p->IsElement() && names.contains(NameOf(*p)))
            return true;
    return false;
}

// White space as a reader sees it: runs become one blank, and a blank where the writer starts a line (or where a
// line starts or ends anyway) goes, so that writing, loading and writing again gives the same text.
QString CollapseWhiteSpace(const THtmlNode& node, const THtmlNode* before, const THtmlNode* after, const QString& text)
{
    QString out;
    out.reserve(text.size());
    bool blank = false;
    // Each run of the five white-space characters becomes one blank, and blanks at both ends are
    // kept for now, e.g. "\n  a \t b\n" becomes " a b ".
    for (const QChar c : text) {
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r') ||
            c == QLatin1Char('\f')) {
            blank = true;
            continue;
        }
        if (blank)
            out += QLatin1Char(' ');
        blank = false;
        out += c;
    }
    if (blank)
        out += QLatin1Char(' ');
    // With no sibling on a side, the parent decides: " a b " alone in a p becomes "a b", while in
    // a span it stays " a b ".
    const bool lineBefore = before ? StartsLine(before) : IsBlockParent(node.Parent());
    const bool lineAfter = after ? StartsLine(after) : IsBlockParent(node.Parent());
    if (lineBefore && out.startsWith(QLatin1Char(' ')))
        out.remove(0, 1);
    if (lineAfter && out.endsWith(QLatin1Char(' ')))
        out.chop(1);
    return out;
}

// Two spaces per level of depth.
QString Indent(int depth) { return QString(depth * 2, QLatin1Char(' ')); }

QString OnNewLine(const QString& text, int depth, const QString& indent)
{
    // At depth 0 (the html element) no break comes first, so the output never begins with CRLF.
    // Inline void elements pass an empty indent and start at column 0.
    return depth > 0 ? QLatin1String("\r\n") + indent + text : indent + text;
}

} // namespace

TKvHtmlSerializer::TKvHtmlSerializer(const QString& baseAddress) : base_(baseAddress) {}

QString TKvHtmlSerializer::SerializeDocument(const THtmlDocument& document)
{
    const THtmlNode* html = nullptr;
    // Every html element is counted. Zero or several give "ERROR" instead of picking one.
    int count = 0;
    for (const THtmlNode* element : document.All())
        if (element->IsTag("html")) {
            html = element;
            ++count;
        }
    if (count != 1)
        return QStringLiteral("ERROR");
    // Cleared so that pointers kept from an earlier call cannot match nodes of this document and
    // suppress them.
    written_.clear();
    try {
        return SerializeElement(*html, 0);
    } catch (const EKvSerializeError&) {
        return QStringLiteral("ERROR");
    }
}

QString TKvHtmlSerializer::SerializeElement(const THtmlNode& node, int depth)
{
    switch (node.NodeKind()) {
    // Reached only when a text node is passed in directly. Without siblings, both of its ends
    // follow the parent.
    case THtmlNode::Kind::Text: return Text(node, nullptr, nullptr);
    case THtmlNode::Kind::Comment: return Comment(node);
    case THtmlNode::Kind::Element: break;
    default: throw EKvSerializeError("a node that is no element, text or comment");
    }
    if (written_.count(&node))
        return {};
    const QString tag = NameOf(node);
    const bool skip = IsSkipped(tag);
    const bool block = !InlineElements().contains(tag);
    const bool empty = VoidElements().contains(tag);
    const QString indent = block ? Indent(depth) : QString();

    // Counts only the attributes actually written after AttributeValue's filtering; a meta or font
    // tag uses this count to decide whether to appear.
    int attributes = 0;
    QString text;
    if (!skip)
        text = QLatin1Char('<') + tag + Attributes(node, tag, attributes);
    if (empty) {
        // A skipped void element (base) vanishes, and so does a meta whose every attribute was
        // dropped.
        if (skip || (tag == QLatin1String("meta") && attributes == 0))
            return {};
        if (tag != QLatin1String("param"))
            written_.insert(&node);
        // Void elements close with " />" and never get an end tag or "&nbsp;".
        return OnNewLine(text, depth, indent) + QLatin1String(" />");
    }
    // A font without attributes leaves only its content.
    const bool bareFont = tag == QLatin1String("font") && attributes == 0;
    if (!skip) {
        if (bareFont)
            text.clear();
        else {
            text += QLatin1Char('>');
            // A block's start tag goes on its own indented line; an inline tag follows the text
            // directly.
            if (block)
                text = OnNewLine(text, depth, indent);
        }
    }
    QString content;
    const auto& children = node.Children();
    // Text children get their previous and next siblings (nullptr at either end). Other children
    // recurse at depth + 1, so their indent grows by two spaces.
    for (std::size_t i = 0; i < children.size(); ++i) {
        const THtmlNode& child = *children[i];
        if (child.NodeKind() == THtmlNode::Kind::Text)
            content += Text(child, i > 0 ? children[i - 1].get() : nullptr,
                            i + 1 < children.size() ? children[i + 1].get() : nullptr);
        else
            content += SerializeElement(child, depth + 1);
    }
    // A parser drops one line break right after these start tags.
    if (PreformattedElements().contains(tag) && content.startsWith(QLatin1Char('\n')))
        content.prepend(QLatin1Char('\n'));
    // For example, pre content "\nx" has by now become "\n\nx", so a reload that drops one break
    // still holds "\nx".
    text += content;
    if (!skip) {
        // The end tag returns to the start tag's indent only when some child started a line. A pre
        // is exempt, because a break there would be content. For example, a div at depth 1 holding
        // a p gives "\r\n  <div>\r\n    <p>text</p>\r\n  </div>".
        if (block && tag != QLatin1String("pre") && content.contains(QLatin1String("\r\n")))
            text += QLatin1String("\r\n") + indent;
        if (!bareFont) {
            // An empty element outside KeptEmpty gets "&nbsp;", so <p></p> becomes <p>&nbsp;</p>,
            // while an empty table stays empty.
            if (content.isEmpty() && !KeptEmpty().contains(tag))
                text += QLatin1String("&nbsp;");
            text += QLatin1String("</") + tag + QLatin1Char('>');
        }
    }
    if (tag != QLatin1String("param"))
        written_.insert(&node);
    return text;
}

QString TKvHtmlSerializer::Text(const THtmlNode& node, const THtmlNode* before, const THtmlNode* after)
{
    QString text = QString::fromStdString(node.Data());
    // Only the direct parent counts: text in a script or style comes back with no collapsing and
    // no entity encoding.
    if (node.Parent() && node.Parent()->IsElement() && RawTextElements().contains(NameOf(*node.Parent())))
        return text;
    // Inside any preformatted ancestor the white space stays as it is, but entities are still
    // encoded.
    if (!Inside(node, PreformattedElements()))
        text = CollapseWhiteSpace(node, before, after, text);
    KvSkinWebBrowser::EncodeEntities(text);
    return text;
}

QString TKvHtmlSerializer::Comment(const THtmlNode& node)
{
    // The comment as the browser holds it, delimiters included; its end is made to read " -->".
    QString text = QLatin1String("<!--") + QString::fromStdString(node.Data()) + QLatin1String("-->");
    const QString end = QStringLiteral(" -->");
    // Matching walks backwards from the end against " -->". A character that does not match gets
    // the expected one inserted at that point. The at > 4 test keeps the match from reaching into
    // "<!--". For example, data "x" gives "<!--x -->", and empty data gives "<!-- -->".
    qsizetype at = text.size();
    for (qsizetype k = end.size(); k > 0; --k) {
        if (at > 4 && text.at(at - 1) == end.at(k - 1))
            --at;
        else
            text.insert(at, end.at(k - 1));
    }
    return text;
}

QString TKvHtmlSerializer::Attributes(const THtmlNode& element, const QString& tag, int& written) const
{
    QString out;
    // Each attribute keeps its source case in the output, while every lookup uses the lower-cased
    // name. The written count is added to and never reset, so the caller starts it at 0.
    for (const auto& [rawName, rawValue] : element.Attributes()) {
        const QString name = QString::fromStdString(rawName);
        bool write = true;
        const QString value = AttributeValue(tag, name.toLower(), QString::fromStdString(rawValue), write);
        if (!write)
            continue;
        if (BooleanAttributes().contains(name.toLower()))
            out += QLatin1Char(' ') + name + QLatin1String("=\"") + name + QLatin1Char('"');
        else
            out += QLatin1Char(' ') + name + QLatin1String("=\"") + KvSkinWebBrowser::EscapeAttribute(value) +
                   QLatin1Char('"');
        ++written;
    }
    return out;
}

QString TKvHtmlSerializer::AttributeValue(const QString& tag, const QString& name, QString value, bool& write) const
{
    // Checks run in order: editing-time attributes are dropped, the style text is rewritten, and
    // then an empty align or class is dropped.
    if (name == QLatin1String("designtimesp") || name == QLatin1String("designtimeurl")) {
        write = false;
        return {};
    }
    if (name == QLatin1String("style"))
        value = KvSkinWebBrowser::GetStyleText(value);
    if ((name == QLatin1String("align") || name == QLatin1String("class")) && value.isEmpty()) {
        write = false;
        return {};
    }
    if (tag == QLatin1String("meta")) {
        // The editor's stamps never reach the output; its "unicode" charset becomes the system's code page.
        if (name == QLatin1String("content") &&
            (value.startsWith(QLatin1String("MSHTML ")) || value == QLatin1String("Microsoft DHTML Editing Control"))) {
            write = false;
            return {};
        }
        if (name == QLatin1String("name") && value.compare(QLatin1String("GENERATOR"), Qt::CaseInsensitive) == 0) {
            write = false;
            return {};
        }
        // The compare ignores case. The last 7 characters ("unicode") are cut off, so the value
        // becomes "text/html; charset=windows-936".
        if (name == QLatin1String("content") &&
            value.compare(QLatin1String("text/html; charset=unicode"), Qt::CaseInsensitive) == 0)
            value = value.left(value.size() - 7) + QLatin1String("windows-") + QString::number(kAnsiCodePage);
    }
    const bool address = value.startsWith(QLatin1String("file://"), Qt::CaseInsensitive) ||
                         value.startsWith(QLatin1String("about:"), Qt::CaseInsensitive) ||
                         (!base_.isEmpty() && value.startsWith(base_, Qt::CaseInsensitive)) ||
                         (name == QLatin1String("href") && KvSkinWebBrowser::IsLocalUrl(value));
    if (address)
        value = KvSkinWebBrowser::MakeRelativeUrl(value, base_);
    return value;
}

QString KvSerializeHtml(std::string_view html, const QString& baseAddress)
{
    const auto document = THtmlDocument::Parse(html);
    // A new serializer on each call, so written_ starts empty.
    return TKvHtmlSerializer(baseAddress).SerializeDocument(*document);
}
