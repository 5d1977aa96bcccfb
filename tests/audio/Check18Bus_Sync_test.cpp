// Sync groups as game code drives them, heard through the silent device: the
// track position a script reads while a group plays out, and a start that
// comes as the group's source runs dry.
#include "MixTap.h"
#include "OggSoundTest.h"
#include "audio/AL.h"
#include "audio/Audio_SyncGroup.h"

namespace {

struct Check18BusSync : audiotest::Hearing<audiotest::OggSoundTest> {};

// A group without looping whose half-second tracks play out: its position
// follows the time played and never runs back. It used to drop by a block
// (a sixth of a second) once the silent block after the tracks' end was
// queued, and climb again.
TEST_F(Check18BusSync, APlayedOutGroupsPositionNeverRunsBack)
{
    const std::vector<uint8_t> ogg = audiotest::EncodeOgg(audiotest::SinePcm(24000, 1, 48000), 1, 48000);
    const int32_t first = AddOgg("snd_first.ogg", ogg, audiotest::KIND_COMPRESSED);
    const int32_t second = AddOgg("snd_second.ogg", ogg, audiotest::KIND_COMPRESSED);
    StartHearing();
    const double group = Number("audio_create_sync_group", {N(0)});
    ASSERT_EQ(Number("audio_play_in_sync_group", {N(group), N(first), N(0), N(0)}), 0);
    ASSERT_EQ(Number("audio_play_in_sync_group", {N(group), N(second), N(0), N(0)}), 1);
    Call("audio_start_sync_group", {N(group)});
    Frame();
    double last = 0;
    int32_t frames = 0;
    for (; frames < 90 && Number("audio_sync_group_is_playing", {N(group)}) != 0; ++frames) {
        const double position = Number("audio_sync_group_get_track_pos", {N(group)});
        ASSERT_GE(position, last) << "frame " << frames;
        ASSERT_LE(position, 0.5) << "frame " << frames;
        last = position;
        Frame();
    }
    EXPECT_GT(frames, 25);  // about a second's thirty frames
    EXPECT_LT(frames, 90);
    EXPECT_GT(last, 0.45);
    EXPECT_EQ(Number("audio_sync_group_get_track_pos", {N(group)}), 0.5);
}

// A start taken after the source played its last block, before the pass
// that empties it (the script starts the group again as it ends): the whole
// track is heard again from its beginning. The played blocks stayed queued,
// so the new first two blocks counted as played and were dropped: the
// restart began a third of a second in.
TEST_F(Check18BusSync, AStartAsTheSourceRunsDryPlaysTheTrackFromItsStart)
{
    const std::vector<uint8_t> ogg = audiotest::EncodeOgg(audiotest::SinePcm(24000, 1, 48000), 1, 48000);
    const int32_t track = AddOgg("snd_track.ogg", ogg, audiotest::KIND_COMPRESSED);
    StartHearing();
    const double group = Number("audio_create_sync_group", {N(0)});
    ASSERT_EQ(Number("audio_play_in_sync_group", {N(group), N(track), N(0), N(0)}), 0);
    Call("audio_start_sync_group", {N(group)});
    Frame();
    const uint32_t source = Audio_SyncGroupSource(static_cast<int32_t>(group));
    bool restarted = false;
    for (int32_t step = 0; step < 400 && !restarted; ++step) {
        clock.Advance(4000000);  // the device plays on; the pass comes with the tick
        int32_t state = 0;
        alGetSourcei(source, AL_SOURCE_STATE, &state);
        if (state == static_cast<int32_t>(AL_STOPPED) && Number("audio_sync_group_is_playing", {N(group)}) != 0) {
            Call("audio_start_sync_group", {N(group)});
            restarted = true;
        }
        Audio_ProcessAsyncEvents();
    }
    ASSERT_TRUE(restarted);
    const size_t from = tap.Frames();
    for (int32_t frame = 0; frame < 3; ++frame) Frame();
    EXPECT_LT(Number("audio_sync_group_get_track_pos", {N(group)}), 0.1);
    for (int32_t frame = 0; frame < 60; ++frame) Frame();
    EXPECT_GT(tap.SoundingSince(from), 23000u);  // the track's 24,000 frames
    EXPECT_EQ(Number("audio_sync_group_is_playing", {N(group)}), 0);
}

}  // namespace
