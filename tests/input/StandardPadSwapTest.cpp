// A standard slot whose controller is unplugged while a fifth one waits: the
// waiting controller takes the slot in the same step, and scripts hear of it.
#include <gtest/gtest.h>

#include <SDL.h>

#include <memory>
#include <string>
#include <vector>

#include "Builtins.h"
#include "TestValues.h"
#include "VirtualPads.h"
#include "input/IO_Gamepad.h"
#include "input/IO_GamepadBackend.h"
#include "library/DsMap.h"

namespace {

using testval::Num;
using testval::Str;


struct Check26Pads_StandardSwap : padtest::PadFixture {};

TEST_F(Check26Pads_StandardSwap, AWaitingControllerTakingAFreedSlotIsLostThenDiscovered)
{
    Start();
    std::vector<std::unique_ptr<padtest::VirtualPad>> pads;
    for (int32_t i = 0; i < 5; ++i) {
        pads.push_back(std::make_unique<padtest::VirtualPad>(padtest::ControllerDesc()));
        ASSERT_NE(pads.back()->joystick, nullptr) << SDL_GetError();
        Gamepad_Update();
    }
    // Four slots taken; the fifth controller waits. Both it and the one in
    // slot 1 hold face button 1.
    SDL_JoystickSetVirtualButton(pads[1]->joystick, SDL_CONTROLLER_BUTTON_A, 1);
    SDL_JoystickSetVirtualButton(pads[4]->joystick, SDL_CONTROLLER_BUTTON_A, 1);
    Gamepad_Update();
    Gamepad_Update();
    const std::vector<std::string> before = padtest::PadEvents();
    ASSERT_EQ(before, (std::vector<std::string>{"discovered 0", "discovered 1", "discovered 2", "discovered 3"}));
    ASSERT_EQ(Real("gamepad_button_check_pressed", {Num(1), Num(0x8001)}), 0.0);

    pads[1]->Detach();
    Gamepad_Update();
    std::vector<std::string> expected = before;
    expected.insert(expected.end(), {"lost 1", "discovered 1"});
    EXPECT_EQ(padtest::PadEvents(), expected);
    // The new controller's press is its own edge, not the old one's hold.
    EXPECT_EQ(Real("gamepad_is_connected", {Num(1)}), 1.0);
    EXPECT_EQ(Real("gamepad_button_check_pressed", {Num(1), Num(0x8001)}), 1.0);
    EXPECT_EQ(Text("gamepad_get_description", {Num(1)}), "XInput STANDARD GAMEPAD");

    // The slots whose controllers stayed heard nothing.
    Gamepad_Update();
    EXPECT_EQ(padtest::PadEvents(), expected);
}

}  // namespace
