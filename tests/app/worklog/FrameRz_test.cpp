// The work-log page on the real browser engine over a test copy of the database: the periods under two time zones
// with the clock on 3 January 2024, the empty list, the preview (its file, its picture, each entry from its top-left
// corner, left alone while a new entry is written), editing that keeps an entry's date, edits the row selected at
// the click and opens one editor for a second click, a new entry saved through the editor, deleting, and a page
// closed while the editor's document is still on its way.
#include <QImage>
#include <QPainter>
#include <QTimer>
#include <QWheelEvent>
#include <ctime>
#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "KvTestWaits.h"
#include "KvWorkLogTest.h"

#include "FrameRz.h"
#include "KvCurFuncLibsMime.h"
#include "KvEdits.h"
#include "KvFrmWriteWorkLog.h"
#include "KvHtmlEditor.h"
#include "KvLabel.h"
#include "KvSkinWebBrowser.h"
#include "KvStdSkinControl.h"
#include "KvToolBar.h"
#include "KvTreeView.h"
#include "KvWorkLogEntry.h"
#include "UniQuery.h"
#include "WebEngineDocument.h"

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::UnorderedElementsAreArray;

namespace {

enum TButton { btNew = 0, btEdit = 1, btDelete = 2 };

kv::TDateTime At(int year, int month, int day, int hour = 0, int minute = 0)
{
    kv::TDateTime value = 0;
    kv::TryEncodeDateTime({year, month, day, hour, minute, 0, 0}, value);
    return value;
}

// Runs the script on each editor once it is shown modally, and counts them; the script ends by closing the editor (or
// the test fails).
class EditorDriver {
public:
    explicit EditorDriver(std::function<void(TFrmWorkLog*)> script) : script_(std::move(script))
    {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* editor = dynamic_cast<TFrmWorkLog*>(QApplication::activeModalWidget());
            // Not from inside a script call of the editor's browser, which pumps events while it waits.
            if (!editor || editor == driven_ || !editor->isVisible() || editor->KvHtmlEditor1->Browser()->Busy())
                return;
            driven_ = editor;
            ran = true;
            ++editors;
            script_(editor);
            if (editor->Modal() && editor->isVisible())
                editor->Close();
        });
        timer_.start();
    }
    bool ran = false;
    int editors = 0;

private:
    std::function<void(TFrmWorkLog*)> script_;
    QTimer timer_;
    QPointer<TFrmWorkLog> driven_;
};

class WorkLogPage : public ::testing::Test {
protected:
    void SetUp() override
    {
        data = std::make_unique<kvtest::TestDataModule>();
        MakePicture();
        const struct {
            const char* date;
            const char* subject;
        } rows[] = {{"2023-06-01 10:00:00", "last june"},  {"2023-12-28 23:30:00", "late december"},
                    {"2024-01-01 00:30:00", "new year"},   {"2024-01-03 08:00:00", "morning"},
                    {"2024-01-03 23:30:00", "night"},      {"2024-01-20 12:00:00", "later this month"},
                    {"2024-03-01 12:00:00", "march"}};
        for (const auto& row : rows)
            Insert(row.date, row.subject, "<p>" + std::string(row.subject) + "</p>");
        form = kvtest::MakeForm(Bounds(20, 20, 760, 560));
        page = new TFrameWorkLog(form.get());
        page->SetParent(form.get());
        page->Clock = [] { return At(2024, 1, 3, 12); };
        form->Show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get(), kvtest::WaitLimitMs()));
    }
    void TearDown() override
    {
        form.reset();
        kvtest::Pump(5);
        data.reset();
    }

    void MakePicture()
    {
        QImage picture(80, 60, QImage::Format_RGB32);
        picture.fill(qRgb(0, 200, 0));
        picture.save(QString::fromStdString(files.File("green.png")), "PNG");
    }
    std::int64_t Insert(const std::string& date, const std::string& subject, const std::string& body)
    {
        std::ostringstream out;
        KvCurFuncLibs::BuildHtmlMessage("<html>\n<head>\n</head>\n<body>" + body + "</body>\n</html>\n", subject, out, "",
                                        "");
        data->Exec("insert into KvT1_WorkLog(RecordDate, Weather, subject, Context) values(?, 'fine', ?, ?)",
                   {date, subject, SqlBlob{out.str()}});
        return data->Module().DbConnection.Lite().LastInsertRowId();
    }

    void Click(TButton index) { kvtest::ClickToolButton(page->KvToolBar1, index); }
    // The action comes with the first events handled after the button's handler has begun (a user's next click).
    void ClickThenAtOnce(TButton index, std::function<void()> action)
    {
        TKvToolButton* button = page->KvToolBar1->Buttons().GetItem(index);
        const TNotifyEvent handler = button->OnClick;
        // The handler may be copied before it is called: the one action is marked outside it.
        auto armed = std::make_shared<bool>(false);
        button->OnClick = [handler, action, armed](TObject* sender) {
            if (!std::exchange(*armed, true))
                QTimer::singleShot(0, action);
            handler(sender);
        };
        Click(index);
        button->OnClick = handler;
    }
    void ChoosePeriod(const QString& caption)
    {
        TKvTreeNode* all = page->KvTreeView1->Items().GetItem(0);
        TKvTreeNode* node = all;
        for (int i = 0; i < all->GetCount(); ++i)
            if (all->GetItem(i)->Text() == caption)
                node = all->GetItem(i);
        const TRect r = node->ItemRect;
        kvtest::MoveAndClick(page->KvTreeView1, TPoint(r.Left + r.Width() / 2, r.Top + r.Height() / 2));
        ASSERT_EQ(page->KvTreeView1->Selected(), node);
    }
    void ClickRow(int recNo)
    {
        TDBGridEh* grid = page->KvDbGridEh1->GetGrid();
        const TRect r = grid->CellRect(0, recNo);
        ASSERT_FALSE(r.IsEmpty()) << recNo;
        kvtest::MoveAndClick(grid, TPoint(r.Left + r.Width() / 2, r.Top + r.Height() / 2));
    }
    void GoToSubject(const std::string& subject)
    {
        ASSERT_TRUE(page->QueryWorkLog->Locate("subject", {subject})) << subject;
    }
    std::vector<std::string> Listed()
    {
        std::vector<std::string> subjects;
        TField& field = page->QueryWorkLog->FieldByName("subject");
        for (int recNo = 1; recNo <= page->QueryWorkLog->RecordCount(); ++recNo)
            subjects.push_back(field.AsStringAt(recNo));
        return subjects;
    }
    bool PreviewShown()
    {
        TEmbeddedWB* browser = page->KvWebBrowser1->Browser();
        return kvtest::WaitFor(
            [browser] { return browser->ReadyState() == READYSTATE_COMPLETE && browser->Document(); });
    }
    // How far the preview's page is scrolled, asked of the page anew (by the document element or, in a page
    // without a document type, by the body): left and top, (-1, -1) while a page loads.
    std::pair<int, int> PreviewScroll()
    {
        TWebDocument* document = page->KvWebBrowser1->Browser()->Document();
        if (!document)
            return {-1, -1};
        static_cast<TWebEngineDocument*>(document)->Invalidate();
        const TWebScrollMetrics m = document->ScrollMetrics();
        return {m.scrollLeft ? m.scrollLeft : m.bodyScrollLeft, m.scrollTop ? m.scrollTop : m.bodyScrollTop};
    }
    // One notch of the mouse wheel down over the middle of the preview, as the engine's view gets it.
    void WheelDownOverPreview()
    {
        QWidget* input = page->KvWebBrowser1->Browser()->View()->focusProxy();
        const QPoint at(input->width() / 2, input->height() / 2);
        QWheelEvent notch(at, input->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(input, &notch);
    }
    // What the preview's view shows.
    QImage PreviewPicture() { return page->KvWebBrowser1->Browser()->View()->grab().toImage(); }
    static std::pair<ino_t, timespec> Stamp(const std::string& path)
    {
        struct stat info {};
        if (stat(path.c_str(), &info) != 0)
            return {0, {}};
        return {info.st_ino, info.st_mtim};
    }

    std::unique_ptr<kvtest::TestDataModule> data;
    kvtest::TempDir files;
    std::unique_ptr<TForm> form;
    TFrameWorkLog* page = nullptr;
};

} // namespace

TEST_F(WorkLogPage, PeriodsUnderTwoTimeZones)
{
    struct TPeriodCase {
        const char* caption;
        std::vector<std::string> subjects;
    };
    const std::vector<TPeriodCase> cases = {
        {"今天", {"morning", "night"}},
        {"本月", {"new year", "morning", "night", "later this month"}},
        {"本年", {"new year", "morning", "night", "later this month", "march"}},
        {"最近七天", {"new year", "morning", "night"}},
        {"所有日记", {"last june", "late december", "new year", "morning", "night", "later this month", "march"}},
    };
    const std::string savedZone = std::getenv("TZ") ? std::getenv("TZ") : "";
    for (const char* zone : {"America/New_York", "Asia/Shanghai"}) {
        setenv("TZ", zone, 1);
        tzset();
        for (const TPeriodCase& c : cases) {
            ChoosePeriod(QString::fromUtf8(c.caption));
            EXPECT_THAT(Listed(), UnorderedElementsAreArray(c.subjects)) << zone << " " << c.caption;
        }
    }
    if (savedZone.empty())
        unsetenv("TZ");
    else
        setenv("TZ", savedZone.c_str(), 1);
    tzset();
}

TEST_F(WorkLogPage, EmptyListSaysSoForEditAndDelete)
{
    data->Exec("delete from KvT1_WorkLog");
    page->QueryWorkLog->Refresh();
    ASSERT_EQ(page->QueryWorkLog->RecordCount(), 0);
    kvtest::BoxAnswerer boxes;
    Click(btEdit);
    Click(btDelete);
    EXPECT_EQ(boxes.Texts(), QStringList({QString::fromUtf8("没有任何可供编辑的数据信息"),
                                          QString::fromUtf8("没有任何可删除的数据信息")}));
    EXPECT_EQ(boxes.boxes[0].caption, QString::fromUtf8("错误"));
}

TEST_F(WorkLogPage, PreviewFileIsTheRowsMessageInTheUsersOwnFolder)
{
    ClickRow(3);
    const std::int64_t logNo = page->QueryWorkLog->FieldByName("LogNo").AsInteger();
    EXPECT_EQ(kvtest::ReadFile(page->PreviewFilePath()), page->ReadContext(logNo));
    EXPECT_EQ(page->KvLabel4->Caption(), QString::fromUtf8("2024-01-01"));
    EXPECT_EQ(page->KvLabel5->Caption(), QString::fromUtf8("主题：new year"));
    const fs::path folder = fs::path(page->PreviewFilePath()).parent_path();
    EXPECT_NE(folder, fs::temp_directory_path());
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
    ASSERT_TRUE(PreviewShown());
    EXPECT_TRUE(kvtest::WaitFor([this] {
        return page->KvWebBrowser1->Browser()->Document()->BodyText().contains("new year");
    }));
}

TEST_F(WorkLogPage, APeriodWithoutEntriesShowsNoPreview)
{
    ClickRow(3);
    ASSERT_TRUE(kvtest::FileExists(page->PreviewFilePath()));
    ASSERT_TRUE(PreviewShown());
    page->Clock = [] { return At(2024, 2, 5, 12); };
    ChoosePeriod(QString::fromUtf8("今天"));
    EXPECT_TRUE(Listed().empty());
    EXPECT_TRUE(page->KvLabel4->Caption().isEmpty());
    EXPECT_TRUE(page->KvLabel5->Caption().isEmpty());
    EXPECT_FALSE(kvtest::FileExists(page->PreviewFilePath()));
    EXPECT_TRUE(kvtest::WaitFor([this] {
        TWebDocument* document = page->KvWebBrowser1->Browser()->Document();
        return document && !document->BodyText().contains("new year");
    }));
}

TEST_F(WorkLogPage, PreviewShowsTheEntrysPicture)
{
    Insert("2024-01-02 09:00:00", "with picture",
           "<p>picture below</p><img src=\"" + files.File("green.png") + "\" width=\"160\" height=\"120\">");
    page->QueryWorkLog->Refresh();
    GoToSubject("with picture");
    ASSERT_TRUE(PreviewShown());
    // The picture is a file unpacked beside the preview, let through by the view's folder rule.
    QImage shot;
    const bool green = kvtest::WaitFor(
        [&] {
            shot = kvtest::RenderToPng(page, "worklog-page-preview");
            int count = 0;
            for (int y = 0; y < shot.height(); ++y)
                for (int x = 0; x < shot.width(); ++x)
                    if (shot.pixel(x, y) == qRgb(0, 200, 0))
                        ++count;
            return count > 150 * 100;
        });
    EXPECT_TRUE(green);
}

// Each entry is a page of its own: it shows from its top-left corner wherever the one before was scrolled to, and a
// wheel turn right after it shows moves it on from there.
TEST_F(WorkLogPage, EachEntryShowsFromItsTopLeftWhateverTheOneBeforeWasScrolledTo)
{
    // Two wide and long entries, each with a block of its own colour in its top-left corner.
    const auto body = [](const char* colour, const char* word) {
        std::string html = std::string("<div style=\"position: absolute; left: 0; top: 0; width: 40px; height: 40px; "
                                       "background: ") + colour + "\"></div><div style=\"width: 1600px\">";
        for (int i = 0; i < 80; ++i)
            html += "<p>" + std::string(word) + " " + std::to_string(i) + "</p>";
        return html + "</div>";
    };
    data->Exec("delete from KvT1_WorkLog");
    Insert("2024-01-02 09:00:00", "shown second", body("#0000c8", "beta"));
    Insert("2024-01-03 09:00:00", "shown first", body("#c80000", "alpha"));
    page->QueryWorkLog->Refresh();
    TKvLessScrollBar* vertical = page->KvWebBrowser1->VertScrollBar();
    TKvLessScrollBar* horizontal = page->KvWebBrowser1->HorzScrollBar();
    const auto shows = [this](const char* word) {
        TWebDocument* document = page->KvWebBrowser1->Browser()->Document();
        return document && document->BodyText().contains(QString::fromLatin1(word));
    };

    ClickRow(2);
    ASSERT_TRUE(kvtest::WaitFor([&] { return shows("alpha"); }));
    ASSERT_TRUE(kvtest::WaitFor([&] { return vertical->Visible() && horizontal->Visible(); }));
    // The first entry is scrolled down by the wheel and to the right by its bar's thumb.
    for (int notch = 0; notch < 5; ++notch)
        WheelDownOverPreview();
    const TRect thumb = horizontal->Layout().thumb;
    const TPoint grip(thumb.Left + thumb.Width() / 2, thumb.Top + thumb.Height() / 2);
    kvtest::MouseMove(horizontal, grip);
    kvtest::MousePress(horizontal, grip);
    kvtest::MouseMove(horizontal, grip + TPoint(60, 0));
    kvtest::MouseRelease(horizontal, grip + TPoint(60, 0));
    ASSERT_EQ(vertical->Position(), 150);
    ASSERT_GT(horizontal->Position(), 0);
    ASSERT_TRUE(kvtest::WaitFor([this] {
        const auto [left, top] = PreviewScroll();
        return top == 150 && left > 0;
    }));

    ClickRow(1);
    ASSERT_TRUE(kvtest::WaitFor([&] { return shows("beta"); }));
    EXPECT_EQ(vertical->Position(), 0);
    EXPECT_EQ(horizontal->Position(), 0);
    EXPECT_EQ(PreviewScroll(), std::make_pair(0, 0));
    // The block of the second entry in the view's top-left corner.
    EXPECT_TRUE(kvtest::WaitFor([this] { return PreviewPicture().pixel(10, 10) == qRgb(0, 0, 200); }))
        << "the second entry's top-left corner does not show";
    kvtest::RenderToPng(page, "worklog-page-second-entry-after-scrolled-first");

    // A wheel turn right after the entry shows moves it 30 pixels from its top, and it stays there.
    WheelDownOverPreview();
    EXPECT_EQ(vertical->Position(), 30);
    EXPECT_TRUE(kvtest::WaitFor([this] {
        const QImage picture = PreviewPicture();
        return picture.pixel(10, 5) == qRgb(0, 0, 200) && picture.pixel(10, 12) != qRgb(0, 0, 200);
    })) << "the block's lower 10 pixels at the view's top";
    ASSERT_TRUE(kvtest::PassPostedEvents());
    EXPECT_EQ(PreviewScroll(), std::make_pair(0, 30));
    EXPECT_EQ(vertical->Position(), 30);
}

TEST_F(WorkLogPage, ScrollingWhileANewEntryIsWrittenLeavesThePreviewAlone)
{
    ClickRow(2);
    const auto before = Stamp(page->PreviewFilePath());
    const QString label = page->KvLabel5->Caption();
    ASSERT_NE(before.first, 0u);
    EditorDriver driver([&](TFrmWorkLog* editor) {
        EXPECT_TRUE(page->Adding);
        EXPECT_EQ(editor->KvLabel1->Caption(), QString::fromUtf8("2024-01-03"));
        page->QueryWorkLog->Next();
        page->QueryWorkLog->Next();
        const auto after = Stamp(page->PreviewFilePath());
        EXPECT_EQ(after.first, before.first);
        EXPECT_EQ(after.second.tv_sec, before.second.tv_sec);
        EXPECT_EQ(after.second.tv_nsec, before.second.tv_nsec);
        EXPECT_EQ(page->KvLabel5->Caption(), label);
    });
    Click(btNew);
    EXPECT_TRUE(driver.ran);
    EXPECT_FALSE(page->Adding);
}

TEST_F(WorkLogPage, NewEntrySavedShowsInTheGrid)
{
    EditorDriver driver([&](TFrmWorkLog* editor) {
        ASSERT_TRUE(kvtest::WaitFor([editor] { return editor->KvHtmlEditor1->GetEmbeddedWB()->IsLoaded(); }));
        editor->KvHtmlEditor1->WriteHtml("<html><head></head><body><p>a new day</p></body></html>");
        kvtest::TypeInto(editor->EdtWether, "rain");
        kvtest::TypeInto(editor->EdtSubject, "fresh");
        kvtest::ClickToolButton(editor->KvToolBar1, 0); // 保存并关闭
    });
    Click(btNew);
    // Back in the message loop, as after any click: the editor's deferred deletions run.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(kvtest::PassPostedEvents());
    ASSERT_TRUE(driver.ran);
    EXPECT_EQ(data->Count("KvT1_WorkLog"), 8);
    EXPECT_EQ(page->QueryWorkLog->RecordCount(), 8);
    EXPECT_EQ(page->QueryWorkLog->FieldByName("subject").AsString(), "fresh");
    EXPECT_EQ(page->KvLabel4->Caption(), QString::fromUtf8("2024-01-03"));
    ASSERT_TRUE(PreviewShown());
    EXPECT_TRUE(kvtest::WaitFor([this] {
        return page->KvWebBrowser1->Browser()->Document()->BodyText().contains("a new day");
    }));
    kvtest::Pump(500); // the view paints what it shows a moment after the page has it
    kvtest::RenderToPng(page, "worklog-page");
    // The page takes the mouse again once the editor is gone.
    EXPECT_EQ(GetCaptureControl(), nullptr);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    kvtest::BoxAnswerer no([](const kvtest::ShownBox&) { return mbNo; });
    Click(btDelete);
    EXPECT_EQ(no.Texts(), QStringList({QString::fromUtf8("确实要删除本条记录吗？")}));
}

TEST_F(WorkLogPage, EditingKeepsTheEntrysDate)
{
    GoToSubject("new year");
    const std::int64_t logNo = page->QueryWorkLog->FieldByName("LogNo").AsInteger();
    EditorDriver driver([&](TFrmWorkLog* editor) {
        ASSERT_TRUE(kvtest::WaitFor([editor] { return editor->Loaded(); }));
        EXPECT_EQ(editor->KvLabel1->Caption(), QString::fromUtf8("2024-01-01"));
        EXPECT_EQ(editor->EdtWether->Text(), "fine");
        EXPECT_EQ(editor->EdtSubject->Text(), "new year");
        EXPECT_TRUE(editor->KvHtmlEditor1->GetHtml().contains("new year"));
        kvtest::TypeInto(editor->EdtSubject, "new year edited");
        kvtest::ClickToolButton(editor->KvToolBar1, 0);
    });
    Click(btEdit);
    ASSERT_TRUE(driver.ran);
    EXPECT_EQ(data->Count("KvT1_WorkLog"), 7);
    EXPECT_EQ(data->Scalar("select subject from KvT1_WorkLog where LogNo=?", {logNo}),
              SqlValue(std::string("new year edited")));
    EXPECT_EQ(data->Scalar("select date(RecordDate) from KvT1_WorkLog where LogNo=?", {logNo}),
              SqlValue(std::string("2024-01-01")));
    // The preview shows the entry as saved.
    EXPECT_EQ(page->QueryWorkLog->FieldByName("LogNo").AsInteger(), logNo);
    EXPECT_EQ(page->KvLabel5->Caption(), QString::fromUtf8("主题：new year edited"));
    EXPECT_EQ(kvtest::ReadFile(page->PreviewFilePath()), page->ReadContext(logNo));
}

TEST_F(WorkLogPage, ASecondClickOnEditWhileTheEditorOpensOpensNoSecondEditorAndNoBox)
{
    GoToSubject("night");
    const std::int64_t logNo = page->QueryWorkLog->FieldByName("LogNo").AsInteger();
    kvtest::BoxAnswerer boxes;
    EditorDriver driver([&](TFrmWorkLog* editor) {
        ASSERT_TRUE(kvtest::WaitFor([editor] { return editor->Loaded(); }));
        EXPECT_EQ(editor->EdtSubject->Text(), "night");
        EXPECT_TRUE(editor->KvHtmlEditor1->GetHtml().contains("night"));
        kvtest::TypeInto(editor->EdtSubject, "night edited");
        kvtest::ClickToolButton(editor->KvToolBar1, 0); // 保存并关闭
    });
    ClickThenAtOnce(btEdit, [this] { Click(btEdit); });
    ASSERT_TRUE(kvtest::PassPostedEvents());
    EXPECT_EQ(driver.editors, 1);
    EXPECT_TRUE(boxes.Texts().isEmpty()) << boxes.Texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(data->Scalar("select subject from KvT1_WorkLog where LogNo=?", {logNo}),
              SqlValue(std::string("night edited")));
}

TEST_F(WorkLogPage, EditShowsTheRowSelectedAtTheClick)
{
    ClickRow(2);
    ASSERT_EQ(page->QueryWorkLog->FieldByName("subject").AsString(), "late december");
    const std::int64_t logNo = page->QueryWorkLog->FieldByName("LogNo").AsInteger();
    EditorDriver driver([&](TFrmWorkLog* editor) {
        ASSERT_TRUE(kvtest::WaitFor([editor] { return editor->Loaded(); }));
        EXPECT_EQ(editor->EdtSubject->Text(), "late december");
        EXPECT_TRUE(editor->KvHtmlEditor1->GetHtml().contains("late december"));
        EXPECT_EQ(editor->LogNo, logNo);
        kvtest::ClickToolButton(editor->KvToolBar1, 0);
    });
    // A click on the next row right after the one on 编辑.
    ClickThenAtOnce(btEdit, [this] { ClickRow(3); });
    ASSERT_TRUE(driver.ran);
    EXPECT_EQ(driver.editors, 1);
    EXPECT_EQ(data->Count("KvT1_WorkLog"), 7);
    EXPECT_EQ(data->Scalar("select subject from KvT1_WorkLog where LogNo=?", {logNo}),
              SqlValue(std::string("late december")));
    EXPECT_THAT(KvWorkLogEntry::UnpackParts(page->ReadContext(logNo), files.Path()).Html,
                ::testing::HasSubstr("late december"));
}

TEST_F(WorkLogPage, DeleteAsksFirst)
{
    GoToSubject("march");
    {
        kvtest::BoxAnswerer no([](const kvtest::ShownBox&) { return mbNo; });
        Click(btDelete);
        EXPECT_EQ(no.Texts(), QStringList({QString::fromUtf8("确实要删除本条记录吗？")}));
        EXPECT_EQ(no.boxes[0].caption, QString::fromUtf8("询问"));
    }
    EXPECT_EQ(data->Count("KvT1_WorkLog"), 7);
    kvtest::BoxAnswerer yes;
    Click(btDelete);
    EXPECT_EQ(data->Count("KvT1_WorkLog"), 6);
    EXPECT_EQ(data->Scalar("select count(*) from KvT1_WorkLog where subject='march'"), SqlValue(std::int64_t(0)));
}

TEST_F(WorkLogPage, PageFreedWhileTheEditorLoadsIsSafe)
{
    QPointer<TFrameWorkLog> watched(page);
    // The first turn of events under the editor, its document still on its way, takes the window and its page away.
    QTimer::singleShot(0, [this] {
        form.reset();
        page = nullptr;
    });
    watched->KvToolBar1Buttons1Click(nullptr);
    EXPECT_TRUE(watched.isNull());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    kvtest::Pump(50);
}
