// The input folder's state, one record (g_IO): keyboard, mouse and pointer
// state, the gamepad slots, the gesture framework's settings and lists and the
// GUI layer's settings; IO_ResetState puts it all back in one call.
//
// Keyboard, mouse and pointer state. The window procedure writes the raw copy
// as messages arrive; once per frame the input step (IO_Main.h) turns it into
// the frame copy, which is all that scripts, events and the other input
// modules read: "held" is what is down now, "pressed" and "released" are the
// edges since the previous step and last one frame. Keys are virtual-key
// codes 0-255; mouse buttons 1 left, 2 right, 3 middle, 4 X1, 5 X2; devices
// 0-9 (0 the mouse, 1-9 further pointers), tables indexed device * 5 + button - 1.
#pragma once

#include <cstdint>
#include <vector>

constexpr int32_t IO_KEY_COUNT = 256;
constexpr int32_t IO_DEVICE_COUNT = 10;
constexpr int32_t IO_BUTTON_COUNT = 5;
constexpr int32_t IO_MOUSE_SLOTS = IO_DEVICE_COUNT * IO_BUTTON_COUNT;
constexpr int32_t IO_KEYBOARD_STRING_MAX = 1024;  // stored code points
constexpr int32_t IO_POINTER_SLOTS = 128;
// A key down while the map sent it to no key (IORawState::keyDownAs).
constexpr int32_t IO_KEY_DOWN_AS_NONE = -1;
// A device's button in the mouse tables (button 1-5, device 0-9).
constexpr int32_t IO_MouseSlot(int32_t button, int32_t device) { return device * IO_BUTTON_COUNT + button - 1; }

// Pointer slot flags: bit 31 marks an active slot.
constexpr int32_t IO_POINTER_DOWN = static_cast<int32_t>(0x80000003u);
constexpr int32_t IO_POINTER_MOVED = static_cast<int32_t>(0x80000002u);

struct IOPointerSlot {
    int32_t flags, x, y, id;
};

struct IOFrameState {
    uint8_t keyHeld[IO_KEY_COUNT], keyPressed[IO_KEY_COUNT], keyReleased[IO_KEY_COUNT];
    int32_t lastKey, currentKey, lastChar;
    uint32_t keyboardString[IO_KEYBOARD_STRING_MAX + 1];
    uint8_t mouseHeld[IO_MOUSE_SLOTS], mousePressed[IO_MOUSE_SLOTS], mouseReleased[IO_MOUSE_SLOTS];
    int32_t currentButton[IO_DEVICE_COUNT], lastButton[IO_DEVICE_COUNT];
    uint8_t wheelUp[IO_DEVICE_COUNT], wheelDown[IO_DEVICE_COUNT];
    int32_t mouseX, mouseY;
    int32_t deviceX[IO_DEVICE_COUNT], deviceY[IO_DEVICE_COUNT];
    int32_t cursorX, cursorY;  // desktop position; travels only with recorded input
    int32_t previousMouseX, previousMouseY, mouseDeltaX, mouseDeltaY;
    int32_t lockSkip;  // steps that still report a zero delta after the lock
    bool mouseLocked;
    bool lockAway;  // the last locked step ran without the focus (the pointer was not the game's)
    // Any key pressed, released, held: set by played-back frames only.
    uint8_t anyKeyOverride[3];
    int32_t keyMap[IO_KEY_COUNT];
};

struct IORawState {
    uint8_t keyHeld[IO_KEY_COUNT], keyPressed[IO_KEY_COUNT], keyReleased[IO_KEY_COUNT];
    int32_t lastKey, currentKey, previousCurrentKey, lastChar;
    uint32_t keyboardString[IO_KEYBOARD_STRING_MAX + 1];
    uint8_t mouseHeld[IO_BUTTON_COUNT], mousePressed[IO_BUTTON_COUNT], mouseReleased[IO_BUTTON_COUNT];
    int32_t currentButton, lastButton;
    uint8_t wheelUp, wheelDown;
    int32_t mouseX, mouseY;
    int32_t pointerBits[IO_DEVICE_COUNT], previousPointerBits[IO_DEVICE_COUNT];
    // Per key as the window reports it, while down: the code it went down as
    // plus 1 (0 while up; IO_KEY_DOWN_AS_NONE when the map sent it to no key),
    // so it goes up as that code whatever the map says now.
    int32_t keyDownAs[IO_KEY_COUNT];
    // The left and right Shift keys as the system reported them at the last
    // step (the window sends only the generic key's messages).
    uint8_t sideKeyDown[2];
};

// The gesture framework's thresholds (gesture_* built-ins, input/IO_Gesture.h).
struct GestureSettings {
    int64_t dragTime = 160000;
    float dragDistance = 0.1f;
    float flickSpeed = 2.0f;
    int64_t doubleTapTime = 100000;
    float doubleTapDistance = 0.1f;
    float pinchDistance = 0.1f;
    float pinchAngleTowards = 45.0f;
    float pinchAngleAway = 45.0f;
    float pinchOppositionAngle = 45.0f;
    int64_t rotateTime = 160000;
    float rotateAngle = 5.0f;
    bool tapCount = true;
};
// The GUI layer's settings: size (-1 not set), maximise, scales and offsets.
constexpr float GUI_OFFSET_NOT_SET = 2147483648.0f;
struct GUISettings {
    int32_t width = -1, height = -1;
    bool maximise = false;
    float xScale = 1, yScale = 1;
    float xOffset = GUI_OFFSET_NOT_SET, yOffset = GUI_OFFSET_NOT_SET;
};

class CGamepad;
class CGesture;
struct TouchRecord;

// The gesture framework's settings and lists (input/IO_Gesture.h).
struct IOGestureState {
    GestureSettings settings;           // the recognisers' thresholds
    std::vector<TouchRecord*> touches;  // followed touches, creation order (owned)
    std::vector<CGesture*> list;        // live recognisers, creation order (owned)
};

struct IOState {
    IOFrameState frame{};                           // the frame copy: what everything but the window procedure reads
    IORawState raw{};                               // the raw copy: what the window procedure writes
    int32_t keyboardStringLength = 0;               // code points in the keyboard string, shared by both copies
    IOPointerSlot pointers[IO_POINTER_SLOTS]{};     // the live pointer table (window procedure)
    IOPointerSlot pointerCopy[IO_POINTER_SLOTS]{};  // the copy of it taken each step
    bool legacyJoystickOff = false;                 // "-nodirectinput": no legacy joystick events
    std::vector<CGamepad*> gamepads;                // the gamepad slots (owned; null entries are empty slots)
    IOGestureState gestures;                        // touch gestures
    GUISettings gui;                                // the GUI layer's settings
};
extern IOState g_IO;

// Frees the gamepad slots, the gesture records and the buffer recorder's
// buffers, forgets the legacy joystick answer and any pause event, then puts
// every member back to its value at process start (the key map all zero
// until IO_Init).
// Defined with the start and end of input (IO_Main.cpp), above the modules
// that own those records.
void IO_ResetState();

// The frame copy and the raw copy whole (record, replay, the window and the
// tests; the other modules read the frame copy through the readers below),
// kept as readers of the members for their thirty-odd callers.
inline IOFrameState& IO_Frame() { return g_IO.frame; }
inline IORawState& IO_Raw() { return g_IO.raw; }

// What the step calls of modules that plug in later; each does nothing until
// set. A hook is wiring, not state: outside the record.
struct IOStepHooks {
    // Moves the pointer to a window-client position (mouse lock).
    void (*setMousePosition)(int32_t x, int32_t y) = nullptr;
    // Every typed character, before the input state takes it (the debug overlay's text fields).
    void (*typedChar)(uint32_t code) = nullptr;
};
// Filled by debug/Debug_Module.cpp (DebugModule_Hooks) and window/Function_Window.cpp (Window_RegisterBuiltins).
extern IOStepHooks g_IOStepHooks;

// Writers (window procedure). Keys go through the key map first; modifiers
// are the key event's Shift, Alt and Ctrl bits, which the state does not keep.
void IO_OnKeyDown(int32_t key, uint32_t modifiers, bool repeat);
void IO_OnKeyUp(int32_t key, uint32_t modifiers);
void IO_OnChar(uint32_t code);
void IO_OnMouseDown(int32_t button, int32_t x, int32_t y);
void IO_OnMouseUp(int32_t button, int32_t x, int32_t y);
void IO_OnMouseMove(int32_t x, int32_t y);
void IO_OnWheelUp();
void IO_OnWheelDown();
// A pointer slot changed in the window's table: the live copy takes it, and
// slots 0-9 also set their device's position and button bit.
void IO_OnPointer(int32_t slot, int32_t flags, int32_t x, int32_t y, int32_t id);

// Frame-state readers: 0 for codes, buttons or devices out of range.
bool IO_KeyDown(int32_t key);
bool IO_KeyPressed(int32_t key);
bool IO_KeyReleased(int32_t key);
bool IO_ButtonDown(int32_t button, int32_t device);
bool IO_ButtonPressed(int32_t button, int32_t device);
bool IO_ButtonReleased(int32_t button, int32_t device);
bool IO_WheelUp(int32_t device);
bool IO_WheelDown(int32_t device);
int32_t IO_GetKeyboardKey();
int32_t IO_GetLastKey();
int32_t IO_GetLastChar();
int32_t IO_GetMouseButton(int32_t device);
int32_t IO_GetLastMouseButton(int32_t device);
// The keyboard string as UTF-8 in one module buffer (the next call overwrites it).
const char* IO_GetKeyboardString();

// Setters of the built-in variables.
void IO_SetKeyboardKey(int32_t key);
void IO_SetLastKey(int32_t key);
void IO_SetLastChar(int32_t code);
void IO_SetKeyboardString(const char* text);
void IO_SetMouseButton(int32_t button, int32_t device);
void IO_SetLastMouseButton(int32_t button, int32_t device);

// Key map (keyboard_set_map): identity after IO_Init.
int32_t IO_MapKey(int32_t key);
void IO_SetKeyMap(int32_t key, int32_t value);
void IO_ResetKeyMap();

// Clearing.
void IO_ClearKey(int32_t key);
void IO_ClearMouseButton(int32_t button, int32_t device);
void IO_ClearMouseDevice(int32_t device);
void IO_ClearKeys();
void IO_Clear();

// Mouse lock (window built-ins): while on, the step re-centres the pointer
// and reports the delta from the centre; the skip count's steps report 0.
void IO_SetMouseLock(bool locked, int32_t skipSteps);
