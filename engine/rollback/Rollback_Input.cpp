#include "rollback/Rollback_Input.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "core/Array.h"
#include "core/Conversions.h"
#include "core/Error.h"
#include "core/Struct.h"
#include "core/Variable_Names.h"
#include "core/VM_Trunc.h"
#include "core/ZBObjectBase.h"
#include "input/IO_Gamepad.h"
#include "input/IO_Mapping.h"
#include "input/IO_State.h"
#include "platform/Console.h"
#include "rollback/Rollback_Sync.h"

RollbackInputs g_RollbackInputs;

namespace {

constexpr int32_t kTriggerFirst = 32775, kTriggerLast = 32776;
constexpr int32_t kAxisFirst = 32785, kAxisLast = 32788;
constexpr int32_t kRoomX = 40960, kRoomY = 40961, kWindowX = 40962, kWindowY = 40963;
constexpr int32_t kWheelUp = 40964, kWheelDown = 40965;
// The packed values of a trigger fully down and a stick fully over.
constexpr uint32_t kTriggerFull = 250, kAxisFull = 500;
// The bits of a player's input field.
constexpr int64_t kMaxInputBits = 8 * GAMEINPUT_BYTES;

bool IsTrigger(int32_t c) { return c >= kTriggerFirst && c <= kTriggerLast; }
bool IsAxis(int32_t c) { return c >= kAxisFirst && c <= kAxisLast; }
bool IsMouseButton(int32_t c) { return c >= 1 && c <= 5; }
bool IsPadButton(int32_t c) { return (c >= 32769 && c <= 32774) || (c >= 32777 && c <= 32784); }

CGamepad* Pad0() { return Gamepad_Count() > 0 ? Gamepad_Get(0) : nullptr; }

bool KeyDown(int32_t c) { return c >= 0 && c <= 255 && IO_KeyDown(c); }
bool KeyPressed(int32_t c) { return c >= 0 && c <= 255 && IO_KeyPressed(c); }
bool KeyReleased(int32_t c) { return c >= 0 && c <= 255 && IO_KeyReleased(c); }

// A window coordinate within its 14 bits: the mouse held past the window's
// left or top edge (negative) packs as 0, not as a coordinate far right.
uint32_t WindowCoordinate(int32_t v)
{
    constexpr int32_t kWindowMax = (1 << 14) - 1;
    return static_cast<uint32_t>(v < 0 ? 0 : v > kWindowMax ? kWindowMax : v);
}

// The device value of a constant for packing.
uint32_t ReadDevice(int32_t c)
{
    if (IsTrigger(c) || IsAxis(c) || IsPadButton(c)) {
        CGamepad* pad = Pad0();
        // Without a pad the entry is a pad at rest: a stick centred (its
        // packed 0 would read as full deflection), triggers and buttons up.
        if (pad == nullptr) return IsAxis(c) ? Rollback_PackDeviceValue(c, 0.0) : 0;
        if (IsAxis(c)) return Rollback_PackDeviceValue(c, Gamepad_AxisValue(pad, Gamepad_AxisFromConstant(0, c)));
        const int32_t button = Gamepad_ButtonFromConstant(0, c);
        if (IsTrigger(c)) return Rollback_PackDeviceValue(c, Gamepad_ButtonValue(pad, button));
        return Gamepad_ButtonCheck(pad, button) ? 1 : 0;
    }
    const IOFrameState& io = IO_Frame();
    switch (c) {
    case kRoomX:
    case kRoomY: {
        int32_t rx = 0, ry = 0;
        if (c == kRoomX) IO_WindowToRoom(io.mouseX, 0, &rx, &ry);
        else IO_WindowToRoom(0, io.mouseY, &rx, &ry);
        return static_cast<uint32_t>(c == kRoomX ? rx : ry);
    }
    case kWindowX: return WindowCoordinate(io.mouseX);
    case kWindowY: return WindowCoordinate(io.mouseY);
    case kWheelUp: return IO_WheelUp(0) ? 1 : 0;
    case kWheelDown: return IO_WheelDown(0) ? 1 : 0;
    default: break;
    }
    if (IsMouseButton(c)) return IO_ButtonDown(c, 0) ? 1 : 0;
    return KeyDown(c) ? 1 : 0;
}

void SetNumber(ZBObjectBase* s, const std::string& name, double v) { s->AddReal(name.c_str(), v, PROP_DEFAULT); }

int32_t TotalBits(const std::vector<RollbackInputEntry>& entries)
{
    int32_t bits = 0;
    for (const RollbackInputEntry& e : entries) bits += Rollback_InputWidth(e.constant);
    return bits;
}

void Resize(std::vector<uint8_t>& v, size_t n)
{
    if (v.size() != n) v.assign(n, 0);
}

std::string ConstantTwice(int32_t c)
{
    return "Input definition contains constant " + std::to_string(c) + " twice which is not allowed.";
}

std::string NotANumber(const char* label)
{
    return std::string("Input definition with label ") + label + " is not a real value or array of reals.";
}

// The first raises the script error; while reports are suppressed each only
// sets the error flag.
void RaiseReports(const std::vector<std::string>& reports)
{
    for (const std::string& r : reports) Error_Report("%s", r.c_str());
}

// A mock member as a number. What is no number is reported as such: text
// that reads as none, and values of other kinds, are 0 here, where their
// conversion would raise its own error and drop the whole definition (and
// a struct's would run game code while its members are walked).
double MockNumber(const RValue* v)
{
    switch (KindOf(v)) {
    case VALUE_NUMBER:
    case VALUE_BOOL:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_REF: return RValue_ToReal(v);
    case VALUE_STRING: {
        double d = 0;
        const char* text = RValue_GetText(v);
        return text && String_ToNumber(text, &d) ? d : 0;
    }
    default: return 0;
    }
}

}  // namespace

int32_t Rollback_InputWidth(int32_t c)
{
    if (IsTrigger(c)) return 8;
    if (IsAxis(c)) return 9;
    if (c == kRoomX || c == kRoomY) return 32;
    if (c == kWindowX || c == kWindowY) return 14;
    return 1;
}

uint32_t Rollback_PackDeviceValue(int32_t c, double value)
{
    if (IsTrigger(c)) return static_cast<uint32_t>(static_cast<int32_t>(value * kTriggerFull));
    if (IsAxis(c)) return static_cast<uint32_t>(static_cast<int32_t>((value + 1) * kAxisFull * 0.5));
    return static_cast<uint32_t>(static_cast<int64_t>(value));
}

double Rollback_UnpackValue(int32_t c, uint32_t v)
{
    // A device packs at most kTriggerFull (a trigger fully down) or
    // kAxisFull (a stick fully over), but the field holds up to 255 or 511:
    // bits that no device packed (the sync test's random input) read as the
    // device's end.
    if (IsTrigger(c)) return static_cast<float>(std::min<uint32_t>(v, kTriggerFull) / double(kTriggerFull));
    if (IsAxis(c)) return static_cast<float>(std::min<uint32_t>(v, kAxisFull) / double(kAxisFull) * 2 - 1);
    if (Rollback_InputWidth(c) == 32) return static_cast<int32_t>(v);
    return v;
}

void Rollback_PutBits(uint8_t* field, int32_t pos, int32_t width, uint32_t value)
{
    for (int32_t i = 0; i < width; ++i, ++pos) {
        const uint32_t bit = (value >> (width - 1 - i)) & 1;
        if (bit) field[pos / 8] |= static_cast<uint8_t>(1 << (pos % 8));
        else field[pos / 8] &= static_cast<uint8_t>(~(1 << (pos % 8)));
    }
}

uint32_t Rollback_GetBits(const uint8_t* field, int32_t pos, int32_t width)
{
    uint32_t v = 0;
    for (int32_t i = 0; i < width; ++i, ++pos) v = (v << 1) | ((field[pos / 8] >> (pos % 8)) & 1);
    return v;
}

void Rollback_DefineInput(const RValue* definition)
{
    ZBObjectBase* s = KindOf(definition) == VALUE_STRUCT ? definition->pObj : nullptr;
    if (s == nullptr || s->m_slotMap == nullptr || s->m_slotMap->Count() == 0) {
        Error_Report("Empty input definition.");
        return;
    }
    std::vector<RollbackInputEntry> entries;
    // A report raises a script error: raised as a member is read, it would
    // leave the definition as it was and lose the good members. They are
    // raised once the definition stands.
    std::vector<std::string> reports;
    int64_t bits = 0;
    auto push = [&](const char* label, int32_t c) {
        const int32_t width = Rollback_InputWidth(c);
        if (bits + width > kMaxInputBits) {
            // The definition no longer fits and is refused below: the rest
            // is only counted, however long it is.
            bits += width;
            return;
        }
        for (const RollbackInputEntry& e : entries)
            if (e.constant == c) {
                reports.push_back(ConstantTwice(c));
                break;
            }
        bits += width;
        ErrorConsole_Output("Pushing '%s' with keycode '%d' to input definition, size %d bits.\n", label, c,
                            static_cast<int32_t>(bits));
        entries.push_back({label, c});
    };
    s->m_slotMap->ForEach([&](int32_t id, RValue* value) {
        const char* label = Code_Variable_GetName(0, id);
        if (label == nullptr) label = "";
        if (KindOf(value) == VALUE_NUMBER) {
            push(label, VM_Trunc32(value->val));
            return;
        }
        if (KindOf(value) == VALUE_ARRAY && value->pRefArray) {
            for (int32_t i = 0; i < value->pRefArray->length; ++i) {
                const RValue* item = &value->pRefArray->items[i];
                if (KindOf(item) != VALUE_NUMBER) {
                    reports.push_back(NotANumber(label));
                    continue;
                }
                push(label, VM_Trunc32(item->val));
            }
            return;
        }
        reports.push_back(NotANumber(label));
    });
    if (bits > kMaxInputBits) {
        ErrorConsole_Output("Rollback: an input definition of %lld bits does not fit the %d input bytes of a player; "
                            "the definition is refused.\n",
                            static_cast<long long>(bits), GAMEINPUT_BYTES);
        RaiseReports(reports);
        return;
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const RollbackInputEntry& a, const RollbackInputEntry& b) { return a.constant < b.constant; });
    g_RollbackInputs.definition = std::move(entries);
    g_RollbackInputs.bytes = static_cast<int32_t>((bits + 7) / 8);
    RaiseReports(reports);
}

void Rollback_DefineMockInput(int32_t player, const RValue* definition)
{
    ZBObjectBase* s = KindOf(definition) == VALUE_STRUCT ? definition->pObj : nullptr;
    if (s == nullptr || s->m_slotMap == nullptr || s->m_slotMap->Count() == 0) {
        Error_Report("Empty mock input definition for player_id %d.", player);
        return;
    }
    std::vector<RollbackInputEntry> entries;
    // As for the input definition: the reports follow the new list.
    std::vector<std::string> reports;
    s->m_slotMap->ForEach([&](int32_t id, RValue* value) {
        const char* label = Code_Variable_GetName(0, id);
        if (label == nullptr) label = "";
        if (KindOf(value) != VALUE_NUMBER) reports.push_back("Mock definition contains non-real value.");
        const int32_t c = VM_Trunc32(MockNumber(value));
        ErrorConsole_Output("Pushing '%s' with keycode '%d' to mock input definition for player_id %d.\n", label, c,
                            player);
        entries.push_back({label, c});
    });
    bool replaced = false;
    for (auto& m : g_RollbackInputs.mock)
        if (m.first == player) {
            m.second = std::move(entries);
            replaced = true;
            break;
        }
    if (!replaced) g_RollbackInputs.mock.emplace_back(player, std::move(entries));
    RaiseReports(reports);
}

void Rollback_EnsureInputDefinition()
{
    if (!g_RollbackInputs.definition.empty()) return;
    static const RollbackInputEntry kDefault[] = {{"space", 32}, {"left", 37}, {"up", 38}, {"right", 39},
                                                  {"down", 40},  {"a", 65},    {"c", 67},  {"d", 68},
                                                  {"s", 83},     {"w", 87},    {"x", 88},  {"z", 90}};
    g_RollbackInputs.definition.assign(std::begin(kDefault), std::end(kDefault));
    g_RollbackInputs.bytes = (TotalBits(g_RollbackInputs.definition) + 7) / 8;
}

int32_t Rollback_InputBytes() { return g_RollbackInputs.bytes; }

void Rollback_SetupInputs(int32_t players)
{
    RollbackInputs& in = g_RollbackInputs;
    if (players < 0) players = 0;
    in.players = players;
    const size_t b = static_cast<size_t>(in.bytes);
    Resize(in.local, b);
    in.current.assign(static_cast<size_t>(players), std::vector<uint8_t>(b, 0));
    in.previous.assign(static_cast<size_t>(players), std::vector<uint8_t>(b, 0));
    // A game's first frame has no frame before it: the last inputs of an
    // earlier game (a buffer of the same size) would make its held keys read
    // as released, or its still-held keys as not pressed, on that frame.
    in.last.assign(b * static_cast<size_t>(players), 0);
    in.synced.assign(b * static_cast<size_t>(players), 0);
}

const uint8_t* Rollback_PackLocalInput(int32_t* length)
{
    RollbackInputs& in = g_RollbackInputs;
    Resize(in.local, static_cast<size_t>(in.bytes));
    std::fill(in.local.begin(), in.local.end(), 0);
    int32_t pos = 0;
    for (const RollbackInputEntry& e : in.definition) {
        const int32_t width = Rollback_InputWidth(e.constant);
        Rollback_PutBits(in.local.data(), pos, width, ReadDevice(e.constant));
        pos += width;
    }
    *length = in.bytes;
    return in.local.data();
}

void Rollback_DistributeInputs()
{
    RollbackInputs& in = g_RollbackInputs;
    const size_t b = static_cast<size_t>(in.bytes);
    for (int32_t i = 0; i < in.players; ++i) {
        const size_t at = static_cast<size_t>(i) * b;
        if (at + b > in.synced.size() || at + b > in.last.size()) break;
        in.previous[static_cast<size_t>(i)].assign(in.last.begin() + static_cast<long>(at),
                                                   in.last.begin() + static_cast<long>(at + b));
        in.current[static_cast<size_t>(i)].assign(in.synced.begin() + static_cast<long>(at),
                                                  in.synced.begin() + static_cast<long>(at + b));
    }
    in.last = in.synced;
}

void Rollback_ResetInputs()
{
    g_RollbackInputs.mock.clear();
    g_RollbackInputs.current.clear();
    g_RollbackInputs.previous.clear();
    g_RollbackInputs.players = 0;
}

void Rollback_InputStruct(int32_t player, bool applyMock, RValue* out)
{
    RValue_SetNewStruct(out);
    ZBObjectBase* s = out->pObj;
    RollbackInputs& in = g_RollbackInputs;
    if (player < 0 || player >= in.players) {
        Error_Report("Input player_id %d is out of range.", player);
        return;
    }
    const std::vector<uint8_t>& c = in.current[static_cast<size_t>(player)];
    const std::vector<uint8_t>& q = in.previous[static_cast<size_t>(player)];
    // Several constants may share a label: a member is written while it is
    // new in this call or still 0, so any set button makes the label 1.
    std::unordered_map<std::string, double> written;
    auto put = [&](const std::string& name, double v) {
        const float f = static_cast<float>(v);
        auto it = written.find(name);
        if (it != written.end() && it->second != 0) return;
        written[name] = f;
        SetNumber(s, name, f);
    };
    int32_t pos = 0;
    for (const RollbackInputEntry& e : in.definition) {
        const int32_t width = Rollback_InputWidth(e.constant);
        if (static_cast<size_t>((pos + width + 7) / 8) > c.size()) break;
        if (width > 1) {
            put(e.label, Rollback_UnpackValue(e.constant, Rollback_GetBits(c.data(), pos, width)));
        } else {
            const bool now = Rollback_GetBits(c.data(), pos, 1) != 0;
            const bool before = Rollback_GetBits(q.data(), pos, 1) != 0;
            put(e.label, now ? 1 : 0);
            put(e.label + "_pressed", now && !before ? 1 : 0);
            put(e.label + "_released", !now && before ? 1 : 0);
        }
        pos += width;
    }
    if (!applyMock) return;
    for (const auto& m : in.mock) {
        if (m.first != player) continue;
        for (const RollbackInputEntry& e : m.second) {
            const int32_t k = e.constant;
            CGamepad* pad = Pad0();
            auto three = [&](bool held, bool pressed, bool released) {
                SetNumber(s, e.label, held ? 1 : 0);
                SetNumber(s, e.label + "_pressed", pressed ? 1 : 0);
                SetNumber(s, e.label + "_released", released ? 1 : 0);
            };
            if (IsMouseButton(k)) {
                three(IO_ButtonDown(k, 0), IO_ButtonPressed(k, 0), IO_ButtonReleased(k, 0));
            } else if (IsPadButton(k)) {
                if (pad) {
                    const int32_t b = Gamepad_ButtonFromConstant(0, k);
                    three(Gamepad_ButtonCheck(pad, b), Gamepad_ButtonPressed(pad, b), Gamepad_ButtonReleased(pad, b));
                }
            } else if (IsTrigger(k)) {
                if (pad) SetNumber(s, e.label, Gamepad_ButtonValue(pad, Gamepad_ButtonFromConstant(0, k)));
            } else if (IsAxis(k)) {
                if (pad) SetNumber(s, e.label, Gamepad_AxisValue(pad, Gamepad_AxisFromConstant(0, k)));
            } else if (k == kRoomX || k == kRoomY) {
                int32_t rx = 0, ry = 0;
                IO_WindowToRoom(IO_Frame().mouseX, IO_Frame().mouseY, &rx, &ry);
                SetNumber(s, e.label, k == kRoomX ? rx : ry);
            } else if (k == kWindowX || k == kWindowY) {
                SetNumber(s, e.label, k == kWindowX ? IO_Frame().mouseX : IO_Frame().mouseY);
            } else {
                three(KeyDown(k), KeyPressed(k), KeyReleased(k));
            }
        }
    }
}
