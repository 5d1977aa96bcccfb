// Buffer sounds and play queues given arguments a game should not pass: rates
// at the ends of the 32-bit range, and regions that hold part of a frame.
#include <cstdint>

#include "SoundTest.h"
#include "audio/Audio_PlayQueue.h"
#include "core/Error.h"
#include "library/Buffer_Manager.h"

namespace {

using audiotest::SoundTest;

struct StreamCheckBuffers : SoundTest {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(4800, 0);
    int32_t buffer = -1;

    void SetUp() override
    {
        SoundTest::SetUp();
        EnterArea(BUILTIN_AREA_BUFFERS);
        Start();
        buffer = Buffer_CreateFromMemory(bytes.data(), static_cast<int32_t>(bytes.size()), false, buffer_fixed, 1);
    }
    void TearDown() override
    {
        Audio_ClearQueueEvents();
        SoundTest::TearDown();
        Buffer_FreeAll();
    }
};

// The rate test takes every 32-bit rate, the lowest too, without overflowing.
TEST_F(StreamCheckBuffers, RatesAtTheEndsOfTheRangeAreRefused)
{
    g_ErrorSuppress = true;
    for (const double rate : {-2147483648.0, -1.0, 2147483647.0, 4294967295.0}) {
        SCOPED_TRACE(rate);
        g_ErrorFlag = false;
        EXPECT_EQ(Number("audio_create_buffer_sound", {N(buffer), N(buffer_s16), N(rate), N(0), N(100), N(0)}), -1);
        EXPECT_TRUE(g_ErrorFlag);
        g_ErrorFlag = false;
        EXPECT_EQ(Number("audio_create_play_queue", {N(buffer_s16), N(rate), N(0)}), -1);
        EXPECT_TRUE(g_ErrorFlag);
    }
    g_ErrorSuppress = false;
    EXPECT_TRUE(g_AudioBufferSounds.empty());
    EXPECT_TRUE(g_AudioPlayQueues.empty());
    EXPECT_EQ(Buffer_Get(buffer)->m_pendingOperations, 0);
}

// A region that does not hold whole frames of its format cannot become a
// sound: it is refused with the core's message, and nothing holds the buffer.
TEST_F(StreamCheckBuffers, RegionsOfPartFramesAreRefused)
{
    struct {
        int32_t format, channels, length;
    } rows[] = {
        {buffer_s16, 0, 101}, {buffer_s16, 1, 102}, {buffer_s16, 2, 3}, {buffer_u8, 1, 1}, {buffer_u8, 1, 4799},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.format << " " << r.channels << " " << r.length);
        EXPECT_EQ(Number("audio_create_buffer_sound",
                         {N(buffer), N(r.format), N(48000), N(0), N(r.length), N(r.channels)}),
                  -1);
        EXPECT_NE(Release().find("audio_create_buffer_sound: can't create buffer from this data"), std::string::npos);
        const double queue = Number("audio_create_play_queue", {N(r.format), N(48000), N(r.channels)});
        ASSERT_GE(queue, AUDIO_QUEUE_BASE);
        EXPECT_EQ(Number("audio_queue_sound", {N(queue), N(buffer), N(1), N(r.length)}), -1);
        EXPECT_NE(Release().find("audio_queue_buffer_sound: Invalid buffer sound id: -1\n"), std::string::npos);
        EXPECT_TRUE(Number("audio_free_play_queue", {N(queue)}));
        capture->release.Clear();
    }
    for (const CSound* s : g_AudioBufferSounds) EXPECT_EQ(s, nullptr);
    EXPECT_EQ(Buffer_Get(buffer)->m_pendingOperations, 0);
}

}  // namespace
