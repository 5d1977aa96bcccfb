// Filter passes on the GPU: a filter made for a layer named filter_invert runs
// "_filter_invert_shader" over the current surface through a temporary
// surface (pixels read back), and the pool keeps a released temporary
// surface for the next two steps and frees it in the third.
#include <cstring>

#include "Device_Support.h"
#include "FilterPassTest.h"
#include "HitFlashShader.h"
#include "Pack_Strings.h"
#include "data/Wad.h"
#include "objects/Event_Dispatch.h"
#include "render/Graphics_RenderTarget.h"
#include "render/Graphics_ShaderAssets.h"
#include "render/Graphics_Surface.h"
#include "render/Graphics_Texture.h"
#include "render/Graphics_TextureTable.h"
#include "scene/Graphics_Effects.h"

namespace {

const char* const kFxInvertPixel = R"(#version 330 core
#pragma gpu_texture(tx_BaseTexture, 0)
uniform sampler2D tx_BaseTexture;
in vec4 v_colour;
in vec2 v_uv;
out vec4 SV_Target0;
void main() {
  SV_Target0 = vec4(1.0 - texture(tx_BaseTexture, v_uv).rgb, 1.0);
}
)";

class EffectsDrawTest : public FilterPassTest {
protected:
    bool LoadInvertShader()
    {
        PackShader invert = HitFlashShader();
        invert.name = "_filter_invert_shader";
        invert.pixelSource = kFxInvertPixel;
        return LoadShaderChunk(invert);
    }

    // The surface's pixels, packed RGBA.
    static uint32_t TopLeft(int32_t surface)
    {
        const CTexture* t = GR_Texture_GetLoaded(Surface_GetTextureId(surface));
        if (!t || !t->texture || !t->texture->gpu) return 0;
        const std::vector<uint8_t> bytes = ReadGpuTexture(t->texture->gpu->texture);
        uint32_t p = 0;
        if (bytes.size() >= 4) memcpy(&p, bytes.data(), 4);
        return p;
    }
};

TEST_F(EffectsDrawTest, FilterLayerRunsItsShaderOverTheSurface)
{
    ASSERT_TRUE(LoadInvertShader()) << capture.error.m_text;
    EffectInstance* fx = EffectsManager_CreateEffectInstance("_filter_invert");
    ASSERT_NE(fx, nullptr);
    ASSERT_EQ(fx->m_host->m_kind, OBJECT_KIND_FILTER_HOST);

    ASSERT_TRUE(Start_Frame());
    const int32_t surface = Surface_Create(16, 16, -1, 6);
    ASSERT_GE(surface, 0);
    ASSERT_TRUE(Surface_SetTarget(0, surface));
    GR_Clear(PackRGBA(255, 0, 0), 1.0f, 3);
    const int32_t poolBefore = EffectsManager_PoolSize();
    EXPECT_TRUE(CallInDraw(fx, "layer_end"));
    EXPECT_EQ(Surface_GetTarget(), surface);  // the pass leaves the target as it found it
    Surface_ResetTarget();
    GR_D3D_FrameEnd();
    EXPECT_EQ(TopLeft(surface), PackRGBA(0, 255, 255)) << capture.error.m_text;
    // The pass drew through one pooled temporary surface of the target's size.
    ASSERT_EQ(EffectsManager_PoolSize(), poolBefore + 1);
    Surface_Free(surface, true);
}

TEST_F(EffectsDrawTest, TemporarySurfaceLivesTwoStepsAfterItsRelease)
{
    Effects_StepLayers(nullptr);  // frame n's step
    const int32_t kept = EffectsManager_AcquireTempSurface(8, 8);
    const int32_t lone = EffectsManager_AcquireTempSurface(4, 4);
    EffectsManager_ReleaseTempSurface(kept);  // frame n's draw
    EffectsManager_ReleaseTempSurface(lone);
    Effects_StepLayers(nullptr);  // n + 1
    Effects_StepLayers(nullptr);  // n + 2
    EXPECT_TRUE(Surface_Exists(lone));
    // Reused in frame n + 2's draw; while in use, an acquire of that size makes another.
    EXPECT_EQ(EffectsManager_AcquireTempSurface(8, 8), kept);
    const int32_t other = EffectsManager_AcquireTempSurface(8, 8);
    EXPECT_NE(other, kept);
    EffectsManager_ReleaseTempSurface(kept);
    EffectsManager_ReleaseTempSurface(other);
    EffectsManager_ReleaseTempSurface(kept);  // no longer in use: only a line
    EXPECT_NE(capture.release.m_text.find("Trying to release temp surface"), std::string::npos);
    Effects_StepLayers(nullptr);  // n + 3: nobody took the 4 x 4 one
    EXPECT_FALSE(Surface_Exists(lone));
    EXPECT_TRUE(Surface_Exists(kept));
    Effects_StepLayers(nullptr);  // n + 4
    Effects_StepLayers(nullptr);  // n + 5: three steps after its release in n + 2's draw
    EXPECT_FALSE(Surface_Exists(kept));
    EXPECT_EQ(EffectsManager_PoolSize(), 0);
}

}  // namespace
