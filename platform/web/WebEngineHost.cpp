#include "WebEngineHost.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlScheme>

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

TWebEnginePage::TWebEnginePage(QWebEngineProfile* profile, TEmbeddedWB* owner)
    : QWebEnginePage(profile), owner_(owner)
{
}

bool TWebEnginePage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    if (!owner_)
        return false;
    TWebNavigationKind kind = wnOther;
    if (type == NavigationTypeTyped)
        kind = wnOwn;
    else if (type == NavigationTypeLinkClicked)
        kind = wnLink;
    else if (type == NavigationTypeReload)
        kind = wnReload;
    const bool goes = owner_->NavigationRequested(url.toString(), isMainFrame, kind);
    // A navigation of the page that goes on is now the load the control waits for.
    if (goes && isMainFrame && owner_ && kind != wnOwn && kind != wnReload)
        owner_->Await(url.toString(), url, false);
    return goes;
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
        this, [this, state] {
            if (owner_)
                owner_->Deliver([owner = owner_, state] {
                    if (owner)
                        owner->StateArrived(state);
                });
        },
        Qt::QueuedConnection);
}
