#include "platform/win/Sync.h"

#include "platform/testing/Deadline.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using namespace win;

namespace {

// Long enough for any loaded machine; only a fault makes a test wait so long.
constexpr DWORD kGenerousMs = vistrel::testing::kStateDeadlineMs;

} // namespace

TEST(CriticalSection, OwnerReentersAndOthersWaitUntilItLeavesAsOftenAsItEntered)
{
    CriticalSection cs;
    auto const otherThreadGetsIn = [&cs] {
        bool got = false;
        std::thread other([&] {
            got = cs.TryEnter();
            if (got)
                cs.Leave();
        });
        other.join();
        return got;
    };
    cs.Enter();
    ASSERT_TRUE(cs.TryEnter());
    {
        CriticalSectionGuard guard(cs);
        EXPECT_FALSE(otherThreadGetsIn());
    }
    cs.Leave();
    EXPECT_FALSE(otherThreadGetsIn());
    cs.Leave();
    EXPECT_TRUE(otherThreadGetsIn());
}

TEST(CriticalSection, KeepsThreadsFromUpdatingTogether)
{
    CriticalSection cs;
    // A read-modify-write with a yield in the middle: without exclusion,
    // updates get lost.
    long long counter = 0;
    constexpr int kThreads = 4;
    constexpr int kRounds = 2000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < kRounds; ++i) {
                CriticalSectionGuard guard(cs);
                long long const seen = counter;
                std::this_thread::yield();
                counter = seen + 1;
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(counter, kThreads * kRounds);
}

TEST(Event, ZeroWaitReportsTheStateAndTheResetKind)
{
    Event manual(EventReset::Manual);
    EXPECT_EQ(manual.Wait(0), WAIT_TIMEOUT);
    manual.Set();
    EXPECT_EQ(manual.Wait(0), WAIT_OBJECT_0);
    EXPECT_EQ(manual.Wait(0), WAIT_OBJECT_0); // stays set
    manual.Reset();
    EXPECT_EQ(manual.Wait(1), WAIT_TIMEOUT);

    Event automatic(EventReset::Automatic, true);
    EXPECT_EQ(automatic.Wait(0), WAIT_OBJECT_0);
    EXPECT_EQ(automatic.Wait(0), WAIT_TIMEOUT); // the wait cleared it
}

// Two threads wait on `ev`; each reports its release through `released`.
struct TwoWaiters {
    explicit TwoWaiters(Event& ev)
    {
        for (std::thread& t : threads) {
            t = std::thread([this, &ev] {
                ev.Wait(INFINITE);
                ++count;
                released.Set();
            });
        }
    }
    void Join()
    {
        for (std::thread& t : threads)
            t.join();
    }
    std::atomic<int> count { 0 };
    Event released { EventReset::Automatic };
    std::thread threads[2];
};

TEST(Event, ManualResetReleasesEveryWaiter)
{
    Event ev(EventReset::Manual);
    TwoWaiters waiters(ev);
    ev.Set();
    waiters.Join();
    EXPECT_EQ(waiters.count, 2);
    EXPECT_EQ(ev.Wait(0), WAIT_OBJECT_0);
}

TEST(Event, AutomaticResetReleasesOneWaiterPerSet)
{
    Event ev(EventReset::Automatic);
    TwoWaiters waiters(ev);
    ev.Set();
    EXPECT_EQ(waiters.released.Wait(kGenerousMs), WAIT_OBJECT_0);
    EXPECT_EQ(waiters.count, 1);
    EXPECT_EQ(ev.Wait(0), WAIT_TIMEOUT);
    ev.Set();
    EXPECT_EQ(waiters.released.Wait(kGenerousMs), WAIT_OBJECT_0);
    EXPECT_EQ(waiters.count, 2);
    // Only after a failure above is anyone still waiting.
    while (waiters.count < 2) {
        ev.Set();
        std::this_thread::yield();
    }
    waiters.Join();
}

TEST(MultimediaTimer, CallsBackRepeatedlyUntilStopped)
{
    constexpr int kTicks = 5;
    std::atomic<int> ticks { 0 };
    Event reached(EventReset::Manual);
    MultimediaTimer timer;
    EXPECT_FALSE(timer.Start(0, [] {}));
    EXPECT_FALSE(timer.Start(1, {}));
    ASSERT_TRUE(timer.Start(1, [&] {
        if (++ticks == kTicks)
            reached.Set();
    }));
    EXPECT_TRUE(timer.IsRunning());
    EXPECT_FALSE(timer.Start(1, [] {}));
    EXPECT_EQ(reached.Wait(kGenerousMs), WAIT_OBJECT_0);
    timer.Stop();
    EXPECT_FALSE(timer.IsRunning());
    int const afterStop = ticks;
    EXPECT_GE(afterStop, kTicks);

    // A stopped timer starts again.
    Event again(EventReset::Manual);
    ASSERT_TRUE(timer.Start(2, [&] { again.Set(); }));
    EXPECT_EQ(again.Wait(kGenerousMs), WAIT_OBJECT_0);
    timer.Stop();
    EXPECT_EQ(ticks, afterStop);
}

TEST(MultimediaTimer, StopWaitsForTheRunningCallback)
{
    Event entered(EventReset::Manual);
    Event release(EventReset::Manual);
    Event stopReturned(EventReset::Manual);
    std::atomic<bool> finished { false };
    std::atomic<bool> finishedWhenStopReturned { false };
    MultimediaTimer timer;
    ASSERT_TRUE(timer.Start(1, [&] {
        if (finished)
            return;
        entered.Set();
        release.Wait(kGenerousMs);
        finished = true;
    }));
    ASSERT_EQ(entered.Wait(kGenerousMs), WAIT_OBJECT_0);
    std::thread stopper([&] {
        timer.Stop();
        finishedWhenStopReturned = finished.load();
        stopReturned.Set();
    });
    // The callback is held until Stop returns or a while has passed: a Stop
    // that waits for it returns only after the release, one that does not
    // wait returns while the callback is still held.
    stopReturned.Wait(300);
    release.Set();
    stopper.join();
    EXPECT_TRUE(finished);
    EXPECT_TRUE(finishedWhenStopReturned);
}

TEST(MultimediaTimer, TicksComeAtThePeriod)
{
    // 40 ticks of 5 ms: the k-th never sooner than k periods after the
    // start (the deadlines follow from the start). How much later a busy
    // machine lets them come says nothing about the timer.
    using Clock = std::chrono::steady_clock;
    constexpr int kTicks = 40;
    constexpr UINT kPeriodMs = 5;
    std::vector<Clock::time_point> ticks;
    ticks.reserve(kTicks);
    Event reached(EventReset::Manual);
    MultimediaTimer timer;
    Clock::time_point const start = Clock::now();
    ASSERT_TRUE(timer.Start(kPeriodMs, [&] {
        if (ticks.size() == size_t(kTicks))
            return;
        ticks.push_back(Clock::now());
        if (ticks.size() == size_t(kTicks))
            reached.Set();
    }));
    ASSERT_EQ(reached.Wait(kGenerousMs), WAIT_OBJECT_0);
    timer.Stop();
    ASSERT_EQ(ticks.size(), size_t(kTicks));
    for (int k = 1; k <= kTicks; ++k)
        EXPECT_GE(ticks[size_t(k - 1)] - start, std::chrono::milliseconds(k * kPeriodMs)) << "tick " << k;
}

TEST(MultimediaTimer, StopFromInsideTheCallbackEndsTheTicks)
{
    std::atomic<int> ticks { 0 };
    Event stopped(EventReset::Manual);
    MultimediaTimer timer;
    ASSERT_TRUE(timer.Start(1, [&] {
        ++ticks;
        timer.Stop();
        stopped.Set();
    }));
    ASSERT_EQ(stopped.Wait(kGenerousMs), WAIT_OBJECT_0);
    EXPECT_FALSE(timer.IsRunning());
    EXPECT_EQ(ticks, 1);
}

TEST(MultimediaTimer, DestructionStopsARunningTimer)
{
    std::atomic<int> ticks { 0 };
    Event ticked(EventReset::Manual);
    {
        MultimediaTimer timer;
        ASSERT_TRUE(timer.Start(1, [&] {
            ++ticks;
            ticked.Set();
        }));
        ASSERT_EQ(ticked.Wait(kGenerousMs), WAIT_OBJECT_0);
    }
    EXPECT_GE(ticks, 1);
}
