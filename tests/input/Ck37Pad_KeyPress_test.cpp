// Keys a script presses with keyboard_key_press, as the game sees them: in
// the key tables and, for keys that give a character, in keyboard_string.
#include <string>
#include <vector>

#include "Builtins.h"
#include "InputTestSupport.h"
#include "TestValues.h"
#include "input/IO_State.h"

namespace Ck37Pad {

using testval::Num;

struct KeyPressText : InputBuiltinsWindow {
    void SetUp() override
    {
        InputBuiltinsWindow::SetUp();
        SDL_SetModState(KMOD_NONE);
        IO_SetKeyboardString("");
    }
    void TearDown() override
    {
        SDL_SetModState(KMOD_NONE);
        InputBuiltinsWindow::TearDown();
    }
    static void Tap(int32_t key)
    {
        RValue r = CallBuiltin("keyboard_key_press", {Num(key)});
        RValue_Release(&r);
        r = CallBuiltin("keyboard_key_release", {Num(key)});
        RValue_Release(&r);
    }
};

// A letter types as the keyboard would: lower case, upper case with Shift or
// Caps Lock; digits, space and the keypad's characters as they are.
TEST_F(KeyPressText, PressedKeysTypeTheirCharacters)
{
    Tap('H');
    Tap('I');
    Tap(VK_SPACE);
    Tap('7');
    Step();
    EXPECT_STREQ(IO_GetKeyboardString(), "hi 7");
    EXPECT_EQ(IO_GetLastChar(), '7');

    SDL_SetModState(KMOD_SHIFT);
    Tap('Q');
    SDL_SetModState(KMOD_CAPS);
    Tap('W');
    SDL_SetModState(static_cast<SDL_Keymod>(KMOD_CAPS | KMOD_SHIFT));
    Tap('E');
    SDL_SetModState(KMOD_NONE);
    Tap(VK_NUMPAD0 + 4);
    Tap(VK_ADD);
    Step();
    EXPECT_STREQ(IO_GetKeyboardString(), "hi 7QWe4+");

    // Shift held by the script types capitals, as a held Shift key does.
    RValue r = CallBuiltin("keyboard_key_press", {Num(VK_SHIFT)});
    RValue_Release(&r);
    Tap('R');
    r = CallBuiltin("keyboard_key_release", {Num(VK_SHIFT)});
    RValue_Release(&r);
    Tap('T');
    Step();
    EXPECT_STREQ(IO_GetKeyboardString(), "hi 7QWe4+Rt");

    // A backspace still takes the last character, once.
    Tap(VK_BACK);
    Step();
    EXPECT_STREQ(IO_GetKeyboardString(), "hi 7QWe4+R");
}

// Keys that give no character, Ctrl or Alt held, and releases type nothing.
TEST_F(KeyPressText, KeysWithoutCharacterTypeNothing)
{
    for (int32_t key : {VK_LEFT, VK_F1, VK_SHIFT, VK_CONTROL, VK_INSERT, VK_DELETE}) Tap(key);
    SDL_SetModState(KMOD_LCTRL);
    Tap('C');
    SDL_SetModState(KMOD_LALT);
    Tap('F');
    SDL_SetModState(KMOD_NONE);
    // Ctrl held by the script makes a shortcut too.
    RValue held = CallBuiltin("keyboard_key_press", {Num(VK_CONTROL)});
    RValue_Release(&held);
    Tap('V');
    held = CallBuiltin("keyboard_key_release", {Num(VK_CONTROL)});
    RValue_Release(&held);
    RValue r = CallBuiltin("keyboard_key_release", {Num('Z')});
    RValue_Release(&r);
    Step();
    EXPECT_STREQ(IO_GetKeyboardString(), "");
    // The keys themselves still went down.
    EXPECT_EQ(CallBuiltinResult("keyboard_check_released", {Num('F')}), 1);
}

}  // namespace Ck37Pad
