// A thrown value whose text is empty, with no try block to take it, ends its
// throw silently (the script goes on). The value stays pending until the next
// throw, but the end of a later finally block that no throw entered does not
// throw it on: the catch around that block used to take it.
#include <vector>

#include "Builtins.h"
#include "VMAsm.h"
#include "VMScriptTable.h"
#include "ValueTest.h"
#include "core/Error.h"
#include "core/Exception.h"
#include "core/Function_Internal.h"
#include "core/VM_Buffer.h"
#include "core/VM_Exec.h"
#include "core/Variable_BuiltIn.h"

namespace {

using namespace VMAsmTypes;

struct Check18ExcSilentThrow : ValueTest, VMScriptTable {
    int32_t hook = -1, unhook = -1, thrower = -1, finishCatch = -1, finishFinally = -1;
    void SetUp() override
    {
        ValueTest::SetUp();
        AttachScripts(2);
        Internal_RegisterBuiltins();
        static const char* const kRows[] = {"@@try_hook@@", "@@try_unhook@@", "@@throw@@", "@@finish_catch@@",
                                            "@@finish_finally@@"};
        Function_AddNames(kRows, 5);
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

// caught = -1; throw argument0; try { <finally code ends> } catch (e) { caught = e } return caught
TEST_F(Check18ExcSilentThrow, AnEmptyTextThrowLeavesNothingForALaterFinallyEnd)
{
    const int32_t caught = 100000 + 91;
    VMAsm a;
    a.PushD(-1).Conv(D, V).PopVar(-7, caught, V);
    a.PushVar(-15, BuiltinGlobalsStart + 2).Call(thrower, 1).PopZ(V);
    a.PushD(-1).Conv(D, V).PushOffsetOf(1).Conv(D, V).Call(hook, 2).PopZ(V);
    a.Call(finishFinally, 0).PopZ(V);
    a.Call(unhook, 0).PopZ(V).Branch(0xB6, 2);
    a.Label(1).PopVar(-7, caught, V).Call(finishCatch, 0).PopZ(V).Call(unhook, 0).PopZ(V);
    a.Label(2).PushVar(-7, caught).Ret();
    std::vector<uint8_t> bytes = a.Bytes();
    VMBuffer buffer(bytes.data(), static_cast<int32_t>(bytes.size()), false);
    for (int32_t checking = 0; checking < 2; checking++) {
        g_VMCheckingLoop = checking == 1;
        RValue thrown;
        RValue_InitString(&thrown, "");
        RValue r;
        RValue_InitUnset(&r);
        EXPECT_EQ(ReportOf([&] { VM_ExecuteBuffer(&buffer, "main", nullptr, nullptr, &r, 1, &thrown); }), "")
            << checking;
        EXPECT_EQ(KindOf(&r), static_cast<uint32_t>(VALUE_NUMBER)) << checking;
        EXPECT_EQ(r.val, -1.0) << checking;  // the catch did not run
        RValue_Release(&r);
        RValue_Release(&thrown);
    }
}

}  // namespace
