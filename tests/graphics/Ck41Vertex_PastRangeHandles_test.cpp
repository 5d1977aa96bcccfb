// Shader and texture handles given as numbers that no 32-bit integer holds
// (2^32 and past it, NaN, an infinity): they name no shader and no texture,
// rather than the one of their low word, so a bogus handle neither selects
// shader 0 nor flushes, fetches or reports on a texture it did not name.
#include <chrono>
#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "BuiltinCalls.h"
#include "Builtins.h"
#include "Device_Support.h"
#include "GraphicsTestEnv.h"
#include "HitFlashShader.h"
#include "Pack_Game.h"
#include "ShaderPackTest.h"
#include "TestValues.h"
#include "TextureGroupGame.h"
#include "core/Builtin_Names.h"
#include "render/Graphics_RenderTarget.h"
#include "render/Graphics_ShaderAssets.h"
#include "render/Graphics_TextureTable.h"
#include "render/Texture_LoadManager.h"
#include "sprites/Sprite_Main.h"

namespace Ck41Vertex {

using testval::Num;
using testval::Str;

constexpr double kCk41Two32 = 4294967296.0;

// Values past the int32 range whose low word (or plain truncation) is 0 or the given index.
std::vector<double> Ck41VertexPastRange(int32_t index)
{
    return {kCk41Two32 + index, -kCk41Two32 + index, 2 * kCk41Two32 + index, std::nan(""),
            std::numeric_limits<double>::infinity()};
}

// The sprite's texel times u_tint times the texel of a second sampler.
const char kCk41VertexTintPS[] =
    "#version 330 core\n"
    "#pragma gpu_cbuffer(Tint, 1)\n"
    "#pragma gpu_texture(tx_BaseTexture, 0)\n"
    "#pragma gpu_texture(u_mask, 1)\n"
    "layout(std140) uniform Tint {\n"
    "  vec4 u_tint;\n"
    "} t;\n"
    "uniform sampler2D tx_BaseTexture;\n"
    "uniform sampler2D u_mask;\n"
    "in vec4 v_colour;\n"
    "in vec2 v_uv;\n"
    "out vec4 SV_Target0;\n"
    "void main() { SV_Target0 = t.u_tint * texture(tx_BaseTexture, v_uv) * texture(u_mask, v_uv); }\n";

class Ck41VertexShaderHandles : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        if (Function_FindBuiltin("shader_set") < 0) {
            EnterBuiltinArea(BUILTIN_AREA_GRAPHIC);
            Function_AddArea(BUILTIN_AREA_SHADERS);
        }
        if (Function_FindBuiltin("buffer_create") < 0) EnterBuiltinArea(BUILTIN_AREA_BUFFERS);
        spr = ShaderPackTest_StartSprite();
        PackShader s = HitFlashShader();
        s.name = "sh_only";
        s.pixelSource = kCk41VertexTintPS;
        ASSERT_TRUE(ShaderPackTest_Load(file, {s}));
        ASSERT_EQ(builtincalls::Real("shader_is_compiled", {Num(0)}), 1);
        mask = int32_t(builtincalls::Real("shader_get_sampler_index", {Num(0), Str("u_mask")}));
        for (const uint32_t rgba : {RGBA(255, 255, 255), RGBA(0, 0, 255)}) {
            const std::vector<uint32_t> pixels(16, rgba);
            solids.push_back(GR_Texture_Create(4, 4, pixels.data(), uint32_t(pixels.size() * 4), 6));
        }
        CallBuiltin("texture_set_stage", {Num(mask), Num(solids[0])});
    }
    void TearDown() override
    {
        CallBuiltin("texture_set_stage", {Num(mask), Num(-1)});
        for (const int32_t id : solids)
            if (id >= 0) GR_Texture_Free(id);
        ShaderPackTest_End();
        RenderTest::TearDown();
        g_ErrorAbortRequested = false;
    }
    bool Reported(const std::string& text) { return builtincalls::Reported(capture, text); }
    // The sprite drawn through the shader; the colour at its middle.
    uint32_t Drawn()
    {
        GR_Clear(RGBA(0, 0, 0), 1.0f, 3);
        ShaderPackTest_DrawAt(spr, 4);
        return Pixel(8, 8);
    }
    std::vector<uint8_t> file;
    int32_t spr = -1, mask = -1;
    std::vector<int32_t> solids;  // white, blue
    ConsoleCapture capture;
};

// Shader 0 exists; none of these values names it.
TEST_F(Ck41VertexShaderHandles, NumbersPastTheInt32RangeNameNoShader)
{
    const double uniform = builtincalls::Real("shader_get_uniform", {Num(0), Str("tx_Matrices")});
    ASSERT_GE(uniform, 0);
    for (const double v : Ck41VertexPastRange(0)) {
        SCOPED_TRACE(v);
        CallBuiltin("shader_set", {Num(v)});
        EXPECT_TRUE(Reported("Illegal shader handle"));
        EXPECT_EQ(builtincalls::Real("shader_current"), -1);
        EXPECT_EQ(Shader_GetPending(), nullptr);

        EXPECT_EQ(builtincalls::Real("shader_is_compiled", {Num(v)}), 0);
        EXPECT_TRUE(Reported("Illegal shader handle"));
        EXPECT_EQ(builtincalls::Real("shader_get_uniform", {Num(v), Str("tx_Matrices")}), -1);
        EXPECT_TRUE(Reported("Illegal shader handle"));
        EXPECT_EQ(builtincalls::Real("shader_get_sampler_index", {Num(v), Str("tx_BaseTexture")}), -1);
        EXPECT_TRUE(Reported("Illegal shader handle"));

        RValue name = CallBuiltin("shader_get_name", {Num(v)});
        EXPECT_NE(KindOf(&name), VALUE_STRING);
        RValue_Release(&name);
        EXPECT_TRUE(Reported("Illegal shader index"));
    }
    // The index itself still names it.
    CallBuiltin("shader_set", {Num(0)});
    EXPECT_EQ(builtincalls::Real("shader_current"), 0);
    EXPECT_EQ(builtincalls::Real("shader_get_uniform", {Num(0), Str("tx_Matrices")}), uniform);
}

// A uniform handle past the range names no uniform: the tint stays red
// whichever setter is given it; a buffer count past the range is no count
// of its low word; a sampler index past it binds no stage.
TEST_F(Ck41VertexShaderHandles, NumbersPastTheInt32RangeNameNoUniform)
{
    const double tint = builtincalls::Real("shader_get_uniform", {Num(0), Str("u_tint")});
    ASSERT_GE(tint, 0);
    CallBuiltin("shader_set", {Num(0)});
    CallBuiltin("shader_set_uniform_f", {Num(tint), Num(1), Num(0), Num(0), Num(1)});
    ASSERT_EQ(Drawn(), RGBA(255, 0, 0));
    RValue made = CallBuiltin("buffer_create", {Num(16), Num(0), Num(1)});
    const double buffer = made.val;
    RValue_Release(&made);
    for (const double green : {0.0, 1.0, 0.0, 1.0}) {
        RValue w = CallBuiltin("buffer_write", {Num(buffer), Num(8), Num(green)});
        RValue_Release(&w);
    }
    for (const double v : Ck41VertexPastRange(int32_t(tint))) {
        SCOPED_TRACE(v);
        CallBuiltin("shader_set_uniform_f", {Num(v), Num(0), Num(1), Num(0), Num(1)});
        CallBuiltin("shader_set_uniform_f_array", {Num(v), builtincalls::NumArray({0, 1, 0, 1})});
        CallBuiltin("shader_set_uniform_f_buffer", {Num(v), Num(buffer), Num(0), Num(4)});
        EXPECT_EQ(Drawn(), RGBA(255, 0, 0));
    }
    CallBuiltin("shader_set_uniform_f_buffer", {Num(tint), Num(buffer), Num(0), Num(kCk41Two32 + 4)});
    EXPECT_TRUE(Reported("Illegal Buffer Count"));
    CallBuiltin("shader_set_uniform_f_buffer", {Num(tint), Num(buffer), Num(kCk41Two32), Num(4)});
    EXPECT_TRUE(Reported("Illegal Buffer Count"));
    EXPECT_EQ(Drawn(), RGBA(255, 0, 0));
    CallBuiltin("shader_set_uniform_f_buffer", {Num(tint), Num(kCk41Two32 + buffer), Num(0), Num(4)});
    EXPECT_TRUE(Reported("Illegal Buffer Index"));
    EXPECT_EQ(Drawn(), RGBA(255, 0, 0));
    // The handle and the numbers themselves still name them.
    CallBuiltin("shader_set_uniform_f_buffer", {Num(tint), Num(buffer), Num(0), Num(4)});
    EXPECT_EQ(Drawn(), RGBA(0, 255, 0));
    // A sampler index past the range binds no stage: the mask stays white.
    for (const double v : Ck41VertexPastRange(mask)) {
        SCOPED_TRACE(v);
        CallBuiltin("texture_set_stage", {Num(v), Num(solids[1])});
        EXPECT_EQ(Drawn(), RGBA(0, 255, 0));
    }
    CallBuiltin("texture_set_stage", {Num(mask), Num(solids[1])});
    EXPECT_EQ(Drawn(), RGBA(0, 0, 0));
    // NaN as the texture names none, as a negative number does, not texture
    // 0: texture 0's texel size is not given for it.
    ASSERT_NE(builtincalls::Real("texture_get_texel_width", {Num(0)}), 1);
    EXPECT_EQ(builtincalls::Real("texture_get_texel_width", {Num(std::nan(""))}), 1);
    EXPECT_EQ(builtincalls::Real("texture_get_texel_height", {Num(std::nan(""))}), 1);
    RValue d = CallBuiltin("buffer_delete", {Num(buffer)});
    RValue_Release(&d);
}

// Page 0 in the data file (group "default"), pages 1 and 2 in files beside it (group "late").
PackGame Ck41VertexGroupGame()
{
    PackGame g;
    for (uint32_t p = 0; p < 3; ++p)
        g.texturePages.push_back(TextureGroupGame_Page(p != 0, p == 0 ? 0 : p - 1, PackRGBA(255, uint8_t(p * 100), 0)));
    TextureGroupGame_AddSprites(g, {"spr_ck41_0", "spr_ck41_1", "spr_ck41_2"});
    g.textureGroups = {PackTextureGroup{"default", {}, {}, 0, {0}, {0}, {}, {}},
                       PackTextureGroup{"late", {}, std::string(".png"), 2, {1, 2}, {1, 2}, {}, {}}};
    return g;
}

class Ck41VertexTextureHandles : public TextureGroupGameTest {
protected:
    void SetUp() override
    {
        TextureGroupGameTest::SetUp();
        LoadGroupGame(Ck41VertexGroupGame(), 2, false);
    }
    double Call(const char* name, std::vector<RValue> args)
    {
        RValue r = CallBuiltin(name, std::move(args));
        const double v = KindOf(&r) == VALUE_NUMBER ? r.val : std::nan("");
        RValue_Release(&r);
        return v;
    }
    bool Ready(int32_t id) { return Call("texture_is_ready", {Num(id)}) == 1; }
    void Pump(int32_t id)
    {
        for (int i = 0; i < 5000 && !Ready(id); ++i) {
            g_TextureLoadManager.Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
};

// The page in the data file and a page loaded from its file: a past-range
// value whose low word is the page's id is not that page to any of the
// three; the id itself still is.
TEST_F(Ck41VertexTextureHandles, NumbersPastTheInt32RangeNameNoTexture)
{
    ASSERT_EQ(Call("texturegroup_load", {Str("late")}), 0);
    for (const size_t page : {size_t(0), size_t(1)}) {
        const int32_t id = g_Render.textures.pageMap[page];
        SCOPED_TRACE(id);
        CallBuiltin("texture_prefetch", {Num(id)});
        Pump(id);
        ASSERT_TRUE(Ready(id));
        for (const double v : Ck41VertexPastRange(id)) {
            SCOPED_TRACE(v);
            EXPECT_EQ(Call("texture_is_ready", {Num(v)}), 0);
            EXPECT_EQ(Call("texture_flush", {Num(v)}), -1);
            EXPECT_TRUE(Ready(id));
        }
        EXPECT_EQ(Call("texture_flush", {Num(id)}), -1);
        EXPECT_FALSE(Ready(id));
        for (const double v : Ck41VertexPastRange(id)) {
            SCOPED_TRACE(v);
            EXPECT_EQ(Call("texture_prefetch", {Num(v)}), -1);
            EXPECT_FALSE(Ready(id));
        }
    }
}

// A fallback sprite given past the range names no sprite: the line, and none is used.
TEST_F(Ck41VertexTextureHandles, AFallbackSpritePastTheRangeIsNoSprite)
{
    const int32_t sprite = Sprite_Find("spr_ck41_0");
    ASSERT_GE(sprite, 0);
    capture.error.m_text.clear();
    CallBuiltin("texturegroup_set_mode", {Num(0), Num(0), Num(kCk41Two32 + sprite)});
    EXPECT_EQ(g_TextureLoadManager.m_fallbackSprite, -1);
    EXPECT_NE(capture.error.m_text.find("does not exist, switching back to default"), std::string::npos);
    CallBuiltin("texturegroup_set_mode", {Num(0), Num(0), Num(sprite)});
    EXPECT_EQ(g_TextureLoadManager.m_fallbackSprite, sprite);
}

}  // namespace Ck41Vertex
