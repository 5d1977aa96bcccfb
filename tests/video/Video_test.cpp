// The video player on a clip encoded here: black frames, then white, with a
// tone; its events, pictures, sound volume, refusals and a damaged file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "VideoClipFiles.h"
#include "platform/MemoryManager.h"
#include "render/Graphics_Surface.h"
#include "rollback/Rollback_State.h"
#include "runner/Run_Frame.h"
#include "runner/Run_State.h"
#include "sys/video/SysVideo.h"

namespace {

using ds_test::V;

// Black for the first half of the clip, then white.
uint8_t BlackThenWhite(int frame, int frames, int, int) { return frame < frames / 2 ? 16 : 235; }

class VideoTest : public VideoClipFilesTest {
protected:
    VideoTest() : VideoClipFilesTest("/tmp/ostrel_video_XXXXXX", {}) {}

    // video_draw's result and the surface's first pixel (0 when it has none).
    uint32_t DrawnPixel(V& drawn)
    {
        drawn = ds_test::Call("video_draw");
        const int32_t surface = int32_t(Element(drawn, 1));
        uint8_t* p = Surface_ReadPixels(surface, 0, 0, 1, 1);
        uint32_t pixel = 0;
        if (p) memcpy(&pixel, p, 4);
        MEM_FREE(p);
        return pixel;
    }
};

TEST_F(VideoTest, PlaysPicturesAndSoundThenEnds)
{
    const std::string clip = dir + "/clip.nut";
    ASSERT_TRUE(VideoClip_Encode(clip, 32, 16, 16, AV_CODEC_ID_RAWVIDEO, BlackThenWhite));
    ds_test::Call("video_open", {V("clip.nut")});
    ASSERT_TRUE(Until([&] { return Saw("video_start"); }));
    EXPECT_EQ(ds_test::Call("video_get_status").Num(), 2);
    EXPECT_NEAR(ds_test::Call("video_get_duration").Num(), 640, 50);

    // A second video is refused while the first plays.
    ds_test::Call("video_open", {V("clip.nut")});
    EXPECT_NE(std::string(capture.error.Text()).find("Please close video player before attempting to play a new one"),
              std::string::npos);

    V drawn;
    ASSERT_TRUE(Until([&] { return DrawnPixel(drawn) == 0xFF000000u; }));
    EXPECT_EQ(Element(drawn, 0), 0);
    EXPECT_GE(Element(drawn, 1), 0);
    EXPECT_EQ(Element(drawn, 2), -1);
    EXPECT_EQ(Surface_GetWidth(int32_t(Element(drawn, 1))), 32);
    EXPECT_EQ(Surface_GetHeight(int32_t(Element(drawn, 1))), 16);
    // The tone is queued at full volume, then silenced.
    ASSERT_TRUE(Until([] { return Video_LastQueuedPeak() > 7000; }));
    ds_test::Call("video_set_volume", {V(0)});
    EXPECT_EQ(ds_test::Call("video_get_volume").Num(), 0);
    ASSERT_TRUE(Until([&] { return DrawnPixel(drawn) == 0xFFFFFFFFu; }));
    EXPECT_EQ(Video_LastQueuedPeak(), 0);

    ASSERT_TRUE(Until([&] { return Saw("video_end"); }));
    EXPECT_EQ(ds_test::Call("video_get_status").Num(), 0);
    DrawnPixel(drawn);
    EXPECT_EQ(Element(drawn, 0), -1);
    EXPECT_EQ(Element(drawn, 1), -1);
    // A finished player takes the next video.
    g_videoEvents.clear();
    ds_test::Call("video_open", {V("clip.nut")});
    EXPECT_TRUE(Until([&] { return Saw("video_start"); }));
}

// Under a rollback session the frame's draw step runs the video's work as
// the game step's does, also with drawing off: the sound is queued, a close
// is carried out and the end posted.
TEST_F(VideoTest, ARollbackFrameRunsTheVideoInItsDrawStep)
{
    const std::string clip = dir + "/clip.nut";
    ASSERT_TRUE(VideoClip_Encode(clip, 32, 16, 16, AV_CODEC_ID_RAWVIDEO, BlackThenWhite));
    const RollbackRunnerSteps saved = g_RollbackRunnerSteps;
    const bool drawing = g_RunState.frame.drawEnabled;
    g_RunState.frame.drawEnabled = false;
    Run_InstallRollbackSteps();
    frameStep = [] { g_RollbackRunnerSteps.draw(); };
    ds_test::Call("video_open", {V("clip.nut")});
    EXPECT_TRUE(Until([&] { return Saw("video_start"); }));
    EXPECT_TRUE(Until([] { return Video_LastQueuedPeak() > 7000; }));
    ds_test::Call("video_close");
    EXPECT_TRUE(Until([&] { return Saw("video_end"); }));
    EXPECT_EQ(ds_test::Call("video_get_status").Num(), 0);
    g_RunState.frame.drawEnabled = drawing;
    g_RollbackRunnerSteps = saved;
}

TEST_F(VideoTest, ADamagedFileIsReportedWithoutACrash)
{
    std::vector<char> junk(4096);
    for (size_t i = 0; i < junk.size(); ++i) junk[i] = char((i * 7919) % 251);
    std::ofstream(dir + "/broken.mp4", std::ios::binary).write(junk.data(), std::streamsize(junk.size()));
    ds_test::Call("video_open", {V("broken.mp4")});
    EXPECT_NE(std::string(capture.error.Text()).find("Video player being freed"), std::string::npos);
    EXPECT_EQ(ds_test::Call("video_get_status").Num(), 0);
    V drawn = ds_test::Call("video_draw");
    EXPECT_EQ(Element(drawn, 0), -1);
    // The player is free for the next video.
    ASSERT_TRUE(VideoClip_Encode(dir + "/clip.nut", 32, 16, 4, AV_CODEC_ID_RAWVIDEO, BlackThenWhite));
    ds_test::Call("video_open", {V("clip.nut")});
    EXPECT_TRUE(Until([&] { return Saw("video_start"); }));
}

// A clip read from a pipe cannot be sought: video_seek_to says so and the
// video plays on; a file takes the seek without a word.
TEST_F(VideoTest, SeekingNeedsASourceThatCanBeSought)
{
    const std::string clip = dir + "/clip.nut";
    ASSERT_TRUE(VideoClip_Encode(clip, 32, 16, 16, AV_CODEC_ID_RAWVIDEO, BlackThenWhite));
    ds_test::Call("video_open", {V("clip.nut")});
    ASSERT_TRUE(Until([&] { return Saw("video_start"); }));
    ds_test::Call("video_seek_to", {V(100)});
    EXPECT_EQ(std::string(capture.error.Text()).find("Error seeking video"), std::string::npos);
    ds_test::Call("video_close");
    ASSERT_TRUE(Until([&] { return Saw("video_end"); }));

    std::vector<char> bytes;
    {
        std::ifstream in(clip, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const std::string pipe = dir + "/pipe.nut";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    void (*const previousPipe)(int) = signal(SIGPIPE, SIG_IGN);
    // The writer waits (at most 10 s) for the player to open the pipe, then
    // writes until the clip is through or the player has gone.
    std::thread writer([&] {
        int fd = -1;
        for (int i = 0; i < 2000 && fd < 0; ++i) {
            fd = open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd < 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (fd < 0) return;
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        for (size_t at = 0; at < bytes.size();) {
            const ssize_t n = write(fd, bytes.data() + at, bytes.size() - at);
            if (n <= 0) break;
            at += static_cast<size_t>(n);
        }
        close(fd);
    });
    g_videoEvents.clear();
    capture.error.Clear();
    ds_test::Call("video_open", {V("pipe.nut")});
    EXPECT_TRUE(Until([&] { return Saw("video_start"); }));
    ds_test::Call("video_seek_to", {V(100)});
    EXPECT_NE(std::string(capture.error.Text()).find("Error seeking video (No capability)\n"), std::string::npos);
    EXPECT_EQ(ds_test::Call("video_get_status").Num(), 2);
    Video_Reset();
    writer.join();
    signal(SIGPIPE, previousPipe);
}

// Names go through the file sandbox: a clip outside the game's folder is not
// opened, by its full path or by a way out of the folder.
TEST_F(VideoTest, ClipsOutsideTheGameFolderAreRefused)
{
    char pattern[] = "/tmp/ostrel_video_out_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string outside = std::filesystem::canonical(pattern).string();
    ASSERT_TRUE(VideoClip_Encode(outside + "/far.nut", 32, 16, 4, AV_CODEC_ID_RAWVIDEO, BlackThenWhite));
    ASSERT_TRUE(VideoClip_Encode(dir + "/near.nut", 32, 16, 4, AV_CODEC_ID_RAWVIDEO, BlackThenWhite));
    struct Case {
        std::string name;
        bool plays;
    };
    const Case cases[] = {{outside + "/far.nut", false},
                          {"../" + std::filesystem::path(outside).filename().string() + "/far.nut", false},
                          {"near.nut", true}};
    for (const Case& c : cases) {
        capture.error.Clear();
        g_videoEvents.clear();
        ds_test::Call("video_open", {V(c.name.c_str())});
        if (c.plays) {
            EXPECT_TRUE(Until([&] { return Saw("video_start"); })) << c.name;
            ds_test::Call("video_close");
            EXPECT_TRUE(Until([&] { return Saw("video_end"); })) << c.name;
        } else {
            EXPECT_NE(std::string(capture.error.Text()).find("Video player being freed"), std::string::npos)
                << c.name;
            EXPECT_EQ(ds_test::Call("video_get_status").Num(), 0) << c.name;
            EXPECT_FALSE(Saw("video_start")) << c.name;
        }
    }
    std::error_code ec;
    std::filesystem::remove_all(outside, ec);
}

// The player's questions and switches through their built-ins: the answers
// without a video, then pause and resume (which posts "video_start" again),
// looping and a position that moves while the clip plays.
TEST_F(VideoTest, PauseResumeLoopAndPositionAnswerThroughTheBuiltins)
{
    struct Question {
        const char* name;
        double idle;
    };
    for (const Question& q :
         {Question{"video_get_status", 0}, Question{"video_get_duration", 0}, Question{"video_get_position", 0},
          Question{"video_get_format", 0}, Question{"video_is_looping", 0}, Question{"video_get_volume", 1}})
        EXPECT_EQ(ds_test::Call(q.name).Num(), q.idle) << q.name;
    // Switches without a video change nothing.
    ds_test::Call("video_enable_loop", {V(1)});
    ds_test::Call("video_pause");
    EXPECT_EQ(ds_test::Call("video_is_looping").Num(), 0);
    EXPECT_EQ(ds_test::Call("video_get_status").Num(), 0);

    ASSERT_TRUE(VideoClip_Encode(dir + "/clip.nut", 32, 16, 16, AV_CODEC_ID_RAWVIDEO, BlackThenWhite));
    ds_test::Call("video_open", {V("clip.nut")});
    ASSERT_TRUE(Until([&] { return Saw("video_start"); }));
    ds_test::Call("video_enable_loop", {V(1)});
    EXPECT_EQ(ds_test::Call("video_is_looping").Num(), 1);
    EXPECT_TRUE(Until([] { return ds_test::Call("video_get_position").Num() > 0; }));
    ds_test::Call("video_pause");
    EXPECT_EQ(ds_test::Call("video_get_status").Num(), 3);
    g_videoEvents.clear();
    ds_test::Call("video_resume");
    EXPECT_EQ(ds_test::Call("video_get_status").Num(), 2);
    EXPECT_TRUE(Until([&] { return Saw("video_start"); }));
    ds_test::Call("video_enable_loop", {V(0)});
    EXPECT_EQ(ds_test::Call("video_is_looping").Num(), 0);
    ds_test::Call("video_close");
    EXPECT_TRUE(Until([&] { return Saw("video_end"); }));
}

// In the fresh process: refused with the missing library named, then loaded.
[[noreturn]] void LoadWithOneMissingThenAll()
{
    const char* names[SYSVIDEO_LIBRARY_COUNT] = {"libavutil.so.57", "libswresample.so.4", "libswscale.so.6",
                                                 "libavcodec_none.so.59", "libavformat.so.59"};
    std::string why;
    const bool refused = !SysVideo_LoadLibraries(names, why);
    fprintf(stderr, "%s\n", why.c_str());
    why.clear();
    const bool loaded = SysVideo_LoadLibraries(nullptr, why);
    fprintf(stderr, "%s\n", why.c_str());
    std::_Exit(refused && loaded ? 0 : 1);
}

// The decoder libraries load at the first use: a library that cannot be
// loaded is named in the reason and nothing is taken from the others; the
// libraries of the built-against versions load afterwards. Once loaded they
// stay for the life of the process, so the check runs in a fresh one (the
// test program started again for this test alone), whatever ran before it.
TEST(VideoLibraries, AMissingLibraryIsNamedAndTheRightOnesLoadAfter)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(LoadWithOneMissingThenAll(), testing::ExitedWithCode(0),
                "the video library libavcodec_none\\.so\\.59 could not be loaded");
}

}  // namespace

namespace {

// An MPEG-TS file of MP2 sound alone, `seconds` long, in the given channel count.
bool VideoClip_EncodeMp2(const std::string& path, int channels, int seconds)
{
    AVFormatContext* out = nullptr;
    if (avformat_alloc_output_context2(&out, nullptr, "mpegts", path.c_str()) < 0) return false;
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MP2);
    AVStream* stream = avformat_new_stream(out, nullptr);
    AVCodecContext* c = codec ? avcodec_alloc_context3(codec) : nullptr;
    bool ok = c != nullptr;
    AVChannelLayout layout;
    av_channel_layout_default(&layout, channels);
    if (ok) {
        c->sample_rate = 48000;
        c->sample_fmt = AV_SAMPLE_FMT_S16;
        c->bit_rate = 128000;
        av_channel_layout_copy(&c->ch_layout, &layout);
        c->time_base = {1, 48000};
        ok = avcodec_open2(c, codec, nullptr) >= 0 && avcodec_parameters_from_context(stream->codecpar, c) >= 0;
    }
    if (ok) stream->time_base = c->time_base;
    ok = ok && avio_open(&out->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0 && avformat_write_header(out, nullptr) >= 0;
    AVFrame* f = av_frame_alloc();
    AVPacket* p = av_packet_alloc();
    auto send = [&](AVFrame* frame) { VideoClip_Send(out, c, stream, p, frame); };
    const int count = ok ? 48000 * seconds / c->frame_size : 0;
    for (int i = 0; i < count; ++i) {
        av_frame_unref(f);
        f->format = AV_SAMPLE_FMT_S16;
        f->nb_samples = c->frame_size;
        av_channel_layout_copy(&f->ch_layout, &layout);
        f->sample_rate = 48000;
        av_frame_get_buffer(f, 0);
        auto* s = reinterpret_cast<int16_t*>(f->data[0]);
        for (int n = 0; n < c->frame_size * channels; ++n) s[n] = int16_t((n * 37) % 4000);
        f->pts = int64_t(i) * c->frame_size;
        send(f);
    }
    if (ok) {
        send(nullptr);
        av_write_trailer(out);
    }
    avcodec_free_context(&c);
    VideoClip_Free(out, f, p);
    return ok;
}

}  // namespace

// A stream whose sound changes its channel count part-way (two recordings
// joined end to end) plays on through the change and ends.
TEST_F(VideoTest, SoundThatChangesItsLayoutMidStreamPlaysOn)
{
    const std::string stereo = dir + "/stereo.ts", mono = dir + "/mono.ts";
    ASSERT_TRUE(VideoClip_EncodeMp2(stereo, 2, 1));
    ASSERT_TRUE(VideoClip_EncodeMp2(mono, 1, 1));
    {
        std::ofstream joined(dir + "/joined.ts", std::ios::binary);
        for (const std::string& part : {stereo, mono}) {
            std::ifstream in(part, std::ios::binary);
            joined << in.rdbuf();
        }
    }
    ds_test::Call("video_open", {V("joined.ts")});
    ASSERT_TRUE(Until([&] { return Saw("video_start"); }));
    EXPECT_TRUE(Until([&] { return Saw("video_end"); }));
    EXPECT_EQ(ds_test::Call("video_get_status").Num(), 0);
    EXPECT_GT(Video_LastQueuedPeak(), 0);
}

// A script that resizes the video's surface gets it back at the video's size
// at the next video_draw, holding the picture at once (the new surface's
// first draw is not lost), never a copy of the wrong size.
TEST_F(VideoTest, ASurfaceResizedByTheGameIsMadeAgainAtTheVideoSize)
{
    ASSERT_TRUE(VideoClip_Encode(dir + "/clip.nut", 32, 16, 16, AV_CODEC_ID_RAWVIDEO, BlackThenWhite));
    ds_test::Call("video_open", {V("clip.nut")});
    V drawn;
    ASSERT_TRUE(Until([&] { return DrawnPixel(drawn) == 0xFF000000u; }));
    const struct { int32_t w, h; } sizes[] = {{256, 128}, {8, 4}};
    for (const auto& size : sizes) {
        ASSERT_TRUE(Surface_Resize(int32_t(Element(drawn, 1)), size.w, size.h));
        EXPECT_EQ(DrawnPixel(drawn), 0xFF000000u) << size.w;
        const int32_t now = int32_t(Element(drawn, 1));
        EXPECT_EQ(Surface_GetWidth(now), 32);
        EXPECT_EQ(Surface_GetHeight(now), 16);
    }
}

// Clips cut short at points through the file, or with a stretch of it
// overwritten, are played as far as they go and end (or are refused at the
// open) without a crash.
TEST_F(VideoTest, CutAndOverwrittenClipsEndWithoutACrash)
{
    ASSERT_TRUE(VideoClip_Encode(dir + "/clip.nut", 32, 16, 16, AV_CODEC_ID_MPEG4, BlackThenWhite));
    std::ifstream in(dir + "/clip.nut", std::ios::binary);
    const std::vector<char> whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(whole.size(), 1000u);
    const struct { double cut, spoilFrom, spoilTo; } cases[] = {
        {0.05, 0, 0}, {0.5, 0, 0}, {0.93, 0, 0}, {1, 0.3, 0.35}, {1, 0.6, 0.9}, {1, 0.02, 0.1}};
    for (const auto& c : cases) {
        std::vector<char> bytes(whole.begin(), whole.begin() + std::ptrdiff_t(double(whole.size()) * c.cut));
        for (size_t i = size_t(double(bytes.size()) * c.spoilFrom); i < size_t(double(bytes.size()) * c.spoilTo); ++i)
            bytes[i] = char((i * 131) % 256);
        std::ofstream(dir + "/bad.nut", std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
        g_videoEvents.clear();
        ds_test::Call("video_open", {V("bad.nut")});
        if (Video_State() < 0) continue;  // refused at the open
        EXPECT_TRUE(Until([&] {
            ds_test::Call("video_draw");
            return Saw("video_end");
        })) << c.cut << " " << c.spoilFrom;
        EXPECT_EQ(ds_test::Call("video_get_status").Num(), 0);
    }
}

// A finished player is reused by the next open as it is: a loop switched on
// between the end of one video and the open of the next holds for the next,
// which starts again at its end instead of ending.
TEST_F(VideoTest, ALoopSwitchedOnBeforeTheNextOpenHoldsForThatVideo)
{
    ASSERT_TRUE(VideoClip_Encode(dir + "/clip.nut", 32, 16, 4, AV_CODEC_ID_RAWVIDEO, BlackThenWhite));
    ds_test::Call("video_open", {V("clip.nut")});
    ASSERT_TRUE(Until([&] { return Saw("video_end"); }));
    ds_test::Call("video_enable_loop", {V(1)});
    g_videoEvents.clear();
    ds_test::Call("video_open", {V("clip.nut")});
    EXPECT_EQ(ds_test::Call("video_is_looping").Num(), 1);
    ASSERT_TRUE(Until([&] { return Count("video_start") >= 2; }));
    EXPECT_FALSE(Saw("video_end"));
    ds_test::Call("video_close");
    EXPECT_TRUE(Until([&] { return Saw("video_end"); }));
}
