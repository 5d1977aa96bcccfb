// The window folder's state in one record: the pacing of presents (display),
// the views the room draw drew (view mapping) and the touch pointer table
// (window procedure), and the window's client size from the shared runner
// block. The folder's modules keep the behaviour; this header holds the plain
// data, so that any of them may include it.
#pragma once

#include <cstdint>

// How presents are paced: by the vertical blank or by sleeping, and the clock of
// the last presents (microseconds).
struct GR_PacingState {
    bool vsyncEnabled = false;
    bool sleepTiming = false;        // sleep pacing chosen by the game
    bool vsyncTimingFailed = false;  // vertical-blank pacing proved unusable
    int32_t vblanksPerFrame = 1;     // set by the frame loop each frame
    float refreshRate = 60.0f, compositionRate = 60.0f;
    float framesPerSecond = 60.0f;  // of the frame loop
    int64_t presentWaitTime = 0, lastPresentTime = -1, prevPresentTime = -1, timingDrift = 0;
    int64_t presentCost = 0;
    int32_t lastMonitor = -1;  // the monitor of the last present
    // Ring of the last vertical-blank wait times.
    int64_t waitSamples[60] = {};
    int32_t waitWrite = 0, waitOldest = 0, longWaitCount = 0;
};

// One view as the room draw drew it in the current frame.
struct CViewEntry {
    bool visible = false;
    float viewX = 0, viewY = 0, viewW = 0, viewH = 0;
    float portX = 0, portY = 0, portW = 0, portH = 0;
    float angle = 0;
    int32_t surfaceId = -1;
    int32_t cameraId = -1;
};
constexpr int32_t VIEW_TABLE_SIZE = 32;

// The views of the current frame, which window points are mapped through.
struct GR_ViewsState {
    CViewEntry table[VIEW_TABLE_SIZE];  // by view index
    int32_t visibleCount = 0;           // entries of the table marked visible
    // From view-port coordinates to application-surface pixels (1 outside
    // views); the room draw sets them.
    float portScaleX = 1.0f, portScaleY = 1.0f;
};

// Touch pointers: state 0 free, POINTER_DOWN_THIS_FRAME, POINTER_MOVED.
constexpr int32_t WINDOW_POINTER_SLOTS = 128;
constexpr int32_t WINDOW_POINTER_MIRRORED = 10;  // slots mirrored into the mouse devices
constexpr int32_t POINTER_DOWN_THIS_FRAME = static_cast<int32_t>(0x80000003u);
constexpr int32_t POINTER_MOVED = static_cast<int32_t>(0x80000002u);
struct PointerSlot {
    int32_t state = 0, x = 0, y = 0, reserved = 0, id = 0;
};

// The display change a resize by the player started, while it is pending:
// the size it asked for (a later request of the game's replaces that).
struct GR_PlayerResize {
    bool pending = false;
    int32_t width = -1, height = -1;
};

struct GR_WindowState {
    GR_PacingState pacing;                       // presents: vertical blank or sleep, and their clock
    GR_ViewsState views;                         // what the room draw drew, for the window-to-room mapping
    PointerSlot pointers[WINDOW_POINTER_SLOTS];  // touch pointers as the window procedure saw them
    GR_PlayerResize playerResize;                // the player's resize awaiting its display change
};
extern GR_WindowState g_GR_Window;

// Every member back to its initial value (the window record's reset, once a pass).
void WindowState_ResetState();

// The window's client size as the shared runner block holds it.
int32_t WindowState_GetWidth();
int32_t WindowState_GetHeight();
