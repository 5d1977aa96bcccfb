// Play queues: regions of script buffers played one after another on one
// voice, each released (and announced) once it has played or the queue goes.
#include <algorithm>

#include "MixTap.h"
#include "SoundTest.h"
#include "audio/Audio_PlayQueue.h"
#include "core/Error.h"
#include "library/Buffer_Manager.h"

namespace {

using audiotest::SeenEvent;
using audiotest::SeenEvents;
using audiotest::SoundTest;

constexpr int32_t QUEUE_PART_BYTES = 4800;  // 50 ms of 48 kHz mono 16-bit

struct PlayQueues : SoundTest {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(QUEUE_PART_BYTES * 3, 0);
    int32_t buffer = -1;
    audiotest::MixTap tap;  // outlives the device, which TearDown closes

    void SetUp() override
    {
        SoundTest::SetUp();
        EnterArea(BUILTIN_AREA_BUFFERS);
    }
    void TearDown() override
    {
        Audio_ClearQueueEvents();
        SoundTest::TearDown();
        Buffer_FreeAll();
    }
    void StartWithBuffer()
    {
        Start();
        buffer = Buffer_CreateFromMemory(bytes.data(), static_cast<int32_t>(bytes.size()), false, buffer_fixed, 1);
    }
    double NewQueue() { return Number("audio_create_play_queue", {N(buffer_s16), N(48000), N(0)}); }
    double Queue(double queue, int32_t part)
    {
        return Number("audio_queue_sound", {N(queue), N(buffer), N(part * QUEUE_PART_BYTES), N(QUEUE_PART_BYTES)});
    }
    std::vector<SeenEvent> QueueEvents() const
    {
        std::vector<SeenEvent> out;
        for (const SeenEvent& e : SeenEvents())
            if (e.sub == 74) out.push_back(e);
        return out;
    }
};

TEST_F(PlayQueues, PlayedBuffersAreAnnouncedInOrderAndReleased)
{
    StartWithBuffer();
    // The queue's id is a plain whole number (buffer sounds and streams hand
    // out sound references).
    RValue made = Call("audio_create_play_queue", {N(buffer_s16), N(48000), N(0)});
    EXPECT_EQ(made.kind & KIND_MASK, static_cast<uint32_t>(VALUE_INT32));
    const double queue = RValue_ToReal(&made);
    EXPECT_EQ(queue, AUDIO_QUEUE_BASE);
    EXPECT_NE(Release().find("create queue 200000"), std::string::npos);
    // So is the voice id audio_queue_sound answers.
    RValue first = Call("audio_queue_sound", {N(queue), N(buffer), N(0), N(QUEUE_PART_BYTES)});
    EXPECT_EQ(first.kind & KIND_MASK, static_cast<uint32_t>(VALUE_INT32));
    double queued = RValue_ToReal(&first);
    for (int32_t part = 1; part < 3; ++part) queued = Queue(queue, part);
    ASSERT_GT(queued, 0);
    EXPECT_EQ(Buffer_Get(buffer)->m_pendingOperations, 3);
    const int32_t voice = PlaySound(static_cast<int32_t>(queue));
    ASSERT_GT(voice, 0);
    EXPECT_NE(voice, queued);  // playing gives the queue's voice a new id
    // Only one voice of a queue sounds at a time.
    EXPECT_EQ(PlaySound(static_cast<int32_t>(queue)), -1);
    EXPECT_NE(Release().find("Can only play one instance of each audio queue"), std::string::npos);

    Frame(0);
    for (int32_t frame = 0; frame < 20; ++frame) Frame();
    const std::vector<SeenEvent> events = QueueEvents();
    ASSERT_EQ(events.size(), 3u);
    for (const SeenEvent& e : events) {
        EXPECT_EQ(e.queueId, queue);
        EXPECT_EQ(e.bufferId, buffer);
        EXPECT_EQ(e.queueShutdown, 0);
    }
    EXPECT_EQ(Buffer_Get(buffer)->m_pendingOperations, 0);
    for (const CSound* s : g_AudioBufferSounds) EXPECT_EQ(s, nullptr);
    EXPECT_TRUE(Number("audio_free_play_queue", {N(queue)}));
    EXPECT_FALSE(Number("audio_free_play_queue", {N(queue)}));
}

TEST_F(PlayQueues, FreeingAQueuePostsItsUnplayedBuffersAtOnce)
{
    StartWithBuffer();
    const double queue = NewQueue();
    ASSERT_GT(Queue(queue, 0), 0);
    ASSERT_GT(Queue(queue, 1), 0);
    Async_ClearRequests();
    EXPECT_TRUE(Number("audio_free_play_queue", {N(queue)}));
    // The events are waiting before any frame ran; the next frame delivers them.
    EXPECT_TRUE(Audio_TakeQueueEvents().empty());
    EXPECT_EQ(Buffer_Get(buffer)->m_pendingOperations, 0);
    Frame();
    const std::vector<SeenEvent> events = QueueEvents();
    ASSERT_EQ(events.size(), 2u);
    for (const SeenEvent& e : events) {
        EXPECT_EQ(e.queueId, queue);
        EXPECT_EQ(e.queueShutdown, 1);
    }
    // The buffer is free again: it can be deleted.
    Call("buffer_delete", {N(buffer)});
    EXPECT_EQ(Buffer_Get(buffer), nullptr);
    // The slot is reused.
    EXPECT_EQ(NewQueue(), AUDIO_QUEUE_BASE);
}

// Once a queue's buffers have played, its voice can go to another sound; the
// queue then takes a voice of its own again and leaves that sound alone.
TEST_F(PlayQueues, AVoiceTheQueueLetGoOfBelongsToItsNewSound)
{
    const int32_t snd = AddWave("snd_long.wav", 48000);
    StartWithBuffer();
    Frame(0);
    const double queue = NewQueue();
    ASSERT_GT(Queue(queue, 0), 0);
    ASSERT_GT(PlaySound(static_cast<int32_t>(queue)), 0);
    for (int32_t frame = 0; frame < 10; ++frame) Frame();
    ASSERT_EQ(QueueEvents().size(), 1u);
    const int32_t other = PlaySound(snd);
    ASSERT_EQ(g_AudioVoices[0]->voiceId, static_cast<uint32_t>(other));  // the queue's old voice

    const double queued = Queue(queue, 1);
    EXPECT_GT(queued, 0);
    EXPECT_NE(queued, other);
    EXPECT_EQ(g_AudioVoices[0]->soundId, static_cast<uint32_t>(snd));
    EXPECT_EQ(Buffer_Get(buffer)->m_pendingOperations, 1);
    EXPECT_TRUE(Number("audio_free_play_queue", {N(queue)}));
    EXPECT_EQ(Number("audio_is_playing", {N(other)}), 1);
    // The unplayed buffer is given back with the queue.
    EXPECT_EQ(Buffer_Get(buffer)->m_pendingOperations, 0);
    Frame();
    const std::vector<SeenEvent> events = QueueEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].queueShutdown, 1);
}

// A queue whose voice was stopped takes a new voice for its next buffer;
// playing the queue then plays that voice, which holds the buffer.
TEST_F(PlayQueues, AQueuePlayedAgainAfterAStopSoundsItsNewBuffer)
{
    std::fill(bytes.begin(), bytes.end(), uint8_t{0x20});  // every sample 0x2020, about a quarter of full scale
    tap.Attach();
    StartWithBuffer();
    audiotest::MixTap::Detach();
    Frame(0);
    const double queue = NewQueue();
    ASSERT_GT(Queue(queue, 0), 0);
    const int32_t first = PlaySound(static_cast<int32_t>(queue));
    Frame();
    Frame();
    EXPECT_GT(tap.Level(0), 0.1);
    Call("audio_stop_sound", {N(first)});
    ASSERT_GT(Queue(queue, 1), 0);
    for (int32_t frame = 0; frame < 4; ++frame) Frame();
    EXPECT_EQ(tap.Level(0), 0);
    ASSERT_GT(PlaySound(static_cast<int32_t>(queue)), 0);
    Frame();
    Frame();
    EXPECT_GT(tap.Level(0), 0.1);
    // The queue's position is that of the voice playing it.
    EXPECT_NEAR(Number("audio_sound_get_track_position", {N(queue)}), 1600.0 / 48000, 0.01);
    // Once played, the buffer is released and announced like any other.
    for (int32_t frame = 0; frame < 4; ++frame) Frame();
    EXPECT_EQ(Buffer_Get(buffer)->m_pendingOperations, 0);
    const std::vector<SeenEvent> events = QueueEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].queueShutdown, 1);  // the first buffer, given back with the stopped voice
    EXPECT_EQ(events[1].queueShutdown, 0);
}

// A voice that an emitter's ended sound left idle holds none of that sound:
// a queue set up on it plays its own buffers only.
TEST_F(PlayQueues, AQueueOnAVoiceAnEmitterLetGoOfPlaysOnlyItsBuffers)
{
    const int32_t snd = AddWave("snd_short.wav", 4800);  // 0.1 s, a quarter of full scale
    tap.Attach();
    StartWithBuffer();  // the queue's buffers are silent
    audiotest::MixTap::Detach();
    Frame(0);
    const int32_t emitter = static_cast<int32_t>(Number("audio_emitter_create", {}));
    ASSERT_GT(Number("audio_play_sound_on", {N(emitter), N(snd), N(0), N(1)}), 0);
    Frame();
    Frame();
    EXPECT_GT(tap.Level(0), 0.1);
    for (int32_t frame = 0; frame < 10; ++frame) Frame();
    ASSERT_FALSE(g_AudioVoices[0]->active);
    const double queue = NewQueue();
    ASSERT_GT(Queue(queue, 0), 0);
    ASSERT_GT(PlaySound(static_cast<int32_t>(queue)), 0);
    ASSERT_EQ(g_AudioVoices.size(), 1u);
    Frame();
    Frame();
    EXPECT_EQ(tap.Level(0, 1600), 0);
}

// Freeing a queue gives back the buffers of every voice that plays it: the
// one fading out after a stop as well as the one that took its next buffer.
TEST_F(PlayQueues, FreeingAQueueGivesBackTheBuffersOfAFadingVoiceToo)
{
    StartWithBuffer();
    Frame(0);
    const double queue = NewQueue();
    ASSERT_GT(Queue(queue, 0), 0);
    const int32_t first = PlaySound(static_cast<int32_t>(queue));
    ASSERT_GT(first, 0);
    Call("audio_stop_sound", {N(first)});
    const double second = Queue(queue, 1);
    ASSERT_GT(second, 0);
    EXPECT_NE(second, first);
    EXPECT_EQ(Buffer_Get(buffer)->m_pendingOperations, 2);
    EXPECT_TRUE(Number("audio_free_play_queue", {N(queue)}));
    for (int32_t frame = 0; frame < 4; ++frame) Frame();
    EXPECT_EQ(Buffer_Get(buffer)->m_pendingOperations, 0);
    const std::vector<SeenEvent> events = QueueEvents();
    ASSERT_EQ(events.size(), 2u);
    for (const SeenEvent& e : events) {
        EXPECT_EQ(e.queueId, queue);
        EXPECT_EQ(e.queueShutdown, 1);
    }
}

// A queued buffer is a buffer sound a script may name. Played when every
// voice is busy, it takes the queue's voice, whose stop gives that very buffer
// sound back: the play is refused, and nothing reads the freed sound.
TEST_F(PlayQueues, PlayingAQueuedBufferThatTheStolenVoiceGivesBackIsRefused)
{
    const int32_t snd = AddWave("snd_long.wav", 48000);
    StartWithBuffer();
    Frame(0);
    Call("audio_channel_num", {N(4)});
    const double queue = NewQueue();
    ASSERT_GT(Queue(queue, 0), 0);
    ASSERT_GT(PlaySound(static_cast<int32_t>(queue), 0), 0);
    for (int32_t i = 0; i < 3; ++i) ASSERT_GT(PlaySound(snd, 5), 0);
    ASSERT_NE(Audio_GetSound(AUDIO_BUFFER_SOUND_BASE), nullptr);  // the queued buffer
    EXPECT_EQ(PlaySound(AUDIO_BUFFER_SOUND_BASE, 6), -1);
    EXPECT_NE(Release().find("Error: No sound found for asset index 100000\n"), std::string::npos);
    Frame();  // the released buffer's event lets its script buffer go
    EXPECT_EQ(Buffer_Get(buffer)->m_pendingOperations, 0);
}

// Shutting audio down gives the queues' buffers back with the queues: nothing
// of them is left to announce, or to let go of, in the game that follows.
TEST_F(PlayQueues, ShutDownLeavesNoQueueEventsForTheNextGame)
{
    StartWithBuffer();
    const double queue = NewQueue();
    ASSERT_GT(Queue(queue, 0), 0);
    ASSERT_GT(Queue(queue, 1), 0);
    Audio_Shutdown();
    Buffer_FreeAll();
    Start();
    // The next game's buffer takes the same index and is held by its sound.
    ASSERT_EQ(Buffer_CreateFromMemory(bytes.data(), static_cast<int32_t>(bytes.size()), false, buffer_fixed, 1),
              buffer);
    ASSERT_NE(Number("audio_create_buffer_sound", {N(buffer), N(buffer_s16), N(48000), N(0), N(QUEUE_PART_BYTES), N(0)}),
              -1);
    Frame();
    EXPECT_TRUE(QueueEvents().empty());
    EXPECT_EQ(Buffer_Get(buffer)->m_pendingOperations, 1);
}

TEST_F(PlayQueues, BadArgumentsAreRefused)
{
    StartWithBuffer();
    const double queue = NewQueue();
    const int32_t grow = Buffer_Create(16, buffer_grow, 1);
    struct {
        const char* name;
        std::vector<double> args;
        const char* message;
    } rows[] = {
        {"audio_create_play_queue", {buffer_s16, 48000, 3}, "channels should be"},
        {"audio_create_play_queue", {buffer_s16, 7999, 0}, "unsupported sample rate"},
        {"audio_create_play_queue", {buffer_s16, 48001, 0}, "unsupported sample rate"},
        {"audio_create_play_queue", {buffer_s32, 48000, 0}, "unsupported format"},
        {"audio_queue_sound", {queue, 77, 0, 10}, "invalid buffer id: 77"},
        {"audio_queue_sound", {queue, static_cast<double>(grow), 0, 10}, "unsupported buffer type"},
        {"audio_queue_sound", {queue, static_cast<double>(buffer), -1, 10}, "offset cannot be a negative value"},
        {"audio_queue_sound", {queue, static_cast<double>(buffer), 1, 2147483647}, "not enough data in buffer"},
        {"audio_queue_sound", {queue, static_cast<double>(buffer), 0, 0}, "length must be greater than zero"},
    };
    g_ErrorSuppress = true;
    for (const auto& r : rows) {
        g_ErrorFlag = false;
        std::vector<RValue> args;
        for (double d : r.args) args.push_back(N(d));
        EXPECT_EQ(Number(r.name, std::move(args)), -1) << r.message;
        EXPECT_TRUE(g_ErrorFlag) << r.message;
    }
    g_ErrorSuppress = false;
    // A queue id that names no queue is refused by the core.
    EXPECT_EQ(Queue(AUDIO_QUEUE_BASE + 5, 0), -1);
    EXPECT_NE(Release().find("audio_queue_buffer_sound: Invalid queue id: 200005"), std::string::npos);
    EXPECT_EQ(Buffer_Get(buffer)->m_pendingOperations, 0);
    EXPECT_TRUE(g_AudioBufferSounds.empty() || g_AudioBufferSounds[0] == nullptr);
}

}  // namespace
