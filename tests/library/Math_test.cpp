/*
 * Calls the numeric, random and aggregate built-ins by name through the table and compares their
 * results, mostly bit for bit, with worked values, including ties, signed zeros, NaN and
 * infinities. Where a built-in has a direct C++ form such as Math_IRandom, that form is held to
 * the same results. The random tests rest on reseeding: one seed fixes the sequence, so two passes
 * can be compared, and the output Random_Next gives afterwards shows how many outputs a call used.
 * The error, seed and epsilon settings are globals shared with the code under test, so a flag
 * raised in a test is lowered again before later checks that depend on it.
 */
#include <cmath>
#include <cstring>

#include "MathBuiltinFixture.h"
#include "platform/Random.h"

namespace {

using MathTest = LibraryTest;

// -0.0 == 0.0 is true, so a plain equality check cannot tell the two apart; the sign bit has to be
// read as well.
bool IsNegativeZero(double d) { return d == 0.0 && std::signbit(d); }

TEST_F(MathTest, RoundingAndSign)
{
    struct Case {
        const char* fn;
        double x;
        double expected;
    };
    // Ties go to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2. 1e300 does not
    // fit the 64-bit integer that round goes through and gives 0, while the infinities and NaN
    // tested below come back as they are. frac keeps the sign of its argument, so -2.25 gives
    // -0.25.
    const Case cases[] = {
        {"round", 2.5, 2},     {"round", 3.5, 4},       {"round", -2.5, -2},   {"round", -0.5, 0},
        {"round", 1e300, 0},   {"round", 2.4999, 2},    {"round", -7.51, -8},  {"floor", -1.5, -2},
        {"ceil", -1.5, -1},    {"frac", -2.25, -0.25},  {"frac", 3.75, 0.75},  {"sign", -0.0, 0},
        {"sign", -3, -1},      {"sign", 1e-300, 1},     {"abs", -4, 4},        {"sqr", -3, 9},
        {"log2", 8, 3},        {"degtorad", 180, 3.141592653589793},           {"radtodeg", M_PI, 180},
    };
    for (const Case& c : cases) EXPECT_EQ(Real(c.fn, {N(c.x)}), c.expected) << c.fn << "(" << c.x << ")";

    // NaN is neither zero nor above zero, and sign puts it with the negatives.
    EXPECT_EQ(Real("sign", {N(NAN)}), -1);
    EXPECT_FALSE(std::signbit(Real("abs", {N(-0.0)})));
    EXPECT_FALSE(std::signbit(Real("round", {N(-0.4)})));  // the 64-bit integer 0, not -0
    EXPECT_EQ(Real("round", {N(INFINITY)}), INFINITY);
    EXPECT_EQ(Real("round", {N(-INFINITY)}), -INFINITY);
    EXPECT_TRUE(std::isnan(Real("round", {N(NAN)})));
    EXPECT_EQ(Real("logn", {N(2), N(1024)}), 10);  // base first
    EXPECT_EQ(Real("power", {N(2), N(10)}), 1024);
    EXPECT_EQ(Real("lerp", {N(10), N(20), N(1.5)}), 25);  // t not clamped
    EXPECT_EQ(Real("clamp", {N(5), N(0), N(3)}), 3);
    EXPECT_EQ(Real("clamp", {N(-1), N(0), N(3)}), 0);
    EXPECT_EQ(Real("clamp", {N(1), N(4), N(2)}), 2);  // low > high gives high
    // NaN passes through instead of landing on one of the bounds.
    EXPECT_TRUE(std::isnan(Real("clamp", {N(NAN), N(0), N(1)})));
    EXPECT_EQ(Real("ln", {N(0)}), -INFINITY);  // no domain check
}

TEST_F(MathTest, SqrtAndInverseTrigReportOutsideTheirDomain)
{
    EXPECT_EQ(ReportOf([&] { Call("sqrt", {N(-1)}); }), "Cannot apply sqrt to negative number.");
    // NaN has its own text, which ends without the full stop of the negative case.
    EXPECT_EQ(ReportOf([&] { Call("sqrt", {N(NAN)}); }), "Cannot apply sqrt to NaN");
    EXPECT_EQ(Real("sqrt", {N(9)}), 3);

    // Slightly outside the domain through rounding: the end angle, not NaN.
    EXPECT_DOUBLE_EQ(Real("arcsin", {N(1.000001)}), M_PI / 2);
    // The tolerated band is the math epsilon, 0.00001 at the start: 1.000001 is over by 0.000001
    // and is taken as 1, while 1.1 is over by 0.1 and is reported.
    EXPECT_DOUBLE_EQ(Real("arccos", {N(-1.000001)}), M_PI);
    EXPECT_DOUBLE_EQ(Real("darcsin", {N(-1.000001)}), -90);
    EXPECT_DOUBLE_EQ(Real("darccos", {N(1.000001)}), 0);
    EXPECT_EQ(ReportOf([&] { Call("arcsin", {N(1.1)}); }), "Error in function arcsin().");
    // The degree forms report under the name of the radian form, without the leading d.
    EXPECT_EQ(ReportOf([&] { Call("darcsin", {N(NAN)}); }), "Error in function arcsin().");
    EXPECT_EQ(ReportOf([&] { Call("arccos", {N(-1.1)}); }), "Error in function arccos().");
    EXPECT_EQ(ReportOf([&] { Call("darccos", {N(2)}); }), "Error in function arccos().");

    // The report returns when errors are suppressed: the result is 0.
    g_ErrorSuppress = true;
    EXPECT_EQ(Real("arcsin", {N(1.1)}), 0);
    EXPECT_EQ(Real("sqrt", {N(-4)}), 0);
    g_ErrorSuppress = false;

    // arcsin reads its argument as a float: 0.1 becomes 0.100000001490116.
    EXPECT_EQ(Real("arcsin", {N(0.1)}), std::asin((double)0.1f));
    // Unlike arcsin, arccos keeps the double, so the exact comparison is with acos(0.1) itself.
    EXPECT_EQ(Real("arccos", {N(0.1)}), std::acos(0.1));
}

TEST_F(MathTest, EpsilonSetAndGet)
{
    EXPECT_EQ(Real("math_get_epsilon"), 0.00001);
    // Zero is accepted but raised to a floor of 0.00000000001, so the stored epsilon stays above
    // 0.
    Call("math_set_epsilon", {N(0)});
    EXPECT_EQ(Real("math_get_epsilon"), 0.00000000001);
    // With the tiny epsilon 1.000001 is outside the band.
    EXPECT_EQ(ReportOf([&] { Call("arcsin", {N(1.000001)}); }), "Error in function arcsin().");
    // Values below 0, from 1 upwards, or NaN leave the stored epsilon as it was. 1.0 itself is
    // refused, while 0.5 below is taken.
    for (double ignored : {1.0, -0.1, 5.0, (double)NAN}) {
        Call("math_set_epsilon", {N(ignored)});
        EXPECT_EQ(Real("math_get_epsilon"), 0.00000000001) << ignored;
    }
    RValue& r = Call("math_set_epsilon", {N(0.5)});
    EXPECT_EQ(r.kind, (uint32_t)VALUE_UNDEFINED);
    EXPECT_EQ(g_MathEpsilon, 0.5);
}

TEST_F(MathTest, PointDirectionQuadrantsAndAxes)
{
    struct Case {
        double x1, y1, x2, y2, expected;
    };
    // y grows downwards, as on the screen: a target 10 below the start lies at 270 degrees and one
    // 10 above at 90. Two equal points give 0.
    const Case cases[] = {
        {0, 0, 0, 10, 270}, {0, 0, 0, -10, 90}, {0, 0, 0, 0, 0},    {0, 0, -1, 0, 180},
        {0, 0, 1, -1, 45},  {0, 0, -1, -1, 135}, {0, 0, -1, 1, 225}, {0, 0, 1, 1, 315},
        {5, 5, 5, 5, 0},
    };
    for (const Case& c : cases) {
        double d = Real("point_direction", {N(c.x1), N(c.y1), N(c.x2), N(c.y2)});
        EXPECT_EQ(d, c.expected) << c.x1 << "," << c.y1 << " -> " << c.x2 << "," << c.y2;
    }
    // Straight to the right: negative zero, which compares equal to 0.
    EXPECT_TRUE(IsNegativeZero(Real("point_direction", {N(0), N(0), N(10), N(0)})));
    // The angle is the negated atan2 result, so an atan2 of 0 comes out as -0.
    EXPECT_TRUE(IsNegativeZero(Math_PointDirection(0, 0, 10, 0)));

    // Single precision throughout, widened at the end.
    float expected = atan2f(-2.0f, 3.0f) * 180.0f / 3.1415927f;
    // The expected value repeats the float operations in the same order, because doubles would
    // differ in the last bits. atan2f(-2, 3) is about -33.69 degrees, and the negation makes it
    // 33.69.
    EXPECT_EQ(Real("point_direction", {N(0), N(0), N(3), N(-2)}), (double)-expected);
    EXPECT_EQ(Math_PointDirection(0, 0, 3, -2), -expected);
    // The coordinates are narrowed to float before the subtraction, so the differences carry float
    // rounding too.
    float dx = 0.1f - 0.3f, dy = 0.7f - 0.2f;
    EXPECT_EQ(Real("point_distance", {N(0.3), N(0.2), N(0.1), N(0.7)}), (double)sqrtf(dx * dx + dy * dy));
    EXPECT_EQ(Real("point_distance_3d", {N(0), N(0), N(0), N(2), N(3), N(6)}), 7);
}

TEST_F(MathTest, LengthDirSnapsTrigNoiseAndAngleDifferenceWraps)
{
    // In floats the cosine of 90 degrees is about -0.00000004, not 0. The product is snapped to
    // the near integer 0 and keeps its minus sign.
    EXPECT_TRUE(IsNegativeZero(Real("lengthdir_x", {N(10), N(90)})));
    EXPECT_EQ(Real("lengthdir_y", {N(10), N(90)}), -10);
    EXPECT_EQ(Real("lengthdir_x", {N(10), N(180)}), -10);
    EXPECT_EQ(Real("lengthdir_y", {N(10), N(270)}), 10);
    EXPECT_EQ(Real("lengthdir_x", {N(7), N(0)}), 7);
    // Not near an integer: the float product widened.
    EXPECT_EQ(Real("lengthdir_x", {N(10), N(45)}), (double)(10.0f * cosf(45.0f * 3.1415927f / 180.0f)));
    EXPECT_TRUE(IsNegativeZero(Math_LengthDirX(5, 90)));
    EXPECT_EQ(Math_LengthDirY(5, 90), -5.0f);

    struct Case {
        double a, b, expected;
    };
    // Differences wrap into -180 up to but not including 180: 10 - 350 = -340 becomes 20, and 180
    // - 0 becomes -180. Whole turns drop out: -720 - 45 = -765 becomes -45.
    const Case cases[] = {{10, 350, 20}, {350, 10, -20}, {180, 0, -180}, {0, 180, -180}, {90, 90, 0}, {-720, 45, -45}};
    for (const Case& c : cases) EXPECT_EQ(Real("angle_difference", {N(c.a), N(c.b)}), c.expected) << c.a << " " << c.b;
}

TEST_F(MathTest, DotProducts)
{
    EXPECT_EQ(Real("dot_product", {N(1), N(2), N(3), N(4)}), 11);
    EXPECT_EQ(Real("dot_product_3d", {N(1), N(2), N(3), N(4), N(5), N(6)}), 32);
    EXPECT_FLOAT_EQ(Real("dot_product_normalised", {N(3), N(0), N(0), N(5)}), 0);
    // 3*6 + 4*8 = 50, divided by the lengths 5 and 10, gives 1. The division may round, hence the
    // float comparison.
    EXPECT_FLOAT_EQ(Real("dot_product_normalized", {N(3), N(4), N(6), N(8)}), 1);
    EXPECT_FLOAT_EQ(Real("dot_product_3d_normalized", {N(1), N(0), N(0), N(-2), N(0), N(0)}), -1);
    // A vector of length 0 makes this 0 / 0: the result is NaN, with no report.
    EXPECT_TRUE(std::isnan(Real("dot_product_normalised", {N(0), N(0), N(1), N(1)})));
}

TEST_F(MathTest, AggregatesKeepKindsAndTies)
{
    // The string is compared by its number, 10 against 9, but the winner is returned in its own
    // kind, not converted.
    RValue& m = Call("max", {S("10"), N(9)});
    ASSERT_EQ(m.kind, (uint32_t)VALUE_STRING);
    EXPECT_EQ(TextOf(m), "10");

    RValue* first = S("1");
    RValue& tie = Call("max", {first, N(1)});
    ASSERT_EQ(tie.kind, (uint32_t)VALUE_STRING);  // the earliest wins a tie
    // The same text object, not an equal copy, which also proves that the first argument won.
    EXPECT_EQ(tie.pRefString, first->pRefString);
    EXPECT_EQ(Real("min", {N(3), N(-2), N(-2), N(7)}), -2);
    EXPECT_EQ(Real("max"), 0);
    EXPECT_EQ(Real("min"), 0);
    EXPECT_EQ(Real("mean", {N(1), N(2), N(6)}), 3);
    EXPECT_EQ(Real("mean"), 0);
    // With an even count the upper of the two middle values is taken: 3 here, not the average 2.5.
    EXPECT_EQ(Real("median", {N(1), N(2), N(3), N(4)}), 3);
    EXPECT_EQ(Real("median", {N(9), N(-1), N(4)}), 4);
    EXPECT_EQ(Real("median"), 0);

    // The direct forms pick the same argument.
    RValue result;
    // One result is reused by three calls and goes from string to number, so it starts as a valid
    // undefined value and is released at the end.
    RValue_InitUndefined(&result);
    RValue* list[] = {N(2), S("5"), N(5)};
    Math_Max(&result, 3, list);
    EXPECT_EQ(result.kind, (uint32_t)VALUE_STRING);
    Math_Min(&result, 3, list);
    EXPECT_EQ(result.val, 2);
    Math_Max(&result, 0, list);
    EXPECT_EQ(result.kind, (uint32_t)VALUE_NUMBER);
    EXPECT_EQ(result.val, 0);
    RValue_Release(&result);
}

TEST_F(MathTest, RandomSequencesRepeatFromTheSameSeed)
{
    // Seeding inside the lambda makes both passes start at the same point. The calls are mixed, so
    // a built-in that used a varying number of outputs would shift the values after it.
    auto run = [&] {
        std::vector<double> out;
        Call("random_set_seed", {N(12345)});
        for (int i = 0; i < 4; ++i) {
            out.push_back(Real("random", {N(100)}));
            out.push_back(Real("random_range", {N(-5), N(5)}));
            out.push_back(Real("irandom", {N(6)}));
            out.push_back(Real("irandom_range", {N(10), N(20)}));
            out.push_back(Real("choose", {N(1), N(2), N(3)}));
        }
        return out;
    };
    std::vector<double> a = run();
    std::vector<double> b = run();
    EXPECT_EQ(a, b);
    EXPECT_EQ(Real("random_get_seed"), 12345);
    Call("random_set_seed", {N(12346)});
    // a[0] was random(100), so a[0] / 100 is what random(1) would give under the first seed; the
    // neighbouring seed must give something else.
    EXPECT_NE(Real("random", {N(1)}), a[0] / 100);

    // random(n) is n times the generator's next real.
    Random_SetSeed(3);
    double expected = Random_Real(1.0) * 50;
    Call("random_set_seed", {N(3)});
    EXPECT_EQ(Real("random", {N(50)}), expected);
    EXPECT_EQ(Real("random_range", {N(3), N(3)}), 3);

    // A negative seed wraps through int32 to an unsigned seed.
    Call("random_set_seed", {N(-1)});
    EXPECT_EQ(Real("random_get_seed"), 4294967295.0);
}

TEST_F(MathTest, IntegerDrawUsesTwoOutputsAndIncludesBothEnds)
{
    // irandom(n): the 63-bit value of (second << 32 | first) modulo n + 1.
    Random_SetSeed(99);
    // Declarators are evaluated from left to right, so lo is the first output and hi the second.
    uint64_t lo = Random_Next(), hi = Random_Next();
    // The third output serves as a marker: if Random_Next gives it after a call, that call used
    // exactly two.
    uint32_t after = Random_Next();
    // The mask clears the top bit, which leaves a value that is not negative as a signed 64-bit
    // number.
    uint64_t v = ((hi << 32) | lo) & 0x7FFFFFFFFFFFFFFFull;
    Call("random_set_seed", {N(99)});
    EXPECT_EQ(Real("irandom", {N(1000)}), (double)(v % 1001));
    EXPECT_EQ(Random_Next(), after);

    Call("random_set_seed", {N(99)});
    // A negative bound uses the same draw with the sign turned, so the range is -1000 to 0.
    EXPECT_EQ(Real("irandom", {N(-1000)}), -(double)(v % 1001));

    // irandom(0) is 0 and still draws twice.
    Call("random_set_seed", {N(99)});
    EXPECT_EQ(Real("irandom", {N(0)}), 0);
    EXPECT_EQ(Random_Next(), after);

    Call("random_set_seed", {N(5)});
    bool sawLow = false, sawHigh = false;
    for (int i = 0; i < 400; ++i) {
        double r = Real("irandom", {N(-3)});
        EXPECT_TRUE(r >= -3 && r <= 0) << r;
        // The bounds may come in either order: 5 and 1 cover 1 to 5.
        double q = Real("irandom_range", {N(5), N(1)});
        EXPECT_TRUE(q >= 1 && q <= 5 && q == std::floor(q)) << q;
        sawLow |= q == 1;
        sawHigh |= q == 5;
        double t = Real("irandom", {N(2.9)});  // truncated: irandom(2)
        EXPECT_TRUE(t >= 0 && t <= 2) << t;
        double d = Math_IRandomRange(4, 0);
        EXPECT_TRUE(d >= 0 && d <= 4);
        double m = Math_IRandom(-1);
        EXPECT_TRUE(m == -1 || m == 0);
    }
    // With five possible values, 400 draws miss an end with negligible chance, and the fixed seed
    // makes the outcome the same on each run.
    EXPECT_TRUE(sawLow && sawHigh);
    EXPECT_EQ(Math_IRandom(0), 0);
}

TEST_F(MathTest, DirectFormsDrawLikeTheirBuiltins)
{
    Call("random_set_seed", {N(7)});
    double direct = Math_IRandom(9);
    double directRange = Math_IRandomRange(50, 120);
    double directReal = Math_RandomRange(8, 2);
    // Both passes must make their calls in the same order, since all three draw from one sequence.
    Call("random_set_seed", {N(7)});
    EXPECT_EQ(Real("irandom", {N(9)}), direct);
    EXPECT_EQ(Real("irandom_range", {N(50), N(120)}), directRange);
    EXPECT_EQ(Real("random_range", {N(8), N(2)}), directReal);

    // choose and Math_Choose: one output taken modulo the count.
    RValue* a = S("left");
    RValue* b = S("right");
    Call("random_set_seed", {N(21)});
    RValue& viaTable = Call("choose", {a, b});
    Call("random_set_seed", {N(21)});
    RValue result;
    RValue_InitUndefined(&result);
    RValue* list[] = {a, b};
    // Counted after the table call, whose result may hold a reference of its own, so the
    // difference of 1 below belongs to Math_Choose.
    int32_t before = a->pRefString->count + b->pRefString->count;
    Math_Choose(&result, 2, list);
    EXPECT_EQ(result.pRefString, viaTable.pRefString);
    EXPECT_EQ(a->pRefString->count + b->pRefString->count, before + 1);  // the result took a reference
    RValue_Release(&result);

    // No arguments: 0 without drawing.
    Call("random_set_seed", {N(21)});
    uint32_t first = Random_Next();
    Call("random_set_seed", {N(21)});
    EXPECT_EQ(Real("choose"), 0);
    Math_Choose(&result, 0, list);
    EXPECT_EQ(result.val, 0);
    // The first output of the seed is still to come, so neither empty call has drawn.
    EXPECT_EQ(Random_Next(), first);

    EXPECT_EQ(Math_Sign(NAN), -1);
    EXPECT_EQ(Math_Sign(0), 0);
    // Multiplied first and divided afterwards; the exact comparison depends on that order.
    EXPECT_EQ(Math_DegToRad(90), 90 * 3.141592653589793 / 180);
    EXPECT_EQ(Math_Cos(0), 1);
}

TEST_F(MathTest, SeedReadOnlyReportsButStillSeeds)
{
    g_RandomSeedReadOnly = true;
    EXPECT_EQ(ReportOf([&] { Call("random_set_seed", {N(4)}); }), "The random number seed is set to be read-only");
    EXPECT_EQ(ReportOf([&] { Call("randomize"); }), "The random number seed is set to be read-only");
    // Once errors are suppressed the report returns, and the seeding after it goes through
    // although the flag is still set.
    g_ErrorSuppress = true;
    Call("random_set_seed", {N(4)});
    EXPECT_EQ(Random_GetSeed(), 4u);
    g_ErrorSuppress = false;
    g_RandomSeedReadOnly = false;

    // randomize returns the seed it picked. The two seeds are not compared with each other, as
    // nothing here promises that they differ.
    double seed = Real("randomize");
    EXPECT_EQ(Real("random_get_seed"), seed);
    double again = Real("randomise");
    EXPECT_EQ(Real("random_get_seed"), again);
}

TEST_F(MathTest, WrongKindCountsAsZeroAfterTheGettersReport)
{
    RValue* array = Nums({1});
    EXPECT_EQ(ReportOf([&] { Call("floor", {array}); }),
              "floor argument 1 incorrect type (array) expecting a Number (ZBGR)");
    g_ErrorSuppress = true;
    EXPECT_EQ(Real("floor", {array}), 0);
    g_ErrorSuppress = false;
    EXPECT_EQ(Real("sqr", {S("3")}), 9);  // a digit-led string converts
}

TEST_F(MathTest, RegistrationOrderAndCounts)
{
    struct Row {
        const char* name;
        int32_t argc;
    };
    // Listed in table order, though not as neighbours. A count of -1 marks built-ins that take a
    // varying number of arguments, such as method_call.
    const Row rows[] = {{"is_bool", 1},  {"is_real", 1},          {"method_call", -1}, {"array_length", 1},
                        {"random", 1},   {"random_get_seed", 0},  {"lerp", 3},         {"string", -1},
                        {"string_format", 3}, {"weak_ref_any_alive", -1}};
    // Starts below row 0 so that is_bool, the first row, passes the strict comparison.
    int32_t previous = -1;
    for (const Row& r : rows) {
        int32_t row = Function_FindBuiltin(r.name);
        // An assertion that ends the test, because a negative row would index in front of the
        // table below.
        ASSERT_GE(row, 0) << r.name;
        EXPECT_GT(row, previous) << r.name;
        EXPECT_EQ(g_BuiltinFunctions[row].argc, r.argc) << r.name;
        previous = row;
    }
    // These pin both ends of the table, so a built-in registered before the first or after the
    // last needs a change here.
    EXPECT_EQ(Function_FindBuiltin("is_bool"), 0);
    EXPECT_STREQ(g_BuiltinFunctions[g_BuiltinFunctionCount - 1].name, "weak_ref_any_alive");
    // Pairs that share one function.
    EXPECT_EQ(g_BuiltinFunctions[Function_FindBuiltin("randomize")].fn, g_BuiltinFunctions[Function_FindBuiltin("randomise")].fn);
    EXPECT_EQ(g_BuiltinFunctions[Function_FindBuiltin("array_length")].fn,
              g_BuiltinFunctions[Function_FindBuiltin("array_length_1d")].fn);
}

}  // namespace
