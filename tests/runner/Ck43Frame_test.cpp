// The frame loop while the debugger link holds the game: frames keep their
// pace and are counted, but no game step runs until the game is let go.
#include <gtest/gtest.h>

#include "RunnerRoomGame.h"
#include "core/RValue.h"
#include "core/Variable_BuiltIn.h"
#include "runner/Run_Frame.h"
#include "runner/Run_State.h"

namespace Ck43Frame {

struct Ck43FrameHeld : runnerroom::RunnerRoomGameTest {
    static double Ck43Frame_Read(const char* name)
    {
        RValue r;
        RValue_InitUnset(&r);
        Variable_GetBuiltIn(nullptr, Variable_BuiltIn_Find(name), NO_ARRAY_INDEX, &r);
        const double v = r.val;
        RValue_Release(&r);
        return v;
    }
};

TEST_F(Ck43FrameHeld, HeldFramesKeepThePaceAndRunNoStep)
{
    constexpr int64_t kPeriod = 1000000 / 60;
    Step(3);
    ASSERT_EQ(Ck43Frame_Read("delta_time"), double(kPeriod));
    const int64_t lastStep = g_RunState.frame.lastStepTime;
    const int32_t counted = g_RunState.frame.framesThisSecond;

    g_RunState.frame.debuggerPaused = true;
    const int64_t before = clock.now;
    Step(4);
    g_RunState.frame.debuggerPaused = false;
    EXPECT_EQ(clock.now - before, 4 * kPeriod) << "held frames wait their period";
    EXPECT_EQ(g_RunState.frame.lastStepTime, lastStep) << "no step ran";
    EXPECT_EQ(Ck43Frame_Read("delta_time"), double(kPeriod));
    EXPECT_EQ(g_RunState.frame.framesThisSecond, counted + 4) << "held frames are counted";

    // Let go: the next step's delta_time spans the held frames too.
    Step(1);
    EXPECT_EQ(Ck43Frame_Read("delta_time"), double(5 * kPeriod));
    Step(1);
    EXPECT_EQ(Ck43Frame_Read("delta_time"), double(kPeriod));
}

}  // namespace Ck43Frame
