// Positions and counts of the string built-ins, and the offset and count of
// method_call and weak_ref_any_alive, given as numbers past the int32 range:
// read as an int32 they wrapped, so a count of infinity or 3e9 meant -1 (an
// empty copy, nothing deleted, one argument passed) and a position of
// 2^32 + 2 meant 2 (string_set_byte_at wrote the second byte). They are now
// held at the ends of the range: past any end, or before any start.
#include <cmath>
#include <string>

#include "MathBuiltinFixture.h"

namespace check24str_positionspastint32 {

std::string Passed;

void Check24Str_JoinArguments(RValue& r, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    Passed = "(";
    for (int32_t i = 0; i < argc; ++i) Passed += (i ? "," : "") + String_ValueText(&args[i]);
    Passed += ")";
    RValue_SetReal(&r, argc);
}

using Check24Str_PositionsPastInt32 = LibraryTest;

TEST_F(Check24Str_PositionsPastInt32, StringPositionsAndCountsAreHeldNotWrapped)
{
    const double wrapsToTwo = 4294967298.0;
    struct Case {
        const char* name;
        const char* text;
        double position, count;  // count NAN: a two-argument call
        const char* want;
    };
    const Case cases[] = {
        {"string_copy", "abcdef", 2, INFINITY, "bcdef"}, {"string_copy", "abcdef", 2, 3e9, "bcdef"},
        {"string_copy", "abcdef", wrapsToTwo, 2, ""},    {"string_copy", "abcdef", -3e9, 2, "ab"},
        {"string_delete", "abcdef", 2, INFINITY, "a"},   {"string_delete", "abcdef", wrapsToTwo, 1, "abcdef"},
        {"string_char_at", "abc", wrapsToTwo, NAN, ""},  {"string_char_at", "abc", -3e9, NAN, "a"},
        {"string_ord_at", "abc", wrapsToTwo, NAN, "-1"}, {"string_byte_at", "abc", wrapsToTwo, NAN, "99"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.position) + " " + std::to_string(c.count));
        RValue& r = std::isnan(c.count) ? Call(c.name, {S(c.text), N(c.position)})
                                        : Call(c.name, {S(c.text), N(c.position), N(c.count)});
        EXPECT_EQ(Show(r), c.want);
    }
    EXPECT_EQ(Text("string_insert", {S("X"), S("abc"), N(3e9)}), "abcX");
    EXPECT_EQ(Real("string_pos_ext", {S("a"), S("abca"), N(wrapsToTwo)}), 0);
    EXPECT_EQ(Real("string_last_pos_ext", {S("a"), S("abca"), N(3e9)}), 4);
    // A total or decimals below the range are below 0: held at 0, not a
    // wrapped width of 255 spaces or a wrapped 2 decimals.
    EXPECT_EQ(Text("string_format", {N(3.14159), N(-3e9), N(2)}), "3.14");
    EXPECT_EQ(Text("string_format", {N(3.14159), N(5), N(-4294967294.0)}), "    3");
    // Past the end: the report, not a write of the second byte.
    EXPECT_EQ(ReportOf([&] {
                  Call("string_set_byte_at", {S("abc"), N(wrapsToTwo), N(65)});
              }),
              "string_set_byte_at : index beyond end of string");
}

TEST_F(Check24Str_PositionsPastInt32, MethodCallAndWeakRefRangesAreHeldNotWrapped)
{
    RValue* f = Fn(Check24Str_JoinArguments);
    Call("method_call", {f, Nums({1, 2, 3}), N(0), N(INFINITY)});
    EXPECT_EQ(Passed, "(1,2,3)");
    Call("method_call", {f, Nums({1, 2, 3}), N(4294967297.0)});
    EXPECT_EQ(Passed, "()");
    Call("method_call", {f, Nums({1, 2, 3}), N(-3e9), N(-INFINITY)});
    EXPECT_EQ(Passed, "(1)");

    RValue* target = Own();
    RValue_SetNewStruct(target);
    RValue* weak = Own();
    *weak = Call("weak_ref_create", {target});
    RValue* refs = A({weak, weak});
    EXPECT_EQ(Show(Call("weak_ref_any_alive", {refs, N(0), N(INFINITY)})), "1");
    EXPECT_EQ(Show(Call("weak_ref_any_alive", {refs, N(4294967297.0)})), "undefined");
}

// An index past the int32 range named the element its low 32 bits give
// (4294967301 wrote element 5, growing the array), where the same index in
// code (a[i]) is an index error: it is now one here too.
TEST_F(Check24Str_PositionsPastInt32, ElementIndicesPastAnInt32AreIndexErrors)
{
    for (double index : {4294967296.0, 4294967301.0, -4294967295.0, (double)INFINITY}) {
        SCOPED_TRACE(index);
        const bool above = index > 0;
        const std::string shown = above ? "2147483647" : "-2147483648";
        RValue* a = A({Nums({1, 2}), N(2), N(3)});
        EXPECT_EQ(ReportOf([&] {
                      Call("array_get", {a, N(index)});
                  }),
                  "array_get :: Index [" + shown + "] out of range [3]");
        for (const char* name : {"array_set", "array_set_pre", "array_set_post"}) {
            SCOPED_TRACE(name);
            EXPECT_EQ(ReportOf([&] {
                          Call(name, {a, N(index), N(9)});
                      }),
                      std::string(name) + " :: variable Index [" + shown + "] out of range [3]");
        }
        EXPECT_EQ(ReportOf([&] {
                      Call("array_get_2D", {a, N(index), N(0)});
                  }),
                  "array_get_2d :: variable Index [" + shown + "] out of range [3]");
        EXPECT_EQ(ReportOf([&] {
                      Call("array_get_2D", {a, N(0), N(index)});
                  }),
                  "array_get_2d :: variable Index [" + shown + "] out of range [2]");
        EXPECT_EQ(ReportOf([&] {
                      Call("array_set_2D", {a, N(index), N(0), N(9)});
                  }),
                  "array_set_2d :: variable Index [" + shown + "] out of range [3]");
        EXPECT_EQ(ReportOf([&] {
                      Call("array_set_2D", {a, N(0), N(index), N(9)});
                  }),
                  "array_set_2d :: variable Index [" + shown + "] out of range [2]");
        EXPECT_EQ(Real("array_length_2d", {a, N(index)}), 0);
        EXPECT_EQ(Show(*a), "[ [ 1,2 ],2,3 ]");
    }
}

}  // namespace check24str_positionspastint32
