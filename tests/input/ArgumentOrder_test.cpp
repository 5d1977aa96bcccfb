// The key-map, device-mouse and gamepad built-ins read their arguments in the
// order the script gives them: with two arguments of a wrong kind, the report
// names the first.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Builtins.h"
#include "ConsoleCapture.h"
#include "TestValues.h"
#include "input/IO_Gamepad.h"
#include "input/IO_State.h"
#include "library/Async_Queue.h"

namespace {

using testval::Num;
using testval::Str;

struct InputArgumentOrder : ::testing::Test {
    ConsoleCapture consoles;
    void SetUp() override
    {
        Function_Free();
        EnterBuiltinArea(BUILTIN_AREA_INTERACTION);
        Function_AddArea(BUILTIN_AREA_ZABRO);
        Function_AddArea(BUILTIN_AREA_GAMEPAD);
        Gamepad_CreateSlots(GAMEPAD_MAPPED_SLOTS);
        Gamepad_Get(0)->SetConnected(true);  // set_vibration reads on only for a pad
        g_ErrorSuppress = false;
    }
    void TearDown() override
    {
        Gamepad_Shutdown();
        Async_ClearRequests();
        IO_ResetKeyMap();
        Function_Free();
    }
};

}  // namespace

TEST_F(InputArgumentOrder, TheFirstBadArgumentIsReported)
{
    // The valid arguments that lead to the two bad ones, which come last.
    struct Case {
        const char* name;
        std::vector<double> lead;
    };
    const Case cases[] = {
        {"keyboard_set_map", {}},
        {"device_mouse_check_button", {}},
        {"device_mouse_check_button_pressed", {}},
        {"device_mouse_check_button_released", {}},
        {"gamepad_set_vibration", {0}},
    };
    for (const Case& c : cases) {
        const std::string report = ReportedScriptError([&] {
            std::vector<RValue> args;
            for (double v : c.lead) args.push_back(Num(v));
            args.push_back(Str("first"));
            args.push_back(Str("second"));
            RValue r = CallBuiltin(c.name, std::move(args));
            RValue_Release(&r);
        });
        const std::string expected =
            std::string(c.name) + " argument " + std::to_string(c.lead.size() + 1) + " incorrect type (string)";
        EXPECT_NE(report.find(expected), std::string::npos) << report;
        EXPECT_EQ(report.find("argument " + std::to_string(c.lead.size() + 2)), std::string::npos) << report;
    }
}
