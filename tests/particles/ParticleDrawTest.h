// Particle drawing under the offscreen driver: the engine's render-state
// manager (the particles save and put back its blend states), the particle
// tables and sprites made afresh, culling off, a seeded random stream and a
// target cleared to black.
#pragma once

#include "../graphics/GraphicsTestEnv.h"
#include "particles/Function_Particle.h"
#include "particles/Particle_Draw.h"
#include "particles/Particle_Main.h"
#include "platform/Random.h"
#include "render/Graphics_RenderState.h"
#include "render/Graphics_RenderTarget.h"
#include "render/Render_State.h"
#include "sprites/Sprite_Main.h"

namespace particletest {

constexpr uint32_t kBlack = RGBA(0, 0, 0);

class DrawTest : public RenderTest {
protected:
    explicit DrawTest(int32_t seed) : m_seed(seed) {}
    void SetUp() override
    {
        RenderTest::SetUp();
        GR_RenderState_InstallHooks();
        g_RenderStateManager.InitDefaults();
        GR_ResetRenderState();
        Particle_ResetAll();
        ASSERT_TRUE(Particle_Init());
        Sprite_Init();
        g_Render.draw.cullingDisabled = true;
        Random_SetSeed(m_seed);
        GR_Clear(kBlack, 1.0f, 3);
    }
    void TearDown() override
    {
        Particle_ResetAll();
        Particle_FreeShapeTextures();
        Sprite_Init();
        g_Render.draw.cullingDisabled = false;
        RenderTest::TearDown();
    }

private:
    int32_t m_seed;
};

}  // namespace particletest
