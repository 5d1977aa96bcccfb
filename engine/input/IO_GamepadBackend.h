// The gamepad back-end over SDL: standard pads in slots 0-3.
#pragma once

// Builds the slot table (4 standard slots, and the 8 mapped ones when asked)
// and starts SDL's controllers; the slots are built even when that fails
// (false). Sets the input step's gamepad hook.
bool Gamepad_StartBackend(bool mappedSlots);
void Gamepad_StopBackend();
// Once per frame from the input step.
void Gamepad_Update();
