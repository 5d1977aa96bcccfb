// Sync groups: several Ogg-driven sounds (tracks) played in lock-step. A
// group's own thread decodes every track, sums them sample by sample into
// 16 KB blocks of 16-bit PCM with a gain ramp per track, and queues the blocks
// on one AL source of the group's own, so the tracks start, pause and stop
// together. The table index is the script handle; main thread unless noted.
#pragma once

#include <cstdint>

class CSound;

// The per-track step of the block mixing: adds n samples of a track into out
// with a gain going linearly from g0 to g1 across the block, each sum clamped
// to -32,767..32,767.
void SyncGroup_MixSamples(int16_t* out, const int16_t* track, int32_t n, float g0, float g1);

// A new group in the first free table entry; its index, or -1 when its thread
// could not start.
int32_t Audio_SyncGroupCreate(bool loop);
void Audio_SyncGroupDestroy(int32_t group);
// Adds the sound as a track; the track index, or -1 when the sound cannot join.
int32_t Audio_PlayInSyncGroup(int32_t group, int32_t soundId);
// The commands the group's next pass takes. Start, pause and resume are
// refused (reported) while a track's audio group is not loaded.
void Audio_SyncGroupStart(int32_t group);
void Audio_SyncGroupStop(int32_t group);
void Audio_SyncGroupPause(int32_t group);
void Audio_SyncGroupResume(int32_t group);
bool Audio_SyncGroupIsPlaying(int32_t group);
bool Audio_SyncGroupIsPaused(int32_t group);
// Seconds played; -1 for no group or one without a format yet.
double Audio_SyncGroupTrackPos(int32_t group);
// The number of live groups.
int32_t Audio_SyncGroupCount();
// The group's AL source (0 for none).
uint32_t Audio_SyncGroupSource(int32_t group);

// Once per tick: each group's messages printed, aborted groups destroyed, the
// tracks' gains handed to the threads, and (in main-thread polling) a pass
// run on every group whose 16 ms are due.
void SyncGroup_Update();
// Whether a track of some group still decodes a sound of the audio group.
bool SyncGroup_UsesAudioGroup(int32_t audioGroup);
// Whether a track of some group has the sound (tracks are never removed).
bool SyncGroup_UsesSound(const CSound* sound);
// Stops every group with a track of the audio group.
void SyncGroup_StopAudioGroup(int32_t audioGroup);
// Every group destroyed (channel-count change, shut-down).
void SyncGroup_DestroyAll();

// The debug display's view of one group.
struct AudioSyncDebugTrack {
    int32_t index;
    const char* name;  // "NULL" without a sound; valid until the next update
    int32_t channels;
    int32_t sampleRate;
    int64_t streamBytes;  // total PCM length, 0 unless the source has started
    int64_t syncLength;   // the track's position in samples
    bool silent;          // its sound's gain is exactly 0
};
struct AudioSyncDebug {
    int32_t groupCount;
    int32_t index;
    int32_t sourceState;  // 0 initial, 1 playing, 2 paused, 3 stopped
    int64_t position;
    int32_t buffersQueued;
    int32_t restarts;
    float fraction;  // of the current 16,384-byte block already played
    int32_t trackCount;
};
// The group the display shows (-1: none).
void Audio_SetSyncGroupDebugIndex(int32_t group);
int32_t Audio_SyncGroupDebugIndex();
// Tracks of the shown group (0 when it does not exist).
int32_t Audio_SyncGroupDebugTrackCount();
// Fills the record and up to trackRoom tracks; false when the shown group
// does not exist (only groupCount is then set).
bool Audio_SyncGroupDebugInfo(AudioSyncDebug* out, AudioSyncDebugTrack* tracks, int32_t trackRoom);
