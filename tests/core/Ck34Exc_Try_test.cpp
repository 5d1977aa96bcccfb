// Try blocks of the interpreter from outside: what a thrown value leaves
// behind once the code that took it has gone on.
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

namespace {

using namespace VMAsmTypes;

struct Ck34ExcTry : ValueTest, VMScriptTable {
    VMTryRows rows;
    void SetUp() override
    {
        ValueTest::SetUp();
        AttachScripts(4);
        rows = VMTryRows_Enter();
    }
    void TearDown() override
    {
        DetachScripts();
        Exception_Reset();
        Function_Free();
        g_VMCheckingLoop = false;
    }
};

// function leaver() { try { throw 5 } finally { return 1 } }
// (and the same with catch (e) { return 1 })
// leaver(); try { } finally { } return 7
// The return out of the handler's code ends the throw: the later finally
// block, which no throw entered, threw the 5 on as an unhandled exception.
TEST_F(Ck34ExcTry, AHandlerThatReturnsLeavesNothingForALaterFinallyEnd)
{
    const int32_t local = 100000 + 93;
    for (int32_t asCatch = 0; asCatch < 2; asCatch++) {
        VMAsm leaver;
        if (asCatch) leaver.PushOffsetOf(1).Conv(D, V).PushD(-1).Conv(D, V);
        else leaver.PushD(-1).Conv(D, V).PushOffsetOf(1).Conv(D, V);
        leaver.Call(rows.hook, 2).PopZ(V);
        leaver.PushD(5).Conv(D, V).Call(rows.thrower, 1).PopZ(V);
        leaver.Call(rows.unhook, 0).PopZ(V).Branch(0xB6, 2);
        leaver.Label(1).PopVar(-7, local, V).PushD(1).Conv(D, V).RetOf(V);
        leaver.Label(2).PushD(2).Conv(D, V).RetOf(V);
        const int32_t leaverId = AddScript(asCatch ? "catchLeaver" : "finallyLeaver", leaver, 0);
        VMAsm main;
        main.Call(leaverId, 0).PopZ(V);
        main.PushD(-1).Conv(D, V).PushOffsetOf(3).Conv(D, V).Call(rows.hook, 2).PopZ(V);
        main.Call(rows.unhook, 0).PopZ(V).Call(rows.finishFinally, 0).PopZ(V).Branch(0xB6, 4);
        main.Label(3).PopVar(-7, local, V).Call(rows.finishFinally, 0).PopZ(V).Call(rows.unhook, 0).PopZ(V);
        main.Label(4).PushD(7).Conv(D, V).RetOf(V);
        std::vector<uint8_t> bytes = main.Bytes();
        VMBuffer buffer(bytes.data(), static_cast<int32_t>(bytes.size()), false);
        for (int32_t checking = 0; checking < 2; checking++) {
            g_VMCheckingLoop = checking == 1;
            RValue r;
            RValue_InitUnset(&r);
            EXPECT_EQ(ReportOf([&] { VM_ExecuteBuffer(&buffer, "main", nullptr, nullptr, &r, 0, nullptr); }), "")
                << asCatch << checking;
            EXPECT_EQ(r.val, 7.0) << asCatch << checking;
            RValue_Release(&r);
        }
    }
}

}  // namespace

namespace {

// Three try blocks, each catch throwing on what it caught plus one: the
// outermost catch takes 3, and nothing is left pending.
TEST_F(Ck34ExcTry, NestedCatchesThrowOnOutward)
{
    const int32_t e = 100000 + 94;
    VMAsm a;
    a.PushD(-1).Conv(D, V).PopVar(-7, e, V);
    auto hook = [&](int32_t label) {
        a.PushD(-1).Conv(D, V).PushOffsetOf(label).Conv(D, V).Call(rows.hook, 2).PopZ(V);
    };
    hook(13);
    hook(12);
    hook(11);
    a.PushD(1).Conv(D, V).Call(rows.thrower, 1).PopZ(V);
    a.Call(rows.unhook, 0).PopZ(V).Branch(0xB6, 21);
    a.Label(11).PopVar(-7, e, V).PushVar(-7, e).PushD(1).Conv(D, V).Bin(0x0C, V, V).Call(rows.thrower, 1).PopZ(V);
    a.Call(rows.finishCatch, 0).PopZ(V).Call(rows.unhook, 0).PopZ(V);
    a.Label(21).Call(rows.unhook, 0).PopZ(V).Branch(0xB6, 22);
    a.Label(12).PopVar(-7, e, V).PushVar(-7, e).PushD(1).Conv(D, V).Bin(0x0C, V, V).Call(rows.thrower, 1).PopZ(V);
    a.Call(rows.finishCatch, 0).PopZ(V).Call(rows.unhook, 0).PopZ(V);
    a.Label(22).Call(rows.unhook, 0).PopZ(V).Branch(0xB6, 23);
    a.Label(13).PopVar(-7, e, V).Call(rows.finishCatch, 0).PopZ(V).Call(rows.unhook, 0).PopZ(V);
    a.Label(23).PushVar(-7, e).Ret();
    std::vector<uint8_t> bytes = a.Bytes();
    VMBuffer buffer(bytes.data(), static_cast<int32_t>(bytes.size()), false);
    for (int32_t checking = 0; checking < 2; checking++) {
        g_VMCheckingLoop = checking == 1;
        RValue r;
        RValue_InitUnset(&r);
        EXPECT_EQ(ReportOf([&] { VM_ExecuteBuffer(&buffer, "main", nullptr, nullptr, &r, 0, nullptr); }), "")
            << checking;
        EXPECT_EQ(r.val, 3.0) << checking;
        EXPECT_FALSE(g_ExceptionPending);
        RValue_Release(&r);
    }
}

}  // namespace

namespace {

// Engine errors caught in a compiled try block and thrown on to an outer one,
// and in a bytecode try block, many times over: the collector gets back
// every exception struct they made.
TEST_F(Ck34ExcTry, ManyCaughtErrorsLeaveNoObjectsBehind)
{
    VMAsm a;
    a.PushD(-1).Conv(D, V).PushOffsetOf(1).Conv(D, V).Call(rows.hook, 2).PopZ(V);
    a.PushI(1).PushI(0).Bin(0x09, I, I).PopZ(I);
    a.Call(rows.unhook, 0).PopZ(V).Branch(0xB6, 2);
    a.Label(1).PopZ(V).Call(rows.finishCatch, 0).PopZ(V).Call(rows.unhook, 0).PopZ(V);
    a.Label(2).PushD(1).Conv(D, V).RetOf(V);
    std::vector<uint8_t> bytes = a.Bytes();
    VMBuffer buffer(bytes.data(), static_cast<int32_t>(bytes.size()), false);
    GC_Collect();
    const int32_t before = g_GCObjectTable.count;
    for (int32_t i = 0; i < 1000; ++i) {
        StackTraceScope frame("txs_Script_thrower", 3);
        try {
            CompiledTryScope outer;
            try {
                CompiledTryScope inner;
                Error_Report("bad %d", i);
            } catch (const ZBTXSException& e) {
                RValue caught, unused;
                Exception_TakeCaught(e, &caught);
                RValue_InitUndefined(&unused);
                RValue* args[1] = {&caught};
                try {
                    Builtin_Call(nullptr, nullptr, unused, 1, rows.thrower, args);
                } catch (...) {
                    RValue_Release(&caught);
                    throw;
                }
            }
        } catch (const ZBTXSException& e) {
            EXPECT_STREQ(e.m_value.pObj->m_className, "ZBTXSException");
        }
        RValue r;
        RValue_InitUnset(&r);
        EXPECT_EQ(ReportOf([&] { VM_ExecuteBuffer(&buffer, "main", nullptr, nullptr, &r, 0, nullptr); }), "");
        RValue_Release(&r);
    }
    EXPECT_EQ(g_CompiledTryDepth, 0);
    GC_Collect();
    GC_Collect();
    EXPECT_LE(g_GCObjectTable.count, before + 4);
}

}  // namespace
