// What the player hears in the audio core's tests: the silent device's mixed
// blocks (stereo floats), collected on its thread, with the level of the
// frames mixed last.
#pragma once

#include <mutex>
#include <vector>

#include "audio/AL.h"
#include "audio/AL_Device.h"

namespace audiotest {

struct MixTap {
    std::mutex lock;
    std::vector<float> samples;  // left, right, left, right ...

    static void Block(void* user, const void* data, uint32_t frames, uint32_t, uint32_t)
    {
        auto* tap = static_cast<MixTap*>(user);
        const float* f = static_cast<const float*>(data);
        std::lock_guard<std::mutex> hold(tap->lock);
        tap->samples.insert(tap->samples.end(), f, f + static_cast<size_t>(frames) * 2);
    }
    // Before the device opens: the device keeps a copy of the tap.
    void Attach() { g_SilentDeviceTap = {AL_FORMAT_STEREO_FLOAT32, Block, this}; }
    static void Detach() { g_SilentDeviceTap = ALSilentDeviceTap(); }

    size_t Frames()
    {
        std::lock_guard<std::mutex> hold(lock);
        return samples.size() / 2;
    }
    // The mean of one channel (0 left, 1 right) over the last `frames` frames.
    double Level(int32_t channel, size_t frames = 200)
    {
        std::lock_guard<std::mutex> hold(lock);
        const size_t end = samples.size() / 2;
        if (end < frames || frames == 0) return 0;
        double sum = 0;
        for (size_t i = end - frames; i < end; ++i) sum += samples[2 * i + static_cast<size_t>(channel)];
        return sum / static_cast<double>(frames);
    }
    // Frames from `from` on whose left sample is not silent.
    size_t SoundingSince(size_t from)
    {
        std::lock_guard<std::mutex> hold(lock);
        size_t n = 0;
        for (size_t i = from; i < samples.size() / 2; ++i) n += samples[2 * i] != 0.0f;
        return n;
    }
};

// A 16-bit sample of 8192 is a quarter of full scale; a plain mono voice at
// the listener (or ahead of it) reaches each stereo channel at cos(pi/4).
constexpr double kPlainVoiceLevel = 0.25 * 0.70710678118654752;

// A sound fixture that hears the mix: the tap is attached while the device
// starts, and outlives it (TearDown closes the device).
template <class Fixture>
struct Hearing : Fixture {
    MixTap tap;

    void StartHearing()
    {
        tap.Attach();
        this->Start();
        MixTap::Detach();
        this->Frame(0);
    }
};

}  // namespace audiotest
