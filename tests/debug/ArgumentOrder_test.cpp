// The debug view built-ins read their arguments in the order the script
// gives them: with two arguments of a wrong kind, the report names the first.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Builtins.h"
#include "OverlayGame.h"
#include "TestValues.h"

namespace {

using DebugArgumentOrder = overlaygame::OverlayGameTest;

}  // namespace

TEST_F(DebugArgumentOrder, TheFirstBadArgumentIsReported)
{
    // dbg_view(name, visible, x, y, width, height) with two bad arguments.
    const struct {
        int32_t first, second;
    } cases[] = {{1, 2}, {1, 5}, {3, 4}};
    for (const auto& c : cases) {
        const std::string report = ReportedScriptError([&] {
            std::vector<RValue> args = {testval::Str("View"), testval::Bool(true), testval::Num(0),
                                        testval::Num(0),      testval::Num(100),   testval::Num(100)};
            RValue_Release(&args[c.first]);
            RValue_Release(&args[c.second]);
            args[c.first] = testval::Str("first");
            args[c.second] = testval::Str("second");
            RValue r = CallBuiltin("dbg_view", std::move(args));
            RValue_Release(&r);
        });
        const std::string expected = "dbg_view argument " + std::to_string(c.first + 1) + " incorrect type (string)";
        EXPECT_NE(report.find(expected), std::string::npos) << report;
        EXPECT_EQ(report.find("argument " + std::to_string(c.second + 1)), std::string::npos) << report;
    }
}
