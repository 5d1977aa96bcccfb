#include "audio/Audio_Sound.h"

#include <cstring>

#include "audio/AL.h"
#include "audio/Audio_Bus.h"
#include "audio/Audio_Clock.h"
#include "audio/Audio_Core.h"
#include "audio/Audio_Emitter.h"
#include "audio/Audio_Group.h"
#include "audio/Audio_Listener.h"
#include "audio/Audio_Ogg.h"
#include "audio/Audio_PlayQueue.h"
#include "platform/Console.h"

std::vector<CSound*> g_AudioSoundAssets;
std::vector<CSound*> g_AudioBufferSounds;
std::vector<CSound*> g_AudioPlayQueues;
std::vector<CSound*> g_AudioStreams;
std::vector<std::string> g_AudioSoundNames;
std::vector<CAudioVoice*> g_AudioVoices;

namespace {

uint32_t s_nextVoiceId = static_cast<uint32_t>(AUDIO_VOICE_BASE) + 1;

int32_t SourceState(const CAudioVoice* v)
{
    int32_t state = 0;
    alGetSourcei(Audio_SourceOfSlot(v->sourceIndex), AL_SOURCE_STATE, &state);
    return state;
}

bool IsVoiceId(int32_t id) { return id >= AUDIO_VOICE_BASE; }

// The sound of a sound id, or of a voice id's voice.
CSound* SoundOf(int32_t id)
{
    if (!IsVoiceId(id)) return Audio_GetSound(id);
    const CAudioVoice* v = Audio_GetVoice(id);
    return v ? Audio_GetSound(static_cast<int32_t>(v->soundId)) : nullptr;
}

bool HasSource(const CAudioVoice* v) { return Audio_SourceOfSlot(v->sourceIndex) != 0; }

void ReportVoiceError(const char* format, const CAudioVoice* v)
{
    const uint32_t error = alGetError();
    if (error != AL_NO_ERROR) ReleaseConsole_Output(format, static_cast<int32_t>(v->soundId), static_cast<int32_t>(error));
}

void ApplyToSource(CAudioVoice* v, const AudioPlayDesc& desc)
{
    const CSound* sound = desc.sound;
    const uint32_t src = Audio_SourceOfSlot(v->sourceIndex);
    if (sound->OggDriven()) {
        alSourcei(src, AL_LOOPING, 0);  // the channel loops itself
    } else if (!sound->isQueue) {
        alSourcei(src, AL_BUFFER, sound->alBuffer > 0 ? sound->alBuffer : 0);
        alSourcef(src, AL_SEC_OFFSET, v->GetStartOffset());
        alSourcei(src, AL_LOOPING, desc.loop ? 1 : 0);
        alSourced(src, AL_SOURCE_LOOP_START, v->loopStart);
        alSourced(src, AL_SOURCE_LOOP_END, v->loopEnd);
    }
    alSourcef(src, AL_GAIN, v->GetGain());
    alSourcef(src, AL_PITCH, v->GetPitch());
    alSourceBus(src, v->emitter ? v->emitter->bus : (g_pAudioBusManager ? g_pAudioBusManager->MainBus() : nullptr));
    alSourcePlayMask(v->listenerMask);
    if (desc.kind == 0) {
        alSourcef(src, AL_MAX_DISTANCE, 100000.0f);
        alSourcei(src, AL_SOURCE_RELATIVE, 1);
        alSource3f(src, AL_POSITION, 0, 0, 0);
        alSource3f(src, AL_VELOCITY, 0, 0, 0);
        return;
    }
    if (desc.kind == 1) {
        alSourcef(src, AL_MAX_DISTANCE, desc.falloffMax);
        alSourcei(src, AL_SOURCE_RELATIVE, 0);
        alSource3f(src, AL_POSITION, desc.x, desc.y, desc.z);
        alSource3f(src, AL_VELOCITY, 0, 0, 0);
        alSourcef(src, AL_REFERENCE_DISTANCE, desc.falloffRef);
        alSourcef(src, AL_ROLLOFF_FACTOR, desc.falloffFactor);
    } else if (desc.kind == 2 && desc.emitter) {
        const CAudioEmitter* e = desc.emitter;
        alSourcef(src, AL_MAX_DISTANCE, e->falloffMax);
        alSourcei(src, AL_SOURCE_RELATIVE, 0);
        alSource3f(src, AL_POSITION, e->x, e->y, e->z);
        alSource3f(src, AL_VELOCITY, e->vx, e->vy, e->vz);
        alSourcef(src, AL_REFERENCE_DISTANCE, e->falloffRef);
        alSourcef(src, AL_ROLLOFF_FACTOR, e->falloffFactor);
    } else {
        return;
    }
    alSourcei(src, AL_DISTANCE_MODEL, Audio_FalloffToDistanceModel());
}

void Setup(CAudioVoice* v, const AudioPlayDesc& desc)
{
    const CSound* sound = desc.sound;
    v->fadeCounter = 0;
    v->voiceId = s_nextVoiceId++;
    v->soundId = desc.soundId;
    v->priority = desc.priority;
    v->loop = sound->isQueue ? v->loop : desc.loop;
    v->gain.Reset(desc.gain);
    v->offset = desc.offset;
    v->pitch = desc.pitch;
    v->listenerMask = desc.listenerMask;
    v->emitter = desc.emitter;
    v->loopStart = sound->loopStart;
    v->loopEnd = sound->loopEnd;
    if (desc.kind == 2 && desc.emitter) desc.emitter->AddVoice(v);
    ApplyToSource(v, desc);
}

// Starts the voice's source; false when the sound cannot play.
bool Voice_Play(CSound* sound, CAudioVoice* v)
{
    if (g_AudioOff) return false;
    const uint32_t src = Audio_SourceOfSlot(v->sourceIndex);
    bool ok = false;
    if (sound->isQueue) {
        alSourcePlayMask(v->listenerMask);
        alSourcePlay(src);
        ok = true;
    } else if (sound->OggDriven()) {
        // Played by the voice's Ogg channel; a voice no channel covers cannot play.
        ok = OggPlayer_PlaySound(sound, v) >= 0;
    } else if (sound->alBuffer > 0) {
        alBufferName(static_cast<uint32_t>(sound->alBuffer), sound->name.c_str());
        alSourcePlay(src);
        ok = true;
    }
    if (ok) {
        v->stopRequested = false;
        v->oggDriven = sound->OggDriven();
        v->active = true;
    } else if (v->emitter) {
        v->emitter->RemoveVoice(v);
    }
    return ok;
}

}  // namespace

// --- gain ramps ---

void AudioGainRamp::Reset(float value)
{
    current = start = target = value;
    delta = 0;
    startTime = endTime = 0;
    inverseDuration = 0;
}

void AudioGainRamp::Set(float to, double milliseconds)
{
    const int64_t now = Audio_NowNs();
    target = to;
    if (!(milliseconds > 0)) {
        current = to;
        endTime = now;
        return;
    }
    start = current;
    delta = to - current;
    startTime = now;
    const double ns = milliseconds * 1000000.0;
    inverseDuration = static_cast<float>(1.0 / ns);
    endTime = now + (ns < 9.2e18 ? static_cast<int64_t>(ns) : INT64_MAX / 2);
}

void AudioGainRamp::Update()
{
    const int64_t now = Audio_NowNs();
    if (now < endTime) {
        float t = static_cast<float>(now - startTime) * inverseDuration;
        t = t < 0 ? 0 : (t > 1 ? 1 : t);
        current = t * delta + start;
    } else {
        current = target;
    }
}

// --- voices ---

float CAudioVoice::GetGain() const
{
    const CSound* sound = Audio_GetSound(static_cast<int32_t>(soundId));
    const CAudioGroup* group = sound ? Audio_GetGroup(static_cast<int32_t>(sound->audioGroup)) : nullptr;
    return gain.Get() * (sound ? sound->gain.Get() : 1.0f) * (emitter ? emitter->gain : 1.0f) *
           (group ? group->gain.Get() : 1.0f);
}

float CAudioVoice::GetPitch() const
{
    const CSound* sound = Audio_GetSound(static_cast<int32_t>(soundId));
    return (sound ? sound->pitch : 1.0f) * pitch * (emitter ? emitter->pitch : 1.0f);
}

float CAudioVoice::GetStartOffset() const
{
    if (offset != -1.0f) return offset;
    const CSound* sound = Audio_GetSound(static_cast<int32_t>(soundId));
    return sound ? sound->startPosition : 0.0f;
}

void AudioPlayDesc::Init(int32_t id, int32_t emitterIdx, float prio, bool looping)
{
    *this = AudioPlayDesc();
    sound = Audio_GetSound(id);
    soundId = static_cast<uint32_t>(id);
    emitterIndex = emitterIdx;
    emitter = emitterIdx == -1 ? nullptr : Audio_GetEmitter(emitterIdx);
    priority = prio;
    loop = looping;
    listenerMask = emitter ? emitter->listenerMask : 1;
}

bool AudioPlayDesc::Validate() const
{
    if (!sound) {
        ReleaseConsole_Output("Error: No sound found for asset index %d\n", static_cast<int32_t>(soundId));
        return false;
    }
    if (!Audio_GroupIsLoaded(static_cast<int32_t>(sound->audioGroup))) {
        const char* name = Audio_SoundName(static_cast<int32_t>(soundId));
        ReleaseConsole_Output("Error: Audio group for %s (%d) is not loaded\n", name ? name : "",
                              static_cast<int32_t>(sound->audioGroup));
        return false;
    }
    if (kind == 2 && !emitter) {
        ReleaseConsole_Output("Error: No emitter found for index %d\n", emitterIndex);
        return false;
    }
    return true;
}

// --- sound records ---

std::string Audio_SoundNameOf(const char* fileName)
{
    if (!fileName) return std::string();
    const char* dot = strrchr(fileName, '.');
    return dot ? std::string(fileName, static_cast<size_t>(dot - fileName)) : std::string(fileName);
}

void Audio_AddSound(const SoundDesc* desc)
{
    if (!desc) {
        g_AudioSoundAssets.push_back(nullptr);
        g_AudioSoundNames.emplace_back();
        return;
    }
    auto* s = new CSound();
    if (desc->fileName) s->name = desc->fileName;
    if (desc->path) s->path = desc->path;
    s->gain.Reset(desc->volume);
    s->length = -1.0f;
    s->alBuffer = 0;
    s->audioGroup = static_cast<uint32_t>(desc->group);
    s->audioIndex = static_cast<uint32_t>(desc->audioIndex);
    const int32_t kind = desc->kind;
    s->streamed = (kind > 0 && kind < 100) || kind == 100;
    s->compressed = (kind > 0 && kind < 100) || kind == 100 || kind == 102;
    s->decodeAtLoad = kind == 103;
    g_AudioSoundAssets.push_back(s);
    g_AudioSoundNames.push_back(Audio_SoundNameOf(desc->fileName));
}

void Audio_SetSoundData(int32_t group, int32_t audioIndex, const uint8_t* data)
{
    for (CSound* s : g_AudioSoundAssets) {
        if (s && s->audioGroup == static_cast<uint32_t>(group) && s->audioIndex == static_cast<uint32_t>(audioIndex)) {
            s->storedData = data;
            return;
        }
    }
}

CSound* Audio_GetSound(int32_t id)
{
    if (id < 0) return nullptr;
    const uint32_t cls = static_cast<uint32_t>(id) / 100000u;
    const uint32_t index = static_cast<uint32_t>(id) % 100000u;
    const std::vector<CSound*>& table = cls == 1   ? g_AudioBufferSounds
                                        : cls == 2 ? g_AudioPlayQueues
                                        : cls == 3 ? g_AudioStreams
                                                   : g_AudioSoundAssets;
    if (index >= table.size()) {
        ReleaseConsole_Output("invalid vector subscript\n");
        return nullptr;
    }
    CSound* s = table[index];
    if (cls == 3 && s && s->deleted) return nullptr;
    return s;
}

CAudioVoice* Audio_GetVoice(int32_t voiceId)
{
    for (CAudioVoice* v : g_AudioVoices)
        if (v->active && v->fadeCounter == 0 && v->voiceId == static_cast<uint32_t>(voiceId)) return v;
    return nullptr;
}

CAudioVoice* Audio_GetVoiceForSound(int32_t soundId)
{
    for (CAudioVoice* v : g_AudioVoices)
        if (v->fadeCounter == 0 && v->soundId == static_cast<uint32_t>(soundId)) return v;
    return nullptr;
}

uint32_t Audio_SourceOfSlot(int32_t slot)
{
    if (slot < 0 || slot >= static_cast<int32_t>(g_AudioSources.size())) return 0;
    return g_AudioSources[static_cast<size_t>(slot)];
}

CAudioVoice* Audio_AllocVoice(int32_t soundId, float priority)
{
    if (g_AudioOff) return nullptr;
    const int32_t n = static_cast<int32_t>(g_AudioVoices.size());
    const CSound* s = Audio_GetSound(soundId);
    const bool wantOgg = s && s->OggDriven();

    if (s && s->isQueue) {
        if (CAudioVoice* v = Audio_GetVoiceForSound(soundId)) {
            const CSound* vs = Audio_GetSound(static_cast<int32_t>(v->soundId));
            const int32_t state = SourceState(v);
            if (!v->active || !vs || (!vs->OggDriven() && state != AL_PLAYING && state != AL_PAUSED)) return v;
            ReleaseConsole_Output("Warning: Can only play one instance of each audio queue.\n");
            return nullptr;
        }
    }
    for (CAudioVoice* v : g_AudioVoices) {
        if (v->PlaysQueue()) {
            int32_t queued = 0;
            alGetSourcei(Audio_SourceOfSlot(v->sourceIndex), AL_BUFFERS_QUEUED, &queued);
            if (queued > 0) continue;
        }
        if (!v->active) return v;
        if (v->oggDriven) continue;
        const int32_t state = SourceState(v);
        if (state == AL_STOPPED || state == AL_INITIAL) {
            Audio_FreeVoice(v);
            return v;
        }
    }
    if (n < g_AudioVoiceLimit) {
        auto* v = new CAudioVoice();
        v->listenerMask = Audio_GetListenerMask();
        v->sourceIndex = n;
        g_AudioVoices.push_back(v);
        return v;
    }
    if (n == 0) return nullptr;
    // Steal the voice of lowest priority below the request's (earliest of equals).
    CAudioVoice* kept = nullptr;
    float bar = priority;
    for (CAudioVoice* v : g_AudioVoices) {
        if (v->priority < bar && (!v->oggDriven || wantOgg)) {
            kept = v;
            bar = v->priority;
        }
    }
    if (!kept) return nullptr;
    Audio_StopVoice(kept, true);
    return kept;
}

void Audio_SetupVoice(CAudioVoice* v, const AudioPlayDesc& desc) { Setup(v, desc); }

void Audio_FreeVoice(CAudioVoice* v)
{
    if (!v) return;
    v->active = false;
    v->fadeCounter = 0;
    v->stopRequested = false;
    if (v->emitter) v->emitter->RemoveVoice(v);
    // Only a play queue's source has processed buffers to give back.
    Audio_CollectQueueBuffers(v, static_cast<int32_t>(v->soundId), true);
    alSourcei(Audio_SourceOfSlot(v->sourceIndex), AL_BUFFER, 0);
}

int32_t Audio_PlaySound(AudioPlayDesc& desc)
{
    if (!desc.Validate()) return -1;
    CAudioVoice* v = Audio_AllocVoice(static_cast<int32_t>(desc.soundId), desc.priority);
    if (!v) return -1;
    Audio_CheckError("Before playing sound");
    Setup(v, desc);
    if (!Voice_Play(desc.sound, v)) return -1;
    Audio_CheckError("After playing sound");
    if (!desc.sound->isQueue)
        g_PlaybackEndTracker.VoiceStarted(Audio_SourceOfSlot(v->sourceIndex), static_cast<int32_t>(v->voiceId),
                                          static_cast<int32_t>(v->soundId));
    return static_cast<int32_t>(v->voiceId);
}

void Audio_StopVoice(CAudioVoice* v, bool immediately)
{
    if (g_AudioOff || !v || (!v->active && !v->PlaysQueue())) return;
    const uint32_t src = Audio_SourceOfSlot(v->sourceIndex);
    if (immediately) {
        if (!v->PlaysQueue() && v->fadeCounter == 0) g_PlaybackEndTracker.VoiceStopped(src);
        v->stopRequested = true;
        if (v->oggDriven) {
            // Its channel stops; the next tick frees the voice.
            OggPlayer_Stop(v);
            return;
        }
        alSourceStop(src);
        ReportVoiceError("Error stopping sound %d error code %d\n", v);
        Audio_FreeVoice(v);
        return;
    }
    if (v->fadeCounter != 0) return;
    v->fadeCounter = 1;
    v->gain.Reset(0);
    v->priority = AUDIO_FADING_PRIORITY;
    alSourcef(src, AL_GAIN, v->GetGain());
    if (!v->PlaysQueue()) g_PlaybackEndTracker.VoiceStopped(src);
}

void Audio_PauseVoice(CAudioVoice* v)
{
    if (g_AudioOff || !v || !v->active || !Audio_GetSound(static_cast<int32_t>(v->soundId))) return;
    if (v->oggDriven) {
        OggPlayer_Pause(v);
        return;
    }
    if (SourceState(v) != AL_PLAYING) return;
    alSourcePause(Audio_SourceOfSlot(v->sourceIndex));
    ReportVoiceError("Error pausing sound %d error code %d\n", v);
}

void Audio_ResumeVoice(CAudioVoice* v)
{
    if (g_AudioOff || !v || !v->active || !Audio_GetSound(static_cast<int32_t>(v->soundId))) return;
    if (v->oggDriven) {
        OggPlayer_Resume(v);
        return;
    }
    if (SourceState(v) != AL_PAUSED) return;
    alSourcePlayMask(v->listenerMask);
    alSourcePlay(Audio_SourceOfSlot(v->sourceIndex));
    ReportVoiceError("Error resuming sound %d error code %d\n", v);
}

void Audio_StopSoundById(int32_t id)
{
    if (IsVoiceId(id)) {
        Audio_StopVoice(Audio_GetVoice(id), false);
        return;
    }
    for (CAudioVoice* v : g_AudioVoices)
        if (v->soundId == static_cast<uint32_t>(id) && !v->stopRequested) Audio_StopVoice(v, false);
}

void Audio_PauseSoundById(int32_t id)
{
    if (IsVoiceId(id)) {
        Audio_PauseVoice(Audio_GetVoice(id));
        return;
    }
    for (CAudioVoice* v : g_AudioVoices)
        if (v->soundId == static_cast<uint32_t>(id)) Audio_PauseVoice(v);
}

void Audio_ResumeSoundById(int32_t id)
{
    if (IsVoiceId(id)) {
        Audio_ResumeVoice(Audio_GetVoice(id));
        return;
    }
    for (CAudioVoice* v : g_AudioVoices)
        if (v->soundId == static_cast<uint32_t>(id)) Audio_ResumeVoice(v);
}

void Audio_StopAllVoices(bool immediately)
{
    for (CAudioVoice* v : g_AudioVoices) Audio_StopVoice(v, immediately);
}

void Audio_PauseAllVoices()
{
    for (CAudioVoice* v : g_AudioVoices)
        if (v->active) Audio_PauseVoice(v);
}

void Audio_ResumeAllVoices()
{
    for (CAudioVoice* v : g_AudioVoices)
        if (v->active) Audio_ResumeVoice(v);
}

// --- queries ---

bool Audio_VoiceIsPlaying(const CAudioVoice* v)
{
    if (!v || !v->active) return false;
    if (v->oggDriven) return true;
    const int32_t state = SourceState(v);
    return state == AL_PLAYING || state == AL_PAUSED;
}

bool Audio_IsPlaying(int32_t id)
{
    if (IsVoiceId(id)) return Audio_VoiceIsPlaying(Audio_GetVoice(id));
    for (const CAudioVoice* v : g_AudioVoices)
        if (v->soundId == static_cast<uint32_t>(id) && v->active && v->fadeCounter == 0 && Audio_VoiceIsPlaying(v))
            return true;
    return false;
}

bool Audio_IsPausedById(int32_t id)
{
    if (IsVoiceId(id)) {
        const CAudioVoice* v = Audio_GetVoice(id);
        return v && HasSource(v) && SourceState(v) == AL_PAUSED;
    }
    for (const CAudioVoice* v : g_AudioVoices)
        if (v->soundId == static_cast<uint32_t>(id) && v->active && SourceState(v) == AL_PAUSED) return true;
    return false;
}

bool Audio_SoundExists(int32_t id)
{
    if (IsVoiceId(id)) return Audio_VoiceIsPlaying(Audio_GetVoice(id));
    return Audio_GetSound(id) != nullptr;
}

int32_t Audio_GetType(int32_t id)
{
    const CSound* s = SoundOf(id);
    return s ? (s->streamed ? 1 : 0) : -1;
}

const char* Audio_SoundName(int32_t id)
{
    if (IsVoiceId(id)) {
        const CAudioVoice* v = Audio_GetVoice(id);
        if (!v) return nullptr;
        id = static_cast<int32_t>(v->soundId);
    }
    if (id < 0 || id >= static_cast<int32_t>(g_AudioSoundNames.size())) return nullptr;
    if (!g_AudioSoundAssets[static_cast<size_t>(id)]) return nullptr;  // an entry that made no sound
    return g_AudioSoundNames[static_cast<size_t>(id)].c_str();
}

int32_t Audio_FindSoundByName(const char* name)
{
    if (!name) return -1;
    for (size_t i = g_AudioSoundNames.size(); i-- > 0;)
        if (g_AudioSoundAssets[i] && g_AudioSoundNames[i] == name) return static_cast<int32_t>(i);
    return -1;
}

// --- loading and errors ---

void Audio_LoadSoundData(CSound* sound, int32_t group)
{
    if (g_AudioOff || !sound || !sound->storedData) return;
    if (Audio_GroupCount() == 0) sound->audioGroup = 0;
    else if (sound->audioGroup != static_cast<uint32_t>(group)) return;
    if (sound->streamed) return;
    uint32_t n;
    memcpy(&n, sound->storedData, 4);
    const uint8_t* bytes = sound->storedData + 4;
    if (sound->decodeAtLoad || sound->compressed) {
        // Ogg Vorbis data: decoded whole now, or by the Ogg player while it plays.
        sound->oggBytes = bytes;
        sound->oggByteCount = n;
        if (sound->decodeAtLoad && !sound->compressed) {
            const uint32_t buffer = DecompressOgg(sound);
            if (buffer != 0) sound->alBuffer = static_cast<int32_t>(buffer);
        }
        return;
    }
    if (n > static_cast<uint32_t>(INT32_MAX)) return;
    const uint32_t id = alutCreateBufferFromFileImage(bytes, static_cast<int32_t>(n));
    if (id != 0 && alGetError() == AL_NO_ERROR) sound->alBuffer = static_cast<int32_t>(id);
}

uint32_t Audio_CheckError(const char* label)
{
    const uint32_t error = alGetError();
    if (error == AL_NO_ERROR) return error;
    if (label) Audio_Print("OpenAL error: %d (%s)\n", static_cast<int32_t>(error), label);
    else Audio_Print("OpenAL error: %d\n", static_cast<int32_t>(error));
    return error;
}

void Audio_FreeSounds()
{
    for (std::vector<CSound*>* table : {&g_AudioSoundAssets, &g_AudioBufferSounds, &g_AudioPlayQueues, &g_AudioStreams}) {
        for (CSound* s : *table) {
            if (!s) continue;
            if (s->alBuffer > 0 && alIsBuffer(static_cast<uint32_t>(s->alBuffer))) {
                const uint32_t id = static_cast<uint32_t>(s->alBuffer);
                alDeleteBuffers(1, &id);
            }
            delete s;
        }
        table->clear();
    }
    g_AudioSoundNames.clear();
}
