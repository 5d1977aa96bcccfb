// The video's sound as the player hears it, with the audio core running and
// its mix read back: it pauses and resumes with the video, not with a pause or
// resume of every sound the game makes.
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "../audio/MixTap.h"
#include "../audio/SoundTest.h"
#include "../graphics/GraphicsTestEnv.h"
#include "VideoClip.h"
#include "VideoHearing.h"
#include "core/Code_Variable.h"
#include "platform/LoadSave.h"
#include "runner/Run_Video.h"

namespace {

uint8_t Ck33VidGrey(int, int, int, int) { return 128; }

struct Ck33VidHearing : VideoHearingTest {
    // The share of the mix that sounds over the next 300 ms.
    double Ck33VidSoundingOver300ms()
    {
        const size_t from = tap.Frames();
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
        while (std::chrono::steady_clock::now() < until) VideoFrame();
        const size_t frames = tap.Frames() - from;
        return frames ? double(tap.SoundingSince(from)) / double(frames) : 0;
    }
};

// audio_pause_all while the video plays leaves its sound playing with its
// pictures (not piling up to be heard late); audio_resume_all while the video
// is paused leaves it silent; the video's own resume brings it back.
TEST_F(Ck33VidHearing, EverySoundsPauseAndResumeLeaveTheVideosSoundWithTheVideo)
{
    ASSERT_TRUE(VideoClip_Encode(dir + "/clip.nut", 16, 16, 150, AV_CODEC_ID_RAWVIDEO, Ck33VidGrey));
    StartHearing();
    last = std::chrono::steady_clock::now();
    Call("video_open", {testval::Str("clip.nut")});
    for (int i = 0; i < 500 && Video_LastQueuedPeak() <= 0; ++i) VideoFrame();
    EXPECT_GT(Ck33VidSoundingOver300ms(), 0.5);

    Call("audio_pause_all", {});
    EXPECT_GT(Ck33VidSoundingOver300ms(), 0.5);

    Call("video_pause", {});
    Call("audio_resume_all", {});
    EXPECT_EQ(Ck33VidSoundingOver300ms(), 0);

    Call("video_resume", {});
    EXPECT_GT(Ck33VidSoundingOver300ms(), 0.5);
}

}  // namespace
