// Shared pieces of the audio tests: a context over a test device that renders
// nothing by itself (blocks are mixed by the test), sample buffers, and the
// audio driver choice for tests that open the real output device.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "audio/AL.h"
#include "audio/AL_Device.h"
#include "audio/AL_Records.h"
#include "audio/Audio_Bus.h"
#include "audio/Audio_PlaybackEnd.h"
#include "audio/Mixer.h"

namespace audiotest {

// The current context over a test device of the given output format, with
// the bus manager the mixer needs.
struct ALTest : testing::Test {
    ALCdevice_struct* device = nullptr;
    ALCcontext* context = nullptr;

    void Open(uint32_t format = AL_FORMAT_STEREO_FLOAT32, uint32_t frequency = 48000)
    {
        Close();
        device = new ALCdevice_struct();
        device->format = format;
        device->frequency = frequency;
        AL_SetupPanning(device);
        context = alcCreateContext(device);
        alcMakeContextCurrent(context);
        if (!g_pAudioBusManager) g_pAudioBusManager = new CAudioBusManager();
    }
    void Close()
    {
        if (context) {
            alcMakeContextCurrent(nullptr);
            alcDestroyContext(context);
        }
        delete device;
        context = nullptr;
        device = nullptr;
    }
    void SetUp() override
    {
        Open();
        alGetError();
        Mixer_LastMixTime.store(0);
        g_PlaybackEndTracker.Clear();
    }
    void TearDown() override
    {
        Close();
        delete g_pAudioBusManager;
        g_pAudioBusManager = nullptr;
        g_PlaybackEndTracker.Clear();
        alGetError();
    }

    uint32_t Source()
    {
        uint32_t id = 0;
        alGenSources(1, &id);
        return id;
    }
    // A buffer over the samples (which the test keeps alive).
    template <typename T>
    uint32_t Buffer(uint32_t format, const std::vector<T>& samples, uint32_t frequency = 48000)
    {
        uint32_t id = 0;
        alGenBuffers(1, &id);
        alBufferData(id, format, samples.data(), static_cast<int32_t>(samples.size() * sizeof(T)), frequency);
        return id;
    }
    ALsource* Record(uint32_t id)
    {
        for (ALsource* s = context->sourcesHead; s; s = s->next)
            if (s->id == id) return s;
        return nullptr;
    }
    // Mixes one block of frames into floats (the device's channel count).
    std::vector<float> Mix(int32_t frames)
    {
        std::vector<float> out(static_cast<size_t>(frames) * device->channels, -99.0f);
        Mixer_MixBlock(device, out.data(), frames, true);
        Mixer_AdvanceSources(device, frames);
        return out;
    }
};

// Chooses the audio driver the output endpoint opens with, for one test.
struct AudioDriver {
    std::string saved;
    bool had = false;
    explicit AudioDriver(const char* driver)
    {
        const char* old = getenv("SDL_AUDIODRIVER");
        had = old != nullptr;
        if (old) saved = old;
        setenv("SDL_AUDIODRIVER", driver, 1);
    }
    ~AudioDriver()
    {
        if (had) setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
        else unsetenv("SDL_AUDIODRIVER");
    }
};

inline int32_t CountOf(const std::string& text, const std::string& part)
{
    int32_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

inline std::vector<uint8_t> Le16(const std::vector<int16_t>& samples)
{
    std::vector<uint8_t> bytes(samples.size() * 2);
    memcpy(bytes.data(), samples.data(), bytes.size());
    return bytes;
}

}  // namespace audiotest
