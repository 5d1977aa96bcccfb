// A single-layer filter's pass draws its layer into a temporary surface
// through the view the layer was begun under: the draw region the layer's
// code culls against (draw_tilemap, tiled sprites) stays the view's, and a
// surface the layer's code sets and resets as a target gives that view back,
// with the view scrolled away from the origin, through a camera and through
// the plain view of a game without cameras (pixels read back).
#include "LayerEdgeTest.h"
#include "core/Error.h"
#include "data/Header.h"
#include "render/Graphics_RenderState.h"
#include "scene/Graphics_Camera.h"

namespace check19_scene_filter_view {

using testval::Str;

class Check19SceneFilterViewTest : public layeredge::FilterEdgeTest {
protected:
    void SetUp() override { StartFilterGame({objtest::ObjectDef{"base"}}, "_filter_view"); }
    void DrawThroughScrolledView(CLayer* layer);
    void DrawWithTheStackFull(CLayer* layer, bool singleLayer);
};

TEST_F(Check19SceneFilterViewTest, AFilteredLayerDrawsThroughTheViewItBeganWith)
{
    CLayer* layer = Layer_Create(room, 100, "front");
    ASSERT_NE(layer, nullptr);
    const bool cameras = g_GameHeader.version2;
    for (const bool withCameras : {true, false}) {
        SCOPED_TRACE(withCameras ? "cameras" : "plain view");
        g_GameHeader.version2 = withCameras;
        DrawThroughScrolledView(layer);
    }
    g_GameHeader.version2 = cameras;
}

void Check19SceneFilterViewTest::DrawThroughScrolledView(CLayer* layer)
{
    ASSERT_TRUE(Start_Frame());
    const int32_t surface = Surface_Create(16, 16, -1, 6);
    const int32_t inner = Surface_Create(4, 4, -1, 6);
    ASSERT_GE(surface, 0);
    ASSERT_GE(inner, 0);
    RValue fx = NewSingleLayerFilter("_filter_view");
    CallBuiltin("layer_set_fx", {Str("front"), fx});
    ASSERT_TRUE(Surface_SetTarget(0, surface));
    GR_Clear(PackRGBA(255, 0, 0), 1.0f, 3);
    // The room seen from (100, 0), one pixel per room unit.
    if (Camera_SystemOn()) Camera_SetDefaultViewArea(100, 0, 16, 16, 0);
    else GR_SetView2D(100, 0, 16, 16, 0);
    const DrawRegion before = Draw_CurrentRegion();

    Layer_RunEffectMethod(layer, "layer_begin", 8, 0);
    ASSERT_NE(Surface_GetTarget(), surface);
    const DrawRegion during = Draw_CurrentRegion();
    EXPECT_NEAR(during.left, before.left, 0.01);
    EXPECT_NEAR(during.top, before.top, 0.01);
    EXPECT_NEAR(during.right, before.right, 0.01);
    EXPECT_NEAR(during.bottom, before.bottom, 0.01);
    // Room (100, 0) to (108, 8): the left top quarter of the view.
    DisplayTest_DrawRect(100, 0, 108, 8, PackRGBA(0, 255, 0));
    // A surface of the layer's own, set and reset, then the right top quarter.
    ASSERT_TRUE(Surface_SetTarget(0, inner));
    GR_Clear(PackRGBA(0, 0, 0), 1.0f, 3);
    ASSERT_TRUE(Surface_ResetTarget());
    DisplayTest_DrawRect(108, 0, 116, 8, PackRGBA(0, 0, 255));
    Layer_RunEffectMethod(layer, "layer_end", 8, 0);

    EXPECT_EQ(Surface_GetTarget(), surface);
    const std::vector<uint32_t> p = FinishAndRead(surface);
    ASSERT_EQ(p.size(), 256u);
    // Both drawn where the view shows them, inverted by the filter; the rest as cleared.
    EXPECT_EQ(p[4 * 16 + 4], PackRGBA(255, 0, 255)) << std::hex << p[4 * 16 + 4];
    EXPECT_EQ(p[4 * 16 + 12], PackRGBA(255, 255, 0)) << std::hex << p[4 * 16 + 12];
    EXPECT_EQ(p[12 * 16 + 4], PackRGBA(255, 0, 0)) << std::hex << p[12 * 16 + 4];
    CallBuiltin("layer_clear_fx", {Str("front")});
    RValue_Release(&fx);
    GR_D3D_FrameEnd();
    Surface_Free(inner, true);
    Surface_Free(surface, true);
}

}  // namespace check19_scene_filter_view

namespace check19_scene_filter_view {

// A pass whose temporary surface cannot become the target (the surface stack
// is full, its error not raised) does not run: the layer draws straight onto
// its target, which keeps what was drawn before it, and the surface and
// render-state stacks stay as they were.
TEST_F(Check19SceneFilterViewTest, APassThatCannotTakeItsTargetLeavesTheLayerUnfiltered)
{
    CLayer* layer = Layer_Create(room, 100, "front");
    ASSERT_NE(layer, nullptr);
    // A single-layer pass, then one over the whole target.
    for (const bool singleLayer : {true, false}) {
        SCOPED_TRACE(singleLayer ? "single layer" : "whole target");
        DrawWithTheStackFull(layer, singleLayer);
    }
}

void Check19SceneFilterViewTest::DrawWithTheStackFull(CLayer* layer, bool singleLayer)
{
    ASSERT_TRUE(Start_Frame());
    const int32_t surface = Surface_Create(16, 16, -1, 6);
    ASSERT_GE(surface, 0);
    RValue fx = singleLayer ? NewSingleLayerFilter("_filter_view") : CallBuiltin("fx_create", {Str("_filter_view")});
    CallBuiltin("layer_set_fx", {Str("front"), fx});
    ASSERT_TRUE(Surface_SetTarget(0, surface));
    GR_Clear(PackRGBA(255, 0, 0), 1.0f, 3);
    // The game's own targets fill the stack (the same surface, set again).
    while (Surface_StackDepth() < 17) ASSERT_TRUE(Surface_SetTarget(0, surface));
    const int32_t states = g_RenderStateManager.stackDepth;
    const bool suppress = g_ErrorSuppress;
    g_ErrorSuppress = true;

    Layer_RunEffectMethod(layer, "layer_begin", 8, 0);
    EXPECT_EQ(Surface_GetTarget(), surface);
    DisplayTest_DrawRect(0, 0, 8, 8, PackRGBA(0, 255, 0));
    Layer_RunEffectMethod(layer, "layer_end", 8, 0);

    g_ErrorSuppress = suppress;
    g_ErrorFlag = false;
    EXPECT_EQ(Surface_StackDepth(), 17);
    EXPECT_EQ(g_RenderStateManager.stackDepth, states);
    Surface_PopAll();
    GR_Batch_Flush();
    const std::vector<uint32_t> p = SurfacePixels(surface);
    ASSERT_EQ(p.size(), 256u);
    EXPECT_EQ(p[4 * 16 + 4], PackRGBA(0, 255, 0)) << std::hex << p[4 * 16 + 4];
    EXPECT_EQ(p[12 * 16 + 12], PackRGBA(255, 0, 0)) << std::hex << p[12 * 16 + 12];
    CallBuiltin("layer_clear_fx", {Str("front")});
    RValue_Release(&fx);
    GR_D3D_FrameEnd();
    Surface_Free(surface, true);
}

}  // namespace check19_scene_filter_view
