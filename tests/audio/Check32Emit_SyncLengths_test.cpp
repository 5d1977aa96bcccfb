// Sync groups whose tracks differ in length, as the group's source plays
// them: looping, each track goes round on its own length and the position on
// the longest; not looping, the group plays on to the end of the longest
// track, silence where the shorter one ended.
#include <algorithm>
#include <cstdlib>

#include "OggSoundTest.h"
#include "audio/AL_Records.h"
#include "audio/Audio_SyncGroup.h"

namespace {

constexpr int32_t CHECK32EMIT_RATE = 44100;

struct Check32EmitSyncLengths : audiotest::OggSoundTest {
    int32_t shortTrack = -1, longTrack = -1;

    // A half-second tone and two seconds of silence, both mono.
    void AddTracks()
    {
        shortTrack = AddOgg(
            "snd_tone.ogg",
            audiotest::EncodeOgg(audiotest::SinePcm(CHECK32EMIT_RATE / 2, 1, CHECK32EMIT_RATE), 1, CHECK32EMIT_RATE),
            audiotest::KIND_COMPRESSED);
        const std::vector<int16_t> silence(static_cast<size_t>(2 * CHECK32EMIT_RATE), 0);
        longTrack =
            AddOgg("snd_quiet.ogg", audiotest::EncodeOgg(silence, 1, CHECK32EMIT_RATE), audiotest::KIND_STREAMED);
    }
    int32_t StartGroup(bool loop)
    {
        const int32_t group = static_cast<int32_t>(Number("audio_create_sync_group", {N(loop)}));
        EXPECT_EQ(Number("audio_play_in_sync_group", {N(group), N(longTrack), N(0), N(0)}), 0);
        EXPECT_EQ(Number("audio_play_in_sync_group", {N(group), N(shortTrack), N(0), N(0)}), 1);
        Call("audio_start_sync_group", {N(group)});
        return group;
    }
    double TrackPos(int32_t group) { return Number("audio_sync_group_get_track_pos", {N(group)}); }
    bool Playing(int32_t group) { return Number("audio_sync_group_is_playing", {N(group)}) != 0; }
    // The loudest sample of the block the group's source plays now.
    int32_t PlayingPeak(int32_t group)
    {
        ALCcontext* c = alcGetCurrentContext();
        std::lock_guard<std::mutex> guard(c->lock);
        for (ALsource* s = c->sourcesHead; s; s = s->next) {
            if (s->id != Audio_SyncGroupSource(group) || !s->queueFirst) continue;
            const auto* p = reinterpret_cast<const int16_t*>(s->queueFirst->data);
            int32_t peak = 0;
            for (uint32_t i = 0; i < s->queueFirst->size / 2; ++i) peak = std::max(peak, std::abs(int32_t{p[i]}));
            return peak;
        }
        return -1;
    }
    // Frames until the group's position passes `seconds`; the position then.
    double RunTo(int32_t group, double seconds)
    {
        double pos = TrackPos(group);
        for (int32_t i = 0; i < 400 && pos < seconds; ++i) {
            Frame();
            pos = TrackPos(group);
        }
        return pos;
    }
};

TEST_F(Check32EmitSyncLengths, ALoopingGroupLoopsEachTrackOnItsOwnLength)
{
    AddTracks();
    Start();
    Frame(0);
    const int32_t group = StartGroup(true);
    Frame();
    EXPECT_GT(PlayingPeak(group), 8000);
    // Past the tone's end the tone is heard again, round after round.
    for (const double at : {0.7, 1.2, 1.7}) {
        EXPECT_LT(RunTo(group, at), at + 0.1);
        EXPECT_GT(PlayingPeak(group), 8000) << at;
    }
    // The position goes round on the longest track.
    double pos = TrackPos(group), highest = pos;
    for (int32_t i = 0; i < 60; ++i) {
        Frame();
        pos = TrackPos(group);
        highest = std::max(highest, pos);
    }
    EXPECT_LT(highest, 2.0 + 1e-6);
    EXPECT_GT(highest, 1.9);
    EXPECT_LT(pos, 1.0);
    EXPECT_TRUE(Playing(group));
    EXPECT_GT(PlayingPeak(group), 8000);
    Call("audio_destroy_sync_group", {N(group)});
}

TEST_F(Check32EmitSyncLengths, AnUnloopedGroupPlaysToTheEndOfItsLongestTrack)
{
    AddTracks();
    Start();
    Frame(0);
    const int32_t group = StartGroup(false);
    Frame();
    EXPECT_GT(PlayingPeak(group), 8000);
    // The tone has ended, the silent track plays on.
    RunTo(group, 1.2);
    EXPECT_TRUE(Playing(group));
    EXPECT_EQ(PlayingPeak(group), 0);
    double pos = TrackPos(group);
    for (int32_t i = 0; i < 120 && Playing(group); ++i) {
        Frame();
        const double now = TrackPos(group);
        EXPECT_GE(now, pos);  // never back
        pos = now;
    }
    EXPECT_FALSE(Playing(group));
    EXPECT_NEAR(pos, 2.0, 1e-6);
    EXPECT_EQ(Release().find("Error"), std::string::npos) << Release();
}

}  // namespace
