#include "audio/Audio_Voice.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "audio/AL.h"
#include "audio/Audio_Clock.h"
#include "audio/Audio_Listener.h"
#include "audio/Audio_Ogg.h"
#include "audio/Audio_PlaybackEnd.h"
#include "audio/Audio_State.h"
#include "platform/Console.h"

std::vector<CSound*> g_AudioSoundAssets;
std::vector<CSound*> g_AudioBufferSounds;
std::vector<CSound*> g_AudioPlayQueues;
std::vector<CSound*> g_AudioStreams;
std::vector<std::string> g_AudioSoundNames;
std::vector<CAudioVoice*> g_AudioVoices;
std::vector<CAudioEmitter*> g_AudioEmitters;
float (*g_pAudioGroupGain)(uint32_t group) = nullptr;
void (*g_pAudioCollectQueueBuffers)(CAudioVoice* voice, int32_t queueId, bool shutdown) = nullptr;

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
    // An infinite gain is held to the largest float: a ramp from or to it
    // would pass through infinity minus infinity, which is not a number.
    if (std::isinf(to)) to = std::copysign(FLT_MAX, to);
    target = to;
    if (!(milliseconds > 0)) {
        current = to;
        endTime = now;
        return;
    }
    // A ramp starts where the voice is heard: a current gain below 0 or not a
    // number (kept as a play request gave it) is silence, an infinite one the
    // largest float. From them as they are, every step would be no number.
    start = current >= 0 ? std::min(current, FLT_MAX) : 0.0f;
    current = start;
    delta = to - start;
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
    const float group = sound && g_pAudioGroupGain ? g_pAudioGroupGain(sound->audioGroup) : 1.0f;
    const float g = gain.Get() * (sound ? sound->gain.Get() : 1.0f) * (emitter ? emitter->gain : 1.0f) * group;
    // The source refuses a gain below 0 or not a number (one from a parameter
    // struct, or 0 x infinity) and would keep the last one it had.
    return g >= 0 ? g : 0.0f;
}

float CAudioVoice::GetPitch() const
{
    const CSound* sound = Audio_GetSound(static_cast<int32_t>(soundId));
    const float p = (sound ? sound->pitch : 1.0f) * pitch * (emitter ? emitter->pitch : 1.0f);
    return p >= 0 ? p : 0.0f;  // as the gain: never one the source refuses
}

float CAudioVoice::GetStartOffset() const
{
    // An offset that is no number is the start, as the Ogg channels take it;
    // the source would refuse it with an error put down to the play.
    if (std::isnan(offset)) return 0.0f;
    if (offset != -1.0f) return offset;
    const CSound* sound = Audio_GetSound(static_cast<int32_t>(soundId));
    return sound ? sound->startPosition : 0.0f;
}

// --- emitters' voice lists ---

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

// --- tables ---

CSound* Audio_GetSound(int32_t id)
{
    // Below 0 nothing; from 400,000 up voices, which are not sounds (their
    // last digits would otherwise pick an unrelated sound asset).
    if (id < 0 || id >= AUDIO_VOICE_BASE) return nullptr;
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
    // An Ogg-driven voice that was stopped stays active until its channel lets
    // go of it; like a fading one, it is no longer the game's to find (its
    // soft stop's counter may run out before the channel's next pass).
    for (CAudioVoice* v : g_AudioVoices)
        if (v->active && v->fadeCounter == 0 && !v->stopRequested && v->voiceId == static_cast<uint32_t>(voiceId))
            return v;
    return nullptr;
}

CAudioVoice* Audio_GetVoiceForSound(int32_t soundId)
{
    // A play queue's own voice holds its queued buffers; a voice that played
    // the queue before (stopped, then replaced) holds none.
    const CSound* s = soundId >= AUDIO_QUEUE_BASE && soundId < AUDIO_STREAM_BASE ? Audio_GetSound(soundId) : nullptr;
    CAudioVoice* own = s && s->isQueue ? s->queueVoice : nullptr;
    if (own && own->soundId == static_cast<uint32_t>(soundId) && own->fadeCounter == 0) return own;
    for (CAudioVoice* v : g_AudioVoices)
        if (v->fadeCounter == 0 && v->soundId == static_cast<uint32_t>(soundId)) return v;
    return nullptr;
}

uint32_t Audio_SourceOfSlot(int32_t slot)
{
    if (slot < 0 || slot >= static_cast<int32_t>(g_AudioSources.size())) return 0;
    return g_AudioSources[static_cast<size_t>(slot)];
}

int32_t Audio_SourceState(const CAudioVoice* v)
{
    int32_t state = 0;
    alGetSourcei(Audio_SourceOfSlot(v->sourceIndex), AL_SOURCE_STATE, &state);
    return state;
}

void Audio_ReportVoiceError(const char* format, const CAudioVoice* v)
{
    const uint32_t error = alGetError();
    if (error != AL_NO_ERROR) ReleaseConsole_Output(format, static_cast<int32_t>(v->soundId), static_cast<int32_t>(error));
}

void Audio_SetSourceLoopPoints(uint32_t source, double start, double end)
{
    // The loop points belong to the buffer, which other voices of the sound
    // may have changed: a loop start is cut back to below the loop end already
    // there. Once the end is set (above a start at or below the one wanted),
    // the start is set again and holds.
    alSourced(source, AL_SOURCE_LOOP_START, start);
    alSourced(source, AL_SOURCE_LOOP_END, end);
    alSourced(source, AL_SOURCE_LOOP_START, start);
}

// --- a voice's life ---

CAudioVoice* Audio_AllocVoice(int32_t soundId, float priority)
{
    if (g_AudioOff) return nullptr;
    const int32_t n = static_cast<int32_t>(g_AudioVoices.size());
    const CSound* s = Audio_GetSound(soundId);
    const bool wantOgg = s && s->OggDriven();
    // A voice count that is no multiple of the channel threads' leaves the
    // last voices to no thread: an Ogg-driven sound given one could not play.
    auto fits = [wantOgg](int32_t slot) { return !wantOgg || OggPlayer_CoversVoice(slot); };

    if (s && s->isQueue) {
        if (CAudioVoice* v = Audio_GetVoiceForSound(soundId)) {
            const CSound* vs = Audio_GetSound(static_cast<int32_t>(v->soundId));
            const int32_t state = Audio_SourceState(v);
            if (!v->active || !vs || (!vs->OggDriven() && state != AL_PLAYING && state != AL_PAUSED)) return v;
            ReleaseConsole_Output("Warning: Can only play one instance of each audio queue.\n");
            return nullptr;
        }
    }
    for (CAudioVoice* v : g_AudioVoices) {
        if (!fits(v->sourceIndex)) continue;
        if (v->PlaysQueue()) {
            int32_t queued = 0;
            alGetSourcei(Audio_SourceOfSlot(v->sourceIndex), AL_BUFFERS_QUEUED, &queued);
            if (queued > 0) continue;
        }
        if (!v->active) return v;
        if (v->oggDriven) continue;
        const int32_t state = Audio_SourceState(v);
        if (state == AL_STOPPED || state == AL_INITIAL) {
            Audio_FreeVoice(v);
            return v;
        }
    }
    if (n < g_AudioVoiceLimit && fits(n)) {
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
        if (v->priority < bar && (!v->oggDriven || wantOgg) && fits(v->sourceIndex)) {
            kept = v;
            bar = v->priority;
        }
    }
    if (!kept) return nullptr;
    Audio_StopVoice(kept, true);
    return kept;
}

void Audio_FreeVoice(CAudioVoice* v)
{
    if (!v) return;
    v->active = false;
    v->fadeCounter = 0;
    v->stopRequested = false;
    if (v->emitter) v->emitter->RemoveVoice(v);
    // Only a play queue's source has processed buffers to give back.
    if (g_pAudioCollectQueueBuffers) g_pAudioCollectQueueBuffers(v, static_cast<int32_t>(v->soundId), true);
    alSourcei(Audio_SourceOfSlot(v->sourceIndex), AL_BUFFER, 0);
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
        Audio_ReportVoiceError("Error stopping sound %d error code %d\n", v);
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

bool Audio_VoiceIsPlaying(const CAudioVoice* v)
{
    if (!v || !v->active) return false;
    if (v->oggDriven) return !v->stopRequested;  // stopped, its channel yet to take it
    const int32_t state = Audio_SourceState(v);
    return state == AL_PLAYING || state == AL_PAUSED;
}

const char* Audio_SoundName(int32_t id)
{
    if (id >= AUDIO_VOICE_BASE) {  // a voice id names its sound
        const CAudioVoice* v = Audio_GetVoice(id);
        if (!v) return nullptr;
        id = static_cast<int32_t>(v->soundId);
    }
    if (id < 0 || id >= static_cast<int32_t>(g_AudioSoundNames.size())) return nullptr;
    if (!g_AudioSoundAssets[static_cast<size_t>(id)]) return nullptr;  // an entry that made no sound
    return g_AudioSoundNames[static_cast<size_t>(id)].c_str();
}

uint32_t Audio_CheckError(const char* label)
{
    const uint32_t error = alGetError();
    if (error == AL_NO_ERROR) return error;
    if (label) Audio_Print("OpenAL error: %d (%s)\n", static_cast<int32_t>(error), label);
    else Audio_Print("OpenAL error: %d\n", static_cast<int32_t>(error));
    return error;
}
