// Gesture edges seen from game code: a second press beyond the double-tap
// distance, two fingers tapping in one frame, an instance moved or destroyed
// during its drag, a release at the time of the last frame, settings at 0 or
// below, a pinch from fingers on one point, a turn over the half turn and
// back, and ten fingers whose events destroy and make instances.
#include <cmath>
#include <map>

#include "Builtins.h"
#include "GestureGame.h"
#include "TestValues.h"
#include "objects/Command_Instance.h"

using namespace gesturetest;

namespace {

// The interaction built-ins of a version-2 game for one test.
struct Ck33GestTable {
    const uint32_t major = g_GameHeader.majorVersion;
    Ck33GestTable()
    {
        g_GameHeader.version2 = true;
        g_GameHeader.majorVersion = 2;
        Function_Free();
        EnterBuiltinArea(BUILTIN_AREA_INTERACTION);
    }
    ~Ck33GestTable()
    {
        Function_Free();
        g_GameHeader.version2 = false;
        g_GameHeader.majorVersion = major;
        g_IO.gestures.settings = GestureSettings{};
    }
};

// Device 2 at degrees around device 1 at (200, 200), 100 pixels away
// (0 degrees is straight down the window).
std::tuple<int32_t, int32_t, int32_t> Ck33GestAround(int32_t degrees)
{
    const double r = degrees * 3.14159265358979 / 180.0;
    return {2, static_cast<int32_t>(std::lround(200 + 100 * std::sin(r))),
            static_cast<int32_t>(std::lround(200 + 100 * std::cos(r)))};
}

struct Ck33GestEdges : GestureGame {
    size_t Count(int32_t kind) const { return Of(kind + GESTURE_GLOBAL_OFFSET).size(); }
};

// Counting taps: a second press within the double-tap time but 20 pixels
// (0.21 inch) away is no second tap of the first: the first stays a single
// tap, the new press is a tap of its own where it is, and no DoubleTap comes.
TEST_F(Ck33GestEdges, APressBeyondTheDoubleTapDistanceIsATapOfItsOwn)
{
    Frame({{0, 100, 100}});
    Frame({});
    Frame({{0, 120, 100}});
    Frame({});
    Idle(10);
    EXPECT_EQ(Global(), (std::vector<int32_t>{GESTURE_TAP, GESTURE_TAP}));
    const auto taps = Of(GESTURE_TAP + GESTURE_GLOBAL_OFFSET);
    ASSERT_EQ(taps.size(), 2u);
    EXPECT_EQ(taps[0]->values.at("rawposX"), 100);
    EXPECT_EQ(taps[1]->values.at("rawposX"), 120);
    EXPECT_EQ(taps[1]->values.at("rawstartposX"), 120);
    EXPECT_EQ(taps[1]->values.at("tapcount"), 1);
    EXPECT_NE(taps[0]->values.at("gesture"), taps[1]->values.at("gesture"));
    EXPECT_EQ(Of(GESTURE_TAP).size(), 1u);  // the pad (92-107) is only under the first
    EXPECT_TRUE(g_IO.gestures.list.empty());
}

// Two fingers pressed and lifted in the same frames, far apart and still:
// each taps with its own device and recogniser; no two-finger gesture starts.
TEST_F(Ck33GestEdges, TwoFingersTappingInOneFrameTapEach)
{
    Frame({{1, 100, 100}, {2, 300, 100}});
    Frame({{1, 100, 100}, {2, 300, 100}});
    Frame({});
    Idle(10);
    const auto taps = Of(GESTURE_TAP + GESTURE_GLOBAL_OFFSET);
    ASSERT_EQ(taps.size(), 2u);
    EXPECT_EQ(taps[0]->values.at("touch"), 1);
    EXPECT_EQ(taps[1]->values.at("touch"), 2);
    EXPECT_EQ(taps[1]->values.at("rawposX"), 300);
    EXPECT_EQ(Of(GESTURE_TAP).size(), 1u);  // the pad under device 1
    EXPECT_EQ(Of(GESTURE_TAP)[0]->values.at("touch"), 1);
    for (int32_t kind : {GESTURE_DOUBLE_TAP, GESTURE_PINCH_START, GESTURE_ROTATE_START, GESTURE_DRAG_START})
        EXPECT_EQ(Count(kind), 0u) << kind;
}

// The drag's instance keeps its events when it moves away from the finger,
// and once destroyed gets none; the global form goes on to the end.
TEST_F(Ck33GestEdges, AnInstanceMovedAndThenDestroyedDuringItsDrag)
{
    for (int32_t i = 0; i < 12; ++i) Frame({{0, 100, 100}});
    ASSERT_EQ(Of(GESTURE_DRAG_START).size(), 1u);
    pad->SetPosition(300, 300);
    Frame({{0, 120, 100}});
    Frame({{0, 140, 100}});
    EXPECT_EQ(Of(GESTURE_DRAGGING).size(), 2u);
    Command_Destroy(pad);
    Frame({{0, 160, 100}});
    Frame({});
    EXPECT_EQ(Of(GESTURE_DRAGGING).size(), 2u);
    EXPECT_TRUE(Of(GESTURE_DRAG_END).empty());
    EXPECT_EQ(Count(GESTURE_DRAGGING), 3u);
    EXPECT_EQ(Count(GESTURE_DRAG_END), 1u);
}

// A drag released while moving 20 pixels a frame is a flick; released at the
// very time of the last frame (no time between them) it has no speed and is
// none.
TEST_F(Ck33GestEdges, AReleaseAtTheTimeOfTheLastFrameIsNoFlick)
{
    for (int64_t releaseStep : {int64_t{16667}, int64_t{0}}) {
        Gesture_FreeAll();
        s_gesturesSeen.clear();
        for (int32_t x = 100; x <= 200; x += 20) Frame({{0, x, 100}});
        Frame({}, releaseStep);
        const auto ends = Of(GESTURE_DRAG_END + GESTURE_GLOBAL_OFFSET);
        ASSERT_EQ(ends.size(), 1u) << releaseStep;
        EXPECT_EQ(ends[0]->values.at("isflick"), releaseStep > 0 ? 1 : 0) << releaseStep;
        EXPECT_EQ(Count(GESTURE_FLICK), releaseStep > 0 ? 1u : 0u) << releaseStep;
        Idle(2);
    }
}

// Settings at 0 or below, given through the built-ins, and what a press
// that steps one pixel, two taps at one place, or two still fingers then make.
TEST_F(Ck33GestEdges, SettingsAtZeroOrBelow)
{
    const Ck33GestTable table;
    enum { kStep, kTwoTaps, kTwoFingers };
    constexpr int32_t DS = GESTURE_DRAG_START, DE = GESTURE_DRAG_END, T = GESTURE_TAP, DT = GESTURE_DOUBLE_TAP,
                      RS = GESTURE_ROTATE_START, RE = GESTURE_ROTATE_END;
    struct Case {
        const char* setting;  // nullptr: the defaults
        double value;
        int32_t pattern;
        std::vector<int32_t> events;
    };
    const Case cases[] = {
        {nullptr, 0, kStep, {T}},
        // No time to wait, or any step: the press is a drag at its first frame after.
        {"gesture_drag_time", 0, kStep, {DS, DE}},
        {"gesture_drag_time", -1, kStep, {DS, DE}},
        {"gesture_drag_distance", 0, kStep, {DS, DE}},
        {"gesture_drag_distance", -1, kStep, {DS, DE}},
        {nullptr, 0, kTwoTaps, {T, T, DT}},
        // No time for a second tap, or no place near enough: two single taps.
        {"gesture_double_tap_time", 0, kTwoTaps, {T, T}},
        {"gesture_double_tap_time", -1, kTwoTaps, {T, T}},
        {"gesture_double_tap_distance", 0, kTwoTaps, {T, T}},
        {"gesture_double_tap_distance", -1, kTwoTaps, {T, T}},
        {nullptr, 0, kTwoFingers, {DS, DS, DE, DE}},
        // The distance counts by its size: still fingers pinch no more at -0.1 than at 0.1.
        {"gesture_pinch_distance", -0.1, kTwoFingers, {DS, DS, DE, DE}},
        {"gesture_pinch_distance", 0, kTwoFingers, {DS, DS, DE, DE}},
        // A window of no time, or of time to come, covers no turn.
        {"gesture_rotate_time", 0, kTwoFingers, {DS, DS, DE, DE}},
        {"gesture_rotate_time", -1, kTwoFingers, {DS, DS, DE, DE}},
        // No turn at all is more than a negative angle, once the rotate time is covered.
        {"gesture_rotate_angle", -1, kTwoFingers, {DS, DS, RS, DE, DE, RE}},
    };
    for (const Case& c : cases) {
        g_IO.gestures.settings = GestureSettings{};
        Gesture_FreeAll();
        s_gesturesSeen.clear();
        if (c.setting) CallBuiltin(c.setting, {testval::Num(c.value)});
        if (c.pattern == kStep) {
            for (int32_t x : {100, 101, 101}) Frame({{0, x, 100}});
        } else if (c.pattern == kTwoTaps) {
            Frame({{0, 100, 100}});
            Frame({});
            Frame({{0, 100, 100}});
        } else {
            for (int32_t i = 0; i < 20; ++i) Frame({{1, 100, 100}, {2, 300, 100}});
        }
        Frame({});
        Idle(10);
        EXPECT_EQ(Global(), c.events) << (c.setting ? c.setting : "defaults") << " " << c.value;
    }
    // A drag released still, with a flick speed below 0, is a flick.
    g_IO.gestures.settings = GestureSettings{};
    Gesture_FreeAll();
    s_gesturesSeen.clear();
    CallBuiltin("gesture_flick_speed", {testval::Num(-1)});
    for (int32_t i = 0; i < 12; ++i) Frame({{0, 100, 100}});
    Frame({});
    EXPECT_EQ(Global(), (std::vector<int32_t>{DS, DE, GESTURE_FLICK}));
    ASSERT_EQ(Count(GESTURE_DRAG_END), 1u);
    EXPECT_EQ(Of(GESTURE_DRAG_END + GESTURE_GLOBAL_OFFSET)[0]->values.at("isflick"), 1);
}

// Two fingers pressed on one point, one then moving away: a pinch starts and
// widens, its scales measured from where it started.
TEST_F(Ck33GestEdges, APinchFromFingersOnOnePoint)
{
    Frame({{1, 100, 100}, {2, 100, 100}});
    for (int32_t x : {110, 120, 130, 140}) Frame({{1, 100, 100}, {2, x, 100}});
    Frame({{1, 100, 100}});
    ASSERT_EQ(Count(GESTURE_PINCH_START), 1u);
    EXPECT_EQ(Of(GESTURE_PINCH_START + GESTURE_GLOBAL_OFFSET)[0]->values.at("rawposX2"), 120);
    const auto outs = Of(GESTURE_PINCH_OUT + GESTURE_GLOBAL_OFFSET);
    ASSERT_EQ(outs.size(), 2u);
    EXPECT_NEAR(outs[0]->values.at("relativescale"), 1.5, 1e-5);
    EXPECT_NEAR(outs[1]->values.at("relativescale"), 40.0 / 30.0, 1e-5);
    EXPECT_NEAR(outs[1]->values.at("absolutescale"), 2.0, 1e-5);
    EXPECT_EQ(Count(GESTURE_PINCH_IN), 0u);
    EXPECT_EQ(Count(GESTURE_PINCH_END), 1u);
}

// A turn from 140 to 220 degrees and back to 140: every step is about 2
// degrees one way and then the other (never about 358), and the absolute
// angle comes back by as much as it went.
TEST_F(Ck33GestEdges, ATurnOverTheHalfTurnAndBack)
{
    for (int32_t d = 140; d <= 220; d += 2) Frame({{1, 200, 200}, Ck33GestAround(d)});
    const size_t forth = Count(GESTURE_ROTATING);
    for (int32_t d = 218; d >= 140; d -= 2) Frame({{1, 200, 200}, Ck33GestAround(d)});
    Frame({{1, 200, 200}});
    ASSERT_EQ(Count(GESTURE_ROTATE_START), 1u);
    const auto turns = Of(GESTURE_ROTATING + GESTURE_GLOBAL_OFFSET);
    ASSERT_GT(forth, 20u);
    ASSERT_EQ(turns.size(), forth + 40);
    for (size_t i = 0; i < turns.size(); ++i)
        EXPECT_NEAR(turns[i]->values.at("relativeangle"), i < forth ? 2.0 : -2.0, 0.7) << i;
    const double peak = turns[forth - 1]->values.at("absoluteangle");
    const auto ends = Of(GESTURE_ROTATE_END + GESTURE_GLOBAL_OFFSET);
    ASSERT_EQ(ends.size(), 1u);
    // Back at 140 degrees, where the rotate had turned from about 150.
    EXPECT_NEAR(ends[0]->values.at("absoluteangle"), peak - 80.0, 1.0);
}

// Ten fingers pressing, moving and lifting at random while the events they
// raise destroy their instance, make new ones under the fingers, switch tap
// counting and destroy event_data: nothing breaks, and once every finger is
// up every drag, pinch and rotate has ended and nothing is left followed.
uint32_t s_ck33GestSeed = 12345;
uint32_t Ck33GestRandom()
{
    s_ck33GestSeed = s_ck33GestSeed * 1103515245u + 12345u;
    return (s_ck33GestSeed >> 8) & 0xFFFFFF;
}

void Ck33GestUpsetting(CInstance* self, CInstance* other)
{
    RecordGesture(self, other);
    switch (Ck33GestRandom() % 16) {
    case 0:
        if (self->m_pObject && self->m_pObject->m_index == 0) Command_Destroy(self);
        break;
    case 1:
        Command_Create(0, static_cast<float>(Ck33GestRandom() % 400), static_cast<float>(Ck33GestRandom() % 400), 0,
                       nullptr, nullptr)
            ->m_spriteIndex = 0;
        break;
    case 2: g_IO.gestures.settings.tapCount = !g_IO.gestures.settings.tapCount; break;
    case 3: DsMap_DestroyIndex(g_EventDataMap); break;
    default: break;
    }
}

struct Ck33GestUpset : GestureGame {
    TCompiledEvent Handler() const override { return Ck33GestUpsetting; }
};

TEST_F(Ck33GestUpset, TenFingersWhoseEventsUpsetTheGame)
{
    s_ck33GestSeed = 12345;
    for (int32_t i = 0; i < 20; ++i)
        Create(0, static_cast<float>(Ck33GestRandom() % 400), static_cast<float>(Ck33GestRandom() % 400))
            ->m_spriteIndex = 0;
    int32_t x[GESTURE_DEVICES], y[GESTURE_DEVICES];
    bool down[GESTURE_DEVICES] = {};
    for (int32_t d = 0; d < GESTURE_DEVICES; ++d) {
        x[d] = static_cast<int32_t>(Ck33GestRandom() % 400);
        y[d] = static_cast<int32_t>(Ck33GestRandom() % 400);
    }
    for (int32_t f = 0; f < 1500; ++f) {
        s_gestureClock += Ck33GestRandom() % 4 == 0 ? 0 : 16667;
        std::memset(IO_Frame().mouseHeld, 0, sizeof IO_Frame().mouseHeld);
        for (int32_t d = 0; d < GESTURE_DEVICES; ++d) {
            if (Ck33GestRandom() % 10 == 0) down[d] = !down[d];
            x[d] += static_cast<int32_t>(Ck33GestRandom() % 21) - 10;
            y[d] += static_cast<int32_t>(Ck33GestRandom() % 21) - 10;
            IO_Frame().mouseHeld[d * 5] = down[d];
            IO_Frame().deviceX[d] = x[d];
            IO_Frame().deviceY[d] = y[d];
        }
        Gesture_ProcessTouches();
        ASSERT_EQ(g_EventDataMap, -1);
    }
    Idle(20);
    EXPECT_TRUE(g_IO.gestures.list.empty());
    EXPECT_TRUE(g_IO.gestures.touches.empty());
    const auto count = [this](int32_t kind) { return Of(kind + GESTURE_GLOBAL_OFFSET).size(); };
    EXPECT_GT(count(GESTURE_PINCH_START), 0u);
    EXPECT_GT(count(GESTURE_ROTATE_START), 0u);
    EXPECT_EQ(count(GESTURE_DRAG_START), count(GESTURE_DRAG_END));
    EXPECT_EQ(count(GESTURE_PINCH_START), count(GESTURE_PINCH_END));
    EXPECT_EQ(count(GESTURE_ROTATE_START), count(GESTURE_ROTATE_END));
}

}  // namespace
