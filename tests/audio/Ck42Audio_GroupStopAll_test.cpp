// audio_group_stop_all stops the voices of the group's sounds: a sync group
// playing tracks of the group plays on (its tracks are no voices), heard as
// before, while the group's voices fade out.
#include <cmath>
#include <mutex>

#include "Ck42Audio_Heard.h"
#include "audio/Audio_Group.h"

namespace Ck42Audio {
namespace GroupStopAll {

constexpr int32_t kRate = kHeardRate;

struct Ck42AudioGroupStopAll : HeardTest {};

TEST_F(Ck42AudioGroupStopAll, ASyncGroupOfTheGroupsTracksPlaysOn)
{
    Audio_AddGroup("audiogroup_default");
    const int32_t hum = AddWave("snd_hum", 48000 * 20);
    const int32_t music = AddOgg("snd_music", audiotest::EncodeOgg(audiotest::SinePcm(kRate, 1, kRate), 1, kRate),
                                 audiotest::KIND_COMPRESSED);
    StartHearing();
    const double voice = PlaySound(hum);
    ASSERT_GT(voice, 0);
    ASSERT_EQ(Number("audio_create_sync_group", {N(1)}), 0);
    ASSERT_EQ(Number("audio_play_in_sync_group", {N(0), N(music), N(0), N(0)}), 0);
    Call("audio_start_sync_group", {N(0)});
    Frames(30);
    double mean = 0, swingBefore = 0;
    Heard(&mean, &swingBefore);
    ASSERT_NEAR(mean, audiotest::kPlainVoiceLevel, 0.02);
    ASSERT_GT(swingBefore, 0.05);

    Call("audio_group_stop_all", {N(0)});
    Frames(30);
    EXPECT_EQ(Number("audio_is_playing", {N(voice)}), 0);
    EXPECT_EQ(Number("audio_sync_group_is_playing", {N(0)}), 1);
    double swingAfter = 0;
    Heard(&mean, &swingAfter);
    EXPECT_NEAR(mean, 0, 0.01);
    EXPECT_NEAR(swingAfter, swingBefore, 0.02);
}

}  // namespace GroupStopAll
}  // namespace Ck42Audio
