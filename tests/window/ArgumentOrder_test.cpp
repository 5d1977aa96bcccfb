// The window and display built-ins read their arguments in the order the
// script gives them: with two arguments of a wrong kind, the report names the
// first.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Builtins.h"
#include "TestValues.h"
#include "WindowTestSupport.h"

namespace {

struct WindowArgumentOrder : testing::Test {
    ConsoleCapture consoles;
    void SetUp() override
    {
        ResetWindowAndInput();
        Function_Free();
        Run_AttachBuiltins();
        for (int32_t area = 0; area < BUILTIN_AREA_COUNT; ++area) Function_AddArea(static_cast<BuiltinAreaId>(area));
        g_ErrorSuppress = false;
    }
    void TearDown() override
    {
        Function_Free();
        ResetWindowAndInput();
    }
};

}  // namespace

TEST_F(WindowArgumentOrder, TheFirstBadArgumentIsReported)
{
    // The two bad arguments and how many arguments the call has.
    struct Case {
        const char* name;
        int32_t count, first, second;
    };
    const Case cases[] = {
        {"display_mouse_set", 2, 0, 1},
        {"window_set_position", 2, 0, 1},
        {"window_set_size", 2, 0, 1},
        {"window_set_rectangle", 4, 0, 3},
        {"window_get_visible_rects", 4, 0, 3},
        {"window_mouse_set", 2, 0, 1},
    };
    for (const Case& c : cases) {
        const std::string report = ReportedScriptError([&] {
            std::vector<RValue> args;
            for (int32_t i = 0; i < c.count; ++i) args.push_back(testval::Num(0));
            args[c.first] = testval::Str("first");
            args[c.second] = testval::Str("second");
            RValue r = CallBuiltin(c.name, std::move(args));
            RValue_Release(&r);
        });
        const std::string expected =
            std::string(c.name) + " argument " + std::to_string(c.first + 1) + " incorrect type (string)";
        EXPECT_NE(report.find(expected), std::string::npos) << report;
        EXPECT_EQ(report.find("argument " + std::to_string(c.second + 1)), std::string::npos) << report;
    }
}
