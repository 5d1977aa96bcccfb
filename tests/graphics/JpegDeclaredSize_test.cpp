// A JPEG whose frame header declares more than a texture can hold is refused
// from its header, before the library reads any of it: a progressive image
// is read whole by the decompressor's start into buffers of the declared size.
#include <gtest/gtest.h>

#include <cstdio>
#include <jpeglib.h>

#include <string>
#include <vector>

#include "ConsoleCapture.h"
#include "platform/MemoryManager.h"
#include "render/Graphics_TextureDecode.h"

namespace {

// A small JPEG, progressive or not, whose frame header then claims side x side.
std::vector<uint8_t> JpegClaiming(bool progressive, uint16_t side)
{
    jpeg_compress_struct info;
    jpeg_error_mgr err;
    info.err = jpeg_std_error(&err);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = info.image_height = 64;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    if (progressive)
        jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<uint8_t> row(64 * 3);
    for (size_t i = 0; i < row.size(); ++i)
        row[i] = uint8_t(i * 7);
    while (info.next_scanline < info.image_height) {
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&info, &r, 1);
    }
    jpeg_finish_compress(&info);
    std::vector<uint8_t> out(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    free(buffer);
    // The frame header (SOF0 or SOF2): length (2), precision (1), height (2), width (2).
    for (size_t i = 2; i + 9 < out.size(); ++i) {
        if (out[i] == 0xFF && (out[i + 1] == 0xC0 || out[i + 1] == 0xC2)) {
            out[i + 5] = out[i + 7] = uint8_t(side >> 8);
            out[i + 6] = out[i + 8] = uint8_t(side);
            break;
        }
    }
    return out;
}

}  // namespace

TEST(Check24Tex_JpegDeclaredSize, OversizeFramesAreRefusedFromTheirHeader)
{
    ConsoleCapture capture;
    for (const bool progressive : {false, true}) {
        SCOPED_TRACE(progressive ? "progressive" : "baseline");
        const std::vector<uint8_t> jpeg = JpegClaiming(progressive, 60000);
        capture.error.m_text.clear();
        int32_t w = 0, h = 0;
        uint8_t* pixels = ReadJPEG(jpeg.data(), jpeg.size(), &w, &h);
        EXPECT_EQ(pixels, nullptr);
        if (pixels)
            MEM_FREE(pixels);
        EXPECT_EQ(w, -1);
        EXPECT_EQ(h, -1);
        // The size is the reason given, not the data that ends long before such an image would.
        EXPECT_NE(capture.error.m_text.find("ReadJPEG :: image size 60000 x 60000 is not supported"), std::string::npos)
            << capture.error.m_text;
        EXPECT_EQ(capture.error.m_text.find("premature end"), std::string::npos) << capture.error.m_text;
    }
    // Within the limit, a progressive image cut short still fails on its data.
    const std::vector<uint8_t> inside = JpegClaiming(true, 4096);
    capture.error.m_text.clear();
    int32_t w = 0, h = 0;
    EXPECT_EQ(ReadJPEG(inside.data(), inside.size(), &w, &h), nullptr);
    EXPECT_NE(capture.error.m_text.find("premature end of data segment"), std::string::npos) << capture.error.m_text;
}
