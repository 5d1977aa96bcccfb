// Surface, matrix and GPU-state built-ins given numbers past the int32 range:
// a surface id, a size, a slot, a position, a format, a matrix kind, a stage
// or a ds_map index past the range names nothing, or lies off every surface,
// rather than naming what its low 32 bits would (2^32 + id is not surface id:
// freeing it must not free that surface).
#include <string>
#include <vector>

#include "BuiltinCalls.h"
#include "SurfaceBuiltinTest.h"
#include "TestValues.h"
#include "render/Graphics_RenderState.h"
#include "render/Graphics_Surface.h"

namespace Ck40Surf {

using builtincalls::Array;
using builtincalls::NumArray;
using builtincalls::Real;
using builtincalls::Reported;
using testval::Num;

constexpr double kCk40Two32 = 4294967296.0;
constexpr uint32_t kCk40Mark = 0xFF2040C0u;  // opaque, red 0xC0 low
constexpr uint32_t kCk40Back = 0xFF000000u;  // opaque black

class Ck40SurfPastRange : public SurfaceBuiltinTest {
protected:
    static void Call(const char* name, std::vector<RValue> args = {})
    {
        RValue r = CallBuiltin(name, std::move(args));
        RValue_Release(&r);
    }
    static void Fill(double id, uint32_t colour)
    {
        ASSERT_EQ(Real("surface_set_target", {Num(id)}), 1);
        Call("draw_clear_alpha", {Num(colour & 0xFFFFFFu), Num(1)});
        ASSERT_EQ(Real("surface_reset_target"), 1);
    }
    void Quiet()
    {
        capture.error.Clear();
        capture.release.Clear();
        g_ErrorAbortRequested = false;
    }
};

// Ids of 2^32 and more (and of -2^32 and less) name no surface: each query
// answers as for a missing surface, and neither a free nor a target change
// reaches the surface of the low word.
TEST_F(Ck40SurfPastRange, SurfaceIdsPastTheRangeNameNoSurface)
{
    const double a = Real("surface_create", {Num(8), Num(8)});
    ASSERT_GE(a, 0);
    const double b = Real("surface_create", {Num(8), Num(8)});
    ASSERT_GT(b, a);
    Quiet();
    for (double id : {kCk40Two32 + a, kCk40Two32 + b, -kCk40Two32 + b, 3 * kCk40Two32 + a}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(Real("surface_exists", {Num(id)}), 0);
        EXPECT_EQ(Real("surface_get_width", {Num(id)}), -1);
        EXPECT_EQ(Real("surface_get_height", {Num(id)}), -1);
        EXPECT_EQ(Real("surface_get_format", {Num(id)}), 0);
        RValue texture = CallBuiltin("surface_get_texture", {Num(id)});
        EXPECT_EQ(KindOf(&texture), VALUE_PTR);
        EXPECT_EQ(intptr_t(texture.ptr), -1);
        RValue_Release(&texture);
        EXPECT_EQ(Real("surface_set_target", {Num(id)}), 0);
        EXPECT_TRUE(Reported(capture, "Trying to set a surface target that does not exist."));
        EXPECT_EQ(Surface_StackDepth(), 0);
        EXPECT_EQ(Real("surface_set_target_ext", {Num(1), Num(id)}), 0);
        EXPECT_TRUE(Reported(capture, "Trying to set a surface target that does not exist."));
        EXPECT_EQ(Real("surface_resize", {Num(id), Num(16), Num(16)}), 0);
        EXPECT_TRUE(Reported(capture, "Surface does not exist"));
        Call("draw_surface", {Num(id), Num(0), Num(0)});
        EXPECT_TRUE(Reported(capture, "Trying to use non-existing surface."));
        Call("surface_free", {Num(id)});
        Quiet();
    }
    EXPECT_EQ(Real("surface_exists", {Num(a)}), 1);
    EXPECT_EQ(Real("surface_exists", {Num(b)}), 1);
    EXPECT_EQ(Real("surface_get_width", {Num(b)}), 8);
    EXPECT_EQ(Surface_Count(), 2);
}

// A size past the range is no size of its low word: creating or resizing
// with one is refused as a size of 0 is.
TEST_F(Ck40SurfPastRange, SizesPastTheRangeAreNotTheirLowWord)
{
    for (const auto& [w, h] : {std::pair{kCk40Two32 + 8, 8.0}, std::pair{8.0, kCk40Two32 + 8},
                               std::pair{-kCk40Two32 + 8, 8.0}, std::pair{8.0, 3 * kCk40Two32 + 8}}) {
        SCOPED_TRACE(testing::Message() << w << " x " << h);
        EXPECT_EQ(Real("surface_create", {Num(w), Num(h)}), 0);
        EXPECT_TRUE(Reported(capture, "Can't create a surface with either a width or height"));
    }
    EXPECT_EQ(Surface_Count(), 0);

    const double id = Real("surface_create", {Num(8), Num(8)});
    ASSERT_GE(id, 0);
    for (const auto& [w, h] : {std::pair{kCk40Two32 + 16, 16.0}, std::pair{16.0, kCk40Two32 + 16},
                               std::pair{-kCk40Two32 + 16, 16.0}}) {
        SCOPED_TRACE(testing::Message() << w << " x " << h);
        EXPECT_EQ(Real("surface_resize", {Num(id), Num(w), Num(h)}), 0);
        EXPECT_TRUE(Reported(capture, "Invalid surface dimensions"));
        EXPECT_EQ(Real("surface_get_width", {Num(id)}), 8);
        EXPECT_EQ(Real("surface_get_height", {Num(id)}), 8);
    }
    // A format of the low word 6 is no format.
    EXPECT_EQ(Real("surface_format_is_supported", {Num(kCk40Two32 + 6)}), 0);
    EXPECT_EQ(Real("surface_create", {Num(8), Num(8), Num(kCk40Two32 + 6)}), 0);
    EXPECT_TRUE(Reported(capture, "Surface can't be created with format"));
}

// Slots past the range are no slot, and positions past it lie off every
// surface: a pixel read there is 0 and a copy there changes nothing.
TEST_F(Ck40SurfPastRange, SlotsAndPositionsPastTheRangeLieOffTheSurface)
{
    const double dst = Real("surface_create", {Num(8), Num(8)});
    const double src = Real("surface_create", {Num(8), Num(8)});
    Fill(dst, kCk40Back);
    Fill(src, kCk40Mark);
    Quiet();
    EXPECT_EQ(Real("surface_set_target_ext", {Num(kCk40Two32 + 1), Num(src)}), 0);
    EXPECT_EQ(Real("surface_set_target_ext", {Num(kCk40Two32), Num(src)}), 0);
    EXPECT_EQ(Surface_StackDepth(), 0);
    EXPECT_EQ(Real("surface_get_target_ext", {Num(1)}), -1);
    EXPECT_EQ(Real("surface_get_target_ext", {Num(kCk40Two32)}), -1);

    EXPECT_EQ(PackedPixel(src, 1, 1), kCk40Mark);
    EXPECT_EQ(Real("surface_getpixel_ext", {Num(src), Num(kCk40Two32 + 1), Num(1)}), 0);
    EXPECT_EQ(Real("surface_getpixel_ext", {Num(src), Num(1), Num(kCk40Two32 + 1)}), 0);
    EXPECT_EQ(Real("surface_getpixel", {Num(src), Num(-kCk40Two32 + 1), Num(1)}), 0);

    struct Case {
        const char* what;
        double x, y, sx, sy, w, h;
    };
    const Case cases[] = {
        {"destination x", kCk40Two32, 0, 0, 0, 4, 4},
        {"destination y", 0, -kCk40Two32, 0, 0, 4, 4},
        {"source x", 0, 0, kCk40Two32, 0, 4, 4},
        {"source y", 0, 0, 0, kCk40Two32 + 1, 4, 4},
        {"width", 0, 0, 0, 0, -kCk40Two32 + 4, 4},
        {"height", 0, 0, 0, 0, 4, -kCk40Two32 + 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Call("surface_copy_part", {Num(dst), Num(c.x), Num(c.y), Num(src), Num(c.sx), Num(c.sy), Num(c.w), Num(c.h)});
        Quiet();
        for (int xy : {0, 1, 3, 7}) EXPECT_EQ(PackedPixel(dst, xy, xy), kCk40Back) << xy;
    }
    Call("surface_copy", {Num(dst), Num(kCk40Two32), Num(0), Num(src)});
    Quiet();
    EXPECT_EQ(PackedPixel(dst, 0, 0), kCk40Back);
    EXPECT_EQ(Surface_StackDepth(), 0);
}

// A matrix kind or a blend mode past the range is no kind or mode, and a
// stage or a ds_map index past it names no stage or map.
TEST_F(Ck40SurfPastRange, MatrixKindsStagesAndMapsPastTheRangeNameNone)
{
    const std::vector<double> world = Array("matrix_get", {Num(2)});
    ASSERT_EQ(world.size(), 16u);
    std::vector<double> moved = world;
    moved[12] += 5;
    for (double kind : {kCk40Two32 + 2, -kCk40Two32 + 1}) {
        SCOPED_TRACE(kind);
        EXPECT_TRUE(Array("matrix_get", {Num(kind)}).empty());
        EXPECT_TRUE(Reported(capture, "Illegal matrix type"));
        Call("matrix_set", {Num(kind), NumArray(moved)});
        EXPECT_TRUE(Reported(capture, "Illegal matrix type"));
        EXPECT_EQ(Array("matrix_get", {Num(2)}), world);
    }

    RenderStateManager& m = g_RenderStateManager;
    ASSERT_EQ(m.GetSamplerState(1, 0), 1u);
    Call("gpu_set_tex_filter_ext", {Num(kCk40Two32 + 1), Num(0)});
    Call("gpu_set_tex_repeat_ext", {Num(kCk40Two32 + 1), Num(1)});
    Call("gpu_set_tex_max_aniso_ext", {Num(kCk40Two32 + 1), Num(2)});
    Quiet();
    EXPECT_EQ(m.GetSamplerState(1, 0), 1u);
    EXPECT_EQ(m.GetSamplerState(1, 2), 1u);
    EXPECT_EQ(m.GetSamplerState(1, 8), 16u);
    EXPECT_EQ(Real("gpu_get_tex_max_aniso_ext", {Num(kCk40Two32 + 1)}), -1);
    EXPECT_EQ(Real("gpu_get_tex_filter_ext", {Num(kCk40Two32 + 1)}), 0);

    // A blend mode past the range is no mode: blending stays normal.
    Call("gpu_set_blendmode", {Num(kCk40Two32 + 1)});
    EXPECT_EQ(Real("gpu_get_blendmode"), 0);
    Call("gpu_set_blendmode", {Num(-kCk40Two32 + 3)});
    EXPECT_EQ(Real("gpu_get_blendmode"), 0);

    const double map = Real("gpu_get_state");
    ASSERT_GE(map, 0);
    Call("gpu_set_blendenable", {Num(0)});
    Call("gpu_set_state", {Num(kCk40Two32 + map)});
    EXPECT_TRUE(Reported(capture, "gpu_set_state() - ds_map index is invalid"));
    EXPECT_EQ(Real("gpu_get_blendenable"), 0);
    Call("gpu_set_state", {Num(map)});
    Quiet();
    EXPECT_EQ(Real("gpu_get_blendenable"), 1);
}

}  // namespace Ck40Surf
