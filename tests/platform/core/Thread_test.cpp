/*
 * Tests TThread's life cycle (created suspended, Start, WaitFor, Terminate, FreeOnTerminate) and
 * its Synchronize and Queue calls, which hand a callable from a worker to the main thread.
 * LambdaThread lets each test give the worker body as a lambda. It waits for the worker in its
 * destructor, so the body never outlives the test locals it captures by reference. The main thread
 * serves worker calls while blocked in WaitFor, while running the Qt event loop, or while polling
 * with WaitPumping. The last two are bounded by kvtest::WaitLimitMs so that a hang fails the test.
 */
#include "Event.h"
#include "Thread.h"

#include "KvCoreTest.h"
#include "KvTestSupport.h"
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace kv;

namespace {

using ThreadTest = ::testing::Test;  // the application comes from KvCoreTest.h

// A worker whose body is given by the test.
class LambdaThread : public TThread {
public:
    // When destroyed is given, it is set to true at the very end of destruction, so a test can
    // tell when a self-freeing thread has been deleted.
    explicit LambdaThread(std::function<void(LambdaThread&)> body, std::atomic<bool>* destroyed = nullptr)
        : body_(std::move(body)), destroyed_(destroyed)
    {
    }
    ~LambdaThread() override
    {
        // The destructor waits because the body holds references to the test's locals. For a
        // thread that was never started, this returns without running the body.
        WaitFor();
        if (destroyed_) destroyed_->store(true);
    }
    using TThread::Synchronize;

protected:
    // The body runs on the worker and receives the thread, so it can poll Terminated.
    void Execute() override { body_(*this); }

private:
    std::function<void(LambdaThread&)> body_;
    std::atomic<bool>* destroyed_;
};

}  // namespace

TEST_F(ThreadTest, SynchronizeRunsOnTheMainThreadWhileItWaitsForTheWorker)
{
    bool ranOnMain = false;
    int calls = 0;
    // Each of the 50 Synchronize calls blocks the worker until the main thread runs it inside
    // WaitFor, so all of them are counted by the time WaitFor returns.
    LambdaThread t([&](LambdaThread&) {
        for (int i = 0; i < 50; ++i)
            TThread::Synchronize([&] {
                ranOnMain = TThread::IsMainThread();
                ++calls;
            });
    });
    // A new thread starts suspended, and its body waits for Start.
    EXPECT_TRUE(t.Suspended());
    t.Start();
    t.WaitFor();
    EXPECT_TRUE(ranOnMain);
    EXPECT_EQ(calls, 50);
    EXPECT_TRUE(t.Finished());
}

TEST_F(ThreadTest, SynchronizeOnTheMainThreadIsDirect)
{
    bool ran = false;
    TThread::Synchronize([&] { ran = true; });
    EXPECT_TRUE(ran);
    EXPECT_TRUE(TThread::IsMainThread());
}

TEST_F(ThreadTest, SynchronizeReachesAMainThreadRunningItsEventLoop)
{
    // The event loop serves the worker's Synchronize, whose callable quits the loop, so exec
    // returns 0.
    LambdaThread t([](LambdaThread&) { TThread::Synchronize([] { QCoreApplication::quit(); }); });
    QTimer::singleShot(0, [&] { t.Start(); });
    QTimer::singleShot(kvtest::WaitLimitMs(), [] { QCoreApplication::exit(1); });  // a hang fails, not blocks
    EXPECT_EQ(QCoreApplication::exec(), 0);
    // The worker is waited for after the loop ends, so it has finished before t goes out of scope.
    t.WaitFor();
}

TEST_F(ThreadTest, QueuedCallsRunOnTheMainThreadInOrderWithoutHoldingTheWorker)
{
    std::vector<int> order;
    bool offMain = false;
    std::atomic<bool> workerDone{false};
    // Queue returns without waiting, so the worker gets through all 100 calls and sets workerDone
    // while the main thread runs none of them.
    LambdaThread t([&](LambdaThread&) {
        for (int i = 0; i < 100; ++i)
            TThread::Queue([&, i] {
                offMain = offMain || !TThread::IsMainThread();
                order.push_back(i);
            });
        workerDone = true;
    });
    t.Start();
    // The main thread runs none of them while the worker queues them.
    while (!workerDone) std::this_thread::yield();
    EXPECT_TRUE(order.empty());
    t.WaitFor();
    // WaitPumping runs the queued calls on the main thread until all 100 have arrived or the limit
    // passes. The loop below checks that they ran in the order they were queued.
    ASSERT_TRUE(WaitPumping([&] { return order.size() == 100; }, kvtest::WaitLimitMs()));
    EXPECT_FALSE(offMain);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(order[i], i);
}

TEST_F(ThreadTest, QueueOnTheMainThreadIsDirect)
{
    bool ran = false;
    TThread::Queue([&] { ran = true; });
    EXPECT_TRUE(ran);
}

TEST_F(ThreadTest, ExceptionOfASynchronizedCallIsThrownOnTheWorker)
{
    std::string caught;
    LambdaThread t([&](LambdaThread&) {
        try {
            // The exception is thrown by the callable on the main thread but surfaces from
            // Synchronize on the worker, where this catch receives it.
            TThread::Synchronize([] { throw std::runtime_error("refused"); });
        } catch (const std::runtime_error& e) {
            caught = e.what();
        }
    });
    t.Start();
    t.WaitFor();
    EXPECT_EQ(caught, "refused");
}

TEST_F(ThreadTest, ExceptionEndingExecuteIsKept)
{
    LambdaThread t([](LambdaThread&) { throw std::runtime_error("broken"); });
    t.Start();
    t.WaitFor();
    // FatalException holds the exception that ended Execute, and it can be rethrown with its
    // original type.
    ASSERT_TRUE(t.FatalException());
    EXPECT_THROW(std::rethrow_exception(t.FatalException()), std::runtime_error);
}

TEST_F(ThreadTest, FreeOnTerminateRunsOnTerminateOnMainThenFreesItself)
{
    std::atomic<bool> destroyed{false};
    bool terminateOnMain = false;
    // This starts true so that the check below also fails if OnTerminate never runs.
    bool destroyedBeforeOnTerminate = true;
    auto* t = new LambdaThread([](LambdaThread&) {}, &destroyed);
    t->OnTerminate = [&](TThread*) {
        terminateOnMain = TThread::IsMainThread();
        destroyedBeforeOnTerminate = destroyed.load();
    };
    // With FreeOnTerminate, the thread deletes itself after OnTerminate has run on the main
    // thread, so the test never deletes t.
    t->SetFreeOnTerminate(true);
    t->Start();
    EXPECT_TRUE(WaitPumping([&] { return destroyed.load(); }, kvtest::WaitLimitMs()));
    EXPECT_TRUE(terminateOnMain);
    EXPECT_FALSE(destroyedBeforeOnTerminate);
}

TEST_F(ThreadTest, TerminateIsPolledByTheWorker)
{
    TEvent started;
    LambdaThread t([&](LambdaThread& self) {
        // Signalling first makes sure Terminate comes after the body is polling. Terminate only
        // sets the flag that the body checks.
        started.SetEvent();
        while (!self.Terminated()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    t.Start();
    ASSERT_TRUE(started.WaitFor(kvtest::WaitLimitMs()));
    t.Terminate();
    t.WaitFor();
    EXPECT_TRUE(t.Finished());
}

TEST_F(ThreadTest, NeverStartedThreadIsFreedWithoutRunning)
{
    bool ran = false;
    {
        LambdaThread t([&](LambdaThread&) { ran = true; });
        t.WaitFor();
    }
    EXPECT_FALSE(ran);
}

TEST_F(ThreadTest, WaitPumpingServesWorkersAndTimesOut)
{
    EXPECT_FALSE(WaitPumping([] { return false; }, 20));
    std::atomic<bool> done{false};
    int served = 0;
    LambdaThread t([&](LambdaThread&) {
        TThread::Synchronize([&] { ++served; });
        done.store(true);
    });
    t.Start();
    EXPECT_TRUE(WaitPumping([&] { return done.load(); }, kvtest::WaitLimitMs()));
    EXPECT_EQ(served, 1);
}

TEST_F(ThreadTest, WorkerWaitingOnAnEventEndsWhenMainSetsIt)
{
    // The worker opens its own TEvent under the same name and still sees the main thread's
    // SetEvent, so two events with equal names share their state.
    TEvent abort("SmtpFrmWriteMail12:00:00:000Abort");
    std::atomic<int> polls{0};
    LambdaThread t([&](LambdaThread&) {
        TEvent byName("SmtpFrmWriteMail12:00:00:000Abort");
        while (!byName.WaitFor(10)) ++polls;
    });
    t.Start();
    // The result is not checked here, because the polls count is checked after the worker ends.
    WaitPumping([&] { return polls.load() > 2; }, kvtest::WaitLimitMs());
    abort.SetEvent();
    t.WaitFor();
    EXPECT_GT(polls.load(), 2);
}

TEST_F(ThreadTest, ProcessMessagesOnAWorkerDoesNothing)
{
    // On a worker, ProcessMessages returns without raising.
    LambdaThread t([](LambdaThread&) { ProcessMessages(); });
    t.Start();
    t.WaitFor();
    EXPECT_FALSE(t.FatalException());
}
