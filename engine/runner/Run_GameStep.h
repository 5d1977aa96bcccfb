// The runner's own per-instance work in the game step: the step's delta time,
// the previous positions and the animation advance, and the motion; the frame
// (runner/Run_Frame.cpp) calls them at their places.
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
