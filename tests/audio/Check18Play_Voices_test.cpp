// Voices as game code plays and changes them with values it should not pass:
// a struct play request whose gain is not a number, below 0 or infinite,
// then faded. The mix is rendered and read back.
#include <cmath>

#include "MixTap.h"
#include "SoundTest.h"
#include "audio/Audio_Group.h"
#include "core/ZBObjectBase.h"

namespace {

struct Check18PlayVoices : audiotest::Hearing<audiotest::SoundTest> {
    int32_t snd = -1;

    void StartWithSound()
    {
        Audio_AddGroup("audiogroup_default");
        snd = AddWave("snd_a.wav", 4800);
        StartHearing();
    }
    // audio_play_sound_ext of a looping voice of the sound with this gain.
    int32_t A18_PlayExt(double gain)
    {
        RValue request;
        ZBObjectBase* o = RValue_SetNewStruct(&request);
        o->AddReal("sound", snd, 0);
        o->AddReal("loop", 1, 0);
        o->AddReal("gain", gain, 0);
        return static_cast<int32_t>(Number("audio_play_sound_ext", {request}));
    }
    bool A18_MixFinite()
    {
        std::lock_guard<std::mutex> hold(tap.lock);
        for (const float f : tap.samples)
            if (!std::isfinite(f)) return false;
        return true;
    }
};

// A struct request keeps its gain as given (it reads it back), but a fade
// from it starts where it is heard: from silence for a gain that is not a
// number or below 0, from the loudest gain for an infinite one. Half way
// through a one-second fade the voice is heard, not silent until the end.
TEST_F(Check18PlayVoices, AFadeFromAStructGainThatIsNoNumberIsHeard)
{
    StartWithSound();
    const struct {
        double gain, to;
    } cases[] = {{std::nan(""), 1}, {-1, 1}, {double(INFINITY), 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gain);
        const int32_t voice = A18_PlayExt(c.gain);
        ASSERT_GE(voice, AUDIO_VOICE_BASE);
        const double stored = Number("audio_sound_get_gain", {N(voice)});
        EXPECT_TRUE(stored == c.gain || (std::isnan(stored) && std::isnan(c.gain))) << stored;
        Frame();
        Call("audio_sound_gain", {N(voice), N(c.to), N(1000)});
        for (int32_t frame = 0; frame < 30; ++frame) Frame();
        const double level = tap.Level(0);
        EXPECT_GT(level, 0.1 * audiotest::kPlainVoiceLevel);
        EXPECT_LE(level, audiotest::kPlainVoiceLevel + 1e-3);
        const double halfway = Number("audio_sound_get_gain", {N(voice)});
        EXPECT_TRUE(std::isfinite(halfway)) << halfway;
        for (int32_t frame = 0; frame < 40; ++frame) Frame();
        EXPECT_NEAR(Number("audio_sound_get_gain", {N(voice)}), c.to, 1e-6);
        EXPECT_NEAR(tap.Level(0), c.to * audiotest::kPlainVoiceLevel, 1e-3);
        Call("audio_stop_sound", {N(voice)});
        for (int32_t frame = 0; frame < 3; ++frame) Frame();
    }
    EXPECT_TRUE(A18_MixFinite());
}

}  // namespace
