// layer_set_fx and layer_clear_fx on a layer whose open single-layer pass they
// end, when a parameter's valueOf destroys that layer while the pass renders:
// the built-in leaves the destroyed layer alone, so a layer made afterwards
// (which takes the destroyed one's record) starts without an effect and the
// room lists no effect layer that is gone. The layer's drawing is filtered
// once onto the surface it was drawn for (pixels read back). A layer whose
// end script destroys it (and collects, freeing what only the layer held)
// still has its shader reset and its filter's pass ended: the target and the
// render state are the ones it began with.
#include "BuiltinCalls.h"
#include "LayerEdgeTest.h"
#include "NativeMember.h"
#include "core/Array.h"
#include "core/GC.h"
#include "render/Graphics_RenderState.h"

namespace scn_check13_layerfx_test {

using builtincalls::Real;
using testval::Num;
using testval::Str;

// valueOf: destroys the layer "front" and gives 0.5.
void F_ScnCheck13DestroyFront(RValue& r, CInstance*, CInstance*, int32_t, RValue*)
{
    RValue none = CallBuiltin("layer_destroy", {Str("front")});
    RValue_Release(&none);
    RValue_SetReal(&r, 0.5);
}

class ScnCheck13LayerFxTest : public layeredge::WeightsFilterTest {
protected:
    void TearDown() override
    {
        RValue_Release(&m_fx);
        RValue_Release(&m_other);
        // The layer scripts' instance goes with the test (the room draw reads
        // whether there is one).
        Layer_DropScriptInstance();
        // The layer walk leaves the depth of the last layer it drew.
        GR_SetDepth(0.0f);
        WeightsFilterTest::TearDown();
    }
    RValue m_fx, m_other;
};

// The call that ends the pass: layer_set_fx with another filter, or layer_clear_fx.
TEST_F(ScnCheck13LayerFxTest, ALayerDestroyedWhileItsPassEndsIsLeftAlone)
{
    for (const bool clear : {false, true}) {
        SCOPED_TRACE(clear ? "layer_clear_fx" : "layer_set_fx");
        CLayer* layer = Layer_Create(room, 100, "front");
        ASSERT_NE(layer, nullptr);
        RValue_Release(&m_fx);
        RValue_Release(&m_other);
        m_fx = NewSingleLayerFilter("_filter_weights");
        m_other = CallBuiltin("fx_create", {Str("_filter_weights")});
        ASSERT_NE(Effect_GetInstanceArg(&m_fx), nullptr);
        ASSERT_NE(Effect_GetInstanceArg(&m_other), nullptr);
        CallBuiltin("layer_set_fx", {Str("front"), m_fx});
        SetWeightsRunning(m_fx, F_ScnCheck13DestroyFront);
        int32_t surface = -1;
        ASSERT_NO_FATAL_FAILURE(StartFrameOnRed(&surface));
        const int32_t depthBefore = g_RenderStateManager.stackDepth;
        const size_t idsBefore = room->m_layers.effectLayerIds.size();
        Layer_RunEffectMethod(layer, "layer_begin", 8, 0);
        DisplayTest_DrawRect(0, 0, 8, 8, PackRGBA(0, 255, 0));
        // The game's Draw event on the layer ends the pass; the pass's
        // parameter destroys the layer.
        if (clear) CallBuiltin("layer_clear_fx", {Str("front")});
        else CallBuiltin("layer_set_fx", {Str("front"), m_other});
        EXPECT_EQ(Real("layer_exists", {Str("front")}), 0);
        EXPECT_EQ(Surface_GetTarget(), surface);
        EXPECT_EQ(g_RenderStateManager.stackDepth, depthBefore);
        const std::vector<uint32_t> p = FinishAndRead(surface);
        ASSERT_EQ(p.size(), 256u);
        const uint32_t drawn = p[2 * 16 + 2];
        EXPECT_EQ(drawn & 0xFF00FFu, 0u) << std::hex << drawn;
        EXPECT_GE((drawn >> 8) & 0xFF, 62u) << std::hex << drawn;
        EXPECT_LE((drawn >> 8) & 0xFF, 66u) << std::hex << drawn;
        EXPECT_EQ(p[12 * 16 + 12], PackRGBA(255, 0, 0)) << std::hex << p[12 * 16 + 12];
        GR_D3D_FrameEnd();
        Surface_Free(surface, true);

        // The destroyed layer's record makes the next layer.
        CLayer* next = Layer_Create(room, 50, "next");
        ASSERT_NE(next, nullptr);
        EXPECT_EQ(Effect_GetInstanceArg(&next->m_effect), nullptr);
        EXPECT_EQ(Real("layer_get_fx", {Str("next")}), -1);
        // The list of effect layers gained nothing for the layer that went.
        EXPECT_LE(room->m_layers.effectLayerIds.size(), idsBefore);
        for (int32_t id : room->m_layers.effectLayerIds) EXPECT_NE(id, -1);
        CallBuiltin("layer_destroy", {Str("next")});
    }
}

// A destroyed layer leaves the room's list of effect layers, however many
// come and go.
TEST_F(ScnCheck13LayerFxTest, DestroyedEffectLayersLeaveTheListOfEffectLayers)
{
    const size_t before = room->m_layers.effectLayerIds.size();
    for (int32_t k = 0; k < 20; ++k) {
        ASSERT_NE(Layer_Create(room, 100, "churn"), nullptr);
        RValue fx = CallBuiltin("fx_create", {Str("_filter_weights")});
        CallBuiltin("layer_set_fx", {Str("churn"), fx});
        RValue_Release(&fx);
        CallBuiltin("layer_destroy", {Str("churn")});
    }
    EXPECT_EQ(room->m_layers.effectLayerIds.size(), before);
}

bool g_ScnCheck13Collect = false;  // the end script collects after the destroy

// The end script: destroys the layer "front".
void F_ScnCheck13EndDestroysFront(RValue& r, CInstance*, CInstance*, int32_t, RValue*)
{
    RValue none = CallBuiltin("layer_destroy", {Str("front")});
    RValue_Release(&none);
    // The filter was the layer's alone: a collection (gc_collect) frees it.
    if (g_ScnCheck13Collect) GC_Collect();
    RValue_SetReal(&r, 0);
}

TEST_F(ScnCheck13LayerFxTest, ALayerItsEndScriptDestroysEndsItsPass)
{
  for (const bool collect : {false, true}) {
    SCOPED_TRACE(collect ? "collected" : "kept");
    g_ScnCheck13Collect = collect;
    CLayer* layer = Layer_Create(room, 100, "front");
    ASSERT_NE(layer, nullptr);
    {
        RValue fx = NewSingleLayerFilter("_filter_weights");
        CallBuiltin("fx_set_parameter", {fx, Str("g_Weights"), Num(0.5), Num(0.25)});
        CallBuiltin("layer_set_fx", {Str("front"), fx});
    }
    RValue method;
    method.kind = VALUE_STRUCT;
    method.flags = 0;
    method.pObj = JS_NewBuiltinFunction(F_ScnCheck13EndDestroysFront, 0, false);
    CallBuiltin("layer_script_end", {Str("front"), method});
    layer->m_effectActive = true;

    int32_t surface = -1;
    ASSERT_NO_FATAL_FAILURE(StartFrameOnRed(&surface));
    const int32_t depthBefore = g_RenderStateManager.stackDepth;
    const int32_t stackBefore = Surface_StackDepth();
    Room_DrawLayers(DrawRegion{0, 0, 16, 16});
    EXPECT_EQ(Real("layer_exists", {Str("front")}), 0);
    EXPECT_EQ(Surface_GetTarget(), surface);
    EXPECT_EQ(Surface_StackDepth(), stackBefore);
    EXPECT_EQ(g_RenderStateManager.stackDepth, depthBefore);
    // What is drawn after the layer reaches the surface.
    DisplayTest_DrawRect(0, 0, 8, 8, PackRGBA(0, 255, 0));
    const std::vector<uint32_t> p = FinishAndRead(surface);
    ASSERT_EQ(p.size(), 256u);
    EXPECT_EQ(p[2 * 16 + 2], PackRGBA(0, 255, 0)) << std::hex << p[2 * 16 + 2];
    EXPECT_EQ(p[12 * 16 + 12], PackRGBA(255, 0, 0)) << std::hex << p[12 * 16 + 12];
    GR_D3D_FrameEnd();
    Surface_Free(surface, true);
  }
  g_ScnCheck13Collect = false;
}

}  // namespace scn_check13_layerfx_test
