// Conversations of the Fetion client: the listener thread of the main connection, the work items that hold one
// conversation each on a relay connection, and their pool.
//
// The threads only wait on events and hand every read to the main thread (kv::TThread::Synchronize), where the
// packets are dispatched (TKvFetion::Dispatch). All sockets are used on the main thread only.
//
//   TKvSessionWorkItem* s = client.SessionPool().OpenSession(contact);  // StartChat, relay, register
//   ... the peer's "UserEntered" starts the item reading; "UserLeft" or Close ends the conversation
#pragma once

#include "Event.h"
#include "KvFetionPackage.h"
#include "Thread.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class QTimer;
class TKvFetion;
class TKvFetionContact;
class TKvSessionSocketPool;

namespace kv {
class TTCPBlockSocket;
}

// Reads the main connection while the client is signed in: between the synchronous waits of the main thread it
// hands ReadMain to the main thread, which dispatches what arrived.
class TKvListenThread : public kv::TThread {
public:
    explicit TKvListenThread(TKvFetion& client) : client_(client) {}
    ~TKvListenThread() override { WaitFor(); }

protected:
    void Execute() override;

private:
    void ReadMain();  // main thread

    TKvFetion& client_;
};

// One conversation on a relay connection; the thread reads it once the peer has entered.
class TKvSessionWorkItem : public kv::TThread {
public:
    TKvSessionWorkItem(TKvFetion* client, TKvSessionSocketPool* pool);
    ~TKvSessionWorkItem() override;

    kv::TTCPBlockSocket& Socket() { return *socket_; }
    TKvFetionPackage& Packet() { return packet_; }
    kv::TEvent& WaitDataEvent() { return waitDataEvent_; }
    kv::TEvent& HasWorkEvent() { return hasWorkEvent_; }
    kv::TEvent& FreeEvent() { return freeEvent_; }

    // Its thread runs its read loop.
    bool IsReading() const { return !Suspended() && reading_.load(); }
    // Not reading and holding no conversation: it can serve a new one.
    bool IsFree() const { return !IsReading() && Peer.empty(); }

    // Closes the connection, drops buffered bytes, binds to "0.0.0.0" port "0", connects. True without error.
    bool Connect(const std::string& host, const std::string& port);
    // Sends the packet's text as built.
    void SendPacket();
    // Ends the conversation: the read loop stops, "B" goes to the relay, the connection closes and the peer's
    // address leaves the pool's index.
    void Close();
    // Ends the conversation without a word to the relay (the peer left, or the line dropped): the read loop
    // stops, the connection closes and the address leaves the index.
    void Release();
    // Closes the connection only (a registration that failed).
    void Disconnect();
    // The peer entered, or the item must read from now on: HasWorkEvent set and the thread started.
    void StartWork();
    // Main thread: reads one packet of the session and dispatches it. A relay that dropped the line ends the
    // conversation.
    void ReadOne();

    std::string Peer;        // SIP address of the other party; the key in the pool's address index
    std::string EventName;   // N value of its messages: "CatMsg", "SendSMS" or "SendCatSMS"
    TKvFetionContact* Contact = nullptr;  // for whom the user opened it; cleared when the contacts go
    std::uint32_t LastRead = 0;           // tick of the last packet that began to arrive
    bool MessageWaiting = false;          // the packet holds a message for when the peer enters
    bool PeerEntered = false;             // the peer's "UserEntered" came

protected:
    void Execute() override;

private:
    bool Ending();  // Free, Abort or WaitData set
    bool idleLook_ = false;  // the last ReadOne found nothing at once

    TKvFetion* client_;
    TKvSessionSocketPool* pool_;
    std::unique_ptr<kv::TTCPBlockSocket> socket_;
    TKvFetionPackage packet_;
    kv::TEvent waitDataEvent_;
    kv::TEvent hasWorkEvent_;
    kv::TEvent freeEvent_;
    std::atomic<bool> reading_{false};
};

// The work items of a client: nine at start, one more when all serve a conversation, trimmed back to nine by the
// 12-minute clean-up, which also ends conversations idle for 20 minutes.
class TKvSessionSocketPool {
public:
    static constexpr int kBaseItems = 9;
    static constexpr int kCleanupInterval = 720000;    // ms
    static constexpr std::uint32_t kIdleTime = 1200000;  // ms

    explicit TKvSessionSocketPool(TKvFetion& client);
    ~TKvSessionSocketPool();
    TKvSessionSocketPool(const TKvSessionSocketPool&) = delete;
    TKvSessionSocketPool& operator=(const TKvSessionSocketPool&) = delete;

    // The lock of the item list; the main thread holds it while it chooses, adds or removes items.
    std::recursive_mutex& Lock() { return lock_; }
    int Count();
    TKvSessionWorkItem* Item(int index);
    // Under the lock: the first free item, or -1.
    int FindFreeIndex();
    // A new suspended item, not yet in the list.
    std::unique_ptr<TKvSessionWorkItem> NewItem();
    // Adds a new item to the list.
    TKvSessionWorkItem* Add(std::unique_ptr<TKvSessionWorkItem> item);

    TKvSessionWorkItem* FindByAddress(const std::string& uri);
    // Registers a conversation under its peer's address.
    void Enter(TKvSessionWorkItem& item);
    void Leave(const std::string& uri);
    int SessionCount() const { return static_cast<int>(addressIndex_.size()); }

    // The contact's conversation, opened when needed (StartChat on the main connection, then the relay); null
    // when it could not be opened.
    TKvSessionWorkItem* OpenSession(TKvFetionContact& contact);
    void CloseByAddress(const std::string& uri);
    void CloseAll();
    void FreeAll();
    // Forgets the contacts the items point to (they are about to be freed).
    void ForgetContacts();

    // The clean-up tick: idle conversations end, the free items beyond nine go, the oldest first.
    void OnCleanupTimer();
    void SetCleanupInterval(int ms);
    // How long a session read waits on the main thread for a packet to begin (5000 ms).
    int ReadWait() const { return readWait_; }
    void SetReadWait(int ms) { readWait_ = ms; }

private:
    TKvFetion& client_;
    std::recursive_mutex lock_;
    std::vector<std::unique_ptr<TKvSessionWorkItem>> items_;
    std::vector<std::pair<std::string, TKvSessionWorkItem*>> addressIndex_;  // case-insensitive look-up
    std::unique_ptr<QTimer> cleanupTimer_;
    int readWait_ = 5000;
};

namespace KvFetion {

// The relay of a StartChat answer or an invitation: CS address="host:port;host:port",credential="..." gives the
// first address and the credential. False when the text does not hold them.
bool ParseRelay(const std::string& text, std::string& host, std::string& port, std::string& credential);

}  // namespace KvFetion
