// The vertical-blank wait measures a frame by the frame loop's rate: a game
// at 30 frames a second whose present comes 20 ms after the last is early,
// not late, and (with no output to wait on here) goes back to sleep pacing;
// measured by 60 frames a second it would be shown at once, twice as often.
#include <gtest/gtest.h>

#include "../runner/RoomGame.h"
#include "ConsoleCapture.h"
#include "platform/Timing.h"
#include "platform/Window_State.h"
#include "window/Graphics_Display.h"
#include "window/Graphics_WindowState.h"

namespace {

class Check17WinPacing : public roomtest::TwoRoomGameTest {
protected:
    void TearDown() override
    {
        g_GR_Window.pacing = GR_PacingState{};
        roomtest::TwoRoomGameTest::TearDown();
    }
};

TEST_F(Check17WinPacing, AFrameIsMeasuredByTheRoomSpeed)
{
    objtest::ObjectDef a("obj_a", -1, {});
    ASSERT_NO_FATAL_FAILURE(LoadRooms({a, a}));
    Run_Start();
    ConsoleCapture consoles;
    Run_Frame();  // room 0 runs at 30 frames a second

    GR_PacingState& pacing = g_GR_Window.pacing;
    pacing.sleepTiming = pacing.vsyncTimingFailed = false;
    pacing.vblanksPerFrame = 2;
    pacing.timingDrift = 0;
    DisplayChangeCountdown = 0;
    pacing.lastPresentTime = Timing_Time() - 20000;
    EXPECT_FALSE(GR_D3D_WaitForVSync());
    EXPECT_TRUE(pacing.vsyncTimingFailed) << "a frame 20 ms after the last taken as late";
}

}  // namespace
