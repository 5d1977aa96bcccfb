// Script exceptions that cross native code calling back into bytecode: what
// the catch in the outer run gets, and what the inner run leaves behind.
#include <string>
#include <vector>

#include "Builtins.h"
#include "VMAsm.h"
#include "VMScriptTable.h"
#include "VMTryRows.h"
#include "ValueTest.h"
#include "core/Error.h"
#include "core/Exception.h"
#include "core/Function_Internal.h"
#include "core/GC.h"
#include "core/StackTrace.h"
#include "core/VM_Buffer.h"
#include "core/VM_Exec.h"
#include "core/VM_State.h"

namespace Ck44Try {

using namespace VMAsmTypes;

constexpr int32_t kCaught = 100000 + 130;  // local: what the catch took

// The inner run the callback built-in performs.
VMBuffer* g_inner = nullptr;
void F_Ck44TryCallback(RValue& result, CInstance* self, CInstance* other, int32_t, RValue*)
{
    RValue r;
    RValue_InitUndefined(&r);
    VM_ExecuteBuffer(g_inner, "inner", self, other, &r, 0, nullptr);
    RValue_Release(&result);
    result = r;
}

struct Ck44TryCrossing : ValueTest, VMScriptTable {
    VMTryRows rows;
    int32_t callback = -1;
    void SetUp() override
    {
        ValueTest::SetUp();
        AttachScripts(4);
        rows = VMTryRows_Enter();
        Exception_Reset();
        Function_Add("ck44try_callback", F_Ck44TryCallback, 0);
        Function_Find("ck44try_callback", &callback);
    }
    void TearDown() override
    {
        DetachScripts();
        Exception_Reset();
        Function_Free();
        g_VMCheckingLoop = false;
        g_inner = nullptr;
    }
    void Hook(VMAsm& a, int32_t catchLabel, int32_t finallyLabel)
    {
        if (finallyLabel < 0) a.PushD(-1).Conv(D, V);
        else a.PushOffsetOf(finallyLabel).Conv(D, V);
        if (catchLabel < 0) a.PushD(-1).Conv(D, V);
        else a.PushOffsetOf(catchLabel).Conv(D, V);
        a.Call(rows.hook, 2).PopZ(V);
    }
};

// try { ck44try_callback() } catch (e) { caught = e } return caught, where
// the callback's own run throws 7 (or divides by zero) with no try of its
// own: the outer catch gets the value, and many rounds leave no interpreter
// state, stack-trace node or pending value behind.
TEST_F(Ck44TryCrossing, AThrowFromACallbackRunReachesTheOuterCatch)
{
    VMAsm thrower;
    thrower.PushD(7).Conv(D, V).Call(rows.thrower, 1).PopZ(V).PushD(0).Conv(D, V).RetOf(V);
    VMAsm divider;
    divider.PushI(1).PushI(0).Bin(0x09, I, I).PopZ(I).PushD(0).Conv(D, V).RetOf(V);

    VMAsm a;
    a.PushD(-1).Conv(D, V).PopVar(-7, kCaught, V);
    Hook(a, 1, -1);
    a.Call(callback, 0).PopZ(V);
    a.Call(rows.unhook, 0).PopZ(V).Branch(0xB6, 2);
    a.Label(1).PopVar(-7, kCaught, V).Call(rows.finishCatch, 0).PopZ(V).Call(rows.unhook, 0).PopZ(V);
    a.Label(2).PushVar(-7, kCaught).Ret();
    std::vector<uint8_t> bytes = a.Bytes();
    VMBuffer outer(bytes.data(), static_cast<int32_t>(bytes.size()), false);

    for (VMAsm* inner : {&thrower, &divider}) {
        std::vector<uint8_t> innerBytes = inner->Bytes();
        VMBuffer innerBuffer(innerBytes.data(), static_cast<int32_t>(innerBytes.size()), false);
        g_inner = &innerBuffer;
        for (int32_t checking = 0; checking < 2; checking++) {
            g_VMCheckingLoop = checking == 1;
            for (int32_t i = 0; i < 200; i++) {
                RValue r;
                RValue_InitUnset(&r);
                std::string report =
                    ReportOf([&] { VM_ExecuteBuffer(&outer, "main", nullptr, nullptr, &r, 0, nullptr); });
                ASSERT_EQ(report, "") << i;
                if (inner == &thrower) {
                    ASSERT_EQ(KindOf(&r), VALUE_NUMBER);
                    EXPECT_EQ(r.val, 7);
                } else {
                    ASSERT_EQ(KindOf(&r), VALUE_STRUCT);
                    EXPECT_STREQ(r.pObj->m_className, "ZBTXSException");
                }
                RValue_Release(&r);
                ASSERT_EQ(g_pVMCurrent, nullptr);
                ASSERT_EQ(g_StackTraceHead, nullptr);
                ASSERT_FALSE(g_ExceptionPending);
            }
        }
        g_inner = nullptr;
    }
    GC_Collect();
    GC_Collect();
}

}  // namespace Ck44Try

namespace Ck44Try {

// try { ck44try_callback() } catch (e) { caught = e }
// try { } finally { } return caught
// where the callback's run is try { throw 7 } finally { exit } (or return):
// the end of that run ends its throw, so nothing reaches the outer catch and
// the later finally block, which no throw entered, throws nothing.
TEST_F(Ck44TryCrossing, AnExitFromFinallyCodeInACallbackEndsItsThrow)
{
    VMAsm a;
    a.PushD(-1).Conv(D, V).PopVar(-7, kCaught, V);
    Hook(a, 1, -1);
    a.Call(callback, 0).PopZ(V);
    a.Call(rows.unhook, 0).PopZ(V).Branch(0xB6, 2);
    a.Label(1).PopVar(-7, kCaught, V).Call(rows.finishCatch, 0).PopZ(V).Call(rows.unhook, 0).PopZ(V);
    a.Label(2);
    Hook(a, -1, 3);
    a.Call(rows.unhook, 0).PopZ(V).Call(rows.finishFinally, 0).PopZ(V).Branch(0xB6, 5);
    a.Label(3).PopZ(V).Call(rows.finishFinally, 0).PopZ(V).Call(rows.unhook, 0).PopZ(V);
    a.Label(5).PushVar(-7, kCaught).Ret();
    std::vector<uint8_t> bytes = a.Bytes();
    VMBuffer outer(bytes.data(), static_cast<int32_t>(bytes.size()), false);

    for (int32_t exits = 0; exits < 2; exits++) {
        VMAsm inner;
        Hook(inner, -1, 3);
        inner.PushD(7).Conv(D, V).Call(rows.thrower, 1).PopZ(V);
        inner.Call(rows.unhook, 0).PopZ(V).Branch(0xB6, 4);
        inner.Label(3).PopZ(V);
        if (exits) inner.Exit();
        else inner.PushD(1).Conv(D, V).RetOf(V);
        inner.Label(4).PushD(0).Conv(D, V).RetOf(V);
        std::vector<uint8_t> innerBytes = inner.Bytes();
        VMBuffer innerBuffer(innerBytes.data(), static_cast<int32_t>(innerBytes.size()), false);
        g_inner = &innerBuffer;
        for (int32_t checking = 0; checking < 2; checking++) {
            g_VMCheckingLoop = checking == 1;
            RValue r;
            RValue_InitUnset(&r);
            EXPECT_EQ(ReportOf([&] { VM_ExecuteBuffer(&outer, "main", nullptr, nullptr, &r, 0, nullptr); }), "")
                << exits;
            ASSERT_EQ(KindOf(&r), VALUE_NUMBER) << exits;
            EXPECT_EQ(r.val, -1) << exits;
            EXPECT_EQ(g_pVMCurrent, nullptr);
            EXPECT_EQ(g_StackTraceHead, nullptr);
        }
        g_inner = nullptr;
    }
    Exception_Reset();  // the value the ended throws left pending
}

}  // namespace Ck44Try
