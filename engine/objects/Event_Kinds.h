// The numbers of events: the event types, and the sub-kinds of the step,
// "Other", asynchronous and draw events. Defined here once for every module
// that performs or answers events.
#pragma once

#include <cstdint>

// Event type numbers.
enum EventType : int32_t {
    EVENT_CREATE = 0,
    EVENT_DESTROY = 1,
    EVENT_ALARM = 2,
    EVENT_STEP = 3,
    EVENT_COLLISION = 4,
    EVENT_KEYBOARD = 5,
    EVENT_MOUSE = 6,
    EVENT_OTHER = 7,
    EVENT_DRAW = 8,
    EVENT_KEYPRESS = 9,
    EVENT_KEYRELEASE = 10,
    EVENT_CLEANUP = 12,
    EVENT_GESTURE = 13,
    EVENT_PRECREATE = 14,
    EVENT_TYPE_COUNT = 15,
    EVENT_TIMELINE = 100000,  // the current event type while a time-line moment runs
};

enum StepEventKind : int32_t { STEP_NORMAL = 0, STEP_BEGIN = 1, STEP_END = 2 };

enum OtherEventKind : int32_t {
    OTHER_OUTSIDE_ROOM = 0,
    OTHER_INTERSECT_BOUNDARY = 1,
    OTHER_GAME_START = 2,
    OTHER_GAME_END = 3,
    OTHER_ROOM_START = 4,
    OTHER_ROOM_END = 5,
    OTHER_NO_MORE_LIVES = 6,
    OTHER_ANIMATION_END = 7,
    OTHER_END_OF_PATH = 8,
    OTHER_NO_MORE_HEALTH = 9,
    OTHER_USER0 = 10,
    OTHER_CLOSE_BUTTON = 30,
    OTHER_OUTSIDE_VIEW0 = 40,
    OTHER_BOUNDARY_VIEW0 = 50,
    OTHER_ANIMATION_UPDATE = 58,
    OTHER_ANIMATION_EVENT = 59,
    OTHER_BROADCAST_MESSAGE = 76,
};

enum AsyncEventKind : int32_t {
    ASYNC_IMAGE_LOADED = 60,
    ASYNC_SOUND_LOADED = 61,
    ASYNC_HTTP = 62,
    ASYNC_DIALOG = 63,
    ASYNC_IAP = 66,
    ASYNC_CLOUD = 67,
    ASYNC_NETWORKING = 68,
    ASYNC_STEAM = 69,
    ASYNC_SOCIAL = 70,
    ASYNC_PUSH = 71,
    ASYNC_SAVE_LOAD = 72,
    ASYNC_AUDIO_RECORDING = 73,
    ASYNC_AUDIO_PLAYBACK = 74,
    ASYNC_SYSTEM_EVENT = 75,
    ASYNC_AUDIO_PLAYBACK_ENDED = 80,
};

// Sub-kinds of EVENT_DRAW. A family of its own: 72-75 mean other things as
// asynchronous sub-kinds of EVENT_OTHER.
enum DrawEventKind : int32_t {
    DRAW_NORMAL = 0,
    DRAW_GUI = 64,
    DRAW_RESIZE = 65,
    DRAW_BEGIN = 72,
    DRAW_END = 73,
    DRAW_GUI_BEGIN = 74,
    DRAW_GUI_END = 75,
    DRAW_PRE = 76,
    DRAW_POST = 77,
};
