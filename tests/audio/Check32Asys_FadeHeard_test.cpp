// Gain fades heard through the mixer whatever the frame rate: a fade given in
// milliseconds is half way at half its time and silent at its end, with the
// frames' lengths changing on the way.
#include <cmath>

#include "MixTap.h"
#include "SoundTest.h"

namespace {

using audiotest::kPlainVoiceLevel;

struct Check32AsysFadeHeard : audiotest::Hearing<audiotest::SoundTest> {
    // Runs frames of the given lengths (ms) until `ms` have passed.
    void Check32AsysRun(double ms, const std::vector<double>& frameMs)
    {
        double done = 0;
        for (size_t i = 0; done + 1e-9 < ms; ++i) {
            const double step = std::min(frameMs[i % frameMs.size()], ms - done);
            Frame(static_cast<int64_t>(std::llround(step * 1000000.0)));
            done += step;
        }
    }
};

TEST_F(Check32AsysFadeHeard, AFadeReachesItsGainAfterItsTimeAtAnyFrameRate)
{
    const int32_t snd = AddWave("snd_long.wav", 48000 * 20);
    StartHearing();
    struct Case {
        const char* name;
        bool onSound;  // the fade is the sound's, not the voice's
        std::vector<double> frameMs;
    } cases[] = {
        {"60 fps, voice", false, {1000.0 / 60}},
        {"20 fps, voice", false, {50}},
        {"changing rate, voice", false, {1000.0 / 60, 50, 4, 1000.0 / 30, 100}},
        {"changing rate, sound", true, {1000.0 / 60, 50, 4, 1000.0 / 30, 100}},
    };
    for (const Case& c : cases) {
        Call("audio_sound_gain", {N(snd), N(1), N(0)});
        const int32_t voice = PlaySound(snd);
        ASSERT_GT(voice, 0) << c.name;
        Check32AsysRun(100, {1000.0 / 60});
        EXPECT_NEAR(tap.Level(0), kPlainVoiceLevel, 1e-3) << c.name;
        const int32_t target = c.onSound ? snd : voice;
        Call("audio_sound_gain", {N(target), N(0), N(1000)});
        Check32AsysRun(500, c.frameMs);
        EXPECT_NEAR(Number("audio_sound_get_gain", {N(target)}), 0.5, 0.02) << c.name;
        // Heard as the last tick set it, at most one frame (here 100 ms) behind.
        EXPECT_NEAR(tap.Level(0, 48), kPlainVoiceLevel * 0.5, kPlainVoiceLevel * 0.1) << c.name;
        Check32AsysRun(500, c.frameMs);
        for (int32_t f = 0; f < 4; ++f) Frame();
        EXPECT_EQ(Number("audio_sound_get_gain", {N(target)}), 0) << c.name;
        EXPECT_EQ(tap.Level(0, 400), 0) << c.name;
        // Still playing, silently: a fade is no stop.
        EXPECT_EQ(Number("audio_is_playing", {N(voice)}), 1) << c.name;
        Call("audio_stop_sound", {N(voice)});
        for (int32_t f = 0; f < 3; ++f) Frame();
    }
}

// A gain given with no time, or a negative one, holds at once: the voices of
// a sound change in the same frame (0 ms) or with the next tick (negative).
TEST_F(Check32AsysFadeHeard, AGainWithNoTimeOrANegativeOneHoldsAtOnce)
{
    const int32_t snd = AddWave("snd_long.wav", 48000 * 20);
    StartHearing();
    for (const double ms : {0.0, -250.0}) {
        Call("audio_sound_gain", {N(snd), N(1), N(0)});
        const int32_t voice = PlaySound(snd);
        for (int32_t f = 0; f < 4; ++f) Frame();
        Call("audio_sound_gain", {N(snd), N(0.25), N(ms)});
        EXPECT_EQ(Number("audio_sound_get_gain", {N(snd)}), 0.25) << ms;
        for (int32_t f = 0; f < 6; ++f) Frame();
        EXPECT_NEAR(tap.Level(0, 400), kPlainVoiceLevel * 0.25, 1e-3) << ms;
        Call("audio_sound_gain", {N(voice), N(0.5), N(ms)});
        EXPECT_EQ(Number("audio_sound_get_gain", {N(voice)}), 0.5) << ms;
        for (int32_t f = 0; f < 6; ++f) Frame();
        EXPECT_NEAR(tap.Level(0, 400), kPlainVoiceLevel * 0.125, 1e-3) << ms;
        Call("audio_stop_sound", {N(voice)});
        for (int32_t f = 0; f < 3; ++f) Frame();
    }
}

}  // namespace
