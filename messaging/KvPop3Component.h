// TKvPop3Component: the POP3 receiver. Its queued commands run on its own worker thread (TEmailThread); every event
// reaches the owner on the main thread through a synchronized call while the worker waits, except OnProgress: the
// worker publishes the latest progress (the whole lines so far) after every piece of a download that brings new
// lines, so each byte count is told once, and posts at most one update per 20 ms without waiting for it; the last
// value of a message reaches OnProgress before its OnReciveStreamOk. On a server that pipelines, the downloads
// queued next are asked for ahead of their turn; a command of any other kind waits until their replies have been
// read off.
//
// Use (main thread, with the application's loop running):
//   auto pop = std::make_unique<TKvPop3Component>();
//   pop->SetHost(...); pop->SetPort("110"); pop->SetUser(...); pop->SetPassword(...); pop->SetFullSSL(ssl);
//   pop->OnLoged = [&](TObject*, bool ok, const std::string& msg) { ... pop->Uidl(n, id); pop->RetrStream(n); };
//   pop->OnReciveStreamOk = [&](TObject*, int no, bool own, std::stringstream* s) { ... pop->Delete(no); };
//   pop->Login();                  // the worker connects, logs in and lists the sizes
//   ... pop->Logout();             // QUIT ahead of whatever is still queued
//
// Rules: set the events before Login. Uidl and Delete talk to the server at once on the calling thread, so call
// them only from inside the component's events (the worker waits meanwhile). Never free the component from inside
// one of its own events. Freeing it aborts what runs, drops the connection without QUIT and waits for the worker
// while serving its synchronized calls; no event is raised once the destructor has begun.
#pragma once

#include "Classes.h"
#include "Event.h"
#include "Pop3Send.h"
#include "Thread.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace kv {

class TKvEmailComponent;
class TKvPop3Component;

using TLoginedEvent = std::function<void(TObject* sender, bool logedIn, const std::string& msgInfo)>;
using TLogoutEvent = std::function<void(TObject* sender, bool outOk, const std::string& msgInfo)>;
using TErrorEvent = std::function<void(TObject* sender, const std::string& errMsg)>;
// Rate in KB/s and percent of the message.
using TProgressEvent = std::function<void(TObject* sender, float rade, int percent)>;
using TReciveStreamOk =
    std::function<void(TObject* sender, int mailNo, bool isStreamCreateIn, std::stringstream* stream)>;
using TBeginDownMailEvent = std::function<void(TObject* sender, int downMailNo)>;
using TCustomCmdEvent = std::function<void(TObject* sender, const std::string& command, int mailNo,
                                           bool returnSucced, const std::string& retstr,
                                           const std::vector<std::string>& retValues)>;

// Message sizes from LIST: entry i is the size of message i + 1.
using TEmailSize = std::vector<std::int64_t>;

// One command for the worker, as taken from the queue.
struct TEmailCommand {
    std::string name;        // empty: none
    int mailNo = 0;
    int topLines = 0;
    bool multiLine = false;  // a custom command reads a multi-line reply
    bool ownStream = false;  // a download into the component's own stream
    std::stringstream* stream = nullptr;
    // A download taken from the queue at the end of the one before, whose OnBeginDownMail went out then.
    bool begun = false;
};

// The worker: takes the queued commands one by one and runs them on its own thread.
class TEmailThread : public TThread {
public:
    explicit TEmailThread(TKvEmailComponent& owner);
    ~TEmailThread() override;

    bool Started() const { return !Suspended(); }

    // Progress of the current download, written by the worker before each progress report.
    std::int64_t ReceivedBytes() const { return receivedBytes_; }
    float Rate() const { return rate_; }
    void SetProgress(std::int64_t bytes, float rate)
    {
        receivedBytes_ = bytes;
        rate_ = rate;
    }

    TEvent& StopEvent() { return stop_; }
    TEvent& AbortEvent() { return abort_; }
    TEvent& WorkEvent() { return work_; }

protected:
    void Execute() override;

private:
    friend class TKvEmailComponent;
    friend class TKvPop3Component;
    TEmailThread(TKvEmailComponent& owner, const std::string& eventPrefix);
    TEmailCommand TakeCurrent();
    void TakeQueuedLine();
    // The queue's first line as a command; the owner's queue lock held.
    TEmailCommand ParseQueuedLine() const;
    void RunCommand(const TEmailCommand& command);

    TKvEmailComponent& owner_;
    TEmailCommand current_;  // guarded by the owner's queue lock; taken (and so cleared) when it starts
    std::int64_t receivedBytes_ = 0;
    float rate_ = 0;
    TEvent stop_;
    TEvent abort_;
    TEvent work_;  // a command was queued: ends the idle wait early
};

// What any mail protocol component shares: settings, worker, command queue, login state and abort.
class TKvEmailComponent : public TObject {
public:
    explicit TKvEmailComponent(const std::string& name);
    ~TKvEmailComponent() override;
    TKvEmailComponent(const TKvEmailComponent&) = delete;
    TKvEmailComponent& operator=(const TKvEmailComponent&) = delete;

    const std::string& Name() const { return name_; }
    std::string Host() const { return protocol_->TargetHost(); }
    void SetHost(const std::string& v) { protocol_->SetTargetHost(v); }
    std::string Port() const { return protocol_->TargetPort(); }
    void SetPort(const std::string& v) { protocol_->SetTargetPort(v); }
    std::string User() const { return protocol_->UserName(); }
    void SetUser(const std::string& v) { protocol_->SetUserName(v); }
    std::string Password() const { return protocol_->Password(); }
    void SetPassword(const std::string& v) { protocol_->SetPassword(v); }
    // The account's SSL flag: TLS from the first byte, the server's certificate verified.
    virtual bool FullSSL() const = 0;
    virtual void SetFullSSL(bool value) = 0;

    TLoginedEvent OnLoged;
    TLogoutEvent OnLogOut;
    TErrorEvent OnError;
    TProgressEvent OnProgress;

    virtual void Login();
    virtual void Logout();
    // Sets the abort event and the protocol object's abort flag.
    virtual void Abort();
    // Appends a line "command=arguments" to the queue; the worker runs it when its turn comes.
    void AddCommand(const std::string& line, std::stringstream* stream = nullptr);
    // Appends a command of the session now open; false once its connection is gone. Checked under the queue lock,
    // so the close, which empties the queue, leaves none of it to run in a later session, whose numbers may differ.
    bool AddSessionCommand(const std::string& line);

    bool LogedIn() const { return logedIn_.load(); }
    bool Aborted() const { return aborted_.load(); }  // the worker has carried out an abort
    int QueuedCount() const;

protected:
    friend class TEmailThread;

    struct QueueLine {
        std::string text;
        std::stringstream* stream = nullptr;
    };

    virtual void CreateProtocol() {}
    virtual void SocketStatus(TTCPBlockSocket& socket, THookSocketReason reason, const std::string& value);
    // Runs one command on the worker thread.
    virtual void ExecuteCommand(const TEmailCommand& command) = 0;
    // The socket of the protocol object, closed on abort and on destruction.
    virtual TTCPBlockSocket& Socket() = 0;
    // Called by the destructor of the most derived class: ends the worker before its part is gone.
    void StopWorker();
    // Runs call on the main thread unless the component is closing. An exception of an event handler goes to
    // OnError; one of OnError itself is dropped. The worker carries on either way.
    void RaiseEvent(const std::function<void()>& call);
    void RaiseError(const std::string& message);
    void ClearQueue();
    bool Closing() const { return closing_.load(); }
    // Starts the worker with this command when it never ran; false when it runs already.
    bool StartWith(const TEmailCommand& command);

    std::unique_ptr<TSynaClient> protocol_;
    std::unique_ptr<TEmailThread> worker_;
    std::atomic<bool> logedIn_{false};
    std::atomic<bool> aborted_{false};
    std::atomic<bool> closing_{false};
    std::deque<QueueLine> queue_;
    mutable std::mutex queueLock_;  // the queue and the worker's current command

private:
    std::string name_;
};

// The POP3 protocol object: the platform's POP3 client with a download that reports progress and can be aborted.
class TKvPop3Send : public TPOP3Send {
public:
    using ProgressReport = std::function<void()>;

    // Link to the worker, which keeps the byte count and rate of the current download.
    void SetWorker(TEmailThread* worker) { worker_ = worker; }
    void SetOnProgress(ProgressReport report) { reportProgress_ = std::move(report); }
    void SetAborted() { aborted_.store(true); }
    bool AbortFlag() const { return aborted_.load(); }

    // The most a download of a message listed with listedSize bytes may bring: twice that plus 1 MiB (servers
    // that count line ends as LF, or estimate, list less than the text that comes); 64 MiB when the size is
    // not known (0).
    static std::int64_t RetrLimit(std::int64_t listedSize);

    // The largest message a download takes, whatever its listed size says; 64 MiB unless set.
    std::int64_t Ceiling() const { return ceiling_.load(); }
    void SetCeiling(std::int64_t bytes) { ceiling_.store(bytes); }

    // A download queued behind the current one.
    struct TNextDownload {
        int mailNo = 0;
        std::int64_t listedSize = 0;
    };
    // RETR commands sent ahead on a pipelining server: at most this many, and as many as their RetrLimit allows
    // within the byte bound (one at least).
    static constexpr std::size_t kMaxRetrAhead = 8;
    static constexpr std::int64_t kMaxRetrAheadBytes = std::int64_t{8} << 20;

    // RETR into the stream, which is emptied first. True only when "+OK" came and the "." line ended the message
    // within RetrLimit(listedSize) and the ceiling; otherwise the stream is left empty, and a message that comes
    // longer closes the connection. On a pipelining server the RETR commands of the next downloads, in their order,
    // go ahead of their turn (their replies wait in the connection), unless another command came between.
    bool RetrStream(int value, std::stringstream& stream, std::int64_t listedSize = 0,
                    const std::vector<TNextDownload>& next = {});
    // Any command; with multiLine, the reply after "+OK" is read up to ".".
    bool CustomCommand(const std::string& command, bool multiLine) { return Command(command, multiLine); }

private:
    void ReportProgress(std::int64_t bytes, std::int64_t elapsedMs);

    TEmailThread* worker_ = nullptr;
    ProgressReport reportProgress_;
    std::atomic<bool> aborted_{false};  // set by Abort and never cleared
    std::string text_;                  // the lines of a download not yet written to its stream
    std::atomic<std::int64_t> ceiling_{std::int64_t{64} << 20};
};

class TKvPop3Component : public TKvEmailComponent {
public:
    // Without a name the component gets one of its own ("KvPop3Component1", ...), which keeps its events apart.
    explicit TKvPop3Component(const std::string& name = "");
    ~TKvPop3Component() override;

    bool FullSSL() const override { return Pop3()->FullSSL(); }
    void SetFullSSL(bool value) override { Pop3()->SetFullSSL(value); }
    // Without FullSSL: STLS whenever the server offers it, the certificate verified before any credential.
    void SetAutoTLS(bool value) { Pop3()->SetAutoTLS(value); }
    // The largest message a download takes (TKvPop3Send::Ceiling).
    void SetMessageCeiling(std::int64_t bytes) { Pop3()->SetCeiling(bytes); }
    void Abort() override;

    TReciveStreamOk OnReciveStreamOk;
    TBeginDownMailEvent OnBeginDownMail;
    TCustomCmdEvent OnCommandReturn;

    // Downloads message mailNo into stream, or into the component's own stream when stream is null.
    void RetrStream(int mailNo, std::stringstream* stream = nullptr);
    int GetMailCount() const;
    std::int64_t GetMailSize(int mailNo) const;  // 0 outside 1..count
    // UIDL mailNo at once on the calling thread; out: the reply text trimmed, empty on failure.
    bool Uidl(int mailNo, std::string& out);
    // DELE mailNo at once on the calling thread.
    bool Delete(int mailNo);

    // The protocol object (settings such as Timeout, and the socket's TLS settings).
    TKvPop3Send* Pop3() const { return static_cast<TKvPop3Send*>(protocol_.get()); }

protected:
    void CreateProtocol() override;
    void SocketStatus(TTCPBlockSocket& socket, THookSocketReason reason, const std::string& value) override;
    void ExecuteCommand(const TEmailCommand& command) override;
    TTCPBlockSocket& Socket() override { return Pop3()->Sock(); }

private:
    void RunLogin();
    void RunDownload(const TEmailCommand& command);
    void RunLogout();
    void RunOther(const TEmailCommand& command);
    void FillSizes(const std::vector<std::string>& listLines);
    // The downloads at the front of the queue, in order, up to the most that may go ahead.
    std::vector<TKvPop3Send::TNextDownload> NextDownloads() const;
    // On the main thread at the end of a download's events: when the queue goes on with a download and nothing
    // stops it, the worker's next command is taken now and its OnBeginDownMail raised in the same call.
    void BeginNextDownload();
    void PublishProgress();
    void CallProgress(std::int64_t bytes, float rate, int mailNo);
    struct TProgressState;
    // On the main thread: hands the latest published value to OnProgress unless it was handed already.
    static void DeliverProgress(const std::shared_ptr<TProgressState>& state, bool fromPost);

    TEmailSize sizes_;
    mutable std::mutex sizesLock_;
    std::stringstream ownStream_;
    bool streamLent_ = false;  // the own stream is in the hands of OnReciveStreamOk
    int downloadNo_ = 0;       // the message of the current download (worker)
    // Shared with the posted updates, which may arrive after the component is gone.
    std::shared_ptr<TProgressState> progress_;
};

}  // namespace kv
