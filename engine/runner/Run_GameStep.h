// The game step: the frame's phases in their fixed order in one place: input,
// the update with its event batches, the sweep of destroyed instances, the
// draw and the collector step.
#pragma once

#include <cstdint>

class CInstance;

void Run_GameStep();
// The step's delta time from the frame clock (delta_time).
void Run_BeginStep();
// The sweep of destroyed instances and the room draw (when drawing is on).
void Run_Draw();
// The update part of the step alone (animation advance to the particles);
// returns early once a room change is pending.
void Run_Update();
// image_index advance and wrap with Animation End (older data and instances
// without sprites: image_index += image_speed).
void Instance_AdvanceAnimation(CInstance* instance);
