// The gamepad back-end over SDL: controllers SDL knows fill the standard
// slots 0-3; other joysticks take the mapped slots 4-11.
#pragma once

// Builds the slot table (4 standard slots, and the 8 mapped ones when asked),
// loads the mapping table and starts SDL's pads; the slots are built even when
// that fails (false).
bool Gamepad_StartBackend(bool mappedSlots);
void Gamepad_StopBackend();
// Whether SDL's pads started (false before the start and after the stop).
bool Gamepad_BackendRunning();
// Once per frame from the input step: nothing unless the back-end runs; then
// SDL's device changes, the raw devices (always), then the standard pads
// (only when the header's feature bit 2 is set; without the window's focus
// their values hold and only the edges end).
void Gamepad_Update();
