// Filter effects whose parameters run game code when the filter pass reads
// them: a struct in an array parameter whose valueOf replaces that parameter,
// or takes the filter off its layer, while the pass converts it. The pass
// reads what it was handed, ends once and draws (pixels read back).
#include "BuiltinCalls.h"
#include "LayerEdgeTest.h"
#include "NativeMember.h"
#include "core/Array.h"
#include "render/Graphics_RenderState.h"

namespace rnd_check9_effects_test {

using builtincalls::Real;
using testval::Num;
using testval::Str;

RValue g_RndCheck9Fx;  // the effect whose parameter the valueOf below replaces

// valueOf: sets the effect's g_Weights to the number 0 (releasing the array
// being read) and gives 0.5.
void F_RndCheck9ReplaceWeights(RValue& r, CInstance*, CInstance*, int32_t, RValue*)
{
    RValue none = CallBuiltin("fx_set_parameter", {g_RndCheck9Fx, Str("g_Weights"), Num(0)});
    RValue_Release(&none);
    RValue_SetReal(&r, 0.5);
}

// valueOf: takes the effect off the layer "front" (ending its filter pass
// when one is open) and gives 0.5.
void F_RndCheck9ClearFront(RValue& r, CInstance*, CInstance*, int32_t, RValue*)
{
    RValue none = CallBuiltin("layer_clear_fx", {Str("front")});
    RValue_Release(&none);
    RValue_SetReal(&r, 0.5);
}

class RndCheck9EffectsTest : public layeredge::WeightsFilterTest {
protected:
    void TearDown() override
    {
        RValue_Release(&g_RndCheck9Fx);
        WeightsFilterTest::TearDown();
    }
};

// The pass converts copies of the parameter's elements: the array freed by
// the first element's valueOf is not read again, the weights handed in
// (0.5, 0.25) scale the layer's red to a quarter, and the parameter keeps
// the number the valueOf set.
TEST_F(RndCheck9EffectsTest, AnArrayParameterReplacedWhileThePassReadsItIsReadAsHandedIn)
{
    CLayer* layer = Layer_Create(room, 100, "front");
    ASSERT_NE(layer, nullptr);
    g_RndCheck9Fx = CallBuiltin("fx_create", {Str("_filter_weights")});
    ASSERT_NE(Effect_GetInstanceArg(&g_RndCheck9Fx), nullptr);
    CallBuiltin("layer_set_fx", {Str("front"), g_RndCheck9Fx});
    SetWeightsRunning(g_RndCheck9Fx, F_RndCheck9ReplaceWeights);
    int32_t surface = -1;
    ASSERT_NO_FATAL_FAILURE(StartFrameOnRed(&surface));
    const int32_t depthBefore = g_RenderStateManager.stackDepth;
    Layer_RunEffectMethod(layer, "layer_begin", 8, 0);
    Layer_RunEffectMethod(layer, "layer_end", 8, 0);
    EXPECT_EQ(g_RenderStateManager.stackDepth, depthBefore);
    EXPECT_EQ(Surface_GetTarget(), surface);
    const std::vector<uint32_t> p = FinishAndRead(surface);
    ASSERT_EQ(p.size(), 256u);
    const uint32_t red = p[5 * 16 + 5] & 0xFF;
    EXPECT_GE(red, 62u) << std::hex << p[5 * 16 + 5];
    EXPECT_LE(red, 66u) << std::hex << p[5 * 16 + 5];
    EXPECT_EQ(p[5 * 16 + 5] & 0xFFFF00u, 0u) << std::hex << p[5 * 16 + 5];
    RValue now = CallBuiltin("fx_get_parameter", {g_RndCheck9Fx, Str("g_Weights")});
    EXPECT_EQ(KindOf(&now), uint32_t(VALUE_NUMBER));
    EXPECT_EQ(RValue_AsReal(&now), 0);
    RValue_Release(&now);
    GR_D3D_FrameEnd();
    CallBuiltin("layer_clear_fx", {Str("front")});
    Surface_Free(surface, true);
}

// A single-layer pass whose parameter's valueOf takes the filter off its layer
// while the pass ends: the end asked for by layer_clear_fx finds the pass
// already closing and renders nothing a second time (before, it popped the
// caller's target and the state stack below their bottom). The layer's
// drawing is filtered once onto the surface it was drawn for.
TEST_F(RndCheck9EffectsTest, APassWhoseParameterClearsTheFilterEndsOnce)
{
    CLayer* layer = Layer_Create(room, 100, "front");
    ASSERT_NE(layer, nullptr);
    g_RndCheck9Fx = CallBuiltin("fx_create", {Str("_filter_weights")});
    ASSERT_NE(Effect_GetInstanceArg(&g_RndCheck9Fx), nullptr);
    CallBuiltin("fx_set_single_layer", {g_RndCheck9Fx, testval::Bool(1)});
    CallBuiltin("layer_set_fx", {Str("front"), g_RndCheck9Fx});
    SetWeightsRunning(g_RndCheck9Fx, F_RndCheck9ClearFront);
    int32_t surface = -1;
    ASSERT_NO_FATAL_FAILURE(StartFrameOnRed(&surface));
    const int32_t depthBefore = g_RenderStateManager.stackDepth;
    capture.error.m_text.clear();
    capture.release.m_text.clear();
    Layer_RunEffectMethod(layer, "layer_begin", 8, 0);
    DisplayTest_DrawRect(0, 0, 8, 8, PackRGBA(0, 255, 0));
    Layer_RunEffectMethod(layer, "layer_end", 8, 0);

    EXPECT_EQ(Surface_GetTarget(), surface);
    EXPECT_EQ(g_RenderStateManager.stackDepth, depthBefore);
    EXPECT_EQ(capture.error.m_text.find("below bottom"), std::string::npos) << capture.error.m_text;
    EXPECT_EQ(capture.release.m_text.find("isn't in use"), std::string::npos) << capture.release.m_text;
    EXPECT_EQ(Real("layer_get_fx", {Str("front")}), -1);
    const std::vector<uint32_t> p = FinishAndRead(surface);
    ASSERT_EQ(p.size(), 256u);
    const uint32_t drawn = p[2 * 16 + 2];
    EXPECT_EQ(drawn & 0xFF00FFu, 0u) << std::hex << drawn;
    EXPECT_GE((drawn >> 8) & 0xFF, 62u) << std::hex << drawn;
    EXPECT_LE((drawn >> 8) & 0xFF, 66u) << std::hex << drawn;
    EXPECT_EQ(p[12 * 16 + 12], PackRGBA(255, 0, 0)) << std::hex << p[12 * 16 + 12];
    GR_D3D_FrameEnd();
    Surface_Free(surface, true);
}

}  // namespace rnd_check9_effects_test
