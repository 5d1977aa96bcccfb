// The audio core's start-up, per-frame tick and shut-down, the pool of
// sources (one per voice slot) and the hand-over of ended voices to the
// interface layer. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "audio/Audio_PlaybackEnd.h"

// Set by "-noaudio": the core is never started and does nothing.
extern bool g_AudioOff;
// The number of AL sources, one per voice slot; the voice limit equals it once
// the sources exist.
extern int32_t g_AudioSourceCount;
extern int32_t g_AudioVoiceLimit;
// The AL source of each pool slot.
extern std::vector<uint32_t> g_AudioSources;
// The most sources audio_channel_num may ask for.
constexpr int32_t AUDIO_MAX_SOURCES = 1024;

// Prints a line on the release console; on a thread that collects its
// messages for the main thread (a group's loader), appends it to them.
void Audio_Print(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The calling thread's message sink (null: print at once).
void Audio_SetThreadMessageSink(std::string* sink);

// Opens the output device, makes the bus manager, the listener and the pool.
void Audio_Init();
void Audio_GenerateSources(int32_t count);
// audio_channel_num: rebuilds the pool (every voice ends) for a new count.
void Audio_SetChannelCount(int32_t count);
void Audio_Tick();
void Audio_Quit();

// The output device's rate and channel count (48000 and 2 without one).
uint32_t Audio_OutputRate();
uint32_t Audio_OutputChannels();

// Voices that ended since the last hand-over, in order.
size_t Audio_EndedRecordCount();
std::vector<PlaybackEndRecord> Audio_TakeEndedRecords();

// One record per AL source of the context, in list order.
struct AudioDebugVoice {
    uint32_t source;
    int32_t buffer;        // -1 without one
    const char* bufferName;  // "none" without a buffer or a name; valid until the buffer goes
    int32_t processed;
    int32_t queued;
    int32_t gain;          // current gain x 65535
    int32_t position;      // frames
    float fraction;        // of the current buffer's length
    int32_t state;         // 0 initial, 1 playing, 2 paused, 3 stopped
};
int32_t Audio_DebugSourceCount();
// Fills up to count records; 1 without a context, else 0.
int32_t Audio_DebugVoices(AudioDebugVoice* out, int32_t count);
