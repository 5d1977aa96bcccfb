// Core built-ins driven the way a hostile game would: arguments whose
// conversion runs script code that changes what the built-in works on.
#include <string>
#include <vector>

#include "Code_TestGame.h"
#include "TestValues.h"
#include "core/Array.h"
#include "core/Struct.h"

using namespace testgame;

namespace {

// The array the valueOf below shrinks, and what the callee saw.
RValue* g_coreAudit7Shrunk = nullptr;
double g_coreAudit7Sum = -1;

// valueOf of the offset argument: empties the array handed to the call.
void F_CoreAudit7ShrinkingValueOf(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    if (g_coreAudit7Shrunk) Array_Resize(g_coreAudit7Shrunk->pRefArray, 0);
    RValue_SetReal(&result, 1);
}

void F_CoreAudit7Sum(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    g_coreAudit7Sum = 0;
    for (int32_t i = 0; i < argc; ++i) g_coreAudit7Sum += (args[i].kind & KIND_MASK) == VALUE_NUMBER ? args[i].val : 0;
    RValue_SetReal(&result, argc);
}

struct CoreAudit7Builtins : CompiledGameTest {
    void SetUp() override
    {
        CompiledGameTest::SetUp();
        Function_Add("core_audit7_sum", F_CoreAudit7Sum, -1);
        LoadTestGame();
    }
    RValue Call(const char* name, std::vector<RValue> args)
    {
        std::vector<RValue*> pointers;
        for (RValue& a : args) pointers.push_back(&a);
        RValue result;
        RValue_InitUndefined(&result);
        Builtin_Call(nullptr, nullptr, result, static_cast<int32_t>(args.size()), Function_FindBuiltin(name),
                     pointers.data());
        for (RValue& a : args) RValue_Release(&a);
        return result;
    }
    // A struct whose valueOf is the native fn.
    static RValue StructWithValueOf(TBuiltinFunction fn)
    {
        RValue s;
        JS_NewObject(&s);
        RValue m;
        m.pObj = JS_NewBuiltinFunction(fn, 0, false);
        m.flags = 0;
        m.kind = VALUE_STRUCT;
        JS_PutProperty(s.pObj, "valueOf", &m, false);
        return s;
    }
};

// The offset is read after the array's elements were taken: a valueOf that
// empties the array left the call reading freed elements.
TEST_F(CoreAudit7Builtins, ExecuteExtReadsItsNumbersBeforeTheElements)
{
    RValue list;
    RefArray* a = RValue_InitArray(&list);
    Array_Resize(a, 64);
    for (int32_t i = 0; i < 64; ++i) RValue_SetReal(Array_ItemPtr(a, i), i + 1);
    RValue held;
    RValue_CopyConstruct(&held, &list);
    g_coreAudit7Shrunk = &held;
    g_coreAudit7Sum = -1;
    const int32_t sum = Function_FindBuiltin("core_audit7_sum");
    std::string report = ReportOf([&] {
        RValue r = Call("script_execute_ext",
                        {testval::Num(sum), list, StructWithValueOf(F_CoreAudit7ShrinkingValueOf)});
        RValue_Release(&r);
    });
    g_coreAudit7Shrunk = nullptr;
    // The array is empty by the time the elements are read: offset 1 lies past it.
    EXPECT_EQ(report, "array base offset 1 is out of range 0..0");
    EXPECT_DOUBLE_EQ(g_coreAudit7Sum, -1);
    RValue_Release(&held);
}

// A value nested past the machine stack's reach: string() reports it
// instead of dying of a stack overflow.
TEST_F(CoreAudit7Builtins, StringOfEndlesslyNestedValuesIsReported)
{
    constexpr int32_t kDepth = 300000;
    RValue arrays;
    RValue_InitArray(&arrays);
    RValue* at = &arrays;
    for (int32_t i = 0; i < kDepth; ++i) {
        Array_Resize(at->pRefArray, 1);
        at = Array_ItemPtr(at->pRefArray, 0);
        RValue_InitArray(at);
    }
    RValue structs;
    JS_NewObject(&structs);
    ZBObjectBase* o = structs.pObj;
    for (int32_t i = 0; i < kDepth; ++i) {
        RValue next;
        JS_NewObject(&next);
        o->AddRValue("next", &next, PROP_DEFAULT);
        o = next.pObj;
    }
    for (const char* kind : {"array", "struct"}) {
        RValue& deep = std::string(kind) == "array" ? arrays : structs;
        RValue arg;
        RValue_CopyConstruct(&arg, &deep);
        std::string report = ReportOf([&] {
            RValue r = Call("string", {arg});
            RValue_Release(&r);
        });
        EXPECT_EQ(report, std::string("Stack overflow detected - ") + kind + " text");
        // The walk is left clean: a small value still prints.
        RValue small;
        JS_NewObject(&small);
        small.pObj->AddReal("a", 1, PROP_DEFAULT);
        RValue text = Call("string", {small});
        EXPECT_EQ(TextOf(text), "{ a : 1 }");
        RValue_Release(&text);
    }
    RValue_Release(&arrays);
    RValue_Release(&structs);
}

}  // namespace
