// Play queues heard through the mix: a queue's part played as a sound of its
// own (a buffer-sound id the part took over) sounds its own samples only.
#include <algorithm>

#include "MixTap.h"
#include "SoundTest.h"
#include "audio/Audio_PlayQueue.h"
#include "library/Buffer_Manager.h"

namespace {

struct Check19SndQueues : audiotest::Hearing<audiotest::SoundTest> {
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
    // Left samples from frame `from` on: {frames at `level`, frames at another non-zero level}.
    std::pair<size_t, size_t> HeardSince(size_t from, float level)
    {
        std::lock_guard<std::mutex> hold(tap.lock);
        size_t at = 0, other = 0;
        for (size_t i = from; i < tap.samples.size() / 2; ++i) {
            const float x = tap.samples[2 * i];
            if (std::fabs(x - level) < 1e-4f) ++at;
            else if (x != 0.0f) ++other;
        }
        return {at, other};
    }
};

// The part's buffer is queued on the queue's source; played on a voice of its
// own it ends with its data, and the queue's next part (another level) is not
// heard in the block it ends in. The queue then plays both parts as queued.
TEST_F(Check19SndQueues, APartPlayedOnItsOwnEndsWithItsData)
{
    StartHearing();
    EnterArea(BUILTIN_AREA_BUFFERS);
    // 2000 frames: the part ends inside a mixed block.
    const int32_t first = PieceOf(8192, 2000), second = PieceOf(-16384, 2400);
    const double queue = Number("audio_create_play_queue", {N(buffer_s16), N(48000), N(0)});
    ASSERT_GT(Number("audio_queue_sound", {N(queue), N(first), N(0), N(4000)}), 0);
    ASSERT_GT(Number("audio_queue_sound", {N(queue), N(second), N(0), N(4800)}), 0);
    ASSERT_NE(Audio_GetSound(AUDIO_BUFFER_SOUND_BASE), nullptr);  // the first part
    Frame();

    size_t from = tap.Frames();
    ASSERT_GT(PlaySound(AUDIO_BUFFER_SOUND_BASE), 0);
    for (int32_t frame = 0; frame < 8; ++frame) Frame();
    const float level = static_cast<float>(audiotest::kPlainVoiceLevel);
    std::pair<size_t, size_t> heard = HeardSince(from, level);
    EXPECT_GE(heard.first, 1999u);
    EXPECT_LE(heard.first, 2000u);
    EXPECT_EQ(heard.second, 0u);

    from = tap.Frames();
    ASSERT_GT(PlaySound(static_cast<int32_t>(queue)), 0);
    for (int32_t frame = 0; frame < 8; ++frame) Frame();
    heard = HeardSince(from, level);
    EXPECT_GE(heard.first, 2000u);
    EXPECT_GE(heard.second, 2399u);
}

}  // namespace
