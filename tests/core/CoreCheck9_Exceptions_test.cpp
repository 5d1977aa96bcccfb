// Script exceptions seen from game code: what a try block keeps of a value
// once its catch has taken it, a value thrown through finally code that
// catches another one itself, and the report of an engine error whose
// members the game replaced, and what of it is left for the next pass.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Builtins.h"
#include "NativeMember.h"
#include "VMAsm.h"
#include "VMScriptTable.h"
#include "ValueTest.h"
#include "core/Error.h"
#include "core/Exception.h"
#include "core/Function_Internal.h"
#include "core/GC.h"
#include "core/Struct.h"
#include "core/VM_Buffer.h"
#include "core/VM_Exec.h"
#include "core/Variable_BuiltIn.h"
#include "platform/MemoryManager.h"

namespace {

using namespace VMAsmTypes;

struct CoreCheck9Exceptions : ValueTest, VMScriptTable {
    int32_t hook = -1, unhook = -1, thrower = -1, finishCatch = -1, finishFinally = -1;
    void SetUp() override
    {
        ValueTest::SetUp();
        AttachScripts(2);
        EnterBuiltinArea(BUILTIN_AREA_MATH);  // weak_ref_create, weak_ref_alive
        Internal_RegisterBuiltins();
        static const char* const kTryRows[] = {"@@try_hook@@",        "@@try_unhook@@",
                                               "@@throw@@",           "@@finish_catch@@",
                                               "@@finish_finally@@", "exception_unhandled_handler"};
        Function_AddNames(kTryRows, 6);
        Function_Find("@@try_hook@@", &hook);
        Function_Find("@@try_unhook@@", &unhook);
        Function_Find("@@throw@@", &thrower);
        Function_Find("@@finish_catch@@", &finishCatch);
        Function_Find("@@finish_finally@@", &finishFinally);
    }
    void TearDown() override
    {
        DetachScripts();
        Exception_Reset();
        Function_Free();
        g_VMCheckingLoop = false;
    }
};

// try { throw argument0 } catch (e) { } return 1: once the catch has taken
// the thrown struct and the game let go of it, the collector frees it; the
// try machinery held it (as a collector root) until the next throw.
TEST_F(CoreCheck9Exceptions, ACaughtValueIsNotHeldAfterItsCatch)
{
    VMAsm a;
    a.PushD(-1).Conv(D, V).PushOffsetOf(1).Conv(D, V).Call(hook, 2).PopZ(V);
    a.PushVar(-15, BuiltinGlobalsStart + 2).Call(thrower, 1).PopZ(V);
    a.Call(unhook, 0).PopZ(V).Branch(0xB6, 2);
    a.Label(1).PopZ(V).Call(finishCatch, 0).PopZ(V).Call(unhook, 0).PopZ(V);
    a.Label(2).PushD(1).Conv(D, V).Ret();
    std::vector<uint8_t> bytes = a.Bytes();
    VMBuffer buffer(bytes.data(), static_cast<int32_t>(bytes.size()), false);
    for (int32_t checking = 0; checking < 2; checking++) {
        g_VMCheckingLoop = checking == 1;
        RValue thrown;
        JS_NewObject(&thrown);
        RValue target;
        RValue_CopyConstruct(&target, &thrown);
        RValue weak = CallBuiltin("weak_ref_create", {target});
        ASSERT_EQ(KindOf(&weak), static_cast<uint32_t>(VALUE_STRUCT));
        GC_AddRoot(weak.pObj);
        RValue r;
        RValue_InitUnset(&r);
        EXPECT_EQ(ReportOf([&] { VM_ExecuteBuffer(&buffer, "catcher", nullptr, nullptr, &r, 1, &thrown); }), "");
        EXPECT_EQ(r.val, 1.0) << checking;  // the catch ran
        RValue_Release(&r);
        RValue_Release(&thrown);
        GC_Collect();
        RValue held;
        RValue_CopyConstruct(&held, &weak);
        RValue alive = CallBuiltin("weak_ref_alive", {held});
        EXPECT_EQ(KindOf(&alive), static_cast<uint32_t>(VALUE_BOOL)) << checking;
        EXPECT_EQ(alive.val, 0.0) << checking;
        RValue_Release(&alive);
        GC_RemoveRoot(weak.pObj);
        RValue_Release(&weak);
    }
}

// try { try { throw 42 } finally { <code> } } catch (e) { result = e }
// where the finally code catches a value of its own, in its frame or in a
// script it calls: the 42 still goes on to the outer catch once the finally
// code is over (it used to end there, the outer catch never ran). A throw
// the finally code does not catch replaces the 42.
TEST_F(CoreCheck9Exceptions, AThrowGoesOnThroughFinallyCodeThatCatchesAnother)
{
    // try { throw 7 } catch (x) { }
    auto catchSeven = [&](VMAsm& b) {
        b.PushD(-1).Conv(D, V).PushOffsetOf(31).Conv(D, V).Call(hook, 2).PopZ(V);
        b.PushD(7).Conv(D, V).Call(thrower, 1).PopZ(V);
        b.Call(unhook, 0).PopZ(V).Branch(0xB6, 32);
        b.Label(31).PopZ(V).Call(finishCatch, 0).PopZ(V).Call(unhook, 0).PopZ(V);
        b.Label(32);
    };
    VMAsm callee;
    catchSeven(callee);
    callee.PushD(0).Conv(D, V).RetOf(V);
    const int32_t calleeId = AddScript("catches_seven", callee, 0);
    struct Case {
        const char* what;
        std::function<void(VMAsm&)> finallyCode;
        double caught;
    } cases[] = {
        {"a catch in the finally code", catchSeven, 42},
        {"a catch in a script the finally code calls", [&](VMAsm& b) { b.Call(calleeId, 0).PopZ(V); }, 42},
        {"a throw out of the finally code", [&](VMAsm& b) { b.PushD(7).Conv(D, V).Call(thrower, 1).PopZ(V); }, 7},
    };
    const int32_t caught = 100000 + 90;
    for (const Case& c : cases) {
        VMAsm a;
        a.PushD(-1).Conv(D, V).PopVar(-7, caught, V);
        a.PushD(-1).Conv(D, V).PushOffsetOf(1).Conv(D, V).Call(hook, 2).PopZ(V);
        a.PushOffsetOf(21).Conv(D, V).PushD(-1).Conv(D, V).Call(hook, 2).PopZ(V);
        a.PushD(42).Conv(D, V).Call(thrower, 1).PopZ(V);
        a.Call(unhook, 0).PopZ(V).Branch(0xB6, 22);
        a.Label(21).PopZ(V);
        c.finallyCode(a);
        a.Call(finishFinally, 0).PopZ(V).Call(unhook, 0).PopZ(V);
        a.Label(22).Call(unhook, 0).PopZ(V).Branch(0xB6, 2);
        a.Label(1).PopVar(-7, caught, V).Call(finishCatch, 0).PopZ(V).Call(unhook, 0).PopZ(V);
        a.Label(2).PushVar(-7, caught).Ret();
        std::vector<uint8_t> bytes = a.Bytes();
        VMBuffer buffer(bytes.data(), static_cast<int32_t>(bytes.size()), false);
        for (int32_t checking = 0; checking < 2; checking++) {
            g_VMCheckingLoop = checking == 1;
            RValue r;
            RValue_InitUnset(&r);
            EXPECT_EQ(ReportOf([&] { VM_ExecuteBuffer(&buffer, "main", nullptr, nullptr, &r, 0, nullptr); }), "")
                << c.what << " " << checking;
            EXPECT_EQ(KindOf(&r), static_cast<uint32_t>(VALUE_NUMBER)) << c.what << " " << checking;
            EXPECT_EQ(r.val, c.caught) << c.what << " " << checking;
            EXPECT_FALSE(g_ExceptionPending) << c.what << " " << checking;
            RValue_Release(&r);
        }
    }
}

void F_CoreCheck9ThrowingToString(RValue& r, CInstance*, CInstance*, int32_t, RValue*)
{
    RValue thrown;
    RValue_InitReal(&thrown, 9);
    VM_ThrowValue(&thrown);
    RValue_SetReal(&r, 0);
}

// A caught engine error is a struct the game may write to: one whose
// "longMessage" or a "stacktrace" line became a struct with a throwing
// toString, thrown again and caught by nothing, is still reported (with
// that struct's own members) and gives exit code 1. The throw escaped the
// report, which runs inside the catch points' own handlers.
TEST_F(CoreCheck9Exceptions, AnUncaughtErrorWithAMemberWhoseToStringThrowsIsStillReported)
{
    for (const char* member : {"longMessage", "stacktrace"}) {
        // The stack texts as StackTrace_Collect gives them (the value takes them).
        auto** lines = static_cast<char**>(MemoryManager::Alloc(sizeof(char*), __FILE__, __LINE__, true));
        lines[0] = static_cast<char*>(MemoryManager::Alloc(16, __FILE__, __LINE__, true));
        memcpy(lines[0], "scp_a (line 2)", 15);
        RValue error;
        Exception_CreateValue(&error, "went wrong", "the long report\n", "scp_a", 2, lines, 1);
        RValue replacement;
        JS_NewObject(&replacement);
        replacement.pObj->AddReal("code", 4, PROP_DEFAULT);
        TestStruct_PutNative(replacement.pObj, "toString", F_CoreCheck9ThrowingToString);
        RValue* slot = error.pObj->FindValue(member);
        ASSERT_NE(slot, nullptr) << member;
        if (KindOf(slot) == VALUE_ARRAY) slot = &slot->pRefArray->items[0];
        RValue_Assign(slot, &replacement);
        RValue_Release(&replacement);
        int32_t code = -1;
        testing::internal::CaptureStdout();
        EXPECT_NO_THROW(code = Exception_HandleUnhandled(&error)) << member;
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(code, 1) << member;
        EXPECT_NE(out.find("code : 4"), std::string::npos) << member << ": " << out;
        if (std::string(member) == "stacktrace") {
            EXPECT_NE(out.find("the long report"), std::string::npos) << out;
        }
        g_ErrorSuppress = false;
        g_ErrorAbortRequested = false;
        Exception_Reset();
        RValue_Release(&error);
    }
}

int32_t g_coreCheck9HandlerCalls = 0;
void F_CoreCheck9Handler(RValue& r, CInstance*, CInstance*, int32_t, RValue*)
{
    ++g_coreCheck9HandlerCalls;
    RValue_SetReal(&r, 5);
}

// The unhandled-exception handler a game installed, and a value it left
// thrown, stay with that game: the next pass in this process (a follow-on
// game named by "-exit") starts without them. They went with the ended
// game's objects, and the next game's exception_unhandled_handler handed
// the old method back, its uncaught errors called it.
TEST_F(CoreCheck9Exceptions, ANewPassStartsWithoutTheLastGamesHandler)
{
    RValue handler;
    handler.pObj = JS_NewBuiltinFunction(F_CoreCheck9Handler, 1, false);
    handler.flags = 0;
    handler.kind = VALUE_STRUCT;
    RValue previous = CallBuiltin("exception_unhandled_handler", {handler});
    EXPECT_EQ(KindOf(&previous), static_cast<uint32_t>(VALUE_UNDEFINED));
    RValue thrown;
    RValue_InitString(&thrown, "left thrown");
    ReportOf([&] { VM_ThrowValue(&thrown); });
    RValue_Release(&thrown);
    ASSERT_TRUE(g_ExceptionPending);

    ASSERT_TRUE(Run_PreInit());
    Variable_BuiltIn_Free();
    EXPECT_FALSE(g_ExceptionPending);
    EXPECT_EQ(KindOf(&g_PendingException), static_cast<uint32_t>(VALUE_UNDEFINED));
    RValue undefined;
    RValue_InitUndefined(&undefined);
    RValue back = CallBuiltin("exception_unhandled_handler", {undefined});
    EXPECT_EQ(KindOf(&back), static_cast<uint32_t>(VALUE_UNDEFINED));
    RValue_Release(&back);
    g_coreCheck9HandlerCalls = 0;
    RValue value;
    RValue_InitReal(&value, 3);
    testing::internal::CaptureStdout();
    const int32_t code = Exception_HandleUnhandled(&value);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(code, 1);
    EXPECT_EQ(g_coreCheck9HandlerCalls, 0);
    g_ErrorSuppress = false;
    g_ErrorAbortRequested = false;
}

}  // namespace
