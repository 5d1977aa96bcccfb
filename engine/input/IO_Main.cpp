// Keyboard, mouse and pointer state and the per-frame input step.
#include "input/IO_Main.h"

#include <cstring>

#include "input/IO_Gesture.h"
#include "input/IO_Record.h"
#include "input/IO_Recorder.h"
#include "input/IO_VirtualKeys.h"
#include "library/Utf8.h"
#include "sys/window/SysWindow.h"

IOFrameState g_IOFrame;
IORawState g_IORaw;
int32_t g_IOKeyboardStringLength = 0;
IOPointerSlot g_IOPointers[IO_POINTER_SLOTS];
IOPointerSlot g_IOPointerCopy[IO_POINTER_SLOTS];
IOStepHooks g_IOStepHooks;

namespace {

bool s_ioFirstStepDone = false;
char s_ioStringText[IO_KEYBOARD_STRING_MAX * 4 + 1];

bool IOMain_ValidKey(int32_t key) { return static_cast<uint32_t>(key) < static_cast<uint32_t>(IO_KEY_COUNT); }
bool IOMain_ValidDevice(int32_t device) { return device >= 0 && device < IO_DEVICE_COUNT; }
bool IOMain_ValidButton(int32_t button) { return button >= 1 && button <= IO_BUTTON_COUNT; }
int32_t IOMain_Slot(int32_t button, int32_t device) { return device * IO_BUTTON_COUNT + button - 1; }

void IOMain_ClearDevice0(bool raw)
{
    g_IOFrame.currentButton[0] = g_IOFrame.lastButton[0] = 0;
    std::memset(g_IOFrame.mouseHeld, 0, IO_BUTTON_COUNT);
    std::memset(g_IOFrame.mousePressed, 0, IO_BUTTON_COUNT);
    std::memset(g_IOFrame.mouseReleased, 0, IO_BUTTON_COUNT);
    g_IOFrame.wheelUp[0] = g_IOFrame.wheelDown[0] = 0;
    if (!raw) return;
    g_IORaw.currentButton = g_IORaw.lastButton = 0;
    std::memset(g_IORaw.mouseHeld, 0, sizeof g_IORaw.mouseHeld);
    std::memset(g_IORaw.mousePressed, 0, sizeof g_IORaw.mousePressed);
    std::memset(g_IORaw.mouseReleased, 0, sizeof g_IORaw.mouseReleased);
    g_IORaw.wheelUp = g_IORaw.wheelDown = 0;
}

void IOMain_CopyFrameToRaw()
{
    g_IORaw.lastChar = g_IOFrame.lastChar;
    std::memcpy(g_IORaw.keyboardString, g_IOFrame.keyboardString, sizeof g_IORaw.keyboardString);
    g_IORaw.lastKey = g_IOFrame.lastKey;
    g_IORaw.currentKey = g_IOFrame.currentKey;
    std::memcpy(g_IORaw.keyHeld, g_IOFrame.keyHeld, IO_KEY_COUNT);
    std::memcpy(g_IORaw.keyPressed, g_IOFrame.keyPressed, IO_KEY_COUNT);
    std::memcpy(g_IORaw.keyReleased, g_IOFrame.keyReleased, IO_KEY_COUNT);
    g_IORaw.currentButton = g_IOFrame.currentButton[0];
    g_IORaw.lastButton = g_IOFrame.lastButton[0];
    std::memcpy(g_IORaw.mouseHeld, g_IOFrame.mouseHeld, IO_BUTTON_COUNT);
    std::memcpy(g_IORaw.mousePressed, g_IOFrame.mousePressed, IO_BUTTON_COUNT);
    std::memcpy(g_IORaw.mouseReleased, g_IOFrame.mouseReleased, IO_BUTTON_COUNT);
    g_IORaw.wheelUp = g_IOFrame.wheelUp[0];
    g_IORaw.wheelDown = g_IOFrame.wheelDown[0];
}

bool IOMain_SideKeyDown(int32_t key)
{
    if (g_IOStepHooks.sideKeyDown) return g_IOStepHooks.sideKeyDown(key);
    return SysWindow_IsVirtualKeyDown(static_cast<uint32_t>(key));
}

// Held is copied; the raw edges are added to the frame's (which virtual keys
// and playback may have set already).
void IOMain_TakeEdges(uint8_t* held, uint8_t* pressed, uint8_t* released, const uint8_t* rawHeld,
                      const uint8_t* rawPressed, const uint8_t* rawReleased, int32_t n)
{
    for (int32_t i = 0; i < n; ++i) {
        held[i] = rawHeld[i];
        if (rawPressed[i]) pressed[i] = 1;
        if (rawReleased[i]) released[i] = 1;
    }
}

void IOMain_CopyRawToFrame()
{
    if (!s_ioFirstStepDone) {
        s_ioFirstStepDone = true;
        IOMain_CopyFrameToRaw();
    }
    SysWindow_GetDesktopMousePosition(&g_IOFrame.cursorX, &g_IOFrame.cursorY);
    g_IOFrame.mouseX = g_IOFrame.deviceX[0] = g_IOPointers[0].x = g_IORaw.mouseX;
    g_IOFrame.mouseY = g_IOFrame.deviceY[0] = g_IOPointers[0].y = g_IORaw.mouseY;

    // Side Shift keys: the window only reports the generic key.
    for (int32_t side = 0xA0; side <= 0xA1; ++side) {
        const bool s = IOMain_SideKeyDown(side);
        const bool d = s && g_IORaw.keyHeld[0x10];
        const bool changed = s != (g_IOFrame.keyHeld[side] != 0);
        if (d) {
            g_IORaw.keyHeld[side] = 1;
            g_IORaw.keyReleased[side] = 0;
            g_IORaw.keyPressed[side] = changed;
        } else {
            g_IORaw.keyHeld[side] = 0;
            g_IORaw.keyPressed[side] = 0;
            g_IORaw.keyReleased[side] = changed;
        }
    }

    g_IOFrame.lastChar = g_IORaw.lastChar;
    std::memcpy(g_IOFrame.keyboardString, g_IORaw.keyboardString, sizeof g_IOFrame.keyboardString);
    g_IOFrame.lastKey = g_IORaw.lastKey;
    g_IOFrame.currentKey = g_IORaw.currentKey;
    IOMain_TakeEdges(g_IOFrame.keyHeld, g_IOFrame.keyPressed, g_IOFrame.keyReleased, g_IORaw.keyHeld, g_IORaw.keyPressed,
                     g_IORaw.keyReleased, IO_KEY_COUNT);

    g_IOFrame.currentButton[0] = g_IORaw.currentButton;
    g_IOFrame.lastButton[0] = g_IORaw.lastButton;
    IOMain_TakeEdges(g_IOFrame.mouseHeld, g_IOFrame.mousePressed, g_IOFrame.mouseReleased, g_IORaw.mouseHeld,
                     g_IORaw.mousePressed, g_IORaw.mouseReleased, IO_BUTTON_COUNT);
    g_IOFrame.wheelUp[0] = g_IORaw.wheelUp;
    g_IOFrame.wheelDown[0] = g_IORaw.wheelDown;

    // Devices 1-9 from the pointer bits (button 1 and 2).
    for (int32_t d = 1; d < IO_DEVICE_COUNT; ++d) {
        const int32_t now = g_IORaw.pointerBits[d], before = g_IORaw.previousPointerBits[d];
        for (int32_t bit = 0; bit < 2; ++bit) {
            const uint8_t on = (now >> bit) & 1;
            const int32_t slot = IOMain_Slot(bit + 1, d);
            g_IOFrame.mouseHeld[slot] = on;
            if (on != ((before >> bit) & 1)) {
                if (on) g_IOFrame.mousePressed[slot] = 1;
                else g_IOFrame.mouseReleased[slot] = 1;
            }
        }
        g_IORaw.previousPointerBits[d] = now;
    }

    std::memset(g_IORaw.keyPressed, 0, IO_KEY_COUNT);
    std::memset(g_IORaw.keyReleased, 0, IO_KEY_COUNT);
    std::memset(g_IORaw.mousePressed, 0, sizeof g_IORaw.mousePressed);
    std::memset(g_IORaw.mouseReleased, 0, sizeof g_IORaw.mouseReleased);
    g_IORaw.wheelUp = g_IORaw.wheelDown = 0;
}

void IOMain_MouseDelta()
{
    IOFrameState& f = g_IOFrame;
    if (f.mouseLocked) {
        int32_t w = 0, h = 0;
        SysWindow_GetClientSize(&w, &h);
        const int32_t cx = w / 2, cy = h / 2;
        if (f.lockSkip > 0) {
            --f.lockSkip;
            f.mouseDeltaX = f.mouseDeltaY = 0;
        } else {
            f.mouseDeltaX = f.mouseX - cx;
            f.mouseDeltaY = f.mouseY - cy;
        }
        if (g_IOStepHooks.setMousePosition) g_IOStepHooks.setMousePosition(cx, cy);
        else SysWindow_SetMousePosition(cx, cy);
    } else {
        f.mouseDeltaX = f.mouseX - f.previousMouseX;
        f.mouseDeltaY = f.mouseY - f.previousMouseY;
    }
    f.previousMouseX = f.mouseX;
    f.previousMouseY = f.mouseY;
}

}  // namespace

// ---------------------------------------------------------------------------
// Writers.

void IO_OnKeyDown(int32_t key, uint32_t /*modifiers*/, bool repeat)
{
    const int32_t k = IO_MapKey(key);
    if (!IOMain_ValidKey(k)) return;
    g_IORaw.previousCurrentKey = g_IORaw.currentKey;
    g_IORaw.currentKey = g_IORaw.lastKey = k;
    if (!g_IORaw.keyHeld[k] && !repeat) g_IORaw.keyPressed[k] = 1;
    g_IORaw.keyHeld[k] = 1;
}

void IO_OnKeyUp(int32_t key, uint32_t /*modifiers*/)
{
    const int32_t k = IO_MapKey(key);
    if (!IOMain_ValidKey(k)) return;
    if (g_IORaw.currentKey == k) {
        const int32_t p = g_IORaw.previousCurrentKey;
        if (IOMain_ValidKey(p) && g_IORaw.keyHeld[p]) g_IORaw.currentKey = p == k ? 0 : p;
        else g_IORaw.currentKey = 0;
    }
    g_IORaw.keyHeld[k] = 0;
    g_IORaw.keyReleased[k] = 1;
}

void IO_OnChar(uint32_t code)
{
    g_IORaw.lastChar = static_cast<int32_t>(code);
    uint32_t* s = g_IORaw.keyboardString;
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
    if (!IOMain_ValidButton(button)) return;
    g_IORaw.lastButton = g_IORaw.currentButton = button;
    if (!g_IORaw.mouseHeld[button - 1]) g_IORaw.mousePressed[button - 1] = 1;
    g_IORaw.mouseHeld[button - 1] = 1;
    if (button == 1) g_IOPointers[0] = IOPointerSlot{IO_POINTER_DOWN, x, y, 0};
}

void IO_OnMouseUp(int32_t button, int32_t x, int32_t y)
{
    if (!IOMain_ValidButton(button)) return;
    g_IORaw.currentButton = 0;
    g_IORaw.mouseHeld[button - 1] = 0;
    g_IORaw.mousePressed[button - 1] = 0;
    g_IORaw.mouseReleased[button - 1] = 1;
    if (button == 1) g_IOPointers[0] = IOPointerSlot{0, x, y, 0};
}

void IO_OnMouseMove(int32_t x, int32_t y)
{
    g_IORaw.mouseX = x;
    g_IORaw.mouseY = y;
}

void IO_OnWheelUp() { g_IORaw.wheelUp = 1; }
void IO_OnWheelDown() { g_IORaw.wheelDown = 1; }

void IO_OnPointer(int32_t slot, int32_t flags, int32_t x, int32_t y, int32_t id)
{
    if (slot < 0 || slot >= IO_POINTER_SLOTS) return;
    g_IOPointers[slot] = IOPointerSlot{flags, x, y, id};
    if (slot >= IO_DEVICE_COUNT) return;
    g_IOFrame.deviceX[slot] = x;
    g_IOFrame.deviceY[slot] = y;
    g_IORaw.pointerBits[slot] = flags != 0 ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Readers.

bool IO_KeyDown(int32_t key) { return IOMain_ValidKey(key) && g_IOFrame.keyHeld[key]; }
bool IO_KeyPressed(int32_t key) { return IOMain_ValidKey(key) && g_IOFrame.keyPressed[key]; }
bool IO_KeyReleased(int32_t key) { return IOMain_ValidKey(key) && g_IOFrame.keyReleased[key]; }

bool IO_ButtonDown(int32_t button, int32_t device)
{
    return IOMain_ValidButton(button) && IOMain_ValidDevice(device) && g_IOFrame.mouseHeld[IOMain_Slot(button, device)];
}

bool IO_ButtonPressed(int32_t button, int32_t device)
{
    return IOMain_ValidButton(button) && IOMain_ValidDevice(device) &&
           g_IOFrame.mousePressed[IOMain_Slot(button, device)];
}

bool IO_ButtonReleased(int32_t button, int32_t device)
{
    return IOMain_ValidButton(button) && IOMain_ValidDevice(device) &&
           g_IOFrame.mouseReleased[IOMain_Slot(button, device)];
}

bool IO_WheelUp(int32_t device) { return IOMain_ValidDevice(device) && g_IOFrame.wheelUp[device]; }
bool IO_WheelDown(int32_t device) { return IOMain_ValidDevice(device) && g_IOFrame.wheelDown[device]; }
int32_t IO_GetKeyboardKey() { return g_IOFrame.currentKey; }
int32_t IO_GetLastKey() { return g_IOFrame.lastKey; }
int32_t IO_GetLastChar() { return g_IOFrame.lastChar; }
int32_t IO_GetMouseButton(int32_t device) { return IOMain_ValidDevice(device) ? g_IOFrame.currentButton[device] : 0; }
int32_t IO_GetLastMouseButton(int32_t device) { return IOMain_ValidDevice(device) ? g_IOFrame.lastButton[device] : 0; }

const char* IO_GetKeyboardString()
{
    char* w = s_ioStringText;
    for (int32_t i = 0; i < IO_KEYBOARD_STRING_MAX && g_IOFrame.keyboardString[i] != 0; ++i) {
        const uint32_t c = g_IOFrame.keyboardString[i];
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
    if (IOMain_ValidKey(key)) g_IOFrame.currentKey = key;
}

void IO_SetLastKey(int32_t key)
{
    g_IOFrame.lastKey = g_IORaw.lastKey = key;
    g_IORaw.currentKey = 0;
}

void IO_SetLastChar(int32_t code)
{
    g_IOFrame.lastChar = g_IORaw.lastChar = static_cast<int8_t>(code & 0xFF);
}

void IO_SetKeyboardString(const char* text)
{
    int32_t n = 0;
    if (text) {
        const char* p = text;
        while (*p && n < IO_KEYBOARD_STRING_MAX) g_IOFrame.keyboardString[n++] = UTF8_DecodeChar(&p);
    }
    g_IOFrame.keyboardString[n] = 0;
    g_IOKeyboardStringLength = n;
    std::memcpy(g_IORaw.keyboardString, g_IOFrame.keyboardString, sizeof g_IORaw.keyboardString);
}

void IO_SetMouseButton(int32_t button, int32_t device)
{
    if (IOMain_ValidButton(button) && IOMain_ValidDevice(device)) g_IOFrame.currentButton[device] = button;
}

void IO_SetLastMouseButton(int32_t button, int32_t device)
{
    if (IOMain_ValidButton(button) && IOMain_ValidDevice(device)) g_IOFrame.lastButton[device] = button;
}

// ---------------------------------------------------------------------------
// Key map and clearing.

int32_t IO_MapKey(int32_t key) { return IOMain_ValidKey(key) ? g_IOFrame.keyMap[key] : key; }

void IO_SetKeyMap(int32_t key, int32_t value)
{
    if (IOMain_ValidKey(key)) g_IOFrame.keyMap[key] = value;
}

void IO_ResetKeyMap()
{
    for (int32_t k = 0; k < IO_KEY_COUNT; ++k) g_IOFrame.keyMap[k] = k;
}

void IO_ClearKey(int32_t key)
{
    if (!IOMain_ValidKey(key)) return;
    g_IOFrame.keyHeld[key] = g_IOFrame.keyPressed[key] = g_IOFrame.keyReleased[key] = 0;
    g_IORaw.keyHeld[key] = g_IORaw.keyPressed[key] = g_IORaw.keyReleased[key] = 0;
}

void IO_ClearMouseButton(int32_t button, int32_t device)
{
    if (!IOMain_ValidButton(button) || !IOMain_ValidDevice(device)) return;
    const int32_t slot = IOMain_Slot(button, device);
    g_IOFrame.mouseHeld[slot] = g_IOFrame.mousePressed[slot] = g_IOFrame.mouseReleased[slot] = 0;
    if (device == 0) g_IORaw.mouseHeld[button - 1] = g_IORaw.mousePressed[button - 1] = g_IORaw.mouseReleased[button - 1] = 0;
}

void IO_ClearMouseDevice(int32_t device)
{
    if (!IOMain_ValidDevice(device)) return;
    if (device == 0) {
        IOMain_ClearDevice0(true);
        return;
    }
    g_IOFrame.currentButton[device] = g_IOFrame.lastButton[device] = 0;
    const int32_t first = IOMain_Slot(1, device);
    std::memset(g_IOFrame.mouseHeld + first, 0, IO_BUTTON_COUNT);
    std::memset(g_IOFrame.mousePressed + first, 0, IO_BUTTON_COUNT);
    std::memset(g_IOFrame.mouseReleased + first, 0, IO_BUTTON_COUNT);
    g_IOFrame.wheelUp[device] = g_IOFrame.wheelDown[device] = 0;
}

void IO_ClearKeys()
{
    g_IOFrame.lastKey = g_IOFrame.currentKey = g_IOFrame.lastChar = 0;
    g_IORaw.lastKey = g_IORaw.currentKey = g_IORaw.previousCurrentKey = g_IORaw.lastChar = 0;
    std::memset(g_IOFrame.anyKeyOverride, 0, sizeof g_IOFrame.anyKeyOverride);
    std::memset(g_IOFrame.keyHeld, 0, IO_KEY_COUNT);
    std::memset(g_IOFrame.keyPressed, 0, IO_KEY_COUNT);
    std::memset(g_IOFrame.keyReleased, 0, IO_KEY_COUNT);
    std::memset(g_IORaw.keyHeld, 0, IO_KEY_COUNT);
    std::memset(g_IORaw.keyPressed, 0, IO_KEY_COUNT);
    std::memset(g_IORaw.keyReleased, 0, IO_KEY_COUNT);
}

void IO_Clear()
{
    IO_SetKeyboardString("");
    IO_ClearKeys();
    IOMain_ClearDevice0(true);
}

void IO_SetMouseLock(bool locked, int32_t skipSteps)
{
    g_IOFrame.mouseLocked = locked;
    g_IOFrame.lockSkip = skipSteps;
}

// ---------------------------------------------------------------------------
// Lifecycle and the step.

void IO_Init(const char* recordFile, const char* playbackFile)
{
    std::memset(g_IOPointerCopy, 0, sizeof g_IOPointerCopy);
    IO_Clear();
    std::memset(g_IOFrame.wheelUp, 0, sizeof g_IOFrame.wheelUp);
    std::memset(g_IOFrame.wheelDown, 0, sizeof g_IOFrame.wheelDown);
    IO_ResetKeyMap();
    IOFileRecord_Open(recordFile, playbackFile);
    IO_CreateVirtualKeys();
}

void IO_StartStep()
{
    std::memcpy(g_IOPointerCopy, g_IOPointers, sizeof g_IOPointerCopy);
    std::memset(g_IOFrame.keyPressed, 0, IO_KEY_COUNT);
    std::memset(g_IOFrame.keyReleased, 0, IO_KEY_COUNT);
    std::memset(g_IOFrame.mousePressed, 0, IO_MOUSE_SLOTS);
    std::memset(g_IOFrame.mouseReleased, 0, IO_MOUSE_SLOTS);
    std::memset(g_IOFrame.wheelUp, 0, sizeof g_IOFrame.wheelUp);
    std::memset(g_IOFrame.wheelDown, 0, sizeof g_IOFrame.wheelDown);

    if (IOFileRecord_IsPlayback()) {
        IOFileRecord_ReadFrame();
        return;
    }
    IOMain_CopyRawToFrame();
    IOMain_MouseDelta();
    if (g_IOStepHooks.gamepads) g_IOStepHooks.gamepads();
    IO_UpdateVirtualKeys();
    if (IORecorder_IsRecording()) IORecorder_RecordFrame();
    else if (IORecorder_IsPlaying()) IORecorder_PlaybackFrame();
    if (IOFileRecord_IsRecording()) IOFileRecord_WriteFrame();
}

void IO_End()
{
    Gesture_FreeAll();
    IOFileRecord_Close();
    IO_FreeVirtualKeys();
}

void IO_ResetFirstStep() { s_ioFirstStepDone = false; }
