/*
 * Checks locks, threads and sleeping with real threads and the steady clock, so the checks on
 * elapsed time use lower bounds or very loose upper ones. The CThread tests start an entry
 * function, join the thread and then read the exit code, which carries the result back. The timing
 * tests share the sleep margin, the message pump and the clock's start; a test that changes the
 * margin or the pump restores or clears it for those after it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/Mutex.h"
#include "platform/Thread.h"
#include "platform/Timing.h"

namespace {

using Clock = std::chrono::steady_clock;

int64_t ElapsedUs(Clock::time_point since)
{
    // The division rounds down, so 499.9 microseconds count as 499 and a sleep of 500 that ends
    // early cannot pass.
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - since).count() / 1000;
}

// ---- locks ------------------------------------------------------------------

TEST(Mutex, LazyLockIsMadeOnceEvenWhenThreadsRace)
{
    static Mutex* slot = nullptr;
    std::vector<Mutex*> seen(8);
    std::vector<std::thread> threads;
    // Each thread writes its own element of seen, so the vector needs no lock; i is copied because
    // the loop goes on changing it.
    for (int i = 0; i < 8; ++i) threads.emplace_back([&, i] { seen[i] = Mutex_GetLazy(&slot, "Test"); });
    for (auto& t : threads) t.join();
    for (Mutex* m : seen) EXPECT_EQ(m, slot);
    // Re-entrant for the holder.
    Mutex_LockLazy(&slot, "Test");
    // A lock that was not re-entrant would hang here; the two locks then need two unlocks.
    slot->Lock();
    slot->Unlock();
    slot->Unlock();
}

TEST(Mutex, GuardGivesMutualExclusion)
{
    Mutex* m = Mutex::Init(nullptr, "Counter");
    int64_t counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                // The guard is released after each round, so the threads can interleave. counter
                // is a plain integer, and lost additions would leave it below 4 * 20000 = 80000.
                MutexGuard guard(m);
                ++counter;
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(counter, 80000);
    Mutex::Destroy(m);
    MutexGuard none(nullptr);  // a guard on a lock not yet made does nothing
}

// ---- threads ----------------------------------------------------------------

TEST(CThread, EntryThatReturnsAtOnceLeavesItJoinable)
{
    CThread thread;
    // The user data is the thread's own address, which is not null, so the entry returns 42 + 1 =
    // 43.
    ASSERT_TRUE(thread.Start([](CThread* self) -> int64_t { return 42 + (self->m_pUserData != nullptr); },
                             &thread, "Quick", 1));
    thread.Join();
    EXPECT_FALSE(thread.m_running.load());
    EXPECT_EQ(thread.m_exitCode, 43);
    EXPECT_EQ(thread.m_lastError, 0u);
}

TEST(CThread, StopsWhenAskedUnderItsLock)
{
    struct Work {
        std::atomic<int> rounds{0};
    } work;
    CThread thread;
    ASSERT_NE(thread.m_pTermMutex, nullptr);
    thread.Start(
        [](CThread* self) -> int64_t {
            auto* w = (Work*)self->m_pUserData;
            while (!self->StopRequested()) {
                ++w->rounds;
                Thread_Sleep(1);
            }
            return w->rounds.load();
        },
        &work, "Loop", 1);
    while (work.rounds.load() < 3) Thread_Sleep(1);
    EXPECT_TRUE(thread.m_running.load());
    thread.RequestStop();
    thread.Join();
    EXPECT_FALSE(thread.m_running.load());
    // The counter stops changing once Join returns, so it can be compared with the value the entry
    // returned.
    EXPECT_EQ(thread.m_exitCode, work.rounds.load());
}

TEST(CThread, ExceptionDoesNotLeaveTheThread)
{
    CThread thread;
    // An exception that left a thread's entry function would end the whole program; here it
    // becomes exit code -1.
    thread.Start([](CThread*) -> int64_t { throw std::runtime_error("boom"); }, nullptr, "Throws", 1);
    thread.Join();
    EXPECT_FALSE(thread.m_running.load());
    EXPECT_EQ(thread.m_exitCode, -1);
}

TEST(CThread, PriorityKinds)
{
    int mine = getpriority(PRIO_PROCESS, (id_t)gettid());
    auto niceOf = [](int kind) {
        CThread thread;
        // On Linux the nice value belongs to the single thread, so the entry asks about its own
        // gettid() and returns the answer as its exit code.
        thread.Start([](CThread*) -> int64_t { return getpriority(PRIO_PROCESS, (id_t)gettid()); }, nullptr,
                     "Priority", kind);
        thread.Join();
        return thread.m_exitCode;
    };
    EXPECT_EQ(niceOf(3), mine);  // unknown kinds keep the default
    EXPECT_EQ(niceOf(1), mine);
    // 19 is the highest nice value, which leaves no room for mine + 1.
    if (mine < 19) {
        EXPECT_EQ(niceOf(0), mine + 1);  // below normal
    }
}

TEST(Thread, MainThreadIsKnown)
{
    EXPECT_TRUE(Thread_IsMainThread());
    // Starts as true so that the check fails if the thread does not write its answer.
    bool other = true;
    std::thread([&] { other = Thread_IsMainThread(); }).join();
    EXPECT_FALSE(other);
}

// ---- timing -----------------------------------------------------------------

TEST(Timing, SleepPlanTable)
{
    struct Case {
        int64_t us;
        bool precise;
        int margin;
        // Both are in microseconds while margin is in milliseconds; total less timer is spun. A
        // precise 10 s with margin 10 is clamped to 3000000, and 3000000 - 10000 leaves 2990000
        // for the timer.
        int64_t total, timer;
    };
    const Case cases[] = {
        {0, true, 10, 0, 0},
        {0, false, 10, 0, 0},
        {-5, true, 10, 0, 0},
        {-3000000, false, 10, 0, 0},
        {10000000, false, 10, 3000000, 3000000},  // clamped to 3 s
        {10000000, true, 10, 3000000, 2990000},
        {3000001, true, 0, 3000000, 3000000},
        {16000, true, 10, 16000, 6000},   // 6 ms on the timer, the rest spun
        {9000, true, 10, 9000, 0},        // inside the margin: all spun
        {10999, true, 10, 10999, 0},      // 0.999 ms truncates to 0
        {16500, true, 0, 16500, 16000},   // whole milliseconds only
        {16500, false, 10, 16500, 16500},
        {250, false, 10, 250, 250},
        {16000, true, -5, 16000, 0},      // a negative margin never lengthens the timer wait: it is
                                          // the unsigned margin past the int range, all spun
    };
    for (const Case& c : cases) {
        TimingSleepPlan plan = Timing_PlanSleep(c.us, c.precise, c.margin);
        EXPECT_EQ(plan.totalUs, c.total) << c.us << " precise " << c.precise << " margin " << c.margin;
        EXPECT_EQ(plan.timerUs, c.timer) << c.us << " precise " << c.precise << " margin " << c.margin;
    }
}

TEST(Timing, ZeroAndNegativeSleepsReturnAtOnce)
{
    auto start = Clock::now();
    Timing_Sleep(0, true);
    Timing_Sleep(0, false);
    Timing_Sleep(-1, true);
    Timing_Sleep(-10000000, false);
    Timing_SleepWrapper(-1, true);
    EXPECT_LT(ElapsedUs(start), 100000);  // far below any real sleep asked for
}

TEST(Timing, SleepsNeverReturnEarly)
{
    int savedMargin = g_SleepMargin;
    // The margins vary how a precise sleep is split: 4000 is all spun with margin 10, half timer
    // and half spun with 2, and all timer with 0.
    for (int margin : {10, 2, 0}) {
        g_SleepMargin = margin;
        for (int64_t us : {500, 1000, 2500, 4000, 12500}) {
            for (bool precise : {true, false}) {
                auto start = Clock::now();
                Timing_Sleep(us, precise);
                EXPECT_GE(ElapsedUs(start), us) << us << " precise " << precise << " margin " << margin;
            }
        }
    }
    // The pump test below does not set a margin and counts on 2000 microseconds lying inside it.
    g_SleepMargin = savedMargin;
}

std::atomic<int> g_pumps{0};

TEST(Timing, MessagesArePumpedOnlyOnTheMainThread)
{
    Timing_SetMessagePump([] { ++g_pumps; });
    g_pumps = 0;
    Timing_Sleep(2000, true);  // inside the margin: all spun
    EXPECT_GT(g_pumps.load(), 0);
    g_pumps = 0;
    std::thread([] { Timing_Sleep(2000, true); }).join();
    EXPECT_EQ(g_pumps.load(), 0);
    Timing_SetMessagePump(nullptr);
}

TEST(Timing, ClockCountsMicrosecondsFromInit)
{
    // This restarts the count, so the first reading is under a second however long the program has
    // been running.
    Timing_Init();
    int64_t t0 = Timing_Time();
    EXPECT_GE(t0, 0);
    EXPECT_LT(t0, 1000000);
    Thread_Sleep(5);
    int64_t t1 = Timing_Time();
    EXPECT_GE(t1 - t0, 5000);
    EXPECT_TRUE(Thread_IsMainThread());  // Timing_Init recorded this thread
}

}  // namespace
