// Array uniforms set through the built-in table and read back in the pixels a
// shader draws: each element of a short-vector or scalar array lands in the
// register the shader reads it from, values past the array or too few for one
// element are refused and leave what was there, an array never set reads
// zero, and a -1 handle or a setter after shader_reset writes nothing.
#include "BuiltinCalls.h"
#include "DrawReport.h"
#include "HitFlashShader.h"
#include "ShaderPackTest.h"
#include "SurfaceBuiltinTest.h"
#include "TestValues.h"
#include "core/Builtin_Names.h"

namespace Ck37Tex {

using builtincalls::NumArray;
using builtincalls::Real;
using testval::Num;
using testval::Str;

// Red from the second element of a vec2 array, green from the y of its last,
// blue from the last element of a float array: each std140 element sits in a
// 16-byte register of its own.
const char kCk37TexArrayPS[] =
    "#version 330 core\n"
    "#pragma gpu_cbuffer(Arrays, 1)\n"
    "#pragma gpu_texture(tx_BaseTexture, 0)\n"
    "layout(std140) uniform Arrays {\n"
    "  vec2 u_pair[4];\n"
    "  float u_f[3];\n"
    "} a;\n"
    "uniform sampler2D tx_BaseTexture;\n"
    "in vec4 v_colour;\n"
    "in vec2 v_uv;\n"
    "out vec4 SV_Target0;\n"
    "void main() {\n"
    "  SV_Target0 = vec4(a.u_pair[1].x, a.u_pair[3].y, a.u_f[2], texture(tx_BaseTexture, v_uv).a);\n"
    "}\n";

class Ck37TexArrayUniforms : public SurfaceBuiltinTest {
protected:
    void SetUp() override
    {
        SurfaceBuiltinTest::SetUp();
        if (Function_FindBuiltin("shader_set") < 0) Function_AddArea(BUILTIN_AREA_SHADERS);
        spr = ShaderPackTest_StartSprite();
        PackShader s = HitFlashShader();
        s.name = "sh_arrays";
        s.pixelSource = kCk37TexArrayPS;
        ASSERT_TRUE(ShaderPackTest_Load(file, {s}));
        pair = Real("shader_get_uniform", {Num(0), Str("u_pair")});
        floats = Real("shader_get_uniform", {Num(0), Str("u_f")});
        ASSERT_GE(pair, 0);
        ASSERT_GE(floats, 0);
    }
    void TearDown() override
    {
        ShaderPackTest_End();
        SurfaceBuiltinTest::TearDown();
        g_ErrorAbortRequested = false;
    }
    // The white sprite drawn 8 x 8 at (x, 4) on the 32 x 32 target; the colour
    // at its middle.
    uint32_t DrawAt(double x)
    {
        ShaderPackTest_DrawAt(spr, x);
        return Pixel(int(x) + 4, 8);
    }
    std::vector<uint8_t> file;
    int32_t spr = -1;
    double pair = -1, floats = -1;
};

TEST_F(Ck37TexArrayUniforms, ElementsLandWhereTheShaderReadsThem)
{
    CallBuiltin("shader_set", {Num(0)});
    // Never set: every element reads zero.
    EXPECT_EQ(DrawAt(0), RGBA(0, 0, 0));

    CallBuiltin("shader_set_uniform_f_array", {Num(pair), NumArray({0, 0, 1, 0, 0, 0, 0, 1})});
    CallBuiltin("shader_set_uniform_f_array", {Num(floats), NumArray({0, 0, 1})});
    EXPECT_EQ(DrawAt(8), RGBA(255, 255, 255));

    // Too many values for the array, too few for one element, a -1 handle:
    // each refused, the values stay.
    EXPECT_NE(DrawReportOf([&] {
                  CallBuiltin("shader_set_uniform_f_array", {Num(pair), NumArray({0, 0, 0, 0, 0, 0, 0, 0, 0, 0})});
              }).find("Array too large for shader"),
              std::string::npos);
    CallBuiltin("shader_set_uniform_f_array", {Num(pair), NumArray({0})});
    DrawReportOf([&] { CallBuiltin("shader_set_uniform_f_array", {Num(floats), NumArray({0, 0, 0, 0, 0})}); });
    CallBuiltin("shader_set_uniform_f", {Num(-1), Num(0)});
    EXPECT_EQ(DrawAt(16), RGBA(255, 255, 255));

    // Three values fill the first element and the x of the second.
    CallBuiltin("shader_set_uniform_f", {Num(pair), Num(1), Num(1), Num(0)});
    EXPECT_EQ(DrawAt(24), RGBA(0, 255, 255));

    // After a reset no shader takes the value; selected again, the shader
    // draws what it held.
    CallBuiltin("shader_reset", {});
    CallBuiltin("shader_set_uniform_f_array", {Num(floats), NumArray({0, 0, 0})});
    CallBuiltin("shader_set", {Num(0)});
    EXPECT_EQ(DrawAt(0), RGBA(0, 255, 255));
    CallBuiltin("shader_reset", {});
}

}  // namespace Ck37Tex
