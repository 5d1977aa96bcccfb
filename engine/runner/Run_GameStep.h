// The game step: input, the update with its event batches in their fixed
// order, the sweep of destroyed instances, the draw and the collector step.
#pragma once

#include <cstdint>

class CInstance;

void Run_GameStep();
// The event batches of one step; returns early once a room change is pending.
void Run_Update();
// image_index advance and wrap with Animation End (older data and instances
// without sprites: image_index += image_speed).
void Instance_AdvanceAnimation(CInstance* instance);
