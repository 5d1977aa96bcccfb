// The SDL gamepad back-end as a game meets it from its first frame on.
#include <gtest/gtest.h>

#include <SDL.h>

#include <fstream>
#include <string>

#include "VirtualPads.h"
#include "input/IO_Gamepad.h"
#include "input/IO_Main.h"

namespace Ck39PadBackend {

using testval::Num;
using testval::Str;

constexpr const char* kCk39PadStickLine =
    "03000000341200007856000000000000,Ck39Pad Stick,a:b1,b:b2,dpup:h0.1,leftx:a0,lefty:a1,platform:Windows,";

struct Ck39PadBackend : padtest::PadFixture {
    void SetUp() override
    {
        prefix = "ostrel-ck39pad-";
        PadFixture::SetUp();
    }
};

// Buttons already down while the game starts (a controller, a mapped stick
// and a stick read raw) are pressed in the first frame, as a press after it
// would be; the pads are connected and sized before that frame.
TEST_F(Ck39PadBackend, ButtonsHeldAtStartArePressedInTheFirstFrame)
{
    padtest::VirtualPad controller(padtest::ControllerDesc());
    padtest::VirtualPad mapped(padtest::PlainDesc());
    padtest::VirtualPad raw(padtest::PlainDesc(0x4444));
    ASSERT_NE(controller.joystick, nullptr) << SDL_GetError();
    ASSERT_NE(mapped.joystick, nullptr) << SDL_GetError();
    ASSERT_NE(raw.joystick, nullptr) << SDL_GetError();
    SDL_JoystickSetVirtualButton(controller.joystick, SDL_CONTROLLER_BUTTON_A, 1);
    SDL_JoystickSetVirtualButton(mapped.joystick, 1, 1);
    SDL_JoystickSetVirtualHat(mapped.joystick, 0, SDL_HAT_UP);
    SDL_JoystickSetVirtualButton(raw.joystick, 3, 1);
    std::ofstream(save / "gamecontrollerdb.txt") << kCk39PadStickLine << "\n";
    Start();

    EXPECT_EQ(Real("gamepad_is_connected", {Num(0)}), 1.0);
    EXPECT_EQ(Real("gamepad_is_connected", {Num(4)}), 1.0);
    EXPECT_EQ(Real("gamepad_button_count", {Num(4)}), 17 + 10);
    EXPECT_EQ(Text("gamepad_get_description", {Num(4)}), "Ck39Pad Stick");
    EXPECT_EQ(Real("gamepad_button_count", {Num(5)}), 12);

    IO_StartStep();
    struct Case {
        int32_t slot, button;
    };
    for (const Case& c : {Case{0, 0x8001}, Case{4, 0x8001}, Case{4, 0x800D}, Case{5, 3}}) {
        EXPECT_EQ(Real("gamepad_button_check", {Num(c.slot), Num(c.button)}), 1.0) << c.slot << " " << c.button;
        EXPECT_EQ(Real("gamepad_button_check_pressed", {Num(c.slot), Num(c.button)}), 1.0) << c.slot << " " << c.button;
    }
    IO_StartStep();
    for (const Case& c : {Case{0, 0x8001}, Case{4, 0x8001}, Case{4, 0x800D}, Case{5, 3}})
        EXPECT_EQ(Real("gamepad_button_check_pressed", {Num(c.slot), Num(c.button)}), 0.0) << c.slot << " " << c.button;
}

}  // namespace Ck39PadBackend
