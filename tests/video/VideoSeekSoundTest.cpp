// The sound queued after video_seek_to on a clip whose pictures can be started
// from only at its first one: the sound before the time sought is not heard.
#include <chrono>
#include <string>
#include <thread>

#include "VideoClipFiles.h"

namespace {

using ds_test::V;

// 16 x 16 MPEG-4 pictures, one key picture at the start, with the tone of
// 1 s to 2.5 s, in NUT.
bool SeekSound_Encode(const std::string& path)
{
    return VideoClipFiles_EncodeToneClip(path, "nut", AV_CODEC_ID_MPEG4, 16, 1);
}

class Check20Video_SeekSound : public VideoClipFilesTest {};

}  // namespace

// Sought to 3 s, past the tone, the clip starts decoding at its only key
// picture (0 s): the tone of 1 s to 2.5 s is read past, and what reaches the
// audio queue after the seek is silence.
TEST_F(Check20Video_SeekSound, TheSoundBeforeTheTimeSoughtIsNotHeard)
{
    ASSERT_TRUE(SeekSound_Encode(dir + "/clip.nut"));
    ds_test::Call("video_open", {V("clip.nut")});
    // Started, before any sound is queued (the update queues it).
    for (int i = 0; i < 2000 && Video_State() == VIDEO_STARTING; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(Video_State(), VIDEO_PLAYING);
    ds_test::Call("video_seek_to", {V(3000)});
    EXPECT_EQ(VideoClipFiles_LoudestQueued(600), 0);
    EXPECT_GE(ds_test::Call("video_get_position").Num(), 3000);
}
