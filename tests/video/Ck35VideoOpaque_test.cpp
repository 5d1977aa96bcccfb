// The pictures video_draw hands over are opaque whatever the clip stores: a
// stream with an alpha plane or a palette of transparent colours shows its
// colours, never the game through them.
#include <string>

#include "VideoClipFiles.h"
#include "platform/MemoryManager.h"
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
    AVFormatContext* out = nullptr;
    if (avformat_alloc_output_context2(&out, nullptr, "nut", path.c_str()) < 0) return false;
    AVStream* vs = avformat_new_stream(out, nullptr);
    AVCodecContext* vc = avcodec_alloc_context3(avcodec_find_encoder(AV_CODEC_ID_RAWVIDEO));
    vc->width = kWidth;
    vc->height = kHeight;
    vc->pix_fmt = format;
    vc->time_base = {1, 25};
    bool ok = avcodec_open2(vc, vc->codec, nullptr) >= 0 && avcodec_parameters_from_context(vs->codecpar, vc) >= 0;
    vs->time_base = vc->time_base;
    ok = ok && avio_open(&out->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0 && avformat_write_header(out, nullptr) >= 0;
    AVFrame* f = av_frame_alloc();
    AVPacket* p = av_packet_alloc();
    for (int i = 0; ok && i < 10; ++i) {
        av_frame_unref(f);
        f->format = format;
        f->width = kWidth;
        f->height = kHeight;
        ok = av_frame_get_buffer(f, 0) >= 0;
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
            const uint8_t fill[4] = {kCk35VideoLevel, 128, 128, kCk35VideoAlpha};
            for (int plane = 0; plane < 4; ++plane)
                memset(f->data[plane], fill[plane], size_t(f->linesize[plane]) * (plane == 1 || plane == 2 ? 4 : 8));
        }
        f->pts = i;
        VideoClip_Send(out, vc, vs, p, f);
    }
    VideoClip_Send(out, vc, vs, p, nullptr);
    if (ok) av_write_trailer(out);
    avcodec_free_context(&vc);
    VideoClip_Free(out, f, p);
    return ok;
}

class Ck35VideoOpaque : public VideoClipFilesTest {
protected:
    Ck35VideoOpaque() : VideoClipFilesTest("/tmp/ostrel_ck35video_XXXXXX", {}) {}
};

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
        Video_Reset();
        g_videoEvents.clear();
        ASSERT_TRUE(Ck35VideoEncodeRaw(dir + "/" + clip.file, clip.format));
        ds_test::Call("video_open", {V(clip.file)});
        ASSERT_TRUE(Until([] { return Video_PositionMs() > 0; }));
        const V drawn = ds_test::Call("video_draw");
        ASSERT_EQ(Element(drawn, 0), 0);
        const int32_t surface = int32_t(Element(drawn, 1));
        ASSERT_EQ(Surface_GetWidth(surface), 16);
        ASSERT_EQ(Surface_GetHeight(surface), 8);
        uint8_t* pixels = Surface_ReadPixels(surface, 0, 0, 16, 8);
        ASSERT_NE(pixels, nullptr);
        for (int i = 0; i < 16 * 8; ++i) {
            const uint8_t* px = pixels + i * 4;
            EXPECT_EQ(px[3], 255) << "pixel " << i;
            for (int c = 0; c < 3; ++c) EXPECT_NEAR(px[c], clip.format == AV_PIX_FMT_YUVA420P ? 214 : 200, 3);
            if (HasFailure()) break;
        }
        MEM_FREE(pixels);
        ds_test::Call("video_close");
    }
}

}  // namespace
