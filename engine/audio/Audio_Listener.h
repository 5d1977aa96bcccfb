// The one listener (position, velocity, orientation and the master gain),
// pushed to the audio library every frame, and the falloff model number that
// chooses the distance model of voices played at a position or on an emitter.
#pragma once

#include <cstdint>

struct CAudioListener {
    float position[3] = {0, 0, 0};
    float velocity[3] = {0, 0, 0};
    float orientation[6] = {0, 0, 1, 0, 1, 0};  // at-vector, then up-vector
    float gain = 1.0f;

    // Position, velocity and orientation to the library (the tick's step).
    void Push() const;
};

extern CAudioListener* g_pAudioListener;

// The listener built-ins; only listener 0 exists. Setters ignore any other
// index; the queries answer 1 (failure) for it, 0 when filled.
void Audio_ListenerSetPosition(int32_t index, float x, float y, float z);
void Audio_ListenerSetVelocity(int32_t index, float x, float y, float z);
void Audio_ListenerSetOrientation(int32_t index, const float orientation[6]);
int32_t Audio_ListenerGetData(int32_t index, float out[12]);
int32_t Audio_ListenerGetInfo(int32_t index, const char** name, uint32_t* mask, int32_t* outIndex);
// Master gain: below 0 becomes 0; reaches the library at once.
void Audio_SetMasterGain(int32_t index, float gain);
float Audio_GetMasterGain(int32_t index);
// The listener mask new emitters and plays take (audio_set_listener_mask).
uint32_t Audio_GetListenerMask();
void Audio_SetListenerMask(uint32_t mask);

// Stores the number; a known one sets the context's distance model.
void Audio_SetFalloffModel(int32_t model);
int32_t Audio_GetFalloffModel();
// The AL distance model of the stored number; -1 (reported) for an unknown one.
int32_t Audio_FalloffToDistanceModel();
// Start-up and shut-down.
void Audio_ResetListener();
