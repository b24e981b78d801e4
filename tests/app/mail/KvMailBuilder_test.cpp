/*
 * Checks the mail builder against committed messages, against its own reader and against Python's
 * email package, and pins down its header, part and encoding helpers. The fixture copies pictures
 * and attachments into a per-test folder under the system temporary folder, and its builder runs
 * on a fixed clock and a repeating random source so each build gives the same bytes. ParseBack
 * hands a built message to the reader, which unpacks files under a per-fixture cache folder and
 * adds content ids to one map for the whole test. Golden files are compared byte for byte only
 * under the temporary root they were made under, since picture ids digest paths.
 */
#include "Codecs.h"
#include "Exception.h"
#include "KvEmailCommon.h"
#include "KvMailBuilder.h"
#include "KvMailNames.h"
#include "KvTestSupport.h"

#include <QTimeZone>
#include <QUrl>
#include <cstdlib>
#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <iostream>
#include <iterator>
#include <memory>
#include <regex>
#include <set>
#include <sstream>

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// Eight upper-case hex digits, an underscore, eight more and a fixed suffix; boundaries from both
// the real and the fixed builder must match it whole.
const char* const kBoundaryPattern = "^[0-9A-F]{8}_[0-9A-F]{8}_Orvane_Boundary$";

// A clock whose tick moves on at every reading and a random source that repeats, so a build is the same bytes
// every time.
TKvMailClock FixedClock()
{
    // Held by shared_ptr so every copy of the clock, the one inside the builder included, advances
    // the same counter and seed.
    auto tick = std::make_shared<std::uint32_t>(0x00A1B2C0);
    auto seed = std::make_shared<std::uint32_t>(12345);
    TKvMailClock clock;
    // The moment carries a +08:00 offset and milliseconds; the Date header drops the milliseconds,
    // which is why the parse-back test compares stamps of a time without them.
    clock.Now = [] { return QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9, 123), QTimeZone(8 * 3600)); };
    // Post-increment: the first reading returns the starting value and each later one is one more,
    // so two boundaries taken in a row differ.
    clock.TickMs = [tick] { return (*tick)++; };
    // Returns at once; the tick still moves on at each reading, so nothing waits on real time
    // passing.
    clock.Sleep1Ms = [] {};
    // A linear congruential step in 32-bit unsigned arithmetic, which wraps modulo 2^32; the shift
    // keeps 31 bits and the modulo folds 2147483647 to zero, so results lie in 0..2147483646.
    clock.Random = [seed] {
        *seed = *seed * 1103515245u + 12345u;
        return (*seed >> 1) % 2147483647u;
    };
    return clock;
}

std::string Fixture(const std::string& name)
{
    // Reads the committed copy of a fixture, the reference that unpacked files and attachment
    // sizes are compared with.
    return kvtest::ReadFile(kvtest::SourceDir() + "/tests/app/mail/data/" + name);
}

// Text before the first colon; a line without one comes back whole, because find gives npos and
// substr then takes everything.
std::string HeaderName(const std::string& line) { return line.substr(0, line.find(':')); }

// The header fields of a built message (everything before the first empty line), continuation lines joined.
std::vector<std::string> HeaderBlock(const TKvBuiltMessage& message)
{
    // Example: "Subject: =?A?=" followed by " =?B?=" gives one entry, "Subject: =?A?= =?B?=",
    // since the continuation keeps its leading blank.
    std::vector<std::string> header;
    for (const std::string& line : message.Lines) {
        // The first empty line ends the top-level header, so part headers further down are never
        // read.
        if (line.empty()) break;
        // A continuation line before any field starts its own entry instead of being lost.
        if (line[0] == ' ' && !header.empty())
            header.back() += line;
        else
            header.push_back(line);
    }
    return header;
}

std::string HeaderValue(const TKvBuiltMessage& message, const std::string& name)
{
    for (const std::string& line : HeaderBlock(message))
        if (HeaderName(line) == name) return line.substr(name.size() + 2);
    return {};
}

// The committed messages were built from pictures under this folder: their content ids are digests of the paths,
// so the bytes match only where the temporary folder is the same.
const fs::path kGoldenTempRoot = "/tmp";

// Picture content ids are MD5 digests of the picture paths, so another temporary root changes the
// ids and with them the bytes.
bool GoldenBytesComparable() { return fs::temp_directory_path() == kGoldenTempRoot; }

// Pictures and files at a fixed path in the temporary folder, so content ids made from their paths come out the
// same on every machine.
class MailBuilder : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The reader unpacks parsed parts under this cache folder, so each fixture gets its own
        // and the tests read the unpacked files back from it.
        setenv("XDG_CACHE_HOME", view_.Path().c_str(), 1);
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // One folder per test name keeps picture paths, and so their content ids, fixed for each
        // test; removing it first clears what an interrupted run left.
        folder_ = (fs::temp_directory_path() / "quillmate-mail-builder" / name).string();
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        for (const char* file : {"pic1.png", "pic2.jpg", "bg.gif", "song.mp3", "quote.pdf"})
            fs::copy_file(kvtest::SourceDir() + "/tests/app/mail/data/" + file, folder_ + "/" + file);
        // Both copies are of quote.pdf, so attachments under a Chinese or an over-long name unpack
        // to bytes equal to the quote.pdf fixture.
        fs::copy_file(folder_ + "/quote.pdf", folder_ + "/报价单.pdf");
        fs::copy_file(folder_ + "/quote.pdf", folder_ + "/" + LongName());
        // A file that exists but is not a picture, for the embedding rules.
        kvtest::WriteFile(folder_ + "/notes.txt", "not a picture\n");
    }
    void TearDown() override
    {
        fs::remove_all(folder_);
        unsetenv("XDG_CACHE_HOME");
    }

    std::string Path(const std::string& name) const { return folder_ + "/" + name; }
    // A name longer than one encoded word can hold.
    static std::string LongName()
    {
        // Seven characters, six CJK at three UTF-8 bytes and an emoji at four, make 22 bytes;
        // eight rounds plus ".pdf" give 180 bytes, and the file-name test checks its encoded word
        // is longer than 75 characters.
        std::string name;
        for (int i = 0; i < 8; ++i) name += "季度报价单镕😀";
        return name + ".pdf";
    }

    TKvMailDraft HtmlDraft() const
    {
        TKvMailDraft draft;
        draft.Form = TKvMailDraft::TForm::Html;
        draft.From = "张三 <zhang@example.com>";
        draft.Subject = "报价单 王镕 😀 2024";
        draft.To = {"wang@example.com", "li@example.com"};
        draft.CC = {"boss@example.com"};
        draft.HtmlText = "<!DOCTYPE html>\n<html>\n<head>\n"
                         "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\n"
                         "<title>报价</title>\n</head>\n<body>\n"
                         "<p>您好，王镕先生、李喆女士 😀</p>\n"
                         "<p><img src=\"" + Path("pic1.png") + "\"> <img src=\"file://" + Path("pic1.png") +
                         "\"> <img src=\"" + Path("pic2.jpg") + "\"></p>\n"
                         "<p><img src=\"http://example.com/logo.png\"><img src=\"" + Path("missing.png") + "\"></p>\n"
                         "<p>A long line of text to show that quoted-printable soft line breaks keep every line "
                         "within seventy-six characters: 镕镕镕镕镕镕镕镕镕镕喆喆喆喆喆.</p>\n"
                         "</body>\n</html>\n";
        draft.BodyText = "您好，王镕先生、李喆女士 😀\n附件是报价单。";
        // Music and background become parts under the fixed ids kSongId and kBackgroundId, which
        // with the two pictures is why the parse-back expects four content ids.
        draft.MusicFile = Path("song.mp3");
        draft.BackgroundFile = Path("bg.gif");
        draft.Attachments = {Path("报价单.pdf")};
        return draft;
    }

    TKvMailDraft PlainDraft(bool withAttachment) const
    {
        TKvMailDraft draft;
        draft.Form = TKvMailDraft::TForm::Plain;
        draft.From = "zhang@example.com";
        draft.Subject = "纯文本 镕";
        draft.To = {"a@example.com"};
        // Lines end in CRLF here, unlike the HTML draft's LF.
        draft.BodyText = "您好 王镕 😀\r\n第二行 喆";
        // The over-long name, so the plain form with an attachment exercises split file-name
        // parameters.
        if (withAttachment) draft.Attachments = {Path(LongName())};
        return draft;
    }

    // The committed message, or a fresh one written in its place when QUILLMATE_UPDATE_GOLDEN is set.
    static void ExpectGolden(const std::string& name, const TKvBuiltMessage& message)
    {
        const std::string path = kvtest::SourceDir() + "/tests/app/mail/data/" + name;
        // Written before the comparison, so an update run compares the new file with itself and
        // passes wherever bytes can be compared.
        if (std::getenv("QUILLMATE_UPDATE_GOLDEN")) kvtest::WriteFile(path, message.Text());
        // Under another temporary root only a note is printed; the parse-back tests still check
        // the same messages by content.
        if (!GoldenBytesComparable()) {
            std::cout << name << ": not compared byte for byte, the temporary folder is not " << kGoldenTempRoot << "\n";
            return;
        }
        EXPECT_EQ(kvtest::ReadFile(path), message.Text()) << name;
    }

    TKvMimeObj ParseBack(const TKvBuiltMessage& message)
    {
        TKvMimeObj mime;
        std::istringstream stream(message.Text());
        // Ids the reader finds are added to contentIds_, which is never cleared between calls, so
        // a test that parses twice sees both messages' ids together.
        LoadMailFromStream(mime, stream, contentIds_);
        return mime;
    }

    kvtest::TempDir view_;
    std::string folder_;
    TKvContentIdMap contentIds_;
    // Each test gets a new fixture, so the tick and the seed start over and every test builds the
    // same bytes on every run.
    TKvMailBuilder builder_{FixedClock()};
};

}  // namespace

// ---- golden messages ----

TEST_F(MailBuilder, HtmlFormIsTheCommittedMessage)
{
    // Boundaries come from the fixed clock's readings, so building anything else with builder_
    // earlier in this test would change these bytes.
    ExpectGolden("html-form.eml", builder_.BuildHtmlMessage(HtmlDraft()));
}

TEST_F(MailBuilder, PlainFormIsTheCommittedMessage)
{
    ExpectGolden("plain-form.eml", builder_.BuildPlainMessage(PlainDraft(false)));
}

TEST_F(MailBuilder, PlainFormWithAttachmentIsTheCommittedMessage)
{
    ExpectGolden("plain-form-attachment.eml", builder_.BuildPlainMessage(PlainDraft(true)));
}

TEST_F(MailBuilder, HtmlFormParsesBackWithItsBodyPicturesAndAttachment)
{
    TKvMailDraft draft = HtmlDraft();
    TKvMimeObj mime = ParseBack(builder_.BuildHtmlMessage(draft));

    EXPECT_EQ(mime.MailInfo.Subject, draft.Subject);
    EXPECT_EQ(mime.MailInfo.From, "张三 <zhang@example.com>");
    // Compared through DateStamp against a time without milliseconds, since the header carries
    // whole seconds only.
    EXPECT_EQ(KvMailNames::DateStamp(mime.MailInfo.Date),
              KvMailNames::DateStamp(kv::DateTimeFromQt(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9), QTimeZone(8 * 3600)))));
    const std::string preview = kvtest::ReadFile(mime.HtmlFile);
    EXPECT_THAT(preview, HasSubstr("您好，王镕先生、李喆女士 😀"));  // the HTML part, not the plain one
    EXPECT_THAT(preview, HasSubstr("quoted-printable soft line breaks"));

    // Music, background and the two pictures, each resolved to its unpacked file.
    ASSERT_EQ(contentIds_.Count(), 4);
    // The cache folder set in SetUp, with the subfolder the reader unpacks into; contentIds_ maps
    // each id to a file name under it.
    const std::string view = view_.Path() + "/Quillmate/";
    EXPECT_EQ(kvtest::ReadFile(view + contentIds_.Value(TKvMailBuilder::kSongId)), Fixture("song.mp3"));
    EXPECT_EQ(kvtest::ReadFile(view + contentIds_.Value(TKvMailBuilder::kBackgroundId)), Fixture("bg.gif"));
    const std::string pic1 = builder_.PictureId(Path("pic1.png"));
    const std::string pic2 = builder_.PictureId(Path("pic2.jpg"));
    EXPECT_EQ(kvtest::ReadFile(view + contentIds_.Value(pic1)), Fixture("pic1.png"));
    EXPECT_EQ(kvtest::ReadFile(view + contentIds_.Value(pic2)), Fixture("pic2.jpg"));
    EXPECT_THAT(preview, HasSubstr("src=\"" + contentIds_.Value(pic1) + "\""));
    EXPECT_THAT(preview, HasSubstr("background=\"" + contentIds_.Value(TKvMailBuilder::kBackgroundId) + "\""));

    // The reader reports an attachment as its name, '=', and its size in bytes.
    EXPECT_EQ(mime.MailInfo.AttachName, "报价单.pdf=" + std::to_string(Fixture("quote.pdf").size()));
    ASSERT_EQ(mime.Attachments.size(), 1u);
    // Each attachment entry ends in '=' and the unpacked file's path; the text after the last '='
    // is that path.
    const std::string unpacked = mime.Attachments[0].substr(mime.Attachments[0].rfind('=') + 1);
    EXPECT_EQ(kvtest::ReadFile(unpacked), Fixture("quote.pdf"));
}

TEST_F(MailBuilder, PlainFormsParseBackWithTheirText)
{
    // The same contentIds_ serves both rounds; only text and attachment counts are checked, so ids
    // left from the first round do not matter.
    for (bool withAttachment : {false, true}) {
        TKvMimeObj mime = ParseBack(builder_.BuildPlainMessage(PlainDraft(withAttachment)));
        EXPECT_EQ(mime.MailInfo.Subject, "纯文本 镕");
        EXPECT_THAT(kvtest::ReadFile(mime.HtmlFile), HasSubstr("您好 王镕 😀"));
        EXPECT_THAT(kvtest::ReadFile(mime.HtmlFile), HasSubstr("第二行 喆"));
        EXPECT_EQ(mime.Attachments.size(), withAttachment ? 1u : 0u);
    }
}

// ---- what another reader reads ----

namespace {

std::string JsonString(const std::string& text)
{
    // Escapes only quotes and backslashes, which is enough for the row texts, as none holds a
    // control character.
    std::string json = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') json += '\\';
        json += c;
    }
    return json + "\"";
}

}  // namespace

// Texts that must arrive as written: the 48 code points that the two tables of GB18030 read apart (and U+1E3F,
// whose bytes older readers take for another character) go as UTF-8; 镕, 喆 and an emoji, which both tables hold,
// stay GB18030; long texts without a blank go as encoded words. Python's email reads every built message
// (check_mail_python.py), and so does our own reader.
TEST_F(MailBuilder, EveryTextArrivesAsWrittenForPythonAndForUs)
{
    // Rows with asFileName also name an attachment after the text; the others are the long texts,
    // each of whose lines must also fit 78 characters.
    struct Row {
        const char* name;
        std::string text;
        const char* charset;
        bool asFileName;
    } rows[] = {
        {"private-use vertical forms", "竖排逗号：\uE78D\uE78E\uE78F\uE790\uE791\uE792\uE793\uE794\uE795\uE796", "utf-8", true},
        {"private-use radicals", "\uE816\uE817\uE818\uE81E\uE826\uE82B\uE82C\uE831\uE832\uE83B\uE843\uE854\uE855\uE864",
         "utf-8", true},
        {"vertical forms", "竖排︐︑︒︓︔︕︖︗︘︙", "utf-8", true},
        {"radicals", "部首龴龵龶龷龸龹龺龻", "utf-8", true},
        {"extension B", "𠂇𠂉𠃌𡗗𢦏𤇾", "utf-8", true},
        {"m with acute", "拼音ḿ", "utf-8", true},
        {"both tables hold them", "王镕 李喆 😀", "gb18030", true},
        {"1,200 letters without a blank", std::string(1200, 'x'), "gb18030", false},
        {"1,200 characters without a blank", [] {
             std::string text;
             for (int i = 0; i < 400; ++i) text += "镕喆😀";
             return text;
         }(), "gb18030", false},
    };
    kvtest::TempDir out;
    std::string expected = "[";
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        TKvMailDraft draft = HtmlDraft();
        draft.Subject = row.text;
        draft.BodyText = row.text;
        draft.HtmlText = "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\"></head>"
                         "<body><p>" + row.text + "</p></body></html>";
        // Music, background and the draft's attachment are dropped so the only file part is the
        // one named after the text.
        draft.MusicFile.clear();
        draft.BackgroundFile.clear();
        draft.Attachments.clear();
        if (row.asFileName) {
            draft.Attachments = {Path(row.text + ".txt")};
            // Eight bytes, the size the parse-back expects after '='.
            kvtest::WriteFile(draft.Attachments[0], "attached");
        }
        const TKvBuiltMessage message = builder_.BuildHtmlMessage(draft);
        for (const std::string& line : message.Lines) {
            // 998 bytes binds every row; file-name rows may pass 78 because a long encoded file
            // name stays one word on its line.
            EXPECT_LE(line.size(), 998u) << row.name;
            if (!row.asFileName) {
                EXPECT_LE(line.size(), 78u) << row.name << ": " << line;
            }
        }
        const std::string file = std::to_string(i) + ".eml";
        kvtest::WriteFile(out.File(file), message.Text());
        // One JSON entry per message tells the Python script which file to read, the text it must
        // find, the charset expected and the places to look.
        expected += std::string(i ? "," : "") + "{\"file\": \"" + file + "\", \"text\": " + JsonString(row.text) +
                    ", \"charset\": \"" + row.charset + "\", \"places\": [\"subject\", \"plain\", \"html\"" +
                    (row.asFileName ? ", \"file name\"" : "") + "]}";

        TKvMimeObj mime = ParseBack(message);
        EXPECT_EQ(mime.MailInfo.Subject, row.text) << row.name;
        EXPECT_THAT(kvtest::ReadFile(mime.HtmlFile), HasSubstr("<p>" + row.text + "</p>")) << row.name;
        if (row.asFileName) {
            EXPECT_EQ(mime.MailInfo.AttachName, row.text + ".txt=8") << row.name;
        }
    }
    kvtest::WriteFile(out.File("expected.json"), expected + "]");
    const std::string log = out.File("python.log");
    // The script must exit with 0; its log is printed when it does not.
    EXPECT_EQ(kvtest::RunCommand({kvtest::Python3(), kvtest::SourceDir() + "/tests/app/mail/check_mail_python.py", out.Path()},
                                 log),
              0)
        << kvtest::ReadFile(log);
}

TEST_F(MailBuilder, TheCharsetOfAText)
{
    struct Row {
        std::string text;
        const char* charset;
    } rows[] = {
        {"plain ASCII", "GB18030"},          {"王镕 李喆 😀", "GB18030"},       {"竖排逗号：\uE78D", "UTF-8"},
        {"︐", "UTF-8"},                    {"\uE7C7", "UTF-8"},               {"ḿ", "UTF-8"},
        {"𤇾", "UTF-8"},                     {"𤇽", "GB18030"},                  {std::string("bad \xFF byte"), "UTF-8"},
    };
    // A text holding one of the set-apart code points, or bytes that are not valid UTF-8, goes as
    // UTF-8; the others, plain ASCII included, are GB18030.
    for (const Row& row : rows) EXPECT_STREQ(KvMime::TextCharset(row.text), row.charset) << row.text;
}

TEST_F(MailBuilder, FileNamesGoBesideTheirEncodedWordAsRfc2231Parameters)
{
    // A plain ASCII name needs no extended parameter, so none is made.
    EXPECT_TRUE(KvMime::ExtendedParameter("filename", "report 2024.pdf").empty());
    EXPECT_THAT(KvMime::ExtendedParameter("filename", "报价单.pdf"),
                ElementsAre("filename*=UTF-8''%E6%8A%A5%E4%BB%B7%E5%8D%95.pdf"));
    // Characters that would end an encoded word or a percent escape are escaped too: '=' as %3D,
    // '?' as %3F, blank as %20, '%' as %25.
    EXPECT_THAT(KvMime::ExtendedParameter("name", "=?x?= 100%"), ElementsAre("name*=UTF-8''%3D%3Fx%3F%3D%20100%25"));
    // Sections each fit a folded line and never split a character.
    const std::vector<std::string> sections = KvMime::ExtendedParameter("filename", LongName());
    ASSERT_GT(sections.size(), 2u);
    std::string joined;
    for (std::size_t i = 0; i < sections.size(); ++i) {
        // Sections are numbered from zero and only the first carries the charset with its empty
        // language, UTF-8''.
        const std::string head = "filename*" + std::to_string(i) + "*=" + (i == 0 ? "UTF-8''" : "");
        ASSERT_EQ(sections[i].compare(0, head.size(), head), 0) << sections[i];
        EXPECT_LE(sections[i].size(), 70u);
        const std::string piece = QUrl::fromPercentEncoding(QByteArray::fromStdString(sections[i].substr(head.size())))
                                      .toStdString();
        // Decoding one section alone turns an incomplete UTF-8 sequence into the replacement
        // character, bytes EF BF BD, so their absence shows each cut fell between characters.
        EXPECT_EQ(piece.find("\xEF\xBF\xBD"), std::string::npos) << "a character was split";
        joined += piece;
    }
    EXPECT_EQ(joined, LongName());

    TKvBuiltMessage message = builder_.BuildPlainMessage(PlainDraft(true));
    const std::string text = message.Text();
    // The built message uses the split form for both the type's name and the disposition's
    // filename; the leading blank shows each sits on a folded line.
    EXPECT_THAT(text, HasSubstr(" name*0*=UTF-8''"));
    EXPECT_THAT(text, HasSubstr(" filename*0*=UTF-8''"));
}

// ---- the header block ----

TEST_F(MailBuilder, HeaderBlockIsTheTenLinesInOrder)
{
    TKvBuiltMessage message = builder_.BuildHtmlMessage(HtmlDraft());
    std::vector<std::string> names;
    for (const std::string& line : HeaderBlock(message)) names.push_back(HeaderName(line));
    EXPECT_THAT(names, ElementsAre("From", "To", "Subject", "Date", "CC", "MIME-Version", "X-mailer",
                                   "Content-Transfer-Encoding", "Content-type", "Content-Description"));
    // Recipients are joined with a comma and a blank.
    EXPECT_EQ(HeaderValue(message, "To"), "wang@example.com, li@example.com");
    // The fixed clock's time with its milliseconds dropped and its offset written as +0800.
    EXPECT_EQ(HeaderValue(message, "Date"), "Tue, 05 Mar 2024 14:07:09 +0800");
    EXPECT_EQ(HeaderValue(message, "MIME-Version"), "1.0 (Created by Orvane)");
    EXPECT_EQ(HeaderValue(message, "X-mailer"), "Orvane_KvMailMode SendMail MODE");
    EXPECT_EQ(HeaderValue(message, "Content-Transfer-Encoding"), "8Bit");
    EXPECT_EQ(HeaderValue(message, "Content-Description"), "Multipart message");
    EXPECT_THAT(HeaderValue(message, "Content-type"), HasSubstr("Multipart/Mixed; boundary=\""));
    // The display name goes as an encoded word and the address follows it as written.
    EXPECT_THAT(HeaderValue(message, "From"), HasSubstr("?= <zhang@example.com>"));
}

TEST_F(MailBuilder, EmptyListsAndSubjectLeaveTheirLinesOut)
{
    // The plain draft has no CC, so clearing To and Subject leaves three fields out of the ten.
    TKvMailDraft draft = PlainDraft(false);
    draft.To.clear();
    draft.Subject.clear();
    std::vector<std::string> names;
    for (const std::string& line : HeaderBlock(builder_.BuildPlainMessage(draft))) names.push_back(HeaderName(line));
    EXPECT_THAT(names, ElementsAre("From", "Date", "MIME-Version", "X-mailer", "Content-Transfer-Encoding",
                                   "Content-type", "Content-Description"));
}

TEST_F(MailBuilder, RecipientsStopAtTheFirstEmptyFieldInBothForms)
{
    struct Row {
        const char* edit;
        std::vector<std::string> fields;
    } rows[] = {
        {"a@x.com;;b@x.com", {"a@x.com"}},
        {" a@x.com ; b@x.com ", {"a@x.com", "b@x.com"}},
        {";a@x.com", {}},
        {"", {}},
        {"a@x.com;", {"a@x.com"}},
    };
    for (const Row& row : rows) EXPECT_EQ(TKvMailBuilder::RecipientFields(row.edit), row.fields) << row.edit;

    for (TKvMailDraft draft : {HtmlDraft(), PlainDraft(false)}) {
        draft.To = TKvMailBuilder::RecipientFields("a@x.com;;b@x.com");
        draft.CC = {" c@x.com ", "", "d@x.com"};
        TKvBuiltMessage message = builder_.BuildMessage(draft);
        EXPECT_EQ(HeaderValue(message, "To"), "a@x.com");
        EXPECT_EQ(HeaderValue(message, "CC"), "c@x.com");
    }
}

TEST_F(MailBuilder, ControlCharactersNeverStartAnotherHeader)
{
    TKvMailDraft draft = PlainDraft(false);
    draft.Subject = "Offer\r\nBcc: spy@example.com\tnow";
    draft.To = {"a@x.com\r\nBcc: spy@example.com"};
    TKvBuiltMessage message = builder_.BuildPlainMessage(draft);
    // Each control character becomes one blank: CR and LF give the two blanks after "Offer" and
    // the tab the one before "now", so no line starts with Bcc.
    EXPECT_EQ(HeaderValue(message, "Subject"), "Offer  Bcc: spy@example.com now");
    for (const std::string& line : HeaderBlock(message)) EXPECT_NE(HeaderName(line), "Bcc");
}

TEST_F(MailBuilder, LongHeadersFoldAtBlanksAndWordsNeverSplitACharacter)
{
    TKvMailDraft draft = PlainDraft(false);
    draft.Subject.clear();
    // Thirty rounds of a CJK character, an emoji, another CJK character and a letter make 330
    // UTF-8 bytes with no blank, so the subject must fold between encoded words.
    for (int i = 0; i < 30; ++i) draft.Subject += "镕😀喆a";
    TKvBuiltMessage message = builder_.BuildPlainMessage(draft);
    std::string subject;
    bool inSubject = false;
    for (const std::string& line : message.Lines) {
        if (line.empty()) break;
        // Subject lines are the field itself and the continuation lines after it; any other field
        // ends them.
        if (HeaderName(line) == "Subject") inSubject = true;
        else if (line[0] != ' ') inSubject = false;
        if (!inSubject) continue;
        EXPECT_LE(line.size(), 76u) << line;
        subject += line;
    }
    // Every word decodes on its own into whole characters.
    std::regex word("=\\?GB18030\\?B\\?([A-Za-z0-9+/=]+)\\?=");
    std::string decoded;
    int words = 0;
    for (auto it = std::sregex_iterator(subject.begin(), subject.end(), word); it != std::sregex_iterator(); ++it) {
        EXPECT_LE((*it)[0].length(), 75);
        std::string part = kv::ConvertCharset(kv::DecodeBase64((*it)[1].str()), "GB18030", "UTF-8");
        // The test takes a '?' in the converted text as a character the conversion could not
        // finish, that is a word cut inside a character.
        EXPECT_EQ(part.find('?'), std::string::npos) << "a character was split";
        decoded += part;
        ++words;
    }
    EXPECT_GT(words, 2);
    EXPECT_EQ(decoded, draft.Subject);
}

TEST_F(MailBuilder, ContentTypeFoldsAfterItsSemicolon)
{
    std::vector<std::string> lines = KvMime::FoldHeader(
        "Content-type: application/vnd.openxmlformats-officedocument.spreadsheetml.sheet; name=\"report.xlsx\"");
    EXPECT_THAT(lines, ElementsAre("Content-type: application/vnd.openxmlformats-officedocument.spreadsheetml.sheet;",
                                   " name=\"report.xlsx\""));
    EXPECT_THAT(KvMime::FoldHeader("Subject: short"), ElementsAre("Subject: short"));
    // With no blank to break at, the field stays one line even past 78 characters.
    std::string unbroken = "X-Long: " + std::string(100, 'y');
    EXPECT_THAT(KvMime::FoldHeader(unbroken), ElementsAre(unbroken));
}

// ---- parts ----

TEST_F(MailBuilder, BoundariesAreFreshForEveryPart)
{
    // Built without a clock, so it uses the real tick and random source; five boundaries in a row
    // must still differ.
    TKvMailBuilder system;  // the real tick and random source
    std::set<std::string> seen;
    for (int i = 0; i < 5; ++i) {
        std::string boundary = system.NewBoundary();
        EXPECT_TRUE(std::regex_match(boundary, std::regex(kBoundaryPattern))) << boundary;
        EXPECT_TRUE(seen.insert(boundary).second) << boundary;
    }
    TKvBuiltMessage message = builder_.BuildHtmlMessage(HtmlDraft());
    std::set<std::string> written;
    std::regex boundaryParameter("boundary=\"([^\"]+)\"");
    for (const std::string& line : message.Lines) {
        std::smatch match;
        if (!std::regex_search(line, match, boundaryParameter)) continue;
        EXPECT_TRUE(std::regex_match(match[1].str(), std::regex(kBoundaryPattern)));
        EXPECT_TRUE(written.insert(match[1].str()).second);
    }
    EXPECT_EQ(written.size(), 3u);  // mixed, related, alternative
}

TEST_F(MailBuilder, SizeIsTheLinesJoinedWithCrLf)
{
    for (const TKvMailDraft& draft : {HtmlDraft(), PlainDraft(false), PlainDraft(true)}) {
        TKvBuiltMessage message = builder_.BuildMessage(draft);
        // Size counts the lines joined with CRLF and Text() holds two bytes more, so the two
        // differ by exactly 2 for every form.
        EXPECT_EQ(message.Size, static_cast<std::int64_t>(message.Text().size()) - 2);
    }
}

TEST_F(MailBuilder, HeaderLinesStayWithin78AndBodyLinesWithin76)
{
    TKvMailDraft draft = HtmlDraft();
    draft.Attachments = {Path("pic2.jpg"), Path("报价单.pdf")};
    TKvBuiltMessage message = builder_.BuildHtmlMessage(draft);
    bool inBody = false;
    for (const std::string& line : message.Lines) {
        // An empty line enters a body and a line starting with "--", a boundary, leaves it, so
        // part headers are held to 78 and body lines to 76.
        if (line.empty()) inBody = true;
        else if (line.rfind("--", 0) == 0) inBody = false;
        EXPECT_LE(line.size(), inBody ? 76u : 78u) << line;
    }
    // 200 bytes make 268 base64 characters, ceil(200 / 3) × 4; at 76 a line that is three full
    // lines and one of 40.
    std::vector<std::string> lines = KvMime::Base64Lines(std::string(200, 'z'));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].size(), 76u);
}

TEST_F(MailBuilder, PictureSourcesBecomeContentIdsOnlyForPictureFiles)
{
    const std::string pic1 = Path("pic1.png");
    struct Row {
        std::string source;
        bool embedded;
    } rows[] = {
        {pic1, true},
        {"file://" + pic1, true},
        {"  " + pic1 + "  ", true},
        {"http://example.com/logo.png", false},
        {Path("missing.png"), false},
        {Path("notes.txt"), false},
        {folder_, false},
    };
    for (const Row& row : rows) {
        TKvFileIds ids;
        // The second argument is false here; with true, as in the next test, the result also
        // carried a background attribute and a GB18030 charset.
        std::string html = builder_.EmbedImages("<p><img src=\"" + row.source + "\"></p>", false, ids);
        if (row.embedded) {
            EXPECT_THAT(html, HasSubstr("src=\"cid:" + builder_.PictureId(pic1) + "\"")) << row.source;
            ASSERT_EQ(ids.size(), 1u);
            // The recorded path is the bare file path, with the scheme and the blanks removed.
            EXPECT_EQ(ids[0].first, pic1);
        } else {
            EXPECT_THAT(html, HasSubstr("src=\"" + row.source + "\"")) << row.source;
            EXPECT_TRUE(ids.empty()) << row.source;
        }
    }
}

TEST_F(MailBuilder, OnePictureNamedTwiceIsOnePartWithOneId)
{
    TKvMailDraft draft = HtmlDraft();
    TKvBuiltMessage message = builder_.BuildHtmlMessage(draft);
    const std::string id = builder_.PictureId(Path("pic1.png"));
    // The id is the lower-case hex MD5 of the path string, so moving the file changes it.
    EXPECT_EQ(id, kv::LowerAscii(kv::BytesToHex(kv::MD5(Path("pic1.png")))));
    int parts = 0;
    for (const std::string& line : message.Lines) parts += line == "Content-ID: <" + id + ">";
    EXPECT_EQ(parts, 1);
    TKvFileIds ids;
    std::string html = builder_.EmbedImages(draft.HtmlText, true, ids);
    std::size_t first = html.find("cid:" + id), second = html.find("cid:" + id, first + 1);
    EXPECT_NE(second, std::string::npos);
    EXPECT_THAT(html, HasSubstr("<body background=\"cid:__Orvane_BackGroundPic\">"));
    EXPECT_THAT(html, HasSubstr("charset=GB18030"));
    EXPECT_THAT(html, Not(HasSubstr("utf-8")));
    // Three picture sources, two of them the same file, give two entries.
    EXPECT_EQ(ids.size(), 2u);
}

TEST_F(MailBuilder, UpperCaseIdsForTheWorkLogStyle)
{
    TKvMailStyle style;
    style.UpperCaseIds = true;
    TKvMailBuilder upper(FixedClock(), style);
    // With UpperCaseIds the hex digest is left in upper case.
    EXPECT_EQ(upper.PictureId(Path("pic1.png")), kv::BytesToHex(kv::MD5(Path("pic1.png"))));
}

TEST_F(MailBuilder, BgSoundFollowsTheHeadLineOrNothingIsInserted)
{
    const std::string line = TKvMailBuilder::kBgSoundLine;
    struct Row {
        std::string html;
        std::string expected;
    } rows[] = {
        {"<html>\n<head>\n<title>t</title>", "<html>\n<head>\n" + line + "\r\n<title>t</title>"},
        {"<html>\n  <HEAD>  \r\n<title>t</title>", "<html>\n  <HEAD>  \r\n" + line + "\r\n<title>t</title>"},
        {"<html><head><title>t</title>", "<html><head><title>t</title>"},
        {"<head>", "<head>\r\n" + line},
    };
    // A line holding only <head>, in any case and with blanks around it, gets the bgsound line
    // after it with CRLF; a head sharing its line with other tags gets nothing, and a bare <head>
    // gets CRLF and the line with nothing after.
    for (const Row& row : rows) EXPECT_EQ(TKvMailBuilder::InsertBgSound(row.html), row.expected) << row.html;

    TKvBuiltMessage message = builder_.BuildHtmlMessage(HtmlDraft());
    EXPECT_THAT(message.Text(), HasSubstr("Content-ID: <__Orvane_Song>"));
    // The HTML part is quoted-printable, so the text is decoded before the inserted line is looked
    // for.
    EXPECT_THAT(kv::DecodeQuotedPrintable(message.Text()), HasSubstr("<head>\r\n" + line + "\r\n"));
}

TEST_F(MailBuilder, MusicWithoutAHeadLineIsStillAttached)
{
    TKvMailDraft draft = HtmlDraft();
    draft.HtmlText = "<html><head><title>t</title></head><body><p>x</p></body></html>";
    TKvBuiltMessage message = builder_.BuildHtmlMessage(draft);
    // The music part is attached even though the page has no head line of its own to take the
    // bgsound.
    EXPECT_THAT(message.Text(), HasSubstr("Content-ID: <__Orvane_Song>"));
    EXPECT_THAT(kv::DecodeQuotedPrintable(message.Text()), Not(HasSubstr("bgsound")));
}

TEST_F(MailBuilder, AttachmentThatCannotBeOpenedStopsTheBuild)
{
    for (TKvMailDraft draft : {HtmlDraft(), PlainDraft(true)}) {
        // The first attachment exists; the build still fails on the second.
        draft.Attachments = {Path("pic1.png"), Path("gone.pdf")};
        try {
            builder_.BuildMessage(draft);
            ADD_FAILURE() << "built without the attachment";
        } catch (const Exception& e) {
            // The error names the full path and says the file or folder does not exist; its
            // wording is checked up to the opening bracket.
            EXPECT_THAT(e.Message(), HasSubstr("无法打开文件“" + Path("gone.pdf") + "”：文件或文件夹不存在（"));
        }
    }
}

TEST_F(MailBuilder, PlainFormWithoutAttachmentsIsOneAlternative)
{
    TKvBuiltMessage message = builder_.BuildPlainMessage(PlainDraft(false));
    // Without attachments the plain form's top level is Multipart/alternative, holding exactly one
    // text/plain part in GB18030.
    EXPECT_THAT(HeaderValue(message, "Content-type"), HasSubstr("Multipart/alternative; boundary=\""));
    int textParts = 0;
    for (const std::string& line : message.Lines) textParts += line == "Content-type: text/plain; charset=GB18030";
    EXPECT_EQ(textParts, 1);
}

TEST_F(MailBuilder, FileTypesComeFromTheName)
{
    struct Row {
        const char* name;
        const char* type;
    } rows[] = {
        {"a.png", "image/png"},        {"a.JPG", "image/jpeg"},         {"song.mp3", "audio/mpeg"},
        {"报价单.pdf", "application/pdf"}, {"a.xyz", "application/octet-stream"}, {"noext", "application/octet-stream"},
        {"mail.eml", "application/octet-stream"},
    };
    // Only the extension counts, in any case; an unknown one, none at all or .eml give
    // application/octet-stream.
    for (const Row& row : rows) EXPECT_EQ(KvMime::MimeTypeForFileName(row.name), row.type) << row.name;
}

TEST_F(MailBuilder, DatesCarryTheirOffset)
{
    EXPECT_EQ(KvMime::Rfc822Date(QDateTime(QDate(2024, 1, 7), QTime(9, 5, 3), QTimeZone(-5 * 3600))),
              "Sun, 07 Jan 2024 09:05:03 -0500");
    // An offset of 5 × 3600 + 1800 = 19800 seconds is written +0530.
    EXPECT_EQ(KvMime::Rfc822Date(QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59), QTimeZone(5 * 3600 + 1800))),
              "Tue, 31 Dec 2024 23:59:59 +0530");
}

TEST_F(MailBuilder, LongFileNamesAreOneWordAndDecodeWhole)
{
    TKvBuiltMessage message = builder_.BuildPlainMessage(PlainDraft(true));
    const std::string word = KvMime::EncodedWord(LongName());
    EXPECT_GT(word.size(), 75u);
    int named = 0;
    for (const std::string& line : message.Lines) {
        // The word appears whole twice, as the type's name and as the disposition's FileName; only
        // lines holding it may pass 78.
        named += line == " name=\"" + word + "\"" || line == " FileName=\"" + word + "\";";
        if (line.find(word) == std::string::npos) {
            EXPECT_LE(line.size(), 78u) << line;
        }
    }
    EXPECT_EQ(named, 2);
    TKvMimeObj mime = ParseBack(message);
    // The reader rebuilds the whole name from the one word and reports the quote.pdf size after
    // '='.
    EXPECT_EQ(mime.MailInfo.AttachName, LongName() + "=" + std::to_string(Fixture("quote.pdf").size()));
}
