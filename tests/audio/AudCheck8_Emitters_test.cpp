// Emitters as games drive them: a play queue heard through an emitter that
// plays its buffers to the end, or is given one more just as it ends.
#include "MixTap.h"
#include "SoundTest.h"
#include "audio/Audio_PlayQueue.h"
#include "library/Buffer_Manager.h"

namespace {

struct AudCheck8Emitters : audiotest::Hearing<audiotest::SoundTest> {
    // 0.05 s of 16-bit mono at a quarter of full scale, per queued buffer.
    std::vector<uint8_t> queueBytes = audiotest::Le16(std::vector<int16_t>(2400, 8192));

    void TearDown() override
    {
        Audio_ClearQueueEvents();
        audiotest::Hearing<audiotest::SoundTest>::TearDown();
        Buffer_FreeAll();
    }
    int32_t QueueBuffer()
    {
        return Buffer_CreateFromMemory(queueBytes.data(), static_cast<int32_t>(queueBytes.size()), false,
                                       buffer_fixed, 1);
    }
};

// A queue played on an emitter that runs dry gives each of its buffers back
// as a plain voice's does: announced once, in order, and no longer held, so
// the game can delete it.
TEST_F(AudCheck8Emitters, AQueueThatRunsDryOnAnEmitterGivesItsBuffersBack)
{
    StartHearing();
    EnterArea(BUILTIN_AREA_BUFFERS);
    const int32_t first = QueueBuffer(), second = QueueBuffer();
    const double queue = Number("audio_create_play_queue", {N(buffer_s16), N(48000), N(0)});
    for (const int32_t buffer : {first, second})
        ASSERT_GT(Number("audio_queue_sound", {N(queue), N(buffer), N(0), N(queueBytes.size())}), 0);
    const double emitter = Number("audio_emitter_create", {});
    ASSERT_GT(Number("audio_play_sound_on", {N(emitter), N(queue), N(0), N(1)}), 0);
    for (int32_t frame = 0; frame < 3; ++frame) Frame();
    EXPECT_GT(tap.SoundingSince(tap.Frames() - 1600), 1000u);
    for (int32_t frame = 0; frame < 12; ++frame) Frame();  // 0.1 s of buffers, well past their end
    std::vector<double> announced;
    for (const audiotest::SeenEvent& e : audiotest::SeenEvents())
        if (e.queueId == queue) {
            announced.push_back(e.bufferId);
            EXPECT_EQ(e.queueShutdown, 0);
        }
    EXPECT_EQ(announced, (std::vector<double>{static_cast<double>(first), static_cast<double>(second)}));
    for (const int32_t buffer : {first, second}) {
        EXPECT_EQ(ReportedScriptError([&] { Call("buffer_delete", {N(buffer)}); }), "") << buffer;
        EXPECT_EQ(Number("buffer_exists", {N(buffer)}), 0) << buffer;
    }
}

// A buffer queued in the step in which the queue's source ran dry, before
// the tick saw it stop, stays the queue's: freeing the queue announces it and
// lets its script buffer go.
TEST_F(AudCheck8Emitters, ABufferQueuedAsTheQueueRunsDryStaysTheQueues)
{
    StartHearing();
    EnterArea(BUILTIN_AREA_BUFFERS);
    const int32_t first = QueueBuffer(), late = QueueBuffer();
    const double queue = Number("audio_create_play_queue", {N(buffer_s16), N(48000), N(0)});
    ASSERT_GT(Number("audio_queue_sound", {N(queue), N(first), N(0), N(queueBytes.size())}), 0);
    const double emitter = Number("audio_emitter_create", {});
    ASSERT_GT(Number("audio_play_sound_on", {N(emitter), N(queue), N(0), N(1)}), 0);
    Frame();
    clock.Advance(100000000);  // the device plays the first buffer out; no tick yet
    ASSERT_GT(Number("audio_queue_sound", {N(queue), N(late), N(0), N(queueBytes.size())}), 0);
    Frame(0);
    Number("audio_free_play_queue", {N(queue)});
    Frame(0);
    std::vector<std::pair<double, double>> announced;  // buffer, shutdown flag
    for (const audiotest::SeenEvent& e : audiotest::SeenEvents())
        if (e.queueId == queue) announced.emplace_back(e.bufferId, e.queueShutdown);
    const std::vector<std::pair<double, double>> expected = {{first, 0}, {late, 1}};
    EXPECT_EQ(announced, expected);
    EXPECT_EQ(ReportedScriptError([&] { Call("buffer_delete", {N(late)}); }), "");
    EXPECT_EQ(Number("buffer_exists", {N(late)}), 0);
}

}  // namespace
