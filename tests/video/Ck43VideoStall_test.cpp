// The video's sound against its pictures when the game's frames stand still
// for a while (a long step, a window being dragged): the audio device plays
// on meanwhile, the video's own clock too, and the sound must come back where
// the pictures are, not pick up where it was left.
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "../audio/MixTap.h"
#include "../audio/SoundTest.h"
#include "../graphics/GraphicsTestEnv.h"
#include "VideoClip.h"
#include "VideoClipFiles.h"
#include "core/Code_Variable.h"
#include "runner/Run_Video.h"

namespace Ck43VideoStall {

constexpr int kRate = 48000;
constexpr int kPictures = 100;      // 4 s at 25 a second
constexpr int kTonePictures = 38;   // the tone stops at 1.52 s, silence after
constexpr double kToneSeconds = kTonePictures / 25.0;

// Grey pictures with a tone for the first 1.52 s of the clip and silence after.
bool Ck43StallEncode(const std::string& path)
{
    VideoClipWriter clip(path, "nut");
    if (!clip.AddPictures(AV_CODEC_ID_RAWVIDEO, 16, 16, AV_PIX_FMT_YUV420P, {1, 25}) ||
        !clip.AddSound(AV_CODEC_ID_PCM_S16LE, kRate) || !clip.Start())
        return false;
    const int perPicture = kRate / 25;
    for (int i = 0; i < kPictures; ++i) {
        AVFrame* f = clip.Picture();
        if (!f) return false;
        VideoClip_FillPlanes(f, {128, 128, 128});
        clip.SendPicture(i);
        int16_t* s = clip.Sound(perPicture);
        if (!s) return false;
        if (i < kTonePictures) VideoClip_Tone(s, int64_t(i) * perPicture, perPicture);
        else memset(s, 0, size_t(perPicture) * 4);
        clip.SendSound(int64_t(i) * perPicture);
    }
    return clip.Finish();
}

struct Ck43VideoStallHearing : audiotest::Hearing<audiotest::SoundTest> {
    VideoClipFolder clips;
    std::chrono::steady_clock::time_point last;

    void SetUp() override
    {
        audiotest::Hearing<audiotest::SoundTest>::SetUp();
        if (!Code_Variable_NameMapExists()) Code_Variable_Init(0, 0);
        EnterArea(BUILTIN_AREA_ZABRO);
        ASSERT_TRUE(clips.Open("/tmp/ostrel_ck43stall_XXXXXX"));
    }
    void TearDown() override
    {
        clips.Close();
        audiotest::Hearing<audiotest::SoundTest>::TearDown();
    }
    // One game frame as the device sees it: the mix of the time that really
    // passed is made from what was queued before it, then the video's work.
    void Ck43StallFrame()
    {
        const auto now = std::chrono::steady_clock::now();
        Frame(std::chrono::duration_cast<std::chrono::nanoseconds>(now - last).count());
        last = now;
        Video_Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The first and last frames of the mix from `from` on that sound; false when none does.
    bool Ck43StallSounding(size_t from, size_t& first, size_t& lastSounding)
    {
        std::lock_guard<std::mutex> hold(tap.lock);
        bool any = false;
        for (size_t i = from; i < tap.samples.size() / 2; ++i) {
            if (tap.samples[2 * i] == 0.0f) continue;
            if (!any) first = i;
            lastSounding = i;
            any = true;
        }
        return any;
    }
};

// After a stall of a second while the tone plays, the tone still stops when
// the clip's pictures reach 1.52 s, not a second later.
TEST_F(Ck43VideoStallHearing, TheSoundCatchesUpWithThePicturesAfterTheFramesStoodStill)
{
    ASSERT_TRUE(Ck43StallEncode(clips.dir + "/clip.nut"));
    StartHearing();
    last = std::chrono::steady_clock::now();
    const size_t from = tap.Frames();
    Call("video_open", {testval::Str("clip.nut")});
    for (int i = 0; i < 500 && Video_LastQueuedPeak() <= 0; ++i) Ck43StallFrame();
    ASSERT_GT(Video_LastQueuedPeak(), 0);
    for (int i = 0; i < 20; ++i) Ck43StallFrame();

    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    for (int i = 0; i < 500 && Video_State() != VIDEO_FINISHED; ++i) Ck43StallFrame();
    ASSERT_EQ(Video_State(), VIDEO_FINISHED);

    size_t first = 0, lastSounding = 0;
    ASSERT_TRUE(Ck43StallSounding(from, first, lastSounding));
    const double heardSeconds = double(lastSounding - first) / kRate;
    EXPECT_LT(heardSeconds, kToneSeconds + 0.3);
    EXPECT_GT(heardSeconds, kToneSeconds - 0.3);
}

// Frames that go on at their pace, with a pause of a second in the middle,
// lose none of the tone: what the pause held back is not late.
TEST_F(Ck43VideoStallHearing, APauseAndFramesAtTheirPaceLoseNoneOfTheSound)
{
    ASSERT_TRUE(Ck43StallEncode(clips.dir + "/clip.nut"));
    StartHearing();
    last = std::chrono::steady_clock::now();
    const size_t from = tap.Frames();
    Call("video_open", {testval::Str("clip.nut")});
    for (int i = 0; i < 500 && Video_LastQueuedPeak() <= 0; ++i) Ck43StallFrame();
    ASSERT_GT(Video_LastQueuedPeak(), 0);
    for (int i = 0; i < 20; ++i) Ck43StallFrame();
    Call("video_pause", {});
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1000);
    while (std::chrono::steady_clock::now() < until) Ck43StallFrame();
    Call("video_resume", {});
    for (int i = 0; i < 500 && Video_State() != VIDEO_FINISHED; ++i) Ck43StallFrame();
    ASSERT_EQ(Video_State(), VIDEO_FINISHED);

    EXPECT_NEAR(double(tap.SoundingSince(from)) / kRate, kToneSeconds, 0.05);
}

}  // namespace Ck43VideoStall
