// The standard pads over SDL game controllers (see SysPads.h).
#include "sys/pads/SysPads.h"

#include <SDL.h>

#include <algorithm>

namespace {

bool s_padsStarted = false;
SDL_GameController* s_padControllers[SYSPADS_STANDARD_COUNT] = {};

// SDL's buttons in the standard layout's order; the triggers (10, 11) are axes.
constexpr SDL_GameControllerButton kSysPadButtons[16] = {
    SDL_CONTROLLER_BUTTON_DPAD_UP, SDL_CONTROLLER_BUTTON_DPAD_DOWN, SDL_CONTROLLER_BUTTON_DPAD_LEFT,
    SDL_CONTROLLER_BUTTON_DPAD_RIGHT, SDL_CONTROLLER_BUTTON_START, SDL_CONTROLLER_BUTTON_BACK,
    SDL_CONTROLLER_BUTTON_LEFTSTICK, SDL_CONTROLLER_BUTTON_RIGHTSTICK, SDL_CONTROLLER_BUTTON_LEFTSHOULDER,
    SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, SDL_CONTROLLER_BUTTON_INVALID, SDL_CONTROLLER_BUTTON_INVALID,
    SDL_CONTROLLER_BUTTON_A, SDL_CONTROLLER_BUTTON_B, SDL_CONTROLLER_BUTTON_X, SDL_CONTROLLER_BUTTON_Y};

float SysPads_Axis(SDL_GameController* c, SDL_GameControllerAxis axis)
{
    return std::max(SDL_GameControllerGetAxis(c, axis) / 32767.0f, -1.0f);
}

bool SysPads_Holds(SDL_JoystickID id)
{
    for (SDL_GameController* c : s_padControllers)
        if (c && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c)) == id) return true;
    return false;
}

}  // namespace

bool SysPads_Init()
{
    if (s_padsStarted) return true;
    // Pads keep reading while the window is in the background.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return false;
    s_padsStarted = true;
    return true;
}

void SysPads_Quit()
{
    if (!s_padsStarted) return;
    for (SDL_GameController*& c : s_padControllers) {
        if (c) SDL_GameControllerClose(c);
        c = nullptr;
    }
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    s_padsStarted = false;
}

void SysPads_ReadStandard(SysPadStandard out[SYSPADS_STANDARD_COUNT])
{
    for (int32_t i = 0; i < SYSPADS_STANDARD_COUNT; ++i) out[i] = SysPadStandard{};
    if (!s_padsStarted) return;
    SDL_GameControllerUpdate();
    for (SDL_GameController*& c : s_padControllers)
        if (c && !SDL_GameControllerGetAttached(c)) {
            SDL_GameControllerClose(c);
            c = nullptr;
        }
    const int32_t count = SDL_NumJoysticks();
    for (int32_t device = 0; device < count; ++device) {
        if (!SDL_IsGameController(device) || SysPads_Holds(SDL_JoystickGetDeviceInstanceID(device))) continue;
        SDL_GameController** free = std::find(s_padControllers, s_padControllers + SYSPADS_STANDARD_COUNT, nullptr);
        if (free == s_padControllers + SYSPADS_STANDARD_COUNT) break;
        *free = SDL_GameControllerOpen(device);
    }
    for (int32_t i = 0; i < SYSPADS_STANDARD_COUNT; ++i) {
        SDL_GameController* c = s_padControllers[i];
        if (!c) continue;
        SysPadStandard& pad = out[i];
        pad.connected = true;
        for (int32_t b = 0; b < 16; ++b)
            if (kSysPadButtons[b] != SDL_CONTROLLER_BUTTON_INVALID)
                pad.buttons[b] = SDL_GameControllerGetButton(c, kSysPadButtons[b]) ? 1.0f : 0.0f;
        pad.buttons[10] = std::max(SysPads_Axis(c, SDL_CONTROLLER_AXIS_TRIGGERLEFT), 0.0f);
        pad.buttons[11] = std::max(SysPads_Axis(c, SDL_CONTROLLER_AXIS_TRIGGERRIGHT), 0.0f);
        // The standard layout reads up as positive.
        pad.axes[0] = SysPads_Axis(c, SDL_CONTROLLER_AXIS_LEFTX);
        pad.axes[1] = -SysPads_Axis(c, SDL_CONTROLLER_AXIS_LEFTY);
        pad.axes[2] = SysPads_Axis(c, SDL_CONTROLLER_AXIS_RIGHTX);
        pad.axes[3] = -SysPads_Axis(c, SDL_CONTROLLER_AXIS_RIGHTY);
    }
}

bool SysPads_Rumble(int32_t slot, float left, float right)
{
    if (slot < 0 || slot >= SYSPADS_STANDARD_COUNT || !s_padControllers[slot]) return false;
    const auto strength = [](float v) { return static_cast<Uint16>(std::clamp(v, 0.0f, 1.0f) * 65535.0f); };
    return SDL_GameControllerRumble(s_padControllers[slot], strength(left), strength(right), 0) == 0;
}
