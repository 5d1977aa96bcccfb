// keyboard_check_direct asked for the virtual-key codes that name mouse
// buttons: the buttons as the window's button events leave them.
#include <SDL.h>

#include <utility>
#include <vector>

#include "Builtins.h"
#include "InputTestSupport.h"
#include "TestValues.h"

namespace Ck45InputDirect {

using testval::Num;

struct Ck45InputDirect : InputBuiltinsWindow {
    static double Real(const char* name, std::vector<RValue> args)
    {
        RValue r = CallBuiltin(name, std::move(args));
        const double v = (r.kind & KIND_MASK) == VALUE_NUMBER ? r.val : 0.0;
        RValue_Release(&r);
        return v;
    }
};

// Each button is down for keyboard_check_direct while held, under its own
// code only, and up again once let go; the frame state agrees.
TEST_F(Ck45InputDirect, MouseButtonCodesReadTheButtons)
{
    struct Case {
        const char* what;
        uint8_t sdlButton;
        int32_t code;    // its virtual-key code
        int32_t button;  // its mouse_check_button number
    };
    const Case cases[] = {
        {"right", SDL_BUTTON_RIGHT, 0x02, 2},
        {"middle", SDL_BUTTON_MIDDLE, 0x04, 3},
        {"first extra", SDL_BUTTON_X1, 0x05, 4},
        {"second extra", SDL_BUTTON_X2, 0x06, 5},
    };
    const int32_t codes[] = {0x02, 0x04, 0x05, 0x06};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Push(Button(true, c.sdlButton, 10, 12));
        Step();
        ASSERT_EQ(Real("mouse_check_button", {Num(c.button)}), 1.0);
        for (const int32_t code : codes)
            EXPECT_EQ(Real("keyboard_check_direct", {Num(code)}), code == c.code ? 1.0 : 0.0) << code;
        // A mouse button is no key: "any key" does not count it.
        EXPECT_EQ(Real("keyboard_check_direct", {Num(1)}), 0.0);
        Push(Button(false, c.sdlButton, 10, 12));
        Step();
        EXPECT_EQ(Real("keyboard_check_direct", {Num(c.code)}), 0.0);
    }
}

// A button held as the window loses the focus may never come up to it: it
// does not read as held for ever after.
TEST_F(Ck45InputDirect, AButtonHeldAsTheFocusGoesIsNotHeldForEver)
{
    Push(Button(true, SDL_BUTTON_X2, 10, 12));
    Step();
    ASSERT_EQ(Real("keyboard_check_direct", {Num(0x06)}), 1.0);
    Push(Focus(false));
    Step();
    EXPECT_EQ(Real("keyboard_check_direct", {Num(0x06)}), 0.0);
    EXPECT_EQ(Real("mouse_check_button", {Num(5)}), 0.0);
}

}  // namespace Ck45InputDirect
