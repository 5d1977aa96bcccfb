// The random built-ins against numbers worked out by hand from the generator's
// definition (the 16-bit fill of the words, then WELL512a), so that a change in
// the generator or in how a built-in consumes its outputs shows up even when
// the engine's own reference changes with it; and the domain edges of the
// number built-ins where the library result stands.
#include <cmath>
#include <cstdint>

#include "MathBuiltinFixture.h"
#include "platform/Random.h"

namespace Ck41Math {

using Ck41MathHandDraws = LibraryTest;

constexpr double kTwo31 = 2147483648.0;
constexpr double kTwo32 = 4294967296.0;

// random(2^32) is the generator's raw output: r * 2^-32 * 2^32 is exact.
TEST_F(Ck41MathHandDraws, RawOutputsAfterASeed)
{
    struct Case {
        double seed;
        uint32_t first[5];
    };
    const Case cases[] = {
        {0, {3473694700u, 3873705934u, 1301109006u, 3997463045u, 2359719656u}},
        {1, {2919988226u, 2546849733u, 2232964317u, 3524868171u, 3653090644u}},
        {12345, {2670599112u, 3933051648u, 907064960u, 1467223935u, 2237601355u}},
        {4294967295.0, {19489714u, 3579840736u, 2750223300u, 3331136406u, 234409894u}},
        // Seeds past 32 bits keep their low word; -1 is the seed 2^32 - 1.
        {kTwo32 + 1, {2919988226u, 2546849733u, 2232964317u, 3524868171u, 3653090644u}},
        {-1, {19489714u, 3579840736u, 2750223300u, 3331136406u, 234409894u}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Real("random_set_seed", {N(c.seed)}), 0) << c.seed;
        for (int i = 0; i < 5; ++i) EXPECT_EQ(Real("random", {N(kTwo32)}), (double)c.first[i]) << c.seed << " draw " << i;
    }
}

TEST_F(Ck41MathHandDraws, IntegerDrawsChoicesAndRangesAfterASeed)
{
    // Two outputs per integer draw: (second << 32 | first) without its top bit,
    // modulo the bound.
    Call("random_set_seed", {N(7)});
    for (double expected : {1, 8, 1}) EXPECT_EQ(Real("irandom", {N(10)}), expected);
    for (double expected : {-2, -3, 0}) EXPECT_EQ(Real("irandom", {N(-3)}), expected);

    // The spread of a span of 2^32: the bound is 2^32 + 1, then -2^31 added,
    // the same for the compiled form.
    Call("random_set_seed", {N(7)});
    for (double expected : {-71319517.0, -97452900.0, 420292779.0})
        EXPECT_EQ(Real("irandom_range", {N(-kTwo31), N(kTwo31)}), expected);
    Call("random_set_seed", {N(7)});
    for (double expected : {-71319517.0, -97452900.0, 420292779.0})
        EXPECT_EQ(Math_IRandomRange(INT32_MIN, (int64_t)1 << 31), expected);

    // choose: one output modulo the count.
    RValue* options[] = {N(10), N(11), N(12), N(13), N(14)};
    Call("random_set_seed", {N(31)});
    for (double expected : {11, 11, 14, 11, 13, 11})
        EXPECT_EQ(Real("choose", {options[0], options[1], options[2], options[3], options[4]}), expected);

    // random_range with swapped bounds: r * (a - b) + b.
    Call("random_set_seed", {N(31)});
    EXPECT_EQ(Real("random_range", {N(6), N(-4)}), -1.9638598137535155);
    EXPECT_EQ(Real("random_range", {N(-4), N(6)}), -2.6656586499884725);
}

// No domain checks outside sqrt and the inverse sines and cosines: the library
// result is handed back without a report.
TEST_F(Ck41MathHandDraws, DomainEdgesGiveTheLibraryResults)
{
    struct Case {
        const char* fn;
        std::initializer_list<double> args;
        double expected;  // NaN: any NaN
    };
    const Case cases[] = {
        {"power", {-8, 1.0 / 3}, NAN},  {"power", {0, -1}, INFINITY}, {"power", {NAN, 0}, 1},
        {"logn", {1, 5}, INFINITY},     {"logn", {-2, 8}, NAN},       {"log2", {-1}, NAN},
        {"log10", {0}, -INFINITY},      {"ln", {-1}, NAN},            {"exp", {1000}, INFINITY},
        {"exp", {-INFINITY}, 0},        {"frac", {INFINITY}, NAN},    {"floor", {-INFINITY}, -INFINITY},
        {"ceil", {NAN}, NAN},           {"median", {NAN, 1, 2}, 2},   {"min", {NAN, 1}, NAN},
        {"max", {1, NAN}, 1},           {"mean", {1e308, 1e308}, INFINITY},
        {"dot_product_normalised", {0, 0, 0, 0}, NAN},
        {"dot_product_3d_normalised", {1, 0, 0, 0, 0, 0}, NAN},
    };
    for (const Case& c : cases) {
        std::vector<RValue*> args;
        for (double d : c.args) args.push_back(N(d));
        int32_t id = -1;
        ASSERT_TRUE(Function_Find(c.fn, &id)) << c.fn;
        RValue* result = Own();
        EXPECT_EQ(ReportOf([&] { Builtin_Call(nullptr, nullptr, *result, (int32_t)args.size(), id, args.data()); }), "")
            << c.fn;
        ASSERT_EQ(result->kind, (uint32_t)VALUE_NUMBER) << c.fn;
        if (std::isnan(c.expected)) EXPECT_TRUE(std::isnan(result->val)) << c.fn << " gave " << result->val;
        else EXPECT_EQ(result->val, c.expected) << c.fn;
    }

    // arcsin reads a float: 1e40 becomes infinite and is outside the band.
    EXPECT_EQ(ReportOf([&] { Call("arcsin", {N(1e40)}); }), "Error in function arcsin().");
    EXPECT_EQ(ReportOf([&] { Call("arccos", {N(INFINITY)}); }), "Error in function arccos().");
}

}  // namespace Ck41Math
