// Keyboard, mouse and pointer state (see IO_State.h).
#include "input/IO_State.h"

#include <cstring>

#include "library/Utf8.h"

constinit IOState g_IO;
IOStepHooks g_IOStepHooks;

namespace {

char s_ioStringText[IO_KEYBOARD_STRING_MAX * 4 + 1];

bool IOState_ValidKey(int32_t key) { return static_cast<uint32_t>(key) < static_cast<uint32_t>(IO_KEY_COUNT); }
bool IOState_ValidDevice(int32_t device) { return device >= 0 && device < IO_DEVICE_COUNT; }
bool IOState_ValidButton(int32_t button) { return button >= 1 && button <= IO_BUTTON_COUNT; }

// Whether a code point has a UTF-8 form (surrogate halves and codes past
// U+10FFFF do not).
bool IOState_Encodable(uint32_t c) { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

void IOState_ClearDevice0(bool raw)
{
    g_IO.frame.currentButton[0] = g_IO.frame.lastButton[0] = 0;
    std::memset(g_IO.frame.mouseHeld, 0, IO_BUTTON_COUNT);
    std::memset(g_IO.frame.mousePressed, 0, IO_BUTTON_COUNT);
    std::memset(g_IO.frame.mouseReleased, 0, IO_BUTTON_COUNT);
    g_IO.frame.wheelUp[0] = g_IO.frame.wheelDown[0] = 0;
    if (!raw) return;
    g_IO.raw.currentButton = g_IO.raw.lastButton = 0;
    std::memset(g_IO.raw.mouseHeld, 0, sizeof g_IO.raw.mouseHeld);
    std::memset(g_IO.raw.mousePressed, 0, sizeof g_IO.raw.mousePressed);
    std::memset(g_IO.raw.mouseReleased, 0, sizeof g_IO.raw.mouseReleased);
    g_IO.raw.wheelUp = g_IO.raw.wheelDown = 0;
}

// The code a key goes to: the one it went down as while it is down (none
// for a key the map sent to no key), else its mapping.
int32_t IOState_KeyCode(int32_t key)
{
    if (IOState_ValidKey(key) && g_IO.raw.keyDownAs[key] > 0) return g_IO.raw.keyDownAs[key] - 1;
    if (IOState_ValidKey(key) && g_IO.raw.keyDownAs[key] == IO_KEY_DOWN_AS_NONE) return IO_KEY_DOWN_AS_NONE;
    return IO_MapKey(key);
}

// Whether a key still down went down as code (the map may send two keys to one code).
bool IOState_DownAs(int32_t code)
{
    for (const int32_t as : g_IO.raw.keyDownAs)
        if (as == code + 1) return true;
    return false;
}

}  // namespace

// ---------------------------------------------------------------------------
// Writers.

void IO_OnKeyDown(int32_t key, uint32_t /*modifiers*/, bool repeat)
{
    const int32_t k = IOState_KeyCode(key);
    // A key the map sends to no key stays none until it is up: the game never
    // held it, so it is not released as whatever the map says by then.
    if (IOState_ValidKey(key)) g_IO.raw.keyDownAs[key] = IOState_ValidKey(k) ? k + 1 : IO_KEY_DOWN_AS_NONE;
    if (!IOState_ValidKey(k)) return;
    // The current key coming down again (its auto-repeat) keeps the key
    // before it: releasing it then goes back to that key, still held.
    if (g_IO.raw.currentKey != k) g_IO.raw.previousCurrentKey = g_IO.raw.currentKey;
    g_IO.raw.currentKey = g_IO.raw.lastKey = k;
    if (!g_IO.raw.keyHeld[k] && !repeat) g_IO.raw.keyPressed[k] = 1;
    g_IO.raw.keyHeld[k] = 1;
}

void IO_OnKeyUp(int32_t key, uint32_t /*modifiers*/)
{
    const int32_t k = IOState_KeyCode(key);
    if (IOState_ValidKey(key)) g_IO.raw.keyDownAs[key] = 0;
    if (!IOState_ValidKey(k)) return;
    // Another key down as the same code keeps it held: it is released with the last.
    if (IOState_DownAs(k)) return;
    if (g_IO.raw.currentKey == k) {
        const int32_t p = g_IO.raw.previousCurrentKey;
        if (IOState_ValidKey(p) && g_IO.raw.keyHeld[p]) g_IO.raw.currentKey = p == k ? 0 : p;
        else g_IO.raw.currentKey = 0;
    }
    g_IO.raw.keyHeld[k] = 0;
    g_IO.raw.keyReleased[k] = 1;
}

void IO_OnChar(uint32_t code)
{
    if (g_IOStepHooks.typedChar) g_IOStepHooks.typedChar(code);
    g_IO.raw.lastChar = static_cast<int32_t>(code);
    uint32_t* s = g_IO.raw.keyboardString;
    int32_t& n = g_IO.keyboardStringLength;
    if (code == 8) {
        if (n > 0) --n;
    } else if (code >= 32) {
        // A full string starts again from its last character, only when a
        // character is stored: Backspace, Enter or Tab leave it whole.
        if (n >= IO_KEYBOARD_STRING_MAX - 1) {
            s[0] = s[n - 1];
            n = 1;
        }
        s[n++] = code;
    }
    s[n] = 0;
}

void IO_OnMouseDown(int32_t button, int32_t x, int32_t y)
{
    if (!IOState_ValidButton(button)) return;
    g_IO.raw.lastButton = g_IO.raw.currentButton = button;
    if (!g_IO.raw.mouseHeld[button - 1]) g_IO.raw.mousePressed[button - 1] = 1;
    g_IO.raw.mouseHeld[button - 1] = 1;
    if (button == 1) g_IO.pointers[0] = IOPointerSlot{IO_POINTER_DOWN, x, y, 0};
}

void IO_OnMouseUp(int32_t button, int32_t x, int32_t y)
{
    if (!IOState_ValidButton(button)) return;
    g_IO.raw.currentButton = 0;
    g_IO.raw.mouseHeld[button - 1] = 0;
    g_IO.raw.mousePressed[button - 1] = 0;
    g_IO.raw.mouseReleased[button - 1] = 1;
    if (button == 1) g_IO.pointers[0] = IOPointerSlot{0, x, y, 0};
}

void IO_OnMouseMove(int32_t x, int32_t y)
{
    g_IO.raw.mouseX = x;
    g_IO.raw.mouseY = y;
}

void IO_OnWheelUp() { g_IO.raw.wheelUp = 1; }
void IO_OnWheelDown() { g_IO.raw.wheelDown = 1; }

void IO_OnPointer(int32_t slot, int32_t flags, int32_t x, int32_t y, int32_t id)
{
    if (slot < 0 || slot >= IO_POINTER_SLOTS) return;
    g_IO.pointers[slot] = IOPointerSlot{flags, x, y, id};
    if (slot >= IO_DEVICE_COUNT) return;
    g_IO.frame.deviceX[slot] = x;
    g_IO.frame.deviceY[slot] = y;
    g_IO.raw.pointerBits[slot] = flags != 0 ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Readers.

bool IO_KeyDown(int32_t key) { return IOState_ValidKey(key) && g_IO.frame.keyHeld[key]; }
bool IO_KeyPressed(int32_t key) { return IOState_ValidKey(key) && g_IO.frame.keyPressed[key]; }
bool IO_KeyReleased(int32_t key) { return IOState_ValidKey(key) && g_IO.frame.keyReleased[key]; }

bool IO_ButtonDown(int32_t button, int32_t device)
{
    return IOState_ValidButton(button) && IOState_ValidDevice(device) &&
           g_IO.frame.mouseHeld[IO_MouseSlot(button, device)];
}

bool IO_ButtonPressed(int32_t button, int32_t device)
{
    return IOState_ValidButton(button) && IOState_ValidDevice(device) &&
           g_IO.frame.mousePressed[IO_MouseSlot(button, device)];
}

bool IO_ButtonReleased(int32_t button, int32_t device)
{
    return IOState_ValidButton(button) && IOState_ValidDevice(device) &&
           g_IO.frame.mouseReleased[IO_MouseSlot(button, device)];
}

bool IO_WheelUp(int32_t device) { return IOState_ValidDevice(device) && g_IO.frame.wheelUp[device]; }
bool IO_WheelDown(int32_t device) { return IOState_ValidDevice(device) && g_IO.frame.wheelDown[device]; }
int32_t IO_GetKeyboardKey() { return g_IO.frame.currentKey; }
int32_t IO_GetLastKey() { return g_IO.frame.lastKey; }
int32_t IO_GetLastChar() { return g_IO.frame.lastChar; }
int32_t IO_GetMouseButton(int32_t device) { return IOState_ValidDevice(device) ? g_IO.frame.currentButton[device] : 0; }
int32_t IO_GetLastMouseButton(int32_t device)
{
    return IOState_ValidDevice(device) ? g_IO.frame.lastButton[device] : 0;
}

const char* IO_GetKeyboardString()
{
    char* w = s_ioStringText;
    for (int32_t i = 0; i < IO_KEYBOARD_STRING_MAX && g_IO.frame.keyboardString[i] != 0; ++i) {
        const uint32_t c = g_IO.frame.keyboardString[i];
        if (!IOState_Encodable(c)) continue;
        UTF8_EncodeChar(&w, c);
    }
    *w = '\0';
    return s_ioStringText;
}

// ---------------------------------------------------------------------------
// Setters.

void IO_SetKeyboardKey(int32_t key)
{
    if (IOState_ValidKey(key)) g_IO.frame.currentKey = key;
}

void IO_SetLastKey(int32_t key)
{
    g_IO.frame.lastKey = g_IO.raw.lastKey = key;
    g_IO.raw.currentKey = 0;
}

void IO_SetLastChar(int32_t code) { g_IO.frame.lastChar = g_IO.raw.lastChar = static_cast<int8_t>(code & 0xFF); }

void IO_SetKeyboardString(const char* text)
{
    int32_t n = 0;
    if (text) {
        // An over-long encoding of 0 ("\xC0\x80") ends the text: kept, it would
        // hide everything after it, typed characters too. A code with no UTF-8
        // form is dropped: it would count without showing, and a backspace
        // would take it in place of the last character shown.
        const char* p = text;
        for (uint32_t c; *p && n < IO_KEYBOARD_STRING_MAX && (c = UTF8_DecodeChar(&p)) != 0;)
            if (IOState_Encodable(c)) g_IO.frame.keyboardString[n++] = c;
    }
    g_IO.frame.keyboardString[n] = 0;
    g_IO.keyboardStringLength = n;
    std::memcpy(g_IO.raw.keyboardString, g_IO.frame.keyboardString, sizeof g_IO.raw.keyboardString);
}

void IO_SetMouseButton(int32_t button, int32_t device)
{
    if (IOState_ValidButton(button) && IOState_ValidDevice(device)) g_IO.frame.currentButton[device] = button;
}

void IO_SetLastMouseButton(int32_t button, int32_t device)
{
    if (IOState_ValidButton(button) && IOState_ValidDevice(device)) g_IO.frame.lastButton[device] = button;
}

// ---------------------------------------------------------------------------
// Key map and clearing.

int32_t IO_MapKey(int32_t key) { return IOState_ValidKey(key) ? g_IO.frame.keyMap[key] : key; }

void IO_SetKeyMap(int32_t key, int32_t value)
{
    if (IOState_ValidKey(key)) g_IO.frame.keyMap[key] = value;
}

void IO_ResetKeyMap()
{
    for (int32_t k = 0; k < IO_KEY_COUNT; ++k) g_IO.frame.keyMap[k] = k;
}

void IO_ClearKey(int32_t key)
{
    if (!IOState_ValidKey(key)) return;
    g_IO.frame.keyHeld[key] = g_IO.frame.keyPressed[key] = g_IO.frame.keyReleased[key] = 0;
    g_IO.raw.keyHeld[key] = g_IO.raw.keyPressed[key] = g_IO.raw.keyReleased[key] = 0;
}

void IO_ClearMouseButton(int32_t button, int32_t device)
{
    if (!IOState_ValidButton(button) || !IOState_ValidDevice(device)) return;
    const int32_t slot = IO_MouseSlot(button, device);
    g_IO.frame.mouseHeld[slot] = g_IO.frame.mousePressed[slot] = g_IO.frame.mouseReleased[slot] = 0;
    if (device == 0)
        g_IO.raw.mouseHeld[button - 1] = g_IO.raw.mousePressed[button - 1] = g_IO.raw.mouseReleased[button - 1] = 0;
}

void IO_ClearMouseDevice(int32_t device)
{
    if (!IOState_ValidDevice(device)) return;
    if (device == 0) {
        IOState_ClearDevice0(true);
        // The pointer slot the left button holds (id 0, the mouse's) goes up
        // with it: its up may never come (the focus went while it was held),
        // and a slot left down would press every virtual key the mouse then
        // passes over with no button held.
        IOPointerSlot& mouse = g_IO.pointers[0];
        if (mouse.flags != 0 && mouse.id == 0) mouse.flags = 0;
        return;
    }
    g_IO.frame.currentButton[device] = g_IO.frame.lastButton[device] = 0;
    const int32_t first = IO_MouseSlot(1, device);
    std::memset(g_IO.frame.mouseHeld + first, 0, IO_BUTTON_COUNT);
    std::memset(g_IO.frame.mousePressed + first, 0, IO_BUTTON_COUNT);
    std::memset(g_IO.frame.mouseReleased + first, 0, IO_BUTTON_COUNT);
    g_IO.frame.wheelUp[device] = g_IO.frame.wheelDown[device] = 0;
}

void IO_ClearKeys()
{
    g_IO.frame.lastKey = g_IO.frame.currentKey = g_IO.frame.lastChar = 0;
    g_IO.raw.lastKey = g_IO.raw.currentKey = g_IO.raw.previousCurrentKey = g_IO.raw.lastChar = 0;
    std::memset(g_IO.frame.anyKeyOverride, 0, sizeof g_IO.frame.anyKeyOverride);
    std::memset(g_IO.frame.keyHeld, 0, IO_KEY_COUNT);
    std::memset(g_IO.frame.keyPressed, 0, IO_KEY_COUNT);
    std::memset(g_IO.frame.keyReleased, 0, IO_KEY_COUNT);
    std::memset(g_IO.raw.keyHeld, 0, IO_KEY_COUNT);
    std::memset(g_IO.raw.keyPressed, 0, IO_KEY_COUNT);
    std::memset(g_IO.raw.keyReleased, 0, IO_KEY_COUNT);
    std::memset(g_IO.raw.keyDownAs, 0, sizeof g_IO.raw.keyDownAs);
}

void IO_Clear()
{
    IO_SetKeyboardString("");
    IO_ClearKeys();
    IOState_ClearDevice0(true);
}

void IO_SetMouseLock(bool locked, int32_t skipSteps)
{
    g_IO.frame.mouseLocked = locked;
    g_IO.frame.lockSkip = skipSteps;
}
