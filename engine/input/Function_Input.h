// The interaction built-ins (the keyboard and mouse functions and the message
// box of the "Interaction.." area; its other dialogs and the high scores are in
// services/Function_Dialogs), the device-mouse, virtual-key and input-playback
// bodies of the "Zabro.." area, and the keyboard and mouse built-in variables.
#pragma once

#include <cstdint>

struct BuiltinFunctionRow;

// keyboard_check as compiled game code calls it.
bool IO_KeyboardCheck(int32_t key);
bool IO_KeyboardCheckPressed(int32_t key);
bool IO_KeyboardCheckReleased(int32_t key);
// Mouse checks: button 0 none of 1-5, -1 any of them, 1-5 that button.
bool IO_MouseCheckButton(int32_t button, int32_t device);
bool IO_MouseCheckButtonPressed(int32_t button, int32_t device);
bool IO_MouseCheckButtonReleased(int32_t button, int32_t device);

// The "Zabro.." rows this module has bodies for.
const BuiltinFunctionRow* IO_ZabroRows(int32_t* count);
// The "Interaction.." rows.
const BuiltinFunctionRow* IO_InteractionRows(int32_t* count);

// Attaches the function bodies and the variable accessors, and plugs the
// input step and the keyboard, joystick and mouse events into the game step.
void IO_RegisterBuiltins();
// The variable accessors only.
void IO_RegisterVariables();
