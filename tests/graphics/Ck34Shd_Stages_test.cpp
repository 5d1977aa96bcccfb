// Shader uniforms as the two stages read them, checked in the pixels a sprite
// drawn through the shader leaves: a uniform block both stages declare, a
// vertex-stage uniform with the base texture on a second sampler, and the
// engine's light uniforms as a user shader reads them.
#include <cstring>

#include "BuiltinCalls.h"
#include "HitFlashShader.h"
#include "ShaderPackTest.h"
#include "SurfaceBuiltinTest.h"
#include "TestValues.h"
#include "core/Builtin_Names.h"
#include "data/Wad.h"
#include "render/Graphics_Device.h"
#include "render/Graphics_DeviceLife.h"
#include "render/Graphics_Primitive.h"
#include "render/Graphics_RenderTarget.h"
#include "render/Graphics_ShaderAssets.h"
#include "render/Graphics_TextureTable.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Main.h"

namespace ck34shd {

using builtincalls::Real;
using testval::Num;
using testval::Str;

// The hit-flash vertex stage, moved by u_move of a block the pixel stage
// declares too.
const char kCk34ShdSharedVS[] =
    "#version 330 core\n"
    "#pragma gpu_cbuffer(Matrices, 0)\n"
    "#pragma gpu_cbuffer(Shared, 1)\n"
    "layout(std140) uniform Matrices {\n"
    "  mat4 tx_Matrices[5];\n"
    "} m;\n"
    "layout(std140) uniform Shared {\n"
    "  vec4 u_move;\n"
    "  vec4 u_tint;\n"
    "} sh;\n"
    "in vec3 POSITION0;\n"
    "in vec4 COLOR0;\n"
    "in vec2 TEXCOORD0;\n"
    "out vec4 v_colour;\n"
    "out vec2 v_uv;\n"
    "void main() {\n"
    "  gl_Position = m.tx_Matrices[4] * vec4(POSITION0 + sh.u_move.xyz, 1.0);\n"
    "  v_colour = COLOR0;\n"
    "  v_uv = TEXCOORD0;\n"
    "}\n";

const char kCk34ShdSharedPS[] =
    "#version 330 core\n"
    "#pragma gpu_cbuffer(Shared, 1)\n"
    "#pragma gpu_texture(tx_BaseTexture, 0)\n"
    "layout(std140) uniform Shared {\n"
    "  vec4 u_move;\n"
    "  vec4 u_tint;\n"
    "} sh;\n"
    "uniform sampler2D tx_BaseTexture;\n"
    "in vec4 v_colour;\n"
    "in vec2 v_uv;\n"
    "out vec4 SV_Target0;\n"
    "void main() { SV_Target0 = sh.u_tint * texture(tx_BaseTexture, v_uv); }\n";

// The base texture on sampler 1, a second texture on sampler 0, times u_tint.
const char kCk34ShdSecondSlotPS[] =
    "#version 330 core\n"
    "#pragma gpu_cbuffer(Tint, 1)\n"
    "#pragma gpu_texture(u_mask, 0)\n"
    "#pragma gpu_texture(tx_BaseTexture, 1)\n"
    "layout(std140) uniform Tint {\n"
    "  vec4 u_tint;\n"
    "} t;\n"
    "uniform sampler2D u_mask;\n"
    "uniform sampler2D tx_BaseTexture;\n"
    "in vec4 v_colour;\n"
    "in vec2 v_uv;\n"
    "out vec4 SV_Target0;\n"
    "void main() { SV_Target0 = t.u_tint * texture(tx_BaseTexture, v_uv) * texture(u_mask, v_uv); }\n";

// One of the engine's light uniforms, picked by u_pick, as the colour.
const char kCk34ShdLightsPS[] =
    "#version 330 core\n"
    "#pragma gpu_cbuffer(Lights, 1)\n"
    "#pragma gpu_texture(tx_BaseTexture, 0)\n"
    "layout(std140) uniform Lights {\n"
    "  vec4 tx_AmbientColour;\n"
    "  vec4 tx_Lights_Colour[8];\n"
    "  vec4 tx_Lights_PosRange[8];\n"
    "  int tx_LightingEnabled;\n"
    "  int u_pick;\n"
    "} l;\n"
    "uniform sampler2D tx_BaseTexture;\n"
    "in vec4 v_colour;\n"
    "in vec2 v_uv;\n"
    "out vec4 SV_Target0;\n"
    "void main() {\n"
    "  vec4 c = l.u_pick == 0 ? l.tx_AmbientColour\n"
    "         : l.u_pick == 1 ? l.tx_Lights_Colour[1]\n"
    "         : l.u_pick == 2 ? l.tx_Lights_Colour[2]\n"
    "         : l.u_pick == 3 ? l.tx_Lights_PosRange[1] / 255.0\n"
    "         : vec4(float(l.tx_LightingEnabled), 0.0, 0.0, 1.0);\n"
    "  SV_Target0 = vec4(c.rgb, 1.0) * texture(tx_BaseTexture, v_uv);\n"
    "}\n";

class Ck34ShdStages : public SurfaceBuiltinTest {
protected:
    void SetUp() override
    {
        SurfaceBuiltinTest::SetUp();
        if (Function_FindBuiltin("shader_set") < 0) Function_AddArea(BUILTIN_AREA_SHADERS);
        spr = ShaderPackTest_StartSprite();
    }
    void TearDown() override
    {
        ShaderPackTest_End();
        SurfaceBuiltinTest::TearDown();
        g_ErrorAbortRequested = false;
    }
    // Packs the shader into a data file and reads its shader chunk.
    void Load(const char* pixel, const char* vertex = nullptr)
    {
        PackShader s = HitFlashShader();
        s.name = "sh_ck34";
        s.pixelSource = pixel;
        if (vertex) s.vertexSource = vertex;
        ASSERT_TRUE(ShaderPackTest_Load(file, {s}));
        ASSERT_EQ(Real("shader_is_compiled", {Num(0)}), 1);
    }
    static double Uniform(const char* name) { return Real("shader_get_uniform", {Num(0), Str(name)}); }
    // The white sprite drawn 8 x 8 at (x, 4).
    void DrawAt(double x) { ShaderPackTest_DrawAt(spr, x); }
    std::vector<uint8_t> file;
    int32_t spr = -1;
};

// A block that both stages declare is one block of the program: the values a
// script sets reach the vertex stage (the sprite moves) and the pixel stage
// (it is tinted), and stay there across a reset of the shader and of the
// device.
TEST_F(Ck34ShdStages, ABlockBothStagesDeclareTakesTheScriptsValues)
{
    Load(kCk34ShdSharedPS, kCk34ShdSharedVS);
    const double move = Uniform("u_move"), tint = Uniform("u_tint");
    ASSERT_GE(move, 0);
    ASSERT_GE(tint, 0);
    CallBuiltin("shader_set", {Num(0)});
    CallBuiltin("shader_set_uniform_f", {Num(tint), Num(0), Num(1), Num(0), Num(1)});
    CallBuiltin("shader_set_uniform_f", {Num(move), Num(10), Num(0), Num(0)});
    DrawAt(0);
    EXPECT_EQ(Pixel(4, 8), RGBA(0, 0, 0));
    EXPECT_EQ(Pixel(14, 8), RGBA(0, 255, 0));
    CallBuiltin("shader_reset", {});
    CallBuiltin("draw_clear_alpha", {Num(0), Num(0)});
    CallBuiltin("shader_set", {Num(0)});
    CallBuiltin("shader_set_uniform_f", {Num(tint), Num(1), Num(0), Num(0), Num(1)});
    DrawAt(8);
    EXPECT_EQ(Pixel(12, 8), 0u);
    EXPECT_EQ(Pixel(22, 8), RGBA(255, 0, 0));
    CallBuiltin("shader_reset", {});

    // The device goes and comes back: the shader is made again from its
    // blobs and keeps the values set.
    GR_Target_Reset();
    GR_Device_Detach();
    ASSERT_TRUE(GR_Device_Attach(TestGL::device, TestGL::context, nullptr, nullptr, W, H));
    TestStates_SendDefaults();
    GR_Target_Set(0, target);
    GR_D3D_SetViewPort(0, 0, W, H);
    SetPixelProjection();
    GR_Clear(0, 1.0f, 1);
    CallBuiltin("shader_set", {Num(0)});
    DrawAt(0);
    EXPECT_EQ(Pixel(4, 8), 0u);
    EXPECT_EQ(Pixel(14, 8), RGBA(255, 0, 0));
    CallBuiltin("shader_reset", {});
}

// The base texture goes to the sampler the shader names for it, the other
// sampler takes what texture_set_stage binds, and a draw with the built-in
// shaders after the reset still shows the sprite's own texels.
TEST_F(Ck34ShdStages, TheBaseTextureOnASecondSampler)
{
    Load(kCk34ShdSecondSlotPS);
    const double tint = Uniform("u_tint");
    ASSERT_EQ(Real("shader_get_sampler_index", {Num(0), Str("u_mask")}), 0);
    ASSERT_EQ(Real("shader_get_sampler_index", {Num(0), Str("tx_BaseTexture")}), 1);
    const std::vector<uint32_t> green(16, RGBA(0, 255, 0));
    const int32_t mask = GR_Texture_Create(4, 4, green.data(), uint32_t(green.size() * 4), 6);
    ASSERT_GE(mask, 0);
    CallBuiltin("shader_set", {Num(0)});
    CallBuiltin("shader_set_uniform_f", {Num(tint), Num(1), Num(1), Num(1), Num(1)});
    CallBuiltin("texture_set_stage", {Num(0), Num(mask)});
    DrawAt(0);
    EXPECT_EQ(Pixel(4, 8), RGBA(0, 255, 0));
    CallBuiltin("shader_reset", {});
    DrawAt(10);
    EXPECT_EQ(Pixel(14, 8), RGBA(255, 255, 255));
    GR_Texture_Free(mask);
}

// The light uniforms a user shader gets when it is made current: the ambient
// colour's bytes, each light's colour times its switch, its position and
// range, and the lighting switch.
TEST_F(Ck34ShdStages, TheEngineLightUniformsAsAUserShaderReadsThem)
{
    if (Function_FindBuiltin("draw_light_define_ambient") < 0) EnterBuiltinArea(BUILTIN_AREA_3D);
    Load(kCk34ShdLightsPS);
    CallBuiltin("draw_light_define_ambient", {Num(0x4080C0)});
    CallBuiltin("draw_light_define_point", {Num(1), Num(10), Num(20), Num(30), Num(40), Num(0x00FF80)});
    CallBuiltin("draw_light_define_point", {Num(2), Num(0), Num(0), Num(0), Num(40), Num(0xFFFFFF)});
    CallBuiltin("draw_light_enable", {Num(1), Num(1)});
    CallBuiltin("draw_light_enable", {Num(2), Num(0)});
    CallBuiltin("draw_set_lighting", {Num(1)});
    CallBuiltin("shader_set", {Num(0)});
    const double pick = Uniform("u_pick");
    ASSERT_GE(pick, 0);
    const uint32_t expected[] = {RGBA(0xC0, 0x80, 0x40), RGBA(0x80, 0xFF, 0x00), RGBA(0, 0, 0), RGBA(10, 20, 30),
                                 RGBA(255, 0, 0)};
    for (int32_t p = 0; p < 5; ++p) {
        SCOPED_TRACE(p);
        CallBuiltin("shader_set_uniform_i", {Num(pick), Num(p)});
        DrawAt(0);
        EXPECT_EQ(Pixel(4, 8), expected[p]);
    }
    CallBuiltin("shader_reset", {});
    CallBuiltin("draw_set_lighting", {Num(0)});
    CallBuiltin("draw_light_enable", {Num(1), Num(0)});
    CallBuiltin("draw_light_define_ambient", {Num(0)});
}

}  // namespace ck34shd
