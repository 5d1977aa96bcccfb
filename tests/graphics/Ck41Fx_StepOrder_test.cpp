// The effects' step takes every effect layer's enabled flag before any
// effect steps: an effect whose step turns another layer's effect off or on
// changes that layer from the next step on, whichever of the two comes first
// in the room's list of effect layers.
#include "../rooms/LayerGame.h"
#include "NativeMember.h"
#include "render/Graphics_ShaderAssets.h"
#include "render/Graphics_UserShader.h"
#include "scene/Graphics_Effects.h"

namespace Ck41FxStepOrder {

using layertest::LayerGame;
using testval::Bool;
using testval::Str;

int g_steps[2];          // steps taken by the effects of "a" and "b"
const char* g_target;    // the layer whose effect "a"'s step switches
bool g_enable;           // and how

void F_Ck41FxStepA(RValue& r, CInstance*, CInstance*, int32_t, RValue*)
{
    ++g_steps[0];
    RValue none = CallBuiltin("layer_enable_fx", {Str(g_target), Bool(g_enable)});
    RValue_Release(&none);
    RValue_SetReal(&r, 0);
}

void F_Ck41FxStepB(RValue& r, CInstance*, CInstance*, int32_t, RValue*)
{
    ++g_steps[1];
    RValue_SetReal(&r, 0);
}

struct Ck41FxStepOrderTest : LayerGame {
    void SetUp() override
    {
        LayerGame::SetUp();
        EnterBuiltinArea(BUILTIN_AREA_RESOURCE);
        Effects_RegisterBuiltins();
        auto* shader = new CShader();
        shader->name = "_filter_ck41step_shader";
        Shader_AddRecord(shader);
    }
    void TearDown() override
    {
        Effects_Clear();
        Shader_FreeTable();
        LayerGame::TearDown();
        Code_Variable_Free();
    }
    // A filter on the layer whose step is fn.
    void SetFilter(const char* layer, TBuiltinFunction fn)
    {
        RValue fx = CallBuiltin("fx_create", {Str("_filter_ck41step")});
        EffectInstance* effect = Effect_GetInstanceArg(&fx);
        ASSERT_NE(effect, nullptr);
        TestStruct_PutNative(effect->m_host, "step", fn);
        CallBuiltin("layer_set_fx", {Str(layer), fx});
        RValue_Release(&fx);
    }
};

TEST_F(Ck41FxStepOrderTest, AStepSwitchingAnotherLayersEffectCountsFromTheNextStep)
{
    const struct {
        const char* what;
        bool bFirst;  // "b" ahead of "a" in the list of effect layers
        bool enable;  // "a"'s step turns "b"'s effect on, else off
    } cases[] = {
        {"off, the switched layer after", false, false},
        {"off, the switched layer before", true, false},
        {"on, the switched layer after", false, true},
        {"on, the switched layer before", true, true},
    };
    for (const auto& c : cases) {
        CLayer* a = Layer_Create(room, 10, "a");
        CLayer* b = Layer_Create(room, 20, "b");
        ASSERT_TRUE(a && b);
        if (c.bFirst) SetFilter("b", F_Ck41FxStepB);
        SetFilter("a", F_Ck41FxStepA);
        if (!c.bFirst) SetFilter("b", F_Ck41FxStepB);
        CallBuiltin("layer_enable_fx", {Str("b"), Bool(!c.enable)});
        g_target = "b";
        g_enable = c.enable;
        g_steps[0] = g_steps[1] = 0;

        Effects_StepLayers(nullptr);
        // This step: "b" as its flag was when the step began.
        EXPECT_EQ(g_steps[0], 1) << c.what;
        EXPECT_EQ(g_steps[1], c.enable ? 0 : 1) << c.what;
        EXPECT_EQ(b->m_effectActive, !c.enable) << c.what;
        EXPECT_EQ(Real("layer_fx_is_enabled", {Str("b")}), c.enable ? 1 : 0) << c.what;
        // The next: as the other step left it.
        Effects_StepLayers(nullptr);
        EXPECT_EQ(g_steps[1], 1) << c.what;
        EXPECT_EQ(b->m_effectActive, c.enable) << c.what;

        CallBuiltin("layer_destroy", {Str("a")});
        CallBuiltin("layer_destroy", {Str("b")});
    }
}

}  // namespace Ck41FxStepOrder
