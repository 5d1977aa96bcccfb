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
    VideoClipWriter clip(path, "flac");
    if (!clip.AddSound(AV_CODEC_ID_FLAC, kCk35VideoCoverRate) ||
        !clip.AddPictures(AV_CODEC_ID_PNG, 8, 8, AV_PIX_FMT_RGB24, {1, 25}))
        return false;
    clip.vs->disposition = AV_DISPOSITION_ATTACHED_PIC;
    if (!clip.Start()) return false;
    // The cover goes first: the muxer holds the sound back until it has it.
    AVFrame* f = clip.Picture();
    if (!f) return false;
    for (int y = 0; y < 8; ++y) memset(f->data[0] + y * f->linesize[0], 200, 24);
    f->pts = 0;
    avcodec_send_frame(clip.vc, f);
    avcodec_send_frame(clip.vc, nullptr);
    while (avcodec_receive_packet(clip.vc, clip.p) >= 0) {
        clip.p->stream_index = clip.vs->index;
        clip.p->flags |= AV_PKT_FLAG_KEY;
        av_interleaved_write_frame(clip.out, clip.p);
    }
    const int samples = clip.ac->frame_size > 0 ? clip.ac->frame_size : 4608;
    return clip.SendSilence(kCk35VideoCoverRate * kCk35VideoCoverSeconds, samples) && clip.Finish();
}

class Ck35VideoCover : public VideoClipFilesTest {};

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
