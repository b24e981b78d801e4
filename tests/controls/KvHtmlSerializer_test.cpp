// The editor's serialiser over parsed documents: the exact layout, the element and attribute rules, entities, and
// that writing what it wrote gives the same text again.
#include <gtest/gtest.h>

#include "KvHtmlSerializer.h"

namespace {

// Uses the one-argument form of KvSerializeHtml; only the test of the editor's own address passes
// a page address as a second argument.
QString Serialize(const char* html) { return KvSerializeHtml(html); }

// The body's content as written (the part between the body tags).
QString Body(const char* bodyHtml)
{
    // Wraps the fragment in a full document so that the serialiser writes the html, head and body
    // levels around it, then cuts out what stands between them.
    const QString all = Serialize((std::string("<html><head></head><body>") + bodyHtml + "</body></html>").c_str());
    // 6 is the length of "<body>", so start points just past the opening tag.
    const qsizetype start = all.indexOf("<body>") + 6;
    // Block content ends with the closing tag on its own line at depth 1. Inline-only content such
    // as a lone anchor stays on the body's line, so the search falls back to the bare "</body>".
    // For "<p>x</p>" the result is "\r\n    <p>x</p>".
    const qsizetype end = all.lastIndexOf("\r\n  </body>");
    return all.mid(start, (end < 0 ? all.lastIndexOf("</body>") : end) - start);
}

// Lines end in CRLF and each depth adds two spaces. An element holding only text stays on one
// line, and nothing follows the closing html tag.
TEST(HtmlSerializer, WritesTheDocumentIndentedByDepth)
{
    EXPECT_EQ(Serialize("<html><head><title>t</title></head><body><p>x</p></body></html>"),
              "<html>\r\n  <head>\r\n    <title>t</title>\r\n  </head>\r\n  <body>\r\n    <p>x</p>\r\n  </body>\r\n"
              "</html>");
}

// name becomes the gtest parameter name, so it must be unique and made of letters and digits only.
// html is the body fragment; written is the expected UTF-8 text between the body tags.
struct BodyCase {
    const char* name;
    const char* html;
    const char* written;
};

class SerializedBodies : public ::testing::TestWithParam<BodyCase> {};

TEST_P(SerializedBodies, Write)
{
    // fromUtf8 because some expected texts hold characters outside ASCII, as in the Entities case.
    EXPECT_EQ(Body(GetParam().html), QString::fromUtf8(GetParam().written));
}

// Across the cases, block elements open a new line indented four spaces (depth 2), while br and
// img start at column 0. tbody is added inside a table. In the Entities case a character with no
// named entity is written as its decimal code: 0x0E01 is 3585.
INSTANTIATE_TEST_SUITE_P(
    HtmlSerializer, SerializedBodies,
    ::testing::Values(
        BodyCase{"BreakOnItsOwnLineUnindented", "<p>a<br>b</p>", "\r\n    <p>a\r\n<br />b\r\n    </p>"},
        BodyCase{"EmptyParagraphGetsANoBreakSpace", "<p></p>", "\r\n    <p>&nbsp;</p>"},
        BodyCase{"FontWithoutAttributesLeavesItsContent", "<p><font>x</font></p>", "\r\n    <p>x</p>"},
        BodyCase{"FontWithAttributesStays", "<p><font color=red>x</font></p>",
                 "\r\n    <p><font color=\"red\">x</font></p>"},
        BodyCase{"Entities", "<p>\u201Cx\u201D 中 \u0E01</p>", "\r\n    <p>&ldquo;x&rdquo; 中 &#3585;</p>"},
        BodyCase{"LocalPictureAsPath", "<img src=\"file:///home/u/a.jpg\">", "\r\n<img src=\"/home/u/a.jpg\" />"},
        BodyCase{"AnchorOfTheBlankPage", "<a href=\"about:blank#top\">t</a>", "<a href=\"#top\">t</a>"},
        BodyCase{"WebAddressStays", "<a href=\"http://a.cn/?a=1&amp;b=2\">t</a>",
                 "<a href=\"http://a.cn/?a=1&amp;b=2\">t</a>"},
        BodyCase{"CommentGainsItsEnd", "<p><!--x--></p>", "\r\n    <p><!--x --></p>"},
        BodyCase{"CommentKeepsItsSpace", "<p><!-- x --></p>", "\r\n    <p><!-- x --></p>"},
        BodyCase{"AttributeValuesEscaped", "<p title='a \"b\" &amp; <c>'>x</p>",
                 "\r\n    <p title=\"a &quot;b&quot; &amp; &lt;c&gt;\">x</p>"},
        BodyCase{"BooleanAttributeByItsName", "<table><tr><td nowrap>x</td></tr></table>",
                 "\r\n    <table>\r\n      <tbody>\r\n        <tr>\r\n          <td nowrap=\"nowrap\">x</td>\r\n"
                 "        </tr>\r\n      </tbody>\r\n    </table>"},
        BodyCase{"EmptyCellGetsANoBreakSpace", "<table><tr><td></td></tr></table>",
                 "\r\n    <table>\r\n      <tbody>\r\n        <tr>\r\n          <td>&nbsp;</td>\r\n        </tr>\r\n"
                 "      </tbody>\r\n    </table>"},
        BodyCase{"EmptyRowAndTableStayEmpty", "<table><tr></tr></table><table></table>",
                 "\r\n    <table>\r\n      <tbody>\r\n        <tr></tr>\r\n      </tbody>\r\n    </table>\r\n"
                 "    <table></table>"},
        BodyCase{"EmptyListStaysEmpty", "<ul></ul><ol></ol>", "\r\n    <ul></ul>\r\n    <ol></ol>"},
        BodyCase{"EmptyFieldsStayEmpty", "<textarea></textarea><select></select>",
                 "<textarea></textarea><select></select>"},
        BodyCase{"NamespacedElementLosesOnlyItsTags", "<p><o:p>a<b>b</b></o:p></p>", "\r\n    <p>a<b>b</b></p>"},
        BodyCase{"EditingAttributesDropped", "<p designtimesp=\"1\" DESIGNTIMEURL=\"x\" class=\"\" align=\"\">x</p>",
                 "\r\n    <p>x</p>"},
        BodyCase{"StylePropertyNamesLowerCase", "<p style=\"FONT-WEIGHT: bold; COLOR: Red\">x</p>",
                 "\r\n    <p style=\"font-weight: bold; color: Red\">x</p>"},
        BodyCase{"HorizontalRuleClosed", "<hr id=\"03-07_09:05:02:007\">", "\r\n    <hr id=\"03-07_09:05:02:007\" />"},
        BodyCase{"WhiteSpaceAtLineEdgesGoes", "<p>  a \n  b  </p>\n  <div> <b>c</b> <i>d</i> </div>",
                 "\r\n    <p>a b</p>\r\n    <div><b>c</b> <i>d</i></div>"},
        BodyCase{"PreformattedTextKept", "<pre>a\n  b\n</pre>", "\r\n    <pre>a\n  b\n</pre>"},
        BodyCase{"PreformattedLeadingBreakSurvives", "<pre>\n\nx</pre>", "\r\n    <pre>\n\nx</pre>"},
        BodyCase{"ScriptTextAsItIs", "<script>if (a < b && c) x();</script>",
                 "\r\n    <script>if (a < b && c) x();</script>"},
        BodyCase{"ProcessingEndEncoded", "<p>x?&gt;</p>", "\r\n    <p>x?&gt;</p>"}),
    [](const ::testing::TestParamInfo<BodyCase>& info) { return std::string(info.param.name); });

// Two of the three meta elements are dropped and the charset of the kept one is rewritten. An
// empty body is written as &nbsp; on the body's own line.
TEST(HtmlSerializer, MetaStampsAndCharset)
{
    const QString html = Serialize(
        "<html><head><meta name=\"GENERATOR\" content=\"MSHTML 8.00.6001\">"
        "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=unicode\">"
        "<meta content=\"Microsoft DHTML Editing Control\"></head><body></body></html>");
    EXPECT_EQ(html, "<html>\r\n  <head>\r\n    <meta http-equiv=\"Content-Type\" content=\"text/html; "
                    "charset=windows-936\" />\r\n  </head>\r\n  <body>&nbsp;</body>\r\n</html>");
}

// An empty head stays on one line. A bare title fragment is placed in a full document, and an
// empty title stays empty, unlike an empty paragraph.
TEST(HtmlSerializer, EmptyHeadAndTitle)
{
    EXPECT_EQ(Serialize("<html><head></head><body><p>x</p></body></html>"),
              "<html>\r\n  <head></head>\r\n  <body>\r\n    <p>x</p>\r\n  </body>\r\n</html>");
    EXPECT_EQ(Serialize("<title></title>"),
              "<html>\r\n  <head>\r\n    <title></title>\r\n  </head>\r\n  <body>&nbsp;</body>\r\n</html>");
}

// With the page's address given, a link into that page keeps only its fragment, and an image whose
// source equals the page gets an empty src.
TEST(HtmlSerializer, TheEditorsOwnAddressCountsAsTheBlankPage)
{
    const QString html = KvSerializeHtml("<a href=\"file:///KvEditor.htm#top\">t</a><img src=\"file:///KvEditor.htm\">",
                                         "file:///KvEditor.htm");
    EXPECT_TRUE(html.contains("<a href=\"#top\">t</a>")) << html.toStdString();
    EXPECT_TRUE(html.contains("<img src=\"\" />")) << html.toStdString();
}

// A comment left open at the end of the input is closed. The SerializeElement calls show that a
// comment gets no line break or indent even at depth 3, and an empty comment becomes "<!-- -->".
TEST(HtmlSerializer, CommentWithoutEndGainsAll)
{
    EXPECT_EQ(Serialize("<body><p>x</p><!--x"),
              "<html>\r\n  <head></head>\r\n  <body>\r\n    <p>x</p><!--x -->\r\n  </body>\r\n</html>");
    TKvHtmlSerializer serializer;
    EXPECT_EQ(serializer.SerializeElement(*THtmlNode::NewComment("x"), 3), "<!--x -->");
    EXPECT_EQ(serializer.SerializeElement(*THtmlNode::NewComment(""), 3), "<!-- -->");
}

// A Doctype node inside the body cannot be written, and the whole result is then the text "ERROR"
// rather than partial output.
TEST(HtmlSerializer, OneNodeThatCannotBeWrittenMakesItAllAnError)
{
    auto document = THtmlDocument::Parse("<p>x</p>");
    document->Body()->AppendChild(std::make_unique<THtmlNode>(THtmlNode::Kind::Doctype));
    EXPECT_EQ(TKvHtmlSerializer().SerializeDocument(*document), "ERROR");
}

// One serializer remembers the elements it has written: the second call for the same p returns an
// empty string, while param is written on each call. Depth 2 indents four spaces, depth 3 six.
TEST(HtmlSerializer, AnElementIsWrittenOnceAParamAsOftenAsReached)
{
    auto document = THtmlDocument::Parse("<p>x</p><object><param name=a></object>");
    TKvHtmlSerializer serializer;
    const THtmlNode* p = document->Body()->Children()[0].get();
    const THtmlNode* param = document->Body()->Children()[1]->Children()[0].get();
    EXPECT_EQ(serializer.SerializeElement(*p, 2), "\r\n    <p>x</p>");
    EXPECT_EQ(serializer.SerializeElement(*p, 2), "");
    EXPECT_EQ(serializer.SerializeElement(*param, 3), "\r\n      <param name=\"a\" />");
    EXPECT_EQ(serializer.SerializeElement(*param, 3), "\r\n      <param name=\"a\" />");
}

// Serialising is idempotent: the first output, parsed and written again, gives the same text.
TEST(HtmlSerializer, WritingWhatItWroteGivesTheSameText)
{
    const char* documents[] = {
        "<html><head></head><body><p>a<br>b</p><pre>x\n  y\n\nz</pre><table><tr></tr><tr><td></td></tr></table>"
        "<p title='say \"hi\" &amp; go'>q</p><ul><li>one</li><li><b>two</b> three</li></ul></body></html>",
        "<p>\u201C中文\u201D &nbsp; <img src=x> tail</p><div><span>a</span>\n<span>b</span></div><!--c-->",
        "<html><head><title>t</title><style>p > b { color: red }</style></head><body><pre>\n\nlead</pre>"
        "<textarea>\n t</textarea><hr id=\"03-07_09:05:02:007\"><p></p></body></html>",
    };
    for (const char* html : documents) {
        const QString once = Serialize(html);
        // The string_view overload takes bytes, so the text is encoded to UTF-8. bytes outlives
        // the call because it is a local of the loop body.
        const QByteArray bytes = once.toUtf8();
        EXPECT_EQ(KvSerializeHtml(std::string_view(bytes.constData(), std::size_t(bytes.size()))), once)
            << once.toStdString();
    }
}

} // namespace
