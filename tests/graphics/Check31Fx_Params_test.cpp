// The parameters an effect's host does not hold, through the fx built-ins: a
// parameter struct naming only some parameters leaves the others as they
// were, and a parameter without a default reads as none until it is set.
#include "../rooms/LayerGame.h"
#include "DrawReport.h"
#include "core/Builtin_Names.h"
#include "core/Code_Variable.h"
#include "core/Conversions.h"
#include "render/Graphics_ShaderAssets.h"
#include "render/Graphics_UserShader.h"
#include "scene/Graphics_Effects.h"

using namespace layertest;
using testval::Num;
using testval::Str;

namespace {

// A padded vector, an int and a float that has no default.
const char* const kCheck31FxInfo = R"({"name": "_filter_a31", "type": "filter", "parameters": [
    {"name": "g_Weights", "type": "float", "elements": 4, "defaults": [1, 2]},
    {"name": "g_Radius", "type": "int", "elements": 1, "default": 3},
    {"name": "g_Bare", "type": "float", "elements": 1}
  ]})";

struct Check31FxParams : LayerGame {
    void SetUp() override
    {
        LayerGame::SetUp();
        EnterBuiltinArea(BUILTIN_AREA_RESOURCE);
        Effects_RegisterBuiltins();
        auto* shader = new CShader();  // its program is never built here
        shader->name = "_filter_a31_shader";
        Shader_AddRecord(shader);
        EffectsManager_ParseEffectInfo(EffectsManager_FindEffectInfo("_filter_a31"), kCheck31FxInfo);
        fx = Call("fx_create", {Str("_filter_a31")});
        ASSERT_NE(Effect_GetInstanceArg(&fx), nullptr);
    }
    void TearDown() override
    {
        RValue_Release(&fx);
        Effects_Clear();
        Shader_FreeTable();
        LayerGame::TearDown();
        Code_Variable_Free();
    }
    // The parameter's value as numbers (an array's elements, or the one value).
    std::vector<double> Numbers(const char* name)
    {
        RValue v = Call("fx_get_parameter", {fx, Str(name)});
        std::vector<double> out;
        if (KindOf(&v) == VALUE_ARRAY && v.pRefArray)
            for (int32_t k = 0; k < v.pRefArray->length; ++k) out.push_back(RValue_ToReal(&v.pRefArray->items[k]));
        else if (KindOf(&v) == VALUE_NUMBER || KindOf(&v) == VALUE_INT32) out.push_back(RValue_ToReal(&v));
        else ADD_FAILURE() << name << " reads as a value of kind " << KindOf(&v);
        RValue_Release(&v);
        return out;
    }
    RValue fx;
};

TEST_F(Check31FxParams, AStructOfSomeParametersLeavesTheOthers)
{
    RValue some;
    ZBObjectBase* s = RValue_SetNewStruct(&some);
    RValue_SetReal(s->FindOrAllocValue("g_Radius"), 9);
    Call("fx_set_parameters", {fx, some});
    EXPECT_EQ(Numbers("g_Radius"), std::vector<double>{9});
    EXPECT_EQ(Numbers("g_Weights"), (std::vector<double>{1, 2, 0, 0}));
    EXPECT_EQ(Numbers("g_Bare"), std::vector<double>{-1});

    // The effect itself as the struct names none of them: nothing changes.
    Call("fx_set_parameters", {fx, fx});
    EXPECT_EQ(Numbers("g_Radius"), std::vector<double>{9});
    EXPECT_EQ(Numbers("g_Weights"), (std::vector<double>{1, 2, 0, 0}));
    RValue_Release(&some);
}

TEST_F(Check31FxParams, AParameterWithoutADefaultIsNoneUntilSet)
{
    Code_Variable_Lookup("g_Bare");  // a name the game's code uses elsewhere too
    EXPECT_EQ(Numbers("g_Bare"), std::vector<double>{-1});
    RValue all = Call("fx_get_parameters", {fx});
    ASSERT_EQ(KindOf(&all), uint32_t(VALUE_STRUCT));
    EXPECT_FALSE(all.pObj->HasValue("g_Bare"));
    EXPECT_TRUE(all.pObj->HasValue("g_Radius"));
    RValue_Release(&all);
    Call("fx_set_parameter", {fx, Str("g_Bare"), Num(0.5)});
    EXPECT_EQ(Numbers("g_Bare"), std::vector<double>{0.5});
    EXPECT_EQ(Array("fx_get_parameter_names", {fx}).size(), 3u);
}

}  // namespace
