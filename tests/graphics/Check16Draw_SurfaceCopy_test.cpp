// A surface copy between formats (drawn as a quad through the built-in
// shaders) with the draw state game code may leave: fog on, a draw depth at
// either end of its range. The pixels arrive unchanged, and the state is as
// it was afterwards.
#include <vector>

#include "BuiltinCalls.h"
#include "SurfaceBuiltinTest.h"
#include "TestValues.h"
#include "render/Graphics_PixelCopy.h"

namespace {

using builtincalls::Array;
using builtincalls::Real;
using testval::Num;

class Check16DrawSurfaceCopyTest : public SurfaceBuiltinTest {
protected:
    void TearDown() override
    {
        Real("gpu_set_fog", {Num(0), Num(0), Num(0), Num(1)});
        SurfaceBuiltinTest::TearDown();
    }
};

TEST_F(Check16DrawSurfaceCopyTest, ACopyBetweenFormatsIsNotFogged)
{
    if (!GR_SurfaceFormatSupported(14)) GTEST_SKIP() << "no rgba16float targets";
    const double blue = 0xFF0000, red = 0x0000FF;
    const int32_t src = int32_t(Real("surface_create", {Num(4), Num(4), Num(14)}));
    const int32_t dst = int32_t(Real("surface_create", {Num(4), Num(4), Num(6)}));
    ASSERT_EQ(Real("surface_set_target", {Num(src)}), 1);
    Real("draw_clear_alpha", {Num(blue), Num(1)});
    ASSERT_EQ(Real("surface_reset_target", {}), 1);
    // Fog over view depths 100 to 1000: the 2D view sees its drawing at 16000,
    // so whatever it draws is wholly fog-coloured.
    Real("gpu_set_fog", {Num(1), Num(red), Num(100), Num(1000)});
    for (const char* name : {"surface_copy", "surface_copy_part"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(Real("surface_set_target", {Num(dst)}), 1);
        Real("draw_clear_alpha", {Num(0), Num(1)});
        ASSERT_EQ(Real("surface_reset_target", {}), 1);
        std::vector<RValue> args = {Num(dst), Num(0), Num(0), Num(src)};
        if (name[12] == '_') args.insert(args.end(), {Num(0), Num(0), Num(4), Num(4)});
        Real(name, std::move(args));
        EXPECT_EQ(Real("surface_getpixel_ext", {Num(dst), Num(1), Num(1)}), double(RGBA(0, 0, 255)));
        EXPECT_EQ(Array("gpu_get_fog")[0], 1);
    }
}

// The quad was drawn at the draw depth: from -15999 on down it lay on the 2D
// view's near plane and was clipped away, so nothing was copied.
TEST_F(Check16DrawSurfaceCopyTest, ACopyBetweenFormatsIsMadeAtAnyDrawDepth)
{
    if (!GR_SurfaceFormatSupported(14)) GTEST_SKIP() << "no rgba16float targets";
    const int32_t src = int32_t(Real("surface_create", {Num(4), Num(4), Num(14)}));
    const int32_t dst = int32_t(Real("surface_create", {Num(4), Num(4), Num(6)}));
    ASSERT_EQ(Real("surface_set_target", {Num(src)}), 1);
    Real("draw_clear_alpha", {Num(0xFF0000), Num(1)});
    ASSERT_EQ(Real("surface_reset_target", {}), 1);
    for (const double depth : {-16000.0, -15999.0, 0.0, 16000.0}) {
        SCOPED_TRACE(testing::Message() << "depth " << depth);
        ASSERT_EQ(Real("surface_set_target", {Num(dst)}), 1);
        Real("draw_clear_alpha", {Num(0), Num(1)});
        ASSERT_EQ(Real("surface_reset_target", {}), 1);
        Real("gpu_set_depth", {Num(depth)});
        Real("surface_copy", {Num(dst), Num(0), Num(0), Num(src)});
        EXPECT_EQ(Real("surface_getpixel_ext", {Num(dst), Num(1), Num(1)}), double(RGBA(0, 0, 255)));
        EXPECT_EQ(Real("gpu_get_depth"), depth);
    }
    Real("gpu_set_depth", {Num(0)});
}

}  // namespace
