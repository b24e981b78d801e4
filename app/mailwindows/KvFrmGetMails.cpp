#include "KvFrmGetMails.h"

#include "Exception.h"
#include "ExtImage.h"
#include "KvBuildSettings.h"
#include "KvConfig.h"
#include "KvCurFuncLibsForms.h"
#include "KvLabel.h"
#include "KvMailStore.h"
#include "KvMsgDlgs.h"
#include "KvParseAhead.h"
#include "KvPop3Component.h"
#include "KvProgressBar.h"
#include "KvSmtpSend.h"
#include "KvSpeedButton.h"
#include "KvTextRoutines.h"
#include "PngImage.h"
#include "Thread.h"

#include <QMovie>

#include <algorithm>
#include <charconv>
#include <functional>
#include <sstream>

using kv::TKvPop3Component;

// The forms' own pictures live in this static library; they are registered whenever a mail window is made.
void KvInitMailResources() { Q_INIT_RESOURCE(mail); }

namespace {

// The caption and frame the window had on the platform it was designed on; the skinned frame draws its own inside
// the window, and FormCreate takes 30 pixels off.
constexpr int kDesignedFrameHeight = 34;

const QString kDone = QStringLiteral("完成");
// Between the texts of several messages in the state.
const QString kToldApart = QStringLiteral("；");

QString Q(const std::string& text) { return QString::fromStdString(text); }

template <class T>
T* AddControl(TFrmGetMails* form, const char* name, const TRect& bounds, const QString& caption = {})
{
    T* control = new T(form);
    control->SetName(QString::fromLatin1(name));
    control->SetBoundsRect(bounds);
    if (!caption.isEmpty()) control->SetCaption(caption);
    control->SetParent(form);
    return control;
}

// "n id" of a UIDL listing: the number and the id after the first blank; false for anything else.
bool ParseUidlLine(std::string_view line, int& mailNo, std::string& uid)
{
    line = kv::TrimBlanks(line);
    const std::size_t blank = line.find(' ');
    if (blank == std::string_view::npos) return false;
    const auto [end, error] = std::from_chars(line.data(), line.data() + blank, mailNo);
    if (error != std::errc() || end != line.data() + blank || mailNo < 1) return false;
    uid = std::string(kv::TrimBlanks(line.substr(blank + 1)));
    return !uid.empty();
}

// POP3 port 0 is the protocol's own: 110, or 995 with TLS.
std::string Pop3PortText(std::int32_t port, bool ssl)
{
    if (port == 0) return ssl ? "995" : "110";
    return std::to_string(port);
}

// Runs once the control has taken a new caption, whoever sets it.
void OnTextChanged(TControl* control, std::function<void()> changed)
{
    TWndMethod inherited = control->WindowProc;
    control->WindowProc = [inherited = std::move(inherited), changed = std::move(changed)](TMessage& message) {
        inherited(message);
        if (message.Msg == CM_TEXTCHANGED) changed();
    };
}

}  // namespace

TFrmGetMails::TFrmGetMails(TComponent* owner, bool isSending) : TFormBase1(owner), IsSending(isSending)
{
    KvInitMailResources();
    SetName(QStringLiteral("FrmGetMails"));
    SetCaption(QStringLiteral("收取邮件"));
    SetClientSize(372, 134 + kDesignedFrameHeight);
    Position = poMainFormCenter;
    KvFrmSkin1->SetBorderStyle(bsDialog);

    Image1 = AddControl<TImage>(this, "Image1", Bounds(12, 40, 40, 40));
    Image1->SetCenter(true);
    KvLabel3 = AddControl<TKvLabel>(this, "KvLabel3", Bounds(60, 40, 170, 14), QStringLiteral("正在下载邮件"));
    KvLabel2 = AddControl<TKvLabel>(this, "KvLabel2", Bounds(230, 40, 130, 14));
    KvLabel2->SetAlignment(taRightJustify);
    KvProgressBar1 = AddControl<TKvProgressBar>(this, "KvProgressBar1", Bounds(60, 58, 300, 18));
    KvProgressBar1->SetProgressStyle(prs_Glass);
    KvProgressBar1->SetShowPositionCaption(true);
    KvLabel4 = AddControl<TKvLabel>(this, "KvLabel4", Bounds(60, 80, 300, 14));
    KvLabel4->SetAlignment(taRightJustify);
    KvLabel1 = AddControl<TKvLabel>(this, "KvLabel1", Bounds(10, 100, 352, 2));
    KvLabel1->SetLbStyle(Kv_HSplit);
    KvSpeedButton1 = AddControl<TKvSpeedButton>(this, "KvSpeedButton1", Bounds(296, 108, 64, 22), QStringLiteral("取消"));
    Image1->Picture().LoadFromFile(QStringLiteral(":/mail/GetMails.png"));
    // The state wraps, so that a server's long reply is read whole; the dialog grows with it.
    KvLabel3->SetWordWap(true);
    OnTextChanged(KvLabel3, [this] { FitStateText(); });
    // Esc is the button whatever it reads ("取消" cancels what still runs); Enter once it reads "完成".
    KvSpeedButton1->Cancel = true;
    OnTextChanged(KvSpeedButton1, [this] { KvSpeedButton1->Default = KvSpeedButton1->Caption() == kDone; });

    OnCreate = [this](TObject* sender) { FormCreate(sender); };
    KvSpeedButton1->OnClick = [this](TObject* sender) { KvSpeedButton1Click(sender); };
}

TFrmGetMails::~TFrmGetMails()
{
    // The component's worker may be inside one of the handlers below: it goes while the labels still stand, and
    // before the parses it hands messages to.
    delete Pop3Component;
    Pop3Component = nullptr;
    parses_.reset();
}

void TFrmGetMails::FormCreate(TObject*)
{
    SetHeight(Height() - 30);
    if (IsSending) return;
    Pop3Component = new TKvPop3Component();
    Pop3Component->OnLoged = [this](TObject* s, bool ok, const std::string& msg) { MailLoged(s, ok, msg); };
    Pop3Component->OnReciveStreamOk = [this](TObject* s, int no, bool own, std::stringstream* stream) {
        MailReceived(s, no, own, stream);
    };
    Pop3Component->OnProgress = [this](TObject* s, float rate, int percent) { MailProgress(s, rate, percent); };
    Pop3Component->OnBeginDownMail = [this](TObject* s, int no) { MailBeginDown(s, no); };
    Pop3Component->OnCommandReturn = [this](TObject* s, const std::string& command, int no, bool ok,
                                            const std::string& retstr, const std::vector<std::string>& lines) {
        MailCommandReturn(s, command, no, ok, retstr, lines);
    };
    Pop3Component->OnLogOut = [this](TObject* s, bool ok, const std::string& msg) { MailLogOut(s, ok, msg); };
    Pop3Component->OnError = [this](TObject* s, const std::string& msg) { MailError(s, msg); };
}

// The state is one line at design: each further line of its text moves what lies below down by as much, and the
// dialog grows by as much, never past the height of the screen it is on (a text that long is cut); a shorter text
// gives the room back. The dialog stays inside that screen, moving up when it grows past its bottom.
void TFrmGetMails::FitStateText()
{
    const int growth = std::min(StateGrowthFor(KvLabel3->Caption()), MaxStateGrowth());
    const int delta = growth - stateGrowth_;
    if (delta == 0) return;
    stateGrowth_ = growth;
    KvLabel3->SetHeight(KvLabel3->Height() + delta);
    for (TControl* below : std::initializer_list<TControl*>{KvProgressBar1, KvLabel4, KvLabel1, KvSpeedButton1})
        below->SetTop(below->Top() + delta);
    SetHeight(Height() + delta);
    const TRect area = WorkAreaOf(this);
    if (BoundsRect().Bottom > area.Bottom) SetTop(std::max(area.Top, area.Bottom - Height()));
}

// What the state's lines beyond the first would add to the dialog's height with that text.
int TFrmGetMails::StateGrowthFor(const QString& text)
{
    TCanvas& canvas = KvLabel3->Canvas();
    canvas.Font = KvLabel3->Font();
    TRect needed = Rect(0, 0, KvLabel3->Width(), 0);
    const int height = canvas.DrawText(text, needed, LabelTextFlags(KvLabel3->Alignment(), true) | DT_CALCRECT);
    return std::max(0, height - canvas.TextHeight(text));
}

// The most the state may add: whole lines, the dialog no taller than the work area of its screen.
int TFrmGetMails::MaxStateGrowth()
{
    TCanvas& canvas = KvLabel3->Canvas();
    canvas.Font = KvLabel3->Font();
    const int line = std::max(1, canvas.TextHeight(QStringLiteral("Ag")));
    const int room = std::max(0, WorkAreaOf(this).Height() - (Height() - stateGrowth_));
    return room / line * line;
}

// ---- receive

void TFrmGetMails::BeginReceive(const TKvMailConfig& account, const std::string& mailPath)
{
    address_ = account.EmailAddress();
    store_ = TKvMailStore::Open(mailPath, address_);
    parses_ = std::make_unique<TKvParseAhead>([this](TKvParsedMail& parsed) { StoreParsed(parsed); });
    DeleteAfterReceive = account.ReciveDelete();
    if (CurMailFrame) CurMailFrame->SetReceiving(true);
    KvLabel2->SetCaption(Q(account.Pop3Server()));
    Pop3Component->SetHost(account.Pop3Server());
    Pop3Component->SetPort(Pop3PortText(account.Pop3Port(), account.POP3SSL()));
    Pop3Component->SetUser(account.EmailAddress());
    Pop3Component->SetPassword(account.PWD());
    // The account's SSL flag: TLS from the first byte; without it STLS whenever the server offers it. Both verify
    // the certificate before the password goes out.
    Pop3Component->SetFullSSL(account.POP3SSL());
    Pop3Component->SetAutoTLS(true);
    Pop3Component->SetMessageCeiling(KvBuildSettings::MailCeilingBytes());
    KvLabel3->SetCaption(QStringLiteral("登录...."));
    KvLabel4->SetCaption(QStringLiteral("命令：登录"));
    Show();
    Pop3Component->Login();
}

void TFrmGetMails::MailLoged(TObject*, bool logedIn, const std::string& msgInfo)
{
    connecting_ = false;
    if (!logedIn) {
        // A login again after a lost connection keeps the counts so far.
        if (wanted_.empty()) KvLabel4->SetCaption(QStringLiteral("共收取0封邮件"));
        FailReceive(QStringLiteral("收取发生错误"));
        ShowReceiveError(QStringLiteral("发生错误：") + Q(msgInfo));
        return;
    }
    // A new session: nothing of the one before is asked in it.
    queued_.clear();
    numbers_.clear();
    deletesAsked_.clear();
    current_ = 0;
    listed_ = false;
    loggingOut_ = false;
    connectionGone_ = false;
    settledAtLogin_ = settled_.size();
    KvLabel3->SetCaption(QStringLiteral("正在下载邮件"));
    // One listing of every message's id, run by the worker.
    Pop3Component->AddCommand("Uidl=0");
}

void TFrmGetMails::MailCommandReturn(TObject*, const std::string& command, int mailNo, bool ok,
                                     const std::string& retstr, const std::vector<std::string>& retValues)
{
    if (kv::SameTextAscii(command, "Uidl") && mailNo == 0) {
        ListedUids(ok, retstr, retValues);
        return;
    }
    if (kv::SameTextAscii(command, "Delete") && deletesAsked_.count(mailNo)) {
        // A refused DELE leaves the message on the server; its id is known, so it is not fetched again. One that
        // went with the connection is asked again on the next.
        if (!ok && Pop3Component->LogedIn()) deleteDue_.erase(deletesAsked_[mailNo]);
        deletesAsked_.erase(mailNo);
        NoteConnection();
        GoOn();
        return;
    }
    KvLabel3->SetCaption(QStringLiteral("执行：") + Q(command) + QStringLiteral("返回") +
                         (ok ? QStringLiteral("成功") : QStringLiteral("失败")));
}

void TFrmGetMails::ListedUids(bool ok, const std::string& retstr, const std::vector<std::string>& lines)
{
    if (!ok) {
        if (wanted_.empty()) KvLabel4->SetCaption(QStringLiteral("共收取0封邮件"));
        FailReceive(QStringLiteral("收取发生错误"));
        Pop3Component->Logout();  // nothing was asked of the server yet
        ShowReceiveError(QStringLiteral("发生错误：") + Q(retstr));
        return;
    }
    const std::int64_t ceiling = KvBuildSettings::MailCeilingBytes();
    for (const std::string& line : lines) {
        int mailNo = 0;
        std::string uid;
        if (!ParseUidlLine(line, mailNo, uid) || mailNo > Pop3Component->GetMailCount()) continue;
        if (!numbers_.emplace(uid, mailNo).second) continue;  // an id listed twice is fetched once
        if (store_->Uidl().Contains(uid) || settled_.count(uid) || leftIds_.count(uid)) continue;
        // Not fetched, not deleted: it stays on the server, and the next receive says so again. A message an
        // earlier connection queued is fetched as queued; the ceiling bounds its download all the same.
        if (const std::int64_t size = Pop3Component->GetMailSize(mailNo); size > ceiling && !wanted_.count(uid)) {
            leftIds_.insert(uid);
            leftOnServer_ << QStringLiteral("第%1封邮件过大（%2 MB），已留在服务器上")
                                 .arg(mailNo)
                                 .arg(static_cast<double>(size) / (1 << 20), 0, 'f', 1);
            KvLabel3->SetCaption(leftOnServer_.back());
            continue;
        }
        queued_[mailNo] = uid;
        wanted_.emplace(uid, mailNo);
        Pop3Component->RetrStream(mailNo, nullptr);
    }
    listed_ = true;
    // What an earlier connection left and the server no longer has ends here.
    for (const auto& [uid, firstNo] : wanted_) {
        if (settled_.count(uid) || numbers_.count(uid)) continue;
        settled_.insert(uid);
        failures_ << QStringLiteral("第%1封邮件已不在服务器上").arg(firstNo);
        ended_.insert(uid);
    }
    for (const std::string& uid : std::set<std::string>(deleteDue_)) AskDelete(uid);
    remaining_ = QueuedCount() - static_cast<int>(ended_.size());
    ShowCounts();
    if (queued_.empty()) KvProgressBar1->SetPosition(100);
    GoOn();
}

// DELE for a stored message, on the connection that listed the ids; until then, or once it went, the next
// connection's listing asks it.
void TFrmGetMails::AskDelete(const std::string& uid)
{
    if (!listed_ || connectionGone_ || loggingOut_) return;
    const auto number = numbers_.find(uid);
    if (number == numbers_.end()) {
        deleteDue_.erase(uid);  // no longer on the server
        return;
    }
    if (Pop3Component->AddSessionCommand("Delete=" + std::to_string(number->second)))
        deletesAsked_[number->second] = uid;
}

void TFrmGetMails::MailBeginDown(TObject*, int mailNo)
{
    current_ = mailNo;
    KvProgressBar1->SetPosition(0);
}

void TFrmGetMails::MailProgress(TObject*, float, int percent)
{
    KvProgressBar1->SetPosition(percent);
}

void TFrmGetMails::MailReceived(TObject*, int mailNo, bool, std::stringstream* stream)
{
    const auto queued = queued_.find(mailNo);
    if (queued == queued_.end()) return;
    current_ = 0;
    settled_.insert(queued->second);
    parsing_.push_back(queued->second);
    // The parse runs beside the next downloads; the message is stored when its turn comes.
    parses_->Add(mailNo, stream->str());
}

void TFrmGetMails::StoreParsed(TKvParsedMail& parsed)
{
    if (parsing_.empty()) return;
    const int mailNo = parsed.MailNo;
    const std::string uid = parsing_.front();
    parsing_.pop_front();
    try {
        if (!parsed.Mail) throw Exception(parsed.Error);
        // The file, the record and the UIDL line first: when any fails (it raises), the message stays on the
        // server for the next receive.
        const bool added = store_->StoreReceivedMail(parsed.Bytes, uid, mailNo, *parsed.Mail);
        if (DeleteAfterReceive) {
            deleteDue_.insert(uid);
            AskDelete(uid);
        }
        if (added && CurMailFrame && CurMailFrame->ListsInboxOf(address_))
            CurMailFrame->AddReceivedMail(std::move(parsed.Mail));
    } catch (const std::exception& e) {
        failures_ << QStringLiteral("第%1封邮件保存失败：").arg(mailNo) + QString::fromUtf8(e.what());
        KvLabel3->SetCaption(failures_.back());
    }
    MailEnded(uid);
}

void TFrmGetMails::MailError(TObject*, const std::string& errMsg)
{
    lastError_ = errMsg;
    if (current_ != 0) {
        // A failed download: shown, counted as ended; the message stays on the server for the next receive.
        DownloadFailed(current_, QStringLiteral("第%1封邮件下载失败：").arg(current_) + Q(errMsg));
    } else if (!failed_ && !finished_ && Pop3Component->LogedIn()) {
        KvLabel3->SetCaption(QStringLiteral("发生错误：") + Q(errMsg));
    }
    NoteConnection();
    GoOn();
}

void TFrmGetMails::DownloadFailed(int mailNo, const QString& text)
{
    current_ = 0;
    const auto queued = queued_.find(mailNo);
    if (queued == queued_.end()) return;
    failures_ << text;
    KvLabel3->SetCaption(text);
    settled_.insert(queued->second);
    MailEnded(queued->second);
}

void TFrmGetMails::MailEnded(const std::string& uid)
{
    if (!wanted_.count(uid) || !ended_.insert(uid).second) return;
    remaining_ = QueuedCount() - static_cast<int>(ended_.size());
    ShowCounts();
    GoOn();
}

// Inside the component's events only, where the worker waits: the close that took the connection has happened,
// and the queue it emptied stays empty.
void TFrmGetMails::NoteConnection()
{
    if (!connecting_ && !Pop3Component->LogedIn()) connectionGone_ = true;
}

// The next step once something ended: log out when nothing is left, or see to a connection that went.
void TFrmGetMails::GoOn()
{
    if (failed_ || finished_ || cancelled_ || connecting_) return;
    // Also with a logout asked: the close emptied the queue, the logout with it.
    if (connectionGone_) {
        ConnectionGone();
        return;
    }
    // A connection that went unnoticed here is told by the component's event that follows its close.
    if (loggingOut_ || !listed_ || remaining_ > 0 || !deletesAsked_.empty() || !Pop3Component->LogedIn()) return;
    loggingOut_ = true;
    Pop3Component->Logout();
}

// The connection went with its queue: downloads not yet settled and deletions not yet committed are left.
void TFrmGetMails::ConnectionGone()
{
    const bool downloadsLeft = settled_.size() < wanted_.size();
    const bool deletionsLeft = !deleteDue_.empty() || (DeleteAfterReceive && !parsing_.empty());
    if (!downloadsLeft && !deletionsLeft) {
        // Nothing left on the server; the parses still under way end the receive.
        if (remaining_ == 0) EndReceive();
        return;
    }
    // A connection that settled nothing would go the same way again.
    if (settled_.size() == settledAtLogin_) {
        FailReceive(QStringLiteral("发生错误：") + Q(lastError_));
        return;
    }
    connecting_ = true;
    Pop3Component->Login();
}

void TFrmGetMails::ShowCounts()
{
    KvLabel4->SetCaption(QStringLiteral("共%1，还剩：%2").arg(QueuedCount()).arg(remaining_));
}

void TFrmGetMails::MailLogOut(TObject*, bool, const std::string&)
{
    if (!failed_) EndReceive();
}

void TFrmGetMails::EndReceive()
{
    if (finished_) return;
    finished_ = true;
    KvSpeedButton1->SetCaption(kDone);
    if (CurMailFrame) CurMailFrame->SetReceiving(false);
    // What failed keeps its texts; else the messages left on the server keep theirs. Every message left on the
    // server is told in a box, one a line; so is each failure when the state can only count them.
    QString state = QStringLiteral("信件全部下载完成");
    QStringList boxed = leftOnServer_;
    if (!failures_.isEmpty()) {
        const bool whole = FitsTheState(failures_);
        state = whole ? failures_.join(kToldApart)
                      : QStringLiteral("%1封邮件收取失败，已留在服务器上").arg(failures_.size());
        if (!whole) boxed = failures_ + leftOnServer_;
    } else if (!leftOnServer_.isEmpty()) {
        state = FitsTheState(leftOnServer_) ? leftOnServer_.join(kToldApart)
                                            : QStringLiteral("%1封邮件过大，已留在服务器上").arg(leftOnServer_.size());
    }
    KvLabel3->SetCaption(state);
    SetCaption(QStringLiteral("收取完成"));
    if (!boxed.isEmpty() && !cancelled_)
        MessageBoxOwned(this, boxed.join(QLatin1Char('\n')), QStringLiteral("消息"), mtInformation, {mbOK});
}

// Texts told one after the other fit when the dialog can grow to show them on its screen; one text alone is shown
// as far as the screen holds it.
bool TFrmGetMails::FitsTheState(const QStringList& texts)
{
    return texts.size() == 1 || StateGrowthFor(texts.join(kToldApart)) <= MaxStateGrowth();
}

void TFrmGetMails::FailReceive(const QString& state)
{
    failed_ = true;
    KvLabel3->SetCaption(state);
    KvSpeedButton1->SetCaption(kDone);
    if (CurMailFrame) CurMailFrame->SetReceiving(false);
}

// The box belongs to the dialog: it comes over it. Once the user has cancelled, what the dropped connection still
// reports is its echo, not news.
void TFrmGetMails::ShowReceiveError(const QString& text)
{
    if (cancelled_) return;
    KvCurFuncLibs::ShowErrorBox(text, this);
}

// ---- send

void TFrmGetMails::WatchSend(kv::TKvSmtpSend& client, std::shared_ptr<TSendWatch> watch)
{
    Watch = std::move(watch);
    Watch->Dialog = this;
    std::shared_ptr<TSendWatch> shared = Watch;
    client.Sock().SetOnMonitor([shared](kv::TTCPBlockSocket&, bool writing, std::string_view data) {
        SendMonitor(*shared, writing, data);
    });
    client.Sock().SetOnStatus([shared](kv::TTCPBlockSocket&, kv::THookSocketReason reason, const std::string& value) {
        SendStatus(shared, reason, value);
    });
}

void TFrmGetMails::SendMonitor(TSendWatch& watch, bool, std::string_view data)
{
    if (kv::UpperAscii(data.substr(0, 6)) != "DATA\r\n") return;
    watch.Counting = true;
    watch.Bytes = 0;
    watch.Start = std::chrono::steady_clock::now();
}

void TFrmGetMails::SendStatus(const std::shared_ptr<TSendWatch>& watch, kv::THookSocketReason reason,
                              const std::string& value)
{
    if (reason == kv::HR_SocketClose) {
        // The next send of the window logs in again.
        watch->LogedIn->store(false);
        return;
    }
    if (reason == kv::HR_Error) {
        {
            std::lock_guard<std::mutex> lock(watch->Lock);
            watch->LastError = value;
        }
        if (watch->Cancelled) return;
        kv::TThread::Queue([watch, value] {
            // The box belongs to the send's progress dialog, so it stays above the compose window.
            if (!watch->Cancelled) KvCurFuncLibs::ShowErrorBox(Q(value), watch->Dialog.data());
        });
        return;
    }
    if (reason != kv::HR_WriteCount || !watch->Counting) return;
    std::int64_t count = 0;
    std::from_chars(value.data(), value.data() + value.size(), count);
    if (count <= 10) return;  // the commands around the text
    watch->Bytes += count;
    const std::int64_t size = watch->SendMailSize;
    const std::int64_t percent = size > 0 ? std::min<std::int64_t>(watch->Bytes * 100 / size, 100) : 100;
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::steady_clock::now() - watch->Start).count();
    const double rate = static_cast<double>(watch->Bytes) * 1000.0 / (static_cast<double>(std::max<std::int64_t>(elapsed, 1)) * 1024.0);
    {
        std::lock_guard<std::mutex> lock(watch->Lock);
        watch->Percent = static_cast<int>(percent);
        watch->Rate = rate;
        if (watch->Posted) return;
        watch->Posted = true;
    }
    // One update at a time on its way; it shows the latest values when it arrives.
    kv::TThread::Queue([watch] {
        int shownPercent = 0;
        double shownRate = 0;
        {
            std::lock_guard<std::mutex> lock(watch->Lock);
            watch->Posted = false;
            shownPercent = watch->Percent;
            shownRate = watch->Rate;
        }
        if (TFrmGetMails* dialog = watch->Dialog) dialog->ShowSendProgress(shownPercent, shownRate);
    });
}

void TFrmGetMails::ShowSendProgress(int percent, double rate)
{
    KvProgressBar1->SetPosition(std::min(percent, 100));
    KvLabel4->SetCaption(RateText(rate));
}

QString TFrmGetMails::RateText(double rate) { return QString::number(rate, 'f', 2) + QStringLiteral("KB/S"); }

void TFrmGetMails::ShowSendPicture(const QString& path)
{
    if (!movie_) {
        movie_ = new QMovie(this);
        QObject::connect(movie_, &QMovie::frameChanged, this, [this] {
            auto frame = std::make_unique<TPngImage>();
            frame->Image() = movie_->currentImage().convertToFormat(QImage::Format_ARGB32);
            Image1->Picture().SetGraphic(std::move(frame));
        });
    }
    movie_->stop();
    movie_->setFileName(path);
    if (movie_->isValid()) movie_->start();
}

// ---- the button

void TFrmGetMails::KvSpeedButton1Click(TObject*)
{
    Hide();
    if (!IsSending && CurMailFrame) CurMailFrame->SetReceiving(false);
    if (KvSpeedButton1->Caption() != kDone) {
        cancelled_ = true;
        if (IsSending)
            CancelSend();
        else
            CancelReceive();
    }
    Release();
}

void TFrmGetMails::CancelSend()
{
    if (Watch) Watch->Cancelled = true;
    if (SendAbortEvent) SendAbortEvent->SetEvent();
    if (!SmtpSend) return;
    SmtpSend->Abort();
    SmtpSend->Sock().CloseSocket();
}

void TFrmGetMails::CancelReceive()
{
    TKvPop3Component* pop = Pop3Component;
    pop->Abort();
    // The connection goes at once, a read that waits for the server included: no QUIT, so nothing asked in it
    // (deletions among it) takes effect.
    pop->Pop3()->Sock().CloseSocket();
    kv::WaitPumping([pop] { return pop->Aborted() || !pop->LogedIn(); }, 1000);
    pop->Logout();
    kv::WaitPumping([pop] { return !pop->LogedIn(); }, kv::INFINITE_WAIT);
}
