// The script built-ins in a game the runner runs: the name of a method value
// made over a script.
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

}  // namespace Ck39AstScripts
