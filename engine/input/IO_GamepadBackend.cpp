// Fills the gamepad slots from SDL each frame (sys/pads/SysPads.h): standard
// pads from SDL's game controllers, with the scripts' vibration sent back;
// every other joystick bound to a mapped slot and read through its mapping.
#include "input/IO_GamepadBackend.h"

#include <algorithm>
#include <vector>

#include "data/Header.h"
#include "input/IO_Gamepad.h"
#include "input/IO_GamepadMapping.h"
#include "platform/Window_State.h"
#include "sys/pads/SysPads.h"

namespace {

// The header's feature bit that lets the standard pads be read.
constexpr uint64_t kGamepadStandardFeature = 1ull << 2;

bool s_gamepadBackendRunning = false;
bool s_gamepadMappedSlots = false;
// The SDL instance id of the controller each standard slot was connected
// from, -1 for none (a slot connected otherwise is left alone).
int32_t s_gamepadStandardDevice[SYSPADS_STANDARD_COUNT] = {-1, -1, -1, -1};

// A raw device and the mapped record it feeds (null when none was free).
struct GamepadBoundDevice {
    SysPadDevice device;
    CGamepad* pad = nullptr;
};
std::vector<GamepadBoundDevice> s_gamepadDevices;
// The mapped records in creation order, and the ones not bound (taken from the back).
std::vector<CGamepad*> s_gamepadMappedRecords, s_gamepadFreeRecords;
std::vector<SysPadDevice> s_gamepadListed;

bool Gamepad_StandardEnabled() { return (g_GameHeader.featureFlags & kGamepadStandardFeature) != 0; }

void Gamepad_SetLost(CGamepad* pad)
{
    pad->SetDescription("");
    pad->SetConnected(false);
}

// A standard pad's description names its kind of controller.
const char* Gamepad_StandardDescription(int32_t subtype)
{
    switch (subtype) {
    case SYSPADS_SUBTYPE_GAMEPAD: return "XInput STANDARD GAMEPAD";
    case SYSPADS_SUBTYPE_WHEEL: return "XInput WHEEL";
    case SYSPADS_SUBTYPE_ARCADE_STICK: return "XInput ARCADE STICK";
    case SYSPADS_SUBTYPE_FLIGHT_STICK: return "XInput FLIGHT STICK";
    case SYSPADS_SUBTYPE_DANCE_PAD: return "XInput DANCE PAD";
    case SYSPADS_SUBTYPE_GUITAR:
    case SYSPADS_SUBTYPE_GUITAR_ALTERNATE:
    case SYSPADS_SUBTYPE_GUITAR_BASS: return "XInput GUITAR";
    case SYSPADS_SUBTYPE_DRUM_KIT: return "XInput DRUM KIT";
    case SYSPADS_SUBTYPE_ARCADE_PAD: return "XInput ARCADE PAD";
    default: return "XInput device";
    }
}

void Gamepad_CheckStandard()
{
    int32_t ids[SYSPADS_STANDARD_COUNT];
    SysPads_CheckStandard(ids);
    for (int32_t slot = 0; slot < SYSPADS_STANDARD_COUNT; ++slot) {
        CGamepad* pad = Gamepad_Get(slot);
        if (!pad) continue;
        // The slot's controller gone, or another one in its place (unplugged
        // and a waiting one taken in the same check): the old one is lost
        // first, so the new one is discovered with its own edges.
        const int32_t was = s_gamepadStandardDevice[slot];
        if (was >= 0 && ids[slot] != was && pad->m_connected) Gamepad_SetLost(pad);
        if (ids[slot] >= 0 && !pad->m_connected) {
            pad->SetConnected(true);
            pad->SetDescription(Gamepad_StandardDescription(SysPads_StandardSubtype(slot)));
        }
        s_gamepadStandardDevice[slot] = ids[slot];
    }
}

// Gives a device without a record the next free one, with the identifier's
// mapping and the description; nothing when none is free.
void Gamepad_BindFree(GamepadBoundDevice& bound)
{
    if (bound.pad || s_gamepadFreeRecords.empty()) return;
    bound.pad = s_gamepadFreeRecords.back();
    s_gamepadFreeRecords.pop_back();
    bound.pad->SetGUID(bound.device.guid);
    bound.pad->SetDescription(bound.pad->m_mapping ? bound.pad->m_mapping->name.c_str() : bound.device.name.c_str());
}

// Binds new raw devices to free mapped records; a device gone gives its
// record back (lost, no description). A device that found every record taken
// waits for one, oldest first, ahead of the devices new to the list.
void Gamepad_RebindDevices()
{
    SysPads_ListDevices(s_gamepadListed);
    std::erase_if(s_gamepadDevices, [](const GamepadBoundDevice& bound) {
        const bool present = std::any_of(s_gamepadListed.begin(), s_gamepadListed.end(),
                                         [&](const SysPadDevice& d) { return d.id == bound.device.id; });
        if (present) return false;
        if (bound.pad) {
            Gamepad_SetLost(bound.pad);
            s_gamepadFreeRecords.push_back(bound.pad);
        }
        return true;
    });
    for (GamepadBoundDevice& bound : s_gamepadDevices) Gamepad_BindFree(bound);
    for (const SysPadDevice& d : s_gamepadListed) {
        const bool known = std::any_of(s_gamepadDevices.begin(), s_gamepadDevices.end(),
                                       [&](const GamepadBoundDevice& b) { return b.device.id == d.id; });
        if (known) continue;
        GamepadBoundDevice bound{d, nullptr};
        Gamepad_BindFree(bound);
        s_gamepadDevices.push_back(bound);
    }
}

void Gamepad_PollDevices()
{
    float axes[SYSPADS_DEVICE_AXES] = {}, buttons[SYSPADS_DEVICE_BUTTONS] = {};
    int32_t hats[SYSPADS_DEVICE_HATS] = {};
    for (const GamepadBoundDevice& bound : s_gamepadDevices) {
        if (!bound.pad) continue;
        const SysPadDevice& d = bound.device;
        if (!SysPads_ReadDevice(d, axes, buttons, hats)) {
            Gamepad_SetLost(bound.pad);
            continue;
        }
        if (bound.pad->m_mapping) {
            Gamepad_UpdateMappedDevice(bound.pad, axes, d.axes, buttons, d.buttons, hats, d.hats);
        } else {
            bound.pad->ResizeAll(d.buttons, d.axes, d.hats);
            bound.pad->UpdateAll(buttons, axes, hats);
        }
        if (bound.pad->m_layoutChanged) {
            bound.pad->UpdateAll(nullptr, nullptr, nullptr);
            bound.pad->m_layoutChanged = false;
        }
        bound.pad->SetConnected(true);
    }
}

// Without the window's focus the pads are not read: their values hold, but
// this frame's edges end as on any other step. The scripts' vibration goes to
// a read controller every frame (unchanged strengths only keep the effect
// running), so one plugged in again gets it at once.
void Gamepad_PollStandard(bool focused)
{
    SysPadStandard values;
    for (int32_t slot = 0; slot < SYSPADS_STANDARD_COUNT; ++slot) {
        CGamepad* pad = Gamepad_Get(slot);
        if (!pad || s_gamepadStandardDevice[slot] < 0 || !pad->m_connected) continue;
        if (!focused) {
            pad->Update(nullptr, nullptr);
            continue;
        }
        if (!SysPads_ReadStandard(slot, &values)) {
            Gamepad_SetLost(pad);
            s_gamepadStandardDevice[slot] = -1;
            continue;
        }
        pad->Update(values.buttons, values.axes);
        SysPads_Rumble(slot, pad->m_vibrationLeft, pad->m_vibrationRight);
    }
}

}  // namespace

bool Gamepad_BackendRunning() { return s_gamepadBackendRunning; }

bool Gamepad_StartBackend(bool mappedSlots)
{
    // The slots exist even when SDL's pads cannot start.
    if (Gamepad_Count() == 0) Gamepad_CreateSlots(mappedSlots ? GAMEPAD_MAPPED_SLOTS : 0);
    s_gamepadMappedSlots = mappedSlots;
    s_gamepadMappedRecords.clear();
    for (int32_t slot = GAMEPAD_STANDARD_SLOTS; slot < Gamepad_Count(); ++slot)
        s_gamepadMappedRecords.push_back(Gamepad_Get(slot));
    s_gamepadFreeRecords.assign(s_gamepadMappedRecords.rbegin(), s_gamepadMappedRecords.rend());
    Gamepad_LoadMappings();
    s_gamepadBackendRunning = SysPads_Init();
    // The devices present at start-up are found, connected and sized now
    // (their events come later), but their values count from the first step:
    // a button held while the game starts is pressed in its first frame.
    if (s_gamepadBackendRunning) Gamepad_Update();
    for (int32_t slot = 0; slot < Gamepad_Count(); ++slot)
        if (CGamepad* pad = Gamepad_Get(slot)) pad->ClearValues();
    return s_gamepadBackendRunning;
}

void Gamepad_StopBackend()
{
    if (s_gamepadBackendRunning) SysPads_Quit();
    s_gamepadBackendRunning = false;
    s_gamepadDevices.clear();
    s_gamepadMappedRecords.clear();
    s_gamepadFreeRecords.clear();
    std::fill(&s_gamepadStandardDevice[0], &s_gamepadStandardDevice[0] + SYSPADS_STANDARD_COUNT, -1);
    Gamepad_Shutdown();
    Gamepad_ClearMappings();
}

void Gamepad_Update()
{
    if (!s_gamepadBackendRunning) return;
    SysPads_Pump();
    if (SysPads_TakeDeviceChange()) {
        if (Gamepad_StandardEnabled()) Gamepad_CheckStandard();
        if (s_gamepadMappedSlots) Gamepad_RebindDevices();
    }
    Gamepad_PollDevices();
    if (Gamepad_StandardEnabled()) Gamepad_PollStandard(g_SharedRunnerBlock.focus != 0);
}
