/*
 * Turns the numbers of an event into the text that names it in error reports. Event_GetDescription
 * picks the wording by type and asks the key, mouse, "Other" and asynchronous functions for the
 * part that depends on the sub-kind. Texts with a number or name in them are built in a static
 * buffer that the same function overwrites later, so the dispatcher takes its event names from
 * Event_GetCachedDescription, which keeps a copy for each pair until Event_ClearDescriptionCache
 * frees them.
 */
#include "objects/Event_Names.h"

#include <cstdio>
#include <unordered_map>

#include "core/RValue.h"
#include "objects/Event_Kinds.h"
#include "platform/MemoryManager.h"

static const char kUnknown[] = "<unknown>";

// The result is a literal or this function's own buffer, which holds only until the next call that
// formats a name. Event_GetDescription copies it into its own buffer at once.
const char* Event_GetKeyName(int32_t code)
{
    static char buffer[64];
    switch (code) {
    case 0: return "<no key>";
    case 1: return "<any key>";
    case 8: return "<Backspace>";
    case 9: return "<Tab>";
    case 13: return "<Enter>";
    case 16: return "<Shift>";
    case 17: return "<Ctrl>";
    case 18: return "<Alt>";
    case 27: return "<Escape>";
    case 32: return "<Space>";
    case 33: return "<Page Up>";
    case 34: return "<Page Down>";
    case 35: return "<End>";
    case 36: return "<Home>";
    case 37: return "<Left>";
    case 38: return "<Up>";
    case 39: return "<Right>";
    case 40: return "<Down>";
    case 45: return "<Insert>";
    case 46: return "<Delete>";
    case 106: return "Keypad *";
    case 107: return "Keypad +";
    case 109: return "Keypad -";
    case 110: return "Keypad .";
    case 111: return "Keypad /";
    default: break;
    }
    // These codes equal the ASCII digits and capital letters, so the code itself is printed as the
    // character: 65 gives "A-key".
    if ((code >= 48 && code <= 57) || (code >= 65 && code <= 90)) {
        snprintf(buffer, sizeof buffer, "%c-key", static_cast<char>(code));
        return buffer;
    }
    // The keypad digits run from 96, "Keypad-0", to 105, "Keypad-9".
    if (code >= 96 && code <= 105) {
        snprintf(buffer, sizeof buffer, "Keypad-%d", code - 96);
        return buffer;
    }
    // Subtracting 111 makes the count start at one: 112 gives "F1" and 123 gives "F12".
    if (code >= 112 && code <= 123) {
        snprintf(buffer, sizeof buffer, "F%d", code - 111);
        return buffer;
    }
    return kUnknown;
}

const char* Event_GetMouseName(int32_t sub)
{
    static const char* const kButtons[] = {"Left Button",     "Right Button",    "Middle Button",  "No Button",
                                           "Left Pressed",    "Right Pressed",   "Middle Pressed", "Left Released",
                                           "Right Released",  "Middle Released", "Mouse Enter",    "Mouse Leave"};
    static const char* const kJoy1[] = {"Joystick 1 Left", "Joystick 1 Right", "Joystick 1 Up", "Joystick 1 Down"};
    static const char* const kJoy2[] = {"Joystick 2 Left", "Joystick 2 Right", "Joystick 2 Up", "Joystick 2 Down"};
    static const char* const kGlob[] = {"Glob Left Button",   "Glob Right Button",   "Glob Middle Button",
                                        "Glob Left Pressed",  "Glob Right Pressed",  "Glob Middle Pressed",
                                        "Glob Left Released", "Glob Right Released", "Glob Middle Released"};
    static char buffer[64];
    // Each table is indexed by the sub-kind less the first of its range, so the bounds in a test
    // must match the length of its table.
    if (sub >= 0 && sub <= 11) return kButtons[sub];
    if (sub >= 16 && sub <= 19) return kJoy1[sub - 16];
    if (sub >= 31 && sub <= 34) return kJoy2[sub - 31];
    // Buttons count from 1: sub-kind 21 is button 1 and 28 is button 8. The second joystick's 36
    // to 43 work the same way.
    if (sub >= 21 && sub <= 28) {
        snprintf(buffer, sizeof buffer, "Joystick 1 Button %d", sub - 20);
        return buffer;
    }
    if (sub >= 36 && sub <= 43) {
        snprintf(buffer, sizeof buffer, "Joystick 2 Button %d", sub - 35);
        return buffer;
    }
    if (sub >= 50 && sub <= 58) return kGlob[sub - 50];
    if (sub == 60) return "Mouse Wheel Up";
    if (sub == 61) return "Mouse Wheel Down";
    return kUnknown;
}

const char* Event_GetOtherName(int32_t sub)
{
    static const char* const kFirst[] = {"Outside Room", "Intersect Boundary", "Game Start",     "Game End",
                                         "Room Start",   "Room End",           "No More Lives",  "Animation End",
                                         "End Of Path",  "No More Health"};
    static char buffer[64];
    if (sub >= 0 && sub <= 9) return kFirst[sub];
    // User events count from 0, so 10 gives "User Defined 0" and 25 gives "User Defined 15".
    if (sub >= 10 && sub <= 25) {
        snprintf(buffer, sizeof buffer, "User Defined %d", sub - 10);
        return buffer;
    }
    if (sub == 30) return "Close Button";
    if (sub >= 40 && sub <= 47) {
        snprintf(buffer, sizeof buffer, "Outside View %d", sub - 40);
        return buffer;
    }
    // Eight views, 0 to 7; the range has to stop at 57 because 58 and 59 are the animation events
    // below.
    if (sub >= 50 && sub <= 57) {
        snprintf(buffer, sizeof buffer, "Boundary View %d", sub - 50);
        return buffer;
    }
    if (sub == 58) return "Animation Update";
    if (sub == 59) return "Animation Event";
    return kUnknown;
}

const char* Event_GetAsyncName(int32_t sub)
{
    switch (sub) {
    case 60: return "Image Loaded";
    case 61: return "Sound Loaded";
    case 62: return "HTTP";
    case 63: return "Dialog";
    case 66: return "IAP";
    case 67: return "Cloud";
    case 68: return "Networking";
    case 69: return "Steam";
    case 70: return "Social";
    case 71: return "Push";
    case 72: return "Save-Load";
    case 73: return "Audio Recording";
    case 74: return "Audio Playback";
    case 75: return "System Event";
    case 80: return "Audio Playback Ended";
    default: return kUnknown;
    }
}

// Gives the name of the object a collision event is with. While it is null, collision texts carry
// no name.
const char* (*g_pEventObjectName)(int32_t object) = nullptr;

const char* Event_GetDescription(int32_t type, int32_t sub)
{
    static char buffer[512];
    switch (type) {
    case 0: return "Create Event";
    case 1: return "Destroy Event";
    case 2: snprintf(buffer, sizeof buffer, "Alarm Event for alarm %d", sub); break;
    case 3: snprintf(buffer, sizeof buffer, " Step Event%d", sub); break;
    // For a collision the sub-kind is the other object's index. A missing name becomes an empty
    // text, since a null pointer must not reach %s.
    case 4: {
        const char* name = g_pEventObjectName ? g_pEventObjectName(sub) : nullptr;
        snprintf(buffer, sizeof buffer, " Step Event%s", name ? name : "");
        break;
    }
    case 5: snprintf(buffer, sizeof buffer, "Keyboard Event for %s Key", Event_GetKeyName(sub)); break;
    case 6: snprintf(buffer, sizeof buffer, "Mouse Event for %s", Event_GetMouseName(sub)); break;
    case 7:
        // Type 7 covers two families, split at 60: sub-kind 7 gives "Other Event: Animation End",
        // 62 gives "Async Event: HTTP".
        if (sub < 60) snprintf(buffer, sizeof buffer, "Other Event: %s", Event_GetOtherName(sub));
        else snprintf(buffer, sizeof buffer, "Async Event: %s", Event_GetAsyncName(sub));
        break;
    case 8: return "Draw Event";
    case 9: snprintf(buffer, sizeof buffer, "Key Press Event for %s Key", Event_GetKeyName(sub)); break;
    case 10: snprintf(buffer, sizeof buffer, "Key Release Event for %s Key", Event_GetKeyName(sub)); break;
    case 14: return "PreCreate Event";
    default: return "<Unknown Event>";
    }
    return buffer;
}

// Cached texts for the (type, sub-kind) pairs of the per-event table. The
// collision texts name the other object: the object table drops them when
// it is freed, so a table loaded later names its own objects.
// Pairs outside the table (collision events with objects past index 255)
// are kept aside: the formatted text's buffer is rewritten by the next
// description, and a running event's name must outlast the events it runs.
static char* s_descriptions[EVENT_TYPE_COUNT][256];
// The map is made on first use, so it does not depend on the order in which static objects are
// initialised.
static std::unordered_map<uint64_t, char*>& OtherDescriptions()
{
    static auto* map = new std::unordered_map<uint64_t, char*>();  // kept to the end, as the table is
    return *map;
}

const char* Event_GetCachedDescription(int32_t type, int32_t sub)
{
    char** cell;
    if (type >= 0 && type < EVENT_TYPE_COUNT && sub >= 0 && sub <= 255) {
        cell = &s_descriptions[type][sub];
    } else {
        // The type fills the upper 32 bits and the sub-kind the lower, so type 4 with sub-kind 300
        // gives 4 * 2^32 + 300. Going through uint32_t keeps a negative sub-kind from spreading
        // its sign into the type's half.
        const uint64_t key = (static_cast<uint64_t>(static_cast<uint32_t>(type)) << 32) | static_cast<uint32_t>(sub);
        // A new key gets a null entry here, so the test below serves table and map alike.
        cell = &OtherDescriptions()[key];
    }
    // Literals are duplicated too, so that every stored text can be freed the same way.
    if (*cell == nullptr) *cell = String_Duplicate(Event_GetDescription(type, sub));
    return *cell;
}

// Pointers handed out earlier die here, including one still held as the event name in
// g_ErrorContext.
void Event_ClearDescriptionCache()
{
    for (auto& row : s_descriptions)
        for (char*& cell : row) {
            MEM_FREE(cell);
            // Null makes the next request build the text anew and keeps a second clearing from
            // freeing it twice.
            cell = nullptr;
        }
    // The map holds bare pointers, so the texts must be freed before the entries go.
    for (auto& entry : OtherDescriptions()) MEM_FREE(entry.second);
    OtherDescriptions().clear();
}
