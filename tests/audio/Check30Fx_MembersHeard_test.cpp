// Effect struct members written while a voice plays on the main bus, heard
// through the mixer: each write reaches its own parameter of the placed
// instance, and the settled level is what the effect's formulas give for the
// values written so far (a steady level for the dynamics and time effects,
// a 1 kHz tone for the filters).
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <memory>
#include <numbers>
#include <vector>

#include "MixTap.h"
#include "StructTest.h"
#include "audio/Audio_Bus.h"
#include "audio/Audio_BusStruct.h"

namespace check30fxmembers {

// The level of the steady voice on each channel (a quarter of full scale
// through the centre pan).
constexpr double kCheck30FxDry = audiotest::kPlainVoiceLevel;

// The compressor's settled output for a steady level: the envelope reaches
// the level's decibels above the threshold, of which 1 / ratio remain.
double Check30FxCompressed(double level, double ingain, double threshold, double ratio, double outgain)
{
    const double t = level * ingain;
    const double over = std::max(0.0, 20 * std::log10(t) - 20 * std::log10(threshold));
    return t * std::pow(10.0, (over / ratio - over) / 20) * outgain;
}

// A held sample on the signed grid of the resolution (Part: positive values
// in steps of 1 / (2^(bits-1) - 1)).
double Check30FxCrushed(double level, double gain, int32_t bits)
{
    const double steps = std::pow(2.0, bits - 1) - 1;
    return std::round(std::min(1.0, level * gain) * steps) / steps;
}

double Check30FxReverbed(double level, double size) { return 8 * 0.015 * level / (1 - (size * 0.28 + 0.7)); }

struct Check30FxMembersHeard : audiotest::Hearing<audiotest::StructTest> {
    // Mixes long enough for envelopes, ramps, smoothers and repeats to settle.
    void Settle()
    {
        for (int32_t i = 0; i < 150; ++i) Frame();
    }
    // The root mean square of the left channel over the last 4800 frames
    // (a whole number of cycles of a 1 kHz tone).
    double Rms()
    {
        std::lock_guard<std::mutex> hold(tap.lock);
        const size_t end = tap.samples.size() / 2, frames = 4800;
        double sum = 0;
        for (size_t i = end - frames; i < end; ++i) sum += static_cast<double>(tap.samples[2 * i]) * tap.samples[2 * i];
        return std::sqrt(sum / static_cast<double>(frames));
    }
    // The left channel over the last 9600 frames (a whole tremolo cycle at
    // 5 Hz): its mean and its smallest sample.
    std::pair<double, double> Heard()
    {
        std::lock_guard<std::mutex> hold(tap.lock);
        const size_t end = tap.samples.size() / 2, frames = 9600;
        double sum = 0, least = 1e9;
        for (size_t i = end - frames; i < end; ++i) {
            sum += tap.samples[2 * i];
            least = std::min(least, static_cast<double>(tap.samples[2 * i]));
        }
        return {sum / static_cast<double>(frames), least};
    }
};

struct Check30FxStep {
    const char* member;  // null: the level as made
    double value;
    double mean;   // expected, as a level
    double least;  // expected smallest sample; negative: not checked
};

struct Check30FxCase {
    int32_t kind;
    std::vector<std::pair<const char*, double>> made;
    std::vector<Check30FxStep> steps;
};

TEST_F(Check30FxMembersHeard, EachMemberWriteIsHeardThroughItsOwnParameter)
{
    const int32_t snd = AddWave("snd_fx_members.wav", 48000 * 120);
    StartHearing();
    const double x = kCheck30FxDry;
    const std::vector<Check30FxCase> cases = {
        {AUDIO_EFFECT_GAIN, {{"gain", 0.5}}, {{nullptr, 0, 0.5 * x, -1}, {"gain", 2, 2 * x, -1}, {"bypass", 1, x, -1}}},
        {AUDIO_EFFECT_COMPRESSOR,
         {{"threshold", 0.05}, {"ratio", 4}},
         {{nullptr, 0, Check30FxCompressed(x, 1, 0.05, 4, 1), -1},
          {"ingain", 0.5, Check30FxCompressed(x, 0.5, 0.05, 4, 1), -1},
          {"outgain", 2, Check30FxCompressed(x, 0.5, 0.05, 4, 2), -1},
          {"ratio", 10, Check30FxCompressed(x, 0.5, 0.05, 10, 2), -1},
          {"threshold", 0.02, Check30FxCompressed(x, 0.5, 0.02, 10, 2), -1},
          {"threshold", 1, 0.5 * x * 2, -1}}},
        {AUDIO_EFFECT_BITCRUSHER,
         {{"resolution", 4}, {"mix", 1}, {"factor", 1}},
         {{nullptr, 0, Check30FxCrushed(x, 1, 4), -1},
          {"gain", 2, Check30FxCrushed(x, 2, 4), -1},
          {"resolution", 8, Check30FxCrushed(x, 2, 8), -1},
          {"mix", 0.5, 0.5 * x + 0.5 * Check30FxCrushed(x, 2, 8), -1},
          {"factor", 7, 0.5 * x + 0.5 * Check30FxCrushed(x, 2, 8), -1}}},
        // A steady level comes back from the line 1 / (1 - feedback) times.
        {AUDIO_EFFECT_DELAY,
         {{"time", 0.1}, {"feedback", 0}, {"mix", 1}},
         {{nullptr, 0, x, -1}, {"feedback", 0.5, 2 * x, -1}, {"mix", 0.5, 1.5 * x, -1}, {"time", 0.3, 1.5 * x, -1}}},
        // A square wave: the gain is 1 - intensity for half the cycle.
        {AUDIO_EFFECT_TREMOLO,
         {{"rate", 5}, {"intensity", 1}, {"shape", 3}},
         {{nullptr, 0, 0.5 * x, 0}, {"intensity", 0.5, 0.75 * x, 0.5 * x}, {"intensity", 0, x, x}}},
        // On a steady level each comb settles at its input over 1 - feedback
        // (feedback = size x 0.28 + 0.7) whatever the damping, and the
        // all-passes pass it unchanged: eight combs of 0.015 of the input.
        {AUDIO_EFFECT_REVERB1,
         {{"size", 0.5}, {"mix", 1}},
         {{nullptr, 0, Check30FxReverbed(x, 0.5), -1},
          {"size", 0.25, Check30FxReverbed(x, 0.25), -1},
          {"damp", 1, Check30FxReverbed(x, 0.25), -1},
          {"mix", 0.5, 0.5 * x + 0.5 * Check30FxReverbed(x, 0.25), -1},
          {"mix", 0, x, x}}},
    };
    ASSERT_GT(PlaySound(snd), 0);
    for (const Check30FxCase& c : cases) {
        ZBObjectBase* effect = Effect(c.kind, c.made);
        ASSERT_NE(effect, nullptr) << c.kind;
        EXPECT_FALSE(Write(AudioBus_GetMain(), "effects", Struct(effect), 2));
        for (const Check30FxStep& s : c.steps) {
            if (s.member) {
                EXPECT_FALSE(Write(effect, s.member, N(s.value)));
            }
            Settle();
            const auto [mean, least] = Heard();
            const char* member = s.member ? s.member : "(as made)";
            EXPECT_NEAR(mean, s.mean, 2e-3 * x) << "kind " << c.kind << " " << member << " " << s.value;
            if (s.least >= 0) {
                EXPECT_NEAR(least, s.least, 2e-3 * x) << "kind " << c.kind << " " << member;
            }
        }
        EXPECT_FALSE(Write(AudioBus_GetMain(), "effects", Undefined(), 2));
    }
    Settle();
    EXPECT_NEAR(Heard().first, x, 1e-4);
}

// The magnitude at hz of a filter of the kind at 48 kHz, from the Part's
// coefficient table in double precision (gain 1 for the low- and high-pass).
double Check30FxBiquad(int32_t kind, double f0, double q, double gain, double hz)
{
    const double w0 = 2 * std::numbers::pi * f0 / 48000, cs = std::cos(w0), sn = std::sin(w0);
    const double alpha = sn / (2 * q), A = std::sqrt(gain), beta = 2 * std::sqrt(A) * alpha;
    double b[3], a[3];
    switch (kind) {
    case AUDIO_EFFECT_LPF2:
        b[0] = (1 - cs) / 2, b[1] = 1 - cs, b[2] = (1 - cs) / 2, a[0] = 1 + alpha, a[1] = -2 * cs, a[2] = 1 - alpha;
        break;
    case AUDIO_EFFECT_HPF2:
        b[0] = (1 + cs) / 2, b[1] = -(1 + cs), b[2] = (1 + cs) / 2, a[0] = 1 + alpha, a[1] = -2 * cs, a[2] = 1 - alpha;
        break;
    case AUDIO_EFFECT_PEAK_EQ:
        b[0] = 1 + alpha * A, b[1] = -2 * cs, b[2] = 1 - alpha * A;
        a[0] = 1 + alpha / A, a[1] = -2 * cs, a[2] = 1 - alpha / A;
        break;
    case AUDIO_EFFECT_LO_SHELF:
        b[0] = A * ((A + 1) - (A - 1) * cs + beta), b[1] = 2 * A * ((A - 1) - (A + 1) * cs);
        b[2] = A * ((A + 1) - (A - 1) * cs - beta);
        a[0] = (A + 1) + (A - 1) * cs + beta, a[1] = -2 * ((A - 1) + (A + 1) * cs),
        a[2] = (A + 1) + (A - 1) * cs - beta;
        break;
    default:
        b[0] = A * ((A + 1) + (A - 1) * cs + beta), b[1] = -2 * A * ((A - 1) + (A + 1) * cs);
        b[2] = A * ((A + 1) + (A - 1) * cs - beta);
        a[0] = (A + 1) - (A - 1) * cs + beta, a[1] = 2 * ((A - 1) - (A + 1) * cs), a[2] = (A + 1) - (A - 1) * cs - beta;
        break;
    }
    const std::complex<double> z1 = std::polar(1.0, -2 * std::numbers::pi * hz / 48000), z2 = z1 * z1;
    return std::abs((b[0] + b[1] * z1 + b[2] * z2) / (a[0] + a[1] * z1 + a[2] * z2));
}

struct Check30FxFilterStep {
    const char* member;  // null: the filter as made
    double value;
    double freq, q, gain;  // the filter's values from this step on
};

struct Check30FxFilterCase {
    int32_t kind;
    std::vector<std::pair<const char*, double>> made;
    std::vector<Check30FxFilterStep> steps;
};

// A 1 kHz tone through each filter kind on the main bus, its frequency, q and
// gain members written one at a time: the tone's level follows the
// filter's magnitude for the values written so far.
TEST_F(Check30FxMembersHeard, EachFilterMemberMovesTheResponseItNames)
{
    const uint32_t frames = 48000 * 60;
    std::vector<int16_t> pcm(frames);
    for (uint32_t i = 0; i < frames; ++i)
        pcm[i] = static_cast<int16_t>(std::lround(3276.7 * std::sin(2 * std::numbers::pi * 1000.0 * i / 48000)));
    const std::vector<uint8_t> wave = Pack_WaveImage(1, 16, 48000, audiotest::Le16(pcm));
    auto stored = std::make_unique<std::vector<uint8_t>>(4);
    const uint32_t size = static_cast<uint32_t>(wave.size());
    memcpy(stored->data(), &size, 4);
    stored->insert(stored->end(), wave.begin(), wave.end());
    data.push_back(std::move(stored));
    SoundDesc d;
    d.fileName = "snd_fx_tone.wav";
    d.kind = 101;
    Audio_AddSound(&d);
    g_AudioSoundAssets.back()->storedData = data.back()->data();
    const int32_t snd = static_cast<int32_t>(g_AudioSoundAssets.size()) - 1;
    StartHearing();

    const std::vector<Check30FxFilterCase> cases = {
        {AUDIO_EFFECT_LPF2,
         {{"cutoff", 1000}, {"q", 1}},
         {{nullptr, 0, 1000, 1, 1}, {"q", 4, 1000, 4, 1}, {"cutoff", 4000, 4000, 4, 1}, {"cutoff", 300, 300, 4, 1}}},
        {AUDIO_EFFECT_HPF2,
         {{"cutoff", 1000}, {"q", 1}},
         {{nullptr, 0, 1000, 1, 1}, {"q", 2, 1000, 2, 1}, {"cutoff", 250, 250, 2, 1}, {"cutoff", 3000, 3000, 2, 1}}},
        {AUDIO_EFFECT_PEAK_EQ,
         {{"freq", 1000}, {"q", 1}, {"gain", 4}},
         {{nullptr, 0, 1000, 1, 4},
          {"gain", 0.25, 1000, 1, 0.25},
          {"freq", 1500, 1500, 1, 0.25},
          {"q", 3, 1500, 3, 0.25}}},
        {AUDIO_EFFECT_LO_SHELF,
         {{"freq", 1000}, {"q", 1}, {"gain", 4}},
         {{nullptr, 0, 1000, 1, 4},
          {"freq", 2500, 2500, 1, 4},
          {"gain", 0.25, 2500, 1, 0.25},
          {"q", 2, 2500, 2, 0.25}}},
        {AUDIO_EFFECT_HI_SHELF,
         {{"freq", 1000}, {"q", 1}, {"gain", 4}},
         {{nullptr, 0, 1000, 1, 4}, {"freq", 400, 400, 1, 4}, {"gain", 0.25, 400, 1, 0.25}, {"q", 2, 400, 2, 0.25}}},
    };
    ASSERT_GT(PlaySound(snd), 0);
    Settle();
    const double dry = Rms();
    ASSERT_GT(dry, 0.04);
    for (const Check30FxFilterCase& c : cases) {
        ZBObjectBase* filter = Effect(c.kind, c.made);
        ASSERT_NE(filter, nullptr) << c.kind;
        EXPECT_FALSE(Write(AudioBus_GetMain(), "effects", Struct(filter), 5));
        for (const Check30FxFilterStep& s : c.steps) {
            if (s.member) {
                EXPECT_FALSE(Write(filter, s.member, N(s.value)));
            }
            Settle();
            const double expected = Check30FxBiquad(c.kind, s.freq, s.q, s.gain, 1000);
            EXPECT_NEAR(Rms() / dry, expected, 5e-3 * expected)
                << "kind " << c.kind << " " << (s.member ? s.member : "(as made)") << " " << s.value;
        }
        EXPECT_FALSE(Write(AudioBus_GetMain(), "effects", Undefined(), 5));
    }
}

}  // namespace check30fxmembers
