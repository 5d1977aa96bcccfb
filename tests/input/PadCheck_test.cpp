// Gamepad faults seen from the scripts' side: vibration on a controller
// plugged into a slot again, mapped sticks on axes a device lacks, device
// names cut at the description limit, and refused test mappings.
#include <gtest/gtest.h>

#include <SDL.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Builtins.h"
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

// A virtual joystick, detached when dropped.
struct VirtualPad {
    int device = -1;
    SDL_Joystick* joystick = nullptr;
    explicit VirtualPad(const SDL_VirtualJoystickDesc& desc)
    {
        device = SDL_JoystickAttachVirtualEx(&desc);
        if (device >= 0) joystick = SDL_JoystickOpen(device);
    }
    ~VirtualPad() { Detach(); }
    void Detach()
    {
        if (joystick) SDL_JoystickClose(joystick);
        joystick = nullptr;
        if (device >= 0) {
            const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(device);
            for (int i = 0; i < SDL_NumJoysticks(); ++i)
                if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
        }
        device = -1;
    }
};

SDL_VirtualJoystickDesc ControllerWithMotors(Motors* motors)
{
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "Virtual Pad";
    desc.userdata = motors;
    desc.Rumble = Motors_Rumble;
    return desc;
}

constexpr const char* kPlainGuid = "03000000341200007856000000000000";

struct PadCheck : ::testing::Test {
    ConsoleCapture consoles;
    std::filesystem::path save;
    void SetUp() override
    {
        save = std::filesystem::temp_directory_path() / ("ostrel-padcheck-" + std::to_string(getpid()));
        std::filesystem::create_directories(save);
        LoadSave_SetSaveFolder(save.c_str());
        g_SharedRunnerBlock.focus = 1;
        g_GameHeader.featureFlags = 4;
        Function_Free();
        EnterBuiltinArea(BUILTIN_AREA_GAMEPAD);
        ASSERT_TRUE(Gamepad_StartBackend(true));
    }
    void TearDown() override
    {
        Function_Free();
        Gamepad_StopBackend();
        Async_ClearRequests();
        g_SharedRunnerBlock.focus = 0;
        g_GameHeader.featureFlags = ~0ull;
        LoadSave_SetSaveFolder(nullptr);
        std::filesystem::remove_all(save);
    }
    static double Real(const char* name, std::vector<RValue> args) { return CallBuiltin(name, std::move(args)).val; }
    static std::string Text(const char* name, std::vector<RValue> args)
    {
        RValue r = CallBuiltin(name, std::move(args));
        std::string s = RValue_GetText(&r);
        RValue_Release(&r);
        return s;
    }
};

// The vibration a script set stays on the pad when its controller is pulled;
// the controller plugged in next must get it too, not only the first one.
TEST_F(PadCheck, ControllerPluggedInAgainGetsTheVibration)
{
    Motors first, second;
    VirtualPad a(ControllerWithMotors(&first));
    ASSERT_NE(a.joystick, nullptr) << SDL_GetError();
    Gamepad_Update();
    CallBuiltin("gamepad_set_vibration", {Num(0), Num(1.0), Num(0.5)});
    Gamepad_Update();
    EXPECT_EQ(first.low, 65535);
    EXPECT_EQ(first.high, 32767);

    a.Detach();
    Gamepad_Update();
    ASSERT_EQ(Real("gamepad_is_connected", {Num(0)}), 0.0);
    VirtualPad b(ControllerWithMotors(&second));
    ASSERT_NE(b.joystick, nullptr) << SDL_GetError();
    Gamepad_Update();
    Gamepad_Update();
    ASSERT_EQ(Real("gamepad_is_connected", {Num(0)}), 1.0);
    EXPECT_GE(second.calls, 1);
    EXPECT_EQ(second.low, 65535);
    EXPECT_EQ(second.high, 32767);
}

}  // namespace
