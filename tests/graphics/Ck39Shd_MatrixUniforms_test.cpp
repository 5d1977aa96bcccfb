// Matrix uniforms narrower than four rows set through the built-in table and
// read back in the pixels a shader draws: in the block each column of a mat2
// or mat3 (and of every element of a mat3 array) takes a 16-byte register of
// its own, so the values a script gives column by column must land there,
// whether they come as a plain array, as one to four values, as 4 x 4
// matrices or as the world matrix; values past the uniform stay out of the
// uniform after it.
#include "BuiltinCalls.h"
#include "DrawReport.h"
#include "HitFlashShader.h"
#include "ShaderPackTest.h"
#include "SurfaceBuiltinTest.h"
#include "TestValues.h"
#include "core/Builtin_Names.h"
#include "render/Graphics_UserShader.h"

namespace Ck39Shd {

using builtincalls::NumArray;
using builtincalls::Real;
using testval::Num;
using testval::Str;

// Red: every entry [c][r] of u_m3 is base.x + 3c + r; green: every entry of
// u_m2 is base.y + 2c + r; blue: every entry of element e of u_m3s is
// base.z + 9e + 3c + r.
const char kCk39ShdMatrixPS[] =
    "#version 330 core\n"
    "#pragma gpu_cbuffer(Mats, 1)\n"
    "#pragma gpu_texture(tx_BaseTexture, 0)\n"
    "layout(std140) uniform Mats {\n"
    "  vec4 u_base;\n"
    "  mat3 u_m3;\n"
    "  mat2 u_m2;\n"
    "  mat3 u_m3s[2];\n"
    "} a;\n"
    "uniform sampler2D tx_BaseTexture;\n"
    "in vec4 v_colour;\n"
    "in vec2 v_uv;\n"
    "out vec4 SV_Target0;\n"
    "void main() {\n"
    "  float ok3 = 1.0, ok2 = 1.0, okArray = 1.0;\n"
    "  for (int c = 0; c < 3; ++c)\n"
    "    for (int r = 0; r < 3; ++r) {\n"
    "      if (a.u_m3[c][r] != a.u_base.x + float(c * 3 + r)) ok3 = 0.0;\n"
    "      if (a.u_m3s[0][c][r] != a.u_base.z + float(c * 3 + r)) okArray = 0.0;\n"
    "      if (a.u_m3s[1][c][r] != a.u_base.z + float(9 + c * 3 + r)) okArray = 0.0;\n"
    "    }\n"
    "  for (int c = 0; c < 2; ++c)\n"
    "    for (int r = 0; r < 2; ++r)\n"
    "      if (a.u_m2[c][r] != a.u_base.y + float(c * 2 + r)) ok2 = 0.0;\n"
    "  SV_Target0 = vec4(ok3, ok2, okArray, texture(tx_BaseTexture, v_uv).a);\n"
    "}\n";

// first, first + 1, ... (count values).
std::vector<double> Ck39ShdRun(double first, int count)
{
    std::vector<double> v;
    for (int k = 0; k < count; ++k) v.push_back(first + k);
    return v;
}

// 4 x 4 matrices (16 values each, column after column) whose upper-left
// columns x rows entries run from `first` column by column; the rest is junk.
std::vector<double> Ck39ShdMatrices(double first, int matrices, int columns, int rows)
{
    std::vector<double> v(size_t(matrices) * 16, -7.0);
    double next = first;
    for (int m = 0; m < matrices; ++m)
        for (int c = 0; c < columns; ++c)
            for (int r = 0; r < rows; ++r) v[size_t(m * 16 + c * 4 + r)] = next++;
    return v;
}

class Ck39ShdMatrixUniforms : public SurfaceBuiltinTest {
protected:
    void SetUp() override
    {
        SurfaceBuiltinTest::SetUp();
        if (Function_FindBuiltin("shader_set") < 0) Function_AddArea(BUILTIN_AREA_SHADERS);
        spr = ShaderPackTest_StartSprite();
        PackShader s = HitFlashShader();
        s.name = "sh_matrices";
        s.pixelSource = kCk39ShdMatrixPS;
        ASSERT_TRUE(ShaderPackTest_Load(file, {s}));
        for (int k = 0; k < 4; ++k) {
            handle[k] = Real("shader_get_uniform", {Num(0), Str(kNames[k])});
            ASSERT_GE(handle[k], 0) << kNames[k];
        }
        CallBuiltin("shader_set", {Num(0)});
        CallBuiltin("shader_set_uniform_f_array", {Num(handle[kBase]), NumArray({1, 20, 40, 0})});
    }
    void TearDown() override
    {
        CallBuiltin("shader_reset", {});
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
    void SetArray(int which, const std::vector<double>& values)
    {
        CallBuiltin("shader_set_uniform_f_array", {Num(handle[which]), NumArray(values)});
    }
    enum { kBase, kM3, kM2, kM3s };
    static constexpr const char* kNames[4] = {"u_base", "u_m3", "u_m2", "u_m3s"};
    std::vector<uint8_t> file;
    int32_t spr = -1;
    double handle[4] = {-1, -1, -1, -1};
};

TEST_F(Ck39ShdMatrixUniforms, ArrayValuesFillOneColumnARegister)
{
    // Never set: no matrix matches.
    EXPECT_EQ(DrawAt(0), RGBA(0, 0, 0));
    SetArray(kM3, Ck39ShdRun(1, 9));
    SetArray(kM2, Ck39ShdRun(20, 4));
    SetArray(kM3s, Ck39ShdRun(40, 18));
    EXPECT_EQ(DrawAt(8), RGBA(255, 255, 255));

    // In the buffer's bytes each column starts a register of its own.
    const CShader* record = Shader_Get(0);
    ASSERT_NE(record, nullptr);
    int32_t size = 0;
    const uint8_t* bytes = GRShader_UniformBytes(record->shaderIndex, int32_t(handle[kM3]), &size);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(size, 48);
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r) {
            float v = 0;
            memcpy(&v, bytes + c * 16 + r * 4, 4);
            EXPECT_EQ(v, float(1 + c * 3 + r)) << c << " " << r;
        }
}

TEST_F(Ck39ShdMatrixUniforms, FourValuesAndFourByFourMatricesGiveTheirLeadingColumns)
{
    SetArray(kM3, Ck39ShdRun(1, 9));
    SetArray(kM2, Ck39ShdRun(0, 4));
    SetArray(kM3s, Ck39ShdRun(0, 18));
    EXPECT_EQ(DrawAt(0), RGBA(255, 0, 0));

    // Four values make a whole mat2.
    CallBuiltin("shader_set_uniform_f", {Num(handle[kM2]), Num(20), Num(21), Num(22), Num(23)});
    // Each 4 x 4 matrix gives its upper-left 3 x 3 to one element.
    CallBuiltin("shader_set_uniform_matrix_array", {Num(handle[kM3s]), NumArray(Ck39ShdMatrices(40, 2, 3, 3))});
    EXPECT_EQ(DrawAt(8), RGBA(255, 255, 255));

    // The world matrix's upper-left 3 x 3, taken when the call is made.
    SetArray(kM3, Ck39ShdRun(0, 9));
    EXPECT_EQ(DrawAt(16), RGBA(0, 255, 255));
    CallBuiltin("matrix_set", {Num(2), NumArray(Ck39ShdMatrices(1, 1, 3, 3))});
    CallBuiltin("shader_set_uniform_matrix", {Num(handle[kM3])});
    CallBuiltin("matrix_set", {Num(2), NumArray({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1})});
    EXPECT_EQ(DrawAt(24), RGBA(255, 255, 255));
}

TEST_F(Ck39ShdMatrixUniforms, ValuesPastAMatrixStayOutOfTheNextUniform)
{
    SetArray(kM3, Ck39ShdRun(1, 9));
    SetArray(kM3s, Ck39ShdRun(40, 18));
    // Six values for a mat2: reported, the first four taken, none reaching u_m3s.
    EXPECT_NE(DrawReportOf([&] { SetArray(kM2, {20, 21, 22, 23, 90, 91}); }).find("Array too large for shader"),
              std::string::npos);
    EXPECT_EQ(DrawAt(0), RGBA(255, 255, 255));
    // Twelve for a mat3 likewise: u_m2 after it keeps its values.
    EXPECT_NE(DrawReportOf([&] { SetArray(kM3, Ck39ShdRun(1, 12)); }).find("Array too large for shader"),
              std::string::npos);
    EXPECT_EQ(DrawAt(8), RGBA(255, 255, 255));
    // Five 4 x 4 matrices for the two-element array: the two that fit are taken.
    EXPECT_EQ(DrawReportOf([&] {
                  CallBuiltin("shader_set_uniform_matrix_array",
                              {Num(handle[kM3s]), NumArray(Ck39ShdMatrices(40, 5, 3, 3))});
              }),
              "");
    EXPECT_EQ(DrawAt(16), RGBA(255, 255, 255));
}

}  // namespace Ck39Shd
