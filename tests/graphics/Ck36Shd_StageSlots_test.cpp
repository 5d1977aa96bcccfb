// A shader of the data file whose uniform block or sampler sits at a slot the
// stage does not have: it is refused with a line naming the slot, reports its
// error when selected and draws with the built-in shaders, where it was taken
// as compiled and drew with its block reading no buffer at all or its sampler
// reading the first stage's texture.
#include <string>
#include <vector>

#include "BuiltinCalls.h"
#include "DrawReport.h"
#include "GraphicsTestEnv.h"
#include "HitFlashShader.h"
#include "ShaderPackTest.h"
#include "TestValues.h"
#include "core/Builtin_Names.h"
#include "render/Graphics_Batch.h"
#include "render/Graphics_TextureTable.h"

namespace {

using builtincalls::Real;
using testval::Num;
using testval::Str;

// The hit-flash program whose pixel stage draws the texel times u_tint times
// the texel of u_mask, its block and the mask's sampler at the slots given.
PackShader Ck36ShdSlotShader(const std::string& blockSlot, const std::string& maskSlot)
{
    PackShader s = HitFlashShader();
    s.name = "sh_slot";
    s.pixelSource =
        "#version 330 core\n"
        "#pragma gpu_cbuffer(Tint, " +
        blockSlot +
        ")\n"
        "#pragma gpu_texture(tx_BaseTexture, 0)\n"
        "#pragma gpu_texture(u_mask, " +
        maskSlot +
        ")\n"
        "layout(std140) uniform Tint {\n"
        "  vec4 u_tint;\n"
        "} t;\n"
        "uniform sampler2D tx_BaseTexture;\n"
        "uniform sampler2D u_mask;\n"
        "in vec4 v_colour;\n"
        "in vec2 v_uv;\n"
        "out vec4 SV_Target0;\n"
        "void main() { SV_Target0 = t.u_tint * texture(tx_BaseTexture, v_uv) * texture(u_mask, v_uv); }\n";
    return s;
}

class Ck36ShdStageSlots : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        if (Function_FindBuiltin("draw_sprite_ext") < 0) EnterBuiltinArea(BUILTIN_AREA_GRAPHIC);
        if (Function_FindBuiltin("shader_set") < 0) EnterBuiltinArea(BUILTIN_AREA_SHADERS);
        spr = ShaderPackTest_StartSprite();
        const std::vector<uint32_t> pixels(16, RGBA(255, 255, 0));
        yellow = GR_Texture_Create(4, 4, pixels.data(), uint32_t(pixels.size() * 4), 6);
    }
    void TearDown() override
    {
        if (yellow >= 0) GR_Texture_Free(yellow);
        ShaderPackTest_End();
        RenderTest::TearDown();
        g_ErrorAbortRequested = false;
    }
    // The shader selected, tinted cyan with a yellow mask, the white sprite
    // drawn through it at (x, 4); the colour at the sprite's middle.
    uint32_t DrawTintedAt(double x)
    {
        CallBuiltin("shader_set", {Num(0)});
        const double tint = Real("shader_get_uniform", {Num(0), Str("u_tint")});
        const double mask = Real("shader_get_sampler_index", {Num(0), Str("u_mask")});
        CallBuiltin("shader_set_uniform_f", {Num(tint), Num(0), Num(1), Num(1), Num(1)});
        CallBuiltin("texture_set_stage", {Num(mask), Num(yellow)});
        ShaderPackTest_DrawAt(spr, x);
        CallBuiltin("texture_set_stage", {Num(mask), Num(-1)});
        CallBuiltin("shader_reset", {});
        GR_Batch_Flush();
        return Pixel(int(x) + 4, 8);
    }
    std::vector<uint8_t> file;
    int32_t spr = -1, yellow = -1;
};

TEST_F(Ck36ShdStageSlots, ABlockOrSamplerPastTheStagesSlotsIsRefused)
{
    // The last slots there are: cyan times yellow reaches the pixels.
    ASSERT_TRUE(ShaderPackTest_Load(file, {Ck36ShdSlotShader("13", "7")}));
    EXPECT_EQ(Real("shader_is_compiled", {Num(0)}), 1);
    EXPECT_EQ(DrawTintedAt(0), RGBA(0, 255, 0));
    Shader_FreeTable();

    const struct {
        const char *block, *mask, *fault;
    } cases[] = {
        {"14", "1", "constant buffer 0 is at slot 14, past the stage's 14 slots"},
        {"20", "1", "constant buffer 0 is at slot 20, past the stage's 14 slots"},
        {"4294967295", "1", "constant buffer 0 is at slot 4294967295, past the stage's 14 slots"},
        {"1", "16", "sampler 1 is at slot 16, past the stage's 16 slots"},
        {"1", "99", "sampler 1 is at slot 99, past the stage's 16 slots"},
    };
    int32_t round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        ++round;
        ErrorCapture errors;
        ASSERT_TRUE(ShaderPackTest_Load(file, {Ck36ShdSlotShader(c.block, c.mask)}));
        EXPECT_NE(errors.Text().find(c.fault), std::string::npos) << errors.Text();
        EXPECT_EQ(Real("shader_is_compiled", {Num(0)}), 0);
        // Selecting it reports its error; the sprite is drawn by the built-in
        // shaders in its own white.
        uint32_t pixel = 0;
        EXPECT_NE(DrawReportOf([&] { pixel = DrawTintedAt(4.0 * round); }), "");
        EXPECT_EQ(pixel, RGBA(255, 255, 255));
        Shader_FreeTable();
    }
}

}  // namespace
