#include "runner/Run_GameStep.h"

#include "animation/Sequence_Sprite.h"
#include "animation/TimeSource.h"
#include "core/VM_Trunc.h"
#include "data/Header.h"
#include "debug/Debug_Overlay.h"
#include "objects/Event_Dispatch.h"
#include "objects/Event_Kinds.h"
#include "objects/Instance.h"
#include "objects/Room.h"
#include "physics/Physics_Step.h"
#include "platform/Profiler.h"
#include "runner/Run_FrameClock.h"
#include "sprites/Sprite_Main.h"

namespace {

// Whether an instance had a path at the start of the frame (the physics step
// advances paths itself).
bool s_anyPathActive = false;

// The time-source roots by their script-visible index.
constexpr int32_t kRealTimeRoot = 0;
constexpr int32_t kGameTimeRoot = 1;
constexpr int32_t kCallLaterRoot = 2;

}  // namespace

void Instance_AdvanceAnimation(CInstance* instance)
{
    // A skeletal animation whose length in frames changed since the index was
    // last read (its sprite's speed, another animation drawn on it) takes the
    // index into its new frames first: the step and the wrap count in those.
    // (Only an instance with a skeleton's state has such a length.)
    if (instance->m_skeleton != nullptr) instance->GetImageIndex();
    // With version-2 data a sprite's own sequence, or else its own speed,
    // paces the animation.
    if (g_GameHeader.version2 && SpriteSequence_AdvanceInstance(instance, GameSpeed_GetFPS(&g_RunState.gameSpeed)))
        return;
    float step = instance->m_imageSpeed;
    if (g_GameHeader.version2)
        Sprite_AnimationIncrement(instance->m_spriteIndex, instance->m_imageSpeed,
                                  GameSpeed_GetFPS(&g_RunState.gameSpeed), step);
    instance->m_imageIndex += step;
    const float n = static_cast<float>(instance->GetImageNumber());
    if (instance->m_imageIndex >= n) instance->m_imageIndex -= n;
    else if (instance->m_imageIndex < 0) instance->m_imageIndex += n;
    else return;
    Perform_EventCatch(instance, instance, EVENT_OTHER, OTHER_ANIMATION_END);
}

void Run_BeginStep()
{
    FrameState& fs = g_RunState.frame;
    const int64_t now = Run_GetFrameClock()->Now();
    fs.stepDelta = now - fs.lastStepTime;
    fs.lastStepTime = now;
    FrameClock_SetDelta(fs.stepDelta);  // delta_time
    // An empty marker at the step's start in the frame-time chart.
    DebugTiming_Push(DEBUG_TIMING_GC, "Garbage Collector");
    DebugTiming_Pop();
}

bool Run_AdvanceInstances(CRoom* room)
{
    bool timelines = false;
    s_anyPathActive = false;
    for (CInstance* i = room->m_active.first; i;) {
        CInstance* next = i->m_roomNext;
        i->m_xPrevious = i->m_x;
        i->m_yPrevious = i->m_y;
        if (InstancePathTimeline* p = i->m_pathTimeline) {
            if (p->pathIndex >= 0) {
                p->pathPositionPrevious = p->pathPosition;
                s_anyPathActive = true;
            }
            // At speed 0 a step runs the moments from here to where the
            // Begin Step left the position: a jump made later in the frame,
            // or while the timeline was stopped, runs none.
            p->timelinePrevPosition = p->timelinePosition;
        }
        if (i->m_instanceFlags & INSTANCE_TIMELINE_RUNNING) timelines = true;
        if (!i->IsSkipped()) Instance_AdvanceAnimation(i);
        i = next;
    }
    return timelines;
}

void Run_MoveInstances()
{
    PROFILER_SCOPE(HandleInstanceMovement);
    if (g_RunRoom == nullptr) return;
    if (g_RunRoom->m_physicsWorld != nullptr) {
        const int32_t fps =
            g_GameHeader.version2 ? VM_TruncHeld32(GameSpeed_GetFPS(&g_RunState.gameSpeed)) : g_RunRoom->m_speed;
        PhysicsWorldUpdate(g_RunRoom, fps, s_anyPathActive);
        return;
    }
    // Instances made before this step (in the Step event too, whose stamp
    // they carry the next of) get their End of Path; those made by an End of
    // Path in this step wait for the next frame's.
    const int64_t stamp = Event_TakeStamp();
    for (CInstance* i = g_RunRoom->m_active.first; i;) {
        CInstance* next = i->m_roomNext;
        if (!i->IsSkipped()) {
            i->ApplyFrictionAndGravity();
            if (i->AdvancePath() && i->m_createStamp <= stamp) Perform_EventCatch(i, i, EVENT_OTHER, OTHER_END_OF_PATH);
            i->SetPosition(i->m_x + i->m_hspeed, i->m_y + i->m_vspeed);
        }
        i = next;
    }
}

void Run_AddRealTime(int64_t microseconds)
{
    TimeSource_Root(kRealTimeRoot)->AddTime(microseconds);
    TimeSource_Root(kCallLaterRoot)->AddTime(microseconds);
}

void Run_UpdateTimeSources(int64_t deltaTimeUs)
{
    CTimeSource* real = TimeSource_Root(kRealTimeRoot);
    CTimeSource* later = TimeSource_Root(kCallLaterRoot);
    CTimeSource* game = TimeSource_Root(kGameTimeRoot);
    real->PropagateTime();
    later->PropagateTime();
    game->AddTime(deltaTimeUs);
    game->PropagateTime();
    for (CTimeSource* root : {real, later, game}) root->UpdateSources();
}
