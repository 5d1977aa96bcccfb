// The SDL gamepad back-end with SDL virtual joysticks: controllers SDL maps
// fill the standard slots (only with the window's focus and the header's
// feature bit), other joysticks the mapped slots through the mapping table.
#include <gtest/gtest.h>

#include <SDL.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Builtins.h"
#include "VirtualPads.h"
#include "ConsoleCapture.h"
#include "TestValues.h"
#include "data/Header.h"
#include "input/IO_Gamepad.h"
#include "input/IO_GamepadBackend.h"
#include "input/IO_Main.h"
#include "library/Async_Queue.h"
#include "library/DsMap.h"
#include "platform/LoadSave.h"
#include "platform/Window_State.h"

namespace {

using testval::Num;
using testval::Str;
using padtest::ControllerDesc;
using padtest::PadEvents;
using padtest::PlainDesc;
using padtest::VirtualPad;


constexpr const char* kPlainMapping =
    "03000000341200007856000000000000,Mapped Stick,a:b1,b:b2,x:b0,y:b3,leftshoulder:b4,rightshoulder:b5,"
    "lefttrigger:b6,righttrigger:b7,back:b8,start:b9,dpup:h0.1,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,leftx:a0,"
    "lefty:a1,rightx:a2,righty:a3,platform:Windows,";

struct GamepadBackend : padtest::PadFixture {};

TEST_F(GamepadBackend, ControllerFillsSlotZeroAndLeaves)
{
    Start();
    ASSERT_EQ(Gamepad_Count(), 12);
    VirtualPad v(ControllerDesc());
    ASSERT_NE(v.joystick, nullptr) << SDL_GetError();
    ASSERT_TRUE(SDL_IsGameController(v.device));
    SDL_JoystickSetVirtualAxis(v.joystick, SDL_CONTROLLER_AXIS_LEFTY, 16384);
    SDL_JoystickSetVirtualAxis(v.joystick, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    SDL_JoystickSetVirtualButton(v.joystick, SDL_CONTROLLER_BUTTON_A, 1);
    Gamepad_Update();
    Gamepad_Update();
    EXPECT_EQ(PadEvents(), std::vector<std::string>{"discovered 0"});
    EXPECT_EQ(Text("gamepad_get_description", {Num(0)}), "XInput STANDARD GAMEPAD");
    // Down on the device reads positive through the vertical-stick constant.
    EXPECT_NEAR(Real("gamepad_axis_value", {Num(0), Num(0x8012)}), 0.5, 1e-3);
    EXPECT_NEAR(Gamepad_Get(0)->m_axes[1], -0.5, 1e-3);
    EXPECT_EQ(Real("gamepad_button_value", {Num(0), Num(0x8008)}), 1.0);
    EXPECT_EQ(Real("gamepad_button_value", {Num(0), Num(0x8007)}), 0.0);
    EXPECT_EQ(Real("gamepad_button_check", {Num(0), Num(0x8001)}), 1.0);
    EXPECT_EQ(Real("gamepad_is_connected", {Num(1)}), 0.0);

    v.Detach();
    Gamepad_Update();
    EXPECT_EQ(PadEvents(), (std::vector<std::string>{"discovered 0", "lost 0"}));
    EXPECT_EQ(Real("gamepad_axis_value", {Num(0), Num(0x8012)}), 0.0);
    EXPECT_EQ(Real("gamepad_button_value", {Num(0), Num(0x8008)}), 0.0);
    EXPECT_EQ(Text("gamepad_get_description", {Num(0)}), "");
}

TEST_F(GamepadBackend, StandardPadsNeedFocusAndTheFeatureBit)
{
    Start();
    VirtualPad v(ControllerDesc());
    ASSERT_NE(v.joystick, nullptr);
    SDL_JoystickSetVirtualButton(v.joystick, SDL_CONTROLLER_BUTTON_B, 1);
    Gamepad_Update();
    ASSERT_EQ(Real("gamepad_button_check", {Num(0), Num(0x8002)}), 1.0);
    // Without the focus the values freeze (no edges either).
    g_SharedRunnerBlock.focus = 0;
    SDL_JoystickSetVirtualButton(v.joystick, SDL_CONTROLLER_BUTTON_B, 0);
    Gamepad_Update();
    Gamepad_Update();
    EXPECT_EQ(Real("gamepad_button_check", {Num(0), Num(0x8002)}), 1.0);
    g_SharedRunnerBlock.focus = 1;
    Gamepad_Update();
    EXPECT_EQ(Real("gamepad_button_check_released", {Num(0), Num(0x8002)}), 1.0);
    v.Detach();
    Gamepad_Update();
    // Without the feature bit no standard pad is taken at all.
    g_GameHeader.featureFlags = 0;
    VirtualPad w(ControllerDesc());
    Gamepad_Update();
    EXPECT_EQ(Real("gamepad_is_connected", {Num(0)}), 0.0);
}

// A pad connected by hand (as the whole-game harness does) is left alone by
// the back-end when no controller is in its slot.
TEST_F(GamepadBackend, HandConnectedSlotIsKept)
{
    Start();
    CGamepad* pad = Gamepad_Get(0);
    pad->SetConnected(true);
    pad->m_buttons[12] = 1.0f;
    Gamepad_Update();
    EXPECT_TRUE(pad->m_connected);
    EXPECT_EQ(Real("gamepad_button_check", {Num(0), Num(0x8001)}), 1.0);
}

TEST_F(GamepadBackend, PlainJoystickTakesItsMappingFromTheBuiltin)
{
    Start();
    CallBuiltin("gamepad_add_hardware_mapping_from_string", {Str(kPlainMapping)});
    VirtualPad v(PlainDesc());
    ASSERT_NE(v.joystick, nullptr) << SDL_GetError();
    ASSERT_FALSE(SDL_IsGameController(v.device));
    SDL_JoystickSetVirtualButton(v.joystick, 1, 1);   // "a"
    SDL_JoystickSetVirtualButton(v.joystick, 11, 1);  // unnamed: after "back"
    SDL_JoystickSetVirtualHat(v.joystick, 0, SDL_HAT_LEFTUP);
    SDL_JoystickSetVirtualAxis(v.joystick, 1, -32767);
    g_SharedRunnerBlock.focus = 0;  // raw devices read in the background too
    Gamepad_Update();
    EXPECT_EQ(PadEvents(), std::vector<std::string>{"discovered 4"});
    EXPECT_EQ(Text("gamepad_get_guid", {Num(4)}), "03000000341200007856000000000000");
    EXPECT_EQ(Text("gamepad_get_description", {Num(4)}), "Mapped Stick");
    EXPECT_EQ(Real("gamepad_button_count", {Num(4)}), 19);
    EXPECT_EQ(Real("gamepad_axis_count", {Num(4)}), 4);
    EXPECT_EQ(Real("gamepad_button_check", {Num(4), Num(0x8001)}), 1.0);
    EXPECT_EQ(Real("gamepad_button_check", {Num(4), Num(0x8002)}), 0.0);
    EXPECT_EQ(Real("gamepad_button_check", {Num(4), Num(0x800D)}), 1.0);  // pad up
    EXPECT_EQ(Real("gamepad_button_check", {Num(4), Num(0x800F)}), 1.0);  // pad left
    EXPECT_EQ(Real("gamepad_button_check", {Num(4), Num(0x8010)}), 0.0);
    EXPECT_EQ(Real("gamepad_button_value", {Num(4), Num(18)}), 1.0);     // device button 11
    EXPECT_NEAR(Real("gamepad_axis_value", {Num(4), Num(0x8012)}), -1.0, 1e-3);
    EXPECT_EQ(Text("gamepad_get_mapping", {Num(4)}).rfind("03000000341200007856000000000000,Mapped Stick,platform:Windows,a:b1,", 0), 0u);

    // Unplugged: lost; the next device takes the same record and slot.
    v.Detach();
    Gamepad_Update();
    EXPECT_EQ(Real("gamepad_is_connected", {Num(4)}), 0.0);
    VirtualPad w(PlainDesc(0x9999));
    Gamepad_Update();
    EXPECT_EQ(PadEvents(), (std::vector<std::string>{"discovered 4", "lost 4", "discovered 4"}));
    EXPECT_EQ(Text("gamepad_get_guid", {Num(4)}), "03000000341200009999000000000000");
    EXPECT_NE(std::string(consoles.error.Text()).find("No gamepad mapping found for GUID 03000000341200009999000000000000"),
              std::string::npos);
    // Without a mapping the raw values are read: 12 buttons, 4 axes, 1 hat.
    SDL_JoystickSetVirtualHat(w.joystick, 0, SDL_HAT_RIGHTDOWN);
    Gamepad_Update();
    EXPECT_EQ(Text("gamepad_get_description", {Num(4)}), "Plain Stick");
    EXPECT_EQ(Real("gamepad_button_count", {Num(4)}), 12);
    EXPECT_EQ(Real("gamepad_hat_count", {Num(4)}), 1);
    EXPECT_EQ(Real("gamepad_hat_value", {Num(4), Num(0)}), 6);
}

// The input step and gamepad_is_supported ask the back-end itself: nothing
// before the start or after the stop, the pads while it runs.
TEST_F(GamepadBackend, InputStepAndSupportFollowTheBackEnd)
{
    IO_StartStep();
    EXPECT_EQ(Real("gamepad_is_supported", {}), 0.0);
    Start();
    EXPECT_EQ(Real("gamepad_is_supported", {}), 1.0);
    VirtualPad v(ControllerDesc());
    ASSERT_NE(v.joystick, nullptr) << SDL_GetError();
    EXPECT_TRUE(PadEvents().empty());
    IO_StartStep();
    IO_StartStep();
    EXPECT_EQ(PadEvents(), std::vector<std::string>{"discovered 0"});
    EXPECT_EQ(Real("gamepad_is_connected", {Num(0)}), 1.0);
    Gamepad_StopBackend();
    EXPECT_EQ(Real("gamepad_is_supported", {}), 0.0);
    v.Detach();
    IO_StartStep();
    EXPECT_EQ(PadEvents(), std::vector<std::string>{"discovered 0"});
}

TEST_F(GamepadBackend, DatabaseFileInTheSaveFolderIsReadAtStart)
{
    std::ofstream(save / "gamecontrollerdb.txt") << "# test\r\n" << kPlainMapping << "\r\n";
    Start();
    VirtualPad v(PlainDesc());
    Gamepad_Update();
    EXPECT_EQ(Text("gamepad_get_description", {Num(4)}), "Mapped Stick");
    EXPECT_EQ(Real("gamepad_button_count", {Num(4)}), 19);
}

TEST_F(GamepadBackend, NoMappedSlotsWithoutDirectDevices)
{
    ASSERT_TRUE(Gamepad_StartBackend(false));
    VirtualPad v(PlainDesc());
    Gamepad_Update();
    EXPECT_EQ(Gamepad_Count(), 4);
    EXPECT_TRUE(PadEvents().empty());
}

}  // namespace
