// The video player: one video at a time, decoded on a thread of its own
// (sys/video), its pictures handed to scripts as a surface by video_draw, its
// sound played on an audio queue at the player's volume (paused with the
// video alone, dropped at a close or a seek, and cut where the game's frames
// stood still so that it keeps to the pictures), "video_start" and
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

// Opens a file of the game's folder or its save area (else a path the sandbox
// lets through) or an http(s) address and starts decoding it; refused with a
// console line while another video has not finished. The files a playlist
// of the game's names are read only as the sandbox reads them.
void Video_Open(const char* name);
// A playing video closes at the next update.
void Video_Close();
// The surface holding the last picture (black where none reaches yet), made
// or resized to the video's size; -1 when no video plays (the surface is
// freed) or no surface could be made.
int32_t Video_DrawSurface();
// Takes effect at once while decoding, else at the next update.
void Video_SetVolume(double volume);
void Video_Pause();
void Video_Resume();
void Video_SetLooping(bool looping);
// Plays from the time (a paused video too, which posts "video_start" again).
void Video_SeekTo(double ms);
// A video was opened (it may have finished) and not reset since.
bool Video_Exists();
// The decoding thread runs: opened, not yet closed.
bool Video_HasDecoder();
bool Video_CanSeek();
// 0 without a video (a decoder for the position).
int64_t Video_DurationMs();
int64_t Video_PositionMs();
bool Video_IsLooping();
// 1 until a decoding video has a volume applied.
double Video_Volume();
// Once per frame after the draw: volume, queued sound, closing.
void Video_Update();
// -1 without a player.
int32_t Video_State();
// The largest sample (absolute) of the sound last queued; -1 before any.
int32_t Video_LastQueuedPeak();
// Stops and forgets the player (a new pass, the tests).
void Video_Reset();
