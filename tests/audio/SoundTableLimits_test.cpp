// The tables of buffer sounds, play queues and streams each own an id range
// 100,000 wide. Once one holds that many records, a new one is refused with a
// line: its id would name a record of the next range (a play queue, a stream,
// a voice).
#include <cstring>

#include "OggSoundTest.h"
#include "audio/Audio_PlayQueue.h"
#include "core/IBuffer.h"
#include "library/Buffer_Manager.h"

namespace {

struct Check22AudioTableLimits : audiotest::SavedOggTest {
    std::vector<uint8_t> pcm = std::vector<uint8_t>(9600, 0);

    void TearDown() override
    {
        Audio_ClearQueueEvents();
        audiotest::SavedOggTest::TearDown();
        Buffer_FreeAll();
    }
    // Fills the table up to its last slot with records of no data.
    static void Fill(std::vector<CSound*>& table)
    {
        while (table.size() < AUDIO_TABLE_SLOTS) table.push_back(new CSound());
    }
    static double RefIndex(RValue r)
    {
        const double d = RValue_ToReal(&r);
        RValue_Release(&r);
        return d;
    }
};

TEST_F(Check22AudioTableLimits, AFullBufferSoundTableRefusesTheNextOne)
{
    Start();
    EnterArea(BUILTIN_AREA_BUFFERS);
    const int32_t buffer = Buffer_CreateFromMemory(pcm.data(), static_cast<int32_t>(pcm.size()), false, buffer_fixed, 1);
    const double queue = Number("audio_create_play_queue", {N(buffer_s16), N(48000), N(0)});
    ASSERT_EQ(queue, AUDIO_QUEUE_BASE);
    Fill(g_AudioBufferSounds);
    capture->release.Clear();

    const double made = RefIndex(
        Call("audio_create_buffer_sound", {N(buffer), N(buffer_s16), N(48000), N(0), N(4800), N(0)}));
    EXPECT_EQ(made, -1);  // not the play queue's id
    EXPECT_NE(Release().find("audio_create_buffer_sound: no more than 100000 buffer sounds"), std::string::npos)
        << Release();
    // A queued part is a buffer sound too: the queue takes none and keeps its
    // hold on nothing.
    EXPECT_EQ(Number("audio_queue_sound", {N(queue), N(buffer), N(0), N(4800)}), -1);
    EXPECT_EQ(Buffer_Get(buffer)->m_pendingOperations, 0);
    EXPECT_EQ(g_AudioBufferSounds.size(), AUDIO_TABLE_SLOTS);

    // A freed slot is handed out again.
    delete g_AudioBufferSounds[500];
    g_AudioBufferSounds[500] = nullptr;
    EXPECT_EQ(RefIndex(Call("audio_create_buffer_sound", {N(buffer), N(buffer_s16), N(48000), N(0), N(4800), N(0)})),
              AUDIO_BUFFER_SOUND_BASE + 500);
}

TEST_F(Check22AudioTableLimits, FullQueueAndStreamTablesRefuseTheNextOne)
{
    SaveFile("tune.ogg", audiotest::EncodeOgg(audiotest::SinePcm(4410, 1, 44100), 1, 44100));
    Start();
    Fill(g_AudioPlayQueues);
    Fill(g_AudioStreams);
    capture->release.Clear();

    EnterArea(BUILTIN_AREA_BUFFERS);
    EXPECT_EQ(Number("audio_create_play_queue", {N(buffer_s16), N(48000), N(0)}), -1);  // not a stream's id
    EnterArea(BUILTIN_AREA_SOUND);
    const double stream = RefIndex(Call("audio_create_stream", {testval::Str("tune.ogg")}));
    EXPECT_EQ(stream, -1);  // not a voice id
    EXPECT_NE(Release().find("audio_create_play_queue: no more than 100000 play queues"), std::string::npos)
        << Release();
    EXPECT_NE(Release().find("audio_create_stream: no more than 100000 streams"), std::string::npos) << Release();
    EXPECT_EQ(g_AudioPlayQueues.size(), AUDIO_TABLE_SLOTS);
    EXPECT_EQ(g_AudioStreams.size(), AUDIO_TABLE_SLOTS);
}

}  // namespace
