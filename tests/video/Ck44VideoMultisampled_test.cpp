// With anti-aliasing on, video_draw's surface is a multisampled target: the
// picture goes into its multisampled buffer too, so what the game draws over
// it (a caption) keeps the picture around the drawing.
#include <string>

#include "VideoClipFiles.h"
#include "render/Graphics_Surface.h"

namespace {

using ds_test::V;

constexpr int kCk44VideoWidth = 16, kCk44VideoHeight = 8;
constexpr uint8_t kCk44VideoLevel = 200;

// Ten grey raw RGBA pictures in NUT.
bool Ck44VideoEncodeGrey(const std::string& path)
{
    VideoClipWriter clip(path, "nut");
    if (!clip.AddPictures(AV_CODEC_ID_RAWVIDEO, kCk44VideoWidth, kCk44VideoHeight, AV_PIX_FMT_RGBA, {1, 25}) ||
        !clip.Start())
        return false;
    for (int i = 0; i < 10; ++i) {
        AVFrame* f = clip.Picture();
        if (!f) return false;
        for (int y = 0; y < kCk44VideoHeight; ++y)
            for (int x = 0; x < kCk44VideoWidth; ++x) {
                uint8_t* px = f->data[0] + y * f->linesize[0] + x * 4;
                px[0] = px[1] = px[2] = kCk44VideoLevel;
                px[3] = 255;
            }
        clip.SendPicture(i);
    }
    return clip.Finish();
}

class Ck44VideoMultisampled : public VideoClipFilesTest {
protected:
    void SetUp() override
    {
        VideoClipFilesTest::SetUp();
        if (Function_FindBuiltin("surface_set_target") < 0) EnterBuiltinArea(BUILTIN_AREA_GRAPHIC);
        m_samples = g_Render.device.info.multisampleCount;
    }
    void TearDown() override
    {
        g_Render.device.info.multisampleCount = m_samples;
        VideoClipFilesTest::TearDown();
    }
    int32_t m_samples = 0;
};

TEST_F(Ck44VideoMultisampled, DrawingOverThePictureKeepsIt)
{
    ASSERT_TRUE(Ck44VideoEncodeGrey(dir + "/grey.nut"));
    for (const int32_t samples : {0, 4}) {
        SCOPED_TRACE(samples);
        g_Render.device.info.multisampleCount = samples;
        Video_Reset();  // the next surface is made with this sample count
        ASSERT_TRUE(PlayAnew("grey.nut"));
        const V drawn = ds_test::Call("video_draw");
        ASSERT_EQ(Element(drawn, 0), 0);
        const int32_t surface = int32_t(Element(drawn, 1));
        ASSERT_GE(surface, 0);
        // A red mark in the top left corner, drawn into the surface.
        ds_test::Call("surface_set_target", {V(surface)});
        ds_test::Call("draw_rectangle_colour",
                      {V(0.0), V(0.0), V(1.0), V(1.0), V(255.0), V(255.0), V(255.0), V(255.0), V(0.0)});
        ds_test::Call("surface_reset_target");
        const std::vector<uint8_t> pixels = Pixels(surface, 0, 0, kCk44VideoWidth, kCk44VideoHeight);
        ASSERT_EQ(pixels.size(), size_t(kCk44VideoWidth * kCk44VideoHeight * 4));
        EXPECT_EQ(pixels[0], 255);  // the mark
        EXPECT_EQ(pixels[1], 0);
        int kept = 0;
        for (int y = 0; y < kCk44VideoHeight; ++y)
            for (int x = 4; x < kCk44VideoWidth; ++x) {
                const uint8_t* px = pixels.data() + (y * kCk44VideoWidth + x) * 4;
                kept += px[0] == kCk44VideoLevel && px[1] == kCk44VideoLevel && px[2] == kCk44VideoLevel;
            }
        EXPECT_EQ(kept, (kCk44VideoWidth - 4) * kCk44VideoHeight);
        ds_test::Call("video_close");
    }
}

}  // namespace
