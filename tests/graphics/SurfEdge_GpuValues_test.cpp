// The gpu_* built-ins that take their values from an array or a ds_map, given
// a first value that is a struct: its valueOf runs script code, which may cut
// that array or destroy that map while the built-in reads it. The built-in
// reads the values it was handed, never freed storage.
#include <vector>

#include "BuiltinCalls.h"
#include "GraphicsTestEnv.h"
#include "NativeMember.h"
#include "TestValues.h"
#include "core/Struct.h"
#include "core/ZBObjectBase.h"
#include "data/Header.h"
#include "library/DsMap.h"
#include "library/Function_Array.h"
#include "render/Graphics_RenderState.h"

namespace {

using builtincalls::Array;
using builtincalls::NumArray;
using testval::Num;

RValue g_SurfEdgeCutArray;         // the array the valueOf below empties
int32_t g_SurfEdgeDoomedMap = -1;  // the map it destroys

// valueOf: empties the array, destroys the map and gives 5.
void F_SurfEdgeValueOf(RValue& r, CInstance*, CInstance*, int32_t, RValue*)
{
    if (KindOf(&g_SurfEdgeCutArray) == VALUE_ARRAY) Array_SetLength(g_SurfEdgeCutArray.pRefArray, 0);
    if (g_SurfEdgeDoomedMap >= 0) DsMap_DestroyIndex(g_SurfEdgeDoomedMap);
    g_SurfEdgeDoomedMap = -1;
    RValue_SetReal(&r, 5);
}

class SurfEdgeGpuValuesTest : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        m_version2 = g_GameHeader.version2;
        g_GameHeader.version2 = true;
        if (Function_FindBuiltin("gpu_set_blendmode_ext") < 0) EnterBuiltinArea(BUILTIN_AREA_3D);
        g_RenderStateManager.InitDefaults();
    }
    void TearDown() override
    {
        RValue_InitUndefined(&g_SurfEdgeCutArray);
        g_SurfEdgeDoomedMap = -1;
        g_RenderStateManager.InitDefaults();
        g_GameHeader.version2 = m_version2;
        RenderTest::TearDown();
    }
    // A struct converting to 5 through the valueOf above.
    static RValue FiveStruct()
    {
        RValue element;
        ZBObjectBase* o = RValue_SetNewStruct(&element);
        TestStruct_PutNative(o, "valueOf", F_SurfEdgeValueOf);
        return element;
    }
    // The values as an array whose element 0 is that struct and which it empties.
    static RValue CuttingArray(const std::vector<double>& values)
    {
        RValue a = NumArray(values);
        g_SurfEdgeCutArray = a;
        RValue element = FiveStruct();
        Array_SetValueDirect(&a, &element, nullptr, 0);
        return a;
    }
    static void Call(const char* name, std::vector<RValue> args)
    {
        RValue r = CallBuiltin(name, std::move(args));
        RValue_Release(&r);
    }
    bool m_version2 = false;
};

TEST_F(SurfEdgeGpuValuesTest, ArraysAndMapsCutWhileReadGiveTheValuesHandedIn)
{
    Call("gpu_set_blendmode_ext", {CuttingArray({0, 6})});
    EXPECT_EQ(Array("gpu_get_blendmode_ext_sepalpha"), (std::vector<double>{5, 6, 5, 6}));
    Call("gpu_set_blendmode_ext_sepalpha", {CuttingArray({0, 2, 5, 2})});
    EXPECT_EQ(Array("gpu_get_blendmode_ext_sepalpha"), (std::vector<double>{5, 2, 5, 2}));
    Call("gpu_set_colourwriteenable", {CuttingArray({0, 0, 1, 0})});
    EXPECT_EQ(Array("gpu_get_colourwriteenable"), (std::vector<double>{1, 0, 1, 0}));
    Call("gpu_set_fog", {CuttingArray({0, 0xFF, 2, 8})});
    EXPECT_EQ(Array("gpu_get_fog"), (std::vector<double>{1, 4278190080.0 + 0xFF, 2, 8}));

    // A map whose first pair's value destroys the map: every pair is still set.
    g_SurfEdgeDoomedMap = DsMap_CreateWithPairs(3, "cullmode", 0.0, nullptr, "zfunc", 3.0, nullptr, "magfilter2", 0.0,
                                                nullptr);
    const int32_t map = g_SurfEdgeDoomedMap;
    CDS_Map* pairs = DsMap_Get(map);
    ASSERT_NE(pairs, nullptr);
    DsMapEntry* first = pairs->FindFirst();
    ASSERT_NE(first, nullptr);
    const std::string firstKey = RValue_GetText(&first->key);
    RValue five = FiveStruct();
    RValue_Release(&first->value);
    RValue_CopyConstruct(&first->value, &five);
    RValue_Release(&five);
    Call("gpu_set_state", {Num(map)});
    EXPECT_EQ(DsMap_Get(map), nullptr);
    RenderStateManager& m = g_RenderStateManager;
    EXPECT_EQ(m.GetRenderState(8), firstKey == "cullmode" ? 5u : 0u);
    EXPECT_EQ(m.GetRenderState(9), firstKey == "zfunc" ? 5u : 3u);
    EXPECT_EQ(m.GetSamplerState(2, 0), firstKey == "magfilter2" ? 5u : 0u);
}

}  // namespace
