// date_compare_date orders days across month and year ends: a year's last
// days come before the next year's first ones, in UTC and in local time.
#include <gtest/gtest.h>

#include "DateZone.h"
#include "ServicesTestUtil.h"

using namespace services_test;

namespace {

using Check32FileDates = datetest::DateFixture;

struct Check32FileDayPair {
    int y1, m1, d1, y2, m2, d2;
    double expected;
};

}  // namespace

TEST_F(Check32FileDates, CompareDateOrdersDaysAcrossMonthAndYearEnds)
{
    const Check32FileDayPair cases[] = {
        {2023, 12, 31, 2024, 1, 1, -1}, {2024, 1, 1, 2023, 12, 31, 1},   {2023, 12, 26, 2024, 1, 6, -1},
        {2024, 12, 31, 2025, 1, 1, -1}, {2023, 11, 30, 2023, 12, 1, -1}, {2024, 2, 29, 2024, 3, 1, -1},
        {2024, 1, 31, 2024, 2, 1, -1},  {1999, 12, 31, 2000, 1, 1, -1},  {2024, 6, 15, 2024, 6, 15, 0},
        {2030, 1, 1, 2029, 12, 31, 1},
    };
    datetest::ZoneGuard zone("CET-1CEST,M3.5.0,M10.5.0/3");
    for (int local : {0, 1}) {
        Call("date_set_timezone", {V(local ? 0 : 1)});
        for (const Check32FileDayPair& c : cases) {
            // Times of day that would decide the other way: only the day counts.
            V a = Make(c.y1, c.m1, c.d1, 23, 0, 0), b = Make(c.y2, c.m2, c.d2, 1, 0, 0);
            EXPECT_EQ(Call("date_compare_date", {a, b}).Num(), c.expected)
                << (local ? "local " : "utc ") << c.y1 << "-" << c.m1 << "-" << c.d1 << " vs " << c.y2 << "-" << c.m2
                << "-" << c.d2;
        }
    }
}
