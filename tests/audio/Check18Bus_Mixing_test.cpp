// What the mixer does with voices game code leaves in odd states, heard
// through the silent device: a voice turned away from the output's listener
// after a first block that played only its last frames.
#include "MixTap.h"
#include "SoundTest.h"

namespace {

struct Check18BusMixing : audiotest::Hearing<audiotest::SoundTest> {};

// The silent device mixes 1600 frames (1/30 s) at 48 kHz; its blocks start
// when it does.
constexpr int64_t kCheck18BlockNs = 33333334;

// A voice whose listener mask leaves the output is not heard, yet it plays
// on in time and ends when its sound does. One that started late in a block
// (64 frames of it mixed) and was turned away at once went on at those 64
// frames per block: a half-second sound still played after eight seconds.
TEST_F(Check18BusMixing, AVoiceTurnedAwayAfterItsFirstBlockEndsInTime)
{
    const int32_t snd = AddWave("snd_half.wav", 24000);
    StartHearing();
    Frame(kCheck18BlockNs);  // the first block is mixed now
    Frame(32000000);         // 32 ms on: no block yet
    const double voice = PlaySound(snd);
    ASSERT_GE(voice, 0);
    Frame(2000000);  // the next block, 1536 frames after the last one ended
    const double first = Number("audio_sound_get_track_position", {N(voice)});
    ASSERT_GT(first, 0.0);
    ASSERT_LT(first, 0.01);  // only the end of the block played it
    Call("audio_sound_set_listener_mask", {N(voice), N(2)});
    for (int32_t frame = 0; frame < 12; ++frame) Frame();  // 0.2 s
    EXPECT_NEAR(Number("audio_sound_get_track_position", {N(voice)}), first + 0.2, 0.04);
    for (int32_t frame = 0; frame < 24; ++frame) Frame();  // 0.6 s in all
    EXPECT_EQ(Number("audio_is_playing", {N(voice)}), 0);
    EXPECT_EQ(tap.SoundingSince(tap.Frames() - 20000), 0u);
}

}  // namespace
