// draw_clear with two render targets bound (surface_set_target_ext) while the
// viewport covers part of the target (a view's port): each target is cleared
// inside the port alone, and the drawing after the clear still goes into the
// targets game code bound, however deep the nested targets are.
#include <cstdint>
#include <utility>
#include <vector>

#include "BuiltinCalls.h"
#include "SurfaceBuiltinTest.h"
#include "TestValues.h"
#include "render/Graphics_RenderState.h"
#include "render/Graphics_Surface.h"
#include "render/Render_State.h"

namespace Ck44Surf {

using builtincalls::Real;
using testval::Num;

constexpr int32_t kCk44Side = 16;
constexpr uint32_t kCk44Grey = 0x808080, kCk44Red = 0x0000FF, kCk44Green = 0x00FF00;

class Ck44SurfClearDeep : public SurfaceBuiltinTest {
protected:
    static void Call(const char* name, std::vector<RValue> args = {})
    {
        RValue r = CallBuiltin(name, std::move(args));
        RValue_Release(&r);
    }
    static uint32_t Pixel(double s, int32_t x, int32_t y)
    {
        return uint32_t(Real("surface_getpixel", {Num(s), Num(x), Num(y)}));
    }
    static double Grey()
    {
        const double s = Real("surface_create", {Num(kCk44Side), Num(kCk44Side)});
        EXPECT_EQ(Real("surface_set_target", {Num(s)}), 1);
        Call("draw_clear_alpha", {Num(kCk44Grey), Num(1)});
        EXPECT_EQ(Real("surface_reset_target"), 1);
        return s;
    }
};

TEST_F(Ck44SurfClearDeep, APortClearOfTwoTargetsLeavesThemBoundAtAnyDepth)
{
    // Nested targets below the one drawn into: none, a few, and as many as
    // the render-target stack holds.
    for (int32_t below : {0, 3, GR_TARGET_STACK - 2}) {
        SCOPED_TRACE(below);
        std::vector<double> outer;
        for (int32_t i = 0; i < below; ++i) {
            outer.push_back(Grey());
            ASSERT_EQ(Real("surface_set_target", {Num(outer.back())}), 1);
        }
        const double first = Grey(), second = Grey();
        ASSERT_EQ(Real("surface_set_target", {Num(first)}), 1);
        ASSERT_EQ(Real("surface_set_target_ext", {Num(1), Num(second)}), 1);
        GR_SetViewport(0, 0, kCk44Side / 2, kCk44Side / 2);
        Call("draw_clear", {Num(kCk44Red)});
        GR_SetViewport(0, 0, kCk44Side, kCk44Side);
        EXPECT_EQ(Real("surface_get_target"), first);
        EXPECT_EQ(Real("surface_get_target_ext", {Num(1)}), second);
        Call("draw_set_colour", {Num(kCk44Green)});
        Call("draw_rectangle", {Num(12), Num(12), Num(15), Num(15), Num(0)});
        Call("draw_set_colour", {Num(0xFFFFFF)});
        ASSERT_EQ(Real("surface_reset_target"), 1);
        for (double s : {first, second}) {
            EXPECT_EQ(Pixel(s, 2, 2), kCk44Red) << s;
            EXPECT_EQ(Pixel(s, 7, 7), kCk44Red) << s;
            EXPECT_EQ(Pixel(s, 8, 8), kCk44Grey) << s;
        }
        EXPECT_EQ(Pixel(first, 13, 13), kCk44Green);
        for (size_t i = 0; i < outer.size(); ++i) {
            EXPECT_EQ(Real("surface_get_target"), outer[outer.size() - 1 - i]);
            ASSERT_EQ(Real("surface_reset_target"), 1);
        }
        for (double s : outer) {
            EXPECT_EQ(Pixel(s, 2, 2), kCk44Grey) << s;
            Call("surface_free", {Num(s)});
        }
        Call("surface_free", {Num(first)});
        Call("surface_free", {Num(second)});
        EXPECT_EQ(Surface_Count(), 0);
    }
}

}  // namespace Ck44Surf
