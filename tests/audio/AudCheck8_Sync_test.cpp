// Sync groups as games drive them: commands given while the audio group of
// their tracks is being unloaded.
#include "MixTap.h"
#include "OggSoundTest.h"
#include "audio/Audio_Group.h"

namespace {

struct AudCheck8Sync : audiotest::Hearing<audiotest::OggSoundTest> {
    int32_t music = -1;
    const uint8_t* musicData = nullptr;  // its stored data, which an unload takes off it

    // The music's audio group loaded, as a load leaves it.
    void LoadMusicGroup()
    {
        CSound* s = g_AudioSoundAssets[static_cast<size_t>(music)];
        s->storedData = musicData;
        Audio_LoadSoundData(s, 1);
        Audio_GetGroup(1)->SetState(CAudioGroup::LOADED);
    }
    bool Playing(double group) { return Number("audio_sync_group_is_playing", {N(group)}) != 0; }
    void Run(int32_t frames)
    {
        for (int32_t frame = 0; frame < frames; ++frame) Frame();
    }
};

// Unloading an audio group stops the sync groups that play it; a start, pause
// or resume given after the unload in the same step does not take the place
// of that stop: the group falls silent and the audio group unloads, and once
// it is loaded again the group starts.
TEST_F(AudCheck8Sync, ACommandAfterAnUnloadDoesNotKeepTheGroupPlaying)
{
    music = AddOgg("snd_music.ogg", audiotest::EncodeOgg(audiotest::SinePcm(48000, 1, 48000), 1, 48000),
                   audiotest::KIND_COMPRESSED);
    musicData = data.back()->data();
    g_AudioSoundAssets[static_cast<size_t>(music)]->audioGroup = 1;
    Audio_AddGroup("audiogroup_default");
    Audio_AddGroup("audiogroup_music");
    StartHearing();
    for (const char* command : {"audio_start_sync_group", "audio_pause_sync_group", "audio_resume_sync_group"}) {
        SCOPED_TRACE(command);
        LoadMusicGroup();
        const double group = Number("audio_create_sync_group", {N(1)});  // looping: it would never end by itself
        ASSERT_EQ(Number("audio_play_in_sync_group", {N(group), N(music), N(0), N(0)}), 0);
        Call("audio_start_sync_group", {N(group)});
        Run(5);
        ASSERT_TRUE(Playing(group));
        if (std::string(command) == "audio_resume_sync_group") {
            Call("audio_pause_sync_group", {N(group)});
            Run(2);
        }
        ASSERT_TRUE(Number("audio_group_unload", {N(1)}));
        Call(command, {N(group)});
        Run(10);
        EXPECT_FALSE(Playing(group));
        EXPECT_EQ(tap.SoundingSince(tap.Frames() - 1600), 0u);
        EXPECT_EQ(Audio_GetGroup(1)->state, CAudioGroup::UNLOADED);
        EXPECT_NE(Release().find("snd_music: Audio Group 1 is not loaded\n"), std::string::npos);

        LoadMusicGroup();
        Call("audio_start_sync_group", {N(group)});
        Run(5);
        EXPECT_TRUE(Playing(group));
        EXPECT_GT(tap.SoundingSince(tap.Frames() - 1600), 1000u);
        Call("audio_destroy_sync_group", {N(group)});
        Audio_GetGroup(1)->SetState(CAudioGroup::UNLOADED);
    }
}

}  // namespace
