// The frame clock of a game run by the runner as game code changes its speed.
#include <gtest/gtest.h>

#include <vector>

#include "Builtins.h"
#include "RunnerRoomGame.h"
#include "TestValues.h"
#include "core/Variable_BuiltIn.h"

namespace {

using testval::Num;

struct Check17RunFrameClock : runnerroom::RunnerRoomGameTest {
    static double Check17Run_RoomSpeed()
    {
        RValue r;
        RValue_InitUnset(&r);
        Variable_GetBuiltIn(nullptr, Variable_BuiltIn_Find("room_speed"), NO_ARRAY_INDEX, &r);
        const double speed = r.val;
        RValue_Release(&r);
        return speed;
    }
};

}  // namespace

// Unpaced (speed 0), room_speed is the rate the frames run at. The first
// frame after the change measured its length from time 0, not from the frame
// before it, and room_speed read as a rate near none (a thousandth of a frame
// a second here, ever less as the process runs on), speeding every layer
// animation of that step by as much. Unmeasured, it reads as 30.
TEST_F(Check17RunFrameClock, TheFirstUnpacedFrameKeepsAPlausibleRate)
{
    Step(3);
    ASSERT_EQ(Check17Run_RoomSpeed(), 60.0);
    clock.now = 1000000000;  // the process has run for a while
    RValue ignored = CallBuiltin("game_set_speed", {Num(0), Num(0)});
    RValue_Release(&ignored);
    std::vector<double> seen;
    for (int i = 0; i < 3; ++i) {
        clock.now += 10000;  // each frame's work takes 10 ms
        Step(1);
        seen.push_back(Check17Run_RoomSpeed());
    }
    EXPECT_EQ(seen[0], 30.0) << "the first unpaced frame";
    EXPECT_EQ(seen[1], 100.0);
    EXPECT_EQ(seen[2], 100.0);
}
