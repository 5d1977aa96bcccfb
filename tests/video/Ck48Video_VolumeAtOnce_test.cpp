// video_set_volume while the video's sound plays, with the audio core
// running and its mix read back: the new volume is heard at once, also on
// the sound already handed to the audio queue ahead of its time.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <mutex>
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

uint8_t Ck48VideoGrey(int, int, int, int) { return 128; }

// Three seconds of the 440 Hz tone alone, no pictures: its sound is handed on
// a quarter of a second ahead of its time.
bool Ck48VideoEncodeToneAlone(const std::string& path)
{
    VideoClipWriter clip(path, "nut");
    if (!clip.AddSound(AV_CODEC_ID_PCM_S16LE, 48000) || !clip.Start()) return false;
    constexpr int kSamples = 960;
    for (int64_t at = 0; at < 3 * 48000; at += kSamples) {
        int16_t* s = clip.Sound(kSamples);
        if (!s) return false;
        VideoClip_Tone(s, at, kSamples);
        clip.SendSound(at);
    }
    return clip.Finish();
}

// 48 kHz: the mixed frames of a stretch of milliseconds.
constexpr size_t kCk48VideoFramesPerMs = 48;
// Longer than the mixing block over which a new gain ramps in.
constexpr size_t kCk48VideoRampMs = 50;

struct Ck48VideoVolume : VideoHearingTest {
    // Frames until at least `ms` more of the mix is heard.
    void Ck48VideoMix(size_t ms)
    {
        const size_t until = tap.Frames() + ms * kCk48VideoFramesPerMs;
        for (int i = 0; i < 1000 && tap.Frames() < until; ++i) VideoFrame();
    }
    // The loudest left sample of the mix from frame `from` on.
    double Ck48VideoPeakSince(size_t from)
    {
        std::lock_guard<std::mutex> hold(tap.lock);
        double peak = 0;
        for (size_t i = from; i < tap.samples.size() / 2; ++i) peak = std::max(peak, double(std::fabs(tap.samples[2 * i])));
        return peak;
    }
};

// The sound queued ahead of its time (a quarter of a second without
// pictures) kept the volume it was queued at: the new one was heard only
// after it.
TEST_F(Ck48VideoVolume, ANewVolumeIsHeardAtOnce)
{
    const struct {
        bool pictures;
        double volume;
    } cases[] = {{true, 0.0}, {true, 0.5}, {false, 0.0}, {false, 0.5}};
    for (const auto& c : cases) {
        const double volume = c.volume;
        SCOPED_TRACE(std::string(c.pictures ? "with pictures" : "sound alone") + " at " + std::to_string(volume));
        if (c.pictures)
            ASSERT_TRUE(VideoClip_Encode(dir + "/clip.nut", 16, 16, 150, AV_CODEC_ID_RAWVIDEO, Ck48VideoGrey));
        else
            ASSERT_TRUE(Ck48VideoEncodeToneAlone(dir + "/clip.nut"));
        StartHearing();
        last = std::chrono::steady_clock::now();
        Call("video_open", {testval::Str("clip.nut")});
        for (int i = 0; i < 500 && Video_LastQueuedPeak() <= 0; ++i) VideoFrame();
        ASSERT_GT(Video_LastQueuedPeak(), 0);
        const size_t playing = tap.Frames();
        Ck48VideoMix(100);
        const double before = Ck48VideoPeakSince(playing);
        ASSERT_GT(before, 0.05);

        Call("video_set_volume", {N(volume)});
        EXPECT_DOUBLE_EQ(Number("video_get_volume", {}), volume);
        // The mixing block that follows the call ramps to the new gain (no click).
        const size_t set = tap.Frames();
        const size_t settled = set + kCk48VideoRampMs * kCk48VideoFramesPerMs;
        Ck48VideoMix(kCk48VideoRampMs + 200);
        EXPECT_NEAR(Ck48VideoPeakSince(settled) / before, volume, 0.1)
            << "mixed " << (tap.Frames() - set) / kCk48VideoFramesPerMs << " ms after the call";
        TearDown();
        SetUp();
    }
}

}  // namespace
