// The audio core's start-up, per-frame tick and shut-down, the making of the
// pool of sources (one per voice slot) and the hand-over of ended voices to the
// interface layer: the top of the audio folder. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "audio/Audio_PlaybackEnd.h"
#include "audio/Audio_State.h"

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
