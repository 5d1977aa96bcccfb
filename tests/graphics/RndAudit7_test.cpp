// Shader, draw and GPU-state built-ins called through the table with the
// values a hostile game passes: arrays whose element conversion runs script
// code that resizes them.
#include <vector>

#include "BuiltinCalls.h"
#include "GraphicsTestEnv.h"
#include "TestValues.h"
#include "core/Builtin_Names.h"
#include "core/Struct.h"
#include "core/ZBObjectBase.h"
#include "library/Function_Array.h"

namespace rnd_audit7_test {

using builtincalls::NumArray;
using builtincalls::Real;
using testval::Num;

RValue g_RndAudit7Cut;  // the array the valueOf below cuts, held by the test

// valueOf: cuts the array to one element and gives 1.
void F_RndAudit7CutValueOf(RValue& r, CInstance*, CInstance*, int32_t, RValue*)
{
    Array_SetLength(g_RndAudit7Cut.pRefArray, 1);
    RValue_SetReal(&r, 1);
}

// An array of n ones whose first element is a struct converting to 1 and
// cutting the array when it does.
RValue RndAudit7_CuttingArray(int32_t n)
{
    RValue a = NumArray(std::vector<double>(size_t(n), 1.0));
    RValue_Release(&g_RndAudit7Cut);
    RValue_CopyConstruct(&g_RndAudit7Cut, &a);
    RValue element;
    ZBObjectBase* o = RValue_SetNewStruct(&element);
    RValue fn;
    fn.pObj = JS_NewBuiltinFunction(F_RndAudit7CutValueOf, 0, false);
    fn.flags = 0;
    fn.kind = VALUE_STRUCT;
    JS_PutProperty(o, "valueOf", &fn, false);
    Array_SetValueDirect(&a, &element, nullptr, 0);
    return a;
}

class RndAudit7Test : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        if (Function_FindBuiltin("shader_set_uniform_f_array") < 0) {
            EnterBuiltinArea(BUILTIN_AREA_GRAPHIC);
            Function_AddArea(BUILTIN_AREA_SHADERS);
        }
    }
    void TearDown() override
    {
        RValue_Release(&g_RndAudit7Cut);
        RenderTest::TearDown();
    }
};

// The uniform array setters read the elements they were handed, never past
// the storage an element's conversion cut.
TEST_F(RndAudit7Test, UniformArraysWhoseConversionCutsThemAreReadAsHandedIn)
{
    for (const char* name : {"shader_set_uniform_f_array", "shader_set_uniform_i_array"}) {
        CallBuiltin(name, {Num(-1), RndAudit7_CuttingArray(8)});
        EXPECT_EQ(Array_Length(g_RndAudit7Cut.pRefArray), 1) << name;
    }
    CallBuiltin("shader_set_uniform_matrix_array", {Num(-1), RndAudit7_CuttingArray(32)});
    EXPECT_EQ(Array_Length(g_RndAudit7Cut.pRefArray), 1);
}

}  // namespace rnd_audit7_test
