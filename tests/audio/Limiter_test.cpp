// The mixer's output limiter, heard through the mixer: synthetic float
// sources that go over full scale, rendered block by block on a test device.
// A loud tone is turned down under the ceiling by one smooth gain that starts
// falling before the first loud frame and is shared by the channels; its
// peaks keep their shape (no sample held flat at the top); the gain comes
// back after the loud part and the samples then pass bit for bit again; a
// peak that the block before could not see coming is still held under the
// ceiling, whatever the block length; non-finite samples become silence.
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "AudioTest.h"
#include "audio/Mixer_Limiter.h"

namespace {

using audiotest::ALTest;

constexpr int32_t kLimiterRate = 48000;
constexpr int32_t kLimiterBlock = 512;  // what the system's endpoint asks for
constexpr int32_t kLimiterWindow = 48;  // the look-ahead at 48 kHz
const double kLimiterPi = std::acos(-1.0);

std::vector<float> LimiterTone(int32_t frames, double amplitude, double hz = 440.0)
{
    std::vector<float> v(static_cast<size_t>(frames));
    for (int32_t i = 0; i < frames; ++i)
        v[i] = static_cast<float>(amplitude * std::sin(2 * kLimiterPi * hz * i / kLimiterRate));
    return v;
}

// The longest run of samples of one channel (every `stride`-th from `first`)
// at or within 0.1% of the largest.
int32_t LimiterLongestTop(const std::vector<float>& out, size_t first, size_t stride)
{
    float top = 0;
    for (size_t i = first; i < out.size(); i += stride) top = std::max(top, std::fabs(out[i]));
    int32_t run = 0, longest = 0;
    for (size_t i = first; i < out.size(); i += stride) {
        run = std::fabs(out[i]) >= top * 0.999f ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

struct Limiter : ALTest {
    std::vector<std::vector<float>> kept;  // the buffers' samples

    // Plays the float samples (mono, or stereo frames) from the start and
    // renders them in blocks of `block`; the device's samples as floats. (A
    // buffer's last frame is never mixed on its own: one of silence is added.)
    std::vector<float> Render(const std::vector<float>& samples, uint32_t format, int32_t block = kLimiterBlock)
    {
        const int32_t channels = format == AL_FORMAT_STEREO_FLOAT32 ? 2 : 1;
        kept.push_back(samples);
        kept.back().resize(samples.size() + channels, 0.0f);
        const uint32_t s = Source();
        alSourcei(s, AL_BUFFER, static_cast<int32_t>(Buffer(format, kept.back())));
        alSourcei(s, AL_SOURCE_NONSPATIAL, 1);
        alSourcePlay(s);
        const int32_t frames = static_cast<int32_t>(samples.size()) / channels;
        std::vector<float> out;
        for (int32_t done = 0; done < frames; done += block) {
            const int32_t n = std::min(block, frames - done);
            if (this->device->format == AL_FORMAT_STEREO16) {
                std::vector<int16_t> pcm(static_cast<size_t>(n) * 2);
                Mixer_MixBlock(this->device, pcm.data(), n, true);
                for (int16_t v : pcm) out.push_back(v / 32768.0f);
            } else {
                std::vector<float> part(static_cast<size_t>(n) * 2);
                Mixer_MixBlock(this->device, part.data(), n, true);
                out.insert(out.end(), part.begin(), part.end());
            }
            Mixer_AdvanceSources(this->device, n);
        }
        return out;
    }
};

TEST_F(Limiter, AMixUnderTheCeilingPassesBitForBit)
{
    const std::vector<float> tone = LimiterTone(kLimiterRate, MIXER_LIMIT_CEILING);
    const std::vector<float> out = Render(tone, AL_FORMAT_MONO_FLOAT32);
    for (int32_t i = 0; i < kLimiterRate; ++i) {
        ASSERT_EQ(out[2 * i], tone[i]) << i;
        ASSERT_EQ(out[2 * i + 1], tone[i]) << i;
    }
}

// 0.2 s at half scale, 1 s at twice full scale, then 2 s at half scale
// again: the loud second is a sine turned down, not a square cut off.
TEST_F(Limiter, ALoudToneIsTurnedDownSmoothlyAndKeepsItsShape)
{
    constexpr int32_t quietFrames = kLimiterRate / 5, loudFrames = kLimiterRate, afterFrames = 2 * kLimiterRate;
    constexpr int32_t total = quietFrames + loudFrames + afterFrames;
    std::vector<float> signal = LimiterTone(total, 0.5);
    const std::vector<float> loud = LimiterTone(total, 2.0);
    std::copy(loud.begin() + quietFrames, loud.begin() + quietFrames + loudFrames, signal.begin() + quietFrames);
    const std::vector<float> out = Render(signal, AL_FORMAT_MONO_FLOAT32);

    int32_t firstOver = -1;
    std::vector<std::pair<int32_t, float>> gains;  // (frame, out / in) where the input is not near zero
    for (int32_t i = 0; i < total; ++i) {
        ASSERT_LE(std::fabs(out[2 * i]), MIXER_LIMIT_CEILING * (1 + 1e-6f)) << i;
        ASSERT_EQ(out[2 * i], out[2 * i + 1]) << i;  // one gain for both channels
        if (firstOver < 0 && std::fabs(signal[i]) > MIXER_LIMIT_CEILING) firstOver = i;
        if (std::fabs(signal[i]) > 0.2f) {
            const float g = out[2 * i] / signal[i];
            ASSERT_GT(g, 0.0f) << i;  // the sign is kept
            ASSERT_LE(g, 1.0f) << i;
            gains.emplace_back(i, g);
        }
    }
    // The gain moves no faster than a ramp over the look-ahead window.
    for (size_t k = 1; k < gains.size(); ++k) {
        const float most = static_cast<float>(gains[k].first - gains[k - 1].first) / kLimiterWindow + 1e-4f;
        ASSERT_LE(std::fabs(gains[k].second - gains[k - 1].second), most) << gains[k].first;
    }
    // It starts falling before the first frame over the ceiling, which the
    // block's look-ahead saw coming.
    ASSERT_GT(firstOver, quietFrames);
    ASSERT_GE(firstOver % kLimiterBlock, kLimiterWindow);
    EXPECT_LT(out[2 * (firstOver - 1)] / signal[firstOver - 1], 0.9f);

    // Half a second into the loud part: a sine at the ceiling (its RMS
    // 0.707 of its peak; a flattened top would lift that towards 1), no
    // sample held at the top.
    const std::vector<float> steady(out.begin() + 2 * (quietFrames + loudFrames / 2),
                                    out.begin() + 2 * (quietFrames + loudFrames));
    float peak = 0;
    double squares = 0;
    for (float x : steady) {
        peak = std::max(peak, std::fabs(x));
        squares += static_cast<double>(x) * x;
    }
    const double rms = std::sqrt(squares / static_cast<double>(steady.size()));
    EXPECT_GT(peak, 0.97f * MIXER_LIMIT_CEILING);
    EXPECT_NEAR(rms / peak, std::sqrt(0.5), 0.01);
    EXPECT_LE(LimiterLongestTop(steady, 0, 2), 2);

    // After the loud part the gain climbs back without dipping, and the
    // last half second passes bit for bit.
    for (size_t k = 1; k < gains.size(); ++k) {
        if (gains[k - 1].first < quietFrames + loudFrames + kLimiterWindow) continue;
        ASSERT_GE(gains[k].second, gains[k - 1].second - 1e-6f) << gains[k].first;
    }
    for (int32_t i = total - kLimiterRate / 2; i < total; ++i) ASSERT_EQ(out[2 * i], signal[i]) << i;
}

// A jump from half scale to nearly four times full scale right at the start
// of a block (and, with short blocks, at many block starts): the limiter
// has no look-ahead into it, yet no sample goes over the ceiling, in floats
// or in 16 bits.
TEST_F(Limiter, APeakTheBlockBeforeCouldNotSeeStaysUnderTheCeiling)
{
    for (int32_t block : {1, 16, 512, 1600}) {
        for (uint32_t format : {AL_FORMAT_STEREO_FLOAT32, AL_FORMAT_STEREO16}) {
            SCOPED_TRACE(testing::Message()
                         << "block " << block << (format == AL_FORMAT_STEREO16 ? " 16-bit" : " float"));
            Open(format);
            const int32_t jump = 8 * 1600;  // a block start for every length above
            std::vector<float> signal(static_cast<size_t>(jump + 4800), 0.5f);
            for (size_t i = jump; i < signal.size(); ++i) signal[i] = i % 2 ? -3.7f : 3.7f;
            const std::vector<float> out = Render(signal, AL_FORMAT_MONO_FLOAT32, block);
            for (size_t i = 0; i < out.size(); ++i) {
                ASSERT_LE(std::fabs(out[i]), MIXER_LIMIT_CEILING * (1 + 1e-6f)) << i / 2;
                ASSERT_GT(out[i] * signal[i / 2], 0.0f) << i / 2;  // turned down, never to nothing or past zero
            }
            EXPECT_EQ(out[0], format == AL_FORMAT_STEREO16 ? 0.5f : signal[0]);  // untouched until the jump
        }
    }
}

TEST_F(Limiter, ALoudChannelTurnsTheOtherDownByTheSameGain)
{
    const std::vector<float> left = LimiterTone(kLimiterRate / 2, 1.8), right = LimiterTone(kLimiterRate / 2, 0.3, 700);
    std::vector<float> frames;
    for (size_t i = 0; i < left.size(); ++i) frames.insert(frames.end(), {left[i], right[i]});
    const std::vector<float> out = Render(frames, AL_FORMAT_STEREO_FLOAT32);
    int32_t compared = 0;
    float loudest = 0;  // the quiet side's largest gain once the loud side is going
    for (size_t i = 0; i < left.size(); ++i) {
        ASSERT_LE(std::fabs(out[2 * i]), MIXER_LIMIT_CEILING * (1 + 1e-6f)) << i;
        if (std::fabs(left[i]) < 0.2f || std::fabs(right[i]) < 0.05f) continue;
        ASSERT_NEAR(out[2 * i] / left[i], out[2 * i + 1] / right[i], 1e-4) << i;
        ++compared;
        if (i > kLimiterRate / 10) loudest = std::max(loudest, out[2 * i + 1] / right[i]);
    }
    EXPECT_GT(compared, 1000);
    EXPECT_LT(loudest, 0.6f);  // the quiet side really was turned down
}

// (A frame interpolated towards a non-finite one, even at weight 0, is not
// finite either.)
TEST_F(Limiter, NonFiniteSamplesBecomeSilence)
{
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<float> signal = {0.5f, 0.5f, std::nanf(""), 0.5f, 0.5f, inf, 0.5f, 0.5f, -inf, 0.5f, 1.9f, 0.5f};
    const std::vector<float> out = Render(signal, AL_FORMAT_MONO_FLOAT32);
    for (size_t i = 0; i < signal.size(); ++i) {
        ASSERT_TRUE(std::isfinite(out[2 * i])) << i;
        ASSERT_LE(std::fabs(out[2 * i]), MIXER_LIMIT_CEILING * (1 + 1e-6f)) << i;
        const bool touched = !std::isfinite(signal[i]) || (i + 1 < signal.size() && !std::isfinite(signal[i + 1]));
        if (touched) EXPECT_EQ(out[2 * i], 0.0f) << i;
        else EXPECT_GT(out[2 * i], 0.0f) << i;
    }
}

}  // namespace
