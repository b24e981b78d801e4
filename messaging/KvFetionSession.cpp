/*
 * Runs the client's background reading. A listener thread reads and dispatches packets from the
 * main connection. A pool of work items gives each chat session its own thread and socket to a
 * relay. The listener and every work item read inside Synchronize, and each backs off to a single
 * non-blocking poll when TReadScope reports a nested read; the listener also stands aside while
 * ListenWaitEvent is set. OpenSession asks the main connection for a relay, connects a free or new
 * item, registers the session there and enters it in an address index under the peer's URI; Close
 * and Release undo this. A Qt timer closes idle sessions and trims spare items back towards
 * kBaseItems.
 */
#include "KvFetionSession.h"

#include "BlockSocket.h"
#include "KvFetion.h"
#include "KvTextRoutines.h"

#include <QTimer>

#include <algorithm>
#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

// The listener sleeps this long while a synchronous wait holds the connection, and waits this long
// on the abort event between reads.
constexpr int kListenStep = 5;      // ms between the listener's looks at its events
// This wait applies only to a read that is not nested in another read; a nested one polls with
// CanRead(0) instead.
constexpr int kMainReadWait = 100;  // ms the listener's read waits for the main connection
// An item waits this long between looks after a nested look found nothing, and 1 ms otherwise.
constexpr int kIdleLookStep = 10;   // ms before a session looks again after a look that found nothing

}  // namespace

namespace KvFetion {

bool ParseRelay(const std::string& text, std::string& host, std::string& port, std::string& credential)
{
    const std::size_t comma = text.find(',');
    if (comma == std::string::npos) return false;
    const std::string addresses = kv::TextBetween(text.substr(0, comma), "\"", "\"");
    const std::string first = addresses.substr(0, addresses.find(';'));
    // The last colon is taken, so every earlier colon stays in the host.
    const std::size_t colon = first.rfind(':');
    credential = kv::TextBetween(text.substr(comma + 1), "credential=\"", "\"");
    if (colon == std::string::npos || colon == 0 || credential.empty()) return false;
    host = first.substr(0, colon);
    port = first.substr(colon + 1);
    return !port.empty() && port.find_first_not_of("0123456789") == std::string::npos;
}

}  // namespace KvFetion

// ---- the listener

void TKvListenThread::Execute()
{
    // The thread ends only when the client is stopped or its abort event is set.
    for (;;) {
        if (client_.ListenWaitEvent().IsSet()) {  // a synchronous wait owns the connection
            if (client_.Stopped()) return;        // a sign-out inside that wait waits for this thread
            std::this_thread::sleep_for(std::chrono::milliseconds(kListenStep));
            continue;
        }
        if (client_.Stopped()) return;
        if (client_.AbortEvent().WaitFor(kListenStep)) return;
        // Each read runs through Synchronize, so a dispatch never overlaps a work item's dispatch.
        Synchronize([this] { ReadMain(); });
    }
}

void TKvListenThread::ReadMain()
{
    TKvFetion& c = client_;
    // A wait that began after this call was asked for reads the connection itself.
    if (c.Stopped() || !c.LogedIn() || c.ListenWaitEvent().IsSet()) return;
    // listenerCalls_ counts listener reads in progress; TDepth lowers it again on every return
    // path.
    ++c.listenerCalls_;
    struct TDepth {
        int& depth;
        ~TDepth() { --depth; }
    } depth{c.listenerCalls_};
    TKvFetion::TReadScope scope(c);

    const bool data = scope.nested ? c.MainSocket().CanRead(0) : c.WaitForData(c.MainSocket(), kMainReadWait);
    if (data && !c.ListenWaitEvent().IsSet() && !c.Stopped()) {
        TKvFetionPackage packet;
        // After the first packet, the loop keeps reading what is already queued and leaves on the
        // first read that is not a whole packet.
        KvFetion::TReadResult result = c.ReadPackage(packet, 0);
        while (result == KvFetion::Read_Packet) {
            c.Dispatch(packet, nullptr);
            // A dispatch may sign out or begin a synchronous wait; from then on that code owns the
            // socket, so the listener must not read again.
            if (c.Stopped() || c.ListenWaitEvent().IsSet()) return;
            std::this_thread::yield();
            kv::ProcessMessages();
            result = c.ReadPackage(packet, 10);
        }
    }
    // A closed main socket while the client is still signed in means the server dropped the
    // connection.
    if (!c.Stopped() && c.LogedIn() && !c.MainSocket().IsOpen()) {
        c.Stop(TKvFetion::TStopReason::Dropped);
        return;
    }
    kv::ProcessMessages();
}

// ---- work items

TKvSessionWorkItem::TKvSessionWorkItem(TKvFetion* client, TKvSessionSocketPool* pool)
    : client_(client),
      pool_(pool),
      socket_(std::make_unique<kv::TTCPBlockSocket>()),
      waitDataEvent_(KvFetion::UniqueEventName(client ? client->Name() : "", "WaitData")),
      hasWorkEvent_(KvFetion::UniqueEventName(client ? client->Name() : "", "_1HasWork")),
      freeEvent_(KvFetion::UniqueEventName(client ? client->Name() : "", "_1Free"))
{
    // A fresh item's packet starts from these CallId and CSeq values.
    packet_.CallId = 4;
    packet_.CSeq = 4;
    if (client_) LastRead = client_->TickCount();
}

TKvSessionWorkItem::~TKvSessionWorkItem()
{
    // Setting both events ends both of Execute's waits, so WaitFor can join the thread before the
    // socket and events are destroyed.
    freeEvent_.SetEvent();
    waitDataEvent_.SetEvent();
    WaitFor();
}

bool TKvSessionWorkItem::Ending()
{
    // True once the item is freed, its reading round is told to stop, or the client aborts; reads
    // check this between steps.
    return freeEvent_.IsSet() || waitDataEvent_.IsSet() || (client_ && client_->AbortEvent().IsSet());
}

void TKvSessionWorkItem::Execute()
{
    if (!client_) return;
    kv::TEvent& abort = client_->AbortEvent();
    for (;;) {
        // Only hasWorkEvent_ (index 2) starts a reading round; freeEvent_ or an abort ends the
        // thread, and a thread that has ended is replaced in FindFreeIndex.
        if (kv::WaitForEvents({&freeEvent_, &abort, &hasWorkEvent_}, kv::INFINITE_WAIT) != 2) return;
        reading_.store(true);
        waitDataEvent_.ResetEvent();
        bool idle = false;
        // The round lasts until waitDataEvent_, freeEvent_ or the abort is set, or the client
        // stops; freeEvent_ stays set, so the outer wait then returns.
        while (!client_->Stopped() &&
               kv::WaitForEvents({&freeEvent_, &abort, &waitDataEvent_}, idle ? kIdleLookStep : 1) ==
                   kv::WAIT_TIMEOUT_INDEX)
            Synchronize([this, &idle] {
                ReadOne();
                idle = idleLook_;
            });
        // Both events are reset so the next StartWork begins a new round and a stale stop signal
        // does not end it at once.
        waitDataEvent_.ResetEvent();
        hasWorkEvent_.ResetEvent();
        reading_.store(false);
    }
}

bool TKvSessionWorkItem::Connect(const std::string& host, const std::string& port)
{
    socket_->CloseSocket();
    // Binding to port 0 lets the system pick the local address and port for each new connection.
    socket_->Bind("0.0.0.0", "0");
    if (client_) {
        socket_->SetConnectionTimeout(client_->Timeout());
        socket_->SetSendTimeout(client_->Timeout());
    }
    socket_->Connect(host, port);
    // Resetting LastRead stops the cleanup timer from closing a session that has just connected.
    if (client_) LastRead = client_->TickCount();  // a new conversation is not idle
    return socket_->LastError() == 0;
}

void TKvSessionWorkItem::SendPacket()
{
    // On a closed socket nothing is sent and the packet is dropped.
    if (socket_->IsOpen()) socket_->SendString(packet_.Text);
}

void TKvSessionWorkItem::Disconnect()
{
    socket_->CloseSocket();
    Peer.clear();
    // Disconnect does not touch the pool's address index; Release removes the item from it.
    Contact = nullptr;
    MessageWaiting = false;
    PeerEntered = false;
}

void TKvSessionWorkItem::Close()
{
    // Setting waitDataEvent_ first ends the reading round before the session-end packet goes out.
    waitDataEvent_.SetEvent();
    if (socket_->IsOpen()) {
        packet_.BuildSessionEnd(client_ ? client_->SipcUser() : TKvSipcUser{});
        SendPacket();
    }
    Release();
}

void TKvSessionWorkItem::Release()
{
    waitDataEvent_.SetEvent();
    // Peer is copied because Disconnect clears it before the pool is told which address to remove.
    const std::string peer = Peer;
    Disconnect();
    if (pool_) pool_->Leave(peer);
}

void TKvSessionWorkItem::StartWork()
{
    // The event is set before Start, so the thread's first wait passes at once.
    hasWorkEvent_.SetEvent();
    Start();
}

void TKvSessionWorkItem::ReadOne()
{
    idleLook_ = false;
    if (!client_ || client_->Stopped() || Ending()) return;
    TKvFetion::TReadScope scope(*client_);
    // When nested inside another read, the item only polls once, and an empty poll makes Execute
    // wait kIdleLookStep before the next look.
    if (scope.nested) {
        idleLook_ = !socket_->CanRead(0);
        if (idleLook_) return;
    } else {
        // Otherwise the item polls in 1 ms steps, pumping messages, for up to the pool's ReadWait,
        // or 5000 ms without a pool.
        const auto until = Clock::now() + std::chrono::milliseconds(pool_ ? pool_->ReadWait() : 5000);
        while (!socket_->CanRead(1)) {
            if (Ending() || client_->Stopped() || Clock::now() >= until) return;
            kv::ProcessMessages();
            std::this_thread::yield();
        }
    }
    if (Ending() || client_->Stopped()) return;
    LastRead = client_->TickCount();
    TKvFetionPackage packet;
    const KvFetion::TReadResult result = client_->ReadPackage(*socket_, packet, 1, client_->SessionReadOptions());
    if (result == KvFetion::Read_Packet && !packet.IsEmpty()) {
        client_->Dispatch(packet, this);
    } else if (result == KvFetion::Read_Broken || !socket_->IsOpen()) {
        Release();  // the relay dropped the line, or the stream is out of step
    }
    kv::ProcessMessages();
}

// ---- the pool

TKvSessionSocketPool::TKvSessionSocketPool(TKvFetion& client) : client_(client), cleanupTimer_(std::make_unique<QTimer>())
{
    {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        // The pool always starts with kBaseItems items, none of them connected.
        for (int i = 0; i < kBaseItems; ++i) items_.push_back(NewItem());
    }
    cleanupTimer_->setInterval(kCleanupInterval);
    QObject::connect(cleanupTimer_.get(), &QTimer::timeout, [this] { OnCleanupTimer(); });
    cleanupTimer_->start();
}

TKvSessionSocketPool::~TKvSessionSocketPool()
{
    cleanupTimer_->stop();
    FreeAll();
}

// QTimer::start with an interval restarts the timer with that interval.
void TKvSessionSocketPool::SetCleanupInterval(int ms) { cleanupTimer_->start(ms); }

int TKvSessionSocketPool::Count()
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return static_cast<int>(items_.size());
}

TKvSessionWorkItem* TKvSessionSocketPool::Item(int index)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    // Gives nullptr for an index outside the items.
    return index >= 0 && index < static_cast<int>(items_.size()) ? items_[static_cast<std::size_t>(index)].get()
                                                                  : nullptr;
}

std::unique_ptr<TKvSessionWorkItem> TKvSessionSocketPool::NewItem()
{
    return std::make_unique<TKvSessionWorkItem>(&client_, this);
}

TKvSessionWorkItem* TKvSessionSocketPool::Add(std::unique_ptr<TKvSessionWorkItem> item)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    items_.push_back(std::move(item));
    return items_.back().get();
}

int TKvSessionSocketPool::FindFreeIndex()
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    for (std::size_t i = 0; i < items_.size(); ++i) {
        // Returns the first free item's index, or -1 when every item is busy.
        if (!items_[i]->IsFree()) continue;
        // A thread that an abort or a sign-out ended cannot run again: a new item takes its place.
        if (items_[i]->Finished()) items_[i] = NewItem();
        return static_cast<int>(i);
    }
    return -1;
}

TKvSessionWorkItem* TKvSessionSocketPool::FindByAddress(const std::string& uri)
{
    // The search takes no lock and compares ASCII case-insensitively, so URIs that differ only in
    // letter case find the same session.
    for (const auto& [address, item] : addressIndex_)
        if (kv::SameTextAscii(address, uri)) return item;
    return nullptr;
}

// Enter does not check for an existing entry, so duplicates are possible; Leave removes only the
// first match.
void TKvSessionSocketPool::Enter(TKvSessionWorkItem& item) { addressIndex_.emplace_back(item.Peer, &item); }

void TKvSessionSocketPool::Leave(const std::string& uri)
{
    auto found = std::find_if(addressIndex_.begin(), addressIndex_.end(),
                              [&](const auto& entry) { return kv::SameTextAscii(entry.first, uri); });
    if (found != addressIndex_.end()) addressIndex_.erase(found);
}

TKvSessionWorkItem* TKvSessionSocketPool::OpenSession(TKvFetionContact& contact)
{
    // An open session to the contact is reused, and no request is sent.
    if (TKvSessionWorkItem* open = FindByAddress(contact.Uri)) return open;
    std::lock_guard<std::recursive_mutex> guard(lock_);

    TKvFetionPackage& main = client_.MainPacket();
    main.BuildStartChat(client_.SipcUser());
    client_.SendMain(main);
    std::string answer;
    int code = 0;
    // The relay address and credential come from the answer to the start-chat request; a failed
    // wait or an answer that does not parse gives nullptr.
    if (!client_.WaitAnswer("S", answer, code)) return nullptr;
    std::string host, port, credential;
    if (!KvFetion::ParseRelay(answer, host, port, credential)) return nullptr;

    // The item is chosen after the wait: what the wait dispatched may have taken one.
    std::unique_ptr<TKvSessionWorkItem> fresh;
    const int index = FindFreeIndex();
    // When every item is busy, a new one is made. It joins items_ only after registration
    // succeeds, so on failure the unique_ptr destroys it.
    if (index < 0) fresh = NewItem();
    TKvSessionWorkItem* item = fresh ? fresh.get() : items_[static_cast<std::size_t>(index)].get();
    if (!item->Connect(host, port)) {
        item->Disconnect();
        return nullptr;
    }
    item->Peer = contact.Uri;  // taken from here on
    if (!client_.RegisterSession(*item, credential, code)) {
        item->Disconnect();
        // A registration failure is reported as code 408 unless the client has stopped meanwhile.
        if (!client_.Stopped()) client_.ReportError(408, KvFetion::ErrorText(408));
        return nullptr;
    }
    item->Contact = &contact;
    if (fresh) item = Add(std::move(fresh));
    Enter(*item);
    return item;
}

void TKvSessionSocketPool::CloseByAddress(const std::string& uri)
{
    const std::string address = uri;  // uri may be the index's own entry, which Close removes
    if (TKvSessionWorkItem* item = FindByAddress(address)) item->Close();
    // Each pass through CloseAll removes at least one index entry this way, because the address
    // came from the index itself, so that loop always ends.
    Leave(address);
}

void TKvSessionSocketPool::CloseAll()
{
    while (!addressIndex_.empty()) CloseByAddress(addressIndex_.back().first);
}

void TKvSessionSocketPool::FreeAll()
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    addressIndex_.clear();
    while (!items_.empty()) {
        std::unique_ptr<TKvSessionWorkItem> item = std::move(items_.back());
        items_.pop_back();
        // Items are destroyed from the back under the lock, and each destructor joins that item's
        // thread.
        item.reset();  // FreeEvent and WaitDataEvent set, its thread waited for
    }
}

void TKvSessionSocketPool::ForgetContacts()
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    // Sessions stay open but no longer point at their contacts.
    for (auto& item : items_) item->Contact = nullptr;
}

void TKvSessionSocketPool::OnCleanupTimer()
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    const std::uint32_t now = client_.TickCount();
    // The subtraction is unsigned 32-bit, so it survives tick wrap: now = 5 and LastRead =
    // 4294967291 give 10.
    const auto idle = [now](const TKvSessionWorkItem* item) { return now - item->LastRead; };
    // The walk runs backwards, and Close shrinks the index as it goes, so every position is
    // checked against the current size.
    for (auto entry = addressIndex_.size(); entry-- > 0;) {
        if (entry >= addressIndex_.size()) continue;
        TKvSessionWorkItem* item = addressIndex_[entry].second;
        if (idle(item) > kIdleTime) item->Close();
    }
    std::vector<TKvSessionWorkItem*> spare;
    for (auto& item : items_)
        if (item->IsFree()) spare.push_back(item.get());
    // The longest-idle free items come first, with ties kept in pool order. With kBaseItems + 3
    // items of which five are free, the three idlest free ones are destroyed.
    std::stable_sort(spare.begin(), spare.end(),
                     [&](const TKvSessionWorkItem* a, const TKvSessionWorkItem* b) { return idle(a) > idle(b); });
    for (TKvSessionWorkItem* item : spare) {
        if (items_.size() <= static_cast<std::size_t>(kBaseItems)) break;
        auto found = std::find_if(items_.begin(), items_.end(), [item](const auto& p) { return p.get() == item; });
        std::unique_ptr<TKvSessionWorkItem> gone = std::move(*found);
        items_.erase(found);
        gone.reset();  // FreeEvent set, its thread waited for
    }
}
