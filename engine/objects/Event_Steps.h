// The per-frame steps that perform object events: Begin, normal and End
// Step, alarms, outside-room / boundary / view events, time lines, and one
// asynchronous result delivered as an Other event. Each walks the per-event
// object lists with a fresh event stamp, so instances made during a step wait
// for the next frame's step.
#pragma once

#include <cstdint>

class CInstance;
class CRoom;

void HandleStep(int32_t sub);
void HandleAlarm();
void HandleOther();
void Instance_UpdateTimelines();
void Event_BroadcastAsync(int32_t sub);

// The room's sequences receive an asynchronous event before the instances
// (Event_BroadcastAsync); the animation module fills it.
// Filled by animation/Sequence_Room.cpp (SequenceRoom_WireHooks).
extern void (*g_pSequenceDispatchObjectEvent)(CRoom* room, int32_t type, int32_t sub);
// A camera view's four corners (clip-space corners through its inverse
// view-projection); false when the camera does not exist.
// Filled by scene/Graphics_RoomDraw.cpp (RoomDraw_Register).
extern bool (*g_pViewCameraCorners)(int32_t cameraId, float corners[4][2]);
