// Surface built-ins called with what game code may pass, checked by their
// pixels: copies between formats with rectangles that leave either surface or
// lie past the int range, and saved rectangles reaching far off the surface.
#include <png.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "BuiltinCalls.h"
#include "SurfaceBuiltinTest.h"
#include "TestValues.h"
#include "render/Graphics_Matrix.h"
#include "platform/LoadSave.h"
#include "render/Graphics_PixelCopy.h"

namespace {

using builtincalls::Real;
using testval::Num;
using testval::Str;

class RndCheck8SurfaceTest : public SurfaceBuiltinTest {
protected:
    static void Call(const char* name, std::vector<RValue> args = {})
    {
        RValue r = CallBuiltin(name, std::move(args));
        RValue_Release(&r);
    }
    bool Reported(const char* text) { return builtincalls::Reported(capture, text); }
    // A w x h surface of the format cleared to one opaque colour.
    int32_t Filled(int32_t w, int32_t h, int32_t format, uint32_t colour)
    {
        const int32_t id = int32_t(Real("surface_create", {Num(w), Num(h), Num(format)}));
        Fill(id, colour);
        return id;
    }
    void Fill(int32_t id, uint32_t colour)
    {
        EXPECT_EQ(Real("surface_set_target", {Num(id)}), 1);
        Call("draw_clear_alpha", {Num(colour & 0xFFFFFF), Num(1)});
        EXPECT_EQ(Real("surface_reset_target", {}), 1);
    }
    double At(int32_t id, int32_t x, int32_t y) { return Real("surface_getpixel_ext", {Num(id), Num(x), Num(y)}); }
};

// A copy between formats (drawn, not a GPU copy) leaves out what falls off
// either surface as a copy within one format does: nothing of the source's
// edge is smeared over the destination, and rectangles whose ends pass the
// int range are cut without overflowing.
TEST_F(RndCheck8SurfaceTest, CopiesBetweenFormatsLeaveOutWhatFallsOffEitherSurface)
{
    if (!GR_SurfaceFormatSupported(14)) GTEST_SKIP() << "no rgba16float targets";
    const uint32_t back = RGBA(0, 255, 0, 255), mark = RGBA(255, 0, 255, 255);
    const int32_t src = Filled(4, 4, 14, mark), dst = Filled(8, 8, 6, back);
    constexpr double kMax = 2147483647.0, kMin = -2147483648.0;
    struct Case {
        const char* what;
        double x, y, sx, sy, w, h;
        std::vector<std::pair<int32_t, int32_t>> marked, untouched;
    };
    const Case cases[] = {
        {"off the destination's far edges", 6, 6, 0, 0, 4, 4, {{6, 6}, {7, 7}}, {{5, 5}, {5, 7}}},
        {"off the destination's near edges", -2, -3, 0, 0, 4, 4, {{0, 0}, {1, 0}}, {{2, 0}, {0, 1}}},
        {"before the source", 0, 0, -2, -1, 4, 4, {{2, 1}, {3, 3}}, {{0, 0}, {1, 1}, {4, 3}, {3, 4}}},
        {"beyond the source", 1, 1, 2, 2, 1000000000, 1000000000, {{1, 1}, {2, 2}}, {{3, 3}, {0, 0}}},
        {"nothing inside", 0, 0, 4, 0, 2, 2, {}, {{0, 0}, {1, 1}}},
        {"a source end past the int range", 0, 0, 2147483000, 0, 2147483000, 4, {}, {{0, 0}, {7, 7}}},
        {"a width past the int range", 0, 0, 1, 1, kMax, kMax, {{0, 0}, {2, 2}}, {{3, 3}, {0, 3}}},
        {"from the int bottom", kMin, 0, kMin, 0, kMax, 4, {}, {{0, 0}, {7, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fill(dst, back);
        Call("surface_copy_part", {Num(dst), Num(c.x), Num(c.y), Num(src), Num(c.sx), Num(c.sy), Num(c.w), Num(c.h)});
        for (auto [x, y] : c.marked) EXPECT_EQ(At(dst, x, y), double(mark)) << x << "," << y;
        for (auto [x, y] : c.untouched) EXPECT_EQ(At(dst, x, y), double(back)) << x << "," << y;
        EXPECT_EQ(Surface_StackDepth(), 0);
    }
    EXPECT_FALSE(Reported("surface"));
}

// A saved rectangle reaching further off the surface than any texture is
// wide still holds the part that lies inside (before, nothing was written);
// one of more pixels than a block can hold is refused.
TEST_F(RndCheck8SurfaceTest, SavedRectangleFarOffTheSurfaceHoldsWhatLiesInside)
{
    char dir[] = "/tmp/ostrel_rndcheck8_save_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    LoadSave_SetSaveFolder(dir);
    const uint32_t mark = RGBA(250, 40, 5, 255);
    const int32_t s = Filled(6, 3, 6, mark);
    constexpr int32_t kOff = 20000, kW = kOff + 4, kH = 2;
    Call("surface_save_part", {Num(s), Str("far.png"), Num(-kOff), Num(1), Num(kW), Num(kH)});
    // Read with libpng itself: the engine's reader takes a file this
    // compressible for a decompression bomb.
    png_image image;
    memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    ASSERT_NE(png_image_begin_read_from_file(&image, (std::string(dir) + "/far.png").c_str()), 0);
    image.format = PNG_FORMAT_RGBA;
    EXPECT_EQ(int32_t(image.width), kW);
    EXPECT_EQ(int32_t(image.height), kH);
    std::vector<uint32_t> pixels(size_t(image.width) * image.height);
    ASSERT_EQ(pixels.size(), size_t(kW) * kH);
    ASSERT_NE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr), 0);
    for (int32_t y = 0; y < kH; ++y) {
        EXPECT_EQ(pixels[size_t(y) * kW + 0], 0u) << y;
        EXPECT_EQ(pixels[size_t(y) * kW + kOff - 1], 0u) << y;
        for (int32_t x = kOff; x < kW; ++x) EXPECT_EQ(pixels[size_t(y) * kW + x], mark) << x << "," << y;
    }
    EXPECT_FALSE(Reported("CreateTexture2D"));
    // Sides no block of pixels can hold are refused before anything is allocated.
    Call("surface_save_part", {Num(s), Str("huge.png"), Num(0), Num(0), Num(2147483647), Num(2147483647)});
    EXPECT_TRUE(Reported("more than one block can hold"));
    EXPECT_FALSE(std::filesystem::exists(std::string(dir) + "/huge.png"));
    LoadSave_SetSaveFolder(nullptr);
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}

}  // namespace
