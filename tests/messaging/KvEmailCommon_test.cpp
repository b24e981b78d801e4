#include "Codecs.h"
#include "Exception.h"
#include "KvEmailCommon.h"
#include "KvHtmlParser.h"
#include "KvMailNames.h"
#include "KvMailPreview.h"
#include "KvTestSupport.h"

#include <QTimeZone>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Points the view folder at a fresh temporary folder for each test.
class MailParse : public ::testing::Test {
protected:
    void SetUp() override { setenv("XDG_CACHE_HOME", temp_.Path().c_str(), 1); }
    void TearDown() override { unsetenv("XDG_CACHE_HOME"); }

    std::string ViewFolder() const { return temp_.Path() + "/Quillmate"; }
    static std::string Fixture(const std::string& name)
    {
        return kvtest::ReadFile(kvtest::SourceDir() + "/tests/messaging/fixtures/mail/" + name);
    }
    TKvMimeObj Load(const std::string& fixture)
    {
        TKvMimeObj mime;
        LoadMailFromBytes(mime, Fixture(fixture), contentIds_);
        return mime;
    }
    static std::string Preview(const TKvMimeObj& mime) { return kvtest::ReadFile(mime.HtmlFile); }
    static kv::TDateTime At(int y, int mo, int d, int h, int mi, int s, int offsetHours)
    {
        return kv::DateTimeFromQt(QDateTime(QDate(y, mo, d), QTime(h, mi, s), QTimeZone(offsetHours * 3600)));
    }

    kvtest::TempDir temp_;
    TKvContentIdMap contentIds_;
};

}  // namespace

TEST_F(MailParse, SinglePartPlainTextIsItsOwnBodyAndKeepsItsLines)
{
    std::string bytes = Fixture("plain.eml");
    TKvMimeObj mime = Load("plain.eml");
    const TKvMailInfo& info = mime.MailInfo;
    EXPECT_EQ(info.Subject, "Price list <2009>");
    EXPECT_EQ(info.From, "Li Si <li@example.cn>");
    EXPECT_EQ(KvMailNames::DateStamp(info.Date), KvMailNames::DateStamp(At(2009, 3, 3, 10, 20, 30, 8)));
    EXPECT_EQ(info.Size, static_cast<std::int64_t>(bytes.size()));
    EXPECT_TRUE(info.UnRead);
    EXPECT_FALSE(info.IsImportant);
    EXPECT_EQ(info.AttachName, "");
    EXPECT_TRUE(mime.Attachments.empty());
    EXPECT_TRUE(mime.Parsed);
    EXPECT_EQ(mime.HtmlPart, nullptr);
    EXPECT_EQ(mime.HtmlFile, KvMailNames::PreviewPagePath(info.Subject, info.Date));
    EXPECT_EQ(fs::path(mime.HtmlFile).parent_path(), fs::path(ViewFolder()));

    std::string preview = Preview(mime);
    EXPECT_NE(preview.find("the price of &lt;b&gt;bolts&lt;/b&gt; is 5 &amp; 6 yuan.\n  indented line\n李四"),
              std::string::npos)
        << preview;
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
    std::string png = kv::DecodeBase64(
        "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR4nGNg+P//PwAF/gL+p6aBAAAAAElFTkSuQmCC");
    TKvMimeObj mime = Load("related.eml");
    EXPECT_EQ(mime.MailInfo.Subject, "新产品");
    EXPECT_TRUE(mime.Attachments.empty()) << "inline parts are not attachments";
    EXPECT_EQ(mime.MailInfo.AttachName, "");

    const std::string pic = KvMailNames::InlinePartFileName("<pic1@quill>", "pic1.png");
    const std::string bg = KvMailNames::InlinePartFileName("<bg@quill>", "bg.gif");
    const std::string noname = KvMailNames::InlinePartFileName("<noname@quill>", "");
    const std::string song = KvMailNames::InlinePartFileName("song@quill", "song.mp3");
    EXPECT_EQ(pic.substr(32), "_pic1.png");
    EXPECT_EQ(contentIds_.Count(), 4);
    EXPECT_EQ(contentIds_.Value("pic1@quill"), pic);
    EXPECT_EQ(contentIds_.Value("BG@QUILL"), bg) << "ids are looked up without regard to case";
    EXPECT_EQ(contentIds_.Value("noname@quill"), noname) << "a picture without a file name is still unpacked";
    EXPECT_EQ(contentIds_.Value("song@quill"), song) << "an id without brackets is taken whole";
    EXPECT_EQ(kvtest::ReadFile(ViewFolder() + "/" + pic), png);
    EXPECT_TRUE(kvtest::FileExists(ViewFolder() + "/" + bg));
    EXPECT_EQ(kvtest::ReadFile(ViewFolder() + "/" + song), "ID3 fake music");

    TKvHtmlParser preview;
    preview.LoadFromString(Preview(mime));
    TKvWebElementCollection images = preview.Elements.Tags("img");
    ASSERT_EQ(images.GetCount(), 3);
    EXPECT_EQ(images.GetItem(0)->GetAttribute("src"), pic);
    EXPECT_EQ(images.GetItem(1)->GetAttribute("src"), pic) << "trimmed, prefix without regard to case";
    EXPECT_TRUE(images.GetItem(2)->HasAttribute("src"));
    EXPECT_EQ(images.GetItem(2)->GetAttribute("src"), "") << "an id no part declared";
    EXPECT_EQ(preview.Document().Body()->GetAttribute("background"), bg);
    EXPECT_EQ(preview.Elements.Tags("table").GetItem(0)->GetAttribute("background"), bg);
    EXPECT_EQ(preview.Elements.Tags("td").GetItem(0)->GetAttribute("background"), noname);
    EXPECT_EQ(preview.Elements.Tags("embed").GetItem(0)->GetAttribute("src"), song);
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

    std::string pdfPath = KvMailNames::AttachmentPath("contract.pdf", info.Date);
    std::string docPath = KvMailNames::AttachmentPath("报价单.doc", info.Date);
    std::string pdf = kvtest::ReadFile(pdfPath);
    EXPECT_EQ(pdf.substr(0, 8), "%PDF-1.4");
    std::string pdfSize = std::to_string(pdf.size());
    EXPECT_EQ(mime.Attachments,
              (std::vector<std::string>{"contract.pdf=" + pdfSize + "=" + pdfPath, "报价单.doc=9=" + docPath}));
    EXPECT_EQ(info.AttachName, "contract.pdf=" + pdfSize + ";报价单.doc=9");
    EXPECT_EQ(kvtest::ReadFile(docPath), "doc bytes");
    EXPECT_EQ(fs::path(pdfPath).extension(), ".pdf");

    kvtest::WriteFile(pdfPath, "kept");
    Load("mixed.eml");
    EXPECT_EQ(kvtest::ReadFile(pdfPath), "kept") << "an unpacked attachment is written only once";
}

TEST_F(MailParse, BodiesAndHeadersInChineseCharsets)
{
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

TEST_F(MailParse, ForwardedMessagesWithAFileNameAreAttachments)
{
    TKvMimeObj mime = Load("forwarded.eml");
    std::string preview = Preview(mime);
    EXPECT_NE(preview.find("See the forwarded mail."), std::string::npos);
    EXPECT_EQ(preview.find("inner html"), std::string::npos) << "a forwarded message's body is not this body";
    ASSERT_EQ(mime.Attachments.size(), 1u);
    std::string path = KvMailNames::AttachmentPath("原始邮件.eml", mime.MailInfo.Date);
    std::string forwarded = kvtest::ReadFile(path);
    EXPECT_NE(forwarded.find("From: boss@example.cn"), std::string::npos);
    EXPECT_EQ(mime.Attachments[0], "原始邮件.eml=" + std::to_string(forwarded.size()) + "=" + path);
}

TEST_F(MailParse, ALaterMultipartWithoutTextKeepsTheBody)
{
    TKvMimeObj mime = Load("later-multipart.eml");
    EXPECT_NE(Preview(mime).find("the real body"), std::string::npos);
    EXPECT_EQ(mime.MailInfo.AttachName, "a.zip=6");
}

TEST_F(MailParse, BrokenMailGivesABestEffortRecord)
{
    TKvMimeObj headerOnly = Load("header-only.eml");
    EXPECT_EQ(headerOnly.MailInfo.Subject, "only headers");
    EXPECT_TRUE(headerOnly.Parsed);
    EXPECT_TRUE(kvtest::FileExists(headerOnly.HtmlFile));

    TKvMimeObj truncated = Load("truncated.eml");
    EXPECT_EQ(truncated.MailInfo.Subject, "truncated");
    EXPECT_NE(Preview(truncated).find("body before the cut"), std::string::npos);
    ASSERT_EQ(truncated.Attachments.size(), 1u);
    EXPECT_EQ(truncated.Attachments[0].substr(0, 9), "data.bin=");

    const std::string garbage[] = {"", "garbage without any header", std::string("\0\0\xff\xfe", 4),
                                   "Content-Type: multipart/mixed; boundary=x\r\n\r\n--x\r\n--x\r\n--x--",
                                   "Subject: =?gb2312?B?broken?=\r\nDate: not a date\r\n\r\nbody"};
    for (const std::string& bytes : garbage) {
        TKvMimeObj mime;
        LoadMailFromBytes(mime, bytes, contentIds_);
        EXPECT_TRUE(mime.Parsed);
        EXPECT_EQ(mime.MailInfo.Size, static_cast<std::int64_t>(bytes.size()));
        EXPECT_TRUE(kvtest::FileExists(mime.HtmlFile));
    }
    TKvMimeObj noDate;
    LoadMailFromBytes(noDate, "Subject: x\r\n\r\nbody", contentIds_);
    EXPECT_EQ(noDate.MailInfo.Date, 0) << "a missing date keeps the default";
}

TEST_F(MailParse, HostileNamesStayInTheViewFolder)
{
    TKvMimeObj mime = Load("hostile-names.eml");
    std::vector<std::string> names;
    for (const std::string& entry : mime.Attachments) {
        std::string name = kv::GetToken(entry, 1, "=");
        std::string path = kv::GetToken(entry, 3, "=");
        names.push_back(name);
        EXPECT_EQ(fs::path(path).parent_path(), fs::path(ViewFolder())) << entry;
        EXPECT_TRUE(kvtest::FileExists(path)) << entry;
        EXPECT_LE(fs::path(path).filename().string().size(), 255u);
    }
    ASSERT_EQ(names.size(), 6u);
    EXPECT_EQ(names[0], "passwd");
    EXPECT_EQ(names[1], "win.ini");
    EXPECT_EQ(names[2], "a_b_c.txt") << "the list separators are taken out";
    EXPECT_EQ(names[3], "x_y.sh");
    EXPECT_EQ(names[4], "_");
    EXPECT_LE(names[5].size(), 200u);
    EXPECT_EQ(fs::path(names[5]).extension(), ".txt");
    EXPECT_EQ(contentIds_.Value("evil-pic").substr(32), "_pic.png");

    std::vector<std::string> written;
    for (const auto& item : fs::recursive_directory_iterator(temp_.Path())) written.push_back(item.path().string());
    for (const std::string& path : written)
        EXPECT_TRUE(path == ViewFolder() || fs::path(path).parent_path() == fs::path(ViewFolder())) << path;
}

TEST_F(MailParse, ThePreviewIsSafeToShow)
{
    TKvMimeObj mime = Load("hostile-names.eml");
    std::string preview = Preview(mime);
    for (const char* banned : {"<script", "alert(", "onload", "onerror", "javascript", "JaVa", "refresh", "<base",
                               "srcdoc", "evil.example"})
        EXPECT_EQ(preview.find(banned), std::string::npos) << banned << " in " << preview;
    EXPECT_NE(preview.find("visible text"), std::string::npos);
    EXPECT_NE(preview.find("<head><meta charset=\"utf-8\"><meta http-equiv=\"Content-Security-Policy\" content=\"" +
                           std::string(KvMailPreview::kContentSecurityPolicy) + "\">"),
              std::string::npos)
        << preview;
    EXPECT_NE(preview.find(contentIds_.Value("evil-pic")), std::string::npos);

    TKvMimeObj related = Load("related.eml");
    std::string relatedPreview = Preview(related);
    EXPECT_EQ(relatedPreview.find("gb2312"), std::string::npos) << "the page is written as UTF-8 and says so";
    EXPECT_EQ(relatedPreview.find("charset=\"utf-8\""), relatedPreview.rfind("charset=\"utf-8\""));
}

TEST_F(MailParse, AViewFolderThatCannotBeWrittenRaisesTheFileError)
{
    std::string blocker = temp_.File("not-a-folder");
    kvtest::WriteFile(blocker, "x");
    setenv("XDG_CACHE_HOME", blocker.c_str(), 1);
    TKvMimeObj mime;
    try {
        LoadMailFromBytes(mime, Fixture("mixed.eml"), contentIds_);
        FAIL() << "no exception";
    } catch (const Exception& error) {
        EXPECT_EQ(error.Message().rfind("Cannot create file \"" + blocker + "/Quillmate/", 0), 0u) << error.Message();
    }
    EXPECT_FALSE(mime.Parsed);
    EXPECT_EQ(mime.HtmlPart, nullptr);
}

TEST_F(MailParse, TheStreamIsReadFromItsStartAndTheMapClearedFirst)
{
    std::string bytes = Fixture("plain.eml");
    std::istringstream stream(bytes);
    stream.seekg(0, std::ios::end);
    contentIds_.Add("stale", "old");
    TKvMimeObj mime;
    mime.Attachments.push_back("stale=1=x");
    LoadMailFromStream(mime, stream, contentIds_);
    EXPECT_EQ(mime.MailInfo.Subject, "Price list <2009>");
    EXPECT_EQ(mime.MailInfo.Size, static_cast<std::int64_t>(bytes.size()));
    EXPECT_EQ(contentIds_.Count(), 0);
    EXPECT_TRUE(mime.Attachments.empty());
}

TEST(MailNames, DerivedNamesTakeTheWholeDate)
{
    kv::TDateTime date = kv::DateTimeFromQt(QDateTime(QDate(2009, 3, 5), QTime(14, 15, 16, 7)));
    kv::TDateTime minuteLater = kv::DateTimeFromQt(QDateTime(QDate(2009, 3, 5), QTime(14, 16, 16, 7)));
    EXPECT_EQ(KvMailNames::DateStamp(date), "2009-03-05 14:15:16:007");
    EXPECT_NE(KvMailNames::PreviewPageName("s", date), KvMailNames::PreviewPageName("s", minuteLater));
    EXPECT_NE(KvMailNames::AttachmentFileName("a.pdf", date), KvMailNames::AttachmentFileName("a.pdf", minuteLater));
    EXPECT_NE(KvMailNames::MailFileName("f", "s", date, 1), KvMailNames::MailFileName("f", "s", minuteLater, 1));
    EXPECT_NE(KvMailNames::MailFileName("f", "s", date, 1), KvMailNames::MailFileName("f", "s", date, 2));

    // Hashes are taken over the GBK bytes of the text.
    std::string gbk = kv::Utf8ToGbk("报价2009-03-05 14:15:16:007");
    EXPECT_EQ(KvMailNames::PreviewPageName("报价", date), kv::BytesToHex(kv::MD5(gbk)) + ".html");
    EXPECT_EQ(KvMailNames::AttachmentFileName("报价.PDF", date),
              kv::BytesToHex(kv::MD5(kv::Utf8ToGbk("报价.PDF2009-03-05 14:15:16:007"))) + ".PDF");
    std::string eml = KvMailNames::MailFileName("a <b@c>", "s", date, 12);
    EXPECT_EQ(eml, kv::BytesToHex(kv::MD5("a <b@c>s2009-03-05 14:15:16:00712")) + ".eml");
    EXPECT_EQ(KvMailNames::InlinePartFileName("<x@y>", "p.png"), kv::BytesToHex(kv::MD5("<x@y>")) + "_p.png");
}

TEST(MailNames, SafeBareNamesStayInTheirFolder)
{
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
        EXPECT_EQ(KvMailNames::SafeBareName(c.safe), c.safe) << "a safe name stays as it is: " << c.safe;
    }
    std::string longName;
    for (int i = 0; i < 150; ++i) longName += "长";
    std::string safe = KvMailNames::SafeBareName(longName + ".txt");
    EXPECT_LE(safe.size(), 200u);
    EXPECT_EQ(safe.substr(safe.size() - 4), ".txt");
    EXPECT_EQ(kv::ConvertCharset(safe, "UTF-8", "UTF-8"), safe) << "cut between characters";
    EXPECT_EQ(KvMailNames::SafeBareName(safe), safe);
    EXPECT_EQ(KvMailNames::FileExtension("a.tar.gz"), ".gz");
    EXPECT_EQ(KvMailNames::FileExtension("noext"), "");
}

TEST(EmailCommon, StringRoutinesOfTheMailEngines)
{
    EXPECT_EQ(KvEmailCommon::ReplaceText("aaaa", "aa", "x", false, true), "xx");
    EXPECT_EQ(KvEmailCommon::ReplaceText("aaaa", "", "x", false, true), "aaaa");
    EXPECT_EQ(KvEmailCommon::StringReplaceEx("AbAb", "ab", "-", 3), "--");
    EXPECT_EQ(KvEmailCommon::StringReplaceEx("AbAb", "ab", "-", 2), "-Ab");
    EXPECT_EQ(KvEmailCommon::GetToken("a;;c", 2, ";"), "");
    EXPECT_EQ(KvEmailCommon::GetToken("a;;c", 3, ";"), "c");
    EXPECT_EQ(KvEmailCommon::TextBetween("x<abc>z", "<", ">"), "abc");
    EXPECT_EQ(KvEmailCommon::TextBetween("x<abc", "<", ">"), "");
    EXPECT_EQ(KvEmailCommon::BytesToHex("abc"), "616263");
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
    setenv("XDG_CACHE_HOME", temp.Path().c_str(), 1);
    EXPECT_EQ(InternetCacheFolder(), temp.Path() + "/Quillmate");
    EXPECT_TRUE(fs::is_directory(temp.Path() + "/Quillmate")) << "created on first use";
    unsetenv("XDG_CACHE_HOME");
    std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    setenv("HOME", temp.Path().c_str(), 1);
    EXPECT_EQ(InternetCacheFolder(), temp.Path() + "/.cache/Quillmate") << "without a cache home: ~/.cache";
    setenv("HOME", home.c_str(), 1);
}
