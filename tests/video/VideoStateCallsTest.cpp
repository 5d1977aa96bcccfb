// The video built-ins called in every state a game may call them in: with no
// video, while one starts, while paused, after it ended; and positions and
// volumes no clip has.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "VideoClipFiles.h"

namespace {

using ds_test::Call;
using ds_test::V;

// Runs the built-ins through a player's life: none open, starting, paused, playing, ended. What is
// checked is the status, the values read back and the number of events posted.
class Check25Os_VideoStates : public VideoClipFilesTest {
protected:
    Check25Os_VideoStates() : VideoClipFilesTest("/tmp/ostrel_videostates_XXXXXX", {}) {}

    // Every built-in that asks or steers, with the arguments given.
    void CallAll(double number)
    {
        // The close comes first, so with a video playing the calls after it would reach a player
        // already asked to close.
        for (const char* name : {"video_close", "video_pause", "video_resume", "video_get_duration", "video_get_position",
                                 "video_get_status", "video_get_format", "video_is_looping", "video_get_volume"})
            Call(name);
        for (const char* name : {"video_enable_loop", "video_seek_to", "video_set_volume"}) Call(name, {V(number)});
    }
};

TEST_F(Check25Os_VideoStates, WithoutAVideoEveryCallAnswersItsDefault)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // 1.0 would switch looping on and -1e300 fits no integer type; the answers below must still be
    // the defaults, looping 0 and volume 1.
    for (double n : {1.0, nan, -1e300}) CallAll(n);
    EXPECT_EQ(Call("video_get_status").Num(), 0);
    EXPECT_EQ(Call("video_is_looping").Num(), 0);
    EXPECT_EQ(Call("video_get_volume").Num(), 1);
    EXPECT_EQ(Call("video_get_duration").Num(), 0);
    EXPECT_EQ(Call("video_get_position").Num(), 0);
    V drawn = Call("video_draw");
    EXPECT_EQ(Element(drawn, 0), -1);
    EXPECT_EQ(Element(drawn, 1), -1);
    EXPECT_TRUE(g_videoEvents.empty());
}

TEST_F(Check25Os_VideoStates, PausedWhileStartingThenResumed)
{
    ASSERT_TRUE(VideoClip_Encode(dir + "/clip.nut", 32, 16, 10, AV_CODEC_ID_RAWVIDEO, VideoClipFiles_Grey));
    Call("video_open", {V("clip.nut")});
    // No frame is run between the open and the pause, so the pause is asked before any
    // "video_start".
    Call("video_pause");
    Call("video_close");  // paused: nothing
    // The condition never holds, so the wait runs its full 40 and its result says nothing; a start
    // or a close wrongly let through would show in the checks below.
    Until([] { return false; }, 40);
    EXPECT_EQ(Call("video_get_status").Num(), 3);
    EXPECT_EQ(Count("video_start"), 0);
    Call("video_resume");
    ASSERT_TRUE(Until([&] { return Count("video_start") == 1; }));
    EXPECT_EQ(Call("video_get_status").Num(), 2);
    ASSERT_TRUE(Until([&] { return Count("video_end") == 1; }));
    EXPECT_EQ(Count("video_start"), 1);
    // Ended: every call is safe and the player answers as finished.
    for (double n : {0.0, std::numeric_limits<double>::infinity()}) CallAll(n);
    // Leaves time for a late event: the resume and close in CallAll must not add a second start or
    // end.
    Until([] { return false; }, 10);
    EXPECT_EQ(Call("video_get_status").Num(), 0);
    EXPECT_EQ(Count("video_end"), 1);
    EXPECT_EQ(Count("video_start"), 1);
}

TEST_F(Check25Os_VideoStates, SeeksAndVolumesNoClipHas)
{
    ASSERT_TRUE(VideoClip_Encode(dir + "/clip.nut", 32, 16, 25, AV_CODEC_ID_RAWVIDEO, VideoClipFiles_Grey));
    Call("video_open", {V("clip.nut")});
    ASSERT_TRUE(Until([&] { return Count("video_start") == 1; }));
    const double duration = Call("video_get_duration").Num();
    const double inf = std::numeric_limits<double>::infinity();
    // With 16 pictures lasting about 640 ms, these 25 last about 1000, so the final seek asks for
    // about 2000. A position of NaN would fail both bounds.
    for (double ms : {std::nan(""), -inf, inf, -1e300, 1e300, duration * 2}) {
        Call("video_seek_to", {V(ms)});
        Until([] { return false; }, 4);
        const double at = Call("video_get_position").Num();
        EXPECT_GE(at, 0) << ms;
        EXPECT_LE(at, duration + 1) << ms;
    }
    for (double v : {std::nan(""), -inf, inf, -0.5, 7.0}) Call("video_set_volume", {V(v)});
    // Read after 7.0, the last volume set, which ends as full volume.
    EXPECT_EQ(Call("video_get_volume").Num(), 1);
    Call("video_close");
    ASSERT_TRUE(Until([&] { return Count("video_end") == 1; }));
}

}  // namespace
