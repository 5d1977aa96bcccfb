// Voices started with values that a parameter struct passes unchanged: what is
// heard does not depend on what the voice slot played before.
#include <cmath>

#include "MixTap.h"
#include "StructTest.h"

namespace {


struct AudioCheckVoice : audiotest::Hearing<audiotest::StructTest> {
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
    EXPECT_EQ(tap.Level(0) / audiotest::kPlainVoiceLevel, 0);
    // Pitch 0 holds the sound almost still (the source's least pitch).
    const double at = Number("audio_sound_get_track_position", {N(voice)});
    for (int32_t frame = 0; frame < 30; ++frame) Frame();
    EXPECT_LT(Number("audio_sound_get_track_position", {N(voice)}) - at, 0.01);
    EXPECT_EQ(Release().find("Audio_Tick End"), std::string::npos);
}

// Falloff distances and factors below 0 (or not numbers) are refused by the
// source as well, which then kept those of the positioned voice it played
// before: they count as 0, whatever played on the slot earlier.
TEST_F(AudioCheckVoice, NegativeFalloffValuesDoNotKeepThoseOfTheVoiceBefore)
{
    const int32_t snd = AddWave("snd_long.wav", 480000);
    StartHearing();
    const int32_t emitter = static_cast<int32_t>(Number("audio_emitter_create", {}));
    Call("audio_emitter_position", {N(emitter), N(0), N(0), N(50)});
    auto heard = [&] {
        for (int32_t frame = 0; frame < 4; ++frame) Frame();
        const double level = tap.Level(0) / audiotest::kPlainVoiceLevel;
        Call("audio_stop_all", {});
        for (int32_t frame = 0; frame < 4; ++frame) Frame();
        return level;
    };
    const double nan = std::nan("");
    struct Case {
        int32_t model;
        double reference, maximum, factor;
        double expected;  // with the negative values taken as 0
    } cases[] = {
        {1, -10, 100, 1, 1},        // inverse: no reference distance, no attenuation
        {1, 10, 100, -1, 1},        // no factor
        {3, -10, 100, 1, 0.5},      // linear from 0 to 100
        {3, nan, 100, 1, 0.5},
        {2, 10, -100, 1, 1},        // clamped, the maximum below the reference
    };
    for (const Case& c : cases) {
        Call("audio_falloff_set_model", {N(c.model)});
        // The slot's voice before: reference 20, maximum 1000, factor 0.5.
        ASSERT_GT(Number("audio_play_sound_at", {N(snd), N(0), N(0), N(50), N(20), N(1000), N(0.5), N(0), N(1)}), 0);
        heard();
        ASSERT_GT(Number("audio_play_sound_at", {N(snd), N(0), N(0), N(50), N(c.reference), N(c.maximum),
                                                 N(c.factor), N(0), N(1)}),
                  0);
        ASSERT_EQ(g_AudioVoices.size(), 1u);  // on the same source
        EXPECT_NEAR(heard(), c.expected, 1e-3) << "at, model " << c.model;
        // On an emitter: set before the play and while it plays.
        ASSERT_GT(Number("audio_play_sound_at", {N(snd), N(0), N(0), N(50), N(20), N(1000), N(0.5), N(0), N(1)}), 0);
        heard();
        Call("audio_emitter_falloff", {N(emitter), N(c.reference), N(c.maximum), N(c.factor)});
        ASSERT_GT(Number("audio_play_sound_on", {N(emitter), N(snd), N(0), N(1)}), 0);
        EXPECT_NEAR(heard(), c.expected, 1e-3) << "on, model " << c.model;
        Call("audio_emitter_falloff", {N(emitter), N(20), N(1000), N(0.5)});
        ASSERT_GT(Number("audio_play_sound_on", {N(emitter), N(snd), N(0), N(1)}), 0);
        Frame();
        Call("audio_emitter_falloff", {N(emitter), N(c.reference), N(c.maximum), N(c.factor)});
        EXPECT_NEAR(heard(), c.expected, 1e-3) << "on while playing, model " << c.model;
    }
}

// Ids from 400,000 up name voices: a voice id given where a sound is asked
// for names no sound, rather than the asset whose index is the id's last
// five digits.
TEST_F(AudioCheckVoice, AVoiceIdIsNoSoundToPlay)
{
    const int32_t first = AddWave("snd_first.wav", 480000);
    StartHearing();
    const int32_t voice = PlaySound(first);
    ASSERT_GT(voice, 0);
    // Voice ids run on through the whole process: sounds are added until one
    // has the index that the voice id's last digits give.
    while (static_cast<int32_t>(g_AudioSoundAssets.size()) <= voice % 100000) AddWave("snd_filler.wav", 48);
    Audio_PrepareSounds();
    EXPECT_EQ(PlaySound(voice), -1);
    EXPECT_NE(Release().find("Error: No sound found for asset index " + std::to_string(voice) + "\n"),
              std::string::npos);
    EXPECT_EQ(PlayExt({{"sound", voice}}), -1);
    EXPECT_EQ(Number("audio_play_in_sync_group", {N(Number("audio_create_sync_group", {N(0)})), N(voice), N(0), N(0)}),
              -1);
    EXPECT_NE(Release().find("Error: no sound exists for soundid " + std::to_string(voice) + "\n"), std::string::npos);
    // Only the first voice plays.
    for (int32_t frame = 0; frame < 4; ++frame) Frame();
    EXPECT_NEAR(tap.Level(0) / audiotest::kPlainVoiceLevel, 1, 1e-3);
}

}  // namespace
