#include "Thread.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <sys/syscall.h>
#include <unistd.h>

namespace kv {

namespace {

struct SyncRequest {
    const std::function<void()>* call;
    bool done = false;
    std::exception_ptr error;
};

std::mutex syncLock;
std::condition_variable syncDone;   // a request was carried out
std::condition_variable mainWake;   // a request arrived or a thread finished
std::deque<SyncRequest*> syncQueue;
std::recursive_mutex directLock;    // serialises synchronized calls when there is no application

void WakeMain()
{
    { std::lock_guard<std::mutex> lock(syncLock); }
    mainWake.notify_all();
}

// Sleeps on the main thread until a worker needs it or stepMs passed.
void WaitForMainWork(int stepMs)
{
    std::unique_lock<std::mutex> lock(syncLock);
    if (!syncQueue.empty()) return;
    mainWake.wait_for(lock, std::chrono::milliseconds(stepMs));
}

}  // namespace

bool TThread::IsMainThread()
{
    // The application object is made on the process's first thread in every program and test of ours.
    return syscall(SYS_gettid) == getpid();
}

void TThread::Synchronize(const std::function<void()>& call)
{
    if (IsMainThread()) {
        call();
        return;
    }
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        std::lock_guard<std::recursive_mutex> lock(directLock);
        call();
        return;
    }
    SyncRequest request{&call, false, nullptr};
    {
        // The wake-up is posted under the lock that CheckSynchronize takes: Qt frees the posted call after it
        // ran, and its own locks are invisible to ThreadSanitizer, so this lock is what orders that free.
        std::lock_guard<std::mutex> lock(syncLock);
        QMetaObject::invokeMethod(app, [] { TThread::CheckSynchronize(); }, Qt::QueuedConnection);
        syncQueue.push_back(&request);
    }
    mainWake.notify_all();
    {
        std::unique_lock<std::mutex> lock(syncLock);
        syncDone.wait(lock, [&] { return request.done; });
    }
    if (request.error) std::rethrow_exception(request.error);
}

void TThread::Queue(std::function<void()> call)
{
    if (IsMainThread()) {
        call();
        return;
    }
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        std::lock_guard<std::recursive_mutex> lock(directLock);
        call();
        return;
    }
    auto* queued = new std::function<void()>(std::move(call));
    // Posted under syncLock and taken again first thing when it runs: that orders the call's making here before its
    // run and free on the main thread, which Qt's own locks do not show ThreadSanitizer.
    std::lock_guard<std::mutex> lock(syncLock);
    QMetaObject::invokeMethod(
        app,
        [queued] {
            std::unique_ptr<std::function<void()>> owned;
            {
                std::lock_guard<std::mutex> lock(syncLock);
                owned.reset(queued);
            }
            (*owned)();
        },
        Qt::QueuedConnection);
}

void TThread::CheckSynchronize()
{
    for (;;) {
        SyncRequest* request = nullptr;
        {
            std::lock_guard<std::mutex> lock(syncLock);
            if (syncQueue.empty()) return;
            request = syncQueue.front();
            syncQueue.pop_front();
        }
        std::exception_ptr error;
        try {
            (*request->call)();
        } catch (...) {
            error = std::current_exception();
        }
        {
            std::lock_guard<std::mutex> lock(syncLock);
            request->error = std::move(error);  // the main thread keeps no reference to it
            request->done = true;
        }
        syncDone.notify_all();
    }
}

TThread::TThread() = default;

TThread::~TThread()
{
    Terminate();
    WaitFor();
    std::lock_guard<std::mutex> lock(startLock_);
    if (thread_.joinable()) thread_.detach();  // only when freed on its own thread
}

void TThread::Start()
{
    std::lock_guard<std::mutex> lock(startLock_);
    if (started_.load()) return;
    started_.store(true);
    thread_ = std::thread([this] { Run(); });
}

void TThread::Run()
{
    try {
        Execute();
    } catch (...) {
        fatal_ = std::current_exception();
    }
    if (OnTerminate) {
        try {
            Synchronize([this] { OnTerminate(this); });
        } catch (...) {
            if (!fatal_) fatal_ = std::current_exception();
        }
    }
    const bool freeSelf = freeOnTerminate_;
    finished_.store(true);
    WakeMain();
    if (!freeSelf) return;
    {
        std::lock_guard<std::mutex> lock(startLock_);
        thread_.detach();
    }
    delete this;
}

void TThread::WaitFor()
{
    if (!started_.load()) return;
    {
        std::lock_guard<std::mutex> lock(startLock_);
        if (!thread_.joinable() || thread_.get_id() == std::this_thread::get_id()) return;
    }
    if (IsMainThread()) {
        while (!finished_.load()) {
            CheckSynchronize();
            WaitForMainWork(10);
        }
    }
    std::lock_guard<std::mutex> lock(startLock_);
    if (thread_.joinable()) thread_.join();
}

void ProcessMessages()
{
    if (!TThread::IsMainThread()) return;
    if (QCoreApplication::instance()) QCoreApplication::processEvents();
    TThread::CheckSynchronize();
}

bool WaitPumping(const std::function<bool()>& done, int timeoutMs, int stepMs)
{
    using Clock = std::chrono::steady_clock;
    const auto until = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    const bool main = TThread::IsMainThread();
    for (;;) {
        if (done()) return true;
        if (timeoutMs >= 0 && Clock::now() >= until) return false;
        ProcessMessages();
        if (done()) return true;
        if (main)
            WaitForMainWork(stepMs);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(stepMs));
    }
}

}  // namespace kv
