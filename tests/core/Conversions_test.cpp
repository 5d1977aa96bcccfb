/*
 * Pins down how script values convert to numbers, integers, booleans and pointers, and how they
 * hash and compare. Most tests walk a table of inputs and expected results, built with small value
 * makers, and print the input or a label when a row fails. Failing conversions are run through
 * ReportOf, which yields the error text to compare, or with g_ErrorSuppress set, where the
 * fallback result is checked instead. That flag is global, so each test that sets it clears it
 * again before it ends. Values that own text are released by the test that made them.
 */
#include <climits>
#include <cmath>

#include "ValueTest.h"
#include "core/Array.h"
#include "core/Conversions.h"
#include "core/JS_Convert.h"
#include "core/Struct.h"
#include "TestValues.h"

using testval::Num;
using testval::I32;
using testval::I64;
using testval::Bool;
using testval::Str;
using testval::Undef;

namespace {

RValue Unset() { RValue v; RValue_InitUnset(&v); return v; }
RValue Ref(uint32_t type, int32_t index) { RValue v; RValue_InitRef(&v, type, index); return v; }
RValue Ptr(void* p) { RValue v; RValue_InitPtr(&v, p); return v; }
// Makes a new empty array value, so two calls give two different arrays even though both are
// empty.
RValue Arr() { RValue v; RValue_InitArray(&v); return v; }

}  // namespace

using ConversionsTest = ValueTest;

TEST_F(ConversionsTest, ToInt32AndToInt64)
{
    // Fractions are cut towards zero, so -3.7 gives -3. Out of range, the two widths differ: 1e10
    // gives INT32_MIN but is exact as int64. Infinity saturates by sign as int64, while the finite
    // 1e300 gives INT64_MIN and NaN gives 0.
    struct {
        double in;
        int32_t i32;
        int64_t i64;
    } cases[] = {
        {3.7, 3, 3},
        {-3.7, -3, -3},
        {1e10, INT32_MIN, 10000000000LL},
        {NAN, INT32_MIN, 0},
        {INFINITY, INT32_MIN, INT64_MAX},
        {-INFINITY, INT32_MIN, INT64_MIN},
        {1e300, INT32_MIN, INT64_MIN},
        {-2147483648.0, INT32_MIN, -2147483648LL},
    };
    for (auto& c : cases) {
        RValue v = Num(c.in);
        EXPECT_EQ(RValue_ToInt32(&v), c.i32) << c.in;
        EXPECT_EQ(RValue_ToInt64(&v), c.i64) << c.in;
    }
    // Only the index of a reference counts as its number, and it keeps its sign: -5 comes back
    // whatever the type part holds.
    RValue r = Ref(0x1000001, -5);
    EXPECT_EQ(RValue_ToInt64(&r), -5);
    EXPECT_EQ(RValue_ToReal(&r), -5.0);
    // Narrowing an int64 keeps the low 32 bits: 0x100000005 becomes 5, with no clamping as there
    // is for text.
    RValue big = I64(0x100000005LL);
    EXPECT_EQ(RValue_ToInt32(&big), 5);
    RValue b = Bool(1);
    EXPECT_EQ(RValue_ToInt32(&b), 1);
}

TEST_F(ConversionsTest, TextParsers)
{
    // The two parsers accept different text. The integer one stops at the first character that is
    // not a digit, so "-7.5e1" is -7 and "0x10" is 0 where the number parser gives -75 and 16. It
    // clamps "99999999999" to INT32_MAX and refuses "ref 12" and "inf". Trailing letters as in
    // "12abc" are ignored by both.
    struct {
        const char* text;
        bool numOk;
        double num;
        bool i32Ok;
        int32_t i32;
    } cases[] = {
        {"0b101", true, 5, true, 5},
        {"ref 12", true, 12, false, 0},
        {"  42", true, 42, true, 42},
        {"-7.5e1", true, -75, true, -7},
        {"0x10", true, 16, true, 0},
        {"inf", true, INFINITY, false, 0},
        {"12abc", true, 12, true, 12},
        {"abc", false, 0, false, 0},
        {"", false, 0, false, 0},
        {"99999999999", true, 99999999999.0, true, INT32_MAX},
        {"-99999999999", true, -99999999999.0, true, INT32_MIN},
    };
    for (auto& c : cases) {
        double d = -1;
        int32_t i = -1;
        EXPECT_EQ(String_ToNumber(c.text, &d), c.numOk) << c.text;
        // The output is compared only after a success; what a failed parse leaves in it is not
        // part of the check.
        if (c.numOk) {
            EXPECT_EQ(d, c.num) << c.text;
        }
        EXPECT_EQ(String_ToInt32(c.text, &i), c.i32Ok) << c.text;
        if (c.i32Ok) {
            EXPECT_EQ(i, c.i32) << c.text;
        }
    }
    int64_t l = 0;
    EXPECT_TRUE(String_ToInt64("0b101", &l));
    EXPECT_EQ(l, 5);
    EXPECT_FALSE(String_ToInt64("ref 12", &l));
    // Tested apart from the table because NaN is not equal to itself, so EXPECT_EQ could not match
    // it.
    double nan = 0;
    EXPECT_TRUE(String_ToNumber("NaN", &nan));
    EXPECT_TRUE(std::isnan(nan));

    struct {
        // Words match in either case, and numeric text is true only above one half: "0.6" is true
        // and "0.5" is false.
        const char* text;
        bool ok;
        bool value;
    } bools[] = {{"TRUE", true, true}, {"False", true, false}, {"0.6", true, true}, {"0.5", true, false},
                 {"yes", false, false}};
    for (auto& c : bools) {
        // Starts as the opposite of the expected value, so a parser that reports success without
        // writing its output fails the test.
        bool b = !c.value;
        EXPECT_EQ(String_ToBool(c.text, &b), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(b, c.value) << c.text;
        }
    }
}

TEST_F(ConversionsTest, ConversionsOfTextAndOtherKinds)
{
    RValue s = Str(" 2.5");
    EXPECT_EQ(RValue_ToReal(&s), 2.5);
    RValue t = Str("TRUE");
    EXPECT_TRUE(RValue_ToBool(&t));
    // Text is read as hexadecimal when it becomes a pointer: "ff" is 255, without any prefix.
    RValue h = Str("ff");
    EXPECT_EQ(RValue_ToPtr(&h), 255);
    RValue n = Num(-3.9);
    EXPECT_EQ(RValue_ToPtr(&n), -3);
    // A negative integer is false as a bool, so the rule is not simply "non-zero is true".
    RValue i = I32(-1);
    EXPECT_EQ(RValue_ToPtr(&i), -1);
    EXPECT_FALSE(RValue_ToBool(&i));
    RValue l = I64(2);
    EXPECT_TRUE(RValue_ToBool(&l));
    RValue u = Undef();
    EXPECT_FALSE(RValue_ToBool(&u));
    // A string value made from a null pointer converts quietly to 0 or false, unlike the text
    // "abc" in the next test, which is reported.
    RValue nullText = Str(nullptr);
    EXPECT_EQ(RValue_ToReal(&nullText), 0.0);
    EXPECT_EQ(RValue_ToInt32(&nullText), 0);
    EXPECT_FALSE(RValue_ToBool(&nullText));
    int x = 0;
    RValue p = Ptr(&x);
    EXPECT_TRUE(RValue_ToBool(&p));
    RValue_Release(&s);
    RValue_Release(&t);
    RValue_Release(&h);
    RValue_Release(&nullText);
}

// The exact messages of conversions that fail.
TEST_F(ConversionsTest, FailedConversionMessages)
{
    RValue bad = Str("abc");
    RValue undef = Undef(), unset = Unset(), arr = Arr(), vec = Num(0), nul = Num(0);
    // Only the kind is overwritten, on plain numbers that own nothing, so these two need no
    // release. The kinds appear as 4 and 12 in the messages below.
    vec.kind = VALUE_VEC3;
    nul.kind = VALUE_NULL;
    struct {
        // Each conversion is wrapped in a callable, so it runs inside ReportOf in the loop below
        // and not while the table is being built. The lambdas refer to the locals above, which
        // must outlive the table.
        std::function<void()> call;
        const char* message;
    } cases[] = {
        {[&] { RValue_ToReal(&bad); }, "unable to convert string \"abc\" to number"},
        {[&] { RValue_ToInt32(&bad); }, "unable to convert string \"abc\" to integer"},
        {[&] { RValue_ToInt64(&bad); }, "unable to convert string \"abc\" to int64"},
        {[&] { RValue_ToBool(&bad); }, "unable to convert string \"abc\" to bool"},
        {[&] { RValue_ToReal(&undef); }, "REAL argument incorrect type undefined"},
        {[&] { RValue_ToReal(&unset); }, "REAL argument is unset"},
        {[&] { RValue_ToReal(&arr); }, "REAL argument incorrect type array"},
        {[&] { RValue_ToInt32(&arr); }, "I32 argument is array"},
        {[&] { RValue_ToInt32(&undef); }, "I32 argument is undefined"},
        {[&] { RValue_ToInt32(&unset); }, "I32 argument is unset"},
        {[&] { RValue_ToInt32(&vec); }, "I32 argument incorrect type 4"},
        {[&] { RValue_ToInt64(&arr); }, "INT64 argument is array"},
        {[&] { RValue_ToInt64(&undef); }, "I64 argument is undefined"},
        {[&] { RValue_ToInt64(&unset); }, "I64 argument is unset"},
        {[&] { RValue_ToInt64(&nul); }, "I64 argument incorrect type 12"},
        {[&] { RValue_ToBool(&arr); }, "bool argument is array"},
        {[&] { RValue_ToBool(&unset); }, "bool argument is unset"},
        {[&] { RValue_ToBool(&nul); }, "bool argument incorrect type 12"},
        {[&] { RValue_ToPtr(&undef); }, "PTR argument is undefined"},
        {[&] { RValue_ToPtr(&unset); }, "PTR argument is unset"},
        {[&] { RValue_ToPtr(&nul); }, "PTR argument incorrect type 12"},
        {[&] { RValue_Hash(&unset); }, "HASH argument is unset"},
    };
    for (auto& c : cases) EXPECT_EQ(ReportOf(c.call), c.message);
    RValue_Release(&bad);

    // With reports suppressed the conversions give 0 and raise the error flag.
    g_ErrorSuppress = true;
    // Called directly and not through ReportOf, because here the returned fallback matters and not
    // the text.
    EXPECT_EQ(RValue_ToInt32(&arr), 0);
    EXPECT_FALSE(RValue_ToBool(&unset));
    EXPECT_TRUE(g_ErrorFlag);
    g_ErrorSuppress = false;
}

TEST_F(ConversionsTest, StructConvertsThroughValueOf)
{
    RValue s;
    JS_NewObject(&s);
    // A struct without "valueOf" is NaN as a number.
    EXPECT_TRUE(std::isnan(RValue_ToReal(&s)));
}

TEST_F(ConversionsTest, ValueHash)
{
    // The fraction is dropped before hashing: 7.9 hashes to 7.
    RValue n = Num(7.9);
    EXPECT_EQ(RValue_Hash(&n), 7u);
    RValue s = Str("123456789");
    // The bit-inverse of the standard CRC-32 (0xCBF43926) of "123456789".
    EXPECT_EQ(RValue_Hash(&s), ~0xCBF43926u);
    // Hashed after its release, when its text is gone; the result is 0 and not the hash of "x".
    RValue nullRecord = Str("x");
    RValue_Release(&nullRecord);
    EXPECT_EQ(RValue_Hash(&nullRecord), 0u);
    RValue u = Undef();
    EXPECT_EQ(RValue_Hash(&u), 1u);
    // Key 0 hashes to 1, so it stays distinct from the 0 that the released string gives above.
    EXPECT_EQ(Hash_Int(0), 1u);
    EXPECT_EQ(Hash_Int(1), 0x9E3779B2u);
    RValue_Release(&s);
}

TEST_F(ConversionsTest, CharacterClasses)
{
    // Wider than the Unicode white space set: 0x903, the private-use 0xE000 and the surrogate
    // 0xD800 count as white space too.
    for (uint32_t c : {32u, 9u, 13u, 160u, 8232u, 0x2029u, 0x3000u, 0xFEFFu, 0x903u, 0xE000u, 0xD800u})
        EXPECT_TRUE(Char_IsWhiteSpace(c)) << std::hex << c;
    // 133 is the next-line control, which Unicode treats as white space but this function does
    // not. 0x110000 lies just past the last code point.
    for (uint32_t c : {0u, 97u, 133u, 0x2010u, 0x110000u, 0x4E00u})
        EXPECT_FALSE(Char_IsWhiteSpace(c)) << std::hex << c;
    // The second argument is the number base, so 'a' is refused in base 10.
    EXPECT_TRUE(Char_IsHexDigit('F', 16));
    EXPECT_TRUE(Char_IsHexDigit('9', 10));
    EXPECT_FALSE(Char_IsHexDigit('a', 10));
    EXPECT_TRUE(Real_IsInfOrNaN(INFINITY));
    EXPECT_TRUE(Real_IsInfOrNaN(NAN));
    // 1e308 is close to the largest double but still finite.
    EXPECT_FALSE(Real_IsInfOrNaN(1e308));
}

TEST_F(ConversionsTest, CompareTable)
{
    int anchor1 = 0, anchor2 = 0;
    // The order of two locals in memory is not fixed, so they are sorted by address first. The
    // table expects pointers to order in reverse: the lower address compares as greater.
    int* lo = &anchor1 < &anchor2 ? &anchor1 : &anchor2;
    int* hi = lo == &anchor1 ? &anchor2 : &anchor1;
    RValue arr = Arr(), arr2 = Arr();
    RValue nullArr = Arr();
    // Leaves a value of array kind with no array behind it, which the table expects to equal
    // undefined.
    nullArr.pRefArray = nullptr;
    struct {
        const char* what;
        RValue a, b;
        // True asks for an ordering as < or > would, false for equality only. An array against a
        // number gives 1 here with false, but is reported with true in the next test.
        bool ordering;
        // Negative, 0 or positive as usual, with -2 for undefined against a number. Operand order
        // can matter: a reference with index 4 equals int64 4, yet int32 4 against that reference
        // gives 1. Text compares by unsigned bytes, so 0xC3 sorts after 'z'.
        int32_t expect;
    } cases[] = {
        {"0.1+0.2 vs 0.3", Num(0.1 + 0.2), Num(0.3), false, 0},
        {"1 vs 1.00002", Num(1), Num(1.00002), false, -1},
        {"2 vs 1", Num(2), Num(1), true, 1},
        {"bool vs number", Bool(1), Num(1), false, 0},
        {"single precision", Num(16777217.0), I32(16777216), false, 0},
        {"NaN vs number", Num(NAN), Num(1), false, 1},
        {"NaN vs NaN", Num(NAN), Num(NAN), false, 1},
        {"inf vs inf", Num(INFINITY), Num(INFINITY), false, 0},
        {"number vs int64", Num(3), I64(4), true, -1},
        {"number vs text", Num(3), Str("3"), false, 0},
        {"text vs number", Str("5"), Num(3), true, 1},
        {"unparsable text vs number", Str("abc"), Num(1), false, 1},
        {"int32 max vs -1", I32(INT32_MAX), I32(-1), true, 1},
        {"int64 min vs 1", I64(INT64_MIN), I32(1), true, -1},
        {"ref vs ref (whole payload)", Ref(0x1000001, 1), Ref(0x1000002, 1), true, -1},
        {"ref vs int64", Ref(0x1000001, 4), I64(4), false, 0},
        {"int32 vs ref (other row)", I32(4), Ref(0x1000001, 4), false, 1},
        {"text vs int32", Str("0b11"), I32(3), false, 0},
        {"text vs bool", Str("true"), Bool(1), false, 0},
        {"bool vs int32", Bool(1), I32(2), true, -1},
        {"texts", Str("abc"), Str("abd"), true, -1},
        {"texts unsigned", Str("\xC3\xA9"), Str("z"), true, 1},
        {"same array", arr, arr, false, 0},
        {"different arrays", arr, arr2, false, 1},
        {"array vs undefined", arr, Undef(), false, 1},
        {"null array vs undefined", nullArr, Undef(), false, 0},
        {"undefined vs undefined", Undef(), Undef(), false, 0},
        {"undefined vs 0", Undef(), Num(0), false, -2},
        {"int32 vs undefined", I32(0), Undef(), true, -2},
        {"array vs number by ==", arr, Num(1), false, 1},
        {"ptr lower vs higher", Ptr(lo), Ptr(hi), true, 1},
        {"ptr higher vs lower", Ptr(hi), Ptr(lo), true, -1},
        {"other pair, number first", Num(1), Ptr(lo), false, -1},
        {"other pair", Ptr(lo), Num(1), false, 1},
    };
    for (auto& c : cases) {
        // The tolerance is 1e-05: 0.1+0.2 and 0.3 count as equal, while 1 and 1.00002 are 2e-05
        // apart and do not. The 16777217 row is equal to 16777216 because single precision cannot
        // tell the two apart.
        EXPECT_EQ(RValue_Compare(&c.a, &c.b, 1e-05, c.ordering), c.expect) << c.what;
    }
    for (auto& c : cases) {
        RValue_Release(&c.a);
        RValue_Release(&c.b);
    }
}

TEST_F(ConversionsTest, CompareReportsMisuse)
{
    RValue arr = Arr(), one = Num(1), unset = Unset(), abc = Str("abc"), two = I32(2), yes = Str("yes"),
           t = Bool(1);
    EXPECT_EQ(ReportOf([&] { RValue_Compare(&arr, &one, 1e-05, true); }), "Illegal array use");
    // The other operand picks the type the text is converted to, and so the message: a number asks
    // for float, an int32 for int64 and a bool for bool.
    EXPECT_EQ(ReportOf([&] { RValue_Compare(&abc, &one, 1e-05, true); }), "unable to convert string \"abc\" to float");
    EXPECT_EQ(ReportOf([&] { RValue_Compare(&abc, &two, 1e-05, true); }), "unable to convert string \"abc\" to int64");
    EXPECT_EQ(ReportOf([&] { RValue_Compare(&yes, &t, 1e-05, true); }), "unable to convert string \"yes\" to bool");
    EXPECT_EQ(ReportOf([&] { RValue_Compare(&unset, &one, 1e-05, false); }), "Cannot compare unset variables");
    // Equality never reports a text that does not convert.
    EXPECT_EQ(ReportOf([&] { EXPECT_EQ(RValue_Compare(&abc, &one, 1e-05, false), 1); }), "");
    // An unset value counts as equal when the report returns.
    g_ErrorSuppress = true;
    // Suppression is needed to see this result, as the same comparison is reported above.
    EXPECT_EQ(RValue_Compare(&unset, &one, 1e-05, false), 0);
    g_ErrorSuppress = false;
    RValue_Release(&abc);
    RValue_Release(&yes);
}
