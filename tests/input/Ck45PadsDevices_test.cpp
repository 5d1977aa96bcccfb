// Raw sticks at the edges of what a mapped slot holds, as a game reads them:
// one that reports no inputs at all, one that reports more buttons, axes and
// hats than the slot has room for (read raw and through a mapping that names
// inputs past the slot's room), and one plugged in and out many times.
#include <gtest/gtest.h>

#include <SDL.h>

#include <memory>
#include <string>
#include <vector>

#include "VirtualPads.h"

namespace Ck45PadsDevices {

using testval::Num;
using testval::Str;

struct Ck45PadsDevices : padtest::PadFixture {
    void SetUp() override
    {
        prefix = "ostrel-ck45pads-devices-";
        PadFixture::SetUp();
        Start();
    }
};

SDL_VirtualJoystickDesc Ck45PadsDevices_Desc(uint16_t product, int axes, int buttons, int hats)
{
    SDL_VirtualJoystickDesc desc = padtest::PlainDesc(product, axes);
    desc.nbuttons = static_cast<Uint16>(buttons);
    desc.nhats = static_cast<Uint16>(hats);
    return desc;
}

// A stick without inputs is connected and reads nothing; a stick with 255
// buttons, 200 axes and 20 hats reads as its first 128 buttons, 40 axes and
// 4 hats, and the inputs past those read 0.
TEST_F(Ck45PadsDevices, SticksWithNoInputsOrMoreThanTheSlotHolds)
{
    padtest::VirtualPad empty(Ck45PadsDevices_Desc(0x0A01, 0, 0, 0));
    padtest::VirtualPad wide(Ck45PadsDevices_Desc(0x0A02, 200, 255, 20));
    ASSERT_NE(empty.joystick, nullptr) << SDL_GetError();
    ASSERT_NE(wide.joystick, nullptr) << SDL_GetError();
    SDL_JoystickSetVirtualButton(wide.joystick, 127, 1);
    SDL_JoystickSetVirtualButton(wide.joystick, 200, 1);
    SDL_JoystickSetVirtualAxis(wide.joystick, 39, 32767);
    SDL_JoystickSetVirtualAxis(wide.joystick, 150, 32767);
    SDL_JoystickSetVirtualHat(wide.joystick, 3, SDL_HAT_DOWN);
    SDL_JoystickSetVirtualHat(wide.joystick, 10, SDL_HAT_UP);
    Gamepad_Update();

    struct Counts {
        int32_t slot;
        double buttons, axes, hats;
    };
    for (const Counts& c : {Counts{4, 0, 0, 0}, Counts{5, 128, 40, 4}}) {
        EXPECT_EQ(Real("gamepad_is_connected", {Num(c.slot)}), 1.0) << c.slot;
        EXPECT_EQ(Real("gamepad_button_count", {Num(c.slot)}), c.buttons) << c.slot;
        EXPECT_EQ(Real("gamepad_axis_count", {Num(c.slot)}), c.axes) << c.slot;
        EXPECT_EQ(Real("gamepad_hat_count", {Num(c.slot)}), c.hats) << c.slot;
    }
    EXPECT_EQ(Real("gamepad_button_check", {Num(4), Num(0)}), 0.0);
    EXPECT_EQ(Real("gamepad_axis_value", {Num(4), Num(0)}), 0.0);
    EXPECT_EQ(Real("gamepad_axis_value", {Num(4), Num(0x1000)}), 0.0);  // button 0 read as an axis
    EXPECT_EQ(Real("gamepad_hat_value", {Num(4), Num(0)}), 0.0);

    EXPECT_EQ(Real("gamepad_button_check_pressed", {Num(5), Num(127)}), 1.0);
    EXPECT_EQ(Real("gamepad_button_check", {Num(5), Num(128)}), 0.0);
    EXPECT_NEAR(Real("gamepad_axis_value", {Num(5), Num(39)}), 1.0, 1e-4);
    EXPECT_EQ(Real("gamepad_axis_value", {Num(5), Num(40)}), 0.0);
    EXPECT_EQ(Real("gamepad_hat_value", {Num(5), Num(3)}), 4.0);
    EXPECT_EQ(Real("gamepad_hat_value", {Num(5), Num(4)}), 0.0);

    // Mapped: entries past the slot's room read at rest; the device's other
    // 127 buttons and 39 axes follow the mapped layout.
    const char* line =
        "03000000341200000a02000000000000,Ck45Pads Wide,a:b200,b:b127,dpup:h3.4,dpdown:h10.1,leftx:a39,lefty:a150,";
    CallBuiltin("gamepad_test_mapping", {Num(5), Str(line)});
    Gamepad_Update();
    EXPECT_EQ(Real("gamepad_button_count", {Num(5)}), 17 + 127);
    EXPECT_EQ(Real("gamepad_axis_count", {Num(5)}), 4 + 39);
    EXPECT_EQ(Real("gamepad_hat_count", {Num(5)}), 0.0);
    EXPECT_EQ(Real("gamepad_button_check", {Num(5), Num(0x8001)}), 0.0);
    EXPECT_EQ(Real("gamepad_button_check", {Num(5), Num(0x8002)}), 1.0);
    EXPECT_EQ(Real("gamepad_button_check", {Num(5), Num(0x800D)}), 1.0);
    EXPECT_EQ(Real("gamepad_button_check", {Num(5), Num(0x800E)}), 0.0);
    EXPECT_NEAR(Real("gamepad_axis_value", {Num(5), Num(0x8011)}), 1.0, 1e-4);
    EXPECT_EQ(Real("gamepad_axis_value", {Num(5), Num(0x8012)}), 0.0);
    EXPECT_EQ(Text("gamepad_get_mapping", {Num(5)}),
              "03000000341200000a02000000000000,Ck45Pads Wide,platform:Windows,a:b200,b:b127,dpup:h3.4,"
              "dpdown:h10.1,leftx:a39,lefty:a150,");
}

// Plugged in and out forty times, a stick takes the same slot each time,
// named and with the button it holds pressed in its first step; each unplug
// leaves an empty slot that reads nothing and names no device, and every
// change posts one event for that slot.
TEST_F(Ck45PadsDevices, AStickPluggedInManyTimesKeepsItsSlot)
{
    constexpr int kTimes = 40;
    for (int i = 0; i < kTimes; ++i) {
        auto stick = std::make_unique<padtest::VirtualPad>(padtest::PlainDesc(0x0A03));
        ASSERT_NE(stick->joystick, nullptr) << SDL_GetError();
        SDL_JoystickSetVirtualButton(stick->joystick, 2, 1);
        Gamepad_Update();
        ASSERT_EQ(Real("gamepad_is_connected", {Num(4)}), 1.0) << i;
        EXPECT_EQ(Real("gamepad_is_connected", {Num(5)}), 0.0) << i;
        EXPECT_EQ(Text("gamepad_get_description", {Num(4)}), "Plain Stick") << i;
        EXPECT_EQ(Real("gamepad_button_check_pressed", {Num(4), Num(2)}), 1.0) << i;
        stick.reset();
        Gamepad_Update();
        EXPECT_EQ(Real("gamepad_is_connected", {Num(4)}), 0.0) << i;
        EXPECT_EQ(Text("gamepad_get_description", {Num(4)}), "") << i;
        EXPECT_EQ(Real("gamepad_button_count", {Num(4)}), 0.0) << i;
        for (const char* name : {"gamepad_button_check", "gamepad_button_check_pressed", "gamepad_button_check_released"})
            EXPECT_EQ(Real(name, {Num(4), Num(2)}), 0.0) << name << " " << i;
    }
    std::vector<std::string> expected;
    for (int i = 0; i < kTimes; ++i) {
        expected.push_back("discovered 4");
        expected.push_back("lost 4");
    }
    EXPECT_EQ(padtest::PadEvents(), expected);
}

}  // namespace Ck45PadsDevices
