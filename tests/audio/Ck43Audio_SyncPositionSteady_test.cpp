// The track position of a playing sync group asked while the mixer moves on:
// it never goes back. Made of the source's offset into its block and the
// counts of blocks queued and played, read one by one, it jumped a block
// ahead when the mixer finished a block between the reads, and came back at
// the next ask.
#include <chrono>
#include <vector>

#include "OggSoundTest.h"
#include "audio/Audio_Clock.h"

namespace Ck43Audio {
namespace SyncPositionSteady {

constexpr int32_t kRate = 44100;

// On the system's clock: the device mixes on its own thread while the game
// thread asks, as in a game.
struct Ck43AudioSyncPositionSteady : audiotest::OggSoundTest {
    void SetUp() override
    {
        OggSoundTest::SetUp();
        AudioClock_Set(nullptr);
    }
};

TEST_F(Ck43AudioSyncPositionSteady, ThePositionNeverGoesBackWhileItPlays)
{
    // Mono: a block of 8,192 samples lasts 0.19 s.
    const int32_t music = AddOgg("snd_ck43_steady.ogg",
                                 audiotest::EncodeOgg(audiotest::SinePcm(kRate * 20, 1, kRate), 1, kRate),
                                 audiotest::KIND_COMPRESSED);
    Start();
    Frame(0);
    ASSERT_EQ(Number("audio_create_sync_group", {N(0)}), 0);
    ASSERT_EQ(Number("audio_play_in_sync_group", {N(0), N(music), N(0), N(0)}), 0);
    Call("audio_start_sync_group", {N(0)});
    Frame();
    double last = Number("audio_sync_group_get_track_pos", {N(0)});
    int32_t backwards = 0;
    // Asked over and over for three seconds of play (about sixteen block
    // ends), with a game frame every 16 ms.
    const auto start = std::chrono::steady_clock::now();
    auto nextFrame = start;
    while (std::chrono::steady_clock::now() < start + std::chrono::seconds(3) && backwards < 5) {
        if (std::chrono::steady_clock::now() >= nextFrame) {
            Frame();
            nextFrame += std::chrono::milliseconds(16);
        }
        const double p = Number("audio_sync_group_get_track_pos", {N(0)});
        if (p < last - 1e-9) {
            ++backwards;
            ADD_FAILURE() << last << " then " << p;
        }
        last = p;
    }
    EXPECT_EQ(backwards, 0);
    EXPECT_GT(last, 0.5);
}

}  // namespace SyncPositionSteady
}  // namespace Ck43Audio
