// An effect made by a constructor that defines none of the methods the engine
// calls (step, the layer's begin and end, room start and end, cleanup) keeps
// only the members its constructor and parameters gave it, however often the
// engine looks those methods up.
#include <algorithm>

#include "Builtins.h"
#include "EffectGameTest.h"
#include "TestValues.h"
#include "core/Code_Variable.h"
#include "core/Variable.h"
#include "core/ZBObjectBase.h"
#include "objects/Room.h"
#include "rooms/Layer.h"
#include "scene/Draw_Layers.h"
#include "scene/Graphics_Effects.h"
#include "services/Function_Variable.h"

namespace {

using testval::Str;

// function _effect_a31() constructor { made = 1; }
RValue* txs_Script__effect_a31(CInstance* self, CInstance*, RValue* result, int32_t, RValue**)
{
    RValue one;
    RValue_InitReal(&one, 1);
    Variable_SetValue(reinterpret_cast<ZBObjectBase*>(self), Code_Variable_Lookup("made"), NO_ARRAY_INDEX, &one);
    return result;
}

FunctionRef g_check31FxRowRef;
CompiledFunctionEntry g_check31FxRows[] = {
    {"txs_Script__effect_a31", testgame::AsRow(txs_Script__effect_a31), &g_check31FxRowRef}};

void Check31Fx_FillLink(CompiledCodeLink* link) { testgame::FillOneScriptLink(link, g_check31FxRows); }

const char* const kCheck31FxEffectInfo = R"({"name": "_effect_a31", "type": "effect",
  "parameters": [{"name": "g_Strength", "type": "float", "elements": 1, "default": 2}]})";

struct Check31FxMethods : EffectGameTest {
    void SetUp() override
    {
        CompiledGameTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(
            LoadEffectGame(g_check31FxRows[0].name, Check31Fx_FillLink, "_effect_a31", kCheck31FxEffectInfo));
        if (Function_FindBuiltin("variable_struct_get_names") < 0) VariableStruct_RegisterBuiltins();
        // The game's code names the methods elsewhere (other structs have them).
        for (const char* name : {"step", "layer_begin", "layer_end", "room_start", "room_end", "cleanup"})
            Code_Variable_Lookup(name);
    }
    // The member names of the effect's struct, sorted.
    static std::vector<std::string> Names(ZBObjectBase* host)
    {
        RValue self;
        self.pObj = host;
        self.flags = 0;
        self.kind = VALUE_STRUCT;
        RValue names = CallBuiltin("variable_struct_get_names", {self});
        std::vector<std::string> out;
        if (KindOf(&names) == VALUE_ARRAY && names.pRefArray)
            for (int32_t k = 0; k < names.pRefArray->length; ++k) out.push_back(TextOf(names.pRefArray->items[k]));
        RValue_Release(&names);
        std::sort(out.begin(), out.end());
        return out;
    }
};

TEST_F(Check31FxMethods, LookingUpMissingMethodsAddsNoMembers)
{
    CRoom room;
    CLayer* layer = Layer_Create(&room, 10, "front");
    ASSERT_NE(layer, nullptr);
    RValue fx = CallBuiltin("fx_create", {Str("_effect_a31")});
    EffectInstance* effect = Effect_GetInstanceArg(&fx);
    ASSERT_NE(effect, nullptr) << errors.Text();
    ZBObjectBase* host = effect->m_host;
    Layer_SetEffect(layer, &fx);
    room.m_layers.effectLayerIds.push_back(layer->m_id);
    const std::vector<std::string> before = Names(host);
    EXPECT_NE(std::find(before.begin(), before.end(), "made"), before.end());
    EXPECT_NE(std::find(before.begin(), before.end(), "g_Strength"), before.end());

    Effects_CallLayerMethod("room_start", &room, false);
    Effects_StepLayers(&room);
    Layer_RunEffectMethod(layer, "layer_begin", 8, 0);
    Layer_RunEffectMethod(layer, "layer_end", 8, 0);
    Effects_CallLayerMethod("room_end", &room, false);
    EXPECT_EQ(Names(host), before);

    RValue none;
    RValue_InitUndefined(&none);
    Layer_SetEffect(layer, &none);
    Room_FreeLayers(&room);
    RValue_Release(&fx);
}

}  // namespace
