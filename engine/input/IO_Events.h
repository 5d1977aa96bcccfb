// Keyboard, legacy joystick and mouse events: once per frame the room update
// turns the frame input state into Keyboard, KeyPress, KeyRelease and Mouse
// events on the instances whose objects handle them.
#pragma once

#include <cstdint>

// "-nodirectinput" is the input state record's g_IO.legacyJoystickOff.
#include "input/IO_State.h"

void HandleKeyboard();
void HandleJoystick();
void HandleMouse();
// Re-reads which legacy joysticks are present (device-change messages).
void Joystick_Poll();

// Whether the game window is shown (mouse events run only then); the window
// layer by default.
// A hook is wiring, not state: outside the input state record.
// Seam for tests/input and bench/ (a window shown without a display); null: SysWindow_IsShown.
extern bool (*g_pIOWindowVisible)();
// Forgets the joystick state and the cached answer (a new game).
void Joystick_Reset();
