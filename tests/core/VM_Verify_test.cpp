// The verifier and what rests on it: code from outside the build is refused
// before it runs or runs to a clear error, values on the stack are read at
// any alignment, the stack is released on every way out of a run, and
// element writes from bytecode are bounded.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ConsoleCapture.h"
#include "VMAsm.h"
#include "ValueTest.h"
#include "core/Array.h"
#include "core/Code_Entry.h"
#include "core/Code_Function.h"
#include "core/Exception.h"
#include "core/Struct.h"
#include "core/VM_Break.h"
#include "core/VM_Call.h"
#include "core/VM_Data.h"
#include "core/VM_Exec.h"
#include "core/VM_Verify.h"
#include "core/Variable.h"
#include "core/Variable_BuiltIn.h"
#include "core/Variable_Names.h"

namespace {

using namespace VMAsmTypes;
constexpr uint32_t kVerifyAdd = 0x0C, kVerifyMul = 0x08;
int32_t VerifyArg(int32_t n) { return BuiltinGlobalsStart + 2 + n; }

// A script the code may call (index 0), as the script table would hold it.
struct VerifyScript {
    std::vector<uint8_t> bytes;
    std::unique_ptr<VMBuffer> buffer;
    std::unique_ptr<CCode> code;
};
VerifyScript* s_verifyScript = nullptr;
CCode* VerifyResolve(int32_t index) { return index == 0 && s_verifyScript ? s_verifyScript->code.get() : nullptr; }

// The text the code's push.s finds in the string table.
const char* VerifyString(int32_t index) { return index == 0 ? "held" : nullptr; }

struct VMVerifyTest : ValueTest {
    ZBObjectBase* self = nullptr;
    RValue selfValue{};
    VerifyScript script;
    VMDataHooks savedHooks;
    const int32_t text = Code_Variable_Lookup("vm_verify_text");
    void SetUp() override
    {
        ValueTest::SetUp();
        JS_NewObject(&selfValue);
        self = selfValue.pObj;
        s_verifyScript = &script;
        VM_SetScriptResolver(VerifyResolve);
        savedHooks = g_VMDataHooks;
        g_VMDataHooks.string = VerifyString;
    }
    void TearDown() override
    {
        g_VMDataHooks = savedHooks;
        VM_SetScriptResolver(nullptr);
        s_verifyScript = nullptr;
        g_VMCheckingLoop = false;
        g_ErrorSuppress = false;
        VM_ResetBreakpoints();
        Function_Free();
        Exception_Reset();
        RValue_Release(&selfValue);
    }
    // The try block and throw built-ins, entered for the test.
    int32_t hook = -1, unhook = -1, thrower = -1, finish = -1;
    void AddTryBuiltins()
    {
        Function_Add("@@try_hook@@", F_TryHook, 2);
        Function_Add("@@try_unhook@@", F_TryUnhook, 0);
        Function_Add("@@throw@@", F_Throw, 1);
        Function_Add("@@finish_catch@@", F_FinishCatch, 0);
        Function_Find("@@try_hook@@", &hook);
        Function_Find("@@try_unhook@@", &unhook);
        Function_Find("@@throw@@", &thrower);
        Function_Find("@@finish_catch@@", &finish);
    }
    void SetScript(VMAsm& a, int32_t argCount)
    {
        script.bytes = a.Bytes();
        script.buffer = std::make_unique<VMBuffer>(script.bytes.data(), static_cast<int32_t>(script.bytes.size()), false);
        script.buffer->m_argCount = argCount;
        script.code = std::make_unique<CCode>(0x3FFFFFF0, 0);
        script.code->m_name = "callee";
        script.code->m_vmBuffer = script.buffer.get();
    }
    // Runs the bytes for self: the verifier's line, "!" + a reported error,
    // or the result.
    std::string Run(const std::vector<uint8_t>& bytes, int32_t argc = 0, RValue* args = nullptr)
    {
        ConsoleCapture consoles;
        VMBuffer buffer(const_cast<uint8_t*>(bytes.data()), static_cast<int32_t>(bytes.size()), false);
        buffer.m_localCount = 4;
        RValue r;
        RValue_InitUnset(&r);
        auto* me = reinterpret_cast<CInstance*>(self);
        std::string error = ReportOf([&] { VM_ExecuteBuffer(&buffer, "test", me, me, &r, argc, args); });
        std::string line = consoles.error.Text();
        if (!line.empty()) return line.substr(0, line.find('\n'));
        std::string shown = error.empty() ? Show(r) : "!" + error;
        RValue_Release(&r);
        return shown;
    }
    std::string Run(VMAsm& a, int32_t argc = 0, RValue* args = nullptr) { return Run(a.Bytes(), argc, args); }
    static std::string Show(const RValue& v)
    {
        char number[64];
        switch (KindOf(&v)) {
        case VALUE_NUMBER: snprintf(number, sizeof(number), "d:%g", v.val); return number;
        case VALUE_STRING: return "s:" + TextOf(v);
        case VALUE_UNDEFINED: return "undefined";
        case VALUE_UNSET: return "unset";
        case VALUE_BOOL: return "b:" + std::to_string(static_cast<int>(v.val));
        default: return "kind " + std::to_string(KindOf(&v));
        }
    }
    // self.vm_verify_text holds a string; its reference count tells what a
    // run left behind.
    RefString* HoldText()
    {
        RValue t;
        RValue_InitString(&t, "counted");
        Variable_SetValue(self, text, NO_ARRAY_INDEX, &t);
        RefString* s = t.pRefString;
        RValue_Release(&t);
        return s;
    }
};

std::vector<uint8_t> VerifyWords(std::initializer_list<uint32_t> words)
{
    std::vector<uint8_t> bytes(words.size() * 4);
    size_t at = 0;
    for (uint32_t w : words) {
        memcpy(&bytes[at], &w, 4);
        at += 4;
    }
    return bytes;
}

// Each input the interpreter's fuzzing and checks found: refused before it
// runs, or run to a clear error (a lone ret ends a run at depth 0 with no
// result, as the Part's depth-0 return does; inside a call it is an error).
TEST_F(VMVerifyTest, FoundInputsAreRefusedOrRunToAClearError)
{
    const int32_t local = 100000;
    auto stringArg = [](RValue* args) { RValue_InitString(&args[0], "ab"); };
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        std::string line;
        bool withStringArgument = false;
    };
    VMAsm popzFirst, addFirst, loneRet, btNext, popLocal, repeat, bigIndex, pushedString, leftString, topScope;
    popzFirst.PopZ(V).PushD(1).Conv(D, V).Ret();
    addFirst.Bin(kVerifyAdd, D, D).Conv(D, V).Ret();
    loneRet.Ret();
    btNext.Branch(0xB7, 1).Label(1).PushImm(0).Conv(I, V).Ret();
    popLocal.PopVar(-7, local, V).PushImm(0).Conv(I, V).Ret();
    repeat.PushI(3).PushVar(-15, VerifyArg(0)).Bin(kVerifyMul, I, V).Ret();
    bigIndex.PushD(1).PushI(1962868739).PopVar(-7, local, D, (static_cast<uint32_t>(local) & 0x7FFFFFF) | 0x20000000u);
    bigIndex.PushImm(0).Conv(I, V).Ret();
    pushedString.Op(0xC0, S).Raw(0).Break(-99).Ret();
    leftString.Op(0xC0, S).Raw(0);
    // A scope from the stack at the top of the range, given as an offset from
    // the instance ids: the sum wraps to a scope that names nothing.
    topScope.PushI(INT32_MAX).PushVar(0, text, (static_cast<uint32_t>(text) & 0x7FFFFFFu) | 0xC0000000u).Ret();
    const std::string name = Code_Variable_GetName(0, local) ? Code_Variable_GetName(0, local) : "<unknown>";
    const Case cases[] = {
        {"a bare break word", VerifyWords({0xFFFF0000u}), "VMBuffer: bad bytecode at offset 0: break word without a breakpoint"},
        {"a ragged break word", {0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00}, "VMBuffer: bad bytecode at offset 0: size"},
        {"a rotate of an empty stack", VerifyWords({0x05FF0030u}), "VMBuffer: bad bytecode at offset 0: stack underflow"},
        {"not.s of an empty stack", VerifyWords({0x12060000u}), "VMBuffer: bad bytecode at offset 0: stack underflow"},
        {"popz.v first", popzFirst.Bytes(), "VMBuffer: bad bytecode at offset 0: stack underflow"},
        {"add.d.d first", addFirst.Bytes(), "VMBuffer: bad bytecode at offset 0: stack underflow"},
        {"a lone ret.v", loneRet.Bytes(), "unset"},
        {"bt to the next instruction", btNext.Bytes(), "VMBuffer: bad bytecode at offset 0: stack underflow"},
        {"pop.v.v of a local", popLocal.Bytes(), "VMBuffer: bad bytecode at offset 0: stack underflow"},
        {"a text repeated above an int32", repeat.Bytes(), "s:ababab", true},
        {"an element index from the stack", bigIndex.Bytes(),
         "!Pop :: Execution Error - Variable Index [1962868739] out of range [32000] - -7." + name + "(" +
             std::to_string(local) + ",1962868739)"},
        {"push.s, then an unknown break", pushedString.Bytes(), "!Unhandled break instruction 0000ff9d"},
        {"push.s, then the end", leftString.Bytes(), "unset"},
        {"a scope past the instance ids", topScope.Bytes(),
         "!Unable to find any instance for object index '-2147383649' name '<unknown_object>'"},
    };
    for (const Case& c : cases) {
        RValue args[1];
        RValue_InitUndefined(&args[0]);
        if (c.withStringArgument) stringArg(args);
        EXPECT_EQ(Run(c.bytes, 1, args), c.line) << c.what;
        RValue_Release(&args[0]);
    }
    // The lone ret as a called script, and a string left by an error: released.
    VMAsm callee;
    callee.Ret();
    SetScript(callee, 0);
    VMAsm main;
    main.Call(FUNCTION_ID_SCRIPT_BASE, 0).Ret();
    EXPECT_EQ(Run(main), "!Ret :: Execution Error - no value to return");
    RefString* held = HoldText();
    VMAsm error;
    error.PushVar(-1, text).Break(-99).Ret();
    EXPECT_EQ(Run(error), "!Unhandled break instruction 0000ff9d");
    EXPECT_EQ(held->count.load(), 1);
    // A built-in called with fewer arguments than its row declares (it read
    // the run's frame record as its arguments): the checked call's report.
    Function_Add("vm_verify_two", [](RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
        RValue_InitReal(&result, RValue_AsReal(&args[0]) + RValue_AsReal(&args[1]));
    }, 2);
    int32_t two = -1;
    Function_Find("vm_verify_two", &two);
    VMAsm few;
    few.PushD(1).Conv(D, V).Call(two, 1).Ret();
    EXPECT_EQ(Run(few), "!vm_verify_two() - wrong number of arguments");
}

// A break word with no saved word (the table lost its entry while armed)
// is the unhandled break error, not the same word run again.
TEST_F(VMVerifyTest, ABreakWordWithoutItsSavedWordIsAnError)
{
    VMAsm a;
    a.PushD(2).Conv(D, V).Ret();
    std::vector<uint8_t> bytes = a.Bytes();
    VMBuffer buffer(bytes.data(), static_cast<int32_t>(bytes.size()), false);
    ASSERT_TRUE(buffer.Prepare());
    ASSERT_TRUE(VMBuffer_CheckEntry(&buffer));  // verified before the debugger patches it
    auto* at = reinterpret_cast<uint32_t*>(bytes.data() + 12);  // the conv
    VM_AddBreakpoint(at, 0, nullptr);
    VM_ArmBreakpoints();
    for (bool checking : {true, false}) {
        g_VMCheckingLoop = checking;
        VM_RemoveBreakpoint(at);  // the break word stays in the code
        RValue r;
        RValue_InitUnset(&r);
        EXPECT_EQ(ReportOf([&] { VM_ExecuteBuffer(&buffer, "bp", nullptr, nullptr, &r, 0, nullptr); }),
                  "Unhandled break instruction 00000000")
            << checking;
    }
    *at = VMAsm::Word(0x07, D, V);
}

// Code the verifier refuses, one form each (the reason on the bad bytecode
// line), and forms it proves.
TEST_F(VMVerifyTest, RefusedAndProvedForms)
{
    auto line = [&](VMAsm& a) {
        std::string got = Run(a);
        return got.rfind("VMBuffer: ", 0) == 0 ? got : "runs: " + got;
    };
    const int32_t local = 100000;
    struct Case {
        const char* what;
        std::function<void(VMAsm&)> code;
        std::string line;
    } cases[] = {
        {"joins with two shapes",
         [](VMAsm& a) { a.PushI(1).Branch(0xB7, 1).PushD(1).Label(1).PushImm(0).Conv(I, V).Ret(); },
         "VMBuffer: bad bytecode at offset 24: stack differs between paths"},
        {"an int32 where a value is read", [](VMAsm& a) { a.PushI(1).PopZ(V).PushImm(0).Conv(I, V).Ret(); },
         "VMBuffer: bad bytecode at offset 8: operand of another type"},
        {"a call's argument not a value", [](VMAsm& a) { a.PushI(1).Call(FUNCTION_ID_SCRIPT_BASE, 1).Ret(); },
         "VMBuffer: bad bytecode at offset 8: operand of another type"},
        {"popenv without pushenv", [](VMAsm& a) { a.Label(1).PushImm(0).PopEnv(1); },
         "VMBuffer: bad bytecode at offset 4: operand of another type"},
        {"a rotate that splits a value", [](VMAsm& a) { a.PushD(1).Conv(D, V).PushD(2).Conv(D, V).Raw(0x055F0002u); },
         "VMBuffer: bad bytecode at offset 32: rotate form"},
        {"a dup across a value", [](VMAsm& a) { a.PushD(1).Conv(D, V).Dup(I, 1).Ret(); },
         "VMBuffer: bad bytecode at offset 16: dup splits an element"},
        {"a swap of two values", [](VMAsm& a) { a.PushD(1).Conv(D, V).PushD(2).Conv(D, V).Dup(V, 0x8000 | 1 | (1 << 11)).Bin(0x0D, V, V).Ret(); },
         "runs: d:1"},
        {"a with statement over noone", [](VMAsm& a) { a.PushImm(-4).PushEnv(2).Label(1).PushImm(1).Op(0x9E, I).Label(2).PopEnv(1).PushImm(5).Conv(I, V).Ret(); },
         "runs: d:5"},
        {"a try hook with offsets from a local",
         [&](VMAsm& a) {
             AddTryBuiltins();
             a.PushD(-1).Conv(D, V).PushVar(-7, local).Call(hook, 2).PopZ(V).PushImm(0).Conv(I, V).Ret();
         },
         "VMBuffer: bad bytecode at offset 24: try block offsets"},
    };
    for (const Case& c : cases) {
        VMAsm a;
        c.code(a);
        EXPECT_EQ(line(a), c.line) << c.what;
    }
}

// A scope taken from the stack names the value under it (-9) only where the
// verifier knew it for that constant; a computed -9 reads and writes nothing
// it was not proved to have.
TEST_F(VMVerifyTest, AScopeFromTheStackTakesValuesOnlyWhenProved)
{
    const int32_t member = Code_Variable_Lookup("vm_verify_member");
    RValue seven;
    RValue_InitReal(&seven, 7);
    Variable_SetValue(self, member, NO_ARRAY_INDEX, &seven);
    RValue me = selfValue;
    Variable_SetValue(self, text, NO_ARRAY_INDEX, &me);  // self.text holds self
    const uint32_t dynamicScope = (static_cast<uint32_t>(member) & 0x7FFFFFF) | 0x80000000u;  // no index, scope on the stack
    VMAsm known;  // push.v self; push.i -9; push.v [scope from the stack].member
    known.PushVar(-1, text).PushImm(-9).Op(0xC0, V).Raw(dynamicScope).Ret();
    EXPECT_EQ(Run(known), "d:7");
    VMAsm computed;  // the same -9 from a variable: nothing under it is taken
    computed.PushVar(-15, VerifyArg(0)).Conv(V, I).Op(0xC0, V).Raw(dynamicScope).Ret();
    RValue args[1];
    RValue_InitReal(&args[0], -9);
    const std::string got = Run(computed, 1, args);
    EXPECT_EQ(got.rfind("!", 0), 0u) << got;
    EXPECT_EQ(got.find("VMBuffer"), std::string::npos) << got;
}

// Pointer values are followed only where they are known: an element
// reference found again through its array after the array moved, and a
// pointer that names no live object (an element reference, or any address)
// neither read nor written as an object.
TEST_F(VMVerifyTest, PointerValuesAreFollowedOnlyWhereKnown)
{
    const int32_t local = 100000, member = Code_Variable_Lookup("vm_verify_member");
    const uint32_t element = (static_cast<uint32_t>(local) & 0x7FFFFFF) | 0x20000000u;  // local[index]
    auto moved = [&](VMAsm& a) {
        // local[0] = 1; a reference to local[0] for writing (it becomes an
        // array of its own); local[5000] = 2 moves local's elements.
        a.PushD(1).PushI(0).PopVar(-7, local, D, element);
        a.PushI(0).PushVar(-7, local, element | 0x10000000u);
        a.PushD(2).PushI(5000).PopVar(-7, local, D, element);
    };
    VMAsm read;  // the moved reference's element 0: an empty array
    moved(read);
    read.PushI(0).Break(-2).Ret();
    EXPECT_EQ(Run(read), "!Variable Index [0] out of range [0]");
    VMAsm store;  // local[0][3] = 7 through the moved reference, then read back
    store.PushD(1).PushI(0).PopVar(-7, local, D, element);
    store.PushD(7).Conv(D, V).PushI(0).PushVar(-7, local, element | 0x10000000u);
    store.PushD(2).PushI(5000).PopVar(-7, local, D, element);
    store.PushI(3).Break(-3);
    store.PushI(0).PushVar(-7, local, element).PushI(3).Break(-2).Ret();
    EXPECT_EQ(Run(store), "d:7");
    VMAsm asObject;  // the reference as the object of a member read
    asObject.PushD(1).PushI(0).PopVar(-7, local, D, element);
    asObject.PushI(0).PushVar(-7, local, element | 0x10000000u).PushVar(-9, member).Ret();
    EXPECT_EQ(Run(asObject).rfind("!Variable ", 0), 0u);
    // Any address as a pointer value: no object, no array.
    RValue args[1];
    RValue_InitPtr(&args[0], reinterpret_cast<void*>(static_cast<uintptr_t>(0x1234)));
    VMAsm anyObject;
    anyObject.PushVar(-15, VerifyArg(0)).PushVar(-9, member).Ret();
    EXPECT_EQ(Run(anyObject, 1, args).rfind("!Variable ", 0), 0u);
    VMAsm anyArray;
    anyArray.PushD(5).Conv(D, V).PushVar(-15, VerifyArg(0)).PushI(2).Break(-3).PushImm(0).Conv(I, V).Ret();
    EXPECT_EQ(Run(anyArray, 1, args), "!Array setup incorrect");
}

// Texts from bytecode stop at 64 MiB: a repetition, a concatenation and a
// dup of strings past it raise their error instead of asking for the memory.
TEST_F(VMVerifyTest, TextsFromBytecodeStopAtTheirLimit)
{
    auto big = [](VMAsm& a) { a.PushI(40 << 20).Op(0xC0, S).Raw(0).Bin(kVerifyMul, I, S); };  // 160 MiB of "held"
    auto forty = [](VMAsm& a) { a.PushI(10 << 20).Op(0xC0, S).Raw(0).Bin(kVerifyMul, I, S); };  // 40 MiB
    VMAsm repeat, join, copies, within;
    big(repeat);
    repeat.Conv(S, V).Ret();
    forty(join);
    forty(join);
    join.Bin(kVerifyAdd, S, S).Conv(S, V).Ret();
    forty(copies);
    copies.Dup(S, 0).Dup(S, 1).Conv(S, V).Ret();  // one copy, then two more: 80 MiB
    forty(within);
    within.Dup(S, 0).Set(3, S, S).Conv(I, V).Ret();  // one copy, then the two compared
    EXPECT_EQ(Run(repeat), "!DoMul :: Execution Error - string too long");
    EXPECT_EQ(Run(join), "!DoAdd :: Execution Error - string too long");
    EXPECT_EQ(Run(copies), "!DoDup :: Execution Error - string too long");
    EXPECT_EQ(Run(within), "d:1");
}

// Values above 4-byte elements (4 bytes off their alignment) run as they do
// aligned, through every kind of instruction that reads or writes a whole
// value: under the sanitizer build a misaligned access ends the test.
TEST_F(VMVerifyTest, ValuesAboveFourByteElementsRunAsAligned)
{
    const int32_t local = 100001;
    int32_t sum = -1;
    Function_Add("vm_verify_sum", [](RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
        double total = 0;
        for (int32_t i = 0; i < argc; i++) total += RValue_AsReal(&args[i]);
        RValue_InitReal(&result, total);
    }, -1);
    Function_Find("vm_verify_sum", &sum);
    AddTryBuiltins();
    VMAsm callee;  // callee(a, b): a * b, through a local
    callee.PushVar(-15, VerifyArg(0)).PushVar(-15, VerifyArg(1)).Bin(kVerifyMul, V, V).PopVar(-7, local, V);
    callee.PushVar(-7, local).RetOf(V);
    SetScript(callee, 2);
    RValue holder;
    JS_NewObject(&holder);
    struct Case {
        const char* what;
        std::function<void(VMAsm&)> code;  // leaves one value on top
        std::string result;
    } cases[] = {
        {"mul.i.v of a text", [](VMAsm& a) { a.PushI(3).PushVar(-15, VerifyArg(0)).Bin(kVerifyMul, I, V); }, "s:ababab"},
        {"a built-in's arguments", [&](VMAsm& a) { a.PushD(2).Conv(D, V).PushD(3).Conv(D, V).Call(sum, 2); }, "d:5"},
        {"a script's arguments and frame",
         [&](VMAsm& a) { a.PushD(4).Conv(D, V).PushD(5).Conv(D, V).Call(FUNCTION_ID_SCRIPT_BASE, 2); }, "d:20"},
        {"too few arguments for a script", [&](VMAsm& a) { a.PushD(4).Conv(D, V).Call(FUNCTION_ID_SCRIPT_BASE, 1); },
         "!undefined value"},
        {"a local and its copy", [&](VMAsm& a) { a.PushD(6).Conv(D, V).PopVar(-7, local, V).PushShort(0xC1, local).Dup(V, 0).Bin(kVerifyAdd, V, V); },
         "d:12"},
        {"neg and conversions of a value", [](VMAsm& a) { a.PushD(2.5).Conv(D, V).Op(0x11, V).Conv(V, D).Conv(D, V); }, "d:-2.5"},
        {"a comparison of values", [](VMAsm& a) { a.PushD(1).Conv(D, V).PushD(1).Conv(D, V).Set(3, V, V).Conv(I, V); }, "d:1"},
        {"isnullish and pushref", [](VMAsm& a) { a.BreakWith(-11, 5).Break(-10).Conv(I, V).Op(0x9E, V).Break(-10).Conv(I, V); },
         "d:0"},
        {"a member through the value under the reference",
         [&](VMAsm& a) { a.PushD(8).Conv(D, V).PushVar(-15, VerifyArg(1)).PopVar(-9, text, V).PushVar(-15, VerifyArg(1)).PushVar(-9, text); },
         "d:8"},
        {"a with statement over a struct",
         [&](VMAsm& a) {
             a.PushVar(-15, VerifyArg(1)).PushEnv(2, true).Label(1).PushD(9).Conv(D, V).PopVar(-1, text, V);
             a.Label(2).PopEnv(1).PushVar(-15, VerifyArg(1)).PushVar(-9, text);
         },
         "d:9"},
        {"an element of an array",
         [&](VMAsm& a) {
             a.PushD(3).Conv(D, V).PushI(2).PopVar(-7, local, V, (static_cast<uint32_t>(local) & 0x7FFFFFF) | 0x20000000u);
             a.PushI(2).PushVar(-7, local, (static_cast<uint32_t>(local) & 0x7FFFFFF) | 0x20000000u);
         },
         "d:3"},
        {"a caught throw",
         [&](VMAsm& a) {
             a.PushD(-1).Conv(D, V).PushOffsetOf(1).Conv(D, V).Call(hook, 2).PopZ(V);
             a.PushD(42).Conv(D, V).Call(thrower, 1).PopZ(V).Call(unhook, 0).PopZ(V).PushD(0).Conv(D, V).Branch(0xB6, 2);
             a.Label(1).Call(finish, 0).PopZ(V).Call(unhook, 0).PopZ(V).Label(2);
         },
         "d:42"},
    };
    for (const Case& c : cases) {
        for (bool checking : {false, true}) {
            g_VMCheckingLoop = checking;
            for (bool misaligned : {false, true}) {
                VMAsm a;
                if (misaligned) a.PushI(7);  // a 4-byte element under everything
                c.code(a);
                a.Ret();
                RValue args[2];
                RValue_InitString(&args[0], "ab");
                RValue_CopyConstruct(&args[1], &holder);
                EXPECT_EQ(Run(a, 2, args), c.result) << c.what << (misaligned ? " (misaligned)" : "") << checking;
                RValue_Release(&args[0]);
                RValue_Release(&args[1]);
            }
        }
    }
    RValue_Release(&holder);
}

// What a run leaves on its stack is released on every way out: its end, a
// return with values under the returned one, an exit, the end of a called
// entry, an error under suppressed reports (a debugger's evaluation), an
// error and a throw that nothing in the run catches, and a caught throw.
TEST_F(VMVerifyTest, TheStackIsReleasedOnEveryWayOut)
{
    AddTryBuiltins();
    struct Case {
        const char* what;
        std::function<void(VMAsm&)> callee;  // empty: no script
        std::function<void(VMAsm&)> main;
        bool suppressed;
    };
    auto text2 = [&](VMAsm& a) { a.PushVar(-1, text).PushVar(-1, text).Conv(V, S); };  // a value and a string
    const std::vector<Case> cases = {
        {"the end", {}, [&](VMAsm& a) { text2(a); }, false},
        {"the end, no result asked", {}, [&](VMAsm& a) { text2(a); a.Ret(); }, false},
        {"a return over values", [&](VMAsm& c) { text2(c); c.PushD(1).Conv(D, V).RetOf(V); },
         [&](VMAsm& a) { a.Call(FUNCTION_ID_SCRIPT_BASE, 0).Ret(); }, false},
        {"an exit", [&](VMAsm& c) { text2(c); c.Exit(); }, [&](VMAsm& a) { a.Call(FUNCTION_ID_SCRIPT_BASE, 0).Ret(); }, false},
        {"a called entry's end", [&](VMAsm& c) { text2(c); }, [&](VMAsm& a) { a.Call(FUNCTION_ID_SCRIPT_BASE, 0).Ret(); }, false},
        {"an error, reports suppressed", [&](VMAsm& c) { text2(c); c.Break(-99); },
         [&](VMAsm& a) { text2(a); a.Call(FUNCTION_ID_SCRIPT_BASE, 0).Ret(); }, true},
        {"an error", [&](VMAsm& c) { text2(c); c.PushI(1).PushI(0).Bin(0x09, I, I); },
         [&](VMAsm& a) { text2(a); a.Call(FUNCTION_ID_SCRIPT_BASE, 0).Ret(); }, false},
        {"an uncaught throw", [&](VMAsm& c) { text2(c); c.PushVar(-1, text).Call(thrower, 1); },
         [&](VMAsm& a) { text2(a); a.Call(FUNCTION_ID_SCRIPT_BASE, 0).Ret(); }, false},
        {"a caught throw", [&](VMAsm& c) { text2(c); c.PushVar(-1, text).Call(thrower, 1).RetOf(V); },
         [&](VMAsm& a) {
             text2(a);
             a.PushD(-1).Conv(D, V).PushOffsetOf(1).Conv(D, V).Call(hook, 2).PopZ(V);
             text2(a);
             a.Call(FUNCTION_ID_SCRIPT_BASE, 0).PopZ(V).PopZ(S).PopZ(V).Call(unhook, 0).PopZ(V).Branch(0xB6, 2);
             a.Label(1).PopZ(V).Call(finish, 0).PopZ(V).Call(unhook, 0).PopZ(V).Label(2).PushImm(0).Conv(I, V).Ret();
         },
         false},
    };
    for (const Case& c : cases) {
        for (bool checking : {false, true}) {
            g_VMCheckingLoop = checking;
            RefString* held = HoldText();
            if (c.callee) {
                VMAsm callee;
                c.callee(callee);
                SetScript(callee, 0);
            }
            VMAsm a;
            c.main(a);
            std::vector<uint8_t> bytes = a.Bytes();
            VMBuffer buffer(bytes.data(), static_cast<int32_t>(bytes.size()), false);
            auto* me = reinterpret_cast<CInstance*>(self);
            g_ErrorSuppress = c.suppressed;
            ConsoleCapture consoles;
            ReportOf([&] {
                if (std::string(c.what) == "the end, no result asked") {
                    VM_ExecuteBuffer(&buffer, "main", me, me, nullptr, 0, nullptr);
                } else {
                    RValue r;
                    RValue_InitUnset(&r);
                    VM_ExecuteBuffer(&buffer, "main", me, me, &r, 0, nullptr);
                    RValue_Release(&r);
                }
            });
            g_ErrorSuppress = false;
            Exception_Reset();
            EXPECT_EQ(held->count.load(), 1) << c.what << " " << checking;
            EXPECT_EQ(std::string(consoles.error.Text()).find("VMBuffer"), std::string::npos) << c.what;
        }
    }
}

// The typed operators leave what the verifier proves for every pair of
// declared operand types: the checking loop tests the stack against it at
// the next instruction (a difference is its stack check error).
TEST_F(VMVerifyTest, TypedOperatorsLeaveWhatTheVerifierProves)
{
    const uint32_t types[] = {D, F, I, L, B, S};
    auto push = [](VMAsm& a, uint32_t type) {
        switch (type) {
        case D: a.PushD(7.5); break;
        case F: a.PushF(2.5f); break;
        case I: a.PushI(3); break;
        case L: a.PushL(5); break;
        case B: a.PushB(1); break;
        default: a.PushD(4).Conv(D, S); break;
        }
    };
    g_VMCheckingLoop = true;
    int32_t ran = 0;
    for (uint32_t opcode : {0x08u, 0x09u, 0x0Au, 0x0Bu, 0x0Cu, 0x0Du, 0x0Eu, 0x0Fu, 0x10u, 0x13u, 0x14u}) {
        for (uint32_t left : types) {
            for (uint32_t right : types) {
                VMAsm a;
                push(a, left);
                push(a, right);
                a.Bin(opcode, left, right).PushImm(0).Conv(I, V).Ret();
                const std::string got = Run(a);
                EXPECT_EQ(got.find("Stack check failed"), std::string::npos) << std::hex << opcode << " " << left << right;
                EXPECT_EQ(got.find("VMBuffer"), std::string::npos) << std::hex << opcode << " " << left << right << got;
                ran += got == "d:0";
            }
        }
    }
    for (uint32_t opcode : {0x11u, 0x12u}) {
        for (uint32_t type : types) {
            VMAsm a;
            push(a, type);
            a.Op(opcode, type).PushImm(0).Conv(I, V).Ret();
            EXPECT_EQ(Run(a).find("Stack check failed"), std::string::npos) << opcode << " " << type;
        }
    }
    for (uint32_t from : types) {
        for (uint32_t to : {D, F, I, L, B, S, V}) {
            VMAsm a;
            push(a, from);
            a.Conv(from, to).PushImm(0).Conv(I, V).Ret();
            EXPECT_EQ(Run(a).find("Stack check failed"), std::string::npos) << from << " " << to;
        }
    }
    EXPECT_GT(ran, 100);  // most pairs have a result; the rest raise their execution error
}

}  // namespace
