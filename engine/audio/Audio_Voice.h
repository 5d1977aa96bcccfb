// Sounds and voices: every playable thing is a CSound; every playing instance
// of one is a voice bound for its life to one source of the audio library's
// pool. One id space names both: sound assets, buffer sounds, play queues and
// streams below 400,000, voices from 400,001 upward (never reused). The
// tables, the emitter records voices play on, and a voice's life (allocation,
// stop, release). The bottom of the sound modules: what sits above it fills
// the two hooks below. Everything here runs on the main thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CAudioBus;
class CAudioEmitter;

constexpr int32_t AUDIO_BUFFER_SOUND_BASE = 100000;
constexpr int32_t AUDIO_QUEUE_BASE = 200000;
constexpr int32_t AUDIO_STREAM_BASE = 300000;
constexpr int32_t AUDIO_VOICE_BASE = 400000;
// Slots of each table of buffer sounds, play queues and streams: the width of
// its id range. One slot more would be named by the next range's first id.
constexpr size_t AUDIO_TABLE_SLOTS = AUDIO_QUEUE_BASE - AUDIO_BUFFER_SOUND_BASE;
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
    // Moves to target over ms (at once when ms <= 0); an infinite target is
    // held to the largest float.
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
    // A buffer sound a play queue made for one of its parts: the queue frees
    // it when the part is played, a script's free of its id is refused.
    bool queuePart = false;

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

class CAudioEmitter {
public:
    float x = 0, y = 0, z = 0;
    float vx = 0, vy = 0, vz = 0;
    bool active = false;
    float falloffRef = 100.0f;
    float falloffMax = 100000.0f;
    float falloffFactor = 1.0f;
    float gain = 1.0f;
    float pitch = 1.0f;
    uint32_t listenerMask = 1;
    std::vector<CAudioVoice*> voices;  // an entry is null or a voice
    CAudioBus* bus = nullptr;

    // Into the first entry that is null or holds an inactive voice, else appended.
    void AddVoice(CAudioVoice* voice);
    // Clears the first entry holding the voice and the voice's emitter.
    void RemoveVoice(CAudioVoice* voice);
};

extern std::vector<CAudioEmitter*> g_AudioEmitters;

// The sound tables (index = id minus the range's base) and the name list
// parallel to the asset table.
extern std::vector<CSound*> g_AudioSoundAssets;
extern std::vector<CSound*> g_AudioBufferSounds;
extern std::vector<CSound*> g_AudioPlayQueues;
extern std::vector<CSound*> g_AudioStreams;
extern std::vector<std::string> g_AudioSoundNames;
// The voices, in creation order; voice i plays on source slot i.
extern std::vector<CAudioVoice*> g_AudioVoices;

CSound* Audio_GetSound(int32_t id);
// Decodes a sound's stored data into its AL buffer (defined with the sounds;
// declared here too for the group loader, which the sounds module includes).
void Audio_LoadSoundData(CSound* sound, int32_t group);
// The active voice of that id; none once it is fading or stopped.
CAudioVoice* Audio_GetVoice(int32_t voiceId);
// The first voice of the sound that is not fading, active or not; for a play
// queue its own voice first.
CAudioVoice* Audio_GetVoiceForSound(int32_t soundId);
CAudioVoice* Audio_AllocVoice(int32_t soundId, float priority);
void Audio_FreeVoice(CAudioVoice* voice);
void Audio_StopVoice(CAudioVoice* voice, bool immediately);
bool Audio_VoiceIsPlaying(const CAudioVoice* voice);
// The name-list entry of a sound (of a voice's sound); null for none.
const char* Audio_SoundName(int32_t id);
// Reads and clears the library's error word, printing it with the label.
uint32_t Audio_CheckError(const char* label);
// The AL source of a pool slot (0 for none).
uint32_t Audio_SourceOfSlot(int32_t slot);
// The state of the voice's source (AL_PLAYING, AL_PAUSED, ...).
int32_t Audio_SourceState(const CAudioVoice* voice);
// Prints format with the voice's sound id and the library's error word when
// that word holds an error.
void Audio_ReportVoiceError(const char* format, const CAudioVoice* voice);
// Gives the source's buffer the loop from start to end (seconds), whatever
// loop an earlier voice left on that buffer.
void Audio_SetSourceLoopPoints(uint32_t source, double start, double end);

// The gain of an audio group's ramp, for a voice's gain (unset: 1).
// Same-folder: breaks the include cycle Audio_Voice -> Audio_Group -> Audio_Voice; filled by Audio_Group.
extern float (*g_pAudioGroupGain)(uint32_t group);
// Gives a freed voice's processed queue buffers back (unset: nothing to give back).
// Same-folder: breaks the include cycle Audio_Voice -> Audio_PlayQueue -> Audio_Sound -> Audio_Voice; filled by
// Audio_PlayQueue.
extern void (*g_pAudioCollectQueueBuffers)(CAudioVoice* voice, int32_t queueId, bool shutdown);
