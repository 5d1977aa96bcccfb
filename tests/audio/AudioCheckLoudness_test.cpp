// What the player hears when gains go far past full scale: the output
// limiter holds every sample under its ceiling, and its gain reduction never
// turns a sample over (a negative gain), however deep it has to reach.
#include <algorithm>
#include <cmath>
#include <vector>

#include "MixTap.h"
#include "SoundTest.h"
#include "audio/Mixer_Limiter.h"

namespace {

constexpr double kLoudnessPi = 3.14159265358979323846;

// A tone as the mix would carry it: stereo frames of a 440 Hz sine.
std::vector<float> LoudnessTone(int32_t frames, double amplitude, int32_t loudFrom = 0, double loudFactor = 1)
{
    std::vector<float> v(static_cast<size_t>(frames) * 2);
    for (int32_t n = 0; n < frames; ++n) {
        const double x = amplitude * std::sin(2 * kLoudnessPi * 440 * n / 48000) * (n >= loudFrom ? loudFactor : 1);
        v[2 * n] = v[2 * n + 1] = static_cast<float>(x);
    }
    return v;
}

// The limiter fed block after block; a huge peak after a loud or a quiet
// stretch needs a gain of 1e-28 or so, far below the rounding of a gain
// summed over the look-ahead window from values near 1.
TEST(AudioCheckLoudness, TheLimiterHoldsHugePeaksUnderTheCeilingWithoutTurningThemOver)
{
    constexpr int32_t kBlock = 512;
    struct Block {
        double amplitude;
        int32_t loudFrom;
        double factor;
    };
    const Block quiet{0.3, 0, 1}, loud{1.1, 0, 1}, huge{0.3, 60, 1e28};
    const std::vector<std::vector<Block>> runs = {
        {huge}, {quiet, huge}, {loud, huge}, {loud, quiet, huge}, {huge, quiet, huge}, {huge, huge}};
    for (size_t r = 0; r < runs.size(); ++r) {
        MixerLimiter limiter;
        for (size_t b = 0; b < runs[r].size(); ++b) {
            const Block& block = runs[r][b];
            const std::vector<float> in = LoudnessTone(kBlock, block.amplitude, block.loudFrom, block.factor);
            std::vector<float> out = in;
            Mixer_LimitBlock(limiter, out.data(), 2, kBlock, 48000);
            float loudest = 0;
            size_t turned = 0;
            for (size_t i = 0; i < out.size(); ++i) {
                loudest = std::max(loudest, std::fabs(out[i]));
                turned += out[i] * in[i] < 0;
            }
            EXPECT_LE(loudest, MIXER_LIMIT_CEILING * 1.0001f) << "run " << r << " block " << b;
            EXPECT_EQ(turned, 0u) << "run " << r << " block " << b;
        }
    }
}

}  // namespace
