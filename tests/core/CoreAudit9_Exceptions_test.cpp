// Script exceptions seen from game code: what a try block keeps of a value
// once its catch has taken it.
#include <string>
#include <vector>

#include "Builtins.h"
#include "VMAsm.h"
#include "ValueTest.h"
#include "core/Exception.h"
#include "core/Function_Internal.h"
#include "core/GC.h"
#include "core/Struct.h"
#include "core/VM_Buffer.h"
#include "core/VM_Exec.h"
#include "core/Variable_BuiltIn.h"

namespace {

using namespace VMAsmTypes;

struct CoreAudit9Exceptions : ValueTest {
    int32_t hook = -1, unhook = -1, thrower = -1, finishCatch = -1;
    void SetUp() override
    {
        ValueTest::SetUp();
        EnterBuiltinArea(BUILTIN_AREA_MATH);  // weak_ref_create, weak_ref_alive
        Internal_RegisterBuiltins();
        static const char* const kTryRows[] = {"@@try_hook@@", "@@try_unhook@@", "@@throw@@", "@@finish_catch@@",
                                               "@@finish_finally@@"};
        Function_AddNames(kTryRows, 5);
        Function_Find("@@try_hook@@", &hook);
        Function_Find("@@try_unhook@@", &unhook);
        Function_Find("@@throw@@", &thrower);
        Function_Find("@@finish_catch@@", &finishCatch);
    }
    void TearDown() override
    {
        Exception_Reset();
        Function_Free();
        g_VMCheckingLoop = false;
    }
};

// try { throw argument0 } catch (e) { } return 1: once the catch has taken
// the thrown struct and the game let go of it, the collector frees it; the
// try machinery held it (as a collector root) until the next throw.
TEST_F(CoreAudit9Exceptions, ACaughtValueIsNotHeldAfterItsCatch)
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

}  // namespace
