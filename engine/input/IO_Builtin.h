// Keyboard and mouse values that scripts read and write as built-in
// variables, over the input state of IO_Main.
#pragma once

#include <cstdint>

// The key held now (0 none), as the key events last left it or a script set it.
inline int32_t g_IOKeyboardKey = 0;

int32_t IO_GetMouseButton(int32_t device);
void IO_SetMouseButton(int32_t device, int32_t button);
int32_t IO_GetLastMouseButton(int32_t device);
void IO_SetLastMouseButton(int32_t device, int32_t button);
int32_t IO_GetKeyboardKey();
void IO_SetKeyboardKey(int32_t key);
int32_t IO_GetLastKey();
void IO_SetLastKey(int32_t key);
uint32_t IO_GetLastChar();
void IO_SetLastChar(uint32_t character);
const char* IO_GetKeyboardString();
// Copies at most the keyboard string's limit of characters.
void IO_SetKeyboardString(const char* text);

// Attaches the accessors of the input rows (mouse_x, keyboard_string, ...) to
// the built-in variable names.
void IO_RegisterVariables();
