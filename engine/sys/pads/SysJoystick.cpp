// The legacy joystick interface over SDL (see SysJoystick.h).
#include "sys/pads/SysJoystick.h"

#include <SDL.h>

namespace {

constexpr int32_t SYSJOYSTICK_COUNT = 2;
bool s_joystickStarted = false;
SDL_Joystick* s_joysticks[SYSJOYSTICK_COUNT] = {};

// Whether one of the places holds the joystick SDL lists under that instance id.
bool SysJoystick_Held(SDL_JoystickID instance)
{
    for (SDL_Joystick* j : s_joysticks)
        if (j && SDL_JoystickInstanceID(j) == instance) return true;
    return false;
}

// A place without a joystick takes the first one SDL lists that no place
// holds: a stick keeps its place when one listed before it goes (SDL's list
// closes up, and the other place would read the same stick).
SDL_Joystick* SysJoystick_Open(int32_t id)
{
    if (id < 0 || id >= SYSJOYSTICK_COUNT || !SysJoystick_Init()) return nullptr;
    SDL_JoystickUpdate();
    SDL_Joystick*& j = s_joysticks[id];
    if (j && !SDL_JoystickGetAttached(j)) {
        SDL_JoystickClose(j);
        j = nullptr;
    }
    for (int device = 0; !j && device < SDL_NumJoysticks(); ++device)
        if (!SysJoystick_Held(SDL_JoystickGetDeviceInstanceID(device))) j = SDL_JoystickOpen(device);
    return j;
}

}  // namespace

bool SysJoystick_Init()
{
    if (s_joystickStarted) return true;
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) return false;
    s_joystickStarted = true;
    return true;
}

void SysJoystick_Quit()
{
    if (!s_joystickStarted) return;
    for (SDL_Joystick*& j : s_joysticks) {
        if (j) SDL_JoystickClose(j);
        j = nullptr;
    }
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    s_joystickStarted = false;
}

bool SysJoystick_Present(int32_t id) { return SysJoystick_Open(id) != nullptr; }

bool SysJoystick_Read(int32_t id, SysJoystickPosition* out)
{
    SDL_Joystick* j = SysJoystick_Open(id);
    if (!j || !out) return false;
    const int32_t axes = SDL_JoystickNumAxes(j);
    out->x = axes > 0 ? static_cast<uint32_t>(SDL_JoystickGetAxis(j, 0) + 32768) : 32768u;
    out->y = axes > 1 ? static_cast<uint32_t>(SDL_JoystickGetAxis(j, 1) + 32768) : 32768u;
    out->buttons = 0;
    const int32_t buttons = SDL_JoystickNumButtons(j);
    for (int32_t b = 0; b < buttons && b < 32; ++b)
        if (SDL_JoystickGetButton(j, b)) out->buttons |= 1u << b;
    return true;
}
