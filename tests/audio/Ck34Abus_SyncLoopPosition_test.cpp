// The track position of a looping sync group whose tracks are shorter than
// the blocks queued ahead on its source: the position is the heard place in
// the loop, between 0 and the length, moving on with time, never a place
// before the start.
#include <cmath>
#include <vector>

#include "OggSoundTest.h"
#include "audio/Audio_SyncGroup.h"

namespace ck34abussyncloop {

constexpr int32_t CK34ABUS_RATE = 44100;
constexpr double CK34ABUS_FRAME_SECONDS = 16666667 / 1e9;

struct Ck34AbusSyncLoopPosition : audiotest::OggSoundTest {
    double TrackPos(int32_t group) { return Number("audio_sync_group_get_track_pos", {N(group)}); }
};

// The distance between two places on a loop of the length.
double Ck34AbusLoopDistance(double a, double b, double length)
{
    const double d = std::fmod(std::fabs(a - b), length);
    return std::min(d, length - d);
}

TEST_F(Ck34AbusSyncLoopPosition, AShortLoopReportsItsHeardPlaceInTheLoop)
{
    // 0.1 s and 0.25 s, both well under the two blocks of 8,192 samples
    // (0.37 s) that the group keeps queued.
    const struct {
        int32_t frames;
        double seconds;
    } loops[] = {{CK34ABUS_RATE / 10, 0.1}, {CK34ABUS_RATE / 4, 0.25}};
    std::vector<int32_t> sounds;
    for (const auto& l : loops)
        sounds.push_back(AddOgg("snd_ck34_loop.ogg",
                                audiotest::EncodeOgg(audiotest::SinePcm(l.frames, 1, CK34ABUS_RATE), 1, CK34ABUS_RATE),
                                audiotest::KIND_COMPRESSED));
    Start();
    Frame(0);
    for (size_t k = 0; k < sounds.size(); ++k) {
        const double length = loops[k].seconds;
        const int32_t group = static_cast<int32_t>(Number("audio_create_sync_group", {N(1)}));
        ASSERT_EQ(Number("audio_play_in_sync_group", {N(group), N(sounds[k]), N(0), N(0)}), 0);
        Call("audio_start_sync_group", {N(group)});
        Frame();
        ASSERT_TRUE(Number("audio_sync_group_is_playing", {N(group)}) != 0);
        const double first = TrackPos(group);
        double lowest = first, highest = first;
        for (int32_t i = 1; i <= 120; ++i) {
            Frame();
            const double p = TrackPos(group);
            ASSERT_GE(p, 0.0) << length << " frame " << i;
            ASSERT_LT(p, length) << length << " frame " << i;
            // Time moves the place round the loop (within one device block).
            EXPECT_LT(Ck34AbusLoopDistance(p, first + i * CK34ABUS_FRAME_SECONDS, length), 0.03)
                << length << " frame " << i;
            lowest = std::min(lowest, p);
            highest = std::max(highest, p);
        }
        EXPECT_GT(highest - lowest, length / 2) << length;
        Call("audio_destroy_sync_group", {N(group)});
    }
}

}  // namespace ck34abussyncloop
