// The vibration a script sets on a standard pad, as the controller's motors
// receive it over time.
#include <gtest/gtest.h>

#include <SDL.h>

#include "Builtins.h"
#include "TestValues.h"
#include "VirtualPads.h"
#include "input/IO_GamepadBackend.h"

namespace {

using testval::Num;

struct VibrationMotors {
    int calls = 0;
    Uint16 low = 0, high = 0;
};
int Vibration_Rumble(void* user, Uint16 low, Uint16 high)
{
    auto* m = static_cast<VibrationMotors*>(user);
    ++m->calls;
    m->low = low;
    m->high = high;
    return 0;
}

struct Check20Pads_Vibration : padtest::PadFixture {
    void SetUp() override
    {
        prefix = "ostrel-padvibration-";
        PadFixture::SetUp();
        Start();
    }
};

// Controllers that end an effect on their own after a few seconds are sent
// the strengths again while the script keeps the vibration on; an effect sent
// once with no duration would stop on them though the game still vibrates.
TEST_F(Check20Pads_Vibration, HeldVibrationIsSentAgainWhileItLasts)
{
    VibrationMotors motors;
    SDL_VirtualJoystickDesc desc = padtest::ControllerDesc();
    desc.userdata = &motors;
    desc.Rumble = Vibration_Rumble;
    padtest::VirtualPad pad(desc);
    ASSERT_NE(pad.joystick, nullptr) << SDL_GetError();
    Gamepad_Update();
    ASSERT_EQ(Real("gamepad_is_connected", {Num(0)}), 1.0);
    CallBuiltin("gamepad_set_vibration", {Num(0), Num(1.0), Num(0.5)});
    Gamepad_Update();
    ASSERT_EQ(motors.calls, 1);

    // SDL sends a running effect again about every two seconds.
    const Uint32 start = SDL_GetTicks();
    while (motors.calls < 2 && SDL_GetTicks() - start < 3000) {
        Gamepad_Update();
        SDL_Delay(10);
    }
    EXPECT_GE(motors.calls, 2);
    EXPECT_EQ(motors.low, 65535);
    EXPECT_EQ(motors.high, 32767);

    // Turned off, the motors stop at once.
    CallBuiltin("gamepad_set_vibration", {Num(0), Num(0), Num(0)});
    Gamepad_Update();
    EXPECT_EQ(motors.low, 0);
    EXPECT_EQ(motors.high, 0);
}

}  // namespace
