// Bytecode try blocks from outside: what a catch receives for each kind of
// thrown value, and where a throw from catch or finally code goes.
#include <string>
#include <vector>

#include "Builtins.h"
#include "VMAsm.h"
#include "VMScriptTable.h"
#include "VMTryRows.h"
#include "ValueTest.h"
#include "core/Array.h"
#include "core/Error.h"
#include "core/Exception.h"
#include "core/Function_Internal.h"
#include "core/Struct.h"
#include "core/VM_Buffer.h"
#include "core/VM_Exec.h"

namespace Ck37Exc {

using namespace VMAsmTypes;

constexpr int32_t kCaught = 100000 + 120;   // local: what the outer catch took
constexpr int32_t kScratch = 100000 + 121;  // local: what an inner handler took
constexpr int32_t kRuns = 100000 + 122;     // local: how often the finally code ran

struct Ck37ExcTry : ValueTest, VMScriptTable {
    VMTryRows rows;
    void SetUp() override
    {
        ValueTest::SetUp();
        AttachScripts(4);
        rows = VMTryRows_Enter();
        Exception_Reset();
    }
    void TearDown() override
    {
        DetachScripts();
        Exception_Reset();
        Function_Free();
        g_VMCheckingLoop = false;
    }
    // "@@try_hook@@" (catch label, finally label); -1 for none. The catch
    // offset is the hook's argument 0, pushed last.
    void Hook(VMAsm& a, int32_t catchLabel, int32_t finallyLabel)
    {
        if (finallyLabel < 0) a.PushD(-1).Conv(D, V);
        else a.PushOffsetOf(finallyLabel).Conv(D, V);
        if (catchLabel < 0) a.PushD(-1).Conv(D, V);
        else a.PushOffsetOf(catchLabel).Conv(D, V);
        a.Call(rows.hook, 2).PopZ(V);
    }
    // Runs a with both loops; gives the result of each and the report that
    // left the run ("" when none).
    std::vector<RValue> RunBoth(VMAsm& a, std::vector<std::string>* errors)
    {
        std::vector<uint8_t> bytes = a.Bytes();
        VMBuffer buffer(bytes.data(), static_cast<int32_t>(bytes.size()), false);
        std::vector<RValue> results;
        for (int32_t checking = 0; checking < 2; checking++) {
            g_VMCheckingLoop = checking == 1;
            RValue r;
            RValue_InitUnset(&r);
            errors->push_back(ReportOf([&] { VM_ExecuteBuffer(&buffer, "main", nullptr, nullptr, &r, 0, nullptr); }));
            results.push_back(r);
        }
        g_VMCheckingLoop = false;
        return results;
    }
};

// The value the code throws next: game code gets it from this built-in.
RValue g_next = {{0}, 0, VALUE_UNDEFINED};
void F_Ck37ExcNext(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    RValue_Release(&result);
    RValue_CopyConstruct(&result, &g_next);
}

// try { throw v } catch (e) { return e }, for a value of each kind: the catch
// gets that value, kind and object alike, and nothing stays pending once the
// catch is done.
TEST_F(Ck37ExcTry, ACatchReceivesTheThrownValueOfEachKind)
{
    Function_Add("ck37exc_next", F_Ck37ExcNext, 0);
    int32_t next = -1;
    ASSERT_TRUE(Function_Find("ck37exc_next", &next));
    VMAsm a;
    a.PushD(-1).Conv(D, V).PopVar(-7, kCaught, V);
    Hook(a, 1, -1);
    a.Call(next, 0).Call(rows.thrower, 1).PopZ(V);
    a.Call(rows.unhook, 0).PopZ(V).Branch(0xB6, 2);
    a.Label(1).PopVar(-7, kCaught, V).Call(rows.finishCatch, 0).PopZ(V).Call(rows.unhook, 0).PopZ(V);
    a.Label(2).PushVar(-7, kCaught).Ret();

    RValue values[7];
    RValue_InitReal(&values[0], 5.5);
    RValue_InitInt64(&values[1], int64_t{1} << 40);
    RValue_InitBool(&values[2], true);
    RValue_InitString(&values[3], "boom");
    RValue_InitArray(&values[4]);
    RValue element;
    RValue_InitReal(&element, 3);
    Array_SetValue(&values[4], &element, nullptr, 0);
    JS_NewObject(&values[5]);
    values[5].pObj->AddString("a", "x", PROP_DEFAULT);
    RValue_InitUndefined(&values[6]);
    for (const RValue& v : values) {
        RValue_Release(&g_next);
        RValue_CopyConstruct(&g_next, &v);
        std::vector<std::string> errors;
        std::vector<RValue> results = RunBoth(a, &errors);
        for (size_t i = 0; i < results.size(); i++) {
            RValue& r = results[i];
            EXPECT_EQ(errors[i], "") << KindOf(&v);
            EXPECT_EQ(KindOf(&r), KindOf(&v)) << i;
            switch (KindOf(&v)) {
            case VALUE_ARRAY: EXPECT_EQ(r.pRefArray, v.pRefArray); break;
            case VALUE_STRUCT: EXPECT_EQ(r.pObj, v.pObj); break;
            case VALUE_STRING: EXPECT_EQ(TextOf(r), "boom"); break;
            case VALUE_INT64: EXPECT_EQ(r.v64, v.v64); break;
            case VALUE_UNDEFINED: break;
            default: EXPECT_EQ(r.val, v.val); break;
            }
            EXPECT_FALSE(g_ExceptionPending) << KindOf(&v);
            RValue_Release(&r);
        }
    }
    RValue_Release(&g_next);
    RValue_InitUndefined(&g_next);
    for (RValue& v : values) RValue_Release(&v);
}

// try { try { throw 1 } catch (e) { 1 div 0 } finally { runs++ } } catch (e) { }:
// the engine's error raised in the catch code runs the finally code once and
// goes on to the outer catch as itself.
TEST_F(Ck37ExcTry, AnErrorInACatchRunsTheFinallyOnceAndReachesTheOuterCatch)
{
    for (int32_t read = 0; read < 2; read++) {
        VMAsm a;
        a.PushD(0).Conv(D, V).PopVar(-7, kRuns, V);
        a.PushD(-1).Conv(D, V).PopVar(-7, kCaught, V);
        Hook(a, 1, -1);
        Hook(a, 5, 3);
        a.PushD(1).Conv(D, V).Call(rows.thrower, 1).PopZ(V);
        a.Call(rows.unhook, 0).PopZ(V).Branch(0xB6, 4);
        a.Label(5).PopVar(-7, kScratch, V).PushI(1).PushI(0).Bin(0x09, I, I).PopZ(I);
        a.Call(rows.finishCatch, 0).PopZ(V).Branch(0xB6, 6);
        a.Label(3).PopVar(-7, kScratch, V);
        a.PushVar(-7, kRuns).PushD(1).Conv(D, V).Bin(0x0C, V, V).PopVar(-7, kRuns, V);
        a.Call(rows.finishFinally, 0).PopZ(V).Call(rows.unhook, 0).PopZ(V).Branch(0xB6, 4);
        a.Label(6).Call(rows.unhook, 0).PopZ(V);
        a.Label(4).Call(rows.unhook, 0).PopZ(V).Branch(0xB6, 2);
        a.Label(1).PopVar(-7, kCaught, V).Call(rows.finishCatch, 0).PopZ(V).Call(rows.unhook, 0).PopZ(V);
        a.Label(2).PushVar(-7, read ? kRuns : kCaught).Ret();
        std::vector<std::string> errors;
        std::vector<RValue> results = RunBoth(a, &errors);
        for (RValue& r : results) {
            if (read) {
                EXPECT_EQ(r.val, 1.0);
            } else {
                ASSERT_EQ(KindOf(&r), (uint32_t)VALUE_STRUCT);
                EXPECT_STREQ(r.pObj->m_className, "ZBTXSException");
                EXPECT_EQ(TextOf(*r.pObj->FindValue("message")), "DoDiv :: Divide by zero");
            }
            EXPECT_FALSE(g_ExceptionPending);
            RValue_Release(&r);
        }
        EXPECT_EQ(errors, (std::vector<std::string>{"", ""}));
    }
}

// try { try { throw 1 } finally { throw 2 } } catch (e) { return e }: the
// throw from the finally code takes the place of the one it ran for.
TEST_F(Ck37ExcTry, AThrowFromAFinallyTakesThePlaceOfTheOneItRanFor)
{
    VMAsm a;
    a.PushD(-1).Conv(D, V).PopVar(-7, kCaught, V);
    Hook(a, 1, -1);
    Hook(a, -1, 3);
    a.PushD(1).Conv(D, V).Call(rows.thrower, 1).PopZ(V);
    a.Call(rows.unhook, 0).PopZ(V).Branch(0xB6, 4);
    a.Label(3).PopVar(-7, kScratch, V).PushD(2).Conv(D, V).Call(rows.thrower, 1).PopZ(V);
    a.Call(rows.finishFinally, 0).PopZ(V).Call(rows.unhook, 0).PopZ(V);
    a.Label(4).Call(rows.unhook, 0).PopZ(V).Branch(0xB6, 2);
    a.Label(1).PopVar(-7, kCaught, V).Call(rows.finishCatch, 0).PopZ(V).Call(rows.unhook, 0).PopZ(V);
    a.Label(2).PushVar(-7, kCaught).Ret();
    std::vector<std::string> errors;
    std::vector<RValue> results = RunBoth(a, &errors);
    EXPECT_EQ(errors, (std::vector<std::string>{"", ""}));
    for (RValue& r : results) {
        EXPECT_EQ(KindOf(&r), (uint32_t)VALUE_NUMBER);
        EXPECT_EQ(r.val, 2.0);
        RValue_Release(&r);
    }
    EXPECT_FALSE(g_ExceptionPending);
}

}  // namespace Ck37Exc

namespace Ck37Exc {

// A compiled function with try { <engine error> } catch (e) { }, as compiled
// code writes it.
void F_Ck37ExcCompiledCatch(RValue&, CInstance*, CInstance*, int32_t, RValue*)
{
    try {
        CompiledTryScope block;
        Error_Report("inner error");
    } catch (const ZBTXSException& e) {
        RValue caught;
        Exception_TakeCaught(e, &caught);
        RValue_Release(&caught);
    }
}

TEST_F(Ck37ExcTry, ACompiledCatchInsideFinallyCodeLeavesItsThrowGoingOn)
{
    Function_Add("ck37exc_compiled_catch", F_Ck37ExcCompiledCatch, 0);
    int32_t compiled = -1;
    ASSERT_TRUE(Function_Find("ck37exc_compiled_catch", &compiled));
    VMAsm a;
    a.PushD(-1).Conv(D, V).PopVar(-7, kCaught, V);
    Hook(a, 1, -1);
    Hook(a, -1, 3);
    a.PushD(1).Conv(D, V).Call(rows.thrower, 1).PopZ(V);
    a.Call(rows.unhook, 0).PopZ(V).Branch(0xB6, 4);
    a.Label(3).PopVar(-7, kScratch, V).Call(compiled, 0).PopZ(V);
    a.Call(rows.finishFinally, 0).PopZ(V).Call(rows.unhook, 0).PopZ(V);
    a.Label(4).Call(rows.unhook, 0).PopZ(V).Branch(0xB6, 2);
    a.Label(1).PopVar(-7, kCaught, V).Call(rows.finishCatch, 0).PopZ(V).Call(rows.unhook, 0).PopZ(V);
    a.Label(2).PushVar(-7, kCaught).Ret();
    std::vector<std::string> errors;
    std::vector<RValue> results = RunBoth(a, &errors);
    EXPECT_EQ(errors, (std::vector<std::string>{"", ""}));
    for (RValue& r : results) {
        EXPECT_EQ(KindOf(&r), (uint32_t)VALUE_NUMBER);
        EXPECT_EQ(r.val, 1.0);
        RValue_Release(&r);
    }
    EXPECT_FALSE(g_ExceptionPending);
}

}  // namespace Ck37Exc

namespace Ck37Exc {

// try { try { throw 1 } finally { try { } finally { runs += 100 } runs += 10 } }
// catch (e) { runs += e }: the inner block's try ends normally, so its
// finally code ends without throwing the 1 on; the outer finally code runs
// to its end, and then the 1 reaches the catch. The inner block's end threw
// the 1 at once, and the rest of the finally code never ran. The inner
// block's finally code is laid out after its unhook, and (second form)
// before it.
TEST_F(Ck37ExcTry, AFinallyNestedInFinallyCodeForAThrowEndsWithoutThrowingIt)
{
    auto add = [](VMAsm& a, double d) {
        a.PushVar(-7, kRuns).PushD(d).Conv(D, V).Bin(0x0C, V, V).PopVar(-7, kRuns, V);
    };
    for (int32_t finallyFirst = 0; finallyFirst < 2; finallyFirst++) {
        VMAsm a;
        a.PushD(0).Conv(D, V).PopVar(-7, kRuns, V);
        Hook(a, 1, -1);
        Hook(a, -1, 3);
        a.PushD(1).Conv(D, V).Call(rows.thrower, 1).PopZ(V);
        a.Call(rows.unhook, 0).PopZ(V).Branch(0xB6, 4);
        a.Label(3).PopVar(-7, kScratch, V);
        Hook(a, -1, 7);
        if (finallyFirst) {
            add(a, 100);
            a.Call(rows.finishFinally, 0).PopZ(V).Call(rows.unhook, 0).PopZ(V).Branch(0xB6, 8);
        } else {
            a.Call(rows.unhook, 0).PopZ(V);
            add(a, 100);
            a.Call(rows.finishFinally, 0).PopZ(V).Branch(0xB6, 8);
        }
        a.Label(7).PopVar(-7, kScratch, V);
        add(a, 100);
        a.Call(rows.finishFinally, 0).PopZ(V).Call(rows.unhook, 0).PopZ(V);
        a.Label(8);
        add(a, 10);
        a.Call(rows.finishFinally, 0).PopZ(V).Call(rows.unhook, 0).PopZ(V);
        a.Label(4).Call(rows.unhook, 0).PopZ(V).Branch(0xB6, 2);
        a.Label(1).PopVar(-7, kScratch, V);
        a.PushVar(-7, kRuns).PushVar(-7, kScratch).Bin(0x0C, V, V).PopVar(-7, kRuns, V);
        a.Call(rows.finishCatch, 0).PopZ(V).Call(rows.unhook, 0).PopZ(V);
        a.Label(2).PushVar(-7, kRuns).Ret();
        std::vector<std::string> errors;
        std::vector<RValue> results = RunBoth(a, &errors);
        EXPECT_EQ(errors, (std::vector<std::string>{"", ""})) << finallyFirst;
        for (RValue& r : results) {
            EXPECT_EQ(r.val, 111.0) << finallyFirst;
            RValue_Release(&r);
        }
        EXPECT_FALSE(g_ExceptionPending);
    }
}

}  // namespace Ck37Exc
