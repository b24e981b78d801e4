// The help window on the real browser engine, all cases in one process: F1 shows the topic of the active page
// (the start topic without one), pages come out of the help file with their style sheet, a link followed with
// the keyboard leads to another topic, and no script runs.
#include "KvAppWindowsTest.h"

#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <filesystem>
#include <memory>
#include <optional>

#include "FrmMain.h"
#include "KvBaseFrame.h"
#include "KvCurFuncLibsForms.h"
#include "KvFrameBar.h"
#include "KvFrmHelp.h"
#include "KvFrmSjSx.h"
#include "KvFrmSkin.h"
#include "KvOutLookBar.h"
#include "KvSkinWebBrowser.h"
#include "KvSpeedButton.h"
#include "WebEngineHost.h"

namespace fs = std::filesystem;

namespace {

class FrmHelp : public kvtest::AppWindows {
protected:
    void SetUp() override
    {
        AppWindows::SetUp();
        dm->ProgConfig()->SetShowDayTip(false);
        fs::copy_file(kvtest::ProgramDir() + "/Quillmate.chm", db.File("Quillmate.chm"));
        KvCurFuncLibs::RegisterFrameClass("TFramFeedBack", {[](TComponent* owner) { return new TKvFrame(owner); }, {}});
        ASSERT_TRUE(OpenMainWindow(main));
    }
    void TearDown() override
    {
        KvCurFuncLibs::UnregisterFrameClasses();
        AppWindows::TearDown();
    }

    // F1 on the main window; the help window's title once its page has loaded.
    static QString PressF1(TFormMain* main)
    {
        main->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(main, kvtest::WaitLimitMs()));
        kvtest::Key(main, Qt::Key_F1);
        return ShownTitle();
    }

    static QString ShownTitle()
    {
        TFrmHelp* help = TFrmHelp::Instance();
        if (!help)
            return {};
        TEmbeddedWB* browser = help->Browser1->Browser();
        EXPECT_TRUE(kvtest::WaitFor([browser] { return browser->ReadyState() == READYSTATE_COMPLETE; }));
        return browser->Document() ? browser->Document()->Title() : QString();
    }

    // Whether the view shows its topic: the page's background (a colour of the style sheet in the help file) with
    // the dark pixels of a heading on it.
    static bool TopicPainted(QWebEngineView* view)
    {
        const QImage shot = view->grab().toImage();
        if (shot.width() < 200 || shot.height() < 60 || shot.pixel(5, 5) != qRgb(240, 248, 253))
            return false;
        int dark = 0;
        for (int y = 10; y < 60; ++y)
            for (int x = 10; x < 200; ++x)
                dark += qGray(shot.pixel(x, y)) < 128 ? 1 : 0;
        return dark > 20;
    }

    // The tag of the element that has the page's keyboard focus ("A" on a link), read in our own script world.
    static QString FocusedTag(QWebEngineView* view)
    {
        auto tag = std::make_shared<std::optional<QString>>();
        view->page()->runJavaScript(QStringLiteral("document.activeElement ? document.activeElement.tagName : ''"),
                                    QWebEngineScript::ApplicationWorld,
                                    [tag](const QVariant& answer) { *tag = answer.toString(); });
        (void)kvtest::WaitFor([tag] { return tag->has_value(); });
        return tag->value_or(QString());
    }

    // Follows the shown topic's first link with the keyboard, the keys going to the help window as the user's do
    // (the application's modal blocking applies): Tab brings the focus onto the link, Return follows it.
    static void FollowTheFirstLinkByKeys(TFrmHelp* help)
    {
        auto* view = qobject_cast<QWebEngineView*>(help->Browser1->Browser()->View());
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowActive(help, kvtest::WaitLimitMs())) << "help has the keys";
        kvtest::Key(help, Qt::Key_Tab);
        ASSERT_TRUE(kvtest::WaitFor([view] { return FocusedTag(view) == QStringLiteral("A"); }))
            << "the focus reached a link";
        kvtest::Key(help, Qt::Key_Return);
    }

    TFormMain* main = nullptr;
};

} // namespace

TEST_F(FrmHelp, F1WithoutAPageShowsTheStartTopic)
{
    EXPECT_EQ(PressF1(main), QStringLiteral("Trovix小助手 帮助"));
    TFrmHelp* help = TFrmHelp::Instance();
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->Topic(), "oueiuoeueoe.htm");
    EXPECT_TRUE(help->isVisible());
    EXPECT_EQ(help->Browser1->Browser()->LocationURL(), QStringLiteral("kvhelp://help/oueiuoeueoe.htm"));
    // The style sheet came out of the help file too: the page's background is its colour.
    auto* view = qobject_cast<QWebEngineView*>(help->Browser1->Browser()->View());
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(kvtest::WaitFor([view] { return TopicPainted(view); }));
    kvtest::RenderToPng(help, "app-help");
}

TEST_F(FrmHelp, F1OverTheFeedbackPageShowsTheTopicWithTheByteA7)
{
    bool created = false;
    const QString caption = QStringLiteral("客户反馈");
    ASSERT_NE(KvCurFuncLibs::ShowModuleFrame(caption, main->KvFormClient2, main->KvFrameBar1, created), nullptr);
    EXPECT_EQ(PressF1(main), QStringLiteral("客户反馈"));
    EXPECT_EQ(TFrmHelp::Instance()->Topic(), "i\xA7" "a.htm");
    EXPECT_EQ(TFrmHelp::Instance()->Browser1->Browser()->LocationURL(), QStringLiteral("kvhelp://help/i%A7a.htm"));
}

TEST_F(FrmHelp, F1InTheLeadSearchWindowShowsTheLeadSearchTopic)
{
    QString title;
    std::string topic;
    kvtest::ModalScript script;
    script.On<TFormSjSx>([&](TFormSjSx* search) {
        kvtest::Key(search, Qt::Key_F1);
        title = ShownTitle();
        topic = TFrmHelp::Instance() ? TFrmHelp::Instance()->Topic() : std::string();
        search->Close();
    });
    main->KvOutLookBar1->SetActivePageIndex(1);
    TKvSpeedButton* button = main->KvSpeedButton2;
    script.Run([&] { kvtest::MouseClick(button, TPoint(button->Width() / 2, button->Height() / 2)); });
    EXPECT_EQ(title, QStringLiteral("商机搜索"));
    EXPECT_EQ(topic, "eiuenn.htm");
}

// The lead search is modal; the help its F1 opens follows links by the keyboard and closes by its button while the
// search is still up.
TEST_F(FrmHelp, HelpOverTheLeadSearchTakesTheKeysAndTheMouseAtOnce)
{
    QString followed;
    bool closed = false, searchStillUp = false;
    kvtest::ModalScript script;
    script.On<TFormSjSx>([&](TFormSjSx* search) {
        kvtest::Key(search, Qt::Key_F1);
        ASSERT_EQ(ShownTitle(), QStringLiteral("商机搜索"));
        TFrmHelp* help = TFrmHelp::Instance();
        auto* view = qobject_cast<QWebEngineView*>(help->Browser1->Browser()->View());
        ASSERT_NE(view, nullptr);
        EXPECT_TRUE(kvtest::WaitFor([view] { return TopicPainted(view); }));
        kvtest::RenderToPng(help, "app-help-over-lead-search");
        ASSERT_NO_FATAL_FAILURE(FollowTheFirstLinkByKeys(help));
        kvtest::WaitFor([view] { return view->page()->url().toString() != QStringLiteral("kvhelp://help/eiuenn.htm"); });
        followed = view->page()->url().toString();
        TKvSkinSysButton* close = help->KvFrmSkin1->CloseButton();
        kvtest::MouseMove(close, TPoint(10, 8));
        kvtest::MouseClick(close, TPoint(10, 8));
        closed = kvtest::WaitFor([help] { return !help->isVisible(); });
        searchStillUp = search->isVisible();
        search->Close();
    });
    main->KvOutLookBar1->SetActivePageIndex(1);
    TKvSpeedButton* button = main->KvSpeedButton2;
    script.Run([&] { kvtest::MouseClick(button, TPoint(button->Width() / 2, button->Height() / 2)); });
    EXPECT_NE(followed, QStringLiteral("kvhelp://help/eiuenn.htm")) << "a link followed by its keys";
    EXPECT_TRUE(closed) << "its close button works";
    EXPECT_TRUE(searchStillUp);
}

TEST_F(FrmHelp, TheWindowIsReusedAndItsLinksLeadToOtherTopics)
{
    EXPECT_EQ(PressF1(main), QStringLiteral("Trovix小助手 帮助"));
    TFrmHelp* help = TFrmHelp::Instance();
    main->MenuItem("N37")->Click();
    EXPECT_EQ(ShownTitle(), QStringLiteral("Trovix小助手 帮助"));
    EXPECT_EQ(TFrmHelp::Instance(), help);

    // The first link of the start topic, followed with the keyboard.
    auto* view = qobject_cast<QWebEngineView*>(help->Browser1->Browser()->View());
    ASSERT_NE(view, nullptr);
    help->activateWindow();
    ASSERT_NO_FATAL_FAILURE(FollowTheFirstLinkByKeys(help));
    EXPECT_TRUE(kvtest::WaitFor(
        [view] { return view->page()->url().toString() == QStringLiteral("kvhelp://help/eeaoe.htm"); }));
    EXPECT_TRUE(kvtest::WaitFor([view] { return view->page()->title() == QStringLiteral("人脉管理"); }));
}

TEST_F(FrmHelp, NoScriptRunsAndNothingButTheHelpFileLoads)
{
    EXPECT_EQ(PressF1(main), QStringLiteral("Trovix小助手 帮助"));
    QWebEngineProfile* profile = WebProfile(wpHelp);
    EXPECT_FALSE(profile->settings()->testAttribute(QWebEngineSettings::JavascriptEnabled));
    EXPECT_NE(profile->urlSchemeHandler(kHelpScheme), nullptr);
    TSchemeInterceptor interceptor(QString::fromLatin1(kHelpScheme), nullptr);
    EXPECT_TRUE(interceptor.Allows(QUrl("kvhelp://help/a.htm")));
    EXPECT_FALSE(interceptor.Allows(QUrl("http://127.0.0.1/a.htm")));
    EXPECT_FALSE(interceptor.Allows(QUrl("file:///etc/passwd")));
}
