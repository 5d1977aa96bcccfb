// A breakpoint whose instruction raises: the error a try block catches leaves
// the breakpoints armed, so the debugger still stops at the ones the catch
// code and the rest of the run pass (in both loops).
#include <cstdint>
#include <cstring>
#include <vector>

#include "VMAsm.h"
#include "ValueTest.h"
#include "core/Code_Function.h"
#include "core/Exception.h"
#include "core/Function_Internal.h"
#include "core/VM_Break.h"
#include "core/VM_Buffer.h"
#include "core/VM_Exec.h"

namespace {

using namespace VMAsmTypes;

struct Check26VmBreakpoints : ValueTest {
    int32_t hook = -1, unhook = -1, thrower = -1, finishCatch = -1;
    void SetUp() override
    {
        ValueTest::SetUp();
        Internal_RegisterBuiltins();
        static const char* const kTryRows[] = {"@@try_hook@@", "@@try_unhook@@", "@@throw@@", "@@finish_catch@@"};
        Function_AddNames(kTryRows, 4);
        Function_Find("@@try_hook@@", &hook);
        Function_Find("@@try_unhook@@", &unhook);
        Function_Find("@@throw@@", &thrower);
        Function_Find("@@finish_catch@@", &finishCatch);
    }
    void TearDown() override
    {
        g_VMBreakHooks.waitWhilePaused = nullptr;
        g_VMCheckingLoop = false;
        VM_ClearBreakpoints();
        VM_ResetBreakpoints();
        Exception_Reset();
        Function_Free();
    }
};

int s_pauses = 0;

// try { throw 42 } catch (e) { r = e + 1 } return r: a breakpoint on the
// throw's call and one on the addition in the catch code.
TEST_F(Check26VmBreakpoints, ABreakpointOnARaisingInstructionStaysArmedForTheCatchCode)
{
    const int32_t caught = 100000 + 77;
    VMAsm a;
    a.PushD(-1).Conv(D, V).PopVar(-7, caught, V);
    a.PushD(-1).Conv(D, V).PushOffsetOf(1).Conv(D, V).Call(hook, 2).PopZ(V);
    a.PushD(42).Conv(D, V);
    const int32_t throwAt = a.Here();
    a.Call(thrower, 1).PopZ(V);
    a.Call(unhook, 0).PopZ(V).Branch(0xB6, 2);
    a.Label(1).PopVar(-7, caught, V);
    a.PushVar(-7, caught).PushD(1);
    const int32_t addAt = a.Here();
    a.Bin(0x0C, V, D).PopVar(-7, caught, V);
    a.Call(finishCatch, 0).PopZ(V).Call(unhook, 0).PopZ(V);
    a.Label(2).PushVar(-7, caught).Ret();
    for (bool checking : {true, false}) {
        std::vector<uint8_t> bytes = a.Bytes();
        VMBuffer buffer(bytes.data(), static_cast<int32_t>(bytes.size()), false);
        ASSERT_TRUE(buffer.Prepare());
        for (int32_t at : {throwAt, addAt}) VM_AddBreakpoint(reinterpret_cast<uint32_t*>(bytes.data() + at), 0, nullptr);
        VM_ArmBreakpoints();
        s_pauses = 0;
        g_VMBreakHooks.waitWhilePaused = [] { s_pauses++; };
        g_VMCheckingLoop = checking;
        RValue r;
        RValue_InitUnset(&r);
        EXPECT_EQ(ReportOf([&] { VM_ExecuteBuffer(&buffer, "bp", nullptr, nullptr, &r, 0, nullptr); }), "");
        EXPECT_EQ(r.val, 43.0) << checking;
        EXPECT_EQ(s_pauses, 2) << checking;
        // Armed again after the run, and the code's own words come back.
        uint32_t word;
        memcpy(&word, bytes.data() + addAt, 4);
        EXPECT_EQ(word, VM_BREAKPOINT_WORD) << checking;
        VM_ClearBreakpoints();
        memcpy(&word, bytes.data() + throwAt, 4);
        EXPECT_EQ(word, VMAsm::Word(0xD9, I, 0, 1)) << checking;
        VM_ResetBreakpoints();
        RValue_Release(&r);
    }
}

}  // namespace
