// Keyboard, mouse and pointer state (see IO_State.h).
#include "input/IO_State.h"

#include <cstring>

#include "library/Utf8.h"

int32_t g_IOKeyboardStringLength = 0;
IOPointerSlot g_IOPointers[IO_POINTER_SLOTS];
IOPointerSlot g_IOPointerCopy[IO_POINTER_SLOTS];
IOStepHooks g_IOStepHooks;

namespace {

IOFrameState s_frame;
IORawState s_raw;
char s_ioStringText[IO_KEYBOARD_STRING_MAX * 4 + 1];

bool IOState_ValidKey(int32_t key) { return static_cast<uint32_t>(key) < static_cast<uint32_t>(IO_KEY_COUNT); }
bool IOState_ValidDevice(int32_t device) { return device >= 0 && device < IO_DEVICE_COUNT; }
bool IOState_ValidButton(int32_t button) { return button >= 1 && button <= IO_BUTTON_COUNT; }

void IOState_ClearDevice0(bool raw)
{
    s_frame.currentButton[0] = s_frame.lastButton[0] = 0;
    std::memset(s_frame.mouseHeld, 0, IO_BUTTON_COUNT);
    std::memset(s_frame.mousePressed, 0, IO_BUTTON_COUNT);
    std::memset(s_frame.mouseReleased, 0, IO_BUTTON_COUNT);
    s_frame.wheelUp[0] = s_frame.wheelDown[0] = 0;
    if (!raw) return;
    s_raw.currentButton = s_raw.lastButton = 0;
    std::memset(s_raw.mouseHeld, 0, sizeof s_raw.mouseHeld);
    std::memset(s_raw.mousePressed, 0, sizeof s_raw.mousePressed);
    std::memset(s_raw.mouseReleased, 0, sizeof s_raw.mouseReleased);
    s_raw.wheelUp = s_raw.wheelDown = 0;
}

}  // namespace

IOFrameState& IO_Frame() { return s_frame; }
IORawState& IO_Raw() { return s_raw; }

// ---------------------------------------------------------------------------
// Writers.

void IO_OnKeyDown(int32_t key, uint32_t /*modifiers*/, bool repeat)
{
    const int32_t k = IO_MapKey(key);
    if (!IOState_ValidKey(k)) return;
    s_raw.previousCurrentKey = s_raw.currentKey;
    s_raw.currentKey = s_raw.lastKey = k;
    if (!s_raw.keyHeld[k] && !repeat) s_raw.keyPressed[k] = 1;
    s_raw.keyHeld[k] = 1;
}

void IO_OnKeyUp(int32_t key, uint32_t /*modifiers*/)
{
    const int32_t k = IO_MapKey(key);
    if (!IOState_ValidKey(k)) return;
    if (s_raw.currentKey == k) {
        const int32_t p = s_raw.previousCurrentKey;
        if (IOState_ValidKey(p) && s_raw.keyHeld[p]) s_raw.currentKey = p == k ? 0 : p;
        else s_raw.currentKey = 0;
    }
    s_raw.keyHeld[k] = 0;
    s_raw.keyReleased[k] = 1;
}

void IO_OnChar(uint32_t code)
{
    if (g_IOStepHooks.typedChar) g_IOStepHooks.typedChar(code);
    s_raw.lastChar = static_cast<int32_t>(code);
    uint32_t* s = s_raw.keyboardString;
    int32_t& n = g_IOKeyboardStringLength;
    if (n >= IO_KEYBOARD_STRING_MAX - 1) {
        s[0] = s[n - 1];
        n = 1;
    }
    if (code == 8) {
        if (n > 0) --n;
    } else if (code >= 32) {
        s[n++] = code;
    }
    s[n] = 0;
}

void IO_OnMouseDown(int32_t button, int32_t x, int32_t y)
{
    if (!IOState_ValidButton(button)) return;
    s_raw.lastButton = s_raw.currentButton = button;
    if (!s_raw.mouseHeld[button - 1]) s_raw.mousePressed[button - 1] = 1;
    s_raw.mouseHeld[button - 1] = 1;
    if (button == 1) g_IOPointers[0] = IOPointerSlot{IO_POINTER_DOWN, x, y, 0};
}

void IO_OnMouseUp(int32_t button, int32_t x, int32_t y)
{
    if (!IOState_ValidButton(button)) return;
    s_raw.currentButton = 0;
    s_raw.mouseHeld[button - 1] = 0;
    s_raw.mousePressed[button - 1] = 0;
    s_raw.mouseReleased[button - 1] = 1;
    if (button == 1) g_IOPointers[0] = IOPointerSlot{0, x, y, 0};
}

void IO_OnMouseMove(int32_t x, int32_t y)
{
    s_raw.mouseX = x;
    s_raw.mouseY = y;
}

void IO_OnWheelUp() { s_raw.wheelUp = 1; }
void IO_OnWheelDown() { s_raw.wheelDown = 1; }

void IO_OnPointer(int32_t slot, int32_t flags, int32_t x, int32_t y, int32_t id)
{
    if (slot < 0 || slot >= IO_POINTER_SLOTS) return;
    g_IOPointers[slot] = IOPointerSlot{flags, x, y, id};
    if (slot >= IO_DEVICE_COUNT) return;
    s_frame.deviceX[slot] = x;
    s_frame.deviceY[slot] = y;
    s_raw.pointerBits[slot] = flags != 0 ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Readers.

bool IO_KeyDown(int32_t key) { return IOState_ValidKey(key) && s_frame.keyHeld[key]; }
bool IO_KeyPressed(int32_t key) { return IOState_ValidKey(key) && s_frame.keyPressed[key]; }
bool IO_KeyReleased(int32_t key) { return IOState_ValidKey(key) && s_frame.keyReleased[key]; }

bool IO_ButtonDown(int32_t button, int32_t device)
{
    return IOState_ValidButton(button) && IOState_ValidDevice(device) &&
           s_frame.mouseHeld[IO_MouseSlot(button, device)];
}

bool IO_ButtonPressed(int32_t button, int32_t device)
{
    return IOState_ValidButton(button) && IOState_ValidDevice(device) &&
           s_frame.mousePressed[IO_MouseSlot(button, device)];
}

bool IO_ButtonReleased(int32_t button, int32_t device)
{
    return IOState_ValidButton(button) && IOState_ValidDevice(device) &&
           s_frame.mouseReleased[IO_MouseSlot(button, device)];
}

bool IO_WheelUp(int32_t device) { return IOState_ValidDevice(device) && s_frame.wheelUp[device]; }
bool IO_WheelDown(int32_t device) { return IOState_ValidDevice(device) && s_frame.wheelDown[device]; }
int32_t IO_GetKeyboardKey() { return s_frame.currentKey; }
int32_t IO_GetLastKey() { return s_frame.lastKey; }
int32_t IO_GetLastChar() { return s_frame.lastChar; }
int32_t IO_GetMouseButton(int32_t device) { return IOState_ValidDevice(device) ? s_frame.currentButton[device] : 0; }
int32_t IO_GetLastMouseButton(int32_t device) { return IOState_ValidDevice(device) ? s_frame.lastButton[device] : 0; }

const char* IO_GetKeyboardString()
{
    char* w = s_ioStringText;
    for (int32_t i = 0; i < IO_KEYBOARD_STRING_MAX && s_frame.keyboardString[i] != 0; ++i) {
        const uint32_t c = s_frame.keyboardString[i];
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) continue;  // not encodable
        UTF8_EncodeChar(&w, c);
    }
    *w = '\0';
    return s_ioStringText;
}

// ---------------------------------------------------------------------------
// Setters.

void IO_SetKeyboardKey(int32_t key)
{
    if (IOState_ValidKey(key)) s_frame.currentKey = key;
}

void IO_SetLastKey(int32_t key)
{
    s_frame.lastKey = s_raw.lastKey = key;
    s_raw.currentKey = 0;
}

void IO_SetLastChar(int32_t code) { s_frame.lastChar = s_raw.lastChar = static_cast<int8_t>(code & 0xFF); }

void IO_SetKeyboardString(const char* text)
{
    int32_t n = 0;
    if (text) {
        const char* p = text;
        while (*p && n < IO_KEYBOARD_STRING_MAX) s_frame.keyboardString[n++] = UTF8_DecodeChar(&p);
    }
    s_frame.keyboardString[n] = 0;
    g_IOKeyboardStringLength = n;
    std::memcpy(s_raw.keyboardString, s_frame.keyboardString, sizeof s_raw.keyboardString);
}

void IO_SetMouseButton(int32_t button, int32_t device)
{
    if (IOState_ValidButton(button) && IOState_ValidDevice(device)) s_frame.currentButton[device] = button;
}

void IO_SetLastMouseButton(int32_t button, int32_t device)
{
    if (IOState_ValidButton(button) && IOState_ValidDevice(device)) s_frame.lastButton[device] = button;
}

// ---------------------------------------------------------------------------
// Key map and clearing.

int32_t IO_MapKey(int32_t key) { return IOState_ValidKey(key) ? s_frame.keyMap[key] : key; }

void IO_SetKeyMap(int32_t key, int32_t value)
{
    if (IOState_ValidKey(key)) s_frame.keyMap[key] = value;
}

void IO_ResetKeyMap()
{
    for (int32_t k = 0; k < IO_KEY_COUNT; ++k) s_frame.keyMap[k] = k;
}

void IO_ClearKey(int32_t key)
{
    if (!IOState_ValidKey(key)) return;
    s_frame.keyHeld[key] = s_frame.keyPressed[key] = s_frame.keyReleased[key] = 0;
    s_raw.keyHeld[key] = s_raw.keyPressed[key] = s_raw.keyReleased[key] = 0;
}

void IO_ClearMouseButton(int32_t button, int32_t device)
{
    if (!IOState_ValidButton(button) || !IOState_ValidDevice(device)) return;
    const int32_t slot = IO_MouseSlot(button, device);
    s_frame.mouseHeld[slot] = s_frame.mousePressed[slot] = s_frame.mouseReleased[slot] = 0;
    if (device == 0) s_raw.mouseHeld[button - 1] = s_raw.mousePressed[button - 1] = s_raw.mouseReleased[button - 1] = 0;
}

void IO_ClearMouseDevice(int32_t device)
{
    if (!IOState_ValidDevice(device)) return;
    if (device == 0) {
        IOState_ClearDevice0(true);
        return;
    }
    s_frame.currentButton[device] = s_frame.lastButton[device] = 0;
    const int32_t first = IO_MouseSlot(1, device);
    std::memset(s_frame.mouseHeld + first, 0, IO_BUTTON_COUNT);
    std::memset(s_frame.mousePressed + first, 0, IO_BUTTON_COUNT);
    std::memset(s_frame.mouseReleased + first, 0, IO_BUTTON_COUNT);
    s_frame.wheelUp[device] = s_frame.wheelDown[device] = 0;
}

void IO_ClearKeys()
{
    s_frame.lastKey = s_frame.currentKey = s_frame.lastChar = 0;
    s_raw.lastKey = s_raw.currentKey = s_raw.previousCurrentKey = s_raw.lastChar = 0;
    std::memset(s_frame.anyKeyOverride, 0, sizeof s_frame.anyKeyOverride);
    std::memset(s_frame.keyHeld, 0, IO_KEY_COUNT);
    std::memset(s_frame.keyPressed, 0, IO_KEY_COUNT);
    std::memset(s_frame.keyReleased, 0, IO_KEY_COUNT);
    std::memset(s_raw.keyHeld, 0, IO_KEY_COUNT);
    std::memset(s_raw.keyPressed, 0, IO_KEY_COUNT);
    std::memset(s_raw.keyReleased, 0, IO_KEY_COUNT);
}

void IO_Clear()
{
    IO_SetKeyboardString("");
    IO_ClearKeys();
    IOState_ClearDevice0(true);
}

void IO_SetMouseLock(bool locked, int32_t skipSteps)
{
    s_frame.mouseLocked = locked;
    s_frame.lockSkip = skipSteps;
}
