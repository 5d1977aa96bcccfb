// Sprite images written with sprite_save_strip and sprite_save, read back with
// libpng and compared pixel by pixel.
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <string>
#include <vector>

#include "../library/DsTestUtil.h"
#include "SpriteFileTest.h"
#include "sprites/Sprite_Class.h"

namespace {

using SV = ds_test::V;
using ds_test::Call;

struct Check19ImgDecoded {
    bool ok = false;
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> rgba;
};

// Decodes an 8-bit RGBA PNG with libpng, with no size limit of its own.
Check19ImgDecoded Check19Img_ReadPNG(const std::string& path)
{
    Check19ImgDecoded d;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return d;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<png_bytep> rows;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(f);
        d.ok = false;
        return d;
    }
    png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
    png_init_io(png, f);
    png_read_info(png, info);
    d.width = png_get_image_width(png, info);
    d.height = png_get_image_height(png, info);
    if (png_get_bit_depth(png, info) != 8 || png_get_color_type(png, info) != PNG_COLOR_TYPE_RGBA)
        png_error(png, "not 8-bit RGBA");
    d.rgba.resize(size_t(d.width) * 4 * d.height);
    rows.resize(d.height);
    for (uint32_t i = 0; i < d.height; ++i) rows[i] = d.rgba.data() + size_t(d.width) * 4 * i;
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    d.ok = true;
    return d;
}

class Check19ImgSaveStrip : public SpriteFileTest {
protected:
    Check19ImgSaveStrip() : SpriteFileTest("/tmp/ostrel_check19img_strip_XXXXXX", {spritetest::Sprite("spr_data", 4, 4, 1)}) {}
};

// A strip wider than a million pixels (a long row of frames) is a valid PNG:
// it is written whole, not refused by the encoder's default reading limit.
TEST_F(Check19ImgSaveStrip, StripsPastAMillionPixelsAreWritten)
{
    constexpr int32_t kFrameWidth = 16384;
    std::vector<uint32_t> row(kFrameWidth);
    for (int32_t x = 0; x < kFrameWidth; ++x) row[size_t(x)] = RGBA(uint32_t(x) & 0xFF, uint32_t(x) >> 8, 7);
    ASSERT_TRUE(PNG_WriteFile((dir + "/save/wide.png").c_str(), reinterpret_cast<const uint8_t*>(row.data()), kFrameWidth, 1));
    SV s = Call("sprite_add", {SV("wide.png"), SV(1), SV(0), SV(0), SV(0), SV(0)});
    ASSERT_EQ(s.Kind(), VALUE_REF) << capture.error.Text();
    // Each merge of the sprite with itself doubles its frames: 64 frames, 1,048,576 pixels side by side.
    for (int k = 0; k < 6; ++k) Call("sprite_merge", {s, s});
    ASSERT_EQ(Call("sprite_get_number", {s}).Num(), 64);
    capture.error.m_text.clear();
    Call("sprite_save_strip", {s, SV("long_strip.png")});
    EXPECT_EQ(std::string(capture.error.Text()), "");
    const Check19ImgDecoded d = Check19Img_ReadPNG(dir + "/save/long_strip.png");
    ASSERT_TRUE(d.ok);
    ASSERT_EQ(d.width, uint32_t(64 * kFrameWidth));
    ASSERT_EQ(d.height, 1u);
    for (int32_t frame : {0, 31, 63})
        for (int32_t x : {0, 255, 256, kFrameWidth - 1}) {
            const uint8_t* p = d.rgba.data() + (size_t(frame) * kFrameWidth + size_t(x)) * 4;
            EXPECT_EQ(p[0], uint8_t(x & 0xFF)) << frame << " " << x;
            EXPECT_EQ(p[1], uint8_t(x >> 8)) << frame << " " << x;
            EXPECT_EQ(p[2], 7) << frame << " " << x;
            EXPECT_EQ(p[3], 255) << frame << " " << x;
        }
}

}  // namespace
