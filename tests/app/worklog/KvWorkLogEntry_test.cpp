// A stored work-log entry taken apart: the parts in the folder under their digest names, the body pointing at them,
// the music and background found, and messages that are odd or broken.
#include "KvCurFuncLibsMime.h"
#include "KvMailNames.h"
#include "KvTestSupport.h"
#include "KvWorkLogEntry.h"

#include <QUrl>
#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sstream>

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// Each test gets two temporary folders: sources_ holds the inputs that messages are built from,
// and folder_ is where UnpackParts writes the parts.
class WorkLogEntry : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The data files are copied so that a test can overwrite its inputs, as the song test
        // does, and leave the checked-in data alone.
        for (const char* file : {"pic1.png", "bg.gif", "song.mp3"})
            fs::copy_file(kvtest::SourceDir() + "/tests/app/mail/data/" + file, Source(file));
    }

    std::string Source(const std::string& name) const { return sources_.File(name); }
    std::string Unpacked(const std::string& name) const { return folder_.File(name); }
    static std::string Address(const std::string& path)
    {
        // The fully encoded file URL is the form in which body.Html is expected to link unpacked
        // parts, so characters in the temporary path compare percent-encoded.
        return QUrl::fromLocalFile(QString::fromStdString(path)).toString(QUrl::FullyEncoded).toStdString();
    }

    // Builds one stored entry from a page whose only image points at sources_ pic1.png; music and
    // background are source paths and may be empty, as some tests pass them.
    std::string Entry(const std::string& music, const std::string& background) const
    {
        std::ostringstream out;
        KvCurFuncLibs::BuildHtmlMessage("<html>\n<head>\n</head>\n<body><p>日志 镕</p><img src=\"" + Source("pic1.png") +
                                            "\" /></body>\n</html>\n",
                                        "日志 镕", out, music, background);
        return out.str();
    }

    kvtest::TempDir sources_;
    kvtest::TempDir folder_;
};

}  // namespace

TEST_F(WorkLogEntry, UnpackedNamesAreTheDigestOfTheIdAndTheBareName)
{
    // The id is digested and the bare file name follows an underscore, so "../../etc/passwd" keeps
    // only "passwd" and the result holds no folder part.
    EXPECT_EQ(KvWorkLogEntry::UnpackedName("__Orvane_BackGroundPic", "bg.gif"),
              KvMailNames::TextDigest("__Orvane_BackGroundPic") + "_bg.gif");
    EXPECT_EQ(KvWorkLogEntry::UnpackedName("x", "../../etc/passwd"), KvMailNames::TextDigest("x") + "_passwd");
}

TEST_F(WorkLogEntry, BackgroundMusicAndPictureComeBackAsFiles)
{
    const TKvWorkLogBody body = KvWorkLogEntry::UnpackParts(Entry(Source("song.mp3"), Source("bg.gif")), folder_.Path());
    const std::string song = Unpacked(KvWorkLogEntry::UnpackedName("__Orvane_Song", "song.mp3"));
    const std::string bg = Unpacked(KvWorkLogEntry::UnpackedName("__Orvane_BackGroundPic", "bg.gif"));
    // The embedded picture's id is the digest of its source path, which is how its unpacked name
    // is found here.
    const std::string picId = KvMailNames::TextDigest(Source("pic1.png"));
    const std::string pic = Unpacked(KvWorkLogEntry::UnpackedName(picId, "pic1.png"));

    EXPECT_EQ(kvtest::ReadFile(song), kvtest::ReadFile(Source("song.mp3")));
    EXPECT_EQ(kvtest::ReadFile(bg), kvtest::ReadFile(Source("bg.gif")));
    EXPECT_EQ(kvtest::ReadFile(pic), kvtest::ReadFile(Source("pic1.png")));
    EXPECT_EQ(body.MusicFile, song);
    EXPECT_EQ(body.BackgroundFile, bg);
    // Three parts: the song, the background and the picture.
    EXPECT_EQ(body.CidMap.size(), 3u);
    EXPECT_THAT(body.Html, HasSubstr("src=\"" + Address(pic) + "\""));
    EXPECT_THAT(body.Html, HasSubstr("background=\"" + Address(bg) + "\""));
    // The music is reported through MusicFile, and the bgsound source in the HTML is left empty.
    EXPECT_THAT(body.Html, HasSubstr("<bgsound src=\"\""));
    EXPECT_THAT(body.Html, HasSubstr("日志 镕"));
    // Every content-id reference has been rewritten to a file address.
    EXPECT_THAT(body.Html, Not(HasSubstr("cid:")));
}

TEST_F(WorkLogEntry, PartsAreWrittenAnewSoNamesSharedByEntriesNeverMix)
{
    // Both entries carry a part named song.mp3 under the same id, so both unpack to one file; the
    // source is overwritten between the two builds so their contents differ.
    const std::string first = Entry(Source("song.mp3"), "");
    kvtest::WriteFile(Source("song.mp3"), "another song");
    const std::string second = Entry(Source("song.mp3"), "");
    const std::string song = Unpacked(KvWorkLogEntry::UnpackedName("__Orvane_Song", "song.mp3"));

    KvWorkLogEntry::UnpackParts(second, folder_.Path());
    EXPECT_EQ(kvtest::ReadFile(song), "another song");
    // Unpacking the older entry after the newer one must replace the file; if an existing file
    // were kept, this read would still give "another song".
    KvWorkLogEntry::UnpackParts(first, folder_.Path());
    // Compared with the checked-in data because the copy in sources_ was overwritten above.
    EXPECT_EQ(kvtest::ReadFile(song), kvtest::ReadFile(kvtest::SourceDir() + "/tests/app/mail/data/song.mp3"));
}

TEST_F(WorkLogEntry, OddAndBrokenMessages)
{
    struct TCase {
        const char* name;
        std::string message;
        std::string html;  // a text the body holds
        bool noCid;
        // In damaged cases the raw bytes are shown as text, so markup comes back escaped, as
        // "&lt;p&gt;" in the second case.
        bool damaged;  // no text could be read: the bytes themselves are the body
    };
    // The unknown id must become an empty source, and a part named "../../x.png" must be written
    // under the digest of its id inside folder_.
    const TCase cases[] = {
        {"garbage", "\x01\x02 not a message at all", "not a message at all", true, true},
        {"html without a header", "<p>王镕 <img src=\"cid:x\"></p>", "&lt;p&gt;王镕", false, true},
        {"empty", "", "", true, false},
        {"blanks", " \r\n ", "", true, false},
        {"header without a body", "Subject: x\r\n\r\n", "", true, false},
        {"plain text only", "Content-Type: text/plain; charset=utf-8\r\n\r\na < b & 镕\r\n", "a &lt; b &amp; 镕", true,
         false},
        {"html only in GB18030", "Content-Type: text/html; charset=GB18030\r\n\r\n<p>\xE9\x95\x95</p>", "", true,
         false},
        {"unknown content id", "Content-Type: text/html\r\n\r\n<img src=\"cid:nothing\">", "src=\"\"", true, false},
        {"part named with folders",
         "Content-Type: multipart/related; boundary=\"b\"\r\n\r\n--b\r\nContent-Type: text/html\r\n\r\n"
         "<img src=\"cid:p1\">\r\n--b\r\nContent-Type: image/png; name=\"../../x.png\"\r\nContent-ID: <p1>\r\n"
         "Content-Transfer-Encoding: base64\r\n\r\nYWJj\r\n--b--\r\n",
         Address(folder_.Path() + "/" + KvWorkLogEntry::UnpackedName("p1", "x.png")), true, false},
    };
    for (const TCase& c : cases) {
        TKvWorkLogBody body;
        // body is declared outside the call so the checks below still run, on a default body, if
        // the call throws.
        EXPECT_NO_THROW(body = KvWorkLogEntry::UnpackParts(c.message, folder_.Path())) << c.name;
        EXPECT_THAT(body.Html, HasSubstr(c.html)) << c.name;
        EXPECT_EQ(body.Damaged, c.damaged) << c.name;
        if (c.noCid) {
            EXPECT_THAT(body.Html, Not(HasSubstr("cid:"))) << c.name;
        }
    }
    // The base64 payload of the part named with folders lands as these three bytes.
    EXPECT_EQ(kvtest::ReadFile(Unpacked(KvWorkLogEntry::UnpackedName("p1", "x.png"))), "abc");
    // The parent of folder_, where "../x.png" would have led, must hold no x.png.
    for (const auto& entry : fs::directory_iterator(fs::path(folder_.Path()).parent_path()))
        EXPECT_NE(entry.path().filename(), "x.png");
}

TEST_F(WorkLogEntry, AFolderThatCannotBeWrittenRaises)
{
    // The target folder does not exist, and the call must raise rather than return a body.
    EXPECT_THROW(KvWorkLogEntry::UnpackParts(Entry("", ""), folder_.Path() + "/missing"), std::exception);
}
