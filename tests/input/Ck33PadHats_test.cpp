// Hats of a mapped slot as a game reads them: a stick read raw that is given
// a mapping, and a slot freed by a raw stick taken by a mapped one, report no
// hat left over from the raw layout.
#include <gtest/gtest.h>

#include <SDL.h>

#include <memory>
#include <string>

#include "VirtualPads.h"

namespace {

using testval::Num;
using testval::Str;

constexpr const char* kCk33PadHatsLine = "03000000341200007856000000000000,Ck33Pad Mapped,a:b1,dpup:h0.1,dpdown:h0.4,";

struct Ck33PadHats : padtest::PadFixture {
    void SetUp() override
    {
        prefix = "ostrel-ck33pad-hats-";
        PadFixture::SetUp();
        Start();
    }
};

// A raw stick's hat held up reads 1; once gamepad_test_mapping gives the
// slot a mapping, the hat is read as "dpup" and the slot has no hat of its
// own, so letting go of it leaves no hat value stuck at up.
TEST_F(Ck33PadHats, TestMappingLeavesNoRawHatBehind)
{
    padtest::VirtualPad stick(padtest::PlainDesc(0x9999));
    ASSERT_NE(stick.joystick, nullptr) << SDL_GetError();
    SDL_JoystickSetVirtualHat(stick.joystick, 0, SDL_HAT_UP);
    Gamepad_Update();
    ASSERT_EQ(Real("gamepad_hat_count", {Num(4)}), 1.0);
    ASSERT_EQ(Real("gamepad_hat_value", {Num(4), Num(0)}), 1.0);

    CallBuiltin("gamepad_test_mapping", {Num(4), Str(kCk33PadHatsLine)});
    Gamepad_Update();
    EXPECT_EQ(Real("gamepad_button_check", {Num(4), Num(0x800D)}), 1.0);  // pad up
    SDL_JoystickSetVirtualHat(stick.joystick, 0, SDL_HAT_CENTERED);
    Gamepad_Update();
    EXPECT_EQ(Real("gamepad_button_check", {Num(4), Num(0x800D)}), 0.0);
    EXPECT_EQ(Real("gamepad_button_check_released", {Num(4), Num(0x800D)}), 1.0);
    EXPECT_EQ(Real("gamepad_hat_value", {Num(4), Num(0)}), 0.0);
    EXPECT_EQ(Real("gamepad_hat_count", {Num(4)}), 0.0);

    // Without the mapping the hat is the stick's own again.
    CallBuiltin("gamepad_remove_mapping", {Num(4)});
    SDL_JoystickSetVirtualHat(stick.joystick, 0, SDL_HAT_LEFT);
    Gamepad_Update();
    EXPECT_EQ(Real("gamepad_hat_count", {Num(4)}), 1.0);
    EXPECT_EQ(Real("gamepad_hat_value", {Num(4), Num(0)}), 8.0);
}

// The record a raw stick leaves is taken by a stick with a mapping: it
// counts the mapped layout's buttons and axes and no hat.
TEST_F(Ck33PadHats, MappedStickInARawStickSlotHasNoHat)
{
    CallBuiltin("gamepad_add_hardware_mapping_from_string", {Str(kCk33PadHatsLine)});
    auto raw = std::make_unique<padtest::VirtualPad>(padtest::PlainDesc(0x9999));
    ASSERT_NE(raw->joystick, nullptr) << SDL_GetError();
    Gamepad_Update();
    ASSERT_EQ(Real("gamepad_hat_count", {Num(4)}), 1.0);
    raw->Detach();
    Gamepad_Update();
    padtest::VirtualPad mapped(padtest::PlainDesc());
    ASSERT_NE(mapped.joystick, nullptr) << SDL_GetError();
    SDL_JoystickSetVirtualHat(mapped.joystick, 0, SDL_HAT_DOWN);
    Gamepad_Update();
    ASSERT_EQ(Text("gamepad_get_description", {Num(4)}), "Ck33Pad Mapped");
    EXPECT_EQ(Real("gamepad_button_check", {Num(4), Num(0x800E)}), 1.0);  // pad down
    EXPECT_EQ(Real("gamepad_hat_count", {Num(4)}), 0.0);
    EXPECT_EQ(Real("gamepad_hat_value", {Num(4), Num(0)}), 0.0);
}

}  // namespace
