// The gamepad slots: one record per slot holding the pad's button, axis and
// hat values for this frame and the previous one, and the rules by which
// scripts read them (pad constants, index bits, threshold, dead zone, edges).
// Slots 0-3 are standard pads, 4-11 mapped devices; the back-ends fill them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The slot table is the input state record's g_IO.gamepads.
#include "input/IO_State.h"

struct GamepadMapping;

constexpr int32_t GAMEPAD_STANDARD_SLOTS = 4;
constexpr int32_t GAMEPAD_MAPPED_SLOTS = 8;
constexpr int32_t GAMEPAD_DESCRIPTION_MAX = 512;
constexpr int32_t GAMEPAD_STANDARD_BUTTONS = 16, GAMEPAD_STANDARD_AXES = 4;
constexpr int32_t GAMEPAD_MAPPED_BUTTONS = 128, GAMEPAD_MAPPED_AXES = 40;
// The asynchronous event sub-kind of connection changes.
constexpr int32_t GAMEPAD_ASYNC_SUBKIND = 75;

// Index bits of the value readers.
constexpr int32_t GAMEPAD_INDEX_NEGATE = 0x8000;     // axis: negate
constexpr int32_t GAMEPAD_INDEX_CROSS = 0x1000;      // axis read of a button / button read of an axis
constexpr int32_t GAMEPAD_INDEX_NEGATIVE = 0x2000;   // axis-as-button: the negative side
constexpr int32_t GAMEPAD_INDEX_IGNORED = 0x4000;

class CGamepad {
public:
    CGamepad(int32_t buttons, int32_t axes);
    ~CGamepad();
    CGamepad(const CGamepad&) = delete;
    CGamepad& operator=(const CGamepad&) = delete;

    // This frame's values become the previous ones; non-null arrays are copied in.
    void Update(const float* buttons, const float* axes);
    void UpdateAll(const float* buttons, const float* axes, const int32_t* hats);
    void Resize(int32_t buttons, int32_t axes);
    void ResizeAll(int32_t buttons, int32_t axes, int32_t hats);
    // Posts "gamepad discovered"/"gamepad lost" on a change; a pad not
    // connected reads zeros.
    void SetConnected(bool flag);
    // Every current and previous button, axis and hat value becomes 0.
    void ClearValues();
    void SetDescription(const char* text);
    void SetVibration(float left, float right);
    // Stores the device identifier's text and takes the list's mapping for it.
    void SetGUID(const uint8_t guid[16]);
    // A mapping of the pad's own from one line (none when it does not parse).
    void SetMapping(const char* text);
    void RemoveMapping();
    std::string GetMappingString() const;  // "no mapping" without one

    int32_t GetButtonCount() const { return m_connected ? static_cast<int32_t>(m_buttons.size()) : 0; }
    int32_t GetAxisCount() const { return m_connected ? static_cast<int32_t>(m_axes.size()) : 0; }
    int32_t GetHatCount() const { return m_connected ? static_cast<int32_t>(m_hats.size()) : 0; }
    int32_t GetHatValue(int32_t i) const;

    bool m_connected = false;
    std::vector<float> m_buttons, m_previousButtons, m_axes, m_previousAxes;
    std::vector<int32_t> m_hats, m_previousHats;
    GamepadMapping* m_mapping = nullptr;
    // Set when the mapping was replaced or removed from a script: the next read
    // of the device starts the new layout without edges, since its previous
    // values were read in the old one (button 1 of one layout is not button 1
    // of the other).
    bool m_layoutChanged = false;
    std::string m_guid;  // 32 lower-case hex digits, empty when unknown
    float m_threshold = 0.5f, m_deadZone = 0.0f;
    float m_vibrationLeft = 0.0f, m_vibrationRight = 0.0f;
    std::string m_description;
};

// Builds the 4 standard slots, then `mapped` mapped slots (0-8).
void Gamepad_CreateSlots(int32_t mapped);
int32_t Gamepad_Count();
CGamepad* Gamepad_Get(int32_t slot);  // null outside the table
int32_t Gamepad_SlotOf(const CGamepad* pad);
void Gamepad_SetCount(int32_t n);
void Gamepad_RepostDiscovered();
void Gamepad_Shutdown();
// Frees a mapping record the pad owns (shared ones stay in the list); defined
// with the mapping table (IO_GamepadMapping.cpp).
void Gamepad_FreeMapping(GamepadMapping* mapping);

// Pad constants (0x8001-0x8014) to the slot's button / axis index.
int32_t Gamepad_ButtonFromConstant(int32_t slot, int32_t index);
int32_t Gamepad_AxisFromConstant(int32_t slot, int32_t index);

// Readers over the index bits above; out-of-range indices read 0 / false.
float Gamepad_AxisValue(const CGamepad* pad, int32_t index);
float Gamepad_ButtonValue(const CGamepad* pad, int32_t index);
bool Gamepad_ButtonCheck(const CGamepad* pad, int32_t index);
bool Gamepad_ButtonPressed(const CGamepad* pad, int32_t index);
bool Gamepad_ButtonReleased(const CGamepad* pad, int32_t index);
