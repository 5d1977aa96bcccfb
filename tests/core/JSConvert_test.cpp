/*
 * Checks the conversions to number, string, primitive, boolean and 32-bit integer, and the loose,
 * strict and less-than comparisons. Most tests walk a table: each row's values go into one call,
 * which writes to an out value and usually returns a status, and then the kind and the value are
 * compared. The tests own the texts they make and release them themselves. Inputs a conversion
 * cannot handle end in a report, which ReportOf turns into text to compare. The last test looks at
 * reference counts after such reports.
 */
#include <cmath>
#include <cstring>

#include "ValueTest.h"
#include "core/Array.h"
#include "core/JS_Convert.h"
#include "core/Struct.h"
#include "TestValues.h"

using testval::Num;
using testval::I32;
using testval::I64;
using testval::Str;
using testval::Bool;
using testval::Undef;

namespace {

// Initialising as undefined first gives the other fields a definite content before the kind is
// changed.
RValue Null() { RValue v; RValue_InitUndefined(&v); v.kind = VALUE_NULL; return v; }

}  // namespace

using JSConvertTest = ValueTest;

TEST_F(JSConvertTest, ToNumberOfTexts)
{
    // The whole text has to be numeric: "12abc" and a bare "0x" give NaN, while surrounding white
    // space is skipped, U+2028 and U+00A0 included. Hexadecimal text gives a double while it is
    // small, but "0x100000000" is 4294967296, one past the 32-bit range, and comes back as
    // VALUE_INT64.
    struct {
        const char* text;
        double expect;  // NaN expected when isnan
        bool int64;
    } cases[] = {
        {" 12 ", 12, false}, {"0x1F", 31, false}, {"0X10", 16, false}, {"12abc", NAN, false}, {"", 0, false},
        {"   ", 0, false}, {"-Infinity", -INFINITY, false}, {"+Infinity", INFINITY, false},
        {"Infinity", INFINITY, false}, {"0x", NAN, false}, {"0x100000000", 4294967296.0, true},
        {"\xE2\x80\xA8" "5\xC2\xA0", 5, false}, {"-2.5e2", -250, false}, {".5", 0.5, false}, {"abc", NAN, false},
    };
    for (auto& c : cases) {
        RValue s = Str(c.text), out = Undef();
        EXPECT_EQ(JS_ToNumber(&out, &s, false), JS_STATUS_DONE);
        if (c.int64) {
            ASSERT_EQ(out.kind, static_cast<uint32_t>(VALUE_INT64)) << c.text;
            EXPECT_EQ(static_cast<double>(out.v64), c.expect);
        } else if (std::isnan(c.expect)) {
            ASSERT_EQ(out.kind, static_cast<uint32_t>(VALUE_NUMBER)) << c.text;
            // NaN is unequal to itself, so the exact bit pattern is compared instead of the value.
            EXPECT_EQ(out.bits, 0x7FFFFFFFFFFFFFFFull) << c.text;
        } else {
            ASSERT_EQ(out.kind, static_cast<uint32_t>(VALUE_NUMBER)) << c.text;
            EXPECT_EQ(out.val, c.expect) << c.text;
        }
        RValue_Release(&s);
    }
    RValue hex = Str("0x10"), out = Undef();
    // With the last argument true even a small hexadecimal text gives VALUE_INT64; the loop above
    // passes false and gets a double for "0x1F".
    JS_ToNumber(&out, &hex, true);
    EXPECT_EQ(out.kind, static_cast<uint32_t>(VALUE_INT64));
    RValue_Release(&hex);
    RValue u = Undef();
    // Undefined converts to 0 here, not to NaN.
    JS_ToNumber(&out, &u, false);
    EXPECT_EQ(out.val, 0.0);
}

TEST_F(JSConvertTest, ToStringTexts)
{
    RValue arr = Num(0);
    RValue_InitArray(&arr);
    // Exponents have at least two digits and no plus sign, so 1e6 reads "1e06" while 123456789
    // stays in plain digits. Negative zero loses its sign, and an array has only the placeholder
    // text.
    struct {
        RValue v;
        const char* text;
    } cases[] = {
        {Num(0.1), "0.1"}, {I32(7), "7"}, {Bool(1), "true"}, {Bool(0), "false"}, {arr, "[[unknown]]"},
        {Num(NAN), "NaN"}, {Num(INFINITY), "Infinity"}, {Num(-INFINITY), "-Infinity"}, {Num(-0.0), "0"},
        {Num(123.456), "123.456"}, {Num(100), "100"}, {Num(1e6), "1e06"}, {Num(123456789), "123456789"},
        {Num(1.5e21), "1.5e21"}, {Num(0.001), "0.001"}, {Num(0.0001), "0.0001"}, {Num(0.00001), "1e-05"}, {Num(-2.5e-7), "-2.5e-07"},
        {Num(5e-324), "5e-324"}, {Num(1.7976931348623157e308), "1.7976931348623157e308"},
        {Undef(), "undefined"}, {Null(), "null"}, {Str("s"), "s"},
    };
    for (auto& c : cases) {
        RValue out = Undef();
        EXPECT_EQ(JS_ToString(&out, &c.v), JS_STATUS_DONE);
        EXPECT_EQ(TextOf(out), c.text);
        RValue_Release(&out);
        RValue_Release(&c.v);
    }
    // A string converts to the same record with one more reference.
    RValue s = Str("shared"), out = Undef();
    JS_ToString(&out, &s);
    EXPECT_EQ(out.pRefString, s.pRefString);
    // One reference belongs to s and one to out, so both are released.
    EXPECT_EQ(s.pRefString->count.load(), 2);
    RValue_Release(&out);
    RValue_Release(&s);
}

TEST_F(JSConvertTest, StructToPrimitive)
{
    RValue s;
    JS_NewObject(&s);
    s.pObj->AddReal("a", 1, PROP_DEFAULT);
    RValue out = Undef();
    // No "valueOf": a number hint gives NaN with status 0.
    EXPECT_EQ(JS_ToPrimitive(&out, &s, VALUE_NUMBER), JS_STATUS_DONE);
    EXPECT_TRUE(std::isnan(out.val));
    // A string hint uses the Object prototype's "toString": the struct text.
    EXPECT_EQ(JS_ToPrimitive(&out, &s, VALUE_STRING), JS_STATUS_DONE);
    EXPECT_EQ(TextOf(out), "{ a : 1 }");
    EXPECT_EQ(JS_ToString(&out, &s), JS_STATUS_DONE);
    EXPECT_EQ(TextOf(out), "{ a : 1 }");
    RValue_Release(&out);
    RValue ptr;
    RValue_InitPtr(&ptr, nullptr);
    // A pointer has no primitive form, so the conversion reports instead of returning a status.
    EXPECT_EQ(ReportOf([&] { JS_ToPrimitive(&out, &ptr, VALUE_NUMBER); }), "unhandled type for F_JS_ToPrimitive (3)");
}

TEST_F(JSConvertTest, BooleanAndIntegers)
{
    RValue zero = Num(0), nan = Num(NAN), text = Str("x"), empty = Str(""), u = Undef(), i = I32(-3);
    EXPECT_FALSE(JS_ToBoolean(&zero));
    EXPECT_FALSE(JS_ToBoolean(&nan));
    EXPECT_TRUE(JS_ToBoolean(&text));
    EXPECT_FALSE(JS_ToBoolean(&empty));
    EXPECT_FALSE(JS_ToBoolean(&u));
    EXPECT_TRUE(JS_ToBoolean(&i));
    RValue arr = Num(0);
    RValue_InitArray(&arr);
    // An array is reported rather than counted as true.
    EXPECT_EQ(ReportOf([&] { JS_ToBoolean(&arr); }), "unhandled type (2) for JS_ToBoolean");

    // The fraction is cut off first, then the value wraps modulo 2^32: -1.5 becomes -1, which as
    // unsigned is 4294967295, and 4294967297 becomes 1. The signed form of 2147483648 is
    // -2147483648. NaN and the infinities give 0. Both functions store their answer as a double,
    // hence the comparison of val.
    struct {
        double in;
        double i32;
        double u32;
    } cases[] = {{2147483648.0, -2147483648.0, 2147483648.0}, {-1.5, -1, 4294967295.0}, {NAN, 0, 0},
                 {INFINITY, 0, 0}, {4294967297.0, 1, 1}, {-4294967297.0, -1, 4294967295.0}, {1e30, 0, 0}};
    for (auto& c : cases) {
        RValue v = Num(c.in), out = Undef();
        EXPECT_EQ(JS_ToInt32(&out, &v), JS_STATUS_DONE);
        EXPECT_EQ(out.val, c.i32) << c.in;
        EXPECT_EQ(JS_ToUint32(&out, &v), JS_STATUS_DONE);
        EXPECT_EQ(out.val, c.u32) << c.in;
    }
    RValue_Release(&text);
    RValue_Release(&empty);
}

TEST_F(JSConvertTest, LooseStrictAndLessThan)
{
    // Null equals undefined, yet undefined does not equal 0 although JS_ToNumber turns it into 0.
    // The table also fixes that two int32 values of 1 compare as unequal.
    struct {
        RValue a, b;
        bool loose;
    } loose[] = {
        {Str("1"), Num(1), true}, {Null(), Undef(), true}, {I32(1), I32(1), false}, {Bool(1), Num(1), true},
        {Num(1), Bool(1), true}, {Num(NAN), Num(NAN), false}, {Num(0), Num(-0.0), true}, {Str("a"), Str("a"), true},
        {Num(2), Str("x"), false}, {Undef(), Num(0), false},
    };
    for (auto& c : loose) {
        RValue out = Undef();
        EXPECT_EQ(JS_LooseEquals(&out, &c.a, &c.b), JS_STATUS_DONE);
        EXPECT_EQ(out.val != 0.0, c.loose) << "case " << (&c - loose);
        RValue_Release(&c.a);
        RValue_Release(&c.b);
    }
    RValue one = Num(1), i1 = I32(1);
    // The order of the operands matters: a double on the left accepts an int32 of the same value,
    // an int32 on the left does not accept the double.
    EXPECT_TRUE(JS_StrictEquals(&one, &i1));
    EXPECT_FALSE(JS_StrictEquals(&i1, &one));
    RValue s1 = Str("1");
    // Strict comparison converts no text, so 1 and "1" differ here while the loose table has them
    // equal.
    EXPECT_FALSE(JS_StrictEquals(&one, &s1));

    RValue ab = Str("ab"), abc = Str("abc"), a = Str("a"), b = Str("b"), e = Str("\xC3\xA9"), z = Str("z");
    RValue out = Undef();
    // "ab" is a prefix of "abc", and the shorter text counts as less.
    JS_LessThan(&out, &ab, &abc, true);
    EXPECT_EQ(out.val, 1.0);
    JS_LessThan(&out, &b, &a, true);
    EXPECT_EQ(out.val, 0.0);
    JS_LessThan(&out, &z, &e, true);  // by code point: 'z' (122) < U+00E9
    EXPECT_EQ(out.val, 1.0);
    RValue nan = Num(NAN);
    JS_LessThan(&out, &nan, &one, false);
    // A comparison with NaN has no order, so the result is undefined rather than 0; a caller has
    // to look at the kind before the value.
    EXPECT_EQ(out.kind, static_cast<uint32_t>(VALUE_UNDEFINED));
    RValue inf = Num(INFINITY);
    JS_LessThan(&out, &one, &inf, true);
    EXPECT_EQ(out.val, 1.0);
    for (RValue* v : {&s1, &ab, &abc, &a, &b, &e, &z}) RValue_Release(v);
}

// A number or a bool on the left equals any numeric kind of the same value,
// read at its own width (a 64-bit integer past 32 bits included).
TEST_F(JSConvertTest, StrictEqualsAcrossNumericKinds)
{
    // 4294967297 cut to 32 bits would be 1, so its row fails if the integer is read too narrowly.
    // A bool compares by its value and not by truth: 1 does not equal 2.
    struct {
        RValue a, b;
        bool equal;
    } cases[] = {
        {Num(1), I32(1), true},           {Num(1), I64(1), true},
        {Num(1), Bool(1), true},          {Num(4294967296.0), I64(4294967296), true},
        {Num(1), I64(4294967297), false}, {Num(2), I32(3), false},
        {Num(-0.0), I32(0), true},        {Num(NAN), Num(NAN), false},
        {Num(NAN), I32(0), false},        {Bool(1), Num(1), true},
        {Bool(0), I32(0), true},          {Bool(1), I64(2), false},
        {Bool(1), Bool(1), true},
    };
    for (auto& c : cases) {
        EXPECT_EQ(JS_StrictEquals(&c.a, &c.b), c.equal) << "case " << (&c - cases);
        RValue_Release(&c.a);
        RValue_Release(&c.b);
    }
}

namespace {

// Serves as a valueOf that never gives a value, so converting its struct ends in a report.
void ThrowingValueOf(RValue&, CInstance*, CInstance*, int32_t, RValue*) { Error_Report("no text today"); }

}  // namespace

// A conversion whose report leaves the comparison keeps no reference to what
// the comparison had converted or copied before it.
TEST_F(JSConvertTest, ComparisonsLeftByAReportKeepNoText)
{
    RValue text = Str("counted");
    RefString* counted = text.pRefString;
    RValue ptr;
    RValue_InitPtr(&ptr, nullptr);
    RValue out = Undef();
    // With true, text is converted before the pointer reports, so a reference may already have
    // been taken and has to be given back; false covers the other order.
    for (bool leftFirst : {true, false}) {
        EXPECT_EQ(ReportOf([&] { JS_LessThan(&out, &text, &ptr, leftFirst); }),
                  "unhandled type for F_JS_ToPrimitive (3)");
        EXPECT_EQ(counted->count.load(), 1) << leftFirst;
    }
    RValue s = Undef();
    // Comparing the struct with a text needs its primitive form, which calls this valueOf. It is
    // tried on either side, and afterwards only the reference of text itself may remain.
    RValue_SetNewStruct(&s)->AddObject("valueOf", JS_NewBuiltinFunction(ThrowingValueOf, 0, false), PROP_DEFAULT);
    EXPECT_EQ(ReportOf([&] { JS_LooseEquals(&out, &text, &s); }), "no text today");
    EXPECT_EQ(ReportOf([&] { JS_LooseEquals(&out, &s, &text); }), "no text today");
    EXPECT_EQ(counted->count.load(), 1);
    RValue_Release(&s);
    RValue_Release(&out);
    RValue_Release(&text);
}
