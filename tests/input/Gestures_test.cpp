// Touch gestures from device states on a virtual clock at 96 DPI: taps with
// and without counting, double taps, drags and flicks, pinches and rotations,
// their event maps, and the dispatch to instances under the point and to the
// global form.
#include <cmath>
#include <map>

#include "GestureGame.h"
#include "../objects/Event_TestGame.h"
#include "Builtins.h"
#include "Square16Sprite.h"
#include "TestValues.h"
#include "data/Header.h"
#include "input/IO_Gesture.h"
#include "input/IO_GestureTypes.h"
#include "input/IO_Main.h"
#include "library/Async_Queue.h"
#include "library/DsMap.h"

using namespace objtest;
using namespace gesturetest;

namespace {

struct Gestures : GestureGame {};

TEST_F(Gestures, TapsCountAndDoubleTap)
{
    Frame({{0, 100, 100}});
    Frame({});
    ASSERT_EQ(Local(), std::vector<int32_t>{GESTURE_TAP});
    ASSERT_EQ(Of(GESTURE_TAP + GESTURE_GLOBAL_OFFSET).size(), 1u);  // the global form too
    const GestureSeen& tap = *Of(GESTURE_TAP)[0];
    EXPECT_EQ(tap.instance, pad->m_id);
    EXPECT_EQ(tap.values.at("tapcount"), 1);
    EXPECT_EQ(tap.values.size(), 21u);  // the 20 position keys and "tapcount"
    for (const char* key : {"gesture", "touch", "posX", "posY", "rawposX", "rawposY", "guiposX", "guiposY", "diffX",
                            "diffY", "rawdiffX", "rawdiffY", "guidiffX", "guidiffY", "rawstartposX", "rawstartposY",
                            "guistartposX", "guistartposY", "viewstartposX", "viewstartposY"})
        EXPECT_EQ(tap.values.count(key), 1u) << key;
    EXPECT_EQ(tap.values.at("rawposX"), 100);
    EXPECT_EQ(tap.values.at("touch"), 0);

    // A second tap at the same place within the double-tap time.
    s_gesturesSeen.clear();
    Frame({{0, 101, 100}});
    Frame({});
    EXPECT_EQ(Local(), (std::vector<int32_t>{GESTURE_TAP, GESTURE_DOUBLE_TAP}));
    EXPECT_EQ(Of(GESTURE_TAP)[0]->values.at("tapcount"), 2);
    EXPECT_EQ(Of(GESTURE_DOUBLE_TAP)[0]->values.count("tapcount"), 0u);
    // After the double-tap time everything has finished.
    Idle(10);
    EXPECT_TRUE(g_IO.gestures.list.empty());
    EXPECT_TRUE(g_IO.gestures.touches.empty());
}

TEST_F(Gestures, PressAfterReleaseIsANewTouch)
{
    Frame({{0, 100, 100}});
    ASSERT_EQ(g_IO.gestures.touches.size(), 1u);
    const int32_t first = g_IO.gestures.touches[0]->touchId;
    Frame({});
    ASSERT_EQ(g_IO.gestures.touches.size(), 1u);  // kept, marked released, for this frame
    EXPECT_TRUE(g_IO.gestures.touches[0]->released);
    Frame({{0, 100, 100}});
    ASSERT_EQ(g_IO.gestures.touches.size(), 1u);
    EXPECT_EQ(g_IO.gestures.touches[0]->touchId, first + 1);
    EXPECT_FALSE(g_IO.gestures.touches[0]->released);
    // The waiting tap follows the new press: no second unknown recogniser.
    EXPECT_EQ(g_IO.gestures.list.size(), 2u);  // the tap and its double tap
}

TEST_F(Gestures, TapCountingOff)
{
    g_IO.gestures.settings.tapCount = false;
    Frame({{0, 100, 100}});
    Frame({});
    EXPECT_TRUE(Local().empty());  // a single tap waits out the double-tap time
    Idle(7);
    ASSERT_EQ(Local(), std::vector<int32_t>{GESTURE_TAP});
    EXPECT_EQ(Of(GESTURE_TAP)[0]->values.at("tapcount"), 1);

    s_gesturesSeen.clear();
    Frame({{0, 100, 100}});
    Frame({});
    Frame({{0, 100, 100}});
    Frame({});
    Idle(10);
    EXPECT_EQ(Local(), std::vector<int32_t>{GESTURE_DOUBLE_TAP});  // only the double tap
}

TEST_F(Gestures, DragAndFlick)
{
    // Held still past the drag time: a drag starting at the press, no Dragging until it moves.
    for (int32_t i = 0; i < 12; ++i) Frame({{0, 100, 100}});
    EXPECT_EQ(Local(), std::vector<int32_t>{GESTURE_DRAG_START});
    EXPECT_EQ(Of(GESTURE_DRAG_START)[0]->values.at("rawposX"), 100);
    // Moving off the instance: it still receives Dragging and DragEnd.
    for (int32_t x = 110; x <= 200; x += 10) Frame({{0, x, 100}});
    Frame({});
    EXPECT_EQ(Of(GESTURE_DRAGGING).size(), 10u);
    ASSERT_EQ(Of(GESTURE_DRAG_END).size(), 1u);
    EXPECT_EQ(Of(GESTURE_DRAG_END)[0]->values.at("isflick"), 1);  // 600 pixels a second: 6.25 inches
    EXPECT_EQ(Of(GESTURE_FLICK + GESTURE_GLOBAL_OFFSET).size(), 1u);
    EXPECT_EQ(Of(GESTURE_FLICK).size(), 1u);  // collected at the start with the drag's events
    EXPECT_EQ(Of(GESTURE_DRAGGING)[9]->values.at("rawdiffX"), 10);

    // Released while still: no flick.
    s_gesturesSeen.clear();
    for (int32_t x : {100, 120, 140, 160, 180, 200, 220, 220}) Frame({{0, x, 100}});
    Frame({});
    ASSERT_EQ(Of(GESTURE_DRAG_END).size(), 1u);
    EXPECT_EQ(Of(GESTURE_DRAG_END)[0]->values.at("isflick"), 0);
    EXPECT_TRUE(Of(GESTURE_FLICK + GESTURE_GLOBAL_OFFSET).empty());
}

TEST_F(Gestures, PinchInAndOut)
{
    // Device 1 still at (100, 100); device 2 comes towards it, then goes away.
    const int32_t start = GESTURE_PINCH_START + GESTURE_GLOBAL_OFFSET, in = GESTURE_PINCH_IN + GESTURE_GLOBAL_OFFSET,
                  out = GESTURE_PINCH_OUT + GESTURE_GLOBAL_OFFSET, end = GESTURE_PINCH_END + GESTURE_GLOBAL_OFFSET;
    Frame({{1, 100, 100}, {2, 300, 100}});
    for (int32_t x : {290, 280, 270, 260}) Frame({{1, 100, 100}, {2, x, 100}});
    ASSERT_EQ(Of(start).size(), 1u);
    const GestureSeen& first = *Of(start)[0];
    EXPECT_EQ(first.values.size(), 23u);
    for (const char* key : {"gesture", "touch1", "touch2", "posX1", "posY1", "rawposX1", "rawposY1", "guiposX1",
                            "guiposY1", "posX2", "posY2", "rawposX2", "rawposY2", "guiposX2", "guiposY2", "midpointX",
                            "midpointY", "rawmidpointX", "rawmidpointY", "guimidpointX", "guimidpointY",
                            "relativescale", "absolutescale"})
        EXPECT_EQ(first.values.count(key), 1u) << key;
    EXPECT_EQ(first.values.at("touch1"), 1);
    EXPECT_EQ(first.values.at("touch2"), 2);
    EXPECT_EQ(first.values.at("rawmidpointX"), 190);
    ASSERT_EQ(Of(in).size(), 2u);
    EXPECT_NEAR(Of(in)[0]->values.at("relativescale"), 170.0 / 180.0, 1e-4);
    EXPECT_NEAR(Of(in)[1]->values.at("absolutescale"), 160.0 / 180.0, 1e-4);
    for (int32_t x : {280, 300}) Frame({{1, 100, 100}, {2, x, 100}});
    ASSERT_EQ(Of(out).size(), 2u);
    EXPECT_GT(Of(out)[0]->values.at("relativescale"), 1.0);
    EXPECT_TRUE(Of(end).empty());
    // Lifting one finger ends it with scales 1.
    Frame({{1, 100, 100}});
    ASSERT_EQ(Of(end).size(), 1u);
    EXPECT_EQ(Of(end)[0]->values.at("relativescale"), 1);
    EXPECT_EQ(Of(end)[0]->values.at("absolutescale"), 1);
    EXPECT_TRUE(Of(GESTURE_ROTATE_START + GESTURE_GLOBAL_OFFSET).empty());
}

TEST_F(Gestures, StillFingersStartNothing)
{
    for (int32_t i = 0; i < 30; ++i) Frame({{1, 100, 100}, {2, 300, 100}});
    EXPECT_TRUE(Of(GESTURE_PINCH_START + GESTURE_GLOBAL_OFFSET).empty());
    EXPECT_TRUE(Of(GESTURE_ROTATE_START + GESTURE_GLOBAL_OFFSET).empty());
}

TEST_F(Gestures, RotateAcrossAngleZero)
{
    // Device 2 circles device 1 at 100 pixels, 2 degrees a frame, from -40 to +40
    // degrees of the direction angle (0 points down the window).
    const auto at = [](int32_t degrees) {
        const double r = degrees * 3.14159265358979 / 180.0;
        return std::tuple<int32_t, int32_t, int32_t>{2, static_cast<int32_t>(std::lround(200 + 100 * std::sin(r))),
                                                     static_cast<int32_t>(std::lround(200 + 100 * std::cos(r)))};
    };
    for (int32_t d = -40; d <= 40; d += 2) Frame({{1, 200, 200}, at(d)});
    Frame({{1, 200, 200}});
    const int32_t start = GESTURE_ROTATE_START + GESTURE_GLOBAL_OFFSET;
    const int32_t rotating = GESTURE_ROTATING + GESTURE_GLOBAL_OFFSET, end = GESTURE_ROTATE_END + GESTURE_GLOBAL_OFFSET;
    ASSERT_EQ(Of(start).size(), 1u);
    EXPECT_LT(Of(start)[0]->values.at("rawpivotX"), 200);  // the pivot is fixed where it began
    EXPECT_EQ(Of(start)[0]->values.count("relativeangle"), 1u);
    const auto turns = Of(rotating);
    ASSERT_GT(turns.size(), 20u);
    double total = 0;
    for (const GestureSeen* s : turns) {
        EXPECT_NEAR(s->values.at("relativeangle"), 2.0, 0.7);  // never about -358 across 0
        total += s->values.at("relativeangle");
        EXPECT_NEAR(s->values.at("absoluteangle"), total, 1e-3);
    }
    ASSERT_EQ(Of(end).size(), 1u);
    EXPECT_NEAR(Of(end)[0]->values.at("absoluteangle"), total, 1e-3);
    EXPECT_EQ(Of(end)[0]->values.at("relativeangle"), 0);
    EXPECT_TRUE(Of(GESTURE_PINCH_START + GESTURE_GLOBAL_OFFSET).empty());
}

// A game without Gesture events keeps no touches at all.
struct GesturesUnhandled : GameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        ASSERT_TRUE(LoadGame({ObjectDef{"plain", -1, {{EVENT_STEP, 0, RecordGesture}}}}));
        g_GameHeader.majorVersion = 2;
        std::memset(&IO_Frame(), 0, sizeof IO_Frame());
    }
    void TearDown() override
    {
        Gesture_FreeAll();
        g_GameHeader.majorVersion = 0;
        GameTest::TearDown();
    }
};

TEST_F(GesturesUnhandled, NoTouchRecords)
{
    IO_Frame().mouseHeld[0] = 1;
    Gesture_ProcessTouches();
    Gesture_ProcessTouches();
    EXPECT_TRUE(g_IO.gestures.touches.empty());
    EXPECT_TRUE(g_IO.gestures.list.empty());
}

TEST(GestureBuiltins, SettingsRoundTrip)
{
    g_GameHeader.majorVersion = 2;
    g_GameHeader.version2 = true;
    Function_Free();
    EnterBuiltinArea(BUILTIN_AREA_INTERACTION);
    struct Case {
        const char* set;
        const char* get;
        double value, expect;
    };
    for (const Case& c : {Case{"gesture_drag_time", "gesture_get_drag_time", 0.25, 0.25},
                          Case{"gesture_drag_time", "gesture_get_drag_time", 0.0000001, 0.0},
                          Case{"gesture_double_tap_time", "gesture_get_double_tap_time", 0.5, 0.5},
                          Case{"gesture_rotate_time", "gesture_get_rotate_time", 1.0, 1.0},
                          Case{"gesture_flick_speed", "gesture_get_flick_speed", 3.5, 3.5},
                          Case{"gesture_pinch_angle_away", "gesture_get_pinch_angle_away", 30, 30},
                          Case{"gesture_tap_count", "gesture_get_tap_count", 0, 0}}) {
        CallBuiltin(c.set, {testval::Num(c.value)});
        EXPECT_DOUBLE_EQ(CallBuiltin(c.get, {}).val, c.expect) << c.set;
    }
    g_IO.gestures.settings = GestureSettings{};
    Function_Free();
    g_GameHeader.majorVersion = 0;
    g_GameHeader.version2 = false;
}

}  // namespace
