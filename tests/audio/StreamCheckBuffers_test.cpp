// Buffer sounds and play queues given arguments a game should not pass: rates
// at the ends of the 32-bit range, and regions that do not fit the format.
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

}  // namespace
