// The video player on a clip encoded here: black frames, then white, with a
// tone; its events, pictures, sound volume, refusals and a damaged file.
#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "../graphics/GraphicsTestEnv.h"
#include "../library/DsTestUtil.h"
#include "Builtins.h"
#include "ConsoleCapture.h"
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

std::vector<std::string> g_videoEvents;

void VideoRecordEvent(CRoom*, int32_t, int32_t sub)
{
    if (sub != 70) return;
    CDS_Map* m = DsMap_Get(g_AsyncLoadMap);
    if (!m) return;
    V key("type");
    if (DsMapEntry* e = m->Find(&key.v)) g_videoEvents.push_back(RValue_GetText(&e->value));
}

// Encodes `frames` pictures (the first half black, the rest white) of w x h at
// 25 a second, with a 440 Hz tone, as raw video and 16-bit sound in NUT.
bool EncodeClip(const std::string& path, int w, int h, int frames)
{
    AVFormatContext* out = nullptr;
    if (avformat_alloc_output_context2(&out, nullptr, "nut", path.c_str()) < 0) return false;
    const AVCodec* vcodec = avcodec_find_encoder(AV_CODEC_ID_RAWVIDEO);
    const AVCodec* acodec = avcodec_find_encoder(AV_CODEC_ID_PCM_S16LE);
    AVStream* vs = avformat_new_stream(out, nullptr);
    AVStream* as = avformat_new_stream(out, nullptr);
    AVCodecContext* vc = avcodec_alloc_context3(vcodec);
    vc->width = w;
    vc->height = h;
    vc->pix_fmt = AV_PIX_FMT_YUV420P;
    vc->time_base = {1, 25};
    AVCodecContext* ac = avcodec_alloc_context3(acodec);
    ac->sample_rate = 48000;
    ac->sample_fmt = AV_SAMPLE_FMT_S16;
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    av_channel_layout_copy(&ac->ch_layout, &stereo);
    ac->time_base = {1, 48000};
    bool ok = avcodec_open2(vc, vcodec, nullptr) >= 0 && avcodec_open2(ac, acodec, nullptr) >= 0 &&
              avcodec_parameters_from_context(vs->codecpar, vc) >= 0 &&
              avcodec_parameters_from_context(as->codecpar, ac) >= 0;
    vs->time_base = vc->time_base;
    as->time_base = ac->time_base;
    ok = ok && avio_open(&out->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0 && avformat_write_header(out, nullptr) >= 0;
    AVFrame* f = av_frame_alloc();
    AVPacket* p = av_packet_alloc();
    auto send = [&](AVCodecContext* c, AVStream* s, AVFrame* frame) {
        avcodec_send_frame(c, frame);
        while (avcodec_receive_packet(c, p) >= 0) {
            av_packet_rescale_ts(p, c->time_base, s->time_base);
            p->stream_index = s->index;
            av_interleaved_write_frame(out, p);
        }
    };
    const int samplesPerFrame = 48000 / 25;
    for (int i = 0; ok && i < frames; ++i) {
        av_frame_unref(f);
        f->format = AV_PIX_FMT_YUV420P;
        f->width = w;
        f->height = h;
        av_frame_get_buffer(f, 0);
        const uint8_t luma = i < frames / 2 ? 16 : 235;
        for (int y = 0; y < h; ++y) memset(f->data[0] + y * f->linesize[0], luma, size_t(w));
        for (int y = 0; y < h / 2; ++y) {
            memset(f->data[1] + y * f->linesize[1], 128, size_t(w / 2));
            memset(f->data[2] + y * f->linesize[2], 128, size_t(w / 2));
        }
        f->pts = i;
        send(vc, vs, f);
        av_frame_unref(f);
        f->format = AV_SAMPLE_FMT_S16;
        f->nb_samples = samplesPerFrame;
        av_channel_layout_copy(&f->ch_layout, &stereo);
        f->sample_rate = 48000;
        av_frame_get_buffer(f, 0);
        auto* s = reinterpret_cast<int16_t*>(f->data[0]);
        for (int n = 0; n < samplesPerFrame; ++n) {
            const double t = double(i * samplesPerFrame + n) / 48000.0;
            s[2 * n] = s[2 * n + 1] = int16_t(8000 * std::sin(2 * M_PI * 440 * t));
        }
        f->pts = int64_t(i) * samplesPerFrame;
        send(ac, as, f);
    }
    send(vc, vs, nullptr);
    send(ac, as, nullptr);
    if (ok) av_write_trailer(out);
    av_packet_free(&p);
    av_frame_free(&f);
    avcodec_free_context(&vc);
    avcodec_free_context(&ac);
    avio_closep(&out->pb);
    avformat_free_context(out);
    return ok;
}

class VideoTest : public RenderTest {
protected:
    ConsoleCapture capture;
    std::string dir;
    void (*previousDispatch)(CRoom*, int32_t, int32_t) = nullptr;

    void SetUp() override
    {
        RenderTest::SetUp();
        if (!Code_Variable_NameMapExists()) Code_Variable_Init(0, 0);
        if (Function_FindBuiltin("video_open") < 0) EnterBuiltinArea(BUILTIN_AREA_ZABRO);
        char pattern[] = "/tmp/ostrel_video_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = std::filesystem::canonical(pattern).string();
        LoadSave_SetBundleFolder(dir.c_str());
        previousDispatch = g_pSequenceDispatchObjectEvent;
        g_pSequenceDispatchObjectEvent = VideoRecordEvent;
        g_videoEvents.clear();
        Async_ClearRequests();
        Video_Reset();
    }
    void TearDown() override
    {
        Video_Reset();
        Async_ClearRequests();
        g_pSequenceDispatchObjectEvent = previousDispatch;
        LoadSave_SetBundleFolder(nullptr);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
        RenderTest::TearDown();
    }
    // Runs the frame's video work and the event queue until the test holds (or 10 s).
    template <typename Done>
    bool Until(Done done)
    {
        for (int i = 0; i < 2000; ++i) {
            Video_Update();
            Http_ProcessResponses();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    bool Saw(const char* type)
    {
        return std::find(g_videoEvents.begin(), g_videoEvents.end(), type) != g_videoEvents.end();
    }
    // video_draw's result and the surface's first pixel (0 when it has none).
    uint32_t DrawnPixel(V& drawn)
    {
        drawn = ds_test::Call("video_draw");
        const int32_t surface = int32_t(Element(drawn, 1));
        uint8_t* p = Surface_ReadPixels(surface, 0, 0, 1, 1);
        uint32_t pixel = 0;
        if (p) memcpy(&pixel, p, 4);
        MEM_FREE(p);
        return pixel;
    }
    static double Element(const V& array, int32_t i)
    {
        if (array.Kind() != VALUE_ARRAY || i >= array.v.pRefArray->length) return -99;
        return array.v.pRefArray->items[i].val;
    }
};

TEST_F(VideoTest, PlaysPicturesAndSoundThenEnds)
{
    const std::string clip = dir + "/clip.nut";
    ASSERT_TRUE(EncodeClip(clip, 32, 16, 16));
    ds_test::Call("video_open", {V("clip.nut")});
    ASSERT_TRUE(Until([&] { return Saw("video_start"); }));
    EXPECT_EQ(ds_test::Call("video_get_status").Num(), 2);
    EXPECT_NEAR(ds_test::Call("video_get_duration").Num(), 640, 50);

    // A second video is refused while the first plays.
    ds_test::Call("video_open", {V("clip.nut")});
    EXPECT_NE(std::string(capture.error.Text()).find("Please close video player before attempting to play a new one"),
              std::string::npos);

    V drawn;
    ASSERT_TRUE(Until([&] { return DrawnPixel(drawn) == 0xFF000000u; }));
    EXPECT_EQ(Element(drawn, 0), 0);
    EXPECT_GE(Element(drawn, 1), 0);
    EXPECT_EQ(Element(drawn, 2), -1);
    EXPECT_EQ(Surface_GetWidth(int32_t(Element(drawn, 1))), 32);
    EXPECT_EQ(Surface_GetHeight(int32_t(Element(drawn, 1))), 16);
    // The tone is queued at full volume, then silenced.
    ASSERT_TRUE(Until([] { return Video_LastQueuedPeak() > 7000; }));
    ds_test::Call("video_set_volume", {V(0)});
    EXPECT_EQ(ds_test::Call("video_get_volume").Num(), 0);
    ASSERT_TRUE(Until([&] { return DrawnPixel(drawn) == 0xFFFFFFFFu; }));
    EXPECT_EQ(Video_LastQueuedPeak(), 0);

    ASSERT_TRUE(Until([&] { return Saw("video_end"); }));
    EXPECT_EQ(ds_test::Call("video_get_status").Num(), 0);
    DrawnPixel(drawn);
    EXPECT_EQ(Element(drawn, 0), -1);
    EXPECT_EQ(Element(drawn, 1), -1);
    // A finished player takes the next video.
    g_videoEvents.clear();
    ds_test::Call("video_open", {V("clip.nut")});
    EXPECT_TRUE(Until([&] { return Saw("video_start"); }));
}

TEST_F(VideoTest, ADamagedFileIsReportedWithoutACrash)
{
    std::vector<char> junk(4096);
    for (size_t i = 0; i < junk.size(); ++i) junk[i] = char((i * 7919) % 251);
    std::ofstream(dir + "/broken.mp4", std::ios::binary).write(junk.data(), std::streamsize(junk.size()));
    ds_test::Call("video_open", {V("broken.mp4")});
    EXPECT_NE(std::string(capture.error.Text()).find("Video player being freed"), std::string::npos);
    EXPECT_EQ(ds_test::Call("video_get_status").Num(), 0);
    V drawn = ds_test::Call("video_draw");
    EXPECT_EQ(Element(drawn, 0), -1);
    // The player is free for the next video.
    ASSERT_TRUE(EncodeClip(dir + "/clip.nut", 32, 16, 4));
    ds_test::Call("video_open", {V("clip.nut")});
    EXPECT_TRUE(Until([&] { return Saw("video_start"); }));
}

}  // namespace
