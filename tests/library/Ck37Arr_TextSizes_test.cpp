// Sizes, positions and indices that game code passes as text (read from a
// file, say) or as a struct whose valueOf gives the number: past the int32
// range they are refused or held as a number of the same size is, never cut
// to their low word, which named another element or size.
#include <string>

#include "MathBuiltinFixture.h"
#include "NativeMember.h"

namespace Ck37Arr {

// valueOf: 2^32 + 1, whose low word is 1.
void Ck37ArrTextSizes_ValueOf(RValue& r, CInstance*, CInstance*, int32_t, RValue*) { RValue_SetReal(&r, 4294967297.0); }
void Ck37ArrTextSizes_Zero(RValue& r, CInstance*, CInstance*, int32_t, RValue*) { RValue_SetReal(&r, 0); }

struct Ck37ArrTextSizes : LibraryTest {
    RValue* Big()
    {
        RValue* v = Own();
        ZBObjectBase* o = RValue_SetNewStruct(v);
        TestStruct_PutNative(o, "valueOf", Ck37ArrTextSizes_ValueOf);
        return v;
    }
};

TEST_F(Ck37ArrTextSizes, ASizePastTheInt32RangeIsRefusedNotWrapped)
{
    const std::string tooLarge = "Array size 4294967297 is too large (at most 134217728 elements)";
    for (bool asText : {true, false}) {
        SCOPED_TRACE(asText ? "text" : "struct");
        auto big = [&] { return asText ? S("4294967297") : Big(); };
        RValue* a = Nums({1, 2, 3, 4, 5});
        EXPECT_EQ(ReportOf([&] { Call("array_resize", {a, big()}); }), tooLarge);
        EXPECT_EQ(ReportOf([&] { Call("array_insert", {a, big(), S("x")}); }), tooLarge);
        EXPECT_EQ(ReportOf([&] { Call("array_copy", {a, big(), Nums({9}), N(0), N(1)}); }), tooLarge);
        EXPECT_EQ(ReportOf([&] { Call("array_create", {big(), N(1)}); }), tooLarge);
        EXPECT_EQ(ReportOf([&] { Call("array_create_ext", {big(), Fn(Ck37ArrTextSizes_Zero)}); }), tooLarge);
        EXPECT_EQ(Show(*a), "[ 1,2,3,4,5 ]");

        // An index past the range is an index error, not element 1.
        EXPECT_EQ(ReportOf([&] {
                      Call("array_set", {a, big(), S("x")});
                  }),
                  "array_set :: variable Index [2147483647] out of range [5]");
        EXPECT_EQ(ReportOf([&] { Call("array_get", {a, big()}); }), "array_get :: Index [2147483647] out of range [5]");
        EXPECT_EQ(Show(*a), "[ 1,2,3,4,5 ]");
        // A method_call offset past the end passes nothing (offset 1 would pass a).
        RValue& length = Call("method_call", {N(Function_FindBuiltin("array_length")), A({N(0), a}), big()});
        EXPECT_EQ(length.kind, (uint32_t)VALUE_UNDEFINED);
    }
}

TEST_F(Ck37ArrTextSizes, AnInt64PositionPastTheInt32RangeIsHeld)
{
    RValue* big = Own();
    RValue_InitInt64(big, 4294967297LL);
    RValue* a = Nums({1, 2, 3});
    RValue& length = Call("method_call", {N(Function_FindBuiltin("array_length")), A({N(0), a}), big});
    EXPECT_EQ(length.kind, (uint32_t)VALUE_UNDEFINED);
    // From offset 1 the live weak reference alone would be visited.
    RValue* target = Own();
    JS_NewObject(target);
    RValue* weak = &Call("weak_ref_create", {target});
    EXPECT_EQ(Call("weak_ref_any_alive", {A({N(0), weak}), big}).kind, (uint32_t)VALUE_UNDEFINED);
}

TEST_F(Ck37ArrTextSizes, TextsInsideTheRangeAreReadAsBefore)
{
    RValue* a = Nums({1, 2, 3, 4, 5});
    Call("array_resize", {a, S("3")});
    Call("array_insert", {a, S("1"), S("x")});
    EXPECT_EQ(Show(*a), "[ 1,\"x\",2,3 ]");
    EXPECT_EQ(Show(Call("array_get", {a, S("0x3")})), "3");
    EXPECT_EQ(Show(Call("array_create", {S("2.9"), N(7)})), "[ 7,7 ]");
    // A text that is no number is refused by the getter, as before.
    EXPECT_EQ(ReportOf([&] {
                  Call("array_resize", {a, S("-1")});
              }),
              "array_resize argument 2 incorrect type (string) expecting a Number (ZBGI32)");
    EXPECT_EQ(ReportOf([&] {
                  Call("array_get", {a, S("x")});
              }),
              "array_get argument 2 incorrect type (string) expecting a Number (ZBGI32)");
    EXPECT_EQ(Show(*a), "[ 1,\"x\",2,3 ]");
}

}  // namespace Ck37Arr
