// The light built-ins: both tables written by the definers, what scripts read
// back, the index refusals, and what a user shader's light uniforms receive.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "BuiltinCalls.h"
#include "GraphicsTestEnv.h"
#include "LightTableTest.h"
#include "Pack_ShaderBlob.h"
#include "TestValues.h"
#include "data/Header.h"
#include "render/Graphics_Lights.h"
#include "render/Graphics_RenderState.h"
#include "render/Graphics_ShaderAssets.h"
#include "render/Graphics_StateDirty.h"
#include "render/Graphics_States.h"
#include "render/Graphics_UserShader.h"
#include "render/Render_State.h"

namespace {

using builtincalls::Array;
using builtincalls::Real;
using testval::Num;

using LightBuiltinsTest = LightTableTest;

// Defining a light and switching it on are separate steps: the define call normalises the
// direction and leaves the light off, and only draw_light_enable changes the enabled flag in what
// scripts read and in the device table.
TEST_F(LightBuiltinsTest, ADirectionalLightReadsBackNegatedAndSwitchesOn)
{
    // Cleared first, so the SM_LIGHTS bit found below can only come from the define call.
    StateDirty::pending = 0;
    CallBuiltin("draw_light_define_direction", {Num(0), Num(0), Num(0), Num(2), Num(255)});
    EXPECT_NE(StateDirty::pending & SM_LIGHTS, 0u);
    const std::vector<double> got = Array("draw_light_get", {Num(0)});
    // The order is enabled, type (0 directional, 1 point), three direction or position components,
    // range (1 here for a directional light), colour. Direction (0, 0, 2) has length 2, so it
    // becomes (0, 0, 1) and reads back as z = -1. Colour 255 gains full alpha: 0xFF0000FF is
    // 4278190335.
    const std::vector<double> want = {0, 0, 0, 0, -1, 1, 4278190335.0};
    EXPECT_EQ(got, want);
    ASSERT_EQ(got.size(), 7u);
    // The vector comparison above treats -0.0 and 0.0 as equal, so the sign needs its own check.
    EXPECT_TRUE(std::signbit(got[2]));  // the negated zeros
    EXPECT_TRUE(std::signbit(got[3]));
    // The device table holds the unit direction itself.
    const GR_DeviceLight& d = g_Render.lights.device.lights[0];
    EXPECT_EQ(d.type, 0);
    EXPECT_FALSE(d.enabled);
    // For a directional light the first three posRange values hold the direction, not a position.
    EXPECT_EQ(d.posRange[2], 1.0f);
    // Red is the low byte of the colour, so 255 gives red 1.0 and green 0.0.
    EXPECT_EQ(d.colour[0], 1.0f);
    EXPECT_EQ(d.colour[1], 0.0f);

    CallBuiltin("draw_light_enable", {Num(0), Num(1)});
    EXPECT_EQ(Array("draw_light_get", {Num(0)})[0], 1.0);
    EXPECT_TRUE(g_Render.lights.device.lights[0].enabled);
}

TEST_F(LightBuiltinsTest, PointLightsUndefinedLightsAndRedefinition)
{
    CallBuiltin("draw_light_define_point", {Num(3), Num(10), Num(20), Num(30), Num(100), Num(16777215)});
    EXPECT_EQ(Array("draw_light_get", {Num(3)}), (std::vector<double>{0, 1, 10, 20, 30, 100, 4294967295.0}));
    // Light 5 is never defined here, so it still has the zeros SetUp wrote, its colour and alpha
    // included.
    EXPECT_EQ(Array("draw_light_get", {Num(5)}), (std::vector<double>{0, 0, 0, 0, 0, 0, 0}));

    // Redefined as directional: the script table drops the position, the
    // device table keeps the range.
    CallBuiltin("draw_light_define_direction", {Num(3), Num(3), Num(0), Num(4), Num(0x00FF00)});
    EXPECT_EQ(g_Render.lights.script.type[3], 0);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(g_Render.lights.script.posRange[3][k], 0.0f);
    // The 100 is left from the point definition above; a directional definition does not write the
    // range.
    EXPECT_EQ(g_Render.lights.device.lights[3].posRange[3], 100.0f);
    // (3, 0, 4) has length 5, giving (0.6, 0, 0.8) on the device and the negated values for
    // scripts.
    EXPECT_FLOAT_EQ(g_Render.lights.device.lights[3].posRange[0], 0.6f);
    const std::vector<double> got = Array("draw_light_get", {Num(3)});
    ASSERT_EQ(got.size(), 7u);
    EXPECT_NEAR(got[2], -0.6, 1e-6);
    EXPECT_NEAR(got[4], -0.8, 1e-6);
    EXPECT_EQ(got[6], double(0xFF00FF00u));

    // A zero direction is stored as zero, never as NaN.
    CallBuiltin("draw_light_define_direction", {Num(4), Num(0), Num(0), Num(0), Num(0)});
    // Dividing by the zero length would give NaN, and NaN compares unequal to 0.0, so these checks
    // would catch it.
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(g_Render.lights.script.direction[4][k], 0.0f);
        EXPECT_EQ(g_Render.lights.device.lights[4].posRange[k], 0.0f);
    }
}

TEST_F(LightBuiltinsTest, IndicesOutsideZeroToSevenAreRefused)
{
    struct Case {
        const char* name;
        std::vector<double> args;
    };
    const Case cases[] = {
        {"draw_light_define_direction", {8, 0, 0, 1, 255}},
        {"draw_light_define_direction", {-1, 0, 0, 1, 255}},
        {"draw_light_define_point", {8, 1, 2, 3, 4, 255}},
        {"draw_light_define_point", {-1, 1, 2, 3, 4, 255}},
        {"draw_light_enable", {8, 1}},
        {"draw_light_enable", {-1, 1}},
    };
    // A copy taken before the refused calls; the byte comparison after the loop shows a change to
    // any light or to the ambient colour.
    const GR_DeviceLightTable before = g_Render.lights.device;
    for (const Case& c : cases) {
        std::vector<RValue> args;
        for (double d : c.args) args.push_back(Num(d));
        CallBuiltin(c.name, std::move(args));
        EXPECT_TRUE(Reported("Light index out of range - must be between 0 and 7 (inclusive)")) << c.name;
    }
    EXPECT_EQ(memcmp(&before, &g_Render.lights.device, sizeof before), 0);
    // A refused index gives an empty array, unlike a valid but undefined light, which gives seven
    // zeros.
    EXPECT_TRUE(Array("draw_light_get", {Num(8)}).empty());
    EXPECT_TRUE(Reported("draw_light_get() - light index out of range"));
    EXPECT_TRUE(Array("draw_light_get", {}).empty());
    EXPECT_TRUE(Reported("draw_light_get() - wrong number of arguments - should take light index"));
}

TEST_F(LightBuiltinsTest, AmbientAndTheLightingSwitch)
{
    // The two tables disagree at start: white read back, black on the device.
    EXPECT_EQ(Real("draw_light_get_ambient"), 4294967295.0);
    EXPECT_EQ(g_Render.lights.device.ambient[0], 0.0f);
    EXPECT_EQ(g_Render.lights.device.ambient[3], 1.0f);
    // Each channel is 0x40, and 64 / 255 is about 0.2509804. Unlike a light's colour, the ambient
    // value reads back without an added alpha, while the device alpha stays 1.
    CallBuiltin("draw_light_define_ambient", {Num(0x404040)});
    EXPECT_EQ(Real("draw_light_get_ambient"), double(0x404040));
    for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(g_Render.lights.device.ambient[k], 0.2509804f);
    EXPECT_EQ(g_Render.lights.device.ambient[3], 1.0f);

    EXPECT_EQ(Real("draw_get_lighting"), 0.0);
    // 0.7 counts as on and 0.2 as off, so the argument is not simply truncated to an integer.
    // Render state 21 has to follow the value scripts read.
    CallBuiltin("draw_set_lighting", {Num(0.7)});
    EXPECT_EQ(Real("draw_get_lighting"), 1.0);
    EXPECT_EQ(g_RenderStateManager.GetRenderState(21), 1u);
    CallBuiltin("draw_set_lighting", {Num(0.2)});
    EXPECT_EQ(Real("draw_get_lighting"), 0.0);
    EXPECT_EQ(g_RenderStateManager.GetRenderState(21), 0u);
}

// A pixel stage that reads the light directions (so they stay in its uniforms).
const char kLightPS[] =
    "#version 330 core\n"
    "#pragma gpu_cbuffer(Lights, 1)\n"
    "#pragma gpu_texture(tx_BaseTexture, 0)\n"
    "layout(std140) uniform Lights {\n"
    "  vec4 tx_Lights_Direction[8];\n"
    "} l;\n"
    "uniform sampler2D tx_BaseTexture;\n"
    "in vec4 v_colour;\n"
    "in vec2 v_uv;\n"
    "out vec4 SV_Target0;\n"
    "void main() {\n"
    "  SV_Target0 = v_colour * texture(tx_BaseTexture, v_uv) + l.tx_Lights_Direction[0] + l.tx_Lights_Direction[7];\n"
    "}\n";

// The outputs v_colour and v_uv must match the pixel stage's inputs by name and type, or the two
// stages do not link.
const char kLightVS[] =
    "#version 330 core\n"
    "in vec3 POSITION0;\n"
    "in vec4 COLOR0;\n"
    "in vec2 TEXCOORD0;\n"
    "out vec4 v_colour;\n"
    "out vec2 v_uv;\n"
    "void main() {\n"
    "  gl_Position = vec4(POSITION0, 1.0);\n"
    "  v_colour = COLOR0;\n"
    "  v_uv = TEXCOORD0;\n"
    "}\n";

TEST_F(LightBuiltinsTest, AUserShaderReceivesTheScriptTable)
{
    // The record below points into these vectors without copying at assignment, so they are
    // declared first and outlive it.
    std::vector<uint8_t> vs, ps;
    std::string error;
    ASSERT_TRUE(Pack_ShaderStageBlob(kLightVS, true, vs, &error)) << error;
    ASSERT_TRUE(Pack_ShaderStageBlob(kLightPS, false, ps, &error)) << error;
    CShader record;
    record.name = "sh_lights";
    record.vertexBlob = vs.data();
    record.vertexBlobSize = uint32_t(vs.size());
    record.pixelBlob = ps.data();
    record.pixelBlobSize = uint32_t(ps.size());
    ASSERT_TRUE(Shader_Create(&record)) << (record.errorText ? record.errorText : "");
    ASSERT_GE(record.uLightsDirection, 0);

    CallBuiltin("draw_light_define_direction", {Num(0), Num(0), Num(0), Num(2), Num(255)});
    // Lights 0 and 7 are the two ends of the uniform array, so a wrong stride or a short copy
    // would show.
    CallBuiltin("draw_light_define_direction", {Num(7), Num(0), Num(-3), Num(0), Num(255)});
    // The commit comes after both definitions, so the uniforms it fills can include them.
    Shader_SetPending(&record);
    Shader_CommitPending();
    int32_t size = 0;
    const uint8_t* bytes = GRShader_UniformBytes(record.shaderIndex, record.uLightsDirection, &size);
    ASSERT_NE(bytes, nullptr);
    // Eight vec4 values of 16 bytes make 128 bytes, exactly the 32 floats copied next; a smaller
    // block would be read past its end.
    ASSERT_EQ(size, 8 * 16);
    float v[32];
    memcpy(v, bytes, sizeof v);
    // The shader gets the negated directions of the script table: (0, -3, 0) becomes y = 1. The
    // fourth component is 1.
    const float want0[4] = {-0.0f, -0.0f, -1.0f, 1.0f}, want7[4] = {-0.0f, 1.0f, -0.0f, 1.0f};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(v[k], want0[k]) << k;
        // Four floats per light put light 7 at float 28.
        EXPECT_EQ(v[28 + k], want7[k]) << k;
    }
    // The record is a local, so it is taken out of use before its shader and its own data are
    // freed.
    Shader_SetPending(nullptr);
    Shader_CommitPending();
    GRShader_FreeAll();
    Shader_FreeRecord(&record);
}

}  // namespace
