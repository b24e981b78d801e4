/*
 * Manual-reset events built on one process-wide mutex and condition variable. Each TEvent holds a
 * shared State, and events with a name find theirs through a registry of weak pointers, so every
 * event opened under that name flips the same flag. SetEvent sets the flag under the lock and
 * wakes all waiters. WaitForEvents re-tests its list with FirstSet on each wakeup until the list
 * is satisfied or the time runs out.
 */
#include "Event.h"

#include <QTime>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>

namespace kv {

// A flag shared by every TEvent of one name; it is only read or written under Lock().
struct TEvent::State {
    bool set = false;
};

namespace {

// One lock and one condition for all events: waits on several events need a single place to sleep, and the
// numbers of events and waiters stay small.
std::mutex& Lock()
{
    static std::mutex m;
    return m;
}

std::condition_variable& Changed()
{
    static std::condition_variable cv;
    return cv;
}

std::map<std::string, std::weak_ptr<TEvent::State>>& Registry()
{
    static std::map<std::string, std::weak_ptr<TEvent::State>> r;
    return r;
}

}  // namespace

TEvent::TEvent(const std::string& name, bool initialState) : name_(name)
{
    std::lock_guard<std::mutex> lock(Lock());
    if (!name.empty()) {
        auto& slot = Registry()[name];
        state_ = slot.lock();
        // An event that is opened by name returns here, so its flag is kept and initialState is
        // ignored.
        if (state_) return;
        state_ = std::make_shared<State>();
        slot = state_;
    } else {
        state_ = std::make_shared<State>();
    }
    state_->set = initialState;
}

TEvent::~TEvent()
{
    std::lock_guard<std::mutex> lock(Lock());
    if (name_.empty()) return;
    auto it = Registry().find(name_);
    // The registry entry goes with the last holder of the event.
    if (it != Registry().end() && state_.use_count() == 1) Registry().erase(it);
}

void TEvent::SetEvent()
{
    {
        std::lock_guard<std::mutex> lock(Lock());
        state_->set = true;
    }
    // All events share this one condition, so every waiter wakes and re-tests only its own list.
    Changed().notify_all();
}

void TEvent::ResetEvent()
{
    std::lock_guard<std::mutex> lock(Lock());
    state_->set = false;
}

bool TEvent::IsSet() const
{
    std::lock_guard<std::mutex> lock(Lock());
    return state_->set;
}

bool TEvent::WaitFor(int timeoutMs)
{
    TEvent* self = this;
    return WaitForEvents(std::vector<TEvent*>{self}, timeoutMs) == 0;
}

static int FirstSet(const std::vector<TEvent::State*>& states, bool waitAll)
{
    if (waitAll) {
        for (auto* s : states)
            if (!s->set) return WAIT_TIMEOUT_INDEX;
        return 0;
    }
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i]->set) return static_cast<int>(i);
    return WAIT_TIMEOUT_INDEX;
}

int WaitForEvents(const std::vector<TEvent*>& events, int timeoutMs, bool waitAll)
{
    std::vector<TEvent::State*> states;
    states.reserve(events.size());
    for (auto* e : events) states.push_back(e->state_.get());
    // An empty list can never be satisfied, so the call returns WAIT_TIMEOUT_INDEX at once instead
    // of sleeping.
    if (states.empty()) return WAIT_TIMEOUT_INDEX;

    std::unique_lock<std::mutex> lock(Lock());
    int index = FirstSet(states, waitAll);
    if (index != WAIT_TIMEOUT_INDEX || timeoutMs == 0) return index;
    // The predicate stores each test in index, so when wait_for times out, index holds the last
    // test, WAIT_TIMEOUT_INDEX.
    auto ready = [&] { return (index = FirstSet(states, waitAll)) != WAIT_TIMEOUT_INDEX; };
    if (timeoutMs < 0)
        Changed().wait(lock, ready);
    else
        Changed().wait_for(lock, std::chrono::milliseconds(timeoutMs), ready);
    return index;
}

std::string EventTimeStamp()
{
    return QTime::currentTime().toString(QStringLiteral("HH:mm:ss:zzz")).toStdString();
}

}  // namespace kv
