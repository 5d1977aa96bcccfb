// The run clock (microseconds since start-up) and the sleeps that pace the
// frame loop. CLOCK_MONOTONIC stands in for the performance counter and an
// absolute clock_nanosleep for the waitable timer.
#pragma once

#include <atomic>
#include <cstdint>

// Milliseconds of a precise sleep that are spun rather than slept, so that the
// wake-up is not late; an unsigned number held in an int. One value for the whole process: "-sleepmargin", the
// options file and the options chunk set it, and a scheduler period in force
// lowers it to that period. Atomic: an extension's thread may sleep through
// the engine's entry while the main thread sets it.
constexpr int TIMING_DEFAULT_SLEEP_MARGIN = 10;
extern std::atomic<int> g_SleepMargin;

// Called during the spin of a precise sleep on the main thread (window
// messages); null until the frame loop installs it.
using TimingMessagePump = void (*)();
void Timing_SetMessagePump(TimingMessagePump pump);

// Once, before anything reads the clock; also records the main thread.
void Timing_Init();
// Microseconds since Timing_Init.
int64_t Timing_Time();

// Sleeps us microseconds (at most 3 s). The precise form sleeps until the
// margin before the deadline, then spins on the clock.
void Timing_Sleep(int64_t us, bool precise);
void Timing_SleepWrapper(int64_t us, bool precise);

// How a sleep request is carried out: the clamped duration (0: return at once)
// and the part waited on the system timer; the rest is spun.
struct TimingSleepPlan {
    int64_t totalUs;
    int64_t timerUs;
};
TimingSleepPlan Timing_PlanSleep(int64_t us, bool precise, int marginMs);
