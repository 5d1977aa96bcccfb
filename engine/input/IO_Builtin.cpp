#include "input/IO_Builtin.h"

#include <cstring>

#include "input/IO_Main.h"
#include "library/Utf8.h"

namespace {
bool ValidDevice(int32_t device) { return device >= 0 && device < IO_MOUSE_DEVICES; }
}  // namespace

int32_t IO_GetMouseButton(int32_t device)
{
    if (!ValidDevice(device)) return 0;
    for (int32_t b = 1; b < IO_MOUSE_BUTTONS; ++b)
        if (g_IOMouse.held[device][b]) return b;
    return 0;
}

void IO_SetMouseButton(int32_t device, int32_t button)
{
    if (!ValidDevice(device)) return;
    for (int32_t b = 1; b < IO_MOUSE_BUTTONS; ++b) g_IOMouse.held[device][b] = (b == button);
}

int32_t IO_GetLastMouseButton(int32_t) { return g_IOMouse.lastButton; }
void IO_SetLastMouseButton(int32_t, int32_t button) { g_IOMouse.lastButton = button; }
int32_t IO_GetKeyboardKey() { return g_IOKeyboardKey; }
void IO_SetKeyboardKey(int32_t key) { g_IOKeyboardKey = key; }
int32_t IO_GetLastKey() { return g_IOKeyboard.lastKey; }
void IO_SetLastKey(int32_t key) { g_IOKeyboard.lastKey = key; }
uint32_t IO_GetLastChar() { return g_IOKeyboard.lastChar; }
void IO_SetLastChar(uint32_t character) { g_IOKeyboard.lastChar = character; }
const char* IO_GetKeyboardString() { return g_IOKeyboard.keyboardString; }

void IO_SetKeyboardString(const char* text)
{
    const char* p = text ? text : "";
    int32_t chars = 0;
    const char* end = p;
    while (*end && chars < IO_KEYBOARD_STRING_MAX) {
        end = UTF8_Next(end);
        ++chars;
    }
    size_t bytes = static_cast<size_t>(end - p);
    std::memcpy(g_IOKeyboard.keyboardString, p, bytes);
    g_IOKeyboard.keyboardString[bytes] = '\0';
    g_IOKeyboard.keyboardStringLength = chars;
}
