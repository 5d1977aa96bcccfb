// Time-source indices, units and expiry types that no int32 holds: a number
// or int64 past the range, or NaN, names no source (kept to its low word,
// 2^32 + n would be source n and NaN root 0), and units or an expiry type
// past the range are refused rather than read as 0 or 1.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "../support/ConsoleCapture.h"
#include "TimeSourceTest.h"

namespace Ck40Tsrc {

using namespace timesource_test;

struct Ck40TsrcIds : TimeSourceFixture {
    static int32_t Make(int32_t parent, double period, int32_t units)
    {
        return static_cast<int32_t>(TsCall("time_source_create", {TV(parent), TV(period), TV(units), Method()}).Num());
    }
    // The forms of index + k * 2^32 and NaN that game code may pass.
    static std::vector<TV> PastRange(int32_t index)
    {
        const int64_t i = index;
        return {TV(4294967296.0 + index), TV(-4294967296.0 + index), TV::Int64((int64_t{1} << 32) + i),
                TV::Int64(-(int64_t{1} << 32) + i)};
    }
};

TEST_F(Ck40TsrcIds, IndexPastTheRangeOrNaNNamesNoSource)
{
    const int32_t ts = Make(1, 1, 1);
    ASSERT_GE(ts, 3);
    std::vector<TV> values = PastRange(ts);
    for (TV& v : PastRange(0)) values.push_back(v);
    values.push_back(TV(std::nan("")));
    for (const TV& v : values) {
        SCOPED_TRACE(testing::Message() << "index value " << v.v.val << " kind " << KindOf(&v.v));
        ConsoleCapture console;
        EXPECT_FALSE(TsCall("time_source_exists", {v}).Num());
        for (const char* getter : {"time_source_get_period", "time_source_get_units", "time_source_get_state",
                                   "time_source_get_parent", "time_source_get_reps_remaining"}) {
            EXPECT_TRUE(TsCall(getter, {v}).IsUndefined()) << getter;
        }
        EXPECT_TRUE(TsCall("time_source_get_children", {v}).IsUndefined());
        // Nothing is made under the low word's source.
        EXPECT_EQ(TsCall("time_source_create", {v, TV(1), TV(1), Method()}).Num(), -1);
        TsCall("time_source_start", {v});
        TsCall("time_source_reconfigure", {v, TV(5), TV(1), Method()});
        TsCall("time_source_destroy", {v});
        TsCall("time_source_destroy", {v, TV(true)});
        EXPECT_NE(std::string(console.error.Text()).find("does not correspond to an existing time source"), std::string::npos);
    }
    // Source ts is untouched: still there, never started, its period kept.
    EXPECT_TRUE(TsCall("time_source_exists", {TV(ts)}).Num());
    EXPECT_EQ(Get("time_source_get_state", ts).Num(), 0);
    EXPECT_EQ(Get("time_source_get_period", ts).Num(), 1);
    EXPECT_EQ(TimeSource_CountLive(), 1);
}

TEST_F(Ck40TsrcIds, CallCancelPastTheRangeKeepsTheTimer)
{
    const int32_t later = static_cast<int32_t>(TsCall("call_later", {TV(2), TV(1), Method()}).Num());
    ASSERT_GE(later, 3);
    for (const TV& v : PastRange(later)) {
        ConsoleCapture console;
        TsCall("call_cancel", {v});
    }
    {
        ConsoleCapture console;
        TsCall("call_cancel", {TV(std::nan(""))});
    }
    Frames(2);
    EXPECT_EQ(TsCalls().size(), 1u);
}

// Units or an expiry type past the range are refused with the held value,
// not taken as seconds/frames or nearest/fresh by their low word.
TEST_F(Ck40TsrcIds, UnitsAndExpiryPastTheRangeAreRefused)
{
    const struct {
        std::vector<TV> args;
        const char* report;
    } cases[] = {
        {{TV(1), TV(1), TV(4294967297.0), Method()}, "Illegal time source unit type: 2147483647"},
        {{TV(1), TV(1), TV(4294967296.0), Method()}, "Illegal time source unit type: 2147483647"},
        {{TV(1), TV(1), TV(-4294967296.0), Method()}, "Illegal time source unit type: -2147483648"},
        {{TV(1), TV(1), TV(0), Method(), NoArgs(), TV(1), TV(4294967296.0)},
         "Illegal time source expiry type: 2147483647"},
        {{TV(1), TV(1), TV(0), Method(), NoArgs(), TV(1), TV::Int64((int64_t{1} << 32) + 1)},
         "Illegal time source expiry type: 2147483647"},
    };
    for (const auto& c : cases) {
        ConsoleCapture console;
        EXPECT_EQ(ReportOf([&] { TsCall("time_source_create", c.args); }), c.report);
        EXPECT_EQ(TimeSource_CountLive(), 0) << c.report;
    }
    ConsoleCapture console;
    EXPECT_EQ(ReportOf([&] { TsCall("call_later", {TV(1), TV(4294967297.0), Method()}); }),
              "Illegal time source unit type: 2147483647");
    EXPECT_EQ(TimeSource_CountLive(), 0);
}

// A refused repetition count past the range is reported at the range's end,
// never as its low word (-2^32 - 1 is not the for-ever -1).
TEST_F(Ck40TsrcIds, RepetitionsPastTheRangeAreReportedAtTheRangesEnd)
{
    const struct {
        TV reps;
        const char* report;
    } cases[] = {
        {TV(-4294967297.0), "Illegal time source repetition value: -2147483648"},
        {TV::Int64(-(int64_t{1} << 32)), "Illegal time source repetition value: -2147483648"},
        {TV(-2), "Illegal time source repetition value: -2"},
    };
    for (const auto& c : cases) {
        ConsoleCapture console;
        EXPECT_EQ(ReportOf([&] {
                      TsCall("time_source_create", {TV(1), TV(1), TV(1), Method(), NoArgs(), c.reps});
                  }),
                  c.report);
        EXPECT_EQ(TimeSource_CountLive(), 0) << c.report;
    }
}

}  // namespace Ck40Tsrc
