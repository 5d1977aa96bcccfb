// Clips a game may be handed that are not what they should be, played through
// the video built-ins: no pictures at all, sound alone, a stream damaged
// part-way; what reaches the consoles, the surface and the audio layer.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "../graphics/GraphicsTestEnv.h"
#include "../library/DsTestUtil.h"
#include "Builtins.h"
#include "ConsoleCapture.h"
#include "VideoClip.h"
#include "core/Array.h"
#include "core/Code_Variable.h"
#include "library/Async_Queue.h"
#include "library/DsMap.h"
#include "objects/Event_Steps.h"
#include "platform/LoadSave.h"
#include "platform/MemoryManager.h"
#include "render/Graphics_Surface.h"
#include "runner/Run_Video.h"

namespace {

using ds_test::V;

// Writes small clips with the FFmpeg libraries, plays them through the video built-ins and checks
// the events, console lines, surface pixels and queued sound that result. The fixture puts a
// recorder in place of the object event dispatch, and the recorder adds the type of each video
// event to this list. Events get here only while Until runs the queue, so a test opens a clip,
// waits in Until for a type or a state, then checks. The list and the captured console text keep
// growing, so both are cleared before an open whose own events or lines matter.
std::vector<std::string> g_inputEvents;

// Stands in for the dispatch, so no object's event code runs. The type is read from the async map
// during the call and stored as a string of its own, so it outlasts that map. An event without a
// map or without a "type" entry leaves no trace.
void InputChecks_RecordEvent(CRoom*, int32_t, int32_t sub)
{
    if (sub != 70) return;
    CDS_Map* m = DsMap_Get(g_AsyncLoadMap);
    if (!m) return;
    V key("type");
    if (DsMapEntry* e = m->Find(&key.v)) g_inputEvents.push_back(RValue_GetText(&e->value));
}

uint8_t InputChecks_Grey(int, int, int, int) { return 128; }

// Encodes `frames` stretches of 40 ms of a 440 Hz tone, 16-bit stereo at
// 48 kHz, in NUT, with no picture stream.
bool InputChecks_EncodeSoundOnly(const std::string& path, int frames)
{
    AVFormatContext* out = nullptr;
    if (avformat_alloc_output_context2(&out, nullptr, "nut", path.c_str()) < 0) return false;
    const AVCodec* acodec = avcodec_find_encoder(AV_CODEC_ID_PCM_S16LE);
    AVStream* as = avformat_new_stream(out, nullptr);
    AVCodecContext* ac = avcodec_alloc_context3(acodec);
    ac->sample_rate = 48000;
    ac->sample_fmt = AV_SAMPLE_FMT_S16;
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    av_channel_layout_copy(&ac->ch_layout, &stereo);
    ac->time_base = {1, 48000};
    bool ok = avcodec_open2(ac, acodec, nullptr) >= 0 && avcodec_parameters_from_context(as->codecpar, ac) >= 0;
    // Set before the header is written, because the muxer reads its wanted time base from the
    // stream at that point and may choose another.
    as->time_base = ac->time_base;
    ok = ok && avio_open(&out->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0 && avformat_write_header(out, nullptr) >= 0;
    AVFrame* f = av_frame_alloc();
    AVPacket* p = av_packet_alloc();
    constexpr int kSamples = 48000 / 25;
    for (int i = 0; ok && i < frames; ++i) {
        av_frame_unref(f);
        f->format = AV_SAMPLE_FMT_S16;
        f->nb_samples = kSamples;
        av_channel_layout_copy(&f->ch_layout, &stereo);
        f->sample_rate = 48000;
        av_frame_get_buffer(f, 0);
        auto* s = reinterpret_cast<int16_t*>(f->data[0]);
        // The phase runs on from one stretch to the next: 40 ms hold 17.6 cycles, so starting each
        // at zero would break the wave. The tone does reach its full 8000: sample 900 lies at 900
        // * 440 / 48000 = 8.25 cycles, the top of the sine. Both channels get the same value.
        for (int n = 0; n < kSamples; ++n)
            s[2 * n] = s[2 * n + 1] = int16_t(8000 * std::sin(2 * M_PI * 440 * double(i * kSamples + n) / 48000.0));
        // Counted in samples, as the time base is 1/48000: stretch 1 starts at 1920, which is 40
        // ms.
        f->pts = int64_t(i) * kSamples;
        VideoClip_Send(out, ac, as, p, f);
    }
    VideoClip_Send(out, ac, as, p, nullptr);
    // The trailer follows the last packets, and is written only if the header was.
    if (ok) av_write_trailer(out);
    avcodec_free_context(&ac);
    VideoClip_Free(out, f, p);
    return ok;
}

// Encodes `frames` pictures of w x h, all of one colour (y, u, v), as raw
// 4:4:4 pictures in NUT at 25 a second.
bool InputChecks_EncodeColour(const std::string& path, int w, int h, int frames, uint8_t y, uint8_t u, uint8_t v)
{
    AVFormatContext* out = nullptr;
    if (avformat_alloc_output_context2(&out, nullptr, "nut", path.c_str()) < 0) return false;
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_RAWVIDEO);
    AVStream* vs = avformat_new_stream(out, nullptr);
    AVCodecContext* c = avcodec_alloc_context3(codec);
    c->width = w;
    c->height = h;
    // With 4:4:4 the two colour planes are as large as the luma plane, so one loop fills all three
    // and an odd width or height needs no rounding.
    c->pix_fmt = AV_PIX_FMT_YUV444P;
    c->time_base = {1, 25};
    bool ok = avcodec_open2(c, codec, nullptr) >= 0 && avcodec_parameters_from_context(vs->codecpar, c) >= 0;
    vs->time_base = c->time_base;
    ok = ok && avio_open(&out->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0 && avformat_write_header(out, nullptr) >= 0;
    AVFrame* f = av_frame_alloc();
    AVPacket* p = av_packet_alloc();
    for (int i = 0; ok && i < frames; ++i) {
        av_frame_unref(f);
        f->format = AV_PIX_FMT_YUV444P;
        f->width = w;
        f->height = h;
        av_frame_get_buffer(f, 0);
        const uint8_t planes[3] = {y, u, v};
        // Rows are stepped by linesize, which may be larger than w because of padding.
        for (int plane = 0; plane < 3; ++plane)
            for (int row = 0; row < h; ++row) memset(f->data[plane] + row * f->linesize[plane], planes[plane], size_t(w));
        f->pts = i;
        VideoClip_Send(out, c, vs, p, f);
    }
    VideoClip_Send(out, c, vs, p, nullptr);
    if (ok) av_write_trailer(out);
    avcodec_free_context(&c);
    VideoClip_Free(out, f, p);
    return ok;
}

// Gives each test a fresh clip folder, a reset player and the recording dispatch, and puts the
// previous dispatch back afterwards.
class Check20Video_Input : public RenderTest {
protected:
    ConsoleCapture capture;
    VideoClipFolder clips;
    void (*previousDispatch)(CRoom*, int32_t, int32_t) = nullptr;

    void SetUp() override
    {
        RenderTest::SetUp();
        if (!Code_Variable_NameMapExists()) Code_Variable_Init(0, 0);
        // The built-ins stay registered between tests of one process, so the area is entered only
        // when video_open is not found.
        if (Function_FindBuiltin("video_open") < 0) EnterBuiltinArea(BUILTIN_AREA_ZABRO);
        ASSERT_TRUE(clips.Open("/tmp/ostrel_videoinput_XXXXXX"));
        previousDispatch = g_pSequenceDispatchObjectEvent;
        g_pSequenceDispatchObjectEvent = InputChecks_RecordEvent;
        g_inputEvents.clear();
        Async_ClearRequests();
        Video_Reset();
    }
    void TearDown() override
    {
        clips.Close();
        // Requests still queued are dropped while the recorder is in place, so none is left for
        // the restored dispatch.
        Async_ClearRequests();
        g_pSequenceDispatchObjectEvent = previousDispatch;
        RenderTest::TearDown();
    }
    // The frame's video work, video_draw and the event queue until the test holds (or 10 s).
    template <typename Done>
    bool Until(Done done)
    {
        // The condition is checked after the queue has run, so it sees events delivered in the
        // same round. It is checked at least once, and 2000 rounds of 5 ms bound the wait.
        for (int i = 0; i < 2000; ++i) {
            Video_Update();
            ds_test::Call("video_draw");
            Http_ProcessResponses();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    bool Saw(const char* type) { return std::count(g_inputEvents.begin(), g_inputEvents.end(), type) > 0; }
    static double Element(const V& array, int32_t i)
    {
        // -99 differs from the 0 and -1 the tests compare with, so a result that is no array, or
        // is too short, fails either comparison.
        if (array.Kind() != VALUE_ARRAY || i >= array.v.pRefArray->length) return -99;
        return array.v.pRefArray->items[i].val;
    }
    std::string Errors() { return capture.error.Text(); }
};

}  // namespace

// A clip whose stream turns unreadable part-way ends as a finished one does,
// and says why on the console; one that plays through says nothing.
TEST_F(Check20Video_Input, AClipThatCannotBeReadOnEndsWithAConsoleLine)
{
    ASSERT_TRUE(VideoClip_Encode(clips.dir + "/clip.nut", 64, 32, 12, AV_CODEC_ID_MPEG4, InputChecks_Grey));
    std::ifstream in(clips.dir + "/clip.nut", std::ios::binary);
    const std::vector<char> whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Keeps the fractions below meaningful: 5 % of the file is then at least 25 bytes.
    ASSERT_GT(whole.size(), 500u);
    const std::string line = "the clip could not be read on";
    // Cut short inside its first stretch, or that stretch overwritten.
    const struct { double cut, spoilFrom, spoilTo; } cases[] = {{0.05, 0, 0}, {1, 0.02, 0.1}};
    for (const auto& c : cases) {
        // For a file of 1000 bytes, the first case keeps 50 and overwrites none; the second keeps
        // all 1000 and overwrites bytes 20 to 99.
        std::vector<char> bytes(whole.begin(), whole.begin() + std::ptrdiff_t(double(whole.size()) * c.cut));
        // The filler depends only on the position, so every run damages the clip alike.
        for (size_t i = size_t(double(bytes.size()) * c.spoilFrom); i < size_t(double(bytes.size()) * c.spoilTo); ++i)
            bytes[i] = char((i * 131) % 256);
        // The unnamed stream closes at the end of the statement, so the bytes are in the file
        // before video_open reads it.
        std::ofstream(clips.dir + "/bad.nut", std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
        g_inputEvents.clear();
        capture.error.Clear();
        ds_test::Call("video_open", {V("bad.nut")});
        // The damaged clip must still be accepted at the open; a refused one has state -1 and
        // would have no end to wait for.
        ASSERT_GE(Video_State(), 0) << c.cut << " " << c.spoilFrom;
        EXPECT_TRUE(Until([&] { return Saw("video_end"); })) << c.cut << " " << c.spoilFrom;
        EXPECT_NE(Errors().find(line), std::string::npos) << c.cut << " " << c.spoilFrom << ": " << Errors();
        EXPECT_EQ(ds_test::Call("video_get_status").Num(), 0);
    }
    // The counterpart: the undamaged clip must reach the same event without the line.
    g_inputEvents.clear();
    capture.error.Clear();
    ds_test::Call("video_open", {V("clip.nut")});
    EXPECT_TRUE(Until([&] { return Saw("video_end"); }));
    EXPECT_EQ(Errors().find(line), std::string::npos) << Errors();
}

// A clip of sound alone: video_draw gives a black surface of the default
// size, the tone reaches the audio layer at the player's volume, and the clip
// ends. Files that are no clip at all are refused at the open with the reason.
TEST_F(Check20Video_Input, SoundAloneAndFilesThatAreNoClip)
{
    ASSERT_TRUE(InputChecks_EncodeSoundOnly(clips.dir + "/tone.nut", 10));
    ds_test::Call("video_open", {V("tone.nut")});
    // Drawn straight after the open, before any Video_Update, so the surface must be there without
    // a frame having run.
    const V drawn = ds_test::Call("video_draw");
    ASSERT_EQ(Element(drawn, 0), 0);
    const int32_t surface = int32_t(Element(drawn, 1));
    EXPECT_EQ(Surface_GetWidth(surface), 1280);
    EXPECT_EQ(Surface_GetHeight(surface), 720);
    EXPECT_TRUE(Until([&] { return Saw("video_end"); }));
    // Checked after the end is fine, since the list keeps earlier events.
    EXPECT_TRUE(Saw("video_start"));
    EXPECT_NEAR(Video_LastQueuedPeak(), 8000, 2);

    std::ofstream(clips.dir + "/notes.txt") << "not a video at all\n";
    std::ofstream(clips.dir + "/zero.mp4");
    ASSERT_TRUE(VideoClip_Encode(clips.dir + "/empty.nut", 32, 16, 0, AV_CODEC_ID_RAWVIDEO, InputChecks_Grey));
    // Four ways to fail: plain text, a file of no bytes, a container without a picture, and a name
    // with no file.
    for (const char* name : {"notes.txt", "zero.mp4", "empty.nut", "missing.mp4"}) {
        capture.error.Clear();
        ds_test::Call("video_open", {V(name)});
        EXPECT_EQ(Video_State(), -1) << name;
        EXPECT_NE(Errors().find("Video player being freed\n"), std::string::npos) << name;
        EXPECT_EQ(Element(ds_test::Call("video_draw"), 0), -1) << name;
    }
}

// Colours reach video_draw's surface in their own channels, up to the last
// column and row of a picture of odd size.
TEST_F(Check20Video_Input, ColoursReachTheSurfaceInTheirChannels)
{
    // Limited-range BT.601 values. For the first, y - 16 = 65 and v - 128 = 112 give red 1.164 *
    // 65 + 1.596 * 112 = 254, while green and blue come out near 0. With u and v exchanged it
    // would turn mostly blue.
    const struct { uint8_t y, u, v; uint8_t r, g, b; } cases[] = {
        {81, 90, 240, 255, 0, 0}, {145, 54, 34, 0, 255, 0}, {41, 240, 110, 0, 0, 255}};
    for (const auto& c : cases) {
        ASSERT_TRUE(InputChecks_EncodeColour(clips.dir + "/colour.nut", 33, 17, 50, c.y, c.u, c.v));
        ds_test::Call("video_open", {V("colour.nut")});
        int32_t surface = -1;
        uint8_t last[4] = {};
        ASSERT_TRUE(Until([&] {
            const V drawn = ds_test::Call("video_draw");
            surface = int32_t(Element(drawn, 1));
            if (surface < 0) return false;
            // Column 32 and row 16 are the last of a 33 x 17 picture, where rounding the size down
            // to even would lose them.
            uint8_t* p = Surface_ReadPixels(surface, 32, 16, 1, 1);
            if (p) memcpy(last, p, 4);
            MEM_FREE(p);
            // A black pixel means no picture has arrived yet; each expected colour has one channel
            // at 255, so it cannot be mistaken for that.
            return last[3] != 0 && (last[0] | last[1] | last[2]) != 0;
        }));
        EXPECT_EQ(Surface_GetWidth(surface), 33);
        EXPECT_EQ(Surface_GetHeight(surface), 17);
        EXPECT_NEAR(last[0], c.r, 3) << int(c.y);
        EXPECT_NEAR(last[1], c.g, 3) << int(c.y);
        EXPECT_NEAR(last[2], c.b, 3) << int(c.y);
        EXPECT_EQ(last[3], 255);
        ds_test::Call("video_close");
        // The next pass writes colour.nut again, so the player must have finished with this clip
        // first.
        ASSERT_TRUE(Until([&] { return Video_State() == VIDEO_FINISHED; }));
    }
}
