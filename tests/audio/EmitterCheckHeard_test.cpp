// Positioned sound as the player hears it: emitters and positions falling off
// by each model at the edges of their distances, left and right as the
// listener turns and moves, Doppler and emitter pitch in how long a sound
// lasts, and emitters freed while their sounds play.
#include <cmath>
#include <limits>

#include "MixTap.h"
#include "SoundTest.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

struct EmitterCheckHeard : audiotest::Hearing<audiotest::SoundTest> {
    void Run(int32_t frames = 4)
    {
        for (int32_t frame = 0; frame < frames; ++frame) Frame();
    }
    // Left or right after four frames, against a plain voice's.
    double Heard(int32_t channel = 0)
    {
        Run();
        return tap.Level(channel) / audiotest::kPlainVoiceLevel;
    }
    void StopAll()
    {
        Call("audio_stop_all", {});
        Run();
    }
    int32_t CreateEmitter() { return static_cast<int32_t>(Number("audio_emitter_create", {})); }
    double PlayOn(int32_t emitter, int32_t sound) { return Number("audio_play_sound_on", {N(emitter), N(sound), N(0), N(1)}); }
};

// Straight ahead (on the z axis) a voice is heard by its attenuation alone.
TEST_F(EmitterCheckHeard, FalloffAtTheEdgesOfItsDistances)
{
    const int32_t snd = AddWave("snd_long.wav", 480000);
    StartHearing();
    const double nan = std::nan("");
    struct Case {
        int32_t model;
        double z, reference, maximum, factor, heard;
    } cases[] = {
        {1, 50, 0, 100, 1, 1},                  // reference 0: no attenuation
        {5, 50, 0, 100, 1, 1},
        {7, 50, 0, 100, 1, 1},
        {2, 50, 100, 10, 1, 1},                 // maximum below the reference: clamped models give 1
        {4, 50, 100, 10, 1, 1},
        {6, 50, 100, 10, 1, 1},
        {7, 50, 100, 10, 1, 1},
        {3, 50, 100, 10, 1, 0},                 // linear, unclamped: 1 - (10 - 100) / (10 - 100)
        {3, 50, 10, 10, 1, 1},                  // linear with reference = maximum
        {8, 50, 10, 100, 1, std::sqrt(50.0 / 90) * 10 / 50},  // exponent fade
        {7, 100, 10, 100, 1, 0},                // fades to 0 at the maximum
        {1, 50, nan, 100, 1, 1},                // not a number: taken as 0
        {1, 50, 10, 100, nan, 1},
        {2, 50, 10, nan, 1, 1},                 // maximum 0, below the reference
        {1, 50, 10, kInf, 1, 0.2},              // an infinite maximum clamps nothing
        {1, 50, 10, 100, kInf, 0},
        {3, 50, 10, 100, -1, 1},                // factor below 0: taken as 0
        {-1, 50, 10, 100, 1, 1},                // unknown models attenuate nothing
        {9, 50, 10, 100, 1, 1},
    };
    for (const Case& c : cases) {
        Call("audio_falloff_set_model", {N(c.model)});
        ASSERT_GT(Number("audio_play_sound_at", {N(snd), N(0), N(0), N(c.z), N(c.reference), N(c.maximum), N(c.factor),
                                                 N(0), N(1)}),
                  0);
        EXPECT_NEAR(Heard(), c.heard, 1e-3) << "model " << c.model << " at " << c.z << ", " << c.reference << " / "
                                            << c.maximum << " / " << c.factor;
        StopAll();
    }
    // The same on an emitter, whose falloff reaches the voice at once.
    Call("audio_falloff_set_model", {N(2)});
    const int32_t emitter = CreateEmitter();
    Call("audio_emitter_position", {N(emitter), N(0), N(0), N(50)});
    ASSERT_GT(PlayOn(emitter, snd), 0);
    EXPECT_NEAR(Heard(), 1, 1e-3);  // the default reference 100 lies beyond it
    Call("audio_emitter_falloff", {N(emitter), N(10), N(20), N(1)});
    EXPECT_NEAR(Heard(), 0.5, 1e-3);
    Call("audio_emitter_falloff", {N(emitter), N(nan), N(kInf), N(-1)});
    EXPECT_NEAR(Heard(), 1, 1e-3);
}

// A voice that distance silences stays silent whatever its gain: an infinite
// gain times an attenuation of 0 is not a number, which must not come out as
// the maximum gain.
TEST_F(EmitterCheckHeard, AnInfiniteGainDoesNotWakeAVoiceThatDistanceSilences)
{
    const int32_t snd = AddWave("snd_long.wav", 480000);
    StartHearing();
    const int32_t emitter = CreateEmitter();
    Call("audio_emitter_falloff", {N(emitter), N(10), N(100), N(1)});
    struct Case {
        int32_t model;
        double z;
    } cases[] = {{4, 500}, {3, 100}, {7, 100}, {8, 300}};
    for (const Case& c : cases) {
        Call("audio_falloff_set_model", {N(c.model)});
        ASSERT_GT(PlayOn(emitter, snd), 0);
        Call("audio_emitter_position", {N(emitter), N(0), N(0), N(c.z)});
        Call("audio_emitter_gain", {N(emitter), N(kInf)});
        EXPECT_NEAR(Heard(), 0, 1e-6) << "model " << c.model;
        // Nearer, the gain limit bounds it.
        Call("audio_emitter_position", {N(emitter), N(0), N(0), N(10)});
        EXPECT_NEAR(Heard(), 1, 1e-3) << "model " << c.model;
        Call("audio_emitter_gain", {N(emitter), N(1)});
        StopAll();
    }
}

// With the default orientation (looking along +z, up +y) the right ear points
// along -x. Beyond the reference distance a source is panned fully; nearer, or
// above the listener, it is heard partly from all around.
TEST_F(EmitterCheckHeard, LeftAndRightFollowTheListener)
{
    const int32_t snd = AddWave("snd_long.wav", 480000);
    StartHearing();
    Call("audio_falloff_set_model", {N(0)});
    const int32_t emitter = CreateEmitter();
    ASSERT_GT(PlayOn(emitter, snd), 0);
    const double full = std::sqrt(2.0), ambient = 0.5;  // the ambient part 1/sqrt(2) against cos(pi/4)
    struct Case {
        const char* name;
        double ex, ey, ez, lx, atZ;
        double left, right;
    } cases[] = {
        {"at +x", 100, 0, 0, 0, 1, full, 0},
        {"at -x", -100, 0, 0, 0, 1, 0, full},
        {"turned round", 100, 0, 0, 0, -1, 0, full},
        {"listener beyond it", 100, 0, 0, 200, 1, 0, full},
        {"straight ahead", 0, 0, 100, 0, 1, 1, 1},
        {"above", 0, 300, 0, 0, 1, 1, 1},
        {"half the reference to -x", -50, 0, 0, 0, 1, ambient, (0.5 + 0.5 / std::sqrt(2.0)) * full},
    };
    for (const Case& c : cases) {
        Call("audio_emitter_position", {N(emitter), N(c.ex), N(c.ey), N(c.ez)});
        Call("audio_listener_position", {N(c.lx), N(0), N(0)});
        Call("audio_listener_orientation", {N(0), N(0), N(c.atZ), N(0), N(1), N(0)});
        Run();
        EXPECT_NEAR(Heard(0), c.left, 1e-3) << c.name;
        EXPECT_NEAR(tap.Level(1) / audiotest::kPlainVoiceLevel, c.right, 1e-3) << c.name;
    }
    // A listener mask that shares no bit with the device's silences it at once.
    Call("audio_emitter_position", {N(emitter), N(0), N(0), N(100)});
    Call("audio_emitter_set_listener_mask", {N(emitter), N(2)});
    EXPECT_NEAR(Heard(0), 0, 1e-6);
    Call("audio_emitter_set_listener_mask", {N(emitter), N(3)});
    EXPECT_NEAR(Heard(0), 1, 1e-3);
}

// A 4800-frame sound lasts 4800 frames over the Doppler ratio and the pitch:
// (c - vl) / (c - vs) with c = 343.3 and the speeds toward the other one.
TEST_F(EmitterCheckHeard, DopplerAndPitchChangeHowLongASoundLasts)
{
    const int32_t snd = AddWave("snd_short.wav", 4800);
    StartHearing();
    const int32_t emitter = CreateEmitter();
    Call("audio_emitter_position", {N(emitter), N(0), N(0), N(10)});
    const double c = 343.3;
    struct Case {
        const char* name;
        double emitterVz, listenerVz, pitch, ratio;
    } cases[] = {
        {"still", 0, 0, 1, 1},
        {"emitter toward", -100, 0, 1, c / (c - 100)},
        {"emitter away", 100, 0, 1, c / (c + 100)},
        {"listener toward", 0, 100, 1, (c + 100) / c},
        {"emitter pitch", 0, 0, 2, 2},
        {"both", -100, 0, 0.5, 0.5 * c / (c - 100)},
    };
    for (const Case& k : cases) {
        Call("audio_emitter_velocity", {N(emitter), N(0), N(0), N(k.emitterVz)});
        Call("audio_listener_velocity", {N(0), N(0), N(k.listenerVz)});
        Call("audio_emitter_pitch", {N(emitter), N(k.pitch)});
        const size_t from = tap.Frames();
        ASSERT_GT(PlayOn(emitter, snd), 0);
        Run(40);
        EXPECT_NEAR(static_cast<double>(tap.SoundingSince(from)), 4800 / k.ratio, 2) << k.name;
    }
}

// Freeing an emitter stops its sounds; its slot comes back with the defaults,
// and neither the new emitter's settings nor a play on the freed index reach
// the sound that played there.
TEST_F(EmitterCheckHeard, AnEmitterFreedWhileItsSoundPlays)
{
    const int32_t snd = AddWave("snd_long.wav", 480000);
    StartHearing();
    const int32_t emitter = CreateEmitter();
    Call("audio_emitter_gain", {N(emitter), N(0.5)});
    const double voice = PlayOn(emitter, snd);
    ASSERT_GT(voice, 0);
    EXPECT_NEAR(Heard(), 0.5, 1e-3);
    Call("audio_emitter_free", {N(emitter)});
    EXPECT_EQ(Number("audio_is_playing", {N(voice)}), 0);
    EXPECT_NEAR(Heard(), 0, 1e-6);
    EXPECT_EQ(PlayOn(emitter, snd), -1);
    EXPECT_NE(Release().find("Error: No emitter found for index 0\n"), std::string::npos);
    EXPECT_NEAR(Heard(), 0, 1e-6);
    ASSERT_EQ(CreateEmitter(), emitter);
    EXPECT_EQ(Number("audio_emitter_get_gain", {N(emitter)}), 1);
    Call("audio_emitter_pitch", {N(emitter), N(2)});
    EXPECT_NEAR(Heard(), 0, 1e-6);
    ASSERT_GT(PlayOn(emitter, snd), 0);
    EXPECT_NEAR(Heard(), 1, 1e-3);
}

}  // namespace
