#include "EmbeddedWB.h"

#include <QAbstractEventDispatcher>
#include <QDesktopServices>
#include <QEventLoop>
#include <QInputMethodEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QScopeGuard>
#include <QTimer>
#include <algorithm>
#include <utility>

#include "Exception.h"
#include "Forms.h"
#include "WebEngineDocument.h"

namespace {

// The editor's empty page; "about:blank" of an editor loads it at a file: address.
const char* const kEditorBlankPage = "<html><head></head><body></body></html>";

// The address the engine loads for an address asked for: a path is a file; "about:blank" of an editor is its
// empty page.
QUrl EngineAddress(TWebProfileKind kind, const QString& url)
{
    if (kind == wpEditor && url.compare(QLatin1String("about:blank"), Qt::CaseInsensitive) == 0)
        return QUrl(EditorBlankAddress());
    return url.startsWith(QLatin1Char('/')) ? QUrl::fromLocalFile(url) : QUrl(url);
}

// Two addresses of one page, as the engine writes them: it gives a host without a path the path "/".
bool SameAddress(QUrl a, QUrl b)
{
    for (QUrl* url : {&a, &b})
        if (url->path().isEmpty() && !url->host().isEmpty())
            url->setPath(QStringLiteral("/"));
    return a.adjusted(QUrl::NormalizePathSegments) == b.adjusted(QUrl::NormalizePathSegments);
}

// A page whose content is in its address, or none: "about:", "data:" and the editor's empty page.
bool AlwaysTheSame(const QUrl& address)
{
    const QString scheme = address.scheme().toLower();
    return scheme == QLatin1String("about") || scheme == QLatin1String("data") || address == QUrl(EditorBlankAddress());
}

// What a call to a page whose process ended says, and one to a page that does not answer.
const char* const kPageGone = "网页已意外关闭，操作未完成";
const char* const kNoAnswer = "网页没有及时响应，操作未完成";
// The question whether the page answers: any call of our helpers.
const char* const kProbeCall = "kv.call(\"hasBody\", [], false)";

// How often a page is asked for again when the engine reports the end of other pages instead.
constexpr int kAwaitRetries = 3;
// How many refused navigations are remembered until the engine reports their stop.
constexpr std::size_t kRefusedKept = 8;

// One call of our helpers: kv.call(function, arguments, changes), its arguments as JSON.
QString HelperCall(const QString& function, const QVariantList& arguments, bool changes)
{
    return QStringLiteral("kv.call(%1, %2, %3)")
        .arg(QString::fromUtf8(QJsonDocument(QJsonArray{function}).toJson(QJsonDocument::Compact)).mid(1).chopped(1),
             QString::fromUtf8(QJsonDocument(QJsonArray::fromVariantList(arguments)).toJson(QJsonDocument::Compact)),
             changes ? QStringLiteral("true") : QStringLiteral("false"));
}

// A key as the key filter sees it: its press or release, and the character a press with text types.
TWebKeyMessage KeyMessageOf(const QKeyEvent* key)
{
    TWebKeyMessage message;
    message.Message = key->type() == QEvent::KeyPress ? WM_KEYDOWN : WM_KEYUP;
    message.Key = VirtualKeyOf(key->key());
    message.Shift = ShiftOfModifiers(key->modifiers());
    return message;
}

TWebKeyMessage CharMessageOf(const QKeyEvent* key)
{
    TWebKeyMessage character;
    character.Message = WM_CHAR;
    character.Shift = ShiftOfModifiers(key->modifiers());
    character.Char = key->text().at(0);
    return character;
}

// While a script call waits, the form refuses to close: its close query is replaced and put back afterwards.
class TCloseRefusal {
public:
    explicit TCloseRefusal(TCustomForm* form) : form_(form)
    {
        if (!form_)
            return;
        saved_ = form_->OnCloseQuery;
        form_->OnCloseQuery = [](TObject*, bool& canClose) { canClose = false; };
    }
    ~TCloseRefusal()
    {
        if (form_)
            form_->OnCloseQuery = saved_;
    }
    TCloseRefusal(const TCloseRefusal&) = delete;
    TCloseRefusal& operator=(const TCloseRefusal&) = delete;

private:
    QPointer<TCustomForm> form_;
    TCloseQueryEvent saved_;
};

} // namespace

QString EditorBlankAddress() { return QStringLiteral("file:///KvEditor.htm"); }

TEmbeddedWB::TEmbeddedWB(TComponent* owner) : TWinControl(owner)
{
    SetTabStop(true);
    lifeWatch_ = new QTimer(this);
    lifeWatch_->setSingleShot(true);
    QObject::connect(lifeWatch_, &QTimer::timeout, this, [this] {
        // A call that waits meanwhile ends at the same time and finds it out itself.
        Deliver([this] {
            if (lifeOwed_ && !rendererDead_)
                TakeAsNotAnswering();
        });
    });
}

TEmbeddedWB::~TEmbeddedWB()
{
    // The page goes before the objects it reports to. The view and its widgets stop telling this of their events
    // first: they send some while they are torn down, when the view is no longer one to compare with.
    if (!side_)
        return;
    QWidget* view = side_->View();
    view->removeEventFilter(this);
    for (QWidget* child : view->findChildren<QWidget*>())
        child->removeEventFilter(this);
    side_.reset();
}

void TEmbeddedWB::SetProfileKind(TWebProfileKind kind) { profileKind_ = kind; }

void TEmbeddedWB::SetViewFolder(const QString& folder)
{
    viewFolder_ = folder;
    if (side_ && profileKind_ == wpMailView)
        side_->SetViewFolder(folder);
}

void TEmbeddedWB::SetHostScrolls(bool value)
{
    hostScrolls_ = value;
    if (side_)
        side_->SetShowScrollBars(!value);
}

QWidget* TEmbeddedWB::View() const { return side_ ? side_->View() : nullptr; }

bool TEmbeddedWB::EditAction(TWebEditAction action)
{
    if (!side_)
        return false;
    side_->EditAction(action);
    return true;
}

// ---- navigation

void TEmbeddedWB::Navigate(const QString& url)
{
    TWebEventArgs args;
    args.Url = url;
    InvokeEvent(DISPID_BEFORENAVIGATE2, args);
    if (args.Cancel || url.isEmpty())
        return;
    const QUrl address = EngineAddress(profileKind_, url);
    // A page that is always the same, asked for again while it comes, is not asked for twice: the engine may
    // report the end of the first while the second still comes, and the two ends cannot be told apart.
    if (awaiting_ && !awaitedReload_ && SameAddress(address, awaitedAddress_) && AlwaysTheSame(address))
        return;
    Await(url, address, false);
    StartNavigation(url);
    NewPage();
}

void TEmbeddedWB::Refresh()
{
    Await(locationUrl_, side_ ? side_->Url() : QUrl(locationUrl_), true);
    ReloadPage();
    NewPage();
}

void TEmbeddedWB::Await(const QString& url, const QUrl& address, bool reload)
{
    // A page asked for again is no longer one refused.
    if (const auto refused = RefusedLoad(address); refused != refused_.end())
        refused_.erase(refused);
    awaiting_ = true;
    awaitedUrl_ = url;
    awaitedAddress_ = address;
    awaitedReload_ = reload;
    awaitedRetries_ = 0;
}

void TEmbeddedWB::StartNavigation(const QString& url)
{
    MakeView();
    const bool shown = loadedOnce_ && !rendererDead_ && readyState_ == READYSTATE_COMPLETE;
    readyState_ = READYSTATE_LOADING;
    if (document_)
        document_->Invalidate();
    if (profileKind_ == wpEditor && url.compare(QLatin1String("about:blank"), Qt::CaseInsensitive) == 0) {
        side_->SetHtml(QString::fromLatin1(kEditorBlankPage), QUrl(EditorBlankAddress()));
        return;
    }
    const QUrl address = EngineAddress(profileKind_, url);
    if (profileKind_ == wpFetionHistory)
        side_->SetOwnPage(address);
    const bool samePage = shown && address.hasFragment() &&
                          SameAddress(address.adjusted(QUrl::RemoveFragment), side_->Url().adjusted(QUrl::RemoveFragment));
    side_->Load(address);
    // A move to an anchor of the page shown loads nothing, and the engine reports no load: its end comes from here.
    if (samePage)
        QTimer::singleShot(0, this, [this, address] { Deliver([this, address] { LoadFinished(true, address); }); });
}

void TEmbeddedWB::ReloadPage()
{
    if (!side_)
        return;
    readyState_ = READYSTATE_LOADING;
    side_->Reload();
}

bool TEmbeddedWB::OpensOutside(const QString& url)
{
    const QString scheme = QUrl(url).scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("ftp") ||
           scheme == QLatin1String("mailto");
}

void TEmbeddedWB::OpenOutside(const QString& url) { QDesktopServices::openUrl(QUrl(url)); }

bool TEmbeddedWB::NavigationRequested(const QString& url, bool mainFrame, TWebNavigationKind kind)
{
    // Our own loads fired before-navigate when they were asked for; reloads fire none.
    if (mainFrame && (kind == wnOwn || kind == wnReload))
        return true;
    TWebEventArgs args;
    args.Url = url;
    args.UserLink = kind == wnLink;
    // The engine waits for the answer: the page cannot be asked meanwhile, and a handler's failure cancels the
    // navigation and is shown once the engine has its answer.
    ++navigationRequests_;
    try {
        InvokeEvent(DISPID_BEFORENAVIGATE2, args);
    } catch (const std::exception& error) {
        args.Cancel = true;
        QTimer::singleShot(0, [message = std::string(error.what())] {
            Application->HandleException(nullptr, Exception(message));
        });
    }
    --navigationRequests_;
    if (args.Cancel)
        return false;
    if (profileKind_ == wpEditor || !mainFrame)
        return true;
    // The help window follows links between its own pages; a mail view or the message history never leaves its
    // page. Links they may follow elsewhere open outside.
    if (profileKind_ == wpHelp && QUrl(url).scheme() == QLatin1String(kHelpScheme))
        return true;
    if (kind == wnLink && OpensOutside(url))
        OpenOutside(url);
    return false;
}

void TEmbeddedWB::LoadStarted()
{
    readyState_ = READYSTATE_LOADING;
    rendererDead_ = false;
    if (document_)
        document_->Invalidate();
    NewPage();
}

void TEmbeddedWB::NewPage()
{
    ++pageGeneration_;
    commandsOut_ = 0;
    lifeOwed_ = false;
    inputAnswerOwed_ = false;
    lifeWatch_->stop();
    if (document_)
        document_->NewPage();
    if (probing_)
        FinishProbe(wpsNotReady);
    SetPageState(wpsNotReady);
}

void TEmbeddedWB::LoadProgress(int percent)
{
    TWebEventArgs args;
    args.Progress = percent;
    args.ProgressMax = 100;
    InvokeEvent(DISPID_PROGRESSCHANGE, args);
}

void TEmbeddedWB::LoadFinished(bool ok, const QUrl& url)
{
    // The engine folds a load begun while another is under way into that one and reports a single end; when the
    // page before ends first (a slow machine), that end is all it reports, and the page asked for comes in
    // unreported. An end of another page than the one asked for last is therefore no end: that page is asked for
    // again, now that the engine is idle, and the engine reports its end.
    if (awaiting_ && !url.isEmpty() && !awaitedAddress_.isEmpty() && !SameAddress(url, awaitedAddress_) &&
        awaitedRetries_ < kAwaitRetries) {
        ++awaitedRetries_;
        if (awaitedReload_)
            ReloadPage();
        else
            StartNavigation(awaitedUrl_);
        return;
    }
    awaiting_ = false;
    (void)ok; // a page that failed still has a document, as the platform's browser shows an error page
    readyState_ = READYSTATE_COMPLETE;
    loadedOnce_ = true;
    if (side_) {
        const QString shown = side_->Url().toString();
        locationUrl_ = shown == EditorBlankAddress() ? QStringLiteral("about:blank") : shown;
    } else if (!url.isEmpty()) {
        locationUrl_ = url.toString();
    }
    if (side_)
        for (const QString& code : std::exchange(pageScripts_, {}))
            side_->RunInPage(code);
    TWebEventArgs args;
    args.Url = locationUrl_;
    QPointer<TEmbeddedWB> self(this);
    InvokeEvent(DISPID_NAVIGATECOMPLETE2, args);
    if (!self)
        return;
    InvokeEvent(DISPID_DOWNLOADCOMPLETE, args);
    if (!self)
        return;
    InvokeEvent(DISPID_DOCUMENTCOMPLETE, args);
}

void TEmbeddedWB::StateArrived(const QVariantMap& state)
{
    // Only a page that has our helpers pushes its state.
    if (pageState_ != wpsGone)
        PageShowedLife(lsMayBeOld);
    // A state from before a change of ours tells nothing: the page pushes its state again once it has taken it.
    if (!document_ || !document_->Take(state) || !loadedOnce_)
        return;
    QPointer<TEmbeddedWB> self(this);
    TWebEventArgs args;
    args.Command = CSC_UPDATECOMMANDS;
    args.Enable = true;
    InvokeEvent(DISPID_COMMANDSTATECHANGE, args);
    if (self && state.value(QStringLiteral("reason")).toString() == QLatin1String("ui"))
        FireEvent(OnUpdateUI, this);
}

void TEmbeddedWB::RendererGone() { PageGone(); }

void TEmbeddedWB::PageGone()
{
    rendererDead_ = true;
    readyState_ = READYSTATE_COMPLETE;
    lifeOwed_ = false;
    inputAnswerOwed_ = false;
    lifeWatch_->stop();
    if (scriptLoop_)
        scriptLoop_->quit();
    Deliver([this, generation = pageGeneration_] {
        if (rendererDead_ && generation == pageGeneration_)
            FinishProbe(wpsGone);
    });
}

// ---- the page's state

void TEmbeddedWB::SetPageState(TWebPageState state)
{
    if (state == pageState_)
        return;
    pageState_ = state;
    // Heard once the engine is done and no call waits, when no other page has been asked for meanwhile: a handler
    // may ask the page.
    QTimer::singleShot(0, this, [this, generation = pageGeneration_] {
        Deliver([this, generation] {
            if (generation == pageGeneration_)
                PageStateChanged();
        });
    });
}

void TEmbeddedWB::ProbePage(std::function<void(TWebPageState)> answered)
{
    if (rendererDead_) {
        answered(wpsGone);
        return;
    }
    // Known not to answer: the question that went then is still out.
    if (pageState_ == wpsNotAnswering) {
        answered(wpsNotAnswering);
        return;
    }
    probeWaiters_.push_back(std::move(answered));
    ExpectLife();
    if (probing_)
        return;
    probing_ = true;
    probeRetried_ = false;
    SendProbe();
}

void TEmbeddedWB::SendProbe()
{
    if (!side_) {
        PageAnswered(wpsNotReady);
        return;
    }
    ++scriptCalls_;
    const int load = pageGeneration_;
    QPointer<TEmbeddedWB> self(this);
    side_->RunHelper(QString::fromLatin1(kProbeCall), [self, load](const QVariant& value) {
        if (!self)
            return;
        const bool answers = !value.toMap().isEmpty();
        // The engine answers from inside its own work: the answer is taken once it is done.
        QTimer::singleShot(0, self.data(), [self, load, answers] {
            if (self->pageGeneration_ != load || self->rendererDead_ || !self->probing_)
                return;
            if (!answers && !self->probeRetried_ && self->side_) {
                // Alive, without our helpers in its document: they are put in, and it is asked once more.
                self->probeRetried_ = true;
                self->side_->InstallHelpers();
                self->SendProbe();
                return;
            }
            self->Deliver([self, answers] {
                if (self && self->probing_)
                    self->PageAnswered(answers ? wpsReady : wpsNotReady);
            });
        });
    });
}

void TEmbeddedWB::ExpectLife()
{
    if (lifeOwed_ || rendererDead_ || pageState_ == wpsNotAnswering)
        return;
    lifeOwed_ = true;
    lifeWatch_->start(ScriptTimeout);
}

void TEmbeddedWB::AskAfterInput()
{
    ExpectLife();
    if (!lifeOwed_ || !side_)
        return;
    inputAnswerOwed_ = true;
    const int asked = ++inputQuestions_;
    ++scriptCalls_;
    QPointer<TEmbeddedWB> self(this);
    side_->RunHelper(QString::fromLatin1(kProbeCall), [self, asked, load = pageGeneration_](const QVariant& value) {
        if (!self || value.toMap().isEmpty())
            return;
        // The engine answers from inside its own work: the answer is taken once it is done and no call waits.
        QTimer::singleShot(0, self.data(), [self, asked, load] {
            self->Deliver([self, asked, load] {
                if (!self || self->pageGeneration_ != load || self->rendererDead_ || asked != self->inputQuestions_)
                    return;
                self->PageShowedLife(lsCurrent);
            });
        });
    });
}

int TEmbeddedWB::TimeLeftToAnswer() const
{
    return lifeOwed_ && lifeWatch_->isActive() ? std::max(1, lifeWatch_->remainingTime()) : ScriptTimeout;
}

void TEmbeddedWB::PageShowedLife(TLifeSign sign)
{
    // A state or an answer that may have left the page before the input reached it, or before the page was taken as
    // not answering, shows nothing of the page now: it is still in the engine's queues when the page has stopped.
    if (sign == lsMayBeOld && (inputAnswerOwed_ || pageState_ == wpsNotAnswering))
        return;
    inputAnswerOwed_ = false;
    lifeOwed_ = false;
    lifeWatch_->stop();
    SetPageState(wpsReady);
    if (!probing_)
        return;
    // The question that is out has its answer in effect (a page that pushes its state has our helpers): it is
    // taken as answered once no call waits, and its own answer, whenever it comes, is no longer waited for.
    QTimer::singleShot(0, this, [this, generation = pageGeneration_] {
        Deliver([this, generation] {
            if (probing_ && !rendererDead_ && generation == pageGeneration_ && pageState_ == wpsReady)
                PageAnswered(wpsReady);
        });
    });
}

void TEmbeddedWB::TakeAsNotAnswering()
{
    lifeOwed_ = false;
    inputAnswerOwed_ = false;
    lifeWatch_->stop();
    SetPageState(wpsNotAnswering);
    // The question stays out: the page is ready again once it answers it.
    if (!probing_) {
        probing_ = true;
        probeRetried_ = false;
        SendProbe();
    }
    QTimer::singleShot(0, this, [this, generation = pageGeneration_] {
        Deliver([this, generation] {
            if (generation == pageGeneration_ && !rendererDead_ && pageState_ == wpsNotAnswering)
                FinishProbe(wpsNotAnswering);
        });
    });
}

void TEmbeddedWB::PageAnswered(TWebPageState state)
{
    probing_ = false;
    lifeOwed_ = false;
    lifeWatch_->stop();
    FinishProbe(state);
}

void TEmbeddedWB::FinishProbe(TWebPageState state)
{
    if (state == wpsGone || state == wpsNotReady)
        probing_ = false;
    SetPageState(state);
    QPointer<TEmbeddedWB> self(this);
    for (auto& answered : std::exchange(probeWaiters_, {})) {
        answered(state);
        if (!self)
            return;
    }
}

// ---- what the engine reports

bool TEmbeddedWB::NavigationAsked(const QUrl& url, bool mainFrame, TWebNavigationKind kind)
{
    QPointer<TEmbeddedWB> self(this);
    const bool goes = NavigationRequested(url.toString(), mainFrame, kind);
    if (!mainFrame || !self)
        return goes;
    // A navigation of the page that goes on is now the load the control waits for.
    if (goes && kind != wnOwn && kind != wnReload)
        Await(url.toString(), url, false);
    if (!goes) {
        refused_.push_back(url);
        if (refused_.size() > kRefusedKept)
            refused_.erase(refused_.begin());
    }
    return goes;
}

std::vector<QUrl>::iterator TEmbeddedWB::RefusedLoad(const QUrl& url)
{
    return std::find_if(refused_.begin(), refused_.end(), [&url](const QUrl& r) { return SameAddress(r, url); });
}

void TEmbeddedWB::LoadingChanged(bool started, bool ok, const QUrl& url)
{
    // The engine reports a refused navigation as a load that starts and stops, with its progress. The page shown
    // stays and is no load's: its document stays, and no load ends (the page could not answer a call then).
    const auto refused = ok ? refused_.end() : RefusedLoad(url);
    if (started) {
        inRefusedLoad_ = refused != refused_.end();
        if (inRefusedLoad_)
            return;
        Deliver([this] { LoadStarted(); });
        return;
    }
    if (refused != refused_.end()) {
        refused_.erase(refused);
        return;
    }
    Deliver([this, ok, url] { LoadFinished(ok, url); });
}

void TEmbeddedWB::ProgressChanged(int percent)
{
    if (inRefusedLoad_)
        return;
    Deliver([this, percent] { LoadProgress(percent); });
}

void TEmbeddedWB::StateChanged(const QVariantMap& state)
{
    Deliver([self = QPointer<TEmbeddedWB>(this), state] {
        if (self)
            self->StateArrived(state);
    });
}

void TEmbeddedWB::NewWindowLink(const QString& url)
{
    Deliver([this, url] { NavigationRequested(url, true, wnLink); });
}

TWebDocument* TEmbeddedWB::Document()
{
    // While a page loads, the one before it is going: a call into it would wait for an answer that never comes.
    if (readyState_ == READYSTATE_LOADING)
        return nullptr;
    return loadedOnce_ && document_ ? document_.get() : nullptr;
}

// ---- events

void TEmbeddedWB::InvokeEvent(int dispatchId, TWebEventArgs& args)
{
    switch (dispatchId) {
    case DISPID_BEFORENAVIGATE2:
        if (OnBeforeNavigate2)
            OnBeforeNavigate2(this, args.Url, args.Cancel);
        break;
    case DISPID_NAVIGATECOMPLETE2: FireEvent(OnNavigateComplete2, this, args.Url); break;
    case DISPID_DOCUMENTCOMPLETE: FireEvent(OnDocumentComplete, this, args.Url); break;
    case DISPID_DOWNLOADCOMPLETE: FireEvent(OnDownloadComplete, this); break;
    case DISPID_PROGRESSCHANGE: FireEvent(OnProgressChange, this, args.Progress, args.ProgressMax); break;
    case DISPID_COMMANDSTATECHANGE: FireEvent(OnCommandStateChange, this, args.Command, args.Enable); break;
    default: break;
    }
}

bool TEmbeddedWB::TranslateKey(TWebKeyMessage&) { return false; }

// ---- what the page reports, in order, never while a script call waits

void TEmbeddedWB::Deliver(std::function<void()> report)
{
    if (scriptDepth_ > 0 || !deferred_.empty()) {
        deferred_.push_back(std::move(report));
        return;
    }
    report();
}

void TEmbeddedWB::DeliverDeferred()
{
    QPointer<TEmbeddedWB> self(this);
    while (self && scriptDepth_ == 0 && !deferred_.empty()) {
        std::function<void()> report = std::move(deferred_.front());
        deferred_.erase(deferred_.begin());
        report();
    }
}

// ---- script calls

void TEmbeddedWB::RefuseCallNow() const
{
    if (rendererDead_)
        throw EWebScriptError(kPageGone);
    if (!side_)
        throw EWebScriptError("网页尚未打开，操作未完成");
    if (navigationRequests_ > 0)
        throw EWebScriptError("网页正在打开新地址，操作未完成");
    // A page that owed a sign of life for a call's time-out is not asked again until it shows life.
    if (pageState_ == wpsNotAnswering)
        throw EWebScriptError(kNoAnswer);
}

QVariant TEmbeddedWB::CallScript(const QString& function, const QVariantList& arguments, bool changes,
                                 int* generation)
{
    RefuseCallNow();
    // The engine answers no call made while another waits; failing at once beats waiting for the time-out.
    if (scriptDepth_ > 0)
        throw EWebScriptError("网页正忙，操作未完成");
    const QString call = HelperCall(function, arguments, changes);
    QVariantMap answer = AskPage(call);
    if (answer.isEmpty()) {
        // No answer at all: our helpers are not in the page's document (the engine does not always put them into a
        // new page after another page's process ended). They are put in now, and the page is asked once more.
        side_->InstallHelpers();
        answer = AskPage(call);
    }
    if (answer.isEmpty()) {
        // Alive, and still without our helpers.
        lifeOwed_ = false;
        lifeWatch_->stop();
        SetPageState(wpsNotReady);
        throw EWebScriptError("网页尚未准备好，操作未完成");
    }
    PageShowedLife(lsCurrent);
    if (generation)
        *generation = answer.value(QStringLiteral("generation")).toInt();
    if (!answer.value(QStringLiteral("ok")).toBool())
        throw EWebScriptError("网页脚本出错，操作未完成（" +
                              answer.value(QStringLiteral("error")).toString().toStdString() + "）");
    return answer.value(QStringLiteral("value"));
}

QVariantMap TEmbeddedWB::AskPage(const QString& call)
{
    struct TReply {
        QVariant value;
        bool done = false;
        QPointer<QEventLoop> loop;
    };
    auto reply = std::make_shared<TReply>();
    ++scriptCalls_;
    ExpectLife();
    side_->RunHelper(call, [reply](const QVariant& value) {
        reply->value = value;
        reply->done = true;
        if (reply->loop)
            reply->loop->quit();
    });
    if (!reply->done) {
        ++scriptWaits_;
        QEventLoop loop;
        reply->loop = &loop;
        QTimer timeout;
        timeout.setSingleShot(true);
        QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
        QObject::connect(side_->Page(), &QObject::destroyed, &loop, &QEventLoop::quit);
        // A page that owes a sign of life for something sent before gets no longer than what is left of its time.
        timeout.start(TimeLeftToAnswer());
        QPointer<TEmbeddedWB> self(this);
        TCloseRefusal refusal(GetParentForm(this));
        ++scriptDepth_;
        scriptLoop_ = &loop;  // a renderer that goes ends the wait
        // While a posted event is handled, Qt takes the events queued behind it as already woken for: the loop
        // would not send them (the engine's wake-up among them) until yet another event is posted.
        if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
            dispatcher->wakeUp();
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        if (!self)
            throw EWebScriptError("浏览器已关闭，操作未完成");
        scriptLoop_ = nullptr;
        --scriptDepth_;
        if (!deferred_.empty())
            QTimer::singleShot(0, this, [this] { DeliverDeferred(); });
    }
    if (!reply->done) {
        if (rendererDead_)
            throw EWebScriptError(kPageGone);
        ++scriptTimeouts_;
        // Every later call fails at once: the handler that made this one waits no more.
        TakeAsNotAnswering();
        throw EWebScriptError(kNoAnswer);
    }
    return reply->value.toMap();
}

void TEmbeddedWB::SendScript(const QString& function, const QVariantList& arguments)
{
    RefuseCallNow();
    SendCommand(HelperCall(function, arguments, true), false);
}

void TEmbeddedWB::SendCommand(const QString& call, bool retried)
{
    ++scriptCalls_;
    ++commandsOut_;
    ExpectLife();
    QPointer<TEmbeddedWB> self(this);
    side_->RunHelper(call, [self, call, retried, load = pageGeneration_](const QVariant& value) {
        if (!self)
            return;
        if (self->pageGeneration_ == load)
            --self->commandsOut_;
        const bool answered = !value.toMap().isEmpty();
        // The engine answers from inside its own work: the answer is taken once it is done and no call waits.
        QTimer::singleShot(0, self.data(), [self, call, retried, load, answered] {
            self->Deliver([self, call, retried, load, answered] {
                if (!self || self->pageGeneration_ != load || self->rendererDead_ || !self->side_)
                    return;
                if (answered) {
                    self->PageShowedLife(lsMayBeOld);
                } else if (!retried) {
                    // No answer at all: our helpers are not in the page's document. They are put in, and the
                    // command goes once more.
                    self->side_->InstallHelpers();
                    self->SendCommand(call, true);
                } else {
                    self->lifeOwed_ = false;
                    self->lifeWatch_->stop();
                    self->SetPageState(wpsNotReady);
                }
            });
        });
    });
}

void TEmbeddedWB::ExecScript(const QString& code)
{
    if (!side_ || readyState_ != READYSTATE_COMPLETE) {
        pageScripts_.push_back(code);
        return;
    }
    side_->RunInPage(code);
}

// ---- the view

void TEmbeddedWB::MakeView()
{
    if (side_)
        return;
    side_.reset(WebEngineModule().MakeSide(this, profileKind_, this));
    side_->SetShowScrollBars(!hostScrolls_);
    if (profileKind_ == wpMailView)
        side_->SetViewFolder(viewFolder_);
    document_ = std::make_unique<TWebEngineDocument>(this);
    QWidget* view = side_->View();
    view->setGeometry(0, 0, width(), height());
    view->installEventFilter(this);
    for (QObject* child : view->children())
        WatchInput(child);
    setFocusProxy(view);
    view->show();
}

void TEmbeddedWB::WatchInput(QObject* widget)
{
    if (widget->isWidgetType())
        widget->installEventFilter(this);
}

void TEmbeddedWB::resizeEvent(QResizeEvent* e)
{
    TWinControl::resizeEvent(e);
    if (side_)
        side_->View()->setGeometry(0, 0, width(), height());
}

bool TEmbeddedWB::eventFilter(QObject* watched, QEvent* event)
{
    if (holdingKeys_ && HoldKey(event))
        return true;
    if (side_ && watched == side_->View()) {
        if (event->type() == QEvent::ChildAdded)
            WatchInput(static_cast<QChildEvent*>(event)->child());
        return false;
    }
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        if (document_)
            document_->Invalidate();
        const bool swallowed = FilterKey(watched, static_cast<QKeyEvent*>(event));
        // A page that takes no key is not answering: it owes the answer of a question sent after the key.
        if (!swallowed && pageState_ == wpsReady && event->type() == QEvent::KeyPress)
            AskAfterInput();
        return swallowed;
    }
    case QEvent::InputMethod:
        if (document_)
            document_->Invalidate();
        if (pageState_ == wpsReady && !static_cast<QInputMethodEvent*>(event)->commitString().isEmpty())
            AskAfterInput();
        return false;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        if (document_)
            document_->Invalidate();
        return false;
    case QEvent::Wheel:
        if (!hostScrolls_)
            return false;
        QCoreApplication::sendEvent(this, event);
        return true;
    default:
        return false;
    }
}

bool TEmbeddedWB::HoldKey(QEvent* event)
{
    switch (event->type()) {
    case QEvent::InputMethod:
        // Only committed text goes into the page; what an input method composes meanwhile shows nowhere.
        typed_.Commit(static_cast<QInputMethodEvent*>(event)->commitString());
        return true;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        HoldTypedKey(static_cast<QKeyEvent*>(event));
        return true;
    default:
        return false;
    }
}

// The key filter sees a held key as it is typed, as it sees every key for the page.
void TEmbeddedWB::HoldTypedKey(const QKeyEvent* key)
{
    const bool press = key->type() == QEvent::KeyPress;
    TWebKeyMessage message = KeyMessageOf(key);
    QPointer<TEmbeddedWB> self(this);
    if (TranslateKey(message) || !self || !press)
        return;
    QString text = key->text();
    if (!text.isEmpty()) {
        TWebKeyMessage character = CharMessageOf(key);
        if (TranslateKey(character) || !self)
            return;
        if (character.Char != text.at(0))
            text = QString(character.Char);
    }
    typed_.Key(key->key(), key->modifiers(), text);
}

TEmbeddedWB::TTypedPlacing TEmbeddedWB::LetKeysGo()
{
    if (!typed_.Empty()) {
        if (!document_)
            return tpNotNow;
        try {
            if (!document_->TypeText(typed_.Pieces()))
                return tpRefused;
        } catch (const EWebScriptError&) {
            return tpNotNow;
        }
        typed_.Clear();
    }
    holdingKeys_ = false;
    return tpPlaced;
}

void TEmbeddedWB::DropHeldKeys()
{
    holdingKeys_ = false;
    typed_.Clear();
}

bool TEmbeddedWB::FilterKey(QObject* widget, QKeyEvent* key)
{
    if (passingKey_)
        return false;
    const bool press = key->type() == QEvent::KeyPress;
    TWebKeyMessage message = KeyMessageOf(key);
    QPointer<TEmbeddedWB> self(this);
    if (TranslateKey(message) || !self)
        return true;
    if (!press || key->text().isEmpty())
        return false;
    TWebKeyMessage character = CharMessageOf(key);
    if (TranslateKey(character) || !self)
        return true;
    if (character.Char == key->text().at(0))
        return false;
    // A handler changed the character: the page gets the changed one instead.
    QKeyEvent changed(QEvent::KeyPress, key->key(), key->modifiers(), QString(character.Char));
    passingKey_ = true;
    auto done = qScopeGuard([this] { passingKey_ = false; });
    QCoreApplication::sendEvent(widget, &changed);
    return true;
}
