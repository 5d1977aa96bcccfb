// Recording from the system's capture endpoint as the dummy driver gives it:
// listed, opened, converted to 16-bit mono at 16 kHz, handed over in event
// buffers that match their data_len, and quiet once the recorder is stopped.
#include <chrono>
#include <thread>

#include "MixTap.h"
#include "SoundTest.h"
#include "core/IBuffer.h"
#include "library/Buffer_Manager.h"
#include "objects/Event_Kinds.h"

namespace Ck37Abq {

struct CaptureEvent {
    double bufferId, channel, length;
    int32_t usedSize;
    bool silent;
};

std::vector<CaptureEvent>& CaptureEvents()
{
    static std::vector<CaptureEvent> seen;
    return seen;
}

void OnCaptureEvent(CRoom*, int32_t, int32_t sub)
{
    if (sub != ASYNC_AUDIO_RECORDING) return;
    const double id = audiotest::MapNumber(g_AsyncLoadMap, "buffer_id");
    const IBuffer* b = Buffer_Get(static_cast<int32_t>(id));
    bool silent = true;
    for (int32_t i = 0; b && i < b->UsedSize(); ++i) silent = silent && b->Data()[i] == 0;
    CaptureEvents().push_back({id, audiotest::MapNumber(g_AsyncLoadMap, "channel_index"),
                               audiotest::MapNumber(g_AsyncLoadMap, "data_len"), b ? b->UsedSize() : -1, silent});
}

struct Ck37AbqDummyCapture : audiotest::Hearing<audiotest::SoundTest> {
    void TearDown() override
    {
        audiotest::Hearing<audiotest::SoundTest>::TearDown();
        Buffer_FreeAll();
    }
    // Frames 5 ms apart until the endpoint has delivered `bytes` in all, or
    // `frames` have passed.
    double FramesUntil(double bytes, int32_t frames = 400)
    {
        double total = 0;
        for (int32_t i = 0; i < frames && total < bytes; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            const size_t before = CaptureEvents().size();
            Frame();
            for (size_t e = before; e < CaptureEvents().size(); ++e) total += CaptureEvents()[e].length;
        }
        return total;
    }
};

TEST_F(Ck37AbqDummyCapture, TheDummyEndpointRecordsSilenceInWholeSamplesUntilStopped)
{
    audiotest::AudioDriver dummy("dummy");
    StartHearing();
    g_pSequenceDispatchObjectEvent = OnCaptureEvent;
    CaptureEvents().clear();
    ASSERT_GE(Number("audio_get_recorder_count", {}), 1);
    const double info = Number("audio_get_recorder_info", {N(0)});
    ASSERT_GE(info, 0);
    EXPECT_FALSE(audiotest::MapText(static_cast<int32_t>(info), "name").empty());
    EXPECT_EQ(audiotest::MapNumber(static_cast<int32_t>(info), "sample_rate"), 16000);
    EXPECT_EQ(audiotest::MapNumber(static_cast<int32_t>(info), "data_format"), buffer_s16);

    const double recorder = Number("audio_start_recording", {N(0)});
    ASSERT_EQ(recorder, 0);
    EXPECT_EQ(Number("audio_start_recording", {N(0)}), -1);
    EXPECT_NE(Release().find("audio_start_recording: device 0 already recording\n"), std::string::npos);
    // A tenth of a second of 16 kHz 16-bit mono.
    EXPECT_GE(FramesUntil(3200), 3200);
    ASSERT_FALSE(CaptureEvents().empty());
    for (const CaptureEvent& e : CaptureEvents()) {
        EXPECT_EQ(e.channel, recorder);
        EXPECT_GT(e.length, 0);
        EXPECT_EQ(static_cast<int32_t>(e.length) % 2, 0);
        EXPECT_EQ(e.usedSize, e.length);
        EXPECT_TRUE(e.silent);
        // Delivered, the event's buffer is gone.
        EXPECT_EQ(Buffer_Get(static_cast<int32_t>(e.bufferId)), nullptr);
    }

    EXPECT_EQ(Number("audio_stop_recording", {N(recorder)}), 0);
    EXPECT_EQ(Number("audio_stop_recording", {N(recorder)}), -1);
    EXPECT_NE(Release().find("audio_stop_recording : recorder 0 is not currently recording\n"), std::string::npos);
    CaptureEvents().clear();
    FramesUntil(1, 20);
    EXPECT_TRUE(CaptureEvents().empty());
    // The device records again, in the freed slot.
    EXPECT_EQ(Number("audio_start_recording", {N(0)}), 0);
    EXPECT_EQ(Number("audio_stop_recording", {N(0)}), 0);
}

}  // namespace Ck37Abq
