// The keyboard and mouse built-ins given key, button and device numbers past
// the 32-bit range, as game code computing them may pass: each names no key,
// button or device, so it reads as not set and clears, presses or maps nothing.
#include <limits>
#include <string>
#include <vector>

#include "Builtins.h"
#include "InputTestSupport.h"
#include "TestValues.h"
#include "input/IO_State.h"

namespace Ck37Rec {

using testval::Num;

constexpr double kTwo32 = 4294967296.0;
constexpr double kInfinity = std::numeric_limits<double>::infinity();

struct Ck37RecInteraction : InputBuiltinsWindow {
    static double Real(const char* name, std::vector<RValue> args = {})
    {
        RValue r = CallBuiltin(name, std::move(args));
        const double v = (r.kind & KIND_MASK) == VALUE_NUMBER ? r.val : -1000;
        RValue_Release(&r);
        return v;
    }
    // A held, B and J up, the left button held at (7, 8): the frame A and the
    // button went down in and the one after, so only held is set.
    void HoldAAndLeft()
    {
        Push(Motion(7, 8));
        Push(Key(true, SDL_SCANCODE_A));
        Push(Button(true, SDL_BUTTON_LEFT, 7, 8));
        Step();
        Step();
        ASSERT_TRUE(IO_KeyDown('A'));
        ASSERT_TRUE(IO_ButtonDown(1, 0));
    }
};

// Wrapped round, 2^32 + 65 read 'A', 2^32 + 1 and 2^32 - 1 read "any key" or
// "any button", and infinity "any button"; 2^32 named device 0.
TEST_F(Ck37RecInteraction, NumbersPastTheRangeNameNoKeyButtonOrDevice)
{
    HoldAAndLeft();
    Push(Key(true, SDL_SCANCODE_A));  // an edge in the frame as well: A pressed again after a release
    Step();
    Push(Key(false, SDL_SCANCODE_A));
    Step();
    ASSERT_TRUE(IO_KeyReleased('A'));
    Push(Key(true, SDL_SCANCODE_A));
    Step();
    ASSERT_TRUE(IO_KeyPressed('A'));
    const double codes[] = {kTwo32 + 'A', kTwo32 + 1, kTwo32 - 1,    kTwo32 + 2, 1e300,
                            kInfinity,    -kInfinity, -kTwo32 + 'A', -kTwo32 + 1};
    for (double code : codes) {
        for (const char* check : {"keyboard_check", "keyboard_check_pressed", "keyboard_check_direct"})
            EXPECT_EQ(Real(check, {Num(code)}), 0) << check << " " << code;
        for (const char* check : {"mouse_check_button", "device_mouse_check_button"}) {
            const double held = std::string(check) == "mouse_check_button" ? Real(check, {Num(code)})
                                                                           : Real(check, {Num(0), Num(code)});
            EXPECT_EQ(held, 0) << check << " " << code;
        }
        EXPECT_EQ(Real("device_mouse_check_button", {Num(code), Num(1)}), 0) << code;
        EXPECT_EQ(Real("device_mouse_raw_x", {Num(code)}), 0) << code;
        EXPECT_EQ(Real("device_mouse_raw_y", {Num(code)}), 0) << code;
    }
    // The numbers the table does hold still mean what they say.
    EXPECT_EQ(Real("keyboard_check", {Num('A')}), 1);
    EXPECT_EQ(Real("keyboard_check", {Num(1)}), 1);
    EXPECT_EQ(Real("mouse_check_button", {Num(-1)}), 1);
    EXPECT_EQ(Real("device_mouse_check_button", {Num(0), Num(1)}), 1);
    EXPECT_EQ(Real("device_mouse_raw_x", {Num(0)}), 7);
}

// Clearing, pressing, releasing and mapping by such a number leaves every key
// and button as it was.
TEST_F(Ck37RecInteraction, NumbersPastTheRangeClearPressAndMapNothing)
{
    HoldAAndLeft();
    for (double code : {kTwo32 + 'A', kTwo32 + 1, kTwo32 - 1, kInfinity}) {
        CallBuiltin("keyboard_clear", {Num(code)});
        CallBuiltin("mouse_clear", {Num(code)});
        EXPECT_TRUE(IO_KeyDown('A')) << code;
        EXPECT_TRUE(IO_ButtonDown(1, 0)) << code;
    }
    CallBuiltin("keyboard_key_press", {Num(kTwo32 + 'B')});
    Step();
    EXPECT_FALSE(IO_KeyDown('B'));
    EXPECT_FALSE(IO_KeyPressed('B'));
    CallBuiltin("keyboard_key_press", {Num('B')});
    Step();
    ASSERT_TRUE(IO_KeyDown('B'));
    CallBuiltin("keyboard_key_release", {Num(kTwo32 + 'B')});
    Step();
    EXPECT_TRUE(IO_KeyDown('B'));
    EXPECT_FALSE(IO_KeyReleased('B'));

    // 'A' is not remapped through 2^32 + 65, and J is not sent to 'A'.
    CallBuiltin("keyboard_set_map", {Num(kTwo32 + 'A'), Num('C')});
    CallBuiltin("keyboard_set_map", {Num('J'), Num(kTwo32 + 'A')});
    EXPECT_EQ(Real("keyboard_get_map", {Num('A')}), 'A');
    Push(Key(false, SDL_SCANCODE_A));
    Step();
    Push(Key(true, SDL_SCANCODE_A));
    Push(Key(true, SDL_SCANCODE_J));
    Step();
    EXPECT_TRUE(IO_KeyPressed('A'));
    EXPECT_FALSE(IO_KeyDown('C'));
    EXPECT_FALSE(IO_KeyDown('J'));
    Push(Key(false, SDL_SCANCODE_A));
    Step();
    EXPECT_FALSE(IO_KeyDown('A')) << "J went down as A";
}

}  // namespace Ck37Rec
