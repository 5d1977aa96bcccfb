// Surface pixels as game code reads them back: every format with distinct
// values in each channel keeps them apart and in their places, with and
// without alpha; surfaces of odd sizes and one-pixel strips save PNG files
// that decode to exactly the pixels surface_getpixel_ext reads; and random
// rectangles copied between surfaces of one format, of two formats and
// within one surface move exactly the pixels that lie inside both.
#include <png.h>
#include <stdlib.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "BuiltinCalls.h"
#include "SurfaceBuiltinTest.h"
#include "TestValues.h"
#include "platform/LoadSave.h"

namespace {

using builtincalls::Real;
using testval::Num;
using testval::Str;

// Cleared to red 0x11, green 0x88, blue 0xFF at alpha 0.6 (0x99 in eight bits).
constexpr double kCheck30SurfClear = 0x11 | 0x88 << 8 | 0xFF << 16, kCheck30SurfAlpha = 0.6;

class Check30SurfPixels : public SurfaceBuiltinTest {
protected:
    static void Call(const char* name, std::vector<RValue> args)
    {
        RValue r = CallBuiltin(name, std::move(args));
        RValue_Release(&r);
    }
    // A number result as itself, an array as its elements.
    static std::vector<double> Values(const char* name, double id, double x, double y)
    {
        RValue r = CallBuiltin(name, {Num(id), Num(x), Num(y)});
        std::vector<double> out;
        if (KindOf(&r) == VALUE_ARRAY) {
            for (int32_t i = 0; i < Array_Length(r.pRefArray); ++i)
                out.push_back(RValue_AsReal(&r.pRefArray->items[i]));
        } else if (KindOf(&r) == VALUE_NUMBER) {
            out.push_back(r.val);
        }
        RValue_Release(&r);
        return out;
    }
};

// The RGBA pixels of a PNG file, red in the low byte; empty when it does not decode.
std::vector<uint32_t> Check30SurfReadPng(const std::string& path, uint32_t* w, uint32_t* h)
{
    png_image image;
    memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    std::vector<uint32_t> pixels;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return pixels;
    image.format = PNG_FORMAT_RGBA;
    *w = image.width;
    *h = image.height;
    pixels.resize(size_t(image.width) * image.height);
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) pixels.clear();
    return pixels;
}


uint32_t Check30SurfPattern(int x, int y)
{
    return uint32_t((x * 37 + 5) % 256) | uint32_t((y * 11 + 3) % 256) << 8 | 0x40u << 16;
}

}  // namespace

TEST_F(Check30SurfPixels, EveryFormatKeepsItsChannelsApart)
{
    const double r = 0x11 / 255.0, g = 0x88 / 255.0;
    struct Case {
        int format;
        std::vector<double> ext, plain;  // surface_getpixel_ext, surface_getpixel
        double tolerance;                // for the float formats
    };
    const Case cases[] = {
        {6, {0x99FF8811}, {0xFF8811}, 0},
        {9, {r, 0, 0, 0}, {r, 0, 0}, 1e-3},
        {10, {r, 0, 0, 0}, {r, 0, 0}, 1e-6},
        {11, {0x99FF8811}, {0xFF8811}, 0},  // four bits a channel: 1, 8, 15, 9 widened
        {12, {0x11}, {0x11}, 0},
        {13, {0x8811}, {0x8811}, 0},  // the first byte in bits 0-7
        {14, {r, g, 1, 0.6}, {r, g, 1}, 1e-3},
        {15, {r, g, 1, 0.6}, {r, g, 1}, 1e-6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        if (Real("surface_format_is_supported", {Num(c.format)}) != 1) continue;
        const double id = Real("surface_create", {Num(3), Num(2), Num(c.format)});
        ASSERT_GE(id, 0);
        ASSERT_EQ(Real("surface_set_target", {Num(id)}), 1);
        Call("draw_clear_alpha", {Num(kCheck30SurfClear), Num(kCheck30SurfAlpha)});
        ASSERT_EQ(Real("surface_reset_target", {}), 1);
        for (const char* name : {"surface_getpixel_ext", "surface_getpixel"}) {
            SCOPED_TRACE(name);
            const std::vector<double> got = Values(name, id, 2, 1);
            const std::vector<double>& want = std::string(name) == "surface_getpixel" ? c.plain : c.ext;
            ASSERT_EQ(got.size(), want.size());
            for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], c.tolerance) << i;
        }
        Call("surface_free", {Num(id)});
    }
    EXPECT_TRUE(capture.error.m_text.empty()) << capture.error.m_text;
}

TEST_F(Check30SurfPixels, OddSizesSaveThePixelsTheyRead)
{
    char dir[] = "/tmp/ostrel_check30surf_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    LoadSave_SetSaveFolder(dir);
    const int sizes[][2] = {{1, 1}, {3, 5}, {7, 2}, {1, 300}, {300, 1}, {8192, 1}};
    for (const auto& size : sizes) {
        const int w = size[0], h = size[1];
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        const double id = Real("surface_create", {Num(w), Num(h)});
        ASSERT_EQ(Real("surface_set_target", {Num(id)}), 1);
        Call("draw_clear_alpha", {Num(0), Num(0)});
        // One-pixel rectangles of their own colour over the first 24 x 24 pixels.
        const int pw = std::min(w, 24), ph = std::min(h, 24);
        for (int y = 0; y < ph; ++y)
            for (int x = 0; x < pw; ++x) {
                const double c = Check30SurfPattern(x, y);
                Call("draw_rectangle_colour", {Num(x), Num(y), Num(x), Num(y), Num(c), Num(c), Num(c), Num(c), Num(0)});
            }
        ASSERT_EQ(Real("surface_reset_target", {}), 1);
        Call("surface_save", {Num(id), Str("odd.png")});
        uint32_t fw = 0, fh = 0;
        const std::vector<uint32_t> file = Check30SurfReadPng(std::string(dir) + "/odd.png", &fw, &fh);
        ASSERT_EQ(fw, uint32_t(w));
        ASSERT_EQ(fh, uint32_t(h));
        ASSERT_EQ(file.size(), size_t(w) * h);
        int wrong = 0;
        for (int y = 0; y < ph; ++y)
            for (int x = 0; x < pw; ++x) {
                const uint32_t want = Check30SurfPattern(x, y) | 0xFF000000u;
                wrong += uint32_t(Real("surface_getpixel_ext", {Num(id), Num(x), Num(y)})) != want;
                wrong += file[size_t(y) * w + x] != want;
            }
        EXPECT_EQ(wrong, 0);
        // Past the drawn corner the file holds the clear: every byte 0.
        if (w > pw) {
            EXPECT_EQ(file[size_t(w) - 1], 0u);
        }
        if (h > ph) {
            EXPECT_EQ(file[size_t(h - 1) * w], 0u);
        }
        Call("surface_free", {Num(id)});
    }
    LoadSave_SetSaveFolder(nullptr);
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}

TEST_F(Check30SurfPixels, RandomRectangleCopiesMoveExactlyThePixelsInsideBoth)
{
    struct Surface {
        int w, h;
        std::vector<uint32_t> pixels;  // what it should hold
    };
    const int kinds[][3] = {{5, 4, 6}, {3, 6, 6}, {6, 6, 15}, {4, 3, 14}};
    std::map<int, Surface> model;
    std::vector<int> ids;
    for (const auto& k : kinds) {
        const int id = int(Real("surface_create", {Num(k[0]), Num(k[1]), Num(k[2])}));
        ASSERT_GE(id, 0);
        ids.push_back(id);
        model[id] = {k[0], k[1], std::vector<uint32_t>(size_t(k[0]) * k[1], 0)};
    }
    std::mt19937 rng(7);
    for (int step = 0; step < 300; ++step) {
        const int a = ids[rng() % ids.size()], b = ids[rng() % ids.size()];
        Surface& dst = model[a];
        std::string what;
        if (rng() % 3 == 0) {
            // A few pixels of new colours drawn into a.
            ASSERT_EQ(Real("surface_set_target", {Num(a)}), 1);
            for (int k = 0; k < 4; ++k) {
                const int x = int(rng() % uint32_t(dst.w)), y = int(rng() % uint32_t(dst.h));
                const uint32_t c = rng() & 0xFFFFFF;
                Call("draw_rectangle_colour", {Num(x), Num(y), Num(x), Num(y), Num(c), Num(c), Num(c), Num(c), Num(0)});
                dst.pixels[size_t(y) * dst.w + x] = c | 0xFF000000u;
            }
            ASSERT_EQ(Real("surface_reset_target", {}), 1);
            what = "pixels drawn into " + std::to_string(a);
        } else {
            // Positions and sizes reaching off both surfaces, sizes of 0 and -1 among them.
            const int x = int(rng() % 9) - 3, y = int(rng() % 9) - 3, sx = int(rng() % 9) - 3, sy = int(rng() % 9) - 3;
            const int w = int(rng() % 8) - 1, h = int(rng() % 8) - 1;
            Call("surface_copy_part", {Num(a), Num(x), Num(y), Num(b), Num(sx), Num(sy), Num(w), Num(h)});
            what = "surface_copy_part(" + std::to_string(a) + ", " + std::to_string(x) + ", " + std::to_string(y) +
                   ", " + std::to_string(b) + ", " + std::to_string(sx) + ", " + std::to_string(sy) + ", " +
                   std::to_string(w) + ", " + std::to_string(h) + ")";
            const Surface src = model[b];
            for (int j = 0; j < h; ++j)
                for (int i = 0; i < w; ++i) {
                    const int fx = sx + i, fy = sy + j, tx = x + i, ty = y + j;
                    if (fx < 0 || fy < 0 || fx >= src.w || fy >= src.h || tx < 0 || ty < 0 || tx >= dst.w ||
                        ty >= dst.h)
                        continue;
                    dst.pixels[size_t(ty) * dst.w + tx] = src.pixels[size_t(fy) * src.w + fx];
                }
        }
        EXPECT_TRUE(capture.error.m_text.empty()) << what << ": " << capture.error.m_text;
        for (const auto& [id, s] : model) {
            int wrong = 0;
            for (int y = 0; y < s.h; ++y)
                for (int x = 0; x < s.w; ++x) wrong += PackedPixel(id, x, y) != s.pixels[size_t(y) * s.w + x];
            ASSERT_EQ(wrong, 0) << "step " << step << ", " << what << ": surface " << id;
        }
    }
}
