// Settings and queries of one sound or one voice after it exists: gain with a
// time ramp, pitch, listener mask, the loop flag and loop points, the track
// position, the length and the other per-sound queries. An id below 400,000
// names a sound, an id at or above it a voice (only active voices that are not
// fading are found). Main thread only.
#pragma once

#include <cstdint>

constexpr float AUDIO_PITCH_MIN = 0.0039f;
constexpr float AUDIO_PITCH_MAX = 256.0f;

void Audio_SetSoundGain(int32_t id, float gain, double milliseconds);
void Audio_SetSoundPitch(int32_t id, float pitch);
void Audio_SetVoiceListenerMask(int32_t id, uint32_t mask);
void Audio_SetVoiceLoop(int32_t id, bool loop);
void Audio_SetSoundLoopStart(int32_t id, double seconds);
void Audio_SetSoundLoopEnd(int32_t id, double seconds);
bool Audio_GetVoiceLoop(int32_t id);
double Audio_GetSoundLoopStart(int32_t id);
double Audio_GetSoundLoopEnd(int32_t id);
void Audio_SetSoundPosition(int32_t id, double seconds);
double Audio_GetSoundPosition(int32_t id);
// Seconds; -1 when the id names no sound or voice, or the length cannot be had.
double Audio_SoundLength(int32_t id);
double Audio_GetSoundGain(int32_t id);
double Audio_GetSoundPitch(int32_t id);
int32_t Audio_GetSoundGroup(int32_t id);
uint32_t Audio_GetVoiceListenerMask(int32_t id);
