// Shaders as assets: the "SHDR" chunk written by the packer and read back, the
// pending/current switch, the uniform and texture-stage built-ins with their
// refusals, and the game's hit-flash program on a sprite read back.
#include <cstring>

#include "Builtins.h"
#include "DrawReport.h"
#include "GraphicsTestEnv.h"
#include "HitFlashShader.h"
#include "Pack_Strings.h"
#include "TestValues.h"
#include "core/Array.h"
#include "core/Builtin_Names.h"
#include "core/IBuffer.h"
#include "data/Wad.h"
#include "library/Buffer_Manager.h"
#include "render/Graphics_Primitive.h"
#include "render/Graphics_RenderTarget.h"
#include "render/Graphics_ShaderAssets.h"
#include "render/Graphics_TextureDraw.h"
#include "render/Graphics_TextureTable.h"
#include "render/Graphics_UserShader.h"
#include "render/Render_State.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Draw.h"
#include "sprites/Sprite_Main.h"

namespace {

using testval::Num;

// The block is std140, so the three matrices fill bytes 0 to 191 (3 x 64) and u_tint starts at
// 192. The inputs v_colour and v_uv have to match what the hit-flash vertex program hands over,
// because Shaders() replaces only the pixel source.
const char kBonesPS[] =
    "#version 330 core\n"
    "#pragma gpu_cbuffer(Bones, 1)\n"
    "#pragma gpu_texture(tx_BaseTexture, 0)\n"
    "layout(std140) uniform Bones {\n"
    "  mat4 u_bones[3];\n"
    "  vec4 u_tint;\n"
    "} b;\n"
    "uniform sampler2D tx_BaseTexture;\n"
    "in vec4 v_colour;\n"
    "in vec2 v_uv;\n"
    "out vec4 SV_Target0;\n"
    "void main() {\n"
    "  SV_Target0 = b.u_tint * b.u_bones[0][0].x * texture(tx_BaseTexture, v_uv);\n"
    "}\n";

// Reads through memcpy because the bytes of a uniform block carry no promise of float alignment.
// The offset is in bytes, so component k of a vector is at k * 4.
float ShaderTest_Float(const uint8_t* bytes, int32_t at)
{
    float v;
    memcpy(&v, bytes + at, 4);
    return v;
}

// Each element holds its own index, so after an upload float k of the uniform must read k, and a
// shifted or skipped value shows at once. n may be 0, which gives the empty array one of the
// refusals needs.
RValue ShaderTest_Array(int32_t n)
{
    RValue v;
    RefArray* a = RValue_InitArray(&v);
    Array_Resize(a, n);
    for (int32_t i = 0; i < n; ++i) RValue_SetReal(Array_ItemPtr(a, i), i);
    return v;
}

// Load() packs shaders into the member file and points g_WadFile at those bytes, so the vector
// must stay alive and unchanged for as long as the global refers to it. A test that edits file has
// to set g_WadFile again, as the broken-chunk test does.
class ShaderAssetsTest : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        // The built-in table is global and may already have been filled by another test in the
        // same run; the lookup keeps the areas from being entered twice.
        if (Function_FindBuiltin("shader_set") < 0) {
            EnterBuiltinArea(BUILTIN_AREA_GRAPHIC);
            Function_AddArea(BUILTIN_AREA_SHADERS);
        }
        Sprite_Init();
        g_Render.draw.cullingDisabled = true;
        Draw_SetAlpha(1);
    }
    void TearDown() override
    {
        // The shader table goes first, while the file it was loaded from is still in place. Then
        // g_WadFile is emptied, since the vector behind it dies with the fixture.
        Shader_FreeTable();
        g_WadFile = WadFile();
        Sprite_Init();
        g_Render.draw.cullingDisabled = false;
        RenderTest::TearDown();
        // Several tests provoke errors on purpose; clearing the flag keeps an abort request from
        // reaching the next test.
        g_ErrorAbortRequested = false;
    }
    // Packs the shaders into a file and reads its "SHDR" chunk.
    bool Load(const std::vector<PackShader>& shaders)
    {
        // SHDR is written first so that its place is fixed: tag at byte 8, length at 12, contents
        // from 16. The STRG chunk follows with the strings. A failed Finish is recorded as a test
        // failure and also returned as false, so callers wrap Load in ASSERT_TRUE.
        PackForm form;
        Pack_WriteSHDR(form, shaders);
        Pack_WriteSTRG(form);
        std::string error;
        if (!form.Finish(file, &error)) {
            ADD_FAILURE() << error;
            return false;
        }
        // The global covers the whole file and not just the chunk, because offsets inside SHDR may
        // lead outside it, to the strings for instance.
        g_WadFile = {file.data(), static_cast<uint32_t>(file.size())};
        uint32_t length = 0;
        memcpy(&length, file.data() + 12, 4);
        EXPECT_EQ(memcmp(file.data() + 8, "SHDR", 4), 0);
        return Shader_LoadChunk(WadChunk{Wad_Tag("SHDR"), 16, length, file.data() + 16});
    }
    // The order gives the indices used throughout: 0 is the hit flash, 1 the matrix and tint
    // program, 2 the one that can't compile.
    static std::vector<PackShader> Shaders()
    {
        PackShader bones = HitFlashShader();
        bones.name = "sh_bones";
        bones.pixelSource = kBonesPS;
        PackShader broken = HitFlashShader();
        broken.name = "sh_broken";
        // GLSL has no vec5, so this program packs and loads like the others but fails to compile.
        // The text searched for must occur in the hit-flash source; otherwise find gives npos and
        // replace throws.
        broken.pixelSource.replace(broken.pixelSource.find("vec4(v_colour.rgb"), 4, "vec5");
        return {HitFlashShader(), bones, broken};
    }
    std::vector<uint8_t> file;
};

TEST_F(ShaderAssetsTest, TheTableAndTheSwitch)
{
    ASSERT_TRUE(Load(Shaders()));
    ASSERT_EQ(Shader_Count(), 3);
    EXPECT_EQ(Shader_Find("sh_bones"), 1);
    // An unknown name gives -1, and an index past the table gives a placeholder name instead of a
    // null pointer.
    EXPECT_EQ(Shader_Find("sh_none"), -1);
    EXPECT_STREQ(Shader_GetName(7), "<undefined>");
    ASSERT_EQ(Shader_Get(0)->attributeNames.size(), 3u);
    EXPECT_STREQ(Shader_Get(0)->attributeNames[2], "in_TextureCoord");
    RValue name = CallBuiltin("shader_get_name", {Num(0)});
    EXPECT_STREQ(RValue_GetText(&name), "sh_hit_flash");
    RValue_Release(&name);
    EXPECT_EQ(CallBuiltin("shader_is_compiled", {Num(0)}).val, 1);
    EXPECT_EQ(CallBuiltin("shader_is_compiled", {Num(2)}).val, 0);
    EXPECT_EQ(CallBuiltin("shaders_are_supported", {}).val, 1);
    // The two built-ins word their refusals differently: the name lookup includes the index, the
    // compile query doesn't.
    EXPECT_EQ(DrawReportOf([] { CallBuiltin("shader_get_name", {Num(5)}); }), "Illegal shader index 5");
    EXPECT_EQ(DrawReportOf([] { CallBuiltin("shader_is_compiled", {Num(-1)}); }), "Illegal shader handle");

    // -1 with nothing pending commits nothing; the same shader twice commits once.
    const int32_t commits = Shader_CommitCount();
    CallBuiltin("shader_set", {Num(-1)});
    EXPECT_EQ(Shader_CommitCount(), commits);
    CallBuiltin("shader_set", {Num(1)});
    CallBuiltin("shader_set", {Num(1)});
    EXPECT_EQ(Shader_CommitCount(), commits + 1);
    EXPECT_EQ(CallBuiltin("shader_current", {}).val, 1);
    // Three shaders are loaded, so 3 is the first index past the end. The refusal must leave
    // shader 1 selected.
    EXPECT_EQ(DrawReportOf([] { CallBuiltin("shader_set", {Num(3)}); }), "Illegal shader handle");
    EXPECT_EQ(CallBuiltin("shader_current", {}).val, 1);  // unchanged
    // The pending shader is what shader_current names, before any commit.
    Shader_SetPending(Shader_Get(0));
    EXPECT_EQ(CallBuiltin("shader_current", {}).val, 0);
    CallBuiltin("shader_reset", {Num(0)});
    EXPECT_EQ(CallBuiltin("shader_current", {}).val, -1);
    EXPECT_EQ(Shader_BaseTextureSlot(), 0);

    // A shader the driver refused reports its text when it is committed and stays selected.
    const std::string report = DrawReportOf([] { CallBuiltin("shader_set", {Num(2)}); });
    EXPECT_NE(report.find("vec5"), std::string::npos) << report;
    EXPECT_EQ(CallBuiltin("shader_current", {}).val, 2);
    Shader_Reset();
}

// Takes one valid file and damages a single word of it per case, so each refusal comes from that
// word alone. The expected line is matched as a part of the error output.
TEST_F(ShaderAssetsTest, BrokenChunksAreRefusedWithALine)
{
    ASSERT_TRUE(Load({HitFlashShader()}));
    const std::vector<uint8_t> good = file;
    // The word at byte 20, the second of the chunk, is the file offset of the first shader's
    // entry. The later cases add to it to reach fields of that entry.
    uint32_t entry = 0;
    memcpy(&entry, good.data() + 20, 4);
    // Several values lie near the top of the 32-bit range, where a careless bounds sum wraps:
    // 0xFFFFFFF0 + 16 is 0, which would look like a position inside the file.
    const struct {
        uint32_t at, value;
        const char* line;
    } cases[] = {
        {16, 1000, "Bad SHDR chunk"},
        {20, 0xFFFFFF00u, "runs past the end of the file"},
        {entry + 40, 0x40000000u, "attributes past the end of the file"},
        {entry + 32, 0xFFFFFFF0u, "has a program outside the file"},
        {entry, 0xFFFFFFF0u, "has a bad name"},
    };
    for (const auto& c : cases) {
        // Starting from the good bytes again keeps the damage of one case out of the next.
        file = good;
        memcpy(file.data() + c.at, &c.value, 4);
        g_WadFile = {file.data(), static_cast<uint32_t>(file.size())};
        uint32_t length = 0;
        memcpy(&length, file.data() + 12, 4);
        ConsoleCapture capture;
        EXPECT_FALSE(Shader_LoadChunk(WadChunk{Wad_Tag("SHDR"), 16, length, file.data() + 16})) << c.line;
        EXPECT_NE(capture.error.m_text.find(c.line), std::string::npos) << capture.error.m_text;
        // The valid load above had filled the table, so a count of 0 also shows that a refused
        // chunk leaves no earlier shaders behind.
        EXPECT_EQ(Shader_Count(), 0);
    }
}

// The setters act on the selected shader, so shader 1 is set first. Results are read from the
// uniform's stored bytes, without drawing.
TEST_F(ShaderAssetsTest, UniformSettersAndTheirRefusals)
{
    ASSERT_TRUE(Load(Shaders()));
    CallBuiltin("shader_set", {Num(1)});
    const CShader* bones = Shader_Get(1);
    const int32_t matrices =
        static_cast<int32_t>(CallBuiltin("shader_get_uniform", {Num(1), testval::Str("u_bones")}).val);
    const int32_t tint = static_cast<int32_t>(CallBuiltin("shader_get_uniform", {Num(1), testval::Str("u_tint")}).val);
    ASSERT_GE(matrices, 0);
    ASSERT_GE(tint, 0);
    EXPECT_EQ(CallBuiltin("shader_get_sampler_index", {Num(1), testval::Str("tx_BaseTexture")}).val, 0);
    EXPECT_EQ(DrawReportOf([] {
                  CallBuiltin("shader_get_uniform", {Num(9), testval::Str("u_tint")});
              }),
              "Illegal shader handle");

    // 40 elements: two whole matrices; the last 8 values are left out.
    CallBuiltin("shader_set_uniform_matrix_array", {Num(matrices), ShaderTest_Array(40)});
    int32_t size = 0;
    const uint8_t* bytes = GRShader_UniformBytes(bones->shaderIndex, matrices, &size);
    ASSERT_NE(bytes, nullptr);
    // All three matrices are covered: 3 x 16 floats x 4 bytes = 192. Forty values fill floats 0 to
    // 31, and the third matrix, floats 32 to 47, must still be zero.
    ASSERT_EQ(size, 192);
    for (int32_t k = 0; k < 32; ++k) EXPECT_EQ(ShaderTest_Float(bytes, k * 4), float(k)) << k;
    for (int32_t k = 32; k < 48; ++k) EXPECT_EQ(ShaderTest_Float(bytes, k * 4), 0.0f) << k;

    // Two values set two components and clear the rest.
    CallBuiltin("shader_set_uniform_f", {Num(tint), Num(9), Num(9), Num(9), Num(9)});
    CallBuiltin("shader_set_uniform_f", {Num(tint), Num(1), Num(2)});
    // This pointer is a live view of the tint's storage: the checks after the refusals and after
    // the buffer upload read through it without fetching it again.
    bytes = GRShader_UniformBytes(bones->shaderIndex, tint, &size);
    EXPECT_EQ(ShaderTest_Float(bytes, 0), 1.0f);
    EXPECT_EQ(ShaderTest_Float(bytes, 4), 2.0f);
    EXPECT_EQ(ShaderTest_Float(bytes, 8), 0.0f);

    struct Refusal {
        const char* name;
        // A function rather than a ready list, so each call gets newly made arguments, which are
        // built only when the case runs.
        std::function<std::vector<RValue>()> args;
        const char* message;
    };
    // Eight bytes hold exactly two floats. That makes a count of 4 (16 bytes) too long in the
    // refusals, while the later count of 2 uses the buffer to its last byte.
    const int32_t buffer = Buffer_Create(8, 1, 1);
    const Refusal refusals[] = {
        {"shader_set_uniform_f_array",
         [&] {
             return std::vector<RValue>{Num(tint), Num(3)};
         },
         "Illegal argument type"},
        {"shader_set_uniform_i_array",
         [&] {
             return std::vector<RValue>{Num(tint), ShaderTest_Array(0)};
         },
         "Illegal array count"},
        {"shader_set_uniform_matrix_array",
         [&] {
             // One value short of a single matrix, so there is no whole matrix to take.
             return std::vector<RValue>{Num(matrices), ShaderTest_Array(15)};
         },
         "Illegal array count"},
        {"shader_set_uniform_f_buffer",
         [&] {
             return std::vector<RValue>{Num(tint), Num(999), Num(0), Num(1)};
         },
         "Illegal Buffer Index 999"},
        {"shader_set_uniform_f_buffer",
         [&] {
             return std::vector<RValue>{Num(tint), Num(buffer), Num(-4), Num(1)};
         },
         "Illegal Buffer Offset -4"},
        {"shader_set_uniform_f_buffer",
         [&] {
             return std::vector<RValue>{Num(tint), Num(buffer), Num(0), Num(4)};
         },
         "Illegal Buffer Count 4. Trying to read outside of the buffer."},
        {"shader_set_uniform_f_buffer",
         [&] {
             return std::vector<RValue>{Num(tint), Num(buffer), Num(0), Num(0)};
         },
         "Illegal Buffer Count 0. Trying to read outside of the buffer."},
    };
    for (const Refusal& r : refusals)
        EXPECT_EQ(DrawReportOf([&] { CallBuiltin(r.name, r.args()); }), r.message) << r.name;
    EXPECT_EQ(ShaderTest_Float(bytes, 0), 1.0f);  // nothing was written

    // Two floats of the buffer fit.
    IBuffer* b = Buffer_Get(buffer);
    ASSERT_NE(b, nullptr);
    RValue v = Num(0.5);
    b->Poke(0, buffer_f32, &v);
    v = Num(0.25);
    b->Poke(4, buffer_f32, &v);
    CallBuiltin("shader_set_uniform_f_buffer", {Num(tint), Num(buffer), Num(0), Num(2)});
    EXPECT_EQ(ShaderTest_Float(bytes, 0), 0.5f);
    EXPECT_EQ(ShaderTest_Float(bytes, 4), 0.25f);
    Buffer_Free(buffer);
    Shader_Reset();
}

TEST_F(ShaderAssetsTest, TextureHandlesAreChecked)
{
    // No texture (-1) is a permitted argument and gives a texel size of 1.
    EXPECT_EQ(CallBuiltin("texture_get_texel_width", {Num(-1)}).val, 1);
    const uint32_t pixels[32] = {};
    const int32_t id = GR_Texture_Create(4, 8, pixels, sizeof pixels, 6);
    ASSERT_GE(id, 0);
    // A texel is one over the texture's size: 1/4 across and 1/8 down for this 4 x 8 texture. The
    // unequal sides would reveal width and height being swapped.
    EXPECT_DOUBLE_EQ(CallBuiltin("texture_get_texel_width", {Num(id)}).val, 0.25);
    EXPECT_DOUBLE_EQ(CallBuiltin("texture_get_texel_height", {Num(id)}).val, 0.125);
    // DrawReportOf returns only the report, so the result comes out through this variable. It
    // starts at 0 so that the 1 expected below must come from the refused call.
    double width = 0;
    // The made-up pointer has to be recognised as no texture without being read from.
    EXPECT_EQ(DrawReportOf([&] { width = CallBuiltin("texture_get_texel_width", {testval::Ptr(0xDEADBEEF)}).val; }),
              "Illegal texture supplied.");
    EXPECT_EQ(width, 1);
    EXPECT_EQ(DrawReportOf([] {
                  CallBuiltin("texture_set_stage", {Num(1), testval::Ptr(0x7FFF0000)});
              }),
              "Illegal texture supplied.");
    EXPECT_EQ(DrawReportOf([&] { CallBuiltin("texture_set_stage", {Num(1), Num(id)}); }), "");
    // The stage is given -1 before the texture is freed, so it doesn't go on naming a texture that
    // no longer exists.
    CallBuiltin("texture_set_stage", {Num(1), Num(-1)});
    GR_Texture_Free(id);
}

// Draws the sprite three times in a row: white with the shader, red at half alpha with the shader,
// then white after the reset. The clear colour is green so that untouched pixels are easy to tell
// from the blue texels.
TEST_F(ShaderAssetsTest, HitFlashPaintsTheOpaqueTexelsInTheBlendColour)
{
    ASSERT_TRUE(Load({HitFlashShader()}));
    // A 4 x 4 sprite: left half opaque blue, right half transparent.
    std::vector<SpriteBitmap> frames;
    frames.emplace_back(4, 4, RGBA(0, 0, 255));
    for (int y = 0; y < 4; ++y)
        for (int x = 2; x < 4; ++x) frames[0].At(x, y) = RGBA(0, 0, 255, 0);
    auto* sprite = new CSprite();
    sprite->SetBitmapFrames(std::move(frames), 0, 0);
    const int32_t spr = Sprite_Add(sprite);
    GR_Clear(RGBA(0, 64, 0), 1.0f, 3);
    // Scaled by 2, the sprite covers 8 x 8 pixels from (x, 4). Its opaque half is x to x + 3 and
    // its transparent half x + 4 to x + 7, so the draw at 2 is opaque over 2 to 5 and transparent
    // over 6 to 9.
    auto draw = [&](double x, double colour, double alpha) {
        CallBuiltin("draw_sprite_ext",
                    {Num(spr), Num(0), Num(x), Num(4), Num(2), Num(2), Num(0), Num(colour), Num(alpha)});
    };
    CallBuiltin("shader_set", {Num(0)});
    draw(2, 0xFFFFFF, 1);
    // Colours keep red in the low byte, so 255 is pure red.
    draw(12, 255, 0.5);
    CallBuiltin("shader_reset", {Num(0)});
    draw(22, 0xFFFFFF, 1);
    const std::vector<uint32_t> p = Read(target);
    SaveFramePNG("shader_hit_flash", p, W, H);
    auto at = [&](int x, int y) { return p[size_t(y) * W + x]; };
    EXPECT_EQ(at(3, 6), RGBA(255, 255, 255));  // opaque texel: the blend colour
    EXPECT_EQ(at(8, 6), RGBA(0, 64, 0));       // transparent texel: left alone
    const uint32_t half = at(13, 6);           // red at half alpha over green 64
    // Half of 255 is 127.5 and half of the background's 64 is 32; the tolerance of 2 allows for
    // rounding. Blue must be exactly 0, since the shader replaces the texel's blue and the
    // background has none.
    EXPECT_NEAR(int(half & 0xFF), 128, 2);
    EXPECT_NEAR(int((half >> 8) & 0xFF), 32, 2);
    EXPECT_EQ((half >> 16) & 0xFF, 0u);
    EXPECT_EQ(at(18, 6), RGBA(0, 64, 0));
    EXPECT_EQ(at(23, 6), RGBA(0, 0, 255));  // after the reset the texel shows
    // Row 2 is above the sprite's top edge at row 4, so the clear colour must remain.
    EXPECT_EQ(at(23, 2), RGBA(0, 64, 0));
}

}  // namespace
