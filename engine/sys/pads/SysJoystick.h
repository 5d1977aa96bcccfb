// The legacy joystick interface over SDL joysticks, in place of the winmm
// joystick calls: two places, each taking the first joystick SDL lists that
// the other does not hold and keeping it while it is plugged in, read as
// those calls read them (axes 0-65535 with the centre at 32768, a mask of
// buttons).
#pragma once

#include <cstdint>

struct SysJoystickPosition {
    uint32_t x = 32768, y = 32768;
    uint32_t buttons = 0;  // bit n: button n + 1
};

// Starts SDL's joystick system on first use; false when it cannot start.
bool SysJoystick_Init();
void SysJoystick_Quit();
// Whether joystick id (0 or 1) is there and can be read.
bool SysJoystick_Present(int32_t id);
// The current position and buttons; false when the joystick cannot be read.
bool SysJoystick_Read(int32_t id, SysJoystickPosition* out);
