/*
 * Parses HTML text with gumbo into a tree of THtmlNode and writes trees back out as markup or as
 * rendered-style text. THtmlDocument::Parse and THtmlNode::SetInnerHtml bound the markup and run
 * gumbo through GumboParse, whose TGumboArena supplies all of gumbo's memory and abandons the
 * parse past its budget. THtmlBuilder then copies gumbo's nodes into the tree without recursion,
 * capping the nesting at kMaxTreeDepth. Serialize writes nodes back, escaping text and attribute
 * values through AppendEscapedHtml. TInnerTextWriter walks a subtree, collapsing whitespace and
 * adding breaks for blocks, rows and cells; it uses TableRows and RowCells to find the last row
 * and cell.
 */
#include "KvHtmlDocument.h"

#include "KvTextRoutines.h"

#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <cstdlib>
#include <gumbo.h>

namespace {

// Browsers attach elements nested deeper than this to the deepest allowed ancestor; so do we, which also keeps
// every recursion over the tree shallow. The markup bound keeps gumbo's trees well within it.
constexpr std::size_t kMaxTreeDepth = 512;

// Serialize writes no children and no end tag for these, and SetInnerHtml leaves them untouched.
const char* const kVoidElements[] = {"area", "base", "basefont", "bgsound", "br", "col", "embed", "frame", "hr",
                                     "img", "input", "keygen", "link", "meta", "param", "source", "track", "wbr"};
// Text children of these are written verbatim instead of escaped. SetInnerHtml only truncates text
// given to them.
const char* const kRawTextElements[] = {"style", "script", "xmp", "iframe", "noembed", "noframes", "plaintext"};
// InnerText skips these elements together with their whole subtree. "br" is tested before this
// list, so it still gives its line feed.
const char* const kHiddenElements[] = {"head", "script", "style", "template", "title", "iframe", "noembed",
                                       "noframes", "object", "select", "datalist", "input", "textarea", "img"};
// Each gives one line break before and after its text in InnerText; "p" is handled apart with two.
const char* const kBlockElements[] = {
    "address", "article", "aside", "blockquote", "caption", "center", "dd", "details", "dialog", "dir", "div",
    "dl", "dt", "fieldset", "figcaption", "figure", "footer", "form", "h1", "h2", "h3", "h4", "h5", "h6", "header",
    "hgroup", "hr", "legend", "li", "listing", "main", "menu", "nav", "ol", "plaintext", "pre", "section", "summary",
    "table", "ul", "xmp"};
// Text inside these, or inside any element below them, keeps its whitespace instead of having it
// collapsed.
const char* const kPreformatted[] = {"pre", "listing", "plaintext", "xmp", "textarea"};

// This is an exact, case-sensitive comparison with each entry in turn.
template <std::size_t N>
bool NameIn(std::string_view name, const char* const (&list)[N])
{
    return std::any_of(std::begin(list), std::end(list), [&](const char* item) { return name == item; });
}

bool IsVoid(const THtmlNode& element) { return NameIn(element.LocalName(), kVoidElements); }

}  // namespace

// Turns gumbo's output into our tree without recursion, so any nesting gumbo accepts is safe here.
class THtmlBuilder {
public:
    // An explicit stack replaces recursion. Children are pushed in reverse, so they pop in
    // document order and each parent gets its children in source order. An item's depth is the
    // ancestor count of the parent it goes under. An element whose own ancestor count reaches
    // kMaxTreeDepth keeps no children: they are pushed with its parent and the same depth, so they
    // pop next and follow it as siblings. Deeper levels flatten the same way.
    static void AppendChildren(THtmlNode& target, const GumboVector& children, std::size_t targetDepth)
    {
        struct Pending {
            const GumboNode* node;
            THtmlNode* parent;
            std::size_t depth;
        };
        std::vector<Pending> stack;
        auto pushChildren = [&](const GumboVector& list, THtmlNode* parent, std::size_t depth) {
            for (unsigned i = list.length; i > 0; --i)
                stack.push_back({static_cast<const GumboNode*>(list.data[i - 1]), parent, depth});
        };
        pushChildren(children, &target, targetDepth);
        while (!stack.empty()) {
            Pending item = stack.back();
            stack.pop_back();
            std::unique_ptr<THtmlNode> node = Convert(*item.node);
            // Convert yields null only for a document node, which is skipped.
            if (!node) continue;
            THtmlNode* added = item.parent->AppendChild(std::move(node));
            // Only element and template nodes carry children in gumbo's element part; text and
            // comments end here.
            if (item.node->type != GUMBO_NODE_ELEMENT && item.node->type != GUMBO_NODE_TEMPLATE) continue;
            bool tooDeep = item.depth + 1 >= kMaxTreeDepth;
            if (!tooDeep) added->children_.reserve(item.node->v.element.children.length);
            pushChildren(item.node->v.element.children, tooDeep ? item.parent : added,
                         tooDeep ? item.depth : item.depth + 1);
        }
    }

    // Rebuilds the doctype text from gumbo's parts. For example, name "html" with a public
    // identifier P and no system identifier gives <!DOCTYPE html PUBLIC "P">. A system identifier
    // alone takes the SYSTEM keyword. The whole text is kept in name_, where NewText and
    // NewComment keep their text too, and Serialize writes it out unchanged.
    static void AddDoctype(THtmlNode& root, const GumboDocument& document)
    {
        if (!document.has_doctype) return;
        std::string text = "<!DOCTYPE ";
        text += document.name;
        std::string_view publicId = document.public_identifier, systemId = document.system_identifier;
        if (!publicId.empty()) {
            text += " PUBLIC \"";
            text += publicId;
            text += '"';
            if (!systemId.empty()) text += " \"" + std::string(systemId) + '"';
        } else if (!systemId.empty()) {
            text += " SYSTEM \"" + std::string(systemId) + '"';
        }
        text += '>';
        auto doctype = std::make_unique<THtmlNode>(THtmlNode::Kind::Doctype);
        doctype->name_ = text;
        root.AppendChild(std::move(doctype));
    }

private:
    // Picks the element's name in this order. SVG elements get gumbo's case-corrected SVG name
    // when one exists. Known tags get gumbo's normalized lowercase name. Unknown tags get their
    // own source text, cut and lowercased. For example, an unknown end tag "</My-Tag x=1>" yields
    // "my-tag".
    static std::string ElementName(const GumboElement& element)
    {
        GumboStringPiece original = element.original_tag;
        // Narrows the source text to the part after the opening angle bracket, which the cut below
        // then trims.
        if (original.data && original.length > 0) gumbo_tag_from_original_text(&original);
        if (element.tag_namespace == GUMBO_NAMESPACE_SVG && original.data && original.length > 0) {
            if (const char* svgName = gumbo_normalize_svg_tagname(&original)) return svgName;
        }
        if (element.tag != GUMBO_TAG_UNKNOWN) return gumbo_normalized_tagname(element.tag);
        if (!original.data || original.length == 0) return "unknown";
        // gumbo cuts a start tag's text at its name's end but takes an end tag's whole text (attributes included)
        // as the name: the name ends where a tag's name ends, or it would be written out as markup.
        std::string_view name(original.data, original.length);
        name = name.substr(0, name.find_first_of("\t\n\f\r />"));
        if (name.empty()) return "unknown";
        return kv::LowerAscii(name);
    }

    // Attributes are copied in gumbo's order with gumbo's names. Text, CDATA and whitespace all
    // become plain text nodes, and the document node yields null.
    static std::unique_ptr<THtmlNode> Convert(const GumboNode& node)
    {
        switch (node.type) {
        case GUMBO_NODE_ELEMENT:
        case GUMBO_NODE_TEMPLATE: {
            auto element = THtmlNode::NewElement(ElementName(node.v.element));
            const GumboVector& attributes = node.v.element.attributes;
            for (unsigned i = 0; i < attributes.length; ++i) {
                auto* attribute = static_cast<const GumboAttribute*>(attributes.data[i]);
                element->attributes_.emplace_back(attribute->name, attribute->value);
            }
            return element;
        }
        case GUMBO_NODE_TEXT:
        case GUMBO_NODE_CDATA:
        case GUMBO_NODE_WHITESPACE:
            return THtmlNode::NewText(node.v.text.text);
        case GUMBO_NODE_COMMENT:
            return THtmlNode::NewComment(node.v.text.text);
        case GUMBO_NODE_DOCUMENT:
            break;
        }
        return nullptr;
    }
};

namespace {

// Under the address checker every gumbo block is a malloc block of its own, so that the checker sees each one.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPoolGumboBlocks = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kPoolGumboBlocks = false;
#else
// Without the address checker, small gumbo blocks are pooled in chunks.
constexpr bool kPoolGumboBlocks = true;
#endif
#else
constexpr bool kPoolGumboBlocks = true;
#endif

// gumbo's memory: the tree is freed at once with the arena instead of by gumbo's recursive free, and the live
// bytes and the blocks allocated are counted. Past the memory budget or the allocations allowed (or when memory
// runs out) the parse is abandoned by a jump back to its start; only gumbo's C frames lie in between. The markup
// bound keeps gumbo well within both; they hold for any text all the same. Small blocks (gumbo's nodes, tokens and
// short texts) are cut from chunks and reused by size, larger ones come from malloc and are linked into a list.
class TGumboArena {
public:
    // The budget is in bytes, counting kBlockOverhead on every block. The allocation count limits
    // the total number of blocks ever handed out, frees included.
    TGumboArena(std::size_t budget, std::size_t allocations) : budget_(budget), allocationsLeft_(allocations) {}
    // Frees every large block still linked, then every chunk, which takes every pooled block with
    // it. So gumbo's output never has to be destroyed on its own.
    ~TGumboArena()
    {
        for (THeader* block = head_.next; block != &head_;) {
            THeader* next = block->next;
            std::free(block);
            block = next;
        }
        for (TChunk* chunk = chunks_; chunk;) {
            TChunk* next = chunk->next;
            std::free(chunk);
            chunk = next;
        }
    }
    TGumboArena(const TGumboArena&) = delete;
    TGumboArena& operator=(const TGumboArena&) = delete;

    // Each block costs its size plus kBlockOverhead. The remaining room is computed with min, so
    // the subtraction cannot wrap. For example, with an overhead of 48, a budget of 1000 and 900
    // live bytes leave 100, so a 60-byte request (cost 108) abandons the parse. The jump lands at
    // RunGumbo's setjmp. The pointer handed out lies just past the header, which is aligned to
    // max_align_t.
    static void* Allocate(void* userdata, std::size_t size)
    {
        auto* arena = static_cast<TGumboArena*>(userdata);
        std::size_t cost = size + kBlockOverhead;
        if (cost > arena->budget_ - std::min(arena->live_, arena->budget_)) std::longjmp(arena->abandon, 1);
        if (arena->allocationsLeft_ == 0) std::longjmp(arena->abandon, 1);
        --arena->allocationsLeft_;
        THeader* block = kPoolGumboBlocks && size <= kPooledBytes ? arena->PooledBlock(size) : arena->LinkedBlock(size);
        if (!block) std::longjmp(arena->abandon, 1);
        // The cost is stored rather than the size, so Deallocate takes back exactly what was added
        // to live_.
        block->size = cost;
        arena->live_ += cost;
        return block + 1;
    }

    // Null is ignored. Pooled blocks go onto their size class's free list and stay in their chunk
    // until the arena dies. Large blocks are unlinked from the ring and freed at once.
    static void Deallocate(void* userdata, void* pointer)
    {
        if (!pointer) return;
        auto* arena = static_cast<TGumboArena*>(userdata);
        THeader* block = static_cast<THeader*>(pointer) - 1;
        arena->live_ -= block->size;
        if (block->sizeClass < kClasses) {
            block->next = arena->free_[block->sizeClass];
            arena->free_[block->sizeClass] = block;
            return;
        }
        block->prev->next = block->next;
        block->next->prev = block->prev;
        std::free(block);
    }

    // Set by RunGumbo before gumbo runs; every abandon in Allocate jumps here.
    std::jmp_buf abandon;

private:
    // prev is used only by large blocks. sizeClass equal to kClasses marks a large block.
    struct alignas(std::max_align_t) THeader {
        THeader* prev;
        THeader* next;  // the next large block, or the next free block of the size
        std::size_t size;
        std::size_t sizeClass;
    };
    // Starts each chunk and links the chunks for the destructor; its alignment keeps the first
    // block carved after it aligned.
    struct alignas(std::max_align_t) TChunk {
        TChunk* next;
    };
    // The 16 bytes are counted as malloc's own bookkeeping, charged even to pooled blocks.
    static constexpr std::size_t kBlockOverhead = sizeof(THeader) + 16;  // ours and malloc's
    static constexpr std::size_t kClassBytes = alignof(std::max_align_t);
    static constexpr std::size_t kClasses = 16;
    // Pooled requests go up to 16 classes of alignof(max_align_t) bytes each, for example 256
    // bytes with a 16-byte alignment.
    static constexpr std::size_t kPooledBytes = kClasses * kClassBytes;
    static constexpr std::size_t kChunkBytes = 64u << 10;

    // The class is (size - 1) / kClassBytes. With 16-byte classes, a 17-byte request falls in
    // class 1 and gets 32 bytes, and a zero-byte request falls in class 0. A reused block keeps
    // its sizeClass, and Allocate overwrites its size.
    THeader* PooledBlock(std::size_t size)
    {
        const std::size_t sizeClass = size == 0 ? 0 : (size - 1) / kClassBytes;
        if (THeader* block = free_[sizeClass]) {
            free_[sizeClass] = block->next;
            return block;
        }
        // Block sizes are whole multiples of the alignment, so the next block carved stays
        // aligned.
        const std::size_t bytes = sizeof(THeader) + (sizeClass + 1) * kClassBytes;
        // When the current chunk is too short, its rest is left unused and a new 64 KiB chunk
        // begins. The largest class plus its header is far below a chunk, so a fresh chunk always
        // fits the block.
        if (bytes > chunkLeft_) {
            auto* chunk = static_cast<TChunk*>(std::malloc(kChunkBytes));
            if (!chunk) return nullptr;
            chunk->next = chunks_;
            chunks_ = chunk;
            chunkAt_ = reinterpret_cast<char*>(chunk + 1);
            chunkLeft_ = kChunkBytes - sizeof(TChunk);
        }
        auto* block = reinterpret_cast<THeader*>(chunkAt_);
        chunkAt_ += bytes;
        chunkLeft_ -= bytes;
        block->sizeClass = sizeClass;
        return block;
    }

    // Inserts the block right after the head_ sentinel of the circular list, so Deallocate unlinks
    // any block without special cases.
    THeader* LinkedBlock(std::size_t size)
    {
        auto* block = static_cast<THeader*>(std::malloc(sizeof(THeader) + size));
        if (!block) return nullptr;
        block->sizeClass = kClasses;
        block->prev = &head_;
        block->next = head_.next;
        head_.next->prev = block;
        head_.next = block;
        return block;
    }

    // Sentinel of the large-block ring, pointing at itself while the ring is empty.
    THeader head_{&head_, &head_, 0, kClasses};
    THeader* free_[kClasses] = {};
    TChunk* chunks_ = nullptr;
    char* chunkAt_ = nullptr;
    std::size_t chunkLeft_ = 0;
    std::size_t live_ = 0;
    std::size_t budget_;
    std::size_t allocationsLeft_;
};

// The setjmp lives in a frame that stays active for the whole parse, so the longjmp from Allocate
// returns here with nonzero and the result is null. Whatever gumbo had allocated stays with the
// arena and is freed with it.
GumboOutput* RunGumbo(const GumboOptions& options, std::string_view html, TGumboArena& arena)
{
    if (setjmp(arena.abandon)) return nullptr;
    return gumbo_parse_with_options(&options, html.data(), html.size());
}

// One gumbo parse of a bounded text; output is null when gumbo went past its memory budget.
struct GumboParse {
    TGumboArena arena;
    GumboOptions options = kGumboDefaultOptions;
    GumboOutput* output = nullptr;

    // Both limits grow with the input's length plus a fixed allowance. The arena is declared
    // first, so it exists before options point at it. gumbo's output lives in the arena, so the
    // tree must be copied before the GumboParse goes out of scope.
    GumboParse(std::string_view html, GumboTag context)
        : arena(KvHtmlBounds::kMemoryPerByte * html.size() + KvHtmlBounds::kMemoryAllowance,
                KvHtmlBounds::kAllocationsPerByte * html.size() + KvHtmlBounds::kAllocationAllowance)
    {
        options.allocator = &TGumboArena::Allocate;
        options.deallocator = &TGumboArena::Deallocate;
        options.userdata = &arena;
        options.max_errors = 0;  // error records copy the open-element stack; we never read them
        options.fragment_context = context;
        output = RunGumbo(options, html, arena);
    }
    GumboParse(const GumboParse&) = delete;
    GumboParse& operator=(const GumboParse&) = delete;
};

// Counts the ancestors. SetInnerHtml uses it so that AppendChildren's depth cap counts from the
// document root, not from the element being filled.
std::size_t DepthOf(const THtmlNode* node)
{
    std::size_t depth = 0;
    for (const THtmlNode* p = node->Parent(); p; p = p->Parent()) ++depth;
    return depth;
}

// Text extraction with the rules of a rendered page, reduced to the default looks of the elements.
class TInnerTextWriter {
public:
    std::string Take() { return std::move(out_); }

    // The breaks before and after a block are requests, merged by max and written only before the
    // next text, so none appear at the start or end of the result. For example, <p>a</p><p>b</p>
    // gives "a\n\nb". A cell is followed by a tab unless it is its row's last cell, and a row by a
    // line feed unless it is its table's last row. Comments and doctypes add nothing.
    void Walk(const THtmlNode& node, bool preformatted)
    {
        if (node.NodeKind() == THtmlNode::Kind::Text) {
            preformatted ? Raw(node.Data()) : Words(node.Data());
            return;
        }
        if (!node.IsElement()) return;
        const std::string& name = node.LocalName();
        if (name == "br") {
            Raw("\n");
            return;
        }
        if (NameIn(name, kHiddenElements)) return;
        bool pre = preformatted || NameIn(name, kPreformatted);
        int breaks = name == "p" ? 2 : NameIn(name, kBlockElements) ? 1 : 0;
        bool cell = name == "td" || name == "th";
        if (breaks) RequireBreaks(breaks);
        if (cell) Boundary();
        for (const auto& child : node.Children()) Walk(*child, pre);
        if (breaks) RequireBreaks(breaks);
        if (cell) {
            Boundary();
            if (!IsLastCell(node)) Raw("\t");
        }
        if (name == "tr" && !IsLastRow(node)) Raw("\n");
    }

private:
    // The rows and cells last looked at are kept, so a table's text takes one pass over its rows.
    bool IsLastRow(const THtmlNode& row)
    {
        // A row outside any table counts as last. The table's rows are looked up once and reused
        // while its rows are being walked, and looked up again when another table comes between.
        // The last row follows TableRows' order, so a tfoot row is last even when the tfoot comes
        // first in the source.
        const THtmlNode* table = row.Closest("table");
        if (!table) return true;
        if (table != rowsOf_) {
            rowsOf_ = table;
            rows_ = TableRows(table);
        }
        return rows_.empty() || rows_.back() == &row;
    }
    bool IsLastCell(const THtmlNode& cell)
    {
        // Cells are cached per parent row the same way.
        if (cell.Parent() != cellsOf_) {
            cellsOf_ = cell.Parent();
            cells_ = RowCells(cellsOf_);
        }
        return cells_.empty() || cells_.back() == &cell;
    }

    // Pending breaks are dropped while nothing has been written, so the text never starts with
    // line feeds.
    void FlushBreaks()
    {
        if (!out_.empty()) out_.append(static_cast<std::size_t>(pendingBreaks_), '\n');
        pendingBreaks_ = 0;
    }
    // Taking the max keeps a div ending before a p from giving three breaks; two remain. A pending
    // space is cancelled so that no line begins with a blank.
    void RequireBreaks(int count)
    {
        pendingBreaks_ = std::max(pendingBreaks_, count);
        pendingSpace_ = false;
    }
    void Boundary() { pendingSpace_ = false; }
    // Writes text as is, after any pending breaks, dropping a pending space.
    void Raw(std::string_view text)
    {
        FlushBreaks();
        pendingSpace_ = false;
        AppendNoBreakAsBlank(text);
    }
    // Each whitespace run becomes one pending space. It is written only between words on the same
    // line: never first in the output, and never after a line feed or tab. It carries across text
    // nodes, so "a" followed by " b" gives "a b", and "  a \n b " alone gives "a b".
    void Words(std::string_view text)
    {
        std::size_t i = 0;
        while (i < text.size()) {
            if (IsCollapsible(text[i])) {
                while (i < text.size() && IsCollapsible(text[i])) ++i;
                pendingSpace_ = true;
                continue;
            }
            std::size_t start = i;
            while (i < text.size() && !IsCollapsible(text[i])) ++i;
            bool spaceBefore = pendingSpace_;
            FlushBreaks();
            if (spaceBefore && !out_.empty() && out_.back() != '\n' && out_.back() != '\t') out_ += ' ';
            pendingSpace_ = false;
            AppendNoBreakAsBlank(text.substr(start, i - start));
        }
    }
    // Only ASCII whitespace collapses; a no-break space is not collapsible.
    static bool IsCollapsible(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
    // Each UTF-8 no-break space (C2 A0) becomes one ASCII blank, which is never collapsed with its
    // neighbours.
    void AppendNoBreakAsBlank(std::string_view text)
    {
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\xC2' && i + 1 < text.size() && text[i + 1] == '\xA0') {
                out_ += ' ';
                ++i;
            } else {
                out_ += text[i];
            }
        }
    }

    std::string out_;
    int pendingBreaks_ = 0;
    bool pendingSpace_ = false;
    const THtmlNode* rowsOf_ = nullptr;
    std::vector<THtmlNode*> rows_;
    const THtmlNode* cellsOf_ = nullptr;
    std::vector<THtmlNode*> cells_;
};

// EscapeHtml's text appended to out, runs that need no escape copied whole.
void AppendEscapedHtml(std::string& out, std::string_view text, bool inAttribute)
{
    // run marks the start of the bytes not yet copied. Each escape first copies the run before it,
    // then the entity. The index then skips the second byte of a no-break space. For example, a<b
    // "c" outside an attribute gives a&lt;b "c".
    std::size_t run = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const char* escaped = nullptr;
        std::size_t length = 1;
        if (c == '&') {
            escaped = "&amp;";
        } else if (c == '\xC2' && i + 1 < text.size() && text[i + 1] == '\xA0') {
            escaped = "&nbsp;";
            length = 2;
        } else if (inAttribute && c == '"') {
            escaped = "&quot;";
        } else if (c == '<') {  // also in attributes, so that no reader can take a value for markup
            escaped = "&lt;";
        } else if (c == '>') {
            escaped = "&gt;";
        }
        if (!escaped) continue;
        out.append(text.substr(run, i - run));
        out += escaped;
        i += length - 1;
        run = i + 1;
    }
    out.append(text.substr(run));
}

// Declared ahead because Serialize and SerializeChildren call each other.
void Serialize(const THtmlNode& node, std::string& out);

void SerializeChildren(const THtmlNode& node, std::string& out)
{
    for (const auto& child : node.Children()) Serialize(*child, out);
}

// Recurses over the tree. Doctype and comment text are written unescaped. Text is written verbatim
// under raw text elements and escaped everywhere else. Element names are written as stored, and
// attribute values always in double quotes, in their stored order.
void Serialize(const THtmlNode& node, std::string& out)
{
    switch (node.NodeKind()) {
    case THtmlNode::Kind::Document:
        SerializeChildren(node, out);
        return;
    case THtmlNode::Kind::Doctype:
        out += node.Data();
        return;
    case THtmlNode::Kind::Comment:
        out += "<!--";
        out += node.Data();
        out += "-->";
        return;
    case THtmlNode::Kind::Text: {
        const THtmlNode* parent = node.Parent();
        if (parent && parent->IsElement() && NameIn(parent->LocalName(), kRawTextElements))
            out += node.Data();
        else
            AppendEscapedHtml(out, node.Data(), false);
        return;
    }
    case THtmlNode::Kind::Element:
        break;
    }
    out += '<';
    out += node.LocalName();
    for (const auto& [name, value] : node.Attributes()) {
        out += ' ';
        out += name;
        out += "=\"";
        AppendEscapedHtml(out, value, true);
        out += '"';
    }
    out += '>';
    // A void element ends at its start tag even if children were added to it by hand.
    if (IsVoid(node)) return;
    const std::string& name = node.LocalName();
    // The parser drops one line feed right after these start tags; give it back so the text survives a round trip.
    if ((name == "pre" || name == "textarea" || name == "listing") && !node.Children().empty()) {
        // For example, a pre whose text begins "\nx" is written <pre>\n\nx</pre>, and parsing that
        // again gives back "\nx".
        const THtmlNode& first = *node.Children().front();
        if (first.NodeKind() == THtmlNode::Kind::Text && !first.Data().empty() && first.Data()[0] == '\n') out += '\n';
    }
    SerializeChildren(node, out);
    out += "</";
    out += name;
    out += '>';
}

// Searches direct children only, by exact name. A null parent gives null, so Head and Body can
// chain on DocumentElement.
THtmlNode* ChildElement(const THtmlNode* parent, std::string_view name)
{
    if (!parent) return nullptr;
    for (const auto& child : parent->Children())
        if (child->IsElement() && child->LocalName() == name) return child.get();
    return nullptr;
}

}  // namespace

std::unique_ptr<THtmlNode> THtmlNode::NewElement(std::string_view localName)
{
    auto node = std::make_unique<THtmlNode>(Kind::Element);
    node->name_ = localName;
    return node;
}

std::unique_ptr<THtmlNode> THtmlNode::NewText(std::string_view text)
{
    auto node = std::make_unique<THtmlNode>(Kind::Text);
    node->name_ = text;
    return node;
}

std::unique_ptr<THtmlNode> THtmlNode::NewComment(std::string_view text)
{
    auto node = std::make_unique<THtmlNode>(Kind::Comment);
    node->name_ = text;
    return node;
}

// Upper case for elements, empty for every other kind.
std::string THtmlNode::TagName() const { return IsElement() ? kv::UpperAscii(name_) : std::string(); }

// Element names compare ignoring ASCII case.
bool THtmlNode::IsTag(std::string_view name) const { return IsElement() && kv::SameTextAscii(name_, name); }

// Attribute names match ignoring ASCII case here and in the methods below.
bool THtmlNode::HasAttribute(std::string_view name) const
{
    return std::any_of(attributes_.begin(), attributes_.end(),
                       [&](const auto& attribute) { return kv::SameTextAscii(attribute.first, name); });
}

std::string THtmlNode::GetAttribute(std::string_view name) const
{
    for (const auto& [key, value] : attributes_)
        if (kv::SameTextAscii(key, name)) return value;
    return {};
}

// The first matching attribute keeps its name's case and takes the new value. A new attribute is
// appended with its name in lower case.
void THtmlNode::SetAttribute(std::string_view name, std::string_view value)
{
    for (auto& attribute : attributes_) {
        if (kv::SameTextAscii(attribute.first, name)) {
            attribute.second = value;
            return;
        }
    }
    attributes_.emplace_back(kv::LowerAscii(name), std::string(value));
}

// Removes every attribute whose name matches, not just the first.
void THtmlNode::RemoveAttribute(std::string_view name)
{
    std::erase_if(attributes_, [&](const auto& attribute) { return kv::SameTextAscii(attribute.first, name); });
}

// Whitespace is kept when this node or any ancestor is preformatted. A text node is walked itself;
// any other node has only its children walked. So this element's own breaks and hidden state do
// not apply: a script's own InnerText still returns its text.
std::string THtmlNode::InnerText() const
{
    TInnerTextWriter writer;
    bool preformatted = false;
    for (const THtmlNode* p = this; p; p = p->Parent())
        if (p->IsElement() && NameIn(p->LocalName(), kPreformatted)) preformatted = true;
    if (kind_ == Kind::Text) {
        writer.Walk(*this, preformatted);
    } else {
        for (const auto& child : children_) writer.Walk(*child, preformatted);
    }
    return writer.Take();
}

// A text node gives its own escaped text; any other node gives its children's markup.
std::string THtmlNode::InnerHtml() const
{
    std::string out;
    if (kind_ == Kind::Text) {
        AppendEscapedHtml(out, name_, false);
    } else {
        SerializeChildren(*this, out);
    }
    return out;
}

std::string THtmlNode::OuterHtml() const
{
    std::string out;
    Serialize(*this, out);
    return out;
}

// Non-elements and void elements are left unchanged. Otherwise the children go first, so a parse
// abandoned past its budget leaves the element empty. The parse context is gumbo's tag for this
// element's name, with div for names gumbo does not know. Raw text, title and textarea contents
// are only truncated to kMaxTextBytes; all others are bounded as markup in that context.
void THtmlNode::SetInnerHtml(std::string_view html)
{
    if (!IsElement() || IsVoid(*this)) return;
    RemoveAllChildren();
    GumboTag context = gumbo_tag_enum(name_.c_str());
    if (context == GUMBO_TAG_UNKNOWN) context = GUMBO_TAG_DIV;
    // In a raw text element the whole fragment is text, which nests nothing.
    std::string bounded = NameIn(name_, kRawTextElements) || name_ == "title" || name_ == "textarea"
                              ? std::string(html.substr(0, KvHtmlBounds::kMaxTextBytes))
                              : KvHtmlBounds::BoundMarkup(html, gumbo_normalized_tagname(context));
    GumboParse parse(bounded, context);
    if (!parse.output || !parse.output->root) return;
    // A fragment comes back as the children of a stand-in html element.
    THtmlBuilder::AppendChildren(*this, parse.output->root->v.element.children, DepthOf(this));
}

THtmlNode* THtmlNode::AppendChild(std::unique_ptr<THtmlNode> child)
{
    return InsertChild(children_.size(), std::move(child));
}

// The index is clamped, so any index past the end appends. The child must not be null. It is
// reparented to this node, which owns it, and the returned pointer stays valid while it is a child
// here.
THtmlNode* THtmlNode::InsertChild(std::size_t index, std::unique_ptr<THtmlNode> child)
{
    child->parent_ = this;
    index = std::min(index, children_.size());
    children_.insert(children_.begin() + static_cast<std::ptrdiff_t>(index), std::move(child));
    return children_[index].get();
}

// Returns ownership of a direct child with its parent pointer cleared, or null when the node is
// not a direct child.
std::unique_ptr<THtmlNode> THtmlNode::RemoveChild(THtmlNode* child)
{
    auto it = std::find_if(children_.begin(), children_.end(), [&](const auto& c) { return c.get() == child; });
    if (it == children_.end()) return nullptr;
    std::unique_ptr<THtmlNode> removed = std::move(*it);
    children_.erase(it);
    removed->parent_ = nullptr;
    return removed;
}

// Destroys the whole subtrees of the children.
void THtmlNode::RemoveAllChildren() { children_.clear(); }

// Collects element descendants in document order, this node excluded. Only element children are
// pushed, and in reverse, so the stack pops them in source order without recursion.
std::vector<THtmlNode*> THtmlNode::Descendants() const
{
    std::vector<THtmlNode*> out;
    std::vector<const THtmlNode*> stack{this};
    while (!stack.empty()) {
        const THtmlNode* node = stack.back();
        stack.pop_back();
        for (auto it = node->children_.rbegin(); it != node->children_.rend(); ++it) {
            if (!(*it)->IsElement()) continue;
            stack.push_back(it->get());
        }
        if (node != this) out.push_back(const_cast<THtmlNode*>(node));
    }
    return out;
}

// Starts at the parent, so a node never finds itself. The tag matches ignoring ASCII case.
THtmlNode* THtmlNode::Closest(std::string_view tag) const
{
    for (THtmlNode* p = parent_; p; p = p->parent_)
        if (p->IsTag(tag)) return p;
    return nullptr;
}

THtmlDocument::THtmlDocument() = default;

std::shared_ptr<THtmlDocument> THtmlDocument::Parse(std::string_view html)
{
    std::string bounded = KvHtmlBounds::BoundMarkup(html);
    // GUMBO_TAG_LAST as the context makes gumbo parse a whole document rather than a fragment.
    GumboParse parse(bounded, GUMBO_TAG_LAST);
    // An abandoned parse yields the empty html/head/body skeleton, marked as overflowed.
    if (!parse.output || !parse.output->document) {
        auto empty = Empty();
        empty->overflowed_ = true;
        return empty;
    }
    auto document = std::make_shared<THtmlDocument>();
    // Also marked when the input was longer than kMaxTextBytes, even though the parse succeeded.
    document->overflowed_ = html.size() > KvHtmlBounds::kMaxTextBytes;
    // The doctype is appended first, so it precedes the html element.
    THtmlBuilder::AddDoctype(document->root_, parse.output->document->v.document);
    THtmlBuilder::AppendChildren(document->root_, parse.output->document->v.document.children, 0);
    return document;
}

std::shared_ptr<THtmlDocument> THtmlDocument::Empty()
{
    auto document = std::make_shared<THtmlDocument>();
    THtmlNode* html = document->root_.AppendChild(THtmlNode::NewElement("html"));
    html->AppendChild(THtmlNode::NewElement("head"));
    html->AppendChild(THtmlNode::NewElement("body"));
    return document;
}

THtmlNode* THtmlDocument::DocumentElement() const { return ChildElement(&root_, "html"); }
THtmlNode* THtmlDocument::Head() const { return ChildElement(DocumentElement(), "head"); }
// A frameset stands in for a missing body. With neither, the result is null.
THtmlNode* THtmlDocument::Body() const
{
    THtmlNode* html = DocumentElement();
    if (THtmlNode* body = ChildElement(html, "body")) return body;
    return ChildElement(html, "frameset");
}

// Writes the whole document, doctype included.
std::string THtmlDocument::Html() const
{
    std::string out;
    Serialize(root_, out);
    return out;
}

// Collects direct tr children and the rows of thead, tbody and tfoot sections; rows of nested
// tables are not included. The order is all head rows, then body rows (direct ones and tbody ones
// in source order), then foot rows. For example, tfoot(F), tr A, thead(H) gives H, A, F. A null
// table gives an empty list.
std::vector<THtmlNode*> TableRows(const THtmlNode* table)
{
    std::vector<THtmlNode*> head, body, foot;
    if (!table) return body;
    for (const auto& child : table->Children()) {
        if (!child->IsElement()) continue;
        const std::string& name = child->LocalName();
        if (name == "tr") {
            body.push_back(child.get());
            continue;
        }
        std::vector<THtmlNode*>* section = name == "thead" ? &head : name == "tbody" ? &body : name == "tfoot" ? &foot : nullptr;
        if (!section) continue;
        for (const auto& row : child->Children())
            if (row->IsElement() && row->LocalName() == "tr") section->push_back(row.get());
    }
    head.insert(head.end(), body.begin(), body.end());
    head.insert(head.end(), foot.begin(), foot.end());
    return head;
}

// Only direct td and th children count, in source order; a null row gives none.
std::vector<THtmlNode*> RowCells(const THtmlNode* row)
{
    std::vector<THtmlNode*> cells;
    if (!row) return cells;
    for (const auto& child : row->Children())
        if (child->IsElement() && (child->LocalName() == "td" || child->LocalName() == "th")) cells.push_back(child.get());
    return cells;
}

// Reserving the input's length covers text that needs no escape in one allocation.
std::string EscapeHtml(std::string_view text, bool inAttribute)
{
    std::string out;
    out.reserve(text.size());
    AppendEscapedHtml(out, text, inAttribute);
    return out;
}
