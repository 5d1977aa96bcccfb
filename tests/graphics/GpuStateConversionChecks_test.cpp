// The gpu_* setters of several values when converting one of them raises a
// script exception (a struct's valueOf that throws): the setter changes no
// state at all, rather than the states of the values before the throwing one.
#include <vector>

#include "BuiltinCalls.h"
#include "Builtins.h"
#include "GraphicsTestEnv.h"
#include "NativeMember.h"
#include "TestValues.h"
#include "core/Builtin_Names.h"
#include "core/Error.h"
#include "core/Struct.h"
#include "core/ZBObjectBase.h"
#include "data/Header.h"
#include "library/DsMap.h"
#include "render/Graphics_RenderState.h"

namespace {

using builtincalls::Array;
using builtincalls::NumArray;
using builtincalls::Real;
using testval::Num;

class GpuStateConversionChecksTest : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        m_version2 = g_GameHeader.version2;
        g_GameHeader.version2 = true;
        if (Function_FindBuiltin("gpu_set_fog") < 0) EnterBuiltinArea(BUILTIN_AREA_3D);
        if (Function_FindBuiltin("ds_map_create") < 0) EnterBuiltinArea(BUILTIN_AREA_DS);
        g_RenderStateManager.InitDefaults();
    }
    void TearDown() override
    {
        g_RenderStateManager.InitDefaults();
        g_GameHeader.version2 = m_version2;
        RenderTest::TearDown();
    }
    static bool Throws(const char* name, std::vector<RValue> args)
    {
        try {
            RValue r = CallBuiltin(name, std::move(args));
            RValue_Release(&r);
        } catch (const ZBTXSException&) {
            return true;
        }
        return false;
    }
    static std::vector<double> States(const std::vector<int32_t>& indices)
    {
        std::vector<double> out;
        for (int32_t i : indices) out.push_back(double(g_RenderStateManager.GetRenderState(i)));
        return out;
    }
    bool m_version2 = false;
};

// Fog, the separate-alpha blend and the colour mask, given as arguments or as
// one array whose third value throws.
TEST_F(GpuStateConversionChecksTest, ThrowingValueChangesNoState)
{
    const std::vector<int32_t> fogStates = {13, 15, 17, 18};
    const std::vector<int32_t> blendStates = {6, 7, 33, 34, 35};
    const std::vector<double> fogBefore = States(fogStates), blendBefore = States(blendStates);

    EXPECT_TRUE(Throws("gpu_set_fog", {Num(1), Num(0x00FF00), TestStruct_ThrowingValue(), Num(10)}));
    EXPECT_EQ(States(fogStates), fogBefore);
    RValue fogArray = NumArray({1, 0x00FF00, 0, 10});
    RValue element = TestStruct_ThrowingValue();
    Array_SetValueDirect(&fogArray, &element, nullptr, 2);
    EXPECT_TRUE(Throws("gpu_set_fog", {fogArray}));
    EXPECT_EQ(States(fogStates), fogBefore);

    EXPECT_TRUE(Throws("gpu_set_blendmode_ext_sepalpha", {Num(2), Num(2), TestStruct_ThrowingValue(), Num(2)}));
    EXPECT_EQ(States(blendStates), blendBefore);
    EXPECT_EQ(Real("gpu_get_blendmode"), 0);

    // Fog switched off does not read the other three values.
    CallBuiltin("gpu_set_fog", {Num(0), TestStruct_ThrowingValue(), TestStruct_ThrowingValue(), TestStruct_ThrowingValue()});
    EXPECT_EQ(States(fogStates), fogBefore);
}

// A state map with a value that throws applies none of its entries, wherever
// the throwing one comes in the map's order.
TEST_F(GpuStateConversionChecksTest, StateMapWithThrowingValueAppliesNothing)
{
    const struct {
        const char* key;
        int32_t state;
        double value;
    } entries[] = {{"srcblend", 6, 2},        {"destblend", 7, 2},       {"cullmode", 8, 2},
                   {"colorwriteenable", 24, 3}, {"alphatestref", 10, 9}, {"alphatestenable", 5, 1},
                   {"ztestenable", 1, 1},     {"blendenable", 12, 0},    {"sepalphaenable", 33, 1}};
    const double map = Real("ds_map_create");
    std::vector<int32_t> states;
    for (const auto& e : entries) {
        CallBuiltin("ds_map_add", {Num(map), testval::Str(e.key), Num(e.value)});
        states.push_back(e.state);
    }
    CallBuiltin("ds_map_add", {Num(map), testval::Str("magfilter3"), Num(0)});
    CallBuiltin("ds_map_add", {Num(map), testval::Str("zfunc"), TestStruct_ThrowingValue()});
    const std::vector<double> before = States(states);
    EXPECT_TRUE(Throws("gpu_set_state", {Num(map)}));
    EXPECT_EQ(States(states), before);
    EXPECT_EQ(g_RenderStateManager.GetSamplerState(3, 0), 1u);
    // Without the throwing entry the map applies whole.
    CallBuiltin("ds_map_delete", {Num(map), testval::Str("zfunc")});
    CallBuiltin("gpu_set_state", {Num(map)});
    std::vector<double> after;
    for (const auto& e : entries) after.push_back(e.value);
    EXPECT_EQ(States(states), after);
    EXPECT_EQ(g_RenderStateManager.GetSamplerState(3, 0), 0u);
    CallBuiltin("ds_map_destroy", {Num(map)});
}

}  // namespace
