// Fills the standard gamepad slots (0-3) from SDL's game controllers each
// frame (sys/pads/SysPads.h) and sends the scripts' vibration to them.
#include "input/IO_GamepadBackend.h"

#include "input/IO_Gamepad.h"
#include "input/IO_GamepadBuiltin.h"
#include "input/IO_Main.h"
#include "sys/pads/SysPads.h"

namespace {

bool s_gamepadBackendRunning = false;
float s_gamepadSentVibration[SYSPADS_STANDARD_COUNT][2] = {};

bool Gamepad_BackendRunning() { return s_gamepadBackendRunning; }

}  // namespace

bool Gamepad_StartBackend(bool mappedSlots)
{
    // The slots exist even when the controller system cannot start.
    if (Gamepad_Count() == 0) Gamepad_CreateSlots(mappedSlots ? GAMEPAD_MAPPED_SLOTS : 0);
    s_gamepadBackendRunning = SysPads_Init();
    g_GamepadSupported = Gamepad_BackendRunning;
    g_IOStepHooks.gamepads = Gamepad_Update;
    return s_gamepadBackendRunning;
}

void Gamepad_StopBackend()
{
    if (s_gamepadBackendRunning) SysPads_Quit();
    s_gamepadBackendRunning = false;
    Gamepad_Shutdown();
}

void Gamepad_Update()
{
    if (!s_gamepadBackendRunning) return;
    SysPadStandard pads[SYSPADS_STANDARD_COUNT];
    SysPads_ReadStandard(pads);
    for (int32_t slot = 0; slot < SYSPADS_STANDARD_COUNT; ++slot) {
        CGamepad* pad = Gamepad_Get(slot);
        if (!pad) continue;
        pad->SetConnected(pads[slot].connected);
        if (!pads[slot].connected) continue;
        pad->SetDescription("XInput STANDARD GAMEPAD");
        pad->Update(pads[slot].buttons, pads[slot].axes);
        float* sent = s_gamepadSentVibration[slot];
        if (sent[0] != pad->m_vibrationLeft || sent[1] != pad->m_vibrationRight) {
            SysPads_Rumble(slot, pad->m_vibrationLeft, pad->m_vibrationRight);
            sent[0] = pad->m_vibrationLeft;
            sent[1] = pad->m_vibrationRight;
        }
    }
}
