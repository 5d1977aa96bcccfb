// Date numbers that no int32 holds: a step or a field of 2^32 + 1 is that
// number, not its low word 1.
#include <cmath>
#include <cstdint>
#include <string>

#include "DateZone.h"
#include "core/Error.h"

namespace Ck41Vid {

using namespace datetest;

struct Ck41VidDateWhole : DateFixture {};

// A step past the int32 range is taken whole: seconds, minutes and hours go
// to the moment they reach; longer steps, and any step past the last moment,
// give the value of -1 seconds as every time that cannot be represented.
TEST_F(Ck41VidDateWhole, StepsPastTheInt32RangeAreTakenWhole)
{
    const V start = Make(2023, 10, 9, 12, 30, 0);
    const int64_t from = 1696854600;  // 2023-10-09 12:30:00 UTC
    const double minusOneSecond = Date_FromSeconds(-1);
    struct Case {
        const char* step;
        double amount;
        double expected;
    } const cases[] = {
        {"date_inc_second", 3e9, Date_FromSeconds(from + 3000000000LL)},  // in 2118, not 1982
        {"date_inc_second", -1.6e9, Date_FromSeconds(from - 1600000000LL)},
        {"date_inc_second", 4294967297.0, Date_FromSeconds(from + 4294967297LL)},
        {"date_inc_minute", 4294967297.0, minusOneSecond},
        {"date_inc_hour", -4294967295.0, minusOneSecond},
        {"date_inc_day", 4294967297.0, minusOneSecond},
        {"date_inc_week", 4294967296.0, minusOneSecond},
        {"date_inc_month", 1e300, minusOneSecond},
        {"date_inc_year", 4294967296.0, minusOneSecond},
        {"date_inc_year", -INFINITY, minusOneSecond},
        {"date_inc_second", INFINITY, minusOneSecond},
        // NaN is no step, as before.
        {"date_inc_minute", std::nan(""), start.Num()},
        {"date_inc_day", std::nan(""), start.Num()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Call(c.step, {start, V(c.amount)}).Num(), c.expected) << c.step << " " << c.amount;
    }
    // Inside the range nothing changes.
    EXPECT_EQ(Get("date_get_day", Call("date_inc_day", {start, V(1)})), 10);
    EXPECT_EQ(Get("date_get_year", Call("date_inc_second", {start, V(2147483647.0)})), 2091);
}

// A field past the int32 range names no valid date.
TEST_F(Ck41VidDateWhole, AFieldPastTheInt32RangeIsNotValid)
{
    struct Case {
        double year, month, day, hour, minute, second;
        double valid;
    } const cases[] = {
        {2024, 2, 29, 23, 59, 59, 1},
        {2024, 4294967298.0, 1, 0, 0, 0, 0},
        {4294967296.0 + 2024, 1, 1, 0, 0, 0, 0},
        {2024, 2, 4294967297.0, 0, 0, 0, 0},
        {2024, 2, 29, 4294967296.0, 0, 0, 0},
        {2024, 2, 29, 0, 4294967297.0, 0, 0},
        {2024, 2, 29, 0, 0, -4294967296.0, 0},
        {2024, 2, 29, std::nan(""), 0, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Call("date_valid_datetime", {V(c.year), V(c.month), V(c.day), V(c.hour), V(c.minute), V(c.second)})
                      .Num(),
                  c.valid)
            << c.year << "-" << c.month << "-" << c.day << " " << c.hour << ":" << c.minute << ":" << c.second;
    }
}

// A field past the int32 range is carried whole into the longer fields, as
// fields inside it are: seconds of 3e9 reach 2119, an hour of 2^32 + 5 no
// time that can be represented (reported, result 0), not 05:00.
TEST_F(Ck41VidDateWhole, CreatedFieldsPastTheInt32RangeAreCarriedWhole)
{
    const int64_t y2024 = 1704067200, y2040 = 2208988800;  // 1 January, 00:00 UTC
    struct Case {
        double year, month, day, hour, minute, second;
        double expected;  // 0: the conversion is reported
    } const cases[] = {
        {2024, 1, 1, 0, 0, 3e9, Date_FromSeconds(y2024 + 3000000000LL)},
        {2040, 1, 1, 0, 0, -2147483649.0, Date_FromSeconds(y2040 - 2147483649LL)},
        {2024, 1, 1, 0, 2147483648.0, 0, 0},
        {2024, 1, 1, 4294967301.0, 0, 0, 0},
        {4294967296.0 + 2024, 1, 1, 0, 0, 0, 0},
        {2024, 4294967298.0, 1, 0, 0, 0, 0},
        {2024, 1, 4294967297.0, 0, 0, 0, 0},
        {2024, 1, 1, 0, 0, INFINITY, 0},
        {2024, 1, 1, 0, 0, 59, Date_FromSeconds(y2024 + 59)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.year << "-" << c.month << "-" << c.day << " " << c.hour << ":" << c.minute
                                        << ":" << c.second);
        const auto make = [&c] {
            return Call("date_create_datetime", {V(c.year), V(c.month), V(c.day), V(c.hour), V(c.minute), V(c.second)})
                .Num();
        };
        const std::string report = ReportOf([&] { make(); });
        EXPECT_EQ(report, c.expected != 0 ? ""
                                          : "invalid date conversion - dates earlier than 1 Jan 1970 will be incorrect");
        g_ErrorSuppress = true;
        EXPECT_EQ(make(), c.expected);
        g_ErrorSuppress = false;
    }
}

// Any zone number but 0 selects UTC, also one whose low word is 0; NaN reads
// as 0, the local zone.
TEST_F(Ck41VidDateWhole, AZonePastTheInt32RangeIsNotZero)
{
    struct Case {
        double zone;
        double utc;
    } const cases[] = {{4294967296.0, 1}, {-4294967296.0, 1}, {1e300, 1}, {-INFINITY, 1},
                       {0, 0},            {std::nan(""), 0},  {1, 1},    {-1, 1}};
    for (const Case& c : cases) {
        Call("date_set_timezone", {V(c.utc ? 0 : 1)});
        Call("date_set_timezone", {V(c.zone)});
        EXPECT_EQ(Call("date_get_timezone").Num(), c.utc) << c.zone;
    }
}

}  // namespace Ck41Vid
