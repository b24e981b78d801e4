// Stands in for the class library's TThread with Synchronize, and for Application.ProcessMessages.
//
// The main thread is the thread of the QCoreApplication (QtCore only, no widgets needed). Without an application
// the process's first thread is the main thread and synchronized calls run at once on the calling thread, one at
// a time.
//
// Use:
//   class TSendThread : public kv::TThread {
//       void Execute() override { ... Synchronize([&] { /* on the main thread */ }); ... }
//   };
//   auto* t = new TSendThread;        // created suspended
//   t->OnTerminate = [](kv::TThread*) { /* main thread, after Execute */ };
//   t->SetFreeOnTerminate(true);      // or keep it and call WaitFor before deleting it
//   t->Start();
//
// Rules: a derived class whose thread may still run must call WaitFor in its own destructor (Execute belongs to
// the derived part, which is gone when ~TThread runs). Never block the main thread on anything a worker may
// Synchronize with, except through WaitFor and WaitPumping, which serve synchronized calls while they wait.
#pragma once

#include <atomic>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace kv {

class TThread {
public:
    TThread();  // always created suspended: Start runs it
    virtual ~TThread();
    TThread(const TThread&) = delete;
    TThread& operator=(const TThread&) = delete;

    void Start();  // starts a suspended thread; no effect once started
    void Resume() { Start(); }
    bool Suspended() const { return !started_.load(); }
    bool Finished() const { return finished_.load(); }

    void Terminate() { terminated_.store(true); }
    bool Terminated() const { return terminated_.load(); }

    // Waits until Execute and OnTerminate have ended; serves synchronized calls while it waits on the main
    // thread. Returns at once for a thread never started or when called on the thread itself.
    void WaitFor();

    // Set before Start. The object deletes itself on its own thread after OnTerminate; do not WaitFor it then.
    void SetFreeOnTerminate(bool value) { freeOnTerminate_ = value; }

    // Runs on the main thread after Execute ends, before the object frees itself.
    std::function<void(TThread*)> OnTerminate;

    // The exception that ended Execute, if any.
    std::exception_ptr FatalException() const { return fatal_; }

    // Runs call on the main thread and waits for it; direct when already there. An exception thrown by the call
    // is thrown again on the calling thread.
    static void Synchronize(const std::function<void()>& call);
    // Runs call on the main thread later and does not wait for it; at once on the main thread itself, and on the
    // calling thread, one at a time, without an application.
    static void Queue(std::function<void()> call);
    static bool IsMainThread();
    // Runs the synchronized calls waiting for the main thread. Main thread only.
    static void CheckSynchronize();

protected:
    virtual void Execute() = 0;

private:
    void Run();

    std::thread thread_;
    std::mutex startLock_;
    std::atomic<bool> started_{false};
    std::atomic<bool> finished_{false};
    std::atomic<bool> terminated_{false};
    bool freeOnTerminate_ = false;
    std::exception_ptr fatal_;
};

// Application.ProcessMessages: on the main thread, handles pending events and synchronized calls; does nothing
// on other threads.
void ProcessMessages();

// The main-thread wait: until done() is true or timeoutMs passed (INFINITE_WAIT from Event.h: no limit), it
// pumps the loop between short sleeps (stepMs). On other threads it only sleeps. True when done() became true.
bool WaitPumping(const std::function<bool()>& done, int timeoutMs, int stepMs = 1);

}  // namespace kv
