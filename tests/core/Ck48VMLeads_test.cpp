// The interpreter's computed-key store into an array, and the call stack the
// script built-in reports from inside nested runs and calls.
#include <string>
#include <vector>

#include "VMAsm.h"
#include "VMScriptTable.h"
#include "ValueTest.h"
#include "core/Array.h"
#include "core/Code_Function.h"
#include "core/Function_Internal.h"
#include "core/Struct.h"
#include "core/VM_Exec.h"
#include "core/Variable_BuiltIn.h"
#include "platform/MemoryManager.h"

namespace Ck48VMLeads {

using namespace VMAsmTypes;

struct Ck48VMLeads : ValueTest {
    void SetUp() override
    {
        ValueTest::SetUp();
        Variable_BuiltIn_Init();
    }
    void TearDown() override
    {
        g_VMCheckingLoop = false;
        Variable_BuiltIn_Free();
    }
};

// Stands for the scope that made the array (only its address is compared).
int Ck48VMLeadsOtherScope = 0;

// Runs the code (self and other none) with argument0 an array of 10, 20 and
// 30 that another scope made and that has been copied before (so a write
// from this scope is one copy-on-write applies to). Gives the number the
// code returns, or "!" and the report, and what argument0 holds after.
std::string Ck48VMLeadsRunOverShared(VMAsm& a, std::string* argumentAfter)
{
    a.Ret();
    std::vector<uint8_t> bytes = a.Bytes();
    VMBuffer buffer(bytes.data(), static_cast<int32_t>(bytes.size()), false);
    buffer.m_localCount = 2;
    RValue arg;
    RefArray* items = RValue_InitArray(&arg);
    Array_Resize(items, 3);
    for (int32_t i = 0; i < 3; i++) RValue_InitReal(&items->items[i], 10.0 * (i + 1));
    items->owner = reinterpret_cast<ZBObjectBase*>(&Ck48VMLeadsOtherScope);
    items->refcount = 0;
    std::string got;
    const std::string error = ReportOf([&] {
        RValue r;
        RValue_InitUnset(&r);
        if (!VM_ExecuteBuffer(&buffer, "computed", nullptr, nullptr, &r, 1, &arg)) got = "refused";
        else if (KindOf(&r) == VALUE_NUMBER) got = std::to_string(static_cast<int32_t>(r.val));
        else got = "kind " + std::to_string(KindOf(&r));
        RValue_Release(&r);
    });
    *argumentAfter = "kind " + std::to_string(KindOf(&arg));
    if (KindOf(&arg) == VALUE_ARRAY && arg.pRefArray) {
        *argumentAfter = "";
        for (int32_t i = 0; i < arg.pRefArray->length; i++)
            *argumentAfter += std::to_string(static_cast<int32_t>(arg.pRefArray->items[i].val)) + " ";
    }
    RValue_Release(&arg);
    return error.empty() ? got : "!" + error;
}

TEST_F(Ck48VMLeads, AComputedStoreIntoASharedArrayIsNotLost)
{
    const int32_t argument0 = BuiltinGlobalsStart + 2;
    const int32_t x = Code_Variable_Lookup("ck48vmleads_x");
    const uint16_t kComputed = static_cast<uint16_t>(-10);
    // The container, then the key (scope -10).
    auto computed = [&](VMAsm& a, double key) -> VMAsm& { return a.PushVar(-15, argument0).PushD(key).Conv(D, V); };
    for (bool checking : {false, true}) {
        SCOPED_TRACE(checking ? "checking loop" : "fast loop");
        g_VMCheckingLoop = checking;
        {
            // argument0[$ 1] = 5; return argument0[$ 1]
            VMAsm a;
            computed(a.PushD(5).Conv(D, V), 1).Op(0x45, V, V, kComputed).Raw(VMAsm::Ref(x));
            computed(a, 1).Op(0xC0, V, 0, kComputed).Raw(VMAsm::Ref(x));
            std::string after;
            EXPECT_EQ(Ck48VMLeadsRunOverShared(a, &after), "5");
            EXPECT_EQ(after, "10 5 30 ");
        }
        {
            // argument0[$ 4] = 7 grows the array it names.
            VMAsm a;
            computed(a.PushD(7).Conv(D, V), 4).Op(0x45, V, V, kComputed).Raw(VMAsm::Ref(x));
            a.PushD(1).Conv(D, V);
            std::string after;
            EXPECT_EQ(Ck48VMLeadsRunOverShared(a, &after), "1");
            EXPECT_EQ(after, "10 20 30 0 7 ");
        }
    }
}

// An element name of an arguments object far past its elements (digits only,
// below the int32 limit): the first write makes it a member, a later one goes
// to the backing object's element of that number, one record there. No slot
// room is made up to it.
TEST_F(Ck48VMLeads, AFarArgumentsElementMakesNoSlotRoom)
{
    CScriptRef* method = JS_NewBuiltinFunction(nullptr, 2, false);
    RValue given[2];
    RValue_InitReal(&given[0], 1);
    RValue_InitReal(&given[1], 2);
    RValue args;
    JS_CreateArgumentsObject(&args, method, 2, given, false);
    ZBObjectBase* a = args.pObj;
    uint64_t usedBefore = 0, usedAfter = 0, spare = 0, peak = 0;
    MemoryManager::GetHeapUsage(&usedBefore, &spare, &peak);
    for (int32_t pass = 0; pass < 2; pass++) {
        for (const char* name : {"2000000000", "2147483646", "1"}) {
            RValue v;
            RValue_InitReal(&v, 9 + pass);
            JS_PutProperty(a, name, &v, false);
            RValue_Release(&v);
        }
    }
    MemoryManager::GetHeapUsage(&usedAfter, &spare, &peak);
    EXPECT_LT(usedAfter, usedBefore + 64 * 1024);
    RValue* backing = a->FindValueById(1);
    ASSERT_NE(backing, nullptr);
    ASSERT_EQ(KindOf(backing), VALUE_STRUCT);
    ASSERT_NE(backing->pObj->m_slotMap, nullptr);
    EXPECT_LE(backing->pObj->m_slotMap->Count(), 4);
    // An element the call holds reads back what was written last.
    RValue v;
    JS_GetPropertyHook(a, &v, "1");
    EXPECT_EQ(v.val, 10.0);
    RValue_Release(&v);
    RValue_Release(&args);
}

// The code a test built-in runs as a run of its own, with its arguments.
VMBuffer* Ck48VMLeadsNestedCode = nullptr;

void F_Ck48VMLeadsRunNested(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args)
{
    if (Ck48VMLeadsNestedCode) VM_ExecuteBuffer(Ck48VMLeadsNestedCode, "middle", self, other, &result, argc, args);
}

struct Ck48VMLeadsCallstack : ValueTest, VMScriptTable {
    int32_t callstack = -1, runNested = -1;
    void SetUp() override
    {
        ValueTest::SetUp();
        Variable_BuiltIn_Init();
        AttachScripts(8);
        Internal_RegisterBuiltins();
        static const char* const kRows[] = {"debug_get_callstack"};
        Function_AddNames(kRows, 1);
        Function_Find("debug_get_callstack", &callstack);
        Function_Add("ck48vmleads_run_nested", F_Ck48VMLeadsRunNested, -1);
        Function_Find("ck48vmleads_run_nested", &runNested);
    }
    void TearDown() override
    {
        Ck48VMLeadsNestedCode = nullptr;
        DetachScripts();
        Function_Free();
        g_VMCheckingLoop = false;
        Variable_BuiltIn_Free();
    }
};

// top -> outer -> a built-in that runs middle as a run of its own with a
// struct -> middle: with (the struct) { r = inner() } -> inner:
// debug_get_callstack(). The walk crosses a built-in between two runs and a
// with: every entry but the closing 0 is a name, innermost first.
TEST_F(Ck48VMLeadsCallstack, NestedRunsAndAWithGiveANameInEverySlot)
{
    const int32_t argument0 = BuiltinGlobalsStart + 2;
    const int32_t r = Code_Variable_Lookup("ck48vmleads_r");
    VMAsm inner;
    inner.PushD(100).Conv(D, V).Call(callstack, 1).RetOf(V);
    const int32_t innerId = AddScript("inner", inner, 0);
    VMAsm middle;
    middle.PushVar(-15, argument0).PushI(-9).PushEnv(2).Label(1);
    middle.Call(innerId, 0).PopVar(-7, r, V);
    middle.Label(2).PopEnv(1).PushVar(-7, r).RetOf(V);
    std::vector<uint8_t> middleBytes = middle.Bytes();
    VMBuffer middleBuffer(middleBytes.data(), static_cast<int32_t>(middleBytes.size()), false);
    middleBuffer.m_localCount = 2;
    Ck48VMLeadsNestedCode = &middleBuffer;
    VMAsm outer;
    outer.PushVar(-15, argument0).Call(runNested, 1).RetOf(V);
    const int32_t outerId = AddScript("outer", outer, 1);
    for (bool checking : {false, true}) {
        SCOPED_TRACE(checking ? "checking loop" : "fast loop");
        g_VMCheckingLoop = checking;
        VMAsm top;
        top.PushVar(-15, argument0).Call(outerId, 1).Ret();
        std::vector<uint8_t> bytes = top.Bytes();
        VMBuffer buffer(bytes.data(), static_cast<int32_t>(bytes.size()), false);
        RValue target, result;
        JS_NewObject(&target);
        RValue_InitUnset(&result);
        const std::string error =
            ReportOf([&] { VM_ExecuteBuffer(&buffer, "top", nullptr, nullptr, &result, 1, &target); });
        EXPECT_EQ(error, "");
        std::vector<std::string> texts;
        ASSERT_EQ(KindOf(&result), VALUE_ARRAY);
        RefArray* a = result.pRefArray;
        ASSERT_GE(a->length, 1);
        for (int32_t i = 0; i + 1 < a->length; ++i)
            texts.push_back(KindOf(&a->items[i]) == VALUE_STRING ? TextOf(a->items[i]) : "<not a text>");
        EXPECT_EQ(KindOf(&a->items[a->length - 1]), VALUE_NUMBER);
        std::string joined;
        for (const std::string& t : texts) joined += t + " ";
        EXPECT_EQ(joined, "debug_get_callstack inner middle ck48vmleads_run_nested outer top ");
        RValue_Release(&result);
        RValue_Release(&target);
    }
}

}  // namespace Ck48VMLeads
