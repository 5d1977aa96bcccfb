// Date built-ins in UTC and in one fixed zone, with the results kept for
// moments before 1970.
#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>

#include "DateZone.h"
#include "ServicesTestUtil.h"
#include "services/Function_Date.h"

using namespace services_test;

namespace {

using DateTest = datetest::DateFixture;

// Builds dates with Make, passes them to the date built-ins by name and checks the numbers, texts
// and error reports that come back. A date is one double counted in days, so some tests hand a
// plain number straight to a built-in. Whether fields are read in UTC or local time depends on
// date_set_timezone, which stays in force for later calls, so its order against Make and Get
// matters. Dates before 1970 have failure results of their own, which differ from one built-in to
// the next.
TEST_F(DateTest, EpochInUtc)
{
    V epoch = Make(1970, 1, 1);
    // The day number of 1 January 1970 is 25569, and the value carries half a second more, 0.5 /
    // 86400 of a day.
    EXPECT_DOUBLE_EQ(epoch.Num(), 25569 + 0.5 / 86400);
    EXPECT_EQ(Get("date_get_year", epoch), 1970);
    EXPECT_EQ(Get("date_get_weekday", epoch), 4);
    EXPECT_EQ(Get("date_get_day_of_year", epoch), 1);
    EXPECT_EQ(Get("date_get_hour_of_year", epoch), 0);
    EXPECT_EQ(Call("date_get_timezone").Num(), 1);
    // 5 is not accepted as a zone, so the call leaves the setting at 1, UTC.
    Call("date_set_timezone", {V(5)});
    EXPECT_EQ(Call("date_get_timezone").Num(), 1);
}

TEST_F(DateTest, FieldsWeeksAndIncrements)
{
    struct Case {
        int y, mo, d;
        const char* getter;
        double expected;
    };
    // The week is the day of the year divided by 7, rounded down, whatever the weekday: day 6
    // gives 0, day 7 gives 1, day 365 gives 52. A century is a leap year if 400 divides it, so
    // 2000 is and 2100 is not.
    const Case cases[] = {
        {2023, 1, 1, "date_get_week", 0},          {2023, 1, 6, "date_get_week", 0},
        {2023, 1, 7, "date_get_week", 1},          {2023, 12, 31, "date_get_week", 52},
        {2024, 2, 10, "date_days_in_month", 29},   {2023, 2, 10, "date_days_in_month", 28},
        {2024, 6, 1, "date_days_in_year", 366},    {2100, 6, 1, "date_leap_year", 0},
        {2000, 6, 1, "date_leap_year", 1},         {2023, 3, 1, "date_get_day_of_year", 60},
        {2023, 7, 15, "date_get_month", 7},        {2023, 7, 15, "date_get_day", 15},
    };
    for (const Case& c : cases) EXPECT_EQ(Get(c.getter, Make(c.y, c.mo, c.d)), c.expected) << c.getter << " " << c.y;

    V jan31 = Make(2023, 1, 31, 12, 0, 0);
    // A day the new month lacks rolls over instead of being cut to the month's end: 31 February
    // 2023 is three days past the 28th, so 3 March. With 29 days in February 2024 the same step
    // gives the 2nd.
    V plus = Call("date_inc_month", {jan31, V(1)});
    EXPECT_EQ(Get("date_get_month", plus), 3);
    EXPECT_EQ(Get("date_get_day", plus), 3);
    EXPECT_EQ(Get("date_get_day", Call("date_inc_month", {Make(2024, 1, 31), V(1)})), 2);
    // 12 + 13 = 25 hours, which carries into the next day and leaves 1.
    EXPECT_EQ(Get("date_get_hour", Call("date_inc_hour", {jan31, V(13)})), 1);
    EXPECT_EQ(Get("date_get_hour", Call("date_date_of", {jan31})), 0);
    V timeOf = Call("date_time_of", {jan31});
    EXPECT_EQ(Get("date_get_year", timeOf), 1970);
    EXPECT_EQ(Get("date_get_hour", timeOf), 12);
}

TEST_F(DateTest, ValidityAndComparisons)
{
    struct Case {
        int y, mo, d, h, mi, s;
        double valid;
    };
    // Being in the calendar is not enough: 31 December 1969 exists but is refused for its year.
    // Hour 24 is refused too, not read as the next midnight.
    const Case cases[] = {{2024, 2, 29, 0, 0, 0, 1}, {2023, 2, 29, 0, 0, 0, 0}, {1969, 12, 31, 0, 0, 0, 0},
                          {2000, 1, 1, 24, 0, 0, 0}, {2000, 1, 1, -1, 0, 0, 0}, {2000, 13, 1, 0, 0, 0, 0},
                          {-5, 1, 1, 0, 0, 0, 0},    {2000, 12, 31, 23, 59, 59, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(Call("date_valid_datetime", {V(c.y), V(c.mo), V(c.d), V(c.h), V(c.mi), V(c.s)}).Num(), c.valid)
            << c.y << "-" << c.mo << "-" << c.d << " " << c.h;

    V a = Make(2020, 1, 1), b = Make(2021, 1, 1, 6);
    EXPECT_EQ(Call("date_compare_datetime", {a, b}).Num(), -1);
    // NaN is ordered before a real date instead of raising an error.
    EXPECT_EQ(Call("date_compare_datetime", {V(NAN), b}).Num(), -1);
    EXPECT_EQ(Call("date_compare_date", {b, a}).Num(), 1);
    EXPECT_EQ(Call("date_compare_time", {a, b}).Num(), -1);
    EXPECT_EQ(Call("date_compare_time", {a, Make(1999, 5, 5)}).Num(), 0);
    // A month counts as a twelfth of 365.25 days, 30.4375, whatever the calendar says, so 365.25
    // days make exactly 12.
    EXPECT_DOUBLE_EQ(Call("date_month_span", {V(100.0), V(465.25)}).Num(), 12);
    EXPECT_DOUBLE_EQ(Call("date_day_span", {V(10.0), V(12.5)}).Num(), 2.5);
    // Spans have no sign: the later date comes first here, and 2.5 days still give 60 hours.
    EXPECT_DOUBLE_EQ(Call("date_hour_span", {V(12.5), V(10.0)}).Num(), 60);
}

// Arguments are read in order, each as the number kind its position takes:
// the first bad one is the one reported.
TEST_F(DateTest, BadArgumentsAreReportedInOrderAsIntegers)
{
    struct Case {
        const char* name;
        std::vector<V> args;
        const char* report;
    };
    const Case cases[] = {
        {"date_valid_datetime", {V(2024), V(2), V(29), V("x"), V(0), V(0)},
         "date_valid_datetime argument 4 incorrect type (string) expecting a Number (ZBGI32)"},
        {"date_valid_datetime", {V(2024), V(2), V(29), V(0), V(0), V("x")},
         "date_valid_datetime argument 6 incorrect type (string) expecting a Number (ZBGI32)"},
        {"date_inc_day", {V("x"), V("y")}, "date_inc_day argument 1 incorrect type (string) expecting a Number"},
        {"date_inc_year", {V(45000.0), V("y")},
         "date_inc_year argument 2 incorrect type (string) expecting a Number (ZBGI32)"},
    };
    for (const Case& c : cases) {
        const std::string report = ReportOf([&] { Call(c.name, c.args); });
        // Only the start of the report is compared, so text after the expected part does not
        // matter.
        EXPECT_EQ(report.substr(0, strlen(c.report)), c.report) << c.name;
    }
}

TEST_F(DateTest, BeforeNineteenSeventyKeepsTheFailureValues)
{
    EXPECT_EQ(ReportOf([] { Make(1850, 6, 1); }),
              "invalid date conversion - dates earlier than 1 Jan 1970 will be incorrect");
    // With errors suppressed Make returns its value instead of reporting, so the 0 can be checked.
    // The flag is global and has to be cleared again before later checks.
    g_ErrorSuppress = true;
    EXPECT_EQ(Make(1850, 6, 1).Num(), 0);
    EXPECT_EQ(Make(1969, 12, 31, 23, 59, 59).Num(), 0);
    // The lowest year and month do not wrap round to the highest.
    EXPECT_LE(Make(INT32_MIN, INT32_MIN, 1).Num(), 0);
    g_ErrorSuppress = false;

    V old(20000.0);  // 1954
    EXPECT_EQ(Get("date_get_day", old), -1);
    EXPECT_EQ(Get("date_get_year", old), -1);
    EXPECT_EQ(Get("date_days_in_year", old), 365);
    EXPECT_EQ(Get("date_days_in_month", old), 0);
    EXPECT_EQ(Get("date_get_day_of_year", old), 0);
    EXPECT_EQ(Call("date_date_string", {old}).Text(), "invalid time");
    EXPECT_EQ(Call("date_inc_day", {old, V(1)}).Num(), -1);
    // An amount that pushes its field past the integers' range gives the
    // value of -1 seconds, as any time that cannot be represented (seconds
    // go to the moment, and 2^31 - 1 of them from 2023 can be).
    const V minusOneSecond(Date_FromSeconds(-1));
    for (const char* inc : {"date_inc_year", "date_inc_month", "date_inc_week", "date_inc_day", "date_inc_hour",
                            "date_inc_minute"}) {
        EXPECT_EQ(Call(inc, {Make(2023, 10, 9, 12, 30, 30), V(2147483647.0)}).Num(), minusOneSecond.Num()) << inc;
    }
    EXPECT_EQ(Call("date_inc_week", {Make(2023, 10, 9), V(-2147483648.0)}).Num(), minusOneSecond.Num());
    EXPECT_EQ(Get("date_is_today", old), 0);
    // Day 500000 falls in the year 3268.
    EXPECT_EQ(Get("date_get_year", V(500000.0)), -1);  // beyond the year 3000
}

using datetest::ZoneGuard;

TEST_F(DateTest, LocalZoneReadsAndBuildsInThatZone)
{
    ZoneGuard zone;
    Call("date_set_timezone", {V(0)});
    EXPECT_EQ(Call("date_get_timezone").Num(), 0);
    V local = Make(2023, 6, 1, 10, 0, 0);
    EXPECT_EQ(Get("date_get_hour", local), 10);
    // Switching the zone changes how a date is read, not the date itself: 10:00 in a zone three
    // hours ahead of UTC reads as 7.
    Call("date_set_timezone", {V(1)});
    EXPECT_EQ(Get("date_get_hour", local), 7);
    // Local midnight of 1 January 1970 is the evening before in UTC: before 1970.
    Call("date_set_timezone", {V(0)});
    EXPECT_EQ(ReportOf([] { Make(1970, 1, 1, 0, 0, 0); }),
              "invalid date conversion - dates earlier than 1 Jan 1970 will be incorrect");
    // 03:00 local is 00:00 UTC, the very first moment accepted.
    EXPECT_EQ(Get("date_get_hour", Make(1970, 1, 1, 3, 0, 0)), 3);
}

TEST_F(DateTest, TextsDoNotDisturbNumbersOnOtherThreads)
{
    std::atomic<bool> stop{false};
    std::atomic<int> wrong{0};
    // Formats a number over and over while the main thread makes date texts. If making them
    // switched the process-wide locale, the decimal point here could turn into a comma.
    std::thread numbers([&] {
        char text[32];
        while (!stop) {
            snprintf(text, sizeof text, "%.1f", 2.5);
            if (std::string(text) != "2.5") ++wrong;
        }
    });
    V date = Make(2023, 6, 1, 10, 20, 30);
    for (int i = 0; i < 2000; ++i) {
        // Just minutes and seconds are looked for, since the way the hour is written may vary with
        // the locale.
        EXPECT_EQ(Call("date_time_string", {date}).Text().find("20:30") != std::string::npos, true);
        Call("date_datetime_string", {date});
    }
    // The loop ends only once stop is set, so this must come before join. The thread uses stop and
    // wrong by reference and has to finish before they go out of scope.
    stop = true;
    numbers.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(Call("date_date_string", {date}).Text().empty(), false);
}

}  // namespace
