// The video player seen from the built-ins on clips of slow pictures, where a
// picture shown before its time is plain to see: a pause holds the picture
// that is next back until the resume brings its time. The surface video_draw
// makes has no depth buffer.
#include <chrono>
#include <string>
#include <thread>

#include "VideoClipFiles.h"
#include "platform/MemoryManager.h"
#include "render/Graphics_Surface.h"
#include "render/Graphics_Texture.h"
#include "render/Graphics_TextureObject.h"
#include "render/Graphics_TextureTable.h"

namespace {

using ds_test::V;

constexpr uint32_t kCk33VidBlack = 0xFF000000u;
constexpr uint32_t kCk33VidWhite = 0xFFFFFFFFu;

// `frames` raw pictures of 16 x 16, one a second, black and white in turn, in NUT.
bool Ck33VidEncodeSlides(const std::string& path, int frames)
{
    AVFormatContext* out = nullptr;
    if (avformat_alloc_output_context2(&out, nullptr, "nut", path.c_str()) < 0) return false;
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_RAWVIDEO);
    AVStream* vs = avformat_new_stream(out, nullptr);
    AVCodecContext* vc = avcodec_alloc_context3(codec);
    vc->width = 16;
    vc->height = 16;
    vc->pix_fmt = AV_PIX_FMT_YUV420P;
    vc->time_base = {1, 1};
    bool ok = avcodec_open2(vc, codec, nullptr) >= 0 && avcodec_parameters_from_context(vs->codecpar, vc) >= 0;
    vs->time_base = vc->time_base;
    ok = ok && avio_open(&out->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0 && avformat_write_header(out, nullptr) >= 0;
    AVFrame* f = av_frame_alloc();
    AVPacket* p = av_packet_alloc();
    for (int i = 0; ok && i < frames; ++i) {
        av_frame_unref(f);
        f->format = AV_PIX_FMT_YUV420P;
        f->width = 16;
        f->height = 16;
        av_frame_get_buffer(f, 0);
        for (int plane = 0; plane < 3; ++plane)
            for (int y = 0; y < (plane ? 8 : 16); ++y)
                memset(f->data[plane] + y * f->linesize[plane], plane ? 128 : (i % 2 ? 235 : 16), plane ? 8 : 16);
        f->pts = i;
        VideoClip_Send(out, vc, vs, p, f);
    }
    VideoClip_Send(out, vc, vs, p, nullptr);
    if (ok) av_write_trailer(out);
    avcodec_free_context(&vc);
    VideoClip_Free(out, f, p);
    return ok;
}

class Ck33VidSlides : public VideoClipFilesTest {
protected:
    Ck33VidSlides() : VideoClipFilesTest("/tmp/ostrel_ck33vid_XXXXXX", {}) {}

    // The first pixel of video_draw's surface (0 when it has none).
    static uint32_t Ck33VidPixel()
    {
        const V drawn = ds_test::Call("video_draw");
        uint8_t* p = Surface_ReadPixels(int32_t(Element(drawn, 1)), 0, 0, 1, 1);
        uint32_t pixel = 0;
        if (p) memcpy(&pixel, p, 4);
        MEM_FREE(p);
        return pixel;
    }
};

// Paused before the second picture's time, the video shows the first and
// tells its position until resumed; the second comes once its time is reached
// after the resume.
TEST_F(Ck33VidSlides, APauseHoldsTheNextPictureBack)
{
    ASSERT_TRUE(Ck33VidEncodeSlides(dir + "/slides.nut", 3));
    const auto opened = std::chrono::steady_clock::now();
    ds_test::Call("video_open", {V("slides.nut")});
    ASSERT_TRUE(Until([] { return Ck33VidPixel() == kCk33VidBlack; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ds_test::Call("video_pause");
    // The clip's clock runs no faster than the real one from the open.
    if (std::chrono::steady_clock::now() - opened > std::chrono::milliseconds(900))
        GTEST_SKIP() << "the video started too late to pause it before its second picture";
    ASSERT_FALSE(Until([] { return Ck33VidPixel() != kCk33VidBlack; }, 240));
    EXPECT_EQ(ds_test::Call("video_get_position").Num(), 0);
    EXPECT_EQ(ds_test::Call("video_get_status").Num(), 3);

    ds_test::Call("video_resume");
    EXPECT_TRUE(Until([] { return Ck33VidPixel() == kCk33VidWhite; }));
    EXPECT_EQ(ds_test::Call("video_get_position").Num(), 1000);
    EXPECT_TRUE(Until([&] { return Saw("video_end"); }, 600));
}

// The surface of the video's size is made without a depth buffer while the
// game's setting makes them, and the setting stays as the game left it.
TEST_F(Ck33VidSlides, TheVideosSurfaceHasNoDepthBuffer)
{
    ASSERT_TRUE(Ck33VidEncodeSlides(dir + "/slides.nut", 2));
    ASSERT_TRUE(Surface_GetDepthBuffers());
    ds_test::Call("video_open", {V("slides.nut")});
    ASSERT_TRUE(Until([] { return Ck33VidPixel() == kCk33VidBlack; }));
    const V drawn = ds_test::Call("video_draw");
    const int32_t surface = int32_t(Element(drawn, 1));
    EXPECT_EQ(Surface_GetWidth(surface), 16);
    const GRTexture* texture = GR_Texture_GetNative(Surface_GetTextureId(surface));
    ASSERT_NE(texture, nullptr);
    ASSERT_NE(texture->gpu, nullptr);
    EXPECT_EQ(texture->gpu->depth, nullptr);
    EXPECT_TRUE(Surface_GetDepthBuffers());
    // A surface the game makes afterwards still has one.
    const int32_t own = Surface_Create(16, 16, -1, 6);
    const GRTexture* ownTexture = GR_Texture_GetNative(Surface_GetTextureId(own));
    ASSERT_TRUE(ownTexture && GR_Texture_EnsureGPU(const_cast<GRTexture*>(ownTexture), false, -1));
    EXPECT_NE(ownTexture->gpu->depth, nullptr);
    Surface_Free(own, true);
}

}  // namespace
