// The gamepad_* built-ins.
#pragma once

// Whether the standard-pad back-end is running; set by the back-end (null: no).
extern bool (*g_GamepadSupported)();

void Gamepad_RegisterBuiltins();
