// A sound file that carries a cover picture (a FLAC or MP3 file with its album
// art) plays as the sound alone: the picture is no video stream, so the
// position runs with the sound and video_draw gives the surface of a clip
// without pictures.
#include <chrono>
#include <string>

#include "VideoClipFiles.h"
#include "render/Graphics_Surface.h"

namespace {

using ds_test::V;

constexpr int kCk35VideoCoverRate = 44100;
constexpr int kCk35VideoCoverSeconds = 2;

// Two seconds of silence in FLAC with an 8 x 8 PNG cover picture.
bool Ck35VideoEncodeCovered(const std::string& path)
{
    AVFormatContext* out = nullptr;
    if (avformat_alloc_output_context2(&out, nullptr, "flac", path.c_str()) < 0) return false;
    const AVCodec* acodec = avcodec_find_encoder(AV_CODEC_ID_FLAC);
    AVStream* as = avformat_new_stream(out, nullptr);
    AVStream* vs = avformat_new_stream(out, nullptr);
    AVCodecContext* ac = avcodec_alloc_context3(acodec);
    ac->sample_rate = kCk35VideoCoverRate;
    ac->sample_fmt = AV_SAMPLE_FMT_S16;
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    av_channel_layout_copy(&ac->ch_layout, &stereo);
    ac->time_base = {1, kCk35VideoCoverRate};
    AVCodecContext* vc = avcodec_alloc_context3(avcodec_find_encoder(AV_CODEC_ID_PNG));
    vc->width = vc->height = 8;
    vc->pix_fmt = AV_PIX_FMT_RGB24;
    vc->time_base = {1, 25};
    bool ok = avcodec_open2(ac, acodec, nullptr) >= 0 && avcodec_parameters_from_context(as->codecpar, ac) >= 0 &&
              avcodec_open2(vc, vc->codec, nullptr) >= 0 && avcodec_parameters_from_context(vs->codecpar, vc) >= 0;
    as->time_base = ac->time_base;
    vs->time_base = vc->time_base;
    vs->disposition = AV_DISPOSITION_ATTACHED_PIC;
    ok = ok && avio_open(&out->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0 && avformat_write_header(out, nullptr) >= 0;
    AVFrame* f = av_frame_alloc();
    AVPacket* p = av_packet_alloc();
    // The cover goes first: the muxer holds the sound back until it has it.
    f->format = AV_PIX_FMT_RGB24;
    f->width = f->height = 8;
    ok = ok && av_frame_get_buffer(f, 0) >= 0;
    for (int y = 0; ok && y < 8; ++y) memset(f->data[0] + y * f->linesize[0], 200, 24);
    f->pts = 0;
    avcodec_send_frame(vc, f);
    avcodec_send_frame(vc, nullptr);
    while (ok && avcodec_receive_packet(vc, p) >= 0) {
        p->stream_index = vs->index;
        p->flags |= AV_PKT_FLAG_KEY;
        av_interleaved_write_frame(out, p);
    }
    const int samples = ac->frame_size > 0 ? ac->frame_size : 4608;
    for (int i = 0; ok && i * samples < kCk35VideoCoverRate * kCk35VideoCoverSeconds; ++i) {
        av_frame_unref(f);
        f->format = AV_SAMPLE_FMT_S16;
        f->nb_samples = samples;
        av_channel_layout_copy(&f->ch_layout, &stereo);
        f->sample_rate = kCk35VideoCoverRate;
        ok = av_frame_get_buffer(f, 0) >= 0;
        if (ok) memset(f->data[0], 0, size_t(samples) * 4);
        f->pts = int64_t(i) * samples;
        VideoClip_Send(out, ac, as, p, f);
    }
    VideoClip_Send(out, ac, as, p, nullptr);
    if (ok) av_write_trailer(out);
    avcodec_free_context(&ac);
    avcodec_free_context(&vc);
    VideoClip_Free(out, f, p);
    return ok;
}

class Ck35VideoCover : public VideoClipFilesTest {
protected:
    Ck35VideoCover() : VideoClipFilesTest("/tmp/ostrel_ck35video_XXXXXX", {}) {}
};

TEST_F(Ck35VideoCover, ASoundFileWithACoverPlaysAsSoundAlone)
{
    ASSERT_TRUE(Ck35VideoEncodeCovered(dir + "/song.flac"));
    ds_test::Call("video_open", {V("song.flac")});
    const V drawn = ds_test::Call("video_draw");
    ASSERT_EQ(Element(drawn, 0), 0);
    const int32_t surface = int32_t(Element(drawn, 1));
    EXPECT_EQ(Surface_GetWidth(surface), 1280);
    EXPECT_EQ(Surface_GetHeight(surface), 720);
    ASSERT_TRUE(Until([] { return Saw("video_start"); }));
    // The position moves on with the sound, well before the end.
    EXPECT_TRUE(Until([] { return ds_test::Call("video_get_position").Num() > 0 || Saw("video_end"); }));
    EXPECT_FALSE(Saw("video_end"));
    EXPECT_TRUE(Until([] { return Saw("video_end"); }));
}

}  // namespace
