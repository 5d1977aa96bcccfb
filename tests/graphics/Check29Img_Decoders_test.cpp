// Images of every kind the decoders read, well formed and broken, decoded and
// compared with what the file holds.
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <png.h>

#include <csetjmp>
#include <cstdio>
// libjpeg's header needs FILE and size_t first.
#include <jpeglib.h>

#include <cstring>
#include <string>
#include <vector>

#include "ConsoleCapture.h"
#include "ImageFixtures.h"
#include "platform/MemoryManager.h"
#include "render/Graphics_TextureDecode.h"

namespace {

// ---- builders ----------------------------------------------------------------------------------

void Check29Img_PngWrite(png_structp png, png_bytep data, png_size_t n)
{
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}

void Check29Img_PngFlush(png_structp) {}

// An RGBA PNG of w x h, pixel (x, y) = (x*40, y*30, x+y, 255 - x).
std::vector<uint8_t> Check29Img_Png(int32_t w, int32_t h, bool interlaced, std::vector<uint8_t>* expected)
{
    std::vector<std::vector<uint8_t>> rows(size_t(h), std::vector<uint8_t>(size_t(w) * 4));
    expected->clear();
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const uint8_t p[4] = {uint8_t(x * 40), uint8_t(y * 30), uint8_t(x + y), uint8_t(255 - x)};
            memcpy(&rows[size_t(y)][size_t(x) * 4], p, 4);
            expected->insert(expected->end(), p, p + 4);
        }
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<png_bytep> pointers;
    for (auto& r : rows) pointers.push_back(r.data());
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        out.clear();
        return out;
    }
    png_set_write_fn(png, &out, Check29Img_PngWrite, Check29Img_PngFlush);
    png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), 8, PNG_COLOR_TYPE_RGB_ALPHA,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    if (interlaced) png_set_interlace_handling(png);
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

int Check29Img_GifWrite(GifFileType* gif, const GifByteType* data, int count)
{
    auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
    out->insert(out->end(), data, data + count);
    return count;
}

struct Check29ImgGifFrame {
    int32_t left, top, w, h;
    bool interlace;
    std::vector<GifColorType> local;  // empty: none
    int transparent;                  // -1: no control block
    std::vector<uint8_t> indices;
};

std::vector<uint8_t> Check29Img_Gif(int32_t sw, int32_t sh, const std::vector<GifColorType>& global,
                                    const std::vector<Check29ImgGifFrame>& frames)
{
    std::vector<uint8_t> out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, Check29Img_GifWrite, &error);
    EGifSetGifVersion(gif, true);
    ColorMapObject* map = global.empty() ? nullptr : GifMakeMapObject(int(global.size()), global.data());
    EGifPutScreenDesc(gif, sw, sh, 8, 0, map);
    for (const Check29ImgGifFrame& f : frames) {
        if (f.transparent >= 0) {
            GraphicsControlBlock gcb{};
            gcb.DisposalMode = DISPOSE_BACKGROUND;
            gcb.TransparentColor = f.transparent;
            GifByteType ext[4];
            const size_t n = EGifGCBToExtension(&gcb, ext);
            EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(n), ext);
        }
        ColorMapObject* lm = f.local.empty() ? nullptr : GifMakeMapObject(int(f.local.size()), f.local.data());
        EGifPutImageDesc(gif, f.left, f.top, f.w, f.h, f.interlace, lm);
        // giflib writes the rows in the order given; an interlaced image takes them in pass order.
        static const int32_t start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
        for (int pass = 0; pass < (f.interlace ? 4 : 1); ++pass)
            for (int32_t y = f.interlace ? start[pass] : 0; y < f.h; y += f.interlace ? step[pass] : 1)
                EGifPutLine(gif, const_cast<GifPixelType*>(&f.indices[size_t(y) * size_t(f.w)]), f.w);
        if (lm) GifFreeMapObject(lm);
    }
    EGifCloseFile(gif, &error);
    if (map) GifFreeMapObject(map);
    return out;
}

struct Check29ImgDecoded {
    uint8_t* pixels = nullptr;
    int32_t w = 0, h = 0;
    ~Check29ImgDecoded()
    {
        if (pixels) MEM_FREE(pixels);
    }
};

}  // namespace

namespace {
std::vector<uint8_t> Check29Img_Jpeg(int32_t w, int32_t h, int comps, J_COLOR_SPACE space, bool progressive)
{
    return EncodeJPEG(w, h, comps, space, 90, progressive, [&](int32_t y, uint8_t* row) {
        for (int32_t x = 0; x < w; ++x)
            for (int c = 0; c < comps; ++c) row[size_t(x) * comps + c] = uint8_t(x * 9 + y * 5 + c * 60);
    });
}

std::vector<uint8_t> Check29Img_JpegReference(const std::vector<uint8_t>& file, int* comps)
{
    jpeg_decompress_struct info;
    jpeg_error_mgr err;
    info.err = jpeg_std_error(&err);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, file.data(), file.size());
    jpeg_read_header(&info, TRUE);
    jpeg_start_decompress(&info);
    *comps = info.output_components;
    std::vector<uint8_t> out(size_t(info.output_width) * info.output_height * info.output_components);
    while (info.output_scanline < info.output_height) {
        JSAMPROW r = out.data() + size_t(info.output_scanline) * info.output_width * info.output_components;
        jpeg_read_scanlines(&info, &r, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return out;
}
}  // namespace

// ---- PNG ---------------------------------------------------------------------------------------

// A file whose end chunk is missing still holds every pixel and decodes to them;
// one cut anywhere inside its image data is refused with the reader's line.
TEST(Check29ImgDecode, PngCutAfterItsPixelsDecodesAndCutInsideThemFails)
{
    ConsoleCapture capture;
    constexpr size_t kEndChunk = 12;  // length, "IEND", CRC
    for (bool interlaced : {false, true}) {
        SCOPED_TRACE(interlaced ? "interlaced" : "progressive rows");
        std::vector<uint8_t> expected;
        const std::vector<uint8_t> file = Check29Img_Png(7, 5, interlaced, &expected);
        ASSERT_GT(file.size(), kEndChunk + 8);
        ASSERT_EQ(memcmp(&file[file.size() - 8], "IEND", 4), 0);
        for (size_t n : {file.size(), file.size() - kEndChunk, file.size() - 1}) {
            SCOPED_TRACE("length " + std::to_string(n));
            Check29ImgDecoded d;
            d.pixels = GR_DecodePNG(file.data(), n, &d.w, &d.h, false);
            ASSERT_NE(d.pixels, nullptr) << capture.error.Text();
            ASSERT_EQ(d.w, 7);
            ASSERT_EQ(d.h, 5);
            EXPECT_EQ(memcmp(d.pixels, expected.data(), expected.size()), 0);
            // A texture page of such a file decodes the same.
            Check29ImgDecoded t;
            uint32_t format = 0;
            bool owned = false;
            t.pixels = GR_Texture_DecodeBlob(file.data(), n, false, &t.w, &t.h, &format, &owned);
            ASSERT_NE(t.pixels, nullptr) << capture.error.Text();
            EXPECT_TRUE(owned);
            EXPECT_EQ(memcmp(t.pixels, expected.data(), expected.size()), 0);
        }
        for (size_t n = 0; n < file.size() - kEndChunk; ++n) {
            SCOPED_TRACE("cut at " + std::to_string(n));
            capture.error.m_text.clear();
            int32_t w = 0, h = 0;
            uint8_t* pixels = GR_DecodePNG(file.data(), n, &w, &h, false);
            EXPECT_EQ(pixels, nullptr);
            if (pixels) MEM_FREE(pixels);
            EXPECT_EQ(w, -1);
            EXPECT_EQ(h, -1);
            EXPECT_NE(std::string(capture.error.Text()).find("ReadPNG :: a PNG error occured\n"), std::string::npos);
        }
    }
}

// ---- GIF ---------------------------------------------------------------------------------------

// An interlaced first image with its own colour table over the screen's and a
// transparent index; later frames change nothing of it.
TEST(Check29ImgDecode, GifFirstImageTakesItsOwnColoursAndTransparency)
{
    ConsoleCapture capture;
    const std::vector<GifColorType> global = {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}, {100, 110, 120}};
    const std::vector<GifColorType> local = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {11, 12, 13}};
    Check29ImgGifFrame first{0, 0, 5, 9, true, local, 2, {}};
    for (int i = 0; i < 45; ++i) first.indices.push_back(uint8_t((i * 7 + i / 5) % 4));
    // A table of its own too: giflib's writer leaks the previous image's copy when the next has none.
    const Check29ImgGifFrame second{0, 0, 5, 9, false, global, 1, std::vector<uint8_t>(45, 3)};
    const std::vector<uint8_t> file = Check29Img_Gif(5, 9, global, {first, second});
    for (bool smooth : {false, true}) {
        SCOPED_TRACE(smooth ? "smoothed" : "as stored");
        Check29ImgDecoded d;
        d.pixels = ReadGIF(file.data(), file.size(), &d.w, &d.h, smooth);
        ASSERT_NE(d.pixels, nullptr) << capture.error.Text();
        ASSERT_EQ(d.w, 5);
        ASSERT_EQ(d.h, 9);
        for (int i = 0; i < 45; ++i) {
            const uint8_t index = first.indices[size_t(i)];
            const uint8_t* p = d.pixels + i * 4;
            EXPECT_EQ(p[3], index == 2 ? 0 : 255) << "pixel " << i;
            if (index == 2 && smooth) continue;  // takes its neighbours' colour
            EXPECT_EQ(p[0], local[index].Red) << "pixel " << i;
            EXPECT_EQ(p[1], local[index].Green) << "pixel " << i;
            EXPECT_EQ(p[2], local[index].Blue) << "pixel " << i;
        }
    }
}

// ---- JPEG --------------------------------------------------------------------------------------

// Baseline and progressive images of one, three and four components decode to
// what the library itself gives, as R, G, B, A; others are refused with a line.
TEST(Check29ImgDecode, JpegKindsDecodeToTheLibrarysPixels)
{
    ConsoleCapture capture;
    const struct {
        int comps;
        J_COLOR_SPACE space;
        bool progressive;
    } kinds[] = {{1, JCS_GRAYSCALE, false}, {1, JCS_GRAYSCALE, true}, {3, JCS_RGB, false},
                 {3, JCS_RGB, true},        {4, JCS_CMYK, false},     {4, JCS_CMYK, true}};
    constexpr int32_t kW = 13, kH = 11;
    for (const auto& k : kinds) {
        SCOPED_TRACE(std::to_string(k.comps) + " components" + (k.progressive ? ", progressive" : ""));
        const std::vector<uint8_t> file = Check29Img_Jpeg(kW, kH, k.comps, k.space, k.progressive);
        int refComps = 0;
        const std::vector<uint8_t> ref = Check29Img_JpegReference(file, &refComps);
        ASSERT_EQ(refComps, k.comps);
        Check29ImgDecoded d;
        d.pixels = ReadJPEG(file.data(), file.size(), &d.w, &d.h);
        ASSERT_NE(d.pixels, nullptr) << capture.error.Text();
        ASSERT_EQ(d.w, kW);
        ASSERT_EQ(d.h, kH);
        int wrong = 0;
        for (size_t i = 0; i < size_t(kW) * kH; ++i) {
            uint8_t e[4] = {0, 0, 0, 255};
            if (k.comps == 1) e[0] = e[1] = e[2] = ref[i];
            else memcpy(e, &ref[i * size_t(k.comps)], size_t(k.comps));
            if (memcmp(e, d.pixels + i * 4, 4) != 0 && wrong++ < 4) ADD_FAILURE() << "pixel " << i;
        }
        int32_t w = 0, h = 0;
        EXPECT_TRUE(JPEG_GetSize(file.data(), file.size(), &w, &h));
        EXPECT_EQ(w, kW);
        EXPECT_EQ(h, kH);
    }
    // Two components (no colour space the pixels could be made from).
    const std::vector<uint8_t> two = Check29Img_Jpeg(kW, kH, 2, JCS_UNKNOWN, false);
    capture.error.m_text.clear();
    int32_t w = 0, h = 0;
    EXPECT_EQ(ReadJPEG(two.data(), two.size(), &w, &h), nullptr);
    EXPECT_EQ(w, -1);
    EXPECT_EQ(h, -1);
    EXPECT_NE(std::string(capture.error.Text()).find("ReadJPEG :: images of 2 components are not supported\n"),
              std::string::npos)
        << capture.error.Text();
}

namespace {

// A flat grey progressive image whose last scan is repeated `repeats` times: each
// repeat is a few bytes, and the library takes it as another pass over all blocks.
std::vector<uint8_t> Check29Img_JpegRepeatedScans(int repeats)
{
    std::vector<uint8_t> file = EncodeJPEG(64, 64, 1, JCS_GRAYSCALE, 75, true,
                                           [](int32_t, uint8_t* row) { memset(row, 120, 64); });
    size_t last = 0;  // the last start-of-scan marker
    for (size_t i = 2; i + 1 < file.size(); ++i)
        if (file[i] == 0xFF && file[i + 1] == 0xDA) last = i;
    const std::vector<uint8_t> scan(file.begin() + std::ptrdiff_t(last), file.end() - 2);
    file.resize(file.size() - 2);
    for (int i = 0; i < repeats; ++i) file.insert(file.end(), scan.begin(), scan.end());
    file.push_back(0xFF);
    file.push_back(JPEG_EOI);
    return file;
}

}  // namespace

// A file of far more scans than any encoder writes is refused before the library
// passes over the image for each; a few repeated scans still decode.
TEST(Check29ImgDecode, JpegOfThousandsOfScansIsRefused)
{
    ConsoleCapture capture;
    const std::vector<uint8_t> few = Check29Img_JpegRepeatedScans(3);
    Check29ImgDecoded d;
    d.pixels = ReadJPEG(few.data(), few.size(), &d.w, &d.h);
    ASSERT_NE(d.pixels, nullptr) << capture.error.Text();
    ASSERT_EQ(d.w, 64);
    ASSERT_EQ(d.h, 64);
    for (size_t i = 0; i < 64 * 64; ++i) {
        ASSERT_NEAR(d.pixels[i * 4], 120, 1) << "pixel " << i;
        ASSERT_EQ(d.pixels[i * 4 + 3], 255) << "pixel " << i;
    }

    const std::vector<uint8_t> bomb = Check29Img_JpegRepeatedScans(5000);
    capture.error.m_text.clear();
    int32_t w = 0, h = 0;
    uint8_t* pixels = ReadJPEG(bomb.data(), bomb.size(), &w, &h);
    EXPECT_EQ(pixels, nullptr);
    if (pixels) MEM_FREE(pixels);
    EXPECT_EQ(w, -1);
    EXPECT_EQ(h, -1);
    EXPECT_NE(std::string(capture.error.Text()).find("ReadJPEG :: more than 100 scans\n"), std::string::npos)
        << capture.error.Text();
}
