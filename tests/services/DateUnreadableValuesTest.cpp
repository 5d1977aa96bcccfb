// Date values no breakdown answers for (not a number, infinite, before 1970,
// far past the last readable year): every reader gives its failure value.
#include <limits>
#include <string>

#include "DateZone.h"

namespace date_unreadable {

using namespace datetest;

// Feeds eight values that have no calendar date to the date readers, the increments and the text
// built-ins. Each answer is compared with a fixed failure value. The whole set runs in local time
// and then in UTC, and the fixture's TearDown puts local time back.
struct Check27Date_Unreadable : DateFixture {};

TEST_F(Check27Date_Unreadable, EveryReaderGivesItsFailureValue)
{
    const double kNaN = std::numeric_limits<double>::quiet_NaN();
    const double kInf = std::numeric_limits<double>::infinity();
    // 9.3e18 lies just above 2^63, about 9.22e18, so it does not fit a signed 64-bit integer.
    const double values[] = {kNaN, kInf, -kInf, 25568.0, -1.0, 1e300, -1e300, 9.3e18};
    struct Reader {
        const char* name;
        double failure;
    };
    // The failure value differs by reader: date_days_in_year gives 365, in step with
    // date_leap_year giving 0.
    const Reader readers[] = {
        {"date_get_year", -1},        {"date_get_month", -1},         {"date_get_week", -1},
        {"date_get_day", -1},         {"date_get_hour", -1},          {"date_get_minute", -1},
        {"date_get_second", -1},      {"date_get_weekday", -1},       {"date_get_day_of_year", 0},
        {"date_get_hour_of_year", 0}, {"date_get_minute_of_year", 0}, {"date_get_second_of_year", 0},
        {"date_days_in_month", 0},    {"date_days_in_year", 365},     {"date_leap_year", 0},
        {"date_is_today", 0},         {"date_date_of", -1},           {"date_time_of", -1},
    };
    for (int32_t zone : {0, 1}) {
        Call("date_set_timezone", {V(zone)});
        for (double d : values) {
            SCOPED_TRACE(testing::Message() << "zone " << zone << " value " << d);
            for (const Reader& r : readers) EXPECT_EQ(Call(r.name, {V(d)}).Num(), r.failure) << r.name;
            // An increment must fail too, not return the unreadable value moved by one unit.
            for (const char* inc : {"date_inc_year", "date_inc_month", "date_inc_week", "date_inc_day",
                                    "date_inc_hour", "date_inc_minute", "date_inc_second"})
                EXPECT_EQ(Call(inc, {V(d), V(1)}).Num(), -1) << inc;
            for (const char* text : {"date_datetime_string", "date_date_string", "date_time_string"})
                EXPECT_EQ(Call(text, {V(d)}).Text(), "invalid time") << text;
        }
    }
}

}  // namespace date_unreadable
