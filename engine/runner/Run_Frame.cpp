#include "runner/Run_Frame.h"

#include <cmath>

#include "core/Code_Function.h"
#include "core/Error.h"
#include "core/ZBObjectBase.h"
#include "data/Header.h"
#include "input/IO_Gesture.h"
#include "input/IO_Record.h"
#include "input/IO_VirtualKeys.h"
#include "library/Buffer_Manager.h"
#include "library/Function_Math.h"
#include "objects/Event_Steps.h"
#include "objects/Room.h"
#include "platform/JobManager.h"
#include "platform/Mutex.h"
#include "platform/Timing.h"
#include "runner/Run_FrameClock.h"
#include "runner/Run_GameStep.h"
#include "runner/Run_Room.h"
#include "runner/Run_Startup.h"
#include "window/Graphics_Display.h"
#include "window/Graphics_Window.h"

FrameState g_FrameState;
GameSpeed g_GameSpeed;

namespace {

constexpr int64_t MAX_WAIT_US = 3000000;

class SystemClock : public FrameClock {
public:
    int64_t Now() override { return Timing_Time(); }
    void Sleep(int64_t us) override { Timing_Sleep(us < MAX_WAIT_US ? us : MAX_WAIT_US, true); }
    int64_t RunJobs(int64_t budget) override
    {
        if (!g_pJobManager) return budget;
        int64_t left = g_pJobManager->RunMainThreadJobs(budget);
        return left < 0 ? 0 : left;
    }
};

SystemClock s_systemClock;
FrameClock* s_clock = &s_systemClock;
// Frames run since the game started.
int64_t s_runFrames = 0;

// randomize's seed in a run that must repeat: the recorded file's frame while
// input is recorded or played back, else the run's frame on a virtual clock.
int64_t RunFrame_RandomizeSeed()
{
    if (IOFileRecord_IsRecording() || IOFileRecord_IsPlayback()) return IOFileRecord_FrameCount();
    return s_clock != &s_systemClock ? s_runFrames : -1;
}

}  // namespace

void Run_SetFrameClock(FrameClock* clock)
{
    s_clock = clock ? clock : &s_systemClock;
    g_pGestureNow = [] { return s_clock->Now(); };  // gestures time touches by the frame clock
}
FrameClock* Run_GetFrameClock() { return s_clock; }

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
    r->lastStamp = r->speed > 0 ? s_clock->Now() : 0;
}

void GameSpeed_Tick(GameSpeed* r)
{
    const int64_t previous = r->lastStamp;
    if (r->speed > 0) r->lastStamp += static_cast<int64_t>(1000000.0 / r->speed);
    else r->lastStamp = s_clock->Now();
    r->lastDelta = r->lastStamp - previous;
    if (!r->paused) r->elapsed += r->lastDelta;
}

double GameSpeed_GetFPS(const GameSpeed* r)
{
    if (r->speed > 0) return r->speed;
    if (r->lastDelta > 0) return 1000000.0 / static_cast<double>(r->lastDelta);
    return 30.0;
}

int64_t Run_FrameBudget(int64_t elapsed, int32_t targetRate)
{
    if (targetRate < 1) targetRate = 1;
    float budget = 1000000.0f / static_cast<float>(targetRate) - static_cast<float>(elapsed);
    if (budget < 0) budget = 0;
    int64_t us = static_cast<int64_t>(budget);
    return us > 1000000 ? 1000000 : us;
}

bool Run_MatchSwapInterval(float refreshRate, int32_t targetRate, int32_t* swapInterval)
{
    if (targetRate < 1) return false;
    const float r = refreshRate / static_cast<float>(targetRate);
    const float lower = std::floor(r);
    const float n = (r - lower) > (lower + 1 - r) ? lower + 1 : lower;
    if (std::fabs(r - n) >= 0.1f || n >= 5) return false;
    const int32_t blanks = static_cast<int32_t>(n);
    if (blanks > *swapInterval) *swapInterval = blanks;
    return true;
}

int64_t Run_FreePendingObjects(int64_t budget)
{
    if (budget <= 0) return 0;
    const int64_t start = s_clock->Now();
    int32_t deleted = 0;
    for (ZBObjectBase*& head : g_ObjectReuseLists) {
        while (head) {
            ZBObjectBase* next = head->m_next;
            delete head;
            head = next;
            if (head) head->m_previous = nullptr;
            // The clock is read only every eighth object.
            if ((++deleted & 7) == 0 && s_clock->Now() - start > budget) return 0;
        }
    }
    const int64_t left = budget - (s_clock->Now() - start);
    return left < 0 ? 0 : left;
}

// The rate after the frame: the game speed with version-2 data, else the
// running room's speed; 60 without a room.
static int32_t CurrentRate()
{
    if (g_GameHeader.version2) return static_cast<int32_t>(GameSpeed_GetFPS(&g_GameSpeed));
    if (g_RunRoom) return g_RunRoom->m_speed < 1 ? 1 : g_RunRoom->m_speed;
    return 60;
}

void Run_ResetFrameState()
{
    const int64_t now = s_clock->Now();
    s_runFrames = 0;
    g_pRandomizeFrameSeed = RunFrame_RandomizeSeed;
    g_FrameState.debuggerPaused = false;
    g_FrameState.frameStart = now;
    g_FrameState.secondStart = now;
    g_FrameState.fps = 0;
    g_FrameFPS = 0;
    g_FrameFPSReal = 0;
    g_FrameState.framesThisSecond = 0;
    g_FrameState.lastStepTime = now;
    // Until the first frame sets it: the rate of the game now starting, not
    // the one an earlier game of the process ended with.
    g_FrameState.targetRate = CurrentRate();
}

static int32_t FrameBody()
{
    FrameState& fs = g_FrameState;
    Scratch_Reset();

    const int64_t now = s_clock->Now();
    fs.previousFrameTime = now;
    if (fs.frameStart > now) fs.frameStart = now;

    bool unthrottled = false;
    int32_t target = 60;
    if (g_GameHeader.version2) {
        GameSpeed_Tick(&g_GameSpeed);
        if (g_GameSpeed.speed > 0) target = static_cast<int32_t>(GameSpeed_GetFPS(&g_GameSpeed));
        else unthrottled = true;
    } else if (g_RunRoom) {
        if (g_RunRoom->m_speed < 1) g_RunRoom->m_speed = 1;
        target = g_RunRoom->m_speed;
    }
    fs.targetRate = target;

    int64_t budget = unthrottled ? 0 : Run_FrameBudget(fs.previousFrameTime - fs.frameStart, target);
    if (fs.framePacing) {
        GR_PacingState& pacing = g_GR_Pacing;
        if (!pacing.sleepTiming && !pacing.vsyncTimingFailed) {
            pacing.vblanksPerFrame = pacing.vsyncEnabled ? 1 : 0;
            if (!unthrottled && Run_MatchSwapInterval(pacing.refreshRate, target, &pacing.vblanksPerFrame)) budget = 0;
        }
        budget = s_clock->RunJobs(budget);
        if (budget < 0) budget = 0;
        if (budget > 0) budget = Run_FreePendingObjects(budget);
        if (budget > 0) s_clock->Sleep(budget < MAX_WAIT_US ? budget : MAX_WAIT_US);
    }
    if (g_RunState.running != 1) return 60;

    // Native extensions' buffer calls wait for the frame boundary.
    MutexGuard bufferLock(Buffer_FrameMutex());
    if (g_GameStepHooks.audio) g_GameStepHooks.audio();

    const int64_t start = s_clock->Now();
    fs.frameStart = start;
    if (fs.secondStart > start) fs.secondStart = start;
    if (start / 1000000 > fs.secondStart / 1000000) {
        fs.fps = fs.framesThisSecond;
        g_FrameFPS = fs.fps;
        fs.framesThisSecond = 0;
        fs.secondStart = start;
    }
    ++fs.framesThisSecond;

    if (!fs.debuggerPaused) {
        Window_StepDisplayChange();
        Start_Frame();
        Run_GameStep();
        if (fs.drawEnabled) IO_DrawVirtualKeys();
        // The real frame rate: the frame's work from its start to the
        // present (a frame that took no measurable time gives infinity).
        const int64_t work = s_clock->Now() - start;
        g_FrameFPSReal = 1000000.0f / static_cast<float>(work);
        End_Frame(fs.drawEnabled && g_RoomSwitchCode < 0);
        if (Run_ProcessRoomSwitch()) return 60;
    }
    return CurrentRate();
}

int32_t Run_Frame()
{
    try {
        ++s_runFrames;
        return FrameBody();
    } catch (const ZBTXSException& e) {
        Exception_ReportUnhandled(&e.m_value);
    }
}
