// The interpreter against the behaviour it owes game code: the argument rows
// read from bytecode, comparisons of texts with numbers.
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Builtins.h"
#include "VMAsm.h"
#include "VMScriptTable.h"
#include "ValueTest.h"
#include "core/Array.h"
#include "core/Code_Call.h"
#include "core/Code_Entry.h"
#include "core/Code_Function.h"
#include "core/VM_Call.h"
#include "core/VM_Exec.h"
#include "core/Script_Arguments.h"
#include "core/Variable_BuiltIn.h"
#include "runner/Run_DataFile.h"

namespace {

using namespace VMAsmTypes;

struct VMOpsTest : ValueTest, VMScriptTable {
    void SetUp() override
    {
        Run_AttachBuiltins();
        Variable_BuiltIn_Init();
        ValueTest::SetUp();
        AttachScripts(8);
    }
    void TearDown() override
    {
        g_VMCheckingLoop = false;
        DetachScripts();
        Variable_BuiltIn_Free();
    }
    // The run's result as text, or "!" + the message it reported.
    static std::string Run(VMAsm& a, int32_t argc = 0, RValue* args = nullptr)
    {
        std::vector<uint8_t> bytes = a.Bytes();
        VMBuffer buffer(bytes.data(), static_cast<int32_t>(bytes.size()), false);
        std::string got;
        std::string error = ReportOf([&] {
            RValue r;
            RValue_InitUnset(&r);
            VM_ExecuteBuffer(&buffer, "main", nullptr, nullptr, &r, argc, args);
            char text[64];
            switch (KindOf(&r)) {
            case VALUE_NUMBER: snprintf(text, sizeof(text), "d:%g", r.val); got = text; break;
            case VALUE_STRING: got = "s:" + TextOf(r); break;
            case VALUE_UNDEFINED: got = "undefined"; break;
            default: got = "kind " + std::to_string(KindOf(&r)); break;
            }
            RValue_Release(&r);
        });
        return error.empty() ? got : "!" + error;
    }
};

int32_t OpsArgument(int32_t n) { return BuiltinGlobalsStart + 2 + n; }

// argument_count, argument and argument0 to argument15 read (and written)
// through their built-in rows, as the built-in scope and push.b reach them,
// are the running code's: the run's arguments at its entry, a called
// script's inside the call (its declared count when it was given fewer),
// and the caller's again after the call; a debugger's watch, which has no
// arguments of its own, reads the paused script's.
TEST_F(VMOpsTest, ArgumentRowsAreTheRunningCodesArguments)
{
    const int32_t count = Variable_BuiltIn_Find("argument_count");
    const int32_t argument = Variable_BuiltIn_Find("argument");
    ASSERT_GE(count, 0);
    ASSERT_EQ(argument, BuiltinGlobalsStart + 1);
    // A callee of three declared arguments: argument_count * 100 + argument0
    // read through the built-in scope, then argument0 written through it.
    VMAsm callee;
    callee.PushVar(-6, count).PushD(100).Bin(0x08, V, D).PushVar(-6, OpsArgument(0)).Bin(0x0C, V, V);
    callee.PushD(9).PopVar(-6, OpsArgument(0), D);
    callee.PushVar(-15, OpsArgument(0)).Bin(0x0C, V, V).RetOf(V);
    const int32_t three = AddScript("three", callee, 3);
    VMAsm pushB;
    pushB.PushShort(0xC3, count).RetOf(V);
    const int32_t counted = AddScript("counted", pushB, 0);
    struct Case {
        const char* what;
        std::function<void(VMAsm&)> code;
        std::string expect;
    } cases[] = {
        {"argument_count at the run's entry", [&](VMAsm& a) { a.PushVar(-6, count); }, "d:2"},
        {"argument_count by push.b", [&](VMAsm& a) { a.PushShort(0xC3, count); }, "d:2"},
        {"argument1 through its row", [&](VMAsm& a) { a.PushVar(-6, OpsArgument(1)); }, "d:20"},
        {"argument[1] through its row",
         [&](VMAsm& a) {
             a.PushI(1).PushVar(-6, argument, (static_cast<uint32_t>(argument) & 0x7FFFFFFu) | 0x20000000u);
         },
         "d:20"},
        {"argument0 written through its row",
         [&](VMAsm& a) { a.PushD(5).PopVar(-6, OpsArgument(0), D).PushVar(-15, OpsArgument(0)); }, "d:5"},
        // 3 * 100 + 1, then argument0 as written: 310.
        {"a called script's count and arguments",
         [&](VMAsm& a) { a.PushD(1).Conv(D, V).Call(three, 1); }, "d:310"},
        {"a script given more than it declares", [&](VMAsm& a) {
             a.PushD(1).Conv(D, V).PushD(1).Conv(D, V).PushD(1).Conv(D, V).Call(counted, 3);
         }, "d:3"},
        {"the caller's count after a call",
         [&](VMAsm& a) { a.Call(counted, 0).PopZ(V).PushVar(-6, count); }, "d:2"},
    };
    for (bool checking : {false, true}) {
        g_VMCheckingLoop = checking;
        for (const Case& c : cases) {
            VMAsm a;
            c.code(a);
            a.Ret();
            RValue args[2];
            RValue_InitReal(&args[0], 10);
            RValue_InitReal(&args[1], 20);
            EXPECT_EQ(Run(a, 2, args), c.expect) << c.what << (checking ? ", checking loop" : "");
        }
    }
    // A debugger's watch has no arguments of its own: it reads those of the
    // paused script (here compiled code's three), and a script it calls its own.
    RValue paused[3];
    RValue* pointers[3];
    for (int32_t i = 0; i < 3; i++) {
        RValue_InitReal(&paused[i], 100 + i);
        pointers[i] = &paused[i];
    }
    RValue** savedArgs = g_ScriptArguments;
    const int32_t savedCount = g_ScriptArgumentCount;
    g_ScriptArguments = pointers;
    g_ScriptArgumentCount = 3;
    auto watch = [](VMAsm& a) {
        std::vector<uint8_t> bytes = a.Bytes();
        VMBuffer buffer(bytes.data(), static_cast<int32_t>(bytes.size()), false);
        RValue r;
        RValue_InitUnset(&r);
        VM_ExecuteBufferIn(&buffer, "watch", nullptr, nullptr, &r, nullptr);
        double v = KindOf(&r) == VALUE_NUMBER ? r.val : -1;
        RValue_Release(&r);
        return v;
    };
    VMAsm ofPaused;  // argument_count * 1000 + argument2
    ofPaused.PushVar(-6, count).PushD(1000).Bin(0x08, V, D).PushVar(-6, OpsArgument(2)).Bin(0x0C, V, V).Ret();
    EXPECT_EQ(watch(ofPaused), 3102.0);
    VMAsm calling;
    calling.Call(counted, 0).Ret();
    EXPECT_EQ(watch(calling), 0.0);
    EXPECT_EQ(g_ScriptArguments, pointers);
    EXPECT_EQ(g_ScriptArgumentCount, 3);
    g_ScriptArguments = savedArgs;
    g_ScriptArgumentCount = savedCount;
}

// A text that is no number compared with a number: unequal, so != holds
// and == does not (the ordering comparisons report the text).
TEST_F(VMOpsTest, ATextThatIsNoNumberIsUnequalToEveryNumber)
{
    auto text = [](VMAsm& a, const char* s) -> VMAsm& {
        // The text as a string element: a number's text repeated, or "true".
        if (s[0] == 't') return a.PushB(1).Conv(B, S);
        return a.PushD(s[0] - '0').Conv(D, S);
    };
    struct Case {
        const char* what;
        std::function<void(VMAsm&)> code;
        std::string expect;
    } cases[] = {
        {"text != number", [&](VMAsm& a) { text(a, "t").PushD(5).Set(4, S, D); }, "d:1"},
        {"text == number", [&](VMAsm& a) { text(a, "t").PushD(5).Set(3, S, D); }, "d:0"},
        {"number != text value", [&](VMAsm& a) { text(a.PushI(0), "t").Conv(S, V).Set(4, I, V); }, "d:1"},
        {"int64 == text value", [&](VMAsm& a) { text(a.PushL(0), "t").Conv(S, V).Set(3, L, V); }, "d:0"},
        {"text < number", [&](VMAsm& a) { text(a, "t").PushD(5).Set(1, S, D); },
         "!unable to convert string \"true\" to float"},
        {"a text that is a number", [&](VMAsm& a) { text(a, "5").PushD(5).Set(4, S, D); }, "d:0"},
    };
    for (const Case& c : cases) {
        VMAsm a;
        c.code(a);
        a.Conv(I, V).Ret();
        EXPECT_EQ(Run(a), c.expect) << c.what;
    }
}

// A local never written, read at the run's entry or inside a call: reported
// as not set, as push.l reports it.
TEST_F(VMOpsTest, ALocalNeverWrittenIsReportedAsNotSet)
{
    const int32_t unread = Code_Variable_Lookup("vm_ops_unread");
    const int32_t other = Code_Variable_Lookup("vm_ops_written");
    const std::string notSet = "!Variable <unknown_object>.vm_ops_unread(" + std::to_string(unread) + ", " +
                               std::to_string(NO_ARRAY_INDEX) + ") not set before reading it.";
    VMAsm callee;
    callee.PushVar(-7, unread).RetOf(V);
    const int32_t reads = AddScript("reads", callee, 0);
    struct Case {
        const char* what;
        std::function<void(VMAsm&)> code;
    } cases[] = {
        {"at the run's entry", [&](VMAsm& a) { a.PushVar(-7, unread); }},
        {"beside a local written", [&](VMAsm& a) { a.PushD(1).PopVar(-7, other, D).PushVar(-7, unread); }},
        {"inside a call", [&](VMAsm& a) { a.Call(reads, 0); }},
    };
    for (bool checking : {false, true}) {
        g_VMCheckingLoop = checking;
        for (const Case& c : cases) {
            VMAsm a;
            c.code(a);
            a.Ret();
            EXPECT_EQ(Run(a), notSet) << c.what << (checking ? ", checking loop" : "");
        }
    }
}

// A variable of a target taken from the stack where that target is none:
// undefined is reported as not resolvable, unset is a reference error with
// the same text, and with bad references ignored the read gives undefined.
// A number naming no instance and a value of another kind have their texts.
TEST_F(VMOpsTest, AVariableOfNoTargetCannotBeResolved)
{
    const int32_t member = Code_Variable_Lookup("vm_ops_member");
    Function_Add("vm_ops_unset", [](RValue& result, CInstance*, CInstance*, int32_t, RValue*) { RValue_InitUnset(&result); }, 0);
    int32_t unset = -1;
    ASSERT_TRUE(Function_Find("vm_ops_unset", &unset));
    const std::string text = "Variable <unknown_object>.vm_ops_member(" + std::to_string(member) + ", " +
                             std::to_string(NO_ARRAY_INDEX) + ") cannot be resolved.";
    VMAsm ofUndefined;
    ofUndefined.PushVar(-15, OpsArgument(0)).PushVar(-9, member).Ret();
    VMAsm ofUnset;
    ofUnset.Call(unset, 0).PushVar(-9, member).Ret();
    VMAsm ofNumber;  // a target number naming no instance, and an array taken as an instance
    ofNumber.PushD(12345).Conv(D, V).PushVar(-9, member).Ret();
    VMAsm ofArray;
    ofArray.PushVar(-15, OpsArgument(0)).PushVar(-9, member).Ret();
    RValue args[1];
    for (bool checking : {false, true}) {
        g_VMCheckingLoop = checking;
        EXPECT_EQ(Run(ofNumber), "!Unable to find instance for object index 12345") << checking;
        RefArray* items = RValue_InitArray(&args[0]);
        Array_Resize(items, 1);
        EXPECT_EQ(Run(ofArray, 1, args).rfind("!Unable to get object for index ", 0), 0u) << checking;
        RValue_Release(&args[0]);
        RValue_InitUndefined(&args[0]);
        EXPECT_EQ(Run(ofUndefined, 1, args), "!" + text) << checking;
        std::string thrown = Run(ofUnset);
        EXPECT_NE(thrown.find("ReferenceError"), std::string::npos) << thrown;
        EXPECT_NE(thrown.find(text), std::string::npos) << thrown;
        // A computed access over an undefined container names its variable the same way.
        VMAsm computed;
        computed.PushVar(-15, OpsArgument(0)).PushD(0).Conv(D, V).PushVar(-10, member).Ret();
        EXPECT_EQ(Run(computed, 1, args), "!Variable <unknown_object>.vm_ops_member(" + std::to_string(member) +
                                              ", " + std::to_string(NO_ARRAY_INDEX) + ") cannot be resolved.")
            << checking;
        g_DebugIgnoreBadRefs = true;
        EXPECT_EQ(Run(ofUndefined, 1, args), "undefined") << checking;
        EXPECT_EQ(Run(ofUnset), "undefined") << checking;
        g_DebugIgnoreBadRefs = false;
    }
}

// An element of an array read through a computed key is the element the
// key names whatever kind of number holds it, as a write through the key
// stores it.
TEST_F(VMOpsTest, AComputedKeyReadsTheElementItNames)
{
    const int32_t member = Code_Variable_Lookup("vm_ops_element");
    struct Case {
        const char* what;
        std::function<void(VMAsm&)> key;  // pushes the key as a value
    } cases[] = {
        {"a number", [](VMAsm& a) { a.PushD(1).Conv(D, V); }},
        {"an int32", [](VMAsm& a) { a.PushVar(-15, OpsArgument(1)); }},
        {"an int64", [](VMAsm& a) { a.PushL(1).Conv(L, V); }},
        {"a bool", [](VMAsm& a) { a.PushB(1).Conv(B, V); }},
    };
    for (bool checking : {false, true}) {
        g_VMCheckingLoop = checking;
        for (const Case& c : cases) {
            // argument0[key] = 7, then argument0[key] read back, and element 1 itself.
            VMAsm a;
            a.PushD(7).Conv(D, V).PushVar(-15, OpsArgument(0));
            c.key(a);
            a.PopVar(-10, member, V).PushVar(-15, OpsArgument(0));
            c.key(a);
            a.PushVar(-10, member).PushVar(-15, OpsArgument(0)).PushD(1).Conv(D, V).PushVar(-10, member);
            a.Bin(0x08, V, V).Ret();  // 7 * 7 when both are element 1
            RValue args[2];
            RefArray* items = RValue_InitArray(&args[0]);
            Array_Resize(items, 2);
            for (int32_t i = 0; i < 2; i++) RValue_InitReal(&items->items[i], 1);
            args[1].v64 = 0;
            args[1].v32 = 1;
            args[1].flags = 0;
            args[1].kind = VALUE_INT32;
            EXPECT_EQ(Run(a, 2, args), "d:49") << c.what << (checking ? ", checking loop" : "");
            RValue_Release(&args[0]);
        }
    }
}

// The script addition of a text and a value with no primitive form: the
// report ends the run, and the text (converted first) is not kept alive by it.
TEST_F(VMOpsTest, AnAdditionThatCannotConvertKeepsNoText)
{
    RValue args[2];
    RValue_InitString(&args[0], "counted");
    RefArray* items = RValue_InitArray(&args[1]);
    Array_Resize(items, 1);
    RefString* text = args[0].pRefString;
    VMAsm a;
    a.PushVar(-15, OpsArgument(0)).PushVar(-15, OpsArgument(1)).Bin(0x0C, V, V, 1).Ret();
    for (bool checking : {false, true}) {
        g_VMCheckingLoop = checking;
        EXPECT_EQ(Run(a, 2, args).rfind("!", 0), 0u) << checking;
        EXPECT_EQ(text->count.load(), 1) << checking;
    }
    RValue_Release(&args[0]);
    RValue_Release(&args[1]);
}

}  // namespace
