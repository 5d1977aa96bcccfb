// The pads over SDL, in place of XInput (the standard slots) and DirectInput
// with the raw-input device list (the other joysticks; a pad SDL maps as a
// game controller is never one of them). Game controllers SDL knows how to
// map fill the four standard slots (in the order they were found) and read in
// the standard pad layout (16 buttons with the triggers as 10 and 11, 4 axes
// with up positive); every other SDL joystick is a raw device (axes, buttons,
// hats) for the mapped slots. SDL's device events mark the device set as
// changed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int32_t SYSPADS_STANDARD_COUNT = 4;
// The most a raw device reports (the mapped slots' records hold this much).
constexpr int32_t SYSPADS_DEVICE_BUTTONS = 128, SYSPADS_DEVICE_AXES = 40, SYSPADS_DEVICE_HATS = 4;

// Device subtypes of the standard pads.
constexpr int32_t SYSPADS_SUBTYPE_OTHER = 0, SYSPADS_SUBTYPE_GAMEPAD = 1, SYSPADS_SUBTYPE_WHEEL = 2,
                  SYSPADS_SUBTYPE_ARCADE_STICK = 3, SYSPADS_SUBTYPE_FLIGHT_STICK = 4, SYSPADS_SUBTYPE_DANCE_PAD = 5,
                  SYSPADS_SUBTYPE_GUITAR = 6, SYSPADS_SUBTYPE_GUITAR_ALTERNATE = 7, SYSPADS_SUBTYPE_DRUM_KIT = 8,
                  SYSPADS_SUBTYPE_GUITAR_BASS = 11, SYSPADS_SUBTYPE_ARCADE_PAD = 19;

struct SysPadStandard {
    float buttons[16] = {};
    float axes[4] = {};
};

// A raw joystick: its SDL instance id, the 16-byte identifier built from its
// vendor and product ids (03 00 00 00, vendor, 00 00, product, then zeros,
// ids little-endian), its name and counts (bounded by the limits above).
struct SysPadDevice {
    int32_t id = -1;
    uint8_t guid[16] = {};
    std::string name;
    int32_t buttons = 0, axes = 0, hats = 0;
};

// Starts SDL's controller system with background events and listens to its
// device events; false when it cannot start.
bool SysPads_Init();
void SysPads_Quit();
// Pumps SDL's joystick state (and its hot-plug detection).
void SysPads_Pump();
// True once after SDL added or removed a device (and after start-up).
bool SysPads_TakeDeviceChange();

// Closes detached controllers and takes new ones into free slots; ids[i] is
// the SDL instance id of the controller slot i holds now, -1 for none (a
// slot freed and taken again in one call holds a different id).
void SysPads_CheckStandard(int32_t ids[SYSPADS_STANDARD_COUNT]);
// The values of the controller in that slot; false without one.
bool SysPads_ReadStandard(int32_t slot, SysPadStandard* out);
// The kind of controller in that slot as a standard pad's device subtype
// (SYSPADS_SUBTYPE_*), SYSPADS_SUBTYPE_OTHER for a kind without one or no
// controller.
int32_t SysPads_StandardSubtype(int32_t slot);
// Motor strengths 0-1 on the pad in that slot; false without one.
bool SysPads_Rumble(int32_t slot, float left, float right);

// Opens every attached joystick that is not a game controller, closes the
// detached ones and lists the open ones, oldest first.
void SysPads_ListDevices(std::vector<SysPadDevice>& out);
// Reads a raw device into arrays sized by its counts: axes -1..1, buttons
// 0 or 1, hat masks (1 up, 2 right, 4 down, 8 left). False when it is gone.
bool SysPads_ReadDevice(const SysPadDevice& device, float* axes, float* buttons, int32_t* hats);
