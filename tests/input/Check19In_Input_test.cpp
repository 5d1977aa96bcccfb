// Input faults found from outside: keys, text and buttons fed through the
// window as SDL gives them, one input step per frame, read back through the
// built-ins and the variables' accessors.
#include <SDL.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "Builtins.h"
#include "InputTestSupport.h"
#include "TestValues.h"
#include "core/IBuffer.h"
#include "input/Function_Input.h"
#include "input/IO_Main.h"
#include "input/IO_PauseEvent.h"
#include "input/IO_State.h"
#include "input/IO_VirtualKeys.h"

namespace {

using testval::Num;

struct Check19InKeys : InputBuiltinsWindow {
    static double Check19In_Real(const char* name, std::vector<RValue> args)
    {
        RValue r = CallBuiltin(name, std::move(args));
        const double v = (r.kind & KIND_MASK) == VALUE_NUMBER ? r.val : 0.0;
        RValue_Release(&r);
        return v;
    }
    static void Check19In_Type(const char* utf8)
    {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        e.text.windowID = WindowId();
        std::snprintf(e.text.text, sizeof e.text.text, "%s", utf8);
        Push(e);
    }
};

// Text typed before the process's first step (while the game starts up) is
// replaced by the frame's empty string at that step; the length goes with
// it, so what is typed afterwards is seen, and Backspace takes it again.
TEST_F(Check19InKeys, TextTypedBeforeTheFirstStepLeavesNoHiddenLength)
{
    IO_ResetFirstStep();
    Check19In_Type("abc");
    ProcessMessages();
    IO_StartStep();
    EXPECT_STREQ(IO_GetKeyboardString(), "");
    EXPECT_EQ(g_IO.keyboardStringLength, 0);
    Check19In_Type("xy");
    Step();
    EXPECT_STREQ(IO_GetKeyboardString(), "xy");
    Push(Key(true, SDL_SCANCODE_BACKSPACE));
    Push(Key(false, SDL_SCANCODE_BACKSPACE));
    Step();
    EXPECT_STREQ(IO_GetKeyboardString(), "x");
}

// Holding A, then B long enough for B to repeat: releasing B gives
// keyboard_key back to A, which is still held, and releasing A then gives 0.
TEST_F(Check19InKeys, TheCurrentKeyReturnsToTheHeldOneAfterTheOtherRepeats)
{
    Push(Key(true, SDL_SCANCODE_A));
    Step();
    Push(Key(true, SDL_SCANCODE_B));
    Step();
    for (int32_t i = 0; i < 2; ++i) {
        Push(Key(true, SDL_SCANCODE_B, true));
        Step();
    }
    EXPECT_EQ(IO_GetKeyboardKey(), 'B');
    Push(Key(false, SDL_SCANCODE_B));
    Step();
    EXPECT_EQ(Check19In_Real("keyboard_check", {Num('A')}), 1.0);
    EXPECT_EQ(IO_GetKeyboardKey(), 'A');
    Push(Key(false, SDL_SCANCODE_A));
    Step();
    EXPECT_EQ(IO_GetKeyboardKey(), 0);
}

// Both Shift keys held, one let go: Shift and the side still down stay held
// and nothing is released but that side; letting go of the other releases
// Shift.
TEST_F(Check19InKeys, OneOfTwoShiftKeysLetGoKeepsShiftHeld)
{
    constexpr int32_t kShift = 0x10, kLeft = 0xA0, kRight = 0xA1;
    Push(Key(true, SDL_SCANCODE_LSHIFT));
    Step();
    Push(Key(true, SDL_SCANCODE_RSHIFT));
    Step();
    Push(Key(false, SDL_SCANCODE_LSHIFT));
    Step();
    EXPECT_EQ(Check19In_Real("keyboard_check", {Num(kShift)}), 1.0);
    EXPECT_EQ(Check19In_Real("keyboard_check", {Num(kRight)}), 1.0);
    EXPECT_EQ(Check19In_Real("keyboard_check_released", {Num(kShift)}), 0.0);
    EXPECT_EQ(Check19In_Real("keyboard_check_released", {Num(kRight)}), 0.0);
    EXPECT_EQ(Check19In_Real("keyboard_check", {Num(kLeft)}), 0.0);
    EXPECT_EQ(Check19In_Real("keyboard_check_released", {Num(kLeft)}), 1.0);
    Push(Key(false, SDL_SCANCODE_RSHIFT));
    Step();
    EXPECT_EQ(Check19In_Real("keyboard_check", {Num(kShift)}), 0.0);
    EXPECT_EQ(Check19In_Real("keyboard_check_released", {Num(kShift)}), 1.0);
    EXPECT_EQ(Check19In_Real("keyboard_check_released", {Num(kRight)}), 1.0);
}

// A game loaded while the mouse rests on a virtual key: the loaded table has
// another key in that slot, away from the pointer. It is not released for
// the key it replaced (it was never pressed), and a loaded key under the
// pointer is pressed afresh.
TEST_F(Check19InKeys, VirtualKeysLoadedUnderAPointerStartUntouched)
{
    // The saved table: 'B' in slot 0, far from the pointer; 'C' in slot 1 under it.
    const double b = Check19In_Real("virtual_key_add", {Num(200), Num(200), Num(20), Num(20), Num('B')});
    const double c = Check19In_Real("virtual_key_add", {Num(0), Num(0), Num(50), Num(50), Num('C')});
    ASSERT_EQ(b, 1.0);
    ASSERT_EQ(c, 2.0);
    IBuffer saved(64, buffer_grow, 1);
    IO_SaveVirtualKeys(&saved);
    // The live table: 'A' in slot 0 and 'C' in slot 1, both under the held button.
    Check19In_Real("virtual_key_delete", {Num(b)});
    ASSERT_EQ(Check19In_Real("virtual_key_add", {Num(0), Num(0), Num(50), Num(50), Num('A')}), 1.0);
    Push(Button(true, SDL_BUTTON_LEFT, 10, 10));
    Step();
    Step();
    ASSERT_EQ(Check19In_Real("keyboard_check", {Num('A')}), 1.0);
    ASSERT_EQ(Check19In_Real("keyboard_check", {Num('C')}), 1.0);

    saved.Seek(0, 0);
    ASSERT_TRUE(IO_LoadVirtualKeys(&saved));
    Step();
    EXPECT_EQ(Check19In_Real("keyboard_check_released", {Num('B')}), 0.0);
    EXPECT_EQ(Check19In_Real("keyboard_check_pressed", {Num('C')}), 1.0);
    EXPECT_EQ(Check19In_Real("keyboard_check", {Num('A')}), 0.0);
    Step();
    EXPECT_EQ(Check19In_Real("keyboard_check", {Num('C')}), 1.0);
    Push(Button(false, SDL_BUTTON_LEFT, 10, 10));
    Step();
    EXPECT_EQ(Check19In_Real("keyboard_check_released", {Num('C')}), 1.0);
}

// The window losing the focus asks for a pause event at the next step. Lost
// as a game ends, the request belongs to that game: the next one (its input
// state made afresh) starts unpaused, with no pause line on the console.
TEST_F(Check19InKeys, APauseAskedAsTheGameEndsIsNotTheNextGames)
{
    Push(Focus(false));
    ProcessMessages();
    PauseEvent_Update();
    ASSERT_TRUE(PauseEvent_IsActive());  // within one game it lasts a step
    PauseEvent_Update();
    ASSERT_FALSE(PauseEvent_IsActive());

    Push(Focus(false));
    ProcessMessages();
    Input_ResetAll();  // the next game's start
    consoles.error.Clear();
    PauseEvent_Update();
    EXPECT_FALSE(PauseEvent_IsActive());
    EXPECT_STREQ(consoles.error.Text(), "");
}

}  // namespace
