// Effect layers destroyed while they draw: a layer with a single-layer filter
// whose instance's Draw event destroys it leaves the target, the render-state
// stack and the temporary surfaces as they were before the layer, and what
// the layer drew filtered on the target (pixels read back).
#include "LayerEdgeTest.h"
#include "render/Graphics_RenderState.h"

namespace fxedge_destroy_test {

using testval::Str;

// The Draw event of the painter: a green square at its position, then its
// layer destroyed when that is "front".
void DestroyPaintAndDestroyLayer(CInstance* self, CInstance*)
{
    layeredge::PaintSquareAndDestroyLayer(self, 8, PackRGBA(0, 255, 0), "front");
}

class FxEdgeDestroyTest : public layeredge::FilterEdgeTest {
protected:
    void SetUp() override
    {
        using objtest::EventDef;
        StartFilterGame({objtest::ObjectDef{"painter", -1, {EventDef{8, 0, DestroyPaintAndDestroyLayer}}}},
                        "_filter_destroy");
    }
};

// The layer's drawing up to its destruction is inverted by the filter, and a
// nearer layer drawn after it reaches the target as drawn: through the
// filter when it has the same one, which opens its own pass.
TEST_F(FxEdgeDestroyTest, ALayerDestroyedByItsOwnDrawEndsItsFilterPass)
{
    const struct {
        const char* what;
        bool nearerShares;    // the nearer layer has the destroyed layer's filter too
        uint32_t lowerRight;  // drawn green by the nearer layer's painter
    } cases[] = {
        {"a nearer layer without effect", false, PackRGBA(0, 255, 0)},
        {"a nearer layer with the same filter", true, PackRGBA(255, 0, 255)},
    };
    ASSERT_TRUE(Start_Frame());
    const int32_t surface = Surface_Create(16, 16, -1, 6);
    ASSERT_GE(surface, 0);
    const DrawRegion region{0, 0, 16, 16};
    for (const auto& c : cases) {
        RValue fx = NewSingleLayerFilter("_filter_destroy");
        ASSERT_NE(Effect_GetInstanceArg(&fx), nullptr) << c.what;
        CLayer* front = Layer_Create(room, 100, "front");
        CLayer* nearer = Layer_Create(room, 50, "nearer");
        ASSERT_TRUE(front && nearer);
        CallBuiltin("layer_set_fx", {Str("front"), fx});
        if (c.nearerShares) CallBuiltin("layer_set_fx", {Str("nearer"), fx});
        ASSERT_NE(AddPainter(0, 0, front), nullptr);
        ASSERT_NE(AddPainter(8, 8, nearer), nullptr);
        ASSERT_TRUE(Surface_SetTarget(0, surface));
        GR_Clear(PackRGBA(255, 0, 0), 1.0f, 3);
        const int32_t depthBefore = g_RenderStateManager.stackDepth;

        Room_DrawLayers(region);

        EXPECT_EQ(Room_FindLayerByName(room, "front"), nullptr) << c.what;
        EXPECT_EQ(Surface_GetTarget(), surface) << c.what;
        EXPECT_EQ(g_RenderStateManager.stackDepth, depthBefore) << c.what;
        const std::vector<uint32_t> p = FinishAndRead(surface);
        ASSERT_EQ(p.size(), 256u);
        EXPECT_EQ(p[4 * 16 + 2], PackRGBA(255, 0, 255)) << c.what << std::hex << " " << p[4 * 16 + 2];
        EXPECT_EQ(p[4 * 16 + 12], PackRGBA(255, 0, 0)) << c.what << std::hex << " " << p[4 * 16 + 12];
        EXPECT_EQ(p[12 * 16 + 12], c.lowerRight) << c.what << std::hex << " " << p[12 * 16 + 12];

        // The pass's temporary surface is free again: the next pass takes it.
        CLayer* next = Layer_Create(room, 100, "next");
        ASSERT_NE(next, nullptr);
        CallBuiltin("layer_set_fx", {Str("next"), fx});
        const int32_t pool = EffectsManager_PoolSize();
        ASSERT_TRUE(Surface_SetTarget(0, surface));
        Layer_RunEffectMethod(next, "layer_begin", EVENT_DRAW, DRAW_NORMAL);
        Layer_RunEffectMethod(next, "layer_end", EVENT_DRAW, DRAW_NORMAL);
        EXPECT_EQ(Surface_GetTarget(), surface) << c.what;
        Surface_ResetTarget();
        EXPECT_EQ(EffectsManager_PoolSize(), pool) << c.what;
        CallBuiltin("layer_destroy", {Str("next")});
        CallBuiltin("layer_destroy", {Str("nearer")});
        RValue_Release(&fx);
    }
    GR_D3D_FrameEnd();
    Surface_Free(surface, true);
}

}  // namespace fxedge_destroy_test
