// Calls inside one run: a callee given more arguments than it declares reads
// all of them (and undefined past them), and a callee that leaves a try block
// and a with-statement by exit or return leaves no catch behind for its
// caller. Run in both loops.
#include <functional>
#include <string>
#include <vector>

#include "../objects/Event_TestGame.h"
#include "VMAsm.h"
#include "VMScriptTable.h"
#include "VMTryRows.h"
#include "core/VM_Buffer.h"
#include "core/VM_Exec.h"
#include "core/ValueText.h"
#include "core/Variable_BuiltIn.h"

namespace Ck38Vm {

using namespace objtest;
using namespace VMAsmTypes;

struct Ck38VmCalls : GameTest, VMScriptTable {
    VMTryRows rows;
    void SetUp() override
    {
        GameTest::SetUp();
        ASSERT_TRUE(LoadGame({ObjectDef{"base"}}));
        AttachScripts(8);
        rows = VMTryRows_Enter();
    }
    void TearDown() override
    {
        DetachScripts();
        g_VMCheckingLoop = false;
        GameTest::TearDown();
    }
    // The run's result as text, "!" + the message of a report.
    std::string Run(VMAsm& a, CInstance* self)
    {
        std::vector<uint8_t> bytes = a.Bytes();
        VMBuffer buffer(bytes.data(), static_cast<int32_t>(bytes.size()), false);
        buffer.m_localCount = 4;
        std::string got;
        std::string error = ReportOf([&] {
            RValue r;
            RValue_InitUnset(&r);
            const bool ran = VM_ExecuteBuffer(&buffer, "ck38vm", self, self, &r, 0, nullptr);
            got = !ran ? "refused" : KindOf(&r) == VALUE_UNSET ? "unset" : RValue_Text(&r, 64);
            RValue_Release(&r);
        });
        return error.empty() ? got : "!" + error;
    }
    // try { body } catch (e) { result = e }; the result (-1 unless caught).
    VMAsm TryBlock(const std::function<void(VMAsm&)>& body) const
    {
        const int32_t caught = 100000 + 77;
        VMAsm a;
        a.PushD(-1).Conv(D, V).PopVar(-7, caught, V);
        a.PushD(-1).Conv(D, V).PushOffsetOf(1).Conv(D, V).Call(rows.hook, 2).PopZ(V);
        body(a);
        a.Call(rows.unhook, 0).PopZ(V).Branch(0xB6, 2);
        a.Label(1).PopVar(-7, caught, V);
        a.Call(rows.finishCatch, 0).PopZ(V).Call(rows.unhook, 0).PopZ(V);
        a.Label(2).PushVar(-7, caught).Ret();
        return a;
    }
};

// "argument" (the row after BuiltinGlobalsStart) with the index on the stack.
VMAsm& Ck38VmArgumentAt(VMAsm& a, int16_t n)
{
    return a.PushImm(n)
        .Op(0xC0, V, 0, static_cast<uint16_t>(-15))
        .Raw(VMAsm::Ref(BuiltinGlobalsStart + 1) & ~0x80000000u);
}

TEST_F(Ck38VmCalls, ArgumentsPastTheDeclaredOnesAreRead)
{
    // declared 1, given 3: argument0 + argument[2] + (argument[3] == argument[5]),
    // the last two undefined (equal)
    VMAsm callee;
    callee.PushVar(-15, BuiltinGlobalsStart + 2);
    Ck38VmArgumentAt(callee, 2).Bin(0x0C, V, V);
    Ck38VmArgumentAt(callee, 3);
    Ck38VmArgumentAt(callee, 5).Set(3, V, V).Conv(I, V).Bin(0x0C, V, V).RetOf(V);
    const int32_t id = AddScript("ck38vm_three", callee, 1);
    CInstance* self = Create(0);
    for (bool checking : {false, true}) {
        g_VMCheckingLoop = checking;
        SCOPED_TRACE(checking ? "checking loop" : "fast loop");
        VMAsm main;
        main.PushD(30).Conv(D, V).PushD(20).Conv(D, V).PushD(10).Conv(D, V).Call(id, 3).Ret();
        EXPECT_EQ(Run(main, self), "41");
    }
}

TEST_F(Ck38VmCalls, ACalleeLeavingItsTryAndWithLeavesNoCatchBehind)
{
    Create(0);
    CInstance* self = Create(0);
    // try { with (all) { exit } } and try { with (all) { return 3 } }
    VMAsm exits = TryBlock([](VMAsm& a) { a.PushImm(-3).PushEnv(11).Label(10).Exit().Label(11).PopEnv(10); });
    const int32_t exitsId = AddScript("ck38vm_try_exit", exits, 0);
    VMAsm returns = TryBlock(
        [](VMAsm& a) { a.PushImm(-3).PushEnv(11).Label(10).PushD(3).Conv(D, V).RetOf(V).Label(11).PopEnv(10); });
    const int32_t returnsId = AddScript("ck38vm_try_ret", returns, 0);
    auto callsThenThrows = [&](VMAsm& a) -> VMAsm& {
        a.Call(exitsId, 0).PopZ(V).Call(returnsId, 0);
        return a.PushD(7).Conv(D, V).Call(rows.thrower, 1).PopZ(V).PopZ(V);
    };
    for (bool checking : {false, true}) {
        g_VMCheckingLoop = checking;
        SCOPED_TRACE(checking ? "checking loop" : "fast loop");
        VMAsm unguarded;
        callsThenThrows(unguarded).PushD(0).Conv(D, V).Ret();
        EXPECT_EQ(Run(unguarded, self), "!Unable to find a handler for exception 7\n");
        VMAsm guarded = TryBlock([&](VMAsm& a) { callsThenThrows(a); });
        EXPECT_EQ(Run(guarded, self), "7");
        // The same at the run's own depth: the next run has no catch either.
        VMAsm leaves = TryBlock([](VMAsm& a) { a.PushImm(-3).PushEnv(11).Label(10).Exit().Label(11).PopEnv(10); });
        EXPECT_EQ(Run(leaves, self), "unset");
        VMAsm throws;
        throws.PushD(7).Conv(D, V).Call(rows.thrower, 1).PopZ(V).PushD(0).Conv(D, V).Ret();
        EXPECT_EQ(Run(throws, self), "!Unable to find a handler for exception 7\n");
    }
}

}  // namespace Ck38Vm
