// The pads over SDL game controllers and joysticks (see SysPads.h).
#include "sys/pads/SysPads.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>

namespace {

// Set by SysPads_Init and cleared by SysPads_Quit. The functions that go through SDL's device list
// return early while it is false; the reading ones need no such test, since the tables below are
// empty then.
bool s_padsStarted = false;
// Set by SDL's event watch, which may run on the thread that found the device.
std::atomic<bool> s_padsDevicesChanged{false};
// The index is the slot number and null marks a free slot. A pad stays at its index until it is
// detached, so other pads coming and going do not renumber it.
SDL_GameController* s_padControllers[SYSPADS_STANDARD_COUNT] = {};

// An open handle with the description taken when it was opened. The struct has no destructor, so
// whoever drops an entry must close its joystick first.
struct SysPadsOpenDevice {
    SDL_Joystick* joystick = nullptr;
    SysPadDevice info;
};
// New devices are appended and removals keep the order of the rest, which is what makes the
// listing oldest first.
std::vector<SysPadsOpenDevice> s_padDevices;

// SDL's buttons in the standard layout's order; the triggers (10, 11) are axes.
constexpr SDL_GameControllerButton kSysPadButtons[16] = {
    SDL_CONTROLLER_BUTTON_DPAD_UP, SDL_CONTROLLER_BUTTON_DPAD_DOWN, SDL_CONTROLLER_BUTTON_DPAD_LEFT,
    SDL_CONTROLLER_BUTTON_DPAD_RIGHT, SDL_CONTROLLER_BUTTON_START, SDL_CONTROLLER_BUTTON_BACK,
    SDL_CONTROLLER_BUTTON_LEFTSTICK, SDL_CONTROLLER_BUTTON_RIGHTSTICK, SDL_CONTROLLER_BUTTON_LEFTSHOULDER,
    SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, SDL_CONTROLLER_BUTTON_INVALID, SDL_CONTROLLER_BUTTON_INVALID,
    SDL_CONTROLLER_BUTTON_A, SDL_CONTROLLER_BUTTON_B, SDL_CONTROLLER_BUTTON_X, SDL_CONTROLLER_BUTTON_Y};

// The longest effect SDL runs. With a duration SDL sends the strengths again
// every few seconds to controllers that end an effect on their own; with none
// (0) it sends them once and such a controller stops. The back-end tells the
// motors every focused frame, which starts the duration over.
constexpr Uint32 kSysPadRumbleMs = 0xFFFF;

// The range is uneven: 32767 gives 1.0, but -32768 would give about -1.00003, so the low end is
// cut at -1.
float SysPads_Unit(Sint16 v) { return std::max(v / 32767.0f, -1.0f); }

float SysPads_Axis(SDL_GameController* c, SDL_GameControllerAxis axis)
{
    return SysPads_Unit(SDL_GameControllerGetAxis(c, axis));
}

// Compares instance ids because SDL's device index shifts when a device listed earlier goes away.
bool SysPads_HoldsController(SDL_JoystickID id)
{
    for (SDL_GameController* c : s_padControllers)
        if (c && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c)) == id) return true;
    return false;
}

// Only raises the flag and leaves the tables alone, as it may run on another thread; opening and
// closing wait for SysPads_CheckStandard and SysPads_ListDevices. SDL ignores the return value of
// a watch.
int SysPads_OnEvent(void*, SDL_Event* event)
{
    if (event->type == SDL_JOYDEVICEADDED || event->type == SDL_JOYDEVICEREMOVED) s_padsDevicesChanged = true;
    return 0;
}

// Takes the pointer by reference so that the slot itself becomes null, and so free, along with the
// close.
void SysPads_Close(SDL_GameController*& c)
{
    if (c) SDL_GameControllerClose(c);
    c = nullptr;
}

SysPadDevice SysPads_Describe(SDL_Joystick* j)
{
    SysPadDevice d;
    d.id = SDL_JoystickInstanceID(j);
    const Uint16 vendor = SDL_JoystickGetVendor(j), product = SDL_JoystickGetProduct(j);
    // Each id goes low byte first: vendor 0x1234 puts 0x34 in byte 4 and 0x12 in byte 5. The bytes
    // not set here stay zero from the struct's initializer.
    d.guid[0] = 0x03;
    d.guid[4] = static_cast<uint8_t>(vendor & 0xFF);
    d.guid[5] = static_cast<uint8_t>(vendor >> 8);
    d.guid[8] = static_cast<uint8_t>(product & 0xFF);
    d.guid[9] = static_cast<uint8_t>(product >> 8);
    const char* name = SDL_JoystickName(j);
    // SDL may have no name for a joystick, and a std::string must not be built from null.
    d.name = name ? name : "";
    // SDL gives a negative count on failure, which becomes 0; a device with 200 buttons is cut to
    // 128.
    d.buttons = std::clamp(SDL_JoystickNumButtons(j), 0, SYSPADS_DEVICE_BUTTONS);
    d.axes = std::clamp(SDL_JoystickNumAxes(j), 0, SYSPADS_DEVICE_AXES);
    d.hats = std::clamp(SDL_JoystickNumHats(j), 0, SYSPADS_DEVICE_HATS);
    return d;
}

}  // namespace

bool SysPads_Init()
{
    if (s_padsStarted) return true;
    // Raw devices keep reading while the window is in the background.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return false;
    SDL_AddEventWatch(SysPads_OnEvent, nullptr);
    s_padsStarted = true;
    // Makes the first SysPads_TakeDeviceChange true, so that pads plugged in before the start are
    // picked up too.
    s_padsDevicesChanged = true;
    return true;
}

void SysPads_Quit()
{
    if (!s_padsStarted) return;
    SDL_DelEventWatch(SysPads_OnEvent, nullptr);
    // Handles are closed while the subsystem still runs, because they are not valid after it shuts
    // down.
    for (SDL_GameController*& c : s_padControllers) SysPads_Close(c);
    for (SysPadsOpenDevice& d : s_padDevices) SDL_JoystickClose(d.joystick);
    s_padDevices.clear();
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    s_padsStarted = false;
    s_padsDevicesChanged = false;
}

void SysPads_Pump()
{
    // The read functions return the state SDL stored at its last update, so this has to run before
    // them for fresh values.
    if (s_padsStarted) SDL_JoystickUpdate();
}

// Reads and clears in one atomic step, so a change flagged from another thread in between is not
// lost.
bool SysPads_TakeDeviceChange() { return s_padsDevicesChanged.exchange(false); }

void SysPads_CheckStandard(int32_t ids[SYSPADS_STANDARD_COUNT])
{
    // Filled before the start check, so the caller gets -1 everywhere even when SDL is not
    // running.
    for (int32_t i = 0; i < SYSPADS_STANDARD_COUNT; ++i) ids[i] = -1;
    if (!s_padsStarted) return;
    // Detached pads go first, so that a new one can take the freed slot in the same call.
    for (SDL_GameController*& c : s_padControllers)
        if (c && !SDL_GameControllerGetAttached(c)) SysPads_Close(c);
    const int32_t count = SDL_NumJoysticks();
    for (int32_t device = 0; device < count; ++device) {
        if (!SDL_IsGameController(device) || SysPads_HoldsController(SDL_JoystickGetDeviceInstanceID(device))) continue;
        // Takes the lowest free slot: with slots 0 and 2 held, a new pad gets 1. If opening fails
        // the slot stays null and the next device can have it.
        SDL_GameController** free = std::find(s_padControllers, s_padControllers + SYSPADS_STANDARD_COUNT, nullptr);
        if (free == s_padControllers + SYSPADS_STANDARD_COUNT) break;
        *free = SDL_GameControllerOpen(device);
    }
    for (int32_t i = 0; i < SYSPADS_STANDARD_COUNT; ++i)
        if (s_padControllers[i]) ids[i] = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(s_padControllers[i]));
}

bool SysPads_ReadStandard(int32_t slot, SysPadStandard* out)
{
    if (slot < 0 || slot >= SYSPADS_STANDARD_COUNT || !out) return false;
    SDL_GameController* c = s_padControllers[slot];
    if (!c || !SDL_GameControllerGetAttached(c)) return false;
    // Entries 10 and 11 have no SDL button and come out as 0 here, then get the trigger values
    // below.
    for (int32_t b = 0; b < 16; ++b)
        out->buttons[b] = kSysPadButtons[b] != SDL_CONTROLLER_BUTTON_INVALID &&
                                  SDL_GameControllerGetButton(c, kSysPadButtons[b])
                              ? 1.0f
                              : 0.0f;
    out->buttons[10] = std::max(SysPads_Axis(c, SDL_CONTROLLER_AXIS_TRIGGERLEFT), 0.0f);
    out->buttons[11] = std::max(SysPads_Axis(c, SDL_CONTROLLER_AXIS_TRIGGERRIGHT), 0.0f);
    // The standard layout reads up as positive.
    out->axes[0] = SysPads_Axis(c, SDL_CONTROLLER_AXIS_LEFTX);
    // SDL counts down as positive, so a stick pushed fully up reads -32768, becomes -1 and is
    // stored as 1.
    out->axes[1] = -SysPads_Axis(c, SDL_CONTROLLER_AXIS_LEFTY);
    out->axes[2] = SysPads_Axis(c, SDL_CONTROLLER_AXIS_RIGHTX);
    out->axes[3] = -SysPads_Axis(c, SDL_CONTROLLER_AXIS_RIGHTY);
    return true;
}

int32_t SysPads_StandardSubtype(int32_t slot)
{
    if (slot < 0 || slot >= SYSPADS_STANDARD_COUNT || !s_padControllers[slot]) return SYSPADS_SUBTYPE_OTHER;
    switch (SDL_JoystickGetType(SDL_GameControllerGetJoystick(s_padControllers[slot]))) {
    case SDL_JOYSTICK_TYPE_GAMECONTROLLER: return SYSPADS_SUBTYPE_GAMEPAD;
    case SDL_JOYSTICK_TYPE_WHEEL: return SYSPADS_SUBTYPE_WHEEL;
    case SDL_JOYSTICK_TYPE_ARCADE_STICK: return SYSPADS_SUBTYPE_ARCADE_STICK;
    case SDL_JOYSTICK_TYPE_FLIGHT_STICK: return SYSPADS_SUBTYPE_FLIGHT_STICK;
    case SDL_JOYSTICK_TYPE_DANCE_PAD: return SYSPADS_SUBTYPE_DANCE_PAD;
    case SDL_JOYSTICK_TYPE_GUITAR: return SYSPADS_SUBTYPE_GUITAR;
    case SDL_JOYSTICK_TYPE_DRUM_KIT: return SYSPADS_SUBTYPE_DRUM_KIT;
    case SDL_JOYSTICK_TYPE_ARCADE_PAD: return SYSPADS_SUBTYPE_ARCADE_PAD;
    default: return SYSPADS_SUBTYPE_OTHER;
    }
}

bool SysPads_Rumble(int32_t slot, float left, float right)
{
    if (slot < 0 || slot >= SYSPADS_STANDARD_COUNT || !s_padControllers[slot]) return false;
    // Out-of-range strengths are clamped before scaling, as 1.5 would not fit 16 bits; 0.5 becomes
    // 32767.
    const auto strength = [](float v) { return static_cast<Uint16>(std::clamp(v, 0.0f, 1.0f) * 65535.0f); };
    return SDL_GameControllerRumble(s_padControllers[slot], strength(left), strength(right), kSysPadRumbleMs) == 0;
}

void SysPads_ListDevices(std::vector<SysPadDevice>& out)
{
    out.clear();
    if (!s_padsStarted) return;
    // Closes each detached joystick inside the predicate, just before its entry is erased.
    std::erase_if(s_padDevices, [](const SysPadsOpenDevice& d) {
        if (SDL_JoystickGetAttached(d.joystick)) return false;
        SDL_JoystickClose(d.joystick);
        return true;
    });
    const int32_t count = SDL_NumJoysticks();
    for (int32_t device = 0; device < count; ++device) {
        const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(device);
        // A negative id means the index no longer names a device.
        if (SDL_IsGameController(device) || id < 0) continue;
        const bool known = std::any_of(s_padDevices.begin(), s_padDevices.end(),
                                       [id](const SysPadsOpenDevice& d) { return d.info.id == id; });
        if (known) continue;
        SDL_Joystick* j = SDL_JoystickOpen(device);
        // A joystick that fails to open is left out and tried again on the next call.
        if (j) s_padDevices.push_back({j, SysPads_Describe(j)});
    }
    for (const SysPadsOpenDevice& d : s_padDevices) out.push_back(d.info);
}

bool SysPads_ReadDevice(const SysPadDevice& device, float* axes, float* buttons, int32_t* hats)
{
    // Looks the device up by instance id, so a description kept from an earlier listing simply
    // fails once its joystick has been closed.
    const auto it = std::find_if(s_padDevices.begin(), s_padDevices.end(),
                                 [&](const SysPadsOpenDevice& d) { return d.info.id == device.id; });
    if (it == s_padDevices.end() || !SDL_JoystickGetAttached(it->joystick)) return false;
    SDL_Joystick* j = it->joystick;
    const SysPadDevice& info = it->info;
    // Bounded by both counts, as the caller's arrays are sized by its own copy: 6 axes here
    // against 4 there writes 4.
    for (int32_t i = 0; i < info.axes && i < device.axes; ++i) axes[i] = SysPads_Unit(SDL_JoystickGetAxis(j, i));
    for (int32_t i = 0; i < info.buttons && i < device.buttons; ++i)
        buttons[i] = SDL_JoystickGetButton(j, i) ? 1.0f : 0.0f;
    // SDL's hat bits are the pad masks: 1 up, 2 right, 4 down, 8 left.
    for (int32_t i = 0; i < info.hats && i < device.hats; ++i) hats[i] = SDL_JoystickGetHat(j, i) & 0x0F;
    return true;
}
