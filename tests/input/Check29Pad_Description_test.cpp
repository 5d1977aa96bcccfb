// A standard pad's description names the kind of controller in its slot.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <string>

#include "VirtualPads.h"

namespace {

using testval::Num;

struct Check29PadDescriptions : padtest::PadFixture {
    void SetUp() override
    {
        prefix = "ostrel-a29pad-";
        PadFixture::SetUp();
        Start();
    }
};

// A virtual joystick of this kind that SDL maps as a game controller (by a
// mapping added for its identifier), so it fills a standard slot.
SDL_VirtualJoystickDesc Check29Pad_TypedController(SDL_JoystickType type)
{
    SDL_VirtualJoystickDesc desc = padtest::ControllerDesc();
    desc.type = static_cast<Uint16>(type);
    desc.name = "Check29Pad Typed";
    return desc;
}

TEST_F(Check29PadDescriptions, StandardSlotNamesTheKindOfController)
{
    const struct {
        SDL_JoystickType type;
        const char* description;
    } cases[] = {
        {SDL_JOYSTICK_TYPE_GAMECONTROLLER, "XInput STANDARD GAMEPAD"},
        {SDL_JOYSTICK_TYPE_WHEEL, "XInput WHEEL"},
        {SDL_JOYSTICK_TYPE_ARCADE_STICK, "XInput ARCADE STICK"},
        {SDL_JOYSTICK_TYPE_FLIGHT_STICK, "XInput FLIGHT STICK"},
        {SDL_JOYSTICK_TYPE_DANCE_PAD, "XInput DANCE PAD"},
        {SDL_JOYSTICK_TYPE_GUITAR, "XInput GUITAR"},
        {SDL_JOYSTICK_TYPE_DRUM_KIT, "XInput DRUM KIT"},
        {SDL_JOYSTICK_TYPE_ARCADE_PAD, "XInput ARCADE PAD"},
        {SDL_JOYSTICK_TYPE_THROTTLE, "XInput device"},
    };
    for (const auto& c : cases) {
        const SDL_VirtualJoystickDesc desc = Check29Pad_TypedController(c.type);
        padtest::VirtualPad v(desc);
        ASSERT_NE(v.joystick, nullptr) << SDL_GetError();
        char guid[33];
        SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(v.device), guid, sizeof guid);
        // A mapping without the name's check digits matches whatever they are.
        std::fill(guid + 4, guid + 8, '0');
        const std::string mapping = std::string(guid) + ",Check29Pad Typed,a:b0,b:b1,x:b2,y:b3,leftx:a0,lefty:a1,";
        ASSERT_GE(SDL_GameControllerAddMapping(mapping.c_str()), 0) << SDL_GetError();
        ASSERT_TRUE(SDL_IsGameController(v.device)) << c.description;
        Gamepad_Update();
        EXPECT_EQ(Real("gamepad_is_connected", {Num(0)}), 1.0) << c.description;
        EXPECT_EQ(Text("gamepad_get_description", {Num(0)}), c.description);
        v.Detach();
        Gamepad_Update();
        ASSERT_EQ(Real("gamepad_is_connected", {Num(0)}), 0.0) << c.description;
    }
}

}  // namespace
