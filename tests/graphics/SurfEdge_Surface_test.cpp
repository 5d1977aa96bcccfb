// A surface whose render target the device cannot make (wider than the
// largest texture side) is refused as a target in every slot, so that the
// drawing meant for it is not taken for drawn and the target stack stays as
// it was.
#include <vector>

#include "BuiltinCalls.h"
#include "SurfaceBuiltinTest.h"
#include "TestValues.h"
#include "render/Graphics_Surface.h"
#include "render/Render_State.h"

namespace {

using builtincalls::Real;
using testval::Num;

class SurfEdgeSurfaceTest : public SurfaceBuiltinTest {
protected:
    bool Reported(const char* text) { return builtincalls::Reported(capture, text); }
};

TEST_F(SurfEdgeSurfaceTest, ATargetTooLargeForTheDeviceIsRefused)
{
    // The record is made (its texture is made on first use), as any surface's.
    const double wide = Real("surface_create", {Num(20000), Num(4)});
    ASSERT_GE(wide, 0);
    EXPECT_EQ(Real("surface_set_target", {Num(wide)}), 0);
    EXPECT_EQ(Real("surface_set_target_ext", {Num(1), Num(wide)}), 0);
    EXPECT_EQ(Real("surface_get_target", {}), -1);
    EXPECT_EQ(Real("surface_get_target_ext", {Num(1)}), -1);
    EXPECT_EQ(Surface_StackDepth(), 0);
    EXPECT_EQ(g_Render.targets.depth, 0);
    capture.error.m_text.clear();
    // Nothing was pushed, so there is nothing to pop; and it is no target, so it can be freed.
    EXPECT_EQ(Real("surface_reset_target", {}), 0);
    EXPECT_TRUE(Reported("Unbalanced surface stack. you are trying to pop a surface that has not been set."));
    RValue r = CallBuiltin("surface_free", {Num(wide)});
    RValue_Release(&r);
    EXPECT_EQ(Real("surface_exists", {Num(wide)}), 0);

    // Drawing goes on into the target that is current.
    const double small = Real("surface_create", {Num(8), Num(8)});
    ASSERT_EQ(Real("surface_set_target", {Num(small)}), 1);
    const double other = Real("surface_create", {Num(20000), Num(4)});
    EXPECT_EQ(Real("surface_set_target", {Num(other)}), 0);
    r = CallBuiltin("draw_clear", {Num(0xFF)});
    RValue_Release(&r);
    EXPECT_EQ(Real("surface_get_target", {}), small);
    EXPECT_EQ(Real("surface_reset_target", {}), 1);
    EXPECT_EQ(Real("surface_getpixel", {Num(small), Num(2), Num(2)}), 0xFF);
    EXPECT_EQ(Surface_StackDepth(), 0);
}

}  // namespace
