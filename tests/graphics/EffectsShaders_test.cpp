// Filters and shaders seen from outside: a single-layer filter composites only
// what its layer drew, the filter's parameters reach its shader's uniforms
// (pixels read back), and a shader whose tables name a constant buffer that
// does not hold a variable keeps the write inside that buffer.
#include <cstring>

#include "Builtins.h"
#include "Device_Support.h"
#include "DrawReport.h"
#include "FilterPassTest.h"
#include "HitFlashShader.h"
#include "Pack_ShaderBlob.h"
#include "Pack_Strings.h"
#include "TestValues.h"
#include "core/Builtin_Names.h"
#include "core/Array.h"
#include "data/Wad.h"
#include "objects/Event_Dispatch.h"
#include "render/Graphics_Matrix.h"
#include "render/Graphics_RenderState.h"
#include "render/Graphics_RenderTarget.h"
#include "render/Graphics_ShaderAssets.h"
#include "render/Graphics_Surface.h"
#include "render/Graphics_Texture.h"
#include "render/Graphics_TextureStages.h"
#include "render/Graphics_TextureTable.h"
#include "render/Graphics_UserShader.h"
#include "scene/Graphics_Effects.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Main.h"

namespace {

// Inverts the colour and keeps the coverage, premultiplied as a single-layer
// filter composites it.
const char* const kFxCoverInvertPixel = R"(#version 330 core
#pragma gpu_texture(tx_BaseTexture, 0)
uniform sampler2D tx_BaseTexture;
in vec4 v_colour;
in vec2 v_uv;
out vec4 SV_Target0;
void main() {
  vec4 c = texture(tx_BaseTexture, v_uv);
  SV_Target0 = vec4((1.0 - c.rgb) * c.a, c.a);
}
)";

// Paints the tint times the gain, the flag choosing blue; the texture is not read.
const char* const kFxTintPixel = R"(#version 330 core
#pragma gpu_cbuffer(Tint, 1)
#pragma gpu_texture(tx_BaseTexture, 0)
layout(std140) uniform Tint {
  vec4 g_Tint;
  float g_Gain;
  int g_Blue;
} t;
uniform sampler2D tx_BaseTexture;
in vec4 v_colour;
in vec2 v_uv;
out vec4 SV_Target0;
void main() {
  SV_Target0 = vec4(t.g_Tint.rg * t.g_Gain, t.g_Blue != 0 ? 1.0 : 0.0, 1.0);
}
)";

// The parameter names match the members of the shader's Tint block, which is how values find their
// uniforms. With these defaults the shader paints (1, 0) times a gain of 1 with no blue, so an
// instance left alone gives red.
const char* const kFxTintInfo = R"({"name": "_filter_tint", "type": "filter", "parameters": [
    {"name": "g_Tint", "type": "float", "elements": 4, "defaults": [1, 0, 0, 1]},
    {"name": "g_Gain", "type": "float", "elements": 1, "default": 1},
    {"name": "g_Blue", "type": "bool", "elements": 1, "default": false}
  ]})";

using EffectsShadersTest = FilterPassTest;

// The layer paints green over the left half of a red surface. Green at full coverage inverts to
// (255, 0, 255), while an undrawn pixel comes out as (0, 0, 0, 0) and leaves the red below as it
// was. A filter run over the whole surface would change the right half too.
TEST_F(EffectsShadersTest, SingleLayerFilterCompositesOnlyWhatItsLayerDrew)
{
    ASSERT_TRUE(LoadFilterShader("_filter_cover_shader", kFxCoverInvertPixel)) << capture.error.m_text;
    EffectInstance* fx = EffectsManager_CreateEffectInstance("_filter_cover");
    ASSERT_NE(fx, nullptr);
    const double on = 1;
    // The flag must be set before layer_begin: it is what makes the filter collect the layer's
    // drawing in a surface of its own instead of letting it reach the current target.
    fx->SetParameter("txAffectsSingleLayerOnly", EFFECT_PARAM_BOOL, 1, &on, nullptr);

    ASSERT_TRUE(Start_Frame());
    const int32_t surface = Surface_Create(16, 16, -1, 6);
    ASSERT_GE(surface, 0);
    ASSERT_TRUE(Surface_SetTarget(0, surface));
    GR_Clear(PackRGBA(255, 0, 0), 1.0f, 3);
    // The state stack depth and world matrix are noted before layer_begin and compared after
    // layer_end. The pair changes both target and shader, and anything it left behind would leak
    // into the drawing of later layers.
    const int32_t depthBefore = g_RenderStateManager.stackDepth;
    float worldBefore[16];
    GR_Matrix_Get(MATRIX_WORLD, worldBefore);

    EXPECT_TRUE(CallInDraw(fx, "layer_begin"));
    EXPECT_NE(Surface_GetTarget(), surface);  // the layer draws into the filter's own surface
    // The rectangle covers columns 0 to 7 of 16, so column 2 tests the filtered part and column 13
    // the part the layer left empty.
    DisplayTest_DrawRect(0, 0, 8, 16, PackRGBA(0, 255, 0));
    EXPECT_TRUE(CallInDraw(fx, "layer_end"));

    EXPECT_EQ(Surface_GetTarget(), surface);
    EXPECT_EQ(g_RenderStateManager.stackDepth, depthBefore);
    float worldAfter[16];
    GR_Matrix_Get(MATRIX_WORLD, worldAfter);
    EXPECT_EQ(memcmp(worldBefore, worldAfter, sizeof worldAfter), 0);
    EXPECT_EQ(Shader_GetPending(), nullptr);
    // The target is reset and the frame ended before the read-back, so the drawing has been
    // carried out by the time Pixels looks at the surface.
    Surface_ResetTarget();
    GR_D3D_FrameEnd();
    const std::vector<uint32_t> p = Pixels(surface);
    ASSERT_EQ(p.size(), 256u);
    // Pixels are stored row by row, so row 8, column 2 of the 16-wide surface is at 8 * 16 + 2 =
    // 130.
    EXPECT_EQ(p[8 * 16 + 2], PackRGBA(255, 0, 255)) << std::hex << p[8 * 16 + 2];  // the layer, inverted
    EXPECT_EQ(p[8 * 16 + 13], PackRGBA(255, 0, 0)) << std::hex << p[8 * 16 + 13];  // below it, untouched
    Surface_Free(surface, true);
}

// One instance is drawn once per case and keeps its earlier values, so the expected colours build
// on each other. Green at gain 1 becomes 0.5 * 255, about 128, at gain 0.5, and setting the flag
// then adds full blue to that same green.
TEST_F(EffectsShadersTest, FilterParametersReachTheShader)
{
    ASSERT_TRUE(LoadFilterShader("_filter_tint_shader", kFxTintPixel)) << capture.error.m_text;
    // The description is filled in before the instance is made, because the instance takes its
    // parameters and starting values from it. The first case depends on those defaults.
    EffectsManager_ParseEffectInfo(EffectsManager_FindEffectInfo("_filter_tint"), kFxTintInfo);
    EffectInstance* fx = EffectsManager_CreateEffectInstance("_filter_tint");
    ASSERT_NE(fx, nullptr);

    // The order of the cases matters: moving g_Gain ahead of g_Tint, for example, would give half
    // red instead of half green.
    const struct {
        const char* name;
        std::vector<double> values;
        uint32_t expected;
    } cases[] = {
        {nullptr, {}, PackRGBA(255, 0, 0)},                 // the defaults
        {"g_Tint", {0, 1, 0, 1}, PackRGBA(0, 255, 0)},      // an array parameter
        {"g_Gain", {0.5}, PackRGBA(0, 128, 0)},             // a float
        {"g_Blue", {1}, PackRGBA(0, 128, 255)},             // a bool, sent as an integer
    };
    ASSERT_TRUE(Start_Frame());
    const int32_t surface = Surface_Create(8, 8, -1, 6);
    ASSERT_GE(surface, 0);
    for (const auto& c : cases) {
        if (c.name) {
            RValue v;
            // A single value goes in as a plain number and several as an array, the two forms a
            // script can pass for a parameter.
            if (c.values.size() == 1) {
                RValue_InitReal(&v, c.values[0]);
            } else {
                RValue_InitArray(&v);
                for (size_t k = 0; k < c.values.size(); ++k) {
                    RValue e;
                    RValue_InitReal(&e, c.values[k]);
                    Array_SetValueDirect(&v, &e, nullptr, int32_t(k));
                }
            }
            EXPECT_TRUE(Effect_SetParameter(fx, c.name, &v));
            // The local reference is dropped before the draw, so the effect has to hold on to the
            // values by itself.
            RValue_Release(&v);
        }
        ASSERT_TRUE(Surface_SetTarget(0, surface));
        // Clearing to black each round keeps a draw that did nothing from passing on the colour
        // left by the case before.
        GR_Clear(PackRGBA(0, 0, 0), 1.0f, 3);
        // No layer_begin is needed here: the filter is not limited to a single layer, so layer_end
        // alone draws it over the current target.
        EXPECT_TRUE(CallInDraw(fx, "layer_end"));
        Surface_ResetTarget();
        // The frame stays open for all cases, so the batch is flushed by hand to get this draw
        // onto the surface before it is read.
        GR_Batch_Flush();
        const std::vector<uint32_t> p = Pixels(surface);
        ASSERT_EQ(p.size(), 64u);
        const uint32_t got = p[4 * 8 + 4];
        // The three low bytes are the colour channels. A tolerance of one step is needed because
        // 0.5 * 255 is 127.5 and may be rounded either way.
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(double((got >> (8 * k)) & 0xFF), double((c.expected >> (8 * k)) & 0xFF), 1.0)
                << (c.name ? c.name : "defaults") << " channel " << k << std::hex << " got " << got;
    }
    GR_D3D_FrameEnd();
    Surface_Free(surface, true);
}

// The vertex stage's only variable names constant buffer 1 of a stage that has
// one: it then indexes the pixel stage's first buffer, which is far smaller.
TEST_F(EffectsShadersTest, AVariableLargerThanTheBufferItLandsInIsNotWrittenPastIt)
{
    std::vector<uint8_t> vs, ps;
    std::string error;
    ASSERT_TRUE(Pack_ShaderStageBlob(HitFlashShader().vertexSource, true, vs, &error)) << error;
    ASSERT_TRUE(Pack_ShaderStageBlob(kFxTintPixel, false, ps, &error)) << error;
    // The word at byte 4 of the blob is the number of constant buffers, the one at 8 the number of
    // variables, and the one at 32 the byte offset of the variable table. They are copied out with
    // memcpy because the vector holds plain bytes.
    uint32_t buffers = 0, variables = 0, table = 0;
    memcpy(&buffers, &vs[4], 4);
    memcpy(&variables, &vs[8], 4);
    memcpy(&table, &vs[32], 4);
    ASSERT_EQ(buffers, 1u);
    ASSERT_GE(variables, 1u);
    // With one buffer the sole valid index is 0, so 1 is the first index past the end. The second
    // word of a variable's entry holds its buffer index, and overwriting it sends the first
    // variable astray.
    const uint32_t next = 1;
    memcpy(&vs[table + 4], &next, 4);

    // The record points straight into vs and ps, so both vectors must outlive it and must not be
    // resized while it is in use.
    CShader record;
    record.name = "sh_stray";
    record.vertexBlob = vs.data();
    record.vertexBlobSize = uint32_t(vs.size());
    record.pixelBlob = ps.data();
    record.pixelBlobSize = uint32_t(ps.size());
    ASSERT_TRUE(Shader_Create(&record)) << (record.errorText ? record.errorText : "");
    // The shader is still created: the stray variable is reported and gets no handle, and the rest
    // of the program stays usable.
    EXPECT_EQ(record.uMatrices, -1);
    EXPECT_NE(capture.error.m_text.find("tx_Matrices lies outside its constant buffer"), std::string::npos)
        << capture.error.m_text;
    Shader_MakeCurrent(&record);
    // The commit's five matrices: 320 bytes for the stray variable.
    float matrices[80];
    for (int k = 0; k < 80; ++k) matrices[k] = float(k);
    // Five matrices of 16 floats make the 80 values. The Tint block's members take 16 + 4 + 4 = 24
    // bytes, so a write of 320 bytes there would run far beyond it. With the handle at -1 the call
    // must write nothing.
    Shader_SetUniformMatrix(record.uMatrices, 5, matrices);
    const int32_t tint = Shader_GetUniform(&record, "g_Tint");
    ASSERT_GE(tint, 0);
    EXPECT_TRUE(Shader_SetUniformF(tint, 4, 1, 2, 3, 4));
    int32_t size = 0;
    // The stored bytes are read back to show that an ordinary variable still works after the stray
    // write: g_Tint must start with the 1 just set, not with the 0 that opens the matrices.
    const uint8_t* bytes = GRShader_UniformBytes(record.shaderIndex, tint, &size);
    ASSERT_NE(bytes, nullptr);
    float first = 0;
    memcpy(&first, bytes, 4);
    EXPECT_EQ(first, 1.0f);
    // The shader is taken out of use before the programs and then the record are freed, so nothing
    // current refers to them.
    Shader_MakeCurrent(nullptr);
    GRShader_FreeAll();
    Shader_FreeRecord(&record);
}

// A variable's shape words are refused when no vector, matrix or array in a
// 64 KiB buffer can have them: the uniform setters compute register counts
// and sizes from them.
TEST_F(EffectsShadersTest, AVariableOfImpossibleShapeMakesTheStageIncompatible)
{
    const char* const offsetsPixel = R"(#version 330 core
#pragma gpu_cbuffer(Offsets, 1)
#pragma gpu_texture(tx_BaseTexture, 0)
layout(std140) uniform Offsets {
  vec2 g_Offsets[4];
} o;
uniform sampler2D tx_BaseTexture;
in vec4 v_colour;
in vec2 v_uv;
out vec4 SV_Target0;
void main() {
  SV_Target0 = vec4(o.g_Offsets[3], 0.0, 1.0);
}
)";
    std::vector<uint8_t> vs, ps;
    std::string error;
    ASSERT_TRUE(Pack_ShaderStageBlob(HitFlashShader().vertexSource, true, vs, &error)) << error;
    ASSERT_TRUE(Pack_ShaderStageBlob(offsetsPixel, false, ps, &error)) << error;
    // The unchanged blob must pass first, so that each refusal below can be put down to the one
    // word that was altered.
    ASSERT_TRUE(Shader_CheckBlob(ps.data(), ps.size(), "pixel"));
    uint32_t table = 0;
    memcpy(&table, &ps[32], 4);
    // Each field is a word index into the variable's entry, so 5, 6 and 7 lie at bytes 20, 24 and
    // 28. Such values defeat 32-bit arithmetic: 0x40000001 columns of 4 bytes wrap round to a size
    // of just 4.
    const struct {
        uint32_t field, value;
    } cases[] = {{5, 0x40000001u}, {6, 0x80000000u}, {7, 0x7FFFFFFFu}};  // columns, rows, elements
    for (const auto& c : cases) {
        // Every case starts from a fresh copy, so one bad word is tested at a time. The captured
        // text is emptied as well, or a message from the previous case could satisfy the search.
        std::vector<uint8_t> bad = ps;
        memcpy(&bad[table + 4 * c.field], &c.value, 4);
        capture.error.m_text.clear();
        EXPECT_FALSE(Shader_CheckBlob(bad.data(), bad.size(), "pixel")) << c.field;
        EXPECT_NE(capture.error.m_text.find("variable 0 has"), std::string::npos) << capture.error.m_text;

        CShader record;
        record.name = "sh_shape";
        record.vertexBlob = vs.data();
        record.vertexBlobSize = uint32_t(vs.size());
        record.pixelBlob = bad.data();
        record.pixelBlobSize = uint32_t(bad.size());
        // The same blob must also stop shader creation, with the good vertex stage beside it. The
        // failed record carries an error text and is still freed.
        EXPECT_FALSE(Shader_Create(&record)) << c.field;
        ASSERT_NE(record.errorText, nullptr);
        EXPECT_STREQ(record.errorText, "Pixel shader not compatible with this device");
        Shader_FreeRecord(&record);
    }
}

// Bool defaults read numbers as a script value read as a bool: true above 0.5.
TEST(EffectsShadersInfo, BoolDefaultsTakeNumbersAsScriptValues)
{
    // No device is needed, since parsing a description touches no graphics. The test is on value,
    // not on being nonzero: -1 and -2 read as false, as does 0.25, while 0.75 and 1 read as true.
    // Results are stored as the numbers 0 and 1.
    EffectInfo info;
    EffectsManager_ParseEffectInfo(&info, R"({"name": "_filter_flags", "type": "filter", "parameters": [
        {"name": "g_Flags", "type": "bool", "elements": 6, "defaults": [true, false, 1, -1, 0.25, 0.75]},
        {"name": "g_One", "type": "bool", "elements": 1, "default": -2}
      ]})");
    ASSERT_EQ(info.params.size(), 2u);
    EXPECT_EQ(info.params[0].defaults, (std::vector<double>{1, 0, 1, 0, 0, 1}));
    EXPECT_EQ(info.params[1].defaults, std::vector<double>{0});
}

// Any value below the texture table's count is a texture id: a negative one
// other than -1 names no texture as -1 does, and is no bad entry pointer.
TEST_F(EffectsShadersTest, NegativeTextureValuesNameNoTexture)
{
    // The shader built-ins are added if the lookup does not find them, so a table that already has
    // them is not given a second set.
    if (Function_FindBuiltin("texture_set_stage") < 0) {
        EnterBuiltinArea(BUILTIN_AREA_GRAPHIC);
        Function_AddArea(BUILTIN_AREA_SHADERS);
    }
    const uint32_t pixels[32] = {};
    const int32_t id = GR_Texture_Create(4, 8, pixels, sizeof pixels, 6);
    ASSERT_GE(id, 0);
    for (const double none : {-1.0, -4.0, -100.0}) {
        // Stage 1 gets a real texture at the start of each round, and that is checked. Otherwise
        // the empty stage seen afterwards could be left from the round before.
        EXPECT_EQ(DrawReportOf([&] { CallBuiltin("texture_set_stage", {testval::Num(1), testval::Num(id)}); }), "");
        ASSERT_NE(GR_Texture_GetStage(1), nullptr);
        EXPECT_EQ(DrawReportOf([&] { CallBuiltin("texture_set_stage", {testval::Num(1), testval::Num(none)}); }), "")
            << none;
        EXPECT_EQ(GR_Texture_GetStage(1), nullptr) << none;
        double width = 0;
        EXPECT_EQ(DrawReportOf([&] { width = CallBuiltin("texture_get_texel_width", {testval::Num(none)}).val; }), "")
            << none;
        // With no texture to measure, the width of a texel is 1 and no error is reported.
        EXPECT_EQ(width, 1) << none;
    }
    GR_Texture_Free(id);
}

// Reads the noise sprite a quarter past its right edge: wrapped, the left
// texel; clamped, the right one; and its size from the dimensions uniform.
const char* const kFxNoisePixel = R"(#version 330 core
#pragma gpu_cbuffer(Noise, 1)
#pragma gpu_texture(tx_BaseTexture, 0)
#pragma gpu_texture(g_Noise, 1)
layout(std140) uniform Noise {
  vec2 g_NoiseDimensions;
} n;
uniform sampler2D tx_BaseTexture;
uniform sampler2D g_Noise;
in vec4 v_colour;
in vec2 v_uv;
out vec4 SV_Target0;
void main() {
  SV_Target0 = vec4(texture(g_Noise, vec2(1.125, 0.5)).rb, n.g_NoiseDimensions.x / 4.0, 1.0);
}
)";

// The sprite is two texels wide, red then blue, and is read at 1.125. Wrapped, that is 0.125,
// inside the red texel; clamped, it is the right edge, which is blue. The shader puts red and blue
// in the first two channels and 2 / 4 of the width in the third, hence 128 in both cases.
TEST_F(EffectsShadersTest, SamplerParametersBindTheirSpriteWithItsAddressMode)
{
    ASSERT_TRUE(LoadFilterShader("_filter_noise_shader", kFxNoisePixel)) << capture.error.m_text;
    Sprite_Init();
    std::vector<SpriteBitmap> frames;
    frames.emplace_back(2, 1, PackRGBA(255, 0, 0));
    frames[0].At(1, 0) = PackRGBA(0, 0, 255);
    auto* sprite = new CSprite();
    sprite->SetBitmapFrames(std::move(frames), 0, 0);
    const int32_t spr = Sprite_Add(sprite);
    ASSERT_GE(spr, 0);
    const struct {
        const char* options;
        uint32_t expected;
    } cases[] = {
        {"repeat", PackRGBA(255, 0, 128)},  // wrapped: the left texel
        {"", PackRGBA(0, 255, 128)},        // clamped: the right one
    };
    ASSERT_TRUE(Start_Frame());
    const int32_t surface = Surface_Create(8, 8, -1, 6);
    ASSERT_GE(surface, 0);
    for (const auto& c : cases) {
        const std::string name = std::string("_filter_noise");
        // Each round starts with the effects cleared and describes the filter anew, so the address
        // mode comes from this round's options and not from the earlier instance.
        Effects_Clear();
        EffectsManager_ParseEffectInfo(EffectsManager_FindEffectInfo(name.c_str()),
                                       (R"({"name": "_filter_noise", "type": "filter", "parameters": [
            {"name": "g_Noise", "type": "sampler", "elements": 1, "options": ")" + std::string(c.options) + R"("}]})").c_str());
        EffectInstance* fx = EffectsManager_CreateEffectInstance(name.c_str());
        ASSERT_NE(fx, nullptr);
        RValue v;
        // A sampler parameter takes the sprite's index as a plain number. The filter has to find
        // the texture and its dimensions from that.
        RValue_InitReal(&v, spr);
        EXPECT_TRUE(Effect_SetParameter(fx, "g_Noise", &v));
        ASSERT_TRUE(Surface_SetTarget(0, surface));
        GR_Clear(PackRGBA(0, 0, 0), 1.0f, 3);
        EXPECT_TRUE(CallInDraw(fx, "layer_end"));
        Surface_ResetTarget();
        GR_Batch_Flush();
        const std::vector<uint32_t> p = Pixels(surface);
        ASSERT_EQ(p.size(), 64u);
        const uint32_t got = p[4 * 8 + 4];
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(double((got >> (8 * k)) & 0xFF), double((c.expected >> (8 * k)) & 0xFF), 1.0)
                << "options \"" << c.options << "\" channel " << k << std::hex << " got " << got;
    }
    GR_D3D_FrameEnd();
    Surface_Free(surface, true);
    Sprite_Init();
}

}  // namespace
