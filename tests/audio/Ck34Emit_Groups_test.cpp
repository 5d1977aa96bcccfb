// An audio group's sounds played on emitters and at positions: refused while
// the group is not loaded, silenced when it unloads, and faded by the group.
#include <thread>

#include "GroupFileTest.h"
#include "MixTap.h"
#include "SoundTest.h"
#include "audio/Audio_Group.h"

namespace {

// Follows a sound of group 1, whose wave comes from a group file, through refusal, loading, gain
// changes, unloading and loading again. StartWithGroup sets up the groups, the sound and the file,
// and Load must then succeed before a play can return a voice. The tap shows what is heard at each
// stage, and the script functions show what a game is told.
struct Ck34EmitGroups : audiotest::WithGroupFile<audiotest::Hearing<audiotest::SoundTest>> {
    int32_t level = -1;
    void StartWithGroup()
    {
        // The order gives the numbers: the default group is 0 and the second is 1, the number used
        // by AddWave and the calls below.
        Audio_AddGroup("audiogroup_default");
        Audio_AddGroup("audiogroup_level");
        level = AddWave("ck34level", 10, 1);
        g_AudioSoundAssets.back()->storedData = nullptr;  // the side file's
        StartHearing();
        // Two seconds of the constant sample 8192, a quarter of the 16-bit full scale.
        WriteGroupFile({Pack_WaveImage(1, 16, 48000, audiotest::Le16(std::vector<int16_t>(48000 * 2, 8192)))});
    }
    void Load()
    {
        ASSERT_TRUE(Number("audio_group_load", {N(1)}));
        // Frames are run while waiting for the load. The limit on turns makes a load that never
        // finishes fail the check below instead of hanging.
        for (int32_t i = 0; i < 100000 && !Audio_GroupIsLoaded(1); ++i) {
            std::this_thread::yield();
            Frame(0);
        }
        ASSERT_TRUE(Audio_GroupIsLoaded(1));
    }
    void Frames(int32_t n)
    {
        for (int32_t i = 0; i < n; ++i) Frame();
    }
};

TEST_F(Ck34EmitGroups, AGroupsSoundsOnEmittersFollowItsLoadGainAndUnload)
{
    StartWithGroup();
    const double e = Number("audio_emitter_create", {});
    EXPECT_EQ(Number("audio_play_sound_on", {N(e), N(level), N(1), N(1)}), -1);
    EXPECT_EQ(Number("audio_play_sound_at", {N(level), N(0), N(0), N(0), N(1), N(10), N(1), N(1), N(1)}), -1);
    EXPECT_NE(Release().find("is not loaded"), std::string::npos) << Release();
    EXPECT_EQ(Number("audio_group_load_progress", {N(1)}), 0);
    Load();
    EXPECT_EQ(Number("audio_group_load_progress", {N(1)}), 100);
    const double on = Number("audio_play_sound_on", {N(e), N(level), N(1), N(1)});
    ASSERT_GT(on, 0);
    Frames(5);
    EXPECT_NEAR(tap.Level(0), audiotest::kPlainVoiceLevel, 1e-3);
    Call("audio_group_set_gain", {N(1), N(0.5), N(0)});
    Frames(5);
    EXPECT_NEAR(tap.Level(0), audiotest::kPlainVoiceLevel * 0.5, 1e-3);
    // The gains multiply: 0.5 of the group times 0.5 of the emitter gives 0.25.
    Call("audio_emitter_gain", {N(e), N(0.5)});
    Frames(5);
    EXPECT_NEAR(tap.Level(0), audiotest::kPlainVoiceLevel * 0.25, 1e-3);
    EXPECT_NEAR(Number("audio_group_get_gain", {N(1)}), 0.5, 1e-6);
    EXPECT_TRUE(Number("audio_group_unload", {N(1)}));
    Frames(6);
    EXPECT_EQ(tap.Level(0), 0);
    EXPECT_EQ(Number("audio_is_playing", {N(on)}), 0);
    EXPECT_FALSE(Audio_GroupIsLoaded(1));
    EXPECT_EQ(Number("audio_group_is_loaded", {N(1)}), 0);
    EXPECT_EQ(Number("audio_play_sound_on", {N(e), N(level), N(1), N(1)}), -1);
    Frames(2);
    EXPECT_EQ(tap.Level(0), 0);
    // Loaded again, it is heard at the gain it was left with.
    Load();
    const double again = Number("audio_play_sound_on", {N(e), N(level), N(1), N(1)});
    ASSERT_GT(again, 0);
    Frames(5);
    EXPECT_NEAR(tap.Level(0), audiotest::kPlainVoiceLevel * 0.25, 1e-3);
    Call("audio_group_stop_all", {N(1)});
    Frames(5);
    EXPECT_EQ(tap.Level(0), 0);
}

}  // namespace
