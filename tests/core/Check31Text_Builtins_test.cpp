// The conversion built-ins game code calls (string, real, int64, bool, ptr,
// is_numeric) through the table, on every kind of value: their results and
// the texts of their reports.
#include <climits>
#include <cmath>
#include <string>

#include "Builtins.h"
#include "NativeMember.h"
#include "TestValues.h"
#include "ValueTest.h"
#include "core/Array.h"
#include "core/Struct.h"

namespace {

// Feeds tables of values through the conversion built-ins and compares one string per call,
// holding either the converted result or the error raised. The fixture enters the MATH area only
// while string has no row. Check31TextOfCall is the path the tests share: it copies the argument,
// calls the named built-in inside ReportOf and puts the result through string() as well. Expected
// values are therefore written as string() shows them, so a real 12 reads "12".
struct Check31TextBuiltins : ValueTest {
    void SetUp() override
    {
        ValueTest::SetUp();
        if (Function_FindBuiltin("string") < 0) EnterBuiltinArea(BUILTIN_AREA_MATH);
    }
};

// The text string() gives, or "report: " and the report's message.
std::string Check31TextOfCall(const char* name, const RValue& argument)
{
    // The call releases the arguments it is given, so it gets a copy. The caller keeps its own
    // value and can pass it to several built-ins in a row.
    RValue copy;
    RValue_InitUndefined(&copy);
    RValue_Assign(&copy, &argument);
    std::string text;
    const std::string report = ReportOf([&] {
        RValue r = CallBuiltin(name, {copy});
        RValue shown = CallBuiltin("string", {r});
        text = TextOf(shown);
        RValue_Release(&shown);  // r went with the call's arguments
    });
    // When the built-in raises an error, the lambda is left before text is set, so a report that
    // is not empty decides which form is returned.
    return report.empty() ? text : "report: " + report;
}

RValue Check31TextRef(uint32_t type, int32_t index)
{
    RValue v;
    RValue_InitRef(&v, type, index);
    return v;
}

// Serves as a toString method that returns a number, to check that the 5 is used neither as the
// struct's numeric value nor as its text.
void Check31TextReturnsNumber(RValue& r, CInstance*, CInstance*, int32_t, RValue*) { RValue_SetReal(&r, 5); }

}  // namespace

TEST_F(Check31TextBuiltins, StringOfScalarsIsByteExact)
{
    using namespace testval;
    // Whole numbers print bare and others with two decimals. -2^63 fits a signed 64-bit integer
    // and prints bare, while 2^63 does not fit and gets ".00". 0.125 is an exact tie and goes to
    // "0.12", but the double nearest to 0.005 lies slightly above it and gives "0.01". Negative
    // zero loses its sign, whereas -1e-7 keeps it as "-0.00". A reference whose type has no name
    // prints as "ref unknown 1".
    const struct {
        RValue v;
        const char* text;
    } cases[] = {
        {Num(0.1), "0.10"},
        {Num(1e21), "1000000000000000000000.00"},
        {Num(1e-7), "0.00"},
        {Num(-1e-7), "-0.00"},
        {Num(-0.0), "0"},
        {Num(-NAN), "NaN"},
        {Num(-INFINITY), "-inf"},
        {Num(0.125), "0.12"},
        {Num(0.005), "0.01"},
        {Num(9223372036854775808.0), "9223372036854775808.00"},
        {Num(-9223372036854775808.0), "-9223372036854775808"},
        {I32(INT32_MIN), "-2147483648"},
        {I64(INT64_MAX), "9223372036854775807"},
        {Check31TextRef(0x2000002, -5), "ref ds_map -5"},
        {Check31TextRef(0x4000001, 100003), "ref instance 100003"},
        {Check31TextRef(0x7, 1), "ref unknown 1"},
    };
    for (const auto& c : cases) EXPECT_EQ(Check31TextOfCall("string", c.v), c.text);
}

TEST_F(Check31TextBuiltins, TextsToNumbersAndTheirReports)
{
    using namespace testval;
    // The three built-ins do not accept the same texts, so each row has a result for each. For
    // "0x1F", real reads 31 while int64 stops after the leading 0. "ref 12" is a number to real
    // but an error to int64, and "TRUE" is accepted by bool alone. Trailing characters after a
    // number are ignored, as in "12abc".
    const struct {
        const char* text;
        const char* real;
        const char* int64;
        const char* boolean;
    } cases[] = {
        {"  12 ", "12", "12", "1"},
        {"0x1F", "31", "0", "1"},
        {"1e", "1", "1", "1"},
        {"12abc", "12", "12", "1"},
        {"ref 12", "12", "report: unable to convert string \"ref 12\" to int64", "1"},
        {"0b101", "5", "5", "1"},
        {"-Infinity", "-inf", "report: unable to convert string \"-Infinity\" to int64", "0"},
        {"TRUE", "report: unable to convert string \"TRUE\" to number",
         "report: unable to convert string \"TRUE\" to int64", "1"},
        {"", "report: unable to convert string \"\" to number", "report: unable to convert string \"\" to int64",
         "report: unable to convert string \"\" to bool"},
        {"ref sprite 3", "report: unable to convert string \"ref sprite 3\" to number",
         "report: unable to convert string \"ref sprite 3\" to int64",
         "report: unable to convert string \"ref sprite 3\" to bool"},
    };
    for (const auto& c : cases) {
        RValue s = Str(c.text);
        EXPECT_EQ(Check31TextOfCall("real", s), c.real) << c.text;
        EXPECT_EQ(Check31TextOfCall("int64", s), c.int64) << c.text;
        EXPECT_EQ(Check31TextOfCall("bool", s), c.boolean) << c.text;
        RValue_Release(&s);
    }
}

TEST_F(Check31TextBuiltins, OtherKindsToNumbers)
{
    using namespace testval;
    RValue undef, array, plain, numberText;
    RValue_InitUndefined(&undef);
    RValue_InitUndefined(&array);
    RValue_InitArray(&array);
    JS_NewObject(&plain);
    // toString is not asked for a number: a struct without valueOf is NaN.
    JS_NewObject(&numberText);
    TestStruct_PutNative(numberText.pObj, "toString", Check31TextReturnsNumber);
    // Undefined is refused by real, int64 and ptr but is false to bool. An array is refused by all
    // three of real, int64 and bool, each with its own wording, while is_numeric simply answers 0.
    // The struct that reads as NaN becomes 0 through int64, in line with the NaN row of the next
    // table.
    const struct {
        const char* name;
        const RValue* v;
        const char* text;
    } cases[] = {
        {"real", &undef, "report: REAL argument incorrect type undefined"},
        {"real", &array, "report: REAL argument incorrect type array"},
        {"int64", &undef, "report: I64 argument is undefined"},
        {"int64", &array, "report: INT64 argument is array"},
        {"bool", &undef, "0"},
        {"bool", &array, "report: bool argument is array"},
        {"ptr", &undef, "report: PTR argument is undefined"},
        {"is_numeric", &array, "0"},
        {"real", &plain, "NaN"},
        {"real", &numberText, "NaN"},
        {"int64", &numberText, "0"},
        {"bool", &plain, "1"},
        {"is_numeric", &plain, "0"},
    };
    for (const auto& c : cases) EXPECT_EQ(Check31TextOfCall(c.name, *c.v), c.text) << c.name;
    // Infinities go to the nearest end of the 64-bit range, but the finite 1e30, which is also too
    // large, gives the lowest value. The row for -2.5 shows that the result is not rounded down to
    // -3.
    const struct {
        double d;
        const char* text;
    } wide[] = {{NAN, "0"},
                {INFINITY, "9223372036854775807"},
                {-INFINITY, "-9223372036854775808"},
                {1e30, "-9223372036854775808"},
                {-2.5, "-2"}};
    for (const auto& w : wide) EXPECT_EQ(Check31TextOfCall("int64", Num(w.d)), w.text) << w.d;
    RValue_Release(&numberText);
    RValue_Release(&plain);
    RValue_Release(&array);
}

// Cycles through arrays and structs in either order are cut where they close,
// and a struct whose toString gives no string adds nothing.
TEST_F(Check31TextBuiltins, MixedCyclesAreCut)
{
    using namespace testval;
    RValue array, holder, numberText;
    RValue_InitUndefined(&array);
    RValue_InitArray(&array);
    JS_NewObject(&holder);
    JS_NewObject(&numberText);
    TestStruct_PutNative(numberText.pObj, "toString", Check31TextReturnsNumber);
    RValue a = Str("a");
    Array_SetValue(&array, &a, nullptr, 0);
    Array_SetValue(&array, &numberText, nullptr, 1);
    // The array is shared, not copied: elements 2 and 3 are set after this line and still show up
    // under "arr" when the holder is printed.
    holder.pObj->AddRValue("arr", &array, PROP_DEFAULT);
    Array_SetValue(&array, &holder, nullptr, 2);
    Array_SetValue(&array, &array, nullptr, 3);
    // The walk enters the holder at element 2 and finds its "arr" to be the array already being
    // printed, so the cut falls there; element 3 is cut for the same reason. Element 1 has no
    // text, which leaves two commas side by side.
    EXPECT_EQ(Check31TextOfCall("string", array),
              "[ \"a\",,{ arr : \"Warning: recursive array found\" },\"Warning: recursive array found\" ]");
    // Starting from the holder moves the first cut: its array is printed, and element 2 now leads
    // back to the open struct, hence the other warning text.
    EXPECT_EQ(Check31TextOfCall("string", holder),
              "{ arr : [ \"a\",,\"Warning: recursive struct found\",\"Warning: recursive array found\" ] }");
    // The walk leaves nothing behind: the same string alone is not quoted.
    EXPECT_EQ(Check31TextOfCall("string", a), "a");
    RValue_Release(&a);
    RValue_Release(&numberText);
    RValue_Release(&holder);
    RValue_Release(&array);
}
