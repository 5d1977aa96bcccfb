// The date built-ins over the C library's 64-bit time functions. Text uses
// the user's locale through strftime_l: the process locale is never switched,
// so other threads formatting numbers are not disturbed.
#include "services/Function_Date.h"

#include <locale.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <ctime>

#include "core/Code_Function.h"
#include "core/Error.h"
#include "core/RValue.h"
#include "core/VM_Trunc.h"
#include "core/Variable_BuiltIn.h"

bool g_DateUseUTC = false;

void Date_Reset() { g_DateUseUTC = false; }

namespace {

constexpr double kDateEpochDays = 25569.0;  // 1970-01-01 as a date value
constexpr double kDateSecondsPerDay = 86400.0;
// 3000-12-31 23:59:59 UTC: the last moment the breakdown answers for.
constexpr int64_t kDateLastSecond = 32535215999LL;
// A step of this many units of any length (a second at least) passes every date.
constexpr double kDateLongestStep = static_cast<double>(kDateLastSecond) + 1;

const int32_t kDateMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

bool Date_IsLeap(int64_t year) { return year % 4 == 0 && (year % 400 == 0 || year % 100 != 0); }

int32_t Date_MonthLength(int64_t year, int32_t month0)
{
    if (month0 == 1 && Date_IsLeap(year)) return 29;
    return kDateMonthDays[month0];
}

int64_t Date_ToSeconds(double value) { return VM_Trunc64((value - kDateEpochDays) * kDateSecondsPerDay); }

int64_t Date_SecondsIntoYear(int64_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second)
{
    if (year < 0) return 0;
    int64_t days = day;
    for (int32_t m = 0; m < month - 1 && m < 12; ++m) days += Date_MonthLength(year, m);
    return days * 86400 + hour * 3600 + minute * 60 + second - 86400;
}

bool Date_ArgBreakdown(RValue* args, int32_t i, std::tm* out)
{
    return Date_Breakdown(Date_ToSeconds(ZBGetReal(args, i)), out);
}

double Date_Rebuild(std::tm* fields)
{
    fields->tm_isdst = -1;
    return Date_FromSeconds(Date_FieldsToSeconds(fields));
}

// Date_Rebuild for fields taken from a moment whose summer-time flag was
// sourceDst. A local wall-clock time in the hour repeated when summer time
// ends names two moments; the fields-to-seconds function picks one of them
// whatever the source was, so that adding 0 days to the later 01:30 gave the
// earlier one. The moment with the source's flag is taken when the time names it.
double Date_RebuildInZoneOf(std::tm* fields, int sourceDst)
{
    std::tm wanted = *fields;
    const double plain = Date_Rebuild(fields);
    if (g_DateUseUTC || sourceDst < 0 || fields->tm_isdst < 0 || (fields->tm_isdst > 0) == (sourceDst > 0))
        return plain;
    wanted.tm_isdst = sourceDst;
    const int64_t seconds = Date_FieldsToSeconds(&wanted);
    std::tm named{};
    if (seconds < 0 || !Date_Breakdown(seconds, &named) || (named.tm_isdst > 0) != (sourceDst > 0)) return plain;
    const bool sameClock = named.tm_year == fields->tm_year && named.tm_mon == fields->tm_mon &&
                           named.tm_mday == fields->tm_mday && named.tm_hour == fields->tm_hour &&
                           named.tm_min == fields->tm_min && named.tm_sec == fields->tm_sec;
    return sameClock ? Date_FromSeconds(seconds) : plain;
}

// The user's default locale for the date texts, made once.
locale_t Date_UserLocale()
{
    static locale_t s_locale = [] {
        locale_t l = newlocale(LC_ALL_MASK, "", static_cast<locale_t>(nullptr));
        if (l == static_cast<locale_t>(nullptr)) l = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
        return l;
    }();
    return s_locale;
}

void Date_Text(RValue& result, RValue* args, const char* format)
{
    std::tm fields{};
    if (!Date_ArgBreakdown(args, 0, &fields)) {
        RValue_InitString(&result, "invalid time");
        return;
    }
    char text[1024];
    size_t n = strftime_l(text, sizeof text, format, &fields, Date_UserLocale());
    text[n < sizeof text ? n : sizeof text - 1] = '\0';
    RValue_InitString(&result, text);
}

void F_DateCurrentDatetime(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    RValue_InitReal(&result, Date_FromSeconds(static_cast<int64_t>(std::time(nullptr))));
}

// Argument i as the whole number it holds, not its low word when no int32
// holds it (2^32 + 1 days is no day later, 3e9 seconds no 1.29e9 seconds
// earlier), held where a step or field of any unit passes every date; NaN is
// 0, as the int32 reading takes it. *inRange: an int32 holds it.
int64_t Date_ReadWhole(RValue* args, int32_t i, bool* inRange = nullptr)
{
    int32_t held = 0;
    double whole = 0;
    const bool in = ZBGetInt32InRange(args, i, &held, &whole) || !(whole == whole);
    if (inRange) *inRange = in;
    return in ? held : static_cast<int64_t>(std::clamp(whole, -kDateLongestStep, kDateLongestStep));
}

// The part of `field` past a multiple of `unit` stays, the multiples go to
// `longer` (floored, so a negative field borrows from it).
void Date_Carry(int64_t& field, int64_t& longer, int64_t unit)
{
    const int64_t carried = field / unit - (field % unit < 0 ? 1 : 0);
    field -= carried * unit;
    longer += carried;
}

void F_DateCreateDatetime(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    RValue_InitReal(&result, 0);
    // Year, month, day, hour, minute, second, each taken whole: hour 2^32 + 5
    // is no 05:00.
    int64_t f[6];
    bool inRange = true;
    for (int32_t i = 0; i < 6; ++i) {
        bool in = true;
        f[i] = Date_ReadWhole(args, i, &in);
        inRange = inRange && in;
    }
    int64_t year = f[0], month0 = f[1] - 1;
    // Such a field is carried into the longer ones, as the fields-to-seconds
    // function carries the fields it can hold.
    if (!inRange) {
        Date_Carry(f[5], f[4], 60);
        Date_Carry(f[4], f[3], 60);
        Date_Carry(f[3], f[2], 24);
        Date_Carry(month0, year, 12);
    }
    // In 64 bits: the lowest integers must not wrap to the highest.
    const int64_t years = year - 1900 < 0 ? 0 : year - 1900;
    std::tm fields{};
    int64_t seconds = -1;
    if (years <= INT_MAX && f[2] >= INT_MIN && f[2] <= INT_MAX) {
        fields.tm_year = static_cast<int>(years);
        fields.tm_mon = month0 < INT32_MIN ? INT32_MIN : static_cast<int>(month0);
        fields.tm_mday = static_cast<int>(f[2]);
        fields.tm_hour = static_cast<int>(f[3]);
        fields.tm_min = static_cast<int>(f[4]);
        fields.tm_sec = static_cast<int>(f[5]);
        fields.tm_isdst = -1;
        seconds = Date_FieldsToSeconds(&fields);
    }
    if (seconds == -1) {
        Error_Report("invalid date conversion - dates earlier than 1 Jan 1970 will be incorrect");
        return;
    }
    RValue_SetReal(&result, Date_FromSeconds(seconds));
}

void F_DateValidDatetime(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    // A field that no int32 holds (NaN, past the range) is no field: read by
    // its low word, month 2^32 + 2 passed as February.
    int32_t fields[6];
    bool whole = true;
    for (int32_t i = 0; i < 6; ++i) whole = ZBGetInt32InRange(args, i, &fields[i]) && whole;
    const int32_t year = fields[0], month = fields[1], day = fields[2];
    // Compared unsigned: negative times are invalid.
    const auto hour = static_cast<uint32_t>(fields[3]);
    const auto minute = static_cast<uint32_t>(fields[4]);
    const auto second = static_cast<uint32_t>(fields[5]);
    bool valid = whole && year >= 1970 && month >= 1 && month <= 12 && day >= 1 &&
                 day <= Date_MonthLength(year, month - 1) && hour <= 23 && minute <= 59 && second <= 59;
    RValue_InitReal(&result, valid ? 1 : 0);
}

// date_inc_*: which field the amount goes to, and by how much per unit.
enum DateField { DATE_YEAR, DATE_MONTH, DATE_WEEK, DATE_DAY, DATE_HOUR, DATE_MINUTE, DATE_SECOND };

void Date_Increment(RValue& result, RValue* args, DateField field)
{
    // Both arguments are read before the breakdown: reading one may run game
    // code that switches the zone setting, and the fields must be read and
    // built back under one setting.
    const double date = ZBGetReal(args, 0);
    const int64_t amount = Date_ReadWhole(args, 1);
    const int64_t seconds = Date_ToSeconds(date);
    std::tm f{};
    if (!Date_Breakdown(seconds, &f)) {
        RValue_InitReal(&result, -1);
        return;
    }
    int* target = nullptr;
    int64_t step = amount;
    switch (field) {
    case DATE_YEAR: target = &f.tm_year; break;
    case DATE_MONTH: target = &f.tm_mon; break;
    case DATE_WEEK: target = &f.tm_mday, step *= 7; break;
    case DATE_DAY: target = &f.tm_mday; break;
    case DATE_HOUR: target = &f.tm_hour; break;
    case DATE_MINUTE: target = &f.tm_min; break;
    case DATE_SECOND: target = &f.tm_sec; break;
    }
    // Hours, minutes and seconds are lengths of time: added to the moment,
    // not to the wall clock, whose fields name an hour twice when summer time
    // ends (01:59:59 plus a second would be 02:00:00 of the later hour, an
    // hour on). Days and longer keep the wall-clock time. The moment is not
    // held in a field, so no field's range limits the amount.
    if (field == DATE_HOUR || field == DATE_MINUTE || field == DATE_SECOND) {
        const int64_t unit = field == DATE_HOUR ? 3600 : (field == DATE_MINUTE ? 60 : 1);
        const int64_t moment = seconds + step * unit;
        RValue_InitReal(&result, Date_FromSeconds(moment < 0 || moment > kDateLastSecond ? -1 : moment));
        return;
    }
    // A field pushed past the integers' range names no time that can be
    // represented: the value of -1 seconds, as for any such time.
    const int64_t sum = *target + step;
    if (sum < INT_MIN || sum > INT_MAX) {
        RValue_InitReal(&result, Date_FromSeconds(-1));
        return;
    }
    *target = static_cast<int>(sum);
    RValue_InitReal(&result, Date_RebuildInZoneOf(&f, f.tm_isdst));
}

#define DATE_INC(Name, field) \
    void Name(RValue& r, CInstance*, CInstance*, int32_t, RValue* a) { Date_Increment(r, a, field); }
DATE_INC(F_DateIncYear, DATE_YEAR)
DATE_INC(F_DateIncMonth, DATE_MONTH)
DATE_INC(F_DateIncWeek, DATE_WEEK)
DATE_INC(F_DateIncDay, DATE_DAY)
DATE_INC(F_DateIncHour, DATE_HOUR)
DATE_INC(F_DateIncMinute, DATE_MINUTE)
DATE_INC(F_DateIncSecond, DATE_SECOND)
#undef DATE_INC

// The field readers: each gives its field of the breakdown, or its failure value.
enum DateGet {
    DATE_GET_YEAR,
    DATE_GET_MONTH,
    DATE_GET_WEEK,
    DATE_GET_DAY,
    DATE_GET_HOUR,
    DATE_GET_MINUTE,
    DATE_GET_SECOND,
    DATE_GET_WEEKDAY,
    DATE_GET_DAY_OF_YEAR,
    DATE_GET_HOUR_OF_YEAR,
    DATE_GET_MINUTE_OF_YEAR,
    DATE_GET_SECOND_OF_YEAR,
    DATE_GET_DAYS_IN_MONTH,
    DATE_GET_DAYS_IN_YEAR,
    DATE_GET_LEAP_YEAR,
};

double Date_GetField(const std::tm& f, DateGet what)
{
    const int64_t year = f.tm_year + 1900;
    auto intoYear = [&](int32_t dayOffset) {
        return Date_SecondsIntoYear(year, f.tm_mon + 1, f.tm_mday + dayOffset, f.tm_hour, f.tm_min, f.tm_sec);
    };
    switch (what) {
    case DATE_GET_YEAR: return static_cast<double>(year);
    case DATE_GET_MONTH: return f.tm_mon + 1;
    case DATE_GET_WEEK: return static_cast<double>(intoYear(1) / 86400 / 7);
    case DATE_GET_DAY: return f.tm_mday;
    case DATE_GET_HOUR: return f.tm_hour;
    case DATE_GET_MINUTE: return f.tm_min;
    case DATE_GET_SECOND: return f.tm_sec;
    case DATE_GET_WEEKDAY: return f.tm_wday;
    case DATE_GET_DAY_OF_YEAR: return static_cast<double>(intoYear(1) / 86400);
    case DATE_GET_HOUR_OF_YEAR: return static_cast<double>(intoYear(0) / 3600);
    case DATE_GET_MINUTE_OF_YEAR: return static_cast<double>(intoYear(0) / 60);
    case DATE_GET_SECOND_OF_YEAR: return static_cast<double>(intoYear(0));
    case DATE_GET_DAYS_IN_MONTH: return Date_MonthLength(year, f.tm_mon);
    case DATE_GET_DAYS_IN_YEAR: return Date_IsLeap(year) ? 366 : 365;
    case DATE_GET_LEAP_YEAR: return Date_IsLeap(year) ? 1 : 0;
    }
    return 0;
}

double Date_GetFailure(DateGet what)
{
    switch (what) {
    case DATE_GET_DAY_OF_YEAR:
    case DATE_GET_HOUR_OF_YEAR:
    case DATE_GET_MINUTE_OF_YEAR:
    case DATE_GET_SECOND_OF_YEAR:
    case DATE_GET_DAYS_IN_MONTH:
    case DATE_GET_LEAP_YEAR: return 0;
    case DATE_GET_DAYS_IN_YEAR: return 365;
    default: return -1;
    }
}

void Date_Get(RValue& result, RValue* args, DateGet what)
{
    std::tm f{};
    RValue_InitReal(&result, Date_ArgBreakdown(args, 0, &f) ? Date_GetField(f, what) : Date_GetFailure(what));
}

#define DATE_GET(Name, what) \
    void Name(RValue& r, CInstance*, CInstance*, int32_t, RValue* a) { Date_Get(r, a, what); }
DATE_GET(F_DateGetYear, DATE_GET_YEAR)
DATE_GET(F_DateGetMonth, DATE_GET_MONTH)
DATE_GET(F_DateGetWeek, DATE_GET_WEEK)
DATE_GET(F_DateGetDay, DATE_GET_DAY)
DATE_GET(F_DateGetHour, DATE_GET_HOUR)
DATE_GET(F_DateGetMinute, DATE_GET_MINUTE)
DATE_GET(F_DateGetSecond, DATE_GET_SECOND)
DATE_GET(F_DateGetWeekday, DATE_GET_WEEKDAY)
DATE_GET(F_DateGetDayOfYear, DATE_GET_DAY_OF_YEAR)
DATE_GET(F_DateGetHourOfYear, DATE_GET_HOUR_OF_YEAR)
DATE_GET(F_DateGetMinuteOfYear, DATE_GET_MINUTE_OF_YEAR)
DATE_GET(F_DateGetSecondOfYear, DATE_GET_SECOND_OF_YEAR)
DATE_GET(F_DateDaysInMonth, DATE_GET_DAYS_IN_MONTH)
DATE_GET(F_DateDaysInYear, DATE_GET_DAYS_IN_YEAR)
DATE_GET(F_DateLeapYear, DATE_GET_LEAP_YEAR)
#undef DATE_GET

// The spans: abs(date1 - date2) times the unit factor.
#define DATE_SPAN(Name, factor)                                      \
    void Name(RValue& r, CInstance*, CInstance*, int32_t, RValue* a) \
    {                                                                \
        const auto [date1, date2] = ZBGetReals<2>(a, 0);             \
        RValue_InitReal(&r, std::fabs(date1 - date2) * (factor));    \
    }
DATE_SPAN(F_DateYearSpan, 0.0027378507871321013)
DATE_SPAN(F_DateMonthSpan, 0.03285420944558522)
DATE_SPAN(F_DateWeekSpan, 0.14285714285714285)
DATE_SPAN(F_DateDaySpan, 1.0)
DATE_SPAN(F_DateHourSpan, 24.0)
DATE_SPAN(F_DateMinuteSpan, 1440.0)
DATE_SPAN(F_DateSecondSpan, 86400.0)
#undef DATE_SPAN

double Date_Compare(int64_t a, int64_t b) { return a == b ? 0 : (a > b ? 1 : -1); }

void F_DateCompareDatetime(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const double a = ZBGetReal(args, 0), b = ZBGetReal(args, 1);
    RValue_InitReal(&result, a == b ? 0 : (a > b ? 1 : -1));
}

// date_compare_date and date_compare_time on a date outside the breakdown's
// range compare that date as the first moment of 1970.
void Date_CompareKeys(RValue& result, RValue* args, bool dateKey)
{
    // Both dates are read before either is broken down, so that both are
    // broken down under the zone setting that reading them leaves.
    const auto [date1, date2] = ZBGetReals<2>(args, 0);
    std::tm a{}, b{};
    a.tm_year = b.tm_year = 70;
    a.tm_mday = b.tm_mday = 1;
    Date_Breakdown(Date_ToSeconds(date1), &a);
    Date_Breakdown(Date_ToSeconds(date2), &b);
    auto key = [dateKey](const std::tm& f) -> int64_t {
        // A year takes 12 * 31 keys: at 366 a year's last days (11 * 31 + 31 =
        // 372) came after the next year's first ones, and 31 December 2023
        // was later than 1 January 2024.
        if (dateKey) return static_cast<int64_t>(f.tm_year) * 12 * 31 + f.tm_mon * 31 + f.tm_mday;
        return (static_cast<int64_t>(f.tm_hour) * 60 + f.tm_min) * 60 + f.tm_sec;
    };
    RValue_InitReal(&result, Date_Compare(key(a), key(b)));
}

void F_DateCompareDate(RValue& r, CInstance*, CInstance*, int32_t, RValue* a) { Date_CompareKeys(r, a, true); }
void F_DateCompareTime(RValue& r, CInstance*, CInstance*, int32_t, RValue* a) { Date_CompareKeys(r, a, false); }

void F_DateDateOf(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    std::tm f{};
    if (!Date_ArgBreakdown(args, 0, &f)) {
        RValue_InitReal(&result, -1);
        return;
    }
    f.tm_hour = f.tm_min = f.tm_sec = 0;
    RValue_InitReal(&result, Date_Rebuild(&f));
}

void F_DateTimeOf(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    std::tm f{};
    if (!Date_ArgBreakdown(args, 0, &f)) {
        RValue_InitReal(&result, -1);
        return;
    }
    f.tm_year = 70;
    f.tm_mon = 0;
    f.tm_mday = 1;
    f.tm_wday = 4;
    f.tm_yday = 0;
    RValue_InitReal(&result, Date_Rebuild(&f));
}

void F_DateDatetimeString(RValue& r, CInstance*, CInstance*, int32_t, RValue* a) { Date_Text(r, a, "%c"); }
void F_DateDateString(RValue& r, CInstance*, CInstance*, int32_t, RValue* a) { Date_Text(r, a, "%x"); }
void F_DateTimeString(RValue& r, CInstance*, CInstance*, int32_t, RValue* a) { Date_Text(r, a, "%X"); }

void F_DateIsToday(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    std::tm f{};
    if (!Date_ArgBreakdown(args, 0, &f)) {
        RValue_InitReal(&result, 0);
        return;
    }
    const std::tm now = Date_CurrentTime();
    RValue_InitReal(&result, f.tm_year == now.tm_year && f.tm_mon == now.tm_mon && f.tm_yday == now.tm_yday ? 1 : 0);
}

void F_DateSetTimezone(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    // Whole: 2^32 is no zone 0.
    g_DateUseUTC = Date_ReadWhole(args, 0) != 0;
    RValue_InitReal(&result, 0);
}

void F_DateGetTimezone(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    RValue_InitReal(&result, g_DateUseUTC ? 1 : 0);
}

const BuiltinFunctionRow kDateRows[] = {
    {"date_current_datetime", F_DateCurrentDatetime, 0},
    {"date_create_datetime", F_DateCreateDatetime, 6},
    {"date_valid_datetime", F_DateValidDatetime, 6},
    {"date_inc_year", F_DateIncYear, 2},
    {"date_inc_month", F_DateIncMonth, 2},
    {"date_inc_week", F_DateIncWeek, 2},
    {"date_inc_day", F_DateIncDay, 2},
    {"date_inc_hour", F_DateIncHour, 2},
    {"date_inc_minute", F_DateIncMinute, 2},
    {"date_inc_second", F_DateIncSecond, 2},
    {"date_get_year", F_DateGetYear, 1},
    {"date_get_month", F_DateGetMonth, 1},
    {"date_get_week", F_DateGetWeek, 1},
    {"date_get_day", F_DateGetDay, 1},
    {"date_get_hour", F_DateGetHour, 1},
    {"date_get_minute", F_DateGetMinute, 1},
    {"date_get_second", F_DateGetSecond, 1},
    {"date_get_weekday", F_DateGetWeekday, 1},
    {"date_get_day_of_year", F_DateGetDayOfYear, 1},
    {"date_get_hour_of_year", F_DateGetHourOfYear, 1},
    {"date_get_minute_of_year", F_DateGetMinuteOfYear, 1},
    {"date_get_second_of_year", F_DateGetSecondOfYear, 1},
    {"date_year_span", F_DateYearSpan, 2},
    {"date_month_span", F_DateMonthSpan, 2},
    {"date_week_span", F_DateWeekSpan, 2},
    {"date_day_span", F_DateDaySpan, 2},
    {"date_hour_span", F_DateHourSpan, 2},
    {"date_minute_span", F_DateMinuteSpan, 2},
    {"date_second_span", F_DateSecondSpan, 2},
    {"date_compare_datetime", F_DateCompareDatetime, 2},
    {"date_compare_date", F_DateCompareDate, 2},
    {"date_compare_time", F_DateCompareTime, 2},
    {"date_date_of", F_DateDateOf, 1},
    {"date_time_of", F_DateTimeOf, 1},
    {"date_datetime_string", F_DateDatetimeString, 1},
    {"date_date_string", F_DateDateString, 1},
    {"date_time_string", F_DateTimeString, 1},
    {"date_days_in_month", F_DateDaysInMonth, 1},
    {"date_days_in_year", F_DateDaysInYear, 1},
    {"date_leap_year", F_DateLeapYear, 1},
    {"date_is_today", F_DateIsToday, 1},
    {"date_set_timezone", F_DateSetTimezone, 1},
    {"date_get_timezone", F_DateGetTimezone, 0},
};

bool Date_CurrentReal(RValue* r, double d)
{
    RValue_Release(r);
    RValue_InitReal(r, d);
    return true;
}
bool Get_DateCurrentYear(CInstance*, int32_t, RValue* r) { return Date_CurrentReal(r, Date_CurrentTime().tm_year + 1900); }
bool Get_DateCurrentMonth(CInstance*, int32_t, RValue* r) { return Date_CurrentReal(r, Date_CurrentTime().tm_mon + 1); }
bool Get_DateCurrentDay(CInstance*, int32_t, RValue* r) { return Date_CurrentReal(r, Date_CurrentTime().tm_mday); }
bool Get_DateCurrentWeekday(CInstance*, int32_t, RValue* r) { return Date_CurrentReal(r, Date_CurrentTime().tm_wday); }
bool Get_DateCurrentHour(CInstance*, int32_t, RValue* r) { return Date_CurrentReal(r, Date_CurrentTime().tm_hour); }
bool Get_DateCurrentMinute(CInstance*, int32_t, RValue* r) { return Date_CurrentReal(r, Date_CurrentTime().tm_min); }
bool Get_DateCurrentSecond(CInstance*, int32_t, RValue* r) { return Date_CurrentReal(r, Date_CurrentTime().tm_sec); }

const BuiltinVariableRow kDateVariables[] = {
    {"current_year", Get_DateCurrentYear, nullptr},       {"current_month", Get_DateCurrentMonth, nullptr},
    {"current_day", Get_DateCurrentDay, nullptr},         {"current_weekday", Get_DateCurrentWeekday, nullptr},
    {"current_hour", Get_DateCurrentHour, nullptr},       {"current_minute", Get_DateCurrentMinute, nullptr},
    {"current_second", Get_DateCurrentSecond, nullptr},
};

}  // namespace

bool Date_Breakdown(int64_t seconds, std::tm* out)
{
    if (seconds < 0 || seconds > kDateLastSecond) return false;
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm fields{};
    if ((g_DateUseUTC ? gmtime_r(&t, &fields) : localtime_r(&t, &fields)) == nullptr) return false;
    *out = fields;
    return true;
}

std::tm Date_CurrentTime()
{
    std::tm fields{};
    const std::time_t t = std::time(nullptr);
    if (g_DateUseUTC) gmtime_r(&t, &fields);
    else localtime_r(&t, &fields);
    return fields;
}

int64_t Date_FieldsToSeconds(std::tm* fields)
{
    const std::time_t t = g_DateUseUTC ? timegm(fields) : mktime(fields);
    // The same range the breakdown answers for: a time past the year 3000
    // cannot be represented, like one before 1970, so no date is built that
    // no field can be read from.
    return t < 0 || t > kDateLastSecond ? -1 : static_cast<int64_t>(t);
}

double Date_FromSeconds(int64_t seconds)
{
    return (static_cast<double>(seconds) + 0.5) / kDateSecondsPerDay + kDateEpochDays;
}

void Date_RegisterBuiltins()
{
    Function_Attach(kDateRows);
    Variable_BuiltIn_Attach(kDateVariables);
}
