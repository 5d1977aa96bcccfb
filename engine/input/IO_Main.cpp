// Keyboard and mouse state as the window procedure feeds it.
#include "input/IO_Main.h"

#include <cstring>

IOKeyboardState g_IOKeyboard;
IOMouseState g_IOMouse;

void IO_Clear() {
    std::memset(&g_IOKeyboard, 0, sizeof g_IOKeyboard);
    std::memset(&g_IOMouse, 0, sizeof g_IOMouse);
}

void IO_ClearKeys() {
    std::memset(g_IOKeyboard.held, 0, sizeof g_IOKeyboard.held);
    std::memset(g_IOKeyboard.pressed, 0, sizeof g_IOKeyboard.pressed);
    std::memset(g_IOKeyboard.released, 0, sizeof g_IOKeyboard.released);
    g_IOKeyboard.lastKey = 0;
    g_IOKeyboard.lastChar = 0;
}

void IO_ClearMouseDevice(int32_t device) {
    if (device < 0 || device >= IO_MOUSE_DEVICES) return;
    std::memset(g_IOMouse.held[device], 0, sizeof g_IOMouse.held[device]);
    std::memset(g_IOMouse.pressed[device], 0, sizeof g_IOMouse.pressed[device]);
    std::memset(g_IOMouse.released[device], 0, sizeof g_IOMouse.released[device]);
    if (device == 0) g_IOMouse.lastButton = 0;
}

void IO_OnKeyDown(int32_t key, uint32_t /*modifiers*/, bool repeat) {
    if (key < 0 || key >= IO_KEY_COUNT) return;
    g_IOKeyboard.lastKey = key;
    if (!g_IOKeyboard.held[key] && !repeat) g_IOKeyboard.pressed[key] = true;
    g_IOKeyboard.held[key] = true;
}

void IO_OnKeyUp(int32_t key, uint32_t /*modifiers*/) {
    if (key < 0 || key >= IO_KEY_COUNT) return;
    g_IOKeyboard.held[key] = false;
    g_IOKeyboard.released[key] = true;
}

namespace {

// Byte length of the last UTF-8 character of text[0..len).
int32_t LastCharBytes(const char* text, int32_t len) {
    int32_t i = len - 1;
    while (i > 0 && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) --i;
    return len - i;
}

int32_t EncodeUTF8(uint32_t c, char* out) {
    if (c < 0x80) { out[0] = static_cast<char>(c); return 1; }
    if (c < 0x800) { out[0] = static_cast<char>(0xC0 | (c >> 6)); out[1] = static_cast<char>(0x80 | (c & 0x3F)); return 2; }
    if (c < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (c >> 12));
        out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (c & 0x3F));
        return 3;
    }
    if (c > 0x10FFFF) return 0;
    out[0] = static_cast<char>(0xF0 | (c >> 18));
    out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (c & 0x3F));
    return 4;
}

}  // namespace

void IO_OnChar(uint32_t character) {
    g_IOKeyboard.lastChar = character;
    char* s = g_IOKeyboard.keyboardString;
    int32_t len = static_cast<int32_t>(std::strlen(s));
    if (character == 8) {
        if (len > 0) {
            s[len - LastCharBytes(s, len)] = '\0';
            --g_IOKeyboard.keyboardStringLength;
        }
        return;
    }
    if (character <= 31) return;
    if (g_IOKeyboard.keyboardStringLength >= IO_KEYBOARD_STRING_MAX) {
        s[0] = '\0';
        len = 0;
        g_IOKeyboard.keyboardStringLength = 0;
    }
    char bytes[4];
    const int32_t n = EncodeUTF8(character, bytes);
    if (n == 0) return;
    std::memcpy(s + len, bytes, static_cast<size_t>(n));
    s[len + n] = '\0';
    ++g_IOKeyboard.keyboardStringLength;
}

void IO_SetMousePosition(int32_t device, int32_t x, int32_t y) {
    if (device < 0 || device >= IO_MOUSE_DEVICES) return;
    g_IOMouse.x[device] = x;
    g_IOMouse.y[device] = y;
}

void IO_OnMouseDown(int32_t button, int32_t x, int32_t y) {
    if (button < 1 || button >= IO_MOUSE_BUTTONS) return;
    g_IOMouse.x[0] = x;
    g_IOMouse.y[0] = y;
    g_IOMouse.lastButton = button;
    if (!g_IOMouse.held[0][button]) g_IOMouse.pressed[0][button] = true;
    g_IOMouse.held[0][button] = true;
}

void IO_OnMouseUp(int32_t button, int32_t x, int32_t y) {
    if (button < 1 || button >= IO_MOUSE_BUTTONS) return;
    g_IOMouse.x[0] = x;
    g_IOMouse.y[0] = y;
    g_IOMouse.held[0][button] = false;
    g_IOMouse.released[0][button] = true;
}

void IO_SetDeviceDown(int32_t device, bool down) {
    if (device < 0 || device >= IO_MOUSE_DEVICES) return;
    if (down && !g_IOMouse.held[device][1]) g_IOMouse.pressed[device][1] = true;
    if (!down && g_IOMouse.held[device][1]) g_IOMouse.released[device][1] = true;
    g_IOMouse.held[device][1] = down;
}

void IO_OnWheelUp() { g_IOMouse.wheelUp = true; }
void IO_OnWheelDown() { g_IOMouse.wheelDown = true; }
