// Tiled draws of a vector sprite at scales so small that the region would
// take billions of copies: the draw is refused at once instead of running
// for hours, and a draw of a few copies still covers the region.
#include <string>
#include <vector>

#include "../graphics/GraphicsTestEnv.h"
#include "SpriteTest.h"
#include "render/Graphics_Batch.h"
#include "render/Graphics_RenderState.h"
#include "render/Graphics_RenderTarget.h"
#include "render/Render_State.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Main.h"

namespace {

class SpriteCheckVectorTiles : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        GR_RenderState_InstallHooks();
        g_RenderStateManager.InitDefaults();
        GR_ResetRenderState();
        SetPixelProjection();
        g_Render.draw.cullingDisabled = true;
    }
    void TearDown() override
    {
        Sprite_Init();
        g_Render.draw.cullingDisabled = false;
        RenderTest::TearDown();
    }
    int32_t Lit()
    {
        GR_Batch_Flush();
        int32_t n = 0;
        for (uint32_t p : Read(target)) n += (p & 0xFFFFFF) != 0;
        return n;
    }
};

TEST_F(SpriteCheckVectorTiles, CopiesPastTheLimitAreRefused)
{
    const std::vector<uint8_t> block = spritetest::SquareVectorBlock();
    auto* s = new CSprite();
    ASSERT_TRUE(s->LoadVectorData(block.data(), block.size(), 0, 0));
    Sprite_Add(s);
    ASSERT_EQ(s->m_width, 32);

    // 32 x 32 at a scale of 1e-5 tiles a 32 x 32 region 100,001 times each way.
    GR_Clear(RGBA(0, 0, 0), 1.0f, 3);
    s->DrawTiled(0, 0, 0, 1e-5f, 1e-5f, true, true, 0, 0, W, H, 0xFFFFFF, 1);
    EXPECT_EQ(Lit(), 0);

    // A quarter scale: 8 x 8 copies every 8 pixels fill the region.
    GR_Clear(RGBA(0, 0, 0), 1.0f, 3);
    s->DrawTiled(0, 0, 0, 0.25f, 0.25f, true, true, 0, 0, W, H, 0xFFFFFF, 1);
    EXPECT_EQ(Lit(), W * H);
}

}  // namespace
