// The HTML editor on the real browser engine, one editor for every case: typing with the keyboard and the input
// method, formats and their states, the clipboard commands, lines and tables, page scripts that never run, the
// document's HTML written and loaded back, and the state a display change reads without asking the page again.
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <algorithm>
#include <csignal>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "KvBoxAnswerer.h"
#include "KvControlsTest.h"
#include "KvEditorPageTest.h"
#include "KvHtmlEditor.h"
#include "WebEngineDocument.h"

namespace {

class EditorEngine : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        form = kvtest::MakeForm(Bounds(20, 20, 520, 380)).release();
        editor = new TKvHtmlEditor(form);
        editor->SetParent(form);
        editor->SetBounds(10, 10, 480, 320);
        form->Show();
        (void)QTest::qWaitForWindowExposed(form, kvtest::WaitLimitMs());
        editor->SetEditMode(true);
        ASSERT_TRUE(kvtest::WaitFor([] { return editor->GetEmbeddedWB()->IsLoaded(); }));
    }
    static void TearDownTestSuite()
    {
        delete form;
        form = nullptr;
    }
    void SetUp() override
    {
        ASSERT_NE(editor, nullptr);
        editor->WriteHtml("<html><head></head><body></body></html>");
        editor->OnDisplayChanged = nullptr;
        Focus();
    }

    static TKVEmWeb* Browser() { return editor->GetEmbeddedWB(); }
    // A box fails the case unless it expects it: a live page is never told as one that does not answer.
    kvtest::BoxAnswerer boxes{mrOk, kvtest::BoxAnswerer::Unexpected::FailTheCase};
    static QWidget* Input() { return Browser()->View()->focusProxy(); }
    // Whether every picture of the page is done loading, or failed to (its load or error event has been fired by
    // then), asked in our own script world.
    static bool PicturesDone()
    {
        auto* view = qobject_cast<QWebEngineView*>(Browser()->View());
        auto done = std::make_shared<std::optional<bool>>();
        view->page()->runJavaScript(
            QStringLiteral("Array.prototype.every.call(document.images, function (i) { return i.complete; })"),
            QWebEngineScript::ApplicationWorld, [done](const QVariant& answer) { *done = answer.toBool(); });
        (void)kvtest::WaitFor([done] { return done->has_value(); });
        return done->value_or(false);
    }
    // While it lives, until Resume, the process of the editor's page is stopped: the page answers no call.
    struct TStoppedPage : kvtest::StoppedPage {
        TStoppedPage() : kvtest::StoppedPage(Browser()) {}
    };
    static void Focus()
    {
        form->activateWindow();
        (void)QTest::qWaitForWindowActive(form, kvtest::WaitLimitMs());
        Browser()->View()->setFocus();
        Browser()->Document()->SelectRange(0, 0);
        // Keys go to the page on another way than our commands: it has taken the caret first.
        Browser()->Document()->Flush();
    }
    // Text as an input method commits it.
    static void Commit(const QString& text)
    {
        QInputMethodEvent event;
        event.setCommitString(text);
        QCoreApplication::sendEvent(Input(), &event);
    }
    // Nothing selected in the page (as in a document the user has not clicked into yet); the next query asks anew.
    static void SelectNothing()
    {
        auto* view = qobject_cast<QWebEngineView*>(Browser()->View());
        auto done = std::make_shared<bool>(false);
        view->page()->runJavaScript(QStringLiteral("document.getSelection().removeAllRanges()"),
                                    QWebEngineScript::ApplicationWorld, [done](const QVariant&) { *done = true; });
        ASSERT_TRUE(kvtest::WaitFor([done] { return *done; }));
        dynamic_cast<TWebEngineDocument*>(Browser()->Document())->Invalidate();
    }
    static bool BodyTextIs(const QString& text)
    {
        return kvtest::WaitFor([&] { return Browser()->GetBodyText().trimmed() == text; });
    }

    static inline TForm* form = nullptr;
    static inline TKvHtmlEditor* editor = nullptr;
};

TEST_F(EditorEngine, ChineseTypedAndAWordMadeBold)
{
    Commit(QString::fromUtf8("你好世界"));
    QTest::keyClicks(Input(), " ok");
    ASSERT_TRUE(BodyTextIs(QString::fromUtf8("你好世界 ok")));
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(Input(), Qt::Key_Left);
    QTest::keyClick(Input(), Qt::Key_Left, Qt::ShiftModifier);
    QTest::keyClick(Input(), Qt::Key_Left, Qt::ShiftModifier);
    ASSERT_TRUE(kvtest::WaitFor([] { return Browser()->GetSelectionHtml() == QString::fromUtf8("世界"); }))
        << Browser()->GetSelectionHtml().toStdString() << " in " << editor->GetHtml().toStdString();
    EXPECT_TRUE(editor->ToggleBold());
    EXPECT_TRUE(editor->IsBold());
    const QString html = editor->GetHtml();
    EXPECT_TRUE(html.contains(QString::fromUtf8("<p>你好<b>世界</b> ok</p>")) ||
                html.contains(QString::fromUtf8("你好<b>世界</b> ok")))
        << html.toStdString();
    const QImage shot = kvtest::RenderToPng(form, "html-editor-bold");
    EXPECT_FALSE(shot.isNull());
}

TEST_F(EditorEngine, KeysPassTheFilterAndItsHandlersMayChangeOrEatThem)
{
    Browser()->OnKeyPress = [](TObject*, QChar& key) {
        if (key == QLatin1Char('x'))
            key = QLatin1Char('y');
    };
    Browser()->OnKeyDown = [](TObject*, unsigned short& key, TShiftState) {
        if (key == 'Q')
            key = 0;
    };
    QTest::keyClicks(Input(), "axqb");
    QTest::keyClick(Input(), Qt::Key_F5);
    QTest::keyClick(Input(), Qt::Key_Backspace);
    QTest::keyClicks(Input(), "c");
    Browser()->OnKeyPress = nullptr;
    Browser()->OnKeyDown = nullptr;
    EXPECT_TRUE(BodyTextIs("ayc")) << Browser()->GetBodyText().toStdString();
    EXPECT_EQ(Browser()->LocationURL(), "about:blank");
}

TEST_F(EditorEngine, PartlyBoldSelectionIsNotBold)
{
    editor->WriteHtml("<html><head></head><body><p>ab<b>cd</b></p></body></html>");
    Browser()->SelectRange(0, 4);
    EXPECT_FALSE(editor->IsBold());
    Browser()->SelectRange(2, 2);
    EXPECT_TRUE(editor->IsBold());
    Browser()->SelectRange(1, 0);
    EXPECT_FALSE(editor->IsBold());
}

TEST_F(EditorEngine, ClipboardCommandsWorkAsTheUsersKeysDo)
{
    QGuiApplication::clipboard()->clear();
    editor->WriteHtml("<html><head></head><body><p>abcdef</p></body></html>");
    Focus();
    TWebDocument* document = Browser()->Document();
    Browser()->SelectRange(0, 3);
    EXPECT_TRUE(document->ExecCommand("cut"));
    ASSERT_TRUE(BodyTextIs("def"));
    // The page hands the text to the clipboard on a way of its own: the cut may show in the document first.
    EXPECT_TRUE(kvtest::WaitFor([] { return QGuiApplication::clipboard()->text() == "abc"; }))
        << QGuiApplication::clipboard()->text().toStdString();
    Browser()->SelectRange(3, 0);
    EXPECT_TRUE(document->ExecCommand("paste"));
    ASSERT_TRUE(BodyTextIs("defabc"));
    Browser()->SelectRange(0, 3);
    EXPECT_TRUE(document->ExecCommand("copy"));
    EXPECT_TRUE(kvtest::WaitFor([] { return QGuiApplication::clipboard()->text() == "def"; }));
    EXPECT_TRUE(BodyTextIs("defabc"));
}

TEST_F(EditorEngine, HorizontalLineCarriesItsId)
{
    editor->WriteHtml("<html><head></head><body><p>x</p></body></html>");
    Browser()->SelectRange(1, 0);
    EXPECT_TRUE(editor->InsertHorizontalLine("03-07_09:05:02:007"));
    EXPECT_TRUE(editor->GetHtml().contains("<hr id=\"03-07_09:05:02:007\" />")) << editor->GetHtml().toStdString();
}

TEST_F(EditorEngine, BlockFormatsByTheirNames)
{
    editor->WriteHtml("<html><head></head><body><p>x</p></body></html>");
    Browser()->SelectRange(0, 1);
    EXPECT_EQ(editor->GetBlockFormat(), QString::fromUtf8("普通"));
    EXPECT_TRUE(editor->CanBold());
    editor->SetBlockFormat(QString::fromUtf8("标题 1"));
    EXPECT_EQ(editor->GetBlockFormat(), QString::fromUtf8("标题 1"));
    EXPECT_FALSE(editor->CanBold());
    EXPECT_TRUE(editor->GetHtml().contains("<h1>x</h1>"));
    editor->SetBlockFormat(QString::fromUtf8("编号列表"));
    EXPECT_TRUE(editor->IsNumberList());
}

TEST_F(EditorEngine, TableGoesInAtTheCaret)
{
    editor->WriteHtml("<html><head></head><body><p>x</p></body></html>");
    Browser()->SelectRange(1, 0);
    editor->TableAttrs().CellPadding = 0;
    ASSERT_TRUE(editor->InsertTable(2, 3, "T"));
    const QString html = editor->GetHtml();
    EXPECT_EQ(html.count("<td"), 6) << html.toStdString();
    EXPECT_TRUE(html.contains("<caption>T</caption>")) << html.toStdString();
}

TEST_F(EditorEngine, PageScriptsNeverRun)
{
    const QString script = "<script>document.title = 'ran'; document.documentElement.setAttribute('data-ran', '1');"
                           "</script><img src=\"nothing.png\" onerror=\"document.title = 'ran'\">";
    editor->WriteHtml("<html><head><title>t</title></head><body><p>x</p>" + script + "</body></html>");
    Browser()->SelectRange(1, 0);
    editor->PasteHtml("<b>y</b>" + script);
    // The pictures' error events, whose handlers are the page's own script, have come once the pictures are done.
    ASSERT_TRUE(kvtest::WaitFor([] { return PicturesDone(); }));
    EXPECT_EQ(editor->GetTitle(), "t");
    EXPECT_FALSE(editor->GetHtml().contains("data-ran=\"1\""));
    EXPECT_TRUE(editor->GetHtml().contains("<b>y</b>")) << "our own calls still edit the page";
}

TEST_F(EditorEngine, WrittenHtmlLoadsBackToTheSameHtml)
{
    editor->WriteHtml(QString::fromUtf8(
        "<html><head></head><body><pre>line 1\n  line 2\n\nline 4</pre>"
        "<table border=1><tbody><tr></tr><tr><td>a</td><td></td></tr></tbody></table>"
        "<p title='say \"hi\" &amp; <go>' style='COLOR: red'>中文 \u201Cq\u201D<br>next</p>"
        "<ul><li>one</li><li><i>two</i> three</li></ul><p></p></body></html>"));
    const QString once = editor->GetHtml();
    ASSERT_NE(once, "ERROR");
    editor->WriteHtml(once);
    const QString twice = editor->GetHtml();
    EXPECT_EQ(twice, once);
    EXPECT_TRUE(once.contains("<head></head>")) << once.toStdString();
    EXPECT_TRUE(once.contains("<pre>line 1\n  line 2\n\nline 4</pre>")) << once.toStdString();
    EXPECT_TRUE(once.contains("<tr></tr>")) << once.toStdString();
    EXPECT_TRUE(once.contains("title=\"say &quot;hi&quot; &amp; &lt;go&gt;\"")) << once.toStdString();
}

// With nothing selected the font name is the one a caret at the start of the body has, as the platform's editor
// always has its caret there until it is put elsewhere.
TEST_F(EditorEngine, WithNothingSelectedTheFontNameIsTheOneAtTheStartOfTheBody)
{
    const struct {
        const char* name;
        const char* html;
    } rows[] = {
        {"EmptyBody", "<html><head></head><body></body></html>"},
        {"BodyStyle", "<html><head></head><body style=\"font-family: Tahoma\"><p>text</p></body></html>"},
        {"FirstText", "<html><head></head><body><p><font face=\"Arial\">first</font> then</p><p>next</p></body></html>"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        editor->WriteHtml(QString::fromUtf8(row.html));
        SelectNothing();
        const QString nothingSelected = editor->GetFontName();
        Browser()->SelectRange(0, 0);
        const QString atTheStart = editor->GetFontName();
        EXPECT_FALSE(atTheStart.isEmpty());
        EXPECT_EQ(nothingSelected.toStdString(), atTheStart.toStdString());
    }
}

TEST_F(EditorEngine, ADisplayChangeReadsThePushedStateWithoutAskingThePage)
{
    int changes = 0;
    int callsInHandler = -1;
    editor->OnDisplayChanged = [&](TObject*) {
        const int before = Browser()->ScriptCalls();
        (void)editor->IsBold();
        (void)editor->IsItalic();
        (void)editor->CanBold();
        (void)editor->CanJustifyLeft();
        (void)editor->GetFontSize();
        (void)editor->GetBlockFormat();
        callsInHandler = Browser()->ScriptCalls() - before;
        ++changes;
    };
    QTest::keyClicks(Input(), "abc");
    ASSERT_TRUE(kvtest::WaitFor([&] { return changes > 0 && callsInHandler >= 0; }));
    EXPECT_EQ(callsInHandler, 0);
}

TEST_F(EditorEngine, TheFormRefusesToCloseWhileThePageIsAsked)
{
    // The page answers once the close has come, so the close comes while the call waits.
    auto page = std::make_shared<TStoppedPage>();
    ASSERT_TRUE(page->Stopped());
    bool closedAfterwards = false;
    form->OnCloseQuery = [&](TObject*, bool& canClose) {
        canClose = false;
        closedAfterwards = true;
    };
    auto closeCame = std::make_shared<bool>(false);
    QTimer::singleShot(0, form, [page, closeCame] {
        form->Close();
        *closeCame = true;
        page->Resume();
    });
    (void)Browser()->CallScript("title");
    EXPECT_TRUE(*closeCame) << "the close came while the call waited";
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(closedAfterwards) << "the form's own close query was not asked during the wait";
    form->Close();
    EXPECT_TRUE(closedAfterwards) << "and it is back afterwards";
    form->OnCloseQuery = nullptr;
}

// A call that finds no answer within its time-out ends its wait, and the page is not answering from then on: every
// later call and command fails at once, without going to the page, until the page shows life again; the question
// that went after the call finds it answering once it goes on. The editor tells it once, while it does not answer.
TEST_F(EditorEngine, ACallPastItsTimeOutEndsTheWaitAndTheNextCallGetsItsOwnAnswer)
{
    boxes.Expect();
    editor->WriteHtml("<html><head><title>late</title></head><body></body></html>");
    // What the page reports of the write is heard before it stops.
    ASSERT_EQ(Browser()->CallScript("title").toString(), "late");
    ASSERT_TRUE(kvtest::PassPostedEvents());
    const int timeout = Browser()->ScriptTimeout;
    {
        // A page that cannot answer: the call's answer comes only after its time-out.
        TStoppedPage page;
        ASSERT_TRUE(page.Stopped());
        Browser()->ScriptTimeout = 0;
        try {
            (void)Browser()->CallScript("bodyText");
            ADD_FAILURE() << "a page that cannot answer answered";
        } catch (const EWebScriptError& e) {
            EXPECT_STREQ(e.what(), "网页没有及时响应，操作未完成");
        }
        EXPECT_FALSE(Browser()->Busy());
        EXPECT_EQ(Browser()->PageState(), wpsNotAnswering);
        Browser()->ScriptTimeout = timeout;
        const int calls = Browser()->ScriptCalls();
        const int waits = Browser()->ScriptWaits();
        const std::function<void()> later[] = {
            [] { (void)Browser()->CallScript("title"); },
            [] { Browser()->SendScript("exec", {"bold", false, QVariant()}); },
        };
        for (const auto& call : later)
            try {
                call();
                ADD_FAILURE() << "a page that cannot answer was asked";
            } catch (const EWebScriptError& e) {
                EXPECT_STREQ(e.what(), "网页没有及时响应，操作未完成");
            }
        EXPECT_EQ(Browser()->ScriptCalls(), calls) << "a call went to the page";
        EXPECT_EQ(Browser()->ScriptWaits(), waits);
        ASSERT_TRUE(kvtest::WaitFor([this] { return !boxes.Texts.empty(); })) << "nothing was told";
        EXPECT_EQ(boxes.Captions, std::vector<QString>{QString::fromUtf8("错误")});
        EXPECT_TRUE(boxes.Texts.front().contains(QString::fromUtf8("没有响应"))) << boxes.Texts.front().toStdString();
    }
    ASSERT_TRUE(kvtest::WaitFor([] { return Browser()->PageState() == wpsReady; }));
    EXPECT_EQ(Browser()->CallScript("title").toString(), "late");
    ASSERT_TRUE(kvtest::PassPostedEvents());
    EXPECT_EQ(boxes.Texts.size(), 1u);
}

// A call made while a posted event is handled gets its answer at once, also when the engine's own wake-up was posted
// behind that event: the call's wait wakes the loop for the events queued behind the one handled. So the page's
// pushed state comes, from inside the engine's work while the engine has more to do. Given the whole wait limit, a
// call that missed its answer would fail by its time-out.
TEST_F(EditorEngine, ACallMadeWhileAPostedEventIsHandledIsAnsweredAtOnce)
{
    editor->WriteHtml("<html><head><title>posted</title></head><body><p>text</p></body></html>");
    const int timeout = Browser()->ScriptTimeout;
    Browser()->ScriptTimeout = kvtest::WaitLimitMs();
    const auto restore = qScopeGuard([timeout] { Browser()->ScriptTimeout = timeout; });
    QWebEnginePage* page = qobject_cast<QWebEngineView*>(Browser()->View())->page();
    std::vector<QString> answers;
    const auto ask = [&answers] {
        try {
            answers.push_back(Browser()->CallScript("title").toString());
        } catch (const EWebScriptError& e) {
            answers.push_back(QString::fromUtf8(e.what()));
        }
    };
    constexpr int kRounds = 20;
    for (int round = 0; round < kRounds; ++round) {
        // The first answer posts the call from inside the engine's work; the engine has the others still to give.
        page->runJavaScript(QStringLiteral("1"), QWebEngineScript::ApplicationWorld, [&](const QVariant&) {
            QMetaObject::invokeMethod(form, ask, Qt::QueuedConnection);
        });
        for (int more = 0; more < 3; ++more)
            page->runJavaScript(QStringLiteral("2"), QWebEngineScript::ApplicationWorld, [](const QVariant&) {});
        ASSERT_TRUE(kvtest::WaitFor([&] { return int(answers.size()) > round; })) << round;
        ASSERT_EQ(answers.back().toStdString(), "posted") << round;
    }
    EXPECT_EQ(Browser()->PageState(), wpsReady);
}

// Keys typed into a page that stopped while it was ready show nothing: the page pushes no state after them, and
// once it has owed one for a call's time-out it is not answering, told in the error box like any call. The page
// that goes on takes the keys and answers again.
TEST_F(EditorEngine, KeysToAPageThatPushesNoStateBackMakeItNotAnswering)
{
    boxes.Expect();
    editor->WriteHtml("<html><head></head><body></body></html>");
    Focus();
    // The page has pushed its state after the caret went in: what it pushed before it stops comes before the keys.
    ASSERT_TRUE(kvtest::WaitFor([] { return Browser()->Document()->StateCurrent(); }));
    ASSERT_TRUE(kvtest::PassPostedEvents());
    ASSERT_EQ(Browser()->PageState(), wpsReady);
    ASSERT_FALSE(Browser()->OwesLife());
    const int timeout = Browser()->ScriptTimeout;
    const auto restore = qScopeGuard([timeout] { Browser()->ScriptTimeout = timeout; });
    {
        TStoppedPage page;
        ASSERT_TRUE(page.Stopped());
        Browser()->ScriptTimeout = 0;
        const int waits = Browser()->ScriptWaits();
        QTest::keyClicks(Input(), "ab");
        ASSERT_TRUE(kvtest::WaitFor([this] { return !boxes.Texts.empty(); })) << "nothing was told";
        EXPECT_TRUE(boxes.Texts.front().contains(QString::fromUtf8("没有响应"))) << boxes.Texts.front().toStdString();
        EXPECT_EQ(Browser()->PageState(), wpsNotAnswering);
        EXPECT_EQ(Browser()->ScriptWaits(), waits) << "a call waited on the page";
        Browser()->ScriptTimeout = timeout;
    }
    ASSERT_TRUE(kvtest::WaitFor([] { return Browser()->PageState() == wpsReady; }));
    EXPECT_TRUE(BodyTextIs("ab")) << Browser()->GetBodyText().toStdString();
    EXPECT_EQ(boxes.Texts.size(), 1u);
}

TEST_F(EditorEngine, ACallToAPageWhoseProcessEndsFailsInChineseAndAReloadBringsThePageBack)
{
    boxes.Expect();
    const qint64 pid = qobject_cast<QWebEngineView*>(Browser()->View())->page()->renderProcessPid();
    ASSERT_GT(pid, 0);
    {
        // The page cannot answer, and its process ends while the call waits.
        TStoppedPage page;
        ASSERT_TRUE(page.Stopped());
        QTimer::singleShot(0, form, [pid] { ::kill(pid_t(pid), SIGKILL); });
        try {
            (void)Browser()->CallScript("bodyText");
            ADD_FAILURE() << "a page whose process ended answered";
        } catch (const EWebScriptError& e) {
            EXPECT_STREQ(e.what(), "网页已意外关闭，操作未完成");
        }
    }
    try {
        (void)Browser()->CallScript("bodyText");
        ADD_FAILURE() << "a page whose process ended answered";
    } catch (const EWebScriptError& e) {
        EXPECT_STREQ(e.what(), "网页已意外关闭，操作未完成") << "a later call";
    }
    // The editor tells it once.
    ASSERT_TRUE(kvtest::WaitFor([this] { return !boxes.Texts.empty(); })) << "nothing was told";
    EXPECT_TRUE(boxes.Texts.front().contains(QString::fromUtf8("意外关闭"))) << boxes.Texts.front().toStdString();
    editor->SetEditMode(false);
    editor->SetEditMode(true);
    ASSERT_TRUE(kvtest::WaitFor([] { return editor->GetEmbeddedWB()->IsLoaded(); }));
    editor->WriteHtml("<html><head><title>back</title></head><body></body></html>");
    EXPECT_EQ(Browser()->CallScript("title").toString(), "back");
    ASSERT_TRUE(kvtest::PassPostedEvents());
    EXPECT_EQ(boxes.Texts.size(), 1u);
}

} // namespace

namespace {

// Runs a statement in our own script world of the view's page and waits for it; true when it ran.
bool RunInOurWorld(QWidget* view, const QString& statement)
{
    auto ran = std::make_shared<bool>(false);
    qobject_cast<QWebEngineView*>(view)->page()->runJavaScript(statement, QWebEngineScript::ApplicationWorld,
                                                               [ran](const QVariant&) { *ran = true; });
    return kvtest::WaitFor([ran] { return *ran; });
}

// The editor's browser, with something done to the first page as it completes, before the browser hears of it (a
// statement run in our world of the page, or a signal sent to its process): the page can be made to answer no call
// of the control there.
class TFirstPageEmWeb : public TKVEmWeb {
public:
    using TAction = std::function<void(QWidget* view)>;
    TFirstPageEmWeb(TComponent* owner, TAction action) : TKVEmWeb(owner), action_(std::move(action)) {}
    bool completed = false;

protected:
    void InvokeEvent(int dispatchId, TWebEventArgs& args) override
    {
        if (dispatchId == DISPID_DOCUMENTCOMPLETE && !completed) {
            completed = true;
            action_(View());
        }
        TKVEmWeb::InvokeEvent(dispatchId, args);
    }

private:
    TAction action_;
};

class TFirstPageEditor : public TKvHtmlEditor {
public:
    TFirstPageEditor(TComponent* owner, const QString& statement)
        : TFirstPageEditor(owner, [statement](QWidget* view) { EXPECT_TRUE(RunInOurWorld(view, statement)); })
    {
    }
    TFirstPageEditor(TComponent* owner, const TFirstPageEmWeb::TAction& action)
        : TKvHtmlEditor(owner, [action](TComponent* o) -> TEmbeddedWB* { return new TFirstPageEmWeb(o, action); })
    {
    }
    TFirstPageEmWeb* FirstPageBrowser() const { return dynamic_cast<TFirstPageEmWeb*>(Browser()); }
};

// An editor of its own in a form of its own, in edit mode, its empty page ready (unless the page is not to be
// waited for).
struct TFreshEditor {
    using TMaker = std::function<TKvHtmlEditor*(TComponent* owner)>;
    enum class TBoxes { Unexpected, Expected };
    explicit TFreshEditor(const TMaker& make = {}, bool waitForThePage = true, TBoxes told = TBoxes::Unexpected)
    {
        if (told == TBoxes::Expected)
            boxes.Expect();
        form = kvtest::MakeForm(Bounds(40, 40, 540, 400));
        editor = make ? make(form.get()) : new TKvHtmlEditor(form.get());
        editor->SetParent(form.get());
        editor->SetBounds(10, 10, 480, 320);
        form->Show();
        (void)QTest::qWaitForWindowExposed(form.get(), kvtest::WaitLimitMs());
        editor->SetEditMode(true);
        if (waitForThePage)
            loaded = kvtest::WaitFor([this] { return editor->GetEmbeddedWB()->IsLoaded(); });
        form->activateWindow();
        (void)QTest::qWaitForWindowActive(form.get(), kvtest::WaitLimitMs());
    }
    // Whether the page is in edit mode, asked in our own script world.
    bool PageEditable() const
    {
        auto answer = std::make_shared<std::optional<bool>>();
        View()->page()->runJavaScript(QStringLiteral("document.designMode === 'on'"),
                                      QWebEngineScript::ApplicationWorld,
                                      [answer](const QVariant& value) { *answer = value.toBool(); });
        (void)kvtest::WaitFor([answer] { return answer->has_value(); });
        return answer->value_or(false);
    }
    QWebEngineView* View() const { return qobject_cast<QWebEngineView*>(editor->GetEmbeddedWB()->View()); }
    QWidget* Input() const { return View()->focusProxy(); }
    // The computed font family of the element around the body's first text, asked in our own script world.
    QString FirstTextFamily() const
    {
        auto answer = std::make_shared<std::optional<QString>>();
        View()->page()->runJavaScript(
            QStringLiteral("(function () { const t = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT)"
                           ".nextNode(); return t ? getComputedStyle(t.parentNode).fontFamily : ''; })()"),
            QWebEngineScript::ApplicationWorld, [answer](const QVariant& value) { *answer = value.toString(); });
        (void)kvtest::WaitFor([answer] { return answer->has_value(); });
        return answer->value_or(QString()).remove(QLatin1Char('"'));
    }
    bool BodyTextIs(const QString& text) const
    {
        return kvtest::WaitFor([&] { return editor->GetEmbeddedWB()->GetBodyText().trimmed() == text; });
    }

    // A box fails the case unless it expects it.
    kvtest::BoxAnswerer boxes{mrOk, kvtest::BoxAnswerer::Unexpected::FailTheCase};
    std::unique_ptr<TForm> form;
    TKvHtmlEditor* editor = nullptr;
    bool loaded = false;
};

// A fresh editor whose first page holds, as it completes, helpers that are not ours: it answers no call of the
// control until they go.
struct TNotOurHelpers {
    TNotOurHelpers()
        : fresh([this](TComponent* owner) {
              return late = new TFirstPageEditor(owner, QStringLiteral("window.kv = {}"));
          }, false)
    {
        completed = kvtest::WaitFor([this] { return late->FirstPageBrowser()->completed; });
    }
    // They go: the control's next question finds its own helpers put in.
    bool Go() const { return RunInOurWorld(fresh.View(), QStringLiteral("delete window.kv")); }

    TFirstPageEditor* late = nullptr;
    TFreshEditor fresh;
    bool completed = false;
};

// The empty page's default font is the body's: the font box reads it before anything is clicked, and the letters
// typed after a click into the body take it.
TEST_F(EditorEngine, LettersTypedAfterAClickIntoAFreshEditorTakeTheDefaultFont)
{
    TFreshEditor fresh;
    ASSERT_TRUE(fresh.loaded);
    TKvHtmlEditor* own = fresh.editor;
    EXPECT_EQ(own->GetFontName().remove(QLatin1Char('"')).toStdString(), "宋体");
    EXPECT_EQ(own->GetFontSize(), 2) << "9 pt is HTML size 2";
    QTest::mouseClick(fresh.Input(), Qt::LeftButton, {}, QPoint(300, 200));
    QTest::keyClicks(fresh.Input(), "abc");
    ASSERT_TRUE(fresh.BodyTextIs("abc")) << own->GetHtml().toStdString();
    EXPECT_EQ(fresh.FirstTextFamily().toStdString(), "宋体") << own->GetHtml().toStdString();
    own->GetEmbeddedWB()->SelectRange(2, 0);
    EXPECT_EQ(own->GetFontName().remove(QLatin1Char('"')).toStdString(), "宋体");
    EXPECT_EQ(own->GetFontSize(), 2);
    // The stored document carries the font.
    EXPECT_TRUE(own->GetHtml().contains(QString::fromUtf8("font-family: 宋体"))) << own->GetHtml().toStdString();
    kvtest::RenderToPng(fresh.form.get(), "html-editor-default-font-typed");
}

// The font holds when the keys leave the editor and come back with a click elsewhere in the text.
TEST_F(EditorEngine, TheDefaultFontHoldsAfterTheFocusLeavesAndAClickMovesTheCaret)
{
    TFreshEditor fresh;
    ASSERT_TRUE(fresh.loaded);
    TKvHtmlEditor* own = fresh.editor;
    QWidget other(fresh.form.get());
    other.setFocusPolicy(Qt::StrongFocus);
    other.setGeometry(0, 0, 5, 5);
    other.show();
    QTest::mouseClick(fresh.Input(), Qt::LeftButton, {}, QPoint(5, 5));
    QTest::keyClicks(fresh.Input(), "one");
    ASSERT_TRUE(fresh.BodyTextIs("one"));
    other.setFocus();
    ASSERT_TRUE(kvtest::WaitFor([&] { return other.hasFocus(); }));
    QTest::mouseClick(fresh.Input(), Qt::LeftButton, {}, QPoint(300, 200));
    QTest::keyClicks(fresh.Input(), " two");
    ASSERT_TRUE(fresh.BodyTextIs("one two")) << own->GetEmbeddedWB()->GetBodyText().toStdString();
    EXPECT_EQ(fresh.FirstTextFamily().toStdString(), "宋体") << own->GetHtml().toStdString();
    own->GetEmbeddedWB()->SelectRange(6, 0);
    EXPECT_EQ(own->GetFontName().remove(QLatin1Char('"')).toStdString(), "宋体");
    EXPECT_EQ(own->GetFontSize(), 2);
}

// Text with a font of its own shows that font in the font box, not the default.
TEST_F(EditorEngine, TextWithItsOwnFontKeepsItUnderTheDefaultFont)
{
    TFreshEditor fresh;
    ASSERT_TRUE(fresh.loaded);
    TKvHtmlEditor* own = fresh.editor;
    own->GetEmbeddedWB()->SelectRange(0, 0);
    own->PasteHtml("<font face=\"Tahoma\" size=\"4\">own</font>");
    ASSERT_TRUE(fresh.BodyTextIs("own"));
    own->GetEmbeddedWB()->SelectRange(1, 1);
    EXPECT_EQ(own->GetFontName().remove(QLatin1Char('"')).toStdString(), "Tahoma");
    EXPECT_EQ(own->GetFontSize(), 4);
}

// A page that answers no call when it completes (our helpers there are not ours) shows no box: the control sets it
// up once it answers. The editor is then in edit mode with its default font, as any fresh editor.
TEST_F(EditorEngine, APageThatAnswersNothingAsItCompletesIsSetUpOnceItAnswers)
{
    TNotOurHelpers page;
    ASSERT_TRUE(page.completed);
    TFirstPageEditor* late = page.late;
    TFreshEditor& fresh = page.fresh;
    // The ready-state poll has asked the page more than once by now, and it has not answered.
    const int calls = late->GetEmbeddedWB()->ScriptCalls();
    ASSERT_TRUE(kvtest::OutlastTimers(3 * TKVEmWeb::kReadyStateInterval));
    EXPECT_GT(late->GetEmbeddedWB()->ScriptCalls(), calls);
    EXPECT_FALSE(late->GetEmbeddedWB()->IsLoaded());
    EXPECT_FALSE(fresh.PageEditable());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    ASSERT_TRUE(page.Go());
    ASSERT_TRUE(kvtest::WaitFor([&late] { return late->GetEmbeddedWB()->IsLoaded(); }));
    EXPECT_TRUE(fresh.PageEditable());
    EXPECT_EQ(late->GetFontName().remove(QLatin1Char('"')).toStdString(), "宋体");
    EXPECT_EQ(late->GetFontSize(), 2) << "9 pt is HTML size 2";
    QTest::mouseClick(fresh.Input(), Qt::LeftButton, {}, QPoint(300, 200));
    QTest::keyClicks(fresh.Input(), "abc");
    ASSERT_TRUE(fresh.BodyTextIs("abc")) << late->GetHtml().toStdString();
    EXPECT_EQ(fresh.FirstTextFamily().toStdString(), "宋体") << late->GetHtml().toStdString();
}

// A page the engine left without our helpers (it does so now and then for a new page after another page's process
// ended) gets them from the control at its first call: it is set up at once, and reports its changes as any page.
TEST_F(EditorEngine, APageLeftWithoutOurHelpersGetsThemAtItsFirstCall)
{
    TFirstPageEditor* late = nullptr;
    TFreshEditor fresh(
        [&late](TComponent* owner) { return late = new TFirstPageEditor(owner, QStringLiteral("delete window.kv")); });
    ASSERT_TRUE(fresh.loaded);
    EXPECT_TRUE(late->FirstPageBrowser()->completed);
    EXPECT_TRUE(fresh.PageEditable());
    EXPECT_EQ(late->GetFontName().remove(QLatin1Char('"')).toStdString(), "宋体");
    int displayChanges = 0;
    late->OnDisplayChanged = [&displayChanges](TObject*) { ++displayChanges; };
    QTest::mouseClick(fresh.Input(), Qt::LeftButton, {}, QPoint(300, 200));
    QTest::keyClicks(fresh.Input(), "abc");
    ASSERT_TRUE(fresh.BodyTextIs("abc")) << late->GetHtml().toStdString();
    EXPECT_TRUE(kvtest::WaitFor([&displayChanges] { return displayChanges > 0; })) << "the page pushes its state";
    EXPECT_TRUE(late->IsDirty());
    EXPECT_EQ(fresh.FirstTextFamily().toStdString(), "宋体") << late->GetHtml().toStdString();
    kvtest::RenderToPng(fresh.form.get(), "html-editor-helpers-put-in-late");
}

// A page left without our helpers whose content has an element named "kv" (the window's named access shows it as
// window.kv) gets them all the same.
class ContentNamedKv : public ::testing::Test, public ::testing::WithParamInterface<const char*> {};

TEST_P(ContentNamedKv, DoesNotKeepOurHelpersOut)
{
    const QString statement = QStringLiteral("delete window.kv; document.body.innerHTML = '%1'").arg(GetParam());
    TFirstPageEditor* late = nullptr;
    TFreshEditor fresh([&late, statement](TComponent* owner) { return late = new TFirstPageEditor(owner, statement); });
    ASSERT_TRUE(fresh.loaded) << GetParam();
    EXPECT_TRUE(late->FirstPageBrowser()->completed);
    EXPECT_TRUE(fresh.PageEditable());
    EXPECT_TRUE(late->GetEmbeddedWB()->GetBodyText().contains(QLatin1String("named"))) << GetParam();
    EXPECT_EQ(late->GetFontName().remove(QLatin1Char('"')).toStdString(), "宋体");
}

INSTANTIATE_TEST_SUITE_P(EditorEngine, ContentNamedKv,
                         ::testing::Values("<div id=\"kv\">named</div>", "<form name=\"kv\">named</form>"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.index == 0 ? "DivWithTheId" : "FormWithTheName");
                         });

// What is typed into an editor whose page is not ready yet (its helpers do not answer) waits for it, and goes in, in
// the order typed, once it is: keys through the key filter and an input method's text, wherever the keys went
// meanwhile. What is typed once it is ready goes on from there.
struct TypedAheadCase {
    const char* name;
    std::function<void(QWidget* input)> type; // into the input widget of a window that has the keys
    std::string body;                         // the body's text once the page is ready
    std::string html = {};                    // a piece of the body's HTML then, when it matters
};

void PrintTo(const TypedAheadCase& c, std::ostream* out) { *out << c.name; }

class TypedAhead : public ::testing::Test, public ::testing::WithParamInterface<TypedAheadCase> {};

TEST_P(TypedAhead, GoesInInOrderOnceThePageIsReady)
{
    const TypedAheadCase& c = GetParam();
    TNotOurHelpers page;
    ASSERT_TRUE(page.completed);
    TFirstPageEditor* late = page.late;
    TFreshEditor& fresh = page.fresh;
    EXPECT_EQ(late->GetEmbeddedWB()->EditorState(), wpsNotReady);
    fresh.editor->setFocus();
    ASSERT_TRUE(kvtest::WaitFor([&fresh] { return fresh.Input()->hasFocus(); }));
    c.type(fresh.Input());
    EXPECT_FALSE(fresh.PageEditable()) << "typed before the page could be edited";
    EXPECT_FALSE(late->GetEmbeddedWB()->IsLoaded());
    EXPECT_TRUE(late->GetEmbeddedWB()->HoldsTypedText());

    ASSERT_TRUE(page.Go());
    ASSERT_TRUE(kvtest::WaitFor([&late] { return late->GetEmbeddedWB()->IsLoaded(); }));
    EXPECT_TRUE(fresh.BodyTextIs(QString::fromStdString(c.body))) << late->GetEmbeddedWB()->GetBodyText().toStdString();
    EXPECT_FALSE(late->GetEmbeddedWB()->HoldsTypedText());
    EXPECT_TRUE(late->GetHtml().contains(QString::fromStdString(c.html))) << late->GetHtml().toStdString();
    EXPECT_EQ(fresh.FirstTextFamily().toStdString(), "宋体") << "the editor's default font";
    EXPECT_TRUE(fresh.boxes.Texts.empty()) << fresh.boxes.Texts.front().toStdString();
    fresh.editor->setFocus();
    ASSERT_TRUE(kvtest::WaitFor([&fresh] { return fresh.Input()->hasFocus(); }));
    QTest::keyClicks(fresh.Input(), "!");
    EXPECT_TRUE(fresh.BodyTextIs(QString::fromStdString(c.body) + "!"))
        << "typed after the page is ready\n" << late->GetEmbeddedWB()->GetBodyText().toStdString();
    kvtest::RenderToPng(fresh.form.get(), QStringLiteral("html-editor-typed-ahead-") + QString::fromLatin1(c.name));
}

std::string Repeated(const std::string& text, int times)
{
    std::string all;
    for (int i = 0; i < times; ++i)
        all += text;
    return all;
}

// Keys into the input widget; a line edit of the same window takes the keys in the middle.
void FocusMovesAway(QWidget* input)
{
    QTest::keyClicks(input, "abc");
    auto* other = new QLineEdit(input->window());
    other->setGeometry(0, 0, 40, 20);
    other->show();
    other->setFocus();
    ASSERT_TRUE(kvtest::WaitFor([other] { return other->hasFocus(); }));
    QTest::keyClicks(other, "zz");
    EXPECT_EQ(other->text(), "zz");
}

void InputMethodCommit(QWidget* input)
{
    QTest::keyClicks(input, "ab");
    QInputMethodEvent composing(QString::fromUtf8("zhong"), {});
    QCoreApplication::sendEvent(input, &composing);
    QInputMethodEvent committed;
    committed.setCommitString(QString::fromUtf8("中文"));
    QCoreApplication::sendEvent(input, &committed);
    QTest::keyClicks(input, "cd");
}

void KeysThroughTheFilter(QWidget* input)
{
    auto* browser = dynamic_cast<TKVEmWeb*>(input->parentWidget()->parentWidget());
    ASSERT_NE(browser, nullptr);
    browser->OnKeyPress = [](TObject*, QChar& key) {
        if (key == QLatin1Char('x'))
            key = QLatin1Char('y');
    };
    browser->OnKeyDown = [](TObject*, unsigned short& key, TShiftState) {
        if (key == 'Q')
            key = 0;
    };
    QTest::keyClicks(input, "axqb");
    browser->OnKeyPress = nullptr;
    browser->OnKeyDown = nullptr;
}

void Paste(QWidget* input)
{
    QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
    QTest::keyClicks(input, "a ");
    QTest::keyClick(input, Qt::Key_V, Qt::ControlModifier);
    QGuiApplication::clipboard()->setText(QStringLiteral("later"));
}

const TypedAheadCase kTypedAhead[] = {
    {"LettersBackspaceAndEnter",
     [](QWidget* input) {
         QTest::keyClicks(input, "helo");
         QTest::keyClick(input, Qt::Key_Backspace);
         QTest::keyClicks(input, "lo");
         QTest::keyClick(input, Qt::Key_Return);
         QTest::keyClicks(input, "world");
     },
     "hello\nworld"},
    {"FocusMovedAway", FocusMovesAway, "abc"},
    {"InputMethodCommit", InputMethodCommit, "ab中文cd"},
    {"KeysThroughTheFilter", KeysThroughTheFilter, "ayb"},
    {"CaretMovesAndAWordDeleted",
     [](QWidget* input) {
         QTest::keyClicks(input, "ac");
         QTest::keyClick(input, Qt::Key_Left);
         QTest::keyClicks(input, "b");
         QTest::keyClick(input, Qt::Key_End);
         QTest::keyClicks(input, "d one two");
         QTest::keyClick(input, Qt::Key_Backspace, Qt::ControlModifier);
         QTest::keyClicks(input, "three");
         QTest::keyClick(input, Qt::Key_Return, Qt::ShiftModifier);
         QTest::keyClicks(input, "e");
     },
     "abcd one three\ne"},
    {"Paste", Paste, "a pasted"},
    {"EditingShortcuts",
     [](QWidget* input) {
         QTest::keyClicks(input, "gone");
         QTest::keyClick(input, Qt::Key_A, Qt::ControlModifier);
         QTest::keyClicks(input, "a");
         QTest::keyClick(input, Qt::Key_B, Qt::ControlModifier);
         QTest::keyClicks(input, "b");
         QTest::keyClick(input, Qt::Key_B, Qt::ControlModifier);
         QTest::keyClicks(input, "c");
     },
     "abc", "<b>b</b>c"},
    // Far more keys than a user types in the time a page takes: none is left out.
    {"ThousandsOfKeys", [](QWidget* input) { QTest::keyClicks(input, QStringLiteral("0123456789").repeated(300)); },
     Repeated("0123456789", 300)},
};

INSTANTIATE_TEST_SUITE_P(EditorEngine, TypedAhead, ::testing::ValuesIn(kTypedAhead),
                         [](const ::testing::TestParamInfo<TypedAheadCase>& info) { return std::string(info.param.name); });

// The page's process ends before the page is ready: what was typed for it cannot go in. The error box says so once,
// with the text as typed, which the box copies; a send or save no longer waits for it.
TEST_F(EditorEngine, TextTypedForAPageThatEndsBeforeItIsReadyIsToldWithTheText)
{
    boxes.Stop(); // the fresh editor's answerer sees every box
    TNotOurHelpers page;
    ASSERT_TRUE(page.completed);
    TFreshEditor& fresh = page.fresh;
    fresh.boxes.Expect();
    TKVEmWeb* browser = page.late->GetEmbeddedWB();
    fresh.editor->setFocus();
    ASSERT_TRUE(kvtest::WaitFor([&fresh] { return fresh.Input()->hasFocus(); }));
    QTest::keyClicks(fresh.Input(), "lost wordz");
    QTest::keyClick(fresh.Input(), Qt::Key_Backspace);
    QTest::keyClicks(fresh.Input(), "s");
    QTest::keyClick(fresh.Input(), Qt::Key_Return);
    QInputMethodEvent committed;
    committed.setCommitString(QString::fromUtf8("第二行"));
    QCoreApplication::sendEvent(fresh.Input(), &committed);
    ASSERT_TRUE(browser->HoldsTypedText());
    const qint64 pid = fresh.View()->page()->renderProcessPid();
    ASSERT_GT(pid, 0);
    ASSERT_NE(pid, qobject_cast<QWebEngineView*>(Browser()->View())->page()->renderProcessPid())
        << "the suite's editor would lose its page too";
    ASSERT_EQ(::kill(pid_t(pid), SIGKILL), 0);

    const QString told = QString::fromUtf8("刚才输入的以下文字未能放入正文：\n\nlost words\n第二行");
    const auto toldTimes = [&fresh, &told] {
        return std::count(fresh.boxes.Texts.begin(), fresh.boxes.Texts.end(), told);
    };
    ASSERT_TRUE(kvtest::WaitFor([&] { return toldTimes() > 0; })) << "nothing was told";
    EXPECT_FALSE(browser->HoldsTypedText());
    ASSERT_TRUE(kvtest::OutlastTimers(3 * TKVEmWeb::kReadyStateInterval));
    EXPECT_EQ(toldTimes(), 1);
    for (std::size_t i = 0; i < fresh.boxes.Texts.size(); ++i)
        EXPECT_EQ(fresh.boxes.Captions[i], QString::fromUtf8("错误")) << fresh.boxes.Texts[i].toStdString();
    // The box as it showed.
    const std::unique_ptr<TMsgForm> box = CreateMessageDialog(told, mtError, {mbOK});
    box->SetCaption(QString::fromUtf8("错误"));
    box->Show();
    kvtest::RenderToPng(box.get(), "html-editor-typed-text-not-placed-box");
}

// A caret put into the body while the editor's window is not active (a question box has just closed, and the window
// system gives the window back its activation later) is where the keys go once the window has them: the page is
// told of its focus after the caret is in place.
TEST_F(EditorEngine, ACaretPutWhileTheWindowIsInactiveTakesTheKeysOnceItIsActive)
{
    TFreshEditor fresh;
    ASSERT_TRUE(fresh.loaded);
    TKvHtmlEditor* own = fresh.editor;
    own->WriteHtml("<html><head></head><body></body></html>");
    std::unique_ptr<TForm> other = kvtest::MakeForm(Bounds(600, 40, 700, 140));
    other->Show();
    other->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(other.get(), kvtest::WaitLimitMs()));
    own->setFocus();
    own->GetEmbeddedWB()->SetCaret(0);
    fresh.form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(fresh.form.get(), kvtest::WaitLimitMs()));
    ASSERT_TRUE(kvtest::WaitFor([&fresh] { return fresh.Input()->hasFocus(); }));
    for (const char c : std::string("xyz"))
        QTest::keyClick(fresh.form->windowHandle(), c);
    EXPECT_TRUE(fresh.BodyTextIs("xyz")) << own->GetHtml().toStdString();
    kvtest::RenderToPng(fresh.form.get(), "html-editor-keys-after-the-window-is-active-again");
}

// The page's process stops, or ends, as the page completes. The editor holds the window's mouse and keys for one
// call's time-out at most (a stopped page), not at all for an ended one, ends its poll and tells it once in the error box; a stopped page that goes on is set up
// then, and an ended one comes back when the editor loads its page anew.
struct PageEndCase {
    const char* name;
    int signal;
    const char* told; // a part of what the box says
};

class PageProcess : public ::testing::Test, public ::testing::WithParamInterface<PageEndCase> {};

TEST_P(PageProcess, StopsOrEndsAsThePageCompletes)
{
    const PageEndCase& c = GetParam();
    auto pid = std::make_shared<qint64>(0); // set once the signal went
    auto goOn = qScopeGuard([pid] {
        if (*pid > 0)
            ::kill(pid_t(*pid), SIGCONT);
    });
    TFirstPageEditor* late = nullptr;
    // The calls whose wait ran out before the signal. Each one after it held back the user's input for a call's
    // time-out: a stopped page lets one run out, and every later call fails at once; an ended one lets none, as its
    // end ends the wait.
    int timeoutsBefore = 0;
    TFreshEditor fresh(
        [&late, pid, &c, &timeoutsBefore](TComponent* owner) {
            late = new TFirstPageEditor(owner, [pid, &c, &late, &timeoutsBefore](QWidget* view) {
                const qint64 process = qobject_cast<QWebEngineView*>(view)->page()->renderProcessPid();
                ASSERT_GT(process, 0);
                timeoutsBefore = late->GetEmbeddedWB()->ScriptTimeouts();
                ASSERT_EQ(::kill(pid_t(process), c.signal), 0);
                *pid = process;
            });
            late->GetEmbeddedWB()->ScriptTimeout = 3000;
            return late;
        },
        false, TFreshEditor::TBoxes::Expected);
    const kvtest::BoxAnswerer& boxes = fresh.boxes;
    ASSERT_TRUE(kvtest::WaitFor([&late] { return late->FirstPageBrowser()->completed; }));
    ASSERT_TRUE(kvtest::WaitFor([&boxes] { return !boxes.Texts.empty(); })) << "nothing was told";
    EXPECT_EQ(boxes.Captions, std::vector<QString>{QString::fromUtf8("错误")});
    EXPECT_TRUE(boxes.Texts.front().contains(QString::fromUtf8(c.told))) << boxes.Texts.front().toStdString();
    EXPECT_EQ(late->GetEmbeddedWB()->ScriptTimeouts() - timeoutsBefore, c.signal == SIGSTOP ? 1 : 0)
        << "calls whose wait ran out on the page";
    if (c.signal == SIGSTOP) {
        const int calls = late->GetEmbeddedWB()->ScriptCalls();
        ASSERT_TRUE(kvtest::OutlastTimers(3 * TKVEmWeb::kReadyStateInterval));
        EXPECT_EQ(late->GetEmbeddedWB()->ScriptCalls(), calls) << "the poll goes on asking";
        EXPECT_FALSE(late->GetEmbeddedWB()->IsLoaded());
        EXPECT_EQ(late->GetEmbeddedWB()->EditorState(), wpsNotAnswering);
        ::kill(pid_t(*pid), SIGCONT);
    } else {
        EXPECT_EQ(late->GetEmbeddedWB()->EditorState(), wpsGone);
        late->SetEditMode(false);
        late->SetEditMode(true);
    }
    ASSERT_TRUE(kvtest::WaitFor([&late] { return late->GetEmbeddedWB()->IsLoaded(); }));
    EXPECT_TRUE(fresh.PageEditable());
    QTest::mouseClick(fresh.Input(), Qt::LeftButton, {}, QPoint(300, 200));
    QTest::keyClicks(fresh.Input(), "abc");
    EXPECT_TRUE(fresh.BodyTextIs("abc")) << late->GetHtml().toStdString();
    EXPECT_EQ(boxes.Texts.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(EditorEngine, PageProcess,
                         ::testing::Values(PageEndCase{"Stopped", SIGSTOP, "没有响应"},
                                           PageEndCase{"Killed", SIGKILL, "意外关闭"}),
                         [](const ::testing::TestParamInfo<PageEndCase>& info) { return std::string(info.param.name); });

} // namespace
