// Method values called the way compiled game code calls them: a method that
// calls itself through its value without end, and through method_call.
#include <string>

#include "Builtins.h"
#include "Code_TestGame.h"
#include "core/Array.h"
#include "core/Code_Call.h"
#include "core/GC.h"
#include "core/Struct.h"

using namespace testgame;

namespace {

// The method value check32meth_recurse calls; its depth when it was stopped.
RValue g_check32MethSelfCall;
int32_t g_check32MethDepth = 0;

// A compiled function that calls the method value held above with no end,
// as `f = function() { return f(); }` compiles.
RValue* Check32Meth_Recurse(CInstance* self, CInstance* other, RValue* result, int32_t, RValue**)
{
    StackTraceScope frame("check32meth_recurse");
    ++g_check32MethDepth;
    Method_CallValue(self, other, result, 0, &g_check32MethSelfCall, nullptr);
    return result;
}

}  // namespace

// A runaway recursion through a method value stops with the error the other
// call paths give before the machine stack runs out, and unwinds cleanly.
TEST_F(CompiledGameTest, Check32MethRecursionThroughAMethodValueIsReported)
{
    LoadTestGame();
    EnterBuiltinArea(BUILTIN_AREA_MATH);  // method_call
    RValue_InitUndefined(&g_check32MethSelfCall);
    Method_Create(&g_check32MethSelfCall, Check32Meth_Recurse, nullptr);
    GC_AddRoot(g_check32MethSelfCall.pObj);
    StackTraceNode* head = g_StackTraceHead;
    for (int32_t viaBuiltin = 0; viaBuiltin < 2; ++viaBuiltin) {
        g_check32MethDepth = 0;
        std::string error = ReportOf([&] {
            RValue r;
            if (viaBuiltin == 1) {
                RValue callee, none;
                RValue_CopyConstruct(&callee, &g_check32MethSelfCall);
                RValue_InitArray(&none);
                r = Call("method_call", {callee, none});
            } else {
                RValue_InitUndefined(&r);
                Method_CallValue(nullptr, nullptr, &r, 0, &g_check32MethSelfCall, nullptr);
            }
            RValue_Release(&r);
        });
        EXPECT_EQ(error.rfind("Stack overflow detected - ", 0), 0u) << viaBuiltin << ": " << error;
        EXPECT_GT(g_check32MethDepth, 100) << viaBuiltin;
        EXPECT_EQ(g_StackTraceHead, head) << viaBuiltin;
    }
    GC_RemoveRoot(g_check32MethSelfCall.pObj);
    RValue_Release(&g_check32MethSelfCall);
}

namespace {

// The method value check32meth_foreach hands to array_foreach.
RValue g_check32MethForeach;
int32_t g_check32MethForeachDepth = 0;

// A compiled function that calls array_foreach over a one-element array with
// itself as the callback, as a game's nested walk that never ends would.
RValue* Check32Meth_Foreach(CInstance*, CInstance*, RValue* result, int32_t, RValue**)
{
    StackTraceScope frame("check32meth_foreach");
    ++g_check32MethForeachDepth;
    RValue list, callee;
    RefArray* a = RValue_InitArray(&list);
    Array_Resize(a, 1);
    RValue_CopyConstruct(&callee, &g_check32MethForeach);
    RValue r = CompiledGameTest::Call("array_foreach", {list, callee});
    RValue_Release(&r);
    return result;
}

}  // namespace

// The callback of a built-in that calls the built-in again without end is
// reported, not a crash of the process.
TEST_F(CompiledGameTest, Check32MethRecursionThroughABuiltinCallbackIsReported)
{
    LoadTestGame();
    EnterBuiltinArea(BUILTIN_AREA_MATH);  // array_foreach
    RValue_InitUndefined(&g_check32MethForeach);
    Method_Create(&g_check32MethForeach, Check32Meth_Foreach, nullptr);
    GC_AddRoot(g_check32MethForeach.pObj);
    StackTraceNode* head = g_StackTraceHead;
    g_check32MethForeachDepth = 0;
    RValue none;
    RValue_InitUndefined(&none);
    std::string error = ReportOf([&] { Check32Meth_Foreach(nullptr, nullptr, &none, 0, nullptr); });
    EXPECT_EQ(error.rfind("Stack overflow detected - ", 0), 0u) << error;
    EXPECT_GT(g_check32MethForeachDepth, 100);
    EXPECT_EQ(g_StackTraceHead, head);
    GC_RemoveRoot(g_check32MethForeach.pObj);
    RValue_Release(&g_check32MethForeach);
}

namespace {

// The code entry check32meth_event runs again, as an event that calls
// event_user on its own user event does through the event dispatch.
CCode* g_check32MethEventCode = nullptr;
int32_t g_check32MethEventDepth = 0;

void Check32Meth_Event(CInstance* self, CInstance* other)
{
    StackTraceScope frame("txs_Object_obj_check32meth_Other_10");
    ++g_check32MethEventDepth;
    RValue result;
    RValue_InitUndefined(&result);
    Code_Execute(self, other, g_check32MethEventCode, &result, false);
    RValue_Release(&result);
}

}  // namespace

// An event that performs itself without end is reported with its name, not
// a crash of the process.
TEST_F(CompiledGameTest, Check32MethRecursionThroughACodeEntryIsReported)
{
    LoadTestGame();
    FunctionRef ref{"txs_Object_obj_check32meth_Other_10", -1};
    CompiledFunctionEntry row{"txs_Object_obj_check32meth_Other_10", AsRow(Check32Meth_Event), &ref};
    CCode code(0x3FFFFFF0, 0);
    code.m_name = row.name;
    code.m_row = &row;
    code.m_isScript = 0;
    g_check32MethEventCode = &code;
    g_check32MethEventDepth = 0;
    StackTraceNode* head = g_StackTraceHead;
    RValue result;
    RValue_InitUndefined(&result);
    std::string error = ReportOf([&] { Code_Execute(nullptr, nullptr, &code, &result, false); });
    EXPECT_EQ(error, "Stack overflow detected - txs_Object_obj_check32meth_Other_10");
    EXPECT_GT(g_check32MethEventDepth, 100);
    EXPECT_EQ(g_StackTraceHead, head);
    g_check32MethEventCode = nullptr;
}
