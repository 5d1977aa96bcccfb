// video_seek_to on a clip whose pictures can be decoded only from a key
// picture well before the time sought (one key picture, at its start, as a
// clip with keys seconds apart has between them): what lies between that key
// and the time sought is not handed on, so the sound before it is not heard
// (nor played ahead of the pictures, behind them from then on).
#include <chrono>
#include <cmath>
#include <string>
#include <thread>

extern "C" {
#include <libavutil/opt.h>
}

#include "VideoClipFiles.h"

namespace {

using ds_test::V;

constexpr int kCk35VideoFrames = 100;  // 4 s at 25 a second

// A tone only in pictures 25 to 61 (1 s to 2.5 s), silence elsewhere.
bool Ck35VideoLoud(int frame) { return frame >= 25 && frame < 62; }

// 32 x 32 MPEG-2 pictures whose luma grows with each, with one key picture
// (no scene change starts another), and 16-bit stereo sound at 48 kHz, in
// QuickTime.
bool Ck35VideoEncodeOneKey(const std::string& path)
{
    AVFormatContext* out = nullptr;
    if (avformat_alloc_output_context2(&out, nullptr, "mov", path.c_str()) < 0) return false;
    const AVCodec* vcodec = avcodec_find_encoder(AV_CODEC_ID_MPEG2VIDEO);
    const AVCodec* acodec = avcodec_find_encoder(AV_CODEC_ID_PCM_S16LE);
    AVStream* vs = avformat_new_stream(out, nullptr);
    AVStream* as = avformat_new_stream(out, nullptr);
    AVCodecContext* vc = avcodec_alloc_context3(vcodec);
    vc->width = vc->height = 32;
    vc->pix_fmt = AV_PIX_FMT_YUV420P;
    vc->time_base = {1, 25};
    vc->bit_rate = 400000;
    vc->gop_size = kCk35VideoFrames;
    vc->max_b_frames = 0;
    av_opt_set_int(vc, "sc_threshold", 1000000000, AV_OPT_SEARCH_CHILDREN);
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
    for (int i = 0; ok && i < kCk35VideoFrames; ++i) {
        av_frame_unref(f);
        f->format = AV_PIX_FMT_YUV420P;
        f->width = f->height = 32;
        ok = av_frame_get_buffer(f, 0) >= 0;
        for (int plane = 0; ok && plane < 3; ++plane)
            memset(f->data[plane], plane ? 128 : 16 + 2 * i, size_t(f->linesize[plane]) * (plane ? 16 : 32));
        f->pts = i;
        VideoClip_Send(out, vc, vs, p, f);
        av_frame_unref(f);
        f->format = AV_SAMPLE_FMT_S16;
        f->nb_samples = kSamples;
        av_channel_layout_copy(&f->ch_layout, &stereo);
        f->sample_rate = 48000;
        ok = ok && av_frame_get_buffer(f, 0) >= 0;
        auto* s = reinterpret_cast<int16_t*>(f->data[0]);
        for (int n = 0; ok && n < kSamples; ++n) {
            const double t = double(i * kSamples + n) / 48000.0;
            s[2 * n] = s[2 * n + 1] = Ck35VideoLoud(i) ? int16_t(8000 * std::sin(2 * M_PI * 440 * t)) : 0;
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

class Ck35VideoSeekKey : public VideoClipFilesTest {
protected:
    Ck35VideoSeekKey() : VideoClipFilesTest("/tmp/ostrel_ck35video_XXXXXX", {}) {}

    // Opens the clip, seeks to `ms` once it has started and gives the
    // loudest sound queued over the next `forMs` of frames.
    int32_t Ck35VideoLoudestAfterSeek(double ms, int forMs)
    {
        ds_test::Call("video_open", {V("keys.mov")});
        EXPECT_TRUE(Until([] { return Saw("video_start"); }));
        ds_test::Call("video_seek_to", {V(ms)});
        int32_t loudest = -1;
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(forMs);
        while (std::chrono::steady_clock::now() < until) {
            Video_Update();
            loudest = std::max(loudest, Video_LastQueuedPeak());
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return loudest;
    }
};

// Sought to 3 s, past the tone: decoding starts at the key picture (0 s) and
// reads past the tone of 1 s to 2.5 s, none of which reaches the audio queue;
// the video plays on from 3 s.
TEST_F(Ck35VideoSeekKey, TheSoundBeforeTheTimeSoughtIsNotHeard)
{
    ASSERT_TRUE(Ck35VideoEncodeOneKey(dir + "/keys.mov"));
    EXPECT_EQ(Ck35VideoLoudestAfterSeek(3000, 600), 0);
    EXPECT_GE(ds_test::Call("video_get_position").Num(), 3000);
}

// Sought to 0.5 s, before the tone: the tone still comes, at its time.
TEST_F(Ck35VideoSeekKey, TheSoundAfterTheTimeSoughtIsHeard)
{
    ASSERT_TRUE(Ck35VideoEncodeOneKey(dir + "/keys.mov"));
    EXPECT_GT(Ck35VideoLoudestAfterSeek(500, 1500), 4000);
}

}  // namespace
