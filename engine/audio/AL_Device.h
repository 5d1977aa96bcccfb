// Output devices of the audio library. Every device carries its output format,
// rate, block length, listener mask and the panning data built for its
// speaker layout; the silent device mixes into a scratch block on a thread
// paced by the audio clock, the endpoint device renders into the system's
// audio output. alcOpenDevice opens the endpoint and falls back to the silent
// device when that fails.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

#include "audio/AL.h"
#include "audio/Mixer_Limiter.h"

class AudioClock;

constexpr int32_t AL_SPEAKER_FRONT_LEFT = 0;
constexpr int32_t AL_SPEAKER_FRONT_RIGHT = 1;
constexpr int32_t AL_SPEAKER_FRONT_CENTRE = 2;
constexpr int32_t AL_SPEAKER_LFE = 3;
constexpr int32_t AL_SPEAKER_BACK_LEFT = 4;
constexpr int32_t AL_SPEAKER_BACK_RIGHT = 5;
constexpr int32_t AL_SPEAKER_BACK_CENTRE = 6;
constexpr int32_t AL_SPEAKER_SIDE_LEFT = 7;
constexpr int32_t AL_SPEAKER_SIDE_RIGHT = 8;
constexpr int32_t AL_PANNING_ROWS = 512;

// The base device renders nothing by itself; tests mix into it directly.
struct ALCdevice_struct {
    virtual ~ALCdevice_struct() = default;
    // Rewrites the speaker map from angle order into the interleaved output
    // order of the format's layout.
    virtual void SetChannelOrder();
    virtual void Open() {}
    virtual void StopOutput() {}
    virtual void StartOutput() {}
    virtual void StartThread() {}
    virtual void StopThread() {}

    uint32_t format = AL_FORMAT_STEREO16;
    uint32_t frequency = 48000;
    uint32_t updateSize = 1600;  // frames per block of the silent device
    uint32_t listenerMask = 1;
    uint32_t channels = 2;
    int32_t speakerMap[9] = {};
    float panning[AL_PANNING_ROWS][9] = {};
    MixerLimiter limiter;  // the mixer's output limiter, from block to block
};

// A listener for the silent device's blocks, set before the device opens:
// whole-game tests look at the sound a game makes through it. The silent
// device then mixes in `format` and hands every block to `block` on its
// thread, right after mixing it. Unset (null block), blocks are discarded.
struct ALSilentDeviceTap {
    uint32_t format = AL_FORMAT_STEREO16;
    void (*block)(void* user, const void* samples, uint32_t frames, uint32_t format, uint32_t frequency) = nullptr;
    void* user = nullptr;
};
// Seam for tests/audio and tests/game (read the silent device's samples).
extern ALSilentDeviceTap g_SilentDeviceTap;

// The silent device: consumes the sources at real-time speed (on the audio
// clock) in blocks of updateSize frames and discards the output (or hands it
// to the tap).
struct ALCdevice_null : ALCdevice_struct {
    ~ALCdevice_null() override;
    void StartThread() override;
    void StopThread() override;

    std::thread thread;
    std::atomic<int32_t> stop{0};
    uint8_t* mixBuffer = nullptr;
    AudioClock* pacing = nullptr;  // the clock the running thread keeps time by
    ALSilentDeviceTap tap;          // taken from g_SilentDeviceTap at opening

private:
    // The thread's loop; its blocks are due from start (audio clock, ns).
    void Run(int64_t start);
};

struct AudioEndpoint;

// The system's audio output (through engine/sys/audio_endpoint): the endpoint
// calls back on its own thread for every block it needs, and the callback
// mixes straight into the endpoint's buffer. Open reports a failure by leaving
// AL_INVALID_VALUE in the error word.
struct ALCdevice_wasapi : ALCdevice_struct {
    ~ALCdevice_wasapi() override;
    void Open() override;
    void StopOutput() override;
    void StartOutput() override;
    void StartThread() override;
    void StopThread() override;

    AudioEndpoint* endpoint = nullptr;
    std::atomic<int32_t> stop{0};
    bool running = false;

    // The endpoint's block: mixes `frames` frames into `out` and advances the
    // sources, unless a stop was asked for. Never lets an exception out.
    void Render(uint8_t* out, uint32_t frames);
};

// The output format the endpoint's mix format maps to (a sample width other
// than 8 or 16 bits in an integer format gives float stereo).
uint32_t AL_FormatForMix(uint32_t channels, bool isFloat, uint32_t bitsPerSample);

// Opens the output device (the name plays no part); on any failure of the
// endpoint prints the fallback line and returns the silent device.
ALCdevice_struct* alcOpenDevice(const char* name);
// Stops the thread and the output, then deletes the device. Always true.
bool alcCloseDevice(ALCdevice_struct* device);

// Output devices report their render thread starting and stopping; at process
// exit every one still running is stopped before the statics go.
void AL_DeviceRunning(ALCdevice_struct* device, bool running);

// The device opening's panning set-up: channel count, speaker map and the
// 512-row panning table for the device's format, then SetChannelOrder.
void AL_SetupPanning(ALCdevice_struct* device);

struct ALCcontext;
struct ALsource;
struct ALgains;
// Per-source gains for each output channel and the Doppler ratio, from the
// source's 3-D settings, the listener and the device's panning table.
void AL_ComputeSourceGains(const ALsource* source, const ALCcontext* context, const ALCdevice_struct* device,
                           float gain, bool pan, ALgains* out);
