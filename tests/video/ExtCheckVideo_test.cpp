// The video built-ins given numbers no clip has: video_seek_to past the end
// of the number range, NaN and far before the start (the seek lands inside
// the clip), video_set_volume outside 0 to 1 (the volume stays), and a clip
// whose pictures jump to times past what a clock counts.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <cmath>
#include <filesystem>
#include <string>
#include <thread>

#include "../graphics/GraphicsTestEnv.h"
#include "../library/DsTestUtil.h"
#include "Builtins.h"
#include "ConsoleCapture.h"
#include "VideoClip.h"
#include "core/Code_Variable.h"
#include "library/Async_Queue.h"
#include "platform/LoadSave.h"
#include "runner/Run_Video.h"

namespace {

using ds_test::V;

uint8_t ExtVideoGrey(int, int, int, int) { return 128; }

// Three grey 16 x 16 pictures in NUT at 25 a second: the first at 0, the
// others `jump` frames later.
bool ExtVideoEncodeJump(const std::string& path, int64_t jump)
{
    AVFormatContext* out = nullptr;
    if (avformat_alloc_output_context2(&out, nullptr, "nut", path.c_str()) < 0) return false;
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_RAWVIDEO);
    AVStream* stream = avformat_new_stream(out, nullptr);
    AVCodecContext* c = avcodec_alloc_context3(codec);
    c->width = 16;
    c->height = 16;
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    c->time_base = {1, 25};
    bool ok = avcodec_open2(c, codec, nullptr) >= 0 && avcodec_parameters_from_context(stream->codecpar, c) >= 0;
    stream->time_base = c->time_base;
    ok = ok && avio_open(&out->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0 && avformat_write_header(out, nullptr) >= 0;
    AVFrame* f = av_frame_alloc();
    AVPacket* p = av_packet_alloc();
    for (int i = 0; ok && i < 3; ++i) {
        av_frame_unref(f);
        f->format = AV_PIX_FMT_YUV420P;
        f->width = f->height = 16;
        av_frame_get_buffer(f, 0);
        for (int plane = 0; plane < 3; ++plane)
            memset(f->data[plane], 128, size_t(f->linesize[plane]) * (plane == 0 ? 16 : 8));
        f->pts = i == 0 ? 0 : jump + i;
        VideoClip_Send(out, c, stream, p, f);
    }
    if (ok) av_write_trailer(out);
    avcodec_free_context(&c);
    VideoClip_Free(out, f, p);
    return ok;
}

class ExtVideoSeekTest : public RenderTest {
protected:
    ConsoleCapture capture;
    std::string dir;

    void SetUp() override
    {
        RenderTest::SetUp();
        if (!Code_Variable_NameMapExists()) Code_Variable_Init(0, 0);
        if (Function_FindBuiltin("video_open") < 0) EnterBuiltinArea(BUILTIN_AREA_ZABRO);
        char pattern[] = "/tmp/ostrel_extvideo_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = std::filesystem::canonical(pattern).string();
        LoadSave_SetBundleFolder(dir.c_str());
        Async_ClearRequests();
        Video_Reset();
    }
    void TearDown() override
    {
        Video_Reset();
        Async_ClearRequests();
        LoadSave_SetBundleFolder(nullptr);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
        RenderTest::TearDown();
    }
    // Runs the frame's video work until the test holds (or 10 s).
    template <typename Done>
    static bool ExtVideoUntil(Done done)
    {
        for (int i = 0; i < 2000; ++i) {
            Video_Update();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
};

TEST_F(ExtVideoSeekTest, PositionsOutsideTheClipLandInsideIt)
{
    ASSERT_TRUE(VideoClip_Encode(dir + "/clip.nut", 16, 16, 4, AV_CODEC_ID_RAWVIDEO, ExtVideoGrey));
    for (double ms : {1e300, 1e13, static_cast<double>(NAN), -1e300}) {
        ds_test::Call("video_open", {V("clip.nut")});
        ASSERT_TRUE(ExtVideoUntil([] { return Video_State() == VIDEO_PLAYING; })) << ms;
        const double duration = ds_test::Call("video_get_duration").Num();
        ds_test::Call("video_seek_to", {V(ms)});
        EXPECT_TRUE(ExtVideoUntil([] { return Video_State() == VIDEO_FINISHED; })) << ms;
        const double position = ds_test::Call("video_get_position").Num();
        EXPECT_GE(position, 0) << ms;
        EXPECT_LE(position, duration) << ms;
    }
    EXPECT_EQ(std::string(capture.error.Text()).find("Error seeking video"), std::string::npos)
        << capture.error.Text();
}

TEST_F(ExtVideoSeekTest, AVolumeTheStreamCannotTakeLeavesTheVolumeAsItIs)
{
    ASSERT_TRUE(VideoClip_Encode(dir + "/clip.nut", 16, 16, 4, AV_CODEC_ID_RAWVIDEO, ExtVideoGrey));
    ds_test::Call("video_open", {V("clip.nut")});
    ASSERT_TRUE(ExtVideoUntil([] { return Video_State() == VIDEO_PLAYING; }));
    ds_test::Call("video_set_volume", {V(0.25)});
    EXPECT_EQ(ds_test::Call("video_get_volume").Num(), 0.25);
    for (double volume : {static_cast<double>(NAN), -0.5, -1.0, 3.0}) {
        ds_test::Call("video_set_volume", {V(volume)});
        EXPECT_EQ(ds_test::Call("video_get_volume").Num(), 0.25) << volume;
    }
    ds_test::Call("video_close");
    EXPECT_TRUE(ExtVideoUntil([] { return Video_State() == VIDEO_FINISHED; }));
}

// Times of 2^40 frames (past a clock's nanoseconds) and 2^50 frames (past
// even its microseconds) are waited for as the furthest time it counts: the
// video stays open until it is closed, and closes.
TEST_F(ExtVideoSeekTest, PicturesTimedPastTheClocksRangeWaitUntilClosed)
{
    for (int64_t jump : {int64_t{1} << 40, int64_t{1} << 50}) {
        ASSERT_TRUE(ExtVideoEncodeJump(dir + "/jump.nut", jump));
        ds_test::Call("video_open", {V("jump.nut")});
        // The reader may also refuse the stream part-way: the video then ends by itself.
        ASSERT_TRUE(ExtVideoUntil([] { return Video_State() == VIDEO_PLAYING || Video_State() == VIDEO_FINISHED; }))
            << jump;
        ds_test::Call("video_close");
        EXPECT_TRUE(ExtVideoUntil([] { return Video_State() == VIDEO_FINISHED; })) << jump;
    }
}

}  // namespace
