#include "WebEngineHost.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMimeDatabase>
#include <QQuickWindow>
#include <QTimer>
#include <QWebChannel>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>

#include <memory>

static void InitWebResources() { Q_INIT_RESOURCE(web); }

namespace {

QLoggingCategory::CategoryFilter previousFilter = nullptr;

// The engine reports its graphics set-up at start; the system writes no such output.
void QuietEngineStart(QLoggingCategory* category)
{
    if (previousFilter)
        previousFilter(category);
    if (qstrcmp(category->categoryName(), "qt.webenginecontext") == 0)
        category->setEnabled(QtInfoMsg, false);
}

} // namespace

QWebEngineProfile* WebProfile(TWebProfileKind kind)
{
    static QPointer<QWebEngineProfile> profiles[wpFetionHistory + 1];
    QPointer<QWebEngineProfile>& profile = profiles[kind];
    if (profile)
        return profile;
    static const bool quiet = [] {
        previousFilter = QLoggingCategory::installFilter(QuietEngineStart);
        return true;
    }();
    (void)quiet;
    // A profile without a storage name is off the record: nothing reaches the disk.
    profile = new QWebEngineProfile(QCoreApplication::instance());
    profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    profile->setSpellCheckEnabled(false);
    QWebEngineSettings* settings = profile->settings();
    settings->setAttribute(QWebEngineSettings::JavascriptEnabled, kind == wpFetionHistory);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    settings->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);
    settings->setAttribute(QWebEngineSettings::FocusOnNavigationEnabled, false);
    settings->setDefaultTextEncoding(QStringLiteral("UTF-8"));
    if (kind == wpHelp)
        profile->setUrlRequestInterceptor(new TSchemeInterceptor(QString::fromLatin1(kHelpScheme), profile));
    return profile;
}

void RegisterHelpScheme()
{
    static const bool registered = [] {
        QWebEngineUrlScheme scheme(kHelpScheme);
        scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
        scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalScheme);
        QWebEngineUrlScheme::registerScheme(scheme);
        return true;
    }();
    (void)registered;
}

// ---- page

TWebEnginePage::TWebEnginePage(QWebEngineProfile* profile, TWebEngineEvents* events)
    : QWebEnginePage(profile), events_(events)
{
}

bool TWebEnginePage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    TWebNavigationKind kind = wnOther;
    if (type == NavigationTypeTyped)
        kind = wnOwn;
    else if (type == NavigationTypeLinkClicked)
        kind = wnLink;
    else if (type == NavigationTypeReload)
        kind = wnReload;
    return events_->NavigationAsked(url, isMainFrame, kind);
}

void TWebEnginePage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int, const QString&)
{
    // The system writes no debug output.
}

// ---- the mail view's request filter

void TViewFolderInterceptor::SetFolder(const QString& folder)
{
    folder_ = QFileInfo(folder).canonicalFilePath();
}

bool TViewFolderInterceptor::Allows(const QUrl& url) const
{
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("data"))
        return true;
    if (scheme != QLatin1String("file") || folder_.isEmpty() || !url.host().isEmpty())
        return false;
    const QString path = QFileInfo(url.toLocalFile()).canonicalFilePath();
    return !path.isEmpty() && path.startsWith(folder_ + QLatin1Char('/'));
}

void TViewFolderInterceptor::interceptRequest(QWebEngineUrlRequestInfo& info)
{
    if (!Allows(info.requestUrl()))
        info.block(true);
}

// ---- the help window's request filter

bool TSchemeInterceptor::Allows(const QUrl& url) const
{
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("data") || scheme == scheme_;
}

void TSchemeInterceptor::interceptRequest(QWebEngineUrlRequestInfo& info)
{
    if (!Allows(info.requestUrl()))
        info.block(true);
}

// ---- the message history's request filter

void TOwnPageInterceptor::SetPage(const QUrl& page)
{
    page_ = page.isLocalFile() && page.host().isEmpty() ? QFileInfo(page.toLocalFile()).canonicalFilePath() : QString();
}

bool TOwnPageInterceptor::Allows(const QUrl& url) const
{
    if (page_.isEmpty() || url.scheme().toLower() != QLatin1String("file") || !url.host().isEmpty())
        return false;
    return QFileInfo(url.toLocalFile()).canonicalFilePath() == page_;
}

void TOwnPageInterceptor::interceptRequest(QWebEngineUrlRequestInfo& info)
{
    if (!Allows(info.requestUrl()))
        info.block(true);
}

// ---- channel

void TWebHostBridge::stateChanged(const QVariantMap& state)
{
    // Delivered from the engine's own work: the events it fires come once the engine is done.
    QMetaObject::invokeMethod(
        this, [this, state] { events_->StateChanged(state); }, Qt::QueuedConnection);
}

// ---- the view and page of a control

namespace {

QString ReadResource(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The channel library and our helpers (they do nothing in a document that has them already).
const QString& HelperSource()
{
    static const QString source = [] {
        InitWebResources();
        return ReadResource(QStringLiteral(":/qtwebchannel/qwebchannel.js")) + QLatin1Char('\n') +
               ReadResource(QStringLiteral(":/kvweb/KvWebHelper.js"));
    }();
    return source;
}

// The helpers, run in our world of every document before the page's own content.
QWebEngineScript HelperScript()
{
    QWebEngineScript script;
    script.setName(QStringLiteral("kv-helpers"));
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setRunsOnSubFrames(false);
    script.setSourceCode(HelperSource());
    return script;
}

class TWebEngineSideImpl : public TWebEngineSide {
public:
    TWebEngineSideImpl(QWidget* parent, TWebProfileKind kind, TWebEngineEvents* events)
        : events_(events), view_(new QWebEngineView(parent))
    {
        page_ = new TWebEnginePage(WebProfile(kind), events);
        page_->setParent(view_);
        view_->setPage(page_);
        page_->scripts().insert(HelperScript());
        bridge_ = std::make_unique<TWebHostBridge>(events);
        auto* channel = new QWebChannel(page_);
        channel->registerObject(QStringLiteral("kvHost"), bridge_.get());
        page_->setWebChannel(channel, QWebEngineScript::ApplicationWorld);
        if (kind == wpMailView) {
            folderFilter_ = new TViewFolderInterceptor(page_);
            page_->setUrlRequestInterceptor(folderFilter_);
        } else if (kind == wpFetionHistory) {
            pageFilter_ = new TOwnPageInterceptor(page_);
            page_->setUrlRequestInterceptor(pageFilter_);
        }

        // The engine reports these from inside its own work, where the page cannot answer a script call: the
        // events they fire come once the engine is done. The ends of loads come with the page they are of.
        QObject::connect(page_, &QWebEnginePage::loadingChanged, view_, [this](const QWebEngineLoadingInfo& info) {
            const bool started = info.status() == QWebEngineLoadingInfo::LoadStartedStatus;
            const bool ok = info.status() == QWebEngineLoadingInfo::LoadSucceededStatus;
            QMetaObject::invokeMethod(
                view_, [this, started, ok, url = info.url()] { events_->LoadingChanged(started, ok, url); },
                Qt::QueuedConnection);
        });
        QObject::connect(
            page_, &QWebEnginePage::loadProgress, view_, [this](int percent) { events_->ProgressChanged(percent); },
            Qt::QueuedConnection);
        QObject::connect(page_, &QWebEnginePage::renderProcessTerminated, view_, [this] { events_->RendererGone(); });
        // A link that asks for a new window is a link like any other; no window opens.
        QObject::connect(page_, &QWebEnginePage::newWindowRequested, view_,
                         [this](QWebEngineNewWindowRequest& request) {
                             if (!request.isUserInitiated())
                                 return;
                             QTimer::singleShot(0, view_, [this, url = request.requestedUrl().toString()] {
                                 events_->NewWindowLink(url);
                             });
                         });
    }
    ~TWebEngineSideImpl() override { delete view_.data(); }

    QWidget* View() const override { return view_; }
    QObject* Page() const override { return page_; }
    QUrl Url() const override { return page_ ? page_->url() : QUrl(); }
    void Load(const QUrl& address) override { page_->load(address); }
    void SetHtml(const QString& html, const QUrl& baseUrl) override { page_->setHtml(html, baseUrl); }
    void Reload() override { page_->triggerAction(QWebEnginePage::Reload); }
    void SetShowScrollBars(bool show) override
    {
        page_->settings()->setAttribute(QWebEngineSettings::ShowScrollBars, show);
    }
    void SetViewFolder(const QString& folder) override
    {
        if (folderFilter_)
            folderFilter_->SetFolder(folder);
    }
    void SetOwnPage(const QUrl& page) override
    {
        if (pageFilter_)
            pageFilter_->SetPage(page);
    }
    void RunInPage(const QString& code) override { page_->runJavaScript(code, QWebEngineScript::MainWorld); }
    void RunHelper(const QString& code, std::function<void(const QVariant&)> answer) override
    {
        page_->runJavaScript(code, QWebEngineScript::ApplicationWorld, std::move(answer));
    }
    void InstallHelpers() override { page_->runJavaScript(HelperSource(), QWebEngineScript::ApplicationWorld); }
    void EditAction(TWebEditAction action) override
    {
        page_->triggerAction(action == waCut    ? QWebEnginePage::Cut
                             : action == waCopy ? QWebEnginePage::Copy
                                                : QWebEnginePage::Paste);
    }

private:
    TWebEngineEvents* events_;
    QPointer<QWebEngineView> view_;
    QPointer<TWebEnginePage> page_;
    std::unique_ptr<TWebHostBridge> bridge_;
    TViewFolderInterceptor* folderFilter_ = nullptr;
    TOwnPageInterceptor* pageFilter_ = nullptr;
};

// Serves the requests of a scheme from the program's function.
class TSchemeServerHandler : public QWebEngineUrlSchemeHandler {
public:
    TSchemeServerHandler(TWebSchemeServer server, QObject* parent)
        : QWebEngineUrlSchemeHandler(parent), server_(std::move(server))
    {
    }

    void requestStarted(QWebEngineUrlRequestJob* job) override
    {
        const QByteArray path =
            QByteArray::fromPercentEncoding(job->requestUrl().path(QUrl::FullyEncoded).toLatin1());
        QByteArray bytes;
        if (!server_(path, bytes)) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        auto* reply = new QBuffer(job);
        reply->setData(bytes);
        const QString mime =
            QMimeDatabase().mimeTypeForFile(QString::fromLatin1(path), QMimeDatabase::MatchExtension).name();
        job->reply(mime.toLatin1(), reply);
    }

private:
    TWebSchemeServer server_;
};

TWebEngineSide* MakeSide(QWidget* parent, TWebProfileKind kind, TWebEngineEvents* events)
{
    return new TWebEngineSideImpl(parent, kind, events);
}

void ServeScheme(TWebProfileKind kind, const char* scheme, TWebSchemeServer server)
{
    QWebEngineProfile* profile = WebProfile(kind);
    if (!profile->urlSchemeHandler(scheme))
        profile->installUrlSchemeHandler(scheme, new TSchemeServerHandler(std::move(server), profile));
}

}  // namespace

const TWebEngineModule* KvWebEngineModule()
{
    static const TWebEngineModule module = [] {
        // What the engine does at start when it is there before the application: the help scheme first, then
        // the graphics its views draw with. They draw in software, into the window's own raster surface: a view
        // drawn through GL makes the window system library make the window that takes the first view anew, under
        // a new native window, for a GL surface (the window vanishes and comes back).
        RegisterHelpScheme();
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        return TWebEngineModule{kWebEngineModuleVersion, MakeSide, ServeScheme};
    }();
    return &module;
}
