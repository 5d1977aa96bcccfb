// The gamepad mapping table: records in the line format of SDL's
// "gamecontrollerdb.txt" that turn a raw device's axes, buttons and hats into
// the standard layout the mapped slots read ("a" .. "dpright" as buttons 0-15,
// "back" as 16, the sticks as axes 0-3).
#pragma once

#include <cstdint>
#include <string>

class CGamepad;

constexpr int32_t GAMEPAD_MAPPING_INPUTS = 29;
// Platform codes of a mapping line; the running platform's code is 0, so the
// "platform:Windows" lines (whose identifiers have the same layout) match.
constexpr int32_t GAMEPAD_PLATFORM_WINDOWS = 0, GAMEPAD_PLATFORM_MAC = 1, GAMEPAD_PLATFORM_ANDROID = 4,
                  GAMEPAD_PLATFORM_LINUX = 6, GAMEPAD_PLATFORM_RUNNING = GAMEPAD_PLATFORM_WINDOWS;

enum GamepadSourceKind : int32_t { GAMEPAD_SOURCE_NONE, GAMEPAD_SOURCE_AXIS, GAMEPAD_SOURCE_BUTTON, GAMEPAD_SOURCE_HAT };

struct GamepadMappingEntry {
    int32_t kind = GAMEPAD_SOURCE_NONE;
    int32_t index = -1;
    int32_t hatMask = -1;
    int32_t flags = 0;  // 1 written with "+", 2 with "-", 4 axis followed by "~"
};

struct GamepadMapping {
    GamepadMapping* next = nullptr;
    std::string guid, name;
    int32_t platform = GAMEPAD_PLATFORM_RUNNING;
    bool shared = false;  // in the mapping list (else owned by one pad)
    GamepadMappingEntry entries[GAMEPAD_MAPPING_INPUTS];

    std::string ToString() const;
    // flags[i] = 1 for every source index i < n an axis (button) entry names.
    void MarkAxes(uint8_t* flags, int32_t n) const;
    void MarkButtons(uint8_t* flags, int32_t n) const;
};

// One mapping line ("guid,name,key:value,..."): a new unshared record, or
// null when the text has fewer than two commas.
GamepadMapping* Gamepad_ParseMapping(const char* text, size_t length);
// Every line of a text (CR/LF breaks, "#" comments) joins the list; the count added.
int32_t Gamepad_ParseMappingText(const char* text, size_t length);
// Pushes a record at the head of the list (it becomes shared).
void Gamepad_AddMapping(GamepadMapping* mapping);
// The save area's file, else the bundle's; the count added.
int32_t Gamepad_LoadMappingFile(const char* name);
// The built-in list, "gamecontrollerdb.txt", then SDL_GAMECONTROLLERCONFIG.
void Gamepad_LoadMappings();
// The list's newest record (walk on with next); null when it is empty.
const GamepadMapping* Gamepad_MappingList();
// Empties the list (shut-down).
void Gamepad_ClearMappings();
// The newest record for the running platform with this identifier (16 bytes).
GamepadMapping* Gamepad_FindMapping(const uint8_t guid[16]);

// One mapped value of input (table order) from a device's raw values.
float Gamepad_MappedValue(const GamepadMapping* mapping, int32_t input, const float* axes, int32_t axisCount,
                          const float* buttons, int32_t buttonCount, const int32_t* hats, int32_t hatCount);
// The frame update of a mapped slot: buttons 0-16 and axes 0-3 mapped, the
// device's unnamed buttons and axes after them.
void Gamepad_UpdateMappedDevice(CGamepad* pad, const float* axes, int32_t axisCount, const float* buttons,
                                int32_t buttonCount, const int32_t* hats, int32_t hatCount);
