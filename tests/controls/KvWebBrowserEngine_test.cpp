// The mail view on the real browser engine, one view for every case: pictures load only from the view folder,
// links open outside only for web and mail addresses, the wheel scrolls the skinned bar, and Chinese shows. A wide
// page in a view of its own: the wheel, its tilt and the bars' arrows scroll it by steps of a notch.
#include <QPainter>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWheelEvent>
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sstream>
#include <sys/socket.h>
#include <unistd.h>

#include "KvControlsTest.h"
#include "KvWebFakes.h"
#include "WebEngineDocument.h"

namespace {

// A listener on 127.0.0.1 that only counts whether anybody came.
class TLoopbackListener {
public:
    TLoopbackListener()
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(fd_, 4);
        socklen_t length = sizeof address;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        ::fcntl(fd_, F_SETFL, O_NONBLOCK);
    }
    ~TLoopbackListener() { ::close(fd_); }
    int Port() const { return port_; }
    bool SomebodyCame() const
    {
        const int client = ::accept(fd_, nullptr, nullptr);
        if (client < 0)
            return false;
        ::close(client);
        return true;
    }

private:
    int fd_ = -1;
    int port_ = 0;
};

// A skinned browser view filling the form, its pictures from the folder, on the screen.
TKvWebBrowser* ShowAView(TForm* form, const std::string& folder)
{
    auto* view = new TKvWebBrowser(form);
    view->SetParent(form);
    view->SetBounds(0, 0, 440, 280);
    view->Browser()->SetViewFolder(QString::fromStdString(folder));
    form->Show();
    (void)QTest::qWaitForWindowExposed(form, kvtest::WaitLimitMs());
    return view;
}

void WritePicture(const std::string& path, QRgb colour)
{
    QImage image(40, 40, QImage::Format_RGB32);
    image.fill(colour);
    image.save(QString::fromStdString(path), "PNG");
}

class MailViewEngine : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        folder = new kvtest::TempDir();
        outside = new kvtest::TempDir();
        listener = new TLoopbackListener();
        WritePicture(folder->File("in.png"), qRgb(255, 0, 0));
        WritePicture(outside->File("out.png"), qRgb(0, 0, 255));
        std::string body;
        for (int i = 0; i < 60; ++i)
            body += "<p>第" + std::to_string(i) + "行：邮件正文，中文显示。</p>";
        const std::string page =
            "<html><head><meta charset=\"utf-8\"><style>body { margin: 0; font: 14px sans-serif } "
            "img, a { position: absolute; } </style></head><body>"
            "<img id=in src=\"in.png\" style=\"left: 300px; top: 10px\">"
            "<img id=out src=\"file://" + outside->File("out.png") + "\" style=\"left: 300px; top: 60px\">"
            "<img id=remote src=\"http://127.0.0.1:" + std::to_string(listener->Port()) +
            "/x.png\" style=\"left: 300px; top: 110px\">"
            "<a id=web href=\"http://127.0.0.1:" + std::to_string(listener->Port()) +
            "/page\" style=\"left: 300px; top: 170px; width: 100px; height: 20px\">web</a>"
            "<a id=local href=\"file:///tmp/other.htm\" style=\"left: 300px; top: 200px; width: 100px; height: 20px\">"
            "local</a>"
            "<a id=jump href=\"#end\" style=\"left: 300px; top: 230px; width: 100px; height: 20px\">jump</a>" +
            body + "<p><a name=\"end\">end</a></p></body></html>";
        kvtest::WriteFile(folder->File("mail.htm"), page);

        form = kvtest::MakeForm(Bounds(20, 20, 460, 300)).release();
        view = ShowAView(form, folder->Path());
        ASSERT_NO_FATAL_FAILURE(Load(QString::fromStdString(folder->File("mail.htm"))));
        ASSERT_TRUE(kvtest::WaitFor([] { return view->VertScrollBar()->Visible(); }));
    }
    static void TearDownTestSuite()
    {
        delete form;
        delete listener;
        delete outside;
        delete folder;
    }

    static QWidget* Input() { return view->Browser()->View()->focusProxy(); }
    static QWebEnginePage* Page() { return qobject_cast<QWebEngineView*>(view->Browser()->View())->page(); }
    // Navigates the view and waits until it reports the page complete.
    static void Load(const QString& url)
    {
        view->Navigate(url);
        ASSERT_TRUE(kvtest::WaitFor([] { return view->Browser()->ReadyState() == READYSTATE_COMPLETE; }));
    }
    static QRgb Pixel(int x, int y)
    {
        const QImage image = view->Browser()->View()->grab().toImage();
        return image.pixel(x, y);
    }
    // Scrolls the page to its top and waits until the view shows it there: the picture 10 pixels below the page's
    // top edge begins on row 10, not above.
    static void ScrollToTop()
    {
        view->VertScrollBar()->SetPosition(0);
        ASSERT_TRUE(kvtest::WaitFor([] { return view->Browser()->Document()->ScrollMetrics().scrollTop == 0; }));
        ASSERT_TRUE(kvtest::WaitFor([] {
            const QImage image = view->Browser()->View()->grab().toImage();
            return image.pixel(310, 10) == qRgb(255, 0, 0) && image.pixel(310, 9) != qRgb(255, 0, 0);
        })) << "the view did not show the page's top";
    }
    // What the view holds, for a failure's message: its state, its bar, the scroll it knows and the scroll the page
    // gives when asked anew.
    static std::string Describe()
    {
        TEmbeddedWB* browser = view->Browser();
        std::ostringstream text;
        text << "ready state " << browser->ReadyState() << ", location " << browser->LocationURL().toStdString()
             << ", engine " << Page()->url().toString().toStdString() << ", bar " << view->VertScrollBar()->Position();
        if (TWebDocument* document = browser->Document()) {
            try {
                text << ", known scroll top " << document->ScrollMetrics().scrollTop;
                static_cast<TWebEngineDocument*>(document)->Invalidate();
                text << ", asked anew " << document->ScrollMetrics().scrollTop;
            } catch (const EWebScriptError& e) {
                text << ", no answer: " << e.what();
            }
        } else {
            text << ", no document";
        }
        return text.str();
    }
    // Clicks a link of the page that the view does not follow, and waits until the engine has reported the stop of
    // that navigation and the view has had the report.
    static void ClickRefusedLink(const QPoint& at, const QString& url)
    {
        QWebEnginePage* page = Page();
        bool stopped = false;
        // Queued after the view's own delivery of the same report.
        const QMetaObject::Connection watch = QObject::connect(
            page, &QWebEnginePage::loadingChanged, page,
            [&stopped, url](const QWebEngineLoadingInfo& info) {
                if (info.status() != QWebEngineLoadingInfo::LoadStartedStatus && info.url() == QUrl(url))
                    stopped = true;
            },
            Qt::QueuedConnection);
        QTest::mouseMove(Input(), at);
        QTest::mouseClick(Input(), Qt::LeftButton, {}, at);
        EXPECT_TRUE(kvtest::WaitFor([&stopped] { return stopped; })) << "the engine stops " << url.toStdString();
        QObject::disconnect(watch);
    }

    static inline kvtest::TempDir* folder = nullptr;
    static inline kvtest::TempDir* outside = nullptr;
    static inline TLoopbackListener* listener = nullptr;
    static inline TForm* form = nullptr;
    static inline TKvWebBrowser* view = nullptr;
};

TEST_F(MailViewEngine, OnlyPicturesInsideTheViewFolderLoad)
{
    ScrollToTop();
    ASSERT_TRUE(kvtest::WaitFor([] { return Pixel(310, 20) == qRgb(255, 0, 0); }));
    EXPECT_NE(Pixel(310, 70), qRgb(0, 0, 255)) << "a file outside the view folder";
    EXPECT_FALSE(listener->SomebodyCame()) << "a remote picture is refused before any connection";
}

TEST_F(MailViewEngine, WebLinksOpenOutsideFileLinksNowhere)
{
    ScrollToTop();
    TUrlRecorder recorder;
    const QString page = view->Browser()->LocationURL();
    ClickRefusedLink(QPoint(320, 210), "file:///tmp/other.htm");
    EXPECT_TRUE(recorder.opened.isEmpty()) << recorder.opened.join(' ').toStdString();
    const QString web = QString("http://127.0.0.1:%1/page").arg(listener->Port());
    ClickRefusedLink(QPoint(320, 180), web);
    EXPECT_EQ(recorder.opened, QStringList{web});
    EXPECT_EQ(view->Browser()->LocationURL(), page) << "the view stays on its page";
    EXPECT_FALSE(listener->SomebodyCame());
}

// A link the view does not follow loads nothing: the engine's start, progress and stop of that navigation are no
// load of the view, which keeps its page and its document and reports no progress and no end of a load.
TEST_F(MailViewEngine, ALinkNotFollowedLeavesThePageAsItWas)
{
    const struct {
        QPoint at;
        QString url;
    } links[] = {{QPoint(320, 210), "file:///tmp/other.htm"},
                 {QPoint(320, 180), QString("http://127.0.0.1:%1/page").arg(listener->Port())}};
    for (const auto& link : links) {
        ScrollToTop();
        TUrlRecorder recorder;
        const QString page = view->Browser()->LocationURL();
        QStringList reported;
        view->OnNewProgressChange = [&reported](TObject*, int progress, int) {
            reported << QString("progress %1").arg(progress);
        };
        view->OnNewNavigateComplete2 = [&reported](TObject*, const QString& url) { reported << "navigated " + url; };
        view->OnNewDocumentComplete = [&reported](TObject*, const QString& url) { reported << "completed " + url; };
        ClickRefusedLink(link.at, link.url);
        view->OnNewProgressChange = nullptr;
        view->OnNewNavigateComplete2 = nullptr;
        view->OnNewDocumentComplete = nullptr;
        EXPECT_TRUE(reported.isEmpty()) << link.url.toStdString() << ": " << reported.join(", ").toStdString();
        EXPECT_EQ(view->Browser()->ReadyState(), READYSTATE_COMPLETE) << link.url.toStdString();
        EXPECT_NE(view->Browser()->Document(), nullptr) << link.url.toStdString();
        EXPECT_EQ(view->Browser()->LocationURL(), page) << link.url.toStdString();
    }
}

TEST_F(MailViewEngine, OneWheelNotchScrollsThirtyPixels)
{
    ScrollToTop();
    const QPoint at(100, 100);
    QWheelEvent notch(at, Input()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(Input(), &notch);
    EXPECT_EQ(view->VertScrollBar()->Position(), 30);
    ASSERT_TRUE(kvtest::WaitFor([] {
        const TWebScrollMetrics m = view->Browser()->Document()->ScrollMetrics();
        return (m.scrollTop ? m.scrollTop : m.bodyScrollTop) == 30;
    }));
}

TEST_F(MailViewEngine, ChineseTextInTheSkinnedFrame)
{
    ScrollToTop();
    const QImage image = kvtest::RenderToPng(form, "mail-view-chinese");
    const QRgb frame = ToQColor(SkinManagers->GetFrameColor()).rgb();
    EXPECT_EQ(image.pixel(0, 0), frame);
    EXPECT_EQ(image.pixel(0, 200), frame);
    // Some dark text in the first line.
    int dark = 0;
    for (int x = 2; x < 200; ++x)
        for (int y = 2; y < 20; ++y)
            dark += qGray(image.pixel(x, y)) < 100;
    EXPECT_GT(dark, 20);
}

} // namespace

// A reload asks the going page nothing: the bars' updates on its progress find no document, so no call waits for an
// answer the page will not give.
TEST_F(MailViewEngine, AReloadingViewHasNoDocumentToAsk)
{
    ScrollToTop();
    const int calls = view->Browser()->ScriptCalls();
    int callsWhileLoading = -1;
    view->OnNewProgressChange = [&](TObject*, int, int) {
        if (view->Browser()->ReadyState() == READYSTATE_LOADING)
            callsWhileLoading = view->Browser()->ScriptCalls();
    };
    view->Refresh();
    EXPECT_EQ(view->Browser()->Document(), nullptr);
    ASSERT_TRUE(kvtest::WaitFor([] { return view->Browser()->ReadyState() == READYSTATE_COMPLETE; }));
    view->OnNewProgressChange = nullptr;
    EXPECT_NE(view->Browser()->Document(), nullptr);
    EXPECT_EQ(callsWhileLoading, calls);
    ASSERT_TRUE(kvtest::WaitFor([] { return view->VertScrollBar()->Visible(); }));
}

// A move to an anchor of the page shown loads nothing: the view is ready again at once, so its bars and the wheel
// keep working; a link to an anchor, followed in the page, leaves it ready too.
TEST_F(MailViewEngine, AMoveToAnAnchorOfThePageEndsItsLoad)
{
    // The page comes by a load of its own. Soon after a reload (the case before this one) the engine may take the
    // move to the anchor, so that its address ends in "#end", and yet leave the page at its top.
    const QString page = QUrl::fromLocalFile(QString::fromStdString(folder->File("mail.htm"))).toString();
    ASSERT_NO_FATAL_FAILURE(Load(QStringLiteral("about:blank")));
    ASSERT_NO_FATAL_FAILURE(Load(page));
    ASSERT_TRUE(kvtest::WaitFor([] { return view->VertScrollBar()->Visible(); }));
    ScrollToTop();
    const auto movedDown = [] {
        TWebDocument* document = view->Browser()->Document();
        if (!document)
            return false;
        const TWebScrollMetrics m = document->ScrollMetrics();
        return (m.scrollTop ? m.scrollTop : m.bodyScrollTop) > 0;
    };
    view->Navigate(page + "#end");
    ASSERT_TRUE(kvtest::WaitFor(movedDown)) << "the page moved to the anchor and has a document to ask: " << Describe();
    EXPECT_EQ(view->Browser()->ReadyState(), READYSTATE_COMPLETE);
    ASSERT_TRUE(kvtest::WaitFor([] { return view->VertScrollBar()->Position() > 0; })) << "the bar follows";
    const int before = view->VertScrollBar()->Position();
    const QPoint at(100, 100);
    QWheelEvent notch(at, Input()->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(Input(), &notch);
    EXPECT_EQ(view->VertScrollBar()->Position(), before - 30) << "the wheel scrolls";

    ASSERT_NO_FATAL_FAILURE(Load(page));
    ScrollToTop();
    QTest::mouseMove(Input(), QPoint(320, 240));
    QTest::mouseClick(Input(), Qt::LeftButton, {}, QPoint(320, 240)); // the link "#end" in the page
    EXPECT_TRUE(kvtest::WaitFor(movedDown)) << Describe();
    EXPECT_EQ(view->Browser()->ReadyState(), READYSTATE_COMPLETE);
}

namespace {

// A page wider and longer than the view, in a view of its own; each case starts from the page's top-left corner.
class BrowserBarsEngine : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        folder = new kvtest::TempDir();
        std::string lines;
        for (int i = 0; i < 80; ++i)
            lines += "<p>第" + std::to_string(i) + "行：很宽的一页。</p>";
        kvtest::WriteFile(folder->File("wide.htm"),
                          "<html><head><meta charset=\"utf-8\"></head><body><div style=\"width: 1600px\">" + lines +
                              "</div></body></html>");
        form = kvtest::MakeForm(Bounds(20, 20, 460, 300)).release();
        view = ShowAView(form, folder->Path());
        view->Navigate(QString::fromStdString(folder->File("wide.htm")));
        ASSERT_TRUE(
            kvtest::WaitFor([] { return view->VertScrollBar()->Visible() && view->HorzScrollBar()->Visible(); }));
    }
    static void TearDownTestSuite()
    {
        delete form;
        delete folder;
    }
    void SetUp() override
    {
        view->VertScrollBar()->SetPosition(0);
        view->HorzScrollBar()->SetPosition(0);
        ASSERT_TRUE(kvtest::WaitFor([] { return Scroll() == std::make_pair(0, 0); }));
    }

    // How far the page is scrolled, left and top, asked of the page anew.
    static std::pair<int, int> Scroll()
    {
        TWebDocument* document = view->Browser()->Document();
        if (!document)
            return {-1, -1};
        static_cast<TWebEngineDocument*>(document)->Invalidate();
        const TWebScrollMetrics m = document->ScrollMetrics();
        return {m.scrollLeft ? m.scrollLeft : m.bodyScrollLeft, m.scrollTop ? m.scrollTop : m.bodyScrollTop};
    }
    static std::pair<int, int> Bars() { return {view->HorzScrollBar()->Position(), view->VertScrollBar()->Position()}; }
    // One notch of the wheel over the page, as the engine's view gets it.
    static void Wheel(QPoint angle, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget* input = view->Browser()->View()->focusProxy();
        const QPoint at(100, 100);
        QWheelEvent notch(at, input->mapToGlobal(at), QPoint(), angle, Qt::NoButton, modifiers, Qt::NoScrollPhase,
                          false);
        QCoreApplication::sendEvent(input, &notch);
    }
    // A click on one of a bar's arrows.
    static void ClickArrow(TKvLessScrollBar* bar, bool towardsMax)
    {
        const TKvScrollBarLayout layout = bar->Layout();
        const TRect arrow = towardsMax ? layout.maxArrow : layout.minArrow;
        const TPoint at(arrow.Left + arrow.Width() / 2, arrow.Top + arrow.Height() / 2);
        kvtest::MouseMove(bar, at);
        kvtest::MouseClick(bar, at);
    }

    // A click on a bar's track, halfway between the thumb and the arrow on that side.
    static void ClickTrack(TKvLessScrollBar* bar, bool towardsMax)
    {
        const TKvScrollBarLayout layout = bar->Layout();
        const bool vertical = bar->Kind() == sbVertical;
        const int thumbEnd = towardsMax ? (vertical ? layout.thumb.Bottom : layout.thumb.Right)
                                        : (vertical ? layout.thumb.Top : layout.thumb.Left);
        const int trackEnd = towardsMax ? (vertical ? layout.track.Bottom : layout.track.Right)
                                        : (vertical ? layout.track.Top : layout.track.Left);
        const int along = (thumbEnd + trackEnd) / 2;
        const TPoint at = vertical ? TPoint(layout.track.Left + layout.track.Width() / 2, along)
                                   : TPoint(along, layout.track.Top + layout.track.Height() / 2);
        kvtest::MouseMove(bar, at);
        kvtest::MouseClick(bar, at);
    }

    static inline kvtest::TempDir* folder = nullptr;
    static inline TForm* form = nullptr;
    static inline TKvWebBrowser* view = nullptr;
};

// Sideways as far as a notch scrolls down: the wheel's tilt, Shift with the wheel, and a click on an arrow of the
// horizontal bar; the arrows of the vertical bar step as far.
TEST_F(BrowserBarsEngine, TheWheelsTiltShiftWithTheWheelAndTheArrowsStepAsFarAsANotch)
{
    struct TStep {
        const char* name;
        std::function<void()> act;
        std::pair<int, int> moved; // sideways and down
    };
    const TStep steps[] = {
        {"tilt right", [] { Wheel(QPoint(-120, 0)); }, {30, 0}},
        {"tilt left", [] { Wheel(QPoint(120, 0)); }, {-30, 0}},
        {"Shift, wheel down", [] { Wheel(QPoint(0, -120), Qt::ShiftModifier); }, {30, 0}},
        {"Shift, wheel up", [] { Wheel(QPoint(0, 120), Qt::ShiftModifier); }, {-30, 0}},
        {"wheel down", [] { Wheel(QPoint(0, -120)); }, {0, 30}},
        {"right arrow", [] { ClickArrow(view->HorzScrollBar(), true); }, {30, 0}},
        {"left arrow", [] { ClickArrow(view->HorzScrollBar(), false); }, {-30, 0}},
        {"down arrow", [] { ClickArrow(view->VertScrollBar(), true); }, {0, 30}},
        {"up arrow", [] { ClickArrow(view->VertScrollBar(), false); }, {0, -30}},
    };
    // Each step goes on from the place the one before left, past the start so that a step back has room.
    Wheel(QPoint(0, -120));
    Wheel(QPoint(-120, 0));
    ClickArrow(view->HorzScrollBar(), true);
    ASSERT_TRUE(kvtest::WaitFor([] { return Scroll() == Bars(); })) << Bars().first << ", " << Bars().second;
    for (const TStep& step : steps) {
        const auto [left, top] = Bars();
        step.act();
        const std::pair<int, int> expected(left + step.moved.first, top + step.moved.second);
        EXPECT_EQ(Bars(), expected) << step.name;
        EXPECT_TRUE(kvtest::WaitFor([&] { return Scroll() == expected; }))
            << step.name << ": the page is at " << Scroll().first << ", " << Scroll().second;
    }
    // For looking at only: the view may still show the frame before the last step.
    kvtest::RenderToPng(form, "browser-bars-after-steps");
}

// A click on a bar's track scrolls the page by the bar's page, the part of the page in view, as far towards the click.
TEST_F(BrowserBarsEngine, AClickOnATrackScrollsAPage)
{
    TKvLessScrollBar* horz = view->HorzScrollBar();
    TKvLessScrollBar* vert = view->VertScrollBar();
    ASSERT_GT(horz->PageSize(), 100);
    ASSERT_GT(vert->PageSize(), 100);
    struct TStep {
        const char* name;
        TKvLessScrollBar* bar;
        bool towardsMax;
        std::pair<int, int> moved; // sideways and down
    };
    const TStep steps[] = {
        {"below the thumb", vert, true, {0, vert->PageSize()}},
        {"right of the thumb", horz, true, {horz->PageSize(), 0}},
        {"above the thumb", vert, false, {0, -vert->PageSize()}},
        {"left of the thumb", horz, false, {-horz->PageSize(), 0}},
    };
    for (const TStep& step : steps) {
        const auto [left, top] = Bars();
        ClickTrack(step.bar, step.towardsMax);
        const std::pair<int, int> expected(left + step.moved.first, top + step.moved.second);
        EXPECT_EQ(Bars(), expected) << step.name;
        EXPECT_TRUE(kvtest::WaitFor([&] { return Scroll() == expected; }))
            << step.name << ": the page is at " << Scroll().first << ", " << Scroll().second;
    }
}

// Notches in quick succession leave the bars where the wheel put them: what the page reports of its scroll between
// them is older than the last notch and does not move the bars back.
TEST_F(BrowserBarsEngine, QuickNotchesAreNotUndoneByThePagesOlderReports)
{
    std::vector<int> reported;
    view->OnNewCommandStateChange = [&reported](TObject*, int, bool) {
        reported.push_back(view->VertScrollBar()->Position());
    };
    for (int notch = 0; notch < 5; ++notch)
        Wheel(QPoint(0, -120));
    EXPECT_EQ(view->VertScrollBar()->Position(), 150);
    // The page's report of its last scroll comes after those of the scrolls before it.
    const bool lastCame = kvtest::WaitFor(
        [&] { return !reported.empty() && reported.back() == 150 && Scroll().second == 150; });
    view->OnNewCommandStateChange = nullptr;
    EXPECT_TRUE(lastCame);
    for (int position : reported)
        EXPECT_EQ(position, 150) << "a report moved the bar back";
    EXPECT_EQ(Scroll(), std::make_pair(0, 150));
}

} // namespace
