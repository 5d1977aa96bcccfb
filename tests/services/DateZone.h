// The date tests' fixture, with the date built-ins in local time, and their
// local zone: set from a zone string (no zone database needed) while the
// guard lives, the process's own put back after.
#pragma once

#include <cstdlib>
#include <ctime>
#include <string>

#include "ServicesTestUtil.h"
#include "services/Function_Date.h"

namespace datetest {

using ds_test::Call;

struct DateFixture : services_test::ServicesTest {
    using V = services_test::V;
    void SetUp() override
    {
        ServicesTest::SetUp();
        Call("date_set_timezone", {V(1)});
    }
    void TearDown() override
    {
        g_DateUseUTC = false;
        ServicesTest::TearDown();
    }
    static V Make(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
    {
        return Call("date_create_datetime", {V(y), V(mo), V(d), V(h), V(mi), V(s)});
    }
    static double Get(const char* name, const V& date) { return Call(name, {date}).Num(); }
};

struct ZoneGuard {
    std::string saved;
    bool had;
    // By default a fixed zone three hours east of UTC with no daylight saving.
    explicit ZoneGuard(const char* zone = "<+03>-3")
    {
        const char* tz = getenv("TZ");
        had = tz != nullptr;
        if (had) saved = tz;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ZoneGuard()
    {
        if (had) setenv("TZ", saved.c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }
};

}  // namespace datetest
