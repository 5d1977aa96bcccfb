// The video's sound as the player hears it, with the audio core running and
// its mix read back: heard while the video plays, silent while it is paused
// and once it is closed. The pictures of a stream that changes its picture
// size midway, read back from video_draw's surface, and pictures wider than
// any surface can be; a seek asked of a paused video; the process ending
// while a video plays.
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "../audio/MixTap.h"
#include "../audio/SoundTest.h"
#include "../graphics/GraphicsTestEnv.h"
#include "../library/DsTestUtil.h"
#include "ConsoleCapture.h"
#include "VideoClip.h"
#include "VideoHearing.h"
#include "core/Array.h"
#include "core/Code_Variable.h"
#include "platform/LoadSave.h"
#include "platform/MemoryManager.h"
#include "render/Graphics_Surface.h"
#include "runner/Run_Video.h"

namespace {

uint8_t VidCheck15_Grey(int, int, int, int) { return 128; }

struct VidCheck15Hearing : VideoHearingTest {
    // Frames until the mix sounds from `from` on (at most 5 s).
    bool VidCheck15_SoundsFrom(size_t from)
    {
        for (int i = 0; i < 500; ++i) {
            VideoFrame();
            if (tap.SoundingSince(from) > 0) return true;
        }
        return false;
    }
    // What sounds over the next 250 ms.
    size_t VidCheck15_SoundingOver250ms()
    {
        const size_t from = tap.Frames();
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(250);
        while (std::chrono::steady_clock::now() < until) VideoFrame();
        return tap.SoundingSince(from);
    }
};

TEST_F(VidCheck15Hearing, TheSoundIsHeardStopsWithAPauseAndEndsWithAClose)
{
    ASSERT_TRUE(VideoClip_Encode(dir + "/clip.nut", 16, 16, 100, AV_CODEC_ID_RAWVIDEO, VidCheck15_Grey));
    StartHearing();
    last = std::chrono::steady_clock::now();
    Call("video_open", {testval::Str("clip.nut")});
    ASSERT_TRUE(VidCheck15_SoundsFrom(tap.Frames()));

    Call("video_pause", {});
    EXPECT_EQ(VidCheck15_SoundingOver250ms(), 0u);
    Call("video_resume", {});
    EXPECT_TRUE(VidCheck15_SoundsFrom(tap.Frames()));

    Call("video_close", {});
    EXPECT_EQ(VidCheck15_SoundingOver250ms(), 0u);
    EXPECT_EQ(Video_State(), VIDEO_FINISHED);
}

// An MPEG-TS clip of `frames` MPEG-2 pictures of w x h at 25 a second: the
// left half white, the right half black.
bool VidCheck15_EncodeHalves(const std::string& path, int w, int h, int frames)
{
    AVFormatContext* out = nullptr;
    if (avformat_alloc_output_context2(&out, nullptr, "mpegts", path.c_str()) < 0) return false;
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG2VIDEO);
    AVStream* stream = avformat_new_stream(out, nullptr);
    AVCodecContext* c = codec ? avcodec_alloc_context3(codec) : nullptr;
    bool ok = c != nullptr;
    if (ok) {
        c->width = w;
        c->height = h;
        c->pix_fmt = AV_PIX_FMT_YUV420P;
        c->time_base = {1, 25};
        c->bit_rate = 2000000;
        c->gop_size = 1;
        ok = avcodec_open2(c, codec, nullptr) >= 0 && avcodec_parameters_from_context(stream->codecpar, c) >= 0;
    }
    if (ok) stream->time_base = c->time_base;
    ok = ok && avio_open(&out->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0 && avformat_write_header(out, nullptr) >= 0;
    AVFrame* f = av_frame_alloc();
    AVPacket* p = av_packet_alloc();
    auto send = [&](AVFrame* frame) { VideoClip_Send(out, c, stream, p, frame); };
    for (int i = 0; ok && i < frames; ++i) {
        av_frame_unref(f);
        f->format = AV_PIX_FMT_YUV420P;
        f->width = w;
        f->height = h;
        av_frame_get_buffer(f, 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) f->data[0][y * f->linesize[0] + x] = x < w / 2 ? 235 : 16;
        for (int plane = 1; plane < 3; ++plane) memset(f->data[plane], 128, size_t(f->linesize[plane]) * (h / 2));
        f->pts = i;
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

class VidCheck15Pictures : public RenderTest {
protected:
    ConsoleCapture capture;
    std::string dir;

    void SetUp() override
    {
        RenderTest::SetUp();
        if (!Code_Variable_NameMapExists()) Code_Variable_Init(0, 0);
        if (Function_FindBuiltin("video_open") < 0) EnterBuiltinArea(BUILTIN_AREA_ZABRO);
        char pattern[] = "/tmp/ostrel_vidcheck15p_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = std::filesystem::canonical(pattern).string();
        LoadSave_SetBundleFolder(dir.c_str());
        Video_Reset();
    }
    void TearDown() override
    {
        Video_Reset();
        LoadSave_SetBundleFolder(nullptr);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
        RenderTest::TearDown();
    }
};

// Two clips joined end to end, 32 x 16 then 64 x 32: once the larger
// pictures come, video_draw's surface has their size and holds them whole.
TEST_F(VidCheck15Pictures, APictureSizeChangedMidwayIsDrawnWhole)
{
    ASSERT_TRUE(VidCheck15_EncodeHalves(dir + "/small.ts", 32, 16, 10));
    ASSERT_TRUE(VidCheck15_EncodeHalves(dir + "/large.ts", 64, 32, 25));
    {
        std::ofstream joined(dir + "/joined.ts", std::ios::binary);
        for (const char* clip : {"/small.ts", "/large.ts"}) {
            std::ifstream in(dir + clip, std::ios::binary);
            joined << in.rdbuf();
        }
    }
    ds_test::Call("video_open", {ds_test::V("joined.ts")});
    int32_t surface = -1;
    for (int i = 0; i < 1000 && Video_State() != VIDEO_FINISHED; ++i) {
        const ds_test::V drawn = ds_test::Call("video_draw");
        surface = int32_t(drawn.v.pRefArray->items[1].val);
        if (surface >= 0 && Surface_GetWidth(surface) == 64) break;
        Video_Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_GE(surface, 0);
    ASSERT_EQ(Surface_GetWidth(surface), 64);
    ASSERT_EQ(Surface_GetHeight(surface), 32);
    uint8_t* pixels = Surface_ReadPixels(surface, 0, 0, 64, 32);
    ASSERT_NE(pixels, nullptr);
    // Red of a pixel well inside each half, on the top and the bottom rows.
    for (const int y : {2, 29}) {
        EXPECT_GE(pixels[(y * 64 + 8) * 4], 0xF0) << y;
        EXPECT_LE(pixels[(y * 64 + 56) * 4], 0x10) << y;
    }
    MEM_FREE(pixels);
}

// Pictures 20,000 wide: video_draw has no surface for them and says so once,
// instead of handing out one whose texture each draw refuses.
TEST_F(VidCheck15Pictures, PicturesWiderThanASurfaceGetNoneAndAreReportedOnce)
{
    ASSERT_TRUE(VideoClip_Encode(dir + "/wide.nut", 20000, 16, 3, AV_CODEC_ID_RAWVIDEO, VidCheck15_Grey));
    ds_test::Call("video_open", {ds_test::V("wide.nut")});
    for (int i = 0; i < 10; ++i) {
        const ds_test::V drawn = ds_test::Call("video_draw");
        EXPECT_EQ(drawn.v.pRefArray->items[0].val, -1) << i;
        EXPECT_EQ(drawn.v.pRefArray->items[1].val, -1) << i;
        Video_Update();
    }
    const std::string errors = capture.error.Text();
    const std::string line = "video_draw: the video's pictures (20000 x 16) are larger than a surface can be";
    EXPECT_NE(errors.find(line), std::string::npos) << errors;
    EXPECT_EQ(errors.find(line), errors.rfind(line)) << errors;
    EXPECT_EQ(errors.find("bigger than the maximum"), std::string::npos) << errors;
}

// A seek starts the video from the time asked for, a paused one too: it
// plays again and its position moves on from there.
TEST_F(VidCheck15Pictures, ASeekWhilePausedPlaysOnFromThere)
{
    ASSERT_TRUE(VideoClip_Encode(dir + "/clip.nut", 16, 16, 75, AV_CODEC_ID_RAWVIDEO, VidCheck15_Grey));
    ds_test::Call("video_open", {ds_test::V("clip.nut")});
    const auto until = [](auto done) {
        for (int i = 0; i < 1000; ++i) {
            Video_Update();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    };
    ASSERT_TRUE(until([] { return ds_test::Call("video_get_position").Num() > 0; }));
    ds_test::Call("video_pause");
    ASSERT_EQ(ds_test::Call("video_get_status").Num(), 3);
    ds_test::Call("video_seek_to", {ds_test::V(2000)});
    EXPECT_EQ(ds_test::Call("video_get_status").Num(), 2);
    EXPECT_TRUE(until([] { return ds_test::Call("video_get_position").Num() >= 2000; }));
    ds_test::Call("video_close");
    EXPECT_TRUE(until([] { return Video_State() == VIDEO_FINISHED; }));
}

// In the fresh process: a looping clip plays, and the process ends (as the
// runner's does when the game ends during a video).
[[noreturn]] void VidCheck15_EndWhilePlaying()
{
    if (!Code_Variable_NameMapExists()) Code_Variable_Init(0, 0);
    if (Function_FindBuiltin("video_open") < 0) EnterBuiltinArea(BUILTIN_AREA_ZABRO);
    char pattern[] = "/tmp/ostrel_vidcheck15e_XXXXXX";
    if (!mkdtemp(pattern)) std::_Exit(2);
    const std::string dir = pattern;
    LoadSave_SetBundleFolder(dir.c_str());
    if (!VideoClip_Encode(dir + "/clip.nut", 64, 64, 50, AV_CODEC_ID_RAWVIDEO, VidCheck15_Grey)) std::_Exit(3);
    ds_test::Call("video_open", {ds_test::V("clip.nut")});
    ds_test::Call("video_enable_loop", {ds_test::V(1)});
    for (int i = 0; i < 1000 && ds_test::Call("video_get_position").Num() <= 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The open clip outlives its name.
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    std::exit(Video_State() == VIDEO_PLAYING ? 0 : 4);
}

// The decoding thread went on writing pictures into the player's state
// while the process's exit destroyed it; it is stopped first.
TEST(VidCheck15End, TheProcessEndsCleanlyWhileAVideoPlays)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(VidCheck15_EndWhilePlaying(), testing::ExitedWithCode(0), "");
}

}  // namespace
