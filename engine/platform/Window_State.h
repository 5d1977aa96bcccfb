// The engine's record of its game window, shared by the window procedure and
// the display code: the block shared with a parent or child game process, the
// pending display change, what the header and options ask of the window, and
// the window's own state.
#pragma once

#include <cstdint>
#include <string>

// The block shared with a parent or child game process (56 bytes,
// little-endian, the same layout in both). The member defaults are the
// process's own block; a new shared mapping starts from
// SharedRunnerBlock_Default() (platform/SharedRunnerBlock.h).
struct SharedRunnerBlock {
    int32_t clientWidth = 0, clientHeight = 0;      // 0: the game's size
    int32_t outerWidth = 0, outerHeight = 0;        // 8: the window's size
    int32_t minTrackWidth = 0, minTrackHeight = 0;  // 16: 0 or -1 = no limit
    int32_t maxTrackWidth = 0, maxTrackHeight = 0;
    uint8_t focus = 0;             // 32
    uint8_t fullscreenWanted = 0;  // 33
    uint8_t fullscreenActive = 0;  // 34
    uint8_t handedOver = 0;        // 35: 1 once a runner left its window's place to a started game
    int32_t reserved36 = 0;
    int32_t windowX = 0, windowY = 0;  // 40: where the handed-over window stood
    int32_t childProcessId = 0;    // 48: the most recently started game
    int32_t reserved52 = 0;
};
static_assert(sizeof(SharedRunnerBlock) == 56, "the shared block is 56 bytes in both processes");
// A view of the shared mapping once SharedRunnerBlock_Init has run (it is
// mapped over the page this refers to), else the process's own block.
extern SharedRunnerBlock& g_SharedRunnerBlock;

// Height taken by a title bar and two frame borders (the decoration is only
// known once the window manager has framed the window).
constexpr int32_t WINDOW_FRAME_ALLOWANCE = 31;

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
    bool openGL = true;  // the window carries the renderer's GL context
};
extern WindowSettings g_WindowSettings;

struct WindowState {
    bool created = false;
    int32_t screenWidth = 0, screenHeight = 0;
    int32_t captureCount = 0;
    bool sizing = false;          // the user is dragging the frame
    bool ignoreNextSize = false;  // the display code resized the window itself
    int32_t pendingWidth = -1, pendingHeight = -1;
    bool sizeChangedByUser = false;
    bool fullscreenApplied = false;  // full-screen state of the last display change
    int32_t cursorKind = 0;          // 0 arrow, -1 none
    bool borderless = false;         // the style asked for (kept while full screen)
    bool mouseLocked = false;
    bool captionSet = false;         // the caption stays null until first set
    std::string caption;             // UTF-8
    bool quitReceived = false;
};
extern WindowState g_WindowState;

// The main loop's message pump, installed by the window's creator; the display
// code pumps while the window first shows. Without it nothing is pumped.
extern bool (*g_pWindowPumpMessages)();
inline void WindowState_PumpMessages()
{
    if (g_pWindowPumpMessages) g_pWindowPumpMessages();
}
