// surface_copy and surface_copy_part from a surface too large for the device:
// the surface exists but has no pixels on the device, so a copy from it
// leaves the destination as it was (as drawing it draws nothing) instead of
// filling the rectangle with the white stand-in texture.
#include <string>
#include <vector>

#include "BuiltinCalls.h"
#include "SurfaceBuiltinTest.h"
#include "TestValues.h"
#include "render/Graphics_RenderState.h"
#include "render/Graphics_Surface.h"
#include "render/Render_State.h"

namespace Ck38Surf {

using builtincalls::Real;
using testval::Num;

constexpr uint32_t kCk38SurfCleared = 0xFF302010u;  // opaque, red 0x10 low

class Ck38SurfCopySource : public SurfaceBuiltinTest {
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

TEST_F(Ck38SurfCopySource, ACopyFromASurfaceTheDeviceCannotHoldLeavesTheDestination)
{
    struct Case {
        const char* what;
        int width, height, format;
        bool part;
    };
    const Case cases[] = {
        {"too wide, rgba8, whole", 100000, 4, 6, false},
        {"too wide, rgba8, part", 100000, 4, 6, true},
        {"too tall, rgba32float, whole", 4, 100000, 15, false},
        {"too tall, rgba32float, part", 4, 100000, 15, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const double source = Real("surface_create", {Num(c.width), Num(c.height), Num(c.format)});
        ASSERT_GE(source, 0);
        const double destination = Real("surface_create", {Num(8), Num(8)});
        ASSERT_GE(destination, 0);
        Fill(destination, kCk38SurfCleared);
        g_RenderStateManager.SetRenderState(RS_BLEND_ENABLE, 1);
        if (c.part)
            Call("surface_copy_part", {Num(destination), Num(1), Num(1), Num(source), Num(0), Num(0), Num(6), Num(6)});
        else Call("surface_copy", {Num(destination), Num(0), Num(0), Num(source)});
        Quiet();
        for (int xy : {0, 1, 3, 6, 7}) EXPECT_EQ(PackedPixel(destination, xy, xy), kCk38SurfCleared) << xy;
        EXPECT_EQ(Surface_StackDepth(), 0);
        EXPECT_EQ(g_RenderStateManager.GetRenderState(RS_BLEND_ENABLE), 1u);
        EXPECT_EQ(Real("surface_exists", {Num(source)}), 1);
        Call("surface_free", {Num(source)});
        Call("surface_free", {Num(destination)});
        Quiet();
    }
}

// The same copies from a source the device holds do reach the destination.
TEST_F(Ck38SurfCopySource, ACopyFromASurfaceOnTheDeviceReachesTheDestination)
{
    for (int format : {6, 15}) {
        SCOPED_TRACE(format);
        const double source = Real("surface_create", {Num(8), Num(8), Num(format)});
        const double destination = Real("surface_create", {Num(8), Num(8)});
        Fill(source, 0xFF0000FFu);
        Fill(destination, kCk38SurfCleared);
        Call("surface_copy_part", {Num(destination), Num(1), Num(1), Num(source), Num(0), Num(0), Num(2), Num(2)});
        EXPECT_EQ(PackedPixel(destination, 0, 0), kCk38SurfCleared);
        EXPECT_EQ(PackedPixel(destination, 2, 2), 0xFF0000FFu);
        EXPECT_EQ(PackedPixel(destination, 3, 3), kCk38SurfCleared);
        Call("surface_free", {Num(source)});
        Call("surface_free", {Num(destination)});
        Quiet();
    }
}

}  // namespace Ck38Surf
