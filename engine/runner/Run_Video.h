// The video player: one video at a time, decoded on a thread of its own
// (sys/video), its pictures handed to scripts as a surface by video_draw, its
// sound queued on the audio layer at the player's volume, "video_start" and
// "video_end" posted as asynchronous events (sub-kind 70).
#pragma once

#include <cstdint>

enum VideoState : int32_t {
    VIDEO_CREATED = 0,
    VIDEO_STARTING = 1,
    VIDEO_PLAYING = 2,
    VIDEO_STOPPED = 4,
    VIDEO_PAUSED = 5,
    VIDEO_CLOSE_REQUESTED = 6,
    VIDEO_CLOSING = 7,
    VIDEO_CLOSED = 8,
    VIDEO_FINISHED = 9,
};

// Once per frame after the draw: volume, queued sound, closing.
void Video_Update();
// -1 without a player.
int32_t Video_State();
// The largest sample (absolute) of the sound last queued; -1 before any.
int32_t Video_LastQueuedPeak();
// Stops and forgets the player (a new pass, the tests).
void Video_Reset();
