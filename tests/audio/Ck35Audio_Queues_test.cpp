// Play queues on voices that looping sounds had before them.
#include "MixTap.h"
#include "SoundTest.h"
#include "audio/Audio_PlayQueue.h"
#include "library/Buffer_Manager.h"

namespace {

struct Ck35AudioQueues : audiotest::Hearing<audiotest::SoundTest> {
    std::vector<std::vector<uint8_t>> pieces;

    void TearDown() override
    {
        Audio_ClearQueueEvents();
        audiotest::Hearing<audiotest::SoundTest>::TearDown();
        Buffer_FreeAll();
    }
    int32_t PieceOf(int16_t level, size_t frames)
    {
        pieces.push_back(audiotest::Le16(std::vector<int16_t>(frames, level)));
        return Buffer_CreateFromMemory(pieces.back().data(), static_cast<int32_t>(pieces.back().size()), false,
                                       buffer_fixed, 1);
    }
    void Frames(int32_t n)
    {
        for (int32_t i = 0; i < n; ++i) Frame();
    }
};

// The queue takes the voice a looping sound left; whatever the play asks, the
// queue's voice does not loop and is not said to.
TEST_F(Ck35AudioQueues, AQueueOnALoopingSoundsVoiceIsNotSaidToLoop)
{
    const int32_t loops = AddWave("ck35aud_loops", 4800);
    StartHearing();
    EnterArea(BUILTIN_AREA_BUFFERS);
    const int32_t piece = PieceOf(8192, 4800);
    for (const bool playLooping : {false, true}) {
        SCOPED_TRACE(playLooping);
        const double before = Number("audio_play_sound", {N(loops), N(1), N(1)});
        Frames(2);
        ASSERT_EQ(Number("audio_sound_get_loop", {N(before)}), 1);
        Call("audio_stop_sound", {N(before)});
        Frames(5);
        const double queue = Number("audio_create_play_queue", {N(buffer_s16), N(48000), N(0)});
        ASSERT_GT(Number("audio_queue_sound", {N(queue), N(piece), N(0), N(9600)}), 0);
        const double v = Number("audio_play_sound", {N(queue), N(1), N(playLooping ? 1 : 0)});
        ASSERT_GT(v, 0);
        Frames(2);
        EXPECT_EQ(Number("audio_is_playing", {N(v)}), 1);
        EXPECT_EQ(Number("audio_sound_get_loop", {N(v)}), 0);
        // Its one buffer plays once.
        Frames(10);
        EXPECT_EQ(Number("audio_is_playing", {N(v)}), 0);
        EXPECT_EQ(tap.Level(0), 0);
        ASSERT_TRUE(Number("audio_free_play_queue", {N(queue)}));
        Frame();
    }
}

}  // namespace
