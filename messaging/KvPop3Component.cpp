#include "KvPop3Component.h"

#include "KvTextRoutines.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMetaObject>
#include <QScopeGuard>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <exception>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>

namespace kv {

namespace {

// A decimal number, blanks around it allowed; nothing when the text is anything else or out of range.
template <typename Int>
std::optional<Int> ParseNumber(std::string_view text)
{
    text = TrimBlanks(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    Int value{};
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// "True"/"False" in any case, or a number (non-zero is true); fallback for anything else.
bool ParseBoolean(std::string_view text, bool fallback)
{
    if (SameTextAscii(TrimBlanks(text), "true")) return true;
    if (SameTextAscii(TrimBlanks(text), "false")) return false;
    const auto number = ParseNumber<long long>(text);
    return number ? *number != 0 : fallback;
}

std::string NextComponentName()
{
    static std::atomic<int> count{0};
    return "KvPop3Component" + std::to_string(++count);
}

void EmptyStream(std::stringstream& stream)
{
    stream.str(std::string());
    stream.clear();
}

// A download the abort ended, or that an abort stopped before it began.
const char* const kDownloadCancelled = "下载已取消";

}  // namespace

// ---- TEmailThread

TEmailThread::TEmailThread(TKvEmailComponent& owner) : TEmailThread(owner, owner.Name() + EventTimeStamp()) {}

TEmailThread::TEmailThread(TKvEmailComponent& owner, const std::string& eventPrefix)
    : owner_(owner), stop_(eventPrefix + "T"), abort_(eventPrefix + "Abort")
{
}

TEmailThread::~TEmailThread()
{
    WaitFor();
}

TEmailCommand TEmailThread::TakeCurrent()
{
    std::lock_guard<std::mutex> lock(owner_.queueLock_);
    return std::exchange(current_, TEmailCommand());
}

void TEmailThread::TakeQueuedLine()
{
    std::lock_guard<std::mutex> lock(owner_.queueLock_);
    if (!current_.name.empty()) return;  // a login set meanwhile goes first
    if (owner_.queue_.empty()) {
        work_.ResetEvent();
        return;
    }
    current_ = ParseQueuedLine();
    owner_.queue_.pop_front();
}

TEmailCommand TEmailThread::ParseQueuedLine() const
{
    const TKvEmailComponent::QueueLine& line = owner_.queue_.front();
    const std::size_t eq = line.text.find('=');
    const std::string_view name = std::string_view(line.text).substr(0, eq);
    const std::string_view args =
        eq == std::string::npos ? std::string_view() : std::string_view(line.text).substr(eq + 1);
    TEmailCommand c;
    if (SameTextAscii(name, "top")) {
        c.name = name;
        c.mailNo = ParseNumber<int>(GetToken(args, 1, ";")).value_or(0);
        c.topLines = ParseNumber<int>(GetToken(args, 2, ";")).value_or(0);
    } else if (SameTextAscii(name, "CustomCommand")) {
        c.name = GetToken(args, 1, ";");
        c.multiLine = ParseBoolean(GetToken(args, 2, ";"), false);
    } else {
        c.name = name;
        c.mailNo = ParseNumber<int>(GetToken(args, 1, ";")).value_or(0);
        if (SameTextAscii(name, "retrstream")) {
            c.ownStream = ParseBoolean(GetToken(args, 2, ";"), false);
            c.stream = line.stream;
        }
    }
    return c;
}

void TEmailThread::Execute()
{
    for (;;) {
        const TEmailCommand command = TakeCurrent();
        if (command.begun) {
            // Looked at before its OnBeginDownMail, at the end of the download before.
            RunCommand(command);
            continue;
        }
        if (!command.name.empty()) {
            // The stop event is looked at before every command; an abort is noticed only when a command is due.
            const int signalled = WaitForEvents({&stop_, &abort_}, 0);
            if (signalled == 0) {
                owner_.logedIn_.store(false);
                return;
            }
            if (signalled == 1) {
                owner_.ClearQueue();
                owner_.Socket().CloseSocket();
                abort_.ResetEvent();
                owner_.aborted_.store(true);  // last: whoever sees it finds the connection gone
                continue;
            }
            RunCommand(command);
            continue;
        }
        if (WaitForEvents({&stop_, &work_}, 3) == 0) {
            owner_.logedIn_.store(false);
            return;
        }
        if (owner_.Closing()) return;
        TakeQueuedLine();
    }
}

void TEmailThread::RunCommand(const TEmailCommand& command)
{
    try {
        owner_.ExecuteCommand(command);
    } catch (const std::exception& e) {
        owner_.RaiseError(e.what());
    } catch (...) {
        owner_.RaiseError("收取邮件时发生未知错误");
    }
}

// ---- TKvEmailComponent

TKvEmailComponent::TKvEmailComponent(const std::string& name) : name_(name)
{
    worker_ = std::make_unique<TEmailThread>(*this);
}

TKvEmailComponent::~TKvEmailComponent()
{
    // The most derived class stops the worker; this only covers a class that did not. The stop event is seen
    // before any command, so no virtual of the gone part is called.
    if (closing_.exchange(true)) return;
    worker_->StopEvent().SetEvent();
    worker_->Start();
    worker_->WaitFor();
}

void TKvEmailComponent::StopWorker()
{
    if (closing_.exchange(true)) return;
    worker_->StopEvent().SetEvent();
    // A download that runs ends at its next line; a read that waits for the server is woken at once.
    worker_->AbortEvent().SetEvent();
    Abort();
    Socket().CloseSocket();
    worker_->Start();    // a worker that never ran starts, sees the stop event and ends
    worker_->WaitFor();  // serves the worker's synchronized calls while it waits
}

void TKvEmailComponent::Login()
{
    if (logedIn_.load()) return;
    TEmailCommand login;
    login.name = "login";
    if (StartWith(login)) return;
    std::lock_guard<std::mutex> lock(queueLock_);
    worker_->current_ = login;
    worker_->WorkEvent().SetEvent();
}

void TKvEmailComponent::Logout()
{
    if (!logedIn_.load()) return;
    TEmailCommand logout;
    logout.name = "logout";
    if (StartWith(logout)) return;
    std::lock_guard<std::mutex> lock(queueLock_);
    queue_.push_front({"logout=0", nullptr});
    worker_->WorkEvent().SetEvent();
}

void TKvEmailComponent::Abort()
{
    worker_->AbortEvent().SetEvent();
}

void TKvEmailComponent::AddCommand(const std::string& line, std::stringstream* stream)
{
    std::lock_guard<std::mutex> lock(queueLock_);
    queue_.push_back({line, stream});
    worker_->WorkEvent().SetEvent();
}

bool TKvEmailComponent::AddSessionCommand(const std::string& line)
{
    std::lock_guard<std::mutex> lock(queueLock_);
    // The close sets the flag before it empties the queue under this lock: a line is either refused or emptied.
    if (!logedIn_.load()) return false;
    queue_.push_back({line, nullptr});
    worker_->WorkEvent().SetEvent();
    return true;
}

int TKvEmailComponent::QueuedCount() const
{
    std::lock_guard<std::mutex> lock(queueLock_);
    return static_cast<int>(queue_.size());
}

bool TKvEmailComponent::StartWith(const TEmailCommand& command)
{
    if (worker_->Started()) return false;
    {
        std::lock_guard<std::mutex> lock(queueLock_);
        worker_->current_ = command;
    }
    worker_->Start();
    return true;
}

void TKvEmailComponent::ClearQueue()
{
    std::lock_guard<std::mutex> lock(queueLock_);
    queue_.clear();
}

void TKvEmailComponent::SocketStatus(TTCPBlockSocket&, THookSocketReason reason, const std::string& value)
{
    if (reason == HR_SocketClose) {
        logedIn_.store(false);
        ClearQueue();
    } else if (reason == HR_Error) {
        RaiseError(value);
    }
}

void TKvEmailComponent::RaiseError(const std::string& message)
{
    if (Closing()) return;
    try {
        TThread::Synchronize([&] {
            if (!Closing() && OnError) OnError(this, message);
        });
    } catch (...) {
        // An exception of the error handler itself has nowhere left to go.
    }
}

void TKvEmailComponent::RaiseEvent(const std::function<void()>& call)
{
    if (Closing()) return;
    std::string failure;
    try {
        TThread::Synchronize([&] {
            if (!Closing()) call();
        });
    } catch (const std::exception& e) {
        failure = e.what();
    } catch (...) {
        failure = "事件处理中发生未知错误";
    }
    if (!failure.empty()) RaiseError(failure);
}

// ---- TKvPop3Send

std::int64_t TKvPop3Send::RetrLimit(std::int64_t listedSize)
{
    constexpr std::int64_t MiB = std::int64_t{1} << 20;
    if (listedSize <= 0) return 64 * MiB;
    return listedSize > (std::numeric_limits<std::int64_t>::max() - MiB) / 2 ? std::numeric_limits<std::int64_t>::max()
                                                                              : 2 * listedSize + MiB;
}

bool TKvPop3Send::RetrStream(int value, std::stringstream& stream, std::int64_t listedSize,
                             const std::vector<TNextDownload>& next)
{
    fullResult_.clear();
    EmptyStream(stream);
    bool received = false;
    // Nothing of a message that did not come whole is handed on.
    const auto keepOnlyWhole = qScopeGuard([&] {
        Sock().ClearDeadline();
        if (!received) EmptyStream(stream);
    });
    if (AbortFlag()) {
        resultString_ = kDownloadCancelled;
        return false;
    }
    // This message's RETR, unless it went ahead already, and on a pipelining server those of the next downloads,
    // so that the server sends on while a message is handed over.
    std::string commands;
    if (!ahead_.empty() && ahead_.front().value == value) {
        ahead_.pop_front();
    } else {
        if (!ahead_.empty() && !DropAhead()) return false;
        commands = "RETR " + std::to_string(value);
    }
    if (Pipelining() && ahead_.size() <= next.size() &&
        std::equal(ahead_.begin(), ahead_.end(), next.begin(),
                   [](const TRetrAhead& sent, const TNextDownload& due) { return sent.value == due.mailNo; })) {
        std::int64_t aheadBytes = 0;
        for (const TRetrAhead& sent : ahead_) aheadBytes += sent.limit;
        for (std::size_t i = ahead_.size(); i < next.size() && ahead_.size() < kMaxRetrAhead; ++i) {
            const std::int64_t limit = std::min(RetrLimit(next[i].listedSize), Ceiling());
            if (!ahead_.empty() && aheadBytes + limit > kMaxRetrAheadBytes) break;
            if (!commands.empty()) commands += "\r\n";
            commands += "RETR " + std::to_string(next[i].mailNo);
            ahead_.push_back({next[i].mailNo, limit});
            aheadBytes += limit;
        }
    }
    if (commands.empty()) {
        Sock().SetDeadline(Timeout());
    } else {
        SendCommand(commands);
        if (Sock().LastError() != 0) {
            DropAfterSocketError();
            return false;
        }
    }
    std::string status;
    if (!ReadReplyLine(status)) return false;
    resultString_ = status;
    if (status.rfind("+OK", 0) != 0) return false;

    const std::int64_t limit = std::min(RetrLimit(listedSize), Ceiling());
    QElapsedTimer clock;
    clock.start();
    std::int64_t bytes = 0;
    // A read that brings no whole line, or only the "." line, has no new value to tell; a message without lines
    // tells its 0 at the end.
    std::int64_t reported = 0;
    bool told = false;
    const auto reportNew = [&](bool end) {
        if (bytes == reported && (told || !end)) return;
        reported = bytes;
        told = true;
        ReportProgress(bytes, clock.elapsed());
    };
    std::string failure;
    std::string& text = text_;  // the lines of one piece received, written to the stream in one go
    text.clear();
    const bool read = Sock().RecvLines(
        Timeout(),
        [&](std::string_view line) {
            if (line == ".") {
                received = true;
                return false;
            }
            const std::string_view data = line.substr(line.size() > 0 && line[0] == '.' ? 1 : 0);
            bytes += static_cast<std::int64_t>(data.size()) + 2;
            if (bytes > limit) {
                failure = MessageTooLongText(limit, listedSize);
                return false;
            }
            text.append(data);
            text.append("\r\n", 2);
            // The rest of an aborted message is still on its way; the abort's close at the next command drops it.
            return !AbortFlag();
        },
        [&] {
            stream.write(text.data(), static_cast<std::streamsize>(text.size()));
            text.clear();
            reportNew(false);
        });
    if (!read) {
        DropAfterSocketError();  // the socket is closed: nothing half-read stays behind
        return false;
    }
    if (!failure.empty()) {
        DropReply(failure);
        return false;
    }
    if (!received) {
        resultString_ = kDownloadCancelled;
        return false;
    }
    stream.write(text.data(), static_cast<std::streamsize>(text.size()));
    reportNew(true);
    return true;
}

void TKvPop3Send::ReportProgress(std::int64_t bytes, std::int64_t elapsedMs)
{
    if (elapsedMs <= 0) elapsedMs = 1;
    const float rate = static_cast<float>(static_cast<double>(bytes) * 1000.0 / (static_cast<double>(elapsedMs) * 1024.0));
    if (worker_) worker_->SetProgress(bytes, rate);
    if (reportProgress_) reportProgress_();
}

// ---- TKvPop3Component

// The progress the worker publishes and the main thread takes.
namespace {

// Taken around posting an update and first thing in its run: it orders the update's creation on the worker before
// its run and free on the main thread, which Qt's own locks, invisible to ThreadSanitizer, do not show.
std::mutex& PostLock()
{
    static std::mutex lock;
    return lock;
}

}  // namespace

struct TKvPop3Component::TProgressState {
    static constexpr std::chrono::milliseconds kPostInterval{20};

    std::mutex lock;
    TKvPop3Component* owner = nullptr;  // null once the component is gone
    std::int64_t bytes = 0;
    float rate = 0;
    int mailNo = 0;
    std::uint64_t published = 0;  // values published so far
    std::uint64_t delivered = 0;  // the value last handed to OnProgress
    bool posted = false;          // an update is on its way to the main thread
    std::chrono::steady_clock::time_point lastPost{};
};

TKvPop3Component::TKvPop3Component(const std::string& name)
    : TKvEmailComponent(name.empty() ? NextComponentName() : name), progress_(std::make_shared<TProgressState>())
{
    progress_->owner = this;
    CreateProtocol();
}

TKvPop3Component::~TKvPop3Component()
{
    StopWorker();
    Pop3()->Sock().SetOnStatus(nullptr);
    std::lock_guard<std::mutex> lock(progress_->lock);
    progress_->owner = nullptr;
}

void TKvPop3Component::CreateProtocol()
{
    auto pop3 = std::make_unique<TKvPop3Send>();
    pop3->SetWorker(worker_.get());
    pop3->SetOnProgress([this] { PublishProgress(); });
    pop3->Sock().SetOnStatus([this](TTCPBlockSocket& socket, THookSocketReason reason, const std::string& value) {
        SocketStatus(socket, reason, value);
    });
    protocol_ = std::move(pop3);
}

void TKvPop3Component::Abort()
{
    TKvEmailComponent::Abort();
    Pop3()->SetAborted();
}

void TKvPop3Component::SocketStatus(TTCPBlockSocket& socket, THookSocketReason reason, const std::string& value)
{
    TKvEmailComponent::SocketStatus(socket, reason, value);
    if (reason != HR_SocketClose) return;
    {
        std::lock_guard<std::mutex> lock(sizesLock_);
        sizes_.clear();
    }
    // While closing, the worker may still be writing the stream; while lent, a handler is reading it.
    if (!Closing() && !streamLent_) EmptyStream(ownStream_);
}

void TKvPop3Component::RetrStream(int mailNo, std::stringstream* stream)
{
    if (worker_->Started()) {
        AddCommand("retrstream=" + std::to_string(mailNo) + ";" + (stream ? "0" : "-1"), stream);
        return;
    }
    TEmailCommand download;
    download.name = "retrstream";
    download.mailNo = mailNo;
    download.ownStream = stream == nullptr;
    download.stream = stream;
    StartWith(download);
}

int TKvPop3Component::GetMailCount() const
{
    std::lock_guard<std::mutex> lock(sizesLock_);
    return static_cast<int>(sizes_.size());
}

std::int64_t TKvPop3Component::GetMailSize(int mailNo) const
{
    std::lock_guard<std::mutex> lock(sizesLock_);
    if (mailNo < 1 || mailNo > static_cast<int>(sizes_.size())) return 0;
    return sizes_[static_cast<std::size_t>(mailNo - 1)];
}

bool TKvPop3Component::Uidl(int mailNo, std::string& out)
{
    out.clear();
    if (!Pop3()->Uidl(mailNo)) return false;
    out = TrimBlanks(Pop3()->ResultString());
    return true;
}

bool TKvPop3Component::Delete(int mailNo)
{
    return Pop3()->Dele(mailNo);
}

void TKvPop3Component::ExecuteCommand(const TEmailCommand& command)
{
    const std::string& name = command.name;
    if (SameTextAscii(name, "login"))
        RunLogin();
    else if (SameTextAscii(name, "retrstream"))
        RunDownload(command);
    else if (SameTextAscii(name, "logout"))
        RunLogout();
    else
        RunOther(command);
}

void TKvPop3Component::RunLogin()
{
    TKvPop3Send& pop3 = *Pop3();
    bool ok = pop3.Login() && pop3.List(0);
    if (ok) FillSizes(pop3.FullResult());
    logedIn_.store(ok);
    if (!ok) pop3.Sock().CloseSocket();
    const std::string message = pop3.ResultString();
    RaiseEvent([&] {
        if (OnLoged) OnLoged(this, ok, message);
    });
}

void TKvPop3Component::FillSizes(const std::vector<std::string>& listLines)
{
    TEmailSize sizes;
    sizes.reserve(listLines.size());
    for (const std::string& line : listLines) {
        const std::size_t blank = line.find(' ');
        const std::string_view size =
            blank == std::string::npos ? std::string_view() : std::string_view(line).substr(blank + 1, 99);
        sizes.push_back(ParseNumber<std::int64_t>(size).value_or(0));
    }
    std::lock_guard<std::mutex> lock(sizesLock_);
    sizes_ = std::move(sizes);
}

std::vector<TKvPop3Send::TNextDownload> TKvPop3Component::NextDownloads() const
{
    std::vector<TKvPop3Send::TNextDownload> next;
    if (!Pop3()->Pipelining()) return next;
    std::lock_guard<std::mutex> lock(queueLock_);
    for (const QueueLine& line : queue_) {
        if (next.size() == TKvPop3Send::kMaxRetrAhead) break;
        const std::string_view text(line.text);
        const std::size_t eq = text.find('=');
        if (eq == std::string_view::npos || !SameTextAscii(text.substr(0, eq), "retrstream")) break;
        const int mailNo = ParseNumber<int>(GetToken(text.substr(eq + 1), 1, ";")).value_or(0);
        next.push_back({mailNo, GetMailSize(mailNo)});
    }
    return next;
}

void TKvPop3Component::BeginNextDownload()
{
    // What the worker would look at before the command: the stop (closing) and abort events, a login set meanwhile.
    if (Closing() || Pop3()->AbortFlag() || worker_->AbortEvent().IsSet()) return;
    TEmailCommand next;
    {
        std::lock_guard<std::mutex> lock(queueLock_);
        if (!worker_->current_.name.empty() || queue_.empty()) return;
        next = worker_->ParseQueuedLine();
        if (!SameTextAscii(next.name, "retrstream")) return;
        queue_.pop_front();
        next.begun = true;
        worker_->current_ = next;
    }
    if (OnBeginDownMail) OnBeginDownMail(this, next.mailNo);
}

void TKvPop3Component::RunDownload(const TEmailCommand& command)
{
    const int mailNo = command.mailNo;
    if (!command.begun) RaiseEvent([&] {
        if (OnBeginDownMail) OnBeginDownMail(this, mailNo);
    });
    const bool own = command.ownStream || command.stream == nullptr;
    std::stringstream* stream = own ? &ownStream_ : command.stream;
    downloadNo_ = mailNo;
    worker_->SetProgress(0, 0);
    const bool ok = Pop3()->RetrStream(mailNo, *stream, GetMailSize(mailNo), NextDownloads());
    if (ok) {
        streamLent_ = own;
        RaiseEvent([&] {
            DeliverProgress(progress_, false);
            if (OnReciveStreamOk) OnReciveStreamOk(this, mailNo, own, stream);
            BeginNextDownload();
        });
        streamLent_ = false;
    } else {
        RaiseError(Pop3()->ResultString());
    }
    if (own) EmptyStream(ownStream_);
}

void TKvPop3Component::PublishProgress()
{
    if (!OnProgress) return;
    TProgressState& state = *progress_;
    QCoreApplication* app = QCoreApplication::instance();
    int delayMs = 0;
    {
        std::lock_guard<std::mutex> lock(state.lock);
        state.bytes = worker_->ReceivedBytes();
        state.rate = worker_->Rate();
        state.mailNo = downloadNo_;
        ++state.published;
        if (state.posted) return;
        const auto now = std::chrono::steady_clock::now();
        // An update comes at most every 20 ms; one asked for sooner is handed over when its time comes, so the
        // latest value of a download that stalls still shows.
        const auto due = std::max(now, state.lastPost + TProgressState::kPostInterval);
        delayMs = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(due - now).count());
        state.lastPost = due;
        state.posted = app != nullptr;
    }
    if (app) {
        std::lock_guard<std::mutex> lock(PostLock());
        QMetaObject::invokeMethod(
            app,
            [shared = progress_, delayMs] {
                std::shared_ptr<TProgressState> state;
                int delay = 0;
                {
                    std::lock_guard<std::mutex> lock(PostLock());
                    state = shared;
                    delay = delayMs;
                }
                if (delay <= 0)
                    DeliverProgress(state, true);
                else
                    QTimer::singleShot(delay, QCoreApplication::instance(), [state] { DeliverProgress(state, true); });
            },
            Qt::QueuedConnection);
        return;
    }
    // Without an application there is no loop to post to: the events run on the worker, one at a time, and a
    // value asked for too soon waits for the next line or the end of the message.
    if (delayMs <= 0) TThread::Synchronize([this] { DeliverProgress(progress_, false); });
}

void TKvPop3Component::DeliverProgress(const std::shared_ptr<TProgressState>& state, bool fromPost)
{
    TKvPop3Component* owner = nullptr;
    std::int64_t bytes = 0;
    float rate = 0;
    int mailNo = 0;
    {
        std::lock_guard<std::mutex> lock(state->lock);
        if (fromPost) state->posted = false;
        if (!state->owner || state->delivered == state->published) return;
        state->delivered = state->published;
        owner = state->owner;
        bytes = state->bytes;
        rate = state->rate;
        mailNo = state->mailNo;
    }
    owner->CallProgress(bytes, rate, mailNo);
}

void TKvPop3Component::CallProgress(std::int64_t bytes, float rate, int mailNo)
{
    if (Closing() || !OnProgress) return;
    const std::int64_t size = GetMailSize(mailNo);
    // A message listed with size 0 has nothing left to wait for.
    const std::int64_t percent = size > 0 ? std::min<std::int64_t>(bytes * 100 / size, 100) : 100;
    // A posted update has no worker waiting to pass an exception on: it goes to OnError here.
    std::string failure;
    try {
        OnProgress(this, rate, static_cast<int>(percent));
        return;
    } catch (const std::exception& e) {
        failure = e.what();
    } catch (...) {
        failure = "事件处理中发生未知错误";
    }
    try {
        if (OnError) OnError(this, failure);
    } catch (...) {
        // An exception of the error handler itself has nowhere left to go.
    }
}

void TKvPop3Component::RunLogout()
{
    TKvPop3Send& pop3 = *Pop3();
    const bool ok = pop3.Logout();
    const std::string message = pop3.ResultString();
    RaiseEvent([&] {
        if (OnLogOut) OnLogOut(this, ok, message);
    });
}

void TKvPop3Component::RunOther(const TEmailCommand& command)
{
    TKvPop3Send& pop3 = *Pop3();
    const std::string& name = command.name;
    int mailNo = 0;
    bool ok = false;
    if (SameTextAscii(name, "list")) {
        mailNo = command.mailNo;
        ok = pop3.List(mailNo);
    } else if (SameTextAscii(name, "capa")) {
        ok = pop3.Capability();
    } else if (SameTextAscii(name, "Reset")) {
        ok = pop3.Reset();
    } else if (SameTextAscii(name, "Noop")) {
        ok = pop3.NoOp();
    } else if (SameTextAscii(name, "Delete")) {
        mailNo = command.mailNo;
        ok = pop3.Dele(mailNo);
    } else if (SameTextAscii(name, "top")) {
        mailNo = command.mailNo;
        ok = pop3.Top(mailNo, command.topLines);
    } else if (SameTextAscii(name, "StartTLS")) {
        ok = pop3.StartTLS();
    } else if (SameTextAscii(name, "Uidl")) {
        mailNo = command.mailNo;
        ok = pop3.Uidl(mailNo);
    } else {
        ok = pop3.CustomCommand(name, command.multiLine);
    }
    const std::string message = pop3.ResultString();
    const std::vector<std::string> lines = pop3.FullResult();
    RaiseEvent([&] {
        if (OnCommandReturn) OnCommandReturn(this, name, mailNo, ok, message, lines);
    });
}

}  // namespace kv
