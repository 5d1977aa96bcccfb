// Touch gestures: every pressed pointer (button 1 of devices 0-9, the mouse
// being device 0) is followed as a touch with a short history; recognisers
// turn touches into taps, drags, flicks, pinches and rotations, raised as
// Gesture events with a ds_map in event_data. Version-2 data only.
#pragma once

#include <cstdint>

// The sub-kinds of the Gesture event (the global form adds 64).
enum GestureEventKind : int32_t {
    GESTURE_TAP,
    GESTURE_DOUBLE_TAP,
    GESTURE_DRAG_START,
    GESTURE_DRAGGING,
    GESTURE_DRAG_END,
    GESTURE_FLICK,
    GESTURE_PINCH_START,
    GESTURE_PINCH_IN,
    GESTURE_PINCH_OUT,
    GESTURE_PINCH_END,
    GESTURE_ROTATE_START,
    GESTURE_ROTATING,
    GESTURE_ROTATE_END,
    GESTURE_KIND_COUNT
};
constexpr int32_t GESTURE_GLOBAL_OFFSET = 64;

// kind, or 64 + kind for the global form; -1 outside 0-12.
int32_t Gesture_EventSubKind(int32_t kind, bool global);

// The frame step (from the mouse-event step).
void Gesture_ProcessTouches();
// Deletes every recogniser, touch and pending event; the handler count is
// found again on the next step.
void Gesture_FreeAll();

// Where the step reads the time (microseconds); null: the system clock. A
// hook is wiring, not state: outside the input state record.
// Filled by runner/Run_FrameClock.cpp (Run_SetFrameClock).
extern int64_t (*g_pGestureNow)();
