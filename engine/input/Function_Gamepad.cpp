// The gamepad_* built-ins over the slot table (input/IO_Gamepad.h) and the
// mapping table (input/IO_GamepadMapping.h).
#include "input/Function_Gamepad.h"

#include <cstring>
#include <string>

#include "core/Code_Function.h"
#include "core/Error.h"
#include "input/IO_Gamepad.h"
#include "input/IO_GamepadBackend.h"
#include "input/IO_GamepadMapping.h"
#include "platform/Console.h"

namespace {

#define GAMEPAD_BUILTIN(name) void name(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)

// Slot and input numbers that no int32 holds (NaN, 2^32 + 1) name nothing:
// read wrapped they would name slot 0 or 1, or a face button.
constexpr int32_t kGamepadNoIndex = -1;
int32_t GamepadBuiltin_Index(RValue* args, int32_t i) { return ZBGetIdHeld(args, i, kGamepadNoIndex); }
CGamepad* GamepadBuiltin_Pad(RValue* args) { return Gamepad_Get(GamepadBuiltin_Index(args, 0)); }

GAMEPAD_BUILTIN(F_GamepadIsSupported) { RValue_SetReal(&result, Gamepad_BackendRunning() ? 1.0 : 0.0); }
GAMEPAD_BUILTIN(F_GamepadGetDeviceCount) { RValue_SetReal(&result, Gamepad_Count()); }
GAMEPAD_BUILTIN(F_GamepadIsConnected)
{
    const CGamepad* pad = GamepadBuiltin_Pad(args);
    RValue_SetReal(&result, pad && pad->m_connected ? 1.0 : 0.0);
}
GAMEPAD_BUILTIN(F_GamepadGetDescription)
{
    const CGamepad* pad = GamepadBuiltin_Pad(args);
    RValue_SetString(&result, pad ? pad->m_description.c_str() : "");
}
// Sets a 0-1 setting of the pad in argument 0 from argument 1; other values
// are a script error that changes nothing.
void GamepadBuiltin_SetUnit(RValue* args, float CGamepad::*field, const char* error)
{
    CGamepad* pad = GamepadBuiltin_Pad(args);
    if (!pad) return;
    const double v = ZBGetReal(args, 1);
    if (!(v >= 0.0 && v <= 1.0)) Error_ReportText(error);
    else pad->*field = static_cast<float>(v);
}
GAMEPAD_BUILTIN(F_GamepadGetButtonThreshold)
{
    const CGamepad* pad = GamepadBuiltin_Pad(args);
    RValue_SetReal(&result, pad ? pad->m_threshold : 0.0);
}
GAMEPAD_BUILTIN(F_GamepadSetButtonThreshold)
{
    GamepadBuiltin_SetUnit(args, &CGamepad::m_threshold, "Button threshold is outside the accepted range");
}
GAMEPAD_BUILTIN(F_GamepadGetAxisDeadzone)
{
    const CGamepad* pad = GamepadBuiltin_Pad(args);
    RValue_SetReal(&result, pad ? pad->m_deadZone : 0.0);
}
GAMEPAD_BUILTIN(F_GamepadSetAxisDeadzone)
{
    GamepadBuiltin_SetUnit(args, &CGamepad::m_deadZone, "Axis dead zone is outside the accepted range");
}
GAMEPAD_BUILTIN(F_GamepadButtonCount)
{
    const CGamepad* pad = GamepadBuiltin_Pad(args);
    RValue_SetReal(&result, pad ? pad->GetButtonCount() : 0);
}
GAMEPAD_BUILTIN(F_GamepadAxisCount)
{
    const CGamepad* pad = GamepadBuiltin_Pad(args);
    RValue_SetReal(&result, pad ? pad->GetAxisCount() : 0);
}
GAMEPAD_BUILTIN(F_GamepadHatCount)
{
    const CGamepad* pad = GamepadBuiltin_Pad(args);
    RValue_SetReal(&result, pad ? pad->GetHatCount() : 0);
}

// The value built-ins name the missing standard-pad back-end once per run.
void GamepadBuiltin_NoteUnsupported()
{
    static bool s_gamepadNoted = false;
    if (s_gamepadNoted || Gamepad_BackendRunning()) return;
    s_gamepadNoted = true;
    ErrorConsole_Output("!!!!! %s not found. Gamepad support disabled\n", "xinput1_3.dll");
}

// Reads (pad, button constant) for the button tests below.
template <bool (*Test)(const CGamepad*, int32_t)>
void GamepadBuiltin_ButtonTest(RValue& result, RValue* args)
{
    GamepadBuiltin_NoteUnsupported();
    const int32_t slot = GamepadBuiltin_Index(args, 0);
    const CGamepad* pad = Gamepad_Get(slot);
    const bool on = pad && Test(pad, Gamepad_ButtonFromConstant(slot, GamepadBuiltin_Index(args, 1)));
    RValue_SetReal(&result, on ? 1.0 : 0.0);
}
GAMEPAD_BUILTIN(F_GamepadButtonCheck) { GamepadBuiltin_ButtonTest<Gamepad_ButtonCheck>(result, args); }
GAMEPAD_BUILTIN(F_GamepadButtonCheckPressed) { GamepadBuiltin_ButtonTest<Gamepad_ButtonPressed>(result, args); }
GAMEPAD_BUILTIN(F_GamepadButtonCheckReleased) { GamepadBuiltin_ButtonTest<Gamepad_ButtonReleased>(result, args); }
GAMEPAD_BUILTIN(F_GamepadButtonValue)
{
    GamepadBuiltin_NoteUnsupported();
    const int32_t slot = GamepadBuiltin_Index(args, 0);
    const CGamepad* pad = Gamepad_Get(slot);
    const float value =
        pad ? Gamepad_ButtonValue(pad, Gamepad_ButtonFromConstant(slot, GamepadBuiltin_Index(args, 1))) : 0.0f;
    RValue_SetReal(&result, value);
}
GAMEPAD_BUILTIN(F_GamepadAxisValue)
{
    GamepadBuiltin_NoteUnsupported();
    const int32_t slot = GamepadBuiltin_Index(args, 0);
    const CGamepad* pad = Gamepad_Get(slot);
    const float value =
        pad ? Gamepad_AxisValue(pad, Gamepad_AxisFromConstant(slot, GamepadBuiltin_Index(args, 1))) : 0.0f;
    RValue_SetReal(&result, value);
}
GAMEPAD_BUILTIN(F_GamepadHatValue)
{
    GamepadBuiltin_NoteUnsupported();
    const CGamepad* pad = GamepadBuiltin_Pad(args);
    RValue_SetReal(&result, pad ? pad->GetHatValue(GamepadBuiltin_Index(args, 1)) : 0);
}
GAMEPAD_BUILTIN(F_GamepadSetVibration)
{
    GamepadBuiltin_NoteUnsupported();
    CGamepad* pad = GamepadBuiltin_Pad(args);
    if (pad == nullptr) return;
    const auto [left, right] = ZBGetFloats<2>(args, 1);
    pad->SetVibration(left, right);
}
GAMEPAD_BUILTIN(F_GamepadSetColour)
{
    GamepadBuiltin_NoteUnsupported();
    ZBGetInt32(args, 0);
    ZBGetInt32(args, 1);
}
// No back-end here makes options: setting always fails, getting is undefined.
GAMEPAD_BUILTIN(F_GamepadSetOption)
{
    GamepadBuiltin_NoteUnsupported();
    const int32_t slot = GamepadBuiltin_Index(args, 0);
    if (Gamepad_Get(slot))
        ReleaseConsole_Output("Failed to set option '%s' for gamepad %d.\n", ZBGetString(args, 1), slot);
    RValue_SetBool(&result, false);
}
GAMEPAD_BUILTIN(F_GamepadGetOption)
{
    GamepadBuiltin_NoteUnsupported();
    const int32_t slot = GamepadBuiltin_Index(args, 0);
    if (Gamepad_Get(slot))
        ReleaseConsole_Output("Could not get option '%s' for gamepad %d.\n", ZBGetString(args, 1), slot);
}

// A pad's own mapping and the shared mapping list.
GAMEPAD_BUILTIN(F_GamepadTestMapping)
{
    CGamepad* pad = GamepadBuiltin_Pad(args);
    if (!pad) return;
    const char* text = ZBGetString(args, 1);
    pad->SetMapping(text);
    if (!pad->m_mapping) ReleaseConsole_Output("Unable to parse mapping string - %s\n", text);
}
GAMEPAD_BUILTIN(F_GamepadRemoveMapping)
{
    CGamepad* pad = GamepadBuiltin_Pad(args);
    if (pad) pad->RemoveMapping();
}
GAMEPAD_BUILTIN(F_GamepadGetMapping)
{
    const CGamepad* pad = GamepadBuiltin_Pad(args);
    RValue_SetString(&result, pad ? pad->GetMappingString().c_str() : "device index out of range");
}
GAMEPAD_BUILTIN(F_GamepadGetGuid)
{
    const CGamepad* pad = GamepadBuiltin_Pad(args);
    RValue_SetString(&result, !pad ? "device index out of range" : pad->m_guid.empty() ? "none" : pad->m_guid.c_str());
}
GAMEPAD_BUILTIN(F_GamepadAddHardwareMappingFromString)
{
    const char* text = ZBGetString(args, 0);
    GamepadMapping* m = Gamepad_ParseMapping(text, std::strlen(text));
    if (m) Gamepad_AddMapping(m);
    else ReleaseConsole_Output("Unable to parse mapping string - %s\n", text);
}
GAMEPAD_BUILTIN(F_GamepadAddHardwareMappingFromFile)
{
    RValue_SetReal(&result, Gamepad_LoadMappingFile(ZBGetString(args, 0)));
}
GAMEPAD_BUILTIN(F_GamepadGetHardwareMappings)
{
    std::string all;
    for (const GamepadMapping* m = Gamepad_MappingList(); m; m = m->next) all += m->ToString() + "\n";
    RValue_SetString(&result, all.c_str());
}

#undef GAMEPAD_BUILTIN

const BuiltinFunctionRow kGamepadRows[] = {
    {"gamepad_is_supported", F_GamepadIsSupported, 0},
    {"gamepad_get_device_count", F_GamepadGetDeviceCount, 0},
    {"gamepad_is_connected", F_GamepadIsConnected, 1},
    {"gamepad_get_description", F_GamepadGetDescription, 1},
    {"gamepad_get_button_threshold", F_GamepadGetButtonThreshold, 1},
    {"gamepad_set_button_threshold", F_GamepadSetButtonThreshold, 2},
    {"gamepad_get_axis_deadzone", F_GamepadGetAxisDeadzone, 1},
    {"gamepad_set_axis_deadzone", F_GamepadSetAxisDeadzone, 2},
    {"gamepad_button_count", F_GamepadButtonCount, 1},
    {"gamepad_axis_count", F_GamepadAxisCount, 1},
    {"gamepad_hat_count", F_GamepadHatCount, 1},
    {"gamepad_button_check", F_GamepadButtonCheck, 2},
    {"gamepad_button_check_pressed", F_GamepadButtonCheckPressed, 2},
    {"gamepad_button_check_released", F_GamepadButtonCheckReleased, 2},
    {"gamepad_button_value", F_GamepadButtonValue, 2},
    {"gamepad_axis_value", F_GamepadAxisValue, 2},
    {"gamepad_hat_value", F_GamepadHatValue, 2},
    {"gamepad_set_vibration", F_GamepadSetVibration, 3},
    {"gamepad_set_color", F_GamepadSetColour, 2},
    {"gamepad_set_colour", F_GamepadSetColour, 2},
    {"gamepad_set_option", F_GamepadSetOption, 3},
    {"gamepad_get_option", F_GamepadGetOption, 2},
};

const BuiltinFunctionRow kGamepadMappingRows[] = {
    {"gamepad_test_mapping", F_GamepadTestMapping, 2},
    {"gamepad_remove_mapping", F_GamepadRemoveMapping, 1},
    {"gamepad_get_mapping", F_GamepadGetMapping, 1},
    {"gamepad_get_guid", F_GamepadGetGuid, 1},
    {"gamepad_add_hardware_mapping_from_string", F_GamepadAddHardwareMappingFromString, 1},
    {"gamepad_add_hardware_mapping_from_file", F_GamepadAddHardwareMappingFromFile, 1},
    {"gamepad_get_hardware_mappings", F_GamepadGetHardwareMappings, 0},
};

}  // namespace

void Gamepad_RegisterBuiltins()
{
    Function_Attach(kGamepadRows);
    Function_Attach(kGamepadMappingRows);
}
