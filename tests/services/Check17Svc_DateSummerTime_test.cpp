// Hours, minutes and seconds added to a local date when summer time ends: the
// wall clock shows 01:00 to 01:59 twice, and a length of time added must move
// the moment by that length, neither skipping the repeated hour nor going back.
#include <cmath>

#include "DateZone.h"

namespace {

using namespace datetest;

struct Check17SvcDateSummerTime : DateFixture {};

TEST_F(Check17SvcDateSummerTime, ShortIncrementsOverTheRepeatedHourAreLengthsOfTime)
{
    ZoneGuard zone("EST5EDT,M3.2.0,M11.1.0");
    Call("date_set_timezone", {V(0)});
    // 2024-11-03 05:00 UTC is 01:00 summer time; an hour on, 01:00 winter time.
    const int64_t summerOne = 1730610000;
    const int64_t winterOne = summerOne + 3600;
    struct Case {
        int64_t from;
        const char* add;
        int32_t amount;
        int64_t seconds;  // the moment's move
    } const cases[] = {
        {summerOne + 3599, "date_inc_second", 1, 1},  // 01:59:59 summer -> 01:00:00 winter
        {summerOne + 3540, "date_inc_minute", 1, 60},
        {summerOne + 1800, "date_inc_hour", 1, 3600},  // 01:30 summer -> 01:30 winter
        {summerOne + 1800, "date_inc_hour", 2, 7200},
        {winterOne, "date_inc_second", -1, -1},  // back to 01:59:59 summer
        {winterOne + 1800, "date_inc_hour", -1, -3600},
        {winterOne + 1800, "date_inc_minute", -90, -5400},
        {summerOne - 1, "date_inc_second", 3602, 3602},
    };
    for (const Case& c : cases) {
        const V from(Date_FromSeconds(c.from));
        const V to = Call(c.add, {from, V(c.amount)});
        const double moved = (to.Num() - from.Num()) * 86400.0;
        EXPECT_EQ(std::llround(moved), c.seconds) << c.add << " " << c.amount << " from " << c.from;
    }
    // Days still keep the wall-clock time over the change.
    const V noon(Date_FromSeconds(summerOne - 13 * 3600));  // 2024-11-02 12:00 summer time
    EXPECT_EQ(Call("date_get_hour", {Call("date_inc_day", {noon, V(1)})}).Num(), 12);
}

TEST_F(Check17SvcDateSummerTime, ShortIncrementsPastTheRangeGiveMinusOneSecond)
{
    const V first(Date_FromSeconds(0));
    const double minusOne = Date_FromSeconds(-1);
    EXPECT_EQ(Call("date_inc_second", {first, V(-1)}).Num(), minusOne);
    EXPECT_EQ(Call("date_inc_hour", {first, V(-2147483647 - 1)}).Num(), minusOne);
    EXPECT_EQ(Call("date_inc_hour", {first, V(2147483647)}).Num(), minusOne);  // past the year 3000
    EXPECT_EQ(Call("date_inc_minute", {V(std::nan("")), V(1)}).Num(), -1);
    EXPECT_EQ(Call("date_inc_second", {first, V(59)}).Num(), Date_FromSeconds(59));
}

}  // namespace
