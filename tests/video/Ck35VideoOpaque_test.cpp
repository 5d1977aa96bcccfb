// The pictures video_draw hands over are opaque whatever the clip stores: a
// stream with an alpha plane or a palette of transparent colours shows its
// colours, never the game through them.
#include <string>

#include "VideoClipFiles.h"
#include "render/Graphics_Surface.h"

namespace {

using ds_test::V;

// The picture's stored alpha, and its colour's bytes.
constexpr uint8_t kCk35VideoAlpha = 0x40;
constexpr uint8_t kCk35VideoLevel = 200;

// Ten raw pictures of 16 x 8 in the pixel format, every byte of every plane
// kCk35VideoLevel but the alpha plane's (kCk35VideoAlpha), a palette's
// colours grey at that alpha, in NUT.
bool Ck35VideoEncodeRaw(const std::string& path, AVPixelFormat format)
{
    constexpr int kWidth = 16, kHeight = 8;
    VideoClipWriter clip(path, "nut");
    if (!clip.AddPictures(AV_CODEC_ID_RAWVIDEO, kWidth, kHeight, format, {1, 25}) || !clip.Start()) return false;
    for (int i = 0; i < 10; ++i) {
        AVFrame* f = clip.Picture();
        if (!f) return false;
        if (format == AV_PIX_FMT_PAL8) {
            memset(f->data[0], 7, size_t(f->linesize[0]) * kHeight);
            auto* palette = reinterpret_cast<uint32_t*>(f->data[1]);
            for (int k = 0; k < 256; ++k)
                palette[k] = uint32_t(kCk35VideoAlpha) << 24 | uint32_t(kCk35VideoLevel) * 0x010101u;
        } else if (format == AV_PIX_FMT_RGBA) {
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x) {
                    uint8_t* px = f->data[0] + y * f->linesize[0] + x * 4;
                    px[0] = px[1] = px[2] = kCk35VideoLevel;
                    px[3] = kCk35VideoAlpha;
                }
        } else {  // yuva420p: grey luma, neutral colour, the alpha plane
            VideoClip_FillPlanes(f, {kCk35VideoLevel, 128, 128, kCk35VideoAlpha});
        }
        clip.SendPicture(i);
    }
    return clip.Finish();
}

class Ck35VideoOpaque : public VideoClipFilesTest {};

TEST_F(Ck35VideoOpaque, PicturesWithAlphaAreDrawnOpaque)
{
    const struct {
        const char* file;
        AVPixelFormat format;
    } kClips[] = {
        {"rgba.nut", AV_PIX_FMT_RGBA},
        {"yuva.nut", AV_PIX_FMT_YUVA420P},
        {"palette.nut", AV_PIX_FMT_PAL8},
    };
    for (const auto& clip : kClips) {
        SCOPED_TRACE(clip.file);
        ASSERT_TRUE(Ck35VideoEncodeRaw(dir + "/" + clip.file, clip.format));
        ASSERT_TRUE(PlayAnew(clip.file));
        const V drawn = ds_test::Call("video_draw");
        ASSERT_EQ(Element(drawn, 0), 0);
        const int32_t surface = int32_t(Element(drawn, 1));
        ASSERT_EQ(Surface_GetWidth(surface), 16);
        ASSERT_EQ(Surface_GetHeight(surface), 8);
        const std::vector<uint8_t> pixels = Pixels(surface, 0, 0, 16, 8);
        ASSERT_FALSE(pixels.empty());
        for (int i = 0; i < 16 * 8; ++i) {
            const uint8_t* px = pixels.data() + i * 4;
            EXPECT_EQ(px[3], 255) << "pixel " << i;
            for (int c = 0; c < 3; ++c) EXPECT_NEAR(px[c], clip.format == AV_PIX_FMT_YUVA420P ? 214 : 200, 3);
            if (HasFailure()) break;
        }
        ds_test::Call("video_close");
    }
}

}  // namespace
