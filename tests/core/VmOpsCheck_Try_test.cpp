// Errors caught by an interpreter try block leave the collector's container
// stack as the code around the run had it (reads and element stores).
#include <functional>
#include <string>
#include <vector>

#include "VMAsm.h"
#include "VMTryRows.h"
#include "VMScriptTable.h"
#include "ValueTest.h"
#include "core/Array.h"
#include "core/Code_Function.h"
#include "core/Error.h"
#include "core/Exception.h"
#include "core/Function_Internal.h"
#include "core/GC.h"
#include "core/Struct.h"
#include "core/VM_Exec.h"
#include "core/Variable_BuiltIn.h"

namespace {

using namespace VMAsmTypes;

struct VmTryCheckTest : ValueTest {
    int32_t hook = -1, unhook = -1, finishCatch = -1;
    void SetUp() override
    {
        ValueTest::SetUp();
        const VMTryRows rows = VMTryRows_Enter();
        hook = rows.hook;
        unhook = rows.unhook;
        finishCatch = rows.finishCatch;
    }
    void TearDown() override
    {
        Exception_Reset();
        Function_Free();
        g_VMCheckingLoop = false;
    }
    // try { body } catch (e) { } return 1
    VMAsm Caught(const std::function<void(VMAsm&)>& body) const
    {
        VMAsm a;
        a.PushD(-1).Conv(D, V).PushOffsetOf(1).Conv(D, V).Call(hook, 2).PopZ(V);
        body(a);
        a.Call(unhook, 0).PopZ(V).Branch(0xB6, 2);
        a.Label(1).PopZ(V).Call(finishCatch, 0).PopZ(V).Call(unhook, 0).PopZ(V);
        a.Label(2).PushD(1).Conv(D, V).Ret();
        return a;
    }
};

// Native code that stores into an object makes it the current container
// and runs script code (a callback); the callback's read of a variable that
// cannot be read fails inside its try block. After the run the object is the
// current container again, however often that happens.
TEST_F(VmTryCheckTest, AReadErrorCaughtInTheRunLeavesTheContainerStackAsItWas)
{
    ASSERT_TRUE(g_GCEnabled);
    RValue holder;
    JS_NewObject(&holder);
    GC_AddRoot(holder.pObj);
    GC_PushContainer(holder.pObj);
    struct Case {
        const char* what;
        std::function<void(VMAsm&)> body;
    } cases[] = {
        {"a read reported as not set", [](VMAsm& b) { b.PushVar(-14, 100001).PopZ(V); }},
        {"a member of no instance", [](VMAsm& b) { b.PushVar(-4, 100001).PopZ(V); }},
        {"a member of undefined", [](VMAsm& b) { b.PushVar(-15, BuiltinGlobalsStart + 2).PushVar(-9, 100001).PopZ(V); }},
    };
    for (const Case& c : cases) {
        VMAsm a = Caught(c.body);
        std::vector<uint8_t> bytes = a.Bytes();
        VMBuffer buffer(bytes.data(), static_cast<int32_t>(bytes.size()), false);
        for (int32_t checking = 0; checking < 2; checking++) {
            g_VMCheckingLoop = checking == 1;
            for (int32_t pass = 0; pass < 3; pass++) {
                RValue r, undefined;
                RValue_InitUnset(&r);
                RValue_InitUndefined(&undefined);
                std::string error =
                    ReportOf([&] { VM_ExecuteBuffer(&buffer, "callback", nullptr, nullptr, &r, 1, &undefined); });
                EXPECT_EQ(error, "") << c.what;
                EXPECT_EQ(r.val, 1.0) << c.what;
                EXPECT_EQ(GC_CurrentContainer(), holder.pObj) << c.what << " " << checking << " " << pass;
                RValue_Release(&r);
            }
        }
    }
    GC_PopContainers(1);
    EXPECT_EQ(GC_CurrentContainer(), nullptr);
    GC_RemoveRoot(holder.pObj);
    RValue_Release(&holder);
}

// a[0][1] = 5 where a[0] is an immutable array: the element store reports,
// and the try block around it catches the report. The outer array, which
// was the current container for the store, is not left on the container
// stack (where it would outlive the array), in either loop.
TEST_F(VmTryCheckTest, AnElementStoreThatReportsLeavesTheContainerStackAsItWas)
{
    ASSERT_TRUE(g_GCEnabled);
    RValue holder;
    JS_NewObject(&holder);
    GC_AddRoot(holder.pObj);
    GC_PushContainer(holder.pObj);
    VMAsm a = Caught([](VMAsm& b) {
        b.PushD(5).Conv(D, V).PushVar(-15, BuiltinGlobalsStart + 2).PushI(0).Break(-4);  // the element a[0]
        b.PushI(1).Break(-3);                                                              // stored at 1
    });
    std::vector<uint8_t> bytes = a.Bytes();
    VMBuffer buffer(bytes.data(), static_cast<int32_t>(bytes.size()), false);
    for (int32_t checking = 0; checking < 2; checking++) {
        g_VMCheckingLoop = checking == 1;
        RValue outer;
        RefArray* items = RValue_InitArray(&outer);
        Array_Resize(items, 1);
        RefArray* inner = RValue_InitArray(&items->items[0]);
        Array_Resize(inner, 2);
        inner->flags |= ARRAY_FLAG_IMMUTABLE;
        RValue r;
        RValue_InitUnset(&r);
        EXPECT_EQ(ReportOf([&] { VM_ExecuteBuffer(&buffer, "callback", nullptr, nullptr, &r, 1, &outer); }), "");
        EXPECT_EQ(r.val, 1.0) << checking;  // the catch ran
        EXPECT_EQ(GC_CurrentContainer(), holder.pObj) << checking;
        RValue_Release(&r);
        RValue_Release(&outer);
    }
    GC_PopContainers(1);
    GC_RemoveRoot(holder.pObj);
    RValue_Release(&holder);
}

}  // namespace

namespace {

// A built-in that makes an object the current container and raises before it
// takes it off again (as native code that reports midway does).
ZBObjectBase* g_pushedByBuiltin = nullptr;
void PushAndRaise(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    RValue_InitUndefined(&result);
    GC_PushContainer(g_pushedByBuiltin);
    Error_Report("raised with a container pushed");
}

// The catch goes on with the container stack as it stood when its try block
// opened: what the built-in left is cut away, what was there before stays.
TEST_F(VmTryCheckTest, ACatchCutsTheContainerStackBackToItsTryBlock)
{
    ASSERT_TRUE(g_GCEnabled);
    RValue holder, other;
    JS_NewObject(&holder);
    JS_NewObject(&other);
    GC_AddRoot(holder.pObj);
    GC_AddRoot(other.pObj);
    g_pushedByBuiltin = other.pObj;
    Function_Add("test_push_and_raise", PushAndRaise, 0);
    int32_t raise = -1;
    ASSERT_TRUE(Function_Find("test_push_and_raise", &raise));
    GC_PushContainer(holder.pObj);
    const int32_t depth = GC_ContainerDepth();
    VMAsm a = Caught([&](VMAsm& b) { b.Call(raise, 0).PopZ(V); });
    std::vector<uint8_t> bytes = a.Bytes();
    VMBuffer buffer(bytes.data(), static_cast<int32_t>(bytes.size()), false);
    for (int32_t checking = 0; checking < 2; checking++) {
        g_VMCheckingLoop = checking == 1;
        RValue r;
        RValue_InitUnset(&r);
        VM_ExecuteBuffer(&buffer, "catcher", nullptr, nullptr, &r, 0, nullptr);
        EXPECT_EQ(r.val, 1.0) << checking;
        EXPECT_EQ(GC_ContainerDepth(), depth) << checking;
        EXPECT_EQ(GC_CurrentContainer(), holder.pObj) << checking;
        RValue_Release(&r);
    }
    GC_PopContainers(1);
    GC_RemoveRoot(holder.pObj);
    GC_RemoveRoot(other.pObj);
    RValue_Release(&holder);
    RValue_Release(&other);
}

}  // namespace
