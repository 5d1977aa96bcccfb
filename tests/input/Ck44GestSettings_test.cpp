// Gesture distances, speeds and angles given a value that is not a number:
// the setting the game had is kept and the call is reported, so drags and
// pinches go on being recognised as before.
#include <cmath>
#include <limits>
#include <string>

#include "Builtins.h"
#include "ConsoleCapture.h"
#include "GestureGame.h"
#include "TestValues.h"

using namespace gesturetest;

namespace Ck44Gest {

// The interaction built-ins of a version-2 game for one test.
struct Ck44GestSettingsTable {
    const uint32_t major = g_GameHeader.majorVersion;
    Ck44GestSettingsTable()
    {
        g_GameHeader.version2 = true;
        g_GameHeader.majorVersion = 2;
        Function_Free();
        EnterBuiltinArea(BUILTIN_AREA_INTERACTION);
    }
    ~Ck44GestSettingsTable()
    {
        Function_Free();
        g_GameHeader.version2 = false;
        g_GameHeader.majorVersion = major;
        g_IO.gestures.settings = GestureSettings{};
    }
};

struct Ck44GestSettings : GestureGame {};

TEST_F(Ck44GestSettings, NotANumberKeepsEverySettingAndIsReported)
{
    const Ck44GestSettingsTable table;
    struct Row {
        const char* setter;
        const char* getter;
        double value;
    };
    const Row rows[] = {
        {"gesture_drag_distance", "gesture_get_drag_distance", 0.5},
        {"gesture_flick_speed", "gesture_get_flick_speed", 3.0},
        {"gesture_double_tap_distance", "gesture_get_double_tap_distance", 0.25},
        {"gesture_pinch_distance", "gesture_get_pinch_distance", 0.25},
        {"gesture_pinch_angle_towards", "gesture_get_pinch_angle_towards", 30.0},
        {"gesture_pinch_angle_away", "gesture_get_pinch_angle_away", 60.0},
        {"gesture_rotate_angle", "gesture_get_rotate_angle", 10.0},
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const Row& row : rows) {
        CallBuiltin(row.setter, {testval::Num(row.value)});
        const ConsoleCapture console;
        CallBuiltin(row.setter, {testval::Num(nan)});
        EXPECT_DOUBLE_EQ(CallBuiltin(row.getter, {}).val, row.value) << row.setter;
        EXPECT_NE(std::string(console.error.Text()).find(row.setter), std::string::npos) << row.setter;
    }
}

// A finger moving 20 pixels a frame is a drag from its second frame, and a
// finger that goes nowhere near the other starts no pinch.
TEST_F(Ck44GestSettings, GesturesAfterNotANumberAreRecognisedAsBefore)
{
    const Ck44GestSettingsTable table;
    const ConsoleCapture console;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    CallBuiltin("gesture_drag_distance", {testval::Num(nan)});
    CallBuiltin("gesture_pinch_distance", {testval::Num(nan)});
    Frame({{0, 100, 100}});
    Frame({{0, 120, 100}});
    EXPECT_EQ(Global(), std::vector<int32_t>{GESTURE_DRAG_START});
    Frame({});
    Idle(2);

    // Two fingers held 200 pixels apart, one creeping towards the other by a
    // pixel a frame: under a tenth of an inch (9.6 pixels) no pinch starts.
    s_gesturesSeen.clear();
    for (int32_t i = 0; i < 8; ++i) Frame({{1, 100 + i, 300}, {2, 300, 300}});
    EXPECT_TRUE(Of(GESTURE_GLOBAL_OFFSET + GESTURE_PINCH_START).empty());
}

}  // namespace Ck44Gest
