// Date built-ins whose argument is a struct that converts through game code,
// and that code switches the zone setting: the call reads its fields and
// builds them back (or compares them) under one setting.
#include <gtest/gtest.h>

#include <functional>

#include "DateZone.h"
#include "NativeMember.h"
#include "ServicesTestUtil.h"
#include "core/Struct.h"
#include "core/ZBObjectBase.h"
#include "services/Function_Date.h"

using namespace services_test;

namespace {

// The struct's valueOf runs the action the first time, then gives the value.
struct DateCheck8Conversion {
    std::function<void()> action;
    double value = 0;
};

DateCheck8Conversion& DateCheck8_TheConversion()
{
    static DateCheck8Conversion c;
    return c;
}

void F_DateCheck8ValueOf(RValue& r, CInstance*, CInstance*, int32_t, RValue*)
{
    std::function<void()> action = std::move(DateCheck8_TheConversion().action);
    DateCheck8_TheConversion().action = nullptr;
    if (action) action();
    RValue_SetReal(&r, DateCheck8_TheConversion().value);
}

V DateCheck8_Converting(std::function<void()> action, double value)
{
    DateCheck8_TheConversion().action = std::move(action);
    DateCheck8_TheConversion().value = value;
    V v;
    ZBObjectBase* o = RValue_SetNewStruct(&v.v);
    TestStruct_PutNative(o, "valueOf", F_DateCheck8ValueOf);
    return v;
}

using DateCheck8Zone = datetest::DateFixture;

// In a zone three hours east of UTC, local at the call, and the second
// argument's conversion selects UTC: one day on is one day on, not one day
// and the zone's three hours.
TEST_F(DateCheck8Zone, IncrementReadsAndBuildsUnderOneSetting)
{
    datetest::ZoneGuard zone;
    const double start = Make(2024, 3, 10, 22, 30, 0).Num();  // made in UTC
    const double oneHour = 1.0 / 24;
    struct Case {
        const char* name;
        double expected;
    };
    const Case cases[] = {
        {"date_inc_day", start + 1},
        {"date_inc_week", start + 7},
        {"date_inc_hour", start + oneHour},
    };
    for (const Case& c : cases) {
        Call("date_set_timezone", {V(0)});
        V amount = DateCheck8_Converting([] { Call("date_set_timezone", {V(1)}); }, 1);
        EXPECT_NEAR(Call(c.name, {V(start), amount}).Num(), c.expected, 1e-9) << c.name;
        EXPECT_EQ(Call("date_get_timezone", {}).Num(), 1) << c.name;
    }
}

// One moment against itself: 22:30 on 10 March in UTC is 01:30 on 11 March
// three hours east. The second date's conversion selects UTC; both dates are
// then broken down in UTC and are the same day and time.
TEST_F(DateCheck8Zone, CompareBreaksBothDatesDownUnderOneSetting)
{
    datetest::ZoneGuard zone;
    const double moment = Make(2024, 3, 10, 22, 30, 0).Num();
    for (const char* name : {"date_compare_date", "date_compare_time"}) {
        Call("date_set_timezone", {V(0)});
        V same = DateCheck8_Converting([] { Call("date_set_timezone", {V(1)}); }, moment);
        EXPECT_EQ(Call(name, {V(moment), same}).Num(), 0) << name;
    }
}

}  // namespace
