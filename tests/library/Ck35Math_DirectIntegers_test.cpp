// The integer random forms as compiled code calls them (its 64-bit argument
// conversion, then the direct form) against irandom and irandom_range called
// through the table, for numbers past the 64-bit range as well: the same
// draws, the same sign and the generator left at the same place.
#include <bit>
#include <cmath>
#include <cstdint>
#include <initializer_list>

#include "MathBuiltinFixture.h"
#include "platform/Random.h"

namespace {

using Ck35MathDirectIntegers = LibraryTest;

bool Ck35MathSameBits(double a, double b) { return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b); }

const double kCk35MathBounds[] = {0.0,
                                  -0.0,
                                  2.9,
                                  -2.9,
                                  9007199254740993.0,
                                  -9007199254740993.0,
                                  9.3e18,
                                  -9.3e18,
                                  9223372036854775808.0,
                                  -9223372036854775808.0,
                                  1e300,
                                  -1e300,
                                  INFINITY,
                                  -INFINITY,
                                  NAN};

TEST_F(Ck35MathDirectIntegers, CompiledIntegerDrawsMatchTheBuiltinsPastTheInt64Range)
{
    RValue* i64max = Own();
    RValue_InitInt64(i64max, INT64_MAX);
    RValue* i64min = Own();
    RValue_InitInt64(i64min, INT64_MIN);
    std::vector<RValue*> values = {i64max, i64min, B(true)};
    for (double d : kCk35MathBounds) values.push_back(N(d));

    for (uint32_t seed : {1u, 77u, 4000000000u}) {
        for (RValue* n : values) {
            const double x = RValue_ToReal(n);
            Random_SetSeed(seed);
            const double table = Real("irandom", {n});
            const uint32_t tableNext = Random_Next();
            Random_SetSeed(seed);
            const double direct = Math_IRandom(Math_DirectInt64(n));
            EXPECT_TRUE(Ck35MathSameBits(direct, table)) << "irandom " << x << ": " << direct << " vs " << table;
            EXPECT_EQ(Random_Next(), tableNext) << "irandom " << x;
            // The end point's side of zero: never a draw of the other sign.
            EXPECT_TRUE(!(x > 0) || direct >= 0.0) << "irandom " << x << ": " << direct;
            EXPECT_TRUE(!(x < 0) || direct <= 0.0) << "irandom " << x << ": " << direct;

            for (RValue* m : values) {
                const double y = RValue_ToReal(m);
                Random_SetSeed(seed);
                const double rangeTable = Real("irandom_range", {n, m});
                const uint32_t rangeNext = Random_Next();
                Random_SetSeed(seed);
                const double rangeDirect = Math_IRandomRange(Math_DirectInt64(n), Math_DirectInt64(m));
                EXPECT_TRUE(Ck35MathSameBits(rangeDirect, rangeTable))
                    << "irandom_range " << x << " " << y << ": " << rangeDirect << " vs " << rangeTable;
                EXPECT_EQ(Random_Next(), rangeNext) << "irandom_range " << x << " " << y;
                EXPECT_TRUE(!(x >= 0 && y >= 0) || rangeDirect >= 0.0) << "irandom_range " << x << " " << y;
                EXPECT_TRUE(!(x <= 0 && y <= 0) || rangeDirect <= 0.0) << "irandom_range " << x << " " << y;
            }
        }
    }
}

TEST_F(Ck35MathDirectIntegers, CompiledConversionKeepsEveryOtherKind)
{
    // Inside the range and for the other kinds the conversion is RValue_ToInt64 itself.
    RValue* i32 = Own();
    RValue_InitInt32(i32, -7);
    RValue* i64 = Own();
    RValue_InitInt64(i64, (int64_t)1 << 60);
    for (RValue* v : {N(-3.9), N(3.9), N(9.2e18), N(-9.2e18), N(NAN), B(true), i32, i64, S("42")})
        EXPECT_EQ(Math_DirectInt64(v), RValue_ToInt64(v)) << Show(*v);
    EXPECT_EQ(Math_DirectInt64(N(1e300)), INT64_MAX);
    EXPECT_EQ(Math_DirectInt64(N(-1e300)), INT64_MIN);
    EXPECT_EQ(Math_DirectInt64(N(9223372036854775808.0)), INT64_MAX);
}

}  // namespace
