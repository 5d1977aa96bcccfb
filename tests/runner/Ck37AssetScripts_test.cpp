// script_execute in a game the runner runs, calling a compiled script that
// assigns to its own argument (argument0 = ...): the script's arguments are
// its own, so the caller's value stays whole and as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Builtins.h"
#include "EventRowLink.h"
#include "RunnerEventGame.h"
#include "TestValues.h"
#include "core/Array.h"
#include "core/FunctionTypes.h"
#include "core/Variable_BuiltIn.h"
#include "objects/Event_Kinds.h"

namespace Ck37Asset::Scripts {

using testval::Num;
using testval::Str;

// function scr_ck37write(a) { argument0 = "written"; return argument0; }
RValue* Write(CInstance* self, CInstance*, RValue* result, int32_t, RValue** args)
{
    RValue text;
    RValue_InitString(&text, "written");
    // The write goes through the built-in variable found by name, not through args, so reading
    // args[0] back below shows whether the assignment reached the argument this call was given.
    Variable_SetBuiltIn(self, Variable_BuiltIn_Find("argument0"), NO_ARRAY_INDEX, &text);
    RValue_Release(&text);
    // The old result is let go before the copy is constructed over it, so a caller must pass in an
    // initialised value.
    RValue_Release(result);
    RValue_CopyConstruct(result, args[0]);
    return result;
}

void Event(CInstance*, CInstance*) {}

constexpr const char* kScriptRow = "txs_Script_scr_ck37write";

// g_rows keeps the addresses of these two, and FillLink gives them their names and ids: row 0 gets
// FUNCTION_ID_SCRIPT_BASE, row 1 the id after it.
FunctionRef g_eventRef, g_scriptRef;
CompiledFunctionEntry g_rows[] = {
    {"txs_Object_obj_ck37scripts_0_0", reinterpret_cast<TCompiledFunction>(Event), &g_eventRef},
    {kScriptRow, reinterpret_cast<TCompiledFunction>(Write), &g_scriptRef},
};

void FillLink(CompiledCodeLink* link)
{
    // Static because the link keeps pointers to both arrays after this function returns.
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

struct Ck37AssetScriptArgs : RunnerEventGameTest {
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(MakeFolder("ck37scripts"));
        // The names are listed in the order of g_rows, the event first and the script second; keep
        // the two in step.
        PackGame g = EventGame_Make("Ck37Scripts", 320, 240, 1, {g_rows[0].name, kScriptRow});
        PackObjectType t;
        t.name = "obj_ck37scripts";
        t.events.push_back({EVENT_CREATE, 0, 0});
        g.objects.push_back(t);
        g.scripts = {PackScript{kScriptRow, 1}};
        g.rooms = {EventGame_Room("ck37scripts_r0", 320, 240, {{10, 20, 0, 100001}})};
        // A fatal failure inside a helper only leaves that helper, so each call is wrapped to stop
        // SetUp as well.
        ASSERT_NO_FATAL_FAILURE(WriteGame(g, FillLink));
        ASSERT_NO_FATAL_FAILURE(Begin());
        ASSERT_TRUE(Run_Step());
    }
    static std::string Text(const RValue& v) { return KindOf(&v) == VALUE_STRING ? RValue_GetText(&v) : "<none>"; }
};

TEST_F(Ck37AssetScriptArgs, AScriptAssigningToItsArgumentLeavesTheCallersValue)
{
    RValue index = CallBuiltin("asset_get_index", {Str("scr_ck37write")});
    ASSERT_EQ(KindOf(&index), VALUE_REF);
    // The caller's value: a string only the caller holds.
    const std::string held(40, 'h');
    RValue text;
    RValue_InitString(&text, held.c_str());
    // Both passes use the same text, so the second also needs it to have survived the first.
    for (const bool ext : {false, true}) {
        SCOPED_TRACE(ext ? "script_execute_ext" : "script_execute");
        RValue result, elements;
        // Write releases the result before filling it.
        RValue_InitUndefined(&result);
        RValue_InitUndefined(&elements);
        std::vector<RValue*> args{&index, &text};
        if (ext) {
            // The ext form takes the script's arguments as one array, so the count stays 2: the
            // script and either the text or the array.
            Array_Resize(RValue_InitArray(&elements), 1);
            RValue_CopyConstruct(Array_ItemPtr(elements.pRefArray, 0), &text);
            args[1] = &elements;
        }
        Builtin_Call(nullptr, nullptr, result, 2, Function_FindBuiltin(ext ? "script_execute_ext" : "script_execute"),
                     args.data());
        // Without the script's own assignment this would be the forty h's.
        EXPECT_EQ(Text(result), "written");
        // The result and the array go first, so a hold they wrongly shared with text shows in the
        // check below.
        RValue_Release(&result);
        RValue_Release(&elements);
        // Still whole (the sanitizer sees an early release) and unchanged.
        EXPECT_EQ(Text(text), held);
    }
    RValue_Release(&text);
    RValue_Release(&index);
    ASSERT_TRUE(Run_Step());
}

}  // namespace Ck37Asset::Scripts
