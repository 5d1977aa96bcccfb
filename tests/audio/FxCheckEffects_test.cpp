// Effect parameters at and beyond their ranges, heard in processed samples:
// bypass values, the gain effect, the sample buffer's smallest size, the
// compressor and bit-crusher bounds, the delay's time and feedback bounds,
// the tremolo's rate and shape bounds, and bypassed time effects that keep
// running.
#include <cmath>
#include <limits>
#include <vector>

#include "AudioTest.h"
#include "audio/Audio_Bus.h"
#include "audio/Audio_DelayReverb.h"
#include "audio/Audio_Dynamics.h"
#include "audio/Audio_Effect.h"
#include "audio/Audio_Filters.h"

namespace fxcheck {

using audiotest::ALTest;

constexpr int32_t kBlock = 480;

std::shared_ptr<AudioEffect> Make(int32_t kind, std::vector<double> parameters)
{
    return AudioEffect_Create(kind, parameters.data(), static_cast<int32_t>(parameters.size()));
}

std::vector<float> Processed(AudioEffect& effect, std::vector<float> samples, int32_t channels = 2)
{
    const int32_t frames = static_cast<int32_t>(samples.size()) / channels;
    for (int32_t at = 0; at < frames; at += kBlock)
        effect.Process(samples.data() + static_cast<size_t>(at * channels), channels, std::min(kBlock, frames - at));
    return samples;
}

// The first frame from `from` on whose left sample is not 0; -1 for none.
int32_t FirstSounding(const std::vector<float>& samples, int32_t from = 0, int32_t channels = 2)
{
    for (size_t i = static_cast<size_t>(from * channels); i < samples.size(); i += static_cast<size_t>(channels))
        if (samples[i] != 0.0f) return static_cast<int32_t>(i / static_cast<size_t>(channels));
    return -1;
}

struct FxCheckEffects : ALTest {};

TEST_F(FxCheckEffects, BypassValuesAndTheGainEffectsBounds)
{
    const std::vector<float> block = {0.25f, -0.5f, 0.125f, 1.0f};
    struct {
        float bypass;
        bool bypassed;
    } bypassRows[] = {{0.5f, true}, {0.0f, false}, {-0.0f, false}, {NAN, true}, {-1.0f, true}};
    for (const auto& r : bypassRows) {
        const auto gain = Make(AUDIO_EFFECT_GAIN, {0, 2});
        gain->SetParam(0, r.bypass);
        EXPECT_EQ(gain->Bypassed(), r.bypassed) << r.bypass;
        const std::vector<float> out = Processed(*gain, block);
        EXPECT_EQ(out[1], r.bypassed ? -0.5f : -1.0f) << r.bypass;
    }
    EXPECT_EQ(Processed(*Make(AUDIO_EFFECT_GAIN, {1, 2}), block), block);
    EXPECT_EQ(Processed(*Make(AUDIO_EFFECT_GAIN, {NAN, 2}), block), block);

    struct {
        float written, stored;
    } gainRows[] = {{-3, 0}, {NAN, 0}, {INFINITY, AUDIO_GAIN_MAX}, {-INFINITY, 0}, {0.75f, 0.75f}};
    for (const auto& r : gainRows) {
        GainEffect gain;
        EXPECT_EQ(gain.Gain(), 1.0f);
        gain.SetParam(1, r.written);
        EXPECT_EQ(gain.Gain(), r.stored) << r.written;
        gain.SetParam(7, 5.0f);  // beyond the parameters: nothing
        EXPECT_EQ(gain.Gain(), r.stored);
    }
}

TEST_F(FxCheckEffects, TheSmallestBufferIsOneSilentSample)
{
    AudioBuffer buffer;
    buffer.Resize(0, 0);
    EXPECT_EQ(buffer.Channels(), 1);
    EXPECT_EQ(buffer.Frames(), 1);
    ASSERT_NE(buffer.Data(), nullptr);
    EXPECT_EQ(buffer.Get(0, 0), 0.0f);
    buffer.Set(1, 0, 5);
    buffer.Set(0, 1, 5);
    buffer.Set(-1, 0, 5);
    EXPECT_EQ(buffer.Get(0, 0), 0.0f);
    EXPECT_EQ(buffer.Get(1, 0), 0.0f);
    EXPECT_EQ(buffer.Get(0, 1), 0.0f);
    buffer.Resize(2, 3);
    buffer.Set(1, 2, 0.5f);
    EXPECT_EQ(buffer.Data()[1 + 2 * 2], 0.5f);
    buffer.Resize(1, 2);  // smaller: cleared, same array
    EXPECT_EQ(buffer.Get(0, 1), 0.0f);
}

TEST_F(FxCheckEffects, CompressorParametersOutsideTheirRangesTakeTheirBounds)
{
    // A steady full-scale signal after a second: the level over the threshold
    // (dB) divided by the ratio, times outgain.
    auto settled = [](std::vector<double> parameters) {
        const auto compressor = Make(AUDIO_EFFECT_COMPRESSOR, parameters);
        const std::vector<float> out = Processed(*compressor, std::vector<float>(2 * 24000, 1.0f));
        return out.back();
    };
    auto expected = [](double threshold, double ratio, double outgain) {
        const double over = -20 * std::log10(threshold);
        return std::pow(10, (over / ratio - over) / 20) * outgain;
    };
    struct {
        std::vector<double> parameters;
        double level;
    } rows[] = {
        {{0, 1, 0.125, 4, 0.05, 0.25, 1}, expected(0.125, 4, 1)},
        {{0, 1, 0, 4, 0.05, 0.25, 1}, expected(0.001, 4, 1)},        // threshold 0 -> 0.001
        {{0, 1, 2, 4, 0.05, 0.25, 1}, 1},                            // threshold 2 -> 1: nothing over it
        {{0, 1, 0.125, 0.5, 0.05, 0.25, 1}, 1},                      // ratio 0.5 -> 1: no reduction
        {{0, 1, 0.125, NAN, 0.05, 0.25, 1}, 1},                      // ratio NaN -> 1
        {{0, 1, 0.125, 4, 0, 5, 0.5}, expected(0.125, 4, 0.5)},       // attack and release to their bounds
        {{0, 1, 0.125, 4, 0.05, 0.25, -2}, 0},                       // outgain -2 -> 0
        {{0, NAN, 0.125, 4, 0.05, 0.25, 1}, 0},                      // ingain NaN -> 0: silence
    };
    for (const auto& r : rows) EXPECT_NEAR(settled(r.parameters), r.level, 0.005) << r.parameters[2] << " " << r.parameters[3];
}

TEST_F(FxCheckEffects, BitCrusherFactorAndResolutionTakeTheirBounds)
{
    // A rising ramp through a crusher with mix 1: how many frames each held
    // value lasts, and the grid it lands on.
    struct {
        double factor, resolution;
        int32_t hold;
        float step;  // the positive grid step
    } rows[] = {
        {0, 16, 1, 1.0f / 32767}, {NAN, 16, 1, 1.0f / 32767}, {-5, 16, 1, 1.0f / 32767}, {3.9, 16, 3, 1.0f / 32767},
        {1000, 16, 100, 1.0f / 32767}, {1, 1, 1, 1.0f}, {1, 40, 1, 1.0f / 32767}, {1, 3.7, 1, 1.0f / 3},
    };
    for (const auto& r : rows) {
        const auto crusher = Make(AUDIO_EFFECT_BITCRUSHER, {0, 1, r.factor, r.resolution, 1});
        std::vector<float> ramp(400);
        for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = 0.1f + static_cast<float>(i) / 1000.0f;
        const std::vector<float> out = Processed(*crusher, ramp, 1);
        for (size_t i = 0; i < out.size(); ++i) {
            const float held = ramp[i - i % static_cast<size_t>(r.hold)];
            ASSERT_FLOAT_EQ(out[i], std::round(held / r.step) * r.step) << r.factor << " " << r.resolution << " frame " << i;
        }
    }
}

TEST_F(FxCheckEffects, DelayTimeAndFeedbackStayInTheirRanges)
{
    // Time 1 s at 48 kHz: the impulse comes back 48,001 frames late.
    const auto second = Make(AUDIO_EFFECT_DELAY, {0, 1, 0, 1});
    std::vector<float> impulse(2 * 48010, 0.0f);
    impulse[0] = impulse[1] = 1;
    const std::vector<float> late = Processed(*second, impulse);
    EXPECT_EQ(FirstSounding(late), 48001);

    // A time that is not a number is 0: one frame late; a negative one too.
    for (double time : {static_cast<double>(NAN), -3.0}) {
        const auto zero = Make(AUDIO_EFFECT_DELAY, {0, time, 0, 1});
        std::vector<float> one(2 * 8, 0.0f);
        one[0] = one[1] = 1;
        EXPECT_EQ(FirstSounding(Processed(*zero, one)), 1) << time;
    }

    // Feedback of 1 and above (clamped to 1) on a full-scale input for a
    // while: the repeats pile up but stay finite, and at 5 the level is the
    // same as at 1.
    std::vector<float> loud(2 * 24000, 1.0f);
    const auto unity = Make(AUDIO_EFFECT_DELAY, {0, 0.01, 1, 1});
    const auto over = Make(AUDIO_EFFECT_DELAY, {0, 0.01, 5, 1});
    const auto infinite = Make(AUDIO_EFFECT_DELAY, {0, 0.01, INFINITY, 1});
    const std::vector<float> a = Processed(*unity, loud), b = Processed(*over, loud), c = Processed(*infinite, loud);
    for (float v : a) ASSERT_TRUE(std::isfinite(v));
    EXPECT_EQ(a, b);
    EXPECT_EQ(a, c);
    EXPECT_GT(a.back(), 40.0f);  // 24,000 frames of repeats every 481 frames
}

TEST_F(FxCheckEffects, TremoloRateAndShapeTakeTheirBounds)
{
    // Intensity 1, the square: the output is 0 in the first half of each
    // cycle and the input in the second; its first opening tells the rate.
    auto firstOpen = [](std::vector<double> parameters) {
        const auto tremolo = Make(AUDIO_EFFECT_TREMOLO, parameters);
        return FirstSounding(Processed(*tremolo, std::vector<float>(2 * 9600, 1.0f)));
    };
    const int32_t at20 = firstOpen({0, 20, 1, 0, 3});
    EXPECT_NEAR(at20, 1200, 20);
    EXPECT_EQ(firstOpen({0, 25, 1, 0, 3}), at20);
    EXPECT_NEAR(firstOpen({0, 5, 1, 0, 3}), 4800, 20);
    EXPECT_EQ(firstOpen({0, -5, 1, 0, 3}), -1);  // rate 0: the phase stays in the closed half

    // Shapes: 7 is the triangle (4), 2.9 the sine (2), -1 the falling ramp (0).
    auto shaped = [](double shape) {
        const auto tremolo = Make(AUDIO_EFFECT_TREMOLO, {0, 10, 1, 0, shape});
        return Processed(*tremolo, std::vector<float>(2 * 4800, 1.0f));
    };
    EXPECT_EQ(shaped(7), shaped(4));
    EXPECT_EQ(shaped(2.9), shaped(2));
    EXPECT_EQ(shaped(-1), shaped(0));
    EXPECT_NE(shaped(4), shaped(2));
    // The triangle at 10 Hz is 0.5 a quarter cycle in (1,200 frames).
    EXPECT_NEAR(shaped(7)[2 * 1200], 0.5f, 0.01f);
}

TEST_F(FxCheckEffects, BypassedTimeEffectsKeepRunning)
{
    // A bypassed delay takes the impulse into its line; un-bypassed, the
    // repeat comes out on time.
    const auto delay = Make(AUDIO_EFFECT_DELAY, {1, 0.01, 0, 1});
    std::vector<float> impulse(2 * 240, 0.0f);
    impulse[0] = impulse[1] = 1;
    EXPECT_EQ(Processed(*delay, impulse), impulse);
    delay->SetParam(0, 0);
    const std::vector<float> after = Processed(*delay, std::vector<float>(2 * 480, 0.0f));
    EXPECT_EQ(FirstSounding(after), 481 - 240);

    // A bypassed reverb takes the impulse into its combs: the tail follows.
    const auto reverb = Make(AUDIO_EFFECT_REVERB1, {1, 0.7, 0.1, 1});
    EXPECT_EQ(Processed(*reverb, impulse), impulse);
    reverb->SetParam(0, 0);
    const std::vector<float> tail = Processed(*reverb, std::vector<float>(2 * 2400, 0.0f));
    EXPECT_NE(FirstSounding(tail), -1);

    // A reverb mix that is not a number is 0: the input passes.
    const auto dry = Make(AUDIO_EFFECT_REVERB1, {0, 0.7, 0.1, NAN});
    EXPECT_EQ(Processed(*dry, impulse), impulse);
}

TEST_F(FxCheckEffects, AnEqualiserGivesItsBandsTheBlocksChannels)
{
    const auto eq = std::static_pointer_cast<EQEffect>(Make(AUDIO_EFFECT_EQ, {0}));
    const auto gain = Make(AUDIO_EFFECT_GAIN, {0, 2});
    ASSERT_TRUE(eq->SetBand(3, gain));
    std::vector<float> block = {1, 2, 3, 4, 5, 6};
    eq->Process(block.data(), 2, 3);
    EXPECT_EQ(block, (std::vector<float>{2, 4, 6, 8, 10, 12}));
    // A delay band keeps stereo channels apart.
    const auto delay = Make(AUDIO_EFFECT_DELAY, {0, 0, 0, 1});
    ASSERT_TRUE(eq->SetBand(3, delay));
    std::vector<float> pair = {1, -1, 0, 0, 0, 0};
    eq->Process(pair.data(), 2, 3);
    EXPECT_EQ(pair, (std::vector<float>{0, 0, 1, -1, 0, 0}));
}

}  // namespace fxcheck
