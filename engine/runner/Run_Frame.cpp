#include "runner/Run_Frame.h"

#include <cmath>
#include <cstdint>

#include "animation/Sequence_Room.h"
#include "audio/Audio_Interface.h"
#include "core/Code_Function.h"
#include "core/Error.h"
#include "core/GC.h"
#include "core/VM_Trunc.h"
#include "core/ZBObjectBase.h"
#include "data/Header.h"
#include "debug/Debug_Link.h"
#include "debug/Debug_Overlay.h"
#include "input/IO_Events.h"
#include "input/IO_Main.h"
#include "input/IO_PauseEvent.h"
#include "input/IO_VirtualKeys.h"
#include "library/Async_Queue.h"
#include "library/Buffer_Manager.h"
#include "net/Net_Table.h"
#include "net/Net_Wallpaper.h"
#include "objects/Collision.h"
#include "objects/Command_Instance.h"
#include "objects/Event_Kinds.h"
#include "objects/Event_Steps.h"
#include "objects/Room.h"
#include "particles/Particle_Main.h"
#include "platform/MemoryManager.h"
#include "platform/Mutex.h"
#include "platform/Profiler.h"
#include "render/Texture_LoadManager.h"
#include "rollback/Rollback_State.h"
#include "rooms/Layer.h"
#include "rooms/Room_Backgrounds.h"
#include "runner/Run_FrameClock.h"
#include "runner/Run_GameStep.h"
#include "runner/Run_Room.h"
#include "runner/Run_SaveGame.h"
#include "runner/Run_State.h"
#include "runner/Run_Video.h"
#include "scene/Graphics_Camera.h"
#include "scene/Graphics_Effects.h"
#include "scene/Graphics_RoomDraw.h"
#include "window/Graphics_Display.h"
#include "window/Graphics_Window.h"
#include "window/Graphics_WindowState.h"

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
    const int64_t start = Run_GetFrameClock()->Now();
    int32_t deleted = 0;
    for (ZBObjectBase*& head : g_ObjectReuseLists) {
        while (head) {
            ZBObjectBase* next = head->m_next;
            delete head;
            head = next;
            if (head) head->m_previous = nullptr;
            // The clock is read only every eighth object.
            if ((++deleted & 7) == 0 && Run_GetFrameClock()->Now() - start > budget) return 0;
        }
    }
    const int64_t left = budget - (Run_GetFrameClock()->Now() - start);
    return left < 0 ? 0 : left;
}

namespace {

// The end of an event batch: the deferred list changes applied and the
// streams that fell back to the main thread polled; true when a room change is
// pending, which ends the update there.
bool BatchDone()
{
    UpdateActiveLists();
    Audio_PollStreams();
    return g_RoomSwitchCode != ROOM_SWITCH_NONE;
}

// The step's pressed / released state.
void ReadInput()
{
    DebugTimingScope sample(DEBUG_TIMING_IO, "IO&Zabro");
    IO_StartStep();
    PauseEvent_Update();
}

// One generational collector step within the frame's budget.
void Collect()
{
    DebugTimingScope sample(DEBUG_TIMING_GC, "Garbage Collector");
    GC_CollectGenerations(-1);
}

// The cursor sprite's frame: one more for every step that went through to
// its end. A saved game can bring back any count: at the top it starts again
// from 0.
void AdvanceCursorFrame() { g_DrawStepCounter = g_DrawStepCounter == INT32_MAX ? 0 : g_DrawStepCounter + 1; }

// The game step's parts for the rollback frame hook, which runs them itself
// around the session's input exchange and frame advance.
void RollbackDraw()
{
    if (g_RoomSwitchCode != ROOM_SWITCH_NONE) return;
    Run_Draw();
    // The room's backgrounds and the video's sound, close and end, as after
    // the game step's draw; a change a draw event asked for ends the step
    // there.
    if (g_RoomSwitchCode != ROOM_SWITCH_NONE) return;
    Room_UpdateBackgroundScroll(g_RunRoom);
    Video_Update();
    UpdateActiveLists();  // also when drawing is off
    AdvanceCursorFrame();
}

constexpr RollbackRunnerSteps kRollbackSteps = {
    .beginFrame = Run_BeginStep,
    .io = ReadInput,
    .update = Run_Update,
    .draw = RollbackDraw,
    .collect =
        [] {
            if (g_RoomSwitchCode == ROOM_SWITCH_NONE) Collect();
        },
    .roomSwitch = Run_ProcessRoomSwitch,
    .roomIndex = [] { return g_RunState.roomIndex; },
    .fps = [] { return GameSpeed_GetFPS(&g_RunState.gameSpeed); },
};

}  // namespace

void Run_InstallRollbackSteps() { g_RollbackRunnerSteps = kRollbackSteps; }

// The whole frame, top to bottom: timing and the wait, the audio tick, the
// game step (or the rollback session's frame in its place), the present and
// a pending room change.
int32_t Run_Frame()
{
    try {
        Run_CountFrame();
        Profiler::BeginFrame();
        FrameState& fs = g_RunState.frame;
        int32_t rate = 60;
        Scratch_Reset();
        MemoryManager::FrameTick();

        // Timing: the real-time and call_later time sources receive the real
        // time since the previous frame, also in frames without a game step.
        const int64_t now = Run_GetFrameClock()->Now();
        if (fs.previousFrameTime > 0 && now > fs.previousFrameTime) Run_AddRealTime(now - fs.previousFrameTime);
        fs.previousFrameTime = now;
        if (fs.frameStart > now) fs.frameStart = now;

        bool unthrottled = false;
        int32_t target = 60;
        if (g_GameHeader.version2) {
            GameSpeed_Tick(&g_RunState.gameSpeed);
            if (g_RunState.gameSpeed.speed > 0) target = VM_TruncHeld32(GameSpeed_GetFPS(&g_RunState.gameSpeed));
            else unthrottled = true;
        } else if (g_RunRoom) {
            if (g_RunRoom->m_speed < 1) g_RunRoom->m_speed = 1;
            target = g_RunRoom->m_speed;
        }
        fs.targetRate = target;
        // The vertical-blank wait measures a frame by this rate.
        g_GR_Window.pacing.framesPerSecond = float(target);

        // The wait: the profiler's own time last frame is not the game's, it
        // shortens no wait; spare time goes to queued main-thread jobs and to
        // freeing pending objects, then a precise sleep.
        const int64_t profilerTime = g_ProfilerSampling ? Profiler::FrameTotals().previousOverhead : 0;
        int64_t budget = unthrottled ? 0 : Run_FrameBudget(fs.previousFrameTime - fs.frameStart - profilerTime, target);
        if (fs.framePacing) {
            PROFILER_SCOPE(RoomSpeedSync);
            GR_PacingState& pacing = g_GR_Window.pacing;
            if (!pacing.sleepTiming && !pacing.vsyncTimingFailed) {
                pacing.vblanksPerFrame = pacing.vsyncEnabled ? 1 : 0;
                if (!unthrottled && Run_MatchSwapInterval(pacing.refreshRate, target, &pacing.vblanksPerFrame))
                    budget = 0;
            }
            budget = Run_GetFrameClock()->RunJobs(budget);
            if (budget < 0) budget = 0;
            if (budget > 0) budget = Run_FreePendingObjects(budget);
            if (budget > 0) Run_GetFrameClock()->Sleep(budget < FRAME_MAX_WAIT_US ? budget : FRAME_MAX_WAIT_US);
        }

        if (g_RunState.running == 1) {
            // The frame's work starts here, at the wait's end: the next wait
            // is measured from this point, so the work below (the audio tick
            // too) never lengthens the frame beyond the room speed's period.
            const int64_t start = Run_GetFrameClock()->Now();
            fs.frameStart = start;
            // Native extensions' buffer calls wait for the frame boundary.
            MutexGuard bufferLock(Buffer_FrameMutex());
            Audio_ProcessAsyncEvents();

            if (fs.secondStart > start) fs.secondStart = start;
            if (start / 1000000 > fs.secondStart / 1000000) {
                fs.fps = fs.framesThisSecond;
                g_RunState.figures.fps = fs.fps;
                fs.framesThisSecond = 0;
                fs.secondStart = start;
            }
            ++fs.framesThisSecond;

            bool switched = false;
            if (!fs.debuggerPaused) {
                Window_StepDisplayChange();
                {
                    PROFILER_SCOPE(Start_Frame);
                    Start_Frame();
                    DebugTiming_BeginFrame();
                }
                if (g_ProfilerSampling) Profiler::BeginStep();
                // While a rollback session exists its hook runs the step's
                // parts in place of the game step.
                if (g_Rollback.hookInstalled) {
                    Rollback_FrameHook();
                } else {
                    // A load queued during the last frame replaces the game
                    // before input.
                    Game_ApplyPendingLoad();
                    Run_BeginStep();
                    ReadInput();
                    // Frozen while another window has the focus: the input is
                    // read, no event runs and nothing is drawn.
                    const bool frozen = g_GameOptions.freezeWhenUnfocused && !Window_HasFocus();
                    if (!frozen) Run_Update();
                    // A video plays on by the clock meanwhile: its sound is
                    // handed on as it comes (not piled up and played late
                    // when the focus returns) and its end taken (the event
                    // waits in the queue). No game code runs there.
                    else Video_Update();
                    // A pending room change ends the step where it was made.
                    if (!frozen && g_RoomSwitchCode == ROOM_SWITCH_NONE) {
                        Run_Draw();
                        // A change a draw event asked for ends the step there:
                        // the room being left scrolls no further.
                        if (g_RoomSwitchCode == ROOM_SWITCH_NONE) {
                            DebugTimingScope sample(DEBUG_TIMING_SCROLL, "Scroll");
                            Room_UpdateBackgroundScroll(g_RunRoom);
                            Video_Update();
                            if (g_RoomSwitchCode == ROOM_SWITCH_NONE) UpdateActiveLists();
                            AdvanceCursorFrame();
                        }
                        if (g_RoomSwitchCode == ROOM_SWITCH_NONE) Collect();
                    }
                }
                if (g_ProfilerSampling) Profiler::EndStep();
                if (fs.drawEnabled) IO_DrawVirtualKeys();
                // The real frame rate: the frame's work from its start to the
                // present (a frame that took no measurable time gives
                // infinity).
                const int64_t work = Run_GetFrameClock()->Now() - start;
                g_RunState.figures.fpsReal = 1000000.0f / static_cast<float>(work);
                {
                    PROFILER_SCOPE(End_Frame);
                    DebugOverlay_Draw();
                    End_Frame(fs.drawEnabled && !RoomSwitch_IsRoom(g_RoomSwitchCode));
                }
                switched = Run_ProcessRoomSwitch();
            }
            rate = switched ? 60 : Run_CurrentRate();
        }
        Profiler::EndFrame();
        Debug_NetworkTick();
        return rate;
    } catch (const ZBTXSException& e) {
        Exception_ReportUnhandled(&e.m_value);
    }
}

// The room's update, top to bottom. Each event batch ends with BatchDone(),
// and a pending room change ends the update there.
void Run_Update()
{
    FrameState& fs = g_RunState.frame;
    DebugTimingScope sample(DEBUG_TIMING_UPDATE, "Update");
    CRoom* room = g_RunRoom;
    if (room == nullptr) return;
    const bool timelines = Run_AdvanceInstances(room);
    // Read at each call: an event of this step may change the game speed.
    Room_UpdateLayers(g_RunRoom, GameSpeed_GetFPS(&g_RunState.gameSpeed));
    if (BatchDone()) return;
    SequenceRoom_DispatchObjectEvent(g_RunRoom, EVENT_STEP, STEP_BEGIN);
    HandleStep(1);  // Begin Step
    if (BatchDone()) return;
    Network_Update();
    if (timelines) Instance_UpdateTimelines();
    if (BatchDone()) return;
    Run_UpdateTimeSources(fs.stepDelta);
    if (BatchDone()) return;
    HandleAlarm();
    if (BatchDone()) return;
    HandleKeyboard();
    if (BatchDone()) return;
    HandleJoystick();
    if (BatchDone()) return;
    HandleMouse();
    if (BatchDone()) return;
    Effects_StepLayers(nullptr);
    if (BatchDone()) return;
    SequenceRoom_Update(g_RunRoom, GameSpeed_GetFPS(&g_RunState.gameSpeed));
    if (BatchDone()) return;
    SequenceRoom_DispatchObjectEvent(g_RunRoom, EVENT_STEP, STEP_NORMAL);
    HandleStep(0);  // Step
    if (BatchDone()) return;
    SequenceRoom_DispatchMessages();
    if (BatchDone()) return;
    Run_MoveInstances();
    if (BatchDone()) return;
    HandleOther();
    if (BatchDone()) return;
    Http_ProcessResponses();
    if (BatchDone()) return;
    if (g_RunRoom && g_RunRoom->m_physicsWorld == nullptr) HandleCollision();
    if (BatchDone()) return;
    SequenceRoom_DispatchObjectEvent(g_RunRoom, EVENT_STEP, STEP_END);
    HandleStep(2);  // End Step
    if (BatchDone()) return;
    ParticleSystem_UpdateAll(fs.stepDelta);
    // In wallpaper mode the host link's packets are handled last.
    if (NetworkManager* link = NetworkManager_Get()) NetworkManager_Process(link);
}

void Run_Draw()
{
    DebugTimingScope sample(DEBUG_TIMING_DRAW, "Draw");
    g_TextureLoadManager.Update();
    if (g_RunRoom) g_RunRoom->RemoveDestroyedInstances(false);
    if (g_RunState.frame.drawEnabled) {
        DrawRoom();
        UpdateActiveLists();
    }
}
