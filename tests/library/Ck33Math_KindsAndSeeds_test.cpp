// The math built-ins met with the value kinds game code can hand them, and the
// seeds the random built-ins set: which kinds each argument getter takes and
// what it reports for the rest, clamp with NaN bounds, the seed that
// randomize mixes from its time value, and seeds beyond 32 bits.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "MathBuiltinFixture.h"
#include "platform/Random.h"

namespace {

using Ck33MathKinds = LibraryTest;

RValue* Ck33MathRaw(LibraryTest& t, uint32_t kind, int64_t payload)
{
    RValue* v = t.Own();
    v->v64 = payload;
    v->flags = 0;
    v->kind = kind;
    return v;
}

// Each getter family: the kinds it reads and the report of the ones it
// refuses (which then count as 0).
TEST_F(Ck33MathKinds, GettersTakeTheirKindsAndReportTheRest)
{
    RValue* wide = Own();
    RValue_InitInt64(wide, -5);
    RValue* ref = Ck33MathRaw(*this, VALUE_REF, ((int64_t)0x2000001 << 32) | 3);
    struct Case {
        const char* fn;
        RValue* arg;
        double expected;  // the result, after the report when there is one
        const char* report;
    };
    const Case cases[] = {
        // Doubles: a string counts only when it begins with a digit.
        {"floor", S("-3"), 0, "floor argument 1 incorrect type (string) expecting a Number (ZBGR)"},
        {"floor", S(" 3"), 0, "floor argument 1 incorrect type (string) expecting a Number (ZBGR)"},
        {"floor", S(".5"), 0, "floor argument 1 incorrect type (string) expecting a Number (ZBGR)"},
        {"floor", Ck33MathRaw(*this, VALUE_PTR, 0x1234), 0,
         "floor argument 1 incorrect type (ptr) expecting a Number (ZBGR)"},
        {"floor", Ck33MathRaw(*this, VALUE_NULL, 0), 0,
         "floor argument 1 incorrect type (null) expecting a Number (ZBGR)"},
        {"floor", U(), 0, "floor argument 1 incorrect type (undefined) expecting a Number (ZBGR)"},
        {"floor", wide, -5, ""},
        {"floor", ref, 3, ""},
        {"floor", Ck33MathRaw(*this, VALUE_INT32, -7), -7, ""},
        {"floor", S("7.5"), 7, ""},
        // Floats: a minus sign before the digit counts too.
        {"arcsin", S("-0.5"), std::asin((double)-0.5f), ""},
        {"arcsin", S("x"), 0, "arcsin argument 1 incorrect type (string) expecting a Number (ZBGF)"},
        {"arcsin", B(true), std::asin(1.0), ""},
        {"point_distance", S("-3"), 0, ""},  // with (0, 0, -3, 0) below
        // 64-bit integers truncate toward zero.
        {"irandom", S("x"), 0, "irandom argument 1 incorrect type (string) expecting a Number"},
        // Unsigned seeds.
        {"random_set_seed", Ck33MathRaw(*this, VALUE_NULL, 0), 0,
         "random_set_seed argument 1 incorrect type (null) expecting a Number (ZBGU32)"},
        {"random_set_seed", U(), 0,
         "random_set_seed argument 1 incorrect type (undefined) expecting a Number (ZBGU32)"},
    };
    for (const Case& c : cases) {
        std::vector<RValue*> args{c.arg};
        if (std::string(c.fn) == "point_distance") args = {N(0), N(0), c.arg, N(0)};
        int32_t id = -1;
        ASSERT_TRUE(Function_Find(c.fn, &id)) << c.fn;
        auto call = [&] {
            RValue* r = Own();
            Builtin_Call(nullptr, nullptr, *r, (int32_t)args.size(), id, args.data());
            return r;
        };
        EXPECT_EQ(ReportOf([&] { call(); }), c.report) << c.fn << "(" << Show(*c.arg) << ")";
        g_ErrorSuppress = true;
        RValue* r = call();
        g_ErrorSuppress = false;
        EXPECT_EQ(r->kind, (uint32_t)VALUE_NUMBER) << c.fn;
        if (std::string(c.fn) == "point_distance") EXPECT_EQ(r->val, 3) << c.fn;
        else EXPECT_EQ(r->val, c.expected) << c.fn << "(" << Show(*c.arg) << ")";
    }

    // The aggregates read every argument the same way; a refused one is 0.
    EXPECT_EQ(ReportOf([&] {
                  Call("max", {N(1), U()});
              }),
              "max argument 2 incorrect type (undefined) expecting a Number (ZBGR)");
    g_ErrorSuppress = true;
    EXPECT_EQ(Real("max", {S("-4"), N(1)}), 1);
    RValue& refused = Call("max", {S("-4"), N(-9)});  // "-4" counts as 0, above -9
    EXPECT_EQ(refused.kind, (uint32_t)VALUE_STRING);
    g_ErrorSuppress = false;
    RValue& kept = Call("min", {ref, N(5)});
    EXPECT_EQ(kept.kind, (uint32_t)VALUE_REF);  // the argument itself, with its kind
    EXPECT_EQ(kept.v64, ref->v64);
}

// clamp is max(value, low) and then min(that, high): a NaN bound loses both
// comparisons, so the other bound alone applies.
TEST_F(Ck33MathKinds, ClampWithNaNBounds)
{
    EXPECT_EQ(Real("clamp", {N(5), N(NAN), N(3)}), 3);
    EXPECT_EQ(Real("clamp", {N(-5), N(NAN), N(3)}), -5);
    EXPECT_EQ(Real("clamp", {N(5), N(1), N(NAN)}), 5);
    EXPECT_EQ(Real("clamp", {N(-5), N(1), N(NAN)}), 1);
}

int64_t Ck33MathTimeValue() { return 0x123456789ABCDEF0ll; }

// randomize folds its 64-bit time value into 32 bits: the high word plus the
// low word, XOR bits 16..31, XOR the low word moved up 16 bits; the generator
// is then seeded with that.
TEST_F(Ck33MathKinds, RandomizeFoldsItsTimeIntoTheSeed)
{
    int64_t (*saved)() = g_pRandomizeFrameSeed;
    g_pRandomizeFrameSeed = Ck33MathTimeValue;
    const double seed = Real("randomize");
    const uint32_t afterRandomize = Random_Next();
    g_pRandomizeFrameSeed = saved;

    const uint32_t high = 0x12345678u, low = 0x9ABCDEF0u;
    const uint32_t expected = (high + low) ^ ((low >> 16) & 0xFFFFu) ^ (low << 16);
    EXPECT_EQ(seed, (double)expected);
    EXPECT_EQ(Real("random_get_seed"), (double)expected);
    Random_SetSeed(expected);
    EXPECT_EQ(afterRandomize, Random_Next());

    // From the clock: the seed it returns is the one set.
    const double clockSeed = Real("randomise");
    EXPECT_EQ(Real("random_get_seed"), clockSeed);
}

// Seeds are unsigned 32-bit: numbers beyond keep their low word, negatives wrap
// through int32, a bool is 0 or 1; the result is 0.
TEST_F(Ck33MathKinds, SeedsBeyondThirtyTwoBits)
{
    struct Case {
        double given;
        double seed;
    };
    const Case cases[] = {{4294967296.0 + 5, 5}, {4294967295.0, 4294967295.0}, {-2.9, 4294967294.0}, {7.9, 7}};
    for (const Case& c : cases) {
        EXPECT_EQ(Real("random_set_seed", {N(c.given)}), 0) << c.given;
        EXPECT_EQ(Real("random_get_seed"), c.seed) << c.given;
    }
    Call("random_set_seed", {B(true)});
    EXPECT_EQ(Real("random_get_seed"), 1);
    RValue* wide = Own();
    RValue_InitInt64(wide, ((int64_t)3 << 32) | 11);
    Call("random_set_seed", {wide});
    EXPECT_EQ(Real("random_get_seed"), 11);
    // The same words as a seed given directly.
    const double first = Real("random", {N(1)});
    Random_SetSeed(11);
    EXPECT_EQ(first, Random_Real(1.0));
}

}  // namespace
