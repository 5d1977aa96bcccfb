// Surfaces as game code uses them, checked by their pixels: copies between
// surfaces whatever draw state the game has set, the target stack handing
// drawing back to the target below, saved files read back, and reads and
// rectangles that leave the surface.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "BuiltinCalls.h"
#include "Builtins.h"
#include "ConsoleCapture.h"
#include "GraphicsTestEnv.h"
#include "SurfaceBuiltinTest.h"
#include "TestValues.h"
#include "core/Code_Variable.h"
#include "core/Error.h"
#include "data/Header.h"
#include "platform/LoadSave.h"
#include "platform/MemoryManager.h"
#include "render/Graphics_Matrix.h"
#include "render/Graphics_MatrixMath.h"
#include "render/Graphics_PixelCopy.h"
#include "render/Graphics_RenderState.h"
#include "render/Graphics_Surface.h"
#include "render/Graphics_TextureDecode.h"
#include "render/Render_State.h"

using builtincalls::NumArray;
using builtincalls::Real;
using testval::Num;
using testval::Str;

namespace {

class SurfaceCheckTest : public SurfaceBuiltinTest {
protected:
    void TearDown() override
    {
        ResetSurfaces();
        g_RenderStateManager.stackDepth = 0;
        GR_Matrix_InitIdentity();
        RenderTest::TearDown();
    }
    static void Call(const char* name, std::vector<RValue> args = {})
    {
        RValue r = CallBuiltin(name, std::move(args));
        RValue_Release(&r);
    }
    bool Reported(const char* text) { return builtincalls::Reported(capture, text); }
    // A w x h surface cleared to one colour (alpha in bits 24-31) through the built-ins.
    int32_t Filled(int32_t w, int32_t h, uint32_t colour)
    {
        const int32_t id = int32_t(Real("surface_create", {Num(w), Num(h)}));
        Fill(id, colour);
        return id;
    }
    void Fill(int32_t id, uint32_t colour)
    {
        EXPECT_EQ(Real("surface_set_target", {Num(id)}), 1);
        Call("draw_clear_alpha", {Num(colour & 0xFFFFFF), Num(double(colour >> 24) / 255.0)});
        EXPECT_EQ(Real("surface_reset_target", {}), 1);
    }
    double At(int32_t id, int32_t x, int32_t y) { return Real("surface_getpixel_ext", {Num(id), Num(x), Num(y)}); }
};

// surface_copy puts the source's pixels into the destination unchanged: the
// game's world matrix, culling, alpha test, colour mask and blend mode are for
// its own drawing and change nothing of a copy; they are all still set after it.
TEST_F(SurfaceCheckTest, CopyIsUnchangedByTheDrawState)
{
    const uint32_t back = RGBA(10, 20, 30, 255), half = RGBA(200, 100, 50, 128);
    struct Case {
        const char* state;
        const char* builtin;
        std::vector<double> args;
    };
    const Case cases[] = {
        {"world matrix", "matrix_set", {}},
        {"cull clockwise", "gpu_set_cullmode", {1}},
        {"cull counter-clockwise", "gpu_set_cullmode", {2}},
        {"alpha test", "gpu_set_alphatestenable", {1}},
        {"colour mask", "gpu_set_colourwriteenable", {0, 1, 1, 0}},
        {"additive blend", "gpu_set_blendmode", {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        const int32_t src = Filled(4, 4, half), dst = Filled(8, 8, back);
        Call("gpu_set_alphatestref", {Num(200)});
        float world[16];
        if (std::string(c.builtin) == "matrix_set") {
            const std::vector<double> shift = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 3, 1, 0, 1};
            Call("matrix_set", {Num(MATRIX_WORLD), NumArray(shift)});
        } else {
            std::vector<RValue> args;
            for (double a : c.args) args.push_back(Num(a));
            Call(c.builtin, std::move(args));
        }
        memcpy(world, g_Render.matrices.table[MATRIX_WORLD], sizeof world);
        uint32_t states[RS_RENDER_STATES];
        memcpy(states, g_RenderStateManager.current.render, sizeof states);

        Call("surface_copy", {Num(dst), Num(2), Num(2), Num(src)});
        EXPECT_EQ(At(dst, 2, 2), double(half));
        EXPECT_EQ(At(dst, 5, 5), double(half));
        EXPECT_EQ(At(dst, 1, 1), double(back));
        EXPECT_EQ(At(dst, 6, 6), double(back));
        Call("surface_copy_part", {Num(dst), Num(0), Num(6), Num(src), Num(1), Num(1), Num(2), Num(2)});
        EXPECT_EQ(At(dst, 1, 7), double(half));
        EXPECT_EQ(At(dst, 2, 7), double(back));
        EXPECT_FALSE(Reported("surface"));

        // The game's own state is as it set it.
        EXPECT_EQ(memcmp(states, g_RenderStateManager.current.render, sizeof states), 0);
        EXPECT_EQ(memcmp(world, g_Render.matrices.table[MATRIX_WORLD], sizeof world), 0);
        EXPECT_EQ(Surface_StackDepth(), 0);

        g_RenderStateManager.InitDefaults();
        GR_Matrix_InitIdentity();
        Call("surface_free", {Num(src)});
        Call("surface_free", {Num(dst)});
    }
}

// Between surfaces of different formats the copy converts the pixels, and the
// game's draw state changes nothing of it either.
TEST_F(SurfaceCheckTest, CopyBetweenFormatsIsUnchangedByTheDrawState)
{
    if (!GR_SurfaceFormatSupported(14)) GTEST_SKIP() << "no rgba16float targets";
    const int32_t src = Filled(4, 4, RGBA(255, 0, 51, 255));
    const int32_t dst = int32_t(Real("surface_create", {Num(8), Num(8), Num(14)}));
    Fill(dst, RGBA(0, 255, 0, 255));
    const std::vector<double> shift = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 3, 1, 0, 1};
    Call("matrix_set", {Num(MATRIX_WORLD), NumArray(shift)});
    Call("gpu_set_cullmode", {Num(1)});
    Call("gpu_set_alphatestenable", {Num(1)});
    Call("gpu_set_alphatestref", {Num(255)});
    Call("gpu_set_colourwriteenable", {Num(0), Num(1), Num(1), Num(1)});
    uint32_t states[RS_RENDER_STATES];
    memcpy(states, g_RenderStateManager.current.render, sizeof states);

    Call("surface_copy", {Num(dst), Num(2), Num(2), Num(src)});
    auto at = [&](int32_t x, int32_t y) { return builtincalls::Array("surface_getpixel_ext", {Num(dst), Num(x), Num(y)}); };
    const std::vector<double> copied = at(2, 2), beside = at(1, 1);
    ASSERT_EQ(copied.size(), 4u);
    ASSERT_EQ(beside.size(), 4u);
    EXPECT_NEAR(copied[0], 1.0, 0.01);
    EXPECT_NEAR(copied[1], 0.0, 0.01);
    EXPECT_NEAR(copied[2], 0.2, 0.01);
    EXPECT_NEAR(at(5, 5)[0], 1.0, 0.01);
    EXPECT_NEAR(beside[0], 0.0, 0.01);
    EXPECT_NEAR(beside[1], 1.0, 0.01);
    EXPECT_NEAR(at(6, 6)[1], 1.0, 0.01);
    EXPECT_EQ(memcmp(states, g_RenderStateManager.current.render, sizeof states), 0);
    EXPECT_FLOAT_EQ(g_Render.matrices.table[MATRIX_WORLD][12], 3.0f);
}

// The part of a copied rectangle that lies outside the source or the
// destination is left out; the rest lands where it would have.
TEST_F(SurfaceCheckTest, CopiesLeaveOutWhatFallsOffEitherSurface)
{
    const uint32_t back = RGBA(10, 20, 30, 255), mark = RGBA(250, 40, 5, 255);
    const int32_t src = Filled(4, 4, mark), dst = Filled(8, 8, back);
    struct Case {
        const char* what;
        int32_t x, y, sx, sy, w, h;
        std::vector<std::pair<int32_t, int32_t>> marked, untouched;
    };
    const Case cases[] = {
        {"off the destination's far edges", 6, 6, 0, 0, 4, 4, {{6, 6}, {7, 7}}, {{5, 5}, {5, 7}}},
        {"off the destination's near edges", -2, -3, 0, 0, 4, 4, {{0, 0}, {1, 0}}, {{2, 0}, {0, 1}}},
        {"before the source", 0, 0, -2, -1, 4, 4, {{2, 1}, {3, 3}}, {{0, 0}, {1, 1}, {4, 3}, {3, 4}}},
        {"beyond the source", 1, 1, 2, 2, 1000000000, 1000000000, {{1, 1}, {2, 2}}, {{3, 3}, {0, 0}}},
        {"nothing inside", 0, 0, 4, 0, 2, 2, {}, {{0, 0}, {1, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fill(dst, back);
        Call("surface_copy_part", {Num(dst), Num(c.x), Num(c.y), Num(src), Num(c.sx), Num(c.sy), Num(c.w), Num(c.h)});
        for (auto [x, y] : c.marked) EXPECT_EQ(At(dst, x, y), double(mark)) << x << "," << y;
        for (auto [x, y] : c.untouched) EXPECT_EQ(At(dst, x, y), double(back)) << x << "," << y;
        EXPECT_EQ(Surface_StackDepth(), 0);
    }
}

// Each surface_reset_target hands drawing back to the target below with its
// own viewport and view: what is drawn next lands in that surface, at the
// place its own coordinates give.
TEST_F(SurfaceCheckTest, ResetTargetHandsDrawingBackToTheTargetBelow)
{
    const uint32_t back = RGBA(10, 20, 30, 255), mark = RGBA(250, 40, 5, 255), blue = RGBA(0, 0, 255, 255);
    const int32_t a = Filled(8, 8, back), b = Filled(16, 4, back);
    const int32_t viewport[4] = {g_Render.view.viewportX, g_Render.view.viewportY, g_Render.view.viewportW,
                                 g_Render.view.viewportH};
    ASSERT_EQ(Real("surface_set_target", {Num(a)}), 1);
    ASSERT_EQ(Real("surface_set_target", {Num(b)}), 1);
    Call("draw_set_colour", {Num(0x0528FA)});
    Call("draw_rectangle", {Num(0), Num(0), Num(15), Num(3), Num(0)});
    ASSERT_EQ(Real("surface_reset_target", {}), 1);
    EXPECT_EQ(Real("surface_get_target", {}), a);
    Call("draw_set_colour", {Num(0xFF0000)});
    Call("draw_rectangle", {Num(2), Num(2), Num(5), Num(5), Num(0)});
    Call("draw_surface_part", {Num(b), Num(0), Num(0), Num(1), Num(1), Num(7), Num(0)});
    ASSERT_EQ(Real("surface_reset_target", {}), 1);
    EXPECT_EQ(Real("surface_get_target", {}), -1);
    EXPECT_EQ(g_Render.view.viewportX, viewport[0]);
    EXPECT_EQ(g_Render.view.viewportY, viewport[1]);
    EXPECT_EQ(g_Render.view.viewportW, viewport[2]);
    EXPECT_EQ(g_Render.view.viewportH, viewport[3]);

    EXPECT_EQ(At(b, 0, 0), double(mark));
    EXPECT_EQ(At(b, 15, 3), double(mark));
    EXPECT_EQ(At(a, 2, 2), double(blue));
    EXPECT_EQ(At(a, 5, 5), double(blue));
    EXPECT_EQ(At(a, 6, 6), double(back));
    EXPECT_EQ(At(a, 1, 1), double(back));
    EXPECT_EQ(At(a, 7, 0), double(mark));
    EXPECT_EQ(At(a, 6, 0), double(back));
    // Pixels outside the surface read as 0, without a report.
    EXPECT_EQ(Real("surface_getpixel", {Num(a), Num(-1), Num(0)}), 0);
    EXPECT_EQ(Real("surface_getpixel_ext", {Num(a), Num(8), Num(0)}), 0);
    EXPECT_EQ(Real("surface_getpixel_ext", {Num(a), Num(0), Num(1e12)}), 0);
    EXPECT_FALSE(Reported("surface"));
}

// surface_save writes the surface's pixels with their alpha as stored;
// surface_save_part writes the rectangle asked for, zero where it leaves the
// surface; a surface of another format than rgba8unorm is refused.
TEST_F(SurfaceCheckTest, SavedFilesHoldTheSurfacePixels)
{
    char dir[] = "/tmp/ostrel_surface_save_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    LoadSave_SetSaveFolder(dir);
    auto load = [&](const char* name, int32_t* w, int32_t* h) {
        std::ifstream f(std::string(dir) + "/" + name, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), {});
        std::vector<uint32_t> pixels;
        *w = *h = 0;
        if (uint8_t* p = bytes.empty() ? nullptr : GR_DecodePNGUnscaled(bytes.data(), bytes.size(), w, h)) {
            pixels.resize(size_t(*w) * size_t(*h));
            memcpy(pixels.data(), p, pixels.size() * 4);
            MEM_FREE(p);
        }
        return pixels;
    };
    const uint32_t translucent = RGBA(250, 40, 5, 102);
    const int32_t s = Filled(6, 3, translucent);
    Call("surface_save", {Num(s), Str("whole.png")});
    Call("surface_save_part", {Num(s), Str("part.png"), Num(4), Num(-1), Num(4), Num(3)});
    int32_t w, h;
    EXPECT_EQ(load("whole.png", &w, &h), std::vector<uint32_t>(18, translucent));
    EXPECT_EQ(w, 6);
    EXPECT_EQ(h, 3);
    const uint32_t t = translucent;
    EXPECT_EQ(load("part.png", &w, &h), (std::vector<uint32_t>{0, 0, 0, 0, t, t, 0, 0, t, t, 0, 0}));
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 3);

    if (GR_SurfaceFormatSupported(10)) {
        const int32_t f = int32_t(Real("surface_create", {Num(4), Num(4), Num(10)}));
        Call("surface_save", {Num(f), Str("float.png")});
        EXPECT_TRUE(Reported("F_SurfaceSave: surface format is surface_r32float but must be surface_rgba8unorm"));
        Call("surface_save_part", {Num(f), Str("float.png"), Num(0), Num(0), Num(2), Num(2)});
        EXPECT_TRUE(Reported("F_SurfaceSavePart: surface format is surface_r32float but must be surface_rgba8unorm"));
        EXPECT_FALSE(std::filesystem::exists(std::string(dir) + "/float.png"));
    }
    LoadSave_SetSaveFolder(nullptr);
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}

}  // namespace
