// A close request whose quit a pump inside the frame takes (the first
// present pumps the window's messages while it shows the window) ends the
// run as one the frame loop takes itself. The quit was eaten there and the
// game ran on after printing its game end.
#include <gtest/gtest.h>

#include <string>

#include "RunnerRoomGame.h"
#include "platform/Window_State.h"
#include "runner/Run_Main.h"
#include "sys/window/SysWindow.h"
#include "sys/window/WindowMessages.h"

using namespace runnerroom;

namespace {

struct Check21Run_QuitInFrame : RunnerRoomGameTest {};

TEST_F(Check21Run_QuitInFrame, AQuitTakenByAPumpInsideTheFrameEndsTheRun)
{
    ASSERT_TRUE(Run_Step());
    SysWindow_PostMessage(true, WM_CLOSE, 0, 0);
    // The window's close handled, then its quit taken, by pumps the frame
    // loop does not see (as the first present's are).
    WindowState_PumpMessages();
    WindowState_PumpMessages();
    EXPECT_NE(std::string(consoles.release.Text()).find("###game_end###"), std::string::npos);
    EXPECT_FALSE(Run_Step());
}

}  // namespace
