#include "runner/Run_GameStep.h"

#include "animation/Sequence_Sprite.h"
#include "core/Error.h"
#include "core/GC.h"
#include "data/Header.h"
#include "debug/Debug_Overlay.h"
#include "net/Net_Wallpaper.h"
#include "objects/Collision.h"
#include "objects/Command_Instance.h"
#include "objects/Event_Dispatch.h"
#include "objects/Event_Steps.h"
#include "objects/Instance.h"
#include "objects/Object_Class.h"
#include "objects/Room.h"
#include "platform/Profiler.h"
#include "runner/Run_FrameClock.h"
#include "runner/Run_Modules.h"
#include "runner/Run_SaveGame.h"
#include "sprites/Sprite_Main.h"
#include "window/Graphics_Window.h"

namespace {

// The end of an event batch: the deferred list changes applied and the
// after-batch phase run; true when a room change is pending, which ends the
// step there.
bool BatchDone()
{
    UpdateActiveLists();
    Run_Phase(FramePhase::AfterBatch);
    return g_RoomSwitchCode != ROOM_SWITCH_NONE;
}

// Friction and gravity, the path (End Of Path for instances that existed
// before this batch), then the move by hspeed / vspeed. A room with a physics
// world moves its instances through the world instead.
// Whether an instance had a path at the start of the frame (the physics step
// advances paths itself).
bool s_anyPathActive = false;

void MoveInstances()
{
    PROFILER_SCOPE(HandleInstanceMovement);
    if (g_RunRoom == nullptr) return;
    if (g_RunRoom->m_physicsWorld != nullptr) {
        const int32_t fps = g_GameHeader.version2 ? static_cast<int32_t>(GameSpeed_GetFPS(&g_GameSpeed))
                                                  : g_RunRoom->m_speed;
        if (g_RoomPhysicsHooks.update) g_RoomPhysicsHooks.update(g_RunRoom, fps, s_anyPathActive);
        return;
    }
    const int64_t stamp = Event_TakeStamp();
    for (CInstance* i = g_RunRoom->m_active.first; i;) {
        CInstance* next = i->m_roomNext;
        if (!i->IsSkipped()) {
            i->ApplyFrictionAndGravity();
            if (i->AdvancePath() && i->m_createStamp < stamp) Perform_EventCatch(i, i, EVENT_OTHER, OTHER_END_OF_PATH);
            i->SetPosition(i->m_x + i->m_hspeed, i->m_y + i->m_vspeed);
        }
        i = next;
    }
}

// The previous position kept and the animation advanced for every active
// instance; true when one of them runs a time line.
bool AdvanceInstances(CRoom* room)
{
    bool timelines = false;
    s_anyPathActive = false;
    for (CInstance* i = room->m_active.first; i;) {
        CInstance* next = i->m_roomNext;
        i->m_xPrevious = i->m_x;
        i->m_yPrevious = i->m_y;
        if (i->m_pathTimeline && i->m_pathTimeline->pathIndex >= 0) {
            i->m_pathTimeline->pathPositionPrevious = i->m_pathTimeline->pathPosition;
            s_anyPathActive = true;
        }
        if (i->m_instanceFlags & INSTANCE_TIMELINE_RUNNING) timelines = true;
        if (!i->IsSkipped()) Instance_AdvanceAnimation(i);
        i = next;
    }
    return timelines;
}

// The room's update, top to bottom. Each event batch ends with BatchDone(),
// and a pending room change ends the update there.
void UpdatePhases()
{
    FrameState& fs = g_FrameState;
    DebugTimingScope sample(DEBUG_TIMING_UPDATE, "Update");
    if (CRoom* room = g_RunRoom) {
        const bool timelines = AdvanceInstances(room);
        Run_Phase(FramePhase::Layers);
        if (BatchDone()) return;
        if (g_pSequenceDispatchObjectEvent) g_pSequenceDispatchObjectEvent(g_RunRoom, EVENT_STEP, STEP_BEGIN);
        HandleStep(1);  // Begin Step
        if (BatchDone()) return;
        if (g_GameStepHooks.network) g_GameStepHooks.network();
        if (timelines) Instance_UpdateTimelines();
        if (BatchDone()) return;
        Run_UpdateTimeSources(fs.stepDelta);
        if (BatchDone()) return;
        HandleAlarm();
        if (BatchDone()) return;
        Run_Phase(FramePhase::Keyboard);
        if (BatchDone()) return;
        Run_Phase(FramePhase::Joystick);
        if (BatchDone()) return;
        Run_Phase(FramePhase::Mouse);
        if (BatchDone()) return;
        Run_Phase(FramePhase::Effects);
        if (BatchDone()) return;
        if (g_GameStepHooks.updateSequences) g_GameStepHooks.updateSequences(g_RunRoom, GameSpeed_GetFPS(&g_GameSpeed));
        if (BatchDone()) return;
        if (g_pSequenceDispatchObjectEvent) g_pSequenceDispatchObjectEvent(g_RunRoom, EVENT_STEP, STEP_NORMAL);
        HandleStep(0);  // Step
        if (BatchDone()) return;
        if (g_GameStepHooks.dispatchSequenceMessages) g_GameStepHooks.dispatchSequenceMessages();
        if (BatchDone()) return;
        MoveInstances();
        if (BatchDone()) return;
        HandleOther();
        if (BatchDone()) return;
        Run_Phase(FramePhase::HttpReplies);
        if (BatchDone()) return;
        if (g_RunRoom && g_RunRoom->m_physicsWorld == nullptr) HandleCollision();
        if (BatchDone()) return;
        if (g_pSequenceDispatchObjectEvent) g_pSequenceDispatchObjectEvent(g_RunRoom, EVENT_STEP, STEP_END);
        HandleStep(2);  // End Step
        if (BatchDone()) return;
        Run_Phase(FramePhase::Particles);
        // In wallpaper mode the host link's packets are handled last.
        if (NetworkManager* link = NetworkManager_Get()) NetworkManager_Process(link);
    }
}

enum class StepPart : uint8_t { Whole, UpdateOnly };

// The frame's phases, top to bottom; a pending room change ends the step.
void StepPhases(StepPart part)
{
    if (part == StepPart::Whole) {
        // A load queued during the last frame replaces the game before input.
        Game_ApplyPendingLoad();
        Run_BeginStep();
        {
            DebugTimingScope sample(DEBUG_TIMING_IO, "IO&Zabro");
            Run_Phase(FramePhase::Input);
        }
        // Frozen while another window has the focus: the input is read, no
        // event runs and nothing is drawn.
        if (g_GameOptions.freezeWhenUnfocused && !Window_HasFocus()) return;
    }
    UpdatePhases();
    if (part == StepPart::UpdateOnly) return;

    if (g_RoomSwitchCode != ROOM_SWITCH_NONE) return;
    Run_Draw();
    {
        DebugTimingScope sample(DEBUG_TIMING_SCROLL, "Scroll");
        Run_Phase(FramePhase::Video);
        if (g_RoomSwitchCode != ROOM_SWITCH_NONE) return;
        UpdateActiveLists();
    }
    if (g_RoomSwitchCode != ROOM_SWITCH_NONE) return;
    // One generational collector step within the frame's budget.
    DebugTimingScope sample(DEBUG_TIMING_GC, "Garbage Collector");
    GC_CollectGenerations(-1);
}

}  // namespace

void Instance_AdvanceAnimation(CInstance* instance)
{
    // With version-2 data a sprite's own sequence, or else its own speed,
    // paces the animation.
    if (g_GameHeader.version2 && SpriteSequence_AdvanceInstance(instance, GameSpeed_GetFPS(&g_GameSpeed))) return;
    float step = instance->m_imageSpeed;
    if (g_GameHeader.version2)
        Sprite_AnimationIncrement(instance->m_spriteIndex, instance->m_imageSpeed, GameSpeed_GetFPS(&g_GameSpeed), step);
    instance->m_imageIndex += step;
    const float n = static_cast<float>(instance->GetImageNumber());
    if (instance->m_imageIndex >= n) instance->m_imageIndex -= n;
    else if (instance->m_imageIndex < 0) instance->m_imageIndex += n;
    else return;
    Perform_EventCatch(instance, instance, EVENT_OTHER, OTHER_ANIMATION_END);
}

void Run_BeginStep()
{
    FrameState& fs = g_FrameState;
    const int64_t now = Run_GetFrameClock()->Now();
    fs.stepDelta = now - fs.lastStepTime;
    fs.lastStepTime = now;
    FrameClock_SetDelta(fs.stepDelta);  // delta_time
    // An empty marker at the step's start in the frame-time chart.
    DebugTiming_Push(DEBUG_TIMING_GC, "Garbage Collector");
    DebugTiming_Pop();
}

void Run_Draw()
{
    DebugTimingScope sample(DEBUG_TIMING_DRAW, "Draw");
    Run_Phase(FramePhase::TextureLoads);
    if (g_RunRoom) g_RunRoom->RemoveDestroyedInstances(false);
    if (g_FrameState.drawEnabled) {
        Run_Phase(FramePhase::Draw);
        UpdateActiveLists();
    }
}

void Run_Update() { StepPhases(StepPart::UpdateOnly); }

void Run_GameStep() { StepPhases(StepPart::Whole); }
