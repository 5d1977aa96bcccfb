// The mixer: renders one block for an output device. Every playing source of
// the current context is resampled from its buffer into floats, spread over
// the device's channels with gains that ramp across the block, and summed into
// its bus; the buses are mixed, the sum kept under full scale by the output
// limiter (audio/Mixer_Limiter.h) and converted to the device's format.
// After each block the device advances the sources by the frames rendered,
// following loops and queues and stopping those that run out.
//
// Lock order: MixerMutex, then the context's lock; never the other way round.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "audio/Audio_State.h"

struct ALCdevice_struct;
struct ALbuffer;
struct ALsource;

// When the previous block finished, on the audio clock (0 until the first).
extern std::atomic<int64_t> Mixer_LastMixTime;

// The blocks of the latest mix round (one per device, the round ending with
// the advance), their samples copied in the device's format so the debug
// overlay can plot them after the device's buffer has moved on. Fixed size: the
// audio thread never allocates for it; blocks past the capacity are left out
// and samples past a block's capacity are cut. Written and read under
// MixerMutex.
constexpr int32_t MIXER_LOG_BLOCKS = 4;
constexpr int32_t MIXER_LOG_BLOCK_BYTES = 32768;
struct MixerBlock {
    int32_t samples;         // the block's samples over all channels (cut to the capacity)
    int32_t channels;
    int32_t bytesPerSample;  // 2 (16-bit signed) or 4 (float); other widths copy no data
    alignas(4) uint8_t data[MIXER_LOG_BLOCK_BYTES];
};
struct MixerBlockLogRecord {
    MixerBlock blocks[MIXER_LOG_BLOCKS];
    int32_t count = 0;
    bool restart = false;  // the next block begins a new round
};
extern MixerBlockLogRecord Mixer_BlockLog;

// Adds a rendered block to the log (the caller holds MixerMutex).
void Mixer_LogBlock(const void* output, int32_t frames, int32_t channels, int32_t bytesPerSample);
// Copies the log under MixerMutex.
void Mixer_CopyBlockLog(MixerBlockLogRecord& out);

void Mixer_MixBlock(ALCdevice_struct* device, void* output, int32_t frames, bool pan);
void Mixer_AdvanceSources(ALCdevice_struct* device, int32_t frames);

// The advance per output frame in 1/16384 frames.
int32_t Mixer_Step(const ALsource* source, const ALbuffer* buffer, const ALCdevice_struct* device);

// (out, frames, buffer, source, device) -> frames produced.
using MixerResampler = int32_t (*)(float*, int32_t, const ALbuffer*, const ALsource*, const ALCdevice_struct*);
int32_t Mixer_ResampleMono8(float*, int32_t, const ALbuffer*, const ALsource*, const ALCdevice_struct*);
int32_t Mixer_ResampleMono16(float*, int32_t, const ALbuffer*, const ALsource*, const ALCdevice_struct*);
int32_t Mixer_ResampleMonoFloat(float*, int32_t, const ALbuffer*, const ALsource*, const ALCdevice_struct*);
int32_t Mixer_ResampleStereo8(float*, int32_t, const ALbuffer*, const ALsource*, const ALCdevice_struct*);
int32_t Mixer_ResampleStereo16(float*, int32_t, const ALbuffer*, const ALsource*, const ALCdevice_struct*);
int32_t Mixer_ResampleStereoFloat(float*, int32_t, const ALbuffer*, const ALsource*, const ALCdevice_struct*);
// [source channels][bytes per sample]; null where there is no resampler.
extern const MixerResampler Mixer_ResampleTable[3][5];

// The fixed weight of source channel j in output channel k.
float Mixer_ChannelGain(const ALCdevice_struct* device, int32_t srcChannels, int32_t dstChannels, int32_t srcChannel,
                        int32_t dstChannel);
// Adds a resampled block into a bus buffer, each (source, output) channel pair
// ramping from its previous gain to its target over rampFrames.
void Mixer_AccumulateRamped(const ALCdevice_struct* device, int32_t srcChannels, const float* src,
                            int32_t dstChannels, float* dst, const float* previousGains, const float* targetGains,
                            int32_t rampFrames, int32_t dstOffsetFrames, int32_t frames);
