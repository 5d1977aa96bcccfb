// The direct math forms that compiled scripts call against their built-in
// twins called through the table: over a sweep of the values game code passes
// (fractions, negative zero, NaN, infinities, large magnitudes) each pair gives
// the same result bit for bit and leaves the generator at the same place; and
// the argument-list built-ins past the inline argument count.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "MathBuiltinFixture.h"
#include "core/Conversions.h"
#include "platform/Random.h"

namespace {

using Check31MathTwins = LibraryTest;

constexpr uint32_t kCheck31MathSeed = 2718;

bool Check31MathSameBits(double a, double b) { return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b); }

const double kCheck31MathSweep[] = {0.0,  -0.0,  0.4,   -0.5,  2.5,      -2.5,     3.7,    45.0,
                                    90.0, 135.5, 180.0, 270.0, -90.0,    359.9999, 720.25, -1000.75,
                                    1e6,  1e10,  -3e15, NAN,   INFINITY, -INFINITY};

// The next generator output after a call, to see where the call left it.
uint32_t Check31MathNextOutput() { return Random_Next(); }

TEST_F(Check31MathTwins, NumberFormsMatchTheirBuiltinsBitForBit)
{
    for (double x : kCheck31MathSweep) {
        RValue* v = N(x);
        const double asReal = RValue_ToReal(v);
        const float asFloat = static_cast<float>(asReal);
        EXPECT_TRUE(Check31MathSameBits(Real("cos", {v}), Math_Cos(asReal))) << x;
        EXPECT_TRUE(Check31MathSameBits(Real("degtorad", {v}), Math_DegToRad(asReal))) << x;
        EXPECT_TRUE(Check31MathSameBits(Real("sign", {v}), Math_Sign(asReal))) << x;
        for (double y : kCheck31MathSweep) {
            RValue* w = N(y);
            const float other = static_cast<float>(RValue_ToReal(w));
            EXPECT_TRUE(Check31MathSameBits(Real("lengthdir_x", {v, w}), (double)Math_LengthDirX(asFloat, other)))
                << x << " " << y;
            EXPECT_TRUE(Check31MathSameBits(Real("lengthdir_y", {v, w}), (double)Math_LengthDirY(asFloat, other)))
                << x << " " << y;
            EXPECT_TRUE(Check31MathSameBits(Real("point_direction", {N(1.5), v, w, N(-2)}),
                                            (double)Math_PointDirection(1.5f, asFloat, other, -2.0f)))
                << x << " " << y;
        }
    }
}

TEST_F(Check31MathTwins, RandomFormsDrawTheSameValuesAndLeaveTheGeneratorAlike)
{
    // Below 2^63 in magnitude the compiled caller's 64-bit conversion and the
    // built-in's getter agree, so the integer forms see the same bounds.
    for (double x : kCheck31MathSweep) {
        for (double y : kCheck31MathSweep) {
            RValue* a = N(x);
            RValue* b = N(y);

            Random_SetSeed(kCheck31MathSeed);
            const double viaTable = Real("random_range", {a, b});
            const uint32_t tableNext = Check31MathNextOutput();
            Random_SetSeed(kCheck31MathSeed);
            const double direct = Math_RandomRange(RValue_ToReal(a), RValue_ToReal(b));
            EXPECT_TRUE(Check31MathSameBits(viaTable, direct)) << "random_range " << x << " " << y;
            EXPECT_EQ(Check31MathNextOutput(), tableNext) << "random_range " << x << " " << y;

            Random_SetSeed(kCheck31MathSeed);
            const double rangeTable = Real("irandom_range", {a, b});
            const uint32_t rangeNext = Check31MathNextOutput();
            Random_SetSeed(kCheck31MathSeed);
            const double rangeDirect = Math_IRandomRange(RValue_ToInt64(a), RValue_ToInt64(b));
            EXPECT_TRUE(Check31MathSameBits(rangeTable, rangeDirect)) << "irandom_range " << x << " " << y;
            EXPECT_EQ(Check31MathNextOutput(), rangeNext) << "irandom_range " << x << " " << y;
        }
        RValue* n = N(x);
        Random_SetSeed(kCheck31MathSeed);
        const double viaTable = Real("irandom", {n});
        const uint32_t tableNext = Check31MathNextOutput();
        Random_SetSeed(kCheck31MathSeed);
        EXPECT_TRUE(Check31MathSameBits(viaTable, Math_IRandom(RValue_ToInt64(n)))) << "irandom " << x;
        EXPECT_EQ(Check31MathNextOutput(), tableNext) << "irandom " << x;
    }
}

TEST_F(Check31MathTwins, ArgumentListFormsPickTheSameValue)
{
    RValue* wide = Own();
    RValue_InitInt64(wide, 5);
    RValue* text = S("7");
    RValue* list = Nums({1, 2});
    const std::vector<std::vector<RValue*>> sets = {
        {text, N(7), B(true)}, {wide, N(5.5), N(4.5)},          {N(NAN), N(1), N(-1)},
        {N(-0.0), N(0.0)},     {N(3), text, wide, N(-2), N(3)}, {list, text, N(1)},
    };
    for (size_t s = 0; s < sets.size(); ++s) {
        const std::vector<RValue*>& args = sets[s];
        const int32_t n = (int32_t)args.size();
        for (const char* fn : {"max", "min", "choose"}) {
            const bool chooses = fn[0] == 'c';
            if (!chooses && s == sets.size() - 1) continue;  // an array has no real value to compare
            int32_t id = -1;
            ASSERT_TRUE(Function_Find(fn, &id));
            RValue viaTable;
            RValue_InitUndefined(&viaTable);
            Random_SetSeed(kCheck31MathSeed);
            Builtin_Call(nullptr, nullptr, viaTable, n, id, const_cast<RValue**>(args.data()));
            const uint32_t tableNext = Check31MathNextOutput();

            RValue direct;
            RValue_InitUndefined(&direct);
            Random_SetSeed(kCheck31MathSeed);
            RValue** raw = const_cast<RValue**>(args.data());
            if (chooses) Math_Choose(&direct, n, raw);
            else if (fn[1] == 'a') Math_Max(&direct, n, raw);
            else Math_Min(&direct, n, raw);
            EXPECT_EQ(Check31MathNextOutput(), tableNext) << fn << " set " << s;

            EXPECT_EQ(direct.kind, viaTable.kind) << fn << " set " << s;
            EXPECT_EQ(direct.v64, viaTable.v64) << fn << " set " << s;  // the same payload: number bits or pointer
            RValue_Release(&direct);
            RValue_Release(&viaTable);
        }
    }
}

// More arguments than the table's inline call holds (eight) go through a heap
// copy, and median sorts in a second buffer past 64; results as for few.
TEST_F(Check31MathTwins, ArgumentListBuiltinsPastTheInlineCount)
{
    std::vector<RValue*> args;
    for (int i = 0; i < 100; ++i) args.push_back(N((i * 37) % 101));  // 0 .. 100 less one value, shuffled
    std::vector<RValue*> holder = args;
    auto over = [&](const char* fn, int32_t n) {
        int32_t id = -1;
        EXPECT_TRUE(Function_Find(fn, &id)) << fn;
        RValue* result = Own();
        Builtin_Call(nullptr, nullptr, *result, n, id, holder.data());
        return result;
    };
    for (int32_t n : {9, 64, 65, 100}) {
        std::vector<double> values;
        for (int32_t i = 0; i < n; ++i) values.push_back(args[i]->val);
        std::vector<double> sorted = values;
        std::sort(sorted.begin(), sorted.end());
        double sum = 0;
        for (double d : values) sum += d;
        EXPECT_EQ(over("max", n)->val, sorted.back()) << n;
        EXPECT_EQ(over("min", n)->val, sorted.front()) << n;
        EXPECT_EQ(over("mean", n)->val, sum / n) << n;
        EXPECT_EQ(over("median", n)->val, sorted[n / 2]) << n;

        Random_SetSeed(kCheck31MathSeed);
        const uint32_t drawn = Random_Next();
        Random_SetSeed(kCheck31MathSeed);
        EXPECT_EQ(over("choose", n)->val, values[drawn % (uint32_t)n]) << n;
    }

    // A string among many keeps its kind and is the one picked, with its reference.
    RValue* big = S("1000");
    holder[70] = big;
    const int32_t before = big->pRefString->count;
    RValue* picked = over("max", 100);
    ASSERT_EQ(picked->kind, (uint32_t)VALUE_STRING);
    EXPECT_EQ(picked->pRefString, big->pRefString);
    EXPECT_EQ(big->pRefString->count, before + 1);
    // A wrong kind past the eighth argument is named by its position.
    holder[70] = Nums({1});
    EXPECT_EQ(ReportOf([&] { over("median", 100); }),
              "median argument 71 incorrect type (array) expecting a Number (ZBGR)");
}

}  // namespace
