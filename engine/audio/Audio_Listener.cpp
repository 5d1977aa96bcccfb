/*
 * Holds the listener, the falloff model number and the default listener mask. The position,
 * velocity and orientation setters only write to memory, and Push later sends all three to AL.
 * Master gain and a known falloff model go to AL at once instead. Access by index passes through
 * Listener, which covers both a wrong index and a listener that does not exist.
 */
#include "audio/Audio_Listener.h"

#include <cstring>

#include "audio/AL.h"
#include "platform/Console.h"

CAudioListener* g_pAudioListener = nullptr;

namespace {

int32_t s_falloffModel = 0;
uint32_t s_listenerMask = 1;

// The position in this table is the model number callers pass: 0 is AL_NONE, 2 is
// AL_INVERSE_DISTANCE_CLAMPED. Reordering it would change what stored numbers mean.
constexpr uint32_t FALLOFF_MODELS[] = {AL_NONE, AL_INVERSE_DISTANCE, AL_INVERSE_DISTANCE_CLAMPED,
                                       AL_LINEAR_DISTANCE, AL_LINEAR_DISTANCE_CLAMPED, AL_EXPONENT_DISTANCE,
                                       AL_EXPONENT_DISTANCE_CLAMPED, AL_INVERSE_DISTANCE_FADE,
                                       AL_EXPONENT_DISTANCE_FADE};
constexpr int32_t FALLOFF_MODEL_COUNT = sizeof FALLOFF_MODELS / sizeof FALLOFF_MODELS[0];

// Null also for index 0 while there is no listener, for example after Audio_ResetListener, so
// callers test the result.
CAudioListener* Listener(int32_t index) { return index == 0 ? g_pAudioListener : nullptr; }

void ReportError(const char* format)
{
    // Reading the error also clears it, which keeps one failed call from being reported again
    // under the next call's message.
    const uint32_t error = alGetError();
    if (error != AL_NO_ERROR) ReleaseConsole_Output(format, static_cast<int32_t>(error));
}

}  // namespace

void CAudioListener::Push() const
{
    alListener3f(AL_POSITION, position[0], position[1], position[2]);
    ReportError("Error setting listener position %d\n");
    alListener3f(AL_VELOCITY, velocity[0], velocity[1], velocity[2]);
    ReportError("Error setting listener velocity %d\n");
    alListenerfv(AL_ORIENTATION, orientation);
    ReportError("Error setting listener orientation %d\n");
}

void Audio_ListenerSetPosition(int32_t index, float x, float y, float z)
{
    if (CAudioListener* l = Listener(index)) {
        l->position[0] = x;
        l->position[1] = y;
        l->position[2] = z;
    }
}

void Audio_ListenerSetVelocity(int32_t index, float x, float y, float z)
{
    if (CAudioListener* l = Listener(index)) {
        l->velocity[0] = x;
        l->velocity[1] = y;
        l->velocity[2] = z;
    }
}

void Audio_ListenerSetOrientation(int32_t index, const float orientation[6])
{
    // The size is taken from the member array, 24 bytes; the parameter is really a pointer and
    // would give the wrong size.
    if (CAudioListener* l = Listener(index)) memcpy(l->orientation, orientation, sizeof l->orientation);
}

int32_t Audio_ListenerGetData(int32_t index, float out[12])
{
    const CAudioListener* l = Listener(index);
    if (!l) return 1;
    // Layout of out: 0 to 2 position, 3 to 5 velocity, 6 to 11 orientation. On failure it is left
    // untouched.
    memcpy(out, l->position, 3 * sizeof(float));
    memcpy(out + 3, l->velocity, 3 * sizeof(float));
    memcpy(out + 6, l->orientation, 6 * sizeof(float));
    return 0;
}

int32_t Audio_ListenerGetInfo(int32_t index, const char** name, uint32_t* mask, int32_t* outIndex)
{
    // Only index 0 gets past this, so the mask handed out is 1 shifted by 0, which is 1.
    if (!Listener(index)) return 1;
    *name = "default";
    *mask = 1u << index;
    *outIndex = index;
    return 0;
}

void Audio_SetMasterGain(int32_t index, float gain)
{
    CAudioListener* l = Listener(index);
    if (!l) return;
    // Written as a negated test so that NaN becomes 0 too.
    if (!(gain >= 0)) gain = 0;
    l->gain = gain;
    // Sent here because Push does not carry the gain.
    alListenerf(AL_GAIN, gain);
}

float Audio_GetMasterGain(int32_t index)
{
    const CAudioListener* l = Listener(index);
    return l ? l->gain : 0.0f;
}

uint32_t Audio_GetListenerMask() { return s_listenerMask; }
void Audio_SetListenerMask(uint32_t mask) { s_listenerMask = mask; }

void Audio_SetFalloffModel(int32_t model)
{
    // Stored even when unknown: 9 is kept and returned by Audio_GetFalloffModel, while the context
    // keeps its previous distance model.
    s_falloffModel = model;
    if (model >= 0 && model < FALLOFF_MODEL_COUNT) alDistanceModel(FALLOFF_MODELS[model]);
    else ReleaseConsole_Output("Attempting to set audio falloff to unknown model\n");
}

int32_t Audio_GetFalloffModel() { return s_falloffModel; }

int32_t Audio_FalloffToDistanceModel()
{
    if (s_falloffModel >= 0 && s_falloffModel < FALLOFF_MODEL_COUNT)
        return static_cast<int32_t>(FALLOFF_MODELS[s_falloffModel]);
    ReleaseConsole_Output("Audio falloff is an unknown model\n");
    return -1;
}

void Audio_ResetListener()
{
    // Resets only the values held here; no AL call is made, so the context keeps its gain and
    // distance model.
    delete g_pAudioListener;
    g_pAudioListener = nullptr;
    s_falloffModel = 0;
    s_listenerMask = 1;
}
