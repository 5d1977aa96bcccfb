// A copy between surface formats into the surface that is already the render
// target, under a view that game code set there: the copy draws through a 2D
// view of its own, and the view area it left behind was what the next target
// change saved and brought back (a game without the camera system keeps its
// view there).
#include <vector>

#include "BuiltinCalls.h"
#include "SurfaceBuiltinTest.h"
#include "TestValues.h"
#include "render/Graphics_PixelCopy.h"

namespace {

using builtincalls::Array;
using builtincalls::NumArray;
using builtincalls::Real;
using testval::Num;

class Check19DrawCopyKeepsViewTest : public SurfaceBuiltinTest {};

TEST_F(Check19DrawCopyKeepsViewTest, ACopyIntoTheTargetKeepsTheViewSetThere)
{
    if (!GR_SurfaceFormatSupported(14)) GTEST_SKIP() << "no rgba16float targets";
    g_GameHeader.version2 = false;  // no camera system: the target stack keeps the view area
    const int32_t dst = int32_t(Real("surface_create", {Num(16), Num(16)}));
    const int32_t src = int32_t(Real("surface_create", {Num(4), Num(4), Num(14)}));
    const int32_t other = int32_t(Real("surface_create", {Num(4), Num(4)}));
    ASSERT_EQ(Real("surface_set_target", {Num(src)}), 1);
    Real("draw_clear_alpha", {Num(0xFF0000), Num(1)});
    ASSERT_EQ(Real("surface_reset_target", {}), 1);

    for (const bool copy : {false, true}) {
        SCOPED_TRACE(copy ? "with a copy" : "without a copy");
        ASSERT_EQ(Real("surface_set_target", {Num(dst)}), 1);
        Real("draw_clear_alpha", {Num(0), Num(1)});
        // The view moved 8 pixels along x: room x 8 lands on the surface's x 0.
        std::vector<double> view = Array("matrix_get", {Num(0)});
        ASSERT_EQ(view.size(), 16u);
        view[12] -= 8;
        Real("matrix_set", {Num(0), NumArray(view)});
        if (copy) Real("surface_copy", {Num(dst), Num(12), Num(12), Num(src)});
        // Drawing elsewhere for a moment, as game code does between its draws.
        ASSERT_EQ(Real("surface_set_target", {Num(other)}), 1);
        Real("draw_clear_alpha", {Num(0), Num(1)});
        ASSERT_EQ(Real("surface_reset_target", {}), 1);
        EXPECT_EQ(Array("matrix_get", {Num(0)}), view);
        Real("draw_set_colour", {Num(0x00FF00)});
        Real("draw_rectangle", {Num(10), Num(2), Num(12), Num(4), Num(0)});
        ASSERT_EQ(Real("surface_reset_target", {}), 1);
        EXPECT_EQ(Real("surface_getpixel_ext", {Num(dst), Num(3), Num(3)}), double(RGBA(0, 255, 0)));
        EXPECT_EQ(Real("surface_getpixel_ext", {Num(dst), Num(11), Num(3)}), double(RGBA(0, 0, 0)));
        if (copy) {
            EXPECT_EQ(Real("surface_getpixel_ext", {Num(dst), Num(13), Num(13)}), double(RGBA(0, 0, 255)));
        }
    }
}

}  // namespace
