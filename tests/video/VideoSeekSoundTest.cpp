// The sound queued after video_seek_to on a clip whose pictures can be started
// from only at its first one: the sound before the time sought is not heard.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "../graphics/GraphicsTestEnv.h"
#include "../library/DsTestUtil.h"
#include "Builtins.h"
#include "VideoClip.h"
#include "core/Code_Variable.h"
#include "platform/LoadSave.h"
#include "runner/Run_Video.h"

namespace {

using ds_test::V;

constexpr int kSeekSoundFrames = 100;  // 4 s at 25 a second

// A tone only in frames 25 to 61 (1 s to 2.5 s), silence elsewhere.
bool SeekSound_Loud(int frame) { return frame >= 25 && frame < 62; }

// 16 x 16 MPEG-4 pictures, one key picture at the start, with 16-bit stereo
// sound at 48 kHz, in NUT.
bool SeekSound_Encode(const std::string& path)
{
    AVFormatContext* out = nullptr;
    if (avformat_alloc_output_context2(&out, nullptr, "nut", path.c_str()) < 0) return false;
    const AVCodec* vcodec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    const AVCodec* acodec = avcodec_find_encoder(AV_CODEC_ID_PCM_S16LE);
    AVStream* vs = avformat_new_stream(out, nullptr);
    AVStream* as = avformat_new_stream(out, nullptr);
    AVCodecContext* vc = avcodec_alloc_context3(vcodec);
    vc->width = vc->height = 16;
    vc->pix_fmt = AV_PIX_FMT_YUV420P;
    vc->time_base = {1, 25};
    vc->gop_size = kSeekSoundFrames;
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
    constexpr int kSamples = 48000 / 25;
    for (int i = 0; ok && i < kSeekSoundFrames; ++i) {
        av_frame_unref(f);
        f->format = AV_PIX_FMT_YUV420P;
        f->width = f->height = 16;
        av_frame_get_buffer(f, 0);
        for (int plane = 0; plane < 3; ++plane)
            for (int y = 0; y < (plane ? 8 : 16); ++y)
                memset(f->data[plane] + y * f->linesize[plane], plane ? 128 : 16 + i, plane ? 8 : 16);
        f->pts = i;
        VideoClip_Send(out, vc, vs, p, f);
        av_frame_unref(f);
        f->format = AV_SAMPLE_FMT_S16;
        f->nb_samples = kSamples;
        av_channel_layout_copy(&f->ch_layout, &stereo);
        f->sample_rate = 48000;
        av_frame_get_buffer(f, 0);
        auto* s = reinterpret_cast<int16_t*>(f->data[0]);
        for (int n = 0; n < kSamples; ++n) {
            const double t = double(i * kSamples + n) / 48000.0;
            s[2 * n] = s[2 * n + 1] = SeekSound_Loud(i) ? int16_t(8000 * std::sin(2 * M_PI * 440 * t)) : 0;
        }
        f->pts = int64_t(i) * kSamples;
        VideoClip_Send(out, ac, as, p, f);
    }
    VideoClip_Send(out, vc, vs, p, nullptr);
    VideoClip_Send(out, ac, as, p, nullptr);
    if (ok) av_write_trailer(out);
    avcodec_free_context(&vc);
    avcodec_free_context(&ac);
    VideoClip_Free(out, f, p);
    return ok;
}

class Check20Video_SeekSound : public RenderTest {
protected:
    VideoClipFolder clips;
    void SetUp() override
    {
        RenderTest::SetUp();
        if (!Code_Variable_NameMapExists()) Code_Variable_Init(0, 0);
        if (Function_FindBuiltin("video_open") < 0) EnterBuiltinArea(BUILTIN_AREA_ZABRO);
        ASSERT_TRUE(clips.Open("/tmp/ostrel_videoseek_XXXXXX"));
    }
    void TearDown() override
    {
        clips.Close();
        RenderTest::TearDown();
    }
};

}  // namespace

// Sought to 3 s, past the tone, the clip starts decoding at its only key
// picture (0 s): the tone of 1 s to 2.5 s is read past, and what reaches the
// audio queue after the seek is silence.
TEST_F(Check20Video_SeekSound, TheSoundBeforeTheTimeSoughtIsNotHeard)
{
    ASSERT_TRUE(SeekSound_Encode(clips.dir + "/clip.nut"));
    ds_test::Call("video_open", {V("clip.nut")});
    // Started, before any sound is queued (the update queues it).
    for (int i = 0; i < 2000 && Video_State() == VIDEO_STARTING; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(Video_State(), VIDEO_PLAYING);
    ds_test::Call("video_seek_to", {V(3000)});
    int32_t loudest = -1;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(600);
    while (std::chrono::steady_clock::now() < until) {
        Video_Update();
        loudest = std::max(loudest, Video_LastQueuedPeak());
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(loudest, 0);
    EXPECT_GE(ds_test::Call("video_get_position").Num(), 3000);
}
