#include "Event.h"
#include "KvTestSupport.h"

#include <gtest/gtest.h>

#include <regex>
#include <thread>

using namespace kv;

TEST(Event, IsManualResetAndStaysSetForEveryWaiter)
{
    TEvent e;
    EXPECT_FALSE(e.IsSet());
    EXPECT_FALSE(e.WaitFor(0));
    e.SetEvent();
    EXPECT_TRUE(e.WaitFor(0));
    EXPECT_TRUE(e.WaitFor(0)) << "a wait does not reset it";
    e.ResetEvent();
    EXPECT_FALSE(e.WaitFor(10));
    TEvent initiallySet("", true);
    EXPECT_TRUE(initiallySet.IsSet());
}

TEST(Event, SameNameIsOneEventAndOtherNamesAreNot)
{
    TEvent a("Pop3Component112:03:04:005Abort");
    TEvent b("Pop3Component112:03:04:005Abort", true);  // opens the existing one; its state is kept
    TEvent other("Pop3Component112:03:04:006Abort");
    TEvent unnamed1, unnamed2;
    EXPECT_FALSE(b.IsSet());
    a.SetEvent();
    EXPECT_TRUE(b.IsSet());
    EXPECT_FALSE(other.IsSet());
    unnamed1.SetEvent();
    EXPECT_FALSE(unnamed2.IsSet());
}

TEST(Event, NameIsFreedWithItsLastHolder)
{
    {
        TEvent a("FetionAbort");
        a.SetEvent();
    }
    TEvent again("FetionAbort");
    EXPECT_FALSE(again.IsSet());
}

TEST(Event, WaitForEventsGivesTheFirstSetInListOrder)
{
    TEvent stop, abort, other;
    EXPECT_EQ(WaitForEvents({&stop, &abort}, 5), WAIT_TIMEOUT_INDEX);
    abort.SetEvent();
    EXPECT_EQ(WaitForEvents({&stop, &abort}, 5), 1);
    stop.SetEvent();
    EXPECT_EQ(WaitForEvents({&stop, &abort}, 5), 0);
    EXPECT_EQ(WaitForEvents({&stop, &other}, 5, true), WAIT_TIMEOUT_INDEX) << "wait all needs every event";
    other.SetEvent();
    EXPECT_EQ(WaitForEvents({&stop, &other}, 5, true), 0);
}

TEST(Event, SetOnAnotherThreadWakesAnEndlessWait)
{
    TEvent stop("stop"), abort("abort");
    std::thread setter([] {
        TEvent byName("abort");
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        byName.SetEvent();
    });
    EXPECT_EQ(WaitForEvents({&stop, &abort}, INFINITE_WAIT), 1);
    setter.join();
}

TEST(Event, ManyThreadsWaitAndSetWithoutLosingASignal)
{
    TEvent go, done;
    std::atomic<int> woken{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 8; ++i)
        waiters.emplace_back([&] {
            if (go.WaitFor(kvtest::WaitLimitMs())) ++woken;
        });
    go.SetEvent();
    for (auto& t : waiters) t.join();
    EXPECT_EQ(woken.load(), 8);
}

TEST(Event, TimeStampIsHoursMinutesSecondsMilliseconds)
{
    EXPECT_TRUE(std::regex_match(EventTimeStamp(), std::regex(R"(\d\d:\d\d:\d\d:\d\d\d)"))) << EventTimeStamp();
}
