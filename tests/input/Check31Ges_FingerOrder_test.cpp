// Gestures seen by game code when fingers leave in either order, when a third
// finger waits for a pinch to end, and when a drag ends over another instance.
#include "GestureGame.h"

using namespace gesturetest;

namespace {

struct Check31GesFingerOrder : GestureGame {
    // Device 1 stays at (100, 100) while device 2 comes towards it from
    // (300, 100): a pinch starts and narrows.
    void StartPinch()
    {
        Frame({{1, 100, 100}, {2, 300, 100}});
        for (int32_t x : {290, 280, 270, 260}) Frame({{1, 100, 100}, {2, x, 100}});
        ASSERT_EQ(Of(GESTURE_PINCH_START + GESTURE_GLOBAL_OFFSET).size(), 1u);
    }
};

// Whichever finger lifts first, the pinch ends in that frame with scales 1
// and both fingers where they were last held; nothing of it follows.
TEST_F(Check31GesFingerOrder, EitherFingerLiftedEndsThePinchWhereItWasLastHeld)
{
    for (int32_t lifted : {1, 2}) {
        Gesture_FreeAll();
        s_gesturesSeen.clear();
        StartPinch();
        Frame({{1, 100, 100}, {2, 250, 100}});
        if (lifted == 1) Frame({{2, 240, 100}});
        else Frame({{1, 100, 100}});
        const auto ends = Of(GESTURE_PINCH_END + GESTURE_GLOBAL_OFFSET);
        ASSERT_EQ(ends.size(), 1u) << lifted;
        const auto& v = ends[0]->values;
        EXPECT_EQ(v.at("touch1"), 1) << lifted;
        EXPECT_EQ(v.at("touch2"), 2) << lifted;
        EXPECT_EQ(v.at("rawposX1"), 100) << lifted;
        EXPECT_EQ(v.at("rawposX2"), lifted == 1 ? 240 : 250) << lifted;
        EXPECT_EQ(v.at("rawmidpointX"), 190) << lifted;  // fixed where the pinch began
        EXPECT_EQ(v.at("relativescale"), 1) << lifted;
        EXPECT_EQ(v.at("absolutescale"), 1) << lifted;
        const size_t seen = s_gesturesSeen.size();
        for (int32_t x : {230, 220, 210}) Frame({{lifted == 1 ? 2 : 1, x, 100}});
        for (size_t i = seen; i < s_gesturesSeen.size(); ++i) {
            const int32_t kind = s_gesturesSeen[i].sub % GESTURE_GLOBAL_OFFSET;
            EXPECT_TRUE(kind < GESTURE_PINCH_START || kind > GESTURE_PINCH_END) << lifted << " kind " << kind;
        }
        Idle(12);
    }
}

// A third finger moving away from the first while those two pinch shares one
// touch with the pinch and starts none; once the second finger lifts, the
// first and third make a pair of their own.
TEST_F(Check31GesFingerOrder, AThirdFingerPinchesOnceThePinchItSharedATouchWithEnds)
{
    Frame({{1, 100, 100}, {2, 300, 100}, {3, 500, 500}});
    for (int32_t x : {290, 280, 270, 260}) Frame({{1, 100, 100}, {2, x, 100}, {3, 800 - x, 500}});
    ASSERT_EQ(Of(GESTURE_PINCH_START + GESTURE_GLOBAL_OFFSET).size(), 1u);
    Frame({{1, 100, 100}, {3, 550, 500}});
    ASSERT_EQ(Of(GESTURE_PINCH_END + GESTURE_GLOBAL_OFFSET).size(), 1u);
    for (int32_t x : {560, 570, 580}) Frame({{1, 100, 100}, {3, x, 500}});
    const auto starts = Of(GESTURE_PINCH_START + GESTURE_GLOBAL_OFFSET);
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(starts[1]->values.at("touch1"), 1);
    EXPECT_EQ(starts[1]->values.at("touch2"), 3);
    const auto outs = Of(GESTURE_PINCH_OUT + GESTURE_GLOBAL_OFFSET);
    ASSERT_FALSE(outs.empty());
    for (const GestureSeen* s : outs) EXPECT_GT(s->values.at("relativescale"), 1.0);
    EXPECT_TRUE(Of(GESTURE_PINCH_IN + GESTURE_GLOBAL_OFFSET).size() == 2u);  // only the first pair's
}

// A drag whose fast release lies over another instance: that instance gets
// the Flick (collected where the finger left) but none of the drag's other
// events, which stay with the instance under the start.
TEST_F(Check31GesFingerOrder, AFlickReachesTheInstanceUnderTheReleaseAndOnlyIt)
{
    CInstance* target = Create(0, 200, 100);
    target->m_spriteIndex = 0;
    for (int32_t i = 0; i < 12; ++i) Frame({{0, 100, 100}});
    for (int32_t x = 120; x <= 200; x += 20) Frame({{0, x, 100}});
    Frame({});
    const auto at = [this](int32_t kind) {
        std::vector<int32_t> ids;
        for (const GestureSeen* s : Of(kind)) ids.push_back(s->instance);
        return ids;
    };
    EXPECT_EQ(at(GESTURE_DRAG_START), std::vector<int32_t>{pad->m_id});
    EXPECT_EQ(at(GESTURE_DRAGGING), std::vector<int32_t>(5, pad->m_id));
    EXPECT_EQ(at(GESTURE_DRAG_END), std::vector<int32_t>{pad->m_id});
    EXPECT_EQ(at(GESTURE_FLICK), (std::vector<int32_t>{pad->m_id, target->m_id}));
    ASSERT_EQ(Of(GESTURE_DRAG_END)[0]->values.at("isflick"), 1);
}

}  // namespace
