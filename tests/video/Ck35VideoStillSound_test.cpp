// A clip of one picture over a stretch of sound (a song with its still, a
// picture track that ends early): the position runs on with the sound after
// the last picture, instead of standing at that picture's time until the end.
#include <string>

#include "VideoClipFiles.h"

namespace {

using ds_test::V;

constexpr int kCk35VideoStillSoundSeconds = 3;

// One grey picture of 16 x 16 at the start, then three seconds of silent
// 16-bit stereo sound at 48 kHz, in NUT.
bool Ck35VideoEncodeStillWithSound(const std::string& path)
{
    AVFormatContext* out = nullptr;
    if (avformat_alloc_output_context2(&out, nullptr, "nut", path.c_str()) < 0) return false;
    AVStream* vs = avformat_new_stream(out, nullptr);
    AVStream* as = avformat_new_stream(out, nullptr);
    AVCodecContext* vc = avcodec_alloc_context3(avcodec_find_encoder(AV_CODEC_ID_RAWVIDEO));
    vc->width = vc->height = 16;
    vc->pix_fmt = AV_PIX_FMT_YUV420P;
    vc->time_base = {1, 25};
    AVCodecContext* ac = avcodec_alloc_context3(avcodec_find_encoder(AV_CODEC_ID_PCM_S16LE));
    ac->sample_rate = 48000;
    ac->sample_fmt = AV_SAMPLE_FMT_S16;
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    av_channel_layout_copy(&ac->ch_layout, &stereo);
    ac->time_base = {1, 48000};
    bool ok = avcodec_open2(vc, vc->codec, nullptr) >= 0 && avcodec_open2(ac, ac->codec, nullptr) >= 0 &&
              avcodec_parameters_from_context(vs->codecpar, vc) >= 0 &&
              avcodec_parameters_from_context(as->codecpar, ac) >= 0;
    vs->time_base = vc->time_base;
    as->time_base = ac->time_base;
    ok = ok && avio_open(&out->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0 && avformat_write_header(out, nullptr) >= 0;
    AVFrame* f = av_frame_alloc();
    AVPacket* p = av_packet_alloc();
    f->format = AV_PIX_FMT_YUV420P;
    f->width = f->height = 16;
    ok = ok && av_frame_get_buffer(f, 0) >= 0;
    for (int plane = 0; ok && plane < 3; ++plane)
        memset(f->data[plane], 128, size_t(f->linesize[plane]) * (plane ? 8 : 16));
    f->pts = 0;
    VideoClip_Send(out, vc, vs, p, f);
    VideoClip_Send(out, vc, vs, p, nullptr);
    constexpr int kSamples = 48000 / 25;
    for (int i = 0; ok && i < 25 * kCk35VideoStillSoundSeconds; ++i) {
        av_frame_unref(f);
        f->format = AV_SAMPLE_FMT_S16;
        f->nb_samples = kSamples;
        av_channel_layout_copy(&f->ch_layout, &stereo);
        f->sample_rate = 48000;
        ok = av_frame_get_buffer(f, 0) >= 0;
        if (ok) memset(f->data[0], 0, size_t(kSamples) * 4);
        f->pts = int64_t(i) * kSamples;
        VideoClip_Send(out, ac, as, p, f);
    }
    VideoClip_Send(out, ac, as, p, nullptr);
    if (ok) av_write_trailer(out);
    avcodec_free_context(&vc);
    avcodec_free_context(&ac);
    VideoClip_Free(out, f, p);
    return ok;
}

class Ck35VideoStillSound : public VideoClipFilesTest {
protected:
    Ck35VideoStillSound() : VideoClipFilesTest("/tmp/ostrel_ck35video_XXXXXX", {}) {}
};

TEST_F(Ck35VideoStillSound, ThePositionRunsOnWithTheSound)
{
    ASSERT_TRUE(Ck35VideoEncodeStillWithSound(dir + "/still.nut"));
    ds_test::Call("video_open", {V("still.nut")});
    ASSERT_TRUE(Until([] { return Saw("video_start"); }));
    // Past a second of the three, well before the end.
    EXPECT_TRUE(Until([] { return ds_test::Call("video_get_position").Num() >= 1000 || Saw("video_end"); }));
    EXPECT_FALSE(Saw("video_end"));
    EXPECT_TRUE(Until([] { return Saw("video_end"); }));
    // Sought back to the start, it tells that time again before it moves on.
    ds_test::Call("video_open", {V("still.nut")});
    ASSERT_TRUE(Until([] { return ds_test::Call("video_get_position").Num() >= 1000; }));
    ds_test::Call("video_seek_to", {V(0.0)});
    Until([] { return false; }, 2);
    EXPECT_LT(ds_test::Call("video_get_position").Num(), 1000);
}

}  // namespace
