// Pictures stored in full range (0 to 255, as JPEG pictures and many camera
// clips keep them) reach video_draw's surface with the levels they have, as
// pictures in the usual video range (16 to 235) are spread to 0 to 255.
#include <string>

#include "VideoClipFiles.h"
#include "platform/MemoryManager.h"
#include "render/Graphics_Surface.h"

namespace {

using ds_test::V;

// Ten grey 16 x 16 pictures of one luma in the codec and pixel format, their
// range marked as given, in NUT or (a name ending ".mkv") Matroska, which
// keeps the mark.
bool Ck35VideoEncodeLuma(const std::string& path, AVCodecID codec, AVPixelFormat format, AVColorRange range,
                         uint8_t luma)
{
    AVFormatContext* out = nullptr;
    if (avformat_alloc_output_context2(&out, nullptr, path.ends_with(".mkv") ? "matroska" : "nut", path.c_str()) < 0)
        return false;
    AVStream* vs = avformat_new_stream(out, nullptr);
    AVCodecContext* vc = avcodec_alloc_context3(avcodec_find_encoder(codec));
    vc->width = vc->height = 16;
    vc->pix_fmt = format;
    vc->color_range = range;
    vc->time_base = {1, 25};
    bool ok = avcodec_open2(vc, vc->codec, nullptr) >= 0 && avcodec_parameters_from_context(vs->codecpar, vc) >= 0;
    vs->time_base = vc->time_base;
    ok = ok && avio_open(&out->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0 && avformat_write_header(out, nullptr) >= 0;
    AVFrame* f = av_frame_alloc();
    AVPacket* p = av_packet_alloc();
    for (int i = 0; ok && i < 10; ++i) {
        av_frame_unref(f);
        f->format = format;
        f->width = f->height = 16;
        f->color_range = range;
        ok = av_frame_get_buffer(f, 0) >= 0;
        for (int plane = 0; ok && plane < 3; ++plane)
            memset(f->data[plane], plane ? 128 : luma, size_t(f->linesize[plane]) * (plane ? 8 : 16));
        f->pts = i;
        VideoClip_Send(out, vc, vs, p, f);
    }
    VideoClip_Send(out, vc, vs, p, nullptr);
    if (ok) av_write_trailer(out);
    avcodec_free_context(&vc);
    VideoClip_Free(out, f, p);
    return ok;
}

class Ck35VideoRange : public VideoClipFilesTest {
protected:
    Ck35VideoRange() : VideoClipFilesTest("/tmp/ostrel_ck35video_XXXXXX", {}) {}
};

TEST_F(Ck35VideoRange, FullRangePicturesKeepTheirLevels)
{
    const struct {
        const char* file;
        AVCodecID codec;
        AVPixelFormat format;
        AVColorRange range;
        uint8_t luma;
        int expected;  // each channel of the drawn pixel
    } kClips[] = {
        {"jpeg_dark.nut", AV_CODEC_ID_MJPEG, AV_PIX_FMT_YUVJ420P, AVCOL_RANGE_JPEG, 16, 16},
        {"jpeg_light.nut", AV_CODEC_ID_MJPEG, AV_PIX_FMT_YUVJ420P, AVCOL_RANGE_JPEG, 235, 235},
        {"marked_dark.mkv", AV_CODEC_ID_RAWVIDEO, AV_PIX_FMT_YUV420P, AVCOL_RANGE_JPEG, 16, 16},
        {"marked_light.mkv", AV_CODEC_ID_RAWVIDEO, AV_PIX_FMT_YUV420P, AVCOL_RANGE_JPEG, 235, 235},
        {"video_dark.nut", AV_CODEC_ID_RAWVIDEO, AV_PIX_FMT_YUV420P, AVCOL_RANGE_MPEG, 16, 0},
        {"video_light.nut", AV_CODEC_ID_RAWVIDEO, AV_PIX_FMT_YUV420P, AVCOL_RANGE_MPEG, 235, 255},
    };
    for (const auto& clip : kClips) {
        SCOPED_TRACE(clip.file);
        Video_Reset();
        ASSERT_TRUE(Ck35VideoEncodeLuma(dir + "/" + clip.file, clip.codec, clip.format, clip.range, clip.luma));
        ds_test::Call("video_open", {V(clip.file)});
        ASSERT_TRUE(Until([] { return Video_PositionMs() > 0; }));
        const V drawn = ds_test::Call("video_draw");
        uint8_t* pixel = Surface_ReadPixels(int32_t(Element(drawn, 1)), 8, 8, 1, 1);
        ASSERT_NE(pixel, nullptr);
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(pixel[c], clip.expected, 2) << "channel " << c;
        MEM_FREE(pixel);
        ds_test::Call("video_close");
    }
}

}  // namespace
