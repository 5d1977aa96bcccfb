// PNG files of every colour type, bit depth and interlacing libpng writes,
// decoded by the engine's reader and compared pixel by pixel with the image
// they were made from.
#include <gtest/gtest.h>
#include <png.h>

#include <csetjmp>
#include <cstring>
#include <string>
#include <vector>

#include "ConsoleCapture.h"
#include "platform/MemoryManager.h"
#include "render/Graphics_TextureDecode.h"

namespace {

// Builds each PNG in memory and works out the expected pixels in the same walk, so no image files
// are needed. Check19Img_MakePNG takes its samples from one formula, packs them into rows at the
// file's bit depth for libpng to write, and stores the matching RGBA bytes beside them. The test
// expands a table of colour types and depths into single kinds, then makes, decodes and compares
// one file for each.
struct Check19ImgPngKind {
    const char* name;
    int colourType;
    int depth;
    bool interlaced;
    bool transparency;  // a tRNS chunk (palette alpha, or a transparent grey or colour)
};

// Adam7's second pass starts at column 4 and its third at row 4, so a width or height below 5
// would leave a pass empty.
constexpr int32_t kCheck19ImgW = 5, kCheck19ImgH = 9;  // an odd width, and rows in every interlace pass

// Sample s (0..15) of pixel (x, y): the image is built of these, scaled to the depth.
int Check19Img_Level(int32_t x, int32_t y, int channel)
{
    // A step right adds 3 and a step down adds 5, modulo 16, so swapped or shifted pixels show up;
    // pixel (4, 8) in channel 0 gives 52 % 16 = 4.
    return (x * 3 + y * 5 + channel * 7) % 16;
}

void Check19Img_PngWrite(png_structp png, png_bytep data, png_size_t n)
{
    // libpng hands over the file in many pieces, so each one is appended to the vector registered
    // as the io pointer.
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}

// Nothing is buffered, but libpng given no flush function may fall back to one that treats the io
// pointer as a FILE.
void Check19Img_PngFlush(png_structp) {}

// Packs one sample of `depth` bits at index i of a row.
void Check19Img_Put(std::vector<uint8_t>& row, int depth, size_t i, uint32_t v)
{
    // PNG stores 16-bit samples with the high byte first.
    if (depth == 16) {
        row[i * 2] = uint8_t(v >> 8);
        row[i * 2 + 1] = uint8_t(v);
    } else if (depth == 8) {
        row[i] = uint8_t(v);
    } else {
        // Small samples fill a byte from its high bits: at depth 2, index 5 starts at bit 10, so
        // it goes into byte 1 shifted left by 4. The OR needs a zeroed row and one write per
        // sample.
        const size_t bit = i * size_t(depth);
        row[bit / 8] |= uint8_t(v << (8 - depth - int(bit % 8)));
    }
}

// The file for the kind, and the RGBA bytes it holds.
std::vector<uint8_t> Check19Img_MakePNG(const Check19ImgPngKind& k, std::vector<uint8_t>* expected)
{
    const int maxLevel = (1 << k.depth) - 1;
    const bool palette = k.colourType == PNG_COLOR_TYPE_PALETTE;
    const bool grey = (k.colourType & PNG_COLOR_MASK_COLOR) == 0;
    const bool alpha = (k.colourType & PNG_COLOR_MASK_ALPHA) != 0;
    const int channels = palette ? 1 : (grey ? 1 : 3) + (alpha ? 1 : 0);
    // Palette entry p: colour from p, alpha from p (with tRNS); grey and colour
    // images mark one value transparent.
    const int paletteSize = palette ? std::min(16, maxLevel + 1) : 0;
    // Level 15 reaches the full range at any depth, while low depths merge levels: at depth 2,
    // level 7 becomes 7 * 3 / 15 = 1.
    auto sample = [&](int level) { return uint32_t(level * maxLevel / 15); };
    // The division is exact for these samples, so rounding cannot cause a mismatch: at depth 16,
    // level 7 is 30583, which becomes 119, the same as at depth 8.
    auto to8 = [&](uint32_t v) { return uint8_t(v * 255 / uint32_t(maxLevel)); };
    std::vector<png_color> colours;
    std::vector<png_byte> paletteAlpha;
    for (int p = 0; p < paletteSize; ++p) {
        colours.push_back(png_color{uint8_t(p * 16), uint8_t(255 - p * 8), uint8_t(p * 5)});
        paletteAlpha.push_back(uint8_t(p * 17));
    }
    // The key is pixel (0, 0)'s own value at the file's depth, so at least one pixel is always
    // transparent. Its levels are 0, 7 and 14, which at depth 8 are 0, 119 and 238.
    const uint32_t keyLevel = sample(Check19Img_Level(0, 0, 0));
    png_color_16 key{};
    key.gray = key.red = uint16_t(keyLevel);
    key.green = uint16_t(sample(Check19Img_Level(0, 0, 1)));
    key.blue = uint16_t(sample(Check19Img_Level(0, 0, 2)));

    // Row sizes round up to whole bytes: five 1-bit samples take 1 byte, five 16-bit RGB pixels
    // take 30.
    std::vector<std::vector<uint8_t>> rows(kCheck19ImgH,
                                           std::vector<uint8_t>((size_t(kCheck19ImgW) * channels * k.depth + 7) / 8));
    expected->assign(size_t(kCheck19ImgW) * kCheck19ImgH * 4, 0);
    for (int32_t y = 0; y < kCheck19ImgH; ++y)
        for (int32_t x = 0; x < kCheck19ImgW; ++x) {
            uint8_t* e = expected->data() + (size_t(y) * kCheck19ImgW + size_t(x)) * 4;
            if (palette) {
                // Levels wrap so that the index stays inside a short palette; with 2 entries,
                // level 7 uses entry 1.
                const int p = Check19Img_Level(x, y, 0) % paletteSize;
                Check19Img_Put(rows[size_t(y)], k.depth, size_t(x), uint32_t(p));
                e[0] = colours[size_t(p)].red;
                e[1] = colours[size_t(p)].green;
                e[2] = colours[size_t(p)].blue;
                e[3] = k.transparency ? paletteAlpha[size_t(p)] : 255;
                continue;
            }
            uint32_t v[4];
            for (int c = 0; c < channels; ++c) {
                v[c] = sample(Check19Img_Level(x, y, c));
                Check19Img_Put(rows[size_t(y)], k.depth, size_t(x) * size_t(channels) + size_t(c), v[c]);
            }
            const int colourChannels = grey ? 1 : 3;
            for (int c = 0; c < 3; ++c) e[c] = to8(v[grey ? 0 : c]);
            // Alpha follows the colour samples, at index 1 for grey and 3 for RGB.
            e[3] = alpha ? to8(v[colourChannels]) : 255;
            if (k.transparency && !alpha) {
                // The match is made on samples at file depth, before scaling to 8 bits, and a
                // keyed pixel keeps its colour and loses only its alpha.
                const bool keyed = grey ? v[0] == key.gray : (v[0] == key.red && v[1] == key.green && v[2] == key.blue);
                if (keyed) e[3] = 0;
            }
        }

    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<png_bytep> pointers;
    for (auto& r : rows) pointers.push_back(r.data());
    // libpng reports an error by jumping back here; the empty result then fails the test's check
    // on the file.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        out.clear();
        return out;
    }
    png_set_write_fn(png, &out, Check19Img_PngWrite, Check19Img_PngFlush);
    png_set_IHDR(png, info, kCheck19ImgW, kCheck19ImgH, k.depth, k.colourType,
                 k.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (palette) png_set_PLTE(png, info, colours.data(), paletteSize);
    if (k.transparency) {
        if (palette) png_set_tRNS(png, info, paletteAlpha.data(), paletteSize, nullptr);
        else png_set_tRNS(png, info, nullptr, 0, &key);
    }
    png_write_info(png, info);
    if (k.interlaced) png_set_interlace_handling(png);
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

TEST(Check19ImgPngKinds, EveryKindDecodesToItsPixels)
{
    ConsoleCapture capture;
    std::vector<Check19ImgPngKind> kinds;
    const struct {
        int type;
        std::vector<int> depths;
        bool keyed;
    } types[] = {
        {PNG_COLOR_TYPE_GRAY, {1, 2, 4, 8, 16}, true},  {PNG_COLOR_TYPE_RGB, {8, 16}, true},
        {PNG_COLOR_TYPE_PALETTE, {1, 2, 4, 8}, true},   {PNG_COLOR_TYPE_GRAY_ALPHA, {8, 16}, false},
        {PNG_COLOR_TYPE_RGB_ALPHA, {8, 16}, false},
    };
    for (const auto& t : types)
        for (int depth : t.depths)
            for (bool interlaced : {false, true})
                for (bool trns : {false, true}) {
                    // PNG does not allow a tRNS chunk in types that already have an alpha channel,
                    // which leaves 52 kinds in all.
                    if (trns && !t.keyed) continue;
                    kinds.push_back({"", t.type, depth, interlaced, trns});
                }
    for (const Check19ImgPngKind& k : kinds) {
        const std::string label = "type " + std::to_string(k.colourType) + " depth " + std::to_string(k.depth) +
                                  (k.interlaced ? " interlaced" : "") + (k.transparency ? " tRNS" : "");
        SCOPED_TRACE(label);
        std::vector<uint8_t> expected;
        const std::vector<uint8_t> file = Check19Img_MakePNG(k, &expected);
        ASSERT_FALSE(file.empty());
        // Cleared for each kind so that a failure message shows only this file's error.
        capture.error.m_text.clear();
        int32_t w = 0, h = 0;
        uint8_t* pixels = GR_DecodePNG(file.data(), file.size(), &w, &h, false);
        ASSERT_NE(pixels, nullptr) << capture.error.Text();
        EXPECT_EQ(w, kCheck19ImgW);
        EXPECT_EQ(h, kCheck19ImgH);
        // The loop indexes by the expected size, so a wrongly sized image must not reach it.
        if (w == kCheck19ImgW && h == kCheck19ImgH) {
            int wrong = 0;
            // At most four mismatches are reported per image, out of 180 bytes.
            for (size_t i = 0; i < expected.size(); ++i)
                if (pixels[i] != expected[i] && wrong++ < 4)
                    ADD_FAILURE() << "pixel " << i / 4 << " byte " << i % 4 << ": " << int(pixels[i]) << " not "
                                  << int(expected[i]);
        }
        MEM_FREE(pixels);
    }
}

}  // namespace
