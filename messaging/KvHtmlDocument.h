// Stands in for the HTML document COM object: a document tree parsed by gumbo, with the element access, the text
// extraction and the serialisation that the engines use. Parsing is synchronous, so a document is complete as soon
// as it exists; nothing runs scripts.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class THtmlNode {
public:
    enum class Kind { Document, Doctype, Element, Text, Comment };

    static std::unique_ptr<THtmlNode> NewElement(std::string_view localName);
    static std::unique_ptr<THtmlNode> NewText(std::string_view text);
    static std::unique_ptr<THtmlNode> NewComment(std::string_view text);

    explicit THtmlNode(Kind kind) : kind_(kind) {}
    THtmlNode(const THtmlNode&) = delete;
    THtmlNode& operator=(const THtmlNode&) = delete;

    Kind NodeKind() const { return kind_; }
    bool IsElement() const { return kind_ == Kind::Element; }
    THtmlNode* Parent() const { return parent_; }
    const std::vector<std::unique_ptr<THtmlNode>>& Children() const { return children_; }

    // Elements: the name as written back (lower case for HTML) and the upper-case tag name the document reports.
    const std::string& LocalName() const { return name_; }
    std::string TagName() const;
    bool IsTag(std::string_view name) const;  // without regard to case

    // Attribute names are matched without regard to case; an absent attribute reads as an empty text.
    const std::vector<std::pair<std::string, std::string>>& Attributes() const { return attributes_; }
    bool HasAttribute(std::string_view name) const;
    std::string GetAttribute(std::string_view name) const;
    void SetAttribute(std::string_view name, std::string_view value);
    void RemoveAttribute(std::string_view name);

    // Text and comment data (entities decoded); the doctype's whole declaration.
    const std::string& Data() const { return name_; }

    // The text a reader sees: blanks collapsed, blocks on lines of their own, cells separated by tabs and rows by
    // line feeds, no-break spaces read as blanks; scripts, styles and the head give nothing.
    std::string InnerText() const;
    std::string InnerHtml() const;
    std::string OuterHtml() const;
    // Replaces the children by the fragment parsed in this element's context.
    void SetInnerHtml(std::string_view html);

    THtmlNode* AppendChild(std::unique_ptr<THtmlNode> child);
    THtmlNode* InsertChild(std::size_t index, std::unique_ptr<THtmlNode> child);
    std::unique_ptr<THtmlNode> RemoveChild(THtmlNode* child);
    void RemoveAllChildren();

    // Every element below this node, in document order.
    std::vector<THtmlNode*> Descendants() const;
    // The nearest ancestor element with that tag, or none.
    THtmlNode* Closest(std::string_view tag) const;

private:
    friend class THtmlDocument;
    friend class THtmlBuilder;
    Kind kind_;
    std::string name_;  // tag name, text data or doctype declaration
    std::vector<std::pair<std::string, std::string>> attributes_;
    std::vector<std::unique_ptr<THtmlNode>> children_;
    THtmlNode* parent_ = nullptr;
};

class THtmlDocument {
public:
    // Any bytes parse, in time and memory bounded by their length; invalid UTF-8 reads as replacement characters.
    // Elements nested past the depth bound are left out and their text kept; of a text past the size bound only
    // the first part is read, and a text that would still take gumbo past its memory or time budget gives an
    // empty document: both are marked Overflowed. Template contents are left out.
    static std::shared_ptr<THtmlDocument> Parse(std::string_view html);
    static std::shared_ptr<THtmlDocument> Empty();

    // Part of the text (or all of it) was not read: it was past the size bound or a budget.
    bool Overflowed() const { return overflowed_; }

    THtmlDocument();
    THtmlNode* Root() { return &root_; }
    const THtmlNode* Root() const { return &root_; }
    THtmlNode* DocumentElement() const;
    THtmlNode* Head() const;
    THtmlNode* Body() const;
    // The document's "all" collection: every element in document order.
    std::vector<THtmlNode*> All() const { return root_.Descendants(); }
    std::string Html() const;

private:
    THtmlNode root_{THtmlNode::Kind::Document};
    bool overflowed_ = false;
};

// The bounds of the text gumbo is given.
namespace KvHtmlBounds {
inline constexpr std::size_t kMaxTextBytes = 4u << 20;  // longer texts: only this much is read
inline constexpr std::size_t kMaxDepth = 256;           // open elements, html and body included
inline constexpr std::size_t kMaxFormatting = 64;       // b, i, font and the like open or to be reopened
inline constexpr std::size_t kMaxAttributes = 128;      // per tag; later ones are left out
// gumbo's live memory may reach this many bytes per byte of text, plus the allowance; its work (counted in the
// blocks it allocates: every token, node, attribute and reopened element takes some) this many blocks per byte,
// plus the allowance. The markup bound keeps gumbo far within both; they only stop what gets past it, and being
// counts, not times, they give one text one document on any machine.
inline constexpr std::size_t kMemoryPerByte = 128;
inline constexpr std::size_t kMemoryAllowance = 64u << 20;
inline constexpr std::size_t kAllocationsPerByte = 16;
inline constexpr std::size_t kAllocationAllowance = 1u << 20;

// The text (its first kMaxTextBytes) with start tags past the depth left out, formatting elements that gumbo would
// open again past the bounds closed first, attributes past the bound left out, repeated html and body tags,
// templates with their content and foreign elements with table or select names dropped, CDATA sections made
// text, and a '<' that opens nothing written as "&lt;". Context is the element a fragment is parsed in ("body"
// for a document).
std::string BoundMarkup(std::string_view html, std::string_view context = {});
}  // namespace KvHtmlBounds

// The rows of a table as the document's rows collection lists them: head section rows, then body rows and rows
// directly under the table in order, then foot section rows; rows of nested tables are not its rows.
std::vector<THtmlNode*> TableRows(const THtmlNode* table);
// The td and th cells of one row.
std::vector<THtmlNode*> RowCells(const THtmlNode* row);

// Text escaped for an HTML text node or (inAttribute) a double-quoted attribute value; angle brackets are escaped
// in both.
std::string EscapeHtml(std::string_view text, bool inAttribute);
