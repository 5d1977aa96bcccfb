// The SDL gamepad back-end with SDL virtual joysticks: a controller SDL maps
// fills standard slot 0 and reads in the standard layout.
#include <gtest/gtest.h>

#include <SDL.h>

#include "ConsoleCapture.h"
#include "input/IO_Gamepad.h"
#include "input/IO_GamepadBackend.h"
#include "services/Async_Queue.h"

namespace {

struct GamepadBackend : ::testing::Test {
    ConsoleCapture consoles;
    void SetUp() override { ASSERT_TRUE(Gamepad_StartBackend(true)); }
    void TearDown() override
    {
        Gamepad_StopBackend();
        Async_ClearRequests();
    }
};

TEST_F(GamepadBackend, VirtualControllerFillsSlotZero)
{
    ASSERT_EQ(Gamepad_Count(), 12);
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "Virtual Pad";
    const int device = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(device, 0) << SDL_GetError();
    SDL_Joystick* joystick = SDL_JoystickOpen(device);
    ASSERT_NE(joystick, nullptr);
    ASSERT_TRUE(SDL_IsGameController(device));

    const int32_t firstId = Async_PeekNextId();
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTY, 16384);
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_A, 1);
    Gamepad_Update();
    Gamepad_Update();
    const CGamepad* pad = Gamepad_Get(0);
    ASSERT_TRUE(pad->m_connected);
    EXPECT_EQ(Async_PeekNextId(), firstId + 1);  // "gamepad discovered"
    EXPECT_EQ(pad->m_description, "XInput STANDARD GAMEPAD");
    EXPECT_NEAR(Gamepad_AxisValue(pad, Gamepad_AxisFromConstant(0, 0x8012)), 0.5, 1e-3);  // down reads positive
    EXPECT_FLOAT_EQ(Gamepad_ButtonValue(pad, Gamepad_ButtonFromConstant(0, 0x8008)), 1.0f);
    EXPECT_TRUE(Gamepad_ButtonCheck(pad, Gamepad_ButtonFromConstant(0, 0x8001)));
    EXPECT_FALSE(Gamepad_Get(1)->m_connected);

    SDL_JoystickClose(joystick);
    SDL_JoystickDetachVirtual(device);
    Gamepad_Update();
    EXPECT_FALSE(pad->m_connected);
    EXPECT_EQ(Async_PeekNextId(), firstId + 2);  // "gamepad lost"
    EXPECT_FLOAT_EQ(Gamepad_AxisValue(pad, 1), 0.0f);
    EXPECT_FLOAT_EQ(Gamepad_ButtonValue(pad, 11), 0.0f);
}

}  // namespace
