// An anti-aliased surface (its render target multisampled) sampled while it is
// a render target of the set in use: what is drawn into it after that draw
// reaches it too, for reads and for drawing the surface elsewhere.
#include <string>
#include <vector>

#include "BuiltinCalls.h"
#include "MultisampledSurfaceTest.h"
#include "TestValues.h"
#include "render/Graphics_TextureObject.h"
#include "render/Graphics_TextureTable.h"

namespace Ck43Resolve {

using builtincalls::Real;
using testval::Num;

constexpr double kCk43ResolveRed = 0x0000FF, kCk43ResolveGreen = 0x00FF00, kCk43ResolveBlue = 0xFF0000;

class Ck43ResolveTargetSampled : public MultisampledSurfaceTest {
protected:
    // The surface drawn onto a fresh one cleared to blue: its pixel (x, y) there.
    static uint32_t PixelDrawnElsewhere(double id, int x, int y)
    {
        const double copy = Real("surface_create", {Num(8), Num(4)});
        EXPECT_EQ(Real("surface_set_target", {Num(copy)}), 1);
        Call("draw_clear_alpha", {Num(kCk43ResolveBlue), Num(1)});
        Call("draw_surface", {Num(id), Num(0), Num(0)});
        EXPECT_EQ(Real("surface_reset_target", {}), 1);
        const uint32_t p = PackedPixel(copy, x, y);
        Call("surface_free", {Num(copy)});
        return p;
    }
};

// Drawn into itself while it is the target pushed above the bottom: the draw
// is refused (nothing sampled, nothing resolved) and the draws after it stay.
TEST_F(Ck43ResolveTargetSampled, SurfaceDrawnIntoItselfKeepsLaterDraws)
{
    const double id = Real("surface_create", {Num(8), Num(4)});
    ASSERT_GE(id, 0);
    ASSERT_EQ(Real("surface_set_target", {Num(id)}), 1);
    const GRTexture* t = GR_Texture_GetNative(Surface_GetTextureId(int32_t(id)));
    ASSERT_TRUE(t && t->gpu);
    if (!t->gpu->multisample) GTEST_SKIP() << "the device draws no multisampled surfaces";
    Call("draw_clear_alpha", {Num(kCk43ResolveRed), Num(1)});
    Call("draw_surface", {Num(id), Num(4), Num(0)});
    DrawPixel(1, 1, kCk43ResolveGreen);
    ASSERT_EQ(Real("surface_reset_target", {}), 1);
    EXPECT_NE(capture.error.m_text.find("- bailing..."), std::string::npos)
        << capture.error.m_text;
    EXPECT_EQ(PackedPixel(id, 1, 1), 0xFF00FF00u);
    EXPECT_EQ(PackedPixel(id, 0, 0), 0xFF0000FFu);
    EXPECT_EQ(PixelDrawnElsewhere(id, 1, 1), 0xFF00FF00u);
}

// A surface set in an extra slot of the bottom set (surface_set_target_ext
// outside any surface frame) may be sampled there: each draw of it resolves
// it, and what is drawn into it afterwards must reach it all the same.
TEST_F(Ck43ResolveTargetSampled, ExtraSlotSampledKeepsLaterDraws)
{
    // (Drawn onto another surface it is not looked at: the slot goes on into
    // the set pushed for that surface, which refuses to sample it.)
    for (const char* read : {"surface_getpixel_ext", "surface_getpixel"}) {
        SCOPED_TRACE(read);
        const double id = Real("surface_create", {Num(8), Num(4)});
        ASSERT_GE(id, 0);
        ASSERT_EQ(Real("surface_set_target_ext", {Num(1), Num(id)}), 1);
        const GRTexture* t = GR_Texture_GetNative(Surface_GetTextureId(int32_t(id)));
        ASSERT_TRUE(t && t->gpu);
        if (!t->gpu->multisample) GTEST_SKIP() << "the device draws no multisampled surfaces";
        Call("draw_clear_alpha", {Num(kCk43ResolveRed), Num(1)});  // every target of the set
        Call("draw_surface", {Num(id), Num(0), Num(0)});            // sampled while bound
        Call("draw_clear_alpha", {Num(kCk43ResolveGreen), Num(1)});
        EXPECT_EQ(uint32_t(Real(read, {Num(id), Num(2), Num(2)})) & 0xFFFFFFu, uint32_t(kCk43ResolveGreen));
        Surface_FreeAll();  // lets go of the extra slot too
    }
    EXPECT_EQ(Surface_StackDepth(), 0);
}

}  // namespace Ck43Resolve
