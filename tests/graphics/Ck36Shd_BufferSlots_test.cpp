// A shader of the data file whose uniform block sits at a constant-buffer
// slot the stage does not have: it is refused with a line naming the slot,
// reports its error when selected and draws with the built-in shaders, where
// it was taken as compiled and drew with its block reading no buffer at all.
#include <string>

#include "BuiltinCalls.h"
#include "DrawReport.h"
#include "GraphicsTestEnv.h"
#include "HitFlashShader.h"
#include "ShaderPackTest.h"
#include "TestValues.h"
#include "core/Builtin_Names.h"
#include "render/Graphics_Batch.h"

namespace {

using builtincalls::Real;
using testval::Num;
using testval::Str;

// The hit-flash program whose pixel stage draws the texel times u_tint, its
// block at the slot given.
PackShader Ck36ShdSlotShader(const std::string& slot)
{
    PackShader s = HitFlashShader();
    s.name = "sh_slot";
    s.pixelSource =
        "#version 330 core\n"
        "#pragma gpu_cbuffer(Tint, " +
        slot +
        ")\n"
        "#pragma gpu_texture(tx_BaseTexture, 0)\n"
        "layout(std140) uniform Tint {\n"
        "  vec4 u_tint;\n"
        "} t;\n"
        "uniform sampler2D tx_BaseTexture;\n"
        "in vec4 v_colour;\n"
        "in vec2 v_uv;\n"
        "out vec4 SV_Target0;\n"
        "void main() { SV_Target0 = t.u_tint * texture(tx_BaseTexture, v_uv); }\n";
    return s;
}

class Ck36ShdBufferSlots : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        if (Function_FindBuiltin("shader_set") < 0) {
            EnterBuiltinArea(BUILTIN_AREA_GRAPHIC);
            Function_AddArea(BUILTIN_AREA_SHADERS);
        }
        spr = ShaderPackTest_StartSprite();
    }
    void TearDown() override
    {
        ShaderPackTest_End();
        RenderTest::TearDown();
        g_ErrorAbortRequested = false;
    }
    // The shader selected and tinted green, the white sprite drawn through it
    // at (x, 4); the colour at the sprite's middle.
    uint32_t DrawTintedAt(double x)
    {
        CallBuiltin("shader_set", {Num(0)});
        const double tint = Real("shader_get_uniform", {Num(0), Str("u_tint")});
        CallBuiltin("shader_set_uniform_f", {Num(tint), Num(0), Num(1), Num(0), Num(1)});
        ShaderPackTest_DrawAt(spr, x);
        CallBuiltin("shader_reset", {});
        GR_Batch_Flush();
        return Pixel(int(x) + 4, 8);
    }
    std::vector<uint8_t> file;
    int32_t spr = -1;
};

TEST_F(Ck36ShdBufferSlots, ABlockPastTheStagesSlotsIsRefused)
{
    // The last slot there is: the tint reaches the pixels.
    ASSERT_TRUE(ShaderPackTest_Load(file, {Ck36ShdSlotShader("13")}));
    EXPECT_EQ(Real("shader_is_compiled", {Num(0)}), 1);
    EXPECT_EQ(DrawTintedAt(0), RGBA(0, 255, 0));
    Shader_FreeTable();

    int32_t round = 0;
    for (const char* slot : {"14", "20", "4294967295"}) {
        SCOPED_TRACE(slot);
        ++round;
        ErrorCapture errors;
        ASSERT_TRUE(ShaderPackTest_Load(file, {Ck36ShdSlotShader(slot)}));
        EXPECT_NE(errors.Text().find(std::string("is at slot ") + slot + ", past the stage's 14 slots"),
                  std::string::npos)
            << errors.Text();
        EXPECT_EQ(Real("shader_is_compiled", {Num(0)}), 0);
        // Selecting it reports its error; the sprite is drawn by the built-in
        // shaders in its own white.
        uint32_t pixel = 0;
        EXPECT_NE(DrawReportOf([&] { pixel = DrawTintedAt(8.0 * round); }), "");
        EXPECT_EQ(pixel, RGBA(255, 255, 255));
        Shader_FreeTable();
    }
}

}  // namespace
