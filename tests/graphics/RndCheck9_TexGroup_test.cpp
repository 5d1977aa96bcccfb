// Texture residency built-ins called with the texture ids game code may
// pass: texture_flush of a surface's texture, checked by the surface's
// pixels read back.
#include <vector>

#include "BuiltinCalls.h"
#include "SurfaceBuiltinTest.h"
#include "TestValues.h"
#include "core/Code_Function.h"
#include "render/Graphics_TextureObject.h"
#include "render/Graphics_TextureTable.h"

namespace rnd_check9_texgroup_test {

using builtincalls::Real;
using testval::Num;

class RndCheck9TexGroupTest : public SurfaceBuiltinTest {
protected:
    void SetUp() override
    {
        SurfaceBuiltinTest::SetUp();
        if (Function_FindBuiltin("texture_flush") < 0) Function_AddArea(BUILTIN_AREA_RESOURCE);
    }
    // The texture id of the surface, as a number.
    static double TextureIdOf(double surface)
    {
        RValue handle = CallBuiltin("surface_get_texture", {Num(surface)});
        const double id = double(ZBGetPointer(&handle, 0));
        RValue_Release(&handle);
        return id;
    }
};

// A surface's render target holds its only copy of what was drawn on it:
// texture_flush of the surface's texture id leaves it (as draw_texture_flush
// does) instead of wiping the surface, while a texture made from pixels still
// loses its GPU copy.
TEST_F(RndCheck9TexGroupTest, TextureFlushOfASurfaceTextureKeepsTheSurface)
{
    const double s = Real("surface_create", {Num(8), Num(8)});
    ASSERT_EQ(Real("surface_set_target", {Num(s)}), 1);
    CallBuiltin("draw_clear_alpha", {Num(0x0000FF), Num(1)});
    ASSERT_EQ(Real("surface_reset_target"), 1);
    const double red = Real("surface_getpixel_ext", {Num(s), Num(2), Num(2)});
    ASSERT_EQ(red, double(RGBA(255, 0, 0)));
    CallBuiltin("texture_flush", {Num(TextureIdOf(s))});
    EXPECT_EQ(Real("surface_getpixel_ext", {Num(s), Num(2), Num(2)}), red);
    EXPECT_EQ(Real("texture_is_ready", {Num(TextureIdOf(s))}), 1);

    const std::vector<uint32_t> pixels(16, RGBA(255, 255, 255));
    const int32_t id = GR_Texture_Create(4, 4, pixels.data(), pixels.size() * 4, 6);
    ASSERT_GE(id, 0);
    CallBuiltin("texture_prefetch", {Num(id)});
    ASSERT_NE(GR_Texture_GetNative(id)->gpu, nullptr);
    CallBuiltin("texture_flush", {Num(id)});
    EXPECT_EQ(GR_Texture_GetNative(id)->gpu, nullptr);
    GR_Texture_Free(id);
    EXPECT_EQ(capture.error.m_text, "");
}

}  // namespace rnd_check9_texgroup_test
