// The locked mouse's delta read through the window built-ins, with the
// pointer moved as the game window moves it (the window system may report
// no motion for that move).
#include <SDL.h>

#include <utility>
#include <vector>

#include "Builtins.h"
#include "InputTestSupport.h"
#include "TestValues.h"

namespace {

using testval::Num;

struct Check28Rec_MouseLock : InputWindow {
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

// After the skipped steps a mouse held still reports no movement, and a move
// is reported once, measured from the centre the pointer was put back to.
TEST_F(Check28Rec_MouseLock, AStillMouseReportsNoDeltaAfterTheSkippedSteps)
{
    Push(Focus(true));
    Push(Motion(200, 100));
    Step();
    Real("window_mouse_set_locked", {Num(1)});
    for (int i = 0; i < 10; ++i) {
        Step();
        EXPECT_EQ(Delta(), std::make_pair(0.0, 0.0)) << "skipped step " << i;
    }
    for (int i = 0; i < 3; ++i) {
        Step();
        EXPECT_EQ(Delta(), std::make_pair(0.0, 0.0)) << "still, step " << i;
    }
    Push(Motion(170, 125));  // the centre of the 320 x 240 window is (160, 120)
    Step();
    EXPECT_EQ(Delta(), std::make_pair(10.0, 5.0));
    Step();
    EXPECT_EQ(Delta(), std::make_pair(0.0, 0.0));
    Real("window_mouse_set_locked", {Num(0)});
}

// The pointer is put back to the centre only while the game has the focus:
// in the background it is left where the player moves it in other windows.
TEST_F(Check28Rec_MouseLock, ThePointerIsLeftAloneWithoutTheFocus)
{
    static int32_t s_moves = 0;
    s_moves = 0;
    g_IOStepHooks.setMousePosition = [](int32_t x, int32_t y) {
        EXPECT_EQ(x, 160);
        EXPECT_EQ(y, 120);
        ++s_moves;
    };
    Push(Focus(true));
    Step();
    Real("window_mouse_set_locked", {Num(1)});
    Step();
    EXPECT_EQ(s_moves, 1);
    Push(Focus(false));
    Step();
    const int32_t movesAtFocusLoss = s_moves;
    for (int i = 0; i < 3; ++i) Step();
    EXPECT_EQ(s_moves, movesAtFocusLoss);
    Push(Focus(true));
    Step();
    EXPECT_EQ(s_moves, movesAtFocusLoss + 1);
    Real("window_mouse_set_locked", {Num(0)});
    g_IOStepHooks.setMousePosition = nullptr;
}

}  // namespace
