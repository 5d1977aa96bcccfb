// The script built-ins in a game the runner runs: the name of a method value
// made over a script, callable ids given as numbers past the int32 range, and
// a built-in that calls itself through script_execute_ext without end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Builtins.h"
#include "EventRowLink.h"
#include "RunnerEventGame.h"
#include "TestValues.h"
#include "core/Array.h"
#include "core/FunctionTypes.h"
#include "objects/Event_Kinds.h"

namespace Ck39AstScripts {

using testval::I64;
using testval::Num;
using testval::Str;

int32_t g_runs = 0;

// function scr_ck39count() { runs += 1; return argument_count; }
RValue* Count(CInstance*, CInstance*, RValue* result, int32_t argc, RValue**)
{
    ++g_runs;
    RValue_Release(result);
    RValue_InitReal(result, argc);
    return result;
}

void Event(CInstance*, CInstance*) {}

constexpr const char* kScriptRow = "txs_Script_scr_ck39count";

FunctionRef g_eventRef, g_scriptRef;
CompiledFunctionEntry g_rows[] = {
    {"txs_Object_obj_ck39scripts_0_0", reinterpret_cast<TCompiledFunction>(Event), &g_eventRef},
    {kScriptRow, reinterpret_cast<TCompiledFunction>(Count), &g_scriptRef},
};

void FillLink(CompiledCodeLink* link)
{
    static FunctionRef* functionRefs[] = {nullptr};
    static VariableRef* variableRefs[] = {nullptr};
    g_eventRef = FunctionRef{g_rows[0].name, FUNCTION_ID_SCRIPT_BASE};
    g_scriptRef = FunctionRef{g_rows[1].name, FUNCTION_ID_SCRIPT_BASE + 1};
    link->functionCount = 2;
    link->functions = g_rows;
    link->functionRefs = functionRefs;
    link->variableRefs = variableRefs;
    link->stackTraceHead = &g_StackTraceHead;
}

struct Ck39AstScripts : RunnerEventGameTest {
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(MakeFolder("ck39scripts"));
        PackGame g = EventGame_Make("Ck39Scripts", 320, 240, 1, {g_rows[0].name, kScriptRow});
        PackObjectType t;
        t.name = "obj_ck39scripts";
        t.events.push_back({EVENT_CREATE, 0, 0});
        g.objects.push_back(t);
        g.scripts = {PackScript{kScriptRow, 1}};
        g.rooms = {EventGame_Room("ck39scripts_r0", 320, 240, {{10, 20, 0, 100001}})};
        ASSERT_NO_FATAL_FAILURE(WriteGame(g, FillLink));
        ASSERT_NO_FATAL_FAILURE(Begin());
        ASSERT_TRUE(Run_Step());
        g_runs = 0;
    }
    // The call's script error ("" when none) and its result.
    static std::string Call(const char* name, std::vector<RValue> args, RValue* result)
    {
        RValue_InitUndefined(result);
        return ReportedScriptError([&] { *result = CallBuiltin(name, std::move(args)); });
    }
    static std::string Text(const RValue& v) { return KindOf(&v) == VALUE_STRING ? RValue_GetText(&v) : "<none>"; }
};

TEST_F(Ck39AstScripts, AMethodOverAScriptIsNamedAsTheScriptIs)
{
    RValue script = CallBuiltin("asset_get_index", {Str("scr_ck39count")});
    ASSERT_EQ(KindOf(&script), VALUE_REF);
    RValue byId;
    ASSERT_EQ(Call("script_get_name", {script}, &byId), "");
    EXPECT_EQ(Text(byId), "scr_ck39count");
    RValue_Release(&byId);

    RValue method, name;
    ASSERT_EQ(Call("method", {testval::Undef(), CallBuiltin("asset_get_index", {Str("scr_ck39count")})}, &method), "");
    ASSERT_EQ(KindOf(&method), VALUE_STRUCT);
    RValue copy;
    RValue_CopyConstruct(&copy, &method);
    ASSERT_EQ(Call("script_get_name", {copy}, &name), "");
    EXPECT_EQ(Text(name), "scr_ck39count");
    RValue_Release(&name);
    // Asked again, from what the method keeps.
    RValue_CopyConstruct(&copy, &method);
    ASSERT_EQ(Call("script_get_name", {copy}, &name), "");
    EXPECT_EQ(Text(name), "scr_ck39count");
    RValue_Release(&name);
    // The method still runs its script.
    RValue result;
    EXPECT_EQ(Call("script_execute", {method, Num(7), Num(8)}, &result), "");
    EXPECT_EQ(RValue_AsReal(&result), 2);
    EXPECT_EQ(g_runs, 1);
    RValue_Release(&result);
}

// Numbers (and int64 values) past the int32 range name no built-in and no
// script: 2^32 + 100000 is not script 0, 2^32 + 1 not built-in row 1.
TEST_F(Ck39AstScripts, CallableIdsPastTheInt32RangeNameNothing)
{
    constexpr double k32 = 4294967296.0;
    const double rowOfExists = Function_FindBuiltin("room_exists");
    ASSERT_GE(rowOfExists, 0);
    const std::vector<std::pair<const char*, RValue (*)(double)>> kinds = {
        {"number", [](double d) { return Num(d); }},
        {"int64", [](double d) { return I64(static_cast<int64_t>(d)); }},
    };
    for (const auto& [kind, make] : kinds)
        for (const double id : {k32 + FUNCTION_ID_SCRIPT_BASE, k32 + rowOfExists, -k32 + FUNCTION_ID_SCRIPT_BASE,
                                -k32 + rowOfExists, 2 * k32 + FUNCTION_ID_SCRIPT_BASE}) {
            SCOPED_TRACE(std::string(kind) + " " + std::to_string(id));
            RValue r;
            EXPECT_EQ(Call("script_exists", {make(id)}, &r), "");
            EXPECT_EQ(RValue_AsReal(&r), 0);
            EXPECT_EQ(Call("script_get_name", {make(id)}, &r), "");
            EXPECT_EQ(Text(r), "<undefined>");
            RValue_Release(&r);
            EXPECT_EQ(Call("script_execute", {make(id), Num(0)}, &r), "Trying to execute non-existing script.");
            RValue_Release(&r);
            EXPECT_EQ(Call("script_execute_ext", {make(id), testval::Undef()}, &r),
                      "script_execute_ext : argument 2 is not an array");
            RValue_Release(&r);
            RValue empty;
            RValue_InitArray(&empty);
            EXPECT_EQ(Call("script_execute_ext", {make(id), empty}, &r), "Trying to execute non-existing script.");
            RValue_Release(&r);
        }
    EXPECT_EQ(g_runs, 0);
    // In range, the same ids still name the script and the built-in.
    RValue r;
    EXPECT_EQ(Call("script_execute", {Num(FUNCTION_ID_SCRIPT_BASE), Num(0)}, &r), "");
    EXPECT_EQ(g_runs, 1);
    EXPECT_EQ(Call("script_execute", {Num(rowOfExists), Num(0)}, &r), "");
    EXPECT_EQ(RValue_AsReal(&r), 1);
}

// The offset and count of script_execute_ext past the int32 range are held at
// its ends: 2^32 + 1 is no offset of a five-element array, and a count of
// 2^32 passes every element, not none.
TEST_F(Ck39AstScripts, ExecuteExtHoldsOffsetAndCountPastTheInt32Range)
{
    constexpr double k32 = 4294967296.0;
    auto five = [] {
        RValue a;
        RefArray* items = RValue_InitArray(&a);
        Array_Resize(items, 5);
        for (int32_t k = 0; k < 5; ++k) RValue_SetReal(Array_ItemPtr(items, k), k);
        return a;
    };
    RValue r;
    EXPECT_EQ(Call("script_execute_ext", {Num(FUNCTION_ID_SCRIPT_BASE), five(), Num(k32 + 1)}, &r),
              "array base offset 2147483647 is out of range 0..5");
    EXPECT_EQ(Call("script_execute_ext", {Num(FUNCTION_ID_SCRIPT_BASE), five(), Num(-k32 + 1)}, &r),
              "array base offset -2147483648 is out of range 0..5");
    EXPECT_EQ(g_runs, 0);
    EXPECT_EQ(Call("script_execute_ext", {Num(FUNCTION_ID_SCRIPT_BASE), five(), Num(1), Num(k32)}, &r), "");
    EXPECT_EQ(RValue_AsReal(&r), 4);
    EXPECT_EQ(Call("script_execute_ext", {Num(FUNCTION_ID_SCRIPT_BASE), five(), Num(0), Num(k32 + 2)}, &r), "");
    EXPECT_EQ(RValue_AsReal(&r), 5);
    EXPECT_EQ(Call("script_execute_ext", {Num(FUNCTION_ID_SCRIPT_BASE), five(), Num(0), Num(-k32 + 2)}, &r), "");
    EXPECT_EQ(RValue_AsReal(&r), 0);
    EXPECT_EQ(g_runs, 3);
}

// script_execute_ext (script_execute_ext, a) with a = [script_execute_ext, a]
// calls itself without end: it stops with an error before the machine stack
// runs out, as a script calling itself does, and the caller goes on.
TEST_F(Ck39AstScripts, ABuiltinCallingItselfWithoutEndStopsWithAnError)
{
    const int32_t ext = Function_FindBuiltin("script_execute_ext");
    ASSERT_GE(ext, 0);
    RValue a;
    RefArray* items = RValue_InitArray(&a);
    Array_Resize(items, 2);
    RValue_SetReal(Array_ItemPtr(items, 0), ext);
    RValue_Release(Array_ItemPtr(items, 1));
    RValue_CopyConstruct(Array_ItemPtr(items, 1), &a);
    RValue argument, r;
    RValue_CopyConstruct(&argument, &a);
    EXPECT_EQ(Call("script_execute_ext", {Num(ext), argument}, &r), "Stack overflow detected - script_execute_ext");
    RValue_Release(&r);
    // The same begun through script_execute.
    RValue_CopyConstruct(&argument, &a);
    EXPECT_EQ(Call("script_execute", {Num(ext), Num(ext), argument}, &r),
              "Stack overflow detected - script_execute_ext");
    RValue_Release(&r);
    // The cycle is broken so that the array goes.
    RValue_Release(Array_ItemPtr(items, 1));
    RValue_Release(&a);
    // Calls go on as before.
    EXPECT_EQ(Call("script_execute", {Num(FUNCTION_ID_SCRIPT_BASE), Num(1)}, &r), "");
    EXPECT_EQ(RValue_AsReal(&r), 1);
}

}  // namespace Ck39AstScripts
