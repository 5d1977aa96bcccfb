// The native-call built-ins given numbers that no int32 holds (NaN, an
// infinity, 2^32 and more): a function index, a declared count, an argument
// type or a result type of that kind names nothing, where read wrapped it
// named a small one (another function, a count that matched, a text).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "../core/ValueTest.h"
#include "NativeGameTest.h"

namespace Ck40Ext {

using namespace services_test;

constexpr double kCk40Wrap = 4294967296.0;  // 2^32

struct Ck40ExtNumbersPastInt32 : NativeGameTest {
    const std::string library = OSTREL_EXT_LIBRARY;

    V Define(const char* function, std::vector<V> rest)
    {
        std::vector<V> args = {V(library.c_str()), V(function)};
        for (V& v : rest) args.push_back(v);
        return Call("external_define", args);
    }
};

TEST_F(Ck40ExtNumbersPastInt32, AnIndexPastTheRangeCallsNoFunction)
{
    const V starts = Define("ext_starts", {V(0), V(0), V(0)});
    const V start = Define("ext_game_start", {V(0), V(0), V(0)});
    ASSERT_GE(starts.Num(), 0);
    ASSERT_GE(start.Num(), 0);
    const double before = Call("external_call", {starts}).Num();
    const double inf = std::numeric_limits<double>::infinity();
    for (const double index : {start.Num() + kCk40Wrap, start.Num() - kCk40Wrap, starts.Num() + 2 * kCk40Wrap,
                               std::nan(""), inf, -inf, 1e300, -1e300}) {
        SCOPED_TRACE(index);
        testing::internal::CaptureStdout();
        const V r = Call("external_call", {V(index)});
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_DOUBLE_EQ(r.Num(), -1);
    }
    EXPECT_DOUBLE_EQ(Call("external_call", {starts}).Num(), before);
}

TEST_F(Ck40ExtNumbersPastInt32, CountsAndTypesPastTheRangeAreRefused)
{
    struct Case {
        const char* function;
        std::vector<V> rest;  // call type, result type, count, types
        const char* report;
    };
    const Case cases[] = {
        {"ext_add", {V(0), V(0), V(kCk40Wrap + 2), V(0), V(0)}, "Wrong number of arguments to external_define()"},
        {"ext_add", {V(0), V(0), V(std::nan("")), V(0), V(0)}, "Wrong number of arguments to external_define()"},
        {"ext_sum16",
         {V(0), V(0), V(5), V(0), V(kCk40Wrap), V(0), V(0), V(0)},
         "DLL functions with more than 4 arguments cannot have string arguments"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.report);
        EXPECT_EQ(ReportOf([&] { Define(c.function, c.rest); }), c.report);
        g_ErrorSuppress = true;
        const V result = Define(c.function, c.rest);
        g_ErrorSuppress = false;
        EXPECT_DOUBLE_EQ(result.Num(), -1);
    }
    // An argument or result type of 2^32 + 1 is a number, not a text.
    const V add = Define("ext_add", {V(0), V(kCk40Wrap + 1), V(2), V(kCk40Wrap + 1), V(0)});
    ASSERT_GE(add.Num(), 0);
    const V sum = Call("external_call", {add, V(2), V(3)});
    ASSERT_EQ(sum.Kind(), VALUE_NUMBER);
    EXPECT_DOUBLE_EQ(sum.Num(), 5);
}

}  // namespace Ck40Ext
