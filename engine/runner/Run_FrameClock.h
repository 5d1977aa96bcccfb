// The frame clock and the figures the frame loop keeps: the clock and wait the
// frame loop uses (swappable for a virtual one), the main loop's frame state,
// the global game speed of version-2 data, and the figures the built-in
// variables read.
#pragma once

#include <cstdint>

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

// The rate after the frame: the game speed with version-2 data, else the
// running room's speed; 60 without a room.
int32_t Run_CurrentRate();
// Counts one frame of the run (randomize's seed on a virtual clock).
void Run_CountFrame();
// Resets the frame counters at the start of a game run.
void Run_ResetFrameState();

// Microseconds between the starts of the last two game steps.
inline int64_t g_FrameDeltaMicros = 0;
// Frames counted in the last whole second of the clock.
inline int32_t g_FrameFPS = 0;
// 1,000,000 divided by the microseconds the last frame's measured work took.
inline float g_FrameFPSReal = 0;

inline void FrameClock_SetDelta(int64_t micros) { g_FrameDeltaMicros = micros; }
inline int64_t FrameClock_GetDelta() { return g_FrameDeltaMicros; }
