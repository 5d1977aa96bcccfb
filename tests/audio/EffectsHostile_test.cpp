// Non-finite samples and hostile effect parameters: an effect must not be
// left broken by them, and recovers once sane values return.
#include <cmath>
#include <limits>
#include <vector>

#include "StructTest.h"
#include "audio/Audio_Bus.h"
#include "audio/Audio_DelayReverb.h"
#include "audio/Audio_Dynamics.h"
#include "audio/Audio_Filters.h"

namespace hostile {

using audiotest::ALTest;

constexpr int32_t kChannels = 2;
constexpr int32_t kBlock = 480;

std::vector<float> Tone(int32_t frames, float amplitude)
{
    std::vector<float> out(static_cast<size_t>(frames) * kChannels);
    for (int32_t f = 0; f < frames; ++f)
        for (int32_t c = 0; c < kChannels; ++c)
            out[static_cast<size_t>(f * kChannels + c)] = amplitude * std::sin(0.13f * static_cast<float>(f));
    return out;
}

// How many samples of the rendered blocks are not numbers.
int32_t NaNsAfter(AudioEffect& effect, int32_t blocks, float amplitude)
{
    int32_t nans = 0;
    for (int32_t b = 0; b < blocks; ++b) {
        std::vector<float> block = Tone(kBlock, amplitude);
        effect.Process(block.data(), kChannels, kBlock);
        for (float v : block) nans += std::isnan(v) ? 1 : 0;
    }
    return nans;
}

struct EffectsHostile : ALTest {};

constexpr float kHostile[] = {NAN, INFINITY, -INFINITY, 3.4028235e38f, -3.4028235e38f};

// Every parameter of every kind, at construction and set later.
TEST_F(EffectsHostile, NoParameterValueTurnsABoundedSignalIntoNaN)
{
    for (int32_t kind = 0; kind < AUDIO_EFFECT_KIND_COUNT; ++kind) {
        for (int32_t index = 1; index <= 6; ++index) {
            for (float value : kHostile) {
                std::vector<double> parameters(7, 0.0);
                parameters[1] = 1.0;  // a sane gain, time, size or rate
                parameters[static_cast<size_t>(index)] = value;
                const auto made = AudioEffect_Create(kind, parameters.data(), 7);
                ASSERT_NE(made, nullptr);
                EXPECT_EQ(NaNsAfter(*made, 4, 0.5f), 0) << "made: kind " << kind << " index " << index << " " << value;
                const auto set = AudioEffect_Create(kind, nullptr, 0);
                NaNsAfter(*set, 1, 0.5f);
                set->SetParam(index, value);
                EXPECT_EQ(NaNsAfter(*set, 4, 0.5f), 0) << "set: kind " << kind << " index " << index << " " << value;
            }
        }
    }
}

// One block carrying an infinite and a not-a-number sample (a bus gain or
// an earlier effect at its largest value makes them) must not leave an
// effect's filters, envelope or lines broken: once bounded input returns,
// its output is finite again.
TEST_F(EffectsHostile, EveryKindRecoversFromANonFiniteBlock)
{
    for (int32_t kind = 0; kind < AUDIO_EFFECT_KIND_COUNT; ++kind) {
        // Filters at 1 kHz, a delay of 0.1 s with feedback 0 and mix 1,
        // a reverb of full size and mix, a compressor at ratio 4.
        const std::vector<double> parameters = {0, 1000, 0.1, 1, 0.5, 0.25, 1};
        const auto effect = AudioEffect_Create(kind, parameters.data(), 7);
        ASSERT_NE(effect, nullptr);
        std::vector<float> bad = Tone(kBlock, 0.5f);
        bad[10] = INFINITY;
        bad[21] = NAN;
        bad[33] = -INFINITY;
        effect->Process(bad.data(), kChannels, kBlock);
        NaNsAfter(*effect, 20, 0.5f);  // longer than the delay and the comb lines
        EXPECT_EQ(NaNsAfter(*effect, 4, 0.5f), 0) << "kind " << kind;
    }
}

// A high shelf at the top of its gain range: its unnormalised coefficients
// overflow a float, yet the divided ones fit, so silence stays silence and a
// quiet low tone stays finite.
TEST_F(EffectsHostile, AShelfAtItsLargestGainStaysFinite)
{
    for (float gain : {3.4028235e38f, INFINITY}) {
        const std::vector<double> parameters = {0, 10, 1, gain};
        const auto shelf = AudioEffect_Create(AUDIO_EFFECT_HI_SHELF, parameters.data(), 4);
        std::vector<float> silence(kBlock * kChannels, 0.0f);
        shelf->Process(silence.data(), kChannels, kBlock);
        for (float v : silence) ASSERT_EQ(v, 0.0f) << gain;
        EXPECT_EQ(NaNsAfter(*shelf, 4, 0.5f), 0) << gain;
    }
}

// A high shelf's gain set to the largest float and back to 1 leaves a
// filter that passes the signal again.
TEST_F(EffectsHostile, AShelfRecoversFromAHugeGain)
{
    const std::vector<double> parameters = {0, 1000, 1, 1};
    const auto shelf = AudioEffect_Create(AUDIO_EFFECT_HI_SHELF, parameters.data(), 4);
    shelf->SetParam(3, 3.4028235e38f);
    NaNsAfter(*shelf, 2, 0.5f);
    shelf->SetParam(3, 1.0f);
    NaNsAfter(*shelf, 10, 0.5f);  // the transient of what it held dies away
    std::vector<float> block = Tone(kBlock, 0.5f);
    const std::vector<float> in = block;
    shelf->Process(block.data(), kChannels, kBlock);
    for (size_t i = 0; i < block.size(); ++i) ASSERT_NEAR(block[i], in[i], 1e-4) << i;
}

}  // namespace hostile
