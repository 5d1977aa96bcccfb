// The sound queued after video_seek_to on a clip whose pictures can be started
// from only at its first one: the sound before the time sought is not heard.
#include <chrono>
#include <string>
#include <thread>

#include "VideoClipFiles.h"

namespace {

using ds_test::V;

constexpr int kSeekSoundFrames = 100;  // 4 s at 25 a second

// A tone only in frames 25 to 61 (1 s to 2.5 s), silence elsewhere.
bool SeekSound_Loud(int frame) { return frame >= 25 && frame < 62; }

// 16 x 16 MPEG-4 pictures, one key picture at the start, with 16-bit stereo
// sound at 48 kHz, in NUT.
bool SeekSound_Encode(const std::string& path)
{
    VideoClipWriter clip(path, "nut");
    if (!clip.AddPictures(AV_CODEC_ID_MPEG4, 16, 16, AV_PIX_FMT_YUV420P, {1, 25}) ||
        !clip.AddSound(AV_CODEC_ID_PCM_S16LE, 48000))
        return false;
    clip.vc->gop_size = kSeekSoundFrames;
    if (!clip.Start()) return false;
    constexpr int kSamples = 48000 / 25;
    for (int i = 0; i < kSeekSoundFrames; ++i) {
        AVFrame* f = clip.Picture();
        if (!f) return false;
        VideoClip_FillPlanes(f, {uint8_t(16 + i), 128, 128});
        clip.SendPicture(i);
        int16_t* s = clip.Sound(kSamples);
        if (!s) return false;
        if (SeekSound_Loud(i)) VideoClip_Tone(s, int64_t(i) * kSamples, kSamples);
        else memset(s, 0, size_t(kSamples) * 4);
        clip.SendSound(int64_t(i) * kSamples);
    }
    return clip.Finish();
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
