// Pictures stored in full range (0 to 255, as JPEG pictures and many camera
// clips keep them) reach video_draw's surface with the levels they have, as
// pictures in the usual video range (16 to 235) are spread to 0 to 255.
#include <string>

#include "VideoClipFiles.h"

namespace {

// Ten grey 16 x 16 pictures of one luma in the codec and pixel format, their
// range marked as given, in NUT or (a name ending ".mkv") Matroska, which
// keeps the mark.
bool Ck35VideoEncodeLuma(const std::string& path, AVCodecID codec, AVPixelFormat format, AVColorRange range,
                         uint8_t luma)
{
    return VideoClipFiles_EncodeFlat(path, path.ends_with(".mkv") ? "matroska" : "nut", codec, 16, 16, format, luma,
                                     [range](AVCodecContext* c) { c->color_range = range; });
}

class Ck35VideoRange : public VideoClipFilesTest {};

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
        ASSERT_TRUE(Ck35VideoEncodeLuma(dir + "/" + clip.file, clip.codec, clip.format, clip.range, clip.luma));
        ASSERT_TRUE(PlayAnew(clip.file));
        const std::vector<uint8_t> pixel = Pixels(int32_t(Element(ds_test::Call("video_draw"), 1)), 8, 8, 1, 1);
        ASSERT_FALSE(pixel.empty());
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(pixel[c], clip.expected, 2) << "channel " << c;
        ds_test::Call("video_close");
    }
}

}  // namespace
