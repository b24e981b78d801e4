// Stands in for the embedded web browser control of the browser pack, on QtWebEngine: navigation with the
// browser's events, the document of the shown page, and a synchronous script call into our own world of the page
// (page scripts never run). Each control chooses the profile of its use before its first navigation.
#pragma once

#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

#include "Controls.h"
#include "WebDocument.h"
#include "WebEngineSide.h"
#include "WebTypedText.h"

class QEventLoop;
class QKeyEvent;
class QTimer;
class TWebEngineDocument;

// The platform's READYSTATE_ numbers.
enum : int { READYSTATE_UNINITIALIZED = 0, READYSTATE_LOADING = 1, READYSTATE_LOADED = 2, READYSTATE_INTERACTIVE = 3,
             READYSTATE_COMPLETE = 4 };

// The browser events by their dispatch ids.
enum : int { DISPID_DOWNLOADCOMPLETE = 104, DISPID_COMMANDSTATECHANGE = 105, DISPID_PROGRESSCHANGE = 108,
             DISPID_BEFORENAVIGATE2 = 250, DISPID_NAVIGATECOMPLETE2 = 252, DISPID_DOCUMENTCOMPLETE = 259 };
// The command of a command-state change that asks the host to update its commands.
constexpr int CSC_UPDATECOMMANDS = -1;

// The arguments of one browser event; handlers may set Cancel (before-navigate only).
struct TWebEventArgs {
    QString Url;
    bool Cancel = false;
    bool UserLink = false; // a link the user clicked (before-navigate)
    int Progress = 0;
    int ProgressMax = 0;
    int Command = 0;
    bool Enable = false;
};

// A key as the browser's accelerator translation sees it.
struct TWebKeyMessage {
    unsigned Message = 0;       // WM_KEYDOWN, WM_KEYUP or WM_CHAR
    unsigned short Key = 0;     // the virtual key (WM_KEYDOWN, WM_KEYUP)
    TShiftState Shift = 0;
    QChar Char;                 // the character (WM_CHAR)
};
constexpr unsigned WM_HELP = 0x0053;
constexpr unsigned short VK_F5 = VK_F1 + 4;

using TWebBeforeNavigate2 = std::function<void(TObject* sender, const QString& url, bool& cancel)>;
using TWebUrlEvent = std::function<void(TObject* sender, const QString& url)>;
using TWebProgressChange = std::function<void(TObject* sender, int progress, int progressMax)>;
using TWebCommandStateChange = std::function<void(TObject* sender, int command, bool enable)>;

// The page as its calls find it. A new page is not ready until it answers; a page that owed a sign of life (an
// answer, or its pushed state) for a call's time-out is not answering, and calls fail at once until it shows life
// again; a page whose process ended is gone until a new page loads.
enum TWebPageState { wpsNotReady, wpsReady, wpsNotAnswering, wpsGone };

// A script call that failed: time-out, a page that went away, or an error in the script.
class EWebScriptError : public std::runtime_error {
public:
    explicit EWebScriptError(const std::string& message) : std::runtime_error(message) {}
};

class TEmbeddedWB : public TWinControl, private TWebEngineEvents {
public:
    explicit TEmbeddedWB(TComponent* owner);
    ~TEmbeddedWB() override;

    TWebProfileKind ProfileKind() const { return profileKind_; }
    void SetProfileKind(TWebProfileKind kind); // before the first navigation
    // The folder whose files a mail view may load (the view folder of unpacked mail parts by default).
    const QString& ViewFolder() const { return viewFolder_; }
    void SetViewFolder(const QString& folder);
    // The host draws its own scroll bars: the page shows none, and the wheel goes to the host.
    bool HostScrolls() const { return hostScrolls_; }
    void SetHostScrolls(bool value);

    // Fires before-navigate; unless a handler cancels, the page goes there.
    void Navigate(const QString& url);
    void Refresh();
    QString LocationURL() const { return locationUrl_; }
    int ReadyState() const { return readyState_; }
    // The shown document; none before the first page has loaded, and none while a page loads.
    virtual TWebDocument* Document();

    // Runs a helper of our world with JSON arguments and waits for its result, pumping events without user input;
    // the top form refuses to close meanwhile. Throws EWebScriptError on time-out, a dead page or a script error.
    // Changes marks a call that changes the document; Generation receives the count of such calls the page has seen.
    // A call waits no longer than the page has left of the sign of life it owes: after one that timed out, every
    // call fails at once until the page shows life again.
    QVariant CallScript(const QString& function, const QVariantList& arguments = {}, bool changes = false,
                        int* generation = nullptr);
    // Runs a helper of our world that changes the document without waiting for its answer: the page owes a sign of
    // life from now on. Throws EWebScriptError at once, sending nothing, when the page cannot take it now (gone, not
    // there, not answering).
    void SendScript(const QString& function, const QVariantList& arguments = {});
    // Commands sent whose answers have not come yet (the page takes calls in the order they went).
    int CommandsOut() const { return commandsOut_; }
    // Something went to the page that it has neither answered nor reported on since.
    bool OwesLife() const { return lifeOwed_; }
    int ScriptTimeout = 10000; // ms
    // Runs a statement in the page's own world, as the page's scripts would, without waiting for it. Statements
    // given before the page has loaded run once it has, in order. Only a view whose profile runs page scripts
    // runs them.
    void ExecScript(const QString& code);
    // Script calls made so far (each is one round trip to the page), those of them whose caller waited for the
    // answer, and those whose wait ran out with no answer.
    int ScriptCalls() const { return scriptCalls_; }
    int ScriptWaits() const { return scriptWaits_; }
    int ScriptTimeouts() const { return scriptTimeouts_; }
    // A script call is waiting for its answer; another cannot be made now.
    bool Busy() const { return scriptDepth_ > 0; }
    TWebPageState PageState() const { return pageState_; }
    // Asks the page whether it answers, without waiting: Answered runs once that is known (at once when it is
    // known already): ready, not ready (alive, without our helpers yet; they are put in), not answering within
    // what is left of ScriptTimeout since it last owed a sign of life, or gone. The question to a page not
    // answering stays out: the page is ready again once it answers it.
    void ProbePage(std::function<void(TWebPageState)> answered);

    // While keys are held, what is typed to the page (keys through the key filter, and input-method text) waits, in
    // order, as the editing it stands for. Let go, it goes into the page at its caret, whatever has the keys by then,
    // and keys reach the page again as they come: placed (or nothing was held), refused by the page, or not now (the
    // page cannot be asked yet; it stays held).
    enum TTypedPlacing { tpPlaced, tpRefused, tpNotNow };
    void HoldKeys() { holdingKeys_ = true; }
    TTypedPlacing LetKeysGo();
    void DropHeldKeys();
    bool HoldingKeys() const { return holdingKeys_; }
    // Text typed for the page that is not in it yet, and that text as the user typed it.
    bool HoldsTypedText() const { return !typed_.Empty(); }
    QString HeldText() const { return typed_.Text(); }

    // Opens the address outside, with the system's handler of its scheme.
    static void OpenOutside(const QString& url);
    // The schemes that open outside: http, https, ftp and mailto.
    static bool OpensOutside(const QString& url);

    // The engine's view; none before the first navigation.
    QWidget* View() const;
    // The page's own cut, copy or paste; false without a page.
    bool EditAction(TWebEditAction action);

    // The browser's accelerator translation, for every key the page would get; true swallows the key.
    virtual bool TranslateKey(TWebKeyMessage& message);

    TWebBeforeNavigate2 OnBeforeNavigate2;
    TWebUrlEvent OnNavigateComplete2;
    TWebUrlEvent OnDocumentComplete;
    TNotifyEvent OnDownloadComplete;
    TWebProgressChange OnProgressChange;
    TWebCommandStateChange OnCommandStateChange;
    TNotifyEvent OnUpdateUI; // the document or its selection changed (a fresh state is at hand)

protected:
    // The browser's event dispatch: fires the matching event above. Descendants add their rules and call it to
    // pass the event on.
    virtual void InvokeEvent(int dispatchId, TWebEventArgs& args);
    // The engine side, which fakes replace: start loading, reload.
    virtual void StartNavigation(const QString& url);
    virtual void ReloadPage();

    // What the page reports (fakes report the same way).
    bool NavigationRequested(const QString& url, bool mainFrame, TWebNavigationKind kind); // true lets it go on
    void LoadStarted();
    void LoadProgress(int percent);
    // The end of a load; Url is the page the engine says it was (none: the page asked for last).
    void LoadFinished(bool ok, const QUrl& url = QUrl());
    void StateArrived(const QVariantMap& state);
    // The page's answer to the question of ProbePage (fakes answer it the same way).
    void PageAnswered(TWebPageState state);
    // Something went to the page that it answers or reports on (a call, a command, a key): it owes a sign of life,
    // and is not answering when none comes within ScriptTimeout of the first thing it owes it for.
    void ExpectLife();
    // Input went to a ready page: it owes a sign of life, the answer of a question sent after the input (a state it
    // pushes may have left before the input reached it).
    void AskAfterInput();
    // Sends the question of ProbePage to the page.
    virtual void SendProbe();
    // The page's state changed; heard once no call waits.
    virtual void PageStateChanged() {}
    // The page's process ended.
    void PageGone();

    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // What the engine reports (TWebEngineEvents).
    bool NavigationAsked(const QUrl& url, bool mainFrame, TWebNavigationKind kind) override;
    void LoadingChanged(bool started, bool ok, const QUrl& url) override;
    void ProgressChanged(int percent) override;
    void StateChanged(const QVariantMap& state) override;
    void RendererGone() override;
    void NewWindowLink(const QString& url) override;

    void MakeView();
    // The page asked for last, by the control or by a navigation of the page that was let go on: the load whose end
    // the control waits for.
    void Await(const QString& url, const QUrl& address, bool reload);
    // The refused navigation whose load the engine reports at that address, or the end of refused_.
    std::vector<QUrl>::iterator RefusedLoad(const QUrl& url);
    void WatchInput(QObject* widget);
    bool FilterKey(QObject* widget, QKeyEvent* key);
    // Runs a report of the page now, or after the script call that waits (in the order they came).
    void Deliver(std::function<void()> report);
    // Runs one call of our helpers and waits for its answer (empty when the page has no helpers to answer).
    QVariantMap AskPage(const QString& call);
    // Throws when no call can go to the page now: its process ended, it is not there, it is being asked where to
    // go, or it does not answer.
    void RefuseCallNow() const;
    // Sends a command; Retried is true for the second try after our helpers were put into the page.
    void SendCommand(const QString& call, bool retried);
    void DeliverDeferred();
    void SetPageState(TWebPageState state);
    // Another page is asked for or begins to load: it is not ready, and no question to the page before stays out.
    void NewPage();
    bool HoldKey(QEvent* event);
    void HoldTypedKey(const QKeyEvent* key);
    // The question of ProbePage has its answer: the state, and each who asked hears it.
    void FinishProbe(TWebPageState state);
    // How far a sign of life tells of the page now: the answer of a question asked after all that went to it, or a
    // state or an answer that may have left it before.
    enum TLifeSign { lsCurrent, lsMayBeOld };
    // A call had its answer, or the page pushed its state: it owes nothing, it is ready, and the question that is
    // out has its answer in effect.
    void PageShowedLife(TLifeSign sign);
    // The page owed a sign of life for a call's time-out: later calls fail at once, and a question goes (or stays
    // out) whose answer makes it ready again; who asked whether it answers hears it once no call waits.
    void TakeAsNotAnswering();
    // The time a call may still wait for its answer: what is left of the time-out of the sign of life owed.
    int TimeLeftToAnswer() const;

    TWebProfileKind profileKind_ = wpMailView;
    QString viewFolder_;
    bool hostScrolls_ = false;
    QString locationUrl_;
    bool rendererDead_ = false;
    int navigationRequests_ = 0; // the engine is waiting for a before-navigate
    // Navigations of the page the control refused whose stop the engine has yet to report, the oldest first; while
    // the engine reports one of them (from its start to the next start), its progress is no progress of the page.
    std::vector<QUrl> refused_;
    bool inRefusedLoad_ = false;
    bool awaiting_ = false;
    QString awaitedUrl_;   // as it was asked for
    QUrl awaitedAddress_;  // as the engine reports its end; none for any page
    bool awaitedReload_ = false;
    int awaitedRetries_ = 0;
    int readyState_ = READYSTATE_UNINITIALIZED;
    bool loadedOnce_ = false;
    bool passingKey_ = false;
    int scriptCalls_ = 0;
    int scriptWaits_ = 0;
    int scriptTimeouts_ = 0;
    int scriptDepth_ = 0;
    int commandsOut_ = 0;
    std::vector<QString> pageScripts_; // statements that wait for the page to load
    std::vector<std::function<void()>> deferred_;
    std::unique_ptr<TWebEngineSide> side_;  // the view and its page, once made
    QPointer<QEventLoop> scriptLoop_;        // the wait of a script call
    std::unique_ptr<TWebEngineDocument> document_;
    TWebPageState pageState_ = wpsNotReady;
    int pageGeneration_ = 0; // pages asked for and loads begun: what a page before says is no answer of this one
    bool probing_ = false;      // the question whether the page answers is out, its answer not yet in
    bool probeRetried_ = false; // a page without our helpers got them and was asked once more
    std::vector<std::function<void(TWebPageState)>> probeWaiters_;
    // Something went to the page that it has neither answered nor reported on by a pushed state; the watch ends
    // when the page may take no longer.
    bool lifeOwed_ = false;
    bool inputAnswerOwed_ = false; // the answer of the last question sent after input is not in yet
    int inputQuestions_ = 0;       // questions sent after input, the last one's number
    QTimer* lifeWatch_ = nullptr;
    bool holdingKeys_ = false;
    TWebTypedText typed_;
};

// The address of the editor's empty page ("about:blank" of an editor).
QString EditorBlankAddress();
