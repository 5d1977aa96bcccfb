// Gamepad faults seen from the scripts' side: vibration on a controller
// plugged into a slot again, mapped sticks on axes a device lacks, device
// names cut at the description limit, refused test mappings, edges of a
// standard pad while the window has no focus, the slot table's size line,
// and mapped inputs on half axes.
#include <gtest/gtest.h>

#include <SDL.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Builtins.h"
#include "VirtualPads.h"
#include "ConsoleCapture.h"
#include "TestValues.h"
#include "data/Header.h"
#include "input/IO_Gamepad.h"
#include "input/IO_GamepadBackend.h"
#include "input/IO_GamepadMapping.h"
#include "library/Async_Queue.h"
#include "platform/LoadSave.h"
#include "platform/Window_State.h"

namespace {

using testval::Num;
using testval::Str;

// The strengths a virtual controller's motors were last given.
struct Motors {
    int calls = 0;
    Uint16 low = 0, high = 0;
};
int Motors_Rumble(void* user, Uint16 low, Uint16 high)
{
    auto* m = static_cast<Motors*>(user);
    ++m->calls;
    m->low = low;
    m->high = high;
    return 0;
}

SDL_VirtualJoystickDesc ControllerWithMotors(Motors* motors)
{
    SDL_VirtualJoystickDesc desc = padtest::ControllerDesc();
    desc.userdata = motors;
    desc.Rumble = Motors_Rumble;
    return desc;
}

// A joystick SDL has no controller mapping for (vendor 0x1234, product 0x5678).
SDL_VirtualJoystickDesc PlainStick(int naxes) { return padtest::PlainDesc(0x5678, naxes); }

constexpr const char* kPlainGuid = "03000000341200007856000000000000";

struct PadCheck : padtest::PadFixture {
    void SetUp() override
    {
        prefix = "ostrel-padcheck-";
        PadFixture::SetUp();
        Start();
    }
};

// The vibration a script set stays on the pad when its controller is pulled;
// the controller plugged in next must get it too, not only the first one.
TEST_F(PadCheck, ControllerPluggedInAgainGetsTheVibration)
{
    Motors first, second;
    padtest::VirtualPad a(ControllerWithMotors(&first));
    ASSERT_NE(a.joystick, nullptr) << SDL_GetError();
    Gamepad_Update();
    CallBuiltin("gamepad_set_vibration", {Num(0), Num(1.0), Num(0.5)});
    Gamepad_Update();
    EXPECT_EQ(first.low, 65535);
    EXPECT_EQ(first.high, 32767);

    a.Detach();
    Gamepad_Update();
    ASSERT_EQ(Real("gamepad_is_connected", {Num(0)}), 0.0);
    padtest::VirtualPad b(ControllerWithMotors(&second));
    ASSERT_NE(b.joystick, nullptr) << SDL_GetError();
    Gamepad_Update();
    Gamepad_Update();
    ASSERT_EQ(Real("gamepad_is_connected", {Num(0)}), 1.0);
    EXPECT_GE(second.calls, 1);
    EXPECT_EQ(second.low, 65535);
    EXPECT_EQ(second.high, 32767);
}

// A mapping line that names an axis the device does not have: the stick or
// trigger on it reads at rest, as a missing button or hat does.
TEST_F(PadCheck, MappedInputsOnMissingAxesReadAtRest)
{
    struct Case {
        const char* pairs;
        int32_t input;  // mapping input
    };
    const Case cases[] = {
        {"leftx:a7", 16},    // a whole stick axis
        {"-leftx:-a7", 16},  // only its "-" form
        {"-leftx:-a7", 18},  // the "-" form read itself
        {"+righty:+a7,-righty:-a7", 25},
        {"lefttrigger:a7", 6},
        {"a:b30", 0},  // beyond the device's buttons (unchanged)
    };
    const float axes[2] = {0.5f, -0.5f}, buttons[4] = {};
    const int32_t hats[1] = {0};
    for (const Case& c : cases) {
        const std::string line = std::string(kPlainGuid) + ",Short Pad," + c.pairs;
        GamepadMapping* m = Gamepad_ParseMapping(line.c_str(), line.size());
        ASSERT_NE(m, nullptr) << c.pairs;
        EXPECT_FLOAT_EQ(Gamepad_MappedValue(m, c.input, axes, 2, buttons, 4, hats, 1), 0.0f) << c.pairs;
        Gamepad_FreeMapping(m);
    }

    // Through the back-end: a two-axis stick under a line for four axes.
    CallBuiltin("gamepad_add_hardware_mapping_from_string",
                {Str((std::string(kPlainGuid) + ",Two Axes,a:b0,leftx:a0,lefty:a1,rightx:a2,righty:a3,").c_str())});
    padtest::VirtualPad v(PlainStick(2));
    ASSERT_NE(v.joystick, nullptr) << SDL_GetError();
    SDL_JoystickSetVirtualAxis(v.joystick, 0, 16384);
    Gamepad_Update();
    ASSERT_EQ(Text("gamepad_get_description", {Num(4)}), "Two Axes");
    EXPECT_NEAR(Real("gamepad_axis_value", {Num(4), Num(0x8011)}), 0.5, 1e-3);
    EXPECT_EQ(Real("gamepad_axis_value", {Num(4), Num(0x8013)}), 0.0);
    EXPECT_EQ(Real("gamepad_axis_value", {Num(4), Num(0x8014)}), 0.0);
}

// A device or mapping name longer than the description holds is cut before
// the character the limit falls in, never inside it.
TEST_F(PadCheck, LongDeviceNameIsCutOnACharacter)
{
    std::string name;
    for (int i = 0; i < 200; ++i) name += "\xE2\x82\xAC";  // 600 bytes of euro signs
    CallBuiltin("gamepad_add_hardware_mapping_from_string",
                {Str((std::string(kPlainGuid) + "," + name + ",a:b0,").c_str())});
    padtest::VirtualPad v(PlainStick(4));
    ASSERT_NE(v.joystick, nullptr) << SDL_GetError();
    Gamepad_Update();
    const std::string description = Text("gamepad_get_description", {Num(4)});
    EXPECT_EQ(description, name.substr(0, 510));
    // A name within the limit is kept whole.
    CGamepad* pad = Gamepad_Get(4);
    pad->SetDescription(name.substr(0, 510).c_str());
    EXPECT_EQ(pad->m_description, name.substr(0, 510));
    const std::string ascii(600, 'x');
    pad->SetDescription(ascii.c_str());
    EXPECT_EQ(pad->m_description, ascii.substr(0, GAMEPAD_DESCRIPTION_MAX));
}

// gamepad_test_mapping with a text that is no mapping says so, as adding one
// to the list does, and leaves the pad without a mapping.
TEST_F(PadCheck, RefusedTestMappingIsReported)
{
    CallBuiltin("gamepad_test_mapping", {Num(4), Str("guid,Own,a:b0,")});
    ASSERT_EQ(Text("gamepad_get_mapping", {Num(4)}), "guid,Own,platform:Windows,a:b0,");
    for (const char* text : {"no commas at all", "one,comma", ""}) {
        CallBuiltin("gamepad_test_mapping", {Num(4), Str(text)});
        EXPECT_NE(
            std::string(consoles.release.Text()).find(std::string("Unable to parse mapping string - ") + text + "\n"),
            std::string::npos)
            << text;
        EXPECT_EQ(Text("gamepad_get_mapping", {Num(4)}), "no mapping");
    }
}

// Without the window's focus a standard pad's values hold, but a press seen
// in the last focused frame is an edge of that frame only.
TEST_F(PadCheck, EdgesEndWhileTheWindowHasNoFocus)
{
    Motors motors;
    padtest::VirtualPad a(ControllerWithMotors(&motors));
    ASSERT_NE(a.joystick, nullptr) << SDL_GetError();
    Gamepad_Update();
    SDL_JoystickSetVirtualButton(a.joystick, SDL_CONTROLLER_BUTTON_A, 1);
    Gamepad_Update();
    ASSERT_EQ(Real("gamepad_button_check_pressed", {Num(0), Num(0x8001)}), 1.0);
    g_SharedRunnerBlock.focus = 0;
    SDL_JoystickSetVirtualButton(a.joystick, SDL_CONTROLLER_BUTTON_A, 0);
    for (int frame = 0; frame < 2; ++frame) {
        Gamepad_Update();
        EXPECT_EQ(Real("gamepad_button_check", {Num(0), Num(0x8001)}), 1.0) << frame;
        EXPECT_EQ(Real("gamepad_button_check_pressed", {Num(0), Num(0x8001)}), 0.0) << frame;
        EXPECT_EQ(Real("gamepad_button_check_released", {Num(0), Num(0x8001)}), 0.0) << frame;
    }
    g_SharedRunnerBlock.focus = 1;
    Gamepad_Update();
    EXPECT_EQ(Real("gamepad_button_check_released", {Num(0), Num(0x8001)}), 1.0);
    Gamepad_Update();
    EXPECT_EQ(Real("gamepad_button_check_released", {Num(0), Num(0x8001)}), 0.0);
}

// Building the slot table says how many slots it asks for: 4 standard ones
// and the 8 mapped ones, or only the standard ones without direct devices.
TEST_F(PadCheck, SlotTableSizeIsAnnounced)
{
    EXPECT_NE(std::string(consoles.release.Text()).find("Attempting to set gamepadcount to 12\n"), std::string::npos);
    Gamepad_StopBackend();
    ASSERT_TRUE(Gamepad_StartBackend(false));
    EXPECT_EQ(Gamepad_Count(), 4);
    EXPECT_NE(std::string(consoles.release.Text()).find("Attempting to set gamepadcount to 4\n"), std::string::npos);
}

// A half axis as the source ("-a1", "+a1") reads how far it is pushed its
// way: a pad direction or trigger on it is up at rest, not held.
TEST_F(PadCheck, HalfAxisSourcesReadFromRest)
{
    enum { LeftTrigger = 6, DpUp = 12, DpDown = 13, LeftX = 16, MinusLeftX = 18 };
    struct Case {
        const char* pairs;
        int32_t input;
        float axis, expect;
    };
    const Case cases[] = {
        {"dpup:-a0", DpUp, 0.0f, 0.0f},
        {"dpup:-a0", DpUp, -0.5f, 0.5f},
        {"dpup:-a0", DpUp, -1.0f, 1.0f},
        {"dpup:-a0", DpUp, 0.5f, 0.0f},  // the other way does not count
        {"dpdown:+a0", DpDown, 0.5f, 0.5f},
        {"lefttrigger:-a0", LeftTrigger, 0.0f, 0.0f},
        {"lefttrigger:-a0", LeftTrigger, -1.0f, 1.0f},
        // Stick halves from the opposite side of an axis (an inverted axis).
        {"+leftx:-a0", LeftX, 0.0f, 0.0f},
        {"+leftx:-a0", LeftX, -0.5f, 0.5f},
        {"-leftx:+a0", LeftX, 0.0f, 0.0f},
        {"-leftx:+a0", LeftX, 0.5f, -0.5f},
        {"-leftx:+a0", MinusLeftX, 1.0f, -1.0f},
        // Same-side halves read the axis itself.
        {"+leftx:+a0,-leftx:-a0", LeftX, -0.5f, -0.5f},
        {"+leftx:+a0,-leftx:-a0", LeftX, 0.25f, 0.25f},
        {"-leftx:-a0", MinusLeftX, 0.0f, 0.0f},
    };
    const float buttons[4] = {};
    const int32_t hats[1] = {0};
    for (const Case& c : cases) {
        const std::string line = std::string(kPlainGuid) + ",Half Axes," + c.pairs;
        GamepadMapping* m = Gamepad_ParseMapping(line.c_str(), line.size());
        ASSERT_NE(m, nullptr) << c.pairs;
        const float axes[1] = {c.axis};
        EXPECT_FLOAT_EQ(Gamepad_MappedValue(m, c.input, axes, 1, buttons, 4, hats, 1), c.expect)
            << c.pairs << " axis " << c.axis;
        Gamepad_FreeMapping(m);
    }

    // A stick whose pad directions are on axes 4 and 5, as many database lines have it.
    CallBuiltin(
        "gamepad_add_hardware_mapping_from_string",
        {Str((std::string(kPlainGuid) + ",Axis Pad,a:b0,leftx:a0,lefty:a1,dpup:-a3,dpdown:+a3,dpleft:-a2,dpright:+a2,")
                 .c_str())});
    padtest::VirtualPad v(PlainStick(4));
    ASSERT_NE(v.joystick, nullptr) << SDL_GetError();
    Gamepad_Update();
    ASSERT_EQ(Text("gamepad_get_description", {Num(4)}), "Axis Pad");
    for (int32_t direction = 0x800D; direction <= 0x8010; ++direction)
        EXPECT_EQ(Real("gamepad_button_check", {Num(4), Num(direction)}), 0.0) << direction;
    SDL_JoystickSetVirtualAxis(v.joystick, 3, -32768);
    Gamepad_Update();
    EXPECT_EQ(Real("gamepad_button_check_pressed", {Num(4), Num(0x800D)}), 1.0);
    EXPECT_EQ(Real("gamepad_button_check", {Num(4), Num(0x800E)}), 0.0);
}

}  // namespace
