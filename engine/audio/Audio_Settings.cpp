#include "audio/Audio_Settings.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "audio/AL.h"
#include "audio/Audio_Core.h"
#include "audio/Audio_Group.h"
#include "audio/Audio_Ogg.h"
#include "audio/Audio_Sound.h"
#include "platform/Console.h"

namespace {

bool Settings_IsVoiceId(int32_t id) { return id >= AUDIO_VOICE_BASE; }

bool Settings_IsQueueId(int32_t id) { return id >= AUDIO_QUEUE_BASE && id < AUDIO_STREAM_BASE; }

// A voice whose source can be changed now: active, not fading, with a source.
CAudioVoice* Settings_LiveVoice(int32_t id)
{
    CAudioVoice* v = Audio_GetVoice(id);
    return v && Audio_SourceOfSlot(v->sourceIndex) != 0 ? v : nullptr;
}

uint32_t Settings_Source(const CAudioVoice* v) { return Audio_SourceOfSlot(v->sourceIndex); }

// Loop points in seconds: 0 as loop end means the end of the sound. A length
// not above 0 is not known yet (a sound of an audio group not loaded): it
// bounds nothing, and the points are kept inside the data once it plays.
// Held to it, they would take its -1 and loop the last frame for ever.
double Settings_LoopEnd(double x, double loopStart, double length)
{
    if (!(length > 0)) {
        if (!(x > 0)) return 0;  // not a number: the end
        return std::max(x, loopStart);
    }
    const double lo = x <= 0 ? 0 : loopStart;
    return std::min(length, std::max(x, lo));
}

double Settings_LoopStart(double x, double loopEnd, double length)
{
    const double start = x > 0 ? x : 0.0;  // not a number: the start
    if (loopEnd > 0) return std::min(start, loopEnd);
    return length > 0 ? std::min(start, length) : start;
}

void Settings_ApplyLoopPoints(CAudioVoice* v)
{
    if (v->oggDriven) {
        OggPlayer_SetLoopPoints(v, v->loopStart, v->loopEnd);
        return;
    }
    Audio_SetSourceLoopPoints(Settings_Source(v), v->loopStart, v->loopEnd);
}

// Sets one loop point (end when `end`) on a sound and its voices, or on one voice.
void Settings_SetLoopPoint(int32_t id, double x, bool end)
{
    if (Settings_IsVoiceId(id)) {
        CAudioVoice* v = Settings_LiveVoice(id);
        if (!v || Settings_IsQueueId(static_cast<int32_t>(v->soundId))) return;
        const double length = Audio_SoundLength(static_cast<int32_t>(v->soundId));
        if (end) v->loopEnd = Settings_LoopEnd(x, v->loopStart, length);
        else v->loopStart = Settings_LoopStart(x, v->loopEnd, length);
        Settings_ApplyLoopPoints(v);
        return;
    }
    CSound* s = Settings_IsQueueId(id) ? nullptr : Audio_GetSound(id);
    if (!s) return;
    const double length = Audio_SoundLength(id);
    if (end) s->loopEnd = Settings_LoopEnd(x, s->loopStart, length);
    else s->loopStart = Settings_LoopStart(x, s->loopEnd, length);
    for (CAudioVoice* v : g_AudioVoices) {
        if (v->soundId != static_cast<uint32_t>(id) || !v->active || v->fadeCounter != 0) continue;
        if (Audio_SourceOfSlot(v->sourceIndex) == 0) continue;
        if (end) v->loopEnd = Settings_LoopEnd(x, v->loopStart, length);
        else v->loopStart = Settings_LoopStart(x, v->loopEnd, length);
        Settings_ApplyLoopPoints(v);
    }
}

// A loop point of a sound, or of a live voice (0 for anything else).
double Settings_LoopPoint(int32_t id, double CSound::*ofSound, double CAudioVoice::*ofVoice)
{
    if (Settings_IsVoiceId(id)) {
        const CAudioVoice* v = Settings_LiveVoice(id);
        return v ? v->*ofVoice : 0;
    }
    const CSound* s = Audio_GetSound(id);
    return s ? s->*ofSound : 0;
}

}  // namespace

void Audio_SetSoundGain(int32_t id, float gain, double milliseconds)
{
    if (!(gain >= 0)) gain = 0;  // below 0 or not a number
    if (Settings_IsVoiceId(id)) {
        CAudioVoice* v = Audio_GetVoice(id);
        if (!v) return;
        if (milliseconds != 0) {
            v->gain.Set(gain, milliseconds);
            return;
        }
        v->gain.Set(gain, 0);
        if (Audio_SourceOfSlot(v->sourceIndex) != 0) alSourcef(Settings_Source(v), AL_GAIN, v->GetGain());
        return;
    }
    CSound* s = Audio_GetSound(id);
    if (!s) return;
    s->gain.Set(gain, milliseconds);
    if (milliseconds != 0) return;
    for (CAudioVoice* v : g_AudioVoices)
        if (v->soundId == static_cast<uint32_t>(id) && v->active && v->fadeCounter == 0 &&
            Audio_SourceOfSlot(v->sourceIndex) != 0)
            alSourcef(Settings_Source(v), AL_GAIN, v->GetGain());
}

void Audio_SetSoundPitch(int32_t id, float pitch)
{
    pitch = std::isnan(pitch) ? AUDIO_PITCH_MIN : std::clamp(pitch, AUDIO_PITCH_MIN, AUDIO_PITCH_MAX);
    if (Settings_IsVoiceId(id)) {
        CAudioVoice* v = Audio_GetVoice(id);
        if (!v) return;
        v->pitch = pitch;
        if (Audio_SourceOfSlot(v->sourceIndex) != 0) alSourcef(Settings_Source(v), AL_PITCH, v->GetPitch());
        return;
    }
    CSound* s = Audio_GetSound(id);
    if (!s) return;
    s->pitch = pitch;
    for (CAudioVoice* v : g_AudioVoices)
        if (v->soundId == static_cast<uint32_t>(id) && v->active && v->fadeCounter == 0 &&
            Audio_SourceOfSlot(v->sourceIndex) != 0)
            alSourcef(Settings_Source(v), AL_PITCH, v->GetPitch());
}

void Audio_SetVoiceListenerMask(int32_t id, uint32_t mask)
{
    if (!Settings_IsVoiceId(id)) return;
    CAudioVoice* v = Audio_GetVoice(id);
    if (!v) return;
    v->listenerMask = mask;
    // The channel of an Ogg-driven voice plays its source again with its own copy.
    if (v->oggDriven) OggPlayer_SetListenerMask(v, mask);
    if (Audio_SourceOfSlot(v->sourceIndex) != 0) alSourceListenerMask(Settings_Source(v), mask);
}

void Audio_SetVoiceLoop(int32_t id, bool loop)
{
    if (!Settings_IsVoiceId(id)) return;
    CAudioVoice* v = Settings_LiveVoice(id);
    if (!v || Settings_IsQueueId(static_cast<int32_t>(v->soundId))) return;
    v->loop = loop;
    if (v->oggDriven) OggPlayer_SetLoop(v, loop);
    else alSourcei(Settings_Source(v), AL_LOOPING, loop ? 1 : 0);
}

void Audio_SetSoundLoopStart(int32_t id, double seconds) { Settings_SetLoopPoint(id, seconds, false); }
void Audio_SetSoundLoopEnd(int32_t id, double seconds) { Settings_SetLoopPoint(id, seconds, true); }

bool Audio_GetVoiceLoop(int32_t id)
{
    if (!Settings_IsVoiceId(id)) return false;
    const CAudioVoice* v = Settings_LiveVoice(id);
    return v && v->loop;
}

double Audio_GetSoundLoopStart(int32_t id) { return Settings_LoopPoint(id, &CSound::loopStart, &CAudioVoice::loopStart); }
double Audio_GetSoundLoopEnd(int32_t id) { return Settings_LoopPoint(id, &CSound::loopEnd, &CAudioVoice::loopEnd); }

void Audio_SetSoundPosition(int32_t id, double seconds)
{
    if (!(seconds >= 0)) seconds = 0;
    if (Settings_IsQueueId(id)) {
        ReleaseConsole_Output("Error: audio_sound_set_track_position not supported on sound queues.\n");
        return;
    }
    if (!Settings_IsVoiceId(id)) {
        CSound* s = Audio_GetSound(id);
        // A length not known yet bounds nothing, as for the loop points: a
        // voice starts inside the data once the sound is loaded.
        const double length = s ? Audio_SoundLength(id) : 0;
        if (s && (seconds < length || !(length > 0)))
            s->startPosition = static_cast<float>(std::min(seconds, static_cast<double>(FLT_MAX)));
        return;
    }
    CAudioVoice* v = Audio_GetVoice(id);
    if (!v) return;
    if (v->oggDriven) {
        OggPlayer_Seek(v, seconds);
        return;
    }
    if (!Audio_VoiceIsPlaying(v)) return;
    alSourcef(Settings_Source(v), AL_SEC_OFFSET, static_cast<float>(seconds));
    Audio_CheckError("Set track position failed");
}

double Audio_GetSoundPosition(int32_t id)
{
    const CAudioVoice* v = nullptr;
    if (Settings_IsVoiceId(id)) {
        v = Audio_GetVoice(id);
    } else if (Settings_IsQueueId(id)) {
        v = Audio_GetVoiceForSound(id);
    } else {
        const CSound* s = Audio_GetSound(id);
        return s ? s->startPosition : 0;
    }
    if (!v) return 0;
    if (v->oggDriven) return OggPlayer_Position(v);
    float offset = 0;
    alGetSourcef(Settings_Source(v), AL_SEC_OFFSET, &offset);
    return offset;
}

double Audio_SoundLength(int32_t id)
{
    if (Settings_IsVoiceId(id)) {
        const CAudioVoice* v = Audio_GetVoice(id);
        if (!v) return -1.0;
        id = static_cast<int32_t>(v->soundId);
    }
    CSound* s = Audio_GetSound(id);
    if (!s) return -1.0;
    if (s->length > 0) return s->length;
    // A play queue has no data of its own (no buffer to ask): its length
    // cannot be had.
    if (s->isQueue) return -1.0;
    // The loader thread of a group still loading writes its sounds' buffers and
    // Ogg pointers: they are read once the tick has joined it (group Loaded).
    if (Audio_GroupIsLoading(static_cast<int32_t>(s->audioGroup))) return s->length;
    if (s->OggDriven()) {
        Audio_ReadOggInfo(s);
    } else if (s->alBuffer > 0) {
        const uint32_t buffer = static_cast<uint32_t>(s->alBuffer);
        int32_t size = 0, bits = 0, channels = 0, frequency = 0;
        alGetBufferi(buffer, AL_SIZE, &size);
        alGetBufferi(buffer, AL_BITS, &bits);
        alGetBufferi(buffer, AL_CHANNELS, &channels);
        alGetBufferi(buffer, AL_FREQUENCY, &frequency);
        // A query that failed left its value 0. The error word is not read: it
        // may hold another thread's error (a group loads beside the game).
        // The rate is unsigned: a WAV may give one of 2^31 Hz and more.
        const uint32_t hz = static_cast<uint32_t>(frequency);
        if (channels <= 0 || bits < 8 || hz == 0) return -1.0;
        s->length = static_cast<float>(size / channels / (bits / 8)) / static_cast<float>(hz);
    }
    return s->length;
}

double Audio_GetSoundGain(int32_t id)
{
    if (Settings_IsVoiceId(id)) {
        const CAudioVoice* v = Audio_GetVoice(id);
        return v ? v->gain.Get() : 0;
    }
    const CSound* s = Audio_GetSound(id);
    return s ? s->gain.Get() : 0;
}

double Audio_GetSoundPitch(int32_t id)
{
    if (Settings_IsVoiceId(id)) {
        const CAudioVoice* v = Audio_GetVoice(id);
        return v ? v->pitch : 1;
    }
    const CSound* s = Audio_GetSound(id);
    return s ? s->pitch : 1;
}

int32_t Audio_GetSoundGroup(int32_t id)
{
    if (Settings_IsVoiceId(id)) {
        const CAudioVoice* v = Audio_GetVoice(id);
        if (!v) return -1;
        id = static_cast<int32_t>(v->soundId);
    }
    const CSound* s = Audio_GetSound(id);
    return s ? static_cast<int32_t>(s->audioGroup) : -1;
}

uint32_t Audio_GetVoiceListenerMask(int32_t id)
{
    if (!Settings_IsVoiceId(id)) return 1;
    const CAudioVoice* v = Audio_GetVoice(id);
    return v ? v->listenerMask : 1;
}
