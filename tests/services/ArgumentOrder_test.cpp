// The service built-ins read their arguments in script order: called with two
// arguments of a wrong kind, the report names the first one.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "ServicesTestUtil.h"
#include "TestValues.h"
#include "core/Builtin_Names.h"

using namespace services_test;

namespace {

// Enters the area that lists the name, unless it is in the table already.
void NeedBuiltin(const char* name)
{
    if (Function_FindBuiltin(name) >= 0) return;
    for (int32_t a = 0; a < BUILTIN_AREA_COUNT; ++a)
        for (int32_t i = 0; i < g_BuiltinAreas[a].count; ++i)
            if (strcmp(g_BuiltinAreas[a].names[i], name) == 0) {
                EnterBuiltinArea(static_cast<BuiltinAreaId>(a));
                return;
            }
    ADD_FAILURE() << name << " is in no area";
}

// Null: every number, bool and text getter refuses it.
RValue Bad()
{
    RValue v = testval::Undef();
    v.kind = VALUE_NULL;
    return v;
}

struct ArgumentOrderTest : ServicesTest {
    void SetUp() override
    {
        ServicesTest::SetUp();
        for (const char* name : {"highscore_add", "ini_open_from_string", "zip_unzip", "event_perform_object",
                                 "external_define", "date_year_span"})
            NeedBuiltin(name);
    }
};

TEST_F(ArgumentOrderTest, TheFirstBadArgumentIsReported)
{
    struct Case {
        const char* name;
        int32_t count;
        int32_t firstBad, lastBad;  // from 0; the others are the number 0
    };
    const Case cases[] = {
        // The operands of a subtraction: g++ happens to read these in order.
        {"date_year_span", 2, 0, 1},
        {"highscore_add", 2, 0, 1},
        {"draw_highscore", 4, 1, 3},
        {"get_integer", 2, 0, 1},
        {"get_string", 2, 0, 1},
        {"get_integer_async", 2, 0, 1},
        {"get_login_async", 2, 0, 1},
        {"event_perform_object", 3, 0, 2},
        {"external_define", 5, 2, 3},
        {"ini_read_string", 3, 0, 1},
        {"ini_read_real", 3, 0, 1},
        {"ini_write_string", 3, 0, 1},
        {"ini_write_real", 3, 0, 2},
        {"ini_key_exists", 2, 0, 1},
        {"ini_key_delete", 2, 0, 1},
        {"zip_unzip", 2, 0, 1},
        {"zip_unzip_async", 2, 0, 1},
    };
    // The ini built-ins need an open ini to reach their reads.
    CallBuiltin("ini_open_from_string", {testval::Str("")});
    for (const Case& c : cases) {
        std::vector<RValue> args;
        for (int32_t i = 0; i < c.count; ++i)
            args.push_back(i == c.firstBad || i == c.lastBad ? Bad() : testval::Num(0));
        const std::string report = ReportOf([&] {
            RValue result = CallBuiltin(c.name, std::move(args));
            RValue_Release(&result);
        });
        const std::string expected =
            std::string(c.name) + " argument " + std::to_string(c.firstBad + 1) + " incorrect type";
        EXPECT_EQ(report.rfind(expected, 0), 0u) << report;
    }
    RValue text = CallBuiltin("ini_close", {});
    RValue_Release(&text);
}

}  // namespace
