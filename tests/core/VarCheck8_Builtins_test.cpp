// Script, struct and method built-ins driven the way a hostile game would:
// arguments whose conversion runs script code that changes what the built-in
// has already taken from its other arguments.
#include <string>
#include <vector>

#include "Code_TestGame.h"
#include "NativeMember.h"
#include "TestValues.h"
#include "ValueTest.h"
#include "core/Array.h"
#include "core/Code_Call.h"
#include "core/Code_Function.h"
#include "core/Struct.h"

using namespace testgame;

namespace {

// The array the callee's valueOf empties, the row it names, and what the
// callee was given.
RValue* g_varCheck8Emptied = nullptr;
int32_t g_varCheck8Row = -1;
int32_t g_varCheck8Argc = -1;
double g_varCheck8Sum = -1;

// valueOf of the callee argument: empties the array and names the row.
void F_VarCheck8EmptyingValueOf(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    if (g_varCheck8Emptied) Array_Resize(g_varCheck8Emptied->pRefArray, 0);
    RValue_SetReal(&result, g_varCheck8Row);
}

void F_VarCheck8Sum(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    g_varCheck8Argc = argc;
    g_varCheck8Sum = 0;
    for (int32_t i = 0; i < argc; ++i) g_varCheck8Sum += KindOf(&args[i]) == VALUE_NUMBER ? args[i].val : 0;
    RValue_SetReal(&result, argc);
}

struct VarCheck8Builtins : CompiledGameTest {
    void SetUp() override
    {
        CompiledGameTest::SetUp();
        Function_Add("var_check8_sum", F_VarCheck8Sum, -1);
        LoadTestGame();
        g_varCheck8Row = Function_FindBuiltin("var_check8_sum");
        g_varCheck8Argc = -1;
        g_varCheck8Sum = -1;
    }
    static RValue WithValueOf(TBuiltinFunction fn)
    {
        RValue s;
        JS_NewObject(&s);
        TestStruct_PutNative(s.pObj, "valueOf", fn);
        return s;
    }
};

// The callee is read after the elements were taken: a callee whose valueOf
// empties the array left the call copying freed elements.
TEST_F(VarCheck8Builtins, ExecuteExtReadsItsCalleeBeforeTheElements)
{
    RValue list = Numbers(64);
    RValue held;
    RValue_CopyConstruct(&held, &list);
    g_varCheck8Emptied = &held;
    RValue r = Call("script_execute_ext", {WithValueOf(F_VarCheck8EmptyingValueOf), list});
    g_varCheck8Emptied = nullptr;
    // The array is empty by the time its elements are read.
    EXPECT_EQ(g_varCheck8Argc, 0);
    EXPECT_DOUBLE_EQ(g_varCheck8Sum, 0);
    RValue_Release(&r);
    RValue_Release(&held);
}

}  // namespace
