#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Builtins.h"
#include "ConsoleCapture.h"
#include "VMAsm.h"
#include "VMTryRows.h"
#include "VMScriptTable.h"
#include "ValueTest.h"
#include "core/Array.h"
#include "core/Code_Call.h"
#include "core/Code_Entry.h"
#include "core/Code_Function.h"
#include "core/Function_Internal.h"
#include "core/Function_Script.h"
#include "core/StackTrace.h"
#include "core/Struct.h"
#include "core/VM_Call.h"
#include "core/VM_Exec.h"
#include "core/Exception.h"
#include "core/GC.h"
#include "core/Script.h"
#include "core/Variable.h"
#include "core/Variable_BuiltIn.h"
#include "core/ZBObjectBase.h"

namespace {

using namespace VMAsmTypes;
constexpr uint32_t kCallAdd = 0x0C, kCallSub = 0x0D;

struct VMCallTest : ValueTest, VMScriptTable {
    void SetUp() override
    {
        ValueTest::SetUp();
        AttachScripts(16);
    }
    void TearDown() override
    {
        DetachScripts();
        Function_Free();
    }
    // Registers a built-in (any argument count); its row (-1: not found).
    static int32_t AddBuiltin(const char* name, void (*fn)(RValue&, CInstance*, CInstance*, int32_t, RValue*))
    {
        Function_Add(name, fn, -1);
        int32_t id = -1;
        EXPECT_TRUE(Function_Find(name, &id)) << name;
        return id;
    }
    // Runs code; the result (or "!" + the reported message).
    RValue Run(VMAsm& a, int32_t argc = 0, RValue* args = nullptr, int32_t argCount = 0, std::string* error = nullptr)
    {
        std::vector<uint8_t> bytes = a.Bytes();
        VMBuffer buffer(bytes.data(), static_cast<int32_t>(bytes.size()), false);
        buffer.m_argCount = argCount;
        RValue r;
        RValue_InitUnset(&r);
        std::string e = ReportOf([&] { VM_ExecuteBuffer(&buffer, "main", nullptr, nullptr, &r, argc, args); });
        if (error) *error = e;
        return r;
    }
};

const int32_t kArg0Offset = 2;  // argument0 is BuiltinGlobalsStart + 2
int32_t Arg(int32_t n) { return BuiltinGlobalsStart + kArg0Offset + n; }

TEST_F(VMCallTest, RecursiveScriptCallsReturnValues)
{
    // fib(n): n < 2 ? n : fib(n - 1) + fib(n - 2)
    VMAsm fib;
    fib.PushVar(-15, Arg(0)).PushD(2).Set(1, V, D).Branch(0xB8, 1);
    fib.PushVar(-15, Arg(0)).RetOf(V);
    fib.Label(1).PushVar(-15, Arg(0)).PushD(1).Bin(kCallSub, V, D).Call(FUNCTION_ID_SCRIPT_BASE, 1);
    fib.PushVar(-15, Arg(0)).PushD(2).Bin(kCallSub, V, D).Call(FUNCTION_ID_SCRIPT_BASE, 1);
    fib.Bin(kCallAdd, V, V).RetOf(V);
    AddScript("fib", fib, 1);
    VMAsm main;
    main.PushD(15).Conv(D, V).Call(FUNCTION_ID_SCRIPT_BASE, 1).Ret();
    RValue r = Run(main);
    EXPECT_EQ(KindOf(&r), static_cast<uint32_t>(VALUE_NUMBER));
    EXPECT_EQ(r.val, 610.0);
}

// A result as its kind and value; an array with its length and references.
std::string CallShow(const RValue& v)
{
    char text[64];
    switch (KindOf(&v)) {
    case VALUE_NUMBER: snprintf(text, sizeof(text), "d:%.17g", v.val); return text;
    case VALUE_UNDEFINED: return "undefined";
    case VALUE_ARRAY:
        snprintf(text, sizeof(text), "a:%d/%d", v.pRefArray->length, v.pRefArray->refcount);
        return text;
    default: return "kind " + std::to_string(KindOf(&v));
    }
}

// The fast loop runs calls of bytecode scripts and their returns itself; each
// program gives what the checking loop gives, which runs every call and
// return through its handler: recursion, too few arguments, an end without
// return, an argument written by the callee, a value holding a reference
// returned through two calls, and a call the trace option sends to the
// handler.
TEST_F(VMCallTest, CallsAndReturnsMatchTheCheckingLoop)
{
    VMAsm fib;  // fib(n), with a leaf returning its argument
    fib.PushVar(-15, Arg(0)).PushD(2).Set(1, V, D).Branch(0xB8, 1);
    fib.PushVar(-15, Arg(0)).RetOf(V);
    fib.Label(1).PushVar(-15, Arg(0)).PushD(1).Bin(kCallSub, V, D).Call(FUNCTION_ID_SCRIPT_BASE, 1);
    fib.PushVar(-15, Arg(0)).PushD(2).Bin(kCallSub, V, D).Call(FUNCTION_ID_SCRIPT_BASE, 1);
    fib.Bin(kCallAdd, V, V).RetOf(V);
    int32_t fibId = AddScript("fib", fib, 1);
    VMAsm three;  // three(a, b, c): writes a, gives whether c is undefined
    three.PushD(9).PopVar(-15, Arg(0), D).PushVar(-15, Arg(2)).Break(-10).Conv(I, V).RetOf(V);
    int32_t threeId = AddScript("three", three, 3);
    VMAsm plain;  // no return
    plain.PushImm(1).PopZ(I);
    int32_t plainId = AddScript("plain", plain, 0);
    VMAsm same;  // same(x): x, through a local
    same.PushVar(-15, Arg(0)).PopVar(-7, 100000, V).PushVar(-7, 100000).RetOf(V);
    int32_t sameId = AddScript("same", same, 1);
    VMAsm twice;  // twice(x): same(same(x))
    twice.PushVar(-15, Arg(0)).Call(sameId, 1).Call(sameId, 1).RetOf(V);
    int32_t twiceId = AddScript("twice", twice, 1);

    struct Case {
        const char* name;
        std::function<void(VMAsm&)> code;
        bool trace;
    } cases[] = {
        {"fib(12)", [&](VMAsm& a) { a.PushD(12).Conv(D, V).Call(fibId, 1).Ret(); }, false},
        {"too few arguments", [&](VMAsm& a) { a.PushD(4).Conv(D, V).Call(threeId, 1).Ret(); }, false},
        {"argument kept", [&](VMAsm& a) {
             a.PushD(4).Conv(D, V).PopVar(-7, 100001, V).PushVar(-7, 100001).PushImm(0).PushImm(0);
             a.Conv(I, V).Conv(I, V).Call(threeId, 3).PopZ(V).PushVar(-7, 100001).Ret();
         }, false},
        {"no return", [&](VMAsm& a) { a.Call(plainId, 0).PushD(1).Bin(kCallAdd, V, D).Ret(); }, false},
        {"array through two calls", [&](VMAsm& a) { a.PushVar(-15, Arg(0)).Call(twiceId, 1).Ret(); }, false},
        {"traced", [&](VMAsm& a) { a.PushD(5).Conv(D, V).Call(fibId, 1).Ret(); }, true},
    };
    for (const Case& c : cases) {
        VMAsm a;
        c.code(a);
        std::string results[2];
        uint32_t branches[2];
        for (int32_t checking = 0; checking < 2; checking++) {
            g_VMCheckingLoop = checking == 1;
            g_VMTraceCalls = c.trace;
            g_VMBranchCount = 0;
            RValue array;
            RefArray* items = RValue_InitArray(&array);
            Array_Resize(items, 3);
            ConsoleCapture consoles;
            std::string error;
            RValue r = Run(a, 1, &array, 1, &error);
            results[checking] = error.empty() ? CallShow(r) : "!" + error;
            branches[checking] = g_VMBranchCount;
            RValue_Release(&r);
            RValue_Release(&array);
        }
        g_VMCheckingLoop = false;
        g_VMTraceCalls = false;
        EXPECT_EQ(results[0], results[1]) << c.name;
        EXPECT_EQ(branches[0], branches[1]) << c.name;
        EXPECT_EQ(results[0].rfind('!', 0), std::string::npos) << c.name << " " << results[0];
    }
}

TEST_F(VMCallTest, EndWithoutReturnYieldsZeroAndExitYieldsUndefined)
{
    VMAsm plain;
    plain.PushImm(1).PopZ(I);
    int32_t plainId = AddScript("plain", plain, 0);
    VMAsm exits;
    exits.PushD(4).Conv(D, V).Exit();
    int32_t exitId = AddScript("exits", exits, 0);
    VMAsm main;
    main.Call(plainId, 0).Ret();
    RValue r = Run(main);
    EXPECT_EQ(KindOf(&r), static_cast<uint32_t>(VALUE_NUMBER));
    EXPECT_EQ(r.val, 0.0);
    VMAsm main2;
    main2.Call(exitId, 0).Ret();
    r = Run(main2);
    EXPECT_EQ(KindOf(&r), static_cast<uint32_t>(VALUE_UNDEFINED));
}

TEST_F(VMCallTest, MissingArgumentsAreUndefinedAndTheFirstIsCopiedBack)
{
    // A callee of three declared arguments called with one: it writes
    // argument0 (its own copy) and returns whether argument2 is undefined.
    VMAsm callee;
    callee.PushD(9).PopVar(-15, Arg(0), D).PushVar(-15, Arg(2)).Break(-10).Conv(I, V).RetOf(V);
    int32_t id = AddScript("three", callee, 3);
    VMAsm main;
    main.PushD(1).Conv(D, V).PopVar(-15, Arg(0), V);  // the caller's argument0 = 1
    main.PushVar(-15, Arg(0)).Call(id, 1).PopZ(V);     // a call does not write back
    main.PushVar(-15, Arg(0)).Ret();
    RValue args[1];
    RValue_InitReal(&args[0], 5);
    RValue r = Run(main, 1, args);
    EXPECT_EQ(r.val, 1.0);

    // A run's entry: the declared three with one given; the given one is copied back.
    RValue result;
    RValue_InitUnset(&result);
    RValue_InitReal(&args[0], 5);
    ASSERT_TRUE(VM_ExecuteCode(scripts[0].code.get(), nullptr, nullptr, &result, 1, args));
    EXPECT_EQ(result.val, 1.0);  // argument2 undefined
    EXPECT_EQ(args[0].val, 9.0);
}

TEST_F(VMCallTest, DeepRecursionGrowsTheStackAndRunawayRecursionIsReported)
{
    // sum(n): n == 0 ? 0 : n + sum(n - 1), 3,000 deep: about 400 KB of frames.
    VMAsm sum;
    sum.PushVar(-15, Arg(0)).PushD(0).Set(3, V, D).Branch(0xB8, 1).PushD(0).Conv(D, V).RetOf(V);
    sum.Label(1).PushVar(-15, Arg(0)).PushVar(-15, Arg(0)).PushD(1).Bin(kCallSub, V, D);
    sum.Call(FUNCTION_ID_SCRIPT_BASE, 1).Bin(kCallAdd, V, V).RetOf(V);
    AddScript("sum", sum, 1);
    VMAsm main;
    main.PushD(3000).Conv(D, V).Call(FUNCTION_ID_SCRIPT_BASE, 1).Ret();
    RValue r = Run(main);
    EXPECT_EQ(r.val, 4501500.0);

    VMAsm runaway;
    runaway.Call(FUNCTION_ID_SCRIPT_BASE + 1, 0).RetOf(V);
    AddScript("runaway", runaway, 0);
    VMAsm main2;
    main2.Call(FUNCTION_ID_SCRIPT_BASE + 1, 0).Ret();
    std::string error;
    Run(main2, 0, nullptr, 0, &error);
    EXPECT_EQ(error, "Stack overflow in runaway");
}

int32_t s_builtinArgc = -1;
void F_CallSum(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    s_builtinArgc = argc;
    double total = 0;
    for (int32_t i = 0; i < argc; i++) total += args[i].val;
    RValue_InitReal(&result, total);
}

TEST_F(VMCallTest, BuiltinByIdReplacesItsArgumentsWithTheResult)
{
    const int32_t id = AddBuiltin("vm_call_sum", F_CallSum);
    // A marker under three arguments: after the call the result sits on the marker.
    VMAsm main;
    main.PushD(100).Conv(D, V);
    main.PushD(3).Conv(D, V).PushD(2).Conv(D, V).PushD(1).Conv(D, V).Call(id, 3);
    main.Bin(kCallAdd, V, V).Ret();
    RValue r = Run(main);
    EXPECT_EQ(s_builtinArgc, 3);
    EXPECT_EQ(r.val, 106.0);
}

TEST_F(VMCallTest, CallstackListsInterpretedAndCompiledFrames)
{
    const int32_t id = AddBuiltin("debug_get_callstack", F_DebugGetCallstack);
    VMAsm inner;
    inner.Call(id, 0).RetOf(V);
    int32_t innerId = AddScript("inner", inner, 0);
    VMAsm outer;
    outer.Call(innerId, 0).RetOf(V);
    int32_t outerId = AddScript("outer", outer, 0);
    VMAsm main;
    main.Call(outerId, 0).Ret();
    StackTraceScope compiled("compiled_caller", 4);
    RValue r = Run(main);
    ASSERT_EQ(KindOf(&r), static_cast<uint32_t>(VALUE_ARRAY));
    std::vector<std::string> got;
    for (int32_t i = 0; i < r.pRefArray->length; i++) {
        RValue* e = &r.pRefArray->items[i];
        got.push_back(KindOf(e) == VALUE_STRING ? TextOf(*e) : std::to_string(static_cast<int>(e->val)));
    }
    EXPECT_EQ(got, (std::vector<std::string>{"debug_get_callstack", "inner", "outer", "main", "compiled_caller:5", "0"}));
    RValue_Release(&r);

    // A maximum of one: the innermost entry and 0.
    RValue one, out;
    RValue_InitReal(&one, 1);
    RValue_InitUndefined(&out);
    F_DebugGetCallstack(out, nullptr, nullptr, 1, &one);
    ASSERT_EQ(out.pRefArray->length, 2);
    EXPECT_EQ(TextOf(out.pRefArray->items[0]), "compiled_caller:5");
    RValue_Release(&out);
}

RValue* ReturnSelf(CInstance* self, CInstance*, RValue* result, int32_t, RValue**)
{
    result->pObj = reinterpret_cast<ZBObjectBase*>(self);
    result->flags = 0;
    result->kind = VALUE_STRUCT;
    return result;
}

TEST_F(VMCallTest, CallvOnABoundMethodUsesItsSelf)
{
    RValue bound;
    JS_NewObject(&bound);
    RValue method;
    RValue_InitUndefined(&method);
    Method_Create(&method, ReturnSelf, bound.pObj);
    VMAsm main;
    main.PushD(5).Conv(D, V).PushVar(-15, Arg(0)).CallV(0).Ret();
    RValue args[1] = {method};
    RValue r = Run(main, 1, args);
    EXPECT_EQ(KindOf(&r), static_cast<uint32_t>(VALUE_STRUCT));
    EXPECT_EQ(r.pObj, bound.pObj);
}

// A callee that is an int64 names the function of its whole value: one past
// the int32 range names none, though its low word is a bytecode script's id.
TEST_F(VMCallTest, CallvOfAnInt64PastTheInt32RangeRunsNoScript)
{
    VMAsm seven;
    seven.PushD(7).RetOf(D);
    const int32_t id = AddScript("seven", seven, 0);
    for (const int64_t callee : {int64_t{id}, (int64_t{1} << 32) + id, -(int64_t{1} << 32) + id}) {
        SCOPED_TRACE(callee);
        VMAsm main;
        main.PushD(5).Conv(D, V).PushVar(-15, Arg(0)).CallV(0).Ret();
        RValue args[1];
        RValue_InitInt64(&args[0], callee);
        std::string error;
        RValue r = Run(main, 1, args, 0, &error);
        if (callee == id) {
            EXPECT_EQ(error, "");
            EXPECT_EQ(CallShow(r), "d:7");
        } else {
            EXPECT_NE(error.find("attempting to call invalid function with script index -1"), std::string::npos)
                << error;
        }
        RValue_Release(&r);
    }
}

// The count of its arguments and the sum of those that are numbers.
RValue* CountAndSum(CInstance*, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    double sum = 0;
    for (int32_t i = 0; i < argc; ++i)
        if (KindOf(args[i]) == VALUE_NUMBER) sum += args[i]->val;
    RValue_SetReal(result, argc * 1e6 + sum);
    return result;
}

// A native method called with more arguments than the call's local room
// holds gets them all.
TEST_F(VMCallTest, CallvOfANativeMethodPassesEveryArgument)
{
    RValue bound;
    JS_NewObject(&bound);
    RValue method;
    RValue_InitUndefined(&method);
    Method_Create(&method, CountAndSum, bound.pObj);
    constexpr int32_t kArgs = 300;
    VMAsm main;
    for (int32_t i = 1; i <= kArgs; ++i) main.PushD(i).Conv(D, V);
    main.PushD(5).Conv(D, V).PushVar(-15, Arg(0)).CallV(kArgs).Ret();
    RValue args[1] = {method};
    RValue r = Run(main, 1, args);
    ASSERT_EQ(KindOf(&r), static_cast<uint32_t>(VALUE_NUMBER));
    EXPECT_EQ(r.val, kArgs * 1e6 + kArgs * (kArgs + 1) / 2);
}

// A struct value (its object stays alive while the test holds the value).
RValue VMCallStruct()
{
    RValue v;
    JS_NewObject(&v);
    return v;
}

// A number result as "d:<value>", anything else by its kind.
std::string CallDescribe(const RValue& v)
{
    if (KindOf(&v) != VALUE_NUMBER) return "kind " + std::to_string(KindOf(&v));
    char text[64];
    snprintf(text, sizeof(text), "d:%.17g", v.val);
    return text;
}

void SetMember(ZBObjectBase* o, int32_t id, RValue value) { Variable_SetValue(o, id, NO_ARRAY_INDEX, &value); }

TEST_F(VMCallTest, ConstructorCallGivesSelfItsStaticStructAsPrototypeForTheCall)
{
    const int32_t member = 7;
    // Both read self.member: only the constructor sees its static struct's member.
    VMAsm body;
    body.PushVar(-1, member).RetOf(V);
    int32_t ctorId = AddScript("Point", body, 0);
    scripts.back().buffer->m_constructor = true;
    VMAsm plainBody;
    plainBody.PushVar(-1, member).RetOf(V);
    int32_t plainId = AddScript("plain", plainBody, 0);
    ZBObjectBase* statics = scripts[0].code->GetStaticStruct();
    RValue v;
    RValue_InitReal(&v, 42);
    SetMember(statics, member, v);

    RValue self = VMCallStruct(), before = VMCallStruct();
    self.pObj->m_prototype = before.pObj;
    VMAsm main;
    main.Call(ctorId, 0).Ret();
    std::vector<uint8_t> bytes = main.Bytes();
    VMBuffer buffer(bytes.data(), static_cast<int32_t>(bytes.size()), false);
    RValue r;
    RValue_InitUnset(&r);
    auto* selfInstance = reinterpret_cast<CInstance*>(self.pObj);
    EXPECT_EQ(ReportOf([&] { VM_ExecuteBuffer(&buffer, "main", selfInstance, selfInstance, &r, 0, nullptr); }), "");
    EXPECT_EQ(r.val, 42.0);
    EXPECT_EQ(self.pObj->m_prototype, before.pObj);  // restored on return

    VMAsm main2;
    main2.Call(plainId, 0).Ret();
    bytes = main2.Bytes();
    VMBuffer buffer2(bytes.data(), static_cast<int32_t>(bytes.size()), false);
    std::string error = ReportOf([&] { VM_ExecuteBuffer(&buffer2, "main", selfInstance, selfInstance, &r, 0, nullptr); });
    EXPECT_NE(error.find("not set before reading it"), std::string::npos) << error;
    EXPECT_EQ(self.pObj->m_prototype, before.pObj);
}

// The closure chain of scope -13: the locals' outer scope, its member 0, that
// object's member 1, then the member the id names.
struct ClosureChain {
    RValue outer = VMCallStruct(), holder = VMCallStruct(), record = VMCallStruct();
    ClosureChain()
    {
        SetMember(outer.pObj, 0, holder);
        SetMember(holder.pObj, 1, record);
        RValue v;
        RValue_InitReal(&v, 42);
        SetMember(record.pObj, 3, v);
    }
};

TEST_F(VMCallTest, ClosureScopeReadsAndWritesThroughTheOuterScopeChain)
{
    const int32_t outer1 = (1 << 8) | 3, outer2 = (2 << 8) | 3;
    struct Case {
        const char* what;
        std::function<void(VMAsm&)> code;
        std::string result;  // or the reported message
    };
    const Case cases[] = {
        {"read one scope out", [&](VMAsm& a) { a.PushVar(-13, outer1).Ret(); }, "d:42"},
        {"write then read", [&](VMAsm& a) { a.PushD(5).Conv(D, V).PopVar(-13, outer1, V).PushVar(-13, outer1).Ret(); },
         "d:5"},
        {"argument at depth 0", [&](VMAsm& a) { a.PushVar(-13, 0).Ret(); }, "d:9"},
        {"write argument 0", [&](VMAsm& a) { a.PushD(6).Conv(D, V).PopVar(-13, 0, V).PushVar(-13, 0).Ret(); }, "d:6"},
        {"chain ends early", [&](VMAsm& a) { a.PushVar(-13, outer2).Ret(); },
         "!Unable to find any instance for argument scope '3 / 2'"},
        {"write past the chain", [&](VMAsm& a) { a.PushD(1).Conv(D, V).PopVar(-13, outer2, V).PushD(0).Ret(); },
         "!Unable to find any instance for argument scope '3 / 2'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClosureChain chain;
        VMAsm a;
        c.code(a);
        AddScript("closure", a, 1);
        RValue args[1];
        RValue_InitReal(&args[0], 9);
        RValue r;
        RValue_InitUnset(&r);
        std::string error = ReportOf([&] {
            VMMethodCall call;
            call.outer = chain.outer.pObj;
            VM_ExecuteMethod(scripts.back().code.get(), nullptr, nullptr, &r, 1, args, call);
        });
        EXPECT_EQ(error.empty() ? CallDescribe(r) : "!" + error, c.result);
        RValue_Release(&r);
    }
}

TEST_F(VMCallTest, MethodsOverInterpretedScriptsRunWithTheirCapturedScope)
{
    // The script reads a member of its captured scope's chain and self.member.
    VMAsm body;
    body.PushVar(-13, (1 << 8) | 3).PushVar(-1, 7).Bin(kCallAdd, V, V).RetOf(V);
    AddScript("txs_Script_closure", body, 0);
    CScript script;
    script.m_name = "txs_Script_closure";
    script.m_code = scripts.back().code.release();
    ClosureChain chain;
    RValue bound = VMCallStruct(), v;
    RValue_InitReal(&v, 100);
    SetMember(bound.pObj, 7, v);
    RValue method;
    RValue_InitUndefined(&method);
    CScriptRef* m = Method_NewEmpty(&method);
    m->m_script = &script;
    RValue_CopyConstruct(&m->m_kept, &chain.outer);
    RValue_CopyConstruct(&m->m_boundSelf, &bound);

    // From native code (Method_CallValue) and by callv inside a run.
    RValue r;
    RValue_InitUndefined(&r);
    Method_CallValue(nullptr, nullptr, &r, 0, &method, nullptr);
    EXPECT_EQ(CallDescribe(r), "d:142");
    VMAsm main;
    main.PushD(5).Conv(D, V).PushVar(-15, Arg(0)).CallV(0).Ret();
    RValue args[1] = {method};
    r = Run(main, 1, args);
    EXPECT_EQ(CallDescribe(r), "d:142");
}

TEST_F(VMCallTest, NewWithABytecodeConstructorBuildsAStructOverItsStaticStruct)
{
    EnterBuiltinArea(BUILTIN_AREA_ZABRO);
    int32_t newId = Function_FindBuiltin("@@NewTXSObject@@");
    ASSERT_GE(newId, 0);
    // self.a = 5; self.b = self.shared (found on the static struct).
    VMAsm body;
    body.PushD(5).Conv(D, V).PopVar(-1, 7, V).PushVar(-1, 8).PopVar(-1, 9, V);
    AddScript("txs_Script_Point", body, 0);
    CScript script;
    script.m_name = "txs_Script_Point";
    script.m_code = scripts.back().code.release();
    ZBObjectBase* statics = script.m_code->GetStaticStruct();
    RValue one;
    RValue_InitReal(&one, 1);
    SetMember(statics, 8, one);
    RValue ctor;
    RValue_InitUndefined(&ctor);
    CScriptRef* m = Method_NewEmpty(&ctor);
    m->m_script = &script;
    m->m_name = script.m_name;
    m->m_flags |= OBJECT_FLAG_CONSTRUCTOR;
    m->m_staticStruct = statics;

    RValue made;
    RValue_InitUndefined(&made);
    Builtin_Call(nullptr, nullptr, made, 1, newId, std::vector<RValue*>{&ctor}.data());
    ASSERT_EQ(KindOf(&made), static_cast<uint32_t>(VALUE_STRUCT));
    EXPECT_EQ(made.pObj->m_prototype, statics);
    RValue a, b;
    RValue_InitUnset(&a);
    RValue_InitUnset(&b);
    Variable_GetValue(made.pObj, 7, NO_ARRAY_INDEX, &a, false, false);
    Variable_GetValue(made.pObj, 9, NO_ARRAY_INDEX, &b, false, false);
    EXPECT_EQ(CallDescribe(a), "d:5");
    EXPECT_EQ(CallDescribe(b), "d:1");
    RValue_Release(&made);
    RValue_Release(&ctor);
}

int32_t s_extensionId = -1;
bool ExtensionCall(CInstance*, CInstance*, int32_t id, int32_t argc, RValue* args, RValue* result)
{
    if (id != 3 && id != 0) return false;
    s_extensionId = id;
    RValue_InitReal(result, args[0].val * 10 + argc);
    return true;
}

TEST_F(VMCallTest, ExtensionCallsGoThroughTheExtensionModule)
{
    g_VMExtensionCallHook = ExtensionCall;
    VMAsm main;
    main.PushD(100).Conv(D, V).PushD(4).Conv(D, V).PushD(2).Conv(D, V);
    main.Call(FUNCTION_ID_EXTENSION_BASE + 3, 2).Bin(kCallAdd, V, V).Ret();
    RValue r = Run(main);
    EXPECT_EQ(s_extensionId, 3);
    EXPECT_EQ(r.val, 122.0);  // 2 * 10 + 2 on the marker 100
    VMAsm unknown;
    unknown.Call(FUNCTION_ID_EXTENSION_BASE + 4, 0).Ret();
    std::string error;
    Run(unknown, 0, nullptr, 0, &error);
    EXPECT_EQ(error, "DoCall :: extension function 4 is not available");
    // The first extension function is 500000 itself, not a script.
    VMAsm first;
    first.PushD(7).Conv(D, V).Call(FUNCTION_ID_EXTENSION_BASE, 1).Ret();
    s_extensionId = -1;
    error.clear();
    Run(first, 0, nullptr, 0, &error);
    EXPECT_EQ(error, "");
    EXPECT_EQ(s_extensionId, 0);
    g_VMExtensionCallHook = nullptr;
}

TEST_F(VMCallTest, TraceSwitchWritesEachRunAndScriptCall)
{
    VMAsm inner;
    inner.PushD(1).Conv(D, V).RetOf(V);
    int32_t innerId = AddScript("inner", inner, 0);
    VMAsm main;
    main.Call(innerId, 0).Ret();
    ConsoleCapture capture;
    g_VMTraceCalls = true;
    Run(main);
    g_VMTraceCalls = false;
    g_DebugVMTrace = true;  // the interpreter trace flag ("-vmtrace") writes nothing itself
    Run(main);
    g_DebugVMTrace = false;
    EXPECT_EQ(std::string(capture.error.Text()), "script = main\nscript call = inner\n");
}

// A method value over an interpreted script, kept alive with the test.
struct InterpretedMethod {
    CScript script;
    RValue value;
    CScriptRef* ref = nullptr;
    InterpretedMethod(VMCallTest& t, const char* name, VMAsm& body, int32_t argCount)
    {
        t.AddScript(name, body, argCount);
        script.m_name = name;
        script.m_code = t.scripts.back().code.release();
        RValue_InitUndefined(&value);
        ref = Method_NewEmpty(&value);
        ref->m_script = &script;
    }
    VMBuffer* Buffer() { return static_cast<VMBuffer*>(script.m_code->m_vmBuffer); }
    ~InterpretedMethod() { RValue_Release(&value); }
};

TEST_F(VMCallTest, CallvPlacesBoundArgumentsFirstAndFillsUpToTheMethodsLength)
{
    // argument0 * 100 + argument1 * 10 + argument2; then argument3 = 7 (a write
    // inside the argument count only) and the sum + argument3.
    VMAsm body;
    body.PushVar(-15, Arg(0)).PushD(100).Bin(0x08, V, D);
    body.PushVar(-15, Arg(1)).PushD(10).Bin(0x08, V, D).Bin(kCallAdd, V, V);
    body.PushVar(-15, Arg(2)).Bin(kCallAdd, V, V);
    body.PushD(7).Conv(D, V).PopVar(-15, Arg(3), V).PushVar(-15, Arg(3)).Bin(kCallAdd, V, V).RetOf(V);
    InterpretedMethod m(*this, "txs_Script_sum", body, 0);
    RValue bound = VMCallStruct();
    RValue_CopyConstruct(&m.ref->m_boundSelf, &bound);
    RValue boundArgs;
    RefArray* items = RValue_InitArray(&boundArgs);
    Array_Resize(items, 2);
    RValue_InitReal(&items->items[0], 1);
    RValue_InitReal(&items->items[1], 2);
    m.ref->AddRValue("[[BoundArgs]]", &boundArgs, 7);
    m.ref->AddInt("length", 4, 0);

    VMAsm main;
    main.PushD(3).Conv(D, V).PushD(0).Conv(D, V).PushVar(-15, Arg(0)).CallV(1).Ret();
    RValue args[1] = {m.value};
    std::string error;
    RValue r = Run(main, 1, args, 0, &error);
    EXPECT_EQ(error, "");
    EXPECT_EQ(CallDescribe(r), "d:130");  // 1, 2, 3 and the fourth filled in

    // Unbound: no bound arguments, whatever the member holds; without a
    // "length" past the count, argument3 cannot be written.
    RValue_Release(&m.ref->m_boundSelf);
    RValue_InitUndefined(&m.ref->m_boundSelf);
    m.ref->AddInt("length", 0, 0);
    VMAsm three;
    three.PushD(3).Conv(D, V).PushD(2).Conv(D, V).PushD(1).Conv(D, V).PushD(0).Conv(D, V);
    three.PushVar(-15, Arg(0)).CallV(3).Ret();
    Run(three, 1, args, 0, &error);
    EXPECT_NE(error.find("Variable set failed"), std::string::npos) << error;
    m.ref->AddInt("length", 4, 0);
    r = Run(three, 1, args, 0, &error);
    EXPECT_EQ(CallDescribe(r), "d:130");
    RValue_Release(&boundArgs);
}

TEST_F(VMCallTest, CodeFlagsForLocals)
{
    // local = 5; return local.
    VMAsm body;
    body.PushD(5).Conv(D, V).PopVar(-7, 100000, V).PushVar(-7, 100000).RetOf(V);
    int32_t id = AddScript("txs_Script_local", body, 0);
    VMAsm main;
    main.Call(id, 0).Ret();
    std::string error;
    EXPECT_EQ(CallDescribe(Run(main, 0, nullptr, 0, &error)), "d:5");
    // Marked to run without locals: the write is dropped and the read finds nothing.
    scripts.back().buffer->m_flags = VM_CODE_NO_LOCALS;
    Run(main, 0, nullptr, 0, &error);
    EXPECT_NE(error.find("Variable Get -7"), std::string::npos) << error;

    // A method call's locals are freed at its return unless the code keeps
    // them: the collector then owns them. A call from native code that makes
    // an arguments object (code that uses it) leaves the locals, that object
    // and its backing object to the collector too; callv makes none.
    InterpretedMethod m(*this, "txs_Script_keeper", body, 0);
    VMAsm callv;
    callv.PushD(0).Conv(D, V).PushVar(-15, Arg(0)).CallV(0).Ret();
    RValue args[1] = {m.value};
    auto liveAfterCall = [&](int32_t flags) {
        m.Buffer()->m_flags = flags;
        int32_t before = g_GCObjectTable.count;
        RValue r = Run(callv, 1, args, 0, &error);
        EXPECT_EQ(CallDescribe(r), "d:5");
        int32_t after = g_GCObjectTable.count;
        RValue r2;
        RValue_InitUndefined(&r2);
        Method_CallValue(nullptr, nullptr, &r2, 0, &m.value, nullptr);  // the native path
        EXPECT_EQ(CallDescribe(r2), "d:5");
        return after - before + (g_GCObjectTable.count - after) * 100;
    };
    EXPECT_EQ(liveAfterCall(0), 0);
    EXPECT_EQ(liveAfterCall(VM_CODE_KEEPS_LOCALS), 101);
    EXPECT_EQ(liveAfterCall(VM_CODE_USES_ARGUMENTS), 300);
}

// What the running code's arguments object holds, seen from a built-in the
// code calls: its class, "length", backing slot count, first element and
// whether its "callee" is the method.
std::string* s_argumentsSeen = nullptr;
void F_CallSeeArguments(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    RValue_InitUndefined(&result);
    ZBObjectBase* a = g_pVMCurrent ? VM_ArgumentsObject(g_pVMCurrent) : nullptr;
    if (s_argumentsSeen == nullptr) return;
    if (a == nullptr) {
        *s_argumentsSeen = "none";
        return;
    }
    RValue length, first, callee, backing;
    JS_GetProperty(a, &length, "length");
    JS_GetProperty(a, &first, "0");
    JS_GetProperty(a, &callee, "callee");
    RValue_InitUnset(&backing);
    if (RValue* b = a->SlotById(1)) backing = *b;
    char text[160];
    snprintf(text, sizeof(text), "%s length %g backing %u first %s callee %p", a->m_className, length.val,
             KindOf(&backing) == VALUE_STRUCT ? backing.pObj->m_directCapacity : 0u,
             KindOf(&first) == VALUE_STRING ? RValue_GetText(&first) : RValue_KindName(&first),
             KindOf(&callee) == VALUE_STRUCT ? static_cast<void*>(callee.pObj) : nullptr);
    *s_argumentsSeen = text;
    RValue_Release(&length);
    RValue_Release(&first);
    RValue_Release(&callee);
}

// A method over a bytecode script called from native code (JS_CallMethod):
// the arguments filled up to its "length", an arguments object for code that
// uses it (none for callv or without the flag), and the same for an
// accessor's getter, which is not filled up and frees its locals. The
// callee's writes to a filled-in argument are released with the call.
TEST_F(VMCallTest, NativeCallsOfBytecodeMethodsFillArgumentsAndMakeTheArgumentsObject)
{
    const int32_t see = AddBuiltin("vm_call_see_arguments", F_CallSeeArguments);
    // see(); argument2 = argument0 (a string: a counted reference in a
    // filled-in place); whether argument1 is undefined.
    VMAsm body;
    body.Call(see, 0).PopZ(V);
    body.PushVar(-15, Arg(0)).PopVar(-15, Arg(2), V);
    body.PushVar(-15, Arg(1)).Break(-10).Conv(I, V).RetOf(V);
    InterpretedMethod m(*this, "txs_Script_args", body, 0);
    m.ref->AddInt("length", 3, 0);
    RValue holder = VMCallStruct();  // the shared prototype made before anything is counted
    std::string seen;
    s_argumentsSeen = &seen;
    struct Case {
        const char* name;
        int32_t flags;
        std::string seen;
        int32_t objects;  // left to the collector
    } cases[] = {
        {"plain", 0, "none", 0},
        {"uses arguments", VM_CODE_USES_ARGUMENTS, "", 3},
    };
    char expected[160];
    snprintf(expected, sizeof(expected), "Arguments length 1 backing 3 first text callee %p", static_cast<void*>(m.ref));
    cases[1].seen = expected;
    for (const Case& c : cases) {
        m.Buffer()->m_flags = c.flags;
        RValue arg;
        RValue_InitString(&arg, "text");
        RefString* text = arg.pRefString;
        seen.clear();
        const int32_t before = g_GCObjectTable.count, references = text->count.load();
        RValue r;
        RValue_InitUndefined(&r);
        std::string error = ReportOf([&] { JS_CallMethod(nullptr, nullptr, &r, m.ref, 1, &arg); });
        EXPECT_EQ(error, "") << c.name;
        EXPECT_EQ(CallDescribe(r), "d:1") << c.name;  // argument1 filled in as undefined
        EXPECT_EQ(seen, c.seen) << c.name;
        EXPECT_EQ(g_GCObjectTable.count - before, c.objects) << c.name;
        EXPECT_EQ(text->count.load(), references + (c.objects ? 1 : 0)) << c.name;  // + the backing object's copy
        RValue_Release(&r);
        RValue_Release(&arg);
    }

    // callv of the same method makes no arguments object.
    m.Buffer()->m_flags = VM_CODE_USES_ARGUMENTS;
    seen.clear();
    VMAsm callv;
    callv.PushD(0).Conv(D, V).PushD(0).Conv(D, V).PushVar(-15, Arg(0)).CallV(1).Ret();
    RValue args[1] = {m.value};
    std::string error;
    EXPECT_EQ(CallDescribe(Run(callv, 1, args, 0, &error)), "d:1");
    EXPECT_EQ(error, "");
    EXPECT_EQ(seen, "none");

    // The getter of an accessor pair over the method: no arguments, none filled
    // in, an arguments object of length 0; its locals are not kept.
    VMAsm getterBody;
    getterBody.Call(see, 0).PopZ(V).PushD(0).Conv(D, V).PopVar(-7, 100000, V).PushD(7).Conv(D, V).RetOf(V);
    InterpretedMethod getter(*this, "txs_Script_getter", getterBody, 0);
    getter.ref->AddInt("length", 3, 0);
    getter.Buffer()->m_flags = VM_CODE_USES_ARGUMENTS;
    RValue pair;
    pair.pObj = ZBObjectBase_Alloc(2, VALUE_UNSET, OBJECT_KIND_ACCESSOR_PAIR, false);
    pair.flags = 0;
    pair.kind = VALUE_STRUCT;
    RValue* slot = pair.pObj->SlotById(0);
    slot->pObj = getter.ref;
    slot->kind = VALUE_ACCESSOR;
    seen.clear();
    int32_t before = g_GCObjectTable.count;
    RValue got;
    RValue_InitUndefined(&got);
    JS_CallAccessorGetter(holder.pObj, &got, &pair);
    EXPECT_EQ(CallDescribe(got), "d:7");
    snprintf(expected, sizeof(expected), "Arguments length 0 backing 3 first undefined callee %p", static_cast<void*>(getter.ref));
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(g_GCObjectTable.count - before, 2);  // the arguments object and its backing object
    s_argumentsSeen = nullptr;
}

// A compiled script: argument0 * 2 + the argument count.
RValue* TwiceScript(CInstance*, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    RValue_InitReal(result, RValue_AsReal(args[0]) * 2 + argc);
    return result;
}

TEST_F(VMCallTest, BytecodeCallsCompiledScriptsById)
{
    static CompiledFunctionEntry row{"txs_Script_twice", reinterpret_cast<TCompiledFunction>(TwiceScript), nullptr};
    VMTestScript s;
    s.code = std::make_unique<CCode>(0x3FFFFFF0, 0);
    s.code->m_name = row.name;
    s.code->m_row = &row;
    scripts.push_back(std::move(s));
    int32_t id = FUNCTION_ID_SCRIPT_BASE + static_cast<int32_t>(scripts.size()) - 1;
    VMAsm main;
    main.PushD(100).Conv(D, V);  // a marker under the call
    main.PushD(9).Conv(D, V).PushD(20).Conv(D, V).Call(id, 2).Bin(kCallAdd, V, V).Ret();
    std::string error;
    RValue r = Run(main, 0, nullptr, 0, &error);
    EXPECT_EQ(error, "");
    EXPECT_EQ(CallDescribe(r), "d:142");  // 100 + 20 * 2 + 2
    // Through the script-number form (499999) too.
    VMAsm byNumber;
    byNumber.PushD(20).Conv(D, V).PushD(id).Conv(D, V);
    byNumber.Call(FUNCTION_ID_EXTENSION_BASE - 1, 2).Ret();
    EXPECT_EQ(CallDescribe(Run(byNumber)), "d:41");
}

CCode* s_otherTableEntry = nullptr;
CCode* OtherTableCode(int32_t index) { return index == 0 ? s_otherTableEntry : nullptr; }

// A call site keeps the entry its script index found, and looks the index up
// again once an entry is made or deleted or the resolver is replaced; a kept
// entry that has lost its bytecode takes the handler. The same prepared
// caller runs at each step, in the fast loop and in the checking loop.
TEST_F(VMCallTest, CallSitesFindTheirScriptAgainWhenEntriesChange)
{
    auto giving = [](double v) {
        VMAsm a;
        a.PushD(v).Conv(D, V).RetOf(V);
        return a;
    };
    VMAsm first = giving(1);
    const int32_t id = AddScript("first", first, 0);
    VMAsm main;
    main.Call(id, 0).Ret();
    std::vector<uint8_t> bytes = main.Bytes();
    VMBuffer caller(bytes.data(), static_cast<int32_t>(bytes.size()), false);
    auto run = [&]() {
        std::string results[2];
        for (int32_t checking = 0; checking < 2; checking++) {
            g_VMCheckingLoop = checking == 1;
            RValue r;
            RValue_InitUnset(&r);
            std::string error = ReportOf([&] { VM_ExecuteBuffer(&caller, "main", nullptr, nullptr, &r, 0, nullptr); });
            results[checking] = error.empty() ? CallShow(r) : "!" + error;
            RValue_Release(&r);
        }
        g_VMCheckingLoop = false;
        EXPECT_EQ(results[0], results[1]);
        return results[0];
    };
    EXPECT_EQ(run(), "d:1");
    // The entry replaced (the old one deleted) by one that gives 2.
    VMAsm second = giving(2);
    AddScript("second", second, 0);
    std::swap(scripts[0], scripts[1]);
    scripts.pop_back();
    EXPECT_EQ(run(), "d:2");
    // Another table.
    VMAsm third = giving(3);
    AddScript("third", third, 0);
    s_otherTableEntry = scripts[1].code.get();
    VM_SetScriptResolver(OtherTableCode);
    EXPECT_EQ(run(), "d:3");
    AttachScripts(scripts.size());  // back to the fixture's table
    EXPECT_EQ(run(), "d:2");
    // The kept entry without bytecode: nothing runs.
    scripts[0].code->m_vmBuffer = nullptr;
    EXPECT_EQ(run(), "undefined");
    scripts[0].code->m_vmBuffer = scripts[0].buffer.get();
    EXPECT_EQ(run(), "d:2");
    s_otherTableEntry = nullptr;
}

}  // namespace

namespace {

struct VMTryTest : VMCallTest {
    int32_t hook = -1, unhook = -1, thrower = -1, finishCatch = -1, finishFinally = -1;
    void SetUp() override
    {
        VMCallTest::SetUp();
        const VMTryRows rows = VMTryRows_Enter();
        hook = rows.hook;
        unhook = rows.unhook;
        thrower = rows.thrower;
        finishCatch = rows.finishCatch;
        finishFinally = rows.finishFinally;
    }
    void TearDown() override
    {
        Exception_Reset();
        VMCallTest::TearDown();
    }
    // try { body } catch (e) { result = e } (or finally only); then result.
    VMAsm TryBlock(const std::function<void(VMAsm&)>& body, bool withCatch)
    {
        const int32_t caught = 100000 + 77;
        VMAsm a;
        a.PushD(-1).Conv(D, V);  // the result stays -1 unless a catch runs
        a.PopVar(-7, caught, V);
        if (withCatch) a.PushD(-1).Conv(D, V).PushOffsetOf(1).Conv(D, V);
        else a.PushOffsetOf(1).Conv(D, V).PushD(-1).Conv(D, V);
        a.Call(hook, 2).PopZ(V);
        body(a);
        a.Call(unhook, 0).PopZ(V).Branch(0xB6, 2);
        a.Label(1).PopVar(-7, caught, V);
        a.Call(withCatch ? finishCatch : finishFinally, 0).PopZ(V).Call(unhook, 0).PopZ(V);
        a.Label(2).PushVar(-7, caught).Ret();
        return a;
    }
};

TEST_F(VMTryTest, CatchesThrowsFromThisFrameFromCalleesAndEngineErrors)
{
    auto throw42 = [&](VMAsm& a) { a.PushD(42).Conv(D, V).Call(thrower, 1).PopZ(V); };
    VMAsm same = TryBlock(throw42, true);
    RValue r = Run(same);
    EXPECT_EQ(r.val, 42.0);

    // Two calls deep: the inner frames are popped and the outer one resumes.
    VMAsm deep;
    throw42(deep);
    deep.PushD(1).Conv(D, V).RetOf(V);
    int32_t deepId = AddScript("deep", deep, 2);
    VMAsm middle;
    middle.Call(deepId, 0).RetOf(V);
    int32_t middleId = AddScript("middle", middle, 0);
    VMAsm outer = TryBlock([&](VMAsm& a) { a.PushD(5).Conv(D, V).Call(middleId, 1).PopZ(V); }, true);
    RValue args[1];
    RValue_InitReal(&args[0], 3);
    r = Run(outer, 1, args);
    EXPECT_EQ(r.val, 42.0);

    // An interpreter error inside the block is caught as its error value.
    VMAsm error = TryBlock([](VMAsm& a) { a.PushI(1).PushI(0).Bin(0x09, I, I).PopZ(I); }, true);
    r = Run(error);
    EXPECT_EQ(KindOf(&r), static_cast<uint32_t>(VALUE_STRUCT));
    RValue_Release(&r);
}

// A try block inside a called script catches in that call's frame; the next
// call, whose frame takes the same place on the stack, holds no try block of
// its own, and its throw goes out to the caller's catch.
TEST_F(VMTryTest, ACallsTryBlockStaysWithItsFrame)
{
    VMAsm guarded = TryBlock([&](VMAsm& a) { a.PushVar(-15, Arg(0)).Call(thrower, 1).PopZ(V); }, true);
    const int32_t guardedId = AddScript("guarded", guarded, 1);
    VMAsm rethrow;
    rethrow.PushVar(-15, Arg(0)).PushD(1).Bin(0x0C, V, D).Call(thrower, 1).PopZ(V);
    rethrow.PushD(0).Conv(D, V).RetOf(V);
    const int32_t rethrowId = AddScript("rethrow", rethrow, 1);
    VMAsm outer = TryBlock(
        [&](VMAsm& a) { a.PushD(42).Conv(D, V).Call(guardedId, 1).Call(rethrowId, 1).PopZ(V); }, true);
    for (int32_t checking = 0; checking < 2; checking++) {
        g_VMCheckingLoop = checking == 1;
        std::string error;
        RValue r = Run(outer, 0, nullptr, 0, &error);
        EXPECT_EQ(error, "") << checking;
        EXPECT_EQ(r.val, 43.0) << checking;  // 42 caught inside, given back and thrown again plus 1
        RValue_Release(&r);
    }
    g_VMCheckingLoop = false;
}

TEST_F(VMTryTest, FinallyOnlyRunsThenThrowsOutward)
{
    VMAsm a = TryBlock([&](VMAsm& b) { b.PushD(42).Conv(D, V).Call(thrower, 1).PopZ(V); }, false);
    std::string error;
    Run(a, 0, nullptr, 0, &error);
    EXPECT_EQ(error, "Unable to find a handler for exception 42\n");
    // Without a try block a throw is reported the same way.
    VMAsm plain;
    plain.PushD(7).Conv(D, V).Call(thrower, 1).Ret();
    Run(plain, 0, nullptr, 0, &error);
    EXPECT_EQ(error, "Unable to find a handler for exception 7\n");
}

}  // namespace

namespace {

// try { try { throw 42 } catch (e) { throw e + 1 } } catch (e) { result = e }:
// the inner catch's throw goes to the outer catch, in the same frame and from
// a called script's catch out to its caller's.
TEST_F(VMTryTest, ARethrowFromAnInnerCatchReachesTheOuterCatch)
{
    const int32_t inner = 100000 + 78;
    auto rethrowingTry = [&](VMAsm& a) {
        a.PushD(-1).Conv(D, V).PushOffsetOf(11).Conv(D, V).Call(hook, 2).PopZ(V);
        a.PushD(42).Conv(D, V).Call(thrower, 1).PopZ(V);
        a.Call(unhook, 0).PopZ(V).Branch(0xB6, 12);
        a.Label(11).PopVar(-7, inner, V);
        a.Call(finishCatch, 0).PopZ(V);
        a.PushVar(-7, inner).PushD(1).Bin(0x0C, V, D).Call(thrower, 1).PopZ(V);
        a.Call(unhook, 0).PopZ(V);
        a.Label(12);
    };
    VMAsm same = TryBlock(rethrowingTry, true);
    VMAsm callee;
    rethrowingTry(callee);
    callee.PushD(0).Conv(D, V).RetOf(V);
    const int32_t calleeId = AddScript("rethrowing", callee, 0);
    VMAsm caller = TryBlock([&](VMAsm& a) { a.Call(calleeId, 0).PopZ(V); }, true);
    for (VMAsm* code : {&same, &caller}) {
        for (int32_t checking = 0; checking < 2; checking++) {
            g_VMCheckingLoop = checking == 1;
            std::string error;
            RValue r = Run(*code, 0, nullptr, 0, &error);
            EXPECT_EQ(error, "") << checking;
            EXPECT_EQ(r.val, 43.0) << checking;
            RValue_Release(&r);
        }
    }
    g_VMCheckingLoop = false;
}

}  // namespace

namespace {

// try { try { throw 42 } finally { } } catch (e) { result = e }: the value the
// inner finally throws on goes to the outer catch of the same frame.
TEST_F(VMTryTest, AFinallyThrowsOnToTheOuterCatch)
{
    const int32_t inner = 100000 + 79;
    VMAsm a = TryBlock(
        [&](VMAsm& b) {
            b.PushOffsetOf(21).Conv(D, V).PushD(-1).Conv(D, V).Call(hook, 2).PopZ(V);
            b.PushD(42).Conv(D, V).Call(thrower, 1).PopZ(V);
            b.Call(unhook, 0).PopZ(V).Branch(0xB6, 22);
            b.Label(21).PopVar(-7, inner, V);
            b.Call(finishFinally, 0).PopZ(V).Call(unhook, 0).PopZ(V);
            b.Label(22);
        },
        true);
    for (int32_t checking = 0; checking < 2; checking++) {
        g_VMCheckingLoop = checking == 1;
        std::string error;
        RValue r = Run(a, 0, nullptr, 0, &error);
        EXPECT_EQ(error, "") << checking;
        EXPECT_EQ(r.val, 42.0) << checking;
        RValue_Release(&r);
    }
    g_VMCheckingLoop = false;
}

}  // namespace

namespace {

std::vector<ZBObjectBase*>* s_tryWithObjects = nullptr;

int32_t TryWithForEach(int32_t, uint32_t, bool (*visit)(ZBObjectBase*, void*), void* ctx)
{
    for (ZBObjectBase* o : *s_tryWithObjects)
        if (!visit(o, ctx)) break;
    return static_cast<int32_t>(s_tryWithObjects->size());
}

// try { with (all) { throw <the visit count> } } catch (e) { result = e }
// over one to three objects: the throw leaves the with body at its first
// object, the record (and the instance array of three) goes, and self is the
// one the try block began with.
TEST_F(VMTryTest, AThrowLeavesAWithBodyForTheCatch)
{
    VariableInstanceHooks saved = g_VariableInstanceHooks;
    g_VariableInstanceHooks.forEach = TryWithForEach;
    RValue selfValue;
    JS_NewObject(&selfValue);
    GC_AddRoot(selfValue.pObj);
    const int32_t mark = Code_Variable_Lookup("vm_try_with_mark");
    for (size_t count : {1u, 2u, 3u}) {
        std::vector<ZBObjectBase*> objects;
        std::vector<RValue> held(count);
        for (size_t i = 0; i < count; i++) {
            JS_NewObject(&held[i]);
            GC_AddRoot(held[i].pObj);
            objects.push_back(held[i].pObj);
        }
        s_tryWithObjects = &objects;
        VMAsm a = TryBlock(
            [&](VMAsm& b) {
                b.PushImm(-3).PushEnv(32).Label(31);
                b.PushD(static_cast<double>(count)).Conv(D, V).Call(thrower, 1).PopZ(V);
                b.Label(32).PopEnv(31);
            },
            true);
        // After the catch, self marks itself: it must be the object the run began with.
        a.words.pop_back();  // the block's return
        a.PopVar(-7, 100000 + 80, V).PushD(1).PopVar(-1, mark, D).PushVar(-7, 100000 + 80).Ret();
        std::vector<uint8_t> bytes = a.Bytes();
        VMBuffer buffer(bytes.data(), static_cast<int32_t>(bytes.size()), false);
        auto* self = reinterpret_cast<CInstance*>(selfValue.pObj);
        for (int32_t checking = 0; checking < 2; checking++) {
            g_VMCheckingLoop = checking == 1;
            RValue r;
            RValue_InitUnset(&r);
            std::string error = ReportOf([&] { VM_ExecuteBuffer(&buffer, "main", self, self, &r, 0, nullptr); });
            EXPECT_EQ(error, "") << count << " " << checking;
            EXPECT_EQ(r.val, static_cast<double>(count)) << count << " " << checking;
            RValue_Release(&r);
        }
        g_VMCheckingLoop = false;
        RValue* m = selfValue.pObj->LookupOwnSlot(mark);
        EXPECT_TRUE(m && KindOf(m) == VALUE_NUMBER) << count;
        for (ZBObjectBase* o : objects) {
            RValue* om = o->LookupOwnSlot(mark);
            EXPECT_FALSE(om && KindOf(om) == VALUE_NUMBER) << count;
        }
        for (RValue& h : held) {
            GC_RemoveRoot(h.pObj);
            RValue_Release(&h);
        }
    }
    GC_RemoveRoot(selfValue.pObj);
    RValue_Release(&selfValue);
    s_tryWithObjects = nullptr;
    g_VariableInstanceHooks = saved;
}

}  // namespace

namespace {

// try { new undefinedThing() } catch (e) { result = e }: the catch gets the
// ReferenceError object itself, as it gets a thrown value.
TEST_F(VMTryTest, AReferenceErrorIsCaughtAsTheErrorObject)
{
    static const char* const kNewRow[] = {"@@new@@"};
    Function_AddNames(kNewRow, 1);
    int32_t newRow = -1;
    Function_Find("@@new@@", &newRow);
    ASSERT_GE(newRow, 0);
    VMAsm a = TryBlock([&](VMAsm& b) { b.Call(newRow, 0).PopZ(V); }, true);
    for (int32_t checking = 0; checking < 2; checking++) {
        g_VMCheckingLoop = checking == 1;
        std::string error;
        RValue r = Run(a, 0, nullptr, 0, &error);
        EXPECT_EQ(error, "") << checking;
        ASSERT_EQ(KindOf(&r), static_cast<uint32_t>(VALUE_STRUCT)) << checking;
        RValue* name = r.pObj->FindValue("name");
        RValue* message = r.pObj->FindValue("message");
        EXPECT_STREQ(name ? RValue_GetText(name) : "<none>", "ReferenceError") << checking;
        EXPECT_STREQ(message ? RValue_GetText(message) : "<none>", "Trying to find a constructor which does not exist")
            << checking;
        RValue_Release(&r);
    }
    g_VMCheckingLoop = false;
}

}  // namespace
