// Operators with operands that run game code or end them in an error: the
// assignment operators compiled code calls, over a right operand whose
// valueOf assigns the left one's variable or whose text cannot be made, and
// the interpreter's script addition of texts too long for a string. What the
// operands held is released once, and nothing is left behind.
#include <cstdint>
#include <string>

#include "VMAsm.h"
#include "ValueTest.h"
#include "core/Array.h"
#include "core/Struct.h"
#include "core/VM_Exec.h"
#include "platform/MemoryManager.h"

namespace {

struct Check19VmOperators : ValueTest {
    void TearDown() override { g_VMCheckingLoop = false; }
};

void F_Check19VmRaisingText(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    RValue_InitUndefined(&result);
    Error_Report("check19 toString raised");
}

// The variable the valueOf below assigns a text to.
RValue* s_check19VmAssigned = nullptr;

void F_Check19VmAssigningValueOf(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    if (s_check19VmAssigned) RValue_SetString(s_check19VmAssigned, "assigned by valueOf");
    RValue_InitReal(&result, 2);
}

// x op= s where s's valueOf (giving 2) assigns a text to x: x holds the
// result of x's value before the call with 2 (its kind as the operator gives
// it), and the text assigned is released, its value not half overwritten.
TEST_F(Check19VmOperators, AValueOfThatAssignsTheLeftVariableLeavesTheResult)
{
    RValue s;
    ZBObjectBase* o = RValue_SetNewStruct(&s);
    RValue method;
    method.pObj = JS_NewBuiltinFunction(F_Check19VmAssigningValueOf, 0, false);
    method.flags = 0;
    method.kind = VALUE_STRUCT;
    JS_PutProperty(o, "valueOf", &method, false);
    using Op = RValue* (*)(RValue*, const RValue*);
    struct Case {
        const char* what;
        Op op;
        uint32_t kind;  // of x (6 in it)
        uint32_t resultKind;
        double result;
    };
    const Case cases[] = {
        {"number +=", RValue_Add, VALUE_NUMBER, VALUE_NUMBER, 8},   {"number -=", RValue_Sub, VALUE_NUMBER, VALUE_NUMBER, 4},
        {"number *=", RValue_Mul, VALUE_NUMBER, VALUE_NUMBER, 12},  {"number /=", RValue_Div, VALUE_NUMBER, VALUE_NUMBER, 3},
        {"bool +=", RValue_Add, VALUE_BOOL, VALUE_BOOL, 8},         {"int32 +=", RValue_Add, VALUE_INT32, VALUE_INT32, 8},
        {"int32 -=", RValue_Sub, VALUE_INT32, VALUE_INT32, 4},      {"int32 *=", RValue_Mul, VALUE_INT32, VALUE_NUMBER, 12},
        {"int32 /=", RValue_Div, VALUE_INT32, VALUE_NUMBER, 3},     {"int64 +=", RValue_Add, VALUE_INT64, VALUE_INT64, 8},
        {"int64 -=", RValue_Sub, VALUE_INT64, VALUE_INT64, 4},      {"int64 *=", RValue_Mul, VALUE_INT64, VALUE_NUMBER, 12},
        {"int64 /=", RValue_Div, VALUE_INT64, VALUE_NUMBER, 3},
    };
    for (const Case& c : cases) {
        RValue x;
        if (c.kind == VALUE_INT32) RValue_InitInt32(&x, 6);
        else if (c.kind == VALUE_INT64) RValue_InitInt64(&x, 6);
        else RValue_InitReal(&x, 6);
        x.kind = c.kind;
        s_check19VmAssigned = &x;
        EXPECT_EQ(ReportOf([&] { c.op(&x, &s); }), "") << c.what;
        s_check19VmAssigned = nullptr;
        ASSERT_EQ(KindOf(&x), c.resultKind) << c.what;
        const double got = c.resultKind == VALUE_INT32   ? x.v32
                           : c.resultKind == VALUE_INT64 ? static_cast<double>(x.v64)
                                                         : x.val;
        EXPECT_EQ(got, c.result) << c.what;
    }
}

// array += s, -=, *= and /= where s is a struct whose toString raises: the
// toString's error is what comes out, and the text already made of the
// array is freed (run a few times, the memory in use stays about as it was).
TEST_F(Check19VmOperators, ABadPairWhoseTextRaisesLeavesNoTextBehind)
{
    RValue s;
    ZBObjectBase* o = RValue_SetNewStruct(&s);
    RValue method;
    method.pObj = JS_NewBuiltinFunction(F_Check19VmRaisingText, 0, false);
    method.flags = 0;
    method.kind = VALUE_STRUCT;
    JS_PutProperty(o, "toString", &method, false);
    using Op = RValue* (*)(RValue*, const RValue*);
    const Op each[] = {RValue_Add, RValue_Sub, RValue_Mul, RValue_Div};
    // The array's text (made first) is large: what it leaves would show.
    RValue lhs;
    RefArray* items = RValue_InitArray(&lhs);
    Array_Resize(items, 1);
    RValue_InitString(&items->items[0], std::string(100000, 'x').c_str());
    int64_t before = MemoryManager::LargeBlockBytes();
    for (int32_t i = 0; i < 10; i++)
        for (Op op : each) EXPECT_EQ(ReportOf([&] { op(&lhs, &s); }), "check19 toString raised");
    EXPECT_LT(MemoryManager::LargeBlockBytes() - before, 1 << 20);
    EXPECT_EQ(KindOf(&lhs), VALUE_ARRAY);
}

// Script addition (add mode 1) of two texts whose sum is past what a string
// holds: "DoAdd :: Execution Error - string too long", with the operands
// released once (held as values, as a string and a value, in both loops).
TEST_F(Check19VmOperators, AScriptAdditionPastTheTextLimitReleasesItsOperandsOnce)
{
    using namespace VMAsmTypes;
    constexpr uint32_t kAdd = 0x0C, kMul = 0x08;
    // "true" repeated 10 Mi times: a 40 MiB text; two of them are too long.
    auto text = [&](VMAsm& a) -> VMAsm& { return a.PushI(10 << 20).PushB(1).Conv(B, S).Bin(kMul, I, S); };
    struct Case {
        const char* what;
        void (*build)(VMAsm&, decltype(text)&);
    };
    const Case cases[] = {
        {"two values of one text", [](VMAsm& a, decltype(text)& t) { t(a).Conv(S, V).Dup(V, 0).Bin(kAdd, V, V, 1); }},
        {"a string and a value", [](VMAsm& a, decltype(text)& t) { t(a).Dup(S, 0).Conv(S, V).Bin(kAdd, S, V, 1); }},
    };
    for (const Case& c : cases) {
        for (int32_t checking = 0; checking < 2; checking++) {
            g_VMCheckingLoop = checking == 1;
            VMAsm a;
            c.build(a, text);
            a.Ret();
            std::vector<uint8_t> bytes = a.Bytes();
            VMBuffer buffer(bytes.data(), static_cast<int32_t>(bytes.size()), false);
            const std::string report = ReportOf([&] {
                RValue r;
                RValue_InitUnset(&r);
                VM_ExecuteBuffer(&buffer, "main", nullptr, nullptr, &r, 0, nullptr);
                RValue_Release(&r);
            });
            EXPECT_EQ(report, "DoAdd :: Execution Error - string too long") << c.what << (checking ? " (checking loop)" : "");
        }
    }
}

}  // namespace
