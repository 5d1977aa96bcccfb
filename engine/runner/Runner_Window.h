// The game window and its window procedure: how the window is made, what each
// window message does to the engine state, the message pump of the main loop,
// and the pointer (touch) table.
#pragma once

#include <cstdint>
#include <string>

// The window fields of the block shared with a parent or child game process.
struct SharedRunnerBlock {
    int32_t clientWidth = 0, clientHeight = 0;
    int32_t outerWidth = 0, outerHeight = 0;
    int32_t minTrackWidth = 0, minTrackHeight = 0;  // 0 = no limit
    int32_t maxTrackWidth = 0, maxTrackHeight = 0;
    uint8_t focus = 0;
    uint8_t fullscreenWanted = 0;
    uint8_t fullscreenActive = 0;
};
extern SharedRunnerBlock g_SharedRunnerBlock;

// Frames until a pending window or display change is applied (0 = none).
extern int32_t DisplayChangeCountdown;

// What the header's window flags and the options say about the window.
struct WindowSettings {
    bool fullScreen = false;
    bool borderless = false;
    bool resizable = false;
    bool keepAspect = false;
    bool showCursor = true;         // header
    int32_t optionsShowCursor = 1;  // the options' show-cursor setting
    bool altEnterFullScreen = true;
    std::string displayName;
    bool openGL = true;             // the window carries the renderer's GL context
};
extern WindowSettings g_WindowSettings;

struct WindowState {
    bool created = false;
    int32_t screenWidth = 0, screenHeight = 0;
    int32_t captureCount = 0;
    bool sizing = false;           // the user is dragging the frame
    bool ignoreNextSize = false;   // the display code resized the window itself
    int32_t pendingWidth = -1, pendingHeight = -1;
    bool sizeChangedByUser = false;
    bool fullscreenApplied = false;  // full-screen state of the last display change
    int32_t cursorKind = 0;          // 0 arrow, -1 none
    bool quitReceived = false;
};
extern WindowState g_WindowState;

// Touch pointers: state 0 free, POINTER_DOWN_THIS_FRAME, POINTER_MOVED.
constexpr int32_t WINDOW_POINTER_SLOTS = 128;
constexpr int32_t WINDOW_POINTER_MIRRORED = 10;  // slots mirrored into the mouse devices
constexpr int32_t POINTER_DOWN_THIS_FRAME = static_cast<int32_t>(0x80000003u);
constexpr int32_t POINTER_MOVED = static_cast<int32_t>(0x80000002u);
struct PointerSlot {
    int32_t state, x, y, reserved, id;
};
extern PointerSlot g_PointerTable[WINDOW_POINTER_SLOTS];

// Height taken by a title bar and two frame borders (the decoration is only
// known once the window exists).
constexpr int32_t WINDOW_FRAME_ALLOWANCE = 31;

// Fits a requested client size to the screen: a width above the screen width
// becomes the screen width (the height follows when keeping the aspect), then a
// height above the screen height minus the frame allowance becomes that limit
// (the width follows when keeping the aspect).
void Window_FitToScreen(int32_t* width, int32_t* height, int32_t screenWidth, int32_t screenHeight,
                        int32_t frameAllowance, bool keepAspect);

// Makes the main window with the header's size (fitted to the primary screen).
// False when no window could be made ("Failed to create mainwindow").
bool Window_Create(int32_t width, int32_t height);
void Window_Destroy();
void Window_BringToFront();

// The window procedure and the handler of input and window events.
int64_t Window_Proc(uint32_t message, uint64_t wParam, int64_t lParam);
void Run_HandleParentMessage(uint32_t message, uint64_t wParam, int64_t lParam);
void Window_OnKeyDown(int32_t key, bool repeat);
void Window_OnKeyUp(int32_t key);

// Drains the message queue (main thread only; elsewhere it does nothing).
// Returns false once WM_QUIT was taken: the game loop stops.
bool ProcessMessages();
// Posts WM_QUIT: the loop ends after the current frame.
void Run_PostQuit();

// Requests full screen on or off (applied by the display change after the countdown).
void Window_SetFullscreen(bool on);
bool Window_GetFullscreen();
// Hands the shared block's tracking limits to the window.
void Window_ApplyTrackingLimits();

// Refresh rate of the window's display mode, 0 when unknown.
double Display_GetFrequency();
