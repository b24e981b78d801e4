/*
 * Tests TKvHtmlParser and the THtmlDocument it wraps. Markup goes in through LoadFromString or
 * LoadFromStream. It is read back through Elements, through the Tables collection whose
 * TKvWebTable and TKvWebTabelCell wrappers are shared and rebound on each lookup, and through
 * SaveToString and InnerText. LoadFromString is what fills Tables; LoadFromStream replaces the
 * document but leaves Tables as it was. The later tests call THtmlDocument::Parse and
 * KvHtmlBounds::BoundMarkup directly. They check that depth, attribute count, element count and
 * text size stay within the KvHtmlBounds limits for hostile input and leave ordinary pages
 * unchanged.
 */
#include "KvHtmlParser.h"
#include "KvTestSupport.h"
#include "KvTextRoutines.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <sstream>

namespace {

// The fixture path is built from the source directory rather than the working directory.
std::string ResultPage() { return kvtest::ReadFile(kvtest::SourceDir() + "/tests/messaging/fixtures/html/result-page.html"); }

// The result page read the way the lead search reads it: every table with its rows and the first column's text.
struct ResultPageReader {
    TKvHtmlParser parser;
    explicit ResultPageReader(const std::string& html) { parser.LoadFromString(html); }
    // Returns the position of the table whose table element has the given id attribute, or -1 when
    // none does. GetTable(-1) answers nullptr, so a missing id shows up as a null table. Each
    // GetTable call rebinds the shared wrapper, so the search leaves it bound to the found table
    // or to the last one.
    int IndexOf(const std::string& id)
    {
        for (int i = 0; i < parser.Tables.GetCount(); ++i)
            if (parser.Tables.GetTable(i)->GetTable()->GetAttribute("id") == id) return i;
        return -1;
    }
};

}  // namespace

// A fresh parser has no tables and an unbound Elements. GetTable with an index outside 0..count-1,
// including -1, returns nullptr. Tags matches names case-insensitively, so "P" finds the parsed
// <p>.
TEST(HtmlParser, ATextWithoutTablesHasNone)
{
    TKvHtmlParser parser;
    EXPECT_EQ(parser.Tables.GetCount(), 0) << "a new parser holds an empty document";
    EXPECT_FALSE(parser.Elements.IsBound());
    parser.LoadFromString("<p>no tables here</p>");
    EXPECT_EQ(parser.Tables.GetCount(), 0);
    EXPECT_EQ(parser.Tables.GetTable(0), nullptr);
    EXPECT_EQ(parser.Tables.GetTable(-1), nullptr);
    EXPECT_TRUE(parser.Elements.IsBound());
    EXPECT_EQ(parser.Elements.Tags("P").GetCount(), 1);
}

// GetTable returns one wrapper per collection, not one per table. Index 1 hands back the same
// pointer as index 0, now reading table 1, so read everything needed from a table before asking
// for another.
TEST(HtmlParser, TheTableWrapperIsSharedAndRebound)
{
    TKvHtmlParser parser;
    parser.LoadFromString("<table><tr><td>first</td></tr></table><table><tr><td>second</td></tr></table>");
    ASSERT_EQ(parser.Tables.GetCount(), 2);
    TKvWebTable* table0 = parser.Tables.GetTable(0);
    EXPECT_EQ(table0->GetCellText(0, 0), "first");
    TKvWebTable* table1 = parser.Tables.GetTable(1);
    EXPECT_EQ(table0, table1);
    EXPECT_EQ(table0->GetCellText(0, 0), "second") << "the table 0 reference now reads table 1";
}

TEST(HtmlParser, CellTextOutsideTheTableIsEmpty)
{
    TKvHtmlParser parser;
    parser.LoadFromString("<table><tr><td> a </td><td>b</td></tr><tr><td>c</td></tr></table>");
    TKvWebTable* table = parser.Tables.GetTable(0);
    // Each case is a column, a row and the expected text; note that GetCellText takes the column
    // first. Row 1 has one cell, so (1,1) is empty. Indices past the end or below zero also give
    // "", and the blanks around " a " are trimmed.
    struct Case {
        int col, row;
        const char* text;
    } cases[] = {{0, 0, "a"}, {1, 0, "b"}, {0, 1, "c"}, {1, 1, ""}, {5, 0, ""}, {0, 2, ""}, {-1, 0, ""}, {0, -1, ""}};
    for (const Case& c : cases) EXPECT_EQ(table->GetCellText(c.col, c.row), c.text) << c.col << "," << c.row;
    EXPECT_EQ(table->GetRowCount(), 2);
}

TEST(HtmlParser, RowsComeHeadBodyFootAndCellsIncludeHeaders)
{
    TKvHtmlParser parser;
    // The tfoot comes first in the source and the thead after a bare row, yet rows are numbered
    // thead, body rows in source order (bare or in tbody), then tfoot. A th counts as a column
    // like a td, so "head" is column 0 and "h2" column 1 of row 0.
    parser.LoadFromString("<table><tfoot><tr><td>foot</td></tr></tfoot><tr><td>body1</td></tr>"
                          "<thead><tr><th>head</th><td>h2</td></tr></thead><tbody><tr><td>body2</td></tr></tbody></table>");
    TKvWebTable* table = parser.Tables.GetTable(0);
    ASSERT_EQ(table->GetRowCount(), 4);
    EXPECT_EQ(table->GetCellText(0, 0), "head");
    EXPECT_EQ(table->GetCellText(1, 0), "h2");
    EXPECT_EQ(table->GetCellText(0, 1), "body1");
    EXPECT_EQ(table->GetCellText(0, 2), "body2");
    EXPECT_EQ(table->GetCellText(0, 3), "foot");
}

// A missing row gives nullptr. A missing column in an existing row gives the shared wrapper
// unbound: GetCell() is null, Elements is unbound and its document has an empty body.
TEST(HtmlParser, GetCellBindsTheSharedCellWrapper)
{
    TKvHtmlParser parser;
    parser.LoadFromString("<table><tr><td><a href=1>x</a><a href=2>y</a></td></tr><tr><td><table><tr><td>in</td></tr></table></td></tr></table>");
    TKvWebTable* table = parser.Tables.GetTable(0);
    EXPECT_EQ(table->GetCell(0, 5), nullptr) << "no such row";
    TKvWebTabelCell* cell = table->GetCell(0, 0);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->Elements.Tags("a").GetCount(), 2);
    // Attribute names are matched case-insensitively as well, so "HREF" reads the href of the
    // second link.
    EXPECT_EQ(cell->Elements.Tags("A").GetItem(1)->GetAttribute("HREF"), "2");
    THtmlDocument* privateDocument = &cell->Document();
    EXPECT_EQ(table->GetCell(0, 0), cell);
    EXPECT_EQ(&cell->Document(), privateDocument) << "binding the bound cell again does nothing";
    // The return value is ignored because the wrapper already held in cell is the one rebound to
    // row 1.
    table->GetCell(0, 1);
    EXPECT_EQ(cell->Elements.Tags("table").GetCount(), 1) << "the second row's cell holds a table";
    TKvWebTabelCell* none = table->GetCell(3, 0);
    EXPECT_EQ(none, cell) << "a missing cell still answers the wrapper";
    EXPECT_EQ(none->GetCell(), nullptr);
    EXPECT_FALSE(none->Elements.IsBound());
    EXPECT_EQ(none->Document().Body()->Children().size(), 0u);
}

// seekg(10) moves the stream past its start, yet the new document holds both tables, so
// LoadFromStream reads from the beginning. Tables still reports the single "old" table while
// Elements and SaveToString show the new document.
TEST(HtmlParser, LoadFromStreamLeavesTablesAsTheyWere)
{
    TKvHtmlParser parser;
    parser.LoadFromString("<table id=old><tr><td>old</td></tr></table>");
    std::istringstream stream("<table><tr><td>new1</td></tr></table><table><tr><td>new2</td></tr></table>");
    stream.seekg(10);
    parser.LoadFromStream(stream);
    EXPECT_EQ(parser.Tables.GetCount(), 1);
    EXPECT_EQ(parser.Tables.GetTable(0)->GetCellText(0, 0), "old");
    EXPECT_EQ(parser.Elements.Tags("table").GetCount(), 2) << "Elements describe the new document, read from the start";
    EXPECT_NE(parser.SaveToString().find("new2"), std::string::npos);
}

TEST(HtmlParser, SaveToStringReturnsLargeDocumentsWhole)
{
    std::string body;
    // Each paragraph is at least 33 bytes ("<p>paragraph 0 with some text</p>"), so 5000 of them
    // exceed 64 KiB. Finding the last paragraph and the closing tags shows the output is not cut
    // at a fixed buffer size.
    for (int i = 0; i < 5000; ++i) body += "<p>paragraph " + std::to_string(i) + " with some text</p>";
    TKvHtmlParser parser;
    parser.LoadFromString(body);
    std::string saved = parser.SaveToString();
    EXPECT_GT(saved.size(), 64u * 1024);
    EXPECT_NE(saved.find("paragraph 4999 with some text</p></body></html>"), std::string::npos);
}

TEST(HtmlParser, SaveToStringWritesTheDocumentBack)
{
    TKvHtmlParser parser;
    // The input mixes upper-case names, unquoted and single-quoted values, entities, raw script
    // text, a comment and line feeds after <pre> and <textarea>. On output, names are lower-cased,
    // values are double-quoted, an empty head is added and void elements get no end tag. Entities
    // stay escaped and script text is written raw.
    parser.LoadFromString("<!DOCTYPE html><HTML><body BGCOLOR=red><IMG SRC='a.gif' alt=\"say &quot;hi&quot;\"><br>"
                          "a &lt;b&gt; &amp;&nbsp;c<pre>\n\nkept</pre><script>if (a < b) x = \"</p>\";</script>"
                          "<!-- note --><textarea>\nx</textarea></body></HTML>");
    // Elements hands out the document's own nodes, so changing an attribute here changes what
    // SaveToString writes.
    parser.Elements.Tags("img").GetItem(0)->SetAttribute("src", "local.gif");
    EXPECT_EQ(parser.SaveToString(),
              "<!DOCTYPE html><html><head></head><body bgcolor=\"red\"><img src=\"local.gif\" alt=\"say &quot;hi&quot;\"><br>"
              "a &lt;b&gt; &amp;&nbsp;c<pre>\n\nkept</pre><script>if (a < b) x = \"</p>\";</script>"
              "<!-- note --><textarea>x</textarea></body></html>")
        << "the parser drops the line feed after <textarea> and <pre>; one that was text is written back";
}

TEST(HtmlParser, InnerTextReadsLikeThePage)
{
    struct Case {
        // The cases cover runs of blanks and line feeds collapsed to one blank, <br> as a line
        // feed, paragraphs split by a blank line and other blocks by one line feed. They also
        // cover &nbsp; kept as plain blanks, script and style skipped, <pre> kept verbatim, table
        // cells joined by tabs and rows by line feeds, and list items on their own lines.
        const char *html, *text;
    } cases[] = {
        {"<div>  a \n b  </div>", "a b"},
        {"<b>a </b> <i> b</i>", "a b"},
        {"a<br>b", "a\nb"},
        {"<p>a</p><p>b</p>", "a\n\nb"},
        {"<div>a</div><div>b</div>", "a\nb"},
        {"x&nbsp;&nbsp;y", "x  y"},
        {"<script>var x;</script><style>p{}</style>seen", "seen"},
        {"<pre> a\n  b</pre>", " a\n  b"},
        {"<table><tr><td>1</td><td>2</td></tr><tr><td>3</td><td>4</td></tr></table>", "1\t2\n3\t4"},
        {"<ul><li>one<li>two</ul>", "one\ntwo"},
    };
    for (const Case& c : cases) {
        TKvHtmlParser parser;
        parser.LoadFromString(c.html);
        EXPECT_EQ(parser.Document().Body()->InnerText(), c.text) << c.html;
    }
}

TEST(HtmlParser, ReadsTheResultPageCellByCell)
{
    // The page is read by table id because positions of the 22 tables, nested ones included, would
    // shift with any change to the fixture.
    ResultPageReader page(ResultPage());
    TKvTableCollection& tables = page.parser.Tables;
    ASSERT_EQ(tables.GetCount(), 22) << "nested tables count, the script's text does not";

    TKvWebTable* company = tables.GetTable(page.IndexOf("co0"));
    ASSERT_NE(company, nullptr);
    EXPECT_EQ(company->GetRowCount(), 4);
    EXPECT_EQ(company->GetCellText(0, 1), "杭州明远机械有限公司");
    EXPECT_EQ(company->GetCellText(0, 2), "地址：浙江省杭州市西湖区文三路 88 号");
    EXPECT_EQ(company->GetCellText(0, 3), "邮编:310012 电话：0571-88886666") << "a no-break space reads as a blank";
    // GetText gives the whole table's text, so the labels can be found without knowing which row
    // holds them.
    std::string text = company->GetText();
    EXPECT_NE(text.find("地址："), std::string::npos);
    EXPECT_NE(text.find("邮编:"), std::string::npos);

    company = tables.GetTable(page.IndexOf("co2"));
    EXPECT_EQ(company->GetCellText(0, 1), "温州&瑞安 鞋业");
    EXPECT_EQ(company->GetCellText(0, 2), "地址：浙江省温州市鹿城区 工业园 3 幢");

    TKvWebTable* nested = tables.GetTable(page.IndexOf("co3"));
    EXPECT_EQ(nested->GetRowCount(), 4) << "rows without end tags";
    EXPECT_EQ(nested->GetCellText(0, 1), "嘉兴纺织厂");
    EXPECT_EQ(nested->GetCellText(0, 3), "邮编:314000 电话：0573-82223333");

    // The outer table's first cell holds a nested table. Its rows stay out of the outer row count,
    // yet the nested table is reachable through that cell's Elements.
    TKvWebTable* outer = tables.GetTable(page.IndexOf("outer"));
    EXPECT_EQ(outer->GetRowCount(), 1) << "the nested table's rows are not the outer table's";
    EXPECT_EQ(outer->GetCellText(1, 0), "右栏");
    ASSERT_NE(outer->GetCell(0, 0), nullptr);
    EXPECT_EQ(outer->GetCell(0, 0)->Elements.Tags("table").GetCount(), 1);

    TKvWebTable* count = tables.GetTable(page.IndexOf("count"));
    // TextBetween returns what lies between the two markers, blanks included, so the caller must
    // trim before converting the count.
    EXPECT_EQ(kv::TextBetween(count->GetText(), "约有", "项符合"), " 123 ");
    EXPECT_EQ(count->GetCell(0, 0)->Elements.Tags("table").GetCount(), 0);

    TKvWebTable* paging = tables.GetTable(page.IndexOf("paging"));
    EXPECT_NE(paging->GetText().find("上一页"), std::string::npos);
    // Links come back in document order from the cell's private document, which holds only that
    // cell's content.
    TKvWebTabelCell* cell = paging->GetCell(0, 0);
    std::vector<std::string> links;
    for (THtmlNode* link : cell->Elements.Tags("a")) links.push_back(link->InnerText());
    EXPECT_EQ(links, (std::vector<std::string>{"上一页", "1", "2", "3", "下一页"}));
}

TEST(HtmlParser, MalformedHtmlStillParses)
{
    // The inputs include stray and unclosed tags, a cell without a row, broken tag syntax,
    // repeated html and body tags, raw high bytes and a table inside SVG's foreignObject. The
    // empty string is among them.
    const char* inputs[] = {
        "<table><tr><td>a<td>b</table>",
        "</td></tr><td>stray<table><tr><td>x",
        "<table><tr><td>1</td></tr>",
        "<<<>>><a href='x>y<table",
        "<table><td>cell without row</td></table>",
        "<div <table>>x</div",
        "<html><html><body><body><table><caption>c</caption><tr><th>h</th></tr></table>",
        "\xff\xfe<table>\x80\x81<tr><td>\xe4\xb8</td></tr></table>",
        "<svg><script>alert(1)</script><foreignObject><table><tr><td>in svg</td></tr></table></foreignObject></svg>",
        "",
    };
    for (const char* input : inputs) {
        TKvHtmlParser parser;
        parser.LoadFromString(input);
        // For each input, every table and row must give a non-null cell wrapper at column 0.
        for (int i = 0; i < parser.Tables.GetCount(); ++i) {
            TKvWebTable* table = parser.Tables.GetTable(i);
            for (int row = 0; row < table->GetRowCount(); ++row) {
                table->GetCellText(0, row);
                ASSERT_NE(table->GetCell(0, row), nullptr);
            }
        }
        // Saving, reparsing and saving again must give the same text, so serialized output is
        // stable under reparsing.
        TKvHtmlParser again;
        again.LoadFromString(parser.SaveToString());
        EXPECT_EQ(again.SaveToString(), parser.SaveToString()) << "a saved document reads back the same: " << input;
    }
    TKvHtmlParser parser;
    parser.LoadFromString("<table><tr><td>a<td>b</table>");
    // An unclosed td is closed by the next one, so "b" is column 1 of row 0.
    EXPECT_EQ(parser.Tables.GetTable(0)->GetCellText(1, 0), "b");
    parser.LoadFromString("<table><td>cell without row</td></table>");
    // A td with no tr around it still gets a row.
    EXPECT_EQ(parser.Tables.GetTable(0)->GetCellText(0, 0), "cell without row");
}

namespace {

std::string Repeat(const std::string& unit, std::size_t times)
{
    std::string text;
    // Reserving once keeps hundreds of thousands of appends from reallocating as the text grows.
    text.reserve(unit.size() * times);
    for (std::size_t i = 0; i < times; ++i) text += unit;
    return text;
}

// Elements between the document and its deepest element.
std::size_t TreeDepth(const THtmlDocument& document)
{
    std::size_t deepest = 0;
    for (const THtmlNode* element : document.All()) {
        std::size_t depth = 0;
        // Counts the element and each ancestor Parent() yields until it returns null.
        for (const THtmlNode* node = element; node; node = node->Parent()) ++depth;
        deepest = std::max(deepest, depth);
    }
    return deepest;
}

}  // namespace

TEST(HtmlParser, DeepNestingIsCappedNotFatal)
{
    // 3000 unclosed divs, far past kMaxDepth.
    std::string html = Repeat("<div>", 3000) + "deep";
    TKvHtmlParser parser;
    parser.LoadFromString(html);
    EXPECT_EQ(parser.Document().Body()->InnerText(), "deep");
    // At most kMaxDepth divs are built, but more than 200 are kept, so the cap does not collapse
    // the nesting.
    EXPECT_LE(parser.Elements.Tags("div").GetCount(), static_cast<int>(KvHtmlBounds::kMaxDepth))
        << "start tags past the depth are left out";
    EXPECT_GT(parser.Elements.Tags("div").GetCount(), 200);
    EXPECT_NE(parser.SaveToString().find("deep"), std::string::npos);
    // Overflowed stays false here because cutting depth is not the text-size overflow that the
    // last test sets off.
    EXPECT_FALSE(parser.Document().Overflowed());
}

// Texts that once took gumbo minutes, gigabytes or its stack: each stays within the depth, keeps its last words
// and builds no more elements than it has tags.
TEST(HtmlParser, HostileMarkupStaysWithinItsBounds)
{
    // fonts has 20000 distinct font tags and manyAttributes one tag with 40000 attributes.
    // repeatedBodies has 40000 body tags with distinct attributes. reopened closes 500 open fonts
    // with a </div> and then has 80000 blocks.
    std::string fonts, manyAttributes = "<p", repeatedBodies, reopened = "<div>";
    for (int i = 0; i < 20000; ++i) fonts += "<font id=" + std::to_string(i) + ">";
    for (int i = 0; i < 40000; ++i) manyAttributes += " a" + std::to_string(i);
    manyAttributes += ">";
    for (int i = 0; i < 40000; ++i) repeatedBodies += "<body a" + std::to_string(i) + ">";
    for (int i = 0; i < 500; ++i) reopened += "<font id=" + std::to_string(i) + ">";
    reopened += "</div>" + Repeat("<div>x</div>", 80000);
    struct Case {
        const char* name;
        std::string html;
    } cases[] = {
        {"nested tables of a 1 MB mail", Repeat("<table><tr><td>", 70000)},
        {"nested lists", Repeat("<ul><li>", 100000)},
        {"nested divs", Repeat("<div>", 200000)},
        {"tables in paragraphs", Repeat("<p><table><td>", 50000)},
        {"formatting around blocks", Repeat("<b><div>", 100000)},
        {"links around blocks", Repeat("<a><div>", 100000)},
        {"distinct fonts", fonts},
        {"fonts reopened in every block", reopened},
        {"one tag with 40,000 attributes", manyAttributes},
        {"40,000 body tags", repeatedBodies},
        {"blocks in SVG descriptions", Repeat("<svg><desc><div>", 50000)},
        {"comment ends", Repeat("--><!--", 100000) + "-->"},
    };
    for (Case& c : cases) {
        // The marker goes last, so the final check shows that nothing before it swallowed the end
        // of the text.
        c.html += "<b>the end</b>";
        std::shared_ptr<THtmlDocument> document = THtmlDocument::Parse(c.html);
        EXPECT_FALSE(document->Overflowed()) << c.name;
        EXPECT_LE(TreeDepth(*document), KvHtmlBounds::kMaxDepth + 2) << c.name;
        // Every tag is at least three bytes, as in "<b>", so a third of the input size is an upper
        // bound on the number of tags and therefore of elements.
        EXPECT_LE(document->All().size(), c.html.size() / 3) << c.name;
        // Body() may be null for these inputs, in which case the text is taken as empty.
        std::string text = document->Body() ? document->Body()->InnerText() : "";
        // Taking the last min(size, 7) characters keeps substr's start in range when the text is
        // shorter than "the end".
        EXPECT_EQ(text.substr(text.size() - std::min<std::size_t>(text.size(), 7)), "the end") << c.name;
    }
}

TEST(HtmlParser, BoundsLeaveOrdinaryPagesAsTheyAre)
{
    std::string page = ResultPage();
    // The full fixture page is returned unchanged.
    EXPECT_EQ(KvHtmlBounds::BoundMarkup(page), page);
    const char* pages[] = {
        "<table><tr><td>a<td>b<tr><td><table><tr><td>n</table></table>",
        "<p>one<p>two<ul><li>a<li>b</ul><dl><dt>t<dd>d</dl>",
        "<b>bold <i>both</b> italic</i><font color=red>red<div>block</div></font>",
        "<select><option>1<option>2</select><textarea><b>not markup</b></textarea>",
        "<script><!--<script></script>--></script><style>a > b {}</style><!-- c --><!DOCTYPE html>",
        "<svg><path d='M0 0'/><g><rect/></g></svg><math><mi>x</mi></math>",
    };
    for (const char* html : pages) EXPECT_EQ(KvHtmlBounds::BoundMarkup(html), html) << html;
    // Only a "<" that cannot open a tag is rewritten, as "&lt;".
    EXPECT_EQ(KvHtmlBounds::BoundMarkup("a < b <<i>x</i>"), "a &lt; b &lt;<i>x</i>")
        << "a '<' that opens nothing is written as the text it is";
}

TEST(HtmlParser, BoundsLeaveOutWhatGumboCannotBeTrustedWith)
{
    struct Case {
        const char *html, *bounded;
    } cases[] = {
        {"<template><b>inert</b></template>shown", "shown"},
        {"<template><template></template>x</template>y", "y"},
        {"<svg><![CDATA[a<b&c]]></svg>", "<svg>a&lt;b&amp;c</svg>"},
        {"<p><![CDATA[hidden]]>x", "<p>x"},
        {"<table><math><select><mi><select><table>", "<table><math><mi><select></select><table>"},
        {"<body a><body b><html c><html d>", "<body a><html c>"},
    };
    // Template content is dropped, nested templates included. CDATA becomes escaped text inside
    // svg but is dropped in HTML content. A select directly in math is dropped, while one in mi is
    // kept and closed. Only the first body and first html tag are kept.
    for (const Case& c : cases) EXPECT_EQ(KvHtmlBounds::BoundMarkup(c.html), c.bounded) << c.html;

    std::string tag = "<p";
    for (int i = 0; i < 200; ++i) tag += " a" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
    // The trailing "/>" does not close a p, so "x" ends up as its text, as the InnerText check
    // below shows.
    std::shared_ptr<THtmlDocument> document = THtmlDocument::Parse(tag + "/>x");
    THtmlNode* p = document->Body()->Children().front().get();
    // Of the 200 attributes only the first kMaxAttributes are kept.
    EXPECT_EQ(p->Attributes().size(), KvHtmlBounds::kMaxAttributes);
    EXPECT_EQ(p->InnerText(), "x");
}

TEST(HtmlParser, OnlyTheFirstPartOfAnOverlongTextIsRead)
{
    // The run of 'a' alone is kMaxTextBytes long, so the whole input is past the limit and the
    // last paragraph lies beyond it.
    std::string html = "<p>start</p>" + std::string(KvHtmlBounds::kMaxTextBytes, 'a') + "<p>past the bound</p>";
    std::shared_ptr<THtmlDocument> document = THtmlDocument::Parse(html);
    EXPECT_TRUE(document->Overflowed());
    std::string text = document->Body()->InnerText();
    EXPECT_EQ(text.substr(0, 5), "start");
    EXPECT_EQ(text.find("past the bound"), std::string::npos);
    EXPECT_FALSE(THtmlDocument::Parse("<p>small</p>")->Overflowed());
}
