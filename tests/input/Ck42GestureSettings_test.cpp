// Gesture time settings given through their built-ins past what the clock
// counts in microseconds: a longer time never waits less than a shorter one.
#include <cmath>
#include <limits>

#include "Builtins.h"
#include "GestureGame.h"
#include "TestValues.h"

using namespace gesturetest;

namespace Ck42Gesture {

// The interaction built-ins of a version-2 game for one test.
struct Ck42GestureTable {
    const uint32_t major = g_GameHeader.majorVersion;
    Ck42GestureTable()
    {
        g_GameHeader.version2 = true;
        g_GameHeader.majorVersion = 2;
        Function_Free();
        EnterBuiltinArea(BUILTIN_AREA_INTERACTION);
    }
    ~Ck42GestureTable()
    {
        Function_Free();
        g_GameHeader.version2 = false;
        g_GameHeader.majorVersion = major;
        g_IO.gestures.settings = GestureSettings{};
    }
};

struct Ck42GestureSettings : GestureGame {};

// A drag time or double-tap time of 10^12 seconds, 10^13 seconds (more
// microseconds than 64 bits count) or infinity: a press held still for half
// a second is no drag but a tap, two taps a second apart count as a double
// tap, and the getter reads a time at least as long as the 10^12 seconds.
TEST_F(Ck42GestureSettings, TimesPastTheClocksRangeWaitTheLongest)
{
    const Ck42GestureTable table;
    const double inf = std::numeric_limits<double>::infinity();
    for (double seconds : {1e12, 1e13, inf}) {
        g_IO.gestures.settings = GestureSettings{};
        CallBuiltin("gesture_drag_time", {testval::Num(seconds)});
        EXPECT_GE(CallBuiltin("gesture_get_drag_time", {}).val, 1e12) << seconds;
        Gesture_FreeAll();
        s_gesturesSeen.clear();
        for (int32_t i = 0; i < 30; ++i) Frame({{0, 100, 100}});
        Frame({});
        Idle(10);
        EXPECT_EQ(Global(), std::vector<int32_t>{GESTURE_TAP}) << "drag time " << seconds;

        g_IO.gestures.settings = GestureSettings{};
        CallBuiltin("gesture_double_tap_time", {testval::Num(seconds)});
        EXPECT_GE(CallBuiltin("gesture_get_double_tap_time", {}).val, 1e12) << seconds;
        Gesture_FreeAll();
        s_gesturesSeen.clear();
        Frame({{0, 100, 100}});
        Frame({});
        Idle(60);
        Frame({{0, 100, 100}});
        Frame({});
        EXPECT_EQ(Global(), (std::vector<int32_t>{GESTURE_TAP, GESTURE_TAP, GESTURE_DOUBLE_TAP}))
            << "double-tap time " << seconds;
        g_IO.gestures.settings = GestureSettings{};
        Gesture_FreeAll();
    }
}

}  // namespace Ck42Gesture
