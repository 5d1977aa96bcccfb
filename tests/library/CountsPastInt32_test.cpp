// Sizes, indices and repeat counts given as numbers past the int32 range:
// read as an int32 they wrapped (3e9 to a negative, 4294967301 to 5, -3e9 to
// a large positive), so array_create made an array of the wrong length or an
// empty one and string_repeat gave the empty text, all without a word. A
// number at or past 2^31 is now refused with the too-large report; one below
// -2^31 is a negative number as it stands.
#include <cmath>
#include <string>

#include "MathBuiltinFixture.h"

namespace check24str_countspastint32 {

int Calls = 0;

void Check24Str_CountCall(RValue& r, CInstance*, CInstance*, int32_t, RValue*)
{
    ++Calls;
    RValue_SetReal(&r, 1);
}

struct Check24Str_CountsPastInt32 : LibraryTest {
    void SetUp() override
    {
        LibraryTest::SetUp();
        Calls = 0;
    }
};

const double kPastInt32[] = {2147483648.0, 3e9, 4294967301.0, 1e300, INFINITY};
const double kBelowInt32[] = {-2147483649.0, -3e9, -4294967295.0, -1e300, -INFINITY};

TEST_F(Check24Str_CountsPastInt32, ArrayCreationRefusesASizePastAnInt32)
{
    for (const char* name : {"array_create", "array_create_ext"}) {
        for (double size : kPastInt32) {
            SCOPED_TRACE(std::string(name) + " " + std::to_string(size));
            RValue* arg = std::string(name) == "array_create" ? N(7) : Fn(Check24Str_CountCall);
            const std::string report = ReportOf([&] { Call(name, {N(size), arg}); });
            EXPECT_EQ(report.rfind("Array size ", 0), 0u) << report;
            EXPECT_NE(report.find("is too large (at most 134217728 elements)"), std::string::npos) << report;
            EXPECT_EQ(Show(*owned.back()), "[  ]");  // the call's result
        }
        // A size below the int32 range is negative: an empty array, said as for -1.
        for (double size : kBelowInt32) {
            SCOPED_TRACE(std::string(name) + " " + std::to_string(size));
            RValue* made = nullptr;
            EXPECT_EQ(ReportOf([&] {
                          made = &Call(
                              name, {N(size), std::string(name) == "array_create" ? N(7) : Fn(Check24Str_CountCall)});
                      }),
                      "");
            ASSERT_NE(made, nullptr);
            EXPECT_EQ(Show(*made), "[  ]");
        }
    }
    EXPECT_EQ(Calls, 0);
    // Sizes inside the range are read as they are.
    EXPECT_EQ(Show(Call("array_create", {N(3.9), N(7)})), "[ 7,7,7 ]");
    EXPECT_EQ(Show(Call("array_create_ext", {N(2), Fn(Check24Str_CountCall)})), "[ 1,1 ]");
}

TEST_F(Check24Str_CountsPastInt32, AnIndexOrLengthBelowAnInt32CountsAsTheNegativeItIs)
{
    for (double below : kBelowInt32) {
        SCOPED_TRACE(below);
        // Resized to a negative length: emptied, as the rule for n < 0 says.
        RValue* a = Nums({1, 2, 3});
        EXPECT_EQ(ReportOf([&] { Call("array_resize", {a, N(below)}); }), "");
        EXPECT_EQ(Show(*a), "[  ]");
        // An index below -length is raised to -length: the start.
        RValue* b = Nums({1, 2, 3});
        EXPECT_EQ(ReportOf([&] { Call("array_insert", {b, N(below), N(9)}); }), "");
        EXPECT_EQ(Show(*b), "[ 9,1,2,3 ]");
        RValue* c = Nums({1, 2, 3});
        EXPECT_EQ(ReportOf([&] { Call("array_copy", {c, N(below), Nums({8, 9}), N(0), N(2)}); }), "");
        EXPECT_EQ(Show(*c), "[ 8,9,3 ]");
    }
}

TEST_F(Check24Str_CountsPastInt32, StringRepeatPastAnInt32IsTooLongNotEmpty)
{
    for (double count : kPastInt32) {
        SCOPED_TRACE(count);
        const std::string report = ReportOf([&] { Call("string_repeat", {S("ab"), N(count)}); });
        EXPECT_NE(report.find("of a 2-byte text are more than a string can hold"), std::string::npos) << report;
        EXPECT_EQ(Show(*owned.back()), "");  // the call's result
        // An empty text stays empty, whatever the count.
        EXPECT_EQ(ReportOf([&] { EXPECT_EQ(Text("string_repeat", {S(""), N(count)}), ""); }), "");
    }
    for (double count : kBelowInt32) {
        SCOPED_TRACE(count);
        EXPECT_EQ(ReportOf([&] { EXPECT_EQ(Text("string_repeat", {S("ab"), N(count)}), ""); }), "");
    }
    EXPECT_EQ(Text("string_repeat", {S("0"), N(3.7)}), "000");
}

}  // namespace check24str_countspastint32
