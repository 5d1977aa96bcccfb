// A sync group playing when the channel count changes: the change ends its
// voices and the group, and a group made afterwards plays and is heard.
#include "MixTap.h"
#include "OggSoundTest.h"

namespace {

// Judges each group both by its playing query and by the samples reaching the mixer tap, so a
// group that reports playing while silent fails too.
struct Check32AsysSyncChannels : audiotest::Hearing<audiotest::OggSoundTest> {};

TEST_F(Check32AsysSyncChannels, AChannelCountChangeEndsAPlayingSyncGroup)
{
    // Four seconds of tone far outlast the ten frames run up to the silence check, so this
    // unlooped group cannot have ended by itself there.
    const int32_t ogg = AddOgg("snd_tune.ogg", audiotest::EncodeOgg(audiotest::SinePcm(22050, 1, 22050 * 4), 1, 22050),
                               audiotest::KIND_COMPRESSED);
    StartHearing();
    const double group = Number("audio_create_sync_group", {N(0)});
    ASSERT_GE(group, 0);
    const double track = Number("audio_play_in_sync_group", {N(group), N(ogg), N(1), N(0)});
    ASSERT_GE(track, 0);
    Call("audio_start_sync_group", {N(group)});
    for (int32_t f = 0; f < 6; ++f) Frame();
    ASSERT_EQ(Number("audio_sync_group_is_playing", {N(group)}), 1);
    // Looks at the last 800 mixed frames, one game frame at 48 kHz.
    ASSERT_GT(tap.SoundingSince(tap.Frames() - 800), 700u);

    Call("audio_channel_num", {N(16)});
    // Sound mixed before the change must leave the 800-frame window first.
    for (int32_t f = 0; f < 4; ++f) Frame();
    EXPECT_EQ(tap.SoundingSince(tap.Frames() - 800), 0u);
    EXPECT_EQ(Number("audio_sync_group_is_playing", {N(group)}), 0);

    const double next = Number("audio_create_sync_group", {N(0)});
    ASSERT_GE(next, 0);
    // Reuses the same asset, which must stay playable after the change.
    ASSERT_GE(Number("audio_play_in_sync_group", {N(next), N(ogg), N(1), N(0)}), 0);
    Call("audio_start_sync_group", {N(next)});
    for (int32_t f = 0; f < 6; ++f) Frame();
    EXPECT_EQ(Number("audio_sync_group_is_playing", {N(next)}), 1);
    EXPECT_GT(tap.SoundingSince(tap.Frames() - 800), 700u);
    EXPECT_EQ(Release().find("OpenAL error"), std::string::npos) << Release();
}

}  // namespace
