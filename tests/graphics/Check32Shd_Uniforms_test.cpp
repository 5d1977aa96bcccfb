// Shader built-ins as game code calls them, checked in the pixels the draws
// leave: a shader the device refused, uniforms set before and after
// shader_set and kept across a reset, values from buffers and odd numbers,
// draws onto a surface, freed surface textures on a stage, and shader blobs
// damaged in the data file.
#include <cmath>
#include <cstring>
#include <limits>

#include "BuiltinCalls.h"
#include "DrawReport.h"
#include "HitFlashShader.h"
#include "ShaderPackTest.h"
#include "SurfaceBuiltinTest.h"
#include "TestValues.h"
#include "core/Builtin_Names.h"
#include "data/Wad.h"
#include "library/Buffer_Manager.h"
#include "render/Graphics_Primitive.h"
#include "render/Graphics_ShaderAssets.h"
#include "render/Graphics_TextureTable.h"
#include "render/Graphics_UserShader.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Main.h"

namespace check32shd {

using builtincalls::NumArray;
using builtincalls::Real;
using testval::Num;
using testval::Str;

// The texel times u_tint; u_gain (an int) multiplies the tint when non-zero.
const char kCheck32ShdTintPS[] =
    "#version 330 core\n"
    "#pragma gpu_cbuffer(Tint, 1)\n"
    "#pragma gpu_texture(tx_BaseTexture, 0)\n"
    "layout(std140) uniform Tint {\n"
    "  vec4 u_tint;\n"
    "  int u_gain;\n"
    "} t;\n"
    "uniform sampler2D tx_BaseTexture;\n"
    "in vec4 v_colour;\n"
    "in vec2 v_uv;\n"
    "out vec4 SV_Target0;\n"
    "void main() {\n"
    "  vec4 tint = t.u_gain != 0 ? t.u_tint * float(t.u_gain) : t.u_tint;\n"
    "  SV_Target0 = tint * texture(tx_BaseTexture, v_uv);\n"
    "}\n";

// Does not compile: the device refuses it.
const char kCheck32ShdBrokenPS[] = "#version 330 core\nout vec4 SV_Target0;\nvoid main() { SV_Target0 = nope; }\n";

// Draws the texel times u_tint, from a pixel constant buffer in slot 0: the
// slot the built-in pixel shaders read their fog and alpha-test constants from.
const char kCheck32ShdSlotZeroPS[] =
    "#version 330 core\n"
    "#pragma gpu_cbuffer(Tint, 0)\n"
    "#pragma gpu_texture(tx_BaseTexture, 0)\n"
    "layout(std140) uniform Tint {\n"
    "  vec4 u_tint;\n"
    "  vec4 u_more;\n"
    "} t;\n"
    "uniform sampler2D tx_BaseTexture;\n"
    "in vec4 v_colour;\n"
    "in vec2 v_uv;\n"
    "out vec4 SV_Target0;\n"
    "void main() { SV_Target0 = t.u_tint * texture(tx_BaseTexture, v_uv); }\n";

class Check32ShdTest : public SurfaceBuiltinTest {
protected:
    void SetUp() override
    {
        SurfaceBuiltinTest::SetUp();
        if (Function_FindBuiltin("shader_set") < 0) Function_AddArea(BUILTIN_AREA_SHADERS);
        if (Function_FindBuiltin("buffer_create") < 0) EnterBuiltinArea(BUILTIN_AREA_BUFFERS);
        spr = ShaderPackTest_StartSprite();
    }
    void TearDown() override
    {
        ShaderPackTest_End();
        SurfaceBuiltinTest::TearDown();
        g_ErrorAbortRequested = false;
    }
    // Packs the shaders into a data file and reads its shader chunk.
    bool Load(const std::vector<PackShader>& shaders, void (*damage)(std::vector<uint8_t>&) = nullptr)
    {
        return ShaderPackTest_Load(file, shaders, damage);
    }
    static PackShader Tint(const char* name, const char* pixel = kCheck32ShdTintPS)
    {
        PackShader s = HitFlashShader();
        s.name = name;
        s.pixelSource = pixel;
        return s;
    }
    void LoadTint()
    {
        ASSERT_TRUE(Load({Tint("sh_tint"), Tint("sh_broken", kCheck32ShdBrokenPS)}));
        tint = int32_t(Real("shader_get_uniform", {Num(0), Str("u_tint")}));
        gain = int32_t(Real("shader_get_uniform", {Num(0), Str("u_gain")}));
        ASSERT_GE(tint, 0);
        ASSERT_GE(gain, 0);
    }
    // The white sprite drawn 8 x 8 at (x, 4); the colour at its middle.
    uint32_t DrawAt(double x)
    {
        ShaderPackTest_DrawAt(spr, x);
        return Pixel(int(x) + 4, 8);
    }
    std::vector<uint8_t> file;
    int32_t spr = -1, tint = -1, gain = -1;
};

// A shader the device refused: not compiled, selected all the same with its
// error reported at each commit, and the sprite drawn by the built-in shaders.
TEST_F(Check32ShdTest, ARefusedShaderIsSelectedReportedAndDrawsWithTheDefaults)
{
    LoadTint();
    EXPECT_EQ(Real("shader_is_compiled", {Num(0)}), 1);
    EXPECT_EQ(Real("shader_is_compiled", {Num(1)}), 0);
    EXPECT_EQ(Real("shader_get_uniform", {Num(1), Str("u_tint")}), -1);
    EXPECT_EQ(Real("shader_get_sampler_index", {Num(1), Str("tx_BaseTexture")}), -1);

    const std::string report = DrawReportOf([] { CallBuiltin("shader_set", {Num(1)}); });
    EXPECT_NE(report, "");
    EXPECT_EQ(Real("shader_current"), 1);
    // Setting again commits nothing, so nothing is reported.
    const int32_t commits = Shader_CommitCount();
    EXPECT_EQ(DrawReportOf([] { CallBuiltin("shader_set", {Num(1)}); }), "");
    EXPECT_EQ(Shader_CommitCount(), commits);
    // Uniform setters with the other shader's handle write nothing here.
    DrawReportOf([&] { CallBuiltin("shader_set_uniform_f", {Num(tint), Num(1), Num(0), Num(0), Num(1)}); });
    EXPECT_EQ(DrawAt(0), RGBA(255, 255, 255));
    CallBuiltin("shader_reset", {});
    EXPECT_EQ(Real("shader_current"), -1);
}

// A uniform set while no shader is current goes nowhere; one set after
// shader_set reaches the draw, and is kept across shader_reset and a new
// shader_set.
TEST_F(Check32ShdTest, UniformsSetBeforeAndAfterSelectionAndAcrossAReset)
{
    LoadTint();
    CallBuiltin("shader_set_uniform_f", {Num(tint), Num(0), Num(1), Num(0), Num(1)});
    CallBuiltin("shader_set", {Num(0)});
    // The values start zeroed: nothing shows on the black target.
    EXPECT_EQ(DrawAt(0), RGBA(0, 0, 0));
    CallBuiltin("shader_set_uniform_f", {Num(tint), Num(1), Num(0), Num(0), Num(1)});
    EXPECT_EQ(DrawAt(10), RGBA(255, 0, 0));
    CallBuiltin("shader_reset", {});
    EXPECT_EQ(DrawAt(20), RGBA(255, 255, 255));
    CallBuiltin("shader_set", {Num(0)});
    EXPECT_EQ(DrawAt(0), RGBA(255, 0, 0));
    // Fewer values than components zero the rest: green at alpha 0 leaves the red.
    CallBuiltin("shader_set_uniform_f", {Num(tint), Num(0), Num(1)});
    EXPECT_EQ(DrawAt(10), RGBA(255, 0, 0));
    CallBuiltin("shader_reset", {});
}

// Integer uniforms truncate; NaN and infinite values reach the uniform
// without harm; a buffer's floats set the tint.
TEST_F(Check32ShdTest, OddValuesAndBufferValues)
{
    LoadTint();
    CallBuiltin("shader_set", {Num(0)});
    CallBuiltin("shader_set_uniform_f", {Num(tint), Num(0.25), Num(0.25), Num(0.25), Num(1)});
    CallBuiltin("shader_set_uniform_i", {Num(gain), Num(4.9)});
    EXPECT_EQ(DrawAt(0), RGBA(255, 255, 255));
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    for (double v : {nan, inf, -inf, 1e300}) {
        CallBuiltin("shader_set_uniform_i", {Num(gain), Num(v)});
        CallBuiltin("shader_set_uniform_f", {Num(tint), Num(v), Num(v), Num(v), Num(v)});
        DrawReportOf([&] { CallBuiltin("shader_set_uniform_f_array", {Num(tint), NumArray({v, v, v, v, v, v})}); });
        DrawReportOf([&] { CallBuiltin("shader_set_uniform_i_array", {Num(gain), NumArray({v, v})}); });
        DrawAt(10);
    }
    CallBuiltin("shader_set_uniform_i_array", {Num(gain), NumArray({0})});
    const int32_t buffer = int32_t(Real("buffer_create", {Num(32), Num(0), Num(1)}));
    ASSERT_GE(buffer, 0);
    for (double v : {0.0, 0.0, 1.0, 1.0, 1.0, 0.0, 0.0, 1.0})
        CallBuiltin("buffer_write", {Num(buffer), Num(8), Num(v)});
    CallBuiltin("shader_set_uniform_f_buffer", {Num(tint), Num(buffer), Num(0), Num(4)});
    EXPECT_EQ(DrawAt(0), RGBA(0, 0, 255));
    CallBuiltin("shader_set_uniform_f_buffer", {Num(tint), Num(buffer), Num(16), Num(4)});
    EXPECT_EQ(DrawAt(10), RGBA(255, 0, 0));
    const std::string outside = DrawReportOf([&] {
        CallBuiltin("shader_set_uniform_f_buffer", {Num(tint), Num(buffer), Num(20), Num(4)});
    });
    EXPECT_NE(outside.find("Illegal Buffer Count 4. Trying to read outside of the buffer."), std::string::npos)
        << outside;
    EXPECT_EQ(DrawAt(20), RGBA(255, 0, 0));
    // A matrix array on a vec4 takes the uniform's own 16 bytes.
    std::vector<double> m(16, 0.0);
    m[1] = 1;
    m[3] = 1;
    m[4] = 7;
    CallBuiltin("shader_set_uniform_matrix_array", {Num(tint), NumArray(m)});
    EXPECT_EQ(DrawAt(0), RGBA(0, 255, 0));
    CallBuiltin("buffer_delete", {Num(buffer)});
    CallBuiltin("shader_reset", {});
}

// A shader drawn onto a surface tints what the surface holds; the texture of a
// freed surface on a stage binds nothing and the draw goes on.
TEST_F(Check32ShdTest, ShaderDrawsOnASurfaceAndAFreedSurfaceTextureBindsNothing)
{
    LoadTint();
    const double surf = Real("surface_create", {Num(16), Num(16)});
    ASSERT_GE(surf, 0);
    CallBuiltin("surface_set_target", {Num(surf)});
    CallBuiltin("draw_clear_alpha", {Num(0), Num(0)});
    CallBuiltin("shader_set", {Num(0)});
    CallBuiltin("shader_set_uniform_f", {Num(tint), Num(0), Num(0), Num(1), Num(1)});
    CallBuiltin("draw_sprite_ext", {Num(spr), Num(0), Num(0), Num(0), Num(2), Num(2), Num(0), Num(0xFFFFFF), Num(1)});
    CallBuiltin("shader_reset", {});
    CallBuiltin("surface_reset_target", {});
    EXPECT_EQ(Real("surface_getpixel_ext", {Num(surf), Num(3), Num(3)}), double(0xFFFF0000u));
    EXPECT_EQ(Real("surface_getpixel_ext", {Num(surf), Num(12), Num(12)}), 0.0);

    // The texture id, as the pointer game code keeps.
    RValue held = CallBuiltin("surface_get_texture", {Num(surf)});
    const double texture = double(ZBGetPointer(&held, 0));
    RValue_Release(&held);
    EXPECT_EQ(Real("texture_get_texel_width", {Num(texture)}), 1.0 / 16);
    EXPECT_EQ(Real("texture_get_texel_height", {Num(texture)}), 1.0 / 16);
    CallBuiltin("surface_free", {Num(surf)});
    EXPECT_EQ(Real("texture_get_texel_width", {Num(texture)}), 1);
    EXPECT_EQ(Real("texture_get_texel_width", {Num(-1)}), 1);
    const double other = Real("surface_create", {Num(16), Num(16)});
    ASSERT_GE(other, 0);
    CallBuiltin("surface_set_target", {Num(other)});
    CallBuiltin("draw_clear_alpha", {Num(0), Num(0)});
    CallBuiltin("shader_set", {Num(0)});
    CallBuiltin("shader_set_uniform_f", {Num(tint), Num(1), Num(1), Num(0), Num(1)});
    DrawReportOf([&] { CallBuiltin("texture_set_stage", {Num(0), Num(texture)}); });
    DrawReportOf([] { CallBuiltin("texture_set_stage", {Num(-1), Num(-1)}); });
    CallBuiltin("draw_sprite_ext", {Num(spr), Num(0), Num(0), Num(0), Num(1), Num(1), Num(0), Num(0xFFFFFF), Num(1)});
    CallBuiltin("shader_reset", {});
    CallBuiltin("draw_sprite_ext", {Num(spr), Num(0), Num(8), Num(8), Num(1), Num(1), Num(0), Num(0xFFFFFF), Num(1)});
    CallBuiltin("surface_reset_target", {});
    EXPECT_EQ(Real("surface_getpixel_ext", {Num(other), Num(1), Num(1)}), double(0xFF00FFFFu));
    EXPECT_EQ(Real("surface_getpixel_ext", {Num(other), Num(9), Num(9)}), double(0xFFFFFFFFu));
    CallBuiltin("surface_free", {Num(other)});
}

// A shader selected before surface_set_target draws with the surface's
// projection, and one still selected after surface_reset_target with the
// projection that comes back: the sprite lands where it was drawn.
TEST_F(Check32ShdTest, MatricesFollowTheTargetWhileAShaderStaysSelected)
{
    LoadTint();
    const double surf = Real("surface_create", {Num(16), Num(16)});
    ASSERT_GE(surf, 0);
    CallBuiltin("shader_set", {Num(0)});
    CallBuiltin("shader_set_uniform_f", {Num(tint), Num(0), Num(1), Num(0), Num(1)});
    CallBuiltin("surface_set_target", {Num(surf)});
    CallBuiltin("draw_clear_alpha", {Num(0), Num(0)});
    CallBuiltin("draw_sprite_ext", {Num(spr), Num(0), Num(8), Num(8), Num(1), Num(1), Num(0), Num(0xFFFFFF), Num(1)});
    CallBuiltin("surface_reset_target", {});
    CallBuiltin("shader_reset", {});
    EXPECT_EQ(Real("surface_getpixel_ext", {Num(surf), Num(9), Num(9)}), double(0xFF00FF00u));
    EXPECT_EQ(Real("surface_getpixel_ext", {Num(surf), Num(12), Num(12)}), 0.0);
    EXPECT_EQ(Real("surface_getpixel_ext", {Num(surf), Num(3), Num(3)}), 0.0);
    CallBuiltin("surface_free", {Num(surf)});
}

// Damaged shader blobs in the data file: each is refused with a line naming
// the fault, the shader stays in the table as not compiled, and selecting it
// reports its error and draws with the built-in shaders.
TEST_F(Check32ShdTest, DamagedBlobsGiveAClearError)
{
    // The blobs' offsets, read from the first entry of the chunk.
    static const auto blobAt = [](const std::vector<uint8_t>& f, uint32_t field) {
        uint32_t entry = 0, blob = 0;
        memcpy(&entry, f.data() + 16 + 4, 4);
        memcpy(&blob, f.data() + entry + field, 4);
        return blob;
    };
    static void (*const damages[])(std::vector<uint8_t>&) = {
        // A variable count far past the blob.
        [](std::vector<uint8_t>& f) {
            const uint32_t v = 0x7fffffff;
            memcpy(f.data() + blobAt(f, 32) + 8, &v, 4);
        },
        // The source offset past the blob.
        [](std::vector<uint8_t>& f) {
            const uint32_t v = 0xfffffff0u;
            memcpy(f.data() + blobAt(f, 36) + 48, &v, 4);
        },
        // A constant-buffer table that lies past the file.
        [](std::vector<uint8_t>& f) {
            const uint32_t v = uint32_t(f.size());
            memcpy(f.data() + blobAt(f, 36) + 28, &v, 4);
            const uint32_t one = 1;
            memcpy(f.data() + blobAt(f, 36) + 4, &one, 4);
        },
        // The vertex source overwritten with bytes that are no text, zeros among them.
        [](std::vector<uint8_t>& f) {
            const uint32_t blob = blobAt(f, 32);
            uint32_t at = 0, size = 0;
            memcpy(&size, f.data() + blob + 24, 4);
            memcpy(&at, f.data() + blob + 48, 4);
            for (uint32_t k = 0; k < size; ++k) f[blob + at + k] = uint8_t(k % 3 == 0 ? 0 : 0xF0 + k % 16);
        },
    };
    int32_t round = 0;
    for (auto* damage : damages) {
        SCOPED_TRACE(round++);
        ErrorCapture errors;
        ASSERT_TRUE(Load({Tint("sh_tint")}, damage));
        // The blob checks name the fault on the error console; the device's
        // compiler gives the text of the last.
        if (round <= 3) {
            EXPECT_NE(errors.Text().find("shader blob ::"), std::string::npos) << errors.Text();
        }
        EXPECT_EQ(Real("shader_is_compiled", {Num(0)}), 0);
        EXPECT_NE(DrawReportOf([] { CallBuiltin("shader_set", {Num(0)}); }), "");
        EXPECT_EQ(DrawAt(8 * (round - 1)), RGBA(255, 255, 255));
        CallBuiltin("shader_reset", {});
        Shader_FreeTable();
    }
}

// After a user shader whose constants sit in the built-in shaders' slots, a
// plain draw with fog and the alpha test on reads the built-in constants again.
TEST_F(Check32ShdTest, BuiltInConstantsComeBackAfterAUserShader)
{
    ASSERT_TRUE(Load({Tint("sh_slot", kCheck32ShdSlotZeroPS)}));
    const double u = Real("shader_get_uniform", {Num(0), Str("u_tint")});
    const double more = Real("shader_get_uniform", {Num(0), Str("u_more")});
    ASSERT_GE(u, 0);
    CallBuiltin("gpu_set_alphatestenable", {Num(1)});
    CallBuiltin("gpu_set_alphatestref", {Num(0)});
    CallBuiltin("shader_set", {Num(0)});
    CallBuiltin("shader_set_uniform_f", {Num(u), Num(1), Num(0), Num(0), Num(1)});
    CallBuiltin("shader_set_uniform_f", {Num(more), Num(1), Num(1), Num(1), Num(1)});
    EXPECT_EQ(DrawAt(0), RGBA(255, 0, 0));
    CallBuiltin("shader_reset", {});
    EXPECT_EQ(DrawAt(10), RGBA(255, 255, 255));
    CallBuiltin("gpu_set_fog", {Num(1), Num(0xFF0000), Num(1000), Num(2000)});
    EXPECT_EQ(DrawAt(20), RGBA(255, 255, 255));
    CallBuiltin("gpu_set_fog", {Num(0), Num(0), Num(0), Num(1)});
    CallBuiltin("gpu_set_alphatestenable", {Num(0)});
}

}  // namespace check32shd
