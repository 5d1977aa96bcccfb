// Recording: the packet conversions to 16-bit mono at 16 kHz, the capture
// ring, the device list, and recorders over a fake capture device whose
// packets the test delivers (from a thread of its own where it matters),
// through to the recording events and their buffers.
#include <atomic>
#include <thread>

#include "SoundTest.h"
#include "audio/AL_Capture.h"
#include "audio/Audio_Record.h"
#include "core/IBuffer.h"
#include "library/Buffer_Manager.h"

namespace {

using audiotest::MapNumber;
using audiotest::SoundTest;

std::vector<uint8_t> Floats(const std::vector<float>& values)
{
    std::vector<uint8_t> bytes(values.size() * 4);
    memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
}

TEST(CaptureConversion, EachFormatBecomesSixteenKilohertzMono)
{
    int16_t out[AL_CAPTURE_AREA];
    // 48 kHz stereo float: three input frames per output, left and right averaged.
    std::vector<float> stereo(480 * 2);
    for (size_t i = 0; i < stereo.size(); ++i) stereo[i] = i % 2 ? 0.5f : 0.25f;
    EXPECT_EQ(AL_ConvertCapture(Floats(stereo).data(), 480, 2, 32, 48000, out, AL_CAPTURE_AREA), 160);
    EXPECT_EQ(out[0], static_cast<int16_t>((0.25f * 32767 + 0.5f * 32767) * 0.5f));
    // 16 kHz mono float: one output per frame; values beyond -1..1 are clamped.
    const std::vector<float> mono = {0.0f, 1.0f, -1.0f, 2.0f, -3.0f, 0.5f};
    ASSERT_EQ(AL_ConvertCapture(Floats(mono).data(), 6, 1, 32, 16000, out, AL_CAPTURE_AREA), 6);
    const int16_t expected[] = {0, 32767, -32767, 32767, -32767, 16383};
    for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(out[i], expected[i]) << i;
    std::vector<float> loud(480 * 2, 4.0f);
    AL_ConvertCapture(Floats(loud).data(), 480, 2, 32, 48000, out, AL_CAPTURE_AREA);
    EXPECT_EQ(out[0], 32767);
    // 16-bit mono at 48 kHz is brought to 16 kHz as well.
    std::vector<int16_t> pcm(480);
    for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<int16_t>(i);
    EXPECT_EQ(AL_ConvertCapture(reinterpret_cast<const uint8_t*>(pcm.data()), 480, 1, 16, 48000, out, AL_CAPTURE_AREA),
              160);
    EXPECT_EQ(out[1], 3);
    // Output never passes the room given; other formats are refused.
    EXPECT_EQ(AL_ConvertCapture(Floats(stereo).data(), 480, 2, 32, 48000, out, 100), 100);
    EXPECT_EQ(AL_ConvertCapture(Floats(stereo).data(), 480, 2, 16, 48000, out, AL_CAPTURE_AREA), -1);
    EXPECT_EQ(AL_ConvertCapture(Floats(stereo).data(), 480, 1, 8, 48000, out, AL_CAPTURE_AREA), -1);
}

TEST(CaptureRing, KeepsOneByteFreeWrapsAndDropsWhatDoesNotFit)
{
    CaptureRing ring(10);
    const uint8_t in[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    uint8_t out[12] = {};
    EXPECT_EQ(ring.Read(out, 4), 0u);
    // Nine bytes are free: whole samples only, so eight are stored.
    EXPECT_EQ(ring.Write(in, 12), 8u);
    EXPECT_EQ(ring.Available(), 8u);
    EXPECT_EQ(ring.Read(out, 6), 6u);
    EXPECT_EQ(out[5], 6);
    // Across the end of the buffer.
    EXPECT_EQ(ring.Write(in, 6), 6u);
    EXPECT_EQ(ring.Available(), 8u);
    EXPECT_EQ(ring.Read(out, 12), 8u);
    const uint8_t expected[] = {7, 8, 1, 2, 3, 4, 5, 6};
    EXPECT_EQ(memcmp(out, expected, 8), 0);
}

// A capture device without an endpoint: the format is the test's, and a
// device of the name "Broken Mic" cannot be opened.
struct FakeCapture : ALCdevice_capture {
    bool CaptureOpen(const char* name, uint32_t, uint32_t ringSamples) override
    {
        if (strcmp(name, "Broken Mic") == 0) return false;
        captureRate = 48000;
        channels = 2;
        bits = 32;
        ring = new CaptureRing(ringSamples * 2);
        Last() = this;
        return true;
    }
    void CaptureClose() override
    {
        if (Last() == this) Last() = nullptr;
    }
    static FakeCapture*& Last()
    {
        static FakeCapture* last = nullptr;
        return last;
    }
};

std::vector<std::string>& FakeNames()
{
    static std::vector<std::string> names;
    return names;
}

std::vector<std::string> FakeList() { return FakeNames(); }
ALCdevice_capture* FakeMake() { return new FakeCapture(); }
const ALCcaptureDriver kFakeDriver = {FakeList, FakeMake};

struct RecordingEvent {
    double bufferId, channel, length;
    bool bufferLive;
    int16_t first;
};

std::vector<RecordingEvent>& RecordingEvents()
{
    static std::vector<RecordingEvent> seen;
    return seen;
}

void RecordRecordingEvent(CRoom*, int32_t, int32_t sub)
{
    if (sub != ASYNC_AUDIO_RECORDING) return;
    const double id = MapNumber(g_AsyncLoadMap, "buffer_id");
    IBuffer* b = Buffer_Get(static_cast<int32_t>(id));
    int16_t first = 0;
    if (b && b->UsedSize() >= 2) memcpy(&first, b->Data(), 2);
    RecordingEvents().push_back({id, MapNumber(g_AsyncLoadMap, "channel_index"), MapNumber(g_AsyncLoadMap, "data_len"),
                                 b != nullptr && b->UsedSize() == static_cast<int32_t>(MapNumber(g_AsyncLoadMap, "data_len")),
                                 first});
}

struct Recording : SoundTest {
    void SetUp() override
    {
        SoundTest::SetUp();
        FakeNames() = {"Mic A", "Broken Mic", "Mic C"};
        alcSetCaptureDriver(&kFakeDriver);
        g_pSequenceDispatchObjectEvent = RecordRecordingEvent;
        RecordingEvents().clear();
        Start();
        Frame(0);
    }
    void TearDown() override
    {
        SoundTest::TearDown();
        alcSetCaptureDriver(nullptr);
    }
    static void Deliver(uint32_t frames, float value)
    {
        const std::vector<uint8_t> packet = Floats(std::vector<float>(frames * 2, value));
        FakeCapture::Last()->CapturePacket(packet.data(), frames);
    }
};

TEST_F(Recording, DevicesAreListedAndRecordedOnceAtATime)
{
    EXPECT_EQ(Number("audio_get_recorder_count", {}), 3);
    const int32_t map = static_cast<int32_t>(Number("audio_get_recorder_info", {N(2)}));
    ASSERT_GE(map, 0);
    EXPECT_EQ(audiotest::MapText(map, "name"), "Mic C");
    EXPECT_EQ(MapNumber(map, "sample_rate"), 16000);
    EXPECT_EQ(MapNumber(map, "data_format"), 4);
    EXPECT_EQ(Number("audio_get_recorder_info", {N(3)}), -1);
    EXPECT_NE(Release().find("audio_get_recorder_info: device 3 not available\n"), std::string::npos);

    EXPECT_EQ(Number("audio_start_recording", {N(0)}), 0);
    EXPECT_EQ(Number("audio_start_recording", {N(0)}), -1);
    EXPECT_NE(Release().find("audio_start_recording: device 0 already recording\n"), std::string::npos);
    EXPECT_EQ(Number("audio_start_recording", {N(3)}), -1);
    EXPECT_NE(Release().find("audio_start_recording: device 3 out of range\n"), std::string::npos);
    // A device that cannot be opened leaves no recorder behind.
    EXPECT_EQ(Number("audio_start_recording", {N(1)}), -1);
    EXPECT_NE(Release().find("audio_start_recording : Unable to open recording device 'Broken Mic'\n"),
              std::string::npos);
    EXPECT_EQ(Number("audio_start_recording", {N(2)}), 1);
    EXPECT_EQ(Number("audio_stop_recording", {N(0)}), 0);
    EXPECT_EQ(Number("audio_stop_recording", {N(0)}), -1);
    EXPECT_NE(Release().find("audio_stop_recording : recorder 0 is not currently recording\n"), std::string::npos);
    EXPECT_EQ(Number("audio_start_recording", {N(0)}), 0);

    // A device listed after the first changes nothing until the first one does.
    FakeNames().push_back("Mic D");
    EXPECT_EQ(Number("audio_get_recorder_count", {}), 3);
    FakeNames().insert(FakeNames().begin(), "Mic Z");
    EXPECT_EQ(Number("audio_get_recorder_count", {}), 5);
}

TEST_F(Recording, CapturedAudioArrivesAsAnEventWhoseBufferGoesAfterIt)
{
    ASSERT_EQ(Number("audio_start_recording", {N(0)}), 0);
    ASSERT_NE(FakeCapture::Last(), nullptr);
    Deliver(480, 0.5f);
    Frame();
    ASSERT_EQ(RecordingEvents().size(), 1u);
    const RecordingEvent e = RecordingEvents()[0];
    EXPECT_EQ(e.channel, 0);
    EXPECT_EQ(e.length, 320);
    EXPECT_TRUE(e.bufferLive);
    EXPECT_EQ(e.first, 16383);
    EXPECT_EQ(Buffer_Get(static_cast<int32_t>(e.bufferId)), nullptr);
    // Nothing waiting, no event; a packet larger than the conversion area is
    // taken in parts.
    Frame();
    EXPECT_EQ(RecordingEvents().size(), 1u);
    Deliver(6000, -0.25f);
    Frame();
    ASSERT_EQ(RecordingEvents().size(), 2u);
    EXPECT_EQ(RecordingEvents()[1].length, 4000);
    // Stopped devices store silence; the ring holds two seconds at most.
    FakeCapture::Last()->CaptureStop();
    Deliver(48000 * 3, 0.5f);
    Frame();
    ASSERT_EQ(RecordingEvents().size(), 3u);
    EXPECT_EQ(RecordingEvents()[2].length, 63998);
    EXPECT_EQ(RecordingEvents()[2].first, 0);
}

TEST_F(Recording, PacketsArrivingBetweenQueryAndReadStayInBounds)
{
    ASSERT_EQ(Number("audio_start_recording", {N(0)}), 0);
    FakeCapture* device = FakeCapture::Last();
    std::atomic<bool> stop{false};
    std::atomic<int32_t> packets{0};
    std::thread feeder([&] {
        const std::vector<uint8_t> packet = Floats(std::vector<float>(480 * 2, 0.1f));
        while (!stop.load()) {
            device->CapturePacket(packet.data(), 480);
            packets.fetch_add(1);
        }
    });
    // A busy machine may start the feeder late: the reads begin once it runs.
    while (packets.load() == 0) std::this_thread::yield();
    int64_t total = 0;
    auto readAvailable = [&] {
        const int32_t bytes = Audio_RecorderAvailableBytes(0);
        std::vector<uint8_t> exact(static_cast<size_t>(bytes));
        total += Audio_RecorderRead(0, exact.data(), bytes);
    };
    for (int32_t i = 0; i < 200; ++i) {
        readAvailable();
        Frame(1000000);
    }
    stop.store(true);
    feeder.join();
    readAvailable();
    EXPECT_GT(total, 0);
    for (const RecordingEvent& e : RecordingEvents()) EXPECT_TRUE(e.bufferLive);
}

TEST(CaptureDevices, TheSystemListAndUnknownNames)
{
    // Whatever the system offers (often nothing here), the list is well formed.
    const char* list = alcGetString(nullptr, ALC_CAPTURE_DEVICE_SPECIFIER);
    ASSERT_NE(list, nullptr);
    size_t used = 0;
    while (list[used] != '\0') used += strlen(list + used) + 1;
    EXPECT_LT(used, 1024u);
    EXPECT_EQ(alcCaptureOpenDevice("no such microphone", 16000, AL_FORMAT_MONO16, 32000), nullptr);
    int32_t samples = 7;
    alcGetIntegerv(nullptr, ALC_CAPTURE_SAMPLES, 0, &samples);
    EXPECT_EQ(samples, 7);
    EXPECT_STREQ(alcGetString(list, ALC_DEVICE_SPECIFIER), "ZBOpenAL Device");
    // Names that would pass 1,024 bytes are left off the list.
    FakeNames().assign(40, std::string(60, 'm'));
    alcSetCaptureDriver(&kFakeDriver);
    list = alcGetString(nullptr, ALC_CAPTURE_DEVICE_SPECIFIER);
    int32_t count = 0;
    for (const char* n = list; *n; n += strlen(n) + 1) ++count;
    EXPECT_EQ(count, 16);
    alcSetCaptureDriver(nullptr);
}

}  // namespace
