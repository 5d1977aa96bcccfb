// Effect layers changed while they draw: a single-layer filter whose layer
// loses or swaps its effect between the layer's begin and end leaves the
// target, the render-state stack and the temporary surfaces as they were
// before the layer, and the layer's drawing on the target (pixels read back).
#include "LayerEdgeTest.h"
#include "render/Graphics_RenderState.h"

namespace fxedge_midframe_test {

using testval::Str;

class FxEdgeMidFrameTest : public layeredge::FilterEdgeTest {
protected:
    void SetUp() override { StartFilterGame({objtest::ObjectDef{"base"}}, "_filter_midframe"); }
};

// What the layer drew before its effect went is inverted by the filter (its
// pass ends where the effect ends) and the rest of the layer reaches the
// target as drawn; a change that leaves the layer its filter (the filter set
// again, or taken off another layer sharing it) leaves the pass open to the
// layer's end.
TEST_F(FxEdgeMidFrameTest, ALayerLosingItsFilterWhileItDrawsEndsThePass)
{
    CLayer* layer = Layer_Create(room, 100, "front");
    ASSERT_NE(layer, nullptr);
    ASSERT_NE(Layer_Create(room, 200, "back"), nullptr);
    enum Change { CLEAR_OWN, SET_OTHER_FILTER, SET_SAME_FILTER, CLEAR_SHARING_LAYER };
    const struct {
        const char* what;
        Change change;
        uint32_t drawnAfter;  // the right half, drawn blue after the change
    } cases[] = {
        {"layer_clear_fx on the layer", CLEAR_OWN, PackRGBA(0, 0, 255)},
        {"layer_set_fx of another filter", SET_OTHER_FILTER, PackRGBA(0, 0, 255)},
        {"layer_set_fx of the same filter", SET_SAME_FILTER, PackRGBA(255, 255, 0)},
        {"layer_clear_fx on a layer sharing it", CLEAR_SHARING_LAYER, PackRGBA(255, 255, 0)},
    };
    ASSERT_TRUE(Start_Frame());
    const int32_t surface = Surface_Create(16, 16, -1, 6);
    ASSERT_GE(surface, 0);
    for (const auto& c : cases) {
        RValue fx = NewSingleLayerFilter("_filter_midframe");
        ASSERT_NE(Effect_GetInstanceArg(&fx), nullptr);
        CallBuiltin("layer_set_fx", {Str("front"), fx});
        CallBuiltin("layer_set_fx", {Str("back"), fx});
        ASSERT_TRUE(Surface_SetTarget(0, surface));
        GR_Clear(PackRGBA(255, 0, 0), 1.0f, 3);
        const int32_t depthBefore = g_RenderStateManager.stackDepth;

        Layer_RunEffectMethod(layer, "layer_begin", 8, 0);
        EXPECT_NE(Surface_GetTarget(), surface) << c.what;
        DisplayTest_DrawRect(0, 0, 8, 8, PackRGBA(0, 255, 0));
        if (c.change == CLEAR_OWN) {
            CallBuiltin("layer_clear_fx", {Str("front")});
        } else if (c.change == SET_OTHER_FILTER) {
            RValue other = NewSingleLayerFilter("_filter_midframe");
            CallBuiltin("layer_set_fx", {Str("front"), other});
            RValue_Release(&other);
        } else if (c.change == SET_SAME_FILTER) {
            CallBuiltin("layer_set_fx", {Str("front"), fx});
        } else {
            CallBuiltin("layer_clear_fx", {Str("back")});
        }
        DisplayTest_DrawRect(8, 0, 16, 8, PackRGBA(0, 0, 255));
        Layer_RunEffectMethod(layer, "layer_end", 8, 0);

        EXPECT_EQ(Surface_GetTarget(), surface) << c.what;
        EXPECT_EQ(g_RenderStateManager.stackDepth, depthBefore) << c.what;
        const std::vector<uint32_t> p = FinishAndRead(surface);
        ASSERT_EQ(p.size(), 256u);
        EXPECT_EQ(p[4 * 16 + 2], PackRGBA(255, 0, 255)) << c.what << std::hex << " " << p[4 * 16 + 2];
        EXPECT_EQ(p[4 * 16 + 12], c.drawnAfter) << c.what << std::hex << " " << p[4 * 16 + 12];
        EXPECT_EQ(p[12 * 16 + 4], PackRGBA(255, 0, 0)) << c.what << std::hex << " " << p[12 * 16 + 4];

        // The pass's temporary surface is free again: the next pass takes it.
        CallBuiltin("layer_set_fx", {Str("front"), fx});
        const int32_t pool = EffectsManager_PoolSize();
        ASSERT_TRUE(Surface_SetTarget(0, surface));
        Layer_RunEffectMethod(layer, "layer_begin", 8, 0);
        Layer_RunEffectMethod(layer, "layer_end", 8, 0);
        Surface_ResetTarget();
        EXPECT_EQ(EffectsManager_PoolSize(), pool) << c.what;
        CallBuiltin("layer_clear_fx", {Str("front")});
        CallBuiltin("layer_clear_fx", {Str("back")});
        RValue_Release(&fx);
    }
    GR_D3D_FrameEnd();
    Surface_Free(surface, true);
}

}  // namespace fxedge_midframe_test
