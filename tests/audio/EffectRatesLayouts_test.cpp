// Time effects on output devices of other rates and channel counts: what a
// delay, tremolo, compressor and reverb make of a block depends on the rate
// and layout they were made under.
#include <cmath>
#include <vector>

#include "AudioTest.h"
#include "audio/AL.h"
#include "audio/Audio_Bus.h"
#include "audio/Audio_DelayReverb.h"
#include "audio/Audio_Dynamics.h"
#include "audio/Audio_Filters.h"

namespace effectrates {

struct Check27Afx_Rates : audiotest::ALTest {};

struct Device {
    uint32_t format;
    int32_t channels;
    uint32_t rate;
};
constexpr Device kDevices[] = {
    {AL_FORMAT_MONO_FLOAT32, 1, 22050}, {AL_FORMAT_STEREO_FLOAT32, 2, 44100},
    {AL_FORMAT_51CHN32, 6, 48000},      {AL_FORMAT_71CHN32, 8, 96000},
};

// A delay of 10 ms with mix 1: an impulse on each channel at frame c comes
// out rate x 0.01 + 1 frames later on that channel only (shared between two
// frames where that is not whole).
TEST_F(Check27Afx_Rates, ADelayHoldsEachChannelForItsTimeAtTheOutputRate)
{
    for (const Device& d : kDevices) {
        Open(d.format, d.rate);
        const std::vector<double> parameters = {0, 0.01, 0, 1};
        const auto delay = AudioEffect_Create(AUDIO_EFFECT_DELAY, parameters.data(), 4);
        const float exact = static_cast<float>(d.rate) * 0.01f;
        const int32_t lag = static_cast<int32_t>(exact) + 1;
        const float share = exact - static_cast<float>(lag - 1);
        const int32_t frames = lag + 16;
        std::vector<float> block(static_cast<size_t>(frames * d.channels), 0.0f);
        for (int32_t c = 0; c < d.channels; ++c) block[static_cast<size_t>(c * d.channels + c)] = 1.0f;
        delay->Process(block.data(), d.channels, frames);
        for (int32_t f = 0; f < frames; ++f)
            for (int32_t c = 0; c < d.channels; ++c)
                ASSERT_NEAR(block[static_cast<size_t>(f * d.channels + c)], f == c + lag ? 1.0f - share : (f == c + lag + 1 ? share : 0.0f), 1e-6)
                    << d.rate << " Hz, " << d.channels << " channels: channel " << c << " frame " << f;
    }
}

// A square tremolo at 5 Hz, intensity 1: the first tenth of a second of every
// fifth is silent at any rate, on every channel.
TEST_F(Check27Afx_Rates, ATremoloGatesAtItsRateInSecondsNotFrames)
{
    for (const Device& d : kDevices) {
        Open(d.format, d.rate);
        const std::vector<double> parameters = {0, 5, 1, 0, 3};
        const auto tremolo = AudioEffect_Create(AUDIO_EFFECT_TREMOLO, parameters.data(), 5);
        const int32_t period = static_cast<int32_t>(d.rate / 5);
        std::vector<float> block(static_cast<size_t>(period * 2 * d.channels), 1.0f);
        tremolo->Process(block.data(), d.channels, period * 2);
        const int32_t margin = period / 64;  // past the one-table-step transitions
        for (int32_t f : {0, period / 4, period / 2 - margin, period / 2 + margin, period * 3 / 4,
                          period + period / 4, period + period * 3 / 4, 2 * period - margin})
            for (int32_t c = 0; c < d.channels; ++c)
                ASSERT_NEAR(block[static_cast<size_t>(f * d.channels + c)], (f % period) < period / 2 ? 0.0f : 1.0f,
                            1e-6)
                    << d.rate << " Hz channel " << c << " frame " << f;
    }
}

// An offset of 0.5 moves the right-hand channel of every pair half a cycle
// away; moving it to 0.25 while the tremolo runs shifts that channel by the
// difference only, the left-hand channels not at all.
TEST_F(Check27Afx_Rates, ATremoloOffsetMovesTheRightHandChannelsOnly)
{
    Open(AL_FORMAT_71CHN32, 48000);
    constexpr int32_t kChannels = 8;
    constexpr int32_t kPeriod = 9600;  // 5 Hz
    constexpr int32_t kMargin = kPeriod / 64;
    const std::vector<double> parameters = {0, 5, 1, 0.5, 3};
    const auto tremolo = AudioEffect_Create(AUDIO_EFFECT_TREMOLO, parameters.data(), 5);
    // The gate of a square wave whose cycle started `start` frames before
    // frame 0 of the block: closed for the first half of each cycle.
    const auto open = [](int32_t frame, int32_t start) { return ((frame + start) % kPeriod) >= kPeriod / 2; };
    std::vector<float> block(static_cast<size_t>(kPeriod * kChannels), 1.0f);
    tremolo->Process(block.data(), kChannels, kPeriod);
    for (int32_t f = kMargin; f < kPeriod - kMargin; f += kMargin) {
        if (std::abs(f - kPeriod / 2) < kMargin) continue;
        for (int32_t c = 0; c < kChannels; ++c)
            ASSERT_EQ(block[static_cast<size_t>(f * kChannels + c)], open(f, c % 2 ? kPeriod / 2 : 0) ? 1.0f : 0.0f)
                << "channel " << c << " frame " << f;
    }
    tremolo->SetParam(3, 0.25f);
    std::fill(block.begin(), block.end(), 1.0f);
    tremolo->Process(block.data(), kChannels, kPeriod);
    for (int32_t f = kMargin; f < kPeriod - kMargin; f += kMargin) {
        if (std::abs(f - kPeriod / 2) < kMargin || std::abs(f - kPeriod / 4) < kMargin ||
            std::abs(f - 3 * kPeriod / 4) < kMargin)
            continue;
        for (int32_t c = 0; c < kChannels; ++c)
            ASSERT_EQ(block[static_cast<size_t>(f * kChannels + c)], open(f, c % 2 ? kPeriod / 4 : 0) ? 1.0f : 0.0f)
                << "after the change: channel " << c << " frame " << f;
    }
}

// The compressor's follower is timed in seconds: at any rate a full-scale
// tone settles near 0.21 after half a second (threshold 0.125, ratio 4).
TEST_F(Check27Afx_Rates, ACompressorSettlesAtAnyRate)
{
    for (const Device& d : kDevices) {
        Open(d.format, d.rate);
        const std::vector<double> parameters = {0, 1, 0.125, 4, 0.01, 0.1, 1};
        const auto compressor = AudioEffect_Create(AUDIO_EFFECT_COMPRESSOR, parameters.data(), 7);
        const int32_t frames = static_cast<int32_t>(d.rate / 2);
        std::vector<float> block(static_cast<size_t>(frames * d.channels), 1.0f);
        compressor->Process(block.data(), d.channels, frames);
        for (int32_t c = 0; c < d.channels; ++c)
            EXPECT_NEAR(block[static_cast<size_t>((frames - 1) * d.channels + c)], 0.21, 0.005) << d.rate;
    }
}

// The reverb keeps its channels apart: a sound on channel 0 leaves the
// others silent, on every layout.
TEST_F(Check27Afx_Rates, AReverbKeepsItsChannelsApart)
{
    for (const Device& d : kDevices) {
        Open(d.format, d.rate);
        const std::vector<double> parameters = {0, 1, 0, 1};
        const auto reverb = AudioEffect_Create(AUDIO_EFFECT_REVERB1, parameters.data(), 4);
        const int32_t frames = 4096;
        std::vector<float> block(static_cast<size_t>(frames * d.channels), 0.0f);
        block[0] = 1.0f;
        reverb->Process(block.data(), d.channels, frames);
        double first = 0, others = 0;
        for (int32_t f = 0; f < frames; ++f)
            for (int32_t c = 0; c < d.channels; ++c)
                (c == 0 ? first : others) += std::fabs(block[static_cast<size_t>(f * d.channels + c)]);
        EXPECT_GT(first, 0.0) << d.rate;
        EXPECT_EQ(others, 0.0) << d.rate;
    }
}

}  // namespace effectrates
