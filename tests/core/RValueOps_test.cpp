/*
 * Runs the value operators on operands of many kinds and compares each outcome with an expected
 * text or report. The operators write their result over the left operand, so the tests read the
 * answer back from there, and Show puts the kind in front of the payload so that a right number of
 * the wrong kind still fails. Wrong operands are run through ReportOf, which hands back the
 * report's text for comparison. One test sets the global g_ErrorSuppress instead, to see what an
 * operand holds after a refused division.
 */
#include <climits>
#include <cmath>

#include "ValueTest.h"
#include "core/Conversions.h"
#include "core/IntMath.h"
#include "TestValues.h"

using testval::Num;
using testval::I32;
using testval::I64;
using testval::Bool;
using testval::Str;
using testval::Undef;

namespace {


// The value as "kind:payload" for compact expectations.
std::string Show(const RValue& v)
{
    // The case is chosen from the masked bits alone, so other bits set in kind do not change the
    // text.
    switch (v.kind & KIND_MASK) {
    // Seventeen significant digits tell any two doubles apart, but 0.1 would print as
    // 0.10000000000000001. Expected values are therefore ones binary holds exactly, such as 3.5 or
    // 0.25.
    case VALUE_NUMBER: { char b[64]; snprintf(b, sizeof b, "number:%.17g", v.val); return b; }
    // A bool's payload is read as a double, so it can show more than 0 or 1: true += 2 reads
    // "bool:3".
    case VALUE_BOOL: { char b[64]; snprintf(b, sizeof b, "bool:%.17g", v.val); return b; }
    case VALUE_INT32: return "int32:" + std::to_string(v.v32);
    case VALUE_INT64: return "int64:" + std::to_string(v.v64);
    case VALUE_STRING: return "string:" + TextOf(v);
    default: return "kind:" + std::to_string(v.kind);
    }
}

using OpFn = RValue* (*)(RValue*, const RValue*);

struct OpCase {
    const char* what;
    OpFn op;
    RValue lhs, rhs;
    std::string expect;
};

}  // namespace

using RValueOpsTest = ValueTest;

TEST_F(RValueOpsTest, ArithmeticAcrossKinds)
{
    // Mixed integers widen: -5 + 2^40 gives int64 1099511627771. An integer with a number gives a
    // number, while int32 += "7" stays int32. Text on the right of a multiplication is repeated,
    // and a count of 0 or -1 gives empty text. Integer division drops the fraction toward zero, so
    // -7 / 2 is -3, not -4.
    OpCase cases[] = {
        {"number += number", RValue_Add, Num(1.5), Num(2), "number:3.5"},
        {"number += int32", RValue_Add, Num(1.5), I32(2), "number:3.5"},
        {"number += numeric text", RValue_Add, Num(1), Str("2.5"), "number:3.5"},
        {"bool true += 2 stays bool", RValue_Add, Bool(1), Num(2), "bool:3"},
        {"int32 += int32", RValue_Add, I32(5), I32(6), "int32:11"},
        {"int32 += number", RValue_Add, I32(5), Num(0.5), "number:5.5"},
        {"int32 += int64", RValue_Add, I32(-5), I64(1LL << 40), "int64:1099511627771"},
        {"int32 += text", RValue_Add, I32(5), Str("7"), "int32:12"},
        {"int64 += number", RValue_Add, I64(4), Num(0.25), "number:4.25"},
        {"int64 += int32", RValue_Add, I64(4), I32(-6), "int64:-2"},
        {"string += string", RValue_Add, Str("ab"), Str("cd"), "string:abcd"},
        {"string -= number", RValue_Sub, Str("5"), Num(2), "number:3"},
        {"number -= bool", RValue_Sub, Num(5), Bool(1), "number:4"},
        {"int32 -= int64", RValue_Sub, I32(1), I64(3), "int64:-2"},
        {"int32 -= number", RValue_Sub, I32(1), Num(0.5), "number:0.5"},
        {"int64 -= int32", RValue_Sub, I64(10), I32(3), "int64:7"},
        {"3 * \"ab\"", RValue_Mul, Num(3), Str("ab"), "string:ababab"},
        {"int32 3 * \"ab\"", RValue_Mul, I32(3), Str("ab"), "string:ababab"},
        {"0 * \"ab\"", RValue_Mul, Num(0), Str("ab"), "string:"},
        {"-1 * \"ab\"", RValue_Mul, Num(-1), Str("ab"), "string:"},
        {"bool * \"ab\"", RValue_Mul, Bool(1), Str("ab"), "string:ab"},
        {"int32 * int32", RValue_Mul, I32(6), I32(7), "int32:42"},
        {"int32 * int64", RValue_Mul, I32(6), I64(7), "int64:42"},
        {"int32 * number", RValue_Mul, I32(3), Num(0.5), "number:1.5"},
        {"int64 * int32", RValue_Mul, I64(1LL << 33), I32(2), "int64:17179869184"},
        {"int64 * number", RValue_Mul, I64(3), Num(1.5), "number:4.5"},
        {"number / number", RValue_Div, Num(1), Num(4), "number:0.25"},
        {"number / 0 is IEEE", RValue_Div, Num(1), Num(0), "number:inf"},
        {"string / number", RValue_Div, Str("9"), Num(2), "number:4.5"},
        {"int32 / int32 truncates", RValue_Div, I32(-7), I32(2), "int32:-3"},
        {"int32 / int64", RValue_Div, I32(7), I64(2), "int64:3"},
        {"int32 / number", RValue_Div, I32(7), Num(2), "number:3.5"},
        {"int64 / int32", RValue_Div, I64(-9), I32(2), "int64:-4"},
        {"int64 / number", RValue_Div, I64(9), Num(2), "number:4.5"},
    };
    for (OpCase& c : cases) {
        c.op(&c.lhs, &c.rhs);
        EXPECT_EQ(Show(c.lhs), c.expect) << c.what;
        // By now lhs holds the result, which for the text rows is a string of its own to let go.
        RValue_Release(&c.lhs);
        RValue_Release(&c.rhs);
    }
}

TEST_F(RValueOpsTest, Int32WrapsAround)
{
    // One value is carried through the steps below, each starting from the wrapped result of the
    // last.
    RValue v = I32(INT32_MAX);
    RValue_AddInt(&v, 1);
    EXPECT_EQ(Show(v), "int32:-2147483648");
    RValue one = I32(1);
    RValue_Sub(&v, &one);
    EXPECT_EQ(Show(v), "int32:2147483647");
    RValue two = I32(2);
    // 2147483647 * 2 is 4294967294, whose low 32 bits read as signed are -2.
    RValue_Mul(&v, &two);
    EXPECT_EQ(Show(v), "int32:-2");
    RValue m = I32(INT32_MAX);
    RValue_Increment(&m);
    EXPECT_EQ(Show(m), "int32:-2147483648");
    RValue l = I64(INT64_MAX);
    RValue_Increment(&l);
    EXPECT_EQ(Show(l), "int64:-9223372036854775808");
}

// Fault mended: the lowest integer divided by -1 must not trap.
TEST_F(RValueOpsTest, LowestIntegerDividedByMinusOne)
{
    // The true quotient, 2147483648, is one past INT32_MAX, so the expected result wraps back to
    // the lowest integer.
    RValue a = I32(INT32_MIN), m1 = I32(-1);
    RValue_Div(&a, &m1);
    EXPECT_EQ(Show(a), "int32:-2147483648");
    RValue b = I64(INT64_MIN);
    // The divisor is still the int32 -1, so this takes the mixed int64 by int32 path.
    RValue_Div(&b, &m1);
    EXPECT_EQ(Show(b), "int64:-9223372036854775808");
    EXPECT_EQ(Int32_Mod(INT32_MIN, -1), 0);
    EXPECT_EQ(Int64_Mod(INT64_MIN, -1), 0);
    // The remainder takes the dividend's sign: -7 is 3 * -2 with -1 left over.
    EXPECT_EQ(Int32_Mod(-7, 3), -1);
    EXPECT_EQ(Int32_Div(INT32_MIN, -1), INT32_MIN);
}

TEST_F(RValueOpsTest, AddIntAndAddReal)
{
    RValue a = I32(2);
    RValue_AddInt(&a, 3);
    EXPECT_EQ(Show(a), "int32:5");
    // Adding a real turns an int32 into a number, but the bool below keeps its kind and becomes
    // "bool:2.5".
    RValue_AddReal(&a, 0.5);
    EXPECT_EQ(Show(a), "number:5.5");
    RValue b = I64(2);
    RValue_AddInt(&b, -3);
    EXPECT_EQ(Show(b), "int64:-1");
    RValue c = Bool(1);
    RValue_AddReal(&c, 1.5);
    EXPECT_EQ(Show(c), "bool:2.5");
    RValue out, d = Num(10);
    // These forms write to a separate result and leave the operand alone: d is still 10 for the
    // second call, giving 6 and then 14.
    RValue_MinusInt(&out, &d, 4);
    EXPECT_EQ(Show(out), "number:6");
    RValue_PlusInt(&out, &d, 4);
    EXPECT_EQ(Show(out), "number:14");
    RValue s1 = Str("a"), s2 = Str("b");
    RValue_Plus(&out, &s1, &s2);
    EXPECT_EQ(Show(out), "string:ab");
    EXPECT_EQ(Show(s1), "string:a");
    RValue_Release(&out);
    RValue_Release(&s1);
    RValue_Release(&s2);
}

TEST_F(RValueOpsTest, IncrementByKind)
{
    // Unlike RValue_AddReal, an increment does not keep the bool kind. Numeric text is converted
    // too, although RValue_AddInt on a string is reported.
    RValue b = Bool(1);
    RValue_Increment(&b);
    EXPECT_EQ(Show(b), "number:2");
    RValue s = Str("4");
    RValue_Increment(&s);
    EXPECT_EQ(Show(s), "number:5");
    RValue n = Num(-0.5);
    RValue_Increment(&n);
    EXPECT_EQ(Show(n), "number:0.5");
}

TEST_F(RValueOpsTest, ReportedMisuse)
{
    // Operand order matters here: "ab" * 3 is reported while 3 * "ab" repeats the text. A zero
    // divisor is reported between integers, whereas number / 0 gives infinity. In the messages a
    // whole real prints bare and 1.5 prints as 1.50.
    struct {
        const char* what;
        OpFn op;
        RValue lhs, rhs;
        const char* message;
    } cases[] = {
        {"string += number", RValue_Add, Str("a"), Num(1), "unable to add a number to string"},
        {"string *= number", RValue_Mul, Str("ab"), Num(3), "invalid type for *= lhs=ab (type=1), rhs=3 (type=0)"},
        {"undefined += number", RValue_Add, Undef(), Num(1), "invalid type for += lhs=undefined (type=5), rhs=1 (type=0)"},
        {"undefined -= number", RValue_Sub, Undef(), Num(1.5), "invalid type for -= lhs=undefined (type=5), rhs=1.50 (type=0)"},
        {"int32 /= int32 0", RValue_Div, I32(5), I32(0), "divide by zero"},
        {"int32 /= int64 0", RValue_Div, I32(5), I64(0), "divide by zero"},
        {"int64 /= int32 0", RValue_Div, I64(5), I32(0), "divide by zero"},
        {"undefined /= number", RValue_Div, Undef(), Num(2), "invalid type for /= lhs=undefined (type=5), rhs=2 (type=0)"},
    };
    for (auto& c : cases) {
        EXPECT_EQ(ReportOf([&] { c.op(&c.lhs, &c.rhs); }), c.message) << c.what;
        RValue_Release(&c.lhs);
        RValue_Release(&c.rhs);
    }
    RValue u = Undef();
    EXPECT_EQ(ReportOf([&] { RValue_Increment(&u); }), "invalid type for ++ lhs=undefined (type=5), rhs=undefined (type=5)");
    RValue s = Str("x");
    EXPECT_EQ(ReportOf([&] { RValue_AddInt(&s, 1); }), "unable to add a number to string");
    RValue_Release(&s);
}

TEST_F(RValueOpsTest, SuppressedDivideByZeroLeavesTheOperand)
{
    // With suppression on, the division returns to the caller, so the untouched operand and
    // g_ErrorFlag are what show that it was refused.
    g_ErrorSuppress = true;
    RValue a = I32(9), z = I32(0);
    RValue_Div(&a, &z);
    EXPECT_EQ(Show(a), "int32:9");
    RValue b = I64(9);
    RValue_Div(&b, &z);
    EXPECT_EQ(Show(b), "int64:9");
    EXPECT_TRUE(g_ErrorFlag);
    // The switch is global, so it is put back before other tests that expect reports.
    g_ErrorSuppress = false;
}

TEST_F(RValueOpsTest, IntegerComparisons)
{
    RValue n = Num(3);
    EXPECT_TRUE(RValue_EqualsInt(&n, 3));
    EXPECT_TRUE(RValue_NotEqualsInt(&n, 4));
    EXPECT_TRUE(RValue_LessInt(&n, 4));
    EXPECT_TRUE(RValue_LessEqualInt(&n, 3));
    EXPECT_TRUE(RValue_GreaterInt(&n, 2));
    EXPECT_TRUE(RValue_GreaterEqualInt(&n, 3));
    RValue c = Num(-0.2);
    EXPECT_TRUE(RValue_EqualsConstant(&c));
    RValue u = Undef();
    // Incomparable: unequal, and no ordering holds.
    EXPECT_TRUE(RValue_NotEqualsInt(&u, 0));
    // Since less and greater-or-equal are both false for undefined, one can't be computed as the
    // negation of the other.
    EXPECT_FALSE(RValue_EqualsInt(&u, 0));
    EXPECT_FALSE(RValue_LessInt(&u, 0));
    EXPECT_FALSE(RValue_GreaterEqualInt(&u, 0));
    EXPECT_FALSE(RValue_LessEqualInt(&u, 0));
    EXPECT_EQ(RValue_AsReal(&n), 3.0);
    RValue i = I32(7);
    EXPECT_EQ(RValue_AsReal(&i), 7.0);
}
