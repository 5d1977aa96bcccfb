// An effect whose implementation is a compiled constructor script: the effect
// description comes from a writer-built "FEDS" chunk, the script from "SCPT"
// bound to a row of the game's link; fx_create and a layer named effect_X run
// the constructor as "new" would, once per instance.
#include "EffectGameTest.h"
#include "Builtins.h"
#include "TestValues.h"
#include "core/Code_Variable.h"
#include "core/Variable.h"
#include "core/ZBObjectBase.h"
#include "objects/Room.h"
#include "rooms/Layer.h"
#include "scene/Graphics_Effects.h"

namespace {

using testval::Num;
using testval::Str;

int g_fxGlowRuns = 0;

// function _effect_glow() constructor { made = 1; }
RValue* txs_Script__effect_glow(CInstance* self, CInstance*, RValue* result, int32_t, RValue**)
{
    ++g_fxGlowRuns;
    RValue one;
    RValue_InitReal(&one, 1);
    Variable_SetValue(reinterpret_cast<ZBObjectBase*>(self), Code_Variable_Lookup("made"), NO_ARRAY_INDEX, &one);
    return result;
}

FunctionRef g_fxGlowRowRef;
CompiledFunctionEntry g_fxGlowRows[] = {
    {"txs_Script__effect_glow", testgame::AsRow(txs_Script__effect_glow), &g_fxGlowRowRef}};

void FxGlow_FillLink(CompiledCodeLink* link) { testgame::FillOneScriptLink(link, g_fxGlowRows); }

const char* const kFxGlowInfo = R"({"name": "_effect_glow", "type": "effect",
  "parameters": [{"name": "g_Strength", "type": "float", "elements": 1, "default": 2}]})";

struct EffectScriptTest : EffectGameTest {
    void SetUp() override
    {
        CompiledGameTest::SetUp();
        g_fxGlowRuns = 0;
        ASSERT_NO_FATAL_FAILURE(LoadEffectGame(g_fxGlowRows[0].name, FxGlow_FillLink, "_effect_glow", kFxGlowInfo));
    }
};

TEST_F(EffectScriptTest, FxCreateRunsTheConstructorScriptPerInstance)
{
    RValue a = CallBuiltin("fx_create", {Str("_effect_glow")});
    ASSERT_EQ(KindOf(&a), uint32_t(VALUE_STRUCT)) << errors.Text();
    EffectInstance* fx = Effect_GetInstanceArg(&a);
    ASSERT_NE(fx, nullptr);
    EXPECT_EQ(g_fxGlowRuns, 1);
    // The constructor's own member sits on the host the effect drives.
    const RValue* made = fx->m_host->FindValue("made");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->val, 1);
    // Parameters still come from the description's defaults.
    RValue strength = CallBuiltin("fx_get_parameter", {a, Str("g_Strength")});
    EXPECT_EQ(strength.val, 2);
    RValue name = CallBuiltin("fx_get_name", {a});
    EXPECT_EQ(TextOf(name), "_effect_glow");
    RValue_Release(&name);

    // A second instance runs the constructor again and gets a host of its own.
    RValue b = CallBuiltin("fx_create", {Str("_effect_glow")});
    ASSERT_EQ(KindOf(&b), uint32_t(VALUE_STRUCT));
    EXPECT_EQ(g_fxGlowRuns, 2);
    EXPECT_NE(Effect_GetInstanceArg(&b)->m_host, fx->m_host);
    RValue_Release(&a);
    RValue_Release(&b);
}

// A layer named effect_X gets the effect at start-up, made by the constructor.
TEST_F(EffectScriptTest, LayerNamedEffectGetsTheConstructedEffect)
{
    static CRoom* s_room = nullptr;
    s_room = new CRoom();
    CLayer* layer = Layer_Create(s_room, 10, "effect_glow");
    ASSERT_NE(layer, nullptr);
    g_pEffectsRoomCount = [] { return 1; };
    g_pEffectsRoomGet = [](int32_t) { return s_room; };
    EffectsManager_Init();
    g_pEffectsRoomCount = nullptr;
    g_pEffectsRoomGet = nullptr;
    EffectInstance* fx = Effect_GetInstanceArg(&layer->m_effect);
    ASSERT_NE(fx, nullptr) << errors.Text();
    EXPECT_EQ(g_fxGlowRuns, 1);
    const RValue* made = fx->m_host->FindValue("made");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->val, 1);
    Effects_Clear();
    delete s_room;
    s_room = nullptr;
}

}  // namespace
