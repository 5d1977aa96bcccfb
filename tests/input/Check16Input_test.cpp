// Input faults found from outside: touches fed through the window as SDL
// gives them, one input step per frame, read back through the built-ins;
// legacy joysticks as SDL lists them, read back as the events they give.
#include <SDL.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "../objects/Event_TestGame.h"
#include "Builtins.h"
#include "VirtualPads.h"
#include "InputTestSupport.h"
#include "TestValues.h"
#include "core/Code_Function.h"
#include "input/Function_Input.h"
#include "input/IO_Events.h"
#include "input/IO_GamepadBackend.h"
#include "input/IO_Main.h"
#include "library/Async_Queue.h"
#include "library/DsMap.h"
#include "sys/pads/SysJoystick.h"

namespace {

using testval::Num;
using testval::Str;

struct Check16Touch : InputBuiltinsWindow {
    static double Check16_Real(const char* name, std::vector<RValue> args)
    {
        return CallBuiltin(name, std::move(args)).val;
    }
    // The devices 1-9 whose button 1 is held.
    static std::vector<int32_t> Check16_HeldDevices()
    {
        std::vector<int32_t> held;
        for (int32_t d = 1; d < IO_DEVICE_COUNT; ++d)
            if (Check16_Real("device_mouse_check_button", {Num(d), Num(1)}) != 0) held.push_back(d);
        return held;
    }
};

// A finger that goes without its up event, whose id comes down again on a new
// contact: the new contact takes the old one's slot, so its up frees the
// device; a second slot would stay held for ever after it.
TEST_F(Check16Touch, AFingerIdDownAgainWithoutItsUpTakesItsOwnSlot)
{
    Push(Finger(SDL_FINGERDOWN, 1, 0.1f, 0.1f));  // slot 0, the mouse's device
    Push(Finger(SDL_FINGERDOWN, 2, 0.25f, 0.25f));
    Step();
    ASSERT_EQ(Check16_HeldDevices(), std::vector<int32_t>{1});
    Push(Finger(SDL_FINGERDOWN, 2, 0.75f, 0.5f));  // its up never came
    Step();
    EXPECT_EQ(Check16_HeldDevices(), std::vector<int32_t>{1});
    EXPECT_EQ(Check16_Real("device_mouse_raw_x", {Num(1)}), 240);
    EXPECT_EQ(Check16_Real("device_mouse_raw_y", {Num(1)}), 120);
    Push(Finger(SDL_FINGERUP, 2, 0.75f, 0.5f));
    Push(Finger(SDL_FINGERUP, 1, 0.1f, 0.1f));
    Step();
    EXPECT_EQ(Check16_Real("device_mouse_check_button_released", {Num(1), Num(1)}), 1);
    Step();
    EXPECT_TRUE(Check16_HeldDevices().empty());
}

// Finger positions SDL reports far off the window (or as no number) reach
// the pointer table held at the ends of the message's 16-bit range, as 0 for
// no number: none overflows converting to pixels, nor wraps round onto the
// window.
TEST_F(Check16Touch, FingersFarOffTheWindowAreHeldAtTheEndsOfTheRange)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct Case {
        float x, y;
        double wantX, wantY;
    };
    const Case cases[] = {
        {1e10f, -1e10f, 32767, -32768},
        {-inf, inf, -32768, 32767},
        {nan, 0.5f, 0, 120},
        {205.0f, -137.0f, 32767, -32768},  // 65600 and -32880 pixels: past the range, not wrapped
        {0.5f, 0.5f, 160, 120},
    };
    Push(Finger(SDL_FINGERDOWN, 1, 0.1f, 0.1f));  // slot 0
    Push(Finger(SDL_FINGERDOWN, 2, 0.5f, 0.5f));  // slot 1: device 1
    Step();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
        Push(Finger(SDL_FINGERMOTION, 2, c.x, c.y));
        Step();
        EXPECT_EQ(Check16_Real("device_mouse_raw_x", {Num(1)}), c.wantX);
        EXPECT_EQ(Check16_Real("device_mouse_raw_y", {Num(1)}), c.wantY);
    }
    Push(Finger(SDL_FINGERUP, 2, nan, nan));
    Push(Finger(SDL_FINGERUP, 1, 0.1f, 0.1f));
    Step();
    EXPECT_EQ(Check16_Real("device_mouse_check_button_released", {Num(1), Num(1)}), 1);
    EXPECT_EQ(Check16_Real("device_mouse_raw_x", {Num(1)}), 0);
}

// Legacy joysticks 1 and 2 with an object taking button 1 of each (Mouse/21
// and Mouse/36); the sticks are SDL virtual joysticks with 8 buttons.
struct Check16Joysticks : objtest::GameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        ASSERT_TRUE(objtest::LoadGame({objtest::ObjectDef{
            "sticks", -1, {{6, 21, objtest::LogEvent}, {6, 36, objtest::LogEvent}}}}));
        Create(0);
        Joystick_Reset();
        ASSERT_TRUE(SysJoystick_Init()) << SDL_GetError();
    }
    void TearDown() override
    {
        for (int32_t i = 0; i < 2; ++i) Check16_Detach(i);
        SysJoystick_Quit();
        Joystick_Reset();
        GameTest::TearDown();
    }
    SDL_Joystick* sticks[2] = {};
    SDL_JoystickID ids[2] = {-1, -1};
    void Check16_Attach(int32_t i)
    {
        const int device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 2, 8, 0);
        ASSERT_GE(device, 0) << SDL_GetError();
        sticks[i] = SDL_JoystickOpen(device);
        ASSERT_NE(sticks[i], nullptr) << SDL_GetError();
        ids[i] = SDL_JoystickInstanceID(sticks[i]);
    }
    void Check16_Detach(int32_t i)
    {
        if (sticks[i]) SDL_JoystickClose(sticks[i]);
        sticks[i] = nullptr;
        for (int d = 0; ids[i] >= 0 && d < SDL_NumJoysticks(); ++d)
            if (SDL_JoystickGetDeviceInstanceID(d) == ids[i]) SDL_JoystickDetachVirtual(d);
        ids[i] = -1;
    }
    // The sub-kinds of this frame's joystick events.
    static std::vector<std::string> Check16_Frame()
    {
        objtest::Log().clear();
        HandleJoystick();
        std::vector<std::string> subs;
        for (const std::string& line : objtest::Log()) {
            const size_t a = line.find(':'), b = line.find(':', a + 1), c = line.find(':', b + 1);
            subs.push_back(line.substr(b + 1, c - b - 1));
        }
        return subs;
    }
};

// Joystick 1 unplugged: the second stick moves to the first place of SDL's
// list, but stays joystick 2 only; joystick 1 is gone (its button gave the
// events of both joysticks before).
TEST_F(Check16Joysticks, TheSecondStickStaysJoystickTwoWhenTheFirstGoes)
{
    Check16_Attach(0);
    Check16_Attach(1);
    SDL_JoystickSetVirtualButton(sticks[1], 0, 1);
    EXPECT_EQ(Check16_Frame(), std::vector<std::string>{"36"});
    Check16_Detach(0);
    Joystick_Poll();  // the window's device-change message
    EXPECT_EQ(Check16_Frame(), std::vector<std::string>{"36"});
    SDL_JoystickSetVirtualButton(sticks[1], 0, 0);
    EXPECT_TRUE(Check16_Frame().empty());
    // A stick plugged in again takes the free place.
    Check16_Attach(0);
    Joystick_Poll();
    SDL_JoystickSetVirtualButton(sticks[0], 0, 1);
    EXPECT_EQ(Check16_Frame(), std::vector<std::string>{"21"});
}

// Raw joysticks for the mapped slots; dropped by their SDL instance id, as
// the device indices close up behind one that goes.
struct Check16Pads : padtest::PadFixture {
    Check16Pads() { prefix = "ostrel-check16-pads-"; }
    std::vector<std::unique_ptr<padtest::VirtualPad>> sticks;
    void TearDown() override
    {
        for (auto& stick : sticks) Check16_Drop(*stick);
        sticks.clear();
        PadFixture::TearDown();
    }
    static void Check16_Drop(padtest::VirtualPad& stick)
    {
        if (stick.joystick) stick.Detach();
    }
    // The connection events posted since the last call, as "lost 6".
    static std::vector<std::string> Check16_Events()
    {
        std::vector<std::string> out = padtest::PadEvents();
        Async_ClearRequests();
        return out;
    }
};

// A ninth stick finds the eight mapped slots taken; when one of them is
// unplugged it takes that slot (it waited without one for the rest of the run).
TEST_F(Check16Pads, AStickThatFoundNoFreeSlotTakesTheNextOneFreed)
{
    Start();
    for (int32_t i = 0; i < 9; ++i) {
        sticks.push_back(std::make_unique<padtest::VirtualPad>(padtest::PlainDesc(static_cast<uint16_t>(0x5600 + i))));
        ASSERT_NE(sticks.back()->joystick, nullptr) << SDL_GetError();
    }
    Gamepad_Update();
    for (int32_t slot = 4; slot < 12; ++slot) EXPECT_EQ(Real("gamepad_is_connected", {Num(slot)}), 1) << slot;
    EXPECT_EQ(Text("gamepad_get_guid", {Num(6)}), "03000000341200000256000000000000");
    Check16_Events();
    Check16_Drop(*sticks[2]);
    SDL_JoystickSetVirtualButton(sticks[8]->joystick, 5, 1);
    Gamepad_Update();
    EXPECT_EQ(Check16_Events(), (std::vector<std::string>{"lost 6", "discovered 6"}));
    EXPECT_EQ(Real("gamepad_is_connected", {Num(6)}), 1);
    EXPECT_EQ(Text("gamepad_get_guid", {Num(6)}), "03000000341200000856000000000000");
    EXPECT_EQ(Text("gamepad_get_description", {Num(6)}), "Plain Stick");
    EXPECT_EQ(Real("gamepad_button_value", {Num(6), Num(5)}), 1);
}

}  // namespace
