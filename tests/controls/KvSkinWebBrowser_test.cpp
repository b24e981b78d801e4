// The skinned browser and the editing browser over a fake browser: navigation rules, keys, scroll bars and the
// wheel, the default page with its ready-state poll, fonts, and which reported ends of loads count.
#include <QWheelEvent>
#include <gtest/gtest.h>

#include "KvBoxAnswerer.h"
#include "KvControlsTest.h"
#include "KvWebFakes.h"

namespace {

class EditingBrowser : public ::testing::Test {
protected:
    void SetUp() override
    {
        form = kvtest::MakeForm(Bounds(10, 10, 420, 320));
        editor = new TFakeHtmlEditor(form.get());
        editor->SetParent(form.get());
        editor->SetBounds(0, 0, 300, 200);
        browser = editor->Fake();
        editor->OnNewBeforeNavigate2 = [this](TObject*, const QString& url, bool& cancel) {
            forwarded << url;
            forwardedCancel = cancel;
        };
    }

    // The page is set up once it answers: loaded, in edit mode, ready, and no more boxes than those shown before.
    void ExpectSetUp(const kvtest::BoxAnswerer& boxes, std::size_t told)
    {
        ASSERT_TRUE(kvtest::WaitFor([&] { return browser->IsLoaded(); }));
        EXPECT_EQ(browser->document.Count("SetDesignMode 1"), 1);
        EXPECT_EQ(browser->EditorState(), wpsReady);
        EXPECT_EQ(boxes.Texts.size(), told);
    }
    // The editor's page loads and answers no question: it is told as not answering, in one box.
    void LoadAPageThatDoesNotAnswer(const kvtest::BoxAnswerer& boxes)
    {
        browser->ScriptTimeout = 0;
        browser->answers = false;
        browser->SetEditMode(true);
        browser->FinishLoad();
        ASSERT_TRUE(kvtest::WaitFor([&] { return boxes.Texts.size() == 1; }));
        EXPECT_TRUE(boxes.Texts.back().contains(QString::fromUtf8("没有响应"))) << boxes.Texts.back().toStdString();
    }

    std::unique_ptr<TForm> form;
    TFakeHtmlEditor* editor = nullptr;
    TFakeEmWeb* browser = nullptr;
    QStringList forwarded;
    bool forwardedCancel = false;
};

struct NavigationCase {
    const char* name;
    const char* url;
    const char* defaultPage;
    bool inPlace;     // the page goes there
    bool outside;     // the system's opener gets it
    bool forwarded;   // the host's before-navigate hears of it
};

class NavigationRules : public EditingBrowser, public ::testing::WithParamInterface<NavigationCase> {};

TEST_P(NavigationRules, Decide)
{
    const NavigationCase& c = GetParam();
    if (*c.defaultPage)
        browser->SetDefaultPage(c.defaultPage);
    browser->navigations.clear();
    forwarded.clear();
    TUrlRecorder recorder;
    browser->Navigate(QString::fromUtf8(c.url));
    EXPECT_EQ(!browser->navigations.isEmpty(), c.inPlace);
    EXPECT_EQ(!recorder.opened.isEmpty(), c.outside) << recorder.opened.join(' ').toStdString();
    EXPECT_EQ(!forwarded.isEmpty(), c.forwarded);
    if (c.forwarded) {
        EXPECT_EQ(forwardedCancel, !c.inPlace);
    }
}

INSTANTIATE_TEST_SUITE_P(
    EditingBrowser, NavigationRules,
    ::testing::Values(
        NavigationCase{"EmptyStops", "", "", false, false, false},
        NavigationCase{"EndingInHashIsCancelled", "http://a/x#", "", false, false, false},
        NavigationCase{"WebAddressOpensOutside", "http://a.cn", "", false, true, true},
        NavigationCase{"SecureAndFtpOpenOutside", "https://a.cn/x", "", false, true, true},
        NavigationCase{"FtpOpensOutside", "ftp://a.cn/f", "", false, true, true},
        NavigationCase{"MailOpensOutside", "mailto:x@y.cn", "", false, true, true},
        NavigationCase{"DefaultPageInAnyCaseStaysInPlace", "HTTP://A.CN", "http://a.cn", true, false, true},
        NavigationCase{"DrivePathIsCancelledNotOpened", "C:\\a.htm", "", false, false, true},
        NavigationCase{"SharePathIsCancelledNotOpened", "\\\\srv\\s", "", false, false, true},
        NavigationCase{"LocalFileInPlace", "file:///tmp/a.htm", "", true, false, true},
        NavigationCase{"HttpInsideAPathIsNoWebAddress", "file:///tmp/http/a.htm", "", true, false, true},
        NavigationCase{"BlankPageInPlace", "about:blank", "", true, false, true}),
    [](const ::testing::TestParamInfo<NavigationCase>& info) { return std::string(info.param.name); });

struct KeyCase {
    const char* name;
    unsigned message;
    unsigned short key;
    bool editMode;
    bool swallowed;
};

class KeyRules : public EditingBrowser, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(KeyRules, Decide)
{
    const KeyCase& c = GetParam();
    if (c.editMode)
        browser->SetEditMode(true);
    browser->OnKeyDown = [](TObject*, unsigned short& key, TShiftState) {
        if (key == 'Q')
            key = 0;
    };
    browser->OnKeyPress = [](TObject*, QChar& key) {
        if (key == QLatin1Char('q'))
            key = QChar();
    };
    TWebKeyMessage message;
    message.Message = c.message;
    message.Key = c.key;
    if (c.message == WM_CHAR)
        message.Char = QChar(c.key);
    EXPECT_EQ(browser->TranslateKey(message), c.swallowed);
}

INSTANTIATE_TEST_SUITE_P(
    EditingBrowser, KeyRules,
    ::testing::Values(KeyCase{"HelpKey", WM_KEYDOWN, VK_F1, false, true},
                      KeyCase{"HelpKeyInEditMode", WM_KEYDOWN, VK_F1, true, true},
                      KeyCase{"ReloadKey", WM_KEYDOWN, VK_F5, false, true},
                      KeyCase{"ReloadKeyInEditMode", WM_KEYDOWN, VK_F5, true, true},
                      KeyCase{"BackspaceOutsideEditMode", WM_KEYDOWN, VK_BACK, false, true},
                      KeyCase{"BackspaceInEditMode", WM_KEYDOWN, VK_BACK, true, false},
                      KeyCase{"Letter", WM_KEYDOWN, 'A', false, false},
                      KeyCase{"KeyAHandlerZeroed", WM_KEYDOWN, 'Q', true, true},
                      KeyCase{"UnknownKeyStaysZero", WM_KEYDOWN, 0, true, false},
                      KeyCase{"KeyUp", WM_KEYUP, VK_F5, false, false},
                      KeyCase{"Character", WM_CHAR, 'a', true, false},
                      KeyCase{"CharacterAHandlerZeroed", WM_CHAR, 'q', true, true},
                      KeyCase{"HelpMessage", WM_HELP, 0, true, true}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

TEST_F(EditingBrowser, DefaultPageLoadsOnceAndItsReadyStateAppliesTheDefaultFontOnce)
{
    browser->SetDefaultPage("file:///tmp/a.htm");
    browser->SetDefaultPage("file:///tmp/a.htm");
    EXPECT_EQ(browser->navigations, QStringList{"file:///tmp/a.htm"});
    EXPECT_FALSE(browser->IsLoaded());
    ASSERT_TRUE(kvtest::WaitFor([&] { return browser->IsLoaded(); }));
    TFakeWebDocument& doc = browser->document;
    EXPECT_EQ(doc.Count(QString::fromUtf8("ExecCommand FontName 宋体")), 1) << doc.calls.join('\n').toStdString();
    EXPECT_EQ(doc.Count("ExecCommand FontSize 2"), 1) << "9 pt is HTML size 2";
    EXPECT_EQ(doc.Count("SetBodyStyle wordWrap normal"), 1);
    EXPECT_EQ(browser->EditorFont().Name, QString::fromUtf8("宋体"));
    browser->SetDefaultPage("file:///tmp/b.htm");
    ASSERT_TRUE(kvtest::WaitFor([&] { return browser->IsLoaded(); }));
    EXPECT_EQ(doc.Count("SetBodyStyle wordWrap normal"), 1) << "the default font goes in once per control";
}

TEST_F(EditingBrowser, ADefaultPageAHandlerRefusesIsNotTaken)
{
    browser->OnSetNewDefaultPage = [](TObject*, const QString& page) { return page != "file:///tmp/no.htm"; };
    browser->SetDefaultPage("file:///tmp/no.htm");
    EXPECT_TRUE(browser->navigations.isEmpty());
    EXPECT_TRUE(browser->DefaultPage().isEmpty());
}

TEST_F(EditingBrowser, EditModeReloadsTheBlankPageAndSwitchesTheDesignerOnCompletion)
{
    browser->SetEditMode(true);
    EXPECT_EQ(browser->navigations, QStringList{"about:blank"});
    EXPECT_EQ(browser->DefaultPage(), "about:blank");
    browser->FinishLoad();
    EXPECT_EQ(browser->document.Count("SetDesignMode 1"), 1);
    browser->SetEditMode(false);
    EXPECT_EQ(browser->navigations.size(), 2);
    browser->FinishLoad();
    EXPECT_EQ(browser->document.Count("SetDesignMode 0"), 1);
}

TEST_F(EditingBrowser, FontGoesInUnquotedWithTheSizeTableAndItsStyles)
{
    TFakeWebDocument& doc = browser->document;
    doc.states["bold"] = true;
    TFont font;
    font.Name = "Tahoma";
    font.SetSize(8);
    font.Style = fsItalic;
    font.Color = clRed;
    browser->SetEditorFont(font);
    EXPECT_EQ(doc.calls, (QStringList{"ExecCommand FontName Tahoma", "ExecCommand ForeColor 255",
                                      "ExecCommand FontSize 1", "ExecCommand Bold", "ExecCommand Italic"}));
}

TEST_F(EditingBrowser, FontUnityAppliesToTheWholeDocumentAndKeepsTheSelection)
{
    browser->FontUnity = true;
    browser->document.selectionText = "abc";
    browser->SetEditorFont(TFont());
    EXPECT_EQ(browser->document.calls.first(), QString("Exec %1").arg(IDM_SELECTALL));
    EXPECT_EQ(browser->document.calls.last(), "SelectRange 0 3");
}

TEST_F(EditingBrowser, ReadFontTakesTheSelectionsFont)
{
    TFakeWebDocument& doc = browser->document;
    doc.values["fontname"] = QString("\"DejaVu Sans\"");
    doc.values["forecolor"] = int(RGB(1, 2, 3));
    doc.values["fontsize"] = 5;
    const TFont& font = browser->ReadFont();
    EXPECT_EQ(font.Name, "DejaVu Sans");
    EXPECT_EQ(font.Color, RGB(1, 2, 3));
    EXPECT_EQ(font.Size(), 18);
    EXPECT_TRUE(doc.calls.isEmpty()) << "reading applies nothing";
}

TEST_F(EditingBrowser, LaterPagesShowFromTheirEnd)
{
    browser->document.scroll.bodyScrollHeight = 900;
    browser->FinishLoad();
    EXPECT_EQ(browser->document.Count("ScrollTo 0 900"), 0) << "not before the default page is in";
    browser->SetDefaultPage("file:///tmp/a.htm");
    ASSERT_TRUE(kvtest::WaitFor([&] { return browser->IsLoaded(); }));
    browser->FinishLoad();
    EXPECT_EQ(browser->document.Count("ScrollTo 0 900"), 1);
}

TEST_F(EditingBrowser, DocumentOperationsDoNothingWithoutADocument)
{
    browser->hasDocument = false;
    EXPECT_EQ(browser->GetBodyText(), "");
    EXPECT_EQ(browser->GetSelectionLength(), 0);
    EXPECT_EQ(browser->GetCaretPosition(), 0);
    browser->InsertHtml("<b>x</b>");
    browser->hasDocument = true;
    browser->document.hasBody = false;
    browser->InsertHtml("<b>x</b>");
    EXPECT_TRUE(browser->document.calls.isEmpty());
}

// ---- the skinned host

class SkinnedBrowser : public ::testing::Test {
protected:
    void SetUp() override
    {
        form = kvtest::MakeForm(Bounds(10, 10, 420, 320));
        host = new TFakeWebBrowser(form.get());
        host->SetParent(form.get());
        host->SetBounds(0, 0, 300, 200);
    }

    std::unique_ptr<TForm> form;
    TFakeWebBrowser* host = nullptr;
};

TEST_F(SkinnedBrowser, StartsFramedWithHiddenBars)
{
    TFakeWebBrowser fresh(nullptr);
    EXPECT_EQ(fresh.BoundsRect(), Bounds(0, 0, 100, 100));
    EXPECT_TRUE(fresh.ShowFrame());
    EXPECT_EQ(fresh.MouseScrollValue, 30);
    EXPECT_FALSE(host->VertScrollBar()->Visible());
    EXPECT_FALSE(host->HorzScrollBar()->Visible());
    EXPECT_EQ(host->Browser()->BoundsRect(), Rect(1, 1, 299, 199)) << "inside the frame";
    EXPECT_TRUE(host->Browser()->HostScrolls());
}

struct ScrollCase {
    const char* name;
    TWebScrollMetrics metrics;
    bool vertical;
    int verticalMax, verticalPage;
    bool horizontal;
    int horizontalMax;
};

class ScrollBarFit : public SkinnedBrowser, public ::testing::WithParamInterface<ScrollCase> {};

TEST_P(ScrollBarFit, Fit)
{
    const ScrollCase& c = GetParam();
    host->Fake().scroll = c.metrics;
    host->UpdateScrollBars();
    EXPECT_EQ(host->VertScrollBar()->Visible(), c.vertical);
    EXPECT_EQ(host->VertScrollBar()->Max(), c.verticalMax);
    EXPECT_EQ(host->VertScrollBar()->PageSize(), c.verticalPage);
    EXPECT_EQ(host->HorzScrollBar()->Visible(), c.horizontal);
    EXPECT_EQ(host->HorzScrollBar()->Max(), c.horizontalMax);
}

TWebScrollMetrics Metrics(int clientWidth, int scrollWidth, int scrollHeight, int bodyWidth = 0, int bodyHeight = 0)
{
    TWebScrollMetrics m;
    m.clientWidth = clientWidth;
    m.scrollWidth = scrollWidth;
    m.scrollHeight = scrollHeight;
    m.bodyScrollWidth = bodyWidth;
    m.bodyScrollHeight = bodyHeight;
    return m;
}

INSTANTIATE_TEST_SUITE_P(
    SkinnedBrowser, ScrollBarFit,
    ::testing::Values(
        ScrollCase{"TallPageNoWideContent", Metrics(282, 290, 1000), true, 1000, 184, false, 290},
        ScrollCase{"PageThatFits", Metrics(298, 250, 150), false, 150, 200, false, 250},
        ScrollCase{"FullWidthLinesTakeTheHorizontalBarsRoom", Metrics(298, 298, 190), true, 190, 184, false, 298},
        ScrollCase{"WideAndTallPage", Metrics(282, 800, 1000), true, 1000, 184, true, 800},
        ScrollCase{"NarrowContentKeepsTheWholeHeight", Metrics(282, 100, 1000), true, 1000, 200, false, 100},
        ScrollCase{"TheBodyScrollsWhenTheRootHasNoWidth", Metrics(0, 10, 10, 290, 700), true, 700, 184, false, 290},
        ScrollCase{"HeightOfTheControlItself", Metrics(298, 100, 200), false, 200, 200, false, 100}),
    [](const ::testing::TestParamInfo<ScrollCase>& info) { return std::string(info.param.name); });

TEST_F(SkinnedBrowser, BarsHideWithoutABody)
{
    host->Fake().scroll = Metrics(282, 800, 1000);
    host->UpdateScrollBars();
    ASSERT_TRUE(host->VertScrollBar()->Visible());
    host->Fake().hasBody = false;
    host->UpdateScrollBars();
    EXPECT_FALSE(host->VertScrollBar()->Visible());
    EXPECT_FALSE(host->HorzScrollBar()->Visible());
}

TEST_F(SkinnedBrowser, BarsWaitWhileAPageLoads)
{
    host->Fake().scroll = Metrics(282, 800, 1000);
    host->UpdateScrollBars();
    ASSERT_TRUE(host->VertScrollBar()->Visible());
    auto* browser = static_cast<TFakeEmbeddedWB*>(host->Browser());
    browser->StartLoad();
    // The page going away is not asked: its answer would not count, and it may give none.
    host->Fake().hasBody = false;
    browser->Progress(10);
    EXPECT_TRUE(host->VertScrollBar()->Visible());
    browser->FinishLoad();
    EXPECT_FALSE(host->VertScrollBar()->Visible());
}

TEST_F(SkinnedBrowser, OneWheelNotchScrollsThirtyPixels)
{
    host->Fake().scroll = Metrics(282, 290, 1000);
    host->UpdateScrollBars();
    QWidget* window = form.get();
    window->show();
    const QPoint at = host->mapTo(window, QPoint(100, 100));
    QWheelEvent down(at, window->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(host, &down);
    EXPECT_EQ(host->VertScrollBar()->Position(), 30);
    EXPECT_EQ(host->Fake().calls.last(), "ScrollTo 0 30");
    QWheelEvent up(at, window->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(host, &up);
    EXPECT_EQ(host->VertScrollBar()->Position(), 0);
}

TEST_F(SkinnedBrowser, CommandStateCopiesTheDocumentsScrollOffsetsAndForwards)
{
    TWebScrollMetrics m = Metrics(282, 290, 1000);
    m.bodyScrollTop = 120;
    host->Fake().scroll = m;
    host->UpdateScrollBars();
    int forwarded = 0;
    host->OnNewCommandStateChange = [&](TObject*, int command, bool) { forwarded += command == CSC_UPDATECOMMANDS; };
    host->Browser()->OnCommandStateChange(host->Browser(), CSC_UPDATECOMMANDS, true);
    EXPECT_EQ(host->VertScrollBar()->Position(), 120);
    EXPECT_EQ(forwarded, 1);
    EXPECT_FALSE(host->Fake().calls.contains("ScrollTo 0 120")) << "copying the offsets scrolls nothing";
}

TEST_F(SkinnedBrowser, FrameInTheSkinsFrameColour)
{
    form->Show();
    const QImage image = kvtest::RenderToPng(host, "browser-frame");
    const QRgb frame = ToQColor(SkinManagers->GetFrameColor()).rgb();
    EXPECT_EQ(image.pixel(0, 0), frame);
    EXPECT_EQ(image.pixel(299, 199), frame);
    EXPECT_EQ(image.pixel(150, 0), frame);
    host->SetShowFrame(false);
    EXPECT_EQ(host->Browser()->BoundsRect(), Rect(0, 0, 300, 200));
}

// ---- the ends of loads the engine reports

class LoadEnds : public ::testing::Test {
protected:
    void SetUp() override
    {
        form = kvtest::MakeForm(Bounds(10, 10, 320, 220));
        browser = new TFakeEmbeddedWB(form.get());
        browser->SetParent(form.get());
        browser->OnDocumentComplete = [this](TObject*, const QString& url) { completed << url; };
    }
    // Asks for the page; the engine starts a load.
    void Open(const QString& url)
    {
        browser->Navigate(url);
        browser->StartLoad();
    }

    std::unique_ptr<TForm> form;
    TFakeEmbeddedWB* browser = nullptr;
    QStringList completed; // the addresses of the document-complete events
};

const QString kPreview = QStringLiteral("file:///tmp/preview.html");

TEST_F(LoadEnds, TheEndOfThePageBeforeIsNoEndAndThePageIsAskedForAgain)
{
    Open(QStringLiteral("about:blank"));
    browser->FinishLoad(QStringLiteral("about:blank"));
    ASSERT_EQ(completed, QStringList{"about:blank"});
    completed.clear();
    browser->navigations.clear();

    Open(kPreview);
    browser->FinishLoad(QStringLiteral("about:blank")); // the blank page, asked for before, ends late
    EXPECT_TRUE(completed.isEmpty());
    EXPECT_EQ(browser->ReadyState(), READYSTATE_LOADING);
    EXPECT_EQ(browser->LocationURL(), "about:blank");
    EXPECT_EQ(browser->navigations, (QStringList{kPreview, kPreview}));

    browser->FinishLoad(kPreview);
    EXPECT_EQ(completed, QStringList{kPreview});
    EXPECT_EQ(browser->ReadyState(), READYSTATE_COMPLETE);
    EXPECT_EQ(browser->LocationURL(), kPreview);
}

TEST_F(LoadEnds, AnotherPageEndingEachTimeIsBelievedAfterThreeMoreAsks)
{
    Open(kPreview);
    for (int i = 0; i < 4; ++i)
        browser->FinishLoad(QStringLiteral("file:///tmp/other.html"));
    EXPECT_EQ(browser->navigations, QStringList(4, kPreview));
    EXPECT_EQ(completed, QStringList{"file:///tmp/other.html"});
    EXPECT_EQ(browser->ReadyState(), READYSTATE_COMPLETE);
}

TEST_F(LoadEnds, ARefreshMetByTheEndOfAnotherPageReloadsAgain)
{
    Open(kPreview);
    browser->FinishLoad(kPreview);
    completed.clear();
    browser->Refresh();
    browser->StartLoad();
    browser->FinishLoad(QStringLiteral("about:blank"));
    EXPECT_TRUE(completed.isEmpty());
    browser->FinishLoad(kPreview);
    EXPECT_EQ(browser->navigations, (QStringList{kPreview, "(reload)", "(reload)"}));
    EXPECT_EQ(completed, QStringList{kPreview});
}

struct AddressCase {
    const char* name;
    const char* asked;
    const char* reported; // as the engine writes the page that ended
    bool same;
};
void PrintTo(const AddressCase& c, std::ostream* os) { *os << c.name; }

class ReportedAddress : public LoadEnds, public ::testing::WithParamInterface<AddressCase> {};

TEST_P(ReportedAddress, EndsTheLoadWhenItIsThePageAskedFor)
{
    const AddressCase& c = GetParam();
    Open(QString::fromUtf8(c.asked));
    browser->FinishLoad(QString::fromUtf8(c.reported));
    EXPECT_EQ(completed.size(), c.same ? 1 : 0);
    EXPECT_EQ(browser->navigations.size(), c.same ? 1 : 2);
}

INSTANTIATE_TEST_SUITE_P(
    LoadEnds, ReportedAddress,
    ::testing::Values(
        AddressCase{"APathAndItsEscapedFileAddress", "/tmp/收件箱/a b#1.html",
                    "file:///tmp/%E6%94%B6%E4%BB%B6%E7%AE%B1/a%20b%231.html", true},
        AddressCase{"AHostWithoutAPath", "http://127.0.0.1:8080", "http://127.0.0.1:8080/", true},
        AddressCase{"AHostInCapitals", "http://LOCALHOST/a.htm", "http://localhost/a.htm", true},
        AddressCase{"AnEscapedByteInEitherCase", "kvhelp://help/i%A7a.htm", "kvhelp://help/i%a7a.htm", true},
        AddressCase{"DotSegments", "file:///tmp/x/../a.htm", "file:///tmp/a.htm", true},
        AddressCase{"AnotherFile", "file:///tmp/a.htm", "file:///tmp/b.htm", false},
        AddressCase{"TheBlankPageForAFile", "file:///tmp/a.htm", "about:blank", false},
        AddressCase{"AFileForTheBlankPage", "about:blank", "file:///tmp/a.htm", false}),
    [](const ::testing::TestParamInfo<AddressCase>& info) { return std::string(info.param.name); });

struct SecondAskCase {
    const char* name;
    const char* url;
    int loads; // loads started for two asks while the first comes
};
void PrintTo(const SecondAskCase& c, std::ostream* os) { *os << c.name; }

class AskedTwice : public LoadEnds, public ::testing::WithParamInterface<SecondAskCase> {};

// A page that is always the same is not loaded over itself; a file may have been written anew in between.
TEST_P(AskedTwice, WhileThePageComes)
{
    const SecondAskCase& c = GetParam();
    int asked = 0;
    browser->OnBeforeNavigate2 = [&](TObject*, const QString&, bool&) { ++asked; };
    Open(QString::fromUtf8(c.url));
    browser->Navigate(QString::fromUtf8(c.url));
    EXPECT_EQ(asked, 2) << "the host hears of both";
    EXPECT_EQ(browser->navigations.size(), c.loads);
    browser->FinishLoad(QString::fromUtf8(c.url));
    EXPECT_EQ(completed.size(), 1);
    browser->Navigate(QString::fromUtf8(c.url));
    EXPECT_EQ(browser->navigations.size(), c.loads + 1) << "once it is in, it loads anew";
}

INSTANTIATE_TEST_SUITE_P(
    LoadEnds, AskedTwice,
    ::testing::Values(SecondAskCase{"TheBlankPage", "about:blank", 1},
                      SecondAskCase{"ADataAddress", "data:text/html,<p>x</p>", 1},
                      SecondAskCase{"AFile", "file:///tmp/preview.html", 2}),
    [](const ::testing::TestParamInfo<SecondAskCase>& info) { return std::string(info.param.name); });

} // namespace

namespace {

// The default font goes into the body's own style, which holds wherever the caret goes, and the tool bars hear of
// it at once.
TEST_F(EditingBrowser, TheDefaultFontIsTheBodysOwnAndTheToolBarsHearOfIt)
{
    int updatesWithTheFont = 0;
    browser->OnUpdateUI = [&](TObject*) {
        if (browser->document.Count("SetBodyStyle fontSize small") == 1)
            ++updatesWithTheFont;
    };
    browser->SetDefaultPage("file:///tmp/a.htm");
    ASSERT_TRUE(kvtest::WaitFor([&] { return browser->IsLoaded(); }));
    TFakeWebDocument& doc = browser->document;
    EXPECT_EQ(doc.Count(QString::fromUtf8("SetBodyStyle fontFamily 宋体")), 1) << doc.calls.join('\n').toStdString();
    EXPECT_EQ(doc.Count("SetBodyStyle fontSize small"), 1) << "9 pt is HTML size 2";
    EXPECT_EQ(updatesWithTheFont, 1);
    browser->OnUpdateUI = nullptr;
}

// ---- a page that does not answer, or whose process ends, as it completes

// The editor asks the completed page whether it answers without waiting for it. A page that does not ends the poll
// and is told once in the error box; once it answers again it is set up.
TEST_F(EditingBrowser, APageThatDoesNotAnswerAsItCompletesEndsThePollAndIsToldOnce)
{
    kvtest::BoxAnswerer boxes;
    browser->ScriptTimeout = 0; // it never answers: its time-out comes at once
    browser->answers = false;
    browser->SetEditMode(true);
    browser->FinishLoad();
    ASSERT_TRUE(kvtest::WaitFor([&] { return !boxes.Texts.empty(); }));
    EXPECT_EQ(boxes.Captions, std::vector<QString>{QString::fromUtf8("错误")});
    EXPECT_TRUE(boxes.Texts.front().contains(QString::fromUtf8("没有响应"))) << boxes.Texts.front().toStdString();
    EXPECT_EQ(browser->EditorState(), wpsNotAnswering);
    // The poll has ended: the page is asked nothing more, and nothing more is told.
    const int probes = browser->probes;
    ASSERT_TRUE(kvtest::OutlastTimers(3 * TKVEmWeb::kReadyStateInterval));
    EXPECT_EQ(browser->probes, probes);
    EXPECT_EQ(boxes.Texts.size(), 1u);
    EXPECT_FALSE(browser->IsLoaded());
    EXPECT_EQ(browser->document.Count("SetDesignMode 1"), 0);
    // The page answers the question that is out at last: it is set up now.
    browser->answers = true;
    browser->Answer(wpsReady);
    ExpectSetUp(boxes, 1);
}

// A page whose process ends as it completes ends the poll and is told once; loaded anew, the editor works.
TEST_F(EditingBrowser, APageWhoseProcessEndsAsItCompletesIsToldOnce)
{
    kvtest::BoxAnswerer boxes;
    browser->answers = false;
    browser->SetEditMode(true);
    browser->FinishLoad();
    browser->EndProcess();
    ASSERT_TRUE(kvtest::WaitFor([&] { return !boxes.Texts.empty(); }));
    EXPECT_EQ(boxes.Captions, std::vector<QString>{QString::fromUtf8("错误")});
    EXPECT_TRUE(boxes.Texts.front().contains(QString::fromUtf8("意外关闭"))) << boxes.Texts.front().toStdString();
    const int probes = browser->probes;
    ASSERT_TRUE(kvtest::OutlastTimers(3 * TKVEmWeb::kReadyStateInterval));
    EXPECT_EQ(browser->probes, probes);
    EXPECT_EQ(boxes.Texts.size(), 1u);
    EXPECT_EQ(browser->EditorState(), wpsGone);
    EXPECT_EQ(browser->navigations.size(), 1) << "what the user wrote is not replaced by an empty page";

    browser->answers = true;
    browser->SetEditMode(false);
    browser->SetEditMode(true);
    browser->StartLoad();
    browser->FinishLoad();
    ExpectSetUp(boxes, 1);
}

// A page that stops while it loads is asked once its load has taken a call's time-out, and told as soon as that one
// question finds no answer: no further questions go first.
TEST_F(EditingBrowser, APageStoppedWhileItLoadsIsToldOnceItsOneQuestionFindsNoAnswer)
{
    kvtest::BoxAnswerer boxes;
    browser->ScriptTimeout = 0; // nothing answers: each time-out comes at once
    browser->answers = false;
    browser->hasDocument = false; // the page is still loading
    browser->SetEditMode(true);
    browser->StartLoad();
    ASSERT_TRUE(kvtest::WaitFor([&] { return !boxes.Texts.empty(); }));
    EXPECT_TRUE(boxes.Texts.front().contains(QString::fromUtf8("没有响应"))) << boxes.Texts.front().toStdString();
    EXPECT_EQ(browser->probes, 1) << "questions asked before it was told";
    EXPECT_EQ(browser->EditorState(), wpsNotAnswering);
}

// Each loss of the page is told: one that does not answer, and then one whose process ends; and a page that answered
// again meanwhile, when it stops answering again.
TEST_F(EditingBrowser, APageThatStopsAnsweringAndThenEndsIsToldOfBoth)
{
    kvtest::BoxAnswerer boxes;
    ASSERT_NO_FATAL_FAILURE(LoadAPageThatDoesNotAnswer(boxes));
    browser->EndProcess();
    ASSERT_TRUE(kvtest::WaitFor([&] { return boxes.Texts.size() == 2; })) << "the end was not told";
    EXPECT_TRUE(boxes.Texts.back().contains(QString::fromUtf8("意外关闭"))) << boxes.Texts.back().toStdString();
    ASSERT_TRUE(kvtest::OutlastTimers(3 * TKVEmWeb::kReadyStateInterval));
    EXPECT_EQ(boxes.Texts.size(), 2u);
}

TEST_F(EditingBrowser, APageThatAnsweredAgainAndStopsAgainIsToldAgain)
{
    kvtest::BoxAnswerer boxes;
    ASSERT_NO_FATAL_FAILURE(LoadAPageThatDoesNotAnswer(boxes));
    browser->answers = true;
    browser->Answer(wpsReady);
    ExpectSetUp(boxes, 1);
    browser->answers = false;
    browser->ProbePage([](TWebPageState) {});
    ASSERT_TRUE(kvtest::WaitFor([&] { return boxes.Texts.size() == 2; })) << "the second stop was not told";
    EXPECT_TRUE(boxes.Texts.back().contains(QString::fromUtf8("没有响应"))) << boxes.Texts.back().toStdString();
}

// A page taken as not answering stays so when a state it pushed, or an answer it gave, before it stopped comes out of
// the engine's queues afterwards: only the answer of the question sent then makes it ready again. (The late state made
// it ready, and it was told nothing more while it stayed stopped.)
TEST_F(EditingBrowser, AStateThatLeftThePageBeforeItStoppedDoesNotMakeItReady)
{
    kvtest::BoxAnswerer boxes;
    ASSERT_NO_FATAL_FAILURE(LoadAPageThatDoesNotAnswer(boxes));
    ASSERT_EQ(browser->PageState(), wpsNotAnswering);
    browser->PushState();
    ASSERT_TRUE(kvtest::PassPostedEvents());
    EXPECT_EQ(browser->PageState(), wpsNotAnswering);
    browser->Answer(wpsReady);
    EXPECT_TRUE(kvtest::WaitFor([&] { return browser->PageState() == wpsReady; }));
    EXPECT_EQ(boxes.Texts.size(), 1u);
}

// A page that pushes its state while the question whether it answers is out has answered it in effect: who asked
// hears that it is ready, no watch of that question takes the live page as not answering later, and the next
// question goes anew instead of waiting on one whose answer never came.
TEST_F(EditingBrowser, APageThatPushesItsStateWhileAQuestionIsOutHasAnsweredIt)
{
    kvtest::BoxAnswerer boxes{mrOk, kvtest::BoxAnswerer::Unexpected::FailTheCase};
    browser->ScriptTimeout = 50;
    browser->answers = false; // the question's own answer never comes
    std::vector<TWebPageState> heard;
    browser->ProbePage([&heard](TWebPageState state) { heard.push_back(state); });
    browser->PushState();
    ASSERT_TRUE(kvtest::OutlastTimers(browser->ScriptTimeout));
    EXPECT_EQ(heard, std::vector<TWebPageState>{wpsReady});
    EXPECT_EQ(browser->PageState(), wpsReady);
    EXPECT_EQ(browser->probes, 1);
    browser->answers = true;
    browser->ProbePage([&heard](TWebPageState state) { heard.push_back(state); });
    EXPECT_EQ(browser->probes, 2) << "no new question went";
    EXPECT_EQ(heard, (std::vector<TWebPageState>{wpsReady, wpsReady}));
}

// A live page without our helpers answers empty: it is asked again on each tick, no box comes, and once it answers it
// is set up.
// A document written later (a draft, a new mail) whose set-up fails at first is set up on a later tick; it was left
// out of the editor's mode, and the keys typed into it went nowhere.
TEST_F(EditingBrowser, ALaterDocumentWhoseSetUpFailsAtFirstIsSetUpOnceItCan)
{
    kvtest::BoxAnswerer boxes;
    browser->SetEditMode(true);
    browser->FinishLoad();
    ExpectSetUp(boxes, 0);
    browser->document.designModeRefusals = 1;
    browser->FinishLoad();
    EXPECT_TRUE(kvtest::WaitFor([&] { return browser->document.Count("SetDesignMode 1") == 2; }))
        << browser->document.calls.join('\n').toStdString();
    EXPECT_EQ(browser->EditorState(), wpsReady);
    EXPECT_TRUE(boxes.Texts.empty());
}

TEST_F(EditingBrowser, APageThatAnswersEmptyIsAskedAgainUntilItAnswers)
{
    kvtest::BoxAnswerer boxes;
    browser->answer = wpsNotReady;
    browser->SetEditMode(true);
    browser->FinishLoad();
    const int probes = browser->probes;
    ASSERT_TRUE(kvtest::OutlastTimers(3 * TKVEmWeb::kReadyStateInterval));
    EXPECT_GT(browser->probes, probes);
    EXPECT_FALSE(browser->IsLoaded());
    EXPECT_EQ(browser->EditorState(), wpsNotReady);
    browser->answer = wpsReady;
    ExpectSetUp(boxes, 0);
}

} // namespace
