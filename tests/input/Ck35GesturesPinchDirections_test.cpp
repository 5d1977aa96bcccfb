// Which movements of two fingers start a pinch: a finger going straight
// towards or away from the other does, alone or with the other going the
// opposite way; sideways movements and the two going the same way do not,
// nor does a turn (those are rotations).
#include "GestureGame.h"

using namespace gesturetest;

namespace {

struct Ck35GesturesPinch : GestureGame {
    size_t Count(int32_t kind) const { return Of(kind + GESTURE_GLOBAL_OFFSET).size(); }
};

struct Ck35GesturesPinchCase {
    const char* what;
    int32_t ax, ay, bx, by;  // pixels a frame of the finger at (200, 200) and the one at (300, 200)
    size_t in, out;          // PinchIn and PinchOut seen; none of either: no pinch
};

// Six frames, 5 pixels a frame (0.26 inch in all at 96 dpi): the third frame
// takes a finger past the pinch distance and starts the pinch, the fourth
// raises PinchStart, the fifth and sixth one PinchIn or PinchOut each.
constexpr Ck35GesturesPinchCase kCk35GesturesPinchCases[] = {
    {"the second going away", 0, 0, 5, 0, 0, 2},
    {"the first coming towards", 5, 0, 0, 0, 2, 0},
    {"the first going away", -5, 0, 0, 0, 0, 2},
    {"both apart", -5, 0, 5, 0, 0, 2},
    {"both together", 5, 0, -5, 0, 2, 0},
    {"the second sideways", 0, 0, 0, 5, 0, 0},
    {"both sideways, opposite ways", 0, 5, 0, -5, 0, 0},
    {"both the same way", 5, 0, 5, 0, 0, 0},
};

TEST_F(Ck35GesturesPinch, OnlyMovementsAlongTheLineBetweenTheFingersPinch)
{
    for (const Ck35GesturesPinchCase& c : kCk35GesturesPinchCases) {
        SCOPED_TRACE(c.what);
        s_gesturesSeen.clear();
        for (int32_t i = 0; i < 6; ++i)
            Frame({{1, 200 + c.ax * i, 200 + c.ay * i}, {2, 300 + c.bx * i, 200 + c.by * i}});
        Frame({});
        const size_t pinched = c.in + c.out > 0 ? 1 : 0;
        EXPECT_EQ(Count(GESTURE_PINCH_START), pinched);
        EXPECT_EQ(Count(GESTURE_PINCH_IN), c.in);
        EXPECT_EQ(Count(GESTURE_PINCH_OUT), c.out);
        EXPECT_EQ(Count(GESTURE_PINCH_END), pinched);
        // Too short for a rotation: the walk back does not cover the rotate time.
        EXPECT_EQ(Count(GESTURE_ROTATE_START), 0u);
        Idle(20);
        EXPECT_TRUE(g_IO.gestures.list.empty());
    }
}

}  // namespace
