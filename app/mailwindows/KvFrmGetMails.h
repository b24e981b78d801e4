// TFrmGetMails: the small modeless window of a mail receive or a mail send.
//
// Receive: the dialog owns the POP3 component. After the login the worker lists every message's unique id once;
// each message the account's UIDL file does not know is queued for download, parsed while the next ones download,
// stored in order (its ".eml" file, its index record, its UIDL line, then DELE queued for the worker when the
// account deletes after receiving) and listed in the mail page while the page shows that inbox; once every queued
// download has ended and every DELE has been answered the dialog logs out. A connection that goes while work is
// left (a message longer than it was listed closes it) takes its queue with it: the dialog logs in again for the
// rest, as long as the connection before settled a download, so one receive opens at most one connection more than
// it has messages, and a message that failed is not asked for again within it. It always ends with "完成", telling
// what failed.
// Send: the dialog watches the compose window's SMTP socket and shows percent and rate of the DATA transfer.
// Its button (Esc, and Enter once it reads "完成") cancels what still runs; closed by the button, the dialog frees
// itself once its handler has returned. Its state wraps, the dialog growing under it within the screen.
#pragma once

#include "BlockSocket.h"
#include "FrmBase1.h"
#include "KvEmailCommon.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

class QMovie;
class TImage;
class TKvLabel;
class TKvMailConfig;
class TKvMailStore;
class TKvParseAhead;
struct TKvParsedMail;
class TKvProgressBar;
class TKvSpeedButton;
class TSendThread;

namespace kv {
class TEvent;
class TKvPop3Component;
class TKvSmtpSend;
}  // namespace kv

// Registers the mail windows' own pictures (":/mail/...").
void KvInitMailResources();

// The mail page as a receive and the compose window use it. The page owns the dialog of its receive, so it outlives it.
class TKvMailFrameLink {
public:
    virtual ~TKvMailFrameLink() = default;
    // Whether the page lists the inbox of that account now.
    virtual bool ListsInboxOf(const std::string& address) const = 0;
    // A received message joins the page's list under "未读的信件" (the group made when missing); the page owns it.
    virtual void AddReceivedMail(std::unique_ptr<TKvMimeObj> mail) = 0;
    // The page's receive-running flag.
    virtual void SetReceiving(bool running) = 0;
    // The addresses of the accounts in the page's tree, for the compose window's sender list.
    virtual std::vector<std::string> AccountAddresses() const { return {}; }
};

class TFrmGetMails;

// What a send's socket hooks share with the dialog and the compose window. The hooks run on the send thread and
// count here; every change of a control goes to the main thread. Hooks still running after the dialog went find
// it gone.
struct TSendWatch {
    explicit TSendWatch(std::shared_ptr<std::atomic<bool>> logedIn) : LogedIn(std::move(logedIn)) {}

    // The compose window's flag: its SMTP connection is open and logged in.
    std::shared_ptr<std::atomic<bool>> LogedIn;
    // The 100 percent of the send; set before the send thread starts.
    std::int64_t SendMailSize = 0;
    // The user cancelled the send: socket errors that follow are its echo, not news.
    std::atomic<bool> Cancelled{false};
    // Main thread only.
    QPointer<TFrmGetMails> Dialog;

    // Send thread only.
    bool Counting = false;  // DATA has been written
    std::int64_t Bytes = 0;
    std::chrono::steady_clock::time_point Start;

    // Shared, under Lock.
    std::mutex Lock;
    std::string LastError;
    int Percent = 0;
    double Rate = 0;
    bool Posted = false;  // an update is on its way to the main thread
};

class TFrmGetMails : public TFormBase1 {
public:
    // IsSending decides at creation whether the dialog makes a POP3 component.
    TFrmGetMails(TComponent* owner, bool isSending);
    ~TFrmGetMails() override;

    TImage* Image1;
    TKvLabel* KvLabel1;  // rule
    TKvLabel* KvLabel2;  // the server host
    TKvLabel* KvLabel3;  // the state
    TKvLabel* KvLabel4;  // counts, or the rate of a send
    TKvProgressBar* KvProgressBar1;
    TKvSpeedButton* KvSpeedButton1;

    // ---- set by the opener
    const bool IsSending;
    TKvMailFrameLink* CurMailFrame = nullptr;  // the page of a receive
    bool DeleteAfterReceive = false;
    kv::TKvPop3Component* Pop3Component = nullptr;  // owned; receive only
    // A send: the compose window's thread (null once it ended), its abort event, its client and the watch.
    TSendThread* SendThread = nullptr;
    kv::TEvent* SendAbortEvent = nullptr;
    kv::TKvSmtpSend* SmtpSend = nullptr;
    std::shared_ptr<TSendWatch> Watch;

    // The start of a receive from the account (the mail page's "收取"): its store under mailPath, the component's
    // settings, the labels; the dialog is shown and the login begins.
    void BeginReceive(const TKvMailConfig& account, const std::string& mailPath);
    // A send: hooks the client's socket to the watch (the dialog's SendMonitor and SendStatus).
    void WatchSend(kv::TKvSmtpSend& client, std::shared_ptr<TSendWatch> watch);
    // The animated picture of a send, from the program folder.
    void ShowSendPicture(const QString& path);

    void FormCreate(TObject* sender);
    void MailLoged(TObject* sender, bool logedIn, const std::string& msgInfo);
    void MailReceived(TObject* sender, int mailNo, bool isStreamCreateIn, std::stringstream* stream);
    void MailLogOut(TObject* sender, bool outOk, const std::string& msgInfo);
    void MailProgress(TObject* sender, float rate, int percent);
    void MailBeginDown(TObject* sender, int mailNo);
    void MailCommandReturn(TObject* sender, const std::string& command, int mailNo, bool ok, const std::string& retstr,
                           const std::vector<std::string>& retValues);
    void MailError(TObject* sender, const std::string& errMsg);
    // The send's socket hooks, on the send thread: they count in the watch and post what the controls show.
    static void SendMonitor(TSendWatch& watch, bool writing, std::string_view data);
    static void SendStatus(const std::shared_ptr<TSendWatch>& watch, kv::THookSocketReason reason,
                           const std::string& value);
    void KvSpeedButton1Click(TObject* sender);

    // Main thread: what the watch shows.
    void ShowSendProgress(int percent, double rate);
    // The rate as KvLabel4 shows it: "0.00" + "KB/S".
    static QString RateText(double rate);

    // The receive so far: the messages it set out to fetch, on any of its connections.
    int QueuedCount() const { return static_cast<int>(wanted_.size()); }
    int Remaining() const { return remaining_; }
    const std::string& AccountAddress() const { return address_; }
    TKvMailStore* Store() const { return store_.get(); }

private:
    void ListedUids(bool ok, const std::string& retstr, const std::vector<std::string>& lines);
    void AskDelete(const std::string& uid);
    void StoreParsed(TKvParsedMail& parsed);
    void DownloadFailed(int mailNo, const QString& text);
    void MailEnded(const std::string& uid);
    void NoteConnection();
    void GoOn();
    void ConnectionGone();
    void EndReceive();
    bool FitsTheState(const QStringList& texts);
    void ShowCounts();
    void FailReceive(const QString& state);
    void ShowReceiveError(const QString& text);
    void CancelReceive();
    void CancelSend();
    void FitStateText();
    int StateGrowthFor(const QString& text);
    int MaxStateGrowth();

    std::string address_;
    std::shared_ptr<TKvMailStore> store_;
    std::unique_ptr<TKvParseAhead> parses_;
    // The whole receive, by unique id.
    std::map<std::string, int> wanted_;  // the messages queued on any connection, with their first number
    std::set<std::string> settled_;      // received or failed: not asked for again
    std::set<std::string> ended_;        // stored or failed
    std::deque<std::string> parsing_;    // received and handed to the parses, in their order
    std::set<std::string> deleteDue_;    // stored, to go from the server; asked again on a new connection
    std::set<std::string> leftIds_;      // over the ceiling, told once
    int remaining_ = 0;
    std::size_t settledAtLogin_ = 0;  // settled_ when the connection began
    std::string lastError_;
    bool connecting_ = false;       // a login runs
    bool failed_ = false;           // the receive ended in an error
    bool finished_ = false;         // the receive ended and said how
    bool cancelled_ = false;        // the button cancelled what still ran
    QStringList failures_;          // what was said of each message that failed, told again at the end
    QStringList leftOnServer_;      // what was said of each message over the ceiling, told again at the end
    // The connection now open; its message numbers are its own.
    std::map<int, std::string> queued_;        // message number -> unique id, of its downloads
    std::map<std::string, int> numbers_;       // unique id -> message number, from its listing
    std::map<int, std::string> deletesAsked_;  // DELE commands queued and not yet answered
    int current_ = 0;                 // the download begun and not yet received
    bool listed_ = false;             // its ids were listed
    bool loggingOut_ = false;
    bool connectionGone_ = false;     // one of its events found it closed
    QMovie* movie_ = nullptr;
    int stateGrowth_ = 0;  // what the state's lines beyond the first added to the dialog's height
};
