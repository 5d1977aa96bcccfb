// The runner's own work in the game step: the step's delta time, the previous
// positions and the animation advance, the motion, and the time fed to the
// time sources; the frame (runner/Run_Frame.cpp) calls them at their places.
#pragma once

#include <cstdint>

class CInstance;
class CRoom;

// The step's delta time from the frame clock (delta_time).
void Run_BeginStep();
// The previous position kept and the animation advanced for every active
// instance; true when one of them runs a time line.
bool Run_AdvanceInstances(CRoom* room);
// Friction and gravity, the path (End Of Path for instances that existed
// before this batch), then the move by hspeed / vspeed. A room with a physics
// world moves its instances through the world instead.
void Run_MoveInstances();
// image_index advance and wrap with Animation End (older data and instances
// without sprites: image_index += image_speed).
void Instance_AdvanceAnimation(CInstance* instance);
// The real time since the previous frame into the real-time and call_later
// roots (every frame, also one without a game step).
void Run_AddRealTime(int64_t microseconds);
// The step's time sources: the real-time and call_later roots pass on the time
// they were given, the game-time root receives the step's delta time
// (microseconds) and passes it on, then every root's sources whose period is
// over run their callbacks.
void Run_UpdateTimeSources(int64_t deltaTimeUs);
