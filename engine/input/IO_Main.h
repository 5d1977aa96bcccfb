// Keyboard and mouse state as the window procedure feeds it: per key and per
// mouse button the raw held, pressed and released flags, the last key,
// character and button, the keyboard string, the mouse position per device and
// the frame's wheel flags. Keys are virtual-key codes 0-255; mouse buttons are
// 1 left, 2 right, 3 middle, 4 X1, 5 X2.
#pragma once

#include <cstdint>

constexpr int32_t IO_KEY_COUNT = 256;
constexpr int32_t IO_MOUSE_DEVICES = 10;
constexpr int32_t IO_MOUSE_BUTTONS = 6;  // index 0 unused
constexpr int32_t IO_KEYBOARD_STRING_MAX = 1022;

struct IOKeyboardState {
    bool held[IO_KEY_COUNT];
    bool pressed[IO_KEY_COUNT];
    bool released[IO_KEY_COUNT];
    int32_t lastKey;
    uint32_t lastChar;
    char keyboardString[IO_KEYBOARD_STRING_MAX * 4 + 4];  // UTF-8
    int32_t keyboardStringLength;                          // in characters
};

struct IOMouseState {
    int32_t x[IO_MOUSE_DEVICES];
    int32_t y[IO_MOUSE_DEVICES];
    bool held[IO_MOUSE_DEVICES][IO_MOUSE_BUTTONS];
    bool pressed[IO_MOUSE_DEVICES][IO_MOUSE_BUTTONS];
    bool released[IO_MOUSE_DEVICES][IO_MOUSE_BUTTONS];
    int32_t lastButton;
    bool wheelUp;
    bool wheelDown;
};

extern IOKeyboardState g_IOKeyboard;
extern IOMouseState g_IOMouse;

// Clears every keyboard and mouse value.
void IO_Clear();
// Clears every key array and the last key and character.
void IO_ClearKeys();
// Clears one device's mouse buttons (and the last button for device 0).
void IO_ClearMouseDevice(int32_t device);

// A key went down: codes outside 0-255 are ignored; the last key becomes the
// key; pressed is set unless the key was held already or this is a repeat.
void IO_OnKeyDown(int32_t key, uint32_t modifiers, bool repeat);
// A key went up: held cleared, released set.
void IO_OnKeyUp(int32_t key, uint32_t modifiers);
// A character: it becomes the last character; backspace (8) removes the last
// character of the keyboard string; characters above 31 are appended; the
// string starts again after IO_KEYBOARD_STRING_MAX characters.
void IO_OnChar(uint32_t character);

void IO_SetMousePosition(int32_t device, int32_t x, int32_t y);
// Mouse buttons of device 0 (1-5); other buttons are ignored.
void IO_OnMouseDown(int32_t button, int32_t x, int32_t y);
void IO_OnMouseUp(int32_t button, int32_t x, int32_t y);
// Pointer devices 1-9 (touch) only move and hold button 1.
void IO_SetDeviceDown(int32_t device, bool down);
void IO_OnWheelUp();
void IO_OnWheelDown();
