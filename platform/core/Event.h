// Stands in for the Windows named manual-reset events (CreateEvent, SetEvent, WaitForMultipleObjects).
//
// An event is set until it is reset (manual reset). Events with the same non-empty name are one event in the
// process, like a Windows event opened by name; an event without a name is private. Every call is safe from any
// thread. A wait blocks the calling thread: on the main thread use WaitPumping (Thread.h) so that the loop and the
// synchronized calls of workers keep running.
#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace kv {

constexpr int INFINITE_WAIT = -1;
constexpr int WAIT_TIMEOUT_INDEX = -1;

class TEvent {
public:
    // An existing event of that name is opened (its state kept); otherwise one is made in initialState.
    explicit TEvent(const std::string& name = "", bool initialState = false);
    ~TEvent();
    TEvent(const TEvent&) = delete;
    TEvent& operator=(const TEvent&) = delete;

    const std::string& Name() const { return name_; }
    void SetEvent();
    void ResetEvent();
    bool IsSet() const;
    // True when the event is set within timeoutMs (INFINITE_WAIT: no limit; 0: just a test).
    bool WaitFor(int timeoutMs);

    struct State;

private:
    std::string name_;
    std::shared_ptr<State> state_;
    friend int WaitForEvents(const std::vector<TEvent*>&, int, bool);
};

// Waits until any (waitAll false) or every (waitAll true) event is set. Returns the index of the first set event
// in list order (0 when waitAll is true), or WAIT_TIMEOUT_INDEX after timeoutMs.
int WaitForEvents(const std::vector<TEvent*>& events, int timeoutMs, bool waitAll = false);
inline int WaitForEvents(std::initializer_list<TEvent*> events, int timeoutMs, bool waitAll = false)
{
    return WaitForEvents(std::vector<TEvent*>(events), timeoutMs, waitAll);
}

// The current local time as "HH:MM:SS:ZZZ", the part of event names that keeps two owners apart.
std::string EventTimeStamp();

}  // namespace kv
