/*
 * Tests for loading mail from bytes or a stream into a TKvMimeObj, and for the helpers that
 * loading relies on: framing repair, the HTML preview and its sanitizer, encoded-word and Base64
 * decoding, derived file names, and bounding header lines. The MailParse fixture points the cache
 * home at a fresh temporary folder. Each load therefore writes its preview page and unpacked parts
 * there, and a test can read them back or list them. Loads within one test share one content-id
 * map. Many rows rely on the "name=size=path" layout of each attachment entry, taking its third
 * field for the written file's path.
 */
#include "Codecs.h"
#include "Exception.h"
#include "KvEmailCommon.h"
#include "KvHtmlParser.h"
#include "KvMailFraming.h"
#include "KvMailNames.h"
#include "KvMailPreview.h"
#include "KvTestSupport.h"

#include <QTimeZone>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Points the view folder at a fresh temporary folder for each test.
class MailParse : public ::testing::Test {
protected:
    // The loader finds its view folder through XDG_CACHE_HOME, so setting it here keeps every file
    // a test writes inside temp_; the 1 overwrites any value the environment already had.
    void SetUp() override { setenv("XDG_CACHE_HOME", temp_.Path().c_str(), 1); }
    // Unsetting it keeps the temporary path from leaking into later tests, whose temp_ folders
    // will be different.
    void TearDown() override { unsetenv("XDG_CACHE_HOME"); }

    // The same subfolder that InternetCacheFolder is shown to build beneath the cache home in
    // TheViewFolderFollowsTheCacheHome.
    std::string ViewFolder() const { return temp_.Path() + "/Quillmate"; }
    static std::string Fixture(const std::string& name)
    {
        return kvtest::ReadFile(kvtest::SourceDir() + "/tests/messaging/fixtures/mail/" + name);
    }
    // Loads a fixture into a fresh object; contentIds_ is passed by reference, so the ids of the
    // last load stay readable in the test after this returns.
    TKvMimeObj Load(const std::string& fixture)
    {
        TKvMimeObj mime;
        LoadMailFromBytes(mime, Fixture(fixture), contentIds_);
        return mime;
    }
    // The loader writes its preview page to a file and records the path in HtmlFile; this reads
    // that file back as raw bytes.
    static std::string Preview(const TKvMimeObj& mime) { return kvtest::ReadFile(mime.HtmlFile); }
    // Builds a moment with a fixed UTC offset in whole hours, so offsetHours 8 gives
    // QTimeZone(28800). Tests compare DateStamp strings of two such moments rather than the raw
    // values.
    static kv::TDateTime At(int y, int mo, int d, int h, int mi, int s, int offsetHours)
    {
        return kv::DateTimeFromQt(QDateTime(QDate(y, mo, d), QTime(h, mi, s), QTimeZone(offsetHours * 3600)));
    }

    // Each test gets its own folder, which the MailParse fixture exposes through the cache home.
    kvtest::TempDir temp_;
    // Filled by each load with content id to unpacked file name; a later load of the same fixture
    // is expected to clear it first.
    TKvContentIdMap contentIds_;
};

}  // namespace

TEST_F(MailParse, SinglePartPlainTextIsItsOwnBodyAndKeepsItsLines)
{
    // Read separately so the recorded Size can be checked against the exact byte count of the
    // file.
    std::string bytes = Fixture("plain.eml");
    TKvMimeObj mime = Load("plain.eml");
    const TKvMailInfo& info = mime.MailInfo;
    EXPECT_EQ(info.Subject, "Price list <2009>");
    EXPECT_EQ(info.From, "Li Si <li@example.cn>");
    EXPECT_EQ(KvMailNames::DateStamp(info.Date), KvMailNames::DateStamp(At(2009, 3, 3, 10, 20, 30, 8)));
    // Size is the count of every byte handed in, headers and body, not only the decoded text.
    EXPECT_EQ(info.Size, static_cast<std::int64_t>(bytes.size()));
    EXPECT_TRUE(info.UnRead);
    EXPECT_FALSE(info.IsImportant);
    EXPECT_EQ(info.AttachName, "");
    EXPECT_TRUE(mime.Attachments.empty());
    EXPECT_TRUE(mime.Parsed);
    // A single text/plain message has no HTML part, yet it still gets a preview page at the
    // derived path checked next.
    EXPECT_EQ(mime.HtmlPart, nullptr);
    // The page name is derived from the subject and date alone, so two loads of one message reuse
    // one page.
    EXPECT_EQ(mime.HtmlFile, KvMailNames::PreviewPagePath(info.Subject, info.Date));
    EXPECT_EQ(fs::path(mime.HtmlFile).parent_path(), fs::path(ViewFolder()));

    std::string preview = Preview(mime);
    // The plain text is escaped for HTML (the <b> and & become entities), and its line breaks and
    // leading blanks are kept as they came.
    EXPECT_NE(preview.find("the price of &lt;b&gt;bolts&lt;/b&gt; is 5 &amp; 6 yuan.\n  indented line\n李四"),
              std::string::npos)
        << preview;
    // The pre-wrap style is what lets the kept line breaks and indentation show in the page.
    EXPECT_NE(preview.find("white-space: pre-wrap"), std::string::npos);
}

TEST_F(MailParse, AlternativeTakesTheHtmlPart)
{
    TKvMimeObj mime = Load("alternative.eml");
    EXPECT_EQ(mime.MailInfo.Subject, "价格表更新 v2");
    EXPECT_EQ(mime.MailInfo.From, "王五 <wang@example.cn>");
    EXPECT_EQ(KvMailNames::DateStamp(mime.MailInfo.Date), KvMailNames::DateStamp(At(2009, 3, 4, 8, 5, 9, 0)));
    std::string preview = Preview(mime);
    EXPECT_NE(preview.find("<p>价格表 <b>已更新</b></p><p>A&amp;B</p>"), std::string::npos) << preview;
}

TEST_F(MailParse, InlinePicturesAreUnpackedAndReferencedByLocalName)
{
    // The bytes of a small picture, matched against what the loader writes for the part.
    std::string png = kv::DecodeBase64(
        "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR4nGNg+P//PwAF/gL+p6aBAAAAAElFTkSuQmCC");
    TKvMimeObj mime = Load("related.eml");
    EXPECT_EQ(mime.MailInfo.Subject, "新产品");
    EXPECT_TRUE(mime.Attachments.empty()) << "inline parts are not attachments";
    EXPECT_EQ(mime.MailInfo.AttachName, "");

    // Names are rebuilt with the same helper the loader uses, so the checks below need no
    // knowledge of the hash values.
    const std::string pic = KvMailNames::InlinePartFileName("<pic1@quill>", "pic1.png", png);
    const std::string bg = contentIds_.Value("bg@quill");
    const std::string noname = KvMailNames::InlinePartFileName("<noname@quill>", "", png);
    const std::string song = KvMailNames::InlinePartFileName("song@quill", "song.mp3", "ID3 fake music");
    // The name is 32 hex digits of the id's MD5, a dash and the first 16 hex digits of the bytes'
    // MD5, so 32 + 1 + 16 = 49 characters come before the "_" and file name.
    EXPECT_EQ(pic.substr(49), "_pic1.png");
    EXPECT_EQ(bg.substr(49), "_bg.gif");
    // Four ids: pic1, bg, noname and song, whether or not they are pictures.
    EXPECT_EQ(contentIds_.Count(), 4);
    EXPECT_EQ(contentIds_.Value("pic1@quill"), pic);
    EXPECT_EQ(contentIds_.Value("BG@QUILL"), bg) << "ids are looked up without regard to case";
    EXPECT_EQ(contentIds_.Value("noname@quill"), noname) << "a picture without a file name is still unpacked";
    EXPECT_EQ(contentIds_.Value("song@quill"), song) << "an id without brackets is taken whole";
    // The unpacked file holds the decoded part bytes exactly.
    EXPECT_EQ(kvtest::ReadFile(ViewFolder() + "/" + pic), png);
    EXPECT_TRUE(kvtest::FileExists(ViewFolder() + "/" + bg));
    EXPECT_EQ(kvtest::ReadFile(ViewFolder() + "/" + song), "ID3 fake music");

    TKvHtmlParser preview;
    preview.LoadFromString(Preview(mime));
    TKvWebElementCollection images = preview.Elements.Tags("img");
    // The fixture's three img elements are rewritten in document order.
    ASSERT_EQ(images.GetCount(), 3);
    EXPECT_EQ(images.GetItem(0)->GetAttribute("src"), pic);
    EXPECT_EQ(images.GetItem(1)->GetAttribute("src"), pic) << "trimmed, prefix without regard to case";
    EXPECT_TRUE(images.GetItem(2)->HasAttribute("src"));
    // A cid reference no part declared keeps its src attribute, but with an empty value.
    EXPECT_EQ(images.GetItem(2)->GetAttribute("src"), "") << "an id no part declared";
    // Background attributes on body, table and td are rewritten as well as img src.
    EXPECT_EQ(preview.Document().Body()->GetAttribute("background"), bg);
    EXPECT_EQ(preview.Elements.Tags("table").GetItem(0)->GetAttribute("background"), bg);
    EXPECT_EQ(preview.Elements.Tags("td").GetItem(0)->GetAttribute("background"), noname);
    EXPECT_EQ(preview.Elements.Tags("embed").GetCount(), 0) << "plug-ins do not reach the preview";
    EXPECT_EQ(preview.Elements.Tags("bgsound").GetItem(0)->GetAttribute("src"), song);
    EXPECT_NE(preview.Document().Body()->InnerText().find("新产品图片："), std::string::npos)
        << "GB2312 declared in a meta element";
}

TEST_F(MailParse, MixedListsEachAttachmentOnceAndUnpacksIt)
{
    TKvMimeObj mime = Load("mixed.eml");
    const TKvMailInfo& info = mime.MailInfo;
    EXPECT_EQ(info.Subject, "合同和报价");
    EXPECT_EQ(info.From, "张三 <zhang@example.cn>");
    EXPECT_NE(Preview(mime).find("请查收<b>合同</b>。"), std::string::npos) << "the HTML alternative is the body";

    // Entries read "name=size=path", so token 3 is the path written for the first attachment.
    std::string pdfPath = kv::GetToken(mime.Attachments.at(0), 3, "=");
    // Index 1 and size 9 match the second attachment, whose content "doc bytes" is nine bytes.
    std::string docPath = KvMailNames::AttachmentPath("报价单.doc", info.Date, 1, 9);
    std::string pdf = kvtest::ReadFile(pdfPath);
    EXPECT_EQ(pdfPath, KvMailNames::AttachmentPath("contract.pdf", info.Date, 0, pdf.size()));
    EXPECT_EQ(pdf.substr(0, 8), "%PDF-1.4");
    std::string pdfSize = std::to_string(pdf.size());
    EXPECT_EQ(mime.Attachments,
              (std::vector<std::string>{"contract.pdf=" + pdfSize + "=" + pdfPath, "报价单.doc=9=" + docPath}));
    // AttachName joins "name=size" for each attachment with ";", leaving the paths out.
    EXPECT_EQ(info.AttachName, "contract.pdf=" + pdfSize + ";报价单.doc=9");
    EXPECT_EQ(kvtest::ReadFile(docPath), "doc bytes");
    EXPECT_EQ(fs::path(pdfPath).extension(), ".pdf");

    // A file of the same size but different bytes stands in for an earlier unpack; a reload
    // leaving it untouched shows that an existing file of the right size is not written again.
    std::string sameSize(pdf.size(), 'k');
    kvtest::WriteFile(pdfPath, sameSize);
    Load("mixed.eml");
    EXPECT_EQ(kvtest::ReadFile(pdfPath), sameSize) << "an unpacked attachment is written only once";
    // A file of the wrong length is no longer taken as done, so the next load writes the real
    // bytes over it.
    kvtest::WriteFile(pdfPath, "cut");
    Load("mixed.eml");
    EXPECT_EQ(kvtest::ReadFile(pdfPath), pdf) << "a file cut short is written again";
}

TEST_F(MailParse, AViewFolderRemovedMeanwhileIsMadeAgain)
{
    Load("mixed.eml");
    // Removing the whole folder between loads checks that the loader makes it again rather than
    // assuming an earlier load's folder is still there.
    fs::remove_all(ViewFolder());
    TKvMimeObj mime = Load("mixed.eml");
    EXPECT_NE(Preview(mime).find("请查收<b>合同</b>。"), std::string::npos);
    for (const std::string& entry : mime.Attachments)
        EXPECT_TRUE(fs::is_regular_file(kv::GetToken(entry, 3, "="))) << entry;
    // Only the owner bits are compared after masking with perms::all, so the page must be exactly
    // owner read and write.
    EXPECT_EQ(fs::status(mime.HtmlFile).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(MailParse, BodiesAndHeadersInChineseCharsets)
{
    // Each case names the fixture, the decoded Subject and From, and text the preview body must
    // contain.
    struct Case {
        const char *fixture, *subject, *from, *bodyText;
    } cases[] = {
        {"big5.eml", "產品目錄", "chen@example.tw", "繁體中文：產品目錄"},
        {"gbk.eml", "喆的报价（GBK）", "刘喆 <liu@example.cn>", "镕喆：GBK 字符。"},
        {"meta-charset.eml", "meta wins", "a@example.cn", "元数据字符集"},
        {"mixed.eml", "合同和报价", "张三 <zhang@example.cn>", "请查收合同。"},
    };
    for (const Case& c : cases) {
        TKvMimeObj mime = Load(c.fixture);
        EXPECT_EQ(mime.MailInfo.Subject, c.subject) << c.fixture;
        EXPECT_EQ(mime.MailInfo.From, c.from) << c.fixture;
        TKvHtmlParser preview;
        preview.LoadFromString(Preview(mime));
        EXPECT_NE(preview.Document().Body()->InnerText().find(c.bodyText), std::string::npos) << c.fixture;
    }
}

TEST_F(MailParse, ForwardedMessagesAreAttachments)
{
    TKvMimeObj mime = Load("forwarded.eml");
    std::string preview = Preview(mime);
    EXPECT_NE(preview.find("See the forwarded mail."), std::string::npos);
    // The text of a message/rfc822 part must not be merged into the outer message's preview.
    EXPECT_EQ(preview.find("inner html"), std::string::npos) << "a forwarded message's body is not this body";
    // The fixture holds two forwarded messages; the first has a file name in its headers.
    ASSERT_EQ(mime.Attachments.size(), 2u) << "one with a file name, one without";
    std::string path = kv::GetToken(mime.Attachments[0], 3, "=");
    std::string forwarded = kvtest::ReadFile(path);
    EXPECT_NE(forwarded.find("From: boss@example.cn"), std::string::npos);
    // The saved file is the forwarded message as bytes, sized and named like any other attachment
    // at index 0.
    EXPECT_EQ(path, KvMailNames::AttachmentPath("原始邮件.eml", mime.MailInfo.Date, 0, forwarded.size()));
    EXPECT_EQ(mime.Attachments[0], "原始邮件.eml=" + std::to_string(forwarded.size()) + "=" + path);
    // A forwarded message without a file name gets its subject plus ".eml", and its saved bytes
    // match the first one.
    EXPECT_EQ(kv::GetToken(mime.Attachments[1], 1, "="), "原始邮件.eml") << "the unnamed one is named after its subject";
    EXPECT_EQ(kvtest::ReadFile(kv::GetToken(mime.Attachments[1], 3, "=")), forwarded);
}

// The framing pass reads each multipart's boundary as the mail spells it; for one that names none, none is made up,
// so the forwarded message that holds it is unpacked as it came.
TEST_F(MailParse, AMultipartWithoutABoundaryGetsNoneMadeUp)
{
    // This inner multipart names no boundary parameter, although its body uses "--sw-1" lines.
    const std::string inner = "From: boss@example.cn\r\nSubject: inner\r\nMIME-Version: 1.0\r\n"
                              "Content-Type: multipart/mixed\r\n\r\n"
                              "--sw-1\r\nContent-Type: text/plain\r\n\r\nbody\r\n--sw-1--\r\n";
    // The outer message declares "out", so only the inner part lacks a boundary.
    const std::string mail = "From: li@example.cn\r\nSubject: outer\r\nDate: Sun, 15 Mar 2009 10:00:00 +0800\r\n"
                             "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"out\"\r\n\r\n"
                             "--out\r\nContent-Type: text/plain\r\n\r\nsee below\r\n"
                             "--out\r\nContent-Type: message/rfc822\r\n\r\n" + inner + "--out--\r\n";
    TKvMimeObj mime;
    LoadMailFromBytes(mime, mail, contentIds_);
    EXPECT_NE(Preview(mime).find("see below"), std::string::npos);
    ASSERT_EQ(mime.Attachments.size(), 1u);
    // The unnamed forwarded message is named after its Subject "inner".
    EXPECT_EQ(kv::GetToken(mime.Attachments[0], 1, "="), "inner.eml");
    const std::string unpacked = kvtest::ReadFile(kv::GetToken(mime.Attachments[0], 3, "="));
    // The saved copy ends its lines with LF, and it still has no boundary parameter and keeps its
    // "--sw-1" lines as they came.
    EXPECT_NE(unpacked.find("Content-Type: multipart/mixed\n"), std::string::npos) << unpacked;
    EXPECT_EQ(unpacked.find("boundary"), std::string::npos) << unpacked;
    EXPECT_NE(unpacked.find("--sw-1\n"), std::string::npos) << unpacked;
}

TEST_F(MailParse, ALaterMultipartWithoutTextKeepsTheBody)
{
    // The fixture's later multipart has no text, so the body found before it stays the preview,
    // and the only attachment is a six-byte zip.
    TKvMimeObj mime = Load("later-multipart.eml");
    EXPECT_NE(Preview(mime).find("the real body"), std::string::npos);
    EXPECT_EQ(mime.MailInfo.AttachName, "a.zip=6");
}

TEST_F(MailParse, BrokenMailGivesABestEffortRecord)
{
    // A message with headers and no body still counts as parsed and gets a preview page.
    TKvMimeObj headerOnly = Load("header-only.eml");
    EXPECT_EQ(headerOnly.MailInfo.Subject, "only headers");
    EXPECT_TRUE(headerOnly.Parsed);
    EXPECT_TRUE(kvtest::FileExists(headerOnly.HtmlFile));

    // A message cut off mid-way keeps the body read before the cut and still lists the one
    // attachment that was begun.
    TKvMimeObj truncated = Load("truncated.eml");
    EXPECT_EQ(truncated.MailInfo.Subject, "truncated");
    EXPECT_NE(Preview(truncated).find("body before the cut"), std::string::npos);
    ASSERT_EQ(truncated.Attachments.size(), 1u);
    EXPECT_EQ(truncated.Attachments[0].substr(0, 9), "data.bin=");

    // Empty input, text with no header, raw zero and high bytes, a multipart made only of
    // delimiters, and a broken encoded word with an unreadable date.
    const std::string garbage[] = {"", "garbage without any header", std::string("\0\0\xff\xfe", 4),
                                   "Content-Type: multipart/mixed; boundary=x\r\n\r\n--x\r\n--x\r\n--x--",
                                   "Subject: =?gb2312?B?broken?=\r\nDate: not a date\r\n\r\nbody"};
    for (const std::string& bytes : garbage) {
        TKvMimeObj mime;
        LoadMailFromBytes(mime, bytes, contentIds_);
        // Each must finish as a parsed record with a preview file and the full byte count, rather
        // than throwing.
        EXPECT_TRUE(mime.Parsed);
        EXPECT_EQ(mime.MailInfo.Size, static_cast<std::int64_t>(bytes.size()));
        EXPECT_TRUE(kvtest::FileExists(mime.HtmlFile));
    }
    TKvMimeObj noDate;
    LoadMailFromBytes(noDate, "Subject: x\r\n\r\nbody", contentIds_);
    // The date stays 0 when no Date header is present at all.
    EXPECT_EQ(noDate.MailInfo.Date, 0) << "a missing date keeps the default";
}

TEST_F(MailParse, HostileNamesStayInTheViewFolder)
{
    // The fixture's six attachment names try to leave the folder through relative or absolute
    // paths, separators and overlong text.
    TKvMimeObj mime = Load("hostile-names.eml");
    std::vector<std::string> names;
    for (const std::string& entry : mime.Attachments) {
        std::string name = kv::GetToken(entry, 1, "=");
        std::string path = kv::GetToken(entry, 3, "=");
        names.push_back(name);
        // Each written file must sit directly in the view folder, whatever path its name carried.
        EXPECT_EQ(fs::path(path).parent_path(), fs::path(ViewFolder())) << entry;
        EXPECT_TRUE(kvtest::FileExists(path)) << entry;
        // 255 bytes is the usual upper bound for one file name on common file systems.
        EXPECT_LE(fs::path(path).filename().string().size(), 255u);
    }
    ASSERT_EQ(names.size(), 6u);
    EXPECT_EQ(names[0], "passwd");
    EXPECT_EQ(names[1], "win.ini");
    // ';' and '=' would break the "name=size" list and the entry layout, so they become
    // underscores.
    EXPECT_EQ(names[2], "a_b_c.txt") << "the list separators are taken out";
    EXPECT_EQ(names[3], "x_y.sh");
    // A name that reduces to nothing becomes a single underscore.
    EXPECT_EQ(names[4], "_");
    EXPECT_LE(names[5].size(), 200u);
    EXPECT_EQ(fs::path(names[5]).extension(), ".txt");
    // An inline picture in the same message is named like any other content id, so its file name
    // still ends with its own bare name.
    EXPECT_EQ(contentIds_.Value("evil-pic").substr(49), "_pic.png");

    std::vector<std::string> written;
    // Walks everything under temp_, not only the view folder, to catch a file written anywhere
    // outside it.
    for (const auto& item : fs::recursive_directory_iterator(temp_.Path())) written.push_back(item.path().string());
    for (const std::string& path : written)
        EXPECT_TRUE(path == ViewFolder() || fs::path(path).parent_path() == fs::path(ViewFolder())) << path;
}

TEST_F(MailParse, ThePreviewIsSafeToShow)
{
    TKvMimeObj mime = Load("hostile-names.eml");
    std::string preview = Preview(mime);
    // Each string stands for script, event handlers, javascript URLs in either case, refresh, base
    // elements, srcdoc or the outside host named in the fixture, and none may appear anywhere in
    // the page text.
    for (const char* banned : {"<script", "alert(", "onload", "onerror", "javascript", "JaVa", "refresh", "<base",
                               "srcdoc", "evil.example"})
        EXPECT_EQ(preview.find(banned), std::string::npos) << banned << " in " << preview;
    // Sanitizing keeps the ordinary text of the message.
    EXPECT_NE(preview.find("visible text"), std::string::npos);
    // The head must start with these two meta elements in this order, with the policy text taken
    // from KvMailPreview.
    EXPECT_NE(preview.find("<head><meta charset=\"utf-8\"><meta http-equiv=\"Content-Security-Policy\" content=\"" +
                           std::string(KvMailPreview::kContentSecurityPolicy) + "\">"),
              std::string::npos)
        << preview;
    // The inline picture's local file name is what the preview refers to.
    EXPECT_NE(preview.find(contentIds_.Value("evil-pic")), std::string::npos);

    TKvMimeObj related = Load("related.eml");
    std::string relatedPreview = Preview(related);
    // A message declared as GB2312 in a meta element is written out as UTF-8, and its own charset
    // declaration is dropped.
    EXPECT_EQ(relatedPreview.find("gb2312"), std::string::npos) << "the page is written as UTF-8 and says so";
    // The first and last match being equal means the utf-8 declaration appears at most once.
    EXPECT_EQ(relatedPreview.find("charset=\"utf-8\""), relatedPreview.rfind("charset=\"utf-8\""));
}

TEST_F(MailParse, AViewFolderThatCannotBeWrittenRaisesTheFileError)
{
    // A regular file stands where a folder must be created, so making the view folder beneath it
    // fails.
    std::string blocker = temp_.File("not-a-folder");
    kvtest::WriteFile(blocker, "x");
    // Overrides the fixture's setting for this test only; TearDown unsets it again.
    setenv("XDG_CACHE_HOME", blocker.c_str(), 1);
    TKvMimeObj mime;
    try {
        LoadMailFromBytes(mime, Fixture("mixed.eml"), contentIds_);
        FAIL() << "no exception";
    } catch (const Exception& error) {
        // rfind with position 0 tests for a prefix: the message must start with the file-creation
        // error text and the path of the page under the blocked folder.
        EXPECT_EQ(error.Message().rfind("无法创建文件“" + blocker + "/Quillmate/", 0), 0u) << error.Message();
    }
    // A failed load leaves the object as a new one is, not half filled.
    EXPECT_FALSE(mime.Parsed);
    EXPECT_EQ(mime.HtmlPart, nullptr);
}

TEST_F(MailParse, TheStreamIsReadFromItsStartAndTheMapClearedFirst)
{
    std::string bytes = Fixture("plain.eml");
    std::istringstream stream(bytes);
    // The stream is left at its end, so the load must seek back to the start to read anything.
    stream.seekg(0, std::ios::end);
    // A stale content id and a stale attachment entry check that a load clears both before it
    // fills them.
    contentIds_.Add("stale", "old");
    TKvMimeObj mime;
    mime.Attachments.push_back("stale=1=x");
    LoadMailFromStream(mime, stream, contentIds_);
    EXPECT_EQ(mime.MailInfo.Subject, "Price list <2009>");
    EXPECT_EQ(mime.MailInfo.Size, static_cast<std::int64_t>(bytes.size()));
    EXPECT_EQ(contentIds_.Count(), 0);
    EXPECT_TRUE(mime.Attachments.empty());
}

TEST_F(MailParse, AdjacentEncodedWordsOfOneCharsetDecodeAsOneRun)
{
    TKvMimeObj mime = Load("split-words.eml");
    // A character split across two encoded words of one charset is joined before decoding, as
    // JoinEncodedWords does below.
    EXPECT_EQ(mime.MailInfo.Subject, "你好世界，欢迎！") << "a character split between two words";
    EXPECT_EQ(mime.MailInfo.From, "张三丰 <zhang@example.cn>");
    // The attachment name is decoded from encoded words too, and its size is three bytes.
    EXPECT_EQ(mime.MailInfo.AttachName, "报价单.doc=3");
}

TEST_F(MailParse, AContentTypeThatDoesNotParseIsPlainText)
{
    // The ">" ties the text to the end of a tag, so it shows as text right after markup in the
    // page.
    EXPECT_NE(Preview(Load("bad-type-text.eml")).find(">a body behind a broken type"), std::string::npos);
    std::string parts = Preview(Load("bad-type-part.eml"));
    // A part whose type does not parse is shown as text, so its markup is escaped.
    EXPECT_NE(parts.find("&lt;b&gt;markup shown as text&lt;/b&gt;"), std::string::npos) << parts;
    // A part with a broken type still has its charset parameter honoured.
    EXPECT_NE(parts.find("第二段"), std::string::npos) << "the charset it names is still read";
}

TEST_F(MailParse, EveryPartGetsAFileOfItsOwn)
{
    TKvMimeObj mime = Load("same-name.eml");
    // With no Date header the date is 0, so the two same-named files can differ only by index and
    // size.
    EXPECT_EQ(mime.MailInfo.Date, 0) << "no Date header";
    // Both attachments keep the name report.pdf; sizes 33 and 11 are the byte counts of their
    // contents below.
    EXPECT_EQ(mime.MailInfo.AttachName, "report.pdf=33;report.pdf=11");
    ASSERT_EQ(mime.Attachments.size(), 2u);
    const char* contents[] = {"%PDF first report, the longer one", "%PDF second"};
    for (std::size_t i = 0; i < 2; ++i) {
        std::string path = kv::GetToken(mime.Attachments[i], 3, "=");
        EXPECT_EQ(kvtest::ReadFile(path), contents[i]);
        // Token 2 of an entry is its size, which must equal the size of the file actually written.
        EXPECT_EQ(kv::GetToken(mime.Attachments[i], 2, "="), std::to_string(fs::file_size(path)))
            << "a record's size is its file's size";
    }
    EXPECT_NE(mime.Attachments[0], mime.Attachments[1]);
}

TEST_F(MailParse, InlineTextPartsShowInOrderAndForwardsAreListed)
{
    // The body text of the inline parts must appear in the message's order.
    TKvMimeObj mime = Load("inline-texts.eml");
    TKvHtmlParser preview;
    preview.LoadFromString(Preview(mime));
    std::string text = preview.Document().Body()->InnerText();
    std::size_t first = text.find("first part & plain"), second = text.find("second part as html"),
                footer = text.find("-- the list footer");
    EXPECT_NE(first, std::string::npos) << text;
    EXPECT_LT(first, second) << text;
    EXPECT_LT(second, footer) << text;
    // Only one part of the alternative is shown, the HTML one, while its plain twin is not.
    EXPECT_EQ(text.find("second part as plain text"), std::string::npos) << "an alternative shows one of its parts";
    // The bounced message's text is not shown inline; it is the single attachment.
    EXPECT_EQ(text.find("the bounced text"), std::string::npos);
    ASSERT_EQ(mime.Attachments.size(), 1u);
    std::string path = kv::GetToken(mime.Attachments[0], 3, "=");
    std::string bounced = kvtest::ReadFile(path);
    EXPECT_NE(bounced.find("the bounced text"), std::string::npos);
    // The forwarded part has a file name of its own, and its listed size is the byte count of the
    // saved copy.
    EXPECT_EQ(mime.MailInfo.AttachName, "季度报价.eml=" + std::to_string(bounced.size()));
}

TEST_F(MailParse, TextWithoutACharsetIsUtf8WhenItIsValidUtf8)
{
    TKvHtmlParser preview;
    preview.LoadFromString(Preview(Load("no-charset.eml")));
    std::string text = preview.Document().Body()->InnerText();
    // A part with no charset that is valid UTF-8 is read as UTF-8.
    EXPECT_NE(text.find("UTF-8 正文：价格"), std::string::npos) << text;
    // Another part with no charset that is not valid UTF-8 still reads correctly, as GBK text.
    EXPECT_NE(text.find("GBK 正文：数量"), std::string::npos) << text;
}

TEST_F(MailParse, ACutBase64TailKeepsItsBytesAndAZoneAgainstTheTimeItsTime)
{
    TKvMimeObj mime = Load("cut-base64.eml");
    ASSERT_EQ(mime.Attachments.size(), 1u);
    // A Base64 body whose last group is cut short still yields all seven whole bytes.
    EXPECT_EQ(mime.MailInfo.AttachName, "seven.bin=7");
    EXPECT_EQ(kvtest::ReadFile(kv::GetToken(mime.Attachments[0], 3, "=")), "ABCDEFG");
    // The time is compared after applying its zone, so the date parses to this UTC moment.
    EXPECT_EQ(KvMailNames::DateStamp(mime.MailInfo.Date), KvMailNames::DateStamp(At(2002, 11, 14, 11, 36, 12, 0)));
}

// Mail whose framing breaks the rules, read as mail readers (Python's email among them) read it: a header block ends
// at its first line that is no header field, a first line that continues nothing is dropped, an HTML alternative
// without text or pictures does not hide the plain one, and a close delimiter matches by its beginning.
TEST_F(MailParse, MailThatBreaksTheRulesReadsAsTheReadersReadIt)
{
    // Shared pieces from which the rows below build their messages.
    const std::string multipartHead = "From: ann@example.com\r\nSubject: parts\r\nMIME-Version: 1.0\r\n"
                                      "Content-Type: multipart/mixed; boundary=\"b\"\r\n";
    const std::string plainPart = "Content-Type: text/plain; charset=utf-8\r\n";
    const std::string alternativeHead = "From: ann@example.com\r\nSubject: alt\r\nMIME-Version: 1.0\r\n"
                                        "Content-Type: multipart/alternative; boundary=\"b\"\r\n\r\n"
                                        "--b\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nplain words\r\n"
                                        "--b\r\nContent-Type: text/html; charset=utf-8\r\n\r\n";
    // Each row gives the bytes, the expected Subject and From, text the preview must show and must
    // not show, and the expected AttachName.
    struct Row {
        const char* name;
        std::string bytes;
        std::string subject, from;
        std::vector<std::string> shown, hidden;
        std::string attachName;
    } rows[] = {
        {"no header at all", "Just a line of text, nothing more\r\nsecond line\r\n", "", "",
         {"Just a line of text, nothing more\nsecond line"}, {}, ""},
        {"a first line that begins with a blank",
         " folded start\r\nSubject: Hello there\r\nFrom: Ann <ann@example.com>\r\n"
         "Date: Mon, 2 Mar 2009 10:20:30 +0800\r\n\r\nBody text\r\n",
         "Hello there", "Ann <ann@example.com>", {"Body text"}, {"folded start"}, ""},
        {"no blank line before the body", "From: ann@example.com\r\nSubject: No gap\nHello body line\nmore\n", "No gap",
         "ann@example.com", {"Hello body line\nmore"}, {}, ""},
        {"no blank line before the first delimiter",
         multipartHead + "--b\r\n" + plainPart + "\r\nfirst part\r\n--b\r\n" + plainPart + "\r\nsecond part\r\n--b--\r\n",
         "parts", "ann@example.com", {"first part", "second part"}, {"--b", "Content-Type"}, ""},
        {"no blank line inside a part",
         multipartHead + "\r\n--b\r\n" + plainPart + "first part\r\n--b\r\n" + plainPart + "\r\nsecond part\r\n--b--\r\n",
         "parts", "ann@example.com", {"first part", "second part"}, {"Content-Type"}, ""},
        {"an empty HTML alternative", alternativeHead + "\r\n--b--\r\n", "alt", "ann@example.com", {"plain words"}, {}, ""},
        {"an HTML alternative of blanks, styles and a title",
         alternativeHead + "<html><head><title>t</title><style>p {}</style></head><body><p>&nbsp;</p>\r\n"
                           "<!-- nothing --></body></html>\r\n--b--\r\n",
         "alt", "ann@example.com", {"plain words"}, {}, ""},
        {"an HTML alternative with only a picture", alternativeHead + "<p><img src=\"logo.png\"></p>\r\n--b--\r\n", "alt",
         "ann@example.com", {"<img"}, {"plain words"}, ""},
        {"a close delimiter with more after it",
         multipartHead + "\r\n--b\r\n" + plainPart + "\r\nhello\r\n--b\r\n" + plainPart + "\r\nworld\r\n"
                         "--b\r\nContent-Type: application/octet-stream\r\nContent-Disposition: attachment; filename=\"a.bin\"\r\n"
                         "Content-Transfer-Encoding: base64\r\n\r\nQUJDREVGRw==\r\n--b-->\r\nepilogue text, never shown\r\n",
         "parts", "ann@example.com", {"hello", "world"}, {"epilogue", "--b"}, "a.bin=7"},
        {"a close delimiter with more after it ending a text",
         multipartHead + "\r\n--b\r\n" + plainPart + "\r\nhello\r\n--b-- and then\r\nepilogue text\r\n", "parts",
         "ann@example.com", {"hello"}, {"epilogue", "and then"}, ""},
    };
    // Every row uses the same map; each load clears it first.
    for (const Row& row : rows) {
        TKvMimeObj mime;
        LoadMailFromBytes(mime, row.bytes, contentIds_);
        EXPECT_EQ(mime.MailInfo.Subject, row.subject) << row.name;
        EXPECT_EQ(mime.MailInfo.From, row.from) << row.name;
        EXPECT_EQ(mime.MailInfo.AttachName, row.attachName) << row.name;
        EXPECT_EQ(mime.MailInfo.Size, static_cast<std::int64_t>(row.bytes.size())) << row.name;
        const std::string preview = Preview(mime);
        // Each shown text is sought in the raw preview page, so it must be written as given,
        // markup included.
        for (const std::string& text : row.shown) EXPECT_NE(preview.find(text), std::string::npos) << row.name << ": " << text << "\n" << preview;
        for (const std::string& text : row.hidden) EXPECT_EQ(preview.find(text), std::string::npos) << row.name << ": " << text << "\n" << preview;
    }
    // rows[1] starts with a line that continues nothing; its Date header still applies once that
    // line is dropped.
    TKvMimeObj dated;
    LoadMailFromBytes(dated, rows[1].bytes, contentIds_);
    EXPECT_EQ(KvMailNames::DateStamp(dated.MailInfo.Date), KvMailNames::DateStamp(At(2009, 3, 2, 10, 20, 30, 8)));
    // rows[8] ends with "--b-->"; the attachment before it still decodes in full.
    TKvMimeObj attached;
    LoadMailFromBytes(attached, rows[8].bytes, contentIds_);
    ASSERT_EQ(attached.Attachments.size(), 1u);
    EXPECT_EQ(kvtest::ReadFile(kv::GetToken(attached.Attachments[0], 3, "=")), "ABCDEFG");
}

TEST(MailPreview, AnHtmlTextShowsTextOrPictures)
{
    // A row gives an HTML text and whether the preview counts it as showing anything.
    struct Row {
        const char* html;
        bool shows;
    } rows[] = {
        {"", false},
        {"<html><body>\r\n</body></html>", false},
        {"<HTML><HEAD><TITLE>t</TITLE><STYLE>p{}</STYLE></HEAD><BODY><P>&nbsp;&#160;</P><!-- x --></BODY></HTML>", false},
        {"<script>var a = 1;</script><br>", false},
        {"<p>x</p>", true},
        {"<p>&amp;</p>", true},
        {"<head><title>t</title></head>镕", true},
        {"<p><IMG src=\"a.png\"></p>", true},
        {"<table background=\"b.gif\"></table>", true},
        {"<div style=\"background: url(b.gif)\"></div>", true},
        {"<header></header><p> </p>", false},
        {"<!-- never closed", false},
        {"<head><title>never closed", false},
    };
    // Blanks, entities that are spaces, comments, titles, styles, scripts and empty headers show
    // nothing, while any text, img, background attribute or CSS url counts.
    for (const Row& row : rows) EXPECT_EQ(KvMailPreview::ShowsSomething(row.html), row.shows) << row.html;
}

TEST(MailFraming, HeaderBlocksEndWhereReadersEndThem)
{
    // Each row gives raw bytes and the expected bytes after framing.
    struct Row {
        const char* name;
        std::string bytes, framed;
    } rows[] = {
        {"whole", "Subject: a\r\n\r\nbody", "Subject: a\r\n\r\nbody"},
        {"no header", "text\r\nmore", "\r\ntext\r\nmore"},
        {"leading continuations", " x\r\n\ty\r\nSubject: a\r\n b\r\n\r\nbody", "Subject: a\r\n b\r\n\r\nbody"},
        {"a line that is no field", "Subject: a\nbody line\n", "Subject: a\n\nbody line\n"},
        {"a name with a blank", "Subject: a\r\nNot a: field\r\n", "Subject: a\r\n\r\nNot a: field\r\n"},
        {"an mbox line and an empty name", "From x@y\r\n: odd\r\n\r\n", "From x@y\r\n: odd\r\n\r\n"},
        {"8-bit name", "主题: x\r\n", "\r\n主题: x\r\n"},
        {"blanks before the colon", "Subject : a\r\nTo\t: b\r\n\r\n", "Subject : a\r\nTo\t: b\r\n\r\n"},
    };
    // FrameTopHeaders returns no value when nothing needs changing, so value_or(row.bytes) lets
    // such rows expect the bytes unchanged.
    for (const Row& row : rows)
        EXPECT_EQ(KvMailFraming::FrameTopHeaders(row.bytes).value_or(row.bytes), row.framed) << row.name;

    // "b--x" is declared so that "--b--x" is read as its delimiter and not as the close of "b".
    const std::vector<std::string> boundaries = {"b", "b--x"};
    struct PartRow {
        const char* name;
        std::string bytes, framed;
    } parts[] = {
        {"framed already", "--b\r\nA: 1\r\n\r\nx\r\n--b--\r\n", "--b\r\nA: 1\r\n\r\nx\r\n--b--\r\n"},
        {"part without its blank line", "--b\r\nA: 1\r\nx\r\n--b--\r\n", "--b\r\nA: 1\r\n\r\nx\r\n--b--\r\n"},
        {"close delimiter with more", "--b\r\n\r\nx\r\n--b-->\r\ntail", "--b\r\n\r\nx\r\n--b--\r\ntail"},
        {"close delimiter with blanks", "--b\r\n\r\nx\r\n--b--  \r\n", "--b\r\n\r\nx\r\n--b--  \r\n"},
        {"another boundary's delimiter", "--b--x\r\n\r\ny\r\n--b--x--\r\n", "--b--x\r\n\r\ny\r\n--b--x--\r\n"},
        {"an unknown boundary", "--c\r\nx\r\n--c-->\r\n", "--c\r\nx\r\n--c-->\r\n"},
    };
    // FrameParts only changes parts whose delimiters match a listed boundary, so "--c" is left as
    // it came.
    for (const PartRow& row : parts)
        EXPECT_EQ(KvMailFraming::FrameParts(row.bytes, boundaries).value_or(row.bytes), row.framed) << row.name;
}

TEST_F(MailParse, NestedTablesOfAMegabyteMailParse)
{
    std::string mail = "Subject: deep\r\nContent-Type: text/html; charset=utf-8\r\n\r\n";
    // 70000 copies of the 15-byte "<table><tr><td>" make 1,050,000 bytes of nesting, just over a
    // megabyte.
    for (int i = 0; i < 70000; ++i) mail += "<table><tr><td>";
    mail += "end of the mail";
    TKvMimeObj mime;
    LoadMailFromBytes(mime, mail, contentIds_);
    EXPECT_TRUE(mime.Parsed);
    EXPECT_TRUE(mime.Attachments.empty());
    TKvHtmlParser preview;
    preview.LoadFromString(Preview(mime));
    EXPECT_NE(preview.Document().Body()->InnerText().find("end of the mail"), std::string::npos);
    std::size_t deepest = 0;
    for (THtmlNode* element : preview.Document().All()) {
        std::size_t depth = 0;
        // The count takes in the element itself and every ancestor up to the root.
        for (const THtmlNode* node = element; node; node = node->Parent()) ++depth;
        deepest = std::max(deepest, depth);
    }
    // The parser bounds nesting, so the depth stays near KvHtmlBounds::kMaxDepth however deep the
    // source goes.
    EXPECT_LE(deepest, KvHtmlBounds::kMaxDepth + 2);
}

TEST_F(MailParse, ABodyTooLargeToShowIsListedAsAnAttachment)
{
    // The HTML body is kMaxShownBodyBytes + 7 bytes long, counting "<p>" and "</p>", just past the
    // limit on what is shown.
    std::string body = "<p>" + std::string(KvEmailCommon::kMaxShownBodyBytes, 'a') + "</p>";
    std::string mail = "Subject: big body\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\n"
                       "Content-Type: text/plain\r\n\r\nthe short part\r\n--b\r\n"
                       "Content-Type: text/html\r\n\r\n" + body + "\r\n--b--\r\n";
    TKvMimeObj mime;
    LoadMailFromBytes(mime, mail, contentIds_);
    ASSERT_EQ(mime.Attachments.size(), 1u);
    // The oversized body becomes an attachment named after the subject with ".html" added, sized
    // as the body itself.
    EXPECT_EQ(mime.MailInfo.AttachName, "big body.html=" + std::to_string(body.size()));
    EXPECT_EQ(kvtest::ReadFile(kv::GetToken(mime.Attachments[0], 3, "=")), body);
    std::string preview = Preview(mime);
    // The preview shows the short text part and names the saved body, instead of holding the whole
    // body.
    EXPECT_LT(preview.size(), 4096u);
    EXPECT_NE(preview.find("the short part"), std::string::npos);
    EXPECT_NE(preview.find("“big body.html”"), std::string::npos) << preview;
}

TEST_F(MailParse, MessagesLargeAndSmallInTurnAreEachReadWhole)
{
    // Past a megabyte the room that holds a message's bytes goes with the message; the next one gets a new room.
    const std::string attachment(3u << 20, '\x5A');
    const std::string large = "Subject: large\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\n"
                              "Content-Type: text/plain\r\n\r\nlarge body\r\n--b\r\n"
                              "Content-Type: application/octet-stream; name=\"big.bin\"\r\n"
                              "Content-Transfer-Encoding: base64\r\n\r\n" + kv::EncodeBase64(attachment) + "\r\n--b--\r\n";
    const std::string small = "Subject: small\r\nContent-Type: text/plain\r\n\r\nsmall body\r\n";
    // Large and small alternate twice, so the second large load follows a small one and the second
    // small load follows a large one.
    for (const std::string* mail : {&large, &small, &large, &small}) {
        TKvMimeObj mime;
        LoadMailFromBytes(mime, *mail, contentIds_);
        const bool isLarge = mail == &large;
        EXPECT_EQ(mime.MailInfo.Subject, isLarge ? "large" : "small");
        EXPECT_NE(Preview(mime).find(isLarge ? "large body" : "small body"), std::string::npos);
        ASSERT_EQ(mime.Attachments.size(), isLarge ? 1u : 0u);
        if (isLarge) {
            EXPECT_EQ(kvtest::ReadFile(kv::GetToken(mime.Attachments[0], 3, "=")), attachment);
        }
    }
}

TEST_F(MailParse, TheFilesWrittenForOneMessageAreBounded)
{
    // Twenty more parts than the limit that may be unpacked.
    const int parts = KvEmailCommon::kMaxUnpackedParts + 20;
    std::string mail = "Subject: many\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n";
    for (int i = 0; i < parts; ++i)
        mail += "--b\r\nContent-Type: application/octet-stream; name=\"f" + std::to_string(i) + ".bin\"\r\n\r\n" +
                std::to_string(i) + "\r\n";
    mail += "--b--\r\n";
    TKvMimeObj mime;
    LoadMailFromBytes(mime, mail, contentIds_);
    // Every part is listed, even past the limit.
    ASSERT_EQ(mime.Attachments.size(), static_cast<std::size_t>(parts)) << "every part is listed";
    for (int i = 0; i < parts; ++i) {
        std::string path = kv::GetToken(mime.Attachments[static_cast<std::size_t>(i)], 3, "=");
        if (i < KvEmailCommon::kMaxUnpackedParts)
            EXPECT_EQ(kvtest::ReadFile(path), std::to_string(i));
        else
            EXPECT_EQ(path, "") << "not unpacked";
    }
    std::size_t files = 0;
    for (const auto& item : fs::directory_iterator(ViewFolder())) files += item.is_regular_file();
    // One preview page plus one file for each part within the limit.
    EXPECT_EQ(files, static_cast<std::size_t>(KvEmailCommon::kMaxUnpackedParts) + 1) << "and the preview page";
    // AttachName holds one ";" between each pair of entries, so parts entries give parts - 1
    // separators.
    EXPECT_EQ(std::count(mime.MailInfo.AttachName.begin(), mime.MailInfo.AttachName.end(), ';'), parts - 1);
}

namespace {

// Whatever a reader makes of the page, nothing in it runs.
void ExpectNothingLive(const std::string& page, const std::string& source)
{
    // The page is parsed again, so the check sees the tree any reader would build from it, not the
    // text alone.
    std::shared_ptr<THtmlDocument> document = THtmlDocument::Parse(page);
    for (THtmlNode* element : document->All()) {
        // The same names the sanitizer must have removed, whatever nesting the source used.
        for (const char* removed : {"script", "noscript", "template", "iframe", "object", "embed", "svg", "math"})
            EXPECT_NE(element->LocalName(), removed) << source << "\n" << page;
        for (const auto& [name, value] : element->Attributes()) {
            // rfind(..., 0) tests for a prefix, so a name starting with "on" in any case is a
            // failure.
            EXPECT_NE(kv::LowerAscii(name).rfind("on", 0), 0u) << name << " from " << source << "\n" << page;
            // Values are lowercased first, so "javascript" anywhere in an attribute value fails
            // the check, whatever its case.
            EXPECT_EQ(kv::LowerAscii(value).find("javascript"), std::string::npos) << value << " from " << source;
        }
    }
}

}  // namespace

TEST_F(MailParse, MutationVectorsLeaveNothingLive)
{
    // The fixture holds markup that may turn live once parsed and written again.
    std::string preview = Preview(Load("mxss.eml"));
    ExpectNothingLive(preview, "mxss.eml");
    std::string text = THtmlDocument::Parse(preview)->Body()->InnerText();
    // The body text must still start with the fixture's first words, so sanitizing kept the
    // harmless text ahead of the removed parts.
    EXPECT_EQ(text.rfind("before", 0), 0u) << text;
    // Markup inside an attribute value is written back escaped, so reparsing the page yields text,
    // not an element.
    EXPECT_NE(preview.find("title=\"&lt;/div&gt;&lt;img src=x onerror=alert(13)&gt;\""), std::string::npos)
        << "markup in an attribute is written as text";
}

TEST(MailPreview, MutationVectorsLeaveNothingLive)
{
    // Each vector mixes foreign content, raw-text elements, comments or forms so that parsing,
    // sanitizing and writing could bring back a live element.
    const char* vectors[] = {
        "<noscript><p title=\"</noscript><img src=x onerror=alert(1)>\"></p></noscript>",
        "<p>x</p><noscript><p title=\"</noscript><img src=x onerror=alert(1)>\">",
        "<svg></p><style><a id=\"</style><img src=1 onerror=alert(1)>\"></style></svg>",
        "<svg><style>&lt;img src=x onerror=alert(1)&gt;</style></svg>",
        "<math><mtext><table><mglyph><style><img src=x onerror=alert(1)>",
        "<form><math><mtext></form><form><mglyph><style></math><img src onerror=alert(1)>",
        "<math><mi><mglyph><svg><mtext><textarea><path id=\"</textarea><img onerror=alert(1) src=1>\">",
        "<template><img src=x onerror=alert(1)></template>",
        "<iframe><img src=x onerror=alert(1)></iframe><iframe srcdoc=\"<script>alert(1)</script>\">",
        "<object data=\"javascript:alert(1)\"></object><embed src=javascript:alert(1)><applet code=x>",
        "<a href=\"&#x6a;ava&#x09;script:alert(1)\">x</a><a href=\" JAVASCRIPT:alert(1)\">y</a>",
        "<!-- --!><img src=x onerror=alert(1)> -->",
        "<div title=\"</div><img src=x onerror=alert(1)>\">x</div>",
        "<xmp><p title=\"</xmp><img src=x onerror=alert(1)>\"></xmp>",
        "<noembed><img title=\"</noembed><img src=x onerror=alert(1)>\"></noembed>",
        "<style><img src=x onerror=alert(1)></style><title><img src=x onerror=alert(1)></title>",
        "<table><math><select><mi><select><table>",
        "<form action=\"javascript:alert(1)\"><button formaction=javascript:alert(1)>x</button></form>",
        "<details open ontoggle=alert(1)><body onload=alert(1)><frameset onload=alert(1)>",
        "<base href=\"javascript:/\"><meta http-equiv=refresh content=\"0;url=javascript:alert(1)\">",
        // An element whose tag text begins like an end tag ("</>" before it): its name is a name, not that text.
        "<p>a</><foo src=x onerror=alert(1)>b</p>",
    };
    for (const char* vector : vectors) {
        std::shared_ptr<THtmlDocument> document = THtmlDocument::Parse(vector);
        // Sanitizing happens on the parsed tree, and the result is written with Html.
        KvMailPreview::MakePreviewSafe(*document);
        std::string page = document->Html();
        ExpectNothingLive(page, vector);
        // A second parse and sanitize of the written page checks that writing it out did not bring
        // anything back to life.
        std::shared_ptr<THtmlDocument> again = THtmlDocument::Parse(page);
        KvMailPreview::MakePreviewSafe(*again);
        ExpectNothingLive(again->Html(), vector);
    }
}

TEST(EmailCommon, AdjacentEncodedWordsOfOneCharsetJoin)
{
    // Each case gives header text and its text once adjacent encoded words of one charset are
    // joined.
    struct Case {
        const char *text, *joined;
    } cases[] = {
        {"=?UTF-8?B?5L2g5aU=?= =?UTF-8?B?veS4lueVjA==?=", "=?utf-8?B?5L2g5aW95LiW55WM?="},
        {"=?utf-8?Q?=E4=BD?=\r\n =?UTF-8*zh?B?oA==?= tail", "=?utf-8?B?5L2g?= tail"},
        {"Re: =?gbk?B?xOM=?= =?utf-8?B?5aW9?=", "Re: =?gbk?B?xOM=?= =?utf-8?B?5aW9?="},
        {"=?utf-8?B?5L2g?=x=?utf-8?B?5aW9?=", "=?utf-8?B?5L2g?=x=?utf-8?B?5aW9?="},
        {"a =?utf-8?q?a_b?= b", "a =?utf-8?q?a_b?= b"},
        {"plain text", "plain text"},
        {"=?broken =?utf-8?B?", "=?broken =?utf-8?B?"},
        {"", ""},
    };
    // Joining lowercases the charset, drops a "*language" suffix and re-encodes the run as B;
    // words of different charsets, words with text between them, a lone Q word, plain text, broken
    // and empty text stay as they came.
    for (const Case& c : cases) EXPECT_EQ(KvEmailCommon::JoinEncodedWords(c.text), c.joined) << c.text;
}

TEST(EmailCommon, Base64KeepsTheWholeBytesOfACutLastGroupAndEndsAtItsPadding)
{
    // Each case gives Base64 text and the bytes it must decode to.
    struct Case {
        const char *text, *bytes;
    } cases[] = {
        {"QUJDREVGRw==", "ABCDEFG"}, {"QUJDREVGRw", "ABCDEFG"},        {"QUJDREVGR0g", "ABCDEFGH"},
        {"QUJDREVG", "ABCDEF"},      {"QUJDREVGR", "ABCDEF"},          {"QUJD\r\nREVG Rw", "ABCDEFG"},
        {"QQ==Qg==", "A"},           {"QU*JD", "ABC"},                 {"", ""},
        {"QUJDREVGRw==\r\n--b-->\r\nepilogue text", "ABCDEFG"},       {"QQ=Qg==", "A\x04 "},
        {"=QUJD", "ABC"},            {"QUJD=REVG", "ABCDEF"},          {"QUJDR=EVG", "ABCDEF"},
    };
    // The cases cover a missing or early padding, ignored line breaks, blanks and stray
    // characters, and text after the padding that is not read.
    for (const Case& c : cases) EXPECT_EQ(KvEmailCommon::DecodeBase64Text(c.text), c.bytes) << c.text;
}

TEST(MailNames, DerivedNamesTakeTheWholeDate)
{
    // Fourteen hours, fifteen minutes, sixteen seconds and seven milliseconds; the next line is
    // one minute later.
    kv::TDateTime date = kv::DateTimeFromQt(QDateTime(QDate(2009, 3, 5), QTime(14, 15, 16, 7)));
    kv::TDateTime minuteLater = kv::DateTimeFromQt(QDateTime(QDate(2009, 3, 5), QTime(14, 16, 16, 7)));
    // The stamp carries milliseconds after a colon, so two moments within one second still give
    // different names.
    EXPECT_EQ(KvMailNames::DateStamp(date), "2009-03-05 14:15:16:007");
    EXPECT_NE(KvMailNames::PreviewPageName("s", date), KvMailNames::PreviewPageName("s", minuteLater));
    EXPECT_NE(KvMailNames::AttachmentFileName("a.pdf", date, 0, 1),
              KvMailNames::AttachmentFileName("a.pdf", minuteLater, 0, 1));
    // The index keeps two same-named attachments of one message apart, and the size does so in the
    // next line.
    EXPECT_NE(KvMailNames::AttachmentFileName("a.pdf", date, 0, 1), KvMailNames::AttachmentFileName("a.pdf", date, 1, 1))
        << "a second attachment of the name has a file of its own";
    EXPECT_NE(KvMailNames::AttachmentFileName("a.pdf", date, 0, 1), KvMailNames::AttachmentFileName("a.pdf", date, 0, 2));
    EXPECT_NE(KvMailNames::MailFileName("f", "s", date, 1), KvMailNames::MailFileName("f", "s", minuteLater, 1));
    EXPECT_NE(KvMailNames::MailFileName("f", "s", date, 1), KvMailNames::MailFileName("f", "s", date, 2));

    // Hashes are taken over the GBK bytes of the text.
    std::string gbk = kv::Utf8ToGbk("报价2009-03-05 14:15:16:007");
    EXPECT_EQ(KvMailNames::PreviewPageName("报价", date), kv::BytesToHex(kv::MD5(gbk)) + ".html");
    // Index 2 is written as "-3", so the index counts from one in the name, followed by the size
    // and the extension in its own case.
    EXPECT_EQ(KvMailNames::AttachmentFileName("报价.PDF", date, 2, 345),
              kv::BytesToHex(kv::MD5(kv::Utf8ToGbk("报价.PDF2009-03-05 14:15:16:007"))) + "-3-345.PDF");
    // The first 16 hex digits of the MD5 of the part's bytes.
    std::string bytesDigest = kv::BytesToHex(kv::MD5("bytes")).substr(0, 16);
    std::string eml = KvMailNames::MailFileName("a <b@c>", "s", date, 12);
    // The mail file name hashes From, Subject, stamp and the number, written one after another
    // without separators.
    EXPECT_EQ(eml, kv::BytesToHex(kv::MD5("a <b@c>s2009-03-05 14:15:16:00712")) + ".eml");
    EXPECT_EQ(KvMailNames::InlinePartFileName("<x@y>", "p.png", "bytes"),
              kv::BytesToHex(kv::MD5("<x@y>")) + "-" + bytesDigest + "_p.png");
}

TEST(MailNames, SafeBareNamesStayInTheirFolder)
{
    // Each case gives an attachment name and the bare name it must become.
    struct Case {
        std::string name, safe;
    } cases[] = {
        {"report.pdf", "report.pdf"},
        {"../../etc/passwd", "passwd"},
        {"..\\..\\win.ini", "win.ini"},
        {"/abs/path/x.txt", "x.txt"},
        {"a;b=c.txt", "a_b_c.txt"},
        {"tab\there.txt", "tab_here.txt"},
        {"  spaced name.doc  ", "spaced name.doc"},
        {"trailing...", "trailing"},
        {"..", "_"},
        {".", "_"},
        {"", "_"},
        {"dir/", "_"},
        {"合同.doc", "合同.doc"},
        {"bad\xff\xfe.txt", "bad??.txt"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KvMailNames::SafeBareName(c.name), c.safe) << c.name;
        // Cleaning a cleaned name must give it back unchanged, so the cleaning can be applied
        // twice.
        EXPECT_EQ(KvMailNames::SafeBareName(c.safe), c.safe) << "a safe name stays as it is: " << c.safe;
    }
    std::string longName;
    // 150 copies of a three-byte UTF-8 character make 450 bytes, over the 200-byte limit once
    // ".txt" is added.
    for (int i = 0; i < 150; ++i) longName += "长";
    std::string safe = KvMailNames::SafeBareName(longName + ".txt");
    EXPECT_LE(safe.size(), 200u);
    EXPECT_EQ(safe.substr(safe.size() - 4), ".txt");
    // Converting UTF-8 to UTF-8 gives the text back only if it is valid, so this shows the cut
    // fell between characters.
    EXPECT_EQ(kv::ConvertCharset(safe, "UTF-8", "UTF-8"), safe) << "cut between characters";
    EXPECT_EQ(KvMailNames::SafeBareName(safe), safe);
    EXPECT_EQ(KvMailNames::FileExtension("a.tar.gz"), ".gz");
    EXPECT_EQ(KvMailNames::FileExtension("noext"), "");
}

TEST(EmailCommon, StringRoutinesOfTheMailEngines)
{
    // Non-overlapping replacement gives "xx" for "aaaa", and an empty pattern leaves the text as
    // it was.
    EXPECT_EQ(KvEmailCommon::ReplaceText("aaaa", "aa", "x", false, true), "xx");
    EXPECT_EQ(KvEmailCommon::ReplaceText("aaaa", "", "x", false, true), "aaaa");
    // With 3 both "Ab" are replaced regardless of case; with 2 only the first is.
    EXPECT_EQ(KvEmailCommon::StringReplaceEx("AbAb", "ab", "-", 3), "--");
    EXPECT_EQ(KvEmailCommon::StringReplaceEx("AbAb", "ab", "-", 2), "-Ab");
    // Tokens count from 1, and the empty text between ";;" is token 2 in its own right.
    EXPECT_EQ(KvEmailCommon::GetToken("a;;c", 2, ";"), "");
    EXPECT_EQ(KvEmailCommon::GetToken("a;;c", 3, ";"), "c");
    EXPECT_EQ(KvEmailCommon::TextBetween("x<abc>z", "<", ">"), "abc");
    // Without a closing marker nothing is returned, not the text to the end.
    EXPECT_EQ(KvEmailCommon::TextBetween("x<abc", "<", ">"), "");
    EXPECT_EQ(KvEmailCommon::BytesToHex("abc"), "616263");
    // Positions count from 1: the search starts at the fourth character and finds "c" at the
    // sixth.
    EXPECT_EQ(KvEmailCommon::PosFrom("c", "abcabc", 4), 6u);
}

TEST(EmailCommon, ANewMimeObjectIsEmpty)
{
    TKvMimeObj mime;
    EXPECT_FALSE(mime.Parsed);
    EXPECT_TRUE(mime.Attachments.empty());
    EXPECT_EQ(mime.MailInfo.Subject, "");
    EXPECT_EQ(mime.HtmlPart, nullptr);
    EXPECT_TRUE(mime.MailRecord.empty());
}

TEST(EmailCommon, TheViewFolderFollowsTheCacheHome)
{
    kvtest::TempDir temp;
    // With XDG_CACHE_HOME set, the view folder is beneath it and is created when first asked for.
    setenv("XDG_CACHE_HOME", temp.Path().c_str(), 1);
    EXPECT_EQ(InternetCacheFolder(), temp.Path() + "/Quillmate");
    EXPECT_TRUE(fs::is_directory(temp.Path() + "/Quillmate")) << "created on first use";
    unsetenv("XDG_CACHE_HOME");
    // HOME is saved so it can be restored; an unset HOME is saved as an empty string.
    std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    setenv("HOME", temp.Path().c_str(), 1);
    // Without a cache home, the folder goes under HOME/.cache.
    EXPECT_EQ(InternetCacheFolder(), temp.Path() + "/.cache/Quillmate") << "without a cache home: ~/.cache";
    setenv("HOME", home.c_str(), 1);
}

// ---- privacy and bounds

TEST_F(MailParse, TheViewFolderAndEveryFileAParseWritesAreTheUsersAloneWhateverTheUmask)
{
    // Umask 022 would leave new folders 0755 and new files 0644, readable by others, unless the
    // loader sets modes itself.
    kvtest::UmaskScope umask(022);
    fs::create_directories(ViewFolder());
    // A folder already readable by others must be narrowed by the next load, not only new folders.
    fs::permissions(ViewFolder(), fs::perms(0755));  // as an earlier version left it
    Load("mixed.eml");
    Load("related.eml");
    Load("forwarded.eml");
    // The three loads must have written more than five entries, so the privacy check covers real
    // files.
    EXPECT_GT(std::distance(fs::directory_iterator(ViewFolder()), fs::directory_iterator()), 5);
    EXPECT_EQ(kvtest::PathsNotPrivate(ViewFolder()), std::vector<std::string>{});
}

namespace {

// 100 shifted left by 20 is 104,857,600 bytes, a 100 MiB line.
constexpr std::size_t kHugeLine = 100u << 20;

// A message whose Subject line holds `subjectBytes` letters, with a short body.
std::string LongSubjectMail(std::size_t subjectBytes)
{
    // The Date header comes after the long Subject, so cutting that line must not lose the headers
    // after it.
    return "From: li@example.com\r\nSubject: " + std::string(subjectBytes, 's') +
           "\r\nDate: Tue, 05 Mar 2024 14:07:09 +0800\r\nContent-Type: text/plain\r\n\r\nthe body after it\r\n";
}

// A multipart message whose text part carries one header line of `lineBytes` letters.
std::string LongPartHeaderMail(std::size_t lineBytes)
{
    // The long line sits in a part's headers, so bounding must reach past the top header block
    // into the parts.
    return "From: li@example.com\r\nSubject: part\r\nContent-Type: multipart/mixed; boundary=\"b\"\r\n\r\n"
           "--b\r\nContent-Type: text/plain\r\nX-Long: " + std::string(lineBytes, 'p') +
           "\r\n\r\nthe part's body\r\n--b\r\nContent-Type: application/octet-stream\r\n"
           "Content-Disposition: attachment; filename=\"a.bin\"\r\n\r\nxyz\r\n--b--\r\n";
}

// A message whose header part holds `lines` filler lines of 600 bytes before its Subject.
std::string ManyHeaderLinesMail(int lines)
{
    std::string mail = "From: li@example.com\r\n";
    // Each filler line is 10 + 600 + 2 = 612 bytes, so 2000 of them make 1,224,000 bytes ahead of
    // the Subject.
    for (int i = 0; i < lines; ++i) mail += "X-Filler: " + std::string(600, 'f') + "\r\n";
    return mail + "Subject: last\r\nContent-Type: text/plain\r\n\r\nthe body after it\r\n";
}

// A message forwarding one whose Subject line holds `subjectBytes` letters.
std::string ForwardedLongSubjectMail(std::size_t subjectBytes)
{
    // The long Subject belongs to the forwarded message, inside a message/rfc822 part.
    return "From: li@example.com\r\nSubject: fw\r\nContent-Type: multipart/mixed; boundary=\"f\"\r\n\r\n"
           "--f\r\nContent-Type: text/plain\r\n\r\nforwarding\r\n"
           "--f\r\nContent-Type: message/rfc822\r\n\r\nFrom: boss@example.cn\r\nSubject: " +
           std::string(subjectBytes, 'w') + "\r\n\r\ninner body\r\n--f--\r\n";
}

}  // namespace

// GMime's header reader takes far more than linear time and memory on one long line: every header part is cut to
// its bounds before the parse, and the rest of the message parses as before.
TEST_F(MailParse, HeaderPartsAreCutToTheirBoundsAndTheRestParses)
{
    using KvEmailCommon::kMaxHeaderLine;
    // Each row gives the message, the Subject expected after bounding, text the preview must show
    // and the attachment count.
    struct Row {
        const char* name;
        std::string mail;
        std::string subject;
        std::string shown;  // text the preview shows
        std::size_t attachments;
    } rows[] = {
        {"a 100 MB Subject line", LongSubjectMail(kHugeLine), std::string(kMaxHeaderLine - 9, 's'), "the body after it", 0},
        {"a 100 MB header line in a part", LongPartHeaderMail(kHugeLine), "part", "the part's body", 1},
        {"a header part over 1 MB", ManyHeaderLinesMail(2000), "", "the body after it", 0},
        {"a forwarded message's 100 MB Subject line", ForwardedLongSubjectMail(kHugeLine), "fw", "forwarding", 1},
    };
    for (Row& row : rows) {
        SCOPED_TRACE(row.name);
        TKvMimeObj mime;
        LoadMailFromBytes(mime, row.mail, contentIds_);
        EXPECT_EQ(mime.MailInfo.Subject, row.subject);
        // Size is the length of the whole input, before any cut.
        EXPECT_EQ(mime.MailInfo.Size, static_cast<std::int64_t>(row.mail.size()));
        EXPECT_NE(Preview(mime).find(row.shown), std::string::npos);
        EXPECT_EQ(mime.Attachments.size(), row.attachments);
        EXPECT_LT(mime.MailInfo.AttachName.size(), kMaxHeaderLine);
        // Swapping with an empty string frees each 100 MB message before the next row is built.
        std::string().swap(row.mail);
    }
}

TEST(EmailCommon, BoundHeadersCutsHeaderLinesOnly)
{
    using KvEmailCommon::BoundHeaders;
    using KvEmailCommon::kMaxHeaderLine;
    const std::string longLine(kMaxHeaderLine + 10, 'L');
    const std::string cutLine(kMaxHeaderLine, 'L');
    struct Row {
        const char* name;
        std::string in;
        // A row with no expected output means the returned view must point into the input itself.
        std::string out;  // empty: the bytes themselves, not copied
    } rows[] = {
        {"an ordinary message", "Subject: a\r\n\r\nbody\r\n", ""},
        {"a long body line", "Subject: a\r\n\r\n" + longLine + "\r\n", ""},
        {"a long header line keeps its line end", longLine + "\r\nSubject: a\r\n\r\nbody\r\n",
         cutLine + "\r\nSubject: a\r\n\r\nbody\r\n"},
        {"a long line in a part's header",
         "Content-Type: multipart/mixed; boundary=b\n\n--b\nX: " + longLine + "\n\n" + longLine + "\n--b--\n",
         "Content-Type: multipart/mixed; boundary=b\n\n--b\nX: " + longLine.substr(0, kMaxHeaderLine - 3) + "\n\n" +
             longLine + "\n--b--\n"},
        {"a long line after a line that is no declared boundary",
         "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n--c\r\n" + longLine + "\r\n", ""},
        {"a folded boundary parameter",
         "Content-Type: multipart/mixed;\r\n boundary=\"b\"\r\n\r\n--b  \r\nX: " + longLine + "\r\n\r\nz\r\n",
         "Content-Type: multipart/mixed;\r\n boundary=\"b\"\r\n\r\n--b  \r\nX: " +
             longLine.substr(0, kMaxHeaderLine - 3) + "\r\n\r\nz\r\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::string cut;
        // The returned view refers to either the input or the cut string, so cut must outlive it.
        const std::string_view bounded = BoundHeaders(row.in, cut);
        if (row.out.empty()) {
            // Same data pointer and size show the input was passed through without a copy.
            EXPECT_EQ(bounded.data(), row.in.data());
            EXPECT_EQ(bounded.size(), row.in.size());
        } else {
            EXPECT_EQ(std::string(bounded), row.out);
        }
    }
}
