// The render-target stack and clears of several targets.
#include "GraphicsTestEnv.h"
#include "render/Graphics_Batch.h"
#include "render/Graphics_Device.h"
#include "render/Graphics_RenderState.h"
#include "render/Graphics_RenderTarget.h"
#include "render/Graphics_TextureStages.h"
#include "render/Render_State.h"

namespace {

// Drives the render-target stack and GR_Clear on real textures and reads the pixels back. A stack
// entry holds several colour slots, draws go to the top entry, and pushing copies that entry so
// that popping returns to the one before. Since draws are batched, changing the target must first
// send what is waiting. The tests begin at depth 0 with the fixture's target in slot 0.
class TargetTest : public RenderTest {};

TEST_F(TargetTest, StackLimitsAndSlots)
{
    for (int i = 0; i < 8; ++i)
        ASSERT_TRUE(GR_Target_Push());
    EXPECT_EQ(g_Render.targets.depth, 8);
    EXPECT_FALSE(GR_Target_Push());
    EXPECT_EQ(g_Render.targets.depth, 8);
    EXPECT_EQ(g_Render.targets.stack[8].colour[0], target);  // pushed entries copy the one below
    // Two pops more than were pushed still return true and leave the depth at 0, so the bottom
    // entry stays in place.
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(GR_Target_Pop());
    EXPECT_EQ(g_Render.targets.depth, 0);
    EXPECT_FALSE(GR_Target_Set(4, target));
    EXPECT_TRUE(GR_Target_Set(1, nullptr));
}

TEST_F(TargetTest, DrawsGoToTheTopTargetAndSetFlushesFirst)
{
    GRTexture* surface = GR_Texture_CreateNative(W, H, 0, 0x2, 6);
    textures.push_back(surface);
    DrawRect(0, 0, 32, 32, RGBA(255, 0, 0));   // reserved for the frame target
    // The red rectangle is still waiting in the batch here. Sent after the switch, it would miss
    // the frame target, and pixel (20, 20) would not be red there.
    ASSERT_TRUE(GR_Target_Push());
    ASSERT_TRUE(GR_Target_Set(0, surface));
    GR_Clear(RGBA(0, 0, 0, 0), 1.0f, 1);
    DrawRect(0, 0, 16, 16, RGBA(0, 255, 0));
    GR_Target_Pop();
    EXPECT_EQ(Pixel(20, 20), RGBA(255, 0, 0));
    auto s = Read(surface);
    EXPECT_EQ(s[4 * W + 4], RGBA(0, 255, 0));
    EXPECT_EQ(s[20 * W + 20], RGBA(0, 0, 0, 0));
}

TEST_F(TargetTest, TargetsAreUnboundFromSamplerStagesAndRefusedAsTextures)
{
    GRTexture* surface = GR_Texture_CreateNative(8, 8, 0, 0x2, 6);
    textures.push_back(surface);
    GR_Texture_SetStage(3, surface);
    EXPECT_EQ(GR_Texture_GetStage(3), surface);
    ASSERT_TRUE(GR_Target_Push());
    ASSERT_TRUE(GR_Target_Set(0, surface));
    EXPECT_EQ(GR_Texture_GetStage(3), nullptr);  // the white texture took its place

    // Capturing starts here, so the exact comparison covers the refused call and nothing before
    // it.
    ErrorCapture errors;
    GR_Texture_SetStage(2, surface);
    EXPECT_EQ(errors.Text(), "Trying to set texture that is also bound as surface - bailing...\n");
    EXPECT_EQ(GR_Texture_GetStage(2), nullptr);
    GR_Target_Pop();

    // A current target cannot be freed.
    errors.console.Clear();
    GR_Texture_FreeNative(target);
    EXPECT_NE(errors.Text().find("Cannot free this surface"), std::string::npos);
}

TEST_F(TargetTest, PartialClearOfTwoTargetsDrawsOneQuadEach)
{
    GRTexture* second = GR_Texture_CreateNative(W, H, 0, 0x2, 6);
    textures.push_back(second);
    ASSERT_TRUE(GR_Target_Set(1, second));
    GR_Clear(RGBA(1, 2, 3, 4), 1.0f, 1);  // whole targets: both, directly
    EXPECT_EQ(g_Render.stats.batches, 0);
    EXPECT_EQ(Read(second)[0], RGBA(1, 2, 3, 4));
    // A direct clear covers whole targets, so a 16 by 16 viewport makes the clear draw a quad
    // instead, one batch for each of the two targets; pixel (20, 20) lies outside and keeps the
    // first colour.
    GR_D3D_SetViewPort(0, 0, 16, 16);
    GR_Clear(RGBA(9, 8, 7, 6), 1.0f, 1);
    EXPECT_EQ(g_Render.stats.batches, 2);
    for (GRTexture* t : {target, second}) {
        auto p = Read(t);
        EXPECT_EQ(p[4 * W + 4], RGBA(9, 8, 7, 6));
        EXPECT_EQ(p[20 * W + 20], RGBA(1, 2, 3, 4));
    }
    // The entry is as it was.
    EXPECT_EQ(g_Render.targets.depth, 0);
    EXPECT_EQ(g_Render.targets.stack[0].colour[0], target);
    EXPECT_EQ(g_Render.targets.stack[0].colour[1], second);
}

TEST_F(TargetTest, DepthOnlyClearWithoutADepthBufferTouchesNothing)
{
    GRTexture* plain = GR_Texture_CreateNative(W, H, 0, 0x2, 6);
    textures.push_back(plain);
    ASSERT_TRUE(GR_Target_Set(0, plain));
    GR_Clear(RGBA(5, 5, 5, 5), 1.0f, 1);
    // Flag 2 leaves colour out, so the red passed here must not show.
    GR_Clear(RGBA(200, 0, 0), 0.5f, 2);
    EXPECT_EQ(Read(plain)[0], RGBA(5, 5, 5, 5));
}

}  // namespace
