// Date built-ins at the far end of the calendar, across leap days and across
// a summer-time change of the local zone.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "DateZone.h"
#include "ServicesTestUtil.h"
#include "services/Function_Date.h"

using namespace services_test;

namespace {

using SvcCheckDate = datetest::DateFixture;

using datetest::ZoneGuard;

// A date is built only where its fields can be read back: the last second
// of the year 3000 is, the next one is not, whichever built-in makes it.
TEST_F(SvcCheckDate, NoDateIsBuiltPastTheLastReadableSecond)
{
    V last = Make(3000, 12, 31, 23, 59, 59);
    EXPECT_EQ(Get("date_get_year", last), 3000);
    EXPECT_EQ(Get("date_get_second", last), 59);

    EXPECT_EQ(ReportOf([] { Make(3001, 1, 1); }),
              "invalid date conversion - dates earlier than 1 Jan 1970 will be incorrect");
    g_ErrorSuppress = true;
    EXPECT_EQ(Make(3001, 1, 1).Num(), 0);
    g_ErrorSuppress = false;

    const double minusOneSecond = Date_FromSeconds(-1);
    EXPECT_EQ(Call("date_inc_second", {last, V(1)}).Num(), minusOneSecond);
    EXPECT_EQ(Call("date_inc_year", {Make(2999, 6, 1), V(5)}).Num(), minusOneSecond);
    EXPECT_EQ(Call("date_inc_day", {last, V(-1)}).Num(), Make(3000, 12, 30, 23, 59, 59).Num());
}

TEST_F(SvcCheckDate, LeapDaysAndCenturies)
{
    struct Case {
        const char* what;
        double got, expected;
    };
    const Case cases[] = {
        // 29 February plus a year is 1 March; 31 January plus a month is 2 March in a leap year.
        {"leap day + 1 year: month", Get("date_get_month", Call("date_inc_year", {Make(2024, 2, 29, 12), V(1)})), 3},
        {"leap day + 1 year: day", Get("date_get_day", Call("date_inc_year", {Make(2024, 2, 29, 12), V(1)})), 1},
        {"31 Jan 2024 + 1 month", Get("date_get_day", Call("date_inc_month", {Make(2024, 1, 31), V(1)})), 2},
        {"1 Mar 2024 - 1 day", Get("date_get_day", Call("date_inc_day", {Make(2024, 3, 1), V(-1)})), 29},
        {"last day of 2024", Get("date_get_day_of_year", Make(2024, 12, 31)), 366},
        {"last hour of 2024", Get("date_get_hour_of_year", Make(2024, 12, 31, 23)), 366 * 24 - 1},
        {"February 2100", Get("date_days_in_month", Make(2100, 2, 1)), 28},
        {"February 2000", Get("date_days_in_month", Make(2000, 2, 1)), 29},
        {"2100 leap", Get("date_leap_year", Make(2100, 6, 1)), 0},
        {"2400 days", Get("date_days_in_year", Make(2400, 6, 1)), 366},
        {"2023-12-31 23:59:59 + 1 s", Get("date_get_year", Call("date_inc_second", {Make(2023, 12, 31, 23, 59, 59), V(1)})),
         2024},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
    EXPECT_EQ(Call("date_valid_datetime", {V(2100), V(2), V(29), V(0), V(0), V(0)}).Num(), 0);
    EXPECT_EQ(Call("date_valid_datetime", {V(2000), V(2), V(29), V(0), V(0), V(0)}).Num(), 1);
}

// Fields are built back with the zone's summer time worked out anew, so a
// day added over the change keeps the wall-clock hour and lasts 23 hours.
TEST_F(SvcCheckDate, LocalFieldsKeepTheWallClockOverASummerTimeChange)
{
    ZoneGuard zone("EST5EDT,M3.2.0,M11.1.0");
    Call("date_set_timezone", {V(0)});
    V before = Make(2024, 3, 9, 12);
    V after = Call("date_inc_day", {before, V(1)});
    EXPECT_EQ(Get("date_get_day", after), 10);
    EXPECT_EQ(Get("date_get_hour", after), 12);
    EXPECT_NEAR(Call("date_hour_span", {before, after}).Num(), 23, 1e-6);
    // 01:30 plus an hour on the morning of the change is 03:30.
    V skipped = Call("date_inc_hour", {Make(2024, 3, 10, 1, 30), V(1)});
    EXPECT_EQ(Get("date_get_hour", skipped), 3);
    EXPECT_EQ(Get("date_get_minute", skipped), 30);
    // Back in November: midnight of the day of the change, then noon of the next day.
    EXPECT_EQ(Get("date_get_hour", Call("date_date_of", {Make(2024, 11, 3, 12)})), 0);
    V autumn = Call("date_inc_day", {Make(2024, 11, 2, 12), V(1)});
    EXPECT_EQ(Get("date_get_hour", autumn), 12);
    EXPECT_NEAR(Call("date_hour_span", {Make(2024, 11, 2, 12), autumn}).Num(), 25, 1e-6);
}

}  // namespace
