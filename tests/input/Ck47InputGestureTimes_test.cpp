// Gesture times given a value that is not a number: the time the game had is
// kept and the call is reported, as for the distances and angles, so taps and
// double taps go on being recognised instead of every press becoming a drag.
#include <limits>
#include <string>

#include "Builtins.h"
#include "ConsoleCapture.h"
#include "GestureGame.h"
#include "TestValues.h"

using namespace gesturetest;

namespace Ck47InputGestureTimes {

// The interaction built-ins of a version-2 game for one test.
struct Ck47InputGestureTable {
    const uint32_t major = g_GameHeader.majorVersion;
    Ck47InputGestureTable()
    {
        g_GameHeader.version2 = true;
        g_GameHeader.majorVersion = 2;
        Function_Free();
        EnterBuiltinArea(BUILTIN_AREA_INTERACTION);
    }
    ~Ck47InputGestureTable()
    {
        Function_Free();
        g_GameHeader.version2 = false;
        g_GameHeader.majorVersion = major;
        g_IO.gestures.settings = GestureSettings{};
    }
};

struct Ck47InputGestureTimes : GestureGame {};

TEST_F(Ck47InputGestureTimes, NotANumberKeepsEveryTimeAndIsReported)
{
    const Ck47InputGestureTable table;
    struct Row {
        const char* setter;
        const char* getter;
        double seconds;
    };
    const Row rows[] = {
        {"gesture_drag_time", "gesture_get_drag_time", 0.25},
        {"gesture_double_tap_time", "gesture_get_double_tap_time", 0.3},
        {"gesture_rotate_time", "gesture_get_rotate_time", 0.2},
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const Row& row : rows) {
        CallBuiltin(row.setter, {testval::Num(row.seconds)});
        const ConsoleCapture console;
        CallBuiltin(row.setter, {testval::Num(nan)});
        EXPECT_DOUBLE_EQ(CallBuiltin(row.getter, {}).val, row.seconds) << row.setter;
        EXPECT_NE(std::string(console.error.Text()).find(row.setter), std::string::npos) << row.setter;
    }
}

// A press held still for three frames (50 ms, under the 0.16 s drag time)
// is a tap, and a second one soon after at the same place a double tap.
TEST_F(Ck47InputGestureTimes, TapsAfterNotANumberAreRecognisedAsBefore)
{
    const Ck47InputGestureTable table;
    const ConsoleCapture console;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    CallBuiltin("gesture_drag_time", {testval::Num(nan)});
    CallBuiltin("gesture_double_tap_time", {testval::Num(nan)});
    for (int32_t i = 0; i < 3; ++i) Frame({{0, 100, 100}});
    Frame({});
    Frame({{0, 100, 100}});
    Frame({});
    Idle(10);
    EXPECT_EQ(Global(), (std::vector<int32_t>{GESTURE_TAP, GESTURE_TAP, GESTURE_DOUBLE_TAP}));
}

}  // namespace Ck47InputGestureTimes
