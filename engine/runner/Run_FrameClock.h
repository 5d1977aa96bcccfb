// The frame clock: the clock and wait the frame loop uses (swappable for a
// virtual one), and what the frame loop does with the main loop's frame state,
// the global game speed of version-2 data and the figures the built-in
// variables read, which the runner's state record holds.
#pragma once

#include <cstdint>

#include "runner/Run_State.h"

class FrameClock {
public:
    virtual ~FrameClock() = default;
    // Microseconds.
    virtual int64_t Now() = 0;
    // Precise sleep: a timer sleep to a short spin before the deadline, then
    // spinning while pumping window messages; never longer than 3 seconds.
    virtual void Sleep(int64_t us) = 0;
    // Runs queued main-thread jobs within the budget; the budget left (>= 0).
    virtual int64_t RunJobs(int64_t budget) = 0;
};
// A clock whose time moves only by the waits it is asked for, so frames run
// back to back and every run repeats (whole-game tests, tools, benchmarks).
class VirtualFrameClock : public FrameClock {
public:
    int64_t now = 1000000;
    int64_t Now() override { return now; }
    void Sleep(int64_t us) override { now += us > 0 ? us : 0; }
    int64_t RunJobs(int64_t budget) override { return budget; }
};
// Null selects the system clock (Timing_Time, Timing_Sleep, the job manager).
void Run_SetFrameClock(FrameClock* clock);
FrameClock* Run_GetFrameClock();
// The longest single wait of the system clock, in microseconds.
constexpr int64_t FRAME_MAX_WAIT_US = 3000000;
// The longest spin at the end of the system clock's wait, in microseconds (the
// sleep margin, when smaller, bounds it instead).
constexpr int64_t FRAME_SPIN_US = 200;
// The spin that ends the system clock's wait for a sleep margin (an unsigned
// number of milliseconds held in an int, as display_get_sleep_margin reads
// it): none for no margin, else FRAME_SPIN_US.
int64_t FrameClock_EndSpin(int32_t marginMs);

void GameSpeed_Set(GameSpeed* record, double speed);
void GameSpeed_Reset(GameSpeed* record);
void GameSpeed_Tick(GameSpeed* record);
double GameSpeed_GetFPS(const GameSpeed* record);

// The rate after the frame: the game speed with version-2 data, else the
// running room's speed; 60 without a room.
int32_t Run_CurrentRate();
// Counts one frame of the run (randomize's seed on a virtual clock).
void Run_CountFrame();
// Resets the frame counters at the start of a game run; reads the benchmark's
// switch OSTREL_BENCH_UNPACED (1: the system clock's waits are skipped).
void Run_ResetFrameState();

// delta_time's figure.
inline void FrameClock_SetDelta(int64_t micros) { g_RunState.figures.deltaMicros = micros; }
inline int64_t FrameClock_GetDelta() { return g_RunState.figures.deltaMicros; }
