// A sync group started again while its tracks still play but its source has
// run dry (the device played both queued blocks before the group's next pass,
// as after a long hitch): the tracks start over from their beginning, and the
// decoders of the earlier start are closed, not left open beside the new ones.
#include <dirent.h>

#include <chrono>
#include <thread>

#include "MixTap.h"
#include "OggSoundTest.h"
#include "audio/AL.h"
#include "audio/Audio_SyncGroup.h"

namespace {

// The files this process holds open.
int32_t Check30AudOpenFiles()
{
    int32_t n = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (readdir(d)) ++n;
        closedir(d);
    }
    return n;
}

struct Check30AudSyncRestart : audiotest::Hearing<audiotest::OggSoundTest> {
    // Lets the device play on without a tick, so no pass refills the group's
    // source, until the source has run dry; false when it never did.
    bool RunSourceDry(uint32_t source)
    {
        int64_t advanced = 0;
        for (int32_t step = 0; step < 3000; ++step) {
            int32_t state = 0;
            alGetSourcei(source, AL_SOURCE_STATE, &state);
            if (state == static_cast<int32_t>(AL_STOPPED)) return true;
            // Two blocks of 8,192 samples last about 0.34 s at 48 kHz.
            if (advanced < 800000000) {
                clock.Advance(4000000);
                advanced += 4000000;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        return false;
    }
};

TEST_F(Check30AudSyncRestart, AStartAfterTheSourceRanDryClosesTheTracksItReopens)
{
    const std::vector<uint8_t> ogg = audiotest::EncodeOgg(audiotest::SinePcm(4 * 48000, 1, 48000), 1, 48000);
    const int32_t streamed = AddOgg("snd_streamed.ogg", ogg, audiotest::KIND_STREAMED);
    const int32_t held = AddOgg("snd_held.ogg", ogg, audiotest::KIND_COMPRESSED);
    StartHearing();
    const int32_t group = static_cast<int32_t>(Number("audio_create_sync_group", {N(0)}));
    ASSERT_EQ(Number("audio_play_in_sync_group", {N(group), N(streamed), N(0), N(0)}), 0);
    ASSERT_EQ(Number("audio_play_in_sync_group", {N(group), N(held), N(0), N(0)}), 1);
    const uint32_t source = Audio_SyncGroupSource(group);
    const int32_t before = Check30AudOpenFiles();

    Call("audio_start_sync_group", {N(group)});
    Frame();
    for (int32_t round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(RunSourceDry(source));
        ASSERT_NE(Number("audio_sync_group_is_playing", {N(group)}), 0);
        // The streamed track's file is open while the group plays.
        EXPECT_EQ(Check30AudOpenFiles(), before + 1);
        Call("audio_start_sync_group", {N(group)});
        Frame();
        EXPECT_EQ(Check30AudOpenFiles(), before + 1);
        for (int32_t frame = 0; frame < 3; ++frame) Frame();
        // Heard again from the start.
        EXPECT_LT(Number("audio_sync_group_get_track_pos", {N(group)}), 0.2);
        EXPECT_NE(Number("audio_sync_group_is_playing", {N(group)}), 0);
    }
    Call("audio_destroy_sync_group", {N(group)});
    Frame();
    EXPECT_EQ(Check30AudOpenFiles(), before);
}

}  // namespace

namespace {

// A pause that comes while the source has run dry holds the group: it is
// heard no more and reads as paused; a resume plays it on from where it was.
TEST_F(Check30AudSyncRestart, APauseAfterTheSourceRanDryHoldsTheGroup)
{
    const std::vector<uint8_t> ogg = audiotest::EncodeOgg(audiotest::SinePcm(4 * 48000, 1, 48000), 1, 48000);
    const int32_t track = AddOgg("snd_track.ogg", ogg, audiotest::KIND_COMPRESSED);
    StartHearing();
    const int32_t group = static_cast<int32_t>(Number("audio_create_sync_group", {N(0)}));
    ASSERT_EQ(Number("audio_play_in_sync_group", {N(group), N(track), N(0), N(0)}), 0);
    Call("audio_start_sync_group", {N(group)});
    Frame();
    ASSERT_TRUE(RunSourceDry(Audio_SyncGroupSource(group)));
    const double held = Number("audio_sync_group_get_track_pos", {N(group)});
    Call("audio_pause_sync_group", {N(group)});
    for (int32_t frame = 0; frame < 30; ++frame) Frame();
    EXPECT_NE(Number("audio_sync_group_is_paused", {N(group)}), 0);
    EXPECT_NE(Number("audio_sync_group_is_playing", {N(group)}), 0);
    const size_t from = tap.Frames();
    for (int32_t frame = 0; frame < 10; ++frame) Frame();
    EXPECT_EQ(tap.SoundingSince(from), 0u);
    EXPECT_NEAR(Number("audio_sync_group_get_track_pos", {N(group)}), held, 1e-9);
    // As for any paused group, a start changes nothing.
    Call("audio_start_sync_group", {N(group)});
    for (int32_t frame = 0; frame < 3; ++frame) Frame();
    EXPECT_NE(Number("audio_sync_group_is_paused", {N(group)}), 0);
    EXPECT_NEAR(Number("audio_sync_group_get_track_pos", {N(group)}), held, 1e-9);

    Call("audio_resume_sync_group", {N(group)});
    for (int32_t frame = 0; frame < 30; ++frame) Frame();
    EXPECT_EQ(Number("audio_sync_group_is_paused", {N(group)}), 0);
    EXPECT_NE(Number("audio_sync_group_is_playing", {N(group)}), 0);
    EXPECT_GT(tap.SoundingSince(from), 0u);
    EXPECT_GT(Number("audio_sync_group_get_track_pos", {N(group)}), held + 0.3);
}

}  // namespace
