// The track position of a looping sync group whose tracks differ in length:
// each track loops on its own length and the position is the furthest heard
// track position. It never runs ahead of what was heard when the longest
// track wraps before a shorter one does.
#include <algorithm>
#include <cmath>

#include "OggSoundTest.h"

namespace Ck42Audio {
namespace SyncLoopLengths {

constexpr int32_t kRate = 44100;
constexpr double kFrameSeconds = 16666667 / 1e9;

struct Ck42AudioSyncLoopLengths : audiotest::OggSoundTest {
    double TrackPos(int32_t group) { return Number("audio_sync_group_get_track_pos", {N(group)}); }
};

TEST_F(Ck42AudioSyncLoopLengths, TheFurthestHeardTrackPositionOfTracksOfDifferentLengths)
{
    // 20,000 and 30,000 samples: neither a multiple of the 8,192-sample
    // blocks, and the longer wraps while the shorter is part-way round.
    const double lengths[] = {20000.0 / kRate, 30000.0 / kRate};
    const int32_t shorter = AddOgg("snd_short", audiotest::EncodeOgg(audiotest::SinePcm(20000, 1, kRate), 1, kRate),
                                   audiotest::KIND_COMPRESSED);
    const int32_t longer = AddOgg("snd_long", audiotest::EncodeOgg(audiotest::SinePcm(30000, 1, kRate), 1, kRate),
                                  audiotest::KIND_COMPRESSED);
    Start();
    Frame(0);
    const int32_t group = static_cast<int32_t>(Number("audio_create_sync_group", {N(1)}));
    ASSERT_EQ(Number("audio_play_in_sync_group", {N(group), N(shorter), N(0), N(0)}), 0);
    ASSERT_EQ(Number("audio_play_in_sync_group", {N(group), N(longer), N(0), N(0)}), 1);
    Call("audio_start_sync_group", {N(group)});
    Frame();
    ASSERT_TRUE(Number("audio_sync_group_is_playing", {N(group)}) != 0);
    const double first = TrackPos(group);
    ASSERT_LT(first, 0.05);
    int32_t checked = 0;
    for (int32_t i = 1; i <= 150; ++i) {
        Frame();
        const double p = TrackPos(group);
        ASSERT_GE(p, 0.0) << "frame " << i;
        ASSERT_LT(p, lengths[1]) << "frame " << i;
        // Away from the wraps (where a device block decides the side), the
        // furthest of the two tracks' places at the time heard.
        const double t = first + i * kFrameSeconds;
        bool nearWrap = false;
        double expected = 0;
        for (double length : lengths) {
            const double at = std::fmod(t, length);
            nearWrap = nearWrap || at < 0.04 || length - at < 0.04;
            expected = std::max(expected, at);
        }
        if (nearWrap) continue;
        EXPECT_NEAR(p, expected, 0.03) << "frame " << i;
        ++checked;
    }
    EXPECT_GT(checked, 100);
    Call("audio_destroy_sync_group", {N(group)});
}

}  // namespace SyncLoopLengths
}  // namespace Ck42Audio
