// The whole program's work log on an X display of the test's own, without a window manager and with one (openbox),
// driven with real clicks and keys over two stored entries: "编辑" on the second one shows the editor with its subject
// and then its body (the times they took are recorded with the case; bench_worklog_page measures the wait); two
// quick clicks on "编辑" open one editor and no message box; what is edited and saved goes into the row that was
// selected. Screenshots of the steps are kept under the build's test-output folder.
#include <QImage>

#include "KvConfig.h"
#include "KvCurFuncLibsMime.h"
#include "KvProgramOnXvfb.h"
#include "KvSecrets.h"
#include "KvTestSupport.h"
#include "KvWorkLogEntry.h"
#include "KvXdo.h"
#include "LiteConnection.h"

#include <chrono>
#include <string>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sstream>

namespace {

using kvtest::program::kMain;
const char* const kEditor = "^工作日志编辑$";
// The caption of the program's own boxes of an error that reached the application.
const char* const kProgramBox = "^Quillmate$";

// The two stored entries; the second is the one edited.
struct Entry {
    const char* date;
    const char* weather;
    const char* subject;
    const char* body;
};
const Entry kFirst{"2024-01-02 09:00:00", "rain", "A", "<p>First.</p>"};
const Entry kSecond{"2024-01-03 10:00:00", "sunny", "visited the plant in the west",
                    "<p>Met the buyer, signed the order.</p>"};

// Where things are, in their windows' own coordinates (the program draws every window at a fixed size).
namespace at {
// The main window: the outlook page "信息管家婆" with its command "工作日志"; the work log's tool bar ("新日志",
// "编辑", and a point of "编辑" far enough from the first for two clicks not to make a double click) and the grid's
// second row.
const QPoint kOutlookPage(61, 534), kWorkLogCommand(61, 198), kNew(166, 137), kEdit(236, 137), kEditAgain(258, 137),
    kSecondRow(400, 206);
const QRect kPageBar(130, 524, 580, 24);
// The editor: its label "主题：", the subject's text, the body and its first lines, "保存并关闭".
const QRect kSubjectLabel(348, 98, 40, 20), kSubjectText(394, 98, 300, 20), kBodyText(10, 160, 680, 100);
const QPoint kSubject(564, 108), kBody(364, 256), kSaveAndClose(46, 70);
} // namespace at

// A subject or a line of text shows: more dark pixels than a caret has.
constexpr int kTextShows = 40;

class QuillmateWorkLog : public kvtest::ProgramOnDesktop {
protected:
    QuillmateWorkLog() : ProgramOnDesktop("quillmate-worklog-") {}
    void SetUp() override
    {
        ProgramOnDesktop::SetUp();
        if (HasFatalFailure())
            return;
        TKvProgConfig settings(dir.File("Config.Data"));
        settings.SetShowDayTip(false);
    }

    void Connect(TLiteConnection& db) const
    {
        db.ClientLibrary = dir.File("libKvDbEngine.so");
        db.Database = dir.File("KvUseData.DB");
        db.Password = KvSecrets::DatabaseKey();
        db.Connect();
    }
    std::int64_t Store(TLiteConnection& db, const Entry& entry)
    {
        std::ostringstream message;
        const std::string html = std::string("<html>\n<head>\n</head>\n<body>") + entry.body + "</body>\n</html>\n";
        KvCurFuncLibs::BuildHtmlMessage(html, entry.subject, message, "", "");
        db.ExecuteDirect("insert into KvT1_WorkLog(RecordDate, Weather, subject, Context) values(?, ?, ?, ?)",
                         {std::string(entry.date), std::string(entry.weather), std::string(entry.subject),
                          SqlBlob{message.str()}});
        return db.LastInsertRowId();
    }
    // The stored subject and body of a row.
    std::pair<std::string, std::string> Stored(TLiteConnection& db, std::int64_t logNo)
    {
        TLiteStatement row(db, "select subject, Context from KvT1_WorkLog where LogNo=?");
        row.Bind(1, SqlValue(logNo));
        EXPECT_TRUE(row.Step()) << logNo;
        kvtest::TempDir unpacked;
        return {std::get<std::string>(row.Column(0)),
                KvWorkLogEntry::UnpackParts(std::get<SqlBlob>(row.Column(1)).bytes, unpacked.Path()).Html};
    }

    // The password, then the work-log page from the outlook bar.
    void OpenWorkLog()
    {
        ASSERT_NO_FATAL_FAILURE(SignIn());
        x.Raise(Window(kMain));
        const QImage bar = Region(Window(kMain), at::kPageBar, "00-page-bar");
        ClickIn(kMain, at::kOutlookPage);
        ASSERT_TRUE(kvtest::WaitUntil([&] {
            ClickIn(kMain, at::kWorkLogCommand);
            return Region(Window(kMain), at::kPageBar, "00-worklog-page") != bar;
        })) << Log();
    }

    bool SubjectShows(const std::string& name)
    {
        return kvtest::DarkPixels(Region(Window(kEditor), at::kSubjectText, name)) >= kTextShows;
    }
    bool BodyShows(const std::string& name)
    {
        return kvtest::WaitUntil(
            [&] { return kvtest::DarkPixels(Region(Window(kEditor), at::kBodyText, name)) >= kTextShows; });
    }

};

TEST_P(QuillmateWorkLog, EditShowsTheSelectedEntryAtOnceInOneEditor)
{
    std::int64_t first = 0, second = 0;
    {
        TLiteConnection db;
        Connect(db);
        first = Store(db, kFirst);
        second = Store(db, kSecond);
    }
    OpenWorkLog();
    ClickIn(kMain, at::kSecondRow);
    Shot("01-second-selected");

    // "编辑": the editor shows with the entry's subject and then with its body. How long each took is recorded, not
    // judged: a busy machine takes longer, and the benchmark measures the wait.
    const auto clicked = std::chrono::steady_clock::now();
    const auto since = [clicked] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - clicked);
    };
    ClickIn(kMain, at::kEdit);
    ASSERT_FALSE(Window(kEditor).empty()) << Log();
    ASSERT_TRUE(kvtest::WaitUntil([&] { return SubjectShows("02-subject"); })) << Log();
    const std::chrono::milliseconds subjectTook = since();
    ASSERT_TRUE(BodyShows("03-body")) << Log();
    const std::chrono::milliseconds bodyTook = since();
    RecordProperty("edit_to_subject_ms", std::to_string(subjectTook.count()));
    RecordProperty("edit_to_body_ms", std::to_string(bodyTook.count()));
    Shot("05-editor");

    // The subject and the body get more, and the entry is saved and closed.
    ClickIn(kEditor, at::kSubject);
    x.Key("End");
    x.Type(" done");
    ClickIn(kEditor, at::kBody);
    x.Key("ctrl+End");
    x.Type(" Paid.");
    Shot("06-edited");
    ClickIn(kEditor, at::kSaveAndClose);
    ASSERT_TRUE(x.WaitUntilGone(kEditor)) << Log();

    // Two quick clicks on "编辑": one editor, with the entry, and no box.
    x.Raise(Window(kMain));
    const kvtest::XWindowGeometry g = x.Geometry(Window(kMain));
    x.Click(g.x + at::kEdit.x(), g.y + at::kEdit.y());
    x.Click(g.x + at::kEditAgain.x(), g.y + at::kEditAgain.y());
    ASSERT_FALSE(Window(kEditor).empty()) << Log();
    ASSERT_TRUE(BodyShows("07-twice-body")) << Log();
    EXPECT_EQ(x.Windows(kEditor).size(), 1u);
    EXPECT_TRUE(x.Windows(kProgramBox).empty()) << Log();
    Shot("07-twice");
    ClickIn(kEditor, at::kSaveAndClose);
    ASSERT_TRUE(x.WaitUntilGone(kEditor)) << Log();

    // "新日志" afterwards opens the editor of a new entry: no editor of the second click came in between.
    x.Raise(Window(kMain));
    ClickIn(kMain, at::kNew);
    ASSERT_FALSE(Window(kEditor).empty()) << Log();
    ASSERT_TRUE(kvtest::WaitUntil(
        [&] { return kvtest::DarkPixels(Region(Window(kEditor), at::kSubjectLabel, "08-new")) >= 10; }));
    EXPECT_LT(kvtest::DarkPixels(Region(Window(kEditor), at::kSubjectText, "08-new-subject")), kTextShows)
        << "an editor of the second click";
    EXPECT_EQ(x.Windows(kEditor).size(), 1u);
    EXPECT_TRUE(x.Windows(kProgramBox).empty()) << Log();
    Shot("08-new");
    StopProgram();

    TLiteConnection db;
    Connect(db);
    const auto [firstSubject, firstBody] = Stored(db, first);
    EXPECT_EQ(firstSubject, kFirst.subject);
    EXPECT_THAT(firstBody, ::testing::Not(::testing::HasSubstr("Paid.")));
    const auto [secondSubject, secondBody] = Stored(db, second);
    EXPECT_EQ(secondSubject, std::string(kSecond.subject) + " done");
    EXPECT_THAT(secondBody, ::testing::HasSubstr("signed the order."));
    EXPECT_THAT(secondBody, ::testing::HasSubstr("Paid."));
}

INSTANTIATE_TEST_SUITE_P(Desktops, QuillmateWorkLog,
                         kvtest::Desktops(), kvtest::DesktopName);

} // namespace
