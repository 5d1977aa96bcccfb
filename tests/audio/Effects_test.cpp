// The bus effects driven with rendered samples: the biquad filters against the
// magnitude of their transfer function, the equaliser and its script bands,
// the compressor, bit-crusher, delay, reverb and tremolo, and effects placed
// in bus slots heard through the mixer and the real output driver.
#include <complex>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <thread>

#include "StructTest.h"
#include "audio/Audio_Bus.h"
#include "audio/Audio_BusStruct.h"
#include "audio/Audio_DelayReverb.h"
#include "audio/Audio_Dynamics.h"
#include "audio/Audio_Filters.h"
#include "audio/Audio_Voice.h"
#include "core/Code_Variable.h"
#include "core/Struct.h"
#include "core/Variable.h"
#include "core/ZBObjectBase.h"

namespace {

using audiotest::ALTest;

constexpr double kRate = 48000;
constexpr int32_t kSettle = 4800;
constexpr int32_t kBlock = 480;

// frames of a sine (0 Hz: a constant) on every channel.
std::vector<float> Sine(double hz, int32_t frames, int32_t channels = 2, double amplitude = 1.0)
{
    std::vector<float> out(static_cast<size_t>(frames) * static_cast<size_t>(channels));
    for (int32_t f = 0; f < frames; ++f) {
        const double v = hz == 0 ? amplitude : amplitude * std::sin(2 * std::numbers::pi * hz * f / kRate);
        for (int32_t c = 0; c < channels; ++c) out[static_cast<size_t>(f * channels + c)] = static_cast<float>(v);
    }
    return out;
}

// RMS of one channel from frame `from` on.
double Rms(const std::vector<float>& samples, int32_t channels, int32_t channel = 0, int32_t from = kSettle)
{
    double sum = 0;
    int64_t n = 0;
    for (size_t i = static_cast<size_t>(from * channels + channel); i < samples.size(); i += static_cast<size_t>(channels), ++n)
        sum += static_cast<double>(samples[i]) * samples[i];
    return n ? std::sqrt(sum / static_cast<double>(n)) : 0;
}

double Db(double ratio) { return 20 * std::log10(ratio); }

double Peak(const std::vector<float>& samples, size_t from = 0)
{
    double peak = 0;
    for (size_t i = from; i < samples.size(); ++i) peak = std::max(peak, std::fabs(static_cast<double>(samples[i])));
    return peak;
}

// Runs the effect over the samples in blocks, as a bus would.
std::vector<float> Processed(AudioEffect& effect, std::vector<float> samples, int32_t channels = 2, int32_t block = kBlock)
{
    const int32_t frames = static_cast<int32_t>(samples.size()) / channels;
    for (int32_t at = 0; at < frames; at += block)
        effect.Process(samples.data() + static_cast<size_t>(at * channels), channels, std::min(block, frames - at));
    return samples;
}

std::shared_ptr<AudioEffect> Make(int32_t kind, std::vector<double> parameters)
{
    return AudioEffect_Create(kind, parameters.data(), static_cast<int32_t>(parameters.size()));
}

// |H| at hz of the textbook biquad, computed here in double from the
// frequency, q and linear gain.
double BiquadMagnitude(int32_t kind, double f0, double q, double gain, double hz)
{
    const double w0 = 2 * std::numbers::pi * f0 / kRate, cs = std::cos(w0), sn = std::sin(w0);
    const double alpha = sn / (2 * q), A = std::sqrt(gain), beta = 2 * std::sqrt(A) * alpha;
    double b[3], a[3];
    switch (kind) {
    case AUDIO_EFFECT_LPF2: b[0] = (1 - cs) / 2, b[1] = 1 - cs, b[2] = (1 - cs) / 2, a[0] = 1 + alpha, a[1] = -2 * cs, a[2] = 1 - alpha; break;
    case AUDIO_EFFECT_HPF2: b[0] = (1 + cs) / 2, b[1] = -(1 + cs), b[2] = (1 + cs) / 2, a[0] = 1 + alpha, a[1] = -2 * cs, a[2] = 1 - alpha; break;
    case AUDIO_EFFECT_PEAK_EQ: b[0] = 1 + alpha * A, b[1] = -2 * cs, b[2] = 1 - alpha * A, a[0] = 1 + alpha / A, a[1] = -2 * cs, a[2] = 1 - alpha / A; break;
    case AUDIO_EFFECT_LO_SHELF:
        b[0] = A * ((A + 1) - (A - 1) * cs + beta), b[1] = 2 * A * ((A - 1) - (A + 1) * cs), b[2] = A * ((A + 1) - (A - 1) * cs - beta);
        a[0] = (A + 1) + (A - 1) * cs + beta, a[1] = -2 * ((A - 1) + (A + 1) * cs), a[2] = (A + 1) + (A - 1) * cs - beta;
        break;
    default:  // high shelf
        b[0] = A * ((A + 1) + (A - 1) * cs + beta), b[1] = -2 * A * ((A - 1) + (A + 1) * cs), b[2] = A * ((A + 1) + (A - 1) * cs - beta);
        a[0] = (A + 1) - (A - 1) * cs + beta, a[1] = 2 * ((A - 1) - (A + 1) * cs), a[2] = (A + 1) - (A - 1) * cs - beta;
        break;
    }
    const std::complex<double> z1 = std::polar(1.0, -2 * std::numbers::pi * hz / kRate), z2 = z1 * z1;
    return std::abs((b[0] + b[1] * z1 + b[2] * z2) / (a[0] + a[1] * z1 + a[2] * z2));
}

struct Effects : ALTest {};

TEST_F(Effects, FiltersShapeSinesAsTheirTransferFunctionSays)
{
    struct {
        int32_t kind;
        double freq, q, gain, hz;
        double lowDb, highDb;  // the figure the filter must reach
    } rows[] = {
        {AUDIO_EFFECT_LPF2, 500, 1.5, 1, 0, -0.01, 0.01},        // DC passes
        {AUDIO_EFFECT_LPF2, 500, 1.5, 1, 8000, -200, -40},       // 8 kHz falls by more than 40 dB
        {AUDIO_EFFECT_HPF2, 1500, 1.5, 1, 10000, -0.5, 0.5},     // 10 kHz passes
        {AUDIO_EFFECT_PEAK_EQ, 1000, 1, 4, 1000, 11.5, 12.5},    // +12 dB at the centre
        {AUDIO_EFFECT_LO_SHELF, 500, 1, 1, 1000, -1e-4, 1e-4},   // gain 1 is flat
        {AUDIO_EFFECT_HI_SHELF, 5000, 1, 1, 1000, -1e-4, 1e-4},
        {AUDIO_EFFECT_PEAK_EQ, 1500, 1, 1, 1000, -1e-4, 1e-4},
    };
    for (const auto& r : rows) {
        const auto filter = Make(r.kind, {0, r.freq, r.q, r.gain});
        const std::vector<float> in = Sine(r.hz, 48000);
        const std::vector<float> out = Processed(*filter, in);
        const double db = Db(Rms(out, 2) / Rms(in, 2));
        SCOPED_TRACE(testing::Message() << "kind " << r.kind << " at " << r.hz << " Hz: " << db << " dB");
        EXPECT_GE(db, r.lowDb);
        EXPECT_LE(db, r.highDb);
        EXPECT_NEAR(db, Db(BiquadMagnitude(r.kind, r.freq, r.q, r.gain, r.hz)), 0.05);
        EXPECT_NEAR(Rms(out, 2, 1), Rms(out, 2, 0), 1e-9);  // both channels alike
        if (r.gain == 1 && r.kind != AUDIO_EFFECT_LPF2 && r.kind != AUDIO_EFFECT_HPF2) {
            for (size_t i = 0; i < in.size(); ++i) ASSERT_NEAR(out[i], in[i], 1e-5) << i;
        }
    }
    // A high-pass passes no DC.
    const auto hpf = Make(AUDIO_EFFECT_HPF2, {0, 1500, 1.5});
    EXPECT_LT(Rms(Processed(*hpf, Sine(0, 48000)), 2), 1e-4);
}

TEST_F(Effects, FilterParametersAreClampedAtTheOutputRate)
{
    struct {
        uint32_t rate;
        int32_t index;
        float written, stored;
    } rows[] = {
        {48000, 1, 30000, 20000}, {22050, 1, 30000, 11025}, {48000, 1, 5, 10},
        {48000, 2, 0.5f, 1},      {48000, 3, 0, 0.000001f}, {48000, 2, NAN, 1},
    };
    for (const auto& r : rows) {
        Open(AL_FORMAT_STEREO_FLOAT32, r.rate);
        const auto peak = std::static_pointer_cast<BiquadEffect>(Make(AUDIO_EFFECT_PEAK_EQ, {0, 1000, 2, 2}));
        peak->SetParam(r.index, r.written);
        const float stored = r.index == 1 ? peak->Frequency() : r.index == 2 ? peak->Q() : peak->Gain();
        EXPECT_EQ(stored, r.stored) << r.rate << " " << r.index << " " << r.written;
    }
}

TEST_F(Effects, ABypassedFilterPassesItsInputAndKeepsItsState)
{
    const auto bypassed = Make(AUDIO_EFFECT_LPF2, {1, 500, 1.5});
    const auto twin = Make(AUDIO_EFFECT_LPF2, {0, 500, 1.5});
    const std::vector<float> in = Sine(3000, 960);
    EXPECT_EQ(Processed(*bypassed, in), in);
    Processed(*twin, in);
    bypassed->SetParam(0, 0);
    const std::vector<float> next = Sine(3000, 480);
    const std::vector<float> a = Processed(*bypassed, next), b = Processed(*twin, next);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, next);
}

TEST_F(Effects, AnEqualiserRunsItsLiveBandsAndABypassedOneReturnsItsInput)
{
    const auto eq = std::static_pointer_cast<EQEffect>(Make(AUDIO_EFFECT_EQ, {0}));
    const std::vector<float> in = Sine(300, 4800);
    EXPECT_EQ(Processed(*eq, in), in);  // no bands

    auto lpf = Make(AUDIO_EFFECT_LPF2, {0, 200, 1});
    auto peak = Make(AUDIO_EFFECT_PEAK_EQ, {0, 300, 1, 4});
    const auto twinLpf = Make(AUDIO_EFFECT_LPF2, {0, 200, 1});
    const auto twinPeak = Make(AUDIO_EFFECT_PEAK_EQ, {0, 300, 1, 4});
    EXPECT_TRUE(eq->SetBand(0, lpf));
    EXPECT_TRUE(eq->SetBand(5, peak));
    EXPECT_FALSE(eq->SetBand(8, peak));
    EXPECT_FALSE(eq->SetBand(-1, peak));
    // The bands in slot order on the same block.
    EXPECT_EQ(Processed(*eq, in), Processed(*twinPeak, Processed(*twinLpf, in)));

    // Bypassed: the input exactly, while the bands' state moves on.
    eq->SetParam(0, 1);
    EXPECT_EQ(Processed(*eq, in), in);
    Processed(*twinPeak, Processed(*twinLpf, in));
    eq->SetParam(0, 0);
    EXPECT_EQ(Processed(*eq, in), Processed(*twinPeak, Processed(*twinLpf, in)));

    // A band that has ended is skipped.
    lpf.reset();
    EXPECT_EQ(eq->Band(0), nullptr);
    EXPECT_EQ(Processed(*eq, in), Processed(*twinPeak, in));
}

TEST_F(Effects, TheCompressorSettlesAtTheRatiosLevelAndFollowsWhileBypassed)
{
    // A steady full-scale level: 18.06 dB over the threshold, reduced to
    // 18.06 / 4 dB over it, an output of 10^(-13.55 / 20) = 0.21.
    const std::vector<float> steady(2 * 48000, 1.0f);
    const auto compressor = Make(AUDIO_EFFECT_COMPRESSOR, {0, 1, 0.125, 4, 0.05, 0.25, 1});
    const std::vector<float> out = Processed(*compressor, steady);
    EXPECT_NEAR(Peak(out, out.size() / 2), 0.21, 0.01);
    EXPECT_NEAR(std::static_pointer_cast<CompressorEffect>(compressor)->Envelope(), 18.06, 0.05);
    // A full-scale sine: the detector follows the instantaneous level, so the
    // envelope settles lower and the peaks come out between that and -10 dB.
    const std::vector<float> loud = Sine(1000, 48000);
    const auto sine = Make(AUDIO_EFFECT_COMPRESSOR, {0, 1, 0.125, 4, 0.05, 0.25, 1});
    const std::vector<float> sineOut = Processed(*sine, loud);
    EXPECT_GT(Peak(sineOut, sineOut.size() / 2), 0.21);
    EXPECT_LT(Peak(sineOut, sineOut.size() / 2), 0.3);

    const auto quiet = Make(AUDIO_EFFECT_COMPRESSOR, {0, 1, 0.125, 4, 0.05, 0.25, 1});
    const std::vector<float> silence(9600, 0.0f);
    EXPECT_EQ(Processed(*quiet, silence), silence);

    // Bypassed: samples untouched, the level still followed; un-bypassed the
    // settled reduction applies at once.
    const auto follower = Make(AUDIO_EFFECT_COMPRESSOR, {1, 1, 0.125, 4, 0.05, 0.25, 1});
    EXPECT_EQ(Processed(*follower, steady), steady);
    follower->SetParam(0, 0);
    EXPECT_NEAR(Peak(Processed(*follower, std::vector<float>(2 * 480, 1.0f))), 0.21, 0.01);
}

TEST_F(Effects, TheBitCrusherHoldsAndQuantisesOnTheSignedGrid)
{
    // Resolution 2: positive values to steps of 1, the others to steps of 1/2.
    const std::vector<std::pair<float, float>> grid = {
        {0.4f, 0.0f}, {0.6f, 1.0f}, {1.0f, 1.0f}, {0.0f, 0.0f}, {-0.2f, 0.0f},
        {-0.3f, -0.5f}, {-0.6f, -0.5f}, {-0.8f, -1.0f}, {-1.5f, -1.0f}, {2.0f, 1.0f},
    };
    const auto crusher = Make(AUDIO_EFFECT_BITCRUSHER, {0, 1, 1, 2, 1});
    for (const auto& [in, out] : grid) {
        std::vector<float> block = {in, in};
        crusher->Process(block.data(), 2, 1);
        EXPECT_EQ(block[0], out) << in;
        EXPECT_EQ(block[1], out) << in;
    }

    // Factor 4: the output changes only every fourth frame.
    const auto holder = Make(AUDIO_EFFECT_BITCRUSHER, {0, 1, 4, 16, 1});
    std::vector<float> ramp(64);
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<float>(i) / 64.0f;
    const std::vector<float> held = Processed(*holder, ramp, 1);
    for (size_t i = 1; i < held.size(); ++i)
        EXPECT_EQ(held[i] != held[i - 1], i % 4 == 0) << i;

    // Gain 2 clips the crushed share of 0.75 to 1; the dry share keeps 0.75.
    const auto loud = Make(AUDIO_EFFECT_BITCRUSHER, {0, 2, 1, 8, 0.5});
    std::vector<float> block = {0.75f};
    loud->Process(block.data(), 1, 1);
    EXPECT_FLOAT_EQ(block[0], 0.5f * 0.75f + 0.5f * 1.0f);
}

TEST_F(Effects, RampsAndSmoothersReachTheirTargets)
{
    AudioRamp ramp(0.0f);
    ramp.Set(1.0f);
    for (int32_t frame = 1; frame <= 720; ++frame) {
        const float v = ramp.Next();
        ASSERT_NEAR(v, frame / 720.0f, 1e-4) << frame;
    }
    EXPECT_EQ(ramp.Next(), 1.0f);  // frame 721
    AudioSmoother smoother(0.0f);
    smoother.SetTarget(1.0f);
    float v = 0;
    for (int32_t frame = 0; frame < 100; ++frame) v = smoother.Next();
    EXPECT_NEAR(v, 1 - std::pow(std::exp(-2 * std::numbers::pi / 240), 100), 1e-4);
    EXPECT_NEAR(v, 0.927, 0.001);

    // The bit-crusher's mix moves from 0.8 to 0 linearly over 720 frames:
    // with a crushed share of 0 (input 0.4 at resolution 2), the output is
    // (1 - mix) x 0.4.
    const auto crusher = Make(AUDIO_EFFECT_BITCRUSHER, {0, 1, 1, 2, 0.8});
    crusher->SetParam(4, 0);
    const std::vector<float> out = Processed(*crusher, std::vector<float>(800, 0.4f), 1);
    EXPECT_NEAR(out[359], (1 - 0.8 * 360 / 720.0) * 0.4, 1e-4);
    EXPECT_EQ(out[720], 0.4f);
}

TEST_F(Effects, TheDelayRepeatsAtItsTimePlusOneFrame)
{
    const auto late = Make(AUDIO_EFFECT_DELAY, {0, 0, 0, 1});
    std::vector<float> impulse(2 * 8, 0.0f);
    impulse[0] = impulse[1] = 1;
    const std::vector<float> out = Processed(*late, impulse);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(out[2], 1.0f);
    EXPECT_EQ(out[3], 1.0f);
    EXPECT_EQ(out[4], 0.0f);

    const auto echo = Make(AUDIO_EFFECT_DELAY, {0, 0.5, 0.5, 1});
    std::vector<float> long_(2 * 80000, 0.0f);
    long_[0] = long_[1] = 1;
    const std::vector<float> repeats = Processed(*echo, long_);
    for (const auto& [frame, value] : std::vector<std::pair<int32_t, float>>{{24001, 1}, {48002, 0.5f}, {72003, 0.25f}}) {
        EXPECT_NEAR(repeats[static_cast<size_t>(2 * frame)], value, 1e-6) << frame;
        EXPECT_NEAR(repeats[static_cast<size_t>(2 * frame + 1)], value, 1e-6) << frame;
    }
    double elsewhere = 0;
    for (int32_t f = 0; f < 80000; ++f)
        if (f != 24001 && f != 48002 && f != 72003) elsewhere = std::max(elsewhere, std::fabs(double(repeats[static_cast<size_t>(2 * f)])));
    EXPECT_LT(elsewhere, 1e-6);

    // A block wider than the line (made for 2 channels): the extra channels
    // take the dry share only and the line is never indexed past its own.
    const auto narrow = Make(AUDIO_EFFECT_DELAY, {0, 0, 0, 0.25});
    std::vector<float> wide = {1, 1, 1, 1, 0, 0, 0, 0};
    narrow->Process(wide.data(), 4, 2);
    EXPECT_EQ(wide, (std::vector<float>{0.75f, 0.75f, 0.75f, 0.75f, 0.25f, 0.25f, 0, 0}));
}

TEST_F(Effects, TheReverbTailDecaysAndItsSizeSetsTheCombFeedback)
{
    const auto reverb = Make(AUDIO_EFFECT_REVERB1, {0, 0.7, 0.1, 1});
    std::vector<float> impulse(2 * 96000, 0.0f);
    impulse[0] = impulse[1] = 1;
    const std::vector<float> out = Processed(*reverb, impulse);
    std::vector<double> energy;
    for (int32_t w = 0; w < 8; ++w) {
        double e = 0;
        for (int32_t f = w * 12000; f < (w + 1) * 12000; ++f) e += double(out[static_cast<size_t>(2 * f)]) * out[static_cast<size_t>(2 * f)];
        energy.push_back(e);
    }
    EXPECT_GT(energy[0], 0);
    EXPECT_TRUE(std::isfinite(energy[0]));
    for (size_t w = 1; w < energy.size(); ++w) EXPECT_LT(energy[w], energy[w - 1]) << w;
    // The two channels' tunings differ.
    EXPECT_NE(Rms(out, 2, 0, 0), Rms(out, 2, 1, 0));

    struct { int32_t index; float value; float feedback, damp; } rows[] = {
        {1, 1, 0.98f, 0.04f}, {1, 0, 0.7f, 0.04f}, {1, -3, 0.7f, 0.04f}, {2, 1, 0.7f, 0.4f}, {2, NAN, 0.7f, 0},
    };
    for (const auto& r : rows) {
        const auto made = std::static_pointer_cast<Reverb1Effect>(Make(AUDIO_EFFECT_REVERB1, {0, 0, 0.1, 0.35}));
        made->SetParam(r.index, r.value);
        EXPECT_FLOAT_EQ(made->CombFeedback(), r.feedback) << r.index << " " << r.value;
        EXPECT_FLOAT_EQ(made->CombDamp(), r.damp) << r.index << " " << r.value;
    }
}

TEST_F(Effects, TheTremoloGatesAndSmoothsItsIntensity)
{
    // Square at 5 Hz, intensity 1: silent for 4,800 frames, open for 4,800,
    // with one table step (18.75 frames) of transition before each edge.
    const auto gate = Make(AUDIO_EFFECT_TREMOLO, {0, 5, 1, 0, 3});
    const std::vector<float> out = Processed(*gate, std::vector<float>(2 * 19200, 1.0f));
    for (int32_t f = 0; f < 19200; ++f) {
        const int32_t at = f % 9600;
        if (at >= 20 && at < 4780) {
            ASSERT_EQ(out[static_cast<size_t>(2 * f)], 0.0f) << f;
        } else if (at >= 4820 && at < 9580) {
            ASSERT_EQ(out[static_cast<size_t>(2 * f)], 1.0f) << f;
        }
    }
    // Offset 0.5 moves the right channel half a cycle.
    gate->SetParam(3, 0.5f);
    const std::vector<float> shifted = Processed(*gate, std::vector<float>(2 * 100, 1.0f));
    EXPECT_EQ(shifted[2 * 50], 0.0f);
    EXPECT_EQ(shifted[2 * 50 + 1], 1.0f);

    // Intensity from 0 to 1 follows the smoother: in the closed half the
    // output is 1 - intensity.
    const auto smooth = Make(AUDIO_EFFECT_TREMOLO, {0, 5, 0, 0, 3});
    smooth->SetParam(2, 1);
    const std::vector<float> rising = Processed(*smooth, std::vector<float>(2 * 100, 1.0f));
    EXPECT_NEAR(1 - rising[2 * 99], 0.927, 0.001);

    // Bypassed: unchanged, while the oscillators run on.
    const auto idle = Make(AUDIO_EFFECT_TREMOLO, {1, 5, 1, 0, 3});
    const std::vector<float> ones(2 * 4900, 1.0f);
    EXPECT_EQ(Processed(*idle, ones), ones);
    idle->SetParam(0, 0);
    EXPECT_EQ(Processed(*idle, std::vector<float>(2, 1.0f))[0], 1.0f);  // in the open half now
}

TEST_F(Effects, EveryKindIsMadeAndOthersAreNot)
{
    for (int32_t kind = 0; kind < AUDIO_EFFECT_KIND_COUNT; ++kind) {
        const int32_t id = g_pAudioBusManager->CreateEffect(kind, nullptr, 0);
        ASSERT_NE(id, -1) << kind;
        const auto effect = g_pAudioBusManager->FindEffect(id);
        ASSERT_NE(effect, nullptr);
        // Silence stays finite through every kind with its parameters unset.
        std::vector<float> block(2 * 480, 0.0f);
        effect->Process(block.data(), 2, 480);
        for (float v : block) ASSERT_TRUE(std::isfinite(v)) << kind;
    }
    EXPECT_EQ(g_pAudioBusManager->CreateEffect(12, nullptr, 0), -1);
    EXPECT_EQ(g_pAudioBusManager->CreateEffect(-1, nullptr, 0), -1);
    const int32_t eq = g_pAudioBusManager->CreateEffect(AUDIO_EFFECT_EQ, nullptr, 0);
    const int32_t gain = g_pAudioBusManager->CreateEffect(AUDIO_EFFECT_GAIN, nullptr, 0);
    EXPECT_TRUE(g_pAudioBusManager->SetEqualiserBand(eq, 7, gain));
    EXPECT_FALSE(g_pAudioBusManager->SetEqualiserBand(eq, 8, gain));
    EXPECT_FALSE(g_pAudioBusManager->SetEqualiserBand(gain, 0, eq));
    EXPECT_FALSE(g_pAudioBusManager->SetEqualiserBand(eq, 0, 999999));
}

// A bus other than the main one runs its chain only while an emitter is
// attached: the delay's repeat waits in the line meanwhile.
TEST_F(Effects, ABusWithoutEmittersMakesNoRepeatsUntilOneIsAttached)
{
    CAudioBusManager& manager = *g_pAudioBusManager;
    CAudioBus* bus = manager.FindBus(manager.CreateBus());
    bus->SetEffect(0, Make(AUDIO_EFFECT_DELAY, {0, 0, 0, 1}));
    CAudioEmitter emitter;
    auto block = [&](bool impulseAtEnd) {
        manager.PrepareBuffers(2, 2, 4);
        if (impulseAtEnd) bus->Buffer().Data()[6] = 1;
        std::vector<float> out(8, 0.0f);
        manager.MixBuses(out.data(), 2, 4);
        return out;
    };
    manager.AttachEmitter(&emitter, bus);
    EXPECT_EQ(block(true), std::vector<float>(8, 0.0f));  // the impulse is now in the line
    manager.AttachEmitterToMain(&emitter);
    EXPECT_EQ(block(false), std::vector<float>(8, 0.0f));
    manager.AttachEmitter(&emitter, bus);
    EXPECT_EQ(block(false)[0], 1.0f);  // resumes from the stored state
}

// Effect structs as scripts make and place them.
struct EffectStructs : audiotest::StructTest {
    static double BandNumber(ZBObjectBase* eq, const char* band, const char* name)
    {
        RValue b = Member(eq, band);
        RValue v = Member(ObjectOf(b), name);
        const double d = RValue_ToReal(&v);
        RValue_Release(&v);
        RValue_Release(&b);
        return d;
    }
    // The level change (dB) of a sine through the engine effect in slot 0 of
    // the main bus (processed under the mixer's lock, as the mixer does).
    static double MainSlotGainDb(double hz)
    {
        const std::vector<float> in = Sine(hz, 48000);
        std::vector<float> out;
        {
            std::lock_guard<std::mutex> lock(MixerMutex);
            out = Processed(*g_pAudioBusManager->MainBus()->GetEffect(0), in);
        }
        return Db(Rms(out, 2) / Rms(in, 2));
    }
};

TEST_F(EffectStructs, TheEqualiserMakesItsBandsAndTheyShapeThePlacedInstance)
{
    Start();
    Frame(0);
    struct {
        const char* band;
        double plain, withStruct;
    } gains[] = {
        {"loshelf", std::pow(10, 12 / 20.0), 1}, {"eq1", std::pow(10, -24 / 20.0), 1},
        {"eq2", 1, 1}, {"hishelf", std::pow(10, 18 / 20.0), 1},
    };
    ZBObjectBase* plain = Effect(AUDIO_EFFECT_EQ, {}, false);
    ZBObjectBase* empty = Effect(AUDIO_EFFECT_EQ, {}, true);
    for (const auto& g : gains) {
        EXPECT_NEAR(BandNumber(plain, g.band, "gain"), g.plain, 1e-5) << g.band;
        EXPECT_NEAR(BandNumber(empty, g.band, "gain"), g.withStruct, 1e-6) << g.band;
    }
    EXPECT_EQ(BandNumber(plain, "locut", "cutoff"), 10);
    EXPECT_EQ(BandNumber(plain, "hicut", "cutoff"), 20000);
    EXPECT_EQ(BandNumber(plain, "eq3", "freq"), 2000);
    EXPECT_EQ(BandNumber(plain, "hishelf", "type"), AUDIO_EFFECT_HI_SHELF);

    // Placed on the main bus, the default equaliser lifts the lows by its low
    // shelf (12 dB well below the 200 Hz corner, half of it at the corner,
    // where the -24 dB band at 500 Hz already cuts).
    Write(AudioBus_GetMain(), "effects", Struct(plain), 0);
    auto chain = [](double hz, double eq1Gain) {
        return Db(BiquadMagnitude(AUDIO_EFFECT_HPF2, 10, 1, 1, hz) * BiquadMagnitude(AUDIO_EFFECT_LO_SHELF, 200, 1, std::pow(10, 0.6), hz) *
                  BiquadMagnitude(AUDIO_EFFECT_PEAK_EQ, 500, 1, eq1Gain, hz) *
                  BiquadMagnitude(AUDIO_EFFECT_HI_SHELF, 5000, 1, std::pow(10, 0.9), hz) * BiquadMagnitude(AUDIO_EFFECT_LPF2, 20000, 1, 1, hz));
    };
    EXPECT_NEAR(MainSlotGainDb(50), 12, 0.5);
    EXPECT_NEAR(MainSlotGainDb(50), chain(50, std::pow(10, -1.2)), 0.05);
    EXPECT_NEAR(MainSlotGainDb(200), chain(200, std::pow(10, -1.2)), 0.05);
    const double before = MainSlotGainDb(500);
    EXPECT_NEAR(before, chain(500, std::pow(10, -1.2)), 0.05);

    // A band member write reaches the placed instance.
    RValue eq1 = Member(plain, "eq1");
    Write(ObjectOf(eq1), "gain", N(1));
    RValue_Release(&eq1);
    const double after = MainSlotGainDb(500);
    EXPECT_NEAR(after, chain(500, 1), 0.05);
    EXPECT_GT(after - before, 20);

    // Removing the equaliser from the slot takes its band instances with it.
    const auto placed = std::dynamic_pointer_cast<EQEffect>(g_pAudioBusManager->MainBus()->GetEffect(0));
    ASSERT_NE(placed, nullptr);
    std::vector<int32_t> ids = {placed->Id()};
    for (int32_t b = 0; b < EQ_BANDS; ++b) {
        ASSERT_NE(placed->Band(b), nullptr) << b;
        ids.push_back(placed->Band(b)->Id());
    }
    Write(AudioBus_GetMain(), "effects", Undefined(), 0);
    for (int32_t id : ids) EXPECT_EQ(g_pAudioBusManager->FindEffect(id), nullptr) << id;
}

// The whole path: voices through the mixer, the main bus's effect chain and
// SDL's disk audio driver into a file. The sound plays twice, the second time
// with a bit-crusher in the main bus's first slot.
TEST_F(EffectStructs, AnEffectInABusSlotChangesWhatTheOutputDriverWrites)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("ostrel-effects-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string file = (folder / "out.raw").string();
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "1", 1);
    driver.reset();  // restores the driver it replaced before the new one is chosen
    driver = std::make_unique<audiotest::AudioDriver>("disk");
    const int32_t sound = AddWave("tone", 4800);
    Start();
    ALCdevice_struct* device = alcGetContextsDevice(alcGetCurrentContext());
    ASSERT_NE(device, nullptr);
    const uint32_t format = device->format;
    const int32_t channels = static_cast<int32_t>(device->channels);

    auto playToEnd = [&] {
        const int32_t voice = PlaySound(sound);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (Number("audio_is_playing", {N(voice)}) != 0 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            Frame(0);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    };
    playToEnd();
    Write(AudioBus_GetMain(), "effects", Struct(Effect(AUDIO_EFFECT_BITCRUSHER, {{"resolution", 3}, {"factor", 1}, {"mix", 1}}, true)), 0);
    playToEnd();
    Audio_Shutdown();
    unsetenv("SDL_DISKAUDIOFILE");
    unsetenv("SDL_DISKAUDIODELAY");

    std::ifstream in(file, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove_all(folder);
    std::vector<float> left;
    if (format == AL_FORMAT_STEREO_FLOAT32 || format == AL_FORMAT_MONO_FLOAT32) {
        for (size_t i = 0; i + 4 <= bytes.size(); i += 4 * static_cast<size_t>(channels)) {
            float v;
            memcpy(&v, bytes.data() + i, 4);
            left.push_back(v);
        }
    } else {
        for (size_t i = 0; i + 2 <= bytes.size(); i += 2 * static_cast<size_t>(channels)) {
            int16_t v;
            memcpy(&v, bytes.data() + i, 2);
            left.push_back(v / 32768.0f);
        }
    }
    // The two sounding runs, and the level in the middle of each.
    std::vector<std::pair<size_t, size_t>> runs;
    for (size_t i = 0; i < left.size(); ++i) {
        if (left[i] == 0) continue;
        size_t end = i;
        while (end < left.size() && left[end] != 0) ++end;
        if (end - i > 1000) runs.emplace_back(i, end);
        i = end;
    }
    ASSERT_EQ(runs.size(), 2u) << left.size() << " frames written, format " << format << "\n" << Release();
    const float plain = left[(runs[0].first + runs[0].second) / 2];
    const float crushed = left[(runs[1].first + runs[1].second) / 2];
    // Without the effect the tone's own level; with it, the level rounded to
    // the 3-bit grid (steps of 1/3 above zero).
    EXPECT_GT(plain, 0.1f);
    EXPECT_LT(plain, 0.3f);
    EXPECT_NEAR(crushed, 1.0f / 3.0f, 1e-3);
}

}  // namespace
