#include "audio/Audio_Core.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

#include "audio/AL.h"
#include "audio/AL_Device.h"
#include "audio/AL_Records.h"
#include "audio/Audio_Bus.h"
#include "audio/Audio_Clock.h"
#include "audio/Audio_Emitter.h"
#include "audio/Audio_Group.h"
#include "audio/Audio_Listener.h"
#include "audio/Audio_Ogg.h"
#include "audio/Audio_Record.h"
#include "audio/Audio_PlayQueue.h"
#include "audio/Audio_Sound.h"
#include "audio/Mixer.h"
#include "platform/Console.h"

namespace {

void DeleteSources(const char* label)
{
    if (g_AudioSources.empty()) return;
    alDeleteSources(static_cast<int32_t>(g_AudioSources.size()), g_AudioSources.data());
    if (label) Audio_CheckError(label);
    g_AudioSources.clear();
}

void DeleteVoices()
{
    for (CAudioVoice* v : g_AudioVoices) {
        if (v->emitter) v->emitter->RemoveVoice(v);
        delete v;
    }
    g_AudioVoices.clear();
    // A queue gets a new voice with its next buffer.
    for (CSound* q : g_AudioPlayQueues)
        if (q) q->queueVoice = nullptr;
}

// A voice whose Ogg channel still plays it, though the mixer found its source
// out of data: the channel plays the source again with its next block, and
// ends the voice itself when the sound ends.
bool Core_StreamStillPlays(int32_t voiceId)
{
    for (const CAudioVoice* v : g_AudioVoices)
        if (v->voiceId == static_cast<uint32_t>(voiceId))
            return v->active && v->oggDriven && v->fadeCounter == 0 && !v->stopRequested && OggPlayer_ChannelPlays(v);
    return false;
}

}  // namespace

void Audio_Init()
{
    // The mixer reads the bus manager on the render thread, which opening the
    // device starts: it is made first.
    if (!g_pAudioBusManager) g_pAudioBusManager = new CAudioBusManager();
    alutInit(nullptr, nullptr);
    Audio_CheckError("Initialising AL");
    if (!g_pAudioListener) g_pAudioListener = new CAudioListener();
    Audio_GenerateSources(128);
    alDistanceModel(AL_INVERSE_DISTANCE);
    CAudioListener* l = g_pAudioListener;
    std::fill(l->position, l->position + 3, 0.0f);
    const float orientation[6] = {0, 0, 1, 0, 1, 0};
    std::copy(orientation, orientation + 6, l->orientation);
    alListener3f(AL_POSITION, 0, 0, 0);
    alListenerfv(AL_ORIENTATION, orientation);
    Audio_CheckError("Audio_Init");
}

void Audio_GenerateSources(int32_t count)
{
    g_AudioSourceCount = count;
    g_AudioSources.assign(static_cast<size_t>(count > 0 ? count : 0), 0);
    if (count > 0) alGenSources(count, g_AudioSources.data());
    Audio_CheckError("Generating AL sources");
    OggPlayer_Init(OGG_THREAD_COUNT, count);
    g_AudioVoiceLimit = count;
}

void Audio_SetChannelCount(int32_t n)
{
    n = std::max(n, 2);
    // Rounded up first, so that a count just under the limit cannot round
    // past it; one above it is never rounded (which could overflow).
    if (n <= AUDIO_MAX_SOURCES) n = n + (n % 4);
    if (n > AUDIO_MAX_SOURCES) {
        ReleaseConsole_Output("Audio channel count %d is above the limit of %d\n", n, AUDIO_MAX_SOURCES);
        n = AUDIO_MAX_SOURCES;
    }
    if (n == g_AudioSourceCount) return;
    ReleaseConsole_Output("Audio setting channel count to %d\n", n);
    Audio_StopAllVoices(true);
    OggPlayer_Shutdown();
    for (uint32_t src : g_AudioSources) alSourcei(src, AL_BUFFER, 0);
    DeleteSources(nullptr);
    DeleteVoices();
    g_PlaybackEndTracker.Flush();
    Audio_GenerateSources(n);
}

void Audio_Tick()
{
    g_PlaybackEndTracker.Collect(Core_StreamStillPlays);
    const int64_t now = Audio_NowNs();
    int64_t zero = 0;
    Mixer_LastMixTime.compare_exchange_strong(zero, now);
    alSetTickTime(now);
    Audio_UpdateGroups();
    if (g_pAudioListener && alcGetCurrentContext()) g_pAudioListener->Push();
    Audio_CheckError("Audio_Tick Start");
    OggPlayer_Update();
    // The ends the Ogg channels reported just now.
    g_PlaybackEndTracker.Collect(Core_StreamStillPlays);

    for (std::vector<CSound*>* table : {&g_AudioSoundAssets, &g_AudioBufferSounds, &g_AudioPlayQueues, &g_AudioStreams})
        for (CSound* s : *table)
            if (s) s->gain.Update();

    for (size_t i = 0; i < g_AudioVoices.size(); ++i) {
        CAudioVoice* v = g_AudioVoices[i];
        if (v->fadeCounter != 0) {
            // A soft stop ends on the second tick after it, already silent.
            ++v->fadeCounter;
            if (v->fadeCounter > 3) v->fadeCounter = 0;
            else if (v->fadeCounter == 3) Audio_StopVoice(v, true);
        } else if (v->active) {
            v->gain.Update();
            if (v->active && v->fadeCounter == 0 && Audio_SourceOfSlot(v->sourceIndex) != 0)
                alSourcef(Audio_SourceOfSlot(v->sourceIndex), AL_GAIN, v->GetGain());
        }
    }
    Audio_UpdateEmitters();
    Audio_CollectAllQueues();
    Audio_CheckError("Audio_Tick End");
}

void Audio_Quit()
{
    Audio_StopAllRecorders();
    Audio_StopAllVoices(true);
    // The queues' buffers given back by those stops belong to this game: the
    // script buffers go with it, and the next game's may take their indices.
    Audio_ClearQueueEvents();
    OggPlayer_Shutdown();
    if (ALCcontext* c = alcGetCurrentContext()) {
        alcCloseDevice(alcGetContextsDevice(c));
        c->device = nullptr;
    }
    DeleteSources("Deleting AL sources");
    Audio_ResetListener();
    Audio_FreeGroups();
    Audio_FreeEmitters();
    Audio_FreeSounds();
    DeleteVoices();
    g_PlaybackEndTracker.Clear();
    if (ALCcontext* c = alcGetCurrentContext()) {
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(c);
    }
    alutExit();
    if (g_pAudioBusManager) {
        g_pAudioBusManager->Shutdown();
        delete g_pAudioBusManager;
        g_pAudioBusManager = nullptr;
    }
    Mixer_LastMixTime.store(0);
    g_AudioSourceCount = 128;
    g_AudioVoiceLimit = 0;
}

uint32_t Audio_OutputRate()
{
    ALCcontext* c = alcGetCurrentContext();
    ALCdevice_struct* d = c ? alcGetContextsDevice(c) : nullptr;
    return d ? d->frequency : 48000;
}

uint32_t Audio_OutputChannels()
{
    ALCcontext* c = alcGetCurrentContext();
    ALCdevice_struct* d = c ? alcGetContextsDevice(c) : nullptr;
    return d ? d->channels : 2;
}

size_t Audio_EndedRecordCount() { return g_PlaybackEndTracker.OutputCount(); }
std::vector<PlaybackEndRecord> Audio_TakeEndedRecords() { return g_PlaybackEndTracker.TakeOutput(); }

int32_t Audio_DebugSourceCount()
{
    ALCcontext* c = alcGetCurrentContext();
    if (!c) return 0;
    std::lock_guard<std::mutex> lock(c->lock);
    int32_t n = 0;
    for (const ALsource* s = c->sourcesHead; s; s = s->next) ++n;
    return n;
}

int32_t Audio_DebugVoices(AudioDebugVoice* out, int32_t count)
{
    ALCcontext* c = alcGetCurrentContext();
    if (!c) return 1;
    std::lock_guard<std::mutex> lock(c->lock);
    int32_t i = 0;
    for (const ALsource* s = c->sourcesHead; s && i < count; s = s->next, ++i) {
        const ALbuffer* b = s->currentBuffer;
        AudioDebugVoice& r = out[i];
        r.source = s->id;
        r.buffer = b ? static_cast<int32_t>(b->id) : -1;
        r.bufferName = b && b->label ? b->label : "none";
        r.processed = static_cast<int32_t>(s->buffersProcessed);
        r.queued = static_cast<int32_t>(s->buffersQueued);
        const float gain = s->currentGain * 65535.0f;
        r.gain = gain >= 2147483647.0f ? INT32_MAX : static_cast<int32_t>(gain);
        r.position = static_cast<int32_t>(s->playPosition);
        r.fraction = b && b->frameCount ? static_cast<float>(s->playPosition) / static_cast<float>(b->frameCount) : 0.0f;
        r.state = s->state == AL_PLAYING ? 1 : s->state == AL_PAUSED ? 2 : s->state == AL_STOPPED ? 3 : 0;
    }
    return 0;
}
