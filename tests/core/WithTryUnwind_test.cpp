// with-statements of the interpreter left through a throw, an exit or an
// early popenv, over real instances: self and other come back, and each
// instance is visited as selected at the start.
#include <algorithm>
#include <string>
#include <vector>

#include "../objects/Event_TestGame.h"
#include "VMAsm.h"
#include "VMTryRows.h"
#include "core/Code_Function.h"
#include "core/Exception.h"
#include "core/Function_Internal.h"
#include "core/VM_Buffer.h"
#include "core/VM_Exec.h"
#include "core/ValueText.h"
#include "core/Variable.h"
#include "core/Variable_BuiltIn.h"

using namespace objtest;
using namespace VMAsmTypes;

namespace {

// Runs hand-assembled bytecode over instances of a small loaded game and judges it by two traces:
// a local counter n, which the script returns, and a variable called mark on each instance. Each
// test builds its script once and runs it with g_VMCheckingLoop off and then on, clearing the
// marks before each run so that one pass cannot satisfy the next. A mark shows which instance was
// self or other when the store ran, so a scope that was not restored shows up as a mark on the
// wrong instance.
struct Check27With : GameTest {
    int32_t hook = -1, unhook = -1, thrower = -1, finishCatch = -1, finishFinally = -1;
    int32_t n = -1, mark = -1;
    void SetUp() override
    {
        GameTest::SetUp();
        ASSERT_TRUE(LoadGame({ObjectDef{"base"}, ObjectDef{"child", 0}}));
        const VMTryRows rows = VMTryRows_Enter();
        hook = rows.hook;
        unhook = rows.unhook;
        thrower = rows.thrower;
        finishCatch = rows.finishCatch;
        finishFinally = rows.finishFinally;
        n = Code_Variable_Lookup("check27_with_n");
        mark = Code_Variable_Lookup("check27_with_mark");
    }
    void TearDown() override
    {
        // Both are global state that would carry over into the next test, so they are put back
        // before the game itself is torn down.
        Exception_Reset();
        g_VMCheckingLoop = false;
        GameTest::TearDown();
    }
    // Runs the code with self and other; the result's text or "!" and the report.
    std::string Run(VMAsm& a, CInstance* self, CInstance* other)
    {
        std::vector<uint8_t> bytes = a.Bytes();
        VMBuffer buffer(bytes.data(), static_cast<int32_t>(bytes.size()), false);
        buffer.m_localCount = 4;
        RValue r;
        // Set before the run because a report can leave VM_ExecuteBuffer before it gives a result,
        // and r is still read and released afterwards.
        RValue_InitUnset(&r);
        std::string e = ReportOf([&] { VM_ExecuteBuffer(&buffer, "with", self, other, &r, 0, nullptr); });
        std::string got = RValue_Text(&r, 16);
        RValue_Release(&r);
        return e.empty() ? got : "!" + e;
    }
    double Mark(CInstance* i)
    {
        RValue v;
        RValue_InitUnset(&v);
        Variable_GetValue(reinterpret_cast<ZBObjectBase*>(i), mark, NO_ARRAY_INDEX, &v, false, false);
        // A mark that is not a number reads as -1, which no test expects, so it cannot pass for a
        // cleared 0.
        double d = KindOf(&v) == VALUE_NUMBER ? v.val : -1;
        RValue_Release(&v);
        return d;
    }
    void ClearMarks(const std::vector<CInstance*>& all)
    {
        for (CInstance* i : all) {
            RValue zero;
            RValue_InitReal(&zero, 0);
            Variable_SetValue(reinterpret_cast<ZBObjectBase*>(i), mark, NO_ARRAY_INDEX, &zero);
        }
    }
};

// try { with (all) { n += 1; if (n == 2) throw 5 } } catch (e) { } self.mark = 9; other.mark = 8
TEST_F(Check27With, AThrowOutOfAWithBodyBringsSelfAndOtherBack)
{
    CInstance* self = Create(1);
    CInstance* other = Create(1);
    std::vector<CInstance*> made = {self, other, Create(0), Create(0)};
    VMAsm a;
    a.PushD(0).PopVar(-7, n, D);
    // Label 1 is where the throw lands. The hook is set before pushenv, so the catch lies outside
    // the with and the throw has to undo the with on its way there.
    a.PushD(-1).Conv(D, V).PushOffsetOf(1).Conv(D, V).Call(hook, 2).PopZ(V);
    a.PushI(-3).PushEnv(3).Label(2);
    a.PushVar(-7, n).PushD(1).Bin(0x0C, V, D).PopVar(-7, n, V);
    // With n at 1 the comparison fails and the branch goes to popenv at label 3, which loops back
    // to label 2 for the next instance; with n at 2 it falls through to the throw.
    a.PushVar(-7, n).PushD(2).Set(3, V, D).Branch(0xB8, 3);
    a.PushD(5).Conv(D, V).Call(thrower, 1).PopZ(V);
    a.Label(3).PopEnv(2);
    a.Call(unhook, 0).PopZ(V).Branch(0xB6, 9);
    a.Label(1).PopZ(V).Call(finishCatch, 0).PopZ(V).Call(unhook, 0).PopZ(V);
    // Stores through self and other after the catch: 9 and 8 land on the instances given to Run
    // only if the with scope is gone.
    a.Label(9).PushD(9).PopVar(-1, mark, D).PushD(8).PopVar(-2, mark, D).PushVar(-7, n).Ret();
    for (int32_t checking = 0; checking < 2; checking++) {
        g_VMCheckingLoop = checking == 1;
        ClearMarks(made);
        EXPECT_EQ(Run(a, self, other), "2") << checking;
        EXPECT_EQ(Mark(self), 9) << checking;
        EXPECT_EQ(Mark(other), 8) << checking;
        // These two are neither self nor other of the run, so a 9 or 8 here would mean the with
        // had kept its hold on them.
        EXPECT_EQ(Mark(made[2]), 0) << checking;
        EXPECT_EQ(Mark(made[3]), 0) << checking;
    }
}

// with (all) { try { n += 1; throw n } catch (e) { self.mark = e } }: each of
// the instances is visited, the catch inside the body keeps its self.
TEST_F(Check27With, ACatchInsideTheBodyKeepsItsInstance)
{
    CInstance* self = Create(1);
    std::vector<CInstance*> made = {self, Create(0), Create(0), Create(1)};
    VMAsm a;
    a.PushD(0).PopVar(-7, n, D);
    a.PushI(-3).PushEnv(3).Label(2);
    // The hook now sits inside the loop, so each visit opens its own try block and must close it
    // before popenv.
    a.PushD(-1).Conv(D, V).PushOffsetOf(1).Conv(D, V).Call(hook, 2).PopZ(V);
    a.PushVar(-7, n).PushD(1).Bin(0x0C, V, D).PopVar(-7, n, V);
    a.PushVar(-7, n).Call(thrower, 1).PopZ(V);
    a.Call(unhook, 0).PopZ(V).Branch(0xB6, 9);
    // The caught value is on the stack and goes straight into the mark of the current self, so the
    // instance that threw 3 gets mark 3.
    a.Label(1).PopVar(-1, mark, V).Call(finishCatch, 0).PopZ(V).Call(unhook, 0).PopZ(V);
    a.Label(9);
    a.Label(3).PopEnv(2);
    a.PushVar(-7, n).Ret();
    for (int32_t checking = 0; checking < 2; checking++) {
        g_VMCheckingLoop = checking == 1;
        ClearMarks(made);
        EXPECT_EQ(Run(a, self, self), "4") << checking;
        std::vector<double> marks;
        for (CInstance* i : made) marks.push_back(Mark(i));
        // Sorted because the test does not fix the order of visits: four different marks show that
        // no instance was skipped or visited twice.
        std::sort(marks.begin(), marks.end());
        EXPECT_EQ(marks, (std::vector<double>{1, 2, 3, 4})) << checking;
    }
}

// with (argument0) { self.mark = 1; n += 1 } in the struct form of pushenv, for
// a struct value that names no object (a saved struct read back as null).
TEST_F(Check27With, AStructValueWithoutAnObjectSelectsNothing)
{
    CInstance* self = Create(1);
    VMAsm a;
    a.PushD(0).PopVar(-7, n, D);
    // With nothing selected, pushenv has to go on at label 3, and the popenv there must end the
    // loop without entering the body.
    a.PushVar(-15, BuiltinGlobalsStart + 2).PushEnv(3, true).Label(2);
    a.PushD(1).PopVar(-1, mark, D);
    a.PushVar(-7, n).PushD(1).Bin(0x0C, V, D).PopVar(-7, n, V);
    a.Label(3).PopEnv(2);
    // This 7 would overwrite a 1 left by the body, so it shows only that self is intact; the
    // returned n is what shows the body never ran.
    a.PushD(7).PopVar(-1, mark, D).PushVar(-7, n).Ret();
    std::vector<uint8_t> bytes = a.Bytes();
    VMBuffer buffer(bytes.data(), static_cast<int32_t>(bytes.size()), false);
    buffer.m_localCount = 4;
    for (int32_t checking = 0; checking < 2; checking++) {
        g_VMCheckingLoop = checking == 1;
        ClearMarks({self});
        RValue arg;
        arg.pObj = nullptr;
        arg.flags = 0;
        // Built by hand to get the struct kind with a null object pointer.
        arg.kind = VALUE_STRUCT;
        RValue r;
        RValue_InitUnset(&r);
        std::string e = ReportOf([&] { VM_ExecuteBuffer(&buffer, "with", self, self, &r, 1, &arg); });
        EXPECT_EQ(e, "") << checking;
        EXPECT_EQ(r.val, 0.0) << checking;
        EXPECT_EQ(Mark(self), 7) << checking;
        RValue_Release(&r);
    }
}

}  // namespace
