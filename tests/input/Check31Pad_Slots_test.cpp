// Gamepad slots as a game sees them while devices come and go: a device that
// found every slot taken waits and takes the first one freed, a mapped pad's
// edges and what an unplug in the middle of a press leaves, and mappings
// added or tried while a device is already bound.
#include <gtest/gtest.h>

#include <SDL.h>

#include <memory>
#include <string>
#include <vector>

#include "VirtualPads.h"
#include "input/IO_Gamepad.h"

namespace {

using testval::Num;
using testval::Str;

constexpr const char* kCheck31PadGuid = "03000000341200007856000000000000";
const std::string kCheck31PadLine = std::string(kCheck31PadGuid) +
                                    ",Check31Pad Stick,a:b1,b:b2,x:b0,y:b3,leftshoulder:b4,rightshoulder:b5,"
                                    "lefttrigger:a2,righttrigger:+a3,back:b8,start:b9,dpup:h0.1,dpdown:h0.4,"
                                    "dpleft:h0.8,dpright:h0.2,leftx:a0,lefty:a1,platform:Windows,";

struct Check31PadSlots : padtest::PadFixture {
    void SetUp() override
    {
        prefix = "ostrel-a31pad-";
        PadFixture::SetUp();
        Start();
    }
    // The identifier text of a plain stick of this product id.
    static std::string Guid(uint16_t product)
    {
        char text[33];
        std::snprintf(text, sizeof text, "0300000034120000%02x%02x000000000000", product & 0xFF, product >> 8);
        return text;
    }
};

// A ninth plain stick finds the eight mapped slots taken; when the stick in
// slot 4 goes, the waiting one takes that slot in the same step (lost, then
// discovered) and a button it already holds is pressed in that step.
TEST_F(Check31PadSlots, WaitingDeviceTakesTheFreedSlot)
{
    std::vector<std::unique_ptr<padtest::VirtualPad>> sticks;
    for (uint16_t i = 0; i < 9; ++i) {
        sticks.push_back(std::make_unique<padtest::VirtualPad>(padtest::PlainDesc(static_cast<uint16_t>(0x100 + i))));
        ASSERT_NE(sticks.back()->joystick, nullptr) << SDL_GetError();
    }
    Gamepad_Update();
    for (int32_t slot = 4; slot < 12; ++slot) {
        EXPECT_EQ(Real("gamepad_is_connected", {Num(slot)}), 1.0) << slot;
        EXPECT_EQ(Text("gamepad_get_guid", {Num(slot)}), Guid(static_cast<uint16_t>(0x100 + slot - 4))) << slot;
    }
    SDL_JoystickSetVirtualButton(sticks[8]->joystick, 3, 1);
    Gamepad_Update();
    sticks[0]->Detach();
    Gamepad_Update();
    EXPECT_EQ(Real("gamepad_is_connected", {Num(4)}), 1.0);
    EXPECT_EQ(Text("gamepad_get_guid", {Num(4)}), Guid(0x108));
    EXPECT_EQ(Real("gamepad_button_check_pressed", {Num(4), Num(3)}), 1.0);
    Gamepad_Update();
    EXPECT_EQ(Real("gamepad_button_check_pressed", {Num(4), Num(3)}), 0.0);
    EXPECT_EQ(Real("gamepad_button_check", {Num(4), Num(3)}), 1.0);
    const std::vector<std::string> events = padtest::PadEvents();
    ASSERT_EQ(events.size(), 10u);
    EXPECT_EQ(events[8], "lost 4");
    EXPECT_EQ(events[9], "discovered 4");
    // The others kept their slots.
    for (int32_t slot = 5; slot < 12; ++slot)
        EXPECT_EQ(Text("gamepad_get_guid", {Num(slot)}), Guid(static_cast<uint16_t>(0x100 + slot - 4))) << slot;
}

// A fifth controller waits for a standard slot, as a fifth XInput pad would,
// and takes the one freed by an unplug, with the button it holds pressed.
TEST_F(Check31PadSlots, FifthControllerTakesTheFreedStandardSlot)
{
    std::vector<std::unique_ptr<padtest::VirtualPad>> pads;
    for (int i = 0; i < 5; ++i) {
        pads.push_back(std::make_unique<padtest::VirtualPad>(padtest::ControllerDesc()));
        ASSERT_NE(pads.back()->joystick, nullptr) << SDL_GetError();
    }
    Gamepad_Update();
    for (int32_t slot = 0; slot < 4; ++slot) EXPECT_EQ(Real("gamepad_is_connected", {Num(slot)}), 1.0) << slot;
    for (int32_t slot = 4; slot < 12; ++slot) EXPECT_EQ(Real("gamepad_is_connected", {Num(slot)}), 0.0) << slot;
    SDL_JoystickSetVirtualButton(pads[4]->joystick, SDL_CONTROLLER_BUTTON_A, 1);
    pads[1]->Detach();
    Gamepad_Update();
    EXPECT_EQ(Real("gamepad_is_connected", {Num(1)}), 1.0);
    EXPECT_EQ(Real("gamepad_button_check_pressed", {Num(1), Num(0x8001)}), 1.0);
    EXPECT_EQ(Real("gamepad_button_check", {Num(0), Num(0x8001)}), 0.0);
    EXPECT_EQ(padtest::PadEvents(), (std::vector<std::string>{"discovered 0", "discovered 1", "discovered 2",
                                                              "discovered 3", "lost 1", "discovered 1"}));
}

// A mapped pad's "a" is pressed in the step it goes down, held after, and an
// unplug while it is down reads all zeros with no release; the identifier
// stays, the description goes, and the stick plugged in again with "a" down
// is pressed in its first step.
TEST_F(Check31PadSlots, MappedPadUnpluggedWhileAButtonIsHeld)
{
    CallBuiltin("gamepad_add_hardware_mapping_from_string", {Str(kCheck31PadLine.c_str())});
    auto stick = std::make_unique<padtest::VirtualPad>(padtest::PlainDesc());
    ASSERT_NE(stick->joystick, nullptr) << SDL_GetError();
    SDL_JoystickSetVirtualAxis(stick->joystick, 2, -32768);  // left trigger at rest
    Gamepad_Update();
    ASSERT_EQ(Text("gamepad_get_description", {Num(4)}), "Check31Pad Stick");
    struct Step {
        bool down;
        double check, pressed, released;
    };
    for (const Step& s : {Step{true, 1, 1, 0}, Step{true, 1, 0, 0}, Step{false, 0, 0, 1}, Step{true, 1, 1, 0}}) {
        SDL_JoystickSetVirtualButton(stick->joystick, 1, s.down ? 1 : 0);
        Gamepad_Update();
        EXPECT_EQ(Real("gamepad_button_check", {Num(4), Num(0x8001)}), s.check);
        EXPECT_EQ(Real("gamepad_button_check_pressed", {Num(4), Num(0x8001)}), s.pressed);
        EXPECT_EQ(Real("gamepad_button_check_released", {Num(4), Num(0x8001)}), s.released);
    }
    // Triggers: a whole axis spans 0..1, a "+" half axis reads 0 at rest.
    EXPECT_EQ(Real("gamepad_button_value", {Num(4), Num(0x8007)}), 0.0);
    EXPECT_EQ(Real("gamepad_button_value", {Num(4), Num(0x8008)}), 0.0);
    SDL_JoystickSetVirtualAxis(stick->joystick, 2, 32767);
    SDL_JoystickSetVirtualAxis(stick->joystick, 3, 16384);
    Gamepad_Update();
    EXPECT_NEAR(Real("gamepad_button_value", {Num(4), Num(0x8007)}), 1.0, 1e-4);
    EXPECT_NEAR(Real("gamepad_button_value", {Num(4), Num(0x8008)}), 0.5, 1e-4);
    EXPECT_EQ(Real("gamepad_button_check_pressed", {Num(4), Num(0x8007)}), 1.0);

    stick->Detach();
    Gamepad_Update();
    EXPECT_EQ(Real("gamepad_is_connected", {Num(4)}), 0.0);
    for (const char* name : {"gamepad_button_check", "gamepad_button_check_pressed", "gamepad_button_check_released"})
        EXPECT_EQ(Real(name, {Num(4), Num(0x8001)}), 0.0) << name;
    EXPECT_EQ(Real("gamepad_button_value", {Num(4), Num(0x8007)}), 0.0);
    EXPECT_EQ(Real("gamepad_button_count", {Num(4)}), 0.0);
    EXPECT_EQ(Text("gamepad_get_description", {Num(4)}), "");
    EXPECT_EQ(Text("gamepad_get_guid", {Num(4)}), kCheck31PadGuid);
    Gamepad_Update();
    EXPECT_EQ(Real("gamepad_button_check_released", {Num(4), Num(0x8001)}), 0.0);

    stick = std::make_unique<padtest::VirtualPad>(padtest::PlainDesc());
    ASSERT_NE(stick->joystick, nullptr) << SDL_GetError();
    SDL_JoystickSetVirtualButton(stick->joystick, 1, 1);
    Gamepad_Update();
    EXPECT_EQ(Real("gamepad_button_check_pressed", {Num(4), Num(0x8001)}), 1.0);
    EXPECT_EQ(padtest::PadEvents(), (std::vector<std::string>{"discovered 4", "lost 4", "discovered 4"}));
}

// A mapping added for a device already bound does not change it; a device of
// that identifier plugged in later takes it. gamepad_test_mapping shapes the
// bound one at once, gamepad_remove_mapping gives it back its raw inputs, and
// removing a pad's list mapping leaves the list as it was.
TEST_F(Check31PadSlots, MappingsAddedOrTriedWhileBound)
{
    padtest::VirtualPad first(padtest::PlainDesc());
    ASSERT_NE(first.joystick, nullptr) << SDL_GetError();
    Gamepad_Update();
    ASSERT_EQ(Text("gamepad_get_mapping", {Num(4)}), "no mapping");
    CallBuiltin("gamepad_add_hardware_mapping_from_string", {Str(kCheck31PadLine.c_str())});
    Gamepad_Update();
    EXPECT_EQ(Text("gamepad_get_mapping", {Num(4)}), "no mapping");
    EXPECT_EQ(Text("gamepad_get_description", {Num(4)}), "Plain Stick");
    EXPECT_EQ(Real("gamepad_button_count", {Num(4)}), 12.0);

    padtest::VirtualPad second(padtest::PlainDesc());
    ASSERT_NE(second.joystick, nullptr) << SDL_GetError();
    Gamepad_Update();
    EXPECT_EQ(Text("gamepad_get_description", {Num(5)}), "Check31Pad Stick");
    EXPECT_EQ(Real("gamepad_button_count", {Num(5)}), 21.0);  // 17 mapped, device buttons 6, 7, 10, 11

    // Device button 1 is "a" under the mapping, button 1 of the raw layout without.
    SDL_JoystickSetVirtualButton(first.joystick, 1, 1);
    CallBuiltin("gamepad_test_mapping", {Num(4), Str(kCheck31PadLine.c_str())});
    Gamepad_Update();
    EXPECT_EQ(Real("gamepad_button_count", {Num(4)}), 21.0);
    EXPECT_EQ(Real("gamepad_button_check", {Num(4), Num(0x8001)}), 1.0);
    CallBuiltin("gamepad_remove_mapping", {Num(4)});
    Gamepad_Update();
    EXPECT_EQ(Text("gamepad_get_mapping", {Num(4)}), "no mapping");
    EXPECT_EQ(Real("gamepad_button_count", {Num(4)}), 12.0);
    EXPECT_EQ(Real("gamepad_button_check", {Num(4), Num(1)}), 1.0);
    EXPECT_EQ(Real("gamepad_button_check", {Num(4), Num(0)}), 0.0);

    CallBuiltin("gamepad_remove_mapping", {Num(5)});
    EXPECT_EQ(Text("gamepad_get_mapping", {Num(5)}), "no mapping");
    EXPECT_EQ(Text("gamepad_get_hardware_mappings", {}).rfind(std::string(kCheck31PadGuid) + ",Check31Pad Stick,", 0),
              0u);
    padtest::VirtualPad third(padtest::PlainDesc());
    ASSERT_NE(third.joystick, nullptr) << SDL_GetError();
    Gamepad_Update();
    EXPECT_EQ(Text("gamepad_get_description", {Num(6)}), "Check31Pad Stick");
}

}  // namespace
