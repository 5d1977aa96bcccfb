#include "runner/Run_FrameClock.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/VM_Trunc.h"
#include "data/Header.h"
#include "input/IO_Gesture.h"
#include "input/IO_Record.h"
#include "library/Function_Math.h"
#include "objects/Room.h"
#include "platform/JobManager.h"
#include "platform/Timing.h"

namespace {

// Set only by the frame benchmark: frames on the system clock run back to
// back, their waits skipped, to measure the highest frame rate.
constexpr const char* kUnpacedVariable = "OSTREL_BENCH_UNPACED";

class SystemClock : public FrameClock {
public:
    bool unpaced = false;
    int64_t Now() override { return Timing_Time(); }
    // The system timer wakes within tens of microseconds of its deadline, so
    // the wait sleeps until a short spin before the deadline (never a longer
    // one than the sleep margin) and spins, pumping window messages, only then.
    void Sleep(int64_t us) override
    {
        if (us <= 0 || unpaced) return;
        if (us > FRAME_MAX_WAIT_US) us = FRAME_MAX_WAIT_US;
        const int64_t deadline = Timing_Time() + us;
        const int64_t spin = FrameClock_EndSpin(g_SleepMargin);
        if (us > spin) Timing_Sleep(us - spin, false);
        const int64_t left = deadline - Timing_Time();
        if (left > 0) Timing_Sleep(left, true);
    }
    int64_t RunJobs(int64_t budget) override
    {
        if (!g_pJobManager) return budget;
        int64_t left = g_pJobManager->RunMainThreadJobs(budget);
        return left < 0 ? 0 : left;
    }
};

// The clock the frame loop reads and the frames run since the game started.
struct {
    SystemClock system;
    FrameClock* clock = &system;
    int64_t runFrames = 0;
} s_frameClock;

// randomize's seed in a run that must repeat: the recorded file's frame while
// input is recorded or played back, else the run's frame on a virtual clock.
int64_t RunFrame_RandomizeSeed()
{
    if (IOFileRecord_IsRecording() || IOFileRecord_IsPlayback()) return IOFileRecord_FrameCount();
    return s_frameClock.clock != &s_frameClock.system ? s_frameClock.runFrames : -1;
}

}  // namespace

void Run_SetFrameClock(FrameClock* clock)
{
    s_frameClock.clock = clock ? clock : &s_frameClock.system;
    g_pGestureNow = [] { return s_frameClock.clock->Now(); };  // gestures time touches by the frame clock
}
FrameClock* Run_GetFrameClock() { return s_frameClock.clock; }

int64_t FrameClock_EndSpin(int32_t marginMs)
{
    // Read as the precise sleep reads it: past the int range it is a long margin.
    const int64_t margin = int64_t(static_cast<uint32_t>(marginMs)) * 1000;
    return margin < FRAME_SPIN_US ? margin : FRAME_SPIN_US;
}

void GameSpeed_Set(GameSpeed* r, double speed)
{
    r->speed = speed;
    GameSpeed_Reset(r);
}

void GameSpeed_Reset(GameSpeed* r)
{
    r->elapsed = 0;
    r->lastDelta = 0;
    r->paused = 0;
    r->lastStamp = r->speed > 0 ? s_frameClock.clock->Now() : 0;
}

namespace {

// a + b, held at the largest value instead of wrapping: a speed so slow that
// one frame lasts longer than the clock can count stops the clock there.
int64_t AddHeld(int64_t a, int64_t b)
{
    int64_t sum;
    return __builtin_add_overflow(a, b, &sum) ? (b > 0 ? INT64_MAX : INT64_MIN) : sum;
}

}  // namespace

void GameSpeed_Tick(GameSpeed* r)
{
    const int64_t previous = r->lastStamp;
    if (r->speed > 0) {
        const double period = 1000000.0 / r->speed;
        r->lastStamp = AddHeld(r->lastStamp, period < 9223372036854775807.0 ? static_cast<int64_t>(period) : INT64_MAX);
    } else {
        r->lastStamp = s_frameClock.clock->Now();
    }
    // Unpaced, the first frame after a reset has no stamp to measure from
    // (it is 0): its length is not known, rather than the whole clock time.
    r->lastDelta = r->speed > 0 || previous != 0 ? AddHeld(r->lastStamp, -previous) : 0;
    if (!r->paused) r->elapsed = AddHeld(r->elapsed, r->lastDelta);
}

double GameSpeed_GetFPS(const GameSpeed* r)
{
    if (r->speed > 0) return r->speed;
    if (r->lastDelta > 0) return 1000000.0 / static_cast<double>(r->lastDelta);
    return 30.0;
}

int32_t Run_CurrentRate()
{
    // Truncated; a speed past the integers' range runs flat out.
    if (g_GameHeader.version2) return VM_TruncHeld32(GameSpeed_GetFPS(&g_RunState.gameSpeed));
    if (g_RunRoom) return g_RunRoom->m_speed < 1 ? 1 : g_RunRoom->m_speed;
    return 60;
}

void Run_CountFrame() { ++s_frameClock.runFrames; }

void Run_ResetFrameState()
{
    const char* unpaced = getenv(kUnpacedVariable);
    s_frameClock.system.unpaced = unpaced && strcmp(unpaced, "1") == 0;
    const int64_t now = s_frameClock.clock->Now();
    s_frameClock.runFrames = 0;
    g_pRandomizeFrameSeed = RunFrame_RandomizeSeed;
    g_RunState.frame.debuggerPaused = false;
    g_RunState.frame.frameStart = now;
    g_RunState.frame.secondStart = now;
    g_RunState.frame.fps = 0;
    g_RunState.figures.fps = 0;
    g_RunState.figures.fpsReal = 0;
    g_RunState.frame.framesThisSecond = 0;
    g_RunState.frame.lastStepTime = now;
    // Until the first frame sets it: the rate of the game now starting, not
    // the one an earlier game of the process ended with.
    g_RunState.frame.targetRate = Run_CurrentRate();
}
