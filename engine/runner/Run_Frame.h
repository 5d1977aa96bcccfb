// One turn of the main loop: pace the frame to the target rate (spare time
// goes to queued main-thread jobs, then a precise sleep), run the game step,
// present, and apply a pending room change. The clock and the wait sit behind
// FrameClock so that frames can be stepped back to back on a virtual clock.
#pragma once

#include <cstdint>

class FrameClock {
public:
    virtual ~FrameClock() = default;
    // Microseconds.
    virtual int64_t Now() = 0;
    // Precise sleep: coarse sleep to the sleep margin, then spinning while
    // pumping window messages; never longer than 3 seconds.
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

// The main loop's frame state (running and the room switch code live in
// g_RunState and g_RoomSwitchCode).
struct FrameState {
    bool debuggerPaused = false;
    int32_t targetRate = 60;
    int64_t previousFrameTime = 0;
    int64_t frameStart = 0;
    int64_t secondStart = 0;
    int32_t framesThisSecond = 0;
    int32_t fps = 0;
    int64_t stepDelta = 0;
    int64_t lastStepTime = 0;
    bool drawEnabled = true;
    bool framePacing = true;
};
extern FrameState g_FrameState;

// The global game speed of version-2 data.
struct GameSpeed {
    int64_t elapsed = 0;
    int64_t lastStamp = 0;
    uint8_t paused = 0;
    double speed = 60;
    int64_t lastDelta = 0;
};
extern GameSpeed g_GameSpeed;
void GameSpeed_Set(GameSpeed* record, double speed);
void GameSpeed_Reset(GameSpeed* record);
void GameSpeed_Tick(GameSpeed* record);
double GameSpeed_GetFPS(const GameSpeed* record);

// The frame's wait budget in microseconds for the time already spent since the
// last frame start: clamped to 0 .. 1,000,000.
int64_t Run_FrameBudget(int64_t elapsed, int32_t targetRate);
// Pacing by the present: when the refresh rate is within 0.1 of a multiple n
// (below 5) of the target rate, the swap interval becomes at least n and true
// is returned (the frame then waits for no budget of its own).
bool Run_MatchSwapInterval(float refreshRate, int32_t targetRate, int32_t* swapInterval);
// Deletes objects waiting on the collector's reuse lists, front to back, until
// the budget (microseconds) is spent; the clock is read every eighth object.
// Returns the budget left, never below 0.
int64_t Run_FreePendingObjects(int64_t budget);
// Resets the frame counters at the start of a game run.
void Run_ResetFrameState();
// One frame; the rate that applies after it (the caller ignores it).
int32_t Run_Frame();
