// Taps while game code switches tap counting: a tap goes on in the mode it
// began in, so it is reported once, and none is lost.
#include <vector>

#include "Builtins.h"
#include "GestureGame.h"
#include "TestValues.h"

using namespace gesturetest;

namespace Ck40GestTaps {

// The interaction built-ins of a version-2 game for one test.
struct Ck40GestTapsTable {
    const uint32_t major = g_GameHeader.majorVersion;
    Ck40GestTapsTable()
    {
        g_GameHeader.version2 = true;
        g_GameHeader.majorVersion = 2;
        Function_Free();
        EnterBuiltinArea(BUILTIN_AREA_INTERACTION);
    }
    ~Ck40GestTapsTable()
    {
        Function_Free();
        g_GameHeader.version2 = false;
        g_GameHeader.majorVersion = major;
        g_IO.gestures.settings = GestureSettings{};
    }
};

// Records the event; the global form of each Tap turns tap counting off.
void Ck40GestTapsCountingOff(CInstance* self, CInstance* other)
{
    RecordGesture(self, other);
    if (g_CurrentEventNumber == GESTURE_TAP + GESTURE_GLOBAL_OFFSET)
        CallBuiltin("gesture_tap_count", {testval::Num(0)});
}

struct Ck40GestTaps : GestureGame {
    size_t Count(int32_t kind) const { return Of(kind + GESTURE_GLOBAL_OFFSET).size(); }
};
struct Ck40GestTapsOff : Ck40GestTaps {
    TCompiledEvent Handler() const override { return Ck40GestTapsCountingOff; }
};

// A counted tap whose Tap event turns counting off is not reported again
// once the double-tap time has passed; the next tap is one of the new mode,
// reported only once that time has passed.
TEST_F(Ck40GestTapsOff, ATapWhoseEventTurnsCountingOffIsReportedOnce)
{
    const Ck40GestTapsTable table;
    Frame({{0, 100, 100}});
    Frame({});
    ASSERT_EQ(Count(GESTURE_TAP), 1u);
    ASSERT_EQ(CallBuiltinResult("gesture_get_tap_count", {}), 0.0);
    Idle(10);
    EXPECT_EQ(Count(GESTURE_TAP), 1u);
    Frame({{0, 100, 100}});
    Frame({});
    EXPECT_EQ(Count(GESTURE_TAP), 1u);  // waits out the double-tap time
    Idle(10);
    ASSERT_EQ(Count(GESTURE_TAP), 2u);
    EXPECT_EQ(Of(GESTURE_TAP + GESTURE_GLOBAL_OFFSET)[1]->values.at("tapcount"), 1);
    EXPECT_TRUE(g_IO.gestures.list.empty());
}

// Counting off, a second press comes within the double-tap time and is held:
// counting turned on meanwhile, the first tap is still reported (at its
// place) and the press still becomes a drag, as in the mode it began in.
TEST_F(Ck40GestTaps, ATapWaitingWhenCountingTurnsOnIsNotLost)
{
    const Ck40GestTapsTable table;
    const auto run = [this](bool flip) {
        Gesture_FreeAll();
        s_gesturesSeen.clear();
        CallBuiltin("gesture_tap_count", {testval::Num(0)});
        Frame({{0, 100, 100}});
        Frame({});
        Frame({{0, 100, 100}});
        if (flip) CallBuiltin("gesture_tap_count", {testval::Num(1)});
        for (int32_t i = 0; i < 12; ++i) Frame({{0, 100, 100}});
        Frame({});
        Idle(10);
        return Global();
    };
    const std::vector<int32_t> steady = run(false);
    EXPECT_EQ(steady, (std::vector<int32_t>{GESTURE_TAP, GESTURE_DRAG_START, GESTURE_DRAG_END}));
    EXPECT_EQ(run(true), steady);
    ASSERT_EQ(Count(GESTURE_TAP), 1u);
    EXPECT_EQ(Of(GESTURE_TAP + GESTURE_GLOBAL_OFFSET)[0]->values.at("rawposX"), 100);
    ASSERT_EQ(Count(GESTURE_DRAG_START), 1u);
}

}  // namespace Ck40GestTaps
