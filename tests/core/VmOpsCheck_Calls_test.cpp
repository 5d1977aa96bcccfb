// Calls from bytecode: what a failing call took off the stack is released
// on the way out of the run as well as on the way on; script calls inside a
// run are timed by the profiler as code entries.
#include <algorithm>
#include <string>
#include <vector>

#include "VMAsm.h"
#include "VMScriptTable.h"
#include "ValueTest.h"
#include "core/Code_Function.h"
#include "core/Exception.h"
#include "core/Function_Internal.h"
#include "core/VM_Exec.h"
#include "core/Variable_BuiltIn.h"
#include "platform/Profiler.h"

namespace {

using namespace VMAsmTypes;

struct VmCallsCheckTest : ValueTest {
    void TearDown() override
    {
        g_VMCheckingLoop = false;
        g_ErrorSuppress = false;
        Exception_Reset();
    }
    // Runs the code with args; the message of the error that left it ("" when none).
    static std::string Run(VMAsm& a, int32_t argc, RValue* args)
    {
        std::vector<uint8_t> bytes = a.Bytes();
        VMBuffer buffer(bytes.data(), static_cast<int32_t>(bytes.size()), false);
        RValue r;
        RValue_InitUnset(&r);
        std::string error = ReportOf([&] { VM_ExecuteBuffer(&buffer, "main", nullptr, nullptr, &r, argc, args); });
        RValue_Release(&r);
        return error;
    }
};

// callv of a value that cannot be called (a text, an array): "Invalid callv
// target #2", in both loops and with reports suppressed (the code then goes
// on with undefined); the callee and the self value under it hold no
// reference of the call's afterwards.
TEST_F(VmCallsCheckTest, ACalleeThatCannotBeCalledIsReleasedWithItsReport)
{
    RValue args[2];
    RValue_InitString(&args[0], "not a function");
    RValue_InitArray(&args[1]);
    const int32_t argument0 = BuiltinGlobalsStart + 2;
    for (int32_t callee = 0; callee < 2; callee++) {
        for (int32_t pass = 0; pass < 3; pass++) {
            g_VMCheckingLoop = pass == 1;
            g_ErrorSuppress = pass == 2;
            VMAsm a;  // self = the other argument, the callee one of them, no arguments
            a.PushVar(-15, argument0 + 1 - callee).PushVar(-15, argument0 + callee).CallV(0).Ret();
            EXPECT_EQ(Run(a, 2, args), pass == 2 ? "" : "Invalid callv target #2") << callee << " " << pass;
            g_ErrorSuppress = false;
            EXPECT_EQ(args[0].pRefString->count.load(), 1) << callee << " " << pass;
            EXPECT_EQ(args[1].pRefArray->refcount, 1) << callee << " " << pass;
        }
    }
    RValue_Release(&args[0]);
    RValue_Release(&args[1]);
}

struct VmCallsProfiledTest : ValueTest, VMScriptTable {
    void SetUp() override
    {
        ValueTest::SetUp();
        AttachScripts(4);
    }
    void TearDown() override
    {
        Profiler::SetEnabled(false);
        Profiler::Reset();
        DetachScripts();
        Function_Free();
        Exception_Reset();
        g_VMCheckingLoop = false;
    }
    // The calls of code entry index that the profiler's tree holds.
    static uint64_t CallsOf(int32_t index)
    {
        const uint32_t key = static_cast<uint32_t>(Profiler::KIND_CODE) << 28 | (static_cast<uint32_t>(index) & 0xFFFFFFF);
        uint64_t calls = 0;
        for (const Profiler::Node& n : Profiler::Nodes())
            if (n.key == key) calls += n.calls;
        return calls;
    }
};

// A script called from bytecode runs inside the caller's run: each call, by
// either loop, through the common call and through the one that fills in
// missing arguments, ends in the code entry's node of the call tree, also
// when the callee leaves by an exception that the caller catches.
TEST_F(VmCallsProfiledTest, ScriptCallsInsideARunAreCodeEntriesOfTheCallTree)
{
    Internal_RegisterBuiltins();
    static const char* const kTryRows[] = {"@@try_hook@@", "@@try_unhook@@", "@@throw@@", "@@finish_catch@@",
                                           "@@finish_finally@@"};
    Function_AddNames(kTryRows, 5);
    int32_t hook = -1, unhook = -1, thrower = -1, finishCatch = -1;
    Function_Find("@@try_hook@@", &hook);
    Function_Find("@@try_unhook@@", &unhook);
    Function_Find("@@throw@@", &thrower);
    Function_Find("@@finish_catch@@", &finishCatch);
    VMAsm twice;  // twice(x) = x * 2
    twice.PushVar(-15, BuiltinGlobalsStart + 2).PushD(2).Bin(0x08, VMAsmTypes::V, VMAsmTypes::D).RetOf(VMAsmTypes::V);
    const int32_t twiceId = AddScript("twice", twice, 1);
    VMAsm thrower1;  // throws 9
    thrower1.PushD(9).Conv(VMAsmTypes::D, VMAsmTypes::V).Call(thrower, 1).PopZ(VMAsmTypes::V);
    const int32_t throwerId = AddScript("thrower", thrower1, 0);
    using namespace VMAsmTypes;
    VMAsm pair;  // pair(a, b) = 0
    pair.PushD(0).Conv(D, V).RetOf(V);
    const int32_t pairId = AddScript("pair", pair, 2);
    scripts[0].code->m_index = 11;
    scripts[1].code->m_index = 12;
    scripts[2].code->m_index = 13;
    VMAsm main;  // twice(3); pair(1); try { thrower() } catch (e) { }
    main.PushD(3).Conv(D, V).Call(twiceId, 1).PopZ(V).PushD(1).Conv(D, V).Call(pairId, 1).PopZ(V);
    main.PushD(-1).Conv(D, V).PushOffsetOf(1).Conv(D, V).Call(hook, 2).PopZ(V);
    main.Call(throwerId, 0).PopZ(V).Call(unhook, 0).PopZ(V).Branch(0xB6, 2);
    main.Label(1).PopZ(V).Call(finishCatch, 0).PopZ(V).Call(unhook, 0).PopZ(V);
    main.Label(2).PushD(1).Conv(D, V).Ret();
    std::vector<uint8_t> bytes = main.Bytes();
    VMBuffer buffer(bytes.data(), static_cast<int32_t>(bytes.size()), false);
    Profiler::Start(nullptr, 0, false);
    Profiler::SetEnabled(true);
    Profiler::BeginFrame();
    ASSERT_TRUE(g_ProfilerSampling);
    for (int32_t checking = 0; checking < 2; checking++) {
        g_VMCheckingLoop = checking == 1;
        RValue r;
        RValue_InitUnset(&r);
        EXPECT_EQ(ReportOf([&] { VM_ExecuteBuffer(&buffer, "main", nullptr, nullptr, &r, 0, nullptr); }), "");
        EXPECT_EQ(r.val, 1.0);
    }
    Profiler::EndFrame();
    EXPECT_EQ(CallsOf(11), 2u);
    EXPECT_EQ(CallsOf(12), 2u);
    EXPECT_EQ(CallsOf(13), 2u);
}

}  // namespace
