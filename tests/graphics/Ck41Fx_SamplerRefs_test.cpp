// A filter's sampler parameter names a sprite: a reference to a sprite binds
// that sprite's texture, a reference to another kind of asset (a room, an
// object, a path) binds none, though its index is that of a sprite (pixels
// read back through the filter's shader).
#include "DrawReport.h"
#include "FilterPassTest.h"
#include "core/RValue.h"
#include "render/Graphics_RenderTarget.h"
#include "render/Graphics_TextureStages.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Main.h"

namespace Ck41FxSamplerRefs {

// Paints the texel of the sampler parameter at its centre, and its width
// over 4 from the dimensions uniform.
const char* const kSampleNoisePixel = R"(#version 330 core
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
  SV_Target0 = vec4(texture(g_Noise, vec2(0.5, 0.5)).rg, n.g_NoiseDimensions.x / 4.0, 1.0);
}
)";

using Ck41FxSamplerRefsTest = FilterPassTest;

TEST_F(Ck41FxSamplerRefsTest, OnlyASpriteReferenceBindsItsSprite)
{
    ASSERT_TRUE(LoadFilterShader("_filter_refnoise_shader", kSampleNoisePixel)) << capture.error.m_text;
    Sprite_Init();
    std::vector<SpriteBitmap> frames;
    frames.emplace_back(4, 1, PackRGBA(255, 0, 0));
    auto* sprite = new CSprite();
    sprite->SetBitmapFrames(std::move(frames), 0, 0);
    const int32_t spr = Sprite_Add(sprite);
    ASSERT_EQ(spr, 0);
    EffectsManager_ParseEffectInfo(EffectsManager_FindEffectInfo("_filter_refnoise"),
                                   R"({"name": "_filter_refnoise", "type": "filter", "parameters": [
        {"name": "g_Noise", "type": "sampler", "elements": 1}]})");
    EffectInstance* fx = EffectsManager_CreateEffectInstance("_filter_refnoise");
    ASSERT_NE(fx, nullptr);

    const struct {
        const char* what;
        uint32_t refType;  // 0: the plain number
        bool binds;
    } cases[] = {
        {"a room reference", REFTYPE_ROOM, false},
        {"an object reference", REFTYPE_OBJECT, false},
        {"a path reference", REFTYPE_PATH, false},
        {"a sprite reference", REFTYPE_SPRITE, true},
        {"the sprite's index", 0, true},
    };
    ASSERT_TRUE(Start_Frame());
    const int32_t surface = Surface_Create(8, 8, -1, 6);
    ASSERT_GE(surface, 0);
    for (const auto& c : cases) {
        // Nothing bound before each pass.
        GR_Texture_SetStage(1, nullptr);
        RValue v;
        if (c.refType) RValue_InitRef(&v, c.refType, spr);
        else RValue_InitReal(&v, spr);
        EXPECT_TRUE(Effect_SetParameter(fx, "g_Noise", &v)) << c.what;
        ASSERT_TRUE(Surface_SetTarget(0, surface));
        GR_Clear(PackRGBA(0, 0, 0), 1.0f, 3);
        std::string report;
        report = DrawReportOf([&] { EXPECT_TRUE(CallInDraw(fx, "layer_end")) << c.what; });
        EXPECT_EQ(report, "") << c.what;
        Surface_ResetTarget();
        GR_Batch_Flush();
        const std::vector<uint32_t> p = Pixels(surface);
        ASSERT_EQ(p.size(), 64u);
        const uint32_t got = p[4 * 8 + 4];
        // The red sprite's texel, else what an empty stage reads (white).
        EXPECT_EQ(got & 0xFFFFu, c.binds ? 0x00FFu : 0xFFFFu) << c.what << std::hex << " got " << got;
    }
    GR_D3D_FrameEnd();
    Surface_Free(surface, true);
    Sprite_Init();
}

}  // namespace Ck41FxSamplerRefs
