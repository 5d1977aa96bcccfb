// Recorded audio played back: the buffer of a recording event, queued on a
// play queue or made a buffer sound while the event runs, outlives the event
// for as long as the sound holds it, is heard as recorded, and goes once the
// sound lets go of it.
#include "MixTap.h"
#include "SoundTest.h"
#include "audio/AL_Capture.h"
#include "audio/Audio_PlayQueue.h"
#include "audio/Audio_Record.h"
#include "core/IBuffer.h"
#include "library/Buffer_Manager.h"

namespace Ck41AudQRecordedPlay {

using audiotest::MapNumber;

// A microphone that delivers what the test gives it, already 16 kHz mono 16-bit.
struct TestMic : ALCdevice_capture {
    static TestMic*& Last()
    {
        static TestMic* last = nullptr;
        return last;
    }
    bool CaptureOpen(const char*, uint32_t, uint32_t ringSamples) override
    {
        captureRate = 16000;
        channels = 1;
        bits = 16;
        ring = new CaptureRing(ringSamples * 2);
        Last() = this;
        return true;
    }
    void CaptureClose() override
    {
        if (Last() == this) Last() = nullptr;
    }
    void Say(int16_t level, uint32_t samples)
    {
        const std::vector<int16_t> pcm(samples, level);
        CapturePacket(reinterpret_cast<const uint8_t*>(pcm.data()), samples);
    }
};

std::vector<std::string> MicList() { return {"Test Mic"}; }
ALCdevice_capture* MakeMic() { return new TestMic(); }
const ALCcaptureDriver kMicDriver = {MicList, MakeMic};

// What the recording event's code does with the buffer: queue it on the
// play queue, or make a buffer sound of it.
struct Handling {
    int32_t queue = -1;
    bool asBufferSound = false;
    std::vector<double> buffers, results;
    std::vector<audiotest::SeenEvent> queueEvents;
};

Handling& Handled()
{
    static Handling h;
    return h;
}

void OnAsyncEvent(CRoom*, int32_t, int32_t sub)
{
    const int32_t map = g_AsyncLoadMap;
    Handling& h = Handled();
    if (sub == ASYNC_AUDIO_RECORDING) {
        const double buffer = MapNumber(map, "buffer_id"), bytes = MapNumber(map, "data_len");
        h.buffers.push_back(buffer);
        h.results.push_back(h.asBufferSound
                                ? CallBuiltinResult("audio_create_buffer_sound",
                                                    {testval::Num(buffer), testval::Num(buffer_s16), testval::Num(16000),
                                                     testval::Num(0), testval::Num(bytes), testval::Num(0)})
                                : CallBuiltinResult("audio_queue_sound", {testval::Num(h.queue), testval::Num(buffer),
                                                                          testval::Num(0), testval::Num(bytes)}));
    } else if (sub == 74) {
        h.queueEvents.push_back({sub, -1, -1, -1, "", MapNumber(map, "queue_id"), MapNumber(map, "buffer_id"),
                                 MapNumber(map, "queue_shutdown")});
    }
}

struct Ck41AudQRecordedPlay : audiotest::Hearing<audiotest::SoundTest> {
    void SetUp() override
    {
        audiotest::SoundTest::SetUp();
        EnterArea(BUILTIN_AREA_BUFFERS);
        alcSetCaptureDriver(&kMicDriver);
        Handled() = Handling();
        StartHearing();
        g_pSequenceDispatchObjectEvent = OnAsyncEvent;
        ASSERT_EQ(Number("audio_start_recording", {N(0)}), 0);
        ASSERT_NE(TestMic::Last(), nullptr);
    }
    void TearDown() override
    {
        Audio_ClearQueueEvents();
        audiotest::SoundTest::TearDown();
        alcSetCaptureDriver(nullptr);
        Buffer_FreeAll();
    }
};

TEST_F(Ck41AudQRecordedPlay, AQueuedRecordingIsHeardAndItsBufferGoesOnceItPlayed)
{
    Handled().queue = static_cast<int32_t>(Number("audio_create_play_queue", {N(buffer_s16), N(16000), N(0)}));
    // Two tenths of a second at a quarter of full scale, then as much at half.
    TestMic::Last()->Say(8192, 3200);
    Frame();
    TestMic::Last()->Say(16384, 3200);
    Frame();
    const Handling& h = Handled();
    ASSERT_EQ(h.buffers.size(), 2u);
    for (double queued : h.results) EXPECT_GT(queued, 0);
    // Delivered, each event's buffer stays while the queue holds it.
    for (double b : h.buffers) ASSERT_NE(Buffer_Get(static_cast<int32_t>(b)), nullptr);

    ASSERT_GT(PlaySound(h.queue), 0);
    Frame();
    Frame();
    EXPECT_NEAR(tap.Level(0), audiotest::kPlainVoiceLevel, 0.01);
    for (int32_t i = 0; i < 12; ++i) Frame();
    EXPECT_NEAR(tap.Level(0), 2 * audiotest::kPlainVoiceLevel, 0.01);
    for (int32_t i = 0; i < 20; ++i) Frame();
    ASSERT_EQ(h.queueEvents.size(), 2u);
    for (size_t k = 0; k < 2; ++k) {
        EXPECT_EQ(h.queueEvents[k].queueId, h.queue);
        EXPECT_EQ(h.queueEvents[k].bufferId, h.buffers[k]);
        EXPECT_EQ(h.queueEvents[k].queueShutdown, 0);
        EXPECT_EQ(Buffer_Get(static_cast<int32_t>(h.buffers[k])), nullptr) << k;
    }
}

TEST_F(Ck41AudQRecordedPlay, ARecordingMadeABufferSoundKeepsItsBufferUntilFreed)
{
    Handled().asBufferSound = true;
    TestMic::Last()->Say(8192, 16000);
    Frame();
    const Handling& h = Handled();
    ASSERT_EQ(h.results.size(), 1u);
    const double sound = h.results[0];
    ASSERT_EQ(sound, AUDIO_BUFFER_SOUND_BASE);
    EXPECT_NEAR(Number("audio_sound_length", {N(sound)}), 1.0, 1e-6);
    const int32_t buffer = static_cast<int32_t>(h.buffers[0]);
    for (int32_t i = 0; i < 3; ++i) Frame();
    ASSERT_NE(Buffer_Get(buffer), nullptr);
    ASSERT_GT(PlaySound(static_cast<int32_t>(sound)), 0);
    for (int32_t i = 0; i < 4; ++i) Frame();
    EXPECT_NEAR(tap.Level(0), audiotest::kPlainVoiceLevel, 0.01);
    EXPECT_TRUE(Number("audio_free_buffer_sound", {N(sound)}));
    Frame();
    EXPECT_EQ(Buffer_Get(buffer), nullptr);
    for (int32_t i = 0; i < 2; ++i) Frame();
    EXPECT_EQ(tap.Level(0), 0);
}

}  // namespace Ck41AudQRecordedPlay
