// The one door between the rest of the engine and the audio core: start-up,
// the per-frame update, shut-down, play requests and the name lookups of the
// asset built-ins. With audio off ("-noaudio") every operation returns at once
// with its off value and the core is never started. Once per frame the update
// turns what the core queued into asynchronous events for the scripts.
#pragma once

#include <cstdint>

#include "audio/Audio_State.h"

class ZBObjectBase;

// The play request every play built-in (and every sequence audio track) fills.
struct AudioPlayParams {
    uint32_t mode = 0;  // 0 plain, 1 at a position, 2 on an emitter
    int32_t sound = -1;
    double priority = 0;
    bool loop = false;
    double gain = 1.0;
    double offset = -1.0;  // seconds; -1: the sound's own start position
    double pitch = 1.0;
    uint32_t listener_mask = 1;
    float x = 0, y = 0, z = 0;
    float falloff_ref = 0, falloff_max = 0;
    float falloff_fac = 1.0f;
    int32_t emitter = -1;
};

// The audio-off flag: set once from the command line before start-up.
void Audio_SetOff(bool off);

void AudioPlayParams_Init(AudioPlayParams* params);
// From a script struct's members ("sound", "priority", "loop", "gain",
// "offset", "pitch", "listener_mask", then "position" or "emitter").
void AudioPlayParams_FromStruct(AudioPlayParams* params, ZBObjectBase* object);

// Lifecycle, called by the runner.
void Audio_Startup();
void Audio_PrepareSounds();
void Audio_PostSystemStatus();
void Audio_ProcessAsyncEvents();
void Audio_PollStreams();
void Audio_StopAll(bool immediately);
void Audio_Shutdown();

// The debug overlay's window-flag word: audio_debug writes it through the
// function the overlay registers; without one the word is only kept here.
using AudioDebugWindowSink = void (*)(uint32_t flags);
void Audio_SetDebugWindowSink(AudioDebugWindowSink sink);
void Audio_SetDebugWindow(bool on);
uint32_t Audio_DebugWindowFlags();
// audio_sync_group_debug: the overlay shows the sync-group display for the
// group (-1 hides it).
void Audio_SetSyncGroupDebug(int32_t group);

struct AudioDebugVoice;
// A new array of one record per AL source (the caller deletes it with
// delete[]), or null when there are none.
AudioDebugVoice* Audio_GetVoiceDebugList(int32_t* count);
int32_t Audio_GetEmitterCounts(int32_t* highestIndex, int32_t* arraySize);

// Play, stop, pause and resume by sound or voice id.
int32_t Audio_PlaySoundWithParams(const AudioPlayParams& params);
void Audio_StopSound(int32_t id);
void Audio_PauseSound(int32_t id);
void Audio_ResumeSound(int32_t id);
void Audio_PauseAll();
void Audio_ResumeAll();
bool Audio_IsPaused(int32_t id);
bool Audio_IsPlayingSound(int32_t id);
// 1 streamed, 0 another sound, -1 none.
int32_t Audio_GetSoundType(int32_t id);

// The asset built-ins' lookups.
bool Audio_Exists(int32_t id);
// "<undefined>" for an id that names no sound.
const char* Audio_GetName(int32_t id);
int32_t Audio_FindByName(const char* name);
