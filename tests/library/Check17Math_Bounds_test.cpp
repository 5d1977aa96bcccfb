// The random and rounding built-ins at the edges of their ranges: bounds near
// and past the 64-bit limits, reversed, NaN and infinite bounds, and the
// results next to the ranges game code relies on.
#include <cmath>
#include <cfloat>
#include <cstdint>

#include "MathBuiltinFixture.h"
#include "platform/Random.h"

namespace {

using Check17MathBoundsTest = LibraryTest;

constexpr double kCheck17Two63 = 9223372036854775808.0;
// The largest double below 2^63.
constexpr double kCheck17Below63 = 9223372036854774784.0;

// irandom_range over a span of 2^63 or more still reaches the whole range:
// about a quarter of the draws land in each quarter of it, the top one too.
TEST_F(Check17MathBoundsTest, IRandomRangeOverHugeSpansReachesTheTopQuarter)
{
    struct Case {
        double a, b;
    };
    const Case cases[] = {
        {-kCheck17Two63, kCheck17Below63},
        {kCheck17Below63, -kCheck17Two63},
        {-6e18, 6e18},
        {-kCheck17Two63, 2e18},
    };
    for (const Case& c : cases) {
        const double low = std::min(c.a, c.b), high = std::max(c.a, c.b);
        const double bottomQuarter = low + (high - low) / 4, topQuarter = high - (high - low) / 4;
        Random_SetSeed(7);
        int top = 0, bottom = 0, outside = 0;
        for (int i = 0; i < 64; ++i) {
            const double r = Real("irandom_range", {N(c.a), N(c.b)});
            if (r >= topQuarter) ++top;
            if (r < bottomQuarter) ++bottom;
            if (!(r >= low && r <= high)) ++outside;
        }
        EXPECT_GT(top, 6) << c.a << ".." << c.b;
        EXPECT_GT(bottom, 6) << c.a << ".." << c.b;
        EXPECT_EQ(outside, 0) << c.a << ".." << c.b;
    }
}

// Spans below 2^63 keep the draw they always had (the game's sequences depend
// on it), and each huge draw still takes two generator outputs.
TEST_F(Check17MathBoundsTest, IRandomRangeKeepsItsDrawBelowTwo63)
{
    Random_SetSeed(11);
    const double small = Real("irandom_range", {N(-3), N(3)});
    Random_SetSeed(11);
    const uint32_t lo = Random_Next(), hi = Random_Next();
    const uint64_t v = ((uint64_t(hi) << 32) | lo) & 0x7FFFFFFFFFFFFFFFull;
    EXPECT_EQ(small, double(int64_t(v % 7)) - 3.0);

    Random_SetSeed(5);
    Real("irandom_range", {N(-kCheck17Two63), N(kCheck17Below63)});
    const uint32_t after = Random_Next();
    Random_SetSeed(5);
    Random_Next();
    Random_Next();
    EXPECT_EQ(after, Random_Next());
}

// Finite bounds whose distance exceeds the largest double still give a number
// between them, not an infinity.
TEST_F(Check17MathBoundsTest, RandomRangeBetweenFarFiniteBoundsStaysFinite)
{
    const double bounds[][2] = {{-1e308, 1e308}, {1e308, -1e308}, {-DBL_MAX, DBL_MAX}, {DBL_MAX, -DBL_MAX}};
    Random_SetSeed(9);
    for (const auto& b : bounds) {
        for (int i = 0; i < 16; ++i) {
            const double r = Real("random_range", {N(b[0]), N(b[1])});
            EXPECT_TRUE(std::isfinite(r) && r >= std::min(b[0], b[1]) && r <= std::max(b[0], b[1]))
                << b[0] << ".." << b[1] << " gave " << r;
        }
    }
    // An infinite bound keeps the plain formula.
    EXPECT_EQ(Real("random_range", {N(0), N(INFINITY)}), INFINITY);
}

TEST_F(Check17MathBoundsTest, ReversedAndEqualBounds)
{
    Random_SetSeed(3);
    for (int i = 0; i < 32; ++i) {
        const double r = Real("irandom_range", {N(10), N(-10)});
        EXPECT_TRUE(r >= -10 && r <= 10 && r == std::floor(r)) << r;
        const double q = Real("random_range", {N(10), N(-10)});
        EXPECT_TRUE(q >= -10 && q < 10) << q;
    }
    EXPECT_EQ(Real("irandom_range", {N(kCheck17Below63), N(kCheck17Below63)}), kCheck17Below63);
    EXPECT_EQ(Real("irandom_range", {N(NAN), N(NAN)}), 0.0);
    EXPECT_EQ(Real("choose", {}), 0.0);
}

}  // namespace
