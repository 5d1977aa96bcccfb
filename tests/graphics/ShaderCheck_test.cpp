// Shader built-ins called as game code calls them, with what the draw then
// shows: uniform values reaching the pixels, and bad handles, names, counts,
// arrays and sampler indices refused without harm.
#include <cstring>

#include "BuiltinCalls.h"
#include "DrawReport.h"
#include "GraphicsTestEnv.h"
#include "HitFlashShader.h"
#include "ShaderPackTest.h"
#include "TestValues.h"
#include "core/Builtin_Names.h"
#include "data/Wad.h"
#include "render/Graphics_Primitive.h"
#include "render/Graphics_ShaderAssets.h"
#include "render/Graphics_TextureTable.h"
#include "render/Graphics_UserShader.h"
#include "render/Render_State.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Main.h"

namespace shader_check_test {

using builtincalls::NumArray;
using builtincalls::Real;
using testval::Num;
using testval::Str;

// Draws the texel times u_tint times the texel of a second sampler.
const char kTintPS[] =
    "#version 330 core\n"
    "#pragma gpu_cbuffer(Tint, 1)\n"
    "#pragma gpu_texture(tx_BaseTexture, 0)\n"
    "#pragma gpu_texture(sampler__u_mask, 1)\n"
    "layout(std140) uniform Tint {\n"
    "  vec4 u_tint;\n"
    "  vec2 u_pairs[2];\n"
    "} t;\n"
    "uniform sampler2D tx_BaseTexture;\n"
    "uniform sampler2D sampler__u_mask;\n"
    "in vec4 v_colour;\n"
    "in vec2 v_uv;\n"
    "out vec4 SV_Target0;\n"
    "void main() { SV_Target0 = t.u_tint * texture(tx_BaseTexture, v_uv) * texture(sampler__u_mask, v_uv); }\n";

class ShaderCheckTest : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        if (Function_FindBuiltin("shader_set") < 0) {
            EnterBuiltinArea(BUILTIN_AREA_GRAPHIC);
            Function_AddArea(BUILTIN_AREA_SHADERS);
        }
        spr = ShaderPackTest_StartSprite();
        PackShader tint = HitFlashShader();
        tint.name = "sh_tint";
        tint.pixelSource = kTintPS;
        ASSERT_TRUE(ShaderPackTest_Load(file, {tint}));
        tintHandle = int32_t(Real("shader_get_uniform", {Num(0), Str("u_tint")}));
        pairsHandle = int32_t(Real("shader_get_uniform", {Num(0), Str("u_pairs")}));
        maskSampler = int32_t(Real("shader_get_sampler_index", {Num(0), Str("u_mask")}));
        white = Solid(RGBA(255, 255, 255));
        green = Solid(RGBA(0, 255, 0));
    }
    int32_t Solid(uint32_t rgba)
    {
        const std::vector<uint32_t> pixels(16, rgba);
        return GR_Texture_Create(4, 4, pixels.data(), uint32_t(pixels.size() * 4), 6);
    }
    // The shader selected with a white mask and the tint given.
    void Select(double r, double g, double b)
    {
        CallBuiltin("shader_set", {Num(0)});
        CallBuiltin("texture_set_stage", {Num(maskSampler), Num(white)});
        CallBuiltin("shader_set_uniform_f", {Num(tintHandle), Num(r), Num(g), Num(b), Num(1)});
    }
    void TearDown() override
    {
        CallBuiltin("texture_set_stage", {Num(maskSampler), Num(-1)});
        for (int32_t id : {white, green})
            if (id >= 0) GR_Texture_Free(id);
        ShaderPackTest_End();
        RenderTest::TearDown();
        g_ErrorAbortRequested = false;
    }
    // The sprite drawn 8 x 8 at (x, 4); the colour at its middle.
    uint32_t DrawAt(double x)
    {
        ShaderPackTest_DrawAt(spr, x);
        return Pixel(int(x) + 4, 8);
    }
    std::vector<uint8_t> file;
    int32_t spr = -1;
    int32_t tintHandle = -1, pairsHandle = -1, maskSampler = -1;
    int32_t white = -1, green = -1;
};

// What the uniform setters write is what the next draw shows; an array longer
// than the uniform is reported and only the uniform's own values are taken.
TEST_F(ShaderCheckTest, UniformValuesReachThePixels)
{
    ASSERT_GE(tintHandle, 0);
    Select(1, 0, 0);
    EXPECT_EQ(DrawAt(0), RGBA(255, 0, 0));

    std::vector<double> many(4096, 0.0);
    many[1] = 1;
    many[3] = 1;
    many[4] = 1;  // past the uniform: not taken
    const std::string report = DrawReportOf([&] { CallBuiltin("shader_set_uniform_f_array", {Num(tintHandle), NumArray(many)}); });
    EXPECT_NE(report.find("shader_set_uniform_f_array: Array too large for shader"), std::string::npos) << report;
    EXPECT_EQ(DrawAt(10), RGBA(0, 255, 0));

    // An array that fits.
    CallBuiltin("shader_set_uniform_f_array", {Num(tintHandle), NumArray({0, 0, 1, 1})});
    EXPECT_EQ(DrawAt(20), RGBA(0, 0, 255));
    CallBuiltin("shader_reset", {Num(0)});
}

// Handles, names, counts and sampler indices that name nothing are refused or
// ignored; the uniform keeps its value and the draw goes on.
TEST_F(ShaderCheckTest, BadArgumentsLeaveTheUniformAlone)
{
    ASSERT_GE(tintHandle, 0);
    ASSERT_GE(pairsHandle, 0);
    ASSERT_EQ(maskSampler, 1);
    Select(1, 0, 0);

    // Unknown names find nothing.
    for (const char* name : {"", "u_nothing", "tint", "sampler__u_tint", "_"})
        EXPECT_EQ(Real("shader_get_uniform", {Num(0), Str(name)}), -1) << name;
    EXPECT_EQ(Real("shader_get_sampler_index", {Num(0), Str("u_nothing")}), -1);
    EXPECT_EQ(Real("shader_get_sampler_index", {Num(0), Str("u_tint")}), -1);
    EXPECT_EQ(DrawReportOf([] { CallBuiltin("shader_get_sampler_index", {Num(1), Str("tx_BaseTexture")}); }),
              "Illegal shader handle");

    const int32_t buffer = 12345;
    const struct {
        const char* name;
        std::vector<double> args;
    } ignored[] = {
        {"shader_set_uniform_f", {-1, 0, 1, 0, 1}},
        {"shader_set_uniform_f", {1e9, 0, 1, 0, 1}},
        {"shader_set_uniform_i", {-7, 1}},
        {"shader_set_uniform_matrix", {-1}},
        {"shader_set_uniform_matrix", {99999}},
        {"shader_set_uniform_f_buffer", {double(tintHandle), double(buffer), 0, 4}},
        {"shader_set_uniform_f_buffer", {double(tintHandle), double(buffer), 0, 2147483647.0}},
    };
    for (const auto& c : ignored) {
        std::vector<RValue> args;
        for (double v : c.args) args.push_back(Num(v));
        DrawReportOf([&] { CallBuiltin(c.name, std::move(args)); });
    }
    // Too many values for one uniform, and none at all.
    EXPECT_NE(DrawReportOf([&] {
                  CallBuiltin("shader_set_uniform_f", {Num(tintHandle), Num(0), Num(1), Num(0), Num(1), Num(5)});
              }),
              "");
    EXPECT_NE(DrawReportOf([&] { CallBuiltin("shader_set_uniform_i", {Num(tintHandle)}); }), "");
    // A pair array given one float is too little, eight are too much: refused.
    DrawReportOf([&] { CallBuiltin("shader_set_uniform_f_array", {Num(pairsHandle), NumArray({1})}); });
    DrawReportOf([&] { CallBuiltin("shader_set_uniform_f_array", {Num(pairsHandle), NumArray({1, 2, 3, 4, 5, 6, 7, 8})}); });
    // Sampler indices outside the stages bind nothing: the mask stays white.
    for (double sampler : {-1.0, 8.0, 99.0, -2147483648.0, 2147483647.0}) {
        CallBuiltin("texture_set_stage", {Num(sampler), Num(green)});
        CallBuiltin("texture_set_stage", {Num(sampler), Num(-1)});
    }
    EXPECT_EQ(DrawAt(0), RGBA(255, 0, 0));
    CallBuiltin("shader_reset", {Num(0)});
}

// The index shader_get_sampler_index gives is the stage texture_set_stage
// binds: the second sampler's texture shows in the draw.
TEST_F(ShaderCheckTest, SamplerIndexBindsTheStageTheShaderReads)
{
    ASSERT_EQ(maskSampler, 1);
    Select(1, 1, 1);
    EXPECT_EQ(DrawAt(0), RGBA(255, 255, 255));
    CallBuiltin("texture_set_stage", {Num(maskSampler), Num(green)});
    EXPECT_EQ(DrawAt(10), RGBA(0, 255, 0));
    CallBuiltin("texture_set_stage", {Num(maskSampler), Num(white)});
    EXPECT_EQ(DrawAt(20), RGBA(255, 255, 255));
    CallBuiltin("shader_reset", {Num(0)});
}

// shader_reset as scripts write it, without arguments, and as some call it,
// with one: the default shader draws again, with nothing reported.
TEST_F(ShaderCheckTest, Check20ResetWithoutArgumentsSelectsTheDefaultShader)
{
    Select(0, 0, 1);
    ASSERT_EQ(Real("shader_current"), 0);
    ASSERT_EQ(DrawAt(0), RGBA(0, 0, 255));
    for (int32_t given : {0, 1}) {
        Select(0, 0, 1);
        std::vector<RValue> args;
        if (given) args.push_back(Num(0));
        const std::string report = DrawReportOf([&] { CallBuiltin("shader_reset", std::move(args)); });
        EXPECT_EQ(report, "") << given << " arguments";
        EXPECT_EQ(Real("shader_current"), -1) << given << " arguments";
        EXPECT_EQ(DrawAt(10 + 10 * given), RGBA(255, 255, 255)) << given << " arguments";
    }
}

}  // namespace shader_check_test
