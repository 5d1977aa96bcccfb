// The mouse delta of the window built-ins as the lock is switched off: what
// the pointer did while locked is not reported again.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "Builtins.h"
#include "InputTestSupport.h"
#include "TestValues.h"

namespace {

using testval::Num;

struct Ck36InMouseUnlock : InputWindow {
    void SetUp() override
    {
        InputWindow::SetUp();
        Function_Free();
        EnterBuiltinArea(BUILTIN_AREA_GRAPHIC);
    }
    void TearDown() override
    {
        Function_Free();
        InputWindow::TearDown();
    }
    static std::pair<double, double> Ck36InDelta()
    {
        return {CallBuiltinResult("window_mouse_get_delta_x", {}), CallBuiltinResult("window_mouse_get_delta_y", {})};
    }
};

// The locked pointer moved by the player and put back to the centre (160,
// 120 of the 320 x 240 window) by the game, then the lock let go: a mouse held
// still reports no movement, and a move is measured from the centre.
TEST_F(Ck36InMouseUnlock, TheMoveBackToTheCentreIsNotThePlayers)
{
    Push(Focus(true));
    Push(Motion(200, 100));
    Step();
    CallBuiltinNumbers("window_mouse_set_locked", {1});
    for (int i = 0; i < 12; ++i) Step();  // past the steps that report nothing
    Push(Motion(190, 130));
    Step();
    EXPECT_EQ(Ck36InDelta(), std::make_pair(30.0, 10.0));

    CallBuiltinNumbers("window_mouse_set_locked", {0});
    Step();
    EXPECT_EQ(Ck36InDelta(), std::make_pair(0.0, 0.0));
    Push(Motion(165, 118));
    Step();
    EXPECT_EQ(Ck36InDelta(), std::make_pair(5.0, -2.0));
    Step();
    EXPECT_EQ(Ck36InDelta(), std::make_pair(0.0, 0.0));
}

}  // namespace
