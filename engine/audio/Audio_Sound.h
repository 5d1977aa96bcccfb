// Playback: sound records from the data file, play requests routed to a voice
// (its source set up for the emitter, bus and falloff), pausing, resuming and
// the queries by sound or voice id. The sounds, voices and their tables are
// Audio_Voice's. Everything here runs on the main thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "audio/Audio_Voice.h"

// A "SOND" entry as the chunk reader hands it over.
struct SoundDesc {
    const char* fileName = nullptr;
    const char* path = nullptr;  // streamed sounds only
    int32_t kind = 0;
    float volume = 1.0f;
    int32_t group = 0;
    int32_t audioIndex = 0;
};

// The core's form of a play request.
struct AudioPlayDesc {
    int32_t kind = 0;  // 0 plain, 1 at a position, 2 on an emitter
    float x = 0, y = 0, z = 0;
    float falloffRef = 0, falloffMax = 1.0f, falloffFactor = 1.0f;
    CSound* sound = nullptr;
    uint32_t soundId = 0;
    CAudioEmitter* emitter = nullptr;
    int32_t emitterIndex = -1;
    float priority = 0;
    bool loop = false;
    float gain = 1.0f, offset = -1.0f, pitch = 1.0f;
    uint32_t listenerMask = 1;

    // From a sound id, an emitter index, a priority and a loop flag.
    void Init(int32_t soundId, int32_t emitterIndex, float priority, bool loop);
    // The request's faults, each reported; false when it cannot play.
    bool Validate() const;
};


// Appends an asset record for a "SOND" entry (a null desc keeps the index as
// an empty slot that names no sound).
void Audio_AddSound(const SoundDesc* desc);
// Attaches encoded data to the first sound of the group with that data index.
void Audio_SetSoundData(int32_t group, int32_t audioIndex, const uint8_t* data);
// The name-list entry of a file name: cut before its last ".".
std::string Audio_SoundNameOf(const char* fileName);

// Gives a voice a new id and the request's settings, without starting it.
void Audio_SetupVoice(CAudioVoice* voice, const AudioPlayDesc& desc);
int32_t Audio_PlaySound(AudioPlayDesc& desc);
void Audio_PauseVoice(CAudioVoice* voice);
void Audio_ResumeVoice(CAudioVoice* voice);
// By sound id (every voice of the sound) or voice id.
void Audio_StopSoundById(int32_t id);
void Audio_PauseSoundById(int32_t id);
void Audio_ResumeSoundById(int32_t id);
void Audio_StopAllVoices(bool immediately);
void Audio_PauseAllVoices();
void Audio_ResumeAllVoices();
// Queries by sound or voice id.
bool Audio_IsPlaying(int32_t id);
bool Audio_IsPausedById(int32_t id);
bool Audio_SoundExists(int32_t id);
// 1 streamed, 0 another sound, -1 none.
int32_t Audio_GetType(int32_t id);
// The last name-list entry equal to name, or -1.
int32_t Audio_FindSoundByName(const char* name);
// Makes a sound's stored bytes playable.
void Audio_LoadSoundData(CSound* sound, int32_t group);
// What the sounds hold, in bytes: decoded samples in AL buffers, and encoded Ogg data
// that is decoded while it plays (it stays where it was loaded: the data file or a
// group's side file).
struct AudioSoundAccount {
    int32_t sounds = 0, decoded = 0, decodedWhilePlaying = 0;
    uint64_t decodedBytes = 0, encodedBytes = 0;
};
AudioSoundAccount Audio_SoundAccount();
// Deletes every sound record (and its AL buffer) and the name list.
void Audio_FreeSounds();
