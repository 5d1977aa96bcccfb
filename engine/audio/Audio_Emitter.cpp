#include "audio/Audio_Emitter.h"

#include "audio/Audio_Sound.h"
#include "platform/Console.h"

std::vector<CAudioEmitter*> g_AudioEmitters;

void CAudioEmitter::AddVoice(CAudioVoice* voice)
{
    for (CAudioVoice*& entry : voices) {
        if (!entry || !entry->active) {
            entry = voice;
            return;
        }
    }
    voices.push_back(voice);
}

void CAudioEmitter::RemoveVoice(CAudioVoice* voice)
{
    for (CAudioVoice*& entry : voices) {
        if (entry == voice) {
            entry = nullptr;
            break;
        }
    }
    if (voice) voice->emitter = nullptr;
}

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
    for (CAudioEmitter* e : g_AudioEmitters) delete e;
    g_AudioEmitters.clear();
}
