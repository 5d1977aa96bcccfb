// Gain fades from and to an infinite gain, of audio groups, sounds and voices.
#include <cmath>
#include <limits>

#include "MixTap.h"
#include "SoundTest.h"
#include "audio/Audio_Group.h"

namespace {

struct AudCheck8Groups : audiotest::Hearing<audiotest::SoundTest> {
    // The left channel over the last frame, against a plain voice's.
    double HeardNow()
    {
        Frame();
        return tap.Level(0, 800) / audiotest::kPlainVoiceLevel;
    }
};

// An infinite group gain is heard as the gain limit; a fade from it or to it
// stays a number all the way (infinity minus infinity is not one), so the
// sound is heard throughout and the gain query never answers NaN.
TEST_F(AudCheck8Groups, FadesFromAndToAnInfiniteGainStayNumbers)
{
    const int32_t snd = AddWave("snd_long.wav", 480000);
    Audio_AddGroup("audiogroup_default");
    StartHearing();
    ASSERT_GT(PlaySound(snd), 0);
    for (int32_t frame = 0; frame < 4; ++frame) Frame();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        double from, to;
    } cases[] = {{"down from infinity", inf, 1}, {"up to infinity", 1, inf}, {"infinity to infinity", inf, inf}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Call("audio_group_set_gain", {N(0), N(c.from), N(0)});
        EXPECT_NEAR(HeardNow(), 1, 1e-3);
        Call("audio_group_set_gain", {N(0), N(c.to), N(100)});
        for (int32_t frame = 0; frame < 8; ++frame) {
            EXPECT_NEAR(HeardNow(), 1, 1e-3) << frame;
            const double gain = Number("audio_group_get_gain", {N(0)});
            EXPECT_FALSE(std::isnan(gain)) << frame;
            EXPECT_GE(gain, 1) << frame;
        }
    }
}

// The same fades on a voice and on its sound asset.
TEST_F(AudCheck8Groups, VoiceAndSoundFadesFromAndToAnInfiniteGainStayNumbers)
{
    const int32_t snd = AddWave("snd_long.wav", 480000);
    StartHearing();
    const int32_t voice = PlaySound(snd);
    ASSERT_GT(voice, 0);
    for (int32_t frame = 0; frame < 4; ++frame) Frame();
    const double inf = std::numeric_limits<double>::infinity();
    for (const int32_t target : {voice, snd}) {
        SCOPED_TRACE(target == voice ? "voice" : "sound");
        for (const double to : {1.0, inf}) {
            Call("audio_sound_gain", {N(target), N(to == 1 ? inf : 1), N(0)});
            Call("audio_sound_gain", {N(target), N(to), N(100)});
            for (int32_t frame = 0; frame < 8; ++frame) {
                EXPECT_NEAR(HeardNow(), 1, 1e-3) << frame;
                const double gain = Number("audio_sound_get_gain", {N(target)});
                EXPECT_FALSE(std::isnan(gain)) << frame;
                EXPECT_GE(gain, 1) << frame;
            }
        }
    }
}

}  // namespace
