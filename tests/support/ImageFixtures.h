// Small images of every kind the decoders read, built in memory for tests and benchmarks.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <jpeglib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "Pack_ImageEncode.h"
#include "render/PNG_Write.h"

// Builds encoded images as byte vectors. PNG bytes go through a temporary file, JPEG bytes through
// libjpeg's memory destination, and the fioq image is spelled out op by op before it can be
// compressed further. Pixels for MakePNG are packed with red in the lowest byte, so on a
// little-endian machine they lie in memory as R, G, B, A. Channels are not masked: each must be at
// most 255 or it spills into the next.
constexpr uint32_t ImageFixture_RGBA(uint32_t r, uint32_t g, uint32_t b, uint32_t a)
{
    return r | (g << 8) | (b << 16) | (a << 24);
}

// `pixels` must hold w * h entries, row by row; the size is not checked. The result is empty when
// the PNG cannot be written.
inline std::vector<uint8_t> MakePNG(int32_t w, int32_t h, const std::vector<uint32_t>& pixels)
{
    char name[] = "/tmp/ostrel_png_XXXXXX";
    const int fd = mkstemp(name);
    // Only the unique name is needed from here on: the writer takes a path, not this descriptor.
    if (fd >= 0)
        close(fd);
    std::vector<uint8_t> bytes;
    if (PNG_WriteFile(name, reinterpret_cast<const uint8_t*>(pixels.data()), w, h)) {
        std::ifstream in(name, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    unlink(name);
    return bytes;
}

// A w x h JPEG of `components` samples a pixel in `space`, each row filled by
// row(y, samples); at the quality given, optionally progressive.
template <typename RowFn>
std::vector<uint8_t> EncodeJPEG(int32_t w, int32_t h, int components, J_COLOR_SPACE space, int quality,
                                bool progressive, RowFn row)
{
    jpeg_compress_struct info;
    jpeg_error_mgr err;
    info.err = jpeg_std_error(&err);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(w);
    info.image_height = JDIMENSION(h);
    info.input_components = components;
    info.in_color_space = space;
    // Needs in_color_space already set, and resets the quality and scan settings, so those calls
    // follow it.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    if (progressive) jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<uint8_t> samples(size_t(w) * size_t(components));
    while (info.next_scanline < info.image_height) {
        row(int32_t(info.next_scanline), samples.data());
        JSAMPROW r = samples.data();
        jpeg_write_scanlines(&info, &r, 1);
    }
    jpeg_finish_compress(&info);
    // The buffer's address and size are final only after jpeg_finish_compress; libjpeg allocated
    // it, and destroying the compressor does not free it.
    std::vector<uint8_t> out(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    free(buffer);
    return out;
}

// One flat colour of `components` bytes: 1 for grey, otherwise 3, since any other count is
// labelled RGB.
inline std::vector<uint8_t> MakeJPEG(int32_t w, int32_t h, int components, const uint8_t* colour)
{
    return EncodeJPEG(w, h, components, components == 1 ? JCS_GRAYSCALE : JCS_RGB, 100, false,
                      [&](int32_t, uint8_t* samples) {
                          for (int32_t x = 0; x < w; ++x)
                              memcpy(samples + size_t(x) * components, colour, size_t(components));
                      });
}

// Sizes are stored low byte first: a width of 300 becomes 0x2C, 0x01.
inline std::vector<uint8_t> FioqHeader(uint16_t w, uint16_t h)
{
    return {'f', 'i', 'o', 'q', uint8_t(w), uint8_t(w >> 8), uint8_t(h), uint8_t(h >> 8), 0, 0, 0, 0};
}

// 4 x 2: a red row, then (0,0,255,128), (1,0,255,128), red, red.
inline std::vector<uint8_t> MakeFioq()
{
    // The ops must yield 4 * 2 = 8 pixels: 1 + 3 fill the first row, 1 + 1 + 1 + 1 the second. A
    // run byte holds its length less one, so 0x42 repeats three times.
    std::vector<uint8_t> f = FioqHeader(4, 2);
    const uint8_t ops[] = {
        0xFE, 255, 0, 0,   // set red, green, blue
        0x42,              // run of 3
        0xFF, 0, 0, 255, 128,  // set all four
        0x90,              // red + 1
        0x00,              // index 0: red (255 ^ 255 = 0)
        0x40,              // run of 1
    };
    f.insert(f.end(), std::begin(ops), std::end(ops));
    return f;
}

// Takes the whole fioq image, header included, and runs the packer's own compressor on it.
inline std::vector<uint8_t> Compress2zoq(const std::vector<uint8_t>& fioq)
{
    return Pack_Compress2zoq(fioq);
}
