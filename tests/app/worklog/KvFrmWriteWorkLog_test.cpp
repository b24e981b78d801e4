// The work-log editor on the real browser engine, over a test copy of the database: the checks before saving, one
// row per new entry, an entry with background, music and picture saved and loaded back through "Restemp", parts
// that share a file name, "另存为", the block formats, the font box and the font sizes.
#include "KvMimeTreeTest.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTimer>
#include <QUrl>
#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "KvEditorPageTest.h"
#include "KvTestWaits.h"
#include "KvWorkLogTest.h"

#include "Dialogs.h"
#include "Classes.h"
#include "KvComponent.h"
#include "KvCurFuncLibsMime.h"
#include "KvEdits.h"
#include "KvFrmInsertTable.h"
#include "KvFrmWriteWorkLog.h"
#include "KvHtmlEditor.h"
#include "KvLabel.h"
#include "KvMailNames.h"
#include "KvComboTest.h"
#include "KvSkinCombobox.h"
#include "KvSkinListBox.h"
#include "KvToolBar.h"
#include "KvWorkLogEntry.h"
#include "Menus.h"
#include "MusicPlayer.h"
#include "StdCtrls.h"

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// Each test gets a fresh test database and copies of three media fixtures in sources; editor is a
// QPointer, so it turns null once the window is deleted.
class WorkLogEditor : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The data module comes first: the editor saves into it and unpacks entries under its
        // folder.
        data = std::make_unique<kvtest::TestDataModule>();
        for (const char* file : {"pic1.png", "bg.gif", "song.mp3"})
            fs::copy_file(kvtest::SourceDir() + "/tests/app/mail/data/" + file, Source(file));
    }
    void TearDown() override
    {
        // The editor is deleted, pending events are pumped so its deferred teardown runs, and only
        // then the database goes; deleting a null QPointer does nothing.
        delete editor.data();
        kvtest::Pump(5);
        data.reset();
    }

    std::string Source(const std::string& name) const { return sources.File(name); }
    // Loaded entries unpack their parts into this folder under the data module's folder.
    std::string Restemp(const std::string& name) const { return data->Folder() + "/Restemp/" + name; }

    // An editor shown on its own, its document ready (and a pending entry loaded).
    void Open(std::optional<std::string> blob = {}, std::optional<std::int64_t> logNo = {},
              const std::string& tempFolder = {})
    {
        // TempFolder is set before Show so the entry loads into it; the label's date becomes the
        // row's RecordDate, as SavingTwiceAppendsOneRowThenEditsIt checks.
        editor = Create<TFrmWorkLog>(nullptr);
        if (!tempFolder.empty())
            editor->TempFolder = tempFolder;
        editor->KvLabel1->SetCaption("2024-01-03");
        editor->PendingBlob = std::move(blob);
        editor->LogNo = logNo;
        // Whether a blob was given is read before Show and decides whether to also wait for
        // Loaded().
        const bool pending = editor->PendingBlob.has_value();
        editor->Show();
        editor->activateWindow();
        // The window must be active and the page loaded, and with a blob the entry itself loaded
        // too, before a test acts on the editor.
        ASSERT_TRUE(QTest::qWaitForWindowActive(editor, kvtest::WaitLimitMs()));
        ASSERT_TRUE(kvtest::WaitFor([this] { return editor->KvHtmlEditor1->GetEmbeddedWB()->IsLoaded(); }));
        if (pending) {
            ASSERT_TRUE(kvtest::WaitFor([this] { return editor->Loaded(); }));
        }
    }
    // An editor shown whose page cannot be read: not there yet (nothing ran the event loop since it was shown), or
    // gone (its process ended once it had loaded).
    void OpenWithUnreadablePage(bool gone)
    {
        // Gone: a normal open, then the page's process is ended. Not there yet: shown with no
        // event loop run, so the browser still has no document, as asserted.
        if (gone) {
            ASSERT_NO_FATAL_FAILURE(Open());
            ASSERT_TRUE(kvtest::EndPageProcess(editor->KvHtmlEditor1->GetEmbeddedWB()));
            return;
        }
        editor = Create<TFrmWorkLog>(nullptr);
        editor->KvLabel1->SetCaption("2024-01-03");
        editor->Show();
        ASSERT_EQ(editor->KvHtmlEditor1->Browser()->Document(), nullptr);
    }
    // Replaces the whole document with the given body inside a bare html, head and body.
    void Write(const QString& body) { editor->KvHtmlEditor1->WriteHtml("<html><head></head><body>" + body + "</body></html>"); }
    void Fill(const QString& weather, const QString& subject)
    {
        kvtest::TypeInto(editor->EdtWether, weather);
        kvtest::TypeInto(editor->EdtSubject, subject);
    }
    // Button 2 of the first toolbar saves; SaveAsWritesTheMessageAndAddsItsExtension uses button 1
    // for saving as.
    void ClickSave() { kvtest::ClickToolButton(editor->KvToolBar1, 2); }
    std::string StoredMessage(std::int64_t logNo)
    {
        // Reads the stored message of a row as raw bytes; std::get throws if the column holds
        // anything but a blob.
        const SqlValue value = data->Scalar("select Context from KvT1_WorkLog where LogNo=?", {logNo});
        return std::get<SqlBlob>(value).bytes;
    }
    std::int64_t Rows() { return data->Count("KvT1_WorkLog"); }
    // The name the font box draws: its edit's text, or without an edit its selected item.
    QString ShownFont()
    {
        TKvSkinCombobox* box = editor->CmbFont;
        if (box->Edit())
            return box->Edit()->Text();
        const int index = box->GetItemIndex();
        return index >= 0 ? box->Items()[index] : QString();
    }
    std::int64_t InsertRow(const std::string& context)
    {
        // Inserts a row with a fixed date, weather and subject and the given message, and returns
        // its rowid to pass as LogNo.
        data->Exec("insert into KvT1_WorkLog(RecordDate, Weather, subject, Context) values('2024-01-02 00:00:00', 'w', "
                   "'s', ?)",
                   {SqlBlob{context}});
        return data->Module().DbConnection.Lite().LastInsertRowId();
    }

    std::unique_ptr<kvtest::TestDataModule> data;
    kvtest::TempDir sources;
    QPointer<TFrmWorkLog> editor;
};

} // namespace

TEST_F(WorkLogEditor, WeatherAndSubjectAreRequired)
{
    Open();
    Write("<p>x</p>");
    struct TCase {
        const char* weather;
        const char* subject;
        const char* message;
    };
    // Blank and whitespace-only values both refuse, each with its own message.
    const TCase cases[] = {{"", "s", "请指定一个天气心情"}, {"  ", "s", "请指定一个天气心情"}, {"w", "", "请指定一个主题"},
                           {"w", " ", "请指定一个主题"}};
    for (const TCase& c : cases) {
        Fill(c.weather, c.subject);
        // A fresh answerer per case, so exactly one box must come from this save.
        kvtest::BoxAnswerer boxes;
        ClickSave();
        ASSERT_EQ(boxes.boxes.size(), 1u) << c.message;
        EXPECT_EQ(boxes.boxes[0].text, QString::fromUtf8(c.message));
        EXPECT_EQ(boxes.boxes[0].caption, QString::fromUtf8("错误"));
    }
    // After every refusal no row exists and the editor still has no LogNo.
    EXPECT_EQ(Rows(), 0);
    EXPECT_FALSE(editor->LogNo.has_value());
}

TEST_F(WorkLogEditor, SavingTwiceAppendsOneRowThenEditsIt)
{
    Open();
    Write("<p>first</p>");
    Fill("sunny", "visit");
    // The first save inserts a row and sets LogNo; the second must update that row, so the count
    // stays 1.
    ClickSave();
    ASSERT_EQ(Rows(), 1);
    ASSERT_TRUE(editor->LogNo.has_value());
    Write("<p>second</p>");
    kvtest::TypeInto(editor->EdtSubject, "visit again");
    ClickSave();
    EXPECT_EQ(Rows(), 1);
    EXPECT_EQ(data->Scalar("select subject from KvT1_WorkLog"), SqlValue(std::string("visit again")));
    // RecordDate is the label's date set in Open, at midnight.
    EXPECT_EQ(data->Scalar("select RecordDate from KvT1_WorkLog"), SqlValue(std::string("2024-01-03 00:00:00")));
    EXPECT_THAT(KvWorkLogEntry::UnpackParts(StoredMessage(*editor->LogNo), sources.Path()).Html, HasSubstr("second"));
}

TEST_F(WorkLogEditor, BackgroundMusicAndPictureComeBackFromRestemp)
{
    std::ostringstream out;
    // The message is built from the source fixtures and stored, then opened with its row so the
    // editor loads it through Restemp.
    KvCurFuncLibs::BuildHtmlMessage("<html>\n<head>\n</head>\n<body><p>with all three</p><img src=\"" +
                                        Source("pic1.png") + "\" /></body>\n</html>\n",
                                    "with all three", out, Source("song.mp3"), Source("bg.gif"));
    data->Exec("insert into KvT1_WorkLog(RecordDate, Weather, subject, Context) values('2024-01-02 00:00:00', 'w', "
               "'s', ?)",
               {SqlBlob{out.str()}});
    const std::int64_t logNo = data->Module().DbConnection.Lite().LastInsertRowId();
    Open(out.str(), logNo);

    // An unpacked part is named by the digest of its content id, an underscore and its file name;
    // the picture's content id is already the digest of its source path, so it is digested twice.
    const std::string bg = Restemp(KvMailNames::TextDigest("__Orvane_BackGroundPic") + "_bg.gif");
    const std::string song = Restemp(KvMailNames::TextDigest("__Orvane_Song") + "_song.mp3");
    const std::string pic = Restemp(KvMailNames::TextDigest(KvMailNames::TextDigest(Source("pic1.png"))) + "_pic1.png");
    EXPECT_EQ(kvtest::ReadFile(bg), kvtest::ReadFile(Source("bg.gif")));
    EXPECT_EQ(kvtest::ReadFile(song), kvtest::ReadFile(Source("song.mp3")));
    EXPECT_EQ(kvtest::ReadFile(pic), kvtest::ReadFile(Source("pic1.png")));
    // The editor's music field and the player both point at the unpacked song.
    EXPECT_EQ(editor->MusicFile.toStdString(), song);
    EXPECT_EQ(editor->MusicPlayer->FileName(), editor->MusicFile);
    EXPECT_EQ(editor->BackgroundFile.toStdString(), bg);
    const QString html = editor->KvHtmlEditor1->GetHtml();
    // On load the content-id references are replaced with the unpacked Restemp paths.
    EXPECT_TRUE(html.contains("background=\"" + QString::fromStdString(bg) + "\"")) << html.toStdString();
    EXPECT_TRUE(html.contains("src=\"" + QString::fromStdString(pic) + "\"")) << html.toStdString();
    EXPECT_TRUE(html.contains("with all three")) << html.toStdString();
    // The music plays from its file: nothing in the document names it, nor any content id.
    EXPECT_FALSE(html.contains(QRegularExpression("<bgsound[^>]*src=\"[^\"]+\""))) << html.toStdString();
    EXPECT_FALSE(html.contains("cid:")) << html.toStdString();

    Fill("w", "s");
    ClickSave();
    // After saving again, the picture's id is the digest of its Restemp path, since the id follows
    // the path the document now holds; the tree still has the eight lines of a message with music,
    // background and one picture.
    const std::vector<std::string> tree = kvtest::PartTree(StoredMessage(logNo));
    EXPECT_THAT(tree, ::testing::Contains("    audio/mpeg base64 <__Orvane_Song>"));
    EXPECT_THAT(tree, ::testing::Contains("    image/gif base64 <__Orvane_BackGroundPic>"));
    EXPECT_THAT(tree, ::testing::Contains("    image/png base64 <" + KvMailNames::TextDigest(pic) + ">"));
    EXPECT_EQ(tree.size(), 8u);
    // The stored HTML keeps the one background sound, in its head.
    kvtest::TempDir again;
    const TKvWorkLogBody body = KvWorkLogEntry::UnpackParts(StoredMessage(logNo), again.Path());
    EXPECT_FALSE(body.MusicFile.empty());
    // With the next check, which fails when no bgsound is found, equal first and last positions
    // mean exactly one.
    EXPECT_EQ(body.Html.find("<bgsound"), body.Html.rfind("<bgsound")) << body.Html;
    EXPECT_LT(body.Html.find("<bgsound"), body.Html.find("<body")) << body.Html;
}

TEST_F(WorkLogEditor, ADamagedEntryShowsItsBytesAndASaveKeepsThem)
{
    // Not a MIME message: raw markup with a control byte, which the editor must treat as damaged.
    const std::string damaged = "<p>王镕 met the buyer</p>\x01";
    const std::int64_t logNo = InsertRow(damaged);
    kvtest::BoxAnswerer boxes;
    Open(damaged, logNo);
    ASSERT_TRUE(kvtest::WaitFor([&] { return !boxes.boxes.empty(); }));
    EXPECT_EQ(boxes.Texts(), QStringList({QString::fromUtf8("日志内容已损坏，现按原文显示")}));
    // The damaged bytes are shown as body text, not as markup.
    EXPECT_TRUE(editor->KvHtmlEditor1->GetEmbeddedWB()->GetBodyText().contains(QString::fromUtf8("<p>王镕 met the buyer</p>")));
    Fill("w", "s");
    ClickSave();
    // Saving adds no box beyond the one shown on loading.
    EXPECT_EQ(boxes.boxes.size(), 1u);
    kvtest::TempDir unpacked;
    const TKvWorkLogBody body = KvWorkLogEntry::UnpackParts(StoredMessage(logNo), unpacked.Path());
    EXPECT_FALSE(body.Damaged);
    // The save stores the shown text, so the old markup comes back escaped inside a well-formed
    // message.
    EXPECT_THAT(body.Html, HasSubstr("&lt;p&gt;王镕 met the buyer&lt;/p&gt;"));
}

TEST_F(WorkLogEditor, AnEntryThatDidNotLoadIsNotSavedOver)
{
    std::ostringstream out;
    KvCurFuncLibs::BuildHtmlMessage("<html>\n<head>\n</head>\n<body><p>kept</p><img src=\"" + Source("pic1.png") +
                                        "\" /></body>\n</html>\n",
                                    "kept", out, "", "");
    const std::int64_t logNo = InsertRow(out.str());
    kvtest::BoxAnswerer boxes;
    // The unpacked picture has nowhere to go.
    Open(out.str(), logNo, data->Folder() + "/missing/Restemp");
    ASSERT_TRUE(kvtest::WaitFor([&] { return !boxes.boxes.empty(); }));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_TRUE(boxes.boxes[0].text.startsWith(QString::fromUtf8("无法载入日志内容："))) << boxes.boxes[0].text.toStdString();
    EXPECT_EQ(boxes.boxes[0].caption, QString::fromUtf8("错误"));
    Write("<p>typed over</p>");
    Fill("w", "s");
    ClickSave();
    // The save is refused with a second box, and the row keeps its original bytes exactly.
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_TRUE(boxes.boxes[1].text.startsWith(QString::fromUtf8("日志内容未能载入，保存会覆盖原有内容，未保存：")))
        << boxes.boxes[1].text.toStdString();
    EXPECT_EQ(StoredMessage(logNo), out.str());
}

TEST_F(WorkLogEditor, TwoEntriesWithTheirOwnSongOfOneName)
{
    std::string messages[2];
    for (int i = 0; i < 2; ++i) {
        // Both messages carry a part with the same file name, song.mp3, but different bytes.
        kvtest::WriteFile(Source("song.mp3"), "the song of entry " + std::to_string(i));
        std::ostringstream out;
        KvCurFuncLibs::BuildHtmlMessage("<html>\n<head>\n</head>\n<body>x</body>\n</html>\n", "x", out,
                                        Source("song.mp3"), "");
        messages[i] = out.str();
    }
    const std::string song = Restemp(KvMailNames::TextDigest("__Orvane_Song") + "_song.mp3");
    // Loading entry 1, then 0, then 1 again checks that each load replaces the shared Restemp file
    // with its own song rather than keeping an earlier one.
    for (int i : {1, 0, 1}) {
        Open(messages[i]);
        EXPECT_EQ(kvtest::ReadFile(editor->MusicFile.toStdString()), "the song of entry " + std::to_string(i));
        EXPECT_EQ(editor->MusicFile.toStdString(), song);
        delete editor.data();
    }
}

TEST_F(WorkLogEditor, SaveAsWritesTheMessageAndAddsItsExtension)
{
    Open();
    Write("<p>exported</p><img src=\"" + QString::fromStdString(Source("pic1.png")) + "\">");
    Fill("w", "s");
    editor->MusicFile = QString::fromStdString(Source("song.mp3"));
    const std::string target = sources.File("export");
    // The static hook answers the next dialogs in place of the user; it is cleared right after, so
    // no later dialog reaches this lambda and its captures.
    TOpenDialog::Answer = [&](TOpenDialog& dialog) {
        EXPECT_TRUE(dialog.Saving());
        EXPECT_EQ(dialog.Filter, QString::fromUtf8("富文本文件|*.mht"));
        dialog.FileName = QString::fromStdString(target);
        return true;
    };
    kvtest::ClickToolButton(editor->KvToolBar1, 1);
    TOpenDialog::Answer = nullptr;
    // The name was given without an extension, and the file appears with .mht added.
    ASSERT_TRUE(kvtest::FileExists(target + ".mht"));
    ClickSave();
    // The exported file and the row have the same part tree, seven lines: one picture and the
    // music, no background.
    EXPECT_EQ(kvtest::PartTree(kvtest::ReadFile(target + ".mht")), kvtest::PartTree(StoredMessage(*editor->LogNo)));
    EXPECT_EQ(kvtest::PartTree(kvtest::ReadFile(target + ".mht")).size(), 7u);
}

TEST_F(WorkLogEditor, MusicAndBackgroundFromTheInsertMenu)
{
    Open();
    Write("<p>x</p>");
    // The fixture's song is no real MP3: the player says so when it is chosen.
    kvtest::BoxAnswerer boxes;
    QStringList filters;
    // The first dialog gets the song and the second the background, matching the order of the
    // clicks below.
    TOpenDialog::Answer = [&](TOpenDialog& dialog) {
        filters << dialog.Filter;
        dialog.FileName = QString::fromStdString(Source(filters.size() == 1 ? "song.mp3" : "bg.gif"));
        return true;
    };
    // 插入 > 背景音乐 > 插入音乐, then 插入 > 背景图片 > 插入背景, as the menu bar's items run them.
    TMenuItem* insert = editor->MainMenu1->Items()->Items(1);
    insert->Items(1)->Items(0)->Click();
    insert->Items(0)->Items(0)->Click();
    TOpenDialog::Answer = nullptr;
    ASSERT_EQ(filters.size(), 2);
    EXPECT_EQ(filters[0], TFrmWorkLog::kMusicFilter);
    EXPECT_EQ(editor->MusicFile.toStdString(), Source("song.mp3"));
    EXPECT_EQ(editor->MusicPlayer->FileName().toStdString(), Source("song.mp3"));
    EXPECT_EQ(editor->BackgroundFile.toStdString(), Source("bg.gif"));
    EXPECT_EQ(editor->KvHtmlEditor1->GetBackground().toStdString(), Source("bg.gif"));
    Fill("w", "s");
    ClickSave();
    const std::vector<std::string> tree = kvtest::PartTree(StoredMessage(*editor->LogNo));
    EXPECT_THAT(tree, ::testing::Contains("    audio/mpeg base64 <__Orvane_Song>"));
    EXPECT_THAT(tree, ::testing::Contains("    image/gif base64 <__Orvane_BackGroundPic>"));
    // 清除音乐 and 清空背景.
    insert->Items(1)->Items(1)->Click();
    insert->Items(0)->Items(1)->Click();
    EXPECT_TRUE(editor->MusicFile.isEmpty());
    EXPECT_TRUE(editor->MusicPlayer->FileName().isEmpty());
    EXPECT_TRUE(editor->BackgroundFile.isEmpty());
    EXPECT_TRUE(editor->KvHtmlEditor1->GetBackground().isEmpty());
}

// Music of a kind the player has no decoder for (".mid" is in the filter) is chosen with a word, and kept.
TEST_F(WorkLogEditor, MusicThatCannotPlaySaysSoWhenChosen)
{
    Open();
    const std::string tune = kvtest::SourceDir() + "/tests/platform/media/data/tone.mid";
    TOpenDialog::Answer = [&](TOpenDialog& dialog) {
        dialog.FileName = QString::fromStdString(tune);
        return true;
    };
    kvtest::BoxAnswerer boxes;
    // The same menu path as inserting music in MusicAndBackgroundFromTheInsertMenu.
    editor->MainMenu1->Items()->Items(1)->Items(1)->Items(0)->Click();
    TOpenDialog::Answer = nullptr;
    ASSERT_TRUE(kvtest::WaitFor([&] { return !boxes.boxes.empty(); })) << "no word on music that cannot play";
    EXPECT_EQ(boxes.boxes[0].caption, QStringLiteral("消息"));
    EXPECT_TRUE(boxes.boxes[0].text.startsWith(QStringLiteral("本机不能播放所选的背景音乐“tone.mid”")))
        << boxes.boxes[0].text.toStdString();
    // The file is kept as the music even though it cannot play.
    EXPECT_EQ(editor->MusicFile.toStdString(), tune);
    // A second word would have been queued by the player's reports before this marker, and answered before it
    // comes back.
    ASSERT_TRUE(kvtest::PassPostedEvents());
    EXPECT_EQ(boxes.boxes.size(), 1u) << "said once";
}

TEST_F(WorkLogEditor, TableButtonInsertsTheDialogsTable)
{
    Open();
    Write("<p>x</p>");
    editor->KvHtmlEditor1->GetEmbeddedWB()->SelectRange(1, 0);
    bool answered = false;
    // The table dialog is modal, so the button click blocks; this timer polls every 5 ms for the
    // dialog, fills it once and presses OK, with answered keeping it to one time.
    QTimer timer;
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* dialog = dynamic_cast<TFrmTableProp*>(QApplication::activeModalWidget());
        if (answered || !dialog || !dialog->isVisible())
            return;
        answered = true;
        EXPECT_EQ(dialog->Editor, editor->KvHtmlEditor1);
        dialog->EditRows->SetValue(2);
        dialog->EditCols->SetValue(3);
        dialog->EditCaption->SetText("plan");
        kvtest::MoveAndClick(dialog->BtnOk, TPoint(dialog->BtnOk->Width() / 2, dialog->BtnOk->Height() / 2));
    });
    timer.start();
    // Button 25 of the second toolbar opens the table dialog.
    kvtest::ClickToolButton(editor->KvToolBar2, 25);
    timer.stop();
    ASSERT_TRUE(answered);
    const QString html = editor->KvHtmlEditor1->GetHtml();
    // Two rows of three columns give two row tags and six cell tags.
    EXPECT_EQ(html.count("<tr"), 2) << html.toStdString();
    EXPECT_EQ(html.count("<td"), 6) << html.toStdString();
    EXPECT_TRUE(html.contains("plan")) << html.toStdString();
    EXPECT_EQ(editor->KvHtmlEditor1->TableAttrs().CellPadding, 2);
}

TEST_F(WorkLogEditor, BlockFormatNamesLoseTheirAccelerators)
{
    // The name keeps the text before a parenthesised tail and drops the ampersand: "&Normal (x)"
    // gives "Normal ", trailing space included.
    EXPECT_EQ(TFrmWorkLog::BlockFormatName(QString::fromUtf8("标题 1(&1)")), QString::fromUtf8("标题 1"));
    EXPECT_EQ(TFrmWorkLog::BlockFormatName(QString::fromUtf8("普通")), QString::fromUtf8("普通"));
    EXPECT_EQ(TFrmWorkLog::BlockFormatName(QString::fromUtf8("&Normal (x)")), QString::fromUtf8("Normal "));
    Open();
    Write("<p>x</p>");
    editor->KvHtmlEditor1->GetEmbeddedWB()->SelectRange(0, 1);
    // The block format menu is only filled once the editor reports a selection.
    ASSERT_TRUE(kvtest::WaitFor([this] { return editor->KvMenu1->Items()->GetCount() > 0; }));
    TKvMenuItem* heading = nullptr;
    for (int i = 0; i < editor->KvMenu1->Items()->GetCount(); ++i)
        if (editor->KvMenu1->Items()->GetItem(i)->Caption() == QString::fromUtf8("标题 1"))
            heading = editor->KvMenu1->Items()->GetItem(i);
    ASSERT_NE(heading, nullptr);
    // The caption is given an accelerator before the click, so choosing the format must go through
    // BlockFormatName to match "标题 1" and produce an h1.
    heading->SetCaption(QString::fromUtf8("标题 1(&1)"));
    heading->Click();
    EXPECT_TRUE(editor->KvHtmlEditor1->GetHtml().contains("<h1>x</h1>")) << editor->KvHtmlEditor1->GetHtml().toStdString();
}

// The font box shows the body's font 宋体 as soon as the document is there, for a new entry and for a stored one,
// and still after a click into the body and typing; a name chosen from its list goes to the selected text.
TEST_F(WorkLogEditor, TheFontBoxShowsTheBodysFontFromTheStartAndAfterTyping)
{
    // Waits for the box to show the body font, clicks into the body, types, and after the editor's
    // refresh has run checks the box again.
    const auto fontShown = [this](const QString& name) {
        EXPECT_TRUE(kvtest::WaitFor([this] { return ShownFont() == QString::fromUtf8("宋体"); }))
            << name.toStdString() << ": the box shows \"" << ShownFont().toStdString() << "\"";
        kvtest::RenderToPng(editor, "worklog-editor-font-box-" + name);
        QWidget* input = editor->KvHtmlEditor1->Browser()->View()->focusProxy();
        QTest::mouseClick(input, Qt::LeftButton, {}, QPoint(300, 100));
        QTest::keyClicks(input, "typed");
        ASSERT_TRUE(kvtest::WaitFor(
            [this] { return editor->KvHtmlEditor1->GetEmbeddedWB()->GetBodyText().contains(QStringLiteral("typed")); }))
            << name.toStdString();
        // Lets the refresh that typing caused run, so the check below sees its result.
        ASSERT_TRUE(kvtest::PassPostedEvents());
        EXPECT_EQ(ShownFont().toStdString(), "宋体") << name.toStdString() << ", after typing";
        kvtest::RenderToPng(editor, "worklog-editor-font-box-" + name + "-typed");
    };
    Open();
    fontShown(QStringLiteral("new"));
    // The new-entry editor is deleted before the stored entry is opened in a new one.
    delete editor.data();
    std::ostringstream stored;
    KvCurFuncLibs::BuildHtmlMessage("<html>\n<head>\n</head>\n<body><p>stored</p></body>\n</html>\n", "stored", stored,
                                    "", "");
    Open(stored.str());
    fontShown(QStringLiteral("stored"));

    // A name chosen from the list: pressed on the button, dragged onto the item and let go there.
    TKvSkinCombobox* box = editor->CmbFont;
    const int index = 1;
    // The item must sit on the list's first page so it can be released on without scrolling.
    ASSERT_LT(index, box->DropDownCount()) << "on the list's first page";
    const QString chosen = box->Items()[index];
    editor->KvHtmlEditor1->GetEmbeddedWB()->SelectRange(0, 6);
    ASSERT_TRUE(kvtest::WaitFor([this] { return editor->KvHtmlEditor1->GetEmbeddedWB()->GetSelectionLength() == 6; }));
    ASSERT_NO_FATAL_FAILURE(kvtest::PressTheListOpen(box));
    ASSERT_NO_FATAL_FAILURE(kvtest::ReleaseOnItem(box, index));
    // The reported font name may come quoted; quotes are stripped before comparing with the item.
    EXPECT_TRUE(
        kvtest::WaitFor([&] { return editor->KvHtmlEditor1->GetFontName().remove(QLatin1Char('"')) == chosen; }))
        << chosen.toStdString() << " gave " << editor->KvHtmlEditor1->GetFontName().toStdString();
    EXPECT_EQ(ShownFont().toStdString(), chosen.toStdString());
}

// Before the page is there, a change of the editor's display (which refreshes the boxes from the editor) leaves the
// font box without the editor's placeholder.
TEST_F(WorkLogEditor, TheFontBoxShowsNoPlaceholderBeforeThePageIsThere)
{
    OpenWithUnreadablePage(false);
    TEmbeddedWB* page = editor->KvHtmlEditor1->Browser();
    // The display change is fired by hand, as the browser would, while no document exists.
    FireEvent(page->OnUpdateUI, page);
    // The editor reports "BUSY" while its page cannot be read; the box must show empty instead.
    EXPECT_EQ(editor->KvHtmlEditor1->GetFontName(), "BUSY") << "the page came before the change";
    EXPECT_EQ(ShownFont(), "");
    kvtest::RenderToPng(editor, "worklog-editor-font-box-before-the-page");
}

// The editor's page stops after it answered: 粗体 and a key in the body wait for nothing, the subject takes its
// letters at once, and once the page has owed its answer for a call's time-out the "错误" box tells it, once; a font
// size chosen then is refused in that box. The page that goes on takes the key, and the entry is saved with it.
TEST_F(WorkLogEditor, AStoppedPageHoldsNoCommandAndIsToldOnce)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    TKVEmWeb* browser = editor->KvHtmlEditor1->GetEmbeddedWB();
    QWidget* input = browser->View()->focusProxy();
    QTest::mouseClick(input, Qt::LeftButton, {}, QPoint(300, 100));
    QTest::keyClicks(input, "kept ");
    ASSERT_TRUE(kvtest::WaitFor([browser] { return browser->GetBodyText().contains(QStringLiteral("kept")); }));
    // The editor shows the state the page pushed after the keys: what it sent before it stops is in.
    ASSERT_TRUE(kvtest::WaitFor([this] { return editor->KvHtmlEditor1->StateAtHand(); }));
    ASSERT_TRUE(kvtest::PassPostedEvents());
    bool rendered = false;
    // Every box is answered OK; std::exchange makes only the first one render a picture.
    kvtest::BoxAnswerer boxes([&](const kvtest::ShownBox&) {
        if (!std::exchange(rendered, true))
            kvtest::RenderWithBox(editor, QApplication::activeModalWidget(), "worklog-editor-page-not-answering");
        return mbOK;
    });

    browser->ScriptTimeout = 3000; // the box comes sooner than after ten seconds
    // From here the page answers nothing until Resume.
    kvtest::StoppedPage page(browser);
    ASSERT_TRUE(page.Stopped());
    // ScriptWaits counts calls that blocked waiting on the page; staying unchanged shows the bold
    // button, the key and the subject did not wait.
    const int waits = browser->ScriptWaits();
    kvtest::ClickToolButton(editor->KvToolBar2, 6);
    QTest::keyClick(input, Qt::Key_X);
    kvtest::TypeInto(editor->EdtSubject, QStringLiteral("Plan"));
    EXPECT_EQ(editor->EdtSubject->Text(), "Plan");
    EXPECT_EQ(browser->ScriptWaits(), waits) << "a call waited on the stopped page";
    EXPECT_TRUE(boxes.boxes.empty()) << "told before the page owed its answer for a call's time-out";

    ASSERT_TRUE(kvtest::WaitFor([&boxes] { return !boxes.boxes.empty(); })) << "nothing was told";
    EXPECT_EQ(boxes.boxes.front().caption, QString::fromUtf8("错误"));
    EXPECT_TRUE(boxes.boxes.front().text.contains(QString::fromUtf8("没有响应"))) << boxes.boxes.front().text.toStdString();
    TKvSkinCombobox* sizes = editor->CmbFontSize;
    ASSERT_NO_FATAL_FAILURE(kvtest::PressTheListOpen(sizes));
    // Picks item 4, or 5 when 4 is already selected, so the choice is a real change.
    ASSERT_NO_FATAL_FAILURE(kvtest::ReleaseOnItem(sizes, sizes->GetItemIndex() == 4 ? 5 : 4));
    ASSERT_TRUE(kvtest::WaitFor([&boxes] { return boxes.boxes.size() == 2; }));
    EXPECT_EQ(boxes.boxes.back().text, QString::fromUtf8("无法读取编辑器中的日志内容，字号未更改。"));
    EXPECT_EQ(browser->ScriptWaits(), waits) << "a call waited on the stopped page";

    page.Resume();
    // Once resumed, the page takes the queued X after "kept ", and the save writes one row with no
    // further box.
    ASSERT_TRUE(kvtest::WaitFor([browser] { return browser->EditorState() == wpsReady; }));
    ASSERT_TRUE(kvtest::WaitFor([browser] { return browser->GetBodyText().contains(QStringLiteral("kept x")); }))
        << browser->GetBodyText().toStdString();
    kvtest::TypeInto(editor->EdtWether, QStringLiteral("sunny"));
    ClickSave();
    EXPECT_EQ(Rows(), 1);
    EXPECT_EQ(boxes.boxes.size(), 2u);
}

enum class LogCommand { Save, SaveAs, Table };

struct UnreadableLogRow {
    const char* name;
    bool gone;
    LogCommand command;
    // name becomes the test's suffix; gone picks a page whose process ended over one not loaded
    // yet.
    const char* refused; // how the error box's text ends
};

class WorkLogEditorUnreadablePage : public WorkLogEditor, public ::testing::WithParamInterface<UnreadableLogRow> {};

// Saving, saving as and a table while the editor's page is not there yet or gone: the error box says so, no row and no
// file are written, and no table goes into the page.
TEST_P(WorkLogEditorUnreadablePage, IsRefusedInTheErrorBoxAndNothingIsWritten)
{
    const UnreadableLogRow& row = GetParam();
    const std::string target = sources.File("export.mht");
    TOpenDialog::Answer = [&](TOpenDialog& dialog) {
        dialog.FileName = QString::fromStdString(target);
        return true;
    };
    const auto forget = qScopeGuard([] { TOpenDialog::Answer = nullptr; });
    kvtest::BoxAnswerer boxes;
    // The table dialog of the code before: its OK.
    QTimer table;
    table.setInterval(5);
    // Should the dialog open, it gets OK once, so the test cannot hang and the table check below
    // sees any table that would go in.
    QObject::connect(&table, &QTimer::timeout, [] {
        auto* dialog = dynamic_cast<TFrmTableProp*>(QApplication::activeModalWidget());
        if (dialog && dialog->isVisible() && dialog->ModalResult() == mrNone)
            dialog->SetModalResult(mrOk);
    });
    table.start();

    ASSERT_NO_FATAL_FAILURE(OpenWithUnreadablePage(row.gone));
    editor->EdtWether->SetText("w");
    editor->EdtSubject->SetText("s");
    switch (row.command) {
    case LogCommand::Save: ClickSave(); break;
    case LogCommand::SaveAs: kvtest::ClickToolButton(editor->KvToolBar1, 1); break;
    case LogCommand::Table: kvtest::ClickToolButton(editor->KvToolBar2, 25); break;
    }
    // Boxes posted by the command show before the checks.
    ASSERT_TRUE(kvtest::PassPostedEvents());

    ASSERT_FALSE(boxes.boxes.empty());
    EXPECT_EQ(boxes.boxes.back().caption, QString::fromUtf8("错误"));
    const QString told = boxes.boxes.back().text;
    // The start of the text tells a gone page from one not loaded yet.
    EXPECT_TRUE(told.startsWith(row.gone ? QString::fromUtf8("无法读取编辑器中的日志内容")
                                         : QString::fromUtf8("编辑器中的日志内容尚未载入完成，")))
        << told.toStdString();
    EXPECT_TRUE(told.endsWith(QString::fromUtf8(row.refused))) << told.toStdString();
    EXPECT_EQ(Rows(), 0);
    EXPECT_FALSE(editor->LogNo.has_value());
    EXPECT_FALSE(kvtest::FileExists(target));
    EXPECT_FALSE(editor->KvHtmlEditor1->GetHtml().contains(QStringLiteral("<table"), Qt::CaseInsensitive));
}

INSTANTIATE_TEST_SUITE_P(
    Pages, WorkLogEditorUnreadablePage,
    ::testing::Values(UnreadableLogRow{"SaveNotReady", false, LogCommand::Save, "日志未保存。"},
                      UnreadableLogRow{"SaveGone", true, LogCommand::Save, "日志未保存。"},
                      UnreadableLogRow{"SaveAsNotReady", false, LogCommand::SaveAs, "日志未保存。"},
                      UnreadableLogRow{"SaveAsGone", true, LogCommand::SaveAs, "日志未保存。"},
                      UnreadableLogRow{"TableNotReady", false, LogCommand::Table, "表格未插入。"},
                      UnreadableLogRow{"TableGone", true, LogCommand::Table, "表格未插入。"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WorkLogEditor, SizeBoxItemsAreTheEditorSizesFromOne)
{
    Open();
    Write("<p>sized</p>");
    struct TCase {
        const char* item;
        int size;
    };
    // The size box's items map to the editor's sizes counted from one: 8pt is 1, 12pt is 3, 24pt
    // is 6.
    for (const TCase& c : {TCase{"24pt", 6}, TCase{"8pt", 1}, TCase{"12pt", 3}}) {
        // The text is selected again for each case so every size applies to the same five
        // characters.
        editor->KvHtmlEditor1->GetEmbeddedWB()->SelectRange(0, 5);
        ASSERT_TRUE(kvtest::WaitFor([this] { return editor->KvHtmlEditor1->GetEmbeddedWB()->GetSelectionLength() == 5; }));
        TKvSkinCombobox* box = editor->CmbFontSize;
        ASSERT_NO_FATAL_FAILURE(kvtest::PressTheListOpen(box)) << c.item;
        const int index = box->Items().IndexOf(QString::fromUtf8(c.item));
        ASSERT_NO_FATAL_FAILURE(kvtest::ReleaseOnItem(box, index)) << c.item;
        EXPECT_EQ(box->GetItemIndex(), index) << c.item;
        EXPECT_TRUE(kvtest::WaitFor([&] { return editor->KvHtmlEditor1->GetFontSize() == c.size; }))
            << c.item << " gave " << editor->KvHtmlEditor1->GetFontSize();
        // The refresh shows the size the editor reports.
        EXPECT_TRUE(kvtest::WaitFor([&] { return box->Text() == QString::fromUtf8(c.item); })) << c.item;
    }
    // The pointer leaves the boxes, which draw their normal frames again.
    kvtest::MouseMove(editor->KvLabel1, TPoint(3, 3));
    kvtest::MouseMove(editor->KvLabel1, TPoint(2, 2));
    kvtest::Pump(500); // the view paints what it shows a moment after the document has it
    const QImage shot = kvtest::RenderToPng(editor, "worklog-editor");
    // The font boxes stand whole inside the window, their frames' left edges drawn.
    for (TKvSkinCombobox* font : {editor->CmbFont, editor->CmbFontSize}) {
        // Each font box lies inside its parent's client area, and the pixel at its left edge,
        // halfway down, has the frame colour.
        EXPECT_GE(font->Left(), 2);
        EXPECT_LE(font->BoundsRect().Right, font->Parent()->ClientWidth());
        const QPoint left = editor->mapFromGlobal(font->ClientToScreen(TPoint(0, font->Height() / 2)));
        EXPECT_EQ(shot.pixel(left), qRgb(140, 172, 204)) << font->Name().toStdString();
    }
    // At the main window's least size the subject follows the window's width and the font boxes stay whole.
    editor->SetBounds(editor->Left(), editor->Top(), 500, 416);
    ASSERT_TRUE(kvtest::PassPostedEvents());
    kvtest::RenderToPng(editor, "worklog-editor-least");
    EXPECT_LE(editor->EdtSubject->BoundsRect().Right, editor->EdtSubject->Parent()->ClientWidth());
    for (TKvSkinCombobox* font : {editor->CmbFont, editor->CmbFontSize})
        EXPECT_LE(font->BoundsRect().Right, font->Parent()->ClientWidth());
}
