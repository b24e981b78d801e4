// The QtWebEngine side of the browser control, the module "libKvWebEngine.so": the profiles of each use, the
// page that asks the control before it navigates, the request filters, the channel object that receives the page's
// state, and the view and page of each control (TWebEngineSide). Nothing here depends on the program's own
// libraries: the control is reached through TWebEngineEvents only.
#pragma once

#include <QObject>
#include <QPointer>
#include <QVariantMap>
#include <QWebEnginePage>
#include <QWebEngineUrlRequestInterceptor>

#include "WebEngineSide.h"

class QWebEngineProfile;

// The off-the-record profile of a use, made on first use and shared by every control of that use.
QWebEngineProfile* WebProfile(TWebProfileKind kind);
// Registers the help scheme with the engine; done when the module is loaded, before anything of the engine is made.
void RegisterHelpScheme();

class TWebEnginePage : public QWebEnginePage {
public:
    TWebEnginePage(QWebEngineProfile* profile, TWebEngineEvents* events);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                  const QString& source) override;

private:
    TWebEngineEvents* events_;
};

// Lets through data: addresses and files inside one folder; blocks everything else.
class TViewFolderInterceptor : public QWebEngineUrlRequestInterceptor {
public:
    explicit TViewFolderInterceptor(QObject* parent) : QWebEngineUrlRequestInterceptor(parent) {}
    void SetFolder(const QString& folder);
    bool Allows(const QUrl& url) const;
    void interceptRequest(QWebEngineUrlRequestInfo& info) override;

private:
    QString folder_; // canonical, without the trailing slash
};

// Lets through the addresses of one scheme and data: addresses; blocks everything else.
class TSchemeInterceptor : public QWebEngineUrlRequestInterceptor {
public:
    TSchemeInterceptor(const QString& scheme, QObject* parent)
        : QWebEngineUrlRequestInterceptor(parent), scheme_(scheme)
    {
    }
    bool Allows(const QUrl& url) const;
    void interceptRequest(QWebEngineUrlRequestInfo& info) override;

private:
    QString scheme_;
};

// Lets through one file only: the page a view shows.
class TOwnPageInterceptor : public QWebEngineUrlRequestInterceptor {
public:
    explicit TOwnPageInterceptor(QObject* parent) : QWebEngineUrlRequestInterceptor(parent) {}
    void SetPage(const QUrl& page);
    bool Allows(const QUrl& url) const;
    void interceptRequest(QWebEngineUrlRequestInfo& info) override;

private:
    QString page_; // canonical path of the page's file; empty: nothing loads
};

// The object the page's state reaches through the web channel.
class TWebHostBridge : public QObject {
    Q_OBJECT
public:
    explicit TWebHostBridge(TWebEngineEvents* events) : events_(events) {}

public slots:
    void stateChanged(const QVariantMap& state);

private:
    TWebEngineEvents* events_;
};

// The module's entry points (kWebEngineModuleEntry).
extern "C" Q_DECL_EXPORT const TWebEngineModule* KvWebEngineModule();
