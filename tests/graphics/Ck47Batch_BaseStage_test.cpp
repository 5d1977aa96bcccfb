// A game shader with no base-texture sampler reads its textures only from the
// stages the script set: the draw's own texture is bound to no stage, so a
// palette the script set at stage 0 reaches the pixels of vertex buffers
// (from the block and frozen) and of sprites drawn through it. A shader with
// a base texture still gets the draw's texture at its slot.
#include <string>
#include <vector>

#include "HitFlashShader.h"
#include "ShaderPackTest.h"
#include "VertexBufferTest.h"
#include "core/Builtin_Names.h"
#include "render/Graphics_Batch.h"
#include "render/Graphics_RenderTarget.h"
#include "render/Graphics_TextureTable.h"

namespace Ck47BatchBaseStage {

using builtincalls::Real;
using testval::Num;
using testval::Str;

// The sprite shader whose pixel stage draws the texel of u_palette (slot 0),
// with tx_BaseTexture beside it at slot 1 when asked.
PackShader Ck47BatchPaletteShader(const char* name, bool withBase)
{
    PackShader s = HitFlashShader();
    s.name = name;
    s.pixelSource = std::string("#version 330 core\n"
                                "#pragma gpu_texture(u_palette, 0)\n") +
                    (withBase ? "#pragma gpu_texture(tx_BaseTexture, 1)\n"
                                "uniform sampler2D tx_BaseTexture;\n"
                              : "") +
                    "uniform sampler2D u_palette;\n"
                    "in vec4 v_colour;\n"
                    "in vec2 v_uv;\n"
                    "out vec4 SV_Target0;\n"
                    "void main() { SV_Target0 = texture(u_palette, v_uv)" +
                    (withBase ? " * texture(tx_BaseTexture, v_uv)" : "") + "; }\n";
    return s;
}

enum Ck47BatchDraw { CK47BATCH_BLOCK, CK47BATCH_FROZEN, CK47BATCH_SPRITE };

class Ck47BatchBaseStage : public VertexBufferTest {
protected:
    void SetUp() override
    {
        VertexBufferTest::SetUp();
        if (Function_FindBuiltin("draw_sprite_ext") < 0) EnterBuiltinArea(BUILTIN_AREA_GRAPHIC);
        if (Function_FindBuiltin("shader_set") < 0) EnterBuiltinArea(BUILTIN_AREA_SHADERS);
        spr = ShaderPackTest_StartSprite();
        magenta = SolidTexture(RGBA(255, 0, 255));
        yellow = SolidTexture(RGBA(255, 255, 0));
    }
    void TearDown() override
    {
        if (magenta >= 0) GR_Texture_Free(magenta);
        if (yellow >= 0) GR_Texture_Free(yellow);
        ShaderPackTest_End();
        VertexBufferTest::TearDown();
    }
    static int32_t SolidTexture(uint32_t colour)
    {
        const std::vector<uint32_t> pixels(16, colour);
        return GR_Texture_Create(4, 4, pixels.data(), uint32_t(pixels.size() * 4), 6);
    }
    // A 16 x 16 quad at the origin as a triangle strip, closed (frozen when asked).
    double Quad(bool frozen)
    {
        format = Format();
        const double vb = Call("vertex_create_buffer", {});
        Call("vertex_begin", {vb, double(format)});
        Vertex(vb, 0, 0, 0xFFFFFF, 0, 0);
        Vertex(vb, 16, 0, 0xFFFFFF, 1, 0);
        Vertex(vb, 0, 16, 0xFFFFFF, 0, 1);
        Vertex(vb, 16, 16, 0xFFFFFF, 1, 1);
        Call("vertex_end", {vb});
        if (frozen) {
            EXPECT_EQ(Call("vertex_freeze", {vb}), 0.0);
        }
        return vb;
    }
    // Shader `shader` selected, the magenta palette set at its u_palette stage
    // and the draw made with `texture` (-1: none); the colour at (6, 8).
    uint32_t DrawThrough(int32_t shader, Ck47BatchDraw draw, double texture)
    {
        GR_Clear(RGBA(0, 0, 0), 1.0f, 3);
        const double vb = draw == CK47BATCH_SPRITE ? -1 : Quad(draw == CK47BATCH_FROZEN);
        CallBuiltin("shader_set", {Num(shader)});
        const double palette = Real("shader_get_sampler_index", {Num(shader), Str("u_palette")});
        EXPECT_EQ(palette, 0.0);
        CallBuiltin("texture_set_stage", {Num(palette), Num(magenta)});
        if (draw == CK47BATCH_SPRITE)
            ShaderPackTest_DrawAt(spr, 2);
        else
            Call("vertex_submit", {vb, double(PR_TRIANGLESTRIP), texture});
        GR_Batch_Flush();
        CallBuiltin("texture_set_stage", {Num(palette), Num(-1)});
        CallBuiltin("shader_reset", {});
        if (vb >= 0) {
            Call("vertex_delete_buffer", {vb});
            Call("vertex_format_delete", {double(format)});
        }
        return Pixel(6, 8);
    }
    std::vector<uint8_t> file;
    int32_t spr = -1, magenta = -1, yellow = -1, format = -1;
};

TEST_F(Ck47BatchBaseStage, TheDrawsTextureIsBoundNowhereWithoutABaseSampler)
{
    ASSERT_TRUE(ShaderPackTest_Load(
        file, {Ck47BatchPaletteShader("sh_palette", false), Ck47BatchPaletteShader("sh_palette_base", true)}));
    ASSERT_EQ(Real("shader_is_compiled", {Num(0)}), 1.0);
    ASSERT_EQ(Real("shader_is_compiled", {Num(1)}), 1.0);
    const struct {
        const char* what;
        int32_t shader;
        Ck47BatchDraw draw;
        bool yellowTexture;  // the draw's texture: yellow, else none
        uint32_t expected;
    } cases[] = {
        {"no base sampler, buffer without a texture", 0, CK47BATCH_BLOCK, false, RGBA(255, 0, 255)},
        {"no base sampler, frozen buffer without a texture", 0, CK47BATCH_FROZEN, false, RGBA(255, 0, 255)},
        {"no base sampler, buffer with a texture", 0, CK47BATCH_BLOCK, true, RGBA(255, 0, 255)},
        {"no base sampler, frozen buffer with a texture", 0, CK47BATCH_FROZEN, true, RGBA(255, 0, 255)},
        {"no base sampler, white sprite", 0, CK47BATCH_SPRITE, false, RGBA(255, 0, 255)},
        // The base texture at slot 1: the palette times the draw's texture.
        {"base sampler, buffer with a texture", 1, CK47BATCH_BLOCK, true, RGBA(255, 0, 0)},
        {"base sampler, frozen buffer with a texture", 1, CK47BATCH_FROZEN, true, RGBA(255, 0, 0)},
        {"base sampler, buffer without a texture", 1, CK47BATCH_BLOCK, false, RGBA(255, 0, 255)},
        {"base sampler, white sprite", 1, CK47BATCH_SPRITE, false, RGBA(255, 0, 255)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(DrawThrough(c.shader, c.draw, c.yellowTexture ? double(yellow) : -1.0), c.expected);
    }
    // With no shader the built-in pair samples the draw's texture at stage 0.
    GR_Clear(RGBA(0, 0, 0), 1.0f, 3);
    ShaderPackTest_DrawAt(spr, 2);
    GR_Batch_Flush();
    EXPECT_EQ(Pixel(6, 8), RGBA(255, 255, 255));
    EXPECT_TRUE(capture.error.m_text.empty()) << capture.error.m_text;
}

}  // namespace Ck47BatchBaseStage
