// The standard pads over SDL game controllers: up to four controllers SDL
// knows how to map, in the order they were found, read in the standard pad
// layout (16 buttons with the triggers as 10 and 11, 4 axes with up positive).
#pragma once

#include <cstdint>

constexpr int32_t SYSPADS_STANDARD_COUNT = 4;

struct SysPadStandard {
    bool connected = false;
    float buttons[16] = {};
    float axes[4] = {};
};

// Starts SDL's controller system (with background events); false when it cannot start.
bool SysPads_Init();
void SysPads_Quit();
// Pumps SDL's controller state, closes detached controllers, takes new ones
// into free slots and reads every slot.
void SysPads_ReadStandard(SysPadStandard out[SYSPADS_STANDARD_COUNT]);
// Motor strengths 0-1 on the pad in that slot; false without one.
bool SysPads_Rumble(int32_t slot, float left, float right);
