// surface_depth_disable decides whether the surfaces made after it have a
// depth buffer: drawn with the depth test on, a surface made while it is set
// keeps whatever is drawn last, one made before (or after it is cleared again)
// keeps the nearer drawing.
#include "BuiltinCalls.h"
#include "SurfaceBuiltinTest.h"
#include "TestValues.h"

namespace {

using builtincalls::Real;
using testval::Num;

class Check17GfxSurfaceDepthTest : public SurfaceBuiltinTest {
protected:
    void TearDown() override
    {
        Call("surface_depth_disable", {Num(0)});
        SurfaceBuiltinTest::TearDown();
    }
    static void Call(const char* name, std::vector<RValue> args = {})
    {
        RValue r = CallBuiltin(name, std::move(args));
        RValue_Release(&r);
    }
    // A red square near the eye, then a blue one behind it, with the depth test
    // and depth writes on; the pixel the surface then holds.
    static double NearThenFar(double surface)
    {
        EXPECT_EQ(Real("surface_set_target", {Num(surface)}), 1);
        Call("draw_clear_alpha", {Num(0), Num(1)});
        Call("gpu_set_ztestenable", {Num(1)});
        Call("gpu_set_zwriteenable", {Num(1)});
        Call("draw_set_colour", {Num(0x0000FF)});
        Call("gpu_set_depth", {Num(-100)});
        Call("draw_rectangle", {Num(0), Num(0), Num(8), Num(8), Num(0)});
        Call("draw_set_colour", {Num(0xFF0000)});
        Call("gpu_set_depth", {Num(100)});
        Call("draw_rectangle", {Num(0), Num(0), Num(8), Num(8), Num(0)});
        Call("gpu_set_depth", {Num(0)});
        Call("gpu_set_ztestenable", {Num(0)});
        Call("gpu_set_zwriteenable", {Num(0)});
        EXPECT_EQ(Real("surface_reset_target", {}), 1);
        return Real("surface_getpixel", {Num(surface), Num(2), Num(2)});
    }
};

TEST_F(Check17GfxSurfaceDepthTest, ASurfaceMadeWhileDepthIsDisabledHasNoDepthBuffer)
{
    const double red = 0x0000FF, blue = 0xFF0000;
    const double withDepth = Real("surface_create", {Num(8), Num(8)});
    Call("surface_depth_disable", {Num(1)});
    EXPECT_EQ(Real("surface_get_depth_disable", {}), 1);
    const double without = Real("surface_create", {Num(8), Num(8)});
    const double resized = Real("surface_create", {Num(4), Num(4)});
    Call("surface_depth_disable", {Num(0)});
    const double again = Real("surface_create", {Num(8), Num(8)});
    EXPECT_EQ(NearThenFar(withDepth), red);
    EXPECT_EQ(NearThenFar(without), blue);
    EXPECT_EQ(NearThenFar(again), red);
    // A resize makes the render target anew, under the setting of that time.
    ASSERT_EQ(Real("surface_resize", {Num(resized), Num(8), Num(8)}), 1);
    EXPECT_EQ(NearThenFar(resized), red);
}

}  // namespace
