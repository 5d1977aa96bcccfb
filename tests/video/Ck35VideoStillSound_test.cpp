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
    VideoClipWriter clip(path, "nut");
    if (!clip.AddPictures(AV_CODEC_ID_RAWVIDEO, 16, 16, AV_PIX_FMT_YUV420P, {1, 25}) ||
        !clip.AddSound(AV_CODEC_ID_PCM_S16LE, 48000) || !clip.Start())
        return false;
    AVFrame* f = clip.Picture();
    if (!f) return false;
    VideoClip_FillPlanes(f, {128, 128, 128});
    clip.SendPicture(0);
    clip.EndPictures();
    return clip.SendSilence(48000 * kCk35VideoStillSoundSeconds, 48000 / 25) && clip.Finish();
}

class Ck35VideoStillSound : public VideoClipFilesTest {};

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
