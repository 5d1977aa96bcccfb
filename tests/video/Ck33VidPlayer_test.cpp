// The video player seen from the built-ins on clips of slow pictures, where a
// picture shown before its time is plain to see: a pause holds the picture
// that is next back until the resume brings its time. The surface video_draw
// makes has no depth buffer.
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "VideoClipFiles.h"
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
    VideoClipWriter clip(path, "nut");
    if (!clip.AddPictures(AV_CODEC_ID_RAWVIDEO, 16, 16, AV_PIX_FMT_YUV420P, {1, 1}) || !clip.Start()) return false;
    for (int i = 0; i < frames; ++i) {
        AVFrame* f = clip.Picture();
        if (!f) return false;
        VideoClip_FillPlanes(f, {uint8_t(i % 2 ? 235 : 16), 128, 128});
        clip.SendPicture(i);
    }
    return clip.Finish();
}

class Ck33VidSlides : public VideoClipFilesTest {
protected:
    // The first pixel of video_draw's surface (0 when it has none).
    static uint32_t Ck33VidPixel()
    {
        const std::vector<uint8_t> p = Pixels(int32_t(Element(ds_test::Call("video_draw"), 1)), 0, 0, 1, 1);
        uint32_t pixel = 0;
        if (!p.empty()) memcpy(&pixel, p.data(), 4);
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
