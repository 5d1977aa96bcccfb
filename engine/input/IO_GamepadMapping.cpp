// The gamepad mapping table (see IO_GamepadMapping.h).
#include "input/IO_GamepadMapping.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "input/IO_Gamepad.h"
#include "platform/Console.h"
#include "platform/LoadSave.h"
#include "platform/MemoryManager.h"

namespace {

// Parses controller mapping lines into records and uses them to turn a device's raw buttons, axes
// and hats into the mapped pad layout. Lines from the built-in text, a file and an environment
// variable become shared records on this list; SetGUID lends a pad the matching one, while
// SetMapping gives it a record of its own. Gamepad_UpdateMappedDevice then reads the inputs
// through Gamepad_MappedValue and stores the results in the pad. The list owns its records, so
// Gamepad_ClearMappings detaches the pads before deleting them.
GamepadMapping* s_mappingList = nullptr;

// Mapping inputs in table order (names matched without regard to case).
constexpr const char* kMappingInputNames[GAMEPAD_MAPPING_INPUTS] = {
    "a", "b", "x", "y", "leftshoulder", "rightshoulder", "lefttrigger", "righttrigger", "guide", "start",
    "leftstick", "rightstick", "dpup", "dpdown", "dpleft", "dpright", "leftx", "+leftx", "-leftx", "lefty",
    "+lefty", "-lefty", "rightx", "+rightx", "-rightx", "righty", "+righty", "-righty", "back"};

// Our own short list of devices in the database's format; the running
// platform's lines are the "platform:Windows" ones.
constexpr const char kBuiltinMappings[] =
    "# Windows\n"
    "030000006d04000016c2000000000000,Logitech Dual Action,a:b1,b:b2,x:b0,y:b3,back:b8,start:b9,leftstick:b10,"
    "rightstick:b11,leftshoulder:b4,rightshoulder:b5,lefttrigger:b6,righttrigger:b7,dpup:h0.1,dpdown:h0.4,"
    "dpleft:h0.8,dpright:h0.2,leftx:a0,lefty:a1,rightx:a2,righty:a3,platform:Windows,\n"
    "030000006d04000018c2000000000000,Logitech RumblePad 2,a:b1,b:b2,x:b0,y:b3,back:b8,start:b9,leftstick:b10,"
    "rightstick:b11,leftshoulder:b4,rightshoulder:b5,lefttrigger:b6,righttrigger:b7,dpup:h0.1,dpdown:h0.4,"
    "dpleft:h0.8,dpright:h0.2,leftx:a0,lefty:a1,rightx:a2,righty:a3,platform:Windows,\n"
    "030000004c050000c405000000000000,PS4 Controller,a:b1,b:b2,x:b0,y:b3,back:b8,guide:b12,start:b9,"
    "leftstick:b10,rightstick:b11,leftshoulder:b4,rightshoulder:b5,lefttrigger:a3,righttrigger:a4,dpup:h0.1,"
    "dpdown:h0.4,dpleft:h0.8,dpright:h0.2,leftx:a0,lefty:a1,rightx:a2,righty:a5,platform:Windows,\n"
    "030000004c050000cc09000000000000,PS4 Controller,a:b1,b:b2,x:b0,y:b3,back:b8,guide:b12,start:b9,"
    "leftstick:b10,rightstick:b11,leftshoulder:b4,rightshoulder:b5,lefttrigger:a3,righttrigger:a4,dpup:h0.1,"
    "dpdown:h0.4,dpleft:h0.8,dpright:h0.2,leftx:a0,lefty:a1,rightx:a2,righty:a5,platform:Windows,\n"
    "030000004c050000e60c000000000000,PS5 Controller,a:b1,b:b2,x:b0,y:b3,back:b8,guide:b12,start:b9,"
    "leftstick:b10,rightstick:b11,leftshoulder:b4,rightshoulder:b5,lefttrigger:a3,righttrigger:a4,dpup:h0.1,"
    "dpdown:h0.4,dpleft:h0.8,dpright:h0.2,leftx:a0,lefty:a1,rightx:a2,righty:a5,platform:Windows,\n"
    "030000007e0500000920000000000000,Switch Pro Controller,a:b0,b:b1,x:b2,y:b3,back:b8,guide:b12,start:b9,"
    "leftstick:b10,rightstick:b11,leftshoulder:b4,rightshoulder:b5,lefttrigger:b6,righttrigger:b7,dpup:h0.1,"
    "dpdown:h0.4,dpleft:h0.8,dpright:h0.2,leftx:a0,lefty:a1,rightx:a2,righty:a3,platform:Windows,\n"
    "03000000790000000600000000000000,Generic USB Joystick,a:b2,b:b1,x:b3,y:b0,back:b8,start:b9,leftstick:b10,"
    "rightstick:b11,leftshoulder:b4,rightshoulder:b5,lefttrigger:b6,righttrigger:b7,dpup:h0.1,dpdown:h0.4,"
    "dpleft:h0.8,dpright:h0.2,leftx:a0,lefty:a1,rightx:a3,righty:a2,platform:Windows,\n";

// The place of "back" in the name table, after 0-15 for the buttons and 16-27 for the stick forms.
// The code below uses these positions as plain numbers, so the names cannot be reordered alone.
constexpr int32_t kMappingBack = 28;
constexpr int32_t kMappingIndexLimit = 256;  // no device reports more objects

// The 32 lower-case hex digits of a 16-byte identifier, in byte order.
void GamepadMapping_GuidText(const uint8_t guid[16], char text[33])
{
    // Each write ends with a terminator that the next one overwrites; the last lands in text[32].
    for (int32_t i = 0; i < 16; ++i) std::snprintf(text + 2 * i, 3, "%02x", guid[i]);
}

// The lengths must agree as well, because comparing only the key's own characters would let "left"
// match "leftshoulder".
int32_t GamepadMapping_InputFromName(std::string_view key)
{
    for (int32_t i = 0; i < GAMEPAD_MAPPING_INPUTS; ++i)
        if (key.size() == std::strlen(kMappingInputNames[i]) &&
            strncasecmp(key.data(), kMappingInputNames[i], key.size()) == 0)
            return i;
    return -1;
}

bool GamepadMapping_EqualNoCase(std::string_view a, const char* b)
{
    return a.size() == std::strlen(b) && strncasecmp(a.data(), b, a.size()) == 0;
}

// Reads a decimal number of 1-3 digits from the front of text; -1 when there is none.
int32_t GamepadMapping_Number(std::string_view& text)
{
    int32_t v = 0;
    size_t n = 0;
    while (n < text.size() && n < 4 && text[n] >= '0' && text[n] <= '9') v = v * 10 + (text[n++] - '0');
    // The loop takes up to four digits and a fifth fails here, so v stays below 10000 and cannot
    // overflow. Callers apply their own, tighter limits.
    if (n == 0 || (n < text.size() && text[n] >= '0' && text[n] <= '9')) return -1;
    text.remove_prefix(n);
    return v;
}

// One value ("b3", "+a2", "a1~", "h0.4"); false for a malformed one.
bool GamepadMapping_ParseValue(std::string_view value, GamepadMappingEntry& entry)
{
    // Parsed into a local entry, so a malformed value leaves the caller's entry as it was.
    GamepadMappingEntry e;
    if (!value.empty() && (value[0] == '+' || value[0] == '-')) {
        // 1 marks the positive half and 2 the negative. A sign is accepted before any source
        // letter, but only axis entries act on it when read.
        e.flags |= value[0] == '+' ? 1 : 2;
        value.remove_prefix(1);
    }
    if (value.empty()) return false;
    const char letter = value[0];
    value.remove_prefix(1);
    e.index = GamepadMapping_Number(value);
    if (e.index < 0 || e.index >= kMappingIndexLimit) return false;
    switch (letter) {
    case 'a':
        e.kind = GAMEPAD_SOURCE_AXIS;
        if (!value.empty() && value[0] == '~') {
            e.flags |= 4;
            value.remove_prefix(1);
        }
        break;
    case 'b': e.kind = GAMEPAD_SOURCE_BUTTON; break;
    case 'h':
        e.kind = GAMEPAD_SOURCE_HAT;
        // "h0.4" reads as hat 0 with mask 4. The mask may combine the four low bits, hence the
        // limit of 15.
        if (value.empty() || value[0] != '.') return false;
        value.remove_prefix(1);
        e.hatMask = GamepadMapping_Number(value);
        if (e.hatMask < 0 || e.hatMask > 15) return false;
        break;
    default: return false;
    }
    // Text left over, as in "b3x", makes the whole value malformed.
    if (!value.empty()) return false;
    entry = e;
    return true;
}

// Fills the record from the pairs after the name. An unknown key or an empty value is passed over,
// a malformed value is reported and skipped, and a later pair for the same input replaces the
// earlier one.
void GamepadMapping_ParsePairs(GamepadMapping* m, std::string_view rest)
{
    while (!rest.empty()) {
        const size_t comma = rest.find(',');
        const std::string_view pair = rest.substr(0, comma);
        rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
        const size_t colon = pair.find(':');
        if (colon == std::string_view::npos) return;  // the list ends here
        const std::string_view key = pair.substr(0, colon), value = pair.substr(colon + 1);
        if (value.empty()) continue;
        if (GamepadMapping_EqualNoCase(key, "platform")) {
            // A platform name that matches none of these three counts as Windows.
            m->platform = GamepadMapping_EqualNoCase(value, "mac os x") ? GAMEPAD_PLATFORM_MAC
                          : GamepadMapping_EqualNoCase(value, "linux")  ? GAMEPAD_PLATFORM_LINUX
                          : GamepadMapping_EqualNoCase(value, "android") ? GAMEPAD_PLATFORM_ANDROID
                                                                          : GAMEPAD_PLATFORM_WINDOWS;
            continue;
        }
        const int32_t input = GamepadMapping_InputFromName(key);
        if (input < 0) continue;
        if (!GamepadMapping_ParseValue(value, m->entries[input])) {
            const std::string text(value);
            ReleaseConsole_Output("Unable to parse gamepad mapping value - %s", text.c_str());
        }
    }
}

// The value d in 0..1 of one candidate, or false when it does not count; an
// axis entry names one of the device's axes.
bool GamepadMapping_CandidateValue(const GamepadMappingEntry& e, bool halfAxis, const float* axes, const float* buttons,
                                   int32_t buttonCount, const int32_t* hats, int32_t hatCount, float& d)
{
    switch (e.kind) {
    case GAMEPAD_SOURCE_AXIS: {
        // Needs no bounds check, as Gamepad_MappedValue has already returned for an axis the
        // device lacks. Button and hat indices are checked in their own cases below.
        const float v = axes[e.index];
        // A half axis ("+a1", "-a1") gives how far it is pushed its way, 0 at
        // rest, so "dpup:-a1" is up only while the axis is pushed negative.
        if (e.flags & 1) {
            // Returning false lets a stick go on to its next entry, so the opposite half can
            // decide.
            if (v < 0.0f) return false;
            d = v;
        } else if (e.flags & 2) {
            if (v > 0.0f) return false;
            d = -v;
        } else {
            // Brings a whole axis from -1..1 to 0..1: at rest it gives 0.5, fully negative 0.
            d = (v + 1.0f) / 2.0f;
        }
        return true;
    }
    case GAMEPAD_SOURCE_BUTTON:
        d = e.index < buttonCount ? buttons[e.index] : 0.0f;
        break;
    case GAMEPAD_SOURCE_HAT:
        d = e.index < hatCount && (hats[e.index] & e.hatMask) ? 1.0f : 0.0f;
        break;
    default:
        ErrorConsole_Output("Unhandled pEntry->type (%d) in getMappedPadValueForMappingInput()\n", e.kind);
        return false;
    }
    // A button or hat on a half axis moves it only while held, so the other
    // half can decide while it is up.
    return !halfAxis || d > 0.0f;
}

}  // namespace

// Writes the platform ahead of the inputs and the inputs in table order, so the text can differ
// from the line that was parsed.
std::string GamepadMapping::ToString() const
{
    std::string s = guid + "," + name + ",platform:";
    s += platform == GAMEPAD_PLATFORM_MAC       ? "Mac OS X"
         : platform == GAMEPAD_PLATFORM_ANDROID ? "android"
         : platform == GAMEPAD_PLATFORM_LINUX   ? "linux"
                                                : "Windows";
    s += ",";
    for (int32_t i = 0; i < GAMEPAD_MAPPING_INPUTS; ++i) {
        const GamepadMappingEntry& e = entries[i];
        if (e.kind == GAMEPAD_SOURCE_NONE) continue;
        s += kMappingInputNames[i];
        s += e.kind == GAMEPAD_SOURCE_AXIS ? ":a" : e.kind == GAMEPAD_SOURCE_BUTTON ? ":b" : ":h";
        s += std::to_string(e.index);
        if (e.kind == GAMEPAD_SOURCE_HAT) s += "." + std::to_string(e.hatMask);
        s += ",";
    }
    return s;
}

// Sets flags[i] to 1 for each axis that some entry names; flags must have room for n bytes.
// Gamepad_UpdateMappedDevice uses the zeros to find the axes left over.
void GamepadMapping::MarkAxes(uint8_t* flags, int32_t n) const
{
    std::memset(flags, 0, static_cast<size_t>(n));
    for (const GamepadMappingEntry& e : entries)
        if (e.kind == GAMEPAD_SOURCE_AXIS && e.index >= 0 && e.index < n) flags[e.index] = 1;
}

void GamepadMapping::MarkButtons(uint8_t* flags, int32_t n) const
{
    std::memset(flags, 0, static_cast<size_t>(n));
    for (const GamepadMappingEntry& e : entries)
        if (e.kind == GAMEPAD_SOURCE_BUTTON && e.index >= 0 && e.index < n) flags[e.index] = 1;
}

// Only the two commas after the identifier and the name are required; bad pairs after them do not
// fail the line. The caller owns the returned record until Gamepad_AddMapping takes it over.
GamepadMapping* Gamepad_ParseMapping(const char* text, size_t length)
{
    if (!text) return nullptr;
    const std::string_view line(text, strnlen(text, length));
    const size_t first = line.find(',');
    const size_t second = first == std::string_view::npos ? first : line.find(',', first + 1);
    if (second == std::string_view::npos) return nullptr;
    GamepadMapping* m = new GamepadMapping;
    m->guid = line.substr(0, first);
    m->name = line.substr(first + 1, second - first - 1);
    GamepadMapping_ParsePairs(m, line.substr(second + 1));
    return m;
}

// Takes ownership. The shared mark keeps a pad from freeing the record, and adding at the front
// means the newest record for an identifier is found first.
void Gamepad_AddMapping(GamepadMapping* mapping)
{
    if (!mapping) return;
    mapping->shared = true;
    mapping->next = s_mappingList;
    s_mappingList = mapping;
}

// Splits at any run of CR, LF or NUL, so two-character line ends and blank lines need no case of
// their own. A line that does not parse is reported and skipped, and the result counts the records
// added.
int32_t Gamepad_ParseMappingText(const char* text, size_t length)
{
    if (!text) return 0;
    int32_t added = 0;
    size_t at = 0;
    while (at < length) {
        size_t end = at;
        while (end < length && text[end] != '\r' && text[end] != '\n' && text[end] != '\0') ++end;
        const std::string line(text + at, end - at);
        while (end < length && (text[end] == '\r' || text[end] == '\n' || text[end] == '\0')) ++end;
        at = end;
        if (line.empty() || line[0] == '#') continue;
        GamepadMapping* m = Gamepad_ParseMapping(line.c_str(), line.size());
        if (!m) {
            ErrorConsole_Output("Unable to parse mapping string - %s\n", line.c_str());
            continue;
        }
        Gamepad_AddMapping(m);
        ++added;
    }
    return added;
}

int32_t Gamepad_LoadMappingFile(const char* name)
{
    if (!name) return 0;
    int32_t size = 0;
    uint8_t* bytes = nullptr;
    // A save file is taken ahead of a bundled one; if it exists but its read returns null, the
    // bundle is not tried.
    if (LoadSave_SaveFileExists(name)) bytes = LoadSave_ReadSaveFile(name, &size);
    else if (LoadSave_BundleFileExists(name)) bytes = LoadSave_ReadBundleFile(name, &size);
    if (!bytes) return 0;
    const int32_t added = Gamepad_ParseMappingText(reinterpret_cast<const char*>(bytes), static_cast<size_t>(size));
    // The records hold their own copies of the text, so the buffer can go once parsing is done.
    MEM_FREE(bytes);
    return added;
}

// The order sets precedence: each source goes in front of the earlier ones, so for the same
// identifier and platform the environment line beats the file, and the file beats the built-in
// text.
void Gamepad_LoadMappings()
{
    Gamepad_ParseMappingText(kBuiltinMappings, sizeof kBuiltinMappings - 1);
    Gamepad_LoadMappingFile("gamecontrollerdb.txt");
    if (const char* line = std::getenv("SDL_GAMECONTROLLERCONFIG")) {
        GamepadMapping* m = Gamepad_ParseMapping(line, std::strlen(line));
        if (m) Gamepad_AddMapping(m);
        else ErrorConsole_Output("Unable to parse mapping string - %s\n", line);
    }
}

const GamepadMapping* Gamepad_MappingList() { return s_mappingList; }

// A pad with a mapping of its own keeps it; only pointers into the list are dropped.
void Gamepad_ClearMappings()
{
    // Pads bound to list records let go of them first.
    for (CGamepad* pad : g_IO.gamepads)
        if (pad && pad->m_mapping && pad->m_mapping->shared) pad->m_mapping = nullptr;
    while (s_mappingList) {
        GamepadMapping* next = s_mappingList->next;
        delete s_mappingList;
        s_mappingList = next;
    }
}

// Returns the list's own record, which the caller must not delete. Records for other platforms are
// passed over, and the identifier's hex digits match in either case.
GamepadMapping* Gamepad_FindMapping(const uint8_t guid[16])
{
    char text[33];
    GamepadMapping_GuidText(guid, text);
    for (GamepadMapping* m = s_mappingList; m; m = m->next)
        if (m->platform == GAMEPAD_PLATFORM_RUNNING && strcasecmp(m->guid.c_str(), text) == 0) return m;
    return nullptr;
}

// Does nothing for null or a shared record, so a pad can pass whatever m_mapping holds.
void Gamepad_FreeMapping(GamepadMapping* mapping)
{
    if (mapping && !mapping->shared) delete mapping;
}

// Works out one mapping input. A whole stick tries its plain, "+" and "-" entries in turn and the
// first that counts decides; other inputs use their own entry alone. With "+leftx:b1" and
// "-leftx:b0" and only button 0 held, "leftx" passes the unset plain entry and the released "+"
// half, then reads -1. When nothing counts the result is 0.
float Gamepad_MappedValue(const GamepadMapping* mapping, int32_t input, const float* axes, int32_t axisCount,
                          const float* buttons, int32_t buttonCount, const int32_t* hats, int32_t hatCount)
{
    if (!mapping || input < 0 || input >= GAMEPAD_MAPPING_INPUTS) return 0.0f;
    // Sticks and their "+" and "-" forms sit in runs of three from "leftx".
    const bool stick = input >= 16 && input <= 27;
    const int32_t form = stick ? (input - 16) % 3 : -1;  // 0 whole axis, 1 "+", 2 "-"
    const int32_t count = form == 0 ? 3 : 1;
    for (int32_t c = 0; c < count; ++c) {
        const int32_t which = input + c, whichForm = stick ? form + c : -1;
        const GamepadMappingEntry& e = mapping->entries[which];
        if (e.kind == GAMEPAD_SOURCE_NONE) continue;
        // An axis the device lacks decides as one at rest: 0 on every range
        // (a stick on it would otherwise be held at -1).
        if (e.kind == GAMEPAD_SOURCE_AXIS && e.index >= axisCount) return 0.0f;
        float d = 0.0f;
        if (!GamepadMapping_CandidateValue(e, whichForm > 0, axes, buttons, buttonCount, hats, hatCount, d)) continue;
        // Back to the stick's range: an axis at -0.4 became 0.3 and reads -0.4 again.
        if (whichForm == 0) return -1.0f + d * 2.0f;
        // The "-" forms cover -1..0: a held button or hat, or a half axis
        // pushed all the way, reads -1 there; a whole axis spans the range.
        if (whichForm == 2) return e.kind == GAMEPAD_SOURCE_AXIS && !(e.flags & 3) ? -1.0f + d : -d;
        return d;
    }
    return 0.0f;
}

// Builds a fixed front part, with buttons 0-15 in table order, "back" at 16 and the four stick
// axes at 0-3, then adds the inputs no entry names. A device with 12 buttons, 10 of them named,
// ends up with 19.
void Gamepad_UpdateMappedDevice(CGamepad* pad, const float* axes, int32_t axisCount, const float* buttons,
                                int32_t buttonCount, const int32_t* hats, int32_t hatCount)
{
    const GamepadMapping* m = pad ? pad->m_mapping : nullptr;
    if (!m) return;
    // The local arrays below are sized for exactly these limits, so larger counts would write past
    // their ends.
    axisCount = std::clamp(axisCount, 0, GAMEPAD_MAPPED_AXES);
    buttonCount = std::clamp(buttonCount, 0, GAMEPAD_MAPPED_BUTTONS);
    float outButtons[17 + GAMEPAD_MAPPED_BUTTONS], outAxes[4 + GAMEPAD_MAPPED_AXES];
    // Serves the buttons first and the axes afterwards, whose limit of 40 also fits.
    uint8_t named[GAMEPAD_MAPPED_BUTTONS];
    for (int32_t i = 0; i < 16; ++i)
        outButtons[i] = Gamepad_MappedValue(m, i, axes, axisCount, buttons, buttonCount, hats, hatCount);
    outButtons[16] = Gamepad_MappedValue(m, kMappingBack, axes, axisCount, buttons, buttonCount, hats, hatCount);
    // Steps of three pick the whole forms 16, 19, 22 and 25: "leftx", "lefty", "rightx" and
    // "righty".
    for (int32_t i = 0; i < 4; ++i)
        outAxes[i] = Gamepad_MappedValue(m, 16 + 3 * i, axes, axisCount, buttons, buttonCount, hats, hatCount);
    // The device's inputs the mapping does not name follow, in device order.
    int32_t nButtons = 17, nAxes = 4;
    m->MarkButtons(named, buttonCount);
    for (int32_t i = 0; i < buttonCount; ++i)
        if (!named[i]) outButtons[nButtons++] = buttons[i];
    m->MarkAxes(named, axisCount);
    for (int32_t i = 0; i < axisCount; ++i)
        if (!named[i]) outAxes[nAxes++] = axes[i];
    // The mapped layout has no hats (they are read through the mapping): a
    // pad that read its device raw before keeps none, rather than the last
    // hat values it read, which no step would change again.
    pad->ResizeAll(nButtons, nAxes, 0);
    // Must follow the resize, since Update copies as many values as the pad's arrays hold.
    pad->Update(outButtons, outAxes);
}

void CGamepad::SetGUID(const uint8_t guid[16])
{
    // Lets go of the old mapping before the pointer is replaced, which frees a record the pad
    // owns. It also sets m_layoutChanged, so the flag has to be cleared after this call.
    RemoveMapping();
    char text[33];
    GamepadMapping_GuidText(guid, text);
    m_guid = text;
    m_mapping = Gamepad_FindMapping(guid);
    // A device newly bound starts from cleared values: what it holds is pressed.
    m_layoutChanged = false;
    if (!m_mapping) ErrorConsole_Output("No gamepad mapping found for GUID %s\n", text);
}

// The parsed record is not shared, so the pad owns it and frees it later. Null or unparsable text
// leaves the pad with no mapping, and m_layoutChanged stays set from RemoveMapping in either case.
void CGamepad::SetMapping(const char* text)
{
    RemoveMapping();
    m_mapping = text ? Gamepad_ParseMapping(text, std::strlen(text)) : nullptr;
}

void CGamepad::RemoveMapping()
{
    Gamepad_FreeMapping(m_mapping);
    // Cleared after the free so that a second call, or the destructor, does not free the record
    // again.
    m_mapping = nullptr;
    m_layoutChanged = true;
}

std::string CGamepad::GetMappingString() const { return m_mapping ? m_mapping->ToString() : "no mapping"; }
