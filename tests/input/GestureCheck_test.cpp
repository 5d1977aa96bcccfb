// Touch gestures driven frame by frame on a virtual clock at 96 DPI, checked
// for the events and map values game code sees, and the gesture built-ins
// with bad or extreme arguments.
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
#include "input/IO_Mapping.h"
#include "library/DsMap.h"

using namespace objtest;
using namespace gesturetest;

namespace {

struct GestureCheck : GestureGame {};

// Enters the interaction built-ins of a version-2 game for one test.
struct GestureCheckTable {
    // The gesture built-ins come with version-2 data of major version 2.
    const uint32_t major = g_GameHeader.majorVersion;
    GestureCheckTable()
    {
        g_GameHeader.version2 = true;
        g_GameHeader.majorVersion = 2;
        Function_Free();
        EnterBuiltinArea(BUILTIN_AREA_INTERACTION);
    }
    ~GestureCheckTable()
    {
        Function_Free();
        g_GameHeader.version2 = false;
        g_GameHeader.majorVersion = major;
    }
};

// A rotate time past the clock's range (infinite, or more than the
// microseconds a 64-bit count holds) is held at an end of the count; the rotate
// detector must not overflow taking it from the time, and no rotate can cover it.
// NaN keeps the time before it (here the infinite one).
TEST_F(GestureCheck, RotateTimeBeyondTheClockStartsNoRotate)
{
    const GestureCheckTable table;
    for (double seconds : {static_cast<double>(INFINITY), static_cast<double>(NAN), 1e13, -1e13}) {
        CallBuiltin("gesture_rotate_time", {testval::Num(seconds)});
        s_gesturesSeen.clear();
        // Device 2 circles device 1, 3 degrees a frame.
        for (int32_t d = 0; d <= 60; d += 3) {
            const double r = d * 3.14159265358979 / 180.0;
            Frame({{1, 200, 200},
                   {2, static_cast<int32_t>(std::lround(200 + 100 * std::sin(r))),
                    static_cast<int32_t>(std::lround(200 + 100 * std::cos(r)))}});
        }
        Idle(2);
        EXPECT_TRUE(Of(GESTURE_ROTATE_START + GESTURE_GLOBAL_OFFSET).empty()) << seconds;
    }
    // Back at the default the same turn starts one.
    CallBuiltin("gesture_rotate_time", {testval::Num(0.16)});
    s_gesturesSeen.clear();
    for (int32_t d = 0; d <= 60; d += 3) {
        const double r = d * 3.14159265358979 / 180.0;
        Frame({{1, 200, 200},
               {2, static_cast<int32_t>(std::lround(200 + 100 * std::sin(r))),
                static_cast<int32_t>(std::lround(200 + 100 * std::cos(r)))}});
    }
    EXPECT_EQ(Of(GESTURE_ROTATE_START + GESTURE_GLOBAL_OFFSET).size(), 1u);
}

// Device positions read back from a recording can be any 32-bit values; a
// finger jumping from one end of the range to the other is a drag whose
// differences are the full distance, not an overflow.
TEST_F(GestureCheck, PositionsAtTheEndsOfTheRangeDrag)
{
    Frame({{0, INT32_MAX, 0}});
    Frame({{0, INT32_MIN, 0}});
    Frame({{0, INT32_MAX, 0}});
    Frame({});
    EXPECT_EQ(Global(), (std::vector<int32_t>{GESTURE_DRAG_START, GESTURE_DRAGGING, GESTURE_DRAG_END, GESTURE_FLICK}));
    const auto dragging = Of(GESTURE_DRAGGING + GESTURE_GLOBAL_OFFSET);
    ASSERT_EQ(dragging.size(), 1u);
    EXPECT_EQ(dragging[0]->values.at("rawdiffX"), 4294967295.0);
    EXPECT_EQ(dragging[0]->values.at("rawstartposX"), INT32_MAX);
}

// The same for two fingers: a pinch whose midpoint lies at the right-hand
// end of the range looks for its view there, not at the other end.
std::vector<int32_t> s_checkViewAskedX;

TEST_F(GestureCheck, PinchAtTheEndOfTheRangeLooksThere)
{
    s_checkViewAskedX.clear();
    g_IOMappingHooks.viewAtPoint = [](int32_t wx, int32_t) {
        s_checkViewAskedX.push_back(wx);
        return -1;
    };
    Frame({{1, INT32_MAX, 0}, {2, INT32_MAX, 300}});
    for (int32_t y : {280, 260, 240, 220}) Frame({{1, INT32_MAX, 0}, {2, INT32_MAX, y}});
    ASSERT_EQ(Of(GESTURE_PINCH_START + GESTURE_GLOBAL_OFFSET).size(), 1u);
    for (int32_t x : s_checkViewAskedX) EXPECT_EQ(x, INT32_MAX);
}

// Quick taps at one place count up; only the second also raises DoubleTap.
TEST_F(GestureCheck, TapSeriesCountsUpWithOneDoubleTap)
{
    for (int32_t i = 0; i < 3; ++i) {
        Frame({{0, 100 + i, 100}});
        Frame({});
    }
    Idle(10);
    EXPECT_EQ(Global(), (std::vector<int32_t>{GESTURE_TAP, GESTURE_TAP, GESTURE_DOUBLE_TAP, GESTURE_TAP}));
    const auto taps = Of(GESTURE_TAP);
    ASSERT_EQ(taps.size(), 3u);
    for (size_t i = 0; i < taps.size(); ++i) EXPECT_EQ(taps[i]->values.at("tapcount"), i + 1.0);
    EXPECT_TRUE(g_IO.gestures.list.empty());
}

// Room positions go through the view found under the finger (searched again
// while none is found, then kept), GUI positions through the GUI transform,
// differences between the mapped points.
TEST_F(GestureCheck, MapPositionsFollowTheViewUnderTheFinger)
{
    g_IOMappingHooks.viewAtPoint = [](int32_t wx, int32_t) { return wx >= 150 ? 1 : -1; };
    g_IOMappingHooks.windowToView = [](int32_t view, int32_t wx, int32_t wy, int32_t* rx, int32_t* ry) {
        *rx = wx + 1000 * view;
        *ry = wy + 1000 * view;
    };
    g_IOMappingHooks.windowToRoom = [](int32_t wx, int32_t wy, int32_t* rx, int32_t* ry) {
        *rx = wx + 1;
        *ry = wy + 2;
    };
    g_IOMappingHooks.guiInverse = [](float* m) {
        for (int32_t i = 0; i < 16; ++i) m[i] = i % 5 == 0 ? 1.0f : 0.0f;
        m[0] = 0.5f;
        m[5] = 0.25f;
        m[12] = 3;
        m[13] = 4;
    };
    for (int32_t i = 0; i < 12; ++i) Frame({{0, 100, 100}});
    for (int32_t x : {120, 160, 180}) Frame({{0, x, 100}});
    const auto drags = Of(GESTURE_DRAGGING);
    ASSERT_EQ(drags.size(), 3u);
    struct Want {
        double posX, diffX, rawdiffX, guiposX, guidiffX, viewstartposX;
    };
    const Want want[] = {{121, 20, 20, 63, 10, 101}, {1160, 40, 40, 83, 20, 1100}, {1180, 20, 20, 93, 10, 1100}};
    for (size_t i = 0; i < 3; ++i) {
        const auto& v = drags[i]->values;
        EXPECT_EQ(v.at("posX"), want[i].posX) << i;
        EXPECT_EQ(v.at("diffX"), want[i].diffX) << i;
        EXPECT_EQ(v.at("rawdiffX"), want[i].rawdiffX) << i;
        EXPECT_EQ(v.at("guiposX"), want[i].guiposX) << i;
        EXPECT_EQ(v.at("guiposY"), 29) << i;
        EXPECT_EQ(v.at("guidiffX"), want[i].guidiffX) << i;
        EXPECT_EQ(v.at("viewstartposX"), want[i].viewstartposX) << i;
        EXPECT_EQ(v.at("guistartposX"), 53) << i;
        EXPECT_EQ(v.at("rawstartposX"), 100) << i;
    }
}

// A third finger moving towards one of a pinching pair shares one touch with
// the running pinch: neither of its pairs starts a second one.
TEST_F(GestureCheck, PairSharingOneTouchWithAPinchStartsNone)
{
    Frame({{1, 100, 100}, {2, 300, 100}, {3, 100, 300}});
    for (int32_t x : {290, 280, 270, 260}) Frame({{1, 100, 100}, {2, x, 100}, {3, 100, 300}});
    for (int32_t y : {290, 280, 270, 260}) Frame({{1, 100, 100}, {2, 260, 100}, {3, 100, y}});
    const auto starts = Of(GESTURE_PINCH_START + GESTURE_GLOBAL_OFFSET);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0]->values.at("touch1"), 1);
    EXPECT_EQ(starts[0]->values.at("touch2"), 2);
    // Lifting the third finger leaves the pinch running.
    Frame({{1, 100, 100}, {2, 250, 100}});
    EXPECT_TRUE(Of(GESTURE_PINCH_END + GESTURE_GLOBAL_OFFSET).empty());
    EXPECT_EQ(Of(GESTURE_PINCH_IN + GESTURE_GLOBAL_OFFSET).size(), 3u);
}

// Handlers that create instances under the point and of the global watcher's
// type during Tap: the new instances get nothing of that frame's batch.
void CheckCreateOnTap(CInstance* self, CInstance* other)
{
    RecordGesture(self, other);
    if (g_CurrentEventNumber != GESTURE_TAP) return;
    Command_Create(0, 100, 100, 0, nullptr, nullptr)->m_spriteIndex = 0;
    Command_Create(1, 0, 0, 0, nullptr, nullptr);
}

struct GestureCheckCreating : GestureCheck {
    TCompiledEvent Handler() const override { return CheckCreateOnTap; }
};

TEST_F(GestureCheckCreating, InstancesMadeByAGestureEventMissItsBatch)
{
    Frame({{0, 100, 100}});
    Frame({});
    ASSERT_EQ(s_gesturesSeen.size(), 2u);
    EXPECT_EQ(s_gesturesSeen[0].sub, GESTURE_TAP);
    EXPECT_EQ(s_gesturesSeen[0].instance, pad->m_id);
    EXPECT_EQ(s_gesturesSeen[1].sub, GESTURE_TAP + GESTURE_GLOBAL_OFFSET);
}

// A bad argument is reported with the built-in's name and leaves the setting
// as it was; a missing one is refused before the body runs.
struct GestureCheckBuiltins : ValueTest {};

TEST_F(GestureCheckBuiltins, BadArgumentsReportAndKeepTheSetting)
{
    const GestureCheckTable table;
    struct Case {
        const char* set;
        const char* get;
        const char* getter;  // the argument getter's tag in the report
    };
    const Case cases[] = {
        {"gesture_drag_time", "gesture_get_drag_time", "ZBGR"},
        {"gesture_drag_distance", "gesture_get_drag_distance", "ZBGF"},
        {"gesture_flick_speed", "gesture_get_flick_speed", "ZBGF"},
        {"gesture_double_tap_time", "gesture_get_double_tap_time", "ZBGR"},
        {"gesture_double_tap_distance", "gesture_get_double_tap_distance", "ZBGF"},
        {"gesture_pinch_distance", "gesture_get_pinch_distance", "ZBGF"},
        {"gesture_pinch_angle_towards", "gesture_get_pinch_angle_towards", "ZBGF"},
        {"gesture_pinch_angle_away", "gesture_get_pinch_angle_away", "ZBGF"},
        {"gesture_rotate_time", "gesture_get_rotate_time", "ZBGR"},
        {"gesture_rotate_angle", "gesture_get_rotate_angle", "ZBGF"},
        {"gesture_tap_count", "gesture_get_tap_count", "ZBGB"},
    };
    for (const Case& c : cases) {
        const double before = CallBuiltin(c.get, {}).val;
        const std::string expecting = std::string(c.getter) == "ZBGB" ? "Boolean" : "Number";
        EXPECT_EQ(ReportedScriptError([&] { CallBuiltin(c.set, {testval::Str("abc")}); }),
                  std::string(c.set) + " argument 1 incorrect type (string) expecting a " + expecting + " (" +
                      c.getter + ")");
        if (expecting == "Number") {  // the Boolean getter reads undefined as false
            EXPECT_EQ(ReportedScriptError([&] { CallBuiltin(c.set, {testval::Undef()}); }),
                      std::string(c.set) + " argument 1 incorrect type (undefined) expecting a Number (" + c.getter +
                          ")");
        }
        EXPECT_EQ(ReportedScriptError([&] { CallBuiltin(c.set, {}); }),
                  std::string(c.set) + "() - wrong number of arguments");
        EXPECT_EQ(CallBuiltin(c.get, {}).val, before) << c.set;
    }
    g_IO.gestures.settings = GestureSettings{};
}

}  // namespace
