// SDL virtual joysticks for the gamepad back-end tests, and the fixture that
// gives the back-end a save folder, the window's focus and the header's
// standard-pad feature bit.
#pragma once

#include <gtest/gtest.h>

#include <SDL.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Builtins.h"
#include "ConsoleCapture.h"
#include "data/Header.h"
#include "TestValues.h"
#include "input/IO_GamepadBackend.h"
#include "library/DsMap.h"
#include "library/Async_Queue.h"
#include "platform/LoadSave.h"
#include "platform/Window_State.h"

namespace padtest {

// A virtual joystick, opened so tests can move it; detached when dropped.
// device is its place in SDL's list when attached (it moves up as others go):
// the detach finds it by its instance id, so dropping pads in any order
// detaches each its own. A device set to -1 is left attached.
struct VirtualPad {
    int device = -1;
    SDL_JoystickID id = -1;
    SDL_Joystick* joystick = nullptr;
    explicit VirtualPad(const SDL_VirtualJoystickDesc& desc)
    {
        device = SDL_JoystickAttachVirtualEx(&desc);
        if (device < 0) return;
        id = SDL_JoystickGetDeviceInstanceID(device);
        joystick = SDL_JoystickOpen(device);
    }
    ~VirtualPad() { Detach(); }
    VirtualPad(const VirtualPad&) = delete;
    VirtualPad& operator=(const VirtualPad&) = delete;
    void Detach()
    {
        if (joystick) SDL_JoystickClose(joystick);
        joystick = nullptr;
        for (int i = 0; device >= 0 && id >= 0 && i < SDL_NumJoysticks(); ++i)
            if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
        device = -1;
        id = -1;
    }
};

// A controller SDL maps (a standard pad).
inline SDL_VirtualJoystickDesc ControllerDesc()
{
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "Virtual Pad";
    return desc;
}

// A plain joystick SDL has no controller mapping for: vendor 0x1234, product
// 0x5678 unless given, 12 buttons and a hat.
inline SDL_VirtualJoystickDesc PlainDesc(uint16_t product = 0x5678, int naxes = 4)
{
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_UNKNOWN;
    desc.naxes = static_cast<Uint16>(naxes);
    desc.nbuttons = 12;
    desc.nhats = 1;
    desc.vendor_id = 0x1234;
    desc.product_id = product;
    desc.name = "Plain Stick";
    return desc;
}

// The back-end's surroundings: a save folder of its own (named after prefix),
// the window's focus, the standard-pad feature bit and the gamepad built-ins;
// the back-end is started by the test (Start) and stopped at the end.
struct PadFixture : ::testing::Test {
    ConsoleCapture consoles;
    std::filesystem::path save;
    const char* prefix = "ostrel-pads-";
    void SetUp() override
    {
        save = std::filesystem::temp_directory_path() / (prefix + std::to_string(getpid()));
        std::filesystem::create_directories(save);
        LoadSave_SetSaveFolder(save.c_str());
        g_SharedRunnerBlock.focus = 1;
        g_GameHeader.featureFlags = 4;
        Function_Free();
        EnterBuiltinArea(BUILTIN_AREA_GAMEPAD);
    }
    void Start() { ASSERT_TRUE(Gamepad_StartBackend(true)); }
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

// The "gamepad discovered"/"gamepad lost" events posted so far, as "discovered 0".
inline std::vector<std::string> PadEvents()
{
    std::vector<std::string> out;
    RValue type = testval::Str("event_type"), slot = testval::Str("pad_index");
    for (int32_t i = 0; i < 4096; ++i) {
        const CDS_Map* map = DsMap_Get(i);
        const DsMapEntry* t = map ? map->Find(&type) : nullptr;
        const DsMapEntry* s = map ? map->Find(&slot) : nullptr;
        if (!t || !s) continue;
        const std::string text = RValue_GetText(&t->value);
        out.push_back(text.substr(text.find(' ') + 1) + " " + std::to_string(static_cast<int32_t>(s->value.val)));
    }
    RValue_Release(&type);
    RValue_Release(&slot);
    return out;
}

}  // namespace padtest
