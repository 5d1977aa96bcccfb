// A virtual key the mouse holds down when the window loses the focus: the
// button's up may never reach the window, so the key goes up with it.
#include "InputTestSupport.h"
#include "TestValues.h"

namespace {

using testval::Num;

struct Check23Input_FocusLoss : InputBuiltinsWindow {};

TEST_F(Check23Input_FocusLoss, AMouseHeldVirtualKeyGoesUpAndHoveringDoesNotPressIt)
{
    ASSERT_EQ(CallBuiltin("virtual_key_add", {Num(0), Num(0), Num(100), Num(100), Num('Z')}).val, 1);
    Push(Motion(10, 10));
    Push(Button(true, SDL_BUTTON_LEFT, 10, 10));
    Step();
    Step();
    ASSERT_TRUE(IO_KeyDown('Z'));

    // The focus goes with the button still down; its up is never seen.
    Push(Focus(false));
    Step();
    EXPECT_FALSE(IO_ButtonDown(1, 0));
    EXPECT_FALSE(IO_KeyDown('Z'));
    EXPECT_TRUE(IO_KeyReleased('Z'));
    Step();
    EXPECT_FALSE(IO_KeyDown('Z'));
    EXPECT_FALSE(IO_KeyReleased('Z'));

    // Back in the window, passing over the key with no button held presses nothing.
    Push(Focus(true));
    for (const auto& [x, y] : {std::pair{200, 200}, std::pair{20, 20}, std::pair{30, 30}}) {
        Push(Motion(x, y));
        Step();
        EXPECT_FALSE(IO_KeyDown('Z')) << x;
        EXPECT_FALSE(IO_KeyPressed('Z')) << x;
    }

    // A new click on it does.
    Push(Button(true, SDL_BUTTON_LEFT, 30, 30));
    Step();
    EXPECT_TRUE(IO_KeyPressed('Z'));
    Step();
    EXPECT_TRUE(IO_KeyDown('Z'));
}

// A finger's slot is not the mouse's: the focus going leaves a touch on a key alone.
TEST_F(Check23Input_FocusLoss, ATouchOnAKeyStaysDown)
{
    ASSERT_EQ(CallBuiltin("virtual_key_add", {Num(0), Num(0), Num(100), Num(100), Num('X')}).val, 1);
    Push(Finger(SDL_FINGERDOWN, 3, 0.1f, 0.1f));
    Step();
    Step();
    ASSERT_TRUE(IO_KeyDown('X'));
    Push(Focus(false));
    Step();
    EXPECT_TRUE(IO_KeyDown('X'));
    Push(Finger(SDL_FINGERUP, 3, 0.1f, 0.1f));
    Step();
    EXPECT_FALSE(IO_KeyDown('X'));
    EXPECT_TRUE(IO_KeyReleased('X'));
}

}  // namespace
