// The routines of the common unit that show windows or leave the program: the question and error boxes, the web
// site link, and help for a file that is no help file.
#include "KvAppWindowsTest.h"

#include <QDesktopServices>
#include <QScopeGuard>
#include <QUrl>

#include "KvBuildSettings.h"
#include "KvCurFuncLibsForms.h"
#include "KvFrmHelp.h"

namespace {

// Takes the addresses the program hands to the desktop.
class TUrlRecorder : public QObject {
    Q_OBJECT
public:
    std::vector<QUrl> urls;
public slots:
    // The slot's name must stay "open", because SetUp registers the handler by that method name.
    void open(const QUrl& url) { urls.push_back(url); }
};

class CurFuncLibsForms : public kvtest::AppWindows {
protected:
    void SetUp() override
    {
        AppWindows::SetUp();
        // With these handlers in place, whatever the program opens on the desktop lands in
        // recorder.urls instead of a real browser or viewer. TearDown removes them before the base
        // class tears down.
        for (const char* scheme : {"http", "https", "file"})
            QDesktopServices::setUrlHandler(scheme, &recorder, "open");
    }
    void TearDown() override
    {
        for (const char* scheme : {"http", "https", "file"})
            QDesktopServices::unsetUrlHandler(scheme);
        AppWindows::TearDown();
    }
    TUrlRecorder recorder;
};

} // namespace

TEST_F(CurFuncLibsForms, TheQuestionBoxAnswersYesOnlyForYes)
{
    struct Row {
        TMsgDlgBtn button;
        bool expected;
    } rows[] = {{mbYes, true}, {mbNo, false}};
    for (const Row& row : rows) {
        // A fresh script for each row, so its captions, texts and step count start empty.
        kvtest::ModalScript script;
        script.On<TMsgForm>([&row](TMsgForm* box) {
            EXPECT_EQ(box->Buttons(), (TMsgDlgButtons{mbYes, mbNo}));
            kvtest::MouseClick(box->Button(row.button), TPoint(10, 10));
        });
        // Clicking Yes must return true and clicking No false. The box must offer exactly those
        // two buttons.
        EXPECT_EQ(script.Run<bool>([] { return KvCurFuncLibs::AskYesNo(QStringLiteral("确定吗？")); }), row.expected);
        EXPECT_EQ(script.boxCaptions, std::vector<QString>{QStringLiteral("询问")});
        EXPECT_EQ(script.boxTexts, std::vector<QString>{QStringLiteral("确定吗？")});
    }
}

TEST_F(CurFuncLibsForms, TheErrorBoxHasItsCaption)
{
    kvtest::ModalScript script;
    // AnswerBox presses Enter, which closes the box with its default button.
    script.On<TMsgForm>(kvtest::AnswerBox);
    script.Run([] { KvCurFuncLibs::ShowErrorBox(QStringLiteral("出错了")); });
    EXPECT_EQ(script.boxCaptions, std::vector<QString>{QStringLiteral("错误")});
    EXPECT_EQ(script.boxTexts, std::vector<QString>{QStringLiteral("出错了")});
}

TEST_F(CurFuncLibsForms, TheWebSiteOpensOutside)
{
    KvCurFuncLibs::VisitWebSite();
    // Exactly one address must reach the desktop, and it must be the build's web address
    // unchanged.
    ASSERT_EQ(recorder.urls.size(), 1u);
    EXPECT_EQ(recorder.urls[0], QUrl(QString::fromStdString(KvBuildSettings::WebAddress())));
}

TEST_F(CurFuncLibsForms, TheWebSiteWithoutABrowserSaysWhy)
{
    // The http and https handlers are removed so the real browser lookup runs; the file handler
    // stays registered.
    for (const char* scheme : {"http", "https"})
        QDesktopServices::unsetUrlHandler(scheme);
    // No browser to be found: an empty search path and no browser named in the environment.
    kvtest::TempDir empty;
    // qgetenv returns a null array for an unset variable. The guard uses that to re-set only the
    // variables that existed.
    const QByteArray path = qgetenv("PATH"), browser = qgetenv("BROWSER"), preferred = qgetenv("DEFAULT_BROWSER");
    qputenv("PATH", QByteArray::fromStdString(empty.Path()));
    qunsetenv("BROWSER");
    qunsetenv("DEFAULT_BROWSER");
    // The guard runs even when an ASSERT returns early, so later tests see the environment
    // restored.
    const auto restore = qScopeGuard([&] {
        qputenv("PATH", path);
        if (!browser.isNull()) qputenv("BROWSER", browser);
        if (!preferred.isNull()) qputenv("DEFAULT_BROWSER", preferred);
    });
    kvtest::ModalScript script;
    script.On<TMsgForm>(kvtest::AnswerBox);
    script.Run([] { KvCurFuncLibs::VisitWebSite(); });
    // Exactly one error box must appear. Its text must start with the no-browser message and
    // contain the address the user can open by hand.
    ASSERT_EQ(script.boxTexts.size(), 1u);
    EXPECT_EQ(script.boxCaptions[0], QStringLiteral("错误"));
    EXPECT_TRUE(script.boxTexts[0].startsWith(QStringLiteral("没有找到可以打开网页的浏览器")));
    EXPECT_TRUE(script.boxTexts[0].contains(QString::fromStdString(KvBuildSettings::WebAddress())));
}

TEST_F(CurFuncLibsForms, HelpWithoutAHelpFileDoesNothing)
{
    // The test's folder holds no .chm file, so ShowHelp must open nothing on the desktop and
    // create no help window.
    KvCurFuncLibs::ShowHelp({});
    EXPECT_TRUE(recorder.urls.empty());
    EXPECT_EQ(TFrmHelp::Instance(), nullptr);
}

TEST_F(CurFuncLibsForms, AFileChmlibCannotReadGoesToTheDesktop)
{
    // A file with the help file's name but content that is not CHM. ShowHelp must hand it to the
    // desktop as a local file URL instead of opening its own help window.
    kvtest::WriteFile(db.File("Quillmate.chm"), "not a help file");
    KvCurFuncLibs::ShowHelp(QStringLiteral("人脉管理"));
    ASSERT_EQ(recorder.urls.size(), 1u);
    EXPECT_EQ(recorder.urls[0], QUrl::fromLocalFile(QString::fromStdString(db.File("Quillmate.chm"))));
    EXPECT_EQ(TFrmHelp::Instance(), nullptr);
}

#include "KvCurFuncLibsForms_test.moc"
