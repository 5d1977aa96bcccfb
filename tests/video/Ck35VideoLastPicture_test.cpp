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

// `pictures` grey RGB pictures of 16 x 8, kCk35VideoStillSeconds each, in
// QuickTime (which keeps each picture's duration), each packet written with
// its duration of one tick.
bool Ck35VideoEncodeStills(const std::string& path, int pictures)
{
    VideoClipWriter clip(path, "mov");
    if (!clip.AddPictures(AV_CODEC_ID_RAWVIDEO, 16, 8, AV_PIX_FMT_RGB24, {kCk35VideoStillSeconds, 1})) return false;
    clip.pictureDuration = 1;
    if (!clip.Start()) return false;
    for (int i = 0; i < pictures; ++i) {
        AVFrame* f = clip.Picture();
        if (!f) return false;
        memset(f->data[0], 128, size_t(f->linesize[0]) * 8);
        clip.SendPicture(i);
    }
    return clip.Finish();
}

class Ck35VideoLastPicture : public VideoClipFilesTest {
protected:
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
