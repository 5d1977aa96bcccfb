// Engine errors raised in bytecode and caught by its try blocks: what the
// caught struct holds.
#include <functional>
#include <string>
#include <vector>

#include "VMAsm.h"
#include "VMScriptTable.h"
#include "VMTryRows.h"
#include "ValueTest.h"
#include "core/Code_Function.h"
#include "core/Error.h"
#include "core/Exception.h"
#include "core/Function_Internal.h"
#include "core/StackTrace.h"
#include "core/Struct.h"
#include "core/VM_Exec.h"
#include "core/Variable_BuiltIn.h"

namespace {

using namespace VMAsmTypes;

struct Check31ExcBytecode : ValueTest, VMScriptTable {
    VMTryRows rows;
    void SetUp() override
    {
        ValueTest::SetUp();
        AttachScripts(16);
        rows = VMTryRows_Enter();
    }
    void TearDown() override
    {
        Exception_Reset();
        DetachScripts();
        Function_Free();
    }
    RValue Run(VMAsm& a, std::string* error)
    {
        std::vector<uint8_t> bytes = a.Bytes();
        VMBuffer buffer(bytes.data(), static_cast<int32_t>(bytes.size()), false);
        RValue r;
        RValue_InitUnset(&r);
        *error = ReportOf([&] { VM_ExecuteBuffer(&buffer, "main", nullptr, nullptr, &r, 0, nullptr); });
        return r;
    }
    VMAsm TryBlock(const std::function<void(VMAsm&)>& body)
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

TEST_F(Check31ExcBytecode, AnErrorTwoCallsDeepIsCaughtWithItsPlace)
{
    VMAsm deep;
    deep.PushI(1).PushI(0).Bin(0x09, I, I).PopZ(I).PushD(1).Conv(D, V).RetOf(V);
    const int32_t deepId = AddScript("deep", deep, 0);
    VMAsm middle;
    middle.Call(deepId, 0).RetOf(V);
    const int32_t middleId = AddScript("middle", middle, 0);
    VMAsm outer = TryBlock([&](VMAsm& a) { a.Call(middleId, 0).PopZ(V); });
    std::string error;
    RValue r = Run(outer, &error);
    EXPECT_EQ(error, "");
    ASSERT_EQ(KindOf(&r), (uint32_t)VALUE_STRUCT);
    // The struct names the script the error is in, not the code that started the run.
    EXPECT_EQ(TextOf(*r.pObj->FindValue("message")), "DoDiv :: Divide by zero");
    EXPECT_EQ(TextOf(*r.pObj->FindValue("script")), "deep");
    const std::string report = TextOf(*r.pObj->FindValue("longMessage"));
    EXPECT_EQ(report.substr(report.size() - 9), "\nat deep\n") << report;
    EXPECT_EQ(g_StackTraceHead, nullptr);
    RValue_Release(&r);
}

}  // namespace

namespace {

// A return out of a try block leaves its record with the frame: a later throw
// with no try around it is reported, not resumed in the block that was left.
TEST_F(Check31ExcBytecode, AReturnOutOfATryLeavesNoHandlerBehind)
{
    auto leave = [](VMAsm& a) { a.PushD(7).Conv(D, V).RetOf(V); };
    VMAsm leaver = TryBlock(leave);
    const int32_t leaverId = AddScript("leaver", leaver, 0);
    VMAsm main;
    main.Call(leaverId, 0).PopZ(V).PushD(42).Conv(D, V).Call(rows.thrower, 1).PopZ(V).PushD(1).Conv(D, V).Ret();
    for (int32_t checking = 0; checking < 2; checking++) {
        g_VMCheckingLoop = checking == 1;
        std::string error;
        RValue r = Run(main, &error);
        EXPECT_EQ(error, "Unable to find a handler for exception 42\n") << checking;
        RValue_Release(&r);
        Exception_Reset();

        // The same with the try in the run's own code.
        VMAsm own = TryBlock(leave);
        r = Run(own, &error);
        EXPECT_EQ(error, "");
        EXPECT_EQ(r.val, 7.0);
        RValue_Release(&r);
        VMAsm after;
        after.PushD(43).Conv(D, V).Call(rows.thrower, 1).PopZ(V).PushD(1).Conv(D, V).Ret();
        r = Run(after, &error);
        EXPECT_EQ(error, "Unable to find a handler for exception 43\n") << checking;
        RValue_Release(&r);
        Exception_Reset();
    }
    g_VMCheckingLoop = false;
}

}  // namespace

namespace {

// try { 1 div 0 } finally { }: the engine's error runs the finally block and
// then goes on outward as itself, to an outer catch or out of the run.
TEST_F(Check31ExcBytecode, AnEngineErrorPassesThroughAFinallyBlock)
{
    auto divide = [](VMAsm& a) { a.PushI(1).PushI(0).Bin(0x09, I, I).PopZ(I); };
    const int32_t caught = 100000 + 78;
    VMAsm inner;
    inner.PushOffsetOf(1).Conv(D, V).PushD(-1).Conv(D, V).Call(rows.hook, 2).PopZ(V);
    divide(inner);
    inner.Call(rows.unhook, 0).PopZ(V).Branch(0xB6, 2);
    inner.Label(1).PopVar(-7, caught, V).Call(rows.finishFinally, 0).PopZ(V).Call(rows.unhook, 0).PopZ(V);
    inner.Label(2).PushD(1).Conv(D, V).RetOf(V);
    const int32_t innerId = AddScript("inner", inner, 0);
    for (int32_t checking = 0; checking < 2; checking++) {
        g_VMCheckingLoop = checking == 1;
        VMAsm outer = TryBlock([&](VMAsm& a) { a.Call(innerId, 0).PopZ(V); });
        std::string error;
        RValue r = Run(outer, &error);
        EXPECT_EQ(error, "") << checking;
        ASSERT_EQ(KindOf(&r), (uint32_t)VALUE_STRUCT) << checking;
        EXPECT_STREQ(r.pObj->m_className, "ZBTXSException");
        EXPECT_EQ(TextOf(*r.pObj->FindValue("message")), "DoDiv :: Divide by zero");
        RValue_Release(&r);
        Exception_Reset();

        VMAsm bare;
        bare.Call(innerId, 0).PopZ(V).PushD(2).Conv(D, V).Ret();
        r = Run(bare, &error);
        EXPECT_EQ(error, "DoDiv :: Divide by zero") << checking;
        RValue_Release(&r);
        Exception_Reset();
    }
    g_VMCheckingLoop = false;
}

}  // namespace

namespace {

void F_Check31ExcBadArgument(RValue&, CInstance*, CInstance*, int32_t, RValue*)
{
    Error_Report("check31_bad_argument: argument 0 is not a number");
}

// A built-in that reports a bad argument, called by a script the run called:
// the struct names the script, the stack starts with the built-in.
TEST_F(Check31ExcBytecode, ABuiltinsErrorIsPlacedInTheScriptThatCalledIt)
{
    Function_Add("check31_bad_argument", F_Check31ExcBadArgument, -1);
    int32_t builtinId = -1;
    ASSERT_TRUE(Function_Find("check31_bad_argument", &builtinId));
    VMAsm caller;
    caller.Call(builtinId, 0).PopZ(V).PushD(1).Conv(D, V).RetOf(V);
    const int32_t callerId = AddScript("caller", caller, 0);
    VMAsm outer = TryBlock([&](VMAsm& a) { a.Call(callerId, 0).PopZ(V); });
    std::string error;
    RValue r = Run(outer, &error);
    EXPECT_EQ(error, "");
    ASSERT_EQ(KindOf(&r), (uint32_t)VALUE_STRUCT);
    EXPECT_EQ(TextOf(*r.pObj->FindValue("script")), "caller");
    const RValue* s = r.pObj->FindValue("stacktrace");
    ASSERT_TRUE(s && KindOf(s) == VALUE_ARRAY && s->pRefArray->length >= 1);
    EXPECT_EQ(TextOf(s->pRefArray->items[0]), "check31_bad_argument");
    RValue_Release(&r);
}

}  // namespace
