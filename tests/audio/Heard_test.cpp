// What the player hears, read from the silent device's mixed blocks: the
// voice, sound, group, emitter and master gains multiplying into one level,
// distance falloff by the model chosen, and the pitch and start offsets in
// how long a sound lasts.
#include <cmath>
#include <functional>
#include <limits>

#include "MixTap.h"
#include "SoundTest.h"
#include "audio/Audio_Group.h"

namespace {


// Drives sounds through the script-level audio calls and checks the result in the blocks the tap
// collects, so each expectation covers the path from call to mixed sample. The tests follow one
// pattern: StartHearing() first, then play, change a setting, run frames and compare. Levels are
// ratios to a plain voice, which makes the expected numbers products of gains and distance
// factors. The falloff model, gains and pitches outlive a single voice, so table rows that share a
// sound or group put their settings back.
struct Heard : audiotest::Hearing<audiotest::SoundTest> {
    // The left channel after four frames (two whole blocks), against a plain voice's.
    double Heard4()
    {
        for (int32_t frame = 0; frame < 4; ++frame) Frame();
        // Dividing by the plain voice's level cancels the wave's own amplitude and the mixer's
        // fixed scaling, so 1 means unattenuated. Voices playing together add up.
        return tap.Level(0) / audiotest::kPlainVoiceLevel;
    }
    // The frames after the stop let the mix run on without the old voices, so the next case is not
    // measured with a remainder of the last one.
    void StopAll()
    {
        Call("audio_stop_all", {});
        for (int32_t frame = 0; frame < 4; ++frame) Frame();
    }
};

TEST_F(Heard, TheGainsOfVoiceSoundGroupEmitterAndListenerMultiply)
{
    const int32_t snd = AddWave("snd_long.wav", 480000);
    // The group rows below address group 0, so a group has to be registered before they run.
    Audio_AddGroup("audiogroup_default");
    StartHearing();
    const int32_t emitter = static_cast<int32_t>(Number("audio_emitter_create", {}));
    auto plain = [&] { PlaySound(snd); };
    auto atHalf = [&] { PlaySound(snd, 1, {N(0.5)}); };
    auto onEmitter = [&] { Number("audio_play_sound_on", {N(emitter), N(snd), N(0), N(1)}); };
    // One row: play starts the voice, set changes gains while it is already playing, and reset
    // undoes what would carry over to later rows. A gain kept by the voice itself needs no reset,
    // because the voice is stopped.
    struct Case {
        const char* name;
        std::function<void()> play, set, reset;
        double heard;
    } cases[] = {
        {"plain", plain, [] {}, [] {}, 1},
        {"voice", atHalf, [] {}, [] {}, 0.5},
        {"sound", plain, [&] { Call("audio_sound_gain", {N(snd), N(0.5), N(0)}); },
         [&] { Call("audio_sound_gain", {N(snd), N(1), N(0)}); }, 0.5},
        {"group", plain, [&] { Call("audio_group_set_gain", {N(0), N(0.5), N(0)}); },
         [&] { Call("audio_group_set_gain", {N(0), N(1), N(0)}); }, 0.5},
        {"emitter", onEmitter, [&] { Call("audio_emitter_gain", {N(emitter), N(0.5)}); },
         [&] { Call("audio_emitter_gain", {N(emitter), N(1)}); }, 0.5},
        {"master", plain, [&] { Call("audio_master_gain", {N(0.5)}); }, [&] { Call("audio_master_gain", {N(1)}); },
         0.5},
        {"all five", [&] { Number("audio_play_sound_on", {N(emitter), N(snd), N(0), N(1), N(0.5)}); },
         [&] {
             Call("audio_sound_gain", {N(snd), N(0.5), N(0)});
             Call("audio_group_set_gain", {N(0), N(0.5), N(0)});
             Call("audio_emitter_gain", {N(emitter), N(0.5)});
             Call("audio_set_master_gain", {N(0), N(0.5)});
         },
         [&] {
             Call("audio_sound_gain", {N(snd), N(1), N(0)});
             Call("audio_group_set_gain", {N(0), N(1), N(0)});
             Call("audio_emitter_gain", {N(emitter), N(1)});
             Call("audio_set_master_gain", {N(0), N(1)});
         },
         1.0 / 32},
        {"voice silenced", plain, [&] { Call("audio_sound_gain", {N(g_AudioVoices[0]->voiceId), N(-1), N(0)}); },
         [] {}, 0},
    };
    for (const Case& c : cases) {
        c.play();
        c.set();
        EXPECT_NEAR(Heard4(), c.heard, 1e-3) << c.name;
        c.reset();
        StopAll();
    }
    // A gain over time is heard half way at half the time.
    PlaySound(snd, 1, {N(0)});
    Call("audio_sound_gain", {N(g_AudioVoices[0]->voiceId), N(1), N(1000)});
    for (int32_t frame = 0; frame < 30; ++frame) Frame();
    EXPECT_NEAR(tap.Level(0, 1) / audiotest::kPlainVoiceLevel, 0.5, 0.05);
}

TEST_F(Heard, DistanceFallsOffByTheModelChosen)
{
    const int32_t snd = AddWave("snd_long.wav", 480000);
    StartHearing();
    // The voices sit on the z axis, so z is the distance from a listener at the origin and panning
    // does not enter the left channel's level. Inverse is reference / (reference + factor x (z -
    // reference)): 10 / (10 + 40) = 0.2 for z 50. Linear is 1 - factor x (z - reference) /
    // (maximum - reference): 1 - 45 / 90 = 0.5 for z 55. The clamped models first limit z 500 to
    // 100.
    struct Case {
        int32_t model;
        double z, reference, maximum, factor;
        double heard;
    } cases[] = {
        {0, 500, 10, 100, 1, 1},                     // none
        {1, 50, 10, 100, 1, 10.0 / 50},              // inverse
        {2, 500, 10, 100, 1, 10.0 / 100},            // inverse, clamped at the maximum
        {3, 55, 10, 100, 1, 0.5},                    // linear
        {4, 500, 10, 100, 1, 0},                     // linear, clamped
        {5, 40, 10, 100, 2, std::pow(40.0 / 10, -2)},  // exponent
        {12, 500, 10, 100, 1, 1},                    // unknown: no attenuation
    };
    for (const Case& c : cases) {
        Call("audio_falloff_set_model", {N(c.model)});
        const double voice = Number("audio_play_sound_at", {N(snd), N(0), N(0), N(c.z), N(c.reference), N(c.maximum),
                                                            N(c.factor), N(0), N(1)});
        ASSERT_GT(voice, 0) << c.model;
        EXPECT_NEAR(Heard4(), c.heard, 1e-3) << "model " << c.model;
        StopAll();
    }
    // An emitter falls off by its own distances, and moves its voices at the next tick.
    Call("audio_falloff_set_model", {N(1)});
    const int32_t emitter = static_cast<int32_t>(Number("audio_emitter_create", {}));
    Call("audio_emitter_position", {N(emitter), N(0), N(0), N(200)});
    ASSERT_GT(Number("audio_play_sound_on", {N(emitter), N(snd), N(0), N(1)}), 0);
    // The emitter has been given no falloff yet, so the expected 100 / 200 rests on a default
    // reference distance of 100.
    EXPECT_NEAR(Heard4(), 100.0 / 200, 1e-3);
    // The same voice keeps playing through this and the next change. Reference 50 at distance 200
    // gives 50 / (50 + 150) = 0.25, and at distance 400 it gives 0.125.
    Call("audio_emitter_falloff", {N(emitter), N(50), N(1000), N(1)});
    EXPECT_NEAR(Heard4(), 50.0 / 200, 1e-3);
    Call("audio_emitter_position", {N(emitter), N(0), N(0), N(400)});
    EXPECT_NEAR(Heard4(), 50.0 / 400, 1e-3);
}

// A plain voice is heard at its gain on a source that a positioned voice
// used before, whatever distance model and factor that one had.
TEST_F(Heard, APlainVoiceIsNotAttenuatedByTheDistancesOfTheVoiceBefore)
{
    const int32_t snd = AddWave("snd_long.wav", 480000);
    StartHearing();
    for (const int32_t model : {1, 3}) {
        Call("audio_falloff_set_model", {N(model)});
        ASSERT_GT(Number("audio_play_sound_at", {N(snd), N(0), N(0), N(20), N(10), N(100), N(0.5), N(0), N(1)}), 0);
        // The level is not checked here; the frames make the positioned voice actually play with
        // its distances before it is stopped.
        Heard4();
        StopAll();
        ASSERT_GT(PlaySound(snd, 1, {N(0.3)}), 0);
        // A second entry would mean the plain voice got another source, and the level below would
        // then prove nothing about leftovers. Reference 10 and factor 0.5 kept at distance 0 would
        // give 10 / (10 - 5) = 2 by the inverse formula, so 0.6 instead of 0.3.
        ASSERT_EQ(g_AudioVoices.size(), 1u);  // on the same source
        EXPECT_NEAR(Heard4(), 0.3, 1e-3) << "model " << model;
        StopAll();
    }
}

// Positions, velocities and orientations that are not finite are refused
// (said on the console) and leave what is heard as it was: they would turn
// the gains, and with them the whole mix, into NaN.
TEST_F(Heard, GeometryThatIsNotFiniteIsRefused)
{
    const int32_t snd = AddWave("snd_long.wav", 480000);
    StartHearing();
    Call("audio_falloff_set_model", {N(1)});
    const int32_t emitter = static_cast<int32_t>(Number("audio_emitter_create", {}));
    Call("audio_emitter_position", {N(emitter), N(0), N(0), N(200)});
    ASSERT_GT(Number("audio_play_sound_on", {N(emitter), N(snd), N(0), N(1)}), 0);
    ASSERT_GT(Number("audio_play_sound_at", {N(snd), N(0), N(0), N(50), N(10), N(100), N(1), N(0), N(1)}), 0);
    const double before = Heard4();
    // The two voices add: the emitter's gives 100 / 200 = 0.5 and the positioned one 10 / 50 =
    // 0.2.
    EXPECT_NEAR(before, 0.5 + 0.2, 1e-3);
    const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
    // One infinite value among finite ones must refuse the whole call. Taking over just the finite
    // part would turn the listener sideways and change the left channel.
    Call("audio_listener_orientation", {N(100), N(0), N(2), N(1), N(inf), N(0)});
    EXPECT_NEAR(Heard4(), before, 1e-3);
    EXPECT_NE(Release().find("audio_listener_orientation: the values must be finite numbers"), std::string::npos);
    Call("audio_listener_orientation", {N(0), N(0), N(1), N(0), N(1), N(0)});
    Call("audio_listener_velocity", {N(nan), N(0), N(0)});
    Call("audio_emitter_position", {N(emitter), N(0), N(nan), N(200)});
    Call("audio_emitter_velocity", {N(emitter), N(-inf), N(0), N(0)});
    EXPECT_NEAR(Heard4(), before, 1e-3);
    EXPECT_NE(Release().find("audio_listener_velocity: the values must be finite numbers"), std::string::npos);
    EXPECT_NE(Release().find("audio_emitter_position: the values must be finite numbers"), std::string::npos);
    EXPECT_NE(Release().find("audio_emitter_velocity: the values must be finite numbers"), std::string::npos);
    // Unlike the setters, playing is not refused: a voice is still returned, at the origin. The
    // inverse formula's denominator there is 10 + 1 x (0 - 10) = 0, so the check asks only for a
    // finite level.
    ASSERT_GT(Number("audio_play_sound_at", {N(snd), N(inf), N(0), N(0), N(10), N(100), N(1), N(0), N(1)}), 0);
    EXPECT_TRUE(std::isfinite(Heard4()));
    EXPECT_NE(Release().find("the position must be finite numbers; the sound plays at the origin\n"),
              std::string::npos);
}

TEST_F(Heard, PitchAndStartOffsetsChangeHowLongASoundLasts)
{
    const int32_t snd = AddWave("snd_half.wav", 24000);  // 0.5 s
    StartHearing();
    const int32_t emitter = static_cast<int32_t>(Number("audio_emitter_create", {}));
    struct Case {
        const char* name;
        std::function<void()> play;
        size_t frames;
    } cases[] = {
        {"plain", [&] { PlaySound(snd); }, 24000},
        {"offset", [&] { PlaySound(snd, 1, {N(1), N(0.25)}); }, 12000},
        {"voice pitch", [&] { PlaySound(snd, 1, {N(1), N(0), N(2)}); }, 12000},
        {"sound pitch",
         [&] {
             Call("audio_sound_pitch", {N(snd), N(0.5)});
             PlaySound(snd);
             Call("audio_sound_pitch", {N(snd), N(1)});  // reaches the playing voice too
             // Both pitch changes come before any frame is mixed, so the whole sound plays at 1 x
             // 0.5 and lasts 24000 / 0.5 = 48000 frames.
             Call("audio_sound_pitch", {N(g_AudioVoices[0]->voiceId), N(0.5)});
         },
         48000},
        {"emitter pitch",
         [&] {
             Call("audio_emitter_pitch", {N(emitter), N(2)});
             Number("audio_play_sound_on", {N(emitter), N(snd), N(0), N(1)});
         },
         12000},
        {"start position",
         [&] {
             Call("audio_sound_set_track_position", {N(snd), N(0.4)});
             PlaySound(snd);
             // Setting the sound's position back must not move the voice already started: it skips
             // 0.4 s, or 19200 frames, and has 4800 left.
             Call("audio_sound_set_track_position", {N(snd), N(0)});
         },
         4800},
    };
    for (const Case& c : cases) {
        // Taken before play, so that only this row's sound is counted.
        const size_t from = tap.Frames();
        c.play();
        // Seventy frames are about 1.17 s, longer than the longest row's 48000 sample frames (1
        // s). Each sound ends by itself, and no stop is needed between rows.
        for (int32_t frame = 0; frame < 70; ++frame) Frame();
        EXPECT_NEAR(static_cast<double>(tap.SoundingSince(from)), static_cast<double>(c.frames), 2) << c.name;
    }
}

}  // namespace
