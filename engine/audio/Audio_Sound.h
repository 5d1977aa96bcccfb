// Sounds, voices and playback: every playable thing is a CSound; every playing
// instance of one is a voice bound for its life to one source of the audio
// library's pool. One id space names both: sound assets, buffer sounds, play
// queues and streams below 400,000, voices from 400,001 upward (never reused).
// Everything here runs on the main thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CAudioEmitter;

constexpr int32_t AUDIO_BUFFER_SOUND_BASE = 100000;
constexpr int32_t AUDIO_QUEUE_BASE = 200000;
constexpr int32_t AUDIO_STREAM_BASE = 300000;
constexpr int32_t AUDIO_VOICE_BASE = 400000;
constexpr float AUDIO_FADING_PRIORITY = -1000000000.0f;
// The reference type of sound values handed to scripts.
constexpr uint32_t AUDIO_SOUND_REF = 0x1000002;

// A linear gain ramp over milliseconds on the audio clock.
struct AudioGainRamp {
    float current = 1, start = 1, target = 1, delta = 0;
    int64_t startTime = 0, endTime = 0;
    float inverseDuration = 0;

    explicit AudioGainRamp(float value = 1.0f) { Reset(value); }
    void Reset(float value);
    // Moves to target over ms (at once when ms <= 0).
    void Set(float target, double milliseconds);
    void Update();
    float Get() const { return current; }
};

class CSound {
public:
    std::string name;      // the file name (assets), the file path (streams)
    AudioGainRamp gain;
    float pitch = 1.0f;
    double loopStart = 0;  // seconds
    double loopEnd = 0;    // seconds; 0 = the end of the sound
    const uint8_t* storedData = nullptr;  // u32 byte count, then the bytes; not owned
    uint32_t bufferIndex = 0;
    uint32_t audioIndex = 0;
    int32_t alBuffer = -1;
    bool streamed = false;
    bool compressed = false;
    bool decodeAtLoad = false;
    bool deleted = false;
    const uint8_t* oggBytes = nullptr;
    uint32_t oggByteCount = 0;
    std::string path;
    float length = 0;  // seconds; 0 or below until computed
    int32_t sampleRate = 0;
    int32_t channels = 1;
    int64_t totalSamples = 0;
    float startPosition = 0;
    uint32_t audioGroup = 0;
    uint32_t queueBytesPerSample = 0;
    uint32_t queueChannelCode = 0;
    class CAudioVoice* queueVoice = nullptr;
    bool isQueue = false;
    bool queueEvents = false;

    // Played from an Ogg channel rather than an AL buffer of its own.
    bool OggDriven() const { return streamed || compressed; }
};

class CAudioVoice {
public:
    bool active = false;
    int32_t fadeCounter = 0;  // 1 to 3 while a soft stop completes
    bool oggDriven = false;
    bool stopRequested = false;
    int32_t sourceIndex = -1;  // the pool slot, equal to the voice's table position
    uint32_t voiceId = 0;
    uint32_t soundId = 0;
    float priority = 1.0f;
    bool loop = false;
    AudioGainRamp gain;
    float offset = 0;  // seconds; -1 = the sound's start position
    float pitch = 1.0f;
    uint32_t listenerMask = 1;
    CAudioEmitter* emitter = nullptr;
    double loopStart = 0;
    double loopEnd = 0;

    float GetGain() const;
    float GetPitch() const;
    float GetStartOffset() const;
    bool PlaysQueue() const { return soundId >= static_cast<uint32_t>(AUDIO_QUEUE_BASE) &&
                                     soundId < static_cast<uint32_t>(AUDIO_STREAM_BASE); }
};

// A "SOND" entry as the chunk reader hands it over.
struct SoundDesc {
    const char* fileName = nullptr;
    const char* path = nullptr;  // streamed sounds only
    int32_t kind = 0;
    float volume = 1.0f;
    int32_t group = 0;
    int32_t audioIndex = 0;
};

// The core's form of a play request.
struct AudioPlayDesc {
    int32_t kind = 0;  // 0 plain, 1 at a position, 2 on an emitter
    float x = 0, y = 0, z = 0;
    float falloffRef = 0, falloffMax = 1.0f, falloffFactor = 1.0f;
    CSound* sound = nullptr;
    uint32_t soundId = 0;
    CAudioEmitter* emitter = nullptr;
    int32_t emitterIndex = -1;
    float priority = 0;
    bool loop = false;
    float gain = 1.0f, offset = -1.0f, pitch = 1.0f;
    uint32_t listenerMask = 1;

    // From a sound id, an emitter index, a priority and a loop flag.
    void Init(int32_t soundId, int32_t emitterIndex, float priority, bool loop);
    // The request's faults, each reported; false when it cannot play.
    bool Validate() const;
};

// The sound tables (index = id minus the range's base) and the name list
// parallel to the asset table.
extern std::vector<CSound*> g_AudioSoundAssets;
extern std::vector<CSound*> g_AudioBufferSounds;
extern std::vector<CSound*> g_AudioPlayQueues;
extern std::vector<CSound*> g_AudioStreams;
extern std::vector<std::string> g_AudioSoundNames;
// The voices, in creation order; voice i plays on source slot i.
extern std::vector<CAudioVoice*> g_AudioVoices;

// Appends an asset record for a "SOND" entry (a null desc keeps the index as
// an empty slot that names no sound).
void Audio_AddSound(const SoundDesc* desc);
// Attaches encoded data to the first sound of the group with that data index.
void Audio_SetSoundData(int32_t group, int32_t audioIndex, const uint8_t* data);
// The name-list entry of a file name: cut before its last ".".
std::string Audio_SoundNameOf(const char* fileName);

CSound* Audio_GetSound(int32_t id);
CAudioVoice* Audio_GetVoice(int32_t voiceId);
CAudioVoice* Audio_GetVoiceForSound(int32_t soundId);
CAudioVoice* Audio_AllocVoice(int32_t soundId, float priority);
void Audio_FreeVoice(CAudioVoice* voice);
// Gives a voice a new id and the request's settings, without starting it.
void Audio_SetupVoice(CAudioVoice* voice, const AudioPlayDesc& desc);
int32_t Audio_PlaySound(AudioPlayDesc& desc);
void Audio_StopVoice(CAudioVoice* voice, bool immediately);
void Audio_PauseVoice(CAudioVoice* voice);
void Audio_ResumeVoice(CAudioVoice* voice);
// By sound id (every voice of the sound) or voice id.
void Audio_StopSoundById(int32_t id);
void Audio_PauseSoundById(int32_t id);
void Audio_ResumeSoundById(int32_t id);
void Audio_StopAllVoices(bool immediately);
void Audio_PauseAllVoices();
void Audio_ResumeAllVoices();
// Queries by sound or voice id.
bool Audio_VoiceIsPlaying(const CAudioVoice* voice);
bool Audio_IsPlaying(int32_t id);
bool Audio_IsPausedById(int32_t id);
bool Audio_SoundExists(int32_t id);
// 1 streamed, 0 another sound, -1 none.
int32_t Audio_GetType(int32_t id);
// The name-list entry of a sound (of a voice's sound); null for none.
const char* Audio_SoundName(int32_t id);
// The last name-list entry equal to name, or -1.
int32_t Audio_FindSoundByName(const char* name);
// Makes a sound's stored bytes playable.
void Audio_LoadSoundData(CSound* sound, int32_t group);
// Reads and clears the library's error word, printing it with the label.
uint32_t Audio_CheckError(const char* label);
// The AL source of a pool slot (0 for none).
uint32_t Audio_SourceOfSlot(int32_t slot);
// Deletes every sound record (and its AL buffer) and the name list.
void Audio_FreeSounds();
