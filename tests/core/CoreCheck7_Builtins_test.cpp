// Core built-ins and interpreter calls driven the way a hostile game would:
// arguments whose conversion runs script code that changes what the built-in
// works on, values nested past the machine stack, runs given more arguments
// than a first stack block holds and methods whose "length" a game set past
// any stack.
#include <string>
#include <vector>

#include "Code_TestGame.h"
#include "NativeMember.h"
#include "TestValues.h"
#include "core/Array.h"
#include "core/Exception.h"
#include "core/Struct.h"
#include "VMAsm.h"
#include "VMScriptTable.h"
#include "ValueTest.h"
#include "core/Code_Call.h"
#include "core/Code_Function.h"
#include "core/Function_Internal.h"
#include "core/Script.h"
#include "core/VM_Exec.h"
#include "core/Variable_BuiltIn.h"

using namespace testgame;

namespace {

// The array the valueOf below shrinks, and what the callee saw.
RValue* g_coreCheck7Shrunk = nullptr;
double g_coreCheck7Sum = -1;

// valueOf of the offset argument: empties the array handed to the call.
void F_CoreCheck7ShrinkingValueOf(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    if (g_coreCheck7Shrunk) Array_Resize(g_coreCheck7Shrunk->pRefArray, 0);
    RValue_SetReal(&result, 1);
}

void F_CoreCheck7Sum(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    g_coreCheck7Sum = 0;
    for (int32_t i = 0; i < argc; ++i) g_coreCheck7Sum += (args[i].kind & KIND_MASK) == VALUE_NUMBER ? args[i].val : 0;
    RValue_SetReal(&result, argc);
}

struct CoreCheck7Builtins : CompiledGameTest {
    void SetUp() override
    {
        CompiledGameTest::SetUp();
        Function_Add("core_check7_sum", F_CoreCheck7Sum, -1);
        LoadTestGame();
    }
    // A struct whose valueOf is the native fn.
    static RValue StructWithValueOf(TBuiltinFunction fn)
    {
        RValue s;
        JS_NewObject(&s);
        TestStruct_PutNative(s.pObj, "valueOf", fn);
        return s;
    }
};

// The offset is read after the array's elements were taken: a valueOf that
// empties the array left the call reading freed elements.
TEST_F(CoreCheck7Builtins, ExecuteExtReadsItsNumbersBeforeTheElements)
{
    RValue list;
    RefArray* a = RValue_InitArray(&list);
    Array_Resize(a, 64);
    for (int32_t i = 0; i < 64; ++i) RValue_SetReal(Array_ItemPtr(a, i), i + 1);
    RValue held;
    RValue_CopyConstruct(&held, &list);
    g_coreCheck7Shrunk = &held;
    g_coreCheck7Sum = -1;
    const int32_t sum = Function_FindBuiltin("core_check7_sum");
    std::string report = ReportOf([&] {
        RValue r = Call("script_execute_ext",
                        {testval::Num(sum), list, StructWithValueOf(F_CoreCheck7ShrinkingValueOf)});
        RValue_Release(&r);
    });
    g_coreCheck7Shrunk = nullptr;
    // The array is empty by the time the elements are read: offset 1 lies past it.
    EXPECT_EQ(report, "array base offset 1 is out of range 0..0");
    EXPECT_DOUBLE_EQ(g_coreCheck7Sum, -1);
    RValue_Release(&held);
}

// A value nested past the machine stack's reach: string() reports it
// instead of dying of a stack overflow.
TEST_F(CoreCheck7Builtins, StringOfEndlesslyNestedValuesIsReported)
{
    constexpr int32_t kDepth = 300000;
    RValue arrays;
    RValue_InitArray(&arrays);
    RValue* at = &arrays;
    for (int32_t i = 0; i < kDepth; ++i) {
        Array_Resize(at->pRefArray, 1);
        at = Array_ItemPtr(at->pRefArray, 0);
        RValue_InitArray(at);
    }
    RValue structs;
    JS_NewObject(&structs);
    ZBObjectBase* o = structs.pObj;
    for (int32_t i = 0; i < kDepth; ++i) {
        RValue next;
        JS_NewObject(&next);
        o->AddRValue("next", &next, PROP_DEFAULT);
        o = next.pObj;
    }
    for (const char* kind : {"array", "struct"}) {
        RValue& deep = std::string(kind) == "array" ? arrays : structs;
        RValue arg;
        RValue_CopyConstruct(&arg, &deep);
        std::string report = ReportOf([&] {
            RValue r = Call("string", {arg});
            RValue_Release(&r);
        });
        EXPECT_EQ(report, std::string("Stack overflow detected - ") + kind + " text");
        // The walk is left clean: a small value still prints.
        RValue small;
        JS_NewObject(&small);
        small.pObj->AddReal("a", 1, PROP_DEFAULT);
        RValue text = Call("string", {small});
        EXPECT_EQ(TextOf(text), "{ a : 1 }");
        RValue_Release(&text);
    }
    RValue_Release(&arrays);
    RValue_Release(&structs);
}

// A constructor whose code names its own script as the one it inherits from
// linked its static struct to itself: every later lookup of a missing member
// walked that chain for ever.
TEST_F(CoreCheck7Builtins, CopyStaticRefusesALoopInThePrototypeChain)
{
    CScript* script = Script_Get(SLOT_ADD);
    ASSERT_NE(script, nullptr);
    ZBObjectBase* statics = Script_GetStaticStruct(script);
    ASSERT_NE(statics, nullptr);
    ZBObjectBase* before = statics->m_prototype;
    RValue self;
    JS_NewObject(&self);
    self.pObj->m_prototype = statics;
    RValue index = testval::Num(SLOT_ADD);
    RValue* args[1] = {&index};
    RValue result;
    RValue_InitUndefined(&result);
    std::string report = ReportOf([&] {
        Builtin_Call(reinterpret_cast<CInstance*>(self.pObj), nullptr, result, 1, Function_FindBuiltin("@@CopyStatic@@"),
                     args);
    });
    EXPECT_EQ(report, "@@CopyStatic@@ :: the static struct would become its own prototype");
    EXPECT_EQ(statics->m_prototype, before);
    // Another script's static struct is still linked in.
    ZBObjectBase* other = Script_GetStaticStruct(Script_Get(SLOT_OUTER));
    ASSERT_NE(other, nullptr);
    RValue otherIndex = testval::Num(SLOT_OUTER);
    args[0] = &otherIndex;
    Builtin_Call(reinterpret_cast<CInstance*>(self.pObj), nullptr, result, 1, Function_FindBuiltin("@@CopyStatic@@"),
                 args);
    EXPECT_EQ(statics->m_prototype, other);
    statics->m_prototype = before;
    RValue_Release(&result);
    RValue_Release(&self);
}

void F_CoreCheck7ThrowingToString(RValue& r, CInstance*, CInstance*, int32_t, RValue*)
{
    RValue thrown;
    RValue_InitReal(&thrown, 9);
    VM_ThrowValue(&thrown);
    RValue_SetReal(&r, 0);
}

// The report of an uncaught value runs from inside the catch points' own
// handlers: a toString of the value that throws must not escape it.
TEST_F(CoreCheck7Builtins, AnUncaughtValueWhoseToStringThrowsIsStillReported)
{
    RValue thrown;
    JS_NewObject(&thrown);
    thrown.pObj->AddReal("code", 4, PROP_DEFAULT);
    TestStruct_PutNative(thrown.pObj, "toString", F_CoreCheck7ThrowingToString);
    int32_t code = -1;
    testing::internal::CaptureStdout();
    EXPECT_NO_THROW(code = Exception_HandleUnhandled(&thrown));
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(code, 1);
    // The struct's own members stand in for the text its toString gave none of.
    EXPECT_NE(out.find("code : 4"), std::string::npos) << out;
    g_ErrorSuppress = false;
    g_ErrorAbortRequested = false;
    Exception_Reset();  // the value the toString threw is still the pending one
    RValue_Release(&thrown);
}

}  // namespace

namespace {

using namespace VMAsmTypes;

struct CoreCheck7VM : ValueTest, VMScriptTable {
    void SetUp() override
    {
        ValueTest::SetUp();
        AttachScripts(4);
    }
    void TearDown() override
    {
        DetachScripts();
        Function_Free();
    }
};

// A method value over a bytecode script, kept with the test.
struct CoreCheck7Method {
    CScript script;
    RValue value;
    CScriptRef* ref = nullptr;
    CoreCheck7Method(CoreCheck7VM& t, const char* name, VMAsm& body)
    {
        t.AddScript(name, body, 0);
        script.m_name = name;
        script.m_code = t.scripts.back().code.release();  // the script record owns it
        RValue_InitUndefined(&value);
        ref = Method_NewEmpty(&value);
        ref->m_script = &script;
    }
    ~CoreCheck7Method() { RValue_Release(&value); }
};

int32_t CoreCheck7Arg(int32_t n) { return BuiltinGlobalsStart + 2 + n; }

// A run's arguments sit in its stack block: a call with more of them than the
// first block holds overflowed it.
TEST_F(CoreCheck7VM, ANativeCallWithManyArgumentsRunsThem)
{
    // argument0 + argument1.
    VMAsm body;
    body.PushVar(-15, CoreCheck7Arg(0)).PushVar(-15, CoreCheck7Arg(1)).Bin(0x0C, V, V).RetOf(V);
    CoreCheck7Method m(*this, "txs_Script_first_two", body);
    constexpr int32_t kCount = 5000;
    std::vector<RValue> args(kCount);
    for (int32_t i = 0; i < kCount; ++i) RValue_InitReal(&args[static_cast<size_t>(i)], i + 1);
    RValue r;
    RValue_InitUndefined(&r);
    std::string error = ReportOf([&] { JS_CallMethod(nullptr, nullptr, &r, m.ref, kCount, args.data()); });
    EXPECT_EQ(error, "");
    EXPECT_EQ(KindOf(&r), static_cast<uint32_t>(VALUE_NUMBER));
    EXPECT_DOUBLE_EQ(r.val, 3);
    RValue_Release(&r);
}

// A "length" the game wrote past what a stack holds: the call is reported as
// a stack overflow, by callv and by a native call alike.
TEST_F(CoreCheck7VM, AMethodLengthPastTheStackIsAStackOverflow)
{
    VMAsm body;
    body.PushD(1).Conv(D, V).RetOf(V);
    CoreCheck7Method m(*this, "txs_Script_long", body);
    m.ref->AddInt("length", 200000000, 0);

    VMAsm callv;
    callv.PushD(0).Conv(D, V).PushVar(-15, CoreCheck7Arg(0)).CallV(0).Ret();
    std::vector<uint8_t> bytes = callv.Bytes();
    VMBuffer buffer(bytes.data(), static_cast<int32_t>(bytes.size()), false);
    RValue args[1] = {m.value};
    RValue r;
    RValue_InitUnset(&r);
    std::string error = ReportOf([&] { VM_ExecuteBuffer(&buffer, "main", nullptr, nullptr, &r, 1, args); });
    EXPECT_EQ(error.rfind("Stack overflow", 0), 0u) << error;
    RValue_Release(&r);

    RValue_InitUndefined(&r);
    error = ReportOf([&] { JS_CallMethod(nullptr, nullptr, &r, m.ref, 0, nullptr); });
    EXPECT_EQ(error.rfind("Stack overflow", 0), 0u) << error;
    RValue_Release(&r);

    // As a getter that uses the arguments object: its backing would take
    // "length" slots.
    static_cast<VMBuffer*>(m.script.m_code->m_vmBuffer)->m_flags = VM_CODE_USES_ARGUMENTS;
    RValue pair;
    pair.pObj = ZBObjectBase_Alloc(2, VALUE_UNSET, OBJECT_KIND_ACCESSOR_PAIR, false);
    pair.flags = 0;
    pair.kind = VALUE_STRUCT;
    RValue* getter = pair.pObj->SlotById(0);
    getter->pObj = m.ref;
    getter->flags = 0;
    getter->kind = VALUE_ACCESSOR;
    RValue holder;
    JS_NewObject(&holder);
    RValue_InitUndefined(&r);
    error = ReportOf([&] { JS_CallAccessorGetter(holder.pObj, &r, &pair); });
    EXPECT_EQ(error.rfind("Stack overflow", 0), 0u) << error;
    RValue_Release(&r);
    RValue_Release(&holder);
    RValue_Release(&pair);
}

}  // namespace
