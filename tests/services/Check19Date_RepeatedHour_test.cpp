// Days, weeks, months and years added to a local time in the hour repeated
// when summer time ends keep the wall clock and, where that clock names two
// moments, the one with the source's summer-time flag: adding nothing gives
// the same moment back.
#include <cmath>

#include "DateZone.h"

namespace {

using namespace datetest;

struct Check19DateRepeatedHour : DateFixture {};

TEST_F(Check19DateRepeatedHour, WallClockIncrementsKeepTheSourcesOccurrence)
{
    ZoneGuard zone("EST5EDT,M3.2.0,M11.1.0");
    Call("date_set_timezone", {V(0)});
    const int64_t firstOneThirty = 1730611800;              // 2024-11-03 01:30 summer time
    const int64_t secondOneThirty = firstOneThirty + 3600;  // the same clock in winter time
    const int64_t weekBefore = 1730007000;                  // 2024-10-27 01:30 summer time
    const int64_t sixYearsOn = 1919917800;                  // 2030-11-03 01:30 winter time (its repeated hour)
    struct Case {
        int64_t from;
        const char* add;
        int32_t amount;
        int64_t to;
    } const cases[] = {
        {secondOneThirty, "date_inc_day", 0, secondOneThirty},
        {secondOneThirty, "date_inc_week", 0, secondOneThirty},
        {secondOneThirty, "date_inc_month", 0, secondOneThirty},
        {secondOneThirty, "date_inc_year", 0, secondOneThirty},
        {firstOneThirty, "date_inc_day", 0, firstOneThirty},
        {secondOneThirty, "date_inc_year", 6, sixYearsOn},
        {weekBefore, "date_inc_week", 1, firstOneThirty},
        {secondOneThirty, "date_inc_day", -7, weekBefore},
        {weekBefore, "date_inc_day", 8, secondOneThirty + 86400},  // 2024-11-04 01:30, one of a kind
    };
    for (const Case& c : cases) {
        const V to = Call(c.add, {V(Date_FromSeconds(c.from)), V(c.amount)});
        EXPECT_EQ(to.Num(), Date_FromSeconds(c.to)) << c.add << " " << c.amount << " from " << c.from;
    }
}

}  // namespace
