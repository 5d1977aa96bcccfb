/*
 * Backs the built-in mouse and keyboard variables with plain accessors over the shared input state
 * in g_IOMouse, g_IOKeyboard and g_IOKeyboardKey. A script's read or write goes through a row's
 * getter or setter, which converts between RValue and a plain value and then calls the matching
 * IO_ function, except that the mouse position is read straight from g_IOMouse. The state is
 * global and unlocked, so a write is seen by the next read. The rows are reachable by name once
 * IO_RegisterVariables has attached them.
 */
#include "input/IO_Builtin.h"

#include <cstring>

#include "core/Variable_BuiltIn_Rows.h"
#include "input/IO_Main.h"
#include "library/Utf8.h"

namespace {
// Guards the device index into g_IOMouse.held, so a bad device reads as no button and a write to
// it is dropped.
bool ValidDevice(int32_t device) { return device >= 0 && device < IO_MOUSE_DEVICES; }
}  // namespace

// Buttons count from 1 and 0 means none. The lowest held number wins: with 1 and 3 both held the
// result is 1.
int32_t IO_GetMouseButton(int32_t device)
{
    if (!ValidDevice(device)) return 0;
    for (int32_t b = 1; b < IO_MOUSE_BUTTONS; ++b)
        if (g_IOMouse.held[device][b]) return b;
    return 0;
}

// Leaves at most one button held: setting 2 while 1 and 3 are down releases both. A number outside
// the button range, 0 included, releases them all. The device comes first here, and since both
// arguments are int32_t a swapped call still compiles.
void IO_SetMouseButton(int32_t device, int32_t button)
{
    if (!ValidDevice(device)) return;
    for (int32_t b = 1; b < IO_MOUSE_BUTTONS; ++b) g_IOMouse.held[device][b] = (b == button);
}

// One last button is shared by all devices, so the device argument is ignored.
int32_t IO_GetLastMouseButton(int32_t) { return g_IOMouse.lastButton; }
void IO_SetLastMouseButton(int32_t, int32_t button) { g_IOMouse.lastButton = button; }
int32_t IO_GetKeyboardKey() { return g_IOKeyboardKey; }
void IO_SetKeyboardKey(int32_t key) { g_IOKeyboardKey = key; }
int32_t IO_GetLastKey() { return g_IOKeyboard.lastKey; }
void IO_SetLastKey(int32_t key) { g_IOKeyboard.lastKey = key; }
uint32_t IO_GetLastChar() { return g_IOKeyboard.lastChar; }
void IO_SetLastChar(uint32_t character) { g_IOKeyboard.lastChar = character; }
const char* IO_GetKeyboardString() { return g_IOKeyboard.keyboardString; }

// Null clears the string. Longer text keeps its first IO_KEYBOARD_STRING_MAX characters.
void IO_SetKeyboardString(const char* text)
{
    const char* p = text ? text : "";
    int32_t chars = 0;
    const char* end = p;
    // Steps by whole UTF-8 characters so the cut never splits one. The limit counts characters
    // while the copy counts bytes: "é" adds 1 to chars but 2 to bytes.
    while (*end && chars < IO_KEYBOARD_STRING_MAX) {
        end = UTF8_Next(end);
        ++chars;
    }
    size_t bytes = static_cast<size_t>(end - p);
    std::memcpy(g_IOKeyboard.keyboardString, p, bytes);
    g_IOKeyboard.keyboardString[bytes] = '\0';
    g_IOKeyboard.keyboardStringLength = chars;
}

// ---------------------------------------------------------------------------
// The rows, for mouse device 0.

namespace {

// Without views the room position of the mouse is its window position.
bool Get_MouseX(CInstance*, int32_t, RValue* r) { return BuiltIn_Real(r, g_IOMouse.x[0]); }
bool Get_MouseY(CInstance*, int32_t, RValue* r) { return BuiltIn_Real(r, g_IOMouse.y[0]); }
bool Get_MouseButton(CInstance*, int32_t, RValue* r) { return BuiltIn_Real(r, IO_GetMouseButton(0)); }
bool Set_MouseButton(CInstance*, int32_t, RValue* v)
{
    IO_SetMouseButton(0, BuiltIn_RoundInt(v));
    return true;
}
bool Get_MouseLastButton(CInstance*, int32_t, RValue* r) { return BuiltIn_Real(r, IO_GetLastMouseButton(0)); }
bool Set_MouseLastButton(CInstance*, int32_t, RValue* v)
{
    IO_SetLastMouseButton(0, BuiltIn_RoundInt(v));
    return true;
}
bool Get_KeyboardKey(CInstance*, int32_t, RValue* r) { return BuiltIn_Real(r, IO_GetKeyboardKey()); }
bool Set_KeyboardKey(CInstance*, int32_t, RValue* v)
{
    IO_SetKeyboardKey(BuiltIn_RoundInt(v));
    return true;
}
bool Get_KeyboardLastKey(CInstance*, int32_t, RValue* r) { return BuiltIn_Real(r, IO_GetLastKey()); }
bool Set_KeyboardLastKey(CInstance*, int32_t, RValue* v)
{
    IO_SetLastKey(BuiltIn_RoundInt(v));
    return true;
}
bool Get_KeyboardLastChar(CInstance*, int32_t, RValue* r)
{
    uint32_t c = IO_GetLastChar();
    // Four bytes for the longest sequence plus a terminator; the zero fill ends the shorter ones.
    char text[5] = {};
    // Encodes the code point as UTF-8: 0xE9 takes the second branch and becomes C3 A9. Code 0
    // gives empty text.
    if (c < 0x80) {
        text[0] = static_cast<char>(c);
    } else if (c < 0x800) {
        text[0] = static_cast<char>(0xC0 | (c >> 6));
        text[1] = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        text[0] = static_cast<char>(0xE0 | (c >> 12));
        text[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        text[2] = static_cast<char>(0x80 | (c & 0x3F));
    } else {
        text[0] = static_cast<char>(0xF0 | ((c >> 18) & 0x07));
        text[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        text[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        text[3] = static_cast<char>(0x80 | (c & 0x3F));
    }
    return BuiltIn_Text(r, text);
}
bool Set_KeyboardLastChar(CInstance*, int32_t, RValue* v)
{
    // Empty text stores 0, which the getter reads back as empty text.
    if (const char* text = BuiltIn_StringOf(v)) IO_SetLastChar(static_cast<uint8_t>(text[0]));
    return true;
}
bool Get_KeyboardString(CInstance*, int32_t, RValue* r) { return BuiltIn_Text(r, IO_GetKeyboardString()); }
bool Set_KeyboardString(CInstance*, int32_t, RValue* v)
{
    const char* text = BuiltIn_StringOf(v);
    IO_SetKeyboardString(text ? text : "");
    return true;
}

// A null setter marks a variable that has no write accessor.
const BuiltinVariableRow kInputVariableRows[] = {
    {"mouse_x", Get_MouseX, nullptr},
    {"mouse_y", Get_MouseY, nullptr},
    {"mouse_button", Get_MouseButton, Set_MouseButton},
    {"mouse_lastbutton", Get_MouseLastButton, Set_MouseLastButton},
    {"keyboard_key", Get_KeyboardKey, Set_KeyboardKey},
    {"keyboard_lastkey", Get_KeyboardLastKey, Set_KeyboardLastKey},
    {"keyboard_lastchar", Get_KeyboardLastChar, Set_KeyboardLastChar},
    {"keyboard_string", Get_KeyboardString, Set_KeyboardString},
};

}  // namespace

void IO_RegisterVariables() { Variable_BuiltIn_Attach(kInputVariableRows); }
