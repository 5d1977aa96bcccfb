// Dates at the calendar's edges: fields out of their range built into the
// day they name, the century leap rule, month and year steps over month ends
// and leap days, and the zone setting moving every reader over a year's end.
#include <ctime>

#include "DateZone.h"

namespace {

using namespace datetest;

struct Ck34DateEdges : DateFixture {
    struct Ck34Fields {
        double year, month, day, hour, minute, second;
    };
    static Ck34Fields Ck34Read(const V& date)
    {
        return {Get("date_get_year", date), Get("date_get_month", date),  Get("date_get_day", date),
                Get("date_get_hour", date), Get("date_get_minute", date), Get("date_get_second", date)};
    }
};

TEST_F(Ck34DateEdges, OutOfRangeFieldsNameTheDayTheyReachAndCenturiesFollowTheLeapRule)
{
    struct Case {
        int y, mo, d, h;
        Ck34Fields expected;
    } const cases[] = {
        {2023, 2, 31, 0, {2023, 3, 3, 0, 0, 0}},   {2023, 13, 1, 0, {2024, 1, 1, 0, 0, 0}},
        {2023, 0, 1, 0, {2022, 12, 1, 0, 0, 0}},   {2023, 1, 0, 0, {2022, 12, 31, 0, 0, 0}},
        {2023, 12, 31, 24, {2024, 1, 1, 0, 0, 0}}, {2100, 2, 29, 0, {2100, 3, 1, 0, 0, 0}},
        {2000, 2, 29, 0, {2000, 2, 29, 0, 0, 0}},  {2024, 2, 30, 0, {2024, 3, 1, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.y << "-" << c.mo << "-" << c.d << " " << c.h);
        const Ck34Fields f = Ck34Read(Make(c.y, c.mo, c.d, c.h));
        EXPECT_EQ(f.year, c.expected.year);
        EXPECT_EQ(f.month, c.expected.month);
        EXPECT_EQ(f.day, c.expected.day);
        EXPECT_EQ(f.hour, c.expected.hour);
    }
    // 29 February of 1900 is 1 March 1900, before 1970 either way; year 0
    // and negative years are built as 1900.
    for (int year : {1900, 0, -1}) {
        EXPECT_EQ(ReportOf([year] { Make(year, 2, 29); }),
                  "invalid date conversion - dates earlier than 1 Jan 1970 will be incorrect")
            << year;
    }
    for (int year : {2000, 2024, 2400}) {
        EXPECT_EQ(Call("date_valid_datetime", {V(year), V(2), V(29), V(0), V(0), V(0)}).Num(), 1) << year;
        EXPECT_EQ(Get("date_days_in_year", Make(year, 7, 1)), 366) << year;
    }
    for (int year : {1900, 2100, 2023}) {
        EXPECT_EQ(Call("date_valid_datetime", {V(year), V(2), V(29), V(0), V(0), V(0)}).Num(), 0) << year;
    }
    EXPECT_EQ(Get("date_leap_year", Make(2100, 7, 1)), 0);
    EXPECT_EQ(Get("date_days_in_month", Make(2100, 2, 1)), 28);

    // Steps over month ends and leap days: the day the fields reach.
    struct Step {
        const char* add;
        int y, mo, d, amount;
        Ck34Fields expected;
    } const steps[] = {
        {"date_inc_month", 2024, 1, 31, 1, {2024, 3, 2, 0, 0, 0}},
        {"date_inc_month", 2024, 3, 31, -1, {2024, 3, 2, 0, 0, 0}},
        {"date_inc_month", 2023, 12, 31, 1, {2024, 1, 31, 0, 0, 0}},
        {"date_inc_month", 2024, 1, 31, 13, {2025, 3, 3, 0, 0, 0}},
        {"date_inc_year", 2024, 2, 29, 1, {2025, 3, 1, 0, 0, 0}},
        {"date_inc_year", 2024, 2, 29, 4, {2028, 2, 29, 0, 0, 0}},
        {"date_inc_day", 2024, 2, 28, 1, {2024, 2, 29, 0, 0, 0}},
        {"date_inc_week", 2023, 12, 28, 1, {2024, 1, 4, 0, 0, 0}},
        {"date_inc_second", 2023, 12, 31, 86400, {2024, 1, 1, 0, 0, 0}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << s.add << " " << s.amount << " from " << s.y << "-" << s.mo << "-" << s.d);
        const Ck34Fields f = Ck34Read(Call(s.add, {Make(s.y, s.mo, s.d), V(s.amount)}));
        EXPECT_EQ(f.year, s.expected.year);
        EXPECT_EQ(f.month, s.expected.month);
        EXPECT_EQ(f.day, s.expected.day);
        EXPECT_EQ(f.hour, s.expected.hour);
    }
}

// A moment just after a local new year, three hours east of UTC, is still the
// old year's last evening in UTC: each reader answers for the setting in force.
TEST_F(Ck34DateEdges, TheZoneSettingMovesEveryReaderOverTheYearsEnd)
{
    ZoneGuard zone;
    Call("date_set_timezone", {V(0)});
    const V date = Make(2024, 1, 1, 1, 30, 15);
    struct Reader {
        const char* name;
        double local, utc;
    } const readers[] = {
        {"date_get_year", 2024, 2023},
        {"date_get_month", 1, 12},
        {"date_get_day", 1, 31},
        {"date_get_hour", 1, 22},
        {"date_get_minute", 30, 30},
        {"date_get_second", 15, 15},
        {"date_get_weekday", 1, 0},
        {"date_get_day_of_year", 1, 365},
        {"date_get_week", 0, 52},
        {"date_get_hour_of_year", 1, 8758},
        {"date_get_minute_of_year", 90, 525510},
        {"date_get_second_of_year", 5415, 31530615},
        {"date_days_in_month", 31, 31},
        {"date_days_in_year", 366, 365},
        {"date_leap_year", 1, 0},
    };
    const V newYearUtc = [] {
        Call("date_set_timezone", {V(1)});
        V d = Make(2024, 1, 1);
        Call("date_set_timezone", {V(0)});
        return d;
    }();
    std::string texts[2];
    for (int32_t utc : {0, 1}) {
        SCOPED_TRACE(utc ? "utc" : "local");
        Call("date_set_timezone", {V(utc)});
        for (const Reader& r : readers) EXPECT_EQ(Get(r.name, date), utc ? r.utc : r.local) << r.name;
        // Midnight UTC of 1 January is 03:00 local: the same local day, but
        // the day before in UTC.
        EXPECT_EQ(Call("date_compare_date", {date, newYearUtc}).Num(), utc ? -1 : 0);
        texts[utc] = Call("date_date_string", {date}).Text();
    }
    EXPECT_NE(texts[0], texts[1]);
    // The time of day is the setting's clock too.
    Call("date_set_timezone", {V(1)});
    EXPECT_EQ(Get("date_get_hour", Call("date_time_of", {date})), 22);
}

// The current date is the current second, in the middle of it, and reads
// back as the clock's fields in the setting's zone.
TEST_F(Ck34DateEdges, TheCurrentDateIsTheCurrentSecondInEitherSetting)
{
    ZoneGuard zone;
    const char* const readers[] = {"date_get_year", "date_get_month",  "date_get_day",   "date_get_weekday",
                                   "date_get_hour", "date_get_minute", "date_get_second"};
    for (int32_t utc : {0, 1}) {
        SCOPED_TRACE(utc ? "utc" : "local");
        Call("date_set_timezone", {V(utc)});
        // Taken again when the clock ticked over a second meanwhile.
        for (int attempt = 0; attempt < 5; ++attempt) {
            const std::time_t before = std::time(nullptr);
            const V now = Call("date_current_datetime");
            double read[7];
            for (int i = 0; i < 7; ++i) read[i] = Get(readers[i], now);
            const double today = Get("date_is_today", now);
            if (std::time(nullptr) != before) continue;
            std::tm clock{};
            if (utc) gmtime_r(&before, &clock);
            else localtime_r(&before, &clock);
            const double expected[7] = {clock.tm_year + 1900.0, clock.tm_mon + 1.0,    double(clock.tm_mday),
                                        double(clock.tm_wday),  double(clock.tm_hour), double(clock.tm_min),
                                        double(clock.tm_sec)};
            EXPECT_EQ(now.Num(), Date_FromSeconds(before));
            for (int i = 0; i < 7; ++i) EXPECT_EQ(read[i], expected[i]) << readers[i];
            EXPECT_EQ(today, 1);
            EXPECT_EQ(Get("date_is_today", V(now.Num() - 1)), 0);
            EXPECT_EQ(Get("date_is_today", V(now.Num() + 1)), 0);
            break;
        }
    }
}

}  // namespace
