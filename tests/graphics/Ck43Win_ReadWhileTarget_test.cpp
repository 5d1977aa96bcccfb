// An anti-aliased surface (its render target multisampled) read while it is
// the render target: what is drawn into it after the read reaches it too,
// for the next reads and for drawing the surface.
#include <string>
#include <vector>

#include "BuiltinCalls.h"
#include "MultisampledSurfaceTest.h"
#include "TestValues.h"
#include "render/Graphics_TextureObject.h"
#include "render/Graphics_TextureTable.h"
#include "window/Graphics_WindowState.h"

namespace Ck43Win {

using builtincalls::Real;
using testval::Num;

constexpr double kCk43WinRed = 0x0000FF, kCk43WinGreen = 0x00FF00, kCk43WinBlue = 0xFF0000;

class Ck43WinReadWhileTarget : public MultisampledSurfaceTest {};

TEST_F(Ck43WinReadWhileTarget, DrawsAfterAReadReachTheSurface)
{
    struct Case {
        const char* read;  // the built-in that reads a pixel of the target
        bool ofSurface;    // it takes the surface as its first argument
    };
    const Case cases[] = {{"surface_getpixel", true}, {"surface_getpixel_ext", true}, {"draw_getpixel", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.read);
        const double id = Real("surface_create", {Num(8), Num(4)});
        ASSERT_GE(id, 0);
        ASSERT_EQ(Real("surface_set_target", {Num(id)}), 1);
        const GRTexture* t = GR_Texture_GetNative(Surface_GetTextureId(int32_t(id)));
        Call("draw_clear_alpha", {Num(0), Num(1)});
        ASSERT_TRUE(t && t->gpu);
        if (!t->gpu->multisample) GTEST_SKIP() << "the device draws no multisampled surfaces";
        DrawPixel(1, 1, kCk43WinRed);
        const double mid = c.ofSurface ? Real(c.read, {Num(id), Num(1), Num(1)}) : Real(c.read, {Num(1), Num(1)});
        EXPECT_EQ(uint32_t(mid) & 0xFFFFFFu, uint32_t(kCk43WinRed));
        DrawPixel(5, 2, kCk43WinGreen);
        ASSERT_EQ(Real("surface_reset_target", {}), 1);
        EXPECT_EQ(PackedPixel(id, 1, 1), 0xFF0000FFu);
        EXPECT_EQ(PackedPixel(id, 5, 2), 0xFF00FF00u);

        // Drawn onto another surface, it shows the draw after the read as well.
        const double copy = Real("surface_create", {Num(8), Num(4)});
        ASSERT_EQ(Real("surface_set_target", {Num(copy)}), 1);
        Call("draw_clear_alpha", {Num(kCk43WinBlue), Num(1)});
        Call("draw_surface", {Num(id), Num(0), Num(0)});
        ASSERT_EQ(Real("surface_reset_target", {}), 1);
        EXPECT_EQ(PackedPixel(copy, 5, 2), 0xFF00FF00u);
        Call("surface_free", {Num(copy)});
        Call("surface_free", {Num(id)});
    }
    EXPECT_EQ(Surface_StackDepth(), 0);
    EXPECT_TRUE(capture.error.m_text.empty()) << capture.error.m_text;
}

}  // namespace Ck43Win
