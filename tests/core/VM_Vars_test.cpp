/*
 * Runs small hand-assembled bytecode programs through the interpreter and compares what comes back
 * with an expected text. A test builds code in a VMAsm; the fixture's Run wraps its bytes in a
 * VMBuffer, executes it and returns either the rendered result or "!" and the reported message.
 * The breakpoint test executes its buffers itself, because it patches the code words first, and
 * one check calls VM_Break on a bare value. The choice of loop, the breakpoint table and the
 * instance hooks are globals, so whoever changes them has to put them back.
 */
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "VMAsm.h"
#include "ValueTest.h"
#include "core/Code_Function.h"
#include "core/Struct.h"
#include "core/VM_Break.h"
#include "core/VM_Buffer.h"
#include "core/VM_Exec.h"
#include "core/Variable.h"
#include "core/Variable_BuiltIn.h"
#include "core/Variable_Names.h"

namespace {

using namespace VMAsmTypes;
// Opcodes for Bin. The digits expected in DupAndPopz and the counting in the loop and with bodies
// depend on these two.
constexpr uint32_t kVarsAdd = 0x0C, kVarsMul = 0x08;

// Run reads self at the time of the call, so a test may point it at another struct between runs,
// as VariableScopes does for each case.
struct VMVarsTest : ValueTest {
    ZBObjectBase* self = nullptr;
    void SetUp() override
    {
        // The names numbered afresh, as loading a game does: a struct's text
        // lists its members in member-map order, which follows the ids their
        // names were given, so names earlier code entered would reorder it.
        Code_Variable_Init(0, 0);
        ValueTest::SetUp();
        RValue v;
        JS_NewObject(&v);
        self = v.pObj;
    }
    void TearDown() override
    {
        // An ASSERT that fails in the breakpoint test returns before that test's own resets, so
        // the loop choice and the breakpoint table are also put back here for the next test.
        g_VMCheckingLoop = false;
        VM_ResetBreakpoints();
    }
    // Runs the code with self as self and other; "!" + the message of a report.
    std::string Run(VMAsm& a, int32_t argc = 0, RValue* args = nullptr)
    {
        // The buffer works on this vector's memory, so the vector has to be declared first and
        // outlive it.
        std::vector<uint8_t> bytes = a.Bytes();
        VMBuffer buffer(bytes.data(), static_cast<int32_t>(bytes.size()), false);
        buffer.m_localCount = 4;
        std::string got;
        std::string error = ReportOf([&] {
            RValue r;
            RValue_InitUnset(&r);
            auto* me = reinterpret_cast<CInstance*>(self);
            VM_ExecuteBuffer(&buffer, "test", me, me, &r, argc, args);
            // Rendered before the release, since a string result's text is still held by r. got
            // counts only if nothing was reported; otherwise the error text is returned.
            got = Show(r);
            RValue_Release(&r);
        });
        // A reference error nothing catches reaches the unhandled-exception report.
        size_t at = error.find("}, message : ");
        // 13 is the length of "}, message : ", so the cut starts right after it and ends before ",
        // name : ". If that second marker is absent, the unsigned length comes out huge and substr
        // keeps the rest of the text. Reports without the first marker stay whole.
        if (at != std::string::npos) error = error.substr(at + 13, error.find(", name : ", at) - at - 13);
        return error.empty() ? got : "!" + error;
    }
    // The prefix names the kind, so an int32 3 (i:3), an int64 3 (l:3) and a number 3 (d:3)
    // compare as different. %g keeps six significant digits: 21021 prints in full, but 1234567
    // would print as 1.23457e+06, so expected numbers should stay short.
    static std::string Show(const RValue& v)
    {
        char text[64];
        switch (KindOf(&v)) {
        case VALUE_NUMBER: snprintf(text, sizeof(text), "d:%g", v.val); return text;
        case VALUE_STRING: return "s:" + TextOf(v);
        case VALUE_UNDEFINED: return "undefined";
        case VALUE_INT32: return "i:" + std::to_string(v.v32);
        case VALUE_INT64: return "l:" + std::to_string(v.v64);
        case VALUE_BOOL: return "b:" + std::to_string(static_cast<int>(v.val));
        case VALUE_UNSET: return "unset";
        case VALUE_REF:
            snprintf(text, sizeof(text), "ref:%llx", static_cast<unsigned long long>(v.v64));
            return text;
        default: return "kind " + std::to_string(KindOf(&v));
        }
    }
};

// An int32 left on the stack as the run's result.
VMAsm& VarsAsValue(VMAsm& a) { return a.Conv(I, V); }

// Each case leaves one value on the stack and the loop below adds the return. The scope number
// picks where a name lives: -1 self, -2 other, -7 locals, -15 built-ins such as the arguments, -9
// a target taken from the stack. Only the last case sets y, which lets the others read it as
// unset.
TEST_F(VMVarsTest, VariableScopes)
{
    const int32_t x = Code_Variable_Lookup("vm_scope_x");
    const int32_t y = Code_Variable_Lookup("vm_scope_y");
    // The report quotes the variable's id, which depends on the order names were looked up in, so
    // the text is built from the id and not written out.
    const std::string unsetSelf = "!Variable Object.vm_scope_y(" + std::to_string(y) + ", " +
                                  std::to_string(NO_ARRAY_INDEX) + ") not set before reading it.";
    struct Case {
        const char* what;
        std::function<void(VMAsm&)> code;
        std::string expect;
    } cases[] = {
        {"self write and read", [&](VMAsm& a) { a.PushD(5).PopVar(-1, x, D).PushVar(-1, x); }, "d:5"},
        {"other is self here", [&](VMAsm& a) { a.PushD(6).PopVar(-2, x, D).PushVar(-1, x); }, "d:6"},
        {"local write and read", [&](VMAsm& a) { a.PushD(7).PopVar(-7, x, D).PushVar(-7, x); }, "d:7"},
        {"local rewritten in place", [&](VMAsm& a) { a.PushD(7).PopVar(-7, x, D).PushImm(8).Conv(I, V).PopVar(-7, x, V).PushVar(-7, x); }, "d:8"},
        {"number local replaced by text",
         [&](VMAsm& a) { a.PushD(7).PopVar(-7, x, D).PushD(9).Conv(D, S).Conv(S, V).PopVar(-7, x, V).PushVar(-7, x); }, "s:9"},
        {"int64 kept through a pop.v", [&](VMAsm& a) { a.PushL(9).PopVar(-7, x, L).PushVar(-7, x); }, "l:9"},
        {"int32 value stored as a number", [&](VMAsm& a) { a.PushI(3).PopVar(-1, x, I).PushVar(-1, x); }, "d:3"},
        {"value element stored",
         [&](VMAsm& a) { a.PushD(2).Conv(D, S).Conv(S, V).PopVar(-1, x, V).PushVar(-1, x); }, "s:2"},
        {"unset member of self", [&](VMAsm& a) { a.PushVar(-1, y); }, unsetSelf},
        {"push.l of an unset local",
         [&](VMAsm& a) { a.PushShort(0xC1, y); },
         "!local variable vm_scope_y(" + std::to_string(y) + ") not set before reading it."},
        {"push.l of a set local", [&](VMAsm& a) { a.PushD(4).PopVar(-7, x, D).PushShort(0xC1, x); }, "d:4"},
        {"argument1 of two", [&](VMAsm& a) { a.PushVar(-15, BuiltinGlobalsStart + 2 + 1); }, "d:20"},
        {"argument3 beyond the count", [&](VMAsm& a) { a.PushVar(-15, BuiltinGlobalsStart + 2 + 3); }, "undefined"},
        {"argument written", [&](VMAsm& a) { a.PushD(8).PopVar(-15, BuiltinGlobalsStart + 2, D).PushVar(-15, BuiltinGlobalsStart + 2); }, "d:8"},
        {"scope -3 pop refused", [&](VMAsm& a) { a.PushD(1).PopVar(-3, x, D).PushImm(0); VarsAsValue(a); },
         "!Pop :: Execution Error - Variable references invalid object (-3).vm_scope_x"},
        {"scope -14 is never set",
         [&](VMAsm& a) { a.PushVar(-14, x); },
         "!Variable <unknown_object>.vm_scope_x(" + std::to_string(x) + ", " + std::to_string(NO_ARRAY_INDEX) +
             ") not set before reading it."},
        {"computed key missing on a struct is undefined",
         [&](VMAsm& a) {
             a.PushVar(-1, x);  // the self struct stored below
             // The number 1 turned into text makes the key "1", which self does not have: the read
             // gives undefined, where the unset member read by name above is an error. The key
             // comes from the stack, so the operand carries no real id, only -1 cut to 27 bits
             // (0x7FFFFFF).
             a.PushD(1).Conv(D, S).Conv(S, V).Op(0xC0, V, 0, static_cast<uint16_t>(-10)).Raw(VMAsm::Ref(-1 & 0x7FFFFFF));
         },
         "undefined"},
        {"member of a struct named on the stack",
         [&](VMAsm& a) { a.PushD(12).PopVar(-1, y, D).PushVar(-1, x).PushVar(-9, y); }, "d:12"},
    };
    for (const Case& c : cases) {
        // A fresh self per case; its x holds self itself for the computed and -9 cases.
        RValue me;
        JS_NewObject(&me);
        self = me.pObj;
        // The description steers the setup: only cases whose text contains "struct" get x = self.
        // Rewording one of those two, or using the word in another case, changes what the code
        // finds in x.
        if (std::string(c.what).find("struct") != std::string::npos)
            Variable_SetValue(self, x, NO_ARRAY_INDEX, &me);
        VMAsm a;
        c.code(a);
        a.Ret();
        // argument0 is built-in BuiltinGlobalsStart + 2, so + 3 reads the 20 and + 5, past the
        // count of two, reads undefined. Built anew for each case because one of them writes
        // argument0.
        RValue args[2];
        RValue_InitReal(&args[0], 10);
        RValue_InitReal(&args[1], 20);
        EXPECT_EQ(Run(a, 2, args), c.expect) << c.what;
    }
}

TEST_F(VMVarsTest, ComparisonsAndIn)
{
    const int32_t member = Code_Variable_Lookup("vm_in_member");
    RValue one;
    RValue_InitReal(&one, 1);
    Variable_SetValue(self, member, NO_ARRAY_INDEX, &one);
    // Makes a string from a number, so text(a, 4) pushes "4". The return type has to be spelled
    // out: deduced, it would be a VMAsm by value, and whatever is chained after the call would go
    // into a copy.
    auto text = [](VMAsm& a, double d) -> VMAsm& { return a.PushD(d).Conv(D, S); };
    // Three results surprise. 1 < 1 + 1e-6 is false because so small a difference counts as equal.
    // NaN != 1 is false too, where plain C++ doubles would say true. 2^60 and 2^60 + 1 would be
    // the same number as doubles, so their being unequal shows that int64s are compared as
    // integers.
    struct Case {
        const char* what;
        std::function<void(VMAsm&)> code;
        std::string expect;
    } cases[] = {
        {"0.1 + 0.2 == 0.3", [](VMAsm& a) { a.PushD(0.1).PushD(0.2).Bin(kVarsAdd, D, D).PushD(0.3).Set(3, D, D); }, "d:1"},
        {"1 < 1 + 1e-6 within epsilon", [](VMAsm& a) { a.PushD(1).PushD(1 + 1e-6).Set(1, D, D); }, "d:0"},
        {"int32 against double", [](VMAsm& a) { a.PushI(2).PushD(2.5).Set(1, I, D); }, "d:1"},
        {"int64 exact", [](VMAsm& a) { a.PushL(1LL << 60).PushL((1LL << 60) + 1).Set(3, L, L); }, "d:0"},
        {"text a == b", [&](VMAsm& a) { text(a, 1).Conv(S, V); text(a, 2).Set(3, V, S); }, "d:0"},
        {"text 1 < 2", [&](VMAsm& a) { text(a, 1); text(a, 2).Set(1, S, S); }, "d:1"},
        {"text against number", [&](VMAsm& a) { text(a, 4).PushD(4).Set(3, S, D); }, "d:1"},
        {"NaN != NaN-free number", [](VMAsm& a) { a.PushD(NAN).PushD(1).Set(4, D, D); }, "d:0"},
        {"loose equality", [](VMAsm& a) { a.PushD(3).Conv(D, V).PushI(3).Set(12, V, I); }, "d:1"},
        {"strict inequality", [](VMAsm& a) { a.PushD(3).Conv(D, V).PushB(1).Set(15, V, B); }, "d:1"},
        {"relational >=", [](VMAsm& a) { a.PushD(3).PushD(3).Set(10, D, D); }, "d:1"},
        {"'in' with a number", [](VMAsm& a) { a.PushD(1).Conv(D, V).PushD(2).Set(11, V, D); },
         "!right-hand side of in operator must be an object"},
    };
    for (const Case& c : cases) {
        VMAsm a;
        c.code(a);
        // The answer is converted as an int32, which is why it shows as d:1 or d:0 and not as b:1.
        VarsAsValue(a).Ret();
        EXPECT_EQ(Run(a), c.expect) << c.what;
    }
    // 'in' over a struct: the key (argument 0) names a member of self's struct.
    const int32_t holder = Code_Variable_Lookup("vm_in_holder");
    // Filled in by hand because JS_NewObject would make a new struct, and this value must refer to
    // the existing self, which holds vm_in_member. Self then contains itself under holder, where
    // the code can push it as the right-hand side.
    RValue me;
    me.pObj = self;
    me.flags = 0;
    me.kind = VALUE_STRUCT;
    Variable_SetValue(self, holder, NO_ARRAY_INDEX, &me);
    auto inOf = [&](const char* name) {
        RValue key;
        RValue_InitString(&key, name);
        // A plain copy that shares key's string, so it is released once, through args[0], and not
        // through key as well.
        RValue args[1] = {key};
        VMAsm a;
        a.PushVar(-15, BuiltinGlobalsStart + 2).PushVar(-1, holder).Set(11, V, V);
        VarsAsValue(a).Ret();
        std::string r = Run(a, 1, args);
        RValue_Release(&args[0]);
        return r;
    };
    EXPECT_EQ(inOf("vm_in_member"), "d:1");
    EXPECT_EQ(inOf("vm_in_absent"), "d:0");
}

TEST_F(VMVarsTest, DupAndPopz)
{
    // Two int32s duplicated keep their order.
    VMAsm c;
    // Dup's second operand is one less than the number of values: 1 duplicates a pair, 0 a single
    // one. The sum below writes the stack out as digits; a pair copied in reverse (1 2 2 1) would
    // give 12021 and not 21021.
    c.PushI(1).PushI(2).Dup(I, 1);  // stack (top first): 2 1 2 1
    c.PushI(10).Bin(kVarsMul, I, I).Bin(kVarsAdd, I, I);      // 2*10 + 1 = 21
    c.PushI(100).Bin(kVarsMul, I, I).Bin(kVarsAdd, I, I);     // 21*100 + 2 = 2102
    c.PushI(10).Bin(kVarsMul, I, I).Bin(kVarsAdd, I, I);      // 21020 + 1 = 21021
    VarsAsValue(c).Ret();
    EXPECT_EQ(Run(c), "d:21021");
    // A string duplicated is a copy of its own; popz releases each.
    VMAsm d;
    d.PushD(7).Conv(D, S).Dup(S, 0).PopZ(S).Conv(S, V).Ret();
    EXPECT_EQ(Run(d), "s:7");
    // popz of an unset value (a built-in's result left unset) is a reference error.
    Function_Add("vm_popz_unset", [](RValue& result, CInstance*, CInstance*, int32_t, RValue*) { RValue_InitUnset(&result); }, 0);
    int32_t unset = -1;
    ASSERT_TRUE(Function_Find("vm_popz_unset", &unset));
    VMAsm e;
    // The push after the popz gives the run a result, so an unset value let through would show as
    // d:1 and not as the report.
    e.Call(unset, 0).PopZ(V).PushImm(1);
    VarsAsValue(e).Ret();
    EXPECT_EQ(Run(e), "!DoPopNull : Could not find variable");
}

TEST_F(VMVarsTest, BreakInstructions)
{
    // chkindex leaves the index on the stack, so 31999, the last one allowed, comes back as the
    // result. In the pushref case the operand's top byte, 3, ends up in the high half of the
    // reference (0x01000003) and the 5 in the low half. The unknown sub-code is printed as 16
    // bits: -12 is fff4.
    struct Case {
        const char* what;
        std::function<void(VMAsm&)> code;
        std::string expect;
    } cases[] = {
        {"chkindex 31999", [](VMAsm& a) { a.PushI(31999).Break(-1); VarsAsValue(a); }, "d:31999"},
        {"chkindex 32000", [](VMAsm& a) { a.PushI(32000).Break(-1); VarsAsValue(a); }, "!Array index must be < 32000"},
        {"chkindex -1", [](VMAsm& a) { a.PushI(-1).Break(-1); VarsAsValue(a); }, "!Array index must be positive"},
        {"isnullish of 0", [](VMAsm& a) { a.PushD(0).Conv(D, V).Break(-10); VarsAsValue(a); }, "d:0"},
        {"isnullish of undefined", [](VMAsm& a) { a.PushVar(-15, BuiltinGlobalsStart + 2 + 5).Break(-10); VarsAsValue(a); }, "d:1"},
        {"pushref", [](VMAsm& a) { a.BreakWith(-11, 0x03000005); }, "ref:100000300000005"},
        {"unknown sub-code", [](VMAsm& a) { a.Break(-12); }, "!Unhandled break instruction 0000fff4"},
    };
    for (const Case& c : cases) {
        VMAsm a;
        c.code(a);
        a.Ret();
        EXPECT_EQ(Run(a), c.expect) << c.what;
    }
    // isnullish of a null pointer and of the null kind, directly on values.
    VMState st;
    uint8_t stack[64];
    // The two differ: a null pointer counts as nullish, a value of the null kind does not.
    for (auto [kind, expect] : {std::pair{VALUE_PTR, 1}, std::pair{VALUE_NULL, 0}}) {
        auto* v = reinterpret_cast<RValue*>(stack + 32);
        v->ptr = nullptr;
        v->flags = 0;
        v->kind = kind;
        // The low 16 bits, FFF6, are sub-code -10, isnullish. The value sits in the middle of the
        // array, which leaves room for the stack pointer to move, and the int32 answer is read at
        // the pointer returned, not at the old one.
        uint8_t* sp = VM_Break(0xFF0FFFF6u, stack + 32, nullptr, &st, true);
        int32_t got;
        memcpy(&got, sp, 4);
        EXPECT_EQ(got, expect) << kind;
    }
}

TEST_F(VMVarsTest, BreakpointTableAndAPatchedInstructionRunsWhole)
{
    std::vector<uint32_t> words(300, 0x9E0F0000u);  // popz.e: nothing popped
    // The table holds 255 addresses, so the last of these 256 adds, words[255], finds no room and
    // is dropped.
    for (int i = 0; i < 256; i++) VM_AddBreakpoint(&words[static_cast<size_t>(i)], 0, nullptr);
    int32_t used = 0;
    for (const VMBreakpoint& b : g_VMBreakpoints) used += b.address != nullptr;
    EXPECT_EQ(used, 255);
    VM_RemoveBreakpoint(&words[7]);
    // The address refused before now fits, and it takes the slot just freed, 7, not one at the
    // end.
    VM_AddBreakpoint(&words[255], 0, nullptr);
    EXPECT_EQ(g_VMBreakpoints[7].address, &words[255]);
    VM_ResetBreakpoints();

    // A breakpoint on push.d (an 8-byte operand): it pauses, runs the push
    // whole and is armed again; and one on the comparison inside a counting
    // loop (i = 0; while (i < 3) i += 1), which the fast loop otherwise runs
    // as one group with the push before it: it pauses at every test. The same
    // in the checking loop and in the fast loop, which a debugger may arm
    // breakpoints under.
    const int32_t i = 100000;
    VMAsm a;
    a.PushI(1).Op(0x9E, I).PushD(2.5).Conv(D, V).Ret();
    VMAsm loop;
    loop.PushD(0).PopVar(-7, i, D);
    loop.Label(1).PushVar(-7, i).PushI(3).Set(1, V, I).Branch(0xB8, 2);
    loop.PushVar(-7, i).PushImm(1).Bin(kVarsAdd, V, I).PopVar(-7, i, V).Branch(0xB6, 1);
    loop.Label(2).PushVar(-7, i).Ret();
    struct Case {
        VMAsm* code;
        // In bytes from the start of the code. In a: push.i 8 and popz 4 make 12. In loop: push.d
        // 12, then pop, push and push.i at 8 each make 36. An instruction added in front moves the
        // offset, which the ASSERT on the word catches. The loop pauses four times, for i = 0, 1,
        // 2 and the failing test at 3.
        int32_t offset;  // of the patched word
        uint32_t word;
        const char* result;
        int pauses;
    } cases[] = {{&a, 12, VMAsm::Word(0xC0, D), "d:2.5", 1}, {&loop, 36, VMAsm::Word(0x15, I, V) | 0x100, "d:3", 4}};
    for (bool checking : {true, false}) {
        for (const Case& c : cases) {
            std::vector<uint8_t> bytes = c.code->Bytes();
            VMBuffer buffer(bytes.data(), static_cast<int32_t>(bytes.size()), false);
            ASSERT_TRUE(buffer.Prepare());  // the link patches prepared code
            auto* at = reinterpret_cast<uint32_t*>(bytes.data() + c.offset);
            ASSERT_EQ(*at, c.word);
            VM_AddBreakpoint(at, 0, nullptr);
            VM_ArmBreakpoints();
            // Static so that the hook's lambda can count without capturing anything; it keeps its
            // value between rounds and so is zeroed for each. The hook returns at once, which lets
            // the run go on after a pause.
            static int pauses;
            pauses = 0;
            g_VMBreakHooks.waitWhilePaused = [] { pauses++; };
            g_VMCheckingLoop = checking;
            RValue r;
            RValue_InitUnset(&r);
            ASSERT_TRUE(VM_ExecuteBuffer(&buffer, "bp", nullptr, nullptr, &r, 0, nullptr));
            g_VMBreakHooks.waitWhilePaused = nullptr;
            EXPECT_EQ(Show(r), c.result) << checking;
            EXPECT_EQ(pauses, c.pauses) << checking;
            // The breakpoint word is back in place after the run, although the original
            // instruction was executed; clearing then restores the original word.
            EXPECT_EQ(*at, 0xFFFF0000u);
            VM_ClearBreakpoints();
            EXPECT_EQ(*at, c.word);
            // Done while bytes still exists, since the breakpoint's address points into it.
            VM_ResetBreakpoints();
        }
    }
    g_VMCheckingLoop = false;
}

}  // namespace

namespace {

std::vector<ZBObjectBase*>* s_withObjects = nullptr;

// Stands in for the instance hook over a fixed list. It stops when visit returns false, yet still
// returns the number of objects listed, not the number visited.
int32_t WithForEach(int32_t, uint32_t, bool (*visit)(ZBObjectBase*, void*), void* ctx)
{
    for (ZBObjectBase* o : *s_withObjects)
        if (!visit(o, ctx)) break;
    return static_cast<int32_t>(s_withObjects->size());
}

// with (target) { n = n + 1; self.order = n } over 1, 2 and 3 objects, the
// struct form, and noone; each object's order tells the visit order.
TEST_F(VMVarsTest, WithBlocksVisitTheirObjects)
{
    const int32_t order = Code_Variable_Lookup("vm_with_order");
    const int32_t n = Code_Variable_Lookup("vm_with_n");
    auto body = [&](VMAsm& a) {
        a.PushVar(-7, n).PushD(1).Bin(kVarsAdd, V, D).PopVar(-7, n, V);
        a.PushVar(-7, n).PopVar(-1, order, V);
    };
    // One character per object in list order: the turn at which it was visited, or "-" if the body
    // never ran on it.
    auto orders = [&](const std::vector<ZBObjectBase*>& objects) {
        std::string s;
        for (ZBObjectBase* o : objects) {
            RValue* v = o->LookupOwnSlot(order);
            s += v && KindOf(v) == VALUE_NUMBER ? std::to_string(static_cast<int>(v->val)) : "-";
        }
        return s;
    };
    // Only forEach is replaced; the whole set is saved and put back because the hooks are global.
    VariableInstanceHooks saved = g_VariableInstanceHooks;
    g_VariableInstanceHooks.forEach = WithForEach;
    for (size_t count : {1u, 2u, 3u}) {
        std::vector<ZBObjectBase*> objects;
        for (size_t i = 0; i < count; i++) {
            RValue v;
            JS_NewObject(&v);
            objects.push_back(v.pObj);
        }
        s_withObjects = &objects;
        VMAsm a;
        a.PushD(0).PopVar(-7, n, D).PushImm(-3).PushEnv(2).Label(1);
        body(a);
        a.Label(2).PopEnv(1);
        a.PushVar(-1, order).Ret();  // self is back: its order stays unset
        EXPECT_EQ(Run(a).substr(0, 1), "!") << count;  // self's own order was never set
        // "321" means that the third object was visited first: three objects run from last to
        // first, while two run in list order.
        EXPECT_EQ(orders(objects), count == 1 ? "1" : count == 2 ? "12" : "321") << count;
    }
    g_VariableInstanceHooks = saved;
    s_withObjects = nullptr;

    // The struct form: the struct on the stack becomes self; other is the old self.
    RValue target;
    JS_NewObject(&target);
    // Self keeps the target under this name, and the early-exit code at the end reads it again.
    const int32_t holder = Code_Variable_Lookup("vm_with_holder");
    Variable_SetValue(self, holder, NO_ARRAY_INDEX, &target);
    VMAsm s;
    s.PushD(0).PopVar(-7, n, D).PushVar(-1, holder).PushEnv(2, true).Label(1);
    body(s);
    s.Label(2).PopEnv(1).PushImm(1);
    VarsAsValue(s).Ret();
    EXPECT_EQ(Run(s), "d:1");
    EXPECT_EQ(orders({target.pObj, self}), "1-");

    // noone skips the body; an early exit restores self.
    VMAsm none;
    none.PushImm(-4).PushEnv(2).Label(1);
    body(none);
    none.Label(2).PopEnv(1).PushImm(7);
    VarsAsValue(none).Ret();
    EXPECT_EQ(Run(none), "d:7");
    VMAsm early;
    early.PushD(0).PopVar(-7, n, D).PushVar(-1, holder).PushEnv(2, true).Label(1);
    body(early);
    // PopEnvExit drops the with before the return. The target's order is 1 by now, so a self left
    // on the target would give d:1 and not the unset report. Label 2 is never reached but still
    // has to exist, as PushEnv refers to it.
    early.PopEnvExit().PushVar(-1, order).Ret();
    early.Label(2).PopEnv(1);
    EXPECT_EQ(Run(early).substr(0, 10), "!Variable ");  // self's order: self is back
}

}  // namespace
