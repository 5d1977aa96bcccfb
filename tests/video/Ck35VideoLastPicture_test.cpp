// A clip's last picture is shown for its own time before the clip ends or
// loops: a still of two seconds plays two seconds, and each loop of two such
// pictures lasts four.
#include <chrono>
#include <string>

#include "VideoClipFiles.h"

namespace {

using ds_test::V;
using Ck35VideoClock = std::chrono::steady_clock;

// How long each picture of the stills lasts, in seconds (the stream's time base).
constexpr int kCk35VideoStillSeconds = 2;
// What the checks allow for a picture or an event seen late (a busy machine
// only makes a time measured from a late sighting shorter).
constexpr auto kCk35VideoSlack = std::chrono::milliseconds(600);

// Sends the frame (null: the end) and writes each packet with its duration,
// one tick of the encoder's time base.
void Ck35VideoSendTimed(AVFormatContext* out, AVCodecContext* c, AVStream* s, AVPacket* p, AVFrame* frame)
{
    avcodec_send_frame(c, frame);
    while (avcodec_receive_packet(c, p) >= 0) {
        p->duration = 1;
        av_packet_rescale_ts(p, c->time_base, s->time_base);
        p->stream_index = s->index;
        av_interleaved_write_frame(out, p);
    }
}

// `pictures` grey RGB pictures of 16 x 8, kCk35VideoStillSeconds each, in
// QuickTime (which keeps each picture's duration).
bool Ck35VideoEncodeStills(const std::string& path, int pictures)
{
    AVFormatContext* out = nullptr;
    if (avformat_alloc_output_context2(&out, nullptr, "mov", path.c_str()) < 0) return false;
    AVStream* vs = avformat_new_stream(out, nullptr);
    AVCodecContext* vc = avcodec_alloc_context3(avcodec_find_encoder(AV_CODEC_ID_RAWVIDEO));
    vc->width = 16;
    vc->height = 8;
    vc->pix_fmt = AV_PIX_FMT_RGB24;
    vc->time_base = {kCk35VideoStillSeconds, 1};
    bool ok = avcodec_open2(vc, vc->codec, nullptr) >= 0 && avcodec_parameters_from_context(vs->codecpar, vc) >= 0;
    vs->time_base = vc->time_base;
    ok = ok && avio_open(&out->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0 && avformat_write_header(out, nullptr) >= 0;
    AVFrame* f = av_frame_alloc();
    AVPacket* p = av_packet_alloc();
    for (int i = 0; ok && i < pictures; ++i) {
        av_frame_unref(f);
        f->format = AV_PIX_FMT_RGB24;
        f->width = 16;
        f->height = 8;
        ok = av_frame_get_buffer(f, 0) >= 0;
        if (ok) memset(f->data[0], 128, size_t(f->linesize[0]) * 8);
        f->pts = i;
        Ck35VideoSendTimed(out, vc, vs, p, f);
    }
    Ck35VideoSendTimed(out, vc, vs, p, nullptr);
    if (ok) av_write_trailer(out);
    avcodec_free_context(&vc);
    VideoClip_Free(out, f, p);
    return ok;
}

class Ck35VideoLastPicture : public VideoClipFilesTest {
protected:
    Ck35VideoLastPicture() : VideoClipFilesTest("/tmp/ostrel_ck35video_XXXXXX", {}) {}

    // The time from now until the test holds (frames of the video's work in between).
    template <typename Done>
    Ck35VideoClock::duration TimeUntil(Done done)
    {
        const Ck35VideoClock::time_point from = Ck35VideoClock::now();
        EXPECT_TRUE(Until(done));
        return Ck35VideoClock::now() - from;
    }
};

TEST_F(Ck35VideoLastPicture, AStillPlaysForItsTime)
{
    ASSERT_TRUE(Ck35VideoEncodeStills(dir + "/still.mov", 1));
    ds_test::Call("video_open", {V("still.mov")});
    ASSERT_TRUE(Until([] { return Saw("video_start"); }));
    const auto shown = TimeUntil([] { return Saw("video_end"); });
    EXPECT_GE(shown, std::chrono::seconds(kCk35VideoStillSeconds) - kCk35VideoSlack);
}

TEST_F(Ck35VideoLastPicture, ALoopShowsItsLastPictureBeforeItStartsAgain)
{
    ASSERT_TRUE(Ck35VideoEncodeStills(dir + "/stills.mov", 2));
    ds_test::Call("video_open", {V("stills.mov")});
    ds_test::Call("video_enable_loop", {V(1.0)});
    ASSERT_TRUE(Until([] { return Saw("video_start"); }));
    const auto loop = TimeUntil([] { return Count("video_start") >= 2; });
    EXPECT_GE(loop, std::chrono::seconds(2 * kCk35VideoStillSeconds) - kCk35VideoSlack);
    EXPECT_FALSE(Saw("video_end"));
}

}  // namespace
