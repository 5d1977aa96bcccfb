// Surfaces keep what was drawn into them across the texture built-ins that
// evict GPU copies: a render target has no other copy of its pixels.
#include <string>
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
#include "render/Graphics_RenderState.h"
#include "render/Graphics_RenderTarget.h"
#include "render/Graphics_Surface.h"
#include "render/Render_State.h"

using builtincalls::Real;
using testval::Num;

namespace {

class GpuCheckSurfaceTest : public SurfaceBuiltinTest {
protected:
    double PixelOf(int32_t surface, int32_t x, int32_t y)
    {
        return Real("surface_getpixel_ext", {Num(surface), Num(x), Num(y)});
    }
};

// draw_texture_flush evicts the GPU copies of texture pages, which can be made
// again from their images; a surface's pixels exist only on the GPU, so they
// stay, both for a surface drawn before and for the target being drawn into.
TEST_F(GpuCheckSurfaceTest, TextureFlushKeepsSurfacePixelsAndTheTarget)
{
    const uint32_t blue = RGBA(10, 20, 30, 255), red = RGBA(200, 0, 0, 255);
    const int32_t kept = int32_t(Real("surface_create", {Num(8), Num(8)}));
    const int32_t resized = int32_t(Real("surface_create", {Num(4), Num(4)}));
    ASSERT_EQ(Real("surface_resize", {Num(resized), Num(8), Num(8)}), 1);
    for (int32_t s : {kept, resized}) {
        ASSERT_TRUE(Surface_SetTarget(0, s));
        GR_Clear(blue, 1.0f, 1);
        ASSERT_TRUE(Surface_ResetTarget());
    }
    Real("draw_texture_flush");
    EXPECT_EQ(PixelOf(kept, 1, 1), double(blue));
    EXPECT_EQ(PixelOf(resized, 6, 6), double(blue));

    ASSERT_TRUE(Surface_SetTarget(0, kept));
    Real("draw_texture_flush");
    SetPixelProjection(8, 8);
    DrawRect(0, 0, 2, 2, red);
    ASSERT_TRUE(Surface_ResetTarget());
    EXPECT_EQ(PixelOf(kept, 1, 1), double(red));
    EXPECT_EQ(PixelOf(kept, 5, 5), double(blue));
}

}  // namespace
