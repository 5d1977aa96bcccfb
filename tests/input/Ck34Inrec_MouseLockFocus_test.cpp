// The locked mouse's delta while the game window is in the background and
// when it comes back: the pointer is the game's only while it has the focus.
#include <SDL.h>

#include <utility>
#include <vector>

#include "Builtins.h"
#include "InputTestSupport.h"
#include "TestValues.h"

namespace {

using testval::Num;

struct Ck34InrecMouseLock : InputWindow {
    void SetUp() override
    {
        InputWindow::SetUp();
        Function_Free();
        EnterBuiltinArea(BUILTIN_AREA_GRAPHIC);
    }
    void TearDown() override
    {
        Real("window_mouse_set_locked", {Num(0)});
        Function_Free();
        InputWindow::TearDown();
    }
    static double Real(const char* name, std::vector<RValue> args = {})
    {
        RValue r = CallBuiltin(name, std::move(args));
        const double v = (r.kind & KIND_MASK) == VALUE_NUMBER || (r.kind & KIND_MASK) == VALUE_BOOL ? r.val : -1000.0;
        RValue_Release(&r);
        return v;
    }
    static std::pair<double, double> Delta()
    {
        return {Real("window_mouse_get_delta_x"), Real("window_mouse_get_delta_y")};
    }
};

// In the background the pointer is left where the player puts it, so it
// gives the game no movement: a pointer held still there is not the same
// delta again every step. Back in the foreground the pointer is put back to
// the centre, and the way it came from the other windows is no movement
// either; from then on moves count from the centre again.
TEST_F(Ck34InrecMouseLock, NoMovementIsReportedFromThePointersPlaceOutsideTheGame)
{
    Push(Focus(true));
    Step();
    Real("window_mouse_set_locked", {Num(1)});
    for (int i = 0; i < 10; ++i) Step();  // the lock's skipped steps
    Push(Motion(170, 125));               // the centre of the 320 x 240 window is (160, 120)
    Step();
    EXPECT_EQ(Delta(), std::make_pair(10.0, 5.0));

    // The player leaves the window with the pointer at (300, 200).
    Push(Motion(300, 200));
    Push(Focus(false));
    for (int i = 0; i < 3; ++i) {
        Step();
        EXPECT_EQ(Delta(), std::make_pair(0.0, 0.0)) << "in the background, step " << i;
    }
    // It comes back at (250, 50).
    Push(Motion(250, 50));
    Push(Focus(true));
    Step();
    EXPECT_EQ(Delta(), std::make_pair(0.0, 0.0)) << "the step the focus came back";
    Push(Motion(165, 118));
    Step();
    EXPECT_EQ(Delta(), std::make_pair(5.0, -2.0));
    Step();
    EXPECT_EQ(Delta(), std::make_pair(0.0, 0.0));
}

}  // namespace
