// Play queues at their edges, heard through the mix: buffers of odd lengths,
// formats and rates at their limits, the same buffer queued twice, a queue
// freed while it plays, and pitch and gain on the queue's voice.
#include <algorithm>

#include "MixTap.h"
#include "SoundTest.h"
#include "audio/Audio_PlayQueue.h"
#include "core/Error.h"
#include "library/Buffer_Manager.h"

namespace {

struct AudQueue8Edges : audiotest::Hearing<audiotest::SoundTest> {
    std::vector<std::vector<uint8_t>> blocks;

    void SetUp() override
    {
        audiotest::Hearing<audiotest::SoundTest>::SetUp();
        StartHearing();
        EnterArea(BUILTIN_AREA_BUFFERS);
    }
    void TearDown() override
    {
        Audio_ClearQueueEvents();
        audiotest::Hearing<audiotest::SoundTest>::TearDown();
        Buffer_FreeAll();
    }
    int32_t ScriptBuffer(std::vector<uint8_t> bytes)
    {
        blocks.push_back(std::move(bytes));
        return Buffer_CreateFromMemory(blocks.back().data(), static_cast<int32_t>(blocks.back().size()), false,
                                       buffer_fixed, 1);
    }
    int32_t Samples16(size_t frames, int16_t level)
    {
        return ScriptBuffer(audiotest::Le16(std::vector<int16_t>(frames, level)));
    }
    double Queue(double queue, int32_t buffer, double offset, double length)
    {
        return Number("audio_queue_sound", {N(queue), N(buffer), N(offset), N(length)});
    }
    std::vector<std::pair<double, double>> Announced(double queue)
    {
        std::vector<std::pair<double, double>> out;
        for (const audiotest::SeenEvent& e : audiotest::SeenEvents())
            if (e.sub == 74 && e.queueId == queue) out.emplace_back(e.bufferId, e.queueShutdown);
        return out;
    }
    float PeakSince(size_t from)
    {
        std::lock_guard<std::mutex> hold(tap.lock);
        float peak = 0;
        for (size_t i = from; i < tap.samples.size() / 2; ++i) peak = std::max(peak, std::fabs(tap.samples[2 * i]));
        return peak;
    }
    // Plays the mix forward with ticks in between.
    void Frames(int32_t n)
    {
        for (int32_t i = 0; i < n; ++i) Frame();
    }
};

// Regions of odd lengths and formats and rates at their limits: a region
// that is no whole number of frames is refused with nothing held or left
// behind; the others sound for as long as their frames last at their rate.
TEST_F(AudQueue8Edges, OddLengthsAndRatesAtTheLimitsPlayWholeFrames)
{
    const int32_t bytes = ScriptBuffer(std::vector<uint8_t>(4800, 0xC0));  // half scale as u8, near minus half as s16
    struct Row {
        int32_t format, rate, channels, length;
        double heard;  // output frames at 48 kHz; -1: refused
    } rows[] = {
        {buffer_u8, 8000, 0, 1, 6},        {buffer_u8, 8000, 1, 3, -1},        {buffer_u8, 8000, 1, 4, 12},
        {buffer_s16, 48000, 0, 1, -1},     {buffer_s16, 48000, 0, 3, -1},      {buffer_s16, 48000, 1, 2, -1},
        {buffer_s16, 48000, 1, 6, -1},     {buffer_s16, 48000, 1, 4800, 1200}, {buffer_s16, 8000, 2, 2400, 7200},
        {buffer_u8, 48000, 1, 4800, 2400},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "format " << r.format << " rate " << r.rate << " channels " << r.channels
                                        << " length " << r.length);
        const double queue = Number("audio_create_play_queue", {N(r.format), N(r.rate), N(r.channels)});
        ASSERT_GE(queue, AUDIO_QUEUE_BASE);
        const double voice = Queue(queue, bytes, 0, r.length);
        if (r.heard < 0) {
            EXPECT_EQ(voice, -1);
            EXPECT_EQ(Buffer_Get(bytes)->m_pendingOperations, 0);
            EXPECT_TRUE(std::all_of(g_AudioBufferSounds.begin(), g_AudioBufferSounds.end(),
                                    [](const CSound* s) { return s == nullptr; }));
        } else {
            EXPECT_GT(voice, 0);
            const size_t before = tap.Frames();
            ASSERT_GT(PlaySound(static_cast<int32_t>(queue)), 0);
            clock.Advance(200000000);
            Frame(0);
            EXPECT_NEAR(static_cast<double>(tap.SoundingSince(before)), r.heard, 2.0);
            EXPECT_EQ(Announced(queue), (std::vector<std::pair<double, double>>{{bytes, 0}}));
        }
        EXPECT_EQ(Number("audio_free_play_queue", {N(queue)}), 1);
        audiotest::SeenEvents().clear();
    }
}

// One region queued twice is two buffers that each hold the script buffer:
// while they are queued it can be neither deleted nor resized, it sounds
// twice, and each is announced, after which the buffer can go.
TEST_F(AudQueue8Edges, TheSameRegionQueuedTwiceSoundsTwiceAndHoldsItsBufferUntilBothPlayed)
{
    const int32_t buffer = Samples16(2400, 8192);
    const double queue = Number("audio_create_play_queue", {N(buffer_s16), N(48000), N(0)});
    for (int32_t i = 0; i < 2; ++i) ASSERT_GT(Queue(queue, buffer, 0, 4800), 0);
    EXPECT_NE(ReportedScriptError([&] { Call("buffer_delete", {N(buffer)}); }), "");
    EXPECT_NE(ReportedScriptError([&] { Call("buffer_resize", {N(buffer), N(10)}); }), "");
    EXPECT_EQ(Number("buffer_exists", {N(buffer)}), 1);
    EXPECT_EQ(Number("buffer_get_size", {N(buffer)}), 4800);
    const size_t before = tap.Frames();
    ASSERT_GT(PlaySound(static_cast<int32_t>(queue)), 0);
    Frames(12);
    EXPECT_NEAR(static_cast<double>(tap.SoundingSince(before)), 4800.0, 2.0);
    EXPECT_EQ(Announced(queue), (std::vector<std::pair<double, double>>{{buffer, 0}, {buffer, 0}}));
    EXPECT_EQ(ReportedScriptError([&] { Call("buffer_delete", {N(buffer)}); }), "");
    EXPECT_EQ(Number("buffer_exists", {N(buffer)}), 0);
}

// Freeing a queue announces each of its buffers once, in the order they were
// queued: those played with shutdown 0, the rest with 1, and nothing sounds
// after. The queue stopped and given a buffer on a new voice in a lower slot
// than its fading one still announces the older buffer first.
TEST_F(AudQueue8Edges, FreeingAQueueAnnouncesEachBufferOnceInTheOrderQueued)
{
    const int32_t a = Samples16(2400, 4096), b = Samples16(2400, 4096), c = Samples16(2400, 4096);
    const double queue = Number("audio_create_play_queue", {N(buffer_s16), N(48000), N(0)});
    for (const int32_t buffer : {a, b, c}) ASSERT_GT(Queue(queue, buffer, 0, 4800), 0);
    ASSERT_GT(PlaySound(static_cast<int32_t>(queue)), 0);
    Frames(4);  // the first buffer has played
    EXPECT_EQ(Number("audio_free_play_queue", {N(queue)}), 1);
    const size_t after = tap.Frames();
    Frames(3);
    EXPECT_EQ(Announced(queue), (std::vector<std::pair<double, double>>{{a, 0}, {b, 1}, {c, 1}}));
    EXPECT_EQ(tap.SoundingSince(after), 0u);
    audiotest::SeenEvents().clear();

    // Slot 0 plays a buffer sound, the queue's voice takes slot 1; the sound
    // ends, and the queue is stopped and given its next buffer, which takes
    // slot 0.
    const int32_t other = Samples16(2400, 100);
    const double sound = Number("audio_create_buffer_sound", {N(other), N(buffer_s16), N(48000), N(0), N(4800), N(0)});
    ASSERT_GT(PlaySound(static_cast<int32_t>(sound)), 0);
    const int32_t older = Samples16(9600, 4096), newer = Samples16(2400, 4096);
    const double second = Number("audio_create_play_queue", {N(buffer_s16), N(48000), N(0)});
    ASSERT_GT(Queue(second, older, 0, 19200), 0);
    const double voice = PlaySound(static_cast<int32_t>(second));
    ASSERT_GT(voice, 0);
    Frames(5);
    ASSERT_EQ(g_AudioVoices.size(), 2u);
    Call("audio_stop_sound", {N(voice)});
    ASSERT_GT(Queue(second, newer, 0, 4800), 0);
    ASSERT_EQ(g_AudioVoices[0]->soundId, static_cast<uint32_t>(second));
    EXPECT_EQ(Number("audio_free_play_queue", {N(second)}), 1);
    Frame(0);
    EXPECT_EQ(Announced(second), (std::vector<std::pair<double, double>>{{older, 1}, {newer, 1}}));
}

// The pitch and gain of the voice playing a queue hold across its buffers;
// the next play of the queue is a new voice at its own; the queue's own
// pitch and gain reach every voice that plays it.
TEST_F(AudQueue8Edges, PitchAndGainOnAQueueReachEveryBufferItPlays)
{
    const int32_t buffer = Samples16(2400, 8192);
    const double queue = Number("audio_create_play_queue", {N(buffer_s16), N(48000), N(0)});
    const double full = audiotest::kPlainVoiceLevel;
    struct Row {
        bool onQueue;
        double pitch, gain, heard, peak;
    } rows[] = {
        {false, 2, 0.5, 2400, full / 2},
        {false, 1, 1, 4800, full},  // a new voice: the last one's settings went with it
        {true, 0.5, 0.25, 9600, full / 4},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "pitch " << r.pitch << " gain " << r.gain);
        for (int32_t i = 0; i < 2; ++i) ASSERT_GT(Queue(queue, buffer, 0, 4800), 0);
        const size_t before = tap.Frames();
        const double voice = PlaySound(static_cast<int32_t>(queue));
        ASSERT_GT(voice, 0);
        const double target = r.onQueue ? queue : voice;
        if (r.pitch != 1 || r.gain != 1) {
            Call("audio_sound_pitch", {N(target), N(r.pitch)});
            Call("audio_sound_gain", {N(target), N(r.gain), N(0)});
        }
        clock.Advance(300000000);
        Frame(0);
        EXPECT_NEAR(static_cast<double>(tap.SoundingSince(before)), r.heard, 3.0);
        EXPECT_NEAR(PeakSince(before), r.peak, 0.002);
    }
}

}  // namespace
