#include "audio/Audio_Sound.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "audio/AL.h"
#include "audio/Audio_Bus.h"
#include "audio/Audio_Emitter.h"
#include "audio/Audio_Group.h"
#include "audio/Audio_Listener.h"
#include "audio/Audio_Ogg.h"
#include "audio/Audio_PlaybackEnd.h"
#include "audio/Audio_State.h"
#include "platform/Console.h"

namespace {

uint32_t s_nextVoiceId = static_cast<uint32_t>(AUDIO_VOICE_BASE) + 1;

bool IsVoiceId(int32_t id) { return id >= AUDIO_VOICE_BASE; }

// The sound of a sound id, or of a voice id's voice.
CSound* SoundOf(int32_t id)
{
    if (!IsVoiceId(id)) return Audio_GetSound(id);
    const CAudioVoice* v = Audio_GetVoice(id);
    return v ? Audio_GetSound(static_cast<int32_t>(v->soundId)) : nullptr;
}

bool HasSource(const CAudioVoice* v) { return Audio_SourceOfSlot(v->sourceIndex) != 0; }

// A positioned play's position that the source takes: no NaN or infinity.
bool AudioSound_PositionIsFinite(const AudioPlayDesc& desc)
{
    return std::isfinite(desc.x) && std::isfinite(desc.y) && std::isfinite(desc.z);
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
        Audio_SetSourceLoopPoints(src, v->loopStart, v->loopEnd);
    }
    alSourcef(src, AL_GAIN, v->GetGain());
    alSourcef(src, AL_PITCH, v->GetPitch());
    // Panned and Doppler-shifted, also on a source a sync group had before.
    alSourcei(src, AL_SOURCE_NONSPATIAL, 0);
    alSourceBus(src, v->emitter ? v->emitter->bus : (g_pAudioBusManager ? g_pAudioBusManager->MainBus() : nullptr));
    alSourcePlayMask(v->listenerMask);
    if (desc.kind == 0) {
        alSourcef(src, AL_MAX_DISTANCE, 100000.0f);
        alSourcei(src, AL_SOURCE_RELATIVE, 1);
        alSource3f(src, AL_POSITION, 0, 0, 0);
        alSource3f(src, AL_VELOCITY, 0, 0, 0);
        // Not attenuated by distance, whatever a positioned voice on this
        // source set before (at the listener, an inverse or linear model with
        // a factor below 1 would raise the gain).
        alSourcei(src, AL_DISTANCE_MODEL, AL_NONE);
        return;
    }
    // The source refuses a position or velocity that is not finite and would
    // keep the one its last voice left: such a play starts from the defaults.
    alSource3f(src, AL_POSITION, 0, 0, 0);
    alSource3f(src, AL_VELOCITY, 0, 0, 0);
    if (desc.kind == 1) {
        alSourcef(src, AL_MAX_DISTANCE, Audio_FalloffValue(desc.falloffMax));
        alSourcei(src, AL_SOURCE_RELATIVE, 0);
        if (AudioSound_PositionIsFinite(desc)) alSource3f(src, AL_POSITION, desc.x, desc.y, desc.z);
        alSource3f(src, AL_VELOCITY, 0, 0, 0);
        alSourcef(src, AL_REFERENCE_DISTANCE, Audio_FalloffValue(desc.falloffRef));
        alSourcef(src, AL_ROLLOFF_FACTOR, Audio_FalloffValue(desc.falloffFactor));
    } else if (desc.kind == 2 && desc.emitter) {
        const CAudioEmitter* e = desc.emitter;
        alSourcef(src, AL_MAX_DISTANCE, Audio_FalloffValue(e->falloffMax));
        alSourcei(src, AL_SOURCE_RELATIVE, 0);
        alSource3f(src, AL_POSITION, e->x, e->y, e->z);
        alSource3f(src, AL_VELOCITY, e->vx, e->vy, e->vz);
        alSourcef(src, AL_REFERENCE_DISTANCE, Audio_FalloffValue(e->falloffRef));
        alSourcef(src, AL_ROLLOFF_FACTOR, Audio_FalloffValue(e->falloffFactor));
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
    // A queue never loops (its buffers go as they play): the flag the voice's
    // last sound left would be reported for it.
    v->loop = sound->isQueue ? false : desc.loop;
    v->gain.Reset(desc.gain);
    v->offset = desc.offset;
    v->pitch = desc.pitch;
    v->listenerMask = desc.listenerMask;
    // A voice is listed by the emitter it plays on only: one taken from a voice
    // that still plays (an Ogg-driven voice stolen while its channel stops)
    // leaves the old emitter's list.
    if (v->emitter) v->emitter->RemoveVoice(v);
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
        // The queue's buffers go to the voice that plays it, also when it
        // was played before any was queued.
        sound->queueVoice = v;
        ok = true;
    } else if (sound->OggDriven()) {
        // Played by the voice's Ogg channel; a voice no channel covers cannot play.
        ok = OggPlayer_PlaySound(sound, v) >= 0;
    } else if (sound->alBuffer > 0) {
        alBufferName(static_cast<uint32_t>(sound->alBuffer), sound->name.c_str());
        // Known to the tracker before the source starts: the render thread
        // may mix a sound shorter than a block to its end before this thread
        // goes on, and an end reported for a source with no voice waiting is
        // dropped (the next voice there would then be reported as this one).
        g_PlaybackEndTracker.VoiceStarted(src, static_cast<int32_t>(v->voiceId), static_cast<int32_t>(v->soundId));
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

// --- voices ---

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

void Audio_SetupVoice(CAudioVoice* v, const AudioPlayDesc& desc) { Setup(v, desc); }

int32_t Audio_PlaySound(AudioPlayDesc& desc)
{
    if (!desc.Validate()) return -1;
    CAudioVoice* v = Audio_AllocVoice(static_cast<int32_t>(desc.soundId), desc.priority);
    if (!v) return -1;
    // Taking the voice may have stopped a play queue, whose played buffer
    // sounds go with it: the sound asked for may be one of them.
    desc.sound = Audio_GetSound(static_cast<int32_t>(desc.soundId));
    if (!desc.Validate()) return -1;
    Audio_CheckError("Before playing sound");
    Setup(v, desc);
    if (!Voice_Play(desc.sound, v)) return -1;
    Audio_CheckError("After playing sound");
    if (desc.kind == 1 && !AudioSound_PositionIsFinite(desc))
        ReleaseConsole_Output("audio_play_sound_at / audio_play_sound_ext: the position must be finite numbers; the "
                              "sound plays at the origin\n");
    // A sound played from its own buffer was registered as it started; a
    // queue has no end to report.
    if (desc.sound->OggDriven())
        g_PlaybackEndTracker.VoiceStarted(Audio_SourceOfSlot(v->sourceIndex), static_cast<int32_t>(v->voiceId),
                                          static_cast<int32_t>(v->soundId));
    return static_cast<int32_t>(v->voiceId);
}

void Audio_PauseVoice(CAudioVoice* v)
{
    if (g_AudioOff || !v || !v->active || !Audio_GetSound(static_cast<int32_t>(v->soundId))) return;
    if (v->oggDriven) {
        OggPlayer_Pause(v);
        return;
    }
    if (Audio_SourceState(v) != AL_PLAYING) return;
    alSourcePause(Audio_SourceOfSlot(v->sourceIndex));
    Audio_ReportVoiceError("Error pausing sound %d error code %d\n", v);
}

void Audio_ResumeVoice(CAudioVoice* v)
{
    if (g_AudioOff || !v || !v->active || !Audio_GetSound(static_cast<int32_t>(v->soundId))) return;
    if (v->oggDriven) {
        OggPlayer_Resume(v);
        return;
    }
    if (Audio_SourceState(v) != AL_PAUSED) return;
    alSourcePlayMask(v->listenerMask);
    alSourcePlay(Audio_SourceOfSlot(v->sourceIndex));
    Audio_ReportVoiceError("Error resuming sound %d error code %d\n", v);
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
        return v && HasSource(v) && Audio_SourceState(v) == AL_PAUSED;
    }
    for (const CAudioVoice* v : g_AudioVoices)
        if (v->soundId == static_cast<uint32_t>(id) && v->active && Audio_SourceState(v) == AL_PAUSED) return true;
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
            uint32_t buffer = DecompressOgg(sound);
            // Data with no sample that can be read fills no buffer (the
            // decoder has said why): the sound stays without one, as a
            // refused WAV does, rather than play a buffer that holds nothing.
            int32_t held = 0;
            if (buffer != 0) alGetBufferi(buffer, AL_SIZE, &held);
            if (buffer != 0 && held <= 0) {
                alDeleteBuffers(1, &buffer);
                buffer = 0;
            }
            if (buffer != 0) sound->alBuffer = static_cast<int32_t>(buffer);
        }
        return;
    }
    // The loader answers 0 when it failed; the error word may hold another
    // thread's error meanwhile (a group loads beside the game), which is no
    // fault of this sound.
    const uint32_t id =
        n <= static_cast<uint32_t>(INT32_MAX) ? alutCreateBufferFromFileImage(bytes, static_cast<int32_t>(n)) : 0;
    if (id != 0) {
        sound->alBuffer = static_cast<int32_t>(id);
        return;
    }
    // Damaged or cut short: the sound cannot play, and says why once here.
    Audio_Print("Error: the WAV data of sound %s cannot be read (%u bytes)\n", sound->name.c_str(), n);
}

AudioSoundAccount Audio_SoundAccount()
{
    AudioSoundAccount a;
    for (const CSound* s : g_AudioSoundAssets) {
        if (!s) continue;
        ++a.sounds;
        if (s->alBuffer > 0 && alIsBuffer(static_cast<uint32_t>(s->alBuffer))) {
            int32_t size = 0;
            alGetBufferi(static_cast<uint32_t>(s->alBuffer), AL_SIZE, &size);
            ++a.decoded;
            a.decodedBytes += static_cast<uint64_t>(std::max(size, 0));
        } else if (s->oggBytes) {
            ++a.decodedWhilePlaying;
            a.encodedBytes += s->oggByteCount;
        }
    }
    return a;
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
