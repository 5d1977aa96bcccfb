// Voices started with values that a parameter struct passes unchanged: what is
// heard does not depend on what the voice slot played before.
#include <cmath>

#include "MixTap.h"
#include "StructTest.h"

namespace {

// A 16-bit sample of 8192 is a quarter of full scale; a plain mono voice
// reaches each stereo channel at cos(pi/4).
constexpr double kVoiceHeardLevel = 0.25 * 0.70710678118654752;

struct AudioCheckVoice : audiotest::StructTest {
    audiotest::MixTap tap;  // outlives the device, which TearDown closes

    void StartHearing()
    {
        tap.Attach();
        Start();
        audiotest::MixTap::Detach();
        Frame(0);
    }
    // audio_play_sound_ext with a struct of these members.
    double PlayExt(std::vector<std::pair<const char*, double>> members)
    {
        RValue params;
        ZBObjectBase* p = RValue_SetNewStruct(&params);
        for (const auto& [name, value] : members) p->AddReal(name, value, 0);
        return Number("audio_play_sound_ext", {params});
    }
};

// audio_play_sound_ext hands a negative gain or pitch to the core as it is;
// the source refuses such values, so the voice would keep the gain or pitch
// of the voice its slot played last. The source gets 0 instead, as the other
// play built-ins make such values.
TEST_F(AudioCheckVoice, ANegativeGainOrPitchFromAStructIsZero)
{
    const int32_t shortSound = AddWave("snd_short.wav", 2400);  // 50 ms
    const int32_t longSound = AddWave("snd_long.wav", 480000);
    StartHearing();
    // The slot's last voice ends by itself at gain 1 and pitch 2.
    ASSERT_GT(PlayExt({{"sound", shortSound}, {"pitch", 2}}), 0);
    for (int32_t frame = 0; frame < 8; ++frame) Frame();
    ASSERT_EQ(Number("audio_is_playing", {N(shortSound)}), 0);
    const double voice = PlayExt({{"sound", longSound}, {"gain", -2}, {"pitch", -1}});
    ASSERT_GT(voice, 0);
    ASSERT_EQ(g_AudioVoices.size(), 1u);  // on the same source
    for (int32_t frame = 0; frame < 4; ++frame) Frame();
    EXPECT_EQ(tap.Level(0) / kVoiceHeardLevel, 0);
    // Pitch 0 holds the sound almost still (the source's least pitch).
    const double at = Number("audio_sound_get_track_position", {N(voice)});
    for (int32_t frame = 0; frame < 30; ++frame) Frame();
    EXPECT_LT(Number("audio_sound_get_track_position", {N(voice)}) - at, 0.01);
    EXPECT_EQ(Release().find("Audio_Tick End"), std::string::npos);
}

}  // namespace
