// The stand-alone HTML message of the work log: its header, its part tree, the pictures, background and music it
// carries, and a body that comes back whole through a MIME parser.
#include "KvMimeTreeTest.h"

#include "KvCurFuncLibsMime.h"
#include "KvMailNames.h"
#include "KvTestSupport.h"
#include "KvWorkLogEntry.h"

#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

std::string Fixture(const std::string& name)
{
    return kvtest::ReadFile(kvtest::SourceDir() + "/tests/app/mail/data/" + name);
}

// Collects the header as the lines before the first empty one, each with a trailing CR removed so
// CRLF and LF messages split alike; folded continuation lines stay separate entries, starting with
// a space or tab.
std::vector<std::string> HeaderLines(const std::string& message)
{
    std::vector<std::string> lines;
    std::istringstream in(message);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // The blank line ends the header; a message without one would come back whole.
        if (line.empty()) break;
        lines.push_back(line);
    }
    return lines;
}

class StandAloneMessage : public ::testing::Test {
protected:
    // Each test copies the four media fixtures into its own temporary folder, so the paths in the
    // entry exist and the content ids the tests compute from those paths match the builder's.
    void SetUp() override
    {
        for (const char* file : {"pic1.png", "pic2.jpg", "bg.gif", "song.mp3"})
            fs::copy_file(kvtest::SourceDir() + "/tests/app/mail/data/" + file, Path(file));
    }

    // All fixture paths come from files_, so EntryHtml, Build and the digest checks see the same
    // path text.
    std::string Path(const std::string& name) const { return files_.File(name); }

    // An entry as the editor writes it: the head on a line of its own, two pictures of one file (a path and a file
    // address), a web picture and a character outside GB2312.
    std::string EntryHtml() const
    {
        // pic1.png is named twice, as a plain path and as a file address, so tests can check that
        // both fold into one part; the web picture must pass through untouched.
        return "<html>\n  <head>\n    <title>日志</title>\n  </head>\n  <body>\n"
               "    <p>今天见了王镕先生</p>\n"
               "    <p><img src=\"" + Path("pic1.png") + "\" /><img src=\"file://" + Path("pic1.png") + "\" />"
               "<img src=\"http://example.com/logo.png\" /></p>\n  </body>\n</html>\n";
    }

    // An empty music or background path leaves that part out of the message, as
    // PartTreeWithoutMusicOrBackground shows.
    std::string Build(const std::string& music, const std::string& background) const
    {
        std::ostringstream out;
        KvCurFuncLibs::BuildHtmlMessage(EntryHtml(), "今天见了王镕先生", out, music, background);
        return out.str();
    }

    // The HTML of the message after a round trip through the parser.
    std::string ParsedHtml(const std::string& message) const
    {
        // The parts are written into unpacked_, apart from files_, so a round trip never reads
        // back the copied fixtures.
        return KvWorkLogEntry::UnpackParts(message, unpacked_.Path()).Html;
    }

    kvtest::TempDir files_;
    kvtest::TempDir unpacked_;
};

}  // namespace

TEST_F(StandAloneMessage, HeaderStartsWithTheSenderAndHasNoSubject)
{
    const std::vector<std::string> header = HeaderLines(Build("", ""));
    ASSERT_FALSE(header.empty());
    // rfind at position 0 only matches at the start, so this checks that the first line begins
    // with the sender field.
    EXPECT_EQ(header[0].rfind("From: ", 0), 0u) << header[0];
    std::vector<std::string> names;
    // A line starting with a space or tab continues the previous field, so only the other lines
    // name a field, taken as the text before the first colon.
    for (const std::string& line : header)
        if (line[0] != ' ' && line[0] != '\t') names.push_back(line.substr(0, line.find(':')));
    EXPECT_THAT(names, ElementsAre("From", "Date", "MIME-Version", "X-mailer", "Content-Transfer-Encoding",
                                   "Content-type", "Content-Description"));
    EXPECT_THAT(header, ::testing::Contains("MIME-Version: 1.0 (Created by Orvane)"));
    EXPECT_THAT(header, ::testing::Contains("X-mailer: Orvane_KvMailMode SendMail MODE"));
    EXPECT_THAT(header, ::testing::Contains("Content-Transfer-Encoding: 8Bit"));
}

TEST_F(StandAloneMessage, TheSenderIsASetting)
{
    // The variable is set only around the one Build and unset before the check, so a failing
    // expectation cannot carry it into later tests.
    setenv("QUILLMATE_FIXED_SENDER", "log@example.net", 1);
    const std::vector<std::string> header = HeaderLines(Build("", ""));
    unsetenv("QUILLMATE_FIXED_SENDER");
    EXPECT_EQ(header[0], "From: log@example.net");
}

TEST_F(StandAloneMessage, MailerTextsOfTheHeader)
{
    TKvMessageHeader header = KvCurFuncLibs::StandAloneHeader();
    EXPECT_THAT(KvCurFuncLibs::ComposeHeaders(header), ::testing::Contains("X-mailer: Orvane_KvMailMode SendMail MODE"));
    // With Mailer empty, ComposeHeaders writes a fixed default mailer text instead.
    header.Mailer.clear();
    EXPECT_THAT(KvCurFuncLibs::ComposeHeaders(header),
                ::testing::Contains("X-mailer: Orvane - MailSend library by Orvane"));
}

TEST_F(StandAloneMessage, PartTreeWithMusicBackgroundAndOnePicture)
{
    // The picture's content id is the digest of its path text, 32 uppercase hex digits as
    // HtmlPointsAtTheParts checks.
    const std::string id = KvMailNames::TextDigest(Path("pic1.png"));
    const std::string charset = "GB18030";
    // Two spaces of indent per level: the text alternatives sit inside the related part, followed
    // by the music, the background and the one local picture; the web picture adds no part.
    EXPECT_THAT(kvtest::PartTree(Build(Path("song.mp3"), Path("bg.gif"))),
                ElementsAre("Multipart/Mixed",
                            "  Multipart/related",
                            "    Multipart/alternative",
                            "      text/plain base64 " + charset,
                            "      text/html quoted-printable " + charset,
                            "    audio/mpeg base64 <__Orvane_Song>",
                            "    image/gif base64 <__Orvane_BackGroundPic>",
                            "    image/png base64 <" + id + ">"));
}

TEST_F(StandAloneMessage, PartTreeWithoutMusicOrBackground)
{
    EXPECT_THAT(kvtest::PartTree(Build("", "")),
                ElementsAre("Multipart/Mixed", "  Multipart/related", "    Multipart/alternative",
                            "      text/plain base64 GB18030", "      text/html quoted-printable GB18030",
                            "    image/png base64 <" + KvMailNames::TextDigest(Path("pic1.png")) + ">"));
}

TEST_F(StandAloneMessage, HtmlPointsAtTheParts)
{
    const std::string id = KvMailNames::TextDigest(Path("pic1.png"));
    ASSERT_EQ(id.size(), 32u);
    EXPECT_TRUE(std::regex_match(id, std::regex("[0-9A-F]{32}")));
    // The HTML part as the builder writes it, before the transfer encoding.
    TKvFileIds names;
    // EmbedImages runs on the output of InsertBgSound, and fills names with each local file it
    // embeds, paired with its content id.
    const std::string html =
        KvCurFuncLibs::EmbedImages(TKvMailBuilder::InsertBgSound(EntryHtml()), Path("bg.gif"), names);
    // A single pair: the path and the file address of pic1.png resolve to one name and one id.
    EXPECT_THAT(names, ElementsAre(std::pair(Path("pic1.png"), id)));
    const std::regex reference("src=\"cid:" + id + "\"");
    // Both img tags now point at that one id, so the count is 2.
    EXPECT_EQ(std::distance(std::sregex_iterator(html.begin(), html.end(), reference), std::sregex_iterator()), 2)
        << html;
    EXPECT_THAT(html, HasSubstr("src=\"http://example.com/logo.png\""));
    EXPECT_THAT(html, HasSubstr("background=\"cid:__Orvane_BackGroundPic\""));
}

TEST_F(StandAloneMessage, MusicLineFollowsTheHeadLine)
{
    const std::string withMusic = TKvMailBuilder::InsertBgSound(EntryHtml());
    // The bgsound line goes right after the line holding the head tag and ends in CRLF.
    EXPECT_THAT(withMusic, HasSubstr("  <head>\n<bgsound src=\"cid:__Orvane_Song\" loop=\"-1\">\r\n"));
    // After the round trip the music is still referenced from the head.
    const TKvWorkLogBody body = KvWorkLogEntry::UnpackParts(Build(Path("song.mp3"), ""), unpacked_.Path());
    // The unpacked music keeps a name built by UnpackedName from the part's content id and its
    // file name.
    EXPECT_EQ(body.MusicFile, unpacked_.Path() + "/" + KvWorkLogEntry::UnpackedName("__Orvane_Song", "song.mp3"));
    EXPECT_THAT(body.Html, HasSubstr("<bgsound"));
}

TEST_F(StandAloneMessage, ChineseOutsideGb2312SurvivesTheRoundTrip)
{
    const std::string html = ParsedHtml(Build("", ""));
    EXPECT_THAT(html, HasSubstr("今天见了王镕先生"));
    // The rare character must not come back as a question mark, which would show a charset
    // narrower than GB18030 somewhere on the way.
    EXPECT_THAT(html, Not(HasSubstr("王?先生")));
}

TEST_F(StandAloneMessage, BoundariesAreTickAndRandomAndNeverRepeat)
{
    // Only the format, two 8-digit uppercase hex fields and a fixed suffix, and the difference of
    // two calls are checked.
    const std::regex pattern("^[0-9A-F]{8}_[0-9A-F]{8}_Orvane_Boundary$");
    const std::string first = KvCurFuncLibs::NewBoundary();
    const std::string second = KvCurFuncLibs::NewBoundary();
    EXPECT_TRUE(std::regex_match(first, pattern)) << first;
    EXPECT_TRUE(std::regex_match(second, pattern)) << second;
    EXPECT_NE(first, second);
}

TEST_F(StandAloneMessage, AMissingPictureFileRaisesAndWritesNothing)
{
    std::ostringstream out;
    // none.mp3 was never copied; given as the music it makes the builder throw before any byte
    // reaches out.
    EXPECT_THROW(KvCurFuncLibs::BuildHtmlMessage(EntryHtml(), "x", out, Path("none.mp3"), ""), std::exception);
    EXPECT_TRUE(out.str().empty());
}

TEST_F(StandAloneMessage, InlinePartsCarryTheirNameAndId)
{
    TKvMimePart parent;
    std::istringstream bytes("abc");
    // Both parts go into parent; each call returns the child it added.
    TKvMimePart& fromStream = KvCurFuncLibs::AddInlineStream(bytes, "a.png", parent, "ID1");
    TKvMimePart& fromFile = KvCurFuncLibs::AddInlineFile(Path("bg.gif"), "ID2", parent);
    EXPECT_EQ(fromStream.Body, "abc");
    // The description is built from the name passed in, and the disposition is inline.
    EXPECT_EQ(fromStream.Description, "Included file: a.png");
    EXPECT_EQ(fromStream.Disposition, "inline");
    // From a file, FileName is the base name of the path and the content id is the one given.
    EXPECT_EQ(fromFile.FileName, "bg.gif");
    EXPECT_EQ(fromFile.ContentId, "ID2");
    // The body holds the file's raw bytes, compared against the fixture in the source tree.
    EXPECT_EQ(fromFile.Body, Fixture("bg.gif"));
}
