#include "audio/Audio_Emitter.h"

#include "audio/AL.h"
#include "audio/Audio_Bus.h"
#include "audio/Audio_Listener.h"
#include "audio/Audio_Ogg.h"
#include "audio/Audio_Voice.h"
#include "platform/Console.h"

namespace {

// The serial of each slot's emitter, by index; the next one to give (never
// 0, which names no emitter).
std::vector<uint32_t> s_emitterSerials;
uint32_t s_nextEmitterSerial = 1;

}  // namespace

CAudioEmitter* Audio_GetEmitter(int32_t index)
{
    if (index == -1) return nullptr;
    if (index < 0 || index >= static_cast<int32_t>(g_AudioEmitters.size())) {
        ReleaseConsole_Output("Warning: Invalid audio emitter index (%d)\n", index);
        return nullptr;
    }
    CAudioEmitter* e = g_AudioEmitters[static_cast<size_t>(index)];
    return e && e->active ? e : nullptr;
}

void Audio_FreeEmitters()
{
    // An Ogg-driven voice stopped at shut-down waits for its channel and still
    // names its emitter: no voice may keep a pointer to one that goes.
    for (CAudioVoice* v : g_AudioVoices) v->emitter = nullptr;
    for (CAudioEmitter* e : g_AudioEmitters) delete e;
    g_AudioEmitters.clear();
    s_emitterSerials.clear();
}

namespace {

// Voices on the emitter whose sources can be changed now.
template <typename F>
void Emitter_ForLiveVoices(CAudioEmitter* e, F f)
{
    for (CAudioVoice* v : e->voices)
        if (v && v->active && v->fadeCounter == 0 && Audio_SourceOfSlot(v->sourceIndex) != 0)
            f(v, Audio_SourceOfSlot(v->sourceIndex));
}

void Emitter_Reset(CAudioEmitter* e)
{
    if (g_pAudioBusManager) g_pAudioBusManager->AttachEmitterToMain(e);
    *e = CAudioEmitter();
    e->listenerMask = Audio_GetListenerMask();
    e->bus = g_pAudioBusManager ? g_pAudioBusManager->MainBus() : nullptr;
    e->active = true;
}

void Emitter_GiveSerial(size_t index)
{
    if (s_emitterSerials.size() <= index) s_emitterSerials.resize(index + 1, 0);
    s_emitterSerials[index] = s_nextEmitterSerial++;
    if (s_nextEmitterSerial == 0) s_nextEmitterSerial = 1;
}

}  // namespace

int32_t Audio_CreateEmitter()
{
    for (size_t i = 0; i < g_AudioEmitters.size(); ++i) {
        if (g_AudioEmitters[i]->active) continue;
        Emitter_Reset(g_AudioEmitters[i]);
        Emitter_GiveSerial(i);
        return static_cast<int32_t>(i);
    }
    auto* e = new CAudioEmitter();
    Emitter_Reset(e);
    g_AudioEmitters.push_back(e);
    Emitter_GiveSerial(g_AudioEmitters.size() - 1);
    return static_cast<int32_t>(g_AudioEmitters.size()) - 1;
}

uint32_t Audio_EmitterSerial(int32_t index)
{
    if (index < 0 || index >= static_cast<int32_t>(g_AudioEmitters.size())) return 0;
    const auto i = static_cast<size_t>(index);
    const CAudioEmitter* e = g_AudioEmitters[i];
    if (e == nullptr || !e->active || i >= s_emitterSerials.size()) return 0;
    return s_emitterSerials[i];
}

void Audio_FreeEmitter(CAudioEmitter* e)
{
    for (CAudioVoice* v : e->voices)
        if (v && v->active && v->fadeCounter == 0 && Audio_SourceOfSlot(v->sourceIndex) != 0) Audio_StopVoice(v, false);
    if (g_pAudioBusManager) g_pAudioBusManager->ReleaseEmitter(e);
    else e->bus = nullptr;
    e->active = false;
}

void Audio_EmitterFalloff(CAudioEmitter* e, float reference, float maximum, float factor)
{
    e->falloffRef = reference;
    e->falloffMax = maximum;
    e->falloffFactor = factor;
    Emitter_ForLiveVoices(e, [&](CAudioVoice*, uint32_t src) {
        alSourcef(src, AL_REFERENCE_DISTANCE, Audio_FalloffValue(reference));
        alSourcef(src, AL_MAX_DISTANCE, Audio_FalloffValue(maximum));
        alSourcef(src, AL_ROLLOFF_FACTOR, Audio_FalloffValue(factor));
    });
}

void Audio_EmitterGain(CAudioEmitter* e, float gain)
{
    e->gain = gain >= 0 ? gain : 0;  // below 0 or not a number
    Emitter_ForLiveVoices(e, [](CAudioVoice* v, uint32_t src) { alSourcef(src, AL_GAIN, v->GetGain()); });
}

void Audio_EmitterPitch(CAudioEmitter* e, float pitch)
{
    e->pitch = pitch >= 0 ? pitch : 0;
    Emitter_ForLiveVoices(e, [](CAudioVoice* v, uint32_t src) { alSourcef(src, AL_PITCH, v->GetPitch()); });
}

void Audio_EmitterListenerMask(CAudioEmitter* e, uint32_t mask)
{
    e->listenerMask = mask;
    Emitter_ForLiveVoices(e, [mask](CAudioVoice* v, uint32_t src) {
        v->listenerMask = mask;
        if (v->oggDriven) OggPlayer_SetListenerMask(v, mask);
        alSourceListenerMask(src, mask);
    });
}

void Audio_UpdateEmitters()
{
    for (CAudioEmitter* e : g_AudioEmitters) {
        if (!e->active) continue;
        for (CAudioVoice*& v : e->voices) {
            if (!v) continue;
            // An Ogg-driven voice is the channel's until the channel lets go of
            // it, also once its stream is destroyed (the sound is gone then,
            // the stop still on its way): idled here, the voice would be given
            // to the next play while the channel's stop is yet to reach the
            // source, and that stop would end the new sound.
            const bool plays =
                v->oggDriven || (Audio_GetSound(static_cast<int32_t>(v->soundId)) && Audio_VoiceIsPlaying(v));
            if (v->active && plays) {
                const uint32_t src = Audio_SourceOfSlot(v->sourceIndex);
                alSource3f(src, AL_POSITION, e->x, e->y, e->z);
                alSource3f(src, AL_VELOCITY, e->vx, e->vy, e->vz);
                const uint32_t error = alGetError();
                if (error != AL_NO_ERROR) ReleaseConsole_Output("Error updating audio emitter %d\n", static_cast<int32_t>(error));
                continue;
            }
            // No longer playing: idle on the spot. Its stopped source gives the
            // sound's buffer back, as a freed voice's does: a play queue set up
            // on the voice later queues behind no buffer of its own. A play
            // queue that ran dry first gives back the buffers it finished:
            // taking the source's buffer clears its count of finished ones,
            // which would then stay queued and held for good.
            if (v->PlaysQueue() && g_pAudioCollectQueueBuffers)
                g_pAudioCollectQueueBuffers(v, static_cast<int32_t>(v->soundId), false);
            if (!v->oggDriven) alSourcei(Audio_SourceOfSlot(v->sourceIndex), AL_BUFFER, 0);
            v->active = false;
            v->fadeCounter = 0;
            v->stopRequested = false;
            v->emitter = nullptr;
            v = nullptr;
        }
    }
}
