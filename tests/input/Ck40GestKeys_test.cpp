// Keys and buttons fed through the window as SDL gives them, read back
// through the built-ins one input step per frame: keys that go down while the
// key map sends them to no key, and NaN given for a key, button or device.
#include <SDL.h>

#include <limits>
#include <utility>
#include <vector>

#include "Builtins.h"
#include "InputTestSupport.h"
#include "TestValues.h"
#include "input/IO_State.h"

namespace Ck40GestKeys {

using testval::Num;

struct Ck40GestKeys : InputBuiltinsWindow {
    static double Real(const char* name, std::vector<RValue> args)
    {
        RValue r = CallBuiltin(name, std::move(args));
        const double v = (r.kind & KIND_MASK) == VALUE_NUMBER ? r.val : 0.0;
        RValue_Release(&r);
        return v;
    }
};

// A key that went down while the map sent it to no key (300, -1) was never
// held for the game: when it comes up after the map has changed (given back,
// or sent to another key) nothing is released, and the key it now maps to is
// not touched. Pressed again, it is the key the map now says.
TEST_F(Ck40GestKeys, AKeyThatWentDownAsNoKeyComesUpAsNoKey)
{
    struct Case {
        const char* what;
        double ignoredAs;  // the map while the key goes down
        double laterAs;    // the map when it comes up (-2: the identity again)
        int32_t seenAs;    // the code the map then gives A
    };
    const Case cases[] = {
        {"A as 300, then the map unset", 300, -2, 'A'},
        {"A as -1, then the map unset", -1, -2, 'A'},
        {"A as 300, then as B", 300, 'B', 'B'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Real("keyboard_unset_map", {});
        Real("keyboard_set_map", {Num('A'), Num(c.ignoredAs)});
        Push(Key(true, SDL_SCANCODE_A));
        Step();
        EXPECT_EQ(Real("keyboard_check", {Num(1)}), 0.0);
        if (c.laterAs == -2) Real("keyboard_unset_map", {});
        else Real("keyboard_set_map", {Num('A'), Num(c.laterAs)});
        Push(Key(false, SDL_SCANCODE_A));
        Step();
        EXPECT_EQ(Real("keyboard_check_released", {Num(c.seenAs)}), 0.0);
        EXPECT_EQ(Real("keyboard_check_released", {Num(1)}), 0.0);
        EXPECT_EQ(IO_GetKeyboardKey(), 0);
        Push(Key(true, SDL_SCANCODE_A));
        Step();
        EXPECT_EQ(Real("keyboard_check_pressed", {Num(c.seenAs)}), 1.0);
        EXPECT_EQ(IO_GetLastKey(), c.seenAs);
        Push(Key(false, SDL_SCANCODE_A));
        Step();
        EXPECT_EQ(Real("keyboard_check_released", {Num(c.seenAs)}), 1.0);
    }
}

// NaN names no key, button or device: read as 0 it would be "no key", "no
// button" and the mouse, so that with nothing held the checks said 1, and the
// device functions read the mouse.
TEST_F(Ck40GestKeys, NaNNamesNoKeyButtonOrDevice)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    Push(Motion(30, 40));
    Step();
    for (const char* name : {"keyboard_check", "keyboard_check_pressed", "keyboard_check_released",
                             "keyboard_check_direct", "mouse_check_button", "mouse_check_button_pressed",
                             "mouse_check_button_released"})
        EXPECT_EQ(Real(name, {Num(nan)}), 0.0) << name;
    EXPECT_EQ(Real("keyboard_check", {Num(0)}), 1.0);  // nothing is held
    EXPECT_EQ(Real("mouse_check_button", {Num(0)}), 1.0);
    for (const char* name : {"device_mouse_check_button", "device_mouse_check_button_pressed",
                             "device_mouse_check_button_released"})
        EXPECT_EQ(Real(name, {Num(nan), Num(0)}), 0.0) << name;
    Push(Button(true, SDL_BUTTON_LEFT, 30, 40));
    Step();
    EXPECT_EQ(Real("device_mouse_check_button", {Num(nan), Num(1)}), 0.0);
    EXPECT_EQ(Real("device_mouse_check_button_pressed", {Num(nan), Num(1)}), 0.0);
    EXPECT_EQ(Real("device_mouse_raw_x", {Num(nan)}), 0.0);
    EXPECT_EQ(Real("device_mouse_x", {Num(nan)}), 0.0);
    EXPECT_EQ(CallBuiltin("device_mouse_x_to_gui", {Num(nan)}).kind, VALUE_UNDEFINED);
    EXPECT_EQ(Real("device_mouse_raw_x", {Num(0)}), 30.0);
    // A key mapped to NaN is dropped, as one mapped to any code no key has.
    Real("keyboard_set_map", {Num('J'), Num(nan)});
    Push(Key(true, SDL_SCANCODE_J));
    Step();
    EXPECT_EQ(Real("keyboard_check", {Num(1)}), 0.0);
    EXPECT_EQ(Real("keyboard_check", {Num(0)}), 1.0);
}

}  // namespace Ck40GestKeys
