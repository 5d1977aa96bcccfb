// The gamepad slots and their value rules (see IO_Gamepad.h).
#include "input/IO_Gamepad.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "library/Async_Queue.h"
#include "library/DsMap.h"
#include "platform/Console.h"

namespace {

// Standard-slot buttons of the constants 0x8001-0x8010 (mapped slots use 0-15).
constexpr int32_t kGamepadStandardButtons[16] = {12, 13, 14, 15, 8, 9, 10, 11, 5, 4, 6, 7, 0, 1, 2, 3};

// When no map can be created the change goes unreported, although SetConnected has already stored
// the new state.
void Gamepad_PostConnection(bool connected, int32_t slot)
{
    const int32_t map = DsMap_CreateWithPairs(0);
    if (map < 0) return;
    DsMap_AddStringLocked(map, "event_type", connected ? "gamepad discovered" : "gamepad lost");
    DsMap_AddRealLocked(map, "pad_index", slot);
    Async_PostEvent(map, GAMEPAD_ASYNC_SUBKIND);
}

template <typename T>
T Gamepad_At(const std::vector<T>& values, int32_t i)
{
    return i >= 0 && i < static_cast<int32_t>(values.size()) ? values[i] : T{};
}

// The button value by the index rules, from the current or previous arrays;
// -1 for an index outside the pad's buttons or axes.
float Gamepad_ButtonValueFrom(const CGamepad* pad, int32_t index, bool previous)
{
    if (!pad || index < 0) return -1.0f;
    const std::vector<float>& buttons = previous ? pad->m_previousButtons : pad->m_buttons;
    if (!(index & GAMEPAD_INDEX_CROSS)) return index < static_cast<int32_t>(buttons.size()) ? buttons[index] : -1.0f;
    const std::vector<float>& axes = previous ? pad->m_previousAxes : pad->m_axes;
    // 0x3002 becomes axis 2 with the negative side chosen: with a dead zone of 0.2, an axis at
    // -0.7 reads 0.7 and one at 0.7 reads 0.
    index &= ~(GAMEPAD_INDEX_CROSS | GAMEPAD_INDEX_IGNORED);
    const bool negative = (index & GAMEPAD_INDEX_NEGATIVE) != 0;
    index &= ~GAMEPAD_INDEX_NEGATIVE;
    if (index >= static_cast<int32_t>(axes.size())) return -1.0f;
    const float v = axes[index], d = pad->m_deadZone;
    if (negative) return v < -d ? std::fabs(v) : 0.0f;
    return v > d ? v : 0.0f;
}

// A strength that is no number (NaN) is no vibration: clamping alone would
// keep it, and the back-end would send it every frame.
float Gamepad_MotorStrength(float v) { return v >= 0.0f ? std::min(v, 1.0f) : 0.0f; }

}  // namespace

CGamepad::CGamepad(int32_t buttons, int32_t axes) { Resize(buttons, axes); }

CGamepad::~CGamepad() { Gamepad_FreeMapping(m_mapping); }

// Call it once per frame: a second call would overwrite the earlier frame's values and lose the
// edges. Null arrays keep the current values, which ends any edge. A non-null array must hold at
// least as many values as the pad's own, whose size decides how much is copied.
void CGamepad::Update(const float* buttons, const float* axes)
{
    m_previousButtons = m_buttons;
    m_previousAxes = m_axes;
    if (buttons) std::copy(buttons, buttons + m_buttons.size(), m_buttons.begin());
    if (axes) std::copy(axes, axes + m_axes.size(), m_axes.begin());
}

void CGamepad::UpdateAll(const float* buttons, const float* axes, const int32_t* hats)
{
    m_previousHats = m_hats;
    if (hats) std::copy(hats, hats + m_hats.size(), m_hats.begin());
    Update(buttons, axes);
}

// Negative counts are taken as 0. Values within the new size are kept and added ones start at 0 in
// both the current and the previous arrays, so growing makes no edge.
void CGamepad::Resize(int32_t buttons, int32_t axes)
{
    const size_t b = static_cast<size_t>(std::max(buttons, 0)), a = static_cast<size_t>(std::max(axes, 0));
    m_buttons.resize(b);
    m_previousButtons.resize(b);
    m_axes.resize(a);
    m_previousAxes.resize(a);
}

void CGamepad::ResizeAll(int32_t buttons, int32_t axes, int32_t hats)
{
    Resize(buttons, axes);
    const size_t h = static_cast<size_t>(std::max(hats, 0));
    m_hats.resize(h);
    m_previousHats.resize(h);
}

// A call that repeats the flag posts nothing, so the back-end can call it every frame. The slot is
// found by the pad's address; a pad outside the table would post -1.
void CGamepad::SetConnected(bool flag)
{
    if (flag != m_connected) {
        m_connected = flag;
        Gamepad_PostConnection(flag, Gamepad_SlotOf(this));
    }
    if (!m_connected) ClearValues();
}

void CGamepad::ClearValues()
{
    for (std::vector<float>* v : {&m_buttons, &m_previousButtons, &m_axes, &m_previousAxes})
        std::fill(v->begin(), v->end(), 0.0f);
    std::fill(m_hats.begin(), m_hats.end(), 0);
    std::fill(m_previousHats.begin(), m_previousHats.end(), 0);
}

void CGamepad::SetDescription(const char* text)
{
    if (!text) return;
    size_t n = strnlen(text, GAMEPAD_DESCRIPTION_MAX);
    // A name cut at the limit ends before a character it would split, so
    // scripts never read a broken UTF-8 sequence.
    if (text[n] != '\0')
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    // The step back stops on the split character's lead byte, which is then left out as well.
    m_description.assign(text, n);
}

void CGamepad::SetVibration(float left, float right)
{
    m_vibrationLeft = Gamepad_MotorStrength(left);
    m_vibrationRight = Gamepad_MotorStrength(right);
}

int32_t CGamepad::GetHatValue(int32_t i) const { return Gamepad_At(m_hats, i); }

void Gamepad_CreateSlots(int32_t mapped)
{
    // Emptying the table first lets Gamepad_SetCount grow it with null entries, so the loop below
    // overwrites no live pad.
    Gamepad_Shutdown();
    mapped = std::clamp(mapped, 0, GAMEPAD_MAPPED_SLOTS);
    Gamepad_SetCount(GAMEPAD_STANDARD_SLOTS + mapped);
    for (int32_t i = 0; i < Gamepad_Count(); ++i)
        g_IO.gamepads[i] = i < GAMEPAD_STANDARD_SLOTS ? new CGamepad(GAMEPAD_STANDARD_BUTTONS, GAMEPAD_STANDARD_AXES)
                                                      : new CGamepad(GAMEPAD_MAPPED_BUTTONS, GAMEPAD_MAPPED_AXES);
}

int32_t Gamepad_Count() { return static_cast<int32_t>(g_IO.gamepads.size()); }

CGamepad* Gamepad_Get(int32_t slot) { return slot >= 0 && slot < Gamepad_Count() ? g_IO.gamepads[slot] : nullptr; }

int32_t Gamepad_SlotOf(const CGamepad* pad)
{
    const auto it = std::find(g_IO.gamepads.begin(), g_IO.gamepads.end(), pad);
    return it == g_IO.gamepads.end() ? -1 : static_cast<int32_t>(it - g_IO.gamepads.begin());
}

// Shrinking deletes the pads past the new end before the table drops their pointers. Growing adds
// null slots, which Gamepad_Get then returns as null.
void Gamepad_SetCount(int32_t n)
{
    ReleaseConsole_Output("Attempting to set gamepadcount to %d\n", n);
    if (n < 0 || n == Gamepad_Count()) return;
    for (int32_t i = n; i < Gamepad_Count(); ++i) delete g_IO.gamepads[i];
    g_IO.gamepads.resize(static_cast<size_t>(n), nullptr);
}

// Posts directly, since SetConnected would stay silent for a pad whose flag is already set.
void Gamepad_RepostDiscovered()
{
    for (int32_t i = 0; i < Gamepad_Count(); ++i)
        if (g_IO.gamepads[i] && g_IO.gamepads[i]->m_connected) Gamepad_PostConnection(true, i);
}

void Gamepad_Shutdown()
{
    for (CGamepad* pad : g_IO.gamepads) delete pad;
    g_IO.gamepads.clear();
}

int32_t Gamepad_ButtonFromConstant(int32_t slot, int32_t index)
{
    if (index < 0x8000) return index;
    const bool standard = slot < GAMEPAD_STANDARD_SLOTS;
    // 0x8001 gives button 12 on slot 0, from the table, and button 0 on slot 4.
    if (index >= 0x8001 && index <= 0x8010) return standard ? kGamepadStandardButtons[index - 0x8001] : index - 0x8001;
    return standard ? 0 : index;
}

// Convert an index only once. On slot 0, 0x8012 becomes 0x8001, which is axis 1 with the negate
// bit; a second pass would take that for an unlisted constant and return 0.
int32_t Gamepad_AxisFromConstant(int32_t slot, int32_t index)
{
    if (index < 0x8000) return index;
    const bool standard = slot < GAMEPAD_STANDARD_SLOTS;
    if (index >= 0x8011 && index <= 0x8014) {
        const int32_t axis = index - 0x8011;
        // Standard pads report up as positive: their vertical sticks read negated.
        return standard && (axis & 1) ? (axis | GAMEPAD_INDEX_NEGATE) : axis;
    }
    return standard ? 0 : index;
}

float Gamepad_AxisValue(const CGamepad* pad, int32_t index)
{
    if (!pad || index < 0) return 0.0f;
    if (index & GAMEPAD_INDEX_CROSS) return Gamepad_At(pad->m_buttons, index & ~GAMEPAD_INDEX_CROSS);
    float s = 1.0f;
    if (index & GAMEPAD_INDEX_NEGATE) {
        s = -1.0f;
        index &= ~GAMEPAD_INDEX_NEGATE;
    }
    if (index >= static_cast<int32_t>(pad->m_axes.size())) return 0.0f;
    const float v = pad->m_axes[index], d = pad->m_deadZone;
    if (d <= 0.0f) return v * s;
    if (std::fabs(v) < d) return 0.0f;
    const float sign = v >= 0.0f ? 1.0f : -1.0f;
    // Stretches what lies beyond the dead zone so that it starts from 0: with d at 0.2, an axis at
    // 0.6 reads (0.6 - 0.2) / 0.8 = 0.5. With d at 1 or more the divisor would be zero or
    // negative, so only the sign is used.
    const float r = d < 1.0f ? (std::fabs(v) - d) / (1.0f - d) * sign : sign;
    return r * s;
}

float Gamepad_ButtonValue(const CGamepad* pad, int32_t index)
{
    // The -1 for a null pad or a missing index becomes 0 here.
    return std::max(Gamepad_ButtonValueFrom(pad, index, false), 0.0f);
}

bool Gamepad_ButtonCheck(const CGamepad* pad, int32_t index)
{
    const float now = Gamepad_ButtonValueFrom(pad, index, false);
    // The test against 0 has to come first: a null pad gives -1 and so never reaches
    // pad->m_threshold. The edge tests below rely on the same order.
    return now >= 0.0f && now >= pad->m_threshold;
}

// Both frames are measured against the current threshold, so changing it makes no edge on a value
// that stays the same. At 0.5, a value of 0.3 followed by 0.5 is a press.
bool Gamepad_ButtonPressed(const CGamepad* pad, int32_t index)
{
    const float now = Gamepad_ButtonValueFrom(pad, index, false);
    return now >= 0.0f && now >= pad->m_threshold && Gamepad_ButtonValueFrom(pad, index, true) < pad->m_threshold;
}

// ClearValues zeroes both frames, so a pad lost with a button held gives no release.
bool Gamepad_ButtonReleased(const CGamepad* pad, int32_t index)
{
    const float now = Gamepad_ButtonValueFrom(pad, index, false);
    return now >= 0.0f && now < pad->m_threshold && Gamepad_ButtonValueFrom(pad, index, true) >= pad->m_threshold;
}
