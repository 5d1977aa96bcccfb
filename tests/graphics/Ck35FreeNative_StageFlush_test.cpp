// A texture that a user shader samples on a stage other than the base
// texture's, flushed by texture_flush after a draw that samples it: the draw
// shows the texture as it was drawn.
#include "BuiltinCalls.h"
#include "HitFlashShader.h"
#include "ShaderPackTest.h"
#include "SurfaceBuiltinTest.h"
#include "TestValues.h"
#include "core/Builtin_Names.h"
#include "render/Graphics_Batch.h"
#include "render/Graphics_TextureTable.h"

namespace {

using builtincalls::Real;
using testval::Num;
using testval::Str;

// The base texture on sampler 1 times a mask on sampler 0.
const char kCk35FreeNativeMaskPS[] =
    "#version 330 core\n"
    "#pragma gpu_texture(u_mask, 0)\n"
    "#pragma gpu_texture(tx_BaseTexture, 1)\n"
    "uniform sampler2D u_mask;\n"
    "uniform sampler2D tx_BaseTexture;\n"
    "in vec4 v_colour;\n"
    "in vec2 v_uv;\n"
    "out vec4 SV_Target0;\n"
    "void main() { SV_Target0 = texture(tx_BaseTexture, v_uv) * texture(u_mask, v_uv); }\n";

// Loads a one-shader data file and draws the helper's sprite through it. The file's bytes are a
// member, so they last until after the shader pack is ended in TearDown.
class Ck35FreeNativeStage : public SurfaceBuiltinTest {
protected:
    void SetUp() override
    {
        SurfaceBuiltinTest::SetUp();
        if (Function_FindBuiltin("shader_set") < 0) Function_AddArea(BUILTIN_AREA_SHADERS);
        if (Function_FindBuiltin("texture_flush") < 0) Function_AddArea(BUILTIN_AREA_RESOURCE);
        spr = ShaderPackTest_StartSprite();
    }
    void TearDown() override
    {
        ShaderPackTest_End();
        SurfaceBuiltinTest::TearDown();
        // The abort flag is global, so it is cleared to keep an error here from reaching the next
        // test.
        g_ErrorAbortRequested = false;
    }
    std::vector<uint8_t> file;
    int32_t spr = -1;
};

TEST_F(Ck35FreeNativeStage, AMaskFlushedAfterItsDrawShowsInThatDraw)
{
    PackShader s = HitFlashShader();
    s.name = "sh_ck35freenative";
    s.pixelSource = kCk35FreeNativeMaskPS;
    ASSERT_TRUE(ShaderPackTest_Load(file, {s}));
    ASSERT_EQ(Real("shader_is_compiled", {Num(0)}), 1);
    const std::vector<uint32_t> green(16, RGBA(0, 255, 0));
    const int32_t mask = GR_Texture_Create(4, 4, green.data(), uint32_t(green.size() * 4), 6);
    ASSERT_GE(mask, 0);
    // The flush round comes first and the plain round reuses the same mask id, so the mask must
    // also be drawable again after its flush.
    for (const char* freed : {"texture_flush", "none"}) {
        SCOPED_TRACE(freed);
        // Wipes the previous round's green, which would otherwise satisfy the pixel check.
        CallBuiltin("draw_clear_alpha", {Num(0), Num(0)});
        CallBuiltin("shader_set", {Num(0)});
        CallBuiltin("texture_set_stage", {Num(0), Num(mask)});
        ShaderPackTest_DrawAt(spr, 0);
        // The draw must still be waiting in the batch when the flush comes, or the round would not
        // test the order at all.
        EXPECT_GT(GR_Batch_GetInfo().count, 0);
        if (std::string(freed) != "none") CallBuiltin(freed, {Num(mask)});
        CallBuiltin("shader_reset", {});
        // A white texel times the green mask gives (0, 255, 0).
        EXPECT_EQ(Pixel(4, 8), RGBA(0, 255, 0));
    }
    GR_Texture_Free(mask);
}

}  // namespace
