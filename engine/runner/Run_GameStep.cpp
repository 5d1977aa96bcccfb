#include "runner/Run_GameStep.h"

#include "core/Error.h"
#include "core/GC.h"
#include "data/Header.h"
#include "library/Async_Queue.h"
#include "objects/Collision.h"
#include "objects/Command_Instance.h"
#include "objects/Event_Dispatch.h"
#include "objects/Event_Steps.h"
#include "objects/Instance.h"
#include "objects/Object_Class.h"
#include "objects/Room.h"
#include "runner/Run_Frame.h"
#include "runner/Run_FrameClock.h"
#include "sprites/Sprite_Main.h"

namespace {

// After every batch: apply the deferred changes; true when the update must stop.
bool BatchDone()
{
    UpdateActiveLists();
    if (g_GameStepHooks.audioPoll) g_GameStepHooks.audioPoll();
    return g_RoomSwitchCode != -1;
}

void Call(void (*hook)())
{
    if (hook) hook();
}

}  // namespace

void Instance_AdvanceAnimation(CInstance* instance)
{
    // With version-2 data the sprite's own speed paces the animation.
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

void Run_Update()
{
    CRoom* room = g_RunRoom;
    if (room == nullptr) return;
    bool timelines = false;
    for (CInstance* i = room->m_active.first; i;) {
        CInstance* next = i->m_roomNext;
        i->m_xPrevious = i->m_x;
        i->m_yPrevious = i->m_y;
        if (i->m_pathTimeline && i->m_pathTimeline->pathIndex >= 0)
            i->m_pathTimeline->pathPositionPrevious = i->m_pathTimeline->pathPosition;
        if (i->m_instanceFlags & INSTANCE_TIMELINE_RUNNING) timelines = true;
        if (!i->IsSkipped()) Instance_AdvanceAnimation(i);
        i = next;
    }
    if (g_GameStepHooks.updateLayers) g_GameStepHooks.updateLayers(GameSpeed_GetFPS(&g_GameSpeed));
    if (BatchDone()) return;

    HandleStep(1);
    if (BatchDone()) return;
    if (timelines) Instance_UpdateTimelines();
    if (BatchDone()) return;
    Run_UpdateTimeSources(g_FrameState.stepDelta);
    if (BatchDone()) return;
    HandleAlarm();
    if (BatchDone()) return;
    Call(g_GameStepHooks.keyboard);
    if (BatchDone()) return;
    Call(g_GameStepHooks.joystick);
    if (BatchDone()) return;
    Call(g_GameStepHooks.mouse);
    if (BatchDone()) return;
    Call(g_GameStepHooks.effectsStep);
    if (BatchDone()) return;
    HandleStep(0);
    if (BatchDone()) return;

    // Motion: friction and gravity, the path (End Of Path for instances that
    // existed before this batch), then the move by hspeed / vspeed. A room
    // with a physics world moves its instances through the world instead.
    if (g_RunRoom && g_RunRoom->m_physicsWorld == nullptr) {
        const int64_t stamp = Event_TakeStamp();
        for (CInstance* i = g_RunRoom->m_active.first; i;) {
            CInstance* next = i->m_roomNext;
            if (!i->IsSkipped()) {
                i->ApplyFrictionAndGravity();
                if (i->AdvancePath() && i->m_createStamp < stamp)
                    Perform_EventCatch(i, i, EVENT_OTHER, OTHER_END_OF_PATH);
                i->SetPosition(i->m_x + i->m_hspeed, i->m_y + i->m_vspeed);
            }
            i = next;
        }
    }
    if (BatchDone()) return;
    HandleOther();
    if (BatchDone()) return;
    Http_ProcessResponses();
    if (BatchDone()) return;
    if (g_RunRoom && g_RunRoom->m_physicsWorld == nullptr) HandleCollision();
    if (BatchDone()) return;
    HandleStep(2);
    if (BatchDone()) return;
    if (g_GameStepHooks.particles) g_GameStepHooks.particles(g_FrameState.stepDelta);
}

void Run_GameStep()
{
    FrameState& fs = g_FrameState;
    const int64_t now = Run_GetFrameClock()->Now();
    fs.stepDelta = now - fs.lastStepTime;
    fs.lastStepTime = now;
    FrameClock_SetDelta(fs.stepDelta);  // delta_time

    Call(g_GameStepHooks.inputStep);
    Run_Update();

    if (g_RoomSwitchCode != -1) return;
    Call(g_GameStepHooks.textureLoads);
    if (g_RunRoom) g_RunRoom->RemoveDestroyedInstances(false);
    if (fs.drawEnabled) {
        Call(g_GameStepHooks.drawRoom);
        UpdateActiveLists();
    }
    if (g_RoomSwitchCode != -1) return;
    UpdateActiveLists();
    if (g_RoomSwitchCode != -1) return;
    // One generational collector step within the frame's budget.
    GC_CollectGenerations(-1);
}
