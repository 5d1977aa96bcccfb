#include "platform/Timing.h"

#include <atomic>
#include <cerrno>
#include <time.h>

#include "platform/Thread_Id.h"

std::atomic<int> g_SleepMargin{TIMING_DEFAULT_SLEEP_MARGIN};

static constexpr int64_t kMaxSleepUs = 3000000;

static std::atomic<TimingMessagePump> s_messagePump{nullptr};
// The clock is CLOCK_MONOTONIC in nanoseconds: no overflow for centuries.
static std::atomic<int64_t> s_baseNs{0};

static int64_t MonotonicNs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (int64_t)ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

void Timing_SetMessagePump(TimingMessagePump pump)
{
    s_messagePump.store(pump, std::memory_order_release);
}

void Timing_Init()
{
    s_baseNs.store(MonotonicNs(), std::memory_order_release);
    Thread_SetMainThread();
}

int64_t Timing_Time()
{
    return (MonotonicNs() - s_baseNs.load(std::memory_order_relaxed)) / 1000;
}

TimingSleepPlan Timing_PlanSleep(int64_t us, bool precise, int marginMs)
{
    if (us <= 0) return {0, 0};
    if (us > kMaxSleepUs) us = kMaxSleepUs;
    if (!precise) return {us, us};
    // Whole milliseconds up to the margin before the deadline (truncating).
    // The margin is an unsigned number held in an int (display_get_sleep_margin
    // reads it so): one past the int range is a margin longer than any wait,
    // which spins it all.
    int64_t ms = (us - (int64_t)(uint32_t)marginMs * 1000) / 1000;
    if (ms < 0) ms = 0;
    return {us, ms * 1000};
}

// Waits the whole duration on the system timer; signals do not cut it short.
static void TimerWait(int64_t us)
{
    timespec deadline;
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    int64_t ns = deadline.tv_nsec + (us % 1000000) * 1000;
    deadline.tv_sec += (time_t)(us / 1000000 + ns / 1000000000);
    deadline.tv_nsec = (long)(ns % 1000000000);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
    }
}

void Timing_Sleep(int64_t us, bool precise)
{
    TimingSleepPlan plan = Timing_PlanSleep(us, precise, g_SleepMargin);
    if (plan.totalUs == 0) return;
    if (!precise) {
        TimerWait(plan.totalUs);
        return;
    }
    // The spin compares nanoseconds so that the wake-up is never early.
    int64_t start = MonotonicNs();
    int64_t end = start + plan.totalUs * 1000;
    if (plan.timerUs != 0) TimerWait(plan.timerUs);
    bool main = Thread_IsMainThread();
    for (;;) {
        if (main) {
            TimingMessagePump pump = s_messagePump.load(std::memory_order_acquire);
            if (pump) pump();
        }
        int64_t now = MonotonicNs();
        // A clock that reads less than the start ends the wait.
        if (now < start || now >= end) break;
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }
}

void Timing_SleepWrapper(int64_t us, bool precise)
{
    Timing_Sleep(us, precise);
}
