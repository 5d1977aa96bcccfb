// fx_get_single_layer on an effect made by a constructor: the flag it reads
// is a member of the game's own struct, which the game's code may remove;
// asking for it then gives 0, raises no error over an unset value and puts
// no member back on that struct.
#include <algorithm>

#include "Builtins.h"
#include "EffectGameTest.h"
#include "TestValues.h"
#include "core/Code_Variable.h"
#include "core/Variable.h"
#include "core/ZBObjectBase.h"
#include "scene/Graphics_Effects.h"
#include "services/Function_Variable.h"

namespace Ck44Fx {

using testval::Bool;
using testval::Str;

// function _effect_ck44() constructor { made = 1; }
RValue* txs_Script__effect_ck44(CInstance* self, CInstance*, RValue* result, int32_t, RValue**)
{
    RValue one;
    RValue_InitReal(&one, 1);
    Variable_SetValue(reinterpret_cast<ZBObjectBase*>(self), Code_Variable_Lookup("made"), NO_ARRAY_INDEX, &one);
    return result;
}

FunctionRef g_ck44FxFlagRowRef;
CompiledFunctionEntry g_ck44FxFlagRows[] = {
    {"txs_Script__effect_ck44", testgame::AsRow(txs_Script__effect_ck44), &g_ck44FxFlagRowRef}};

void Ck44FxFlag_FillLink(CompiledCodeLink* link) { testgame::FillOneScriptLink(link, g_ck44FxFlagRows); }

struct Ck44FxSingleLayerFlag : EffectGameTest {
    void SetUp() override
    {
        CompiledGameTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(LoadEffectGame(g_ck44FxFlagRows[0].name, Ck44FxFlag_FillLink, "_effect_ck44",
                                               R"({"name": "_effect_ck44", "type": "effect", "parameters": []})"));
        if (Function_FindBuiltin("variable_struct_get_names") < 0) VariableStruct_RegisterBuiltins();
    }
    static RValue Ck44FxStructOf(ZBObjectBase* o)
    {
        RValue v;
        v.pObj = o;
        v.flags = 0;
        v.kind = VALUE_STRUCT;
        return v;
    }
    // The member names of the struct, sorted.
    static std::vector<std::string> Ck44FxNames(ZBObjectBase* host)
    {
        RValue names = CallBuiltin("variable_struct_get_names", {Ck44FxStructOf(host)});
        std::vector<std::string> out;
        if (KindOf(&names) == VALUE_ARRAY && names.pRefArray)
            for (int32_t k = 0; k < names.pRefArray->length; ++k) out.push_back(TextOf(names.pRefArray->items[k]));
        RValue_Release(&names);
        std::sort(out.begin(), out.end());
        return out;
    }
};

TEST_F(Ck44FxSingleLayerFlag, ARemovedFlagReadsAsOffAndStaysRemoved)
{
    RValue fx = CallBuiltin("fx_create", {Str("_effect_ck44")});
    EffectInstance* effect = Effect_GetInstanceArg(&fx);
    ASSERT_NE(effect, nullptr) << errors.Text();
    ZBObjectBase* host = effect->m_host;
    CallBuiltin("fx_set_single_layer", {fx, Bool(1)});
    EXPECT_EQ(CallBuiltin("fx_get_single_layer", {fx}).val, 1);
    const std::vector<std::string> with = Ck44FxNames(host);
    EXPECT_NE(std::find(with.begin(), with.end(), "txAffectsSingleLayerOnly"), with.end());

    CallBuiltin("variable_struct_remove", {Ck44FxStructOf(host), Str("txAffectsSingleLayerOnly")});
    const std::vector<std::string> without = Ck44FxNames(host);
    EXPECT_EQ(std::find(without.begin(), without.end(), "txAffectsSingleLayerOnly"), without.end());
    EXPECT_EQ(CallBuiltin("fx_get_single_layer", {fx}).val, 0);
    EXPECT_EQ(Ck44FxNames(host), without);
    EXPECT_EQ(CallBuiltin("variable_struct_names_count", {Ck44FxStructOf(host)}).val, double(without.size()));

    // Set again, it is there again.
    CallBuiltin("fx_set_single_layer", {fx, Bool(1)});
    EXPECT_EQ(CallBuiltin("fx_get_single_layer", {fx}).val, 1);
    RValue_Release(&fx);
}

}  // namespace Ck44Fx
