// A quick second press at the place of a tap that is then held and moved
// away: with tap counting off the waiting tap is reported where the second
// press began, to the instance there, and the drag starts from that place;
// with counting on the drag starts from the first press and no second tap or
// double tap is reported. Two fingers held still for longer than a touch's
// history still start a rotation once they turn.
#include <cmath>
#include <vector>

#include "Builtins.h"
#include "GestureGame.h"
#include "TestValues.h"

namespace Ck38Gest {

using namespace gesturetest;

// The gesture built-ins of a version-2 game for one test.
struct Ck38GestTable {
    const uint32_t major = g_GameHeader.majorVersion;
    Ck38GestTable()
    {
        g_GameHeader.version2 = true;
        g_GameHeader.majorVersion = 2;
        Function_Free();
        EnterBuiltinArea(BUILTIN_AREA_INTERACTION);
    }
    ~Ck38GestTable()
    {
        Function_Free();
        g_GameHeader.version2 = false;
        g_GameHeader.majorVersion = major;
        g_IO.gestures.settings = GestureSettings{};
    }
};

struct Ck38GestSecondPress : GestureGame {
    // A tap at (100, 100) on the pad, then a press 2 pixels on (0.02 inch,
    // within the double-tap distance) one frame later, moved 8 pixels a frame
    // (below the drag distance in every frame) until the drag time has passed,
    // held still one frame and let go.
    void TapThenPressAndMoveAway()
    {
        Frame({{0, 100, 100}});
        Frame({});
        for (int32_t i = 0; i <= 12; ++i) Frame({{0, 102 + 8 * i, 100}});
        Frame({{0, 198, 100}});
        Frame({});
        Idle(10);
    }
    std::vector<int32_t> InstancesOf(int32_t sub) const
    {
        std::vector<int32_t> out;
        for (const GestureSeen* s : Of(sub)) out.push_back(s->instance);
        return out;
    }
};

TEST_F(Ck38GestSecondPress, ASecondPressMovedAwayIsADragFromWhereTheRightTapBegan)
{
    const Ck38GestTable table;
    constexpr int32_t T = GESTURE_TAP, DS = GESTURE_DRAG_START, DG = GESTURE_DRAGGING, DE = GESTURE_DRAG_END;
    constexpr int32_t G = GESTURE_GLOBAL_OFFSET;
    struct Case {
        double counting;
        int32_t dragFrom;  // the drag's start (window x)
        double tapAt;      // where the one tap is reported
        double tapDiff;    // its "rawdiffX"
    };
    // Counting off: the double tap's own start (102) where it hands over,
    // its difference taken from the finger's place the frame before (174;
    // the drag time ran out with the finger at 182). Counting on: the tap of the first press, reported at its
    // release; the drag from its start (100).
    const Case cases[] = {{0, 102, 102, 102 - 174}, {1, 100, 100, 0}};
    for (const Case& c : cases) {
        Gesture_FreeAll();
        s_gesturesSeen.clear();
        CallBuiltin("gesture_tap_count", {testval::Num(c.counting)});
        TapThenPressAndMoveAway();

        std::vector<int32_t> global = Global();
        ASSERT_GE(global.size(), 4u) << c.counting;
        EXPECT_EQ(global[0], T) << c.counting;
        EXPECT_EQ(global[1], DS) << c.counting;
        EXPECT_EQ(global.back(), DE) << c.counting;
        for (size_t i = 2; i + 1 < global.size(); ++i) EXPECT_EQ(global[i], DG) << c.counting << " " << i;
        EXPECT_TRUE(Of(GESTURE_DOUBLE_TAP + G).empty()) << c.counting;

        const auto taps = Of(T + G);
        ASSERT_EQ(taps.size(), 1u) << c.counting;
        EXPECT_EQ(taps[0]->values.at("tapcount"), 1) << c.counting;
        EXPECT_EQ(taps[0]->values.at("rawposX"), c.tapAt) << c.counting;
        EXPECT_EQ(taps[0]->values.at("rawdiffX"), c.tapDiff) << c.counting;
        // The instance form goes to the pad under the tap's place, though the
        // finger has long left it.
        EXPECT_EQ(InstancesOf(T), std::vector<int32_t>{pad->m_id}) << c.counting;

        const auto starts = Of(DS + G);
        ASSERT_EQ(starts.size(), 1u) << c.counting;
        EXPECT_EQ(starts[0]->values.at("rawstartposX"), c.dragFrom) << c.counting;
        EXPECT_EQ(starts[0]->values.at("rawposX"), c.dragFrom) << c.counting;
        EXPECT_EQ(InstancesOf(DS), std::vector<int32_t>{pad->m_id}) << c.counting;
        EXPECT_EQ(InstancesOf(DE), std::vector<int32_t>{pad->m_id}) << c.counting;
        const auto ends = Of(DE + G);
        ASSERT_EQ(ends.size(), 1u) << c.counting;
        EXPECT_EQ(ends[0]->values.at("isflick"), 0) << c.counting;
        EXPECT_EQ(ends[0]->values.at("rawposX"), 198) << c.counting;
        EXPECT_TRUE(g_IO.gestures.list.empty()) << c.counting;
    }
}

// Two fingers held still for 100 frames (more samples than a touch keeps),
// then one turned around the other 3 degrees a frame: the rotation starts
// once the turn passes 5 degrees within the rotate time, and each frame then
// reports its turn of about -3 degrees, summed up to the end.
TEST_F(Ck38GestSecondPress, FingersHeldLongerThanTheirHistoryStillRotate)
{
    for (int32_t i = 0; i < 100; ++i) Frame({{1, 200, 200}, {2, 300, 200}});
    EXPECT_TRUE(Of(GESTURE_ROTATE_START + GESTURE_GLOBAL_OFFSET).empty());
    for (int32_t d = 3; d <= 30; d += 3) {
        const double r = d * 3.14159265358979 / 180.0;
        Frame({{1, 200, 200},
               {2, static_cast<int32_t>(std::lround(200 + 100 * std::cos(r))),
                static_cast<int32_t>(std::lround(200 + 100 * std::sin(r)))}});
    }
    Frame({});
    Idle(2);
    ASSERT_EQ(Of(GESTURE_ROTATE_START + GESTURE_GLOBAL_OFFSET).size(), 1u);
    const auto turns = Of(GESTURE_ROTATING + GESTURE_GLOBAL_OFFSET);
    ASSERT_GE(turns.size(), 5u);
    double sum = 0;
    for (const GestureSeen* s : turns) {
        EXPECT_NEAR(s->values.at("relativeangle"), -3.0, 0.7);
        sum += s->values.at("relativeangle");
        EXPECT_NEAR(s->values.at("absoluteangle"), sum, 1e-3);
    }
    const auto ends = Of(GESTURE_ROTATE_END + GESTURE_GLOBAL_OFFSET);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_NEAR(ends[0]->values.at("absoluteangle"), sum, 1e-3);
    EXPECT_EQ(ends[0]->values.at("relativeangle"), 0);
}

}  // namespace Ck38Gest
