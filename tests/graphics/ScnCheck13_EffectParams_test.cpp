// Effects made by a constructor script, whose own struct game code reaches as
// the self of its methods. fx_set_parameters handed that struct stores each
// parameter over itself: a string held by that struct alone keeps its value
// instead of being freed before it is copied back. A layer_begin method that
// destroys its layer and makes another (which takes the destroyed layer's
// record) leaves that new layer's begin script for its own draw. A step
// method that takes the effect off its layer and collects it leaves the step
// of the layers nothing freed to write to.
#include "render/Graphics_RenderState.h"
#include "EffectGameTest.h"
#include "Builtins.h"
#include "TestValues.h"
#include "core/Array.h"
#include "core/Code_Variable.h"
#include "core/GC.h"
#include "core/ZBObjectBase.h"
#include "NativeMember.h"
#include "objects/Room.h"
#include "rooms/Layer.h"
#include "scene/Draw_Layers.h"
#include "scene/Graphics_Effects.h"

namespace scn_check13_effect_params_test {

using testval::Num;
using testval::Str;

// function _effect_scncheck13() constructor {}
RValue* txs_Script__effect_scncheck13(CInstance*, CInstance*, RValue* result, int32_t, RValue**) { return result; }

FunctionRef g_ScnCheck13RowRef;
CompiledFunctionEntry g_ScnCheck13Rows[] = {
    {"txs_Script__effect_scncheck13", testgame::AsRow(txs_Script__effect_scncheck13), &g_ScnCheck13RowRef}};

void ScnCheck13_FillLink(CompiledCodeLink* link) { testgame::FillOneScriptLink(link, g_ScnCheck13Rows); }

const char* const kScnCheck13Info = R"({"name": "_effect_scncheck13", "type": "effect",
  "parameters": [{"name": "g_Tint", "type": "float", "elements": 3, "defaults": [0, 0, 0]},
                 {"name": "g_Label", "type": "float", "elements": 1, "default": 0}]})";

struct ScnCheck13EffectParamsTest : EffectGameTest {
    void SetUp() override
    {
        CompiledGameTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(
            LoadEffectGame(g_ScnCheck13Rows[0].name, ScnCheck13_FillLink, "_effect_scncheck13", kScnCheck13Info));
    }
    void TearDown() override
    {
        // The layer scripts' instance goes with the test (the room draw reads
        // whether there is one).
        Layer_DropScriptInstance();
        // The layer walk leaves the depth of the last layer it drew.
        GR_SetDepth(0.0f);
        EffectGameTest::TearDown();
    }
};

TEST_F(ScnCheck13EffectParamsTest, TheEffectsOwnStructKeepsItsParameters)
{
    RValue fx = CallBuiltin("fx_create", {Str("_effect_scncheck13")});
    EffectInstance* effect = Effect_GetInstanceArg(&fx);
    ASSERT_NE(effect, nullptr) << errors.Text();
    // The values are the host's alone once the calls release their arguments.
    {
        RValue tint;
        RefArray* a = RValue_InitArray(&tint);
        Array_Resize(a, 3);
        for (int32_t i = 0; i < 3; ++i) RValue_SetReal(Array_ItemPtr(a, i), 0.25 * (i + 1));
        RValue none = CallBuiltin("fx_set_parameter", {fx, Str("g_Tint"), tint});
        RValue_Release(&none);
        none = CallBuiltin("fx_set_parameter", {fx, Str("g_Label"), Str("glow")});
        RValue_Release(&none);
    }
    RValue self;
    self.kind = VALUE_STRUCT;
    self.flags = 0;
    self.pObj = effect->m_host;
    RValue none = CallBuiltin("fx_set_parameters", {fx, self});
    RValue_Release(&none);

    RValue tint = CallBuiltin("fx_get_parameter", {fx, Str("g_Tint")});
    ASSERT_EQ(KindOf(&tint), uint32_t(VALUE_ARRAY));
    ASSERT_EQ(Array_Length(tint.pRefArray), 3);
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(RValue_AsReal(Array_ItemPtr(tint.pRefArray, i)), 0.25 * (i + 1));
    RValue_Release(&tint);
    RValue label = CallBuiltin("fx_get_parameter", {fx, Str("g_Label")});
    ASSERT_EQ(KindOf(&label), uint32_t(VALUE_STRING));
    EXPECT_STREQ(RValue_GetText(&label), "glow");
    RValue_Release(&label);
    RValue_Release(&fx);
}

int32_t g_ScnCheck13BeginRuns = 0;
void F_ScnCheck13CountBegin(RValue& r, CInstance*, CInstance*, int32_t, RValue*)
{
    ++g_ScnCheck13BeginRuns;
    RValue_SetReal(&r, 0);
}
// layer_begin: destroys "front" and makes "next", whose begin script counts.
void F_ScnCheck13ReplaceFront(RValue& r, CInstance*, CInstance*, int32_t, RValue*)
{
    RValue none = CallBuiltin("layer_destroy", {Str("front")});
    RValue_Release(&none);
    RValue made = CallBuiltin("layer_create", {Num(50), Str("next")});
    RValue method;
    method.kind = VALUE_STRUCT;
    method.flags = 0;
    method.pObj = JS_NewBuiltinFunction(F_ScnCheck13CountBegin, 0, false);
    none = CallBuiltin("layer_script_begin", {made, method});
    RValue_Release(&none);
    RValue_SetReal(&r, 0);
}

TEST_F(ScnCheck13EffectParamsTest, ALayerItsEffectsBeginReplacedRunsNoScriptOfTheNewOne)
{
    CRoom room;
    CRoom* const savedRoom = g_RunRoom;
    g_RunRoom = &room;
    CLayer* front = Layer_Create(&room, 100, "front");
    ASSERT_NE(front, nullptr);
    RValue fx = CallBuiltin("fx_create", {Str("_effect_scncheck13")});
    EffectInstance* effect = Effect_GetInstanceArg(&fx);
    ASSERT_NE(effect, nullptr) << errors.Text();
    TestStruct_PutNative(effect->m_host, "layer_begin", F_ScnCheck13ReplaceFront, 1);
    CallBuiltin("layer_set_fx", {Str("front"), fx});
    front->m_effectActive = true;
    g_ScnCheck13BeginRuns = 0;
    DrawRegion region{0, 0, 32, 32};
    Room_DrawLayers(region);
    EXPECT_EQ(Room_FindLayerByName(&room, "front"), nullptr);
    ASSERT_NE(Room_FindLayerByName(&room, "next"), nullptr);
    // "next" is nearer than where "front" was: this walk had passed it.
    EXPECT_EQ(g_ScnCheck13BeginRuns, 0);
    Room_DrawLayers(region);
    EXPECT_EQ(g_ScnCheck13BeginRuns, 1);
    Room_FreeLayers(&room);
    g_RunRoom = savedRoom;
}

// step: takes the effect off "front" and collects (as gc_collect would).
void F_ScnCheck13StepDropsEffect(RValue& r, CInstance*, CInstance*, int32_t, RValue*)
{
    RValue none = CallBuiltin("layer_clear_fx", {Str("front")});
    RValue_Release(&none);
    GC_Collect();
    RValue_SetReal(&r, 0);
}

// The effect's step takes it off its layer and a collection frees it: the
// step of the layers leaves the freed effect alone.
TEST_F(ScnCheck13EffectParamsTest, AnEffectItsStepFreesIsLeftAlone)
{
    ASSERT_TRUE(g_GCEnabled);
    CRoom room;
    CRoom* const savedRoom = g_RunRoom;
    g_RunRoom = &room;
    CLayer* front = Layer_Create(&room, 100, "front");
    ASSERT_NE(front, nullptr);
    {
        RValue fx = CallBuiltin("fx_create", {Str("_effect_scncheck13")});
        EffectInstance* effect = Effect_GetInstanceArg(&fx);
        ASSERT_NE(effect, nullptr) << errors.Text();
        TestStruct_PutNative(effect->m_host, "step", F_ScnCheck13StepDropsEffect);
        CallBuiltin("layer_set_fx", {Str("front"), fx});  // the layer holds the only reference
    }
    front->m_effectEnabled = true;
    Effects_StepLayers(&room);
    EXPECT_EQ(Effect_GetInstanceArg(&front->m_effect), nullptr);
    Effects_StepLayers(&room);
    Room_FreeLayers(&room);
    g_RunRoom = savedRoom;
}

}  // namespace scn_check13_effect_params_test
