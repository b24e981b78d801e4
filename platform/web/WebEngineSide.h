// The browser engine seen from the browser control. QtWebEngine lives in a module of its own, "libKvWebEngine.so"
// in the program's folder, loaded when the first control makes its view: loading the engine maps a very large
// library, which nothing before the first page needs. Its views draw in software. Only Qt's own types cross between
// the control and the module.
#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QVariantMap>

#include <functional>

class QObject;
class QWidget;

// Uses of the browser, each with an off-the-record profile of its own.
enum TWebProfileKind {
    // Received mail: no scripts, plug-ins or windows; loads only data: and file: addresses inside the view folder;
    // a clicked link opens outside for http, https, ftp and mailto and nowhere else.
    wpMailView,
    // The HTML editor: no page scripts or plug-ins; "about:blank" is an empty page at a file: address, so that
    // pictures given as paths show.
    wpEditor,
    // The help window: no scripts or plug-ins; loads only addresses of the help scheme (kHelpScheme), whose pages
    // come from the handler the program installs on the profile; a clicked link opens outside for http, https,
    // ftp and mailto.
    wpHelp,
    // The Fetion page's message history: the page's own script runs; nothing loads but the page's own file, and
    // the view never leaves its page.
    wpFetionHistory,
};

// The scheme of the help window's pages: "kvhelp://help/<path>". Registered when the engine is loaded.
inline constexpr const char* kHelpScheme = "kvhelp";

// Who asked for a navigation.
enum TWebNavigationKind {
    wnOwn,    // a load the control started
    wnLink,   // a link the user clicked (or one that asks for a new window)
    wnReload,
    wnOther,  // forms, redirects, history
};

// The page's own clipboard actions.
enum TWebEditAction { waCut, waCopy, waPaste };

// What the engine reports to the control, on the main thread.
class TWebEngineEvents {
public:
    // The page asks whether it may go to the address (the engine waits for the answer).
    virtual bool NavigationAsked(const QUrl& url, bool mainFrame, TWebNavigationKind kind) = 0;
    // Reported once the engine is done with its own work: a load began or ended (url: the page it was of).
    virtual void LoadingChanged(bool started, bool ok, const QUrl& url) = 0;
    virtual void ProgressChanged(int percent) = 0;
    // The state our helpers pushed from the page.
    virtual void StateChanged(const QVariantMap& state) = 0;
    virtual void RendererGone() = 0;
    // A link the user clicked that asks for a new window.
    virtual void NewWindowLink(const QString& url) = 0;

protected:
    ~TWebEngineEvents() = default;
};

// One control's view and page, made by the module; freeing it frees both.
class TWebEngineSide {
public:
    virtual ~TWebEngineSide() = default;

    virtual QWidget* View() const = 0;
    // The page: it is destroyed with the view.
    virtual QObject* Page() const = 0;
    virtual QUrl Url() const = 0;
    virtual void Load(const QUrl& address) = 0;
    virtual void SetHtml(const QString& html, const QUrl& baseUrl) = 0;
    virtual void Reload() = 0;
    virtual void SetShowScrollBars(bool show) = 0;
    // The folder a mail view may load files from.
    virtual void SetViewFolder(const QString& folder) = 0;
    // The one file the message history may load.
    virtual void SetOwnPage(const QUrl& page) = 0;
    // A statement in the page's own world; no answer.
    virtual void RunInPage(const QString& code) = 0;
    // A call of our helpers in our own world of the page; answer gets its value.
    virtual void RunHelper(const QString& code, std::function<void(const QVariant&)> answer) = 0;
    // Puts our helpers into the page's document now, in our own world, when they are not there yet; calls made
    // after it find them.
    virtual void InstallHelpers() = 0;
    virtual void EditAction(TWebEditAction action) = 0;
};

// Serves a request of a scheme: the bytes of the path (its percent escapes decoded), false when there is none.
using TWebSchemeServer = std::function<bool(const QByteArray& path, QByteArray& bytes)>;

// The module's entry points.
struct TWebEngineModule {
    int Version;
    // The view and page of a control of that use, a child of parent, reporting to events.
    TWebEngineSide* (*MakeSide)(QWidget* parent, TWebProfileKind kind, TWebEngineEvents* events);
    // Installs server for the scheme on the profile of that use (once; later calls keep the first).
    void (*ServeScheme)(TWebProfileKind kind, const char* scheme, TWebSchemeServer server);
};

// The version of these entry points; a module of another version is refused.
inline constexpr int kWebEngineModuleVersion = 2;
inline constexpr const char* kWebEngineModuleFile = "libKvWebEngine.so";
inline constexpr const char* kWebEngineModuleEntry = "KvWebEngineModule";

// The engine, loaded on first use from the program's folder (else by the system's library search). Raises
// Exception when it cannot be loaded.
const TWebEngineModule& WebEngineModule();
// Whether the engine has been loaded in this process.
bool WebEngineLoaded();
