// Gesture cases of the recognisers' thresholds seen from game code: a finger
// creeping below the drag distance, a second press away from a tap with tap
// counting off, and two fingers moving together.
#include "GestureGame.h"

using namespace gesturetest;

namespace {

struct Check29Gest_Fingers : GestureGame {};

// A drag starts at once when one frame's step is past the drag distance
// (0.1 inch, 9.6 pixels at 96 DPI), and only once the drag time (0.16 s, ten
// frames) has passed when every step is below it; it starts at the press.
TEST_F(Check29Gest_Fingers, ADragStartsByDistanceOrElseByTime)
{
    struct Case {
        int32_t step;       // pixels a frame
        int32_t dragFrame;  // the frame after the press that raises DragStart
    };
    for (const Case& c : {Case{2, 10}, Case{10, 1}}) {
        Gesture_FreeAll();
        s_gesturesSeen.clear();
        Frame({{0, 100, 100}});
        for (int32_t i = 1; i <= c.dragFrame; ++i) {
            ASSERT_TRUE(Global().empty()) << c.step << " px, frame " << i;
            Frame({{0, 100 + i * c.step, 100}});
        }
        ASSERT_EQ(Global(), std::vector<int32_t>{GESTURE_DRAG_START}) << c.step;
        const auto& start = Of(GESTURE_DRAG_START + GESTURE_GLOBAL_OFFSET)[0]->values;
        EXPECT_EQ(start.at("rawposX"), 100) << c.step;
        EXPECT_EQ(start.at("rawdiffX"), 0) << c.step;
        Frame({});
        Idle(2);
    }
}

// Without tap counting a second press farther than the double-tap distance
// reports the first tap there and then, where the new press is; the new press
// is a tap of its own, reported once the double-tap time has passed.
TEST_F(Check29Gest_Fingers, WithoutCountingAPressElsewhereReportsTheTapAtIt)
{
    g_IO.gestures.settings.tapCount = false;
    Frame({{0, 100, 100}});
    Frame({});
    Frame({{0, 200, 100}});
    const auto first = Of(GESTURE_TAP + GESTURE_GLOBAL_OFFSET);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0]->values.at("rawposX"), 200);
    EXPECT_EQ(first[0]->values.at("rawstartposX"), 100);
    EXPECT_EQ(first[0]->values.at("tapcount"), 1);
    EXPECT_TRUE(Of(GESTURE_TAP).empty());  // collected at the new press, away from the pad
    Frame({});
    Idle(10);
    const auto taps = Of(GESTURE_TAP + GESTURE_GLOBAL_OFFSET);
    ASSERT_EQ(taps.size(), 2u);
    EXPECT_EQ(taps[1]->values.at("rawstartposX"), 200);
    EXPECT_TRUE(Of(GESTURE_DOUBLE_TAP + GESTURE_GLOBAL_OFFSET).empty());
}

// Two fingers dragged one behind the other along the line through them: the
// leading one moves away from the other and the trailing one towards it, but
// both go the same way (not more than 135 degrees apart), so no pinch starts,
// and with their direction kept no rotation either.
TEST_F(Check29Gest_Fingers, TwoFingersMovingTogetherStartNeitherPinchNorRotate)
{
    for (int32_t x = 100; x <= 400; x += 10) Frame({{1, x, 100}, {2, x + 100, 100}});
    Frame({});
    for (int32_t kind : {GESTURE_PINCH_START, GESTURE_ROTATE_START})
        EXPECT_TRUE(Of(kind + GESTURE_GLOBAL_OFFSET).empty()) << kind;
    EXPECT_EQ(Of(GESTURE_DRAG_START + GESTURE_GLOBAL_OFFSET).size(), 2u);  // one drag for each finger
}

}  // namespace
