// video_seek_to on a clip whose pictures can be decoded only from a key
// picture well before the time sought (one key picture, at its start, as a
// clip with keys seconds apart has between them): what lies between that key
// and the time sought is not handed on, so the sound before it is not heard
// (nor played ahead of the pictures, behind them from then on).
#include <string>

extern "C" {
#include <libavutil/opt.h>
}

#include "VideoClipFiles.h"

namespace {

using ds_test::V;

// 32 x 32 MPEG-2 pictures whose luma grows with each, with one key picture
// (no scene change starts another) and the tone of 1 s to 2.5 s, in QuickTime.
bool Ck35VideoEncodeOneKey(const std::string& path)
{
    return VideoClipFiles_EncodeToneClip(path, "mov", AV_CODEC_ID_MPEG2VIDEO, 32, 2, [](AVCodecContext* c) {
        c->bit_rate = 400000;
        c->max_b_frames = 0;
        av_opt_set_int(c, "sc_threshold", 1000000000, AV_OPT_SEARCH_CHILDREN);
    });
}

class Ck35VideoSeekKey : public VideoClipFilesTest {
protected:
    // Opens the clip, seeks to `ms` once it has started and gives the
    // loudest sound queued over the next `forMs` of frames.
    int32_t Ck35VideoLoudestAfterSeek(double ms, int forMs)
    {
        ds_test::Call("video_open", {V("keys.mov")});
        EXPECT_TRUE(Until([] { return Saw("video_start"); }));
        ds_test::Call("video_seek_to", {V(ms)});
        return VideoClipFiles_LoudestQueued(forMs);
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
