// Sampler states of a stage other than 0, seen through a shader that reads a
// second texture there: addressing and filtering per stage, through the state
// stack and a state map.
#include <cstring>

#include "BuiltinCalls.h"
#include "GraphicsTestEnv.h"
#include "HitFlashShader.h"
#include "ShaderPackTest.h"
#include "TestValues.h"
#include "core/Builtin_Names.h"
#include "data/Header.h"
#include "data/Wad.h"
#include "library/DsMap.h"
#include "render/Graphics_Primitive.h"
#include "render/Graphics_RenderState.h"
#include "render/Graphics_RenderTarget.h"
#include "render/Graphics_ShaderAssets.h"
#include "render/Graphics_TextureTable.h"
#include "render/Graphics_UserShader.h"
#include "render/Render_State.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Main.h"

namespace {
using builtincalls::Real;
using testval::Num;
using testval::Str;

// The base texture times the texel of a second sampler at twice the
// coordinates, so that the second stage's addressing shows past u = 1.
const char kCk34MaskPS[] =
    "#version 330 core\n"
    "#pragma gpu_texture(tx_BaseTexture, 0)\n"
    "#pragma gpu_texture(sampler__u_mask, 1)\n"
    "uniform sampler2D tx_BaseTexture;\n"
    "uniform sampler2D sampler__u_mask;\n"
    "in vec4 v_colour;\n"
    "in vec2 v_uv;\n"
    "out vec4 SV_Target0;\n"
    "void main() { SV_Target0 = texture(tx_BaseTexture, v_uv) * texture(sampler__u_mask, v_uv * 2.0); }\n";

class Ck34GpuSamplerStagesTest : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        m_version2 = g_GameHeader.version2;
        g_GameHeader.version2 = true;
        if (Function_FindBuiltin("draw_sprite_ext") < 0) EnterBuiltinArea(BUILTIN_AREA_GRAPHIC);
        if (Function_FindBuiltin("shader_set") < 0) Function_AddArea(BUILTIN_AREA_SHADERS);
        if (Function_FindBuiltin("gpu_set_blendmode") < 0) EnterBuiltinArea(BUILTIN_AREA_3D);
        g_RenderStateManager.InitDefaults();
        GR_RenderState_InstallHooks();
        spr = ShaderPackTest_StartSprite();
        PackShader s = HitFlashShader();
        s.name = "sh_mask";
        s.pixelSource = kCk34MaskPS;
        ASSERT_TRUE(ShaderPackTest_Load(file, {s}));
        sampler = int32_t(Real("shader_get_sampler_index", {Num(0), Str("u_mask")}));
        const uint32_t pixels[2] = {RGBA(255, 0, 0), RGBA(0, 0, 255)};
        mask = GR_Texture_Create(2, 1, pixels, 8, 6);
    }
    void TearDown() override
    {
        CallBuiltin("texture_set_stage", {Num(sampler), Num(-1)});
        if (mask >= 0) GR_Texture_Free(mask);
        ShaderPackTest_End();
        g_RenderStateManager.InitDefaults();
        g_GameHeader.version2 = m_version2;
        RenderTest::TearDown();
        g_ErrorAbortRequested = false;
    }
    // The sprite drawn 32 x 32 through the shader, the mask on its stage: the
    // mask's u runs from 0 to 2 across the target, red then blue texel.
    void Draw()
    {
        GR_Clear(RGBA(0, 255, 0, 255), 1.0f, 3);
        CallBuiltin("shader_set", {Num(0)});
        CallBuiltin("texture_set_stage", {Num(sampler), Num(mask)});
        CallBuiltin("draw_sprite_ext",
                    {Num(spr), Num(0), Num(0), Num(0), Num(8), Num(8), Num(0), Num(0xFFFFFF), Num(1)});
        CallBuiltin("shader_reset", {});
    }
    std::vector<uint8_t> file;
    int32_t spr = -1, sampler = -1, mask = -1;
    bool m_version2 = false;
};

// The sampler states of one stage act on the texture a shader reads from that
// stage, whatever stage 0 has: addressing (wrap past u = 1, else the edge
// texel), filtering (the texel boundary mixed or not), and both put back by
// gpu_pop_state and by a state map.
TEST_F(Ck34GpuSamplerStagesTest, AStagesStatesActOnTheShadersSamplerThere)
{
    ASSERT_EQ(sampler, 1);
    const uint32_t red = RGBA(255, 0, 0), blue = RGBA(0, 0, 255);
    CallBuiltin("gpu_set_tex_filter", {Num(0)});
    CallBuiltin("gpu_set_tex_repeat", {Num(1)});
    Draw();
    EXPECT_EQ(Pixel(7, 4), red);
    EXPECT_EQ(Pixel(8, 4), blue);
    EXPECT_EQ(Pixel(17, 4), red);  // wrapped
    EXPECT_EQ(Pixel(31, 4), blue);

    CallBuiltin("gpu_set_tex_repeat_ext", {Num(1), Num(0)});
    Draw();
    EXPECT_EQ(Pixel(17, 4), blue);  // clamped to the edge texel
    CallBuiltin("gpu_set_tex_filter_ext", {Num(1), Num(1)});
    Draw();
    for (int x : {7, 8}) {
        const uint32_t p = Pixel(x, 4);
        EXPECT_GT(p & 0xFF, 60u) << x;
        EXPECT_GT((p >> 16) & 0xFF, 60u) << x;
    }
    // Stage 0's states leave stage 1 alone.
    CallBuiltin("gpu_set_tex_filter_ext", {Num(1), Num(0)});
    CallBuiltin("gpu_set_tex_filter_ext", {Num(0), Num(1)});
    CallBuiltin("gpu_set_tex_repeat_ext", {Num(0), Num(1)});
    Draw();
    EXPECT_EQ(Pixel(7, 4), red);
    EXPECT_EQ(Pixel(17, 4), blue);

    // Changed while the shader is set and the mask bound, before the draw.
    CallBuiltin("shader_set", {Num(0)});
    CallBuiltin("texture_set_stage", {Num(sampler), Num(mask)});
    GR_Clear(RGBA(0, 255, 0, 255), 1.0f, 3);
    CallBuiltin("gpu_set_tex_repeat_ext", {Num(1), Num(1)});
    CallBuiltin("draw_sprite_ext", {Num(spr), Num(0), Num(0), Num(0), Num(8), Num(8), Num(0), Num(0xFFFFFF), Num(1)});
    CallBuiltin("shader_reset", {});
    EXPECT_EQ(Pixel(17, 4), red);

    // Pushed and popped, saved and restored.
    CallBuiltin("gpu_set_tex_repeat_ext", {Num(1), Num(0)});
    CallBuiltin("gpu_push_state", {});
    CallBuiltin("gpu_set_tex_repeat_ext", {Num(1), Num(1)});
    Draw();
    EXPECT_EQ(Pixel(17, 4), red);
    CallBuiltin("gpu_pop_state", {});
    Draw();
    EXPECT_EQ(Pixel(17, 4), blue);
    const double map = Real("gpu_get_state");
    CallBuiltin("gpu_set_tex_repeat", {Num(1)});
    Draw();
    EXPECT_EQ(Pixel(17, 4), red);
    CallBuiltin("gpu_set_state", {Num(map)});
    Draw();
    EXPECT_EQ(Pixel(17, 4), blue);
    DsMap_DestroyIndex(int32_t(map));
}

}  // namespace
